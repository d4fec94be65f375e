// The adjust-arc tool: its command forms, and an arc made and reshaped in
// a design view.
#include <cmath>

#include "tests/tools/toolsfixture.h"
#include "tools/adjustarc.h"
#include "tools/arc3pts.h"

namespace {

TEST(AdjustArcTexts, FormsByItemSnapAndRadius) {
  AdjustArcInput in;
  in.item = "(:,5)";
  in.radius = "(60)";
  in.halfchord = 40.0f;
  in.radiusvalue = 60.0f;
  bool small = true;
  EXPECT_EQ(AdjustArcText(in, &small), "adjustarc (:,5) radius (60)");
  EXPECT_FALSE(small);
  in.longarc = true;
  EXPECT_EQ(AdjustArcText(in, &small), "adjustarc (:,5) radius (60) long");
  // A radius of half the chord (within 0.005) is a half circle; below, refused.
  in.radiusvalue = -39.996f;
  EXPECT_EQ(AdjustArcText(in, &small), "adjustarc (:,5) radius (60) long");
  in.radiusvalue = 39.99f;
  EXPECT_EQ(AdjustArcText(in, &small), "");
  EXPECT_TRUE(small);
  // Snapped to a point: through the prompt's expression, never " long".
  in.snapkind = 5;
  in.radius = "dist(END((:,2)),(#x,#y))";
  EXPECT_EQ(AdjustArcText(in, &small), "adjustarc (:,5) thro dist(END((:,2)),(#x,#y))");

  AdjustArcInput arrow;
  arrow.arrow = true;
  arrow.item = "(:,7)";
  arrow.point = "END((:,2))";
  arrow.snapkind = 5;
  EXPECT_EQ(AdjustArcText(arrow, nullptr), "change (:,7) to thro END((:,2))");
  arrow.snapkind = 7;
  arrow.dx = 1.25f;
  arrow.dy = -2.0f;
  EXPECT_EQ(AdjustArcText(arrow, nullptr),
            "change (:,7) to thro (xord(start((:,7)))+1.250, yord(start((:,7)))+-2.000)");
  arrow.promptfree = false;
  arrow.radius = "(60)";
  EXPECT_EQ(AdjustArcText(arrow, nullptr), "change (:,7) to radius (60)");
}

class AdjustArcTool : public TrimToolsBase {};

TEST_F(AdjustArcTool, TypedRadiusReshapesTheArc) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,40", "move to 10 0", "arc through 50 20 to 90 0"});
  int failed = 0;
  ASSERT_NEAR(std::fabs(view_->EvaluateReal("RADIUS((:,3))", &failed)), 50.0f, 0.01f);
  ASSERT_TRUE(RunFrameCommand(25627));
  auto* tool = dynamic_cast<CAdjustArc*>(current());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(pane(0), "选择要调整的圆弧,直线或贝塞尔曲线");
  clickat(50.0f, 20.0f);
  ASSERT_EQ(tool->State(), 1);
  EXPECT_FALSE(tool->IsClosed());
  // An apex beyond half the chord's length makes the long arc.
  moveat(50.0f, 30.0f);
  const bool shortarc = tool->IsLong();
  moveat(50.0f, 70.0f);
  EXPECT_NE(tool->IsLong(), shortarc);
  moveat(50.0f, 30.0f);
  view_->SetShowToolIds(true);
  tool->TypeValue("60");
  const auto made = runs("loggeom 'adjustarc (:,3) radius (");
  ASSERT_EQ(made.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  // The sign is the side the arc was dragged to.
  EXPECT_NE(tool->LastCommand().find("(60)"), std::string::npos) << tool->LastCommand();
  EXPECT_NEAR(std::fabs(view_->EvaluateReal("RADIUS((:,3))", &failed)), 60.0f, 0.01f);
  EXPECT_EQ(tool->State(), 0);
  // The view's trace names the command as it ran.
  EXPECT_NE(view_->TypedValueTrace().find("Adjust Arc cmd is [" + tool->LastCommand() + "]\n"), std::string::npos)
      << view_->TypedValueTrace();

  // Too small for the chord: the message, nothing runs.
  ran_.clear();
  // The arc's top or bottom, 60 from its centre on the chord's bisector.
  const float cy = view_->EvaluateReal("YORD(CEN((:,3)))", &failed);
  ASSERT_EQ(failed, 0);
  clickat(50.0f, cy > 0.0f ? cy - 60.0f : cy + 60.0f);
  ASSERT_EQ(tool->State(), 1);
  tool->TypeValue("30");
  EXPECT_TRUE(runs("loggeom 'adjustarc").empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "对于结构半径太小以致是不可能的");
  const std::string& trace = view_->TypedValueTrace();
  EXPECT_NE(trace.find("Adjust Arc cmd is []\n"), std::string::npos) << trace;
  view_->SetShowToolIds(false);
}

}  // namespace

namespace {

TEST_F(AdjustArcTool, LinesInsideAOneUpAreRefused) {
  ToolPick pick;
  EXPECT_FALSE(RejectOneUpLine(pick)) << "nothing picked";
  pick.found = true;
  EXPECT_FALSE(RejectOneUpLine(pick));
  EXPECT_TRUE(boxes_.empty());
  pick.inoneup = true;
  EXPECT_TRUE(RejectOneUpLine(pick));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "不能改变包含在单模中的线.");
  pick.Reset();
  EXPECT_FALSE(pick.inoneup);
}

}  // namespace
