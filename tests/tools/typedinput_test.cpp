// The typed-input tools: value boxes floating beside the band of the line,
// circle and rectangle tools, their Tab order, and the annotations' layout.
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>

#include "buildpaths.h"
#include "iface/draftaids.h"
#include "app/viewselection.h"
#include "tests/tools/toolsfixture.h"
#include "tools/linetool.h"
#include "tools/shapetools.h"
#include "tools/txprompts.h"

namespace {

constexpr float kPi = 3.14159265f;

qb::winpoint topleft(const qb::winrect& r) { return qb::winpoint{r.left, r.top}; }
bool same(qb::winpoint a, qb::winpoint b) { return a.x == b.x && a.y == b.y; }
// Over the main frame, not on its prompt bar.
bool floats(qb::desk::Window& w) {
  CMainFrame* frame = CMainFrame::Get();
  if (frame == nullptr || w.widget() == nullptr) return false;
  qb::desk::Window* bar = frame->GetDialogBar();
  if (bar != nullptr && bar->widget() != nullptr && bar->widget()->isAncestorOf(w.widget())) return false;
  return frame->widget()->isAncestorOf(w.widget());
}

TEST(LineAnnotation, LengthBoxOffsetByOctantAndArcRays) {
  const CCoord box(60.0f, 20.0f);
  const float d = std::hypot(box.x, box.y), b = std::atan2(box.y, box.x);
  struct row {
    float degrees;
    bool plus;
  } rows[] = {{30.0f, true}, {100.0f, false}, {200.0f, true}, {300.0f, false}};
  for (const row& r : rows) {
    const float a = r.degrees * kPi / 180.0f;
    // A band of that direction in window pixels (y down).
    const CCoord s(400.0f, 300.0f), e(s.x + 200.0f * std::cos(a), s.y - 200.0f * std::sin(a));
    const LineAnnotationLayout l = LayoutLineAnnotation(s, e, a, box);
    const float want = std::fabs(std::sin(r.plus ? a + b : b - a)) * d / 2.0f + 10.0f;
    const float got = std::hypot(l.anchor.x - l.leaderstart.x, l.anchor.y - l.leaderstart.y);
    EXPECT_NEAR(got, want, 0.01f) << r.degrees;
    // The length box lies on the side away from the arc.
    const float side = (e.x - s.x) * (l.anchor.y - s.y) - (e.y - s.y) * (l.anchor.x - s.x);
    const float arcside = (e.x - s.x) * (l.reference.y - s.y) - (e.y - s.y) * (l.reference.x - s.x);
    if (std::fabs(arcside) > 1.0f) {
      EXPECT_LT(side * arcside, 0.0f) << r.degrees;
    }
    EXPECT_FALSE(l.anglezero) << r.degrees;
    EXPECT_GE(l.radius, 80.0f);
  }
  // A long band to the right widens the arc to a third of it.
  const LineAnnotationLayout wide = LayoutLineAnnotation(CCoord(0, 300), CCoord(600, 200), 0.17f, box);
  EXPECT_NEAR(wide.radius, std::hypot(600.0f, 100.0f) / 3.0f, 0.01f);
  // Along the x axis there is no angle; with no length the fixed offsets.
  EXPECT_TRUE(LayoutLineAnnotation(CCoord(0, 0), CCoord(300, 0), 0.0f, box).anglezero);
  const LineAnnotationLayout none = LayoutLineAnnotation(CCoord(50, 50), CCoord(50, 50), 0.0f, box);
  EXPECT_FALSE(none.haslength);
  EXPECT_FALSE(none.anglezero) << "the arc up to the vertical guide";
  EXPECT_EQ(none.anchor.x, 40.0f);
  EXPECT_EQ(none.anchor.y, 70.0f);
}

class TypedInput : public TrimToolsBase {
 protected:
  void SetUp() override {
    TrimToolsBase::SetUp();
    lines({"FROM 0,0 TO 200,0", "FROM 0,0 TO 0,100"});
  }
  // The frame with the view's picture (where the band is drawn) and the
  // floating boxes over it.
  void savescreen(const char* name, std::initializer_list<qb::desk::Window*> boxes) {
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(frame, nullptr);
    QDir().mkpath(QB_TEST_OUTPUT_DIR);
    QImage pic(frame->widget()->size(), QImage::Format_ARGB32);
    pic.fill(Qt::white);
    QPainter p(&pic);
    p.drawPixmap(0, 0, frame->widget()->grab());
    p.drawImage(view_->widget()->mapTo(frame->widget(), QPoint(0, 0)), view_->picture());
    for (qb::desk::Window* w : boxes) {
      QWidget* box = w->widget();
      if (box == nullptr || !box->isVisible()) continue;
      // An edit with its keypad button sits in the button's window.
      if (qb::desk::Window* outer = w->parent(); outer != nullptr && dynamic_cast<CButtonWnd*>(outer) != nullptr)
        box = outer->widget();
      p.drawPixmap(box->mapTo(frame->widget(), QPoint(0, 0)), box->grab());
    }
    p.end();
    EXPECT_TRUE(pic.save(QString(QB_TEST_OUTPUT_DIR) + "/" + name));
  }
};

TEST_F(TypedInput, CircleRadiusFloatsAndFollowsTheCursorEvenWhenTyped) {
  ASSERT_TRUE(RunFrameCommand(25534));
  auto* circle = dynamic_cast<CTxCircleRadTool*>(current());
  ASSERT_NE(circle, nullptr);
  CPrompt& radius = circle->Radius();
  ASSERT_TRUE(radius.Edit().exists());
  EXPECT_TRUE(floats(radius.Edit())) << "floats over the frame";
  EXPECT_FALSE(radius.Label().exists()) << "the box alone";
  // The start on a point of the design.
  clickat(100.0f, 0.0f);
  ASSERT_TRUE(circle->HasStart());
  moveat(140.0f, 0.0f);
  const qb::winpoint first = topleft(radius.GetRect());
  // Under 5 pixels of change the box stays.
  const CCoord d = view_->WorldToDevice(CCoord(140.0f, 0.0f));
  move(static_cast<int>(std::lround(d.x)) + 2, static_cast<int>(std::lround(d.y)) + 1);
  EXPECT_TRUE(same(topleft(radius.GetRect()), first));
  moveat(160.0f, 40.0f);
  const qb::winpoint second = topleft(radius.GetRect());
  EXPECT_FALSE(same(second, first));
  // A radius held by an expression: no circle of its own, the box still
  // follows the cursor's side.
  radius.SetExpression("10");
  radius.SetValue(circle->Window(), 10.0f * view_->GetUnitScale());
  moveat(40.0f, 30.0f);
  EXPECT_FALSE(same(topleft(radius.GetRect()), second));
  CCoord c, rim;
  circle->Layout(&c, &rim);
  EXPECT_NEAR(std::hypot(rim.x - c.x, rim.y - c.y), std::fabs(radius.WindowValue()), 0.5f);
  EXPECT_LT(rim.x, c.x) << "the rim toward the cursor";
  radius.SetExpression(std::string());
  circle->TypeValue(&radius, "10");
  EXPECT_EQ(circle->LastCommand(), "cen (#x,#y) radius (10) cp");
}

TEST_F(TypedInput, RectangleWidthAndHeightFloatBeyondTheCornerAndTabBetween) {
  ASSERT_TRUE(RunFrameCommand(25536));
  auto* rect = dynamic_cast<CTxRectHVTool*>(current());
  ASSERT_NE(rect, nullptr);
  EXPECT_TRUE(floats(rect->Horizontal().Edit()));
  EXPECT_TRUE(floats(rect->Vertical().Edit()));
  EXPECT_NE(rect->Blend().Edit().widget()->parentWidget(), rect->Horizontal().Edit().widget()->parentWidget())
      << "on the bar";
  EXPECT_EQ(rect->GetNextPrompt(&rect->Horizontal()), &rect->Vertical());
  EXPECT_EQ(rect->GetNextPrompt(&rect->Vertical()), &rect->Horizontal());
  EXPECT_EQ(rect->GetPreviousPrompt(&rect->Horizontal()), &rect->Vertical());
  EXPECT_EQ(rect->GetNextPrompt(&rect->Blend()), &rect->Horizontal());
  EXPECT_EQ(rect->GetPreviousPrompt(&rect->Blend()), &rect->Horizontal());
  clickat(40.0f, 0.0f);
  ASSERT_TRUE(rect->HasStart());
  rect->EraseRubberBand();
  const QImage clean = view_->picture().copy();
  moveat(120.0f, 70.0f);
  CCoord w1, w2, h1, h2;
  rect->DimensionEnds(&w1, &w2, &h1, &h2);
  const CCoord c = view_->WorldToDevice(CCoord(40.0f, 0.0f)), p = view_->WorldToDevice(CCoord(120.0f, 70.0f));
  // The width below a corner dragged down on the screen, right of it the height.
  EXPECT_NEAR(w1.x, c.x, 1.0f);
  EXPECT_NEAR(w2.x, p.x, 1.0f);
  EXPECT_LT(w1.y, p.y) << "the corner went up the screen: the width above it";
  EXPECT_GT(h1.x, p.x);
  const qb::winrect wr = rect->Horizontal().GetRect(), hr = rect->Vertical().GetRect();
  EXPECT_LT(wr.bottom, hr.bottom);
  EXPECT_GT(hr.left, wr.left);
  savescreen("typedinput-rectangle.png", {&rect->Horizontal().Edit(), &rect->Vertical().Edit()});
  rect->EraseRubberBand();
  EXPECT_TRUE(view_->picture() == clean) << "the band's dimensions go with it";
  rect->TypeValue(&rect->Horizontal(), "30");
  rect->TypeValue(&rect->Vertical(), "15");
  EXPECT_EQ(rect->LastCommand(), "rect by (30) (15)");
}

TEST_F(TypedInput, RectangleFromALineShowsItsOffsetOnlyWhileTheSideFollows) {
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* rect = dynamic_cast<CTxRectFLTool*>(current());
  ASSERT_NE(rect, nullptr);
  COffsetPrompt& offset = rect->Offset();
  EXPECT_TRUE(floats(offset.Edit()));
  moveat(100.0f, 30.0f);
  EXPECT_FALSE(offset.Edit().isvisible()) << "no line picked yet";
  clickat(100.0f, 0.0f);
  ASSERT_EQ(rect->Step(), 1);
  moveat(100.0f, 40.0f);
  EXPECT_TRUE(offset.Edit().isvisible());
  CCoord p1, p2;
  ASSERT_TRUE(rect->DimensionEnds(&p1, &p2));
  const CCoord mid = view_->WorldToDevice(CCoord(100.0f, 0.0f));
  EXPECT_NEAR(p1.x, mid.x, 1.0f);
  EXPECT_NEAR(p1.y, mid.y, 1.0f);
  EXPECT_LT(p2.y, p1.y) << "the opposite side up the screen";
  const qb::winrect r = offset.GetRect();
  const FloatingArea area = FloatingPromptArea(view_, CMainFrame::Get());
  ASSERT_TRUE(area.valid);
  const qb::winpoint m1 = area.Map(p1), m2 = area.Map(p2);
  EXPECT_GT(r.bottom, std::min(m1.y, m2.y));
  EXPECT_LT(r.top, std::max(m1.y, m2.y)) << "between the two sides";
}

TEST_F(TypedInput, LineToolBoxesFollowTheBandAndTakeTypedValues) {
  ASSERT_TRUE(RunFrameCommand(25528));
  auto* line = dynamic_cast<CTxLineAO*>(current());
  ASSERT_NE(line, nullptr);
  CLineValueEdit* angle = line->Box(CLineTool::kAngle);
  CLineValueEdit* length = line->Box(CLineTool::kLength);
  ASSERT_TRUE(angle->exists());
  EXPECT_TRUE(floats(*angle));
  EXPECT_FALSE(angle->isvisible()) << "no start point yet";
  clickat(40.0f, 20.0f);
  ASSERT_TRUE(line->HasStartPoint());
  EXPECT_TRUE(angle->isvisible());
  const CCoord s = line->StartPoint();
  line->EraseRubberBand();
  const QImage clean = view_->picture().copy();
  // Tab order: angle and length in turn; X to Y, Y to length; back from X
  // to length, from Y to X.
  EXPECT_EQ(line->NextPrompt(CLineTool::kAngle), CLineTool::kLength);
  EXPECT_EQ(line->NextPrompt(CLineTool::kLength), CLineTool::kAngle);
  EXPECT_EQ(line->NextPrompt(CLineTool::kX), CLineTool::kY);
  EXPECT_EQ(line->NextPrompt(CLineTool::kY), CLineTool::kLength);
  EXPECT_EQ(line->PreviousPrompt(CLineTool::kX), CLineTool::kLength);
  EXPECT_EQ(line->PreviousPrompt(CLineTool::kY), CLineTool::kX);
  key(qb::kKeyTab);
  EXPECT_EQ(line->CurrentPrompt(), CLineTool::kLength);

  // The boxes show the band's direction from the x axis and its length.
  moveat(s.x + 80.0f, s.y + 80.0f * std::tan(30.0f * kPi / 180.0f));
  const float shown = std::atof(angle->text().c_str());
  EXPECT_NEAR(shown, 30.0f, 0.3f) << angle->text();
  EXPECT_EQ(angle->text().substr(angle->text().size() - 3), " °") << angle->text();
  // The whole of the widest angle shows in the box, inside its frame and
  // the edit's own margins (2 pixels a side).
  if (auto* e = qobject_cast<QLineEdit*>(angle->widget())) {
    QStyleOptionFrame o;
    o.initFrom(e);
    o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
    const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e);
    EXPECT_LE(QFontMetrics(e->font()).horizontalAdvance(QString::fromUtf8("-179.99 °")), room.width() - 4);
  } else {
    ADD_FAILURE() << "the angle box is no line edit";
  }
  EXPECT_NEAR(std::atof(length->text().c_str()), 80.0f / std::cos(30.0f * kPi / 180.0f), 0.5f) << length->text();
  EXPECT_TRUE(line->CursorLabel().empty()) << "the boxes show the values";
  const qb::winrect before = length->Rect();
  moveat(140.0f, 90.0f);
  EXPECT_FALSE(same(topleft(length->Rect()), topleft(before)));
  savescreen("typedinput-line.png", {angle, length});
  // Band, marks, arc and leader all go again with the band.
  line->EraseRubberBand();
  EXPECT_TRUE(view_->picture() == clean) << "something of the band stayed behind";

  // Typed into the angle box: the length is next, then the line is made.
  ran_.clear();
  angle->settext("30");
  ASSERT_EQ(angle->text(), "30");
  ASSERT_TRUE(line->HasStartPoint());
  EXPECT_TRUE(angle->Accept(false)) << pane(0);
  EXPECT_EQ(line->CurrentPrompt(), CLineTool::kLength);
  length->settext("50");
  EXPECT_TRUE(length->Accept(false));
  ASSERT_EQ(runs("loggeom 'at 30 len 50").size(), 1u) << (ran_.empty() ? "" : ran_.back());
}

TEST_F(TypedInput, KeysTypedOnTheViewGoIntoTheLineToolsBoxes) {
  ASSERT_TRUE(RunFrameCommand(25528));
  auto* line = dynamic_cast<CTxLineAO*>(current());
  ASSERT_NE(line, nullptr);
  clickat(40.0f, 20.0f);
  ASSERT_TRUE(line->HasStartPoint());
  CLineValueEdit* angle = line->Box(CLineTool::kAngle);
  CLineValueEdit* length = line->Box(CLineTool::kLength);
  moveat(140.0f, 60.0f);
  // The first key replaces the dragged value, a mouse move leaves the
  // typed text, Backspace takes a key back.
  key('3');
  EXPECT_EQ(angle->text(), "3");
  EXPECT_TRUE(angle->IsTyping());
  moveat(150.0f, 90.0f);
  EXPECT_EQ(angle->text(), "3");
  key('5');
  key(qb::kKeyBack);
  key('0');
  EXPECT_EQ(angle->text(), "30");
  ran_.clear();
  key(qb::kKeyReturn);
  EXPECT_TRUE(line->IsLocked(CLineTool::kAngle));
  EXPECT_EQ(line->PromptText(CLineTool::kAngle), "30");
  EXPECT_EQ(line->CurrentPrompt(), CLineTool::kLength);
  // Esc while typing gives the box back to the band.
  key('7');
  EXPECT_EQ(length->text(), "7");
  key(qb::kKeyEscape);
  EXPECT_FALSE(length->IsTyping());
  EXPECT_TRUE(line->HasStartPoint()) << "the first Esc only drops the typing";
  key('5');
  key('0');
  key(qb::kKeyReturn);
  ASSERT_EQ(runs("loggeom 'at 30 len 50").size(), 1u) << (ran_.empty() ? "" : ran_.back());
}

TEST_F(TypedInput, AnOffsetTakesTheAutomaticAlignmentTheBandWasHeldBy) {
  ASSERT_TRUE(RunFrameCommand(25528));
  auto* line = dynamic_cast<CTxLineAO*>(current());
  ASSERT_NE(line, nullptr);
  clickat(20.0f, 20.0f);
  ASSERT_TRUE(line->HasStartPoint());
  // The core's alignment lines through the end of the first line.
  zview_tag* zview = view_->GetZView();
  ASSERT_TRUE(iAddDraftAssistGeom(zview, nullptr, zcoord_tag{200.0f, 0.0f}, "END((:,1))"));
  const zsize_tag window{-1000.0f, 1000.0f, -1000.0f, 1000.0f};
  zsize_tag box{};
  ASSERT_GT(iGetAutoHorizVert(zview, &window, &box), 0);
  // The band dragged for the y offset finds the alignment; the click takes
  // both offsets from the aligned point.
  line->SetCurrentPrompt(CLineTool::kY);
  moveat(120.0f, 60.0f);
  EXPECT_TRUE(line->AlignmentFound());
  ran_.clear();
  clickat(120.0f, 60.0f);
  const auto made = runs("loggeom 'by ");
  ASSERT_EQ(made.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(made[0].find("by xord(END((:,1)))-xord((#x,#y)) yord(END((:,1)))-yord((#x,#y))"), std::string::npos)
      << made[0];
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  // The line ends on the aligned point, the first line's end.
  int failed = 0;
  EXPECT_NEAR(view_->EvaluateReal("#x", &failed), 200.0f, 0.01f);
  EXPECT_NEAR(view_->EvaluateReal("#y", &failed), 0.0f, 0.01f);
  EXPECT_EQ(failed, 0);
}

}  // namespace

namespace {

// The typed-input drawing tools wait for one click that moves the core's
// current point there; Esc after it makes the tool anew, waiting again,
// and Esc while it waits leaves it for the default tool.
TEST_F(TypedInput, OneStartClickMovesTheCurrentPointAndEscMakesTheToolAnew) {
  const float u = view_->GetUnitScale();
  for (int id : {25528, 25534, 25535, 25536, 25696}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(RunFrameCommand(id));
    auto* tool = dynamic_cast<CDragTool*>(current());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->AsksStartPoint());
    EXPECT_TRUE(tool->IsWaitingForStart());
    EXPECT_EQ(pane(0), "点击设置起始点");
    ran_.clear();
    // On the first line: a click on nothing finds no start.
    clickat(40.0f, 0.0f);
    EXPECT_EQ(ran_.size(), 1u) << (ran_.empty() ? "" : ran_.back());
    EXPECT_EQ(runs("loggeom 'move to ").size(), 1u);
    EXPECT_FALSE(tool->IsWaitingForStart());
    int failed = 0;
    EXPECT_NEAR(view_->EvaluateReal("#x", &failed) * u, 40.0f, 0.5f);
    EXPECT_NEAR(view_->EvaluateReal("#y", &failed) * u, 0.0f, 0.5f);
    EXPECT_EQ(failed, 0);
    key(qb::kKeyEscape);
    auto* again = dynamic_cast<CDragTool*>(current());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetId(), id);
    EXPECT_TRUE(again->IsWaitingForStart());
    key(qb::kKeyEscape);
    EXPECT_EQ(view_->GetToolMgr()->GetCurrentToolId(), view_->GetToolMgr()->GetDefaultTool());
  }
  // The rectangle from a line starts from the line it picks.
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* fromline = dynamic_cast<CDragTool*>(current());
  ASSERT_NE(fromline, nullptr);
  EXPECT_FALSE(fromline->AsksStartPoint());
  EXPECT_FALSE(fromline->IsWaitingForStart());
}

// A viewing tool run over the line tool hands it back with its start
// point: only a tool that is made current afresh asks for a new one.
TEST_F(TypedInput, AZoomOverTheLineToolKeepsItsStartPoint) {
  ASSERT_TRUE(RunFrameCommand(25528));
  auto* line = dynamic_cast<CTxLineAO*>(current());
  ASSERT_NE(line, nullptr);
  clickat(40.0f, 20.0f);
  ASSERT_TRUE(line->HasStartPoint());
  const CCoord start = line->StartPoint();
  ASSERT_TRUE(view_->SelectTool(25521));
  ran_.clear();
  move(200, 150);
  view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(200, 150));
  view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(600, 450));
  view_->sendmessage(qb::kMsgLButtonUp, 0, at(600, 450));
  move(300, 300);
  ASSERT_EQ(current(), line);
  EXPECT_TRUE(line->HasStartPoint());
  EXPECT_TRUE(runs("loggeom 'move to ").empty());
  EXPECT_EQ(line->StartPoint().x, start.x);
  EXPECT_EQ(line->StartPoint().y, start.y);
}

// A start click on a point of the design moves the current point onto it,
// not onto the pixel clicked.
TEST_F(TypedInput, AStartClickOnAnEndStartsThere) {
  ASSERT_TRUE(RunFrameCommand(25528));
  auto* line = dynamic_cast<CTxLineAO*>(current());
  ASSERT_NE(line, nullptr);
  const CCoord end = view_->WorldToDevice(CCoord(200.0f * view_->GetUnitScale(), 0.0f));
  click(static_cast<int>(end.x) - 1, static_cast<int>(end.y) + 1);
  ASSERT_TRUE(line->HasStartPoint());
  EXPECT_EQ(line->GetSnapKind(), 5);
  EXPECT_NEAR(line->StartPoint().x, 200.0f * view_->GetUnitScale(), 1e-3f);
  EXPECT_NEAR(line->StartPoint().y, 0.0f, 1e-3f);
}

}  // namespace

#include <QLineEdit>
#include <QTest>

namespace {

// Keys as the keyboard gives them: to the frame's widget with the focus
// (another window, such as the floating design check, may be the active
// one offscreen).
void press(QWidget* frame, const char* what) {
  QWidget* w = frame->focusWidget();
  ASSERT_NE(w, nullptr) << "no widget has the keys for " << what;
  const std::string k = what;
  if (k == "Tab") QTest::keyClick(w, Qt::Key_Tab);
  else if (k == "Backtab") QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
  else if (k == "Return") QTest::keyClick(w, Qt::Key_Return);
  else if (k == "Escape") QTest::keyClick(w, Qt::Key_Escape);
  else QTest::keyClicks(w, QString::fromStdString(k));
}

// Each typed-input tool from its menu command: a start click on empty
// paper, values typed with Tab between them and Enter: the command the
// values say runs once; Esc twice leaves the tool.
TEST_F(TypedInput, ValuesTypedWithTabAndEnterMakeTheItem) {
  struct row {
    int id;
    const char* selection;      // selected before the tool starts
    std::vector<CCoord> clicks;  // from the row's point on the paper
    std::vector<const char*> keys;
    const char* command;   // how the command runs
    const char* contains;  // and what else it says
  } rows[] = {
      {25528, nullptr, {{0, 0}}, {"30", "Tab", "50", "Return"}, "loggeom 'at 30 len 50", ""},
      {25536, nullptr, {{0, 0}}, {"20", "Tab", "8", "Return"}, "loggeom 'rect by (20.00000*#M) (8.00000*#M)", ""},
      {25534, nullptr, {{0, 0}}, {"15", "Return"}, "loggeom 'cen (#x,#y) radius (15.00000*#M) cp", ""},
      {25535, nullptr, {{0, 0}}, {"40", "Tab", "20", "Return"},
       "loggeom 'ELLIPSE FROM (#x,#y) BY (40.00000*#M) (20.00000*#M)", ""},
      {25502, nullptr, {{0, 0}}, {"30", "Return"}, "loggeom 'con from ", " at (30) "},
      // Chord 30 with the apex 5 above its middle.
      {25696, nullptr, {{0, 0}}, {"30", "Tab", "5", "Return"}, "loggeom 'arc through ", ""},
      {25526, "(:,1..2)", {{0, 0}}, {"30", "Tab", "50", "Return"}, "loggeom 'trans (:,1..2)  group BYANGLE 30 BYLENGTH 50", ""},
      {25602, "(:,1..2)", {{0, 0}}, {"30", "Tab", "50", "Return"}, "loggeom 'dup (:,1..2)  group keep BYANGLE 30 BYLENGTH 50", ""},
      // The centre, then the same point: the angle from the x axis.
      {25527, "(:,1..2)", {{0, 0}, {0, 0}}, {"30", "Return"}, "loggeom 'trans (:,1..2) group about (", " rot (30)"},
      // The fixed point, then the handle.
      {25525, "(:,1..2)", {{0, 0}, {30, 0}}, {"2", "Return"}, "loggeom 'trans (:,1..2) group about (", " scale (2)"},
  };
  float y = 40.0f;
  for (const row& r : rows) {
    SCOPED_TRACE(r.id);
    if (r.selection != nullptr) {
      CViewSelection* s = view_->GetViewSelection();
      s->SetKind(1);
      s->SetFromText(r.selection, nullptr);
    }
    ASSERT_TRUE(RunFrameCommand(r.id));
    ASSERT_NE(current(), nullptr);
    // The press gives the view the keys; the tool takes them at the release.
    view_->widget()->setFocus(Qt::MouseFocusReason);
    ran_.clear();
    // Each start on paper of its own, away from the items made before.
    // Rows further apart than the items are tall: a snap to the last row's
    // item would turn this row's band (how near counts goes with the scale).
    for (const CCoord& c : r.clicks) clickat(120.0f + c.x, y + c.y);
    // The mouse a little up and to the right of the last click, as a hand
    // leaves it: a band of no length has no direction of its own.
    const CCoord last = r.clicks.back();
    moveat(130.0f + last.x, y + last.y + 3.0f);
    y += 30.0f;
    QWidget* frame = view_->widget()->window();
    for (const char* k : r.keys) press(frame, k);
    std::string all;
    for (const std::string& t : ran_) all += t + "\n";
    const auto made = runs(r.command);
    ASSERT_EQ(made.size(), 1u) << all;
    EXPECT_NE(made[0].find(r.contains), std::string::npos) << made[0];
    // Esc from the keys' place: the tool asks for a new start, then gives
    // way to selection.
    for (int i = 0; i < 2; ++i) {
      press(frame, "Escape");
      qb::desk::pumpmessages();
    }
    CToolMgr* tools = view_->GetToolMgr();
    // Not yet for the rotation and the scale: Esc after their value leaves
    // them current.
    if (r.id != 25527 && r.id != 25525) { EXPECT_EQ(tools->GetCurrentToolId(), tools->GetDefaultTool()); }
    ASSERT_TRUE(RunFrameCommand(25520));
  }
}

// The line tool's boxes sit beside the start from the click itself; Esc
// while typing gives the box back to the band; after a line the angle box
// keeps the keys with its whole text selected.
TEST_F(TypedInput, LineBoxesBesideTheStartFromTheClickAndEscDropsTheTyping) {
  ASSERT_TRUE(RunFrameCommand(25528));
  auto* line = dynamic_cast<CTxLineAO*>(current());
  ASSERT_NE(line, nullptr);
  view_->widget()->setFocus(Qt::MouseFocusReason);
  clickat(120.0f, 40.0f);
  ASSERT_TRUE(line->HasStartPoint());
  const FloatingArea area = FloatingPromptArea(view_, CMainFrame::Get());
  ASSERT_TRUE(area.valid);
  const qb::winpoint s = area.Map(view_->WorldToDevice(line->StartPoint()));
  for (int k : {CLineTool::kAngle, CLineTool::kLength}) {
    const qb::winrect r = line->Box(k)->Rect();
    EXPECT_TRUE(r.left >= area.area.left && r.top >= area.area.top && r.right <= area.area.right &&
                r.bottom <= area.area.bottom)
        << k << " at " << r.left << "," << r.top;
    EXPECT_LT(std::hypot(static_cast<float>((r.left + r.right) / 2 - s.x), static_cast<float>((r.top + r.bottom) / 2 - s.y)),
              150.0f)
        << k << " far from the start";
  }
  QWidget* frame = view_->widget()->window();
  CLineValueEdit* angle = line->Box(CLineTool::kAngle);
  press(frame, "30");
  EXPECT_EQ(angle->text(), "30");
  press(frame, "Escape");
  EXPECT_FALSE(angle->IsTyping());
  EXPECT_NE(angle->text(), "30") << "the band's value again";
  EXPECT_TRUE(line->HasStartPoint());
  EXPECT_FALSE(line->IsLocked(CLineTool::kAngle));
  ran_.clear();
  for (const char* k : {"45", "Tab", "20", "Return"}) press(frame, k);
  EXPECT_EQ(runs("loggeom 'at 45 len 20").size(), 1u);
  auto* edit = qobject_cast<QLineEdit*>(frame->focusWidget());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit, angle->widget()) << "the next line's angle has the keys";
  EXPECT_EQ(edit->selectedText(), edit->text());
}

}  // namespace

namespace {

// The band's angle box reads what typing it draws: a band down to the
// right reads a negative angle, and that angle typed draws it there.
TEST_F(TypedInput, TheBandsAngleReadsWhatTypingItDraws) {
  ASSERT_TRUE(RunFrameCommand(25528));
  auto* line = dynamic_cast<CTxLineAO*>(current());
  ASSERT_NE(line, nullptr);
  view_->widget()->setFocus(Qt::MouseFocusReason);
  clickat(120.0f, 40.0f);
  ASSERT_TRUE(line->HasStartPoint());
  const CCoord s = line->StartPoint();
  CLineValueEdit* angle = line->Box(CLineTool::kAngle);
  const struct {
    float dx, dy;
    float reads;
  } cases[] = {{30, 30, 45}, {30, -30, -45}, {-30, -30, -135}, {-30, 30, 135}};
  for (const auto& c : cases) {
    moveat(s.x + c.dx, s.y + c.dy);
    EXPECT_NEAR(std::atof(angle->text().c_str()), c.reads, 0.3f) << angle->text();
  }
  moveat(s.x + 30.0f, s.y - 30.0f);
  ran_.clear();
  QWidget* frame = view_->widget()->window();
  for (const char* k : {"-45", "Tab", "10", "Return"}) press(frame, k);
  const auto drawn = runs("loggeom 'at -45 len 10");
  EXPECT_EQ(drawn.size(), 1u) << (ran_.empty() ? "" : ran_.back());
}

// An angle typed into the typed line tool is written as typed, wherever the
// pointer is: its box reads the angle from the x axis. The move tool's angle
// box shows the angle from the nearest half-axis, and a typed angle is read
// as the box's glyph tells: above the x axis counter-clockwise from it,
// below it clockwise.
TEST_F(TypedInput, TypedAnglesAreReadAsTheirBoxShowsThem) {
  QWidget* frame = view_->widget()->window();
  float y = 40.0f;
  for (const char* angle : {"0", "90", "180", "270", "45"}) {
    for (float side : {1.0f, -1.0f}) {
      SCOPED_TRACE(std::string(angle) + (side > 0 ? " pointer above" : " pointer below"));
      ASSERT_TRUE(RunFrameCommand(25528));
      view_->widget()->setFocus(Qt::MouseFocusReason);
      ran_.clear();
      clickat(120.0f, y);
      moveat(125.0f, y + side * 4.0f);
      for (const char* k : {angle, "Tab", "10", "Return"}) press(frame, k);
      EXPECT_EQ(runs(std::string("loggeom 'at ") + angle + " len 10").size(), 1u) << (ran_.empty() ? "" : ran_.back());
      for (int i = 0; i < 2; ++i) press(frame, "Escape"), qb::desk::pumpmessages();
      ASSERT_TRUE(RunFrameCommand(25520));
      CViewSelection* s = view_->GetViewSelection();
      s->SetKind(1);
      s->SetFromText("(:,1)", nullptr);
      ASSERT_TRUE(RunFrameCommand(25526));
      view_->widget()->setFocus(Qt::MouseFocusReason);
      clickat(140.0f, y);
      moveat(145.0f, y + side * 4.0f);
      ran_.clear();
      for (const char* k : {angle, "Tab", "10", "Return"}) press(frame, k);
      const std::string read = side > 0 ? std::string(angle) : "(-(" + std::string(angle) + "))";
      EXPECT_EQ(runs("loggeom 'trans (:,1)  group BYANGLE " + read + " BYLENGTH 10").size(), 1u)
          << (ran_.empty() ? "" : ran_.back());
      for (int i = 0; i < 2; ++i) press(frame, "Escape"), qb::desk::pumpmessages();
      ASSERT_TRUE(RunFrameCommand(25520));
      view_->GetViewSelection()->Clear(false);
      y += 30.0f;
    }
  }
}

}  // namespace
