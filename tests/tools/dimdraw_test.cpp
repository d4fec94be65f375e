// The dimension-style annotation of the floating value boxes: fits, label
// places, angular layouts and what the primitives leave on a raster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/prompts.h"
#include "platform/base/rasterdc.h"
#include "platform/qt/qtdc.h"
#include "tools/dimdraw.h"

using namespace txdim;

namespace {

int painted(const qb::RasterDC& dc) {
  int n = 0;
  for (int y = 0; y < dc.height(); ++y)
    for (int x = 0; x < dc.width(); ++x)
      if (dc.getpixel(x, y) != 0) ++n;
  return n;
}

TEST(DimDraw, FitsByLengthAndLabel) {
  const DimensionFitParams p;
  // Long: label and arrows inside, the shafts share the rest.
  DimensionLayout l = FitDimension(CCoord(0, 0), CCoord(200, 0), 40, 20, p);
  EXPECT_EQ(l.labelinside, 1);
  EXPECT_EQ(l.arrowsinside, 1);
  EXPECT_DOUBLE_EQ(l.shaft, (200.0 - 40.0 - 10.0) / 2.0);
  l = FitDimension(CCoord(0, 0), CCoord(60, 0), 40, 20, p);
  EXPECT_EQ(l.labelinside, 1);
  EXPECT_EQ(l.arrowsinside, 0);
  EXPECT_DOUBLE_EQ(l.shaft, 20.0);
  l = FitDimension(CCoord(0, 0), CCoord(45, 0), 40, 20, p);
  EXPECT_EQ(l.labelinside, 0);
  EXPECT_EQ(l.arrowsinside, 1);
  EXPECT_DOUBLE_EQ(l.shaft, 20.0);
  // No label: a box of no width.
  l = FitDimension(CCoord(0, 0), CCoord(100, 0), 0, 20, p);
  EXPECT_EQ(l.nolabel, 1);
  EXPECT_EQ(l.arrowsinside, 1);
  EXPECT_DOUBLE_EQ(LabelSpanAlong(0, 5, 40, 20), 20.0);
  EXPECT_DOUBLE_EQ(LabelSpanAlong(5, 0, 40, 20), 40.0);
  EXPECT_NEAR(LabelSpanAlong(1, 1, 40, 20), 20.0 / std::sin(std::atan(1.0)), 1e-9);
  EXPECT_NEAR(LabelSpanAlong(2, 1, 40, 20), 40.0 / std::cos(std::atan(0.5)), 1e-9);
}

TEST(DimDraw, LabelPlacesAndFitInside) {
  const qb::winrect label{0, 0, 40, 20};
  const qb::winpoint a = PlaceLabelBeside({0, 0}, {100, 50}, label, false);
  EXPECT_EQ(a.x, 110);
  EXPECT_EQ(a.y, 60);
  const qb::winpoint b = PlaceLabelBeside({100, 50}, {0, 0}, label, false);
  EXPECT_EQ(b.x, -50);
  EXPECT_EQ(b.y, -30);
  const qb::winpoint c = PlaceLabelBeside({0, 0}, {100, 50}, label, true);
  EXPECT_EQ(c.x, 30);
  EXPECT_EQ(c.y, 15);
  EXPECT_EQ(PlaceLabelBeside({7, 8}, {7, 8}, label, true).x, 7);

  // Exactly as wide as the bound: fits, and with a margin it lies at the
  // bound's right less the margin less its width.
  qb::winrect r{0, 10, 100, 30};
  ASSERT_TRUE(FitRectInside(qb::winrect{0, 0, 100, 100}, &r, 0));
  EXPECT_EQ(r.left, 0);
  r = qb::winrect{0, 10, 100, 30};
  ASSERT_TRUE(FitRectInside(qb::winrect{0, 0, 100, 100}, &r, 5));
  EXPECT_EQ(r.left, 100 - 5 - 100);
  r = qb::winrect{0, 0, 101, 20};
  EXPECT_FALSE(FitRectInside(qb::winrect{0, 0, 100, 100}, &r, 0));
  EXPECT_EQ(r.right, 101);
}

TEST(DimDraw, AngularSweepsFoldToHalfATurn) {
  const AngularDimensionParams p;
  const CCoord o(100, 100);
  // A half turn stays.
  AngularLayout l = LayoutAngularDimension(o, CCoord(150, 100), CCoord(50, 100), 40, p);
  EXPECT_NEAR(std::fabs(l.sweep), 3.14159265, 1e-5);
  // Three quarters one way are a quarter the other.
  l = LayoutAngularDimension(o, CCoord(150, 100), CCoord(100, 150), 40, p);
  EXPECT_NEAR(std::fabs(l.sweep), 3.14159265 / 2.0, 1e-5);
  EXPECT_NEAR(l.arclength, 3.14159265 / 2.0 * 40.0, 1e-3);
  EXPECT_EQ(l.arrowsinside, 1);
  EXPECT_NEAR(l.end1.x, 140.0f, 1e-3);
  // Short arcs put the arrows outside.
  l = LayoutAngularDimension(o, CCoord(150, 100), CCoord(100, 150), 20, p);
  EXPECT_EQ(l.arrowsinside, 0);
  l = LayoutAngularDimension(o, CCoord(150, 100), CCoord(160, 100), 40, p);
  EXPECT_EQ(l.equalangles, 1);
}

TEST(DimDraw, CoincidingEndsDrawNothingAndANoLabelLineIsJoined) {
  qb::RasterDC dc(200, 60, 0);
  DimensionLayout l = FitDimension(CCoord(50, 30), CCoord(50, 30), 40, 20, DimensionFitParams());
  DrawLinearDimension(&dc, CCoord(50, 30), CCoord(50, 30), l, DimensionLook());
  EXPECT_EQ(painted(dc), 0);
  // Without a label the middle of the line is drawn.
  l = FitDimension(CCoord(10, 30), CCoord(190, 30), 0, 0, DimensionFitParams());
  DrawLinearDimension(&dc, CCoord(10, 30), CCoord(190, 30), l, DimensionLook());
  EXPECT_NE(dc.getpixel(100, 30), 0u);
  // Drawn twice, exclusive-or leaves the raster as it was.
  DrawLinearDimension(&dc, CCoord(10, 30), CCoord(190, 30), l, DimensionLook());
  EXPECT_EQ(dc.getpixel(100, 30), 0u);
  // With a label inside, the middle stays free for it.
  l = FitDimension(CCoord(10, 30), CCoord(190, 30), 40, 20, DimensionFitParams());
  DrawLinearDimension(&dc, CCoord(10, 30), CCoord(190, 30), l, DimensionLook());
  EXPECT_EQ(dc.getpixel(100, 30), 0u);
  EXPECT_NE(dc.getpixel(20, 30), 0u);
}

TEST(DimDraw, TextOfAShortDimensionGoesBeyondItsEnd) {
  // Too short for the text enlarged, long enough for it reduced: the
  // label-outside layout, the text still centred on the middle.
  const CCoord mid = DimensionTextPosition(CCoord(0, 0), CCoord(70, 0), 40, 16);
  EXPECT_FLOAT_EQ(mid.x, 35.0f - 20.0f);
  // Far too short: beyond the second end.
  const CCoord beyond = DimensionTextPosition(CCoord(0, 0), CCoord(20, 0), 40, 16);
  EXPECT_GT(beyond.x, 20.0f);
}

TEST(DimDraw, TextAndDimensionsDrawnTwiceLeaveTheWindowAsItWas) {
  qb::RasterDC dc(240, 80, 0);
  DrawXorText(&dc, CCoord(10, 10), "12.50", kColour);
  EXPECT_GT(painted(dc), 0);
  DrawXorText(&dc, CCoord(10, 10), "12.50", kColour);
  EXPECT_EQ(painted(dc), 0);
  DrawDimensionWithText(&dc, CCoord(10, 60), CCoord(230, 60), "20.00", kColour);
  EXPECT_GT(painted(dc), 0);
  DrawDimensionWithText(&dc, CCoord(10, 60), CCoord(230, 60), "20.00", kColour);
  EXPECT_EQ(painted(dc), 0);
}


// The value's text is drawn in the prompts' font (the message font two
// pixels taller), not in the device context's default one.
TEST(DimDraw, TheTextIsDrawnInThePromptsFont) {
  const std::string text = "88.88";
  int32_t w = 0, h = 0, w0 = 0, h0 = 0;
  qb::desk::QtDC prompt(1, 1, 0);
  prompt.selectfont(PromptFont());
  ASSERT_TRUE(prompt.textextentutf8(text, &w, &h));
  const qb::desk::QtDC plain(1, 1, 0);
  ASSERT_TRUE(plain.textextentutf8(text, &w0, &h0));
  ASSERT_GT(w, w0) << "the prompts' font is the larger";
  qb::RasterDC dc(400, 100, 0);
  DrawXorText(&dc, CCoord(0, 0), text, kColour);
  int right = -1, bottom = -1;
  for (int y = 0; y < dc.height(); ++y)
    for (int x = 0; x < dc.width(); ++x)
      if (dc.getpixel(x, y) != 0) right = std::max(right, x), bottom = std::max(bottom, y);
  ASSERT_GE(right, 0);
  EXPECT_LT(right, w);
  EXPECT_LT(bottom, h);
  EXPECT_GE(right, w0) << "wider than the default font gives";
}

}  // namespace
