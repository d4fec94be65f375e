// Extents and the box tests of lines, arcs and construction lines.
#include "core/model/extent.h"

#include <gtest/gtest.h>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"

namespace {

// Order is x from, x to, y from, y to, not two corner points.
zsize_tag box(float x0, float x1, float y0, float y1) { return {x0, x1, y0, y1}; }

// Exact match, while close below allows a small distance on each side.
bool same(const zsize_tag& a, const zsize_tag& b) { return extentsequal(&a, &b); }
bool close(const zsize_tag& a, const zsize_tag& b) { return extentsnear(&a, &b); }

zsize_tag empty() {
  zsize_tag e;
  clearextent(&e);
  return e;
}

// Arc about the origin of radius r from angle a0 sweeping s.
zgeomline arc(float r, float a0, float s) {
  // The zeroed record leaves the centre at the origin. The casts treat startx and the field after
  // it as one point, so starty must directly follow startx. Sweep keeps its sign, length does not.
  zgeomline g{};
  g.radius = r;
  icoordbyang_impl({0, 0}, r, a0, reinterpret_cast<zcoord_tag*>(&g.startx));
  icoordbyang_impl({0, 0}, r, a0 + s, reinterpret_cast<zcoord_tag*>(&g.endx));
  g.sweep = s;
  g.length = r * (s < 0 ? -s : s);
  return g;
}

zgeomline segment(float x0, float y0, float x1, float y1) {
  zgeomline g{};
  // A negative radius marks a straight line.
  g.radius = -1;
  g.startx = x0;
  g.starty = y0;
  g.endx = x1;
  g.endy = y1;
  g.length = pointdistance({x0, y0}, {x1, y1});
  return g;
}

TEST(Extent, EmptyRules) {
  zsize_tag e = empty();
  // Minimum above maximum marks an empty extent, and a first point then replaces both limits.
  EXPECT_EQ(e.xmin, 1e11f);
  EXPECT_EQ(e.xmax, -1e11f);
  EXPECT_TRUE(isextentempty(&e));

  // Union: an empty source changes nothing; an empty destination takes the source.
  zsize_tag d = box(0, 1, 0, 1);
  unionextent(&e, &d);
  EXPECT_TRUE(same(d, box(0, 1, 0, 1)));
  unionextent(&d, &e);
  EXPECT_TRUE(extentsequal(&e, &d));

  zsize_tag p = empty();
  addpointtoextent({2, 3}, &p);
  // One point gives a box of no area that still is not empty.
  EXPECT_TRUE(same(p, box(2, 2, 3, 3)));
  EXPECT_FALSE(isextentempty(&p));
  EXPECT_TRUE(extenthasnoarea(&p));

  const zsize_tag none = empty();
  EXPECT_FALSE(extentsoverlap(&none, &d));
  EXPECT_FALSE(extentsoverlap(&d, &none));
  // Sharing an edge is not overlapping.
  const zsize_tag right = box(1, 2, 0, 1);
  EXPECT_FALSE(extentsoverlap(&d, &right));
  const zsize_tag into = box(0.999f, 2, 0, 1);
  EXPECT_TRUE(extentsoverlap(&d, &into));
}

TEST(Extent, TransformsPassUnsetExtentsThrough) {
  ztransform_tag t;
  rotscaleabout({5, 5}, &t, 1.0f, 3.0f);
  // xmin alone marks the extent as unset here: xmax is an ordinary -7, yet the box must come out
  // unturned and unscaled.
  for (float xmin : {1e10f, 1e11f}) {
    const zsize_tag e = box(xmin, -7, 3, 4);
    zsize_tag out;
    itransextent_impl(&t, &e, &out);
    EXPECT_TRUE(extentsequal(&out, &e));
    transextentbyview(&t, &e, &out);
    EXPECT_TRUE(extentsequal(&out, &e));
  }
  // A quarter turn about the origin, and back through the inverse.
  rottransdeg(90, &t);
  zsize_tag e = box(1, 2, 0, 1);
  // (x, y) goes to (-y, x), so x 1..2 and y 0..1 become x -1..0 and y 1..2.
  itransextent_impl(&t, &e, &e);  // source and destination may be one record
  EXPECT_NEAR(e.xmin, -1.0f, 1e-6f);
  EXPECT_NEAR(e.xmax, 0.0f, 1e-6f);
  EXPECT_NEAR(e.ymin, 1.0f, 1e-6f);
  EXPECT_NEAR(e.ymax, 2.0f, 1e-6f);
  transextentbyview(&t, &e, &e);
  EXPECT_TRUE(close(e, box(1, 2, 0, 1)));
}

TEST(Extent, NearAndExpand) {
  const zsize_tag a = box(0, 1, 0, 1);
  // The tolerance is 0.005 and includes its limit; 0.0051 is already too far.
  const zsize_tag b = box(0.005f, 1, 0, 1);
  const zsize_tag c = box(0.0051f, 1, 0, 1);
  EXPECT_TRUE(extentsnear(&a, &b));
  EXPECT_FALSE(extentsnear(&a, &c));
  zsize_tag g;
  expandextent(&a, 0.5f, &g);
  EXPECT_TRUE(same(g, box(-0.5f, 1.5f, -0.5f, 1.5f)));
  expandextent(&g, -0.5f, &g);
  EXPECT_TRUE(extentsequal(&g, &a));
}

TEST(Extent, ArcExtents) {
  struct Case {
    const char* name;
    zgeomline g;
    zsize_tag want;
  };
  // Ends alone do not give the box: the half circle from (0, 1) to (0, -1) reaches x = -1 in
  // between, and the full circle starts and ends at one point. The sign of the sweep picks the
  // side: clockwise with radius 2 the arc passes (2, 0).
  const Case cases[] = {
      {"quarter", arc(1, 0, HALFPI_F), box(0, 1, 0, 1)},
      {"half from pi/2", arc(1, HALFPI_F, PI_F), box(-1, 0, -1, 1)},
      {"full circle", arc(1, 0, TWOPI_F), box(-1, 1, -1, 1)},
      {"clockwise quarter", arc(1, HALFPI_F, -HALFPI_F), box(0, 1, 0, 1)},
      {"clockwise through pi", arc(2, HALFPI_F, -PI_F), box(0, 2, -2, 2)},
      {"straight", segment(3, 1, -2, 4), box(-2, 3, 1, 4)},
  };
  for (const Case& c : cases) {
    zsize_tag e;
    segmentextent(&c.g, &e);
    EXPECT_TRUE(extentsnear(&e, &c.want))
        << c.name << ": " << e.xmin << " " << e.xmax << " " << e.ymin << " " << e.ymax;
  }
  // The exact result of the quarter arc.
  zgeomline q{};
  q.radius = 1;
  // The ends are written out rather than computed from angles, so no rounding enters them and the
  // exact comparison can hold.
  q.startx = 1;
  q.endy = 1;
  q.sweep = HALFPI_F;
  q.length = HALFPI_F;
  zsize_tag e;
  segmentextent(&q, &e);
  EXPECT_TRUE(same(e, box(0, 1, 0, 1)));
}

TEST(Extent, LinesAndArcsAgainstABox) {
  const zsize_tag b = box(0, 10, 0, 10);
  struct Case {
    const char* name;
    zgeomline g;
    bool meets;
  };
  zgeomline tiny = segment(10.001f, 5, 10.003f, 5);
  // The diagonals tell a real test from comparing boxes: x + y = 22 misses the corner (10, 10)
  // though its box overlaps, while x + y = 20 touches it and counts. The arc of radius 20 goes
  // round the farthest corner, 14.14 away, without meeting the box.
  const Case cases[] = {
      {"crossing", segment(-5, 5, 15, 5), true},
      {"inside", segment(1, 1, 2, 2), true},
      {"beside", segment(11, -5, 11, 15), false},
      {"diagonal miss", segment(9, 13, 13, 9), false},
      {"through a corner", segment(8, 12, 12, 8), true},
      {"diagonal cut", segment(8, 11, 11, 8), true},
      {"tiny on the edge box", tiny, false},
      {"arc starting inside", arc(3, 0, PI_F), true},
      {"arc around the box", arc(20, 0, TWOPI_F), false},
      {"arc through the box", arc(5, -0.5f, 1.0f), true},
      {"arc touching a corner side", arc(1, PI_F, HALFPI_F), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(geomlineinextent(&c.g, &b), c.meets) << c.name;
  }
  // A segment of length 0.005 or less whose box meets the extent meets it.
  zgeomline t = segment(10.0f, 5, 10.004f, 5);
  EXPECT_TRUE(segmentinextent(&t, &b));
  EXPECT_TRUE(pointsegmentinextent({-1, -1}, {11, 11}, &b));
  EXPECT_FALSE(pointsegmentinextent({-1, 12}, {-1, 20}, &b));
}

TEST(Extent, ArcSweepAndEdges) {
  const zgeomline q = arc(1, 0, HALFPI_F);
  EXPECT_TRUE(arcpointonsweep({0.7071f, 0.7071f}, &q));
  EXPECT_FALSE(arcpointonsweep({-0.7071f, 0.7071f}, &q));
  EXPECT_FALSE(arcpointonsweep({0.7071f, -0.7071f}, &q));
  // With 270 degrees of sweep the point at 135 is on the arc, the one at 315 still is not.
  const zgeomline big = arc(1, 0, 3 * HALFPI_F);
  EXPECT_TRUE(arcpointonsweep({-0.7071f, 0.7071f}, &big));
  EXPECT_FALSE(arcpointonsweep({0.7071f, -0.7071f}, &big));
  // The quarter arc crosses x = 0.5 but not y = -0.5.
  EXPECT_TRUE(arccrossesedge(0.5f, -2, 0.5f, 2, &q));
  // The full circle would cross y = -0.5, but at points off the sweep.
  EXPECT_FALSE(arccrossesedge(-2, -0.5f, 2, -0.5f, &q));
}

TEST(Extent, ConstructionLinesAndCircles) {
  const zsize_tag b = box(0, 10, 0, 10);
  zconline diag{};
  diag.kind = 0;
  diag.point = {10, 0};
  diag.vector = {0.70710677f, 0.70710677f};  // touches only the corner (10, 0)
  zgeomline out{};
  // Set against the expected answer, so the check fails unless the call writes it.
  bool meets = true;
  clipconlinetoextent(&diag, &b, &out, &meets);
  EXPECT_FALSE(meets);

  diag.point = {0, 0};  // the box's diagonal
  clipconlinetoextent(&diag, &b, &out, &meets);
  ASSERT_TRUE(meets);
  EXPECT_LT(out.radius, 0.0f);
  EXPECT_NEAR(out.length, 14.142136f, 1e-4f);
  EXPECT_TRUE(conlineinextent(&diag, &b));

  zconline horiz{};
  // 0.004 above the top edge still counts as meeting, 0.006 does not. The clipped piece starts at
  // the box's edge x = 0, not at the line's own point x = -50.
  horiz.point = {-50, 10.004f};
  horiz.vector = {1, 0};
  clipconlinetoextent(&horiz, &b, &out, &meets);
  ASSERT_TRUE(meets);
  EXPECT_FLOAT_EQ(out.startx, 0.0f);
  EXPECT_FLOAT_EQ(out.length, 10.0f);
  horiz.point.y = 10.006f;
  EXPECT_FALSE(conlineinextent(&horiz, &b));

  zconline far{};
  far.point = {30, 30};
  far.vector = {-0.70710677f, 0.70710677f};  // x + y = 60
  EXPECT_FALSE(conlineinextent(&far, &b));
  clipconlinetoextent(&far, &b, &out, &meets);
  EXPECT_FALSE(meets);

  zconline circle{};
  // For kind 1, point is the centre and vector.x the radius.
  circle.kind = 1;
  circle.point = {5, 5};
  circle.vector = {3, 0};  // wholly inside
  EXPECT_TRUE(conlineinextent(&circle, &b));
  clipconlinetoextent(&circle, &b, &out, &meets);
  EXPECT_TRUE(meets);
  // The farthest corner is 7.07 from the centre, so radius 20 passes outside every edge. A circle
  // wholly inside crosses no edge either, but counts.
  circle.vector = {20, 0};  // encloses the box: meets no edge
  EXPECT_FALSE(conlineinextent(&circle, &b));
  circle.point = {50, 50};
  circle.vector = {1, 0};
  clipconlinetoextent(&circle, &b, &out, &meets);
  EXPECT_FALSE(meets);
}

}  // namespace
