// Pixels of the current view in plot units and pixel runs in world units.
#include <gtest/gtest.h>

#include "../model/designfixture.h"
#include "core/mfg/pixelconv.h"
#include "korvid/screendraw.h"

namespace {

// Checks two conversions on a view whose drawing is 400 pixels high: positions become plot units
// counted up from the bottom edge at 0.29 per pixel, and runs become world units through a display
// transform.
class PixelConversion : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    viewscreenstate(&view)->drawheight = 400;
  }
};

TEST_F(PixelConversion, PixelsToPlotFromTheBottom) {
  zcoord_tag p;
  pixeltoplot(&view, 0, 400, &p);
  EXPECT_FLOAT_EQ(p.x, 0.0f);
  EXPECT_FLOAT_EQ(p.y, 0.0f);
  // A null view still yields the height 400 set on the fixture's view.
  pixeltoplot(nullptr, 100, 0, &p);
  EXPECT_FLOAT_EQ(p.x, 29.0f);
  EXPECT_FLOAT_EQ(p.y, 400 * 0.29f);
}

TEST_F(PixelConversion, RunsThroughTheDisplayTransform) {
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  EXPECT_FLOAT_EQ(pixelrunlength(&identity, 10), 2.9f);
  // Scale 2 halves the run, 10 * 0.29 / 2 = 1.45; the offsets 30 and -7 play no part.
  const ztransform_tag doubled{30, -7, 2, 0, 0, 2};
  EXPECT_FLOAT_EQ(pixelrunlength(&doubled, 10), 1.45f);
  const ztransform_tag turned{0, 0, 0, -1, 1, 0};
  EXPECT_FLOAT_EQ(pixelrunlength(&turned, 10), 2.9f);
}

}  // namespace
