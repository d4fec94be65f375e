// Deleting creases of 3D designs: the faces each deleted crease joins are
// merged into one face and the design is folded again.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfold;
struct z3dundostep;

// Merges the fold's two faces (unless another fold joins them too) and
// removes the fold; nothing when the fold is not the design's.
void deletecrease(zdoc_tag* doc, zfolddesign* design, zfold* fold);
// The folds of the fold selection deleted; 0 when none is selected. Without
// an undo step one is opened here and the undo list trimmed after.
int deletecreases(zdoc_tag* doc, z3dundostep* undo);
struct zfoldface;
struct zitem;
struct zholesec;
// The removed face's outline copy (freed) combined with the loops gathered
// from both faces for the kept face: a loop around the region the removed
// face covered is no hole once the faces are one.
void combineoutlines(zitem** outline, zholesec** loops);
// The face unlinked from the design and freed with its section tree and
// mesh; the face sections renumbered and the counts taken again.
void removefacefromdesign(zfolddesign* design, zfoldface* face);
// The bend selection entries of a face about to be freed go.
void forgetbendselection(zdoc_tag* doc, const zfoldface* face);
// The fold unlinked from the design's list and freed, the list relinked.
void removefoldfromdesign(zfolddesign* design, zfold* fold);
