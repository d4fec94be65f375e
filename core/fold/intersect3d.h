// The intersection of a 3D design with the other designs of its document,
// which the renderer answers.
#pragma once

struct zfolddesign;

// Cuts the design by the designs around it (slot lines, holes and
// cut-outs widened by the clearance t; a kept clearance with a clear),
// rebuilds its faces and folds it again; b = 1 fits the slab to each
// design's crossing depth. With undo the cut is one 3D undo step and an
// unnamed design is named "IntersectDesign". 1 when done.
int intersect3ddesign(zfolddesign* design, float t, int a, int b, int undo);
