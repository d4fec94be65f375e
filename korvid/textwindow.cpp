/*
 * Keeps a grid of characters and attributes in gtextwindow and paints it on the window's device
 * context. Bytes enter through textputchar, which hands them to a running sequence, to a control
 * code or to the pending run. flushtextrun stores that run in the grid and paints it at the
 * cursor, so it has to come before a change of position or colours. redrawtext repaints by feeding
 * the stored cells through the same path with recording switched off, and scrolltext shifts the
 * grid and then relies on that replay.
 */
#include "korvid/textwindow.h"

#include <cmath>
#include <cstring>

#include "korvid/cmdwindows.h"
#include "korvid/dragupdates.h"
#include "korvid/palette.h"
#include "korvid/screendraw.h"
#include "korvid/screentext.h"
#include "korvid/windowmenus.h"

ztextwindow gtextwindow;

namespace {

// Colour numbers of entries of the 27 standard colours (levels 0, 128, 255
// of red, green and blue).
constexpr int stdcolour(int r, int g, int b) { return 50 * r + 10 * g + 2 * b; }
// Each level is a digit with weight 50, 10 or 2, so white is 100 + 20 + 4 = 124 and grey 50 + 10 +
// 2 = 62.
constexpr int kBlack = stdcolour(0, 0, 0);
constexpr int kWhite = stdcolour(2, 2, 2);
constexpr int kRed = stdcolour(2, 0, 0);
constexpr int kGreen = stdcolour(0, 2, 0);
constexpr int kDarkGreen = stdcolour(0, 1, 0);
constexpr int kBlue = stdcolour(0, 0, 2);
constexpr int kYellow = stdcolour(2, 2, 0);
constexpr int kMagenta = stdcolour(2, 0, 2);
constexpr int kCyan = stdcolour(0, 2, 2);
constexpr int kGrey = stdcolour(1, 1, 1);
constexpr qb::colorref kMenuColour = qb::rgbcolor(240, 240, 240);

// A cell's attribute is the control code that selects it, which lets redrawtext send a stored
// attribute back through textputchar.
constexpr uint8_t kAttrNormal = 128;
constexpr uint8_t kAttrSwatch = 149;

ztextwindow& tw() { return gtextwindow; }

qb::DeviceContext* dc() { return textwindowdc(); }
// The fallback sizes keep cell arithmetic usable before the fonts are measured, and keep
// pixeltocell from dividing by zero.
int32_t cw() { return gwindowfonts.cellwidth > 0 ? gwindowfonts.cellwidth : 8; }
int32_t ch() { return gwindowfonts.lineheight > 0 ? gwindowfonts.lineheight : 16; }

qb::colorref rgb(int number) { return cubergb(number); }

// Columns count from 1 behind a 10 pixel margin: with 8 pixel cells, column 3 starts at 26.
int32_t cellx(int column) { return (column - 1) * cw() + 10; }
// Row 2 starts at y 0 and row 1 lies one line above it, which is why textarea counts rows - 1
// lines.
int32_t celly(int row) { return (row - 2) * ch(); }

// The client area the window is fitted to: its columns and rows.
qb::dcrect textarea() {
  const ztextwindow& t = gtextwindow;
  return {0, 0, t.columns * cw() + 20, (t.rows - 1) * ch() + 3};
}

// Tests against the buffer's limits, not the current window size, so it guards indexing with
// textcell and does not tell whether a cell is visible.
bool incell(int row, int column) {
  return row >= 1 && row <= kTextRowsMax && column >= 1 && column <= kTextColumnsMax;
}

void setcolours(int fg, int bg, uint8_t attr, bool underline) {
  tw().foreground = static_cast<int16_t>(fg);
  tw().background = static_cast<int16_t>(bg);
  tw().attr = attr;
  tw().underline = underline ? 1 : 0;
}

// The cells from column `from` to `to` (inclusive) of a row, filled.
void fillcells(int row, int from, int to, qb::colorref colour) {
  // An empty range paints nothing. The right edge is the left edge of column to + 1, so
  // neighbouring fills meet without a gap.
  if (to < from) return;
  dc()->fillrect({cellx(from), celly(row), cellx(to + 1), celly(row) + ch()}, colour);
}

// The background mode is transparent, so callers fill the cells first or old text would show
// through. The stroke font is placed by its baseline, hence the added ascent.
void drawtext(int32_t x, int32_t y, const char* text, int n, qb::colorref fg) {
  qb::DeviceContext* d = dc();
  d->settextcolor(fg);
  d->setbkmode(qb::dcbkmode::transparent);
  d->settextalign(qb::dcalign::top);
  d->selectfont(textfont(gwindowfonts.selected));
  d->textout(x, y, text, n);
  // A surface without a font engine draws the run with the stroke font.
  if (!d->hasfontengine())
    drawstroketext(d, x, y + gwindowfonts.ascent, text, n, static_cast<float>(cw()),
                   static_cast<float>(ch()) * 0.75f, 0.0f);
}

void underlinecells(int row, int from, int count, qb::colorref fg) {
  qb::dcpen pen;
  pen.color = fg;
  dc()->selectpen(pen);
  // The last pixel line of the cell, inside the band fillcells paints, so refilling the cell also
  // removes the underline.
  const int32_t y = celly(row) + ch() - 1;
  dc()->moveto(cellx(from), y);
  dc()->lineto(cellx(from + count), y);
}

// ---- glyphs: check boxes, selection boxes and pictograms, drawn in a cell

void drawline(qb::DeviceContext* d, const qb::dcpoint* pts, int n, qb::colorref colour) {
  qb::dcpen pen;
  pen.color = colour;
  d->selectpen(pen);
  d->polyline(pts, n);
}

// One arrow drawing in a unit cell (x right, y down, 0..1): a shaft from the
// lower left bending up to the right, with its head. Its eight orientations
// and the straight and circular ones are affine maps of drawings like it.
struct zunitpoint {
  float x, y;
};
const zunitpoint kBentArrow[] = {{0.2f, 0.8f}, {0.2f, 0.35f}, {0.75f, 0.35f}};
const zunitpoint kBentHead[] = {{0.6f, 0.2f}, {0.75f, 0.35f}, {0.6f, 0.5f}};
const zunitpoint kArrowShaft[] = {{0.5f, 0.85f}, {0.5f, 0.15f}};
const zunitpoint kArrowHead[] = {{0.3f, 0.35f}, {0.5f, 0.15f}, {0.7f, 0.35f}};

// Rotation by quarter turns and an optional mirror about the vertical axis,
// about the cell's centre.
zunitpoint mapunit(zunitpoint p, int quarter, bool mirror) {
  // The mirror comes before the turns, and swapping them would change the result for odd quarters.
  // With y pointing down, one quarter turns clockwise: the arrow tip (0.5, 0.15) moves to (0.85,
  // 0.5), so up becomes right.
  float x = p.x - 0.5f, y = p.y - 0.5f;
  if (mirror) x = -x;
  for (int i = 0; i < (quarter & 3); ++i) {
    const float t = x;
    x = -y;
    y = t;
  }
  return {x + 0.5f, y + 0.5f};
}

void drawunit(qb::DeviceContext* d, int32_t x, int32_t y, int32_t w, int32_t h, const zunitpoint* pts,
              int n, int quarter, bool mirror, qb::colorref colour) {
  qb::dcpoint out[8];
  for (int i = 0; i < n && i < 8; ++i) {
    const zunitpoint m = mapunit(pts[i], quarter, mirror);
    // Scaling by w - 1 and h - 1 puts unit 1.0 on the last pixel of the cell; with w = 6, 0.5
    // lands on lround(2.5) = 3.
    out[i] = {x + static_cast<int32_t>(std::lround(m.x * static_cast<float>(w - 1))),
              y + static_cast<int32_t>(std::lround(m.y * static_cast<float>(h - 1)))};
  }
  drawline(d, out, n, colour);
}

void drawcircular(qb::DeviceContext* d, int32_t x, int32_t y, int32_t w, int32_t h, bool clockwise,
                  qb::colorref colour) {
  qb::dcpoint pts[10];
  int n = 0;
  for (int i = 0; i <= 6; ++i) {
    // Seven points cover three quarters of a turn, from 45 to 315 degrees. The negative sign runs
    // them the other way, so the clockwise form starts at the lower right and ends at the upper
    // right.
    const double a = (clockwise ? -1.0 : 1.0) * (0.25 + i * 0.25) * 3.14159265;
    pts[n++] = {x + static_cast<int32_t>(std::lround(w / 2.0 + std::cos(a) * w * 0.35)),
                y + static_cast<int32_t>(std::lround(h / 2.0 - std::sin(a) * h * 0.3))};
  }
  drawline(d, pts, n, colour);
  const qb::dcpoint tip = pts[n - 1];
  const qb::dcpoint head[] = {{tip.x - 2, tip.y - 2}, tip, {tip.x + 2, tip.y - 2}};
  drawline(d, head, 3, colour);
}

// Glyph g of the current font at a cell: 0..3 check boxes (checked, in the
// menu area), 4..7 selection boxes, 8..21 the pictograms of "A".."N".
void drawglyph(int g, int row, int column, qb::colorref fg) {
  qb::DeviceContext* d = dc();
  const int32_t x = cellx(column) + 1, y = celly(row);
  const int32_t w = cw() - 2, h = ch();
  // Tiny cells leave no room for the box and scaling arithmetic below.
  if (w <= 1 || h <= 1) return;
  if (g < 8) {
    // Bit 0 is the mark and bit 1 the menu area, while 4 and up selects the other box style: 7 is
    // a filled selection box in grey.
    const bool menu = (g & 2) != 0;
    const bool on = (g & 1) != 0;
    const qb::colorref colour = menu ? rgb(kGrey) : fg;
    const int32_t side = (w < h ? w : h) - 2;
    const int32_t bx = x + (w - side) / 2, by = y + (h - side) / 2;
    const qb::dcpoint box[] = {{bx, by}, {bx + side, by}, {bx + side, by + side}, {bx, by + side}, {bx, by}};
    drawline(d, box, 5, colour);
    if (on && g < 4) {
      const qb::dcpoint a[] = {{bx + 2, by + side / 2}, {bx + side / 2, by + side - 2}, {bx + side - 1, by + 1}};
      drawline(d, a, 3, colour);
    } else if (on) {
      d->fillrect({bx + 2, by + 2, bx + side - 1, by + side - 1}, colour);
    }
    return;
  }
  if (g <= 15) {
    // The remainder gives the quarter turns and the upper four are mirrored: g 13 gives k 5, one
    // quarter turn of the mirrored drawing.
    const int k = g - 8;
    drawunit(d, x, y, w, h, kBentArrow, 3, k % 4, k >= 4, fg);
    drawunit(d, x, y, w, h, kBentHead, 3, k % 4, k >= 4, fg);
  } else if (g <= 19) {
    static const int kQuarter[4] = {0, 2, 1, 3};  // up, down, right, left
    drawunit(d, x, y, w, h, kArrowShaft, 2, kQuarter[g - 16], false, fg);
    drawunit(d, x, y, w, h, kArrowHead, 3, kQuarter[g - 16], false, fg);
  } else {
    drawcircular(d, x, y, w, h, g == 21, fg);
  }
}

// The 8 x 8 pattern of a colour given in percent, dithered over the 27
// standard colours.
void swatchpattern(const uint8_t* percent, qb::colorref* pattern) {
  for (int py = 0; py < 8; ++py)
    for (int px = 0; px < 8; ++px) {
      const int k = kDitherMatrix[py % 4][px % 4] + 1;
      // The threshold falls as the matrix entry rises. For 60 percent, an entry of 0 gives t = 48
      // and level 100 / 50 = 2, while an entry of 15 gives t = 1 and level 53 / 50 = 1, so
      // neighbouring pixels mix the two levels.
      const int t = (818 - 50 * k) / 16;
      int level[3];
      for (int c = 0; c < 3; ++c) {
        int l = (percent[c] + t - 8) / 50;
        level[c] = l < 0 ? 0 : l > 2 ? 2 : l;
      }
      pattern[py * 8 + px] = rgb(stdcolour(level[0], level[1], level[2]));
    }
}

void drawswatch(int row, int column, const uint8_t* percent) {
  qb::DeviceContext* d = dc();
  // All three cells are cleared because the box covers two and a half of them, leaving a black gap
  // before whatever follows.
  fillcells(row, column, column + 2, rgb(kBlack));
  qb::dcbrush brush;
  brush.kind = qb::dcbrushkind::pattern;
  swatchpattern(percent, brush.pattern);
  d->selectbrush(brush);
  qb::dcpen none;
  // Without the null pen the polygon would get an outline in the pen selected last.
  none.style = qb::kPenNull;
  d->selectpen(none);
  const int32_t x = cellx(column), y = celly(row) + 1;
  const int32_t w = 3 * cw() - cw() / 2;
  const qb::dcpoint box[] = {{x, y}, {x + w, y}, {x + w, y + ch() - 2}, {x, y + ch() - 2}};
  d->fillpolygon(box, 4, qb::dcfillmode::alternate);
}

void drawmarkerbar(bool shown) {
  const ztextwindow& t = tw();
  if (t.markercolumn < 1) return;
  // One cell wide, centred on the column's middle: the whole column.
  const int32_t x = cellx(t.markercolumn);
  // Hiding paints the column black and does not bring back characters beneath it; redrawtext does
  // that.
  dc()->fillrect({x, 0, x + cw(), celly(t.rows) + ch()}, shown ? kMenuColour : rgb(kBlack));
}

// The cell's character drawn in the given colours (the cursor highlight).
void drawcell(int row, int column, bool inverted) {
  if (!incell(row, column)) return;
  const int i = textcell(row, column);
  const uint8_t a = tw().attrs[i];
  if (a <= 6 || a == kAttrSwatch) {
    // Glyph cells invert as a block.
    if (inverted) fillcells(row, column, column, rgb(kWhite));
    return;
  }
  const qb::colorref fg = inverted ? rgb(kBlack) : rgb(kWhite);
  const qb::colorref bg = inverted ? rgb(kWhite) : rgb(kBlack);
  fillcells(row, column, column, bg);
  drawtext(cellx(column), celly(row), &tw().chars[i], 1, fg);
}

void newline() {
  ztextwindow& t = tw();
  // The row may run past t.rows here. The scroll waits until printable needs the row, so a line
  // break at the end of the output does not push the top line away.
  if (t.row < kTextRowsMax) ++t.row;
  t.column = 1;
  setcolours(kWhite, kBlack, kAttrNormal, false);
}

struct zcolourcode {
  uint8_t code;
  int fg, bg;
  bool underline;
};
// The code is stored as the attribute too, so 136 and 137 stay distinct in the buffer although
// they look the same.
const zcolourcode kColourCodes[] = {
    {128, kWhite, kBlack, false},   {129, kBlack, kWhite, false},  {133, kBlack, kMagenta, false},
    {134, kYellow, kBlack, true},   {135, kMagenta, kBlack, true}, {136, kRed, kBlack, false},
    {137, kRed, kBlack, false},     {139, kGreen, kBlack, false},  {141, kCyan, kBlack, false},
    {142, kMagenta, kBlack, false}, {143, kWhite, kBlue, false},   {144, kWhite, kBlack, true},
    {157, kBlack, kYellow, false},  {158, kYellow, kBlack, false},
};

// Returns false and leaves the colours as they were when the code is not in the table.
bool colourcode(int code) {
  for (const zcolourcode& c : kColourCodes) {
    if (c.code != code) continue;
    setcolours(c.fg, c.bg, c.code, c.underline);
    return true;
  }
  return false;
}

// Has to accept each code that control handles: textputchar prints an unlisted code from 128 up
// and drops an unlisted one below 32, so a case added to control alone would not be reached.
bool iscontrol(int code) {
  switch (code) {
    case 0: case 1: case 3: case 4: case 5: case 6: case 8: case 10: case 28: case 31:
    case 145: case 146: case 147: case 148: case kAttrSwatch:
      return true;
    default:
      for (const zcolourcode& c : kColourCodes)
        if (c.code == code) return true;
      return false;
  }
}

void control(int code) {
  // textputchar has already flushed the run, so these cases may change position and colours
  // without affecting earlier text.
  ztextwindow& t = tw();
  switch (code) {
    case 0:
      return;
    case 1:
      setcolours(kDarkGreen, kBlack, 1, false);
      if (t.markershown != 0) drawmarkerbar(true);
      return;
    case 3:
    case 10:
      newline();
      return;
    case 4:
    case 5:
    case 6:
      // Colours stay as they are; the attribute alone makes flushtextrun draw the following
      // characters as check boxes (4), selection boxes (5) or pictograms (6).
      t.attr = static_cast<uint8_t>(code);
      return;
    case 8:
      // Never above the first row.
      if (t.column > 1) {
        --t.column;
      } else if (t.row > 1) {
        --t.row;
        t.column = t.columns;
      }
      return;
    case 28:
      if (t.column < t.columns) {
        ++t.column;
      } else {
        t.column = 1;
        if (t.row < kTextRowsMax) ++t.row;
        // Unlike newline, a wrap by this code scrolls at once.
        if (t.row > t.rows) scrolltext(true);
      }
      return;
    case 31:
      if (t.row > 1) --t.row;
      return;
    case 145:
      cleartoendofline();
      return;
    case 146:
      resettextwindow();
      return;
    case 147:
      clearscreen();
      return;
    case 148:
    case kAttrSwatch:
      // From here textputchar hands the following bytes to sequencebyte, two for 148 and three for
      // a swatch.
      t.sequence = static_cast<uint8_t>(code);
      t.sequencecount = 0;
      return;
    default:
      colourcode(code);
      return;
  }
}

void sequencebyte(int code) {
  ztextwindow& t = tw();
  t.sequencebytes[t.sequencecount++] = static_cast<uint8_t>(code);
  if (t.sequence == 148) {
    if (t.sequencecount < 2) return;
    // Kept inside the buffer, whatever the sequence asks.
    int column = t.sequencebytes[0] - 8, row = t.sequencebytes[1] - 8;
    t.column = static_cast<int16_t>(column < 1 ? 1 : column > kTextColumnsMax ? kTextColumnsMax : column);
    t.row = static_cast<int16_t>(row < 1 ? 1 : row > kTextRowsMax ? kTextRowsMax : row);
    t.sequence = 0;
    return;
  }
  if (t.sequencecount < 3) return;
  // Cleared before a possible scroll, because redrawtext restores the sequence state it found and
  // would otherwise leave this one running.
  t.sequence = 0;
  // The three cells of a swatch go on the next row when this one is full.
  if (t.column + 2 > t.columns) {
    t.column = 1;
    if (t.row < kTextRowsMax) ++t.row;
    if (t.row > t.rows) scrolltext(true);
  }
  t.background = kBlack;
  t.attr = kAttrSwatch;
  for (int c = 0; c < 3; ++c) {
    // The percentages travel through the run as characters, so they are stored in the cells and
    // can be replayed later.
    const uint8_t v = t.sequencebytes[c];
    t.run[t.runlength++] = static_cast<char>(v > 100 ? 100 : v);
  }
  flushtextrun();
  // redrawtext counts on this closing state: after a swatch it takes 158 as the current attribute.
  setcolours(kYellow, kBlack, 158, false);
}

void printable(int code) {
  ztextwindow& t = tw();
  // Does the scroll that newline or a cursor sequence left open, before the character joins the
  // run.
  if (t.scrollrequest > 0 || t.row > t.rows) scrolltext(t.column == 1);
  // The wrap waits for the character after a full row. With 40 columns from column 1, the 40th
  // gives 1 + 39 = 40 and fits; the next gives 41 and wraps.
  if (t.column + t.runlength > t.columns) {
    flushtextrun();
    t.column = 1;
    if (t.row < kTextRowsMax) ++t.row;
    if (t.row > t.rows) scrolltext(true);
  }
  t.run[t.runlength++] = static_cast<char>(code);
  // A full run is flushed early; the flush advances the column, so the text carries on without a
  // break.
  if (t.runlength >= kTextRunMax) flushtextrun();
}

}  // namespace

void inittextbuffer() {
  ztextwindow& t = tw();
  t = ztextwindow{};
  t.columns = kTextColumnsMax;
  t.rows = 40;
  t.row = 1;
  t.column = 1;
  std::memset(t.chars, ' ', sizeof t.chars);
  std::memset(t.attrs, kAttrNormal, sizeof t.attrs);
  setcolours(kWhite, kBlack, kAttrNormal, false);
  // With recording off, flushtextrun paints without storing, which is how redrawtext works.
  t.recording = 1;
}

void settextsize(int columns, int rows) {
  ztextwindow& t = tw();
  t.columns = static_cast<int16_t>(columns < 1 ? 1 : columns > kTextColumnsMax ? kTextColumnsMax : columns);
  // The upper limit of 40 matches the number of rows scrolltext moves, so change them together.
  t.rows = static_cast<int16_t>(rows < 8 ? 8 : rows > 40 ? 40 : rows);
}

void settextentry(bool on) { tw().textentry = on ? 1 : 0; }

// Nothing moves yet: printable checks for a positive request before its next character, and
// scrolltext clears it.
void requesttextscroll(int rows) { tw().scrollrequest = static_cast<int16_t>(rows); }

void textputchar(int code) {
  if (dc() == nullptr) return;
  code &= 0xFF;
  flushpolyline();
  ztextwindow& t = tw();
  // Tested before the control codes because sequence bytes may have the same values: after 148, a
  // 10 means column 2, not a new line.
  if (t.sequence != 0) {
    sequencebyte(code);
    return;
  }
  if (code < 32 || code >= 128) {
    if (iscontrol(code)) {
      // The pending run belongs to the old colours and position, so it is drawn before the code
      // changes them.
      flushtextrun();
      control(code);
      return;
    }
    // Other codes below 32, such as 7, are dropped, while those from 128 up, such as 130, are
    // printed.
    if (code < 32) return;
  }
  printable(code);
}

// The last run may stay pending afterwards, whereas textwindowsink flushes it, so call
// flushtextrun when the text has to appear at once.
void writetext(const char* text, int length) {
  for (int i = 0; i < length; ++i) textputchar(static_cast<unsigned char>(text[i]));
}

void textwindowsink(const uint8_t* bytes, int length) {
  if (dc() == nullptr) return;
  for (int i = 0; i < length; ++i) textputchar(bytes[i]);
  flushtextrun();
}

void flushtextrun() {
  qb::DeviceContext* d = dc();
  if (d == nullptr) return;
  ztextwindow& t = tw();
  flushdrawing();
  if (t.runlength > 0) {
    const int row = t.row, first = t.column, n = t.runlength;
    if (t.recording != 0) {
      // Looks at the attribute stored before this run, so it must precede the loop that overwrites
      // it. It blanks the 10 pixel margin, which cell fills do not reach.
      if (first == 1 && incell(row, 1) && t.attrs[textcell(row, 1)] <= 5)
        d->fillrect({0, celly(row), 10, celly(row) + ch()}, rgb(kBlack));
      for (int i = 0; i < n; ++i) {
        // Cells beyond the buffer are not stored.
        if (!incell(row, first + i)) break;
        t.chars[textcell(row, first + i)] = t.run[i];
        t.attrs[textcell(row, first + i)] = t.attr;
      }
    }
    // The run paints over the cursor highlight, so it is forgotten here; otherwise highlightcursor
    // would later redraw that cell as plain text.
    if (t.highlightrow == row && t.highlightcolumn >= first && t.highlightcolumn < first + n) {
      t.highlightrow = 0;
      t.highlightcolumn = 0;
    }
    const qb::colorref fg = rgb(t.foreground), bg = rgb(t.background);
    if (t.attr == 4 || t.attr == 5) {
      const bool menu = t.markershown != 0;
      for (int i = 0; i < n; ++i) {
        const int c = first + i;
        fillcells(row, c, c, rgb(kBlack));
        // A character other than a space means marked. An 'x' with attribute 5 left of the shown
        // marker gives 4 + 1 + 2 = 7.
        int g = (t.attr == 5 ? 4 : 0) + (t.run[i] != ' ' ? 1 : 0);
        if (menu && c < t.markercolumn) g += 2;
        drawglyph(g, row, c, fg);
      }
    } else if (t.attr == 6) {
      // The last character alone picks the pictogram and its cell; a letter outside A to N leaves
      // that cell blank.
      const int last = first + n - 1;
      const char letter = t.run[n - 1];
      fillcells(row, last, last, bg);
      if (letter >= 'A' && letter <= 'N') drawglyph(8 + letter - 'A', row, last, fg);
    } else if (t.attr == kAttrSwatch) {
      drawswatch(row, first, reinterpret_cast<const uint8_t*>(t.run));
    } else {
      // Text left of a shown marker is drawn in grey, except on the last row. A run of 10 from
      // column 5 with the marker at 9 splits at 9: four grey characters, then six in their own
      // colours. With the marker at 20 the split is 15 and the whole run is grey.
      int split = first;
      if (t.markershown != 0 && row < t.rows && t.markercolumn > first)
        split = t.markercolumn < first + n ? t.markercolumn : first + n;
      if (split > first) {
        const int m = split - first;
        const qb::colorref greyback = t.background == kBlack ? rgb(kBlack) : rgb(kGrey);
        fillcells(row, first, split - 1, greyback);
        drawtext(cellx(first), celly(row), t.run, m, rgb(kGrey));
        if (t.underline != 0) underlinecells(row, first, m, rgb(kGrey));
      }
      if (split < first + n) {
        const int m = first + n - split;
        fillcells(row, split, first + n - 1, bg);
        drawtext(cellx(split), celly(row), t.run + (split - first), m, fg);
        if (t.underline != 0) underlinecells(row, split, m, fg);
      }
    }
    t.column = static_cast<int16_t>(t.column + n);
    t.runlength = 0;
    // A run may have covered the direction glyphs of a running drag's prompts.
    echoglyphs();
  }
}

// Paints without touching the buffer or the cursor, so the next redrawtext replaces this text with
// the stored cells.
void writeat(int column, int row, const char* text, int length, bool underline) {
  if (dc() == nullptr || length <= 0) return;
  fillcells(row, column, column + length - 1, rgb(kBlack));
  drawtext(cellx(column), celly(row), text, length, rgb(kYellow));
  if (underline) underlinecells(row, column, length, rgb(kYellow));
}

void cleartextbuffer() {
  qb::DeviceContext* d = dc();
  if (d == nullptr) return;
  ztextwindow& t = tw();
  d->fillrect(textarea(), rgb(kBlack));
  t.row = 1;
  t.column = 1;
  // A pending run and a half-received sequence are dropped, so neither can spill into the cleared
  // window.
  t.runlength = 0;
  t.sequence = 0;
  t.highlightrow = 0;
  t.highlightcolumn = 0;
  std::memset(t.chars, ' ', sizeof t.chars);
  std::memset(t.attrs, kAttrNormal, sizeof t.attrs);
  setcolours(kWhite, kBlack, kAttrNormal, false);
}

void resettextwindow() {
  if (dc() == nullptr) return;
  // cleartextbuffer leaves the marker state alone, so it is switched off here; otherwise new text
  // left of it would still turn grey.
  hidecolumnmarker();
  resetmenubar();
  cleartextbuffer();
}

void redrawtext() {
  if (dc() == nullptr) return;
  ztextwindow& t = tw();
  // Must come before recording is switched off and the cursor moves, or the pending text would be
  // missing from the buffer and painted in the wrong place.
  flushtextrun();
  const ztextwindow saved = t;
  t.recording = 0;
  t.sequence = 0;
  for (int row = 1; row <= t.rows; ++row) {
    t.row = static_cast<int16_t>(row);
    t.column = 1;
    // No attribute equals -1, so the first cell of each row sends its code again, which also
    // undoes the colours left by the row before.
    int previous = -1;
    int swatchcells = 0;
    for (int column = 1; column <= t.columns; ++column) {
      const int i = textcell(row, column);
      const uint8_t a = t.attrs[i];
      // A colour swatch is three stored cells behind its own control code.
      if (a == kAttrSwatch) {
        // Adjacent swatches share one attribute, so the count separates them: six cells in a row
        // send the code before the first and the fourth.
        if (swatchcells % 3 == 0) textputchar(kAttrSwatch);
        ++swatchcells;
        textputchar(static_cast<unsigned char>(t.chars[i]));
        previous = 158;
        continue;
      }
      swatchcells = 0;
      if (a != previous) {
        if (a == kAttrNormal || iscontrol(a)) textputchar(a);
        previous = a;
      }
      textputchar(static_cast<unsigned char>(t.chars[i]));
    }
    flushtextrun();
  }
  t.row = saved.row;
  t.column = saved.column;
  t.foreground = saved.foreground;
  t.background = saved.background;
  t.attr = saved.attr;
  t.underline = saved.underline;
  t.recording = saved.recording;
  t.sequence = saved.sequence;
  t.sequencecount = saved.sequencecount;
  // A scroll can start inside sequencebyte, when a new swatch's bytes are collected but not yet
  // drawn. Replaying stored swatches overwrites them, so they are put back.
  std::memcpy(t.sequencebytes, saved.sequencebytes, sizeof t.sequencebytes);
  // The replay cleared the highlight as it painted over its cell, so it is restored from the copy
  // and drawn again.
  if (saved.highlightrow != 0) {
    t.highlightrow = saved.highlightrow;
    t.highlightcolumn = saved.highlightcolumn;
    drawcell(t.highlightrow, t.highlightcolumn, true);
  }
  // Comes last because the replayed rows have painted over the marker column.
  if (t.markershown != 0) drawmarkerbar(true);
}

void scrolltext(bool atlinestart) {
  qb::DeviceContext* d = dc();
  ztextwindow& t = tw();
  t.scrollrequest = 0;
  if (d == nullptr) return;
  // The distance is how far the cursor has run past the last row: row 42 of 40 scrolls by 2.
  int k = t.row - t.rows;
  if (k <= 0) return;
  // The highlight moves with its text: after a scroll by 2, row 5 becomes 3, while row 2 has left
  // the window and becomes 0, meaning none.
  if (t.highlightrow > 0) t.highlightrow = static_cast<int16_t>(t.highlightrow > k ? t.highlightrow - k : 0);
  if (t.highlightrow == 0) t.highlightcolumn = 0;
  constexpr int kScrolled = 40;
  const int moved = k < kScrolled ? kScrolled - k : 0;
  if (moved > 0) {
    // Source and target overlap, hence memmove. For k = 3, 37 rows move up and the last three are
    // blanked below.
    std::memmove(t.chars, t.chars + k * kTextColumnsMax, static_cast<size_t>(moved * kTextColumnsMax));
    std::memmove(t.attrs, t.attrs + k * kTextColumnsMax, static_cast<size_t>(moved * kTextColumnsMax));
  }
  // The rows that scrolled in are blank: their old text must not come back
  // at the next repaint.
  std::memset(t.chars + moved * kTextColumnsMax, ' ', static_cast<size_t>((kScrolled - moved) * kTextColumnsMax));
  std::memset(t.attrs + moved * kTextColumnsMax, kAttrNormal,
              static_cast<size_t>((kScrolled - moved) * kTextColumnsMax));
  // Set before redrawtext, which saves and restores the row; the cursor would otherwise still be
  // past the end and cause another scroll.
  t.row = t.rows;
  (void)atlinestart;
  d->fillrect(textarea(), rgb(kBlack));
  redrawtext();
}

void cleartoendofline() {
  if (dc() == nullptr) return;
  ztextwindow& t = tw();
  const int row = t.row;
  if (row < 1 || row > kTextRowsMax) return;
  int from = t.column < 1 ? 1 : t.column;
  if (from <= kTextColumnsMax) {
    // Clears to the buffer's full width, not just the visible columns, so old text does not return
    // when the window is widened. The cursor stays put.
    std::memset(t.chars + textcell(row, from), ' ', static_cast<size_t>(kTextColumnsMax - from + 1));
    std::memset(t.attrs + textcell(row, from), kAttrNormal, static_cast<size_t>(kTextColumnsMax - from + 1));
  }
  dc()->fillrect({cellx(from), celly(row), cellx(kTextColumnsMax + 1) + 10, celly(row) + ch()}, rgb(kBlack));
}

void highlightcursor() {
  if (dc() == nullptr) return;
  ztextwindow& t = tw();
  // The old cell is put back first, so at most one highlight exists; with text entry off the
  // method then stops and none is left.
  if (t.highlightrow != 0) drawcell(t.highlightrow, t.highlightcolumn, false);
  t.highlightrow = 0;
  t.highlightcolumn = 0;
  if (t.textentry == 0) return;
  int row = t.row, column = t.column;
  // After a full row the column is one past the end. The highlight shows where the next character
  // will go, without moving the cursor itself.
  if (column > t.columns) {
    column = 1;
    ++row;
  }
  if (!incell(row, column)) return;
  t.highlightrow = static_cast<int16_t>(row);
  t.highlightcolumn = static_cast<int16_t>(column);
  drawcell(row, column, true);
}

void setcolumnmarker(int column) {
  if (dc() == nullptr) return;
  ztextwindow& t = tw();
  // The old bar has to be erased before the column changes, since drawmarkerbar takes its position
  // from markercolumn.
  if (t.markershown != 0) drawmarkerbar(false);
  t.markercolumn = static_cast<int16_t>(column < 1 ? 1 : column > kTextColumnsMax ? kTextColumnsMax : column);
  t.markershown = 1;
  drawmarkerbar(true);
}

void hidecolumnmarker() {
  if (dc() == nullptr) return;
  ztextwindow& t = tw();
  if (t.markershown != 0) drawmarkerbar(false);
  // The column number is kept; this flag is what flushtextrun and redrawtext test.
  t.markershown = 0;
}

int gettextrow() { return tw().row; }

void celltopixel(bool centre, int row, int column, int32_t* x, int32_t* y) {
  *x = cellx(column);
  *y = celly(row);
  if (centre) {
    *x -= cw() / 2;
    *y -= ch() / 2;
  }
}

void pixeltocell(int32_t x, int32_t y, int* column, int* row) {
  const ztextwindow& t = tw();
  // Reverses cellx and celly: with 8 by 16 cells, the point (26, 16) gives column 3, row 3. Points
  // outside are pulled to the nearest cell of the current window size.
  int c = (x - 10) / cw() + 1;
  int r = y / ch() + 2;
  *column = c < 1 ? 1 : c > t.columns ? t.columns : c;
  *row = r < 1 ? 1 : r > t.rows ? t.rows : r;
}
