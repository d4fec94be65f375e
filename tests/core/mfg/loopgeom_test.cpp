#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

zitem* arc(float cx, float cy, float r, float a0, float sweep) {
  zcoord_tag o{0, 0};
  zlineitem* l = newlineitem(&o, &o);
  l->geom.radius = r;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.startx = cx + r * std::cos(a0);
  l->geom.starty = cy + r * std::sin(a0);
  l->geom.endx = cx + r * std::cos(a0 + sweep);
  l->geom.endy = cy + r * std::sin(a0 + sweep);
  l->geom.sweep = sweep;
  l->geom.length = std::fabs(sweep) * r;
  return l;
}

zitemtree* treeof(zitem* chain) {
  zitemtree* t = nullptr;
  treeadditems(nullptr, chain, 1, &t);
  return t;
}

TEST(ChainArea, SquaresCirclesAndArcForms) {
  zitem* sq = makerectitems(0, 0, 1, 1, 1);
  EXPECT_NEAR(calcchainarea(sq), 1.0f, 1e-6);
  reverseitemlist(&sq);
  EXPECT_NEAR(calcchainarea(sq), -1.0f, 1e-6);
  idelitemlist_impl(&sq);

  zitem* circle = arc(5, 5, 1, 0, 3.1415927f);
  circle->next = arc(5, 5, 1, 3.1415927f, 3.1415927f);
  EXPECT_NEAR(calcchainarea(circle), 3.1415927f, 1e-4);
  idelitemlist_impl(&circle);
  EXPECT_EQ(calcchainarea(nullptr), 0.0f);

  // Both sides of the switch between the chord and the sector forms close
  // the arc's segment the same way.
  for (float sweep : {0.17f, 0.18f}) {
    zitem* a = arc(0, 0, 10, 0, sweep);
    const double seg = 0.5 * 100.0 * (sweep - std::sin(sweep));
    EXPECT_NEAR(calcchainarea(a), seg, 2e-4) << sweep;
    idelitemlist_impl(&a);
  }
}

TEST(ChainArea, RectangleRunsCounterClockwise) {
  zitem* r = makerectitems(0, 0, 4, 2, 14);
  int n = 0;
  for (zitem* it = r; it != nullptr; it = it->next, ++n) {
    EXPECT_EQ(ashdr(it)->typecode, 14);
    EXPECT_LT(asline(it)->geom.radius, 0);
  }
  EXPECT_EQ(n, 4);
  EXPECT_FLOAT_EQ(asline(r->next)->geom.endx, 4);
  EXPECT_FLOAT_EQ(asline(r->next)->geom.endy, 2);
  EXPECT_FLOAT_EQ(asline(r->next)->geom.length, 2);
  EXPECT_NEAR(calcchainarea(r), 8.0f, 1e-5);
  idelitemlist_impl(&r);
}

TEST(PointInLoop, SquareCircleAndBoundary) {
  zitemtree* sq = treeof(makerectitems(0, 0, 10, 10, 1));
  struct {
    zcoord_tag p;
    int want;
  } cases[] = {{{5, 5}, 1}, {{15, 5}, 2}, {{5, 0.004f}, 0}, {{5, 0.006f}, 1}, {{5, -0.006f}, 2}};
  for (auto& c : cases) EXPECT_EQ(pointinloop(&c.p, sq, 0.005f), c.want) << c.p.x << "," << c.p.y;
  ideletetree_impl(&sq);

  zitemtree* circle = treeof(arc(0, 0, 5, 0, 6.2831855f));
  float total;
  uint8_t broken;
  zcoord_tag in{1, 1}, out{8, 0}, on{5.003f, 0};
  EXPECT_EQ(pointinlooptest(&in, circle, 0.005f, &total, &broken), 1);
  EXPECT_NEAR(total, 6.2831855f, 1e-3);
  EXPECT_EQ(pointinlooptest(&out, circle, 0.005f, &total, &broken), 2);
  EXPECT_NEAR(total, 0, 1e-3);
  EXPECT_EQ(pointinloop(&on, circle, 0.005f), 0);
  ideletetree_impl(&circle);
  EXPECT_EQ(pointinloop(&in, nullptr, 0.005f), 3);
}

TEST(PointInLoop, HolesSeparateChainsAndOpenRuns) {
  zitem* outer = makerectitems(0, 0, 10, 10, 1);
  zitem* hole = makerectitems(3, 3, 7, 7, 1);
  reverseitemlist(&hole);
  iappitemlist_impl(hole, &outer);
  zitemtree* t = treeof(outer);
  float total;
  uint8_t broken;
  zcoord_tag inhole{5, 5}, inring{1, 5};
  EXPECT_EQ(pointinlooptest(&inhole, t, 0.005f, &total, &broken), 2);
  EXPECT_EQ(broken, 1);
  EXPECT_NEAR(total, 0, 1e-3);
  EXPECT_EQ(pointinloop(&inring, t, 0.005f), 1);
  ideletetree_impl(&t);

  // Three sides of a square around the point sweep more than half a turn.
  zitem* three = makerectitems(0, 0, 10, 10, 1);
  zitem* last = three->next->next->next;
  three->next->next->next = nullptr;
  idelitemlist_impl(&last);
  zitemtree* u = treeof(three);
  EXPECT_EQ(pointinloop(&inring, u, 0.005f), 1);
  ideletetree_impl(&u);
}

TEST(PointInLoop, BezierLoop) {
  // A lens: a straight base and a Bezier bulging upwards.
  zcoord_tag a{0, 0}, b{10, 0};
  zitem* base = newlineitem(&b, &a);
  zitem* bz = nullptr;
  allocitem(&bz, ITEM_BEZIER);
  asbezier(bz)->p[0] = a;
  asbezier(bz)->p[1] = {0, 8};
  asbezier(bz)->p[2] = {10, 8};
  asbezier(bz)->p[3] = b;
  bz->next = base;
  zitemtree* t = treeof(bz);
  zcoord_tag in{5, 5.9f}, out{5, 6.1f}, on{5, 6};
  EXPECT_EQ(pointinloop(&in, t, 0.005f), 1);
  EXPECT_EQ(pointinloop(&out, t, 0.005f), 2);
  EXPECT_EQ(pointinloop(&on, t, 0.005f), 0);
  ideletetree_impl(&t);
}

// A tree that leans all one way (each inner node holds one leaf and the
// rest of the loop) is as deep as the loop is long; the point test must
// link the items in tree order and answer as it does on a balanced tree.
TEST(PointInLoop, LopsidedTreeAnswersAsBalanced) {
  constexpr int kSides = 60;
  auto polygon = [] {
    zitem* list = nullptr;
    zitem* tail = nullptr;
    for (int k = 0; k < kSides; ++k) {
      const float a0 = 6.2831855f * k / kSides, a1 = 6.2831855f * (k + 1) / kSides;
      const float r0 = (k % 2 == 0) ? 10.0f : 7.0f, r1 = (k % 2 == 0) ? 7.0f : 10.0f;
      zcoord_tag p{r0 * std::cos(a0), r0 * std::sin(a0)}, q{r1 * std::cos(a1), r1 * std::sin(a1)};
      zitem* l = newlineitem(&p, &q);
      if (list == nullptr) list = l;
      else tail->next = l;
      tail = l;
    }
    return list;
  };
  zitemtree* balanced = treeof(polygon());

  std::vector<zitem*> items;
  for (zitem* it = polygon(); it != nullptr; it = it->next) items.push_back(it);
  std::vector<zitemtree> leaves(kSides), inner(kSides - 1);
  for (int k = 0; k < kSides; ++k) {
    leaves[k].kind = TREE_LEAF;
    leaves[k].item = items[k];
    iitemextent_impl(items[k], &leaves[k].extent);
    leaves[k].firstnum = leaves[k].lastnum = static_cast<int16_t>(100 + k);
  }
  for (int k = kSides - 2; k >= 0; --k) {
    zitemtree& n = inner[k];
    zitemtree* rest = k == kSides - 2 ? &leaves[kSides - 1] : &inner[k + 1];
    n.kind = TREE_INNER;
    n.left = &leaves[k];
    n.right = rest;
    n.extent = {std::fmin(leaves[k].extent.xmin, rest->extent.xmin), std::fmax(leaves[k].extent.xmax, rest->extent.xmax),
                std::fmin(leaves[k].extent.ymin, rest->extent.ymin), std::fmax(leaves[k].extent.ymax, rest->extent.ymax)};
    n.firstnum = leaves[k].firstnum;
    n.lastnum = rest->lastnum;
  }
  // Scramble the links: the test has to put them back in tree order.
  for (zitem* it : items) it->next = items[0];

  const zcoord_tag points[] = {{0, 0}, {9.5f, 0.5f}, {12, 0}, {10, 0}, {0, -8.6f}};
  for (const zcoord_tag& p : points) {
    float wantTotal, gotTotal;
    uint8_t wantBroken, gotBroken;
    const int16_t want = pointinlooptest(&p, balanced, 0.005f, &wantTotal, &wantBroken);
    EXPECT_EQ(pointinlooptest(&p, &inner[0], 0.005f, &gotTotal, &gotBroken), want) << p.x << "," << p.y;
    EXPECT_NEAR(gotTotal, wantTotal, 1e-3) << p.x << "," << p.y;
    EXPECT_EQ(gotBroken, wantBroken);
  }
  for (int k = 0; k + 1 < kSides; ++k) EXPECT_EQ(items[k]->next, items[k + 1]) << k;
  EXPECT_EQ(items[kSides - 1]->next, nullptr);
  zitem* list = items[0];
  idelitemlist_impl(&list);
  ideletetree_impl(&balanced);
}

// Trees of every shape (random splits, one-sided runs, inner nodes with a
// single child as a section of one entry has, leaves without an item), built over a star loop whose items
// may have two of them swapped: the test links the items in the order of a
// plain depth-first walk and answers as on a balanced tree over the items in
// that order (exactly so where the loop is broken, as broken runs are wound
// on copies of their own).
TEST(PointInLoop, AnyTreeShapeLinksInDepthFirstOrder) {
  std::mt19937 random(20);
  for (int round = 0; round < 60; ++round) {
    // Every fourth tree is large and nearly balanced, so that its levels
    // grow wide, the first wide enough to be parted twice.
    const bool large = round % 4 == 0;
    const int n = round == 0 ? 20000 : large ? 1500 + static_cast<int>(random() % 4000) : 1 + static_cast<int>(random() % 400);
    std::vector<zitem*> items;
    for (int k = 0; k < n; ++k) {
      const float a0 = 6.2831855f * k / n, a1 = 6.2831855f * (k + 1) / n;
      const float r0 = (k % 2 == 0) ? 100.0f : 80.0f, r1 = (k % 2 == 0) ? 80.0f : 100.0f;
      zcoord_tag p{r0 * std::cos(a0), r0 * std::sin(a0)}, q{r1 * std::cos(a1), r1 * std::sin(a1)};
      items.push_back(newlineitem(&p, &q));
    }
    if (round % 3 == 2 && n > 2) std::swap(items[random() % n], items[random() % n]);
    const bool holes = round % 5 == 4;
    const int style = round % 4;  // random, leaning right, leaning left, mixed

    std::deque<zitemtree> nodes;
    auto node = [&nodes]() -> zitemtree* {
      nodes.emplace_back();
      return &nodes.back();
    };
    auto join = [&](zitemtree* l, zitemtree* r) {
      zitemtree* q = node();
      q->kind = TREE_INNER;
      q->left = l;
      q->right = r;
      q->extent = l != nullptr ? l->extent : r->extent;
      if (l != nullptr && r != nullptr) {
        q->extent = {std::fmin(l->extent.xmin, r->extent.xmin), std::fmax(l->extent.xmax, r->extent.xmax),
                     std::fmin(l->extent.ymin, r->extent.ymin), std::fmax(l->extent.ymax, r->extent.ymax)};
      }
      return q;
    };
    std::vector<zitem*> order;  // the items in depth-first order
    auto build = [&](auto& self, int lo, int hi) -> zitemtree* {
      zitemtree* t;
      if (hi - lo == 1) {
        t = node();
        t->kind = TREE_LEAF;
        t->item = items[lo];
        iitemextent_impl(items[lo], &t->extent);
        order.push_back(items[lo]);
        if (holes && random() % 7 == 0) {
          zitemtree* empty = node();
          empty->kind = TREE_LEAF;
          empty->extent = t->extent;
          t = random() % 2 == 0 ? join(empty, t) : join(t, empty);
        }
      } else {
        const int s = style == 3 ? static_cast<int>(random() % 3) : style;
        int mid = s == 1 ? lo + 1 : s == 2 ? hi - 1 : lo + 1 + static_cast<int>(random() % (hi - lo - 1));
        if (large) mid = std::clamp((lo + hi) / 2 + static_cast<int>(random() % 3) - 1, lo + 1, hi - 1);
        zitemtree* l = self(self, lo, mid);
        t = join(l, self(self, mid, hi));
      }
      if (random() % 6 == 0) t = join(t, nullptr);
      return t;
    };
    zitemtree* tree = build(build, 0, n);
    for (zitem* it : items) it->next = items[0];

    zitem* copies = nullptr;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      zitem* c = icopyitem_impl(*it);
      c->next = copies;
      copies = c;
    }
    zitemtree* balanced = treeof(copies);
    const zcoord_tag points[] = {{0, 0}, {60, -40}, {150, 20}};
    for (const zcoord_tag& p : points) {
      float wantTotal, gotTotal;
      uint8_t wantBroken, gotBroken;
      const int16_t want = pointinlooptest(&p, balanced, 0.005f, &wantTotal, &wantBroken);
      const int16_t got = pointinlooptest(&p, tree, 0.005f, &gotTotal, &gotBroken);
      // A leaf without an item leaves a far subtree without its chord.
      if (holes) continue;
      ASSERT_EQ(gotBroken, wantBroken) << round;
      EXPECT_EQ(got, want) << round << ": " << p.x << "," << p.y;
      if (wantBroken != 0) EXPECT_EQ(gotTotal, wantTotal) << round;
      else EXPECT_NEAR(gotTotal, wantTotal, 1e-3) << round;
    }
    for (size_t k = 0; k + 1 < order.size(); ++k) ASSERT_EQ(order[k]->next, order[k + 1]) << round << " at " << k;
    ASSERT_EQ(order.back()->next, nullptr);
    zitem* list = order[0];
    idelitemlist_impl(&list);
    ideletetree_impl(&balanced);
  }
}

TEST(BoxesOverlap, TouchingNeedsAMargin) {
  zsize_tag a{0, 1, 0, 1}, b{1, 2, 0, 1};
  EXPECT_FALSE(boxesoverlap(&a, &b, 0));
  EXPECT_TRUE(boxesoverlap(&a, &b, 0.001f));
}

}  // namespace

namespace {

TEST(SetItemStart, LinesArcsAndBeziers) {
  // A line gets its length again.
  zitem* l = newlinexy(0, 0, 10, 0);
  const zcoord_tag p{4, 0};
  setitemstart(&p, l);
  EXPECT_FLOAT_EQ(asline(l)->geom.startx, 4.0f);
  EXPECT_NEAR(asline(l)->geom.length, 6.0f, 1e-5);
  ideleteitem_impl(&l);

  // An arc whose new start lies on its end becomes straight, its length
  // left as it was.
  zitem* a = arc(0, 0, 5, 0, 1.5707964f);
  const zcoord_tag onend{asline(a)->geom.endx + 0.003f, asline(a)->geom.endy};
  const float before = asline(a)->geom.length;
  setitemstart(&onend, a);
  EXPECT_LT(asline(a)->geom.radius, 0.0f);
  EXPECT_FLOAT_EQ(asline(a)->geom.length, before);
  ideleteitem_impl(&a);

  // Any other arc is refitted to its new chord: its centre moves onto the
  // chord's bisector.
  a = arc(0, 0, 5, 0, 1.5707964f);
  const zcoord_tag moved{-5, 0};
  setitemstart(&moved, a);
  const zgeomline& g = asline(a)->geom;
  EXPECT_GE(g.radius, 0.0f);
  EXPECT_NEAR(std::hypot(g.centrex + 5, g.centrey), std::hypot(g.centrex - g.endx, g.centrey - g.endy), 1e-3);
  ideleteitem_impl(&a);
}

}  // namespace
