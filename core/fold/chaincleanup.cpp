// Chain and outline clean-up of the conversion to 3D.
#include "core/fold/chaincleanup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loops.h"
#include "core/mfg/samplecuts.h"
#include "core/model/itemtrees.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// The tolerance applies to x and y separately in same(), so two points up to about 0.007 apart on
// the diagonal still count as one.
constexpr float kSame = 0.005f;
constexpr float kCreaseTol = 0.015f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame; }
zcoord_tag mid(zcoord_tag a, zcoord_tag b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }

// Unit tangents of a line item at its start and end.
zcoord_tag tangentat(const zitem* i, bool atend) {
  const zgeomline& g = asline(i)->geom;
  // A negative radius marks a straight item; cutbackalongfolds writes -1 there for the same reason
  // when it builds its link.
  if (g.radius < 0.0f) {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    // The negated test catches a NaN length as well as zero. The zero vector makes dot() return 0,
    // so such an item never counts as running on in tidychain.
    if (!(l > 0.0f)) return {0, 0};
    return {(g.endx - g.startx) / l, (g.endy - g.starty) / l};
  }
  const float px = atend ? g.endx : g.startx, py = atend ? g.endy : g.starty;
  float rx = px - g.centrex, ry = py - g.centrey;
  const float r = std::hypot(rx, ry);
  if (!(r > 0.0f)) return {0, 0};
  rx /= r;
  ry /= r;
  // Anticlockwise travel runs along the radius turned left.
  return g.sweep >= 0.0f ? zcoord_tag{-ry, rx} : zcoord_tag{ry, -rx};
}

float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

void moveend(zitem* i, zcoord_tag p) { setitemend(1, &p, i); }
void movestart(zitem* i, zcoord_tag p) { setitemend(2, &p, i); }

// Unlinks and frees the item after prev (or the head when prev is none).
void freeafter(zitem** list, zitem* prev) {
  // The address of the link is passed rather than the item, so the head and an inner item are
  // removed in the same way.
  zitem** slot = prev != nullptr ? &prev->next : list;
  delitemfromlist(list, slot);
}

zlineitem* connector(zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlineitem(&a, &b);
  l->typecode = 14;
  return l;
}

}  // namespace

// Projects p onto the item's geometry and falls back to an end when the projection lies outside
// the item. For a line from (0,0) to (10,0) and p = (12,0), position 12 exceeds the length, so q
// is (10,0), the position 10 and the result 2. Both q and position may be null.
float nearestonitem(const zitem* item, zcoord_tag p, zcoord_tag* q, float* position) {
  const zgeomline& g = asline(item)->geom;
  zcoord_tag n{};
  float pos = 0.0f, off = 0.0f;
  iprojpoint_impl(p, &g, &n, &pos, &off);
  const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
  if (!(pos >= 0.0f && pos <= g.length)) {
    // The end is chosen by distance and not by the sign of the position, so a NaN position is
    // settled here too.
    const bool atstart = dist(p, s) <= dist(p, e);
    n = atstart ? s : e;
    pos = atstart ? 0.0f : g.length;
  }
  if (q != nullptr) *q = n;
  if (position != nullptr) *position = pos;
  return dist(p, n);
}

zitem* splitinplace(zitem* item, zcoord_tag p) {
  zitem* copy = splititemat(item, p);
  if (copy == nullptr) return nullptr;
  // The new part takes over the old successor first; the other order would lose the rest of the
  // list.
  copy->next = item->next;
  item->next = copy;
  return copy;
}

bool splitchainsattouches(zitemgroup* list) {
  if (list == nullptr) return false;
  // The ends are gathered before any chain is cut, so the ends that the cuts themselves create add
  // no further points to test.
  std::vector<zcoord_tag> points;
  for (const zitemgroup* g = list; g != nullptr; g = g->next) {
    if (g->items == nullptr || !isline(g->items)) continue;
    zcoord_tag s{}, e{};
    chainends(g->items, &s, &e);
    points.push_back(s);
    points.push_back(e);
  }
  for (const zcoord_tag x : points) {
    for (zitemgroup* g = list; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      zcoord_tag s{}, e{};
      chainends(g->items, &s, &e);
      // A chain that already ends at x needs no split; this also passes over the chain x was taken
      // from.
      if (same(x, s) || same(x, e)) continue;
      zitem* best = nullptr;
      zitem* beforebest = nullptr;
      zcoord_tag at{};
      float bestd = 1e10f;
      for (zitem *i = g->items, *prev = nullptr; i != nullptr; prev = i, i = i->next) {
        if (!isline(i)) continue;
        zcoord_tag q{};
        const float d = nearestonitem(i, x, &q, nullptr);
        // The strict comparison keeps the earlier item on a tie, so a point on the joint of two
        // items is normally found at the end of the first one.
        if (d < bestd) {
          bestd = d;
          best = i;
          beforebest = prev;
          at = q;
        }
      }
      if (best == nullptr || !same(at, x)) continue;
      // The part after x goes to a new group following g.
      zitem* tail = nullptr;
      if (same(at, startof(best))) {
        tail = best;
        // When x meets the start of the first item there is nothing before it to keep, so the
        // chain stays whole.
        if (beforebest == nullptr) continue;
        beforebest->next = nullptr;
      } else if (same(at, endof(best))) {
        tail = best->next;
        best->next = nullptr;
      } else {
        tail = splitinplace(best, x);
        best->next = nullptr;
      }
      if (tail == nullptr) continue;
      zitemgroup* ng = allocitemgroup();
      ng->items = tail;
      // The new group goes directly after g and is therefore the next one this loop visits, so a
      // chain can be examined again beyond the cut.
      ng->next = g->next;
      g->next = ng;
    }
  }
  return true;
}

void addpointcount(zcoord_tag p, zcoord_tag* points, int* counts, int increment, int* size, int capacity) {
  int best = -1;
  float bestd = 1e10f;
  for (int k = 0; k < *size; ++k) {
    // Several table points can lie within the tolerance of p, so the search goes on to the nearest
    // instead of stopping at the first.
    if (!same(points[k], p)) continue;
    const float d = dist(points[k], p);
    if (d < bestd) {
      bestd = d;
      best = k;
    }
  }
  if (best >= 0) {
    counts[best] += increment;
  } else if (*size < capacity) {
    points[*size] = p;
    // A new point starts at 1 whatever the increment. A caller passing 2 therefore adds 3 in all
    // when the same new point comes twice: 1, then 2. With a full table the point is dropped
    // silently.
    counts[*size] = 1;
    ++*size;
  }
}

namespace {

// The ends of a list's line items by cells, kept up to date as ends move,
// so that only ends that nearly meet are compared. End 2k is item k's
// start, 2k + 1 its end.
struct zchainendgrid {
  // The cell must be at least as wide as the distance given to near(), which looks only one cell
  // to each side. The distance used here, 0.015, fits; one above 0.05 could miss ends.
  static constexpr float kCell = 0.05f;
  static constexpr int64_t kFar = INT64_MIN;  // the cell of ends too far out to grid
  std::vector<zitem*> items;
  std::unordered_map<int64_t, std::vector<int>> cells;
  static int64_t keyof(int64_t cx, int64_t cy) {
    // Below the limit of 1e6, cell numbers stay within about 20 million either way, so each half
    // fits its 32 bits, negative numbers included, and no gridded cell gets the key kFar.
    return static_cast<int64_t>((static_cast<uint64_t>(cx) << 32) ^ static_cast<uint32_t>(cy));
  }
  // NaN fails both comparisons, so it lands in the far cell with the huge values and never reaches
  // the cast to an integer.
  static bool gridded(zcoord_tag p) { return std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f; }
  static int64_t cellof(zcoord_tag p) {
    if (!gridded(p)) return kFar;
    return keyof(static_cast<int64_t>(std::floor(p.x / kCell)), static_cast<int64_t>(std::floor(p.y / kCell)));
  }
  // Reads the item's present geometry, not a stored copy. While the grid is in use, ends may
  // therefore change only through move(), or the cells no longer match. Id 5, for example, is the
  // end of item 2.
  zcoord_tag at(int id) const { return (id & 1) ? endof(items[id >> 1]) : startof(items[id >> 1]); }
  explicit zchainendgrid(zitem* list) {
    for (zitem* i = list; i != nullptr; i = i->next)
      if (isline(i)) items.push_back(i);
    for (size_t k = 0; k < items.size(); ++k)
      for (int e = 0; e < 2; ++e) {
        const int id = static_cast<int>(2 * k) + e;
        cells[cellof(at(id))].push_back(id);
      }
  }
  // The ends lying within the distance of p, in list order.
  std::vector<int> near(zcoord_tag p, float distance) const {
    std::vector<int> out;
    auto take = [&](int64_t key) {
      auto it = cells.find(key);
      if (it == cells.end()) return;
      for (int id : it->second)
        if (dist(at(id), p) < distance) out.push_back(id);
    };
    if (!gridded(p)) {
      take(kFar);
    } else {
      const int64_t cx = static_cast<int64_t>(std::floor(p.x / kCell));
      const int64_t cy = static_cast<int64_t>(std::floor(p.y / kCell));
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy) take(keyof(cx + dx, cy + dy));
    }
    // The cells are visited by place, so the ids come out mixed. Sorting restores list order and
    // puts the two ends of one item side by side, which snapchainendsnear relies on.
    std::sort(out.begin(), out.end());
    return out;
  }
  void move(int id, zcoord_tag p) {
    // Both cells are worked out before the geometry is written, because at() would otherwise give
    // the new position and the id would be sought in the wrong cell.
    const int64_t from = cellof(at(id)), to = cellof(p);
    zgeomline& g = asline(items[id >> 1])->geom;
    if (id & 1) {
      g.endx = p.x;
      g.endy = p.y;
    } else {
      g.startx = p.x;
      g.starty = p.y;
    }
    // Only the coordinates are written here; the item's length is stale until the caller
    // recalculates it.
    if (from == to) return;
    std::vector<int>& v = cells[from];
    v.erase(std::find(v.begin(), v.end(), id));
    cells[to].push_back(id);
  }
};

}  // namespace

void snapchainends(zitemtree* section, zitem* list) {
  // Without a section or a current document there is nothing to search, so only the list's own
  // ends are counted.
  if (section == nullptr || getcurdoc() == nullptr) {
    snapchainendsnear(list, nullptr);
    return;
  }
  snapchainendsnear(list, [section](zcoord_tag e, const std::function<void(const zitem*)>& visit) {
    // The search takes an item and not a point, so a line of zero length at e stands in for it.
    zlineitem* probe = newlinexy(e.x, e.y, e.x, e.y);
    zsearch* s = nullptr;
    const ztransform_tag identity{0, 0, 1, 0, 0, 1};
    startnearsearchin(getcurdoc(), section, probe, kCreaseTol, &identity, &s);
    while (s != nullptr) {
      zitem* found = nullptr;
      nextnearitem(&s, &found);
      if (found == nullptr) break;
      // The items are the section's own: a near search hands out no copies.
      visit(found);
    }
    zitem* p = probe;
    ideleteitem_impl(&p);
  });
}

// Takes each end in list order, lets the nearby ends vote for a position and moves every list end
// near the winner onto it. Later ends see the moves made for earlier ones, so the result depends
// on the order of the list.
void snapchainendsnear(zitem* list, const znearlines& nearlines) {
  constexpr int kCapacity = 64;
  zcoord_tag points[kCapacity];
  int counts[kCapacity];
  zchainendgrid grid(list);
  const int n = static_cast<int>(grid.items.size());
  for (int a = 0; a < n; ++a) {
    for (int end = 0; end < 2; ++end) {
      const zcoord_tag e = grid.at(2 * a + end);
      // Distances to a NaN or infinite point satisfy no tolerance test, so such an end is left
      // alone.
      if (!std::isfinite(e.x) || !std::isfinite(e.y)) continue;
      // The end itself takes slot 0 with one vote, which also decides ties below.
      int size = 1;
      points[0] = e;
      counts[0] = 1;
      // Only ends of later items vote, but the move further down also takes in earlier items and
      // the item's own other end.
      for (int id : grid.near(e, kCreaseTol))
        if ((id >> 1) > a) addpointcount(grid.at(id), points, counts, 1, &size, kCapacity);
      // The table grows past one point only when a nearby end differs from e by more than 0.005.
      // If they all agree, the costlier line search is skipped.
      if (size > 1 && nearlines)
        nearlines(e, [&](const zitem* found) {
          if (!isline(found)) return;
          for (const zcoord_tag p : {startof(found), endof(found)})
            if (dist(p, e) < kCreaseTol) addpointcount(p, points, counts, 2, &size, kCapacity);
        });
      int top = 0;
      // The strict comparison leaves a tie with e. One end 0.01 away gives 1 against 1 and moves
      // to e; if a line handed in also ends there it has 3 against 1, and e moves instead.
      for (int k = 1; k < size; ++k)
        if (counts[k] > counts[top]) top = k;
      const zcoord_tag t = points[top];
      std::vector<int> moved;
      // The search is around the winner t, not e. Since t lies within the tolerance of e, e is
      // among the ends moved. near() returns its own vector, so changing the cells inside the loop
      // does no harm to it.
      for (int id : grid.near(t, kCreaseTol)) {
        grid.move(id, t);
        if (moved.empty() || moved.back() != (id >> 1)) moved.push_back(id >> 1);
      }
      // Lengths are recalculated once per item after all the moves, as both ends of an item may
      // have moved.
      for (int k : moved) calcgeomlength(&asline(grid.items[static_cast<size_t>(k)])->geom);
    }
  }
}

void tidychain(zitem** chain) {
  if (chain == nullptr) return;
  // Tiny items between two that meet, and small gaps.
  for (zitem* a = *chain; a != nullptr && a->next != nullptr;) {
    zitem* b = a->next;
    if (!isline(a) || !isline(b)) {
      a = b;
      continue;
    }
    zitem* d = b->next;
    // A tiny item goes only if its neighbours nearly meet without it; both are then drawn to the
    // midpoint.
    if (asline(b)->geom.length < 0.012f && d != nullptr && isline(d) && dist(endof(a), startof(d)) <= kCreaseTol) {
      const zcoord_tag m = mid(endof(a), startof(d));
      freeafter(chain, a);
      moveend(a, m);
      movestart(d, m);
      a = d;
      continue;
    }
    const float gap = dist(endof(a), startof(b));
    // Gaps up to 0.003 count as closed and those above 0.015 as intended. A gap of 0.01 is closed
    // by moving each end 0.005.
    if (gap > 0.003f && gap <= kCreaseTol) {
      const zcoord_tag m = mid(endof(a), startof(b));
      moveend(a, m);
      movestart(b, m);
    }
    a = b;
  }
  // Short kinks between two items running on in one direction.
  for (zitem* a = *chain; a != nullptr && a->next != nullptr && a->next->next != nullptr;) {
    zitem* b = a->next;
    zitem* d = b->next;
    // The short item is a kink when its long neighbours differ in direction by less than about 26
    // degrees (cosine 0.9) while it leaves the first at more than about 53 degrees (cosine 0.6).
    if (isline(a) && isline(b) && isline(d) && asline(b)->geom.length < 0.3f && asline(a)->geom.length > 0.3f &&
        asline(d)->geom.length > 0.3f && dot(tangentat(a, true), tangentat(d, false)) > 0.9f &&
        dot(tangentat(b, false), tangentat(a, true)) < 0.6f) {
      const zcoord_tag m = mid(endof(a), startof(d));
      freeafter(chain, a);
      moveend(a, m);
      movestart(d, m);
      // The walk stays on a, so its new successor is tested as the next possible kink. It still
      // ends, because each pass removes an item or moves on.
      continue;
    }
    a = b;
  }
}

bool cutbackalongfolds(zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return false;
  // Start the list at its longest fold item.
  zitem* longest = nullptr;
  for (zitem* i = *outline; i != nullptr; i = i->next)
    if (isline(i) && isfoldtype(asline(i)->typecode) != 0 &&
        (longest == nullptr || asline(i)->geom.length > asline(longest)->geom.length))
      longest = i;
  if (longest == nullptr) return false;
  if (longest != *outline) {
    zitem* last = *outline;
    while (last->next != nullptr) last = last->next;
    zitem* before = *outline;
    while (before->next != longest) before = before->next;
    // The list is closed into a ring and opened before the longest fold: a, b, L, c becomes L, c,
    // a, b. This keeps the outline's order only because the outline is closed.
    last->next = *outline;
    before->next = nullptr;
    *outline = longest;
  }
  bool changed = false;
  auto crossing = [](const zitem* f, const zitem* g, float* posf, float* posg, zcoord_tag* at) {
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(&asline(f)->geom, &asline(g)->geom, &n, &p1, &p2);
    if (n < 1) return false;
    // The position on the fold is clamped to its ends, while the one on g is a plain projection
    // that can fall slightly outside. The margins of 0.002 in the tests below depend on that.
    nearestonitem(f, p1, nullptr, posf);
    float off = 0.0f;
    zcoord_tag q{};
    iprojpoint_impl(p1, &asline(g)->geom, &q, posg, &off);
    *at = p1;
    return true;
  };
  for (zitem* f = *outline; f != nullptr; f = f->next) {
    if (!isline(f) || isfoldtype(asline(f)->typecode) == 0 || !(asline(f)->geom.length > 2.0f)) continue;
    const float lf = asline(f)->geom.length;
    // A cut normally leaves g 0.03 short of the fold, so the next pass finds another pair. The
    // bound ends the loop if a crossing persists.
    for (int guard = 0; guard < 1000; ++guard) {
      zitem* g = nullptr;
      zcoord_tag p{};
      for (zitem* i = *outline; i != nullptr && g == nullptr; i = i->next) {
        if (i == f || !isline(i) || asline(i)->typecode != 1) continue;
        float pf = 0, pg = 0;
        zcoord_tag x{};
        if (!crossing(f, i, &pf, &pg, &x)) continue;
        const float lg = asline(i)->geom.length;
        // The crossing must lie over 0.05 from both fold ends and from the start of g, so stepping
        // back 0.03 stays on g: a crossing at 1.00 gives p at 0.97.
        if (pf > 0.05f && pf < lf - 0.05f && pg > 0.05f && pg < lg + 0.002f) {
          g = i;
          ipointonline_impl(&asline(i)->geom, pg - 0.03f, &p);
        }
      }
      if (g == nullptr) break;
      zitem* h = nullptr;
      zcoord_tag q{};
      // The search stops at f, so the fold is never among the items freed between g and h.
      for (zitem* i = g->next; i != nullptr && i != f && h == nullptr; i = i->next) {
        if (!isline(i) || asline(i)->typecode != 1) continue;
        float pf = 0, ph = 0;
        zcoord_tag x{};
        if (!crossing(f, i, &pf, &ph, &x)) continue;
        const float lh = asline(i)->geom.length;
        if (pf > 0.05f && pf < lf - 0.05f && ph > -0.002f && ph < lh - 0.05f) {
          h = i;
          ipointonline_impl(&asline(i)->geom, ph + 0.03f, &q);
        }
      }
      if (h == nullptr) break;
      while (g->next != h) freeafter(outline, g);
      moveend(g, p);
      movestart(h, q);
      // The link is a copy of g so that it keeps g's other properties; its geometry is then
      // rewritten as a straight line from p to q.
      zitem* link = icopyitem_impl(g);
      zgeomline& lg = asline(link)->geom;
      lg.radius = -1.0f;
      lg.startx = p.x;
      lg.starty = p.y;
      lg.endx = q.x;
      lg.endy = q.y;
      lg.centrex = lg.centrey = lg.sweep = 0.0f;
      lg.length = dist(p, q);
      link->next = h;
      g->next = link;
      changed = true;
    }
  }
  return changed;
}

bool breaktearpointruns(zitem** list) {
  if (list == nullptr) return false;
  auto istear = [](const zitem* i) {
    return isline(i) && (asline(i)->typecode == 105 || asline(i)->typecode == 103);
  };
  int count = 0;
  for (const zitem* i = *list; i != nullptr; i = i->next)
    if (istear(i)) ++count;
  if (count < 30) return false;
  bool inserted = false;
  int seen = 0;
  for (zitem *i = *list, *prev = nullptr; i != nullptr; prev = i, i = i->next) {
    if (!istear(i)) continue;
    // Tear items are counted, not list positions, so other items between them do not matter.
    // Thirty of them give three pairs, before the 8th, 16th and 24th.
    if (++seen % 8 != 0) continue;
    const zgeomline& g = asline(i)->geom;
    const zcoord_tag s{g.startx, g.starty};
    zcoord_tag n{};
    if (g.radius < 0.0f) {
      const zcoord_tag t = tangentat(i, false);
      n = {-t.y, t.x};
    } else {
      float rx = g.endx - g.centrex, ry = g.endy - g.centrey;
      const float r = std::hypot(rx, ry);
      n = r > 0.0f ? zcoord_tag{rx / r, ry / r} : zcoord_tag{0, 0};
      if (g.sweep < 0.0f) n = {-n.x, -n.y};
    }
    const zcoord_tag q{s.x + g.length * n.x, s.y + g.length * n.y};
    // The spike runs from the item's start out to q and back again, so the chain stays connected.
    zitem* out = connector(s, q);
    zitem* back = connector(q, s);
    out->next = back;
    back->next = i;
    if (prev != nullptr) prev->next = out;
    else *list = out;
    inserted = true;
  }
  return inserted;
}

zholesec* loopsatowncrossings(const zitem* items, zitemtree** tree) {
  *tree = nullptr;
  // The cutting is done on a copy, so the caller's items keep their shape.
  zitem* copy = icopyitemlist_impl(items, nullptr);
  treeadditems(getcurdoc(), copy, 0, tree);
  if (*tree == nullptr) return nullptr;
  // The tree is crossed with itself, which cuts the items where they meet one another; the loops
  // can only be formed after that.
  intersecttrees(*tree, *tree, kSame);
  zitem* all = nullptr;
  gettreeitems(*tree, &all);
  unmarkitemtypes(all);
  zitem* gaps = nullptr;
  zholesec* loops = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  int16_t count = 0, stroke = 0;
  formloops(7, kSame, tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gaps);
  return loops;
}

zitem* splitintotwoloops(zitem** holder) {
  if (holder == nullptr || *holder == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  zholesec* loops = loopsatowncrossings(*holder, &tree);
  if (tree == nullptr) return nullptr;
  zitem* second = nullptr;
  if (countloops(loops) == 2) {
    bool big = true;
    for (const zholesec* l = loops; l != nullptr; l = l->next)
      if (!(std::fabs(calcchainarea(l->items)) >= 0.015f * listlength(l->items))) big = false;
    if (big) {
      zitem* t1 = nullptr;
      // Both loops are copied out before the holder's list, the loops and the tree are freed, so
      // the two results outlive them.
      zitem* first = icopyitemlist_impl(loops->items, &t1);
      second = icopyitemlist_impl(loops->next->items, &t1);
      idelitemlist_impl(holder);
      *holder = first;
    }
  }
  CleanUpHoleSecStruct_impl(&loops);
  if (tree != nullptr) ideletetree_impl(&tree);
  return second;
}
