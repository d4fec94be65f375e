// The sweep of a detail arc: its turning way from the radius's sign, and the
// cases with no angle to measure.
#include <gtest/gtest.h>

#include <numbers>

#include "plot/plothelpers.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;

TEST(DetailArc, SweepFollowsTheRadiusSign) {
  struct row {
    float sx, sy, ex, ey, cx, cy, radius, want;
  } rows[] = {
      {1, 0, 0, 1, 0, 0, 1, pi / 2},            // quarter, counter-clockwise
      {1, 0, 0, 1, 0, 0, -1, pi / 2 - 2 * pi},  // the same ends, clockwise
      {0, 1, 1, 0, 0, 0, 1, 3 * pi / 2},        // past the half turn
      {0, 1, 1, 0, 0, 0, -1, -pi / 2},
      {1, 0, 0, 1, 0, 0, 0, pi / 2 - 2 * pi},   // zero is not positive
      {15, 10, 5, 10, 10, 10, 5, pi},           // about a centre off the origin
      {2, 2, 2, 2, 0, 0, -3, 0},                // coinciding ends: nothing
      {2, 2, 2, 2, 0, 0, 3, 0},
  };
  for (const row& r : rows)
    EXPECT_NEAR(iDetSubang_impl(r.sx, r.sy, r.ex, r.ey, r.cx, r.cy, r.radius), r.want, 1e-5f)
        << r.sx << "," << r.sy << " to " << r.ex << "," << r.ey << " r " << r.radius;
}

}  // namespace
