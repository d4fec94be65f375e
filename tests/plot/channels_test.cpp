// Output channels: opening by kind, pens of plot codes, primitives a kind
// cannot draw, line patterns and the piece counts of curves.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/style/fonts.h"
#include "core/style/rulegeom.h"
#include "tests/core/style/strokefontfile.h"
#include "plot/patterns.h"
#include "plot/markers.h"
#include "plotfixture.h"

namespace {

class ChannelTest : public PlotTest {};

TEST_F(ChannelTest, OpeningByKind) {
  zoutdevice* ch = nullptr;
  openoutdevice(5, "X", &ch, nullptr);
  EXPECT_EQ(code(), "ADVINV");
  EXPECT_EQ(ch, nullptr);
  clearmsg();
  // Off the screen (the 100 x 100 bitmap and other rasters) a screen
  // channel covers the bitmap's pixels.
  gwork->devicekind = 3;
  openoutdevice(kChannelScreen, "", &ch, nullptr);
  ASSERT_NE(ch, nullptr) << code();
  EXPECT_FLOAT_EQ(ch->extent.xmin, 0.0f);
  EXPECT_FLOAT_EQ(ch->extent.xmax, 99.0f);
  EXPECT_FLOAT_EQ(ch->extent.ymax, 99.0f);
  freeoutdevice(&ch);
  // On the screen the view's paint margins follow its window (a margin
  // of its own left from before is replaced).
  zscreenstate* s = viewscreenstate(&view);
  s->wnd.width = 200;
  s->wnd.height = 100;
  s->paintextent = zsize_tag{5, 6, 7, 8};
  gwork->devicekind = 1;
  openoutdevice(kChannelScreen, "", &ch, nullptr);
  ASSERT_NE(ch, nullptr) << code();
  EXPECT_FLOAT_EQ(s->paintextent.xmin, 0.0f);
  EXPECT_FLOAT_EQ(s->paintextent.xmax, 200 * 0.29f);
  EXPECT_FLOAT_EQ(s->paintextent.ymax, 100 * 0.29f);
  EXPECT_EQ(ch->flags[1], 1);
  freeoutdevice(&ch);
}

// A punch channel opens through the punch device of the output devices,
// which here opens none: the open is refused with its code and no record
// is left.
TEST_F(ChannelTest, APunchChannelOpensThroughThePunchDevice) {
  zoutdevice* ch = nullptr;
  openoutdevice(kChannelPunch, "CFF2", &ch, nullptr);
  EXPECT_EQ(code(), "UDVNAM");
  EXPECT_EQ(ch, nullptr);
  clearmsg();
}

// Closing an EPSF channel clears the marks the plot left on the fonts it
// used, so that the next plot starts its font list afresh.
TEST_F(ChannelTest, ClosingAnEpsfChannelClearsTheFontsPlotMarks) {
  zfont* f = loadfontrecord(writestrokefont("MARKED", {{"FSIZE", 36}}).c_str(), "");
  ASSERT_NE(f, nullptr) << code();
  f->plotmarker = 7;
  zoutdevice* ch = nullptr;
  newoutdevice(&ch);
  ch->type = kChannelEpsf;
  closeoutdevice(&ch);
  EXPECT_EQ(ch, nullptr);
  EXPECT_EQ(f->plotmarker, 0);
  EXPECT_TRUE(msgok()) << code();
}

// A new screen channel for a view is a fresh record: what a plot left on
// the view's old one does not carry over.
TEST_F(ChannelTest, ANewScreenChannelStartsAfresh) {
  zscreenstate* s = viewscreenstate(&view);
  s->wnd.width = 100;
  s->wnd.height = 50;
  gwork->devicekind = 1;
  newscreendevicefor(&view);
  zoutdevice* old = view.plot.channel;
  ASSERT_NE(old, nullptr);
  old->flag4 = 1;
  old->flags[0] = 1;
  old->flags[1] = 0;
  std::strcpy(old->name, "PRTMANu");
  old->transform = ztransform_tag{3, 4, 2, 0, 0, 2};
  view.plot.pendingredraw = 1;
  newscreendevicefor(&view);
  const zoutdevice* ch = view.plot.channel;
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->type, kChannelScreen);
  EXPECT_EQ(ch->flag4, 0);
  EXPECT_EQ(ch->flags[0], 0);
  EXPECT_EQ(ch->flags[1], 1);
  EXPECT_EQ(ch->name[0], '\0');
  EXPECT_FLOAT_EQ(ch->transform.m11, 1.0f);
  EXPECT_FLOAT_EQ(ch->extent.xmax, 100 * 0.29f);
  EXPECT_EQ(view.plot.pendingredraw, 0);
}

TEST_F(ChannelTest, PenOfAPlotCode) {
  const struct {
    int code, pen;
  } cases[] = {{1, 10}, {215, 152}, {399, 993}, {401, 10}, {1502, 20}, {2399, 990}};
  for (const auto& c : cases) EXPECT_EQ(plotpenof(c.code), c.pen) << c.code;
  gplot.penoverride = 1;
  gplot.overridecount = 3;
  EXPECT_EQ(plotpenof(1502), 30);
}

TEST_F(ChannelTest, TextOnAnEpsfChannelIsRefused) {
  zoutdevice* ch = nullptr;
  newoutdevice(&ch);
  ch->type = kChannelEpsf;
  const ztextplace place{2.5f, 0.0f, 0.0f};
  plottextdirect(&view, ch, "AB", 2, {1, 1}, &place, 1);
  EXPECT_EQ(code(), "ADVPLT");
  clearmsg();
  freeoutdevice(&ch);
}

TEST_F(ChannelTest, MarkTypeOneLeavesGapsAroundItsMark) {
  // Device kind 1: 0.29 units a pixel. A line of 20 units with mark type 1
  // runs 0-7.5 and 12.5-20 with the mark's two dashes around 10.
  raster(80, 40);
  gwork->devicekind = 1;
  newscreendevicefor(&view);
  const float y = 20 * 0.29f;
  const zgeomline line = straightline({0, y}, {20, y});
  plotpatterned(&view, viewchannel(&view), &line, 1001);
  flushpolyline();
  ASSERT_TRUE(msgok()) << code();
  auto at = [&](float u) { return dark(static_cast<int32_t>(std::lround(u / 0.29f)), 20); };
  for (float u : {0.5f, 4.0f, 7.0f, 9.0f, 11.0f, 13.0f, 16.0f, 19.5f}) EXPECT_TRUE(at(u)) << u;
  for (float u : {7.9f, 10.0f, 12.1f}) EXPECT_FALSE(at(u)) << u;
}

// The marker size comes from the channel: a plotter's from its clip
// extent's height, capped; without the clip flag the fixed size.
TEST_F(ChannelTest, MarkerSizeFollowsThePlottersClipExtent) {
  zoutdevice ch{};
  ch.type = 2;
  ch.flags[1] = 1;
  ch.extent2 = zsize_tag{0, 100, 0, 50};
  EXPECT_NEAR(channelmarkersize(&view, &ch), 1.15f, 1e-5);
  ch.extent2 = zsize_tag{0, 100, 0, 200};
  EXPECT_FLOAT_EQ(channelmarkersize(&view, &ch), 2.6f);
  ch.flags[1] = 0;
  ch.extent2 = zsize_tag{0, 100, 0, 50};
  EXPECT_FLOAT_EQ(channelmarkersize(&view, &ch), 2.6f);
}

// Kind 1 with an angle is an arrowhead whose tail lies against the angle;
// without one (1e10) a diamond about the point.
TEST_F(ChannelTest, TheCursorMarkerIsAnArrowheadWithAnAngleAndADiamondWithout) {
  // d in pixels.
  auto span = [&](float angle, int32_t* left, int32_t* right, float* d) {
    // Device kind 1: 0.29 units a pixel, so a marker spans some pixels.
    raster(120, 120);
    gwork->devicekind = 1;
    newscreendevicefor(&view);
    zoutdevice* ch = viewchannel(&view);
    *d = channelmarkersize(&view, ch) / 0.29f;
    plotmarker(&view, ch, 1, angle, {60 * 0.29f, 60 * 0.29f}, nullptr);
    flushpolyline();
    ASSERT_TRUE(msgok()) << code();
    *left = 1000;
    *right = -1;
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 120; ++x)
        if (dark(x, y)) {
          *left = std::min(*left, x);
          *right = std::max(*right, x);
        }
  };
  int32_t left = 0, right = 0;
  float d = 0;
  span(0.0f, &left, &right, &d);
  ASSERT_GT(d, 5.0f);
  EXPECT_LE(right, 61);
  EXPECT_NEAR(left, 60 - 1.6f * d, 1.5f);
  span(kNoMarkerAngle, &left, &right, &d);
  EXPECT_NEAR(left, 60 - 0.6f * d, 1.5f);
  EXPECT_NEAR(right, 60 + 0.6f * d, 1.5f);
}

TEST_F(ChannelTest, PieceCounts) {
  // Arcs on channels that scale x and y differently, mirrored ones alike.
  const float quarter = static_cast<float>(M_PI / 2);
  EXPECT_EQ(arcpiececount(2, 1, quarter), 7);
  EXPECT_EQ(arcpiececount(2, -1, quarter), 7);
  EXPECT_EQ(arcpiececount(-2, -1, -quarter), 7);
  EXPECT_EQ(arcpiececount(1, 1, static_cast<float>(M_PI)), 7);
  // A collinear Bezier of length 8.
  const zcoord_tag straight[4] = {{0, 0}, {2, 0}, {6, 0}, {8, 0}};
  EXPECT_EQ(bezierpieces(straight), 5);
  const zcoord_tag bent[4] = {{0, 0}, {0, 50}, {8, 50}, {8, 0}};
  EXPECT_GT(bezierpieces(bent), 20);
  const zcoord_tag wild[4] = {{0, 0}, {1e30f, 0}, {0, 1e30f}, {8, 0}};
  EXPECT_LE(bezierpieces(wild), 100000);
}

}  // namespace
