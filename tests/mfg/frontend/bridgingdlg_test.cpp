// The formula dialog of bridges, tack bridges and nicks, and the rotary die
// dialog of a manufacturing layout.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "core/model/doc.h"
#include "defaults/catalogue/bridging.h"
#include "defaults/catalogue/nicks.h"
#include "defaults/catalogue/tackbridges.h"
#include "frontendfixture.h"
#include "iface/loops.h"
#include "mfg/frontend/bridgingdlg.h"
#include "mfg/frontend/rotarydiedlg.h"

namespace {

// Drives the bridging formula dialog and the rotary die dialog as a user would, then reads the
// layout's variables to see what OK or Cancel left there. A test first fills the dialog's table in
// memory or puts variables into the layout, and sets onmodal, which the fixture's hook calls while
// DoModal or EditRotaryDie is running. The handler selects, types and presses OK, and its return
// value becomes the dialog's answer. The values are checked through real, text and has once the
// call is back.
class BridgingDialog : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    // Remembered selections are static and outlive a dialog, so a choice made in an earlier test
    // could otherwise decide which row is selected here.
    CShowSelectionTree::ForgetSelections();
  }
  // Runs the dialog with the row of that name chosen and OK pressed.
  std::string title;
  // An empty name keeps whatever the dialog selected on opening. If onok does not end the dialog,
  // the answer is qb::kAnswerCancel and stayedopen becomes true, which tells a refused OK from a
  // closed dialog.
  int choose(CBridgingDlg& dialog, const std::string& name, bool* stayedopen = nullptr) {
    dialog.loadtable = false;
    // The handler holds this call's parameters by reference and is valid only until choose
    // returns. A test that opens another dialog must call choose again or set its own onmodal.
    onmodal = [&](qb::desk::Dialog& d) {
      auto& b = static_cast<CBridgingDlg&>(d);
      title = d.text();
      if (!name.empty()) { EXPECT_TRUE(b.Tree().SelectByName(name)) << name; }
      d.onok();
      if (stayedopen != nullptr) *stayedopen = !d.ended();
      return d.ended() ? d.result() : qb::kAnswerCancel;
    };
    return dialog.DoModal();
  }
};

TEST_F(BridgingDialog, ATackBridgeIsWrittenExactly) {
  // The second argument picks the kind of formula: in these tests 0 writes the bridge defaults and
  // PSET.BRI$, 1 works on the teeth table, 2 writes TACK. and 3 writes NICK.
  CBridgingDlg dialog(&view, 2, "", "");
  CTableData* row = dialog.Table()->AddRow("Wide");
  ASSERT_NE(row, nullptr);
  row->SetNumber("TackDistance", 254);
  row->SetNumber("TackWidth", 1.190625);
  row->SetNumber("TackSide", 0);
  row->SetNumber("TackType", 3);
  ASSERT_EQ(choose(dialog, "Wide"), qb::kAnswerOk);
  EXPECT_EQ(title, "改变模板桥公式");
  EXPECT_FLOAT_EQ(real("TACK.TKDIS"), 254.0f);
  EXPECT_FLOAT_EQ(real("TACK.TWID"), 1.190625f);
  EXPECT_FLOAT_EQ(real("TACK.SIDE"), 0.0f);
  EXPECT_FLOAT_EQ(real("TACK.TYPE"), 3.0f);
  EXPECT_EQ(text("TACK.NAME$"), "Wide");
}

TEST_F(BridgingDialog, TheCurrentFormulaIsChosenWhenItOpens) {
  // put also defines the section NICK., which NICK.NAME$ needs on the next line. The size itself
  // is the leftover that must be gone after OK.
  put("NICK.SIZE", 2);
  ASSERT_TRUE(idefinevariable(z, "NICK.NAME$"));
  isetitextvar(z, "NICK.NAME$", "Second");
  CBridgingDlg dialog(&view, 3, "", "");
  dialog.Table()->AddRow("First");
  dialog.Table()->AddRow("Second");
  dialog.loadtable = false;
  std::string chosen;
  onmodal = [&](qb::desk::Dialog& d) {
    auto& b = static_cast<CBridgingDlg&>(d);
    EXPECT_EQ(d.text(), "改变缺刻公式");
    std::string name;
    EXPECT_TRUE(b.Tree().GetNickFormula(&name));
    // Read before SelectByName moves the selection: chosen then shows what the dialog took from
    // NICK.NAME$, while the variable read at the end shows what OK wrote.
    chosen = name;
    b.Tree().SelectByName("First");
    d.onok();
    return d.result();
  };
  ASSERT_EQ(dialog.DoModal(), qb::kAnswerOk);
  EXPECT_EQ(chosen, "Second");
  EXPECT_EQ(text("NICK.NAME$"), "First");
  EXPECT_FALSE(has("NICK.SIZE")) << "the formula's own sizes take over";
}

TEST_F(BridgingDialog, AFormulaWithoutBridgesClearsTheTypeWords) {
  CBridgingDlg dialog(&view, 0, "", "");
  CTableData* none = dialog.Table()->AddRow("None");
  none->SetNumber("BridgeType", 0);
  // A length beside a zero type shows that only the type words are cleared: the 7 must still
  // arrive in the record.
  none->SetNumber("LineLength0", 7);
  CTableData* count = dialog.Table()->AddRow("Count");
  count->SetNumber("BridgeType", 2);
  ASSERT_EQ(choose(dialog, "None"), qb::kAnswerOk);
  zbritune record{};
  getbridgedefaults(z, &record);
  int32_t words[28];
  // Copying the bytes allows the record to be read as 32-bit words whatever its field types are.
  // The record must be at least 28 words long for this.
  std::memcpy(words, &record, sizeof words);
  EXPECT_EQ(words[10], 0);
  EXPECT_EQ(words[11], 0);
  EXPECT_FLOAT_EQ(record.widths[0], 7.0f) << "word 0 is the first line length";
  EXPECT_EQ(text("PSET.BRI$"), "None");

  CBridgingDlg again(&view, 0, "", "");
  // The same layout now gets a type of 2, so words 10 and 11 must go from 0 and 0 to 2 and 1. This
  // shows that the zeros above came from the formula and that a later choice replaces them.
  again.Table()->AddRow("Count")->SetNumber("BridgeType", 2);
  ASSERT_EQ(choose(again, "Count"), qb::kAnswerOk);
  getbridgedefaults(z, &record);
  std::memcpy(words, &record, sizeof words);
  EXPECT_EQ(words[10], 2);
  EXPECT_EQ(words[11], 1);
}

TEST_F(BridgingDialog, AChoiceOfTheWrongKindKeepsTheDialogOpen) {
  CBridgingDlg dialog(&view, 2, "", "");
  // The table's one child is itself a table, not a row with values, so it is the only thing the
  // dialog can land on when no name is given.
  dialog.Table()->Children().push_back(new CTackBridgeTable(dialog.Table(), "Folder"));
  bool open = false;
  EXPECT_EQ(choose(dialog, "", &open), qb::kAnswerCancel);
  EXPECT_TRUE(open);
  EXPECT_FALSE(has("TACK.NAME$"));
}

TEST_F(BridgingDialog, WithoutAViewTheChoiceIsHandedBack) {
  // With a null view there is no layout to write to, so the result comes back in chosenname and
  // chosencaption. The last argument names the row selected at opening.
  CBridgingDlg dialog(nullptr, 1, "选择桥的公式", "Teeth");
  dialog.Table()->AddRow("Teeth");
  auto* folder = new CBridgeOnTeethDfltTable(dialog.Table(), "Folder");
  dialog.Table()->Children().push_back(folder);
  folder->AddRow("Inner");
  dialog.loadtable = false;
  onmodal = [&](qb::desk::Dialog& d) {
    auto& b = static_cast<CBridgingDlg&>(d);
    EXPECT_EQ(d.text(), "选择桥的公式") << "the caller's title wins";
    EXPECT_NE(b.Tree().Selected(), nullptr) << "the first selection is chosen";
    d.onok();
    return d.result();
  };
  ASSERT_EQ(dialog.DoModal(), qb::kAnswerOk);
  EXPECT_EQ(dialog.chosenname, "Teeth");
  EXPECT_EQ(dialog.chosencaption, "Teeth");

  CBridgingDlg other(nullptr, 1, "", "");
  other.Table()->AddRow("Teeth");
  other.Table()->Children().push_back(new CBridgeOnTeethDfltTable(other.Table(), "Folder"));
  other.loadtable = false;
  onmodal = [&](qb::desk::Dialog& d) {
    auto& b = static_cast<CBridgingDlg&>(d);
    QTreeWidget* tree = b.Tree().Widget();
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    // The row was added first, so item 1 is the folder. Here OK still ends the dialog and gives
    // empty names, whereas with a view the same kind of choice keeps it open.
    tree->setCurrentItem(tree->topLevelItem(1));
    d.onok();
    return d.result();
  };
  // Filled beforehand so that the empty name afterwards proves that OK cleared it.
  other.chosenname = "left over";
  ASSERT_EQ(other.DoModal(), qb::kAnswerOk);
  EXPECT_EQ(other.chosenname, "");
  EXPECT_EQ(other.chosencaption, "");
}

// ---- rotary die

class RotaryDieDialog : public MfgFrontendTest {};

TEST_F(RotaryDieDialog, AnInchLayoutWithoutValuesOpensAtTheFallbacks) {
  // Lengths are shown divided by this scale: the wood height fallback of 15.875 appears as 0.625.
  // The two factors have no unit and stay 1.0.
  z->unitscale = 25.4f;
  ASSERT_FALSE(has("DPRS."));
  onmodal = [&](qb::desk::Dialog& d) {
    for (auto [id, want] : {std::pair<uint32_t, float>{5143, 0.0f}, {5144, 0.625f}, {5145, 1.0f}, {5146, 1.0f}}) {
      auto* e = dynamic_cast<CValueEdit*>(d.getdlgitem(id));
      if (e == nullptr) ADD_FAILURE() << id << " is no value edit";
      else EXPECT_FLOAT_EQ(e->StoredValue(), want) << id;
    }
    EXPECT_FALSE(checked(d, 5453));
    for (uint32_t id : {5454u, 5143u, 5145u, 5146u, 5455u, 5456u, 5457u})
      EXPECT_FALSE(d.getdlgitem(id)->isenabled()) << id;
    // While 5453 is unchecked, the wood height is the one value field open for entry; checking it
    // through click enables the others.
    EXPECT_TRUE(d.getdlgitem(5144)->isenabled());
    click(d, 5453);
    EXPECT_TRUE(d.getdlgitem(5143)->isenabled());
    return qb::kAnswerCancel;
  };
  EditRotaryDie(&view);
  EXPECT_EQ(dialogsrun, 1);
  EXPECT_FALSE(has("DPRS.")) << "Cancel changes nothing";
}

TEST_F(RotaryDieDialog, ARotaryDieRegistersItsChaseBeforeTheValuesAreStored) {
  // The fixture macro notes what the layout held when it ran.
  macro("MFGCHASEREG", "SET TMP.BEFORE = DPRS.RDB\nSET TMP.SHRINK = DPRS.DESLEV\n");
  // Neither source variable holds -1, so a macro that never ran would leave it in place and fail
  // both checks below.
  for (const char* v : {"TMP.BEFORE", "TMP.SHRINK"}) put(v, -1);
  put("DPRS.DESLEV", 1);
  put("DPRS.RDB", 0);
  onmodal = [&](qb::desk::Dialog& d) {
    click(d, 5453);
    type(d, 5145, "0.998");
    type(d, 5146, "1.002");
    type(d, 5143, "200");
    type(d, 5144, "oops(");
    d.onok();
    return d.result();
  };
  EditRotaryDie(&view);
  // The factors appear in the order of fields 5145 and 5146, with six decimals. The same two
  // values end up in DPRS.DESLEV and DPRS.CLNLEV.
  EXPECT_TRUE(view.ran("EXE MFGCHASEREG WITH 4 ' ' 0.998000 1.002000 FILE MFG"));
  EXPECT_FLOAT_EQ(real("TMP.BEFORE"), 0.0f) << "the macro ran before the flag was stored";
  EXPECT_FLOAT_EQ(real("TMP.SHRINK"), 1.0f) << "and before the factors were";
  EXPECT_FLOAT_EQ(real("DPRS.RDB"), 1.0f);
  EXPECT_FLOAT_EQ(real("DPRS.CLND"), 200.0f);
  EXPECT_FLOAT_EQ(real("DPRS.WOODH"), 0.625f * 25.4f) << "a field that does not evaluate falls back";
  EXPECT_NEAR(real("DPRS.DESLEV"), 0.998f, 1e-6f);
  EXPECT_NEAR(real("DPRS.CLNLEV"), 1.002f, 1e-6f);
}

TEST_F(RotaryDieDialog, AFlatDieStoresTheFiveValuesWithoutTheMacro) {
  put("DPRS.RDB", 1);
  put("DPRS.WOODH", 18);
  onmodal = [&](qb::desk::Dialog& d) {
    EXPECT_TRUE(checked(d, 5453));
    // This changes the mark without the notification that click sends, so the result rests on the
    // state of the box when OK reads it.
    d.checkdlgbutton(5453, qb::kUnchecked);
    d.onok();
    return d.result();
  };
  EditRotaryDie(&view);
  // Looks for the macro's name inside each line, because ran compares whole commands and would
  // miss a call with other arguments.
  for (const std::string& l : view.lines) EXPECT_EQ(l.find("MFGCHASEREG"), std::string::npos) << l;
  EXPECT_FLOAT_EQ(real("DPRS.RDB"), 0.0f);
  // The one value the layout already had is kept, while the missing ones are stored as 0 for the
  // length and 1 for both factors.
  EXPECT_FLOAT_EQ(real("DPRS.WOODH"), 18.0f);
  EXPECT_FLOAT_EQ(real("DPRS.CLND"), 0.0f);
  EXPECT_FLOAT_EQ(real("DPRS.CLNLEV"), 1.0f);
  EXPECT_FLOAT_EQ(real("DPRS.DESLEV"), 1.0f);
}

}  // namespace
