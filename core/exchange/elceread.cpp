// The ELCEDE text drawing reader: one record a line, fields cut at "]".
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/exchange/importforeign.h"
#include "core/func/textutil.h"
#include "core/geom/arcpieces.h"
#include "core/geom/curves.h"
#include "core/geom/primitives.h"
#include "core/lang/longstr.h"
#include "core/mfg/arctransforms.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"
#include "core/geom/transform.h"
#include "platform/base/paths.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
// Characters kept of a line; getline() reads the rest and drops it.
constexpr int kLineMax = 1023;
// Above this count an ellipse is made with exactly this many pieces.
constexpr int kMaxEllipsePieces = 3600;

// One line cut into its fields. "L]1]2.5]" gives "L", "1" and "2.5", so num(2) is 2.5. Reading a
// field that is not there is allowed and gives 0 or an empty text, so the record handlers need not
// check how long a line was.
struct record {
  char letter = 0;
  std::vector<std::string> fields;  // fields[0] is the letter's field
  double num(size_t k) const {
    if (k >= fields.size()) return 0.0;
    const char* s = fields[k].c_str();
    while (*s == ' ' || *s == '\t') ++s;
    // from_chars takes neither leading blanks nor a plus sign, so both are skipped first. It
    // ignores the locale, so the decimal sign is a point everywhere.
    if (*s == '+') ++s;
    double v = 0.0;
    auto r = std::from_chars(s, s + std::strlen(s), v);
    // What is unreadable, not finite or beyond 1e30 counts as 0, the same as a missing field. Text
    // after the number is ignored: "12mm" is 12.
    if (r.ec != std::errc() || !std::isfinite(v) || std::fabs(v) > 1e30) return 0.0;
    return v;
  }
  int integer(size_t k) const {
    const double v = num(k);
    // Limited before the cast, since converting a double outside the range of int is undefined.
    // Fractions are cut towards zero: 2.9 gives 2.
    if (v > 2e9) return 2000000000;
    if (v < -2e9) return -2000000000;
    return static_cast<int>(v);
  }
  std::string text(size_t k) const { return k < fields.size() ? fields[k] : std::string(); }
};

// Keeps at most 20 fields of at most 19 characters each, so field numbers run from 0 to 19.
record parse(const std::string& line) {
  record r;
  r.letter = line.empty() ? '\0' : line[0];
  size_t start = 0;
  while (r.fields.size() < 20) {
    const size_t cut = line.find(']', start);
    if (cut == std::string::npos) break;  // text after the last "]" is not read
    r.fields.push_back(line.substr(start, cut - start).substr(0, 19));
    start = cut + 1;
  }
  return r;
}

// Used for the path of the file and for names inside it. Both kinds of slash and the colon end a
// folder part, whatever the platform: "C:\work\box.qrd" gives "box". Other extensions stay part of
// the name.
std::string basename(const std::string& name) {
  std::string s = name.substr(0, 259);
  const size_t cut = s.find_last_of("/:\\");
  if (cut != std::string::npos) s.erase(0, cut + 1);
  if (s.size() >= 4) {
    std::string ext = s.substr(s.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".QRD" || ext == ".MFG") s.erase(s.size() - 4);
  }
  // A name that would name a folder is no design name.
  if (s.empty() || s == "." || s == "..") s = "DRAWING";
  return s;
}

// A named item list. Copies share the same items and nothing is freed here; the reader that holds
// the table does that.
struct drawing {
  std::string name;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // Takes one item or a whole chain, never null, and moves tail on to the end of the chain.
  void append(zitem* item) {
    if (head == nullptr) head = item;
    else tail->next = item;
    tail = item;
    while (tail->next != nullptr) tail = tail->next;
  }
};

// The state of one file being read. It owns the items it has made until readelcedefile() takes
// them and clears the pointers here; the destructor frees the rest, so an early return needs no
// cleaning up.
class elcereader {
 public:
  std::vector<drawing> drawings;
  // The enclosing drawings of the open one, outermost first. These are indexes and not pointers,
  // because drawings may move in memory when it grows.
  std::vector<size_t> stack;
  size_t current = 0;
  int instances = 0;
  // Factor from file units to core units. A "U" record sets it for the records that come after it.
  float u = 1.0f;
  zitem* attrhead = nullptr;
  zitem* attrtail = nullptr;
  std::unordered_map<std::string, int> attrs;
  int attrcount = 0;
  bool toomany = false;

  ~elcereader() {
    for (drawing& d : drawings) freeimportitems(d.head);
    freeimportitems(attrhead);
  }

  // Returns the number, counted from 1, of this combination of values, adding a text item for it
  // when it is new. Numbers follow the order of the list, which is how elcederuletype() finds an
  // entry again, so the list must not be reordered. The third value is rounded first: 2.1 and 2.4
  // share an entry.
  int attribute(int a1, int a2, double a3) {
    char text[64];
    char col[3][16];
    const long r3 = std::lround(a3);
    std::snprintf(col[0], sizeof col[0], "%-10d", a1);
    std::snprintf(col[1], sizeof col[1], "%-10d", a2);
    std::snprintf(col[2], sizeof col[2], "%-10ld", r3);
    // Each value takes exactly ten characters, blanks on the right, so the columns stay in place;
    // a longer one such as -2000000000 loses its last digit. Attributes 5, 0 and 2 start with "5"
    // at offsets 0, 10 and 20 for the three values in turn.
    std::snprintf(text, sizeof text, "%.10s%.10s%.10s", col[0], col[1], col[2]);
    auto it = attrs.find(text);
    if (it != attrs.end()) return it->second;
    zitem* item = nullptr;
    allocitem(&item, ITEM_TEXT);
    makelongstr(text, static_cast<int>(std::strlen(text)), &astext(item)->text);
    if (attrhead == nullptr) attrhead = item;
    else attrtail->next = item;
    attrtail = item;
    attrs.emplace(text, ++attrcount);
    return attrcount;
  }

  void bridges(zitem* item, int count, float width) {
    if (count <= 0) return;
    zbridgedata rec;
    std::memset(&rec, 0, sizeof rec);
    rec.kind = 1;
    // Limited to 300 before it is narrowed to 16 bits.
    rec.count = static_cast<int16_t>(count > 300 ? 300 : count);
    rec.width = width;
    setitembridges(&rec, item);
  }

  zlineitem* newline(int attr, double pointage) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* l = asline(item);
    l->typecode = static_cast<int16_t>(attr);
    // Limited to the range of 16 bits before the cast; the fraction is dropped, so 2.7 is stored
    // as 2.
    l->pointage = static_cast<int16_t>(pointage > 32767 ? 32767 : pointage < -32768 ? -32768 : pointage);
    return l;
  }

  static bool finite(const zgeomline& g) {
    return std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
           std::isfinite(g.centrex) && std::isfinite(g.centrey) && std::isfinite(g.length);
  }

  // Takes the item over: it ends up in the current drawing or is freed, so callers must not touch
  // it afterwards. Only line items are checked here; text() checks its own position.
  void add(zitem* item) {
    if (item->type == ITEM_LINE && !finite(asline(item)->geom)) {
      freeimportitems(item);
      return;
    }
    drawings[current].append(item);
  }

  // The direction from the centre in radians, from 0 up to a full turn. A point on the centre has
  // no direction and gets a fixed quarter turn.
  static float angleto(float cx, float cy, float x, float y) {
    const float dx = x - cx, dy = y - cy;
    if (std::sqrt(dx * dx + dy * dy) < 1e-6f) return 1.5707964f;
    float a = std::atan2(dy, dx);
    if (a < 0) a += kTwoPi;
    return a;
  }

  void line(const record& r) {
    const int attr = attribute(r.integer(6), r.integer(11), r.num(7));
    zlineitem* l = newline(attr, r.num(7));
    zgeomline& g = l->geom;
    g.radius = -1.0f;
    g.startx = static_cast<float>(r.num(2) * u);
    g.starty = static_cast<float>(r.num(3) * u);
    g.endx = static_cast<float>(r.num(4) * u);
    g.endy = static_cast<float>(r.num(5) * u);
    const float dx = std::fabs(g.endx - g.startx), dy = std::fabs(g.endy - g.starty);
    // For a line almost along an axis the larger difference is taken as the length. With dy = 100,
    // a dx of up to about 0.0001 counts as none.
    if (dx <= (dy + 0.005f) * 1e-6f) g.length = dy;
    else if (dy <= (dx + 0.005f) * 1e-6f) g.length = dx;
    else g.length = std::sqrt(dx * dx + dy * dy);
    bridges(l, r.integer(8), static_cast<float>(r.num(9)));
    add(l);
  }

  void arc(const record& r) {
    const int attr = attribute(r.integer(6), r.integer(11), r.num(7));
    zlineitem* l = newline(attr, r.num(7));
    zgeomline& g = l->geom;
    g.startx = static_cast<float>(r.num(2) * u);
    g.starty = static_cast<float>(r.num(3) * u);
    g.endx = static_cast<float>(r.num(4) * u);
    g.endy = static_cast<float>(r.num(5) * u);
    g.centrex = static_cast<float>(r.num(12) * u);
    g.centrey = static_cast<float>(r.num(13) * u);
    const double dir = r.num(14);
    // Measured from the end point; the start point only supplies its angle.
    g.radius = std::sqrt((g.endx - g.centrex) * (g.endx - g.centrex) + (g.endy - g.centrey) * (g.endy - g.centrey));
    const float a1 = angleto(g.centrex, g.centrey, g.startx, g.starty);
    const float a2 = angleto(g.centrex, g.centrey, g.endx, g.endy);
    // The difference is first brought to within half a turn, then the direction decides which way
    // round to go. From 350 to 10 degrees the difference is -340, which becomes 20: a positive
    // direction keeps 20, any other gives -340.
    float sweep = a2 - a1;
    while (sweep > 3.1415927f) sweep -= kTwoPi;
    while (sweep <= -3.1415927f) sweep += kTwoPi;
    if (dir > 0) {
      if (sweep < 0) sweep += kTwoPi;
    } else if (sweep > 0) {
      sweep -= kTwoPi;
    }
    g.sweep = sweep;
    g.length = std::fabs(sweep) * g.radius;
    // When the ends meet within 0.005 on both axes, the difference of the angles is about zero or
    // a full turn and says little about the arc, so calcgeomlength gets the geometry.
    if (std::fabs(g.startx - g.endx) <= 0.005f && std::fabs(g.starty - g.endy) <= 0.005f) calcgeomlength(&g);
    bridges(l, r.integer(8), static_cast<float>(r.num(9) * u));
    add(l);
  }

  // Builds a full circle on the first axis, then squeezes and turns it with a transform that
  // breaks it into pieces. The attribute and bridge fields lie one place further along than in
  // lines and arcs.
  void ellipse(const record& r) {
    const int attr = attribute(r.integer(7), r.integer(12), r.num(8));
    const float cx = static_cast<float>(r.num(2) * u), cy = static_cast<float>(r.num(3) * u);
    const float ax1 = static_cast<float>(r.num(4) * u), ax2 = static_cast<float>(r.num(5) * u);
    const float rot = static_cast<float>(r.num(6)) * 3.1415927f / 180.0f;
    zlineitem* l = newline(attr, r.num(8));
    zgeomline& g = l->geom;
    // The record gives whole axes, so the radius is half of the first one.
    g.radius = ax1 / 2.0f;
    g.centrex = cx;
    g.centrey = cy;
    g.startx = g.endx = cx;
    g.starty = g.endy = cy - g.radius;
    g.sweep = kTwoPi;
    g.length = g.radius * kTwoPi;
    bridges(l, r.integer(9), static_cast<float>(r.num(10) * u));
    // Written so that NaN fails too. It also keeps a zero first axis out of the division below.
    if (!(g.radius > 0.0f) || !std::isfinite(g.radius)) {
      zitem* item = l;
      freeimportitems(item);
      return;
    }
    const float ratio = ax2 / ax1;
    const float c = std::cos(rot), s = std::sin(rot);
    // Rotation about the centre after the second axis is scaled.
    ztransform_tag t;
    t.m11 = c;
    t.m12 = -s * ratio;
    t.m21 = s;
    t.m22 = c * ratio;
    // The shift that leaves the centre where it is: (cx, cy) is mapped onto itself. With a
    // rotation of 90 degrees and a ratio of 0.5, the circle's lowest point, r below the centre,
    // lands r / 2 to its right.
    t.tx = cx - (t.m11 * cx + t.m12 * cy);
    t.ty = cy - (t.m21 * cx + t.m22 * cy);
    zitem* item = l;
    if (!std::isfinite(ratio)) {
      freeimportitems(item);
      return;
    }
    // The circle's bridges are shared out over the pieces, not repeated on
    // each of them.
    float step = 0;
    int pieces = 0;
    // Asked only for the number of pieces; step is not used. The ratio and 0.0508 are the values
    // given to transformarcbridged below and should change together with them.
    iellipsedt_impl(g.radius, g.sweep, 1.0f, ratio, 0.0508f, &step, &pieces);
    // A needle of an ellipse would want pieces without end.
    if (pieces > kMaxEllipsePieces) transformarcpieces(&t, kMaxEllipsePieces, &item);
    else transformarcbridged(&t, 1.0f, ratio, 0.0508f, true, &item);
    // The transform is given the address of item and may leave another list there, or null. From
    // here on item counts, no longer l or g.
    if (item != nullptr) add(item);
  }

  // next is the line after the "T" record and holds the text itself, up to its first "]".
  void text(const record& r, const std::string& next) {
    std::string t = next.substr(0, 255);
    const size_t cut = t.find(']');
    if (cut != std::string::npos) t.erase(cut);
    const float H = static_cast<float>(r.num(2) * u);
    const float W = static_cast<float>(r.num(3) * u);
    int j = 6;
    // Turns the file's code into 0 to 8, read below as three rows of three: j % 3 is the column
    // and j / 3 the row. Unknown codes are treated like 17.
    switch (r.integer(6)) {
      case 9: j = 0; break;
      case 10: j = 1; break;
      case 12: j = 2; break;
      case 33: j = 3; break;
      case 34: j = 4; break;
      case 36: j = 5; break;
      case 17: j = 6; break;
      case 18: j = 7; break;
      case 20: j = 8; break;
      default: j = 6; break;
    }
    const float angle = static_cast<float>(r.num(10)) * 3.1415927f / 180.0f;
    zitem* item = nullptr;
    allocitem(&item, ITEM_TEXT);
    ztextitem* ti = astext(item);
    ti->typecode = 20;
    ti->justify = static_cast<int16_t>(j);
    ti->cell.size = H;
    ti->cell.angle = angle;
    // The scale is width over height; without a height there is no ratio and the text stays
    // unscaled.
    ti->widthscale = H != 0.0f ? W / H : 1.0f;
    if (!std::isfinite(ti->widthscale)) ti->widthscale = 1.0f;
    makelongstr(t.data(), static_cast<int>(t.size()), &ti->text);
    measuretextlines(nullptr, t.c_str(), ti->widthscale, static_cast<int>(t.size()), H, 0, &ti->cell.width,
                     &ti->cell.height);
    const float c = std::cos(angle), s = std::sin(angle);
    const float x = static_cast<float>(r.num(8) * u), y = static_cast<float>(r.num(9) * u);
    const int h = j % 3, v = j / 3;
    // Offset from the record's point to the anchor, in the text's own direction and then turned by
    // its angle. With H = 10, a cell of 40 by 10 and code 34 (column 1, row 1), a is -3.5 + 20 =
    // 16.5 and b is -3.5 + 5 = 1.5.
    const float a = -0.35f * H + h * ti->cell.width / 2.0f;
    const float b = -0.35f * H + (2 - v) * ti->cell.height / 2.0f;
    ti->cell.anchorx = x + a * c - b * s;
    ti->cell.anchory = y + a * s + b * c;
    // add() tests only line items, so a text without a usable position has to be dropped here.
    if (!std::isfinite(ti->cell.anchorx) || !std::isfinite(ti->cell.anchory) || !std::isfinite(H)) {
      freeimportitems(item);
      return;
    }
    add(item);
  }

  // Names in use, the main drawing's included. Placements refer to drawings by name, so no two may
  // share one.
  std::unordered_map<std::string, bool> names;
  std::unordered_map<std::string, int> nextnumber;
  bool exists(const std::string& name) const { return names.count(name) != 0; }

  // Opens a sub-drawing; false when the table is full.
  bool open(const record& r) {
    // A name read from a record cannot contain a line break, so the name used for unnamed
    // sub-drawings cannot equal one of those.
    std::string base = basename(r.fields.size() > 4 && !r.fields[4].empty() ? r.fields[4] : std::string("0\n"));
    // The first "BOX" keeps its name, the second becomes "BOX1" and the third "BOX2".
    std::string name = base;
    // The smallest free number: numbers below the last one given for this
    // base are taken already.
    int& k = nextnumber[base];
    if (k == 0) k = 1;
    while (exists(name)) name = base + std::to_string(k++);
    // The main drawing counts towards the limit too. The flag makes readelcedefile() give up with
    // -3.
    if (drawings.size() >= static_cast<size_t>(kImportDesigns)) {
      toomany = true;
      return false;
    }
    // Remembered so that the closing "*" record can return to it.
    stack.push_back(current);
    names[name] = true;
    drawing d;
    d.name = name;
    drawings.push_back(d);
    current = drawings.size() - 1;
    return true;
  }

  // Valid right after "S" or another "I", while the sub-drawing is open but still without items:
  // current is the drawing being placed, and the top of the stack receives the placement. Several
  // "I" records in a row place it several times.
  void place(const record& r) {
    // Placed in the drawing that encloses the open sub-drawing.
    const size_t holder = stack.empty() ? 0 : stack.back();
    zitem* item = newsectionitem();
    zsectionitem* s = assection(item);
    char name[16];
    std::snprintf(name, sizeof name, "N%d", ++instances);
    // The name is padded with blanks to the full width and has no terminator.
    std::memset(s->name, ' ', sizeof s->name);
    std::memcpy(s->name, name, std::strlen(name) < 10 ? std::strlen(name) : 10);
    s->typecode = 0;
    s->extent = {1e11f, -1e11f, 1e11f, -1e11f};
    s->include = 1;
    // The link to the sub-drawing is this name; dissolve() and dropempty() match on it.
    std::snprintf(s->u.filename, sizeof s->u.filename, "%s", drawings[current].name.c_str());
    const float a = static_cast<float>(r.num(4)) * 3.1415927f / 180.0f;
    const float c = std::cos(a), sn = std::sin(a);
    const float sx = static_cast<float>(r.num(5)), sy = static_cast<float>(r.num(6));
    s->placement.tx = static_cast<float>(r.num(2) * u);
    s->placement.ty = static_cast<float>(r.num(3) * u);
    // With scales of opposite sign, or a zero one, both sine terms change sign and the angle turns
    // the other way. At 90 degrees, scales 1 and 1 take (1, 0) to (0, 1), while -1 and 1 take it
    // to (0, -1).
    if (sx * sy > 0) {
      s->placement.m11 = sx * c;
      s->placement.m12 = -sx * sn;
      s->placement.m21 = sy * sn;
      s->placement.m22 = sy * c;
    } else {
      s->placement.m11 = sx * c;
      s->placement.m12 = sx * sn;
      s->placement.m21 = -sy * sn;
      s->placement.m22 = sy * c;
    }
    drawings[holder].append(item);
  }

  // m12 needs no test: place() builds it from the same sine as m21, and with m22 at 1 a zero m21
  // means that the sine is zero.
  static bool identity(const zsectionitem* s) {
    const ztransform_tag& t = s->placement;
    return std::fabs(t.tx) <= 0.005f && std::fabs(t.ty) <= 0.005f && t.m11 == 1.0f && t.m22 == 1.0f && t.m21 == 0.0f;
  }

  static std::string refname(const zitem* i) {
    const zsectionitem* s = static_cast<const zsectionitem*>(i);
    char buf[sizeof s->u.filename];
    std::memcpy(buf, s->u.filename, sizeof buf);
    buf[sizeof buf - 1] = '\0';
    return buf;
  }

  // Sub-drawings placed exactly once, without moving, become part of the
  // drawing that places them. A sub-drawing is placed only from the drawing
  // it was defined in, which comes before it in the table: later drawings
  // are dissolved first, so each list is walked once.
  void dissolve() {
    // Counted over the whole table before any list is changed. One moved placement is enough to
    // keep a sub-drawing separate.
    std::unordered_map<std::string, int> refs;
    std::unordered_map<std::string, bool> moved;
    for (const drawing& d : drawings)
      for (const zitem* i = d.head; i != nullptr; i = i->next)
        if (i->type == ITEM_SECTION && static_cast<const zsectionitem*>(i)->include != 0) {
          const std::string n = refname(i);
          ++refs[n];
          if (!identity(static_cast<const zsectionitem*>(i))) moved[n] = true;
        }
    std::unordered_map<std::string, size_t> index;
    for (size_t d = 0; d < drawings.size(); ++d) index.emplace(drawings[d].name, d);
    for (size_t d = drawings.size(); d-- > 0;) {
      drawing& holder = drawings[d];
      zitem** link = &holder.head;
      zitem* last = nullptr;
      while (*link != nullptr) {
        zitem* i = *link;
        if (i->type == ITEM_SECTION && assection(i)->include != 0) {
          const std::string n = refname(i);
          auto at = index.find(n);
          // The index test ensures that the child comes later in the table, so its own placements
          // have been dissolved already and its list is final.
          if (refs[n] == 1 && moved.count(n) == 0 && at != index.end() && at->second > d) {
            drawing& child = drawings[at->second];
            zitem* after = i->next;
            // Cut off before the deletion, so that the item goes alone and the rest of the list
            // lives on in after.
            i->next = nullptr;
            ideleteitem_impl(&i);
            if (child.head != nullptr) {
              *link = child.head;
              // The child's items take the place of the placement, and the walk goes on behind
              // them.
              child.tail->next = after;
              last = child.tail;
              // Points into the last item itself, so it stays valid when the child's pointers are
              // cleared below. The child's list now belongs to the holder; clearing them prevents
              // a second release and marks the child as empty for dropempty().
              link = &child.tail->next;
              child.head = child.tail = nullptr;
            } else {
              *link = after;
            }
            continue;
          }
        }
        last = i;
        link = &i->next;
      }
      // The old tail may have been a placement that is now deleted.
      holder.tail = last;
      while (holder.tail != nullptr && holder.tail->next != nullptr) holder.tail = holder.tail->next;
    }
  }

  // Removes drawings without items, those emptied by dissolve() included, and then the placements
  // that name them, which would otherwise refer to nothing. An empty main drawing goes as well.
  void dropempty() {
    std::unordered_map<std::string, bool> gone;
    std::vector<drawing> kept;
    for (drawing& d : drawings) {
      if (d.head == nullptr) gone[d.name] = true;
      else kept.push_back(d);
    }
    drawings.swap(kept);
    if (gone.empty()) return;
    for (drawing& d : drawings) {
      for (zitem** link = &d.head; *link != nullptr;) {
        zitem* i = *link;
        bool drop = false;
        if (i->type == ITEM_SECTION && assection(i)->include != 0) drop = gone.count(refname(i)) != 0;
        if (drop) {
          *link = i->next;
          i->next = nullptr;
          ideleteitem_impl(&i);
        } else {
          link = &i->next;
        }
      }
      // The last item may have been dropped, so the tail is found again.
      d.tail = d.head;
      while (d.tail != nullptr && d.tail->next != nullptr) d.tail = d.tail->next;
    }
  }
};

// False only when the file ends before a single character is read; an empty line gives true and an
// empty string. Overlong lines are read to their end, so the next call starts on a new line.
bool getline(FILE* f, std::string* out) {
  out->clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (out->size() < static_cast<size_t>(kLineMax)) out->push_back(static_cast<char>(c));
  }
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return any;
}

}  // namespace

// Returns 1 on success, -1 when the file cannot be opened, -2 when no drawing with items is left,
// and -3 when there are too many drawings. table needs room for kImportDesigns entries. The caller
// owns the items and the attribute list it receives; the list is handed over on -2 as well, but
// not on -3.
int readelcedefile(const char* file, zimportdesign* table, int* count, zitem** attributes, int* inch) {
  *count = 0;
  *attributes = nullptr;
  *inch = 0;
  FILE* f = std::fopen(qb::tosyspath(qb::resolvepath(file)).c_str(), "rb");
  if (f == nullptr) return -1;
  elcereader r;
  drawing top;
  top.name = basename(file);
  // Registered first, so a sub-drawing of the same name gets a number.
  r.names[top.name] = true;
  r.drawings.push_back(top);
  std::string line, text;
  bool lastwasplacing = false;  // the record before was "S" or "I"
  while (getline(f, &line)) {
    const record rec = parse(line);
    bool placing = false;
    switch (rec.letter) {
      case 'D':
      case 'F':
        break;
      case 'U':
        r.u = rec.text(1) == "I" ? 25.4f : 1.0f;
        break;
      case 'S':
        if (!r.open(rec)) goto done;
        placing = true;
        break;
      case 'I':
        // Without a sub-drawing opened just before, there is nothing to place; the line is
        // reported and skipped.
        if (!lastwasplacing) {
          std::fprintf(stderr, "I don't know... : %s\n", line.c_str());
          break;
        }
        r.place(rec);
        placing = true;
        break;
      case '*':
        // A closing record with nothing open is ignored.
        if (!r.stack.empty()) {
          r.current = r.stack.back();
          r.stack.pop_back();
        }
        break;
      case 'L': r.line(rec); break;
      case 'A': r.arc(rec); break;
      case 'E': r.ellipse(rec); break;
      case 'T':
        // The following line is always taken as the text, even if it looks like a record.
        getline(f, &text);
        r.text(rec, text);
        break;
      default:
        std::fprintf(stderr, "I don't know... : %s\n", line.c_str());
        break;
    }
    lastwasplacing = placing;
  }
done:
  std::fclose(f);
  if (r.toomany) return -3;
  // Before dropempty(), because the drawings dissolved here are left empty and have to go.
  r.dissolve();
  r.dropempty();
  *inch = r.u != 1.0f ? 1 : 0;
  *attributes = r.attrhead;
  // Now the caller's; left set, the destructor of r would free the list.
  r.attrhead = r.attrtail = nullptr;
  if (r.drawings.empty()) return -2;
  int n = 0;
  for (drawing& d : r.drawings) {
    std::snprintf(table[n].name, kImportNameSize, "%s", d.name.c_str());
    table[n].items = d.head;
    d.head = d.tail = nullptr;
    ++n;
  }
  *count = n;
  return 1;
}

// position is the number attribute() gave, which the line items carry as their type code. The code
// is read back from the first column of that entry; a position below 1 or past the end, or an
// entry without text, gives 0.
int elcederuletype(const zitem* attributes, int position) {
  int k = 1;
  const zitem* a = attributes;
  while (a != nullptr && k < position) {
    a = a->next;
    ++k;
  }
  int code = 0;
  if (a != nullptr && position >= 1) {
    char buf[32] = {0};
    const int len = copylongtext(static_cast<const ztextitem*>(a)->text, buf, 30);
    if (len > 0) {
      // Stays inside the first column of ten characters, so the digits of the second value can
      // never run into the code. Nine digits also fit an int.
      buf[len < 9 ? len : 9] = '\0';
      code = std::atoi(buf);
    }
  }
  // Several codes share a result, and 4 and 5 change places: an entry starting with "5" gives 4.
  // Codes that are not listed give 0.
  switch (code) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    case 5: return 4;
    case 6: return 7;
    case 7:
    case 9: return 12;
    case 8:
    case 21:
    case 22: return 13;
    case 10:
    case 20: return 93;
    case 11: return 100;
    case 12: return 101;
    case 13: return 103;
    case 14: return 108;
    case 15: return 104;
    case 16:
    case 17:
    case 18:
    case 19: return 20;
    case 23: return 14;
    default: return 0;
  }
}
