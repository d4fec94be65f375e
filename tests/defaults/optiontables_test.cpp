// The calculated-text, prompted-text and special-rule tables: the names
// they show, the siblings they make and how they are edited.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "defaults/catalogue/chopknives.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/specialrules.h"
#include "defaults/defaults.h"

namespace {

struct TableCase {
  std::function<CTableDefaults*()> make;
  const char* classname;
  const char* fixedname;
  uint32_t labelid;
};

const TableCase kTables[] = {
    {[] { return new CCalcExpTable(nullptr, ""); }, "CCalcExpTable", "Calculated text", 22710},
    {[] { return new CPromptedTextTable(nullptr, ""); }, "CPromptedTextTable", "Prompted text", 22747},
    {[] { return new CSpecialRuleTable(nullptr, ""); }, "CSpecialRuleTable", "Special rule types", 22581},
};

TEST(OptionTables, DisplayNameIsTheLabelTextElseTheFixedName) {
  for (const TableCase& c : kTables) {
    std::unique_ptr<CTableDefaults> table(c.make());
    EXPECT_EQ(table->GetDisplayName(), c.fixedname) << c.classname;
    EXPECT_EQ(table->GetLabelId(), c.labelid) << c.classname;
    table->SetLabelText("我的表格");
    EXPECT_EQ(table->GetDisplayName(), "我的表格") << c.classname;
  }
}

TEST(OptionTables, SiblingIsAnEmptyTableOfTheSameClassUnderThisOne) {
  for (const TableCase& c : kTables) {
    std::unique_ptr<CTableDefaults> table(c.make());
    table->AddRow("Row");
    std::unique_ptr<CDefaultContainer> sibling(table->CreateSibling("Copy"));
    ASSERT_NE(sibling, nullptr) << c.classname;
    EXPECT_STREQ(sibling->ClassName(), c.classname);
    EXPECT_EQ(sibling->GetParent(), table.get()) << c.classname;
    EXPECT_EQ(sibling->GetKeyName(), "Copy") << c.classname;
    EXPECT_EQ(sibling->Count(), 0u) << c.classname;
    // No label text of its own: it shows the fixed name, not its key.
    EXPECT_EQ(sibling->GetDisplayName(), c.fixedname) << c.classname;
    // Making it does not add it to the table.
    EXPECT_EQ(table->Count(), 1u) << c.classname;
    // A row it makes is of the table's own row class.
    std::unique_ptr<CTableData> row(static_cast<CTableDefaults*>(sibling.get())->CreateRow("R"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetParent(), sibling.get());
  }
}

int gsheetcalls = 0;
int countingsheet(CDefaultContainer*, void*) {
  ++gsheetcalls;
  return 1;
}

TEST(OptionTables, SpecialRuleTableEditsNothingAndAnswers1738) {
  // Without the options sheet an edit has no page to show.
  CCalcExpTable calc(nullptr, "");
  EXPECT_EQ(calc.Edit(nullptr), 2);
  SetDefaultsSheetEditor(countingsheet);
  CSpecialRuleTable rules(nullptr, "");
  CPromptedTextTable prompted(nullptr, "");
  EXPECT_EQ(rules.Edit(nullptr), 1738);
  EXPECT_EQ(gsheetcalls, 0);
  EXPECT_EQ(prompted.Edit(nullptr), 1);
  EXPECT_EQ(calc.Edit(nullptr), 1);
  EXPECT_EQ(gsheetcalls, 2);
  SetDefaultsSheetEditor(nullptr);
}

TEST(OptionTables, OtherGroupsKeepTheFrameworkBehaviour) {
  CSpecialRuleTable rules(nullptr, "");
  CTableData* row = rules.AddRow("Perforation");
  // A row shows its name, and a group class that makes no siblings makes none.
  EXPECT_EQ(row->GetDisplayName(), "Perforation");
  EXPECT_EQ(row->CreateSibling("x"), nullptr);
  EXPECT_EQ(row->Edit(nullptr), 2);
}

}  // namespace
