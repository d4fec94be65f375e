// The design check: its tool window beside the active design, the gap
// sizes it offers, the marks of what it found and the Fix command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/companions.h"
#include "app/designcheck.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/stage.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "defaults/catalogue/designgroups.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "ui/common/util/fronthelpers.h"

namespace {

// GapSizeEntries builds the gap list for one unit system from its presets, the current size in
// millimetres and the sizes typed before. A size with no preset near it joins both lists, so the
// inch list here is six presets plus 2.0 mm, seven entries.
TEST(DesignCheckSizes, PresetsTypedValuesAndLimits) {
  std::vector<float> typed;
  const std::vector<float> inch = GapSizeEntries(2.0f, true, &typed);
  ASSERT_EQ(inch.size(), 7u);
  // 2 mm is 2 / 25.4 = 0.0787 inch, which falls between the 0.0625 and 0.09375 presets, so finding
  // it at index 4 also shows that a typed size is sorted in among the presets and not added at the
  // end.
  EXPECT_NEAR(inch[4], 2.0f / 25.4f, 1e-6);
  EXPECT_FLOAT_EQ(inch[3], 0.0625f);
  EXPECT_FLOAT_EQ(inch[5], 0.09375f);
  // A typed size is remembered in millimetres even when the list shown is in inches, so the same
  // memory serves both units.
  EXPECT_EQ(typed, std::vector<float>{2.0f});
  // A size already typed or within 0.005 of a preset adds nothing.
  EXPECT_EQ(GapSizeEntries(2.0f, true, &typed).size(), 7u);
  std::vector<float> none;
  // 0.504 lies 0.004 from the 0.5 preset and adds nothing; 0.7 has no preset within 0.005 and
  // becomes a sixth entry.
  EXPECT_EQ(GapSizeEntries(0.504f, false, &none).size(), 5u);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(GapSizeEntries(0.7f, false, &none).size(), 6u);
  const struct {
    float typed;
    bool inches;
    float mm;
  } limits[] = {{0.0f, false, 0.005f}, {-3.0f, false, 0.005f}, {25.0f, false, 10.0f}, {0.1f, true, 2.54f},
                {1.0f, true, 10.0f}};
  // The size is converted first and limited afterwards, in millimetres, to the range 0.005 to 10.
  // So 0.1 inch becomes 2.54 mm and stays, while 1 inch becomes 25.4 mm and is cut to 10.
  for (const auto& l : limits) EXPECT_NEAR(ClampGapSize(l.typed, l.inches), l.mm, 1e-5) << l.typed;
  EXPECT_EQ(FixDoubleLinesCommand(0.254f, "主设计"), "oknife sn gap #M*0.254000 layer 主设计");
}

// Each test gets a complete application with its main frame, because the design check state
// belongs to the frame and follows the active view. Message boxes are answered with OK and their
// texts kept in boxes_, and the companion calls are noted in trace_.
class DesignCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // Options live in the registry and outlast the application object, so a DlgVisible of 0 left
    // by another test would keep the window hidden here.
    forget();
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
  }
  void TearDown() override {
    // The application ends before the hook and the trace are taken away, so whatever it reports
    // while closing still lands in living members of the fixture.
    app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::pumpmessages();
    ResetStageRecords();
    clearmsg();
    forget();
  }
  // The stored options of earlier runs go.
  static void forget() {
    CDesignChecks g(nullptr, "");
    qb::regDeleteKey(qb::RegRoot::CurrentUser, g.RegistryKey());
  }
  CKMView* newview() {
    CKMDoc* doc = app_->NewDocumentFile();
    EXPECT_NE(doc, nullptr);
    qb::desk::pumpmessages();
    return doc != nullptr ? dynamic_cast<CKMView*>(doc->views()[0]) : nullptr;
  }
  CDesignCheckState& state() { return app_->MainFrame()->DesignCheck(); }
  std::vector<std::string> boxes_, trace_;
  std::unique_ptr<CKMApp> app_;
};

TEST_F(DesignCheck, TheWindowDocksAtTheViewsTopRightAndRemembersBeingClosed) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(state().View(), view);
  ASSERT_TRUE(state().IsDialogVisible());
  CDesCheckDlg* dialog = state().Dialog();
  EXPECT_EQ(dialog->text(), "设计检查");
  const qb::winrect c = view->clientrect();
  const qb::winpoint tr = view->clienttoscreen({c.right, c.top});
  const qb::winrect d = dialog->windowrect();
  EXPECT_EQ(d.right, tr.x);
  EXPECT_EQ(d.top, tr.y);
  // Put off every screen, a display change brings it back.
  dialog->setwindowpos(20000, 20000, 0, 0, qb::kPlaceNoSize | qb::kPlaceNoZOrder | qb::kPlaceNoActivate);
  ASSERT_EQ(dialog->windowrect().left, 20000);
  dialog->sendmessage(qb::kMsgDisplayChange, 0, 0);
  const qb::winrect back = dialog->windowrect();
  EXPECT_LT(back.left, 20000);
  EXPECT_EQ(back.width(), d.width());
  // Esc hides it for good: a check does not show it again.
  dialog->sendmessage(qb::kMsgCommand, qb::kAnswerCancel, 0);
  qb::desk::pumpmessages();
  EXPECT_FALSE(state().IsDialogVisible());
  // Closing the window writes the stored option as well as hiding the window, and the RunCheck
  // below has to obey it.
  EXPECT_FALSE(state().GetChecks()->GetBool("DlgVisible"));
  state().RunCheck();
  qb::desk::pumpmessages();
  EXPECT_FALSE(state().IsDialogVisible());
  // The command shows it and checks its menu item.
  view->oncmdmsg(26101, 0, nullptr);
  qb::desk::pumpmessages();
  EXPECT_TRUE(state().IsDialogVisible());
  EXPECT_TRUE(state().GetChecks()->GetBool("DlgVisible"));
  qb::desk::CommandUI ui(26101);
  view->oncmdmsg(26101, qb::desk::kCodeUpdate, &ui);
  EXPECT_EQ(ui.check(), 1);
  // The close box too.
  dialog->sendmessage(qb::kMsgSysCommand, 0xF060, 0);
  qb::desk::pumpmessages();
  EXPECT_FALSE(state().GetChecks()->GetBool("DlgVisible"));
}

// KeepRectOnArea moves a rectangle in place and tells whether it had to. The first case is 200 by
// 100 and lies beyond the lower right corner of 800 by 600, so it goes to left 800 - 200 = 600 and
// top 600 - 100 = 500. An axis that already fits keeps its value: the last case changes its top
// alone.
TEST(DesignCheckPlace, AWindowOffEveryScreenComesBackKeepingItsSize) {
  const qb::winrect area{0, 0, 800, 600};
  const struct {
    qb::winrect in, out;
    bool moved;
  } cases[] = {{{900, 700, 1100, 800}, {600, 500, 800, 600}, true},
               {{-500, 100, -300, 200}, {0, 100, 200, 200}, true},
               {{700, 500, 900, 700}, {700, 500, 900, 700}, false},  // partly on the screen: stays
               {{100, -400, 300, -300}, {100, 0, 300, 100}, true}};
  for (const auto& c : cases) {
    qb::winrect r = c.in;
    EXPECT_EQ(KeepRectOnArea(area, &r), c.moved) << c.in.left;
    EXPECT_EQ(r.left, c.out.left) << c.in.left;
    EXPECT_EQ(r.top, c.out.top) << c.in.left;
    EXPECT_EQ(r.width(), c.in.width());
    EXPECT_EQ(r.height(), c.in.height());
  }
}

TEST_F(DesignCheck, NotShownWhenTheUserClosedItLastTime) {
  {
    CDesignChecks g(nullptr, "");
    g.Load(kDefaultsSystemThenUser);
    g.SetNumber("DlgVisible", 0);
    ASSERT_TRUE(g.MarkModifiedAndSave());
  }
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(state().View(), view);
  EXPECT_FALSE(state().IsDialogVisible());
}

TEST_F(DesignCheck, GapSizesFollowTheUnitsAndTypedSizesAreKeptInRange) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  CDesCheckDlg* dialog = state().Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->Inches());
  EXPECT_EQ(dialog->GapBox().getcount(), 5);
  EXPECT_EQ(dialog->GapBox().getcursel(), 4);  // 2.0
  // The rows run in order and build on one another. 0 is raised to 0.005 and makes the sixth
  // entry, 25 is cut to 10 and makes the seventh, 0.504 is stored as typed but matches a preset,
  // and 1+ does not evaluate, so the size from the row before stays.
  const struct {
    const char* typed;
    float stored;
    int entries;
  } cases[] = {{"0", 0.005f, 6}, {"25", 10.0f, 7}, {"0.504", 0.504f, 7}, {"1+", 0.504f, 7}};
  for (const auto& c : cases) {
    dialog->GapBox().setcursel(-1);
    dialog->GapBox().settext(c.typed);
    dialog->OnGapSizeConfirmed();
    EXPECT_NEAR(state().GetMaxGap(), c.stored, 1e-5) << c.typed;
    EXPECT_EQ(dialog->GapBox().getcount(), c.entries) << c.typed;
    // 0.504 chooses the 0.5 preset.
    if (std::string(c.typed) == "0.504") {
      EXPECT_EQ(dialog->GapBox().getcursel(), 2);
    }
  }
  // Enter in the box confirms what was typed there; the window's OK alone
  // neither takes it nor closes the window.
  dialog->GapBox().setcursel(-1);
  dialog->GapBox().settext("3");
  dialog->sendmessage(qb::kMsgCommand, qb::kAnswerOk, 0);
  qb::desk::pumpmessages();
  EXPECT_NEAR(state().GetMaxGap(), 0.504f, 1e-5);
  EXPECT_TRUE(state().IsDialogVisible());
  auto* box = qobject_cast<QComboBox*>(dialog->GapBox().widget());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->lineEdit(), nullptr);
  // The key goes to the line edit inside the combo box, because that is where Enter is taken as a
  // confirmation. sendEvent delivers at once and leaves the event with its caller, so a local
  // object will do.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box->lineEdit(), &enter);
  qb::desk::pumpmessages();
  EXPECT_NEAR(state().GetMaxGap(), 3.0f, 1e-5);
  EXPECT_TRUE(state().IsDialogVisible());
}

TEST_F(DesignCheck, MarksFollowTheHighlightSwitchAndFixIsOneRecordedStep) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  int failed = 0;
  // The first line ends at 50,0 and the second starts at 51,0: a gap of 1, inside the 2.0 the
  // check starts with.
  view->RunCommand("FROM 0,0 TO 50,0", &failed);
  view->RunCommand("FROM 51,0 TO 51,50", &failed);
  ASSERT_EQ(failed, 0);
  // Both start at the opposite of what is expected, so the check has to write them.
  bool doubles = true, gaps = false;
  state().RunCheck(&doubles, &gaps);
  EXPECT_TRUE(gaps);
  EXPECT_FALSE(doubles);
  EXPECT_NE(view->GetItemList(1, 0), nullptr);
  state().SetHighlight(false);
  state().RunCheck(&doubles, &gaps);
  EXPECT_TRUE(gaps);
  EXPECT_EQ(view->GetItemList(1, 0), nullptr);
  trace_.clear();
  state().FixDoubleLines();
  EXPECT_NE(std::find(trace_.begin(), trace_.end(), "AddRecord FIXDOUBLELINES "), trace_.end());
  // A view that goes is forgotten.
  app_->CloseDocument(view->GetDocument(), false);
  qb::desk::pumpmessages();
  EXPECT_EQ(state().View(), nullptr);
  // Without a view the check still writes its results: gaps was true from the run before and must
  // come back false.
  state().RunCheck(&doubles, &gaps);
  EXPECT_FALSE(gaps);
}

TEST_F(DesignCheck, ComingBackIntoSightTheWindowShowsAFreshCheck) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  CDesCheckDlg* dialog = state().Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getdlgitemtext(7786), "没有找到间隙");
  dialog->sendmessage(qb::kMsgCommand, qb::kAnswerCancel, 0);
  qb::desk::pumpmessages();
  ASSERT_FALSE(state().IsDialogVisible());
  // Changed while hidden: the window reports what is there now.
  int failed = 0;
  view->RunCommand("FROM 0,0 TO 50,0", &failed);
  view->RunCommand("FROM 51,0 TO 51,50", &failed);
  ASSERT_EQ(failed, 0);
  view->oncmdmsg(26101, 0, nullptr);
  qb::desk::pumpmessages();
  ASSERT_TRUE(state().IsDialogVisible());
  EXPECT_EQ(dialog->getdlgitemtext(7786), "找到了间隙");
  EXPECT_EQ(dialog->getdlgitemtext(7785), "没有找到重线");
  EXPECT_NE(view->GetItemList(1, 0), nullptr);
}

TEST_F(DesignCheck, AFixThatFailsIsReported) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  boxes_.clear();
  // A tolerance that is no number makes the command fail.
  state().GetChecks()->SetNumber("DesignCheckDbleLineTol", std::numeric_limits<float>::infinity());
  state().FixDoubleLines();
  qb::desk::pumpmessages();
  // The command's own error comes last, after the word about its unknown
  // name.
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("oknife sn gap #M*inf"), std::string::npos) << boxes_.back();
  clearmsg();
  // A design of many layers: the command names every one of them.
  zitemtree* work = view->GetZDoc()->workenv.node;
  ASSERT_NE(work, nullptr);
  // A hundred and fifty names of ten characters and a space make 1,650 characters, so a command
  // cut at a short fixed length would lose the last layer. The infinite tolerance is still set:
  // the command fails again, and its error box shows the whole text.
  for (int k = 0; k < 150; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "LAYER%05d", k);
    zitemtree* layer = newnamedtreenode(name);
    layer->firstnum = layer->lastnum = static_cast<int16_t>(100 + k);
    ijointree_impl(layer, work);
  }
  boxes_.clear();
  state().FixDoubleLines();
  qb::desk::pumpmessages();
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find(" layer LAYER00000 LAYER00001 "), std::string::npos) << boxes_.back();
  EXPECT_NE(boxes_.back().find(" LAYER00149"), std::string::npos) << boxes_.back();
  clearmsg();
}

}  // namespace
