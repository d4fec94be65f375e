// A device context that records a Windows metafile.
//
// Drawing calls become the standard metafile records other programs read:
// the header, the mapping mode, the window origin and extent, pen, brush
// and font objects created, selected and deleted as the drawing state
// changes, moves, lines, polylines, polygons, arcs, texts, stretched
// bitmaps and the end record. Objects are written only when a drawing call
// needs a state other than the one already in the file, so a plot that
// selects the same pen for every line costs one pen record.
//
// Curves the format lacks (Beziers, angle arcs, paths) are written as the
// polylines and polygons they flatten to. Nothing is rasterised: getpixel
// answers white, and texts are measured as the stroke font advances, like
// the raster back end, so a plot lays out its texts the same way on both.
// Coordinates are logical units kept to the 16 bits the records hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/dc.h"

namespace qb {

// Mapping mode numbers of the format.
inline constexpr int kMapText = 1;

class MetafileDC : public DeviceContext {
 public:
  // A recording of width by height logical units.
  MetafileDC(int32_t width, int32_t height);

  int32_t width() const override { return width_; }
  int32_t height() const override { return height_; }

  // Records the mapping mode and, with it, the window origin (0, 0) and
  // extent (width, height).
  void setmapmode(int mode);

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
  void arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys, int32_t xe,
           int32_t ye) override;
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
  bool bitblt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* src, int32_t sx, int32_t sy,
              uint32_t rop) override;
  bool patblt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) override;
  const dcpen& pen() const override { return pen_; }
  const dcbrush& brush() const override { return brush_; }
  colorref bkcolor() const override { return bkcolor_; }
  dcbkmode bkmode() const override { return bkmode_; }
  const dcrect* cliprect() const override { return clipped_ ? &clip_ : nullptr; }

  void setpixel(int32_t x, int32_t y, colorref color) override;
  colorref getpixel(int32_t, int32_t) const override { return rgbcolor(255, 255, 255); }
  void blitbgrrow(int32_t x, int32_t y, const uint8_t* bgr, int count) override;
  void blitindexrow(int32_t x, int32_t y, const uint8_t* indexes, int count, const colorref* table,
                    int tablecount) override;
  // A bitmap of width by height pixels (blue, green, red triples, top row
  // first) stretched onto the rectangle.
  void stretchbgr(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* bgr, int32_t width, int32_t height);

  bool hasfontengine() const override { return false; }
  std::vector<dcfont> enumfonts(const std::string&, int) const override { return {}; }
  void selectfont(const dcfont& font) override { font_ = font; }
  const dcfont& font() const override { return font_; }
  void settextcolor(colorref color) override { textcolor_ = color; }
  colorref textcolor() const override { return textcolor_; }
  void settextalign(dcalign align) override { align_ = align; }
  dcalign textalign() const override { return align_; }
  void setextraspacing(int32_t pixels) override { extraspacing_ = pixels; }
  void textout(int32_t x, int32_t y, const char* text, int count) override;
  bool textextent(const char* text, int count, int32_t* width, int32_t* height) const override;
  dctextmetrics textmetrics() const override;
  void flush() override {}

  // Ends the recording (the end record; later drawing is ignored) and
  // answers the metafile's bytes, header first.
  const std::vector<uint8_t>& close();
  bool closed() const { return closed_; }

 private:
  void beginrecord(uint16_t function);
  void word(int32_t v);
  void dword(uint32_t v);
  void endrecord();
  void point(int32_t x, int32_t y);  // y then x, as the records keep them
  void record(uint16_t function, std::initializer_list<int32_t> words);
  int newobject();
  void deleteobject(int slot);
  // Brings the file's pen, brush, font, mode and colours to the drawing
  // state before a record that uses them.
  void syncpen();
  void syncbrush();
  void syncfont();
  void syncmodes(bool text);
  void usepen(const dcpen& pen);
  void polyrecord(uint16_t function, const dcpoint* points, int count);
  void polypolygon(const std::vector<std::vector<dcpoint>>& rings);
  void addfigurepoints(const dcpoint* points, int count);
  void flattenbezier(dcpoint p0, const dcpoint* ctrl, std::vector<dcpoint>* out) const;
  void drawfigure(const std::vector<dcpoint>& points);

  int32_t width_, height_;
  std::vector<uint8_t> bytes_;
  size_t recordstart_ = 0;
  uint32_t maxrecord_ = 3;
  std::vector<bool> slots_;
  bool closed_ = false;

  dcpen pen_;
  dcbrush brush_;
  dcfont font_;
  dcrop rop_ = dcrop::copy;
  dcbkmode bkmode_ = dcbkmode::opaque;
  colorref bkcolor_ = rgbcolor(255, 255, 255);
  colorref textcolor_ = 0;
  dcalign align_ = dcalign::top;
  dcfillmode fillmode_ = dcfillmode::alternate;
  int32_t extraspacing_ = 0;
  std::vector<colorref> palette_;
  dcrect clip_{};
  bool clipped_ = false;
  dcpoint cur_{0, 0};

  // What the file holds now: the selected objects and their slots.
  struct filepen {
    uint32_t style;
    int32_t width;
    colorref color;
  };
  bool haspen_ = false, hasbrush_ = false, hasfont_ = false;
  filepen filepen_{};
  int penslot_ = -1;
  dcbrushkind filebrushkind_ = dcbrushkind::solid;
  colorref filebrushcolor_ = 0;
  int brushslot_ = -1;
  dcfont filefont_;
  int fontslot_ = -1;
  bool modesknown_ = false;
  dcrop filerop_ = dcrop::copy;
  dcbkmode filebkmode_ = dcbkmode::opaque;
  colorref filebkcolor_ = 0, filetextcolor_ = 0;
  dcalign filealign_ = dcalign::top;
  dcfillmode filefill_ = dcfillmode::alternate;

  bool inpath_ = false;
  struct figure {
    std::vector<dcpoint> points;
    bool closed = false;
  };
  std::vector<figure> path_;
};

// The 22-byte placeable header of a metafile of width by height units at
// unitsperinch, its checksum in place.
std::vector<uint8_t> placeableheader(uint16_t width, uint16_t height, uint16_t unitsperinch);

}  // namespace qb
