// The floor shadow on the screen: the shadow grid of the 3D state as an
// alpha texture on a quad at the floor's height, drawn under the designs.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct z3dcamera;
struct zshadowgrid;

// Draws the document's floor shadow through the camera; nothing with the
// shadow off or hidden, a background word of 0x10000, or no grid.
void drawShadow(zdoc_tag* doc, const z3dcamera* camera);
// The alpha texels of a grid, row after row: 255 minus each cell, so that
// an unshaded cell is clear.
void shadowalpha(const zshadowgrid& grid, uint8_t* out);
// Forgets the shadow texture; live: the context is current and its texture
// object is deleted.
void releaseshadowtexture(bool live);
// The texture made of a grid is no longer its own: the next frame that
// draws the grid makes a new one and deletes the old in its context.
void dropshadowtextureof(const zshadowgrid* grid);
// Textures made for shadow grids since the start, for the reuse checks.
int64_t shadowtexturesmade();
