// The ends of counter runs, shaped where the creases end: cut where a
// crease end meets the run, trimmed where the run only runs alongside a
// crease, capped straight across the channel, or made a slot where the run
// turns back on itself.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Two points closer than this count as the same point, and an item shorter than this counts as
// having no length.
constexpr float kSame = 0.005f;
constexpr double kPi = 3.14159265358979;
constexpr int16_t kCut = 0;
// Steps pass their findings on through the typecode, overwriting the old value. The drop marks are
// written by markalongcrease and used up by dropmarkedends, the pins go from findhairpin to
// slotend, and the base marks go from slotend to roundslotbase.
constexpr int16_t kDropStart = 20, kDropEnd = 21, kPinA = 50, kPinB = 60, kBase = 30, kBaseEnd = 31;

zcoord_tag startof(const zitem* it) { return zcoord_tag{asline(it)->geom.startx, asline(it)->geom.starty}; }
zcoord_tag endof(const zitem* it) { return zcoord_tag{asline(it)->geom.endx, asline(it)->geom.endy}; }
float dist(zcoord_tag a, zcoord_tag b) { return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y)); }
int16_t typeof_(const zitem* it) { return asline(it)->typecode; }

// A vector too short to have a direction becomes the zero vector instead of being divided by
// almost nothing.
zcoord_tag unit(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  return l > 1e-9f ? zcoord_tag{v.x / l, v.y / l} : zcoord_tag{0, 0};
}

// Direction of travel at one end. A negative radius means a straight line; on an arc the spoke to
// the end is turned a quarter, left for a positive sweep. An arc about (0,0) starting at (1,0)
// with positive sweep therefore sets off along (0,1).
zcoord_tag dirat(const zitem* it, bool atstart) {
  const zgeomline& g = asline(it)->geom;
  if (g.radius < 0) return unit(zcoord_tag{g.endx - g.startx, g.endy - g.starty});
  const zcoord_tag p = atstart ? startof(it) : endof(it);
  const zcoord_tag r = unit(zcoord_tag{p.x - g.centrex, p.y - g.centrey});
  return g.sweep >= 0 ? zcoord_tag{-r.y, r.x} : zcoord_tag{r.y, -r.x};
}

double angleof(zcoord_tag v) { return std::atan2(v.y, v.x); }

// Brings an angle into (-pi, pi], so that 3 pi / 2 becomes -pi / 2 and differences of directions
// can be compared with a small tolerance.
double normpi(double a) {
  while (a > kPi) a -= 2 * kPi;
  while (a <= -kPi) a += 2 * kPi;
  return a;
}

// Distance to the segment (or to its nearer end when the foot falls
// outside it).
float segdist(zcoord_tag p, const zitem* it) {
  zcoord_tag foot{0, 0};
  // The distance starts out huge, so a projection that leaves it unset reads as far away and not
  // as touching.
  float pos = 0, d = 1e10f;
  projpointitem(p, it, &foot, &pos, &d);
  return d;
}

void straighten(zitem* it) {
  zgeomline& g = asline(it)->geom;
  // The ends are copied first because makegeomline writes into the geometry they are read from.
  const zcoord_tag s = startof(it), e = endof(it);
  makegeomline(&s, &e, &g);
}

// Moves one end and keeps the other. A line is rebuilt from its two ends, while an arc is adjusted
// and measured again. An arc that then sweeps more than 270 degrees is replaced by its chord, so
// callers can't count on an arc staying an arc.
void setend(zitem* it, bool atend, zcoord_tag p) {
  zgeomline& g = asline(it)->geom;
  if (g.radius < 0) {
    const zcoord_tag s = atend ? startof(it) : p, e = atend ? p : endof(it);
    makegeomline(&s, &e, &g);
    return;
  }
  setgeomlineend(atend ? 1 : 2, &p, &g);
  calcgeomlength(&g);
  if (std::fabs(g.sweep) > 1.5 * kPi) straighten(it);
}

// The item keeps the part up to p and the copy, which is returned, takes the rest. The copy has to
// be taken before the item is shortened, since it supplies the old end. It also inherits the
// typecode, so marks are best set after a split.
zitem* splitat(zitem* it, zcoord_tag p) {
  zitem* second = icopyitem_impl(it);
  second->next = it->next;
  it->next = second;
  setend(it, true, p);
  setend(second, false, p);
  return second;
}

// Deletes items from the head until upto becomes the head. With a null upto, or one that is not in
// the list, the list ends up empty.
void freeleading(zitem** list, zitem* upto) {
  while (*list != nullptr && *list != upto) {
    zitem* gone = *list;
    *list = gone->next;
    // Detached first, so that deleting this item cannot reach the ones still in the list.
    gone->next = nullptr;
    ideleteitem_impl(&gone);
  }
}

zitem* firstoftype(zitem* list, int16_t code) {
  for (zitem* it = list; it != nullptr; it = it->next)
    if (typeof_(it) == code) return it;
  return nullptr;
}

// Measures shared by the steps below: h is half of the widest channel plus the join gap, v is the
// half width. The creases are copies owned by makerunends, which deletes them after the last run;
// the steps only read them.
struct zends {
  float h = 0, v = 0;
  std::vector<zitem*> creases;
};

// Looks from the head for the first item that a crease end projects onto within h, and takes the
// foot nearest the item's start. The item ending there is marked kCut; nothing is removed yet. One
// call finds one cut, so makerunends calls it again on the reversed run for the other end.
bool cutrunatcrease(const zends& z, zitem** run) {
  zitem* prev = nullptr;
  for (zitem* i = *run; i != nullptr; prev = i, i = i->next) {
    const zgeomline& g = asline(i)->geom;
    float best = 1e30f;
    zcoord_tag at{0, 0};
    for (const zitem* k : z.creases) {
      for (zcoord_tag p : {startof(k), endof(k)}) {
        zcoord_tag foot{0, 0};
        float pos = 0, sd = 0;
        iprojpoint_impl(p, &g, &foot, &pos, &sd);
        if (pos < -kSame || pos > g.length + kSame || std::fabs(sd) > z.h) continue;
        // When the end of the next item is clearly nearer to the crease end than the foot is, the
        // cut is left for a later item.
        if (i->next != nullptr && dist(p, foot) >= dist(p, endof(i->next)) + kSame) continue;
        if (pos < best) {
          best = pos;
          at = foot;
        }
      }
    }
    if (best > 1e29f) continue;
    zitem* cut = i;
    if (best < kSame) {
      // The previous item already ends at this place, so it can carry the mark without a split.
      if (prev != nullptr) {
        cut = prev;
      } else {
        // A crease end at the very start: a zero-length item there.
        zitem* zero = icopyitem_impl(i);
        zero->next = i;
        makegeomline(&at, &at, &asline(zero)->geom);
        // The old first item is moved to start on the foot, so that it still joins the zero-length
        // item put before it.
        setend(i, false, at);
        *run = zero;
        cut = zero;
      }
    } else if (best <= g.length - kSame) {
      splitat(i, at);
    }
    // Marked after the split, so the second part keeps the original typecode.
    asline(cut)->typecode = kCut;
    return true;
  }
  return false;
}

// Returns copies of the creases close to the cut, each turned so that its start is the end nearer
// the cut. makeendcap relies on that when it takes their start directions. The caller has to
// delete the copies.
std::vector<zitem*> nearcreasesatcut(const zends& z, const zitem* cut) {
  std::vector<zitem*> out;
  const zcoord_tag p = endof(cut);
  for (const zitem* k : z.creases) {
    if (segdist(p, k) >= 2 * z.v + 1.27f + kSame) continue;
    zitem* c = icopyitem_impl(k);
    c->next = nullptr;
    if (dist(endof(c), p) < dist(startof(c), p)) reverselineitem(c);
    out.insert(out.begin(), c);
  }
  return out;
}

// Looks from the first cut onward for two neighbouring items that double back on each other. An
// item that is neither a cut nor of type 102 qualifies by itself; otherwise a crease has to leave
// the turn on that item's side. The first pair with both sides settled is marked with pins.
bool findhairpin(const zends& z, zcountertune const& t, zitem* run) {
  zitem* from = firstoftype(run, kCut);
  if (from == nullptr) from = run;
  for (zitem* a = from; a != nullptr && a->next != nullptr; a = a->next) {
    zitem* b = a->next;
    const double f = angleof(dirat(a, false));
    const double d = angleof(dirat(b, true));
    // The next item has to set off opposite to the way this one arrives, within 0.005 radians.
    // Arriving at 0 and leaving at 3.14 passes, leaving at 3.0 does not.
    if (std::fabs(normpi(d - (f + kPi))) > 0.005) continue;
    bool sidea = typeof_(a) != kCut && typeof_(a) != 102;
    bool sideb = typeof_(b) != kCut && typeof_(b) != 102;
    const zcoord_tag bs = startof(b);
    for (const zitem* k : z.creases) {
      if (segdist(bs, k) >= t.widest) continue;
      zcoord_tag foot{0, 0};
      float pos = 0, dd = 0;
      projpointitem(bs, b, &foot, &pos, &dd);
      if (dist(foot, bs) > kSame) continue;
      const bool startnear = dist(startof(k), bs) <= dist(endof(k), bs);
      // The direction in which the crease leaves the turn: its own at the start, reversed when its
      // far end is the near one.
      const double away = startnear ? angleof(dirat(k, true)) : angleof(zcoord_tag{-dirat(k, false).x, -dirat(k, false).y});
      // The angle is first turned into the full circle starting at lo, so that a range across the
      // pi boundary still compares correctly: with lo at 170 degrees, -170 is tested as 190.
      auto within = [&](double lo, double hi) {
        double x = away;
        while (x < lo) x += 2 * kPi;
        while (x >= lo + 2 * kPi) x -= 2 * kPi;
        return x > lo && x < hi;
      };
      // With the first item arriving at angle 0, creases leaving between 90 and 180 degrees count
      // for it and those between 180 and 270 for the second. The 0.005 overlap lets a crease
      // leaving at exactly 180 settle both.
      if (within(f + kPi / 2 - 0.005, f + kPi + 0.005)) sidea = true;
      if (within(f + kPi - 0.005, f + 1.5 * kPi + 0.005)) sideb = true;
    }
    if (sidea && sideb) {
      // These four lines always leave one kPinA and one kPinB. A lone cut gets kPinA, and when
      // both or neither are cuts, the first item gets kPinA and the second kPinB. slotend treats
      // the two differently.
      asline(a)->typecode = typeof_(a) == kCut ? kPinA : kPinB;
      asline(b)->typecode = typeof_(b) == kCut ? kPinA : kPinB;
      if (typeof_(a) == typeof_(b)) asline(b)->typecode = kPinB;
      if (typeof_(a) == kPinB && typeof_(b) == kPinB) asline(a)->typecode = kPinA;
      return true;
    }
  }
  return false;
}

// Items running alongside a crease from the start are marked; true when a
// crease departs from the run somewhere.
bool markfrom(const zends& z, zitem* run, int16_t mark, float reach) {
  // Marking stops before the item where a crease departs. If none departs, the whole run has been
  // marked and the result is false.
  for (zitem* i = run; i != nullptr; i = i->next) {
    const double phi = angleof(unit(zcoord_tag{asline(i)->geom.endx - asline(i)->geom.startx,
                                               asline(i)->geom.endy - asline(i)->geom.starty}));
    for (const zitem* k : z.creases) {
      const float d1 = segdist(startof(k), i), d2 = segdist(endof(k), i);
      if (std::min(d1, d2) >= reach) continue;
      const bool fromstart = d1 <= d2;
      const zcoord_tag away = fromstart ? dirat(k, true) : zcoord_tag{-dirat(k, false).x, -dirat(k, false).y};
      // Only the right-hand side of the item's chord counts as departing here. The left side is
      // covered when markalongcrease repeats the pass on the reversed run.
      double lo = phi + kPi + 0.005, hi = phi + 2 * kPi - 0.005;
      zcoord_tag nearp = fromstart ? startof(k) : endof(k);
      zcoord_tag foot{0, 0};
      float pos = 0, dd = 0;
      projpointitem(nearp, i, &foot, &pos, &dd);
      // At the item's end the range opens to the right side of the corner. With this item at 0 and
      // the next at 90 degrees it runs from 180 to 450. After the last item it is a full turn.
      if (pos >= asline(i)->geom.length - kSame) {
        lo = phi + kPi;
        hi = i->next != nullptr ? angleof(unit(zcoord_tag{asline(i->next)->geom.endx - asline(i->next)->geom.startx,
                                                          asline(i->next)->geom.endy - asline(i->next)->geom.starty}))
                                : phi + kPi;
        while (hi <= lo) hi += 2 * kPi;
      }
      double a = angleof(away);
      while (a < lo) a += 2 * kPi;
      while (a >= lo + 2 * kPi) a -= 2 * kPi;
      if (a > lo && a < hi) return true;
    }
    asline(i)->typecode = mark;
  }
  return false;
}

void markalongcrease(const zends& z, zitem** run) {
  const float reach = 0.635f + z.v + 0.005f;
  // Without a departing crease each item now carries kDropStart, so dropmarkedends empties the run
  // and makerunends deletes it.
  if (!markfrom(z, *run, kDropStart, reach)) return;
  reverseitemlist(run);
  // The second pass runs from the other end and may overwrite marks of the first; both kinds are
  // dropped, so the overlap does no harm.
  markfrom(z, *run, kDropEnd, reach);
  reverseitemlist(run);
}

// Removes the marked items from the head, then reverses the run to do the same at its tail, and
// restores the order. The run may come out empty, so the caller has to test it afterwards.
void dropmarkedends(zitem** run) {
  while (*run != nullptr && typeof_(*run) == kDropStart) {
    zitem* gone = *run;
    *run = gone->next;
    gone->next = nullptr;
    ideleteitem_impl(&gone);
  }
  reverseitemlist(run);
  while (*run != nullptr && typeof_(*run) == kDropEnd) {
    zitem* gone = *run;
    *run = gone->next;
    gone->next = nullptr;
    ideleteitem_impl(&gone);
  }
  reverseitemlist(run);
}

// The point of the run farthest along the probe direction from q.
zitem* farthestalong(zitem* from, zcoord_tag q, zcoord_tag dir, float span, zcoord_tag* e, float* along) {
  zitem* best = nullptr;
  *along = -1e30f;
  float walked = 0;
  // The length is tested before an item is taken, so the item that crosses the span still counts
  // in full.
  for (zitem* it = from; it != nullptr && walked <= span; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    std::vector<zcoord_tag> pts{startof(it), endof(it)};
    // An arc can bulge past both its ends, so its two extreme points along the probe direction are
    // tried as well. They count only when they lie on the arc itself and not merely on its circle.
    if (g.radius > 0) {
      for (float s : {1.0f, -1.0f}) {
        const zcoord_tag p{g.centrex + s * g.radius * dir.x, g.centrey + s * g.radius * dir.y};
        zcoord_tag foot{0, 0};
        float pos = 0, d = 1e10f;
        if (projpointitem(p, it, &foot, &pos, &d) && d < kSame) pts.push_back(p);
      }
    }
    for (zcoord_tag p : pts) {
      const float a = (p.x - q.x) * dir.x + (p.y - q.y) * dir.y;
      // On a tie the earlier item wins, which matters because neighbours share their corner point.
      if (a > *along) {
        *along = a;
        *e = p;
        best = it;
      }
    }
    walked += g.length;
  }
  return best;
}

// Replaces the run up to its first cut with a straight cap. A probe direction is chosen from the
// creases near the cut, the farthest point of the run along it is found, and what comes before is
// removed. Mode 1 mirrors mode 0, because capbothends has reversed the run by then.
void makeendcap(const zends& z, int mode, zitem** run, const std::vector<zitem*>& near) {
  zitem* f = firstoftype(*run, kCut);
  if (f == nullptr || near.empty()) return;
  const zcoord_tag p = endof(f);
  // A zero-length cut item has no direction, so the item after it supplies one.
  const zitem* basis = asline(f)->geom.length < kSame && f->next != nullptr ? f->next : f;
  const zcoord_tag back = dirat(basis, true);
  const double theta = normpi(angleof(zcoord_tag{-back.x, -back.y}));
  // The start value loses against any crease, so the first one is always taken. Mode 0 then keeps
  // the largest angle above theta and mode 1 the smallest: with theta 0 and creases at 90 and 200
  // degrees, mode 0 takes 200 and mode 1 takes 90.
  double b = mode == 0 ? theta - 2 * kPi : theta + 4 * kPi;
  const zitem* k = near.front();
  bool settled = false;
  for (const zitem* c : near) {
    double d = angleof(dirat(c, true));
    while (d <= theta) d += 2 * kPi;
    while (d > theta + 2 * kPi) d -= 2 * kPi;
    // A crease pointing straight back along the run wins in both modes and ends the choice.
    const bool same = std::fabs(normpi(d - theta)) <= 0.005;
    if (settled) continue;
    if ((mode == 0 ? d >= b : d <= b) || same) {
      b = d;
      if (dist(startof(c), p) <= z.h) k = c;
      if (same) settled = true;
    }
  }
  zcoord_tag q{0, 0};
  float pos = 0, dd = 0;
  projpointitem(p, k, &q, &pos, &dd);
  const zcoord_tag dir{static_cast<float>(std::cos(b)), static_cast<float>(std::sin(b))};
  const double side = mode == 0 ? b + kPi / 2 : b - kPi / 2;
  const zcoord_tag across{static_cast<float>(std::cos(side)), static_cast<float>(std::sin(side))};
  zcoord_tag e{0, 0};
  float along = 0;
  zitem* j = farthestalong(f, q, dir, 2 * z.h + 4 * z.v, &e, &along);
  // The run does not advance along the probe, so the cut item itself becomes the cap: a line of
  // length v that ends at the cut point.
  if (j == nullptr || along < kSame) {
    freeleading(run, f);
    const zcoord_tag a{p.x + z.v * across.x, p.y + z.v * across.y};
    makegeomline(&a, &p, &asline(f)->geom);
    return;
  }
  freeleading(run, j);
  if (dist(e, endof(j)) > kSame) splitat(j, e);
  const zcoord_tag g = startof(j);
  const zcoord_tag fe{q.x + along * dir.x, q.y + along * dir.y};
  zcoord_tag n{fe.x + z.v * across.x, fe.y + z.v * across.y};
  // The cap starts beside the farthest point, v to the side, unless the item's own start already
  // lies farther out or nearer the crease's start would be reached by moving; then that start is
  // kept.
  if (dist(n, startof(k)) < dist(g, startof(k)) - kSame || dist(n, fe) < dist(g, fe)) n = g;
  if (dist(n, endof(j)) >= kSame) {
    const zcoord_tag je = endof(j);
    makegeomline(&n, &je, &asline(j)->geom);
  } else {
    // The cap would have no length, so its item goes too. The run can end up empty here, which
    // capbothends tests before treating the other end.
    freeleading(run, j->next);
  }
}

void capbothends(const zends& z, zitem** run) {
  if (zitem* cut = firstoftype(*run, kCut)) {
    std::vector<zitem*> near = nearcreasesatcut(z, cut);
    makeendcap(z, 0, run, near);
    for (zitem* c : near) ideleteitem_impl(&c);
  }
  if (*run == nullptr) return;
  reverseitemlist(run);
  // The end treated now: its cut item is the last one marked.
  zitem* cut = nullptr;
  for (zitem* it = *run; it != nullptr; it = it->next)
    if (typeof_(it) == kCut) {
      cut = it;
      break;
    }
  if (cut != nullptr) {
    std::vector<zitem*> near = nearcreasesatcut(z, cut);
    makeendcap(z, 1, run, near);
    for (zitem* c : near) ideleteitem_impl(&c);
  }
  reverseitemlist(run);
}

// Shifts the whole run sideways by cendcb. offsetchain works on a copy, so the original is still
// there for the fallback when no offset results.
void offsetrunend(const zcountertune& t, zitem** run) {
  const float cb = t.cendcb;
  if (!(std::fabs(cb) >= kSame) || *run == nullptr) return;
  zitem* copy = icopyitemlist_impl(*run, nullptr);
  offsetchain(-cb, 0, 0, &copy);
  if (copy != nullptr) {
    idelitemlist_impl(run);
    *run = copy;
    return;
  }
  // Without an offset the items themselves are moved.
  zitem* first = *run;
  const zcoord_tag d0 = dirat(first, true);
  const zcoord_tag s = startof(first);
  setend(first, false, zcoord_tag{s.x - cb * d0.y, s.y + cb * d0.x});
  for (zitem* it = *run; it != nullptr; it = it->next) {
    const zcoord_tag a = dirat(it, false);
    const zcoord_tag b = it->next != nullptr ? dirat(it->next, true) : a;
    const zcoord_tag bis = unit(zcoord_tag{a.x + b.x, a.y + b.y});
    // At a corner the point moves along the bisector's normal by cb / cos(half the turn), which
    // keeps both neighbours cb away. For a 90 degree turn that is 1.414 cb, or cb in x and cb in
    // y. The limit of 2 cb takes hold for turns above 120 degrees.
    const float half = static_cast<float>(std::cos(std::acos(std::clamp(a.x * b.x + a.y * b.y, -1.0f, 1.0f)) / 2));
    float shift = half > 1e-3f ? cb / half : 2 * cb;
    shift = std::clamp(shift, -2 * std::fabs(cb), 2 * std::fabs(cb));
    const zcoord_tag e = endof(it);
    const zcoord_tag moved{e.x - shift * bis.y, e.y + shift * bis.x};
    setend(it, true, moved);
    if (it->next != nullptr) setend(it->next, false, moved);
  }
}

// Opens one leg of the slot. Mode 0 shifts to the left, and mode 1 to the right on the reversed
// run, which is the same side of the original travel. As the legs run in opposite directions, they
// move apart.
void slotend(const zcountertune& t, int mode, zitem** run) {
  if (!(std::fabs(t.rsopen) / 2 >= kSame || std::fabs(t.rsover) >= kSame) || *run == nullptr) return;
  auto across = [&](zcoord_tag d) { return mode == 0 ? zcoord_tag{-d.y, d.x} : zcoord_tag{d.y, -d.x}; };
  // The mouth point is worked out from the run's original start, before the leading items are
  // deleted. It lies half of rsopen to the side.
  const zcoord_tag s0 = startof(*run);
  const zcoord_tag a0 = across(dirat(*run, true));
  const zcoord_tag sp{s0.x + t.rsopen / 2 * a0.x, s0.y + t.rsopen / 2 * a0.y};
  while (*run != nullptr && typeof_(*run) != kPinA && typeof_(*run) != kPinB && typeof_(*run) != kCut &&
         (*run)->next != nullptr && typeof_(*run) != 102) {
    zitem* gone = *run;
    *run = gone->next;
    gone->next = nullptr;
    ideleteitem_impl(&gone);
  }
  zitem* i = *run;
  if (i == nullptr) return;
  const zcoord_tag ie = endof(i);
  // One straight line from the mouth replaces what was dropped before this item.
  makegeomline(&sp, &ie, &asline(i)->geom);
  const float half = t.rsbase / 2;
  zitem* lastmoved = i;
  if (typeof_(i) == kPinA) {
    const zcoord_tag d = dirat(i, false), a = across(d);
    setend(i, true, zcoord_tag{ie.x + half * a.x + t.rsover * d.x, ie.y + half * a.y + t.rsover * d.y});
  } else {
    // Up to the pin, corners are shifted along their bisector by half / cos(half the turn). The
    // item at the pin, or the last one, moves half sideways and also rsover onward.
    for (zitem* it = i; it != nullptr; it = it->next) {
      lastmoved = it;
      const zcoord_tag d = dirat(it, false);
      if (typeof_(it) == kPinB || it->next == nullptr) {
        const zcoord_tag a = across(d), e = endof(it);
        setend(it, true, zcoord_tag{e.x + half * a.x + t.rsover * d.x, e.y + half * a.y + t.rsover * d.y});
        break;
      }
      const zcoord_tag nd = dirat(it->next, true);
      const zcoord_tag bis = across(unit(zcoord_tag{d.x + nd.x, d.y + nd.y}));
      const float c = std::cos(std::acos(std::clamp(d.x * nd.x + d.y * nd.y, -1.0f, 1.0f)) / 2);
      const float shift = c > 1e-3f ? half / c : half;
      const zcoord_tag e = endof(it);
      const zcoord_tag moved{e.x + shift * bis.x, e.y + shift * bis.y};
      setend(it, true, moved);
      setend(it->next, false, moved);
    }
  }
  // By mode 1 both legs have been moved, so the gap between them can be closed with a straight
  // base. It gets kBase only for square ends; without that mark roundslotbase leaves the run
  // alone.
  if (mode == 1 && half > kSame && lastmoved->next != nullptr) {
    const zcoord_tag a = endof(lastmoved), b = startof(lastmoved->next);
    zitem* base = icopyitem_impl(lastmoved);
    base->next = lastmoved->next;
    lastmoved->next = base;
    makegeomline(&a, &b, &asline(base)->geom);
    if (t.squareends != 0) asline(base)->typecode = kBase;
  }
}

bool dropwilditems(zitem** run) {
  bool removed = false;
  for (zitem** slot = run; *slot != nullptr;) {
    const zgeomline& g = asline(*slot)->geom;
    // The limits are written as negated comparisons so that a value that is not a number counts as
    // wild too.
    const bool wild = !(g.length >= 0 && g.length <= 10000) || !(std::fabs(g.startx) <= 100000) ||
                      !(std::fabs(g.starty) <= 100000) || !(std::fabs(g.endx) <= 100000) || !(std::fabs(g.endy) <= 100000);
    if (wild) {
      zitem* gone = *slot;
      *slot = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
      removed = true;
    } else {
      slot = &(*slot)->next;
    }
  }
  if (removed) {
    for (zitem* it = *run; it != nullptr && it->next != nullptr; it = it->next) {
      const zcoord_tag a = endof(it), b = startof(it->next);
      if (dist(a, b) < kSame) continue;
      zitem* gap = icopyitem_impl(it);
      gap->next = it->next;
      it->next = gap;
      makegeomline(&a, &b, &asline(gap)->geom);
      // Steps onto the filler, so that the loop goes on with the item after it.
      it = gap;
    }
  }
  return removed;
}

void roundslotbase(int mode, zitem** run) {
  zitem* base = firstoftype(*run, kBase);
  if (base == nullptr) return;
  // The run has been reversed since the mode 0 pass, so the kBaseEnd piece it left after the base
  // now lies before it and is removed.
  if (mode == 1) {
    for (zitem** slot = run; *slot != nullptr && *slot != base;) {
      if (typeof_(*slot) == kBaseEnd) {
        zitem* gone = *slot;
        *slot = gone->next;
        gone->next = nullptr;
        ideleteitem_impl(&gone);
      } else {
        slot = &(*slot)->next;
      }
    }
  }
  // Takes just under half the base length off the items after the base. For a base of 2 that is
  // 0.995: a following item of 0.3 is deleted, and the next is split at the remaining 0.695, its
  // first part marked kBaseEnd.
  float left = asline(base)->geom.length / 2 - kSame;
  while (base->next != nullptr && left > 0) {
    zitem* n = base->next;
    const float l = asline(n)->geom.length;
    if (l <= left) {
      left -= l;
      base->next = n->next;
      n->next = nullptr;
      ideleteitem_impl(&n);
      continue;
    }
    if (left >= kSame) {
      zcoord_tag p{0, 0};
      ipointonline_impl(&asline(n)->geom, left, &p);
      splitat(n, p);
      asline(n)->typecode = kBaseEnd;
    }
    break;
  }
}

void refresh(zcounterrun* r) {
  if (r->items == nullptr) return;
  r->start = startof(r->items);
  zitem* last = r->items;
  while (last->next != nullptr) last = last->next;
  r->end = endof(last);
}

}  // namespace

// Shapes the runs one by one and unlinks those left without items. Both cuts have to be marked
// before findhairpin, which starts from them and decides between a slot and plain caps. Each
// reversal is paired with another, so a surviving run keeps its direction.
void makerunends(const zcountertune& t, zcounterrun** runs) {
  zends z;
  z.h = (t.widest + t.joingap) / 2;
  z.v = t.halfwidth;
  for (const zcreaseloop* c = t.creaseloops; c != nullptr; c = c->next) {
    if (!(asline(c->crease)->geom.length > kSame)) continue;
    zitem* copy = icopyitem_impl(c->crease);
    copy->next = nullptr;
    z.creases.push_back(copy);
  }
  for (zcounterrun** slot = runs; *slot != nullptr;) {
    zcounterrun* r = *slot;
    cutrunatcrease(z, &r->items);
    reverseitemlist(&r->items);
    cutrunatcrease(z, &r->items);
    reverseitemlist(&r->items);
    if (r->items != nullptr) {
      if (!findhairpin(z, t, r->items)) {
        r->hairpin = 0;
        markalongcrease(z, &r->items);
        dropmarkedends(&r->items);
        if (r->items != nullptr) {
          capbothends(z, &r->items);
          offsetrunend(t, &r->items);
        }
      } else {
        r->hairpin = 1;
        slotend(t, 0, &r->items);
        reverseitemlist(&r->items);
        slotend(t, 1, &r->items);
        // The run is still reversed here. One wild item is enough to give up the whole run.
        if (dropwilditems(&r->items)) {
          idelitemlist_impl(&r->items);
        } else {
          reverseitemlist(&r->items);
        }
        if (t.squareends != 0 && t.rsbase > kSame && r->items != nullptr) {
          roundslotbase(0, &r->items);
          reverseitemlist(&r->items);
          roundslotbase(1, &r->items);
          reverseitemlist(&r->items);
        }
      }
      refresh(r);
    }
    if (r->items == nullptr) {
      *slot = r->next;
      // Unlinked first, so that freecounterruns frees this run and not those after it.
      r->next = nullptr;
      freecounterruns(&r);
      continue;
    }
    slot = &r->next;
  }
  for (zitem* c : z.creases) ideleteitem_impl(&c);
}
