// Printed groups laid onto a lofted body: the covered triangles move to a
// cell of the group's own with coordinates into its image; a group off the
// body changes nothing.
#include "3d/render/loftprintmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979;

// A round body of radius 10 from height 0 to 40.
zloftmodel cylinder() {
  std::vector<zloftsection> secs;
  for (int s = 0; s <= 4; ++s) {
    zloftsection sec;
    for (int k = 0; k < 64; ++k) {
      const double a = 2 * kPi * k / 64;
      sec.contour.insert(sec.contour.end(), {static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a))});
    }
    sec.height = 10.0f * s;
    secs.push_back(sec);
  }
  zloftmodel m;
  int32_t nv = 0, nt = 0;
  triangulateloft(0.5f, &secs, &nv, &nt, &m.vertices, &m.triangles);
  m.sections = secs;
  makemodelcell(&m, 0);
  return m;
}

zprintgroup label(int16_t kind, float x0, float y0, float x1, float y1) {
  zprintgroup g;
  g.kind = kind;
  g.number = 1;
  g.outline = {x0, y0, x1, y0, x1, y1, x0, y1};
  g.height = 0.5f * (y0 + y1);
  return g;
}

struct Range {
  float umin = 1e9f, umax = -1e9f, vmin = 1e9f, vmax = -1e9f;
  double area = 0;
};
Range rangeof(const zloftcell& c) {
  Range r;
  for (size_t k = 0; k + 1 < c.texcoords.size(); k += 2) {
    r.umin = std::min(r.umin, c.texcoords[k]), r.umax = std::max(r.umax, c.texcoords[k]);
    r.vmin = std::min(r.vmin, c.texcoords[k + 1]), r.vmax = std::max(r.vmax, c.texcoords[k + 1]);
  }
  for (size_t t = 0; t + 2 < c.indices.size(); t += 3) {
    const float* a = &c.texcoords[2 * c.indices[t]];
    const float* b = &c.texcoords[2 * c.indices[t + 1]];
    const float* d = &c.texcoords[2 * c.indices[t + 2]];
    r.area += 0.5 * std::fabs((b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]));
  }
  return r;
}

TEST(LoftPrintMap, ASideLabelDevelopsOnTheFrontWithoutASeam) {
  zloftmodel m = cylinder();
  const size_t triangles = m.cells[0].indices.size();
  zprintgroup g = label(LOFTGROUP_SIDE, -10, 15, 10, 25);
  ASSERT_TRUE(mapprintgroup(&m, &g));
  ASSERT_EQ(m.cells.size(), 2u);
  const zloftcell& c = m.cells[1];
  EXPECT_EQ(c.groupnumber, 1);
  EXPECT_EQ(c.group, &g);
  EXPECT_EQ(c.texcoords.size(), c.points.size() / 3 * 2);
  const Range r = rangeof(c);
  // One coordinate pair each, within the label less a piece of a triangle,
  // and together the label's area.
  EXPECT_NEAR(r.umin, -10, 1.0);
  EXPECT_NEAR(r.umax, 10, 1.0);
  EXPECT_NEAR(r.vmin, 15, 1.0);
  EXPECT_NEAR(r.vmax, 25, 1.0);
  EXPECT_NEAR(r.area, 200, 20);
  // On the front of the body, towards the viewer.
  for (size_t k = 1; k < c.points.size(); k += 3) EXPECT_LT(c.points[k], 0.0f);
  // The body keeps the rest: nothing lost, nothing doubled beyond the cuts.
  EXPECT_GT(m.cells[0].indices.size() + c.indices.size(), triangles);
}

TEST(LoftPrintMap, AWrappedLabelAsWideAsTheCircumferenceRunsFromMinusHalfToHalf) {
  zloftmodel m = cylinder();
  const float w = static_cast<float>(64 * 2 * 10 * std::sin(kPi / 64));
  zprintgroup g = label(LOFTGROUP_WRAPFULL, -w / 2, 12, w / 2, 28);
  ASSERT_TRUE(mapprintgroup(&m, &g));
  EXPECT_EQ(g.kind, LOFTGROUP_WRAPFULL);
  ASSERT_EQ(m.cells.size(), 2u);
  const Range r = rangeof(m.cells[1]);
  EXPECT_NEAR(r.umin, -w / 2, 0.5);
  EXPECT_NEAR(r.umax, w / 2, 0.5);
  EXPECT_NEAR(r.area, w * 16, w * 16 * 0.1);
}

TEST(LoftPrintMap, ATopLabelLiesFlatOnTheTop) {
  zloftmodel m = cylinder();
  zprintgroup g = label(LOFTGROUP_TOP, -4, 36, 4, 44);
  ASSERT_TRUE(mapprintgroup(&m, &g));
  ASSERT_EQ(m.cells.size(), 2u);
  const zloftcell& c = m.cells[1];
  for (size_t k = 2; k < c.points.size(); k += 3) EXPECT_NEAR(c.points[k], 40.0f, 1e-4);
  const Range r = rangeof(c);
  EXPECT_NEAR(r.area, 64, 6);
}

TEST(LoftPrintMap, AGroupOffTheBodyChangesNothing) {
  zloftmodel m = cylinder();
  const std::vector<int32_t> indices = m.cells[0].indices;
  for (zprintgroup g : {label(LOFTGROUP_SIDE, -5, 100, 5, 110), label(LOFTGROUP_SIDE, 50, 10, 60, 20)}) {
    EXPECT_FALSE(mapprintgroup(&m, &g));
    ASSERT_EQ(m.cells.size(), 1u);
    EXPECT_EQ(m.cells[0].indices, indices);
  }
  zprintgroup nan = label(LOFTGROUP_SIDE, -5, 10, std::nanf(""), 20);
  EXPECT_FALSE(mapprintgroup(&m, &nan));
}

// A label whose sides cross the body's triangles is cut along its outline:
// the covered pieces fill the label exactly and lie within it, and the body
// keeps the rest of the surface with no gap or overlap.
TEST(LoftPrintMap, APartlyCoveredTriangleIsCutAlongTheOutline) {
  zloftmodel m = cylinder();
  const auto surface = [](const zloftcell& c) {
    double a = 0;
    for (size_t t = 0; t + 2 < c.indices.size(); t += 3) {
      const float* p = &c.points[3 * c.indices[t]];
      const float* q = &c.points[3 * c.indices[t + 1]];
      const float* r = &c.points[3 * c.indices[t + 2]];
      const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, w[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
      a += 0.5 * std::sqrt(std::pow(u[1] * w[2] - u[2] * w[1], 2) + std::pow(u[2] * w[0] - u[0] * w[2], 2) +
                           std::pow(u[0] * w[1] - u[1] * w[0], 2));
    }
    return a;
  };
  const double before = surface(m.cells[0]);
  // Sides off the body's rows and columns; the label a triangle, not a box.
  zprintgroup g;
  g.kind = LOFTGROUP_SIDE;
  g.number = 1;
  g.outline = {-6.3f, 13.7f, 5.9f, 13.7f, -0.2f, 26.1f};
  g.height = 0.5f * (13.7f + 26.1f);
  ASSERT_TRUE(mapprintgroup(&m, &g));
  ASSERT_EQ(m.cells.size(), 2u);
  const Range r = rangeof(m.cells[1]);
  EXPECT_NEAR(r.area, 0.5 * 12.2 * 12.4, 0.01);
  EXPECT_NEAR(r.umin, -6.3, 1e-3);
  EXPECT_NEAR(r.umax, 5.9, 1e-3);
  EXPECT_NEAR(r.vmin, 13.7, 1e-3);
  EXPECT_NEAR(r.vmax, 26.1, 1e-3);
  EXPECT_NEAR(surface(m.cells[0]) + surface(m.cells[1]), before, 1e-3 * before);
}

}  // namespace
