// The aligned chain, angle and radius dimension tools: the geometry that
// decides their picks, and the tools dimensioning a design.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "iface/docvars.h"
#include "iface/viewqueries.h"
#include "tests/tools/toolsfixture.h"
#include "tools/dimkinds.h"

namespace {

constexpr float kPiF = 3.14159265f;

TEST(DimKinds, ChainFeetOfLinesAndPoints) {
  CCoord f1, f2;
  float d = 0.0f;
  // Two parallel lines: from the first's middle straight across.
  ASSERT_TRUE(ChainFeet(CCoord(0, 0), CCoord(100, 0), true, CCoord(0, 40), CCoord(100, 40), true, 0, &f1, &f2, &d));
  EXPECT_NEAR(d, kPiF / 2, 1e-5f);
  EXPECT_NEAR(f2.y, 40.0f, 1e-4f);
  // Collinear lines and a point on its line are degenerate.
  EXPECT_FALSE(ChainFeet(CCoord(0, 0), CCoord(10, 0), true, CCoord(20, 0), CCoord(30, 0), true, 0, &f1, &f2, &d));
  EXPECT_FALSE(ChainFeet(CCoord(0, 0), CCoord(10, 0), true, CCoord(20, 0), CCoord(20, 0), false, 0, &f1, &f2, &d));
  // A point before a line: the feet swap, the direction points to the line.
  ASSERT_TRUE(ChainFeet(CCoord(0, 50), CCoord(0, 50), false, CCoord(0, 0), CCoord(100, 0), true, 0, &f1, &f2, &d));
  EXPECT_NEAR(d, 3 * kPiF / 2, 1e-5f);
  // Two points along the chain's direction.
  ASSERT_TRUE(ChainFeet(CCoord(0, 0), CCoord(0, 0), false, CCoord(50, 7), CCoord(50, 7), false, 0, &f1, &f2, &d));
  EXPECT_NEAR(d, 0.0f, 1e-5f);
  EXPECT_FALSE(ChainFeet(CCoord(0, 0), CCoord(0, 0), false, CCoord(0, 30), CCoord(0, 30), false, 0, &f1, &f2, &d));

  EXPECT_TRUE(CursorPastMiddle(CCoord(0, 0), CCoord(10, 0), CCoord(2, 5), false));
  EXPECT_FALSE(CursorPastMiddle(CCoord(0, 0), CCoord(10, 0), CCoord(8, 5), false));
  EXPECT_TRUE(CursorPastMiddle(CCoord(0, 0), CCoord(10, 0), CCoord(8, 5), true));
}

TEST(DimKinds, ReferenceLinesAndTheRadiusLeader) {
  EXPECT_FALSE(AcceptsReferenceLine(kPiF, false));
  EXPECT_FALSE(AcceptsReferenceLine(0.0f, false));
  EXPECT_TRUE(AcceptsReferenceLine(0.001f, false));
  EXPECT_TRUE(AcceptsReferenceLine(0.0f, true));
  EXPECT_FALSE(AcceptsReferenceLine(kPiF / 2, true));
  EXPECT_FALSE(AcceptsReferenceLine(3 * kPiF / 2, true));

  // The upper half circle: a cursor below the centre turns to the arc.
  const CCoord c(0, 0);
  CCoord tail, arc, leader;
  RadiusGeometry(c, 10.0f, CCoord(10, 0), kPiF, CCoord(3, -20), 5.0f, &tail, &arc, &leader);
  EXPECT_GT(arc.y, 0.0f);
  EXPECT_NEAR(std::hypot(arc.x, arc.y), 10.0f, 1e-4f);
  // Pointing left: the tail goes left; right: right.
  EXPECT_LT(tail.x, leader.x);
  RadiusGeometry(c, 10.0f, CCoord(10, 0), kPiF, CCoord(5, 20), 5.0f, &tail, &arc, &leader);
  EXPECT_GT(tail.x, leader.x);
  EXPECT_FLOAT_EQ(tail.y, leader.y);
  // Straight up and straight down from a circle's centre: the tail goes right.
  for (float y : {90.0f, 10.0f}) {
    RadiusGeometry(CCoord(150, 50), 20.0f, CCoord(170, 50), 2 * kPiF, CCoord(150, y), 5.0f, &tail, &arc, &leader);
    EXPECT_GT(tail.x, leader.x) << y;
  }
  EXPECT_NEAR(FlipToArc(-kPiF / 2, kPiF / 2, kPiF / 2 + 0.00001f), kPiF / 2, 1e-5f);
  EXPECT_NEAR(FlipToArc(kPiF / 4, kPiF / 2, kPiF / 2 + 0.00001f), kPiF / 4, 1e-5f);
}

class DimKindTools : public TrimToolsBase {
 protected:
  void SetUp() override {
    TrimToolsBase::SetUp();
    lines({"FROM 0,0 TO 100,0", "FROM 0,40 TO 100,40", "FROM 0,80 TO 100,120", "cen 150,50 radius 20 cp",
           "FROM 100,200 TO 0,200", "FROM 200,0 TO 250,0"});
  }
  CDimPickTool* tool() { return dynamic_cast<CDimPickTool*>(current()); }
  // The dimension as it would be made follows the cursor.
  int previewat(float x, float y) {
    moveat(x, y);
    int items = 0;
    for (const zitem* it = tool()->Preview(); it != nullptr; it = it->next) ++items;
    return items;
  }
  void choose(int id) {
    ASSERT_TRUE(RunFrameCommand(id));
    ASSERT_NE(tool(), nullptr);
    ran_.clear();
  }
  int dimensions() {
    int count = 0;
    icountitemtypeinview(view_->GetZDoc(), view_->GetZView(), 5, &count);
    return count;
  }
};

TEST_F(DimKindTools, AlignedChainOfTwoLines) {
  choose(25612);
  auto* chain = dynamic_cast<CDimDistAlignTool*>(tool());
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(pane(0), "选择第一条线或第一个点标尺寸");
  // Two lines, then a free click: one dimension, never reversed.
  const uint32_t app = GetKMApp()->GetDrawingFlags();
  EXPECT_EQ(chain->GetMarkerFlags(), app);
  clickat(50.0f, 0.0f);
  ASSERT_EQ(chain->Stage(), 2);
  // The next pick or the position: points snap.
  EXPECT_EQ(chain->GetMarkerFlags(), app | 1u);
  clickat(50.0f, 40.0f);
  EXPECT_EQ(chain->ChainSize(), 2u);
  EXPECT_GE(previewat(120.0f, 20.0f), 2);
  clickat(120.0f, 20.0f);
  auto made = runs("loggeom 'distance ");
  ASSERT_EQ(made.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(made[0].find(" reverse"), std::string::npos) << made[0];
  EXPECT_EQ(chain->Stage(), 0);
  EXPECT_EQ(dimensions(), 1);
}

TEST_F(DimKindTools, AlignedChainOfThreePointsAtATypedDirection) {
  // Three ends in a row at a typed direction: two dimensions in one undo
  // step; picks off the direction are ignored.
  choose(25612);
  auto* chain = dynamic_cast<CDimDistAlignTool*>(tool());
  ASSERT_NE(chain, nullptr);
  moveat(300.0f, 300.0f);
  const QImage clean = view_->picture().copy();
  clickat(0.0f, 0.0f);
  ASSERT_EQ(chain->Stage(), 1);
  moveat(60.0f, 30.0f);
  EXPECT_NE(view_->picture(), clean) << "the direction from the first point";
  ASSERT_TRUE(chain->EnterAngle("0"));
  EXPECT_EQ(view_->picture(), clean) << "taken away with the typed direction";
  clickat(100.0f, 0.0f);
  clickat(100.0f, 120.0f);  // not along the chain
  EXPECT_EQ(chain->ChainSize(), 2u);
  clickat(0.0f, 40.0f);
  EXPECT_EQ(chain->ChainSize(), 2u);
  clickat(100.0f, 40.0f);
  EXPECT_EQ(chain->ChainSize(), 2u);
  // Back on the row: a third point.
  clickat(200.0f, 0.0f);
  ASSERT_EQ(chain->ChainSize(), 3u);
  clickat(60.0f, -30.0f);
  const auto made = runs("loggeom 'distance ");
  ASSERT_EQ(made.size(), 2u) << (ran_.empty() ? "" : ran_.back());
  // Positioned before the middle of both pairs: both ends turn to it.
  EXPECT_NE(made[0].find(" at 0.00 reverse extend "), std::string::npos) << made[0];
  EXPECT_NE(made[1].find(" at 0.00 reverse extend "), std::string::npos) << made[1];
  EXPECT_EQ(runs("beginundo").size(), 2u);  // the step and its recolour
  EXPECT_EQ(dimensions(), 2);
  // The layer question, and the size question: these loose lines close no
  // outline, so the design has no size for the scaled text sizes.
  ASSERT_EQ(boxes_.size(), 2u) << boxes_.back();
  EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), std::string(qb::res::string(24878))), 1);
}

TEST_F(DimKindTools, AngleBetweenTwoLines) {
  choose(25544);
  EXPECT_EQ(pane(0), "选择第一条线");
  clickat(50.0f, 40.0f);
  clickat(50.0f, 100.0f);
  EXPECT_EQ(pane(0), "选择延伸位置");
  EXPECT_GE(previewat(130.0f, 80.0f), 2);
  clickat(130.0f, 80.0f);
  const auto made = runs("loggeom 'angle (:,2) (:,3) extend ");
  ASSERT_EQ(made.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(made[0].find(" CP"), std::string::npos);
  EXPECT_EQ(tool()->Stage(), 0);
  EXPECT_EQ(tool()->Preview(), nullptr) << "the preview goes with the dimension made";
}

TEST_F(DimKindTools, HorizontalAngleRefusesAHorizontalLine) {
  choose(25546);
  clickat(50.0f, 200.0f);
  EXPECT_EQ(tool()->Stage(), 0);
  EXPECT_EQ(pane(0), "不能选择水平的线");
  ASSERT_NE(CMainFrame::Get(), nullptr);
  EXPECT_TRUE(CMainFrame::Get()->messageiserror());
  clickat(50.0f, 100.0f);
  ASSERT_EQ(tool()->Stage(), 1);
  EXPECT_GE(previewat(20.0f, 140.0f), 2) << "the angle from the horizontal at the cursor";
  clickat(100.0f, 120.0f);
  ASSERT_EQ(tool()->Stage(), 2);
  EXPECT_GE(previewat(140.0f, 150.0f), 2);
  clickat(140.0f, 150.0f);
  const auto made = runs("loggeom 'angle (:,3) extend ");
  ASSERT_EQ(made.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(made[0].find(" hor "), std::string::npos) << made[0];
}

TEST_F(DimKindTools, VerticalAngleTakesAHorizontalLine) {
  choose(25545);
  clickat(50.0f, 200.0f);
  EXPECT_EQ(tool()->Stage(), 1);
}

TEST_F(DimKindTools, RadiusOfACircle) {
  choose(25547);
  EXPECT_EQ(pane(0), "选择将被测量的圆弧");
  clickat(170.0f, 50.0f);
  ASSERT_EQ(tool()->Stage(), 1);
  EXPECT_GE(previewat(190.0f, 80.0f), 2);
  clickat(190.0f, 80.0f);
  const auto made = runs("loggeom 'radius (:,4) extend ");
  ASSERT_EQ(made.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(made[0].find(" RDSUFFIX "), std::string::npos) << made[0];
  EXPECT_EQ(tool()->Stage(), 0);
}

TEST_F(DimKindTools, EscTakesThePreviewAwayWithTheTool) {
  moveat(400.0f, 400.0f);
  const QImage clean = view_->picture().copy();
  choose(25547);
  clickat(170.0f, 50.0f);
  ASSERT_EQ(tool()->Stage(), 1);
  ASSERT_GE(previewat(190.0f, 80.0f), 2);
  EXPECT_NE(view_->picture(), clean) << "the preview is drawn";
  key(qb::kKeyEscape);
  EXPECT_EQ(dynamic_cast<CDimRadiusTool*>(current()), nullptr);
  EXPECT_EQ(runs("loggeom 'radius ").size(), 0u);
  moveat(400.0f, 400.0f);
  EXPECT_EQ(view_->picture(), clean) << "nothing of it is left in the view";
}

TEST_F(DimKindTools, PreviewSizesFollowTheDesignsDimensionTextSize) {
  float size = -1.0f, extlen = -1.0f, extgap = -1.0f, width = -1.0f;
  GetDimensionPreviewSizes(nullptr, &size, &extlen, &extgap, &width);
  EXPECT_EQ(size, -1.0f) << "no view, nothing touched";
  GetDimensionPreviewSizes(view_, &size, &extlen, &extgap, &width);
  float dsize = 0.0f;
  if (igetirealvar(view_->GetZDoc(), "DSIZE", &dsize) != 0)
    EXPECT_NEAR(size, dsize * view_->GetUnitScale(), 1e-4f) << "the design's own text size";
  else
    EXPECT_NEAR(size, ReadDimTextSize(view_), 1e-4f) << "the defaults' text size";
  draw("dsize 7.5");
  ASSERT_NE(igetirealvar(view_->GetZDoc(), "DSIZE", &dsize), 0);
  GetDimensionPreviewSizes(view_, &size, &extlen, &extgap, &width);
  EXPECT_NEAR(size, dsize * view_->GetUnitScale(), 1e-4f);
  EXPECT_NEAR(dsize, 7.5f, 1e-4f);
}

TEST_F(DimKindTools, AChainPositionedBeyondItsMiddleReversesItsEnds) {
  // Three parallel lines: the first and last dimensions turn towards a
  // position past the middle of their own pair.
  lines({"FROM 0,160 TO 100,160"});
  choose(25612);
  auto* chain = dynamic_cast<CDimDistAlignTool*>(tool());
  ASSERT_NE(chain, nullptr);
  clickat(50.0f, 0.0f);
  clickat(50.0f, 40.0f);
  clickat(50.0f, 160.0f);
  ASSERT_EQ(chain->ChainSize(), 3u);
  moveat(120.0f, 30.0f);
  clickat(120.0f, 30.0f);
  const auto made = runs("loggeom 'distance ");
  ASSERT_EQ(made.size(), 2u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(made[0].find(" reverse extend "), std::string::npos) << made[0];
  EXPECT_NE(made[1].find(" reverse extend "), std::string::npos) << made[1];
}

}  // namespace
