// Strips at the die board's edge: the far strip beyond the board dropped,
// the near one squared off, equal distances left alone, and the clipping
// to the board rectangle only below board-edge mode 2.
#include "mfg/rubber/rubberboardedge.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

class RubberBoardEdge : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    layout.oneuppresent = 1;
    layout.layoutextent = {0, 100, 0, 100};
    layout.sheetextent = {-10, 110, -10, 110};
    layout.workextent = {-2, 102, -2, 102};
    layout.toolextent = {1e11f, -1e11f, 1e11f, -1e11f};
    sels[0].stripWidth = 1;
    sels[0].inUse = 1;
  }
  void TearDown() override {
    for (zitemgroup* g = strips; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(strips);
    idelitemlist_impl(&gaps);
    RubberTest::TearDown();
  }
  zitemgroup* strip(float x0, float y0, float x1, float y1) {
    const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int k = 0; k < 4; ++k) appenditemtail(line(0, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], 220), &head, &tail);
    zitemgroup* g = newedgegroup();
    g->items = head;
    g->selIndex = 0;
    refreshedgegroup(g);
    appenditemgroup(g, &strips);
    return g;
  }
  static int count221(const zitemgroup* g) {
    int n = 0;
    for (const zitem* i = g->items; i != nullptr; i = i->next) n += static_cast<const zitemhdr*>(i)->typecode == 221;
    return n;
  }
  zrubbercontext layout{};
  zRubberTypeSelect sels[1]{};
  zRubberParams params{};
  zitemgroup* strips = nullptr;
  zitem* gaps = nullptr;
};

TEST_F(RubberBoardEdge, FarStripBeyondTheBoardGoesAndTheNearOneIsSquared) {
  params.boardEdgeMode = 1;
  zitemgroup* nearer = strip(50, 49, 100, 50);
  strip(105, 40, 115, 50);
  gaps = line(0, 100, 49.5f, 110, 50, 103);
  trimStripsAtBoardEdge(&doc, &params, &layout, sels, 1, 2, gaps, &strips);
  ASSERT_EQ(countitemgroups(strips), 1);
  EXPECT_EQ(strips, nearer);
  EXPECT_EQ(count221(nearer), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(nearer->items)), 50, 0.01f);
}

TEST_F(RubberBoardEdge, EqualDistancesTrimNothing) {
  params.boardEdgeMode = 1;
  strip(50, 49, 100, 50);
  strip(50, 60, 100, 61);
  gaps = line(0, 100, 49.5f, 100, 60.5f, 103);
  trimStripsAtBoardEdge(&doc, &params, &layout, sels, 1, 2, gaps, &strips);
  ASSERT_EQ(countitemgroups(strips), 2);
  for (zitemgroup* g = strips; g != nullptr; g = g->next) EXPECT_EQ(count221(g), 0);
}

TEST_F(RubberBoardEdge, BoardEdgeModeTwoClipsNothing) {
  for (int mode : {0, 2}) {
    params.boardEdgeMode = mode;
    zitemgroup* g = strip(100, 50, 120, 51);
    trimStripsAtBoardEdge(&doc, &params, &layout, sels, 1, 2, nullptr, &strips);
    ASSERT_EQ(countitemgroups(strips), 1);
    EXPECT_NEAR(g->extent.xmax, mode == 2 ? 120 : 110, 0.01f) << mode;
    idelitemlist_impl(&strips->items);
    freeitemgroups(strips);
    strips = nullptr;
  }
  // A strip wholly outside the board rectangle is dropped.
  strip(200, 50, 220, 51);
  clipStripsToBoard(&doc, &layout, sels, 1, 2, 0, &strips);
  EXPECT_EQ(strips, nullptr);
}

TEST_F(RubberBoardEdge, WidthAcrossAStrip) {
  zitemgroup* g = strip(0, 0, 50, 1);
  zcoord_tag a{}, b{};
  zitem* copy = laserpath::copychain(g->items);
  laserpath::rotatechainat({50, 0.5f}, &copy);
  EXPECT_TRUE(crossingWidthAt(copy, nullptr, 1, {50, 0.5f}, &a, &b));
  EXPECT_NEAR(laserpath::dist(a, b), 1, 1e-4f);
  EXPECT_FALSE(crossingWidthAt(copy, nullptr, 0.8f, {50, 0.5f}, &a, &b));  // 1.25 times the width
  idelitemlist_impl(&copy);
  zsize_tag r{0, 10, 0, 10};
  EXPECT_TRUE(chainOutsideRect(&r, 1, strip(12, 0, 20, 5)->items));
  EXPECT_FALSE(chainOutsideRect(&r, 3, strips->next->items));
}

}  // namespace
