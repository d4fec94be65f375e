// Which alignment guides and snap marks a drawing tool asks for as it goes
// from one pick to the next: both guides, one along a picked line's axis,
// or none; and whether the hovered item's marks are kept away.
#include "tests/tools/toolsfixture.h"
#include "tools/adjustarc.h"
#include "tools/arrowtool.h"
#include "tools/contools.h"
#include "tools/measuretool.h"

namespace {

constexpr int kBoth = 1536, kFirst = 512, kSecond = 1024, kNone = 0;

class ToolGuides : public TrimToolsBase {
 protected:
  CDragTool* start(int id) {
    if (!RunFrameCommand(id)) return nullptr;
    return dynamic_cast<CDragTool*>(current());
  }
};

TEST_F(ToolGuides, AdjustArcPicksTheItemWithBothGuidesAndShapesWithNone) {
  lines({"FROM 0,0 TO 100,0"});
  auto* tool = dynamic_cast<CAdjustArc*>(start(25627));
  ASSERT_NE(tool, nullptr);
  moveat(50.0f, 5.0f);
  EXPECT_EQ(tool->GetAlignMode(), kBoth);
  clickat(50.0f, 0.0f);
  ASSERT_EQ(tool->State(), 1);
  moveat(50.0f, 20.0f);
  EXPECT_EQ(tool->GetAlignMode(), kNone);
}

TEST_F(ToolGuides, ArrowStartPointSnapsWithoutGuidesOrHoverMarks) {
  lines({"FROM 0,0 TO 100,0"});
  auto* tool = dynamic_cast<CArrowTool*>(start(25561));
  ASSERT_NE(tool, nullptr);
  moveat(30.0f, 30.0f);
  EXPECT_EQ(tool->GetAlignMode(), kNone);
  EXPECT_TRUE(tool->IsSnapOn());
  EXPECT_EQ(tool->GetMarkerFlags() & 1u, 1u);
  clickat(30.0f, 30.0f);
  ASSERT_TRUE(tool->HasStartPoint());
  moveat(60.0f, 40.0f);
  // From the start on, the line tool's own answer.
  EXPECT_EQ(tool->GetMarkerFlags() & 1u, static_cast<CDragTool*>(tool)->CDragTool::GetMarkerFlags() & 1u);
}

TEST_F(ToolGuides, MeasureKeepsBothGuidesAndCtrlHidesTheHoverMarks) {
  lines({"FROM 0,0 TO 100,0"});
  auto* tool = dynamic_cast<CMeasureTool*>(start(25603));
  ASSERT_NE(tool, nullptr);
  moveat(30.0f, 30.0f);
  EXPECT_EQ(tool->GetAlignMode(), kBoth);
  const uint32_t plain = tool->GetMarkerFlags();
  EXPECT_EQ(plain & 1u, 0u);
  const CCoord d = view_->WorldToDevice(CCoord(30.0f, 30.0f));
  move(static_cast<int>(d.x), static_cast<int>(d.y), qb::kModControl);
  EXPECT_EQ(tool->GetMarkerFlags(), plain | 1u);
}

TEST_F(ToolGuides, ConstructionOffsetFollowsTheAxisOfALevelOrUprightLine) {
  struct Case {
    const char* line;
    float x, y;  // a point on the line
    int mode;
  } cases[] = {
      {"FROM 0,0 TO 100,0", 50.0f, 0.0f, kFirst},     // level
      {"FROM 0,0 TO 0,100", 0.0f, 50.0f, kSecond},    // upright
      {"FROM 0,0 TO 100,100", 50.0f, 50.0f, kNone},   // slanted
  };
  for (const Case& c : cases) {
    lines({c.line});
    auto* tool = dynamic_cast<CConLine*>(start(25502));
    ASSERT_NE(tool, nullptr) << c.line;
    moveat(c.x + 20.0f, c.y - 7.0f);
    EXPECT_EQ(tool->GetAlignMode(), kNone) << c.line;
    clickat(c.x, c.y);
    ASSERT_EQ(tool->Mode(), 2) << c.line;
    moveat(c.x + 10.0f, c.y - 10.0f);
    EXPECT_EQ(tool->GetAlignMode(), c.mode) << c.line;
    ASSERT_TRUE(RunFrameCommand(25569));
  }
}

}  // namespace
