// Labels wrapped all the way round a lofted body: the image coordinate of
// each body point from the arc length along the sections, and the texel
// size of a group's image.
#include "3d/render/loftwrap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// Two round sections of radius 10 and 64 points, at heights 0 and 10, the
// profile positions 0 and 10, the seam at the given point.
zloftmodel cylinder(int seam) {
  zloftmodel m;
  for (int s = 0; s < 2; ++s) {
    zloftsection sec;
    sec.height = 10.0f * s;
    sec.leftpos = 10.0f * s;
    sec.firstvertex = 64 * s;
    sec.npoints = 64;
    sec.seam = seam;
    for (int k = 0; k < 64; ++k) {
      const float a = 2 * kPi * k / 64;
      m.vertices.insert(m.vertices.end(), {10 * std::cos(a), 10 * std::sin(a), sec.height});
    }
    m.sections.push_back(sec);
  }
  return m;
}

double perimeter() { return 64 * 2 * 10 * std::sin(kPi / 64); }

TEST(LoftWrap, ALabelAsWideAsTheCircumferenceRunsFromMinusHalfToHalf) {
  const zloftmodel m = cylinder(0);
  const float w = static_cast<float>(perimeter());
  struct Case {
    float angle, z;
    double u, v;
  };
  // Quarter turns from the seam; between two points the rest of the way is
  // measured along the edge; half way up the profile position is half way.
  const Case cases[] = {
      {0.0f, 0.0f, 0.0, 0.0},         {kPi / 2, 0.0f, w / 4.0, 0.0}, {3 * kPi / 2, 10.0f, -w / 4.0, 10.0},
      {kPi / 64, 5.0f, w / 128.0, 5.0}, {-kPi / 64, 5.0f, -w / 128.0, 5.0}, {kPi * 0.999f, 2.0f, w / 2.0, 2.0},
      {kPi * 1.001f, 2.0f, -w / 2.0, 2.0},
  };
  for (const Case& c : cases) {
    const float p[3] = {10 * std::cos(c.angle), 10 * std::sin(c.angle), c.z};
    float u = 99, v = 99;
    ASSERT_TRUE(wrapcoordinates(m, w, p, &u, &v)) << c.angle;
    EXPECT_NEAR(u, c.u, 0.05) << c.angle;
    EXPECT_NEAR(v, c.v, 1e-4) << c.angle;
  }
  // Once round: every point between -W/2 and W/2, reaching both ends.
  float lo = 1e9f, hi = -1e9f;
  for (int k = 0; k < 64; ++k) {
    const float a = 2 * kPi * (k + 0.5f) / 64;
    const float p[3] = {10 * std::cos(a), 10 * std::sin(a), 3.0f};
    float u = 0, v = 0;
    ASSERT_TRUE(wrapcoordinates(m, w, p, &u, &v));
    EXPECT_LE(std::fabs(u), w / 2 + 1e-3f);
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  EXPECT_NEAR(lo, -w / 2, w / 64);
  EXPECT_NEAR(hi, w / 2, w / 64);
}

TEST(LoftWrap, TheSeamPointIsWhereTheLabelStartsAndEnds) {
  // The seam a quarter turn round, the label half the circumference wide.
  const zloftmodel m = cylinder(16);
  const float w = static_cast<float>(perimeter() / 2);
  float u = 9, v = 9;
  const float atseam[3] = {0, 10, 4};
  ASSERT_TRUE(wrapcoordinates(m, w, atseam, &u, &v));
  EXPECT_NEAR(u, 0, 1e-3);
  const float behind[3] = {10, 0, 4};
  ASSERT_TRUE(wrapcoordinates(m, w, behind, &u, &v));
  EXPECT_NEAR(u, -w / 4, 0.05);
}

TEST(LoftWrap, NothingToWrapRoundGivesNoCoordinates) {
  zloftmodel empty;
  const float p[3] = {1, 0, 0};
  float u = 0, v = 0;
  EXPECT_FALSE(wrapcoordinates(empty, 10, p, &u, &v));
  const zloftmodel m = cylinder(0);
  const float nan[3] = {1, 0, std::nanf("")};
  EXPECT_FALSE(wrapcoordinates(m, 10, nan, &u, &v));
}

TEST(LoftWrap, TexelSizesFollowTheGraphicResolution) {
  struct Case {
    float w, h;
    int level;
    float texel;
  };
  const Case cases[] = {{100, 190, 3, 0.1f}, {800, 10, 1, 1}, {800, 10, 0, 1}, {10, 1100, 2, 1}, {2600, 5, 4, 1}, {2600, 5, 9, 1}};
  for (const Case& c : cases) EXPECT_NEAR(grouptexelsize(c.w, c.h, c.level), c.texel, 1e-6f) << c.level;
}

}  // namespace
