// Rule rays: the strip base box, where a grid ray starts beside a rule it
// crosses, the first rule a ray meets, and the LOOK verb.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/striprays.h"
#include "core/model/extent.h"
#include "geomcmdfixture.h"

namespace {

class StripRays : public GeomCommandTest {
 protected:
  // The strip variables live in the record STRIP.
  void setvar(const char* name, float value) {
    if (getrecvarbyname(&doc, "STRIP.") == nullptr) {
      ASSERT_EQ(definevarbyname(&doc, "STRIP."), 1);
    }
    ASSERT_EQ(exec(std::string("DSET ") + name + " = " + std::to_string(value)), "      ") << name;
  }
};

TEST_F(StripRays, TheDieBaseIsInsetByTheMargins) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  addline(die, 100, 0, 0, 100, 0);
  addline(die, 200, 100, 0, 100, 50);
  addline(die, 300, 100, 50, 0, 50);
  addline(die, 400, 0, 50, 0, 0);
  setvar("STRIP.BASE", 3);
  for (const char* m : {"STRIP.LEFT", "STRIP.RIGHT", "STRIP.TOP", "STRIP.BOT"}) setvar(m, 5);
  zsize_tag box{};
  stripbasebox(&doc, &box);
  EXPECT_NEAR(box.xmin, 5.0f, 1e-4f);
  EXPECT_NEAR(box.xmax, 95.0f, 1e-4f);
  EXPECT_NEAR(box.ymin, 5.0f, 1e-4f);
  EXPECT_NEAR(box.ymax, 45.0f, 1e-4f);
  // A ray inside the base box stops at its side when no rule is nearer.
  zcoord_tag hit{}, snapped{};
  EXPECT_EQ(stripruleray(&doc, &box, false, {50, 25}, {0, 1}, 0.0f, &hit, &snapped), 1);
  EXPECT_NEAR(hit.y, 45.0f, 1e-3f);
}

TEST_F(StripRays, AGridRayStartsClearOfTheRuleItCrosses) {
  addline(doc.rootsection, 100, -50, 0, 50, 0);
  const struct {
    float degrees;
    float starty;
  } cases[] = {
      {45.0f, 2.0f},    // crossing at 45 degrees: moved 2 to the ray's side
      {-45.0f, -2.0f},  // the other side
      {89.5f, 0.0f},    // square within the limit: the point itself
      {1.0f, 0.0f},     // nearly along the rule: the point itself
  };
  for (const auto& c : cases) {
    zcoord_tag start{0, 0}, raystart{};
    gridbendstart(&doc, 0, &start, c.degrees * 0.017453292f, 2.0f, &raystart);
    EXPECT_TRUE(msgok()) << c.degrees;
    EXPECT_NEAR(raystart.x, 0.0f, 1e-4f) << c.degrees;
    EXPECT_NEAR(raystart.y, c.starty, 1e-4f) << c.degrees;
  }
}

TEST_F(StripRays, ARayMeetsTheFirstRuleButNotTheOneItStartsOn) {
  addline(doc.rootsection, 100, -50, 0, 50, 0);
  addline(doc.rootsection, 200, -50, 10, 50, 10);
  addline(doc.rootsection, 300, -50, 20, 50, 20);
  zsize_tag box{-100, 100, -100, 100};
  zcoord_tag hit{}, snapped{};
  EXPECT_EQ(stripruleray(&doc, &box, false, {0, 0}, {0, 1}, 0.0f, &hit, &snapped), 1);
  EXPECT_NEAR(hit.y, 10.0f, 1e-4f);
  EXPECT_NEAR(snapped.y, 10.0f, 1e-4f);
  // A clearance offsets the rules on both sides; the ray still meets them.
  EXPECT_EQ(stripruleray(&doc, &box, false, {0, 0}, {0, 1}, 2.0f, &hit, &snapped), 1);
  EXPECT_TRUE(msgok());
  // Away from every rule only the box stops it.
  EXPECT_EQ(stripruleray(&doc, &box, false, {0, 30}, {0, 1}, 0.0f, &hit, &snapped), 1);
  EXPECT_NEAR(hit.y, 100.0f, 1e-3f);
}

TEST_F(StripRays, LookNamesTheNearestHitOrKeepsTheStart) {
  ASSERT_EQ(exec("LOOK FROm 5 7 AT 90 VARiable N$ HX HY"), "      ");
  EXPECT_EQ(var("HX"), 5.0f);
  EXPECT_EQ(var("HY"), 7.0f);
  EXPECT_EQ(textvar("N$"), "");
  addline(doc.rootsection, 100, 0, 20, 10, 20);
  addline(doc.rootsection, 200, 0, 12, 10, 12);
  ASSERT_EQ(exec("LOOK FROm 5 7 AT 90 VARiable N$ HX HY"), "      ");
  EXPECT_NEAR(var("HX"), 5.0f, 1e-4f);
  EXPECT_NEAR(var("HY"), 12.0f, 1e-4f);
  EXPECT_EQ(textvar("N$"), "(2)");   // item 200 as references write it
  EXPECT_EQ(exec("LOOK FROm 5 7 AT 800 VARiable N$ HX HY"), "UIDVAL");
  EXPECT_EQ(exec("LOOK FROm 5 7 VARiable N$ HX HY"), "UIDMIS");
}

}  // namespace
