/*
 * Moves the ends of a rule onto the rules it should butt against, the start first and then the
 * end. For each end the nearest neighbour is found by projection, passing over those that cover
 * the rule itself, and the end is set to a crossing of the two. The second pass works on the rule
 * as the first one left it.
 */
#include "core/mfg/neighbourtrim.h"

#include <cmath>
#include <initializer_list>

#include "core/geom/itemintersect.h"
#include "core/mfg/laserhelpers.h"

using namespace laserpath;

namespace {

// The neighbour runs along the item (it is the item's own original or a
// rule drawn over it).
bool runsalong(const zitem* item, const zitem* k) {
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  // Start, end and middle must all lie on the neighbour; a neighbour that only touches or crosses
  // fails at one of them.
  for (zcoord_tag p : {startof(item), endof(item), m}) {
    zcoord_tag n{};
    float pos = 0, d = 0;
    if (!projpointitem(p, k, &n, &pos, &d) || !(dist(p, n) < kTol)) return false;
  }
  return true;
}

}  // namespace

int trimtoneighbours(zitem* item, const zneighbours* neighbours) {
  if (!isline(item) || neighbours == nullptr || neighbours->items == nullptr) return 0;
  int moved = 0;
  for (int atend = 0; atend < 2; ++atend) {
    const zgeomline& g = asline(item)->geom;
    if (!(g.length > kTol) || !finite(g.length)) return moved;
    const zcoord_tag p = atend ? endof(item) : startof(item);
    const zitem* best = nullptr;
    float bestd = 1e30f;
    for (const zitem* k = neighbours->items; k != nullptr; k = k->next) {
      if (k == item || (k->type != ITEM_LINE && k->type != ITEM_BEZIER)) continue;
      zcoord_tag n{};
      float pos = 0, d = 0;
      if (!projpointitem(p, k, &n, &pos, &d)) continue;
      const float dk = dist(p, n);
      // The costlier test runs only for a neighbour that would become the nearest.
      if (dk < bestd && !runsalong(item, k)) {
        bestd = dk;
        best = k;
      }
    }
    // Nothing to meet, or the end already lies on its neighbour.
    if (best == nullptr || bestd < kTol) continue;
    int16_t n = 0;
    intentry e[kMaxIntEntries];
    intitemsextended(item, best, &n, e);
    clearpending();
    // The crossing nearest to this end, by the parameter along the item.
    const float len = g.length;
    // Keeps a nearly parallel neighbour from pulling the end far away; the bound then shrinks to
    // the best crossing so far.
    float bestreach = 2 * bestd + kTol;
    int pick = -1;
    for (int k = 0; k < n; ++k) {
      const float t = e[k].t1;
      // The parameter is 0 at the start and 1 at the end: on a length of 10, 1.04 lies 0.4 beyond
      // the end and would leave a length of 10.4.
      const float reach = std::fabs(atend ? (t - 1.0f) : t) * len;
      const float keeps = (atend ? t : 1.0f - t) * len;
      if (reach <= bestreach && keeps > kTol) {
        bestreach = reach;
        pick = k;
      }
    }
    if (pick < 0) continue;
    const zcoord_tag q{e[pick].x, e[pick].y};
    setitemend(atend ? 1 : 2, &q, item);
    moved = 1;
  }
  return moved;
}
