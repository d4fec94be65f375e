// Whether the faces of a freshly converted 3D design came out sound.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;

// 0 sound; 1 a mesh triangle has an edge longer than the face's width plus
// height; 6 an edge changes length in folding by more than 9 % of its flat
// length plus the board's allowance; 8 the face has no display node.
int facetestface(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// The first positive code over the design's faces in order, or 0.
int facetestdesign(zdoc_tag* doc, zfolddesign* design);
