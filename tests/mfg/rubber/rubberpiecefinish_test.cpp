// Pieces after the fill: profile bands that cross nothing change nothing,
// pieces inside their one-up keep their outline, pieces reaching over it
// are cut, a die without rules of type 174 adds no bands, and pieces of the
// second list are cut back to the extra groups they cross.
#include "mfg/rubber/rubberpiecefinish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/wasteregions.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

class RubberPieceFinish : public RubberTest {
 protected:
  void TearDown() override {
    for (zitemgroup* g = pieces; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(pieces);
    if (oneup.items != nullptr) idelitemlist_impl(&oneup.items);
    RubberTest::TearDown();
  }
  static zitem* rect(float x0, float y0, float x1, float y1, int code) {
    const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int k = 0; k < 4; ++k)
      appenditemtail(line(0, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], static_cast<int16_t>(code)), &head, &tail);
    return head;
  }
  zitemgroup* piece(float x0, float y0, float x1, float y1) {
    zitemgroup* g = newedgegroup();
    g->items = rect(x0, y0, x1, y1, 220);
    g->selIndex = 0;
    refreshedgegroup(g);
    appenditemgroup(g, &pieces);
    return g;
  }
  zitemgroup* pieces = nullptr;
  zpathlist oneup{};
};

TEST_F(RubberPieceFinish, PiecesAreClippedToTheirOneUp) {
  oneup.items = rect(0, 0, 50, 50, 14);
  oneup.extent = {0, 50, 0, 50};
  zrubbercontext layout{};
  layout.oneups = &oneup;
  zitemgroup* inside = piece(10, 10, 20, 20);
  zitemgroup* over = piece(30, 10, 55, 20);  // its inside point lies in the one-up
  zRubberParams params{};
  joinSideLists(&doc, &params, &layout, nullptr, &pieces, true, nullptr);
  EXPECT_EQ(inside->typeCode, 1);
  EXPECT_NEAR(std::fabs(calcchainarea(inside->items)), 100, 0.01f);
  EXPECT_EQ(over->typeCode, 0);
  EXPECT_NEAR(std::fabs(calcchainarea(over->items)), 200, 0.01f);
  EXPECT_NEAR(over->extent.xmax, 50, 0.01f);
}

TEST_F(RubberPieceFinish, NoRulesOfType174NoBands) {
  zRubberParams params{};
  params.separatorWidth = 0.5f;
  EXPECT_EQ(rubberAlongRule174(&doc, &params, nullptr, 0, &pieces), nullptr);
}

TEST_F(RubberPieceFinish, BandsBesideAChain) {
  zitem* chain = line(0, 0, 5, 10, 5, 174);
  zitem* clip = rect(-5, -5, 15, 15, 221);
  zitemgroup* g = piece(0, 0, 1, 1);
  EXPECT_EQ(bandAlongChain(&doc, 0.5f, chain, clip, g, 0), nullptr);  // no width for the selection
  real("RUBP.RS1.WIDTH", 2);
  for (int side : {0, 1}) {
    zitemgroup* b = bandAlongChain(&doc, 0.5f, chain, clip, g, side);
    ASSERT_NE(b, nullptr) << side;
    EXPECT_NEAR(std::fabs(calcchainarea(b->items)), 20, 0.05f);
    EXPECT_EQ(b->selIndex, 0);
    EXPECT_TRUE(side == 0 ? b->extent.ymax < 5 : b->extent.ymin > 5) << b->extent.ymin << " " << b->extent.ymax;
    idelitemlist_impl(&b->items);
    freeitemgroup(&b);
  }
  idelitemlist_impl(&chain);
  idelitemlist_impl(&clip);
}

TEST_F(RubberPieceFinish, AProfileBandCrossingNoPieceChangesNothing) {
  zitemgroup* g = piece(0, 0, 10, 2);
  zRubberParams params{};
  zRubberTypeSelect sels[1]{};
  sels[0].stripWidth = 2;
  zitem* rule = line(0, 100, 100, 110, 100, 21);
  finishRubberPieces(&doc, &params, sels, 1, nullptr, nullptr, nullptr, nullptr, rule, nullptr, nullptr, nullptr,
                     &pieces);
  ASSERT_EQ(pieces, g);
  EXPECT_NEAR(std::fabs(calcchainarea(g->items)), 20, 0.01f);
  idelitemlist_impl(&rule);
}

TEST_F(RubberPieceFinish, ThinPiecesWithInnerEdgesGo) {
  zRubberTypeSelect sels[1]{};
  sels[0].stripWidth = 2;
  zitemgroup* thin = piece(0, 0, 10, 0.3f);
  static_cast<zitemhdr*>(thin->items->next)->typecode = 221;
  zitemgroup* fine = piece(0, 5, 10, 7);
  zRubberParams params{};
  dropThinPieces(&params, sels, 1, &pieces);
  ASSERT_EQ(countitemgroups(pieces), 1);
  EXPECT_EQ(pieces, fine);
}

}  // namespace

namespace {

// A piece of the second list keeps what it shares with a larger extra group
// it crosses (and, when that is little of it, its part clear of the group).
TEST_F(RubberPieceFinish, SecondListKeepsItsCommonPartWithExtraGroups) {
  struct row {
    float x0, x1;   // the piece's sides (y 10 to 20)
    float area;     // what it keeps
  };
  for (const row& r : {row{40, 60, 100}, row{45, 60, 150}, row{10, 40, 300}}) {
    SCOPED_TRACE(r.x0);
    zitemgroup* extra = newedgegroup();
    extra->items = rect(0, 0, 50, 50, 220);
    refreshedgegroup(extra);
    zitemgroup* second = newedgegroup();
    second->items = rect(r.x0, 10, r.x1, 20, 220);
    second->selIndex = 0;
    refreshedgegroup(second);
    zrubbercontext layout{};
    zRubberParams params{};
    zitemgroup* hollow = nullptr;
    joinSideLists(&doc, &params, &layout, extra, &hollow, false, &second);
    float area = 0;
    for (zitemgroup* g = second; g != nullptr; g = g->next) area += std::fabs(calcchainarea(g->items));
    EXPECT_NEAR(area, r.area, 0.05f);
    freeitemgroups(second);
    freeitemgroups(extra);
    freeitemgroups(hollow);
  }
}

// An extra group with a notch right through the piece splits it: the piece
// keeps one side and the other follows it as a piece of its own.
TEST_F(RubberPieceFinish, SecondListPieceSplitByAnExtraGroupGoesOnAsItsLoops) {
  const float p[][2] = {{-1, -1}, {11, -1}, {11, 10}, {6, 10}, {6, -0.5f}, {4, -0.5f}, {4, 10}, {-1, 10}};
  zitemgroup* extra = newedgegroup();
  zitem* tail = nullptr;
  for (int k = 0; k < 8; ++k)
    appenditemtail(line(0, p[k][0], p[k][1], p[(k + 1) % 8][0], p[(k + 1) % 8][1], 220), &extra->items, &tail);
  refreshedgegroup(extra);
  zitemgroup* second = newedgegroup();
  second->items = rect(0, 0, 10, 4, 220);
  second->selIndex = 0;
  refreshedgegroup(second);
  zrubbercontext layout{};
  zRubberParams params{};
  zitemgroup* hollow = nullptr;
  joinSideLists(&doc, &params, &layout, extra, &hollow, false, &second);
  std::vector<float> areas;
  for (zitemgroup* g = second; g != nullptr; g = g->next) areas.push_back(std::fabs(calcchainarea(g->items)));
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_NEAR(areas[0], 16, 0.05f);
  EXPECT_NEAR(areas[1], 16, 0.05f);
  EXPECT_EQ(second->selIndex, second->next->selIndex);
  freeitemgroups(second);
  freeitemgroups(extra);
  freeitemgroups(hollow);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

// A crease across a piece cuts it in two pieces of its selection; under a
// cover the band keeps the cover's offset from the rule's own thickness
// instead of the profile's base width.
TEST_F(RubberPieceFinish, ACreaseCutsAPieceInTwoAndACoverSetsTheBandWidth) {
  struct row {
    bool cover;
    float each;  // area of each half
  };
  for (const row& r : {row{false, 28}, row{true, 36}}) {
    SCOPED_TRACE(r.cover);
    piece(0, 0, 20, 4)->selIndex = 0;
    zRubberParams params{};
    params.creaseBaseA = 3;  // the band reaches 3 to either side of the crease
    zRubberTypeSelect sels[1]{};
    sels[0].stripWidth = 4;
    sels[0].rubberType = 0;
    zitem* rule = line(0, 10, -5, 10, 9, 6);
    asline(rule)->bridgeset = 1;  // its thickness is the table's second entry
    const float table[2] = {0.5f, 1.0f};
    zRubberCoverParams cover{};
    cover.coverRuleOffset = 0.5f;  // 0.5 + half of 1.0 from the crease
    finishRubberPieces(&doc, &params, sels, 1, nullptr, nullptr, r.cover ? &cover : nullptr, table, rule, nullptr,
                       nullptr, nullptr, &pieces);
    ASSERT_EQ(countitemgroups(pieces), 2);
    for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
      EXPECT_NEAR(std::fabs(calcchainarea(g->items)), r.each, 0.05f);
      EXPECT_EQ(g->selIndex, 0);
    }
    idelitemlist_impl(&rule);
    for (zitemgroup* g = pieces; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(pieces);
    pieces = nullptr;
  }
}

// A rule of type 174 gets a closed outline twice the separator width wide,
// of split edges, placed as cut-edge rubber.
TEST_F(RubberPieceFinish, ARuleOfType174GetsAnOutlineOfTwiceTheSeparatorWidth) {
  addsection(doc.rootsection, "DIE", 200);
  additemnode(&doc, line(10, 0, 0, 10, 0, 174), findsection(&doc, doc.rootsection, "DIE"), nullptr);
  zRubberParams params{};
  params.separatorWidth = 0.5f;
  zitemgroup* bands = rubberAlongRule174(&doc, &params, nullptr, 0, &pieces);
  ASSERT_NE(bands, nullptr);
  EXPECT_EQ(bands->next, nullptr);
  EXPECT_EQ(bands->typeCode, 2);
  EXPECT_NEAR(bands->extent.ymin, -0.5f, 0.01f);
  EXPECT_NEAR(bands->extent.ymax, 0.5f, 0.01f);
  for (const zitem* it = bands->items; it != nullptr; it = it->next) EXPECT_EQ(laserpath::codeof(it), 221);
  EXPECT_GT(std::fabs(calcchainarea(bands->items)), 9.9f);
  freeitemgroups(bands);
}

// Under a cover, a rule of type 174 crossing a piece inside a one-up gets
// bands beside it only when the cover is on but not laid alone.
TEST_F(RubberPieceFinish, BandsBesideARuleOfType174InsideAOneUpOnlyUnderACoverNotLaidAlone) {
  addsection(doc.rootsection, "DIE", 200);
  additemnode(&doc, line(0, 5, 15, 25, 15, 174), findsection(&doc, doc.rootsection, "DIE"), nullptr);
  real("RUBP.RS1.WIDTH", 2);
  oneup.items = rect(0, 0, 50, 50, 14);
  oneup.extent = {0, 50, 0, 50};
  zRubberParams params{};
  params.separatorWidth = 0.5f;
  struct row {
    int covermode;
    uint32_t coverflag;
    int pieces;  // after the call
  };
  for (const row& r : {row{1, 1, 1}, row{2, 1, 1}, row{2, 0, 3}}) {
    SCOPED_TRACE(testing::Message() << r.covermode << " " << r.coverflag);
    zrubbercontext layout{};
    layout.oneups = &oneup;
    layout.covermode = r.covermode;
    layout.coverflag = r.coverflag;
    piece(10, 10, 20, 20)->edgeOffset = 0.5f;
    zitemgroup* outlines = rubberAlongRule174(&doc, &params, &layout, 1, &pieces);
    EXPECT_EQ(countitemgroups(pieces), r.pieces);
    EXPECT_EQ(countitemgroups(outlines), 1);
    for (zitemgroup* g = outlines; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(outlines);
    for (zitemgroup* g = pieces; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(pieces);
    pieces = nullptr;
  }
}

}  // namespace

namespace {

// A band that would leave only a sliver of a piece with a profile edge
// reshapes it: a strip of the parameters' depth stays along its outer edge.
TEST_F(RubberPieceFinish, ASliverLeftByABandBecomesAStripAlongTheOuterEdge) {
  zitemgroup* g = newedgegroup();
  const float p[5][2] = {{0, 0}, {20, 0}, {20, 4}, {0, 4}, {0, 0}};
  const int16_t codes[4] = {220, 221, 222, 221};
  zitem* tail = nullptr;
  for (int k = 0; k < 4; ++k)
    appenditemtail(line(0, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], codes[k]), &g->items, &tail);
  g->selIndex = 0;
  refreshedgegroup(g);
  appenditemgroup(g, &pieces);
  zRubberParams params{};
  params.creaseBaseA = 4.5f;  // the band leaves y 0 to 0.5 of the piece
  params.endLength = 2;       // depth
  params.endAngle = 0;
  params.endOffset = 5.5f;    // reach
  zRubberTypeSelect sels[1]{};
  sels[0].stripWidth = 4;
  zitem* rule = line(0, -5, 5, 25, 5, 6);
  finishRubberPieces(&doc, &params, sels, 1, nullptr, nullptr, nullptr, nullptr, rule, nullptr, nullptr, nullptr,
                     &pieces);
  idelitemlist_impl(&rule);
  ASSERT_EQ(countitemgroups(pieces), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(pieces->items)), 40, 0.05f);
  EXPECT_NEAR(pieces->extent.ymax, 2, 0.01f);
  EXPECT_NEAR(pieces->extent.ymin, 0, 0.01f);
}


// With a slot selection, the reshaped sliver serves it, and fitting it to
// that type leaves a strip of split edges that no rule runs beside as it is.
TEST_F(RubberPieceFinish, AReshapedSliverTakesTheSlotSelection) {
  addsection(doc.rootsection, "DIE", 200);
  zitem* die = line(2, -5, -1, 25, -1, 1);
  asline(die)->pointage = 2;
  additemnode(&doc, die, findsection(&doc, doc.rootsection, "DIE"), nullptr);
  zitemgroup* g = newedgegroup();
  const float p[5][2] = {{0, 0}, {20, 0}, {20, 4}, {0, 4}, {0, 0}};
  const int16_t codes[4] = {220, 221, 222, 221};
  zitem* tail = nullptr;
  for (int k = 0; k < 4; ++k)
    appenditemtail(line(0, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], codes[k]), &g->items, &tail);
  g->selIndex = 0;
  g->typeCode = 0;
  refreshedgegroup(g);
  appenditemgroup(g, &pieces);
  zRubberParams params{};
  params.creaseBaseA = 4.5f;
  params.endLength = 2;
  params.endAngle = 0;
  params.endOffset = 5.5f;
  zRubberTypeSelect sels[2]{};
  sels[0].stripWidth = 4;
  sels[0].rubberType = 0;
  sels[1].stripWidth = 4;
  sels[1].rubberType = 1;
  sels[1].slotOn = 1;
  sels[1].inUse = 1;
  zRubberType types[2]{};
  types[0].off = 1;
  types[1].off = 0.5f;
  types[1].width = 4;
  zitem* rule = line(0, -5, 5, 25, 5, 6);
  finishRubberPieces(&doc, &params, sels, 2, types, nullptr, nullptr, nullptr, rule, nullptr, nullptr, nullptr,
                     &pieces);
  idelitemlist_impl(&rule);
  ASSERT_EQ(countitemgroups(pieces), 1);
  EXPECT_EQ(pieces->selIndex, 1);
  EXPECT_EQ(pieces->typeCode, 1);
  EXPECT_NEAR(std::fabs(calcchainarea(pieces->items)), 40, 0.05f);
  EXPECT_NEAR(pieces->extent.ymin, 0, 0.01f);
  EXPECT_NEAR(pieces->extent.ymax, 2, 0.01f);
}

}  // namespace

namespace {

// The depth test measures the piece square to a straight rule's line, also
// where the piece runs on past the rule's ends: a piece lying within the
// depth of that line is given back as it was, one reaching beyond the depth
// becomes a strip along its outer edge as long as the rule.
TEST_F(RubberPieceFinish, ReshapingMeasuresThePieceSquareToTheRule) {
  struct row {
    float height, ruley;
    float area, xmin, xmax;
  };
  for (const row& r : {row{2, 1, 40, 0, 20}, row{4, 5, 32, 2, 18}}) {
    SCOPED_TRACE(r.height);
    zitemgroup* g = newedgegroup();
    const float p[5][2] = {{0, 0}, {20, 0}, {20, r.height}, {0, r.height}, {0, 0}};
    const int16_t codes[4] = {220, 221, 222, 221};
    zitem* tail = nullptr;
    for (int k = 0; k < 4; ++k)
      appenditemtail(line(0, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], codes[k]), &g->items, &tail);
    g->selIndex = 0;
    refreshedgegroup(g);
    appenditemgroup(g, &pieces);
    zRubberParams params{};
    params.creaseBaseA = 4.5f;
    params.endLength = 2;  // depth
    params.endAngle = 0;
    params.endOffset = 5.5f;  // reach
    zRubberTypeSelect sels[1]{};
    sels[0].stripWidth = 4;
    zitem* rule = line(0, 2, r.ruley, 18, r.ruley, 6);
    finishRubberPieces(&doc, &params, sels, 1, nullptr, nullptr, nullptr, nullptr, rule, nullptr, nullptr, nullptr,
                       &pieces);
    idelitemlist_impl(&rule);
    ASSERT_EQ(countitemgroups(pieces), 1);
    EXPECT_NEAR(std::fabs(calcchainarea(pieces->items)), r.area, 0.05f);
    EXPECT_NEAR(pieces->extent.xmin, r.xmin, 0.01f);
    EXPECT_NEAR(pieces->extent.xmax, r.xmax, 0.01f);
    for (zitemgroup* k = pieces; k != nullptr; k = k->next) idelitemlist_impl(&k->items);
    freeitemgroups(pieces);
    pieces = nullptr;
  }
}

}  // namespace
