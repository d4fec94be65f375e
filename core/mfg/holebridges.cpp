/*
 * Joins an outer loop and its holes into a chain of records that reads as one path. connectholes
 * drives the work: it takes the holes from the right, opens each at the point found by
 * rightmostpoint, which adjustholeopening may move, and casts a ray with raytoright to find the
 * loop to cut. A joined hole becomes part of the group and can itself be cut for a later one. A
 * record holds an item list and an extent tree over it, so after a list is cut or reversed its
 * tree is built anew before the next search.
 */
#include "core/mfg/holebridges.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/itemshapes.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kTol = 0.005f;

// The tolerance applies to x and y separately, so the points may be up to almost 0.005 apart on
// both axes at once.
bool samept(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

bool leaf(const zitemtree* n) { return n->kind == TREE_LEAF; }

void reverseloop(zholesec* rec) {
  releasetree(&rec->tree);
  reverseitemlist(&rec->items);
  // Swaps the two direction classes: 3 - 1 is 2 and 3 - 2 is 1. The class must already be 1 or 2.
  rec->cls = static_cast<int16_t>(3 - rec->cls);
  buildlooptree(&rec->items, &rec->tree);
}

// Crossings of a horizontal ray with one item: each as x, y and the
// parameter on the item.
int raycrossings(const zitem* it, const zlineitem* ray, float* xs, float* ys, float* ts) {
  if (it->type == ITEM_LINE) {
    const zgeomline& g = asline(it)->geom;
    // The length divides the position further down, so a line of almost no length is dropped here.
    if (g.length < kTol) return 0;
    int16_t n = 0;
    zcoord_tag p1, p2;
    intwithin(&g, &ray->geom, 0.01f, &n, &p1, &p2);
    // The positions come back through the shared intstage and must be read before another
    // intersection is computed.
    const float pos[2] = {intstage.posa1, intstage.posa2};
    const zcoord_tag pts[2] = {p1, p2};
    for (int k = 0; k < n && k < 2; ++k) {
      xs[k] = pts[k].x;
      ys[k] = pts[k].y;
      // The tolerance lets a crossing fall just outside the line: position -0.004 on a length of 2
      // gives -0.002, which is clamped to 0.
      ts[k] = std::clamp(pos[k] / g.length, 0.0f, 1.0f);
    }
    return n > 0 ? std::min<int>(n, 2) : 0;
  }
  if (it->type != ITEM_BEZIER) return 0;
  intentry table[kMaxIntEntries];
  int16_t n = 0;
  intitems(it, ray, kTol, &n, table);
  for (int k = 0; k < n; ++k) {
    xs[k] = table[k].x;
    ys[k] = table[k].y;
    ts[k] = table[k].t1;
  }
  return n;
}

// The search strip and the best crossing so far, carried through the recursion; itemxmin is the
// left edge of the winning item's extent and settles near ties.
struct zraystate {
  zcoord_tag r;
  const zlineitem* ray;
  zsize_tag box;
  bool found = false;
  float bestx = 0;
  zcoord_tag at{};
  zitem* item = nullptr;
  float param = 0;
  float itemxmin = 0;
};

// Recurses into left children and loops along right ones, skipping subtrees whose extent misses
// the strip. The extents must therefore be up to date.
void raywalk(zitemtree* node, zraystate& s) {
  while (node != nullptr) {
    const zsize_tag& e = node->extent;
    if (e.xmax < s.box.xmin || e.xmin > s.box.xmax || e.ymax < s.box.ymin || e.ymin > s.box.ymax) return;
    if (leaf(node)) {
      zitem* it = node->item;
      if (it == nullptr) return;
      float xs[kMaxIntEntries], ys[kMaxIntEntries], ts[kMaxIntEntries];
      const int n = raycrossings(it, s.ray, xs, ys, ts);
      for (int k = 0; k < n; ++k) {
        // A crossing up to 0.005 left of the start still counts, so an item touching the opening
        // itself is found.
        if (!(xs[k] > s.r.x - kTol)) continue;
        // This test lets near ties through and the next one decides them. With the best at 5.000,
        // a crossing at 4.990 wins outright, while one at 5.003 wins only if its item's extent
        // begins further left.
        if (s.found && !(xs[k] < s.bestx + kTol)) continue;
        if (s.found && std::fabs(xs[k] - s.bestx) <= kTol && !(e.xmin < s.itemxmin)) continue;
        s.found = true;
        s.bestx = xs[k];
        s.at = {xs[k], ys[k]};
        s.item = it;
        s.param = ts[k];
        s.itemxmin = e.xmin;
      }
      return;
    }
    raywalk(node->left, s);
    node = node->right;
  }
}

// Both pointers lead to the caller's variables: *bestx is the limit on entry and the result on
// return, which lets one search continue over several trees.
struct zupstate {
  zcoord_tag p;
  float low, high;
  float* bestx;
  zitem** item;
};

void upwalk(zitemtree* node, zupstate& s) {
  while (node != nullptr) {
    const zsize_tag& e = node->extent;
    // The last test drops subtrees starting right of the best so far, so the pruning tightens as
    // better items turn up.
    if (e.xmax < s.p.x || e.ymax < s.low || e.ymin > s.high || e.xmin > *s.bestx) return;
    if (leaf(node)) {
      zitem* it = node->item;
      if (it == nullptr) return;
      zcoord_tag a, b;
      itemstartpt(it, &a);
      itemendpt(it, &b);
      const float left = std::min(a.x, b.x);
      // Upward means the end is more than 0.005 above the start. Level and downward items are
      // passed over; on a counter-clockwise loop the right-hand sides run upward.
      if (b.y > a.y + kTol && b.y > s.low && a.y < s.high && left < *s.bestx) {
        *s.bestx = left;
        *s.item = it;
      }
      return;
    }
    upwalk(node->left, s);
    node = node->right;
  }
}

bool isbridgeline(const zitem* it) { return it->type == ITEM_LINE && asline(it)->typecode == kHoleBridgeCode; }

// Moves the opening of the hole when another loop of the group reaches into
// the gap to its right.
void adjustholeopening(zholesec* outer, zholesec* h, zcoord_tag* r, zitem** item, float* param) {
  // x1 is the nearest upward item at the opening's own height, x2 the nearest over the full height
  // of the hole. Both start far out so that the first item found wins.
  float x1 = 1e30f, x2 = 1e30f;
  zitem* u1 = nullptr;
  zitem* u = nullptr;
  zsize_tag he;
  loopextent(h, &he);
  for (zholesec* t = outer; t != nullptr; t = t->next) {
    zupstate a{*r, r->y - kTol, r->y + kTol, &x1, &u1};
    upwalk(t->tree, a);
    zupstate b{*r, he.ymin - kTol, he.ymax + kTol, &x2, &u};
    upwalk(t->tree, b);
  }
  // The opening moves only for an item more than 0.02 nearer than the one straight ahead: with x1
  // at 10, an x2 of 7 moves it and one of 9.99 does not.
  if (u == nullptr || !(x2 < x1 - 0.02f)) return;
  zcoord_tag us, ue;
  itemstartpt(u, &us);
  itemendpt(u, &ue);
  const float bandhigh = he.ymax + kTol, bandlow = he.ymin - kTol;
  // q is the end of the intruding item to aim at: its start if the item leaves the band at the
  // top, its end if it enters from below, else the end further left.
  zcoord_tag q;
  if (ue.y > bandhigh) q = us;
  else if (us.y < bandlow) q = ue;
  else q = ue.x < us.x ? ue : us;
  for (zholesec* t = outer; t != nullptr; t = t->next)
    for (const zitem* it = t->items; it != nullptr; it = it->next) {
      if (!isbridgeline(it)) continue;
      zcoord_tag s, e;
      itemstartpt(it, &s);
      itemendpt(it, &e);
      // A bridge already meets this point, so the hole keeps its first opening.
      if (samept(s, q) || samept(e, q)) return;
    }
  zcoord_tag from{he.xmin, q.y};
  zlineitem* probe = newlineitem(&from, &q);
  float bestx = -1e30f;
  zcoord_tag best{};
  zitem* hit = nullptr;
  for (zitem* it = h->items; it != nullptr; it = it->next) {
    zcoord_tag s, e;
    itemstartpt(it, &s);
    itemendpt(it, &e);
    // The hole runs clockwise by now, so its right-hand sides run downward; other items cannot be
    // the wall facing q.
    if (!(s.y > e.y)) continue;
    if (!(q.y <= s.y + kTol && q.y >= e.y - kTol)) continue;
    intentry table[kMaxIntEntries];
    int16_t n = 0;
    intitems(probe, it, kTol, &n, table);
    for (int k = 0; k < n; ++k) {
      // The crossing furthest right is the part of the hole nearest to q.
      if (table[k].x > bestx) {
        bestx = table[k].x;
        best = {table[k].x, table[k].y};
        hit = it;
      }
    }
  }
  zitem* p = probe;
  ideleteitem_impl(&p);
  if (hit == nullptr || !(bestx > he.xmin + kTol)) return;
  *r = best;
  zcoord_tag s, e;
  itemstartpt(hit, &s);
  itemendpt(hit, &e);
  // At an existing end no cut is needed; parameter 0 or 1 tells the caller which end of the item
  // to open at.
  if (samept(best, s)) {
    *item = hit;
    *param = 0.0f;
    return;
  }
  if (samept(best, e)) {
    *item = hit;
    *param = 1.0f;
    return;
  }
  // The crossed item is cut at the new opening.
  zcurveseg seg;
  // The geometry is taken before hit is overwritten, because both halves are cut from it.
  itemgeom(hit, &seg);
  float f = 0.0f;
  icalcdivfac_impl(best, hit, kTol, &f);
  zitem* second = icopyitem_impl(hit);
  curvetoitem(&seg, hit, 0.0f, f);
  curvetoitem(&seg, second, f, 1.0f);
  // The ends are set outright so that the halves meet exactly at the opening, without rounding
  // from the curve division.
  setitemends(&s, &best, hit);
  setitemends(&best, &e, second);
  second->next = hit->next;
  hit->next = second;
  // The second half is not in the tree yet.
  rebuildlooptree(h);
  *item = hit;
  *param = 1.0f;
}

// The point at the given distance along an item from its start.
zcoord_tag alongitem(const zitem* it, float d) {
  zcoord_tag p;
  if (it->type == ITEM_LINE) {
    ipointonline_impl(&asline(it)->geom, d, &p);
    return p;
  }
  zcurveseg seg;
  itemgeom(it, &seg);
  // The parameter is distance over length; the lower bound avoids a division by zero on an empty
  // item.
  curvepoint(&seg, d / std::max(itemlength(it), 1e-6f), &p);
  return p;
}

zlineitem* bridgeline(zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlineitem(&a, &b);
  // isbridgeline recognises bridges by this code, so it must stay in step with the test there.
  l->typecode = kHoleBridgeCode;
  l->pointage = kHoleBridgePointage;
  return l;
}

// Either list may be empty. The second is linked in, not copied, and must not be used separately
// afterwards.
zitem* concat(zitem* a, zitem* b) {
  if (a == nullptr) return b;
  zitem* t = a;
  while (t->next != nullptr) t = t->next;
  t->next = b;
  return a;
}

}  // namespace

bool rightmostpoint(zitemtree* tree, zcoord_tag* point, zitem** item, float* param) {
  zitemtree* n = tree;
  while (n != nullptr && !leaf(n)) {
    zitemtree* l = n->left;
    zitemtree* r = n->right;
    if (l == nullptr && r == nullptr) {
      setmsg("WILNON");
      return false;
    }
    // Just one child is followed, by its extent; on equal reach the right child is taken.
    if (l == nullptr) n = r;
    else if (r == nullptr) n = l;
    else n = l->extent.xmax > r->extent.xmax ? l : r;
  }
  if (n == nullptr || n->item == nullptr) {
    setmsg("WILNON");
    return false;
  }
  zitem* it = n->item;
  zcoord_tag s, e;
  itemstartpt(it, &s);
  itemendpt(it, &e);
  *point = s;
  *param = 0.0f;
  if (e.x > point->x) {
    *point = e;
    *param = 1.0f;
  }
  if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
    zcurveseg seg;
    itemgeom(it, &seg);
    float ts[4];
    // A straight line has its extremes at its ends, but an arc or Bezier can bulge past both. A
    // half circle of radius 1 from (0,-1) to (0,1) through (1,0) has both ends at x 0 and its
    // rightmost point at x 1.
    const int k = it->type == ITEM_LINE && asline(it)->geom.radius <= 0.0f ? 0 : curveextremes(&seg, ts);
    for (int i = 0; i < k; ++i) {
      zcoord_tag p;
      curvepoint(&seg, ts[i], &p);
      if (p.x > point->x) {
        *point = p;
        *param = ts[i];
      }
    }
  }
  *item = it;
  return true;
}

bool raytoright(zitemtree* tree, zcoord_tag r, float* bestx, zcoord_tag* at, zitem** item, float* param) {
  if (tree == nullptr) return false;
  // Ending 1 beyond the tree's extent, the ray passes the whole loop.
  zcoord_tag to{tree->extent.xmax + 1.0f, r.y};
  zlineitem* ray = newlineitem(&r, &to);
  zraystate s;
  s.r = r;
  s.ray = ray;
  s.box = {r.x - 0.01f, to.x + 0.01f, r.y - 0.01f, r.y + 0.01f};
  raywalk(tree, s);
  zitem* p = ray;
  ideleteitem_impl(&p);
  // The outputs are left as they were when nothing is crossed.
  if (!s.found) return false;
  *bestx = s.bestx;
  *at = s.at;
  *item = s.item;
  *param = s.param;
  return true;
}

// *bestx must hold a limit on entry, such as 1e30; it and *item stay unchanged if no item starts
// further left.
void findupwarditem(zcoord_tag point, zitemtree* tree, float low, float high, float* bestx, zitem** item) {
  zupstate s{point, low, high, bestx, item};
  upwalk(tree, s);
}

void unlinkloop(zholesec* loop, zholesec** list) {
  // Walking the links rather than the records lets the first record be removed like any other; a
  // loop not in the list changes nothing.
  for (zholesec** link = list; *link != nullptr; link = &(*link)->next) {
    if (*link == loop) {
      *link = loop->next;
      loop->next = nullptr;
      return;
    }
  }
}

void connectholes(zholesec* outer, zholesec* holes, zholesec** result) {
  // The outer loop must run counter-clockwise and the holes clockwise, so that the joined path
  // keeps the material on one side.
  if (outer->cls == 2) reverseloop(outer);
  if (outer->tree == nullptr) buildlooptree(&outer->items, &outer->tree);
  outer->next = nullptr;
  zholesec** tail = result;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = outer;
  // Holes from the one reaching furthest right (the first of equals).
  // Each hole's reach is taken once rather than at every comparison.
  std::vector<std::pair<float, zholesec*>> order;
  for (zholesec* h = holes; h != nullptr;) {
    zholesec* next = h->next;
    h->next = nullptr;
    zsize_tag e;
    loopextent(h, &e);
    order.push_back({e.xmax, h});
    h = next;
  }
  // Going from right to left, a hole finds those reaching further right already in the group, so
  // its ray can end on them as well as on the outer loop.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& entry : order) {
    zholesec* h = entry.second;
    if (h->cls == 1) reverseloop(h);
    if (h->tree == nullptr) buildlooptree(&h->items, &h->tree);
    // Drops the thousands that nesting added: 2003 becomes 3.
    h->nesting = static_cast<int16_t>(h->nesting % 1000);
    zcoord_tag r{};
    zitem* ritem = nullptr;
    float rparam = 0.0f;
    if (!rightmostpoint(h->tree, &r, &ritem, &rparam)) {
      clearmsg();
      deleteloop(&h);
      continue;
    }
    adjustholeopening(outer, h, &r, &ritem, &rparam);
    zitem* before = nullptr;
    zitem* after = nullptr;
    splitchainatitem(h->items, &r, rparam, ritem, &before, &after);
    // The tree describes the uncut chain and is stale from here on; it is built again once the
    // bridges are in.
    ideletetree_impl(&h->tree);
    // The closed chain now starts and ends at the opening: items A B C opened at the end of A
    // become B C A.
    h->items = concat(after, before);
    // The nearest loop of the group to the right of the opening.
    zholesec* target = nullptr;
    float bestx = 0.0f;
    zcoord_tag x{};
    zitem* xitem = nullptr;
    float xparam = 0.0f;
    for (zholesec* t = outer; t != nullptr; t = t->next) {
      if (t == h || t->tree == nullptr) continue;
      const zsize_tag& e = t->tree->extent;
      if (e.xmax < r.x - 0.01f || e.ymin > r.y + 0.01f || e.ymax < r.y - 0.01f) continue;
      float tx = 0.0f, tp = 0.0f;
      zcoord_tag at{};
      zitem* ti = nullptr;
      if (!raytoright(t->tree, r, &tx, &at, &ti, &tp)) continue;
      // On equal distance the loop earlier in the group stays the target.
      if (target == nullptr || tx < bestx) {
        target = t;
        bestx = tx;
        x = at;
        xitem = ti;
        xparam = tp;
      }
    }
    // Without a loop to its right the hole cannot be joined, and it is deleted.
    if (target == nullptr) {
      deleteloop(&h);
      continue;
    }
    // A ray ending on the loop's start moves along its first item, even
    // when the crossing was reported on the last item ending there: cut at
    // the closing point, the loop would keep no part after the opening.
    zcoord_tag ts;
    itemstartpt(target->items, &ts);
    if (samept(x, ts)) {
      xitem = target->items;
      const float len = itemlength(xitem);
      // At most 0.1 and at most half the item: a length of 4 gives 0.1 and parameter 0.025, a
      // length of 0.1 gives 0.05 and parameter 0.5.
      const float d = std::min(len * 0.5f, 0.1f);
      x = alongitem(xitem, d);
      xparam = len > 0.0f ? d / len : 0.0f;
    }
    zitem* tbefore = nullptr;
    zitem* tafter = nullptr;
    splitchainatitem(target->items, &x, xparam, xitem, &tbefore, &tafter);
    straightenbeziers(&tbefore);
    straightenbeziers(&tafter);
    ideletetree_impl(&target->tree);
    target->items = nullptr;
    // The target must keep some items, so when nothing lies before the cut it takes the part after
    // it.
    if (tbefore == nullptr) {
      tbefore = tafter;
      tafter = nullptr;
    }
    if (tbefore != nullptr && tbefore->next != nullptr && tafter == nullptr && itemlength(tbefore) < 0.03f) {
      tafter = tbefore->next;
      tbefore->next = nullptr;
    }
    target->items = tbefore;
    buildlooptree(&target->items, &target->tree);
    zholesec* oldnext = target->next;
    zholesec* rest = nullptr;
    // The part after the cut gets a record of its own, with the target's section and class, so
    // that the hole can stand between the two.
    if (tafter != nullptr) {
      newloop(&rest);
      rest->section = target->section;
      std::memcpy(rest->sectionname, target->sectionname, sizeof rest->sectionname);
      rest->cls = target->cls;
      rest->depth = target->depth;
      rest->nesting = static_cast<int16_t>(target->nesting % 1000);
      rest->items = tafter;
      buildlooptree(&rest->items, &rest->tree);
    }
    target->next = h;
    // Read in order, the group now runs along the target to x, over the bridge to r, round the
    // hole, back to x and on through the rest.
    h->next = rest != nullptr ? rest : oldnext;
    if (rest != nullptr) rest->next = oldnext;
    // The bridge and its retrace frame the hole's loop.
    zitem* out = bridgeline(x, r);
    zitem* in = bridgeline(r, x);
    out->next = h->items;
    h->items = concat(out, in);
    buildlooptree(&h->items, &h->tree);
  }
}
