/*
 * Turns the items of a design into DXF text and hands each line to the shared output routine,
 * where a group is one code line followed by one value line. Opening resets the file-level state,
 * the header step fills in the scale and the dimension text heights, and the item step reads both,
 * so the header has to come before the items. An item first passes the mapping list, which may
 * drop it or replace its colour, line type and layer, and then goes to the line, text or dimension
 * writer. Closing completes the sections and either writes or abandons the collected output.
 */
#include "core/exchange/dxfout.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "core/exchange/dxfwrite.h"
#include "core/func/textutil.h"
#include "core/lang/longstr.h"
#include "core/model/item.h"
#include "core/style/fonts.h"
#include "korvid/channels.h"
#include "plot/vecout.h"
#include "platform/base/codepage.h"

namespace {

constexpr float kDegPerRad = 57.29578f;

struct zdxfoutstate {
  // File units per design unit, the reciprocal of the output scale: at a scale of 25.4 a length of
  // 254 is multiplied by about 0.03937 and written as 10. Coordinates, radii and text heights take
  // it, angles do not.
  float invscale = 1.0f;
  std::string layer = "0";
  std::vector<float> styleheights;  // text heights of the dimension styles, in list order
};

// One state for the whole process, so two drawings cannot be written side by side.
zdxfoutstate ds;

// Lines of a DXF file end with carriage return and line feed.
void out(const char* text) { writeoutputline(text); }

// The codes arrive already padded to three columns ("  0", " 10", "140"); nothing here pads them,
// so a new call has to do the same.
void pair(const char* code, const char* value) {
  out(code);
  out(value);
}

void real(const char* code, double v) {
  char t[64];
  // A damaged item must not write "nan" or "inf", which no reader takes.
  if (!std::isfinite(v)) v = 0.0;
  std::snprintf(t, sizeof t, "%f", v);
  pair(code, t);
}

void integer(const char* code, int v) {
  char t[24];
  std::snprintf(t, sizeof t, "%d", v);
  pair(code, t);
}

void point(const char* xcode, const char* ycode, float x, float y) {
  real(xcode, static_cast<double>(x * ds.invscale));
  real(ycode, static_cast<double>(y * ds.invscale));
}

// A null name gives an empty one. Trailing blanks go first and only then do inner ones become
// underscores; the other way round the padding would turn into underscores. "Wall A  " becomes
// "Wall_A".
std::string cutlayer(const char* name) {
  std::string s = name != nullptr ? name : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s)
    if (c == ' ') c = '_';
  return s;
}

// A layer as the file names it: cut as above and held to the 31 bytes a
// layer name has, at a whole character, so that a double-byte character is
// never split and the table and the entities name the layer alike.
std::string layerfield(const char* name) {
  std::string s = cutlayer(name);
  if (s.size() > 31) s.resize(qb::wholechars(s.data(), s.size(), 31));
  return s;
}

void common(const char* entity, const std::string& layer, const std::string& linetype, int colour) {
  pair("  0", entity);
  pair("  8", layer.c_str());
  pair("  6", linetype.c_str());
  integer(" 62", colour);
}

// The search goes on behind the inserted text, so a replacement is not replaced again: four double
// quotes become two, not one. The text searched for must not be empty, since that is found at
// every position.
void replaceall(std::string* s, const char* from, const char* to) {
  const size_t n = std::strlen(from), m = std::strlen(to);
  for (size_t at = s->find(from); at != std::string::npos; at = s->find(from, at + m)) s->replace(at, n, to);
}

void writeline(const zgeomline& g, const std::string& layer, const std::string& lt, int colour) {
  const double twopi = 6.283185307179586;
  // The sign of the radius tells the shapes apart: negative is a straight line, zero a point,
  // positive an arc. A straight line shorter than 0.005 is written as a POINT at its start.
  if (g.radius <= 0.0f) {
    if (g.length >= 0.005f && g.radius < 0.0f) {
      common("LINE", layer, lt, colour);
      point(" 10", " 20", g.startx, g.starty);
      point(" 11", " 21", g.endx, g.endy);
    } else {
      common("POINT", layer, lt, colour);
      point(" 10", " 20", g.startx, g.starty);
    }
    return;
  }
  if (std::fabs(std::fabs(static_cast<double>(g.sweep)) - twopi) < 0.00001) {
    common("CIRCLE", layer, lt, colour);
    point(" 10", " 20", g.centrex, g.centrey);
    real(" 40", static_cast<double>(g.radius * ds.invscale));
    return;
  }
  common("ARC", layer, lt, colour);
  point(" 10", " 20", g.centrex, g.centrey);
  real(" 40", static_cast<double>(g.radius * ds.invscale));
  const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) * kDegPerRad;
  const float b = std::atan2(g.endy - g.centrey, g.endx - g.centrex) * kDegPerRad;
  // A DXF arc runs anticlockwise from group 50 to group 51, so a negative sweep swaps the ends.
  // From (0,1) to (1,0) about the origin with a sweep of -pi/2, a is 90 and b is 0, and the record
  // says 0 to 90.
  if (g.sweep > 0.0f) {
    real(" 50", a);
    real(" 51", b);
  } else {
    real(" 50", b);
    real(" 51", a);
  }
}

void writetext(zdoc_tag* doc, const ztextitem* t, const std::string& layer, const std::string& lt, int colour) {
  const ztextcell& c = t->cell;
  const double co = std::cos(c.angle), si = std::sin(c.angle);
  const double h = c.size * ds.invscale / 1.07;
  // Nine positions counted by rows from the top left. The offsets below lead from the anchor to
  // the lower left corner of the text's box: justify 4 is column 1, row 1, so an unturned box 40
  // wide and 10 high starts 20 left of and 5 below its anchor.
  const int column = t->justify % 3, row = t->justify / 3;
  const double dx = c.width * (column == 0 ? 0.0 : column == 1 ? 0.5 : 1.0);
  const double dy = c.height * (row == 0 ? 1.0 : row == 1 ? 0.5 : 0.0);
  const double bx = (c.anchorx - dx * co + dy * si) * ds.invscale;
  const double by = (c.anchory - dx * si - dy * co) * ds.invscale;
  // From the box corner the written point moves 0.42 of the height along the text and 0.35 up,
  // turned with the text by adding phi to its angle.
  const double u = 0.42 * h, v = 0.35 * h;
  const double r = std::sqrt(u * u + v * v);
  const double phi = r <= 0.005 ? 0.0 : std::atan2(v, u);
  // The work buffer holds 5094 characters of a text; a longer one is cut
  // there, at a whole character.
  constexpr size_t kTextChars = 5094;
  std::string raw = longstrtext(t->text);
  if (raw.size() > kTextChars) raw.resize(qb::wholechars(raw.data(), raw.size(), kTextChars));
  const std::string text = dxftextconv(raw.c_str(), static_cast<int>(raw.size()));
  common("TEXT", layer, lt, colour);
  real(" 10", bx + r * std::cos(c.angle + phi));
  real(" 20", by + r * std::sin(c.angle + phi));
  real(" 40", h);
  pair("  1", text.c_str());
  if (std::fabs(c.angle) >= 0.00001f) real(" 50", c.angle * kDegPerRad);
  double w = 1.0;
  // dxftextwidth gives a width per character basis; this turns it into the factor of group 41. A
  // factor within 0.005 of 1 is left out, as 1 is what a reader assumes without the group.
  if (c.size > 0.005f && doc != nullptr) w = dxftextwidth(doc, t) * 0.75 / c.size;
  if (std::isfinite(w) && std::fabs(w - 1.0) >= 0.005 && w > 0.0) real(" 41", w);
  if (std::fabs(c.slant) >= 0.00001f) real(" 51", c.slant * kDegPerRad);
  pair(" 72", "0");
}

zcoord_tag intersect(zcoord_tag p1, zcoord_tag p2, zcoord_tag p3, zcoord_tag p4) {
  zcoord_tag a, b;
  lineintersection(p1, p2, p3, p4, &a, &b);
  return a;
}

void writedimension(const zdimitem* d, const std::string& layer, const std::string& lt, int colour) {
  int style = 0;
  // The first style whose height lies within 0.005 wins, and its number is its list position plus
  // one, the same numbering dxfoutheader gives the DIMSTYLE table. Without a match group 3 is left
  // out.
  for (size_t i = 0; i < ds.styleheights.size(); ++i) {
    if (std::fabs(ds.styleheights[i] - d->cell.size) < 0.005f) {
      style = static_cast<int>(i) + 1;
      break;
    }
  }
  common("DIMENSION", layer, lt, colour);
  pair("  2", "*KM_Dims");
  if (style > 0) {
    char name[32];
    std::snprintf(name, sizeof name, "DIMSTYLE%i", style);
    pair("  3", name);
  }
  const zcoord_tag p1 = d->pts.a, p2 = d->pts.b, p3 = d->pts.g, p4 = d->pts.h;
  const float tx = d->cell.anchorx, ty = d->cell.anchory;
  // Group 70 is 128, which says the text has a place of its own, plus the kind: 0 linear, 2
  // angular, 3 diameter, 4 radius. The text "<>" leaves the measured value standing.
  switch (d->type) {
    case ITEM_DIM1:
      point(" 10", " 20", p2.x, p2.y);
      point(" 11", " 21", tx, ty);
      pair(" 70", "128");
      pair("  1", "<>");
      point(" 13", " 23", p3.x, p3.y);
      point(" 14", " 24", p4.x, p4.y);
      real(" 50", std::atan2(p2.y - p1.y, p2.x - p1.x) * kDegPerRad);
      break;
    case ITEM_DIM2: {
      point(" 10", " 20", p1.x, p1.y);
      point(" 11", " 21", tx, ty);
      pair(" 70", "130");
      pair("  1", "<>");
      point(" 13", " 23", p2.x, p2.y);
      point(" 14", " 24", p4.x, p4.y);
      point(" 15", " 25", p3.x, p3.y);
      const zcoord_tag v = intersect(p1, p3, p2, p4);
      // q is the corner opposite the vertex v, so v to q points between the two arms and the arc
      // point falls inside the angle. With v (0,0), p1 (10,0) and p2 (0,10), q is (10,10), reach
      // 11 and the arc point about (7.8,7.8). If q falls on v the arc point stays at v.
      const zcoord_tag q{p1.x + p2.x - v.x, p1.y + p2.y - v.y};
      const float ql = std::hypot(q.x - v.x, q.y - v.y);
      const float reach = std::hypot(p1.x - v.x, p1.y - v.y) + 1.0f;
      zcoord_tag arc = v;
      if (ql > 0.0f) arc = {v.x + (q.x - v.x) / ql * reach, v.y + (q.y - v.y) / ql * reach};
      point(" 16", " 26", arc.x, arc.y);
      break;
    }
    case ITEM_DIM3:
      point(" 10", " 20", p4.x, p4.y);
      point(" 11", " 21", tx, ty);
      pair(" 70", "132");
      pair("  1", "<>");
      point(" 15", " 25", p2.x, p2.y);
      break;
    default:
      // The far end of the diameter, p2 mirrored at the centre p4: centre (5,5) and point (8,5)
      // give (2,5).
      point(" 10", " 20", 2 * p4.x - p2.x, 2 * p4.y - p2.y);
      point(" 11", " 21", tx, ty);
      pair(" 70", "131");
      pair("  1", "<>");
      point(" 15", " 25", p2.x, p2.y);
      break;
  }
}

// The file can be made where it is named (the writer makes it only when the
// output closes, so this is asked now).
bool folderwritable(const char* name) {
  std::string folder = name;
  const size_t slash = folder.rfind('/');
  // "a/b.dxf" gives "a", a bare name gives the current folder, and "/b.dxf" gives "/", where the
  // plain cut would leave an empty path. Making a file needs both write and search permission on
  // the folder.
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

void dxfoutopen(const char* name, char message[6]) {
  resetoutputstate(127, 'X', 'E');
  ds = zdxfoutstate{};
  if (name == nullptr || name[0] == '\0') {
    recordoutputerror('A');
  } else if (!canwritefile(name) || !folderwritable(name)) {
    recordoutputerror('E');
  } else {
    vecoutopenfile(name);
  }
  outputmessagecode(message);
}

void dxfoutheader(const std::vector<std::string>& layers, const std::vector<const zitem*>& dimstyles,
                  const float* scale) {
  const float s = scale != nullptr ? *scale : 0.0f;
  // A missing, zero or non-finite scale writes design units. The factor never falls below 0.005,
  // so a scale of 500 gives 0.005 and not 0.002.
  ds.invscale = s == 0.0f || !std::isfinite(s) ? 1.0f : std::max(1.0f / s, 0.005f);
  ds.styleheights.clear();
  // The cast is unchecked: the caller must pass dimension items only. Their order here fixes the
  // style numbers that writedimension looks up.
  for (const zitem* d : dimstyles) ds.styleheights.push_back(static_cast<const zdimitem*>(d)->cell.size);
  // With neither layers nor styles the file begins at ENTITIES; the scale and heights above are
  // set in either case, because the item records need them.
  if (!layers.empty() || !dimstyles.empty()) {
    pair("  0", "SECTION");
    pair("  2", "HEADER");
    // The texts are the core's bytes: the file names their code page.
    char codepage[24];
    std::snprintf(codepage, sizeof codepage, "ANSI_%d", qb::syscodepage());
    pair("  9", "$DWGCODEPAGE");
    pair("  3", codepage);
    pair("  0", "ENDSEC");
    pair("  0", "SECTION");
    pair("  2", "TABLES");
    pair("  0", "TABLE");
    pair("  2", "LAYER");
    integer(" 70", static_cast<int>(layers.size()));
    for (const std::string& l : layers) {
      pair("  0", "LAYER");
      pair("  2", layerfield(l.c_str()).c_str());
      pair(" 70", "64");
      pair(" 62", "7");
      pair("  6", "CONTINUOUS");
    }
    pair("  0", "ENDTAB");
    if (!dimstyles.empty()) {
      pair("  0", "TABLE");
      pair("  2", "DIMSTYLE");
      integer(" 70", static_cast<int>(dimstyles.size()));
      for (size_t n = 0; n < ds.styleheights.size(); ++n) {
        // The style's sizes follow the written text height: a height of 4 gives arrows of 4.4,
        // gaps and overshoots of 2 and a text height of 4 in group 140.
        const double h = ds.styleheights[n] * ds.invscale;
        char name[32];
        std::snprintf(name, sizeof name, "DIMSTYLE%i", static_cast<int>(n + 1));
        pair("  0", "DIMSTYLE");
        pair("  2", name);
        pair(" 70", "0");
        for (const char* c : {"  3", "  4", "  5", "  6", "  7"}) pair(c, "");
        real(" 40", 1.0);
        real(" 41", h * 1.1);
        real(" 42", h * 0.5);
        real(" 43", 0.38);
        real(" 44", h * 0.5);
        for (const char* c : {" 45", " 46", " 47", " 48"}) real(c, 0.0);
        real("140", h);
        real("141", 0.0);
        real("142", 0.0);
        real("143", 25.4);
        real("144", 1.0);
        real("145", 0.0);
        real("146", 1.0);
        real("147", 0.0);
        integer(" 71", 0);
        integer(" 72", 0);
        integer(" 73", 1);
        integer(" 74", 1);
        for (const char* c : {" 75", " 76", " 77", " 78", "170"}) integer(c, 0);
        integer("171", 2);
        for (const char* c : {"172", "173", "174", "175", "176", "177", "178"}) integer(c, 0);
      }
      pair("  0", "ENDTAB");
    }
    pair("  0", "ENDSEC");
    pair("  0", "SECTION");
    pair("  2", "BLOCKS");
    if (!dimstyles.empty()) {
      for (const char* l : {"  0", "BLOCK", "  8", "0", "  2", "*KM_Dims", " 70", "65", " 10", "0.0", " 20", "0.0",
                            "  0", "TEXT", "  8", "0", "  6", "BYBLOCK", " 62", "0", " 10", "0.0", " 20", "0.0",
                            " 40", "0.18", "  1", "KM Dimensions", "  0", "ENDBLK", "  8", "0"})
        out(l);
    }
    pair("  0", "ENDSEC");
  }
  // This section stays open for the item records; dxfoutclose writes its ENDSEC.
  pair("  0", "SECTION");
  pair("  2", "ENTITIES");
}

void dxfsetlayer(const char* name) {
  ds.layer = layerfield(name);
}

bool dxfoutmap(const zdxfmaprec* map, int* code, std::string* linetype, std::string* layer) {
  // Without a mapping list each item is written, and a code outside 1 to 14 becomes colour 20.
  // With a list the codes 1 to 17 pass unchanged instead.
  if (map == nullptr) {
    *linetype = "CONTINUOUS";
    if (*code < 1 || *code > 14) *code = 20;
    return true;
  }
  // The first record that takes the item decides, so a narrow record must stand before a general
  // one. If none takes it the result is false and the item is not written.
  for (const zdxfmaprec* r = map; r != nullptr; r = r->next) {
    if (r->incode != -1 && r->incode != *code) continue;
    // The record's layer is read with blanks for its underscores, while the
    // current layer has its blanks written as underscores and is held to a
    // layer's length: the two spellings name one layer.
    if (r->inlayer != "*" && layerfield(r->inlayer.c_str()) != layerfield(layer->c_str())) continue;
    if (r->colour != -1) *code = r->colour;
    else if (*code < 1 || *code > 17) *code = 20;
    *linetype = r->linetype == "*" ? "CONTINUOUS" : r->linetype;
    if (r->outlayer != "*") *layer = r->outlayer;
    return true;
  }
  return false;
}

void dxfoutitem(const zdxfmaprec* map, const zitem* item, zdoc_tag* doc) {
  if (item == nullptr || !outputwritable() || !gvecout.open) return;
  const int type = item->type;
  if (type != ITEM_LINE && type != ITEM_TEXT && (type < ITEM_DIM1 || type > ITEM_DIM4)) return;
  int code = static_cast<const zitemhdr*>(item)->typecode;
  // A copy, so that a mapped output layer holds for this item only and the current layer stays.
  std::string linetype, layer = ds.layer;
  if (!dxfoutmap(map, &code, &linetype, &layer)) return;
  if (type == ITEM_LINE) writeline(static_cast<const zlineitem*>(item)->geom, layer, linetype, code);
  else if (type == ITEM_TEXT) writetext(doc, static_cast<const ztextitem*>(item), layer, linetype, code);
  else writedimension(static_cast<const zdimitem*>(item), layer, linetype, code);
}

void dxfoutclose(zdxfmaprec** map, char message[6]) {
  if (gvecout.open) {
    pair("  0", "ENDSEC");
    pair("  0", "EOF");
    if (outputwritable()) vecoutclosefile();
    else vecoutabandonfile();
  }
  // The list is freed and the caller's pointer nulled even when no file was open or the output
  // failed.
  freedxfmap(map);
  outputmessagecode(message);
}

void freedxfmap(zdxfmaprec** map) {
  if (map == nullptr) return;
  while (*map != nullptr) {
    zdxfmaprec* next = (*map)->next;
    delete *map;
    *map = next;
  }
}

std::string dxftextconv(const char* text, int length) {
  std::string s(text != nullptr ? text : "", text != nullptr ? static_cast<size_t>(std::max(length, 0)) : 0);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  replaceall(&s, "\"\"", "\"");
  replaceall(&s, "^^", "^");
  replaceall(&s, "{o}", "%%d");
  replaceall(&s, "+/-", "%%p");
  // A line of a DXF file cannot hold a line break, nor a TEXT the core's
  // other codes (value marker, fractions, diameter sign).
  replaceall(&s, "{nl}", " ");
  replaceall(&s, "{NL}", " ");
  // The sweep for line breaks comes after this call, so breaks that the conversion brings in are
  // caught as well.
  s = dxfwrittentext(s.c_str());
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

float dxftextwidth(zdoc_tag* doc, const zitem* item) {
  float height = 0.0f, k = 1.0f, spacing = 0.0f, slant = 0.0f;
  int fontnum = 20;
  if (item->type == ITEM_TEXT) {
    const ztextitem* t = static_cast<const ztextitem*>(item);
    height = t->cell.size;
    k = t->widthscale;
    spacing = std::isfinite(t->expand) ? t->expand : 0.0f;
    slant = std::isfinite(t->cell.slant) ? t->cell.slant : 0.0f;
    fontnum = t->typecode;
  } else if (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4) {
    height = static_cast<const zdimitem*>(item)->cell.size;
  }
  zfont* font = getfont(doc, fontnum);
  // Without its font a text keeps the plain width (no width factor).
  if (font == nullptr) return height / 0.75f;
  static const char kSample[] = "ABCDEFGHIJK0123456789";
  float w = 0.0f, h = 0.0f;
  measuretextlines(font, kSample, 1.0f, 21, height, 0, &w, &h);
  // The character spacing as the font spaces its characters, and a slanted
  // line as wide as its top reaches.
  if (spacing != 0.0f)
    w += substringwidth(font, kSample, 0, 21, spacing, height) - substringwidth(font, kSample, 0, 21, 0.0f, height);
  if (std::fabs(slant) >= 0.00001f && std::fabs(slant) < 1.5f) w += height * std::fabs(std::tan(slant));
  // The width scale acts on all but a fixed share of 0.53 heights: with height 10, w 150 and k 0.8
  // the result is 144.7 * 0.8 + 5.3 = 121.06.
  if (k != 1.0f) w = (w - 0.53f * height) * k + 0.53f * height;
  return w / 21.41f;
}

// Seven characters and the terminator: the buffer must hold at least 8 bytes.
void dxfouttag(char* buffer) { std::memcpy(buffer, "DXFOUTb", 8); }
