// The line tool: its command texts from the locked values, and lines drawn
// in a design view by clicks and typed values.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <QWidget>

#include "buildpaths.h"
#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "core/model/view.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "tests/tools/toolsfixture.h"
#include "tools/linetool.h"
#include "app/toolmgr.h"

namespace {

namespace fs = std::filesystem;
constexpr float kPi = 3.14159265f;

TEST(LineText, TheBandAsksForTheAlignmentsTheCurrentValueCanUse) {
  enum { A = CLineTool::kAngle, L = CLineTool::kLength, X = CLineTool::kX, Y = CLineTool::kY };
  struct row {
    bool locked[4];
    int current;
    float angle;
    int mode;
  } rows[] = {
      {{false, false, false, false}, X, 0.0f, 0},
      {{true, false, false, false}, Y, 0.3f, 512},
      {{true, false, false, false}, X, 0.3f, 1024},
      // A locked level direction: the length along it meets columns.
      {{true, false, false, false}, L, 0.0f, 1024},
      {{true, false, false, false}, L, kPi / 2, 512},
      {{true, false, false, false}, L, 0.3f, 1536},
      {{false, true, false, false}, A, 0.0f, 0},
      {{false, false, true, false}, L, 0.0f, 1536},
  };
  for (const row& r : rows) EXPECT_EQ(LineDragAssistMode(r.locked, r.current, r.angle), r.mode) << r.current;
}

TEST(LineText, FormsFromTheLockedValues) {
  struct row {
    const char *a, *l, *x, *y;
    int snap;
    float band;
    const char* want;
  } rows[] = {
      {"30", "50", "", "", 7, 0.5f, "at 30 len 50"},
      {"", "", "20", "10", 7, 0.5f, "by 20 10"},
      {"30", "", "20", "", 7, 0.5f, "at 30 byx 20"},
      {"30", "", "", "10", 7, 0.5f, "at 30 byy 10"},
      // An offset from a click snapped to a point: the "to" forms.
      {"30", "", "xord(END(1))", "", 5, 0.5f, "at 30 tox xord(END(1))"},
      {"", "50", "20", "", 7, 1.0f, "to lenxord(50, xord((#x,#y))+20, (#x,#y), 1)"},
      {"", "50", "20", "", 7, 4.0f, "to lenxord(50, xord((#x,#y))+20, (#x,#y), 2)"},
      {"", "50", "20", "", 7, 0.0f, "to lenxord(50, xord((#x,#y))+20, (#x,#y), 1)"},
      {"", "50", "", "20", 7, kPi / 2.0f, "to lenyord(50, yord((#x,#y))+20, (#x,#y), 1)"},
      {"", "50", "", "20", 7, 3.0f * kPi / 2.0f, "to lenyord(50, yord((#x,#y))+20, (#x,#y), 2)"},
      {"", "50", "", "20", 7, 2.0f, "to lenyord(50, yord((#x,#y))+20, (#x,#y), 2)"},
      // Three or four: angle and length first, x before y, keyword "by".
      {"30", "50", "20", "10", 5, 0.5f, "at 30 len 50"},
      {"30", "", "20", "10", 5, 0.5f, "at 30 byx 20"},
      {"30", "", "", "", 7, 0.5f, ""},
      {"", "50", "", "", 7, 0.5f, ""},
      {"", "", "", "", 5, 0.5f, ""},
  };
  for (const row& r : rows) {
    LineCommandInput in;
    in.angle = r.a, in.length = r.l, in.x = r.x, in.y = r.y;
    in.snapkind = r.snap;
    in.bandangle = r.band;
    bool first = false;
    EXPECT_EQ(BuildLineText(in, &first), r.want) << r.a << "/" << r.l << "/" << r.x << "/" << r.y;
  }
  // One value and a click on a point: a line to that point, none with Shift.
  LineCommandInput in;
  in.angle = "30";
  in.snapkind = 6;
  in.point = "END((:,1))";
  bool first = true;
  EXPECT_EQ(BuildLineText(in, &first), "to END((:,1))");
  EXPECT_FALSE(first);
  in.shift = true;
  EXPECT_EQ(BuildLineText(in, &first), "");
  // An offset locked first keeps "by" for the second value even on a point.
  in = LineCommandInput();
  in.x = "20";
  in.snapkind = 7;
  EXPECT_EQ(BuildLineText(in, &first), "");
  EXPECT_TRUE(first);
  in.angle = "30";
  in.snapkind = 5;
  EXPECT_EQ(BuildLineText(in, &first), "at 30 byx 20");
}

class LineTool : public ToolsTest {
 protected:
  CLineTool* tool() { return dynamic_cast<CLineTool*>(view_->GetToolMgr()->GetCurrentTool()); }
  std::string moveto(int px, int py) {
    const CCoord w = view_->DeviceToWorld(CCoord(static_cast<float>(px), static_cast<float>(py)));
    const float u = view_->GetUnitScale();
    // The document's units may follow each number.
    char x[64], y[64];
    std::snprintf(x, sizeof x, "%.4f", w.x / u);
    std::snprintf(y, sizeof y, "%.4f", w.y / u);
    return std::string("loggeom 'move to ") + x + "|" + y;
  }
};

TEST_F(LineTool, ClicksAndTypedValuesChainLines) {
  ASSERT_TRUE(RunFrameCommand(25528));
  ASSERT_NE(tool(), nullptr);
  EXPECT_FALSE(tool()->HasStartPoint());
  // A fresh view has no current point: the first click sets it.
  click(100, 300);
  ASSERT_EQ(ran_.size(), 1u);
  const std::string want = moveto(100, 300);
  const std::string x = want.substr(0, want.find('|')), y = want.substr(want.find('|') + 1);
  EXPECT_EQ(ran_[0].rfind(x, 0), 0u) << ran_[0] << " " << want;
  EXPECT_NE(ran_[0].find(" " + y), std::string::npos) << ran_[0] << " " << want;
  ASSERT_TRUE(tool()->HasStartPoint());
  const CCoord start = tool()->StartPoint();
  const CCoord clicked = view_->DeviceToWorld(CCoord(100.0f, 300.0f));
  EXPECT_NEAR(start.x, clicked.x, 0.01f);
  EXPECT_NEAR(start.y, clicked.y, 0.01f);

  // The angle alone makes no line; the typed variant goes on to its
  // other floating box, the length.
  ran_.clear();
  EXPECT_TRUE(tool()->EnterValue("30"));
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(tool()->CurrentPrompt(), CLineTool::kLength);
  tool()->SetCurrentPrompt(CLineTool::kLength);
  EXPECT_TRUE(tool()->EnterValue("50"));
  ASSERT_EQ(ran_.size(), 4u);
  EXPECT_EQ(ran_[0], "beginundo");
  EXPECT_EQ(ran_[1].rfind("loggeom 'move to ", 0), 0u);
  EXPECT_EQ(ran_[2].rfind("loggeom 'at 30 len 50", 0), 0u) << ran_[2];
  EXPECT_NE(ran_[2].find(" ITEMREF ("), std::string::npos) << ran_[2];
  EXPECT_EQ(ran_[3], "endundo");
  // The next line starts at the end of this one, with nothing locked.
  const float u = view_->GetUnitScale();
  EXPECT_NEAR(tool()->StartPoint().x, start.x + 50.0f * u * std::cos(kPi / 6.0f), 0.01f);
  EXPECT_NEAR(tool()->StartPoint().y, start.y + 50.0f * u * std::sin(kPi / 6.0f), 0.01f);
  EXPECT_FALSE(tool()->IsLocked(CLineTool::kAngle));
  EXPECT_EQ(tool()->CurrentPrompt(), CLineTool::kAngle);

  // Two offsets typed through the keys: Tab goes from X to Y.
  ran_.clear();
  key(qb::kKeyTab);
  EXPECT_EQ(tool()->CurrentPrompt(), CLineTool::kLength);
  tool()->SetCurrentPrompt(CLineTool::kX);
  key('2'), key('0'), key(qb::kKeyReturn);
  EXPECT_EQ(tool()->PromptText(CLineTool::kX), "20");
  EXPECT_EQ(tool()->CurrentPrompt(), CLineTool::kY);
  key('1'), key('0'), key(qb::kKeyReturn);
  ASSERT_EQ(runs("loggeom 'by 20").size(), 1u);

  // A value that does not evaluate sends nothing and locks nothing.
  ran_.clear();
  EXPECT_FALSE(tool()->EnterValue("20+"));
  EXPECT_FALSE(tool()->IsLocked(tool()->CurrentPrompt()));
  EXPECT_TRUE(ran_.empty());

  // With Ctrl the values move the current point and draw nothing.
  tool()->SetCurrentPrompt(CLineTool::kX);
  tool()->EnterValue("20");
  tool()->EnterValue("10", true);
  const auto moved = runs("loggeom 'move by 20");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].find("ITEMREF"), std::string::npos) << moved[0];

  // Length and x offset: the band's side chooses the solution.
  for (int side : {-1, 1}) {
    ran_.clear();
    const CCoord s = view_->WorldToDevice(tool()->StartPoint());
    move(static_cast<int>(s.x) + 20, static_cast<int>(s.y) + side * 40);
    tool()->SetCurrentPrompt(CLineTool::kLength);
    tool()->EnterValue("50");
    move(static_cast<int>(s.x) + 20, static_cast<int>(s.y) + side * 40);
    tool()->SetCurrentPrompt(CLineTool::kX);
    tool()->EnterValue("20");
    const auto drawn = runs("loggeom 'to lenxord(50");
    ASSERT_EQ(drawn.size(), 1u) << side;
    // Window y grows downwards: a band up the screen ends in ", 1)".
    EXPECT_NE(drawn[0].find(side < 0 ? ", 1) ITEMREF" : ", 2) ITEMREF"), std::string::npos) << drawn[0];
  }

  // Esc with a start point: the tool is chosen again and waits for one.
  key(qb::kKeyEscape);
  ASSERT_NE(tool(), nullptr);
  EXPECT_EQ(tool()->GetId(), 25528);
  EXPECT_FALSE(tool()->HasStartPoint());
  EXPECT_TRUE(boxes_.empty());

  // What was drawn is in the design: the lengths read back by the console.
  const fs::path out = fs::path(QB_TEST_OUTPUT_DIR);
  fs::create_directories(out);
  const fs::path saved = out / "lines.QRD";
  fs::remove(saved);
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {saved.string()};
    return r;
  });
  EXPECT_TRUE(RunFrameCommand(57603));
  ASSERT_TRUE(fs::exists(saved));
  const fs::path check = out / "lines-check.cmd";
  std::ofstream(check) << "IF ABSolute(LENgth((:U1,1))-50)>0.002\n  SET FAIL = ZZQ\nENDIF\n"
                       << "IF ABSolute(LENgth((:U1,2))-SQRT(500))>0.002\n  SET FAIL = ZZQ\nENDIF\n"
                       << "IF ABSolute(LENgth((:U1,3))-50)>0.002\n  SET FAIL = ZZQ\nENDIF\n"
                       << "IF ABSolute(XORD(END((:U1,3)))-XORD(START((:U1,3)))-20)>0.002\n  SET FAIL = ZZQ\nENDIF\n";
  EXPECT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --open " + saved.string() + " " + check.string() +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
}

}  // namespace

namespace {

// The offsets are prompts on the frame's prompt bar: they show the band's
// values, and a value typed into one and Enter goes into the line as a
// value typed on the view does.
TEST_F(LineTool, OffsetsTypedIntoThePromptBarMakeTheLine) {
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(frame, nullptr);
  qb::desk::Window* bar = frame->GetDialogBar();
  ASSERT_TRUE(bar != nullptr && bar->widget() != nullptr);
  ASSERT_TRUE(RunFrameCommand(25528));
  ASSERT_NE(tool(), nullptr);
  CPrompt* x = tool()->PromptAt(CLineTool::kX);
  CPrompt* y = tool()->PromptAt(CLineTool::kY);
  ASSERT_TRUE(x->Edit().exists() && y->Edit().exists());
  EXPECT_TRUE(bar->widget()->isAncestorOf(x->Edit().widget()));
  EXPECT_TRUE(bar->widget()->isAncestorOf(y->Edit().widget()));
  EXPECT_FALSE(tool()->PromptAt(CLineTool::kAngle)->Edit().exists()) << "the angle floats beside the band";
  EXPECT_FALSE(x->Edit().isvisible()) << "hidden until a start point is set";
  click(100, 300);
  ASSERT_TRUE(tool()->HasStartPoint());
  EXPECT_TRUE(x->Edit().isvisible());
  move(160, 300);
  EXPECT_FALSE(x->Edit().text().empty()) << "the band's offset shows";

  ran_.clear();
  tool()->SetCurrentPrompt(CLineTool::kX);
  x->Edit().settext("20");
  x->OnKey(qb::kKeyReturn, 1, 0);
  EXPECT_EQ(tool()->PromptText(CLineTool::kX), "20");
  EXPECT_EQ(tool()->CurrentPrompt(), CLineTool::kY);
  EXPECT_TRUE(ran_.empty());
  y->Edit().settext("10");
  y->OnKey(qb::kKeyReturn, 1, 0);
  // The log gives each number its unit.
  const auto drawn = runs("loggeom 'by 20");
  ASSERT_EQ(drawn.size(), 1u) << ::testing::PrintToString(ran_);
  EXPECT_NE(drawn[0].find(" 10"), std::string::npos) << drawn[0];
  EXPECT_NE(drawn[0].find(" ITEMREF "), std::string::npos) << drawn[0];
  EXPECT_FALSE(tool()->IsLocked(CLineTool::kX)) << "the next line starts free";

  // Enter with Ctrl: the values move the current point.
  ran_.clear();
  tool()->SetCurrentPrompt(CLineTool::kX);
  x->Edit().settext("20");
  x->OnKey(qb::kKeyReturn, 1, 0);
  y->Edit().settext("10");
  tool()->SetCtrlEnter(true);
  tool()->AcceptPromptInput(y, 0);
  const auto moved = runs("loggeom 'move by 20");
  ASSERT_EQ(moved.size(), 1u) << ::testing::PrintToString(ran_);
  EXPECT_EQ(moved[0].find("ITEMREF"), std::string::npos) << moved[0];

  // A text that does not evaluate locks nothing and sends nothing.
  ran_.clear();
  tool()->SetCurrentPrompt(CLineTool::kX);
  x->Edit().settext("20+");
  x->OnKey(qb::kKeyReturn, 1, 0);
  EXPECT_FALSE(tool()->IsLocked(CLineTool::kX));
  EXPECT_TRUE(ran_.empty());
}

TEST_F(LineTool, AnAngleEndsOnAPickedConstructionLine) {
  int failed = -1;
  view_->RunCommand("con from (50,0) at 90 type 34", &failed);
  ASSERT_EQ(failed, 0);
  view_->RunCommand("FROM 0,0 TO 10,0", &failed);
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  SetAppSnapFlags(GetAppSnapFlags() | 2);
  ASSERT_TRUE(RunFrameCommand(25528));
  const CCoord s = view_->WorldToDevice(CCoord(0.0f, -20.0f));
  click(static_cast<int>(s.x), static_cast<int>(s.y));
  ASSERT_TRUE(tool()->HasStartPoint());
  ASSERT_TRUE(tool()->EnterValue("30"));
  ran_.clear();
  // A click on the construction line away from any point of it.
  // Near where the direction meets it (within the snap tolerance).
  const CCoord on = view_->WorldToDevice(CCoord(50.0f, -20.0f + 50.0f * std::tan(kPi / 6.0f)));
  click(static_cast<int>(on.x), static_cast<int>(on.y));
  const auto toline = runs("loggeom 'at 30 toline ");
  std::string all;
  for (const std::string& r : ran_) all += r + "\n";
  ASSERT_EQ(toline.size(), 1u) << all << tool()->CurrentPrompt() << " " << tool()->PromptText(CLineTool::kX);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // Far from where the direction meets the line: nothing runs and the
  // angle stays for another click.
  ASSERT_TRUE(tool()->EnterValue("30"));
  ran_.clear();
  const CCoord far = view_->WorldToDevice(CCoord(50.0f, 60.0f));
  click(static_cast<int>(far.x), static_cast<int>(far.y));
  EXPECT_TRUE(runs("loggeom 'at 30 toline ").empty());
  EXPECT_TRUE(runs("loggeom 'at 30").empty()) << (ran_.empty() ? "" : ran_.back());
  EXPECT_TRUE(tool()->IsLocked(CLineTool::kAngle));
}

TEST_F(LineTool, AClickOnAPointEndsTheLineThereUnlessOverAndUnderLengthsAreOn) {
  draw("FROM 0,0 TO 10,0");
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  const CCoord s = view_->WorldToDevice(CCoord(0.0f, -20.0f));
  const CCoord end = view_->WorldToDevice(CCoord(10.0f, 0.0f));
  for (int over : {0, 1}) {
    app_->GetOverUnderSettings()->words.setwhole(2, over);
    ASSERT_TRUE(RunFrameCommand(25528));
    click(static_cast<int>(s.x), static_cast<int>(s.y));
    ASSERT_TRUE(tool()->HasStartPoint());
    ran_.clear();
    click(static_cast<int>(end.x), static_cast<int>(end.y));
    // With the lengths adjusted the point gives a value, not the end.
    EXPECT_EQ(runs("loggeom 'to ").size(), over ? 0u : 1u) << over;
    key(qb::kKeyEscape);
  }
}

TEST_F(LineTool, AShiftClickOnAPointGivesAnOffsetFromTheStart) {
  draw("FROM 0,0 TO 10,0");
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  ASSERT_TRUE(RunFrameCommand(25528));
  const CCoord s = view_->WorldToDevice(CCoord(0.0f, -20.0f));
  click(static_cast<int>(s.x), static_cast<int>(s.y));
  ASSERT_TRUE(tool()->HasStartPoint());
  tool()->SetCurrentPrompt(CLineTool::kX);
  const CCoord end = view_->WorldToDevice(CCoord(10.0f, 0.0f));
  ran_.clear();
  move(static_cast<int>(end.x), static_cast<int>(end.y), qb::kModShift);
  click(static_cast<int>(end.x), static_cast<int>(end.y), qb::kModShift);
  // One value and Shift make no line; the value is the point's x less the
  // start's.
  EXPECT_TRUE(runs("loggeom ").empty());
  const std::string x = tool()->PromptText(CLineTool::kX);
  EXPECT_EQ(x.rfind("xord(", 0), 0u) << x;
  EXPECT_NE(x.find(")-xord((#x,#y))"), std::string::npos) << x;
  int failed = -1;
  const float u = view_->GetUnitScale();
  EXPECT_NEAR(view_->EvaluateReal(x, &failed) * u, 10.0f, 0.01f) << x;
  EXPECT_EQ(failed, 0);
}

TEST_F(LineTool, ALockedDirectionPreviewsItsEndOnTheLineUnderTheCursor) {
  int failed = -1;
  view_->RunCommand("con from (50,0) at 90 type 34", &failed);
  ASSERT_EQ(failed, 0);
  view_->RunCommand("FROM 0,0 TO 10,0", &failed);
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  SetAppSnapFlags(GetAppSnapFlags() | 2);
  ASSERT_TRUE(RunFrameCommand(25528));
  const CCoord s = view_->WorldToDevice(CCoord(0.0f, -20.0f));
  click(static_cast<int>(s.x), static_cast<int>(s.y));
  ASSERT_TRUE(tool()->EnterValue("30"));
  ASSERT_NE(tool()->CurrentPrompt(), CLineTool::kAngle);
  const CCoord start = tool()->StartPoint();
  const float meet = start.y + (50.0f - start.x) * std::tan(kPi / 6.0f);
  // Over the construction line a little off the ray: the band ends where
  // the ray meets it.
  CCoord near = view_->WorldToDevice(CCoord(50.0f, meet));
  near.y += 2.0f;
  move(static_cast<int>(near.x), static_cast<int>(near.y));
  EXPECT_TRUE(tool()->IntersectionFound());
  EXPECT_NEAR(tool()->BandEnd().x, 50.0f, 0.05f);
  EXPECT_NEAR(tool()->BandEnd().y, meet, 0.05f);
  // Away from it: the offset drag again.
  const CCoord away = view_->WorldToDevice(CCoord(30.0f, meet));
  move(static_cast<int>(away.x), static_cast<int>(away.y));
  EXPECT_FALSE(tool()->IntersectionFound());
  EXPECT_LT(tool()->BandEnd().x, 45.0f);
  // Without the line snap the preview is off as the command's form is.
  SetAppSnapFlags(GetAppSnapFlags() & ~2);
  move(static_cast<int>(near.x), static_cast<int>(near.y));
  EXPECT_FALSE(tool()->IntersectionFound());
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(LineTool, ShiftOffersTheDirectionsAtTheStartAndFreeDirectionsRound) {
  draw("FROM 0,0 TO 100,0");
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  ASSERT_TRUE(RunFrameCommand(25528));
  // The start on the line's end, then a band dragged with Shift a little
  // off the line's direction back along it.
  const CCoord end = view_->WorldToDevice(CCoord(100.0f, 0.0f));
  click(static_cast<int>(end.x), static_cast<int>(end.y));
  ASSERT_TRUE(tool()->HasStartPoint());
  const CCoord start = tool()->StartPoint();
  const CCoord sd = view_->WorldToDevice(start);
  EXPECT_EQ(tool()->CandidateCount(), 0);
  move(static_cast<int>(sd.x) - 80, static_cast<int>(sd.y) - 9, qb::kModShift);
  ASSERT_TRUE(tool()->CandidateTaken());
  const int count = tool()->CandidateCount();
  EXPECT_GT(count, 4) << "the line's own directions and the four axes";
  EXPECT_LE(count, CLineTool::kCandidates);
  EXPECT_NEAR(tool()->BandEnd().y, start.y, 0.01f) << "back along the line";
  EXPECT_LT(tool()->BandEnd().x, start.x);
  EXPECT_FALSE(tool()->CandidateDescription().empty());
  // The table is filled once per line.
  move(static_cast<int>(sd.x) + 5, static_cast<int>(sd.y) - 80, qb::kModShift);
  EXPECT_EQ(tool()->CandidateCount(), count);
  EXPECT_NEAR(tool()->BandEnd().x, start.x, 0.01f) << "straight up";

  // Without Shift a direction near a step of the angle snap takes the step.
  const float step = view_->GetValue(22040);
  ASSERT_GT(step, 0.0f);
  const float off = (2.0f * step + 0.3f) * kPi / 180.0f;
  move(static_cast<int>(sd.x + 150.0f * std::cos(off)), static_cast<int>(sd.y - 150.0f * std::sin(off)));
  EXPECT_TRUE(tool()->DirectionRounded());
  EXPECT_FALSE(tool()->CandidateTaken());
  const CCoord e = tool()->BandEnd();
  EXPECT_NEAR(std::atan2(e.y - start.y, e.x - start.x) * 180.0f / kPi, 2.0f * step, 0.01f);
  EXPECT_FALSE(tool()->AlignmentFound());

  // A guide across the rounded direction near the cursor holds the end
  // where the two cross.
  const float a = 2.0f * step * kPi / 180.0f;
  const float t = view_->DeviceToWorldLength(150.0f);
  const CCoord cross(start.x + t * std::cos(a), start.y + t * std::sin(a));
  zview_tag* zview = view_->GetZView();
  ASSERT_TRUE(iAddDraftAssistGeom(zview, nullptr, zcoord_tag{cross.x, cross.y + 4.0f * t}, "END((:,1))"));
  const zsize_tag window{-1e5f, 1e5f, -1e5f, 1e5f};
  zsize_tag box{};
  ASSERT_GT(iGetAutoHorizVert(zview, &window, &box), 0);
  const int alignments = GetKMApp()->IsAutoHorizVert();
  GetKMApp()->SetAutoHorizVert(1);
  // Without hover snapping: a hover would take the guides' own crossing.
  const int snapflags = GetAppSnapFlags();
  SetAppSnapFlags(snapflags & ~0x600);
  const float b = (2.0f * step + 0.3f) * kPi / 180.0f;
  move(static_cast<int>(sd.x + 151.0f * std::cos(b)), static_cast<int>(sd.y - 151.0f * std::sin(b)));
  ASSERT_TRUE(tool()->DirectionRounded());
  EXPECT_TRUE(tool()->AlignmentFound());
  // Found by the drag's crossing search on the direction's guide line.
  EXPECT_TRUE(tool()->HasGuideLine());
  EXPECT_NEAR(tool()->BandEnd().x, cross.x, 0.001f);
  EXPECT_NEAR(tool()->BandEnd().y, cross.y, 0.001f);
  SetAppSnapFlags(snapflags);
  GetKMApp()->SetAutoHorizVert(alignments);
  zitem* lines = iDeleteAutoHorizVert(zview);
  idelitemlist(&lines);

  // A click with Shift fixes the offered direction by its own expression.
  iDeleteDraftAssist_impl(zview, 0);
  click(static_cast<int>(sd.x) - 80, static_cast<int>(sd.y) - 9, qb::kModShift);
  ASSERT_TRUE(tool()->IsLocked(CLineTool::kAngle));
  const std::string text = tool()->PromptText(CLineTool::kAngle);
  int failed = -1;
  EXPECT_NEAR(view_->EvaluateReal(text, &failed), 180.0f, 0.01f) << text;
  EXPECT_EQ(failed, 0) << text;
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// While the angle is given, a pick is aligned with the guides along its
// direction from the start point: level or upright from the start it keeps
// the cursor though the guides cross elsewhere; with another value current
// the pick takes the guides' crossing.
TEST_F(LineTool, TheAngleAlignsTheDirectionFromTheStartWithTheGuides) {
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) draw(line);
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  const struct {
    int prompt;
    float x, y;
    bool aligned;
  } cases[] = {
      {CLineTool::kAngle, 80.0f, 25.0f, false},  // level from the start
      {CLineTool::kAngle, 20.0f, 45.0f, false},  // upright from it
      {CLineTool::kAngle, 58.1f, 37.0f, true},   // between two angle steps
      {CLineTool::kLength, 80.0f, 25.0f, true},
  };
  const int switches = app_->IsAutoHorizVert();
  app_->SetAutoHorizVert(1);
  zview_tag* zv = view_->GetZView();
  ASSERT_TRUE(RunFrameCommand(25528));
  const CCoord s = view_->WorldToDevice(CCoord(20.0f, 25.0f));
  click(static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y)));
  ASSERT_TRUE(tool()->HasStartPoint());
  for (const auto& c : cases) {
    const std::string row = std::to_string(c.prompt) + " at " + std::to_string(c.x) + "," + std::to_string(c.y);
    tool()->SetCurrentPrompt(c.prompt);
    ASSERT_TRUE(iAddDraftAssistGeom(zv, nullptr, {30.0f, 40.0f}, "END((:,1))"));
    const zsize_tag window{0, 100, 0, 50};
    zsize_tag box{};
    ASSERT_GT(iGetAutoHorizVert(zv, &window, &box), 0);
    std::string status;
    tool()->PickAt(view_, CCoord(c.x, c.y), &status);
    EXPECT_EQ(tool()->PointText().find("XORD") != std::string::npos, c.aligned) << row << " " << tool()->PointText();
    if (c.aligned) { EXPECT_EQ(tool()->GetSnapPoint().x, 30.0f) << row; }
    zitem* lines = iDeleteAutoHorizVert(zv);
    if (lines != nullptr) idelitemlist(&lines);
  }
  app_->SetAutoHorizVert(switches);
}

// The move of the current point: every text a move, finished after one.
TEST_F(LineTool, TheMoveToolMovesOnceAndEnds) {
  draw("FROM 0,0 TO 10,0");
  ASSERT_TRUE(RunFrameCommand(25528));
  auto own = std::make_unique<CConLineAO>();
  CConLineAO* mover = own.get();
  mover->Start(view_);
  ASSERT_TRUE(mover->HasStartPoint());
  EXPECT_FALSE(mover->IsFinished());
  mover->SetCurrentPrompt(CLineTool::kX);
  // The plain tools write the dragged value beside the cursor.
  const CCoord s = view_->WorldToDevice(mover->StartPoint());
  mover->OnMouseMove(view_, 0, static_cast<int>(s.x) + 40, static_cast<int>(s.y) - 20);
  ASSERT_FALSE(mover->CursorLabel().empty());
  EXPECT_NEAR(std::atof(mover->CursorLabel().c_str()), mover->PromptValue(CLineTool::kX) / view_->GetUnitScale(), 0.01)
      << mover->CursorLabel();
  mover->EraseRubberBand();
  mover->EnterValue("5");
  EXPECT_FALSE(mover->IsFinished());
  ran_.clear();
  mover->EnterValue("7");
  const auto moved = runs("loggeom 'move by 5");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].find("ITEMREF"), std::string::npos);
  EXPECT_TRUE(mover->IsFinished());
  EXPECT_EQ(mover->GetLevel(), 1);
  mover->Stop();
}

}  // namespace
