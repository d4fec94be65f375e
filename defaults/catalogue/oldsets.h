// The layout manufacturing parameter files had before version 600: the
// automatic stripping inside the upper stripping board, numbered pin
// groups instead of pin tables, carrier rules and offsets inside the lower
// board. These groups live only while such a file is carried over into
// the current groups, which reach them by position: their orders hold.
#pragma once

#include "defaults/catalogue/frontwaste.h"
#include "defaults/catalogue/group.h"

QB_GROUP(COldAutoStripDefaults, CDefaultSet, "Automatic stripping", 26697)
QB_GROUP(COldAutoStripGeneralPrefs, CDefaultData, "General preferences", 26740)
QB_GROUP(COldAutoStripWoodBlock, CDefaultData, "Wood block parameters", 26733)
QB_GROUP(COldAutoStripPinDefaults, CDefaultSet, "Pin defaults", 26727)
QB_GROUP(COldAutoStripPushPins, CDefaultData, "Push pin defaults", 26725)
QB_GROUP(COldAutoStripBlockPins, CDefaultData, "Block pin defaults", 26726)
QB_GROUP(COldAutoStripPinParameters, CDefaultSet, "Pin parameters", 26715)
QB_GROUP(COldAutoStripExteriorRule, CDefaultData, "Exterior rule defaults", 26719)
QB_GROUP(COldAutoStripRuleParameters, CDefaultData, "Rule parameters", 26729)
QB_GROUP(COldAutoStripExteriorStrip, CDefaultData, "Exterior stripping", 26705)

// One numbered pin; its row of the built-in sizes is its current value,
// its factory lengths stay 0.
class COldPinData : public CDefaultData {
 public:
  COldPinData(CDefaultContainer* parent, std::string keyname, std::string prefix, const float row[5], bool blockpins);
  const char* ClassName() const override { return "COldPinData"; }
};

// The pins of one kind with the tool-edge version they were measured in.
class COldPinParameters : public CDefaultData {
 public:
  COldPinParameters(CDefaultContainer* parent, std::string keyname, uint32_t label, std::string prefix, int count,
                    const float (*rows)[5], bool blockpins);
  const char* ClassName() const override { return "COldPinParameters"; }
  uint32_t GetLabelId() const override { return label_; }
  // A section without a ToolEdgeType line was written before the line
  // existed, in the first tool-edge version.
  void BeforeParse() override;

 private:
  uint32_t label_;
};

// The lower board's corners: the current corner group under ".wood.".
class COldLowerStripWoodCorners : public CWoodCorners {
 public:
  explicit COldLowerStripWoodCorners(CDefaultContainer* parent = nullptr, std::string keyname = std::string());
  const char* ClassName() const override { return "COldLowerStripWoodCorners"; }
};

QB_GROUP(COldCarrierRules, CDefaultData, "Carrier rules", 26626)
QB_GROUP(COldOffsetsTabs, CDefaultData, "Offsets and tabs", 26621)
QB_GROUP(COldPowerStripping, CDefaultData, "Power stripping", 26698)
QB_GROUP(COldLowerStripManDefaults, CDefaultSet, "Lower stripping board", 26605)
QB_GROUP(COldUpperStripManDefaults, CDefaultSet, "Upper stripping board", 26606)

class COldManufacturingDefaults : public CDefaultSet {
  QB_GROUP_NAMES(COldManufacturingDefaults, "Parameters", 26744)
  std::string GetKeyName() const override { return "Parameters"; }
};

// A manufacturing set's row in the older layout: no version.
class COldManDefaultsParamSetItem : public CParameterSetTableData {
 public:
  COldManDefaultsParamSetItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "COldManDefaultsParamSetItem"; }
};

// Carries a parameter file of the older layout over into the set: reads
// it into the older groups and copies their values into the set's
// current groups, marking each group written changed. False when the
// file could not be read (the set is left as it was).
bool CarryOverOldManParameters(CDefaultContainer* set, const std::string& path);
