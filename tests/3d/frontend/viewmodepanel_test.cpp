// The view mode panel, the view options dialog and the quality pop-up:
// the quality levels and what the card allows, the switches that tie each
// other, the picture name, and what Apply writes into the 3D document.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSlider>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include <string>
#include <vector>

#include "3d/frontend/doc3d.h"
#include "3d/frontend/view3d.h"
#include "3d/frontend/viewmodepanel.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "iface/display3d.h"
#include "iface/fold3d.h"
#include "iface/state3d.h"
#include "platform/qt/hooks.h"
#include "ui/common/controls/colourcontrols.h"

namespace {

bool blank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }

TEST(QualityLevels, LevelsAndPairsAndWhatTheCardAllows) {
  const struct {
    int level, resolution, samples;
  } pairs[] = {{0, 1, 0}, {1, 2, 2}, {2, 2, 4}, {3, 3, 8}, {4, 4, 16}};
  for (const auto& p : pairs) {
    EXPECT_EQ(qualitylevelpair(p.level).resolution, p.resolution) << p.level;
    EXPECT_EQ(qualitylevelpair(p.level).samples, p.samples) << p.level;
    EXPECT_EQ(qualitylevelof(p.resolution, p.samples), p.level) << p.level;
  }
  // The larger of the two decides; unknown resolutions count as the lowest.
  EXPECT_EQ(qualitylevelof(4, 0), 4);
  EXPECT_EQ(qualitylevelof(1, 6), 3);
  EXPECT_EQ(qualitylevelof(9, 0), 0);
  EXPECT_EQ(hardwarequalitylevel(2, 4), 2);
  EXPECT_EQ(hardwarequalitylevel(1, 0), 0);
  EXPECT_EQ(hardwarequalitylevel(7, 0), 4);
  EXPECT_EQ(smoothingcounts(4), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(smoothingcounts(1), (std::vector<int>{0}));
  EXPECT_EQ(smoothingcounts(16), (std::vector<int>{0, 2, 4, 6, 8, 12, 16}));
}

TEST(QualityLevels, PictureNamesAndRefusedKinds) {
  EXPECT_EQ(shortimagename("D:\\pictures\\backgrounds\\2019\\shelf.jpg"), "...\\2019\\shelf.jpg");
  EXPECT_EQ(shortimagename("C:\\short\\a.png"), "C:\\short\\a.png");
  EXPECT_EQ(shortimagename("/home/pictures/backgrounds/2019/shelf.jpg"), ".../2019/shelf.jpg");
  // Nothing left to drop: the name stays as it is.
  EXPECT_EQ(shortimagename("averyveryverylongpicturename.jpg"), "averyveryverylongpicturename.jpg");
  EXPECT_TRUE(refusedimagetype("x\\drawing.pdf"));
  EXPECT_TRUE(refusedimagetype("x\\drawing.Ai"));
  EXPECT_FALSE(refusedimagetype("x\\photo.jpg"));
}

TEST(ViewModePanel, ShadowAndPerspectiveHoldEachOther) {
  C3DViewModeCtrl panel;
  panel.values.perspective = true;
  panel.SetShadow(true);
  panel.SetPerspective(false);
  EXPECT_FALSE(panel.values.shadow);
  EXPECT_FALSE(panel.IsEnabled(2439));
  panel.SetShadow(true);
  EXPECT_TRUE(panel.values.perspective);
  EXPECT_TRUE(panel.IsEnabled(2439));
  // The picture aligned with the camera fixes the perspective.
  panel.SetPicture(true);
  panel.SetAlignment(true);
  EXPECT_FALSE(panel.IsEnabled(2456));
  EXPECT_TRUE(panel.IsEnabled(7086));
  panel.SetAlignment(false);
  EXPECT_FALSE(panel.IsEnabled(7086));
}

TEST(ViewModePanel, ShadowStepsStopAtTheEnds) {
  C3DViewModeCtrl panel;
  std::vector<float> seen;
  for (int k = 0; k < 12; ++k) {
    panel.StepIntensity(true);
    seen.push_back(panel.values.intensity);
  }
  EXPECT_EQ(seen.front(), 10.0f);
  EXPECT_EQ(seen[9], 100.0f);
  EXPECT_EQ(seen.back(), 100.0f);
  panel.StepSharpness(true);
  panel.StepSharpness(true);
  EXPECT_EQ(panel.values.sharpness, 10.0f);
  panel.StepSharpness(false);
  EXPECT_EQ(panel.values.sharpness, 5.0f);
  for (int k = 0; k < 3; ++k) panel.StepSharpness(false);
  EXPECT_EQ(panel.values.sharpness, 0.0f);
}

TEST(ViewModePanel, ALimitedCardShortensTheListsAndTheSlider) {
  C3DViewModeCtrl panel;
  panel.SetHardware(2, 4);
  EXPECT_EQ(panel.ResolutionTexts(), (std::vector<std::string>{"底", "纸芯"}));
  EXPECT_EQ(panel.SmoothingTexts(), (std::vector<std::string>{"无样本", "2X 样本", "4X 样本"}));
  EXPECT_EQ(panel.HighestLevel(), 2);
  EXPECT_EQ(panel.SelectionTop(), 2);
  EXPECT_TRUE(panel.IsShown(6022));
  panel.MoveQuality(4);
  EXPECT_EQ(panel.values.quality, 2);
  EXPECT_EQ(panel.values.resolution, 1);
  EXPECT_EQ(panel.SmoothingCounts()[static_cast<size_t>(panel.values.smoothing)], 4);
  // The advanced lists move the slider too.
  panel.SelectSmoothing(0);
  panel.SelectResolution(0);
  EXPECT_EQ(panel.values.quality, 0);
  // Advanced shows the lists instead of the slider and its limit text.
  panel.SetAdvanced(true);
  EXPECT_TRUE(panel.IsShown(2461));
  EXPECT_FALSE(panel.IsShown(6231));
  EXPECT_FALSE(panel.IsShown(6022));
  C3DViewModeCtrl full;
  full.SetHardware(4, 16);
  EXPECT_FALSE(full.IsShown(6022));
  full.MoveQuality(4);
  EXPECT_EQ(full.values.quality, 4);
}

// A 3D view that counts the palette rebuilds asked of it.
class PaletteView : public C3DView {
 public:
  void RebuildPalette(int mode) override {
    (void)mode;
    ++palettes;
  }
  int palettes = 0;
};

class ViewOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_.OnNewDocument());
    view_.setdocument(&doc_);
    view_.SetCoreDocument(doc_.GetZDoc());
    view_.SetWindowSize(800, 600);
    iinitialupdate3D(doc_.GetZDoc(), view_.GetZView(), 800, 600);
    clearmsg();
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    view_.setdocument(nullptr);
    view_.SetCoreDocument(nullptr);
    doc_.OnCloseDocument();
    clearmsg();
  }
  zdoc_tag* z() { return doc_.GetZDoc(); }
  std::vector<std::string> boxes_;
  C3DDoc doc_;
  PaletteView view_;
};

TEST_F(ViewOptions, APictureThatDoesNotLoadIsDroppedAndTheRestApplied) {
  C3DViewModeCtrl panel;
  panel.FillFromView(&view_);
  panel.values.rendermode = 1;
  panel.values.axes = true;
  panel.values.picture = true;
  panel.values.align = true;
  panel.SetImageName("/nowhere/at/all/shelf.jpg", true);
  EXPECT_TRUE(panel.ImageRed());
  ASSERT_TRUE(panel.ApplySettings(&view_));
  EXPECT_EQ(view_.palettes, 1);
  const viewmode3d m = getviewmode3d(z(), view_.GetZView());
  EXPECT_EQ(m.rendermode, 1);
  EXPECT_EQ(m.axes, 1);
  EXPECT_EQ(m.backgroundimage, 0);
  EXPECT_FALSE(panel.values.picture);
  EXPECT_FALSE(panel.values.align);
  EXPECT_EQ(iGetBackGrdMode(z()), 0);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(doc_.modified());
  EXPECT_TRUE(blank());
}

TEST_F(ViewOptions, ShadowValuesOutsideTheRangeApplyNothing) {
  C3DViewModeCtrl panel;
  panel.FillFromView(&view_);
  const int before = getviewmode3d(z(), view_.GetZView()).rendermode;
  panel.values.rendermode = before == 2 ? 3 : 2;
  panel.values.intensity = 120.0f;
  EXPECT_FALSE(panel.ApplySettings(&view_));
  EXPECT_EQ(getviewmode3d(z(), view_.GetZView()).rendermode, before);
  EXPECT_EQ(view_.palettes, 0);
  EXPECT_TRUE(blank());
}

// Shadow values that are not whole show as they are stored and come back
// unchanged from an Apply that did not touch them.
TEST_F(ViewOptions, ShadowValuesThatAreNotWholeSurviveAnApply) {
  iSetShadow(z(), 1, 33.5f, 12.25f);
  clearmsg();
  CViewOptionsDlg dialog(&view_, nullptr);
  std::string shown;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& options = static_cast<CViewOptionsDlg&>(d);
    shown = options.Panel().getdlgitemtext(2439) + " " + options.Panel().getdlgitemtext(2440);
    d.oncommand(qb::makewparam(7036, qb::kNotifyButtonClicked), 0);
    return qb::kAnswerCancel;
  });
  dialog.domodal(nullptr);
  EXPECT_EQ(shown, "33.5 12.25");
  float intensity = 0.0f, sharpness = 0.0f;
  EXPECT_EQ(iGetShadow(z(), &intensity, &sharpness), 1);
  EXPECT_FLOAT_EQ(intensity, 33.5f);
  EXPECT_FLOAT_EQ(sharpness, 12.25f);
  clearmsg();
}

// Typed values out of range are refused with the dialog's message, and
// OK leaves the dialog open with nothing applied.
TEST_F(ViewOptions, TypedValuesOutOfRangeAreRefusedAndKeepTheDialogOpen) {
  const struct {
    uint32_t id;
    const char* text;
    const char* message;
  } rows[] = {{2436, "300", "请输入一个介于 0 和 255 之间的整数。"},
              {2438, "-1", "请输入一个介于 0 和 255 之间的整数。"},
              {2437, "12.5", "请输入一个整数。"},
              {2439, "101", "请输入一个介于 0 和 100 之间的数。"},
              {2440, "x", "请输入一个数。"}};
  for (const auto& r : rows) {
    boxes_.clear();
    setviewmode3d(z(), view_.GetZView(), viewmode3d{});
    CViewOptionsDlg dialog(&view_, nullptr);
    int closedwith = -1;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      auto& options = static_cast<CViewOptionsDlg&>(d);
      C3DViewModeCtrl& panel = options.Panel();
      panel.checkdlgbutton(2426, qb::kUnchecked);
      panel.checkdlgbutton(2427, qb::kChecked);  // solid with edges
      panel.setdlgitemtext(r.id, r.text);
      options.onok();
      closedwith = options.ended() ? 1 : 0;
      return qb::kAnswerCancel;
    });
    dialog.domodal(nullptr);
    EXPECT_EQ(closedwith, 0) << r.id;
    ASSERT_EQ(boxes_.size(), 1u) << r.id;
    EXPECT_EQ(boxes_[0], r.message) << r.id;
    EXPECT_EQ(getviewmode3d(z(), view_.GetZView()).rendermode, 0) << r.id;
    EXPECT_EQ(view_.palettes, 0) << r.id;
  }
  // Good values close it.
  CViewOptionsDlg dialog(&view_, nullptr);
  bool ended = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& options = static_cast<CViewOptionsDlg&>(d);
    options.onok();
    ended = options.ended();
    return qb::kAnswerOk;
  });
  dialog.domodal(nullptr);
  EXPECT_TRUE(ended);
  EXPECT_EQ(view_.palettes, 1);
  clearmsg();
}

TEST_F(ViewOptions, ApplyThenCancelKeepsWhatApplyWrote) {
  setviewmode3d(z(), view_.GetZView(), viewmode3d{});
  CViewOptionsDlg dialog(&view_, nullptr);
  std::string caption;
  float intensity = -1.0f;
  uint32_t swatch = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& options = static_cast<CViewOptionsDlg&>(d);
    caption = d.text();
    C3DViewModeCtrl& panel = options.Panel();
    EXPECT_TRUE(panel.exists());
    // The panel's own browse button is not offered here.
    EXPECT_FALSE(panel.getdlgitem(1198)->isvisible());
    // The panel ends 6 pixels after the advanced box.
    EXPECT_EQ(panel.windowrect().right, panel.getdlgitem(7043)->windowrect().right + 6);
    // A colour value shows in the swatch once its edit is left.
    panel.checkdlgbutton(6168, qb::kUnchecked);
    panel.setdlgitemtext(2436, "10");
    panel.oncommand(qb::makewparam(2436, qb::kNotifyEditKillFocus), 0);
    auto* sw = dynamic_cast<CColorStatic*>(panel.getdlgitem(6236));
    EXPECT_NE(sw, nullptr);
    if (sw != nullptr) swatch = sw->Brush() & 0xFF;
    panel.checkdlgbutton(2426, qb::kUnchecked);
    panel.checkdlgbutton(2429, qb::kChecked);  // hidden lines removed
    // The intensity's up arrow, twice.
    intensity = panel.values.intensity;
    auto* spin = qobject_cast<QScrollBar*>(panel.getdlgitem(4825)->widget());
    EXPECT_NE(spin, nullptr);
    if (spin != nullptr) {
      spin->triggerAction(QAbstractSlider::SliderSingleStepSub);
      spin->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
    d.oncommand(qb::makewparam(7036, qb::kNotifyButtonClicked), 0);
    panel.checkdlgbutton(2429, qb::kUnchecked);
    panel.checkdlgbutton(2430, qb::kChecked);  // wireframe, never applied
    return qb::kAnswerCancel;
  });
  EXPECT_EQ(dialog.domodal(nullptr), qb::kAnswerCancel);
  EXPECT_EQ(caption, "视图模式");
  EXPECT_EQ(swatch, 10u);
  EXPECT_EQ(getviewmode3d(z(), view_.GetZView()).rendermode, 4);
  float now = 0.0f, sharpness = 0.0f;
  iGetShadow(z(), &now, &sharpness);
  EXPECT_FLOAT_EQ(now, std::min(100.0f, intensity + 20.0f));
  clearmsg();
  EXPECT_TRUE(blank());
}

// The panel's browse button (which its only host hides): a chosen picture
// switches the background picture on; PDF and Illustrator files are
// refused with a message and shown in red; a cancelled dialog changes
// nothing.
TEST_F(ViewOptions, BrowsingForAPictureSwitchesItOn) {
  const std::string folder = ::testing::TempDir();
  const std::string photo = folder + "/browsed.jpg";
  { std::ofstream(photo) << "x"; }
  struct row {
    std::string chosen;  // empty: cancelled
    bool picture, red;
    size_t boxes;
  };
  const row rows[] = {{photo, true, false, 0}, {folder + "/drawing.PDF", true, true, 1}, {"", false, false, 0}};
  for (const row& r : rows) {
    C3DViewModeCtrl panel;
    boxes_.clear();
    qb::desk::filedialogcall asked;
    qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& call) {
      asked = call;
      qb::desk::filedialogresult out;
      out.ok = !r.chosen.empty();
      if (out.ok) out.paths.push_back(r.chosen);
      return out;
    });
    panel.BrowsePicture();
    qb::desk::setfiledialoghook(nullptr);
    EXPECT_NE(asked.filter.find("位图文件 (*.JPG,*.TIF,*.PNG,*.BMP,*.DIB)|*.JPG;*.TIF;*.PNG;*.BMP;*.DIB|"),
              std::string::npos)
        << asked.filter;
    EXPECT_NE(asked.filter.find("|*.*"), std::string::npos) << asked.filter;
    EXPECT_TRUE(asked.open);
    EXPECT_EQ(panel.values.picture, r.picture) << r.chosen;
    EXPECT_EQ(panel.ImageRed(), r.red) << r.chosen;
    EXPECT_EQ(panel.ImagePath(), r.chosen);
    ASSERT_EQ(boxes_.size(), r.boxes) << r.chosen;
    if (r.boxes != 0) { EXPECT_EQ(boxes_[0], "不支持此图像类型。"); }
  }
  std::remove(photo.c_str());
}

TEST_F(ViewOptions, ThePopUpIsPlacedByTheButtonAndAppliesOnRelease) {
  C3DSliderDlg* popup = view_.GetQualityPopup();
  ASSERT_TRUE(popup->exists());
  popup->movewindow(0, 0, 200, 80, false);
  popup->Place(&view_, 500, 300, 0, 1);
  EXPECT_EQ(popup->PlacedRect().left, 400);
  EXPECT_EQ(popup->PlacedRect().top, 300);
  popup->Place(&view_, 500, 300, 0, 2);
  EXPECT_EQ(popup->PlacedRect().top, 220);
  popup->Place(&view_, 500, 300, 2, 0);
  EXPECT_EQ(popup->PlacedRect().right, 500);
  EXPECT_EQ(popup->PlacedRect().top, 260);
  // A document whose level was never chosen takes it from its settings.
  const int m = iMax3dGraphicRes(z());
  iSet3DGraphicRes(z(), view_.GetZView(), 2);
  iSetSmoothEdges(z(), view_.GetZView(), 4);
  int c1 = 0, c2 = 0, samples = 0;
  iGetHardwareSupport(z(), &c1, &c2, &samples);
  const int res = iGet3DGraphicRes(z()), smooth = iGetSmoothEdges(z());
  clearmsg();
  popup->Place(&view_, 500, 300, 0, 1);
  if (m >= 2 && samples >= 4 && res == 2 && smooth == 4) { EXPECT_EQ(popup->Position(), 2); }
  // Never above what the card allows.
  EXPECT_LE(popup->Position(), std::max(hardwarequalitylevel(m, samples), qualitylevelof(std::min(m, res), 0)));
  // Released at a level: stored in the document, which is then modified.
  doc_.setmodified(false);
  const int palettes = view_.palettes;
  popup->MoveTo(0, true);
  EXPECT_EQ(view_.palettes, palettes + 1);
  EXPECT_EQ(doc_.qualitylevel, 0);
  EXPECT_TRUE(doc_.modified());
  EXPECT_EQ(iGet3DGraphicRes(z()), 1);
  EXPECT_EQ(iGetSmoothEdges(z()), 0);
  clearmsg();
  EXPECT_TRUE(blank());
}

TEST_F(ViewOptions, APopUpSliderMovedByAClickOrAKeyAppliesAtOnce) {
  C3DSliderDlg* popup = view_.GetQualityPopup();
  popup->Place(&view_, 500, 300, 0, 1);
  qb::desk::Window* w = popup->getdlgitem(6231);
  auto* slider = w != nullptr ? qobject_cast<QSlider*>(w->widget()) : nullptr;
  ASSERT_NE(slider, nullptr);
  int c1 = 0, c2 = 0, samples = 0;
  iGetHardwareSupport(z(), &c1, &c2, &samples);
  const int top = hardwarequalitylevel(iMax3dGraphicRes(z()), samples);
  clearmsg();
  const int from = popup->Position();
  const bool up = from < 4;
  // Past what the card allows it snaps back, and is applied all the same.
  const int to = std::clamp(from + (up ? 1 : -1), 0, top);
  doc_.qualitylevel = -1;
  doc_.setmodified(false);
  const int palettes = view_.palettes;
  // A page step, as a click beside the thumb or Page Down gives it.
  slider->triggerAction(up ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(popup->Position(), to);
  EXPECT_EQ(doc_.qualitylevel, to);
  EXPECT_TRUE(doc_.modified());
  EXPECT_EQ(view_.palettes, palettes + 1);
  const qualitypair p = qualitylevelpair(to);
  EXPECT_EQ(iGet3DGraphicRes(z()), std::min(iMax3dGraphicRes(z()), p.resolution));
  clearmsg();
}

}  // namespace
