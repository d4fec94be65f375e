// The device context of a printer page.
//
// A printer draws in device pixels like any device context and adds what a
// page needs: its size in millimetres and its resolution, whether it takes
// bitmaps, a mitre limit for geometric pens, bitmaps stretched onto a
// rectangle of the page, and the document and page brackets of a print job.
// The front end brings a printer of the system; the raster page back end
// draws every page into memory and keeps the finished pages (tests, previews).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/dc.h"
#include "platform/base/rasterdc.h"

namespace qb {

// A device-independent bitmap handed to a stretch: rows padded to 4 bytes,
// top row first when the height is negative, else bottom row first; pixels
// of 24 bits are blue, green, red; 1, 4 and 8 bits index the colour table.
struct dibinfo {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitcount = 24;
  std::vector<colorref> colours;
  int32_t xpelspermeter = 0;
  int32_t ypelspermeter = 0;
};

// Bytes of one row of a bitmap, padded to a multiple of 4; -1 when the row
// would not fit in 31 bits.
int64_t dibrowbytes(int32_t width, int bits);

// How a stretch that shrinks combines the source pixels that fall on one
// device pixel: keep black (and of the pixels), keep white (or), drop rows
// and columns, or average.
enum class stretchmode : uint8_t { blackonwhite = 1, whiteonblack = 2, coloroncolor = 3, halftone = 4 };

class PrinterDC : public DeviceContext {
 public:
  // The printable page: its size in millimetres and pixels per inch; its
  // size in pixels is width() by height().
  virtual float pagewidthmm() const = 0;
  virtual float pageheightmm() const = 0;
  virtual int32_t pixelsperinchx() const = 0;
  virtual int32_t pixelsperinchy() const = 0;
  // The page takes bitmaps (stretchdib).
  virtual bool rastercapable() const = 0;
  virtual int32_t planes() const = 0;
  virtual int32_t bitsperpixel() const = 0;
  // Colours the device shows (-1: more than a palette holds) and the size
  // of its palette (0 without one).
  virtual int32_t numcolours() const = 0;
  virtual int32_t palettesize() const = 0;

  // Mitre joins of geometric pens are cut where the mitre is longer than
  // this many pen widths.
  virtual void setmiterlimit(float limit) = 0;
  virtual float miterlimit() const = 0;
  virtual void setstretchmode(stretchmode mode) = 0;
  virtual stretchmode getstretchmode() const = 0;
  // Stretches the source rectangle (sx, sy, sw, sh; rows counted from the
  // bitmap's top) onto the device rectangle (x, y, w, h) by a raster
  // operation of blits (kBlitSrcCopy); false when it cannot.
  virtual bool stretchdib(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                          int32_t sh, const dibinfo& info, const uint8_t* bits, uint32_t rop) = 0;

  // The print job: a document of pages. The output name, when not empty,
  // sends the job to that file instead of the printer.
  virtual bool startdoc(const std::string& name, const std::string& output) = 0;
  virtual bool enddoc() = 0;
  virtual bool startpage() = 0;
  virtual bool endpage() = 0;
};

// A printer whose pages are drawn in memory by the raster's rules and kept
// when they end.
class RasterPrinterDC : public PrinterDC {
 public:
  // A page of the size in millimetres at the resolution in pixels per inch.
  RasterPrinterDC(float widthmm, float heightmm, int32_t dpix, int32_t dpiy, bool raster = true);

  // What a test can make fail.
  enum class fault : uint8_t { none, startdoc, startpage, stretch };
  void setfault(fault f) { fault_ = f; }

  const std::vector<std::shared_ptr<rastersurface>>& pages() const { return pages_; }
  const RasterDC& page() const { return page_; }
  const std::string& docname() const { return docname_; }
  const std::string& output() const { return output_; }
  bool indoc() const { return indoc_; }
  bool inpage() const { return inpage_; }
  int stretchcount() const { return stretches_; }

  float pagewidthmm() const override { return widthmm_; }
  float pageheightmm() const override { return heightmm_; }
  int32_t pixelsperinchx() const override { return dpix_; }
  int32_t pixelsperinchy() const override { return dpiy_; }
  bool rastercapable() const override { return raster_; }
  int32_t planes() const override { return 1; }
  int32_t bitsperpixel() const override { return 24; }
  int32_t numcolours() const override { return -1; }
  int32_t palettesize() const override { return 0; }
  void setmiterlimit(float limit) override { miterlimit_ = limit; }
  float miterlimit() const override { return miterlimit_; }
  void setstretchmode(stretchmode mode) override { stretchmode_ = mode; }
  stretchmode getstretchmode() const override { return stretchmode_; }
  bool stretchdib(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                  const dibinfo& info, const uint8_t* bits, uint32_t rop) override;
  bool startdoc(const std::string& name, const std::string& output) override;
  bool enddoc() override;
  bool startpage() override;
  bool endpage() override;

  // The drawing calls go to the page.
  int32_t width() const override { return page_.width(); }
  int32_t height() const override { return page_.height(); }
  void selectpen(const dcpen& pen) override { page_.selectpen(pen); }
  void selectbrush(const dcbrush& brush) override { page_.selectbrush(brush); }
  void setrop(dcrop rop) override { page_.setrop(rop); }
  dcrop rop() const override { return page_.rop(); }
  void setbkmode(dcbkmode mode) override { page_.setbkmode(mode); }
  void setbkcolor(colorref color) override { page_.setbkcolor(color); }
  void selectpalette(const std::vector<colorref>& entries) override { page_.selectpalette(entries); }
  void setcliprect(const dcrect* rect) override { page_.setcliprect(rect); }
  void moveto(int32_t x, int32_t y) override { page_.moveto(x, y); }
  void lineto(int32_t x, int32_t y) override { page_.lineto(x, y); }
  void polyline(const dcpoint* points, int count) override { page_.polyline(points, count); }
  void polygon(const dcpoint* points, int count, dcfillmode mode) override { page_.polygon(points, count, mode); }
  void fillpolygon(const dcpoint* points, int count, dcfillmode mode) override {
    page_.fillpolygon(points, count, mode);
  }
  void rectangle(int32_t l, int32_t t, int32_t r, int32_t b) override { page_.rectangle(l, t, r, b); }
  void fillrect(const dcrect& rect, colorref color) override { page_.fillrect(rect, color); }
  void ellipse(int32_t l, int32_t t, int32_t r, int32_t b) override { page_.ellipse(l, t, r, b); }
  void arc(int32_t l, int32_t t, int32_t r, int32_t b, int32_t xs, int32_t ys, int32_t xe, int32_t ye) override {
    page_.arc(l, t, r, b, xs, ys, xe, ye);
  }
  void polybezier(const dcpoint* points, int count) override { page_.polybezier(points, count); }
  void polybezierto(const dcpoint* points, int count) override { page_.polybezierto(points, count); }
  void polydraw(const dcpoint* points, const uint8_t* kinds, int count) override {
    page_.polydraw(points, kinds, count);
  }
  void anglearc(int32_t x, int32_t y, int32_t radius, float start, float sweep) override {
    page_.anglearc(x, y, radius, start, sweep);
  }
  dcpoint currentposition() const override { return page_.currentposition(); }
  void setfillmode(dcfillmode mode) override { page_.setfillmode(mode); }
  dcfillmode fillmode() const override { return page_.fillmode(); }
  void beginpath() override { page_.beginpath(); }
  void endpath() override { page_.endpath(); }
  void abortpath() override { page_.abortpath(); }
  void closefigure() override { page_.closefigure(); }
  void fillpath() override { page_.fillpath(); }
  void strokepath() override { page_.strokepath(); }
  void strokeandfillpath() override { page_.strokeandfillpath(); }
  int getclipbox(dcrect* rect) const override { return page_.getclipbox(rect); }
  bool bitblt(int32_t x, int32_t y, int32_t w, int32_t h, const DeviceContext* src, int32_t sx, int32_t sy,
              uint32_t rop) override {
    return page_.bitblt(x, y, w, h, src, sx, sy, rop);
  }
  bool patblt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop) override {
    return page_.patblt(x, y, w, h, rop);
  }
  const dcpen& pen() const override { return page_.pen(); }
  const dcbrush& brush() const override { return page_.brush(); }
  colorref bkcolor() const override { return page_.bkcolor(); }
  dcbkmode bkmode() const override { return page_.bkmode(); }
  const dcrect* cliprect() const override { return page_.cliprect(); }
  void setpixel(int32_t x, int32_t y, colorref color) override { page_.setpixel(x, y, color); }
  colorref getpixel(int32_t x, int32_t y) const override { return page_.getpixel(x, y); }
  void blitbgrrow(int32_t x, int32_t y, const uint8_t* bgr, int count) override { page_.blitbgrrow(x, y, bgr, count); }
  void blitindexrow(int32_t x, int32_t y, const uint8_t* indexes, int count, const colorref* table,
                    int tablecount) override {
    page_.blitindexrow(x, y, indexes, count, table, tablecount);
  }
  bool hasfontengine() const override { return page_.hasfontengine(); }
  std::vector<dcfont> enumfonts(const std::string& face, int charset) const override {
    return page_.enumfonts(face, charset);
  }
  void selectfont(const dcfont& font) override { page_.selectfont(font); }
  const dcfont& font() const override { return page_.font(); }
  void settextcolor(colorref color) override { page_.settextcolor(color); }
  colorref textcolor() const override { return page_.textcolor(); }
  void settextalign(dcalign align) override { page_.settextalign(align); }
  dcalign textalign() const override { return page_.textalign(); }
  void setextraspacing(int32_t pixels) override { page_.setextraspacing(pixels); }
  void textout(int32_t x, int32_t y, const char* text, int count) override { page_.textout(x, y, text, count); }
  bool textextent(const char* text, int count, int32_t* w, int32_t* h) const override {
    return page_.textextent(text, count, w, h);
  }
  dctextmetrics textmetrics() const override { return page_.textmetrics(); }
  void flush() override {}

 private:
  float widthmm_, heightmm_;
  int32_t dpix_, dpiy_;
  bool raster_;
  RasterDC page_;
  float miterlimit_ = 10.0f;
  stretchmode stretchmode_ = stretchmode::blackonwhite;
  fault fault_ = fault::none;
  bool indoc_ = false;
  bool inpage_ = false;
  int stretches_ = 0;
  std::string docname_;
  std::string output_;
  std::vector<std::shared_ptr<rastersurface>> pages_;
};

}  // namespace qb
