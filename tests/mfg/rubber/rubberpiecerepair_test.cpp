// Repairs of automatic rubber pieces: corners, slim pieces, board edges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/rubbercontext.h"
#include "mfg/rubber/rubberedges.h"
#include "core/mfg/wasteregions.h"
#include "core/model/itemextent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubberpiecerepair.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

class RubberPieceRepair : public RubberTest {
 protected:
  void TearDown() override {
    freeitemgroups(pieces);
    pieces = nullptr;
    RubberTest::TearDown();
  }
  // A closed piece through the points, each side of its rule.
  zitemgroup* piece(const std::vector<std::pair<float, float>>& p, const std::vector<int16_t>& rules) {
    zitem* items = nullptr;
    for (size_t k = 0; k < p.size(); ++k) {
      const auto a = p[k], b = p[(k + 1) % p.size()];
      appenditem(&items, line(0, a.first, a.second, b.first, b.second, rules[k]));
    }
    zitemgroup* g = newedgegroup();
    g->items = items;
    refreshedgegroup(g);
    appenditemgroup(g, &pieces);
    return g;
  }
  zitemgroup* pieces = nullptr;
};

TEST_F(RubberPieceRepair, AShortItemAtASquareCornerGoes) {
  zitemgroup* g = piece({{0, 0}, {20, 0}, {20.35f, 0.35f}, {20.35f, 10}, {0, 10}},
                        {221, 221, 220, 220, 220});
  repairPieceCorners(nullptr, nullptr, 0, &pieces);
  ASSERT_EQ(pieces, g);
  EXPECT_EQ(countlist(g->items), 4);
  bool sharp = false;
  for (const zitem* it = g->items; it != nullptr; it = it->next) {
    zcoord_tag e{};
    itemendpt(it, &e);
    sharp = sharp || (std::fabs(e.x - 20.35f) < 0.01f && std::fabs(e.y) < 0.01f);
  }
  EXPECT_TRUE(sharp);
  EXPECT_NEAR(outlinearea(g->items), 203.5f, 0.1f);
}

TEST_F(RubberPieceRepair, AStepBetweenOutlineEdgesStays) {
  // Outline edges on both sides of the step: nothing to repair.
  zitemgroup* g = piece({{0, 0}, {20, 0}, {20, 0.5f}, {30, 0.5f}, {30, 10}, {0, 10}},
                        {220, 220, 220, 220, 220, 220});
  repairPieceCorners(nullptr, nullptr, 0, &pieces);
  EXPECT_EQ(countlist(g->items), 6);
}

TEST_F(RubberPieceRepair, SlimPiecesAreDropped) {
  piece({{0, 0}, {40, 0}, {40, 0.1f}, {0, 0.1f}}, {220, 220, 220, 220});
  piece({{0, 10}, {40, 10}, {40, 20}, {0, 20}}, {220, 220, 220, 220});
  piece({{0, 30}, {40, 30}, {40, 30.9f}, {0, 30.9f}}, {221, 221, 221, 221});
  dropSlimPieces(&pieces);
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(pieces->next, nullptr);
  EXPECT_NEAR(pieces->extent.ymin, 10, 0.01f);
}

TEST_F(RubberPieceRepair, BorderPiecesReformedOnlyWhenAlone) {
  zrubbercontext layout{};
  layout.workextent = {0, 100, 0, 100};
  zitemgroup* g = piece({{-10, 10}, {20, 10}, {20, 20}, {-10, 20}}, {220, 220, 220, 220});
  reformBorderPieces(&layout, pieces);
  EXPECT_EQ(countlist(g->items), 4);
  EXPECT_NEAR(outlinearea(g->items), 300, 0.1f);
  reformBorderPieces(nullptr, pieces);
}

// A one-up hole 3 wide and 20 long, its rules of pointage 2.
class RubberSlotHoles : public RubberPieceRepair {
 protected:
  void SetUp() override {
    RubberPieceRepair::SetUp();
    zpathlist* h = newpathnode();
    const float x[] = {0, 3, 3, 0}, y[] = {0, 0, 20, 20};
    for (int k = 0; k < 4; ++k) {
      zitem* l = line(0, x[k] + 50, y[k], x[(k + 1) % 4] + 50, y[(k + 1) % 4], 1);
      asline(l)->pointage = 2;
      appenditem(&h->items, l);
    }
    itemlistextent(h->items, &h->extent);
    layout.oneupholes = h;
    sel.inUse = 1;
    sel.slotOn = 1;
    sel.slotWidth = 3;
    sel.ruleOffset = 0.2f;
    sel.rubberType = 4;
  }
  void TearDown() override {
    freepathlist(&layout.oneupholes);
    freeitemgroups(edges);
    RubberPieceRepair::TearDown();
  }
  zrubbercontext layout{};
  zRubberTypeSelect sel{};
  zitemgroup* edges = nullptr;
};

TEST_F(RubberSlotHoles, OnePieceFillsTheHole) {
  piece({{50.5f, 1}, {52.5f, 1}, {52.5f, 5}, {50.5f, 5}}, {220, 221, 220, 221});
  piece({{50.5f, 8}, {52.5f, 8}, {52.5f, 12}, {50.5f, 12}}, {220, 221, 220, 221});
  zitemgroup* outside = piece({{0, 0}, {5, 0}, {5, 5}, {0, 5}}, {220, 220, 220, 220});
  fillSlotHoles(&doc, &sel, 1, &layout, edges, &pieces);
  ASSERT_NE(pieces, nullptr);
  ASSERT_NE(pieces->next, nullptr);
  EXPECT_EQ(pieces->next, outside);
  EXPECT_EQ(outside->next, nullptr);
  // Grown in by the rule offset and half the rule of pointage 2.
  const float in = 0.2f + 0.5f * 2 * 0.3556f;
  EXPECT_NEAR(std::fabs(outlinearea(pieces->items)), (3 - 2 * in) * (20 - 2 * in), 0.05f);
  EXPECT_EQ(pieces->typeCode, 4);
  EXPECT_EQ(pieces->selIndex, 0);
}

TEST_F(RubberSlotHoles, StrippingRulesOrNoSlotLeaveTheHole) {
  for (int round = 0; round < 2; ++round) {
    freeitemgroups(pieces);
    pieces = nullptr;
    piece({{50.5f, 1}, {52.5f, 1}, {52.5f, 5}, {50.5f, 5}}, {220, 221, 220, 221});
    if (round == 0) {
      zitemgroup* strip = newedgegroup();
      strip->items = line(0, 51.5f, 2, 51.5f, 18, 93);
      refreshedgegroup(strip);
      strip->edgeClass = 2;
      appenditemgroup(strip, &edges);
    } else {
      sel.slotOn = 0;
    }
    fillSlotHoles(&doc, &sel, 1, &layout, edges, &pieces);
    ASSERT_NE(pieces, nullptr);
    EXPECT_NEAR(std::fabs(outlinearea(pieces->items)), 8, 0.01f) << round;
  }
}

TEST_F(RubberPieceRepair, ShallowSplitRunsBetweenOutlineEdgesGoStraight) {
  struct row {
    float width, bump, gap;
    int items;
  } rows[] = {
      {0.4f, 0.05f, 0.5f, 4},  // a narrow end hardly off its chord: one outline edge
      {10, 3.0f, 0.5f, 5},     // a wide bent end stays
      {0.4f, 0.05f, 0.0f, 5},  // no trim gap, nothing is near enough
  };
  for (const row& r : rows) {
    freeitemgroups(pieces);
    pieces = nullptr;
    // The top side is a run of two split edges with a bump at its middle.
    zitemgroup* g = piece({{0, 0}, {r.width, 0}, {r.width, 10}, {r.width / 2, 10 + r.bump}, {0, 10}},
                          {220, 220, 221, 221, 220});
    joinSplitRuns(r.gap, pieces);
    EXPECT_EQ(countlist(g->items), r.items) << r.width << " " << r.gap;
  }
}

TEST_F(RubberPieceRepair, ZigzagSplitRunsOfAPieceOfManyPartsGoStraight) {
  struct row {
    int parts;
    float width, tooth;
    int items;
    float area;
    bool held;
  } rows[] = {
      {4, 2, 1, 4, 200, false},      // teeth within the strip width outside the line: one split edge
      {3, 2, 1, 23, 210, false},     // a piece of few parts keeps its split edges
      {4, 0.5f, 1, 23, 210, false},  // teeth deeper than the strip width stay
      {4, 2, -1, 6, 181, false},     // teeth into the piece: the line runs through their inner points
      {4, 2, 1, 8, 202, true},       // a held edge in the second tooth: the teeth up to it stay
  };
  zRubberParams params{};
  for (const row& r : rows) {
    freeitemgroups(pieces);
    pieces = nullptr;
    zRubberTypeSelect sel{};
    sel.stripWidth = r.width;
    // The top side is a row of ten teeth of split edges.
    std::vector<std::pair<float, float>> p{{0, 0}, {20, 0}, {20, 10}};
    std::vector<int16_t> rules{220, 220};
    for (int k = 0; k < 10; ++k) {
      p.push_back({19.0f - 2 * k, 10 + r.tooth});
      p.push_back({18.0f - 2 * k, 10});
      rules.insert(rules.end(), {221, 221});
    }
    p.pop_back();
    p.push_back({0, 10});
    rules.push_back(220);
    zitemgroup* g = piece(p, rules);
    g->uservals[0] = static_cast<int16_t>(r.parts);
    g->selIndex = 0;
    // The third tooth edge carries the pointage that holds it in place.
    if (r.held) asline(g->items->next->next->next->next)->pointage = 101;
    cleanSplitEdges(&params, &sel, 1, pieces);
    ASSERT_EQ(pieces, g);
    EXPECT_EQ(countlist(g->items), r.items) << r.parts << " " << r.width << " " << r.tooth;
    EXPECT_NEAR(std::fabs(outlinearea(g->items)), r.area, 0.01f) << r.parts << " " << r.width << " " << r.tooth;
    if (r.items == 4) {
      int split = 0;
      for (const zitem* it = g->items; it != nullptr; it = it->next) split += laserpath::codeof(it) == 221;
      EXPECT_EQ(split, 1);
    }
  }
}

TEST_F(RubberPieceRepair, ACreaseWithoutSelectionGetsTheMainEntrysRubber) {
  zRubberTypeSelect sel[1]{};
  sel[0].inUse = 1;
  sel[0].stripWidth = 2;
  sel[0].ruleOffset = 0.3f;
  sel[0].rubberType = 0;
  zitemgroup* edges = nullptr;
  for (int cls : {6, 0}) {
    zitemgroup* g = newedgegroup();
    g->items = line(0, 0, cls == 6 ? 0.0f : 30.0f, 20, cls == 6 ? 0.0f : 30.0f, static_cast<int16_t>(cls));
    g->edgeClass = cls;
    g->selIndex = g->otherSelIndex = static_cast<int16_t>(cls == 6 ? -1 : 0);
    g->edgeOffset = 0.7f;
    refreshedgegroup(g);
    appenditemgroup(g, &edges);
  }
  float table[kMaxRubberThicknesses]{0.7f};
  int tablecount = 1;
  zrubbercontext layout{};
  addCreaseMaskPieces(&doc, sel, 1, table, 0, &tablecount, edges, &layout, &pieces);
  // The cut rule has a typed selection: rubber of its own comes from the fill.
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(pieces->next, nullptr);
  EXPECT_EQ(pieces->selIndex, 0);
  EXPECT_LT(pieces->extent.ymax, 15);
  for (const zitem* it = pieces->items; it != nullptr; it = it->next) EXPECT_EQ(laserpath::codeof(it), 222);
  EXPECT_GT(std::fabs(outlinearea(pieces->items)), 20);
  freeitemgroups(edges);
}

// The mask keeps half the crease's own rule thickness from it, whatever
// thickness heads the table.
TEST_F(RubberPieceRepair, ACreaseMaskKeepsHalfItsOwnRuleThicknessFromTheRule) {
  zRubberTypeSelect sel[1]{};
  sel[0].inUse = 1;
  sel[0].stripWidth = 2;
  sel[0].ruleOffset = 0.3f;
  sel[0].rubberType = 0;
  float table[kMaxRubberThicknesses]{0.7f, 3.0f};
  int tablecount = 2;
  zitemgroup* edges = newedgegroup();
  edges->items = line(0, 0, 0, 20, 0, 6);
  edges->edgeClass = 6;
  edges->selIndex = edges->otherSelIndex = 0;
  edges->edgeOffset = 3.0f;
  refreshedgegroup(edges);
  zrubbercontext layout{};
  addCreaseMaskPieces(&doc, sel, 1, table, 0, &tablecount, edges, &layout, &pieces);
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(tablecount, 2);
  // The mask runs 1.5 + 0.3 to either side, not 0.35 + 0.3.
  EXPECT_NEAR(pieces->extent.ymax, 1.8f, 0.05f);
  EXPECT_NEAR(pieces->extent.ymin, -1.8f, 0.05f);
  freeitemgroups(edges);
}

}  // namespace
