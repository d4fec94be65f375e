// Bringing the variables of a 3D document up to date before it is written:
// fold numbers, design-section numbers, the "FOLD." family and the folded
// preview in the section "FOLDED".
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;

// Every fold that is not broken gets a number no other fold of its design
// has: unnumbered folds first, above the highest number, then repeats.
void renumberdesignfolds(zfolddesign* design);
// The design sections under "UNFOLDED" numbered 10, 20, 30 ... when they
// are numbered 1, 2, 3 ... and there are at most 2,990 designs.
void widenunfoldednumbers(zdoc_tag* doc);
// The folded picture of the document from the view replaces what the
// section "FOLDED" held (that section numbered before "UNFOLDED"); false
// when no picture could be made.
bool makefoldedpicture(zdoc_tag* doc, zview_tag* view);
// The picture's pixel size for a scene of the proportion width : height:
// the sides add up to 1000, the longer at most 800 (a bad proportion is
// taken as square).
void foldedpicturesize(float width, float height, int* w, int* h);
