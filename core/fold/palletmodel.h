// A pallet load built from a pallet-load file: the 3D design copied once
// a pack and placed as the file stacks the packs, and the pallet a solid
// of textured wooden boxes.
#pragma once

#include "core/fold/helpers3d.h"

struct z3dmodel;
struct zimageitem;
struct zpalletpart;

// The smallest power of two at least n and at least 4, at most 4096.
int pow2size(int n);
// Resamples the image (nearest pixel, 24-bit colour) to power-of-two
// sizes; the new item replaces the old, which is freed. False when the
// image cannot be read or the new one cannot be made (the old is kept).
bool makepow2image(zimageitem** image);
// Appends a quadrilateral part to the solid: its corners, the plane normal
// of the first three at each corner and, with a texture (number above 0),
// texture coordinates covering the image up to one patch of length by
// width along the first and second sides.
void palletquad(z3dmodel* solid, const zpt3 corners[4], int texture, float patchlength, float patchwidth);
// The six faces of a wooden part: the two across its longest extent show
// the end grain (texture endtex), the other four the long grain (texture
// woodtex); a texture number of 0 leaves faces untextured, an end-grain
// number of 0 takes the long grain.
void palletpartfaces(z3dmodel* solid, const zpalletpart& part, int woodtex, float woodratio, int endtex,
                     float endratio);
