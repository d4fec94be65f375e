// Fold lines following the outlines of their faces.
#include <gtest/gtest.h>

#include "core/fold/foldlines.h"
#include "core/geom/itemends.h"
#include "foldfixture.h"

namespace {

using FoldLines = FoldDocTest;

constexpr float kPi = 3.14159265f;

int count(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

// A rectangle whose right edge (x = right) is a crease.
zitem* panel(float left, float right, int creaseside) {
  zitem* o = foldtest::outline({{left, 0}, {right, 0}, {right, 10}, {left, 10}});
  zitem* edge = creaseside == 1 ? o->next : o->next->next->next;
  asline(edge)->typecode = 2;
  return o;
}

TEST_F(FoldLines, TwoRectanglesSharingAnEdgeFoldAlongIt) {
  zfolddesign* d = design({panel(0, 10, 1), panel(10, 25, 3)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10.01f, 0.01f, 9.99f, 9.98f, kPi);
  buildfoldline(doc_, d, f);
  ASSERT_EQ(count(f->items), 1);
  const zgeomline& g = asline(f->items)->geom;
  EXPECT_NEAR(g.startx, 10, 1e-5);
  EXPECT_NEAR(g.starty, 0, 1e-5);
  EXPECT_NEAR(g.endx, 10, 1e-5);
  EXPECT_NEAR(g.endy, 10, 1e-5);
  EXPECT_EQ(f->excluded, 0);
}

TEST_F(FoldLines, AFoldEndingMidwaySplitsTheFold) {
  zfolddesign* d = design({panel(0, 10, 1), panel(10, 25, 3)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi);
  // Another fold that ends on this one at y = 4.
  fold(d, d->facelist->next, d->facelist->next, 10, 4, 25, 4, kPi);
  buildfoldline(doc_, d, f);
  ASSERT_EQ(count(f->items), 2);
  EXPECT_NEAR(asline(f->items)->geom.endy, 4, 1e-5);
  EXPECT_NEAR(listlength(f->items), 10, 1e-4);
}

TEST_F(FoldLines, WithoutASharedEdgeTheFoldIsStraightAndAZeroFaceIsBad) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {10, 0}, {20, 0}}), foldtest::square(30, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 0, 10, kPi);
  buildfoldline(doc_, d, f);
  buildfoldline(doc_, d, f);
  ASSERT_EQ(count(f->items), 1);
  EXPECT_NEAR(listlength(f->items), 10, 1e-5);
  EXPECT_EQ(state()->nbaddesigns, 1);
  EXPECT_EQ(state()->baddesigns[0], d);
}

}  // namespace
