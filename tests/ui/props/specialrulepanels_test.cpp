// The special rule panels: what a click or a typed value tells the page,
// and what a refused change puts back.
#include "ui/props/specialrulepanels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <cmath>

#include <memory>
#include <string>
#include <vector>

#include "app/filerules.h"
#include "app/kmapp.h"
#include "defaults/catalogue/specialrules.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"

namespace {

// Builds one special rule panel of a given type and records what it tells its page. Panel makes
// the row, the rule and the dialog, and plays the page in the first callback: it notes the flag
// and, unless answer is false, saves the panel to the row and builds the two texts. A test changes
// a control, lets the panel react through Clicked, OptionChanged, a commit or real keys, and then
// looks at the flags, the row and the control texts.
struct Panel {
  explicit Panel(int type) {
    // The order is fixed: the rule is created for the row and loads its values, and only then is
    // the dialog built on the rule.
    row.reset(table.BuildRow("R", type));
    rule = CreateSpecialRule(nullptr, row.get());
    rule->LoadFromRow(nullptr, 1);
    // Both callbacks hold this. The declared destructor and the unique_ptr members leave Panel
    // neither movable nor copyable, so the pointer stays valid.
    dlg = std::make_unique<CSpecialRuleCtrlDlg>(
        rule.get(),
        [this](int flag) {
          flags.push_back(flag);
          // A refusal returns before anything is saved, so the row still holds the last accepted
          // values for the panel to go back to. The flag is already noted, so refused changes are
          // counted too.
          if (!answer) return false;
          rule->SaveToRow(nullptr);
          rule->BuildTextsFromPanel(&first, &second);
          return answer;
        },
        [this] { ++modified; });
    EXPECT_TRUE(dlg->Create(nullptr));
  }
  // flags and the texts are declared after dlg and are therefore destroyed before it. Closing the
  // window here means that a callback made while it closes still finds them alive.
  ~Panel() {
    if (dlg) dlg->destroywindow();
  }
  CSpecialRuleTable table;
  std::unique_ptr<CSpecialRuleTableItem> row;
  std::unique_ptr<CSpecialRuleBase> rule;
  std::unique_ptr<CSpecialRuleCtrlDlg> dlg;
  std::vector<int> flags;
  bool answer = true;
  int modified = 0;
  std::string first, second;
};

TEST(SpecialRulePanels, SideBevelSignFollowsTheIds) {
  CKMApp app;
  // In this type the ids and the labels are crossed: kRuleLeft reads "右" (right) and kRuleRight
  // reads "左" (left). The sign goes by the id, so choosing kRuleRight makes Len1 negative.
  Panel p(-8);
  EXPECT_EQ(p.dlg->getdlgitemtext(kRuleLeft), "右");
  EXPECT_EQ(p.dlg->getdlgitemtext(kRuleRight), "左");
  p.dlg->checkdlgbutton(kRuleLeft, qb::kUnchecked);
  p.dlg->checkdlgbutton(kRuleRight, qb::kChecked);
  p.dlg->Clicked(kRuleRight);
  EXPECT_EQ(p.flags, (std::vector<int>{0}));
  EXPECT_LT(p.row->GetFloat("Len1"), 0.0f);
  EXPECT_EQ(p.first, "1.0000 -6.350");
  // A refused change: the row's values come back, and the sign with them.
  p.answer = false;
  p.dlg->setdlgitemtext(kRuleWidth, "9");
  p.dlg->OptionChanged(kRuleWidth);
  EXPECT_EQ(p.dlg->getdlgitemtext(kRuleWidth), "6.350");
  EXPECT_EQ(p.dlg->isdlgbuttonchecked(kRuleRight), qb::kChecked);
  // Builds the text from the panel once more: 6.350 shows that the typed 9 is gone, and the minus
  // that the radio still decides the side.
  p.rule->BuildTextsFromPanel(&p.first, &p.second);
  EXPECT_EQ(p.first, "1.0000 -6.350") << "the radio, not the reload's side";
}

TEST(SpecialRulePanels, EachShapeHasItsPicture) {
  CKMApp app;
  for (auto [type, picture] : {std::pair{-1, 794u}, {-2, 792u}, {-3, 793u}, {-4, 790u}, {-5, 791u}, {-6, 787u},
                               {-7, 789u}, {-8, 809u}, {-9, 28049u}, {-14, 29544u}, {5, 788u}, {-12, 0u}}) {
    Panel p(type);
    auto* label = qobject_cast<QLabel*>(p.dlg->getdlgitem(kRulePicture) != nullptr
                                            ? p.dlg->getdlgitem(kRulePicture)->widget()
                                            : nullptr);
    // 0 stands for a type without a picture; a control that is absent and one with an empty pixmap
    // are both accepted.
    if (picture == 0) {
      EXPECT_TRUE(label == nullptr || label->pixmap().isNull()) << type;
      continue;
    }
    ASSERT_NE(label, nullptr) << type;
    EXPECT_EQ(p.dlg->PictureId(), picture) << type;
    EXPECT_FALSE(label->pixmap().isNull()) << type << ": the picture resource is there";
  }
}

TEST(SpecialRulePanels, ZipperTwoSides) {
  CKMApp app;
  Panel p(-1);
  EXPECT_FALSE(p.dlg->BothSides());
  EXPECT_FALSE(p.dlg->getdlgitem(kRuleRun2)->isenabled());
  ASSERT_NE(p.dlg->ValueEdit(kRuleRun2), nullptr);
  EXPECT_FALSE(p.dlg->ValueEdit(kRuleRun2)->GetButtonWnd()->isenabled()) << "its keypad button with it";
  // Put into the row after the panel was filled, so the edits can show 2.500 and 4.000 only if the
  // click fetches them from there.
  p.row->SetNumber("Len7", 2.5);
  p.row->SetNumber("Len8", 4);
  p.dlg->checkdlgbutton(kRuleBothSides, qb::kChecked);
  p.dlg->Clicked(kRuleBothSides);
  EXPECT_TRUE(p.dlg->BothSides());
  EXPECT_TRUE(p.dlg->getdlgitem(kRuleRun2)->isenabled());
  EXPECT_TRUE(p.dlg->ValueEdit(kRuleRun2)->GetButtonWnd()->isenabled());
  EXPECT_EQ(p.dlg->getdlgitemtext(kRuleRun2), "2.500");
  EXPECT_EQ(p.dlg->getdlgitemtext(kRuleWidth2), "4.000");
  EXPECT_EQ(p.flags, (std::vector<int>{1}));
  p.dlg->checkdlgbutton(kRuleBothSides, qb::kUnchecked);
  p.dlg->Clicked(kRuleBothSides);
  // Switching the second side off sets its value to zero rather than leaving 2.500 in a disabled
  // edit.
  EXPECT_EQ(p.dlg->getdlgitemtext(kRuleRun2), "0.000");
  EXPECT_FALSE(p.dlg->getdlgitem(kRuleWidth2)->isenabled());
  p.dlg->OptionChanged(kRuleNick);
  p.dlg->OptionChanged(kRuleBase);
  // In order: 1 for each of the two clicks on the box, 0 for the nick and 1 for the base.
  EXPECT_EQ(p.flags, (std::vector<int>{1, 1, 0, 1}));
}

TEST(SpecialRulePanels, NumericEntriesAreValueEditsThatReportOnEnter) {
  CKMApp app;
  Panel p(-4);
  CValueEdit* width = p.dlg->ValueEdit(kRuleWidth);
  ASSERT_NE(width, nullptr);
  EXPECT_TRUE(width->GetButtonWnd()->exists()) << "with a keypad button";
  EXPECT_EQ(p.dlg->getdlgitem(kRuleWidth), width);
  EXPECT_TRUE(p.flags.empty()) << "filling the panel is no change";
  width->setfocus();
  // Emptied first, so the typed expression stands alone; it evaluates to 6.
  width->settext("");
  QTest::keyClicks(width->widget(), "2*3");
  QTest::keyClick(width->widget(), Qt::Key_Return);
  EXPECT_EQ(p.flags, (std::vector<int>{1}));
  // Only the size is compared, because the sign of Len1 can carry the side.
  EXPECT_FLOAT_EQ(std::fabs(p.row->GetFloat("Len1")), 6.0f);
  EXPECT_TRUE(p.dlg->isvisible()) << "Enter in an entry does not close the panel";
  // A text that does not evaluate is shown and tells the page nothing.
  int boxes = 0;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall&) {
    ++boxes;
    return qb::kAnswerOk;
  });
  width->settext("2*");
  // Text set by program is not an entry of the user's; the dirty mark makes Commit treat it as
  // one.
  width->SetDirty(1);
  width->Commit();
  EXPECT_EQ(p.flags, (std::vector<int>{1}));
  width->settext("5");
  width->SetDirty(1);
  width->Commit();
  // From here on a box is a failure. The new hook captures nothing, while the one it replaces
  // refers to the local counter and must not outlive it.
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(p.flags, (std::vector<int>{1, 1}));
  EXPECT_FLOAT_EQ(std::fabs(p.row->GetFloat("Len1")), 5.0f);
  // The workspace name stays a plain edit; the perforation panel's end
  // nick length is a value edit, the others' reverse-side box is not.
  Panel m(-11);
  EXPECT_EQ(m.dlg->ValueEdit(kRuleWsName), nullptr);
  EXPECT_NE(m.dlg->ValueEdit(kRulePitch), nullptr);
  Panel perf(5);
  EXPECT_NE(perf.dlg->ValueEdit(kPerfEndNick), nullptr);
  Panel v(-9);
  EXPECT_EQ(v.dlg->ValueEdit(kRuleReverse), nullptr);
  EXPECT_NE(v.dlg->ValueEdit(kRuleAngle), nullptr);
}

TEST(SpecialRulePanels, WorkspaceFileEntersItsName) {
  CKMApp app;
  Panel p(-11);
  qb::desk::setfiledialoghook([](const qb::desk::filedialogcall& c) {
    EXPECT_EQ(c.title, "工作空间名");
    // Workspace files, then all files; only an existing file is taken.
    FileFilter expected;
    AddFileTypeFilter(expected, 16);
    AddAllFilesFilter(expected);
    EXPECT_EQ(c.filter, expected.text);
    EXPECT_EQ(c.filterindex, 1);
    EXPECT_NE(c.flags & qb::kFileMustExist, 0u);
    EXPECT_NE(c.flags & qb::kFilePathMustExist, 0u);
    qb::desk::filedialogresult r;
    r.ok = true;
    // Only the name after the last backslash is kept, so the backslash has to count as a separator
    // on whatever platform the test runs.
    r.paths = {"D:\\work\\pattern.QRD"};
    return r;
  });
  p.dlg->Clicked(1004);
  qb::desk::setfiledialoghook(nullptr);
  EXPECT_EQ(p.dlg->getdlgitemtext(kRuleWsName), "pattern.QRD");
  EXPECT_EQ(p.row->GetText("WsName"), "pattern.QRD");
  EXPECT_EQ(p.modified, 1);
  EXPECT_EQ(p.flags, (std::vector<int>{1}));
}

TEST(SpecialRulePanels, ATypedWorkspaceNameIsTakenWhenLeft) {
  CKMApp app;
  Panel p(-11);
  QWidget* ws = p.dlg->getdlgitem(kRuleWsName)->widget();
  QWidget* pitch = p.dlg->getdlgitem(kRulePitch)->widget();
  // Leaving the edit is what takes the name, and Qt moves the focus only within a shown and active
  // window. The pitch edit merely gives the focus somewhere to go.
  p.dlg->widget()->show();
  p.dlg->widget()->activateWindow();
  ws->setFocus();
  QTest::keyClicks(ws, "teeth.qrd");
  pitch->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(p.row->GetText("WsName"), "teeth.qrd");
  EXPECT_EQ(p.modified, 1);
  EXPECT_EQ(p.flags, (std::vector<int>{1}));
}

TEST(SpecialRulePanels, PerforationEndNickShowsForBothEnds) {
  CKMApp app;
  Panel p(5);
  // isVisibleTo asks whether the control would show if the panel did, so the panel itself need not
  // be on the screen.
  auto shown = [&] {
    return p.dlg->getdlgitem(kPerfEndNick)->widget()->isVisibleTo(p.dlg->widget());
  };
  EXPECT_FALSE(shown());
  p.dlg->checkdlgbutton(kPerfBoth, qb::kUnchecked);
  p.dlg->checkdlgbutton(kPerfEnds, qb::kChecked);
  p.dlg->Clicked(kPerfEnds);
  EXPECT_TRUE(shown());
  EXPECT_EQ(p.row->GetInt("LandOption"), 3);
  p.dlg->checkdlgbutton(kPerfEnds, qb::kUnchecked);
  p.dlg->checkdlgbutton(kPerfStart, qb::kChecked);
  p.dlg->Clicked(kPerfStart);
  EXPECT_FALSE(shown());
  p.dlg->OptionChanged(kPerfCut);
  p.dlg->OptionChanged(kPerfEndNick);
  // In order: 0 for each of the two radio clicks, 1 for the cut and 0 for the end nick.
  EXPECT_EQ(p.flags, (std::vector<int>{0, 0, 1, 0}));
  // V-notch and reboard bend: a refused value tells nothing.
  Panel r(-14);
  // Just above the limit; 0.8 itself is accepted further down, so the range includes its upper
  // end.
  r.dlg->setdlgitemtext(kRuleAngle, "0.81");
  std::vector<std::string> told;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    told.push_back(c.text);
    return qb::kAnswerOk;
  });
  r.dlg->OptionChanged(kRuleAngle);
  EXPECT_TRUE(r.flags.empty());
  EXPECT_EQ(told, (std::vector<std::string>{"Value should be between 0 and 0.8"}));
  auto* angle = qobject_cast<QLineEdit*>(r.dlg->getdlgitem(kRuleAngle)->widget());
  ASSERT_NE(angle, nullptr);
  EXPECT_EQ(angle->selectedText().toStdString(), "0.81") << "the refused entry is selected whole";
  // A text that is no number is refused without the range message.
  told.clear();
  r.dlg->setdlgitemtext(kRuleAngle, "0.5*");
  // "0.5*" begins with a number within the range but does not evaluate as a whole, so it is
  // refused before the range is considered.
  EXPECT_FALSE(r.dlg->ValidateEntries());
  EXPECT_TRUE(told.empty());
  r.dlg->setdlgitemtext(kRuleAngle, "0.8");
  r.dlg->OptionChanged(kRuleAngle);
  // The only flag in three tries: neither refused text reached the page.
  EXPECT_EQ(r.flags, (std::vector<int>{1}));
  // told is declared after r and is destroyed first, so the hook must stop referring to it before
  // r closes its panel.
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
}

}  // namespace
