// Cut-out loops of a stretched design that came to overlap at the commit:
// which one is trimmed, and the kept geometry of its items leaving the
// stretch record with them.
#include <gtest/gtest.h>

#include <cmath>

#include "../../core/fold/meshfixture.h"
#include "3d/edit/stretchsolve.h"
#include "core/fold/stretchrecord.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"

namespace {

using foldtest::outline;
using foldtest::square;

zholesec* rectloop(float x0, float y0, float x1, float y1) {
  zholesec* h = nullptr;
  newloop(&h);
  h->items = outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  return h;
}

zsize_tag box(const zholesec* h) {
  zsize_tag b{};
  itemlistextent(h->items, &b);
  return b;
}

class StretchOverlaps : public FoldDocTest {
 protected:
  // Two faces 100 x 100 one above the other, joined by a fold at y = 100,
  // both taking part in the stretch.
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = meshtest::design(state(), {square(0, 0, 100), square(0, 100, 100)});
    a_ = d_->facelist;
    b_ = a_->next;
    f_ = meshtest::fold(d_, a_, b_, 0, 100, 100, 100);
    s_.designs.push_back({d_, 0.0f});
    for (zfoldface* f : {a_, b_}) {
      zstrface e;
      e.face = f;
      e.design = d_;
      s_.faces.push_back(e);
    }
  }
  // The record keeps every item of the loop as a hole of face entry k.
  void keep(size_t k, const zholesec* h) {
    s_.holes.resize(2);
    s_.holes[k].emplace_back();
    for (zitem* i = h->items; i != nullptr; i = i->next) s_.holes[k].back().push_back({i, asline(i)->geom});
  }
  zfolddesign* d_ = nullptr;
  zfoldface *a_ = nullptr, *b_ = nullptr;
  zfold* f_ = nullptr;
  zstretchset s_;
};

TEST_F(StretchOverlaps, LoopAcrossMoreFacesYieldsToAHole) {
  // A hole of the lower face and a loop along the fold reaching into both
  // faces: the fold's loop loses what the hole covers, though it is the
  // larger.
  zholesec* hole = rectloop(40, 80, 60, 99);
  a_->loops = hole;
  zholesec* side = rectloop(45, 95, 55, 130);
  f_->sideloops[1] = side;
  keep(0, hole);
  s_.folds.push_back({});
  s_.folds.back().fold = f_;
  for (zitem* i = side->items; i != nullptr; i = i->next) s_.folds.back().items.push_back({i, asline(i)->geom});
  EXPECT_EQ(stretchoverlaps(doc_, &s_), 1);
  EXPECT_NEAR(box(hole).ymax, 99.0f, 1e-3f);
  EXPECT_NEAR(box(f_->sideloops[1]).ymin, 99.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(calcchainarea(f_->sideloops[1]->items)), 310.0f, 0.05f);
  EXPECT_TRUE(s_.folds.back().items.empty());
  EXPECT_EQ(s_.holes[0][0].size(), 4u);
}

TEST_F(StretchOverlaps, OnATieTheSmallerIsTrimmed) {
  zholesec* big = rectloop(10, 10, 50, 50);
  zholesec* small = rectloop(45, 20, 80, 30);
  a_->loops = big;
  big->next = small;
  keep(0, big);
  keep(0, small);
  EXPECT_EQ(stretchoverlaps(doc_, &s_), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(big->items)), 1600.0f, 0.05f);
  EXPECT_NEAR(box(small).xmin, 50.0f, 1e-3f);
  EXPECT_EQ(s_.holes[0][0].size(), 4u);
  EXPECT_TRUE(s_.holes[0][1].empty());
  // Once apart, a second commit finds nothing to trim.
  EXPECT_EQ(stretchoverlaps(doc_, &s_), 0);
}

TEST_F(StretchOverlaps, ApartOrUnstretchedLeavesLoops) {
  zholesec* one = rectloop(10, 10, 20, 20);
  zholesec* two = rectloop(30, 10, 40, 20);
  a_->loops = one;
  one->next = two;
  EXPECT_EQ(stretchoverlaps(doc_, &s_), 0);
  EXPECT_EQ(stretchoverlaps(doc_, nullptr), 0);
  EXPECT_NEAR(box(two).xmin, 30.0f, 1e-6f);
}

}  // namespace
