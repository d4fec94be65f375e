// The arrow tool: its command forms, and arrows drawn in a design view.
#include "iface/docvars.h"
#include "iface/propdefaults.h"
#include "platform/qt/application.h"
#include "tests/tools/toolsfixture.h"
#include "tools/arrowtool.h"

namespace {

// ArrowText picks its form from the filled fields: a snapped point gives "to", an angle with a
// length gives "AT ... LENGTH", and x or y gives "by". The input is changed step by step, so each
// expectation also depends on the fields left set above it.
TEST(ArrowTexts, FormsByPromptsAndSnap) {
  ArrowInput in;
  in.start = "S";
  in.headtype = 3;
  in.strokewidth = 0.25f;
  // With only a start there is no end to describe, and the empty text stands for "nothing to run
  // yet".
  EXPECT_EQ(ArrowText(in), "");
  in.count = 1;
  in.snapped = true;
  in.point = "END((:,1))";
  EXPECT_EQ(ArrowText(in), "arrow from S to END((:,1)) size ASIZE type 20 headtype  3 swidth 0.25000");
  // Shift keeps the snapped point from being used as the end, and as no angle, length or offset is
  // given either, no text results.
  in.shift = true;
  EXPECT_EQ(ArrowText(in), "");
  in.shift = false;
  in.snapped = false;
  in.count = 2;
  in.angle = "30";
  in.length = "10";
  EXPECT_EQ(ArrowText(in).rfind("arrow from S AT 30 LENGTH 10 size ASIZE", 0), 0u);
  in.angle.clear();
  in.x = "4";
  in.theta = 4.0f;
  // With x and a length, y has to be computed: lenxord finds where a circle of radius 10 about S
  // meets the vertical at 4+xord(S). That can be two points, and theta chooses one: 4.0 radians
  // points downward and takes solution 2, while 1.0 points upward and takes 1.
  EXPECT_EQ(ArrowText(in).rfind("arrow from S by (4) (yord(lenxord(10, (4+xord(S)), S, 2))-yord(S))", 0), 0u)
      << ArrowText(in);
  in.theta = 1.0f;
  EXPECT_NE(ArrowText(in).find(", S, 1))"), std::string::npos);
  in.x.clear();
  in.y = "5";
  in.theta = 3.1415927f;
  // The mirrored case, y and a length, chooses by left and right: pi points left and takes
  // solution 2, while 4.8 radians, just right of straight down, takes 1.
  EXPECT_EQ(ArrowText(in).rfind("arrow from S by (xord(lenyord(10, (5+yord(S)), S, 2))-xord(S)) (5)", 0), 0u)
      << ArrowText(in);
  in.theta = 4.8f;
  EXPECT_NE(ArrowText(in).find(", S, 1))"), std::string::npos);
  in.length.clear();
  in.x = "4";
  // Without a length both offsets are needed and go in as typed; y alone, next, gives no text.
  EXPECT_EQ(ArrowText(in).rfind("arrow from S by (4) (5) size", 0), 0u);
  in.x.clear();
  EXPECT_EQ(ArrowText(in), "");
}

class ArrowTool : public TrimToolsBase {};

TEST_F(ArrowTool, StartThenSnappedEndOrTypedValues) {
  // ASIZE is set here because the arrow statement refers to it by name.
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,40", "ASIZE 5"});
  ASSERT_TRUE(RunFrameCommand(25561));
  auto* arrow = dynamic_cast<CArrowTool*>(current());
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(pane(0), "选择起始点");
  clickat(30.0f, 30.0f);
  ASSERT_TRUE(arrow->HasStartPoint());
  // The arrow is placed under the wait cursor, which goes again after it.
  const int idle = qb::desk::currentapp()->waitcursorcount();
  // Starts at -1 so that the comparison with idle fails if no arrow command is ever observed.
  int waiting = -1;
  CGeometryMgr::CommandObserver() = [&](const std::string& t) {
    // This observer must fill ran_ itself, because the checks below look for the commands there.
    ran_.push_back(t);
    if (t.find("arrow from ") != std::string::npos) waiting = qb::desk::currentapp()->waitcursorcount();
  };
  clickat(100.0f, 0.0f);
  ASSERT_EQ(runs("loggeom 'arrow from ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_GT(waiting, idle);
  EXPECT_EQ(qb::desk::currentapp()->waitcursorcount(), idle);
  EXPECT_EQ(arrow->LastCommand().rfind("arrow from (30.", 0), 0u) << arrow->LastCommand();
  EXPECT_NE(arrow->LastCommand().find(") to END("), std::string::npos) << arrow->LastCommand();
  EXPECT_NE(arrow->LastCommand().find(" size ASIZE type 20 headtype "), std::string::npos);
  EXPECT_TRUE(arrow->TakeNotice());
  // Taking the notice clears it, so a second call finds none.
  EXPECT_FALSE(arrow->TakeNotice());

  clickat(50.0f, 20.0f);
  ASSERT_TRUE(arrow->HasStartPoint());
  EXPECT_TRUE(arrow->EnterValue("45"));
  arrow->SetCurrentPrompt(CLineTool::kLength);
  // The length completes the angle typed before it, which places the arrow without a second click.
  EXPECT_TRUE(arrow->EnterValue("10"));
  EXPECT_EQ(arrow->LastCommand().rfind("arrow from (50", 0), 0u) << arrow->LastCommand();
  EXPECT_NE(arrow->LastCommand().find(") AT 45 LENGTH 10 size"), std::string::npos) << arrow->LastCommand();
  EXPECT_EQ(runs("loggeom 'arrow from ").size(), 2u);
  // The notice of an arrow placed lasts only until the next one is begun.
  clickat(60.0f, 20.0f);
  ASSERT_TRUE(arrow->HasStartPoint());
  // Nobody took the second arrow's notice, so it is the new start that cleared it.
  EXPECT_FALSE(arrow->TakeNotice());
  // Arrows go on an annotation layer: asked once, at the start.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("箭头"), std::string::npos);
}

TEST_F(ArrowTool, StartSnappedToAPointIsNamedByIt) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,40", "ASIZE 5"});
  ASSERT_TRUE(RunFrameCommand(25561));
  auto* arrow = dynamic_cast<CArrowTool*>(current());
  ASSERT_NE(arrow, nullptr);
  clickat(0.0f, 40.0f);
  ASSERT_TRUE(arrow->HasStartPoint());
  clickat(100.0f, 0.0f);
  // The click at 0,40 falls on the second line's end, so the start is written as END( and not as
  // coordinates.
  EXPECT_EQ(arrow->LastCommand().rfind("arrow from END(", 0), 0u) << arrow->LastCommand();
  EXPECT_NE(arrow->LastCommand().find(") to END("), std::string::npos) << arrow->LastCommand();
  // The next arrow's free start is its coordinates again.
  clickat(50.0f, 20.0f);
  EXPECT_TRUE(arrow->EnterValue("45"));
  arrow->SetCurrentPrompt(CLineTool::kLength);
  EXPECT_TRUE(arrow->EnterValue("10"));
  EXPECT_EQ(arrow->LastCommand().rfind("arrow from (50", 0), 0u) << arrow->LastCommand();
}

// A restart away from the annotation layers asks again; declined, the
// values typed so far stay in the prompts.
TEST_F(ArrowTool, ADeclinedLayerAtARestartKeepsThePromptsValues) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,40", "ASIZE 5"});
  ASSERT_TRUE(RunFrameCommand(25561));
  auto* arrow = dynamic_cast<CArrowTool*>(current());
  ASSERT_NE(arrow, nullptr);
  clickat(50.0f, 20.0f);
  ASSERT_TRUE(arrow->HasStartPoint());
  // An angle without a length places no arrow; it only locks its prompt, which gives the restart a
  // value to keep or drop.
  arrow->EnterValue("45");
  ASSERT_TRUE(arrow->IsLocked(CLineTool::kAngle));
  bool yes = false;
  // The hook reads yes by reference, so setting it later changes the answer without a new hook.
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes_.push_back(c.text);
    return yes ? qb::kAnswerYes : qb::kAnswerNo;
  });
  view_->SwitchToLayer(0);
  boxes_.clear();
  arrow->Restart();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("细节"), std::string::npos) << boxes_[0];
  EXPECT_TRUE(arrow->IsLocked(CLineTool::kAngle));
  EXPECT_EQ(arrow->PromptText(CLineTool::kAngle), "45");
  yes = true;
  arrow->Restart();
  // The declined question left the layer as it was, so the second restart asks again; accepted, it
  // clears the prompts.
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_FALSE(arrow->IsLocked(CLineTool::kAngle));
}

TEST_F(ArrowTool, ANewDesignGetsItsArrowSizeFromTheDefaultsBeforeTheFirstArrow) {
  zdoc_tag* doc = view_->GetZDoc();
  // The defaults are read first so that writing them back changes only the size.
  zarrowprops a{};
  igetarrowpropdefaults(doc, view_->GetZView(), &a);
  a.size = 4.0f;
  isetarrowpropdefaults(doc, view_->GetZView(), &a);
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,40"});
  // No ASIZE may exist before the tool starts, or the value read below would not show that the
  // tool made it.
  ASSERT_EQ(icheckvarexists(doc, "ASIZE"), 0);
  ASSERT_TRUE(RunFrameCommand(25561));
  ASSERT_NE(dynamic_cast<CArrowTool*>(current()), nullptr);
  float size = -1.0f;
  ASSERT_NE(igetirealvar(doc, "ASIZE", &size), 0);
  // The default is divided by the unit scale to give design units: at a scale of 10, 4.0 would
  // become 0.4.
  EXPECT_NEAR(size, 4.0f / view_->GetUnitScale(), 1e-3f);
  clickat(30.0f, 30.0f);
  clickat(100.0f, 0.0f);
  ASSERT_EQ(runs("loggeom 'arrow from ").size(), 1u);
  // The statement's "size ASIZE" evaluated: no command error was shown.
  EXPECT_TRUE(commanderrors_.empty()) << commanderrors_.front();
}

}  // namespace
