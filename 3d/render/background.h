// The background picture of a 3D view: where its quad goes in a tile, the
// texture it is padded into, and whether the floor shadow is drawn over it.
#pragma once

#include <cstdint>
#include <vector>

// Fit modes: 0 by shape, 1 the window's width, 2 its height.
struct zbgquad {
  int left = 0, right = 0, bottom = 0, top = 0;
};
// The picture's quad in window pixels for the tile whose part of the whole
// is given by fractions (left, right, bottom, top); positions truncated.
zbgquad backgroundquad(int imagewidth, int imageheight, int width, int height, int fit, const float fractions[4]);
struct zimageitem;
// The picture resampled (nearest) for a view of W x H pixels fitted to its
// height and centred, into outh rows of outw pixels (rowlength bytes a
// row) of the tile whose lower left lies at the fractions (left f, bottom
// d, top e) of the view. Rows run up from the bottom with flip, else down
// from the top; pixels off the picture take the fill colour (0x00BBGGRR).
// Empty for an empty picture or size.
std::vector<uint8_t> fittedimagerows(const zimageitem* image, int W, int outw, int H, int outh, uint32_t fill,
                                     bool flip, float d, float e, float f, int rowlength);
// The picture's RGB rows copied to the top left of a power-of-two buffer
// (at least 4 a side); columns to the right repeat each row's last pixel,
// rows below repeat the last row. Empty for an empty picture.
std::vector<uint8_t> padbackground(const uint8_t* rgb, int width, int height, int* texwidth, int* texheight);
// The floor shadow is drawn only with the shadow setting above 0, shadows
// not hidden, and a background colour other than the marker 0x10000.
inline bool drawsshadow(uint32_t background, int shadow, int hideshadows) {
  return background != 0x10000u && shadow > 0 && hideshadows == 0;
}
