// The figures of drag elements on the raster: drawn by exclusive-or, so the
// same figure twice leaves the window as it was; huge arcs as chords; tiny
// radii and wild values draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "korvid/dragpaint.h"
#include "korvid/dragstate.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"

namespace {

int changedpixels(const qb::RasterDC& a, const qb::RasterDC& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.getpixel(x, y) != b.getpixel(x, y);
  return n;
}

class DragDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = std::make_unique<qb::RasterDC>(80, 60);
    setoutputtarget(nullptr, dc_.get());
    resetpen();
    setdash(0);
    resetcolors();
    setcolornum(30);
    addpolysegment(0, 10, 79, 50);
    flushdrawing();
    saved_ = gcmddrag;
    gcmddrag.width = 80;
    gcmddrag.height = 60;
    gcmddrag.tolerance = 0.5f;
  }
  void TearDown() override {
    setxordrawing(0);
    gcmddrag = saved_;
    setoutputtarget(nullptr, nullptr);
  }
  std::unique_ptr<qb::RasterDC> dc_;
  zcmddrag saved_;
};

TEST_F(DragDrawTest, EveryFigureDrawnTwiceLeavesTheWindow) {
  const std::function<void()> figures[] = {
      [] { dragline({5, 5}, {70, 40}, 0); },
      [] { dragline({5, 5}, {70, 40}, 3); },
      [] { dragrect({10, 10}, {60, 45}, 0); },
      [] { dragarc({40, 30}, {60, 30}, {40, 10}, 20); },
      [] { dragarc({40, 30}, {60, 30}, {40, 10}, -20); },
      [] { dragcircle({40, 30}, 15, 0); },
      [] { dragextensionlines({30, 25}, {45, 35}, 0.7f, 2); },
  };
  for (size_t i = 0; i < sizeof figures / sizeof figures[0]; ++i) {
    const qb::RasterDC before = *dc_;
    figures[i]();
    EXPECT_GT(changedpixels(before, *dc_), 0) << i;
    figures[i]();
    EXPECT_EQ(changedpixels(before, *dc_), 0) << i;
  }
}

TEST_F(DragDrawTest, ArcsTakeTheirSenseFromTheRadiusAndHugeOnesTheirChord) {
  // The positive radius sweeps the short way round here (a quarter), the
  // negative one the long way: three quarters draw more pixels.
  const qb::RasterDC blank = *dc_;
  dragarc({40, 30}, {60, 30}, {40, 10}, 20);
  const int quarter = changedpixels(blank, *dc_);
  dragarc({40, 30}, {60, 30}, {40, 10}, 20);
  dragarc({40, 30}, {60, 30}, {40, 10}, -20);
  const int rest = changedpixels(blank, *dc_);
  dragarc({40, 30}, {60, 30}, {40, 10}, -20);
  EXPECT_GT(rest, 2 * quarter);
  // A radius above 100,000 pixels: the chord only.
  const qb::RasterDC before = *dc_;
  dragarc({40, -200000}, {10, 20}, {70, 20}, 200000);
  const qb::RasterDC arc = *dc_;
  dragarc({40, -200000}, {10, 20}, {70, 20}, 200000);
  dragline({10, 20}, {70, 20}, 0);
  EXPECT_EQ(changedpixels(arc, *dc_), 0) << "the same pixels as the chord";
  dragline({10, 20}, {70, 20}, 0);
  EXPECT_EQ(changedpixels(before, *dc_), 0);
}

TEST_F(DragDrawTest, SweepRunsFromStartToEndDirectionATurnLessForAPositiveRadius) {
  constexpr double kPi = 3.141592653589793;
  struct Case {
    zcoord_tag start, end;
    float radius;
    double sweep;
  } cases[] = {
      {{60, 30}, {40, 10}, 20, -kPi / 2},
      {{60, 30}, {40, 10}, -20, 3 * kPi / 2},
      {{60, 30}, {20, 30}, -20, kPi},
      {{60, 30}, {60, 30}, 20, 0},   // one point: no sweep either way
      {{60, 30}, {60, 30}, -20, 0},
      {{60, 30}, {50, 30}, 20, -2 * kPi},  // the same direction, not the same point
  };
  for (const Case& c : cases)
    EXPECT_NEAR(dragsweep({40, 30}, c.start, c.end, c.radius), c.sweep, 1e-9) << c.start.x << " " << c.end.x;
  // The arc is the arc-or-line figure of its sweep: drawing both takes it
  // away again, for a huge radius (its chord) too.
  const qb::RasterDC before = *dc_;
  dragarc({40, 30}, {60, 30}, {40, 10}, -20);
  dragarcorline({60, 30}, {40, 10}, {40, 30}, 20, dragsweep({40, 30}, {60, 30}, {40, 10}, -20));
  EXPECT_EQ(changedpixels(before, *dc_), 0);
  dragarc({40, -200000}, {10, 20}, {70, 20}, 200000);
  dragarcorline({10, 20}, {70, 20}, {40, -200000}, 200000, 0);
  EXPECT_EQ(changedpixels(before, *dc_), 0);
  dragarcorline({60, 30}, {40, 10}, {40, 30}, 20, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(changedpixels(before, *dc_), 0);
}

// Ink of the changed pixels in a box (both ends included).
int changedin(const qb::RasterDC& a, const qb::RasterDC& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += a.getpixel(x, y) != b.getpixel(x, y);
  return n;
}

TEST_F(DragDrawTest, AnArrowLineStopsThirteenPixelsShortOfItsEnd) {
  const qb::RasterDC before = *dc_;
  dragline({10, 20}, {70, 20}, 0, true);
  EXPECT_GT(changedin(before, *dc_, 10, 19, 56, 21), 40);
  EXPECT_EQ(changedin(before, *dc_, 58, 15, 79, 25), 0) << "the last 13 pixels stay free";
  dragline({10, 20}, {70, 20}, 0, true);
  // Straight down: the x of the end is kept, the y stops short.
  dragline({30, 5}, {30, 50}, 0, true);
  EXPECT_GT(changedin(before, *dc_, 30, 5, 30, 36), 25);
  EXPECT_EQ(changedin(before, *dc_, 25, 38, 35, 59), 0);
}

TEST_F(DragDrawTest, EndMarkersAreSmallSquaresAtTheStartAndTheEnd) {
  gcmddrag.start = {15, 15};
  gcmddrag.end = {60, 40};
  const qb::RasterDC before = *dc_;
  dragendmarkers();
  EXPECT_GT(changedin(before, *dc_, 13, 13, 17, 17), 8);
  EXPECT_GT(changedin(before, *dc_, 58, 38, 62, 42), 8);
  EXPECT_EQ(changedpixels(before, *dc_),
            changedin(before, *dc_, 13, 13, 17, 17) + changedin(before, *dc_, 58, 38, 62, 42));
  dragendmarkers();
  EXPECT_EQ(changedpixels(before, *dc_), 0);
}

// The indicator's arc runs from the angle's direction back to the nearest
// axis; an angle on the axis shows its line alone.
TEST_F(DragDrawTest, TheAngleIndicatorArcsBackToTheNearestAxis) {
  gcmddrag.labelsize = 10;
  gcmddrag.axis = 2;
  gcmddrag.kindcopy = kFormArc;
  gcmddrag.move = 0;
  gcmddrag.scale = 1;
  gcmddrag.unitscale = 1;
  const qb::RasterDC before = *dc_;
  gcmddrag.startangle = 0;
  dragangleindicator({10, 30}, {70, 30}, kDragStartAngle, 0);
  EXPECT_EQ(changedin(before, *dc_, 0, 0, 79, 28) + changedin(before, *dc_, 0, 32, 79, 59), 0) << "no arc";
  dragangleindicator({10, 30}, {70, 30}, kDragStartAngle, 0);
  EXPECT_EQ(changedpixels(before, *dc_), 0);
  // 20 degrees up on the screen from the start: the arc of radius 20 stands
  // between that direction and the axis to the right, above the axis.
  const float a = static_cast<float>(2 * M_PI - 20 * M_PI / 180);
  gcmddrag.startangle = a;
  const zcoord_tag b{10 + 50 * std::cos(a), 30 + 50 * std::sin(a)};
  dragangleindicator({10, 30}, b, kDragStartAngle, 0);
  EXPECT_GT(changedin(before, *dc_, 28, 22, 31, 29), 0) << "the arc near the axis";
  EXPECT_EQ(changedin(before, *dc_, 0, 31, 79, 59), 0) << "nothing below the axis";
  dragangleindicator({10, 30}, b, kDragStartAngle, 0);
  EXPECT_EQ(changedpixels(before, *dc_), 0);
}

// Extension lines run from each end of the stretch out to the border; the
// stretch itself stays empty, and the modes push the ends out 13 pixels.
TEST_F(DragDrawTest, ExtensionLinesLeaveTheStretchAndReachTheBorder) {
  const qb::RasterDC before = *dc_;
  dragextensionlines({20, 30}, {40, 30}, 0, 0);
  EXPECT_EQ(changedin(before, *dc_, 21, 25, 39, 35), 0);
  EXPECT_GT(changedin(before, *dc_, 0, 30, 19, 30), 0);
  EXPECT_GT(changedin(before, *dc_, 41, 30, 79, 30), 0);
  EXPECT_GT(changedin(before, *dc_, 68, 30, 79, 30), 0) << "out to the right border";
  dragextensionlines({20, 30}, {40, 30}, 0, 0);
  dragextensionlines({20, 30}, {40, 30}, 0, 2);
  EXPECT_EQ(changedin(before, *dc_, 8, 25, 52, 35), 0) << "both ends pushed out";
  dragextensionlines({20, 30}, {40, 30}, 0, 2);
  // A slanting direction: the line meets two edges.
  dragextensionlines({30, 20}, {50, 40}, static_cast<float>(M_PI / 4), 0);
  EXPECT_GT(changedin(before, *dc_, 10, 0, 18, 8), 0) << "toward the top";
  EXPECT_GT(changedin(before, *dc_, 62, 52, 70, 59), 0) << "toward the bottom";
  EXPECT_EQ(changedin(before, *dc_, 32, 22, 48, 38), 0);
  dragextensionlines({30, 20}, {50, 40}, static_cast<float>(M_PI / 4), 0);
  EXPECT_EQ(changedpixels(before, *dc_), 0);
}

TEST_F(DragDrawTest, TinyRadiiAndWildValuesDrawNothing) {
  const qb::RasterDC before = *dc_;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  dragarc({40, 30}, {40.2f, 30}, {40, 30.2f}, 0.2f);
  dragcircle({40, 30}, 0.1f, 0);
  dragline({nan, 5}, {70, 40}, 0);
  dragarc({40, 30}, {60, 30}, {40, 10}, nan);
  dragcircle({40, 30}, std::numeric_limits<float>::infinity(), 0);
  dragextensionlines({1e30f, 30}, {nan, 1}, 0.3f, 1);
  dragline({-1e30f, -1e30f}, {1e30f, 1e30f}, 0);
  dragline({-1e30f, -1e30f}, {1e30f, 1e30f}, 0);
  dragarc({40, 30}, {60, 30}, {60, 30}, 20);
  EXPECT_EQ(changedpixels(before, *dc_), 0);
}

}  // namespace

namespace {

class DragLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gcmddrag;
    window(300, 200);
    gcmddrag.quantity = kDragLength;
    gcmddrag.radius = 42.0f;
    gcmddrag.scale = 1.0f;
    gcmddrag.unitscale = 1.0f;
    gcmddrag.format = 'D';
    gcmddrag.places = 2;
    gcmddrag.promptcount = 0;
    gcmddrag.failure = 0;
    gcmddrag.fallback = 0;
  }
  void TearDown() override {
    setxordrawing(0);
    gcmddrag = saved_;
    setoutputtarget(nullptr, nullptr);
  }
  void window(int w, int h) {
    dc_ = std::make_unique<qb::RasterDC>(w, h);
    qb::dcfont font;
    font.height = 16;
    dc_->selectfont(font);
    setoutputtarget(nullptr, dc_.get());
    gcmddrag.width = w;
    gcmddrag.height = h;
  }
  // The texts the label put on the window (the raster draws no glyphs).
  int echoed(zcoord_tag anchor) {
    const int before = dc_->textoutcount();
    draglabel(anchor, {anchor.x - 30, anchor.y}, 0);
    return dc_->textoutcount() - before;
  }
  std::unique_ptr<qb::RasterDC> dc_;
  zcmddrag saved_;
};

TEST_F(DragLabelTest, TheLabelIsOneExclusiveOrTextThatLeavesTheWindowAsItWas) {
  const qb::RasterDC before = *dc_;
  EXPECT_EQ(echoed({150, 100}), 1);
  EXPECT_EQ(dc_->rop(), qb::dcrop::exclusiveor);
  EXPECT_EQ(changedpixels(before, *dc_), 0);
  EXPECT_EQ(dc_->font().height, 16) << "the window's font is given back";
}

TEST_F(DragLabelTest, NoLabelWhenItCannotShowItsValue) {
  gcmddrag.failure = 1;
  EXPECT_EQ(echoed({150, 100}), 0) << "the element cannot be built";
  gcmddrag.failure = 0;
  gcmddrag.fallback = 1;
  EXPECT_EQ(echoed({150, 100}), 0) << "a substitute solution";
  gcmddrag.fallback = 0;
  gcmddrag.quantity = kDragStartAngle;
  EXPECT_EQ(echoed({150, 100}), 0) << "angles only when snapped";
  gcmddrag.quantity = kDragCentreX;
  EXPECT_EQ(echoed({150, 100}), 0);
  gcmddrag.quantity = kDragLength;
  window(12, 6);
  ASSERT_GT(dc_->textmetrics().avecharwidth, 2);
  EXPECT_EQ(echoed({3, 2}), 0) << "larger than four times the window";
  window(300, 200);
  EXPECT_EQ(echoed({299, 199}), 1) << "near the edge it slides in";
}

// The last prompt item of the dragged quantity decides the label's format;
// when that one asks for the document's format ('Q') the document's holds,
// whatever an earlier item of the quantity asked for.
TEST_F(DragLabelTest, TheLastPromptItemOfTheQuantityDecidesTheFormat) {
  auto placed = [&](std::initializer_list<char> letters) {
    gcmddrag.promptcount = 0;
    for (const char letter : letters) {
      zpromptitem& p = gcmddrag.prompts[gcmddrag.promptcount++];
      p = zpromptitem{};
      p.code = kDragLength;
      p.format = letter;
      p.width = 15;
      p.places = 2;
    }
    EXPECT_EQ(echoed({150, 100}), 1);
    return lastdraglabel();
  };
  const zcoord_tag plain = placed({});
  // A decimal length with a fine step keeps room for more figures: its
  // label stands farther out than the document's.
  const zcoord_tag decimal = placed({'F'});
  EXPECT_NE(decimal.x, plain.x);
  const zcoord_tag asked = placed({'F', 'Q'});
  EXPECT_EQ(asked.x, plain.x);
  EXPECT_EQ(asked.y, plain.y);
  const zcoord_tag again = placed({'Q', 'F'});
  EXPECT_EQ(again.x, decimal.x);
}

}  // namespace

#include "headlesswindows.h"
#include "korvid/cmdwindows.h"
#include "korvid/textwindow.h"

namespace {

using DirectionGlyphTest = HeadlessWindowsTest;

// The ink of a glyph in the cell at column 20, row 3.
std::vector<qb::colorref> glyphcell(int code) {
  qb::DeviceContext* dc = textwindowdc();
  int32_t x = 0, y = 0;
  celltopixel(false, 3, 20, &x, &y);
  if (dc != nullptr) dc->fillrect(qb::dcrect{x - 4, y - 4, x + 40, y + 40}, qb::rgbcolor(0, 0, 0));
  dragmarker(code, 20, 3);
  std::vector<qb::colorref> cell;
  if (dc == nullptr) return cell;
  for (int32_t j = y; j < y + 16; ++j)
    for (int32_t i = x; i < x + 16; ++i) cell.push_back(dc->getpixel(i, j));
  return cell;
}

int ink(const std::vector<qb::colorref>& cell) {
  int n = 0;
  for (qb::colorref c : cell) n += c != qb::rgbcolor(0, 0, 0);
  return n;
}

TEST_F(DirectionGlyphTest, EachDirectionCodeHasAGlyphOfItsOwn) {
  ASSERT_NE(textwindowdc(), nullptr);
  std::vector<std::vector<qb::colorref>> seen;
  for (int code = 1; code <= 15; ++code) {
    const std::vector<qb::colorref> cell = glyphcell(code);
    EXPECT_GT(ink(cell), 3) << code;
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_NE(cell, seen[k]) << code << " as " << k + 1;
    seen.push_back(cell);
  }
  EXPECT_EQ(ink(glyphcell(0)), 0) << "no sign";
  EXPECT_TRUE(msgok());
}

}  // namespace
