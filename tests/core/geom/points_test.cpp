/*
 * Checks point, angle and arc helpers on hand-worked geometry, from distances and tolerances up to
 * projections onto arcs and walks along a chain of items. Two local builders make the curves:
 * straight gives lines, marked by a negative radius, and arc gives arcs, whose signed sweep holds
 * the sense. EXPECT_EQ marks results that must come out exactly, while results that carry rounding
 * from pi or trigonometry get a tolerance. Many cases use degenerate input, such as coincident
 * points, tiny lines, an arc's centre or parallel lines, and pin down the defined answer expected
 * there. Items made by allocitem are deleted by the test that made them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/points.h"
#include "core/model/item.h"

namespace {

zgeomline straight(float x0, float y0, float x1, float y1) {
  const float len = pointdistance({x0, y0}, {x1, y1});
  return {len, -1.0f, x0, y0, x1, y1, 0.0f, 0.0f, 0.0f};
}

// Arc about (cx, cy) of radius r from angle a0 through the signed sweep.
zgeomline arc(float cx, float cy, float r, double a0, double sweep) {
  const double a1 = a0 + sweep;
  // The length takes the absolute sweep, so it stays positive for a clockwise arc; only the last
  // field carries the sign.
  return {static_cast<float>(std::fabs(sweep) * r), r,
          static_cast<float>(cx + r * std::cos(a0)), static_cast<float>(cy + r * std::sin(a0)),
          static_cast<float>(cx + r * std::cos(a1)), static_cast<float>(cy + r * std::sin(a1)),
          cx, cy, static_cast<float>(sweep)};
}

}  // namespace

TEST(Points, DistanceRule) {
  struct Case {
    zcoord_tag a, b;
    float expected;
  } cases[] = {
      {{0, 0}, {3, 1e-8f}, 3.0f},      // the tiny y difference is ignored exactly
      {{0, 0}, {3, 4}, 5.0f},
      {{1, 1}, {1, 1}, 0.0f},
      {{-2, 7}, {-2, -3}, 10.0f},      // axis-parallel: exact
      {{0, 0}, {1e-8f, 2}, 2.0f},
  };
  // Both orders are tried because the distance must be symmetric, to the last bit.
  for (const Case& c : cases) {
    EXPECT_EQ(pointdistance(c.a, c.b), c.expected) << c.b.x << "," << c.b.y;
    EXPECT_EQ(pointdistance(c.b, c.a), c.expected);
  }
  EXPECT_TRUE(withindist({0, 0}, {3, 4}, 5.001f));
  EXPECT_FALSE(withindist({0, 0}, {3, 4}, 5.0f));  // limit must exceed the distance
}

TEST(Points, SamePointIsStrictPerAxis) {
  EXPECT_TRUE(samepoint({0, 0}, {0.004f, 0}));
  EXPECT_FALSE(samepoint({0, 0}, {0.005f, 0}));
  EXPECT_FALSE(samepoint({0, 0}, {0.004f, 0.006f}));
  // The tolerance is a box, not a circle: (0.004, -0.004) is about 0.0057 away, yet each axis is
  // under 0.005, so the points are the same.
  EXPECT_TRUE(dsamepoint({0, 0}, {0.004, -0.004}));
  EXPECT_FALSE(dsamepoint({0, 0}, {0.0050001, 0}));
}

TEST(Points, AnglesOfVectors) {
  struct Case {
    double dx, dy;
    float angle;
  } cases[] = {
      {0, 0, 1.5707964f},
      {5e-7, 0, 1.5707964f},  // shorter than 1e-6: no direction
      {1, 0, 0.0f},
      {0, -1, static_cast<float>(3 * 3.14159265358979 / 2)},
      {-1, 0, 3.1415927f},
  };
  for (const Case& c : cases) {
    // The angle starts at -1, which no case expects, so a call that left it unwritten would fail.
    // Angles run upwards from 0: straight down is 3 pi / 2, not -pi / 2.
    float len = -1.0f;
    float ang = -1.0f;
    igetdistangle_impl(c.dx, c.dy, &len, &ang);
    EXPECT_FLOAT_EQ(ang, c.angle) << c.dx << "," << c.dy;
    EXPECT_GE(ang, 0.0f);
  }
  float d = 0.0f;
  float a = 0.0f;
  distangle({1, 1}, {1, 1}, &d, &a);
  EXPECT_EQ(a, 1.5707964f);
  EXPECT_EQ(d, 0.0f);
  double dd = 0.0;
  double da = 0.0;
  ddistangle({0, 0}, {0, 0}, &dd, &da);
  // Without a direction the double version returns the float half pi widened to double, so the
  // comparison must use that value and not the more precise pi / 2.
  EXPECT_EQ(da, static_cast<double>(1.5707964f));
  ddistangle({0, 0}, {0, -1}, &dd, &da);
  EXPECT_DOUBLE_EQ(da, 1.5 * 3.14159265358979323846);
}

TEST(Points, NormAngle) {
  // The range is open at -pi and closed at +pi, so a half turn has one form only.
  EXPECT_EQ(normangle(-3.1415927f), 3.1415927f);
  EXPECT_EQ(normangle(3.1415927f), 3.1415927f);
  EXPECT_FLOAT_EQ(normangle(3 * 3.1415927f / 2), -1.5707964f);
  // Whole turns are taken off with the float 2 pi, so they leave a trace.
  EXPECT_NEAR(normangle(0.5 + 4 * 3.14159265358979), 0.5f, 1e-6f);
  // The float 2 pi is about 1.7e-7 too large; taking it off three times shifts the result by about
  // 5.2e-7, still within the 1e-6 allowed.
  EXPECT_NEAR(normangle(-0.5 - 6 * 3.14159265358979), -0.5f, 1e-6f);
  // The double twin keeps values between the exact pi and the float pi.
  const double between = (3.14159265358979323846 + static_cast<double>(3.1415927f)) / 2;
  // The upper edge is thus the float pi, while the next check shows that the exact -pi already
  // wraps to the positive side.
  EXPECT_EQ(dnormangle(between), between);
  EXPECT_DOUBLE_EQ(dnormangle(-3.14159265358979323846), 3.14159265358979323846);
}

TEST(Points, SameAngleAndSnap) {
  // Angles are compared round the circle, so a value just under 2 pi equals 0.
  EXPECT_TRUE(sameangle(0.0f, 6.2831855f - 5e-6f));
  EXPECT_TRUE(sameangle(1.0f, 1.0f + 9e-6f));
  EXPECT_FALSE(sameangle(1.0f, 1.0f + 2e-5f));
  // Degrees have a much coarser tolerance: 0.05 apart across 360 still matches, 0.2 does not.
  EXPECT_TRUE(sameangledeg(359.95f, 0.0f));
  EXPECT_FALSE(sameangledeg(10.0f, 10.2f));

  // A component within about 1e-5 of zero becomes 0 and the other becomes 1 with its sign kept,
  // whatever its size: -0.3 turns into -1. Other vectors must come back unchanged.
  struct Case {
    float x, y, ex, ey;
  } cases[] = {
      {5e-6f, -0.3f, 0.0f, -1.0f},
      {5e-6f, 8e-6f, 0.0f, 1.0f},   // x is tested first
      {-0.7f, -9e-6f, -1.0f, 0.0f},
      {0.6f, 0.8f, 0.6f, 0.8f},
  };
  for (const Case& c : cases) {
    float x = c.x;
    float y = c.y;
    snapaxisvec(&x, &y);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
  }
}

TEST(Points, VectorsAndOffsets) {
  zcoord_tag u;
  float d = 0.0f;
  unitvecdist({1, 1}, {4, 5}, &u, &d);
  EXPECT_EQ(d, 5.0f);
  EXPECT_FLOAT_EQ(u.x, 0.6f);
  EXPECT_FLOAT_EQ(u.y, 0.8f);
  // Points 0.003 apart are too close to give a direction, so the vector is zero and callers cannot
  // rely on unit length. The double version does the same at 0.001.
  unitvecdist({1, 1}, {1.003f, 1}, &u, &d);
  EXPECT_EQ(u.x, 0.0f);
  EXPECT_EQ(u.y, 0.0f);
  zdcoord_tag du;
  double dd = 0.0;
  dunitvecdist({0, 0}, {0.001, 0}, &du, &dd);
  EXPECT_EQ(du.x, 0.0);

  // The cross product is positive when the second vector lies to the left of the first.
  EXPECT_EQ(icross_prod_impl({1, 0}, {0, 1}), 1.0f);
  EXPECT_EQ(dotprod({1, 2}, {3, 4}), 11.0f);
  zcoord_tag p;
  // The vector (0, 1) times 2.5 is added to (1, 1), giving (1, 3.5).
  pointbyvec({1, 1}, 0.0f, 1.0f, 2.5f, &p);
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, 3.5f);
  icoordbyang_impl({0, 0}, 2.0f, 1.5707964f, &p);
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
}

TEST(Points, PointOnLineAndArc) {
  zcoord_tag p;
  const zgeomline l = straight(0, 0, 10, 0);
  ipointonline_impl(&l, 12.0f, &p);  // not clamped
  EXPECT_EQ(p.x, 12.0f);
  const zgeomline z = straight(3, 3, 3, 3);
  ipointonline_impl(&z, 1.0f, &p);  // no direction: the start, not NaN
  EXPECT_EQ(p.x, 3.0f);
  EXPECT_EQ(p.y, 3.0f);

  const double pi = 3.14159265358979;
  // Positions are lengths along the curve, not angles: pi / 2 on radius 2 turns by pi / 4, which
  // is the point (sqrt 2, sqrt 2).
  const zgeomline ccw = arc(0, 0, 2, 0, pi / 2);
  ipointonline_impl(&ccw, static_cast<float>(pi / 2), &p);  // a quarter of the way round
  EXPECT_NEAR(p.x, std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(p.y, std::sqrt(2.0f), 1e-5f);
  const zgeomline cw = arc(0, 0, 2, pi / 2, -pi / 2);
  // The length pi covers the whole quarter turn on radius 2, so the clockwise arc from (0, 2) is
  // followed to its end at (2, 0).
  ipointonline_impl(&cw, static_cast<float>(pi), &p);
  EXPECT_NEAR(p.x, 2.0f, 1e-5f);
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
}

TEST(Points, Projection) {
  zcoord_tag n;
  float pos = 0.0f;
  float sd = 0.0f;
  const zgeomline l = straight(0, 0, 10, 0);
  iprojpoint_impl({4, 3}, &l, &n, &pos, &sd);
  EXPECT_EQ(pos, 4.0f);
  EXPECT_EQ(sd, 3.0f);  // left of the direction
  // The foot is not clamped to the line: a point behind the start gets a negative position.
  iprojpoint_impl({-2, -1}, &l, &n, &pos, &sd);
  EXPECT_EQ(pos, -2.0f);
  EXPECT_EQ(sd, -1.0f);
  EXPECT_EQ(n.x, -2.0f);

  const zgeomline shortl = straight(1, 1, 1.002f, 1);
  iprojpoint_impl({1, 4}, &shortl, &n, &pos, &sd);
  EXPECT_EQ(pos, 0.0f);
  EXPECT_EQ(sd, 3.0f);
  EXPECT_EQ(n.x, 1.0f);

  const double pi = 3.14159265358979;
  const zgeomline q = arc(0, 0, 1, 0, pi / 2);
  iprojpoint_impl({0, 2}, &q, &n, &pos, &sd);
  EXPECT_NEAR(pos, pi / 2, 1e-5);
  // On an arc the signed distance is the distance from the centre less the radius: 2 - 1 = 1 here,
  // and 0 - 1 = -1 for the centre at the end of this test. It is not the left-of-travel sign used
  // for lines.
  EXPECT_NEAR(sd, 1.0f, 1e-6f);
  EXPECT_NEAR(n.y, 1.0f, 1e-6f);
  // Far side of the circle, past the end, nearer the start going backwards.
  iprojpoint_impl({0.5f, -0.5f}, &q, &n, &pos, &sd);
  // The point lies at -pi / 4, which is pi / 4 before the start but 5 pi / 4 past the end, so the
  // position is counted backwards.
  EXPECT_NEAR(pos, -pi / 4, 1e-5);
  // Past the end but nearer the end: stays positive.
  iprojpoint_impl({-1, 0.2f}, &q, &n, &pos, &sd);
  // The angle here is about 2.94, some 1.37 past the end at pi / 2, while the start is still about
  // 3.34 further on.
  EXPECT_GT(pos, q.length);
  // A clockwise arc counts positions along its own sense.
  const zgeomline c = arc(0, 0, 1, pi / 2, -pi / 2);
  iprojpoint_impl({1, 1}, &c, &n, &pos, &sd);
  EXPECT_NEAR(pos, pi / 4, 1e-5);
  // The centre itself: start, position 0.
  iprojpoint_impl({0, 0}, &c, &n, &pos, &sd);
  EXPECT_EQ(pos, 0.0f);
  EXPECT_EQ(sd, -1.0f);
}

TEST(Points, ArcAngles) {
  const double pi = 3.14159265358979;
  zgeomline a = arc(0, 0, 5, 0, pi / 2);
  // The nonsense sweep shows that the old value is not used: the angle comes from the ends and the
  // centre, and the first argument picks the sense. The same ends give pi / 2 one way and -3 pi /
  // 2 the other.
  a.sweep = 99.0f;
  calcarcangles(1.0f, &a);
  EXPECT_NEAR(a.sweep, pi / 2, 1e-6);
  calcarcangles(-1.0f, &a);
  EXPECT_NEAR(a.sweep, -3 * pi / 2, 1e-5);
  // Ends within a Manhattan distance of 0.005: sweep 0, not 2 pi.
  a.endx = a.startx + 0.002f;
  a.endy = a.starty + 0.002f;
  calcarcangles(1.0f, &a);
  EXPECT_EQ(a.sweep, 0.0f);

  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  // A reference into the item, so the results of refitarc are read through it directly.
  zgeomline& g = asline(item)->geom;
  g = arc(1, 1, 2, 0, -pi / 2);
  g.radius = 7.0f;  // stale values are recomputed
  g.length = 0.0f;
  refitarc(item);
  EXPECT_FLOAT_EQ(g.radius, 2.0f);
  EXPECT_NEAR(g.sweep, -pi / 2, 1e-6);
  EXPECT_NEAR(g.length, pi, 1e-5);
  // Keeps the old sense: a positive sweep stays positive going the long way.
  g.sweep = 0.1f;
  refitarc(item);
  EXPECT_NEAR(g.sweep, 3 * pi / 2, 1e-5);
  ideleteitem_impl(&item);
}

TEST(Points, TangentApexAndLineIntersect) {
  zcoord_tag p;
  const zgeomline l = straight(2, 3, 8, 3);
  tangentapex(&l, &p);
  EXPECT_EQ(p.x, 2.0f);
  EXPECT_EQ(p.y, 3.0f);
  const double pi = 3.14159265358979;
  const zgeomline q = arc(0, 0, 1, 0, pi / 2);
  tangentapex(&q, &p);
  // The apex is where the tangents at the two ends meet: x = 1 from (1, 0) and y = 1 from (0, 1).
  // For a half circle they are parallel.
  EXPECT_NEAR(p.x, 1.0f, 1e-5f);
  EXPECT_NEAR(p.y, 1.0f, 1e-5f);
  const zgeomline cw = arc(0, 0, 1, pi / 2, -pi / 2);
  tangentapex(&cw, &p);
  EXPECT_NEAR(p.x, 1.0f, 1e-5f);
  EXPECT_NEAR(p.y, 1.0f, 1e-5f);
  const zgeomline half = arc(0, 0, 1, 0, pi);
  tangentapex(&half, &p);  // no finite apex: a finite answer all the same
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

  // Order p0, q0, p1, q1.
  const zcoord_tag pts[4] = {{0, 0}, {5, -1}, {10, 0}, {5, 1}};
  lineintersect(pts, &p);
  EXPECT_EQ(p.x, 5.0f);
  EXPECT_EQ(p.y, 0.0f);
  // Here p lies on y = 0 and q on y = 1, so they never cross and (0, 0) is the answer.
  const zcoord_tag par[4] = {{0, 0}, {0, 1}, {10, 0}, {10, 1}};
  lineintersect(par, &p);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
}

TEST(Points, ItemEndsAndLabelPoints) {
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  asline(line)->geom = straight(0, 0, 10, 0);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ztextitem* t = astext(text);
  t->cell = {10.0f, 0.0f, 0.0f, 100.0f, 50.0f, 60.0f, 12.0f};
  t->justify = 4;  // centre
  zitem* bez = nullptr;
  allocitem(&bez, ITEM_BEZIER);
  asbezier(bez)->p[0] = {20, 0};
  asbezier(bez)->p[3] = {30, 5};
  zitem* con = nullptr;
  allocitem(&con, ITEM_CONLINE);

  zcoord_tag s{-7, -7};
  zcoord_tag e{-7, -7};
  // The return value tells whether the kind has ends. The two calls returning 0 must leave s and e
  // as the Bezier set them.
  EXPECT_EQ(itemendpts(bez, &s, &e), 1);
  EXPECT_EQ(e.y, 5.0f);
  EXPECT_EQ(itemendpts(text, &s, &e), 0);
  EXPECT_EQ(itemendpts(con, &s, &e), 0);
  EXPECT_EQ(s.x, 20.0f);  // untouched by the kinds without ends

  line->next = bez;
  // The start comes from the first item and the end from the last one reached through next.
  listendpoints(line, &s, &e);
  EXPECT_EQ(s.x, 0.0f);
  EXPECT_EQ(e.x, 30.0f);
  bez->next = text;
  listendpoints(line, &s, &e);
  EXPECT_EQ(e.x, 100.0f);  // a text counts by its anchor
  bez->next = nullptr;
  line->next = nullptr;

  // m = 3 - 30 = -27, r = 6 - 9 = -3.
  itemlabelpoints(text, &s, &e);
  // The anchor (100, 50) moved by m and r gives (73, 47). The width 54 is twice 27, so the box is
  // centred on the anchor in x.
  EXPECT_FLOAT_EQ(s.x, 73.0f);
  EXPECT_FLOAT_EQ(s.y, 47.0f);
  EXPECT_FLOAT_EQ(e.x, 73.0f + 54.0f);
  EXPECT_FLOAT_EQ(e.y, 47.0f + 4.0f);
  itemlabelpoints(line, &s, &e);
  EXPECT_EQ(e.x, 10.0f);

  ideleteitem_impl(&line);
  ideleteitem_impl(&text);
  ideleteitem_impl(&bez);
  ideleteitem_impl(&con);
}

TEST(Points, PointAlongOffsetChain) {
  zitem* a = nullptr;
  allocitem(&a, ITEM_LINE);
  asline(a)->geom = straight(0, 0, 10, 0);
  zitem* b = nullptr;
  allocitem(&b, ITEM_LINE);
  const double pi = 3.14159265358979;
  // The arc starts at (10, 0), where the line ends, and heads the same way, so the chain is smooth
  // there.
  asline(b)->geom = arc(10, 5, 5, -pi / 2, pi / 2);  // turns left up to (15, 5)
  a->next = b;
  zcoord_tag p;
  pointalongoffset(a, &p, 4.0f, 1.0f);
  EXPECT_FLOAT_EQ(p.x, 4.0f);
  EXPECT_FLOAT_EQ(p.y, 1.0f);  // positive offset: to the left
  // The distance is the length of both items together, so the walk passes the line's 10 and ends
  // at (15, 5); the offset then moves it 1 towards the centre.
  pointalongoffset(a, &p, static_cast<float>(10 + 5 * pi / 2), 1.0f);
  EXPECT_NEAR(p.x, 14.0f, 1e-4f);  // left of a counter-clockwise arc is inward
  EXPECT_NEAR(p.y, 5.0f, 1e-4f);
  ideleteitem_impl(&b);
  ideleteitem_impl(&a);
}
