/*
 * Builds runs by walking from one group's main line to the next, and thins out runs that end up
 * with too many chains. linkextraruns moves the groups that can take part into a pool, takes the
 * pool's first group as a seed and extends it at both ends; cutlinenear and crossesanyitem tell it
 * when to stop, crossesbetween where to split. Groups are moved, not copied, so a group is in one
 * list at a time. crossesanyitem passes input and results through the shared intstage record, so
 * its calls must not overlap.
 */
#include "core/fold/extraruns.h"

#include <cmath>

#include "core/fold/extralines.h"
#include "core/geom/chaingroups.h"
#include "core/geom/intersect.h"
#include "core/lang/message.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/rulegeom.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kCutReach = 4.0f;
constexpr float kJoinDot = 0.95f;
constexpr int kMaxRunPieces = 100;
constexpr float kTouch = 0.0025f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
const zgeomline& geomof(const zitem* i) { return static_cast<const zlineitem*>(i)->geom; }
// Each axis is tested by itself, so points 0.004 apart in both x and y match although they are
// 0.0057 apart.
bool near2(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }
zcoord_tag gstart(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag gend(const zgeomline& g) { return {g.endx, g.endy}; }

// Main items of rule code above 0 followed by pieces take part in runs.
bool runnable(const zitemgroup* g) {
  return g->items != nullptr && isline(g->items) && ashdr(g->items)->typecode > 0 && g->items->next != nullptr;
}

float within(const zgeomline& g, zcoord_tag p, float* pos) {
  zcoord_tag on{};
  float sd = 0;
  iprojpoint_impl(p, &g, &on, pos, &sd);
  return std::fabs(sd);
}

zitemgroup* takegroup(zitemgroup** list, zitemgroup* g) {
  // Clearing next after the unlink keeps the rest of the old list from following the group into
  // its new one.
  unlinkitemgroup(g, list);
  g->next = nullptr;
  return g;
}

}  // namespace

bool cutlinenear(const std::vector<zitem*>& cuts, zcoord_tag point) {
  for (const zitem* c : cuts) {
    if (!isline(c) || static_cast<const zitemhdr*>(c)->typecode != 1) continue;
    const zgeomline& g = geomof(c);
    // Whole-extent test first: most cuts are far away.
    const float xlo = std::fmin(g.startx, g.endx), xhi = std::fmax(g.startx, g.endx);
    const float ylo = std::fmin(g.starty, g.endy), yhi = std::fmax(g.starty, g.endy);
    // The box spans only the two end points and an arc can bulge out of it, so the shortcut is for
    // straight lines (negative radius). For a line from (0,0) to (10,0), the point (5,5) is
    // skipped because 5 > 0 + 4.
    if (g.radius < 0.0f && (point.x < xlo - kCutReach || point.x > xhi + kCutReach ||
                            point.y < ylo - kCutReach || point.y > yhi + kCutReach))
      continue;
    if (iperplinedist_impl(point, c) < kCutReach) return true;
  }
  return false;
}

namespace {

// Whether the meeting at positions pa along a and pb along b counts: each
// position within a's (b's) length, or beyond an end of it that touches the
// other item.
bool meetingcounts(const zgeomline& a, float pa, const zgeomline& b, float pb) {
  auto side = [](const zgeomline& x, float px, const zgeomline& y) {
    if (px >= -kTol && px <= x.length + kTol) return true;
    // Past an arc's end, the nearer way round names the end it lies beyond.
    bool atstart = px < 0.0f;
    // On a circle of radius 1, take an arc of length 1 and a position of 5: the way back to the
    // end is 4, the way on to the start 6.28 - 5 = 1.28, so the meeting lies beyond the start.
    if (!atstart && x.radius >= 0.0f) atstart = px - x.length > 6.2831853f * x.radius - px;
    const zcoord_tag end = atstart ? gstart(x) : gend(x);
    float pos = 0;
    return within(y, end, &pos) < kTouch && pos >= -kTol && pos <= y.length + kTol;
  };
  return side(a, pa, b) && side(b, pb, a);
}

}  // namespace

bool crossesanyitem(const std::vector<zitem*>& items, const zitem* item) {
  if (!isline(item)) return false;
  const zgeomline& a = geomof(item);
  for (const zitem* c : items) {
    if (!isline(c) || c == item) continue;
    const zgeomline& b = geomof(c);
    // The meeting points of the whole lines and circles: lines lying on one
    // another have none.
    intstage.linea = a;
    intstage.lineb = b;
    intstage.tol = kTol;
    // Both items are taken without bounds so that a meeting just past an end is still reported;
    // meetingcounts then decides whether it counts.
    intstage.unbounda = 1;
    intstage.unboundb = 1;
    intstaged();
    if (intstage.count <= 0) continue;
    const bool arcs = a.radius >= 0.0f || b.radius >= 0.0f;
    bool first = meetingcounts(a, intstage.posa1, b, intstage.posb1);
    if (!first && arcs && intstage.count > 1) first = meetingcounts(a, intstage.posa2, b, intstage.posb2);
    if (first) return true;
  }
  return false;
}

bool crossesbetween(const zitemgroup* a, const std::vector<zitem*>& items, const zitemgroup* b) {
  const zcoord_tag p = pointalonglist(a->items, listlength(a->items) * 0.5f);
  const zcoord_tag q = pointalonglist(b->items, listlength(b->items) * 0.5f);
  if (pointdistance(p, q) < kTol) return false;
  const zgeomline seg = straightline(p, q);
  for (const zitem* c : items) {
    if (!isline(c)) continue;
    const zgeomline& g = geomof(c);
    float pos = 0;
    zcoord_tag on{};
    float s1 = 0, s2 = 0;
    iprojpoint_impl(gstart(g), &seg, &on, &pos, &s1);
    iprojpoint_impl(gend(g), &seg, &on, &pos, &s2);
    // Items with both ends on the same side of the segment's line are passed over; a side distance
    // of exactly 0 counts with the negative side.
    if ((s1 > 0.0f) == (s2 > 0.0f)) continue;
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&g, &seg, kTol, &count, &p1, &p2);
    if (count > 0) return true;
  }
  return false;
}

void linkextraruns(zdoc_tag* doc, const std::vector<zitem*>& cuts, const std::vector<zitem*>& creases,
                   zitemgroup** groups) {
  zitemgroup* pool = nullptr;
  for (zitemgroup* g = *groups; g != nullptr;) {
    zitemgroup* next = g->next;
    if (runnable(g)) appenditemgroup(takegroup(groups, g), &pool);
    g = next;
  }
  zitemgroup* result = nullptr;
  while (pool != nullptr) {
    zitemgroup* run = takegroup(&pool, pool);
    zcoord_tag e = gend(geomof(run->items)), s = gstart(geomof(run->items));
    zcoord_tag te = tangentat(geomof(run->items), geomof(run->items).length), ts = tangentat(geomof(run->items), 0);
    // Forward, then backward; each move takes a group out of the pool, so
    // both walks end.
    while (!cutlinenear(cuts, e)) {
      zitemgroup* found = nullptr;
      for (zitemgroup* g = pool; g != nullptr && found == nullptr; g = g->next) {
        const zgeomline& m = geomof(g->items);
        // A group joins only head to tail: its main line must start where the run ends and head
        // the same way, as no group is reversed here. The first match in pool order wins.
        if (near2(gstart(m), e) && dotprod(tangentat(m, 0), te) > kJoinDot) found = g;
      }
      if (found == nullptr) break;
      appenditemgroup(takegroup(&pool, found), &run);
      const zgeomline& m = geomof(found->items);
      e = gend(m);
      te = tangentat(m, m.length);
      // The group that crosses a crease stays in the run; it is only the last one added on this
      // side.
      if (crossesanyitem(creases, found->items)) break;
    }
    while (!cutlinenear(cuts, s)) {
      zitemgroup* found = nullptr;
      for (zitemgroup* g = pool; g != nullptr && found == nullptr; g = g->next) {
        const zgeomline& m = geomof(g->items);
        if (near2(gend(m), s) && dotprod(tangentat(m, m.length), ts) > kJoinDot) found = g;
      }
      if (found == nullptr) break;
      takegroup(&pool, found);
      found->next = run;
      run = found;
      const zgeomline& m = geomof(found->items);
      s = gstart(m);
      ts = tangentat(m, 0);
      if (crossesanyitem(creases, found->items)) break;
    }
    zitem* pieces = nullptr;
    for (zitemgroup* g = run; g != nullptr; g = g->next) {
      zitem* t = nullptr;
      iappitemlist_impl(icopyitemlist_impl(g->items->next, &t), &pieces);
    }
    // The pieces chained only where their tangents agree.
    zitemgroup* chains = pieces != nullptr ? groupitemchains(doc, &pieces, 1, kCutChainCorner, 0.0f) : nullptr;
    // A null result with pieces still present means the chaining failed; its message is cleared
    // and cornerchains takes the list over, hence the null pointer for the delete below.
    if (chains == nullptr && pieces != nullptr) {
      clearmsg();
      chains = cornerchains(doc, pieces, kCutChainCorner);
      pieces = nullptr;
    }
    idelitemlist_impl(&pieces);
    const int nchains = countitemgroups(chains);
    freeitemgroups(chains);
    // It is chains that count here, so a run of many groups stays whole when their pieces join up:
    // 100 chains pass, 101 lead to a split.
    if (nchains <= kMaxRunPieces) {
      appenditemgroup(run, &result);
      continue;
    }
    zitemgroup* kept = nullptr;
    zitemgroup* longparts = nullptr;
    while (run != nullptr) {
      zitemgroup* part = run;
      zitemgroup* g = run;
      int n = 1;
      // A part grows until a crease lies between two neighbouring groups, so a run with no such
      // place stays one part. From here on n counts groups, not chains.
      while (g->next != nullptr && !crossesbetween(g, creases, g->next)) {
        g = g->next;
        ++n;
      }
      run = g->next;
      g->next = nullptr;
      appenditemgroup(part, n <= kMaxRunPieces ? &kept : &longparts);
    }
    for (zitemgroup* g = longparts; g != nullptr; g = g->next) {
      zitem* main = g->items;
      idelitemlist_impl(&main->next);
      zitem* copy = icopyitem_impl(main);
      ashdr(copy)->typecode = 3;
      setextraclass(copy, 0);
      copy->next = nullptr;
      main->next = copy;
    }
    // Parts of up to 100 groups come first, then the thinned ones.
    appenditemgroup(kept, &result);
    appenditemgroup(longparts, &result);
  }
  appenditemgroup(result, groups);
}
