// Crease gaps closed, creases extended to the cuts and short cuts along
// long creases taken out, before the faces of a flat design are traced.
#include "core/fold/creasegaps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/extraitems.h"
#include "core/fold/itemgrid.h"
#include "core/fold/unfolded.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTwoPi = 6.28318531f;
// The class of a tear line of the V kind, and the mark of a crease that the
// extra-crease handling took aside.
constexpr int16_t kClassTearV = 6;
constexpr int16_t kClassTakenAside = 257;

// Arcs pass too: they share ITEM_LINE and are told apart by a positive radius. Null is refused,
// which lets the loops below run over slots cleared by a join.
bool islinearc(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
// Keeps NaN, infinite and huge coordinates away from the grids and projections; callers skip such
// an item and leave it as it is.
bool finitegeom(const zgeomline& g) {
  return std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
         std::isfinite(g.length) && std::fabs(g.startx) < 1e7f && std::fabs(g.starty) < 1e7f &&
         std::fabs(g.endx) < 1e7f && std::fabs(g.endy) < 1e7f;
}
int rulecode(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

// The extent routine takes an item, so the bare geometry is wrapped in a temporary one on the
// stack.
zsize_tag extentof(const zgeomline& g) {
  zlineitem l{};
  l.type = ITEM_LINE;
  l.geom = g;
  zsize_tag b{};
  itemextent(nullptr, &l, 0, &b);
  return b;
}

// The angle lies in 0 to 2 pi: a start straight below the centre gives -1.571 + 6.283 = 4.712. A
// start on the centre has no direction and gets a quarter turn.
float startangle(const zgeomline& g) {
  const float dx = g.startx - g.centrex, dy = g.starty - g.centrey;
  if (std::fabs(dx) < 1e-9f && std::fabs(dy) < 1e-9f) return 1.57079633f;
  float a = std::atan2(dy, dx);
  if (a < 0) a += kTwoPi;
  return a;
}

// The point at a position along the line or circle of g (unbounded).
zcoord_tag pointat(const zgeomline& g, float t) {
  // Position is arc length from the start, negative before it. On a circle of radius 2 starting at
  // angle 0 with positive sweep, t = 3.14 is a quarter turn, the point straight above the centre.
  // A line without length yields its start, which avoids dividing by zero.
  if (g.radius <= 0.0f) {
    if (!(g.length > 0.0f)) return {g.startx, g.starty};
    const float f = t / g.length;
    return {g.startx + (g.endx - g.startx) * f, g.starty + (g.endy - g.starty) * f};
  }
  const float a = startangle(g) + (g.sweep < 0 ? -1.0f : 1.0f) * t / g.radius;
  return {g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)};
}

// The piece of g's line or circle from position a to position b.
zgeomline piece(const zgeomline& g, float a, float b) {
  // Starting from a copy keeps the centre and radius for an arc. Positions may lie outside g,
  // which is how items get extended: radius 2, a = -1, b = 3 gives a sweep of 2 and a length of 4.
  zgeomline out = g;
  const zcoord_tag p = pointat(g, a), q = pointat(g, b);
  if (g.radius <= 0.0f) {
    makegeomline(&p, &q, &out);
    return out;
  }
  out.startx = p.x;
  out.starty = p.y;
  out.endx = q.x;
  out.endy = q.y;
  out.sweep = (g.sweep < 0 ? -1.0f : 1.0f) * (b - a) / g.radius;
  out.length = std::fabs(out.sweep) * g.radius;
  return out;
}

// The position can be negative or beyond the length, and the distance is signed, so callers take
// its absolute value. False means the result is not finite and must not be used.
bool project(const zgeomline& g, zcoord_tag p, float* pos, float* dist) {
  zcoord_tag q{};
  iprojpoint_impl(p, &g, &q, pos, dist);
  return std::isfinite(*pos) && std::isfinite(*dist);
}

// An intersection within the tolerance of both lines, ends included.
bool crosses(const zgeomline& a, const zgeomline& b, float tol) {
  int16_t n = 0;
  zcoord_tag p1{}, p2{};
  intwithin(&a, &b, tol, &n, &p1, &p2);
  return n > 0;
}

// Compares the boxes of the end points alone, which bound a straight item but not an arc's bulge;
// the caller therefore asks this for straight pieces only.
bool boxesmeet(const zgeomline& a, const zgeomline& b, float pad) {
  const float ax0 = std::min(a.startx, a.endx), ax1 = std::max(a.startx, a.endx);
  const float ay0 = std::min(a.starty, a.endy), ay1 = std::max(a.starty, a.endy);
  const float bx0 = std::min(b.startx, b.endx), bx1 = std::max(b.startx, b.endx);
  const float by0 = std::min(b.starty, b.endy), by1 = std::max(b.starty, b.endy);
  return !(bx0 > ax1 + pad || bx1 < ax0 - pad || by0 > ay1 + pad || by1 < ay0 - pad);
}

float pointdist(zcoord_tag a, zcoord_tag b) { return pointdistance(a, b); }

void addmarker(zitem** errors, zcoord_tag at, float diameter, int rule) {
  if (errors == nullptr) return;
  zlineitem* m = newcircle(&at, diameter, rule);
  appenditem(errors, m);
}

}  // namespace

float markerunit(const std::vector<zitem*>& cuts) {
  // The box starts inside out, so the first item sets all four sides and a list without items is
  // known by xmax < xmin and gives 0. Items spanning 500 by 300 give 7.
  zsize_tag box{1e10f, -1e10f, 1e10f, -1e10f};
  for (const zitem* i : cuts) {
    if (i == nullptr) continue;
    zsize_tag b{};
    itemextent(nullptr, i, 0, &b);
    box.xmin = std::min(box.xmin, b.xmin);
    box.xmax = std::max(box.xmax, b.xmax);
    box.ymin = std::min(box.ymin, b.ymin);
    box.ymax = std::max(box.ymax, b.ymax);
  }
  if (box.xmax < box.xmin) return 0.0f;
  return 0.014f * std::max(box.xmax - box.xmin, box.ymax - box.ymin);
}

// Each piece n is tried against the later pieces near it. Both are first turned to run the same
// way with p ahead of n, then the gap between them is tested against cuts and other creases, and
// at last n takes over p's length. Working forward only means that each pair is met from one side.
void joincreasegaps(std::vector<zitem*>* cuts, std::vector<zitem*>* creases, float fixgap, float unit,
                    zitem** errors) {
  std::vector<zitem*>& cr = *creases;
  zitemgrid grid(*cuts);
  // Cuts are flagged and not erased at once, because the grid answers with indices into the list
  // as it was when the grid was built.
  std::vector<char> gone(cuts->size(), 0);
  // Pieces only grow while they are the n below, after every piece they
  // could absorb has been indexed: the index of the first extents holds.
  zitemgrid creasegrid(cr, 16.0f);
  for (size_t n = 0; n < cr.size(); ++n) {
    if (!islinearc(cr[n]) || !finitegeom(asline(cr[n])->geom)) continue;
    std::vector<int> cand = creasegrid.near(extentof(asline(cr[n])->geom), 10.01f);
    for (size_t ci = 0; ci < cand.size(); ++ci) {
      const size_t p = static_cast<size_t>(cand[ci]);
      if (p <= n || !islinearc(cr[p]) || !finitegeom(asline(cr[p])->geom)) continue;
      zgeomline& gn = asline(cr[n])->geom;
      zgeomline& gp = asline(cr[p])->geom;
      if ((gn.radius > 0) != (gp.radius > 0)) continue;
      // Pieces further apart than the widest gap cannot join.
      if (gn.radius <= 0 && !boxesmeet(gn, gp, 10.01f)) continue;
      // The ends are copied before any reversal and the middle is tested as well: two circles can
      // share both end points, but a third common point makes them one.
      const zcoord_tag ps{gp.startx, gp.starty}, pe{gp.endx, gp.endy};
      zcoord_tag pm{};
      ipointonline_impl(&gp, gp.length * 0.5f, &pm);
      float d = 0, e = 0, m = 0, dd = 0, de = 0, dm = 0;
      if (!project(gn, ps, &d, &dd) || !project(gn, pe, &e, &de) || !project(gn, pm, &m, &dm)) continue;
      if (!(std::fabs(dd) < 0.005f && std::fabs(de) < 0.005f && std::fabs(dm) < 0.005f)) continue;
      // p lies behind n's start, so n is turned round. With n at 0..10 and p at -8..-2, d = -8 and
      // e = -2 become 18 and 12; the next step then turns p and swaps them to 12 and 18. gn refers
      // to the item itself, so the new projections see the reversed geometry.
      if (d < 0 || e < 0) {
        reverseitem(cr[n]);
        if (!project(gn, ps, &d, &dd) || !project(gn, pe, &e, &de)) continue;
      }
      if (d > e) {
        reverseitem(cr[p]);
        std::swap(d, e);
      }
      // The gap reaches 0.005 into both pieces, so something touching exactly at an end is still
      // met: n of length 50 and d = 53 give 49.995 to 53.005.
      const zgeomline gap = piece(gn, gn.length - 0.005f, d + 0.005f);
      if (gap.length > 10.0f) continue;
      bool join = true;
      int along = -1;
      const zsize_tag gb = extentof(gap);
      for (int k : grid.near(gb, 1.5f)) {
        if (gone[k]) continue;
        const zgeomline& gu = asline((*cuts)[k])->geom;
        if (crosses(gap, gu, 1.5f)) {
          join = false;
          break;
        }
        // Both ends of the cut must project into the gap and lie within 0.02 of its line; then the
        // cut fills the gap and does not block it.
        float a = 0, da = 0, b = 0, db = 0;
        if (project(gap, {gu.startx, gu.starty}, &a, &da) && project(gap, {gu.endx, gu.endy}, &b, &db) && a >= 0 &&
            a <= gap.length && b >= 0 && b <= gap.length && std::fabs(da) < 0.02f && std::fabs(db) < 0.02f)
          along = k;
      }
      for (int ck : creasegrid.near(gb, 1.5f)) {
        if (!join) break;
        const size_t c = static_cast<size_t>(ck);
        if (c == n || c == p || !islinearc(cr[c])) continue;
        const zgeomline& gc = asline(cr[c])->geom;
        // The tolerance of 1.5 would reach well past the ends of a shorter gap. There n itself is
        // intersected with the other crease at 0.005, and only a hit within 1.5 of the gap's start
        // blocks the join.
        if (gap.length > 1.5f) {
          if (crosses(gap, gc, 1.5f)) join = false;
        } else {
          int16_t cnt = 0;
          zcoord_tag p1{}, p2{};
          intwithin(&gn, &gc, 0.005f, &cnt, &p1, &p2);
          const zcoord_tag g0{gap.startx, gap.starty};
          if ((cnt >= 1 && pointdist(p1, g0) < 1.5f) || (cnt >= 2 && pointdist(p2, g0) < 1.5f)) join = false;
        }
      }
      if (!join) continue;
      if (along >= 0) {
        // A nick drawn as a cut: it belongs to the crease now.
        gone[along] = 1;
      } else if (gap.length < fixgap) {
        zcoord_tag mid{};
        ipointonline_impl(&gap, gap.length * 0.5f, &mid);
        addmarker(errors, mid, 2.0f * unit, 4);
      }
      // Pieces of different rules stay two items, though the nick or marker of their gap has been
      // dealt with by now.
      if (rulecode(cr[n]) != rulecode(cr[p])) continue;
      const zgeomline joined = piece(gn, 0.0f, e);
      // Refuses a join that would lose length: n at 0..50 with p at 20..30 gives e = 30, shorter
      // than n, so both stay.
      if (joined.length >= gn.length && joined.length >= gp.length) {
        gn = joined;
        idelitemlist_impl(&cr[p]);
        // n reaches further now: its candidates after p again.
        std::vector<int> more = creasegrid.near(extentof(gn), 10.01f);
        std::vector<int> rest;
        for (int k : more)
          if (static_cast<size_t>(k) > p) rest.push_back(k);
        // The untried tail is replaced, not added to, so no candidate comes twice. The loop runs
        // by index and reads the size anew each time, which allows the vector to change under it.
        cand.resize(ci + 1);
        cand.insert(cand.end(), rest.begin(), rest.end());
      }
    }
  }
  std::vector<zitem*> kept;
  for (size_t k = 0; k < cuts->size(); ++k) {
    if (gone[k]) {
      idelitemlist_impl(&(*cuts)[k]);
    } else {
      kept.push_back((*cuts)[k]);
    }
  }
  *cuts = kept;
}

namespace {

// True when m touches the chosen end of k (0 the start, else the end) and leaves it in nearly the
// same line. The absolute value accepts either direction of travel, and 0.98 allows about 11
// degrees. An item without length has direction (0,0) and never qualifies.
bool tangentjoin(const zgeomline& k, const zgeomline& m, int end) {
  const zcoord_tag p = end == 0 ? zcoord_tag{k.startx, k.starty} : zcoord_tag{k.endx, k.endy};
  auto at = [](zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; };
  const bool ms = at(p, {m.startx, m.starty}), me = at(p, {m.endx, m.endy});
  if (!ms && !me) return false;
  // The direction of travel at the meeting point: along a straight item
  // its own, on an arc the tangent there.
  auto dir = [&p](const zgeomline& g) {
    if (g.radius > 0.0f) {
      // The radius turned by a quarter: at the rightmost point of a circle it gives (0,1), the
      // counterclockwise direction, which a negative sweep then flips.
      const zcoord_tag t{(g.centrey - p.y) / g.radius, (p.x - g.centrex) / g.radius};
      return g.sweep < 0 ? zcoord_tag{-t.x, -t.y} : t;
    }
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    return l > 0 ? zcoord_tag{(g.endx - g.startx) / l, (g.endy - g.starty) / l} : zcoord_tag{0, 0};
  };
  const zcoord_tag a = dir(k), b = dir(m);
  return std::fabs(a.x * b.x + a.y * b.y) > 0.98f;
}

// Intersections of the crease's line or circle (extended by the reach) with
// an item; positions along the crease.
int hits(const zgeomline& k, float reach, const zgeomline& u, float t[2], zcoord_tag p[2]) {
  const zgeomline x = piece(k, -reach - 0.1f, k.length + reach + 0.1f);
  int16_t n = 0;
  intwithin(&x, &u, 0.005f, &n, &p[0], &p[1]);
  if (n <= 0) return 0;
  // intwithin leaves the positions in the shared intstage, so they must be read before its next
  // call. They count from the extended start: with reach 2 a hit at 2.1 is position 0, the
  // crease's own start.
  t[0] = intstage.posa1 - reach - 0.1f;
  t[1] = intstage.posa2 - reach - 0.1f;
  return std::min<int>(n, 2);
}

// Whether another item crosses the straight way from a to b: an item within
// 0.02 of it meeting it before 0.02 short of b (b itself is where the way
// is meant to end); a way under 0.005 crosses nothing.
bool segmentcrosses(zcoord_tag a, zcoord_tag b, const std::vector<zitem*>& items, zitemgrid& grid) {
  zgeomline seg{};
  makegeomline(&a, &b, &seg);
  if (!(seg.length >= 0.005f)) return false;
  for (int c : grid.near(extentof(seg), 0.02f)) {
    const zitem* u = items[static_cast<size_t>(c)];
    if (!islinearc(u)) continue;
    int16_t n = 0;
    zcoord_tag p[2];
    intwithin(&seg, &asline(u)->geom, 0.02f, &n, &p[0], &p[1]);
    const float at[2] = {intstage.posa1, intstage.posa2};
    for (int j = 0; j < n && j < 2; ++j)
      if (at[j] > -0.02f && at[j] < seg.length - 0.02f) return true;
  }
  return false;
}

}  // namespace

// For each crease, s and e are the positions where it should start and end, 0 and its length being
// where it does now. Cuts propose them first, then other creases, then cuts that could be
// lengthened; only after that is the geometry rewritten. Creases are altered in place, so later
// ones see the earlier ones' new ends.
void extendcreases(std::vector<zitem*>* cuts, std::vector<zitem*>* creases, float extension, float unit,
                   zitemgroup** groups, zitem** errors, const zitemgroup* extras) {
  if (!std::isfinite(extension) || extension < 0.0f) extension = 0.0f;
  extension = std::min(extension, 1000.0f);
  zitemgrid grid(*cuts);
  std::vector<zitem*>& cr = *creases;
  zitemgrid creasegrid(cr);
  for (zitem* item : cr) {
    if (!islinearc(item) || !finitegeom(asline(item)->geom)) continue;
    zgeomline& g = asline(item)->geom;
    const float len = g.length;
    if (!(len > 0.005f)) continue;
    float r = extension + 0.005f;
    // An arc may grow by no more than half its radius: extension 3 on radius 4 gives 2. A nearly
    // full circle has no room to grow and keeps only the tolerance.
    if (g.radius > 0 && g.radius * 0.5f < r) r = g.radius * 0.5f;
    if (g.radius > 0 && std::fabs(g.sweep) > 6.2831755f) r = 0.005f;
    float s = -100.0f, e = len + 100.0f, ns = -100.0f, ne = len + 100.0f;
    float snaps = 0.0201f, snape = 0.0201f;
    zcoord_tag snapspt{}, snapept{};
    bool hassnaps = false, hassnape = false;
    const zcoord_tag ks{g.startx, g.starty}, ke{g.endx, g.endy};
    const zsize_tag kb = extentof(g);
    const bool line = g.radius <= 0.0f;
    // s and e take the closest hit outside or at the ends, ns and ne the closest on either side.
    // With hits at -3 and 0.5, s is -3 and ns is 0.5, which later lets the crease be cut back to
    // 0.5.
    auto take = [&](float t) {
      if (t < 0.05f && t > s) s = t;
      if (t > len - 0.05f && t < e) e = t;
      if (std::fabs(t) < std::fabs(ns)) ns = t;
      if (std::fabs(t - len) < std::fabs(ne - len)) ne = t;
    };
    const std::vector<int> nearcuts = grid.near(kb, r + 0.1f);
    for (int c : nearcuts) {
      const zgeomline& u = asline((*cuts)[c])->geom;
      // Looks for the cut end closest to each crease end, kept for the exact snap once the crease
      // has its new geometry.
      for (zcoord_tag q : {zcoord_tag{u.startx, u.starty}, zcoord_tag{u.endx, u.endy}}) {
        const float ds = pointdist(q, ks), de = pointdist(q, ke);
        if (ds < snaps) {
          snaps = ds;
          snapspt = q;
          hassnaps = true;
        }
        if (de < snape) {
          snape = de;
          snapept = q;
          hassnape = true;
        }
      }
      float t[2];
      zcoord_tag p[2];
      const int n = hits(g, r, u, t, p);
      if (!line && n == 2 && (t[0] < len * 0.5f) == (t[1] < len * 0.5f)) {
        // An arc meeting the cut twice near one of its ends: the crossing on
        // the arc itself, else the one nearer that end.
        const bool starthalf = t[0] < len * 0.5f;
        const bool on0 = t[0] >= -0.05f && t[0] <= len + 0.05f, on1 = t[1] >= -0.05f && t[1] <= len + 0.05f;
        if (on0 != on1) {
          take(on0 ? t[0] : t[1]);
        } else {
          take(starthalf ? std::max(t[0], t[1]) : std::min(t[0], t[1]));
        }
      } else {
        for (int j = 0; j < n; ++j) take(t[j]);
      }
      // Along a circle a projection has no before and after: only straight
      // creases are judged by the cuts lying on their line.
      if (n == 0 && line) {
        // A cut on the crease's own line gives no crossing, so its nearer end bounds the crease:
        // one lying from -6 to -2 before the start sets s to -2.
        float a = 0, da = 0, b = 0, db = 0;
        if (project(g, {u.startx, u.starty}, &a, &da) && project(g, {u.endx, u.endy}, &b, &db) &&
            std::fabs(da) < 0.05f && std::fabs(db) < 0.05f) {
          if (a < 0.05f && b < 0.05f) s = std::max(s, std::max(a, b));
          if (a > len - 0.05f && b > len - 0.05f) e = std::min(e, std::min(a, b));
        }
      }
    }
    bool sreach = s >= -r, ereach = e <= len + r;
    {
      for (int c : creasegrid.near(kb, r + 0.1f)) {
        zitem* other = cr[c];
        if (other == item || !islinearc(other)) continue;
        const zgeomline& m = asline(other)->geom;
        // A crease carried on smoothly by another already reaches something at that end, so the
        // end stays where it is.
        if (tangentjoin(g, m, 0)) s = 0.0f;
        if (tangentjoin(g, m, 1)) e = len;
        float t[2];
        zcoord_tag p[2];
        const int n = hits(g, r, m, t, p);
        for (int j = 0; j < n; ++j) {
          const zcoord_tag ms{m.startx, m.starty}, me{m.endx, m.endy};
          const float toends = std::min(pointdist(p[j], ms), pointdist(p[j], me));
          if (t[j] < 0.05f && t[j] > s) {
            // Once a cut is in reach, another crease replaces it only if the hit is close to that
            // crease's own end: for s = -4 within 0.205. A crease merely passing through does not
            // stop this one short of the cut.
            if (!sreach || toends <= std::fabs(s) * 0.05f + 0.005f) s = t[j];
          }
          if (t[j] > len - 0.05f && t[j] < e) {
            if (!ereach || toends <= std::fabs(e - len) * 0.05f + 0.005f) e = t[j];
          }
        }
      }
      sreach = s >= -r;
      ereach = e <= len + r;
      // Cuts ending just short of the crease's end are lengthened to it.
      if (!sreach || !ereach) {
        int bests = -1, beste = -1;
        float overs = r, overe = r, ts = 0, te = 0;
        zcoord_tag ps{}, pe{};
        for (int c : nearcuts) {
          const zgeomline& u = asline((*cuts)[c])->geom;
          if (u.radius > 0) continue;
          // The crossing of the two lines, both unbounded.
          const zgeomline uk = piece(u, -r - 1.0f, u.length + r + 1.0f);
          float t[2];
          zcoord_tag p[2];
          if (hits(g, r, uk, t, p) == 0) continue;
          float pos = 0, dist = 0;
          if (!project(u, p[0], &pos, &dist)) continue;
          // How far the crossing lies beyond the cut's own ends: a cut of length 8 crossed at 8.5
          // would have to grow by 0.5. The cut needing least wins, and it must need less than r.
          const float over = pos < 0 ? -pos : (pos > u.length ? pos - u.length : 0.0f);
          if (!sreach && t[0] < r && over < overs) {
            overs = over;
            bests = c;
            ts = t[0];
            ps = p[0];
          }
          if (!ereach && t[0] > len - r && over < overe) {
            overe = over;
            beste = c;
            te = t[0];
            pe = p[0];
          }
        }
        auto lengthen = [&](int c, zcoord_tag p) {
          zgeomline& u = asline((*cuts)[c])->geom;
          const int mode = pointdist(p, {u.startx, u.starty}) < pointdist(p, {u.endx, u.endy}) ? 2 : 1;
          const float before = u.length;
          // Tried on a copy, so a move that would shorten the cut is dropped; the marker is set
          // either way.
          zgeomline trial = u;
          setgeomlineend(mode, &p, &trial);
          if (trial.length >= before) u = trial;
          addmarker(errors, p, 2.0f * unit, 2);
        };
        // The crease runs on to the cut only where nothing stands between.
        if (bests >= 0 && overs < r) {
          if (overs > 0.005f) lengthen(bests, ps);
          if (!(ts < 0.0f && segmentcrosses(ks, ps, *cuts, grid))) {
            s = ts;
            sreach = true;
          }
        }
        if (beste >= 0 && overe < r && overe > 0.005f) {
          lengthen(beste, pe);
          if (!(te > len && segmentcrosses(ke, pe, *cuts, grid))) {
            e = te;
            ereach = true;
          }
        }
      }
    }
    // One reached end is enough, but more than 1 of crease must remain between the two positions.
    if ((sreach || ereach) && s + 1.0f < e) {
      bool used = false;
      if (std::fabs(s) > std::fabs(ns) + 0.005f && ns >= -r) {
        s = ns;
        used = true;
      }
      if (std::fabs(ne - len) + 0.005f < std::fabs(e - len) && std::fabs(ne - len) < r) {
        e = ne;
        used = true;
      }
      // Keeps the start from moving in too far: at length 100 with s = 50 and e = 100, 100 < 100
      // fails and the geometry stays.
      if (len * 0.5f + s < e) {
        // An end that reached nothing keeps its old place: length 100, r = 3.005, s = -2 and e =
        // 200 give the piece from -2 to 100.
        const float a = s > -r ? s : 0.0f;
        const float b = e < len + r ? e : len;
        const zgeomline ng = piece(g, a, b);
        // A loss of more than 0.5 is accepted only when a closer hit was chosen above.
        if (ng.length >= len - 0.5f || used) g = ng;
      }
      // The end may have moved since the cut end was found, so the distance is measured again
      // before both are made to share one point.
      if (hassnaps && snaps < 0.02f && pointdist({g.startx, g.starty}, snapspt) < 0.02f) {
        setgeomlineend(0, &snapspt, &g);
      }
      if (hassnape && snape < 0.02f && pointdist({g.endx, g.endy}, snapept) < 0.02f) {
        setgeomlineend(1, &snapept, &g);
      }
    } else if (!sreach && !ereach && rulecode(item) != 206 && !touchesextras(item, extras)) {
      // A crease reaching nothing folds nothing: kept aside, drawn as a
      // tear line of the V kind. One that meets an extra line folds with it.
      if (groups != nullptr) {
        zitemgroup* grp = allocitemgroup();
        // Copied before the original loses its rule below, so the group's item keeps the rule and
        // differs only in class.
        grp->items = icopyitem_impl(item);
        asline(grp->items)->pointage = kClassTearV;
        itemextent(nullptr, grp->items, 0, &grp->extent);
        grp->next = nullptr;
        zitemgroup** slot = groups;
        while (*slot != nullptr) slot = &(*slot)->next;
        *slot = grp;
      }
      // The item stays in the list, but rule 0 makes snapcreaseends pass it over.
      static_cast<zitemhdr*>(item)->typecode = 0;
      asline(item)->pointage = kClassTakenAside;
    }
  }
  // Run once all creases have their final ends, since snapping during the loop would be undone by
  // later moves.
  snapcreaseends(*cuts, creases);
}

// Works in two passes per crease: midpoints on it are counted first, and only with 21 or more are
// the cuts marked whose ends lie on it too. Marks gather over all creases before anything is
// freed, because the grid's indices must stay valid.
bool marklinesalongcreases(const std::vector<zitem*>& creases, std::vector<zitem*>* cuts) {
  zitemgrid grid(*cuts);
  std::vector<char> marked(cuts->size(), 0);
  bool any = false;
  auto midof = [](const zitem* i) {
    zcoord_tag m{};
    ipointonline_impl(&asline(i)->geom, asline(i)->geom.length * 0.5f, &m);
    return m;
  };
  auto on = [](const zgeomline& g, zcoord_tag p) {
    zcoord_tag q{};
    float pos = 0, dist = 0;
    iprojpoint_impl(p, &g, &q, &pos, &dist);
    // The distance alone would accept points on the line beyond the crease, hence the bounds on
    // the position.
    return std::fabs(dist) < 0.005f && pos > -0.005f && pos < g.length + 0.005f;
  };
  for (const zitem* k : creases) {
    if (!islinearc(k) || !(asline(k)->geom.length > 25.0f) || !finitegeom(asline(k)->geom)) continue;
    const zgeomline& g = asline(k)->geom;
    const std::vector<int> near = grid.near(extentof(g), 0.005f);
    int count = 0;
    for (int c : near)
      if (islinearc((*cuts)[c]) && on(g, midof((*cuts)[c]))) ++count;
    if (count <= 20) continue;
    for (int c : near) {
      const zgeomline& u = asline((*cuts)[c])->geom;
      if (on(g, midof((*cuts)[c])) && on(g, {u.startx, u.starty}) && on(g, {u.endx, u.endy})) {
        marked[c] = 1;
        any = true;
      }
    }
  }
  if (!any) return false;
  std::vector<zitem*> kept;
  for (size_t c = 0; c < cuts->size(); ++c) {
    zitem* u = (*cuts)[c];
    // Reached only if something was marked; from then on unmarked cuts of other rules are freed as
    // well.
    if (!marked[c] && rulecode(u) == 1) {
      kept.push_back(u);
    } else {
      idelitemlist_impl(&u);
    }
  }
  *cuts = kept;
  return true;
}

// The snapping walks a linked list, while the creases come as a vector, so their next pointers are
// borrowed for the call. Each old pointer is saved by index beforehand.
void snapcreaseends(const std::vector<zitem*>& cuts, std::vector<zitem*>* creases) {
  // The creases that still fold, linked for the snapping and unlinked after.
  std::vector<zitem*> live;
  std::vector<zitem*> links;
  for (zitem* c : *creases)
    if (islinearc(c) && rulecode(c) != 0 && finitegeom(asline(c)->geom)) {
      live.push_back(c);
      links.push_back(c->next);
    }
  if (live.empty()) return;
  for (size_t k = 0; k + 1 < live.size(); ++k) live[k]->next = live[k + 1];
  live.back()->next = nullptr;
  // The cuts are looked at only where crease ends meet: their grid is made
  // the first time that happens.
  std::unique_ptr<zitemgrid> grid;
  snapchainendsnear(live.front(), [&](zcoord_tag e, const std::function<void(const zitem*)>& visit) {
    if (grid == nullptr) grid = std::make_unique<zitemgrid>(cuts);
    std::vector<int> near = grid->near(zsize_tag{e.x, e.x, e.y, e.y}, 0.015f);
    // Sorted so that cuts are visited in list order, whatever order the grid returns them in.
    std::sort(near.begin(), near.end());
    for (int k : near) visit(cuts[static_cast<size_t>(k)]);
  });
  // Gives back every borrowed pointer, the last one included, so the callers' own chains are as
  // before.
  for (size_t k = 0; k < live.size(); ++k) live[k]->next = links[k];
}
