// Finishing steps of counter outline loops: the notched outline of a crease,
// relabelled short runs, detours around crease-end circles, corner arcs,
// loop keeping and detour removal, fused pieces; and the counter runs of a
// source loop.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/offsets.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

// Tolerance for treating coordinates and lengths as equal. samexy applies it per axis, so two
// points up to about 0.007 apart on a diagonal still count as one.
constexpr float kSame = 0.005f;
constexpr float kPi = 3.14159265f;

zcoord_tag startof(const zitem* it) { return zcoord_tag{asline(it)->geom.startx, asline(it)->geom.starty}; }
zcoord_tag endof(const zitem* it) { return zcoord_tag{asline(it)->geom.endx, asline(it)->geom.endy}; }
float dist(zcoord_tag a, zcoord_tag b) { return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y)); }
bool samexy(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

// A vector too short to have a direction comes back as (0, 0), so callers get a zero tangent
// rather than a division by zero.
zcoord_tag unit(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  return l > 1e-9f ? zcoord_tag{v.x / l, v.y / l} : zcoord_tag{0, 0};
}

// Direction of travel at the start or the end.
zcoord_tag tangent(const zitem* it, bool atstart) {
  const zgeomline& g = asline(it)->geom;
  // A negative radius marks a straight item, whose direction is the same at both ends.
  if (g.radius < 0) return unit(zcoord_tag{g.endx - g.startx, g.endy - g.starty});
  const zcoord_tag p = atstart ? startof(it) : endof(it);
  // The radius vector is turned by a quarter in the sense of the sweep. On a counter-clockwise arc
  // about the origin the point (1, 0) gives r = (1, 0) and the tangent (0, 1).
  zcoord_tag r{(p.x - g.centrex) / g.radius, (p.y - g.centrey) / g.radius};
  return g.sweep >= 0 ? zcoord_tag{-r.y, r.x} : zcoord_tag{r.y, -r.x};
}

// The copy keeps the type and other attributes of the source but none of its bridges, and is
// unlinked from the source's list. The caller owns it until it is linked somewhere.
zitem* straightcopy(const zitem* from, zcoord_tag a, zcoord_tag b) {
  zitem* c = icopyitem_impl(from);
  c->next = nullptr;
  setitembridges(nullptr, c);
  makegeomline(&a, &b, &asline(c)->geom);
  return c;
}

// The arc about the centre from a to b turning counter-clockwise (ccw) or
// clockwise.
void arcabout(zgeomline* g, zcoord_tag centre, zcoord_tag a, zcoord_tag b, bool ccw) {
  g->startx = a.x;
  g->starty = a.y;
  g->endx = b.x;
  g->endy = b.y;
  g->centrex = centre.x;
  g->centrey = centre.y;
  // The radius is measured at a alone. b is stored as the end point even when it lies at another
  // distance, which is why callers whose ends may differ run fixarccentre afterwards.
  g->radius = dist(a, centre);
  double sa = std::atan2(a.y - centre.y, a.x - centre.x), sb = std::atan2(b.y - centre.y, b.x - centre.x);
  double sweep = sb - sa;
  // The raw difference of angles can have the wrong sign after crossing the half turn. From 170 to
  // -170 degrees counter-clockwise it is -340, and one added turn makes it 20. Coincident end
  // points give a full turn, not an empty arc.
  if (ccw) {
    while (sweep <= 0) sweep += 2 * M_PI;
  } else {
    while (sweep >= 0) sweep -= 2 * M_PI;
  }
  g->sweep = static_cast<float>(sweep);
  g->length = static_cast<float>(std::fabs(sweep) * g->radius);
}

// Returns null for an empty list. The list must end in null, since a ring would keep this walking
// forever.
zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

void settype(zitem* it, int16_t code, int16_t pointage) {
  asline(it)->typecode = code;
  asline(it)->pointage = pointage;
}

}  // namespace

// The new line goes directly behind templ and inherits its attributes. Returning it lets a caller
// pass the result as the next templ and so lay down a chain in order.
zitem* addlinebetween(zitem* templ, zcoord_tag a, zcoord_tag b) {
  zitem* c = straightcopy(templ, a, b);
  c->next = templ->next;
  templ->next = c;
  return c;
}

// Builds a closed outline from two parallel sides of the crease, with each end drawn as a notch
// that runs in to the crease's own end point. The caller owns the returned list; null means the
// offset was too small or a side could not be made.
zitem* notchedoutline(const zcountertune& t, const zitem* k) {
  const float w = t.creaseoffset;
  const float h = 0.65f * std::min(t.cutoffset, t.creaseoffset);
  // Written as a negated comparison so that a NaN offset is refused as well.
  if (!(w > kSame)) return nullptr;
  zitem* l = nullptr;
  zitem* r = nullptr;
  zcoord_tag s0{0, 0}, e0{0, 0};
  offsetitem(k, -w, 0, t.halfwidth, &l, &s0, &e0);
  offsetitem(k, w, 0, t.halfwidth, &r, &s0, &e0);
  // One side may exist without the other, so both are released before giving up.
  if (l == nullptr || r == nullptr) {
    idelitemlist_impl(&l);
    idelitemlist_impl(&r);
    return nullptr;
  }
  // The left side must run against the crease so that the two sides and the notches form one
  // continuous direction of travel.
  reverselineitem(l);
  setitembridges(nullptr, l);
  setitembridges(nullptr, r);
  settype(l, 14, asline(l)->pointage);
  settype(r, 14, asline(r)->pointage);
  const zcoord_tag s = startof(k), e = endof(k);
  const zcoord_tag ts = tangent(k, true), te = tangent(k, false);
  // b0 lies h before the start and f0 lies h beyond the end, both along the crease's tangents. For
  // a crease from (0, 0) to (10, 0) with w = 1 and h = 0.65 the corners become pa (-0.65, -1), pb
  // (-0.65, 1), qa (10.65, -1) and qb (10.65, 1).
  const zcoord_tag b0{s.x - h * ts.x, s.y - h * ts.y}, f0{e.x + h * te.x, e.y + h * te.y};
  const zcoord_tag pa{b0.x + w * ts.y, b0.y - w * ts.x}, pb{b0.x - w * ts.y, b0.y + w * ts.x};
  const zcoord_tag qa{f0.x + w * te.y, f0.y - w * te.x}, qb{f0.x - w * te.y, f0.y + w * te.x};
  // Linking the right side first lets the four start lines be inserted between the two sides; x
  // then moves to r so that the end lines follow it. The last line returns to the start of l,
  // closing the loop by coordinates while the list itself stays open.
  l->next = r;
  zitem* x = l;
  x = addlinebetween(x, endof(l), pb);
  x = addlinebetween(x, pb, s);
  x = addlinebetween(x, s, pa);
  x = addlinebetween(x, pa, startof(r));
  x = r;
  x = addlinebetween(x, endof(r), qa);
  x = addlinebetween(x, qa, e);
  x = addlinebetween(x, e, qb);
  addlinebetween(x, qb, startof(l));
  return l;
}

// Adds up each unbroken run of 103 items and changes the whole run when its total is below length.
// Runs of 2 and 3 with a limit of 6 sum to 5 and are both changed. A run that passes over the end
// of the list is measured as two separate runs.
void relabelshortruns(zitem* list, int16_t ruletype, float length) {
  for (zitem* it = list; it != nullptr;) {
    if (asline(it)->typecode != 103) {
      it = it->next;
      continue;
    }
    zitem* end = it;
    float sum = 0;
    while (end != nullptr && asline(end)->typecode == 103) {
      sum += asline(end)->geom.length;
      end = end->next;
    }
    if (sum < length) {
      for (zitem* r = it; r != end; r = r->next) {
        asline(r)->typecode = ruletype;
        // Code 102 goes together with pointage 3 here, the same pair that adjustcountercorner
        // sets.
        if (ruletype == 102) asline(r)->pointage = 3;
      }
    }
    it = end;
  }
}

// Replaces x by a tangent line, one or two arcs joined by a line, and a tangent line to the old
// end. x itself becomes the first line, so pointers to it and its place in the list stay valid.
void detouraroundpoints(zitem* x, const zcirclerec* circles, int count) {
  if (x == nullptr || count <= 0) return;
  const zcoord_tag s = startof(x), e = endof(x);
  std::vector<zcirclerec> c(circles, circles + count);
  // A copy is needed because the sort below measures along the original geometry, while x is
  // overwritten later.
  const zgeomline base = asline(x)->geom;
  auto along = [&](const zcirclerec& q) {
    zcoord_tag foot{0, 0};
    float pos = 0, sd = 0;
    iprojpoint_impl(q.centre, &base, &foot, &pos, &sd);
    return pos;
  };
  // Orders the circles by their projection on the item, since the path meets them from start to
  // end. The path is then built from the first and the last circle; those between them do not
  // shape it.
  std::stable_sort(c.begin(), c.end(), [&](const zcirclerec& a, const zcirclerec& b) { return along(a) < along(b); });
  const zcirclerec& c1 = c.front();
  const zcirclerec& c2 = c.back();
  const float d1 = dist(s, c1.centre), d2 = dist(e, c2.centre);
  // No tangent can be drawn from a point inside or on a circle, and the arcsine below needs a
  // ratio under one. In that case x is left untouched.
  if (!(d1 > c1.radius) || !(d2 > c2.radius)) return;
  // Tangent points: from the start to the right of the line to the first
  // centre, from the end to the left of the line to the last.
  const double b1 = std::asin(c1.radius / d1), b2 = std::asin(c2.radius / d2);
  // With s = (0, 0), a centre at (5, 0) and radius 3, the tangent is 4 long and turned by 36.87
  // degrees to the right, so t1 = (3.2, -2.4). An end at (10, 0) mirrors this to t2 = (6.8, -2.4),
  // and the counter-clockwise arc passes below the centre.
  const double a1 = std::atan2(c1.centre.y - s.y, c1.centre.x - s.x) - b1;
  const double a2 = std::atan2(c2.centre.y - e.y, c2.centre.x - e.x) + b2;
  const float l1 = std::sqrt(d1 * d1 - c1.radius * c1.radius), l2 = std::sqrt(d2 * d2 - c2.radius * c2.radius);
  const zcoord_tag t1{static_cast<float>(s.x + l1 * std::cos(a1)), static_cast<float>(s.y + l1 * std::sin(a1))};
  const zcoord_tag t2{static_cast<float>(e.x + l2 * std::cos(a2)), static_cast<float>(e.y + l2 * std::sin(a2))};
  makegeomline(&s, &t1, &asline(x)->geom);
  // The zero-length line is a placeholder that puts a copy in the list; arcabout then fills in its
  // geometry.
  zitem* cur = addlinebetween(x, t1, t1);
  if (c.size() == 1) {
    arcabout(&asline(cur)->geom, c1.centre, t1, t2, true);
  } else {
    const zcoord_tag u = unit(zcoord_tag{c2.centre.x - c1.centre.x, c2.centre.y - c1.centre.y});
    const zcoord_tag right{u.y, -u.x};
    const zcoord_tag m1{c1.centre.x + c2.radius * right.x, c1.centre.y + c2.radius * right.y};
    const zcoord_tag m2{c2.centre.x + c2.radius * right.x, c2.centre.y + c2.radius * right.y};
    arcabout(&asline(cur)->geom, c1.centre, t1, m1, true);
    cur = addlinebetween(cur, m1, m2);
    cur = addlinebetween(cur, m2, m2);
    arcabout(&asline(cur)->geom, c2.centre, m2, t2, true);
  }
  addlinebetween(cur, t2, e);
}

// Treats the list as a closed loop and moves the items ahead of the first match to the tail: A B C
// D with a match at C becomes C D A B. Without a match the list is unchanged and the result is
// false.
bool rotatetotype(zitem** list, int16_t ruletype) {
  zitem* prev = nullptr;
  for (zitem* it = *list; it != nullptr; prev = it, it = it->next) {
    if (it->type != ITEM_LINE || asline(it)->typecode != ruletype) continue;
    if (prev != nullptr) {
      // The link before the match is cut first; otherwise joining the tail to the old head would
      // leave a ring.
      prev->next = nullptr;
      lastof(it)->next = *list;
      *list = it;
    }
    return true;
  }
  return false;
}

// Lengths of type 82 weigh five times against the loop. With a halfwidth of 1 and 3 units of type
// 82, the 102 and 103 items together must exceed 2 + 15 = 17.
bool keepcounterloop(const zcountertune& t, const zitem* list) {
  double s82 = 0, s102 = 0, s103 = 0;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const double l = asline(it)->geom.length;
    switch (asline(it)->typecode) {
      case 82: s82 += l; break;
      case 102: s102 += l; break;
      case 103: s103 += l; break;
      default: break;
    }
  }
  return s102 + s103 > 2.0 * t.halfwidth + 5.0 * s82;
}

// Removes stretches that leave a point and return to it, when their 103 length does not exceed the
// rest of their length. Returns false with the list freed and empty if it holds no 103 item.
bool dropcounterloops(zitem** list) {
  // The rotation puts a 103 item at index 0. The search below starts at 1, so that item survives
  // and the result cannot become empty.
  if (!rotatetotype(list, 103)) {
    idelitemlist_impl(list);
    return false;
  }
  std::vector<zitem*> items;
  for (zitem* it = *list; it != nullptr; it = it->next) items.push_back(it);
  const size_t n = items.size();
  // Sums of plain and other lengths up to each item, and the items by the
  // cell of their end point, so that the item closing a detour is found
  // without walking the rest of the loop.
  std::vector<double> plain(n + 1, 0), other(n + 1, 0);
  for (size_t k = 0; k < n; ++k) {
    const double l = asline(items[k])->geom.length;
    const bool p = asline(items[k])->typecode == 103;
    plain[k + 1] = plain[k] + (p ? l : 0);
    other[k + 1] = other[k] + (p ? 0 : l);
  }
  constexpr float kCell = 0.05f;
  // A cell is ten times kSame wide, so two points that match under samexy lie in the same cell or
  // in adjacent ones. That is why the lookup visits a block of three by three cells.
  auto cellof = [](float v) { return static_cast<int64_t>(std::floor(v / kCell)); };
  // The 1e8 limit on coordinates keeps cell numbers within about 2e9, which fits a signed 32-bit
  // half, so distinct cells get distinct keys.
  auto keyof = [](int64_t x, int64_t y) { return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint64_t>(y & 0xffffffff); };
  std::unordered_map<uint64_t, std::vector<size_t>> ends;
  for (size_t k = 0; k < n; ++k) {
    const zcoord_tag e = endof(items[k]);
    if (!std::isfinite(e.x) || !std::isfinite(e.y) || std::fabs(e.x) > 1e8f || std::fabs(e.y) > 1e8f) continue;
    // Indices are added in rising order, which the binary search below relies on.
    ends[keyof(cellof(e.x), cellof(e.y))].push_back(k);
  }
  std::vector<uint8_t> removed(n, 0);
  for (size_t i = 1; i < n; ++i) {
    if (asline(items[i])->typecode == 103) continue;
    const zcoord_tag from = startof(items[i]);
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || std::fabs(from.x) > 1e8f || std::fabs(from.y) > 1e8f) continue;
    size_t back = n;
    const int64_t cx = cellof(from.x), cy = cellof(from.y);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto f = ends.find(keyof(cx + dx, cy + dy));
        if (f == ends.end()) continue;
        const std::vector<size_t>& v = f->second;
        // Finds the nearest item at or after i that ends where i starts. The bound on back stops
        // the scan once a cell can no longer improve on the match already found.
        for (auto it = std::lower_bound(v.begin(), v.end(), i); it != v.end() && *it < back; ++it)
          if (samexy(endof(items[*it]), from)) {
            back = *it;
            break;
          }
      }
    if (back == n) continue;
    // Differences of the running sums give the lengths in the stretch i to back. With 4 units of
    // other types and 3 of type 103 the stretch goes; with 5 of type 103 it stays. Both ends of
    // the stretch share a point, so the neighbours still meet after removal.
    if (plain[back + 1] - plain[i] <= other[back + 1] - other[i]) {
      for (size_t k = i; k <= back; ++k) removed[k] = 1;
      // The stretch has been dealt with, so the search resumes behind it.
      i = back;
    }
  }
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < n; ++k) {
    // The vector holds the order, so each item can be unlinked before it is deleted or appended
    // without losing the rest.
    items[k]->next = nullptr;
    if (removed[k]) {
      ideleteitem_impl(&items[k]);
    } else {
      appenditemtail(items[k], &out, &tail);
    }
  }
  *list = out;
  return *list != nullptr;
}

// One item with pointage 3 is enough to mark its whole unbroken run of 102 items; runs without
// such an item keep their values.
void spreadrunmark(zitem* list) {
  for (zitem* it = list; it != nullptr;) {
    if (asline(it)->typecode != 102) {
      it = it->next;
      continue;
    }
    zitem* end = it;
    bool marked = false;
    while (end != nullptr && asline(end)->typecode == 102) {
      marked = marked || asline(end)->pointage == 3;
      end = end->next;
    }
    if (marked)
      for (zitem* r = it; r != end; r = r->next) asline(r)->pointage = 3;
    it = end;
  }
}

// Cuts each 103 item longer than limit once, at its middle. The halves are not examined again, so
// a length of 10 with a limit of 3 ends as two pieces of 5.
void splitlong103(zitem* list, float limit) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    if (asline(it)->typecode != 103 || !(asline(it)->geom.length > limit)) continue;
    zgeomline& g = asline(it)->geom;
    zcoord_tag m{0, 0};
    ipointonline_impl(&g, g.length / 2, &m);
    // The copy is taken before the first half is shortened, so it still has the full geometry from
    // which its start is moved up to m.
    zitem* second = icopyitem_impl(it);
    second->next = it->next;
    it->next = second;
    setgeomlineend(1, &m, &g);
    calcgeomlength(&g);
    setgeomlineend(2, &m, &asline(second)->geom);
    calcgeomlength(&asline(second)->geom);
    it = second;
  }
}

// Works on the arc that joins two offset items round a corner, with the corner as its centre. It
// classifies the arc, then keeps it, straightens it, or replaces it by two arcs pulled in towards
// the corner.
void adjustcountercorner(const zcountertune& t, const zitem* loop, zitem* arc) {
  zgeomline& g = asline(arc)->geom;
  // The corner and the end points are copied because every later branch writes into g.
  const zcoord_tag o{g.centrex, g.centrey}, s = startof(arc), e = endof(arc);
  const float ds = dist(s, o), de = dist(e, o);
  // Both ends must be within the minimum offset for code 102. The type is set before the arc is
  // split, so both halves carry it.
  if (ds < t.minoffset + kSame && de < t.minoffset + kSame) {
    settype(arc, 102, 3);
  } else {
    settype(arc, 103, 4);
  }
  const float diff = std::fabs(ds - de);
  // The chord equals the sum of the two distances when the ends lie on opposite sides of the
  // corner, that is, for a half turn. Very short distances are excluded.
  const bool opposite = dist(s, e) >= ds + de - kSame && ds > 0.1f && de > 0.1f;
  auto straighten = [&]() {
    makegeomline(&s, &e, &g);
  };
  // Equal distances mean the arc is already true about the corner. It stays as it is unless its
  // radius is at most 0.1, when a straight line takes its place.
  if (diff <= kSame && !opposite) {
    if (ds <= 0.1f) straighten();
    return;
  }
  float u = 1e11f;
  if (opposite) {
    std::vector<const zcreaseloop*> near;
    const zsize_tag abox{o.x - g.radius, o.x + g.radius, o.y - g.radius, o.y + g.radius};
    creaseloopsnear(t, abox, 0.01f, &near);
    for (const zcreaseloop* c : near) {
      // A trial copy is clipped by the crease's zone. If it comes back shorter, the arc runs
      // through that zone, and the distance from the corner to the crease may limit the offset; u
      // keeps the smallest.
      zitem* copy = icopyitem_impl(arc);
      copy->next = nullptr;
      clipitemsbyloops(c->zone, nullptr, false, false, 0, false, &copy);
      float left = 0;
      for (const zitem* p = copy; p != nullptr; p = p->next) left += asline(p)->geom.length;
      idelitemlist_impl(&copy);
      if (left < g.length - kSame) {
        zcoord_tag foot{0, 0};
        float pos = 0, d = 1e10f;
        if (projpointitem(o, c->crease, &foot, &pos, &d)) u = std::min(u, d);
      }
    }
  } else if ((ds + de) * 0.4f <= diff) {
    // The end distances differ too much for a smooth arc. Distances 1 and 3 give 1.6 against a
    // difference of 2 and end here, while 2 and 3 give 2 against 1 and go on.
    straighten();
    return;
  }
  double a0 = ds < 1e-6f ? M_PI / 2 : std::atan2(s.y - o.y, s.x - o.x);
  if (a0 < 0) a0 += 2 * M_PI;
  // The middle direction of the arc, along which the new offset is sought.
  const double m = a0 + g.sweep / 2;
  const zcoord_tag dir{static_cast<float>(std::cos(m)), static_cast<float>(std::sin(m))};
  // counteroffsetpoint needs an item and a point to work on, so a unit line from the corner stands
  // in. The offset is read out before both temporaries are released.
  zitem* probe = straightcopy(arc, o, zcoord_tag{o.x + dir.x, o.y + dir.y});
  asline(probe)->typecode = 13;
  zoffsetpoint* p = newoffsetpoint();
  p->point = o;
  p->item = probe;
  p->loop = loop;
  counteroffsetpoint(t, loop, probe, p, dir);
  float mm = p->offset;
  freeoffsetpoints(&p);
  ideleteitem_impl(&probe);
  // On a half turn the nearest crease caps the offset, never below zero. With u = 5, halfwidth 1
  // and comfac 0.5 the cap is 2.
  if (opposite && u < 1e10f) mm = std::min(mm, std::max(0.0f, (u - t.halfwidth) * t.comfac));
  const zcoord_tag pm{o.x + mm * dir.x, o.y + mm * dir.y};
  // The arc is replaced when the new offset is clearly below the geometric mean of the two end
  // distances. With distances 4 and 6.25 that mean is 5, so an offset of 4.9 proceeds and 5 leaves
  // the arc alone.
  if (!(mm < std::sqrt(ds * de) - kSame)) return;
  zgeomline through{};
  arc3points(&s, &pm, &e, &through);
  // The curve through the three points has to turn clockwise; a flat or opposite curve becomes a
  // straight line.
  if (!(through.radius > 0 && through.sweep < 0)) {
    straighten();
    return;
  }
  // The corner is split at the pulled-in point into two arcs about the new
  // centre.
  const zcoord_tag c{through.centrex, through.centrey};
  zitem* second = icopyitem_impl(arc);
  second->next = arc->next;
  arc->next = second;
  arcabout(&g, c, s, pm, false);
  fixarccentre(&g);
  zgeomline& g2 = asline(second)->geom;
  arcabout(&g2, c, pm, e, false);
  fixarccentre(&g2);
  // A half that sweeps more than half a turn would bulge away from the corner, so both halves fall
  // back to chords through the same point.
  if (std::fabs(g.sweep) > 3.1416028f || std::fabs(g2.sweep) > 3.1416028f) {
    makegeomline(&s, &pm, &g);
    makegeomline(&pm, &e, &g2);
  }
}

// Replaces each run of line items with pointage 2 by one arc through its start, an inner joint and
// its end. A single flagged item keeps its geometry and is just relabelled.
void fuseflaggedpieces(zitem** list) {
  for (zitem* it = *list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || asline(it)->pointage != 2) continue;
    std::vector<zitem*> run;
    for (zitem* r = it; r != nullptr && r->type == ITEM_LINE && asline(r)->pointage == 2; r = r->next) run.push_back(r);
    const size_t n = run.size();
    if (n > 1) {
      // The inner joint is taken near the middle: for six pieces it is the end of the third, for
      // two or three pieces the end of the first.
      const zitem* mid = n <= 3 ? run[0] : run[n / 2 - 1];
      const zcoord_tag a = startof(run[0]), m = endof(mid), b = endof(run.back());
      zgeomline g{};
      arc3points(&a, &m, &b, &g);
      calcgeomlength(&g);
      // Points that give no usable arc leave the pieces in place. This item is relabelled, and the
      // loop then tries the remaining pieces as a shorter run.
      if (std::isfinite(g.length)) {
        asline(it)->geom = g;
        // The successor has to be read before the run is cut off, and the cut has to come before
        // the deletion, or the items behind the run would be freed too.
        it->next = run.back()->next;
        run.back()->next = nullptr;
        zitem* rest = run[1];
        idelitemlist_impl(&rest);
      }
    }
    settype(it, 103, 4);
    asline(it)->bridgeset = 0;
  }
}

// Splits item at its middle and makes that point the start of the loop. Splitting B in A B C gives
// B2 C A B1. The item must belong to the chain, because the cut behind it is what opens the ring
// again.
void splitatmidstart(zitem* item, zitem** chain) {
  if (item == nullptr || chain == nullptr || *chain == nullptr) return;
  lastof(*chain)->next = *chain;  // a ring
  zgeomline& g = asline(item)->geom;
  zcoord_tag m{0, 0};
  ipointonline_impl(&g, g.length / 2, &m);
  zitem* second = icopyitem_impl(item);
  second->next = item->next;
  setgeomlineend(1, &m, &g);
  calcgeomlength(&g);
  setgeomlineend(2, &m, &asline(second)->geom);
  calcgeomlength(&asline(second)->geom);
  // The ring opens after the first half, so the second half leads.
  item->next = nullptr;
  *chain = second;
}

// True when b leaves against the direction in which a arrives, within 0.005 radians of a half
// turn. The angle is first brought into the range from zero to a full turn, so the sign of the
// turn does not matter.
bool exactturnback(const zitem* a, const zitem* b) {
  const zcoord_tag f = tangent(a, false), d = tangent(b, true);
  double turn = std::atan2(d.y, d.x) - std::atan2(f.y, f.x);
  while (turn < 0) turn += 2 * M_PI;
  while (turn >= 2 * M_PI) turn -= 2 * M_PI;
  return std::fabs(turn - M_PI) <= 0.005;
}

// ---- Counter runs

namespace {

// Number of runs alive: newrun raises it, freecounterruns lowers it, and pooledcounterruns reports
// it.
int grunsissued = 0;

zcounterrun* newrun() {
  ++grunsissued;
  return new zcounterrun{};
}

zitem* reversedcopy(const zitem* it) {
  zitem* c = icopyitem_impl(it);
  c->next = nullptr;
  reverselineitem(c);
  return c;
}

// Needs a run with at least one item, as both ends are read without a test for null.
void refreshends(zcounterrun* r) {
  r->start = startof(r->items);
  r->end = endof(lastof(r->items));
}

// Distance to the closest line in the tree within radius, or 1e10 when there is none. Branches
// whose extent is farther away are skipped, and TREE_INCLUDE nodes are not followed.
float nearestcut(zitemtree* n, zcoord_tag p, float radius) {
  float best = 1e10f;
  if (n == nullptr) return best;
  if (n->extent.xmin > p.x + radius || n->extent.xmax < p.x - radius || n->extent.ymin > p.y + radius ||
      n->extent.ymax < p.y - radius)
    return best;
  if (n->kind == TREE_LEAF) {
    if (n->item == nullptr || n->item->type != ITEM_LINE) return best;
    zcoord_tag foot{0, 0};
    float pos = 0, d = 1e10f;
    if (projpointitem(p, n->item, &foot, &pos, &d) && d <= radius) best = d;
    return best;
  }
  if (n->kind == TREE_INCLUDE) return best;
  return std::min(nearestcut(n->left, p, radius), nearestcut(n->right, p, radius));
}

}  // namespace

// Looks for a closed excursion from the end of a whose last item is then retraced by b. With a
// ending at P followed by P-Q, Q-P and P-Q, the first two go and a is joined to the last. At most
// one excursion is removed per call.
void dropcounterdetour(zitem** items) {
  for (zitem* a = *items; a != nullptr; a = a->next) {
    const zcoord_tag ae = endof(a);
    zitem* prevb = a;
    for (zitem* b = a->next; b != nullptr; prevb = b, b = b->next) {
      if (b == a->next) continue;
      if (samexy(startof(b), ae) && samexy(startof(prevb), endof(b))) {
        zitem* cut = a->next;
        // Cutting behind prevb keeps b and what follows out of the deleted list.
        prevb->next = nullptr;
        a->next = b;
        idelitemlist_impl(&cut);
        return;
      }
    }
  }
}

// Clips a copy of the loop by all crease zones with rule code 102, then gathers consecutive 102
// items into runs and merges runs whose gap is small. The source loop is not changed, and the
// caller frees the result with freecounterruns.
zcounterrun* collectcounterruns(const zcountertune& t, zitemtree* cuttree, const zitem* loop) {
  zitem* tail = nullptr;
  zitem* l = icopyitemlist_impl(loop, &tail);
  {
    std::vector<const zitem*> zones;
    for (const zcreaseloop* c = t.creaseloops; c != nullptr; c = c->next)
      if (c->zone != nullptr) zones.push_back(c->zone);
    clipbymanyloops(zones, false, true, 102, &l);
  }
  zcounterrun* head = nullptr;
  zcounterrun* last = nullptr;
  if (l != nullptr && rotatetotype(&l, 102)) {
    const float joingap = t.joingap;
    for (zitem* it = l; it != nullptr;) {
      if (asline(it)->typecode != 102) {
        it = it->next;
        continue;
      }
      zitem* cand = nullptr;
      while (it != nullptr && asline(it)->typecode == 102) {
        zitem* c = icopyitem_impl(it);
        c->next = nullptr;
        appenditem(&cand, c);
        it = it->next;
      }
      bool join = false;
      if (last != nullptr) {
        const zcoord_tag pe = endof(lastof(last->items)), cs = startof(cand);
        const float g = dist(pe, cs);
        if (g <= joingap) {
          const zcoord_tag back = tangent(lastof(last->items), false);
          // Yields the direction of travel at the end of the last run, within half a turn either
          // side of zero. Travel along +x gives -pi, no correction, and then 0.
          double a = std::atan2(-back.y, -back.x);
          if (a > 0) a -= 2 * M_PI;
          a += M_PI;
          const zcoord_tag cd = tangent(cand, true);
          double b = std::atan2(cd.y, cd.x);
          // Puts b at or above a, so their difference is the counter-clockwise turn from one run
          // to the next.
          if (b < a) b += 2 * M_PI;
          // Runs within the gap are joined unless the next one heads straight back, which is a
          // turn within 0.005 of pi.
          join = !(b - a > 3.1365926 && b - a < 3.1465929);
          if (!join) {
            // On a reversal, a point one gap ahead of the run's end is probed. The runs are still
            // joined if no cut lies within half a gap of it.
            const zcoord_tag q{static_cast<float>(pe.x + joingap * std::cos(a)),
                               static_cast<float>(pe.y + joingap * std::sin(a))};
            join = nearestcut(cuttree, q, joingap) > 0.5f * joingap;
          }
          if (join) {
            // Gaps below kSame count as touching and get no bridge line.
            if (g >= kSame) {
              zitem* bridge = straightcopy(lastof(last->items), pe, cs);
              appenditem(&last->items, bridge);
            }
            iappitemlist_impl(cand, &last->items);
            // lastrev mirrors the last item of the run, which has just changed. first stays valid
            // because joining adds at the tail.
            ideleteitem_impl(&last->lastrev);
            last->lastrev = reversedcopy(lastof(last->items));
            refreshends(last);
          }
        }
      }
      if (!join) {
        // The run takes over cand, while first and lastrev are separate copies that
        // freecounterruns has to release on their own.
        zcounterrun* r = newrun();
        r->items = cand;
        r->first = icopyitem_impl(cand);
        r->first->next = nullptr;
        r->lastrev = reversedcopy(lastof(cand));
        refreshends(r);
        if (last == nullptr) {
          head = r;
        } else {
          last->next = r;
        }
        last = r;
      }
    }
    // Detours can arise across a join, so they are removed once all runs are complete. The first
    // and last items of a run survive this, so start, end, first and lastrev still hold.
    for (zcounterrun* r = head; r != nullptr; r = r->next) dropcounterdetour(&r->items);
  }
  idelitemlist_impl(&l);
  return head;
}

// makerunends receives the address of the head, so the list must be read from runs afterwards.
zcounterrun* makecounterruns(const zcountertune& t, zitemtree* cuttree, const zitem* loop) {
  zcounterrun* runs = collectcounterruns(t, cuttree, loop);
  makerunends(t, &runs);
  return runs;
}

void freecounterruns(zcounterrun** list) {
  // The caller's pointer is cleared first and the successor is read before each run is deleted; an
  // empty list is accepted.
  zcounterrun* r = *list;
  *list = nullptr;
  while (r != nullptr) {
    zcounterrun* next = r->next;
    idelitemlist_impl(&r->items);
    ideleteitem_impl(&r->first);
    ideleteitem_impl(&r->lastrev);
    delete r;
    --grunsissued;
    r = next;
  }
}

int pooledcounterruns() { return grunsissued; }

namespace {

// Same descent as nearestcut, but it also records the foot point and the item. On equal distances
// the first one met is kept.
void nearestwalk(zitemtree* n, zcoord_tag p, float radius, float* best, zcoord_tag* at, const zitem** item) {
  if (n == nullptr) return;
  if (n->extent.xmin > p.x + radius || n->extent.xmax < p.x - radius || n->extent.ymin > p.y + radius ||
      n->extent.ymax < p.y - radius)
    return;
  if (n->kind == TREE_LEAF) {
    if (n->item == nullptr || n->item->type != ITEM_LINE) return;
    zcoord_tag foot{0, 0};
    float pos = 0, d = 1e10f;
    if (projpointitem(p, n->item, &foot, &pos, &d) && d <= radius && d < *best) {
      *best = d;
      *at = foot;
      *item = n->item;
    }
    return;
  }
  if (n->kind == TREE_INCLUDE) return;
  nearestwalk(n->left, p, radius, best, at, item);
  nearestwalk(n->right, p, radius, best, at, item);
}

// The touch points of the common tangent of two circles turning the same
// way that keeps both circles on the side of their turning.
bool commontangent(const zgeomline& x, const zgeomline& y, zcoord_tag* t1, zcoord_tag* t2) {
  const zcoord_tag c1{x.centrex, x.centrey}, c2{y.centrex, y.centrey};
  const float r1 = x.radius, r2 = y.radius;
  const float dx = c2.x - c1.x, dy = c2.y - c1.y;
  const float d = std::hypot(dx, dy);
  // The difference is the squared length of the tangent. Radii 3 and 1 with centres 5 apart give
  // 25 - 4 = 21; a circle inside the other gives a negative value and no tangent.
  if (d < kSame || d * d - (r2 - r1) * (r2 - r1) <= 0.01f) return false;
  // The normal n of the tangent (away from the centres) satisfies
  // n . (c2 - c1) = r1 - r2; the side follows the sense of turning.
  const double base = std::atan2(dy, dx);
  // The clamp keeps rounding from pushing the ratio outside the domain of the arccosine.
  const double off = std::acos(std::clamp(double(r1 - r2) / d, -1.0, 1.0));
  // For equal radii r, counter-clockwise arcs and centres (0, 0) and (10, 0), the normal points to
  // -90 degrees. The line then runs from (0, -r) to (10, -r) with both centres on its left.
  const double a = x.sweep > 0 ? base - off : base + off;
  const zcoord_tag n{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
  *t1 = zcoord_tag{c1.x + r1 * n.x, c1.y + r1 * n.y};
  *t2 = zcoord_tag{c2.x + r2 * n.x, c2.y + r2 * n.y};
  return true;
}

// The foot must fall strictly between the ends, so a point at either end does not count.
bool liesonitem(const zitem* it, zcoord_tag p) {
  zcoord_tag foot{0, 0};
  float pos = 0, d = 1e10f;
  return projpointitem(p, it, &foot, &pos, &d) && d < 0.01f && pos > 0 && pos < asline(it)->geom.length;
}

float footpos(const zitem* it, zcoord_tag p, zcoord_tag* foot) {
  float pos = 0, d = 0;
  projpointitem(p, it, foot, &pos, &d);
  return pos;
}

// Moves one end in place. Straight items are rebuilt; arcs keep their curve, but one that comes
// out sweeping more than 270 degrees is replaced by its chord, because the moved end has then most
// likely passed the other.
void moveend(zitem* it, bool atend, zcoord_tag p) {
  zgeomline& g = asline(it)->geom;
  if (g.radius < 0) {
    const zcoord_tag s = atend ? startof(it) : p, e = atend ? p : endof(it);
    makegeomline(&s, &e, &g);
    return;
  }
  setgeomlineend(atend ? 1 : 2, &p, &g);
  calcgeomlength(&g);
  if (std::fabs(g.sweep) > 1.5f * kPi) {
    const zcoord_tag s = startof(it), e = endof(it);
    makegeomline(&s, &e, &g);
  }
}

}  // namespace

// With nothing in range the result is 1e10, the point is (0, 0) and the item is null, so the
// distance must be checked before the point is used. Both outputs are optional.
float nearestintree(zitemtree* tree, zcoord_tag p, float radius, zcoord_tag* at, const zitem** item) {
  float best = 1e10f;
  zcoord_tag q{0, 0};
  const zitem* found = nullptr;
  nearestwalk(tree, p, radius, &best, &q, &found);
  if (at != nullptr) *at = q;
  if (item != nullptr) *item = found;
  return best;
}

// Smooths each corner of an open stretch in place, by a common tangent line or a fillet arc, and
// returns how many pieces were inserted. The first item stays the head.
int filletpass(const zcountertune& t, zitemtree* cuttree, zitem* stretch, float tol) {
  const float c = t.cutoffset;
  int made = 0;
  for (zitem* x = stretch; x != nullptr && x->next != nullptr;) {
    zitem* y = x->next;
    const zcoord_tag j = endof(x);
    const zcoord_tag t1 = tangent(x, false), t2 = tangent(y, true);
    // With unit tangents these are the sine and cosine of the turn; a positive cross means a left
    // turn. An exact reversal also has a cross of zero and is passed over like a smooth joint.
    const float cross = t1.x * t2.y - t1.y * t2.x;
    const float dot = t1.x * t2.x + t1.y * t2.y;
    if (std::fabs(cross) <= tol) {
      x = y;
      continue;
    }
    const zgeomline& gx = asline(x)->geom;
    const zgeomline& gy = asline(y)->geom;
    zitem* piece = nullptr;
    zcoord_tag ps{0, 0}, pe{0, 0};
    // Two arcs turning the same way are first tried with a straight tangent, provided its touch
    // points lie inside both arcs and the joint is within 0.036 of the cut offset from it.
    if (gx.radius > 0 && gy.radius > 0 && (gx.sweep > 0) == (gy.sweep > 0)) {
      zcoord_tag a{0, 0}, b{0, 0};
      if (commontangent(gx, gy, &a, &b) && liesonitem(x, a) && liesonitem(y, b)) {
        zgeomline line{};
        makegeomline(&a, &b, &line);
        zcoord_tag foot{0, 0};
        float pos = 0, sd = 0;
        iprojpoint_impl(j, &line, &foot, &pos, &sd);
        if (std::fabs(sd) <= 0.036f * c) {
          piece = straightcopy(x, a, b);
          ps = a;
          pe = b;
        }
      }
    }
    if (piece == nullptr) {
      float bound = 1.5f * c;
      // Close to the cosine of half the turn, about 0.707 for a right angle. The small surplus
      // keeps the root valid when dot reaches -1.
      const float f = std::sqrt(0.5f * dot + 0.50001f);
      // On right turns, nearby cuts lower the largest radius to be tried.
      if (cross <= 0) {
        const float e = nearestintree(cuttree, j, 2.5f * c, nullptr);
        if (e < 2.5f * c && e * f < 1.5f * c) bound = e * f;
      }
      for (const zholesec* g = t.guardloops; g != nullptr; g = g->next) {
        if (g->tree == nullptr) continue;
        zcoord_tag q{0, 0};
        const float e = nearestintree(g->tree, j, 2.5f * c, &q);
        const float v = (e + 1.4f * t.taperallow) * f;
        // A guard loop limits the radius when its nearest point lies on the inner side of the
        // corner, which the negative product with t1 - t2 expresses.
        if (e < 2.5f * c && (q.x - j.x) * (t1.x - t2.x) + (q.y - j.y) * (t1.y - t2.y) < 0 && v < bound) bound = v;
      }
      // Searches by halving steps for the largest radius that fits. With a bound of 8 and a true
      // limit of 5 it tries 8, 4, 6, 5; if the bound itself fits, the search ends at once.
      float r = bound, step = bound, best = 0;
      zcoord_tag centre{0, 0};
      const float side = cross > 0 ? -1.0f : 1.0f;
      for (int guard = 0; guard < 64 && bound > 0; ++guard) {
        zitem* ox = nullptr;
        zitem* oy = nullptr;
        zcoord_tag s0{0, 0}, e0{0, 0};
        offsetitem(x, side * r, 0, 0.1f, &ox, &s0, &e0);
        offsetitem(y, side * r, 0, 0.1f, &oy, &s0, &e0);
        bool fits = false;
        zcoord_tag p1{0, 0}, p2{0, 0};
        // A point where both offset curves cross is equally far from both items and can serve as
        // the centre. Without a crossing the radius is too large.
        if (ox != nullptr && oy != nullptr) {
          int16_t count = 0;
          iintersect_impl(&asline(ox)->geom, &asline(oy)->geom, &count, &p1, &p2);
          fits = count > 0;
        }
        idelitemlist_impl(&ox);
        idelitemlist_impl(&oy);
        step /= 2;
        if (fits && r > best) {
          best = r;
          centre = p1;
        }
        r = fits ? r + step : r - step;
        if (step <= 0.03f * c || best >= bound) break;
      }
      if (best > 0.03f * c) {
        // The feet of the centre on the two items are where the fillet touches them; the returned
        // positions are not needed.
        footpos(x, centre, &ps);
        footpos(y, centre, &pe);
        piece = icopyitem_impl(x);
        piece->next = nullptr;
        setitembridges(nullptr, piece);
        zgeomline& g = asline(piece)->geom;
        arcabout(&g, centre, ps, pe, cross > 0);
        g.radius = best;
        fixarccentre(&g);
        // An arc of no length or of half a turn and more is dropped, and the corner stays sharp.
        if (g.length < kSame || std::fabs(g.sweep) >= kPi) ideleteitem_impl(&piece);
      }
    }
    if (piece == nullptr) {
      x = y;
      continue;
    }
    // Both neighbours must keep a length of their own.
    const zgeomline savex = asline(x)->geom, savey = asline(y)->geom;
    moveend(x, true, ps);
    moveend(y, false, pe);
    if (asline(x)->geom.length > kSame && asline(y)->geom.length > kSame) {
      piece->next = y;
      x->next = piece;
      ++made;
      // Going on from the inserted piece makes the next pass test its joint with y before y meets
      // its own successor.
      x = piece;
    } else {
      // Trimming would use up one of the neighbours, so both get their geometry back and the piece
      // is discarded.
      asline(x)->geom = savex;
      asline(y)->geom = savey;
      ideleteitem_impl(&piece);
      x = y;
    }
  }
  return made;
}

// bridgeset acts as a fraction of 255: a value of 51 with a btcoff of 10 gives a depth of 2.
float tabdepth(const zcountertune& t, const zitem* creaseend) {
  return static_cast<float>(asline(creaseend)->bridgeset) * t.btcoff / 255.0f;
}

float tabreach(const zcountertune& t, const zitem* creaseend) { return t.btminc + tabdepth(t, creaseend); }

// Clips just those items whose boxes come near the joint box of the loops and passes the others
// through, or deletes them when the inside is wanted. Items that are not lines count as outside.
// Without loops the list stays unchanged.
void clipnearloops(const zitem* loops, bool keepinside, bool retype, int16_t rulecode, zitem** list) {
  if (loops == nullptr || list == nullptr) return;
  zsize_tag box = lineitembox(loops);
  for (const zitem* it = loops->next; it != nullptr; it = it->next) {
    const zsize_tag b = lineitembox(it);
    box = zsize_tag{std::min(box.xmin, b.xmin), std::max(box.xmax, b.xmax), std::min(box.ymin, b.ymin),
                    std::max(box.ymax, b.ymax)};
  }
  zitem* out = nullptr;
  zitem* tail = nullptr;
  zitem* rest = *list;
  while (rest != nullptr) {
    zitem* it = rest;
    rest = rest->next;
    it->next = nullptr;
    // Items away from the loops lie outside them.
    const bool away = it->type != ITEM_LINE || !boxesmeet(lineitembox(it), box, 0.01f);
    if (!away) {
      clipitemsbyloops(loops, nullptr, keepinside, retype, rulecode, false, &it);
    } else if (keepinside) {
      ideleteitem_impl(&it);
    }
    // Clipping may return several pieces or none; whatever remains is appended in place of the
    // item, so the order is kept.
    while (it != nullptr) {
      zitem* next = it->next;
      it->next = nullptr;
      appenditemtail(it, &out, &tail);
      it = next;
    }
  }
  *list = out;
}

void zboxgrid::build(std::vector<zsize_tag> b) {
  boxes = std::move(b);
  cells.clear();
  if (boxes.empty()) return;
  double sum = 0;
  int counted = 0;
  for (const zsize_tag& x : boxes) {
    const double s = std::max(x.xmax - x.xmin, x.ymax - x.ymin);
    // Broken or enormous boxes are left out of the mean so that they cannot spoil the cell size.
    if (std::isfinite(s) && s >= 0 && s < 1e7) {
      sum += s;
      ++counted;
    }
  }
  // The cell is the mean of the longer box sides, at least 1: sides 2 and 4 give 3. With
  // coordinates limited to 1e9 the cell numbers therefore fit in 32 bits.
  cell = counted > 0 ? static_cast<float>(std::max(1.0, sum / counted)) : 1.0f;
  for (size_t k = 0; k < boxes.size(); ++k) {
    const zsize_tag& x = boxes[k];
    if (!(x.xmax - x.xmin < 64 * cell) || !(x.ymax - x.ymin < 64 * cell) || !std::isfinite(x.xmin) || !std::isfinite(x.ymin) ||
        std::fabs(x.xmin) > 1e9f || std::fabs(x.ymin) > 1e9f) {
      // Huge or broken boxes are kept apart and always met.
      cells.emplace_back(~uint64_t{0}, static_cast<int32_t>(k));
      // Cell (-1, -1) produces the same all-ones key. This does no harm, since near tests every
      // candidate's box and removes duplicates.
      continue;
    }
    const int64_t x0 = static_cast<int64_t>(std::floor(x.xmin / cell)), x1 = static_cast<int64_t>(std::floor(x.xmax / cell));
    const int64_t y0 = static_cast<int64_t>(std::floor(x.ymin / cell)), y1 = static_cast<int64_t>(std::floor(x.ymax / cell));
    for (int64_t i = x0; i <= x1; ++i)
      for (int64_t j = y0; j <= y1; ++j)
        cells.emplace_back((static_cast<uint64_t>(i) << 32) ^ static_cast<uint32_t>(j), static_cast<int32_t>(k));
  }
  // near finds the entries of a cell by binary search, so the sorted order must hold after every
  // build.
  std::sort(cells.begin(), cells.end());
}

// Fills out with the indices of the boxes that meet box widened by margin, in rising order without
// repeats. Touching edges count as meeting.
void zboxgrid::near(const zsize_tag& box, float margin, std::vector<int32_t>* out) const {
  out->clear();
  if (boxes.empty()) return;
  auto meets = [&](const zsize_tag& x) {
    return x.xmin <= box.xmax + margin && box.xmin <= x.xmax + margin && x.ymin <= box.ymax + margin &&
           box.ymin <= x.ymax + margin;
  };
  const float w = box.xmax - box.xmin + 2 * margin, h = box.ymax - box.ymin + 2 * margin;
  if (!std::isfinite(w) || !std::isfinite(h) || w > 256 * cell || h > 256 * cell || std::fabs(box.xmin) > 1e9f ||
      std::fabs(box.ymin) > 1e9f) {
    // A very wide query would visit more cells than is worthwhile, so the boxes are scanned
    // directly; this gives the same order.
    for (size_t k = 0; k < boxes.size(); ++k)
      if (meets(boxes[k])) out->push_back(static_cast<int32_t>(k));
    return;
  }
  const int64_t x0 = static_cast<int64_t>(std::floor((box.xmin - margin) / cell)),
                x1 = static_cast<int64_t>(std::floor((box.xmax + margin) / cell));
  const int64_t y0 = static_cast<int64_t>(std::floor((box.ymin - margin) / cell)),
                y1 = static_cast<int64_t>(std::floor((box.ymax + margin) / cell));
  for (int64_t i = x0; i <= x1; ++i)
    for (int64_t j = y0; j <= y1; ++j) {
      const uint64_t key = (static_cast<uint64_t>(i) << 32) ^ static_cast<uint32_t>(j);
      // Index -1 sorts before every real index, so the search lands on the first entry of the
      // cell.
      for (auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(key, int32_t{-1}));
           it != cells.end() && it->first == key; ++it)
        if (meets(boxes[static_cast<size_t>(it->second)])) out->push_back(it->second);
    }
  for (auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(~uint64_t{0}, int32_t{-1})); it != cells.end(); ++it)
    if (meets(boxes[static_cast<size_t>(it->second)])) out->push_back(it->second);
  // A box covering several cells is found once for each, so repeats are removed.
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

namespace {

// Crease loops in the order of their boxes in the grid, so that a hit number leads back to its
// loop. The vector is shared and follows the latest call of indexcreaseloops; it holds plain
// pointers without owning them.
std::vector<const zcreaseloop*>& creaseorder() {
  static std::vector<const zcreaseloop*> v;
  return v;
}

}  // namespace

// Has to be called again after crease loops or their boxes change, since both the grid and the
// order are snapshots. An existing grid is refilled rather than replaced.
void indexcreaseloops(zcountertune* t) {
  if (t->creaseindex == nullptr) t->creaseindex = new zboxgrid;
  std::vector<zsize_tag> boxes;
  creaseorder().clear();
  for (const zcreaseloop* e = t->creaseloops; e != nullptr; e = e->next) {
    boxes.push_back(e->box);
    creaseorder().push_back(e);
  }
  t->creaseindex->build(std::move(boxes));
}

void creaseloopsnear(const zcountertune& t, const zsize_tag& box, float margin, std::vector<const zcreaseloop*>* out) {
  out->clear();
  // Without an index, or when its size does not match the order list, the loops are tested one by
  // one. Both ways return them in list order.
  if (t.creaseindex == nullptr || t.creaseindex->boxes.size() != creaseorder().size()) {
    for (const zcreaseloop* e = t.creaseloops; e != nullptr; e = e->next)
      if (e->box.xmin <= box.xmax + margin && box.xmin <= e->box.xmax + margin && e->box.ymin <= box.ymax + margin &&
          box.ymin <= e->box.ymax + margin)
        out->push_back(e);
    return;
  }
  std::vector<int32_t> hits;
  t.creaseindex->near(box, margin, &hits);
  for (int32_t k : hits) out->push_back(creaseorder()[static_cast<size_t>(k)]);
}

// Clips the list by several loops, using a grid so that each item is tried against nearby loops
// alone. Every loop must be non-null; an empty set leaves the list unchanged.
void clipbymanyloops(const std::vector<const zitem*>& loops, bool keepinside, bool retype, int16_t rulecode,
                     zitem** list) {
  if (loops.empty() || list == nullptr) return;
  std::vector<zsize_tag> boxes;
  for (const zitem* l : loops) {
    zsize_tag box = lineitembox(l);
    for (const zitem* it = l->next; it != nullptr; it = it->next) {
      const zsize_tag b = lineitembox(it);
      box = zsize_tag{std::min(box.xmin, b.xmin), std::max(box.xmax, b.xmax), std::min(box.ymin, b.ymin),
                      std::max(box.ymax, b.ymax)};
    }
    boxes.push_back(box);
  }
  zboxgrid grid;
  grid.build(boxes);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  std::vector<int32_t> hits;
  zitem* rest = *list;
  while (rest != nullptr) {
    zitem* it = rest;
    rest = rest->next;
    it->next = nullptr;
    if (it->type == ITEM_LINE) {
      grid.near(lineitembox(it), 0.01f, &hits);
      for (int32_t k : hits) {
        // An earlier loop may have consumed the whole item. Otherwise the item may by now be
        // several pieces, which the next call clips as a list.
        if (it == nullptr) break;
        clipnearloops(loops[static_cast<size_t>(k)], keepinside, retype, rulecode, &it);
      }
      // An item near no loop cannot be inside one.
      if (hits.empty() && keepinside) ideleteitem_impl(&it);
    } else if (keepinside) {
      ideleteitem_impl(&it);
    }
    while (it != nullptr) {
      zitem* next = it->next;
      it->next = nullptr;
      appenditemtail(it, &out, &tail);
      it = next;
    }
  }
  *list = out;
}
