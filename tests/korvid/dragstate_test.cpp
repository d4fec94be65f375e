// The command drag record: its setters and the start of a drag in a window.
#include <cmath>

#include "../core/model/designfixture.h"
#include "korvid/dragstate.h"
#include "korvid/rubberband.h"
#include "korvid/screendraw.h"

namespace {

constexpr float kPi = 3.1415927f;

// The drag record and grubber are globals that outlive a test, so both SetUp and TearDown reset
// the record. The expected sizes below are worked out from the 100 by 600 window set here.
class DragStateTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    initcmddrag();
    screen_ = viewscreenstate(&view);
    screen_->wnd.width = 100;
    screen_->wnd.height = 600;
  }
  void TearDown() override {
    initcmddrag();
    grubber.kind = 0;
    DesignTest::TearDown();
  }
  zscreenstate* screen_ = nullptr;
};

TEST_F(DragStateTest, FixedAnglesAndRisesInDragOrientation) {
  // Screen y runs down, so an angle is stored as a full turn less itself: 30 degrees becomes 330.
  setfixedvalue(30.0f * kPi / 180.0f, 2);
  EXPECT_NEAR(gcmddrag.defstartangle, 330.0f * kPi / 180.0f, 1e-5);
  // Zero stays exactly 0 rather than becoming a full turn.
  setfixedvalue(0.0f, 3);
  EXPECT_EQ(gcmddrag.defendangle, 0.0f);
  // -90 becomes 270, and 360 - 270 gives 90.
  setfixedvalue(-90.0f * kPi / 180.0f, 3);  // brought into a turn first
  EXPECT_NEAR(gcmddrag.defendangle, kPi / 2, 1e-5);
  // Rises change sign for the same reason as angles; the run set with selector 7 keeps its sign.
  setfixedvalue(5.0f, 5);
  EXPECT_EQ(gcmddrag.defrise, -5.0f);
  setfixedvalue(5.0f, 8);
  EXPECT_EQ(gcmddrag.defcenrise, -5.0f);
  setfixedvalue(5.0f, 7);
  EXPECT_EQ(gcmddrag.defcenrun, 5.0f);
  gcmddrag.window = 1;
  setfixedvalue(1.0f, 4);
  EXPECT_EQ(gcmddrag.window, 0) << "the next move starts the drag afresh";
}

TEST_F(DragStateTest, EchoLabelSizeIsAtLeastTheCaptureDistance) {
  setcapture(10);
  refreshdragwindow();
  EXPECT_EQ(gcmddrag.labelsize, 10);  // 100 / 23 = 4
  screen_->wnd.width = 1000;
  screen_->wnd.height = 700;
  // The smaller side counts: 700 / 23 = 30, now above the capture distance of 10.
  refreshdragwindow();
  EXPECT_EQ(gcmddrag.labelsize, 30);
}

TEST_F(DragStateTest, PixelsAndWorldPoints) {
  screen_->drawheight = 500;
  zcoord_tag p{2.9f, 2.9f};
  // Window 0 has no conversion, so the point passes through unchanged both ways.
  topixel(0, &p);
  EXPECT_EQ(p.x, 2.9f);
  toworld(0, &p);
  EXPECT_EQ(p.y, 2.9f);
  topixel(1, &p);
  EXPECT_EQ(p.x, 10.0f);
  // The 10 pixels are measured up from the bottom: 500 - 10 = 490.
  EXPECT_EQ(p.y, 490.0f);
  toworld(1, &p);
  EXPECT_NEAR(p.x, 2.9f, 1e-5);
  EXPECT_NEAR(p.y, 2.9f, 1e-5);
  // Through the view's transform: twice the size.
  view.disptrans1 = {0, 0, 2, 0, 0, 2};
  // Set again because the round trip restores 2.9 only to within 1e-5.
  p = {2.9f, 2.9f};
  topixel(1, &p);
  EXPECT_EQ(p.x, 20.0f);
  toworld(1, &p);
  EXPECT_NEAR(p.x, 2.9f, 1e-5);
}

TEST_F(DragStateTest, SeventeenthPromptItemIsRefused) {
  clearpromptitems();
  for (int i = 0; i < kPromptItemsMax; ++i) EXPECT_TRUE(addpromptitem(1.0f, 2.0f + i, 'D', 4, 8, 2));
  EXPECT_FALSE(addpromptitem(1.0f, 99.0f, 'D', 5, 8, 2));
  EXPECT_EQ(gcmddrag.promptcount, kPromptItemsMax);
  // The last accepted column, 17, is still there; the refused 99 has overwritten nothing.
  EXPECT_EQ(gcmddrag.prompts[kPromptItemsMax - 1].column, 2.0f + kPromptItemsMax - 1);
}

TEST_F(DragStateTest, StartingADragTurnsTheDefinitionIntoPixels) {
  screen_->drawheight = 600;
  view.disptrans1 = {0, 0, 2.9f, 0, 0, 2.9f};  // 10 pixels a world unit
  // Overrun, length and rise are given in world units and are pixels once dragsetwindow has run.
  setoverrun(0.1f, 2);
  setfixedvalue(4.0f, 4);
  setfixedvalue(3.0f, 5);
  startelement({1, 2}, kFormValue, kDragLength, kHoldRadius, kHoldNone, false);
  dragsetwindow(1);
  EXPECT_FLOAT_EQ(gcmddrag.scale, 10.0f);
  EXPECT_FLOAT_EQ(gcmddrag.tolerance, 0.05f);
  EXPECT_FLOAT_EQ(gcmddrag.overrunmark, 3.0f) << "1 pixel of overrun becomes 3";
  EXPECT_FLOAT_EQ(gcmddrag.start.x, 10.0f);
  // 2 units up is 20 pixels: 600 - 20 = 580.
  EXPECT_FLOAT_EQ(gcmddrag.start.y, 580.0f);
  EXPECT_FLOAT_EQ(gcmddrag.radius, 40.0f);
  EXPECT_FLOAT_EQ(gcmddrag.rise, -30.0f);
  EXPECT_EQ(gcmddrag.kindcopy, kFormValue);
  // Metric documents start from the third of 100, 20, 10, ...: 10 units.
  EXPECT_FLOAT_EQ(gcmddrag.lengthincrement, 100.0f);
  setoverrun(-0.1f, 1);
  // The mark is worked out again for the window, and the minimum of 3 keeps the sign: -1 becomes
  // -3.
  dragsetwindow(1);
  EXPECT_FLOAT_EQ(gcmddrag.overrunmark, -3.0f);
  // A step more than four window widths long moves to a finer one.
  screen_->wnd.width = 20;
  // Four widths are now 80 pixels, so the step of 100 is too long and 50 is taken.
  dragsetwindow(1);
  EXPECT_FLOAT_EQ(gcmddrag.lengthincrement, 50.0f);
}

}  // namespace
