// Rubber pieces trimmed, joined, split and their splits moved by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubberjoins.h"
#include "rubberfixture.h"

namespace {

class RubberJoins : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 100);
    addsection(rubber, "RT1", 100);
    addsection(rubber, "RT2", 200);
  }
  zitemtree* type(int t) { return sec(t == 1 ? ":RUBBER:RT1" : ":RUBBER:RT2"); }
  void piece(int t, int number, float x0, float x1, float y0 = 0, float y1 = 10) {
    element(type(t), "R1", number, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }
  // The extents of the type's elements, left to right.
  std::vector<zsize_tag> extents(int t) {
    std::vector<zsize_tag> out;
    foreachsectionentry(type(t), [&](zitemtree* e) {
      if (e->header != nullptr) out.push_back(e->extent);
    });
    std::sort(out.begin(), out.end(), [](const zsize_tag& a, const zsize_tag& b) { return a.xmin < b.xmin; });
    return out;
  }
};

TEST_F(RubberJoins, TwoPiecesAcrossAGapBecomeOneInOneStep) {
  piece(1, 10, 0, 30);
  piece(1, 20, 38, 70);
  renamerubberelmts(&doc, -1, false);
  const std::string before = state();
  // A distance of 2 reaches as 12 would: the pieces lie 4 either side.
  zcoord_tag p{34, 5};
  ASSERT_EQ(makeRubberJoin(&doc, &view, 0, 2, &p), 1);
  const auto e = extents(1);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_NEAR(e[0].xmin, 0, 0.05f);
  EXPECT_NEAR(e[0].xmax, 70, 0.05f);
  EXPECT_NEAR(e[0].ymax, 10, 0.05f);
  EXPECT_EQ(steps(), 1);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  // Too far apart, or nothing at the point: no change.
  zcoord_tag far{200, 200};
  EXPECT_EQ(makeRubberJoin(&doc, &view, 0, 2, &far), 0);
  EXPECT_EQ(trimRubber(&doc, &view, 0, 2, 1, &far), 0);
  EXPECT_EQ(steps(), 0);
  EXPECT_EQ(state(), before);
}

TEST_F(RubberJoins, OverlappingPiecesAreUnited) {
  piece(1, 10, 0, 30);
  piece(1, 20, 25, 60, 2, 8);
  renamerubberelmts(&doc, -1, false);
  zcoord_tag p{31, 5};
  ASSERT_EQ(makeRubberJoin(&doc, &view, 0, 5, &p), 1);
  const auto e = extents(1);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_NEAR(e[0].xmin, 0, 0.05f);
  EXPECT_NEAR(e[0].xmax, 60, 0.05f);
}

TEST_F(RubberJoins, AJoinOfTwoTypesTakesTheTypeNearestTheClick) {
  piece(1, 10, 0, 30);
  piece(2, 10, 34, 70);
  renamerubberelmts(&doc, -1, false);
  zcoord_tag p{31, 5};
  ASSERT_EQ(makeRubberJoin(&doc, &view, 0, 5, &p), 1);
  EXPECT_EQ(extents(1).size(), 1u);
  EXPECT_TRUE(extents(2).empty());
  zcoord_tag q{33, 5};
  undosteps(&doc, false);
  ASSERT_EQ(makeRubberJoin(&doc, &view, 0, 5, &q), 1);
  EXPECT_TRUE(extents(1).empty());
  ASSERT_EQ(extents(2).size(), 1u);
  EXPECT_NEAR(extents(2)[0].xmin, 0, 0.05f);
}

TEST_F(RubberJoins, AJoinAcrossTypesOfOtherOffsetsRebuildsTheOtherPiece) {
  text("RUBT.R1.NAME$", "Hard");
  text("RUBT.R2.NAME$", "Soft");
  real("RUBT.NTYPES", 2);
  real("RUBP.NSELS", 2);
  text("RUBP.RS1.TYPE$", "Hard");
  real("RUBP.RS1.ROFF", 0.5f);
  real("RUBP.RS1.WIDTH", 3);
  text("RUBP.RS2.TYPE$", "Soft");
  real("RUBP.RS2.ROFF", 2);
  real("RUBP.RS2.WIDTH", 3);
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  zitem* rule = line(100, 0, 0, 100, 0, 1);
  asline(rule)->pointage = 2;
  additemnode(&doc, rule, die, nullptr);
  const float half = 0.3556f;  // half the steel of pointage 2
  piece(1, 10, 0, 30, 0.5f + half, 3.5f + half);
  piece(2, 10, 34, 70, 2 + half, 5 + half);
  renamerubberelmts(&doc, -1, false);
  zcoord_tag p{31, 3};
  ASSERT_EQ(makeRubberJoin(&doc, &view, 0, 5, &p), 1);
  ASSERT_EQ(extents(1).size(), 1u);
  EXPECT_TRUE(extents(2).empty());
  // The soft piece's edge along the rule now keeps the hard type's offset.
  zitem* items = nullptr;
  foreachsectionentry(type(1), [&](zitemtree* e) {
    if (e->header != nullptr) gettreeitems(e, &items);
  });
  bool oldoffset = false;
  for (const zitem* it = items; it != nullptr; it = it->next)
    oldoffset = oldoffset || std::fabs(laserpath::startof(it).y - (2 + half)) < 0.01f;
  EXPECT_FALSE(oldoffset);
  EXPECT_NEAR(extents(1)[0].ymin, 0.5f + half, 0.01f);
  EXPECT_NEAR(extents(1)[0].xmax, 70, 0.05f);
}

TEST_F(RubberJoins, BesideAMirrorSymmetricPieceItsMirroredPartnerJoinsToo) {
  piece(1, 10, 40, 60);
  piece(1, 20, 64, 100);
  piece(1, 30, 0, 36);
  renamerubberelmts(&doc, -1, false);
  zcoord_tag p{62, 5};
  for (int mode : {0, 2}) {
    ASSERT_EQ(makeRubberJoin(&doc, &view, mode, 5, &p), 1) << mode;
    const auto e = extents(1);
    ASSERT_EQ(e.size(), mode == 0 ? 2u : 1u) << mode;
    EXPECT_NEAR(e.back().xmax, 100, 0.05f);
    EXPECT_NEAR(e.back().xmin, mode == 0 ? 40 : 0, 0.05f) << mode;
    undosteps(&doc, false);
  }
}

TEST_F(RubberJoins, TrimRunsOnUpToTheNeighbourOrCutsBackWhereTheyCross) {
  piece(1, 10, 0, 30);
  piece(1, 20, 40, 70);
  renamerubberelmts(&doc, -1, false);
  const std::string before = state();
  zcoord_tag p{32, 5};
  ASSERT_EQ(trimRubber(&doc, &view, 0, 12, 1, &p), 1);
  auto e = extents(1);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NEAR(e[0].xmax, 39, 0.05f);  // the gap short of the neighbour
  EXPECT_NEAR(e[1].xmin, 40, 0.05f);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  // Crossing pieces: the clicked one gives way by the gap.
  piece(2, 10, 25, 35, 20, 30);
  piece(2, 20, 30, 60, 20, 30);
  renamerubberelmts(&doc, -1, false);
  zcoord_tag q{27, 25};
  ASSERT_EQ(trimRubber(&doc, &view, 0, 12, 2, &q), 1);
  e = extents(2);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NEAR(e[0].xmax, 28, 0.05f);
}

// Cut back by the gap from a neighbour it overlaps at a corner, a piece
// keeps that corner square: the gap follows the neighbour's sides, not a
// rounding of its corner.
TEST_F(RubberJoins, ATrimAgainstACrossingCornerKeepsTheGapSquare) {
  element(type(1), "R1", 10, {{25, 20}, {35, 20}, {35, 30}, {25, 30}});
  element(type(1), "R1", 20, {{30, 25}, {60, 25}, {60, 40}, {30, 40}});
  renamerubberelmts(&doc, -1, false);
  zcoord_tag q{27, 22};
  ASSERT_EQ(trimRubber(&doc, &view, 0, 12, 2, &q), 1);
  float area = -1;
  foreachsectionentry(type(1), [&](zitemtree* e) {
    if (e->header == nullptr || e->extent.xmin > 26) return;
    zitem* o = pieceoutline(e);
    area = std::fabs(calcchainarea(o));
    laserpath::freechain(&o);
  });
  EXPECT_NEAR(area, 100 - 7 * 7, 0.05f);
}

TEST_F(RubberJoins, ATrimOverRubberOfAnEarlierTypeIsUndoneWithIt) {
  piece(2, 10, 0, 30);
  piece(2, 20, 40, 70);
  piece(1, 10, 37, 38, 0.5f, 1.5f);  // a scrap of the first type in the gap
  renamerubberelmts(&doc, -1, false);
  const std::string before = state();
  zcoord_tag p{31, 9.5f};
  ASSERT_EQ(trimRubber(&doc, &view, 0, 12, 1, &p), 1);
  EXPECT_TRUE(extents(1).empty());
  ASSERT_EQ(extents(2).size(), 2u);
  EXPECT_NEAR(extents(2)[0].xmax, 39, 0.05f);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

TEST_F(RubberJoins, TrimRunsUpToANearerCounterLoopWhileTheViewShowsCounterLines) {
  zitemtree* layer = addsection(doc.rootsection, "L1", 150);
  const float ring[4][2] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  for (int k = 0; k < 4; ++k)
    additemnode(&doc, line(100 + 10 * k, ring[k][0], ring[k][1], ring[(k + 1) % 4][0], ring[(k + 1) % 4][1], 103),
                layer, nullptr);
  piece(1, 10, 50, 60, 10, 20);
  piece(1, 20, 75, 90, 10, 20);
  renamerubberelmts(&doc, -1, false);
  const std::string before = state();
  zcoord_tag p{45, 15};
  // Counter lines hidden: no partner within reach.
  appendselrange(&view.viewfilter, SELK_CLASSES, 0, 5);
  EXPECT_EQ(trimRubber(&doc, &view, 0, 6, 1, &p), 0);
  EXPECT_EQ(state(), before);
  removeselblock(&view.viewfilter, SELK_CLASSES);
  ASSERT_EQ(trimRubber(&doc, &view, 0, 6, 1, &p), 1);
  const auto e = extents(1);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NEAR(e[0].xmin, 41, 0.05f);  // the gap short of the counter loop
  EXPECT_NEAR(e[0].xmax, 60, 0.05f);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

TEST_F(RubberJoins, ASplitCutsThePieceInTwoSquareToTheAxes) {
  piece(1, 10, 0, 100);
  renamerubberelmts(&doc, -1, false);
  const std::string before = state();
  zcoord_tag p{50, 0.5f};
  zitem* lines = dragRubberSplit(&doc, 3, 1, 2, &p);
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(lines->next, nullptr);
  for (const zitem* l = lines; l != nullptr; l = l->next) {
    EXPECT_EQ(laserpath::codeof(l), 221);
    EXPECT_NEAR(laserpath::startof(l).x, laserpath::endof(l).x, 0.001f);
  }
  EXPECT_NEAR(laserpath::startof(lines).y, 10, 0.01f);  // from the far side in
  EXPECT_NEAR(std::fabs(laserpath::startof(lines).x - laserpath::startof(lines->next).x), 2, 0.01f);
  idelitemlist_impl(&lines);
  EXPECT_EQ(steps(), 0);
  ASSERT_EQ(makeRubberSplit(&doc, &view, 0, 3, 1, 2, &p), 1);
  const auto e = extents(1);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NEAR(e[0].xmax, 49, 0.05f);
  EXPECT_NEAR(e[1].xmin, 51, 0.05f);
  EXPECT_EQ(steps(), 1);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  // Near a square corner of the piece the split moves onto it.
  for (const auto& [x, from] : std::vector<std::pair<float, float>>{{1.5f, 0}, {98.8f, 98}, {20, 19}}) {
    zcoord_tag q{x, 0.5f};
    zitem* l = dragRubberSplit(&doc, 3, 0, 2, &q);
    ASSERT_NE(l, nullptr) << x;
    const float lo = std::min(laserpath::startof(l).x, laserpath::startof(l->next).x);
    EXPECT_NEAR(lo, from, 0.01f) << x;
    idelitemlist_impl(&l);
  }
  zcoord_tag far{300, 300};
  EXPECT_EQ(dragRubberSplit(&doc, 3, 1, 2, &far), nullptr);
  EXPECT_EQ(makeRubberSplit(&doc, &view, 0, 3, 1, 2, &far), 0);
}

TEST_F(RubberJoins, ASplitNearTheMiddleOfTheDieRuleLandsOnIt) {
  piece(1, 10, 0, 100);
  renamerubberelmts(&doc, -1, false);
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  additemnode(&doc, line(100, 0, -1, 100, -1, 1), die, nullptr);
  // 3 from the middle: within 1.8 times the distance of 2, not of 1.
  for (const auto& [d, x] : std::vector<std::pair<float, float>>{{2, 50}, {1, 47}}) {
    zcoord_tag p{47, 0.5f};
    zitem* lines = dragRubberSplit(&doc, d, 1, 2, &p);
    ASSERT_NE(lines, nullptr) << d;
    const float centre = (laserpath::startof(lines).x + laserpath::startof(lines->next).x) / 2;
    EXPECT_NEAR(centre, x, 0.01f) << d;
    idelitemlist_impl(&lines);
  }
  // A nick of the rule near the click wins over its far middle.
  zitem* nicked = line(200, 0, 11, 100, 11, 1);
  zbridgedata rec{};
  rec.kind = 3;
  rec.width = 1;
  rec.count = 1;
  rec.centres[0] = 30;
  rec.widths[0] = 1;
  setitembridges(&rec, nicked);
  additemnode(&doc, nicked, die, nullptr);
  zcoord_tag q{31.5f, 9.5f};
  zitem* lines = dragRubberSplit(&doc, 2, 1, 2, &q);
  ASSERT_NE(lines, nullptr);
  EXPECT_NEAR((laserpath::startof(lines).x + laserpath::startof(lines->next).x) / 2, 30, 0.01f);
  idelitemlist_impl(&lines);
  // Where the rule crosses a construction line of the rubber layer.
  zitem* guide = nullptr;
  allocitem(&guide, ITEM_CONLINE);
  ascon(guide)->itemnum = 900;
  ascon(guide)->point = {44.5f, -50};
  ascon(guide)->vector = {0, 1};
  additemnode(&doc, guide, sec(":RUBBER"), nullptr);
  zcoord_tag g{44, 0.5f};
  lines = dragRubberSplit(&doc, 2, 1, 2, &g);
  ASSERT_NE(lines, nullptr);
  EXPECT_NEAR((laserpath::startof(lines).x + laserpath::startof(lines->next).x) / 2, 44.5f, 0.01f);
  idelitemlist_impl(&lines);
  // Where two rules meet under the piece, the split lands on the joint.
  piece(1, 20, 0, 100, 30, 40);
  additemnode(&doc, line(300, 0, 29, 40, 29, 1), die, nullptr);
  // A rule already meeting the near rule's end is no partner for it.
  additemnode(&doc, line(305, 40, 29, 40.9f, 28.64f, 1), die, nullptr);
  additemnode(&doc, line(310, 40.6f, 29, 100, 29, 1), die, nullptr);
  for (zcoord_tag j : {zcoord_tag{41, 30.5f}, zcoord_tag{40.2f, 30.5f}}) {
    lines = dragRubberSplit(&doc, 2, 1, 2, &j);
    ASSERT_NE(lines, nullptr) << j.x;
    EXPECT_NEAR((laserpath::startof(lines).x + laserpath::startof(lines->next).x) / 2, 40.3f, 0.01f) << j.x;
    idelitemlist_impl(&lines);
  }
}

TEST_F(RubberJoins, ASplitBesideACornerOfTheFarSideLinesUpWithIt) {
  element(type(1), "R1", 10, {{0, 0}, {100, 0}, {100, 3}, {52.5f, 3}, {52.5f, 4}, {0, 4}});
  renamerubberelmts(&doc, -1, false);
  zcoord_tag p{51.3f, 0.5f};
  zitem* lines = dragRubberSplit(&doc, 3, 1, 2, &p);
  ASSERT_NE(lines, nullptr);
  EXPECT_NEAR(laserpath::startof(lines->next).x, 52.5f, 0.01f);  // the near end under the corner
  EXPECT_NEAR(laserpath::endof(lines->next).x, 52.5f, 0.01f);
  EXPECT_NEAR(laserpath::endof(lines->next).y, 4, 0.01f);
  EXPECT_NEAR(laserpath::startof(lines).x, 54.5f, 0.01f);
  idelitemlist_impl(&lines);
}

TEST_F(RubberJoins, FarEndsFarApartAlongTheOutlineArePulledToAVertex) {
  // A deep notch from the far side: one far end lands at its bottom.
  element(type(1), "R1", 10, {{0, 0}, {100, 0}, {100, 10}, {49.9f, 10}, {49.9f, 2}, {49, 2}, {49, 10}, {0, 10}});
  renamerubberelmts(&doc, -1, false);
  zcoord_tag p{50, 0.5f};
  zitem* lines = dragRubberSplit(&doc, 3, 1, 0.5f, &p);
  ASSERT_NE(lines, nullptr);
  EXPECT_NEAR(laserpath::startof(lines).x, 49.9f, 0.01f);
  EXPECT_NEAR(laserpath::startof(lines).y, 10, 0.01f);
  idelitemlist_impl(&lines);
}

TEST_F(RubberJoins, AClickAtAConvexCornerCutsItDiagonally) {
  element(type(1), "R1", 10, {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}});
  renamerubberelmts(&doc, -1, false);
  zcoord_tag p{1, 1};
  zitem* lines = dragRubberSplit(&doc, 3, 0, 2, &p);
  ASSERT_NE(lines, nullptr);
  for (const zitem* l = lines; l != nullptr; l = l->next) {
    const zcoord_tag a = laserpath::startof(l), b = laserpath::endof(l);
    EXPECT_NEAR(std::fabs(a.x - b.x), std::fabs(a.y - b.y), 0.01f);
  }
  idelitemlist_impl(&lines);
  ASSERT_EQ(makeRubberSplit(&doc, &view, 0, 3, 0, 2, &p), 1);
  EXPECT_EQ(extents(1).size(), 2u);  // the two arms
}

TEST_F(RubberJoins, AConvexCornerFacingAHiddenVertexIsNotCutDiagonally) {
  // A notch from the left side reaches across the diagonal: its tip is the
  // nearest vertex ahead, and the diagonal to it would cross the notch.
  element(type(1), "R1", 10,
          {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 8}, {8, 7.5f}, {8, 7}, {0, 7}});
  renamerubberelmts(&doc, -1, false);
  zcoord_tag p{1, 1};
  zitem* lines = dragRubberSplit(&doc, 3, 0, 2, &p);
  ASSERT_NE(lines, nullptr);
  for (const zitem* l = lines; l != nullptr; l = l->next)
    EXPECT_NEAR(laserpath::startof(l).x, laserpath::endof(l).x, 0.01f);  // square across, not diagonal
  idelitemlist_impl(&lines);
}

TEST_F(RubberJoins, ASplitOnCongruentCopiesAndAtTheMirroredPlace) {
  piece(1, 10, 0, 100);
  piece(1, 20, 0, 100, 50, 60);
  renamerubberelmts(&doc, -1, false);
  zcoord_tag p{20, 0.5f};
  ASSERT_EQ(makeRubberSplit(&doc, &view, 2, 3, 1, 2, &p), 1);
  // Both copies, each split at 20 and at its mirror 80.
  const auto e = extents(1);
  EXPECT_EQ(e.size(), 6u);
  // A piece whose side is divided into items off its middle is symmetric
  // all the same.
  element(type(2), "R1", 10, {{0, 0}, {30, 0}, {100, 0}, {100, 10}, {0, 10}});
  renamerubberelmts(&doc, -1, false);
  zcoord_tag q{20, 0.5f};
  ASSERT_EQ(makeRubberSplit(&doc, &view, 2, 3, 1, 2, &q), 1);
  EXPECT_EQ(extents(2).size(), 3u);
}

TEST_F(RubberJoins, AMovedSplitGivesEachPieceTheTypeItMostlyFollows) {
  piece(1, 10, 0, 49);
  piece(2, 10, 51, 100);
  renamerubberelmts(&doc, -1, false);
  const std::string before = state();
  zcoord_tag p{49.5f, 5};
  zrubbersplitdata data{};
  ASSERT_EQ(initMoveRubberSplit(&doc, 0, 3, &p, &data), 1);
  ASSERT_NE(data.joined, nullptr);
  zcoord_tag outside{50, 30};
  EXPECT_EQ(dragMoveRubberSplit(&doc, 3, 1, 2, &data, &outside), nullptr);
  zcoord_tag to{70, 0.5f};
  zitem* lines = dragMoveRubberSplit(&doc, 3, 1, 2, &data, &to);
  ASSERT_NE(lines, nullptr);
  idelitemlist_impl(&lines);
  ASSERT_EQ(makeMoveRubberSplit(&doc, &view, 0, 3, 1, 2, &data, &to), 1);
  delRubberSplitData(&data);
  EXPECT_EQ(data.joined, nullptr);
  const auto a = extents(1), b = extents(2);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NEAR(a[0].xmax, 69, 0.05f);
  EXPECT_NEAR(b[0].xmin, 71, 0.05f);
  EXPECT_EQ(steps(), 1);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  // Nothing to pick up far from any split.
  zrubbersplitdata none{};
  zcoord_tag far{300, 300};
  EXPECT_EQ(initMoveRubberSplit(&doc, 0, 3, &far, &none), 0);
  EXPECT_EQ(none.joined, nullptr);
}

// Random pieces of two types and random clicks: every edit either changes
// nothing or is undone in one step back to the stored tree.
TEST_F(RubberJoins, RandomEditsUndoneToTheStoredTree) {
  std::mt19937 rng(119);
  std::uniform_real_distribution<float> at(0, 120), size(2, 30), reach(1, 8);
  std::vector<zsize_tag> boxes;
  for (int k = 0; k < 14; ++k) {
    const float x = at(rng), y = at(rng), w = size(rng), h = size(rng) / 3 + 1;
    piece(1 + k % 2, 10 * (k / 2 + 1), x, x + w, y, y + h);
    boxes.push_back({x, x + w, y, y + h});
  }
  // Neighbours a little apart, to be joined, trimmed and split between.
  for (int k = 0; k < 4; ++k) {
    const zsize_tag& b = boxes[static_cast<size_t>(k)];
    piece(1 + k % 2, 200 + 10 * k, b.xmax + 3, b.xmax + 3 + size(rng), b.ymin, b.ymax);
  }
  renamerubberelmts(&doc, -1, false);
  clearmsg();
  const std::string before = state();
  int changed = 0;
  for (int k = 0; k < 40; ++k) {
    const zsize_tag& b = boxes[static_cast<size_t>(k) % boxes.size()];
    std::uniform_real_distribution<float> u(0, 1);
    zcoord_tag p{b.xmax + 1.5f * u(rng), b.ymin + (b.ymax - b.ymin) * u(rng)};
    if (k % 3 == 0) p = {at(rng), at(rng)};
    const int mode = k % 4;
    const float d = reach(rng);
    int made = 0;
    switch (k % 5) {
      case 0: made = trimRubber(&doc, &view, mode, d, 1, &p); break;
      case 1: made = makeRubberJoin(&doc, &view, mode, d, &p); break;
      case 2: made = makeRubberSplit(&doc, &view, mode, d, k % 2, 2, &p); break;
      case 3: {
        zitem* l = dragRubberSplit(&doc, d, k % 2, 2, &p);
        idelitemlist_impl(&l);
        break;
      }
      default: {
        zrubbersplitdata data{};
        if (initMoveRubberSplit(&doc, mode, d, &p, &data) == 1) {
          zcoord_tag q{p.x + 3, p.y};
          zitem* l = dragMoveRubberSplit(&doc, d, 0, 2, &data, &q);
          idelitemlist_impl(&l);
          made = makeMoveRubberSplit(&doc, &view, mode, d, 0, 2, &data, &q);
        }
        delRubberSplitData(&data);
      }
    }
    EXPECT_EQ(gwork->messagecode[0], ' ') << k;
    clearmsg();
    EXPECT_EQ(steps(), made) << k;
    if (made == 1) undosteps(&doc, false);
    changed += made;
    EXPECT_EQ(state(), before) << k;
  }
  EXPECT_GE(changed, 10);
}

TEST(RubberJoinHelpers, SameChainsEitherWayRound) {
  zitem* a = nullptr;
  for (const auto& s : std::vector<std::vector<float>>{{0, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 0, 0}}) {
    zcoord_tag p{s[0], s[1]}, q{s[2], s[3]};
    laserpath::append(&a, laserpath::straightcopy(nullptr, p, q));
  }
  zitem* b = laserpath::copychain(a);
  reverseitemlist(&b);
  EXPECT_TRUE(samechain(a, b));
  zcoord_tag moved{10.1f, 5};
  setitemend(1, &moved, b->next);
  EXPECT_FALSE(samechain(a, b));
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

}  // namespace

namespace {

zitem* arcitem(float cx, float cy, float r, float a0, float a1, int16_t rule, int16_t pointage = 0) {
  zlineitem* l = newlinexy(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1));
  l->typecode = rule;
  l->pointage = pointage;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.radius = r;
  l->geom.sweep = a1 - a0;
  calcgeomlength(&l->geom);
  return l;
}

zitem* straight(float x0, float y0, float x1, float y1, int16_t rule, int16_t pointage = 0) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = rule;
  l->pointage = pointage;
  return l;
}

zitem* chainof(std::initializer_list<zitem*> items) {
  zitem* head = nullptr;
  for (zitem* it : items) laserpath::append(&head, it);
  return head;
}

// A band of rubber along a round rule: the sector between two angles.
zitem* sector(float ro, float ri, float a0, float a1) {
  return chainof({arcitem(0, 0, ro, a0, a1, 220),
                  straight(ro * std::cos(a1), ro * std::sin(a1), ri * std::cos(a1), ri * std::sin(a1), 221),
                  arcitem(0, 0, ri, a1, a0, 220),
                  straight(ri * std::cos(a0), ri * std::sin(a0), ro * std::cos(a0), ro * std::sin(a0), 221)});
}

zitem* rect(float x0, float x1, float y0, float y1) {
  return chainof({straight(x0, y0, x1, y0, 220), straight(x1, y0, x1, y1, 221), straight(x1, y1, x0, y1, 220),
                  straight(x0, y1, x0, y0, 221)});
}

int where(const zitem* loop, zcoord_tag p) { return zlooppoints(loop).where(p); }

}  // namespace

TEST_F(RubberJoins, BesideARoundRuleTheBridgeFollowsTheRule) {
  constexpr float kDeg = 3.14159265f / 180;
  const int16_t pointage = 2;  // steel 0.7112: the rubber keeps 0.3556 off
  const float c = pointage * 0.3556f / 2;
  struct Case {
    const char* name;
    bool round;
    int kind;
  };
  for (const Case& k : {Case{"round join", true, 1}, Case{"round trim", true, 2}, Case{"straight join", false, 1},
                        Case{"straight trim", false, 2}}) {
    zitem* region = nullptr;
    zitem* a = nullptr;
    zitem* b = nullptr;
    zcoord_tag p{}, side{};
    if (k.round) {
      const float ro = 50 - c;
      region = chainof({arcitem(0, 0, 50, 0, 180 * kDeg, 1, pointage), arcitem(0, 0, 50, 180 * kDeg, 360 * kDeg, 1, pointage)});
      a = sector(ro, ro - 2, 50 * kDeg, 80 * kDeg);
      b = sector(ro, ro - 2, 100 * kDeg, 130 * kDeg);
      p = {0, ro - 1};
      // Between the pieces, close beside the rule: a straight patch cuts
      // across below it.
      side = {0, ro - 0.3f};
    } else {
      region = chainof({straight(0, 0, 100, 0, 1, pointage), straight(100, 0, 100, 50, 1, pointage),
                        straight(100, 50, 0, 50, 1, pointage), straight(0, 50, 0, 0, 1, pointage)});
      a = rect(5, 30, c, c + 2);
      b = rect(40, 70, c, c + 2);
      p = {35, c + 1};
      side = {35, c + 0.1f};
    }
    zitem* patched = bridgeRubberPieces(&doc, k.kind, p, 30, 1, a, nullptr, nullptr, b, nullptr, nullptr);
    zitem* followed = bridgeRubberPieces(&doc, k.kind, p, 30, 1, a, nullptr, nullptr, b, nullptr, region);
    ASSERT_NE(patched, nullptr) << k.name;
    ASSERT_NE(followed, nullptr) << k.name;
    const float pa = std::fabs(calcchainarea(patched)), fa = std::fabs(calcchainarea(followed));
    if (k.round) {
      EXPECT_EQ(where(patched, side), 2) << k.name;
      EXPECT_EQ(where(followed, side), 1) << k.name;
      EXPECT_GT(fa, pa + 0.5f) << k.name;
    } else {
      // Beside a straight rule the strip adds nothing to the patch.
      EXPECT_EQ(where(followed, side), 1) << k.name;
      EXPECT_NEAR(fa, pa, 0.02f) << k.name;
      EXPECT_NEAR(fa, k.kind == 1 ? 65 * 2 : 34 * 2, 0.05f) << k.name;
    }
    // Nothing of the result lies on the rule's side of the clearance.
    zsize_tag e{};
    itemlistextent(followed, &e);
    if (k.round) EXPECT_LT(e.ymax, 50 - c + 0.01f) << k.name;
    else EXPECT_GT(e.ymin, c - 0.01f) << k.name;
    for (zitem** l : {&region, &a, &b, &patched, &followed}) idelitemlist_impl(l);
  }
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(RubberJoins, AJoinKeepsTheHolesOfBothPieces) {
  zitem* hole = rect(10, 14, 3, 7);
  reverseitemlist(&hole);
  zitem* a = rect(0, 30, 0, 10);
  laserpath::append(&a, hole);
  zitem* b = rect(38, 70, 0, 10);
  zitem* other = rect(50, 54, 3, 7);
  reverseitemlist(&other);
  laserpath::append(&b, other);
  const zcoord_tag p{34, 5};
  for (int kind : {1, 2}) {
    zitem* r = bridgeRubberPieces(&doc, kind, p, 12, 1, a, nullptr, nullptr, b, nullptr, nullptr);
    ASSERT_NE(r, nullptr) << kind;
    EXPECT_EQ(where(r, {12, 5}), 2) << kind;  // A's hole stays open
    EXPECT_EQ(where(r, {20, 5}), 1) << kind;
    // Only a join takes B's hole along; a trim stops the gap short of B.
    EXPECT_NEAR(calcchainarea(r), kind == 1 ? 700 - 32 : 370 - 16, 0.1f) << kind;
    idelitemlist_impl(&r);
  }
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

namespace {

zitem* polygon(std::initializer_list<zcoord_tag> pts, int16_t rule) {
  std::vector<zcoord_tag> v(pts);
  zitem* head = nullptr;
  for (size_t k = 0; k < v.size(); ++k) {
    const zcoord_tag q = v[(k + 1) % v.size()];
    laserpath::append(&head, straight(v[k].x, v[k].y, q.x, q.y, rule));
  }
  return head;
}

}  // namespace

TEST_F(RubberJoins, AJoinThatRunsOutAndBackOnItselfIsClosedAlongTheDie) {
  // A block below a piece on the channel's upper rule; B's lug hangs down
  // across the line from A's corner to B's facing edge, so the joined
  // outline loops back on itself there.
  zitem* a = polygon({{20, 10}, {60, 10}, {60, 14}, {20, 14}}, 220);
  zitem* b = polygon({{30, 17}, {50, 17}, {50, 15}, {53, 15}, {53, 20}, {30, 20}}, 220);
  zitem* channel = polygon({{0, 0}, {100, 0}, {100, 20}, {0, 20}}, 1);
  const zcoord_tag p{40, 15.5f};
  const zcoord_tag lug{51.5f, 16}, besideb{57, 17.5f}, besidea{21, 19};
  // Without a die to follow the loop is cut out: the pieces and the gap
  // between their facing edges, nothing beside them.
  zitem* bridged = bridgeRubberPieces(&doc, 1, p, 12, 0, a, nullptr, nullptr, b, nullptr, nullptr);
  ASSERT_NE(bridged, nullptr);
  EXPECT_EQ(where(bridged, lug), 1);
  EXPECT_EQ(where(bridged, {40, 15.5f}), 1);
  EXPECT_EQ(where(bridged, besideb), 2);
  EXPECT_EQ(where(bridged, besidea), 2);
  // Inside the channel the longer open piece, A without its facing edge, is
  // closed along the rule instead: A runs up to the rule over its whole
  // length and swallows B.
  zitem* rebuilt = bridgeRubberPieces(&doc, 1, p, 12, 0, a, nullptr, nullptr, b, nullptr, channel);
  ASSERT_NE(rebuilt, nullptr);
  zsize_tag e{};
  itemlistextent(rebuilt, &e);
  EXPECT_NEAR(e.xmin, 20, 0.02f);
  EXPECT_NEAR(e.xmax, 60, 0.02f);
  EXPECT_NEAR(e.ymin, 10, 0.02f);
  EXPECT_NEAR(e.ymax, 20, 0.02f);
  EXPECT_NEAR(std::fabs(calcchainarea(rebuilt)), 400, 0.1f);
  for (const zcoord_tag q : {lug, besideb, besidea}) EXPECT_EQ(where(rebuilt, q), 1) << q.x << "," << q.y;
  // Plain pieces along the same rule bridge as before: no loop, no rebuild.
  zitem* plaina = polygon({{20, 10}, {60, 10}, {60, 14}, {20, 14}}, 220);
  zitem* plainb = polygon({{30, 17}, {50, 17}, {50, 20}, {30, 20}}, 220);
  zitem* plain = bridgeRubberPieces(&doc, 1, p, 12, 0, plaina, nullptr, nullptr, plainb, nullptr, channel);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(where(plain, besideb), 2);
  EXPECT_EQ(where(plain, besidea), 2);
  EXPECT_EQ(where(plain, {40, 15.5f}), 1);
  for (zitem** l : {&a, &b, &channel, &bridged, &rebuilt, &plaina, &plainb, &plain}) idelitemlist_impl(l);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(RubberJoins, ALongFacingEdgeIsCutAtTheFacingStretch) {
  struct Case {
    const char* name;
    int kind;
    zsize_tag a, b;
    float area;
  };
  // Pieces side by side across a gap of 3: the long edge is opened only
  // where the other piece faces it.
  for (const Case& k : {Case{"long A, join", 1, {0, 100, 0, 4}, {40, 60, 7, 10}, 400 + 60 + 60},
                        Case{"long A, trim", 2, {0, 100, 0, 4}, {40, 60, 7, 10}, 400 + 40},
                        Case{"long B, join", 1, {40, 60, 0, 4}, {0, 100, 7, 10}, 80 + 60 + 300},
                        Case{"long B, trim", 2, {40, 60, 0, 4}, {0, 100, 7, 10}, 80 + 40}}) {
    zitem* a = rect(k.a.xmin, k.a.xmax, k.a.ymin, k.a.ymax);
    zitem* b = rect(k.b.xmin, k.b.xmax, k.b.ymin, k.b.ymax);
    zitem* r = bridgeRubberPieces(&doc, k.kind, {50, 5.5f}, 12, 1, a, nullptr, nullptr, b, nullptr, nullptr);
    ASSERT_NE(r, nullptr) << k.name;
    EXPECT_NEAR(calcchainarea(r), k.area, 0.1f) << k.name;
    EXPECT_EQ(where(r, {50, 5.5f}), 1) << k.name;
    EXPECT_EQ(where(r, {30, 5.5f}), 2) << k.name;  // beside the facing stretch
    for (zitem** l : {&a, &b, &r}) idelitemlist_impl(l);
  }
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(RubberJoins, ACurvedSideOutlivesSplitsTrimsAndJoins) {
  // A piece of dy <= y <= dy + 10 between x0 and x1 whose side at x = side is a
  // curve bulging out by 4 (its farthest point 3 out).
  auto curvedpiece = [&](zitemtree* section, int number, float x0, float x1, float side, float dy = 0) {
    zitemtree* s = addsection(section, "R1", number, 1000);
    const float other = side == x0 ? x1 : x0;
    const float out = side == x0 ? -4.0f : 4.0f;
    additemnode(&doc, line(100, x0, dy, x1, dy, 220), s, nullptr);
    additemnode(&doc, line(200, x1, dy + 10, x0, dy + 10, 220), s, nullptr);
    additemnode(&doc, line(300, other, dy + (side == x0 ? 0.0f : 10.0f), other, dy + (side == x0 ? 10.0f : 0.0f), 220), s, nullptr);
    zbezieritem* curve = nullptr;
    allocitem(reinterpret_cast<zitem**>(&curve), ITEM_BEZIER);
    curve->itemnum = 400;
    curve->typecode = 220;
    const float y0 = dy + (side == x0 ? 10.0f : 0.0f), y1 = 2 * dy + 10.0f - y0;
    curve->p[0] = {side, y0};
    curve->p[1] = {side + out, y0 + (y1 - y0) * 0.3f};
    curve->p[2] = {side + out, y0 + (y1 - y0) * 0.7f};
    curve->p[3] = {side, y1};
    additemnode(&doc, curve, s, nullptr);
  };
  curvedpiece(type(1), 10, 0, 100, 100);
  renamerubberelmts(&doc, -1, false);
  zcoord_tag p{50, 0.5f};
  ASSERT_EQ(makeRubberSplit(&doc, &view, 0, 3, 1, 2, &p), 1);
  auto e = extents(1);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NEAR(e[0].xmin, 0, 0.05f);
  EXPECT_NEAR(e[0].xmax, 49, 0.05f);
  EXPECT_NEAR(e[1].xmin, 51, 0.05f);
  EXPECT_NEAR(e[1].xmax, 103, 0.1f);  // the curve, not a gap where it was
  EXPECT_NEAR(e[1].ymax, 10, 0.05f);
  undosteps(&doc, false);
  ASSERT_EQ(extents(1).size(), 1u);
  // The curve on the far side of a trimmed piece and of a joined one.
  piece(2, 20, 40, 70, 20, 30);
  curvedpiece(type(2), 10, 0, 30, 0, 20);
  renamerubberelmts(&doc, -1, false);
  zcoord_tag q{32, 25};
  ASSERT_EQ(trimRubber(&doc, &view, 0, 12, 1, &q), 1);
  e = extents(2);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NEAR(e[0].xmin, -3, 0.1f);
  EXPECT_NEAR(e[0].xmax, 39, 0.05f);
  undosteps(&doc, false);
  ASSERT_EQ(makeRubberJoin(&doc, &view, 0, 12, &q), 1);
  e = extents(2);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_NEAR(e[0].xmin, -3, 0.1f);
  EXPECT_NEAR(e[0].xmax, 70, 0.05f);
}
