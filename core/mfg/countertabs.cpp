// Tabs at long crease ends: the tab outline over each side of a crease end,
// and the room that the counter outline makes for it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

namespace {

// Points closer than this count as the same point, and tab pieces shorter than this are dropped.
constexpr float kSame = 0.005f;
constexpr float kPi = 3.14159265f;

zcoord_tag startof(const zitem* it) { return zcoord_tag{asline(it)->geom.startx, asline(it)->geom.starty}; }
zcoord_tag endof(const zitem* it) { return zcoord_tag{asline(it)->geom.endx, asline(it)->geom.endy}; }
float dist(zcoord_tag a, zcoord_tag b) { return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y)); }
zcoord_tag add(zcoord_tag p, zcoord_tag d, float s) { return zcoord_tag{p.x + s * d.x, p.y + s * d.y}; }

// Makes a plain piece, rule type 103 with pointage 4. Nothing else holds the new item, so the
// caller must put it in a list or delete it.
zitem* piece(zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = 103;
  l->pointage = 4;
  return l;
}

// The arc about c from a to b turning counter-clockwise or clockwise.
zitem* arcpiece(zcoord_tag c, zcoord_tag a, zcoord_tag b, bool ccw) {
  // The radius comes from a alone, so b must lie on the same circle about c. With a at 0 degrees
  // and b at 90 degrees the sweep is +90 counter-clockwise and -270 clockwise; equal angles give a
  // full turn, not zero.
  zitem* it = piece(a, b);
  zgeomline& g = asline(it)->geom;
  g.centrex = c.x;
  g.centrey = c.y;
  g.radius = dist(a, c);
  double sweep = std::atan2(b.y - c.y, b.x - c.x) - std::atan2(a.y - c.y, a.x - c.x);
  if (ccw) {
    while (sweep <= 0) sweep += 2 * M_PI;
  } else {
    while (sweep >= 0) sweep -= 2 * M_PI;
  }
  g.sweep = static_cast<float>(sweep);
  g.length = static_cast<float>(std::fabs(sweep) * g.radius);
  return it;
}

// An arc scaled by k about a point.
void scaleabout(zgeomline* g, zcoord_tag o, float k) {
  // Every point moves along its ray from o, so the angles and therefore the sweep stay as they
  // are. The radius is scaled only when positive, because a line has none.
  auto sc = [&](float* x, float* y) {
    *x = o.x + k * (*x - o.x);
    *y = o.y + k * (*y - o.y);
  };
  sc(&g->startx, &g->starty);
  sc(&g->endx, &g->endy);
  sc(&g->centrex, &g->centrey);
  if (g->radius > 0) g->radius *= k;
  g->length *= k;
}

// Moves the items of add to the end of the list one at a time. The next pointer is read and
// cleared first, so that each item goes in alone; afterwards the items belong to the list.
void appendall(zitem** list, zitem* add) {
  while (add != nullptr) {
    zitem* next = add->next;
    add->next = nullptr;
    appenditem(list, add);
    add = next;
  }
}

// Largest distance by which a start or end point lies behind a, measured against the unit
// direction u. Points at -0.7 and 3 give 0.7; with no point behind a the result is 0.
float reachbefore(const zitem* tabs, zcoord_tag a, zcoord_tag u) {
  float lo = 0;
  for (const zitem* it = tabs; it != nullptr; it = it->next)
    for (zcoord_tag p : {startof(it), endof(it)}) lo = std::min(lo, (p.x - a.x) * u.x + (p.y - a.y) * u.y);
  return -lo;
}

}  // namespace

// Builds the tab on the left of a to b and appends it to tabs; calling again with a and b swapped
// gives the other side. The outline runs from lb over the apex to la and then to ra. Mode 1 closes
// the near end with a straight line, while other modes close it with an arc and put a base line in
// bases.
void tabshape(const zcountertune& t, zcoord_tag a, zcoord_tag b, float angle, float depth, int mode, bool bridge,
              zitem** tabs, zitem** bases) {
  const float v = t.halfwidth;
  const float len = dist(a, b);
  const zcoord_tag u = len < kSame ? zcoord_tag{0, 0} : zcoord_tag{(b.x - a.x) / len, (b.y - a.y) / len};
  const zcoord_tag left{-u.y, u.x};
  zcoord_tag ai = a, bi = b;
  if (mode == 0) {
    // At most 40 percent is taken off at each end, so a fifth of the length is left at least:
    // length 10 with peroff 6 gives 4 at each end and 2 between them.
    const float in = std::min(t.peroff, 0.4f * len);
    ai = add(a, u, in);
    bi = add(b, u, -in);
  }
  const zcoord_tag lb = add(bi, left, v), la = add(ai, left, v), ra = add(ai, left, -v);
  const float half = dist(ai, bi) / 2;
  const float sn = std::sin(angle);
  // The cotangent grows without bound as the sine nears zero, so 100 stands in for it there.
  const float cot = sn < 0.01f ? 100.0f : std::cos(angle) / sn;
  const zcoord_tag mid{(lb.x + la.x) / 2, (lb.y + la.y) / 2};
  zitem* out = nullptr;
  if (half > kSame) {
    // The centre lies half * cot from the middle of the chord, which makes the angle set the
    // height. At 90 degrees the centre is on the chord and the arc is a half circle of height
    // half; at 45 degrees with half 1 the height is 1 + 1.414 = 2.414.
    const zcoord_tag centre = add(mid, left, half * cot);
    zitem* main = arcpiece(centre, lb, la, true);
    // Depth limit: a tab deeper than the crease allows gets a flat bottom.
    zcoord_tag apex{0, 0};
    const zgeomline& mg = asline(main)->geom;
    ipointonline_impl(&mg, mg.length / 2, &apex);
    const float h = dist(mid, apex);
    // Depth is measured from the crease end itself, but the arc starts v away from it, so only
    // depth - v is left for the arc. Each half shrinks about its own foot, which keeps lb and la
    // in place. With h 2.414 and depth - v 1, k is 0.414 and the shrunken apexes end up 1.17
    // apart, joined by the flat bottom.
    if (h > depth - v + kSame && h > 0) {
      const float k = std::max(0.0f, depth - v) / h;
      zitem* first = piece(lb, apex);
      // Both halves start as copies of the whole arc, then one gets the apex as its end and the
      // other as its start. The lengths must be computed again before scaling, which only
      // multiplies them.
      asline(first)->geom = mg;
      setgeomlineend(1, &apex, &asline(first)->geom);
      calcgeomlength(&asline(first)->geom);
      zitem* second = piece(apex, la);
      asline(second)->geom = mg;
      setgeomlineend(2, &apex, &asline(second)->geom);
      calcgeomlength(&asline(second)->geom);
      scaleabout(&asline(first)->geom, lb, k);
      scaleabout(&asline(second)->geom, la, k);
      // With depth at or below v the factor is 0 and both halves shrink to points. They become
      // zero-length lines here, which deleteshortitems can drop below.
      for (zitem* hp : {first, second})
        if (dist(startof(hp), endof(hp)) < kSame) {
          const zcoord_tag p = startof(hp);
          makegeomline(&p, &p, &asline(hp)->geom);
        }
      const zcoord_tag b0 = endof(first), b1 = startof(second);
      appenditem(&out, first);
      const float bottom = dist(b0, b1);
      // The bridge is an opening in the middle of the flat bottom: bottom 5 and tbriw 1 give two
      // pieces of 2 with 1 left open. The margin of 0.01 keeps each piece longer than kSame.
      if (bridge && bottom > t.tbriw + 0.01f) {
        const zcoord_tag d{(b1.x - b0.x) / bottom, (b1.y - b0.y) / bottom};
        const float gap = (bottom - t.tbriw) / 2;
        appenditem(&out, piece(b0, add(b0, d, gap)));
        appenditem(&out, piece(add(b0, d, gap + t.tbriw), b1));
      } else {
        appenditem(&out, piece(b0, b1));
      }
      appenditem(&out, second);
      // mg refers to the geometry inside main, so main can go only after both halves have been
      // copied from it.
      ideleteitem_impl(&main);
    } else {
      appenditem(&out, main);
    }
  }
  if (mode == 1) {
    appenditem(&out, piece(la, ra));
  } else {
    // The base crosses the crease at the original a, not at the shortened ai. It goes to its own
    // list, so the loop below does not turn its rule type 102 into 103.
    zitem* base = piece(add(a, left, v), add(a, left, -v));
    asline(base)->typecode = 102;
    appenditem(bases, base);
    // This arc bulges by v towards the other end. It is drawn only when the shortened length is at
    // least 2 v, so the arcs from the two ends do not cross.
    if (2 * half >= 2 * v) appenditem(&out, arcpiece(ai, la, ra, false));
  }
  for (zitem* it = out; it != nullptr; it = it->next) {
    asline(it)->typecode = 103;
    asline(it)->pointage = 4;
    asline(it)->bridgeset = 0;
  }
  int dropped = 0;
  deleteshortitems(&out, &dropped, kSame);
  appendall(tabs, out);
}

// Draws the tabs on both sides of one long crease end. The ends are first moved by cendcb; when
// final is set, the angle is also opened where a neighbour on the same line leaves too little
// room. An end shorter than kSame gives no tab.
void creaseendtab(const zcountertune& t, const zitem* previous, const zitem* next, const zitem* end, int mode,
                  bool final, zitem** tabs, zitem** bases) {
  const zcoord_tag a = startof(end), b = endof(end);
  const float len = dist(a, b);
  if (len < kSame) return;
  const zcoord_tag u{(b.x - a.x) / len, (b.y - a.y) / len};
  // A negative cendcb shortens the tab line and a positive one lengthens it: on length 10, -0.5
  // gives 9 and 0.5 gives 11. The cap just under half the length stops the two ends from passing
  // each other.
  const float e = std::min(len / 2 - kSame, -t.cendcb);
  const zcoord_tag ai = add(a, u, e), bi = add(b, u, -e);
  const float depth = tabdepth(t, end);
  float angle = t.btcang;
  // The comparisons are negated so that a value that is not a number fails them too and becomes a
  // right angle.
  if (!(angle > 0.01f) || !(angle < kPi)) angle = kPi / 2;
  // The gap to a neighbour crease end lying on the same line.
  float gap = 1e30f;
  auto online = [&](zcoord_tag p, float* along) {
    const float s = (p.x - a.x) * u.x + (p.y - a.y) * u.y;
    const float d = std::fabs((p.x - a.x) * -u.y + (p.y - a.y) * u.x);
    *along = s;
    return d <= 0.1f;
  };
  float s = 0;
  // Previous must end before a and next must start beyond b, so the list order has to follow the
  // direction of the crease. The smaller of the two gaps counts.
  if (previous != nullptr && online(endof(previous), &s) && s < 0) gap = std::min(gap, -s);
  if (next != nullptr && online(startof(next), &s) && s > len) gap = std::min(gap, s - len);
  if (gap < 1e29f && final && angle < kPi / 2) {
    // Each neighbour may use half of what btminc leaves of the gap. The reach is measured from ai,
    // already e inside a, so e is added: gap 3, btminc 1 and e 0.5 allow 1.5.
    const float allowance = (gap - t.btminc) / 2 + e;
    // Builds a trial tab in a local frame with ai at the origin, measures it and frees both lists,
    // so nothing reaches tabs or bases.
    auto reach = [&](float an) {
      zitem* probe = nullptr;
      zitem* pb = nullptr;
      tabshape(t, zcoord_tag{0, 0}, zcoord_tag{dist(ai, bi), 0}, an, depth, 1, false, &probe, &pb);
      const float r = reachbefore(probe, zcoord_tag{0, 0}, zcoord_tag{1, 0});
      idelitemlist_impl(&probe);
      idelitemlist_impl(&pb);
      return r;
    };
    if (reach(angle) > allowance) {
      // The step that falls below the resolution is still taken.
      float step = (kPi / 2 - angle) / 2;
      // Halving search between the set angle and a right angle: from 45 degrees the first step
      // leads to 67.5, the next to 56.25 or 78.75. The steps add up to less than the whole
      // distance, so 90 degrees is not passed.
      for (int k = 0; k < 40; ++k) {
        angle += reach(angle) > allowance ? step : -step;
        if (step < 0.0025f) break;
        step /= 2;
      }
    }
  }
  // The swapped ends of the second call put its tab on the right of the crease. Only the first
  // side can get a bridge.
  tabshape(t, ai, bi, angle, depth, mode, t.tbribt != 0 && final, tabs, bases);
  tabshape(t, bi, ai, angle, depth, mode, false, tabs, bases);
}

// Pushes the joints of the loop near one crease end away from it to make room for the tab, then
// stores the depth reached on the crease end when it is less than tabdepth gives. The item must be
// in the loop, since the search for its position has no other stop.
void cuttab(zcountertune& t, zitemtree* guard, zitem** loop, zitem* end, float lo, float hi, float reach, zitem* item,
            bool* applied) {
  const float v = t.halfwidth;
  const zcoord_tag a = startof(end), b = endof(end);
  const float len = dist(a, b);
  if (len < kSame || *loop == nullptr) return;
  const zcoord_tag u{(b.x - a.x) / len, (b.y - a.y) / len};
  auto frame = [&](zcoord_tag p, float* s, float* d) {
    *s = (p.x - a.x) * u.x + (p.y - a.y) * u.y;
    *d = (p.x - a.x) * -u.y + (p.y - a.y) * u.x;
  };
  float room = reach;
  // The run of plain pieces around it whose joints lie within the reach.
  std::vector<zitem*> ring;
  for (zitem* it = *loop; it != nullptr; it = it->next) ring.push_back(it);
  const size_t n = ring.size();
  size_t at = 0;
  while (ring[at] != item) ++at;
  // Going backwards the shared joint is the neighbour's end, going forwards its start. Pieces of
  // another rule type stop the run and keep their place.
  auto joins = [&](const zitem* it, bool byend) {
    if (asline(it)->typecode != 103) return false;
    float s1 = 0, d1 = 0;
    frame(byend ? endof(it) : startof(it), &s1, &d1);
    return std::fabs(d1) < reach && s1 > lo && s1 < hi;
  };
  // The loop is closed: a run may go on across the list's first item.
  const bool isring = n > 2 && dist(endof(ring[n - 1]), startof(ring[0])) < kSame;
  // With 5 items in a ring, the one after index 4 is 0 and the one before 0 is 4; in an open list
  // both give -1 and end the run.
  auto wrapped = [&](size_t k, bool forward) -> long {
    const long i = static_cast<long>(k) + (forward ? 1 : -1);
    if (isring) return (i + static_cast<long>(n)) % static_cast<long>(n);
    return i < 0 || i >= static_cast<long>(n) ? -1 : i;
  };
  size_t back = 0, ahead = 0;
  // The bound on back + ahead keeps a run that goes right round the loop from counting a piece
  // twice.
  for (size_t p = at; back + ahead + 1 < n; ++back) {
    const long q = wrapped(p, false);
    if (q < 0 || !joins(ring[static_cast<size_t>(q)], true)) break;
    p = static_cast<size_t>(q);
  }
  for (size_t p = at; back + ahead + 1 < n; ++ahead) {
    const long q = wrapped(p, true);
    if (q < 0 || !joins(ring[static_cast<size_t>(q)], false)) break;
    p = static_cast<size_t>(q);
  }
  // n is added before back is taken off because the type is unsigned: n 6, at 1 and back 3 give 4.
  const size_t first = (at + n - back) % n;
  // A run of back + ahead + 1 pieces has back + ahead inner joints. Only these move; the two outer
  // ends stay where the rest of the loop meets them.
  for (size_t j = 0; j < back + ahead; ++j) {
    const size_t k = (first + j) % n;
    zitem* it = ring[k];
    const zcoord_tag x = endof(it);
    float s = 0, d = 0;
    frame(x, &s, &d);
    const zcoord_tag f = add(a, u, s);
    const float r0 = dist(x, f);
    // A joint on the crease line has no side to be pushed to, and the direction below would divide
    // by zero.
    if (r0 < kSame) continue;
    const zcoord_tag dir{(x.x - f.x) / r0, (x.y - f.y) / r0};
    // A joint beyond the crease end may pass a guard line by 0.3 of its overshoot: 2 before the
    // start gives 0.6, so a guard 4 away limits l to 4.6.
    const float over = s < 0 ? 0.3f * -s : (s > len ? 0.3f * (s - len) : 0);
    float l = 0.5f * std::fabs(reach - r0) + reach + t.btminc + t.taperallow;
    if (guard != nullptr) {
      zgeomline ray{};
      const zcoord_tag end2 = add(f, dir, l);
      makegeomline(&f, &end2, &ray);
      zitem* scan = nullptr;
      gettreeitems(guard, &scan);
      for (const zitem* o = scan; o != nullptr; o = o->next) {
        if (o->type != ITEM_LINE) continue;
        int16_t count = 0;
        zcoord_tag p1{0, 0}, p2{0, 0};
        iintersect_impl(&ray, &asline(o)->geom, &count, &p1, &p2);
        for (int h = 0; h < count && h < 2; ++h) {
          const float q = dist(f, h == 0 ? p1 : p2);
          if (q + over < l) l = q + over;
        }
      }
    }
    // Goes two thirds of the way from r0 to the limit: r0 3, l 7 and no taper allowance give 5.67.
    float lp = (2 * (l - t.taperallow) + r0) / 3;
    // A joint close to the crease line moves less. With r0 1, v 0.5 and reach 5, fr is 0.54, so
    // only 54 percent of the shift is made.
    const float fr = reach > 0 ? (2.2f * r0 + v) / reach : 1;
    if (fr < 1) lp = (1 - fr) * r0 + fr * lp;
    // A guard nearer than the joint would pull it inwards; it then stays where it is.
    lp = std::max(lp, r0);
    const zcoord_tag moved = add(f, dir, lp);
    const zcoord_tag s0 = startof(it);
    // Both pieces at the joint become straight lines to the same new point, which keeps the loop
    // joined. The start is read here and not earlier, because the previous round may have moved
    // it.
    makegeomline(&s0, &moved, &asline(it)->geom);
    zitem* nx = ring[(k + 1) % n];
    const zcoord_tag e1 = endof(nx);
    makegeomline(&moved, &e1, &asline(nx)->geom);
    *applied = true;
    room = std::min(room, over > 0 ? 0.81f * lp + 0.19f * r0 : lp);
  }
  const float rp = std::max(room - t.btminc, v);
  if (rp < tabdepth(t, end) && t.btcoff > 0) {
    // The depth is stored in 255ths of btcoff: rp 2 with btcoff 5 gives 102. Adding 0.1 keeps a
    // result that rounding left just under a whole number from losing one.
    const float flag = std::floor(rp * 255 / t.btcoff + 0.1f);
    asline(end)->bridgeset = static_cast<uint8_t>(std::clamp(flag, 0.0f, 255.0f));
  }
}

// Goes through the long crease ends, splits long loop pieces near each so that there are joints to
// move, and lets cuttab push them away on both sides. Returns true once a joint has been
// rewritten.
bool applycreaseendtabs(zcountertune& t, zitemtree* guard, zitem** loop) {
  bool applied = false;
  for (zitem* end = t.longends; end != nullptr && *loop != nullptr; end = end->next) {
    const zcoord_tag a = startof(end), b = endof(end);
    const float len = dist(a, b);
    if (len < kSame) continue;
    const zcoord_tag u{(b.x - a.x) / len, (b.y - a.y) / len};
    const float depth = tabdepth(t, end), reach = t.btminc + depth;
    // The tab's extent along the crease end, in its own frame.
    zitem* probe = nullptr;
    zitem* pb = nullptr;
    tabshape(t, zcoord_tag{0, 0}, zcoord_tag{len, 0}, t.btcang > 0.01f ? t.btcang : kPi / 2, depth, 1, false, &probe, &pb);
    float xmin = 0, xmax = len;
    for (const zitem* it = probe; it != nullptr; it = it->next)
      for (zcoord_tag p : {startof(it), endof(it)}) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
      }
    idelitemlist_impl(&probe);
    idelitemlist_impl(&pb);
    const float lo = xmin - t.btminc, hi = xmax + t.btminc, seg = 0.3f * (hi - lo);
    auto frame = [&](zcoord_tag p, float* s, float* d) {
      *s = (p.x - a.x) * u.x + (p.y - a.y) * u.y;
      *d = (p.x - a.x) * -u.y + (p.y - a.y) * u.x;
    };
    // Long plain pieces near the crease end (their boxes within the reach
    // of its box) are cut into shorter ones.
    const zsize_tag near{std::min(a.x, b.x) - reach, std::max(a.x, b.x) + reach, std::min(a.y, b.y) - reach,
                         std::max(a.y, b.y) + reach};
    for (zitem* it = *loop; it != nullptr; it = it->next) {
      if (asline(it)->typecode != 103 || !(asline(it)->geom.length > seg) || seg <= kSame) continue;
      zsize_tag box{};
      iitemextent_impl(it, &box);
      if (box.xmin > near.xmax || box.xmax < near.xmin || box.ymin > near.ymax || box.ymax < near.ymin) continue;
      // With lo -1 and hi 9, seg is 3, so a piece of length 10 gives 4 parts of 2.5.
      const int parts = std::min(1000, static_cast<int>(std::floor(asline(it)->geom.length / seg)) + 1);
      // The geometry is copied because the first part stays in this item and is shortened, while
      // the cut points are measured on the whole piece.
      const zgeomline g = asline(it)->geom;
      zitem* last = it;
      for (int k = 1; k < parts; ++k) {
        zcoord_tag p{0, 0};
        ipointonline_impl(&g, g.length * k / parts, &p);
        // Copied before last is shortened, so the copy still runs to the old end and needs only a
        // new start.
        zitem* c = icopyitem_impl(last);
        c->next = last->next;
        last->next = c;
        setgeomlineend(1, &p, &asline(last)->geom);
        calcgeomlength(&asline(last)->geom);
        setgeomlineend(2, &p, &asline(c)->geom);
        calcgeomlength(&asline(c)->geom);
        last = c;
      }
      // Carries on behind the new parts, which are short enough already.
      it = last;
    }
    // On each side the plain piece whose end lies nearest the crease end.
    zitem* nearest[2] = {nullptr, nullptr};
    float best[2] = {1e30f, 1e30f};
    for (zitem* it = *loop; it != nullptr; it = it->next) {
      if (asline(it)->typecode != 103) continue;
      float s1 = 0, d1 = 0;
      frame(endof(it), &s1, &d1);
      if (!(s1 > lo && s1 < hi)) continue;
      const int side = d1 >= 0 ? 0 : 1;
      if (std::fabs(d1) < best[side]) {
        best[side] = std::fabs(d1);
        nearest[side] = it;
      }
    }
    // cuttab changes geometry in place and frees no loop items, so the piece found for the second
    // side is still valid after the first.
    for (int side = 0; side < 2; ++side)
      if (nearest[side] != nullptr && best[side] < reach)
        cuttab(t, guard, loop, end, lo, hi, reach, nearest[side], &applied);
  }
  return applied;
}

void rebuildguardtree(const zcountertune& t, const zitem* guardcopies, bool withtabs, zitemtree** tree) {
  ideletetree_impl(tree);
  // Built from a fresh copy, so the tab pieces of an earlier call go with
  // the old tree.
  zitem* all = icopyitemlist_impl(guardcopies, nullptr);
  if (withtabs) {
    const zitem* prev = nullptr;
    for (const zitem* e = t.longends; e != nullptr; prev = e, e = e->next) {
      zitem* bases = nullptr;
      // Mode 1 without final gives closed tabs with the set angle and no bridges. Neighbours are
      // passed in list order.
      creaseendtab(t, prev, e->next, e, 1, false, &all, &bases);
      idelitemlist_impl(&bases);
    }
  }
  if (all != nullptr) treeadditems(nullptr, all, 0, tree);
}
