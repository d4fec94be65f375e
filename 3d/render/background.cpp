/*
 * Fits a background picture to a view in three independent ways: as a quad in a tile's pixels, as
 * a padded texture, and as resampled pixel rows. Each refuses empty sizes with an empty result,
 * and tiles are handled by shifting by their fractions of the whole view.
 */
#include "3d/render/background.h"

#include <cmath>
#include <cstring>

#include "3d/render/offscreen.h"
#include "core/graphics/images.h"
#include "core/model/item.h"

zbgquad backgroundquad(int iw, int ih, int width, int height, int fit, const float fr[4]) {
  zbgquad q;
  if (iw <= 0 || ih <= 0 || width <= 0 || height <= 0) return q;
  bool fitheight = fit != 1;
  if (fit == 0) {
    // Fit 0 compares how far the picture and the window are from square. A 400 x 300 picture
    // (0.33) in an 800 x 400 window (1.0) follows the window and fills its height.
    const double ia = std::fabs(static_cast<double>(iw) / ih - 1.0), wa = std::fabs(static_cast<double>(width) / height - 1.0);
    if (ia <= wa) {
      fitheight = height <= width;
    } else {
      fitheight = iw <= ih;
    }
  }
  double l, r, b, t;
  if (fitheight) {
    const double half = iw * (static_cast<double>(height) / ih) / 2.0;
    l = width / 2.0 - half;
    r = width / 2.0 + half;
    b = 0;
    t = height;
  } else {
    const double half = ih * (static_cast<double>(width) / iw) / 2.0;
    l = 0;
    r = width;
    b = height / 2.0 - half;
    t = height / 2.0 + half;
  }
  const double dx = -width * static_cast<double>(fr[0]), dy = -height * static_cast<double>(fr[2]);
  // The cast cuts toward zero. For that example the left edge is 133.33, stored as 133; with a
  // left fraction of 0.5 it is -266.67, stored as -266.
  q.left = static_cast<int>(l + dx);
  q.right = static_cast<int>(r + dx);
  q.bottom = static_cast<int>(b + dy);
  q.top = static_cast<int>(t + dy);
  return q;
}

std::vector<uint8_t> padbackground(const uint8_t* rgb, int width, int height, int* texwidth, int* texheight) {
  *texwidth = *texheight = 0;
  if (rgb == nullptr || width <= 0 || height <= 0) return {};
  const int tw = texturesidefor(width), th = texturesidefor(height);
  std::vector<uint8_t> out(static_cast<size_t>(tw) * th * 3);
  for (int r = 0; r < th; ++r) {
    const uint8_t* src = rgb + static_cast<size_t>(r < height ? r : height - 1) * width * 3;
    uint8_t* dst = out.data() + static_cast<size_t>(r) * tw * 3;
    std::memcpy(dst, src, static_cast<size_t>(width) * 3);
    // Repeating the last pixel keeps filtering at the picture's edge from mixing in the black of
    // the unused columns.
    for (int c = width; c < tw; ++c) std::memcpy(dst + c * 3, src + (width - 1) * 3, 3);
  }
  *texwidth = tw;
  *texheight = th;
  return out;
}

std::vector<uint8_t> fittedimagerows(const zimageitem* image, int W, int outw, int H, int outh, uint32_t fill,
                                     bool flip, float d, float e, float f, int rowlength) {
  std::vector<uint8_t> out;
  if (image == nullptr || image->width <= 0 || image->height <= 0 || W <= 0 || H <= 0 || outw <= 0 || outh <= 0 ||
      rowlength < 3 * outw)
    return out;
  out.assign(static_cast<size_t>(rowlength) * outh, 0);
  const int sw = image->width, sh = image->height;
  // Picture pixels per view pixel, taken from the heights and used for both directions so that the
  // shape is kept.
  const double m = static_cast<double>(sh) / H;
  const double l = std::round(flip ? H * d : (1.0 - e) * H);
  const double c = std::round(W * f);
  const uint8_t fillrgb[3] = {static_cast<uint8_t>(fill & 0xFF), static_cast<uint8_t>((fill >> 8) & 0xFF),
                              static_cast<uint8_t>((fill >> 16) & 0xFF)};
  for (int i = 0; i < outh; ++i) {
    const double v = std::floor((l + i) * m);
    const int row = flip ? sh - 1 - static_cast<int>(v) : static_cast<int>(v);
    uint8_t* p = &out[static_cast<size_t>(i) * rowlength];
    for (int j = 0; j < outw; ++j, p += 3) {
      // The view's middle column maps to the picture's middle. With m = 2, W = 500 and a picture
      // 800 wide, column 0 gives -100 and takes the fill; column 50 gives the first picture pixel.
      const double u = std::floor((j + c - W / 2.0) * m + sw / 2.0);
      if (v < 0 || v >= sh || u < 0 || u >= sw) {
        std::memcpy(p, fillrgb, 3);
        continue;
      }
      // The fill goes in first, so anything getimagepixel leaves unwritten shows it.
      std::memcpy(p, fillrgb, 3);
      getimagepixel(image, row, static_cast<int>(u), p);
    }
  }
  return out;
}
