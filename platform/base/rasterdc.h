// An in-memory 24-bit RGB surface that draws by the GDI pixel rules.
//
// Deterministic: the same calls give the same pixels on every machine. Lines
// exclude their last pixel, filled shapes exclude their right and bottom
// edges, and exclusive-or drawing marks each pixel of one call once, so that
// the same call drawn twice restores the picture. Cosmetic pens are one pixel
// wide; geometric pens are filled as outlines of their width with their caps
// and joins (miter joins are drawn beveled). The raster has no font engine:
// texts are drawn by the caller with the stroke font, and measured as the
// stroke font advances (one character cell of the font width, or 0.6 of the
// height when no width is asked, per byte).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/dc.h"

namespace qb {

class RasterDC : public DeviceContext {
 public:
  RasterDC(int32_t width, int32_t height, colorref fill = rgbcolor(255, 255, 255));

  int32_t width() const override { return width_; }
  int32_t height() const override { return height_; }

  void selectpen(const dcpen& pen) override { pen_ = pen; }
  void selectbrush(const dcbrush& brush) override { brush_ = brush; }
  void setrop(dcrop rop) override { rop_ = rop; }
  dcrop rop() const override { return rop_; }
  void setbkmode(dcbkmode mode) override { bkmode_ = mode; }
  void setbkcolor(colorref color) override { bkcolor_ = color; }
  void selectpalette(const std::vector<colorref>& entries) override { palette_ = entries; }
  void setcliprect(const dcrect* rect) override;

  void moveto(int32_t x, int32_t y) override { cur_ = {x, y}; }
  void lineto(int32_t x, int32_t y) override;
  void polyline(const dcpoint* points, int count) override;
  void polygon(const dcpoint* points, int count, dcfillmode mode) override;
  void fillpolygon(const dcpoint* points, int count, dcfillmode mode) override;
  void rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void fillrect(const dcrect& rect, colorref color) override;
  void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
           int32_t xe, int32_t ye) override;
  void setpixel(int32_t x, int32_t y, colorref color) override;
  colorref getpixel(int32_t x, int32_t y) const override;
  void blitbgrrow(int32_t x, int32_t y, const uint8_t* bgr, int count) override;
  void blitindexrow(int32_t x, int32_t y, const uint8_t* indexes, int count,
                    const colorref* table, int tablecount) override;

  bool hasfontengine() const override { return false; }
  std::vector<dcfont> enumfonts(const std::string& face, int charset) const override;
  void selectfont(const dcfont& font) override { font_ = font; }
  const dcfont& font() const override { return font_; }
  void settextcolor(colorref color) override { textcolor_ = color; }
  colorref textcolor() const override { return textcolor_; }
  void settextalign(dcalign align) override { align_ = align; }
  dcalign textalign() const override { return align_; }
  void setextraspacing(int32_t pixels) override { extraspacing_ = pixels; }
  // The raster draws no glyphs: a text output only counts the call.
  void textout(int32_t x, int32_t y, const char* text, int count) override;
  bool textextent(const char* text, int count, int32_t* width, int32_t* height) const override;
  dctextmetrics textmetrics() const override;
  void flush() override {}

  // The pixels, row by row from the top, red, green, blue.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Fills the whole surface, ignoring clipping and the raster operation.
  void clear(colorref color);
  // Writes the surface as a binary PPM (P6); false when the file cannot be written.
  bool writeppm(const std::string& path) const;
  // Number of text outputs so far (the raster draws none itself).
  int textoutcount() const { return textouts_; }
  const dcpen& pen() const { return pen_; }
  const dcbrush& brush() const { return brush_; }

 private:
  colorref resolve(colorref c) const;
  // Marks one pixel of the shape being drawn; marks are applied once each.
  void mark(int32_t x, int32_t y);
  void applymarks(colorref color);
  void applymarkspattern(const dcbrush& brush);
  void putpixel(int32_t x, int32_t y, colorref color);
  void cosmeticline(dcpoint a, dcpoint b, uint64_t* dashpos);
  void widesegment(dcpoint a, dcpoint b);
  void widedisc(double cx, double cy, double r);
  void scanfill(const std::vector<std::vector<dcpoint>>& rings, dcfillmode mode);
  void strokepath(const dcpoint* points, int count, bool closed);
  bool dashon(uint64_t pos) const;

  int32_t width_, height_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> markbits_;
  std::vector<int32_t> marked_;
  dcrect clip_;
  dcpen pen_;
  dcbrush brush_;
  dcrop rop_ = dcrop::copy;
  dcbkmode bkmode_ = dcbkmode::opaque;
  colorref bkcolor_ = rgbcolor(255, 255, 255);
  std::vector<colorref> palette_;
  dcpoint cur_{0, 0};
  dcfont font_;
  colorref textcolor_ = 0;
  dcalign align_ = dcalign::top;
  int32_t extraspacing_ = 0;
  int textouts_ = 0;
};

}  // namespace qb
