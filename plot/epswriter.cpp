/*
 * Turns drawing items into the operators of an Adobe Illustrator style PostScript file. The calls
 * run epsoutopen, epsoutheader, epsoutitem for the items in drawing order, then epsouttrailer,
 * with the dash and colour functions called in between. Everything shares the one state st, so
 * only one output can be in progress at a time. Lines and Beziers only extend an open path; it is
 * painted when a gap, a group marker, a text, a dash change or an explicit end of path comes.
 * Section markers choose stroke or fill and open groups, and the colour functions skip operators
 * whose values are already in force.
 */
#include "plot/epswriter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/lang/longstr.h"
#include "core/model/item.h"
#include "plot/vecout.h"

namespace {

constexpr double kPt = 2.8346457;   // points per millimetre

// Mirrors what the file last received, so that unchanged settings need not be written again. The
// initial width, cap, join, dash and black must agree with the operators resetstate writes, or
// later comparisons would skip operators the file still needs.
struct zepsstate {
  bool plottermode = false;
  // Set by the header and consumed by the first epsoutitem call on an open file, which then writes
  // the initial graphics state.
  bool resetpending = false;
  // Header results.
  const zepsfont* fonts = nullptr;
  // Both lists are borrowed, not copied: marker and fontname walk them while items are written, so
  // they must outlive the output.
  const zepscolour* colours = nullptr;
  int colourcount = 0;
  int fontcount = 0;
  // Path.
  bool pathopen = false;
  // End of the last segment in points, which moveto compares with the next start. It means
  // something only while pathopen is true.
  double curx = 0, cury = 0;
  int depth = 0;
  // Paint.
  int code = 0, prevcode = 0;
  // While reuse is set, the colour functions take the last stroke colour and the previous name
  // instead of the colour they are given. The painted flag tells whether a path was painted since
  // the last group marker.
  bool stroke = true, fill = false, mode1 = false, painted = false, reuse = false;
  // Line.
  double width = 0.5;
  int cap = 0, join = 0;
  bool dashset = false;
  std::string dash = "[]0 d";
  // Colour.
  float colour[4] = {0, 0, 0, 100};
  std::string name, prevname;
  // Colours are held as percentages, 0 to 100, and divided by 100 only when written.
  float lastfill[4] = {0, 0, 0, 100};
  float laststroke[4] = {0, 0, 0, 100};
  // Set by epssetcolour and cleared when a group ends; text is written in black while it is false.
  bool customset = false;
  // Text.
  int lastalign = -1;
  // Neither -1 here nor the -1 of lastalign can match an ordinary value, so the first text writes
  // both settings.
  double lastscale = -1.0;
  bool firsttext = false;
};

zepsstate st;

void line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The buffer cuts a line after 255 characters. Text operands can be longer, so text() hands them
// to writeoutputtext directly.
void line(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  writeoutputtext(buf);
}

// strnlen bounds the read, so a fixed-width field of n characters needs no terminator. A field of
// blanks gives an empty string, which the callers take as "no name".
std::string trimmed(const char* text, size_t n) {
  std::string s(text, strnlen(text, n));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A name already converted no longer starts with FC and comes back unchanged, so text() and the
// colour functions may pass st.name through here repeatedly.
std::string pantone(std::string name) {
  if (name.compare(0, 2, "FC") == 0) {
    replacetext("FC", &name, "PANTONE", false);
    name += " CV";
  }
  return name;
}

// The tolerance is a tenth of a percentage point in any one component, since the colours are on
// the 0 to 100 scale.
bool differs(const float* a, const float* b) {
  for (int i = 0; i < 4; ++i)
    if (std::fabs(a[i] - b[i]) > 0.1f) return true;
  return false;
}

// Goes back to the defaults but carries over what belongs to the whole file: the two lists with
// their counts, the mode, the first-text flag and a dash already chosen. The operators written
// afterwards bring the file to the same state as st.
void resetstate() {
  const bool dashset = st.dashset;
  const std::string dash = st.dash;
  const zepsfont* fonts = st.fonts;
  const zepscolour* colours = st.colours;
  const int cc = st.colourcount, fc = st.fontcount;
  const bool plotter = st.plottermode, first = st.firsttext;
  st = zepsstate{};
  st.fonts = fonts;
  st.colours = colours;
  st.colourcount = cc;
  st.fontcount = fc;
  st.plottermode = plotter;
  st.firsttext = first;
  st.dashset = dashset;
  st.dash = dashset ? dash : "[]0 d";
  writeoutputtext("0 A");
  writeoutputtext("0 R");
  writeoutputtext("0 O");
  writeoutputtext("0 G");
  writeoutputtext("0 g");
  // A dash set between the header and the first item has already been written by epsdash, so here
  // its place stays empty instead of being overruled by the solid line.
  line("%d i %d J %d j %.1f w %d M %s", 0, 0, 0, 0.5, 4, dashset ? "" : st.dash.c_str());
  writeoutputtext("%AI3_Note:");
  writeoutputtext("0 D");
}

// Ends the open path with one operator: S strokes, F fills, B does both. Without an open path it
// does nothing and leaves st.painted alone, so callers may call it freely. Code 20 on its own
// means fill only, but after a code from 11 to 19 mode1 is still set and the path gets B.
void paint() {
  if (!st.pathopen) return;
  if (st.mode1 && st.code == 20) writeoutputtext("B");
  else if (!st.fill) writeoutputtext("S");
  else if (!st.stroke) writeoutputtext("F");
  else writeoutputtext("B");
  st.pathopen = false;
  st.painted = true;
}

// A start within 0.005 point of the last end, on both axes, continues the path without a new "m",
// so connected segments form one outline that can be filled. With the last end at x = 10.000, a
// start at 10.004 joins, while one at 10.006 paints the old path and begins another.
void moveto(double x, double y) {
  if (st.pathopen && (std::fabs(x - st.curx) > 0.005 || std::fabs(y - st.cury) > 0.005)) paint();
  if (!st.pathopen) {
    line("%.3f %.3f m", x, y);
    st.pathopen = true;
  }
}

// A point that is not a number or infinite has no place on any page, and
// PostScript reads "nan" and "inf" as names that no dictionary holds: such a
// figure is left out, so the rest of the file still prints.
bool finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Non-finite ends are rejected before moveto, so a skipped segment neither paints nor moves the
// path in progress.
void segment(const zgeomline& g) {
  const double sx = g.startx * kPt, sy = g.starty * kPt, ex = g.endx * kPt, ey = g.endy * kPt;
  if (!finite({sx, sy, ex, ey}) || (g.radius > 0.0f && !finite({g.centrex * kPt, g.centrey * kPt, g.radius * kPt})))
    return;
  moveto(sx, sy);
  if (g.radius <= 0.0f) {
    line("%.3f %.3f L", ex, ey);
  } else {
    const double ox = g.centrex * kPt, oy = g.centrey * kPt, r = g.radius * kPt;
    const double a1 = std::atan2(sy - oy, sx - ox) * 57.2956;
    const double a2 = std::atan2(ey - oy, ex - ox) * 57.2956;
    const bool cw = g.sweep < 0.0f;
    // The arc is split one degree after its start because a full circle has equal start and end
    // angles, which a single operator would not draw. From 30 to 30 degrees it becomes 30 to 31
    // and then 31 to 30, where PostScript goes round the remaining 359 degrees. A negative sweep
    // steps to 29 instead and uses "arcn".
    const double mid = cw ? a1 - 1 : a1 + 1;
    const char c = cw ? 'n' : ' ';
    line("%.3f %.3f %.3f %.3f %.3f arc%c", ox, oy, r, a1, mid, c);
    line("%.3f %.3f %.3f %.3f %.3f arc%c", ox, oy, r, mid, a2, c);
  }
  st.curx = ex;
  st.cury = ey;
}

// All four points are checked before anything is written, because an operand left out of "C" would
// make the operator take wrong values from the stack.
void bezier(const zbezieritem* b) {
  for (const zcoord_tag& q : b->p)
    if (!finite({q.x * kPt, q.y * kPt})) return;
  moveto(b->p[0].x * kPt, b->p[0].y * kPt);
  line("%.3f %.3f %.3f %.3f %.3f %.3f C", b->p[1].x * kPt, b->p[1].y * kPt, b->p[2].x * kPt, b->p[2].y * kPt,
       b->p[3].x * kPt, b->p[3].y * kPt);
  st.curx = b->p[3].x * kPt;
  st.cury = b->p[3].y * kPt;
}

// Codes 1 to 9 and 11 to 19 each count through three joins for each of three caps: 6 gives (6-1)/3
// = 1 and (6-1)%3 = 2, and 16 gives the same pair. Codes such as 10 and 20 leave both at -1, which
// keeps the current settings.
void capjoin(int d) {
  int cap = -1, join = -1;
  if (d >= 1 && d <= 9) {
    cap = (d - 1) / 3;
    join = (d - 1) % 3;
  } else if (d >= 11 && d <= 19) {
    cap = (d - 11) / 3;
    join = (d - 11) % 3;
  }
  if (cap >= 0 && cap != st.cap) {
    line("%d J", cap);
    st.cap = cap;
  }
  if (join >= 0 && join != st.join) {
    line("%d j", join);
    st.join = join;
  }
}

void groupbegin(int g, int d, float widthmm) {
  if (g < 1000 || g > 1999) return;
  // PostScript applies width, cap and join when a path is painted, so the open path must be
  // painted before they change.
  paint();
  writeoutputtext("u");
  ++st.depth;
  const double w = widthmm * kPt;
  // A width of zero or less, or above 1296 points, keeps the current one. A width of 0.25 mm
  // becomes 0.71 points.
  if (w > 0 && w <= 1296 && std::fabs(w - st.width) > 0.01) {
    line("%.2f w", w);
    st.width = w;
  }
  capjoin(d);
}

// An end marker without an open group writes no "U", which keeps the groups in the file balanced,
// but it still sends later text back to black.
void groupend() {
  if (st.depth > 0) {
    paint();
    writeoutputtext("U");
    --st.depth;
  }
  st.customset = false;
}

// The name counts as well as the colour, since two spot colours can share the same components.
// Callers must move the old name to st.prevname before they set st.name, or a change of name alone
// goes unnoticed.
void fillcustom() {
  if (differs(st.colour, st.lastfill) || st.name != st.prevname) {
    line("%.2f %.2f %.2f %.2f (%s) 0 x", st.colour[0] / 100, st.colour[1] / 100, st.colour[2] / 100,
         st.colour[3] / 100, st.name.c_str());
    std::memcpy(st.lastfill, st.colour, sizeof st.colour);
  }
}

void strokecustom() {
  if (differs(st.colour, st.laststroke) || st.name != st.prevname) {
    line("%.2f %.2f %.2f %.2f (%s) 0 X", st.colour[0] / 100, st.colour[1] / 100, st.colour[2] / 100,
         st.colour[3] / 100, st.name.c_str());
    std::memcpy(st.laststroke, st.colour, sizeof st.colour);
  }
}

void marker(const zsectionitem* s) {
  const int g = s->typecode;
  const int d = s->u.sub.strokecode;
  // The group opens (painting what is open) before the marker's colour and
  // paint take effect.
  groupbegin(g, d, s->u.sub.strokewidth);
  if (g == 0) {
    if (!st.pathopen) st.mode1 = false;
  }
  // Type codes from 1001 index the colour list: 1001 is its first entry, 1003 its third. Code 1000
  // opens a group without choosing a name.
  if (g >= 1001 && g <= 1999 && g - 1001 < st.colourcount) {
    const zepscolour* c = st.colours;
    for (int i = 0; i < g - 1001 && c != nullptr; ++i) c = c->next;
    st.prevname = st.name;
    st.name = pantone(c != nullptr ? trimmed(c->name, 20) : std::string());
    strokecustom();
  }
  if (g >= 1000 && g <= 1999 && d >= 1 && d <= 20) {
    st.prevcode = st.code;
    st.code = d;
    if (d >= 11 && d <= 19) st.mode1 = true;
    else if (d <= 10) st.mode1 = false;
    // The tens and units of the code select the paint: 5 strokes, 10 fills, 15 does both and 20
    // fills, unless the next test turns 20 back into a stroke.
    st.stroke = d % 10 > 0;
    st.fill = d >= 10;
    // Code 20 straight after a stroke-only code or another 20, with nothing painted in between,
    // draws the coming path as a stroke in the colour already used. groupbegin has just painted
    // any open path, so that path counts as painted here.
    if ((st.prevcode < 10 || st.prevcode == 20) && d == 20 && !st.painted) {
      st.stroke = true;
      st.fill = false;
      st.reuse = true;
    } else {
      st.reuse = false;
    }
  }
  if (g >= 1000 && g <= 1999) st.painted = false;
}

const unsigned char kTranslate[][2] = {
    {0xB0, 0xF8}, {0xB3, 0xA1}, {0xB4, 0x82}, {0xB5, 0x8D}, {0xB6, 0x84}, {0xB7, 0x96}, {0xB8, 0xC1}, {0xB9, 0xC0},
    {0xBA, 0xDB}, {0xBB, 0xA3}, {0xBC, 0xB4}, {0xBD, 0xA4}, {0xBE, 0xC4}, {0xBF, 0xA2}, {0xC0, 0x89}, {0xC1, 0x90},
    {0xC2, 0x99}, {0xC3, 0x9E}, {0xC4, 0x87}, {0xC5, 0x8E}, {0xC6, 0x97}, {0xC7, 0x9C}, {0xC8, 0x88}, {0xC9, 0x8F},
    {0xCA, 0x98}, {0xCB, 0x9D}, {0xCC, 0x8A}, {0xCD, 0x91}, {0xCE, 0x9A}, {0xCF, 0x9F}, {0xD0, 0x81}, {0xD1, 0x94},
    {0xD2, 0xAF}, {0xD3, 0xAE}, {0xD4, 0x8C}, {0xD5, 0x92}, {0xD6, 0xBF}, {0xD7, 0xBE}, {0xD8, 0x80}, {0xD9, 0x93},
    {0xDA, 0x85}, {0xDB, 0x86}, {0xDC, 0x83}, {0xDD, 0x95}, {0xDE, 0xA7}, {0xDF, 0xEF}, {0xE0, 0xE7}, {0xE1, 0xCC},
    {0xE2, 0x8B}, {0xE5, 0x92}, {0xE6, 0x93}, {0xE7, 0xEE}, {0xE8, 0xF1}, {0xE9, 0xCD}, {0xEA, 0x9B}, {0xED, 0xF2},
    {0xEE, 0xD9}, {0xEF, 0xD8}, {0xF0, 0xA8}, {0xF1, 0xA9}, {0xF2, 0xE1}, {0xF3, 0xB5}, {0xF4, 0xA6}, {0xF5, 0xAA},
    {0xF9, 0xBB}, {0xFA, 0xBC}, {0xFB, 0xC7}, {0xFC, 0xA5}, {0xFD, 0xC8}, {0xFE, 0xB1}};

// Bytes without an entry are returned unchanged. No entry lies below 0xB0, so plain ASCII is never
// altered.
unsigned translate(unsigned char c) {
  for (const auto& e : kTranslate)
    if (e[0] == c) return e[1];
  return c;
}

// Counts from zero over every list entry, including the blank-named ones that the header leaves
// out. Past the end of the list, or for an entry without a name, the default font is used.
std::string fontname(int n) {
  const zepsfont* f = st.fonts;
  for (int i = 0; i < n && f != nullptr; ++i) f = f->next;
  if (f == nullptr || f->name == nullptr) return "Korvid";
  return trimmed(f->name, 260);
}

// Writes one text object from "To" to "TO"; the path is painted first because a text object cannot
// stand inside a path under construction.
void text(const ztextitem* t) {
  paint();
  const double size = t->cell.size * 3.937008;
  const double th = t->cell.angle, sg = t->cell.slant, k = t->widthscale > 0 ? t->widthscale : 1.0;
  const double a = std::cos(th), b = std::sin(th);
  // (a, b) is the direction of the baseline and (c, d) the upright direction sheared by the slant.
  // At angle 0 the matrix is 1 0 tan(slant) 1. Its determinant is 1 for any ordinary angle, so the
  // next test mainly drops texts of almost no size.
  const double c = std::tan(sg) * std::cos(th) - std::sin(th), d = std::tan(sg) * std::sin(th) + std::cos(th);
  if (std::fabs((a * d - b * c) * size * size) < 0.000001 || size < 0.001) return;
  const double x = t->cell.anchorx * kPt, y = t->cell.anchory * kPt;
  if (!finite({a, b, c, d, x, y, size, k})) return;
  const double ts = std::tan(sg);
  // Shifts the anchor by percentages of the size along and across the baseline, corrected for
  // slant and widening. With no angle or slant, width scale 1 and size 10, the shift is 2.29 to
  // the right and 2.252 up; width scale 1.5 makes the first 2.44.
  const double ox = (a * 22.9 - b * 22.52 - a * 2.65 * ts + a * 3.0 * (k - 1)) * size / 100;
  const double oy = (b * 22.9 + a * 22.52 - b * 2.65 * ts + b * 3.0 * (k - 1)) * size / 100;
  writeoutputtext("0 To");
  line("%.3f %.3f %.3f %.3f %.3f %.3f 0 Tp", a, b, c, d, x + ox, y + oy);
  writeoutputtext("TP");
  writeoutputtext("0 Tr");
  if (st.customset) {
    if (!st.name.empty()) {
      st.name = pantone(st.name);
      fillcustom();
    } else {
      epsfillcolour(false);
    }
  } else {
    // Black is forced out even if the last fill was black, and it also becomes the current colour
    // in st.
    const float black[4] = {0, 0, 0, 100};
    std::memcpy(st.colour, black, sizeof black);
    epsfillcolour(true);
  }
  const int f = t->filenum;
  // File numbers up to 40 use the default font; 41 is the first entry of the font list.
  const std::string font = f <= 40 ? std::string("Korvid") : fontname(f - 41);
  // The underscored name must match the one the header declared in its encoding lines, so both
  // trim the list name in the same way.
  line("/_%s %.3f Tf", font.c_str(), size);
  if (st.firsttext) {
    writeoutputtext("1 TA");
    st.firsttext = false;
  }
  const int align = t->justify % 3;
  if (align != st.lastalign) {
    line("%d Ta", align);
    st.lastalign = align;
  }
  if (std::fabs(k - st.lastscale) > 0.005) {
    line("%.3f Tz", k * 100);
    st.lastscale = k;
  }
  if (size > 0) line("%.3f Tt", 720.0 * t->expand * k);
  // Only the first 200 characters are written, also of longer texts.
  const int total = t->text != nullptr ? longstrlen(t->text) : 0;
  std::string buffer(static_cast<size_t>(std::max(total, 0)) + 1, '\0');
  const int n = total > 0 ? copylongtext(t->text, buffer.data(), total) : 0;
  // Big enough for 200 characters: each takes at most four, as in "\241", and the parentheses and
  // " Tx" add five, which makes 805 and the terminator.
  char operand[1100];
  epstextoperand(buffer.data(), n < 200 ? std::max(n, 0) : 200, operand, static_cast<int>(sizeof operand));
  writeoutputtext(operand);
  writeoutputtext("(\\r) TX");
  writeoutputtext("TO");
}

}  // namespace

// Characters that would end or escape a PostScript string are tested first and get a backslash.
// Line feeds and form feeds are dropped, and codes below 32 or above 126 are written in octal:
// byte 0xB3 translates to 0xA1 and comes out as "\241". A result longer than the buffer is cut but
// stays terminated.
void epstextoperand(const char* text, int length, char* out, int size) {
  std::string s = "(";
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned t = translate(c);
    char piece[16];
    if (c == '(' || c == ')' || c == '\\') {
      s.push_back('\\');
      s.push_back(static_cast<char>(c));
    } else if (c == '\n' || c == '\f') {
      continue;
    } else if (t < 32) {
      std::snprintf(piece, sizeof piece, "\\%#o", c);
      s += piece;
    } else if (t > 126) {
      std::snprintf(piece, sizeof piece, "\\%o", t);
      s += piece;
    } else {
      s.push_back(static_cast<char>(c));
    }
  }
  s += ") Tx";
  std::snprintf(out, static_cast<size_t>(size), "%s", s.c_str());
}

// The message is six characters without a terminator. Blanks are stored whether or not the file
// could be opened, so the caller has to ask epsoutisopen.
void epsoutopen(const char* name, int mode, char message[6]) {
  st = zepsstate{};
  st.plottermode = mode == 1;
  resetoutputstate(255, 'O', 'E');
  if (name == nullptr || name[0] == '\0') {
    std::memcpy(message, "UIDMIS", 6);
    return;
  }
  vecoutopenfile(name);
  std::memset(message, ' ', 6);
}

bool epsoutisopen() { return gvecout.open; }

// Must come before the first item, since it stores the lists and requests the initial state. It
// scans the colours first, because the comments at the top of the file announce which inks and
// spot colours follow.
void epsoutheader(const zepsfont* fonts, const zepscolour* colours, const char* title, const zsize_tag* extent,
                  int version, const zepsplotheader* plot) {
  st.fonts = fonts;
  st.colours = colours;
  st.colourcount = 0;
  bool c = false, m = false, y = false, named = false;
  for (const zepscolour* k = colours; k != nullptr; k = k->next) {
    ++st.colourcount;
    c = c || k->cyan > 0.1f;
    m = m || k->magenta > 0.1f;
    y = y || k->yellow > 0.1f;
    named = named || !trimmed(k->name, 20).empty();
  }
  st.fontcount = 0;
  // Entries named by a single blank are neither counted nor declared, yet they keep their place in
  // the numbering used by fontname.
  for (const zepsfont* f = fonts; f != nullptr; f = f->next)
    if (f->name != nullptr && std::strcmp(f->name, " ") != 0) ++st.fontcount;
  const char* t = title != nullptr ? title : "";
  if (st.plottermode) {
    writeoutputtext("%!Plenor PostScript(R) Plotter Output");
    // Going through %s keeps both percent signs of the keyword; within the format itself a pair
    // would print as one.
    line("%s %s", "%%Title:", t);
    writecreationdate();
    if (plot != nullptr && plot->headerfile != nullptr && plot->headerfile[0] != '\0')
      copyfiletooutput(plot->headerfile);
    if (plot != nullptr && plot->pagesize && extent != nullptr) {
      // The page grows beyond the paper when drawing and margins need more. Adding 0.9 before the
      // cut to an integer rounds most fractions up: 210 mm is 595.28 points and gives 596.
      const double w = std::max<double>(plot->paperwidth,
                                        extent->xmax - extent->xmin + plot->margins[0] + plot->margins[1]);
      const double h = std::max<double>(plot->paperheight,
                                        extent->ymax - extent->ymin + plot->margins[2] + plot->margins[3]);
      line("<</PageSize [%d %d] >> setpagedevice", static_cast<int>(w * kPt + 0.9),
           static_cast<int>(h * kPt + 0.9));
    }
    copyfiletooutput("AI3PROLOGP");
    if (st.fontcount > 0) copyfiletooutput("AI3SETUP");
  } else {
    writeoutputtext("%!PS-Adobe-3.0");
    writeoutputtext(version == 3 ? "%%Creator: Adobe Illustrator 3.2" : "%%Creator: Adobe Illustrator 8.0");
    writeoutputtext("%%AI8_CreatorVersion: 8");
    writeoutputtext("%%For: (PlenorCAD, Stelm Corporation)");
    line("%%%%Title: (%s)", t);
    writecreationdate();
    const zsize_tag e = extent != nullptr ? *extent : zsize_tag{0, 0, 0, 0};
    // A design with items far out (or not finite) must still give a box the
    // integer fields can hold rather than an undefined conversion.
    auto points = [](double v) -> long long {
      if (!(v == v)) return 0;
      return static_cast<long long>(std::clamp(v, -1e9, 1e9));
    };
    // The extra point on each side makes up for the cut to integers. An extent from 0 to 100 mm
    // gives -1 and 284, as 283.46 + 0.5 is cut to 283 and raised by one.
    const long long llx = points(e.xmin * kPt) - 1, lly = points(e.ymin * kPt) - 1;
    const long long urx = points(e.xmax * kPt + 0.5) + 1, ury = points(e.ymax * kPt + 0.5) + 1;
    line("%s %lld %lld %lld %lld", "%%BoundingBox:", llx, lly, urx, ury);
    const int cx = static_cast<int>((urx + llx) / 2), cy = static_cast<int>((ury + lly) / 2);
    std::string p = "%%DocumentProcessColors: ";
    if (c) p += "Cyan ";
    if (m) p += "Magenta ";
    if (y) p += "Yellow ";
    p += "Black";
    writeoutputtext(p.c_str());
    bool first = true;
    for (const zepsfont* f = fonts; f != nullptr; f = f->next) {
      if (f->name == nullptr || std::strcmp(f->name, " ") == 0) continue;
      // The first font carries the keyword and the later ones "%%+", which continues the preceding
      // comment; the colour lists below do the same.
      line("%s%s", first ? "%%DocumentFonts: " : "%%+ ", trimmed(f->name, 260).c_str());
      first = false;
    }
    writeoutputtext("%%DocumentSuppliedResources: procset Adobe_packedarray 2.0 0");
    writeoutputtext("%%+ procset Adobe_cmykcolor 1.1 0");
    writeoutputtext("%%+ procset Adobe_cshow 1.1 0");
    writeoutputtext("%%+ procset Adobe_customcolor 1.0 0");
    writeoutputtext("%%+ procset Adobe_IllustratorA_AI3 1.0 1");
    writeoutputtext(c || m || y ? "%AI3_ColorUsage: Color" : "%AI3_ColorUsage: Black&White");
    if (named) {
      first = true;
      for (const zepscolour* k = colours; k != nullptr; k = k->next) {
        const std::string n = trimmed(k->name, 20);
        if (n.empty()) continue;
        line("%s (%s)", first ? "%%DocumentCustomColors:" : "%%+", pantone(n).c_str());
        first = false;
      }
      first = true;
      for (const zepscolour* k = colours; k != nullptr; k = k->next) {
        const std::string n = trimmed(k->name, 20);
        if (n.empty()) continue;
        line("%s %.2f %.2f %.2f %.2f (%s)", first ? "%%CMYKCustomColor:" : "%%+", k->cyan / 100, k->magenta / 100,
             k->yellow / 100, k->black / 100, pantone(n).c_str());
        first = false;
      }
    }
    line("%s %d %d %d %d", "%AI3_TemplateBox:", cx, cy, cx, cy);
    line("%s %d %d %lld %lld", "%AI3_TileBox:", 0, 0, urx - 1, ury - 1);
    writeoutputtext("%AI3_DocumentPreview: None");
    writeoutputtext("%%EndComments");
    copyfiletooutput("AI3PROLOG");
    if (st.fontcount > 0) copyfiletooutput("AI3SETUP");
  }
  for (const zepsfont* f = fonts; f != nullptr; f = f->next) {
    if (f->name == nullptr || std::strcmp(f->name, " ") == 0) continue;
    const std::string n = trimmed(f->name, 260);
    line("%%AI3_BeginEncoding: _%s %s", n.c_str(), n.c_str());
    line("[/_%s/%s 0 0 1 TZ", n.c_str(), n.c_str());
    writeoutputtext("%AI3_EndEncoding AdobeType");
  }
  writeoutputtext("%%EndSetup");
  // The state is written with the first item rather than here, so a dash chosen in between
  // survives.
  st.resetpending = true;
  st.firsttext = true;
  st.pathopen = false;
}

// The first paint takes care of a path drawn outside any group; afterwards each level still open
// gets its "U".
void epsclosegroups() {
  paint();
  while (st.depth > 0) {
    paint();
    writeoutputtext("U");
    st.customset = false;
    --st.depth;
  }
}

void epsouttrailer(bool endofjob, char message[6]) {
  epsclosegroups();
  // The solid line is restored before the trailer, after the last path has been painted with its
  // dash.
  if (st.dashset) {
    writeoutputtext("[]0 d");
    epsstrokecolour(true);
  }
  st.customset = false;
  st.dashset = false;
  copyfiletooutput("AI3TRAILER");
  // Byte 4 is the end-of-job mark of PostScript devices on a serial or parallel connection.
  if (endofjob) writeoutputbytes("\x04", 1);
  if (gvecout.open) {
    // After a write error the file is abandoned instead of being closed as a finished one.
    if (outputwritable()) vecoutclosefile();
    else vecoutabandonfile();
  }
  outputmessagecode(message);
}

// The item goes to ideleteitem_impl even if the file is closed or its type is not drawn, so the
// caller must not use it afterwards. A null item still triggers the pending reset. The message is
// touched only when output has failed.
void epsoutitem(zitem* item, char message[6]) {
  if (st.resetpending && gvecout.open) {
    resetstate();
    st.resetpending = false;
  }
  if (item != nullptr && gvecout.open) {
    switch (item->type) {
      case ITEM_SECEND: groupend(); break;
      case ITEM_LINE: segment(asline(item)->geom); break;
      case ITEM_SECTION: marker(assection(item)); break;
      case ITEM_TEXT: text(astext(item)); break;
      case ITEM_BEZIER: bezier(asbezier(item)); break;
      default: break;
    }
  }
  if (item != nullptr) ideleteitem_impl(&item);
  if (!outputwritable() && message != nullptr) outputmessagecode(message);
}

// The open path is painted first so that it keeps its old dash. Style 1 writes "[ 5 2 ]0 d"; an
// unknown style writes the empty array, a solid line.
void epsdash(int style) {
  paint();
  st.dashset = true;
  const char* p = "";
  switch (style) {
    case 1: p = " 5 2 "; break;
    case 2: p = " 5 2 1 2 "; break;
    case 3: p = " 2 2 "; break;
    case 4: p = " 5 1.5 1.5 1.5 1.5 1.5 "; break;
    default: break;
  }
  st.dash = std::string("[") + p + "]0 d";
  writeoutputtext(st.dash.c_str());
}

void epsfillcolour(bool force) {
  if (!force && !differs(st.colour, st.lastfill)) return;
  // Without noticeable cyan, magenta or yellow the colour is written as a grey, whose scale runs
  // the other way: 30 percent black becomes "0.70 g".
  if (st.colour[0] + st.colour[1] + st.colour[2] <= 0.1f) line("%.2f g", 1 - st.colour[3] / 100);
  else line("%.2f %.2f %.2f %.2f k", st.colour[0] / 100, st.colour[1] / 100, st.colour[2] / 100, st.colour[3] / 100);
  std::memcpy(st.lastfill, st.colour, sizeof st.colour);
}

void epsstrokecolour(bool force) {
  if (!force && !differs(st.colour, st.laststroke)) return;
  if (st.colour[0] + st.colour[1] + st.colour[2] <= 0.1f) line("%.2f G", 1 - st.colour[3] / 100);
  else line("%.2f %.2f %.2f %.2f K", st.colour[0] / 100, st.colour[1] / 100, st.colour[2] / 100, st.colour[3] / 100);
  std::memcpy(st.laststroke, st.colour, sizeof st.colour);
}

// With st.reuse the argument is not read; otherwise it must not be null. For codes that both
// stroke and fill only the stroke is coloured here, while epsprocesscolour favours the fill, so
// the two calls can give outline and interior different colours.
void epssetcolour(const zepscolour* colour) {
  if (st.reuse) {
    std::memcpy(st.colour, st.laststroke, sizeof st.colour);
    st.name = st.prevname;
  } else {
    st.colour[0] = colour->cyan;
    st.colour[1] = colour->magenta;
    st.colour[2] = colour->yellow;
    st.colour[3] = colour->black;
    st.prevname = st.name;
    st.name = trimmed(colour->name, 20);
  }
  st.customset = true;
  if (!st.name.empty()) {
    st.name = pantone(st.name);
    if (st.stroke) strokecustom();
    else if (st.fill) fillcustom();
  } else {
    if (st.stroke) epsstrokecolour(false);
    else if (st.fill) epsfillcolour(false);
  }
}

bool epsfillmode() { return st.fill; }
bool epsstrokemode() { return st.stroke; }

// The buffer needs nine bytes, eight characters and the terminator.
void epsouttag(char* buffer) { std::memcpy(buffer, "EPSFOUTd", 9); }

void epsouttagappend(std::string* list) {
  char tag[9];
  epsouttag(tag);
  if (!list->empty()) *list += ' ';
  *list += tag;
}

void epsftag(char* buffer) {
  std::memcpy(buffer, "EPSF", 4);
  buffer[4] = 'b';
  buffer[5] = '\0';
}

// Lets a caller finish the path before it changes something that would otherwise affect it when it
// is painted.
void epsendpath() { paint(); }

// Clearing the name makes this a plain process colour. Since st.customset is left alone, a
// following text stays black unless epssetcolour has run since the last group end.
void epsprocesscolour(float c, float m, float y, float k) {
  if (st.reuse) {
    // A spot-coloured stroke keeps its colour: the pen's colour does not
    // replace it, the spot colour is set again.
    std::memcpy(st.colour, st.laststroke, sizeof st.colour);
    st.name = st.prevname;
  } else {
    st.colour[0] = c;
    st.colour[1] = m;
    st.colour[2] = y;
    st.colour[3] = k;
    st.prevname = st.name;
    st.name.clear();
  }
  if (!st.name.empty()) {
    st.name = pantone(st.name);
    if (st.fill) fillcustom();
    else if (st.stroke) strokecustom();
  } else if (st.fill) {
    epsfillcolour(false);
  } else if (st.stroke) {
    epsstrokecolour(false);
  }
}
