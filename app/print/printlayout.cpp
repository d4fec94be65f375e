/*
 * Lays a design out over sheets of paper and writes the result as plot command text. paperarea
 * gives the printable area in design units; pagerect cuts the plot area into page-sized parts from
 * it, and placementorigin finds where such a part goes on the sheet. plotcommand joins these with
 * the transform, style and output words, while pagecommand does the same from a running page
 * number. previewframe takes the same placement backwards to draw the sheet around the design.
 * Pages, columns and rows count from 1, going up a column before moving to the next.
 */
#include "app/print/printlayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/textutil.h"
#include "iface/language.h"

namespace qb::print {

namespace {

// More pages than this in one direction is a settings mistake (a scale of
// 1e30, a paper of a micrometre), not a print run.
constexpr double kMostPages = 10000.0;

// Refuses NaN, infinity, zero and negative values alike.
bool usable(float v) { return std::isfinite(v) && v > 0.0f; }

// Rounds up, with 0 for no usable count: 500 on pages of 200 gives 2 whole and a rest, so 3, while
// 400 gives exactly 2.
int pagesfor(float printed, float page) {
  if (!std::isfinite(printed) || printed < 0.0f || !usable(page)) return 0;
  const double whole = std::floor(static_cast<double>(printed) / page);
  // Tested before the cast, because converting a double beyond the range of int is undefined.
  if (!std::isfinite(whole) || whole >= kMostPages) return 0;
  const double rest = std::fmod(static_cast<double>(printed), static_cast<double>(page));
  return static_cast<int>(whole) + (rest > 0.0 ? 1 : 0);
}

// The number, its unit suffix and a closing blank, so that words can be strung together directly.
std::string unitword(const layout& l, float v) {
  return l.unitScale == 1.0f ? formatvalue(v, 'D', 4) + "*#m " : formatvalue(v, 'D', 5) + "*#i ";
}

// The window of a page reaches half a millimetre of paper beyond the
// page's part of the design on every side: the plot verb leaves out a line
// that lies on the window's edge once its placing on the paper carries it a
// hair beyond, and the blank's outline would lose the edge that fills the
// printable area. The printer page itself ends the drawing at its printable
// area.
float windowedge(const layout& l, float v, bool far) {
  constexpr float kBandMm = 0.5f;
  const float s = l.scale > 0 ? l.scale : 1.0f;
  // Divided by the scale because the window is given in design units: at scale 2 and unit scale 1
  // the band is 0.25, which prints as 0.5 mm.
  const float band = kBandMm / l.unitScale / s;
  return far ? v + band : v - band;
}

}  // namespace

std::string formatvalue(float value, char letter, int places) {
  char buffer[257] = {};
  itextformat(static_cast<double>(value), letter, places, 15, 100.0, buffer);
  buffer[256] = '\0';
  // Leading blanks are dropped so that the number can follow a keyword directly.
  const char* p = buffer;
  while (*p == ' ') ++p;
  return p;
}

// The y axis runs upwards. A 210 x 297 sheet with margins of 5, start 0 and unit scale 1 gives 5
// to 205 across and 5 to 292 up. Margins larger than the sheet give a negative width or height,
// which pagerect and pagesfor turn away.
frect paperarea(const layout& l) {
  const float u = usable(l.unitScale) ? l.unitScale : 1.0f;
  frect p;
  p.left = (l.margins.left + l.paperStart.x) / u;
  p.right = (l.paperSize.x + l.paperStart.x - l.margins.right) / u;
  p.top = (l.paperSize.y + l.paperStart.y - l.margins.top) / u;
  p.bottom = (l.margins.bottom + l.paperStart.y) / u;
  return p;
}

// The plot area relative to from, as it lies on paper: moved, stretched, scaled, turned, then
// mirrored. Stretching comes before the turn, so hStretch follows the design's own horizontal.
frect transformrect(const layout& l, fpoint from) {
  frect r = l.plotArea;
  r.left -= from.x;
  r.right -= from.x;
  r.top -= from.y;
  r.bottom -= from.y;
  r.left *= l.hStretch;
  r.right *= l.hStretch;
  r.top *= l.vStretch;
  r.bottom *= l.vStretch;
  r.left *= l.scale;
  r.right *= l.scale;
  r.top *= l.scale;
  r.bottom *= l.scale;
  // A quarter turn takes (x, y) to (-y, x): an area 100 wide and 50 high from 0,0 becomes -50 to 0
  // across and 0 to 100 up.
  if (l.rotated) r = frect{-r.top, -r.bottom, r.right, r.left};
  if (l.mirrored) {
    // Left and right are exchanged as well as negated, which keeps left below right.
    const float left = r.left;
    r.left = -r.right;
    r.right = -left;
  }
  return r;
}

// The tighter direction decides: 400 x 200 on 200 x 280 gives 0.5, not 1.4. A zero extent gives
// infinity or NaN, which outputsize tests for.
float fitscale(fpoint printed, fpoint paper) {
  return std::min(paper.x / printed.x, paper.y / printed.y);
}

// The page limit also holds for the product, so 200 across and 60 up is refused although each
// count alone passes.
pagecount countpages(fpoint printed, fpoint page) {
  pagecount c{pagesfor(printed.x, page.x), pagesfor(printed.y, page.y)};
  if (c.across == 0 || c.up == 0 || static_cast<double>(c.across) * c.up > kMostPages) return pagecount{};
  return c;
}

pagecount layoutpages(const layout& l) {
  const frect printed = printedrect(l);
  const frect paper = paperarea(l);
  return countpages(fpoint{printed.width(), printed.height()}, fpoint{paper.width(), paper.height()});
}

// The part of the plot area on page column i, row j, in design units. With a plot area from 0 to
// 500, paper 200 wide and scale 0.5, one page covers 400: page 1 shows 0 to 400 and page 2 is cut
// off at 500.
frect pagerect(const layout& l, int i, int j) {
  const float s = l.scale;
  // Written as negated comparisons so that NaN is refused too.
  if (!(s >= 0.001f) || !(l.hStretch >= 0.01f) || !(l.vStretch >= 0.001f)) return frect{};
  const frect p = paperarea(l);
  // On a turned page the design's width runs along the paper's height.
  const float w = l.rotated ? p.height() / s / l.hStretch : p.width() / s / l.hStretch;
  const float h = l.rotated ? p.width() / s / l.vStretch : p.height() / s / l.vStretch;
  // A paper without printable area shows nothing of the design.
  if (!usable(w) || !usable(h)) return frect{};
  const frect& a = l.plotArea;
  frect r;
  r.left = a.left + static_cast<float>(i - 1) * w;
  r.right = std::min(r.left + w, a.right);
  r.bottom = a.bottom + static_cast<float>(j - 1) * h;
  r.top = std::min(r.bottom + h, a.top);
  return r;
}

// Where the point from must land on the paper for the justification to hold. In the turned 100 x
// 50 example t.left is -50, so with the paper's left at 5 the origin goes to 55 and the drawing
// covers 5 to 55.
fpoint placementorigin(const layout& l, fpoint from) {
  const frect p = paperarea(l);
  frect t = transformrect(l, from);
  // A design wider than the paper is placed as one full page, so justification no longer moves it.
  // Turning or mirroring alone sends the drawing to the left of its origin; both together send it
  // right again.
  if (t.width() > p.width()) {
    if (l.mirrored != l.rotated) {
      t.right = 0;
      t.left = -p.width();
    } else {
      t.left = 0;
      t.right = p.width();
    }
  }
  if (t.height() > p.height()) {
    t.bottom = 0;
    t.top = p.height();
  }
  float x, y;
  // Values other than 0 and 1 count as right here, and as top below.
  if (l.hJustification == 0) x = p.left;
  else if (l.hJustification == 1) x = p.left + p.width() / 2 - t.width() / 2;
  else x = p.right - t.width();
  if (l.vJustification == 0) y = p.bottom;
  else if (l.vJustification == 1) y = p.bottom + p.height() / 2 - t.height() / 2;
  else y = p.top - t.height();
  return fpoint{x - t.left, y - t.bottom};
}

void pageposition(int page, int up, int* column, int* row) {
  // Keeps the division defined when the layout has no pages. With 3 up, page 5 is column 2, row 2.
  if (up < 1) up = 1;
  *column = (page - 1) / up + 1;
  *row = (page - 1) % up + 1;
}

std::string transformtext(const layout& l) {
  std::string t;
  if (l.rotated) t += " rot 90";
  if (l.mirrored) t += " neg x";
  if (l.hStretch != 1.0f || l.vStretch != 1.0f)
    t += " stretch " + formatvalue(l.hStretch, 'D', 5) + " " + formatvalue(l.vStretch, 'D', 5);
  t += " scale " + formatvalue(l.scale, 'D', 5);
  return t;
}

// "from" names the page part's exact corner and "pos" its place on the paper; only the "win" edges
// are widened by windowedge.
std::string placementtext(const layout& l, int i, int j) {
  const frect r = pagerect(l, i, j);
  const fpoint at = placementorigin(l, fpoint{r.left, r.bottom});
  return " from " + unitword(l, r.left) + unitword(l, r.bottom) + " pos " + unitword(l, at.x) + unitword(l, at.y) +
         " win " + unitword(l, windowedge(l, r.left, false)) + unitword(l, windowedge(l, r.bottom, false)) +
         unitword(l, windowedge(l, r.right, true)) + unitword(l, windowedge(l, r.top, true));
}

std::string devsizetext(const layout& l) {
  const float u = l.unitScale != 0.0f ? l.unitScale : 1.0f;
  // Left, bottom, right and top of the whole sheet, margins included, without unit suffixes.
  const float edges[4] = {l.paperStart.x / u, l.paperStart.y / u, (l.paperStart.x + l.paperSize.x) / u,
                          (l.paperStart.y + l.paperSize.y) / u};
  std::string t = " DEVSIZE ";
  for (float e : edges) t += formatvalue(e, 'D', 6) + " ";
  return t;
}

// Style and file names are quoted by commandword; the verb and selection go in exactly as given.
std::string plotcommand(const layout& l, const commandparts& parts, int i, int j) {
  std::string c = parts.verb;
  c += " " + parts.selection;
  c += " " + transformtext(l);
  c += " " + placementtext(l, i, j);
  if (parts.devicePaper) c += devsizetext(l);
  if (!parts.styleName.empty()) c += " sty " + commandword(parts.styleName);
  if (parts.construction) c += " CON";
  if (!parts.outputFile.empty()) c += " OUT " + commandword(parts.outputFile);
  return c;
}

// Takes letters, digits and colons only, since the word is returned unquoted: A:B1 passes, while a
// blank or underscore gives an empty string.
std::string sectionword(const std::string& path) {
  if (path.empty() || path.size() > 255) return std::string();
  for (char c : path)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':'))
      return std::string();
  return path;
}

std::string commandword(const std::string& text) {
  // Every inserted name is quoted, so that a name with blanks, quotes or
  // the spelling of a keyword reaches its keyword as one word.
  std::vector<char> buffer(4096, '\0');
  // At most 4000 bytes are copied into the zeroed buffer, so the text is terminated and has at
  // least 96 spare bytes behind it when quotetext works in place.
  if (text.size() > 4000) return std::string();
  std::memcpy(buffer.data(), text.data(), text.size());
  if (quotetext(buffer.data()) == 0) return std::string();
  return buffer.data();
}

// BOX.PDF for page 2 becomes BOX_2.PDF, and that for page 3 becomes BOX_3.PDF, because a short
// ending after an underscore is replaced, not added to. A name without a dot comes back unchanged.
std::string numberfilename(const std::string& name, int page) {
  const size_t c = name.rfind('.');
  if (c == std::string::npos || c == 0) return name;
  std::string stem = name.substr(0, c);
  const size_t d = stem.rfind('_');
  if (d != std::string::npos && d > 0 && c - d <= 3) stem = stem.substr(0, d);
  return stem + "_" + std::to_string(page) + name.substr(c);
}

}  // namespace qb::print

namespace qb::print {

// An orientation of -1 follows the printer: not turned when the printer is at 0, turned when it is
// at 1.
bool isrotated(bool systemprinter, int printerorientation, int orientation) {
  if (!systemprinter) return false;
  if (printerorientation == 0) return orientation == 1;
  if (printerorientation == 1) return orientation != 0;
  return orientation == printerorientation - 1;
}

int sideup(int sideUp, int viewside) {
  if (sideUp == kSideOutside) return 1;
  if (sideUp == kSideInside) return 0;
  return viewside;
}

// Sets l.scale for fit and fullsize; other choices measure at the scale already there. With none,
// pages is left untouched.
fpoint outputsize(layout& l, scalechoice choice, int* pages) {
  if (choice == scalechoice::none) return fpoint{};
  const frect paper = paperarea(l);
  const fpoint papersize{paper.width(), paper.height()};
  if (choice == scalechoice::fit) {
    // Reset first so that the old scale can't enter the measurement. 400 x 200 on 200 x 280 then
    // gets scale 0.5 and returns 200 x 100.
    l.scale = 1.0f;
    const frect printed = printedrect(l);
    const float s = fitscale(fpoint{printed.width(), printed.height()}, papersize);
    // A design without extent or a paper without area keeps scale 1.
    if (std::isfinite(s) && s > 0.0f) l.scale = s;
    *pages = 1;
    return fpoint{printed.width() * l.scale, printed.height() * l.scale};
  }
  if (choice == scalechoice::fullsize) l.scale = 1.0f;
  const frect printed = printedrect(l);
  *pages = countpages(fpoint{printed.width(), printed.height()}, papersize).total();
  return fpoint{printed.width(), printed.height()};
}

}  // namespace qb::print

namespace qb::print {

// A page below 1 counts as page 1.
std::string pagecommand(const layout& l, const commandparts& parts, int page) {
  int i = 1, j = 1;
  pageposition(page < 1 ? 1 : page, layoutpages(l).up, &i, &j);
  return plotcommand(l, parts, i, j);
}

}  // namespace qb::print

namespace qb::print {

// Returns the sheet's outline around the design and sets page to the part shown, both multiplied
// back by the unit scale.
frect previewframe(const layout& l, int i, int j, frect* page) {
  *page = frect{};
  const float s = l.scale;
  if (!(s >= 0.001f) || !(l.vStretch >= 0.001f) || !(l.hStretch >= 0.001f)) return frect{};
  const float u = l.unitScale;
  fpoint paper{l.paperSize.x / u, l.paperSize.y / u};
  const frect r = pagerect(l, i, j);
  fpoint o = placementorigin(l, fpoint{r.left, r.bottom});
  // From the sheet's corner to the origin, in design units: 5 on paper at scale 0.5 is 10, so the
  // sheet begins 10 left of the page part.
  o.x = (o.x - l.paperStart.x / u) / s / l.hStretch;
  o.y = (o.y - l.paperStart.y / u) / s / l.vStretch;
  paper.x = paper.x / s / l.hStretch;
  paper.y = paper.y / s / l.vStretch;
  // Placement turns first and mirrors last, so the way back mirrors first. The signs are kept, so
  // a frame's right can lie below its left.
  if (l.mirrored) {
    o.x = -o.x;
    paper.x = -paper.x;
  }
  if (l.rotated) {
    o = fpoint{o.y, -o.x};
    paper = fpoint{paper.y, -paper.x};
  }
  frect f;
  f.left = r.left - o.x;
  f.right = f.left + paper.x;
  f.bottom = r.bottom - o.y;
  f.top = f.bottom + paper.y;
  *page = frect{r.left * u, r.right * u, r.top * u, r.bottom * u};
  return frect{f.left * u, f.right * u, f.top * u, f.bottom * u};
}

}  // namespace qb::print
