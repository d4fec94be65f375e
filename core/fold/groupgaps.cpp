/*
 * Joins loose chains in two passes over one linked list of groups. The first takes ordered pairs
 * of groups, splits them where they cross, looks for an end of one near an end or the inside of
 * the other, and adds a gap line or splits the second group there. The second pass leads the ends
 * that are still loose to the nearest point of another group. Both passes change the list and its
 * items as they go, so ends are read afresh before each use, and a cheap test of the extents comes
 * before the costly geometry.
 */
#include "core/fold/groupgaps.h"

#include <cmath>
#include <initializer_list>

#include "core/fold/itemgroups.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

namespace {

// Distances up to this count as touching: no gap line is drawn across them. It is also the
// tolerance for crossings and for dropping short items.
constexpr float kAgree = 0.005f;

// Lines and curves keep the mark in different fields; an item of another type, or no item, counts
// as mark 0.
int itemmark(const zitem* item) {
  if (item == nullptr) return 0;
  if (item->type == ITEM_LINE) return static_cast<const zlineitem*>(item)->bridgeset;
  if (item->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(item)->flag;
  return 0;
}

// Only the first item decides. A gap line put at the start becomes that first item, which is why
// gapline copies the mark.
bool isreference(const zitemgroup* g) { return itemmark(g->items) == 2; }

// The comparison is strict: with a.xmax 10 and tol 1, a box starting at 10.9 passes and one
// starting at 11 does not.
bool overlapwithin(const zsize_tag& a, const zsize_tag& b, float tol) {
  return b.xmin < a.xmax + tol && a.xmin < b.xmax + tol && b.ymin < a.ymax + tol && a.ymin < b.ymax + tol;
}

// A straight gap line with the rule type and mark of `like`.
zitem* gapline(const zitem* like, zcoord_tag p, zcoord_tag q) {
  zlineitem* l = newlineitem(&p, &q);
  if (like != nullptr && like->type >= ITEM_LINE && like->type <= ITEM_FILEWIN)
    l->typecode = static_cast<const zitemhdr*>(like)->typecode;
  l->bridgeset = static_cast<uint8_t>(itemmark(like));
  return l;
}

// The gap line at the group's start (from q to its start p) or end (from
// its end p to q), then items too short to keep are dropped.
void addgapline(zitemgroup* g, bool atstart, zcoord_tag p, zcoord_tag q) {
  // The new line must run in the chain's direction: at the start it ends on p, where the old first
  // item begins.
  if (atstart) {
    zitem* l = gapline(g->items, q, p);
    l->next = g->items;
    g->items = l;
  } else {
    iappitemlist_impl(gapline(g->items, p, q), &g->items);
  }
  int removed = 0;
  deleteshortitems(&g->items, &removed, kAgree);
  refreshgroup(g);
}

// Splits the items of both groups where they cross.
void splitatcrossings(zitemgroup* a, zitemgroup* b) {
  if (a->items == nullptr || b->items == nullptr) return;
  zitemtree* ta = nullptr;
  zitemtree* tb = nullptr;
  treeadditems(nullptr, a->items, 1, &ta);
  treeadditems(nullptr, b->items, 1, &tb);
  // The scratch trees hold the items now, so both lists are emptied before the split items are
  // gathered back into them.
  a->items = b->items = nullptr;
  if (ta != nullptr && tb != nullptr) intersecttrees(ta, tb, kAgree);
  if (ta != nullptr) gettreeitems(ta, &a->items);
  if (tb != nullptr) gettreeitems(tb, &b->items);
  unmarkitemtypes(a->items);
  unmarkitemtypes(b->items);
  releasetree(&ta);
  releasetree(&tb);
}

// Splits the group at the point; the tail part becomes a new group right
// after it.
void splitgroupat(zitemgroup* b, zcoord_tag at) {
  float fraction = 0.0f;
  zcoord_tag point{};
  zitem* item = nearestchainitem(b->items, at, &fraction, &point);
  if (item == nullptr) return;
  zitem* before = nullptr;
  zitem* after = nullptr;
  splitchainatitem(b->items, point, fraction, item, &before, &after);
  // An empty half means there is nothing to split, so the halves are freed and the group keeps its
  // items.
  if (before == nullptr || after == nullptr) {
    idelitemlist_impl(&before);
    idelitemlist_impl(&after);
    return;
  }
  idelitemlist_impl(&b->items);
  b->items = before;
  refreshgroup(b);
  zitemgroup* tail = allocitemgroup();
  tail->items = after;
  refreshgroup(tail);
  // Directly after b, the tail is the next group that the caller's inner loop visits, so it is
  // tried against the same a.
  tail->next = b->next;
  b->next = tail;
}

// A candidate join: pa is an end of the first group, pb the point on the second. The best of 1e10
// stands for no pair, since callers compare it with tol.
struct zpair {
  float best = 1e10f;
  zcoord_tag pa{}, pb{};
  bool atstart = false;
  bool projected = false;
};

// An end-to-end pair within tol wins even when a projection onto the inside would be shorter;
// projections are tried only when no such pair exists.
zpair findpair(zitemgroup* a, zitemgroup* b, float tol, float reach) {
  zpair pair;
  zcoord_tag ae[2]{}, be[2]{};
  if (!groupends(a, &ae[0], &ae[1]) || !groupends(b, &be[0], &be[1])) return pair;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      float d = pointdistance(ae[i], be[j]);
      if (d < pair.best && d < tol) {
        pair.best = d;
        pair.pa = ae[i];
        pair.pb = be[j];
        pair.atstart = i == 0;
      }
    }
  if (pair.best < tol) return pair;
  pair.best = 1e10f;
  bool reference = isreference(b);
  float blength = listlength(b->items), alength = listlength(a->items);
  for (int i = 0; i < 2; ++i) {
    zcoord_tag q{};
    float s = 0.0f;
    if (nearestitem(b->items, ae[i], &q, &s) == nullptr) continue;
    float d = pointdistance(ae[i], q);
    // A reference group is not split, so an end already touching its inside leaves nothing to do
    // and is passed over.
    if (!(d < pair.best && d < tol && (!reference || d > kAgree))) continue;
    // The point must lie well inside b: with tol 0.5, reach is 0.2, and on a chain of length 10
    // only positions between 0.2 and 9.8 qualify.
    if (!(reach < s && s < blength - reach)) continue;
    float sa = 0.0f;
    nearestitem(a->items, ae[i], nullptr, &sa);
    if (!(sa < kAgree || sa > alength - kAgree)) continue;
    pair.best = d;
    pair.pa = ae[i];
    pair.pb = q;
    pair.atstart = i == 0;
    pair.projected = true;
  }
  return pair;
}

// True when a third group has an end closer to either point than the two are to each other; the
// gap is then left for that closer neighbour.
bool nearerend(const zitemgroup* list, const zitemgroup* a, const zitemgroup* b, const zpair& pair) {
  for (const zitemgroup* x = list; x != nullptr; x = x->next) {
    if (x == a || x == b) continue;
    zcoord_tag s{}, e{};
    if (!groupends(x, &s, &e)) continue;
    for (zcoord_tag c : {s, e})
      if (pointdistance(c, pair.pa) < pair.best || pointdistance(c, pair.pb) < pair.best) return true;
  }
  return false;
}

}  // namespace

bool endnearanygroup(const zitemgroup* list, zcoord_tag p, float reach, zcoord_tag q) {
  for (const zitemgroup* g = list; g != nullptr; g = g->next) {
    zcoord_tag s{}, e{};
    if (!groupends(g, &s, &e)) continue;
    for (zcoord_tag c : {s, e})
      if (pointdistance(c, p) < reach || pointdistance(c, q) < reach) return true;
  }
  return false;
}

void closegroupgaps(const zitemgroup* reference, zitemgroup** groups, float tol) {
  int count = 0;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next, ++count) refreshgroup(g);
  const float reach = static_cast<float>(0.4 * static_cast<double>(tol));
  // Each split adds a group; the bound keeps a pathological layout from
  // growing the list without end.
  long splitsleft = 4L * count + 1000;
  // Each pair comes up in both orders, because findpair projects only the ends of a onto b, not
  // those of b onto a.
  for (zitemgroup* a = *groups; a != nullptr; a = a->next) {
    for (zitemgroup* b = *groups; b != nullptr; b = b->next) {
      if (b == a || a->items == nullptr || b->items == nullptr) continue;
      if (!overlapwithin(b->extent, a->extent, tol)) continue;
      splitatcrossings(a, b);
      zpair pair = findpair(a, b, tol, reach);
      if (!(pair.best < tol)) continue;
      float gap = pointdistance(pair.pa, pair.pb);
      if (gap > kAgree && nearerend(*groups, a, b, pair)) continue;
      if (endnearanygroup(reference, pair.pa, reach, pair.pb)) continue;
      if (gap > kAgree) addgapline(a, pair.atstart, pair.pa, pair.pb);
      if (pair.projected) {
        // With 10 groups the allowance is 1040 splits. Once it is used up, gap lines are still
        // added but groups stay whole. The loop then goes on, since the other end of a may meet
        // another group.
        if (!isreference(b) && splitsleft-- > 0) splitgroupat(b, pair.pb);
        continue;
      }
      break;  // ends paired: on with the next group
    }
  }
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    if (g->items == nullptr || isreference(g)) continue;
    for (int end = 0; end < 2; ++end) {
      // Read again for each end, because a gap line added at the start has changed the chain.
      zcoord_tag ends[2]{};
      if (!groupends(g, &ends[0], &ends[1])) break;
      zcoord_tag p = ends[end];
      float tnear = 1e10f, pnear = 1e10f;
      zcoord_tag target{};
      for (zitemgroup* x = *groups; x != nullptr; x = x->next) {
        if (x == g || x->items == nullptr || !overlapwithin(x->extent, g->extent, tol)) continue;
        zcoord_tag xs{}, xe{};
        groupends(x, &xs, &xe);
        for (zcoord_tag c : {xs, xe}) {
          float d = pointdistance(p, c);
          if (d < tnear && d < tol) tnear = d;
        }
        zcoord_tag q{};
        if (nearestitem(x->items, p, &q, nullptr) == nullptr) continue;
        float d = pointdistance(p, q);
        if (d < pnear) {
          pnear = d;
          target = q;
        }
      }
      // No line is drawn when another group's end already touches p, or when no point is nearer
      // than the nearest end. With tol 0.5, an end at 0.3 and a point at 0.1 give a line to the
      // point.
      if (tnear > kAgree && pnear < tnear && pnear < tol && !endnearanygroup(reference, p, reach, target))
        addgapline(g, end == 0, p, target);
    }
  }
}
