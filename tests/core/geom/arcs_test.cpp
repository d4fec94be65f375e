#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/arcs.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.1415927f;

TEST(Arcs, ThreePoints) {
  zcoord_tag p1{0, 0}, p2{1, 1}, p3{2, 0};
  zgeomline g{};
  arc3points(&p1, &p2, &p3, &g);
  EXPECT_NEAR(g.centrex, 1.0f, 1e-6);
  EXPECT_NEAR(g.centrey, 0.0f, 1e-6);
  EXPECT_NEAR(g.radius, 1.0f, 1e-6);
  EXPECT_NEAR(g.sweep, -kPi, 1e-6);
  EXPECT_NEAR(g.length, kPi, 1e-5);
  // Counter-clockwise through a point below: positive sweep.
  zcoord_tag below{1, -1};
  arc3points(&p1, &below, &p3, &g);
  EXPECT_NEAR(g.sweep, kPi, 1e-6);
  // A minor arc: centre on the far side of the chord from the middle point.
  zcoord_tag mid{1, 0.2f};
  arc3points(&p1, &mid, &p3, &g);
  float r = (1 + 0.04f) / 0.4f;
  EXPECT_NEAR(g.radius, r, 1e-4);
  EXPECT_NEAR(g.centrey, 0.2f - r, 1e-4);
  EXPECT_LT(g.sweep, 0.0f);
}

TEST(Arcs, ThreePointsDegenerate) {
  zgeomline g{};
  zcoord_tag a{0, 0}, b{1, 0}, c{2, 0};
  arc3points(&a, &b, &c, &g);
  EXPECT_LT(g.radius, 0.0f);
  EXPECT_FLOAT_EQ(g.length, 2.0f);
  // P3 = P1 with P2 elsewhere: the circle on the diameter P1 P2.
  zcoord_tag d{0, 4};
  arc3points(&a, &d, &a, &g);
  EXPECT_FLOAT_EQ(g.radius, 2.0f);
  EXPECT_FLOAT_EQ(g.centrex, 0.0f);
  EXPECT_FLOAT_EQ(g.centrey, 2.0f);
  EXPECT_NEAR(g.length, 4 * kPi, 1e-5);
}

TEST(Arcs, Bulge) {
  zcoord_tag p1{0, 0}, p2{1, 1}, p3{2, 0};
  zgeomline g{};
  bulgearc(&p1, &p2, &p3, 0.5f, &g);
  EXPECT_NEAR(g.sweep, -kPi / 2, 1e-6);
  EXPECT_NEAR(g.radius, std::sqrt(2.0f), 1e-5);
  EXPECT_NEAR(g.centrex, 1.0f, 1e-5);
  EXPECT_NEAR(g.centrey, -1.0f, 1e-5);
  // Unflattened, the half turn is kept as an arc (cos 0 >= -0.1).
  bulgearc(&p1, &p2, &p3, 0.0f, &g);
  EXPECT_NEAR(g.sweep, -kPi, 1e-6);
  // A sharp turn back is no arc.
  zcoord_tag q{1, 0.05f};
  zcoord_tag back{0.1f, 0.0f};
  bulgearc(&p1, &q, &back, 0.0f, &g);
  EXPECT_LT(g.radius, 0.0f);
}

TEST(Arcs, CappedThreePoints) {
  zlineitem* l = newlinexy(0, 0, 1, 0);
  zcoord_tag p1{0, 0}, p2{2, 0};
  struct {
    zcoord_tag q;
    bool arc;
    float sweep;
  } cases[] = {
      {{1, 1}, true, -kPi},         // half circle, clockwise above
      {{1, -1}, true, kPi},         // counter-clockwise below
      {{1, 0.4142136f}, true, -kPi / 2},
      {{1, 3.0f}, false, 0},        // over three quarters: straight
      {{1, 0.001f}, false, 0},      // degenerate triangle
      {{3, 0}, false, 0},           // collinear
  };
  for (auto& c : cases) {
    arc3pointscapped(&p1, &p2, &c.q, l);
    EXPECT_EQ(l->geom.radius >= 0, c.arc) << c.q.y;
    if (c.arc && c.sweep != 0) {
      EXPECT_NEAR(l->geom.sweep, c.sweep, 1e-4) << c.q.y;
    }
    if (!c.arc) {
      EXPECT_FLOAT_EQ(l->geom.length, 2.0f);
    }
  }
  zcoord_tag near{0.05f, 0}, q{0.02f, 0.02f};
  arc3pointscapped(&p1, &near, &q, l);
  EXPECT_LT(l->geom.radius, 0.0f);  // chord under 0.1
  zitem* it = l;
  ideleteitem_impl(&it);
}

TEST(Arcs, SplitLineItem) {
  zitem* list = newlinexy(0, 0, 10, 0);
  zitem* tail = newlinexy(10, 0, 10, 5);
  list->next = tail;
  zcoord_tag p{4, 0};
  splitlineitem(list, &p);
  ASSERT_NE(list->next, tail);
  EXPECT_EQ(list->next->next, tail);
  EXPECT_FLOAT_EQ(asline(list)->geom.length, 4.0f);
  EXPECT_FLOAT_EQ(asline(list->next)->geom.startx, 4.0f);
  EXPECT_FLOAT_EQ(asline(list->next)->geom.length, 6.0f);
  idelitemlist_impl(&list);
}

TEST(Arcs, CutLineByBox) {
  zcoord_tag z{5, 0}, u{1, 0};
  zgeomline pieces[5];
  struct {
    zgeomline line;
    int count;
  } cases[] = {
      {{}, 2},  // through the middle
      {{}, 0},  // inside
      {{}, 1},  // outside
  };
  zcoord_tag a{0, 0}, b{10, 0}, c{4.5f, 0.1f}, d{5.5f, 0.1f}, e{0, 3}, f{10, 3};
  makegeomline(&a, &b, &cases[0].line);
  makegeomline(&c, &d, &cases[1].line);
  makegeomline(&e, &f, &cases[2].line);
  for (auto& k : cases) {
    EXPECT_EQ(cutgeomlinebybox(&k.line, &z, 2.0f, 1.0f, &u, pieces), k.count);
  }
  ASSERT_EQ(cutgeomlinebybox(&cases[0].line, &z, 2.0f, 1.0f, &u, pieces), 2);
  EXPECT_FLOAT_EQ(pieces[0].startx, 0.0f);
  EXPECT_NEAR(pieces[0].endx, 4.0f, 1e-5);
  EXPECT_NEAR(pieces[1].startx, 6.0f, 1e-5);
  EXPECT_FLOAT_EQ(pieces[1].endx, 10.0f);
  ASSERT_EQ(cutgeomlinebybox(&cases[2].line, &z, 2.0f, 1.0f, &u, pieces), 1);
  EXPECT_FLOAT_EQ(pieces[0].length, 10.0f);
  EXPECT_FLOAT_EQ(pieces[1].length, 10.0f);  // the one piece again
}

TEST(Arcs, CutArcByRotatedBox) {
  // A full circle of radius 5 (starting on the right) cut by a box across its
  // left side, turned by 90 degrees: two arc pieces that leave the gap out.
  zgeomline g{};
  circlegeomline(&g, 0, 0, 5);
  zcoord_tag z{-5, 0}, u{0, 1};
  zgeomline pieces[5];
  int n = cutgeomlinebybox(&g, &z, 2.0f, 2.0f, &u, pieces);
  ASSERT_EQ(n, 2);
  float total = pieces[0].length + pieces[1].length;
  // The box spans y in [-1, 1] where it crosses the circle.
  float gap = 2 * 5 * std::asin(1.0f / 5.0f);
  EXPECT_NEAR(total, 2 * kPi * 5 - gap, 1e-3);
  EXPECT_GT(pieces[0].sweep, 0.0f);
  EXPECT_NEAR(pieces[0].endy, 1.0f, 1e-4);
  EXPECT_NEAR(pieces[1].starty, -1.0f, 1e-4);
  // The same box across the start of the circle leaves one piece.
  z = {5, 0};
  EXPECT_EQ(cutgeomlinebybox(&g, &z, 2.0f, 2.0f, &u, pieces), 1);
  EXPECT_NEAR(pieces[0].length, 2 * kPi * 5 - gap, 1e-3);
}

TEST(Arcs, RadiusOfTheArcTouchingALineThroughAPoint) {
  // The line is the x axis through the origin, touched at the foot (10, 0)
  // of P3; the sign is + for a centre right of the line or a tiny circle.
  struct Case {
    float p2x, p2y, expected;
  } cases[] = {
      {10, 4, -2},       // centre (10, 2), left of the line
      {14, 4, -4},       // beyond the foot
      {14, -4, 4},       // centre right of the line
      {10.2f, 0.2f, 0.2f},  // centre within 0.5 of the line
      {6, 3, -1.5f},     // between P1 and the foot: half the distance to the line
  };
  for (const Case& k : cases) {
    clearmsg();
    float r = 0;
    scatptradius(zcoord_tag{0, 0}, zcoord_tag{k.p2x, k.p2y}, 0.0f, zcoord_tag{10, 5}, &r);
    EXPECT_TRUE(msgok()) << k.p2x << "," << k.p2y;
    EXPECT_NEAR(r, k.expected, 1e-4) << k.p2x << "," << k.p2y;
  }
  // Turned by 90 degrees the same figure gives the same radius.
  float r = 0;
  scatptradius(zcoord_tag{0, 0}, zcoord_tag{-4, 14}, kPi / 2, zcoord_tag{-5, 10}, &r);
  EXPECT_NEAR(r, -4.0f, 1e-4);
  // A point on the line makes no circle.
  clearmsg();
  scatptradius(zcoord_tag{0, 0}, zcoord_tag{20, 0}, 0.0f, zcoord_tag{10, 5}, &r);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UIDIVZ");
  EXPECT_EQ(r, 0.0f);
  clearmsg();
}

}  // namespace
