/*
 * Finds a point between two crossings of a vertical test line with a section tree. A horizontal
 * probe first sets where the vertical one stands; addcrossing then keeps the vertical hits sorted
 * and apart, so that neighbouring entries bound a gap whose middle can be tested. The chain
 * variant builds a tree for the same search and repeats it on a copy turned a quarter when the
 * point lies within 0.02 of the chain.
 */
#include "core/mfg/insidepoints.h"

#include <cmath>
#include <vector>

#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kTol = 0.005f;

// The crossings of the probe with the tree's items near it (within tol).
template <class F>
void probecrossings(zitemtree* tree, const zitem* probe, float tol, F take) {
  zsize_tag box;
  itemextent(nullptr, probe, 1, &box);
  std::vector<zitemtree*> stack{tree};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    const zsize_tag& e = n->extent;
    // Only this extent test uses tol; the intersection itself works with kTol.
    if (e.xmax < box.xmin - tol || e.xmin > box.xmax + tol || e.ymax < box.ymin - tol || e.ymin > box.ymax + tol)
      continue;
    if (n->kind != TREE_LEAF) {
      stack.push_back(n->right);
      stack.push_back(n->left);
      continue;
    }
    if (n->item == nullptr) continue;
    intentry table[kMaxIntEntries];
    int16_t count = 0;
    intitems(probe, n->item, kTol, &count, table);
    for (int k = 0; k < count; ++k) take(table[k].x, table[k].y);
  }
}

}  // namespace

void addcrossing(zcrossingtable* t, float v) {
  int at = 0;
  while (at < t->count && !(t->values[at] > v)) ++at;
  // The entry before is at most v and the one after is above it, so these two checks suffice:
  // 1.003 beside 1.0 is dropped.
  if (at > 0 && std::fabs(v - t->values[at - 1]) < kTol) return;
  if (at < t->count && std::fabs(t->values[at] - v) < kTol) return;
  // A full table keeps its lowest values: the highest one goes.
  if (at >= kCrossingTableSize) return;
  // The last slot written: count while there is room, 47 when full, so that the shift overwrites
  // the highest value.
  const int last = t->count < kCrossingTableSize ? t->count : kCrossingTableSize - 1;
  for (int k = last; k > at; --k) t->values[k] = t->values[k - 1];
  t->values[at] = v;
  if (t->count < kCrossingTableSize) ++t->count;
}

void findinsidepointex(zitemtree* tree, bool choice07, zcoord_tag* out) {
  const zsize_tag e = tree->extent;
  float x0 = (e.xmin + e.xmax) * 0.5f, y0 = (e.ymin + e.ymax) * 0.5f;
  if (choice07) {
    x0 = 0.7f * e.xmax + 0.3f * e.xmin;
    y0 = 0.7f * e.ymax + 0.3f * e.ymin;
  }
  // The two start reversed, so the first crossing replaces both. With an extent of 0 to 10 and
  // hits at 0 and 6 they end as -5 and 1, and the plain choice probes at x = 3.
  float lo = e.xmax - x0, hi = e.xmin - x0;
  {
    zlineitem* probe = newlinexy(e.xmin, y0, e.xmax, y0);
    probecrossings(tree, probe, kTol, [&](float x, float) {
      lo = std::fmin(lo, x - x0);
      hi = std::fmax(hi, x - x0);
    });
    zitem* p = probe;
    ideleteitem_impl(&p);
  }
  float xt = choice07 ? x0 + 0.7f * (lo + hi) : x0 + 0.5f * (lo + hi);
  // Each probe without two separate crossings moves the next one by a hundredth of the width.
  const float shift = (e.xmax - e.xmin) * 0.01f * (choice07 ? -1.0f : 1.0f);
  zcrossingtable t{};
  for (int tries = 0; tries < 30; ++tries) {
    t.count = 0;
    zlineitem* probe = newlinexy(xt, e.ymin - 0.1f, xt, e.ymax + 0.1f);
    probecrossings(tree, probe, 0.01f, [&](float, float y) { addcrossing(&t, y - y0); });
    zitem* p = probe;
    ideleteitem_impl(&p);
    if (t.count >= 2 && t.values[t.count - 1] - t.values[0] >= kTol) break;
    xt += shift;
  }
  if (t.count < 2) {
    *out = {x0, y0};
    return;
  }
  float y = y0 + (t.values[0] + t.values[1]) * 0.5f;
  // With more than two crossings the lowest gap may be a hole or a notch, so the first midpoint
  // that tests inside wins; if none does, the lowest gap's midpoint stays.
  if (t.count > 2) {
    for (int k = 0; k + 1 < t.count; ++k) {
      const zcoord_tag m{xt, y0 + (t.values[k] + t.values[k + 1]) * 0.5f};
      if (pointinloop(&m, tree, kTol) == 1) {
        y = m.y;
        break;
      }
    }
  }
  *out = {xt, y};
}

void findinsidepoint(zitemtree* tree, zcoord_tag* out) { findinsidepointex(tree, false, out); }

void findinsidepointchain(const zitem* chain, zcoord_tag* point) {
  if (chain == nullptr) return;
  zitem* list = const_cast<zitem*>(chain);
  zitemtree* tree = nullptr;
  buildlooptree(&list, &tree);
  zcoord_tag p{};
  findinsidepointex(tree, false, &p);
  // The items are still the caller's chain and are read again below.
  releasetree(&tree);
  float best = 1e30f;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    zcoord_tag foot{};
    float pos = 0.0f, d = 0.0f;
    if (projpointitem(p, it, &foot, &pos, &d) && std::fabs(d) < best) best = std::fabs(d);
  }
  if (best >= 0.02f) {
    *point = p;
    return;
  }
  // Too near the chain: the same search with the chain turned a quarter
  // turn probes along the other axis.
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(chain, &tail);
  // Takes (x, y) to (-y, x), which the last line undoes: (3, 1) is searched as (-1, 3) and comes
  // back as (3, 1).
  const ztransform_tag turn{0, 0, 0, -1, 1, 0};
  itransitemlist_impl(&turn, copy);
  zitemtree* t2 = nullptr;
  buildlooptree(&copy, &t2);
  zcoord_tag q{};
  findinsidepointex(t2, false, &q);
  ideletetree_impl(&t2);
  *point = {q.y, -q.x};
}
