// DRAG and GETPROMPT run as command lines on a shown design.
#include <cmath>
#include <string>

#include "../core/model/designfixture.h"
#include "core/lang/varstore.h"
#include "korvid/cmdoptions.h"
#include "korvid/cmdwindows.h"
#include "korvid/dragcmds.h"
#include "korvid/dragpaint.h"
#include "korvid/dragstate.h"
#include "korvid/dragupdates.h"
#include "korvid/rubberband.h"
#include "korvid/runcommand.h"
#include "korvid/screendraw.h"

namespace {

constexpr float kPi = 3.1415927f;

// The drag state (gcmddrag), the rubber band (grubber) and gcmdoptions are globals that outlive a
// test, so the fixture resets the first two on both sides of each test. initcmddrag does not cover
// the cursor tolerance, which DRAG SIZES overwrites, hence its separate save and restore.
class DragCmdsTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    initcmddrag();
    endrubberitems();
    // DRAG answers UIPNOC while this is 0, so every test that expects a drag to be set up depends
    // on it.
    doc.displayed = 1;
    savedtolerance_ = gcmdoptions.cursortolerance;
  }
  void TearDown() override {
    gcmdoptions.cursortolerance = savedtolerance_;
    initcmddrag();
    endrubberitems();
    DesignTest::TearDown();
  }
  // Runs one command line and hands back its six-character result code. Six blanks mean success,
  // which is why the buffer starts blank and exactly six characters are compared.
  std::string run(const char* text) {
    char result[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, text, result);
    return std::string(result, 6);
  }
  float savedtolerance_ = 0.0f;
};

// NEAR picks slot 1 of a setting and its absence slot 0, so the first command must leave slot 0 at
// its initial 15. Angle increments are rounded to whole degrees: 44.6 is kept as 45. SIZES also
// sets the cursor tolerance, here 8 * 0.29 = 2.32.
TEST_F(DragCmdsTest, Settings) {
  EXPECT_EQ(run("DRAG ABOUT 30 NEAR"), "      ");
  EXPECT_EQ(gcmddrag.angleincrement[1], 30);
  EXPECT_EQ(gcmddrag.angleincrement[0], 15);
  EXPECT_EQ(run("DRAG ABOUT 44.6"), "      ");
  EXPECT_EQ(gcmddrag.angleincrement[0], 45);
  EXPECT_EQ(run("DRAG SIZES 8"), "      ");
  EXPECT_EQ(gcmddrag.capture, 8);
  EXPECT_FLOAT_EQ(gcmdoptions.cursortolerance, 2.32f);
  EXPECT_EQ(run("DRAG SCALE 5 NEAR"), "      ");
  EXPECT_EQ(gcmddrag.lengthindex[1], 5);
  EXPECT_EQ(run("DRAG AXIS 2"), "      ");
  EXPECT_EQ(gcmddrag.axis, 2);
  EXPECT_EQ(run("DRAG POINTSNAP"), "UIDMIS");
  EXPECT_EQ(run("DRAG POINTSNAP COORD 3,4"), "      ");
  EXPECT_EQ(gcmddrag.pointsnapset, 1);
  EXPECT_FLOAT_EQ(gcmddrag.pointsnap.y, 4.0f);
}

TEST_F(DragCmdsTest, NothingWithoutAShownDesign) {
  doc.displayed = 0;
  // Seeded with a nonzero value so that the reset shows: the refused command still clears the
  // overrun mode, although its OURUN 2 is not taken over.
  gcmddrag.overrunmode = 2;
  EXPECT_EQ(run("DRAG COORD 1,1 DN DLENGTH OURUN 2"), "UIPNOC");
  EXPECT_EQ(gcmddrag.overrunmode, 0) << "no overrun marks";
  EXPECT_EQ(run("DRAG ABOUT 30"), "UIPNOC");
  EXPECT_EQ(gcmddrag.angleincrement[0], 15);
}

// The D word names the dragged quantity and the other values become what is held. AT 30 is stored
// as 360 - 30 = 330 degrees, in radians, because y grows downward on the screen, while the start
// point stays in the command's own units. Neither the overrun nor the held angle carries over to
// the next command.
TEST_F(DragCmdsTest, ValueElement) {
  EXPECT_EQ(run("DRAG COORD 10,20 DN DLENGTH AT 30 OURUN 2 EITHER"), "      ");
  EXPECT_EQ(grubber.kind, kFormValue);
  EXPECT_EQ(gcmddrag.quantity, kDragLength);
  EXPECT_EQ(gcmddrag.first, kHoldStartAngle);
  EXPECT_EQ(gcmddrag.second, kHoldNone);
  EXPECT_NEAR(gcmddrag.defstartangle, 330.0f * kPi / 180.0f, 1e-5);
  EXPECT_FLOAT_EQ(gcmddrag.defstart.x, 10.0f);
  EXPECT_FLOAT_EQ(gcmddrag.overrunlength, 2.0f);
  EXPECT_EQ(gcmddrag.overrunmode, 1);
  EXPECT_EQ(gcmddrag.window, 0);
  // AT without a value snaps the angle freely.
  EXPECT_EQ(run("DRAG COORD 10,20 DN DSTANG AT"), "      ");
  EXPECT_EQ(gcmddrag.first, kHoldAngleSnap);
  EXPECT_EQ(gcmddrag.overrunmode, 0);
  EXPECT_EQ(run("DRAG DN DLENGTH"), "UIDMIS");
}

// An arc takes only as many held values as it has freedom for: one too many gives UILDEF. Values
// that contradict each other give UILCON: an arc leaving at 0 degrees has its centre straight
// above or below the start, so a horizontal centre offset of 5 cannot be met.
TEST_F(DragCmdsTest, ArcElementChecks) {
  EXPECT_EQ(run("DRAG ARC COORD 0,0 LENGTHS 5"), "UIKCON");
  EXPECT_EQ(run("DRAG ARC COORD 0,0 RADIUSS 5"), "UIKNAM");
  const float before = gcmddrag.defradius;
  EXPECT_EQ(run("DRAG ARC COORD 0,0 DSTANG RADIUSS 10 AT 30 DSNHORIZ 5"), "UILDEF");
  EXPECT_EQ(gcmddrag.defradius, before) << "a failing command leaves the drag as it was";
  EXPECT_EQ(run("DRAG ARC COORD 0,0 DSTANG AT 0 DSNHORIZ 5"), "UILCON");
  EXPECT_EQ(run("DRAG ARC COORD 0,0 DTOX HORIZONTAL 5 VERTICAL 2"), "      ");
  EXPECT_EQ(gcmddrag.first, kHoldEnd);
  EXPECT_FLOAT_EQ(gcmddrag.defend.x, 5.0f);
  EXPECT_FLOAT_EQ(gcmddrag.defend.y, 2.0f);
  // A radius and a start angle fix the centre.
  EXPECT_EQ(run("DRAG ARC COORD 0,0 DTOX RADIUSS 10 AT 90"), "      ");
  EXPECT_EQ(gcmddrag.first, kHoldCentre);
  EXPECT_NEAR(gcmddrag.deffree.x, -10.0f, 1e-4);
  EXPECT_NEAR(gcmddrag.deffree.y, 0.0f, 1e-4);
  // The centre offsets alone give the radius and start angle.
  EXPECT_EQ(run("DRAG ARC COORD 0,0 DTOX DSNHORIZ 3 DSNVERT 4"), "      ");
  EXPECT_EQ(gcmddrag.first, kHoldCentre);
  EXPECT_FLOAT_EQ(gcmddrag.defradius, 5.0f);
  EXPECT_EQ(run("DRAG ARC COORD 0,0 DTOX HORIZONTAL 5 FINISH 10"), "      ");
  EXPECT_EQ(gcmddrag.second, kHoldRunEndAngle);
  EXPECT_EQ(run("DRAG ARC COORD 0,0 DTOX RADIUSS 4 HORIZONTAL 5 FINISH 10"), "UILDEF");
}

// HORIZONTAL and VERTICAL are offsets from COORD, so 1,1 with 10 and 5 ends at 11,6. With the end
// held there is room for one more value, a radius or an angle; giving both is refused with UILCON.
TEST_F(DragCmdsTest, CompoundElements) {
  EXPECT_EQ(run("DRAG SC COORD 0,0 HORIZONTAL 10 VERTICAL 5"), "UIKNAM");
  EXPECT_EQ(run("DRAG SC COORD 0,0 DSTANG VERTICAL 5"), "UIDMIS");
  EXPECT_EQ(run("DRAG SC COORD 1,1 DSTANG HORIZONTAL 10 VERTICAL 5 RADIUSS 3"), "      ");
  EXPECT_EQ(grubber.kind, kFormSC);
  EXPECT_EQ(gcmddrag.first, kHoldEnd);
  EXPECT_EQ(gcmddrag.second, kHoldRadius);
  EXPECT_FLOAT_EQ(gcmddrag.defstart.x, 1.0f);
  EXPECT_FLOAT_EQ(gcmddrag.defend.x, 11.0f);
  EXPECT_FLOAT_EQ(gcmddrag.defend.y, 6.0f);
  EXPECT_EQ(run("DRAG SC COORD 1,1 DSTANG HORIZONTAL 10 VERTICAL 5 RADIUSS 3 AT 20"), "UILCON");
  // CS starts at the far point and swaps the angles.
  EXPECT_EQ(run("DRAG CS COORD 1,1 DSTANG HORIZONTAL 10 VERTICAL 5 AT 20"), "      ");
  EXPECT_EQ(gcmddrag.quantity, kDragEndAngle);
  EXPECT_EQ(gcmddrag.second, kHoldEndAngle);
  EXPECT_FLOAT_EQ(gcmddrag.defstart.x, 11.0f);
  EXPECT_FLOAT_EQ(gcmddrag.defend.x, 1.0f);
  // A side element needs no end point.
  EXPECT_EQ(run("DRAG SC COORD 1,1 DRISE"), "      ");
  EXPECT_EQ(gcmddrag.first, kHoldNone);
}

// Without an element word the lines are kept as whole-pixel segments, 10 / 0.29 = 34.48 becoming
// 34. LN builds a list of items instead and keeps the fraction.
TEST_F(DragCmdsTest, ItemForms) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  viewscreenstate(&view)->drawheight = 400;
  EXPECT_EQ(run("DRAG COORD 0,0"), "      ");
  EXPECT_EQ(grubber.kind, 0);
  EXPECT_EQ(grubber.count, 2);
  EXPECT_EQ(grubber.anchory, 400);
  EXPECT_EQ(grubber.segments[1][0], 34);  // 10 / 0.29, rounded
  // Both lines meet at 10,0. The first was added with that point as its end, so finding 34.48 as
  // its start shows that its ends were exchanged.
  EXPECT_EQ(run("DRAG LN COORD 10,0"), "      ");
  EXPECT_EQ(grubber.kind, 3);
  ASSERT_NE(grubber.items, nullptr);
  int n = 0;
  for (const zitem* it = grubber.items; it != nullptr; it = it->next) {
    ++n;
    // Each stretched item starts at the anchor.
    EXPECT_NEAR(asline(it)->geom.startx, 34.48f, 0.01f);
  }
  EXPECT_EQ(n, 2);
  EXPECT_EQ(run("DRAG"), "UIDMIS");
}

TEST_F(DragCmdsTest, PromptValuesNeedARunningDrag) {
  setlastwindowkind(kWindowText);  // the pointer last in the text window
  EXPECT_EQ(run("GETPROMPT DLENGTH VARIABLE T$ R"), "UIDMIS");
  EXPECT_EQ(run("GETPROMPT VARIABLE T$ R"), "UIDMIS");
  // A drag under way in a window.
  ASSERT_EQ(run("DRAG COORD 0,0 DN DLENGTH"), "      ");
  dragsetwindow(1);
  // The radius is held in screen units; multiplying by the scale here lets GETPROMPT divide it out
  // again and print 12.50.
  gcmddrag.radius = 12.5f * gcmddrag.scale;
  EXPECT_EQ(run("GETPROMPT DLENGTH VARIABLE T$ R"), "      ");
  char text[64] = {};
  float status = 0.0f;
  ASSERT_EQ(gettextvarbyname(&doc, "T$", text, sizeof text), 1);
  EXPECT_EQ(std::string(text), "12.50");
  ASSERT_EQ(getrealvarbyname(&doc, "R", &status), 1);
  EXPECT_EQ(status, 1.0f);
  // The variables are swapped, so the text would go to a real and the status to a text variable.
  EXPECT_EQ(run("GETPROMPT DLENGTH VARIABLE R T$"), "UIVTYP");
  gcmddrag.failure = 1;
  EXPECT_EQ(run("GETPROMPT DLENGTH VARIABLE T$ R"), "UILCON");
}

// Checks which painter the held values select. The same DLENGTH line goes to lineangle with AT 30
// and to the plain line route without it.
TEST_F(DragCmdsTest, EachElementFormReachesItsPainter) {
  struct zrow {
    const char* command;
    zdragroute route;
  };
  const zrow rows[] = {
      {"DRAG COORD 10,20 DN DLENGTH AT 30", zdragroute::lineangle},
      {"DRAG COORD 10,20 DN DRISE AT", zdragroute::lineangle},
      {"DRAG COORD 10,20 DN DSTANG LENGTHS 5", zdragroute::linelength},
      {"DRAG COORD 10,20 DN DLENGTH", zdragroute::line},
      {"DRAG COORD 10,20 CIRCLE DLENGTH", zdragroute::circle},
      {"DRAG COORD 10,20 CIRCLE THROUGH 30,20 DLENGTH", zdragroute::arc3},
      {"DRAG COORD 10,20 RECT VERTICAL 5 DRUN", zdragroute::rectrise},
      {"DRAG SC COORD 1,1 DSTANG HORIZONTAL 10 VERTICAL 5 RADIUSS 3", zdragroute::compoundheld},
      {"DRAG SC COORD 1,1 DLENGTH HORIZONTAL 10 VERTICAL 5 AT 20", zdragroute::compoundheld},
      {"DRAG SC COORD 1,1 DLENGTH HORIZONTAL 10 VERTICAL 5", zdragroute::compoundradius},
  };
  for (const zrow& r : rows) {
    EXPECT_EQ(run(r.command), "      ") << r.command;
    EXPECT_EQ(dragroute(), r.route) << r.command;
  }
}

}  // namespace


namespace {

// Arcs set up by DRAG and followed by the pointer leave the start as the
// command holds them and reach the pointer the short way round.
TEST_F(DragCmdsTest, AnArcFromTheCommandLineTurnsTheShortWayToThePointer) {
  struct zrow {
    const char* command;
    float reach;  // the pointer's offset from the start, right and up on the screen
  };
  // Both rows meet the same quarter circle. Leaving rightwards, a point 20 right and 20 up puts
  // the centre 20 above the start; with the radius held at 20, the chord of about 28.3 also spans
  // 90 degrees.
  const zrow rows[] = {
      {"DRAG ARC COORD 0,0 DTOX AT 0", 20.0f},
      {"DRAG ARC COORD 0,0 DTOX RADIUSS 20", 20.0f},
  };
  for (const zrow& r : rows) {
    SCOPED_TRACE(r.command);
    ASSERT_EQ(run(r.command), "      ");
    dragsetwindow(1);
    const zcoord_tag s = gcmddrag.start;
    const float k = gcmddrag.scale;
    // Up on the screen is a smaller y, hence the minus. The pointer is rounded to whole pixels,
    // which is why the end is compared within 0.6.
    dragpaint(static_cast<int32_t>(std::lround(s.x + r.reach * k)), static_cast<int32_t>(std::lround(s.y - r.reach * k)));
    ASSERT_EQ(gcmddrag.fallback, 0);
    ASSERT_EQ(gcmddrag.failure, 0);
    // The quarter about the point above the start.
    EXPECT_NEAR(gcmddrag.free.x, s.x, 0.6f);
    EXPECT_NEAR(gcmddrag.free.y, s.y - r.reach * k, 0.6f);
    EXPECT_GT(gcmddrag.radius, 0.0f);
    float sweep = 0.0f, other = 0.0f;
    dragvalue(kDragLong, &sweep, &other);
    // The long way round would give 270. Only the size of the sweep is checked, not its sign.
    EXPECT_NEAR(std::fabs(sweep), 90.0f, 2.0f);
    float start = 0.0f;
    dragvalue(kDragStartAngle, &start, &other);
    // Comparing the cosine accepts an angle just below 360 as well as one near 0; 1e-3 allows
    // about 2.5 degrees.
    EXPECT_NEAR(std::cos(start * kPi / 180.0f), 1.0f, 1e-3f) << "leaves rightwards";
  }
}

}  // namespace
