/*
 * Adds, moves and deletes single bridges on rule paths and answers questions about the tooth grid
 * they sit on. Two measures run side by side: path length, summed over the line items, and rule
 * length, in which the pitch grid is laid out. A table built per path converts between them,
 * direction 1 to rule length and 2 back. Edits find the bridge nearest to a point, then repeat the
 * change on each congruent path at the same path position. An edit object saves a path before its
 * first change and records it when the edit ends.
 */
#include "core/mfg/rulepathedit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bandoutlines.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/bridging.h"
#include "core/mfg/rulepathbridging.h"
#include "core/mfg/rulepathlayer.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"

namespace {

constexpr float kSame = 0.005f;

std::unique_ptr<zbridgedata> expanded(const zitem* item) {
  auto rec = std::make_unique<zbridgedata>();
  std::memset(rec.get(), 0, sizeof(zbridgedata));
  igetbridgedata_impl(item, rec.get());
  return rec;
}

// Counts line items alone, as the other walks in this code do, so that positions and total agree.
float totallength(const zitem* items) {
  float l = 0.0f;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) l += asline(i)->geom.length;
  return l;
}

// The marker's rule position and the path's rule length.
void gridorigin(zdoc_tag* doc, zitemtree* path, const zitem* items, const zpathbritune* st, float stretch,
                const zrulelengthtable& table, float* e, float* f) {
  (void)doc;
  (void)st;
  (void)stretch;
  zcoord_tag m{};
  *e = 0.0f;
  // Without a marker the origin stays at the path start. A marker with no foot on the items gives
  // -1, which is raised to 0 before the conversion.
  if (getstartmarker(path, &m)) *e = convertpathlength(std::fmax(0.0f, projectalong(items, m, nullptr)), 1, &table);
  *f = convertpathlength(totallength(items), 1, &table);
}

// Undo records of one edit: each path section saved before its first
// change and recorded once at the end.
class zpathedits {
 public:
  zpathedits(zdoc_tag* doc, zitemtree* rule, bool openstep) : doc_(doc), rule_(rule), open_(openstep) {}
  // Runs when the edit goes out of scope, so the object must outlive the last change to the paths
  // it has saved.
  ~zpathedits() {
    for (zitemtree* p : saved_) undorecordrangein(nullptr, doc_, rule_, p->firstnum, p->firstnum);
  }
  zpathedits(const zpathedits&) = delete;
  zpathedits& operator=(const zpathedits&) = delete;
  // Call before changing the path; repeated calls do nothing. The undo step is opened by the first
  // path touched, so an edit that gives up earlier leaves no empty step.
  void touch(zitemtree* path) {
    if (std::find(saved_.begin(), saved_.end(), path) != saved_.end()) return;
    if (saved_.empty() && open_) openundostep(doc_);
    undosaverangein(nullptr, doc_, rule_, path->firstnum, path->firstnum);
    saved_.push_back(path);
  }

 private:
  zdoc_tag* doc_;
  zitemtree* rule_;
  bool open_;
  std::vector<zitemtree*> saved_;
};

// The first item's common bridge width (0 without bridges).
float defaultwidth(const zitem* items) {
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    auto rec = expanded(i);
    if (rec->count > 0) return rec->width;
  }
  return 0.0f;
}

// Writes the bridge onto each line item it reaches, in that item's own coordinates. With items of
// 50 and 40, position 49 and width 6, the first gets a centre at 49 and the second one at -1, so
// the bridge spans the joint. False when no item took it.
bool insertpathbridge(zitem* items, float position, float width) {
  bool any = false;
  float start = 0.0f;
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const float l = asline(i)->geom.length;
    const float reach = width / 2.0f - kSame;
    const float at = position - start;
    start += l;
    if (at < -reach || at > l + reach) continue;
    auto rec = expanded(i);
    // An item whose record is full is passed over, as the arrays have no free slot.
    if (rec->count >= kMaxBridges) continue;
    setbridgelength(rec.get(), l);
    int k = rec->count;
    // Keeps the centres ascending: for 10, 30, 50 and a new 40, the 50 moves up one slot and 40
    // takes its place.
    while (k > 0 && rec->centres[k - 1] > at) {
      rec->centres[k] = rec->centres[k - 1];
      --k;
    }
    rec->centres[k] = at;
    ++rec->count;
    rec->kind = 3;
    rec->width = width;
    // Width and varying apply to the whole record, not just to the new bridge.
    rec->varying = 0;
    setitembridges(rec.get(), i);
    any = true;
  }
  return any;
}

}  // namespace

// Point and direction, in radians, at a path position. Items of rule type 0 add to the length but
// are not landed on; the nearest other item is used instead. With 20 of type 0 followed by 30 of
// another type, position 5 gives the start of the second item.
float pointandangleat(const zitem* items, float position, zcoord_tag* point) {
  const zitem* best = nullptr;
  float bestgap = 0.0f, beststart = 0.0f, start = 0.0f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const float l = asline(i)->geom.length;
    if (static_cast<const zitemhdr*>(i)->typecode != 0) {
      const float gap = position < start ? start - position : (position > start + l ? position - start - l : 0.0f);
      if (best == nullptr || gap < bestgap) {
        best = i;
        bestgap = gap;
        beststart = start;
      }
    }
    start += l;
  }
  // Nothing but type 0 items, or no items: the start of the first item, or the origin for an empty
  // list, and angle 0.
  if (best == nullptr) {
    zcoord_tag s{}, e{};
    if (items != nullptr) itemendpts(items, &s, &e);
    if (point != nullptr) *point = s;
    return 0.0f;
  }
  const zgeomline& g = asline(best)->geom;
  const float at = std::fmax(0.0f, std::fmin(position - beststart, g.length));
  zcoord_tag p{};
  ipointonline_impl(&g, at, &p);
  if (point != nullptr) *point = p;
  zcoord_tag t{};
  // The tangent of an arc is its radius vector turned a quarter, to the side the sweep runs. At
  // (10, 0) around the origin a positive sweep gives (0, 10), a negative one (0, -10).
  if (g.radius > 0.0f) {
    const float rx = p.x - g.centrex, ry = p.y - g.centrey;
    t = g.sweep >= 0.0f ? zcoord_tag{-ry, rx} : zcoord_tag{ry, -rx};
  } else {
    t = {g.endx - g.startx, g.endy - g.starty};
  }
  return std::atan2(t.y, t.x);
}

// Number of pits on the path and, in *first, the rule position of the first one; both 0 when there
// is no grid.
int getpitgrid(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, float stretch, float* first) {
  if (first != nullptr) *first = 0.0f;
  if (st == nullptr || st->mode == 0 || path == nullptr || st->pitch <= 0.0f) return 0;
  zitem* items = rulepathitems(path);
  if (items == nullptr) return 0;
  zrulelengthtable table{};
  buildrulelengthtable(items, doc, st, stretch, &table);
  float e = 0.0f, f = 0.0f;
  gridorigin(doc, path, items, st, stretch, table, &e, &f);
  const float n = st->pitch;
  const float h = st->toothcentre != 0 ? n / 2.0f : 0.0f;
  // The origin, moved half a pitch when a tooth is centred on it, is brought back by whole pitches
  // to the first pit. Pitch 10 and origin 23 give 3, or 8 with toothcentre set.
  const float p0 = (e + h) - n * std::floor((e + h) / n);
  if (first != nullptr) *first = p0;
  // Whole pitches before the origin plus those after it; the origin itself is a pit only without
  // toothcentre. For pitch 10, origin 23 and length 100 that is 2 + 7 + 1 = 10 pits, from 3 to 93.
  // With toothcentre it is 2 + 8 = 10, from 8 to 98.
  const double count = std::floor((e + h) / n) + std::floor((f - e + h) / n) + (st->toothcentre == 0 ? 1 : 0);
  // Limited before the cast, since converting a double beyond the int range is undefined.
  return static_cast<int>(std::fmin(std::fmax(count, 0.0), 100000.0));
}

int rulepathntabs(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, float stretch) {
  float p0 = 0.0f;
  const int pits = getpitgrid(doc, path, st, stretch, &p0);
  if (pits <= 0) return 0;
  zitem* items = rulepathitems(path);
  zrulelengthtable table{};
  buildrulelengthtable(items, doc, st, stretch, &table);
  const float f = convertpathlength(totallength(items), 1, &table);
  const float lastpit = p0 + (pits - 1) * st->pitch;
  // A tab lies between two pits. One more is counted when the rest after the last pit is a full
  // pitch within tolerance: with pitch 10, first pit 0 and length 99.997 the last pit is 90, and
  // the rest of 9.997 still makes a tenth tab.
  return pits - 1 + (f - lastpit >= st->pitch - kSame ? 1 : 0);
}

// Pits count from 1. The return value is the number of pits on the path, not a plain success flag,
// and pit is not checked against it.
int rulepathpitpos(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, float stretch, int pit,
                   zcoord_tag* point, float* angle) {
  if (pit <= 0) return 0;
  float p0 = 0.0f;
  const int pits = getpitgrid(doc, path, st, stretch, &p0);
  if (pits <= 0) return 0;
  zitem* items = rulepathitems(path);
  zrulelengthtable table{};
  buildrulelengthtable(items, doc, st, stretch, &table);
  const float at = convertpathlength((pit - 1) * st->pitch + p0, 2, &table);
  const float a = pointandangleat(items, at, point);
  if (angle != nullptr) *angle = a;
  return pits;
}

// Outline of the stretch between two path lengths, built from copies so that the path keeps its
// items and bridges. The caller owns the list; null when nothing is left of the stretch or the
// outline fails.
zitem* pathpieceoutline(zdoc_tag* doc, const zitem* items, float from, float to, float band) {
  zitem* piece = nullptr;
  zitem** link = &piece;
  float start = 0.0f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const float l = asline(i)->geom.length;
    // The stretch clipped to this item. From 40 to 70 over items of 50 and 60 gives 40 to 50 on
    // the first and 0 to 20 on the second.
    const float a = std::fmax(from - start, 0.0f), b = std::fmin(to - start, l);
    start += l;
    if (b - a <= kSame) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    zbridgedata none{};
    setitembridges(&none, c);
    zcoord_tag ps{}, pe{};
    // Both cut points are taken from the original item, so trimming one end of the copy cannot
    // shift the other.
    ipointonline_impl(&asline(i)->geom, a, &ps);
    ipointonline_impl(&asline(i)->geom, b, &pe);
    if (b < l - kSame) setitemend(1, &pe, c);
    if (a > kSame) setitemend(2, &ps, c);
    *link = c;
    link = &c->next;
  }
  if (piece == nullptr) return nullptr;
  chainoutline(doc, band, &piece);
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(&piece);
    return nullptr;
  }
  // Section markers and references are no part of an outline.
  zitem** l = &piece;
  while (*l != nullptr) {
    if ((*l)->type == ITEM_SECEND || (*l)->type == ITEM_SECTION) {
      zitem* gone = *l;
      *l = gone->next;
      // Unlinked before deletion, so the rest of the outline stays in the list.
      gone->next = nullptr;
      ideleteitem_impl(&gone);
    } else {
      l = &(*l)->next;
    }
  }
  return piece;
}

zitem* rulepathtaboutline(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, float stretch, int tab,
                          float band) {
  float p0 = 0.0f;
  if (tab <= 0 || getpitgrid(doc, path, st, stretch, &p0) <= 0) return nullptr;
  zitem* items = rulepathitems(path);
  zrulelengthtable table{};
  buildrulelengthtable(items, doc, st, stretch, &table);
  const float f = convertpathlength(totallength(items), 1, &table);
  // Tab 1 starts at the first pit. With that pit at 3 and pitch 10, tab 2 runs from 13 to 23 in
  // rule length; both ends are converted back separately, as bends make the two measures differ.
  const float a = p0 + (tab - 1) * st->pitch, b = p0 + tab * st->pitch;
  if (b > f + kSame) return nullptr;
  return pathpieceoutline(doc, items, convertpathlength(a, 2, &table), convertpathlength(b, 2, &table), band);
}

zitem* nearestbridgeoutline(zdoc_tag* doc, zitemtree* path, zcoord_tag point, const zpathbritune* st,
                            float stretch, float width, float band) {
  if (path == nullptr || st == nullptr) return nullptr;
  zitem* items = rulepathitems(path);
  const float q = projectalong(items, point, nullptr);
  if (q < 0.0f) return nullptr;
  float centre = q;
  if (st->mode != 0) {
    float p0 = 0.0f;
    if (getpitgrid(doc, path, st, stretch, &p0) <= 0) return nullptr;
    zrulelengthtable table{};
    buildrulelengthtable(items, doc, st, stretch, &table);
    float e = convertpathlength(q, 1, &table);
    // A foot at or before the first pit lies in no tab.
    if (!(e - p0 > 0.0f)) return nullptr;
    // Moves to the middle of the tab holding the foot: with first pit 3 and pitch 10, 27 gives (2
    // + 0.5) * 10 + 3 = 28.
    e = (std::floor((e - p0) / st->pitch) + 0.5f) * st->pitch + p0;
    centre = convertpathlength(e, 2, &table);
  }
  return pathpieceoutline(doc, items, centre - width / 2.0f, centre + width / 2.0f, band);
}

// Reads the settings back from the path. startkind is 0 for the automatic start, 1 for the path
// start, -1 for neither; tooth is 1 when the nearest bridge sits whole pitches from the start, 0
// when half a pitch off, else -1.
bool toothcentreproperty(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, int16_t* startkind,
                         int16_t* tooth) {
  zitem* items = rulepathitems(path);
  if (items == nullptr || st == nullptr) return false;
  if (st->mode == 0) {
    if (startkind != nullptr) *startkind = -1;
    if (tooth != nullptr) *tooth = -1;
    return true;
  }
  zcoord_tag f0{}, dummy{};
  itemendpts(items, &f0, &dummy);
  // Preset to the path start, which stands in when there is no marker.
  zcoord_tag f = f0;
  getstartmarker(path, &f);
  zcoord_tag autostart{};
  bool found = false;
  findbridgestart(items, &autostart, 0.6f * st->pitch, &found);
  int16_t kind = -1;
  // Tested first, so an automatic start that coincides with the path start is reported as 0.
  if (pointdistance(f, autostart) < kSame) {
    kind = 0;
  } else if (pointdistance(f, f0) < kSame) {
    kind = 1;
  }
  if (startkind != nullptr) *startkind = kind;
  zcoord_tag at{};
  float w = 0.0f;
  int number = 0;
  const float d = nearestpathbridge(path, f, &at, &w, &number);
  int16_t prop = -1;
  if (w > 0.0f && st->pitch > 0.0f) {
    zrulelengthtable table{};
    buildrulelengthtable(items, doc, st, rotarystretchfactor(doc), &table);
    const float rd = convertpathlength(d, 1, &table);
    const float rf = convertpathlength(std::fmax(0.0f, projectalong(items, f, nullptr)), 1, &table);
    const float x = std::fabs(rd - rf) / st->pitch;
    // Distance to the nearest whole number of pitches, from 0 to 0.5. For pitch 10, a bridge 30.2
    // from the start gives 0.02 and tooth 1; one at 35 gives 0.5 and tooth 0.
    const float off = std::fabs(x - std::round(x));
    if (off < 0.05f) {
      prop = 1;
    } else if (off > 0.45f) {
      prop = 0;
    }
  }
  if (tooth != nullptr) *tooth = prop;
  return true;
}

// The path itself comes first and is in the list even when no copies are found. It must not be
// null when congruent is set.
std::vector<zitemtree*> congruentrulepaths(zdoc_tag* doc, zitemtree* path, bool congruent) {
  std::vector<zitemtree*> out{path};
  if (!congruent) return out;
  std::vector<zitemtree*> nodes(kMaxRulePathNodes);
  const int n = rulepathcopies(doc, true, true, path->firstnum, nodes.data());
  clearmsg();
  for (int k = 0; k < n; ++k)
    if (nodes[static_cast<size_t>(k)] != path) out.push_back(nodes[static_cast<size_t>(k)]);
  return out;
}

// Position along the path of the bridge whose centre is nearest to the point in a straight line.
// Bridges are numbered from 1 through all items, and one stored on both sides of a joint counts
// twice. Without bridges the result is 0, which is also a valid position, so check *number or
// *width.
float nearestpathbridge(zitemtree* path, zcoord_tag point, zcoord_tag* at, float* width, int* number) {
  float best = 0.0f, bestdist = 0.0f, start = 0.0f;
  int count = 0;
  if (number != nullptr) *number = 0;
  if (width != nullptr) *width = 0.0f;
  for (zitem* i = rulepathitems(path); i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const float l = asline(i)->geom.length;
    auto rec = expanded(i);
    // The second bound keeps the loop inside the arrays if a stored count is too high.
    for (int k = 0; k < rec->count && k < kMaxBridges; ++k) {
      ++count;
      const float c = bridgecentre(rec.get(), k, l);
      zcoord_tag p{};
      ipointonline_impl(&asline(i)->geom, c, &p);
      const float d = pointdistance(p, point);
      if (count == 1 || d < bestdist) {
        bestdist = d;
        best = start + c;
        if (at != nullptr) *at = p;
        if (width != nullptr) *width = rec->width;
        if (number != nullptr) *number = count;
      }
    }
    start += l;
  }
  return best;
}

// Takes the nearest bridge off each item that the given one reaches, so one over a joint goes from
// both. There is no limit on how far the nearest may be, so position and width should come from
// nearestpathbridge.
bool deletebridgeat(zdoc_tag* doc, zitemtree* rule, zitemtree* path, float position, float width) {
  (void)doc;
  (void)rule;
  bool any = false;
  float start = 0.0f;
  const float reach = width / 2.0f - kSame;
  for (zitem* i = rulepathitems(path); i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const float l = asline(i)->geom.length;
    const float at = position - start;
    start += l;
    if (at <= -reach || at >= l + reach) continue;
    auto rec = expanded(i);
    if (rec->count <= 0) continue;
    setbridgelength(rec.get(), l);
    int nearest = 0;
    for (int k = 1; k < rec->count; ++k)
      if (std::fabs(rec->centres[k] - at) < std::fabs(rec->centres[nearest] - at)) nearest = k;
    // Centres and widths close up together, as they share one index.
    for (int k = nearest; k + 1 < rec->count; ++k) {
      rec->centres[k] = rec->centres[k + 1];
      rec->widths[k] = rec->widths[k + 1];
    }
    --rec->count;
    if (rec->count == 0) rec->kind = 0;
    setitembridges(rec.get(), i);
    any = true;
  }
  return any;
}

namespace {

// Result 1 for a bridge added, 2 for one that replaced its neighbour, 3 when the bridge did not
// suit the item, 0 when nothing was done. path must have been checked for null, and edits must
// live until the caller is done.
int addbridge(zdoc_tag* doc, zitemtree* rule, zitemtree* path, zcoord_tag point, const zpathbritune* st,
              float stretch, bool congruent, zpathedits* edits) {
  zitem* items = rulepathitems(path);
  zcoord_tag foot{};
  const float fpos = projectalong(items, point, &foot);
  if (fpos < 0.0f) return 0;
  zcoord_tag bp{};
  float w = 0.0f;
  int number = 0;
  const float dpos = nearestpathbridge(path, point, &bp, &w, &number);
  // An existing bridge is a candidate for replacement when its centre is within 1.2 of its widths
  // from the foot: 7.2 for a width of 6.
  const bool consider = w > 0.0f && std::fabs(dpos - fpos) < 1.2f * w;
  int result = 0;
  for (zitemtree* t : congruentrulepaths(doc, path, congruent)) {
    zitem* own = rulepathitems(t);
    zcoord_tag at{};
    // Going to a point and back shifts a position on an item of rule type 0 to the nearest item
    // that may carry a bridge.
    pointandangleat(own, fpos, &at);
    float m = projectalong(own, at, nullptr);
    if (m < 0.0f) continue;
    const float dw = defaultwidth(own);
    float width = 0.0f, replace = 0.0f;
    if (st->mode != 0) {
      zrulelengthtable table{};
      buildrulelengthtable(own, doc, st, stretch, &table);
      zcoord_tag mk{};
      float s = 0.0f;
      if (getstartmarker(t, &mk)) s = convertpathlength(std::fmax(0.0f, projectalong(own, mk, nullptr)), 1, &table);
      const float n = st->pitch;
      // Bridge centres lie midway between pits: on the origin with toothcentre, half a pitch
      // beside it without.
      const float off = st->toothcentre != 0 ? 0.0f : n / 2.0f;
      const float r = convertpathlength(m, 1, &table);
      if (n > 0.0f) {
        // Nearest allowed centre on the foot's side of the origin. With origin 23, pitch 10 and
        // foot at 50, k is 2 and the centre 48, between the pits 43 and 53; with toothcentre k is
        // 3 and the centre 53.
        const float k = std::floor((std::fabs(r - s) - off) / n + 0.5f);
        const float rr = r > s ? s + k * n + off : s - (k * n + off);
        m = convertpathlength(rr, 2, &table);
      }
      width = dw > 0.0f ? dw : st->bridgewidth;
      replace = 1.1f * n;
    } else {
      // The length of the item under the point.
      float start = 0.0f, itemlen = 0.0f;
      bool arc = false;
      for (zitem* i = own; i != nullptr; i = i->next) {
        const float l = itemlength(i);
        if (m <= start + l + kSame) {
          itemlen = l;
          // An arc is counted by the arc limits, as automatic bridging does.
          arc = i->type == ITEM_LINE && asline(i)->geom.radius >= 0.0f;
          break;
        }
        start += l;
      }
      auto rec = std::make_unique<zbridgedata>();
      std::memset(rec.get(), 0, sizeof(zbridgedata));
      calcbridgecount(&st->bridging, arc, itemlen, false, rec.get());
      clearmsg();
      // A width already used on the path goes first, then the automatic one, then that for the
      // item's length.
      width = dw > 0.0f ? dw : (rec->width > 0.0f ? rec->width : bridgewidthbylength(&st->bridging, itemlen));
      replace = 1.5f * width;
      // Refused when the path has bridges but the settings give none for this length, when no
      // width results, or when the bridge takes over 80 percent of the item: 6 on an item of 7 is
      // too wide, as the limit is 5.6.
      if ((dw > 0.0f && rec->count == 0) || width == 0.0f || width > 0.8f * itemlen) {
        if (result == 0) result = 3;
        continue;
      }
    }
    // Comes after the refusals, so a path left as it is gets no undo record from here.
    edits->touch(t);
    bool replaced = false;
    // Both tests must hold: the old bridge is near the point asked for and also near the position
    // finally chosen.
    if (consider && std::fabs(dpos - m) < replace) replaced = deletebridgeat(doc, rule, t, dpos, w);
    // The first path that takes a bridge sets the result, overriding a refusal on an earlier one;
    // later paths do not change it.
    if (insertpathbridge(own, m, width) && (result == 0 || result == 3)) result = replaced ? 2 : 1;
  }
  return result;
}

}  // namespace

int addrulepathbridge_impl(zdoc_tag* doc, zitemtree* path, zcoord_tag point, const zpathbritune* st, float stretch,
                           bool congruent) {
  zitemtree* rule = rulepathsection(doc);
  if (rule == nullptr || path == nullptr || st == nullptr) return 0;
  // Its destructor writes the undo records after addbridge has returned.
  zpathedits edits(doc, rule, true);
  return addbridge(doc, rule, path, point, st, stretch, congruent, &edits);
}

int alignrulepathbridge_impl(zdoc_tag* doc, zitemtree* path, bool congruent, const zpathbritune* st, float stretch,
                             zcoord_tag target, zcoord_tag bridgepoint) {
  zitemtree* rule = rulepathsection(doc);
  if (rule == nullptr || path == nullptr || st == nullptr) return 0;
  zcoord_tag at{};
  float w = 0.0f;
  int number = 0;
  const float pos = nearestpathbridge(path, bridgepoint, &at, &w, &number);
  // No bridge on the path, or none with a width, means there is nothing to move.
  if (number == 0 || w <= 0.0f) return 0;
  // Found as the nearest-bridge query finds it: the distance to the stretch
  // the bridge covers, along the path and across it, under 1000.
  zcoord_tag foot{};
  const float q = projectalong(rulepathitems(path), bridgepoint, &foot);
  if (q < 0.0f) return 0;
  // Zero while the foot lies within the bridge. For a bridge at 100 of width 6 and a foot at 110
  // it is 7; with the point 4 off the path the distance is about 8.06.
  const float along = std::fmax(std::fabs(pos - q) - w / 2.0f, 0.0f);
  if (!(std::hypot(along, pointdistance(bridgepoint, foot)) < 1000.0f)) return 0;
  // One object covers both deletion and insertion, so the move is a single undo step and the saved
  // state is the one before the deletion.
  zpathedits edits(doc, rule, true);
  bool deleted = false;
  for (zitemtree* t : congruentrulepaths(doc, path, congruent)) {
    edits.touch(t);
    // The call stands before the "or", so it runs for each path even after one deletion has
    // succeeded.
    deleted = deletebridgeat(doc, rule, t, pos, w) || deleted;
  }
  if (!deleted) return 0;
  addbridge(doc, rule, path, target, st, stretch, congruent, &edits);
  return 1;
}
