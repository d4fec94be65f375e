// The variable offset of a counter-plate outline: at every point the offset
// depends on the crease channels nearby, and points are placed along an item
// until that offset varies slowly enough.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Two points or lengths closer than this, in drawing units, count as the same.
constexpr float kSame = 0.005f;
// Stands for "no hit yet" in the minimum searches, and for the clearance of a point that no crease
// limits.
constexpr float kFar = 1e10f;
// Halvings of one pair of points at most; a hard bound against input whose
// offset never settles.
constexpr int kMaxDepth = 24;
// Budget of inserted points for one refineoffsetpoints call, shared by all its pairs; once it is
// spent, the remaining pairs stay as coarse as they are.
constexpr int kMaxPoints = 20000;

// Free records kept for the next call; released at exit.
struct zpointpool {
  // Holds only records that were handed back; one still issued belongs to its holder.
  std::vector<zoffsetpoint*> free;
  ~zpointpool() {
    for (zoffsetpoint* p : free) delete p;
  }
};

std::vector<zoffsetpoint*>& pool() {
  static zpointpool p;
  return p.free;
}
// Records handed out by newoffsetpoint and not yet given back through freeoffsetpoints.
int gissued = 0;

float dist(zcoord_tag a, zcoord_tag b) { return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y)); }

zcoord_tag add(zcoord_tag p, zcoord_tag n, float s) { return zcoord_tag{p.x + s * n.x, p.y + s * n.y}; }

// The unit normal to the right of the item's direction of travel at p.
zcoord_tag rightnormal(const zgeomline& g, zcoord_tag p) {
  // A negative radius marks a straight line. From (0,0) to (10,0) the result is (0,-1), which is
  // also the fallback for a line without length.
  if (g.radius < 0) {
    const float l = g.length > 0 ? g.length : std::hypot(g.endx - g.startx, g.endy - g.starty);
    if (!(l > 0)) return zcoord_tag{0, -1};
    return zcoord_tag{(g.endy - g.starty) / l, (g.startx - g.endx) / l};
  }
  // The vector from the centre lies to the right of travel only for a positive sweep, so other
  // sweeps flip it. It has unit length only when p lies on the arc.
  zcoord_tag n{(p.x - g.centrex) / g.radius, (p.y - g.centrey) / g.radius};
  if (g.sweep <= 0) n = zcoord_tag{-n.x, -n.y};
  return n;
}

zcoord_tag tangentat(const zgeomline& g, bool atstart) {
  const zcoord_tag p = atstart ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
  const zcoord_tag n = rightnormal(g, p);
  // The right normal turned a quarter counter-clockwise gives the direction of travel: (0,-1)
  // becomes (1,0).
  return zcoord_tag{-n.y, n.x};
}

// Position along the crease, nearest point clamped to its ends.
void footon(const zitem* f, zcoord_tag p, zcoord_tag* foot, float* pos) {
  const zgeomline& g = asline(f)->geom;
  float sd = 0;
  iprojpoint_impl(p, &g, foot, pos, &sd);
  if (*pos <= 0) {
    *pos = 0;
    *foot = zcoord_tag{g.startx, g.starty};
  } else if (*pos >= g.length) {
    *pos = g.length;
    *foot = zcoord_tag{g.endx, g.endy};
  }
}

// True when p lies in the box grown by h on every side.
bool boxesnear(const zsize_tag& b, zcoord_tag p, float h) {
  return b.xmin <= p.x + h && b.xmax >= p.x - h && b.ymin <= p.y + h && b.ymax >= p.y - h;
}

// The free length of the probe before the loop.
float probefreelength(const zgeomline& probe, const zitem* loop) {
  zitem* copy = newlinexy(probe.startx, probe.starty, probe.endx, probe.endy);
  clipitemsbyloops(loop, nullptr, false, false, 0, false, &copy);
  float free = 0;
  if (copy != nullptr) {
    const zgeomline& g = asline(copy)->geom;
    // Only a remainder that still begins at the probe's start is free length; if the start was
    // clipped away, the probe is blocked at once and the result is 0.
    if (std::fabs(g.startx - probe.startx) <= kSame && std::fabs(g.starty - probe.starty) <= kSame) free = g.length;
  }
  idelitemlist_impl(&copy);
  return free;
}

// The points 2.5 w before and after the point's projection along the
// loop (cyclic: short of an end of the item, on the item beside it), and
// whether the loop turns sharply back between them.
struct zsidepoints {
  zcoord_tag before{0, 0}, after{0, 0};
  bool sharp = false;
};
zsidepoints sidepointsalong(const zcountertune& t, const zitem* loop, const zitem* item, float u) {
  const float reach = 2.5f * t.halfwidth;
  const zitem* prev = nullptr;
  const zitem* last = nullptr;
  for (const zitem* it = loop; it != nullptr; it = it->next) {
    if (it->next == item) prev = it;
    last = it;
  }
  // No item links to the first one of the chain, so the last item stands before it.
  if (prev == nullptr) prev = last;
  const zitem* next = item->next != nullptr ? item->next : loop;
  const zgeomline& g = asline(item)->geom;
  auto lineof = [](const zitem* it) { return it != nullptr && it->type == ITEM_LINE; };
  auto sharp = [&](const zitem* a, const zitem* b) {
    if (!lineof(a) || !lineof(b)) return false;
    const zcoord_tag ta = tangentat(asline(a)->geom, false), tb = tangentat(asline(b)->geom, true);
    // A cosine below -0.9 means a turn of more than about 154 degrees, nearly a reversal. Joints
    // with an arc never count as sharp.
    return ta.x * tb.x + ta.y * tb.y < -0.9f;
  };
  zsidepoints out;
  // With a half width of 1 the reach is 2.5; at u = 1 the point behind lies 1.5 back from the end
  // of the previous line. When the neighbour is not a line, the point is clamped to this item's
  // own end instead.
  if (u >= reach || !lineof(prev)) {
    ipointonline_impl(&g, std::max(0.0f, u - reach), &out.before);
  } else {
    const zgeomline& pg = asline(prev)->geom;
    ipointonline_impl(&pg, std::max(0.0f, pg.length - (reach - u)), &out.before);
    out.sharp = sharp(prev, item);
  }
  if (u + reach <= g.length || !lineof(next)) {
    ipointonline_impl(&g, std::min(g.length, u + reach), &out.after);
  } else {
    const zgeomline& ng = asline(next)->geom;
    ipointonline_impl(&ng, std::min(ng.length, reach - (g.length - u)), &out.after);
    out.sharp = out.sharp || sharp(item, next);
  }
  return out;
}

// How the probe meets the channel outline: 0 no effect, 1 a taper or cap,
// 2 a side, 3 through and out again; t the distance along the probe.
int probecrease(const zcountertune& t, const zitem* loop, const zitem* item, const zgeomline& probe, const zcreaseloop& e,
                float* along) {
  const zcoord_tag p{probe.startx, probe.starty};
  // Results 2 and 3 search for the place where the probe meets the channel; any other result takes
  // the channel to begin at the point itself, with a distance of 0.
  const int inside = pointinlooptest(p, e.channeltree, kSame);
  if (inside == 2 || inside == 3) {
    float best = kFar, farthest = -1;
    int index = -1, k = 0;
    for (const zitem* o = e.channel; o != nullptr; o = o->next, ++k) {
      int16_t count = 0;
      zcoord_tag p1{0, 0}, p2{0, 0};
      iintersect_impl(&probe, &asline(o)->geom, &count, &p1, &p2);
      for (int j = 0; j < count && j < 2; ++j) {
        const float d = dist(p, j == 0 ? p1 : p2);
        farthest = std::max(farthest, d);
        if (d < best) {
          best = d;
          index = k;
        }
      }
    }
    if (index < 0) {
      *along = probe.length;
      return 0;
    }
    *along = best;
    // A joint of two outline items met by the probe is one crossing, not two.
    if (farthest > best + kSame) return 3;
    // This relies on the order in which the channel outline is built: its items 0 and 3 are the
    // sides, the others the ends.
    return index == 0 || index == 3 ? 2 : 1;
  }
  *along = 0;
  if (asline(item)->typecode == 13) {
    // A probe item stands for the loop item that starts where it does.
    const zitem* real = nullptr;
    for (const zitem* it = loop; it != nullptr && real == nullptr; it = it->next)
      if (it->type == ITEM_LINE && std::fabs(asline(it)->geom.startx - asline(item)->geom.startx) <= kSame &&
          std::fabs(asline(it)->geom.starty - asline(item)->geom.starty) <= kSame)
        real = it;
    if (real == nullptr) return 2;
    item = real;
  }
  zitem* rest = newlinexy(probe.startx, probe.starty, probe.endx, probe.endy);
  clipitemsbyloops(e.channel, nullptr, false, false, 0, false, &rest);
  const bool left = rest != nullptr;
  idelitemlist_impl(&rest);
  // Nothing of the probe is left outside the channel, so it counts as meeting a side.
  if (!left) return 2;
  const zitem* f = e.crease;
  const zgeomline& fg = asline(f)->geom;
  zcoord_tag foot{0, 0};
  float pos = 0;
  footon(f, p, &foot, &pos);
  const bool nearend = pos <= 1 || pos >= fg.length - 1;
  zcoord_tag ref = foot;
  // Within 1 unit of a crease end the foot says little about where the crease lies, so the
  // direction is taken to its middle.
  if (nearend) ipointonline_impl(&fg, fg.length / 2, &ref);
  const float ul = dist(ref, p);
  const zcoord_tag u = ul > 0 ? zcoord_tag{(ref.x - p.x) / ul, (ref.y - p.y) / ul} : zcoord_tag{0, 0};
  const zcoord_tag v{probe.endx - probe.startx, probe.endy - probe.starty};
  const float uv = u.x * v.x + u.y * v.y;
  // uv is the probe length times the cosine between probe and crease direction. Near an end, any
  // heading not away from the crease gives 3; elsewhere the limit is -0.2, about 101 degrees. A
  // point lying on ref has u = 0 and so gives 3 as well.
  if (nearend ? uv >= 0 : uv >= -0.2f * probe.length) return 3;
  zcoord_tag foot2{0, 0};
  float u2 = 0;
  footon(item, p, &foot2, &u2);
  const zsidepoints side = sidepointsalong(t, loop, item, u2);
  if (side.sharp) return 2;
  // Near a crease end the probe is free of the crease only when it leaves
  // between the loop's two side directions with the crease outside them:
  // turning counter-clockwise from the point behind, the directions to the
  // points 1 from either crease end come before the probe, and from the
  // probe on, they come before the point ahead.
  if (nearend) {
    zcoord_tag a{0, 0}, b{0, 0};
    // The clamps keep both points on a crease shorter than 1.
    ipointonline_impl(&fg, std::min(1.0f, fg.length), &a);
    ipointonline_impl(&fg, std::max(0.0f, fg.length - 1), &b);
    const zcoord_tag q{probe.endx, probe.endy};
    const float fromback = angleat(side.before, p, q), toahead = angleat(q, p, side.after);
    bool between = true;
    for (const zcoord_tag& x : {a, b})
      between = between && fromback > angleat(side.before, p, x) && toahead > angleat(x, p, side.after);
    if (!between) return 2;
  }
  *along = probe.length;
  return 0;
}

}  // namespace

// A reused record is reset in full, so no link or class of its former use survives. The caller
// returns it through freeoffsetpoints.
zoffsetpoint* newoffsetpoint() {
  zoffsetpoint* p = nullptr;
  if (!pool().empty()) {
    p = pool().back();
    pool().pop_back();
  } else {
    p = new zoffsetpoint;
  }
  *p = zoffsetpoint{};
  ++gissued;
  return p;
}

// Takes the whole chain and clears the caller's pointer; the records may be issued again at once,
// so no other pointer into the chain may be used afterwards.
void freeoffsetpoints(zoffsetpoint** list) {
  zoffsetpoint* p = *list;
  *list = nullptr;
  while (p != nullptr) {
    zoffsetpoint* next = p->next;
    pool().push_back(p);
    --gissued;
    p = next;
  }
}

// Counts the records in use, not those waiting in the free list.
int pooledoffsetpoints() { return gissued; }

// The counter-clockwise angle at v from the arm to u to the arm to w, from 0 up to 2 pi. With v at
// the origin, u = (1,0) and w = (0,-1), cross is -1 and dot 0, giving 3/2 pi.
float angleat(zcoord_tag u, zcoord_tag v, zcoord_tag w) {
  const float ax = u.x - v.x, ay = u.y - v.y, bx = w.x - v.x, by = w.y - v.y;
  const float cross = ax * by - ay * bx;
  const float dot = ax * bx + ay * by;
  // An arm without length has no direction; a right angle is returned for it.
  if (std::fabs(cross) < 1e-6f && std::fabs(dot) < 1e-6f) return static_cast<float>(M_PI) / 2;
  // Collinear arms are settled here, since a tiny negative cross would otherwise turn an angle of
  // 0 into nearly 2 pi.
  if (std::fabs(cross) < 1e-5f) return dot > 0 ? 0.0f : static_cast<float>(M_PI);
  double a = std::atan2(cross, dot);
  if (a < 0) a += 2 * M_PI;
  return static_cast<float>(a);
}

// Sends a probe of length cutoffset along the unit normal n, lets each nearby crease propose an
// offset and keeps the smallest, then shortens the result at crease ends. pt->point must be set
// beforehand; the offset, offset point, class, limited flag and clearance are written here.
void counteroffsetpoint(const zcountertune& t, const zitem* loop, const zitem* item, zoffsetpoint* pt,
                        zcoord_tag n) {
  const float c = t.cutoffset, w = t.halfwidth, r = t.creaseoffset;
  const zcoord_tag p = pt->point;
  float best = kFar;
  pt->limited = 0;
  pt->cls = 0;
  pt->clearance = kFar;
  zgeomline probe{};
  const zcoord_tag q = add(p, n, c);
  makegeomline(&p, &q, &probe);
  std::vector<const zcreaseloop*> near;
  creaseloopsnear(t, zsize_tag{p.x, p.x, p.y, p.y}, c, &near);
  for (const zcreaseloop* e : near) {
    if (!boxesnear(e->box, p, c)) continue;
    float along = 0;
    int code = probecrease(t, loop, item, probe, *e, &along);
    if (code == 0) continue;
    const zitem* f = e->crease;
    const zgeomline& fg = asline(f)->geom;
    zcoord_tag foot{0, 0};
    float pos = 0;
    footon(f, p, &foot, &pos);
    float value = kFar;
    if (pointinlooptest(p, e->zonetree, kSame) == 1) {
      value = 0;
    } else {
      // m is the distance to the nearer crease end and decides below how far the channel still
      // counts.
      const zcoord_tag ref = pos < fg.length / 2 ? zcoord_tag{fg.startx, fg.starty} : zcoord_tag{fg.endx, fg.endy};
      const float m = dist(p, ref);
      const float free = probefreelength(probe, e->zone);
      // What remains between the place where the channel begins to count and the zone.
      float qq = free - along;
      if (qq <= 0 && code < 2 && c / 2 > free) {
        pt->cls = 2;
        value = free;
      } else {
        // The zone cuts the probe short, so the crossing is treated as a side whatever it was.
        if (free < c - kSame) code = 2;
        if (m <= w) {
          value = along;
        } else if (code == 1) {
          // On a taper the share of qq grows with m. With cosangle 1, slope 1, w = 1, r = 5, m =
          // 3, qq = 4 and along = 2, the value is 2/4 * 4 + 2 = 4. When r hardly exceeds w the
          // division is avoided and the offset ends at the channel.
          value = r - w > kSame ? (t.cosangle * m - w) / (r - w) * t.slope * qq + along : along;
        } else {
          if (code > 1 && along <= 0 && m <= free) {
            // Eases the offset in near a crease end: with w = 1 and m = 2.5, a side keeps 1.5/3,
            // half of qq. For code 3 and r = 5 it is 1.5/5. Ratios outside 0 to 1 leave qq whole.
            const float ratio = code == 2 ? (m - w) / (3 * w) : (r > 0 ? (m - w) / r : 0);
            if (ratio > 0 && ratio < 1) qq *= ratio;
          }
          value = t.comfac * qq + along;
        }
      }
    }
    // Without this test a value of minus infinity would win the minimum.
    if (!std::isfinite(value)) continue;
    if (value < best) {
      best = value;
      // best is raised to the minimum at once, so a later crease replaces the clearance only if
      // its own value lies below that minimum too.
      if (best < t.minoffset) {
        best = t.minoffset;
        pt->cls = 1;
      }
      pt->offsetpoint = add(p, n, best);
      pt->clearance = dist(pt->offsetpoint, foot);
      pt->limited = 1;
    }
  }
  if (pt->limited == 0) {
    best = c;
    pt->offsetpoint = add(p, n, c);
  }
  // Second pass: the crease end lines may shorten the offset further, but not below minoffset.
  if (best > t.minoffset) {
    const float reach = std::max(best - t.endclearance, t.endclearance);
    bool cut = false;
    zgeomline ray{};
    const zcoord_tag o = pt->offsetpoint;
    makegeomline(&p, &o, &ray);
    for (const zitem* ce = t.creaseends; ce != nullptr; ce = ce->next) {
      if (ce->type != ITEM_LINE) continue;
      const zgeomline& g = asline(ce)->geom;
      if (std::fabs(g.centrex - o.x) > reach || std::fabs(g.centrey - o.y) > reach) continue;
      int16_t count = 0;
      zcoord_tag p1{0, 0}, p2{0, 0};
      iintersect_impl(&ray, &g, &count, &p1, &p2);
      float d = kFar;
      if (count > 0) d = dist(p, p1);
      if (count > 1) d = std::min(d, dist(p, p2));
      if (d < best) {
        best = d;
        cut = true;
      }
    }
    // cls stays as the crease pass left it, so a point shortened only here keeps class 0.
    if (cut) {
      best = std::max(best, t.minoffset);
      pt->offsetpoint = add(p, n, best);
      pt->limited = 1;
      pt->clearance = 2 * w;
    }
  }
  pt->offset = best;
}

void offsetpointat(const zcountertune& t, const zitem* loop, const zitem* item, float position, zoffsetpoint* p) {
  p->position = position;
  p->item = item;
  p->loop = loop;
  const zgeomline& g = asline(item)->geom;
  ipointonline_impl(&g, position, &p->point);
  const zcoord_tag rn = rightnormal(g, p->point);
  // The negated right normal points to the left of travel; for an arc of positive sweep that is
  // towards its centre.
  counteroffsetpoint(t, loop, item, p, zcoord_tag{-rn.x, -rn.y});
}

namespace {

// Halves the stretch between two neighbours on the same item until their spacing is fine enough.
// The test looks at the spacing and the clearances, not at the difference of the offsets.
void refinepair(const zcountertune& t, zoffsetpoint* a, zoffsetpoint* b, int depth, int* budget) {
  const zgeomline& g = asline(a->item)->geom;
  float limit = t.cutoffset;
  if (a->limited != 0 || b->limited != 0) {
    const float clear = 0.3f * std::min(a->clearance, b->clearance);
    // With a half width of 1, a cutoffset of 3 and a smaller clearance of 5, the limit is 1.5;
    // with a clearance of 0.5 it is the floor of 0.35.
    limit = 0.35f * t.halfwidth > clear ? 0.35f * t.halfwidth : std::min(t.cutoffset, clear);
  }
  const float span = b->position - a->position;
  // Arcs must also keep to half their radius, though never finer than 0.5 for this reason: at
  // radius 4 a span over 2 is split.
  if (span <= limit && !(g.radius > 0 && span > std::max(0.5f, g.radius / 2))) return;
  // Written as a negation so that a span that is not a number also ends the halving.
  if (depth >= kMaxDepth || *budget <= 0 || !(span > 1e-3f)) return;
  --*budget;
  zoffsetpoint* m = newoffsetpoint();
  // The new point is linked in before the recursion, which inserts further points on either side
  // of it and keeps the chain ordered by position.
  m->next = b;
  a->next = m;
  offsetpointat(t, a->loop, a->item, (a->position + b->position) / 2, m);
  refinepair(t, a, m, depth + 1, budget);
  refinepair(t, m, b, depth + 1, budget);
}

}  // namespace

void refineoffsetpoints(const zcountertune& t, zoffsetpoint* first) {
  int budget = kMaxPoints;
  for (zoffsetpoint* a = first; a != nullptr && a->next != nullptr;) {
    zoffsetpoint* b = a->next;
    refinepair(t, a, b, 0, &budget);
    // Goes on from the old neighbour, because the points inserted between are already settled.
    a = b;
  }
}

// Returns the offset of one item as a chain owned by the caller, or null when the item, or the
// chord that replaces it, is too short; start and end then both hold the item's start. A gap of 1
// tells that an arc was replaced by its chord.
zitem* counteritemoffset(const zcountertune& t, const zitem* loop, const zitem* item, uint8_t* gap,
                         zcoord_tag* start, zcoord_tag* end) {
  *gap = 0;
  const zgeomline& src = asline(item)->geom;
  *start = zcoord_tag{src.startx, src.starty};
  *end = *start;
  if (!(src.length >= kSame) || !std::isfinite(src.length)) return nullptr;
  zitem* work = icopyitem_impl(item);
  work->next = item->next;  // the loop neighbours stay reachable
  zoffsetpoint* a = newoffsetpoint();
  zoffsetpoint* b = newoffsetpoint();
  a->next = b;
  offsetpointat(t, loop, item, 0, a);
  offsetpointat(t, loop, item, src.length, b);
  zgeomline& g = asline(work)->geom;
  const zitem* basis = item;
  // Such an arc is offset towards its centre. With radius 2 and an offset of 3 the points would
  // pass the centre and the arc would turn inside out, so its chord is used.
  if (g.radius > 0 && g.sweep > 0 && (a->offset > g.radius - kSame || b->offset > g.radius - kSame)) {
    const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
    makegeomline(&s, &e, &g);
    *gap = 1;
    if (g.length < kSame) {
      freeoffsetpoints(&a);
      work->next = nullptr;
      ideleteitem_impl(&work);
      return nullptr;
    }
    basis = work;
    // Both ends are computed again on the chord: refinement reads the geometry from the points'
    // item, and the arc's positions do not fit the chord.
    offsetpointat(t, loop, work, 0, a);
    offsetpointat(t, loop, work, g.length, b);
  }
  *start = a->offsetpoint;
  *end = b->offsetpoint;
  refineoffsetpoints(t, a);
  zitem* pieces = nullptr;
  zitem* piecetail = nullptr;
  const bool straight = asline(basis)->geom.radius < 0;
  for (zoffsetpoint* p = a; p != nullptr && p->next != nullptr; p = p->next) {
    const zoffsetpoint* q = p->next;
    zitem* piece = icopyitem_impl(basis);
    piece->next = nullptr;
    setitembridges(nullptr, piece);
    asline(piece)->bridgeset = 0;
    zgeomline& pg = asline(piece)->geom;
    const zcoord_tag ps = p->offsetpoint, pe = q->offsetpoint;
    // Offsets that differ cannot lie on one concentric arc, so that piece becomes a line. Equal
    // ones keep the copied centre: radius 10 with an offset of 2 towards the centre gives radius
    // 8.
    if (straight || std::fabs(p->offset - q->offset) > kSame) {
      makegeomline(&ps, &pe, &pg);
    } else {
      pg.startx = ps.x;
      pg.starty = ps.y;
      pg.endx = pe.x;
      pg.endy = pe.y;
      pg.radius = dist(ps, zcoord_tag{pg.centrex, pg.centrey});
      fixarccentre(&pg);
    }
    // One end of class 0 is enough for typecode 103; 102 needs both ends classed, and class 2 at
    // either end then takes precedence for the pointage.
    if (p->cls == 0 || q->cls == 0) {
      asline(piece)->typecode = 103;
      asline(piece)->pointage = 4;
    } else {
      asline(piece)->typecode = 102;
      asline(piece)->pointage = (p->cls == 2 || q->cls == 2) ? 2 : 3;
    }
    appenditemtail(piece, &pieces, &piecetail);
  }
  freeoffsetpoints(&a);
  // The link was borrowed from the loop and is cut before the copy is deleted.
  work->next = nullptr;
  ideleteitem_impl(&work);
  if (pieces != nullptr) mergechain(pieces, 0, kSame);
  return pieces;
}
