// The board information as the desktop program offers it: a design open
// in the program, Alt+I and O in its menu bar bring up "纸板信息"; the
// command belongs to design documents only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/boardinfocmd.h"
#include "app/companions.h"
#include "app/desdoc.h"
#include "app/mfgdoc.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/stage.h"
#include "frontendfixture.h"
#include "mfg/frontend/boardinfodlg.h"
#include "platform/qt/messagemap.h"

namespace {

// Runs a real CKMApp for each test with nothing waiting for a user: the modal hook notes the
// caption of a dialog and answers OK, the message box hook answers OK. A test therefore judges by
// captions whether the board information came up, and how often.
class BoardInfoDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureqt();
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return static_cast<int>(qb::kAnswerOk); });
    qb::desk::setmodalhook([this](qb::desk::Dialog& d) {
      captions.push_back(d.text());
      return static_cast<int>(qb::kAnswerOk);
    });
    setcompaniontrace(&trace_);
    // The core's start functions are replaced before InitInstance runs; resetcorestart in TearDown
    // puts them back.
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    SetBoardInfoCommand(ShowBoardInfo);
  }
  // The hooks stay in place until the program has ended, so a box raised while it closes is still
  // answered. The trace and the modal hook point into this fixture and must be cleared before it
  // goes.
  void TearDown() override {
    SetBoardInfoCommand(nullptr);
    app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setmodalhook(nullptr);
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::pumpmessages();
    ResetStageRecords();
    clearmsg();
  }
  // Null when no document came up or its first view is no CKMView, so callers assert the result
  // before use.
  CKMView* newdesign() {
    CKMDoc* doc = app_->NewDocumentFile();
    return doc != nullptr ? dynamic_cast<CKMView*>(doc->views()[0]) : nullptr;
  }
  static bool enabled(CKMView* view) {
    qb::desk::CommandUI ui(26121);
    qb::desk::updatecommand(view, ui);
    return ui.enabled();
  }
  std::vector<std::string> captions;
  std::unique_ptr<CKMApp> app_;

 private:
  std::vector<std::string> trace_;
};

TEST_F(BoardInfoDesktop, AltIThenOShowsTheBoardInformation) {
  CKMView* view = newdesign();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(dynamic_cast<CDesDoc*>(view->GetDocument()), nullptr);
  CMainFrame* frame = app_->MainFrame();
  QWidget* window = frame->widget();
  window->show();
  // Companion windows of the program may take the activation first.
  for (int i = 0; i < 3 && QApplication::activeWindow() != window->window(); ++i) {
    window->window()->raise();
    window->window()->activateWindow();
    QTest::qWait(20);
  }
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  qb::desk::pumpmessages();
  QMenuBar* bar = window->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);

  QTest::keyClick(window, Qt::Key_I, Qt::AltModifier);
  // The menu opens only while events run, so the wait comes before the popup is looked up.
  QTest::qWait(50);
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(popup, nullptr) << "Alt+I opens the information menu";
  EXPECT_EQ(popup->title().toStdString(), "(&I)信息");
  QTest::keyClick(popup, Qt::Key_O);
  // Waits at most 20 times 10 ms and stops at the first caption.
  for (int i = 0; i < 20 && captions.empty(); ++i) {
    QTest::qWait(10);
    qb::desk::pumpmessages();
  }
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], "纸板信息");
}

TEST_F(BoardInfoDesktop, OnlyDesignDocumentsOfferIt) {
  CKMView* view = newdesign();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(enabled(view));
  view->sendmessage(qb::kMsgCommand, 26121, 0);
  EXPECT_EQ(captions, std::vector<std::string>{"纸板信息"});

  // A document of another kind leaves it disabled and does nothing.
  CKMDoc other;
  RecordingView otherview;
  otherview.setdocument(&other);
  EXPECT_FALSE(enabled(&otherview));
  // Calling the handler directly passes by the disabled state, so the handler itself has to turn
  // the document down.
  otherview.OnBoardInfo();
  EXPECT_EQ(captions.size(), 1u);
  otherview.setdocument(nullptr);
  // A layout is a design document too, but its board is no design's.
  CMfgDoc layout;
  otherview.setdocument(&layout);
  otherview.OnBoardInfo();
  EXPECT_EQ(captions.size(), 1u);
  // layout is declared after otherview and so destroyed before it; the view must let go of it
  // first.
  otherview.setdocument(nullptr);
}

}  // namespace
