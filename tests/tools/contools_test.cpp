// The construction tools: their command texts, and the tools picking a
// point, a line or a circle and dividing lines in a design view.
#include <cmath>

#include "core/geom/geomtypes.h"
#include "core/model/view.h"
#include "iface/draftaids.h"
#include "tests/tools/toolsfixture.h"
#include "tools/contools.h"

namespace {

TEST(ConTexts, EveryFormEndsWithTheConstructionType) {
  EXPECT_EQ(ConDivideText("start(L)", "end(L)", "4"), "condivide start(L)  end(L)  TIMES 4 type 34");
  // An arc has no end text: its two blanks stand before an empty one.
  EXPECT_EQ(ConDivideText("(:,5)", "", "3"), "condivide (:,5)    TIMES 3 type 34");
  EXPECT_EQ(ConFromText("P", "A"), "con from P at A type 34");
  EXPECT_EQ(ConOffsetLineText("L", "-", "d"), "con L offset2 -d type 34");
  EXPECT_EQ(ConThroughLineText("P", "L"), "con from P at at(L) type 34");
  EXPECT_EQ(ConThroughCircleText("cen(C)", "P"), "con cen cen(C) radius dist(cen(C), P) type 34");
  EXPECT_EQ(ConOffsetCircleText("C", "(5)"), "con C offset (5) type 34");

  // Along (1, 0): above is "-", below "+", on the line "-".
  EXPECT_EQ(ConOffsetSide(CCoord(1, 0), CCoord(0, 0), CCoord(3, 2)), "-");
  EXPECT_EQ(ConOffsetSide(CCoord(1, 0), CCoord(0, 0), CCoord(3, -2)), "+");
  EXPECT_EQ(ConOffsetSide(CCoord(1, 0), CCoord(0, 0), CCoord(7, 0)), "-");
  // The other way along the line the sides swap.
  EXPECT_EQ(ConOffsetSide(CCoord(-1, 0), CCoord(0, 0), CCoord(3, 2)), "+");

  for (double c : {1.0, 4.0, 100.0, 0.0}) EXPECT_TRUE(IsWholeCount(c)) << c;
  for (double c : {2.5, 3.0001, -0.5, std::nan("")}) EXPECT_FALSE(IsWholeCount(c)) << c;
}

class ConTools : public TrimToolsBase {};

TEST_F(ConTools, DivideRefusesAFractionThenDividesByTheCount) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,40 TO 100,40"});
  ASSERT_TRUE(RunFrameCommand(25504));
  auto* div = dynamic_cast<CConDiv*>(current());
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(pane(0), "选择要分割的线或者圆弧或者第一个点");
  ASSERT_TRUE(div->CountEdit().exists());

  // Two free points: the first waits for the second.
  div->CountEdit().settext("3");
  clickat(20.0f, 20.0f);
  EXPECT_EQ(div->Mode(), 2);
  EXPECT_EQ(pane(0), "选择第二点");
  clickat(80.0f, 20.0f);
  ASSERT_EQ(runs("loggeom 'condivide (").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  // The first start asked for a notes layer (answered yes): the lines go to
  // its construction section, and the view carries the tool mark.
  EXPECT_EQ(boxes_, std::vector<std::string>{"您当前的图层不是类型细节. 您想要创建一个这个类型的图层？"});
  EXPECT_NE(runs("loggeom 'condivide (")[0].find(" ITEMREF (:O1:C1,"), std::string::npos) << runs("loggeom")[0];
  EXPECT_EQ(view_->GetZView()->toolmark, 1);
  EXPECT_EQ(div->LastCommand().rfind("condivide (", 0), 0u) << div->LastCommand();
  EXPECT_NE(div->LastCommand().find(")  ("), std::string::npos) << div->LastCommand();
  EXPECT_NE(div->LastCommand().find(")  TIMES 3 type 34"), std::string::npos) << div->LastCommand();
  EXPECT_EQ(div->Mode(), 0);

  // A picked line with a fraction: refused, nothing runs, the item kept.
  div->CountEdit().settext("2.5");
  ran_.clear();
  clickat(30.0f, 0.0f);
  EXPECT_TRUE(runs("loggeom 'condivide").empty());
  EXPECT_EQ(pane(1), "请输入一个整数");
  EXPECT_EQ(div->Mode(), 1);
  div->CountEdit().settext("4");
  ASSERT_TRUE(div->Divide());
  const auto made = runs("loggeom 'condivide ");
  ASSERT_EQ(made.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(div->LastCommand(), "condivide start((:,1))  end((:,1))  TIMES 4 type 34");
  EXPECT_EQ(div->Mode(), 0);
  EXPECT_EQ(view_->GetZDoc()->divisioncount, 4);
  // The core made the three construction lines.
  EXPECT_EQ(boxes_.size(), 1u);
  // The core document's count is what a restart offers.
  view_->GetZDoc()->divisioncount = 7;
  div->CountEdit().settext("");
  div->Restart();
  EXPECT_EQ(div->CountEdit().text(), "7");
}

TEST_F(ConTools, ConstructionLinesFromAPointALineAndACircle) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,60 TO 100,60"});
  ASSERT_TRUE(RunFrameCommand(25502));
  auto* con = dynamic_cast<CConLine*>(current());
  ASSERT_NE(con, nullptr);
  EXPECT_EQ(con->Mode(), 0);
  EXPECT_EQ(pane(0), "选择点或线");

  // A free point and a typed angle.
  clickat(30.0f, 30.0f);
  ASSERT_EQ(con->Mode(), 1);
  con->TypeValue("30");
  ASSERT_EQ(runs("loggeom 'con from (").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(con->LastCommand(), "con from (30.00, 30.00) at (90+(30)) type 34");

  ran_.clear();
  // A line, dragged above it, then a typed offset: the side is "-".
  clickat(50.0f, 0.0f);
  ASSERT_EQ(con->Mode(), 2);
  // The line's pick leaves no snap mark behind in the view.
  EXPECT_EQ(view_->GetSnapKind(), 7);
  moveat(50.0f, 10.0f);
  con->TypeValue("5");
  ASSERT_EQ(runs("loggeom 'con ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(con->LastCommand().rfind("con ", 0), 0u);
  EXPECT_EQ(con->LastCommand(), "con (:,1) offset2 -(5) type 34");
  EXPECT_EQ(con->Mode(), 0);

  // Below the line: "+".
  ran_.clear();
  clickat(50.0f, 60.0f);
  ASSERT_EQ(con->Mode(), 2);
  moveat(50.0f, 50.0f);
  EXPECT_LT(con->BandPoint().y, 60.0f);
  con->TypeValue("5");
  EXPECT_EQ(con->LastCommand(), "con (:,2) offset2 +(5) type 34");
  EXPECT_NE(runs("loggeom 'con (:,2)")[0].find(" ITEMREF (:O1:C"), std::string::npos);

  // Only the first start asked for the notes layer.
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(view_->GetZView()->toolmark, 1);
}

// The notes layer the first start makes takes the design's next top-level
// number, and a construction line is numbered in the layer's section: a
// plain line typed after either still gets a number of its own.
TEST_F(ConTools, PlainLinesAfterTheNotesLayerAndAConstructionLineAreDrawn) {
  lines({"FROM 0,0 TO 100,0"});
  ASSERT_TRUE(RunFrameCommand(25502));
  ASSERT_EQ(boxes_.size(), 1u);
  ASSERT_TRUE(RunFrameCommand(25569));
  draw("FROM 0,50 TO 100,50");

  ASSERT_TRUE(RunFrameCommand(25502));
  auto* con = dynamic_cast<CConLine*>(current());
  ASSERT_NE(con, nullptr);
  clickat(30.0f, 30.0f);
  ASSERT_EQ(con->Mode(), 1);
  con->TypeValue("30");
  ASSERT_EQ(runs("loggeom 'con from (").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(runs("loggeom 'con from (")[0].find(" ITEMREF (:O1:C1,"), std::string::npos);
  ASSERT_TRUE(RunFrameCommand(25569));
  draw("FROM 0,60 TO 100,60");
  draw("FROM 0,70 TO 100,70");
  EXPECT_TRUE(commanderrors_.empty()) << commanderrors_.front();
  // The plain lines are the design's own, beside the layer's section.
  zview_tag* v = view_->GetZView();
  EXPECT_EQ(v->workenv.node, view_->GetZDoc()->workenv.node);
  EXPECT_EQ(v->curitem, 600);
}

// With Shift the construction through a point turns to the directions of
// the geometry there, and the angle then names that direction.
TEST_F(ConTools, ShiftTakesTheAngleFromTheGeometryAtThePoint) {
  lines({"FROM 0,0 TO 100,0", "FROM 100,0 TO 100,60"});
  ASSERT_TRUE(RunFrameCommand(25502));
  auto* con = dynamic_cast<CConLine*>(current());
  ASSERT_NE(con, nullptr);
  clickat(100.0f, 0.0f);
  ASSERT_EQ(con->Mode(), 1) << "the corner is a point";
  const CCoord sd = view_->WorldToDevice(CCoord(100.0f, 0.0f));
  // Back along the first line, a little above it.
  move(static_cast<int>(sd.x) - 80, static_cast<int>(sd.y) - 9, qb::kModShift);
  EXPECT_FALSE(con->Angle().AltExpression().empty());
  const float a = con->Angle().Value();
  EXPECT_NEAR(std::fabs(std::sin(a)), 0.0f, 0.01f) << a;
  EXPECT_LT(std::cos(a), 0.0f) << a;
  // Without Shift the free direction is the cursor's own.
  move(static_cast<int>(sd.x) - 80, static_cast<int>(sd.y) - 40);
  EXPECT_TRUE(con->Angle().AltExpression().empty());
  EXPECT_GT(std::sin(con->Angle().Value()), 0.1f);
}

// Offsetting a level line onto a guide of the view: the parallel runs
// through the guide's point, not through the click.
TEST_F(ConTools, AGuideAcrossALevelLineGivesThePointOfTheParallel) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,50 TO 0,80"});
  ASSERT_TRUE(RunFrameCommand(25502));
  auto* con = dynamic_cast<CConLine*>(current());
  ASSERT_NE(con, nullptr);
  clickat(50.0f, 0.0f);
  ASSERT_EQ(con->Mode(), 2);
  zgeomline level{};
  level.startx = -50.0f;
  level.starty = 50.0f;
  level.endx = 200.0f;
  level.endy = 50.0f;
  ASSERT_TRUE(iAddDraftAssistGeom_impl(view_->GetZView(), &level, {0.0f, 50.0f}, "START((:,2))", 3));
  clickat(60.0f, 33.0f);
  ASSERT_EQ(runs("loggeom 'con from ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(con->LastCommand(), "con from START((:,2)) at at((:,1)) type 34");
  EXPECT_EQ(con->Mode(), 0);
}

}  // namespace
