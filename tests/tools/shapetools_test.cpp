// The rectangle, circle and ellipse tools: their texts and checks, and the
// tools taking a start click and typed values in a design view.
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QStyle>

#include <cmath>

#include "tests/tools/toolsfixture.h"
#include "tools/shapetools.h"
#include "app/kmapp.h"
#include "core/lang/message.h"
#include "iface/draftaids.h"
#include "iface/overlays.h"
#include "platform/qt/hooks.h"
#include "platform/qt/qtdc.h"
#include "ui/common/util/mfglayers.h"

namespace {

TEST(ShapeTexts, RectangleCircleAndEllipseForms) {
  EXPECT_EQ(RectByText("20", "10", ""), "rect by 20 10");
  EXPECT_EQ(RectByText("20", "10", "2"), "rect by 20 10 BLEND 2");
  EXPECT_EQ(RectFromLineText("(:,1)", false, "", "-", "(5)"), "rectangle (:,1) offset -(5)");
  EXPECT_EQ(RectFromLineText("(:,1)", true, "END((:,2))", "-", "(5)"), "rectangle (:,1) through END((:,2))");
  EXPECT_EQ(CircleText("(#x,#y)", "(10)"), "cen (#x,#y) radius (10) cp");
  EXPECT_EQ(CircleText("(#x,#y)", "(0)"), "cen (#x,#y) radius (0) cp");

  EllipseInput in;
  in.centre = "(#x,#y)";
  in.width = "(20)";
  in.height = "(10)";
  in.steps = 16;
  EXPECT_EQ(EllipseText(in), "ELLIPSE FROM (#x,#y) BY (20) (10) STEP 16");
  in.widthdoubled = true;
  EXPECT_EQ(EllipseText(in), "ELLIPSE FROM (#x,#y) BY 2*((20)) (10) STEP 16");
  in.widthdoubled = false;
  in.height.clear();
  in.angle = "30";
  EXPECT_EQ(EllipseText(in), "ELLIPSE FROM (#x,#y) BY (20) (20)*sin(30) STEP 16");
  in.major = 2;
  EXPECT_EQ(EllipseText(in), "ELLIPSE FROM (#x,#y) BY (20) (20)/sin(30) STEP 16");
  in.width.clear();
  in.height = "(8)";
  EXPECT_EQ(EllipseText(in), "ELLIPSE FROM (#x,#y) BY (8)*sin(30) (8) STEP 16");
}

TEST(ShapeTexts, BlendChecksSignAndEllipseGeometry) {
  struct row {
    float blend, h, v;
    uint32_t want;
  } rows[] = {
      {0.0f, 20.0f, 10.0f, 0},      {5.0f, 20.0f, 10.0f, 0},   {5.002f, 20.0f, -10.0f, 0},
      {5.1f, 20.0f, 10.0f, 18494},  {-1.0f, 20.0f, 10.0f, 22125},
  };
  for (const row& r : rows) EXPECT_EQ(RectBlendCheck(r.blend, r.h, r.v), r.want) << r.blend;
  // On the line or left of it: "-".
  EXPECT_EQ(RectOffsetSign(CCoord(10, 0), CCoord(0, 0), CCoord(5, 0)), "-");
  EXPECT_EQ(RectOffsetSign(CCoord(10, 0), CCoord(0, 0), CCoord(5, 3)), "-");
  EXPECT_EQ(RectOffsetSign(CCoord(10, 0), CCoord(0, 0), CCoord(5, -3)), "+");

  float a = 0.0f;
  ASSERT_TRUE(EllipseViewAngle(10.0f, 10.0f, &a));
  EXPECT_NEAR(a, 1.5707964f, 1e-5f);
  ASSERT_TRUE(EllipseViewAngle(-20.0f, 10.0f, &a));
  EXPECT_NEAR(a, 0.5235988f, 1e-5f);
  EXPECT_FALSE(EllipseViewAngle(0.0f, 0.0f, &a));
  for (float b : {0.0f, 0.5f, 3.0f, 50.0f, 500.0f}) {
    const int n = EllipseStepCount(100.0f, b);
    EXPECT_GE(n, 4) << b;
    EXPECT_EQ(n % 4, 0) << b;
  }
  EXPECT_EQ(EllipseStepCount(0.0f, 0.0f), 4);
}

class ShapeTools : public TrimToolsBase {
 protected:
  CShapeTool* tool() { return dynamic_cast<CShapeTool*>(current()); }
  // The first click: the start point of the shape.
  void startat(float x, float y) {
    clickat(x, y);
    ASSERT_NE(tool(), nullptr);
    ASSERT_TRUE(tool()->HasStart());
  }
};

TEST_F(ShapeTools, RectangleByTypedOffsetsNeedsBoth) {
  lines({"FROM 0,0 TO 100,100"});
  ASSERT_TRUE(RunFrameCommand(25536));
  auto* rect = dynamic_cast<CRectHVTool*>(current());
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(pane(0), "点击设置起始点");
  startat(10.0f, 10.0f);
  rect->TypeValue(&rect->Horizontal(), "20");
  EXPECT_TRUE(runs("loggeom 'rect by").empty());
  rect->TypeValue(&rect->Vertical(), "10");
  const auto made = runs("loggeom 'rect by ");
  ASSERT_EQ(made.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(rect->LastCommand(), "rect by (20) (10)");
  EXPECT_EQ(made[0].rfind("loggeom 'rect by (20", 0), 0u) << made[0];
  // Made as new items with the current attributes, and the core took it.
  EXPECT_NE(made[0].find(" ITEMREF (:U1,1)"), std::string::npos) << made[0];
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  // The next rectangle would start at the core's current point; Esc makes
  // the tool anew to click another start.
  EXPECT_TRUE(rect->HasStart());
  key(qb::kKeyEscape);
  rect = dynamic_cast<CRectHVTool*>(current());
  ASSERT_NE(rect, nullptr);
  EXPECT_FALSE(rect->HasStart());

  // A blend too large for the rectangle is refused with its message.
  ran_.clear();
  startat(50.0f, 50.0f);
  rect->Blend().SetValue(rect->Window(), 6.0f);
  rect->Blend().SetExpression("6");
  rect->TypeValue(&rect->Horizontal(), "20");
  rect->TypeValue(&rect->Vertical(), "10");
  EXPECT_TRUE(runs("loggeom 'rect by").empty());
  EXPECT_EQ(pane(1), "矩形太小以至于不适合混合");
  // Half the shorter side fits, and the band shows the blended corners.
  rect->Blend().SetValue(rect->Window(), 5.0f);
  rect->Blend().SetExpression("5");
  auto count = [&] {
    int n = 0;
    for (const zitem* i = rect->Preview(); i != nullptr; i = i->next) ++n;
    return n;
  };
  moveat(60.0f, 60.0f);
  EXPECT_EQ(count(), 8);
  rect->Blend().SetValue(rect->Window(), 0.0f);
  moveat(61.0f, 60.0f);
  EXPECT_EQ(count(), 4);
  rect->Blend().SetValue(rect->Window(), 5.0f);
  EXPECT_TRUE(rect->ExecuteCommand());
  EXPECT_EQ(rect->LastCommand(), "rect by (20) (10) BLEND 5");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(ShapeTools, CircleByCentreAndTypedRadius) {
  lines({"FROM 0,0 TO 100,100"});
  ASSERT_TRUE(RunFrameCommand(25534));
  auto* circle = dynamic_cast<CCircleRadTool*>(current());
  ASSERT_NE(circle, nullptr);
  startat(40.0f, 40.0f);
  // The band follows the cursor before the radius is typed.
  moveat(50.0f, 40.0f);
  EXPECT_NEAR(circle->Radius().Value(), 10.0f * view_->GetUnitScale(), 0.5f);
  circle->TypeValue(&circle->Radius(), "10");
  EXPECT_EQ(circle->LastCommand(), "cen (#x,#y) radius (10) cp");
  ASSERT_EQ(runs("loggeom 'cen (#x,#y) radius (10").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  int failed = 0;
  EXPECT_NEAR(view_->EvaluateReal("RADIUS((:U1,1))", &failed), 10.0f, 0.01f);
  EXPECT_EQ(failed, 0);
  // A radius of 0 is still sent; the core decides.
  key(qb::kKeyEscape);
  circle = dynamic_cast<CCircleRadTool*>(current());
  ASSERT_NE(circle, nullptr);
  startat(60.0f, 60.0f);
  circle->TypeValue(&circle->Radius(), "0");
  EXPECT_EQ(circle->LastCommand(), "cen (#x,#y) radius (0) cp");
}

TEST_F(ShapeTools, TheCircleBandTakesTheRadiusRoundedToTheSnapLength) {
  lines({"FROM 0,0 TO 100,100"});
  ASSERT_TRUE(RunFrameCommand(25534));
  auto* circle = dynamic_cast<CCircleRadTool*>(current());
  ASSERT_NE(circle, nullptr);
  startat(40.0f, 40.0f);
  const float step = circle->GetSnapLength();
  ASSERT_GT(step, 0.0f) << "the snap options give a snap length";
  // Two pixels beyond a whole number of steps: within the tolerance.
  const CCoord c = view_->WorldToDevice(CCoord(40.0f, 40.0f));
  const float steps = std::ceil(view_->DeviceToWorldLength(60.0f) / step);
  const int px = static_cast<int>(std::lround(c.x + view_->WorldToDeviceLength(steps * step))) + 2;
  move(px, static_cast<int>(std::lround(c.y)));
  EXPECT_NEAR(circle->Radius().Value(), steps * step, 0.001f);
}

TEST_F(ShapeTools, TheRectangleBandRoundsTheDraggedOffsetOnly) {
  lines({"FROM 0,0 TO 100,100"});
  ASSERT_TRUE(RunFrameCommand(25536));
  auto* rect = dynamic_cast<CRectHVTool*>(current());
  ASSERT_NE(rect, nullptr);
  startat(10.0f, 10.0f);
  const float step = rect->GetSnapLength();
  ASSERT_GT(step, 0.0f) << "the snap options give a snap length";
  const CCoord c = view_->WorldToDevice(CCoord(10.0f, 10.0f));
  const float steps = std::ceil(view_->DeviceToWorldLength(60.0f) / step);
  const int px = static_cast<int>(std::lround(c.x + view_->WorldToDeviceLength(steps * step))) + 2;
  const int py = static_cast<int>(std::lround(c.y)) - 37;
  move(px, py);
  // The width (current) is rounded; the height follows the cursor.
  EXPECT_NEAR(rect->Horizontal().Value(), steps * step, 0.001f);
  EXPECT_NEAR(rect->Corner().y, view_->DeviceToWorld(CCoord(static_cast<float>(px), static_cast<float>(py))).y, 0.001f);
}

// The rectangle from a line: the dragged distance across the line takes
// the snap length, and the far side of the band lies at it.
TEST_F(ShapeTools, TheRectangleFromALineRoundsTheDistanceAcrossTheLine) {
  lines({"FROM 0,0 TO 100,0"});
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* rect = dynamic_cast<CRectFLTool*>(current());
  ASSERT_NE(rect, nullptr);
  clickat(50.0f, 0.0f);
  ASSERT_EQ(rect->Step(), 1);
  const float step = rect->GetSnapLength();
  ASSERT_GT(step, 0.0f) << "the snap options give a snap length";
  const CCoord c = view_->WorldToDevice(CCoord(50.0f, 0.0f));
  const float steps = std::ceil(view_->DeviceToWorldLength(60.0f) / step);
  const int py = static_cast<int>(std::lround(c.y - view_->WorldToDeviceLength(steps * step))) - 2;
  move(static_cast<int>(std::lround(c.x)), py);
  EXPECT_NEAR(rect->Offset().Value(), steps * step, 0.001f);
  CCoord a, b;
  ASSERT_TRUE(rect->BandCorners(&a, &b));
  EXPECT_NEAR(a.y, steps * step, 0.001f);
  EXPECT_NEAR(b.y, steps * step, 0.001f);
}

// The band's far side runs on beyond its corners as a guide parallel to
// the picked line; nothing of the band lies beyond the line's own ends.
TEST_F(ShapeTools, TheRectangleFromALineDrawsAGuideThroughItsFarCorners) {
  // Room in the view on both sides of the line.
  lines({"FROM 0,0 TO 100,0", "FROM -100,-60 TO -100,60", "FROM 200,-60 TO 200,60"});
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* rect = dynamic_cast<CRectFLTool*>(current());
  ASSERT_NE(rect, nullptr);
  clickat(50.0f, 0.0f);
  ASSERT_EQ(rect->Step(), 1);
  moveat(50.0f, 20.0f);
  CCoord a, b;
  ASSERT_TRUE(rect->BandCorners(&a, &b));
  const qb::winrect client = view_->clientrect();
  qb::desk::QtDC dc(client.width(), client.height(), 0);
  rect->DrawRubberBand(&dc);
  const QImage image = dc.image();
  auto lit = [&](CCoord world, int dx) {
    const CCoord d = view_->WorldToDevice(world);
    const int y = static_cast<int>(std::lround(d.y));
    int n = 0;
    // A dotted line: some of a dozen pixels along it are drawn.
    for (int k = 0; k < 12; ++k) {
      const int x = static_cast<int>(std::lround(d.x)) + dx * (6 + k);
      if (x >= 0 && x < image.width() && y >= 0 && y < image.height() && (image.pixel(x, y) & 0xFFFFFF) != 0) ++n;
    }
    return n;
  };
  const CCoord left = a.x < b.x ? a : b, right = a.x < b.x ? b : a;
  EXPECT_GT(lit(right, 1), 0) << "beyond the far corner on the right";
  EXPECT_GT(lit(left, -1), 0) << "beyond the far corner on the left";
  EXPECT_EQ(lit(CCoord(100.0f, 0.0f), 1), 0) << "the picked line's side has no guide";
}

TEST_F(ShapeTools, EllipseByTypedWidthAndHeight) {
  lines({"FROM 0,0 TO 100,100"});
  ASSERT_TRUE(RunFrameCommand(25535));
  auto* ellipse = dynamic_cast<CEllipseTool*>(current());
  ASSERT_NE(ellipse, nullptr);
  startat(50.0f, 50.0f);
  ellipse->TypeValue(&ellipse->Width(), "40");
  EXPECT_TRUE(ellipse->LastCommand().empty());
  ellipse->TypeValue(&ellipse->Height(), "20");
  const std::string& c = ellipse->LastCommand();
  ASSERT_EQ(c.rfind("ELLIPSE FROM (#x,#y) BY (40) (20) STEP ", 0), 0u) << c;
  const int steps = std::atoi(c.substr(c.rfind(' ') + 1).c_str());
  EXPECT_GE(steps, 4);
  EXPECT_EQ(steps % 4, 0);
  EXPECT_EQ(runs("loggeom 'ELLIPSE FROM ").size(), 1u);
}

TEST_F(ShapeTools, RectangleFromALineByOffsetAndItsDoubleLineStep) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,50 TO 100,60"});
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* rect = dynamic_cast<CRectFLTool*>(current());
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->Step(), 0);
  EXPECT_EQ(pane(0), "选择线");
  clickat(50.0f, 0.0f);
  ASSERT_EQ(rect->Step(), 1);
  EXPECT_EQ(rect->LineText(), "(:,1)");
  EXPECT_EQ(pane(0), "选择线或拖动矩形");
  // The cursor above the line: the rectangle goes to its left.
  moveat(50.0f, 20.0f);
  rect->TypeValue(&rect->Offset(), "5");
  EXPECT_EQ(rect->LastCommand().rfind("rectangle (:,1) offset -(5", 0), 0u) << rect->LastCommand();
  EXPECT_EQ(runs("loggeom 'rectangle (:,1) offset -5").size(), 1u);
  EXPECT_EQ(rect->Step(), 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // Crease types wanted, but no holes are formed by the design's lines:
  // no line changes its type.
  RectSettings().usecrease = 1;
  ran_.clear();
  clickat(50.0f, 55.0f);
  moveat(50.0f, 80.0f);
  rect->TypeValue(&rect->Offset(), "5");
  RectSettings().usecrease = 0;
  EXPECT_EQ(runs("loggeom 'rectangle (:,2) offset ").size(), 1u);
  EXPECT_TRUE(runs("loggeom 'cha ").empty());

  // Double lines prevented: the knife's overlap step runs after the
  // rectangle, and the steps after it follow.
  RectSettings().preventdouble = 1;
  ran_.clear();
  clickat(50.0f, 55.0f);
  moveat(50.0f, 30.0f);
  rect->TypeValue(&rect->Offset(), "5");
  RectSettings().preventdouble = 0;
  EXPECT_EQ(rect->LastCommand(), "rectangle (:,2) offset +(5)");
  EXPECT_EQ(runs("loggeom 'rectangle (:,2) offset 5").size(), 1u) << (ran_.empty() ? "" : ran_.front());
  EXPECT_EQ(runs("loggeom 'oknife sec :'").size(), 1u);
  EXPECT_EQ(runs("loggeom 'old ^'").size(), 1u);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Crease types wanted and the rectangle drawn inside a hole of cut lines:
// the picked line, inside the hole, takes the chosen crease type, and no
// more than it and the far side change.
TEST_F(ShapeTools, RectangleFromALineInsideAHoleTakesTheCreaseType) {
  lines({"FROM -100,-100 TO 200,-100 type 1", "FROM 200,-100 TO 200,200 type 1", "FROM 200,200 TO -100,200 type 1",
         "FROM -100,200 TO -100,-100 type 1", "FROM 0,0 TO 100,0 type 2"});
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* rect = dynamic_cast<CRectFLTool*>(current());
  ASSERT_NE(rect, nullptr);
  clickat(50.0f, 0.0f);
  ASSERT_EQ(rect->Step(), 1);
  const std::string picked = rect->LineText();
  RectSettings().usecrease = 1;
  RectSettings().creasetype = 4;
  ran_.clear();
  moveat(50.0f, 20.0f);
  rect->TypeValue(&rect->Offset(), "30");
  RectSettings().usecrease = 0;
  RectSettings().creasetype = 2;
  std::string all;
  for (const std::string& r : ran_) all += r + "\n";
  ASSERT_EQ(runs("loggeom 'rectangle " + picked + " offset ").size(), 1u) << all;
  const auto changed = runs("loggeom 'cha ");
  EXPECT_FALSE(changed.empty()) << all;
  EXPECT_LE(changed.size(), 2u) << all;
  EXPECT_EQ(runs("loggeom 'cha " + picked + " to type 4'").size(), 1u) << all;
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A picked line whose type the current layer does not take asks about the
// layer first; declined, the tool waits for another line.
TEST_F(ShapeTools, RectanglesAskForTheGuidesTheirValueCanUse) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,10 TO 0,90", "FROM 20,20 TO 80,80"});
  ASSERT_TRUE(RunFrameCommand(25536));
  auto* hv = dynamic_cast<CRectHVTool*>(current());
  ASSERT_NE(hv, nullptr);
  startat(50.0f, 50.0f);
  moveat(55.0f, 55.0f);
  EXPECT_EQ(hv->GetAlignMode(), 1024);
  hv->SetCurrentPrompt(&hv->Vertical());
  moveat(56.0f, 55.0f);
  EXPECT_EQ(hv->GetAlignMode(), 512);

  ASSERT_TRUE(RunFrameCommand(25535));
  auto* ellipse = dynamic_cast<CEllipseTool*>(current());
  ASSERT_NE(ellipse, nullptr);
  startat(50.0f, 50.0f);
  const std::pair<CPrompt*, int> prompts[] = {
      {&ellipse->Width(), 1024}, {&ellipse->Height(), 512}, {&ellipse->Angle(), 1536}};
  float x = 55.0f;
  for (const auto& [prompt, mode] : prompts) {
    ellipse->SetCurrentPrompt(prompt);
    moveat(x += 1.0f, 57.0f);
    EXPECT_EQ(ellipse->GetAlignMode(), mode) << prompt->GetLabelId();
  }

  ASSERT_TRUE(RunFrameCommand(25537));
  auto* fl = dynamic_cast<CRectFLTool*>(current());
  ASSERT_NE(fl, nullptr);
  moveat(90.0f, 40.0f);
  EXPECT_EQ(fl->GetAlignMode(), 1536) << "no line yet";
  const struct {
    float x, y;
    int mode;
  } cases[] = {{50.0f, 0.0f, 512}, {0.0f, 50.0f, 1024}, {50.0f, 50.0f, 1536}};
  for (const auto& c : cases) {
    fl->Restart();
    clickat(c.x, c.y);
    ASSERT_EQ(fl->Step(), 1) << c.x << "," << c.y;
    moveat(c.x + 7.0f, c.y + 3.0f);
    EXPECT_EQ(fl->GetAlignMode(), c.mode) << c.x << "," << c.y;
  }
}

TEST_F(ShapeTools, RectangleFromALineAsksAboutALayerThatRefusesTheLinesType) {
  lines({"FROM 0,0 TO 100,0"});
  zdoc_tag* doc = view_->GetZDoc();
  const int varnish = icreateoverlay(doc, view_->GetZView(), "Varnish", 10, 0);
  clearmsg();
  ASSERT_GT(varnish, 0);
  std::vector<uint32_t> dialogs;
  qb::desk::setmodalhook([&dialogs](qb::desk::Dialog& d) {
    dialogs.push_back(d.templateid());
    d.oncancel();
    return qb::kAnswerCancel;
  });
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* rect = dynamic_cast<CRectFLTool*>(current());
  ASSERT_NE(rect, nullptr);
  // Switched after the tool's own layer check, which would have gone back
  // to a drawing layer.
  SetCurrentLayerVar(doc, varnish);
  dialogs.clear();
  clickat(50.0f, 0.0f);
  qb::desk::setmodalhook(nullptr);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0], 12240u);
  EXPECT_EQ(rect->Step(), 0);
  // Without the warnings the line is taken at once.
  GetKMApp()->SetLayerWarningOn(false);
  clickat(50.0f, 0.0f);
  GetKMApp()->SetLayerWarningOn(true);
  EXPECT_EQ(rect->Step(), 1);
}

// Every new shape goes on a drawing layer: on a layer of another kind,
// each shape tool offers to switch back before its next shape; each sets
// the pick mask of its first pick.
TEST_F(ShapeTools, ShapeToolsStartOnADrawingLayer) {
  lines({"FROM 0,0 TO 100,0"});
  zdoc_tag* doc = view_->GetZDoc();
  const int varnish = icreateoverlay(doc, view_->GetZView(), "Varnish", 10, 0);
  clearmsg();
  ASSERT_GT(varnish, 0);
  int failed = 0;
  for (int id : {25536, 25537, 25534, 25535}) {
    SetAppSnapFlags(0);
    ASSERT_TRUE(RunFrameCommand(id)) << id;
    auto* tool = dynamic_cast<CDragPromptTool*>(current());
    ASSERT_NE(tool, nullptr) << id;
    EXPECT_EQ(GetAppSnapFlags(), id == 25537 ? 0x8000 : 0x700) << id;
    // The layer changed under the running tool: its next shape asks.
    SetCurrentLayerVar(doc, varnish);
    boxes_.clear();
    tool->Restart();
    EXPECT_EQ(boxes_.size(), 1u) << id;
    EXPECT_NE(static_cast<int>(std::lround(view_->EvaluateReal("CUROL", &failed))), varnish) << id;
    ASSERT_TRUE(RunFrameCommand(25569));
  }
}

// The strip of the rectangle from a line: two options and the crease
// type, each change kept in the application's settings; the typed variant
// keeps the strip out of sight.
TEST_F(ShapeTools, RectangleFromALineStripKeepsItsOptionsInTheSettings) {
  RectSettings() = RectLineSettings{};
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* rect = dynamic_cast<CRectFLTool*>(current());
  ASSERT_NE(rect, nullptr);
  CRectFLToolCtrl& bar = rect->Controls();
  ASSERT_TRUE(bar.exists());
  EXPECT_FALSE(bar.isvisible());
  EXPECT_EQ(bar.PreventDouble().text(), "防止重线");
  EXPECT_EQ(bar.UseCrease().text(), "使用折痕类型");
  ASSERT_NE(bar.getdlgitem(CRectFLToolCtrl::kTypeLabelId), nullptr);
  EXPECT_EQ(bar.getdlgitem(CRectFLToolCtrl::kTypeLabelId)->text(), "类型:");
  CLineTypeComboBox& types = bar.Types();
  ASSERT_EQ(types.getcount(), 7);
  std::vector<int> codes;
  for (int i = 0; i < types.getcount(); ++i) codes.push_back(types.CodeAt(i));
  EXPECT_EQ(codes, (std::vector<int>{2, 4, 8, 9, 16, 223, 224}));
  // A type without a rule-type name shows its number after "类型".
  for (int i = 0; i < types.getcount(); ++i) {
    const std::string text = types.getlbtext(i);
    EXPECT_FALSE(text.empty()) << i;
    if (text.rfind("类型", 0) == 0) { EXPECT_EQ(text, "类型 " + std::to_string(codes[i])); }
  }
  EXPECT_EQ(types.CodeAt(types.getcursel()), 2);
  EXPECT_FALSE(types.isenabled()) << "the crease type is not in use";
  EXPECT_EQ(bar.PreventDouble().getcheck(), qb::kUnchecked);

  auto click = [&bar](qb::desk::Button& box) {
    box.setcheck(box.getcheck() == qb::kChecked ? qb::kUnchecked : qb::kChecked);
    bar.sendmessage(qb::kMsgCommand, box.dlgctrlid() | (qb::kNotifyButtonClicked << 16), 0);
  };
  click(bar.UseCrease());
  EXPECT_EQ(RectSettings().usecrease, 1);
  EXPECT_TRUE(types.isenabled());
  types.setcursel(3);
  bar.sendmessage(qb::kMsgCommand, CRectFLToolCtrl::kTypesId | (qb::kNotifyComboSelChange << 16), 0);
  EXPECT_EQ(RectSettings().creasetype, 9);
  click(bar.PreventDouble());
  EXPECT_EQ(RectSettings().preventdouble, 1);
  click(bar.UseCrease());
  EXPECT_EQ(RectSettings().usecrease, 0);
  EXPECT_FALSE(types.isenabled());

  // A new tool starts from the settings.
  ASSERT_TRUE(RunFrameCommand(25569));
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* again = dynamic_cast<CRectFLTool*>(current());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Controls().PreventDouble().getcheck(), qb::kChecked);
  EXPECT_EQ(again->Controls().Types().CodeAt(again->Controls().Types().getcursel()), 9);
  clickat(10.0f, 10.0f);
  EXPECT_FALSE(again->Controls().isvisible());
  RectSettings() = RectLineSettings{};
}

TEST_F(ShapeTools, AnEllipseAngleDraggedAgainstATypedWidthGivesTheHeight) {
  lines({"FROM 0,0 TO 100,100"});
  ASSERT_TRUE(RunFrameCommand(25535));
  auto* ellipse = dynamic_cast<CEllipseTool*>(current());
  ASSERT_NE(ellipse, nullptr);
  startat(50.0f, 50.0f);
  ellipse->TypeValue(&ellipse->Width(), "40");
  ellipse->SetCurrentPrompt(&ellipse->Angle());
  moveat(60.0f, 57.0f);
  const float a = ellipse->Angle().Value();
  const float step = ellipse->GetSnapAngle() * 3.14159265f / 180.0f;
  ASSERT_GT(step, 0.0f) << "the snap options give an angle step";
  // The angle is a whole number of steps and the height follows it.
  EXPECT_NEAR(std::remainder(a, step), 0.0f, 1e-4f) << a;
  EXPECT_NEAR(std::fabs(ellipse->Height().Value()), 40.0f * view_->GetUnitScale() * std::sin(a), 0.01f);
}

// With neither extent held, the angle snaps only when the cursor lies near
// a box of a whole number of steps; the corner then sits on the cursor's
// line through the centre.
TEST_F(ShapeTools, AnEllipseAngleDraggedAloneSnapsNearAStepOnly) {
  lines({"FROM 0,0 TO 100,100"});
  ASSERT_TRUE(RunFrameCommand(25535));
  auto* ellipse = dynamic_cast<CEllipseTool*>(current());
  ASSERT_NE(ellipse, nullptr);
  const float cx = 10.0f, cy = 60.0f, reach = 80.0f;
  startat(cx, cy);
  ellipse->SetCurrentPrompt(&ellipse->Angle());
  const float step = ellipse->GetSnapAngle() * 3.14159265f / 180.0f;
  ASSERT_GT(step, 0.0f) << "the snap options give an angle step";
  const float target = step * std::max(1.0f, std::round(0.2f / step));
  ASSERT_LT(target + step, 1.0f);
  const float tolerance = ellipse->SnapTolerance();
  ASSERT_GT(reach * (std::sin(target + step / 2.0f) - std::sin(target)), 2.0f * tolerance)
      << "half a step away lies beyond the tolerance";

  moveat(cx + reach, cy + reach * std::sin(target));
  float a = ellipse->Angle().Value();
  EXPECT_NEAR(a, target, 1e-4f);
  const float w = ellipse->Width().Value(), h = ellipse->Height().Value();
  EXPECT_NEAR(std::fabs(h) / std::fabs(w), std::sin(target), 1e-3f);
  const CCoord cursor = ellipse->WorldPoint(), start = ellipse->StartPoint();
  EXPECT_LT(std::hypot(start.x + w / 2.0f - cursor.x, start.y + h / 2.0f - cursor.y), tolerance);

  // Half a step off: the box follows the cursor as it stands. The tool
  // starts again where the core's current point is, the first start: a
  // click now would give the width.
  ellipse->Restart();
  ASSERT_TRUE(ellipse->HasStart());
  EXPECT_LT(std::hypot(ellipse->StartPoint().x - cx, ellipse->StartPoint().y - cy), tolerance);
  ellipse->SetCurrentPrompt(&ellipse->Angle());
  moveat(cx + reach, cy + reach * std::sin(target + step / 2.0f));
  const CCoord free = ellipse->WorldPoint(), centre = ellipse->StartPoint();
  a = ellipse->Angle().Value();
  EXPECT_GT(std::fabs(std::remainder(a, step)), step / 4.0f) << a;
  EXPECT_NEAR(ellipse->Width().Value(), 2.0f * (free.x - centre.x), 1e-3f);
  EXPECT_NEAR(ellipse->Height().Value(), 2.0f * (free.y - centre.y), 1e-3f);
}

TEST_F(ShapeTools, EllipseWidthPickedOnAPointIsDoubled) {
  // The centre and the width's point are line ends, where clicks snap.
  lines({"FROM 50,50 TO 50,40", "FROM 80,50 TO 80,60", "FROM 0,0 TO 100,100"});
  ASSERT_TRUE(RunFrameCommand(25535));
  auto* ellipse = dynamic_cast<CEllipseTool*>(current());
  ASSERT_NE(ellipse, nullptr);
  startat(50.0f, 50.0f);
  clickat(80.0f, 50.0f);
  ASSERT_TRUE(ellipse->Width().HasExpression());
  ellipse->TypeValue(&ellipse->Height(), "20");
  const std::string& c = ellipse->LastCommand();
  ASSERT_EQ(c.rfind("ELLIPSE FROM (#x,#y) BY 2*(", 0), 0u) << c;
  EXPECT_NE(c.find(") (20) STEP "), std::string::npos) << c;
}

TEST_F(ShapeTools, RectangleFromALineThroughASnappedPoint) {
  lines({"FROM 0,0 TO 100,0", "FROM 40,30 TO 40,40"});
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* rect = dynamic_cast<CRectFLTool*>(current());
  ASSERT_NE(rect, nullptr);
  clickat(70.0f, 0.0f);
  ASSERT_EQ(rect->Step(), 1);
  clickat(40.0f, 30.0f);
  EXPECT_EQ(rect->LastCommand().rfind("rectangle (:,1) through ", 0), 0u) << rect->LastCommand();
  EXPECT_EQ(runs("loggeom 'rectangle (:,1) through ").size(), 1u);
  EXPECT_EQ(rect->Step(), 0);
}

// A click lined up with a point across an upright line (above or below a
// level one) passes the rectangle through that point; an oblique line
// takes no guide.
TEST_F(ShapeTools, RectangleFromALineThroughAPointItsClickLinesUpWith) {
  lines({"FROM 0,10 TO 0,90", "FROM 10,0 TO 90,0", "FROM 20,20 TO 80,80", "FROM 30,40 TO 30,60"});
  ASSERT_TRUE(RunFrameCommand(25537));
  auto* rect = dynamic_cast<CRectFLTool*>(current());
  ASSERT_NE(rect, nullptr);
  zview_tag* core = view_->GetZView();
  ASSERT_NE(core, nullptr);
  const struct {
    float x, y;
    const char* command;
  } cases[] = {
      {0.0f, 50.0f, "rectangle (:,1) through END((:,4))"},
      {50.0f, 0.0f, "rectangle (:,2) through END((:,4))"},
      {50.0f, 50.0f, ""},
  };
  for (const auto& c : cases) {
    rect->Restart();
    clickat(c.x, c.y);
    ASSERT_EQ(rect->Step(), 1) << c.x << "," << c.y;
    ASSERT_TRUE(iAddDraftAssistGeom(core, nullptr, {30, 60}, "END((:,4))"));
    const zsize_tag window{0, 100, 0, 100};
    zsize_tag box{};
    ASSERT_GT(iGetAutoHorizVert(core, &window, &box), 0);
    ASSERT_NE(rect->GetSnapKind(), 6);
    ASSERT_TRUE(rect->EndPick());
    zitem* guides = iDeleteAutoHorizVert(core);
    idelitemlist(&guides);
    if (*c.command == '\0') {
      EXPECT_FALSE(rect->Offset().HasExpression());
      EXPECT_NE(rect->GetSnapKind(), 6);
      continue;
    }
    EXPECT_EQ(rect->GetSnapKind(), 6);
    EXPECT_EQ(rect->PointText(), "END((:,4))");
    ASSERT_TRUE(rect->ExecuteCommand());
    EXPECT_EQ(rect->LastCommand(), c.command);
    EXPECT_FALSE(rect->Offset().IsVisible()) << "the value's box goes while the rectangle is made";
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

}  // namespace

// The value boxes follow the drag, the current one too, and are wide
// enough that a value of several digits is seen whole.
TEST_F(ShapeTools, TheValueBoxesShowTheDraggedValuesWhole) {
  lines({"FROM 0,0 TO 100,100"});
  ASSERT_TRUE(RunFrameCommand(25536));
  auto* rect = dynamic_cast<CRectHVTool*>(current());
  ASSERT_NE(rect, nullptr);
  startat(10.0f, 10.0f);
  const CCoord c = view_->WorldToDevice(CCoord(10.0f, 10.0f));
  move(static_cast<int>(c.x) + 83, static_cast<int>(c.y) - 41);
  ASSERT_EQ(rect->GetCurrentPrompt(), &rect->Horizontal());
  for (CPrompt* p : {static_cast<CPrompt*>(&rect->Horizontal()), static_cast<CPrompt*>(&rect->Vertical())}) {
    ASSERT_NE(p->Value(), 0.0f);
    EXPECT_EQ(p->EditText(), p->DisplayText()) << (p == rect->GetCurrentPrompt() ? "current" : "other");
  }
  // The widest a length can come: all of its digits in sight.
  auto* edit = qobject_cast<QLineEdit*>(rect->Horizontal().Edit().widget());
  ASSERT_NE(edit, nullptr);
  // What the line edit keeps for its text: the frame, the text margins and
  // two pixels a side, and a pixel for the cursor.
  const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
  const QMargins margins = edit->textMargins();
  const int room = edit->width() - 2 * frame - margins.left() - margins.right() - 4 - 1;
  for (const char* text : {"-12345.678", "9999.99", "3 15/16"})
    EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(QString::fromLatin1(text)), room)
        << text << " in a box of " << edit->width() << " pixels";
}

namespace {

// Esc once the first offset is typed: the band and the guide along the
// offset still to give go with the start, the view is as it was.
TEST_F(ShapeTools, EscAfterTheFirstOffsetLeavesTheViewAsBefore) {
  lines({"FROM 0,0 TO 100,100"});
  ASSERT_TRUE(RunFrameCommand(25536));
  qb::desk::pumpmessages();
  view_->invalidate();
  view_->updatewindow();
  moveat(30.0f, 70.0f);
  const QImage before = view_->picture().copy();
  auto* rect = dynamic_cast<CRectHVTool*>(current());
  ASSERT_NE(rect, nullptr);
  startat(10.0f, 10.0f);
  rect->TypeValue(&rect->Horizontal(), "20");
  moveat(40.0f, 30.0f);
  moveat(42.0f, 35.0f);
  EXPECT_NE(view_->picture(), before);
  key(qb::kKeyEscape);
  qb::desk::pumpmessages();
  moveat(30.0f, 70.0f);
  EXPECT_TRUE(view_->picture() == before);
  view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/rectangle-esc-after-offset.png");
}

}  // namespace
