// The move and copy tools: their command texts from the typed values and
// picks, the start check of the selection, and moves made in a view.
#include <cmath>
#include <cstdio>

#include <QWidget>


#include "app/cadview.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "core/model/selitems.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "app/mainframe.h"
#include "tests/tools/toolsfixture.h"
#include "platform/base/resources.h"
#include "tools/grouptools.h"
#include "platform/qt/cursors.h"
#include "tools/movetool.h"
#include "tools/selecttoolnew.h"
#include "tools/transforms.h"
#include "tools/txprompts.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(MoveText, FormsFromTheValues) {
  struct row {
    const char *a, *l, *x, *y;
    int snap;
    float theta;
    int keep;
    const char* want;
  } rows[] = {
      // A put-down on a point: from the pick-up to it.
      {"", "", "20", "", 5, 0.5f, 1, " group from (0,0) pos END(L1)"},
      {"", "", "20", "", 6, 0.5f, 2, " group keep from (0,0) pos END(L1)"},
      {"30", "50", "", "", 7, 0.5f, 1, " group BYANGLE 30 BYLENGTH 50"},
      {"30", "", "20", "", 7, 0.5f, 1, " group BYANGLE 30 BYX 20"},
      {"30", "", "", "10", 7, 0.5f, 1, " group BYANGLE 30 BYY 10"},
      {"", "", "20", "10", 7, 0.5f, 1, " group by (20) (10)"},
      {"", "", "20", "10", 7, 0.5f, 2, " group keep by (20) (10)"},
      {"", "50", "20", "", 7, 4.0f, 1,
       " group by (20) (yord(lenxord(50, (20+xord((0,0))), (0,0), 2))-yord((0,0)))"},
      {"", "50", "20", "", 7, kPi, 1,
       " group by (20) (yord(lenxord(50, (20+xord((0,0))), (0,0), 1))-yord((0,0)))"},
      {"", "50", "", "10", 7, kPi / 2.0f, 1,
       " group by (xord(lenyord(50, (10+yord((0,0))), (0,0), 1))-xord((0,0))) (10)"},
      {"", "50", "", "10", 7, 3.0f * kPi / 2.0f, 1,
       " group by (xord(lenyord(50, (10+yord((0,0))), (0,0), 2))-xord((0,0))) (10)"},
      // Not enough to move by.
      {"30", "", "", "", 7, 0.5f, 1, ""},
      {"", "50", "", "", 7, 0.5f, 1, ""},
      {"", "", "20", "", 7, 0.5f, 1, ""},
      {"", "", "", "", 5, 0.5f, 1, ""},
  };
  for (const row& r : rows) {
    MoveInput in;
    in.angle = r.a, in.length = r.l, in.x = r.x, in.y = r.y;
    in.snapkind = r.snap;
    in.theta = r.theta;
    in.pickup = "(0,0)";
    in.putdown = "END(L1)";
    EXPECT_EQ(MoveCommandText(ClassifyMove(in), r.keep), r.want) << r.a << "/" << r.l << "/" << r.x << "/" << r.y;
  }
  // A put-down on a point with Shift held does nothing.
  MoveInput in;
  in.x = "20";
  in.snapkind = 5;
  in.shift = true;
  EXPECT_EQ(ClassifyMove(in).form, MoveForm::kNone);
}

TEST(MoveText, PickupTextsEvaluateTheValuesFirst) {
  const MoveValues by{MoveForm::kBy, "LENGTH(L5)", "10"};
  EXPECT_EQ(MovePickupText(by), "PICKUP BY (LENGTH(L5)) (10)");
  EXPECT_EQ(MoveAfterPickupText(by, 1), " group by #PUTDOWNX #PUTDOWNY");
  const MoveValues from{MoveForm::kFromPos, "(0,0)", "END(L1)"};
  EXPECT_EQ(MovePickupText(from), "PICKUP FROM (0,0) POS END(L1)");
  EXPECT_EQ(MoveAfterPickupText(from, 1), " group from #PICKUPX #PICKUPY pos #PUTDOWNX #PUTDOWNY");
  EXPECT_EQ(MovePickupText(MoveValues{MoveForm::kPolar, "", "BYANGLE 30 BYLENGTH 5"}), "PICKUP BYANGLE 30 BYLENGTH 5");
  // Plain numbers name no items; the pick-up is considered for references.
  EXPECT_FALSE(MoveConsidersPickup(MoveValues{MoveForm::kBy, "20", "10"}));
  EXPECT_TRUE(MoveConsidersPickup(by));
  EXPECT_TRUE(MoveConsidersPickup(from));
}

TEST(MoveText, ItemReferencesOfExpressions) {
  EXPECT_TRUE(HasItemReferences("LENGTH(L5)+2"));
  // Exactly one reference is the expression itself.
  EXPECT_FALSE(HasItemReferences("L5"));
  EXPECT_FALSE(HasItemReferences(""));
}

TEST(FloatingPrompts, DeadZoneAndClamping) {
  const qb::winrect area{0, 0, 800, 600};
  const qb::winrect prompt{100, 100, 160, 120};
  qb::winpoint to;
  // Less than 5 pixels: the prompt stays.
  EXPECT_FALSE(MovePromptTarget(prompt, {103, 103}, area, &to));
  EXPECT_FALSE(MovePromptTarget(prompt, {104, 100}, area, &to));
  ASSERT_TRUE(MovePromptTarget(prompt, {105, 100}, area, &to));
  EXPECT_EQ(to.x, 105);
  EXPECT_EQ(to.y, 100);
  // Near an edge it stays 5 pixels inside.
  ASSERT_TRUE(MovePromptTarget(prompt, {790, 595}, area, &to));
  EXPECT_EQ(to.x, 800 - 5 - 60);
  EXPECT_EQ(to.y, 600 - 5 - 20);
  ASSERT_TRUE(MovePromptTarget(prompt, {-40, -3}, area, &to));
  EXPECT_EQ(to.x, 5);
  EXPECT_EQ(to.y, 5);
  // Clamped back to within 5 pixels of where it is: it stays.
  const qb::winrect atedge{5, 5, 65, 25};
  EXPECT_FALSE(MovePromptTarget(atedge, {-100, -100}, area, &to));
  // Larger than the area: not clamped.
  const qb::winrect wide{0, 0, 900, 20};
  ASSERT_TRUE(MovePromptTarget(wide, {-50, 10}, area, &to));
  EXPECT_EQ(to.x, -50);
  // As wide as the area but not as its margins: the right margin is kept.
  const qb::winrect broad{300, 300, 1095, 320};
  ASSERT_TRUE(MovePromptTarget(broad, {-50, 100}, area, &to));
  EXPECT_EQ(to.x, 800 - 5 - 795);
  EXPECT_EQ(to.y, 100);
}

TEST(FloatingPrompts, DimensionLayoutAndTextBox) {
  // Room for text, gaps and both inside arrows.
  DimensionLayout l = LayoutDimension(CCoord(0, 0), CCoord(200, 0), 40, 20);
  EXPECT_TRUE(l.textfits);
  EXPECT_TRUE(l.arrowsinside);
  EXPECT_FLOAT_EQ(l.arrowlength, (200.0f - 40.0f - 10.0f) / 2.0f);
  l = LayoutDimension(CCoord(0, 0), CCoord(60, 0), 40, 20);
  EXPECT_TRUE(l.textfits);
  EXPECT_FALSE(l.arrowsinside);
  EXPECT_FLOAT_EQ(l.arrowlength, 20.0f);
  l = LayoutDimension(CCoord(0, 0), CCoord(30, 0), 40, 20);
  EXPECT_FALSE(l.textfits);
  EXPECT_FALSE(l.arrowsinside);
  // A box of no size is no text.
  l = LayoutDimension(CCoord(0, 0), CCoord(100, 0), 0.0f, 20);
  EXPECT_TRUE(l.arrowsinside);
  EXPECT_FLOAT_EQ(l.arrowlength, 45.0f);
  // Along a diagonal the box takes the chord it cuts from the line (20 over
  // sin 45 degrees), not its whole extent: text and arrows fit inside.
  l = LayoutDimension(CCoord(0, 0), CCoord(60, 60), 40, 20);
  EXPECT_TRUE(l.textfits);
  EXPECT_TRUE(l.arrowsinside);
  EXPECT_NEAR(l.arrowlength, (60.0f * std::sqrt(2.0f) - 20.0f * std::sqrt(2.0f) - 10.0f) / 2.0f, 0.01f);
  const CCoord c = TextBoxPosition(CCoord(0, 0), CCoord(100, 50), 40, 20, true);
  EXPECT_FLOAT_EQ(c.x, 30.0f);
  EXPECT_FLOAT_EQ(c.y, 15.0f);
  const CCoord b = TextBoxPosition(CCoord(100, 50), CCoord(0, 0), 40, 20, false);
  EXPECT_FLOAT_EQ(b.x, -50.0f);
  EXPECT_FLOAT_EQ(b.y, -30.0f);
  const CCoord same = TextBoxPosition(CCoord(7, 8), CCoord(7, 8), 40, 20, false);
  EXPECT_FLOAT_EQ(same.x, 7.0f);
}

TEST(FloatingPrompts, LengthPromptOffsetFollowsTheOctant) {
  const float w = 60.0f, h = 20.0f;
  const float d = std::hypot(w, h), b = std::atan2(h, w);
  const float a30 = 30.0f * kPi / 180.0f, a100 = 100.0f * kPi / 180.0f;
  EXPECT_NEAR(LengthPromptOffset(a30, w, h), std::fabs(std::sin(a30 + b)) * d / 2.0f + 10.0f, 1e-4f);
  EXPECT_NEAR(LengthPromptOffset(a100, w, h), std::fabs(std::sin(b - a100)) * d / 2.0f + 10.0f, 1e-4f);
  EXPECT_GT(std::fabs(LengthPromptOffset(a100, w, h) - (std::fabs(std::sin(a100 + b)) * d / 2.0f + 10.0f)), 1.0f);
}

class MoveTool : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) draw(line);
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  }
  CMoveTool* tool() { return dynamic_cast<CMoveTool*>(view_->GetToolMgr()->GetCurrentTool()); }
  void select(const char* text) {
    CViewSelection* s = view_->GetViewSelection();
    s->SetKind(1);
    s->SetFromText(text, nullptr);
  }
  void clickworld(float x, float y, uint32_t mods = 0) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    click(static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)), mods);
  }
  std::string all() const {
    std::string s;
    for (const std::string& r : ran_) s += r + "\n";
    return s;
  }
};

TEST_F(MoveTool, NothingSelectedFinishesAtOnce) {
  view_->GetViewSelection()->Clear(false);
  view_->SelectTool(25526);
  view_->GetToolMgr()->PopTool();
  EXPECT_NE(view_->GetToolMgr()->GetCurrentToolId(), 25526);
  EXPECT_TRUE(runs("trans ").empty());
  EXPECT_TRUE(boxes_.empty());
}

// Ctrl turns the move into a copy: the cross shows it at once.
TEST_F(MoveTool, CtrlShowsTheCopyCross) {
  select("(:,1..2)");
  ASSERT_TRUE(view_->SelectTool(25526));
  view_->sendmessage(qb::kMsgKeyDown, qb::kKeyControl, 1);
  EXPECT_EQ(qb::desk::currentcursor().resource(), 12541u);
  view_->sendmessage(qb::kMsgKeyUp, qb::kKeyControl, 1);
  EXPECT_EQ(qb::desk::currentcursor().resource(), 194u);
}

TEST_F(MoveTool, TypedOffsetsMoveTheSelection) {
  select("(:,1..2)");
  ASSERT_TRUE(view_->SelectTool(25526));
  ASSERT_NE(tool(), nullptr);
  EXPECT_EQ(tool()->State(), 0);
  clickworld(30.0f, 20.0f);
  ASSERT_EQ(tool()->State(), 1);
  EXPECT_FALSE(tool()->PickupText().empty());
  ran_.clear();
  tool()->SetCurrentPrompt(CLineTool::kX);
  ASSERT_TRUE(tool()->EnterValue("20"));
  EXPECT_TRUE(runs("trans ").empty());
  tool()->SetCurrentPrompt(CLineTool::kY);
  ASSERT_TRUE(tool()->EnterValue("10"));
  const auto moved = runs("loggeom 'trans (:,1..2)  group by (20");
  ASSERT_EQ(moved.size(), 1u) << all();
  EXPECT_NE(moved[0].find(") (10"), std::string::npos) << moved[0];
  EXPECT_EQ(runs("beginundo").size(), 1u);
  EXPECT_EQ(runs("PICKUP").size(), 0u);
  EXPECT_TRUE(tool()->IsFinished());
  view_->GetToolMgr()->PopTool();
  EXPECT_EQ(view_->GetToolMgr()->GetCurrentToolId(), view_->GetToolMgr()->GetDefaultTool());
}

// Back in the selection tool after a move, its summary tells where the
// selection now is.
TEST_F(MoveTool, TheSelectionSummaryFollowsTheMove) {
  ASSERT_TRUE(view_->SelectTool(25520));
  select("(:,1..2)");
  auto* selecting = dynamic_cast<CSelectToolNew*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(selecting, nullptr);
  selecting->UpdateSelectionSummary();
  const std::string before = selecting->Controls().SummaryText();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(view_->SelectTool(25526));
  clickworld(30.0f, 20.0f);
  tool()->SetCurrentPrompt(CLineTool::kX);
  ASSERT_TRUE(tool()->EnterValue("20"));
  tool()->SetCurrentPrompt(CLineTool::kY);
  ASSERT_TRUE(tool()->EnterValue("10"));
  view_->GetToolMgr()->PopTool();
  ASSERT_EQ(view_->GetToolMgr()->GetCurrentTool(), selecting);
  EXPECT_NE(selecting->Controls().SummaryText(), before);
  EXPECT_EQ(selecting->Controls().SummaryText(), selecting->SummaryText());
}

// The angle box shows the band's direction from the nearest half-axis, at
// most 45 degrees, with the glyph of that axis and sense; the prompt's value
// stays the full direction, and a typed angle is read from the glyph's axis.
TEST_F(MoveTool, TheAngleBoxShowsTheDirectionFromTheNearestAxis) {
  select("(:,1..2)");
  ASSERT_TRUE(view_->SelectTool(25526));
  clickworld(30.0f, 20.0f);
  ASSERT_EQ(tool()->State(), 1);
  CPrompt* angle = tool()->PromptAt(CLineTool::kAngle);
  const struct {
    float dx, dy, direction;
    int glyph;
  } cases[] = {{20, 5, 14.04f, 164},    {5, 20, 75.96f, 159},    {-5, 20, 104.04f, 160}, {-20, 5, 165.96f, 158},
               {-20, -5, 194.04f, 161}, {-5, -20, 255.96f, 162}, {5, -20, 284.04f, 163}, {20, -5, 345.96f, 165}};
  for (const auto& c : cases) {
    const CCoord d = view_->WorldToDevice(CCoord(30.0f + c.dx, 20.0f + c.dy));
    move(static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)));
    EXPECT_NEAR(std::atof(angle->DisplayText().c_str()), 14.04f, 1.0f) << angle->DisplayText();
    EXPECT_EQ(angle->Direction(), c.glyph) << c.direction;
    EXPECT_NEAR(angle->Value() / 0.01745329f, c.direction, 1.0f);
  }
  // Showing the glyph from +Y towards -X, 10 typed is 100 degrees.
  const CCoord d = view_->WorldToDevice(CCoord(25.0f, 40.0f));
  move(static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)));
  ASSERT_EQ(angle->Direction(), 160);
  tool()->SetCurrentPrompt(CLineTool::kAngle);
  ASSERT_TRUE(tool()->EnterValue("10"));
  EXPECT_NEAR(tool()->PromptValue(CLineTool::kAngle) / 0.01745329f, 100.0f, 0.01f);
  view_->GetToolMgr()->PopTool();
}

// A typed angle and a click on a line with no point there: the move ends
// where the angle's line from the pick-up point meets it; a line it never
// meets moves nothing and the status tells what the click found.
TEST_F(MoveTool, AnAngleAndAClickOnALineMoveOntoThatLine) {
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(frame, nullptr);
  const struct {
    const char* angle;
    bool moves;
  } cases[] = {{"90", true}, {"0", false}};
  for (const auto& c : cases) {
    select("(:,1)");
    ASSERT_TRUE(view_->SelectTool(25526));
    clickworld(30.0f, 20.0f);
    ASSERT_EQ(tool()->State(), 1);
    tool()->SetCurrentPrompt(CLineTool::kAngle);
    ran_.clear();
    tool()->EnterValue(c.angle);
    ASSERT_TRUE(runs("loggeom 'trans ").empty()) << "the angle alone moves nothing";
    tool()->SetCurrentPrompt(CLineTool::kLength);
    clickworld(30.0f, 50.0f);  // the top side, where the upright meets it
    const auto moved = runs("loggeom 'trans (:,1)  group from ");
    if (c.moves) {
      ASSERT_EQ(moved.size(), 1u) << all();
      EXPECT_NE(moved[0].find(" at 90 toline "), std::string::npos) << moved[0];
      EXPECT_TRUE(tool() == nullptr || tool()->IsFinished());
    } else {
      EXPECT_TRUE(moved.empty()) << all();
      EXPECT_TRUE(runs("loggeom 'trans ").empty()) << all();
      ASSERT_NE(tool(), nullptr);
      EXPECT_FALSE(tool()->IsFinished());
      EXPECT_EQ(tool()->State(), 1);
      EXPECT_EQ(frame->panetext(1), std::string(qb::res::string(21462)) + " " + std::string(qb::res::string(22001)));
    }
    view_->GetToolMgr()->PopTool();
  }
}

// While the selection is put down the offsets are prompts on the frame's
// prompt bar; typed there they move it.
TEST_F(MoveTool, OffsetsTypedIntoThePromptBarMoveTheSelection) {
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_TRUE(frame != nullptr && frame->GetDialogBar() != nullptr);
  select("(:,1..2)");
  ASSERT_TRUE(view_->SelectTool(25526));
  ASSERT_NE(tool(), nullptr);
  CPrompt* x = tool()->PromptAt(CLineTool::kX);
  CPrompt* y = tool()->PromptAt(CLineTool::kY);
  ASSERT_TRUE(x->Edit().exists());
  EXPECT_TRUE(frame->GetDialogBar()->widget()->isAncestorOf(x->Edit().widget()));
  EXPECT_TRUE(x->Edit().isvisible());
  EXPECT_FALSE(x->Edit().isenabled()) << "nothing to put down yet";
  clickworld(30.0f, 20.0f);
  ASSERT_EQ(tool()->State(), 1);
  EXPECT_TRUE(x->Edit().isvisible());
  EXPECT_TRUE(x->Edit().isenabled());
  ran_.clear();
  tool()->SetCurrentPrompt(CLineTool::kX);
  x->Edit().settext("20");
  x->OnKey(qb::kKeyReturn, 1, 0);
  EXPECT_TRUE(runs("trans ").empty());
  y->Edit().settext("10");
  y->OnKey(qb::kKeyReturn, 1, 0);
  const auto moved = runs("loggeom 'trans (:,1..2)  group by (20");
  ASSERT_EQ(moved.size(), 1u) << all();
  EXPECT_NE(moved[0].find(") (10"), std::string::npos) << moved[0];
  EXPECT_TRUE(tool()->IsFinished());
  view_->GetToolMgr()->PopTool();
}

// The copy tool's choice of layers sits on the prompt bar after the
// prompts, hidden and checked: copies go to their originals' kind of layer
// unless it is unchecked.
TEST_F(MoveTool, CopyToolKeepsItsLayerChoiceAfterThePrompts) {
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_TRUE(frame != nullptr && frame->GetDialogBar() != nullptr);
  select("(:,1)");
  ASSERT_TRUE(view_->SelectTool(25602));
  auto* copy = dynamic_cast<CCopyTool*>(tool());
  ASSERT_NE(copy, nullptr);
  CCopyToolCtrl& strip = copy->Controls();
  ASSERT_TRUE(strip.exists());
  EXPECT_TRUE(frame->GetDialogBar()->widget()->isAncestorOf(strip.widget()));
  ASSERT_TRUE(strip.Box().exists());
  EXPECT_FALSE(strip.Box().isvisible());
  EXPECT_EQ(strip.Box().getcheck(), qb::kChecked);
  EXPECT_EQ(copy->GetAssignToLayer(), 1);
  // Once the selection is being put down the prompts show, the strip clear of them.
  clickworld(30.0f, 20.0f);
  ASSERT_EQ(copy->State(), 1);
  int shown = 0;
  for (int k = CLineTool::kAngle; k < CLineTool::kPrompts; ++k) {
    CPrompt* p = copy->PromptAt(k);
    if (!p->Edit().exists() || !p->Edit().isvisible() || !frame->GetDialogBar()->widget()->isAncestorOf(p->Edit().widget()))
      continue;
    ++shown;
    EXPECT_GE(strip.windowrect().left, p->Edit().windowrect().right) << k;
  }
  EXPECT_GT(shown, 0);
  strip.Box().setcheck(qb::kUnchecked);
  strip.sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16) | CCopyToolCtrl::kCheckId, 0);
  EXPECT_EQ(copy->GetAssignToLayer(), 0);
}

// The copy tool takes the application's choice of layers when it starts.
TEST_F(MoveTool, CopyToolStartsWithTheApplicationsLayerChoice) {
  select("(:,1)");
  app_->SetAssignToLayer(0);
  ASSERT_TRUE(view_->SelectTool(25602));
  auto* copy = dynamic_cast<CCopyTool*>(tool());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetAssignToLayer(), 0);
}

// Tools that need the selection in one command line refuse one whose text
// is longer, each saying what to use instead; the others chunk it.
TEST_F(MoveTool, OneCommandToolsRefuseALongSelection) {
  // Three hundred lines numbered apart (in hundredths): each is named on
  // its own, and their text passes 1,600 characters.
  std::string text = "(:";
  for (int i = 0; i < 300; ++i) {
    const int n = 10001 + 2 * i;
    char number[16], line[80];
    std::snprintf(number, sizeof number, "%d.%02d", n / 100, n % 100);
    std::snprintf(line, sizeof line, "FROM %d,60 TO %d,61 ITEM %s", i, i, number);
    draw(line);
    text += std::string(",") + number;
  }
  text += ")";
  select(text.c_str());
  ASSERT_FALSE(view_->GetViewSelection()->IsEmpty());
  CTool* before = view_->GetToolMgr()->GetCurrentTool();
  const std::string toolong(qb::res::string(24656));
  const struct {
    int id;
    bool refused;
    std::string message;
  } cases[] = {
      {25592, true, toolong + " " + std::string(qb::res::string(24657))},
      {25793, true, toolong + " " + std::string(qb::res::string(24658))},
      {25594, true, toolong},
      {25526, false, ""},
      {25527, false, ""},
  };
  for (const auto& c : cases) {
    CTool current(c.id);
    view_->GetToolMgr()->SetCurrentTool(&current);
    boxes_.clear();
    EXPECT_EQ(CanTransformSelection(view_), !c.refused) << c.id;
    if (c.refused) {
      ASSERT_EQ(boxes_.size(), 1u) << c.id;
      EXPECT_EQ(boxes_[0], c.message) << c.id;
    } else {
      EXPECT_TRUE(boxes_.empty()) << c.id;
    }
    view_->GetToolMgr()->SetCurrentTool(before);
  }
  // A short selection passes under every id.
  select("(:,1..2)");
  CTool rotation(25592);
  view_->GetToolMgr()->SetCurrentTool(&rotation);
  boxes_.clear();
  EXPECT_TRUE(CanTransformSelection(view_));
  EXPECT_TRUE(boxes_.empty());
  view_->GetToolMgr()->SetCurrentTool(before);
}

TEST_F(MoveTool, CopyToolKeepsTheOriginals) {
  select("(:,1)");
  ASSERT_TRUE(view_->SelectTool(25602));
  ASSERT_NE(tool(), nullptr);
  clickworld(30.0f, 20.0f);
  ASSERT_EQ(tool()->State(), 1);
  ran_.clear();
  tool()->SetCurrentPrompt(CLineTool::kX);
  ASSERT_TRUE(tool()->EnterValue("0"));
  tool()->SetCurrentPrompt(CLineTool::kY);
  ASSERT_TRUE(tool()->EnterValue("70"));
  EXPECT_EQ(runs("loggeom 'dup (:,1)  group keep by (0").size(), 1u) << all();
  EXPECT_EQ(runs("PICKUP").size(), 0u);
  EXPECT_TRUE(tool()->IsFinished());
  EXPECT_EQ(runs("beginundo").size(), 1u) << all();
  EXPECT_EQ(runs("endundo").size(), 1u) << all();
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty());
}

TEST_F(MoveTool, FromAPointOntoAPoint) {
  select("(:,1)");
  ASSERT_TRUE(view_->SelectTool(25526));
  clickworld(0.0f, 0.0f);
  ASSERT_EQ(tool()->State(), 1);
  ran_.clear();
  clickworld(100.0f, 50.0f);
  const auto moved = runs("loggeom 'trans (:,1)  group from ");
  ASSERT_EQ(moved.size(), 1u) << all() << tool()->PickupText();
  EXPECT_NE(moved[0].find(" pos "), std::string::npos) << moved[0];
  EXPECT_EQ(runs("PICKUP").size(), 0u);
  // With Shift the put-down on a point does nothing.
  view_->GetToolMgr()->PopTool();
  select("(:,1)");
  ASSERT_TRUE(view_->SelectTool(25526));
  clickworld(0.0f, 0.0f);
  ran_.clear();
  clickworld(100.0f, 50.0f, qb::kModShift);
  EXPECT_TRUE(runs("loggeom 'trans ").empty()) << all();
}

TEST_F(MoveTool, ItemsInsideAOneUpCanBeCopiedButNotMoved) {
  zselitemref top{};
  zselitemref inner{};
  inner.env.depth = 1;
  top.next = &inner;
  CViewSelection* selection = view_->GetViewSelection();
  selection->Clear(false);
  selection->SetKind(1);
  selection->Record()->refs = &top;
  boxes_.clear();
  view_->SetToolFlag(0);
  EXPECT_FALSE(CanTransformSelection(view_));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("单模"), std::string::npos) << boxes_[0];
  view_->SetToolFlag(1);
  EXPECT_TRUE(CanTransformSelection(view_));
  EXPECT_EQ(boxes_.size(), 1u);
  view_->SetToolFlag(0);
  selection->Record()->refs = nullptr;
  // Nothing selected: refused without a message.
  EXPECT_FALSE(CanTransformSelection(view_));
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(MoveTool, EscapeLeavesTheDesignAsItWas) {
  select("(:,1)");
  ASSERT_TRUE(view_->SelectTool(25526));
  clickworld(30.0f, 20.0f);
  ran_.clear();
  move(300, 200);
  key(qb::kKeyEscape);
  EXPECT_TRUE(runs("trans ").empty());
  EXPECT_NE(view_->GetToolMgr()->GetCurrentToolId(), 25526);
}

TEST(RotateText, RotationAndCalculatedPoints) {
  EXPECT_EQ(RotateCommandText("(10,20)", "90", false), "group about (10,20) rot 90");
  EXPECT_EQ(RotateCommandText("(10,20)", "#PICKUPANG", true), "group about (10,20) rot #PICKUPANG HORIZ");
  EXPECT_TRUE(IsCalculatedPoint("handle(sel, 5)"));
  EXPECT_TRUE(IsCalculatedPoint("(xord(END(L1)),5)"));
  EXPECT_FALSE(IsCalculatedPoint("END(L1)"));
}

class RotateTool : public MoveTool {
 protected:
  CGenRotateTool* rotor() { return dynamic_cast<CGenRotateTool*>(view_->GetToolMgr()->GetCurrentTool()); }
};

TEST_F(RotateTool, FixedPointHandleAndTypedAngle) {
  select("(:,1..2)");
  ASSERT_TRUE(view_->SelectTool(25527));
  ASSERT_NE(rotor(), nullptr);
  EXPECT_EQ(rotor()->State(), 3);
  // Typing before the angle is asked for changes nothing.
  EXPECT_FALSE(rotor()->EnterValue("90"));
  clickworld(50.0f, 25.0f);
  EXPECT_EQ(rotor()->State(), 4);
  // A handle on the fixed point: the reference is the x axis.
  clickworld(50.0f, 25.0f);
  ASSERT_EQ(rotor()->State(), 2);
  EXPECT_EQ(rotor()->ReferenceText(), "0");
  EXPECT_FLOAT_EQ(rotor()->ReferenceAngle(), 0.0f);
  move(200, 100);
  ran_.clear();
  EXPECT_FALSE(rotor()->EnterValue("1+"));
  EXPECT_TRUE(ran_.empty());
  ASSERT_TRUE(rotor()->EnterValue("90"));
  const auto turned = runs("loggeom 'trans (:,1..2) group about (");
  ASSERT_EQ(turned.size(), 1u) << all();
  EXPECT_NE(turned[0].find(" rot (90)"), std::string::npos) << turned[0];
  EXPECT_EQ(runs("PICKUP").size(), 0u);
  // Then the rotated items can be moved; Esc leaves them where they are.
  EXPECT_EQ(rotor()->State(), 0);
  EXPECT_EQ(GetAppSnapFlags(), 0x600);
  clickworld(60.0f, 25.0f);
  ASSERT_EQ(rotor()->State(), 1);
  EXPECT_EQ(GetAppSnapFlags(), 0x701);
  ran_.clear();
  key(qb::kKeyEscape);
  EXPECT_TRUE(ran_.empty());
}

// The angle's prompt is on the prompt bar from the fixed point on, takes
// input only once the angle is asked for and shows the dragged angle, signed
// by the turn's sense; a click turns by what it shows, texts kept horizontal
// as new documents' dimension defaults ask.
TEST_F(RotateTool, TheAnglePromptFollowsTheDragAndAClickTurnsByIt) {
  const struct {
    float y;
    const char* angle;
  } cases[] = {{45.0f, " rot 90.00 HORIZ'"}, {5.0f, " rot -90.00 HORIZ'"}};
  for (const auto& c : cases) {
    select("(:,1..2)");
    ASSERT_TRUE(view_->SelectTool(25527));
    CAngFLPrompt* prompt = rotor()->RotationPrompt();
    ASSERT_TRUE(prompt->Edit().exists());
    EXPECT_TRUE(prompt->Edit().isvisible());
    EXPECT_FALSE(prompt->Edit().isenabled());
    clickworld(50.0f, 25.0f);
    EXPECT_TRUE(prompt->Edit().isvisible());
    EXPECT_FALSE(prompt->Edit().isenabled());
    clickworld(50.0f, 25.0f);
    ASSERT_EQ(rotor()->State(), 2);
    EXPECT_TRUE(prompt->Edit().isenabled());
    const CCoord at = view_->WorldToDevice(CCoord(50.0f, c.y));
    move(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
    EXPECT_EQ(prompt->Edit().text(), "90.00") << c.y;
    ran_.clear();
    clickworld(50.0f, c.y);
    const auto turned = runs("loggeom 'trans (:,1..2) group about (50,25) rot ");
    ASSERT_EQ(turned.size(), 1u) << all();
    EXPECT_NE(turned[0].find(c.angle), std::string::npos) << turned[0];
    EXPECT_EQ(rotor()->State(), 0);
    EXPECT_FALSE(prompt->Edit().isvisible()) << "the move's prompts take over";
    view_->GetToolMgr()->PopTool();
  }
}

// Picked up at the fixed point, the rotated items' move and the rotation
// become one command in place of the rotation; picked up elsewhere the
// rotation stays and the items move.
TEST_F(RotateTool, APickUpAtTheFixedPointMergesTheRotationIntoTheMove) {
  const struct {
    float pickx, picky;
    bool merged;
  } cases[] = {{49.0f, 24.0f, false}, {50.0f, 25.0f, true}};
  for (const auto& c : cases) {
    select("(:,1..2)");
    ASSERT_TRUE(view_->SelectTool(25527));
    clickworld(50.0f, 25.0f);
    clickworld(50.0f, 25.0f);
    ASSERT_TRUE(rotor()->EnterValue("90"));
    ASSERT_EQ(rotor()->State(), 0);
    clickworld(c.pickx, c.picky);
    ASSERT_EQ(rotor()->State(), 1) << c.pickx;
    ran_.clear();
    // Put down on the corner the unturned left side keeps.
    clickworld(0.0f, 0.0f);
    const auto moves = runs("loggeom 'trans (:,1..2) ");
    ASSERT_EQ(moves.size(), 1u) << c.pickx << " state " << rotor()->State() << " " << all();
    EXPECT_EQ(moves[0].find(" group rot (90) from ") != std::string::npos, c.merged) << moves[0];
    EXPECT_NE(moves[0].find(" pos "), std::string::npos) << moves[0];
    EXPECT_EQ(!runs("undo").empty(), c.merged) << all();
    view_->GetToolMgr()->PopTool();
  }
  EXPECT_EQ(MergedRotateMoveText({MoveForm::kFromPos, "(1,2)", "(3,4)"}, "(0,0)", "45"),
            " group rot 45 from (1,2) pos (3,4)");
  EXPECT_EQ(MergedRotateMoveText({MoveForm::kBy, "5", "6"}, "(0,0)", "45"), " group about (0,0) rot 45 by (5) (6)");
  EXPECT_EQ(MergedRotateMoveText({MoveForm::kToLine, "(1,2)", " to x"}, "(0,0)", "45"), "");
}

// Each rule of the merge overrides the ones before it.
TEST(RotateText, WhenTheMoveMergesWithTheRotation) {
  const struct {
    bool pickupaligned, atfixed;
    MoveForm form;
    int snap, expressions;
    bool putdownaligned;
    const char* pickup;
    bool merged;
  } rows[] = {
      {false, false, MoveForm::kFromPos, 5, 1, false, "END(1)", false},
      {true, false, MoveForm::kFromPos, 5, 1, false, "END(1)", true},
      {false, true, MoveForm::kFromPos, 5, 1, false, "(50,25)", true},
      {false, true, MoveForm::kToLine, 6, 1, false, "(50,25)", false},
      {false, false, MoveForm::kPolar, 7, 2, false, "(3,4)", true},
      {false, false, MoveForm::kPolar, 5, 2, false, "(3,4)", false},
      {true, false, MoveForm::kBy, 6, 2, false, "END(1)", false},
      {true, false, MoveForm::kBy, 7, 2, false, "END(1)", true},
      {true, false, MoveForm::kFromPos, 6, 1, true, "END(1)", false},
      {true, true, MoveForm::kFromPos, 6, 2, true, "END(1)", true},
      {false, true, MoveForm::kFromPos, 5, 1, false, "handle((:,1..2), 5)", false},
      {false, false, MoveForm::kPolar, 7, 2, false, "(XORD(END(1)),YORD(END(2)))", false},
  };
  for (const auto& r : rows) {
    MergeInput in;
    in.pickupaligned = r.pickupaligned;
    in.atfixedpoint = r.atfixed;
    in.form = r.form;
    in.snapkind = r.snap;
    in.expressions = r.expressions;
    in.putdownaligned = r.putdownaligned;
    in.pickuptext = r.pickup;
    EXPECT_EQ(MergesRotation(in), r.merged) << static_cast<int>(r.form) << " " << r.snap << " " << r.pickup;
  }
}

// A copying rotation a quarter turn about a corner: the copies become the
// selection and the pick-up looks only at them. Picked up at an end of a
// copy and put down elsewhere, one copy that turns and moves the originals
// from the point of theirs that the rotation took there replaces the first
// copy. Put down on the copies' own corner the copies move; so they do when
// picked up at a free fixed point where no point of the originals lies.
TEST_F(RotateTool, ACopyingRotationMergesIntoTheMoveFromTheOriginalsPoint) {
  const struct {
    float aboutx, abouty, pickx, picky, putx, puty;
    bool merged;
    size_t undos;
  } cases[] = {{100.0f, 50.0f, 150.0f, 50.0f, 200.0f, 0.0f, true, 1},
               {100.0f, 50.0f, 150.0f, 50.0f, 100.0f, 50.0f, false, 0},
               {50.0f, 25.0f, 50.0f, 25.0f, 200.0f, 0.0f, false, 1}};
  draw("FROM 200,0 TO 200,50");
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  for (const auto& c : cases) {
    select("(:,1..2)");
    ASSERT_TRUE(view_->SelectTool(25527));
    clickworld(c.aboutx, c.abouty);
    clickworld(c.aboutx, c.abouty, qb::kModControl);
    ran_.clear();
    ASSERT_TRUE(rotor()->EnterValue("90"));
    ASSERT_EQ(runs("loggeom 'dup (:,1..2) group about ").size(), 1u) << all();
    std::string copies;
    view_->GetViewSelection()->GetText(&copies);
    ASSERT_NE(copies, "(:,1..2)") << "the copies are selected";
    ASSERT_TRUE(rotor()->PicksInSelection());
    clickworld(c.pickx, c.picky);
    ASSERT_EQ(rotor()->State(), 1);
    EXPECT_FALSE(rotor()->PicksInSelection()) << "the put-down may go anywhere";
    ran_.clear();
    clickworld(c.putx, c.puty);
    EXPECT_EQ(runs("undo").size(), c.undos) << c.putx << all();
    if (c.merged) {
      const auto made = runs("loggeom 'dup (:,1..2)  group rot (90) from ");
      ASSERT_EQ(made.size(), 1u) << all();
      // The corner the copy's end came from, not the copy's end.
      int failed = 0;
      const std::string from = made[0].substr(made[0].find(" from ") + 6);
      const std::string point = from.substr(0, from.find(" pos "));
      EXPECT_NEAR(view_->EvaluateReal("xord(" + point + ")", &failed), 100.0f, 1e-3f) << point;
      EXPECT_NEAR(view_->EvaluateReal("yord(" + point + ")", &failed), 0.0f, 1e-3f) << point;
      EXPECT_EQ(failed, 0);
      // The originals' corner (100,0) put down at (200,0), turned a quarter.
      const CFRect box = view_->GetViewSelection()->GetExtent();
      EXPECT_NEAR(box.left, 150.0f, 0.01f);
      EXPECT_NEAR(box.right, 200.0f, 0.01f);
      EXPECT_NEAR(box.bottom, -100.0f, 0.01f);
      EXPECT_NEAR(box.top, 0.0f, 0.01f);
    } else {
      EXPECT_EQ(runs("loggeom 'dup ").size(), 0u) << all();
      EXPECT_EQ(runs("loggeom 'trans " + copies + "  group from ").size(), 1u) << c.putx << all();
    }
    EXPECT_EQ(view_->GetToolFlag(), 0);
    view_->GetToolMgr()->PopTool();
  }
}

// After a quarter turn about a corner the pick-up looks only at the turned
// items: their end is taken (and the move then runs from it together with
// the turn), a corner of the others is only a free point.
TEST_F(RotateTool, ThePickUpLooksOnlyAtTheTurnedItems) {
  const struct {
    float pickx, picky;
    bool merged;
  } cases[] = {{150.0f, 50.0f, true}, {0.0f, 0.0f, false}};
  for (const auto& c : cases) {
    select("(:,1..2)");
    ASSERT_TRUE(view_->SelectTool(25527));
    clickworld(100.0f, 50.0f);
    clickworld(100.0f, 50.0f);
    ASSERT_TRUE(rotor()->EnterValue("90"));
    clickworld(c.pickx, c.picky);
    ASSERT_EQ(rotor()->State(), 1);
    const std::string pickup = rotor()->PickupText();
    EXPECT_EQ(pickup.find('(') != 0, c.merged) << pickup;
    ran_.clear();
    clickworld(0.0f, 50.0f);
    const auto moves = runs("loggeom 'trans (:,1..2) ");
    ASSERT_EQ(moves.size(), 1u) << all();
    EXPECT_EQ(moves[0].find(" group rot (90) from " + pickup + " pos ") != std::string::npos, c.merged) << moves[0];
    EXPECT_EQ(runs("undo").size(), c.merged ? 1u : 0u) << all();
    view_->GetToolMgr()->PopTool();
  }
}

TEST_F(RotateTool, TheHandleSetsTheReferenceDirection) {
  select("(:,1)");
  ASSERT_TRUE(view_->SelectTool(25527));
  clickworld(30.0f, 20.0f);
  clickworld(30.0f, 40.0f);
  ASSERT_EQ(rotor()->State(), 2);
  EXPECT_EQ(rotor()->ReferenceText().rfind("ang(", 0), 0u) << rotor()->ReferenceText();
  EXPECT_NEAR(rotor()->ReferenceAngle(), kPi / 2.0f, 1e-3f);
}

// While the angle is asked for, a pick's direction from the tool's anchor
// (the move's pick-up point, the rotation's fixed point) is aligned with the
// guides: along an axis it keeps the cursor though the guides cross
// elsewhere. Any other prompt, or the rotation's fixed point, takes the
// crossing as every drag tool does.
TEST_F(RotateTool, TheAngleAlignsTheDirectionFromTheAnchorWithTheGuides) {
  const struct {
    int tool, state, prompt;  // the line's prompt current in the move
    float x, y;
    bool aligned;
  } cases[] = {
      {25526, 1, CLineTool::kAngle, 80.0f, 25.0f, false},   // level from the pick-up
      {25526, 1, CLineTool::kAngle, 20.0f, 45.0f, false},   // upright from it
      {25526, 1, CLineTool::kAngle, 58.1f, 37.0f, true},    // between two angle steps
      {25526, 1, CLineTool::kLength, 80.0f, 25.0f, true},
      {25527, 2, -1, 50.0f, 45.0f, false},                  // upright from the fixed point
      {25527, 2, -1, 80.0f, 25.0f, false},                  // level from it
      {25527, 2, -1, 36.6f, 46.1f, true},                   // between two angle steps
      {25527, 3, -1, 50.0f, 45.0f, true},                   // the fixed point itself
  };
  const int switches = app_->IsAutoHorizVert();
  app_->SetAutoHorizVert(1);
  zview_tag* zv = view_->GetZView();
  for (const auto& c : cases) {
    const std::string row = std::to_string(c.tool) + " at " + std::to_string(c.x) + "," + std::to_string(c.y);
    select("(:,1..2)");
    ASSERT_TRUE(view_->SelectTool(c.tool));
    if (c.tool == 25526) {
      clickworld(20.0f, 25.0f);
      tool()->SetCurrentPrompt(c.prompt);
    } else if (c.state == 2) {
      clickworld(50.0f, 25.0f);
      clickworld(50.0f, 25.0f);
    }
    ASSERT_EQ(tool()->State(), c.state) << row;
    ASSERT_TRUE(iAddDraftAssistGeom(zv, nullptr, {30.0f, 40.0f}, "END((:,1))"));
    const zsize_tag window{0, 100, 0, 50};
    zsize_tag box{};
    ASSERT_GT(iGetAutoHorizVert(zv, &window, &box), 0);
    std::string status;
    tool()->PickAt(view_, CCoord(c.x, c.y), &status);
    EXPECT_EQ(tool()->PointText().find("XORD") != std::string::npos, c.aligned) << row << " " << tool()->PointText();
    if (c.aligned) { EXPECT_EQ(tool()->GetSnapPoint().x, 30.0f) << row; }
    view_->GetToolMgr()->PopTool();
    zitem* lines = iDeleteAutoHorizVert(zv);
    if (lines != nullptr) idelitemlist(&lines);
  }
  app_->SetAutoHorizVert(switches);
}

}  // namespace

namespace {

TEST(RedoList, LinesBecomeCommands) {
  std::vector<std::string> out{"kept"};
  ASSERT_TRUE(SplitRedoCommands("line 1\r\n\r\nline 2\n\n", &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "line 1");
  EXPECT_EQ(out[1], "line 2");
  ASSERT_TRUE(SplitRedoCommands(std::string(4095, 'a'), &out));
  EXPECT_EQ(out.size(), 1u);
  // A command is never cut: a line of a slot's size refuses the whole text.
  out = {"kept"};
  EXPECT_FALSE(SplitRedoCommands("ok\n" + std::string(4096, 'a'), &out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "kept");
}

class GroupTools : public MoveTool {};

TEST_F(GroupTools, GroupingRunsOnceAndFinishes) {
  select("(:,1..2)");
  ASSERT_TRUE(view_->SelectTool(25595));
  EXPECT_EQ(runs("loggeom 'group (:,1..2) sname SG").size(), 1u) << all();
  EXPECT_EQ(runs("beginundo").size(), 1u);
  EXPECT_TRUE(view_->GetToolMgr()->GetCurrentTool()->IsFinished());
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty());
  // Nothing selected: the tool finishes and runs nothing.
  view_->GetToolMgr()->PopTool();
  view_->GetViewSelection()->Clear(false);
  ran_.clear();
  view_->SelectTool(25595);
  EXPECT_TRUE(ran_.empty()) << all();
}

TEST_F(GroupTools, UngroupRunsInOneBracket) {
  select("(:,1..2)");
  ASSERT_TRUE(view_->SelectTool(25595));
  view_->GetToolMgr()->PopTool();
  ran_.clear();
  ASSERT_TRUE(view_->SelectTool(25594));
  ASSERT_EQ(runs("beginundo").size(), 1u) << all();
  size_t at = 0;
  for (; at < ran_.size(); ++at)
    if (ran_[at].find("ungroupm ") != std::string::npos) break;
  ASSERT_LT(at, ran_.size()) << all();
  EXPECT_EQ(ran_.front(), "beginundo");
  EXPECT_EQ(ran_.back(), "endundo") << all();
  EXPECT_TRUE(view_->GetToolMgr()->GetCurrentTool()->IsFinished());
}

}  // namespace

namespace {
TEST(RedoList, DialogTemplateHasItsControls) {
  const qb::res::dialogtemplate* t = qb::res::dialog(CEditRedoCmdDialog::kTemplate);
  ASSERT_NE(t, nullptr);
}
}  // namespace
