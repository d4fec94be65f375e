// Whether the faces of a freshly converted 3D design came out sound.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;

// 0 sound; 1 a mesh triangle has an edge longer than the face's width plus
// height; 3 the border of the mesh is not the face's outline (nor its
// outline with its holes); 4 the mesh leaves a hole the face does not
// have; 5 the face has a hole the mesh covers; 6 an edge changes length in
// folding by more than 9 % of its flat length plus the board's allowance;
// 8 the face has no display node.
int facetestface(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// The first positive code over the design's faces in order, or 0.
int facetestdesign(zdoc_tag* doc, zfolddesign* design);

struct zitem;
struct zfacemesh;
// Two closed chains agree within t: no long item of one has its middle
// well away from the other (a middle in a corner of its own neighbours
// aside). Two empty chains agree, one empty chain does not. With foldsof
// the fold items of b need not be met, nor items of a be near them.
bool loopsagree(const zitem* a, const zitem* b, float t, zdoc_tag* foldsof = nullptr);
// 3, 4 or 5 when the border the mesh's triangles leave differs from the
// face's outline and holes, else 0.
int meshoutlinecode(zdoc_tag* doc, const zfolddesign* design, const zfoldface* face, const zfacemesh* mesh);
