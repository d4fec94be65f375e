// Rubber-band feedback on the raster: what it stores and what drawing twice
// leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "korvid/cmdwindows.h"
#include "korvid/rubberband.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"

namespace {

// Draws interactive feedback onto a 64 by 64 raster and checks both the stored state and the
// pixels. Feedback is drawn in XOR mode, so the same figure drawn again in the same place restores
// what was underneath; a line drawn in SetUp gives it something to restore. A test starts a figure
// with beginrubberband, fills in its geometry, then calls a draw function with the pointer
// position. Drawing is buffered, so flushdrawing has to come before pixels are read or the surface
// is copied.
int changedpixels(const qb::RasterDC& a, const qb::RasterDC& b) {
  int n = 0;
  // Both surfaces must have the same size, as the loops go by the first alone.
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.getpixel(x, y) != b.getpixel(x, y);
  return n;
}

class RubberBandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = std::make_unique<qb::RasterDC>(64, 64);
    setoutputtarget(nullptr, dc_.get());
    resetpen();
    setdash(0);
    resetcolors();
    // Something under the feedback that must come back.
    setcolornum(30);
    addpolysegment(0, 20, 63, 40);
    flushdrawing();
    endrubberitems();
  }
  void TearDown() override {
    endrubber();
    endrubberitems();
    // The raster is destroyed after this, so the drawing code must not be left pointing at it.
    setoutputtarget(nullptr, nullptr);
  }
  std::unique_ptr<qb::RasterDC> dc_;
};

TEST_F(RubberBandTest, SegmentListKeepsWhatShows) {
  beginrubberband(0, 0, 0, 0);
  int full = 0;
  addrubbersegment(5, 5, 5, 5, &full);
  EXPECT_EQ(grubber.count, 0) << "zero length is never stored";
  // Even i gives length 3 and odd i length 20: 50 short and 49 long segments, and the one of
  // length 1 below makes 100.
  for (int i = 0; i < 99; ++i) addrubbersegment(i, 0, i + (i % 2 == 0 ? 3 : 20), 0, &full);
  EXPECT_EQ(grubber.count, 99);
  addrubbersegment(0, 0, 0, 1, &full);
  EXPECT_EQ(grubber.count, 100);
  // The 101st compacts the list once: only Manhattan lengths above 8 stay.
  addrubbersegment(0, 0, 4, 4, &full);
  // 4 + 4 = 8 is not above 8, so the new segment is dropped along with the 51 short ones and the
  // 49 long ones remain.
  EXPECT_EQ(grubber.count, 49);
  addrubbersegment(0, 0, 5, 4, &full);
  EXPECT_EQ(grubber.count, 50);
  // Length 9 is above the limit, so compacting loses none of these and the loop can reach the
  // maximum.
  for (int i = 0; grubber.count < kRubberSegmentsMax; ++i) addrubbersegment(0, i, 9, i, &full);
  EXPECT_EQ(full, 0);
  addrubbersegment(0, 0, 50, 50, &full);
  EXPECT_EQ(full, 1);
  EXPECT_EQ(grubber.count, kRubberSegmentsMax);
}

TEST_F(RubberBandTest, ConstrainedSegmentsNeverMoveVertically) {
  beginrubberband(10, 10, 1, 0);
  int full = 0;
  addrubbersegment(10, 10, 30, 10, &full);
  // The pointer moves by (15, 30) from the anchor (10, 10). With the third argument of
  // beginrubberband at 1 just the 15 counts, so the start goes to (25, 10).
  rubbersegments(25, 40);
  EXPECT_EQ(grubber.segments[0][0], 25);
  EXPECT_EQ(grubber.segments[0][1], 10);
  EXPECT_EQ(grubber.segments[0][3], 10);
  // The guide joins the pointer to the anchor's height.
  EXPECT_EQ(grubber.segments[1][0], 25);
  EXPECT_EQ(grubber.segments[1][1], 40);
  EXPECT_EQ(grubber.segments[1][2], 25);
  EXPECT_EQ(grubber.segments[1][3], 10);
  EXPECT_EQ(grubber.anchorx, 25);
  EXPECT_EQ(grubber.anchory, 10);
  // The guide lies in the slot after the last counted segment, so it does not count as stored.
  EXPECT_EQ(grubber.count, 1);
}

TEST_F(RubberBandTest, DrawingAfterTheFeedbackUsesTheColourBefore) {
  beginrubberband(10, 10, 0, 0);
  int full = 0;
  addrubbersegment(10, 10, 30, 10, &full);
  beginrubber();
  rubbersegments(12, 50);
  endrubber();
  endrubberitems();
  // No colour is set in this test, so the 30 from SetUp must still hold. The row y = 60 is clear
  // of the SetUp line and of the feedback moved to y = 50, so the pixel shows this line alone.
  addpolysegment(5, 60, 60, 60);
  flushdrawing();
  EXPECT_EQ(dc_->getpixel(30, 60), cubecolorref(30));
}

TEST_F(RubberBandTest, HugeArcIsShownAsItsChord) {
  // Radius 5,000 pixels, sweep 6 radians: the chord runs along y = 32.
  const double kHalfTurn = 3.14159265358979;
  // The arc's middle, a0 + 3, is straight above the centre, leaving a gap of 2 pi - 6, about 0.28
  // radians, at the bottom. 5000 * cos(0.14) is about 4950, so cy is about -4918 and the arc's
  // ends lie on y = 32 near x = -674 and 738. The true arc runs outside the surface; its chord
  // crosses the full width.
  const double r = 5000.0, a0 = -kHalfTurn / 2 - 3.0;
  const double cx = 32.0, cy = 32.0 - r * std::cos(0.5 * (2 * kHalfTurn - 6.0));
  auto at = [&](double a, int32_t* x, int32_t* y) {
    *x = static_cast<int32_t>(std::lround(cx + r * std::cos(a)));
    *y = static_cast<int32_t>(std::lround(cy + r * std::sin(a)));
  };
  int32_t sx, sy, ex, ey, px, py;
  at(a0, &sx, &sy);
  at(a0 + 6.0, &ex, &ey);
  at(a0 + 3.0, &px, &py);
  beginrubberband(0, 0, 0, 2);
  setrubberline(sx, sy, ex, ey);
  qb::RasterDC before = *dc_;
  beginrubber();
  rubberarc(px, py);
  flushdrawing();
  qb::RasterDC witharc = *dc_;
  // The same line drawn straight.
  *dc_ = before;
  xormode();
  addpolysegment(sx, sy, ex, ey);
  flushdrawing();
  EXPECT_EQ(changedpixels(witharc, *dc_), 0);
  // Rules out two results that are equal because nothing was drawn.
  EXPECT_GT(changedpixels(before, *dc_), 30);
}

TEST_F(RubberBandTest, EveryFigureDrawnTwiceLeavesTheSurface) {
  zitem* items = nullptr;
  appenditem(&items, newlinexy(30, 30, 50, 30));
  // A half circle about (40, 30) with the same end points as the line before it.
  zlineitem* arc = newlinexy(30, 30, 50, 30);
  arc->geom.radius = 10;
  arc->geom.centrex = 40;
  arc->geom.centrey = 30;
  arc->geom.sweep = 3.1415927f;
  appenditem(&items, arc);
  zbezieritem* curve = nullptr;
  allocitem(reinterpret_cast<zitem**>(&curve), ITEM_BEZIER);
  curve->p[0] = {10, 50};
  curve->p[1] = {20, 60};
  curve->p[2] = {30, 40};
  curve->p[3] = {40, 50};
  appenditem(&items, curve);

  struct Figure {
    const char* name;
    std::function<void()> set;
    std::function<void(int32_t, int32_t)> draw;
  } figures[] = {
      {"box", [] { setlastbuttondown(5, 5); }, rubberbox},
      {"segments",
       [] {
         beginrubberband(20, 20, 0, 0);
         int full = 0;
         addrubbersegment(10, 10, 30, 12, &full);
         addrubbersegment(30, 12, 14, 40, &full);
       },
       rubbersegments},
      {"segments along x",
       [] {
         beginrubberband(20, 20, 1, 0);
         int full = 0;
         addrubbersegment(10, 10, 30, 12, &full);
       },
       rubbersegments},
      {"arc",
       [] {
         beginrubberband(0, 0, 0, 2);
         setrubberline(5, 50, 55, 50);
       },
       rubberarc},
      {"stretched items",
       [&] {
         beginrubberband(20, 20, 2, 3);
         zitem* copy = nullptr;
         zitem* tail = nullptr;
         // The feedback gets its own copy, so the original list can be deleted at the end.
         copy = icopyitemlist_impl(items, &tail);
         setrubberitems(copy);
       },
       rubberitems},
      {"arc and curve", [] {}, [](int32_t, int32_t) {
         xorarc(32, 32, 50, 32, 18, -4.0f);
         xorbezier(3, 3, 60, 3, 3, 60, 60, 60);
       }},
  };
  for (const Figure& f : figures) {
    f.set();
    const qb::RasterDC before = *dc_;
    beginrubber();
    xormode();
    f.draw(40, 44);
    flushdrawing();
    // A figure that draws nothing would pass the second check, so the first pass has to change
    // pixels.
    EXPECT_GT(changedpixels(before, *dc_), 5) << f.name;
    xormode();
    // The point must be the same as before. For segments the anchor has followed the pointer, so
    // this call moves them by zero and hits the same pixels.
    f.draw(40, 44);
    flushdrawing();
    EXPECT_EQ(changedpixels(before, *dc_), 0) << f.name;
    endrubber();
  }
  idelitemlist_impl(&items);
}

}  // namespace
