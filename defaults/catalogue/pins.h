// The pins and power stripping of the upper stripping board: the block-pin
// and push-pin tables the automatic stripping picks its pins from, and the
// settings of the power-stripping pin placement.
#pragma once

#include "defaults/catalogue/group.h"

struct zdoc_tag;

// One pin: its sizes and the workspace that draws it.
class CPinItem : public CTableData {
 public:
  CPinItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CPinItem"; }
};

// A table of pins; its rows reach the core numbered from 1 under its
// variable prefix, with their count.
class CPinTable : public CTableDefaults {
 public:
  CPinTable(CDefaultContainer* parent, std::string keyname, const char* varprefix)
      : CTableDefaults(parent, std::move(keyname), ""), varprefix_(varprefix) {}
  CTableData* CreateRow(const std::string& name) override { return new CPinItem(this, name); }
  int WriteToDocument(zdoc_tag* doc, int force) override;

 private:
  const char* varprefix_;
};

class CBlockPinsTable : public CPinTable {
 public:
  explicit CBlockPinsTable(CDefaultContainer* parent = nullptr, std::string keyname = std::string())
      : CPinTable(parent, std::move(keyname), "MSTRP.AUTO.BPIN.") {}
  const char* ClassName() const override { return "CBlockPinsTable"; }
  std::string FixedKeyName() const override { return "Block Pins Table"; }
  uint32_t GetLabelId() const override { return 26716; }
};

class CPushPinsTable : public CPinTable {
 public:
  explicit CPushPinsTable(CDefaultContainer* parent = nullptr, std::string keyname = std::string())
      : CPinTable(parent, std::move(keyname), "MSTRP.AUTO.PINS.") {}
  const char* ClassName() const override { return "CPushPinsTable"; }
  std::string FixedKeyName() const override { return "Push Pins Table"; }
  uint32_t GetLabelId() const override { return 26717; }
};

QB_GROUP(CPowerStripping, CDefaultData, "Power stripping", 26698)

// The upper stripping board of a manufacturing set: its wood corners,
// power stripping and pin tables.
class CUpperStripManDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CUpperStripManDefaults, "Upper stripping board", 26606)
  bool IsInTable() const override { return true; }
};
