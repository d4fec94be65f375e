// Texts filled and extruded from the glyph outlines of a TrueType face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "3d/render/textmesh.h"

namespace {

double filledarea(const ztextmesh& m) {
  double a = 0;
  for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
    const float* p = &m.points[0];
    const uint32_t i = m.triangles[t], j = m.triangles[t + 1], k = m.triangles[t + 2];
    a += std::fabs((p[2 * j] - p[2 * i]) * (p[2 * k + 1] - p[2 * i + 1]) -
                   (p[2 * k] - p[2 * i]) * (p[2 * j + 1] - p[2 * i + 1])) / 2;
  }
  return a;
}
double contourarea(const std::vector<float>& c) {
  double a = 0;
  const size_t n = c.size() / 2;
  for (size_t k = 0; k < n; ++k) {
    const size_t j = (k + 1) % n;
    a += c[2 * k] * c[2 * j + 1] - c[2 * j] * c[2 * k + 1];
  }
  return a / 2;
}

ztextmesh plain(const char* text, float height) {
  char face[64];
  int style = 0;
  textmeshface(nullptr, nullptr, face, sizeof face, &style);
  return buildtextmesh(face, style, text, static_cast<int>(std::strlen(text)), height);
}

// The fill covers the outlines' area exactly, holes left open: the O's
// counter is no part of the letter, and an I is its one bar.
TEST(TextMesh, TheFillCoversTheInkAndLeavesTheHolesOpen) {
  for (const char* t : {"X", "O", "8", "12.5"}) {
    const ztextmesh m = plain(t, 2.0f);
    ASSERT_FALSE(m.empty()) << t << ": no TrueType face";
    EXPECT_NEAR(m.height, 2.0f, 1e-4f) << t;
    double signedarea = 0;
    for (const auto& c : m.contours) signedarea += contourarea(c);
    EXPECT_NEAR(filledarea(m), std::fabs(signedarea), 1e-3 * std::fabs(signedarea)) << t;
    // Centred on the origin.
    float lo = 1e9f, hi = -1e9f;
    for (size_t k = 1; k < m.points.size(); k += 2) lo = std::fmin(lo, m.points[k]), hi = std::fmax(hi, m.points[k]);
    EXPECT_NEAR(lo + hi, 0.0f, 1e-3f) << t;
  }
  const ztextmesh o = plain("O", 2.0f);
  ASSERT_EQ(o.contours.size(), 2u);
  EXPECT_LT(filledarea(o), 0.8 * std::fabs(contourarea(o.contours[0])) + 0.8 * std::fabs(contourarea(o.contours[1])));
  // Characters follow each other by their advances: a longer text is wider.
  EXPECT_GT(plain("12.5", 1.0f).width, 2.0f * plain("1", 1.0f).width);
}

TEST(TextMesh, NothingWithoutInkOrSize) {
  EXPECT_TRUE(plain(" ", 1.0f).empty());
  EXPECT_TRUE(plain("X", 0.0f).empty());
  EXPECT_TRUE(plain("", 1.0f).empty());
  EXPECT_TRUE(buildtextmesh(nullptr, 1, "X", 1, 1.0f).empty());
  // A face that is not installed draws no letters.
  EXPECT_TRUE(buildtextmesh("NoSuchFaceAnywhere", 1, "X", 1, 1.0f).empty());
}

// The slab: both faces at their depths facing out, and a wall for every
// outline edge, so that it is closed.
TEST(TextMesh, TheSlabHasBothFacesAndItsWalls) {
  const ztextmesh m = plain("O", 1.0f);
  ASSERT_FALSE(m.empty());
  std::vector<float> p, n;
  extrudetextmesh(m, -0.1f, 0.2f, &p, &n);
  size_t edges = 0;
  for (const auto& c : m.contours) edges += c.size() / 2;
  ASSERT_EQ(p.size(), (2 * m.triangles.size() + 6 * edges) * 3);
  int front = 0, back = 0;
  for (size_t k = 0; k < 2 * m.triangles.size() * 3; k += 9) {
    // Each face triangle's winding agrees with its normal.
    const float ax = p[k + 3] - p[k], ay = p[k + 4] - p[k + 1], bx = p[k + 6] - p[k], by = p[k + 7] - p[k + 1];
    const float z = ax * by - ay * bx;
    if (n[k + 2] > 0) {
      ++front;
      EXPECT_FLOAT_EQ(p[k + 2], 0.2f);
      EXPECT_GE(z, -1e-7f);
    } else {
      ++back;
      EXPECT_FLOAT_EQ(p[k + 2], -0.1f);
      EXPECT_LE(z, 1e-7f);
    }
  }
  EXPECT_EQ(front, back);
}

}  // namespace
