// Profile bands round creasing rules.
#include "mfg/rubber/rubberprofile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/primitives.h"

#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "rubberfixture.h"

namespace {

// Runs profilerubber on straight, curved and very short rules and under a cover, and measures the
// outline it returns. The fixture gives the tests the same steps of 1 and angles of 45 degrees, so
// the expected widths and areas can be worked out by hand. One test also calls profilesteps
// directly for the numbers behind the steps.
class RubberProfile : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    params.creaseBaseA = 1;
    params.creaseStep1A = 1;
    params.creaseStep2A = 1;
    params.creaseAngle1A = 45;
    params.creaseAngle2A = 45;
  }
  zRubberParams params{};
};

TEST_F(RubberProfile, StraightCreaseGetsAChamferedBand) {
  zitem* rule = line(0, 0, 0, 100, 0, 2);
  zitem* band = profilerubber(&doc, &params, nullptr, 6, nullptr, nullptr, nullptr, rule);
  ASSERT_NE(band, nullptr);
  float ymin = 1e9f, ymax = -1e9f;
  for (zitem* it = band; it != nullptr; it = it->next) {
    const zgeomline& g = static_cast<zlineitem*>(it)->geom;
    ymin = std::fmin(ymin, std::fmin(g.starty, g.endy));
    ymax = std::fmax(ymax, std::fmax(g.starty, g.endy));
    EXPECT_EQ(static_cast<zlineitem*>(it)->typecode, 221);
    // The full width is reached 2 from each end, the chamfers at 45 degrees.
    if (std::fabs(g.starty - 3) < 1e-4f && std::fabs(g.endy - 3) < 1e-4f) {
      EXPECT_NEAR(std::fmin(g.startx, g.endx), 2, 1e-4f);
      EXPECT_NEAR(std::fmax(g.startx, g.endx), 98, 1e-4f);
    }
    if (g.starty != g.endy && g.startx != g.endx) {
      EXPECT_NEAR(std::fabs(g.endy - g.starty), std::fabs(g.endx - g.startx), 1e-4f);
    }
  }
  // The band is 1 to each side of the rule at its very end and 3 from 2 further in, so each corner
  // loses a triangle of 2 x 2 / 2 = 2.
  EXPECT_NEAR(ymax - ymin, 6, 1e-4f);
  // Area: 100 x 6 less 2 at each of the four stepped corners.
  EXPECT_NEAR(std::fabs(calcchainarea(band)), 600 - 4 * 2, 0.01f);
  idelitemlist_impl(&band);
  idelitemlist_impl(&rule);
  zitem* tiny = line(0, 0, 0, 1.0f, 0, 2);
  EXPECT_EQ(profilerubber(&doc, &params, nullptr, 6, nullptr, nullptr, nullptr, tiny), nullptr);
  idelitemlist_impl(&tiny);
}

// A curved crease gets the same band bent round its centre: the full-width
// runs are arcs about the rule's centre, either way the rule turns.
TEST_F(RubberProfile, CurvedCreaseGetsABandOfArcsAboutItsCentre) {
  for (const float sweep : {1.5707963f, -1.5707963f}) {
    zitem* rule = line(0, 50, 0, 0, sweep > 0 ? 50.0f : -50.0f, 2);
    // The straight item is turned into a quarter circle from (50, 0) to (0, 50) or (0, -50).
    zgeomline& r = static_cast<zlineitem*>(rule)->geom;
    r.centrex = r.centrey = 0;
    r.radius = 50;
    r.sweep = sweep;
    // The length has to follow the new radius and sweep, as the checks below use it: 50 x 1.5708 =
    // 78.54.
    calcgeomlength(&r);
    zitem* band = profilerubber(&doc, &params, nullptr, 6, nullptr, nullptr, nullptr, rule);
    ASSERT_NE(band, nullptr) << sweep;
    std::vector<float> radii;
    for (zitem* it = band; it != nullptr; it = it->next) {
      const zgeomline& g = static_cast<zlineitem*>(it)->geom;
      // Straight items carry a negative radius here. Of the arcs, the one of radius 47 should
      // measure 74.54 x 47 / 50 = 70.07.
      if (g.radius < 0) continue;
      EXPECT_NEAR(g.centrex, 0, 1e-3f);
      EXPECT_NEAR(g.centrey, 0, 1e-3f);
      // Each run stops where the chamfers reach full width.
      EXPECT_NEAR(g.length, (r.length - 4) * g.radius / 50, 0.01f);
      radii.push_back(g.radius);
    }
    ASSERT_EQ(radii.size(), 2u) << sweep;
    EXPECT_NEAR(std::fmin(radii[0], radii[1]), 47, 1e-3f);
    EXPECT_NEAR(std::fmax(radii[0], radii[1]), 53, 1e-3f);
    zcoord_tag a{}, b{};
    itemstartpt(band, &a);
    // After the walk b holds the end of the last item, which must meet the start of the first.
    for (zitem* it = band; it != nullptr; it = it->next) itemendpt(it, &b);
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    // Six wide along the rule, less the four stepped corners.
    EXPECT_NEAR(std::fabs(calcchainarea(band)), r.length * 6 - 8, 0.5f);
    idelitemlist_impl(&band);
    idelitemlist_impl(&rule);
  }
}

TEST_F(RubberProfile, StepsShrinkOnShortRulesAndGoFlatUnderACover) {
  float m, l, g, f, h;
  profilesteps(&params, nullptr, 3, 6, 0, 0, &m, &l, &g, &f, &h);
  // Half of 3 leaves 1.5 to rise at 45 degrees from 1, hence 2.5; half of 1.2 leaves 0.6, hence
  // 1.6, and the first step shrinks to 0.6 with it.
  EXPECT_NEAR(l, 1.5f, 1e-5f);
  EXPECT_NEAR(m, 1, 1e-5f);
  EXPECT_NEAR(h, 2.5f, 1e-5f);
  profilesteps(&params, nullptr, 1.2f, 6, 0, 0, &m, &l, &g, &f, &h);
  EXPECT_NEAR(m, 0.6f, 1e-5f);
  EXPECT_NEAR(h, 1.6f, 1e-5f);
  zrubbercontext cover{};
  cover.covermode = 1;
  params.flatWidth = 4;
  zitem* rule = line(0, 0, 0, 50, 0, 2);
  zitem* band = profilerubber(&doc, &params, &cover, 6, nullptr, nullptr, nullptr, rule);
  ASSERT_NE(band, nullptr);
  // 400 over the rule's 50 is a width of 8, twice flatWidth and not the 6 passed in.
  EXPECT_NEAR(std::fabs(calcchainarea(band)), 400, 0.01f);
  EXPECT_EQ(static_cast<zlineitem*>(band)->typecode, 220);
  idelitemlist_impl(&band);
  idelitemlist_impl(&rule);
}

}  // namespace
