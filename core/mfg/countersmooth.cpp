// Smoothing of the plain outline pieces of a counter loop: short
// back-and-forth pieces removed, item pairs that nearly form one arc merged,
// corners filleted clear of the cuts and guard loops, and open stretches
// refitted with fewer arcs between their fixed ends. Channel pieces are
// never changed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

namespace {

// Distance under which points count as one. It is also the length limit for dropping short items
// and the allowed miss when a crossing is checked against its curves.
constexpr float kSame = 0.005f;
constexpr float kPi = 3.14159265f;
// Hard bounds of the repeated passes: input that keeps changing stops here.
constexpr int kMaxWigglePasses = 200;
constexpr int kMaxWalk = 100000;

zcoord_tag startof(const zitem* it) { return zcoord_tag{asline(it)->geom.startx, asline(it)->geom.starty}; }
zcoord_tag endof(const zitem* it) { return zcoord_tag{asline(it)->geom.endx, asline(it)->geom.endy}; }
float dist(zcoord_tag a, zcoord_tag b) { return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y)); }
float lengthof(const zitem* it) { return asline(it)->geom.length; }

// A vector too short to have a direction gives (0, 0), so later dot products become 0 instead of
// dividing by zero.
zcoord_tag unit(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  return l > 1e-9f ? zcoord_tag{v.x / l, v.y / l} : zcoord_tag{0, 0};
}

// Direction of travel of the item at a point on it.
zcoord_tag dirat(const zitem* it, zcoord_tag p) {
  // A negative radius marks a straight line, where p plays no part. On an arc the radius through p
  // is turned a quarter: with centre (0, 0), p (1, 0) and a positive sweep the result is (0, 1).
  const zgeomline& g = asline(it)->geom;
  if (g.radius < 0) return unit(zcoord_tag{g.endx - g.startx, g.endy - g.starty});
  const zcoord_tag r = unit(zcoord_tag{p.x - g.centrex, p.y - g.centrey});
  return g.sweep >= 0 ? zcoord_tag{-r.y, r.x} : zcoord_tag{r.y, -r.x};
}

float dotp(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

void straighten(zgeomline* g) {
  const zcoord_tag s{g->startx, g->starty}, e{g->endx, g->endy};
  makegeomline(&s, &e, g);
}

// Moves one or both ends of an item; a null pointer keeps that end. A line is rebuilt from its two
// ends, while an arc is changed in place and its length recalculated.
void setends(zitem* it, const zcoord_tag* s, const zcoord_tag* e) {
  zgeomline& g = asline(it)->geom;
  if (g.radius < 0) {
    const zcoord_tag a = s != nullptr ? *s : startof(it), b = e != nullptr ? *e : endof(it);
    makegeomline(&a, &b, &g);
    return;
  }
  if (s != nullptr) setgeomlineend(2, s, &g);
  if (e != nullptr) setgeomlineend(1, e, &g);
  calcgeomlength(&g);
  // Moving an end can turn a short arc into one that runs nearly the whole way round. Beyond 270
  // degrees it is replaced by its chord.
  if (std::fabs(g.sweep) > 1.5f * kPi) straighten(&g);
}

// The nearest line item of the tree within the radius, with its distance.
float nearestd(zitemtree* tree, zcoord_tag p, float radius, const zitem** item = nullptr) {
  return nearestintree(tree, p, radius, nullptr, item);
}

float clampeddist(zcoord_tag p, const zitem* it) {
  zcoord_tag foot{0, 0};
  // The distance starts huge, so if the call leaves it untouched the point reads as far away.
  float pos = 0, d = 1e10f;
  projpointitem(p, it, &foot, &pos, &d);
  return d;
}

// Position along the item and signed distance of the point's projection.
void projection(zcoord_tag p, const zitem* it, float* pos, float* sd) {
  zcoord_tag foot{0, 0};
  iprojpoint_impl(p, &asline(it)->geom, &foot, pos, sd);
}

void removeafter(zitem* x, int count) {
  for (int k = 0; k < count && x->next != nullptr; ++k) {
    zitem* gone = x->next;
    x->next = gone->next;
    // The link is cleared before the delete so that only this one item goes, not the rest of the
    // chain.
    gone->next = nullptr;
    ideleteitem_impl(&gone);
  }
}

// Counts from zero, so k = 0 gives the item itself; a list that is too short gives null.
zitem* nth(zitem* it, int k) {
  while (it != nullptr && k-- > 0) it = it->next;
  return it;
}

// The head itself may be deleted, and the list may end up empty, so callers must test it again for
// null.
void dropshort(zitem** list) {
  int n = 0;
  deleteshortitems(list, &n, kSame);
}

}  // namespace

// Finds a point where the end of x and the start of f can meet once the items between them are
// gone. A real crossing is tried first, then the middle of the gap. Neither item is changed, and
// *at is written only when the result is true.
bool joinbyintersection(zitem* x, zitem* f, float tol, zcoord_tag* at) {
  const zcoord_tag xe = endof(x), fs = startof(f);
  const float g = dist(xe, fs);
  const float lx = lengthof(x), lf = lengthof(f);
  // The search reach grows with both lengths and the gap: lengths 10 and 2 with a gap of 0.5 give
  // 0.7 + 2 + 0.5 = 3.2.
  const float reach = 0.35f * std::min(lx, lf) + 0.2f * std::max(lx, lf) + g;
  int16_t count = 0;
  zcoord_tag p[2] = {{0, 0}, {0, 0}};
  intwithin(&asline(x)->geom, &asline(f)->geom, reach, &count, &p[0], &p[1]);
  float a[2] = {0, 0}, b[2] = {0, 0}, sd = 0;
  for (int k = 0; k < count && k < 2; ++k) {
    projection(p[k], x, &a[k], &sd);
    projection(p[k], f, &b[k], &sd);
  }
  int pick = -1;
  if (count >= 1) pick = 0;
  if (count >= 2) {
    // The second crossing wins if the first lies before the start of x or past the end of f, or if
    // the second cuts more off the two items. With x 10 long, a = 10.5, b = -0.5 scores 11, and a
    // = 9.8, b = 0.2 scores 9.6, so the second is taken.
    const bool firstbad = a[0] < 0 || b[0] > lf;
    const bool secondok = a[1] >= 0 && b[1] <= lf && a[1] - b[1] < a[0] - b[0];
    if (firstbad || secondok) pick = 1;
  }
  bool accepted = false, failedturn = false;
  // The crossing may cut at most tol from the end of x and from the start of f, and may not lie
  // before f. With x 10 long and tol 0.5, a must be at least 9.5 and b between 0 and 0.5.
  if (pick >= 0 && a[pick] >= 0 && b[pick] >= 0 && b[pick] <= lf && a[pick] >= lx - tol && b[pick] <= tol) {
    accepted = true;
    const zcoord_tag q = p[pick];
    bool ok = true;
    const zgeomline& gx = asline(x)->geom;
    const zgeomline& gf = asline(f)->geom;
    if (gx.radius > 0 || gf.radius > 0) {
      const float d = dotp(dirat(x, q), dirat(f, q));
      // Refuses a turn of 120 degrees or more; written as a negation so that a NaN is refused too.
      if (!(d > -0.5f)) ok = false;
      if (ok && gx.radius > 0 && gf.radius > 0 && (gx.sweep > 0) == (gf.sweep > 0)) {
        const float ends = dotp(dirat(x, xe), dirat(f, fs));
        // Two arcs bending the same way must not meet at a much sharper angle than their present
        // ends do: if the ends are parallel (1), the crossing needs at least 0.7.
        if (d < 0.85f * ends - 0.15f) ok = false;
      }
    }
    float pos = 0, sx = 0, sf = 0;
    projection(q, x, &pos, &sx);
    projection(q, f, &pos, &sf);
    if (std::fabs(sx) > kSame || std::fabs(sf) > kSame) ok = false;
    if (ok) {
      *at = q;
      return true;
    }
    // Remembers that a crossing was in range but failed the checks, which opens the first of the
    // two midpoint conditions below.
    failedturn = true;
  }
  if (!(g < lx && g < lf)) return false;
  const zcoord_tag mid{(xe.x + fs.x) / 2, (xe.y + fs.y) / 2};
  // A gap this small is closed at its middle whatever the directions are.
  if (g < 0.1f * tol) {
    *at = mid;
    return true;
  }
  if (g > 1.4f * tol) return false;
  // A gap between tol and 1.4 tol can pass only through the direction test, which wants the two
  // items within about 37 degrees of each other.
  if ((accepted && failedturn && g < tol && g < 0.3f * lx && g < 0.3f * lf) ||
      dotp(dirat(x, xe), dirat(f, fs)) > 0.8f) {
    *at = mid;
    return true;
  }
  return false;
}

// Makes one pass along the chain. At each x it tries to drop the next two, one or three items, and
// failing that to merge x with its successor into one arc. p1 scales the dropping tolerance and p2
// the merging one; zero turns that part off. Removal happens only behind x, so s stays the valid
// head. The result tells the caller whether another pass is worthwhile.
bool dropwiggles(const zcountertune& t, zitemtree* guard, zitem* s, float p1, float p2) {
  const float c = t.cutoffset, tap = t.taperallow;
  bool changed = false;
  // c is a divisor below, so zero, negative and NaN all leave the chain as it is.
  if (!(c > 0)) return false;
  // Turns the clearance m to the guard into a tolerance, so smoothing is stricter close to it.
  // With no taper allowance, m = 0.5c gives 0.5 p1 and m = 2c gives 0.8 p1.
  auto lim = [&](float m) {
    const float knee = c - 0.7f * tap;
    return m < knee ? (m + 0.7f * tap) * p1 / c : (0.5f + 0.3f * (m - knee) / c) * p1;
  };
  int guardcount = 0;
  for (zitem* x = s; x != nullptr && x->next != nullptr && guardcount < kMaxWalk; ++guardcount) {
    zitem* y = x->next;
    zitem* z = y->next;
    zitem* w = z != nullptr ? z->next : nullptr;
    zitem* v = w != nullptr ? w->next : nullptr;
    int removed = 0;
    zcoord_tag joint{0, 0};
    bool merged = false;
    zgeomline mergedgeom{};
    if (z != nullptr && p1 > 0) {
      const float m = std::min({nearestd(guard, endof(x), 2 * c), nearestd(guard, endof(y), 2 * c), 2 * c});
      const float l3 = lim(m);
      float l4 = l3;
      // Dropping more items also removes the joint after z, so its clearance counts too.
      if (w != nullptr) l4 = lim(std::min(m, nearestd(guard, endof(z), 2 * c)));
      bool tried4 = false;
      if (w != nullptr) {
        const float lx = lengthof(x), lw = lengthof(w), ly = lengthof(y), lz = lengthof(z);
        // Two items go only if both are shorter than both neighbours, as in lengths 5, 1, 1, 6.
        if (std::min(lx, lw) > std::max(ly, lz)) {
          tried4 = true;
          const float d = std::min(clampeddist(endof(x), w), clampeddist(endof(z), x));
          if (d < l4 && joinbyintersection(x, w, l4, &joint)) removed = 2;
        }
      }
      if (removed == 0) {
        const float lx = lengthof(x), ly = lengthof(y), lz = lengthof(z);
        // The middle item may be somewhat longer than its shorter neighbour: with neighbours 10
        // and 2 the bounds are 8.8 and 3.2, so y must be under 3.2.
        if (ly < 0.15f * lz + 0.85f * lx && ly < 0.85f * lz + 0.15f * lx) {
          const float d = std::min(clampeddist(endof(x), z), clampeddist(endof(y), x));
          if (d <= l3 && joinbyintersection(x, z, l3, &joint)) removed = 1;
        }
      }
      (void)tried4;
      if (removed == 0 && w != nullptr && v != nullptr) {
        const float lx = lengthof(x), lv = lengthof(v);
        const float most = std::max({lengthof(y), lengthof(z), lengthof(w)});
        if (dist(endof(x), startof(v)) < l4 && lx > most && lv > most && joinbyintersection(x, v, l4, &joint))
          removed = 3;
      }
    }
    if (removed == 0 && p2 > 0 && lengthof(x) > kSame && lengthof(y) > kSame) {
      const float sum = lengthof(x) + lengthof(y);
      zcoord_tag m{0, 0};
      // The arc's middle point is taken at half the combined length. With x 3 and y 7 long it lies
      // 2 along y.
      if (sum / 2 <= lengthof(x)) {
        ipointonline_impl(&asline(x)->geom, sum / 2, &m);
      } else {
        ipointonline_impl(&asline(y)->geom, sum / 2 - lengthof(x), &m);
      }
      const zcoord_tag a = startof(x), b = endof(y);
      zgeomline g{};
      arc3points(&a, &m, &b, &g);
      calcgeomlength(&g);
      // Refuses degenerate results and arcs of more than half a circle.
      bool ok = std::isfinite(g.length) && !(g.radius > 0 && std::fabs(g.sweep) > kPi);
      // A piece under 15 percent of the sum is not merged with a partner longer than c: with c =
      // 2, lengths 0.3 and 3 stay apart.
      if (ok && lengthof(x) < 0.15f * sum && lengthof(y) > c) ok = false;
      if (ok && lengthof(y) < 0.15f * sum && lengthof(x) > c) ok = false;
      if (ok) {
        zcoord_tag xm{0, 0}, ym{0, 0}, foot{0, 0};
        igetmidpt_impl(x, &xm);
        igetmidpt_impl(y, &ym);
        float delta = 0;
        // The arc already passes through both outer ends, so the drift is measured at the old
        // joint and the two midpoints.
        for (zcoord_tag q : {endof(x), xm, ym}) {
          float pos = 0, sd = 0;
          iprojpoint_impl(q, &g, &foot, &pos, &sd);
          delta = std::max(delta, std::fabs(sd));
        }
        const float e0 = nearestd(guard, endof(x), 2 * c);
        if (delta > e0) ok = false;
        if (ok) {
          const zitem* nearmid = nullptr;
          const float ey = nearestd(guard, ym, 2 * c, &nearmid);
          float e = std::min({e0, nearestd(guard, xm, 2 * c), ey});
          // Where the guard line nearest to the middle of y has type 7, the allowance shrinks by
          // 1.8 tap. It can then go negative, which rules the merge out.
          e += nearmid != nullptr && asline(nearmid)->typecode == 7 ? -1.8f * tap : 0.1f * tap;
          e = e * p2 / c;
          if (e > delta) {
            merged = true;
            mergedgeom = g;
            removed = 1;
          }
        }
      }
    }
    if (removed == 0) {
      x = y;
      continue;
    }
    if (merged) {
      asline(x)->geom = mergedgeom;
      // Read after the new geometry is in place, so it is the far end of y, where the next item
      // begins.
      joint = endof(x);
    }
    // Removal comes first, so that x->next is the surviving neighbour; both sides are then set to
    // the same joint and the chain stays connected. The walk moves on, leaving any further gain at
    // x to the caller's next pass.
    removeafter(x, removed);
    setends(x, nullptr, &joint);
    if (x->next != nullptr) setends(x->next, &joint, nullptr);
    changed = true;
    x = x->next;
  }
  for (zitem* it = s; it != nullptr; it = it->next) asline(it)->itemnum = 0;
  return changed;
}

namespace {

// Largest distance from g to the ends and midpoints of the items before upto, which is itself left
// out. An empty range gives 0.
float deviation(const zgeomline& g, zitem* from, const zitem* upto) {
  float worst = 0;
  for (zitem* it = from; it != nullptr && it != upto; it = it->next) {
    zcoord_tag m{0, 0}, foot{0, 0};
    igetmidpt_impl(it, &m);
    for (zcoord_tag q : {m, endof(it), startof(it)}) {
      float pos = 0, sd = 0;
      iprojpoint_impl(q, &g, &foot, &pos, &sd);
      worst = std::max(worst, std::fabs(sd));
    }
  }
  return worst;
}

bool crossestree(zitemtree* n, const zgeomline& g) {
  if (n == nullptr) return false;
  zsize_tag box{std::min(g.startx, g.endx), std::max(g.startx, g.endx), std::min(g.starty, g.endy),
                std::max(g.starty, g.endy)};
  // An arc is boxed by its full circle. That may visit more branches than needed but cannot skip
  // one that the arc reaches.
  if (g.radius > 0) box = zsize_tag{g.centrex - g.radius, g.centrex + g.radius, g.centrey - g.radius, g.centrey + g.radius};
  if (n->extent.xmin > box.xmax || n->extent.xmax < box.xmin || n->extent.ymin > box.ymax || n->extent.ymax < box.ymin)
    return false;
  if (n->kind == TREE_LEAF) {
    if (n->item == nullptr || n->item->type != ITEM_LINE) return false;
    int16_t count = 0;
    zcoord_tag p1{0, 0}, p2{0, 0};
    iintersect_impl(&g, &asline(n->item)->geom, &count, &p1, &p2);
    return count > 0;
  }
  if (n->kind == TREE_INCLUDE) return false;
  return crossestree(n->left, g) || crossestree(n->right, g);
}

}  // namespace

// Replaces the leading items of the chain with one line or arc from the fixed start of k. It tries
// ever later items as the far end and keeps the last that fits. The item k survives as head and
// takes the new geometry.
void fitarcs(const zcountertune& t, zitemtree* cuts, zitem* k) {
  if (countlist(k) <= 2) return;
  const zcoord_tag p0 = startof(k);
  zitem* last = k;
  while (last->next != nullptr) last = last->next;
  const float ch = dist(p0, endof(last));
  // With a chord of 10 and a half width of 0.5, tola is 0.4 and tolb 0.125. If both ends coincide
  // the tolerances are 0 and nothing fits.
  const float tola = std::min(0.04f * ch, t.halfwidth), tolb = std::min(0.25f * t.halfwidth, 0.04f * ch);
  zgeomline chosen{};
  zitem* chosenitem = nullptr;
  bool chosenb = false;
  zcoord_tag touch{0, 0};
  float examined = lengthof(k);
  for (zitem* i = k->next; i != nullptr && examined < 2.5f * t.cutoffset; i = i->next) {
    const zcoord_tag q = startof(i);
    const float d = dist(q, p0);
    examined = d;
    if (!(d > kSame)) continue;
    const zcoord_tag u = unit(zcoord_tag{q.x - p0.x, q.y - p0.y});
    const zcoord_tag dir = dirat(i, q);
    // Signed angle from the chord to the direction of i at q. An arc that arrives at q along that
    // direction sweeps twice this angle: d = 10 and alpha = 0.5 give radius 10.43 and sweep 1.
    const float alpha = static_cast<float>(std::atan2(u.x * dir.y - u.y * dir.x, dotp(u, dir)));
    bool gooda = false, goodb = false;
    zgeomline ga{}, gb{};
    if (std::fabs(alpha) < 0.8f) {
      if (std::fabs(alpha) <= 0.01f) {
        makegeomline(&p0, &q, &ga);
      } else {
        const float r = d / (2 * std::fabs(std::sin(alpha)));
        const double start = std::atan2(u.y, u.x) - alpha;
        const double side = alpha > 0 ? M_PI / 2 : -M_PI / 2;
        ga.startx = p0.x;
        ga.starty = p0.y;
        ga.endx = q.x;
        ga.endy = q.y;
        ga.centrex = static_cast<float>(p0.x + r * std::cos(start + side));
        ga.centrey = static_cast<float>(p0.y + r * std::sin(start + side));
        ga.radius = r;
        ga.sweep = 2 * alpha;
        ga.length = r * std::fabs(2 * alpha);
        fixarccentre(&ga);
      }
      gooda = std::isfinite(ga.length);
      // Crossings with the cuts within the first tolb of the arc are not counted, so a cut
      // touching the fixed start does not block the fit.
      if (gooda && 0.8f * ga.length > tolb) {
        zgeomline test = ga;
        zcoord_tag moved{0, 0};
        ipointonline_impl(&ga, tolb, &moved);
        setgeomlineend(2, &moved, &test);
        if (crossestree(cuts, test)) gooda = false;
      }
      if (gooda) gooda = deviation(ga, k, i) < tolb;
    }
    const zgeomline& gi = asline(i)->geom;
    zcoord_tag tp{0, 0};
    if (gi.radius > 0) {
      const zcoord_tag c{gi.centrex, gi.centrey};
      const float dc = dist(p0, c);
      // p0 must lie outside the circle for a tangent to exist, which also keeps the acos argument
      // below 1. With radius 3 and dc 5 the angle is acos(0.6), or 0.927.
      if (dc > gi.radius + kSame) {
        // The tangent point from p0 that runs on into the arc's sense.
        const double base = std::atan2(p0.y - c.y, p0.x - c.x);
        const double off = std::acos(gi.radius / dc);
        const double a = gi.sweep > 0 ? base + off : base - off;
        tp = zcoord_tag{static_cast<float>(c.x + gi.radius * std::cos(a)), static_cast<float>(c.y + gi.radius * std::sin(a))};
        float pos = 0, sd = 0;
        projection(tp, i, &pos, &sd);
        // The tangent point must fall inside the arc item, so that something of it remains once
        // its start is moved there.
        if (pos > kSame && pos < gi.length - kSame) {
          makegeomline(&p0, &tp, &gb);
          goodb = deviation(gb, k, i) < tola;
        }
      }
    }
    // The first item that neither shape can reach ends the search; the choice from the item before
    // stands.
    if (!gooda && !goodb) break;
    chosenb = goodb;
    chosen = goodb ? gb : ga;
    chosenitem = i;
    touch = tp;
  }
  if (chosenitem == nullptr) return;
  zitem* between = k->next;
  // The skipped items are cut off as a list of their own and freed. The link to chosenitem has to
  // be broken first, or it would be freed with them.
  if (between != chosenitem) {
    zitem* it = between;
    while (it->next != chosenitem) it = it->next;
    it->next = nullptr;
    idelitemlist_impl(&between);
  }
  asline(k)->geom = chosen;
  k->next = chosenitem;
  // Only the tangent line stops part way along the chosen item; the arc already ends at that
  // item's start.
  if (chosenb) setends(chosenitem, &touch, nullptr);
}

// Pins the outer ends, splits long items, then fits from each end in turn, since fitarcs works
// only from the head. The second reversal restores the direction of travel, and *k may be a
// different item afterwards.
void fitbetween(const zcountertune& t, zitemtree* cuts, zitem** k, zcoord_tag start, zcoord_tag end) {
  if (*k == nullptr) return;
  setends(*k, &start, nullptr);
  zitem* last = *k;
  while (last->next != nullptr) last = last->next;
  setends(last, nullptr, &end);
  splitlong103(*k, 0.3f * t.cutoffset);
  fitarcs(t, cuts, *k);
  reverseitemlist(k);
  fitarcs(t, cuts, *k);
  reverseitemlist(k);
}

// Cuts the loop into runs of type 103 and runs of other types, smooths the former and joins all of
// them again in their old order. If there is no item to rotate to, the loop keeps only the initial
// cleanup.
void smoothcounterloop(const zcountertune& t, zitemtree* cuts, zitemtree* guard, zitem** loop) {
  if (loop == nullptr || *loop == nullptr) return;
  const float c = t.cutoffset;
  dropshort(loop);
  if (*loop == nullptr) return;
  mergechain(*loop, 0, 0.05f);
  if (!rotatetotype(loop, 103)) return;
  zitem* out = nullptr;
  zitem* rest = *loop;
  *loop = nullptr;
  bool wholeloop = true;
  for (const zitem* it = rest; it != nullptr; it = it->next)
    if (asline(it)->typecode != 103) wholeloop = false;
  while (rest != nullptr) {
    zitem* head = rest;
    zitem* tail = head;
    const bool plain = asline(head)->typecode == 103;
    while (tail->next != nullptr && (asline(tail->next)->typecode == 103) == plain) tail = tail->next;
    rest = tail->next;
    tail->next = nullptr;
    if (!plain) {
      iappitemlist_impl(head, &out);
      continue;
    }
    zitem* s = head;
    // Taken before any smoothing, because fitbetween later puts the ends of an open run back
    // exactly here, where its neighbours attach.
    const zcoord_tag first = startof(s), lastp = endof(tail);
    const bool closed = wholeloop && std::fabs(first.x - lastp.x) <= kSame && std::fabs(first.y - lastp.y) <= kSame;
    halvelongarcs(s, 2.0f, std::max(0.2f * t.cutoffset, 1e-6f));  // a zero offset still splits by sweep
    // Repeats until a pass changes nothing, but keeps at least two items in a closed loop and one
    // in an open run before starting another pass.
    for (int k = 0; k < kMaxWigglePasses && countlist(s) > (closed ? 2 : 1); ++k)
      if (!dropwiggles(t, guard, s, c, 0.1f * c)) break;
    bool secondchanged = false;
    const float tols[3] = {0.01f, 0.05f, 0.05f};
    for (int pass = 0; pass < 3 && s != nullptr; ++pass) {
      filletpass(t, cuts, s, tols[pass]);
      dropshort(&s);
      if (pass < 2 && s != nullptr) {
        const bool ch = dropwiggles(t, guard, s, 0.18f * c, 0.07f * c);
        if (pass == 1) secondchanged = ch;
        dropshort(&s);
        const int n = countlist(s);
        // dropwiggles does not join the last item to the first, so a closed loop is started
        // elsewhere to bring that joint inside the list. With 6 items the new head is the one at
        // index 2.
        if (closed && n > 1) {
          zitem* newhead = nth(s, (n + 2) / 3);
          zitem* before = nth(s, (n + 2) / 3 - 1);
          if (newhead != nullptr && before != nullptr) {
            before->next = nullptr;
            zitem* end = newhead;
            while (end->next != nullptr) end = end->next;
            end->next = s;
            s = newhead;
          }
        }
      }
    }
    for (zitem* it = s; it != nullptr; it = it->next) {
      asline(it)->typecode = 103;
      asline(it)->pointage = 4;
      asline(it)->bridgeset = 0;
      setitembridges(nullptr, it);
    }
    // With p1 at zero only arc merging is active here. It runs only if the second round still
    // found changes, and once more if it succeeds.
    if (secondchanged && s != nullptr && dropwiggles(t, guard, s, 0, 0.1f * c)) dropwiggles(t, guard, s, 0, 0.1f * c);
    if (!closed && s != nullptr) fitbetween(t, cuts, &s, first, lastp);
    iappitemlist_impl(s, &out);
  }
  *loop = out;
  // Items on either side of a run boundary are neighbours again only now, so the merge is repeated
  // on the whole loop.
  if (*loop != nullptr) mergechain(*loop, 0, 0.05f);
}
