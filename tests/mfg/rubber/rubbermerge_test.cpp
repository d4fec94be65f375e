// Overlapping rubber pieces made overlap-free: one type united, two types
// cut back with the trim gap or absorbed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

class RubberMerge : public RubberTest {
 protected:
  void TearDown() override {
    clearpieces();
    RubberTest::TearDown();
  }
  void clearpieces() {
    for (zitemgroup* g = pieces; g != nullptr;) {
      zitemgroup* n = g->next;
      idelitemlist_impl(&g->items);
      freeitemgroup(&g);
      g = n;
    }
    pieces = nullptr;
  }
  // A counter-clockwise rectangle of rule 220 (clockwise for a hole).
  static zitem* rect(float x0, float y0, float x1, float y1, bool hole = false, int16_t rule = 220) {
    const zcoord_tag c[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    zitem* out = nullptr;
    zitem* tail = nullptr;
    for (int k = 0; k < 4; ++k) {
      const zcoord_tag a = hole ? c[(4 - k) % 4] : c[k];
      const zcoord_tag b = hole ? c[(3 - k + 4) % 4] : c[(k + 1) % 4];
      appenditemtail(line(0, a.x, a.y, b.x, b.y, rule), &out, &tail);
    }
    return out;
  }
  zitemgroup* piece(int type, zitem* items) {
    zitemgroup* g = newedgegroup();
    g->items = items;
    g->typeCode = static_cast<int16_t>(type);
    g->selIndex = g->otherSelIndex = -1;
    refreshedgegroup(g);
    appenditemgroup(g, &pieces);
    return g;
  }
  std::vector<zitemgroup*> live() const {
    std::vector<zitemgroup*> out;
    for (zitemgroup* g = pieces; g != nullptr; g = g->next)
      if (g->items != nullptr) out.push_back(g);
    return out;
  }
  float total() const {
    float a = 0;
    for (zitemgroup* g : live()) a += outlinearea(g->items);
    return a;
  }
  zRubberParams params() const {
    zRubberParams p{};
    p.minPieceLength = 10;
    p.separatorWidth = 0.5f;
    return p;
  }
  zitemgroup* pieces = nullptr;
};

TEST_F(RubberMerge, SameTypeUnitedUnlessTheyOnlyTouchAtACorner) {
  piece(0, rect(0, 0, 10, 10));
  piece(0, rect(10, 10, 20, 20));
  zRubberParams p = params();
  mergeRubberPieces(&doc, &p, &pieces);
  EXPECT_EQ(live().size(), 2u);
  piece(0, rect(5, 0, 12, 8));
  mergeRubberPieces(&doc, &p, &pieces);
  ASSERT_EQ(live().size(), 2u);
  EXPECT_NEAR(total(), 216, 0.1);
  EXPECT_EQ(live()[0]->uservals[0], 2);
}

TEST_F(RubberMerge, EveryLoopOfAUnionStays) {
  // Three apart loops of one piece and a bridge over the middle one: the
  // union has three loops, none of them lost.
  zitem* three = rect(0, 0, 10, 10);
  laserpath::append(&three, rect(20, 0, 30, 10));
  laserpath::append(&three, rect(40, 0, 50, 10));
  piece(0, three);
  piece(0, rect(22, 5, 28, 20));
  zRubberParams p = params();
  mergeRubberPieces(&doc, &p, &pieces);
  EXPECT_EQ(live().size(), 3u);
  EXPECT_NEAR(total(), 300 + 6 * 10, 0.1);
  for (zitemgroup* g : live()) EXPECT_EQ(g->typeCode, 0);
}

TEST_F(RubberMerge, ALoserCutInThreeGivesThreePiecesOfItsType) {
  zitem* bars = rect(30, -10, 40, 20);
  laserpath::append(&bars, rect(60, -10, 70, 20));
  zitemgroup* winner = piece(1, bars);
  piece(0, rect(0, 0, 100, 10));
  zRubberParams p = params();
  mergeRubberPieces(&doc, &p, &pieces);
  std::vector<zitemgroup*> got = live();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], winner);
  float cut = 0;
  for (size_t k = 1; k < got.size(); ++k) {
    EXPECT_EQ(got[k]->typeCode, 0);
    cut += outlinearea(got[k]->items);
  }
  // 100 long less two bars of 10 and the trim gap either side of each.
  EXPECT_NEAR(cut, (100 - 20 - 4 * 0.5f) * 10, 0.5);
}

TEST_F(RubberMerge, ALoserKeepsWhatLiesInTheWinnersWindow) {
  // A frame wins over a bar running from its window out across its side:
  // the bar keeps both ends, each the trim gap clear of the frame.
  zitem* frame = rect(0, 0, 100, 100);
  laserpath::append(&frame, rect(20, 20, 80, 80, true));
  zitemgroup* winner = piece(1, frame);
  piece(0, rect(50, 40, 150, 60));
  zRubberParams p = params();
  mergeRubberPieces(&doc, &p, &pieces);
  std::vector<zitemgroup*> got = live();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], winner);
  EXPECT_NEAR(outlinearea(winner->items), 6400, 0.5);
  std::vector<float> areas;
  for (size_t k = 1; k < got.size(); ++k) {
    EXPECT_EQ(got[k]->typeCode, 0);
    areas.push_back(outlinearea(got[k]->items));
  }
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], (80 - 0.5f - 50) * 20, 0.5);
  EXPECT_NEAR(areas[1], (150 - 100.5f) * 20, 0.5);
  // A bar lying mostly in the window overlaps the frame only by what
  // reaches over its inner edge: it is cut back, not absorbed.
  clearpieces();
  frame = rect(0, 0, 100, 100);
  laserpath::append(&frame, rect(20, 20, 80, 80, true));
  winner = piece(1, frame);
  piece(0, rect(30, 40, 85, 60));
  mergeRubberPieces(&doc, &p, &pieces);
  got = live();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(outlinearea(winner->items), 6400, 0.5);
  EXPECT_NEAR(outlinearea(got[1]->items), (80 - 0.5f - 30) * 20, 0.5);
}

TEST_F(RubberMerge, AnAlmostCoveredPieceOfASlottedTypeIsAbsorbed) {
  text("RUBT.R1.NAME$", "A");
  text("RUBT.R2.NAME$", "B");
  real("RUBP.NSELS", 2);
  text("RUBP.RS1.TYPE$", "A");
  text("RUBP.RS2.TYPE$", "B");
  real("RUBP.RS1.USESLT", 1);
  real("RUBP.RS1.WIDTH", 8);
  real("RUBP.RS2.WIDTH", 8);
  struct row {
    float left, right;  // the second piece's sides
    size_t pieces;
  };
  // 99.6 per cent of the second piece under the first; then 90 per cent,
  // which a slotted selection cuts back instead.
  for (const row& r : {row{0, 100.4f, 1u}, row{10, 110, 2u}}) {
    SCOPED_TRACE(r.right);
    clearpieces();
    piece(0, rect(0, 0, 100, 50));
    piece(1, rect(r.left, 0, r.right, 50));
    zRubberParams p = params();
    mergeRubberPieces(&doc, &p, &pieces);
    EXPECT_EQ(live().size(), r.pieces);
  }
}

TEST_F(RubberMerge, MarkedEdgesAndHolePoints) {
  zitem* ring = rect(0, 0, 100, 100);
  laserpath::append(&ring, rect(30, 30, 70, 70, true));
  // A ring's two loops break the chain; a plain loop is unmarked.
  EXPECT_TRUE(hasMarkedEdge(ring));
  zitem* plain = rect(0, 0, 10, 10);
  EXPECT_FALSE(hasMarkedEdge(plain));
  idelitemlist_impl(&plain);
  zitem* marked = rect(0, 0, 10, 10, false, 99);
  EXPECT_TRUE(hasMarkedEdge(marked));
  idelitemlist_impl(&marked);
  zitemgroup* g = piece(0, ring);
  zitem* markers = holePointsOf(g);
  ASSERT_EQ(countlist(markers), 1);
  zcoord_tag s{};
  itemstartpt(markers, &s);
  EXPECT_GT(s.x, 30);
  EXPECT_LT(s.x, 70);
  EXPECT_GT(s.y, 30);
  EXPECT_LT(s.y, 70);
  idelitemlist_impl(&markers);
}

TEST_F(RubberMerge, AUnionThatWouldCloseAWindowIsRefused) {
  // A frame with its window traced through a stretch of rule 99, and a
  // piece over the window: a union would fill the window.
  zitem* frame = rect(0, 0, 100, 100);
  laserpath::append(&frame, rect(30, 30, 70, 70, true));
  appenditem(&frame, line(0, 30, 30, 30, 30.001f, 99));
  piece(0, frame);
  piece(0, rect(20, 20, 80, 80));
  zRubberParams p = params();
  mergeRubberPieces(&doc, &p, &pieces);
  // The window is not filled by one solid square of 100 x 100.
  bool solid = false;
  for (zitemgroup* g : live()) solid = solid || std::fabs(outlinearea(g->items) - 10000) < 1;
  EXPECT_FALSE(solid);
  EXPECT_FALSE(live().empty());
}

// The loops of two merged pieces besides their largest: a loop the largest
// outlines cross comes apart into its parts inside and outside; two loops
// that cross each other keep only what they share.
TEST_F(RubberMerge, SmallerLoopsAreCutByTheLargestAndByEachOther) {
  std::vector<zitem*> loops{rect(5, 2, 15, 4), rect(20, 20, 22, 22)};
  zitem* outline = rect(0, 0, 10, 10);
  std::vector<zitem*> parts = cutLoopsByOutline(outline, &loops);
  idelitemlist_impl(&outline);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NEAR(outlinearea(parts[0]), 10, 0.01);
  EXPECT_NEAR(outlinearea(parts[1]), 10, 0.01);
  zsize_tag in{};
  itemlistextent(parts[0], &in);
  EXPECT_NEAR(in.xmax, 10, 0.01);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_NEAR(outlinearea(loops[0]), 4, 0.01);
  for (zitem*& l : parts) idelitemlist_impl(&l);
  for (zitem*& l : loops) idelitemlist_impl(&l);

  zitem* a = rect(0, 0, 10, 10);
  zitem* b = rect(100, 100, 110, 110);
  loops = {rect(20, 0, 30, 10), rect(25, 5, 35, 15), rect(8, 2, 12, 4)};
  rejoinMergedLoops(a, b, &loops);
  ASSERT_EQ(loops.size(), 3u);
  EXPECT_NEAR(outlinearea(loops[0]), 25, 0.01);
  EXPECT_NEAR(outlinearea(loops[1]), 4, 0.01);
  EXPECT_NEAR(outlinearea(loops[2]), 4, 0.01);
  for (zitem*& l : loops) idelitemlist_impl(&l);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

TEST_F(RubberMerge, EmptyListsAndNoParameters) {
  mergeRubberPieces(&doc, nullptr, nullptr);
  mergeRubberPieces(&doc, nullptr, &pieces);
  EXPECT_EQ(pieces, nullptr);
  EXPECT_EQ(holePointsOf(nullptr), nullptr);
}

}  // namespace
