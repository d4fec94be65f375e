// Component fitting: the best angle stays within a quarter turn and prefers
// no turn on ties, guide stretches, and snapping to candidate segments.
#include <cmath>

#include "core/geom/itemends.h"
#include "mfg/stripping/componentfit.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

class ComponentFitTest : public StripTest {};

TEST_F(ComponentFitTest, BestAngleWithinAQuarterTurn) {
  // A flat footprint 2 above a flat guide: no turn is best.
  zitem* stretch = line(0, -5, 0, 5, 0);
  zitem* foot = line(0, -3, 2, 3, 2);
  float angle = 1;
  EXPECT_NEAR(bestfitangle(stretch, foot, &angle), 2.0f, 1e-3);
  EXPECT_NEAR(angle, 0.0f, 1e-3);
  idelitemlist_impl(&stretch);
  // A guide rising steeply: the footprint turns with it, but never past 45
  // degrees.
  for (float slope : {0.3f, 3.0f, -3.0f}) {
    SCOPED_TRACE(slope);
    stretch = line(0, -5, -5 * slope, 5, 5 * slope);
    bestfitangle(stretch, foot, &angle);
    EXPECT_LE(std::fabs(angle), 0.7854f);
    if (std::fabs(slope) < 1) EXPECT_NEAR(angle, std::atan(slope), 0.02f);
    else EXPECT_NEAR(std::fabs(angle), 0.7854f, 0.01f);
    idelitemlist_impl(&stretch);
  }
  idelitemlist_impl(&foot);
}

TEST_F(ComponentFitTest, StretchUnderTheFootprint) {
  zitem* guide = line(0, -20, 0, -2, 0);
  guide->next = line(0, -2, 0, 2, 1);
  guide->next->next = line(0, 2, 1, 20, 1);
  guide->next->next->next = line(0, 5, 5, -5, 5);  // runs leftward: dropped
  zitem* stretch = guidestretch(guide, 6);
  ASSERT_NE(stretch, nullptr);
  int n = 0;
  for (zitem* i = stretch; i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 3);
  zcoord_tag s{}, e{};
  chainends(stretch, &s, &e);
  EXPECT_NEAR(s.x, -3, 1e-4);
  EXPECT_NEAR(e.x, 3, 1e-4);
  idelitemlist_impl(&stretch);
  idelitemlist_impl(&guide);
}

TEST_F(ComponentFitTest, SnappingToCandidates) {
  zcoord_tag starts[3] = {{0, 0}, {1e10f, 0}, {0, 20}};
  zcoord_tag dirs[3] = {{1, 0}, {1, 0}, {1, 0}};
  float lengths[3] = {10, 10, 10};
  EXPECT_EQ(compactcandidates(starts, dirs, lengths, 3), 2);
  EXPECT_FLOAT_EQ(starts[1].y, 20);
  zcoord_tag s{}, d{};
  float len = 0;
  // Behind the start within the reach across: a fifth of the cross distance.
  EXPECT_EQ(snapcandidate(starts, dirs, lengths, 2, 2, zcoord_tag{-0.1f, 1.5f}, 0.4f, &s, &d, &len), 1);
  EXPECT_FLOAT_EQ(s.y, 0);
  EXPECT_EQ(snapcandidate(starts, dirs, lengths, 2, 2, zcoord_tag{5, 1.5f}, 0.4f, &s, &d, &len), 0);
  EXPECT_EQ(snapcandidate(starts, dirs, lengths, 2, 2, zcoord_tag{5, 19.8f}, 0.4f, &s, &d, &len), 1);
  EXPECT_FLOAT_EQ(s.y, 20);
  ztransform_tag t{};
  rotationabout(0, 1, zcoord_tag{1, 1}, &t);
  EXPECT_NEAR(t.tx + t.m11 * 2 + t.m12 * 1, 1, 1e-5);
  EXPECT_NEAR(t.ty + t.m21 * 2 + t.m22 * 1, 2, 1e-5);
}

}  // namespace

namespace {

TEST_F(ComponentFitTest, LowerProfileIsOneRunBelowTheAxis) {
  // A square -2..2 around the origin, drawn from its top right corner.
  zitem* sq = line(0, 2, 2, -2, 2);
  sq->next = line(0, -2, 2, -2, -2);
  sq->next->next = line(0, -2, -2, 2, -2);
  sq->next->next->next = line(0, 2, -2, 2, 2);
  zitem* low = lowerprofile(sq);
  int n = 0;
  for (zitem* i = low; i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 3);
  zcoord_tag s{}, e{};
  chainends(low, &s, &e);
  EXPECT_NEAR(s.x, -2, 1e-4);
  EXPECT_NEAR(s.y, 0, 1e-4);
  EXPECT_NEAR(e.x, 2, 1e-4);
  EXPECT_NEAR(e.y, 0, 1e-4);
  idelitemlist_impl(&low);
  idelitemlist_impl(&sq);
  zitem* above = line(0, 0, 1, 5, 1);
  EXPECT_EQ(lowerprofile(above), nullptr);
  idelitemlist_impl(&above);
}

}  // namespace
