// The base face of a tear-away group: a new base face picked on one design
// is given to every piece of its group at the same place, and their set
// angles are made to agree in sign; and the design selection list.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct zselnode3d;

// Every piece of the changed design's tear group without a base face takes
// the face lying under the new base face (or the face at the far end of its
// own outline from it); none clears the pieces' base faces.
void propagatebaseface(zdoc_tag* doc, zfolddesign* changed, zfoldface* base);
// The set angles of the other design's folds take the sense of the changed
// design's matching folds where the two run opposite ways.
void alignfoldsigns(zfolddesign* changed, zfolddesign* other);
// The design's fold lying under the fold's reference point (within 0.05),
// the nearest and then the one of the nearest length; none.
zfold* matchingfold(const zfold* fold, zfolddesign* design);
// The design in the selection list once; a part given replaces the node's.
void selectdesign(zfolddesign* design, zselnode3d** list, void* part);
