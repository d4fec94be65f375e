/*
 * Reads slot holes and outline notches of a face into a caller-supplied table. Holes go first: a
 * loop is measured, axes through its centre are tried, and the longest symmetric one is kept. The
 * outline is then walked counter-clockwise, so that the face lies on the left of an edge and a
 * notch on its right. Each edge is tried as the opening of a square or angled notch and, failing
 * that, as one wall of a parallel notch; a freer search by shape is the fallback. The searches
 * share the table and its running count, so an entry already written blocks a second one at its
 * place.
 */
#include "core/fold/slotfind.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/arcruns.h"
#include "core/fold/cornerreliefs.h"
#include "core/fold/outlinerepair.h"
#include "core/fold/tabslots.h"
#include "core/fold/foldscene.h"
#include "core/geom/mergechains.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/geom/listhelpers.h"

namespace {

// Used in two measures: along the axis it is a fraction of the distance from the centre to the
// tried point, across the axis and for widths it is an absolute length.
constexpr float kMatch = 0.015f;

struct pt {
  float x, y;
};

// span is the full distance between the two end pairs, width the widest mirrored pair anywhere
// along the axis, and endwidth the mean of the two end pairs. The numbers mean something only when
// ok is set.
struct axisfit {
  bool ok = false;
  float span = 0.0f, width = 0.0f, endwidth = 0.0f;
};

// The loop's item starts measured along the axis from c through t: pairs
// of starts mirrored across the axis set its ends.
axisfit tryaxis(pt c, pt t, const std::vector<pt>& starts, float w) {
  // A 10 by 2 rectangle centred on the origin, tried towards (5, 0): l is 5, the corners get a = 1
  // or -1 and o = 1 or -1, so lo is -1, hi is 1, span is 10, and width and endwidth are 2.
  axisfit r;
  const float l = std::hypot(t.x - c.x, t.y - c.y);
  if (l <= 0.0f) return r;
  const float ux = (t.x - c.x) / l, uy = (t.y - c.y) / l;
  const size_t n = starts.size();
  std::vector<float> a(n), o(n);
  for (size_t k = 0; k < n; ++k) {
    const float dx = starts[k].x - c.x, dy = starts[k].y - c.y;
    // Divided by l, so the tried point itself sits at 1 and its mirror image through the centre at
    // -1.
    a[k] = (dx * ux + dy * uy) / l;
    o[k] = ux * dy - uy * dx;
  }
  float lo = 1e30f, hi = -1e30f, wlo = 0.0f, whi = 0.0f, most = 0.0f;
  bool any = false;
  for (size_t k = 0; k < n; ++k) {
    // Starts near the axis, such as one in the middle of a slot's end, have no useful partner
    // across it. The margin stays below half the width: in the 10 by 2 rectangle w is 1.67, the
    // margin 0.6 and the corners lie 1 off.
    if (std::fabs(o[k]) <= 0.36f * w) continue;
    for (size_t j = 0; j < n; ++j) {
      if (j == k || std::fabs(a[j] - a[k]) > kMatch || std::fabs(o[j] + o[k]) > kMatch) continue;
      any = true;
      const float pw = std::fabs(o[k] - o[j]);
      if (a[k] < lo) {
        lo = a[k];
        wlo = pw;
      }
      if (a[k] > hi) {
        hi = a[k];
        whi = pw;
      }
      most = std::max(most, std::fabs(o[k]));
      break;
    }
  }
  // The farthest pair must reach at least about as far as the tried point, the two end pairs must
  // lie equally far from the centre, and both ends must be equally wide; a taper is refused here.
  if (!any || hi <= 0.9975f || std::fabs(lo + hi) > kMatch || std::fabs(wlo - whi) > kMatch) return r;
  r.ok = true;
  r.span = (hi - lo) * l;
  r.width = 2.0f * most;
  r.endwidth = (wlo + whi) / 2.0f;
  return r;
}

}  // namespace

namespace {

// The loop's item starts and mid points, twice its area (arcs by their
// chords through the mid point), its perimeter and its extent.
struct loopmeasure {
  std::vector<pt> starts, mids;
  // The area is signed and doubled, negative for a clockwise loop; slothole takes its absolute
  // value.
  double area = 0.0, perimeter = 0.0;
  float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
};
loopmeasure measureloop(const zitem* loop) {
  loopmeasure r;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{}, m{};
    itemends(i, &s, &e);
    igetmidpt_impl(i, &m);
    r.starts.push_back({s.x, s.y});
    r.mids.push_back({m.x, m.y});
    r.area += (static_cast<double>(s.x) * m.y - static_cast<double>(m.x) * s.y) +
              (static_cast<double>(m.x) * e.y - static_cast<double>(e.x) * m.y);
    r.perimeter += itemlength(i);
    // The box is taken from the item ends alone, so the bulge of an arc does not enter it or the
    // centre derived from it.
    for (const zcoord_tag& p : {s, e}) {
      r.xmin = std::min(r.xmin, p.x);
      r.xmax = std::max(r.xmax, p.x);
      r.ymin = std::min(r.ymin, p.y);
      r.ymax = std::max(r.ymax, p.y);
    }
  }
  return r;
}

}  // namespace

bool slothole(const zitem* loop, zslotshape* out) {
  // Read on a copy with its arc pieces joined again and merged and closed,
  // so that a slot whose round ends were cut into pieces counts its items
  // as drawn.
  zitem* copy = icopyitemlist_impl(loop, nullptr);
  if (copy != nullptr) {
    mergearcruns(copy, 0.15f, 35.0f);
    mergeandclose(&copy, 0.08f, 3);
  }
  loopmeasure m = measureloop(copy);
  // The item count is judged here, after merging but before the jogs are straightened. An empty
  // list, as from a null copy, also leaves here, which keeps the division below away from a zero
  // perimeter.
  if (m.starts.size() < 4 || m.starts.size() > 12 || m.perimeter <= 0.0) {
    idelitemlist_impl(&copy);
    return false;
  }
  // For a long loop this comes near its width: 10 by 2 gives 40 / 24 = 1.67, and 100 by 2 gives
  // 400 / 204 = 1.96.
  const float w = static_cast<float>(std::fabs(m.area) / m.perimeter);  // twice |area / 2| over the perimeter
  // Small jogs go before the axes are tried; the width stays the loop's.
  straightenjogs(static_cast<float>(m.perimeter), w, &copy);
  m = measureloop(copy);
  idelitemlist_impl(&copy);
  if (m.starts.empty()) return false;
  const std::vector<pt>& starts = m.starts;
  const std::vector<pt>& mids = m.mids;
  const pt c = {(m.xmin + m.xmax) / 2.0f, (m.ymin + m.ymax) / 2.0f};
  axisfit best;
  pt bestdir{0, 0};
  float bestlength = 0.0f;
  std::vector<pt> tries = starts;
  tries.insert(tries.end(), mids.begin(), mids.end());
  for (const pt& t : tries) {
    const float l = std::hypot(t.x - c.x, t.y - c.y);
    // bestlength is a full span while l is measured from the centre, so an axis to match a span of
    // 10 would normally have its point about 5 away; points within 4 are passed over. At the start
    // this also drops a point on the centre itself, for which no direction exists.
    if (l <= 0.4f * bestlength) continue;
    const axisfit f = tryaxis(c, t, starts, w);
    if (!f.ok || f.span <= best.span) continue;
    best = f;
    bestlength = f.span;
    bestdir = {(t.x - c.x) / l, (t.y - c.y) / l};
  }
  if (!best.ok || best.span <= 1.995f) return false;
  // With a null out the function serves as a plain test.
  if (out != nullptr) {
    out->centre[0] = c.x;
    out->centre[1] = c.y;
    out->direction[0] = bestdir.x;
    out->direction[1] = bestdir.y;
    out->length = best.span;
    out->width = best.width;
    out->endwidth = best.endwidth;
  }
  return true;
}

namespace {

// The turns that open and close a square notch and an angled one.
const float kSin45 = std::sin(0.78453f), kCos45 = std::cos(0.78453f);
// Both angles are taken about 0.05 degrees short, so that an exact 45 or 30 degree turn still
// passes the strict comparisons. The sine and cosine tests together also bound the turn from
// above, at about 135 and 150 degrees.
const float kSin30 = std::sin(0.52273f), kCos30 = std::cos(0.52273f);
constexpr float kLongEnough = 0.995f;
constexpr float kBeyond = 1.995f;
constexpr float kOnLine = 0.02f;
constexpr float kSamePlace = 0.005f;
constexpr float kWallLength = 3.0f;
constexpr float kOffWall = 0.1f;
constexpr float kParallel = 0.999f;
constexpr float kBottoms = 5.005f;
constexpr float kSymmetric = 0.05f;

// An edge points at its item without owning it, so the list it was read from must outlive it.
struct zedge {
  const zitem* item;
  pt s, e, d;     // ends and unit direction (of the chord for arcs)
  float length;
  bool straight, cut;
};

zedge edgeof(const zitem* i) {
  zedge r{};
  r.item = i;
  zcoord_tag a{}, b{};
  itemends(i, &a, &b);
  r.s = {a.x, a.y};
  r.e = {b.x, b.y};
  r.length = std::hypot(b.x - a.x, b.y - a.y);
  // An edge of no length gets a zero direction; its dot and cross products are then 0, so it can't
  // pass for a turn or a facing wall.
  r.d = r.length > 0.0f ? pt{(b.x - a.x) / r.length, (b.y - a.y) / r.length} : pt{0, 0};
  // A negative radius is what marks a line item as straight; a Bezier is never straight here but
  // can still be a cut.
  r.straight = i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->geom.radius < 0.0f;
  r.cut = (i->type == ITEM_LINE || i->type == ITEM_BEZIER) && static_cast<const zitemhdr*>(i)->typecode == 1;
  return r;
}

int itemcount(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

// Positive when b points to the left of a. On a counter-clockwise outline that is a turn into the
// face.
float cross(pt a, pt b) { return a.x * b.y - a.y * b.x; }
float dot(pt a, pt b) { return a.x * b.x + a.y * b.y; }

// The distance of p from the line of q.
float offline(pt p, const zedge& q) { return std::fabs(cross(q.d, {p.x - q.s.x, p.y - q.s.y})); }

// Every item of the hole lies along the outline of another face of the
// design that reaches over it.
bool holeonotherface(zfolddesign* design, const zfoldface* face, const zitem* hole) {
  if (design == nullptr || hole == nullptr) return false;
  // Every other face of the design is a neighbour of the one searched.
  std::vector<int16_t> marks;
  // The neighbour marks are borrowed for the call and put back in the same list order afterwards.
  // They must be restored before anything else reads them, and the face list must keep its order
  // meanwhile.
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    marks.push_back(f->neighbour);
    f->neighbour = f != face ? 1 : 0;
  }
  const bool on = allonneighbourface(design, hole);
  size_t k = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) f->neighbour = marks[k++];
  return on;
}

// A tab standing in a square or angled notch (the last entry written,
// opened by q) splits it: the notch ends at the tab's edge and the spaces
// either side of the tab follow as notches of their own.
void tabinnotch(const zedge& q, const std::vector<const zitem*>& inner, float wall, int capacity, int* count,
                ztabslot* table) {
  // Both spaces are written or neither, so room for two more entries is required before anything
  // changes.
  if (*count + 2 > capacity) return;
  ztabslot& notch = table[*count - 1];
  // A local frame at the start of the opening: u runs along the opening and in points into the
  // face, so level is the depth below the edge's line.
  const pt o = q.e, u = q.d, in{-q.d.y, q.d.x};
  auto along = [&](pt p) { return dot(u, {p.x - o.x, p.y - o.y}); };
  auto level = [&](pt p) { return dot(in, {p.x - o.x, p.y - o.y}); };
  std::vector<zedge> items;
  for (const zitem* i : inner) items.push_back(edgeof(i));
  if (items.size() < 3) return;
  // The stored depth starts at the wall allowance, while level starts at the edge's line; adding
  // wall brings them to one measure.
  const float deepest = notch.depth + wall;
  const float middle = notch.length / 2;
  int edge = -1;
  float best = 1e30f;
  // The first and last items are the notch's own walls and can't be the tab's edge. Among edges
  // parallel to the opening and well above the bottom, the one nearest the middle wins.
  for (size_t k = 1; k + 1 < items.size(); ++k) {
    const zedge& g = items[k];
    const float h = level(g.s);
    if (!g.straight || g.length <= kLongEnough || std::fabs(level(g.e) - h) > kSamePlace) continue;
    if (!(h > kSamePlace && h < deepest - kLongEnough)) continue;
    const float m = std::fabs((along(g.s) + along(g.e)) / 2 - middle);
    if (m < best) {
      best = m;
      edge = static_cast<int>(k);
    }
  }
  if (edge < 0) return;
  const float t = level(items[static_cast<size_t>(edge)].s);
  // Items before the tab's edge form one space, those after it the other. With no allowance, an
  // opening 20 long and 10 deep with a tab from 8 to 12 ending at level 4 leaves a notch of depth
  // 4 and two spaces 8 long and 6 deep, centred at 4 and 16.
  struct space {
    float lo = 1e30f, hi = -1e30f, deep = -1e30f;
  } sides[2];
  for (size_t k = 0; k < items.size(); ++k) {
    if (static_cast<int>(k) == edge) continue;
    space& sp = sides[static_cast<int>(k) < edge ? 0 : 1];
    for (const pt& p : {items[k].s, items[k].e}) {
      sp.lo = std::min(sp.lo, along(p));
      sp.hi = std::max(sp.hi, along(p));
      sp.deep = std::max(sp.deep, level(p));
    }
  }
  for (const space& sp : sides)
    if (!(sp.deep > t + kLongEnough) || !(sp.hi - sp.lo > kBeyond)) return;
  notch.depth = t - wall;
  // Copied after the depth is cut back, so the spaces inherit the design, face and direction;
  // kind, sizes and position are set anew for each.
  const ztabslot base = notch;
  for (const space& sp : sides) {
    ztabslot& e = table[(*count)++];
    e = base;
    e.kind = 0;
    e.length = e.width = sp.hi - sp.lo;
    e.depth = sp.deep - t;
    const float a = (sp.lo + sp.hi) / 2;
    e.position[0] = o.x + u.x * a + in.x * t;
    e.position[1] = o.y + u.y * a + in.y * t;
  }
}

// The outline's edges walked counter-clockwise, the face on their left: a
// clockwise outline is read from a reversed copy, kept while the edges are.
struct zccwedges {
  zitem* reversed = nullptr;
  std::vector<zedge> edges;
  // Arcs count by their chords here, so this can be less than the true length of the outline.
  float total = 0.0f;
  explicit zccwedges(const zitem* outline) {
    if (calcchainarea(outline) < 0.0f) {
      reversed = icopyitemlist_impl(outline, nullptr);
      reverseitemlist(&reversed);
      outline = reversed;
    }
    for (const zitem* i = outline; i != nullptr; i = i->next) {
      edges.push_back(edgeof(i));
      total += edges.back().length;
    }
  }
  ~zccwedges() { idelitemlist_impl(&reversed); }
  // Copying is barred because two objects would delete the same reversed list.
  zccwedges(const zccwedges&) = delete;
  zccwedges& operator=(const zccwedges&) = delete;
};

struct zparallelnotch {
  pt start;     // the centre line's start, at the mouth
  pt across;    // unit, from the first wall towards the second
  float length, width;
};

// A notch between two straight walls facing each other: the wall at k
// going into the face and one coming back out within the walk limit.
bool parallelnotch(const std::vector<zedge>& edges, size_t k, float band, float limit, zparallelnotch* out) {
  const size_t n = edges.size();
  const zedge& w1 = edges[k];
  if (!w1.straight || w1.length <= kWallLength) return false;
  const pt u = w1.d;
  // side is negative on the right of the first wall, where the notch lies; along measures from
  // that wall's outer end.
  auto side = [&](pt p) { return cross(u, {p.x - w1.s.x, p.y - w1.s.y}); };
  auto along = [&](pt p) { return dot(u, {p.x - w1.s.x, p.y - w1.s.y}); };
  float walked = 0.0f;
  for (size_t j = (k + 1) % n, m = 1; m < n && walked <= limit; ++m, j = (j + 1) % n) {
    const zedge& w2 = edges[j];
    walked += w2.length;
    // The notch lies off the face, on the right of a wall going in.
    if (!w2.straight || w2.length <= kWallLength || !(side(w2.s) < -kOffWall) || !(side(w2.e) < -kOffWall) ||
        -side(w2.s) > band || dot(w2.d, u) > -kParallel)
      continue;
    // Both bottoms at one depth, within the tolerance.
    if (std::fabs(along(w2.s) - w1.length) > kBottoms) return false;
    // Both walls are cut to the shorter one, measured from the bottom. A first wall from (0, 0) to
    // (0, 10) and a second from (2, 10) to (2, 2) give l = 8, a centre line from (1, 2) to (1,
    // 10), length 8, width 2 and across (1, 0).
    const float l = std::min(w1.length, w2.length);
    const pt b = w1.e, c = w2.s;
    const pt bm{b.x - u.x * l, b.y - u.y * l}, cm{c.x + w2.d.x * l, c.y + w2.d.y * l};
    const pt m0{(bm.x + cm.x) / 2, (bm.y + cm.y) / 2}, m1{(b.x + c.x) / 2, (b.y + c.y) / 2};
    const float length = std::hypot(m1.x - m0.x, m1.y - m0.y);
    if (length <= kWallLength) return false;
    const pt v{(m1.x - m0.x) / length, (m1.y - m0.y) / length};
    auto off = [&](pt p) { return std::fabs(cross(v, {p.x - m0.x, p.y - m0.y})); };
    if (std::fabs(off(b) - off(c)) >= kSymmetric || std::fabs(off(bm) - off(cm)) >= kSymmetric) return false;
    const float width = off(b) + off(c);
    // A gap as wide as it is long, or wider, is not taken as a parallel notch.
    if (!(length > width + kSamePlace)) return false;
    out->start = m0;
    out->across = {u.y, -u.x};
    out->length = length;
    out->width = width;
    return true;
  }
  return false;
}

}  // namespace

void findoutlineslots(zfolddesign* design, zfoldface* face, const zitem* outline, int capacity, int* count,
                      ztabslot* table) {
  if (outline == nullptr || count == nullptr || table == nullptr) return;
  const zccwedges walk(outline);
  const std::vector<zedge>& edges = walk.edges;
  const float total = walk.total;
  const size_t n = edges.size();
  const int found = *count;
  // The cast drops the fraction, so any outline under 7 in total skips the edge searches, and one
  // under 4 gets no search at all.
  if (static_cast<int>(total) <= 6 || n < 3) {
    if (static_cast<int>(total) >= 4) findnotchesbyshape(design, face, outline, capacity, count, table);
    return;
  }
  const float band = std::max(20.0f, 2.0f * (design != nullptr ? design->caliper() : 0.0f) + 1.0f);
  for (size_t k = 0; k < n && *count < capacity; ++k) {
    // The count is read on each call, so entries added earlier in this same walk are seen too.
    const auto written = [&](pt at) {
      for (int m = 0; m < *count; ++m)
        if (std::fabs(table[m].position[0] - at.x) <= kSamePlace && std::fabs(table[m].position[1] - at.y) <= kSamePlace)
          return true;
      return false;
    };
    const int before = *count;
    // Wrapped in a lambda so that each return gives up only the square or angled reading; the
    // parallel search below still gets its turn at the same edge.
    [&] {
      const zedge& q = edges[k];
      if (!q.straight || q.length <= kLongEnough) return;
      const zedge& first = edges[(k + 1) % n];
      // A turn into the face onto a cut opens a square notch; off a crease,
      // a shallower turn opens an angled one.
      const bool square = first.cut && cross(q.d, first.d) > kSin45 && std::fabs(dot(q.d, first.d)) < kCos45;
      const bool angled = !square && !q.cut && cross(q.d, first.d) > kSin30 && std::fabs(dot(q.d, first.d)) < kCos30;
      if (!square && !angled) return;
      size_t j = (k + 1) % n;
      const zedge* closing = nullptr;
      std::vector<const zitem*> inner;
      // The closing test comes before the cut test, since the closing edge may be a crease. At
      // most n - 1 edges are visited, so the walk never comes back to q.
      for (size_t walked = 0; walked + 1 < n; ++walked, j = (j + 1) % n) {
        const zedge& g = edges[j];
        const float along = dot({g.s.x - q.e.x, g.s.y - q.e.y}, q.d);
        if (g.straight && offline(g.s, q) <= kOnLine && offline(g.e, q) <= kOnLine && along >= kBeyond &&
            dot({g.e.x - g.s.x, g.e.y - g.s.y}, q.d) >= kLongEnough) {
          closing = &g;
          break;
        }
        if (!g.cut) break;
        inner.push_back(g.item);
      }
      if (closing == nullptr || inner.empty()) return;
      if (angled && closing->cut) return;
      // The wall coming back out mirrors the one going in.
      const zedge& last = edges[(j + n - 1) % n];
      const float sine = square ? kSin45 : kSin30, cosine = square ? kCos45 : kCos30;
      if (!(cross(last.d, q.d) > sine) || !(std::fabs(dot(last.d, q.d)) < cosine)) return;
      zitem* piece = nullptr;
      zitem** tail = &piece;
      for (const zitem* i : inner) {
        *tail = icopyitem_impl(i);
        (*tail)->next = nullptr;
        tail = &(*tail)->next;
      }
      const bool crease = q.item->type == ITEM_LINE && isfoldtype(static_cast<const zlineitem*>(q.item)->typecode) != 0;
      const float basedir[2] = {q.d.x, q.d.y};
      float length = 0.0f, depth = 0.0f, mid[2], dir[2];
      const float opening = dot({closing->s.x - q.e.x, closing->s.y - q.e.y}, q.d);
      if (!measuretabpiece(design, &piece, basedir, crease, true, 0.1f * opening + 5.005f, kLongEnough, &length, &depth,
                           mid, dir))
        return;
      idelitemlist_impl(&piece);
      // The middle of the opening, in by the wall allowance for a crease.
      const float wall = crease && design != nullptr ? design->caliper() - design->thickness2 : 0.0f;
      // Left of the edge, which is into the face on this counter-clockwise walk.
      const pt inward{-q.d.y, q.d.x};
      const pt at{(q.e.x + closing->s.x) / 2 + wall * inward.x, (q.e.y + closing->s.y) / 2 + wall * inward.y};
      if (written(at)) return;
      ztabslot& e = table[(*count)++];
      e.design = design;
      e.face = face;
      e.kind = square ? 0 : 4;
      e.length = length;
      e.width = length;
      e.depth = depth;
      e.position[0] = at.x;
      e.position[1] = at.y;
      e.direction[0] = -q.d.x;
      e.direction[1] = -q.d.y;
      tabinnotch(q, inner, wall, capacity, count, table);
    }();
    // An edge that gave a square or angled notch is not read again as a wall, and a full table
    // ends the attempt before the write below.
    if (*count > before || *count >= capacity) continue;
    zparallelnotch p{};
    // The walk is held to twice the band or 0.4 of the outline, whichever is less: a band of 20
    // and an outline of 80 give 32.
    if (!parallelnotch(edges, k, band, std::min(2.0f * band, 0.4f * total), &p) || written(p.start)) continue;
    ztabslot& e = table[(*count)++];
    e.design = design;
    e.face = face;
    e.kind = 2;
    e.length = p.length;
    e.width = p.width;
    e.depth = p.length;
    e.position[0] = p.start.x;
    e.position[1] = p.start.y;
    e.direction[0] = p.across.x;
    e.direction[1] = p.across.y;
  }
  // This goes over the whole table, including entries the caller had written before the walk.
  trimslotdepths(table, *count);
  if (*count == found && static_cast<int>(total) >= 4) findnotchesbyshape(design, face, outline, capacity, count, table);
}

void findnotchesbyshape(zfolddesign* design, zfoldface* face, const zitem* outline, int capacity, int* count,
                        ztabslot* table) {
  if (outline == nullptr || count == nullptr || table == nullptr) return;
  const zccwedges walk(outline);
  const std::vector<zedge>& edges = walk.edges;
  const size_t n = edges.size();
  if (static_cast<int>(walk.total) < 4 || n < 3) return;
  const float limit = 0.4f * walk.total;
  for (size_t k = 0; k < n && *count < capacity; ++k) {
    const zedge& q = edges[k];
    if (!q.straight || q.length <= kLongEnough) continue;
    const pt inward{-q.d.y, q.d.x};
    auto level = [&](pt p) { return dot(inward, {p.x - q.e.x, p.y - q.e.y}); };
    // The outline leaves the edge into the face...
    zcoord_tag firstmid{};
    // The midpoint counts as well as the end, because an arc may swing into the face and finish
    // back on the edge's line.
    igetmidpt_impl(edges[(k + 1) % n].item, &firstmid);
    if (!(level(edges[(k + 1) % n].e) > kSamePlace) && !(level({firstmid.x, firstmid.y}) > kSamePlace)) continue;
    const zedge* closing = nullptr;
    std::vector<const zitem*> inner;
    float walked = 0.0f;
    size_t j = (k + 1) % n;
    for (size_t m = 1; m < n && walked <= limit; ++m, j = (j + 1) % n) {
      const zedge& g = edges[j];
      // ... and comes back onto its line further on, going on the same way.
      const float opening = dot({g.s.x - q.e.x, g.s.y - q.e.y}, q.d);
      // At least one item must lie between the two edges. The allowed offset grows with the
      // opening: 30 wide allows 3, while below 0.2 the fixed 0.02 would rule.
      if (!inner.empty() && g.straight && g.length > kLongEnough && dot(g.d, q.d) > kCos30 && opening > kBeyond &&
          std::fabs(level(g.s)) <= std::max(kOnLine, 0.1f * opening)) {
        closing = &g;
        break;
      }
      zcoord_tag mid{};
      igetmidpt_impl(g.item, &mid);
      // Nothing of a notch lies outside the edge it is cut into.
      if (level(g.e) < -kOnLine || level({mid.x, mid.y}) < -kOnLine) break;
      inner.push_back(g.item);
      walked += g.length;
    }
    if (closing == nullptr) continue;
    const pt a = q.e, b = closing->s;
    const float opening = std::hypot(b.x - a.x, b.y - a.y);
    // Taken from mouth corner to mouth corner, not from q, since the closing edge may start off
    // q's line. The corners are more than 1.995 apart along q, so the division is sound.
    const float basedir[2] = {(b.x - a.x) / opening, (b.y - a.y) / opening};
    zitem* piece = nullptr;
    zitem** tail = &piece;
    for (const zitem* i : inner) {
      *tail = icopyitem_impl(i);
      (*tail)->next = nullptr;
      tail = &(*tail)->next;
    }
    const bool crease = q.item->type == ITEM_LINE && isfoldtype(static_cast<const zlineitem*>(q.item)->typecode) != 0;
    float length = 0.0f, depth = 0.0f, mid[2], dir[2];
    if (!measuretabpiece(design, &piece, basedir, crease, true, 0.1f * opening + 5.005f, kLongEnough, &length, &depth,
                         mid, dir))
      continue;
    idelitemlist_impl(&piece);
    const float wall = crease && design != nullptr ? design->caliper() - design->thickness2 : 0.0f;
    const pt in{-basedir[1], basedir[0]};
    const pt at{(a.x + b.x) / 2 + wall * in.x, (a.y + b.y) / 2 + wall * in.y};
    bool written = false;
    for (int m = 0; m < *count && !written; ++m)
      written = std::fabs(table[m].position[0] - at.x) <= kSamePlace && std::fabs(table[m].position[1] - at.y) <= kSamePlace;
    if (written) continue;
    ztabslot& e = table[(*count)++];
    e.design = design;
    e.face = face;
    e.kind = 0;
    e.length = length;
    e.width = length;
    e.depth = depth;
    e.position[0] = at.x;
    e.position[1] = at.y;
    e.direction[0] = -basedir[0];
    e.direction[1] = -basedir[1];
  }
}

void trimslotdepths(ztabslot* table, int count) {
  for (int a = 0; a < count; ++a)
    for (int b = a + 1; b < count; ++b) {
      ztabslot& A = table[a];
      const ztabslot& B = table[b];
      if (std::fabs(A.direction[0] - B.direction[0]) > kSamePlace || std::fabs(A.direction[1] - B.direction[1]) > kSamePlace)
        continue;
      // A must be both longer and deeper; equal notches leave each other alone.
      if (!(A.length > B.length && A.depth > B.depth)) continue;
      // Across A's opening (into the notch) and along it.
      const pt v{B.position[0] - A.position[0], B.position[1] - A.position[1]};
      const pt along{A.direction[0], A.direction[1]};
      const pt into{along.y, -along.x};
      const float d = dot(v, into), e = dot(v, along);
      // Keeps B's whole opening within A's, give or take 0.005. With A 20 long and 10 deep and B 8
      // long, B's middle may lie up to 6.005 either side of A's; if it sits 4 in, A's depth
      // becomes 4. Spaces beside a tab start exactly at the depth already set for their notch, so
      // they change nothing.
      const float half = (A.length - B.length) / 2 + kSamePlace;
      if (d > kSamePlace && d < A.depth - kSamePlace && e > -half && e < half) A.depth = d;
    }
}

int findtabslotsonface(zfolddesign* design, zfoldface* face, int capacity, ztabslot* table) {
  if (face == nullptr || table == nullptr || capacity <= 0) return 0;
  // Counted on the face's own outline, so a simple face returns before its holes are looked at;
  // the count is repeated on the copy below because closing the reliefs can change it.
  if (itemcount(face->outlineitems) < 8) return 0;
  const float caliper = design != nullptr ? design->caliper() : 0.0f;
  // The shapes are read with the corner reliefs closed, on copies.
  zitem* outline = icopyitemlist_impl(face->outlineitems, nullptr);
  closecornerreliefs(caliper, 0, &outline);
  int n = 0;
  for (const zholesec* h = face->loops; h != nullptr && n < capacity; h = h->next) {
    zitem* hole = icopyitemlist_impl(h->items, nullptr);
    closecornerreliefs(caliper, 0, &hole);
    zslotshape s{};
    if (slothole(hole, &s)) {
      ztabslot& e = table[n++];
      e.design = design;
      e.face = face;
      e.kind = holeonotherface(design, face, hole) ? 5 : 4;
      e.length = s.length;
      e.width = s.width;
      // For a hole the depth field carries the mean width at its ends.
      e.depth = s.endwidth;
      e.position[0] = s.centre[0];
      e.position[1] = s.centre[1];
      e.direction[0] = s.direction[0];
      e.direction[1] = s.direction[1];
    }
    idelitemlist_impl(&hole);
  }
  if (itemcount(outline) >= 8) {
    // Merging comes after the count, so pieces that join here still counted towards the 8. The
    // notches are appended after the holes through the shared n, within the same capacity.
    mergechainflag(outline, 0.005f, false);
    findoutlineslots(design, face, outline, capacity, &n, table);
  }
  idelitemlist_impl(&outline);
  return n;
}
