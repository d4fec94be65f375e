// The DXF reader: group scanner, sections, header, tables and the
// attribute index, entities, texts, blocks and inserts, leaders and
// dimensions.
//
// The file is read once into memory and scanned line by line; the BLOCKS
// section is scanned again for the dimension copies of the blocks. Every
// entity is read into a record first and built only when complete, so a cut
// or damaged record gives no items.
#include "core/exchange/dxfread.h"
#include "core/exchange/dxfspline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/geom/arcpieces.h"
#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/consoleline.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

constexpr float kPi = 3.1415927f;
// Angle groups of the file are in degrees while the items hold radians, so an angle passes through
// this factor before it reaches an item.
constexpr float kDegToRad = 3.1415927f / 180.0f;
// Size of a line buffer with its terminator. rawline, nativetext and the text buffers below all
// count on it, so a buffer handed to them must have this size.
constexpr int kText = 512;
// Copies an array insert places at most.
constexpr int kMaxGrid = 10000;

// Non-zero leaves out entities on hidden layers. It belongs to the process, not to one reader:
// readdxffile resets it only when a tuning file is named, otherwise the value set before stays in
// force.
int ghiddenoption = 0;

// ------------------------------------------------------------------ groups

struct group {
  // The group number, or -1 once the input ended or the code line could not be read. The text
  // field t also keeps the raw line of a numeric group, which the dimension overrides rely on to
  // read a value whose type depends on another group.
  int code = 0;
  float f = 0.0f;
  int i = 0;
  char t[kText] = {0};
};

// Reads the integer at the front of the text and ignores what follows it, so "12 x" gives 12. It
// returns false, with the output untouched, only when no digits stand there.
bool parseint(const char* s, int* out) {
  while (*s == ' ' || *s == '\t') ++s;
  // std::from_chars takes a minus sign but no plus sign, so a plus is stepped over here;
  // parsefloat does the same.
  if (*s == '+') ++s;
  long long v = 0;
  const char* end = s + std::strlen(s);
  auto r = std::from_chars(s, end, v);
  if (r.ec == std::errc::result_out_of_range) {
    // A count of billions is no count a drawing can hold: clamp it.
    *out = (*s == '-') ? INT32_MIN : INT32_MAX;
    return true;
  }
  if (r.ec != std::errc() || r.ptr == s) return false;
  // The value was parsed as 64 bits and may still be beyond an int; it is held at the limits so
  // that the cast below keeps its sign and size order.
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *out = static_cast<int>(v);
  return true;
}

// Plain decimals ("-12.3456", "7", "1.5e3") are read here directly: they
// are nearly every value of a drawing. Anything else goes to from_chars.
bool parsesimple(const char* s, double* out) {
  bool neg = false;
  if (*s == '-') {
    neg = true;
    ++s;
  }
  // The digits are gathered as one whole number with a power of ten beside it: "-12.3456" becomes
  // 123456 with scale -4 and is then divided by 1e4.
  uint64_t mant = 0;
  int digits = 0, scale = 0;
  bool any = false;
  for (; *s >= '0' && *s <= '9'; ++s) {
    any = true;
    // Eighteen significant digits fit 64 bits. Beyond them a digit before the point only raises
    // the scale, and a digit after the point is dropped. Leading zeros do not count, so "0.000123"
    // uses three digits.
    if (digits < 18) {
      mant = mant * 10 + static_cast<uint64_t>(*s - '0');
      if (mant != 0) ++digits;
    } else {
      ++scale;
    }
  }
  if (*s == '.') {
    ++s;
    for (; *s >= '0' && *s <= '9'; ++s) {
      any = true;
      if (digits < 18) {
        mant = mant * 10 + static_cast<uint64_t>(*s - '0');
        if (mant != 0) ++digits;
        --scale;
      }
    }
  }
  if (!any) return false;
  if (*s == 'e' || *s == 'E') {
    ++s;
    bool eneg = false;
    if (*s == '+' || *s == '-') eneg = *s++ == '-';
    // An "e" without digits is refused here and left to from_chars, which reads the number before
    // it.
    if (!(*s >= '0' && *s <= '9')) return false;
    int e = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
      if (e < 10000) e = e * 10 + (*s - '0');
    scale += eneg ? -e : e;
  }
  while (*s == ' ' || *s == '\t') ++s;
  if (*s != '\0') return false;
  static const double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Whole numbers up to 2^53 and powers of ten up to 1e22 are exact in a double, so the single
  // multiplication or division below is rounded once and gives the nearest value. Outside these
  // limits the slower general parser has to do it.
  if (scale < -22 || scale > 22 || mant > (uint64_t{1} << 53)) return false;
  double v = static_cast<double>(mant);
  v = scale < 0 ? v / pow10[-scale] : v * pow10[scale];
  *out = neg ? -v : v;
  return true;
}

// False leaves the output as it was. The text may carry a tail, such as a unit, since from_chars
// stops at the first character that does not belong to the number.
bool parsefloat(const char* s, float* out) {
  while (*s == ' ' || *s == '\t') ++s;
  if (*s == '+') ++s;
  double quick = 0.0;
  if (parsesimple(s, &quick)) {
    // The limit keeps the cast to single precision in range and matches the one applied to the
    // general parser below, so both ways accept the same values.
    if (std::fabs(quick) > 1e30) return false;
    *out = static_cast<float>(quick);
    return true;
  }
  const char* end = s + std::strlen(s);
  double v = 0.0;
  auto r = std::from_chars(s, end, v);
  if (r.ec != std::errc() || r.ptr == s) return false;
  // Values beyond single precision (and "nan", "inf") are no coordinates.
  if (!std::isfinite(v) || std::fabs(v) > 1e30) return false;
  *out = static_cast<float>(v);
  return true;
}

enum valuekind { VTEXT, VFLOAT, VINT };

// The type of a value follows from its group code alone. A code in none of the ranges counts as
// text, so its value line is still consumed and the scan stays in step with the code and value
// pairs.
valuekind kindofcode(int c) {
  if ((c >= 0 && c <= 9) || (c >= 999 && c <= 1009)) return VTEXT;
  if ((c >= 10 && c <= 59) || (c >= 140 && c <= 147) || (c >= 210 && c <= 239) || (c >= 1010 && c <= 1059))
    return VFLOAT;
  if ((c >= 60 && c <= 79) || c == 90 || (c >= 170 && c <= 178) || (c >= 270 && c <= 275) ||
      (c >= 1060 && c <= 1079))
    return VINT;
  return VTEXT;
}

// How the file's texts are written: in the core's code page (or one not
// known, kept as it is), UTF-8 (the releases from 2007 on), or the western
// code page 1252.
enum textencoding { ENC_NATIVE, ENC_UTF8, ENC_1252 };

// A text of the file in the core's code page, cut to whole characters.
void nativetext(char* text, textencoding enc) {
  if (enc == ENC_NATIVE) return;
  bool plain = true;
  // Plain ASCII reads the same in each of these encodings, so such texts are returned untouched
  // and skip the conversion.
  for (const char* p = text; *p != '\0' && plain; ++p) plain = static_cast<unsigned char>(*p) < 0x80;
  if (plain) return;
  std::string utf8;
  if (enc == ENC_UTF8) {
    utf8 = text;
  } else {
    // 0x80..0x9F of code page 1252; the rest of the upper half is Latin-1.
    static const uint16_t k1252[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                       0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    // Each byte becomes a code point and then UTF-8, so that both encodings share the conversion
    // below. Byte 0x80 is looked up as 0x20AC and written as E2 82 AC; byte 0xE9 is its own code
    // point and becomes C3 A9.
    for (const char* p = text; *p != '\0'; ++p) {
      const unsigned char b = static_cast<unsigned char>(*p);
      const unsigned cp = b < 0x80 ? b : b < 0xA0 ? k1252[b - 0x80] : b;
      if (cp < 0x80) {
        utf8 += static_cast<char>(cp);
      } else if (cp < 0x800) {
        utf8 += static_cast<char>(0xC0 | (cp >> 6));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | (cp >> 12));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
  }
  const std::string out = qb::fromutf8(utf8);
  // The converted text can be longer than what came in. It is cut to what the caller's buffer of
  // kText bytes holds, without splitting a double-byte character.
  const size_t n = qb::wholechars(out.data(), out.size(), static_cast<size_t>(kText - 1));
  std::memcpy(text, out.data(), n);
  text[n] = '\0';
}

// The scanner only points into the file's text and owns nothing, so the string behind buf has to
// live as long as the reader works.
struct scanner {
  const char* buf = nullptr;
  size_t len = 0;
  // Offset of the next unread line. Saving it and setting it back reads a stretch again, which is
  // how the BLOCKS section is gone through several times.
  size_t pos = 0;
  // The header may change this while the scan is running; texts read after that are converted
  // accordingly, texts read before are not touched again.
  textencoding encoding = ENC_NATIVE;

  // The next line, at most 511 characters kept; -1 at the end.
  int rawline(char* text) {
    if (pos >= len) {
      text[0] = '\0';
      return -1;
    }
    const char* start = buf + pos;
    const void* nl = std::memchr(start, '\n', len - pos);
    size_t n = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - start) : len - pos;
    // The position moves past the whole line before the line is cut to the buffer, so the rest of
    // an overlong line is passed over and not taken for the next line. A last line without a line
    // feed counts as a line.
    pos += n + (nl != nullptr ? 1 : 0);
    if (n > 0 && start[n - 1] == '\r') --n;
    if (n > static_cast<size_t>(kText - 1)) n = kText - 1;
    std::memcpy(text, start, n);
    text[n] = '\0';
    return static_cast<int>(n);
  }
  // The next line holding something other than blanks.
  int line(char* text) {
    // Used for code lines and numbers, where a blank line carries nothing. Texts go through
    // rawline instead, because an empty text is a value in its own right.
    for (;;) {
      const int n = rawline(text);
      if (n < 0) return -1;
      for (int k = 0; k < n; ++k)
        if (text[k] != ' ' && text[k] != '\t') return n;
    }
  }
  // Reads one code line and its value and returns the code, or -1 at the end of input or on an
  // unreadable code. Callers loop while the result is above 0: group 0 ends a record and names the
  // next one.
  int readgroup(group* g) {
    char code[kText];
    if (line(code) < 0) return g->code = -1;
    if (std::strchr(code, '.') != nullptr) {
      // A misplaced value: the next line is taken as the code line.
      if (line(code) < 0) return g->code = -1;
    }
    int c = 0;
    if (!parseint(code, &c)) return g->code = -1;
    g->code = c;
    switch (kindofcode(c)) {
      case VTEXT: {
        // An empty text must be accepted as the value; skipping to the next filled line would take
        // the following code line for the text and shift all later pairs by one. Only group 5 is
        // read past blank lines.
        const int n = (c == 5) ? line(g->t) : rawline(g->t);
        if (n < 0) {
          g->t[0] = '\0';
          if (c >= 0 && c <= 9) return g->code = -1;
          return g->code = -1;
        }
        // The end marker comes as the value of group 0. Treating it as the end of input means a
        // record cut off by it fails like one cut off by the end of the file.
        if (((c >= 0 && c <= 9) || (c >= 999 && c <= 1009)) && std::strcmp(g->t, "EOF") == 0)
          return g->code = -1;
        nativetext(g->t, encoding);
        return c;
      }
      case VFLOAT: {
        const int n = line(g->t);
        if (n < 0) return g->code = -1;
        parsefloat(g->t, &g->f);
        return c;
      }
      case VINT: {
        const int n = line(g->t);
        if (n < 0) return g->code = -1;
        parseint(g->t, &g->i);
        return c;
      }
    }
    return c;
  }
};

// ------------------------------------------------------------------ records

struct entity {
  char layer[kText];
  char ltype[kText];
  float elevation, thickness;
  // 256 takes the layer's colour and 0 that of the enclosing block, following the DXF convention;
  // attrindexof turns both into a real colour.
  int colour;
  int hidden;
  // 1 puts the entity on the sheet and not in the model. The builders copy this into itemnum, by
  // which run later finds the items the viewport transform has to move.
  int paper;
  float ext[3];
  // The fields have no initial values of their own, so this has to run on each new record before
  // its groups are read. The defaults are those a DXF file leaves out: BYLAYER, colour 256 and an
  // extrusion along z.
  void clear() {
    layer[0] = '\0';
    std::strcpy(ltype, "BYLAYER");
    elevation = thickness = 0.0f;
    colour = 256;
    hidden = 0;
    paper = 0;
    ext[0] = ext[1] = 0.0f;
    ext[2] = 1.0f;
  }
};

struct layerrec {
  std::string name;
  int flags = 0;
  int colour = 0;
  // Set when the layer's colour is negative or when bit 1 of its flags is set. It takes effect
  // only while ghiddenoption is non-zero.
  int hidden = 0;
  std::string ltype;
};

struct stylerec {
  std::string name;
  int flags = 0;
  float height = 0, width = 0, oblique = 0, last = 0;
  int gen = 0;
  std::string font, bigfont;
};

struct dimstyle {
  std::string name;
  int flags = 0;
  std::string post, apost, blk, blk1, blk2;
  float dimscale = 0, dimasz = 0.18f, dimexo = 0, dimdli = 0, dimexe = 0, dimrnd = 0, dimdle = 0, dimtp = 0,
        dimtm = 0, dimtxt = 0, dimcen = 0, dimtsz = 0, dimaltf = 25.4f, dimlfac = 0, dimtvp = 0, dimtfac = 0,
        dimgap = 0;
  // Three runs of integer groups share one array: 70 to 78 at 0 to 8, 170 to 178 at 10 to 18, and
  // 270 to 275 at 20 to 25. Group 271, for example, sits at 21.
  int ints[40] = {0};
  int dimzin() const { return ints[78 - 70]; }
  int dimunit() const { return ints[270 - 270 + 20]; }
  int dimdec() const { return ints[271 - 270 + 20]; }
  dimstyle() {
    ints[271 - 270 + 20] = 4;   // DIMDEC
    ints[171 - 170 + 10] = 2;   // DIMALTD
    ints[274 - 270 + 20] = 2;   // DIMALTTD
    ints[273 - 270 + 20] = 2;   // DIMALTU
  }
  // Integer groups 70..78, 170..178, 270..275.
  int* intfield(int code) {
    // Group 70 is not offered here, since in a style record it is the flags field.
    if (code >= 71 && code <= 78) return &ints[code - 70];
    if (code >= 170 && code <= 178) return &ints[code - 170 + 10];
    if (code >= 270 && code <= 275) return &ints[code - 270 + 20];
    return nullptr;
  }
  float* floatfield(int code) {
    // The numbers serve the style table and the overrides of a single dimension alike. The pointer
    // leads into this object and is null for a group that is no float of a style, so the caller
    // can try the other kinds in turn.
    switch (code) {
      case 40: return &dimscale;
      case 41: return &dimasz;
      case 42: return &dimexo;
      case 43: return &dimdli;
      case 44: return &dimexe;
      case 45: return &dimrnd;
      case 46: return &dimdle;
      case 47: return &dimtp;
      case 48: return &dimtm;
      case 140: return &dimtxt;
      case 141: return &dimcen;
      case 142: return &dimtsz;
      case 143: return &dimaltf;
      case 144: return &dimlfac;
      case 145: return &dimtvp;
      case 146: return &dimtfac;
      case 147: return &dimgap;
      default: return nullptr;
    }
  }
  std::string* textfield(int code) {
    switch (code) {
      case 3: return &post;
      case 4: return &apost;
      case 5: return &blk;
      case 6: return &blk1;
      case 7: return &blk2;
      default: return nullptr;
    }
  }
};

struct block {
  entity hdr;
  std::string name;
  std::string name2, xref;
  float basex = 0, basey = 0;
  int flags = 0;
  // Owned by the block until run moves the list into the design table and nulls it; what is left
  // here is freed with the reader.
  zitem* items = nullptr;
  zitem* tail = nullptr;
  // How often the block was placed by reference. Zero means that no design is made of it, even if
  // copies of its items were put into other lists.
  int includes = 0;
  bool read = false;
  std::map<std::string, long> leftout;  // entities of kinds the reader does not take
  std::string design;  // the design name: cleaned, unique in any case
};

struct header {
  float measurement = -1.0f;
  // 0.18 times 25.4. The header's text height replaces it, and it is the last resort of
  // dimtextheight.
  float dimtext = 4.572f;
  float dimscale = 1.0f;
  // Becomes 1 when $DIMTIH is 0: a dimension's rotation is then added to its text angle, otherwise
  // the rotation is multiplied away.
  float inside = 0.0f;
  float dimlfac = 1.0f;
};

// An item list under construction.
struct itemlist {
  // The list does not free its items by itself. Each one has to end in take, which hands the chain
  // to a new owner, or in clear, which frees it.
  zitem* head = nullptr;
  zitem* tail = nullptr;
  void append(zitem* item) {
    // A null item is accepted, so a copy that failed can be appended without a test. The item may
    // also be the head of a chain, and the tail then moves to the end of that chain.
    if (item == nullptr) return;
    if (head == nullptr) head = item;
    else tail->next = item;
    tail = item;
    while (tail->next != nullptr) tail = tail->next;
  }
  void prepend(zitem* item) {
    // Unlike append this needs a real item. A chain is put in front as a whole, in its own order.
    zitem* last = item;
    while (last->next != nullptr) last = last->next;
    last->next = head;
    head = item;
    if (tail == nullptr) tail = last;
  }
  zitem* take() {
    zitem* h = head;
    head = tail = nullptr;
    return h;
  }
  void clear() { freeimportitems(take()); }
};

float lengthof(float x, float y) { return std::sqrt(x * x + y * y); }

bool finitepoint(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

// Whether the coordinates of a built entity stayed finite (huge values
// multiplied or squared overflow): such an entity is dropped whole.
bool finiteitems(const zitem* list) {
  for (const zitem* i = list; i != nullptr; i = i->next) {
    switch (i->type) {
      case ITEM_LINE: {
        const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
        if (!finitepoint(g.startx, g.starty) || !finitepoint(g.endx, g.endy) ||
            !finitepoint(g.centrex, g.centrey) || !std::isfinite(g.length) || !std::isfinite(g.radius) ||
            !std::isfinite(g.sweep))
          return false;
        break;
      }
      case ITEM_BEZIER: {
        const zbezieritem* b = static_cast<const zbezieritem*>(i);
        for (const zcoord_tag& p : b->p)
          if (!finitepoint(p.x, p.y)) return false;
        break;
      }
      case ITEM_TEXT: {
        const ztextitem* t = static_cast<const ztextitem*>(i);
        if (!finitepoint(t->cell.anchorx, t->cell.anchory) || !std::isfinite(t->cell.size) ||
            !std::isfinite(t->cell.angle) || !std::isfinite(t->widthscale))
          return false;
        break;
      }
      case ITEM_ARROW: {
        const zarrowitem* a = static_cast<const zarrowitem*>(i);
        if (!finitepoint(a->start.x, a->start.y) || !finitepoint(a->end.x, a->end.y)) return false;
        break;
      }
      case ITEM_DIM1:
      case ITEM_DIM2:
      case ITEM_DIM3:
      case ITEM_DIM4: {
        const zdimitem* d = static_cast<const zdimitem*>(i);
        if (!finitepoint(d->pts.a.x, d->pts.a.y) || !finitepoint(d->pts.b.x, d->pts.b.y) ||
            !finitepoint(d->pts.g.x, d->pts.g.y) || !finitepoint(d->pts.h.x, d->pts.h.y) ||
            !finitepoint(d->cell.anchorx, d->cell.anchory) || !std::isfinite(d->cell.size))
          return false;
        break;
      }
      case ITEM_SECTION: {
        // A plain outline marker has no coordinates to test; only a section that places another
        // design carries a transform that can overflow.
        const zsectionitem* s = static_cast<const zsectionitem*>(i);
        if (s->include != 0) {
          const ztransform_tag& t = s->placement;
          if (!finitepoint(t.tx, t.ty) || !finitepoint(t.m11, t.m12) || !finitepoint(t.m21, t.m22)) return false;
        }
        break;
      }
      default:
        break;
    }
  }
  return true;
}

// 0 uniform (rotation, mirror, uniform scale), 1 non-uniform, 2 degenerate.
int classify(const ztransform_tag& t) {
  const double a = t.m11, b = t.m12, c = t.m21, d = t.m22;
  const double det = a * d - b * c;
  // Lengths of the images of the x and y unit vectors. Scales of 2 and 2 give equal lengths at a
  // right angle, class 0; 2 and 1 give class 1; a zero scale makes the determinant vanish, class
  // 2. The determinant's sign is not looked at, so a mirror stays uniform.
  const double s1 = std::sqrt(a * a + c * c);
  const double s2 = std::sqrt(b * b + d * d);
  const double big = s1 > s2 ? s1 : s2;
  // The test is written with a negation so that a transform holding NaN also lands in the
  // degenerate class. The determinant is compared with the square of the size, which makes the
  // limit independent of the drawing's units.
  if (!(big > 0.0) || std::fabs(det) < 1e-12 * (big * big + 1e-30)) return 2;
  const double dot = a * b + c * d;
  if (std::fabs(s1 - s2) < 0.0001 * big && std::fabs(dot) < 0.0001 * big * big) return 0;
  return 1;
}

// Moves every item of the list by the transform; arcs under a transform that
// does not keep circles become pieces.
void transformitems(itemlist* list, const ztransform_tag& t) {
  const bool uniform = classify(t) == 0;
  zitem** link = &list->head;
  list->tail = nullptr;
  while (*link != nullptr) {
    zitem* item = *link;
    // A radius of zero or more marks an arc here and a negative one a straight line. Straight
    // lines go through the plain item transform whatever its kind.
    if (!uniform && item->type == ITEM_LINE && asline(item)->geom.radius >= 0.0f) {
      const float sweep = std::fabs(asline(item)->geom.sweep);
      // One piece for each eighth of pi, at least 2 and at most 64: a half turn gives 8 pieces.
      int n = static_cast<int>(std::ceil(sweep / (kPi / 8.0f)));
      if (n < 2) n = 2;
      if (n > 64) n = 64;
      // The arc is cut out of the chain before it is replaced, so the walk to the last piece below
      // stops at the pieces and not at the end of the whole list. The rest is hung on again
      // afterwards.
      zitem* after = item->next;
      item->next = nullptr;
      transformarcpieces(&t, n, link);
      zitem* last = *link;
      while (last->next != nullptr) last = last->next;
      last->next = after;
      list->tail = last;
      link = &last->next;
      continue;
    }
    // A placed design is not opened: its placement is followed by the new transform, and the
    // design's own items stay as they are for its other uses.
    if (item->type == ITEM_SECTION && assection(item)->include != 0) {
      ztransform_tag out;
      iaddtrans_impl(assection(item)->placement, t, &out);
      assection(item)->placement = out;
    } else if (item->type != ITEM_SECTION && item->type != ITEM_SECEND) {
      itranspitem_impl(&t, item);
    }
    // The tail is set anew on each step, because the last item may have been replaced by several
    // pieces.
    list->tail = item;
    link = &item->next;
  }
}

// The transform from an entity's object coordinates onto the drawing plane;
// the elevation (the object coordinates' z) moves the plane along the
// extrusion, which a tilted extrusion shows as a shift.
ztransform_tag ocsxform(const float* ext, float elevation = 0.0f) {
  ztransform_tag t = {0, 0, 1, 0, 0, 1};
  double nx = ext[0], ny = ext[1], nz = ext[2];
  if (nx == 0.0 && ny == 0.0 && nz == 1.0) return t;
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  // An extrusion shorter than 0.005 or not finite has no usable direction and counts as the
  // default one.
  if (!(len >= 0.005) || !std::isfinite(len)) return t;
  nx /= len;
  ny /= len;
  nz /= len;
  double ax, ay, az;
  // The arbitrary axis rule of DXF: the x axis is world y crossed with the normal when the normal
  // is within 1/64 of the z axis, otherwise world z crossed with it. For (0,0,-1) the x axis
  // becomes (-1,0,0) and y stays (0,1,0), which mirrors the entity left to right.
  if (std::fabs(nx) < 1.0 / 64.0 && std::fabs(ny) < 1.0 / 64.0) {
    ax = nz;
    ay = 0.0;
    az = -nx;
  } else {
    ax = -ny;
    ay = nx;
    az = 0.0;
  }
  double al = std::sqrt(ax * ax + ay * ay + az * az);
  ax /= al;
  ay /= al;
  az /= al;
  double bx = ny * az - nz * ay, by = nz * ax - nx * az, bz = nx * ay - ny * ax;
  const double bl = std::sqrt(bx * bx + by * by + bz * bz);
  if (bl > 0) {
    bx /= bl;
    by /= bl;
  }
  (void)bz;
  if (std::isfinite(elevation)) {
    t.tx = static_cast<float>(elevation * nx);
    t.ty = static_cast<float>(elevation * ny);
  }
  // m11 and m21 are the image of the x axis, m12 and m22 that of the y axis. placeinsert fills its
  // transform in the same order, so the two can be chained.
  t.m11 = static_cast<float>(ax);
  t.m12 = static_cast<float>(bx);
  t.m21 = static_cast<float>(ay);
  t.m22 = static_cast<float>(by);
  return t;
}

void applyocs(const entity& e, itemlist* items) {
  // Nearly all entities have the default extrusion and leave here. An elevation alone moves
  // nothing on the drawing plane, so it matters only together with a tilted extrusion.
  if (e.ext[2] == 1.0f) return;
  const ztransform_tag t = ocsxform(e.ext, e.elevation);
  if (transisidentity(&t) && t.m12 == 0.0f && t.tx == 0.0f && t.ty == 0.0f) return;
  transformitems(items, t);
}

// ------------------------------------------------------------------ the reader

class dxfreader {
 public:
  scanner in;
  // The entities of kinds not taken, by kind: of the drawing's own, and of
  // each block (counted where a block is read the first time).
  std::map<std::string, long> mainleftout;
  // Where left-out kinds are counted at the moment: the drawing, or the block being read. Null
  // during the dimension copies of the blocks, whose entities would otherwise be counted twice.
  std::map<std::string, long>* leftout = &mainleftout;
  void noteleftout(const std::string& kind, long n = 1) {
    if (leftout == nullptr || kind.empty()) return;
    long& v = (*leftout)[kind.substr(0, 40)];
    v = v > INT32_MAX - n ? INT32_MAX : v + n;
  }
  // Multiplies lengths and coordinates as they are read, 1 or 25.4. Ratios, angles, bulges and
  // counts are not scaled.
  float factor = 1.0f;
  // The last spline of the drawing itself that was made roughly (2) or
  // could not be made (4).
  int splinestatus = 0;
  int dimtextoption = 0;
  // Shared by all generated section names (outlines, expanded blocks, includes, empty blocks), so
  // a number is used once in an import.
  int namecounter = 0;
  // The colour, line type, attribute number and pen of the entity resolved last. The item builders
  // take them from here, so attrindexof must run between reading a record and building its items.
  int curcolour = 7;
  std::string curltype = "CONTINUOUS";
  int curattr = 0;
  int pen = 2;
  // What BYBLOCK stands for; blockattrindex sets it from the block's header before the block's
  // entities are read.
  int blockcolour = 7;
  std::string blockltype = "CONTINUOUS";
  // Maps sheet coordinates into the model. It stays the identity until a viewport gives it, and
  // run applies it at the end to the items marked as lying on the sheet.
  ztransform_tag paperxform = {0, 0, 1, 0, 0, 1};
  int viewportflag = 0;
  header hdr;
  std::vector<layerrec> layers;
  std::vector<std::string> ltypes;
  std::vector<stylerec> styles;
  std::vector<dimstyle> dimstyles;
  dimstyle overrides;
  // The reader owns these. They are held by pointer, so the entries of blockbyname stay good while
  // the vector grows.
  std::vector<block*> blocks;
  std::unordered_map<std::string, block*> blockbyname;  // first of each name
  std::unordered_set<std::string> designnames;          // lower-cased
  // One text item for each combination of layer, line type and colour. The position in this list,
  // counted from 1, is the number that items carry as their typecode.
  itemlist attrs;
  std::unordered_map<std::string, int> attrindex;  // by the stored text
  // By the untranslated text, with the hidden mark the entry was met with.
  std::unordered_map<std::string, std::pair<int, bool>> rawattr;
  int attrcount = 0;
  // The caller's font list. A text stores the number of its font in this list, so fonts have to be
  // added before the number is asked for.
  zitem** fonts = nullptr;
  // Each record reader leaves the name of the following record here, and the loops decide by it.
  // Empty after a failure.
  std::string next;  // name of the record that follows
  group g;
  // Items made by expanding blocks: blocks expanded into blocks double with
  // every level, so a drawing of a few kilobytes could ask for billions.
  long long copied = 0;
  static constexpr long long kCopyBudget = 20000000;

  // A copy of a block's items, or none (with "ERROR!") past the budget.
  zitem* copyblock(const zitem* items) {
    long long n = 0;
    for (const zitem* i = items; i != nullptr; i = i->next) ++n;
    // The count covers the whole import and is raised before the copy is made, so a copy past the
    // limit costs no memory and later requests are refused too.
    copied += n;
    if (copied > kCopyBudget) {
      setmsg("ERROR!");
      return nullptr;
    }
    zitem* tail = nullptr;
    return icopyitemlist_copy(items, &tail);
  }

  ~dxfreader() {
    // Lists that run moved into the design table are null by now and are not freed a second time.
    for (block* b : blocks) {
      freeimportitems(b->items);
      delete b;
    }
  }

  bool stop() {
    if (gwork->stopflag != 0) {
      setmsg("ZZSTOP");
      return true;
    }
    return false;
  }

  // -------------------------------------------------------------- skipping
  bool skiptonext() {
    for (;;) {
      const int c = in.readgroup(&g);
      if (c == 0) {
        next = g.t;
        return true;
      }
      if (c < 0) {
        if (gwork->stopflag != 0) setmsg("ZZSTOP");
        else setmsg("ERROR!");
        next.clear();
        return false;
      }
    }
  }

  // Finds the next SECTION whose name follows at once. A SECTION without a name group is passed
  // over, and the end of input gives false without setting a message: run decides whether that is
  // an error.
  bool nextsection(std::string* name) {
    for (;;) {
      int c = in.readgroup(&g);
      if (c < 0) return false;
      if (c == 0 && std::strcmp(g.t, "SECTION") == 0) {
        c = in.readgroup(&g);
        if (c < 0) return false;
        if (c == 2) {
          *name = g.t;
          return true;
        }
      }
    }
  }

  // Ends a record: the group 0 that stopped it names the next one.
  void endrecord() {
    // Any other code here means that the input ended inside the record. The message set then makes
    // the entity readers return before they build anything.
    if (g.code == 0) {
      next = g.t;
    } else {
      setmsg("ERROR!");
      next.clear();
    }
  }

  void commongroup(entity* e) {
    switch (g.code) {
      case 6: std::snprintf(e->ltype, kText, "%s", g.t); break;
      case 8: std::snprintf(e->layer, kText, "%s", g.t); break;
      case 38: e->elevation = g.f * factor; break;
      case 39: e->thickness = g.f * factor; break;
      // A negative colour marks a layer that is off; only its size is used here. The smallest int
      // has no positive counterpart, so it becomes the largest instead of overflowing.
      case 62: e->colour = g.i < 0 ? (g.i == INT32_MIN ? INT32_MAX : -g.i) : g.i; break;
      case 67: e->paper = g.i; break;
      case 210: e->ext[0] = g.f; break;
      case 220: e->ext[1] = g.f; break;
      case 230: e->ext[2] = g.f; break;
      default: break;
    }
  }
  static bool iscommon(int c) {
    return c == 6 || c == 8 || c == 38 || c == 39 || c == 62 || c == 67 || c == 210 || c == 220 || c == 230;
  }

  // Reads the groups of one record up to the next group 0.
  template <typename F>
  void readrecord(entity* e, F&& fn) {
    // Groups that all entities share go to the entity, the rest to fn, which looks at the member
    // g. Passing a null entity sends every group to fn. On return next holds the name of the
    // following record.
    for (;;) {
      const int c = in.readgroup(&g);
      if (c <= 0) break;
      if (e != nullptr && iscommon(c)) commongroup(e);
      else fn();
    }
    endrecord();
  }

  // -------------------------------------------------------------- header
  void readheader(float* unitscale) {
    hdr.measurement = -1.0f;
    int c = in.readgroup(&g);
    // Each turn starts with a variable's name in g. Variables of interest read their value group
    // first, then the inner loop passes over whatever values remain, since a point has several, up
    // to the next group 9. Group 0 ends the section.
    while (c > 0) {
      std::string var = g.t;
      if (var == "$ACADVER" || var == "$DWGCODEPAGE") {
        c = in.readgroup(&g);
        if (c < 0) break;
        if (var == "$ACADVER") {
          // From the 2007 release (AC1021) on every text is UTF-8.
          if (std::strncmp(g.t, "AC", 2) == 0 && std::atoi(g.t + 2) >= 1021) in.encoding = ENC_UTF8;
        } else if (in.encoding != ENC_UTF8) {
          char native[24];
          std::snprintf(native, sizeof native, "ANSI_%d", qb::syscodepage());
          if (strcasecmp(g.t, "ANSI_1252") == 0 && qb::syscodepage() != 1252) in.encoding = ENC_1252;
          else if (strcasecmp(g.t, native) == 0) in.encoding = ENC_NATIVE;
          else if (strcasecmp(g.t, "UTF-8") == 0 || strcasecmp(g.t, "UTF8") == 0) in.encoding = ENC_UTF8;
        }
      }
      if (var == "$DIMSCALE" || var == "$DIMTXT" || var == "$DIMASZ" || var == "$DIMTIH" || var == "$DIMLFAC" ||
          var == "$MEASUREMENT") {
        c = in.readgroup(&g);
        if (c < 0) break;
        if (var == "$DIMSCALE") hdr.dimscale = g.f;
        else if (var == "$DIMTXT" || var == "$DIMASZ") hdr.dimtext = g.f * factor;
        else if (var == "$DIMTIH") hdr.inside = g.i == 0 ? 1.0f : 0.0f;
        else if (var == "$DIMLFAC") hdr.dimlfac = g.f;
        else hdr.measurement = static_cast<float>(g.i);
      }
      do {
        c = in.readgroup(&g);
      } while (c > 0 && c != 9);
    }
    // Done after the loop, as the variables may come in either order. A $DIMTXT of 0.18 read with
    // factor 25.4 and a $DIMSCALE of 2 gives 9.144.
    hdr.dimtext *= hdr.dimscale;
    if (unitscale != nullptr) {
      // $MEASUREMENT 1 reports a unit of 1, 0 reports 25.4, and a file that does not say reports
      // -1, so the caller can tell a missing value from a given one.
      if (hdr.measurement == 1.0f) *unitscale = 1.0f;
      else if (hdr.measurement == 0.0f) *unitscale = 25.4f;
      else *unitscale = -1.0f;
    }
    if (c == -1) setmsg("ERROR!");
  }

  // -------------------------------------------------------------- tables
  bool nexttable(std::string* name) {
    // Returns the name of the next table, with the name "ENDSEC" standing for the end of the
    // section. False comes only with a message set.
    for (;;) {
      int c = in.readgroup(&g);
      if (c < 0) {
        setmsg("ERROR!");
        return false;
      }
      if (c != 0) continue;
      if (std::strcmp(g.t, "ENDSEC") == 0) {
        *name = "ENDSEC";
        return true;
      }
      if (std::strcmp(g.t, "TABLE") == 0) {
        c = in.readgroup(&g);
        if (c != 2) {
          setmsg("ERROR!");
          return false;
        }
        *name = g.t;
        return true;
      }
    }
  }

  // Reads one table; fill(code) stores a group into the newest record,
  // add() starts a record.
  template <typename A, typename F>
  void readtable(const char* entry, A&& add, F&& fill) {
    // Passes over the table's own groups up to its first entry. An empty table returns here before
    // add is called, so a list filled by an earlier table of the same kind is kept.
    for (;;) {
      const int c = in.readgroup(&g);
      if (c < 0) {
        setmsg("ERROR!");
        return;
      }
      if (c == 0 && std::strcmp(g.t, "ENDTAB") == 0) return;
      if (c == 0 && std::strcmp(g.t, entry) == 0) break;
    }
    bool first = true;
    add(first);
    first = false;
    for (;;) {
      const int c = in.readgroup(&g);
      if (c < 0) {
        setmsg("ERROR!");
        return;
      }
      // Compared whatever the code, so no entry of a table may itself be named ENDTAB.
      if (std::strcmp(g.t, "ENDTAB") == 0) return;
      if (c == 0 && std::strcmp(g.t, entry) == 0) {
        add(first);
        continue;
      }
      fill(c);
    }
  }

  void readtables() {
    std::string name;
    while (msgok()) {
      if (!nexttable(&name) || name == "ENDSEC") break;
      if (name == "LAYER") {
        readtable(
            "LAYER",
            [&](bool first) {
              if (first) layers.clear();
              layers.emplace_back();
            },
            [&](int c) {
              layerrec& l = layers.back();
              if (c == 2) l.name = g.t;
              else if (c == 70) l.flags = g.i;
              else if (c == 62) {
                l.colour = g.i < 0 ? (g.i == INT32_MIN ? INT32_MAX : -g.i) : g.i;
                if (g.i < 0) l.hidden = 1;
              } else if (c == 6) l.ltype = g.t;
            });
        // The flag is looked at once the whole table is in, so the order of the groups inside a
        // layer record does not matter.
        for (layerrec& l : layers)
          if (l.flags & 1) l.hidden = 1;
      } else if (name == "LTYPE") {
        readtable(
            "LTYPE",
            [&](bool first) {
              if (first) ltypes.clear();
              ltypes.emplace_back();
            },
            [&](int c) {
              if (c == 2) ltypes.back() = g.t;
            });
      } else if (name == "STYLE") {
        readtable(
            "STYLE",
            [&](bool first) {
              if (first) styles.clear();
              styles.emplace_back();
            },
            [&](int c) {
              stylerec& s = styles.back();
              switch (c) {
                case 2: s.name = g.t; break;
                case 70: s.flags = g.i; break;
                case 40: s.height = g.f; break;
                case 41: s.width = g.f; break;
                case 50: s.oblique = g.f; break;
                case 71: s.gen = g.i; break;
                case 42: s.last = g.f; break;
                case 3: s.font = g.t; break;
                case 4: s.bigfont = g.t; break;
                default: break;
              }
            });
      } else if (name == "DIMSTYLE") {
        readtable(
            "DIMSTYLE",
            [&](bool first) {
              if (first) dimstyles.clear();
              dimstyles.emplace_back();
            },
            [&](int c) {
              dimstyle& d = dimstyles.back();
              if (c == 2) d.name = g.t;
              else if (c == 70) d.flags = g.i;
              else if (c == 40) {
                // DIMSCALE is set by overrides only.
              } else if (std::string* s = d.textfield(c)) *s = g.t;
              else if (float* f = d.floatfield(c)) *f = g.f;
              else if (int* i = d.intfield(c)) *i = g.i;
            });
      }
    }
    // finddimstyle returns a reference and falls back on the first style, so the list must never
    // be empty after the tables.
    if (dimstyles.empty()) dimstyles.emplace_back();
  }

  const dimstyle& finddimstyle(const std::string& name) {
    if (dimstyles.empty()) dimstyles.emplace_back();
    const dimstyle* found = nullptr;
    // The search runs to the end, so of several styles with one name the last one counts. The
    // reference holds only until dimstyles grows.
    for (const dimstyle& d : dimstyles)
      if (d.name == name) found = &d;
    return found != nullptr ? *found : dimstyles.front();
  }

  const layerrec* findlayer(const char* name) const {
    for (const layerrec& l : layers)
      if (l.name == name) return &l;
    return nullptr;
  }

  // -------------------------------------------------------------- attributes
  void papertwin(entity* e) {
    if (e->paper != 1) return;
    // Entities on the sheet get a layer of their own: one on WALL moves to psWALL, which is
    // created as a copy of WALL on first use. Adding to layers can move the records in memory, so
    // callers look a layer up only after this.
    std::string twin = std::string("ps") + e->layer;
    if (findlayer(twin.c_str()) == nullptr) {
      const layerrec* src = nullptr;
      for (const layerrec& l : layers)
        if (l.name == e->layer) src = &l;
      layerrec copy = src != nullptr ? *src : layerrec();
      copy.name = twin;
      layers.push_back(copy);
    }
    std::snprintf(e->layer, kText, "%s", twin.c_str());
  }

  // Gives the number of the current combination of layer, line type and colour, adding an entry
  // when it is new. The caller must have set curcolour and curltype.
  int lookupattr(const char* layer, bool hidden) {
    // The entry as it is stored: padded, cut and translated. Lookups compare
    // in that form, so a long or coded layer name finds its own entry again.
    char text[kText];
    char col[8];
    const int colour = curcolour;
    std::snprintf(col, sizeof col, "%3d", colour % 1000 < 0 ? 0 : colour % 1000);
    // The key has fixed columns: 33 for the layer, 34 for the line type and 3 for the colour, 70
    // in all. A shorter name is padded with blanks and a longer one is cut.
    std::string key(layer);
    key.resize(33, ' ');
    std::string lt = curltype;
    lt.resize(34, ' ');
    key += lt;
    key += col;
    // First by the untranslated key, which spares the translation for the many entities that
    // repeat a combination. The hidden mark has to agree as well; if not, the translated form
    // decides.
    auto raw = rawattr.find(key);
    if (raw != rawattr.end() && raw->second.second == hidden) return curattr = raw->second.first;
    std::snprintf(text, sizeof text, "%s", key.c_str());
    dxftranslatetext(text);
    auto it = attrindex.find(text);
    if (it != attrindex.end()) {
      // Two different spellings can translate to the same text. Remembering the second one makes
      // its next lookup quick.
      rawattr[key] = {it->second, hidden};
      return curattr = it->second;
    }
    rawattr[key] = {attrcount + 1, hidden};
    zitem* item = nullptr;
    dxfnewtextitem(&item, key.c_str());
    // An entry first met on a hidden layer is told apart by a typecode of 0.
    if (hidden) ashdr(item)->typecode = 0;
    attrs.append(item);
    ++attrcount;
    attrindex.emplace(text, attrcount);
    return curattr = attrcount;
  }

  int attrindexof(entity* e, bool ltypeonly = false) {
    (void)ltypeonly;
    // The layer may be replaced here, so this comes before the lookup of the layer record.
    papertwin(e);
    e->hidden = 0;
    const layerrec* l = findlayer(e->layer);
    if (l != nullptr && ghiddenoption != 0) e->hidden = l->hidden;
    if (std::strcmp(e->ltype, "BYLAYER") == 0) curltype = l != nullptr ? l->ltype : "CONTINUOUS";
    else if (std::strcmp(e->ltype, "BYBLOCK") == 0) curltype = blockltype;
    else curltype = e->ltype;
    // A layer missing from the table counts as colour 7 and CONTINUOUS. For an entity in colour 0
    // of a block whose header gave colour 3, curcolour becomes 3.
    if (e->colour == 256) curcolour = l != nullptr ? l->colour : 7;
    else if (e->colour == 0) curcolour = blockcolour;
    else curcolour = e->colour;
    pen = 2;
    return lookupattr(e->layer, e->hidden != 0);
  }

  int blockattrindex(entity* e) {
    papertwin(e);
    // Works like attrindexof for the block's own header, and leaves its result as the colour that
    // the block's BYBLOCK entities take afterwards. It has to run before the first of them is
    // read.
    const layerrec* l = findlayer(e->layer);
    if (std::strcmp(e->ltype, "BYLAYER") == 0 || std::strcmp(e->ltype, "BYBLOCK") == 0) {
      curltype = l != nullptr ? l->ltype : "CONTINUOUS";
      blockltype = curltype;
    } else {
      curltype = e->ltype;
    }
    if (e->colour == 256 || e->colour == 0) {
      curcolour = l != nullptr ? l->colour : 7;
      blockcolour = curcolour;
    } else {
      curcolour = blockcolour = e->colour;
    }
    pen = 2;
    return lookupattr(e->layer, false);
  }

  // Resolves a complete record; false when it lies on a hidden layer.
  bool resolve(entity* e) {
    // Callers test the completeness of the record first and call this last, so a cut record adds
    // no attribute entry.
    attrindexof(e);
    return e->hidden == 0;
  }

  // -------------------------------------------------------------- fonts
  void stylefonts() {
    // Run right after the tables: texts ask for a font's number by name and find it only if the
    // font is in the list by then.
    for (const stylerec& s : styles) {
      const char* name;
      float h, w;
      dxffontmap(s.font.c_str(), &name, &h, &w);
      dxfaddfont(fonts, name);
    }
  }
  std::string stylefontfile(const std::string& style) {
    for (const stylerec& s : styles)
      if (s.name == style) return s.font;
    return "txt";
  }

  // -------------------------------------------------------------- item makers
  zitem* segment(float x1, float y1, float x2, float y2, float bulge, int mark) {
    // The bulge bends the segment into an arc, 0 keeps it straight. Both points may be equal,
    // which the polyline readers use for a single vertex. The attribute number and pen are those
    // of the entity resolved last.
    zitem* item = nullptr;
    dxfnewlineitem(x1, y1, x2, y2, pen, &item, curattr, bulge);
    ashdr(item)->itemnum = static_cast<uint16_t>(mark);
    return item;
  }

  // An outline section named prefix + counter, holding the segments.
  void outline(itemlist* out, const char* prefix, int mark, itemlist* segs) {
    char name[32];
    std::snprintf(name, sizeof name, "%s", prefix);
    dxfappendnumber(name, ++namecounter);
    zitem* sec = nullptr;
    dxfnewsectionitem(&sec, name, 1000);
    ashdr(sec)->itemnum = static_cast<uint16_t>(mark);
    // dxfnewsectionitem makes the opening marker with its end marker linked behind it. The
    // segments go between the two, so the end is kept aside while they are linked in.
    zitem* end = sec->next;
    sec->next = segs->take();
    itemlist l;
    l.append(sec);
    l.append(end);
    out->append(l.take());
  }

  // -------------------------------------------------------------- entities
  void readline(entity* e, bool dimblock, itemlist* out) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Counts the coordinate groups. Exactly four have to come: a missing one and a repeated one
    // both drop the line.
    int n = 0;
    readrecord(e, [&] {
      switch (g.code) {
        case 10: x1 = g.f * factor; ++n; break;
        case 20: y1 = g.f * factor; ++n; break;
        case 11: x2 = g.f * factor; ++n; break;
        case 21: y2 = g.f * factor; ++n; break;
        default: break;
      }
    });
    if (!msgok()) return;
    if (dimblock) e->colour = 20;
    // The attribute combination counts even when the line is incomplete.
    attrindexof(e);
    if (n != 4 || e->hidden != 0) return;
    // The points of a LINE are drawing coordinates in DXF, so its extrusion is not applied, unlike
    // that of arcs, polylines and texts.
    out->append(segment(x1, y1, x2, y2, 0.0f, e->paper == 1 ? 1 : 0));
  }

  void readarc(entity* e, bool circle, itemlist* out) {
    float cx = 0, cy = 0, r = 0, a1 = 0, a2 = 0;
    int n = 0;
    readrecord(e, [&] {
      switch (g.code) {
        case 10: cx = g.f * factor; ++n; break;
        case 20: cy = g.f * factor; ++n; break;
        case 30: e->elevation = g.f * factor; break;
        case 40: r = g.f * factor; ++n; break;
        // The angles count towards completeness for an ARC only; a CIRCLE is complete with its
        // centre and radius.
        case 50: a1 = g.f; if (!circle) ++n; break;
        case 51: a2 = g.f; if (!circle) ++n; break;
        default: break;
      }
    });
    if (!msgok() || n != (circle ? 3 : 5) || !resolve(e)) return;
    const int mark = e->paper == 1 ? 1 : 0;
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* l = asline(item);
    l->itemnum = static_cast<uint16_t>(mark);
    l->typecode = static_cast<int16_t>(curattr);
    l->pointage = static_cast<int16_t>(pen);
    zgeomline& gl = l->geom;
    if (circle) {
      gl.radius = std::fabs(r);
      // A full circle starts and ends at its lowest point, and its sweep alone tells it from an
      // arc of no length.
      gl.startx = gl.endx = cx;
      gl.starty = gl.endy = cy - gl.radius;
      gl.centrex = cx;
      gl.centrey = cy;
      gl.sweep = 6.2831855f;
      gl.length = gl.radius * 6.2831855f;
    } else {
      bool reverse = false;
      // A negative radius swaps the angles and turns the finished arc round, so the shape is built
      // with a positive radius and a positive sweep and only its direction differs.
      if (r < 0.0f) {
        std::swap(a1, a2);
        r = -r;
        reverse = true;
      }
      float sweep = a2 - a1;
      // An arc runs anticlockwise and may cross the zero direction: from 350 to 10 degrees the
      // difference is -340, and adding 360 gives the sweep of 20.
      if (a1 > a2) sweep += 360.0f;
      const float s = a1 * kDegToRad, t = a2 * kDegToRad;
      gl.radius = r;
      gl.startx = cx + r * std::cos(s);
      gl.starty = cy + r * std::sin(s);
      gl.endx = cx + r * std::cos(t);
      gl.endy = cy + r * std::sin(t);
      gl.centrex = cx;
      gl.centrey = cy;
      gl.sweep = sweep * kDegToRad;
      gl.length = r * gl.sweep;
      if (reverse) reversegeomline(&gl);
    }
    itemlist items;
    items.append(item);
    // An arc is given in object coordinates and has to be turned onto the drawing plane. Under a
    // tilted extrusion one arc can become several pieces.
    applyocs(*e, &items);
    out->append(items.take());
  }

  void readellipse(entity* e, itemlist* out) {
    float cx = 0, cy = 0, mx = 0, my = 0, mz = 0, ratio = 0, p1 = 0, p2 = 0;
    int n = 0;
    readrecord(e, [&] {
      switch (g.code) {
        case 10: cx = g.f * factor; ++n; break;
        case 20: cy = g.f * factor; ++n; break;
        case 11: mx = g.f * factor; ++n; break;
        case 21: my = g.f * factor; ++n; break;
        case 31: mz = g.f * factor; break;
        case 40: ratio = g.f; ++n; break;
        case 41: p1 = g.f; ++n; break;
        case 42: p2 = g.f; ++n; break;
        default: break;
      }
    });
    if (!msgok() || n != 7 || !resolve(e)) return;
    const float a = std::sqrt(mx * mx + my * my + mz * mz);
    // An ellipse runs from its start parameter to its end the positive way
    // round its normal: an end below the start goes on past a full turn.
    float sweep = p2 - p1;
    // Refused before the correction below, which would otherwise work on a number of turns without
    // meaning.
    if (!std::isfinite(sweep) || std::fabs(sweep) > 100.0f) return;
    // From 5 to 1 the difference is -4; one full turn added gives about 2.283, so the curve passes
    // the zero parameter.
    if (sweep < 0.0f) sweep += 6.2831855f * std::ceil(-sweep / 6.2831855f);
    // A major axis of length zero would be divided by below, and a sweep of zero draws nothing.
    if (!(a > 0.0f) || !std::isfinite(a) || sweep == 0.0f || sweep > 6.2831855f + 0.0001f) return;
    p2 = p1 + sweep;
    // The pieces the core's ellipse step rule gives for a deviation of 0.05.
    float step = 0.0f;
    int pieces = 0;
    iellipsedt_impl(a, sweep, 1.0f, ratio, 0.05f, &step, &pieces);
    if (pieces < 1) return;
    // Each piece is rebuilt through three mapped points: a piece of a
    // quarter turn or more (a whole near-circular ellipse is one piece by
    // the rule) would start and end too close to fix its circle.
    pieces = std::max(pieces, static_cast<int>(std::ceil(sweep / (kPi / 2.0f) - 1e-4f)));
    // Bounds the number of items a single entity can make.
    if (pieces > 720) pieces = 720;
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* l = asline(item);
    l->itemnum = static_cast<uint16_t>(e->paper == 1 ? 1 : 0);
    l->typecode = static_cast<int16_t>(curattr);
    l->pointage = static_cast<int16_t>(pen);
    // The piece is first laid out as a circle arc of the major radius about the origin, with the
    // parameters as its angles. The transform below squeezes it to the ellipse and moves it to its
    // centre.
    l->geom.radius = a;
    l->geom.startx = a * std::cos(p1);
    l->geom.starty = a * std::sin(p1);
    l->geom.endx = a * std::cos(p2);
    l->geom.endy = a * std::sin(p2);
    l->geom.sweep = sweep;
    l->geom.length = a * std::fabs(sweep);
    // The centre and the major axis are drawing coordinates; the minor axis
    // is the normal across the major one, so a normal pointing away (a
    // mirrored ellipse) turns the other way.
    double nx = e->ext[0], ny = e->ext[1], nz = e->ext[2];
    const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A normal without a usable length is taken as the z axis.
    if (!(nl >= 1e-6) || !std::isfinite(nl)) {
      nx = 0;
      ny = 0;
      nz = 1;
    } else {
      nx /= nl;
      ny /= nl;
      nz /= nl;
    }
    // The cross product of normal and major axis, shortened by the ratio. With normal (0,0,1),
    // major axis (10,0) and ratio 0.5 the minor axis is (0,5), and the transform keeps x and
    // halves y.
    const double vx = (ny * mz - nz * my) * ratio, vy = (nz * mx - nx * mz) * ratio;
    const ztransform_tag t = {cx, cy, mx / a, static_cast<float>(vx / a), my / a, static_cast<float>(vy / a)};
    transformarcpieces(&t, pieces, &item);
    itemlist items;
    items.append(item);
    out->append(items.take());
  }

  // A spline known by the points it passes through: the cubic through them
  // that bends smoothly at every point (its pieces meet with the same first
  // and second derivative), parameterised by the chord lengths, as Bezier
  // items in file order. An end tangent given in the file fixes the
  // direction there; else the curve runs out straight. Degree 1 joins the
  // points with straight pieces. Points that repeat the one before are
  // passed over.
  void fitspline(const entity& e, int degree, const std::vector<double>& fx, const std::vector<double>& fy,
                 const double* starttangent, const double* endtangent, itemlist* out) {
    std::vector<double> px, py;
    for (size_t i = 0; i < fx.size(); ++i) {
      if (!std::isfinite(fx[i]) || !std::isfinite(fy[i])) return;
      // Two equal neighbours would give a chord of length zero, by which the slopes below are
      // divided.
      if (!px.empty() && std::hypot(fx[i] - px.back(), fy[i] - py.back()) <= 1e-6) continue;
      px.push_back(fx[i]);
      py.push_back(fy[i]);
    }
    const size_t n = px.size();
    if (n < 2) return;
    std::vector<double> h(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) h[i] = std::hypot(px[i + 1] - px[i], py[i + 1] - py[i]);
    // Derivatives at the points: the tridiagonal system of the C2 cubic.
    std::vector<double> dx(n, 0.0), dy(n, 0.0);
    // Gives the direction of a tangent as a unit vector, or false for none or one too short to
    // have a direction; the end then counts as free.
    auto unit = [](const double* t, double* ux, double* uy) {
      const double l = t != nullptr ? std::hypot(t[0], t[1]) : 0.0;
      if (!(l > 1e-12) || !std::isfinite(l)) return false;
      *ux = t[0] / l;
      *uy = t[1] / l;
      return true;
    };
    if (degree > 1) {
      std::vector<double> a(n, 0.0), b(n, 0.0), c(n, 0.0), rx(n, 0.0), ry(n, 0.0);
      double ux = 0, uy = 0;
      if (unit(starttangent, &ux, &uy)) {
        // The first equation only states the derivative. A unit vector fits because the parameter
        // runs by chord length, at about one unit of length for each unit of parameter.
        b[0] = 1.0;
        rx[0] = ux;
        ry[0] = uy;
      } else {
        // A free end has no second derivative: twice the first derivative plus the second one
        // equals three times the slope of the first chord.
        b[0] = 2.0;
        c[0] = 1.0;
        rx[0] = 3.0 * (px[1] - px[0]) / h[0];
        ry[0] = 3.0 * (py[1] - py[0]) / h[0];
      }
      // At an inner point the second derivatives of both sides must agree. For points at x 0, 10
      // and 20 the row is 10, 40, 10 with 60 on the right, which derivatives of 1 fulfil.
      for (size_t i = 1; i + 1 < n; ++i) {
        a[i] = h[i];
        b[i] = 2.0 * (h[i - 1] + h[i]);
        c[i] = h[i - 1];
        rx[i] = 3.0 * (h[i] * (px[i] - px[i - 1]) / h[i - 1] + h[i - 1] * (px[i + 1] - px[i]) / h[i]);
        ry[i] = 3.0 * (h[i] * (py[i] - py[i - 1]) / h[i - 1] + h[i - 1] * (py[i + 1] - py[i]) / h[i]);
      }
      const size_t l = n - 1;
      if (unit(endtangent, &ux, &uy)) {
        a[l] = 0.0;
        b[l] = 1.0;
        rx[l] = ux;
        ry[l] = uy;
      } else {
        a[l] = 1.0;
        b[l] = 2.0;
        rx[l] = 3.0 * (px[l] - px[l - 1]) / h[l - 1];
        ry[l] = 3.0 * (py[l] - py[l - 1]) / h[l - 1];
      }
      // Thomas' elimination; the system is diagonally dominant.
      for (size_t i = 1; i < n; ++i) {
        const double m = a[i] / b[i - 1];
        b[i] -= m * c[i - 1];
        rx[i] -= m * rx[i - 1];
        ry[i] -= m * ry[i - 1];
      }
      dx[l] = rx[l] / b[l];
      dy[l] = ry[l] / b[l];
      // Back substitution from the last point to the first. The test comes before the decrement,
      // so the unsigned index ends at 0 without wrapping.
      for (size_t i = l; i-- > 0;) {
        dx[i] = (rx[i] - c[i] * dx[i + 1]) / b[i];
        dy[i] = (ry[i] - c[i] * dy[i + 1]) / b[i];
      }
    }
    const int mark = e.paper == 1 ? 1 : 0;
    itemlist items;
    for (size_t i = 0; i + 1 < n; ++i) {
      double c1x, c1y, c2x, c2y;
      if (degree > 1) {
        // A cubic piece with these end derivatives has its inner control points a third of the
        // interval along them. Neighbouring pieces share the derivative at their common point, so
        // they meet without a corner.
        c1x = px[i] + dx[i] * h[i] / 3.0;
        c1y = py[i] + dy[i] * h[i] / 3.0;
        c2x = px[i + 1] - dx[i + 1] * h[i] / 3.0;
        c2y = py[i + 1] - dy[i + 1] * h[i] / 3.0;
      } else {
        // Control points at the thirds of the chord give a straight Bezier.
        c1x = (2.0 * px[i] + px[i + 1]) / 3.0;
        c1y = (2.0 * py[i] + py[i + 1]) / 3.0;
        c2x = (px[i] + 2.0 * px[i + 1]) / 3.0;
        c2y = (py[i] + 2.0 * py[i + 1]) / 3.0;
      }
      zitem* item = nullptr;
      allocitem(&item, ITEM_BEZIER);
      zbezieritem* bz = asbezier(item);
      bz->itemnum = static_cast<uint16_t>(mark);
      bz->typecode = static_cast<int16_t>(curattr);
      bz->pointage = static_cast<int16_t>(pen);
      bz->p[0] = {static_cast<float>(px[i]), static_cast<float>(py[i])};
      bz->p[1] = {static_cast<float>(c1x), static_cast<float>(c1y)};
      bz->p[2] = {static_cast<float>(c2x), static_cast<float>(c2y)};
      bz->p[3] = {static_cast<float>(px[i + 1]), static_cast<float>(py[i + 1])};
      items.append(item);
    }
    out->append(items.take());
  }

  void readspline(entity* e, itemlist* out, bool inblock) {
    int degree = 0, nknots = 0, ncps = 0, counts = 0, nfits = -1;
    bool bad = false, zerocount = false;
    std::vector<double> xs, ys, zs, knots, weights, fx, fy;
    double tangent[2][2] = {{0, 0}, {0, 0}};
    int tangents[2] = {0, 0};
    readrecord(e, [&] {
      // After a bad value the rest of the record is still read, so the scan stands at the next
      // record; only the recording stops.
      if (bad) return;
      switch (g.code) {
        case 71:
        case 72:
        // The three counts have to come before the knots and control points, since they bound the
        // vectors below; counts tells that all three were seen.
        case 73: {
          const int v = g.i;
          // A spline given by its fit points alone has no knots and no
          // control points: the counts of 0 are kept for the fitting.
          if (v < 0 || (v == 0 && g.code == 71)) {
            bad = true;
            return;
          }
          if (v == 0) zerocount = true;
          if (g.code == 71) degree = v;
          else if (g.code == 72) nknots = v;
          else ncps = v;
          ++counts;
          break;
        }
        case 74:
          // Only the first count is taken, and it is held at 100000 so that a damaged number
          // cannot ask for an endless list.
          if (nfits < 0 && g.i >= 0) nfits = g.i < 100000 ? g.i : 100000;
          break;
        case 11:
        case 21:
          if (nfits > 0) {
            std::vector<double>& v = g.code == 11 ? fx : fy;
            // Fit points are scaled as they are read because fitspline builds its items directly,
            // whereas control points wait for the conversion to scale them.
            if (v.size() < static_cast<size_t>(nfits)) v.push_back(g.f * factor);
          }
          break;
        case 12:
        case 22:
        case 13:
        case 23: {
          // Groups 12 and 22 are the tangent at the start, 13 and 23 the one at the end. The count
          // beside it makes a tangent usable only when both its x and its y came.
          const int end = g.code % 10 == 2 ? 0 : 1;
          tangent[end][g.code < 20 ? 0 : 1] = g.f;
          ++tangents[end];
          break;
        }
        case 10:
        case 20:
        case 30:
        case 40:
        case 41: {
          if (zerocount) break;  // knots of a fit-point spline: not used
          if (counts < 3) {
            bad = true;
            return;
          }
          std::vector<double>& v = g.code == 10   ? xs
                                   : g.code == 20 ? ys
                                   : g.code == 30 ? zs
                                   : g.code == 40 ? knots
                                                  : weights;
          const size_t cap = static_cast<size_t>(g.code == 40 ? nknots : ncps);
          // Coordinates unscaled: the conversion scales what it makes.
          if (v.size() < cap) v.push_back(g.f);
          break;
        }
        default:
          break;
      }
    });
    if (!msgok() || bad || counts != 3) return;
    if (zerocount) {
      // The file must deliver as many fit points as it announced; a shorter list means a damaged
      // record.
      if (nfits < 2 || fx.size() != static_cast<size_t>(nfits) || fy.size() != static_cast<size_t>(nfits)) return;
      if (!resolve(e)) return;
      const double* starttangent = tangents[0] == 2 ? tangent[0] : nullptr;
      const double* endtangent = tangents[1] == 2 ? tangent[1] : nullptr;
      fitspline(*e, degree, fx, fy, starttangent, endtangent, out);
      return;
    }
    const size_t np = static_cast<size_t>(ncps);
    // Each list has to match its announced length; only the weights may be missing altogether. The
    // conversion is given raw pointers and counts, so this is the check it rests on.
    if (knots.size() != static_cast<size_t>(nknots) || xs.size() != np || ys.size() != np || zs.size() != np ||
        (!weights.empty() && weights.size() != np))
      return;
    if (!resolve(e)) return;
    const int mark = e->paper == 1 ? 1 : 0;
    // Weights that are all alike leave the curve polynomial.
    bool rational = false;
    for (double w : weights)
      if (w != weights.front()) rational = true;
    // The structure only points into the vectors above, so they must not change while the
    // conversions run.
    dxfsplinedata data;
    data.degree = degree;
    data.rational = rational;
    data.count = ncps;
    data.x = xs.data();
    data.y = ys.data();
    data.nknots = nknots;
    data.knots = knots.data();
    data.nweights = static_cast<int>(weights.size());
    data.weights = weights.data();
    zitem* made = nullptr;
    int subdiv = 0, status = 0;
    const int result = convertSpline(data, factor, &made, &subdiv, &status);
    // A spline of the drawing itself that came in roughly or not at all is
    // said after the import; a rational one is taken on its weighted curve.
    if (!inblock && (status == kSplineHighDegree || status == kSplineBadKnots)) splinestatus = status;
    char prefix[32];
    // The first call reports a rational curve by its status; the second call asks for it to be
    // made on the weighted curve.
    if (status == kSplineRational) {
      // There is nothing here to break a rational spline up with: its
      // points are taken on the weighted curve instead.
      convertSpline(data, factor, &made, &subdiv, &status, true);
      std::snprintf(prefix, sizeof prefix, "SP");
    } else {
      splinegroupname(result, subdiv, prefix);
    }
    // Degree 1 is no curve: its control polygon, as breaking it up gives.
    if (made == nullptr && degree == 1 && status != kSplineBadKnots &&
        explodelinearspline(data, factor, &made) > 0)
      std::snprintf(prefix, sizeof prefix, "SP");
    if (made == nullptr) return;
    // The conversion knows nothing of attributes, so the attribute number, the pen and the sheet
    // mark are stamped on each piece here.
    for (zitem* item = made; item != nullptr; item = item->next) {
      ashdr(item)->itemnum = static_cast<uint16_t>(mark);
      ashdr(item)->typecode = static_cast<int16_t>(curattr);
      if (item->type == ITEM_BEZIER) asbezier(item)->pointage = static_cast<int16_t>(pen);
      else asline(item)->pointage = static_cast<int16_t>(pen);
    }
    // One group per spline, named by its degree and fit as the drawing
    // import names it.
    itemlist items;
    items.append(made);
    outline(out, prefix, mark, &items);
  }

  struct vertex {
    float x = 0, y = 0, bulge = 0;
    int flags = 0;
  };
  vertex readvertex() {
    // A vertex record carries layer and colour of its own. They are read into a throwaway entity
    // and ignored, as the polyline's attributes hold for the whole outline.
    entity e;
    e.clear();
    vertex v;
    readrecord(&e, [&] {
      switch (g.code) {
        case 10: v.x = g.f * factor; break;
        case 20: v.y = g.f * factor; break;
        case 42: v.bulge = g.f; break;
        case 70: v.flags = g.i; break;
        default: break;
      }
    });
    return v;
  }

  void readpolyline(entity* e, itemlist* out) {
    int n = 0, flags = 0;
    readrecord(e, [&] {
      // Group 66, the mark that vertices follow, has to come exactly once.
      if (g.code == 66) ++n;
      else if (g.code == 70) flags = g.i;
      else if (g.code == 30) e->elevation = g.f * factor;
    });
    if (!msgok() || n != 1 || !resolve(e)) return;
    // Meshes are not drawn. Their vertices are still unread at this point; the dispatch passes
    // over VERTEX and SEQEND records without counting them as left out.
    if (flags == 16 || flags == 32 || flags == 64) return;
    const int mark = e->paper == 1 ? 1 : 0;
    // A polyline without vertices (SEQEND at once) gives nothing.
    bool have = false;
    vertex first;
    while (msgok() && next == "VERTEX") {
      first = readvertex();
      // Bit 16 marks a control point of the frame of a fitted curve, which is not on the outline.
      // Such vertices are skipped here and in the loop below.
      if ((first.flags & 16) == 0) {
        have = true;
        break;
      }
    }
    if (!have || !msgok()) return;
    itemlist segs;
    vertex prev = first;
    int made = 0;
    while (next == "VERTEX" && msgok()) {
      const vertex v = readvertex();
      if (!msgok()) break;
      if (v.flags & 16) continue;
      // A bulge belongs to the vertex where the segment starts, so it is taken from the previous
      // vertex.
      segs.append(segment(prev.x, prev.y, v.x, v.y, prev.bulge, mark));
      ++made;
      prev = v;
    }
    // A failure in the middle of the vertices drops the whole outline, including the segments
    // already built.
    if (!msgok()) {
      segs.clear();
      return;
    }
    // Bit 1 closes the outline: the last vertex is joined to the first with the last vertex's
    // bulge.
    if (made > 0 && (flags & 1)) segs.append(segment(prev.x, prev.y, first.x, first.y, prev.bulge, mark));
    // A single vertex is kept as a segment of no length and does not vanish.
    if (made == 0) segs.append(segment(first.x, first.y, first.x, first.y, 0.0f, mark));
    itemlist items;
    outline(&items, "PL", mark, &segs);
    applyocs(*e, &items);
    out->append(items.take());
  }

  void readlwpolyline(entity* e, itemlist* out) {
    int count = -1, flags = 0;
    std::vector<float> xs, ys, bulges;
    readrecord(e, [&] {
      switch (g.code) {
        case 90:
          // Only a count that comes before the first coordinate is taken. Without one the
          // coordinates are ignored and the record is refused.
          if (xs.empty() && ys.empty() && count < 0) count = g.i;
          break;
        case 10:
          if (count > 0 && xs.size() < static_cast<size_t>(count)) {
            // Each x starts a vertex and adds a bulge of 0 with it, so both lists stay the same
            // length; a group 42 then overwrites the newest bulge.
            xs.push_back(g.f * factor);
            bulges.push_back(0.0f);
          }
          break;
        case 20:
          if (count > 0 && ys.size() < static_cast<size_t>(count)) ys.push_back(g.f * factor);
          break;
        case 42:
          if (!bulges.empty()) bulges.back() = g.f;
          break;
        case 70: flags = g.i; break;
        default: break;
      }
    });
    // Both coordinate lists must reach the announced count, which also guarantees the element that
    // the single-vertex case reads.
    if (!msgok() || count < 1 || xs.size() != static_cast<size_t>(count) || ys.size() != static_cast<size_t>(count))
      return;
    if (!resolve(e)) return;
    const int mark = e->paper == 1 ? 1 : 0;
    itemlist segs;
    const size_t n = xs.size();
    if (n < 2) {
      segs.append(segment(xs[0], ys[0], xs[0], ys[0], 0.0f, mark));
    } else {
      for (size_t i = 1; i < n; ++i) segs.append(segment(xs[i - 1], ys[i - 1], xs[i], ys[i], bulges[i - 1], mark));
    }
    if (flags & 1) segs.append(segment(xs[n - 1], ys[n - 1], xs[0], ys[0], bulges[n - 1], mark));
    itemlist items;
    outline(&items, "PL", mark, &segs);
    applyocs(*e, &items);
    out->append(items.take());
  }

  // SOLID (corner order 1-2-4-3, as DXF gives it), TRACE and 3DFACE.
  void readcorners(entity* e, const char* prefix, int need, itemlist* out) {
    // Corner k takes its x from group 10+k and its y from group 20+k. A trace needs all eight
    // values; the other kinds need the first three corners, and a fourth is optional.
    float x[4] = {0}, y[4] = {0};
    bool have4x = false, have4y = false;
    int n = 0;
    const bool trace = std::strcmp(prefix, "TR") == 0;
    readrecord(e, [&] {
      const int c = g.code;
      if (c >= 10 && c <= 13) {
        x[c - 10] = g.f * factor;
        if (c < 13 || trace) ++n;
        else have4x = true;
      } else if (c >= 20 && c <= 23) {
        y[c - 20] = g.f * factor;
        if (c < 23 || trace) ++n;
        else have4y = true;
      } else if (c == 30) {
        e->elevation = g.f * factor;
      }
    });
    if (!msgok() || n != need || !resolve(e)) return;
    if (!trace) {
      // A missing fourth corner falls on the third, and the figure is then drawn as a triangle.
      if (!have4x) x[3] = x[2];
      if (!have4y) y[3] = y[2];
    }
    const int mark = e->paper == 1 ? 1 : 0;
    itemlist segs;
    if (trace) {
      for (int k = 0; k < 4; ++k) segs.append(segment(x[k], y[k], x[(k + 1) % 4], y[(k + 1) % 4], 0.0f, mark));
    } else if (x[3] == x[2] && y[3] == y[2]) {
      segs.append(segment(x[0], y[0], x[1], y[1], 0.0f, mark));
      segs.append(segment(x[1], y[1], x[2], y[2], 0.0f, mark));
      segs.append(segment(x[2], y[2], x[0], y[0], 0.0f, mark));
    } else {
      // A SOLID's third and fourth corners are given crosswise: 1-2-4-3
      // goes round its outline. A face's corners follow its outline.
      const int order[4] = {0, 1, std::strcmp(prefix, "SO") == 0 ? 3 : 2, std::strcmp(prefix, "SO") == 0 ? 2 : 3};
      for (int k = 0; k < 4; ++k) {
        const int a = order[k], b = order[(k + 1) % 4];
        segs.append(segment(x[a], y[a], x[b], y[b], 0.0f, mark));
      }
    }
    itemlist items;
    outline(&items, prefix, mark, &segs);
    applyocs(*e, &items);
    out->append(items.take());
  }

  void readviewport(entity* e) {
    float cx = 0, cy = 0, h = 0;
    int n = 0, id = 0;
    float tx = 0, ty = 0, vh = 0, vcx = 0, vcy = 0;
    // The view of a viewport is not in its plain groups but in the extended data named ACAD, after
    // the marker MVIEW and inside braces. The state follows these steps, and 4 means that the
    // outer brace was closed.
    int state = 0;  // 1 after ACAD, 2 after MVIEW, 3 inside the braces
    int pos = 0, depth = 0;
    for (;;) {
      const int c = in.readgroup(&g);
      if (c <= 0) break;
      if (iscommon(c)) {
        commongroup(e);
        continue;
      }
      if (state == 3) {
        if (c == 1002) {
          if (g.t[0] == '{') ++depth;
          else if (g.t[0] == '}' && --depth == 0) state = 4;
          continue;
        }
        // Values are known by their position in the outer braces alone, so each group there
        // advances the position, fitting or not. Nested braces hold the lists of frozen layers and
        // are passed over.
        if (depth == 1 && pos < 30) {
          static const int expect[30] = {1070, 1010, 1020, 1030, 1010, 1020, 1030, 1040, 1040, 1040,
                                         1040, 1040, 1040, 1040, 1070, 1070, 1070, 1070, 1070, 1070,
                                         1070, 1070, 1040, 1040, 1040, 1040, 1040, 1040, 1040, 1070};
          if (c == expect[pos]) {
            // Positions 1 and 2 are the view's target point, 8 its height and 9 and 10 its centre;
            // a value is used only if its group code is the expected one.
            if (pos == 1) tx = g.f * factor;
            else if (pos == 2) ty = g.f * factor;
            else if (pos == 8) vh = g.f * factor;
            else if (pos == 9) vcx = g.f * factor;
            else if (pos == 10) vcy = g.f * factor;
          }
          ++pos;
        }
        continue;
      }
      switch (c) {
        case 10: cx = g.f * factor; ++n; break;
        case 20: cy = g.f * factor; ++n; break;
        case 30: ++n; break;
        case 40: ++n; break;
        case 41: h = g.f * factor; ++n; break;
        case 69: id = g.i; break;
        case 1001: state = std::strcmp(g.t, "ACAD") == 0 ? 1 : 0; break;
        case 1000: if (state == 1 && std::strcmp(g.t, "MVIEW") == 0) state = 2; break;
        case 1002:
          if (state == 2 && g.t[0] == '{') {
            state = 3;
            depth = 1;
          }
          break;
        default: break;
      }
    }
    endrecord();
    if (!msgok() || n != 5) return;
    attrindexof(e);
    // Viewport 1 is the sheet itself. It only arms the flag; the first complete viewport after it
    // with a height gives the transform and clears the flag, so later ones change nothing.
    if (id == 1) {
      viewportflag = 1;
    } else if (viewportflag != 0 && h != 0.0f) {
      // Model units per sheet unit: a view 500 high shown in a window 250 high gives 2. The shift
      // is chosen so that the window's centre lands on the view's centre.
      const float s = vh / h;
      paperxform = {tx - cx * s + vcx, ty - cy * s + vcy, s, 0, 0, s};
      viewportflag = 0;
    }
  }

  // -------------------------------------------------------------- texts
  // An ATTRIB's vertical justification is its group 74: its 73 is the
  // length of its field.
  void readtext(entity* e, bool attrib, itemlist* out) {
    const int vertical = attrib ? 74 : 73;
    std::string text;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, h = 0, rot = 0, width = 1, oblique = 0;
    int hj = 0, vj = 0, n = 0;
    std::string style = "STANDARD";
    readrecord(e, [&] {
      switch (g.code) {
        case 1: text = g.t; ++n; break;
        case 10: x1 = g.f * factor; ++n; break;
        case 20: y1 = g.f * factor; ++n; break;
        case 30: e->elevation = g.f * factor; break;
        case 40: h = g.f * factor; ++n; break;
        case 11: x2 = g.f * factor; break;
        case 21: y2 = g.f * factor; break;
        case 50: rot = g.f; break;
        case 41: width = g.f; break;
        case 51: oblique = g.f; break;
        case 7: style = g.t; break;
        case 72: hj = g.i; break;
        // The vertical code differs between TEXT and ATTRIB, so it cannot be a case label and is
        // compared here.
        default:
          if (g.code == vertical) vj = g.i;
          break;
      }
    });
    if (!msgok() || n != 4 || !resolve(e)) return;
    if (dxfisblank(text.c_str())) return;
    char buf[kText];
    std::snprintf(buf, sizeof buf, "%s", text.c_str());
    dxftranslatetext(buf);
    const char* fname;
    float hf, wf;
    dxffontmap(stylefontfile(style).c_str(), &fname, &hf, &wf);
    // The number kept when the mapped font is not found in the list.
    int font = 41;
    dxffontnumber(*fonts, fname, &font);
    const float angle = rot * kDegToRad;
    const float H = h * hf;
    int j = 0;
    float m = 0, l = 0;
    // j is the anchor position, 0 to 8 by rows from the top left, and m and l are shifts across
    // and along the text. Vertical code 0 is the baseline, 1 the bottom, 2 the middle and 3 the
    // top.
    switch (vj) {
      case 0:
        m = -0.35f * H;
        if (hj >= 0 && hj <= 2) j = hj + 6;
        else if (hj == 4) {
          j = 4;
          m = 0;
        } else j = 6;
        break;
      case 1: j = hj + 6; break;
      case 2: j = hj + 3; break;
      case 3: m = 0.35f * H; j = hj; break;
      default: j = 6; break;
    }
    if (hj == 0 || hj == 3 || hj == 5) l = -0.25f * H;
    else if (hj == 2) l = 0.25f * H;
    // An odd pair of codes can lead outside the nine positions, for example horizontal 4 with
    // vertical 1; it falls back to 0.
    if (j < 0 || j > 8) j = 0;
    float px = x2, py = y2;
    // The second point is the anchor of an aligned text. Plain left baseline text has only the
    // first point, and with codes 3 and 5 the first point is the start.
    if ((hj == 0 && vj == 0) || hj == 3 || hj == 5) {
      px = x1;
      py = y1;
    }
    // The shifts are turned with the text. A plain text of height 10 at (100,50) has l -2.5 and m
    // -3.5, and its anchor comes to (97.5,46.5).
    px += l * std::cos(angle) - m * std::sin(angle);
    py += l * std::sin(angle) + m * std::cos(angle);
    zitem* item = nullptr;
    allocitem(&item, ITEM_TEXT);
    ztextitem* t = astext(item);
    t->itemnum = static_cast<uint16_t>(e->paper == 1 ? 1 : 0);
    t->typecode = static_cast<int16_t>(curattr);
    // Position and font share one number: position 6 with font 41 is stored as 6041.
    t->justify = static_cast<int16_t>(j * 1000 + font);
    t->cell.size = H;
    t->cell.angle = angle;
    t->cell.slant = oblique * kDegToRad;
    t->cell.anchorx = px;
    t->cell.anchory = py;
    t->widthscale = width * wf;
    makelongstr(buf, static_cast<int>(std::strlen(buf)), &t->text);
    itemlist items;
    items.append(item);
    applyocs(*e, &items);
    out->append(items.take());
  }

  // The text of an MTEXT without its inline format codes, paragraphs as
  // line breaks ("{nl}"), stacked fractions as "a/b", code points and the
  // double-byte codes in the core's code page; the first font code gives
  // the font name and its bold and italic flags. Plain semicolons and
  // braces written with a backslash are text.
  static bool parsemtext(std::string* text, std::string* font, int* bold, int* italic) {
    const std::string s = *text;
    std::string out;
    bool gotfont = false;
    // Writes a code point as UTF-8 and converts it to the core's code page. Zero and values beyond
    // the Unicode range add nothing.
    auto codepoint = [&](unsigned cp) {
      std::string u;
      if (cp == 0 || cp > 0x10FFFF) return;
      if (cp < 0x80) {
        u += static_cast<char>(cp);
      } else if (cp < 0x800) {
        u += static_cast<char>(0xC0 | (cp >> 6));
        u += static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        u += static_cast<char>(0xE0 | (cp >> 12));
        u += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        u += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        u += static_cast<char>(0xF0 | (cp >> 18));
        u += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        u += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        u += static_cast<char>(0x80 | (cp & 0x3F));
      }
      out += qb::fromutf8(u);
    };
    // All digits have to be present and hexadecimal; otherwise the output stays as it was and the
    // caller drops only the backslash and the letter.
    auto hexvalue = [&](size_t at, size_t count, unsigned* v) {
      if (at + count > s.size()) return false;
      unsigned r = 0;
      for (size_t k = at; k < at + count; ++k) {
        const char c = s[k];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        r = r * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                      : std::tolower(c) - 'a' + 10);
      }
      *v = r;
      return true;
    };
    size_t i = 0;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '{' || c == '}') {
        ++i;
        continue;
      }
      if (c != '\\' || i + 1 >= s.size()) {
        // Steps by whole characters. The second byte of a double-byte character can have the value
        // of a backslash or a brace and must not be read as a code.
        const size_t n = qb::charlen(s.c_str() + i, s.c_str() + s.size());
        out.append(s, i, n);
        i += n;
        continue;
      }
      const char k = s[i + 1];
      const size_t semi = s.find(';', i + 2);
      // A code with a value runs to its semicolon. If there is none it takes the rest of the text,
      // so the loop always moves on.
      const size_t end = semi == std::string::npos ? s.size() : semi + 1;
      switch (k) {
        case 'P':
          out += "{nl}";
          i += 2;
          break;
        case '~':
          out += ' ';
          i += 2;
          break;
        case '\\':
        case '{':
        case '}':
          out += k;
          i += 2;
          break;
        // These codes switch something without a value and have no semicolon, so only their two
        // characters go; running to the next semicolon would swallow text.
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': case 'N': case 'X':
          i += 2;
          break;
        case 'U':
        case 'u': {
          unsigned cp = 0;
          if (i + 2 < s.size() && s[i + 2] == '+' && hexvalue(i + 3, 4, &cp)) {
            codepoint(cp);
            i += 7;
          } else {
            i += 2;
          }
          break;
        }
        case 'M':
        case 'm': {
          // \M+nXXXX: a double-byte character of code page n (5 is GB2312).
          unsigned v = 0;
          if (i + 3 < s.size() && s[i + 2] == '+' && hexvalue(i + 4, 4, &v)) {
            // The two bytes are copied as they stand, which is right only if the core works in
            // code page 936; in any other case a question mark takes the character's place.
            if (s[i + 3] == '5' && qb::syscodepage() == 936) {
              out += static_cast<char>(v >> 8);
              out += static_cast<char>(v & 0xFF);
            } else {
              out += '?';
            }
            i += 8;
          } else {
            i += 2;
          }
          break;
        }
        case 'S': {
          // Stacked text: numerator and denominator split by ^, / or #.
          std::string body = s.substr(i + 2, end - (i + 2) - (semi == std::string::npos ? 0 : 1));
          for (char& ch : body)
            if (ch == '^' || ch == '#') ch = '/';
          while (!body.empty() && body.back() == ' ') body.pop_back();
          out += body;
          i = end;
          break;
        }
        case 'f':
        case 'F': {
          // Only the first font code counts, as an item has a single font. Later ones are removed
          // from the text like other codes.
          if (!gotfont) {
            const std::string code = s.substr(i + 2, end - (i + 2) - (semi == std::string::npos ? 0 : 1));
            const size_t bar = code.find('|');
            *font = code.substr(0, bar);
            gotfont = true;
            if (bar != std::string::npos) {
              // The name ends at the first bar and the flags follow: "Arial|b1|i0" gives the name
              // Arial with bold set and italic left at 0.
              for (size_t q = bar; q + 1 < code.size(); ++q) {
                if (code[q] == 'b' && code[q + 1] == '1') *bold = 1;
                if (code[q] == 'i' && code[q + 1] == '1') *italic = 1;
              }
            }
          }
          i = end;
          break;
        }
        default:
          // Height, width, colour, tracking, slant, alignment, paragraph
          // and the other codes that run to their semicolon.
          i = end;
          break;
      }
    }
    *text = out;
    return gotfont;
  }

  void readmtext(entity* e, itemlist* out) {
    std::string text, chunks;
    float x = 0, y = 0, h = 0, rot = 0, dx = 1, dy = 0;
    int attach = 1, n = 0;
    bool direction = false, rotated = false, embedded = false;
    std::string style = "STANDARD";
    readrecord(e, [&] {
      // The embedded object of the newest releases (after group 101) has
      // points and sizes of its own that are not the text's.
      if (embedded) return;
      switch (g.code) {
        case 101: embedded = true; break;
        case 1: text = g.t; ++n; break;
        case 3:
          // A long text comes in pieces of group 3 with its last piece in group 1; they are joined
          // in that order after the record. The limit is tested before adding, so the last piece
          // may go somewhat beyond it.
          if (chunks.size() < 32000) chunks += g.t;
          break;
        case 7: style = g.t; break;
        case 10: x = g.f * factor; ++n; break;
        case 20: y = g.f * factor; ++n; break;
        case 40: h = g.f * factor; ++n; break;
        case 11: dx = g.f; direction = true; break;
        case 21: dy = g.f; direction = true; break;
        case 50: rot = g.f * kDegToRad; rotated = true; break;
        case 71: attach = g.i; break;
        default: break;
      }
    });
    // The reference width (group 41) may be missing: the text then has no
    // width to wrap to, which this reader never uses anyway.
    if (!msgok() || n < 4 || !resolve(e)) return;
    std::string whole = chunks + text;
    if (dxfisblank(whole.c_str())) return;
    std::string fontname;
    int bold = 0, italic = 0;
    const bool hasfont = parsemtext(&whole, &fontname, &bold, &italic);
    whole = dxftranslatelong(whole);
    // Tested a second time, since a text made of nothing but format codes is empty only after they
    // were removed.
    if (dxfisblank(whole.c_str())) return;
    int font = 41;
    float hf = 1, wf = 1;
    if (hasfont) {
      char fontspec[kText + 32];
      // Bold and italic are part of the font's name in the list, so each style of a font gets a
      // number of its own. The font is added first and then looked up.
      std::snprintf(fontspec, sizeof fontspec, "%s|b%d|i%d", fontname.substr(0, 400).c_str(), bold, italic);
      dxfaddfont(fonts, fontspec);
      dxffontnumber(*fonts, fontspec, &font);
    } else {
      const char* fname;
      dxffontmap(stylefontfile(style).c_str(), &fname, &hf, &wf);
      dxffontnumber(*fonts, fname, &font);
    }
    // The nine attachment points are counted by rows from 1, the item's positions from 0:
    // attachment 5, the middle, is stored as position 4.
    if (attach < 1 || attach > 9) attach = 1;
    const float size = h * hf;
    // The direction vector wins over the rotation, as in the drawing.
    float angle = 0.0f;
    // A vector without length gives no direction, and the rotation is used instead.
    if (direction && std::isfinite(dx) && std::isfinite(dy) && (dx != 0.0f || dy != 0.0f)) angle = std::atan2(dy, dx);
    else if (rotated && std::isfinite(rot)) angle = rot;
    const float ox = static_cast<float>((attach - 1) % 3 - 1) * 0.31f * size;
    const float oy = static_cast<float>((attach - 1) / 3 - 1) * 0.35f * size;
    zitem* item = nullptr;
    allocitem(&item, ITEM_TEXT);
    ztextitem* t = astext(item);
    t->itemnum = static_cast<uint16_t>(e->paper == 1 ? 1 : 0);
    t->typecode = static_cast<int16_t>(curattr);
    t->justify = static_cast<int16_t>((attach - 1) * 1000 + font);
    t->cell.size = size;
    t->cell.angle = angle;
    t->cell.anchorx = x + ox * std::cos(angle) - oy * std::sin(angle);
    t->cell.anchory = y + ox * std::sin(angle) + oy * std::cos(angle);
    t->widthscale = wf;
    // makelongstr is given an explicit length, so the text needs no terminator; the cut falls
    // between whole characters.
    if (whole.size() > 32000) whole.resize(qb::wholechars(whole.data(), whole.size(), 32000));
    makelongstr(whole.data(), static_cast<int>(whole.size()), &t->text);
    // The insertion point and the direction are drawing coordinates: the
    // extrusion does not move them.
    out->append(item);
  }

  // -------------------------------------------------------------- inserts
  void readinsert(entity* e, bool dimmark, itemlist* out, bool* valid) {
    std::string name;
    float x = 0, y = 0, sx = 1, sy = 1, rot = 0, colstep = 0, rowstep = 0;
    int n = 0, columns = 1, rows = 1;
    readrecord(e, [&] {
      switch (g.code) {
        case 2: name = g.t; ++n; break;
        case 10: x = g.f * factor; ++n; break;
        case 20: y = g.f * factor; ++n; break;
        case 30: e->elevation = g.f * factor; break;
        case 41: sx = g.f; break;
        case 42: sy = g.f; break;
        case 50: rot = g.f; break;
        case 70: columns = g.i; break;
        case 71: rows = g.i; break;
        case 44: colstep = g.f * factor; break;
        case 45: rowstep = g.f * factor; break;
        default: break;
      }
    });
    *valid = false;
    // An insert on a hidden layer counts as not valid just like an incomplete one, which makes the
    // block that holds it read as empty.
    if (!msgok() || n != 3 || !resolve(e)) return;
    *valid = true;
    // Within the dimension copies of the blocks an insert has to name such a copy too, which
    // carries this suffix.
    if (dimmark) name += "[DIM]";
    // An array insert places the block on a grid of columns and rows, the
    // grid turned with the block; a grid beyond kMaxGrid copies is cut there.
    if (columns < 1) columns = 1;
    if (rows < 1) rows = 1;
    if (!std::isfinite(colstep)) colstep = 0;
    if (!std::isfinite(rowstep)) rowstep = 0;
    // Multiplied in 64 bits, since both counts come from the file and their product can exceed an
    // int.
    const long long want = static_cast<long long>(columns) * rows;
    if (want > kMaxGrid) {
      noteleftout("array insert copies", static_cast<int>(std::min<long long>(want - kMaxGrid, INT32_MAX)));
      if (columns > kMaxGrid) columns = kMaxGrid;
      // 200 columns by 100 rows ask for 20000 copies: the columns stay at 200, the rows become 50,
      // and 10000 copies are reported as left out.
      rows = std::max(1, kMaxGrid / columns);
    }
    const float r = rot * kDegToRad;
    for (int row = 0; row < rows && msgok(); ++row) {
      for (int col = 0; col < columns && msgok(); ++col) {
        const float ox = col * colstep, oy = row * rowstep;
        // The steps are measured along the turned axes of the block, so each offset is rotated
        // before it is added to the insertion point.
        placeinsert(e, name, x + ox * std::cos(r) - oy * std::sin(r), y + ox * std::sin(r) + oy * std::cos(r), sx,
                    sy, r, out);
      }
    }
  }

  void placeinsert(entity* e, const std::string& name, float x, float y, float sx, float sy, float r,
                   itemlist* out) {
    const int mark = e->paper == 1 ? 1 : 0;
    // Scales, then turns, then shifts. The block's base point does not appear here because its
    // items were already moved by it when the block was read.
    ztransform_tag t = {x, y, sx * std::cos(r), -sy * std::sin(r), sx * std::sin(r), sy * std::cos(r)};
    if (e->ext[2] != 1.0f) {
      const ztransform_tag o = ocsxform(e->ext, e->elevation);
      ztransform_tag m;
      // The first transform is applied first: the insert is placed in object coordinates and the
      // result is then brought onto the drawing plane.
      iaddtrans_impl(t, o, &m);
      t = m;
    }
    auto it = blockbyname.find(name);
    block* b = it != blockbyname.end() ? it->second : nullptr;
    const int kind = classify(t);
    // A name that no block has is shown as a text at the insertion point, so the gap can be seen
    // in the drawing.
    if (b == nullptr) {
      zitem* item = nullptr;
      dxfnewtextitem(&item, name.c_str());
      ztextitem* ti = astext(item);
      ti->itemnum = static_cast<uint16_t>(mark);
      // The name shows in the INSERT's own layer, line type and colour.
      ti->typecode = static_cast<int16_t>(curattr);
      // Bottom left in the first font of the list, as the import reads texts.
      ti->justify = 6 * 1000 + 41;
      ti->cell.anchorx = x;
      ti->cell.anchory = y;
      out->append(item);
      return;
    }
    // There is nothing to expand at this point, so a line of no length marks the place.
    if (b->items == nullptr && kind != 0) {
      zitem* item = nullptr;
      dxfnewlineitem(x, y, x, y, 0, &item, 0, 0.0f);
      ashdr(item)->itemnum = static_cast<uint16_t>(mark);
      ++namecounter;
      out->append(item);
      return;
    }
    char secname[32] = {0};
    // A reference is used only for transforms that keep circles. For the others the block's items
    // are copied, transformed one by one and wrapped in a section of their own.
    if (kind != 0) {
      std::snprintf(secname, sizeof secname, "BL");
      dxfappendnumber(secname, ++namecounter);
      zitem* copy = copyblock(b->items);
      if (copy == nullptr) return;
      itemlist body;
      body.append(copy);
      transformitems(&body, t);
      zitem* sec = nullptr;
      dxfnewsectionitem(&sec, secname, 1000);
      ashdr(sec)->itemnum = static_cast<uint16_t>(mark);
      zitem* end = sec->next;
      sec->next = body.take();
      itemlist l;
      l.append(sec);
      l.append(end);
      out->append(l.take());
      return;
    }
    std::snprintf(secname, sizeof secname, "INC");
    dxfappendnumber(secname, ++namecounter);
    zitem* sec = newsectionitem();
    zsectionitem* si = assection(sec);
    // The name field is ten characters padded with blanks and has no terminator.
    std::memset(si->name, ' ', sizeof si->name);
    std::memcpy(si->name, secname, std::strlen(secname) < 10 ? std::strlen(secname) : 10);
    si->typecode = 0;
    si->include = 1;
    si->itemnum = static_cast<uint16_t>(mark);
    // Limits turned inside out stand for an empty extent, so the first real coordinate replaces
    // them.
    si->extent = {1e20f, -1e20f, 1e20f, -1e20f};
    // The design name goes in, not the block's name: the two differ when the name was cleaned or
    // numbered, and the design is found by the former.
    std::snprintf(si->u.filename, sizeof si->u.filename, "%s", b->design.c_str());
    si->placement = t;
    // This count turns the block into a design at the end of the import.
    ++b->includes;
    out->append(sec);
  }

  static zitem* icopyitemlist_copy(const zitem* list, zitem** tail) {
    zitem* head = nullptr;
    zitem** link = &head;
    *tail = nullptr;
    for (const zitem* i = list; i != nullptr; i = i->next) {
      zitem* c = icopyitem_impl(i);
      // An item that cannot be copied is left out and the chain stays whole. The tail stays null
      // when nothing was copied.
      if (c == nullptr) continue;
      c->next = nullptr;
      *link = c;
      *tail = c;
      link = &c->next;
    }
    return head;
  }

  // -------------------------------------------------------------- leaders, dimensions
  void readleader(entity* e, itemlist* out) {
    std::string style = "STANDARD";
    std::vector<float> xs, ys;
    readrecord(e, [&] {
      switch (g.code) {
        case 3: style = g.t; break;
        // The first 50 points are kept. x and y are limited separately, and the shorter list
        // decides how many points are used.
        case 10: if (xs.size() < 50) xs.push_back(g.f * factor); break;
        case 20: if (ys.size() < 50) ys.push_back(g.f * factor); break;
        default: break;
      }
    });
    if (!msgok() || xs.size() < 2 || !resolve(e)) return;
    const dimstyle& ds = finddimstyle(style);
    const size_t nv = xs.size() < ys.size() ? xs.size() : ys.size();
    itemlist items;
    for (size_t i = 1; i < nv; ++i) {
      zitem* item = nullptr;
      allocitem(&item, ITEM_ARROW);
      zarrowitem* a = asarrow(item);
      a->itemnum = static_cast<uint16_t>(e->paper == 1 ? 1 : 0);
      a->typecode = static_cast<int16_t>(curattr);
      a->start = {xs[i], ys[i]};
      // Each arrow runs from a point back to the one before it, so the head of the first piece
      // lands on the leader's first point; the other pieces have a head size of 0. Prepending
      // leaves the last piece at the front of the list.
      a->end = {xs[i - 1], ys[i - 1]};
      a->headsize = i == 1 ? ds.dimasz : 0.0f;
      a->headflags = 1;
      items.prepend(item);
    }
    out->append(items.take());
  }

  struct dimrec {
    std::string blockname, style, text;
    float p[7][2] = {{0}};  // 10, 11, 12, 13, 14, 15, 16
    float rot = 0, textrot = 0;
    int type = 0;
    bool useoverride = false;
  };

  // Looks for a height in the named style first, then in the first text of the dimension's block,
  // then in the header. A height of 0 counts as none at each step.
  float dimtextheight(const dimrec& d) {
    for (const dimstyle& s : dimstyles) {
      if (s.name == d.style) {
        if (s.dimtxt != 0.0f) {
          const float h = s.dimtxt * (s.dimscale != 0.0f ? s.dimscale : hdr.dimscale) * factor;
          if (h != 0.0f) return h;
        }
        break;
      }
    }
    auto it = blockbyname.find(d.blockname);
    if (it != blockbyname.end()) {
      for (zitem* i = it->second->items; i != nullptr; i = i->next) {
        if (i->type == ITEM_TEXT) {
          if (astext(i)->cell.size != 0.0f) return astext(i)->cell.size;
          break;
        }
      }
    }
    return hdr.dimtext;
  }

  void readdimension(entity* e, bool usetextsalways, itemlist* out) {
    dimrec d;
    int n = 0;
    // A definition point with a z value means a dimension out of the drawing plane, which is not
    // built.
    bool flat = true;
    readrecord(e, [&] {
      const int c = g.code;
      // The suffix leads to the dimension copy of the block, the one read for the use of
      // dimensions.
      if (c == 2) d.blockname = std::string(g.t) + "[DIM]";
      else if (c == 3) d.style = g.t;
      else if (c == 1) d.text = g.t;
      else if (c >= 10 && c <= 16) {
        d.p[c - 10][0] = g.f * factor;
        if (c == 10 || c == 11) ++n;
      } else if (c >= 20 && c <= 26) {
        d.p[c - 20][1] = g.f * factor;
        if (c == 20 || c == 21) ++n;
      } else if (c >= 30 && c <= 36) {
        if (g.f != 0.0f) flat = false;
      } else if (c == 50) d.rot = g.f;
      else if (c == 53) d.textrot = g.f;
      else if (c == 70) d.type = g.i;
      else if (c == 1000 && std::strncmp(g.t, "DSTYLE", 6) == 0) {
        // The overrides start from the style in force: the named one, else
        // the first of the table.
        overrides = finddimstyle(d.style);
        // Overrides come in pairs: a group 1070 with the style's group number, then the value,
        // whose own group code varies. The value is therefore parsed again from the raw text
        // according to the field it goes to. The closing brace ends the list.
        for (;;) {
          const int k = in.readgroup(&g);
          if (k < 0) return;
          if (k == 1002 && g.t[0] == '}') break;
          if (k != 1070) continue;
          const int var = g.i;
          const int v = in.readgroup(&g);
          if (v < 0) return;
          if (std::string* s = overrides.textfield(var)) *s = g.t;
          else if (float* f = overrides.floatfield(var)) {
            float val = 0;
            if (parsefloat(g.t, &val)) *f = val;
          } else if (int* iv = overrides.intfield(var)) {
            int val = 0;
            if (parseint(g.t, &val)) *iv = val;
          }
        }
        d.useoverride = true;
      }
    });
    if (!msgok() || n != 4 || !flat || e->ext[0] != 0.0f || e->ext[1] != 0.0f || !resolve(e)) return;
    // Inside a block the texts of the dimension's block are used whatever the option says.
    makedimension(e, d, usetextsalways ? 0 : dimtextoption, out);
  }

  static float dist(const float* a, const float* b) { return lengthof(a[0] - b[0], a[1] - b[1]); }

  void makedimension(entity* e, dimrec& d, int textoption, itemlist* out) {
    const int mark = e->paper == 1 ? 1 : 0;
    // Degenerate definition points: the dimension is its block's drawing.
    bool degenerate = true;
    for (int k : {0, 3, 4, 5, 6})
      if (std::fabs(d.p[k][0] - d.p[k][1]) > 0.005f) degenerate = false;
    if (degenerate && !d.blockname.empty() && d.blockname != "[DIM]") {
      auto it = blockbyname.find(d.blockname);
      if (it != blockbyname.end() && it->second->items != nullptr) {
        out->append(copyblock(it->second->items));
        return;
      }
    }
    int font = 41;
    dxffontnumber(*fonts, "Helvetica", &font);
    const float w = dimtextheight(d);
    // The kind without its flag bits 32, 64 and 128: 160 is a linear dimension, and 70 is an
    // ordinate one with bit 64 set.
    const int k = d.type & ~(32 | 64 | 128);
    float* p10 = d.p[0];
    float* p11 = d.p[1];
    float* p13 = d.p[3];
    float* p14 = d.p[4];
    float* p15 = d.p[5];
    float* p16 = d.p[6];
    zcoord_tag a{}, b{}, gp{}, hp{};
    float measured = 0.0f;
    int kind = 0;
    int ordinate = 0;
    float textrot = d.textrot;
    // The foot of p on the line through o at the angle th; this drops the measured points onto the
    // dimension line.
    auto project = [](const float* p, const float* o, float th) {
      const float cx = std::cos(th), sy = std::sin(th);
      const float t = (p[0] - o[0]) * cx + (p[1] - o[1]) * sy;
      return zcoord_tag{o[0] + t * cx, o[1] + t * sy};
    };
    // The point at distance t from the vertex in the direction of p. If p lies on the vertex there
    // is no direction, and the vertex itself is returned.
    auto toward = [](const zcoord_tag& v, const float* p, float t) {
      const float dx = p[0] - v.x, dy = p[1] - v.y;
      const float l = lengthof(dx, dy);
      if (l == 0.0f) return v;
      return zcoord_tag{v.x + dx / l * t, v.y + dy / l * t};
    };
    // Keeps the arc at least a text height w away from the ends of the arms at P and B. With w 4,
    // P 20 and B 40, a wish of 18 becomes 16 and 21 becomes 24, while 38 comes too near to B and
    // becomes 44.
    auto radius = [&](float P, float B, float D) {
      if (D < w) D = w;
      float t;
      if (P - w <= D && D <= P) t = P - w;
      else if (P <= D && D <= P + w) t = P + w;
      else t = D;
      if (t < w) t = P + w;
      if (std::fabs(t - B) < w) t = B + w;
      return t;
    };
    switch (k) {
      case 0:
      case 1: {
        kind = ITEM_DIM1;
        float th = d.rot * kDegToRad;
        if (k == 1) {
          const float dx = p14[0] - p13[0], dy = p14[1] - p13[1];
          // An aligned dimension has no rotation in the file. The product is near 0 for the point
          // whose extension line leads to p10; that line's direction plus a quarter turn is the
          // dimension line. With p13 (0,0), p14 (10,0) and p10 (10,5) the ends become (0,5) and
          // (10,5).
          const float d13 = std::fabs(dx * (p10[0] - p13[0]) + dy * (p10[1] - p13[1]));
          const float d14 = std::fabs(dx * (p10[0] - p14[0]) + dy * (p10[1] - p14[1]));
          float vx, vy;
          if (d13 > d14) {
            vx = p10[0] - p14[0];
            vy = p10[1] - p14[1];
          } else {
            vx = p10[0] - p13[0];
            vy = p10[1] - p13[1];
          }
          th = std::atan2(vy, vx) + 1.5707964f;
        }
        a = project(p13, p10, th);
        b = project(p14, p10, th);
        gp = {p13[0], p13[1]};
        hp = {p14[0], p14[1]};
        measured = lengthof(b.x - a.x, b.y - a.y);
        break;
      }
      case 2: {
        kind = ITEM_DIM2;
        // The vertex: where line 13-14 meets line 15-10.
        const float x1 = p13[0], y1 = p13[1], x2 = p14[0], y2 = p14[1];
        const float x3 = p15[0], y3 = p15[1], x4 = p10[0], y4 = p10[1];
        const float den = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
        // Parallel arms have no vertex, so no dimension is made.
        if (std::fabs(den) < 1e-12f) return;
        const float tt = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / den;
        const zcoord_tag v{x1 + tt * (x2 - x1), y1 + tt * (y2 - y1)};
        const float vv[2] = {v.x, v.y};
        const float R = dist(vv, p16);
        const float d14 = dist(vv, p14), d15 = dist(vv, p15);
        const float P = d14 < d15 ? d14 : d15, B = d14 < d15 ? d15 : d14;
        const float t = radius(P, B, R);
        // Of the two points given for an arm the one farther from the vertex sets the direction,
        // since the nearer one may lie on the vertex.
        a = toward(v, dist(vv, p13) > dist(vv, p14) ? p13 : p14, t);
        b = toward(v, dist(vv, p15) >= dist(vv, p10) ? p15 : p10, t);
        gp = {p14[0], p14[1]};
        hp = {p15[0], p15[1]};
        break;
      }
      case 3:
      case 4: {
        kind = k == 3 ? ITEM_DIM4 : ITEM_DIM3;
        float M[2];
        if (k == 3) {
          // A diameter is given by two opposite points, so its centre lies halfway; for a radius
          // p10 is the centre itself.
          M[0] = (p10[0] + p15[0]) * 0.5f;
          M[1] = (p10[1] + p15[1]) * 0.5f;
        } else {
          M[0] = p10[0];
          M[1] = p10[1];
        }
        b = {p15[0], p15[1]};
        hp = {M[0], M[1]};
        float X;
        // Where the line from the centre through p15 reaches the height of the text. With centre
        // (0,0), p15 (10,10) and a text at (30,20) X is 20. A nearly level line never gets there,
        // so the middle between text and p15 is taken.
        if (std::fabs(p15[1] - M[1]) > 0.005f) X = M[0] + (p11[1] - M[1]) * (p15[0] - M[0]) / (p15[1] - M[1]);
        else X = (p11[0] + p15[0]) * 0.5f;
        gp = {X, p11[1]};
        a = {X <= p11[0] ? X + 0.18f : X - 0.18f, p11[1]};
        measured = dist(M, p15) * (k == 3 ? 2.0f : 1.0f);
        break;
      }
      case 5: {
        kind = ITEM_DIM2;
        // An angle given by three points names its vertex directly in p15, so no intersection is
        // needed.
        const zcoord_tag v{p15[0], p15[1]};
        const float d13 = dist(p15, p13), d14 = dist(p15, p14);
        const float P = d13 < d14 ? d13 : d14, B = d13 < d14 ? d14 : d13;
        const float t = radius(P, B, dist(p15, p10));
        a = toward(v, p13, t);
        b = toward(v, p14, t);
        gp = {p13[0], p13[1]};
        hp = {p14[0], p14[1]};
        break;
      }
      case 6: {
        kind = ITEM_DIM1;
        ordinate = 2;
        // Bit 64 tells an ordinate along x from one along y. Both are drawn as a linear dimension
        // between the origin p10 and the feature p13, level with the text.
        if (d.type & 64) {
          a = {p10[0], p11[1]};
          b = {p13[0], p11[1]};
          gp = {p10[0], p13[1]};
          hp = {p13[0], p13[1]};
          textrot = 90.0f;
        } else {
          a = {p11[0], p10[1]};
          b = {p11[0], p13[1]};
          gp = {p13[0], p10[1]};
          hp = {p13[0], p13[1]};
        }
        measured = lengthof(b.x - a.x, b.y - a.y);
        break;
      }
      default:
        return;
    }
    zitem* item = nullptr;
    allocitem(&item, kind);
    zdimitem* di = asdim(item);
    // The kind is stored with the points as well as in the item's type; the two must agree.
    di->pts.kind = static_cast<int16_t>(kind);
    di->itemnum = static_cast<uint16_t>(mark);
    di->typecode = static_cast<int16_t>(curattr);
    di->cell.size = w;
    di->cell.angle = (d.rot * hdr.inside + textrot) * kDegToRad;
    di->cell.anchorx = p11[0];
    di->cell.anchory = p11[1];
    di->pts.a = a;
    di->pts.b = b;
    di->pts.g = gp;
    di->pts.h = hp;
    // The font number rides in the second format until the import step
    // moves it into the rule type code.
    di->vals[0] = static_cast<int16_t>(font);
    (void)ordinate;
    const dimstyle& ds = d.useoverride ? overrides : finddimstyle(d.style);
    int format;
    // The decimals of the style plus a constant chosen by the unit and by bit 8 of DIMZIN: unit 2,
    // 2 decimals and the bit clear give 2 + 12288 = 12290.
    if (ds.dimunit() > 3) format = ds.dimdec() + ((ds.dimzin() & 8) ? 4096 : 20480);
    else format = ds.dimdec() + ((ds.dimzin() & 8) ? 0 : 12288);
    di->format = static_cast<int16_t>(format);
    std::string text = d.text;
    dimensiontext(&text, d, measured, textoption == 0);
    // The text field has a fixed size and its length is stored beside it, so the text is cut
    // before the copy and needs no terminator.
    if (text.size() > 131) text.resize(131);
    di->textlen = static_cast<int16_t>(text.size());
    std::memcpy(di->text, text.data(), text.size());
    // A text of a single blank means that no text is to show; the anchor then moves halfway
    // between the two measured points.
    if (d.text == " ") {
      di->cell.anchorx = (p13[0] + p14[0]) * 0.5f;
      di->cell.anchory = (p13[1] + p14[1]) * 0.5f;
    }
    out->append(item);
  }

  // Decides the written text. An empty result leaves the dimension to show its own measured value,
  // and several of the steps below clear the text for that purpose.
  void dimensiontext(std::string* text, const dimrec& d, float measured, bool usetexts) {
    const bool usefromstart = usetexts;
    if (usetexts && text->empty()) {
      auto it = blockbyname.find(d.blockname);
      if (it == blockbyname.end() || it->second->items == nullptr) {
        usetexts = false;
      } else {
        std::vector<ztextitem*> list;
        for (zitem* i = it->second->items; i != nullptr; i = i->next) {
          if (i->type != ITEM_TEXT) continue;
          ztextitem* t = astext(i);
          size_t at = list.size();
          for (size_t q = 0; q < list.size(); ++q) {
            // A text goes in front of the first one in the list that is neither higher nor further
            // left, so upper texts come before lower ones.
            if (!(list[q]->cell.anchory > t->cell.anchory) && !(list[q]->cell.anchorx < t->cell.anchorx)) {
              at = q;
              break;
            }
          }
          list.insert(list.begin() + static_cast<long>(at), t);
        }
        std::string joined;
        for (ztextitem* t : list) {
          char buf[kText];
          const int len = copylongtext(t->text, buf, kText - 1);
          std::string s(buf, len > 0 ? static_cast<size_t>(len) : 0);
          // The parts are joined by line breaks, except next to square brackets, which keep their
          // content on one line.
          if (!joined.empty() && joined.back() != '[' && !(s.size() > 0 && s[0] == ']')) joined += "{nl}";
          joined += s;
          if (joined.size() > 400) break;
        }
        *text = joined;
      }
    }
    if (!text->empty()) {
      char buf[kText];
      std::snprintf(buf, sizeof buf, "%s", text->c_str());
      dxftranslatetext(buf);
      *text = buf;
      float v = 0;
      // A text that only repeats the measured number within 0.005 is dropped, so the dimension
      // goes on following its geometry when it is changed.
      if (text->compare(0, 3, "{V}") == 0) text->clear();
      else if (measured != 0.0f && parsefloat(text->c_str(), &v) && std::fabs(v - measured) <= 0.005f) text->clear();
      else if (!usetexts) text->clear();
    }
    if (!usefromstart) text->clear();
    if (!text->empty() || measured == 0.0f) {
      // Strips an alignment code wrapped round the whole text: five characters in front and the
      // brace behind, so "{\A0;12}" leaves "12".
      if (text->size() >= 7 && text->compare(0, 5, "{\\A0;") == 0 && text->back() == '}')
        *text = text->substr(5, text->size() - 6);
    }
    if (text->empty() && measured != 0.0f) {
      float f = 0.0f;
      // The factor is the named style's own; a name no style has (or none)
      // takes the header's.
      for (const dimstyle& s : dimstyles)
        if (s.name == d.style) {
          f = s.dimlfac;
          break;
        }
      if (f == 0.0f) f = hdr.dimlfac;
      // With a length factor other than 1 the item's own measurement would show the wrong number,
      // so the scaled value is written as text: 100 at a factor of 0.5 gives "50.00".
      if (f > 0.0f && f != 1.0f) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(f * measured));
        *text = buf;
      }
    }
  }

  // -------------------------------------------------------------- entity dispatch
  // Reads the entity named next and builds its items into out. inblock: the
  // entity belongs to a block definition (dimmark: its dimension copy).
  // false when an INSERT was not valid (a block then reads as empty).
  bool readentity(itemlist* out, bool inblock, bool dimmark) {
    entity e;
    e.clear();
    // A copy, because reading the record overwrites next with the name of the following one.
    const std::string name = next;
    itemlist items;
    bool valid = true;
    if (name == "LINE") readline(&e, inblock && dimmark, &items);
    else if (name == "ARC") readarc(&e, false, &items);
    else if (name == "CIRCLE") readarc(&e, true, &items);
    else if (name == "ELLIPSE") readellipse(&e, &items);
    else if (name == "SPLINE") readspline(&e, &items, inblock);
    else if (name == "LEADER") readleader(&e, &items);
    else if (name == "DIMENSION") readdimension(&e, inblock, &items);
    else if (name == "POLYLINE") readpolyline(&e, &items);
    else if (name == "LWPOLYLINE") readlwpolyline(&e, &items);
    else if (name == "SOLID") readcorners(&e, "SO", 6, &items);
    else if (name == "TRACE") readcorners(&e, "TR", 8, &items);
    else if (name == "3DFACE") readcorners(&e, "TH", 6, &items);
    else if (name == "TEXT" || name == "ATTRIB") readtext(&e, name == "ATTRIB", &items);
    else if (name == "MTEXT") readmtext(&e, &items);
    else if (name == "INSERT") readinsert(&e, dimmark, &items, &valid);
    else if (name == "VIEWPORT" && !inblock) readviewport(&e);
    else {
      // Viewports of blocks, attribute definitions and the ends of
      // sequences draw nothing of their own.
      if (name != "VIEWPORT" && name != "ATTDEF" && name != "SEQEND" && name != "VERTEX") noteleftout(name);
      // A kind not taken still has to be read to its end, or the loops that wait for next to
      // change would not move on.
      skiptonext();
    }
    if (!msgok()) {
      items.clear();
      return valid;
    }
    if (items.head != nullptr) {
      // One bad coordinate drops the whole entity, so no part of an outline is left without the
      // rest.
      if (!finiteitems(items.head)) items.clear();
      else out->append(items.take());
    }
    return valid;
  }

  void readentities(itemlist* main) {
    if (!skiptonext()) return;
    int depth = 0;
    viewportflag = 0;
    while (msgok()) {
      if (stop()) return;
      // The end of the section is accepted in a damaged spelling too: an E in front and a C as the
      // sixth letter are enough.
      if (depth == 0 && (next == "ENDSEC" || (next.size() >= 6 && next[0] == 'E' && next[5] == 'C'))) return;
      // A SECTION inside the entities is counted so that its ENDSEC does not end the reading. An
      // entity that gives items sets the count back to 0.
      if (next == "SECTION") {
        ++depth;
        skiptonext();
        continue;
      }
      if (next == "ENDSEC" && depth > 0) {
        --depth;
        skiptonext();
        continue;
      }
      itemlist items;
      readentity(&items, false, false);
      if (items.head != nullptr) {
        depth = 0;
        main->append(items.take());
      }
    }
  }

  // -------------------------------------------------------------- blocks
  bool readblockheader(entity* e, block* b, bool* valid) {
    int n = 0;
    readrecord(e, [&] {
      switch (g.code) {
        case 2: b->name = g.t; ++n; break;
        case 3: b->name2 = g.t; break;
        case 1: b->xref = g.t; break;
        case 10: b->basex = g.f * factor; ++n; break;
        case 20: b->basey = g.f * factor; ++n; break;
        case 70: b->flags = g.i; ++n; break;
        default: break;
      }
    });
    *valid = false;
    // Two kinds of failure: false means the input is broken and the pass must stop, while true
    // with valid unset means this one block is incomplete or hidden and only it is skipped.
    if (!msgok()) return false;
    if (n != 4) return true;
    attrindexof(e);
    *valid = e->hidden == 0;
    return true;
  }

  // Passes over a block's entities up to its ENDBLK.
  void skipblock() {
    while (msgok() && next != "ENDBLK" && next != "ENDSEC") skiptonext();
  }

  // The design name of a block: cleaned, and numbered when it meets an
  // earlier one in any case (designs are found by name in any case).
  std::string designname(const std::string& name) {
    char clean[kImportNameSize];
    dxfcleanname(name.c_str(), clean, kImportNameSize);
    std::string design = clean;
    auto lower = [](std::string t) {
      for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      return t;
    };
    // "DOOR" followed by "Door" gives "Door_2". The clean name is cut by 12 characters first,
    // which leaves room for the underscore and the number within the name's size.
    for (int k = 2; designnames.count(lower(design)) != 0; ++k)
      design = std::string(clean).substr(0, kImportNameSize - 12) + "_" + std::to_string(k);
    designnames.insert(lower(design));
    return design;
  }

  // One reading of the BLOCKS section from the current position: first the
  // headers are collected, so that an INSERT may name a block defined later;
  // then the definitions are read again, each into its own record (the
  // valid headers come in the same order both times).
  void readblockpass(bool dimmark) {
    // Points the count back at the drawing on each way out of the function, including the early
    // returns in the middle of a block.
    struct counthere {
      dxfreader* r;
      ~counthere() { r->leftout = &r->mainleftout; }
    } guard{this};
    const size_t start = in.pos;
    // The blocks of this pass begin here; the second pass over the section starts counting at this
    // index.
    const size_t first = blocks.size();
    if (!skiptonext()) return;
    while (msgok() && next != "ENDSEC") {
      if (stop()) return;
      if (next != "BLOCK") {
        skiptonext();
        continue;
      }
      entity e;
      e.clear();
      auto* b = new block();
      bool valid = false;
      if (!readblockheader(&e, b, &valid)) {
        delete b;
        return;
      }
      if (!valid || blocks.size() >= 200000) {
        delete b;
        skipblock();
        continue;
      }
      if (dimmark) b->name += "[DIM]";
      b->hdr = e;
      b->design = designname(b->name);
      blocks.push_back(b);
      // emplace keeps an entry that is already there, so the first block of a name is the one that
      // inserts find.
      blockbyname.emplace(b->name, b);
      skipblock();
    }
    if (!msgok() || blocks.size() == first) return;
    // Back to the start of the section for the definitions themselves, now that all names are
    // known.
    in.pos = start;
    size_t index = first;
    if (!skiptonext()) return;
    while (msgok() && next != "ENDSEC" && index < blocks.size()) {
      if (stop()) return;
      if (next != "BLOCK") {
        skiptonext();
        continue;
      }
      entity e;
      e.clear();
      block header;
      bool valid = false;
      if (!readblockheader(&e, &header, &valid)) return;
      if (!valid) {
        skipblock();
        continue;
      }
      // Matched by order, not by name, as names may repeat. The test for valid has to give the
      // same answer in both readings, otherwise items would go to the wrong block.
      block* owner = blocks[index++];
      leftout = dimmark ? nullptr : &owner->leftout;
      blockattrindex(&owner->hdr);
      // Moves the base point to the origin, so an insert only has to add its own position.
      const ztransform_tag base = {-owner->basex, -owner->basey, 1, 0, 0, 1};
      itemlist body;
      bool ok = true;
      if (next == "ENDBLK") {
        // An empty definition still counts as read.
        char name[32] = "SC";
        dxfappendnumber(name, ++namecounter);
        zitem* sec = nullptr;
        dxfnewsectionitem(&sec, name, 1000);
        body.append(sec);
      }
      while (msgok() && next != "ENDBLK" && next != "ENDSEC") {
        if (stop()) break;
        if (next == "SECTION" || next == "VIEWPORT") {
          skiptonext();
          continue;
        }
        itemlist items;
        if (!readentity(&items, true, dimmark)) ok = false;
        if (items.head != nullptr) {
          // Done entity by entity before they join the body, so no item is moved twice.
          if (base.tx != 0.0f || base.ty != 0.0f) transformitems(&items, base);
          body.append(items.take());
        }
      }
      // A block holding an INSERT that is not valid reads as empty.
      if (!ok) body.clear();
      owner->items = body.head;
      owner->tail = body.tail;
      // The block owns the items now; the local list only forgets them.
      body.take();
      owner->read = true;
      leftout = &mainleftout;
      if (!msgok()) return;
      if (next == "ENDBLK") skiptonext();
    }
    leftout = &mainleftout;
  }

  void readblocks(size_t sectionstart) {
    // First the ordinary blocks, then the same section again for the copies used by dimensions, in
    // which lines get a fixed colour and inserts name other copies. The scan then goes on behind
    // the section.
    readblockpass(false);
    if (!msgok() || blocks.empty()) return;
    const size_t after = in.pos;
    in.pos = sectionstart;
    readblockpass(true);
    in.pos = after;
  }

  static std::string includename(const zitem* i) {
    // The field is copied out and closed with a terminator, so it can be compared even if it was
    // filled to its last byte.
    const zsectionitem* s = static_cast<const zsectionitem*>(i);
    char fname[sizeof s->u.filename];
    std::memcpy(fname, s->u.filename, sizeof fname);
    fname[sizeof fname - 1] = '\0';
    return fname;
  }

  static void breakrings(zimportdesign* table, int filled) {
    std::unordered_map<std::string, int> index;
    // The first design of a name gets the index, in line with the later check for references
    // without a design.
    for (int k = 0; k < filled; ++k) index.emplace(table[k].name, k);
    std::vector<int> state(static_cast<size_t>(filled), 0);  // 0 new, 1 on the path, 2 done
    // Depth first without recursion: a frame is a design and its next item.
    for (int start = 0; start < filled; ++start) {
      if (state[static_cast<size_t>(start)] != 0) continue;
      std::vector<std::pair<int, zitem**>> stack;
      stack.emplace_back(start, &table[start].items);
      state[static_cast<size_t>(start)] = 1;
      while (!stack.empty()) {
        // Both names are references into the top frame, so advancing link is remembered for the
        // time when the walk comes back to this design.
        auto& [d, link] = stack.back();
        if (*link == nullptr) {
          state[static_cast<size_t>(d)] = 2;
          stack.pop_back();
          continue;
        }
        zitem* i = *link;
        if (i->type == ITEM_SECTION && assection(i)->include != 0) {
          auto it = index.find(includename(i));
          if (it != index.end()) {
            const int to = it->second;
            // The design is still on the path, so this reference would close a ring. If A places B
            // and B places A, the reference inside B is deleted and the one in A stays.
            if (state[static_cast<size_t>(to)] == 1) {
              *link = i->next;
              i->next = nullptr;
              ideleteitem_impl(&i);
              continue;
            }
            // Has to happen before the new frame is pushed: growing the stack can move its frames,
            // and link would then refer to memory that is gone.
            link = &i->next;
            if (state[static_cast<size_t>(to)] == 0) {
              state[static_cast<size_t>(to)] = 1;
              stack.emplace_back(to, &table[to].items);
            }
            continue;
          }
        }
        link = &i->next;
      }
    }
  }

  // -------------------------------------------------------------- driver
  void run(const char* file, zimportdesign* table, int* count, zitem** attributes, float* unitscale) {
    std::string name;
    bool entities = false;
    while (msgok()) {
      // Sections are handled in file order up to ENTITIES. Layers and styles therefore have to
      // precede the blocks and entities that refer to them, as they do in a DXF file.
      if (!nextsection(&name)) break;
      if (name == "ENTITIES") {
        entities = true;
        break;
      }
      if (name == "HEADER") readheader(unitscale);
      else if (name == "TABLES") {
        readtables();
        stylefonts();
      } else if (name == "BLOCKS") readblocks(in.pos);
    }
    if (!entities || !msgok()) {
      // A stop asked for by the user keeps its own message; any other failure up to here is
      // reported as a file without usable entities.
      if (!msgis("ZZSTOP")) setmsg("UIMISF");
      attrs.clear();
      return;
    }
    itemlist main;
    readentities(&main);
    if (!msgok()) main.clear();
    // The drawing itself is design 0; the blocks follow from 1 on.
    table[0].items = main.take();
    // Skipped when no viewport gave a transform. The sheet marks on the items then stay as they
    // are.
    if (std::fabs(paperxform.tx) >= 0.005f || std::fabs(paperxform.ty) >= 0.005f || paperxform.m11 != 1.0f ||
        paperxform.m22 != 1.0f || paperxform.m12 != 0.0f || paperxform.m21 != 0.0f) {
      itemlist l;
      l.head = table[0].items;
      // Only the marked items move: they are taken one at a time.
      for (zitem* i = l.head; i != nullptr; i = i->next) {
        if (i->type == ITEM_SECEND) continue;
        if (ashdr(i)->itemnum != 1) continue;
        ashdr(i)->itemnum = 0;
        if (i->type == ITEM_SECTION) {
          // A placed design gets the transform through its placement. An outline marker has
          // nothing to move, and the segments inside it carry the mark themselves.
          if (assection(i)->include != 0) {
            ztransform_tag out;
            iaddtrans_impl(assection(i)->placement, paperxform, &out);
            assection(i)->placement = out;
          }
          continue;
        }
        itranspitem_impl(&paperxform, i);
      }
    }
    std::snprintf(table[0].name, kImportNameSize, "%s", file);
    int filled = 1;
    // Section markers alone are no content, while a reference to another design is.
    auto hascontent = [](const block* b) {
      for (zitem* i = b->items; i != nullptr; i = i->next) {
        if (i->type == ITEM_SECEND) continue;
        if (i->type == ITEM_SECTION && assection(i)->include == 0) continue;
        return true;
      }
      return false;
    };
    auto take = [&](block* b) {
      // The table has a fixed number of places; when it is full the import fails with a message
      // and does not drop blocks silently.
      if (filled >= kImportDesigns) {
        setmsg("UIDTMB");
        return false;
      }
      table[filled].items = b->items;
      // The ownership moves to the table; the null here keeps the reader's destructor from freeing
      // the items.
      b->items = b->tail = nullptr;
      std::snprintf(table[filled].name, kImportNameSize, "%s", b->design.c_str());
      ++filled;
      return true;
    };
    std::vector<block*> dimcopies;
    for (block* b : blocks) {
      if (!msgok()) break;
      if (b->includes <= 0 || !hascontent(b)) continue;
      // A dimension copy places the dimension copies of its blocks: those
      // are designs only when a drawing the import keeps places them.
      const size_t n = b->name.size();
      if (n >= 5 && b->name.compare(n - 5, 5, "[DIM]") == 0) {
        dimcopies.push_back(b);
        continue;
      }
      if (!take(b)) break;
    }
    // Each round looks only at the designs added in the round before, since a copy taken now may
    // place further copies. It ends when a round adds nothing.
    for (size_t from = 0; msgok() && !dimcopies.empty();) {
      std::unordered_map<std::string, bool> placed;
      for (int k = static_cast<int>(from); k < filled; ++k)
        for (zitem* i = table[k].items; i != nullptr; i = i->next)
          if (i->type == ITEM_SECTION && assection(i)->include != 0) placed[includename(i)] = true;
      from = static_cast<size_t>(filled);
      bool more = false;
      for (block*& b : dimcopies) {
        if (b == nullptr) continue;
        if (placed.count(b->design) == 0) continue;
        if (!take(b)) break;
        b = nullptr;
        more = true;
      }
      if (!more) break;
    }
    *count = filled;
    // Include references that name no design go, and so do those that
    // would close a ring of designs placing each other.
    breakrings(table, filled);
    // The table is complete now, so a reference whose name is missing here will never be resolved
    // and is taken out of its list.
    std::unordered_map<std::string, int> names;
    for (int k = 0; k < filled; ++k) names.emplace(table[k].name, k);
    for (int k = 0; k < filled; ++k) {
      zitem** link = &table[k].items;
      while (*link != nullptr) {
        zitem* i = *link;
        if (i->type == ITEM_SECTION && assection(i)->include != 0) {
          char fname[sizeof assection(i)->u.filename];
          std::memcpy(fname, assection(i)->u.filename, sizeof fname);
          fname[sizeof fname - 1] = '\0';
          if (names.find(fname) == names.end()) {
            *link = i->next;
            // Unlinked before it is deleted, so that only this one item goes and not the chain
            // behind it.
            i->next = nullptr;
            ideleteitem_impl(&i);
            continue;
          }
        }
        link = &i->next;
      }
    }
    *attributes = attrs.take();
    reportleftout(table, filled);
  }

  // One console line names the kinds of entities left out and how many of
  // each (those of the blocks the drawing places included); a drawing of
  // which nothing at all was taken is a failure, not an empty design.
  void reportleftout(const zimportdesign* table, int filled) {
    if (!msgok()) return;
    std::map<std::string, long> all = mainleftout;
    for (const block* b : blocks) {
      // Blocks that are never placed by reference are not part of the result, so what was left out
      // of them is not reported.
      if (b->includes <= 0) continue;
      for (const auto& [kind, n] : b->leftout) all[kind] += n;
    }
    if (all.empty()) return;
    std::string line = "  Left out of the drawing:";
    bool first = true;
    // A console line holds 80 characters: kinds beyond are summed up.
    long more = 0;
    for (const auto& [kind, n] : all) {
      const std::string entry = (first ? " " : ", ") + std::to_string(n) + " " + kind;
      // Once one kind does not fit, all later ones go into the sum as well. Stopping at 64 leaves
      // room for the closing count within the line.
      if (more > 0 || line.size() + entry.size() > 64) {
        more += n;
        continue;
      }
      line += entry;
      first = false;
    }
    if (more > 0) line += (first ? " " : ", ") + std::to_string(more) + " more";
    ::outline(line.c_str());
    clearmsg();
    // Markers and references do not count as taken here; one real item in any design is enough for
    // the import to stand.
    for (int k = 0; k < filled; ++k) {
      for (const zitem* i = table[k].items; i != nullptr; i = i->next) {
        if (i->type != ITEM_SECTION && i->type != ITEM_SECEND) return;
      }
    }
    setmsg("UIDXLO");
  }
};

bool readwholefile(const char* file, std::string* out) {
  FILE* f = std::fopen(qb::tosyspath(qb::resolvepath(file)).c_str(), "rb");
  if (f == nullptr) return false;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    // The size only serves to reserve memory. The loop below reads until nothing more comes, so a
    // file whose size cannot be told is read as well.
    if (size > 0) out->reserve(static_cast<size_t>(size));
    std::rewind(f);
  }
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->append(chunk, n);
  std::fclose(f);
  return true;
}

}  // namespace

int dxfhiddenlayeroption() { return ghiddenoption; }
void setdxfhiddenlayeroption(int value) { ghiddenoption = value; }

void dxfreadtuning(const char* file, int* hidden, int* dimtext, int* spare) {
  *hidden = 0;
  *dimtext = 0;
  *spare = 0;
  std::string data;
  if (!readwholefile(file, &data)) {
    setmsg("UFANEX");
    return;
  }
  scanner s;
  s.buf = data.data();
  s.len = data.size();
  char line[kText];
  if (s.rawline(line) < 0) {
    setmsg("ERROR!");
    return;
  }
  // The first line holds up to 11 numbers separated by blanks. Reading stops at the first thing
  // that is no number, and settings without a number keep the 0 given above.
  int values[11];
  int n = 0;
  const char* p = line;
  while (n < 11) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    values[n++] = static_cast<int>(v);
    p = end;
  }
  if (n >= 9) *dimtext = values[8];
  if (n == 10) *hidden = values[9];
  if (n == 11) *spare = values[10];
}

void readdxffile(const char* file, void* handle, const char* tuning, zimportdesign* table, int* count,
                 int* flag, zitem** attributes, zitem** fonts, float* unitscale) {
  (void)handle;
  if (flag != nullptr) *flag = 0;
  if (attributes != nullptr) *attributes = nullptr;
  // The old list is freed, so the caller must pass a null pointer or a list that it hands over.
  freeimportitems(*fonts);
  *fonts = nullptr;
  clearmsg();
  auto r = std::make_unique<dxfreader>();
  r->fonts = fonts;
  const char* tunename = tuning != nullptr ? tuning : "";
  // A leading byte of value 2 asks for a factor of 25.4; what follows it is the name of the tuning
  // file, which may be empty.
  if (tunename[0] == '\x02') {
    r->factor = 25.4f;
    ++tunename;
  }
  if (tunename[0] != '\0') {
    int spare = 0;
    ghiddenoption = 0;
    dxfreadtuning(tunename, &ghiddenoption, &r->dimtextoption, &spare);
    if (!msgok()) return;
  }
  // The scanner points into this string, so it has to stay alive and unchanged until run has
  // returned.
  std::string data;
  if (!readwholefile(file, &data)) {
    setmsg("UFANEX");
    return;
  }
  r->in.buf = data.data();
  r->in.len = data.size();
  // These two are in each font list from the start; makedimension asks for the number of Helvetica
  // by name.
  dxfaddfont(fonts, "Helvetica");
  dxfaddfont(fonts, "Courier");
  int filled = 0;
  r->run(file, table, &filled, attributes, unitscale);
  // The caller's count is written only when at least the drawing itself was stored; after a
  // failure it keeps its old value.
  if (filled > 0) *count = filled;
  // The warning waits for the import's completion (the message code stays
  // blank): the import goes on.
  if (msgok() && filled > 0 && r->splinestatus != 0) {
    char pending[8];
    std::snprintf(pending, sizeof pending, "IMERR%d", r->splinestatus);
    std::memcpy(gwork->pendingcode, pending, sizeof gwork->pendingcode);
  }
}
