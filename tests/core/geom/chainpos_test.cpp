/*
 * Covers finding points and tangents along a chain, choosing a new start item, building arcs and
 * four-sided loops, and setting rule attributes over whole lists. Most tests build their items in
 * a Chain, which frees whatever its head still reaches, so calls that reorder the list are given
 * the address of that head. Where a service may not be available, a test accepts the NOTIMP
 * message instead, provided the data was left as it was.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

constexpr float kPi = 3.1415927f;

class ChainPosTest : public ::testing::Test {
 protected:
  void SetUp() override { clearmsg(); }
  void TearDown() override { clearmsg(); }
};

// Gives a line item one bridge, so that a test can tell by the bridge pointer whether a later call
// removed it. The cast means it must not be used on a Bezier.
void bridge(zitem* item) {
  zbridgedata rec{};
  rec.kind = 1;
  rec.count = 1;
  rec.width = 0.5f;
  setitembridges(&rec, item);
  asline(item)->bridgekind = 1;
}

TEST_F(ChainPosTest, PointsAlongAChain) {
  Chain c;
  c.line(0, 0, 10, 0);
  // The half circle starts at (10, 0), where the line ends, and is 5 * pi or about 15.71 long, so
  // the whole chain measures about 25.71.
  c.add(arc(10, 5, 5, -kPi / 2, kPi));  // ends at (10, 10)
  // The third distance is the line plus half of the arc, which is the arc's rightmost point (15,
  // 5). 100 lies past the end and gives the last item with its end point.
  struct Case {
    float d;
    int item;
    zcoord_tag p;
  } cases[] = {{0, 0, {0, 0}}, {4, 0, {4, 0}}, {10 + 5 * kPi / 2, 1, {15, 5}}, {100, 1, {10, 10}}};
  for (const Case& k : cases) {
    zcoord_tag p{};
    EXPECT_EQ(pointalongchain(c.head, k.d, &p), c.items()[k.item]) << k.d;
    EXPECT_NEAR(p.x, k.p.x, 1e-3f) << k.d;
    EXPECT_NEAR(p.y, k.p.y, 1e-3f) << k.d;
  }
  zcoord_tag p{7, 7};
  EXPECT_EQ(pointalongchain(nullptr, 1.0f, &p), nullptr);
  EXPECT_EQ(p.x, 7.0f);

  zcoord_tag at{}, t{};
  ASSERT_TRUE(pointtangentalonglist(nullptr, c.head, 100.0f, &at, &t));
  EXPECT_NEAR(at.y, 10.0f, 1e-3f);
  EXPECT_NEAR(t.x, -1.0f, 1e-4f) << "the end tangent of the half circle";
  ASSERT_TRUE(pointtangentalonglist(nullptr, c.head, 3.0f, &at, &t));
  EXPECT_NEAR(t.x, 1.0f, 1e-6f);
  // An empty list makes the call fail, and the tangent then reads exactly (1, 0), so callers still
  // hold a unit vector.
  EXPECT_FALSE(pointtangentalonglist(nullptr, nullptr, 3.0f, &at, &t));
  EXPECT_EQ(t.x, 1.0f);
  EXPECT_EQ(t.y, 0.0f);

  // Along a curve the tangent is the curve's own.
  Chain b;
  b.add(bezier({0, 0}, {0, 5}, {10, 5}, {10, 0}));
  zcurvepoint cp{};
  ASSERT_TRUE(pointtangentatdist(nullptr, b.head, 0.0f, &cp));
  EXPECT_NEAR(cp.tx, 0.0f, 1e-3f);
  EXPECT_NEAR(cp.ty, 1.0f, 1e-3f);
}

TEST_F(ChainPosTest, RestartingAChain) {
  Chain c;
  c.path({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  // Keeps the original order: v[2] is the top side and v[1] the right one. Restarting at v[2]
  // rotates the list to v[2], v[3], v[0], v[1].
  const std::vector<zitem*> v = c.items();
  makefirstitem(v[2], &c.head);
  EXPECT_EQ(c.head, v[2]);
  EXPECT_EQ(c.items().back(), v[1]);
  EXPECT_EQ(c.count(), 4);
  Chain other;
  zitem* foreign = other.line(0, 0, 1, 1);
  makefirstitem(foreign, &c.head);
  EXPECT_EQ(c.head, v[2]) << "an item of another chain changes nothing";
  EXPECT_EQ(c.count(), 4);

  // The point lies 0.5 above the top side, so the cut falls at its nearest point (5, 10). That
  // side becomes two items, giving five, and the list starts at the cut.
  splitchainatpoint({5, 10.5f}, &c.head);
  if (msgok()) {
    EXPECT_EQ(c.count(), 5);
    EXPECT_NEAR(startof(c.head).x, 5.0f, 1e-4f);
  } else {
    EXPECT_EQ(code(), "NOTIMP");
    EXPECT_EQ(c.head, v[2]) << "left as it was";
    EXPECT_EQ(c.count(), 4);
  }
  // The calls above saw the head but not the tail, which may no longer be the last item.
  c.tail = nullptr;
}

TEST_F(ChainPosTest, ReferencePoints) {
  zcoord_tag p{3, 3};
  EXPECT_FALSE(chainrefpoint(nullptr, &p));
  EXPECT_EQ(p.x, 0.0f);
  Chain open;
  // The expected point is the corner, 10 along a chain 20 long.
  open.path({{0, 0}, {10, 0}, {10, 10}});
  ASSERT_TRUE(chainrefpoint(open.head, &p));
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
  Chain apart;
  // The lines do not touch, and the result is the middle of the first one alone: (4 / 2, 2 / 2).
  apart.line(0, 0, 4, 2);
  apart.line(20, 20, 30, 30);
  ASSERT_TRUE(chainrefpoint(apart.head, &p));
  EXPECT_NEAR(p.x, 2.0f, 1e-5f);
  EXPECT_NEAR(p.y, 1.0f, 1e-5f);
  EXPECT_FALSE(chainrefpoint(open.head, nullptr));
}

TEST_F(ChainPosTest, ArcsOnAChordAndHalfCircles) {
  // The chord is 2 long, so no radius can be below 1, and 0.5 is raised to a half circle of radius
  // 1. For radius 2 the centre lies sqrt(4 - 1) = 1.732 off the chord and the sweep is 2 * asin(1
  // / 2) = pi / 3. A negative radius turns the sweep round and puts the centre on the other side.
  struct Case {
    float r;
    float cx, cy, sweep;
  } cases[] = {{1, 1, 0, kPi}, {-1, 1, 0, -kPi}, {0.5f, 1, 0, kPi} /* below half the chord */,
               {2, 1, 1.7320508f, kPi / 3}, {-2, 1, -1.7320508f, -kPi / 3}};
  for (const Case& k : cases) {
    zlineitem* l = newchordarc(0, 0, 2, 0, k.r);
    const zgeomline& g = l->geom;
    EXPECT_NEAR(g.centrex, k.cx, 1e-5f) << k.r;
    EXPECT_NEAR(g.centrey, k.cy, 1e-5f) << k.r;
    EXPECT_NEAR(g.sweep, k.sweep, 1e-5f) << k.r;
    // Uses the stored radius, since the requested one may be negative or too small.
    EXPECT_NEAR(g.length, std::fabs(k.sweep) * g.radius, 1e-5f);
    EXPECT_EQ(l->typecode, kBuiltRuleCode);
    zitem* i = l;
    ideleteitem_impl(&i);
  }
  zlineitem* h = makesemicircle({0, 0}, {0, 4});
  EXPECT_FLOAT_EQ(h->geom.radius, 2.0f);
  EXPECT_FLOAT_EQ(h->geom.centrey, 2.0f);
  EXPECT_FLOAT_EQ(h->geom.sweep, kPi);
  zitem* copy = nullptr;
  // The copy is linked in behind this tail, so freeing the list from h also frees the copy. Its
  // chord is 6 long, hence the radius of 3.
  zitem* tail = h;
  semicirclecopy(&tail, h, {0, 0}, {6, 0}, &copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(h->next, copy);
  EXPECT_FLOAT_EQ(asline(copy)->geom.radius, 3.0f);
  zitem* list = h;
  idelitemlist_impl(&list);
}

TEST_F(ChainPosTest, FourSidedLoopsRunCounterClockwise) {
  zitem* quad = nullptr;
  makequad({0, 0}, {0, 5}, {5, 5}, {5, 0}, &quad);  // given clockwise
  if (!msgok()) {
    EXPECT_EQ(code(), "NOTIMP");
    EXPECT_EQ(quad, nullptr);
    return;
  }
  ASSERT_EQ(countlist(quad), 4);
  EXPECT_EQ(startof(quad).x, 0.0f);
  EXPECT_EQ(endof(quad).x, 5.0f) << "first side runs along the bottom";
  idelitemlist_impl(&quad);
}

TEST_F(ChainPosTest, RuleAttributesOfLists) {
  Chain c;
  zitem* a = c.line(0, 0, 1, 0, 3);
  zitem* keep = c.line(1, 0, 2, 0, 99);
  zitem* curve = c.add(bezier({0, 0}, {1, 1}, {2, 1}, {3, 0}, 3));
  asline(a)->bridgeset = 7;
  bridge(a);
  bridge(keep);
  // The pointage comes before the rule code in the arguments. This call leaves the bridge set
  // number 7 alone, whereas setlisttypeall below resets it to 0 and does not spare rule 99.
  setlisttypekeep99(c.head, 4, 5, false);
  EXPECT_EQ(asline(a)->typecode, 5);
  EXPECT_EQ(asline(a)->pointage, 4);
  EXPECT_EQ(asline(a)->bridgeset, 7);
  EXPECT_EQ(asline(a)->bridge, nullptr);
  EXPECT_EQ(asline(keep)->typecode, 99);
  EXPECT_EQ(asline(keep)->bridge, nullptr) << "99 keeps its rule, not its bridges";
  EXPECT_EQ(asbezier(curve)->typecode, 5);
  setlisttypeall(c.head, 2, 6);
  EXPECT_EQ(asline(keep)->typecode, 6);
  EXPECT_EQ(asline(a)->bridgeset, 0);
  setlistattrs(c.head, 1, 8, 9);
  EXPECT_EQ(asbezier(curve)->flag, 9);
  EXPECT_EQ(itemruletype(curve), 8);
  EXPECT_EQ(itempointage(a), 1);
  setlistflag(c.head, 0);
  EXPECT_EQ(asline(a)->bridgeset, 0);
  // Each clearing call removes the record, so it is put back before the next one is tried.
  bridge(a);
  clearlistbridges(c.head);
  EXPECT_EQ(asline(a)->bridge, nullptr);
  bridge(a);
  resetlistbridges(nullptr, c.head);
  EXPECT_EQ(asline(a)->bridge, nullptr) << "without a document: no bridges";

  // With automatic bridging the document's service places them; until it
  // is there the list is left as it was.
  zdoc_tag doc{};
  initdoc(&doc);
  doc.bridging.autobridging = 1;
  bridge(a);
  // On failure the line must keep both rule 8, set by setlistattrs above, and its bridge, so that
  // no half-changed list is left behind.
  setlisttypebridged(&doc, c.head, 2, 11, true);
  if (!msgok()) {
    EXPECT_EQ(code(), "NOTIMP");
    EXPECT_EQ(asline(a)->typecode, 8);
    EXPECT_NE(asline(a)->bridge, nullptr);
  }
  // Needed because the msgok() check below would otherwise see the message of the first attempt.
  clearmsg();
  doc.bridging.autobridging = 0;
  setlisttypebridged(&doc, c.head, 2, 11, true);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(asline(a)->typecode, 11);
  EXPECT_EQ(asline(a)->bridge, nullptr);
  freedoc(&doc);
}

TEST_F(ChainPosTest, WidthsAnchorsAndNameCodes) {
  EXPECT_FLOAT_EQ(rulewidth(2), 0.7112f);
  EXPECT_FLOAT_EQ(rulewidth(255), 0.5334f);
  struct Case {
    const char* name;
    // The code is the first digit plus one and the second digit is returned as it is: S3A2C gives
    // 4 and 2. Trailing blanks are accepted. A name that does not fit gives 0 and also sets second
    // to 0, which the starting value of -1 brings out.
    int code, second;
  } cases[] = {{"S3A2C     ", 4, 2}, {"S1A2C", 0, 0}, {"S9A9C", 10, 9}, {"S3B2C", 0, 0}, {"S3A2", 0, 0}, {"", 0, 0}};
  for (const Case& k : cases) {
    int second = -1;
    EXPECT_EQ(parselayercode(k.name, &second), k.code) << k.name;
    EXPECT_EQ(second, k.second) << k.name;
  }
  // The remainder by 39 decides in these cases: 37 and 76 leave 37 and give kind 1, 38 + 39 * 5
  // leaves 38 and gives kind 2. The sign does not matter.
  EXPECT_EQ(varkindofcode(37), 1);
  EXPECT_EQ(varkindofcode(-37), 1);
  EXPECT_EQ(varkindofcode(76), 1);
  EXPECT_EQ(varkindofcode(38 + 39 * 5), 2);
  EXPECT_EQ(varkindofcode(36), 0);
  EXPECT_EQ(varkindofcode(INT32_MIN), 0) << "its magnitude does not fit an int";

  ztextitem text{};
  text.cell.size = 2;
  // With the text turned a quarter, an offset along it shows up in y and one across it in negative
  // x. For size 2 these are 0.5 * 2 = 1 along and 0.45 * 2 = 0.9 across; with the flag set the
  // offset along becomes 0.4 * 2 = 0.8.
  text.cell.angle = kPi / 2;
  text.cell.anchorx = 10;
  text.cell.anchory = 20;
  zcoord_tag p{};
  textanchorpoint(&text, false, &p);
  EXPECT_NEAR(p.x, 10 - 0.9f, 1e-5f);
  EXPECT_NEAR(p.y, 21.0f, 1e-5f);
  textanchorpoint(&text, true, &p);
  EXPECT_NEAR(p.y, 20.8f, 1e-5f);
}

}  // namespace
