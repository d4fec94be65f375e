// The command drag while the pointer moves: feedback, updates, marks and the
// values the echo shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/geom/dragconstruct.h"
#include "core/lang/message.h"
#include "korvid/dragpaint.h"
#include "korvid/dragsolvers.h"
#include "korvid/dragstate.h"
#include "korvid/dragupdates.h"
#include "korvid/rubberband.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"

namespace {

int changedpixels(const qb::RasterDC& a, const qb::RasterDC& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.getpixel(x, y) != b.getpixel(x, y);
  return n;
}

class DragUpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initcmddrag();
    dc_ = std::make_unique<qb::RasterDC>(80, 80);
    setoutputtarget(nullptr, dc_.get());
    resetpen();
    setdash(0);
    resetcolors();
    endrubberitems();
  }
  void TearDown() override {
    endrubber();
    endrubberitems();
    initcmddrag();
    setoutputtarget(nullptr, nullptr);
    clearmsg();
  }
  std::unique_ptr<qb::RasterDC> dc_;
};

TEST_F(DragUpdatesTest, FeedbackFollowsThePointerAndGoesAwayAgain) {
  const qb::RasterDC blank = *dc_;
  beginrubberband(20, 20, 0, 0);
  int full = 0;
  addrubbersegment(10, 10, 30, 10, &full);
  addrubbersegment(30, 10, 30, 30, &full);
  beginrubber();
  dragmove(40, 40, 0);
  EXPECT_EQ(changedpixels(blank, *dc_), 0) << "window 0: nothing";
  EXPECT_EQ(gcmddrag.lastx, kNoDragPosition);
  dragmove(40, 40, 1);
  const qb::RasterDC first = *dc_;
  EXPECT_GT(changedpixels(blank, first), 20);
  EXPECT_EQ(gcmddrag.lastx, 40);
  EXPECT_EQ(gcmddrag.window, 1);
  dragmove(45, 30, 1);
  EXPECT_GT(changedpixels(blank, *dc_), 20);
  EXPECT_GT(changedpixels(first, *dc_), 20) << "moved with the pointer";
  dragerase();
  EXPECT_EQ(changedpixels(blank, *dc_), 0);
  EXPECT_EQ(gcmddrag.lastx, kNoDragPosition);
  dragerase();  // nothing shown: nothing drawn
  EXPECT_EQ(changedpixels(blank, *dc_), 0);
}

TEST_F(DragUpdatesTest, ARepaintUnderTheFeedbackLeavesNoNegativeBehind) {
  const qb::RasterDC blank = *dc_;
  beginrubberband(20, 20, 0, 0);
  int full = 0;
  addrubbersegment(10, 10, 60, 10, &full);
  addrubbersegment(60, 10, 60, 60, &full);
  beginrubber();
  dragmove(40, 40, 1);
  ASSERT_GT(changedpixels(blank, *dc_), 20);
  const qb::dcrect clip{0, 0, 80, 80};
  dc_->setcliprect(&clip);
  // The window repaints its left half: the background goes over the image
  // there, and the feedback is drawn again inside that half only.
  const qb::dcrect half{0, 0, 40, 80};
  const qb::dcrop rop = dc_->rop();
  dc_->setrop(qb::dcrop::copy);
  dc_->fillrect(half, blank.getpixel(0, 0));
  dc_->setrop(rop);
  const qb::RasterDC cleared = *dc_;
  dragredrawclipped(2, half);
  EXPECT_EQ(changedpixels(cleared, *dc_), 0) << "another window: nothing is drawn";
  dragredrawclipped(1, half);
  EXPECT_GT(changedpixels(cleared, *dc_), 0);
  ASSERT_NE(dc_->cliprect(), nullptr) << "the clipping in force before stays";
  EXPECT_EQ(dc_->cliprect()->right, 80);
  dragerase();
  EXPECT_EQ(changedpixels(blank, *dc_), 0);
}

TEST_F(DragUpdatesTest, OverrunMarksOnOneOrBothSides) {
  gcmddrag.quantity = kDragLength;
  gcmddrag.overrunmark = 12.0f;
  int counts[3] = {0, 0, 0};
  for (int mode = 0; mode <= 2; ++mode) {
    const qb::RasterDC before = *dc_;
    gcmddrag.overrunmode = static_cast<int16_t>(mode);
    overrunmarks({40, 40}, {10, 40});
    counts[mode] = changedpixels(before, *dc_);
    overrunmarks({40, 40}, {10, 40});  // drawn again: gone
    EXPECT_EQ(changedpixels(before, *dc_), 0) << mode;
  }
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[2], 10);
  EXPECT_EQ(counts[1], 20);
  // Angles carry no marks.
  gcmddrag.quantity = kDragStartAngle;
  const qb::RasterDC before = *dc_;
  overrunmarks({40, 40}, {10, 40});
  EXPECT_EQ(changedpixels(before, *dc_), 0);
}

TEST_F(DragUpdatesTest, TheSnapPointShowsWithTheFeedbackAndLeavesThePenAsItWas) {
  const qb::RasterDC blank = *dc_;
  grubber.kind = kFormCircle;
  gcmddrag.first = kHoldAngleSnap;  // no element drawn: only the marker
  gcmddrag.window = 1;
  gcmddrag.pointsnapset = 1;
  gcmddrag.snappoint = {40, 40};
  drawdragfeedback(10, 10);
  EXPECT_GT(changedpixels(blank, *dc_), 0) << "the circle about the snap point";
  EXPECT_EQ(dc_->getpixel(40, 40), blank.getpixel(40, 40)) << "a ring, not a disc";
  drawdragfeedback(10, 10);
  EXPECT_EQ(changedpixels(blank, *dc_), 0) << "the erase takes it away";

  setcolornum(3);
  const qb::colorref before = currentcolorvalue();
  snapmarker();
  EXPECT_EQ(currentcolorvalue(), before);
  gcmddrag.pointsnapset = 0;
}

TEST_F(DragUpdatesTest, FixedRadiusShorterThanHalfTheChordBlanksTheRadius) {
  gcmddrag.kindcopy = kFormArc;
  gcmddrag.quantity = kDragToX;
  gcmddrag.first = kHoldStartAngle;
  gcmddrag.second = kHoldNone;
  gcmddrag.start = {0, 0};
  gcmddrag.radius = 10.0f;
  arcfixedradius({30, 0});
  EXPECT_EQ(gcmddrag.fallback, 1);
  EXPECT_TRUE(valueblank(kDragLength));
  EXPECT_FALSE(valueblank(kDragStartAngle)) << "held by the first constraint";
  EXPECT_TRUE(valueblank(kDragToX)) << "the dragged quantity";
  char text[72];
  int length = -1, code = 0;
  dragformatlabel(kDragLength, 8, 2, 'D', text, &length, &code);
  EXPECT_EQ(std::string(text), "        ");
  // Long enough: the arc's centre and its tangents.
  gcmddrag.fallback = 0;
  clearmsg();
  arcfixedradius({12, 0});
  EXPECT_EQ(gcmddrag.fallback, 0);
  EXPECT_NEAR(gcmddrag.free.x, 6, 1e-4);
  EXPECT_NEAR(std::abs(gcmddrag.free.y), 8, 1e-4);
  EXPECT_FALSE(valueblank(kDragLength));
  clearmsg();
}

TEST_F(DragUpdatesTest, EchoValuesInDocumentUnits) {
  gcmddrag.kindcopy = kFormValue;
  gcmddrag.window = 1;
  gcmddrag.scale = 10.0f;
  gcmddrag.unitscale = 1.0f;
  gcmddrag.radius = 125.0f;
  gcmddrag.rise = -30.0f;
  gcmddrag.run = -20.0f;
  char text[72];
  int length = 0, code = 0;
  dragformatlabel(kDragLength, 8, 2, 'D', text, &length, &code);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "12.50");
  EXPECT_EQ(code, 1);
  dragformatlabel(kDragRise, 8, 2, 'D', text, &length, &code);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "3.00");
  EXPECT_EQ(code, 3) << "a rise up";
  dragformatlabel(kDragRun, 8, 2, 'D', text, &length, &code);
  EXPECT_EQ(code, 6) << "a run to the left";
  // Angles in degrees, back in the ordinary sense.
  gcmddrag.startangle = mirrorangle(0.5235988f);
  float v1 = 0.0f, v2 = 0.0f;
  dragvalue(kDragStartAngle, &v1, &v2);
  EXPECT_NEAR(v1, 30.0f, 1e-3);
  // A value too large for the echo shows blank.
  gcmddrag.radius = 2e7f;
  dragformatlabel(kDragLength, 6, 2, 'D', text, &length, &code);
  EXPECT_EQ(std::string(text), "      ");
}

TEST_F(DragUpdatesTest, TrimLeftMovesDigitsToTheFront) {
  struct Case {
    const char* field;
    const char* result;
    int length;
  } cases[] = {{"  12", "12  ", 2}, {"    ", "    ", 0}, {"1234", "1234", 4}, {" 1 2", "1 2 ", 3}};
  for (const Case& c : cases) {
    char text[8];
    std::memcpy(text, c.field, 5);
    int length = -1;
    trimleft(text, 4, &length);
    EXPECT_EQ(std::string(text), c.result) << c.field;
    EXPECT_EQ(length, c.length) << c.field;
  }
}

}  // namespace

namespace {

// The drag element painter: each form at the pointer, drawn again at the
// same pointer, leaves the window as it was.
TEST_F(DragUpdatesTest, EveryElementPaintedTwiceAtOnePointerLeavesTheWindow) {
  struct zform {
    int kind, quantity, first;
  };
  const zform forms[] = {
      {kFormValue, kDragNone, kHoldNone},     {kFormValue, kDragLength, kHoldNone},
      {kFormValue, kDragNone, kHoldRise},     {kFormRect, kDragNone, kHoldNone},
      {kFormRect, kDragNone, kHoldRun},       {kFormCircle, kDragLength, kHoldNone},
      {kFormArc, kDragNone, kHoldStartAngle}, {kFormArc, kDragNone, kHoldEnd},
      {kFormArc, kDragLength, kHoldStartAngle}, {kFormArc, kDragCentreRise, kHoldCentreRun},
      {kFormArc, kDragCentreRun, kHoldCentreRise},
      {4, kDragNone, kHoldNone},              {5, kDragNone, kHoldNone},
  };
  for (const zform& f : forms) {
    initcmddrag();
    gcmddrag.width = 80;
    gcmddrag.height = 80;
    gcmddrag.tolerance = 0.5f;
    gcmddrag.scale = 1.0f;
    grubber.kind = static_cast<int16_t>(f.kind);
    gcmddrag.kindcopy = grubber.kind;
    gcmddrag.quantity = static_cast<int16_t>(f.quantity);
    gcmddrag.first = static_cast<int16_t>(f.first);
    gcmddrag.start = {20, 40};
    gcmddrag.end = {60, 40};
    gcmddrag.free = {30, 20};
    gcmddrag.third = {50, 20};
    gcmddrag.rise = -15;
    gcmddrag.run = 25;
    gcmddrag.radius = 20;
    gcmddrag.startangle = 0.3f;
    const qb::RasterDC before = *dc_;
    drawdragfeedback(45, 55);
    EXPECT_GT(changedpixels(before, *dc_), 0) << f.kind << " " << f.first;
    drawdragfeedback(45, 55);
    EXPECT_EQ(changedpixels(before, *dc_), 0) << f.kind << " " << f.first;
    EXPECT_TRUE(msgok()) << f.kind;
  }
  grubber.kind = 12;
  const qb::RasterDC before = *dc_;
  drawdragfeedback(45, 55);
  EXPECT_EQ(changedpixels(before, *dc_), 0) << "no element of that kind";
  grubber.kind = 0;
}

}  // namespace

namespace {

// An erase draws the label where the image had it, and that place becomes
// the previous label position the next image keeps to.
TEST_F(DragUpdatesTest, AnEraseRemembersWhereTheLabelStood) {
  gcmddrag.width = 80;
  gcmddrag.height = 80;
  gcmddrag.tolerance = 0.5f;
  gcmddrag.scale = 1.0f;
  grubber.kind = kFormValue;
  gcmddrag.kindcopy = kFormValue;
  gcmddrag.quantity = kDragLength;
  gcmddrag.start = {20, 40};
  gcmddrag.end = {60, 40};
  drawdragfeedback(50, 42);
  const zcoord_tag shown = lastdraglabel();
  ASSERT_NE(shown.x, kNoDragReference);
  gcmddrag.lastx = 50;
  gcmddrag.lasty = 42;
  dragerase();
  EXPECT_EQ(lastdraglabel().x, shown.x);
  EXPECT_EQ(lastdraglabel().y, shown.y);
  EXPECT_EQ(gcmddrag.savedreference.x, shown.x);
  EXPECT_EQ(gcmddrag.savedreference.y, shown.y);
  grubber.kind = 0;
}

}  // namespace

TEST(DragOctantTest, SectorsRunClockwiseOnTheScreenInOctantsOrQuadrants) {
  struct Case {
    float degrees;
    int octant, quadrant;
  } cases[] = {
      {0, 7, 7}, {10, 14, 14}, {50, 13, 14}, {100, 12, 11}, {200, 10, 10}, {300, 8, 7}, {-100, 9, 10}, {730, 14, 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dragoctant(c.degrees, 2), c.octant) << c.degrees;
    EXPECT_EQ(dragoctant(c.degrees, 0), c.quadrant) << c.degrees;
  }
}

// The graphics window's label shows an angle as its distance from the
// nearest axis beside the octant's code, a length or offset as its
// magnitude beside its sign's code; circles and plain lines show no length
// sign and a curved-first compound turns the octant half a turn.
TEST(DragLabelCodeTest, TheLabelShowsAxisAnglesAndMagnitudes) {
  const zcmddrag saved = gcmddrag;
  struct Case {
    int kind, quantity;
    float value;
    int code;
    float shown;
  } cases[] = {
      {kFormArc, kDragStartAngle, 30, 14, 30},    {kFormArc, kDragStartAngle, 100, 12, 10},
      {kFormArc, kDragEndAngle, 200, 10, 20},     {kFormArc, kDragStartAngle, 0, 7, 0},
      {kFormArc, kDragStartAngle, 359.95f, 7, 0}, {kFormCS, kDragStartAngle, 30, 10, 30},
      {kFormCS, kDragStartAngle, 200, 14, 20},    {kFormArc, kDragLength, -5, 2, 5},
      {kFormArc, kDragLength, 5, 1, 5},           {kFormValue, kDragLength, -5, 0, 5},
      {kFormCircle, kDragLength, 5, 0, 5},        {kFormArc, kDragRise, -3, 4, 3},
      {kFormArc, kDragCentreRun, 3, 5, 3},        {kFormArc, kDragCentreRise, -2, 4, 2},
      {kFormArc, 1, 7, 15, 7},                    {kFormArc, 16, 7, 0, 7},
  };
  gcmddrag.axis = 2;
  for (const Case& c : cases) {
    gcmddrag.kindcopy = static_cast<int16_t>(c.kind);
    float v = c.value;
    EXPECT_EQ(draglabelcode(&v, c.quantity), c.code) << c.kind << " " << c.quantity << " " << c.value;
    EXPECT_NEAR(v, c.shown, 1e-3f) << c.kind << " " << c.quantity << " " << c.value;
  }
  // Quadrants: the distance from the axis the quadrant starts or ends on.
  gcmddrag.axis = 1;
  gcmddrag.kindcopy = kFormArc;
  float v = 100;
  EXPECT_EQ(draglabelcode(&v, kDragStartAngle), 11);
  EXPECT_NEAR(v, 80, 1e-3f);
  gcmddrag = saved;
}

namespace {

// Arcs whose centre keeps its run (or rise) from the start: whatever value
// the pointer drives, the centre stays at that offset and the end on the
// circle; a start direction whose normal never reaches the offset builds
// nothing.
TEST_F(DragUpdatesTest, ArcsKeepTheHeldCentreOffset) {
  struct zcase {
    int first, second, quantity;
  };
  const zcase cases[] = {
      {kHoldCentreRun, kHoldNone, kDragStartAngle},  {kHoldCentreRun, kHoldNone, kDragLength},
      {kHoldCentreRun, kHoldRun, kDragRise},         {kHoldCentreRun, kHoldRise, kDragLength},
      {kHoldCentreRun, kHoldNone, kDragCentreRise},  {kHoldCentreRise, kHoldNone, kDragStartAngle},
      {kHoldCentreRise, kHoldNone, kDragLength},     {kHoldCentreRise, kHoldRise, kDragRun},
      {kHoldCentreRise, kHoldNone, kDragCentreRun},
  };
  for (const zcase& c : cases) {
    initcmddrag();
    gcmddrag.width = gcmddrag.height = 80;
    gcmddrag.tolerance = 0.005f;
    gcmddrag.scale = 1.0f;
    grubber.kind = kFormArc;
    gcmddrag.kindcopy = kFormArc;
    gcmddrag.first = static_cast<int16_t>(c.first);
    gcmddrag.second = static_cast<int16_t>(c.second);
    gcmddrag.quantity = static_cast<int16_t>(c.quantity);
    gcmddrag.start = {20, 40};
    gcmddrag.end = {60, 40};
    gcmddrag.cenrun = 12;
    gcmddrag.cenrise = 9;
    gcmddrag.run = 30;
    gcmddrag.rise = 6;
    const qb::RasterDC before = *dc_;
    drawdragfeedback(47, 58);
    const std::string what = std::to_string(c.first) + "/" + std::to_string(c.second) + "/" +
                             std::to_string(c.quantity);
    ASSERT_EQ(gcmddrag.failure, 0) << what;
    const zcmddrag& g = gcmddrag;
    if (c.first == kHoldCentreRun) EXPECT_NEAR(g.free.x - g.start.x, 12.0f, 1e-3) << what;
    else EXPECT_NEAR(g.free.y - g.start.y, 9.0f, 1e-3) << what;
    EXPECT_NEAR(dragdist(g.free, g.start), std::fabs(g.radius), 1e-2) << what;
    EXPECT_NEAR(dragdist(g.free, g.end), std::fabs(g.radius), 1e-2) << what;
    if (c.second == kHoldRun) { EXPECT_NEAR(g.end.x - g.start.x, 30.0f, 1e-2) << what; }
    if (c.second == kHoldRise) { EXPECT_NEAR(g.end.y - g.start.y, 6.0f, 1e-2) << what; }
    EXPECT_GT(changedpixels(before, *dc_), 0) << what;
    drawdragfeedback(47, 58);
    EXPECT_EQ(changedpixels(before, *dc_), 0) << what;
  }
  // A horizontal start direction: its normal is the vertical through the
  // start, which never reaches a centre run of 12.
  initcmddrag();
  gcmddrag.tolerance = 0.005f;
  gcmddrag.scale = 1.0f;
  gcmddrag.first = kHoldCentreRun;
  gcmddrag.second = kHoldNone;
  gcmddrag.quantity = kDragStartAngle;
  gcmddrag.start = {20, 40};
  gcmddrag.cenrun = 12;
  const qb::RasterDC before = *dc_;
  archeldcentreoffset({70, 40});
  EXPECT_EQ(gcmddrag.failure, 1);
  EXPECT_EQ(changedpixels(before, *dc_), 0);
}

// A held start direction with the radius driven: the centre on the normal
// at the pointer's foot, the end on the circle toward the pointer.
TEST_F(DragUpdatesTest, TheRadiusOfAnArcOfHeldStartDirectionComesFromThePointersFoot) {
  initcmddrag();
  gcmddrag.tolerance = 0.005f;
  gcmddrag.scale = 1.0f;
  gcmddrag.first = kHoldStartAngle;
  gcmddrag.quantity = kDragLength;
  gcmddrag.start = {20, 40};
  gcmddrag.startangle = 0.0f;
  arcradiuscentre({35, 64});
  ASSERT_EQ(gcmddrag.failure, 0);
  EXPECT_NEAR(gcmddrag.free.x, 20.0f, 1e-3) << "on the normal of the start direction";
  EXPECT_NEAR(std::fabs(gcmddrag.radius), std::fabs(gcmddrag.free.y - 40.0f), 1e-3);
  EXPECT_NEAR(dragdist(gcmddrag.free, gcmddrag.end), std::fabs(gcmddrag.radius), 1e-2);
  EXPECT_GT(gcmddrag.free.y, 40.0f) << "on the pointer's side";
}

}  // namespace

namespace {

// The painter chosen for each drag: the rubber band's figures by its kind,
// the element forms of DRAG by their held values and dragged quantity.
TEST_F(DragUpdatesTest, ThePainterFollowsTheKindTheHeldValuesAndTheQuantity) {
  struct zrow {
    int kind, first, second, quantity, segments;
    zdragroute route;
  };
  const zrow rows[] = {
      {0, kHoldNone, kHoldNone, 0, 1, zdragroute::segments},
      {1, kHoldNone, kHoldNone, 0, 0, zdragroute::box},
      {2, kHoldNone, kHoldNone, 0, 0, zdragroute::arcthrough},
      {3, kHoldNone, kHoldNone, 0, 0, zdragroute::items},
      {4, kHoldNone, kHoldNone, 0, 0, zdragroute::pair},
      {5, kHoldNone, kHoldNone, 0, 0, zdragroute::pair},
      {kFormCircle, kHoldNone, kHoldNone, kDragLength, 0, zdragroute::circle},
      {kFormCircle, kHoldThrough, kHoldNone, kDragLength, 0, zdragroute::arc3},
      {kFormCircle, kHoldRise, kHoldNone, kDragLength, 0, zdragroute::none},
      {kFormValue, kHoldNone, kHoldNone, kDragLength, 0, zdragroute::line},
      {kFormValue, kHoldRise, kHoldNone, kDragRun, 0, zdragroute::linerise},
      {kFormValue, kHoldRun, kHoldNone, kDragRise, 0, zdragroute::linerun},
      {kFormValue, kHoldStartAngle, kHoldNone, kDragLength, 0, zdragroute::lineangle},
      {kFormValue, kHoldAngleSnap, kHoldNone, kDragRise, 0, zdragroute::lineangle},
      {kFormValue, kHoldStartAngle, kHoldNone, kDragStartAngle, 0, zdragroute::line},
      {kFormValue, kHoldRadius, kHoldNone, kDragStartAngle, 0, zdragroute::linelength},
      {kFormValue, kHoldRadius, kHoldNone, kDragLength, 0, zdragroute::line},
      {kFormValue, kHoldCentre, kHoldNone, kDragLength, 0, zdragroute::none},
      {kFormRect, kHoldNone, kHoldNone, 0, 0, zdragroute::rect},
      {kFormRect, kHoldRise, kHoldNone, kDragRun, 0, zdragroute::rectrise},
      {kFormRect, kHoldRun, kHoldNone, kDragRise, 0, zdragroute::rectrun},
      {kFormArc, kHoldRadius, kHoldNone, kDragLength, 0, zdragroute::arcradius},
      {kFormArc, kHoldRadius, kHoldRun, kDragRise, 0, zdragroute::arcendoffset},
      {kFormArc, kHoldRadius, kHoldNone, kDragRise, 0, zdragroute::arcradius},
      {kFormArc, kHoldCentre, kHoldNone, kDragRun, 0, zdragroute::arcendoffset},
      {kFormArc, kHoldStartAngle, kHoldRise, kDragRun, 0, zdragroute::arcendoffset},
      {kFormArc, kHoldCentre, kHoldNone, kDragEndAngle, 0, zdragroute::arccentre},
      {kFormArc, kHoldEnd, kHoldNone, kDragLength, 0, zdragroute::arcend},
      {kFormArc, kHoldEnd, kHoldNone, kDragEndAngle, 0, zdragroute::arcenddirection},
      {kFormArc, kHoldCentreRun, kHoldNone, kDragLength, 0, zdragroute::arccentreoffset},
      {kFormArc, kHoldStartAngle, kHoldNone, kDragLength, 0, zdragroute::arcradiuscentre},
      {kFormArc, kHoldStartAngle, kHoldNone, kDragRise, 0, zdragroute::arcstart},
      {kFormArc, kHoldNone, kHoldRunEndAngle, kDragRise, 0, zdragroute::arcendheld},
      {kFormArc, kHoldNone, kHoldRiseEndAngle, kDragStartAngle, 0, zdragroute::arcendheld},
      {kFormArc, kHoldStartAngle, kHoldEndAngle, kDragRun, 0, zdragroute::arcendheld},
      {kFormArc, kHoldRadius, kHoldEndAngle, kDragStartAngle, 0, zdragroute::arcradiusdirection},
      {kFormArc, kHoldRadius, kHoldRise, kDragStartAngle, 0, zdragroute::arcradiusdirection},
      {kFormArc, kHoldRadius, kHoldNone, kDragStartAngle, 0, zdragroute::arcradius},
      {kFormArc, kHoldStartAngle, kHoldEndAngle, kDragCentreRise, 0, zdragroute::archeldend},
      {kFormArc, kHoldRadius, kHoldRise, kDragCentreRun, 0, zdragroute::archeldend},
      {kFormArc, kHoldRadius, kHoldEndAngle, kDragRun, 0, zdragroute::archeldend},
      {kFormArc, kHoldRadius, kHoldRun, kDragEndAngle, 0, zdragroute::archeldend},
      {kFormArc, kHoldStartAngle, kHoldRise, kDragEndAngle, 0, zdragroute::arcendheld},
      {kFormSC, kHoldEnd, kHoldNone, kDragLength, 0, zdragroute::compoundradius},
      {kFormCS, kHoldEnd, kHoldNone, kDragStartAngle, 0, zdragroute::compoundstart},
      {kFormSC, kHoldEnd, kHoldRadius, kDragEndAngle, 0, zdragroute::compoundheld},
      {kFormCS, kHoldEnd, kHoldStartAngle, kDragLength, 0, zdragroute::compoundheld},
      {kFormSC, kHoldEnd, kHoldEndAngle, kDragStartAngle, 0, zdragroute::compoundheld},
      {kFormSC, kHoldEnd, kHoldStartAngle, kDragStartAngle, 0, zdragroute::none},
      {kFormSC, kHoldEnd, kHoldRadius, kDragLength, 0, zdragroute::none},
      {kFormSC, kHoldRun, kHoldNone, kDragRise, 0, zdragroute::linerun},
      {kFormCS, kHoldNone, kHoldNone, kDragRun, 0, zdragroute::line},
      {12, kHoldNone, kHoldNone, 0, 0, zdragroute::none},
  };
  for (const zrow& r : rows) {
    grubber.kind = static_cast<int16_t>(r.kind);
    grubber.count = r.segments;
    gcmddrag.first = static_cast<int16_t>(r.first);
    gcmddrag.second = static_cast<int16_t>(r.second);
    gcmddrag.quantity = static_cast<int16_t>(r.quantity);
    EXPECT_EQ(dragroute(), r.route) << "kind " << r.kind << " held " << r.first << "/" << r.second
                                    << " quantity " << r.quantity;
  }
  grubber.count = 0;
}

class DragElementTest : public DragUpdatesTest {
 protected:
  void SetUp() override {
    DragUpdatesTest::SetUp();
    gcmddrag.window = 1;
    gcmddrag.width = 80;
    gcmddrag.height = 80;
    gcmddrag.scale = 1.0f;
    gcmddrag.tolerance = 0.005f;
    gcmddrag.lengthincrement = 10.0f;
    gcmddrag.start = {20, 40};
    gcmddrag.labelsize = 10;
  }
  void element(int kind, int first, int quantity) {
    grubber.kind = static_cast<int16_t>(kind);
    gcmddrag.first = static_cast<int16_t>(first);
    gcmddrag.second = kHoldNone;
    gcmddrag.quantity = static_cast<int16_t>(quantity);
  }
  // The element drawn at the pointer and drawn again: the window is as it
  // was, and the values the first drawing left.
  void paintedtwice(int32_t x, int32_t y) {
    const qb::RasterDC blank = *dc_;
    dragpaint(x, y);
    EXPECT_GT(changedpixels(blank, *dc_), 10) << "drawn";
    dragpaint(x, y);
    EXPECT_EQ(changedpixels(blank, *dc_), 0) << "drawn again: gone";
  }
};

TEST_F(DragElementTest, ALineAlongAHeldDirectionKeepsItWhileItsValueFollows) {
  // AT 0 with the length dragged: the end stays on the held direction at
  // the snapped length of the pointer's foot.
  element(kFormValue, kHoldStartAngle, kDragLength);
  gcmddrag.startangle = 0.0f;
  paintedtwice(47, 30);
  EXPECT_FLOAT_EQ(gcmddrag.end.y, 40.0f);
  EXPECT_NEAR(gcmddrag.end.x, 50.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.radius, 30.0f, 1e-3f);
  EXPECT_FLOAT_EQ(gcmddrag.startangle, 0.0f);
  // The run dragged: the end at the snapped run along the direction.
  element(kFormValue, kHoldStartAngle, kDragRun);
  gcmddrag.startangle = static_cast<float>(7 * M_PI / 4);  // up and right on the screen
  paintedtwice(38, 10);
  EXPECT_NEAR(gcmddrag.end.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  // Behind the start the direction turns by half a turn.
  element(kFormValue, kHoldStartAngle, kDragRun);
  gcmddrag.startangle = 0.0f;
  paintedtwice(8, 50);
  EXPECT_NEAR(gcmddrag.end.x, 10.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.startangle, static_cast<float>(M_PI), 1e-5f);
}

TEST_F(DragElementTest, ALineOfHeldLengthTurnsOrMeetsItsOffsetOnThePointersSide) {
  element(kFormValue, kHoldRadius, kDragStartAngle);
  gcmddrag.radius = 20.0f;
  paintedtwice(50, 10);
  EXPECT_NEAR(std::hypot(gcmddrag.end.x - 20, gcmddrag.end.y - 40), 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.startangle, static_cast<float>(7 * M_PI / 4), 1e-4f);
  EXPECT_NEAR(gcmddrag.radius, 20.0f, 1e-5f) << "the length stays held";
  element(kFormValue, kHoldRadius, kDragRise);
  gcmddrag.radius = 20.0f;
  paintedtwice(45, 28);  // rise -12 snaps to -10
  EXPECT_NEAR(gcmddrag.end.y, 30.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.x, 20.0f + std::sqrt(300.0f), 1e-3f);
  paintedtwice(2, 28);  // the pointer's side: left
  EXPECT_NEAR(gcmddrag.end.x, 20.0f - std::sqrt(300.0f), 1e-3f);
}

TEST_F(DragElementTest, ACircleThroughAPointPassesThroughTheStartItAndThePointer) {
  element(kFormCircle, kHoldThrough, kDragLength);
  gcmddrag.third = {60, 40};
  paintedtwice(40, 20);
  EXPECT_NEAR(gcmddrag.free.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.radius, 20.0f, 1e-3f);
  // Three points on one line give no circle and draw nothing.
  const qb::RasterDC blank = *dc_;
  dragpaint(40, 40);
  EXPECT_EQ(changedpixels(blank, *dc_), 0);
}

TEST_F(DragElementTest, ARectangleTakesItsDiagonalAsItsDirectionAndLength) {
  element(kFormRect, kHoldNone, kDragNone);
  paintedtwice(50, 0);
  EXPECT_FLOAT_EQ(gcmddrag.end.x, 50.0f);
  EXPECT_NEAR(gcmddrag.radius, 50.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.startangle, std::atan2(-40.0f, 30.0f) + static_cast<float>(2 * M_PI), 1e-4f);
}

TEST_F(DragElementTest, ACompoundElementWithAHeldValueMeetsItsEndTangentially) {
  // Straight first from the start along the held direction, then the arc
  // into the end: the arc touches the straight part at the junction and
  // passes through the end.
  struct zcase {
    int form, held, quantity;
    float startangle, endangle, radius;
    int32_t x, y;
  };
  const zcase cases[] = {
      {kFormSC, kHoldStartAngle, kDragLength, 0.0f, 0.0f, 0.0f, 50, 50},
      {kFormSC, kHoldStartAngle, kDragEndAngle, 0.0f, 0.0f, 0.0f, 60, 5},
      {kFormSC, kHoldRadius, kDragStartAngle, 0.0f, 0.0f, 20.0f, 70, 60},
      {kFormCS, kHoldEndAngle, kDragLength, 0.0f, 0.0f, 0.0f, 30, 30},
      {kFormSC, kHoldRadius, kDragEndAngle, 0.0f, 0.0f, 20.0f, 70, 5},
      {kFormCS, kHoldRadius, kDragStartAngle, 0.0f, 0.0f, 20.0f, 30, 70},
  };
  for (const zcase& c : cases) {
    SCOPED_TRACE(testing::Message() << "form " << c.form << " held " << c.held << " quantity " << c.quantity);
    element(c.form, kHoldEnd, c.quantity);
    gcmddrag.second = static_cast<int16_t>(c.held);
    gcmddrag.start = {10, 60};
    gcmddrag.end = {60, 20};
    gcmddrag.startangle = c.startangle;
    gcmddrag.endangle = c.endangle;
    gcmddrag.radius = c.radius;
    paintedtwice(c.x, c.y);
    ASSERT_EQ(gcmddrag.fallback, 0) << "a solution";
    const zcoord_tag f = gcmddrag.free, j = gcmddrag.third;
    const float r = std::fabs(gcmddrag.radius);
    EXPECT_GT(r, 1.0f);
    const zcoord_tag arcend = c.form == kFormSC ? gcmddrag.end : gcmddrag.start;
    const zcoord_tag lineend = c.form == kFormSC ? gcmddrag.start : gcmddrag.end;
    EXPECT_NEAR(std::hypot(j.x - f.x, j.y - f.y), r, 0.05f) << "the junction on the arc";
    EXPECT_NEAR(std::hypot(arcend.x - f.x, arcend.y - f.y), r, 0.05f) << "the arc's far end on it";
    // Tangency: the straight part is square to the radius at the junction.
    const float dot = (j.x - lineend.x) * (j.x - f.x) + (j.y - lineend.y) * (j.y - f.y);
    EXPECT_NEAR(dot / (std::hypot(j.x - lineend.x, j.y - lineend.y) * r + 1e-6f), 0.0f, 1e-3f);
    // And the arc runs on from the straight part, in the sense its radius
    // gives and it is drawn in, rather than doubling back.
    // Of the two arcs about the centre between its ends, the one drawn is
    // the one that travels along the straight part at the junction.
    const float along = c.form == kFormSC ? vecangle(lineend, j) : vecangle(j, lineend);
    const float sense = std::cos(dragnormalangle(f, r, j) - along) > 0.0f ? r : -r;
    const zcoord_tag from = c.form == kFormSC ? j : arcend, to = c.form == kFormSC ? arcend : j;
    const double mid = std::atan2(from.y - f.y, from.x - f.x) + dragsweep(f, from, to, sense) / 2;
    const int mx = static_cast<int>(std::lround(f.x + r * std::cos(mid)));
    const int my = static_cast<int>(std::lround(f.y + r * std::sin(mid)));
    const int ox = static_cast<int>(std::lround(f.x - r * std::cos(mid)));
    const int oy = static_cast<int>(std::lround(f.y - r * std::sin(mid)));
    dragpaint(c.x, c.y);
    auto drawnnear = [&](int cx, int cy) {
      int n = 0;
      for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x) n += dc_->getpixel(x, y) != qb::RasterDC(80, 80).getpixel(x, y);
      return n;
    };
    auto inside = [](int x, int y) { return x > 1 && y > 1 && x < 78 && y < 78; };
    ASSERT_TRUE(inside(mx, my) || inside(ox, oy));
    if (inside(mx, my)) {
      EXPECT_GT(drawnnear(mx, my), 0) << "the arc that continues the straight part is drawn";
    }
    if (inside(ox, oy)) {
      EXPECT_EQ(drawnnear(ox, oy), 0) << "not the other one";
    }
    dragpaint(c.x, c.y);
    if (c.held == kHoldStartAngle) {
      EXPECT_NEAR(j.y, 60.0f, 1e-3f) << "the straight part keeps its direction";
    }
    if (c.held == kHoldRadius) {
      EXPECT_NEAR(r, 20.0f, 1e-4f) << "the radius stays held";
    }
  }
}

TEST_F(DragElementTest, AnArcsEndOffsetFollowsThePointerWhileItsRadiusOrCentreStays) {
  // Radius 30 held with a run of 20: the rise follows, snapped, and the
  // centre is the chord's.
  element(kFormArc, kHoldRadius, kDragRise);
  gcmddrag.second = kHoldRun;
  gcmddrag.radius = 30.0f;
  gcmddrag.run = 20.0f;
  paintedtwice(5, 12);  // rise -28 snaps to -30
  EXPECT_NEAR(gcmddrag.end.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.y, 10.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(gcmddrag.free.x - 20, gcmddrag.free.y - 40), 30.0f, 1e-2f);
  EXPECT_NEAR(std::hypot(gcmddrag.free.x - 40, gcmddrag.free.y - 10), 30.0f, 1e-2f);
  // About a held centre the end takes the circle's point at the run, on
  // the pointer's side; a run beyond the circle shows nothing.
  element(kFormArc, kHoldCentre, kDragRun);
  gcmddrag.free = {40, 40};
  gcmddrag.radius = 20.0f;
  paintedtwice(41, 30);  // run 21 snaps to 20
  EXPECT_NEAR(gcmddrag.end.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.radius, 20.0f, 1e-4f);
  const qb::RasterDC blank = *dc_;
  dragpaint(79, 30);  // run 59 snaps to 60: beyond the circle
  EXPECT_EQ(changedpixels(blank, *dc_), 0);
  EXPECT_EQ(gcmddrag.fallback, 1);
  // Along a held start direction (0: to the right) with a rise of -20 held,
  // the run follows: the centre is on the start's normal.
  element(kFormArc, kHoldStartAngle, kDragRun);
  gcmddrag.second = kHoldRise;
  gcmddrag.startangle = 0.0f;
  gcmddrag.rise = -20.0f;
  paintedtwice(39, 30);  // run 19 snaps to 20
  EXPECT_NEAR(gcmddrag.end.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.x, 20.0f, 1e-3f) << "on the normal of the start direction";
  EXPECT_NEAR(std::fabs(gcmddrag.radius), 20.0f, 1e-3f);
  EXPECT_FLOAT_EQ(gcmddrag.startangle, 0.0f) << "the start direction stays held";
}

// An arc that meets its held end direction at a held end run: whatever the
// pointer drives, the end keeps the run and the arc arrives along the held
// direction.
TEST_F(DragElementTest, AnArcMeetsItsHeldEndDirectionAtItsHeldRun) {
  const float up = static_cast<float>(3 * M_PI / 2), down = static_cast<float>(M_PI / 2);
  auto arrives = [&](float direction) {
    EXPECT_NEAR(gcmddrag.end.x - gcmddrag.start.x, 20.0f, 1e-3f) << "the held run";
    const float at = dragnormalangle(gcmddrag.free, gcmddrag.radius, gcmddrag.end);
    EXPECT_NEAR(std::cos(at), std::cos(direction), 1e-3f);
    EXPECT_NEAR(std::sin(at), std::sin(direction), 1e-3f);
    EXPECT_NEAR(dragdist(gcmddrag.start, gcmddrag.free), std::fabs(gcmddrag.radius), 1e-3f);
  };
  auto held = [&](int quantity, float direction) {
    element(kFormArc, kHoldNone, quantity);
    gcmddrag.second = kHoldRunEndAngle;
    gcmddrag.run = 20.0f;
    gcmddrag.rise = 0.0f;
    gcmddrag.endangle = direction;
    gcmddrag.radius = 1.0f;
  };
  // Leaving to the right and arriving upward: a quarter circle about (20, 20).
  held(kDragStartAngle, up);
  paintedtwice(50, 40);
  arrives(up);
  EXPECT_NEAR(gcmddrag.startangle, 0.0f, 1e-4f);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(gcmddrag.radius), 20.0f, 1e-3f);
  // The rise dragged (snapped to -20): the centre on the end's normal.
  held(kDragRise, down);
  paintedtwice(70, 21);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  arrives(down);
  EXPECT_NEAR(gcmddrag.free.x, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 20.0f, 1e-3f);
  // The radius dragged: the end where that arc reaches the run.
  held(kDragLength, up);
  paintedtwice(20, 60);  // 20 from the start
  arrives(up);
  EXPECT_NEAR(std::fabs(gcmddrag.radius), 20.0f, 1e-3f);
}

// Both directions held, the run dragged: the end keeps the run and the arc
// leaves and arrives along the held directions. Of held radius with the
// start direction dragged: the centre on the start's normal, the end by the
// held end direction or rise.
TEST_F(DragElementTest, AnArcKeepsItsHeldDirectionsOrRadiusWhileTheOtherValueFollows) {
  const float up = static_cast<float>(3 * M_PI / 2);
  element(kFormArc, kHoldStartAngle, kDragRun);
  gcmddrag.second = kHoldEndAngle;
  gcmddrag.startangle = 0.0f;
  gcmddrag.endangle = up;
  paintedtwice(41, 70);  // run 21 snaps to 20
  EXPECT_NEAR(gcmddrag.end.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.x, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.rise, -20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.startangle, 0.0f, 1e-5f) << "held";

  // A positive radius turns against the clock on the screen: leaving
  // rightwards, its centre is above the start.
  element(kFormArc, kHoldRadius, kDragStartAngle);
  gcmddrag.second = kHoldEndAngle;
  gcmddrag.radius = 20.0f;
  gcmddrag.endangle = up;
  paintedtwice(70, 40);
  EXPECT_NEAR(gcmddrag.startangle, 0.0f, 1e-4f);
  EXPECT_NEAR(gcmddrag.free.x, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.radius, 20.0f, 1e-5f) << "held";

  element(kFormArc, kHoldRadius, kDragStartAngle);
  gcmddrag.second = kHoldRise;
  gcmddrag.radius = 20.0f;
  gcmddrag.rise = -20.0f;
  paintedtwice(70, 40);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  EXPECT_NEAR(dragdist(gcmddrag.end, gcmddrag.free), 20.0f, 1e-3f);
  // A rise the circle cannot reach builds nothing.
  gcmddrag.rise = -60.0f;
  const qb::RasterDC blank = *dc_;
  dragpaint(70, 40);
  EXPECT_EQ(gcmddrag.failure, 1);
  EXPECT_EQ(changedpixels(blank, *dc_), 0);
}

// The centre's offset dragged along a held start direction or radius, or
// the end's run of an arc of held radius and end direction: the end keeps
// its held value.
TEST_F(DragElementTest, AnArcsCentreOrEndOffsetFollowsWhileItsEndKeepsItsHeldValue) {
  const float up = static_cast<float>(3 * M_PI / 2);
  element(kFormArc, kHoldStartAngle, kDragCentreRise);
  gcmddrag.second = kHoldEndAngle;
  gcmddrag.startangle = 0.0f;
  gcmddrag.endangle = up;
  paintedtwice(70, 21);  // the centre's rise -19 snaps to -20
  EXPECT_NEAR(gcmddrag.free.x, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.cenrise, -20.0f, 1e-3f);

  element(kFormArc, kHoldRadius, kDragCentreRun);
  gcmddrag.second = kHoldRise;
  gcmddrag.radius = -20.0f;
  gcmddrag.rise = -20.0f;
  paintedtwice(41, 50);
  EXPECT_NEAR(gcmddrag.free.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  EXPECT_NEAR(dragdist(gcmddrag.end, gcmddrag.free), 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.radius, -20.0f, 1e-5f) << "held";

  element(kFormArc, kHoldRadius, kDragRun);
  gcmddrag.second = kHoldEndAngle;
  gcmddrag.radius = -20.0f;
  gcmddrag.endangle = up;
  paintedtwice(41, 70);
  EXPECT_NEAR(gcmddrag.end.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.x, 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 20.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(gcmddrag.radius), 20.0f, 1e-3f);

  // The end direction dragged toward the pointer from the start, the run
  // held: along a held start direction, or of held radius.
  for (const int first : {kHoldStartAngle, kHoldRadius}) {
    element(kFormArc, first, kDragEndAngle);
    gcmddrag.second = kHoldRun;
    gcmddrag.run = 20.0f;
    gcmddrag.startangle = 0.0f;
    gcmddrag.radius = -20.0f;
    paintedtwice(20, 2);
    EXPECT_NEAR(gcmddrag.endangle, up, 1e-4f) << first;
    EXPECT_NEAR(gcmddrag.end.x, 40.0f, 1e-3f) << first;
    EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-3f) << first;
    EXPECT_NEAR(gcmddrag.free.x, 20.0f, 1e-3f) << first;
    EXPECT_NEAR(gcmddrag.free.y, 20.0f, 1e-3f) << first;
  }
}

// An arc to a held end: through the pointer, its radius snapped when the
// radius is dragged, its centre on the chord's bisector at a dragged centre
// rise; the pointer on the chord gives the chord alone.
TEST_F(DragElementTest, AnArcToAHeldEndSnapsItsRadiusOrKeepsItsCentreOnTheBisector) {
  gcmddrag.end = {60, 40};
  element(kFormArc, kHoldEnd, kDragNone);
  paintedtwice(40, 20);
  EXPECT_NEAR(gcmddrag.free.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 40.0f, 1e-3f);

  gcmddrag.end = {50, 40};
  element(kFormArc, kHoldEnd, kDragLength);
  paintedtwice(35, 4);  // through a circle of radius 21 about (35, 25.3)
  EXPECT_NEAR(std::fabs(gcmddrag.radius), 20.0f, 1e-3f) << "snapped";
  EXPECT_NEAR(gcmddrag.free.x, 35.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 40.0f - std::sqrt(175.0f), 1e-3f);

  element(kFormArc, kHoldEnd, kDragCentreRise);
  paintedtwice(35, 30);
  EXPECT_NEAR(gcmddrag.free.x, 35.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 30.0f, 1e-3f);
  EXPECT_NEAR(dragdist(gcmddrag.start, gcmddrag.free), dragdist(gcmddrag.end, gcmddrag.free), 1e-3f);

  dragpaint(30, 40);
  EXPECT_EQ(gcmddrag.fallback, 1) << "on the chord";
  dragpaint(30, 40);
}

TEST_F(DragElementTest, AnArcToAHeldEndTurnsWithItsDraggedDirection) {
  // Leaving the start straight up, or arriving at the end straight down,
  // gives the half circle over the chord from (20, 40) to (60, 40).
  gcmddrag.end = {60, 40};
  element(kFormArc, kHoldEnd, kDragStartAngle);
  paintedtwice(20, 10);
  EXPECT_NEAR(gcmddrag.free.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.free.y, 40.0f, 1e-3f);
  const float leaving = gcmddrag.radius;
  EXPECT_NEAR(std::fabs(leaving), 20.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.endangle, static_cast<float>(M_PI / 2), 1e-4f);
  element(kFormArc, kHoldEnd, kDragEndAngle);
  gcmddrag.free = {0, 0};
  paintedtwice(60, 70);
  EXPECT_NEAR(gcmddrag.free.x, 40.0f, 1e-3f);
  EXPECT_NEAR(gcmddrag.radius, leaving, 1e-3f) << "the same arc, the same sense";
  EXPECT_NEAR(gcmddrag.startangle, static_cast<float>(3 * M_PI / 2), 1e-4f);
  // A pointer on the chord: the chord alone.
  dragpaint(40, 40);
  EXPECT_EQ(gcmddrag.fallback, 1);
  dragpaint(40, 40);
}

}  // namespace


// Every arc element that leaves (20, 40) to the right and reaches (40, 20)
// is the quarter about (20, 20): drawn on that near side, echoed as a
// quarter-turn sweep, leaving rightwards and arriving upwards, whatever is
// held and whatever the pointer drives.
TEST_F(DragElementTest, AnArcIsDrawnAndEchoedTheShortWayInItsOwnSense) {
  const float up = static_cast<float>(3 * M_PI / 2);
  struct zrow {
    const char* what;
    int first, second, quantity;
    int32_t x, y;
  };
  const zrow rows[] = {
      {"start direction held, end dragged", kHoldStartAngle, kHoldNone, kDragToX, 40, 20},
      {"radius held, end dragged", kHoldRadius, kHoldNone, kDragToX, 40, 20},
      {"start direction held, radius dragged", kHoldStartAngle, kHoldNone, kDragLength, 40, 20},
      {"centre held, start direction dragged", kHoldCentre, kHoldNone, kDragStartAngle, 40, 20},
      {"end held, start direction dragged", kHoldEnd, kHoldNone, kDragStartAngle, 40, 40},
      {"start direction and rise held, run dragged", kHoldStartAngle, kHoldRise, kDragRun, 39, 30},
      {"run and end direction held, start direction dragged", kHoldNone, kHoldRunEndAngle, kDragStartAngle, 50, 40},
      {"end held, radius dragged", kHoldEnd, kHoldNone, kDragLength, 34, 34},
      {"end held, end direction dragged", kHoldEnd, kHoldNone, kDragEndAngle, 40, 5},
      {"end held, centre rise dragged", kHoldEnd, kHoldNone, kDragCentreRise, 50, 21},
      {"centre held, run dragged", kHoldCentre, kHoldNone, kDragRun, 41, 25},
      {"radius and end direction held, centre rise dragged", kHoldRadius, kHoldEndAngle, kDragCentreRise, 25, 21},
      {"start direction and end direction held, centre rise dragged", kHoldStartAngle, kHoldEndAngle,
       kDragCentreRise, 70, 21},
      {"start direction and run held, end direction dragged", kHoldStartAngle, kHoldRun, kDragEndAngle, 20, 2},
      {"radius and run held, end direction dragged", kHoldRadius, kHoldRun, kDragEndAngle, 20, 2},
      {"start and end directions held, run dragged", kHoldStartAngle, kHoldEndAngle, kDragRun, 41, 70},
      {"radius and end direction held, start direction dragged", kHoldRadius, kHoldEndAngle, kDragStartAngle, 70, 40},
      {"radius and rise held, start direction dragged", kHoldRadius, kHoldRise, kDragStartAngle, 70, 40},
  };
  for (const zrow& r : rows) {
    SCOPED_TRACE(r.what);
    element(kFormArc, r.first, r.quantity);
    gcmddrag.kindcopy = kFormArc;
    gcmddrag.second = static_cast<int16_t>(r.second);
    gcmddrag.startangle = 0.0f;
    gcmddrag.endangle = up;
    gcmddrag.radius = 20.0f;
    gcmddrag.free = {20, 20};
    gcmddrag.end = {40, 20};
    gcmddrag.run = 20.0f;
    gcmddrag.rise = -20.0f;
    const qb::RasterDC blank = *dc_;
    dragpaint(r.x, r.y);
    ASSERT_EQ(gcmddrag.fallback, 0);
    EXPECT_NEAR(gcmddrag.free.x, 20.0f, 1e-2f);
    EXPECT_NEAR(gcmddrag.free.y, 20.0f, 1e-2f);
    EXPECT_NEAR(gcmddrag.end.x, 40.0f, 1e-2f);
    EXPECT_NEAR(gcmddrag.end.y, 20.0f, 1e-2f);
    EXPECT_NEAR(std::cos(gcmddrag.startangle), 1.0f, 1e-3f) << "leaves rightwards";
    EXPECT_NEAR(std::sin(gcmddrag.endangle), -1.0f, 1e-3f) << "arrives upwards";
    float sweep = 0.0f, unused = 0.0f;
    dragvalue(kDragLong, &sweep, &unused);
    EXPECT_NEAR(std::fabs(sweep), 90.0f, 0.1f) << "the echoed sweep is the quarter";
    // What the echo hands over for the finished arc is the arc shown: the
    // start turned about the centre by the echoed sweep is the end, and
    // the radius's sign says it turns against the clock on the screen.
    EXPECT_GT(gcmddrag.radius, 0.0f);
    const double turn = sweep * M_PI / 180.0;
    const double sx = gcmddrag.start.x - gcmddrag.free.x, sy = gcmddrag.start.y - gcmddrag.free.y;
    EXPECT_NEAR(gcmddrag.free.x + sx * std::cos(turn) - sy * std::sin(turn), gcmddrag.end.x, 1e-2);
    EXPECT_NEAR(gcmddrag.free.y + sx * std::sin(turn) + sy * std::cos(turn), gcmddrag.end.y, 1e-2);
    float startdir = 0.0f;
    dragvalue(kDragStartAngle, &startdir, &unused);
    EXPECT_NEAR(std::cos(startdir * M_PI / 180.0), 1.0, 1e-3) << "echoed as leaving rightwards";
    // The near quarter runs through (34, 34); the far side through (6, 6).
    auto drawnnear = [&](int cx, int cy) {
      int n = 0;
      for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x) n += blank.getpixel(x, y) != dc_->getpixel(x, y);
      return n;
    };
    EXPECT_GT(drawnnear(34, 34), 0) << "the near quarter is drawn";
    EXPECT_EQ(drawnnear(6, 6), 0) << "nothing on the far side";
    EXPECT_EQ(drawnnear(6, 34), 0) << "nothing on the far side";
    dragpaint(r.x, r.y);
    EXPECT_EQ(changedpixels(blank, *dc_), 0) << "drawn again: gone";
  }
}
