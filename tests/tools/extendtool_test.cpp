// The extension display tool: the handle points of items added from the
// cursor or by clicks, and removed again by the next selection.
#include "app/kmapp.h"
#include "app/viewselection.h"
#include "core/model/itemrefs.h"
#include "core/model/view.h"
#include "platform/qt/hooks.h"
#include "tests/tools/toolsfixture.h"
#include "tools/extendtool.h"

namespace {

class ExtendTool : public TrimToolsBase {
 protected:
  // Whether the core keeps an extension of an item other than the number.
  bool HasExtensionBesides(int number) {
    for (const zextendrec* r = view_->GetZView()->extlist1; r != nullptr; r = r->next)
      if (r->age >= 0 && r->number != number) return true;
    return false;
  }
  void TearDown() override {
    qb::desk::setcursorposhook(nullptr);
    TrimToolsBase::TearDown();
  }
  // The pointer over the world point (screen pixels).
  void pointerat(float x, float y) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    pointer_ = view_->clienttoscreen(qb::winpoint{static_cast<int>(d.x), static_cast<int>(d.y)});
    qb::desk::setcursorposhook(&pointer_);
  }
  // The tool after the manager left the finished ones.
  CTool* active() {
    view_->GetToolMgr()->PopTool();
    return current();
  }
  qb::winpoint pointer_{};
};

TEST_F(ExtendTool, FromOutsideAClickAddsOneAndEnds) {
  lines({"FROM 0,0 TO 100,0", "move to 10 0", "arc through 50 20 to 90 0"});
  pointer_ = view_->clienttoscreen(qb::winpoint{-50, -50});
  qb::desk::setcursorposhook(&pointer_);
  ASSERT_TRUE(RunFrameCommand(25597));
  auto* tool = dynamic_cast<CExtendTool*>(current());
  ASSERT_NE(tool, nullptr);
  EXPECT_FALSE(tool->IsFinished());
  EXPECT_EQ(ExtensionCount(view_), 0);
  EXPECT_EQ(pane(0), "选择延伸的项目");
  // Ctrl at the click: the pick's snap word without the point bits.
  clickat(50.0f, 20.0f);
  EXPECT_EQ(ExtensionCount(view_), 1);
  EXPECT_TRUE(HasExtensionBesides(1));
  EXPECT_TRUE(tool->IsFinished());
  EXPECT_EQ(dynamic_cast<CExtendTool*>(active()), nullptr);
  // The next selection takes the arc's extension away.
  view_->GetViewSelection()->SetFromText("(:,1)", nullptr);
  EXPECT_FALSE(HasExtensionBesides(1));
}

// Edit > Clear aids takes the extensions away at once.
TEST_F(ExtendTool, ClearingTheAidsTakesTheExtensionsAway) {
  lines({"FROM 0,0 TO 100,0", "move to 10 0", "arc through 50 20 to 90 0"});
  pointer_ = view_->clienttoscreen(qb::winpoint{-50, -50});
  qb::desk::setcursorposhook(&pointer_);
  ASSERT_TRUE(RunFrameCommand(25597));
  clickat(50.0f, 20.0f);
  ASSERT_TRUE(HasExtensionBesides(1));
  // Through the frame, as the menu sends it: no tool of that number.
  ASSERT_TRUE(RunFrameCommand(25598));
  EXPECT_FALSE(HasExtensionBesides(1));
}

TEST_F(ExtendTool, OverAnItemAtOnceAndShiftForSeveral) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,40 TO 100,40", "FROM 0,80 TO 100,80"});
  pointerat(50.0f, 0.0f);
  ASSERT_TRUE(RunFrameCommand(25597));
  EXPECT_EQ(ExtensionCount(view_), 1);
  EXPECT_EQ(dynamic_cast<CExtendTool*>(active()), nullptr);

  pointer_ = view_->clienttoscreen(qb::winpoint{-50, -50});
  qb::desk::setcursorposhook(&pointer_);
  ASSERT_TRUE(RunFrameCommand(25597));
  auto* tool = dynamic_cast<CExtendTool*>(current());
  ASSERT_NE(tool, nullptr);
  const CCoord a = view_->WorldToDevice(CCoord(30.0f, 40.0f));
  click(static_cast<int>(a.x), static_cast<int>(a.y), qb::kModShift | qb::kModControl);
  EXPECT_EQ(GetAppSnapFlags(), 0x2C8FC);
  EXPECT_FALSE(tool->IsFinished());
  const CCoord b = view_->WorldToDevice(CCoord(30.0f, 80.0f));
  click(static_cast<int>(b.x), static_cast<int>(b.y), qb::kModShift);
  EXPECT_EQ(GetAppSnapFlags(), 0x2C8FE);
  EXPECT_EQ(tool->Added(), 2);
  EXPECT_FALSE(tool->IsFinished());
  clickat(60.0f, 0.0f);
  EXPECT_TRUE(tool->IsFinished());
  EXPECT_EQ(dynamic_cast<CExtendTool*>(active()), nullptr);
  EXPECT_GE(ExtensionCount(view_), 3);
}

// The pick reaches as far as the start-up snap tolerance (pixels), both
// at the start and at a click.
TEST_F(ExtendTool, PickReachesTheSnapTolerance) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,40 TO 100,40"});
  CKMApp* app = GetKMApp();
  ASSERT_NE(app, nullptr);
  snapsettings* snap = app->GetSnapSettings();
  const int saved = snap->whole(0);
  // The pointer 8 pixels above the middle of a line.
  auto startabove = [&](float y) {
    const CCoord on = view_->WorldToDevice(CCoord(50.0f, y));
    pointer_ = view_->clienttoscreen(qb::winpoint{static_cast<int>(on.x), static_cast<int>(on.y) - 8});
    qb::desk::setcursorposhook(&pointer_);
    EXPECT_TRUE(RunFrameCommand(25597));
  };
  auto clickabove = [&](float y, uint32_t flags) {
    const CCoord on = view_->WorldToDevice(CCoord(50.0f, y));
    click(static_cast<int>(on.x), static_cast<int>(on.y) - 8, flags);
  };
  snap->setwhole(0, 5);
  startabove(0.0f);
  EXPECT_EQ(ExtensionCount(view_), 0);
  auto* tool = dynamic_cast<CExtendTool*>(current());
  ASSERT_NE(tool, nullptr);
  clickabove(0.0f, qb::kModShift);
  EXPECT_EQ(tool->Added(), 0);
  snap->setwhole(0, 10);
  clickabove(0.0f, 0);
  EXPECT_EQ(tool->Added(), 1);
  EXPECT_TRUE(tool->IsFinished());
  EXPECT_EQ(dynamic_cast<CExtendTool*>(active()), nullptr);
  const int before = ExtensionCount(view_);
  startabove(40.0f);
  EXPECT_GT(ExtensionCount(view_), before);
  EXPECT_EQ(dynamic_cast<CExtendTool*>(active()), nullptr);
  snap->setwhole(0, saved);
}

}  // namespace

