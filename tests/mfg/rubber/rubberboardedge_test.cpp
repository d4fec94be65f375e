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
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubbertrace.h"
#include "rubberfixture.h"

namespace {

// Owns two lists, strips and gaps, which the tests fill and TearDown releases. A test that frees
// strips itself must also null the pointer, or TearDown would walk dead groups.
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
    // Items go before their groups, because the groups are the only way to reach them.
    for (zitemgroup* g = strips; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(strips);
    idelitemlist_impl(&gaps);
    RubberTest::TearDown();
  }
  // Builds a closed rectangle of four 220 lines, the first corner repeated so that the last side
  // returns to it. The group belongs to strips; callers just look at it.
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
  // strip() draws only 220 sides, so each 221 found here was put in by the call under test.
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
  // The gap starts at (100, 49.5), the middle of the near strip's right end, and finishes at (110,
  // 50) on the top side of the far strip.
  gaps = line(0, 100, 49.5f, 110, 50, 103);
  trimStripsAtBoardEdge(&doc, &params, &layout, sels, 1, 2, gaps, &strips);
  ASSERT_EQ(countitemgroups(strips), 1);
  EXPECT_EQ(strips, nearer);
  EXPECT_EQ(count221(nearer), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(nearer->items)), 50, 0.01f);
}

// When the next no-rubber item starts on the far strip that went, the strip
// through that point is squared off there too.
TEST_F(RubberBoardEdge, TheStripAfterARemovedOneIsTrimmedAtTheNextGap) {
  params.boardEdgeMode = 1;
  for (bool linked : {false, true}) {
    strip(50, 49, 100, 50);
    strip(105, 40, 109, 50);
    zitemgroup* after = strip(60, 44.5f, 109, 45.5f);
    gaps = line(0, 100, 49.5f, 105, 45, 103);
    // 109 lies on the right side of the removed strip (105 to 109) and on the end of the strip
    // after it; 109.5 misses both by 0.5, which breaks the link.
    const float x = linked ? 109 : 109.5f;
    gaps->next = line(0, x, 45, x, 43, 103);
    trimStripsAtBoardEdge(&doc, &params, &layout, sels, 1, 2, gaps, &strips);
    ASSERT_EQ(countitemgroups(strips), 2);
    EXPECT_EQ(count221(after), linked ? 1 : 0);
    EXPECT_NEAR(std::fabs(calcchainarea(after->items)), 49, 0.01f);
    for (zitemgroup* g = strips; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(strips);
    strips = nullptr;
    idelitemlist_impl(&gaps);
  }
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
    // Mode 0 cuts the strip from 120 back to 110, the limit of sheetextent and not the 102 of
    // workextent. Reading g here relies on the clip changing the group in place.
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
  // The restart below works on a copy, since the group still owns its items and TearDown frees
  // them.
  zitem* copy = laserpath::copychain(g->items);
  laserpath::rotatechainat({50, 0.5f}, &copy);
  EXPECT_TRUE(crossingWidthAt(copy, nullptr, 1, {50, 0.5f}, &a, &b));
  EXPECT_NEAR(laserpath::dist(a, b), 1, 1e-4f);
  EXPECT_FALSE(crossingWidthAt(copy, nullptr, 0.8f, {50, 0.5f}, &a, &b));  // 1.25 times the width
  idelitemlist_impl(&copy);
  zsize_tag r{0, 10, 0, 10};
  EXPECT_TRUE(chainOutsideRect(&r, 1, strip(12, 0, 20, 5)->items));
  // The strip begins at x = 12, 2 beyond the rectangle: more than a margin of 1, less than one of
  // 3.
  EXPECT_FALSE(chainOutsideRect(&r, 3, strips->next->items));
}

}  // namespace

namespace {

// A rule running into the board ring is cut out of it: the ring stays one
// outline holding its hole, smaller by the rubber round the rule.
TEST_F(RubberTest, ARuleIsCutOutOfTheBoardRing) {
  // Makes a group of one closed box or one single line. Both selection indexes are 0, so they name
  // sels[0], and the caller must free the result.
  auto group = [](float x0, float y0, float x1, float y1, bool box) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    if (box) {
      const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
      for (int k = 0; k < 4; ++k) appenditemtail(line(0, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 0), &head, &tail);
    } else {
      appenditemtail(line(0, x0, y0, x1, y1, 0), &head, &tail);
    }
    zitemgroup* g = newedgegroup();
    g->items = head;
    g->edgeKind = 4;
    g->selIndex = g->otherSelIndex = 0;
    g->edgeOffset = 0.7f;
    refreshedgegroup(g);
    return g;
  };
  zrubbercontext layout{};
  layout.toolextent = {0, 100, 0, 100};
  layout.workextent = {0, 100, 0, 100};
  zRubberParams params{};
  params.mode = 2;
  params.boardEdgeMode = 2;
  zRubberTypeSelect sels[1]{};
  sels[0].stripWidth = 5;
  sels[0].ruleOffset = 0.5f;
  float table[kMaxRubberThicknesses] = {0.7f};
  zitemgroup* outlines = group(40, 40, 60, 60, true);
  // With a strip width of 5 the ring's bottom band runs from y = 0 to 5, so the rule at y = 2 lies
  // inside it.
  zitemgroup* edges = group(30, 2, 70, 2, false);
  limitToBoard(&params, sels, 1, &layout, edges, table, &outlines);
  ASSERT_EQ(countitemgroups(outlines), 2);
  const float ring = std::fabs(calcchainarea(outlines->next->items));
  // An uncut ring has 10000 - 8100 = 1900, so the rule must take between 10 and 200. The hole
  // lowers the sum only because it runs the other way round from the outline.
  EXPECT_LT(ring, 100 * 100 - 90 * 90 - 10);
  EXPECT_GT(ring, 100 * 100 - 90 * 90 - 200);
  EXPECT_NEAR(outlines->next->extent.xmax, 100, 0.01f);
  // These lists are local to the test, so the fixture's TearDown does not reach them.
  for (zitemgroup** l : {&edges, &outlines}) {
    for (zitemgroup* g = *l; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(*l);
  }
}

}  // namespace
