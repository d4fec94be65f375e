// The value rules of the angle sliders: steps that come round a full turn,
// typed values brought into range, the box's text.
#include <gtest/gtest.h>

#include "3d/scene/anglesliders.h"

namespace {

TEST(SceneAngleSliders, Steps) {
  struct Case {
    const zanglesliderdef* def;
    int pos, step, want;
    bool moved;
  } cases[] = {
      {&azimuthslider(), 360, 1, 1, true},    {&azimuthslider(), 0, -1, 359, true},
      {&rollslider(), 0, -1, 359, true},      {&elevationslider(), 0, -1, 0, false},
      {&elevationslider(), 175, 10, 180, true}, {&azimuthslider(), 355, 10, 5, true},
      {&azimuthslider(), 20, 0, 20, false},
  };
  for (const Case& t : cases) {
    int p = -1;
    EXPECT_EQ(sliderstep(*t.def, t.pos, t.step, &p), t.moved) << t.pos << " " << t.step;
    EXPECT_EQ(p, t.want) << t.pos << " " << t.step;
  }
  // The roll at position 359 reads 179 degrees.
  EXPECT_EQ(rollslider().rangemin + 359, 179);
}

TEST(SceneAngleSliders, TypedValuesAndTexts) {
  struct Case {
    const zanglesliderdef* def;
    float typed, applied;
  } cases[] = {
      {&azimuthslider(), 725, 5},      {&azimuthslider(), 359.5f, 359.5f}, {&azimuthslider(), -0.5f, 0},
      {&azimuthslider(), 370, 10},     {&azimuthslider(), -10, 350},        {&rollslider(), 190, -170},
      {&elevationslider(), 45.25f, 45.25f},
  };
  for (const Case& t : cases) EXPECT_FLOAT_EQ(slidertypedvalue(*t.def, t.typed), t.applied) << t.typed;
  EXPECT_EQ(slidervaluetext(45), "45.00");
  EXPECT_EQ(slidervaluetext(-90), "-90.00");
  EXPECT_EQ(sliderlisttext("-0"), "-0.00001");
  EXPECT_EQ(sliderlisttext("45"), "45");
}

}  // namespace
