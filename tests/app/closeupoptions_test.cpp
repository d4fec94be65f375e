// The close-up options dialog: its slider ends and position, the edits'
// validation, what it changes of a live close-up window, and the defaults
// it keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/closeupoptions.h"
#include "app/closeups.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "platform/qt/hooks.h"

namespace {

// Fixed settings, so the sizes and scale are known beforehand. The opening test expects 21609 as
// the width, 21608 as the height and 21610 as the scale; the height has a fraction so that its cut
// to 300 shows.
struct optionsview : CKMView {
  float GetValue(int code) override {
    switch (code) {
      case 21609: return 350;
      case 21608: return 300.7f;
      case 21610: return 2.5f;
      default: return 0;
    }
  }
};

// A new document with a 400 by 300 view for each test. The view is given the document's address,
// so TearDown destroys the window and detaches the document while both still exist.
class CloseUpOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.settitle("Design1");
    ASSERT_TRUE(doc_.OnNewDocument());
    view_ = std::make_unique<optionsview>();
    view_->setdocument(&doc_);
    qb::desk::createparams p;
    p.style = qb::kStylePopup;
    p.rect = {0, 0, 400, 300};
    ASSERT_TRUE(view_->create(p));
    view_->oninitialupdate();
    // Answers at once, so a refusal can't hold up the test. The lambda captures this, so TearDown
    // has to take the hook out before the fixture goes.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      refused_.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    view_->destroywindow();
    view_->setdocument(nullptr);
  }
  // Asked afresh on each use, because opening, closing or a click in the view changes the dialog;
  // null when none is open.
  CZoomOptionsDlg* dlg() { return view_->GetZoomOptions(); }
  qb::desk::Trackbar* slider() { return dynamic_cast<qb::desk::Trackbar*>(dlg()->getdlgitem(CZoomOptionsDlg::kSlider)); }
  // Sets the text, then sends the lost-focus notification by hand, with the control's id and the
  // code packed in one parameter; that is when the dialog reads and checks the edit.
  void type(uint32_t id, const std::string& text) {
    dlg()->setdlgitemtext(id, text);
    dlg()->sendmessage(qb::kMsgCommand, qb::makewparam(static_cast<int>(id), static_cast<int>(qb::kNotifyEditKillFocus)),
                       0);
  }
  CKMDoc doc_;
  std::unique_ptr<optionsview> view_;
  std::vector<std::string> refused_;
};

TEST_F(CloseUpOptions, OpensOnTheClickDefaultsWithTheSliderInTheMiddle) {
  view_->sendmessage(qb::kMsgCommand, 26047, 0);
  ASSERT_NE(dlg(), nullptr);
  ASSERT_TRUE(dlg()->exists());
  EXPECT_EQ(dlg()->m_pZoomWnd, nullptr);
  EXPECT_EQ(dlg()->m_nWidth, 350);
  EXPECT_EQ(dlg()->m_nHeight, 300);  // truncated
  EXPECT_FLOAT_EQ(dlg()->m_fScale, 2.5f);
  // The ends lie a factor of 100 either side of the opening scale: 2.5 / 100 = 0.025 and 2.5 * 100
  // = 250.
  EXPECT_EQ(dlg()->getdlgitemtext(CZoomOptionsDlg::kMinText), "0.025");
  EXPECT_EQ(dlg()->getdlgitemtext(CZoomOptionsDlg::kMaxText), "250.000");
  ASSERT_NE(slider(), nullptr);
  EXPECT_EQ(slider()->getrangemin(), 0);
  EXPECT_EQ(slider()->getrangemax(), 30000);
  EXPECT_EQ(slider()->getpos(), 15000);
  EXPECT_EQ(dlg()->getdlgitemtext(CZoomOptionsDlg::kWidthEdit), "350");
  // A second opening replaces the first.
  view_->OpenZoomOptions(nullptr, 10, 20, 5.0f);
  EXPECT_EQ(dlg()->m_nWidth, 10);
  // A click in the view closes them.
  view_->sendmessage(qb::kMsgLButtonUp, 0, 0);
  EXPECT_EQ(dlg(), nullptr);
}

TEST_F(CloseUpOptions, TheSliderAndTheScaleEditFollowEachOther) {
  view_->OpenZoomOptions(nullptr, 350, 350, 2.5f);
  // The slider's far end is a hundred times the opening scale.
  dlg()->sendmessage(qb::kMsgHScroll, qb::makewparam(static_cast<int>(qb::kScrollThumbPosition), 30000),
                     static_cast<intptr_t>(slider()->handle()));
  EXPECT_NEAR(dlg()->m_fScale, 2.5f, 1e-5);  // the control still says 15000
  // The handler goes by the control's position, not by the one in the message, so the slider has
  // to move before the scroll is sent.
  slider()->setpos(30000);
  dlg()->sendmessage(qb::kMsgHScroll, qb::makewparam(static_cast<int>(qb::kScrollThumbPosition), 30000),
                     static_cast<intptr_t>(slider()->handle()));
  EXPECT_NEAR(dlg()->m_fScale, 250.0f, 0.01f);
  EXPECT_EQ(dlg()->getdlgitemtext(CZoomOptionsDlg::kScaleEdit), "250");
  type(CZoomOptionsDlg::kScaleEdit, "25");
  // The slider is logarithmic about the opening scale: 25 is 10 times 2.5, half the way to 100
  // times, so 15000 + 15000 / 2 = 22500.
  EXPECT_EQ(slider()->getpos(), 22500);
  EXPECT_TRUE(refused_.empty());
}

TEST_F(CloseUpOptions, ValuesOutsideTheirRangesAreRefused) {
  view_->OpenZoomOptions(nullptr, 350, 350, 2.5f);
  const struct {
    uint32_t id;
    const char* text;
  } bad[] = {{CZoomOptionsDlg::kWidthEdit, "10001"}, {CZoomOptionsDlg::kWidthEdit, "-1"},
             {CZoomOptionsDlg::kHeightEdit, "abc"},  {CZoomOptionsDlg::kHeightEdit, ""},
             {CZoomOptionsDlg::kScaleEdit, "1e11"},  {CZoomOptionsDlg::kScaleEdit, "1e-11"},
             {CZoomOptionsDlg::kScaleEdit, "nan"},   {CZoomOptionsDlg::kScaleEdit, "2x"}};
  for (const auto& b : bad) {
    refused_.clear();
    type(b.id, b.text);
    EXPECT_EQ(refused_.size(), 1u) << b.text;
    EXPECT_EQ(dlg()->m_nWidth, 350) << b.text;
    EXPECT_EQ(dlg()->m_nHeight, 350) << b.text;
    EXPECT_FLOAT_EQ(dlg()->m_fScale, 2.5f) << b.text;
    // Writes the kept values back into the edits, so that a bad text from one case can't cause the
    // refusal counted in the next.
    dlg()->UpdateData(false);
  }
  refused_.clear();
  // The limits themselves are accepted: a width of 0, a height of 10000 and a scale of 1e10.
  type(CZoomOptionsDlg::kWidthEdit, "0");
  type(CZoomOptionsDlg::kHeightEdit, "10000");
  type(CZoomOptionsDlg::kScaleEdit, "1e10");
  EXPECT_TRUE(refused_.empty());
  EXPECT_EQ(dlg()->m_nHeight, 10000);
}

TEST_F(CloseUpOptions, ALiveCloseUpTakesTheNewSizeAndScale) {
  CZoomWnd* w = CZoomWnd::Create(view_.get(), 200, 150, 1, 1.0f, true);
  ASSERT_NE(w, nullptr);
  view_->AddCloseUp(w);
  const qb::winrect before = w->windowrect();
  view_->OpenZoomOptions(w, 160, 120, w->GetZoom());
  ASSERT_EQ(dlg()->m_pZoomWnd, w);
  type(CZoomOptionsDlg::kWidthEdit, "200");
  const qb::winrect after = w->windowrect();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  // The width typed is that of the client area; the frame comes on top of it, while the corner and
  // the height stay.
  EXPECT_EQ(w->clientrect().right - w->clientrect().left, 200);
  // Closing the dialog: the view forgets it.
  dlg()->sendmessage(qb::kMsgClose);
  EXPECT_EQ(dlg(), nullptr);
  // A close-up that closes takes the open options dialog with it.
  view_->OpenZoomOptions(w, 160, 120, w->GetZoom());
  ASSERT_NE(dlg(), nullptr);
  // The dialog keeps a pointer to this window in m_pZoomWnd, so it must not outlive it.
  w->destroywindow();
  EXPECT_EQ(dlg(), nullptr);
}

TEST_F(CloseUpOptions, TheButtonsKeepTheClickAndCtrlClickDefaults) {
  CKMApp app;
  closeupsettings* s = app.GetCloseUpSettings();
  ASSERT_NE(s, nullptr);
  view_->OpenZoomOptions(nullptr, 320, 240, 3.0f);
  dlg()->sendmessage(qb::kMsgCommand,
                     qb::makewparam(static_cast<int>(CZoomOptionsDlg::kClickDefaults), static_cast<int>(qb::kNotifyButtonClicked)), 0);
  // In each group of three the height comes before the width: 0 to 2 are height, width and scale
  // for a click, 3 to 5 the same for a Ctrl click.
  EXPECT_FLOAT_EQ(s->real(1), 320);
  EXPECT_FLOAT_EQ(s->real(0), 240);
  EXPECT_FLOAT_EQ(s->real(2), 3.0f);
  // No lost-focus notification here: the button has to read the edits itself to store 50.
  dlg()->setdlgitemtext(CZoomOptionsDlg::kScaleEdit, "50");
  dlg()->sendmessage(qb::kMsgCommand,
                     qb::makewparam(static_cast<int>(CZoomOptionsDlg::kCtrlClickDefaults), static_cast<int>(qb::kNotifyButtonClicked)), 0);
  EXPECT_FLOAT_EQ(s->real(4), 320);
  EXPECT_FLOAT_EQ(s->real(3), 240);
  EXPECT_FLOAT_EQ(s->real(5), 50.0f);
  EXPECT_FLOAT_EQ(s->real(2), 3.0f);
  dlg()->sendmessage(qb::kMsgClose);
}

}  // namespace
