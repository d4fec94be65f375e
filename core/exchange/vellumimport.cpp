// Vellum objects into design items, and the import of a whole drawing into
// a design with its overlays ("Dimension", one per other model and layer)
// and its side, grain and unit variables.
#include "core/exchange/vellumimport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/exchange/importlayout.h"
#include "core/geom/arcpieces.h"
#include "core/geom/curves.h"
#include "core/geom/transform.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/hatchlines.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/propdefaults.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/func/textutil.h"
#include "core/lang/dimtext.h"
#include "core/lang/longstr.h"
#include "core/style/dimfields.h"
#include "core/style/dimlayout.h"
#include "core/style/dimsettings.h"
#include "core/style/fonts.h"
#include "core/style/ltlabels.h"
#include "core/style/ruletypes.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// True when the geometry is finite and the points lie inside 1e9 either way. Radius, length and
// sweep are tested for finiteness alone, so a radius of -1 for a straight line passes. A NaN
// coordinate is caught by isfinite.
bool finitegeom(const zgeomline& g) {
  return std::isfinite(g.length) && std::isfinite(g.radius) && std::isfinite(g.startx) &&
         std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
         std::isfinite(g.centrex) && std::isfinite(g.centrey) && std::isfinite(g.sweep) &&
         std::fabs(g.startx) < 1e9f && std::fabs(g.starty) < 1e9f && std::fabs(g.endx) < 1e9f &&
         std::fabs(g.endy) < 1e9f && std::fabs(g.centrex) < 1e9f && std::fabs(g.centrey) < 1e9f;
}

// The range test leans on the order of the type numbers: the plain arc types must stay consecutive
// from VT_ARC to VT_ARC3PT, while the bridged arc lies apart and is named on its own.
bool isarc(int type) {
  return (type >= VT_ARC && type <= VT_ARC3PT) || type == VT_BRARC;
}

// The delete call gets the address of a local copy, so the caller's own pointer is not cleared and
// must not be used after this.
void freeitem(zitem* item) {
  zitem* i = item;
  ideleteitem_impl(&i);
}

zitemtree* newsection(zitemtree* parent, const char* name, int number, int classcode) {
  zitemtree* n = newnamedtreenode(name);
  // The extent starts inverted, with 1e11 where a lower bound goes and -1e11 where an upper one
  // goes, which is how an empty box is written before anything has widened it.
  n->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  char padded[11];
  // The section name goes in as exactly ten characters: "U1" is followed by eight blanks and a
  // longer name is cut. creaseindex::walk relies on the blanks to find the name's end.
  std::snprintf(padded, sizeof padded, "%-10.10s", name);
  addsectionnode(n, padded, number, parent);
  if (n->header != nullptr) n->header->classcode = static_cast<int16_t>(classcode);
  return n;
}

// The number is stored in the item's header before the node is made from it. It is kept in 16
// bits, so callers hold their numbers well below 65536.
void additem(zdoc_tag* doc, zitem* item, int number, zitemtree* section) {
  static_cast<zitemhdr*>(item)->itemnum = static_cast<uint16_t>(number);
  additemnode(doc, item, section, nullptr);
}

// Needs a line item whose geometry is already filled in, because positions along it are worked out
// from geom.length. Without a usable bridge property the item stays as it is.
void setlinebridges(const vtlObj* obj, zitem* item, double s) {
  zlineitem* l = asline(item);
  vellumbridges b;
  if (!parsebridges(obj, &b, s, l->geom.length)) return;
  zbridgedata rec;
  std::memset(&rec, 0, sizeof rec);
  rec.kind = static_cast<int16_t>(b.kind);
  rec.width = b.width;
  // In the counted form just the number and the width are stored, and centres stays zero. In the
  // listed form the centres are distances along the piece.
  if (b.kind == 1) {
    rec.count = static_cast<int16_t>(b.count > kMaxBridges ? kMaxBridges : b.count);
  } else {
    rec.count = static_cast<int16_t>(b.positions.size());
    for (size_t i = 0; i < b.positions.size(); ++i) rec.centres[i] = b.positions[i];
  }
  rec.varying = 0;
  setitembridges(&rec, item);
}

}  // namespace

// A line with a mark at either end counts as a dimension object, matching the test by which
// convertlinearc turns it into an arrow. The range test needs the dimension types to be numbered
// consecutively.
bool isdimensionobject(const vtlObj* obj) {
  if (obj->type == VT_LINE || obj->type == VT_BRLINE) {
    const auto* l = static_cast<const vtlLine*>(obj);
    return l->startmark != 0 || l->endmark != 0;
  }
  return (obj->type >= VT_DIMEN && obj->type <= VT_DIADIMEN) || obj->type == VT_BALLOON || obj->type == VT_GDT;
}

// Reads the ".bridge" property in one of two forms: "!count;width", or a list of
// letter;position;width triples with the position as a fraction of the length. Widths are scaled
// by s. With s = 25.4, "!3;0.25" gives kind 1, count 3 and width 6.35. When the property is absent
// or empty, false is returned and out is not touched.
bool parsebridges(const vtlObj* obj, vellumbridges* out, double s, double length) {
  char buf[512];
  if (vtlPropGet(obj->props, ".bridge", buf, sizeof buf) == nullptr || buf[0] == '\0') return false;
  std::vector<std::string> tokens;
  std::string cur;
  const char* text = buf[0] == '!' ? buf + 1 : buf;
  for (const char* p = text;; ++p) {
    // The terminating zero closes the last token just as a semicolon does, so the text after the
    // final semicolon is kept too, even when it is empty.
    if (*p == ';' || *p == '\0') {
      tokens.push_back(cur);
      cur.clear();
      if (*p == '\0') break;
    } else {
      cur += *p;
    }
  }
  *out = vellumbridges();
  if (buf[0] == '!') {
    if (tokens.size() < 2) return false;
    const int n = std::atoi(tokens[0].c_str());
    const double w = std::strtod(tokens[1].c_str(), nullptr) * s;
    // Written as !(w > 0) so that a NaN width is refused along with zero and negative ones.
    if (n <= 0 || !(w > 0)) return false;
    out->kind = 1;
    out->count = n;
    out->width = static_cast<float>(w);
    return true;
  }
  // Clearing bit 0x20 turns a lower case ASCII letter into its capital, so "c" and "C" are alike.
  // A list that does not begin with one of the four letters is refused whole.
  const char first = static_cast<char>(buf[0] & ~0x20);
  if (first != 'C' && first != 'L' && first != 'R' && first != 'D') return false;
  bool any = false;
  for (size_t i = 0; i < tokens.size();) {
    const char letter = tokens[i].empty() ? 0 : static_cast<char>(tokens[i][0] & ~0x20);
    // A token that is not a letter is stepped over, which lets the scan find the next triple after
    // a damaged one.
    if (letter != 'C' && letter != 'L' && letter != 'R' && letter != 'D') {
      ++i;
      continue;
    }
    // A triple cut off at the end of the text stops the scan; the bridges read before it still
    // count.
    if (i + 1 >= tokens.size()) break;
    const double p = std::strtod(tokens[i + 1].c_str(), nullptr);
    // A position outside 0 to 1 drops this letter alone. The index moves by one token, not three,
    // so a letter among the following tokens can still start a triple.
    if (!(p >= 0 && p <= 1)) {
      i += 1;
      continue;
    }
    if (i + 2 >= tokens.size()) break;
    const double w = std::strtod(tokens[i + 2].c_str(), nullptr) * s;
    if (!(w > 0)) {
      i += 1;
      continue;
    }
    // The first accepted triple sets the width for the whole object. Widths in later triples have
    // to be positive but are otherwise ignored.
    if (!any) {
      out->kind = 3;
      out->width = static_cast<float>(w);
      any = true;
    }
    const double W = out->width;
    auto put = [&](double v) {
      // Positions past the 300th are dropped without a word, which bounds the list whatever the
      // property holds.
      if (out->positions.size() < 300) out->positions.push_back(static_cast<float>(v));
    };
    // The letter says how the bridge sits about its position: L ends there, R begins there, C is
    // centred, and D places one on either side. With length 100, width 6 and position 0.5 the
    // centres are 47 for L, 53 for R, 50 for C, and 47 with 53.005 for D, where the extra 0.005
    // keeps the two bridges from touching.
    switch (letter) {
      case 'L': put(p * length - W / 2); break;
      case 'R': put(p * length + W / 2); break;
      case 'C': put(p * length); break;
      default:
        put(p * length - W / 2);
        put(p * length + W / 2 + 0.005);
        break;
    }
    i += 3;
  }
  return any;
}

// Turns one line, arc or Bezier into a single item that the caller then owns, or returns null for
// another type or for coordinates that are not usable. The item may be a Bezier, an arrow, a line
// or, when construction is true, a construction item, so callers must look at its type before
// using asline on it.
zitem* convertlinearc(const vellumtuning* t, vtlObj* obj, int itemnum, bool construction, double s) {
  int rule = 0, pointage = 2, aux = 0;
  zitem* item = nullptr;
  if (obj->type == VT_BEZIER) {
    maplinetype(t, obj, &rule, &pointage, &aux);
    auto* b = static_cast<vtlBezier*>(obj);
    allocitem(&item, ITEM_BEZIER);
    zbezieritem* z = asbezier(item);
    z->itemnum = static_cast<uint16_t>(itemnum);
    z->typecode = static_cast<int16_t>(rule);
    z->pointage = static_cast<int16_t>(pointage);
    // For a Bezier the third value from maplinetype goes into flag, whereas for a line item it
    // goes into bridgeset.
    z->flag = static_cast<uint8_t>(aux);
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      z->p[k] = zcoord_tag{static_cast<float>(b->p[k][0] * s), static_cast<float>(b->p[k][1] * s)};
      ok = ok && std::isfinite(z->p[k].x) && std::isfinite(z->p[k].y) && std::fabs(z->p[k].x) < 1e9f &&
           std::fabs(z->p[k].y) < 1e9f;
    }
    // The item is already allocated when its points are found unusable, so it has to be freed here
    // before giving up.
    if (!ok) {
      freeitem(item);
      return nullptr;
    }
    return item;
  }
  const bool line = obj->type == VT_LINE || obj->type == VT_BRLINE;
  // Other types are turned away before anything is allocated, so there is nothing to free.
  if (!line && !isarc(obj->type)) return nullptr;
  maplinetype(t, obj, &rule, &pointage, &aux);
  if (line) {
    auto* l = static_cast<vtlLine*>(obj);
    // A marked line becomes an arrow whatever its line type or the construction argument says. The
    // tip is at p2 when the end is marked, also when both ends are, and at p1 when the start alone
    // is.
    if (l->startmark != 0 || l->endmark != 0) {
      allocitem(&item, ITEM_ARROW);
      zarrowitem* a = asarrow(item);
      a->itemnum = static_cast<uint16_t>(itemnum);
      a->typecode = 20;
      const double* tip = l->endmark != 0 ? l->p2 : l->p1;
      const double* tail = l->endmark != 0 ? l->p1 : l->p2;
      a->start = zcoord_tag{static_cast<float>(tail[0] * s), static_cast<float>(tail[1] * s)};
      a->end = zcoord_tag{static_cast<float>(tip[0] * s), static_cast<float>(tip[1] * s)};
      // With a mark size of 0.25 and s = 25.4 the head size is 0.25 * 0.72 * 25.4 = 4.572 and the
      // width a twelfth of that, 0.381.
      a->headsize = static_cast<float>(l->marksize * 0.72 * s);
      a->width = a->headsize / 12.0f;
      // A head size under 0.06 would give a width below 0.005, next to nothing, and gets 0.25
      // instead.
      if (a->width < 0.005f) a->width = 0.25f;
      a->sweep = 0;
      // Mark kinds 0, 1 and 2 become head codes 10, 11 and 7, and others 0. Dimensions and
      // balloons use the same mapping, so a change here belongs in those places as well.
      a->headflags = l->markkind == 0 ? 10 : l->markkind == 1 ? 11 : l->markkind == 2 ? 7 : 0;
      if (!std::isfinite(a->start.x) || !std::isfinite(a->start.y) || !std::isfinite(a->end.x) ||
          !std::isfinite(a->end.y) || !std::isfinite(a->headsize)) {
        freeitem(item);
        return nullptr;
      }
      return item;
    }
  }
  allocitem(&item, ITEM_LINE);
  zlineitem* z = asline(item);
  z->itemnum = static_cast<uint16_t>(itemnum);
  z->typecode = static_cast<int16_t>(rule);
  z->pointage = static_cast<int16_t>(pointage);
  z->bridgeset = static_cast<uint8_t>(aux);
  z->bridgekind = 0;
  z->bridge = nullptr;
  // g is a reference into the item, so what straight and the arc branch write lands in the item
  // directly.
  zgeomline& g = z->geom;
  // Fills the geometry of a straight line. The radius of -1 is what marks it as straight: the
  // construction branch below and creaseindex both test the sign of the radius. The length comes
  // from the unrounded drawing points.
  auto straight = [&](const double* a, const double* b) {
    g.startx = static_cast<float>(a[0] * s);
    g.starty = static_cast<float>(a[1] * s);
    g.endx = static_cast<float>(b[0] * s);
    g.endy = static_cast<float>(b[1] * s);
    g.length = static_cast<float>(s * vtlDist2(a, b));
    g.radius = -1;
    g.sweep = 0;
    g.centrex = g.centrey = 0;
  };
  if (line) {
    auto* l = static_cast<vtlLine*>(obj);
    straight(l->p1, l->p2);
  } else {
    auto* a = static_cast<vtlArc*>(obj);
    bool done = false;
    if (obj->type == VT_ARC3PT) {
      const double se = vtlDist2(a->start, a->end) * s, st = vtlDist2(a->start, a->third) * s;
      // When the three points of the arc coincide within 0.005 after scaling, the centre is put on
      // the start point. This changes the drawing's own object, not a copy.
      if (se <= 0.005 && st <= 0.005)
        for (int i = 0; i < 4; ++i) a->centre[i] = a->start[i];
      // Three points nearly in a row give an enormous radius. Beyond 1e10 the arc is taken as the
      // straight line from start to end and the third point no longer matters.
      if (vtlArcRadius(a) > 1e10) {
        straight(a->start, a->end);
        done = true;
      }
    }
    if (!done) {
      g.centrex = static_cast<float>(a->centre[0] * s);
      g.centrey = static_cast<float>(a->centre[1] * s);
      g.startx = static_cast<float>(a->start[0] * s);
      g.starty = static_cast<float>(a->start[1] * s);
      // A closed arc ends where it starts, so its ends say nothing of its extent; that is carried
      // by the sweep.
      const double* end = a->closed != 0 ? a->start : a->end;
      g.endx = static_cast<float>(end[0] * s);
      g.endy = static_cast<float>(end[1] * s);
      const double r = s * vtlArcRadius(a);
      double sweep = vtlArcSweep(a) * kPi / 180.0;
      const double ux = a->start[0] - a->centre[0], uy = a->start[1] - a->centre[1];
      // The sign comes from the side on which the second axis lies, seen from the centre towards
      // the start. With the start at (1,0) and axis2 at (0,-1) the product is -1, so the sweep
      // turns negative, which is clockwise.
      if (a->axis2[1] * ux - a->axis2[0] * uy < 0) sweep = -sweep;
      g.radius = static_cast<float>(r);
      g.sweep = static_cast<float>(sweep);
      // The length is unsigned although the sweep is signed: radius 10 with a sweep of -1.5708 is
      // 15.708 long.
      g.length = static_cast<float>(std::fabs(r * sweep));
    }
  }
  // Scaling and the narrowing to float can overflow, so the test is made on the finished geometry
  // rather than on the input.
  if (!finitegeom(g)) {
    freeitem(item);
    return nullptr;
  }
  // Rule 34 becomes a construction item, which replaces the line item made above; that one is
  // freed. The hatch code passes false here so that such boundary pieces stay line items for its
  // loops.
  if (rule == 34 && construction) {
    zitem* c = nullptr;
    allocitem(&c, ITEM_CONLINE);
    zconitem* k = ascon(c);
    k->itemnum = static_cast<uint16_t>(itemnum);
    k->typecode = 34;
    if (g.radius < 0) {
      const float dx = g.endx - g.startx, dy = g.endy - g.starty;
      const float len = std::sqrt(dx * dx + dy * dy);
      k->kind = 0;
      k->point = zcoord_tag{g.startx, g.starty};
      // The direction is a unit vector; a line of no length has none and gets (1,0) rather than a
      // division by zero.
      k->vector = len > 0 ? zcoord_tag{dx / len, dy / len} : zcoord_tag{1.0f, 0.0f};
    } else {
      // For an arc the kind tells the turning sense, 1 for a sweep of zero or more and 2 for a
      // negative one. The point is the centre and the vector runs from there to the start.
      k->kind = static_cast<int16_t>(g.sweep >= 0 ? 1 : 2);
      k->point = zcoord_tag{g.centrex, g.centrey};
      k->vector = zcoord_tag{g.startx - g.centrex, g.starty - g.centrey};
    }
    freeitem(item);
    return c;
  }
  // Comes last because the bridge positions need the final length of the geometry.
  setlinebridges(obj, item, s);
  return item;
}

namespace {

// Drawing texts are in the Western code page; the core's in its own.
std::string coretext(const std::string& western) {
  std::string utf8;
  for (unsigned char c : western) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      // A byte from 0x80 up is taken as the code point of the same value and written as two UTF-8
      // bytes: 0xD8 becomes 0xC3 0x98.
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return qb::fromutf8(utf8);
}

std::string ttfstyle(bool bold, bool italic) {
  return bold && italic ? "TTF BI" : bold ? "TTF B" : italic ? "TTF I" : "TTF R";
}

// The font a text or dimension names, through the configuration's font map; the current text
// font where it names none or one the document lacks.
zfont* textfont(const vellumtuning* t, zdoc_tag* doc, std::string fontname, bool bold, bool italic,
                int16_t* number) {
  zfont* font = nullptr;
  *number = 20;
  if (!fontname.empty()) {
    const std::string mapped = mapfont(t, fontname);
    // An empty result from the map means there is no entry, and the drawing's own font name is
    // tried as it is.
    if (!mapped.empty()) fontname = mapped;
    int16_t n = 20;
    font = findfontnumber(doc, ttfstyle(bold, italic).c_str(), fontname.c_str(), &n);
    // The number is handed out together with a font that was found, so that the two cannot
    // disagree; the failed search leaves its n unused.
    if (font != nullptr) *number = n;
    // The failed lookup is an expected case, and its message must not be taken for an error by
    // later steps.
    clearmsg();
  }
  if (font == nullptr) {
    font = getcurtextfont(doc, number);
    clearmsg();
  }
  return font;
}

// Gives the turning angle of a text's matrix in (-pi, pi] and, if k is not null, its mean scale,
// the root of the determinant's size. The x axis is mapped to (m[0], m[4]). With that at (0,2) and
// the y axis at (-2,0), the angle is pi/2 and the scale is 2.
double textangle(const double* m, double* k) {
  const double a = m[0], b = m[4], c = m[1], d = m[5];
  const double det = a * d - b * c;
  // When the x axis shrinks to nothing its direction cannot be read off, and a quarter turn is
  // assumed.
  double t = std::hypot(a, b) < 1e-6 ? kPi / 2 : std::atan2(b, a);
  if (t < 0) t += 2 * kPi;
  // A negative determinant means the text is mirrored. With the x axis at (-1,0) and the y axis at
  // (0,1), t is pi and becomes 0, so the text stays upright instead of standing on its head.
  if (det < 0) t = kPi - t;
  while (t > kPi) t -= 2 * kPi;
  while (t <= -kPi) t += 2 * kPi;
  if (k != nullptr) *k = std::sqrt(std::fabs(det));
  return std::isfinite(t) ? t : 0.0;
}

// Makes one text item out of the runs of a drawing text. Size, font and style come from the first
// font of the first run and hold for the whole item. Null is returned when no text is left or the
// place or height is not usable; both are found out before an item is allocated.
zitem* converttext(const vellumtuning* t, vtlText* text, double s, zdoc_tag* doc) {
  const double* m = text->xf;
  double k = 1.0;
  const double theta = textangle(m, &k);
  const double left = s * m[3], right = left + s * text->boxwidth * k, top = s * m[7];
  // Margins of 2.0 stand when the text has no base style; otherwise the top, left and right
  // margins come from it and are scaled like the text.
  double tm = 2.0, lm = 2.0, rm = 2.0;
  if (text->base != nullptr) {
    const auto* b = static_cast<const vtlStyle*>(text->base);
    tm = k * s * b->reals[0];
    lm = k * s * b->reals[2];
    rm = k * s * b->reals[3];
  }
  std::string joined;
  for (vtlTextRun* r = text->runs; r != nullptr; r = r->next) {
    if (r->text == nullptr || r->text[0] == '\0') continue;
    const std::string piece = coretext(r->text);
    // The 4 is the length of the "{NL}" put between runs. A run that would bring the text to 4095
    // characters or more is left out whole, and a shorter one after it may still fit.
    const size_t add = piece.size() + (joined.empty() ? 0 : 4);
    if (joined.size() + add >= 4095) continue;
    if (!joined.empty()) joined += "{NL}";
    joined += piece;
  }
  if (joined.empty()) return nullptr;
  double height = 4.572;
  std::string fontname;
  bool bold = false, italic = false;
  if (text->runs != nullptr && text->runs->formats > 0 && text->runs->fonts[0] != nullptr) {
    const auto* f = static_cast<const vtlStyle*>(text->runs->fonts[0]);
    height = s * f->size * 0.72 * k;
    // The font name is cut to 199 characters.
    if (f->name != nullptr) fontname.assign(f->name, std::strlen(f->name) < 199 ? std::strlen(f->name) : 199);
    bold = (f->bits & 1) != 0;
    italic = (f->bits & 2) != 0;
  }
  int code = 0;
  double x;
  const int box = text->align & 0xF0;
  // The upper four bits of align pick the side: 0x20 centred, 0x30 right, others left. With left
  // 10, right 110, side margins of 2 and height 4, x is 60 centred, 110 - 2 + 1 = 109 at the right
  // and 10 + 2 - 1 = 11 at the left.
  if (box == 0x20) {
    x = (left + right) / 2;
    code = 1;
  } else if (box == 0x30) {
    x = right - rm + height / 4;
    code = 2;
  } else {
    x = left + lm - height / 4;
  }
  const double y = top - tm;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(height) || std::fabs(x) > 1e9 ||
      std::fabs(y) > 1e9 || !(height > 0) || height > 1e6)
    return nullptr;
  int16_t number = 20;
  zfont* font = textfont(t, doc, fontname, bold, italic, &number);
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* z = astext(item);
  z->typecode = number;
  z->justify = static_cast<int16_t>(code);
  z->cell.size = static_cast<float>(height);
  z->cell.angle = static_cast<float>(theta);
  z->cell.anchorx = static_cast<float>(x);
  z->cell.anchory = static_cast<float>(y);
  z->widthscale = 1.0f;
  float w = 0, h = 0;
  // The measured size depends on the font and the cell size, so both have to be settled before
  // this call.
  measuretextlines(font, joined.c_str(), 1.0f, static_cast<int>(joined.size()), z->cell.size, 0, &w, &h);
  clearmsg();
  z->cell.width = w;
  z->cell.height = h;
  makelongstr(joined.c_str(), static_cast<int>(joined.size()), &z->text);
  return item;
}

// ---- dimensions

struct v2 {
  // A point or vector in double precision. The dimension code calculates with these and goes to
  // the items' floats through fc at the end.
  double x = 0, y = 0;
};
// Scales a drawing point into design units; functions that take v2 values expect them to be scaled
// already.
v2 pt(const double* p, double s) { return {p[0] * s, p[1] * s}; }
v2 operator+(v2 a, v2 b) { return {a.x + b.x, a.y + b.y}; }
v2 operator-(v2 a, v2 b) { return {a.x - b.x, a.y - b.y}; }
v2 operator*(double k, v2 a) { return {k * a.x, k * a.y}; }
double dot(v2 a, v2 b) { return a.x * b.x + a.y * b.y; }
// Positive when b lies counterclockwise of a, and zero when the two are parallel.
double cross(v2 a, v2 b) { return a.x * b.y - a.y * b.x; }
// Distances in the robust form: one axis alone when the other is tiny.
double dist(v2 a, v2 b) {
  const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
  if (dy < 1e-6 * (dx + 0.005)) return dx;
  if (dx < 1e-6 * (dy + 0.005)) return dy;
  return std::sqrt(dx * dx + dy * dy);
}
// The direction from a to b. Points no further apart than below give the zero vector, so a caller
// that multiplies by it simply does not move.
v2 unit(v2 a, v2 b, double below = 0.0) {
  const double d = dist(a, b);
  if (d <= below || d == 0) return {0, 0};
  return (1.0 / d) * (b - a);
}
zcoord_tag fc(v2 a) { return zcoord_tag{static_cast<float>(a.x), static_cast<float>(a.y)}; }

// The point where the line through e and b meets the vertical or the
// horizontal through t, whichever is nearer to e.
v2 extensionfoot(v2 e, v2 b, v2 t) {
  v2 vert, horiz;
  // A line that is nearly upright would divide by almost nothing, so below 6e-4 the x or y of b is
  // used directly. With e (0,0), b (3,4) and t (6,20) the vertical meets at (6,8), 10 away, and
  // the horizontal at (15,20), 25 away, so (6,8) is chosen.
  if (std::fabs(b.x - e.x) >= 6e-4) vert = {t.x, e.y + (b.y - e.y) * (t.x - e.x) / (b.x - e.x)};
  else vert = {t.x, b.y};
  if (std::fabs(b.y - e.y) >= 6e-4) horiz = {e.x + (b.x - e.x) * (t.y - e.y) / (b.y - e.y), t.y};
  else horiz = {b.x, t.y};
  return dist(e, vert) <= dist(e, horiz) ? vert : horiz;
}

// Fills the text cell, formats and override of a dimension and measures its text. The caller must
// have set pts.kind, which the override depends on, and the value. The layout functions need the
// cell size, width, height and vals[2] from here, so they have to run later.
void dimensiontextsettings(const vellumtuning* t, zdoc_tag* doc, zdimitem* dim, v2 tp, const vtlDim* d, double s) {
  const vtlText* txt = d->textobj;
  dim->cell.anchorx = static_cast<float>(tp.x);
  dim->cell.anchory = static_cast<float>(tp.y);
  // The height is taken from the text object, else from the dimension's own height, else 4.572. A
  // font on the first run overrides these, and a height that is not usable falls back to 4.572.
  double height = txt != nullptr ? s * txt->real2 : (d->height > 0 ? s * d->height * 0.72 : 4.572);
  std::string fontname;
  bool bold = false, italic = false;
  if (txt != nullptr && txt->runs != nullptr && txt->runs->formats > 0 && txt->runs->fonts[0] != nullptr) {
    const auto* f = static_cast<const vtlStyle*>(txt->runs->fonts[0]);
    height = f->size * 0.72 * s;
    if (f->name != nullptr) fontname.assign(f->name, std::strlen(f->name) < 199 ? std::strlen(f->name) : 199);
    bold = (f->bits & 1) != 0;
    italic = (f->bits & 2) != 0;
  }
  if (!std::isfinite(height) || height <= 0 || height > 1e6) height = 4.572;
  dim->cell.size = static_cast<float>(height);
  dim->cell.angle = txt != nullptr ? static_cast<float>(textangle(txt->xf, nullptr)) : 0.0f;
  // vals[2] is 1 for a text aligned that way and 0 otherwise. convertdimension may raise it to 2
  // after this call, and would be overwritten if it did so before.
  dim->vals[2] = static_cast<int16_t>(txt != nullptr && (txt->align & 0x0F) == 1 ? 1 : 0);
  // A unit scale within 0.001 of 1 counts as metric and also selects which of the two default line
  // widths is used.
  const bool metricunits = std::fabs(doc->unitscale - 1.0f) < 0.001f;
  dim->vals[1] = static_cast<int16_t>(metricunits ? 2 : 1);
  // The rounding and the line width of the document's dimensions, as a
  // dimension drawn in the design gets them.
  const zdimprops& defaults = doc->propdefaults.dim;
  dimrounding(dim) = defaults.rndval;
  dimswidth(dim) = metricunits ? defaults.mwidth : defaults.width;
  const int style = d->b[2];
  dim->vals2[0] = static_cast<int16_t>(style == 0 ? 10 : style == 1 ? 11 : style == 2 ? 7 : 0);
  int16_t number = 20;
  zfont* font = textfont(t, doc, fontname, bold, italic, &number);
  dim->typecode = number;
  // These values stand unless the document's default format replaces them.
  char letter = 'D';
  int digits = 2, second = 0;
  defaultdimformat(doc, &letter, &digits, &second);
  applydimformat(doc, letter, digits, second, dim);
  clearmsg();
  // The override: "#" stands for the value.
  const std::string over = d->text != nullptr ? d->text : "";
  std::string own;
  const int kind = dim->pts.kind;
  // The plain "#" on kinds 5 and 6 is just the value, so the override is left empty.
  if (over == "#" && (kind == 5 || kind == 6)) {
  } else if (over == "R #" && kind == 7) {
    // The usual prefix of a radius, and below it that of a diameter, is expressed through vals[4]
    // instead of being written into the text.
    dim->vals[4] = 2;
  } else if (over == "\xD8 #" && kind == 8) {
    dim->vals[4] = 1;
  } else if (over.find('#') != std::string::npos) {
    // Other texts with a "#" keep their wording, with "{V}" where the value goes: "2 x #" becomes
    // "2 x {V}". A text with no "#" replaces the value altogether.
    for (char c : over) {
      if (c == '#') own += "{V}";
      else own += c;
    }
  } else {
    own = over;
  }
  // Converted after the comparisons above, since those look for the drawing's own bytes, such as
  // \xD8 for the diameter sign.
  own = coretext(own);
  // Cut to one less than the field holds. No terminating zero is copied, so textlen tells where
  // the text ends.
  if (own.size() > static_cast<size_t>(kDimTextSize - 1)) own.resize(kDimTextSize - 1);
  std::memcpy(dim->text, own.data(), own.size());
  dim->textlen = static_cast<int16_t>(own.size());
  char buffer[kDimTextMax + 1];
  int16_t length = 0;
  // The text is built out in full before it is measured, because the cell has to fit the finished
  // wording and not the "{V}" in the override.
  dimensiontext(dim, buffer, &length);
  // If the text could not be built, an empty one is measured instead of whatever the buffer holds.
  if (!msgok()) length = 0;
  clearmsg();
  float w = 0, h = 0;
  measuretextlines(font, buffer, 1.0f, length, dim->cell.size, 0, &w, &h);
  clearmsg();
  dim->cell.width = w;
  dim->cell.height = h;
}

// The radius layout; a status ends it with what was set so far.
void layoutradialdim(zdimitem* dim) {
  // In what follows E is the centre, B the point on the circle, K the bend of the leader, S its
  // end at the text and T the text. The least leg is 1.6 times the text size, and 2.2 times that
  // size is the extension.
  const double cw = dim->cell.size, ext = 2.2 * cw, room = 1.6 * cw;
  v2 S{dim->pts.a.x, dim->pts.a.y}, B{dim->pts.b.x, dim->pts.b.y}, K{dim->pts.g.x, dim->pts.g.y},
      E{dim->pts.h.x, dim->pts.h.y}, T{dim->cell.anchorx, dim->cell.anchory};
  const double R = dist(E, B);
  const v2 r = unit(E, B);
  // A bend lying on the centre is how convertdimension marks a radius drawn inside the circle.
  if (std::fabs(K.x - E.x) <= 0.005 && std::fabs(K.y - E.y) <= 0.005) {
    const double te = dist(T, E);
    if (ext > R && te < R) return;  // the radius is too small for the text
    v2 dir = r;
    // A text far enough from the centre turns the radius towards itself: B moves round the circle
    // to lie on the line from the centre to the text.
    if (te > room) {
      dir = unit(E, T);
      B = E + R * dir;
      dim->pts.b = fc(B);
      if (te < 0.1) return;  // the text sits on the centre
    }
    setinsideradius(dim, fc(dir), static_cast<float>(R));
    // Both legs must leave room for an arrow; if one does not, both are set to zero.
    if (dim->pts.e1 >= room && dim->pts.e2 >= room) return;
    dim->pts.e1 = dim->pts.e2 = 0.0f;  // the text and the arrow overlap
    return;
  }
  const v2 q = unit(K, S);
  const double c1 = cross(r, q), c2 = dot(r, q);
  // Distances from B along the radius. x1 is where the line through the text in the leader's
  // direction q meets it, x2 where the line square to q does. Directions too near parallel count
  // as meeting at 1e20, which is as good as nowhere.
  const double x1 = std::fabs(c1) <= 0.005 ? 1e20 : cross(T - B, q) / c1;
  const double x2 = std::fabs(c2) <= 0.005 ? 1e20 : dot(T - B, q) / c2;
  // The square crossing is preferred when it is no further than the other one and still leaves
  // room for the arrow.
  const double x = room <= std::fabs(x2) && std::fabs(x2) <= std::fabs(x1) ? x2 : x1;
  if (std::fabs(x) >= 1e10 || std::fabs(x) < room) return;  // the arrows overlap
  // x may be negative, and then the bend falls on the inner side of B.
  K = E + (R + x) * r;
  const v2 dir = unit(K, T);
  double p = 0;
  if (dim->vals[2] != 1) {
    const double a = std::atan2(dir.y, dir.x) - dim->cell.angle;
    // Half the extent of the text box seen along the leader. A box 20 wide and 4 high with a
    // leader running along the text gives 10, so the leader stops 10 short of the text's middle.
    p = (std::fabs(dim->cell.width * std::cos(a)) + std::fabs(dim->cell.height * std::sin(a))) / 2;
  }
  const double tk = dist(T, K);
  // When the box would reach over the bend, the leader ends at the text's old place and the text
  // moves outward by p. Otherwise the text stays and the leader is shortened.
  if (p > tk) {
    S = T;
    T = T + p * dir;
  } else {
    S = T - p * dir;
  }
  dim->pts.a = fc(S);
  dim->pts.g = fc(K);
  dim->cell.anchorx = static_cast<float>(T.x);
  dim->cell.anchory = static_cast<float>(T.y);
  // The distance from bend to text was taken before the text was moved.
  dim->pts.e1 = static_cast<float>(tk);
  dim->pts.e2 = static_cast<float>(x);
}

// Crossings of the segment a + t (b - a), t in [0, 1], with the box of
// width w and height h about c turned by angle: the distances from a.
std::vector<double> boxcrossings(v2 a, v2 b, v2 c, double w, double h, double angle) {
  // The segment is turned into the box's own frame, where the sides are upright and level. Turning
  // keeps lengths, so t * len is still a distance in the drawing. A segment from (0,0) to (100,0)
  // with a box of 20 by 10 about (50,0) gives 40 and 60.
  const double cs = std::cos(angle), sn = std::sin(angle);
  auto local = [&](v2 p) { return v2{(p.x - c.x) * cs + (p.y - c.y) * sn, -(p.x - c.x) * sn + (p.y - c.y) * cs}; };
  const v2 la = local(a), lb = local(b), d = lb - la;
  const double hw = w / 2, hh = h / 2, len = std::hypot(b.x - a.x, b.y - a.y);
  std::vector<double> out;
  auto edge = [&](double num, double den, bool xside, double bound) {
    // A segment parallel to a side cannot cross it at a single point; the other pair of sides
    // finds the hits.
    if (std::fabs(den) < 1e-12) return;
    const double t = num / den;
    if (t < 0 || t > 1) return;
    const v2 p = la + t * d;
    // The crossing is with the side's endless line, so it must also lie within the side's extent.
    // The small allowance keeps hits on a corner.
    if (xside ? std::fabs(p.y) <= hh + 1e-9 : std::fabs(p.x) <= hw + 1e-9) out.push_back(t * len);
    (void)bound;
  };
  edge(hw - la.x, d.x, true, hw);
  edge(-hw - la.x, d.x, true, -hw);
  edge(hh - la.y, d.y, false, hh);
  edge(-hh - la.y, d.y, false, -hh);
  // Sorted for two reasons: unique compares neighbours, and fitdimensiontext takes the first and
  // last entries as the near and far side.
  std::sort(out.begin(), out.end());
  // A corner gives two equal crossings: one is kept.
  out.erase(std::unique(out.begin(), out.end(), [](double x, double y) { return std::fabs(x - y) < 1e-6; }), out.end());
  return out;
}

// Crossings of the arc about c of radius r from the angle start through the
// signed sweep with the same box: the distances along the arc.
std::vector<double> arcboxcrossings(v2 c, double r, double start, double sweep, v2 tc, double w, double h,
                                    double angle) {
  // The circle's centre is moved into the box's frame, so the sides can be met by plain square
  // roots. For radius 50 about the origin, from -pi/2 through pi, a box of 20 by 10 about (50,0)
  // is crossed at about 73.5 and 83.5 along the arc.
  const double cs = std::cos(angle), sn = std::sin(angle);
  const v2 lc{(c.x - tc.x) * cs + (c.y - tc.y) * sn, -(c.x - tc.x) * sn + (c.y - tc.y) * cs};
  const double hw = w / 2, hh = h / 2, span = std::fabs(sweep);
  std::vector<double> out;
  auto keep = [&](double x, double y) {
    // The box's angle is added back, since start is an angle in the drawing and not in the box's
    // frame.
    const double phi = std::atan2(y - lc.y, x - lc.x) + angle;
    double d = std::fmod(sweep >= 0 ? phi - start : start - phi, 2 * kPi);
    if (d < 0) d += 2 * kPi;
    // A hit on the start may come out a hair under a full turn through rounding; it is taken as 0
    // so that it is not lost.
    if (d > 2 * kPi - 1e-9) d = 0;
    if (d <= span + 1e-9) out.push_back(r * d);
  };
  // The box's sides x = +-hw and y = +-hh met by the circle.
  for (double x : {hw, -hw}) {
    // A negative q means the circle does not reach this side.
    const double q = r * r - (x - lc.x) * (x - lc.x);
    if (q < 0) continue;
    for (double y : {lc.y + std::sqrt(q), lc.y - std::sqrt(q)})
      if (std::fabs(y) <= hh + 1e-9) keep(x, y);
  }
  for (double y : {hh, -hh}) {
    const double q = r * r - (y - lc.y) * (y - lc.y);
    if (q < 0) continue;
    for (double x : {lc.x + std::sqrt(q), lc.x - std::sqrt(q)})
      if (std::fabs(x) <= hw + 1e-9) keep(x, y);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(), [](double x, double y) { return std::fabs(x - y) < 1e-6; }), out.end());
  return out;
}

// The dimension line a text is fitted to: the straight line P1-P2, or the
// arc about a centre from the angle of P1 through a signed sweep to P2.
struct dimline {
  v2 p1, p2;
  bool arc = false;
  v2 c;
  double r = 0, start = 0, sweep = 0;
  double length() const { return arc ? r * std::fabs(sweep) : dist(p1, p2); }
  // which 0: a piece backward from P1; 1: forward from P2; 2: the whole line.
  std::vector<double> crossings(int which, double piece, v2 T, double W, double H, double angle) const {
    if (arc) {
      const double dir = sweep >= 0 ? 1.0 : -1.0;
      // On the arc a piece is turned into an angle by dividing by r, with the sweep's sign
      // reversed to run back from P1. r must not be zero; layoutangulardim makes sure it exceeds
      // the room for an arrow.
      if (which == 0) return arcboxcrossings(c, r, start, -dir * piece / r, T, W, H, angle);
      if (which == 1) return arcboxcrossings(c, r, start + sweep, dir * piece / r, T, W, H, angle);
      return arcboxcrossings(c, r, start, sweep, T, W, H, angle);
    }
    // When P1 and P2 coincide the direction is zero, the pieces shrink to a point and no crossing
    // is found.
    const v2 w = unit(p1, p2);
    if (which == 0) return boxcrossings(p1, p1 - piece * w, T, W, H, angle);
    if (which == 1) return boxcrossings(p2, p2 + piece * w, T, W, H, angle);
    return boxcrossings(p1, p2, T, W, H, angle);
  }
};

// Fits the text of a dimension between or beside its arrows: 1 when it does
// not fit, 0 when the legs were set. radius < 0: the straight line P1-P2;
// otherwise the arc about the centre between the two angles.
int fitdimensiontext(zdimitem* dim, v2 centre, double radius, double angle1, double angle2) {
  const double cw = dim->cell.size, ext = 2.2 * cw, room = 1.6 * cw, h = cw;
  // With vals[2] at 2 the text is not fitted, and both legs get the plain extension.
  if (dim->vals[2] == 2) {
    dim->pts.e1 = dim->pts.e2 = static_cast<float>(ext);
    return 0;
  }
  const double W = dim->cell.width, H = dim->cell.height, angle = dim->cell.angle;
  // A tighter box than the measured one, used to decide whether the text really touches an arrow
  // end and as a second try below. Text with vals[2] at 1 is trimmed a little further.
  double tw = W - 0.64 * h, th = H - 0.58 * h;
  if (dim->vals[2] == 1) {
    tw -= 0.3 * h;
    th -= 0.3 * h;
  }
  if (tw < 0.3 * h) tw = 0.3 * h;
  const v2 T{dim->cell.anchorx, dim->cell.anchory}, P1{dim->pts.a.x, dim->pts.a.y}, P2{dim->pts.b.x, dim->pts.b.y};
  const v2 along{std::cos(angle), std::sin(angle)}, across{-std::sin(angle), std::cos(angle)};
  // An arrow end inside the tight box, measured along and across the text's own direction, means
  // the text does not fit.
  for (const v2& p : {P1, P2})
    if (std::fabs(dot(p - T, along)) <= tw / 2 + 0.005 && std::fabs(dot(p - T, across)) <= th / 2 + 0.005) return 1;
  dimline line;
  line.p1 = P1;
  line.p2 = P2;
  if (radius >= 0) {
    line.arc = true;
    line.c = centre;
    line.r = radius;
    line.start = angle1;
    // Brought into (-pi, pi], so the arc runs the shorter way from the first angle to the second.
    double sweep = angle2 - angle1;
    while (sweep > kPi) sweep -= 2 * kPi;
    while (sweep <= -kPi) sweep += 2 * kPi;
    line.sweep = sweep;
  }
  const v2 w = unit(P1, P2);
  const double len = line.length();
  // The text's place along the direction from P1 to P2: negative is before P1, more than len is
  // past P2. This selects which of the three cases below applies.
  const double t = dot(T - P1, w);
  // Handles a text outside the arrows. A piece is drawn from the nearer end as far as the text and
  // must enter the box just once. The legs are stored negative, and they are stored even when the
  // result is 1 because the text is too near; layoutlineardim then writes its own.
  auto beside = [&](int which, float* near, float* far) {
    const double piece = std::max(std::fabs(t < 0 ? t : t - len), ext);
    const std::vector<double> x = line.crossings(which, piece, T, W, H, angle);
    if (x.size() != 1) return 1;
    *near = static_cast<float>(-x[0]);
    *far = static_cast<float>(-ext);
    return x[0] < room ? 1 : 0;
  };
  // With P1 at (0,0), P2 at (20,0), size 4 and a box 20 wide about (-30,0), the box is met 20
  // before P1, so e1 is -20 and e2 is -8.8. The two legs swap roles when the text lies past P2.
  if (t < 0) return beside(0, &dim->pts.e1, &dim->pts.e2);
  if (t > len) return beside(1, &dim->pts.e2, &dim->pts.e1);
  std::vector<double> x = line.crossings(2, len, T, W, H, angle);
  // With fewer than two crossings the tight box is tried, unless the one hit is at the line's very
  // end, which has a case of its own next.
  if (x.size() <= 1) {
    const std::vector<double> y = line.crossings(2, len, T, tw, th, angle);
    if (!(x.size() == 1 && std::fabs(x[0] - len) <= 0.005)) x = y;
  }
  if (x.size() == 1 && std::fabs(x[0] - len) <= 0.005) {
    dim->pts.e1 = dim->pts.e2 = static_cast<float>(x[0] / 2);
    return 0;
  }
  if (x.size() < 2) return 1;
  // What remains of the line on either side of the text. On a line of 100 crossed at 40 and 60
  // both legs are 40; with size 4 each needs 6.4, so they are kept.
  const double l1 = x.front(), l2 = len - x.back();
  if (l1 >= room && l2 >= room) {
    dim->pts.e1 = static_cast<float>(l1);
    dim->pts.e2 = static_cast<float>(l2);
    return 0;
  }
  // Text with vals[2] at 1 may stand close to the arrows: small gaps suffice if the whole line has
  // room, and the legs are then half the line each.
  if (dim->vals[2] == 1 && l1 > 0.12 * cw && l2 > 0.12 * cw && len >= 1.4 * room) {
    dim->pts.e1 = dim->pts.e2 = static_cast<float>(len / 2);
    return 0;
  }
  // The text fits between the ends but the arrows do not fit beside it, so both legs become the
  // negative extension and the text stays where it is.
  dim->pts.e1 = dim->pts.e2 = static_cast<float>(-ext);
  return 0;
}

// Where the two leg lines A1-B1 and A2-B2 of an angular dimension meet;
// parallel legs meet at A1.
v2 angularvertex(v2 A1, v2 B1, v2 A2, v2 B2) {
  const v2 d1 = B1 - A1, d2 = B2 - A2;
  // With A1 (10,0), B1 (5,0), A2 (0,10) and B2 (0,5), den is 25 and the factor 50 / 25 = 2, which
  // leads from A1 by twice (-5,0) to (0,0).
  const double den = cross(d1, d2);
  if (std::fabs(den) > 1e-12) return A1 + (cross(A2 - A1, d2) / den) * d1;
  return A1;
}

// The arc goes through the text about the vertex, and the text is fitted to
// it; a text too near the vertex keeps the first placement.
void layoutangulardim(zdimitem* dim) {
  const v2 A1{dim->pts.a.x, dim->pts.a.y}, A2{dim->pts.b.x, dim->pts.b.y};
  const v2 B1{dim->pts.g.x, dim->pts.g.y}, B2{dim->pts.h.x, dim->pts.h.y};
  const v2 T{dim->cell.anchorx, dim->cell.anchory};
  // Found before the short legs are collapsed below: a leg whose two points are equal has no
  // direction, and the vertex would fall back to A1.
  const v2 V = angularvertex(A1, B1, A2, B2);
  const double half = dim->cell.size / 2 + 0.005;
  // A leg shorter than half the text size is reduced to a point.
  if (dist(B1, A1) < half) dim->pts.g = dim->pts.a;
  if (dist(B2, A2) < half) dim->pts.h = dim->pts.b;
  const double r = dist(T, V), room = 1.6 * dim->cell.size;
  // The negated test also stops a radius that is NaN.
  if (!(r > room)) return;
  float a1 = 0, a2 = 0;
  // Delivers the two end angles that the fitting needs, so it has to come first.
  setarcends(dim, fc(V), static_cast<float>(r), fc(unit(V, A1)), fc(unit(V, A2)), &a1, &a2);
  fitdimensiontext(dim, V, r, a1, a2);
}

void layoutlineardim(zdimitem* dim) {
  v2 D1{dim->pts.a.x, dim->pts.a.y}, D2{dim->pts.b.x, dim->pts.b.y}, X1{dim->pts.g.x, dim->pts.g.y};
  const v2 T{dim->cell.anchorx, dim->cell.anchory};
  const v2 w = unit(D1, D2);
  const double len = dist(D1, D2);
  v2 n{-w.y, w.x};
  // Two equal ends give no direction for the line, so the offset direction is taken from the
  // extension line instead. If that has no length either, n is zero and nothing moves.
  if (len < 0.005) n = unit(D1, X1, 0.005);
  if (dim->vals[2] == 2) {
    const double b = dot(T - D1, n);
    D1 = D1 + b * n;
    D2 = D2 + b * n;
    dim->pts.a = fc(D1);
    dim->pts.b = fc(D2);
  }
  // The radius of -1 selects the straight line, and the centre and angles are then not looked at.
  // What follows is for text that does not fit between or beside the arrows.
  if (fitdimensiontext(dim, {}, -1, 0, 0) == 0) return;
  const double ext = 2.2 * dim->cell.size;
  const int j = textjustbyangle(dim);
  double e = ext;
  // For the other codes the anchor is pushed out by half the text's extent along the line as well,
  // so that the box clears the extension.
  if (j != 0 && j != 2 && j != 6 && j != 8) {
    const double a = std::atan2(w.y, w.x) - dim->cell.angle;
    e += (std::fabs(dim->cell.width * std::cos(a)) + std::fabs(dim->cell.height * std::sin(a))) / 2;
  }
  // The text goes beyond the end it is nearer to, the middle counting as the first end. For a line
  // from (0,0) to (10,0), size 4, a level box 20 wide and the text at x = 4, with a code that adds
  // the half extent, the anchor moves to -(8.8 + 10) = -18.8.
  const v2 Tn = dot(T - D1, w) < len / 2 + 0.005 ? D1 - e * w : D2 + e * w;
  dim->cell.anchorx = static_cast<float>(Tn.x);
  dim->cell.anchory = static_cast<float>(Tn.y);
  dim->pts.e1 = dim->pts.e2 = static_cast<float>(-ext);
}

// Checks the value, the text's place and size and the four points before a layout function
// calculates with them.
bool finitedim(const zdimitem* d) {
  const float v[] = {d->value, d->cell.anchorx, d->cell.anchory, d->cell.size, d->pts.a.x, d->pts.a.y,
                     d->pts.b.x, d->pts.b.y, d->pts.g.x, d->pts.g.y, d->pts.h.x, d->pts.h.y};
  for (float f : v)
    if (!std::isfinite(f) || std::fabs(f) > 1e9f) return false;
  return true;
}

// Converts a linear, angular, radius or diameter dimension; other types give null. The order is
// fixed: points and value, then the text settings, then the check for usable numbers, and the
// layout last since it works from the measured text. The caller owns the returned item.
zitem* convertdimension(const vellumtuning* t, vtlDim* d, zdoc_tag* doc, int number, double s) {
  int kind = 0;
  if (d->type == VT_LDIMEN) kind = ITEM_DIM1;
  else if (d->type == VT_ADIMEN) kind = ITEM_DIM2;
  else if (d->type == VT_RDIMEN || d->type == VT_RADDIMEN) kind = ITEM_DIM3;
  else if (d->type == VT_DIADIMEN) kind = ITEM_DIM4;
  if (kind == 0) return nullptr;
  zitem* item = nullptr;
  allocitem(&item, kind);
  zdimitem* dim = asdim(item);
  dim->itemnum = static_cast<uint16_t>(number);
  dim->pts.kind = static_cast<int16_t>(kind);
  // Guards the divisions below against a unit scale of zero or less.
  const double unitscale = doc->unitscale > 0 ? doc->unitscale : 1.0;
  v2 T;
  if (kind == ITEM_DIM1) {
    T = pt(d->p[2], s);
    v2 D1 = pt(d->p[0], s), D2 = pt(d->p[1], s), X1 = D1, X2 = D2;
    v2 u{d->p[4][0], d->p[4][1]};
    const double ul = std::hypot(u.x, u.y);
    if (ul > 0) u = (1.0 / ul) * u;
    // The measured length is the part of the distance that runs along the dimension's direction.
    // For points (0,0) and (30,40) with direction (1,0), g is 30: D2 becomes (30,0) while X2 stays
    // at the real point (30,40).
    const double g = dot(D2 - D1, u);
    D2 = D1 + g * u;
    const double length = std::fabs(g);
    v2 n{-u.y, u.x};
    // With no measured length the extension is given a length of 2.2 text heights, so that a
    // direction across the line can still be found. Without a text object it has none and n
    // becomes zero.
    if (length < 0.005) {
      const double z = s * 2.2 * (d->textobj != nullptr ? d->textobj->real2 : 0.0);
      X1 = D1 + z * n;
      n = unit(D1, X1, 0.005);
    }
    // Moves the dimension line across until it passes through the text.
    const double b = dot(T - D1, n);
    D1 = D1 + b * n;
    D2 = D2 + b * n;
    // Keeps the extension lines clear of the measured points: one 40 long with a gap of 2 ends at
    // 38. One no longer than the gap is left as it is.
    if (d->r[2] > 0) {
      const double gap = s * d->r[2];
      if (dist(X1, D1) > gap) X1 = D1 + (dist(X1, D1) - gap) * unit(D1, X1);
      if (dist(X2, D2) > gap) X2 = D2 + (dist(X2, D2) - gap) * unit(D2, X2);
    }
    dim->pts.a = fc(D1);
    dim->pts.b = fc(D2);
    dim->pts.g = fc(X1);
    dim->pts.h = fc(X2);
    dim->value = static_cast<float>(length / unitscale);
    dimensiontextsettings(t, doc, dim, T, d, s);
    // Set after dimensiontextsettings, which writes vals[2] itself.
    if (d->kind == 5) dim->vals[2] = 2;
  } else if (kind == ITEM_DIM2) {
    T = pt(d->p[0], s);
    v2 A1 = pt(d->p[3], s), A2 = pt(d->p[4], s), B1 = pt(d->p[1], s), B2 = pt(d->p[2], s);
    if (d->r[2] > 0) {
      const double gap = d->r[2] * s;
      if (dist(B1, A1) > gap) B1 = A1 + (dist(B1, A1) - gap) * unit(A1, B1);
      if (dist(B2, A2) > gap) B2 = A2 + (dist(B2, A2) - gap) * unit(A2, B2);
    }
    const v2 V = angularvertex(A1, B1, A2, B2);
    // The difference is brought into (-pi, pi] so that legs on either side of the half turn
    // measure properly: 170 and -170 degrees differ by -340, which becomes 20.
    double a = std::atan2(A2.y - V.y, A2.x - V.x) - std::atan2(A1.y - V.y, A1.x - V.x);
    while (a > kPi) a -= 2 * kPi;
    while (a <= -kPi) a += 2 * kPi;
    dim->pts.a = fc(A1);
    dim->pts.b = fc(A2);
    dim->pts.g = fc(B1);
    dim->pts.h = fc(B2);
    dim->value = static_cast<float>(std::fabs(a) * 180.0 / kPi);
    dimensiontextsettings(t, doc, dim, T, d, s);
  } else {
    T = d->textobj != nullptr ? pt(d->textobj->origin, s) : pt(d->p[2], s);
    const v2 E = pt(d->p[0], s), B = pt(d->p[1], s);
    const double R = dist(E, B), te = dist(T, E);
    v2 S, K;
    // A text outside the circle gets a leader that bends on the radius line and ends at the text.
    if (te > R) {
      S = T;
      K = extensionfoot(E, B, T);
    } else if (d->byte1 != 0 && d->byte1 != 2) {
      S = K = E;
    } else {
      // Otherwise the bend stands 2.0 outside the circle, and the leader goes on level for 2.0 to
      // the side it already leans to.
      const v2 r = unit(E, B);
      K = B + 2.0 * r;
      S = K + v2{r.x < 0 ? -2.0 : 2.0, 0.0};
    }
    dim->pts.a = fc(S);
    dim->pts.b = fc(B);
    dim->pts.g = fc(K);
    dim->pts.h = fc(E);
    // The diameter kind shows twice the measured radius.
    dim->value = static_cast<float>(R / unitscale * (kind == ITEM_DIM4 ? 2 : 1));
    dimensiontextsettings(t, doc, dim, T, d, s);
  }
  if (!finitedim(dim)) {
    freeitem(item);
    clearmsg();
    return nullptr;
  }
  if (kind == ITEM_DIM3 || kind == ITEM_DIM4) layoutradialdim(dim);
  else if (kind == ITEM_DIM1) layoutlineardim(dim);
  else layoutangulardim(dim);
  clearmsg();
  return item;
}

// The font of balloons and frames: the configuration's, else the current.
zfont* gdtfont(const vellumtuning* t, zdoc_tag* doc, int16_t* number) {
  zfont* font = nullptr;
  *number = 20;
  if (!t->gdtfont.empty()) {
    int16_t n = 20;
    font = findfontnumber(doc, "TTF R", t->gdtfont.c_str(), &n);
    // As in textfont, the number changes only together with a font that was found.
    if (font != nullptr) *number = n;
    clearmsg();
  }
  if (font == nullptr) {
    font = getcurtextfont(doc, number);
    clearmsg();
  }
  return font;
}

// Makes a measured text item that is not yet in a section; the caller has to place it or hand it
// to a label.
ztextitem* newtextitem(zfont* font, int16_t number, const std::string& text, float height, float angle, int just,
                       float x, float y) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* z = astext(item);
  z->typecode = number;
  z->justify = static_cast<int16_t>(just);
  z->cell.size = height;
  z->cell.angle = angle;
  z->cell.anchorx = x;
  z->cell.anchory = y;
  z->widthscale = 1.0f;
  float w = 0, h = 0;
  measuretextlines(font, text.c_str(), 1.0f, static_cast<int>(text.size()), height, 0, &w, &h);
  clearmsg();
  z->cell.width = w;
  z->cell.height = h;
  makelongstr(text.c_str(), static_cast<int>(text.size()), &z->text);
  return z;
}

bool finitepoint(double x, double y) { return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e9 && std::fabs(y) < 1e9; }

// Leaves the label section empty when the place or height is not usable. The content and its first
// run are tested here again although convertvellumobject has already done so before making the
// section.
void convertballoon(const vellumtuning* t, vtlBalloon* b, zdoc_tag* doc, zitemtree* label, double s) {
  if (b->content == nullptr || b->content->type != VT_TEXTED) return;
  const vtlText* txt = static_cast<const vtlText*>(b->content);
  if (txt->runs == nullptr || txt->runs->text == nullptr) return;
  const std::string text = coretext(txt->runs->text);
  const double height = s * b->reals[2] * 0.72, size = b->reals[1];
  double x = s * b->p[2][0], y = s * b->p[2][1];
  if (!finitepoint(x, y) || !(height > 0) || height > 1e6 || !finitepoint(b->p[0][0] * s, b->p[0][1] * s)) return;
  int16_t number = 20;
  zfont* font = gdtfont(t, doc, &number);
  ztextitem* z = newtextitem(font, number, text, static_cast<float>(height), 0.0f, 4, static_cast<float>(x),
                             static_cast<float>(y));
  zlabelparts parts;
  const int head = b->byte2;
  parts.headtype = head == 0 ? 10 : head == 1 ? 11 : head == 2 ? 7 : 0;
  // The bordered form is used for shapes other than 8. The item is made first because the shifts
  // below depend on the measured width of its text.
  if (b->shape != 8) {
    const double boxw = z->cell.width;
    parts.border = 1;
    parts.longleader = 1;
    // With p[1] and p[2] 2 apart in x, size 1, s = 25.4 and a text 10 wide, this is 2.5 * 25.4 - 5
    // - 1 = 57.5.
    parts.extlen = static_cast<float>((std::fabs(b->p[2][0] - b->p[1][0]) + size / 2) * s - boxw / 2 - 1);
    // The side the leader comes from decides which way the text is shifted and which justification
    // it gets, so the leader meets the text's near side.
    if (b->p[0][0] > b->p[2][0]) {
      x -= size * s / 2 + boxw / 2 - 1;
      z->justify = 5;
    } else {
      x += size * s / 2 - boxw / 2 - 1;
      z->justify = 3;
    }
    z->cell.anchorx = static_cast<float>(x);
  }
  makelabel(doc, label, z, zcoord_tag{static_cast<float>(x), static_cast<float>(y)},
            zcoord_tag{static_cast<float>(b->p[0][0] * s), static_cast<float>(b->p[0][1] * s)}, parts);
  clearmsg();
}

void convertgdt(const vellumtuning* t, vtlGdt* g, zdoc_tag* doc, zitemtree* group, double s) {
  const vtlFrame& f = g->frame;
  const double* m = f.xf2;
  const double a = m[0], b = m[4], c = m[1], d = m[5], e = m[3], ff = m[7];
  const double theta = textangle(m, nullptr);
  // The tuning's offsets are fractions of the frame's size and are applied in the frame's own
  // coordinates, so they turn and scale with it in the next step.
  const double u = f.pos[0] + t->gdtx * f.size, v = f.pos[1] - t->gdty * f.size;
  const double x = (a * u + c * v + e) * s, y = (b * u + d * v + ff) * s;
  // Just the first cell is converted, and it must have the value 1 and at least one code.
  if (f.cells <= 0 || f.cellv == nullptr || f.cellv[0].value != 1 || f.cellv[0].count == 0) return;
  const double height = f.size * 0.72 * s * t->gdtsize;
  if (!finitepoint(x, y) || !(height > 0) || height > 1e6) return;
  std::string text;
  for (int32_t i = 0; i < f.cellv[0].count && text.size() < 4000; ++i)
    if (f.cellv[0].codes[i] != 0) text += static_cast<char>(f.cellv[0].codes[i]);
  text = coretext(text);
  int16_t number = 20;
  zfont* font = gdtfont(t, doc, &number);
  ztextitem* z = newtextitem(font, number, text, static_cast<float>(height), static_cast<float>(theta), 6,
                             static_cast<float>(x), static_cast<float>(y));
  // The text is the sole item of its group, hence the fixed number 100.
  additem(doc, z, 100, group);
}

// Bridges given along a whole chain of pieces: each lands on the piece it
// starts in, a bridge running over a piece's end going on in the next.
void distributebridges(zitem* chain, std::vector<float> positions, std::vector<float> widths) {
  // Bridges are laid on line items alone; recs runs parallel to this list, one record for each
  // piece. The positions and widths come by value because the loop below adds to them.
  std::vector<zitem*> items;
  for (zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) items.push_back(i);
  std::vector<zbridgedata> recs(items.size());
  for (zbridgedata& r : recs) std::memset(&r, 0, sizeof r);
  auto add = [&](size_t k, float pos, float width) {
    zbridgedata& r = recs[k];
    // The first bridge on a piece sets the piece's width. Later ones add a centre and share that
    // width.
    if (r.kind == 3) {
      if (r.count < kMaxBridges) r.centres[r.count++] = pos;
    } else {
      r.kind = 3;
      r.width = width;
      r.count = 1;
      r.centres[0] = pos;
    }
  };
  // The size is read again on each pass, so remainders appended inside the loop are handled as
  // bridges of their own.
  for (size_t i = 0; i < positions.size() && i < static_cast<size_t>(kMaxBridges); ++i) {
    const float w = widths[i];
    const float start = positions[i] - w / 2;
    // A bridge that would begin at or before the start of the chain is dropped.
    if (!(start > 0)) continue;
    float running = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      const float len = asline(items[k])->geom.length;
      // A start exactly on a joint belongs to the following piece, so a bridge is not placed
      // twice.
      if (running <= start && start < running + len) {
        const float b = start - running;
        if (b + w <= len) {
          add(k, b + w / 2, w);
        } else {
          // Two pieces of 10 and a bridge of width 4 centred at 10: it starts at 8, so the first
          // piece gets a centre at 9 of width 2. The rest is appended at 11.005 with width 2 and
          // lands at 1.005 on the second piece. The 0.005 carries its start past the joint despite
          // rounding.
          const float dpart = len - b;
          add(k, b + dpart / 2, dpart);
          if (positions.size() < static_cast<size_t>(kMaxBridges)) {
            positions.push_back(running + len + (w - dpart) / 2 + 0.005f);
            widths.push_back(w - dpart);
          }
        }
        break;
      }
      running += len;
    }
  }
  for (size_t k = 0; k < items.size(); ++k) {
    if (recs[k].kind == 0) continue;
    recs[k].varying = 0;
    setitembridges(&recs[k], items[k]);
  }
}

void distributeellipsebridges(const vtlEllipse* e, zitem* pieces, double s) {
  if (pieces == nullptr) return;
  // The summed length of the pieces stands for the ellipse's length, so positions in the property
  // are fractions of that sum.
  float total = 0;
  for (zitem* i = pieces; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) total += asline(i)->geom.length;
  vellumbridges b;
  if (!parsebridges(e, &b, s, total)) return;
  std::vector<float> positions, widths;
  if (b.kind == 1) {
    const int n = b.count > kMaxBridges ? kMaxBridges : b.count;
    // Counted bridges are spread evenly with equal room at both ends: 3 on a length of 200 stand
    // at 50, 100 and 150.
    for (int i = 0; i < n; ++i) positions.push_back(static_cast<float>(i + 1) / static_cast<float>(n + 1) * total);
  } else {
    positions = b.positions;
  }
  widths.assign(positions.size(), b.width);
  distributebridges(pieces, positions, widths);
}

// The ellipse as equal arc pieces of a circle of radius |A| mapped onto it.
zitem* convertellipse(const vellumtuning* t, vtlEllipse* e, double s) {
  const double ax = e->axis1[0] * s, ay = e->axis1[1] * s, bx = e->axis2[0] * s, by = e->axis2[1] * s;
  const double qx = e->centre[0] * s, qy = e->centre[1] * s;
  const double r = std::hypot(ax, ay);
  const double sweep = e->t1 - e->t0;
  // Refuses a zero first axis, which would be divided by below, along with sweeps beyond 100
  // radians and places out of range. Nothing has been allocated yet.
  if (!(r > 0) || r > 1e9 || !std::isfinite(sweep) || std::fabs(sweep) > 100 || !finitepoint(qx, qy) ||
      !finitepoint(bx, by))
    return nullptr;
  int rule = 0, pointage = 2, aux = 0;
  maplinetype(t, e, &rule, &pointage, &aux);
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* z = asline(item);
  z->itemnum = 100;
  z->typecode = static_cast<int16_t>(rule);
  z->pointage = static_cast<int16_t>(pointage);
  z->bridgeset = static_cast<uint8_t>(aux);
  zgeomline& g = z->geom;
  // The item starts as a circular arc about the origin with the ellipse's own parameter angles;
  // the transform below carries it to its place and shape.
  g.radius = static_cast<float>(r);
  g.centrex = g.centrey = 0;
  g.startx = static_cast<float>(r * std::cos(e->t0));
  g.starty = static_cast<float>(r * std::sin(e->t0));
  g.endx = static_cast<float>(r * std::cos(e->t1));
  g.endy = static_cast<float>(r * std::sin(e->t1));
  g.sweep = static_cast<float>(sweep);
  g.length = static_cast<float>(std::fabs(r * sweep));
  // The mean scale of the mapping. Axes (10,0) and (0,5) give a determinant of 0.5 and k of about
  // 0.707.
  const double k = std::sqrt(std::fabs((ax / r) * (by / r) - (ay / r) * (bx / r)));
  float step = 0;
  int count = 0;
  // Axes that are parallel flatten the ellipse to a line. k is then next to zero, 1 / k is not
  // usable, and count stays 0, which ends in null below.
  if (k > 1e-9) iellipsedt_impl(static_cast<float>(r), static_cast<float>(sweep), static_cast<float>(1 / k),
                                static_cast<float>(k), 0.05f, &step, &count);
  clearmsg();
  if (count <= 0) {
    freeitem(item);
    return nullptr;
  }
  // Limits how many pieces one ellipse can bring, whatever number was asked for.
  if (count > 720) count = 720;
  ztransform_tag tr;
  // The columns are the two axes divided by the radius, so the circle point at angle t goes to
  // centre + cos t * A + sin t * B.
  tr.m11 = static_cast<float>(ax / r);
  tr.m21 = static_cast<float>(ay / r);
  tr.m12 = static_cast<float>(bx / r);
  tr.m22 = static_cast<float>(by / r);
  tr.tx = static_cast<float>(qx);
  tr.ty = static_cast<float>(qy);
  // The single arc is replaced by a chain of pieces, and item then points to its head.
  transformarcpieces(&tr, count, &item);
  clearmsg();
  // Has to follow the transform, as the bridges are laid along the finished pieces.
  distributeellipsebridges(e, item, s);
  return item;
}

// A group section named by the format and the item number / 100.
zitemtree* groupsection(zitemtree* target, const char* format, int n, int classcode) {
  char name[16];
  // The division drops the remainder: 300 with "EL%d" gives "EL3", and so does 350. Sections
  // numbered closer than 100 can therefore share a name while their numbers differ.
  std::snprintf(name, sizeof name, format, n / 100);
  return newsection(target, name, n, classcode);
}

// The step for the pieces of an ellipse or a spline: 100 while they fit,
// else the core's step for their number, so that none is left out.
int piecestep(int count) {
  // 100, 200 and so on up to 29900 are 299 numbers. A longer chain needs a smaller step, and 1 is
  // the last resort when the core has none to offer.
  if (count <= 299) return 100;
  int got = 0;
  const int ok = itemnumberstep(100, 29900, count, 0, &got);
  clearmsg();
  return ok > 0 && got > 0 ? got : 1;
}

// Numbers the members of a group. Up to 29500 they go straight into the group, at a step chosen
// for their count; more are split over subsections G1, G2 and so on, so that numbers stay in
// range.
void convertmembers(const vellumtuning* t, vtlObj* members, zdoc_tag* doc, zitemtree* group, double s) {
  int m = 0;
  for (vtlObj* o = members; o != nullptr; o = o->next) ++m;
  if (m <= 29500) {
    // The step of 1 stands if the core finds none, and then 29500 members still end at 29599.
    int step = 1;
    int got = 0;
    if (itemnumberstep(100, 29900, m, 0, &got) > 0 && got > 0) step = got;
    clearmsg();
    int n = 100;
    for (vtlObj* o = members; o != nullptr; o = o->next, n += step)
      convertvellumobject(t, o, doc, group, n, s);
    return;
  }
  int f = 100;
  zitemtree* sub = nullptr;
  int n = 100;
  for (vtlObj* o = members; o != nullptr; o = o->next) {
    // A subsection takes the numbers 100 to 29500 one by one, then the next is opened.
    if (sub == nullptr || n > 29500) {
      sub = groupsection(group, "G%d", f, 1000);
      f += 100;
      n = 100;
    }
    convertvellumobject(t, o, doc, sub, n++, s);
  }
}

}  // namespace

// Converts one object of the drawing into the section, under n as its item number or as the number
// of a new group section. True means the number has been used up, which holds for a group even
// when none of its members could be converted. Groups and splines come back here for their parts.
bool convertvellumobject(const vellumtuning* t, vtlObj* obj, zdoc_tag* doc, zitemtree* section, int n,
                         double s) {
  if (obj == nullptr || section == nullptr) return false;
  switch (obj->type) {
    case VT_LINE: case VT_BRLINE: case VT_ARC: case VT_ARCTAN: case VT_ARCCTR: case VT_ARC3PT:
    case VT_BRARC: case VT_BEZIER: {
      zitem* item = convertlinearc(t, obj, n, true, s);
      if (item == nullptr) return false;
      additem(doc, item, n, section);
      return true;
    }
    case VT_ELLIPSE: case VT_BRELLIPS: {
      zitem* pieces = convertellipse(t, static_cast<vtlEllipse*>(obj), s);
      if (pieces == nullptr) return false;
      zitemtree* g = groupsection(section, "EL%d", n, 0);
      int count = 0;
      // Counted beforehand, since the step has to suit the whole chain.
      for (zitem* p = pieces; p != nullptr; p = p->next) ++count;
      const int step = piecestep(count);
      int k = 100;
      while (pieces != nullptr) {
        // The successor is saved and the link cut before the piece is added, because from then on
        // it stands in the tree by itself.
        zitem* next = pieces->next;
        pieces->next = nullptr;
        if (k <= 29900) additem(doc, pieces, k, g);
        else freeitem(pieces);
        k += step;
        pieces = next;
      }
      return true;
    }
    case VT_SPLINE: case VT_BRSPLINE: {
      auto* sp = static_cast<vtlSpline*>(obj);
      vtlObj* pieces = vtlSplineToBeziers(sp);
      char lt[64];
      // The spline's line type is handed to pieces that have none of their own. It has to be there
      // before they are converted, because maplinetype works from the piece.
      const bool has = vtlPropGet(obj->props, ".linetype", lt, sizeof lt) != nullptr;
      zitemtree* g = groupsection(section, "G%d", n, 1000);
      int count = 0;
      for (vtlObj* p = pieces; p != nullptr; p = p->next) ++count;
      const int step = piecestep(count);
      int k = 100;
      for (vtlObj* p = pieces; p != nullptr; p = p->next, k += step) {
        if (has && !vtlPropHas(p, ".linetype")) vtlPropSetLinetype(&p->props, lt);
        if (k > 29900) break;
        convertvellumobject(t, p, doc, g, k, s);
      }
      return true;
    }
    case VT_CLUMP: case VT_PANEL: {
      zitemtree* g = groupsection(section, "G%d", n, 1000);
      convertmembers(t, static_cast<vtlGroup*>(obj)->members, doc, g, s);
      return true;
    }
    case VT_HATCH: {
      auto* h = static_cast<vtlHatch*>(obj);
      std::vector<zitem*> items;
      int members = 0;
      for (vtlObj* b = h->boundary; b != nullptr; b = b->next) ++members;
      // A long boundary is numbered closer rather than cut short.
      const int step = piecestep(members);
      int k = 100;
      for (vtlObj* b = h->boundary; b != nullptr; b = b->next, k += step) {
        // The pieces are held back from the tree until it is known that there is at least one;
        // without any, no section is made. Construction is false so that rule 34 lines remain
        // usable as a boundary.
        zitem* item = convertlinearc(t, b, k, false, s);
        if (item != nullptr && k <= 29900) items.push_back(item);
        else if (item != nullptr) freeitem(item);
      }
      if (items.empty()) return false;
      zitemtree* g = groupsection(section, "HAT%d", n, 903);
      // The boundary goes into "OL" and the fill lines into "IL".
      zitemtree* ol = newsection(g, "OL", 100, 0);
      zitemtree* il = newsection(g, "IL", 200, 0);
      // The chain of the boundary for the fill copies.
      zitem* chain = nullptr;
      zitem** tail = &chain;
      // The fill works on copies: the loop building takes its chain over, while the originals
      // belong to the tree.
      for (zitem* item : items) {
        zitem* last = nullptr;
        zitem* copy = icopyitemlist_impl(item, &last);
        *tail = copy;
        while (*tail != nullptr) tail = &(*tail)->next;
      }
      for (zitem* item : items) {
        item->next = nullptr;
        additemnode(doc, item, ol, nullptr);
      }
      // "*" is looked up when the hatch has no pattern or its style has no data.
      char pattern[80] = "*";
      if (h->pattern != nullptr) {
        const auto* st = static_cast<const vtlStyle*>(h->pattern);
        if (st->data != nullptr) std::snprintf(pattern, sizeof pattern, "%s", st->data);
      }
      const hatchparams hp = maphatch(t, pattern);
      int rule = hp.ruletype, pointage = hp.pointage, aux = 0;
      // The tuning may ask for the fill to look like the boundary; the first boundary item then
      // sets the rule, and it must be a line item to have these fields.
      if (hp.boundaryrule && items[0]->type == ITEM_LINE) {
        rule = asline(items[0])->typecode;
        pointage = asline(items[0])->pointage;
        aux = asline(items[0])->bridgeset;
      }
      zitem* crosschain = nullptr;
      // Copied now because the first fill uses up the chain.
      if (hp.cross) {
        zitem* last = nullptr;
        crosschain = icopyitemlist_impl(chain, &last);
      }
      // The fill bounds its own work by what the lines section can hold.
      auto layable = [&](float angle) { return hp.spacing >= kMinHatchSpacing && std::isfinite(angle); };
      if (layable(hp.angle)) {
        // The loop trees own the copies from here on.
        zitemtree* loops = nullptr;
        buildlooptree(&chain, &loops);
        // Cleared so that the clean-up at the end does not free the copies a second time.
        chain = nullptr;
        hatchlinesinloops(&loops, il, hp.spacing, hp.angle, 0.254f, false, false, rule, pointage, aux);
        clearmsg();
        if (loops != nullptr) ideletetree_impl(&loops);
        // The second set of lines is laid into the same section at the cross angle, with loops
        // built afresh from its own copies.
        if (crosschain != nullptr && layable(hp.crossangle)) {
          zitemtree* cl = nullptr;
          buildlooptree(&crosschain, &cl);
          crosschain = nullptr;
          hatchlinesinloops(&cl, il, hp.spacing, hp.crossangle, 0.254f, true, false, rule, pointage, aux);
          clearmsg();
          if (cl != nullptr) ideletetree_impl(&cl);
        }
      }
      // A chain is still here when its fill was not run, because the spacing was too small or the
      // angle not usable.
      if (chain != nullptr) idelitemlist_impl(&chain);
      if (crosschain != nullptr) idelitemlist_impl(&crosschain);
      return true;
    }
    case VT_LDIMEN: case VT_ADIMEN: case VT_RDIMEN: case VT_RADDIMEN: case VT_DIADIMEN: {
      zitem* item = convertdimension(t, static_cast<vtlDim*>(obj), doc, n, s);
      if (item == nullptr) return false;
      additem(doc, item, n, section);
      return true;
    }
    case VT_BALLOON: {
      auto* b = static_cast<vtlBalloon*>(obj);
      // Tested before the section is made, so that a balloon without text leaves no empty label
      // behind.
      if (b->content == nullptr || b->content->type != VT_TEXTED) return false;
      const vtlTextRun* run = static_cast<vtlText*>(b->content)->runs;
      if (run == nullptr || run->text == nullptr) return false;
      zitemtree* g = groupsection(section, "LTL%d", n, 906);
      convertballoon(t, b, doc, g, s);
      return true;
    }
    case VT_GDT: {
      // The group is made first, so a frame that cannot be converted leaves it empty and still
      // uses up the number.
      zitemtree* g = groupsection(section, "G%d", n, 1000);
      convertgdt(t, static_cast<vtlGdt*>(obj), doc, g, s);
      return true;
    }
    case VT_TEXTED: {
      zitem* item = converttext(t, static_cast<vtlText*>(obj), s, doc);
      if (item == nullptr) return false;
      additem(doc, item, n, section);
      return true;
    }
    default:
      return false;
  }
}

// Takes the last word of the "FoldAngle" property, split at blanks and semicolons, as degrees and
// returns 180 minus that in radians. "45;135" gives 45 degrees, about 0.785. A missing or blank
// property gives a quarter turn.
float vellumfoldangle(const vtlObj* obj) {
  char buf[128];
  if (vtlPropGet(obj->props, "FoldAngle", buf, sizeof buf) == nullptr) return static_cast<float>(kPi / 2);
  std::string last;
  std::string cur;
  for (const char* p = buf;; ++p) {
    if (*p == ' ' || *p == ';' || *p == '\0') {
      // Empty words are passed over, so trailing separators do not hide the last value.
      if (!cur.empty()) last = cur;
      cur.clear();
      if (*p == '\0') break;
    } else {
      cur += *p;
    }
  }
  if (last.empty()) return static_cast<float>(kPi / 2);
  return static_cast<float>((180.0 - std::strtod(last.c_str(), nullptr)) * 0.0174532905);
}

// ------------------------------------------------------------ the import

namespace {

// Declared ahead because importer::run calls it, while its definition needs creaseindex below.
bool importfolds(const vellumtuning* t, vtlDocument* drawing, const std::string& model, const std::string& layer,
                 zdoc_tag* doc, double s);

// One place that objects are converted into, with its own running numbers. Main design and
// overlays advance independently, so switching between them does not disturb the numbering.
struct target {
  zitemtree* section = nullptr;  // S:U or an overlay
  zitemtree* sub = nullptr;      // the working subsection U<k>
  int k = 0;
  int last = 0;                  // last item number used in sub
};

// Carries one import through: it replaces the document's tree, sorts the objects into the main
// design and overlays, and runs the folds at the end. Overlays are referred to by position plus
// one rather than by pointer, since the vector may move its elements when it grows.
class importer {
 public:
  importer(zdoc_tag* doc, vellumtuning* t, vtlDocument* drawing)
      : doc_(doc), t_(t), drawing_(drawing) {}

  bool run(char* code);

 private:
  // The section and item number for the next object of a target.
  zitemtree* place(target* tg, int* number) {
    if (tg->section == nullptr) return nullptr;
    // A new subsection starts when the last number passes 29499, so the highest number given out
    // is 29599.
    if (tg->sub == nullptr || tg->last > 29499) {
      ++tg->k;
      char name[16];
      std::snprintf(name, sizeof name, "U%d", tg->k);
      // The first subsection of the main design was already made by run. U<k> is numbered 14900 +
      // 100 * k, which is 15000 for U1 and agrees with the number used there.
      if (tg->k == 1 && tg->section == main_.section && u1_ != nullptr) tg->sub = u1_;
      else tg->sub = newsection(tg->section, name, 14900 + 100 * tg->k, 0);
      tg->last = 0;
    }
    *number = tg->last + 100;
    return tg->sub;
  }

  // One object converted into the target's next place; a failed one leaves no message behind.
  // The main design numbers on from its last item; an overlay of another model takes a number
  // for every object, converted or not.
  void convertinto(target* tg, vtlObj* o, bool everyobject = false) {
    int number = 0;
    if (zitemtree* section = place(tg, &number))
      if (convertvellumobject(t_, o, doc_, section, number, s_) || everyobject) tg->last = number;
    clearmsg();
  }

  // Makes the next overlay section O<n> and records its display name in the variable O<n>N$. The
  // result is one more than its index in overlays_, or 0 when the numbers are used up.
  int newoverlay(const std::string& display, int classcode) {
    int n = 1;
    if (varexists(doc_, "ZNOL")) {
      float znol = 0;
      getrealvarbyname(doc_, "ZNOL", &znol);
      // Goes on from the count the document already has: ZNOL of 3 leads to O4. A count that is
      // not finite or is 1000 or more is not converted to an integer but taken as full.
      n = std::isfinite(znol) && znol < 1000.0f ? static_cast<int>(znol) + 1 : 100;
    }
    clearmsg();
    if (n >= 100) return 0;
    char name[16];
    std::snprintf(name, sizeof name, "O%d", n);
    // The section "S" has number 100 under the root, so the first overlay gets 200.
    rootnext_ += 100;
    zitemtree* o = newsection(doc_->rootsection, name, rootnext_, classcode);
    setrealvarbyname(doc_, "ZNOL", static_cast<float>(n));
    clearmsg();
    char var[16];
    std::snprintf(var, sizeof var, "O%dN$", n);
    settextvarbyname(doc_, var, display.c_str());
    clearmsg();
    overlays_.push_back(target());
    overlays_.back().section = o;
    return static_cast<int>(overlays_.size());
  }

  bool stopped() { return stoprequested(gwork); }

  zdoc_tag* doc_;
  vellumtuning* t_;
  vtlDocument* drawing_;
  target main_;
  zitemtree* u1_ = nullptr;
  std::vector<target> overlays_;
  int rootnext_ = 100;
  double s_ = 1.0;
};

bool importer::run(char* code) {
  // The new tree is built up before the old one is released, and the environment is set up only
  // once the document points to the new root.
  zitemtree* top = newimporttop();
  addaxisconstructionlines(doc_, top);
  zitemtree* sec = newsection(top, "S", 100, 0);
  newsection(sec, "D", 100, 0);
  zitemtree* u = newsection(sec, "U", 200, 0);
  // Kept in u1_ so that place uses this section as the first one instead of making a second.
  u1_ = newsection(u, "U1", 15000, 0);
  if (doc_->rootsection != nullptr) releasetree(&doc_->rootsection);
  doc_->rootsection = top;
  initenviron(doc_, top, &doc_->workenv);
  doc_->loaded = 1;
  deftypesrecord(doc_);
  clearmsg();
  // The restore reads this to know the design came from a drawing, not from
  // a workspace with embedded designs of its own.
  doc_->fileformat = kVellumFileFormat;
  main_.section = u;

  if (t_->sidefromfile) {
    const int view = vtlDesignView(drawing_);
    // View 0 gives 1 and view 1 gives -1. Another result leaves the variable as it was.
    if (view == 0 || view == 1) setrealvarbyname(doc_, "SIDE", view == 0 ? 1.0f : -1.0f);
    clearmsg();
  }
  if (t_->grainfromfile) {
    const int dir = vtlCorrugationDirection(drawing_);
    // Direction 1 gives 1 and direction 0 gives 2; another result changes nothing.
    if (dir == 0 || dir == 1) setrealvarbyname(doc_, "GRAIN", dir == 1 ? 1.0f : 2.0f);
    clearmsg();
  }
  settextvarbyname(doc_, "UNI$", doc_->unitscale - 1.0f <= 0.005f ? "M" : "I");
  clearmsg();
  // Drawings that are not metric are taken as inches and brought to millimetres. The conversions
  // below get this factor, so it has to be set before the first of them.
  s_ = drawing_->metric ? 1.0 : 25.4;
  definetuningspecialrules(t_, doc_);

  vtlModel* mainmodel = findmainmodel(t_, drawing_);
  int dimoverlay = 0, conoverlay = 0;
  // The objects of a model by layer, in model order: the passes go layer by
  // layer without walking the model once per layer.
  auto bylayer = [&](const vtlModel* m) {
    // A negative layer count is treated as none. Objects whose layer is out of range fall into no
    // bucket and are not converted.
    std::vector<std::vector<vtlObj*>> buckets(static_cast<size_t>(drawing_->layercount > 0 ? drawing_->layercount : 0));
    for (vtlObj* o = m->objects; o != nullptr; o = o->next)
      if (o->layer >= 0 && o->layer < drawing_->layercount) buckets[static_cast<size_t>(o->layer)].push_back(o);
    return buckets;
  };
  if (mainmodel != nullptr) {
    const auto buckets = bylayer(mainmodel);
    for (int layer = 0; layer < drawing_->layercount; ++layer) {
      const char* lname = drawing_->layers[layer].name;
      if (islayerskipped(t_, lname != nullptr ? lname : "")) continue;
      for (vtlObj* o : buckets[static_cast<size_t>(layer)]) {
        int which = 0;
        // Tested before the construction lines, so a marked line goes to the dimension overlay
        // whatever its line type is.
        if (isdimensionobject(o)) {
          // The overlay is made when the first dimension turns up, so a drawing without dimensions
          // gets none. If none can be made the result is 0, which sends the object to the main
          // design.
          if (dimoverlay == 0) dimoverlay = newoverlay(t_->dimlayer, 3);
          which = dimoverlay;
        } else if (!t_->conlayer.empty() && (o->type == VT_LINE || o->type == VT_BRLINE || isarc(o->type))) {
          int rule = 0;
          maplinetype(t_, o, &rule, nullptr, nullptr);
          // The same rule number for which convertlinearc makes construction items.
          if (rule == 34) {
            if (conoverlay == 0) conoverlay = newoverlay(t_->conlayer, 5);
            which = conoverlay;
          }
        }
        convertinto(which == 0 ? &main_ : &overlays_[static_cast<size_t>(which - 1)], o);
        if (stopped()) {
          // Seven bytes are six letters and the terminating zero. What was converted before the
          // break stays in the document.
          std::memcpy(code, "ZZSTOP", 7);
          return false;
        }
      }
      // The model's objects on other layers are looked at for this layer
      // too: a break is seen there even when this layer has none of them.
      if (mainmodel->objects != nullptr && stopped()) {
        std::memcpy(code, "ZZSTOP", 7);
        return false;
      }
    }
  }
  if (t_->othermodels) {
    for (vtlModel* m = drawing_->models; m != nullptr; m = m->next) {
      // The main model has been handled above and must not come in twice.
      if (m == mainmodel || ismodelskipped(t_, m->name != nullptr ? m->name : "")) continue;
      const auto buckets = bylayer(m);
      for (int layer = 0; layer < drawing_->layercount; ++layer) {
        const char* lname = drawing_->layers[layer].name != nullptr ? drawing_->layers[layer].name : "";
        if (isotherlayerskipped(t_, lname)) continue;
        int which = -1;
        for (vtlObj* o : buckets[static_cast<size_t>(layer)]) {
          // -1 means that no overlay has been asked for yet on this layer, while 0 means that none
          // was left. Empty layers therefore make no overlay.
          if (which < 0) {
            const std::string display = std::string(m->name != nullptr ? m->name : "") + " - " + lname;
            // A layer named like the dimension layer gets class 3, as the main model's dimension
            // overlay does; others get 5. The display name reads "model - layer".
            which = newoverlay(display, t_->dimlayer == lname ? 3 : 5);
          }
          // No overlay left to make (99 in use): the objects go to the main
          // design rather than being lost.
          convertinto(which > 0 ? &overlays_[static_cast<size_t>(which - 1)] : &main_, o, true);
          if (stopped()) {
            std::memcpy(code, "ZZSTOP", 7);
            return false;
          }
        }
        if (m->objects != nullptr && stopped()) {
          std::memcpy(code, "ZZSTOP", 7);
          return false;
        }
      }
    }
  }
  if (t_->folds) {
    // Comes after the conversions, because the fold lines are matched against creases already in
    // the design. The first pair of model and layer that yields a fold ends the search.
    for (size_t i = 0; i < t_->foldmodels.size() && i < t_->foldlayers.size(); ++i)
      if (importfolds(t_, drawing_, t_->foldmodels[i], t_->foldlayers[i], doc_, s_)) break;
  }
  return true;
}

// The design's creases (straight line items of the crease rule types) with
// their identification "(path,number/100)", in the order of a walk of the
// design; looked up by where a converted fold line lies.
class creaseindex {
 public:
  explicit creaseindex(zdoc_tag* doc) {
    if (doc->rootsection != nullptr) walk(doc->rootsection, 0);
  }

  // The first crease whose ends equal the line's within 0.005, either way.
  std::string find(const zitem* item) const {
    if (item == nullptr || item->type != ITEM_LINE) return std::string();
    const zgeomline& a = asline(const_cast<zitem*>(item))->geom;
    // Entries are filed by their smaller x in buckets 0.01 wide. Two values within 0.005 can fall
    // on either side of a border, as 9.999 in bucket 999 and 10.001 in bucket 1000, so the
    // neighbouring buckets are searched too.
    const long long k = key(std::min(a.startx, a.endx));
    const entry* best = nullptr;
    for (long long q = k - 1; q <= k + 1; ++q) {
      auto it = byx_.find(q);
      if (it == byx_.end()) continue;
      for (size_t i : it->second) {
        const entry& e = entries_[i];
        if ((same(a.startx, e.g.startx) && same(a.starty, e.g.starty) && same(a.endx, e.g.endx) &&
             same(a.endy, e.g.endy)) ||
            (same(a.startx, e.g.endx) && same(a.starty, e.g.endy) && same(a.endx, e.g.startx) &&
             same(a.endy, e.g.starty)))
          if (best == nullptr || i < static_cast<size_t>(best - entries_.data())) best = &e;
      }
    }
    return best != nullptr ? best->id : std::string();
  }

 private:
  // Holds a copy of the geometry, so the index does not depend on the items staying in place.
  struct entry {
    zgeomline g;
    std::string id;
  };
  static bool same(float a, float b) { return std::fabs(a - b) <= 0.005f; }
  static long long key(float x) { return static_cast<long long>(std::floor(x / 0.01f)); }

  void walk(zitemtree* section, int depth) {
    // Bounds the recursion in a very deep tree; creases below that depth are not indexed.
    if (depth > 64) return;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        zitem* it = n->item;
        if (it == nullptr || it->type != ITEM_LINE || path_.empty()) return;
        const zlineitem* c = asline(it);
        const int r = c->typecode;
        // Accepts the six crease rules and straight lines, which are known by their negative
        // radius.
        if (!(r == 2 || r == 3 || r == 4 || r == 5 || r == 9 || r == 15) || c->geom.radius >= 0) return;
        std::string joined;
        for (const std::string& p : path_) {
          if (!joined.empty()) joined += ":";
          joined += p;
        }
        if (joined.size() > 4095) joined.resize(4095);
        char buf[4200];
        // An item numbered 300 in U1 of the main design, whose path is S:U:U1 when the root entry
        // adds no name, is identified as "(S:U:U1,3.00)".
        std::snprintf(buf, sizeof buf, "(%s,%.2lf)", joined.c_str(), n->firstnum / 100.0);
        byx_[key(std::min(c->geom.startx, c->geom.endx))].push_back(entries_.size());
        entries_.push_back({c->geom, buf});
        return;
      }
      if (n->header == nullptr || n->kind == TREE_INCLUDE) return;
      std::string name;
      // The stored name is filled up with blanks and need not end in a zero, so it is read up to
      // the first character below "!" or to ten characters.
      for (int i = 0; i < 10 && static_cast<unsigned char>(n->header->name[i]) >= '!'; ++i) name += n->header->name[i];
      const bool named = !name.empty();
      // The name is pushed and popped in step with the recursion; a section without a name adds
      // nothing to the path.
      if (named) path_.push_back(name);
      walk(n, depth + 1);
      if (named) path_.pop_back();
    });
  }

  std::vector<entry> entries_;
  std::unordered_map<long long, std::vector<size_t>> byx_;
  std::vector<std::string> path_;
};

// Just plain lines qualify, with a line type from 102 to 107.
bool iscrease(const vtlObj* o) {
  if (o->type != VT_LINE) return false;
  const int lt = vtlPropLinetype(o);
  return lt >= 102 && lt <= 107;
}

// Appends one fold to the FOLDA variables, continuing from the number already there. With NFOLDS
// at 2 it writes FOLDA.A3 and FOLDA.I3$ and then sets NFOLDS to 3, so the count is raised after
// the entry exists.
void addfold(zdoc_tag* doc, const std::string& id, float angle) {
  definevarbyname(doc, "FOLDA.");
  clearmsg();
  float nf = 0;
  if (varexists(doc, "FOLDA.NFOLDS")) getrealvarbyname(doc, "FOLDA.NFOLDS", &nf);
  clearmsg();
  const int n = static_cast<int>(std::lround(std::isfinite(nf) ? nf : 0.0f)) + 1;
  char name[32];
  std::snprintf(name, sizeof name, "FOLDA.A%d", n);
  setrealvarbyname(doc, name, angle);
  clearmsg();
  std::snprintf(name, sizeof name, "FOLDA.I%d$", n);
  settextvarbyname(doc, name, id.c_str());
  clearmsg();
  setrealvarbyname(doc, "FOLDA.NFOLDS", static_cast<float>(n));
  clearmsg();
}

// First records the creases of the given model and layer with their angles, then marks which of
// them bound a panel of level 1. Returns false when the model or layer is not found or no line
// matched a crease, and the caller then tries the next pair.
bool importfolds(const vellumtuning* t, vtlDocument* drawing, const std::string& model, const std::string& layer,
                 zdoc_tag* doc, double s) {
  vtlModel* m = vtlFindModel(drawing, model.c_str());
  const int l = vtlFindLayer(drawing, layer.c_str());
  if (m == nullptr || l < 0) return false;
  bool any = false;
  const creaseindex creases(doc);
  for (vtlObj* o = m->objects; o != nullptr; o = o->next) {
    if (o->layer != l || !iscrease(o)) continue;
    // The item serves just to get the line's geometry scaled the way the design's was; it is freed
    // again and does not enter the tree.
    zitem* item = convertlinearc(t, o, 1, true, s);
    if (item == nullptr) continue;
    // Construction items have no line geometry to compare, so they are passed over.
    if (item->type == ITEM_LINE) {
      const std::string id = creases.find(item);
      if (!id.empty()) {
        addfold(doc, id, vellumfoldangle(o));
        any = true;
      }
    }
    freeitem(item);
  }
  if (!any) return false;
  // The folds' identifications, first number of each.
  std::unordered_map<std::string, int> folds;
  {
    float nf = 0;
    getrealvarbyname(doc, "FOLDA.NFOLDS", &nf);
    clearmsg();
    const int count = std::isfinite(nf) && nf < 1e6f ? static_cast<int>(std::lround(nf)) : 0;
    for (int i = 1; i <= count; ++i) {
      char name[32], buf[4200] = "";
      std::snprintf(name, sizeof name, "FOLDA.I%d$", i);
      gettextvarbyname(doc, name, buf, sizeof buf - 1);
      clearmsg();
      // emplace keeps the entry that is there, so a crease recorded twice is found under its first
      // number.
      folds.emplace(buf, i);
    }
  }
  for (vtlObj* o = m->objects; o != nullptr; o = o->next) {
    if (o->layer != l || o->type != VT_PANEL) continue;
    char level[32];
    // Panels without the property, or with a level other than 1, are not considered.
    if (vtlPropGet(o->props, "PanelLevel", level, sizeof level) == nullptr || std::atoi(level) != 1) continue;
    for (vtlObj* p = static_cast<vtlGroup*>(o)->members; p != nullptr; p = p->next) {
      if (!iscrease(p)) continue;
      zitem* item = convertlinearc(t, p, 1, true, s);
      if (item == nullptr) continue;
      const std::string id = creases.find(item);
      freeitem(item);
      // An empty identification would match an empty stored text, so it is ruled out before the
      // lookup.
      const auto hit = id.empty() ? folds.end() : folds.find(id);
      const int k = hit == folds.end() ? 0 : hit->second;
      if (k == 0) continue;
      // The list is read back and written again for each hit, with the numbers parted by blanks:
      // "1 3" becomes "1 3 4".
      char base[4096] = "";
      gettextvarbyname(doc, "FOLDA.BASEF$", base, sizeof base - 1);
      clearmsg();
      std::string b = base;
      if (!b.empty()) b += " ";
      b += std::to_string(k);
      settextvarbyname(doc, "FOLDA.BASEF$", b.c_str());
      clearmsg();
    }
  }
  return true;
}

}  // namespace

// Imports the drawing named by doc->docfilename. code must have room for seven bytes: six blanks
// mean success, otherwise it holds a six letter code. The document's tree is not touched until
// both the tuning and the drawing have been read.
void importvellumdrawing(zdoc_tag* doc, const char* configpath, char* code) {
  std::memcpy(code, "      ", 7);
  if (doc == nullptr || doc->docfilename[0] == '\0') {
    std::memcpy(code, "UFANEX", 7);
    return;
  }
  vellumtuning t;
  initvellumtuning(&t);
  // With a path the tuning file must be readable, or the import ends with BADTUN; the built-in
  // settings are used just when no path is given.
  if (configpath != nullptr && configpath[0] != '\0') {
    if (!readvellumtuning(&t, configpath)) {
      std::memcpy(code, "BADTUN", 7);
      return;
    }
  } else {
    defaultvellumtuning(&t);
  }
  // The file name is the core's (its code page, any letter case, "\" or
  // "/"); the library opens what the system calls it.
  vtlDocument* drawing = vtlReadDocument(qb::tosyspath(qb::resolvepath(doc->docfilename)).c_str());
  if (drawing == nullptr) {
    std::memcpy(code, "FFAOPN", 7);
    return;
  }
  importer im(doc, &t, drawing);
  // The result is not needed here, as a break has already been written into code.
  im.run(code);
  vtlReleaseDocument(drawing);
  freevellumtuning(&t);
}
