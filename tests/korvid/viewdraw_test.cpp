// Design geometry drawn on a command view through the screen driver.
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <set>

#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/palette.h"
#include "korvid/screendraw.h"
#include "korvid/viewdraw.h"
#include "platform/base/rasterdc.h"

namespace {

class ViewDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    iinitview_impl(&view_);
    zscreenstate* s = viewscreenstate(&view_);
    // Design y grows upwards and pixel rows grow downwards, so a point's height is subtracted from
    // this value: 2.9 at 0.29 per pixel is 10 pixels, which gives row 500 - 10 = 490. The tests
    // that read pixels set 64 instead, the height of the raster.
    s->drawheight = 500;
    dc_ = std::make_unique<qb::RasterDC>(64, 64);
    setoutputtarget(nullptr, dc_.get());
    resetpen();
    setdash(0);
    resetbrushmode();
    resetcolors();
    savedkind_ = gwork->devicekind;
    gwork->devicekind = 0;
  }
  void TearDown() override {
    // Flushed while the raster is still the output target; dc_ itself is destroyed only after
    // TearDown.
    flushdrawing();
    gwork->devicekind = savedkind_;
    gwork->plotscale = 0.0f;
    gwork->deviceheight = 0;
    setoutputtarget(nullptr, nullptr);
    freeview(&view_);
  }
  // Pixels of row y that are not the background, and their colours.
  int inked(int y, std::set<qb::colorref>* colours = nullptr) {
    int n = 0;
    for (int x = 0; x < dc_->width(); ++x) {
      const qb::colorref c = dc_->getpixel(x, y);
      if (c == qb::rgbcolor(255, 255, 255)) continue;
      ++n;
      if (colours != nullptr) colours->insert(c);
    }
    return n;
  }
  zview_tag view_{};
  std::unique_ptr<qb::RasterDC> dc_;
  int16_t savedkind_ = 0;
};

TEST_F(ViewDrawTest, PointsToPixelsByDeviceKind) {
  struct Case {
    int16_t kind;
    zcoord_tag p;
    int32_t x, y;
  } cases[] = {{0, {2.9f, 2.9f}, 10, 490}, {1, {2.9f, 2.9f}, 10, 490},   {3, {7.9f, 20.5f}, 7, 79},
               {4, {7.5f, 20.4f}, 8, 480}, {2, {10.0f, 4.0f}, 25, 190},
               // Halves round up, on both sides of zero; far points are pinned, NaN is 0.
               {4, {-0.5f, -1.5f}, 0, 501}, {4, {-2.7f, 0.49f}, -3, 500},
               {4, {3e12f, -3e12f}, 1000000000, 500 + 1000000000}, {4, {NAN, 1.5f}, 0, 498}};
  // Kind 2 uses both values: x is 10 * 2.5 = 25 and y is 200 - 4 * 2.5 = 190. Kind 4 takes the
  // coordinates as pixels and rounds them, so 20.4 becomes 20 and y is 500 - 20 = 480.
  gwork->plotscale = 2.5f;
  gwork->deviceheight = 200;
  for (const Case& c : cases) {
    gwork->devicekind = c.kind;
    int32_t x = 0, y = 0;
    worldtoscreen(&view_, c.p, &x, &y);
    EXPECT_EQ(x, c.x) << c.kind;
    EXPECT_EQ(y, c.y) << c.kind;
  }
}

TEST_F(ViewDrawTest, ArcsAreCutBySize) {
  EXPECT_EQ(arcsegmentcount(10.0f, 3.1416f), 13);
  EXPECT_EQ(arcsegmentcount(10000.0f, 6.2832f), 100);
  // An arc without length still gives one segment, so the count can be used as a divisor.
  EXPECT_EQ(arcsegmentcount(0.0f, 0.0f), 1);
  // The last segment ends exactly at the arc's end.
  viewscreenstate(&view_)->drawheight = 64;
  // A half circle of radius 20 pixels about pixel (32, 32), counter-clockwise
  // from its left end through its lowest point.
  const zgeomline half{3.1415927f * 5.8f, 5.8f, 3.48f, 9.28f, 15.08f, 9.28f, 9.28f, 9.28f, 3.1415927f};
  drawscreenitem(&view_, &half, 0);
  flushdrawing();
  // The radius 5.8 is 20 pixels, so the lowest point is on row 32 + 20 = 52. Row 12 is the top of
  // the full circle, and ink there would mean the arc was swept the wrong way round.
  EXPECT_NE(dc_->getpixel(32, 52), qb::rgbcolor(255, 255, 255)) << "the arc passes its lowest point";
  EXPECT_EQ(dc_->getpixel(32, 12), qb::rgbcolor(255, 255, 255));
}

TEST_F(ViewDrawTest, PenNumbersGiveColourAndDash) {
  viewscreenstate(&view_)->drawheight = 64;
  // Pen 25: colour 2, dash 5 (the longest gap).
  zgeomline line{};
  line.radius = -1;
  line.startx = 0;
  line.starty = 10 * 0.29f;
  line.endx = 60 * 0.29f;
  line.endy = 10 * 0.29f;
  drawscreenitem(&view_, &line, 25);
  flushdrawing();
  std::set<qb::colorref> colours;
  // Ten pixels above the bottom is row 64 - 10 = 54. A solid line would ink 60 pixels there, so
  // the upper bound of 40 proves that there are gaps.
  const int dashed = inked(54, &colours);
  EXPECT_GT(dashed, 5);
  EXPECT_LT(dashed, 40);
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(*colours.begin(), cubecolorref(pencolornumber(2)));
  // Pen -25 without exclusive-or drawing: colour 0, solid.
  line.starty = line.endy = 20 * 0.29f;
  drawscreenitem(&view_, &line, -25);
  flushdrawing();
  // inked() only adds to the set, so colours of the first line would otherwise be counted again.
  colours.clear();
  // The line runs from x = 0 to x = 60 and inks 60 pixels, not 61: its end pixel is left out.
  EXPECT_EQ(inked(44, &colours), 60);
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(*colours.begin(), cubecolorref(pencolornumber(0)));
}

TEST_F(ViewDrawTest, TurnedTextWithoutADesignFontIsStroked) {
  viewscreenstate(&view_)->drawheight = 64;
  viewscreenstate(&view_)->fontmode = 0;
  // Ten pixels high and turned by 30 degrees, given in radians.
  const float size[3] = {10 * 0.29f * 1.0f, 30.0f * 0.01745329f, 0.0f};
  drawscreentext(&view_, "AB", 2, {5 * 0.29f, 10 * 0.29f}, size, 27);
  flushdrawing();
  std::set<qb::colorref> colours;
  int n = 0;
  // Turned strokes cross many rows, so the whole raster is counted.
  for (int y = 0; y < 64; ++y) n += inked(y, &colours);
  EXPECT_GT(n, 10);
  ASSERT_EQ(colours.size(), 1u) << "strokes in the pen's colour, without the dash digit";
  EXPECT_EQ(*colours.begin(), cubecolorref(pencolornumber(2)));
}

}  // namespace
