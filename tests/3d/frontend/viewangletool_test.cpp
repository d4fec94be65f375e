// The view-angle tool and its angle sliders over a new 3D document: scroll
// steps that come round, typed values and presets brought into range, bad
// text reported, committed values shown, the arrow keys, focus moves.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QTest>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "3d/frontend/doc3d.h"
#include "3d/frontend/view3d.h"
#include "3d/frontend/viewangletool.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "iface/display3d.h"
#include "iface/fold3d.h"
#include "iface/state3d.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

// A 3D view that keeps its status texts by pane.
class RecordingView : public C3DView {
 public:
  void SetFrameText(const std::string& text, int pane) override { panes[pane] = text; }
  std::map<int, std::string> panes;
};

class ViewAngleTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_.OnNewDocument());
    view_.setdocument(&doc_);
    view_.SetCoreDocument(doc_.GetZDoc());
    view_.SetWindowSize(800, 600);
    iinitialupdate3D(doc_.GetZDoc(), view_.GetZView(), 800, 600);
    clearmsg();
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped;
    p.rect = {0, 0, 1200, 40};
    ASSERT_TRUE(bar_.create(p));
    ASSERT_TRUE(tool_.Start(&view_));
    ASSERT_TRUE(tool_.CreateSliders(&bar_));
    isetviewangles(doc_.GetZDoc(), view_.GetZView(), 30.0f, 30.0f);
    clearmsg();
    tool_.Sync();
  }
  void TearDown() override {
    tool_.Stop();
    bar_.destroywindow();
    view_.setdocument(nullptr);
    view_.SetCoreDocument(nullptr);
    doc_.OnCloseDocument();
    clearmsg();
  }
  float azimuth() {
    float a = 0, e = 0;
    igetviewangles(doc_.GetZDoc(), view_.GetZView(), &a, &e);
    clearmsg();
    return a;
  }
  float elevation() {
    float a = 0, e = 0;
    igetviewangles(doc_.GetZDoc(), view_.GetZView(), &a, &e);
    clearmsg();
    return e;
  }
  C3DDoc doc_;
  RecordingView view_;
  qb::desk::Window bar_;
  C3DViewAngTool tool_;
};

TEST_F(ViewAngleTool, SlidersFollowTheCameraAndAreHidden) {
  EXPECT_EQ(tool_.GetId(), kToolViewAngle);
  EXPECT_EQ(tool_.GetLevel(), 3);
  ASSERT_EQ(tool_.Sliders().size(), 3u);
  EXPECT_NEAR(tool_.Azimuth(), 30.0f, 0.01f);
  EXPECT_EQ(tool_.AzimuthSlider().GetValueBoxText(), "30.00");
  EXPECT_EQ(tool_.AzimuthSlider().GetScrollPos(), 30);
  // The elevation's scroll position counts from -90.
  EXPECT_EQ(tool_.ElevationSlider().GetScrollPos(), 120);
  for (CSlider* s : tool_.Sliders()) EXPECT_FALSE(s->isvisible());
  EXPECT_EQ(view_.panes[0], "拖拉鼠标旋转视图. 按住Ctrl拖拉鼠标倾斜视图");
}

// Each slider's label is its own picture, as wide as the picture.
TEST_F(ViewAngleTool, LabelsShowTheirPictures) {
  for (CSlider* s : tool_.Sliders()) {
    qb::desk::Window* label = nullptr;
    for (qb::desk::Window* c : s->children())
      if (c->dlgctrlid() == 0xFFFF && c->windowrect().left - s->windowrect().left == s->GetLeftMargin()) label = c;
    ASSERT_NE(label, nullptr) << s->GetControlId();
    EXPECT_EQ(label->windowrect().right - label->windowrect().left, 16) << s->GetControlId();
    EXPECT_FALSE(qb::res::image(s->GetBitmapId()).empty()) << s->GetBitmapId();
  }
}

TEST_F(ViewAngleTool, ScrollStepsComeRoundOnFullTurnsOnly) {
  CViewAngleSlider& a = tool_.AzimuthSlider();
  a.SetValue(360.0f);
  a.OnScroll(qb::kScrollLineDown, 0);
  EXPECT_EQ(a.GetScrollPos(), 1);
  EXPECT_NEAR(azimuth(), 1.0f, 0.01f);
  a.SetValue(0.0f);
  a.OnScroll(qb::kScrollLineUp, 0);
  EXPECT_EQ(a.GetScrollPos(), 359);
  // The roll comes round too; the elevation stops at its end and reports
  // nothing.
  CRollAngSlider& r = tool_.RollSlider();
  r.SetValue(-180.0f);
  r.OnScroll(qb::kScrollLineUp, 0);
  EXPECT_EQ(r.GetScrollPos(), 359);
  EXPECT_NEAR(tool_.Roll(), 179.0f, 0.01f);
  CViewEleBmpSlider& e = tool_.ElevationSlider();
  e.SetValue(-90.0f);
  view_.panes[1] = "untouched";
  e.OnScroll(qb::kScrollLineUp, 0);
  EXPECT_EQ(e.GetScrollPos(), 0);
  EXPECT_EQ(view_.panes[1], "untouched");
}

TEST_F(ViewAngleTool, ThumbDragTracksThenCommitsOnce) {
  CViewAngleSlider& a = tool_.AzimuthSlider();
  doc_.setmodified(false);
  a.OnScroll(qb::kScrollThumbTrack, 100);
  a.OnScroll(qb::kScrollThumbTrack, 120);
  EXPECT_NEAR(azimuth(), 120.0f, 0.01f);
  EXPECT_EQ(view_.GetFinalQuality(), 0);
  EXPECT_FALSE(doc_.modified());
  a.OnScroll(qb::kScrollThumbPosition, 0);
  EXPECT_EQ(view_.GetFinalQuality(), 1);
  EXPECT_TRUE(doc_.modified());
  EXPECT_EQ(a.GetValueBoxText(), "120.00");
  EXPECT_EQ(view_.panes[1].rfind("滑块设定: ", 0), 0u) << view_.panes[1];
}

TEST_F(ViewAngleTool, TypedValuesComeIntoRange) {
  CViewAngleSlider& a = tool_.AzimuthSlider();
  struct row {
    const char* text;
    float applied;
  };
  const row rows[] = {{"725", 5.0f}, {"359.5", 359.5f}, {"-0.5", 0.0f}, {"370", 10.0f}, {"-10", 350.0f}, {"40+5", 45.0f}};
  for (const row& r : rows) {
    doc_.setmodified(false);
    a.ApplyValueText(r.text);
    EXPECT_NEAR(tool_.Azimuth(), r.applied, 1e-4f) << r.text;
    EXPECT_NEAR(azimuth(), r.applied, 0.01f) << r.text;
    EXPECT_TRUE(doc_.modified()) << r.text;
    EXPECT_EQ(view_.panes[1].rfind("要点数值: ", 0), 0u) << view_.panes[1];
  }
  // 190 on the roll slider comes round to -170.
  tool_.RollSlider().ApplyValueText("190");
  EXPECT_NEAR(tool_.Roll(), -170.0f, 1e-4f);
  // "-0" from a list stands for a value just below 0.
  tool_.ElevationSlider().ApplyValueText(sliderlisttext("-0"));
  EXPECT_FLOAT_EQ(tool_.Elevation(), -0.00001f);
  EXPECT_TRUE(gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0');
}

// Enter applies the typed text once, even when it is one of the presets
// (which the box's own list would otherwise pick as well).
TEST_F(ViewAngleTool, EnterAppliesTheTypedValueOnce) {
  struct counting : C3DViewAngTool {
    void OnSliderCommit(CSlider* slider, float value) override {
      values.push_back(value);
      C3DViewAngTool::OnSliderCommit(slider, value);
    }
    std::vector<float> values;
  } tool;
  ASSERT_TRUE(tool.Start(&view_));
  ASSERT_TRUE(tool.CreateSliders(&bar_));
  auto* box = qobject_cast<QComboBox*>(tool.AzimuthSlider().GetValueBox()->widget());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->lineEdit(), nullptr);
  for (const char* text : {"90", "47"}) {
    tool.values.clear();
    box->lineEdit()->setText(text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(tool.values, std::vector<float>{std::stof(text)}) << text;
  }
  EXPECT_NEAR(azimuth(), 47.0f, 0.01f);
  tool.Stop();
  clearmsg();
}

TEST_F(ViewAngleTool, BadTextIsReportedAndChangesNothing) {
  CViewAngleSlider& a = tool_.AzimuthSlider();
  a.ApplyValueText("45");
  doc_.setmodified(false);
  a.ApplyValueText("nonsense((");
  EXPECT_EQ(view_.panes[1], "公式不能求值");
  EXPECT_NEAR(azimuth(), 45.0f, 0.01f);
  EXPECT_FALSE(doc_.modified());
  EXPECT_TRUE(gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0');
}

TEST_F(ViewAngleTool, CommittedValueShowsInTheBox) {
  CViewAngleSlider& a = tool_.AzimuthSlider();
  a.CommitScrollValue(45);
  EXPECT_EQ(a.GetValueBoxText(), "45.00");
  EXPECT_EQ(a.GetScrollPos(), 45);
  EXPECT_NEAR(azimuth(), 45.0f, 0.01f);
  EXPECT_EQ(view_.panes[1].rfind("滑块设定: ", 0), 0u);
}

TEST_F(ViewAngleTool, RightArrowTurnsOneStepInFullQuality) {
  const float before = azimuth();
  // The camera goes round the way the quarter turn to the right takes it.
  const float round = view_.GetZView()->camera.azimuth;
  view_.SetFinalQuality(0);
  tool_.OnKeyDown(&view_, qb::kKeyRight, 1, 0);
  EXPECT_EQ(view_.GetFinalQuality(), 1);
  EXPECT_GT(std::fabs(azimuth() - before), 0.5f);
  EXPECT_GT(std::remainder(view_.GetZView()->camera.azimuth - round, 6.2831855f), 0.0f);
  EXPECT_NEAR(tool_.Azimuth(), azimuth(), 0.01f);
  const float once = azimuth();
  tool_.OnKeyDown(&view_, qb::kKeyLeft, 1, 0);
  EXPECT_NEAR(azimuth(), before, 1.0f) << once;
}

// The right button in the view asks the view's turning tool for its menu,
// which marks the tool busy from then on.
TEST_F(ViewAngleTool, TheRightButtonMarksTheViewsToolBusy) {
  view_.SelectTool(kToolViewAngle);
  auto* current = dynamic_cast<C3DViewAngTool*>(view_.GetToolMgr()->GetCurrentTool());
  ASSERT_NE(current, nullptr);
  EXPECT_FALSE(current->IsBusy());
  view_.ShowContextMenu(&view_, 0, 10, 10, 10, 10);
  EXPECT_TRUE(current->IsBusy());
  clearmsg();
}

// A busy turning tool is left at the view's next input: the manager puts a
// fresh one in its place, not busy, with the same id.
TEST_F(ViewAngleTool, ABusyTurningToolGivesWayToAFreshOne) {
  CToolMgr* tools = view_.GetToolMgr();
  view_.SelectTool(kToolViewAngle);
  auto* first = dynamic_cast<C3DViewAngTool*>(tools->GetCurrentTool());
  ASSERT_NE(first, nullptr);
  // Not busy: the input goes on to the same tool.
  EXPECT_EQ(tools->PopTool(), CToolMgr::kPopUnfinished);
  EXPECT_EQ(tools->GetCurrentTool(), first);
  view_.ShowContextMenu(&view_, 0, 10, 10, 10, 10);
  ASSERT_TRUE(first->IsBusy());
  EXPECT_NE(tools->PopTool(), CToolMgr::kPopUnfinished);
  auto* next = dynamic_cast<C3DViewAngTool*>(tools->GetCurrentTool());
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->IsBusy());
  EXPECT_EQ(view_.GetCurrentToolId(), kToolViewAngle);
  clearmsg();
}

TEST_F(ViewAngleTool, SlidersShowWhileTheToolRunsAndGoWithIt) {
  bar_.showwindow(qb::kShow);
  auto shown = [&] {
    int n = 0;
    for (CSlider* s : tool_.Sliders()) n += s->isvisible() ? 1 : 0;
    return n;
  };
  tool_.Restart();
  EXPECT_EQ(shown(), 3);
  tool_.Suspend(true);
  EXPECT_EQ(shown(), 0);
  tool_.Suspend(false);
  EXPECT_EQ(shown(), 3);
  EXPECT_EQ(tool_.GetCurrentSlider(), &tool_.AzimuthSlider());
  tool_.Stop();
  EXPECT_EQ(shown(), 0);
}

TEST_F(ViewAngleTool, FocusMovesRoundTheSliders) {
  tool_.SetCurrentSlider(nullptr);
  tool_.OnToolKey(qb::kKeyTab);
  EXPECT_EQ(tool_.GetCurrentSlider(), &tool_.AzimuthSlider());
  tool_.OnToolKey(qb::kKeyLeft);
  EXPECT_EQ(tool_.GetCurrentSlider(), &tool_.RollSlider());
  tool_.OnToolKey(qb::kKeyTab);
  EXPECT_EQ(tool_.GetCurrentSlider(), &tool_.AzimuthSlider());
  tool_.OnToolKey(qb::kKeyRight);
  EXPECT_EQ(tool_.GetCurrentSlider(), &tool_.ElevationSlider());
}

// The spacing of the metrics table: a slider of the base grows it with the
// screen width, the angle sliders keep 6 and 3.
class BaseSpacedSlider : public CSlider {
 public:
  BaseSpacedSlider() : CSlider(azimuthslider()) {}
  uint32_t GetLabelTextId() const override { return 21498; }
  uint32_t GetControlId() const override { return 21515; }
  uint32_t GetValueBoxId() const override { return 21516; }
  std::vector<std::string> PresetTexts() const override { return {}; }
};

TEST(AngleSliderMetrics, TheBaseSpacingFollowsTheScreenAndTheAngleSlidersKeepTheirs) {
  const int w = CSlider::MetricWidth();
  ASSERT_LE(w, 1400);
  BaseSpacedSlider base;
  EXPECT_EQ(base.GetLeftMargin(), w / 68);
  EXPECT_EQ(base.GetGap(), w / 256);
  EXPECT_EQ(base.GetTopMargin(), w / 256);
  EXPECT_EQ(base.GetPreferredScrollWidth(), w / 3);
  CViewAngleSlider azimuth;
  CViewEleBmpSlider elevation;
  CRollAngSlider roll;
  for (const CSlider* s : std::initializer_list<const CSlider*>{&azimuth, &elevation, &roll}) {
    EXPECT_EQ(s->GetLeftMargin(), 6);
    EXPECT_EQ(s->GetGap(), 3);
    EXPECT_EQ(s->GetTopMargin(), w / 256);
    EXPECT_EQ(s->GetMinScrollWidth(), static_cast<int>(w * 1.5 / 25));
  }
  EXPECT_EQ(azimuth.GetPreferredScrollWidth(), w * 6 / 25);
  EXPECT_EQ(elevation.GetPreferredScrollWidth(), w * 4 / 25);
  EXPECT_EQ(roll.GetPreferredScrollWidth(), w * 4 / 25);
}

// A slider with both optional buttons, which no angle slider of the view
// has: they sit after the maximum text, go with the scroll part and only
// arm their picks with a prompt.
class ButtonedSlider : public CViewAngleSlider {
 public:
  bool HasAlignButton() const override { return true; }
  bool HasSameAsButton() const override { return true; }
};

TEST_F(ViewAngleTool, OptionalButtonsArmTheirPicksAndFollowTheScrollPart) {
  bar_.showwindow(qb::kShow);
  ButtonedSlider plain;
  CViewAngleSlider bare;
  int x = 0, y = 0;
  ASSERT_TRUE(bare.Create(&x, &y, &tool_, &bar_));
  x = 0, y = 40;
  ASSERT_TRUE(plain.Create(&x, &y, &tool_, &bar_));
  qb::desk::Button* same = plain.GetSameAsButton();
  qb::desk::Button* align = plain.GetAlignButton();
  ASSERT_NE(same, nullptr);
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(bare.GetSameAsButton(), nullptr);
  EXPECT_EQ(same->text(), "同...一样");
  EXPECT_EQ(align->text(), "与...对齐");
  const int widths = same->windowrect().right - same->windowrect().left + align->windowrect().right -
                     align->windowrect().left;
  EXPECT_EQ(plain.GetNeededWidth(), bare.GetNeededWidth() + 2 * plain.GetGap() + widths);
  // Both after the maximum text, the align button last.
  EXPECT_GT(same->windowrect().left, plain.windowrect().left + plain.GetScrollWidth());
  EXPECT_GT(align->windowrect().left, same->windowrect().left);

  EXPECT_EQ(plain.SameAsPickArmed(), 0u);
  EXPECT_EQ(plain.AlignPickArmed(), 0u);
  plain.sendmessage(qb::kMsgCommand, 21532, 0);
  EXPECT_EQ(view_.panes[0], "选择要复制的带有折叠的折线");
  EXPECT_EQ(plain.SameAsPickArmed(), 1u);
  EXPECT_EQ(align->getcheck(), qb::kUnchecked);
  plain.sendmessage(qb::kMsgCommand, 21533, 0);
  EXPECT_EQ(view_.panes[0], "选择拾取线");
  EXPECT_EQ(plain.AlignPickArmed(), 1u);
  qb::desk::CommandUI ui(21533);
  qb::desk::updatecommand(&plain, ui);
  EXPECT_EQ(ui.check(), 1);
  EXPECT_EQ(align->getcheck(), qb::kChecked);

  // A narrower bar moves the buttons left with the maximum text.
  const int left = align->windowrect().left;
  plain.SetScrollWidth(plain.GetScrollWidth() - 20);
  EXPECT_EQ(align->windowrect().left, left - 20);
  EXPECT_EQ(plain.windowrect().right, align->windowrect().right + plain.GetGap());
  plain.Enable(false);
  EXPECT_FALSE(same->isenabled());
  EXPECT_FALSE(align->isenabled());
  EXPECT_TRUE(same->isvisible());
  plain.ShowScrollPart(false);
  EXPECT_FALSE(same->isvisible());
  EXPECT_FALSE(align->isvisible());
  EXPECT_LT(plain.windowrect().right, same->windowrect().left);
}

// A view-angle tool whose prompt bar is a window of the test's.
class BarTool : public C3DViewAngTool {
 public:
  qb::desk::Window* PromptBar() const override { return bar; }
  qb::desk::Window* bar = nullptr;
};

TEST_F(ViewAngleTool, ABarTooNarrowHidesScrollPartsFromTheEndAndClosesTheGap) {
  BarTool tool;
  tool.bar = &bar_;
  ASSERT_TRUE(tool.Start(&view_));
  ASSERT_TRUE(tool.CreateSliders(&bar_));
  CSlider& elevation = tool.ElevationSlider();
  CSlider& roll = tool.RollSlider();
  ASSERT_TRUE(elevation.IsScrollPartVisible() && roll.IsScrollPartVisible());
  int total = 0;
  for (size_t i = 0; i < tool.Sliders().size(); ++i)
    total += tool.Sliders()[i]->GetNeededWidth() + (i > 0 ? tool.Sliders()[i]->GetLeftMargin() : 0);
  const int rollneed = roll.GetNeededWidth();
  roll.ShowScrollPart(false);
  const int rollgain = rollneed - roll.GetNeededWidth();
  roll.ShowScrollPart(true);
  // Short by what hiding the roll's scroll part gives back, and a little
  // more than the elevation's bar can narrow: the elevation's part goes
  // too, giving back more than was missing.
  const int deficit = rollgain + elevation.GetScrollWidth() - elevation.GetMinScrollWidth() + 1;
  // The width kept free in the bar takes the rest.
  const qb::winrect c = bar_.clientrect();
  tool.SetReservedWidth((c.right - c.left) - total - 5 + deficit);
  tool.LayoutSliders();
  EXPECT_TRUE(tool.AzimuthSlider().IsScrollPartVisible());
  EXPECT_FALSE(elevation.IsScrollPartVisible());
  EXPECT_FALSE(roll.IsScrollPartVisible());
  const qb::winpoint e = bar_.screentoclient({elevation.windowrect().right, elevation.windowrect().top});
  const qb::winpoint o = bar_.screentoclient({roll.windowrect().left, roll.windowrect().top});
  EXPECT_EQ(o.x, e.x + roll.GetLeftMargin());
  tool.Stop();
}

TEST(SliderTool, SnapToStepKeepsTiesTowardsZero) {
  struct row {
    float value, step, snapped;
  };
  const row rows[] = {{14.0f, 10.0f, 10.0f}, {16.0f, 10.0f, 20.0f}, {15.0f, 10.0f, 10.0f},
                      {-16.0f, 10.0f, -20.0f}, {-15.0f, 10.0f, -10.0f}, {0.0f, 10.0f, 0.0f}};
  for (const row& r : rows) EXPECT_FLOAT_EQ(CSliderTool::SnapToStep(r.value, r.step), r.snapped) << r.value;
}

}  // namespace
