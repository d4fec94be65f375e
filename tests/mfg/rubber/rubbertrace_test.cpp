// Rubber outlines traced along the edge network and kept inside the sheet
// and the die board.
#include "mfg/rubber/rubbertrace.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

// Both lists belong to the fixture: tests fill them through group(), the functions under test may
// replace or extend them, and TearDown frees whatever is left. A test that empties a list itself
// must set its pointer back to null, or the groups would be freed twice.
class RubberTrace : public RubberTest {
 protected:
  void TearDown() override {
    for (zitemgroup** l : {&edges, &outlines}) {
      // Items go first, while the group that points to them still exists.
      for (zitemgroup* g = *l; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
      freeitemgroups(*l);
      *l = nullptr;
    }
    RubberTest::TearDown();
  }
  zitemgroup* group(const pts& p, int cls, int kind, bool close, zitemgroup** list) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    // Four points give four lines when closed, the modulo joining p[3] back to p[0], and three
    // when open. An open list needs at least one point, since the unsigned size would wrap on an
    // empty one.
    const size_t n = close ? p.size() : p.size() - 1;
    for (size_t k = 0; k < n; ++k) {
      const auto& a = p[k];
      const auto& b = p[(k + 1) % p.size()];
      appenditemtail(line(0, a.first, a.second, b.first, b.second, static_cast<int16_t>(cls)), &head, &tail);
    }
    zitemgroup* g = newedgegroup();
    g->items = head;
    g->edgeClass = cls;
    g->edgeKind = kind;
    g->selIndex = g->otherSelIndex = 0;
    refreshedgegroup(g);
    appenditemgroup(g, list);
    return g;
  }
  zitemgroup* edges = nullptr;
  zitemgroup* outlines = nullptr;
};

// The three chains measure 10, 10 and 20, so only an outline that joins all of them reaches 40,
// the way round the 10 by 10 square, and ends where it starts.
TEST_F(RubberTrace, JoinedEdgesMakeOneOutline) {
  group({{0, 0}, {10, 0}}, 0, 4, false, &edges);
  group({{10, 0}, {10, 10}}, 0, 4, false, &edges);
  group({{10, 10}, {0, 10}, {0, 0}}, 0, 4, false, &edges);
  outlines = traceRubberOutlines(&doc, nullptr, 0, nullptr, &edges);
  ASSERT_GE(countitemgroups(outlines), 1);
  EXPECT_NEAR(listlength(outlines->items), 40, 0.01f);
  EXPECT_TRUE(laserpath::same(outlines->startPt, outlines->endPt));
}

TEST_F(RubberTrace, ShortEndItemsGoUnlessAnotherOutlineContinues) {
  for (float end : {0.04f, 0.05f}) {
    // The first item is as long as end, and no second outline is there to continue it. At 0.04 it
    // is dropped and the start moves to x = 0; at 0.05 it stays. The 0.045 below only tells the
    // two cases apart.
    group({{-end, 0}, {0, 0}, {10, 0}, {10, 5}}, 0, 4, false, &outlines);
    trimShortEnds(outlines);
    EXPECT_NEAR(outlines->startPt.x, end < 0.045f ? 0 : -end, 1e-5f) << end;
    // group() appends, so without emptying the list the second pass would still look at the first
    // pass's outline.
    idelitemlist_impl(&outlines->items);
    freeitemgroups(outlines);
    outlines = nullptr;
  }
}

// A slit running out of the sheet and back is cut at the sheet edge into
// its two ways, whether it comes back all the way or only part of it.
TEST_F(RubberTrace, ClippedSlitsAreCutWhereTheyTurnBack) {
  zrubbercontext layout{};
  layout.workextent = {0, 100, 0, 102};
  // The way out runs from y = 50 to the sheet edge at 102, which is 52. The way back is 102 - 40 =
  // 62 when it passes the start and 102 - 60 = 42 when it stops short of it.
  for (const float back : {40.0f, 60.0f}) {
    SCOPED_TRACE(back);
    group({{50, 50}, {50, 120}, {50, back}}, 0, 4, false, &outlines);
    clipToSheet(&doc, &layout, &outlines);
    ASSERT_EQ(countitemgroups(outlines), 2);
    EXPECT_NEAR(listlength(outlines->items), 52, 1e-3f);
    EXPECT_NEAR(listlength(outlines->next->items), 102 - back, 1e-3f);
    for (zitemgroup* g = outlines; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(outlines);
    outlines = nullptr;
  }
}

TEST_F(RubberTrace, GripperBandAndDieBoard) {
  zrubbercontext layout{};
  layout.layoutextent = {0, 100, 0, 100};
  layout.workextent = {-2, 102, -2, 102};
  // An outline reaching 50 below the layout.
  group({{10, -50}, {90, -50}, {90, 10}, {10, 10}}, 0, 4, true, &outlines);
  // The same outline serves both calls, so this one must leave it whole for the second to have
  // something to cut.
  clipToDieBoard(&doc, false, nullptr, 0, &layout, &outlines);
  ASSERT_EQ(countitemgroups(outlines), 1);
  EXPECT_NEAR(outlines->extent.ymin, -50, 1e-4f);  // no die board: unclipped
  clipToDieBoard(&doc, true, nullptr, 0, &layout, &outlines);
  ASSERT_GE(countitemgroups(outlines), 1);
  for (zitemgroup* g = outlines; g != nullptr; g = g->next) {
    // With the die board on, no piece may enter the band from y = -40 to 0. Each must lie wholly
    // on one side; the tolerance admits pieces that end exactly on a border.
    const bool below = g->extent.ymax <= -40 + 1e-3f;
    const bool above = g->extent.ymin >= -1e-3f;
    EXPECT_TRUE(below || above) << g->extent.ymin << " " << g->extent.ymax;
  }
}

TEST_F(RubberTrace, ChainsAreClosedWithTheRuleCode) {
  zitem* c = line(0, 0, 0, 10, 0, 170);
  laserpath::append(&c, line(0, 10, 0, 10, 10, 170));
  closeItemChain(&c, 170);
  // The two legs of 10 meet at a right angle, so the closing line is their hypotenuse, about
  // 14.14, and the chain comes to about 34.14.
  EXPECT_NEAR(listlength(c), 20 + std::sqrt(200.0f), 1e-3f);
  idelitemlist_impl(&c);
  zRubberTypeSelect s[2]{};
  // Only the second entry is filled in, so the search has to go past the first. Turning on the
  // slot then rules out the same entry.
  s[1].sideCheck = 1;
  s[1].side = 1;
  s[1].stripWidth = 25;
  EXPECT_TRUE(hasWideSideEntry(s, 2));
  s[1].slotOn = 1;
  EXPECT_FALSE(hasWideSideEntry(s, 2));
}

TEST_F(RubberTrace, FrameAlongTheSheetWhereRulesReachBeyondIt) {
  zrubbercontext layout{};
  layout.sheetextent = {0, 100, 0, 100};
  zRubberParams params{};
  params.mode = 2;
  // The rule passes both the left and the right side, cutting each in two at y = 50. With the
  // uncut top and bottom that makes six frame groups.
  group({{-10, 50}, {110, 50}}, 2, 4, false, &edges);
  float table[kMaxRubberThicknesses] = {0.7f};
  int entries = 1;
  addSheetFrameEdges(&params, &layout, nullptr, 0, &edges, table, &entries);
  EXPECT_EQ(countitemgroups(edges), 1 + 6);  // the sides cut where the rule crosses them
  EXPECT_EQ(entries, 2);                      // thickness 0 entered
  // The first group is the rule itself; the frame follows it.
  for (zitemgroup* g = edges->next; g != nullptr; g = g->next) {
    EXPECT_EQ(g->edgeKind, 4);
    EXPECT_EQ(g->edgeOffset, 0);
  }
  // Rules inside the sheet: no frame.
  for (zitemgroup* g = edges; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(edges);
  edges = nullptr;
  group({{10, 50}, {90, 50}}, 2, 4, false, &edges);
  addSheetFrameEdges(&params, &layout, nullptr, 0, &edges, table, &entries);
  EXPECT_EQ(countitemgroups(edges), 1);
}

TEST_F(RubberTrace, BoardRingAlongTheToolEdge) {
  zrubbercontext layout{};
  layout.toolextent = {0, 100, 0, 100};
  layout.workextent = {0, 100, 0, 100};
  zRubberParams params{};
  params.mode = 2;
  params.boardEdgeMode = 2;
  zRubberTypeSelect sels[1]{};
  sels[0].stripWidth = 5;
  group({{40, 40}, {60, 40}, {60, 60}, {40, 60}}, 0, 4, true, &outlines);
  float table[kMaxRubberThicknesses] = {0.7f};
  limitToBoard(&params, sels, 1, &layout, nullptr, table, &outlines);
  // One ring: the board box with its hole, the two loops running opposite.
  ASSERT_EQ(countitemgroups(outlines), 2);
  // Opposite directions make the hole count negative: 10000 - 8100 = 1900, with a strip 5 wide on
  // every side. Loops running the same way would add up to 18100. The absolute value leaves open
  // which of them is the outer direction.
  EXPECT_NEAR(std::fabs(calcchainarea(outlines->next->items)), 100 * 100 - 90 * 90, 0.1f);
  EXPECT_NEAR(outlines->next->extent.xmin, 0, 0.01f);
  EXPECT_NEAR(outlines->next->extent.xmax, 100, 0.01f);
}

}  // namespace
