// The background picture drawn behind the scene of a frame: a textured quad
// kept as one texture while the picture stays the same.
#pragma once

#include <cstdint>

struct zdoc_tag;

// Draws the document's background picture (section "BACKGRD") into the
// tile whose part of the whole drawing (width x height) the fractions
// (left, right, bottom, top) give; fit as for backgroundquad. false when
// there is nothing to draw or the picture cannot be a texture (too large
// for the device, no pixels, no texture made); a failure is not tried
// again for the same picture until a reset.
bool drawbackgroundimage(zdoc_tag* doc, int width, int height, bool reset, const float fractions[4], int fit);
// What draws the picture when it cannot be a texture: the tile (tilewidth
// x tileheight of the whole width x height) filled with the background
// colour (0x00BBGGRR) and the picture fitted to the height over it, drawn
// as pixels; false without a picture.
bool drawbackgroundpixels(zdoc_tag* doc, int width, int height, int tilewidth, int tileheight, uint32_t colour,
                          const float fractions[4]);
// Forgets the picture's texture (and the fallback's pixels); live: the context is current and the
// texture object is deleted.
void freebackgroundcache(bool live);
// Textures made for background pictures since the start, for reuse checks.
int backgroundtexturesmade();
