// Stretch by lasso: the movelasso texts, and lassos drawn over a design.
#include <QComboBox>
#include <cmath>
#include <string>

#include "core/geom/chainpos.h"
#include "core/geom/geomtypes.h"
#include "core/lang/message.h"
#include "core/mfg/resultitems.h"
#include "core/model/item.h"
#include "defaults/catalogue/designsets.h"
#include "iface/draftaids.h"
#include "tests/tools/toolsfixture.h"
#include "tools/lassotool.h"

namespace {

TEST(LassoTexts, MoveLassoForms) {
  MoveLassoInput in;
  EXPECT_EQ(MoveLassoText(in), "");
  in.inside = "(:,2)";
  in.start = "(:,3)";
  in.by = "BYANGLE 0 BYLENGTH 10";
  in.pickup = "END((:,1)) END((:,1))";
  EXPECT_EQ(MoveLassoText(in), "movelasso (:,2) startpt (:,3) BYANGLE 0 BYLENGTH 10 PICKUP END((:,1)) END((:,1))");
  in.by.clear();
  in.start.clear();
  in.end = "(:,1)";
  in.dx = "xord(a)-xord(b)";
  EXPECT_EQ(MoveLassoText(in), "movelasso (:,2) endpt (:,1) by (xord(a)-xord(b))");
  in.dy = "5";
  // Keep mode 0 only with texts inside; 1 and 2 always.
  EXPECT_EQ(MoveLassoText(in), "movelasso (:,2) endpt (:,1) by (xord(a)-xord(b)) (5)");
  in.hastexts = true;
  EXPECT_EQ(MoveLassoText(in), "movelasso (:,2) endpt (:,1) by (xord(a)-xord(b)) (5) KEEP 0");
  in.hastexts = false;
  in.keep = 2;
  EXPECT_EQ(MoveLassoText(in), "movelasso (:,2) endpt (:,1) by (xord(a)-xord(b)) (5) KEEP 2");
}

class LassoTool : public TrimToolsBase {
 protected:
  void box() { lines({"FROM 0,0 TO 100,0", "FROM 100,0 TO 100,50", "FROM 100,50 TO 0,50", "FROM 0,50 TO 0,0"}); }
  CStretchByLassoTool* start() {
    EXPECT_TRUE(RunFrameCommand(25517));
    return dynamic_cast<CStretchByLassoTool*>(current());
  }
  qb::winpoint px(float x, float y) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    return qb::winpoint{static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y))};
  }
  void drag(float x0, float y0, float x1, float y1) {
    const qb::winpoint a = px(x0, y0), b = px(x1, y1);
    move(a.x, a.y);
    view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(a.x, a.y));
    view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at((a.x + b.x) / 2, (a.y + b.y) / 2));
    view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(b.x, b.y));
    view_->sendmessage(qb::kMsgLButtonUp, 0, at(b.x, b.y));
  }
};

TEST_F(LassoTool, TheKeepFieldStartsAtTheStoredOptionAndTheEntryChosenIsUsed) {
  CStretchByLassoOpt options(nullptr, "");
  options.Find("Preserve")->SetInt(3);
  ASSERT_EQ(options.Save(kDefaultsUser), 0);
  box();
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->KeepMode(), 2);
  QComboBox* field = nullptr;
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(frame, nullptr);
  qb::desk::Window* bar = frame->GetDialogBar();
  ASSERT_TRUE(bar != nullptr && bar->widget() != nullptr);
  for (QComboBox* c : bar->widget()->findChildren<QComboBox*>())
    if (c->count() == 3) field = c;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->currentIndex(), 2);
  field->setCurrentIndex(1);
  EXPECT_EQ(tool->CurrentKeepMode(), 1);
  options.Find("Preserve")->SetInt(1);
  options.Save(kDefaultsUser);
}

TEST_F(LassoTool, RectangleLassoStretchesByTypedAngleAndLength) {
  box();
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(pane(0), "为多边形选择点");
  drag(95.0f, 60.0f, 105.0f, -10.0f);
  ASSERT_EQ(tool->State(), 3);
  EXPECT_EQ(pane(0), "选择参考点");
  // The reference point at the corner; the destination typed.
  clickat(100.0f, 0.0f);
  ASSERT_EQ(tool->State(), 5);
  // The corner taken, its snap mark goes from the view.
  EXPECT_EQ(view_->GetSnapKind(), 7);
  tool->TypeValue(&tool->Angle(), "0");
  tool->TypeValue(&tool->Length(), "10");
  ASSERT_EQ(tool->LastCommands().size(), 1u) << (ran_.empty() ? "" : ran_.back());
  const std::string& cmd = tool->LastCommands()[0];
  EXPECT_EQ(cmd.rfind("movelasso ", 0), 0u) << cmd;
  EXPECT_NE(cmd.find(" startpt "), std::string::npos) << cmd;
  EXPECT_NE(cmd.find(" endpt "), std::string::npos) << cmd;
  EXPECT_NE(cmd.find(" BYANGLE "), std::string::npos) << cmd;
  EXPECT_NE(cmd.find(" BYLENGTH "), std::string::npos) << cmd;
  EXPECT_NE(cmd.find(" PICKUP "), std::string::npos) << cmd;
  EXPECT_EQ(cmd.find(" KEEP"), std::string::npos) << cmd;
  ASSERT_EQ(runs("loggeom 'movelasso ").size(), 1u);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  // The typed angle counts from the prompt's direction (up): the right
  // side moved 10 up, the lines at its ends stretched with it.
  int failed = 0;
  EXPECT_NEAR(view_->EvaluateReal("YORD(START((:,2)))", &failed), 10.0f, 0.01f);
  EXPECT_NEAR(view_->EvaluateReal("YORD(END((:,1)))", &failed), 10.0f, 0.01f);
  EXPECT_NEAR(view_->EvaluateReal("YORD(START((:,3)))", &failed), 60.0f, 0.01f);
  EXPECT_NEAR(view_->EvaluateReal("YORD(START((:,1)))", &failed), 0.0f, 0.01f);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(tool->State(), 0);
}

TEST_F(LassoTool, GuidesFollowTheStepAndTheTypedDirection) {
  box();
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  moveat(95.0f, 60.0f);
  // Drawing the lasso: both guides, the hovered item's marks kept away.
  EXPECT_EQ(tool->GetAlignMode(), 1536);
  EXPECT_EQ(tool->GetMarkerFlags() & 1u, 1u);
  EXPECT_FALSE(tool->IsSnapOn());
  drag(95.0f, 60.0f, 105.0f, -10.0f);
  ASSERT_EQ(tool->State(), 3);
  moveat(100.0f, 5.0f);
  EXPECT_EQ(tool->GetAlignMode(), 0) << "nothing typed yet";
  clickat(100.0f, 0.0f);
  ASSERT_EQ(tool->State(), 5);
  // Typed upright: the length runs along x's guide, an x offset along y's.
  tool->TypeValue(&tool->Angle(), "0");
  ASSERT_TRUE(tool->Angle().HasExpression());
  struct Case {
    CPrompt* prompt;
    int mode;
  } cases[] = {{&tool->Length(), 512}, {&tool->X(), 1024}, {&tool->Y(), 512}};
  for (const Case& c : cases) {
    tool->SetCurrentPrompt(c.prompt);
    moveat(100.0f, 20.0f);
    EXPECT_EQ(tool->GetAlignMode(), c.mode) << c.prompt->GetLabelId();
  }
  tool->SetCurrentPrompt(&tool->Length());
  EXPECT_TRUE(tool->IsSnapOn()) << "a length along a typed upright direction snaps";
}

TEST_F(LassoTool, AnOffsetPickedOnAGuideTakesTheGuidesOrdinate) {
  box();
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  drag(95.0f, 60.0f, 105.0f, -10.0f);
  ASSERT_EQ(tool->State(), 3);
  clickat(100.0f, 0.0f);
  ASSERT_EQ(tool->State(), 5);
  tool->TypeValue(&tool->Angle(), "0");
  tool->SetCurrentPrompt(&tool->Y());
  // A level alignment line of the core through the start of the left side.
  zgeomline level{};
  level.startx = -50.0f;
  level.starty = 50.0f;
  level.endx = 200.0f;
  level.endy = 50.0f;
  ASSERT_TRUE(iAddDraftAssistGeom_impl(view_->GetZView(), &level, {0.0f, 50.0f}, "START((:,4))", 3));
  clickat(100.0f, 33.0f);
  ASSERT_EQ(tool->LastCommands().size(), 1u) << (ran_.empty() ? "" : ran_.back());
  const std::string& cmd = tool->LastCommands()[0];
  EXPECT_NE(cmd.find(" BYY "), std::string::npos) << cmd;
  EXPECT_NE(cmd.find("yord(START((:,4)))"), std::string::npos) << cmd;
  // The right side moved up to the guide's height, not to the click's.
  int failed = 0;
  EXPECT_NEAR(view_->EvaluateReal("YORD(START((:,2)))", &failed), 50.0f, 0.01f) << cmd;
}

TEST_F(LassoTool, AlongATypedDirectionTheCurrentOffsetPlacesTheDestination) {
  box();
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  drag(95.0f, 60.0f, 105.0f, -10.0f);
  clickat(100.0f, 0.0f);
  ASSERT_EQ(tool->State(), 5);
  // Upright through the corner: an x offset has nowhere to go along it, a y
  // offset runs along it.
  tool->TypeValue(&tool->Angle(), "0");
  tool->SetCurrentPrompt(&tool->X());
  moveat(130.0f, 27.0f);
  EXPECT_NEAR(tool->Y().Value(), 0.0f, 0.01f);
  EXPECT_NEAR(tool->Length().Value(), 0.0f, 0.01f);
  tool->SetCurrentPrompt(&tool->Y());
  moveat(130.0f, 27.0f);
  EXPECT_NEAR(tool->X().Value(), 0.0f, 0.01f);
  EXPECT_NEAR(tool->Y().Value(), 27.0f, 1.0f);
  EXPECT_NEAR(tool->Length().Value(), tool->Y().Value(), 0.01f);
}

TEST_F(LassoTool, AClickOnATypedPromptGoneBackToTakesTheDraggedValue) {
  box();
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  drag(95.0f, 60.0f, 105.0f, -10.0f);
  clickat(100.0f, 0.0f);
  ASSERT_EQ(tool->State(), 5);
  tool->TypeValue(&tool->Angle(), "0");
  const std::string typed = tool->Angle().Expression();
  const float up = tool->Angle().Value();
  ASSERT_FALSE(typed.empty());
  // Back to the angle: the drag shows the cursor's direction, and the click
  // gives that one rather than the typed up.
  tool->SetCurrentPrompt(&tool->Angle());
  moveat(137.0f, 3.0f);
  clickat(137.0f, 3.0f);
  EXPECT_NE(tool->Angle().Expression(), typed);
  EXPECT_GT(std::fabs(tool->Angle().Value() - up), 0.5f);
  EXPECT_TRUE(tool->LastCommands().empty()) << "a direction alone moves nothing";
  EXPECT_EQ(tool->State(), 5);
}

TEST_F(LassoTool, SnappedDestinationMovesByTheOffsets) {
  box();
  draw("FROM 110,0 TO 120,0");
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  drag(95.0f, 60.0f, 105.0f, -10.0f);
  ASSERT_EQ(tool->State(), 3);
  clickat(100.0f, 0.0f);
  ASSERT_EQ(tool->State(), 5);
  clickat(110.0f, 0.0f);
  ASSERT_EQ(tool->LastCommands().size(), 1u) << (ran_.empty() ? "" : ran_.back());
  const std::string& cmd = tool->LastCommands()[0];
  EXPECT_NE(cmd.find(" by (xord("), std::string::npos) << cmd;
  EXPECT_NE(cmd.find(") (yord("), std::string::npos) << cmd;
  int failed = 0;
  EXPECT_NEAR(view_->EvaluateReal("XORD(START((:,2)))", &failed), 110.0f, 0.01f);
  EXPECT_NEAR(view_->EvaluateReal("XORD(END((:,1)))", &failed), 110.0f, 0.01f);
  EXPECT_EQ(failed, 0);
}

TEST_F(LassoTool, ShortDragStartsAPolygonThatNeedsThreePoints) {
  box();
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  // A press and release on one pixel: the first corner of a polygon.
  drag(120.0f, 60.0f, 120.0f, 60.0f);
  ASSERT_EQ(tool->State(), 1);
  EXPECT_EQ(tool->LassoPointCount(), 1u);
  clickat(130.0f, 60.0f);
  EXPECT_EQ(tool->LassoPointCount(), 2u);
  // Back at the first corner after two: refused, nothing added.
  clickat(120.0f, 60.0f);
  EXPECT_EQ(tool->State(), 1);
  EXPECT_EQ(tool->LassoPointCount(), 2u);
  EXPECT_EQ(pane(1), "多边形是空的，请重试");
  // A third corner, then closing: nothing inside, no command, the bridges
  // checked all the same.
  clickat(130.0f, 70.0f);
  clickat(120.0f, 60.0f);
  ASSERT_EQ(tool->State(), 3);
  clickat(125.0f, 65.0f);
  ASSERT_EQ(tool->State(), 5);
  tool->TypeValue(&tool->Angle(), "0");
  tool->TypeValue(&tool->Length(), "10");
  EXPECT_TRUE(tool->LastCommands().empty());
  EXPECT_TRUE(runs("loggeom 'movelasso").empty());
  EXPECT_EQ(tool->BridgeChecks(), 1);
}

TEST_F(LassoTool, ASelectionTooLongForOneCommandMovesNothing) {
  // A line inside and one outside in each of many sections: more
  // references than one command holds.
  for (int i = 0; i < 220; ++i) {
    const std::string y = std::to_string(static_cast<float>(i) * 0.5f);
    draw(("sec LS" + std::to_string(i)).c_str());
    draw(("FROM 10," + y + " TO 10.5," + y).c_str());
    draw(("FROM 200," + y + " TO 200.5," + y).c_str());
    draw("old :");
  }
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  drag(5.0f, 115.0f, 20.0f, -5.0f);
  ASSERT_EQ(tool->State(), 3);
  clickat(15.0f, 50.0f);
  ASSERT_EQ(tool->State(), 5);
  tool->TypeValue(&tool->Angle(), "0");
  tool->TypeValue(&tool->Length(), "10");
  EXPECT_TRUE(runs("loggeom 'movelasso").empty());
  EXPECT_TRUE(tool->LastCommands().empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "选项太长.");
  int failed = 0;
  EXPECT_NEAR(view_->EvaluateReal("XORD(START((:LS0,1)))", &failed), 10.0f, 0.01f);
}

TEST_F(LassoTool, ARectangleWhoseCaptureIsTakenAwayIsGivenUp) {
  box();
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  const qb::winpoint a = px(95.0f, 60.0f), b = px(105.0f, -10.0f);
  move(a.x, a.y);
  view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(a.x, a.y));
  ASSERT_EQ(tool->State(), 2);
  // Another window takes the mouse in the middle of the drag.
  qb::desk::releasecapture();
  view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(b.x, b.y));
  EXPECT_EQ(tool->State(), 0);
  EXPECT_EQ(tool->LassoPointCount(), 0u);
  // The release that follows is a click of its own: it starts a polygon.
  view_->sendmessage(qb::kMsgLButtonUp, 0, at(b.x, b.y));
  EXPECT_EQ(tool->State(), 1);
  EXPECT_EQ(tool->LassoPointCount(), 1u);
}

// Temporary dimensions the lasso takes in follow the drag on screen and
// move by their own evaluated command in the same undo step.
TEST_F(LassoTool, TemporaryDimensionsInTheLassoAreDraggedAndMoved) {
  box();
  zitem* dim = nullptr;
  appendlineitem(1, zcoord_tag{100.0f, 20.0f}, zcoord_tag{130.0f, 20.0f}, &dim);
  ASSERT_NE(puttempdim(view_->GetZDoc(), dim), 0);
  clearmsg();
  CStretchByLassoTool* tool = start();
  ASSERT_NE(tool, nullptr);
  drag(95.0f, 60.0f, 105.0f, -10.0f);
  ASSERT_EQ(tool->State(), 3);
  clickat(100.0f, 0.0f);
  ASSERT_EQ(tool->State(), 5);
  zitem* moved = tool->DragItems(CCoord(0.0f, 10.0f), 1);
  ASSERT_NE(moved, nullptr) << "the temporary dimension's drag copy";
  ASSERT_EQ(moved->type, ITEM_LINE);
  EXPECT_NEAR(asline(moved)->geom.starty, 30.0f, 0.01f);
  EXPECT_NEAR(asline(moved)->geom.endy, 20.0f, 0.01f);
  idelitemlist(&moved);
  // The drag draws both sets.
  const qb::winpoint c = px(100.0f, 15.0f);
  view_->sendmessage(qb::kMsgMouseMove, 0, at(c.x, c.y));
  tool->TypeValue(&tool->Angle(), "0");
  tool->TypeValue(&tool->Length(), "10");
  ASSERT_EQ(tool->LastCommands().size(), 2u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(tool->LastCommands()[1].find(" PICKUP END("), std::string::npos) << tool->LastCommands()[1];
}

}  // namespace
