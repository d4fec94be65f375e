// Raster images on the printer: the requested part of an image as one
// top-down bitmap (colour, grey or monochrome) in one of four quarter turns,
// stretched onto its rectangle of the page in one call.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "core/graphics/images.h"
#include "korvid/plotdevice.h"
#include "platform/base/windowhost.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Where pixel (i, j) of the source part goes: bitmap row and column.
void orient(int orientation, int32_t i, int32_t j, int32_t nr, int32_t nc, int32_t* row, int32_t* col) {
  // Cases 1 and 3 swap the sides, so the bitmap must then have nc rows of nr columns. With 2 rows
  // and 3 columns, case 1 sends pixel (0, 0) to row 2, column 0, a quarter turn counterclockwise.
  switch (orientation) {
    case 1: *row = nc - 1 - j; *col = i; break;
    case 2: *row = nr - 1 - i; *col = nc - 1 - j; break;
    case 3: *row = j; *col = nr - 1 - i; break;
    default: *row = i; *col = j; break;
  }
}

}  // namespace

int bitmaporientation(const zimageitem* image) {
  const double angle = std::atan2(image->trans.m21, image->trans.m11);
  // Adding two full turns' worth of quarters keeps the value positive, and the extra eighth
  // centres each quarter on its axis: 44 degrees gives 4.99 and so 0, 50 degrees gives 5.06 and so
  // 1.
  const int q = static_cast<int>(std::floor((angle + 2.25 * kPi) / (kPi / 2)));
  return ((q % 4) + 4) % 4;
}

bool buildplotbitmap(zimageitem* image, int orientation, int32_t c0, int32_t c1, int32_t r0, int32_t r1,
                     double pixelspermm, qb::dibinfo* info, std::vector<uint8_t>* rows) {
  rows->clear();
  if (image == nullptr) return false;
  decodeimagedata(image);
  if (image->pixels == nullptr) return false;
  // The limits are inclusive and are cut to the image here; a part wholly outside it gives false
  // without a message, unlike a failed allocation.
  c0 = std::max(c0, 0);
  r0 = std::max(r0, 0);
  c1 = std::min(c1, image->width - 1);
  r1 = std::min(r1, image->height - 1);
  const int32_t nc = c1 - c0 + 1, nr = r1 - r0 + 1;
  if (nc <= 0 || nr <= 0) return false;
  const bool mono = imagebits(image) == 1;
  const bool colour = !mono && image->pixelkind == 4;
  const int bits = mono ? 1 : colour ? 24 : 8;
  const bool turned = orientation == 1 || orientation == 3;
  const int32_t w = turned ? nr : nc, h = turned ? nc : nr;
  const int64_t stride = qb::dibrowbytes(w, bits);
  // The zero fill matters twice: monochrome pixels are only ever OR-ed in, and a source row that
  // cannot be read is skipped below, leaving index 0, which is white in monochrome and black in
  // grey.
  uint8_t* bitmap = stride > 0 && stride * h <= kImageBytesMax
                        ? new (std::nothrow) uint8_t[static_cast<size_t>(stride * h)]()
                        : nullptr;
  // The source row buffer holds a whole row however wide the image is.
  std::vector<uint8_t> source;
  if (bitmap != nullptr) {
    try {
      source.resize(static_cast<size_t>(image->width) * 3);
    } catch (const std::bad_alloc&) {
      // A failed row buffer gives up the bitmap as well, so both failures end in the one message
      // below.
      delete[] bitmap;
      bitmap = nullptr;
    }
  }
  if (bitmap == nullptr) {
    qb::showmessagebox("Couldn't allocate bitmap memory", "plotimage", qb::messageicon::error);
    return false;
  }
  for (int32_t i = 0; i < nr; ++i) {
    if (!getimagerowpixels(image, r0 + i, source.data())) continue;
    for (int32_t j = 0; j < nc; ++j) {
      int32_t row = 0, col = 0;
      orient(orientation, i, j, nr, nc, &row, &col);
      uint8_t* out = bitmap + stride * row;
      if (colour) {
        const uint8_t* s = &source[static_cast<size_t>(c0 + j) * 3];
        // The source holds red, green, blue; a 24-bit bitmap wants blue first.
        out[3 * col] = s[2];
        out[3 * col + 1] = s[1];
        out[3 * col + 2] = s[0];
      } else if (mono) {
        // The leftmost pixel is the highest bit: column 10 sets 0x20 in byte 1.
        if (source[static_cast<size_t>(c0 + j)] != 0) out[col / 8] = static_cast<uint8_t>(out[col / 8] | (0x80 >> (col & 7)));
      } else {
        out[col] = source[static_cast<size_t>(c0 + j)];
      }
    }
  }
  info->width = w;
  // The negative height marks the rows as top-down, which is how orient numbers them.
  info->height = -h;
  info->bitcount = static_cast<uint16_t>(bits);
  info->colours.clear();
  if (mono) {
    // The order is fixed by the bits set above: a nonzero source pixel becomes index 1 and prints
    // black.
    info->colours = {qb::rgbcolor(255, 255, 255), qb::rgbcolor(0, 0, 0)};
  } else if (!colour) {
    for (int k = 0; k < 256; ++k) info->colours.push_back(qb::rgbcolor(k, k, k));
  }
  info->xpelspermeter = info->ypelspermeter = static_cast<int32_t>(std::lround(pixelspermm * 1000.0));
  rows->assign(bitmap, bitmap + stride * h);
  delete[] bitmap;
  return true;
}

void plotdevicebitmap(zplotdevice* device, zimageitem* image, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                      int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
  zprinterdevice* p = printerof(device);
  if (p == nullptr || image == nullptr) return;
  const int orientation = bitmaporientation(image);
  qb::dibinfo info;
  std::vector<uint8_t> rows;
  const double ppmm = p->page.xmax > 0 ? p->resx / p->page.xmax : 0.0;
  if (!buildplotbitmap(image, orientation, c0, c1, r0, r1, ppmm, &info, &rows)) return;
  zbitmapplace& place = p->place;
  place.orientation = orientation;
  place.c0 = c0;
  place.r0 = r0;
  place.nc = c1 - c0 + 1;
  place.nr = r1 - r0 + 1;
  // On a later page of a tiled plot the pixels move with the page.
  const int32_t sx = static_cast<int32_t>(std::lround(p->originx * p->ppix / 25.4));
  const int32_t sy = static_cast<int32_t>(std::lround(p->originy * p->ppiy / 25.4));
  place.dx = x0 - sx;
  // y counts up from the bottom of the page and the bitmap is placed by its top edge, hence y1.
  // With resy 3000, no page offset, y0 at 0 and y1 at 999, the top row is 2000 and the height
  // 1000.
  place.dy = p->resy - 1 - (y1 - sy);
  place.dw = x1 - x0 + 1;
  place.dh = y1 - y0 + 1;
  const bool mono = info.bitcount == 1;
  // When a monochrome image shrinks, this mode favours black pixels, so thin lines survive where
  // the halftone mode set at opening would blend them.
  if (mono) p->dc->setstretchmode(qb::stretchmode::blackonwhite);
  const int32_t sh = info.height < 0 ? -info.height : info.height;
  // Cleared so that the number in the message does not stem from an earlier call.
  errno = 0;
  if (!p->dc->stretchdib(place.dx, place.dy, place.dw, place.dh, 0, 0, info.width, sh, info, rows.data(),
                         qb::kBlitSrcCopy)) {
    char text[64];
    std::snprintf(text, sizeof text, "error plotting bitmap: %d", errno);
    qb::showmessagebox(text, mono ? "pmmonobm" : info.bitcount == 24 ? "pmcolorbm" : "pmgreybm",
                       qb::messageicon::error);
  }
}

void plotdevicergbrow(zplotdevice* device, int32_t row, int32_t column, const uint8_t* rgb, int32_t n, int32_t w,
                      int32_t h) {
  zprinterdevice* p = printerof(device);
  if (p == nullptr || rgb == nullptr || n <= 0 || w <= 0 || h <= 0) return;
  qb::dibinfo info;
  info.width = n;
  info.height = -1;
  info.bitcount = 24;
  // Bitmap rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16.
  std::vector<uint8_t> bits(static_cast<size_t>(qb::dibrowbytes(n, 24)), 0);
  for (int32_t k = 0; k < n; ++k) {
    bits[3 * static_cast<size_t>(k)] = rgb[3 * k + 2];
    bits[3 * static_cast<size_t>(k) + 1] = rgb[3 * k + 1];
    bits[3 * static_cast<size_t>(k) + 2] = rgb[3 * k];
  }
  // The single row is stretched to n * w by h, so each source pixel becomes a block of w by h
  // printer pixels.
  p->dc->stretchdib(column * w, p->resy - 1 - row * h, n * w, h, 0, 0, n, 1, info, bits.data(), qb::kBlitSrcCopy);
}
