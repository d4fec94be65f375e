// The device context the core draws through.
//
// The screen driver, the text output and the bitmap code speak to one drawing
// surface with the operations of the classic GDI model: a selected pen, brush
// and font, a raster operation (copy or exclusive-or), a clipping rectangle,
// lines whose last pixel is not drawn, rectangles whose right and bottom
// edges are not filled. Back ends: the in-memory raster (rasterdc.h) for
// bitmaps, thumbnails and tests; the metafile recording (metafiledc.h) for
// metafile plots; the windowed front end brings its own.
// Colours are COLORREF-style values 0x00BBGGRR; a value with the top byte
// 0x01 is a reference to entry (value & 0xFFFF) of the selected palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

using colorref = uint32_t;

constexpr colorref kPaletteRefFlag = 0x01000000u;
constexpr colorref rgbcolor(int r, int g, int b) {
  return (colorref)(r & 255) | ((colorref)(g & 255) << 8) | ((colorref)(b & 255) << 16);
}
constexpr int redof(colorref c) { return (int)(c & 255); }
constexpr int greenof(colorref c) { return (int)((c >> 8) & 255); }
constexpr int blueof(colorref c) { return (int)((c >> 16) & 255); }
constexpr colorref paletteref(int index) { return kPaletteRefFlag | (colorref)(index & 0xFFFF); }
constexpr bool ispaletteref(colorref c) { return (c & 0xFF000000u) == kPaletteRefFlag; }

struct dcpoint {
  int32_t x;
  int32_t y;
};

struct dcrect {
  int32_t left, top, right, bottom;  // right and bottom excluded
};

// Pen style: a line kind, an end cap and a join, and whether the pen is
// geometric (its width in pixels, caps and joins apply) or cosmetic (always
// one pixel wide).
enum : uint32_t {
  kPenSolid = 0,
  kPenDash = 1,
  kPenDot = 2,
  kPenNull = 5,
  kPenUserDash = 7,       // the pen's dash array
  kPenKindMask = 0x0F,
  kPenCapRound = 0x000,
  kPenCapSquare = 0x100,
  kPenCapFlat = 0x200,
  kPenCapMask = 0xF00,
  kPenJoinRound = 0x0000,
  kPenJoinBevel = 0x1000,
  kPenJoinMiter = 0x2000,
  kPenJoinMask = 0xF000,
  kPenCosmetic = 0x00000,
  kPenGeometric = 0x10000,
};

struct dcpen {
  uint32_t style = kPenSolid;
  int32_t width = 1;
  colorref color = 0;
  std::vector<uint32_t> dashes;  // drawn, gap, drawn ... in pixels
};

enum class dcbrushkind : uint8_t { solid, pattern, hollow };

struct dcbrush {
  dcbrushkind kind = dcbrushkind::solid;
  colorref color = 0;
  colorref pattern[64] = {};  // 8 x 8, row by row, for pattern brushes
};

// How a pen or brush colour P meets the pixel D under it: copy P, D xor P,
// D and P (mask), D or P (merge), not (D xor P), not D, leave D, black,
// white.
enum class dcrop : uint8_t { copy, exclusiveor, maskpen, mergepen, notxorpen, invert, nop, black, white };
// The drawing modes by their stored numbers (1 to 16); numbers without a
// mode of ours give copy.
enum : int {
  kModeBlack = 1,
  kModeNot = 6,
  kModeXorPen = 7,
  kModeMaskPen = 9,
  kModeNotXorPen = 10,
  kModeNop = 11,
  kModeCopyPen = 13,
  kModeMergePen = 15,
  kModeWhite = 16,
};
dcrop ropofmode(int mode);
int modeofrop(dcrop rop);

// Raster operations of blits: how the source S, the destination D and the
// brush P combine.
enum : uint32_t {
  kBlitSrcCopy = 0x00CC0020,     // S
  kBlitSrcPaint = 0x00EE0086,    // S or D
  kBlitSrcAnd = 0x008800C6,      // S and D
  kBlitSrcInvert = 0x00660046,   // S xor D: the same blit twice restores D
  kBlitSrcErase = 0x00440328,    // S and not D
  kBlitNotSrcCopy = 0x00330008,  // not S
  kBlitDstInvert = 0x00550009,   // not D
  kBlitPatCopy = 0x00F00021,     // P
  kBlitPatInvert = 0x005A0049,   // P xor D
  kBlitBlackness = 0x00000042,
  kBlitWhiteness = 0x00FF0062,
};

// Point kinds of polydraw; kPointCloseFigure may be or-ed into a line-to or
// the last point of a curve.
enum : uint8_t { kPointCloseFigure = 1, kPointLineTo = 2, kPointBezierTo = 4, kPointMoveTo = 6 };

// What a clip box answers: nothing visible, or one rectangle.
enum : int { kRegionError = 0, kRegionNull = 1, kRegionSimple = 2 };

enum class dcfillmode : uint8_t { alternate, winding };
enum class dcbkmode : uint8_t { transparent, opaque };

// Text alignment: the y of a text output names its top or its baseline.
enum class dcalign : uint8_t { top, baseline };

// A font request. Height and width are pixels (0 width: the face's own),
// escapement in tenths of a degree, counter-clockwise.
struct dcfont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t weight = 400;
  bool italic = false;
  int32_t charset = 1;
  std::string face;
};

struct dctextmetrics {
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t avecharwidth = 0;
};

class DeviceContext {
 public:
  virtual ~DeviceContext() = default;

  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;

  // Drawing state. Selecting replaces the previous object.
  virtual void selectpen(const dcpen& pen) = 0;
  virtual void selectbrush(const dcbrush& brush) = 0;
  virtual void setrop(dcrop rop) = 0;
  virtual dcrop rop() const = 0;
  virtual void setbkmode(dcbkmode mode) = 0;
  virtual void setbkcolor(colorref color) = 0;
  // The palette that palette references resolve through.
  virtual void selectpalette(const std::vector<colorref>& entries) = 0;
  // Drawing outside the rectangle is dropped; null clears the clipping.
  virtual void setcliprect(const dcrect* rect) = 0;

  // Lines in the selected pen; the last pixel of each line is not drawn.
  virtual void moveto(int32_t x, int32_t y) = 0;
  virtual void lineto(int32_t x, int32_t y) = 0;
  virtual void polyline(const dcpoint* points, int count) = 0;
  // Filled with the brush, then outlined with the pen.
  virtual void polygon(const dcpoint* points, int count, dcfillmode mode) = 0;
  // Filled with the brush only.
  virtual void fillpolygon(const dcpoint* points, int count, dcfillmode mode) = 0;
  virtual void rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  virtual void fillrect(const dcrect& rect, colorref color) = 0;
  virtual void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // Counter-clockwise arc of the ellipse in the box from the ray through
  // (xs, ys) to the ray through (xe, ye).
  virtual void arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
                   int32_t xe, int32_t ye) = 0;
  // Beziers: polybezier draws from its first point through groups of three
  // (two control points and an end); polybezierto starts at the current
  // position, which moves to the last point.
  virtual void polybezier(const dcpoint* points, int count) = 0;
  virtual void polybezierto(const dcpoint* points, int count) = 0;
  // Moves, lines and Bezier groups by point kind (kPointMoveTo ...); each
  // run of connected points is drawn as one figure.
  virtual void polydraw(const dcpoint* points, const uint8_t* kinds, int count) = 0;
  // A line from the current position to the start of the arc about (x, y),
  // then the arc: angles in degrees, counter-clockwise on the screen for a
  // positive sweep; the current position ends at the arc's end.
  virtual void anglearc(int32_t x, int32_t y, int32_t radius, float startdegrees, float sweepdegrees) = 0;
  virtual dcpoint currentposition() const = 0;
  // The fill mode of polygons and paths.
  virtual void setfillmode(dcfillmode mode) = 0;
  virtual dcfillmode fillmode() const = 0;

  // Paths: between beginpath and endpath the line and curve calls (moveto,
  // lineto, polyline, the Beziers, polydraw, anglearc, arc) build figures
  // instead of drawing; fillpath fills them with the brush by the fill
  // mode, strokepath outlines them with the pen. Either discards the path.
  virtual void beginpath() = 0;
  virtual void endpath() = 0;
  virtual void abortpath() = 0;
  virtual void closefigure() = 0;
  virtual void fillpath() = 0;
  virtual void strokepath() = 0;
  virtual void strokeandfillpath() = 0;

  // The visible part of the surface: the clipping rectangle within the
  // surface; kRegionNull when nothing can be drawn.
  virtual int getclipbox(dcrect* rect) const = 0;
  // Copies the rectangle of src at (sx, sy) to (x, y) by a raster operation
  // (kBlitSrcCopy ...), clipped; src may be this context (overlapping
  // rectangles copy as if through a scratch copy) or null for operations
  // without a source. False for an operation it does not know.
  virtual bool bitblt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* src,
                      int32_t sx, int32_t sy, uint32_t rop) = 0;
  virtual bool patblt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) = 0;
  virtual const dcpen& pen() const = 0;
  virtual const dcbrush& brush() const = 0;
  virtual colorref bkcolor() const = 0;
  virtual dcbkmode bkmode() const = 0;
  virtual const dcrect* cliprect() const = 0;

  virtual void setpixel(int32_t x, int32_t y, colorref color) = 0;
  virtual colorref getpixel(int32_t x, int32_t y) const = 0;
  // A row of count pixels given as blue, green, red byte triples.
  virtual void blitbgrrow(int32_t x, int32_t y, const uint8_t* bgr, int count) = 0;
  // A row of palette indexes through a colour table of its own.
  virtual void blitindexrow(int32_t x, int32_t y, const uint8_t* indexes, int count,
                            const colorref* table, int tablecount) = 0;

  // Text. hasfontengine() is false when the back end draws no outline fonts:
  // callers then draw texts with the stroke font and measure with it.
  virtual bool hasfontengine() const = 0;
  // The fonts of a face in a character set (empty when there are none).
  virtual std::vector<dcfont> enumfonts(const std::string& face, int charset) const = 0;
  virtual void selectfont(const dcfont& font) = 0;
  virtual const dcfont& font() const = 0;
  virtual void settextcolor(colorref color) = 0;
  virtual colorref textcolor() const = 0;
  virtual void settextalign(dcalign align) = 0;
  virtual dcalign textalign() const = 0;
  virtual void setextraspacing(int32_t pixels) = 0;
  virtual void textout(int32_t x, int32_t y, const char* text, int count) = 0;
  // Extent of a text in the selected font; false when it cannot be measured.
  virtual bool textextent(const char* text, int count, int32_t* width, int32_t* height) const = 0;
  virtual dctextmetrics textmetrics() const = 0;

  // Pending output reaches the surface.
  virtual void flush() = 0;
};

}  // namespace qb
