/*
 * Draws printer pages into one reused memory page and keeps a copy of each finished one. A job
 * runs startdoc, startpage, drawing, endpage, enddoc, and the flags indoc_ and inpage_ turn away
 * bracket calls that come out of that order. Bitmaps arrive through stretchdib, which checks the
 * source rectangle, maps every device pixel back to a block of source pixels and reads those
 * through dibpixel.
 */
#include "platform/base/printerdc.h"

#include <algorithm>
#include <cmath>

namespace qb {

// The product is taken in 64 bits so that the limit test sees the true size. 5 pixels of 24 bits
// make 120 bits, which round up to four 32-bit words, 16 bytes.
int64_t dibrowbytes(int32_t width, int bits) {
  if (width < 0 || bits <= 0) return -1;
  const int64_t bytes = (((int64_t)width * bits + 31) / 32) * 4;
  return bytes > INT32_MAX ? -1 : bytes;
}

namespace {

// Rounds to the nearest pixel: 210 mm at 300 dpi is 2480.3, so 2480. Clamping comes before the
// cast, which keeps the value within int32_t and the page at least one pixel wide.
int32_t pagepixels(float mm, int32_t dpi) {
  const double px = std::floor((double)mm * dpi / 25.4 + 0.5);
  return (int32_t)std::clamp(px, 1.0, 30000.0);
}

// The colour of source pixel (x, row) of a bitmap, row counted from the top.
colorref dibpixel(const dibinfo& info, const uint8_t* bits, int64_t stride, int32_t x, int32_t row) {
  const int32_t rows = info.height < 0 ? -info.height : info.height;
  // A bottom-up bitmap of 10 rows holds its top row (row 0) in memory row 9.
  const int32_t memrow = info.height < 0 ? row : rows - 1 - row;
  const uint8_t* r = bits + stride * memrow;
  int index = 0;
  switch (info.bitcount) {
    case 24: return rgbcolor(r[3 * x + 2], r[3 * x + 1], r[3 * x]);
    case 32: return rgbcolor(r[4 * x + 2], r[4 * x + 1], r[4 * x]);
    case 8: index = r[x]; break;
    case 4: index = (x & 1) ? (r[x / 2] & 15) : (r[x / 2] >> 4); break;
    case 1: index = (r[x / 8] >> (7 - (x & 7))) & 1; break;
    default: return 0;
  }
  // An index past the colour table reads as black; the mask keeps the three colour bytes.
  return index < (int)info.colours.size() ? info.colours[(size_t)index] & 0xFFFFFF : 0;
}

}  // namespace

RasterPrinterDC::RasterPrinterDC(float widthmm, float heightmm, int32_t dpix, int32_t dpiy, bool raster)
    : widthmm_(widthmm),
      heightmm_(heightmm),
      dpix_(std::max<int32_t>(1, dpix)),
      dpiy_(std::max<int32_t>(1, dpiy)),
      raster_(raster),
      page_(pagepixels(widthmm, std::max<int32_t>(1, dpix)), pagepixels(heightmm, std::max<int32_t>(1, dpiy))) {}

bool RasterPrinterDC::stretchdib(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                                 int32_t sh, const dibinfo& info, const uint8_t* bits, uint32_t rop) {
  if (fault_ == fault::stretch || !raster_ || bits == nullptr || rop != kBlitSrcCopy) return false;
  const int32_t rows = info.height < 0 ? -info.height : info.height;
  const int64_t stride = dibrowbytes(info.width, info.bitcount);
  // dibpixel checks no bounds, so the source rectangle must lie wholly inside the bitmap.
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || stride < 0 || sx < 0 || sy < 0 || sx + (int64_t)sw > info.width ||
      sy + (int64_t)sh > rows)
    return false;
  ++stretches_;
  // Only the part of the rectangle on the page is worked out.
  const int32_t x0 = std::max(0, x), x1 = std::min<int32_t>(page_.width(), x + w);
  const int32_t y0 = std::max(0, y), y1 = std::min<int32_t>(page_.height(), y + h);
  const bool keepblack = stretchmode_ == stretchmode::blackonwhite;
  const bool keepwhite = stretchmode_ == stretchmode::whiteonblack;
  for (int32_t dy = y0; dy < y1; ++dy) {
    const int32_t r0 = sy + (int32_t)((int64_t)(dy - y) * sh / h);
    // Device row dy covers source rows r0 up to, not including, r1. Shrinking 6 rows to 2 gives
    // 0-2 and 3-5; enlarging can give an empty range, which is widened to one row.
    int32_t r1 = sy + (int32_t)((int64_t)(dy - y + 1) * sh / h);
    if (r1 <= r0) r1 = r0 + 1;
    for (int32_t dx = x0; dx < x1; ++dx) {
      const int32_t c0 = sx + (int32_t)((int64_t)(dx - x) * sw / w);
      int32_t c1 = sx + (int32_t)((int64_t)(dx - x + 1) * sw / w);
      if (c1 <= c0) c1 = c0 + 1;
      colorref c = dibpixel(info, bits, stride, c0, r0);
      if (keepblack || keepwhite) {
        for (int32_t r = r0; r < r1; ++r)
          for (int32_t col = c0; col < c1; ++col) {
            const colorref p = dibpixel(info, bits, stride, col, r);
            c = keepblack ? (c & p) : (c | p);
          }
      }
      page_.setpixel(dx, dy, c);
    }
  }
  return true;
}

bool RasterPrinterDC::startdoc(const std::string& name, const std::string& output) {
  if (fault_ == fault::startdoc || indoc_) return false;
  indoc_ = true;
  docname_ = name;
  output_ = output;
  pages_.clear();
  return true;
}

bool RasterPrinterDC::enddoc() {
  if (!indoc_) return false;
  // A page still open is finished and kept, not lost with the document.
  if (inpage_) endpage();
  indoc_ = false;
  return true;
}

bool RasterPrinterDC::startpage() {
  if (fault_ == fault::startpage || !indoc_ || inpage_) return false;
  inpage_ = true;
  page_.clear(rgbcolor(255, 255, 255));
  return true;
}

bool RasterPrinterDC::endpage() {
  if (!inpage_) return false;
  inpage_ = false;
  // The page is copied because the next startpage clears page_ for reuse.
  pages_.push_back(std::make_shared<rastersurface>(*page_.surface()));
  return true;
}

}  // namespace qb
