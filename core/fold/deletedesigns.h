// Deleting 3D designs: the "D%d" sections under "UNFOLDED" stay dense and in
// list order, copies of a deleted master get a new master with its section
// content, and the deleted designs go to the undo step or are freed.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct z3dundostep;
struct zfoldface;

// Deletes the designs of the design selection, or every design when the
// selection is empty; with an undo step they are handed to it.
void deletedesigns(zdoc_tag* doc, z3dundostep* undo);
// Deletes that design alone, whatever is selected.
void deletedesign(zdoc_tag* doc, zfolddesign* design, z3dundostep* undo);
// The designs taken off stage, deleted; how many there were.
int deleteoffstagedesigns(zdoc_tag* doc, z3dundostep* undo);
// The number of designs of the document.
int designcount(zdoc_tag* doc);
// The overlay sections "O1", "O2", ... below the document's working section
// (the first missing number ends them) removed with their names "O%dN$".
// The number removed.
int clearosections(zdoc_tag* doc);
// A placed model without parts goes with every design built from it (one
// by one, without undo); the later models' numbers close up. False, and
// nothing changed, while it has parts or there is no such model.
bool deletesolid(zdoc_tag* doc, int model);
// The contact segments of the design (on the face, or on any of its faces
// when none is given) and its con-lines of the first list (on that face)
// are let go, with the selection nodes naming those con-lines; with both
// lists set, the second list's con-lines of the design go as well.
void dropdesignconlines(zdoc_tag* doc, zfolddesign* design, zfoldface* face, bool bothlists = false);
// The same, with no face, for every selected design.
void dropselectionconlines(zdoc_tag* doc);
