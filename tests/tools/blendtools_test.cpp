// The blend, chamfer and three-line blend tools: their texts, and the
// tools picking corners in a design view.
#include <cmath>

#include "app/cadview.h"
#include "app/mainframe.h"
#include "app/toolmgr.h"
#include "core/model/doc.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/tools/toolsfixture.h"
#include "tools/blendtools.h"

namespace {

TEST(BlendTexts, ReblendAndChamferForms) {
  EXPECT_EQ(ReblendText("0", "a", "b", false, false, true, ""), "REBLEND 0 a b KEEP 1 1 LEFT");
  EXPECT_EQ(ReblendText("5", "a", "b", true, true, false, "(:,3)"), "REBLEND 5 a b KEEP 2 2 RIGHT ITEMREF (:,3)");
  // Two blanks after the verb and before the keep part.
  EXPECT_EQ(ChamferText("a", "b", "5 5", false, true, true, ""), "CHAMFER  a b BY 5 5  KEEP 1 2 LEFT");
  EXPECT_EQ(ChamferText("a", "b", "5 5", true, false, false, "(:,4)"),
            "CHAMFER  a b BY 5 5  KEEP 2 1 RIGHT ITEMREF (:,4)");
  struct row {
    int mode;
    const char *first, *second, *angle, *want;
  } rows[] = {
      {1, "5", "8", "30", "5 5"},
      {2, "5", "8", "30", "5 8"},
      {2, "5", "", "", "5 0"},
      {3, "5", "8", "", "5  0 AT 45"},
      {3, "5", "", "30", "5  0 AT 30"},
      {1, "", "", "", "0 0"},
  };
  for (const row& r : rows) EXPECT_EQ(ChamferValueText(r.mode, r.first, r.second, r.angle), r.want) << r.mode;
}

TEST(BlendTexts, LinesTouchAtAnyPairOfEnds) {
  const zgeomline a{10, -1, 0, 0, 10, 0, 0, 0, 0};
  const zgeomline b{10, -1, 10.004f, 0.004f, 10, 10, 0, 0, 0};
  const zgeomline c{10, -1, 5, 5, 0, 0.003f, 0, 0, 0};
  const zgeomline d{10, -1, 10.01f, 0, 20, 0, 0, 0, 0};
  EXPECT_TRUE(LinesTouch(a, b));
  EXPECT_TRUE(LinesTouch(a, c));  // end of c on start of a
  EXPECT_FALSE(LinesTouch(a, d));
}

class BlendTools : public TrimToolsBase {};

TEST_F(BlendTools, EmptyRadiusBlendsWithZeroAndANegativeOneIsRefused) {
  lines({"FROM 0,0 TO 50,0", "FROM 60,10 TO 60,50"});
  ASSERT_TRUE(RunFrameCommand(25511));
  auto* tool = dynamic_cast<CTrimBlendTool*>(current());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(pane(0), "指出导角的第一条线");
  clickat(25.0f, 0.0f);
  EXPECT_EQ(pane(0), "指出导角的第二条线");
  clickat(60.0f, 30.0f);
  const auto blended = runs("loggeom 'REBLEND 0 ");
  ASSERT_EQ(blended.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(blended[0].find("(:,1) (:,2) KEEP "), std::string::npos) << blended[0];
  EXPECT_NE(blended[0].find(" ITEMREF "), std::string::npos) << blended[0];
  EXPECT_EQ(tool->Stage(), 0);

  // A negative radius: refused with its message, nothing runs, the tool
  // waits on the radius.
  draw("FROM 0,100 TO 50,100");
  draw("FROM 60,110 TO 60,150");
  ran_.clear();
  ASSERT_TRUE(tool->RadiusEdit().exists());
  tool->RadiusEdit().SetText("-3");
  clickat(25.0f, 100.0f);
  clickat(60.0f, 130.0f);
  EXPECT_TRUE(runs("loggeom 'REBLEND").empty());
  EXPECT_EQ(tool->Stage(), 2);
  EXPECT_EQ(pane(0), "半径必须是正的");
  // A good radius on the next try finishes, and the document remembers it.
  tool->RadiusEdit().SetText("4");
  EXPECT_TRUE(tool->RadiusStep());
  EXPECT_EQ(runs("loggeom 'REBLEND 4").size(), 1u);
  EXPECT_FLOAT_EQ(view_->GetDocument()->GetToolMemory().trimblendlength, 4.0f * view_->GetUnitScale());
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(BlendTools, TheKeypadServesTheRadiusAndTheChamferValueWithTheKeys) {
  int opened = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog&) {
    ++opened;
    return qb::kAnswerCancel;
  });
  ASSERT_TRUE(RunFrameCommand(25511));
  auto* blend = dynamic_cast<CTrimBlendTool*>(current());
  ASSERT_NE(blend, nullptr);
  ASSERT_TRUE(blend->RadiusEdit().exists());
  blend->OpenKeypad();
  EXPECT_EQ(opened, 1);
  ASSERT_TRUE(RunFrameCommand(25787));
  auto* chamfer = dynamic_cast<CTrimChamferTool*>(current());
  ASSERT_NE(chamfer, nullptr);
  CToolKMEdit& first = chamfer->Bar().Edit(0);
  ASSERT_TRUE(first.exists());
  // Only a value edit of the bar with the keys opens it.
  first.setfocus();
  chamfer->OpenKeypad();
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(qb::desk::getfocus(), first.handle());
  view_->GetView()->setfocus();
  chamfer->OpenKeypad();
  EXPECT_EQ(opened, 2);
  qb::desk::setmodalhook(nullptr);
}

TEST_F(BlendTools, ChamferModesMakeTheirValueTexts) {
  lines({"FROM 0,0 TO 50,0", "FROM 60,10 TO 60,50"});
  ASSERT_TRUE(RunFrameCommand(25787));
  auto* tool = dynamic_cast<CTrimChamferTool*>(current());
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(tool->Bar().Exists());
  tool->Bar().SetMode(3);
  EXPECT_TRUE(tool->Bar().Edit(0).isenabled());
  EXPECT_FALSE(tool->Bar().Edit(1).isenabled());
  EXPECT_TRUE(tool->Bar().Edit(2).isenabled());
  tool->Bar().Edit(0).SetText("5");
  tool->Bar().Edit(2).settext("");
  clickat(25.0f, 0.0f);
  clickat(60.0f, 30.0f);
  const auto cut = runs("loggeom 'CHAMFER  (:,");
  ASSERT_EQ(cut.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(cut[0].find(" BY 5"), std::string::npos) << cut[0];
  EXPECT_NE(cut[0].find("  0 AT 45  KEEP "), std::string::npos) << cut[0];
  tool->Bar().SetMode(1);
  EXPECT_FALSE(tool->Bar().Edit(2).isenabled());
  ASSERT_TRUE(RunFrameCommand(25569));
}

TEST_F(BlendTools, ThreeJoinedLinesRunOnlyTheBlend) {
  lines({"FROM 0,0 TO 50,0", "FROM 50,0 TO 50,40", "FROM 50,40 TO 0,40"});
  ASSERT_TRUE(RunFrameCommand(25870));
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(pane(0), "为倒角指出第一条线或者圆弧");
  clickat(25.0f, 0.0f);
  clickat(50.0f, 20.0f);
  EXPECT_EQ(pane(0), "为倒角指出第三条线或者圆弧");
  clickat(25.0f, 40.0f);
  EXPECT_TRUE(runs("loggeom 'REBLEND").empty());
  const auto blend = runs("loggeom 'BLEND3 ");
  ASSERT_EQ(blend.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(blend[0], "loggeom 'BLEND3 (:,1) (:,2) (:,3)'");
}

TEST_F(BlendTools, AFailedBlendTakesItsCornerTrimsBack) {
  // Lines that meet only when extended; the core refuses the blend of
  // three parallel-ended lines after the corners were cut.
  // Drawn as one undo step of their own, which the undo must not reach.
  lines({"beginundo", "FROM 0,0 TO 40,0", "FROM 50,10 TO 50,40", "FROM 60,50 TO 100,50", "endundo"});
  int failed = 0;
  const float before = view_->EvaluateReal("XORD(END((:,1)))", &failed);
  ASSERT_TRUE(RunFrameCommand(25870));
  clickat(20.0f, 0.0f);
  clickat(50.0f, 25.0f);
  clickat(80.0f, 50.0f);
  const auto trims = runs("loggeom 'REBLEND 0 ");
  const auto blend = runs("loggeom 'BLEND3 ");
  ASSERT_EQ(blend.size(), 1u);
  ASSERT_EQ(trims.size(), 2u);
  ASSERT_EQ(runs("undo").size(), 1u);
  // The whole bracket went back: the first line is as it was drawn.
  EXPECT_NEAR(view_->EvaluateReal("XORD(END((:,1)))", &failed), before, 0.01f);
  EXPECT_EQ(failed, 0);
}

// A pick made by hand, handed to a tool as if the framework had made it.
struct BlendStepAccess : CPickingTool {
  static void Step(CPickingTool* tool, const ToolPick& pick) { (tool->*(&BlendStepAccess::PickStep))(pick); }
};

TEST_F(BlendTools, LinesInsideAOneUpAreRefused) {
  lines({"FROM 0,0 TO 50,0", "FROM 60,10 TO 60,50", "FROM 60,50 TO 0,50"});
  ToolPick inside;
  inside.found = true;
  inside.inoneup = true;
  inside.itemtext = "(:,2)";
  inside.point = CCoord(60.0f, 30.0f);
  // The first pick starts over; so does the second of the two-line tools,
  // while the three-line blend waits on a usable second line.
  for (int id : {25511, 25787, 25870}) {
    for (int at : {0, 1}) {
      ASSERT_TRUE(RunFrameCommand(id)) << id;
      auto* tool = dynamic_cast<CPickingTool*>(current());
      ASSERT_NE(tool, nullptr) << id;
      if (at == 1) clickat(25.0f, 0.0f);
      ASSERT_EQ(tool->Stage(), at) << id;
      boxes_.clear();
      ran_.clear();
      BlendStepAccess::Step(tool, inside);
      ASSERT_EQ(boxes_.size(), 1u) << id << " " << at;
      EXPECT_EQ(boxes_[0], "不能改变包含在单模中的线.");
      EXPECT_EQ(tool->Stage(), id == 25870 ? at : 0) << id << " " << at;
      EXPECT_TRUE(runs("loggeom '").empty()) << id;
    }
  }
  ASSERT_TRUE(RunFrameCommand(25569));
}

}  // namespace
