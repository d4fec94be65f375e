#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/arcsplit.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

constexpr float kPi = 3.1415927f;

class ArcSplitTest : public ::testing::Test {
 protected:
  void SetUp() override { clearmsg(); }
  void TearDown() override { clearmsg(); }
};

// Every piece is an arc of the original circle and the pieces join up.
void expectpiecesof(const Chain& c, float cx, float cy, float r) {
  zitem* prev = nullptr;
  for (zitem* i : c.items()) {
    const zgeomline& g = asline(i)->geom;
    EXPECT_NEAR(pointdistance({cx, cy}, {g.startx, g.starty}), r, 1e-3f);
    EXPECT_NEAR(pointdistance({cx, cy}, {g.endx, g.endy}), r, 1e-3f);
    if (prev != nullptr) {
      EXPECT_TRUE(samepoint(endof(prev), startof(i)));
    }
    prev = i;
  }
}

float totalsweep(const Chain& c) {
  float s = 0;
  for (zitem* i : c.items()) s += asline(i)->geom.sweep;
  return s;
}

TEST_F(ArcSplitTest, OffsetMovesToTheRightOfTravel) {
  Chain c;
  zitem* out = nullptr;
  zcoord_tag s{}, e{};
  offsetitem(c.line(0, 0, 10, 0), 1.0f, 0, 0.0f, &out, &s, &e);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(startof(out).y, -1.0f);
  EXPECT_EQ(endof(out).x, 10.0f);
  EXPECT_EQ(e.y, -1.0f);
  ideleteitem_impl(&out);

  struct Case {
    float sweep, d, smallest;
    int keep;
    float radius;  // -1: collapsed to a straight line
    bool kept;
  } cases[] = {
      {kPi / 2, 2.0f, 0.0f, 0, 12.0f, true},   // counter-clockwise grows
      {-kPi / 2, 2.0f, 0.0f, 0, 8.0f, true},   // clockwise shrinks
      {-kPi / 2, 10.5f, 0.1f, 0, -1.0f, false},
      {-kPi / 2, 10.5f, 0.1f, 1, -1.0f, true},
      {-kPi / 2, 9.95f, 0.1f, 0, 0.05f, false},  // radius left below the smallest size
  };
  for (const Case& k : cases) {
    zitem* a = c.add(arc(0, 0, 10, 0, k.sweep));
    offsetitem(a, k.d, k.keep, k.smallest, &out, &s, &e);
    ASSERT_EQ(out != nullptr, k.kept) << k.d;
    if (out == nullptr) continue;
    const zgeomline& g = asline(out)->geom;
    EXPECT_NEAR(g.radius, k.radius, 1e-4f);
    if (k.radius > 0) EXPECT_NEAR(g.length, std::fabs(k.sweep) * k.radius, 1e-4f);
    else EXPECT_EQ(asline(out)->bridgekind, kCollapsedArcMark);
    EXPECT_NEAR(pointdistance(s, {g.startx, g.starty}), 0.0f, 1e-6f);
    ideleteitem_impl(&out);
  }
  // An item marked to stay is copied where it is.
  zitem* fixed = c.line(0, 0, 5, 0, 32767);
  asline(fixed)->bridgeset = 'e';
  offsetitem(fixed, 3.0f, 0, 0.0f, &out, &s, &e);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(startof(out).y, 0.0f);
  ideleteitem_impl(&out);
}

TEST_F(ArcSplitTest, ListOffsetExpandsCurvesAndDropsCollapsedArcs) {
  Chain c;
  c.line(0, 0, 10, 0);
  c.add(arc(10, 1, 1, -kPi / 2, -kPi / 2));  // clockwise: collapses when offset by 2
  c.add(bezier({0, 5}, {3, 8}, {7, 8}, {10, 5}));
  zitem* out = offsetitemlist(nullptr, c.head, 2.0f, 0.01f);
  EXPECT_TRUE(msgok());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(startof(out).y, -2.0f);
  int n = 0;
  for (zitem* i = out; i != nullptr; i = i->next, ++n) EXPECT_EQ(i->type, ITEM_LINE);
  EXPECT_GT(n, 1);
  EXPECT_EQ(c.count(), 3) << "the given list is not changed";
  EXPECT_EQ(c.items()[2]->type, ITEM_BEZIER);
  idelitemlist_impl(&out);
}

TEST_F(ArcSplitTest, ArcRadiusChangesAboutTheCentre) {
  Chain c;
  zitem* a = c.add(arc(1, 1, 4, 0, kPi / 3));
  offsetarcradius(a, 1.0f);
  EXPECT_NEAR(asline(a)->geom.radius, 5.0f, 1e-5f);
  EXPECT_NEAR(asline(a)->geom.sweep, kPi / 3, 1e-6f);
  EXPECT_NEAR(startof(a).x, 6.0f, 1e-5f);
  offsetarcradius(a, -5.0f);  // no radius left: unchanged
  EXPECT_NEAR(asline(a)->geom.radius, 5.0f, 1e-5f);
}

TEST_F(ArcSplitTest, LargeArcsSplitAtHalfTurnsAndExtremes) {
  // A full circle from its rightmost point: four quarters; from elsewhere
  // the pieces still keep within quarters.
  for (float a0 : {0.0f, 0.3f}) {
    Chain full;
    full.add(arc(0, 0, 2, a0, 2 * kPi));
    splitlargearcs(full.head);
    if (a0 == 0.0f) {
      EXPECT_EQ(full.count(), 4);
    }
    expectpiecesof(full, 0, 0, 2);
    EXPECT_NEAR(totalsweep(full), 2 * kPi, 1e-4f);
    for (zitem* i : full.items()) EXPECT_LE(std::fabs(asline(i)->geom.sweep), kPi / 2 + 1e-4f);
  }

  // From 80 to 100 degrees: crosses no horizontal, is cut at its top.
  Chain top;
  top.add(arc(0, 0, 1, 80 * kPi / 180, 20 * kPi / 180));
  splitlargearcs(top.head);
  ASSERT_EQ(top.count(), 2);
  EXPECT_NEAR(endof(top.head).x, 0.0f, 1e-5f);
  EXPECT_NEAR(endof(top.head).y, 1.0f, 1e-5f);

  // Quarter pieces of an arc of two and a half quarters.
  Chain q;
  q.add(arc(0, 0, 3, 0.1f, 2.5f * kPi / 2));
  splitarcsquarter(q.head);
  expectpiecesof(q, 0, 0, 3);
  EXPECT_NEAR(totalsweep(q), 2.5f * kPi / 2, 1e-4f);
}

TEST_F(ArcSplitTest, SplitByAngleGivesEqualParts) {
  struct Case {
    float sweep;
    int parts;
  } cases[] = {{kPi / 2, 1}, {kPi / 2 + 0.01f, 2}, {kPi, 2}, {kPi + 0.001f, 3}, {-kPi - 0.001f, 3}};
  for (const Case& k : cases) {
    Chain c;
    c.add(arc(0, 0, 1, 0, k.sweep));
    splitarcsbyangle(kPi / 2, c.head);
    EXPECT_TRUE(msgok());
    ASSERT_EQ(c.count(), k.parts) << k.sweep;
    for (zitem* i : c.items()) EXPECT_NEAR(asline(i)->geom.sweep, k.sweep / k.parts, 1e-4f);
    expectpiecesof(c, 0, 0, 1);
  }
}

TEST_F(ArcSplitTest, BadLimitsSplitNothing) {
  Chain c;
  c.add(arc(0, 0, 1000, 0, kPi));
  c.line(0, 0, 1, 0);
  // Limits that are not positive, or that would cut an arc into more than
  // 30,000 parts, are refused before anything is cut.
  struct Case {
    float angle, length;
  } cases[] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {0.1f, 0.0f}, {1e-9f, 1e-9f}};
  for (const Case& k : cases) {
    halvelongarcs(c.head, k.angle, k.length);
    EXPECT_EQ(code(), "UIDVAL") << k.angle << " " << k.length;
    clearmsg();
    EXPECT_EQ(c.count(), 2);
  }
  for (float bad : {0.0f, -1.0f, 1e-9f}) {
    splitarcsbyangle(bad, c.head);
    EXPECT_EQ(code(), "UIDVAL") << bad;
    clearmsg();
    EXPECT_EQ(c.count(), 2);
  }
}

TEST_F(ArcSplitTest, LongArcsAreHalvedUntilShortOrFlat) {
  Chain c;
  c.add(arc(0, 0, 10, 0, kPi));
  c.add(arc(30, 0, 10, 0, kPi, 102));  // exempt
  halvelongarcs(c.head, 0.5f, 1.0f);
  EXPECT_TRUE(msgok());
  // pi halved until no more than 0.5: 8 parts of pi/8.
  ASSERT_EQ(c.count(), 9);
  for (zitem* i : c.items()) {
    if (asline(i)->typecode == 102) EXPECT_NEAR(asline(i)->geom.sweep, kPi, 1e-6f);
    else EXPECT_NEAR(asline(i)->geom.sweep, kPi / 8, 1e-4f);
  }
}

TEST_F(ArcSplitTest, HalvingABridgedArcNeedsTheBridgePlacement) {
  Chain c;
  zitem* a = c.add(arc(0, 0, 10, 0, kPi));
  zbridgedata rec{};
  rec.kind = 1;
  rec.count = 2;
  rec.width = 1.0f;
  setitembridges(&rec, a);
  halvelongarcs(c.head, 0.5f, 1.0f);
  // Until bridges can be placed again the list is left as it was.
  if (!msgok()) {
    EXPECT_EQ(code(), "NOTIMP");
    EXPECT_EQ(c.count(), 1);
    EXPECT_NEAR(asline(a)->geom.sweep, kPi, 1e-6f);
  }
}

TEST_F(ArcSplitTest, FlatArcsBecomeStraight) {
  Chain c;
  zitem* tiny = c.add(arc(0, 0, 0.004f, 0, kPi));
  zitem* flat = c.add(arc(0, -1000, 1000, kPi / 2 - 0.001f, 0.002f));  // sagitta 0.0005
  zitem* round = c.add(arc(0, 0, 10, 0, kPi / 2));
  flattenarcs(c.head);
  EXPECT_LT(asline(tiny)->geom.radius, 0.0f);
  EXPECT_LT(asline(flat)->geom.radius, 0.0f);
  EXPECT_NEAR(asline(flat)->geom.length, 2.0f, 1e-3f);
  EXPECT_GT(asline(round)->geom.radius, 0.0f);

  zgeomline g = asline(round)->geom;
  EXPECT_FALSE(flattensmallarc(1.0f, 0.1f, &g));
  EXPECT_TRUE(flattensmallarc(9.0f, 0.1f, &g)) << "smaller than 1.2 times the size";
  EXPECT_LT(g.radius, 0.0f);
}

}  // namespace
