// A printer whose pages are a PDF document: lines, fills, paths, texts and
// bitmaps are written as the document's own vectors, texts and images, one
// PDF page per printer page. The document is the job; its name becomes the
// document title. Print jobs of the system printers are such a document
// handed to the print server once it is finished.
#pragma once

#include <memory>
#include <string>

#include "platform/base/printerdc.h"

class QPdfWriter;
class QPainter;
class QPainterPath;

namespace qb::desk {

class PdfPrinterDC : public RasterPrinterDC {
 public:
  // A page of the size in millimetres at dpi device pixels per inch; the
  // document goes to path unless startdoc names another file.
  PdfPrinterDC(float widthmm, float heightmm, int32_t dpi, std::string path);
  ~PdfPrinterDC() override;

  // The strips at the page's edges, millimetres, that a printer cannot
  // reach: nothing is drawn on them, whatever the clip the drawing sets.
  void setmargins(float leftmm, float topmm, float rightmm, float bottommm);

  // The file of the last document started.
  const std::string& path() const { return path_; }
  int pagecount() const { return pagecount_; }

  int32_t pixelsperinchx() const override { return dpi_; }
  int32_t pixelsperinchy() const override { return dpi_; }
  int32_t width() const override { return widthpx_; }
  int32_t height() const override { return heightpx_; }

  bool startdoc(const std::string& name, const std::string& output) override;
  bool enddoc() override;
  bool startpage() override;
  bool endpage() override;

  void setcliprect(const dcrect* rect) override;
  void moveto(int32_t x, int32_t y) override;
  void lineto(int32_t x, int32_t y) override;
  void polyline(const dcpoint* points, int count) override;
  void polygon(const dcpoint* points, int count, dcfillmode mode) override;
  void fillpolygon(const dcpoint* points, int count, dcfillmode mode) override;
  void rectangle(int32_t l, int32_t t, int32_t r, int32_t b) override;
  void fillrect(const dcrect& rect, colorref color) override;
  void ellipse(int32_t l, int32_t t, int32_t r, int32_t b) override;
  void arc(int32_t l, int32_t t, int32_t r, int32_t b, int32_t xs, int32_t ys, int32_t xe, int32_t ye) override;
  void polybezier(const dcpoint* points, int count) override;
  void polybezierto(const dcpoint* points, int count) override;
  void anglearc(int32_t x, int32_t y, int32_t radius, float start, float sweep) override;
  dcpoint currentposition() const override { return current_; }
  void beginpath() override;
  void endpath() override;
  void abortpath() override;
  void closefigure() override;
  void fillpath() override;
  void strokepath() override;
  void strokeandfillpath() override;
  void setpixel(int32_t x, int32_t y, colorref color) override;
  bool hasfontengine() const override { return true; }
  void setextraspacing(int32_t pixels) override {
    spacing_ = pixels;
    RasterPrinterDC::setextraspacing(pixels);
  }
  std::vector<dcfont> enumfonts(const std::string& face, int charset) const override;
  void textout(int32_t x, int32_t y, const char* text, int count) override;
  bool textextent(const char* text, int count, int32_t* w, int32_t* h) const override;
  dctextmetrics textmetrics() const override;
  bool stretchdib(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                  const dibinfo& info, const uint8_t* bits, uint32_t rop) override;

 private:
  void usepen(bool stroke);
  void usebrush(bool fill);
  void drawpath(const QPainterPath& path, bool stroke, bool fill);
  // Keeps the clip the drawing set; useclip applies it within the printable
  // area grown by that many pixels.
  void applyclip(const dcrect* rect);
  void useclip(int32_t grow);

  int32_t dpi_, widthpx_, heightpx_;
  std::string path_;
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<QPainterPath> recording_;
  bool pathdone_ = false;
  bool pageopen_ = false;
  int pagecount_ = 0;
  dcpoint current_{0, 0};
  dcrect printable_{0, 0, 0, 0};
  bool hasprintable_ = false;
  dcrect clip_{0, 0, 0, 0};
  bool hasclip_ = false;
  int32_t appliedgrow_ = -1;
  int32_t spacing_ = 0;
};

}  // namespace qb::desk
