// Single-design parameter sets (what a new or restored single design
// takes: side, flute and grain, bridging, template, nick formula, bleed
// and varnish) and the side defaults.
#pragma once

#include "defaults/catalogue/frontwaste.h"
#include "defaults/catalogue/group.h"

QB_RADIO_KIND(CSideOption, 26772, 26773)

// The side a design takes; its name is its own whatever the parent gives.
class CSideDefaults : public CGenericRestoreOptions {
 public:
  explicit CSideDefaults(CDefaultContainer* parent = nullptr, std::string keyname = std::string());
  const char* ClassName() const override { return "CSideDefaults"; }
  std::string FixedKeyName() const override { return "Side defaults"; }
  uint32_t GetLabelId() const override { return 26766; }
};

class CSingleDesignStartupDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CSingleDesignStartupDefaults, "Startup defaults", 22548)
  bool IsInTable() const override { return true; }
};

// The data of one single-design set, always stored as "Parameters".
class CSingleDesignDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CSingleDesignDefaults, "Parameters", 23264)
  std::string GetKeyName() const override { return "Parameters"; }
};

class CSingleDesignParamSetItem : public CParameterSetTableData {
 public:
  CSingleDesignParamSetItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CSingleDesignParamSetItem"; }
};

class CSingleDesignParamSets : public CTableDefaults {
  QB_GROUP_NAMES(CSingleDesignParamSets, "Single design parameter sets", 23263)
  CTableData* CreateRow(const std::string& name) override { return new CSingleDesignParamSetItem(this, name); }
  CSingleDesignParamSets* CreateSubTable(const std::string& keyname) override {
    return new CSingleDesignParamSets(this, keyname);
  }
};
