// Special rule rows and output destinations of the user defaults.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "defaults/catalogue/destinations.h"
#include "defaults/catalogue/specialrules.h"

namespace {

TEST(SpecialRules, RowsTakeTheirTypeAsCurrentValueOnly) {
  CSpecialRuleTable table(nullptr, "");
  CTableData* plain = table.AddRow("Plain");
  EXPECT_EQ(plain->GetInt("Type"), 0);
  // BuildRow hands back a row that is not in the table, so the caller has to delete it.
  std::unique_ptr<CSpecialRuleTableItem> seven(table.BuildRow("Seven", 7));
  ASSERT_EQ(seven->Count(), 14u);
  EXPECT_STREQ(seven->Child(0)->ClassName(), "CSpecialRuleRotaryParameters");
  EXPECT_STREQ(seven->Child(1)->ClassName(), "CSpecialRuleBurnParameters");
  auto* type = seven->At<CCADDefault>(2);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetName(), "Type");
  EXPECT_EQ(type->GetInt(), 7);
  // The kind goes into the current value only and the factory word stays 0, which is why
  // RestoreFactoryValues below turns the 7 back into 0.
  EXPECT_EQ(type->FactoryWord(), 0u);
  for (int k = 0; k < 9; ++k) {
    const std::string name = "Len" + std::to_string(k);
    // Len3, Len7 and Len8 start at 0 and the other six at 6.35.
    EXPECT_FLOAT_EQ(seven->GetFloat(name), (k == 3 || k == 7 || k == 8) ? 0.0f : 6.35f) << name;
  }
  auto* burn = seven->At<CDefaultContainer>(1);
  EXPECT_EQ(burn->GetInt("Type"), 1);
  EXPECT_EQ(burn->GetInt("Direction"), 0);
  EXPECT_EQ(burn->GetFloat("Slot"), 0);
  EXPECT_EQ(seven->At<CDefaultContainer>(0)->GetText("LengthAdjust"), "0");
  seven->RestoreFactoryValues();
  EXPECT_EQ(type->GetInt(), 0);
}

// A rule is made with its base kind only when the table knows that kind.
TEST(SpecialRules, TheKindCodeKeepsOnlyKnownKinds) {
  // A known kind comes back unchanged, negative ones included.
  for (const int32_t kind : {1, 9, 15, 16, 92, 94, 96, 207, 210, 218, 223, 224, 251, 256, -1, -14})
    EXPECT_EQ(SpecialRuleKindCode(kind), kind) << kind;
  // Most of these sit right beside a known kind, such as 14 and 17 around 15 and 16, or -15 next
  // to -14, so a range drawn one too wide fails. Unknown kinds give 0.
  for (const int32_t kind : {0, 10, 14, 17, 91, 95, 97, 206, 211, 217, 219, 222, 225, 250, 257, -15, 45})
    EXPECT_EQ(SpecialRuleKindCode(kind), 0) << kind;
}

TEST(OutputDestinations, ShortNamesAtTheRefresh) {
  COutputDestinationTable table(nullptr, "");
  CTableData* plotter = table.AddRow("Plotter A");
  EXPECT_EQ(plotter->GetInt("Bps"), 9600);
  EXPECT_EQ(plotter->GetInt("Databits"), 8);
  for (const char* name : {"Parity", "Stopbits", "Flowcontrol", "Porttype"}) EXPECT_EQ(plotter->GetInt(name), 0);
  CTableData* cutter = table.AddRow("Cutter");
  CTableData* stored = table.AddRow("Stored");
  stored->SetText("Shortname", "XY");
  // The load source decides what a refresh does with a filled short name: a row from the user's
  // own defaults keeps "XY", while one from a parameter file loses "OLD" and is named anew.
  stored->SetLoadSource(kDefaultsUser);
  CTableData* imported = table.AddRow("Imported row");
  imported->SetText("Shortname", "OLD");
  imported->SetLoadSource(kDefaultsParameterFile);

  table.RefreshDestinations();
  // In these rows the short name is the part of the row's name before the blank, then 1 and
  // ".$$$": "Plotter A" gives "Plotter1.$$$".
  EXPECT_EQ(plotter->GetText("Shortname"), "Plotter1.$$$");
  EXPECT_EQ(cutter->GetText("Shortname"), "Cutter1.$$$");
  EXPECT_EQ(stored->GetText("Shortname"), "XY");
  EXPECT_EQ(imported->GetText("Shortname"), "Imported1.$$$");
  imported->SetText("Shortname", "AGAIN");
  // The parameter file mark stays on the row, so a second refresh renames it again and "AGAIN" is
  // lost.
  table.RefreshDestinations();
  EXPECT_EQ(imported->GetText("Shortname"), "Imported1.$$$");

  auto* inner = table.Add(new COutputDestinationTable(&table, "Inner"));
  CTableData* nested = inner->AddRow("Nested plotter");
  table.RefreshDestinations();
  EXPECT_EQ(nested->GetText("Shortname"), "Nested1.$$$") << "a table inside is refreshed too";

  EXPECT_EQ(static_cast<COutputDestinationItem*>(stored)->RegisterDestination(), -1);
  // Putting a row back clears its short name even when it came from the user's defaults, which a
  // refresh would have kept.
  stored->OnReinsert();
  EXPECT_EQ(stored->GetText("Shortname"), "");
}

// What the options tree does with rows: a pasted copy, a dragged row and a
// row back at its factory values each name their short name again.
TEST(OutputDestinations, RowsPutBackByTheTreeLoseTheirShortName) {
  COutputDestinationTable table(nullptr, "");
  CTableData* a = table.AddRow("A");
  CTableData* b = table.AddRow("B");
  a->SetText("Shortname", "XY");
  a->SetNumber("Bps", 19200);
  // The last argument is the place: the copy goes in at 1, between A and B.
  CTableData* copy = table.PasteRow(*a, "A copy", 1);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(table.Count(), 3u);
  EXPECT_EQ(table.Child(1), copy);
  EXPECT_EQ(copy->GetParent(), &table);
  EXPECT_EQ(copy->GetText("Shortname"), "") << "the copy's own short name comes at the refresh";
  EXPECT_EQ(copy->GetInt("Bps"), 19200) << "the other values are the source's";
  EXPECT_EQ(a->GetText("Shortname"), "XY");

  // Dragged to the end of its own table, then into another table.
  b->SetText("Shortname", "BB");
  // A place past the end is taken as the end, so 99 puts the row last.
  ASSERT_TRUE(table.ReinsertRow(b, 99));
  EXPECT_EQ(table.Count(), 3u);
  EXPECT_EQ(table.Child(2), b);
  EXPECT_EQ(b->GetText("Shortname"), "");
  a->SetText("Shortname", "XY");
  // The list is A, copy, B, and place 2 is the gap before B. Once A is taken out that gap is at 1,
  // so the result is copy, A, B.
  ASSERT_TRUE(table.ReinsertRow(a, 2));
  EXPECT_EQ(table.Child(0), copy);
  EXPECT_EQ(table.Child(1), a) << "the place counts without the dragged row";
  COutputDestinationTable other(nullptr, "Other");
  ASSERT_TRUE(other.ReinsertRow(b, 0));
  // The row is moved, not copied: the first table drops from three rows to two and the row's
  // parent becomes the other table.
  EXPECT_EQ(table.Count(), 2u);
  EXPECT_EQ(other.Child(0), b);
  EXPECT_EQ(b->GetParent(), &other);

  // A row of another class is refused and stays where it was.
  CSpecialRuleTable rules(nullptr, "");
  CTableData* rule = rules.AddRow("Rule");
  // The check on the class comes before the row is taken out of its old table, so a refusal leaves
  // that table unchanged.
  EXPECT_FALSE(table.ReinsertRow(rule, 0));
  EXPECT_FALSE(table.ReinsertRow(nullptr, 0));
  EXPECT_EQ(rules.Child(0), rule);

  a->SetText("Shortname", "XY");
  a->SetNumber("Bps", 300);
  table.RestoreRowFactoryValues(a);
  EXPECT_EQ(a->GetInt("Bps"), 9600);
  EXPECT_EQ(a->GetText("Shortname"), "");
}

// The row's sheet is made once, kept and deleted with the row; only a
// confirmed sheet marks the row.
int gsheets = 0, gsheetsgone = 0, ganswer = 2;
// Stands in for the dialog and counts how many are made and deleted. Run answers with ganswer;
// only for 1 does it change the row first, as a confirmed dialog would.
struct countingsheet : MSpecialRuleSheet {
  explicit countingsheet(CTableData* row) : row(row) { ++gsheets; }
  ~countingsheet() override { ++gsheetsgone; }
  int Run(void*) override {
    if (ganswer == 1) row->SetNumber("Len3", 1.5);
    return ganswer;
  }
  CTableData* row;
};

TEST(SpecialRules, RowsKeepTheirOwnSheet) {
  // The counters live outside the test, so they are set back before the first sheet is made.
  gsheets = gsheetsgone = 0;
  CSpecialRuleTable table(nullptr, "");
  auto* row = static_cast<CSpecialRuleTableItem*>(table.AddRow("Edited"));
  SetSpecialRuleSheetMaker(nullptr);
  // Without a maker the answer is 2, the same as for a sheet that was not confirmed, so callers
  // need no separate case.
  EXPECT_EQ(row->RunPropertySheet(nullptr), 2) << "no sheet without the desktop";
  SetSpecialRuleSheetMaker([](CTableData* r) -> MSpecialRuleSheet* { return new countingsheet(r); });
  ganswer = 2;
  EXPECT_EQ(row->RunPropertySheet(nullptr), 2);
  EXPECT_FALSE(row->IsModified());
  MSpecialRuleSheet* sheet = row->GetPropertySheet();
  ASSERT_NE(sheet, nullptr);
  ganswer = 1;
  EXPECT_EQ(row->RunPropertySheet(nullptr), 1);
  // The same pointer and a count of one after two runs show that the sheet is reused, even after a
  // run that was not confirmed.
  EXPECT_EQ(row->GetPropertySheet(), sheet);
  EXPECT_EQ(gsheets, 1);
  EXPECT_TRUE(row->IsModified());
  EXPECT_FLOAT_EQ(row->GetFloat("Len3"), 1.5f);
  SetSpecialRuleSheetMaker(nullptr);
  // Clearing the list deletes the row, and the row deletes its sheet. The maker is already gone by
  // then, so the row must not need it for that.
  table.Children().clear();
  EXPECT_EQ(gsheetsgone, 1);
}

}  // namespace
