// Profile bands round creasing rules.
#include "mfg/rubber/rubberprofile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "rubberfixture.h"

namespace {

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
  EXPECT_NEAR(ymax - ymin, 6, 1e-4f);
  // Area: 100 x 6 less 2 at each of the four stepped corners.
  EXPECT_NEAR(std::fabs(calcchainarea(band)), 600 - 4 * 2, 0.01f);
  idelitemlist_impl(&band);
  idelitemlist_impl(&rule);
  zitem* tiny = line(0, 0, 0, 1.0f, 0, 2);
  EXPECT_EQ(profilerubber(&doc, &params, nullptr, 6, nullptr, nullptr, nullptr, tiny), nullptr);
  idelitemlist_impl(&tiny);
}

TEST_F(RubberProfile, StepsShrinkOnShortRulesAndGoFlatUnderACover) {
  float m, l, g, f, h;
  profilesteps(&params, nullptr, 3, 6, 0, 0, &m, &l, &g, &f, &h);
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
  EXPECT_NEAR(std::fabs(calcchainarea(band)), 400, 0.01f);
  EXPECT_EQ(static_cast<zlineitem*>(band)->typecode, 220);
  idelitemlist_impl(&band);
  idelitemlist_impl(&rule);
}

}  // namespace
