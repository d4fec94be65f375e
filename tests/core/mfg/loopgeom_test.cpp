#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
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

TEST(BoxesOverlap, TouchingNeedsAMargin) {
  zsize_tag a{0, 1, 0, 1}, b{1, 2, 0, 1};
  EXPECT_FALSE(boxesoverlap(&a, &b, 0));
  EXPECT_TRUE(boxesoverlap(&a, &b, 0.001f));
}

}  // namespace
