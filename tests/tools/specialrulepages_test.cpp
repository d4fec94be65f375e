// The special rule's manufacturing page in the defaults and the base
// kinds the special-rule pages offer.
#include <QComboBox>
#include <QTreeWidget>

#include "defaults/catalogue/specialrules.h"
#include "platform/base/resources.h"
#include "tests/tools/toolsfixture.h"
#include "ui/props/hatchvalues.h"
#include "ui/props/defaultssheet.h"
#include "ui/props/specialrulepages.h"
#include "ui/controls/subtypecombo.h"
#include "ui/controls/valueedit.h"
#include "ui/props/specialrulepanels.h"
#include "ui/props/specialrules.h"

namespace {

TEST(SpecialRuleKinds, WhichKindsHaveParameters) {
  for (int kind : {0, 1, 2, 8, 9, 15, 16, 92, 93, 94, 96, 207, 208, 209, 210, 218, 223, 224})
    EXPECT_FALSE(HasAttributeParameters(kind)) << kind;
  // Kinds on both sides of zero have parameters, so the sign alone doesn't decide it.
  for (int kind : {3, 4, 5, 6, 7, 251, 256, -1, -2, -8, -13, -14, 300}) EXPECT_TRUE(HasAttributeParameters(kind)) << kind;
  struct row {
    const char* text;
    uint32_t message;
    int pointage;
  } rows[] = {{"1.5", 0, 255}, {"2", 0, 2}, {"250", 0, 250}, {"251", 21873, 0}, {"-1", 21873, 0},
              {"2.5", 21961, 0}, {"", 21961, 0}, {"x", 21961, 0}};
  for (const row& r : rows) {
    // Compared only where the text is accepted; what p holds after a refusal is left open.
    int p = 0;
    // "1.5" is the one fraction taken and is kept as 255, while whole numbers stand for themselves
    // up to 250. 251 and -1 are numbers out of range and give one message; 2.5, an empty text and
    // "x" give the other.
    EXPECT_EQ(ReadPointageText(r.text, &p), r.message) << r.text;
    if (r.message == 0) { EXPECT_EQ(p, r.pointage) << r.text; }
  }
}

// True divides by the scale for display, false multiplies back. With 25.4 the table's 25.4, 50.8,
// 2.54 and 5.08 become 1, 2, 0.1 and 0.2, and the way back gives the same text. A formula that
// isn't a table, such as "2*L", passes unchanged.
TEST(SpecialRuleKinds, LengthAdjustmentsInTheDisplayUnits) {
  EXPECT_EQ(ConvertLengthAdjust("0", 25.4f, true), "0");
  EXPECT_EQ(ConvertLengthAdjust("0", 25.4f, false), "0");
  EXPECT_EQ(ConvertLengthAdjust("TABLE(L,0,25.4,50.8,2.54,5.08)", 1.0f, true), "TABLE(L,0,25.4,50.8,2.54,5.08)");
  const std::string shown = ConvertLengthAdjust("TABLE(L,0,25.4,50.8,2.54,5.08)", 25.4f, true);
  EXPECT_EQ(shown, "TABLE(L,0,1,2,0.1,0.2)");
  EXPECT_EQ(ConvertLengthAdjust(shown, 25.4f, false), "TABLE(L,0,25.4,50.8,2.54,5.08)");
  EXPECT_EQ(ConvertLengthAdjust("2*L", 25.4f, true), "2*L");
}

class SpecialRuleMfg : public ToolsTest {
 protected:
  // Builds the rows for the tests. They aren't added to it, so each test owns its row through a
  // unique_ptr.
  CSpecialRuleTable table_{nullptr, ""};
};

TEST_F(SpecialRuleMfg, LoadsAndStoresTheRowsValues) {
  // The row is filled before the page is made from it, and it has to outlive the page, which
  // stores back into it.
  std::unique_ptr<CSpecialRuleTableItem> item(table_.BuildRow("W", -2));
  item->At<CDefaultContainer>(0)->SetNumber("RuleCost", 0.05);
  item->At<CDefaultContainer>(0)->SetText("LengthAdjust", "0");
  item->At<CDefaultContainer>(1)->SetNumber("Type", 1);
  item->At<CDefaultContainer>(1)->SetNumber("Slot", 0);
  item->At<CDefaultContainer>(0)->SetNumber("SubType", 3);
  item->At<CDefaultContainer>(0)->SetNumber("Pointage", 255);
  CSpecialRuleManufacturingPage page(item.get(), true);
  ASSERT_TRUE(page.createmodeless(nullptr));
  // The pointages of the stage bar, and the subtype through the subtype list.
  auto* pointages = dynamic_cast<qb::desk::ComboBox*>(page.getdlgitem(5051));
  ASSERT_NE(pointages, nullptr);
  EXPECT_EQ(pointages->getcount(), 11);
  EXPECT_NE(dynamic_cast<CSubtypeComboBox*>(page.getdlgitem(5052)), nullptr);
  // Lengths and the sweep are value edits; a committed value or a typed
  // label marks the page.
  for (uint32_t id : {4971u, 4972u, 5050u, 5491u, 5492u, 5049u, 5066u, 5068u})
    EXPECT_NE(dynamic_cast<CValueEdit*>(page.getdlgitem(id)), nullptr) << id;
  page.MarkPainted();
  EXPECT_EQ(page.sendmessage(WM_VALUEEDIT_CHANGED, 4971, 0), 0);
  EXPECT_TRUE(page.modified);
  // Reset so that the label's notification has to mark the page by itself.
  page.modified = false;
  // A command carries the control's id in its low 16 bits and the notification code in the bits
  // above them.
  page.oncommand(4973 | (static_cast<uintptr_t>(qb::kNotifyEditUpdate) << 16), 0);
  EXPECT_TRUE(page.modified);
  auto* kinds = dynamic_cast<qb::desk::ComboBox*>(page.getdlgitem(4974));
  ASSERT_NE(kinds, nullptr);
  EXPECT_EQ(kinds->getcount(), 42);
  auto* list = qobject_cast<QComboBox*>(kinds->widget());
  ASSERT_NE(list, nullptr);
  // A Qt combo box shows 10 lines by default and would scroll, so the limit has to follow the
  // number of kinds.
  EXPECT_EQ(list->maxVisibleItems(), 42) << "the list opens on every kind";
  EXPECT_EQ(kinds->getlbtext(kinds->getcursel()), "波形");
  EXPECT_EQ(page.getdlgitemtext(5200), "嵌线成本/米:");
  // The row keeps the cost per millimetre while the page shows it per metre: 0.05 times 1000 is
  // 50. Storing has to divide again, which the check for 0.05 below confirms.
  EXPECT_EQ(page.getdlgitemtext(4972), "50.000");
  // A slot of no width loads as drawn by its pointage.
  EXPECT_EQ(page.Representation(), 0);
  EXPECT_FALSE(page.getdlgitem(5050)->isenabled());
  ASSERT_TRUE(page.StoreToItem());
  EXPECT_EQ(item->At<CDefaultContainer>(0)->GetInt("SubType"), 3);
  EXPECT_EQ(item->At<CDefaultContainer>(0)->GetInt("Pointage"), 255);
  // The row came in with type 1 and a slot of 0. It was shown as representation 0, and that is
  // what gets stored.
  EXPECT_EQ(item->At<CDefaultContainer>(1)->GetInt("Type"), 0);
  EXPECT_NEAR(item->At<CDefaultContainer>(0)->GetFloat("RuleCost"), 0.05f, 1e-6f);
  EXPECT_EQ(item->At<CDefaultContainer>(0)->GetText("LengthAdjust"), "0");
  // The slot proposed for "槽口", and "设计" stored as 2.
  page.checkdlgbutton(5053, qb::kUnchecked);
  // Each box is set one at a time here, so the one chosen before has to be unchecked by hand. The
  // click then enables the slot field and fills in a width, as the row's own is 0.
  page.checkdlgbutton(4976, qb::kChecked);
  page.oncommand(4976 | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  EXPECT_EQ(page.getdlgitemtext(5050), "0.711");
  EXPECT_TRUE(page.getdlgitem(5050)->isenabled());
  page.checkdlgbutton(4976, qb::kUnchecked);
  page.checkdlgbutton(4975, qb::kChecked);
  ASSERT_TRUE(page.StoreToItem());
  EXPECT_EQ(item->At<CDefaultContainer>(1)->GetInt("Type"), 2);
  // A refused pointage stores nothing.
  page.setdlgitemtext(5051, "251");
  // The label is changed along with the bad pointage to show that the check comes before any
  // storing: the row's label has to stay empty.
  page.setdlgitemtext(4973, "changed");
  boxes_.clear();
  EXPECT_FALSE(page.StoreToItem());
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(item->At<CDefaultContainer>(0)->GetText("RuleLabel"), "");
  page.destroywindow();
}

TEST_F(SpecialRuleMfg, TheBridgeFormulaButtonTakesTheChosenFormula) {
  std::unique_ptr<CSpecialRuleTableItem> item(table_.BuildRow("W", 1));
  CSpecialRuleManufacturingPage page(item.get(), true);
  ASSERT_TRUE(page.createmodeless(nullptr));
  // The button's id in the low 16 bits and the click code above them, reused for each press in
  // this test.
  const uintptr_t click = 1006 | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16);
  // Without a chooser the button does nothing.
  SetBridgeFormulaChooser(nullptr);
  page.setdlgitemtext(5063, "OLD");
  page.oncommand(click, 0);
  EXPECT_EQ(page.getdlgitemtext(5063), "OLD");

  std::vector<bool> asked;
  std::string answer;
  // The chooser is shared by the whole program and refers to locals of this test, so it has to be
  // cleared again before the test ends. It returns true even for an empty answer, so the empty
  // text alone must keep the old formula.
  SetBridgeFormulaChooser([&](qb::desk::Window*, bool teeth, std::string* formula) {
    asked.push_back(teeth);
    *formula = answer;
    return true;
  });
  // An empty choice keeps the formula; the teeth box as it stands is passed.
  page.checkdlgbutton(5046, qb::kChecked);
  page.oncommand(click, 0);
  EXPECT_EQ(page.getdlgitemtext(5063), "OLD");
  answer = "B2X";
  // The box is changed without a click notification, so the false recorded next shows that the
  // button reads the box at the moment it is pressed.
  page.checkdlgbutton(5046, qb::kUnchecked);
  page.oncommand(click, 0);
  EXPECT_EQ(page.getdlgitemtext(5063), "B2X");
  EXPECT_EQ(asked, (std::vector<bool>{true, false}));
  ASSERT_TRUE(page.StoreToItem());
  EXPECT_EQ(item->At<CDefaultContainer>(0)->GetText("BridgeFormula"), "B2X");
  SetBridgeFormulaChooser(nullptr);
  page.destroywindow();
}

// The expression button is its picture, 29 x 21, greyed while the teeth
// fields are off.
TEST_F(SpecialRuleMfg, TheExpressionButtonShowsItsPictures) {
  std::unique_ptr<CSpecialRuleTableItem> item(table_.BuildRow("W", 1));
  // With the teeth on, the button starts enabled and shows its normal picture.
  item->At<CDefaultContainer>(0)->SetNumber("WithTeeth", 1);
  CSpecialRuleManufacturingPage page(item.get(), true);
  ASSERT_TRUE(page.createmodeless(nullptr));
  auto* fx = dynamic_cast<qb::desk::Button*>(page.getdlgitem(5055));
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->shownimage(), 341u);
  const qb::winrect r = fx->windowrect();
  EXPECT_EQ(r.right - r.left, 29);
  EXPECT_EQ(r.bottom - r.top, 21);
  fx->setstate(true);
  // The pressed picture is 343. The state is released again before the teeth are switched off, so
  // the greyed 345 can't be mixed up with a pressed button.
  EXPECT_EQ(fx->shownimage(), 343u);
  fx->setstate(false);
  page.checkdlgbutton(5046, qb::kUnchecked);
  page.oncommand(5046 | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
  EXPECT_EQ(fx->shownimage(), 345u);
  // The picture numbers alone would pass without any pictures behind them, so each has to be found
  // in the resources.
  for (uint32_t id : {341u, 343u, 345u}) EXPECT_FALSE(qb::res::image(id).empty()) << id;
  page.destroywindow();
}

TEST_F(SpecialRuleMfg, TheRotaryRuleDialogOffersOnlyRotaryRules) {
  CRotaryRuleDlg dlg(1, "C");
  // With loading off, the dialog works on the rows added below and nothing else.
  dlg.loadtable = false;
  auto& table = static_cast<CSpecialRuleTable&>(dlg.Table());
  for (auto [name, rotary] : {std::pair{"A", 0}, std::pair{"B", 1}, std::pair{"C", 1}}) {
    CTableData* row = table.AddRow(name);
    ASSERT_NE(row, nullptr);
    row->At<CDefaultContainer>(0)->SetNumber("Rotary", rotary);
  }
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    auto* list = qobject_cast<QTreeWidget*>(d.getdlgitem(2914)->widget());
    EXPECT_NE(list, nullptr);
    // The hook returns a value, and gtest's fatal checks need a function returning void. So it
    // tests for null itself and cancels.
    if (list == nullptr) return qb::kAnswerCancel;
    EXPECT_EQ(d.text(), "选择旋转嵌线");
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // C is the third row of the table but the second line of the list, because the flat rule A
    // isn't listed.
    EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 1) << "the current rule is chosen";
    // Moving from C to the first line makes the dialog's result "B", which shows that OK takes the
    // choice and not the name it started with.
    list->setCurrentItem(list->topLevelItem(0));
    d.onok();
    return qb::kAnswerOk;
  });
  EXPECT_EQ(dlg.domodal(nullptr), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(dlg.name, "B");
}

// Rules kept in a nested table stand under it as a group; a group that
// holds no rotary rule is left out, and OK on a group chooses nothing.
TEST_F(SpecialRuleMfg, TheRotaryRuleDialogGroupsTheRulesOfNestedTables) {
  CRotaryRuleDlg dlg(1, "Inner");
  dlg.loadtable = false;
  auto& table = static_cast<CSpecialRuleTable&>(dlg.Table());
  // A fatal check leaves just this lambda when it fails, and the test goes on after it.
  auto addrule = [](CSpecialRuleTable& in, const char* name, int rotary) {
    CTableData* row = in.AddRow(name);
    ASSERT_NE(row, nullptr);
    row->At<CDefaultContainer>(0)->SetNumber("Rotary", rotary);
  };
  addrule(table, "Top", 1);
  auto* nested = table.Add(new CSpecialRuleTable(&table, "Nested"));
  // The tree shows this label, "Group", and not the table's name "Nested".
  nested->SetLabelText("Group");
  addrule(*nested, "Flat", 0);
  addrule(*nested, "Inner", 1);
  auto* flatonly = table.Add(new CSpecialRuleTable(&table, "FlatOnly"));
  flatonly->SetLabelText("Flat rules");
  addrule(*flatonly, "Other", 0);
  std::vector<std::string> top;
  std::string current;
  // Stays -1 if the second top line is missing, so the check after the dialog fails without the
  // hook touching an absent item.
  int children = -1;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto* tree = qobject_cast<QTreeWidget*>(d.getdlgitem(2914)->widget());
    if (tree == nullptr) return qb::kAnswerCancel;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) top.push_back(tree->topLevelItem(i)->text(0).toStdString());
    // Read before the selection is moved to the group, or the rule the dialog opened on would be
    // lost.
    if (tree->currentItem() != nullptr) current = tree->currentItem()->text(0).toStdString();
    if (tree->topLevelItemCount() > 1) {
      children = tree->topLevelItem(1)->childCount();
      tree->setCurrentItem(tree->topLevelItem(1));
    }
    d.onok();
    return qb::kAnswerOk;
  });
  EXPECT_EQ(dlg.domodal(nullptr), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(top, (std::vector<std::string>{"Top", "Group"}));
  EXPECT_EQ(children, 1) << "the group's flat rule is left out";
  EXPECT_EQ(current, "Inner") << "the current rule is found inside its group";
  // The dialog started with "Inner", so OK on a group has to empty the name and not leave the old
  // one.
  EXPECT_EQ(dlg.name, "");
}

TEST_F(SpecialRuleMfg, TheBaseKindDecidesTheParameterPage) {
  std::unique_ptr<CSpecialRuleTableItem> item(table_.BuildRow("W", 5));
  CSpecialRulePages pages(item.get());
  ASSERT_NE(pages.Parameters(), nullptr) << "cut and crease has parameters";
  ASSERT_TRUE(pages.Sheet().createmodeless(nullptr));
  auto* kinds = dynamic_cast<qb::desk::ComboBox*>(pages.Manufacturing().getdlgitem(4974));
  ASSERT_NE(kinds, nullptr);
  auto choose = [&](int kind) {
    // Selecting from code sends no notification, so the next line sends it; the page reacts to
    // that by storing the kind and changing the sheet's pages.
    SelectByItemData(*kinds, kind);
    pages.Manufacturing().oncommand(4974 | (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16), 0);
  };
  choose(1);
  EXPECT_EQ(item->GetInt("Type"), 1);
  EXPECT_EQ(pages.Parameters(), nullptr) << "a cut has none";
  EXPECT_EQ(pages.Sheet().PageCount(), 1u);
  choose(-2);
  // Asked for again after each choice, since the parameter page comes and goes with the kind and
  // an earlier pointer may no longer hold.
  ASSERT_NE(pages.Parameters(), nullptr);
  EXPECT_EQ(pages.Sheet().PageCount(), 2u);
  EXPECT_TRUE(pages.Parameters()->exists()) << "put into the running sheet";
  ASSERT_NE(pages.Parameters()->GetEditor(), nullptr);
  EXPECT_EQ(pages.Parameters()->GetEditor()->Code(), -2) << "the wave's editor";
  EXPECT_NE(pages.Parameters()->Panel(), nullptr);
  EXPECT_FALSE(pages.Parameters()->getdlgitem(5590)->isvisible());
  pages.Sheet().destroywindow();
}

// The sweep angle is a number from 0 to 90: outside it, leaving the page
// or OK tells the range and keeps the page, and nothing is stored.
TEST_F(SpecialRuleMfg, TheSweepAngleLiesFromZeroToNinety) {
  std::unique_ptr<CSpecialRuleTableItem> item(table_.BuildRow("W", -2));
  item->At<CDefaultContainer>(0)->SetNumber("RadiusSweep", 45);
  CSpecialRulePages pages(item.get());
  ASSERT_TRUE(pages.Sheet().createmodeless(nullptr));
  CSpecialRuleManufacturingPage& page = pages.Manufacturing();
  ASSERT_EQ(pages.Sheet().ActivePage(), &page);
  for (const char* bad : {"91", "-1"}) {
    // Each bad value is refused twice, by the page change and by OK, which makes the two equal
    // messages expected below.
    boxes_.clear();
    page.setdlgitemtext(5066, bad);
    EXPECT_FALSE(pages.Sheet().ActivatePage(pages.Parameters())) << bad;
    EXPECT_EQ(pages.Sheet().ActivePage(), &page) << bad;
    pages.Sheet().onok();
    EXPECT_EQ(boxes_, (std::vector<std::string>{"请输入 0 和 90 之间的数.", "请输入 0 和 90 之间的数."})) << bad;
    EXPECT_FLOAT_EQ(item->At<CDefaultContainer>(0)->GetFloat("RadiusSweep"), 45.0f) << bad;
  }
  boxes_.clear();
  // 90 itself is accepted, so the range includes its upper end.
  page.setdlgitemtext(5066, "90");
  EXPECT_TRUE(pages.Sheet().ActivatePage(pages.Parameters()));
  // Back on the first page before OK, so the value has now passed both the page change and the
  // closing.
  EXPECT_TRUE(pages.Sheet().ActivatePage(&page));
  pages.Sheet().onok();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FLOAT_EQ(item->At<CDefaultContainer>(0)->GetFloat("RadiusSweep"), 90.0f);
  // OK may already have taken the window down, so it is destroyed only if it still exists.
  if (pages.Sheet().exists()) pages.Sheet().destroywindow();
}

// A V-notch angle out of its range keeps the parameter page and the
// sheet open, told, and the row keeps its angle.
TEST_F(SpecialRuleMfg, TheParameterPageRefusesAnAngleOutOfRange) {
  std::unique_ptr<CSpecialRuleTableItem> item(table_.BuildRow("V", -9));
  item->SetNumber("Len3", 30);
  CSpecialRulePages pages(item.get());
  ASSERT_TRUE(pages.Sheet().createmodeless(nullptr));
  CSpecialRulePage* parameters = pages.Parameters();
  ASSERT_NE(parameters, nullptr);
  ASSERT_TRUE(pages.Sheet().ActivatePage(parameters));
  ASSERT_NE(parameters->Panel(), nullptr);
  boxes_.clear();
  parameters->Panel()->setdlgitemtext(kRuleAngle, "70");
  // 70 lies above the range of 5 to 60, so the page can't be left. OK refuses it as well, which
  // gives the second message.
  EXPECT_FALSE(pages.Sheet().ActivatePage(&pages.Manufacturing()));
  pages.Sheet().onok();
  EXPECT_EQ(boxes_, (std::vector<std::string>{"请输入数字5至60之间", "请输入数字5至60之间"}));
  EXPECT_FLOAT_EQ(item->GetFloat("Len3"), 30.0f);
  boxes_.clear();
  parameters->Panel()->setdlgitemtext(kRuleAngle, "45");
  pages.Sheet().onok();
  EXPECT_TRUE(boxes_.empty());
  // 45 is in range, so the same OK that was refused before now stores it over the 30.
  EXPECT_FLOAT_EQ(item->GetFloat("Len3"), 45.0f);
  if (pages.Sheet().exists()) pages.Sheet().destroywindow();
}

}  // namespace

namespace {

// The row keeps its sheet: each run shows the row's values as they are
// then, and OK writes what the pages show.
TEST_F(SpecialRuleMfg, EachRunOfTheRowsSheetShowsItsValuesAnew) {
  // The row opens its sheet through this maker, so it has to be set before RunPropertySheet is
  // called.
  SetSpecialRuleSheetMaker(MakeSpecialRuleSheet);
  std::unique_ptr<CSpecialRuleTableItem> item(table_.BuildRow("W", -2));
  item->At<CDefaultContainer>(0)->SetText("RuleLabel", "first");
  std::vector<std::string> shown;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto* sheet = dynamic_cast<CCADDefaultsPropSheet*>(&d);
    EXPECT_NE(sheet, nullptr);
    if (sheet == nullptr) return qb::kAnswerCancel;
    EXPECT_EQ(sheet->PageCount(), 2u);
    shown.push_back(sheet->Page(0)->getdlgitemtext(4973));
    // Each run adds a "+" to the label it finds, so "first" is stored as "first+". The two runs
    // can then be told apart in the row and in the list of labels shown.
    sheet->Page(0)->setdlgitemtext(4973, shown.back() + "+");
    sheet->onok();
    return qb::kAnswerOk;
  });
  EXPECT_EQ(item->RunPropertySheet(nullptr), 1);
  EXPECT_EQ(item->At<CDefaultContainer>(0)->GetText("RuleLabel"), "first+");
  // Changed behind the sheet's back between the runs. If the kept sheet didn't load again, the
  // second run would show "first+" and write "first++" over this value.
  item->At<CDefaultContainer>(0)->SetText("RuleLabel", "second");
  EXPECT_EQ(item->RunPropertySheet(nullptr), 1);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(item->At<CDefaultContainer>(0)->GetText("RuleLabel"), "second+");
}

}  // namespace
