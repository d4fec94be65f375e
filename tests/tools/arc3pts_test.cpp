// The arc through three points: its geometry in window pixels, its text,
// and the tool taking a start, a chord and an apex in a design view.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "iface/plothelpers.h"
#include "tests/tools/toolsfixture.h"
#include "tools/arc3pts.h"
#include "ui/common/clickrecording.h"

namespace {

TEST(ArcThreePoints, ChordApexAndHalfCircle) {
  // A chord typed with the cursor on the start runs to the right.
  const CCoord e = ChordEnd(CCoord(10, 5), CCoord(10, 5), 20.0f);
  EXPECT_FLOAT_EQ(e.x, 30.0f);
  EXPECT_FLOAT_EQ(e.y, 5.0f);
  const CCoord f = ChordEnd(CCoord(0, 0), CCoord(0, 3), 8.0f);
  EXPECT_NEAR(f.x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(f.y, 8.0f);

  // The apex keeps the side of the point it was dragged to.
  const CCoord up = ApexFromHeight(CCoord(10, 0), CCoord(90, 0), CCoord(50, 20), 20.0f);
  EXPECT_NEAR(up.x, 50.0f, 1e-4f);
  EXPECT_NEAR(up.y, 20.0f, 1e-4f);
  const CCoord down = ApexFromHeight(CCoord(10, 0), CCoord(90, 0), CCoord(40, -3), 12.0f);
  EXPECT_NEAR(down.x, 50.0f, 1e-4f);
  EXPECT_NEAR(down.y, -12.0f, 1e-4f);

  struct row {
    float radius, half, want;
  } rows[] = {{3.0f, 5.0f, 5.0f}, {-3.0f, 5.0f, -5.0f}, {6.0f, 5.0f, 6.0f}, {-4.996f, 5.0f, -4.996f}};
  for (const row& r : rows) EXPECT_FLOAT_EQ(HalfCircleRadius(r.radius, r.half), r.want) << r.radius;

  EXPECT_EQ(ArcThroughText(CCoord(50, 20), CCoord(90, 0), 1.0f), "arc through 50.000000 20.000000 to 90.000000 0.000000");
  EXPECT_EQ(ArcThroughText(CCoord(25.4f, 50.8f), CCoord(0, -25.4f), 25.4f),
            "arc through 1.000000 2.000000 to 0.000000 -1.000000");
}

TEST(ArcThreePoints, ArcThroughWindowPoints) {
  // The offset of a point from a line: signed, left positive.
  EXPECT_FLOAT_EQ(iDetOff(0, 0, 10, 0, 5, 3), 3.0f);
  EXPECT_FLOAT_EQ(iDetOff(0, 0, 10, 0, 5, -2), -2.0f);
  EXPECT_FLOAT_EQ(iDetOff(0, 0, 0, 0, 3, 4), 5.0f);

  // Chord 80 pixels, apex 20 off: radius 50 about the point 30 beyond the chord.
  const ArcThroughPoints arc = ComputeArcThrough(CCoord(0, 0), CCoord(80, 0), CCoord(40, -20), 5.0f);
  ASSERT_TRUE(arc.valid);
  EXPECT_NEAR(std::fabs(arc.radius), 50.0f, 1e-3f);
  EXPECT_NEAR(arc.centre.x, 40.0f, 1e-3f);
  EXPECT_NEAR(arc.centre.y, 30.0f, 1e-3f);
  // The other side turns the other way.
  const ArcThroughPoints other = ComputeArcThrough(CCoord(0, 0), CCoord(80, 0), CCoord(40, 20), 5.0f);
  ASSERT_TRUE(other.valid);
  EXPECT_LT(arc.radius * other.radius, 0.0f);
  // Within the tolerance of the chord, or in one line: no arc.
  EXPECT_FALSE(ComputeArcThrough(CCoord(0, 0), CCoord(80, 0), CCoord(40, 4.9f), 5.0f).valid);
  EXPECT_FALSE(ComputeArcThrough(CCoord(0, 0), CCoord(80, 0), CCoord(120, 0), 0.0f).valid);
}

class ArcTool : public TrimToolsBase {};

TEST_F(ArcTool, StartChordAndApexMakeTheArc) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,40"});
  ASSERT_TRUE(RunFrameCommand(25696));
  auto* arc = dynamic_cast<CTxArcThreePts*>(current());
  ASSERT_NE(arc, nullptr);
  clickat(10.0f, 0.0f);
  ASSERT_TRUE(arc->HasStart());
  EXPECT_EQ(arc->Stage(), 0);
  clickat(90.0f, 0.0f);
  EXPECT_EQ(arc->Stage(), 1);
  EXPECT_NEAR(arc->End().x, 90.0f * view_->GetUnitScale(), 0.5f);
  EXPECT_TRUE(runs("loggeom 'arc through").empty());
  clickat(50.0f, 20.0f);
  const auto made = runs("loggeom 'arc through ");
  ASSERT_EQ(made.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(arc->LastCommand().rfind("arc through 50.", 0), 0u) << arc->LastCommand();
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  // The new item's reference is the one the log gave it.
  const size_t at = made[0].find(" ITEMREF ");
  ASSERT_NE(at, std::string::npos) << made[0];
  const std::string ref = made[0].substr(at + 9, made[0].find(')', at) - at - 8);
  int failed = 0;
  EXPECT_NEAR(std::fabs(view_->EvaluateReal("RADIUS(" + ref + ")", &failed)), 50.0f, 0.5f) << ref;
  EXPECT_EQ(failed, 0);
  // The next arc starts at the core's current point the arc left.
  ASSERT_TRUE(arc->HasStart());
  const float u = view_->GetUnitScale();
  EXPECT_NEAR(arc->GetPromptPoint().x, view_->EvaluateReal("#x", &failed) * u, 0.01f);
  EXPECT_NEAR(arc->GetPromptPoint().y, view_->EvaluateReal("#y", &failed) * u, 0.01f);
  EXPECT_NEAR(arc->GetPromptPoint().x, 90.0f * u, 0.5f);
  EXPECT_EQ(arc->Stage(), 0);
}

TEST_F(ArcTool, TypedChordAndHeight) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,40"});
  ASSERT_TRUE(RunFrameCommand(25696));
  auto* arc = dynamic_cast<CTxArcThreePts*>(current());
  ASSERT_NE(arc, nullptr);
  clickat(0.0f, 0.0f);
  ASSERT_TRUE(arc->HasStart());
  arc->TypeValue(&arc->Length(), "40");
  EXPECT_EQ(arc->Stage(), 1);
  EXPECT_NEAR(arc->End().x, 40.0f, 0.01f);
  EXPECT_NEAR(arc->End().y, 0.0f, 0.01f);
  moveat(20.0f, 15.0f);
  arc->TypeValue(&arc->Height(), "10");
  ASSERT_EQ(runs("loggeom 'arc through ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(arc->LastCommand(), "arc through 20.000000 10.000000 to 40.000000 0.000000");
}

// Going back to a typed chord length with Tab gives the length anew by
// dragging: the click takes the dragged length, not the typed one.
TEST_F(ArcTool, TheChordLengthGoneBackToFollowsTheDrag) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,40"});
  ASSERT_TRUE(RunFrameCommand(25696));
  auto* arc = dynamic_cast<CTxArcThreePts*>(current());
  ASSERT_NE(arc, nullptr);
  clickat(0.0f, 0.0f);
  ASSERT_TRUE(arc->HasStart());
  arc->TypeValue(&arc->Length(), "40");
  ASSERT_EQ(arc->Stage(), 1);
  arc->Height().OnKey(qb::kKeyTab, 1, 0);
  moveat(-30.0f, 0.0f);
  EXPECT_EQ(arc->Stage(), 0);
  EXPECT_NEAR(arc->Length().Value(), 30.0f * view_->GetUnitScale(), 0.5f);
  clickat(-30.0f, 0.0f);
  EXPECT_EQ(arc->Stage(), 1);
  const float u = view_->GetUnitScale();
  EXPECT_NEAR(arc->End().x, -30.0f * u, 0.5f);
  EXPECT_NEAR(arc->End().y, 0.0f, 0.5f);
}

TEST_F(ArcTool, AClickRecordingNotesTheToolAndTheValuesTyped) {
  lines({"FROM 0,0 TO 100,0"});
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "quorbyx-arc-recording.txt";
  CClickRecorder* recorder = ViewRecorder(view_, true);
  ASSERT_TRUE(recorder->Start(file.string()));
  ASSERT_TRUE(RunFrameCommand(25696));
  auto* arc = dynamic_cast<CTxArcThreePts*>(current());
  ASSERT_NE(arc, nullptr);
  clickat(0.0f, 0.0f);
  arc->TypeValue(&arc->Length(), "40");
  recorder->Stop();
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  EXPECT_NE(text.find(ToolRecordLine(25696)), std::string::npos) << text;
  const std::string typed = PromptValueRecordLine(arc->Length().GetId(), static_cast<uint32_t>(arc->Length().GetLabelId()), 40.0f);
  EXPECT_NE(text.find(typed), std::string::npos) << text;
  std::filesystem::remove(file);
}

}  // namespace
