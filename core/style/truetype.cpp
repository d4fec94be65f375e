// TrueType faces of the system, found through fontconfig and measured with
// FreeType.
//
// Faces are measured as the original font interface measures them: at a
// cell height (ascent plus descent) of 999 units, each advance rounded to a
// whole unit, extra spacing added after every character by hand. A measured
// extent e is e × size × 1.569 / 999 long.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/fonts.h"
#include "core/style/glyphs.h"
#include "platform/base/codepage.h"

namespace {

constexpr double kCell = 999.0;
constexpr double kSizeFactor = 1.569;
constexpr int kMaxRunBytes = 4095;

struct zface {
  FT_Face face = nullptr;
  double scale = 0.0;       // font units to cell units
  double avgwidth = 0.0;    // average character width in cell units
};

struct zttstate {
  bool started = false;
  bool ok = false;
  FT_Library library = nullptr;
  std::set<std::string> families;  // every installed family name, lower-cased
  std::map<std::pair<std::string, int>, zface> faces;  // (family, style)
  std::map<std::string, std::string> resolved;          // asked face -> installed family
};

zttstate& state() {
  static zttstate s;
  return s;
}

std::string lowered(const std::string& s) { return qb::tolowerascii(s); }

bool start() {
  zttstate& s = state();
  if (s.started) return s.ok;
  s.started = true;
  if (!FcInit()) return false;
  if (FT_Init_FreeType(&s.library) != 0) return false;
  FcPattern* all = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, all, os);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* name = nullptr;
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
        s.families.insert(lowered(reinterpret_cast<const char*>(name)));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(all);
  s.ok = true;
  return true;
}

// The installed family that answers a face name: the name itself, or one of
// the families the configuration binds to it as metric aliases (the leading
// families of the substituted pattern that are not weakly bound); empty
// when none is installed.
std::string resolvefamily(const std::string& face) {
  zttstate& s = state();
  if (face.empty() || !start()) return std::string();
  const auto known = s.resolved.find(face);
  if (known != s.resolved.end()) return known->second;
  std::string result;
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcValue v;
  FcValueBinding b;
  for (int i = 0; FcPatternGetWithBinding(p, FC_FAMILY, i, &v, &b) == FcResultMatch; ++i) {
    if (i > 0 && b == FcValueBindingWeak) break;
    if (v.type != FcTypeString) continue;
    const std::string family = reinterpret_cast<const char*>(v.u.s);
    if (s.families.count(lowered(family)) != 0) {
      result = family;
      break;
    }
  }
  FcPatternDestroy(p);
  s.resolved[face] = result;
  return result;
}

// The opened face of an installed family in a style, or none.
const zface* openface(const std::string& family, int style) {
  zttstate& s = state();
  const auto key = std::make_pair(family, style);
  const auto known = s.faces.find(key);
  if (known != s.faces.end()) return known->second.face != nullptr ? &known->second : nullptr;
  zface& entry = s.faces[key];
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, style == 3 || style == 4 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, style == 2 || style == 4 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, p, &result);
  FcPatternDestroy(p);
  if (match == nullptr) return nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FT_Face face = nullptr;
    if (FT_New_Face(s.library, reinterpret_cast<const char*>(file), index, &face) == 0) {
      double height = 0.0;
      double avg = 0.0;
      if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        height = static_cast<double>(os2->usWinAscent) + static_cast<double>(os2->usWinDescent);
        avg = os2->xAvgCharWidth;
      }
      if (!(height > 0.0)) height = static_cast<double>(face->ascender) - static_cast<double>(face->descender);
      if (!(height > 0.0)) height = face->units_per_EM;
      entry.face = face;
      entry.scale = height > 0.0 ? kCell / height : 0.0;
      entry.avgwidth = avg * entry.scale;
    }
  }
  FcPatternDestroy(match);
  return entry.face != nullptr ? &entry : nullptr;
}

const zface* faceof(const char* face, int style) {
  const std::string family = resolvefamily(face != nullptr ? face : "");
  if (family.empty()) return nullptr;
  if (style < 1 || style > 4) style = 1;
  return openface(family, style);
}

// Code points of text in the active code page.
std::vector<uint32_t> codepoints(const char* text, int length) {
  std::vector<uint32_t> out;
  const std::string utf8 = qb::toutf8(std::string(text, static_cast<size_t>(length)));
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      n = 2;
    }
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Extent of a run in cell units: rounded advances plus extra per character.
double extent(const zface* f, const char* text, int length, int extra) {
  double total = 0.0;
  for (const uint32_t cp : codepoints(text, length)) {
    const FT_UInt glyph = FT_Get_Char_Index(f->face, cp);
    if (FT_Load_Glyph(f->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
    total += std::floor(static_cast<double>(f->face->glyph->advance.x) * f->scale + 0.5) + extra;
  }
  return total;
}

}  // namespace

bool findttface(const char* face, zlogfont* out) {
  std::memset(out, 0, sizeof *out);
  const std::string family = resolvefamily(face != nullptr ? face : "");
  if (family.empty()) return false;
  std::strncpy(out->face, face, sizeof out->face - 1);
  std::strncpy(out->family, family.c_str(), sizeof out->family - 1);
  out->height = static_cast<int32_t>(kCell);
  const zface* f = openface(family, 1);
  out->width = f != nullptr ? static_cast<int32_t>(f->avgwidth) : 0;
  out->weight = 400;
  return out->face[0] != '\0';
}

bool iGetTrueTypeFont_impl(const char* face, zlogfont* out) { return findttface(face, out); }

void setlogfontstyle(zlogfont* font, int style) {
  font->italic = style == 2 || style == 4 ? 1 : 0;
  font->weight = style == 3 || style == 4 ? 700 : 400;
}

int ttfstylecode(const char* fontname, const char* facename) {
  if (fontname == nullptr || std::strncmp(fontname, "TTF", 3) != 0) return 0;
  zlogfont lf;
  if (!findttface(facename, &lf)) return 0;
  const size_t n = std::strlen(fontname);
  if (n < 5) return 0;
  switch (fontname[4]) {
    case 'R':
      return 1;
    case 'I':
      return 2;
    case 'B':
      if (fontname[5] == 'I') return 4;
      if (fontname[5] == '\0') return 3;
      return 0;
    default:
      return 0;
  }
}

float ttftextwidth(const char* face, int style, float expand, float size, const char* text, int length) {
  const zface* f = faceof(face, style);
  if (f == nullptr || text == nullptr || length <= 0) return 0.0f;
  if (length > kMaxRunBytes) length = static_cast<int>(qb::wholechars(text, static_cast<size_t>(length), kMaxRunBytes));
  const int extra = static_cast<int>(std::trunc(std::trunc(f->avgwidth) * expand));
  const double e = extent(f, text, length, extra);
  return static_cast<float>(e * size * kSizeFactor / kCell);
}

float ttfpairadvance(const char* face, int style, float size, const char* first, const char* second) {
  const zface* f = faceof(face, style);
  if (f == nullptr) return size;
  const int n1 = static_cast<int>(qb::charlen(first));
  const int n2 = static_cast<int>(qb::charlen(second));
  char both[4];
  std::memcpy(both, first, static_cast<size_t>(n1));
  std::memcpy(both + n1, second, static_cast<size_t>(n2));
  const double e1 = extent(f, second, n2, 0);
  const double e2 = extent(f, both, n1 + n2, 0);
  if (e1 == 0.0 || e2 == 0.0) return size;
  return static_cast<float>((e2 - e1) * size * kSizeFactor / kCell);
}

namespace {

constexpr double kOutlineScale = 0.29;

// The walk of one glyph outline: coordinates are font units, scaled to the
// cell and by the outline factor as items are made.
struct zoutlinewalk {
  double scale;           // font units to cell units
  double cx = 0.0, cy = 0.0;   // current point, cell units
  int counter = 0;
  zitem* head = nullptr;
  zitem* tail = nullptr;

  void add(zitem* item) {
    static_cast<zitemhdr*>(item)->itemnum = static_cast<uint16_t>(++counter * 100);
    static_cast<zitemhdr*>(item)->typecode = kOutlineLineType;
    if (tail != nullptr) tail->next = item;
    else head = item;
    tail = item;
  }
  void line(double x, double y) {
    const float x1 = static_cast<float>(cx * kOutlineScale), y1 = static_cast<float>(cy * kOutlineScale);
    const float x2 = static_cast<float>(x * kOutlineScale), y2 = static_cast<float>(y * kOutlineScale);
    cx = x;
    cy = y;
    const float dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
    if (dx < 0.005f && dy < 0.005f) return;
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zgeomline& g = asline(item)->geom;
    if (dx < (dy + 0.005f) * 1e-6f) g.length = dy;
    else if (dy < (dx + 0.005f) * 1e-6f) g.length = dx;
    else g.length = std::sqrt(dx * dx + dy * dy);
    g.radius = -1.0f;
    g.startx = x1;
    g.starty = y1;
    g.endx = x2;
    g.endy = y2;
    add(item);
  }
  void cubic(double x1, double y1, double x2, double y2, double x3, double y3) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_BEZIER);
    zcoord_tag* p = asbezier(item)->p;
    const double xs[4] = {cx, x1, x2, x3}, ys[4] = {cy, y1, y2, y3};
    for (int k = 0; k < 4; ++k)
      p[k] = {static_cast<float>(xs[k] * kOutlineScale), static_cast<float>(ys[k] * kOutlineScale)};
    cx = x3;
    cy = y3;
    add(item);
  }
};

zoutlinewalk* walkof(void* user) { return static_cast<zoutlinewalk*>(user); }

int outlinemove(const FT_Vector* to, void* user) {
  zoutlinewalk* w = walkof(user);
  w->cx = to->x * w->scale;
  w->cy = to->y * w->scale;
  return 0;
}
int outlineline(const FT_Vector* to, void* user) {
  zoutlinewalk* w = walkof(user);
  w->line(to->x * w->scale, to->y * w->scale);
  return 0;
}
// A quadratic piece as the cubic of the same curve.
int outlineconic(const FT_Vector* control, const FT_Vector* to, void* user) {
  zoutlinewalk* w = walkof(user);
  const double px = control->x * w->scale, py = control->y * w->scale;
  const double ex = to->x * w->scale, ey = to->y * w->scale;
  w->cubic((w->cx + 2.0 * px) / 3.0, (w->cy + 2.0 * py) / 3.0, (2.0 * px + ex) / 3.0, (2.0 * py + ey) / 3.0, ex,
           ey);
  return 0;
}
int outlinecubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  zoutlinewalk* w = walkof(user);
  w->cubic(c1->x * w->scale, c1->y * w->scale, c2->x * w->scale, c2->y * w->scale, to->x * w->scale,
           to->y * w->scale);
  return 0;
}

}  // namespace

void ttfglyphoutline(const char* face, int style, int character, zitem** out) {
  *out = nullptr;
  const zface* f = faceof(face, style);
  if (f == nullptr || f->scale <= 0.0 || character <= 0 || character > 0xFFFF) return;
  char bytes[2];
  int n = 0;
  if (character > 0xFF) bytes[n++] = static_cast<char>(character >> 8);
  bytes[n++] = static_cast<char>(character & 0xFF);
  const std::vector<uint32_t> cps = codepoints(bytes, n);
  if (cps.size() != 1) return;
  const FT_UInt glyph = FT_Get_Char_Index(f->face, cps[0]);
  if (glyph == 0) return;
  if (FT_Load_Glyph(f->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
  const FT_GlyphSlot slot = f->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || FT_Outline_Check(&slot->outline) != 0) return;
  FT_Outline_Funcs funcs{};
  funcs.move_to = outlinemove;
  funcs.line_to = outlineline;
  funcs.conic_to = outlineconic;
  funcs.cubic_to = outlinecubic;
  zoutlinewalk walk;
  walk.scale = f->scale;
  // Each contour closes with a line back to its start, which is dropped
  // when the last point lies on the start already.
  if (FT_Outline_Decompose(&slot->outline, &funcs, &walk) != 0) {
    idelitemlist_impl(&walk.head);
    return;
  }
  *out = walk.head;
}

void freetruetypefaces() {
  zttstate& s = state();
  for (auto& entry : s.faces)
    if (entry.second.face != nullptr) FT_Done_Face(entry.second.face);
  s.faces.clear();
  s.resolved.clear();
  s.families.clear();
  if (s.library != nullptr) FT_Done_FreeType(s.library);
  s.library = nullptr;
  // The font configuration is shared with the rest of the process (the
  // desktop's own fonts use it too), so it is never torn down here; a later
  // lookup only asks for it again.
  s.started = false;
  s.ok = false;
}
