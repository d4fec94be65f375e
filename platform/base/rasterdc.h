// An in-memory RGB surface that draws by the GDI pixel rules.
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
//
// The pixels live in a surface that several device contexts may share (a
// window's retained picture, drawn on by a paint context and client
// contexts at once), each with its own pen, brush, clipping and mode. A
// copy of a context copies its pixels too.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/dc.h"

namespace qb {

// rgb24: red, green, blue bytes; xrgb32: 32-bit words 0xFFRRGGBB in the
// machine's byte order (blue first on little-endian machines).
enum class pixelformat : uint8_t { rgb24, xrgb32 };

class rastersurface {
 public:
  rastersurface(int32_t width, int32_t height, pixelformat format, colorref fill);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  pixelformat format() const { return format_; }
  int32_t stride() const { return stride_; }
  uint8_t* bits() { return bytes_.data(); }
  const uint8_t* bits() const { return bytes_.data(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // A pixel as 0x00BBGGRR; no bounds check.
  colorref get(int32_t x, int32_t y) const;
  void put(int32_t x, int32_t y, colorref rgb);
  // Pixels x0 to x1 - 1 of row y in one colour; no bounds check.
  void fillspan(int32_t x0, int32_t x1, int32_t y, colorref rgb);
  void fill(colorref rgb);

 private:
  int32_t width_, height_;
  pixelformat format_;
  int32_t stride_;
  std::vector<uint8_t> bytes_;
};

class RasterDC : public DeviceContext {
 public:
  RasterDC(int32_t width, int32_t height, colorref fill = rgbcolor(255, 255, 255),
           pixelformat format = pixelformat::rgb24);
  // A context drawing on a surface shared with others.
  explicit RasterDC(std::shared_ptr<rastersurface> surface);
  RasterDC(const RasterDC& other) = default;
  RasterDC& operator=(const RasterDC& other) = default;

  int32_t width() const override { return surface_->width(); }
  int32_t height() const override { return surface_->height(); }

  void selectpen(const dcpen& pen) override { pen_ = pen; }
  void selectbrush(const dcbrush& brush) override { brush_ = brush; }
  void setrop(dcrop rop) override { rop_ = rop; }
  dcrop rop() const override { return rop_; }
  void setbkmode(dcbkmode mode) override { bkmode_ = mode; }
  void setbkcolor(colorref color) override { bkcolor_ = color; }
  void selectpalette(const std::vector<colorref>& entries) override { palette_ = entries; }
  void setcliprect(const dcrect* rect) override;

  void moveto(int32_t x, int32_t y) override;
  void lineto(int32_t x, int32_t y) override;
  void polyline(const dcpoint* points, int count) override;
  void polygon(const dcpoint* points, int count, dcfillmode mode) override;
  void fillpolygon(const dcpoint* points, int count, dcfillmode mode) override;
  void rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void fillrect(const dcrect& rect, colorref color) override;
  void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
           int32_t xe, int32_t ye) override;
  void polybezier(const dcpoint* points, int count) override;
  void polybezierto(const dcpoint* points, int count) override;
  void polydraw(const dcpoint* points, const uint8_t* kinds, int count) override;
  void anglearc(int32_t x, int32_t y, int32_t radius, float startdegrees, float sweepdegrees) override;
  dcpoint currentposition() const override { return cur_; }
  void setfillmode(dcfillmode mode) override { fillmode_ = mode; }
  dcfillmode fillmode() const override { return fillmode_; }

  void beginpath() override;
  void endpath() override { inpath_ = false; }
  void abortpath() override;
  void closefigure() override;
  void fillpath() override;
  void strokepath() override;
  void strokeandfillpath() override;

  int getclipbox(dcrect* rect) const override;
  bool bitblt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* src, int32_t sx,
              int32_t sy, uint32_t rop) override;
  bool patblt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) override;
  const dcpen& pen() const override { return pen_; }
  const dcbrush& brush() const override { return brush_; }
  colorref bkcolor() const override { return bkcolor_; }
  dcbkmode bkmode() const override { return bkmode_; }
  const dcrect* cliprect() const override { return clipped_ ? &clip_ : nullptr; }

  void setpixel(int32_t x, int32_t y, colorref color) override;
  colorref getpixel(int32_t x, int32_t y) const override;
  void blitbgrrow(int32_t x, int32_t y, const uint8_t* bgr, int count) override;
  // Rows of count pixels given as red, green, blue bytes and one unused,
  // put from row y down as blitbgrrow puts each; the next row starts stride
  // bytes on (a negative stride reads rows kept bottom first, as an OpenGL
  // read-back keeps them).
  void blitrgbxrows(int32_t x, int32_t y, const uint8_t* rgbx, int count, int rows, ptrdiff_t stride);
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

  // The pixel bytes row by row from the top (red, green, blue for rgb24).
  const std::vector<uint8_t>& pixels() const { return surface_->bytes(); }
  const std::shared_ptr<rastersurface>& surface() const { return surface_.p; }
  // Draws on another surface from now on (a bitmap selected into a memory
  // context); the clipping is reset to the whole surface.
  void selectsurface(std::shared_ptr<rastersurface> surface);
  // Fills the whole surface, ignoring clipping and the raster operation.
  void clear(colorref color);
  // Writes the surface as a binary PPM (P6); false when the file cannot be written.
  bool writeppm(const std::string& path) const;
  // Number of text outputs so far (the raster draws none itself).
  int textoutcount() const { return textouts_; }
  // The bounding rectangle of the pixels this context wrote since the last
  // reset; false when it wrote none. Windows show just that part again.
  bool touched(dcrect* rect) const;
  void resettouched() { dirty_ = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}; }

 protected:
  colorref resolve(colorref c) const;
  // Marks one pixel of the shape being drawn; marks are applied once each,
  // by the raster operation, in a colour or the brush's pattern.
  void mark(int32_t x, int32_t y);
  void applymarks(colorref color);
  void applymarkspattern(const dcbrush& brush);
  // Draws one pixel by the raster operation, clipped.
  void putpixel(int32_t x, int32_t y, colorref color);
  void touch(int32_t x, int32_t y) {
    if (x < dirty_.left) dirty_.left = x;
    if (x >= dirty_.right) dirty_.right = x + 1;
    if (y < dirty_.top) dirty_.top = y;
    if (y >= dirty_.bottom) dirty_.bottom = y + 1;
  }
  bool inclip(int32_t x, int32_t y) const {
    return x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom;
  }
  int32_t extraspacing() const { return extraspacing_; }
  rastersurface& surf() { return *surface_.p; }
  const rastersurface& surf() const { return *surface_.p; }

 private:
  // Copying a context copies its surface; contexts made on a shared surface
  // share it.
  struct surfaceref {
    std::shared_ptr<rastersurface> p;
    explicit surfaceref(std::shared_ptr<rastersurface> s) : p(std::move(s)) {}
    surfaceref(const surfaceref& o) : p(std::make_shared<rastersurface>(*o.p)) {}
    surfaceref& operator=(const surfaceref& o) {
      if (this != &o) p = std::make_shared<rastersurface>(*o.p);
      return *this;
    }
    rastersurface* operator->() const { return p.get(); }
  };

  void applymarksfill();
  void cosmeticline(dcpoint a, dcpoint b, uint64_t* dashpos, bool direct);
  void widesegment(dcpoint a, dcpoint b);
  void widedisc(double cx, double cy, double r);
  void scanfill(const std::vector<std::vector<dcpoint>>& rings, dcfillmode mode);
  void strokefigure(const dcpoint* points, int count, bool closed);
  // Lines and curves: into the open path, or drawn.
  void emitfigure(const dcpoint* points, int count, bool closed);
  bool dashon(uint64_t pos) const;
  void bezierpoints(dcpoint p0, const dcpoint* ctrl, std::vector<dcpoint>* out) const;

  surfaceref surface_;
  std::vector<uint8_t> markbits_;  // allocated on first use
  std::vector<int32_t> marked_;
  dcrect clip_;
  bool clipped_ = false;
  dcrect dirty_{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  dcpen pen_;
  dcbrush brush_;
  dcrop rop_ = dcrop::copy;
  dcbkmode bkmode_ = dcbkmode::opaque;
  colorref bkcolor_ = rgbcolor(255, 255, 255);
  dcfillmode fillmode_ = dcfillmode::alternate;
  std::vector<colorref> palette_;
  dcpoint cur_{0, 0};
  bool inpath_ = false;
  struct figure {
    std::vector<dcpoint> points;
    bool closed = false;
  };
  std::vector<figure> path_;
  dcfont font_;
  colorref textcolor_ = 0;
  dcalign align_ = dcalign::top;
  int32_t extraspacing_ = 0;
  int textouts_ = 0;
};

}  // namespace qb
