// Arcs under sheared and unevenly scaled transforms come out as cubics that
// stay within the chord tolerance of the true ellipse, end where the mapped
// arc ends, and a straight item stays one mapped line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/geom/curves.h"
#include "core/geom/curveconv.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/itemlist.h"

namespace {

zitem* arcitem(float cx, float cy, float r, float a0, float sweep) {
  zcoord_tag o{cx, cy};
  zitem* it = newlineitem(&o, &o);
  zgeomline& g = asline(it)->geom;
  g.radius = r;
  g.centrex = cx;
  g.centrey = cy;
  g.startx = cx + r * std::cos(a0);
  g.starty = cy + r * std::sin(a0);
  g.endx = cx + r * std::cos(a0 + sweep);
  g.endy = cy + r * std::sin(a0 + sweep);
  g.sweep = sweep;
  g.length = std::fabs(sweep) * r;
  return it;
}

zcoord_tag map(const ztransform_tag& t, zcoord_tag p) {
  return {t.tx + t.m11 * p.x + t.m12 * p.y, t.ty + t.m21 * p.x + t.m22 * p.y};
}

// A bound on the distance from q to the image of the circle: q taken back
// through the map, its distance from the circle, times the map's largest
// stretch.
double distancetoellipse(const ztransform_tag& t, zcoord_tag c, double r, zcoord_tag q) {
  const double a = t.m11, b = t.m12, cc = t.m21, d = t.m22, det = a * d - b * cc;
  const double x = q.x - t.tx, y = q.y - t.ty;
  const double px = (d * x - b * y) / det, py = (-cc * x + a * y) / det;
  const double s = a * a + b * b + cc * cc + d * d;
  const double stretch = std::sqrt((s + std::sqrt(std::max(0.0, s * s - 4 * det * det))) / 2);
  return std::fabs(std::hypot(px - c.x, py - c.y) - r) * stretch;
}

TEST(ArcUnderAffine, CubicsStayWithinTheToleranceOfTheMappedArc) {
  const struct {
    ztransform_tag t;
    float tolerance, sweep;
    int pieces;  // at least
  } cases[] = {
      {{5, -3, 1, 0.5f, 0, 1}, 0.0508f, 4.7123890f, 3},   // shear, three quarters of a turn
      {{0, 0, 3, 0, 0, 0.5f}, 0.0508f, 6.2831853f, 4},    // uneven scale, whole circle
      {{1, 1, 2, 1.2f, -0.7f, 1.5f}, 0.001f, -2.0f, 2},   // any map, clockwise, tight
      {{0, 0, 1, 0.25f, 0, 1}, 0.2f, 1.0f, 1},            // coarse text tolerance
  };
  for (const auto& c : cases) {
    clearmsg();
    const zcoord_tag centre{2, 3};
    zitem* arc = arcitem(centre.x, centre.y, 10, 0.3f, c.sweep);
    zitem* out = nullptr;
    arcunderaffine(&c.t, arc, c.tolerance, &out);
    ASSERT_TRUE(msgok());
    ASSERT_NE(out, nullptr);
    int n = 0;
    zcoord_tag previous = map(c.t, {asline(arc)->geom.startx, asline(arc)->geom.starty});
    for (zitem* b = out; b != nullptr; b = b->next, ++n) {
      ASSERT_EQ(b->type, ITEM_BEZIER);
      const zbezieritem* z = asbezier(b);
      EXPECT_NEAR(z->p[0].x, previous.x, 1e-3);
      EXPECT_NEAR(z->p[0].y, previous.y, 1e-3);
      previous = z->p[3];
      zcoord_tag pts[17];
      iBezierPoints_impl(b, 16, pts);
      for (const zcoord_tag& p : pts) EXPECT_LE(distancetoellipse(c.t, centre, 10, p), c.tolerance * 1.05) << n;
    }
    const zcoord_tag end = map(c.t, {asline(arc)->geom.endx, asline(arc)->geom.endy});
    EXPECT_NEAR(previous.x, end.x, 1e-3);
    EXPECT_NEAR(previous.y, end.y, 1e-3);
    EXPECT_GE(n, c.pieces);
    EXPECT_LE(n, 64);
    idelitemlist_impl(&out);
    idelitemlist_impl(&arc);
  }
}

TEST(ArcUnderAffine, StraightItemsStayOneMappedLine) {
  clearmsg();
  zitem* line = newlinexy(0, 0, 10, 0);
  const ztransform_tag shear{1, 2, 1, 0.5f, 0, 2};
  zitem* out = nullptr;
  arcunderaffine(&shear, line, 0.0508f, &out);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->next, nullptr);
  ASSERT_EQ(out->type, ITEM_LINE);
  EXPECT_FLOAT_EQ(asline(out)->geom.endx, 11);
  EXPECT_FLOAT_EQ(asline(out)->geom.endy, 2);
  idelitemlist_impl(&out);
  idelitemlist_impl(&line);
}

}  // namespace
