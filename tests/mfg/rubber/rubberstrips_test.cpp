// Rubber strips between an outer and an inner outline: one ring where one
// selection serves all round, separated pieces where the selection changes
// or the type is of profile 2, and no piece along a no-rubber stretch.
#include "mfg/rubber/rubberstrips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbercodes.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

class RubberStrips : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    params.separatorWidth = 0.2f;
    params.minPieceLength = 1.0f;
    for (auto& s : sels) {
      s = zRubberTypeSelect{};
      s.inUse = 1;
      s.stripWidth = 1;
    }
    for (auto& t : types) t = zRubberType{};
  }
  void TearDown() override {
    for (zitemgroup* g = strips; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(strips);
    RubberTest::TearDown();
  }
  // A closed counter-clockwise chain through the corners, one code per
  // item (the last code repeats).
  zitem* loop(const pts& p, const std::vector<int>& codes) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k < p.size(); ++k) {
      const auto& a = p[k];
      const auto& b = p[(k + 1) % p.size()];
      appenditemtail(line(0, a.first, a.second, b.first, b.second,
                          static_cast<int16_t>(codes[std::min(k, codes.size() - 1)])),
                     &head, &tail);
    }
    return head;
  }
  static pts square(float a, float b) { return {{a, a}, {b, a}, {b, b}, {a, b}}; }
  void build(zitem* o, zitem* s) {
    strips = buildRubberStrips(&doc, &params, types, 2, sels, 3, nullptr, nullptr, nullptr, 2, &o, s, 0, 0);
  }
  static int countcode(const zitem* c, int code) {
    int n = 0;
    for (; c != nullptr; c = c->next) n += static_cast<const zitemhdr*>(c)->typecode == code;
    return n;
  }
  static bool closedchain(const zitem* c) {
    for (const zitem* it = c; it != nullptr; it = it->next) {
      const zitem* next = it->next != nullptr ? it->next : c;
      if (!laserpath::same(laserpath::endof(it), laserpath::startof(next), 0.01f)) return false;
    }
    return true;
  }
  zRubberParams params{};
  zRubberTypeSelect sels[3];
  zRubberType types[2];
  zitemgroup* strips = nullptr;
};

TEST_F(RubberStrips, OneSelectionAllRoundIsOneRing) {
  build(loop(square(0, 10), {0}), loop(square(1, 9), {0}));
  ASSERT_EQ(countitemgroups(strips), 1);
  EXPECT_EQ(countcode(strips->items, 220), 4);
  EXPECT_EQ(countcode(strips->items, 221), 4);
  EXPECT_EQ(strips->selIndex, 0);
  // A ring: outer and inner loops of opposite senses.
  EXPECT_NEAR(std::fabs(calcchainarea(strips->items)), 100 - 64, 0.1f);
}

TEST_F(RubberStrips, ChangingSelectionsGetSeparators) {
  // Bottom and right served by selection 0, top and left by 1, one type.
  build(loop(square(0, 10), {0, 0, 1, 1}), loop(square(1, 9), {0, 0, 1, 1}));
  ASSERT_EQ(countitemgroups(strips), 2);
  for (zitemgroup* g = strips; g != nullptr; g = g->next) {
    EXPECT_TRUE(closedchain(g->items));
    EXPECT_EQ(countcode(g->items, 220), 2);
  }
  EXPECT_NE(strips->selIndex, strips->next->selIndex);
}

TEST_F(RubberStrips, AStretchShorterThanTheShortestPieceGetsNoPieceOfItsOwn) {
  // The top carries selection 1 for 0.5 only.
  const pts p{{0, 0}, {10, 0}, {10, 10}, {5.25f, 10}, {4.75f, 10}, {0, 10}};
  const pts q{{1, 1}, {9, 1}, {9, 9}, {5.25f, 9}, {4.75f, 9}, {1, 9}};
  build(loop(p, {0, 0, 0, 1, 0, 0}), loop(q, {0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(countitemgroups(strips), 1);
  for (zitemgroup* g = strips; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(strips);
  // A shortest piece below it: two pieces, one of selection 1.
  params.minPieceLength = 0.1f;
  build(loop(p, {0, 0, 0, 1, 0, 0}), loop(q, {0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(countitemgroups(strips), 2);
}

TEST_F(RubberStrips, ProfileTwoSeparatesEveryItem) {
  types[0].profil = 2;
  build(loop(square(0, 10), {0}), loop(square(1, 9), {0}));
  EXPECT_EQ(countitemgroups(strips), 4);
  for (zitemgroup* g = strips; g != nullptr; g = g->next) EXPECT_TRUE(closedchain(g->items));
}

TEST_F(RubberStrips, NoRubberStretchGivesNoPiece) {
  build(loop(square(0, 10), {0, 0, kNoRubberCode, 0}), loop(square(1, 9), {0, 0, kNoRubberCode, 0}));
  ASSERT_EQ(countitemgroups(strips), 1);
  EXPECT_EQ(strips->selIndex, 0);
  EXPECT_EQ(countcode(strips->items, 220), 3);
  EXPECT_LT(strips->extent.ymax, 10.001f);
}

// Where the no-rubber stretch of S reaches further than that of O, the
// separator at O's stretch lands square across on S, not at the far start
// of S's stretch.
TEST_F(RubberStrips, ASeparatorAtANoRubberStretchLandsSquareOnALongerOne) {
  const pts o{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}};
  const pts i{{1, 1}, {9, 1}, {9, 9}, {8, 9}, {1, 9}};
  // A width limit above S's stretch, which then takes no breaks from O.
  zitem* outer = loop(o, {0, 0, 0, kNoRubberCode, 0});
  strips = buildRubberStrips(&doc, &params, types, 2, sels, 3, nullptr, nullptr, nullptr, 10, &outer,
                             loop(i, {0, 0, 0, kNoRubberCode, 0}), 0, 0);
  ASSERT_EQ(countitemgroups(strips), 1);
  EXPECT_TRUE(closedchain(strips->items));
  // The ring less the gap between (0,10), (5,10), (5,9) and (1,9).
  EXPECT_NEAR(std::fabs(calcchainarea(strips->items)), 36 - 4.5f, 0.3f);
  bool square = false;
  for (const zitem* it = strips->items; it != nullptr; it = it->next) {
    const zcoord_tag a = laserpath::startof(it), b = laserpath::endof(it);
    square = square || (std::fabs(a.x - 5) < 0.15f && std::fabs(b.x - 5) < 0.15f && std::fabs(a.y - b.y) > 0.8f);
  }
  EXPECT_TRUE(square);
}

// A separator between a profile-2 stretch and a plain one leans towards the
// nearer inner side; where a straight line to the inner corner would cut
// the band's corner it is drawn along the inner side or bent, and every
// piece stays closed without crossing the outlines.
TEST_F(RubberStrips, LeaningSeparatorsStayInsideTheBand) {
  types[0].profil = 2;
  sels[0].rubberType = 0;
  sels[1].rubberType = 1;
  struct row {
    pts inner;
  };
  const row rows[] = {
      {{{1, 1}, {7, 1}, {9, 9}, {1, 9}}},      // the inner side beyond the corner slants away
      {{{1, 1}, {7, 1}, {9.2f, 5}, {9, 9}, {1, 9}}},  // it runs back towards the outer side
      {{{1, 1}, {7, 1}, {7, 9}, {1, 9}}},      // parallel to the outer side
  };
  for (const row& r : rows) {
    build(loop(square(0, 10), {0, 1, 1, 1}), loop(r.inner, {0, 1, 1, 1, 1}));
    ASSERT_GE(countitemgroups(strips), 2);
    for (zitemgroup* g = strips; g != nullptr; g = g->next) {
      EXPECT_TRUE(closedchain(g->items));
      EXPECT_GT(std::fabs(calcchainarea(g->items)), 1.0f);
      // Within the outer outline but for the separator gap's corner.
      EXPECT_GE(g->extent.xmin, -0.2f);
      EXPECT_LE(g->extent.xmax, 10.2f);
      EXPECT_GE(g->extent.ymin, -0.2f);
    }
    for (zitemgroup* g = strips; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(strips);
    strips = nullptr;
  }
}

// A piece filed with its items out of order and one of them reversed comes
// back as one closed loop; a piece that forms no loop is filed as it came.
TEST_F(RubberStrips, StoredPiecesAreFormedIntoLoops) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  appenditemtail(line(0, 10, 0, 10, 10, 220), &head, &tail);
  appenditemtail(line(0, 0, 0, 10, 0, 220), &head, &tail);
  appenditemtail(line(0, 0, 10, 0, 0, 220), &head, &tail);  // reversed: runs down the left side
  appenditemtail(line(0, 10, 10, 0, 10, 220), &head, &tail);
  sels[1].rubberType = 1;
  storeRubberPiece(sels, 3, head, 1, 2, 7, &strips);
  ASSERT_EQ(countitemgroups(strips), 1);
  EXPECT_TRUE(closedchain(strips->items));
  EXPECT_NEAR(std::fabs(calcchainarea(strips->items)), 100, 0.01f);
  EXPECT_EQ(strips->selIndex, 1);
  EXPECT_EQ(strips->typeCode, 1);
  EXPECT_EQ(strips->edgeClass, 2);
  EXPECT_EQ(strips->edgeKind, 7);
  storeRubberPiece(sels, 3, line(0, 0, 0, 5, 0, 220), 0, 0, 0, &strips);
  ASSERT_EQ(countitemgroups(strips), 2);
  EXPECT_NE(strips->next->items, nullptr);
}

TEST_F(RubberStrips, OpenOutlineWithoutInnerGivesNothing) {
  zitem* open = line(0, 0, 0, 10, 0, 0);
  build(open, nullptr);
  EXPECT_EQ(strips, nullptr);
  // An open band: the piece runs back along the inner side.
  build(line(0, 0, 0, 10, 0, 0), line(0, 0, 1, 10, 1, 0));
  ASSERT_EQ(countitemgroups(strips), 1);
  EXPECT_TRUE(closedchain(strips->items));
  EXPECT_NEAR(std::fabs(calcchainarea(strips->items)), 10, 0.01f);
}

TEST_F(RubberStrips, StrictCrossings) {
  zitem* c = loop(square(0, 10), {0});
  EXPECT_TRUE(crossesstrictly({5, -5}, {5, 5}, c));
  EXPECT_FALSE(crossesstrictly({5, 0.01f}, {5, 5}, c));  // meets it at its own end
  EXPECT_FALSE(crossesstrictly({2, 2}, {5, 5}, c));
  idelitemlist_impl(&c);
}

TEST_F(RubberStrips, ANoRubberEndIsFittedAtEitherConnector) {
  // A U of two legs 10 long and a bottom 2 wide, then round back to the
  // top: the connector is the first leg at the piece's end, the second leg
  // at its start. Legs of equal length give m = 10 - h at the bottom.
  const float u[][4] = {{0, 10, 0, 0}, {0, 0, 2, 0}, {2, 0, 2, 10}, {2, 10, 10, 10},
                        {10, 10, 10, 12}, {10, 12, 0, 12}, {0, 12, 0, 10}};
  for (const bool start : {false, true}) {
    zitem* piece = nullptr;
    for (const auto& c : u) appenditem(&piece, line(0, c[0], c[1], c[2], c[3], 221));
    const auto& leg = u[start ? 2 : 0];
    zitem* connector = line(0, leg[0], leg[1], leg[2], leg[3], 221);
    fitNoRubberEnd(&piece, 3, connector, start);
    ASSERT_EQ(countlist(piece), 7) << start;
    const zitem* bottom = piece->next;
    EXPECT_NEAR(laserpath::startof(bottom).y, 7, 0.001f) << start;
    EXPECT_NEAR(laserpath::endof(bottom).y, 7, 0.001f) << start;
    EXPECT_NEAR(laserpath::endof(piece).y, 7, 0.001f) << start;
    EXPECT_TRUE(closedchain(piece)) << start;
    idelitemlist_impl(&connector);
    idelitemlist_impl(&piece);
  }
}

TEST_F(RubberStrips, AShortNoRubberJogIsAbsorbedWhicheverNeighbourRunsOnAlongTheOther) {
  // Three no-rubber items, the middle one short: the last runs on along
  // the first's line, or the first comes in along the last's line while the
  // last leaves the first's far behind.
  struct row {
    float tilt;
  } rows[] = {{0}, {1}};
  for (const row& r : rows) {
    zitem* inner = line(0, 0, 0.5f, 10, 0.5f + r.tilt, kNoRubberCode);
    appenditem(&inner, line(0, 10, 0.5f + r.tilt, 12, 0, kNoRubberCode));
    appenditem(&inner, line(0, 12, 0, 30, r.tilt > 0 ? 0.0f : 0.5f, kNoRubberCode));
    alignNoRubberSides(nullptr, &inner, 3);
    ASSERT_EQ(countlist(inner), 1) << r.tilt;
    EXPECT_NEAR(laserpath::endof(inner).x, 30, 0.001f);
    idelitemlist_impl(&inner);
  }
}

TEST_F(RubberStrips, EveryNoRubberItemOfOFacedByTwoOfSIsSplitBetweenThem) {
  zitem* outer = line(0, 0, 0, 10, 0, kNoRubberCode);
  appenditem(&outer, line(0, 10, 0, 50, 0, 0));
  appenditem(&outer, line(0, 50, 0, 60, 0, kNoRubberCode));
  zitem* inner = nullptr;
  for (float x : {1.0f, 7.0f, 51.0f, 57.0f}) appenditem(&inner, line(0, x, 1, x + 2, 1, kNoRubberCode));
  splitOuterGap(&outer, inner);
  // Each no-rubber item of O in three, the middle part half the distance
  // between the two projections long.
  EXPECT_EQ(countlist(outer), 7);
  int middles = 0;
  for (const zitem* it = outer; it != nullptr; it = it->next) middles += std::fabs(itemlength(it) - 3) < 0.001f;
  EXPECT_EQ(middles, 2);
  idelitemlist_impl(&outer);
  idelitemlist_impl(&inner);
}

TEST_F(RubberStrips, AnInnerPointHiddenBehindTheOuterOutlineIsLookedForCloseBy) {
  // From the origin the nearest inner item (code 1, 1 away) lies behind a
  // wall of O; another item of code 1 lies beyond or within three times
  // that distance, an item of code 2 lies 2.5 or 4 away in the open.
  struct row {
    float second;
    float third;
    int code;
    float x;
  } rows[] = {
      {5, -2.5f, 1, -2.5f},    // code 1 only farther than three times: the nearest open item of any code
      {2.8f, -2.5f, 1, 2.8f},  // within three times: the open item of code 1
      {5, -2.5f, -1, -2.5f},   // any code: the nearest open one within three times
      {5, -4, -1, -4},         // any code, every open one farther: still the nearest open one
  };
  for (const row& r : rows) {
    zitem* outer = line(0, -3, 0.5f, 3, 0.5f, 0);
    zitem* inner = line(0, -1, 1, 1, 1, 1);
    appenditem(&inner, line(0, r.second, -1, r.second, 1, 1));
    appenditem(&inner, line(0, r.third, 1, r.third, -1, 2));
    zcoord_tag q{};
    float d = 0;
    const zitem* found = findInnerPoint(outer, {0, 0}, r.code, inner, &q, &d);
    ASSERT_NE(found, nullptr) << r.second << " " << r.code;
    EXPECT_NEAR(q.x, r.x, 0.001f) << r.second << " " << r.code;
    EXPECT_NEAR(d, std::fabs(r.x), 0.001f);
    idelitemlist_impl(&outer);
    idelitemlist_impl(&inner);
  }
}

}  // namespace

namespace {

class RubberMarkedLines : public RubberTest {};

TEST_F(RubberMarkedLines, StripsAreCutBackAtAMarkedLine) {
  zRubberTypeSelect sels[1]{};
  sels[0].stripWidth = 2;
  // A strip 2 wide running up across the marked line's start at (0, 10).
  const float p[5][2] = {{-1, 0}, {1, 0}, {1, 60}, {-1, 60}, {-1, 0}};
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < 4; ++k) appenditemtail(line(0, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], 220), &chain, &tail);
  zitemgroup* g = newedgegroup();
  g->items = chain;
  g->selIndex = 0;
  refreshedgegroup(g);
  zrubbercontext layout{};
  zitem* mark = line(0, 0, 2, 0, 30, 14);  // up the strip's middle, from near its start
  static_cast<zlineitem*>(mark)->bridgeset = 1;
  layout.striprules = mark;
  zitemgroup* strips = g;
  cutStripsAtMarkedLines(sels, 1, &layout, &strips);
  // 40 cut out from 2 on: a stub below and the rest above.
  ASSERT_EQ(countitemgroups(strips), 2);
  float area = 0;
  for (zitemgroup* x = strips; x != nullptr; x = x->next) area += std::fabs(calcchainarea(x->items));
  EXPECT_NEAR(area, 2 * (2 + 18), 0.01f);
  for (zitemgroup* x = strips; x != nullptr; x = x->next) idelitemlist_impl(&x->items);
  freeitemgroups(strips);
  idelitemlist_impl(&mark);
}

}  // namespace

namespace {

class RubberSplitOuter : public RubberStrips {};

TEST_F(RubberSplitOuter, AnOuterOutlineOfTwoLoopsGivesTwoPieces) {
  zitem* o = loop(square(0, 10), {0});
  laserpath::append(&o, loop({{20, 0}, {30, 0}, {30, 10}, {20, 10}}, {0}));
  zitem* s = loop(square(2, 8), {0});
  laserpath::append(&s, loop({{22, 2}, {28, 2}, {28, 8}, {22, 8}}, {0}));
  build(o, s);
  ASSERT_EQ(countitemgroups(strips), 2);
  for (zitemgroup* g = strips; g != nullptr; g = g->next) {
    EXPECT_NEAR(std::fabs(calcchainarea(g->items)), 100 - 36, 0.1f);
    EXPECT_EQ(g->selIndex, 0);
  }
}

}  // namespace
