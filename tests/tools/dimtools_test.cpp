// The distance dimension tool: the style and unit texts from the design's
// dimension defaults, and dimensions picked in a design view.
#include <QDir>
#include <QImage>
#include <algorithm>
#include <cmath>

#include "buildpaths.h"
#include "app/cadview.h"
#include "app/toolmgr.h"
#include "iface/viewqueries.h"
#include "app/desdoc.h"
#include "core/model/item.h"
#include "tests/tools/toolsfixture.h"
#include "platform/base/resources.h"
#include "tools/dimtools.h"
#include "ui/common/autodimwindow.h"
#include "iface/docvars.h"
#include "iface/propdefaults.h"
#include "core/lang/message.h"

namespace {

zdimprops sample() {
  zdimprops d{};
  std::snprintf(d.fontname, sizeof d.fontname, "Helvetica");
  std::snprintf(d.fontfile, sizeof d.fontfile, "HELVET.FT");
  d.rot = 999.0f;
  d.headtype = 1;
  d.headsize = 5;
  d.width = 0.508f;
  d.format = 'F';
  d.ndec = 3;
  d.mmdec = 2;
  return d;
}

TEST(DimensionTexts, StyleAndUnitsFollowTheDefaults) {
  zdimprops d = sample();
  std::string style = DimensionStyleText(d, nullptr, 1.0f, 0.0f, 0);
  EXPECT_EQ(style, " FONT `HELVET.FT` `Helvetica`  SIZE DSIZE  PARALLEL  HEADTYPE  1 HEADSIZE  5 SWIDTH 0.50800 POSTYPE 0");
  d.rot = 998.99f;
  EXPECT_NE(DimensionStyleText(d, nullptr, 1.0f, 0.0f, 0).find(" ORIENT 998.99"), std::string::npos);
  // Without "DSIZE" the defaults' own size.
  d.size = 5.08f;
  EXPECT_NE(DimensionStyleText(d, nullptr, 25.4f, 0.0f, 0, false).find(" SIZE 0.20000 "), std::string::npos);
  d.width = 0.0f;
  d.extl = 2.54f;
  d.rsuff = 2;
  style = DimensionStyleText(d, nullptr, 25.4f, 0.0f, 1);
  EXPECT_EQ(style.find(" SWIDTH "), std::string::npos) << style;
  EXPECT_NE(style.find(" EXTLEN 0.10000"), std::string::npos) << style;
  EXPECT_EQ(style.find(" EXTGAP "), std::string::npos) << style;
  EXPECT_EQ(style.substr(style.size() - 11), " RDSUFFIX 2") << style;

  struct format {
    char letter;
    int count;
    bool trail;
    const char* want;
  } formats[] = {{'D', 3, false, "3"}, {'D', 3, true, "3."}, {'F', 4, false, "4/"}, {'F', 4, true, "4./"},
               {'Q', 2, false, "2//"}, {'Q', 2, true, "2.//"}, {'S', 1, true, "1`"}, {'X', 5, true, "5"}};
  for (const format& s : formats) EXPECT_EQ(NumberFormatSpec(s.letter, s.count, s.trail), s.want) << s.letter;

  d = sample();
  d.rndval = 8;
  // The document's own unit: metric designs take the metric decimals and
  // never round.
  EXPECT_EQ(DimensionUnitText(d, true), " FORMAT 2");
  EXPECT_EQ(DimensionUnitText(d, false), " DIMROUND 8  FORMAT 3/");
  d.unittype = 3;
  EXPECT_EQ(DimensionUnitText(d, false), " UNITTYPE 3  DIMROUND 8  FORMAT2 2 FORMAT 3/");
  d.unittype = 8;
  d.rndval = 0;
  EXPECT_EQ(DimensionUnitText(d, true), " UNITTYPE 8  FORMAT 2 FORMAT2 3/");
  d.unittype = 6;
  EXPECT_EQ(DimensionUnitText(d, true), " UNITTYPE 6  FORMAT 2");
}

class DistanceTool : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    draw("FROM 0,0 TO 100,0");
    draw("FROM 0,40 TO 100,40");
    draw("FROM 0,80 TO 100,120");
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    ASSERT_TRUE(RunFrameCommand(25541));
    ASSERT_NE(tool(), nullptr) << (boxes_.empty() ? "" : boxes_.back());
    // The design had no layer for dimensions: one was made on the question.
    questions_ = boxes_.size();
    ran_.clear();
  }
  CDimDistTool* tool() { return dynamic_cast<CDimDistTool*>(view_->GetToolMgr()->GetCurrentTool()); }
  void clickat(float x, float y) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    click(static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)));
  }
  void moveat(float x, float y) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    move(static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)));
  }
  std::string dimension() {
    const auto made = runs("loggeom 'distance ");
    return made.size() == 1 ? made[0] : std::string();
  }
  size_t questions_ = 0;
  int dimensions() {
    int count = 0;
    icountitemtypeinview(view_->GetZDoc(), view_->GetZView(), 5, &count);
    return count;
  }
};

TEST_F(DistanceTool, TwoPointsAtATypedDirection) {
  clickat(0.0f, 0.0f);
  ASSERT_EQ(tool()->Stage(), 1);
  // The angle prompt refuses what does not evaluate, with its message.
  EXPECT_FALSE(tool()->EnterAngle("30+"));
  EXPECT_EQ(tool()->Stage(), 1);
  ASSERT_EQ(boxes_.size(), questions_ + 1);
  ASSERT_TRUE(tool()->EnterAngle("30"));
  ASSERT_EQ(tool()->Stage(), 2);
  const uint32_t app = GetKMApp()->GetDrawingFlags();
  EXPECT_EQ(tool()->GetMarkerFlags(), app);
  clickat(100.0f, 40.0f);
  ASSERT_EQ(tool()->Stage(), 3);
  // Points snap while the position is picked.
  EXPECT_EQ(tool()->GetMarkerFlags(), app | 1u);
  clickat(60.0f, 20.0f);
  EXPECT_EQ(tool()->Stage(), 0);
  const std::string made = dimension();
  ASSERT_FALSE(made.empty()) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(made.find(" at 30.00 extend "), std::string::npos) << made;
  EXPECT_NE(made.find(" SIZE "), std::string::npos) << made;
  EXPECT_NE(made.find(" CP"), std::string::npos) << made;
  EXPECT_EQ(runs("recolor").size(), 1u);
  EXPECT_EQ(dimensions(), 1);
  EXPECT_TRUE(tool()->TakeNotice());
  EXPECT_EQ(boxes_.size(), questions_ + 1) << boxes_.back() << "\n" << made;
}

// Only the position looks for the automatic alignments, of both kinds.
TEST_F(DistanceTool, OnlyThePositionAsksForTheGuides) {
  moveat(50.0f, 60.0f);
  EXPECT_EQ(tool()->GetAlignMode(), 0);
  clickat(0.0f, 0.0f);
  ASSERT_EQ(tool()->Stage(), 1);
  moveat(50.0f, 62.0f);
  EXPECT_EQ(tool()->GetAlignMode(), 0);
  ASSERT_TRUE(tool()->EnterAngle("30"));
  moveat(50.0f, 64.0f);
  EXPECT_EQ(tool()->GetAlignMode(), 0);
  clickat(100.0f, 40.0f);
  ASSERT_EQ(tool()->Stage(), 3);
  moveat(60.0f, 20.0f);
  EXPECT_EQ(tool()->GetAlignMode(), 1536);
}

TEST_F(DistanceTool, AFreeClickGivesTheAnglePromptsDirection) {
  clickat(0.0f, 0.0f);
  ASSERT_EQ(tool()->Stage(), 1);
  EXPECT_EQ(tool()->GetCurrentPrompt(), &tool()->AnglePrompt());
  moveat(50.0f, 50.0f);
  EXPECT_NEAR(tool()->AnglePrompt().Value(), 0.7853982f, 1e-4f);
  clickat(50.0f, 50.0f);
  ASSERT_EQ(tool()->Stage(), 2);
  clickat(100.0f, 40.0f);
  ASSERT_EQ(tool()->Stage(), 3);
  clickat(60.0f, 20.0f);
  const std::string made = dimension();
  EXPECT_NE(made.find(" at 45.00 extend "), std::string::npos) << made;
  // The next dimension asks its direction afresh.
  EXPECT_EQ(tool()->AnglePrompt().State(), 0);
  EXPECT_FALSE(tool()->AnglePrompt().HasExpression());
}

TEST_F(DistanceTool, ASnappedSecondPointGivesTheDirectionAndSkipsAStage) {
  clickat(0.0f, 0.0f);
  clickat(100.0f, 40.0f);
  ASSERT_EQ(tool()->Stage(), 3);
  clickat(60.0f, 20.0f);
  const std::string made = dimension();
  ASSERT_FALSE(made.empty());
  EXPECT_NE(made.find(" at angle("), std::string::npos) << made;
  EXPECT_EQ(dimensions(), 1);
}

TEST_F(DistanceTool, ALineAndAPointMeasureWithoutDirection) {
  // A line and a point: no direction part.
  clickat(50.0f, 0.0f);
  ASSERT_EQ(tool()->Stage(), 2);
  clickat(100.0f, 40.0f);
  ASSERT_EQ(tool()->Stage(), 3);
  tool()->SetAdjustText(true);
  clickat(90.0f, 20.0f);
  const std::string made = dimension();
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.find(" at "), std::string::npos) << made;
  // The check box: the position places the text.
  EXPECT_NE(made.find(" pos "), std::string::npos) << made;
  tool()->SetAdjustText(false);
}

TEST_F(DistanceTool, TwoLinesMustBeParallel) {
  // A slanted second line is refused; the parallel one is taken.
  clickat(80.0f, 0.0f);
  ASSERT_EQ(tool()->Stage(), 2);
  clickat(50.0f, 100.0f);
  EXPECT_EQ(tool()->Stage(), 2);
  clickat(20.0f, 40.0f);
  ASSERT_EQ(tool()->Stage(), 3);
  clickat(30.0f, 20.0f);
  const std::string made = dimension();
  ASSERT_FALSE(made.empty());
  EXPECT_NE(made.find(" extend "), std::string::npos) << made;
  EXPECT_EQ(made.find(" at "), std::string::npos) << made;
  EXPECT_EQ(dimensions(), 1);
}

TEST_F(DistanceTool, TheBarKeepsTheTextChoiceInTheDocument) {
  CDimDistControls& bar = tool()->Controls();
  ASSERT_TRUE(bar.exists());
  EXPECT_EQ(bar.Box().text(), "调整文本位置");
  EXPECT_FALSE(bar.IsChecked());
  auto* design = dynamic_cast<CDesDoc*>(view_->GetDocument());
  ASSERT_NE(design, nullptr);
  // A click on the box writes the document's word; a restart reads it.
  bar.Box().setcheck(qb::kChecked);
  bar.sendmessage(qb::kMsgCommand, CDimDistControls::kCheckId, 0);
  EXPECT_EQ(design->GetAdjustTextPosition(), 1);
  EXPECT_TRUE(tool()->AdjustsText());
  design->SetAdjustTextPosition(false);
  tool()->Restart();
  EXPECT_FALSE(bar.IsChecked());
  EXPECT_FALSE(tool()->AdjustsText());
}

TEST_F(DistanceTool, ThePreviewFollowsTheCursorAndTheDimensionAnchorsToTheLines) {
  clickat(80.0f, 0.0f);
  clickat(20.0f, 40.0f);
  ASSERT_EQ(tool()->Stage(), 3);
  // A move elsewhere takes the earlier preview away: what is left is the
  // picture of this preview alone.
  moveat(60.0f, 20.0f);
  const QImage there = view_->picture().copy();
  moveat(30.0f, 20.0f);
  ASSERT_NE(tool()->Preview(), nullptr) << "the dimension as it would be made";
  {
    const QImage here = view_->picture();
    const int x60 = static_cast<int>(std::lround(view_->WorldToDevice(CCoord(60.0f, 20.0f)).x));
    const int y = static_cast<int>(std::lround(view_->WorldToDevice(CCoord(60.0f, 10.0f)).y));
    // The shaft at 60 was there and is gone.
    bool before = false, after = false;
    for (int dx = -2; dx <= 2; ++dx) {
      before = before || there.pixel(x60 + dx, y) != qRgb(255, 255, 255);
      after = after || here.pixel(x60 + dx, y) != qRgb(255, 255, 255);
    }
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
  }
  int items = 0;
  for (const zitem* it = tool()->Preview(); it != nullptr; it = it->next) ++items;
  EXPECT_GE(items, 3) << "a dimension line, extension lines, heads and text";
  QDir().mkpath(QB_TEST_OUTPUT_DIR);
  view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/distance-preview.png");
  clickat(30.0f, 20.0f);
  const std::string made = dimension();
  ASSERT_FALSE(made.empty()) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(dimensions(), 1);
  // The position is an expression of the items near it or the point.
  const size_t at = made.find(" extend ");
  ASSERT_NE(at, std::string::npos) << made;
  EXPECT_NE(made.substr(at + 8, 1), " ") << made;
  ASSERT_TRUE(RunFrameCommand(25569));
  view_->picture().save(QString(QB_TEST_OUTPUT_DIR) + "/distance-made.png");
}

TEST(DimensionFeet, FeetOnLinesAndEndsBeyond) {
  const CCoord a(0, 0), b(100, 0);
  const CCoord f = DimensionFoot(true, a, b, CCoord(), CCoord(30, 20));
  EXPECT_FLOAT_EQ(f.x, 30.0f);
  EXPECT_FLOAT_EQ(f.y, 0.0f);
  const CCoord p = DimensionFoot(false, a, b, CCoord(7, 8), CCoord(30, 20));
  EXPECT_FLOAT_EQ(p.x, 7.0f);
  CCoord nearer;
  EXPECT_FALSE(NearerEndBeyond(CCoord(50, 0), a, b, &nearer));
  EXPECT_FALSE(NearerEndBeyond(CCoord(100.004f, 0), a, b, &nearer)) << "within the tolerance";
  ASSERT_TRUE(NearerEndBeyond(CCoord(130, 0), a, b, &nearer));
  EXPECT_FLOAT_EQ(nearer.x, 100.0f);
  ASSERT_TRUE(NearerEndBeyond(CCoord(-5, 0), a, b, &nearer));
  EXPECT_FLOAT_EQ(nearer.x, 0.0f);
}

}  // namespace

namespace {

// The first dimension of a design whose dimensions scale with it fixes the
// dimension sizes to the design size, in its own undo step; once the design
// holds a dimension nothing more is preset. The auto-dimension window
// presets before the core dimensions the window: the design then has its
// dimension text size.
class ScaledPresets : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) draw(line);
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    zdimprops d{};
    igetdimpropdefaults(view_->GetZDoc(), view_->GetZView(), &d);
    d.sclrbd = 1;
    d.msize = 15.0f;
    d.mextl = 10.0f;
    d.mextg = 2.0f;
    d.mwidth = 1.0f;
    // The record is set even where the design lacks its font.
    isetdimpropdefaults(view_->GetZDoc(), view_->GetZView(), &d);
    clearmsg();
    zdimprops back{};
    igetdimpropdefaults(view_->GetZDoc(), view_->GetZView(), &back);
    ASSERT_EQ(back.sclrbd, 1);
    ASSERT_EQ(back.msize, 15.0f);
    ran_.clear();
  }
  std::vector<std::string> presets() const { return runs("loggeom 'DSIZE ROUNDUP("); }
};

TEST_F(ScaledPresets, TheFirstDimensionFixesTheSizesOnce) {
  ApplyScaledDimensionPresets(view_);
  ASSERT_EQ(presets().size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(presets()[0],
            "loggeom 'DSIZE ROUNDUP(0.015000*#MSIZE, 0.01*#I) EXTLEN 0.010000*#MSIZE EXTGAP 0.002000*#MSIZE "
            "SWIDTH 0.001000*#MSIZE'");
  ASSERT_EQ(ran_.size(), 3u);
  EXPECT_EQ(ran_[0], "beginundo");
  EXPECT_EQ(ran_[2], "endundo");
  // The same text again is the undo step just made: not run twice.
  ApplyScaledDimensionPresets(view_);
  EXPECT_EQ(presets().size(), 1u);
}

TEST_F(ScaledPresets, TheAutoDimensionWindowPresetsBeforeItsDimensions) {
  ASSERT_TRUE(view_->SelectTool(CAutoDimWindow::kToolId));
  const CCoord a = view_->WorldToDevice(CCoord(-20, -20)), b = view_->WorldToDevice(CCoord(120, 70));
  view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(static_cast<int>(a.x), static_cast<int>(a.y)));
  view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(static_cast<int>(b.x), static_cast<int>(b.y)));
  view_->sendmessage(qb::kMsgLButtonUp, 0, at(static_cast<int>(b.x), static_cast<int>(b.y)));
  EXPECT_EQ(presets().size(), 1u) << (ran_.empty() ? "" : ran_.back());
  float dsize = 0.0f;
  EXPECT_NE(igetirealvar(view_->GetZDoc(), "DSIZE", &dsize), 0);
}

}  // namespace

namespace {

// A design whose dimensions scale with it but that has no design lines yet
// warns before its first dimension; cancelled, the tool goes again. A design
// with lines, or one that already holds a dimension, is not asked about.
class ModelSizeWarning : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    zdimprops d{};
    igetdimpropdefaults(view_->GetZDoc(), view_->GetZView(), &d);
    d.sclrbd = 1;
    d.msize = 15.0f;
    isetdimpropdefaults(view_->GetZDoc(), view_->GetZView(), &d);
    clearmsg();
  }
  // The boxes showing the warning.
  size_t warnings() const {
    const std::string text(qb::res::string(24878));
    return static_cast<size_t>(std::count(boxes_.begin(), boxes_.end(), text));
  }
  CTool* current() { return view_->GetToolMgr()->GetCurrentTool(); }
};

TEST_F(ModelSizeWarning, AnEmptyDesignWarnsAndACancelDropsTheTool) {
  int failed = 0;
  ASSERT_LE(view_->EvaluateReal("#MSIZE", &failed), 0.0f);
  ASSERT_EQ(failed, 0);
  ASSERT_TRUE(view_->SelectTool(25541));
  EXPECT_EQ(warnings(), 1u);
  ASSERT_NE(dynamic_cast<CDimDistTool*>(current()), nullptr);
  EXPECT_FALSE(current()->IsFinished());

  view_->SelectTool(25569);
  qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
    boxes_.push_back(c.text);
    return qb::kAnswerCancel;
  });
  boxes_.clear();
  view_->SelectTool(25541);
  EXPECT_EQ(warnings(), 1u);
  ASSERT_NE(current(), nullptr);
  EXPECT_TRUE(current()->IsFinished());
  // The next input goes to the tool before it.
  move(100, 100);
  EXPECT_EQ(dynamic_cast<CDimDistTool*>(current()), nullptr);
  EXPECT_NE(current(), nullptr);
}

TEST_F(ModelSizeWarning, ADesignWithLinesIsNotAsked) {
  // Lines that close an outline give the design its size.
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) draw(line);
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  ASSERT_TRUE(view_->SelectTool(25541));
  EXPECT_EQ(warnings(), 0u);
  EXPECT_NE(dynamic_cast<CDimDistTool*>(current()), nullptr);
}

}  // namespace
