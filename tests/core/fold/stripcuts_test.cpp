/*
 * Checks the arithmetic that cuts a bend into flat strips: the plan of margins and pitch, the
 * number of sub-frames, the bend's profile and the angle at each cut. Pi is the flat angle
 * throughout, so a turn is an angle less pi. The plan from stripplan is handed on to stripangles,
 * which fills an array with one float per strip.
 */
#include "core/fold/stripcuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
constexpr float kPi = 3.14159265f;
}

TEST(StripCuts, PlanKeepsThreeToThirtyStrips) {
  struct Case {
    float w, caliper;
    int count;
  } cases[] = {{1.5f, 0.5f, 3}, {0.2f, 0.5f, 3}, {1000.0f, 0.5f, 30}, {20.0f, 0.5f, 27}};
  for (const Case& c : cases) {
    const zstripplan p = stripplan(c.w, c.caliper);
    EXPECT_EQ(p.count, c.count) << c.w;
    // The cuts run from the margin to the margin before the end.
    EXPECT_NEAR(p.margin * 2 + p.pitch * (p.count - 2), c.w, 1e-3f) << c.w;
  }
  EXPECT_EQ(stripplan(0.0f, 0.5f).count, 3);  // no bend length: nothing to space out
  EXPECT_EQ(stripplan(0.0f, 0.5f).pitch, 0.0f);
}

TEST(StripCuts, SubFramesFollowTheFrameLengthUpToTheStrips) {
  EXPECT_EQ(stripsubframes(0.1f, 10), 1);
  EXPECT_EQ(stripsubframes(0.5f, 10), 3);
  // The same frame length gives 3 with ten strips; two strips cap it at 2, and a zero length still
  // gives 1.
  EXPECT_EQ(stripsubframes(0.5f, 2), 2);
  EXPECT_EQ(stripsubframes(0.0f, 0), 1);
}

TEST(StripCuts, ProfileOfAQuarterBend) {
  const zbendshape quarter{0.0f, 0.0f, {kPi + kPi / 2, kPi, kPi}};
  const float length = 10.0f;
  float p[2], h = 0;
  bendprofilepoint(quarter, length, length, p, &h);
  // A quarter turn of length 10 has radius 10 / (pi / 2), about 6.37, and ends one radius along
  // and one radius up.
  const float r = length / (kPi / 2);
  EXPECT_NEAR(p[0], r, 1e-4f);
  EXPECT_NEAR(p[1], r, 1e-4f);
  EXPECT_NEAR(h, kPi / 2, 1e-5f);
  EXPECT_NEAR(bendsweep(3 * kPi), 0.0f, 1e-5f);
  EXPECT_NEAR(bendsweep(0.0f), kPi, 1e-5f);  // -pi is taken as pi
}

TEST(StripCuts, StripAnglesAddUpToTheBend) {
  const float length = 20.0f;
  const zstripplan plan = stripplan(length, 0.5f);
  std::vector<float> a(static_cast<size_t>(plan.count));
  const zbendshape flat{5.0f, 10.0f, {kPi, kPi, kPi}};
  stripangles(flat, length, plan, a.data());
  for (float v : a) EXPECT_FLOAT_EQ(v, kPi);

  const zbendshape quarter{0.0f, 0.0f, {kPi + kPi / 2, kPi, kPi}};
  stripangles(quarter, length, plan, a.data());
  // No cut comes before the first strip, so its entry stays flat and the sum below starts at 1.
  EXPECT_FLOAT_EQ(a[0], kPi);
  // The turns add up to the bend, less what the last margin holds.
  double turn = 0;
  for (int i = 1; i < plan.count; ++i) {
    EXPECT_GT(a[static_cast<size_t>(i)], kPi);
    turn += a[static_cast<size_t>(i)] - kPi;
  }
  EXPECT_NEAR(turn, kPi / 2, 0.01);
}
