// Cost centres of layout estimating and of the presses, the counter sheet
// and the Collada export options.
#pragma once

#include "defaults/catalogue/group.h"

// One cost centre of the estimating defaults.
class CCostCenterDataTable : public CTableData {
 public:
  CCostCenterDataTable(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CCostCenterDataTable"; }
};

class CIntelLayCostCenters : public CTableDefaults {
  QB_GROUP_NAMES(CIntelLayCostCenters, "Cost Centers", 23480)
  CTableData* CreateRow(const std::string& name) override { return new CCostCenterDataTable(this, name); }
  // Deletes the rows, the last first.
  void RemoveAllRows();
};

QB_GROUP(CIntelLayOverrun, CDefaultData, "Overrun", 23477)
QB_GROUP(CIntelLaySheet, CDefaultData, "Sheet", 23478)
QB_GROUP(CIntelLayDieCost, CDefaultData, "Die Cost", 23479)
QB_GROUP(CIntelLayInkCostDef, CDefaultData, "Ink Cost", 23740)
QB_GROUP(CIntelLayQuantModeDef, CDefaultData, "Quantities Mode", 23741)
QB_GROUP(CIntelLayLocalization, CDefaultData, "Localization", 23481)

class CCostCenterDiePress : public CDefaultData {
  QB_GROUP_NAMES(CCostCenterDiePress, "Cost center", 23528)
  bool IsInTable() const override { return true; }
};

class CCostCenterPrintingPress : public CDefaultData {
  QB_GROUP_NAMES(CCostCenterPrintingPress, "Cost center", 23529)
  bool IsInTable() const override { return true; }
};

// The estimate's groups and its cost centres; the cost centres are the
// sixth child.
class CIntelLayDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CIntelLayDefaults, "Intelligent Layout Defaults", 23476)
  // The factory set has no cost centres: they go before the values return.
  void RestoreFactoryValues() override;
};

// The presses' cost centre sets, with the presses' record paths.
QB_GROUP(CIntelLayDiePress, CDefaultSet, "Cost center", 23527)
QB_GROUP(CIntelLayPrintingPress, CDefaultSet, "Cost Center", 23529)

class CCounterSheet : public CDefaultData {
  QB_GROUP_NAMES(CCounterSheet, "Counter Sheet", 23951)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

QB_GROUP(CColladaOptionsDef, CDefaultData, "Collada Options", 18824)
