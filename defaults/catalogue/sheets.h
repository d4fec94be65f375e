// Sheet utilisation: the layout's nesting of one-ups on a sheet, the
// standard sheet sizes offered to it, and the rounding of computed sheet
// sizes.
#pragma once

#include "defaults/catalogue/group.h"

struct zdoc_tag;

// Kept with the parameter sets' groups although no set's row lies above
// it: it is then stored and shown as a plain group.
class CSheetLayoutParams : public CDefaultData {
  QB_GROUP_NAMES(CSheetLayoutParams, "Sheet Layout Parameters", 24618)
  bool IsInTable() const override { return true; }
};

class CStandardSheetSize : public CTableData {
 public:
  CStandardSheetSize(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CStandardSheetSize"; }
};

class CStandardSheetSizes : public CTableDefaults {
  QB_GROUP_NAMES(CStandardSheetSizes, "Standard Sheet Sizes", 24619)
  bool IsInTable() const override { return true; }
  CTableData* CreateRow(const std::string& name) override { return new CStandardSheetSize(this, name); }
  // Every row into LAY.SHEET.STD.N<i>.…, counted from 1, and the number
  // of rows into LAY.SHEET.STD.NUM.
  int WriteToDocument(zdoc_tag* doc, int force) override;
};

QB_GROUP(CSheetUtilization, CDefaultSet, "Sheet Utilization Defaults", 24617)

class CSheetSizeRoundingDef : public CDefaultData {
  QB_GROUP_NAMES(CSheetSizeRoundingDef, "Sheet Size Rounding Default", 24624)
  bool IsInTable() const override { return true; }
};
