// Manufacturing parameter sets: every manufacturing option a manufacturing
// document starts from, one named set per row.
#pragma once

#include "defaults/catalogue/group.h"

// Read by position: the fourth child is the layout gutters, the sixth the
// nick formula.
class CManufacturingStartupDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CManufacturingStartupDefaults, "Startup defaults", 22548)
};

// The data of one manufacturing set, always stored as "Parameters"; read
// by position (the seventh child is the start-up defaults).
class CManufacturingDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CManufacturingDefaults, "Parameters", 26744)
  std::string GetKeyName() const override { return "Parameters"; }
};

// Its items are read by position: Version is the third.
class CManDefaultsParamSetItem : public CParameterSetTableData {
 public:
  CManDefaultsParamSetItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CManDefaultsParamSetItem"; }
  int RowTreeImage(const CDefaultContainer* group, int state) const override;
  // A set of a version before 600 had another layout: its file is read
  // again in that layout and its values carried into the current groups;
  // the set becomes version 600.
  void ConvertOldManDefaultsParamSet(const std::string& path);

 protected:
  void ParameterFileRead(const std::string& path) override { ConvertOldManDefaultsParamSet(path); }
};

class CManDefaultsParamSets : public CTableDefaults {
  QB_GROUP_NAMES(CManDefaultsParamSets, "Manufacturing parameter sets", 26749)
  CTableData* CreateRow(const std::string& name) override { return new CManDefaultsParamSetItem(this, name); }
};
