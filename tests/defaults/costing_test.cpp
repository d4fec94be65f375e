// Layout estimating defaults: restoring the factory set empties the cost
// centres before the values return.
#include <gtest/gtest.h>

#include "defaults/catalogue/costing.h"

namespace {

// Alters a set of estimating defaults, restores it and checks that added rows are gone and changed
// fields hold their factory values again, then compares the variable names of two press groups.
TEST(IntelLayDefaults, RestoringFactoryValuesEmptiesTheCostCentres) {
  CIntelLayDefaults set(nullptr, "");
  ASSERT_EQ(set.Count(), 7u);
  auto* centres = set.At<CIntelLayCostCenters>(5);
  ASSERT_NE(centres, nullptr);
  EXPECT_EQ(centres->Count(), 0u);
  // The table starts empty, so both rows must vanish in the restore.
  centres->AddRow("Cutting");
  centres->AddRow("Gluing");
  CDefaultContainer* local = set.At<CDefaultContainer>(6);
  local->SetText("UnitLabelInkCost", "lb");
  local->SetNumber("CurrencyDecimals", 0);

  set.RestoreFactoryValues();
  EXPECT_EQ(centres->Count(), 0u);
  EXPECT_EQ(local->GetText("UnitLabelInkCost"), "kg");
  EXPECT_EQ(local->GetInt("CurrencyDecimals"), 2);
  // Restoring counts as a change to the set.
  EXPECT_TRUE(set.IsModified());

  CIntelLayDiePress die(nullptr, "");
  CIntelLayPrintingPress print(nullptr, "");
  // The same first field gets its prefix from the press group that holds it: DPRS or PPRS.
  EXPECT_EQ(die.At<CDefaultContainer>(0)->At<CCADDefault>(0)->GetCoreVariableName(), "DPRS.CCNTR.NAME$");
  EXPECT_EQ(print.At<CDefaultContainer>(0)->At<CCADDefault>(0)->GetCoreVariableName(), "PPRS.CCNTR.NAME$");
}

}  // namespace
