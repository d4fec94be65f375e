// Printing press parameter sets with their sheet defaults, the sheet edges
// of both press kinds, the machine reference point, rotary stretch
// factors, rule path parameters and the sequencing of an output.
#pragma once

#include "defaults/catalogue/costing.h"
#include "defaults/catalogue/group.h"

struct zdoc_tag;

class CPrintingPressSheetDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CPrintingPressSheetDefaults, "Printing press sheet defaults", 26615)
};

// The data of one printing press parameter set, always stored as
// "Parameters". Read by position: its first child the sheet defaults,
// whose first child is the sheet size and second the sheet edges.
class CPrintingPressDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CPrintingPressDefaults, "Parameters", 26611)
  std::string GetKeyName() const override { return "Parameters"; }
  // The set's name goes into "pprs.name2$" before the values.
  int WriteToDocument(zdoc_tag* doc, int force) override;
};

class CPrintingPressParamSetItem : public CParameterSetTableData {
 public:
  CPrintingPressParamSetItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CPrintingPressParamSetItem"; }
};

class CPrintingPressParamSets : public CTableDefaults {
  QB_GROUP_NAMES(CPrintingPressParamSets, "Printing press parameter sets", 26612)
  CTableData* CreateRow(const std::string& name) override { return new CPrintingPressParamSetItem(this, name); }
};

QB_GROUP(CRulePathParams, CDefaultData, "Rule Path Params", 24180)
QB_GROUP(CSequenceData, CDefaultData, "Sequencing", 18135)
