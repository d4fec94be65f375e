#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"

namespace {

constexpr float kPi = 3.1415927f;

struct Items {
  std::vector<zitem*> all;
  ~Items() {
    for (zitem* i : all) ideleteitem_impl(&i);
  }
  zitem* line(float x0, float y0, float x1, float y1) {
    zitem* i = newlinexy(x0, y0, x1, y1);
    all.push_back(i);
    return i;
  }
  zitem* bezier(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d) {
    zitem* i = nullptr;
    allocitem(&i, ITEM_BEZIER);
    zbezieritem* z = asbezier(i);
    z->p[0] = a;
    z->p[1] = b;
    z->p[2] = c;
    z->p[3] = d;
    all.push_back(i);
    return i;
  }
  // An arc about the origin from angle a0 through the sweep.
  zitem* arc(float r, float a0, float sweep) {
    zitem* i = newlinexy(0, 0, 0, 0);
    zgeomline& g = asline(i)->geom;
    g.radius = r;
    g.centrex = g.centrey = 0.0f;
    g.startx = r * std::cos(a0);
    g.starty = r * std::sin(a0);
    g.endx = r * std::cos(a0 + sweep);
    g.endy = r * std::sin(a0 + sweep);
    g.sweep = sweep;
    g.length = std::fabs(sweep) * r;
    all.push_back(i);
    return i;
  }
};

zcoord_tag at(const zitem* item, float t) {
  zcurveseg s;
  itemgeom(item, &s);
  zcoord_tag p;
  curvepoint(&s, t, &p);
  return p;
}

// Every entry lies on both items at its two parameters.
void expectonboth(const zitem* a, const zitem* b, const intentry* e, int n) {
  for (int i = 0; i < n; ++i) {
    const zcoord_tag pa = at(a, e[i].t1), pb = at(b, e[i].t2);
    EXPECT_NEAR(pa.x, e[i].x, 0.005f) << i;
    EXPECT_NEAR(pa.y, e[i].y, 0.005f) << i;
    EXPECT_NEAR(pb.x, e[i].x, 0.005f) << i;
    EXPECT_NEAR(pb.y, e[i].y, 0.005f) << i;
  }
}

TEST(ItemIntersect, CrossingLinesGiveTheFractionsOfEachLength) {
  Items it;
  zitem* a = it.line(0, 0, 10, 0);
  zitem* b = it.line(3, -1, 3, 4);
  intentry e[kMaxIntEntries];
  int16_t n = 0;
  intitemsdef(a, b, &n, e);
  ASSERT_EQ(n, 1);
  EXPECT_FLOAT_EQ(e[0].t1, 0.3f);
  EXPECT_FLOAT_EQ(e[0].t2, 0.2f);
  EXPECT_FLOAT_EQ(e[0].x, 3.0f);
  EXPECT_FLOAT_EQ(e[0].y, 0.0f);
}

TEST(ItemIntersect, LineCrossingABezierThreeTimesInOrderAlongTheLine) {
  Items it;
  zitem* curve = it.bezier({0, -1}, {3, 10}, {7, -10}, {10, 1});
  zitem* line = it.line(-1, 0, 11, 0);
  intentry e[kMaxIntEntries];
  int16_t n = 0;
  intitemsdef(line, curve, &n, e);
  ASSERT_EQ(n, 3);
  expectonboth(line, curve, e, n);
  EXPECT_LT(e[0].t1, e[1].t1);
  EXPECT_LT(e[1].t1, e[2].t1);
  // The other way round the entries follow the curve.
  intitemsdef(curve, line, &n, e);
  ASSERT_EQ(n, 3);
  expectonboth(curve, line, e, n);
  EXPECT_LT(e[0].t1, e[1].t1);
  EXPECT_LT(e[1].t1, e[2].t1);
}

TEST(ItemIntersect, TouchingAndOverlappingCurves) {
  Items it;
  // y = 12 t (1 - t) touches y = 3 at its top.
  zitem* hump = it.bezier({0, 0}, {3, 4}, {7, 4}, {10, 0});
  zitem* tangent = it.line(0, 3, 10, 3);
  intentry e[kMaxIntEntries];
  int16_t n = 0;
  intitemsdef(tangent, hump, &n, e);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(e[0].x, 5.0f, 0.01f);
  EXPECT_NEAR(e[0].y, 3.0f, 0.005f);

  // A copy of the curve runs along it: only the ends of the common stretch.
  zitem* same = it.bezier({0, 0}, {3, 4}, {7, 4}, {10, 0});
  intitemsdef(hump, same, &n, e);
  ASSERT_EQ(n, 2);
  EXPECT_NEAR(e[0].t1, 0.0f, 1e-3f);
  EXPECT_NEAR(e[1].t1, 1.0f, 1e-3f);
  EXPECT_NEAR(e[1].x, 10.0f, 0.005f);

  // A line just below the top crosses twice, close together.
  zitem* low = it.line(0, 2.99f, 10, 2.99f);
  intitemsdef(low, hump, &n, e);
  ASSERT_EQ(n, 2);
  expectonboth(low, hump, e, n);
  EXPECT_NEAR(e[0].x + e[1].x, 10.0f, 0.01f);
}

TEST(ItemIntersect, BezierWithArcAndTwoBeziers) {
  Items it;
  zitem* circle = it.arc(5, 0, 2 * kPi);
  zitem* curve = it.bezier({-8, 0}, {-3, 2}, {3, -2}, {8, 0});
  intentry e[kMaxIntEntries];
  int16_t n = 0;
  intitemsdef(curve, circle, &n, e);
  ASSERT_EQ(n, 2);
  expectonboth(curve, circle, e, n);
  EXPECT_LT(e[0].x, 0.0f);
  EXPECT_GT(e[1].x, 0.0f);

  zitem* up = it.bezier({0, 0}, {3, 6}, {6, 6}, {9, 0});
  zitem* down = it.bezier({0, 4}, {3, -2}, {6, -2}, {9, 4});
  intitemsdef(up, down, &n, e);
  ASSERT_EQ(n, 2);
  expectonboth(up, down, e, n);
}

TEST(ItemIntersect, OnlyTheFirstEightEntriesInParameterOrderAreKept) {
  Items it;
  zitem* a = it.line(0, 0, 100, 0);
  zitem* b = it.line(0, 1, 100, 1);
  intentry e[kMaxIntEntries];
  int16_t n = 0;
  zintcontext c{};
  c.itema = a;
  c.itemb = b;
  c.count = &n;
  c.entries = e;
  // Nine points arriving out of order: the one that comes last lies first.
  const float order[9] = {0.9f, 0.2f, 0.8f, 0.4f, 0.6f, 0.3f, 0.7f, 0.5f, 0.1f};
  for (float t : order) addintentry({100 * t, 0}, &c, t, t);
  ASSERT_EQ(n, 8);
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(e[i].t1, 0.1f * float(i + 1)) << i;
  // A point equal to a neighbour's is not a new entry.
  addintentry({10.002f, 0.003f}, &c, 0.1f, 0.1f);
  EXPECT_EQ(n, 8);
  EXPECT_FLOAT_EQ(e[1].t1, 0.2f);
}

TEST(ItemIntersect, ExtendedFirstItemGivesParametersBeyondItsEnds) {
  Items it;
  // A quarter arc of the unit circle; the line cuts the circle at 120 and
  // 240 degrees, both off the arc.
  zitem* quarter = it.arc(1, 0, kPi / 2);
  zitem* line = it.line(-0.5f, -2, -0.5f, 2);
  intentry e[kMaxIntEntries];
  int16_t n = 0;
  intitemsextended(quarter, line, &n, e);
  ASSERT_EQ(n, 2);
  EXPECT_NEAR(e[0].t1, -4.0f / 3.0f, 1e-3f);
  EXPECT_NEAR(e[1].t1, 4.0f / 3.0f, 1e-3f);

  // A straight line reaches across the other item's extent.
  zitem* stub = it.line(0, 0, 1, 0);
  zitem* post = it.line(5, -1, 5, 1);
  intitemsextended(stub, post, &n, e);
  ASSERT_EQ(n, 1);
  EXPECT_NEAR(e[0].t1, 5.0f, 1e-4f);

  // A first item too short to measure against gives nothing.
  zitem* dot = it.line(0, 0, 0.001f, 0);
  intitemsextended(dot, post, &n, e);
  EXPECT_EQ(n, 0);
}

TEST(ItemIntersect, SelectedPointAndConstructionItems) {
  clearmsg();
  Items it;
  zitem* a = it.line(0, 0, 10, 0);
  zitem* far = it.line(0, 5, 10, 5);
  zcoord_tag p{};
  EXPECT_EQ(intitemsel(a, far, 0, &p), 0);
  EXPECT_TRUE(msgis("UILCON"));
  clearmsg();

  // A construction line through (20, -3) at 90 degrees reaches the line
  // when it is stretched across it.
  zitem* con = nullptr;
  allocitem(&con, ITEM_CONLINE);
  it.all.push_back(con);
  zconitem* ci = ascon(con);
  ci->kind = 0;
  ci->point = {7, -30};
  ci->vector = {0, 1};
  EXPECT_EQ(intitemsel(a, con, 0, &p), 1);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(p.x, 7.0f, 1e-4f);
  EXPECT_NEAR(p.y, 0.0f, 1e-4f);

  // The selector picks among the entries along the first item.
  zitem* circle = it.arc(2, 0, 2 * kPi);
  zitem* across = it.line(-5, 0, 5, 0);
  EXPECT_EQ(intitemsel(across, circle, 0, &p), 2);
  EXPECT_NEAR(p.x, -2.0f, 1e-3f);
  EXPECT_EQ(intitemsel(across, circle, 3, &p), 2);
  EXPECT_NEAR(p.x, 2.0f, 1e-3f);
  EXPECT_EQ(intitemsel(across, circle, 9, &p), 2);
  EXPECT_NEAR(p.x, 2.0f, 1e-3f);
}

TEST(ItemIntersect, SplitsAndRoots) {
  float list[8];
  int n = 0;
  quadroots(1.0f, -1.0f, 0.1875f, list, &n);  // roots 0.25 and 0.75
  ASSERT_EQ(n, 2);
  sortsplits(&n, list);
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(list[0], 0.25f);
  EXPECT_FLOAT_EQ(list[1], 0.75f);
  EXPECT_FLOAT_EQ(list[2], 1.0f);
  n = 0;
  quadroots(0.0f, 2.0f, -3.0f, list, &n);  // 1.5 lies outside
  EXPECT_EQ(n, 0);

  // A half circle from 45 degrees turns through 90 and 180 degrees.
  Items it;
  zcurveseg s;
  itemgeom(it.arc(1, kPi / 4, kPi), &s);
  n = 0;
  curvesplits(&s, &n, list);
  ASSERT_EQ(n, 2);
  EXPECT_NEAR(list[0], 0.25f, 1e-5f);
  EXPECT_NEAR(list[1], 0.75f, 1e-5f);
}

}  // namespace
