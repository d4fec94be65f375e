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
  std::unique_ptr<CSpecialRuleTableItem> seven(table.BuildRow("Seven", 7));
  ASSERT_EQ(seven->Count(), 14u);
  EXPECT_STREQ(seven->Child(0)->ClassName(), "CSpecialRuleRotaryParameters");
  EXPECT_STREQ(seven->Child(1)->ClassName(), "CSpecialRuleBurnParameters");
  auto* type = seven->At<CCADDefault>(2);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->GetName(), "Type");
  EXPECT_EQ(type->GetInt(), 7);
  EXPECT_EQ(type->FactoryWord(), 0u);
  for (int k = 0; k < 9; ++k) {
    const std::string name = "Len" + std::to_string(k);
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

TEST(OutputDestinations, ShortNamesAtTheRefresh) {
  COutputDestinationTable table(nullptr, "");
  CTableData* plotter = table.AddRow("Plotter A");
  EXPECT_EQ(plotter->GetInt("Bps"), 9600);
  EXPECT_EQ(plotter->GetInt("Databits"), 8);
  for (const char* name : {"Parity", "Stopbits", "Flowcontrol", "Porttype"}) EXPECT_EQ(plotter->GetInt(name), 0);
  CTableData* cutter = table.AddRow("Cutter");
  CTableData* stored = table.AddRow("Stored");
  stored->SetText("Shortname", "XY");
  stored->SetLoadSource(kDefaultsUser);
  CTableData* imported = table.AddRow("Imported row");
  imported->SetText("Shortname", "OLD");
  imported->SetLoadSource(kDefaultsParameterFile);

  table.RefreshDestinations();
  EXPECT_EQ(plotter->GetText("Shortname"), "Plotter1.$$$");
  EXPECT_EQ(cutter->GetText("Shortname"), "Cutter1.$$$");
  EXPECT_EQ(stored->GetText("Shortname"), "XY");
  EXPECT_EQ(imported->GetText("Shortname"), "Imported1.$$$");
  imported->SetText("Shortname", "AGAIN");
  table.RefreshDestinations();
  EXPECT_EQ(imported->GetText("Shortname"), "Imported1.$$$");

  EXPECT_EQ(static_cast<COutputDestinationItem*>(stored)->RegisterDestination(), -1);
  stored->OnReinsert();
  EXPECT_EQ(stored->GetText("Shortname"), "");
}

}  // namespace
