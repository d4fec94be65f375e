// Loose face outline items made into closed loops, and the clean-ups that
// come first: zig-zags, hooks and collinear pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "../cmds/cmdfixture.h"
#include "core/fold/faceloops.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/mfg/samplegeom.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

using foldtest::outline;
using samplegeom::endof;
using samplegeom::startof;

int count(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

zitem* chain(std::initializer_list<zcoord_tag> pts, int16_t code = 1) {
  std::vector<zcoord_tag> p(pts);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    zlineitem* l = newlinexy(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    l->typecode = code;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

void append(zitem** list, zitem* more) {
  zitem** at = list;
  while (*at != nullptr) at = &(*at)->next;
  *at = more;
}

class FaceLoops : public CmdTest {
 protected:
  void TearDown() override {
    idelitemlist_impl(&list_);
    CleanUpHoleSecStruct_impl(&rest_);
    CmdTest::TearDown();
  }
  zitem* list_ = nullptr;
  zholesec* rest_ = nullptr;
};

TEST_F(FaceLoops, CornerGapClosedIntoOneLoopFromTheLongestSide) {
  // A 30 x 10 rectangle whose last side stops 0.008 short of the start.
  list_ = chain({{0, 10}, {0, 0.008f}});
  append(&list_, chain({{0, 0}, {30, 0}, {30, 10}, {0, 10}}));
  rest_ = buildfaceloops(0.5f, &list_);
  EXPECT_EQ(rest_, nullptr);
  ASSERT_EQ(count(list_), 4);
  EXPECT_NEAR(itemlength(list_), 30.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(calcchainarea(list_)), 300.0f, 0.1f);
  const zcoord_tag a = startof(list_);
  zitem* last = list_;
  while (last->next != nullptr) last = last->next;
  const zcoord_tag b = endof(last);
  EXPECT_NEAR(a.x, b.x, 0.005f);
  EXPECT_NEAR(a.y, b.y, 0.005f);
}

TEST_F(FaceLoops, GapBetweenItemsApartClosedOnTheSecondTry) {
  // The gap of 0.008 lies between items that do not follow one another, so
  // only the looser second forming closes it.
  list_ = chain({{0, 0}, {30, 0}});
  append(&list_, chain({{30, 10}, {0, 10}}));
  append(&list_, chain({{30, 0}, {30, 9.992f}}));
  append(&list_, chain({{0, 10}, {0, 0}}));
  rest_ = buildfaceloops(0.5f, &list_);
  EXPECT_EQ(rest_, nullptr);
  EXPECT_NEAR(listlength(list_), 80.0f, 0.02f);
  EXPECT_NEAR(std::fabs(calcchainarea(list_)), 300.0f, 0.2f);
}

TEST_F(FaceLoops, HolesTouchingTheOutlineJoinIt) {
  // A diamond standing on the bottom edge joins the outline; a square well
  // inside stays a hole.
  list_ = outline({{0, 0}, {50, 0}, {100, 0}, {100, 60}, {0, 60}});
  append(&list_, outline({{50, 0}, {45, 5}, {50, 10}, {55, 5}}));
  append(&list_, outline({{20, 30}, {20, 40}, {30, 40}, {30, 30}}));
  rest_ = buildfaceloops(0.5f, &list_);
  ASSERT_EQ(countloops(rest_), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(rest_->items)), 100.0f, 0.1f);
  EXPECT_EQ(count(list_), 9);
  EXPECT_NEAR(listlength(list_), 320.0f + 4.0f * std::sqrt(50.0f), 0.05f);
  // It starts at its longest side.
  EXPECT_NEAR(itemlength(list_), 100.0f, 1e-3f);
}

TEST_F(FaceLoops, FiveZigZagPiecesBecomeOneLine) {
  list_ = chain({{0, 0}, {0.5f, 0.003f}, {1, 0}, {1.5f, 0.003f}, {2, 0}, {2.5f, 0.003f}});
  straightenzigzags(list_, 2.0f);
  ASSERT_EQ(count(list_), 1);
  EXPECT_NEAR(itemlength(list_), 2.5f, 1e-4f);
  idelitemlist_impl(&list_);
  // Pieces too long for the width stay.
  list_ = chain({{0, 0}, {0.5f, 0.003f}, {1, 0}, {1.5f, 0.003f}, {2, 0}, {2.5f, 0.003f}});
  straightenzigzags(list_, 1.0f);
  EXPECT_EQ(count(list_), 5);
}

TEST_F(FaceLoops, HookDoublingBackIsAbsorbed) {
  // A cut of 0.5 and one of 0.3 running back along it.
  list_ = chain({{0, 0}, {0.5f, 0}, {0.2f, 0.01f}});
  absorbhooks(&list_, 0.4f);
  ASSERT_EQ(count(list_), 1);
  EXPECT_NEAR(endof(list_).x, 0.2f, 1e-4f);
  EXPECT_NEAR(endof(list_).y, 0.01f, 1e-4f);
  idelitemlist_impl(&list_);
  // One turning away is kept.
  list_ = chain({{0, 0}, {0.5f, 0}, {0.5f, 0.3f}});
  absorbhooks(&list_, 0.4f);
  EXPECT_EQ(count(list_), 2);
}

TEST_F(FaceLoops, ShortCollinearNeighbourMerged) {
  list_ = chain({{0, 0}, {10, 0}, {10.3f, 0.004f}});
  mergecollinear(&list_, 0.015f, 0.5f);
  ASSERT_EQ(count(list_), 1);
  EXPECT_NEAR(endof(list_).x, 10.3f, 1e-4f);
  idelitemlist_impl(&list_);
  // A corner, or another rule type, is no continuation.
  list_ = chain({{0, 0}, {10, 0}, {10, 0.3f}});
  mergecollinear(&list_, 0.015f, 0.5f);
  EXPECT_EQ(count(list_), 2);
  idelitemlist_impl(&list_);
  list_ = chain({{0, 0}, {10, 0}});
  append(&list_, chain({{10, 0}, {10.3f, 0}}, 2));
  mergecollinear(&list_, 0.015f, 0.5f);
  EXPECT_EQ(count(list_), 2);
}

}  // namespace
