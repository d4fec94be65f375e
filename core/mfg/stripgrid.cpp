/*
 * Lays a grid of cutting lines over each waste region. For each region buildstripgrid chooses
 * positions on both axes, clips a line at each to the region's ring, trims ends that run along the
 * boundary, merges cells that are too small and, when asked, staggers the crossings. Positions
 * avoid zones around corners, long sides and die stops, and try to carry on lines of regions done
 * before, so the order of the regions matters. Lines travel as item groups, one group for each
 * connected path, while polylines and measured copies serve for the geometry between the steps.
 */
#include "core/mfg/stripgrid.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/geom/boxcells.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/ringsides.h"
#include "core/geom/transform.h"
#include "core/mfg/chop.h"
#include "core/mfg/cornercuts.h"
#include "core/mfg/wastegraph.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// Ends the filling of gaps in fillpositions; positions already there beyond this number are kept.
constexpr int kMaxPositions = 200;

struct pt {
  float x, y;
};

// Keeps the start point of each line item, the last side running back to the first point. An arc
// therefore becomes its chord, and other item types are left out.
std::vector<pt> ringof(const zitem* chain) {
  std::vector<pt> v;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) v.push_back({asline(i)->geom.startx, asline(i)->geom.starty});
  return v;
}

bool inside(const std::vector<pt>& poly, pt p, const zringsides* cells = nullptr) {
  return ringcontains(poly, p.x, p.y, cells);
}

// The pieces of the segment inside the polygon. A segment along an axis
// (a stripping grid line) tries only the sides whose boxes reach its line:
// for it the place along the side is a quotient of products, which keeps
// its sign and misses the side's ends by a few units in the last place,
// far inside the growth of their boxes.
std::vector<std::pair<pt, pt>> clipinside(const std::vector<pt>& poly, pt a, pt b, const zringsides* cells = nullptr) {
  // Collects the places where the segment crosses the ring, sorts them and tests the middle of
  // each stretch between them. For a square from 0 to 10 and the segment (-1, 5) to (11, 5) the
  // crossings are at 1/12 and 11/12, and only the stretch between has its middle inside, giving
  // (0, 5) to (10, 5).
  std::vector<float> ts{0, 1};
  const float rx = b.x - a.x, ry = b.y - a.y;
  const size_t n = poly.size();
  auto tryside = [&](size_t k) {
    const pt p = poly[k], q = poly[k + 1 < n ? k + 1 : 0];
    const float sx = q.x - p.x, sy = q.y - p.y;
    const float den = rx * sy - ry * sx;
    // A side parallel to the segment gives no crossing; its neighbours supply the places where it
    // begins and ends.
    if (std::fabs(den) < 1e-12f) return;
    const float wx = p.x - a.x, wy = p.y - a.y;
    const float t = (wx * sy - wy * sx) / den, u = (wx * ry - wy * rx) / den;
    if (t > 0 && t < 1 && u >= 0 && u <= 1) ts.push_back(t);
  };
  const bool alongaxis = a.x == b.x || a.y == b.y;
  const bool indexed = cells != nullptr && cells->indexed() && alongaxis && zringsides::placeable(a.x, a.y) &&
                       zringsides::placeable(b.x, b.y);
  if (indexed) {
    // Across the axis the sides' boxes settle it; along it every side is
    // taken (there the crossing test's rounding is not so bounded).
    const zsize_tag& all = cells->all();
    const zsize_tag q = a.x == b.x ? zsize_tag{a.x, a.x, std::min(all.ymin, std::min(a.y, b.y)), std::max(all.ymax, std::max(a.y, b.y))}
                                   : zsize_tag{std::min(all.xmin, std::min(a.x, b.x)), std::max(all.xmax, std::max(a.x, b.x)), a.y, a.y};
    std::vector<int> found;
    cells->meeting(q, 0, &found);
    for (int k : found) tryside(static_cast<size_t>(k));
  } else {
    for (size_t k = 0; k < n; ++k) tryside(k);
  }
  std::sort(ts.begin(), ts.end());
  std::vector<std::pair<pt, pt>> out;
  for (size_t k = 0; k + 1 < ts.size(); ++k) {
    // A crossing through a corner is found on both sides that meet there; the empty stretch
    // between the two is dropped here.
    if (ts[k + 1] - ts[k] < 1e-6f) continue;
    const float m = (ts[k] + ts[k + 1]) / 2;
    if (!inside(poly, {a.x + m * rx, a.y + m * ry}, cells)) continue;
    const pt s{a.x + ts[k] * rx, a.y + ts[k] * ry}, e{a.x + ts[k + 1] * rx, a.y + ts[k + 1] * ry};
    // Where the segment merely touches the ring, both neighbouring stretches are inside and are
    // joined again, so the touch does not break the line.
    if (!out.empty() && std::fabs(out.back().second.x - s.x) < 1e-4f && std::fabs(out.back().second.y - s.y) < 1e-4f)
      out.back().second = e;
    else
      out.push_back({s, e});
  }
  return out;
}

// Zones of one region: corners on both axes, long axis-parallel boundary
// items on the axis across them, die stops across their length.
void gridzones(const zchopparams& p, const std::vector<pt>& poly, const zitem* stops, std::vector<zgridzone>* xz,
               std::vector<zgridzone>* yz) {
  const size_t n = poly.size();
  // The side of a boundary item the region lies on: its left for a
  // counter-clockwise ring, its right otherwise.
  double twicearea = 0;
  for (size_t k = 0; k < n; ++k) {
    const pt u = poly[k], w = poly[(k + 1) % n];
    twicearea += static_cast<double>(u.x) * w.y - static_cast<double>(w.x) * u.y;
  }
  // Twice the area is positive for a counter-clockwise ring. Only the sign is used, to turn each
  // test below to the region's side.
  const float left = twicearea >= 0 ? 1.0f : -1.0f;
  for (size_t k = 0; k < n; ++k) {
    const pt a = poly[(k + n - 1) % n], b = poly[k], c = poly[(k + 1) % n];
    const float l1 = std::hypot(b.x - a.x, b.y - a.y), l2 = std::hypot(c.x - b.x, c.y - b.y);
    if (l1 <= 0 || l2 <= 0) continue;
    const float cr = ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x)) / (l1 * l2);
    // cr is the sine of the turn at b. Bends under about 14 degrees make no zone, so a curve made
    // of many short sides does not block the axis along its whole length.
    if (std::fabs(cr) > 0.25f) {
      addzone(xz, b.x - p.corneroffset, b.x + p.corneroffset);
      addzone(yz, b.y - p.corneroffset, b.y + p.corneroffset);
    }
    const float dx = std::fabs(c.x - b.x), dy = std::fabs(c.y - b.y);
    // A long item along an axis keeps the lines parallel to it a fifth of
    // a step off, on the region's side only: beyond it lies the outside.
    if (l2 > p.stepx && dy < 0.5f) {
      // For a counter-clockwise ring whose bottom side runs from (0, 0) to (100, 0), with a stepy
      // of 50, the zone on y is 0 to 10, above the side and so within the region.
      const float lo = std::min(b.y, c.y), hi = std::max(b.y, c.y);
      if ((c.x - b.x) * left > 0)
        addzone(yz, lo, hi + 0.2f * p.stepy);
      else
        addzone(yz, lo - 0.2f * p.stepy, hi);
    }
    // The same for upright sides: one running up on the right of a counter-clockwise ring blocks
    // the strip to its left.
    if (l2 > p.stepy && dx < 0.5f) {
      const float lo = std::min(b.x, c.x), hi = std::max(b.x, c.x);
      if ((c.y - b.y) * left > 0)
        addzone(xz, lo - 0.2f * p.stepx, hi);
      else
        addzone(xz, lo, hi + 0.2f * p.stepx);
    }
  }
  for (const zitem* s = stops; s != nullptr; s = s->next) {
    zsize_tag e;
    iitemextent_impl(s, &e);
    // A stop lying wider than high blocks its y range for horizontal lines, any other its x range
    // for vertical ones.
    if (e.xmax - e.xmin > e.ymax - e.ymin)
      addzone(yz, e.ymin, e.ymax);
    else
      addzone(xz, e.xmin, e.xmax);
  }
}

// Distance from a position to the middle of the nearest stop running the same way as the grid
// lines of that axis: upright stops for axis 1, lying ones for axis 2. Without such a stop it is
// 1e10, which no threshold reaches.
float diestopdistance(int axis, const zitem* stops, float position) {
  float best = 1e10f;
  for (const zitem* s = stops; s != nullptr; s = s->next) {
    zsize_tag e;
    iitemextent_impl(s, &e);
    const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    if (axis == 1 && h > w) best = std::min(best, std::fabs((e.xmin + e.xmax) / 2 - position));
    if (axis == 2 && w > h) best = std::min(best, std::fabs((e.ymin + e.ymax) / 2 - position));
  }
  return best;
}

// Die stops that lie in the region.
zitem* stopsinside(const std::vector<pt>& poly, const zitem* stops) {
  // The result is a new list of clipped pieces that the caller must delete. An arc is taken by the
  // straight line between its ends.
  zitem* out = nullptr;
  for (const zitem* s = stops; s != nullptr; s = s->next) {
    if (s->type != ITEM_LINE) continue;
    const zgeomline& g = asline(s)->geom;
    for (const auto& [a, b] : clipinside(poly, {g.startx, g.starty}, {g.endx, g.endy})) {
      zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
      l->typecode = 174;
      appenditem(&out, l);
    }
  }
  return out;
}

// What the snapping below asks of a grid line of a region done before,
// along one axis: u the running coordinate, v the position; c0 and c1 how
// nearly the line runs along the axis at its start and its end. Lines
// whose ends lie 15 or more apart across the axis never snap and are not
// kept.
struct zdoneline {
  float su, tu, sv, tv, c0, c1;
};

// axis[0] holds lines seen as vertical, with y running and x as position, and axis[1] the
// horizontal ones.
struct zdonelines {
  std::vector<zdoneline> axis[2];
  void add(const zitemgroup* g) {
    if (g->items == nullptr) return;
    zcoord_tag s, t;
    chainends(g->items, &s, &t);
    const zitem* last = g->items;
    while (last->next != nullptr) last = last->next;
    zcoord_tag u0, u1;
    const zgeomline& gf = asline(g->items)->geom;
    const zgeomline& gl = asline(last)->geom;
    itangentvec_impl(&gf, &s, &u0);
    itangentvec_impl(&gl, &t, &u1);
    const float l0 = std::hypot(u0.x, u0.y), l1 = std::hypot(u1.x, u1.y);
    // Each line is tried for both axes, and its drift across the axis decides where it is kept. A
    // short slanting line may land in both lists, where c0 and c1 later rule it out.
    for (int k = 1; k <= 2; ++k) {
      const float su = k == 1 ? s.y : s.x, tu = k == 1 ? t.y : t.x;
      const float sv = k == 1 ? s.x : s.y, tv = k == 1 ? t.x : t.y;
      if (std::fabs(sv - tv) >= 15) continue;
      const float c0 = l0 > 0 ? (k == 1 ? u0.y : u0.x) / l0 : 0;
      const float c1 = l1 > 0 ? (k == 1 ? u1.y : u1.x) / l1 : 0;
      axis[k - 1].push_back({su, tu, sv, tv, c0, c1});
    }
  }
};

// An even position takes the line of a nearly straight grid line of a
// region done before that comes up to this region's side (or goes on from
// its other side), when the nearer such line lies within 9.
void snaptoneighbourlines(const zdonelines& done, const zsize_tag& e, int axis, float* position) {
  float below = 1e30f, above = 1e30f;
  float belowat = 0, aboveat = 0;
  const float lo = axis == 1 ? e.ymin : e.xmin, hi = axis == 1 ? e.ymax : e.xmax;
  for (const zdoneline& d : done.axis[axis - 1]) {
    // The earlier line must start more than 0.5 before this region, reach its side and run within
    // about 8 degrees of the axis at that end; its end position is then the one to continue. The
    // test expects lines running in the positive direction, which is how buildstripgrid makes
    // them.
    if (d.su < lo - 0.5f && d.tu >= lo - 0.005f && d.c1 > 0.99f && std::fabs(d.tv - *position) < below) {
      below = std::fabs(d.tv - *position);
      belowat = d.tv;
    }
    if (d.su <= hi + 0.005f && d.tu > hi + 0.5f && d.c0 > 0.99f && std::fabs(d.sv - *position) < above) {
      above = std::fabs(d.sv - *position);
      aboveat = d.sv;
    }
  }
  // With no candidate both distances are still 1e30 and the position stays as it was. On a tie the
  // line below or to the left wins.
  const float best = std::min(below, above);
  if (best < 9) *position = below <= above ? belowat : aboveat;
}

// Places count - 1 lines for count cells. A trial round finds out whether stops or zones spoil the
// even division; if so there is one cell more, and the positions are made anew from the even
// places. With a side of 100 and a count of 4 they start at 25, 50 and 75, or with one more cell
// at 20, 40, 60 and 80.
std::vector<float> axispositions(const zchopparams& p, int axis, const std::vector<zgridzone>& zones,
                                 const zitem* stops, float start, float end, float pitch, int count,
                                 const zdonelines& done, const zsize_tag& extent) {
  std::vector<float> pos;
  if (count <= 1) return pos;
  const float side = end - start;
  bool grow = false;
  // A die stop within 0.3 of a pitch of an even place is enough to ask for the extra cell.
  for (int j = 1; j < count; ++j)
    if (diestopdistance(axis, stops, start + j * side / count) < 0.3f * pitch) grow = true;
  if (!grow) {
    for (int j = 1; j < count; ++j) {
      float x = start + j * side / count;
      if (placeposition(zones, pitch, &x)) pos.push_back(x);
    }
    // True means that zones pushed lines away or together so far that a gap wider than the pitch
    // remained.
    if (thinpositions(&pos, start, end, pitch)) grow = true;
  }
  if (grow) ++count;
  pos.clear();
  for (int j = 1; j < count; ++j) {
    float x = start + j * side / count;
    // Snapping comes before the zones are applied, so a zone can still move a line off its
    // neighbour's position.
    snaptoneighbourlines(done, extent, axis, &x);
    if (placeposition(zones, pitch, &x)) pos.push_back(x);
  }
  // Snapping and moving to zone edges can change the order, and thinpositions needs rising values.
  std::sort(pos.begin(), pos.end());
  thinpositions(&pos, start, end, pitch);
  fillpositions(&pos, zones, start, end, pitch);
  (void)p;
  return pos;
}

// The segment from a to b must begin and end outside the region. Each piece inside becomes a group
// of its own, so a notch in the region yields several paths at the same position.
void makegridline(const zchopparams& p, const float box[4], const zsize_tag* sheet, const zpathlist* region,
                  const std::vector<pt>& poly, const zringsides& cells, pt a, pt b, zitemgroup** out) {
  for (const auto& [s, e] : clipinside(poly, a, b, &cells)) {
    zlineitem* l = newlinexy(s.x, s.y, e.x, e.y);
    l->typecode = 96;
    zitem* chain = l;
    // Slanting may add an item at either end of the chain, so its first and last items are looked
    // up afterwards.
    slantcutend(p, region->items, 1, &chain);
    slantcutend(p, region->items, 2, &chain);
    if (sheet != nullptr && box != nullptr) {
      zitem* first = chain;
      zitem* last = chain;
      while (last->next != nullptr) last = last->next;
      // An end on the edge of the sheet is carried to the matching side of the box: with the sheet
      // starting at x = 0 and box[0] at -10, an end at x = 0 moves to -10. The ends are written
      // directly, so the lengths must be worked out again.
      auto snap = [&](float* x, float* y) {
        if (*x <= sheet->xmin + 0.005f) *x = box[0];
        if (*x >= sheet->xmax - 0.005f) *x = box[1];
        if (*y <= sheet->ymin + 0.005f) *y = box[2];
        if (*y >= sheet->ymax - 0.005f) *y = box[3];
      };
      snap(&asline(first)->geom.startx, &asline(first)->geom.starty);
      snap(&asline(last)->geom.endx, &asline(last)->geom.endy);
      calcitemlength(first);
      calcitemlength(last);
    }
    zitemgroup* g = allocitemgroup();
    g->items = chain;
    itemlistextent(chain, &g->extent);
    appenditemgroup(g, out);
  }
}

// --- The finishing of a region's grid lines.

struct pl {
  std::vector<pt> v;  // the line's points, start to end
};

// Takes the start of the first line and then only ends, which is right when each item starts where
// the one before it ended.
pl polylineof(const zitem* chain) {
  pl out;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    if (out.v.empty()) out.v.push_back({g.startx, g.starty});
    out.v.push_back({g.endx, g.endy});
  }
  return out;
}

float plen(pt a, pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The foot of the point on the polyline: its distance and the position
// along the polyline.
float footon(const pl& l, pt p, float* along, pt* foot) {
  // On equal distances the earlier segment wins. For the polyline (0, 0), (10, 0), (10, 10) and
  // the point (12, 4) the distance is 2, the foot (10, 4) and the position along it 14. With fewer
  // than two points the result is 1e30.
  float best = 1e30f, at = 0, run = 0;
  pt f{};
  for (size_t k = 0; k + 1 < l.v.size(); ++k) {
    const pt a = l.v[k], b = l.v[k + 1];
    const float dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const float t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0f, 1.0f) : 0;
    const pt q{a.x + t * dx, a.y + t * dy};
    const float d = plen(p, q);
    if (d < best) {
      best = d;
      at = run + t * std::sqrt(l2);
      f = q;
    }
    run += std::sqrt(l2);
  }
  if (along != nullptr) *along = at;
  if (foot != nullptr) *foot = f;
  return best;
}

float polylength(const pl& l) {
  float s = 0;
  for (size_t k = 0; k + 1 < l.v.size(); ++k) s += plen(l.v[k], l.v[k + 1]);
  return s;
}

// footon over the one segment from a to b, without making it a polyline.
float segmentfooton(pt a, pt b, pt p) {
  const float dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const float t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0f, 1.0f) : 0;
  const pt q{a.x + t * dx, a.y + t * dy};
  const float d = plen(p, q);
  // The cap equals footon's starting value, so both give the same number for the same segment.
  return d < 1e30f ? d : 1e30f;
}

float distancetoboundary(const std::vector<pt>& poly, pt p) {
  pl ring;
  ring.v = poly;
  // The ring has no closing point of its own, so the last side is added here.
  if (!poly.empty()) ring.v.push_back(poly.front());
  return footon(ring, p, nullptr, nullptr);
}

// The chain cut back at the position along it, keeping the part from the
// start (atstart false: from the position to the end is dropped) or the
// part up to the end (atstart true).
void cutchainat(zitem** chain, float position, bool atstart) {
  float run = 0;
  zitem* head = *chain;
  zitem* keephead = nullptr;
  zitem** link = &head;
  for (zitem* i = head; i != nullptr; i = i->next) {
    const float l = itemlength(i);
    // The small slack lets a position equal to the whole length find the last item in spite of
    // rounding in the sum.
    if (run + l >= position - 1e-6f) {
      zlineitem* li = asline(i);
      const float f = l > 0 ? (position - run) / l : 0;
      const pt q{li->geom.startx + f * (li->geom.endx - li->geom.startx),
                 li->geom.starty + f * (li->geom.endy - li->geom.starty)};
      if (!atstart) {
        li->geom.endx = q.x;
        li->geom.endy = q.y;
        calcitemlength(li);
        idelitemlist_impl(&i->next);
        keephead = head;
      } else {
        li->geom.startx = q.x;
        li->geom.starty = q.y;
        calcitemlength(li);
        *link = nullptr;
        // The link to i was cleared just above, so this deletes the items before i and leaves i
        // and its followers alone.
        idelitemlist_impl(&head);
        keephead = i;
      }
      break;
    }
    run += l;
    link = &i->next;
  }
  // A position beyond the end of the chain changes nothing.
  if (keephead == nullptr) return;
  // Items that came out of no length go.
  for (zitem** l = &keephead; *l != nullptr;) {
    // The last remaining item stays even without length, so a chain that had items does not become
    // empty.
    if (itemlength(*l) < 0.005f && !((*l)->next == nullptr && l == &keephead)) {
      zitem* gone = *l;
      *l = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
    } else {
      l = &(*l)->next;
    }
  }
  *chain = keephead;
}

// A polyline with the lengths of its segments, measured once for the
// pairwise passes over a region's lines (the same sums, in the same
// order, as measuring it afresh each time).
struct zmeasured {
  pl line;
  std::vector<float> seg;
  float total = 0;
};

zmeasured measured(pl line) {
  zmeasured m;
  m.line = std::move(line);
  for (size_t k = 0; k + 1 < m.line.v.size(); ++k) {
    m.seg.push_back(plen(m.line.v[k], m.line.v[k + 1]));
    m.total += m.seg.back();
  }
  return m;
}

zmeasured measuredof(const zitem* chain) { return measured(polylineof(chain)); }

// Crossings of two polylines as positions along the first.
std::vector<std::pair<float, float>> crossings(const zmeasured& ma, const zmeasured& mb) {
  // Each pair holds the position along the first line and the one along the second. A crossing on
  // a joint can be reported twice, once for each segment that meets there, and parallel segments
  // give none.
  std::vector<std::pair<float, float>> out;
  const pl& a = ma.line;
  const pl& b = mb.line;
  float ra = 0;
  for (size_t i = 0; i + 1 < a.v.size(); ++i) {
    const pt p = a.v[i], q = a.v[i + 1];
    const float la = ma.seg[i];
    float rb = 0;
    for (size_t j = 0; j + 1 < b.v.size(); ++j) {
      const pt c = b.v[j], d = b.v[j + 1];
      const float lb = mb.seg[j];
      const float rx = q.x - p.x, ry = q.y - p.y, sx = d.x - c.x, sy = d.y - c.y;
      const float den = rx * sy - ry * sx;
      if (std::fabs(den) > 1e-9f) {
        const float wx = c.x - p.x, wy = c.y - p.y;
        const float t = (wx * sy - wy * sx) / den, u = (wx * ry - wy * rx) / den;
        // The slack of 1e-5 of a segment lets lines that only just meet at an end count as
        // crossing; clamping then puts the position back on the segment.
        if (t >= -1e-5f && t <= 1 + 1e-5f && u >= -1e-5f && u <= 1 + 1e-5f)
          out.push_back({ra + std::clamp(t, 0.0f, 1.0f) * la, rb + std::clamp(u, 0.0f, 1.0f) * lb});
      }
      rb += lb;
    }
    ra += la;
  }
  return out;
}

std::vector<std::pair<float, float>> crossings(const pl& a, const pl& b) { return crossings(measured(a), measured(b)); }

// Unit direction of the polyline at its start (outwards, pointing back
// from the line) or at its end, skipping a lead-in not longer than the
// slant.
pt enddirection(const zchopparams& p, const pl& l, bool atend, pt* endpoint) {
  // Needs at least two points, which callers check first. a is the inner point and b the outer
  // one, so the direction leaves the line at either end.
  const size_t n = l.v.size();
  size_t a = atend ? n - 2 : 1, b = atend ? n - 1 : 0;
  // The short slanted piece at an end does not show where the line is heading, so the segment
  // behind it is measured. The end point returned is still the real one.
  if (p.slant > 0.1f && n > 2 && plen(l.v[a], l.v[b]) <= p.slant + 0.005f) {
    a = atend ? n - 3 : 2;
    b = atend ? n - 2 : 1;
  }
  *endpoint = atend ? l.v[n - 1] : l.v[0];
  const float len = plen(l.v[a], l.v[b]);
  if (len <= 0) return {0, 0};
  return {(l.v[b].x - l.v[a].x) / len, (l.v[b].y - l.v[a].y) / len};
}

// The direction of the boundary item nearest to the point: the first in
// ring order among equally near ones, items of no length passed over.
// A long boundary looks its sides up by box: a side is tried only when
// its box, grown past the rounding of its foot, lies within the nearest
// distance found so far (and a little more), so no side that could be
// nearer, or as near, is left out.
class zsidelookup {
 public:
  // Keeps a reference to the ring, so the ring must outlive the lookup and stay unchanged.
  explicit zsidelookup(const std::vector<pt>& poly, bool index = true)
      : poly_(poly), cells_(index ? zringsides(poly) : zringsides()) {
    const size_t n = poly.size();
    len_.resize(n);
    for (size_t k = 0; k < n; ++k) len_[k] = plen(poly[k], poly[(k + 1) % n]);
  }

  pt nearestdirection(pt q) const { return direction(nearest(q)); }

  // The nearest side's place, or the side count when there is none.
  size_t nearest(pt q) const {
    const size_t n = poly_.size();
    float best = 1e30f;
    size_t at = n;
    auto tryside = [&](size_t k) {
      const float d = segmentfooton(poly_[k], poly_[(k + 1) % n], q);
      // Sides come out of the index in no promised order, so on equal distances the lower place
      // wins, as it would when walking the ring.
      if (len_[k] > 0 && (d < best || (d == best && at < n && k < at))) {
        best = d;
        at = k;
      }
    };
    if (cells_.indexed() && zringsides::placeable(q.x, q.y)) {
      std::vector<int> found;
      // The sides filed near the point give a distance that some side really has. The nearest side
      // can be no farther, so the second search takes all sides within that reach and starts the
      // comparison again. If nothing is filed nearby, the whole ring is walked below.
      cells_.filed({q.x, q.x, q.y, q.y}, cells_.width(), &found);
      for (int k : found) tryside(static_cast<size_t>(k));
      if (at < n) {
        const double reach = static_cast<double>(best) * (1 + 1e-4) + 1e-30;
        found.clear();
        cells_.meeting({q.x, q.x, q.y, q.y}, static_cast<float>(reach * (1 + 1e-6)), &found);
        best = 1e30f;
        at = n;
        for (int k : found) tryside(static_cast<size_t>(k));
        return at;
      }
    }
    best = 1e30f;
    at = n;
    for (size_t k = 0; k < n; ++k) {
      const float d = segmentfooton(poly_[k], poly_[(k + 1) % n], q);
      if (d < best && len_[k] > 0) {
        best = d;
        at = k;
      }
    }
    return at;
  }

 private:
  pt direction(size_t k) const {
    // No side found gives the direction (0, 0), so a test on its angle to a line fails and the
    // line is left alone.
    if (k >= poly_.size()) return {0, 0};
    const pt a = poly_[k], b = poly_[(k + 1) % poly_.size()];
    const float l = len_[k];
    return {(b.x - a.x) / l, (b.y - a.y) / l};
  }

  const std::vector<pt>& poly_;
  std::vector<float> len_;
  zringsides cells_;
};

std::vector<zitemgroup*> groupsof(zitemgroup* lines) {
  std::vector<zitemgroup*> v;
  for (zitemgroup* g = lines; g != nullptr; g = g->next) v.push_back(g);
  return v;
}

// Moves a line end that meets another line too close to that line's end. With a corner offset of 5
// and the foot 2 from the other line's end, it slides 3 along that line, away from the end.
void gridlineends(const zchopparams& p, const std::vector<pt>& poly, zitemgroup* lines) {
  const float c = p.corneroffset;
  if (c <= 0.005f) return;
  const std::vector<zitemgroup*> all = groupsof(lines);
  // Only the line whose end moves changes: the others keep their measures.
  std::vector<zmeasured> cache;
  cache.reserve(all.size());
  for (const zitemgroup* g : all) cache.push_back(measuredof(g->items));
  for (size_t gi = 0; gi < all.size(); ++gi) {
    zitemgroup* g = all[gi];
    for (int side = 0; side < 2; ++side) {
      if (g->items == nullptr) continue;
      const pl& me = cache[gi].line;
      if (me.v.size() < 2) continue;
      const pt e = side == 0 ? me.v.front() : me.v.back();
      for (size_t oi = 0; oi < all.size(); ++oi) {
        const zitemgroup* o = all[oi];
        if (o == g || o->items == nullptr) continue;
        const pl& other = cache[oi].line;
        if (other.v.size() < 2) continue;
        float along = 0;
        pt foot{};
        const float d = footon(other, e, &along, &foot);
        const float total = cache[oi].total;
        const float fromend = std::min(along, total - along);
        if (!(d < c && fromend < c)) continue;
        // If the other line also ends on this one, the two share a corner, and moving one of them
        // would pull it open.
        if (footon(me, other.v.front(), nullptr, nullptr) < 0.02f || footon(me, other.v.back(), nullptr, nullptr) < 0.02f)
          continue;
        // Shift along the other line, away from its nearer end.
        const bool nearstart = along <= total - along;
        const pt a = nearstart ? other.v[0] : other.v[other.v.size() - 1];
        const pt b = nearstart ? other.v[1] : other.v[other.v.size() - 2];
        const float l = plen(a, b);
        if (l <= 0) continue;
        const pt u{(b.x - a.x) / l, (b.y - a.y) / l};
        const float shift = c - fromend;
        const pt moved{e.x + u.x * shift, e.y + u.y * shift};
        // The move is given up when it changes the distance to the boundary, so an end resting on
        // the boundary is not drawn off it or pushed through it.
        if (std::fabs(distancetoboundary(poly, moved) - distancetoboundary(poly, e)) > 0.005f) continue;
        zitem* item = g->items;
        if (side == 0) {
          asline(item)->geom.startx = moved.x;
          asline(item)->geom.starty = moved.y;
        } else {
          while (item->next != nullptr) item = item->next;
          asline(item)->geom.endx = moved.x;
          asline(item)->geom.endy = moved.y;
        }
        calcitemlength(item);
        // Later lines measure against this one, so its stored measures must follow the move.
        cache[gi] = measuredof(g->items);
        break;
      }
    }
  }
}

}  // namespace

// Cuts back a line end that runs along the boundary instead of meeting it, as far as the nearest
// crossing with another grid line. Ends too close to the end of another line are then shifted by
// gridlineends.
void trimgridends(const zchopparams& p, const zpathlist* region, zitemgroup* lines) {
  if (region == nullptr) return;
  const std::vector<pt> poly = ringof(region->items);
  if (poly.size() < 3) return;
  // How near to its own end the other line must be crossed for a cut. With steps of 60 and 80 and
  // an offset of 3 it is the larger of 8 and 6.
  const float m = std::max(0.1f * std::max(p.stepx, p.stepy), 2 * p.corneroffset);
  const zsidelookup sides(poly);
  const std::vector<zitemgroup*> all = groupsof(lines);
  // Only a line cut back changes: the others keep their measures.
  std::vector<zmeasured> cache;
  cache.reserve(all.size());
  for (const zitemgroup* g : all) cache.push_back(measuredof(g->items));
  for (size_t gi = 0; gi < all.size(); ++gi) {
    zitemgroup* g = all[gi];
    for (int side = 0; side < 2; ++side) {
      if (g->items == nullptr) continue;
      const zmeasured& mine = cache[gi];
      const pl& me = mine.line;
      if (me.v.size() < 2) continue;
      pt end{};
      const pt dir = enddirection(p, me, side == 1, &end);
      const pt bdir = sides.nearestdirection(end);
      // The cosine of the angle between line end and boundary: only ends less than 45 degrees off
      // the boundary's direction go on.
      if (std::fabs(dir.x * bdir.x + dir.y * bdir.y) <= 0.7072f) continue;
      const float total = mine.total;
      // The crossing nearest this end.
      float bestdist = 1e30f, bestat = 0;
      bool found = false;
      for (size_t oi = 0; oi < all.size(); ++oi) {
        const zitemgroup* o = all[oi];
        if (o == g || o->items == nullptr) continue;
        const float ototal = cache[oi].total;
        for (const auto& [at, oat] : crossings(mine, cache[oi])) {
          // A crossing at the line's own end would cut nothing off or leave nothing.
          if (at <= 0.005f || at >= total - 0.005f) continue;
          const float fromend = side == 0 ? at : total - at;
          if (fromend < bestdist) {
            bestdist = fromend;
            bestat = at;
            // Set again for each nearer crossing, so only the one nearest the end decides. If that
            // one lies far from the other line's end, the line stays, whatever a crossing farther
            // in would say.
            found = std::min(oat, ototal - oat) <= m;
          }
        }
      }
      if (!found) continue;
      cutchainat(&g->items, bestat, side == 0);
      cache[gi] = measuredof(g->items);
    }
    itemlistextent(g->items, &g->extent);
  }
  gridlineends(p, poly, lines);
  // Extents are taken again because gridlineends moved ends after the loop above had measured
  // them.
  for (zitemgroup* g = lines; g != nullptr; g = g->next) itemlistextent(g->items, &g->extent);
}

// Builds a graph from the ring and the grid lines, merges each small cell with a neighbour by
// removing the edges between them, and remakes the lines that lost edges. When no edge goes, the
// lines are left exactly as they came.
void mergegridcells(const zchopparams& p, const zpathlist* region, zitemgroup** lines) {
  if (region == nullptr || lines == nullptr || *lines == nullptr) return;
  const std::vector<pt> poly = ringof(region->items);
  if (poly.size() < 3) return;
  std::vector<zitemgroup*> all = groupsof(*lines);
  std::vector<zwasteseg> segs;
  for (size_t k = 0; k < poly.size(); ++k) {
    const pt a = poly[k], b = poly[(k + 1) % poly.size()];
    // Ring sides get kind 3 and source -1, grid segments kind 2 and the index of their line. Only
    // kind 2 may be removed, and the source later leads an edge back to its line.
    segs.push_back({{a.x, a.y}, {b.x, b.y}, 3, 14, -1});
  }
  for (size_t k = 0; k < all.size(); ++k) {
    const pl l = polylineof(all[k]->items);
    for (size_t j = 0; j + 1 < l.v.size(); ++j)
      segs.push_back({{l.v[j].x, l.v[j].y}, {l.v[j + 1].x, l.v[j + 1].y}, 2, 96, static_cast<int32_t>(k)});
  }
  zwastegraph graph;
  graph.build(segs);
  graph.traceface();
  const std::vector<zwasteface>& faces = graph.faces();
  const size_t nf = faces.size();
  // parent links merged cells to the cell standing for them, and ext is kept up to date for that
  // cell only.
  std::vector<int> parent(nf);
  std::vector<zsize_tag> ext(nf);
  std::vector<uint8_t> cell(nf, 0), given(nf, 0);
  for (size_t f = 0; f < nf; ++f) {
    parent[f] = static_cast<int>(f);
    ext[f] = {1e30f, -1e30f, 1e30f, -1e30f};
    // Faces without a positive area, such as the one around the outside, are not cells and cannot
    // take part in merging.
    if (faces[f].area <= 1e-6) continue;
    cell[f] = 1;
    for (int h : faces[f].halfedges) {
      const zdpt q = graph.point(graph.tail(h));
      ext[f].xmin = std::min(ext[f].xmin, static_cast<float>(q.x));
      ext[f].xmax = std::max(ext[f].xmax, static_cast<float>(q.x));
      ext[f].ymin = std::min(ext[f].ymin, static_cast<float>(q.y));
      ext[f].ymax = std::max(ext[f].ymax, static_cast<float>(q.y));
    }
  }
  // Follows the links to the standing cell and shortens them on the way.
  auto find = [&](int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  std::vector<uint8_t> removed(static_cast<size_t>(graph.edgecount()), 0);
  const float limit = 0.35f * (p.stepx + p.stepy);
  // Each round either merges a cell away or gives it up, so as many rounds as there are faces are
  // enough.
  for (size_t guard = 0; guard < nf; ++guard) {
    int take = -1;
    float smallest = limit;
    for (size_t f = 0; f < nf; ++f) {
      if (!cell[f] || given[f] || find(static_cast<int>(f)) != static_cast<int>(f)) continue;
      const float s = std::min(ext[f].xmax - ext[f].xmin, ext[f].ymax - ext[f].ymin);
      if (s < smallest) {
        smallest = s;
        take = static_cast<int>(f);
      }
    }
    if (take < 0) break;
    const zsize_tag& e = ext[take];
    const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    int into = -1;
    // The limit above only picks candidates; a cell is merged when both of its sides are under
    // 0.35 of their step. With steps of 100, a cell of 30 by 30 qualifies and one of 30 by 60 does
    // not.
    if (w < 0.35f * p.stepx && h < 0.35f * p.stepy) {
      int fallback = -1;
      for (int e2 = 0; e2 < graph.edgecount() && into < 0; ++e2) {
        if (!graph.edgealive(e2) || removed[e2] || graph.edgekind(e2) != 2) continue;
        // An edge has two half-edges, 2 * e2 and 2 * e2 + 1, whose faces lie on its two sides.
        const int a = graph.faceof(2 * e2), b = graph.faceof(2 * e2 + 1);
        if (a < 0 || b < 0) continue;
        const int ra = find(a), rb = find(b);
        if (ra == rb || (ra != take && rb != take)) continue;
        const int other = ra == take ? rb : ra;
        if (!cell[other]) continue;
        const zsize_tag& n = ext[other];
        const float uw = std::max(e.xmax, n.xmax) - std::min(e.xmin, n.xmin);
        const float uh = std::max(e.ymax, n.ymax) - std::min(e.ymin, n.ymin);
        // A neighbour is taken at once when the joined box stays within 1.16 steps, as 110 by 100
        // does for steps of 100. Failing that, the first neighbour that would not grow beyond its
        // own size or one step is used.
        if (uw <= 1.16f * p.stepx && uh <= 1.16f * p.stepy)
          into = other;
        else if (fallback < 0 && uw <= std::max(n.xmax - n.xmin, p.stepx) + 0.005f &&
                 uh <= std::max(n.ymax - n.ymin, p.stepy) + 0.005f)
          fallback = other;
      }
      if (into < 0) into = fallback;
    }
    if (into < 0) {
      // A cell without a suitable neighbour is not tried again, which lets the next smallest have
      // its turn.
      given[take] = 1;
      continue;
    }
    // Every edge between the two cells goes, not just the one that found the neighbour. This must
    // come before the cells are linked, since afterwards find gives the same cell for both sides.
    for (int e2 = 0; e2 < graph.edgecount(); ++e2) {
      if (!graph.edgealive(e2) || graph.edgekind(e2) != 2) continue;
      const int a = graph.faceof(2 * e2), b = graph.faceof(2 * e2 + 1);
      if (a < 0 || b < 0) continue;
      const int ra = find(a), rb = find(b);
      if ((ra == take && rb == into) || (ra == into && rb == take)) removed[e2] = 1;
    }
    parent[take] = into;
    zsize_tag& n = ext[into];
    n.xmin = std::min(n.xmin, e.xmin);
    n.xmax = std::max(n.xmax, e.xmax);
    n.ymin = std::min(n.ymin, e.ymin);
    n.ymax = std::max(n.ymax, e.ymax);
  }
  // Lines that lost a stretch are made again from what is left of them,
  // a new path for every run that holds together.
  std::vector<std::vector<int>> byline(all.size());
  bool any = false;
  for (int e2 = 0; e2 < graph.edgecount(); ++e2) {
    if (!graph.edgealive(e2) || graph.edgekind(e2) != 2) continue;
    const int32_t src = graph.edgesource(e2);
    if (src < 0 || static_cast<size_t>(src) >= all.size()) continue;
    if (removed[e2]) any = true;
    // Removed edges are listed too, so the loop below can tell which lines lost something.
    byline[static_cast<size_t>(src)].push_back(e2);
  }
  if (!any) return;
  zitemgroup* result = nullptr;
  for (size_t k = 0; k < all.size(); ++k) {
    zitemgroup* g = all[k];
    bool lost = false;
    for (int e2 : byline[k]) lost = lost || removed[e2] != 0;
    // The groups are chained anew into result, so the old link has to go before appending.
    g->next = nullptr;
    if (!lost) {
      appenditemgroup(g, &result);
      continue;
    }
    const pl l = polylineof(g->items);
    struct piece {
      float at;
      pt a, b;
    };
    std::vector<piece> kept;
    for (int e2 : byline[k]) {
      if (removed[e2]) continue;
      const zdpt u = graph.point(graph.tail(2 * e2)), v = graph.point(graph.head(2 * e2));
      pt a{static_cast<float>(u.x), static_cast<float>(u.y)}, b{static_cast<float>(v.x), static_cast<float>(v.y)};
      // Graph edges come in any order and direction. Their positions along the old line put them
      // in sequence and turn round those that run against it.
      float ta = 0, tb = 0;
      footon(l, a, &ta, nullptr);
      footon(l, b, &tb, nullptr);
      if (ta > tb) {
        std::swap(a, b);
        std::swap(ta, tb);
      }
      kept.push_back({ta, a, b});
    }
    std::sort(kept.begin(), kept.end(), [](const piece& x, const piece& y) { return x.at < y.at; });
    // The polyline l was taken beforehand and does not depend on the items deleted here. A line
    // with no edge left disappears.
    idelitemlist_impl(&g->items);
    freeitemgroup(&g);
    zitemgroup* cur = nullptr;
    zitem* tail = nullptr;
    pt last{};
    for (const piece& q : kept) {
      // A gap of more than 0.005 to the previous piece means a stretch was removed there, so a new
      // path starts.
      if (cur == nullptr || plen(last, q.a) > 0.005f) {
        if (cur != nullptr) {
          itemlistextent(cur->items, &cur->extent);
          appenditemgroup(cur, &result);
        }
        cur = allocitemgroup();
        tail = nullptr;
      }
      zlineitem* li = newlinexy(q.a.x, q.a.y, q.b.x, q.b.y);
      li->typecode = 96;
      appenditemtail(li, &cur->items, &tail);
      last = q.b;
    }
    if (cur != nullptr) {
      itemlistextent(cur->items, &cur->extent);
      appenditemgroup(cur, &result);
    }
  }
  *lines = result;
}

// Breaks each horizontal line where vertical lines cross it and moves the breaks left and right in
// turn by v. Vertical lines are read but not changed.
void staggergrid(zdoc_tag* doc, const zchopparams& p, const float box[4], zitemgroup* lines) {
  const float unit = doc != nullptr ? doc->unitscale : 25.4f;
  const float v = unit > 0 ? p.atlength / unit : 0;
  if (lines == nullptr || v <= 0) return;
  auto vertical = [](const zitemgroup* g) { return g->extent.ymax - g->extent.ymin > g->extent.xmax - g->extent.xmin; };
  // One or more vertical paths, then one or more horizontal ones.
  const zitemgroup* g = lines;
  int nv = 0, nh = 0;
  while (g != nullptr && vertical(g)) {
    ++nv;
    g = g->next;
  }
  const zitemgroup* firsth = g;
  while (g != nullptr && !vertical(g)) {
    ++nh;
    g = g->next;
  }
  // Anything other than vertical groups followed by horizontal ones leaves the grid as it is.
  // buildstripgrid makes them in that order and mergegridcells keeps it.
  if (nv == 0 || nh == 0 || g != nullptr) return;
  std::vector<float> xs;
  std::vector<pl> verticals;
  for (const zitemgroup* q = lines; q != firsth; q = q->next) {
    xs.push_back((q->extent.xmin + q->extent.xmax) / 2);
    verticals.push_back(polylineof(q->items));
  }
  std::sort(xs.begin(), xs.end());
  std::vector<float> positions;
  // Vertical lines within 0.5 of each other count as one column, so two pieces of a line split by
  // a notch get the same turn.
  for (float x : xs)
    if (positions.empty() || x - positions.back() > 0.5f) positions.push_back(x);
  int index = 0;
  for (zitemgroup* h = const_cast<zitemgroup*>(firsth); h != nullptr; h = h->next, ++index) {
    const float half = (p.stepy - 0.005f) / 2;
    for (const pl& vl : verticals) {
      // Taken again for each vertical line, because the splits made for the one before have
      // changed the chain.
      const pl hl = polylineof(h->items);
      const float total = polylength(hl);
      for (const auto& [at, vat] : crossings(hl, vl)) {
        (void)vat;
        if (at <= 0.005f || at >= total - 0.005f) continue;
        float shift = 0;
        // A crossing within half a step of either end is still split, but with no shift.
        if (at > half && total - at > half) {
          size_t nearest = 0;
          float nd = 1e30f;
          pt q{};
          float run = 0;
          for (size_t k = 0; k + 1 < hl.v.size(); ++k) {
            const float l = plen(hl.v[k], hl.v[k + 1]);
            if (run + l >= at) {
              const float f = l > 0 ? (at - run) / l : 0;
              q = {hl.v[k].x + f * (hl.v[k + 1].x - hl.v[k].x), hl.v[k].y + f * (hl.v[k + 1].y - hl.v[k].y)};
              break;
            }
            run += l;
          }
          for (size_t k = 0; k < positions.size(); ++k)
            if (std::fabs(positions[k] - q.x) < nd) {
              nd = std::fabs(positions[k] - q.x);
              nearest = k;
            }
          // Column plus row decides the side, as on a chessboard: row 0 moves column 0 by -v and
          // column 1 by v, and row 1 does the opposite.
          shift = (static_cast<int>(nearest) + index) % 2 == 0 ? -v : v;
        }
        // Split the item holding the crossing, the split point moved along x.
        float run = 0;
        for (zitem* i = h->items; i != nullptr; i = i->next) {
          const float l = itemlength(i);
          if (run + l >= at) {
            zlineitem* li = asline(i);
            const float f = l > 0 ? (at - run) / l : 0;
            pt q{li->geom.startx + f * (li->geom.endx - li->geom.startx),
                 li->geom.starty + f * (li->geom.endy - li->geom.starty)};
            const float dx = li->geom.endx - li->geom.startx;
            if (std::fabs(dx) > 1e-6f) {
              // The shift along x becomes a share of the item's x length. On an item 100 long with
              // the crossing at 40 and a shift of 5, the split goes from 0.4 to 0.45. The clamp
              // keeps it on the item.
              const float nf2 = std::clamp(f + shift / dx, 0.0f, 1.0f);
              q = {li->geom.startx + nf2 * dx, li->geom.starty + nf2 * (li->geom.endy - li->geom.starty)};
            }
            // A split that would leave a piece of practically no length is not made.
            if (plen(q, {li->geom.startx, li->geom.starty}) > 0.005f && plen(q, {li->geom.endx, li->geom.endy}) > 0.005f) {
              zitem* copy = icopyitem_impl(i);
              zlineitem* c = asline(copy);
              // Both halves take the same point, so the chain stays connected, and the copy keeps
              // the item's other properties.
              li->geom.endx = c->geom.startx = q.x;
              li->geom.endy = c->geom.starty = q.y;
              calcitemlength(li);
              calcitemlength(c);
              copy->next = i->next;
              i->next = copy;
            }
            break;
          }
          run += l;
        }
      }
    }
    // Ends inside the sheet whose item runs on far to the sheet's side
    // are pulled sideways by the stagger, in proportion to that run.
    if (box != nullptr && box[0] < box[1] && box[2] < box[3]) {
      for (int side = 0; side < 2; ++side) {
        zitem* item = h->items;
        if (item == nullptr) break;
        if (side == 1)
          while (item->next != nullptr) item = item->next;
        zlineitem* li = asline(item);
        const pt e = side == 0 ? pt{li->geom.startx, li->geom.starty} : pt{li->geom.endx, li->geom.endy};
        if (e.x <= box[0] + 0.005f || e.x >= box[1] - 0.005f || e.y <= box[2] + 0.005f || e.y >= box[3] - 0.005f) continue;
        const float l = itemlength(item);
        if (l <= 0) continue;
        pt u{(li->geom.endx - li->geom.startx) / l, (li->geom.endy - li->geom.starty) / l};
        // Turned at the start so that u points out of the line at both ends.
        if (side == 0) u = {-u.x, -u.y};
        // The distance from the end, along its own direction, to the first side of the box it
        // would meet.
        float reach = 1e30f;
        if (u.x > 1e-6f) reach = std::min(reach, (box[1] - e.x) / u.x);
        if (u.x < -1e-6f) reach = std::min(reach, (box[0] - e.x) / u.x);
        if (u.y > 1e-6f) reach = std::min(reach, (box[3] - e.y) / u.y);
        if (u.y < -1e-6f) reach = std::min(reach, (box[2] - e.y) / u.y);
        if (reach >= 1e30f || reach <= 0.6f * p.stepy) continue;
        // The end moves outward along its own item, less the farther the side is. With stepy 100
        // and a reach of 120 the factor is 60 / 120, so it moves by half of v.
        const float move = v * std::min(1.0f, 0.6f * p.stepy / reach);
        const pt moved{e.x + u.x * move, e.y + u.y * move};
        if (side == 0) {
          li->geom.startx = moved.x;
          li->geom.starty = moved.y;
        } else {
          li->geom.endx = moved.x;
          li->geom.endy = moved.y;
        }
        calcitemlength(li);
      }
    }
    itemlistextent(h->items, &h->extent);
  }
}

// A region that is thin in one direction takes thinlength as the pitch along the other. With h 20,
// stepy 100, thinwidth 30 and thinlength 60, *a becomes 60. With no thinlength the normal steps
// apply.
void gridpitches(const zchopparams& p, float w, float h, float* a, float* b) {
  *a = (h < p.stepy - 0.005f && h < p.thinwidth + 0.005f && p.thinlength > 0.005f) ? p.thinlength : p.stepx;
  *b = (w < p.stepx - 0.005f && w < p.thinwidth + 0.005f && p.thinlength > 0.005f) ? p.thinlength : p.stepy;
}

// The number of cells, rounded up, with 0.02 of slack so that a side barely over a multiple gets
// no extra cell. At pitch 100 a side of 200.01 gives 2 and one of 200.03 gives 3.
int gridcount(float pitch, float side) { return pitch > 0 ? static_cast<int>((pitch + side - 0.02f) / pitch) : 0; }

namespace {

// The merge below never joins two zones of a list that is sorted, merged
// and whose zones are each at least the merging overlap wide: such a list
// has strictly increasing starts.
bool zonewide(const zgridzone& z) { return z.from <= z.to - 0.005f; }
// An empty list counts as settled.
bool settledzones(const std::vector<zgridzone>& zones) {
  for (size_t k = 0; k < zones.size(); ++k) {
    if (!zonewide(zones[k])) return false;
    if (k > 0 && !(zones[k].from > zones[k - 1].to - 0.005f)) return false;
  }
  return true;
}

}  // namespace

// Keeps the list sorted by start and joins zones that overlap by at least 0.005. Adding 9 to 20 to
// a list with 0 to 10 gives 0 to 20, while 10 to 20 stays separate, which leaves the place at 10
// free for a line.
void addzone(std::vector<zgridzone>* zones, float from, float to) {
  if (from > to) std::swap(from, to);
  const zgridzone z{from, to};
  // A settled list and a wide new zone: sorting and merging the whole list
  // again changes nothing but around the new zone's place, where the same
  // joins are made. A zone of the same start joins the new one whichever
  // comes first; only ends equal but for their sign would tell the order.
  if (zonewide(z) && settledzones(*zones)) {
    std::vector<zgridzone>& v = *zones;
    const auto at = std::upper_bound(v.begin(), v.end(), z.from,
                                     [](float f, const zgridzone& e) { return f < e.from; });
    size_t p = static_cast<size_t>(at - v.begin());
    if (p == 0 || v[p - 1].from != z.from || v[p - 1].to != z.to ||
        std::signbit(v[p - 1].to) == std::signbit(z.to)) {
      // The zone before may swallow the new one or be lengthened by it; otherwise the new one is
      // inserted at its place. Either way the zones after it are then checked, as the longer zone
      // may now reach several of them.
      if (p > 0 && z.from <= v[p - 1].to - 0.005f) {
        --p;
        v[p].to = std::max(v[p].to, z.to);
      } else {
        v.insert(v.begin() + static_cast<long>(p), z);
      }
      size_t last = p + 1;
      while (last < v.size() && v[last].from <= v[p].to - 0.005f) v[p].to = std::max(v[p].to, v[last++].to);
      v.erase(v.begin() + static_cast<long>(p + 1), v.begin() + static_cast<long>(last));
      return;
    }
  }
  zones->push_back(z);
  std::sort(zones->begin(), zones->end(), [](const zgridzone& x, const zgridzone& y) { return x.from < y.from; });
  std::vector<zgridzone> merged;
  for (const zgridzone& z : *zones) {
    if (!merged.empty() && z.from <= merged.back().to - 0.005f)
      merged.back().to = std::max(merged.back().to, z.to);
    else
      merged.push_back(z);
  }
  *zones = std::move(merged);
}

// Moves a position lying within a zone to the zone's nearer edge, and refuses it when that edge is
// 0.49 pitches away or more. For the zone 40 to 60 and a pitch of 50, 45 becomes 40; in a zone
// from 40 to 100, 68 is refused because its nearer edge is 28 away. A position on an edge is free
// and stays.
bool placeposition(const std::vector<zgridzone>& zones, float pitch, float* x) {
  for (const zgridzone& z : zones) {
    if (!(*x > z.from && *x < z.to)) continue;
    const float dl = *x - z.from, dr = z.to - *x;
    const float d = std::min(dl, dr);
    if (d >= 0.49f * pitch) return false;
    *x = dl <= dr ? z.from : z.to;
    return true;
  }
  return true;
}

// Drops positions until no gap is too small, and returns true when a gap wider than the pitch is
// left. With 0 to 100, pitch 50 and positions 30, 45 and 80, the gap of 15 removes 30, then the
// last gap of 20 removes 80. The remaining 45 leaves a gap of 55, so the result is true.
bool thinpositions(std::vector<float>* pos, float start, float end, float pitch) {
  for (;;) {
    std::vector<float> edges{start};
    edges.insert(edges.end(), pos->begin(), pos->end());
    edges.push_back(end);
    size_t at = 0;
    float smallest = 1e30f;
    for (size_t k = 0; k + 1 < edges.size(); ++k)
      if (edges[k + 1] - edges[k] < smallest) {
        smallest = edges[k + 1] - edges[k];
        at = k;
      }
    // A single line may come nearer to a side, a quarter of the pitch, than several lines may to
    // each other.
    const float limit = pos->size() < 2 ? 0.25f * pitch : 0.5f * pitch + 0.005f;
    // Where the side is no longer than a pitch, a single line is left however near the side it
    // lies.
    const bool applies = pos->size() >= 2 || end - start > pitch + 0.005f;
    if (pos->empty() || !applies || smallest >= limit) break;
    // The gap at runs between edges[at] and edges[at + 1]; one of its
    // positions goes, the one whose removal leaves the smaller joined gap.
    size_t drop;
    // start and end cannot be removed, so a small gap next to one of them costs the position on
    // its other side.
    if (at == 0)
      drop = 0;
    else if (at + 1 == edges.size() - 1)
      drop = pos->size() - 1;
    else {
      const float joinleft = edges[at + 1] - edges[at - 1];  // removing edges[at]
      const float joinright = edges[at + 2] - edges[at];          // removing edges[at + 1]
      // edges has start in front, so edges[at] is position at - 1 and edges[at + 1] is position
      // at.
      drop = joinleft <= joinright ? at - 1 : at;
    }
    pos->erase(pos->begin() + static_cast<long>(drop));
  }
  float largest = 0;
  float prev = start;
  for (float x : *pos) {
    largest = std::max(largest, x - prev);
    prev = x;
  }
  largest = std::max(largest, end - prev);
  return largest > pitch + 0.005f;
}

// Puts a line in the middle of the widest gap until none exceeds the pitch. With 45 on a side of
// 100 and a pitch of 50 the gap of 55 gets a line at 72.5.
void fillpositions(std::vector<float>* pos, const std::vector<zgridzone>& zones, float start, float end,
                   float pitch) {
  std::vector<std::pair<float, float>> given;
  for (int guard = 0; guard < 1000 && static_cast<int>(pos->size()) < kMaxPositions; ++guard) {
    std::sort(pos->begin(), pos->end());
    float a = 0, b = 0, largest = 0;
    float prev = start;
    auto consider = [&](float x0, float x1) {
      // Gaps given up are known by their two ends. Exact comparison works because these are the
      // same stored values, and once a gap is split its parts are new ones.
      for (const auto& g : given)
        if (g.first == x0 && g.second == x1) return;
      if (x1 - x0 > largest) {
        largest = x1 - x0;
        a = x0;
        b = x1;
      }
    };
    for (float x : *pos) {
      consider(prev, x);
      prev = x;
    }
    consider(prev, end);
    if (largest <= pitch + 0.005f) return;
    float x = (a + b) / 2;
    // A zone may push the middle to an end of the gap or beyond it; such a line would divide
    // nothing, so the gap is given up.
    if (placeposition(zones, pitch, &x) && x > a + 0.005f && x < b - 0.005f)
      pos->push_back(x);
    else
      given.push_back({a, b});
  }
}

// Returns one list with the lines of all regions, owned by the caller. Without a "SHEET" section
// line ends are not carried to the box.
zitemgroup* buildstripgrid(zdoc_tag* doc, const zchopparams& p, const float box[4], zpathlist* regions) {
  zitemgroup* result = nullptr;
  zitemtree* s = doc != nullptr && doc->rootsection != nullptr ? findsection(doc, doc->rootsection, "SHEET") : nullptr;
  const zsize_tag* sheet = s != nullptr ? &s->extent : nullptr;
  // The grid lines of the regions done so far, as the snapping asks.
  zdonelines done;
  for (zpathlist* r = regions; r != nullptr; r = r->next) {
    const std::vector<pt> poly = ringof(r->items);
    if (poly.size() < 3) continue;
    const zsize_tag e = r->extent;
    const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    float a = 0, b = 0;
    // The pitch of each axis depends on the region's size across it, so it is found for each
    // region before the cells are counted.
    gridpitches(p, w, h, &a, &b);
    const int nx = gridcount(a, w), ny = gridcount(b, h);
    zitem* stops = stopsinside(poly, p.diestops);
    std::vector<zgridzone> xz, yz;
    gridzones(p, poly, stops, &xz, &yz);
    zitemgroup* lines = nullptr;
    const std::vector<float> xs = axispositions(p, 1, xz, stops, e.xmin, e.xmax, a, nx, done, e);
    const std::vector<float> ys = axispositions(p, 2, yz, stops, e.ymin, e.ymax, b, ny, done, e);
    {
      // The slanted ends of a long boundary's lines look its items up in
      // a grid (the same answers as walking it) once a few lines pay for it.
      std::optional<zboundarygrid> grid;
      // The surrounding block ends the life of the grid before the lines are trimmed and merged.
      if (xs.size() + ys.size() >= 2 && zboundarygrid::suits(r->items)) grid.emplace(r->items);
      // A long boundary's sides by their boxes, for clipping the lines.
      const zringsides cells = xs.size() + ys.size() >= 2 ? zringsides(poly) : zringsides();
      // The line reaches 1 beyond the extent on both sides, so its ends lie outside and the ring
      // does the cutting. Vertical lines are made first, the order staggergrid expects.
      for (float x : xs) makegridline(p, box, sheet, r, poly, cells, {x, e.ymin - 1}, {x, e.ymax + 1}, &lines);
      for (float y : ys) makegridline(p, box, sheet, r, poly, cells, {e.xmin - 1, y}, {e.xmax + 1, y}, &lines);
    }
    idelitemlist_impl(&stops);
    // The ends are settled first, as the cells to merge depend on where lines stop. Staggering
    // comes last because it moves the crossings the other two steps work with.
    trimgridends(p, r, lines);
    mergegridcells(p, r, &lines);
    if (p.atlength * (doc != nullptr ? doc->unitscale : 25.4f) > 0.005f) staggergrid(doc, p, box, lines);
    // Filed in their final form, since later regions snap to where these lines really end.
    for (const zitemgroup* g = lines; g != nullptr; g = g->next) done.add(g);
    appenditemgroup(lines, &result);
  }
  return result;
}

// The same search trimgridends uses, for a plain ring of points. The result is the place of the
// side starting at that point, or -1 when no side has any length; indexed chooses the way of
// searching, not the answer.
int nearestringside(const std::vector<zcoord_tag>& ring, zcoord_tag q, bool indexed) {
  std::vector<pt> poly;
  poly.reserve(ring.size());
  for (const zcoord_tag& c : ring) poly.push_back({c.x, c.y});
  const zsidelookup sides(poly, indexed);
  const size_t k = sides.nearest({q.x, q.y});
  return k < poly.size() ? static_cast<int>(k) : -1;
}

std::vector<std::pair<zcoord_tag, zcoord_tag>> cliptoring(const std::vector<zcoord_tag>& ring, zcoord_tag a, zcoord_tag b,
                                                         bool indexed) {
  std::vector<pt> poly;
  poly.reserve(ring.size());
  for (const zcoord_tag& c : ring) poly.push_back({c.x, c.y});
  std::vector<std::pair<zcoord_tag, zcoord_tag>> out;
  // Fewer than three points enclose nothing, so no piece of the segment is inside.
  if (poly.size() < 3) return out;
  const zringsides cells = indexed ? zringsides(poly) : zringsides();
  for (const auto& [s, e] : clipinside(poly, {a.x, a.y}, {b.x, b.y}, &cells)) out.push_back({{s.x, s.y}, {e.x, e.y}});
  return out;
}
