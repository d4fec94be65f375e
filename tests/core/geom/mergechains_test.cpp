/*
 * Builds short chains of lines and arcs and checks which neighbours are joined, under which mode
 * and tolerance, and what the joined item carries: ends, length, rule code and bridges. Each test
 * builds a chain, passes its head to a merge call that edits the list in place, then reads the
 * result back through the same head. That works only while the first record survives the merge;
 * the closing variant is handed the head's address instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

constexpr float kPi = 3.1415927f;

class MergeChainsTest : public ::testing::Test {
 protected:
  void SetUp() override { clearmsg(); }
  void TearDown() override { clearmsg(); }
};

// Gives an item a bridge record with one entry per listed centre. Centres are distances along the
// item from its start, and count follows from the list's length. There is no bounds check, so keep
// the list within the capacity of rec.centres.
void setbridges(zitem* item, int kind, std::initializer_list<float> centres, float width = 0.5f) {
  zbridgedata rec{};
  rec.kind = static_cast<int16_t>(kind);
  rec.width = width;
  int k = 0;
  for (float c : centres) rec.centres[k++] = c;
  rec.count = static_cast<int16_t>(k);
  setitembridges(&rec, item);
  asline(item)->bridgekind = static_cast<uint8_t>(kind);
}

TEST_F(MergeChainsTest, CollinearPiecesMergeByMode) {
  // The pieces are collinear, 4 and 6 long, and the first has code 1, so only the mode and the
  // second code vary. With codes 1 and 3, mode 2 joins them and keeps 3, because 6 is longer than
  // 4.
  struct Case {
    int mode;
    int16_t secondcode;
    int count;
    int16_t code;
  } cases[] = {
      {0, 1, 1, 1}, {1, 1, 1, 1}, {2, 1, 1, 1}, {3, 1, 1, 1}, {4, 1, 1, 1},
      {5, 1, 2, 1},   // longer than 0.5
      {0, 3, 2, 1}, {1, 3, 2, 1}, {3, 3, 2, 1}, {4, 3, 2, 1},
      {2, 3, 1, 3},   // the longer item's code
  };
  for (const Case& k : cases) {
    Chain c;
    c.line(0, 0, 4, 0, 1);
    c.line(4, 0, 10, 0, k.secondcode);
    mergechain(c.head, k.mode, 0.005f);
    ASSERT_EQ(c.count(), k.count) << "mode " << k.mode << " code " << k.secondcode;
    EXPECT_EQ(asline(c.head)->typecode, k.code) << k.mode;
    if (k.count == 1) {
      EXPECT_EQ(endof(c.head).x, 10.0f);
      EXPECT_FLOAT_EQ(asline(c.head)->geom.length, 10.0f);
    }
    c.tail = nullptr;
  }
  // Pieces at most 0.5 long do merge in mode 5.
  Chain small;
  small.line(0, 0, 0.3f, 0);
  small.line(0.3f, 0, 0.6f, 0);
  mergechain(small.head, 5, 0.005f);
  EXPECT_EQ(small.count(), 1);
}

TEST_F(MergeChainsTest, CornersAndGapsAreNotMerged) {
  for (int mode = 0; mode <= 5; ++mode) {
    Chain corner;
    // Both sides are 0.4 long, under mode 5's limit of 0.5, so the corner alone must keep them
    // apart in that mode too.
    corner.line(0, 0, 0.4f, 0);
    corner.line(0.4f, 0, 0.4f, 0.4f);
    mergechain(corner.head, mode, 0.02f);
    EXPECT_EQ(corner.count(), 2) << mode;
  }
  Chain gap;
  gap.line(0, 0, 5, 0);
  // The gap of 0.01 is within the tolerance of 0.02 and still prevents the merge.
  gap.line(5.01f, 0, 10, 0);
  mergechain(gap.head, 1, 0.02f);
  EXPECT_EQ(gap.count(), 2);
}

TEST_F(MergeChainsTest, ArcsOfOneCircleBecomeOneArc) {
  Chain c;
  c.add(arc(0, 0, 5, 0, kPi / 2));
  c.add(arc(0, 0, 5, kPi / 2, kPi / 2));
  mergechain(c.head, 0, 0.005f);
  ASSERT_EQ(c.count(), 1);
  const zgeomline& g = asline(c.head)->geom;
  EXPECT_NEAR(g.sweep, kPi, 1e-4f);
  EXPECT_NEAR(g.radius, 5.0f, 1e-4f);
  EXPECT_NEAR(g.centrex, 0.0f, 1e-4f);
  EXPECT_NEAR(g.length, 5 * kPi, 1e-3f);
  // A quarter turn followed by the other direction's quarter does not.
  Chain s;
  s.add(arc(0, 0, 5, 0, kPi / 2));
  // This arc starts at (0, 5), where the first one ends, with the same radius and the same
  // tangent. Only the centre and the turning direction differ, so a check of ends and tangents
  // alone would join them wrongly.
  s.add(arc(0, 10, 5, -kPi / 2, -kPi / 2));
  mergechain(s.head, 2, 0.02f);
  EXPECT_EQ(s.count(), 2);
}

TEST_F(MergeChainsTest, BridgesAreKeptApartOrCombined) {
  Chain zero;
  zero.line(0, 0, 5, 0);
  zero.line(5, 0, 10, 0);
  setbridges(zero.head, 3, {2, 4});
  mergechain(zero.head, 0, 0.005f);
  EXPECT_EQ(zero.count(), 2) << "mode 0 merges no bridged item";

  Chain c;
  zitem* a = c.line(0, 0, 5, 0);
  zitem* b = c.line(5, 0, 10, 0);
  setbridges(a, 3, {2, 4});
  setbridges(b, 3, {1, 3});
  mergechain(c.head, 1, 0.005f);
  ASSERT_EQ(c.count(), 1);
  ASSERT_NE(asline(c.head)->bridge, nullptr);
  zbridgedata rec{};
  copybridgedata(asline(c.head)->bridgekind, asline(c.head)->bridge, &rec);
  EXPECT_EQ(rec.kind, 3);
  ASSERT_EQ(rec.count, 4);
  // The second item's centres move along by the first item's length: 1 + 5 = 6 and 3 + 5 = 8.
  const float want[4] = {2, 4, 6, 8};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(rec.centres[i], want[i], 1e-5f) << i;

  // Evenly spaced bridges add up their counts; widths that differ keep the
  // two apart.
  Chain e;
  zbridgedata even{};
  even.kind = 1;
  even.count = 2;
  even.width = 0.5f;
  setitembridges(&even, e.line(0, 0, 5, 0));
  even.count = 1;
  setitembridges(&even, e.line(5, 0, 10, 0));
  even.width = 0.7f;
  setitembridges(&even, e.line(10, 0, 15, 0));
  mergechain(e.head, 1, 0.005f);
  ASSERT_EQ(e.count(), 2);
  copybridgedata(asline(e.head)->bridgekind, asline(e.head)->bridge, &rec);
  EXPECT_EQ(rec.count, 3);
  EXPECT_EQ(rec.kind, 1);
  EXPECT_FLOAT_EQ(rec.width, 0.5f);
}

TEST_F(MergeChainsTest, ShortPiecesAreAbsorbedZeroLengthOnesAreNot) {
  Chain c;
  c.line(0, 0, 0.003f, 0, 7);  // shorter than 0.005, another rule
  c.line(0.003f, 0, 10, 0, 1);
  mergechain(c.head, 0, 0.005f);
  ASSERT_EQ(c.count(), 1);
  EXPECT_EQ(startof(c.head).x, 0.0f);
  EXPECT_EQ(endof(c.head).x, 10.0f);
  EXPECT_EQ(asline(c.head)->typecode, 1) << "the absorbing neighbour's rule";

  Chain z;
  z.line(0, 0, 5, 0);
  // Dividing by this item's zero length would give NaN or infinity, hence the finiteness check
  // below.
  z.line(5, 0, 5, 0);  // no direction
  z.line(5, 0, 10, 0);
  mergechain(z.head, 1, 0.005f);
  for (zitem* i : z.items()) EXPECT_TRUE(std::isfinite(asline(i)->geom.length));
  EXPECT_EQ(z.count(), 3);
}

TEST_F(MergeChainsTest, ClosingMergesAcrossTheStart) {
  Chain c;
  // The path starts halfway along the bottom side, so its five items become four only if the last
  // one joins the first. The head then runs from x 0 to 10.
  c.path({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}});
  mergeandclose(&c.head, 0.02f, 1);
  ASSERT_EQ(c.count(), 4);
  EXPECT_EQ(startof(c.head).x, 0.0f);
  EXPECT_EQ(endof(c.head).x, 10.0f);
  EXPECT_EQ(endof(c.items()[3]).x, 0.0f);
  c.tail = nullptr;
}

// Merged one way the chain keeps AB, C; the other way A, BC: where they
// disagree the input items stay, so both directions give A, B, C.
TEST_F(MergeChainsTest, BothWaysGivesTheSameItemsForAChainAndItsReverse) {
  // With A, B and C as the three pieces, the chord over AB passes 0.006 from (10, 0) and the chord
  // over BC 0.0035 from (15, 0.009), both within 0.01. The chord over all three passes 0.0125 from
  // (10, 0), so no single item can replace them.
  const zcoord_tag pts[4] = {{0, 0}, {10, 0}, {15, 0.009f}, {20, 0.025f}};
  Chain f;
  for (int i = 0; i < 3; ++i) f.line(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
  Chain r;
  for (int i = 3; i > 0; --i) r.line(pts[i].x, pts[i].y, pts[i - 1].x, pts[i - 1].y);
  zitem* firstf = f.head;
  mergechainboth(f.head, 0.01f);
  mergechainboth(r.head, 0.01f);
  EXPECT_EQ(f.head, firstf) << "the first record stays first";
  const std::vector<zitem*> a = f.items(), b = r.items();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a.size(), 3u);
  // The reversed chain holds the same pieces in opposite order with their ends swapped, so
  // sameitem has to match items regardless of direction.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(sameitem(a[i], b[b.size() - 1 - i])) << i;

  // Plain agreement merges as forwards.
  Chain g;
  g.path({{0, 0}, {5, 0}, {10, 0}, {10, 5}});
  mergechainboth(g.head, 0.005f);
  EXPECT_EQ(g.count(), 2);
  f.tail = r.tail = g.tail = nullptr;
}

TEST_F(MergeChainsTest, FlatArcsMergeAfterFlattening) {
  Chain c;
  c.line(0, 0, 5, 0);
  zitem* flat = c.line(5, 0, 10, 0);
  // The arc rises 0.001 over a chord of 5, a radius of about 3125, well inside the tolerance of
  // 0.01. A negative radius marks a straight line, which is what the last check looks for.
  const zcoord_tag s{5, 0}, m{7.5f, 0.001f}, e{10, 0};
  arc3points(&s, &m, &e, &asline(flat)->geom);
  ASSERT_GT(asline(flat)->geom.radius, 0.0f);
  flattenmergechain(c.head, 0.01f);
  EXPECT_EQ(c.count(), 1);
  EXPECT_LT(asline(c.head)->geom.radius, 0.0f);
  c.tail = nullptr;
}

}  // namespace
