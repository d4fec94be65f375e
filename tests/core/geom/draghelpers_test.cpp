// The point constructions of pointer drags, with the tolerance and result
// flags they share with the drag solvers, and the handle points of items.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/draghelpers.h"
#include "core/geom/handlepoints.h"
#include "core/geom/points.h"
#include "core/model/item.h"
#include "korvid/dragshared.h"

namespace {

class DragHelpers : public ::testing::Test {
 protected:
  void SetUp() override { resetdragshared(); }
  void TearDown() override { resetdragshared(); }
};

void expectpoint(zcoord_tag p, float x, float y, float tol = 1e-4f) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

TEST_F(DragHelpers, TheToleranceIsOneUntilADragIsSetUp) {
  EXPECT_EQ(gdragshared.dragtol, 1.0f);
  setdragscale(4.0f);
  EXPECT_FLOAT_EQ(gdragshared.dragtol, 0.02f);
}

TEST_F(DragHelpers, SideOfADirectionWithinHalfAUnit) {
  const struct {
    zcoord_tag p;
    int side;
  } cases[] = {{{5, -0.4f}, 1}, {{5, -0.6f}, -1}, {{5, 0.4f}, 1}, {{5, 3}, 1}, {{5, -3}, -1}};
  for (const auto& c : cases) EXPECT_EQ(idethand_impl(1, 0, c.p, {0, 0}), c.side) << c.p.y;
}

TEST_F(DragHelpers, VectorAnglesSnapToTheAxes) {
  const struct {
    zcoord_tag to;
    float angle;
  } cases[] = {{{0, 0}, HALFPI_F}, {{-1, 0}, PI_F}, {{0, -1e-9f}, 4.712389f}, {{1, 1e-9f}, 0.0f},
               {{-1, -1}, 3.926991f}, {{1, -1}, 5.497787f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(vecangle({0, 0}, c.to), c.angle) << c.to.x << "," << c.to.y;
}

TEST_F(DragHelpers, FeetAndMeetingPoints) {
  // An angle a hair past a whole turn is taken as horizontal exactly.
  const zcoord_tag f = iPtPtAng_impl({3, 7}, {1, 2}, TWOPI_F + 1e-6f);
  EXPECT_EQ(f.x, 3.0f);
  EXPECT_EQ(f.y, 2.0f);
  expectpoint(iPtPtAng_impl({3, 7}, {1, 2}, HALFPI_F), 1, 7);
  expectpoint(iPtPtAng_impl({2, 0}, {0, 0}, 0.7853982f), 1, 1);
  // Parallel lines: the first point, and no solution.
  const zcoord_tag p = linesmeet({1, 1}, 0.0f, {5, 5}, PI_F);
  expectpoint(p, 1, 1);
  EXPECT_EQ(gdragshared.dragnosolution, 1);
  gdragshared.dragnosolution = 0;
  expectpoint(linesmeet({0, 0}, 0.7853982f, {4, 0}, HALFPI_F), 4, 4);
  EXPECT_EQ(gdragshared.dragnosolution, 0);
  // The point of a line as far from its start as from q.
  const zcoord_tag m = midangpoint({0, 0}, 0.7853982f, {4, 0});
  expectpoint(m, 2, 2);
  EXPECT_NEAR(pointdistance(m, {0, 0}), pointdistance(m, {4, 0}), 1e-4f);
  expectpoint(iPtAngLen_impl({0, 0}, 0.0f, 5, {-1, 0}), -5, 0);
  float pos = 0, off = 0;
  expectpoint(footonline({0, 0}, {10, 0}, {3, 2}, &pos, &off), 3, 0);
  EXPECT_FLOAT_EQ(pos, 3.0f);
  EXPECT_FLOAT_EQ(off, 2.0f);
}

TEST_F(DragHelpers, TangentsFromAPointAndOnARay) {
  // The point on the circle (within the tolerance): no tangent runs off, the
  // circle's point towards it is the answer.
  expectpoint(tangentfrompoint({10, 0}, {0, 0}, 10.0f), 10, 0);
  EXPECT_EQ(gdragshared.dragnosolution, 0);
  gdragshared.dragtol = 0.005f;
  const zcoord_tag t = tangentfrompoint({10, 0}, {0, 0}, 5.0f);
  EXPECT_NEAR(pointdistance(t, {0, 0}), 5.0f, 1e-4f);
  EXPECT_NEAR(t.x * (10 - t.x) - t.y * t.y, 0.0f, 1e-3f);
  // Inside the circle there is none.
  expectpoint(tangentfrompoint({1, 0}, {0, 0}, 5.0f), 1, 0);
  EXPECT_EQ(gdragshared.dragnosolution, 1);
  gdragshared.dragnosolution = 0;
  // A ray along x from the origin and a circle of radius 2 through (4, 2).
  zcoord_tag c{};
  const zcoord_tag onray = tangentcircleonray({0, 0}, {4, 2}, -2.0f, 0.0f, &c);
  expectpoint(onray, 2, 0);
  expectpoint(c, 2, 2);
  EXPECT_EQ(gdragshared.dragnosolution, 0);
  expectpoint(tangentcircleonray({0, 0}, {4, 2}, 0.001f, 0.0f, &c), 4, 2);
  EXPECT_EQ(gdragshared.dragzeroradius, 1);
}

TEST_F(DragHelpers, ArcEndsAndOffsets) {
  gdragshared.dragtol = 0.005f;
  // The cursor inside the circle: the circle's point towards it, and the
  // auxiliary point beside it.
  expectpoint(dragarcend({0, 0}, 5.0f, {3, 0}), 5, 0);
  expectpoint(gdragshared.dragauxpoint, 5, -2);
  float r = 5.0f, a = 0.0f;
  dragarcendangle({0, 0}, &r, {0, -2}, &a);
  EXPECT_EQ(r, -5.0f);
  EXPECT_FLOAT_EQ(a, 4.712389f);
  expectpoint(pointathoffset({1, 1}, 0.7853982f, 2), 3, 3);
  expectpoint(pointatvoffset({1, 1}, HALFPI_F, 2), 1, 3);
  expectpoint(circlepointathoffset({0, 0}, 5, 3, -1), 3, -4);
  expectpoint(circlepointathoffset({0, 0}, 5, 7, 1), 5, 0);
  expectpoint(circlepointatvoffset({0, 0}, 5, 3, -1), -4, 3);
}

TEST_F(DragHelpers, TangentRadiusLeavesTheStartAlongTheAngle) {
  gdragshared.dragtol = 0.005f;
  float angle = 0.0f, radius = 0.0f;
  // Leaving (0, 0) along x towards a cursor at (4, 4): the circle of radius
  // 4 about (0, 4), on the left.
  dragtangentradius({0, 0}, {4, 4}, &angle, {-10, 0}, &radius);
  EXPECT_NEAR(std::fabs(radius), 4.0f, 1e-3f);
  EXPECT_EQ(gdragshared.dragnosolution, 0);
}

zitem* textitem(float x, float y, float angle, float w, float h, int16_t justify) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_TEXT);
  ztextitem* t = astext(i);
  t->justify = justify;
  t->cell.anchorx = x;
  t->cell.anchory = y;
  t->cell.angle = angle;
  t->cell.width = w;
  t->cell.height = h;
  return i;
}

TEST(HandlePoints, TextBoxesFromTheirAnchor) {
  zitem* t = textitem(0, 0, 0, 10, 2, 0);
  expectpoint(itemhandlepoint(t, 0), 0, 0);
  expectpoint(itemhandlepoint(t, 4), 5, -1);
  expectpoint(itemhandlepoint(t, 8), 10, -2);
  for (int code : {9, -1}) expectpoint(itemhandlepoint(t, code), 0, 0);
  ideleteitem_impl(&t);
  zitem* up = textitem(1, 1, HALFPI_F, 10, 2, 0);
  expectpoint(itemhandlepoint(up, 2), 1, 11);
  ideleteitem_impl(&up);
}

TEST(HandlePoints, LinesHaveNoBoxButAnExtent) {
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  asline(line)->geom = zgeomline{10, -1, 0, 0, 10, 4, 0, 0, 0};
  zcoord_tag c[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  EXPECT_FALSE(itemboxcorners(line, c));
  EXPECT_EQ(c[0].x, 7.0f);
  expectpoint(ihandlepoint2_impl(line, 4), 5, 2);
  expectpoint(ihandlepoint2_impl(line, 6), 0, 0);
  ideleteitem_impl(&line);
  zgeomline arc{};
  arc.radius = 2;
  arc.centrex = 1;
  arc.centrey = 1;
  expectpoint(arcquadrantpoint(&arc, 1), 1, 3);
  expectpoint(arcquadrantpoint(&arc, 2), -1, 1);
}

}  // namespace
