// The base face of 3D designs (the face that stays put while the others
// turn about their folds), the undo of base-face changes and the list of
// designs that have a degenerate face.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct z3dchange;
struct z3dchangedesign;

// Notes the design's present base face for the undo of a base-face change
// (its first base face only, however often it changes before the change is
// confirmed).
void savebaseundo(zfolddesign* design);
// The noted base faces become one 3D undo step; the note is dropped.
void restorebaseundo(zdoc_tag* doc);
void clearbaseundo();
// While a base face is chosen the design on offer is marked in its
// document's 3D state; the mark goes when the choice is confirmed, given
// up or its document goes (doc none: wherever it is).
void offerbaseface(zdoc_tag* doc, zfolddesign* design);
void endbasefacechoice(zdoc_tag* doc);
void forgetbasefacechoice(const zdoc_tag* doc);
// Designs noted for the undo of a base-face change.
int baseundocount();

// A design entry of the record for the design's base face, visibility and pose.
z3dchangedesign* newdesignnode(zfolddesign* design, z3dchange* record);

void addbaddesign(zfolddesign* design, zdoc_tag* doc, zfoldface* face, bool repair);
int checkdegeneratefaces(zdoc_tag* doc, zfolddesign* design);
zfolddesign* getbaddesign(zdoc_tag* doc);

// Removes the new designs that have no base face.
void removebaseless(zdoc_tag* doc);
// Reverses the folds the solver finds running against their faces.
void reversefolddirs(zfolddesign* design);
