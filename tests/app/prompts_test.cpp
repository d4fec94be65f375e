// Value prompts and the prompt tool: layout, Tab order, the states and
// keys, what each kind shows for a dragged value and makes of a typed
// one, the expressions of snaps and geometry picks, and the failures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mainframe.h"
#include "app/companions.h"
#include "app/desview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/prompts.h"
#include "app/stage.h"
#include "core/lang/message.h"
#include "core/model/view.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "iface/overlays.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "ui/common/angprompt.h"
#include "ui/param/keypad.h"

namespace {

constexpr float kDeg = 0.01745329f;

QImage grabbed(qb::desk::Window& w) { return w.widget()->grab().toImage(); }

// Whether the picture holds a pixel of the text colour's kind: blue well
// above red, as no default colour of an edit is.
bool hasbluetext(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > 200 && c.red() < 150 && c.green() < 190) return true;
    }
  return false;
}

// A tool with a length, an angle and a horizontal offset prompt whose
// action succeeds when told so.
struct prompttool : CDragPromptTool {
  explicit prompttool(int id = 25528) : CDragPromptTool(id) {
    AddPrompt(&len);
    AddPrompt(&ang);
    AddPrompt(&hor);
  }
  bool ExecuteCommand() override {
    ++executed;
    return finish;
  }
  CPrompt* GetFirstPrompt() override { return prompts_.front(); }
  CPrompt* GetPromptAfterPick(CPrompt* p) override { return GetNextPrompt(p); }
  // Stands in for a pick of the drag tool.
  void picked(int kind, const std::string& text) {
    snapkind_ = kind;
    pointtext_ = text;
  }
  void pickedline(CCoord a, CCoord b, const std::string& text) {
    snapkind_ = 0;
    pointtext_ = text;
    haspicked_ = true;
    pickedline_ = zgeomline{0, -1, a.x, a.y, b.x, b.y, 0, 0, 0};
    snappoint_ = CCoord((a.x + b.x) / 2, (a.y + b.y) / 2);
    world_ = snappoint_;
  }
  void at(CCoord w) { world_ = w; }
  // A hover snap took the cursor to the item point; the mouse is where it is.
  void snappedat(CCoord point, CCoord mouse) {
    snapkind_ = 5;
    snappoint_ = world_ = point;
    rawdevice_ = Window()->WorldToDevice(mouse);
  }
  void promptat(CCoord p) { promptpoint_ = p; }
  CLenPrompt len;
  CAngPrompt ang;
  CHorPrompt hor;
  int executed = 0;
  bool finish = false;
};

class Prompts : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    doc_ = app_->NewDocumentFile();
    ASSERT_NE(doc_, nullptr);
    view_ = dynamic_cast<CKMView*>(doc_->views()[0]);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    app_->ExitInstance();
    app_.reset();
    resetcorestart();
    qb::desk::pumpmessages();
    ResetStageRecords();
    qb::desk::setmessageboxhook(nullptr);
    clearmsg();
  }
  // The tool started in the view with its prompts laid out on it.
  void start(prompttool& tool) {
    qb::winpoint pos{0, 0};
    for (CPrompt* p : tool.Prompts()) ASSERT_TRUE(p->Create(pos, &tool, view_));
    ASSERT_TRUE(tool.Start(view_));
  }
  std::vector<std::string> boxes_;
  std::unique_ptr<CKMApp> app_;
  CKMDoc* doc_ = nullptr;
  CKMView* view_ = nullptr;
};

TEST_F(Prompts, LayoutAdvancesPastLabelEditAndIndicator) {
  prompttool tool;
  // Laid out only: a caption 40 pixels wide.
  CAngPrompt ang;
  ang.SetLayoutCaptionWidth(40);
  qb::winpoint pos{0, 0};
  ASSERT_TRUE(ang.Create(pos, &tool, nullptr));
  EXPECT_EQ(pos.x, 157);
  EXPECT_TRUE(ang.HasIndicator());
  CLenPrompt len;  // no indicator: the place is kept all the same
  len.SetLayoutCaptionWidth(40);
  pos = {0, 0};
  ASSERT_TRUE(len.Create(pos, &tool, nullptr));
  EXPECT_EQ(pos.x, 157);
  EXPECT_FALSE(len.HasIndicator());

  // On a window: label, edit and indicator side by side.
  CAngPrompt shown;
  pos = {10, 0};
  ASSERT_TRUE(shown.Create(pos, &tool, view_));
  ASSERT_TRUE(shown.Edit().exists());
  ASSERT_TRUE(shown.Indicator().exists());
  const qb::winrect r = shown.GetRect();
  EXPECT_EQ(r.left, 14);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.bottom, 21);
  EXPECT_EQ(pos.x, r.right + 6);
  EXPECT_EQ(shown.Indicator().GetBitmapId(), 197);
  EXPECT_EQ(shown.Edit().dlgctrlid(), 21467u);
  shown.MoveTo({100, 50});
  EXPECT_EQ(shown.GetRect().left, 100);
  EXPECT_EQ(shown.GetRect().top, 50);
}

TEST(PromptFont, TheMessageFontGrowsByTwoInMagnitude) {
  const struct {
    int height, expected;
  } cases[] = {{12, 14}, {-12, -14}, {0, 0}, {1, 3}, {-1, -3}};
  for (const auto& c : cases) {
    qb::dcfont message;
    message.height = c.height;
    message.face = "Face";
    message.weight = 700;
    const qb::dcfont f = PromptFontFrom(message);
    EXPECT_EQ(f.height, c.expected) << c.height;
    EXPECT_EQ(f.face, "Face");
    EXPECT_EQ(f.weight, 700);
  }
}

TEST_F(Prompts, CreateExMeasuresTheEditInThePromptFontAndHandsItOnWhenAsked) {
  prompttool tool;
  CLenPrompt plain, fonted;
  const int pixels = QFontInfo(QApplication::font("QMessageBox")).pixelSize();
  EXPECT_EQ(fonted.Font().height, -pixels - 2);
  QFont f(QString::fromStdString(fonted.Font().face));
  f.setPixelSize(pixels + 2);
  const QFontMetrics m(f);
  // The edit alone: the place taken is nine digits with the edges, the
  // keypad button's square beside them, and the gap.
  PromptLayout layout;
  layout.parts = 2;
  layout.editstyle = qb::kStyleBorder;
  qb::winpoint pos{0, 0};
  ASSERT_TRUE(plain.CreateEx(pos, &tool, view_, layout));
  const int digit = std::max(m.averageCharWidth(), m.horizontalAdvance(QLatin1Char('0')));
  EXPECT_EQ(pos.x, 9 * digit + 4 + 4 + (m.height() + m.leading() + 4) + 4);
  layout.parts = 3;
  layout.setfont = true;
  pos = {0, 40};
  ASSERT_TRUE(fonted.CreateEx(pos, &tool, view_, layout));
  for (CLenPrompt* p : {&plain, &fonted}) {
    const qb::winrect r = p->Edit().windowrect();
    EXPECT_EQ(r.bottom - r.top, m.height() + m.leading() + 4);
  }
  EXPECT_EQ(fonted.Edit().widget()->font().pixelSize(), pixels + 2);
  EXPECT_EQ(fonted.Label().widget()->font().pixelSize(), pixels + 2);
  EXPECT_EQ(plain.Edit().widget()->font(), view_->widget()->font());
}

TEST_F(Prompts, AnExpressionShowsInItsColoursAndAFramedEditWhenNotFocused) {
  prompttool tool;
  CLenPrompt framed, bare;
  qb::winpoint pos{0, 0};
  PromptLayout layout;
  layout.editstyle = qb::kStyleBorder;
  ASSERT_TRUE(framed.CreateEx(pos, &tool, view_, layout));
  pos = {0, 40};
  ASSERT_TRUE(bare.Create(pos, &tool, view_));
  EXPECT_TRUE(framed.Edit().HasClientEdge());
  EXPECT_FALSE(bare.Edit().HasClientEdge());
  view_->setfocus();
  const QColor background(0x7F, 0xFF, 0xFF), frame(0x40, 0xC0, 0xC0);
  for (CLenPrompt* p : {&framed, &bare}) {
    p->Edit().settext("8888");
    const QImage before = grabbed(p->Edit());
    const int mid = before.height() / 2;
    EXPECT_NE(before.pixelColor(before.width() - 3, mid), background);
    EXPECT_FALSE(hasbluetext(before));

    p->SetExpression("8888");
    const QImage with = grabbed(p->Edit());
    EXPECT_EQ(with.pixelColor(with.width() - 3, mid), background);
    EXPECT_TRUE(hasbluetext(with));
    EXPECT_EQ(with.pixelColor(0, mid) == frame, p == &framed);

    // A reset drops the expression and its look.
    p->Reset(view_);
    EXPECT_NE(grabbed(p->Edit()).pixelColor(before.width() - 3, mid), background);
  }
}

TEST_F(Prompts, TabOrderWrapsAndAForeignPromptIsRefused) {
  prompttool tool;
  EXPECT_EQ(tool.GetNextPrompt(&tool.hor), &tool.len);
  EXPECT_EQ(tool.GetPreviousPrompt(&tool.len), &tool.hor);
  EXPECT_EQ(tool.GetNextPrompt(nullptr), &tool.len);
  EXPECT_EQ(tool.GetPreviousPrompt(nullptr), &tool.hor);
  EXPECT_EQ(tool.GetNextPrompt(&tool.len), &tool.ang);
  CRadPrompt stranger;
  EXPECT_THROW(tool.GetNextPrompt(&stranger), std::invalid_argument);
  EXPECT_THROW(tool.GetPreviousPrompt(&stranger), std::invalid_argument);

  start(tool);
  EXPECT_EQ(tool.CurrentPromptOrNull(), &tool.len);
  EXPECT_EQ(tool.GetBasePointText(), "(#x,#y)");
  // Tab from the last prompt comes back to the first; Left goes back.
  tool.hor.OnKey(qb::kKeyTab, 1, 0);
  EXPECT_EQ(tool.CurrentPromptOrNull(), &tool.len);
  tool.len.OnKey(qb::kKeyLeft, 1, 0);
  EXPECT_EQ(tool.CurrentPromptOrNull(), &tool.hor);
  tool.hor.OnKey(qb::kKeyRight, 1, 0);
  EXPECT_EQ(tool.CurrentPromptOrNull(), &tool.len);
  tool.Stop();
}

TEST_F(Prompts, TypingFixesTheValueEscFreesItAndEnterAccepts) {
  prompttool tool;
  start(tool);
  CLenPrompt& p = tool.len;
  EXPECT_EQ(p.State(), 0);
  EXPECT_EQ(GetAppSnapFlags(), 0x700);
  // A key with Alt held or repeated does not fix anything.
  p.OnKey('1', 1, 0x2000);
  p.OnKey('1', 1, 0x4000);
  EXPECT_EQ(p.State(), 0);
  p.OnKey('1', 1, 0);
  EXPECT_EQ(p.State(), 1);
  EXPECT_EQ(GetAppSnapFlags(), 0);
  p.OnKey(qb::kKeyEscape, 1, 0);
  EXPECT_EQ(p.State(), 0);
  // Enter while waiting for the second point of a distance: typed first,
  // then accepted, and the action is tried.
  p.SetState(3);
  EXPECT_EQ(GetAppSnapFlags(), 0x600);
  p.SetState(4);
  p.Edit().settext("12");
  view_->SetShowToolIds(true);
  p.OnKey(qb::kKeyReturn, 1, 0);
  EXPECT_EQ(view_->TypedValueTrace(), "  提示ID 21468 长度 : 12.000\n");
  view_->SetShowToolIds(false);
  EXPECT_EQ(p.State(), 1);
  EXPECT_EQ(tool.executed, 1);
  EXPECT_EQ(p.Expression(), "(12)");
  EXPECT_NEAR(p.Value(), 12.0f, 1e-5f);
  // Not finished: the next prompt is current.
  EXPECT_EQ(tool.CurrentPromptOrNull(), &tool.ang);

  // Ctrl+Enter is told once.
  tool.SetCtrlEnter(true);
  EXPECT_TRUE(tool.IsCtrlOnly());
  EXPECT_FALSE(tool.IsCtrlOnly());

  // A finished action restarts the tool: first prompt, texts emptied.
  tool.finish = true;
  tool.ang.OnKey('5', 1, 0);
  tool.ang.Edit().settext("5");
  tool.ang.OnKey(qb::kKeyReturn, 1, 0);
  EXPECT_EQ(tool.executed, 2);
  EXPECT_EQ(tool.CurrentPromptOrNull(), &tool.len);
  EXPECT_TRUE(tool.len.Expression().empty());
  EXPECT_TRUE(tool.ang.Expression().empty());
  EXPECT_EQ(tool.GetBasePointText(), "(#x,#y)");
  tool.Stop();
}

TEST_F(Prompts, AFreeBlendRadiusLeavesTheSnapFlagsAndItsGeometryPicksSetThem) {
  prompttool tool;
  start(tool);
  CBlendPrompt blend;
  qb::winpoint pos{0, 200};
  ASSERT_TRUE(blend.Create(pos, &tool, view_));
  SetAppSnapFlags(0x123);
  blend.UpdateSnapMode();
  EXPECT_EQ(GetAppSnapFlags(), 0x123);
  // The second point of a distance picks as in any prompt.
  blend.SetState(3);
  EXPECT_EQ(GetAppSnapFlags(), 0x600);
  blend.SetState(0);
  SetAppSnapFlags(0x123);
  blend.UpdateSnapMode();
  EXPECT_EQ(GetAppSnapFlags(), 0x123);
  tool.Stop();
}

TEST_F(Prompts, AClickWhileTypedAcceptsLikeEnterWithoutAPick) {
  prompttool tool;
  start(tool);
  tool.len.OnKey('7', 1, 0);
  tool.len.Edit().settext("7");
  tool.OnLButtonUp(view_, 0, 100, 100);
  EXPECT_EQ(tool.executed, 1);
  EXPECT_EQ(tool.len.Expression(), "(7)");
  EXPECT_EQ(tool.GetSnapKind(), 7);
  tool.Stop();
}

TEST_F(Prompts, AnglesFoldOntoTheNearestAxis) {
  prompttool tool;
  start(tool);
  struct row {
    float degrees;
    const char* shown;
    int direction;
  };
  for (const row& r : {row{100, "10.00", 160}, row{350, "10.00", 165}, row{44, "44.00", 164},
                       row{46, "44.00", 159}, row{190, "10.00", 161}, row{260, "10.00", 162}}) {
    tool.ang.SetValue(nullptr, r.degrees * kDeg);
    EXPECT_EQ(tool.ang.DisplayText(), r.shown) << r.degrees;
    EXPECT_EQ(tool.ang.Direction(), r.direction) << r.degrees;
  }
  // Typing the shown number back gives the angle.
  tool.ang.SetValue(nullptr, 100 * kDeg);
  ASSERT_TRUE(tool.ang.SetValueFromText(nullptr, tool.ang.Direction(), "10"));
  EXPECT_EQ(tool.ang.Expression(), "(90+(10))");
  EXPECT_NEAR(tool.ang.Value(), 100 * kDeg, 1e-4f);
  // The ellipse angle keeps the angle within its quadrant.
  CAngEllipsePrompt e;
  e.SetValue(nullptr, 100 * kDeg);
  EXPECT_EQ(e.Direction(), 160);
  EXPECT_NEAR(e.Value(), 10 * kDeg, 1e-5f);
  // An angle from a reference line is a signed sweep.
  CAngFLPrompt fl;
  fl.SetReferenceAngle(90 * kDeg, "90");
  fl.SetValue(nullptr, 60 * kDeg);
  EXPECT_EQ(fl.Direction(), 231);
  EXPECT_NEAR(fl.Value(), -30 * kDeg, 1e-5f);
  fl.SetValue(nullptr, 120 * kDeg);
  EXPECT_EQ(fl.Direction(), 229);
  EXPECT_EQ(fl.DisplayText(), "30.00");
  tool.Stop();
}

TEST_F(Prompts, AToolsAnglePromptShowsItsKindsReductionAndTypesBackTheDirection) {
  prompttool tool;
  CAngPromptEx above(1, true), octant;
  qb::winpoint pos{0, 40};
  ASSERT_TRUE(above.Create(pos, &tool, view_));
  ASSERT_TRUE(octant.Create(pos, &tool, view_));
  EXPECT_FALSE(above.IsNonAngular());
  EXPECT_EQ(octant.AlignKind(), 3);
  EXPECT_FALSE(octant.DegreeSign());
  above.Reset(view_);
  octant.Reset(view_);

  // Below the X axis: the angle up to it, clockwise, with the sign; the
  // indicator follows at the next display.
  above.SetValue(nullptr, 200 * kDeg);
  EXPECT_EQ(above.Direction(), 165);
  EXPECT_EQ(above.DisplayText(), "160.00 °");
  EXPECT_NEAR(above.WindowValue(), (360 - 200) * kDeg, 1e-5f);
  above.UpdateDisplay(nullptr);
  EXPECT_EQ(above.Edit().text(), "160.00 °");
  EXPECT_EQ(above.Indicator().GetBitmapId(), 165);
  ASSERT_TRUE(above.SetValueFromText(nullptr, above.Direction(), "160"));
  EXPECT_EQ(above.Expression(), "(-(160))");
  EXPECT_NEAR(above.Value(), 200 * kDeg, 1e-4f);

  // The octant kind folds as the plain angle prompt does; a snap keeps
  // its text as the expression the pick describes.
  octant.SetValue(nullptr, 46 * kDeg);
  EXPECT_EQ(octant.DisplayText(), "44.00");
  EXPECT_EQ(octant.Direction(), 159);
  octant.SetFromAngleSnap(30 * kDeg, "angle(L5)", 2);
  EXPECT_EQ(octant.GetShownText(), "垂直的 30.00");
  std::string status;
  octant.DescribeExpression(&status);
  EXPECT_EQ(octant.Expression(), "angle(L5)");
  // Free, it snaps with the angle prompts' word.
  octant.SetState(0);
  EXPECT_EQ(GetAppSnapFlags(), 0x701);
}

TEST_F(Prompts, OffsetsShowTheSizeAndTypeTheSign) {
  prompttool tool;
  start(tool);
  tool.hor.SetValue(nullptr, -25.0f);
  EXPECT_EQ(tool.hor.Direction(), 169);
  EXPECT_EQ(tool.hor.DisplayText().find('-'), std::string::npos);
  EXPECT_NE(tool.hor.DisplayText().find("25"), std::string::npos);
  ASSERT_TRUE(tool.hor.SetValueFromText(nullptr, tool.hor.Direction(), "30"));
  EXPECT_EQ(tool.hor.Expression(), "(-(30))");
  EXPECT_NEAR(tool.hor.Value(), -30.0f, 1e-5f);
  // The vertical one draws up with the opposite sign in the window.
  CVerPrompt ver;
  ver.SetValue(view_, 10.0f);
  EXPECT_EQ(ver.Direction(), 166);
  EXPECT_LT(ver.WindowValue(), 0.0f);
  EXPECT_EQ(ver.ApplyDirection(167, "4"), "(-(4))");
  // A length along a direction that goes the other way is typed negative.
  tool.len.SetFromPointsAlong(nullptr, CCoord(0, 0), CCoord(-10, 0), "0");
  EXPECT_EQ(tool.len.Direction(), 2);
  EXPECT_EQ(tool.len.ApplyDirection(0, "10"), "(-(10))");
  tool.len.SetFromPointsAlong(nullptr, CCoord(0, 0), CCoord(10, 0), "0");
  EXPECT_EQ(tool.len.Direction(), 1);
  tool.Stop();
}

TEST_F(Prompts, SnapsToItemPointsBuildExpressionsOfTheKind) {
  prompttool tool;
  start(tool);
  std::string status;
  tool.hor.BuildPickExpression("B", "I", &status);
  EXPECT_EQ(tool.hor.Expression(), "(xord(I)-xord(B))");
  EXPECT_EQ(status, "吸附到点");
  CVerPromptNew vnew;
  vnew.Reset(view_);
  vnew.BuildPickExpression("B", "I", &status);
  EXPECT_EQ(vnew.Expression(), "yord(I)");
  CScalePrompt scale;
  scale.SetBasePoint(CCoord(0, 0), "P0");
  scale.SetReferencePoint(CCoord(1, 0), "P1");
  scale.BuildPickExpression("B", "I", &status);
  EXPECT_EQ(scale.Expression(), "scale3pts(P0, P1, I)");
  CRadPrompt rad;
  rad.BuildPickExpression("B", "I", &status);
  EXPECT_EQ(rad.Expression(), "(dist(I,B))");
  tool.ang.BuildPickExpression("B", "I", &status);
  EXPECT_EQ(tool.ang.Expression(), "angle(B,(I))");

  // With the over/under length on in mode 1 and the text 3.
  app_->GetOverUnderSettings()->words.setwhole(2, 1);
  app_->GetOverUnderSettings()->words.setwhole(3, 1);
  app_->SetAppText("3");
  tool.len.SetDirection(0);
  tool.len.BuildPickExpression("B", "I", &status);
  EXPECT_EQ(tool.len.Expression(), "(dist(B,(I))+(3))");
  app_->GetOverUnderSettings()->words.setwhole(3, 2);
  tool.len.BuildPickExpression("B", "I", &status);
  EXPECT_EQ(tool.len.Expression(), "(dist(B,(I))-(3))");
  // Mode 3: under when the snap point lies at least as far out as the
  // mouse, over when the mouse is beyond it, wherever the snap took the
  // cursor.
  app_->GetOverUnderSettings()->words.setwhole(3, 3);
  tool.promptat(CCoord(0, 0));
  tool.snappedat(CCoord(10, 0), CCoord(12, 0));
  tool.len.BuildPickExpression("B", "I", &status);
  EXPECT_EQ(tool.len.Expression(), "(dist(B,(I))+(3))");
  tool.snappedat(CCoord(10, 0), CCoord(8, 0));
  tool.len.BuildPickExpression("B", "I", &status);
  EXPECT_EQ(tool.len.Expression(), "(dist(B,(I))-(3))");
  // Not for a tool the over/under length does not apply to.
  prompttool other(25601);
  qb::winpoint nowhere{0, 0};
  other.len.Create(nowhere, &other, nullptr);
  other.len.Reset(view_);
  other.len.BuildPickExpression("B", "I", &status);
  EXPECT_EQ(other.len.Expression(), "(dist(B,(I)))");
  app_->GetOverUnderSettings()->words.setwhole(2, 0);

  // A free prompt picked on an item point takes the kind's expression,
  // elsewhere the shown number.
  tool.picked(6, "END(L)");
  tool.len.SetState(0);
  EXPECT_EQ(tool.len.OnPick(view_, CCoord()), 1);
  EXPECT_EQ(tool.len.Expression(), "(dist((#x,#y),(END(L))))");
  tool.picked(7, "");
  tool.len.SetValue(nullptr, 5.0f);
  EXPECT_EQ(tool.len.OnPick(view_, CCoord()), 1);
  EXPECT_EQ(tool.len.Expression(), "(" + tool.len.DisplayText() + ")");
  tool.Stop();
}

TEST(AlignmentPoints, TheGuidesPointStandsForItsOrdinate) {
  const struct {
    const char* guide;
    const char* point;
  } cases[] = {
      {"CONX(END((:,2)))", "END((:,2))"},
      {"CONY(START((:,1)))", "START((:,1))"},
      {"CONX(30.000,40.000)", "(30.000,40.000)"},
      {"CONY(f(1,2))", "f(1,2)"},
      {"END((:,2))", "END((:,2))"},
      {"CONX(", "CONX("},
  };
  for (const auto& c : cases) EXPECT_EQ(AlignmentPointText(c.guide), c.point) << c.guide;
}

TEST_F(Prompts, OffsetsTakeTheOrdinateOfTheAutomaticAlignment) {
  prompttool tool;
  start(tool);
  zview_tag* core = view_->GetZView();
  ASSERT_NE(core, nullptr);
  ASSERT_TRUE(iAddDraftAssistGeom(core, nullptr, {30, 40}, "END((:,2))"));
  const zsize_tag window{0, 100, 0, 100};
  zsize_tag box{};
  ASSERT_GT(iGetAutoHorizVert(core, &window, &box), 0);
  // Relative to the base point, and alone without one: the point's
  // ordinate, never that of the construction line.
  ASSERT_TRUE(tool.AlignPromptHorizontal(&tool.hor, nullptr, 7, "(#x,#y)"));
  EXPECT_EQ(tool.hor.Expression(), "(xord(END((:,2)))-xord((#x,#y)))");
  CVerPromptNew ver;
  ver.Reset(view_);
  ASSERT_TRUE(tool.AlignPromptVertical(&ver, nullptr, 7, std::string()));
  EXPECT_EQ(ver.Expression(), "yord(END((:,2)))");
  // Not for a prompt that holds a value, nor after a point snap.
  EXPECT_FALSE(tool.AlignPromptHorizontal(&tool.hor, nullptr, 7, "(#x,#y)"));
  tool.hor.SetExpression(std::string());
  EXPECT_FALSE(tool.AlignPromptHorizontal(&tool.hor, nullptr, 5, "(#x,#y)"));
  EXPECT_FALSE(tool.AlignPromptHorizontal(&tool.hor, nullptr, 6, "(#x,#y)"));
  zitem* lines = iDeleteAutoHorizVert(core);
  idelitemlist(&lines);
  tool.Stop();
}

TEST_F(Prompts, GeometryPicksBuildTheirExpressions) {
  prompttool tool;
  start(tool);
  std::string status, e;
  tool.len.BuildDistanceExpression("T1", "T2", &status, &e);
  EXPECT_EQ(e, "distance(T1,T2)");
  tool.len.BuildPointAngleExpression("T1", "T2", &status, &e);
  EXPECT_EQ(e, "angle(T1,T2)");
  tool.len.BuildLineLengthExpression("L", true, &status, &e);
  EXPECT_EQ(e, "len(L)");
  tool.ang.BuildLineLengthExpression("L", true, &status, &e);
  EXPECT_EQ(e, "at(L)");
  tool.ang.BuildLineLengthExpression("L", false, &status, &e);
  EXPECT_EQ(e, "fin(L)");

  const zgeomline l1{10, -1, 0, 0, 10, 0, 0, 0, 0};
  const zgeomline l2{10, -1, 5, -5, 5, 5, 0, 0, 0};
  ASSERT_TRUE(tool.ang.BuildLinesAngleExpression(CCoord(8, 0), CCoord(5, 3), "L1", "L2", l1, l2, &status, &e));
  EXPECT_EQ(e, "(at(L2)-at(L1))");
  EXPECT_EQ(status, "使用两条线之间的角度");
  // The picks on the other sides swap the lines.
  ASSERT_TRUE(tool.ang.BuildLinesAngleExpression(CCoord(5, 3), CCoord(8, 0), "L1", "L2", l1, l2, &status, &e));
  EXPECT_EQ(e, "((at(L1)-at(L2))+180)");
  // Directions against each other add a half turn, in parentheses.
  const zgeomline l2down{10, -1, 5, 5, 5, -5, 0, 0, 0};
  ASSERT_TRUE(tool.ang.BuildLinesAngleExpression(CCoord(8, 0), CCoord(5, 3), "L1", "L2", l1, l2down, &status, &e));
  EXPECT_EQ(e, "((at(L2)-at(L1))+180)");
  const zgeomline parallel{10, -1, 0, 3, 10, 3, 0, 0, 0};
  EXPECT_FALSE(tool.ang.BuildLinesAngleExpression(CCoord(8, 0), CCoord(5, 3), "L1", "L2", l1, parallel, &status, &e));
  EXPECT_EQ(status, "线条没有交叉");

  // Through the picks: a line's direction for the angle prompt, then two
  // parallel lines, which give up and free the prompt again.
  tool.SetCurrentPrompt(&tool.ang);
  tool.ang.ResetDirection();
  tool.ang.SetState(2);
  EXPECT_EQ(tool.GetPickMode(), 1);
  tool.pickedline(CCoord(0, 0), CCoord(10, 0), "L");
  tool.at(CCoord(1, 0));
  EXPECT_EQ(tool.ang.OnPick(view_, CCoord(1, 0)), 0);
  EXPECT_EQ(tool.ang.State(), 1);
  EXPECT_EQ(tool.ang.Edit().text(), "at(L)");
  EXPECT_EQ(tool.GetPickMode(), 0);
  tool.ang.SetState(5);
  tool.pickedline(CCoord(0, 0), CCoord(10, 0), "L1");
  EXPECT_EQ(tool.ang.OnPick(view_, CCoord()), 0);
  EXPECT_EQ(tool.ang.State(), 6);
  tool.pickedline(CCoord(0, 3), CCoord(10, 3), "L2");
  EXPECT_EQ(tool.ang.OnPick(view_, CCoord()), 0);
  EXPECT_EQ(tool.ang.State(), 0);
  // Two points for a distance.
  tool.SetCurrentPrompt(&tool.len);
  tool.len.SetState(3);
  tool.picked(6, "T1");
  EXPECT_EQ(tool.len.OnPick(view_, CCoord()), 0);
  EXPECT_EQ(tool.len.State(), 4);
  tool.picked(6, "T2");
  EXPECT_EQ(tool.len.OnPick(view_, CCoord()), 0);
  EXPECT_EQ(tool.len.State(), 1);
  EXPECT_EQ(tool.len.Edit().text(), "distance(T1,T2)");
  tool.Stop();
}

// The keypad's measure buttons put the bound prompt into a geometry
// source; the last pick types the expression through the keypad into both
// edits and lets the button up; Esc on the keypad ends the measuring.
TEST_F(Prompts, TheKeypadsMeasureButtonsRunTheGeometrySources) {
  prompttool tool;
  start(tool);
  MAppPads* pads = GetAppPads();
  ASSERT_NE(pads, nullptr);
  CKeypad* keypad = pads->GetKeypad();
  tool.SetCurrentPrompt(&tool.ang);
  keypad->SetTargets(view_, &tool.ang, nullptr, 1);
  pads->ShowPadsAtCursor();
  ASSERT_EQ(keypad->GetPrompt(), &tool.ang);
  ASSERT_NE(pads->GetKeypadEdit(), nullptr);
  EXPECT_EQ(keypad->GetValueKind(), 1) << "an angle prompt's edit is of the angle kind";
  EXPECT_EQ(tool.ang.GetMeasureMode(), 0);

  // A line's absolute direction: the prompt is made absolute first.
  tool.ang.SetDirection(158);
  keypad->PressKey(5775);
  EXPECT_EQ(tool.ang.Direction(), 164);
  EXPECT_EQ(tool.ang.GetMeasureMode(), 2);
  EXPECT_EQ(tool.GetPickMode(), 1);
  EXPECT_EQ(keypad->MeasureButton(2).getcheck(), qb::kChecked);
  tool.pickedline(CCoord(0, 0), CCoord(10, 0), "L");
  tool.at(CCoord(1, 0));
  tool.ang.Edit().settext("30");
  EXPECT_EQ(tool.ang.OnPick(view_, CCoord(1, 0)), 0);
  EXPECT_EQ(tool.ang.State(), 1);
  EXPECT_EQ(tool.ang.GetMeasureMode(), 0);
  EXPECT_EQ(tool.ang.Edit().text(), "at(L)") << "in place of the typed text";
  EXPECT_EQ(keypad->KeypadEdit().text(), "at(L)");
  EXPECT_EQ(keypad->MeasureButton(2).getcheck(), qb::kUnchecked);
  EXPECT_EQ(tool.GetPickMode(), 0);

  // Two points' angle, given up on the keypad: the pick mode comes back.
  keypad->PressKey(5774);
  EXPECT_EQ(tool.ang.GetMeasureMode(), 10);
  EXPECT_EQ(tool.GetPickMode(), 1);
  keypad->oncancel();
  EXPECT_EQ(tool.ang.State(), 0);
  EXPECT_EQ(tool.GetPickMode(), 0);
  EXPECT_EQ(keypad->MeasureButton(3).getcheck(), qb::kUnchecked);

  // A length prompt's distance picks points, so the pick mode stays.
  tool.SetCurrentPrompt(&tool.len);
  keypad->SetTargets(view_, &tool.len, nullptr, 0);
  keypad->PressKey(5776);
  EXPECT_EQ(tool.len.GetMeasureMode(), 3);
  EXPECT_EQ(tool.GetPickMode(), 0);
  tool.len.SetMeasureMode(0);
  EXPECT_EQ(tool.len.State(), 0);
  pads->HidePads();
  tool.Stop();
}

// Selected while the current layer is locked, the tool's prompts leave
// the screen: nothing typed there could reach the drawing.
TEST_F(Prompts, ALockedLayerTakesThePromptsOfASelectedToolOffTheScreen) {
  prompttool tool;
  start(tool);
  tool.ShowPrompts(true);
  ASSERT_TRUE(tool.len.IsVisible());
  view_->GetToolMgr()->SetCurrentTool(&tool);
  uint8_t locked[120] = {};
  locked[0] = 1;
  ASSERT_GE(isetlockedlayers(view_->GetZDoc(), locked), 0);
  ASSERT_TRUE(view_->IsInputBlocked());
  view_->SelectTool(tool.GetId());
  EXPECT_EQ(view_->GetToolMgr()->GetCurrentTool(), &tool);
  for (CPrompt* p : tool.Prompts()) EXPECT_FALSE(p->IsVisible());
  locked[0] = 0;
  isetlockedlayers(view_->GetZDoc(), locked);
  view_->GetToolMgr()->SetCurrentTool(nullptr);
  tool.Stop();
  clearmsg();
}

// The frame's and the view's Esc find the prompt through the tool: a typed
// prompt takes the key and frees its value, the tool stays.
TEST_F(Prompts, AToolAnswersForItsCurrentPromptAndTheFramesEscFreesATypedOne) {
  prompttool tool;
  start(tool);
  tool.ShowPrompts(true);
  CTool* base = &tool;
  view_->GetToolMgr()->SetCurrentTool(&tool);
  tool.SetCurrentPrompt(&tool.ang);
  EXPECT_EQ(base->GetCurrentPrompt(), &tool.ang);
  int kind = -1;
  EXPECT_EQ(base->GetPromptEdit(&kind), &tool.ang.Edit());
  EXPECT_EQ(kind, 0);
  tool.ang.OnKey('5', 1, 0);
  ASSERT_EQ(tool.ang.State(), 1);
  EXPECT_EQ(base->GetPromptEdit(&kind), &tool.ang.Edit());
  EXPECT_EQ(kind, 1);
  CMainFrame* frame = app_->MainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->GetActiveChildView(), view_);
  frame->sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyAccelerator) << 16) | kCmdPromptEscape, 0);
  EXPECT_EQ(tool.ang.State(), 0);
  EXPECT_EQ(view_->GetToolMgr()->GetCurrentTool(), &tool);
  // The view's Esc leaves a typed prompt that has the focus its key: the
  // release frees the value, and the tool stays.
  tool.ang.OnKey('5', 1, 0);
  ASSERT_EQ(tool.ang.State(), 1);
  tool.ang.Edit().setfocus();
  ASSERT_EQ(qb::desk::getfocus(), tool.ang.Edit().handle());
  view_->OnEscapeCommand();
  EXPECT_EQ(view_->GetToolMgr()->GetCurrentTool(), &tool);
  EXPECT_EQ(tool.ang.State(), 1);
  tool.ang.Edit().sendmessage(qb::kMsgKeyUp, qb::kKeyEscape, 0);
  EXPECT_EQ(tool.ang.State(), 0);
  // A tool without prompts has none to give.
  CNullTool idle;
  EXPECT_EQ(idle.GetCurrentPrompt(), nullptr);
  EXPECT_EQ(idle.GetPromptEdit(&kind), nullptr);
  view_->GetToolMgr()->SetCurrentTool(nullptr);
  tool.Stop();
}

TEST_F(Prompts, TheKeypadCommandOpensOnTheCurrentPromptAndANewToolHidesThePads) {
  prompttool tool;
  start(tool);
  MAppPads* pads = GetAppPads();
  ASSERT_NE(pads, nullptr);
  tool.SetCurrentPrompt(&tool.ang);
  CTool* base = &tool;
  CKeypad* keypad = pads->GetKeypad();
  // Not for a prompt that is not on the screen.
  tool.ShowPrompts(false);
  base->OpenKeypad();
  EXPECT_FALSE(keypad->isvisible());
  EXPECT_EQ(tool.ang.State(), 0);
  tool.ShowPrompts(true);
  base->OpenKeypad();
  EXPECT_EQ(keypad->GetPrompt(), &tool.ang);
  EXPECT_EQ(tool.ang.State(), 1);
  EXPECT_TRUE(keypad->isvisible());
  tool.Stop();
  // A tool made anew for the view takes no pad bound to another's prompt.
  ASSERT_TRUE(view_->SelectTool(25521));
  EXPECT_FALSE(keypad->isvisible());
  EXPECT_EQ(keypad->GetPrompt(), nullptr);
}

TEST_F(Prompts, ATextThatDoesNotEvaluateIsReportedOnceAndStaysForCorrection) {
  prompttool tool;
  start(tool);
  tool.len.OnKey('1', 1, 0);
  tool.len.Edit().settext("1/0");
  EXPECT_EQ(tool.len.OnPick(view_, CCoord()), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("1/0"), std::string::npos);
  EXPECT_TRUE(tool.len.Expression().empty());
  EXPECT_EQ(tool.len.State(), 1);
  int a = -1, b = -1;
  tool.len.Edit().getsel(&a, &b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 3);
  // Accepted through the tool, the action is not tried.
  boxes_.clear();
  tool.len.OnKey(qb::kKeyReturn, 1, 0);
  EXPECT_EQ(tool.executed, 0);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(tool.CurrentPromptOrNull(), &tool.len);

  // An arc radius that must be positive waits for another.
  CArcRadPrompt arc;
  qb::winpoint pos{0, 40};
  ASSERT_TRUE(arc.Create(pos, &tool, view_));
  arc.Reset(view_);
  arc.AllowNegative(false);
  arc.OnKey('5', 1, 0);
  arc.Edit().settext("-5");
  boxes_.clear();
  EXPECT_EQ(arc.OnPick(view_, CCoord()), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(arc.Expression(), "-5");
  // A radius it takes goes into the view's trace of typed values, as the
  // other prompts' do.
  view_->SetShowToolIds(true);
  arc.Edit().settext("7");
  EXPECT_EQ(arc.OnPick(view_, CCoord()), 1);
  EXPECT_NE(view_->TypedValueTrace().find("7.000"), std::string::npos) << view_->TypedValueTrace();
  view_->SetShowToolIds(false);
  tool.Stop();
}

TEST_F(Prompts, TheSectionPreludeMakesTheWorkSectionsWhenMissing) {
  prompttool tool;
  start(tool);
  int failed = -1;
  EXPECT_EQ(view_->EvaluateReal("secexists(u)", &failed), 0.0f);
  EXPECT_EQ(tool.PrepareSections(), 0);
  // u was made where the work goes on and u1 inside it.
  view_->RunCommand("old :", nullptr);
  failed = -1;
  EXPECT_EQ(view_->EvaluateReal("secexists(u)", &failed), 1.0f);
  EXPECT_EQ(failed, 0);
  view_->RunCommand("old :u", nullptr);
  EXPECT_EQ(view_->EvaluateReal("secexists(u1)", &failed), 1.0f);
  tool.Stop();
}

}  // namespace
