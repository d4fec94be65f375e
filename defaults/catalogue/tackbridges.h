// Tack bridges left in the rules of the manufacturing boards: the names and
// the spacing, width, side and type of the six kinds of board rule, and the
// named entries of the tack bridging table.
#pragma once

#include "defaults/catalogue/group.h"

class CTackBridgesDefaults : public CDefaultData {
  QB_GROUP_NAMES(CTackBridgesDefaults, "Tack bridges", 26690)
  bool IsInTable() const override { return true; }
};

class CTackBridgeItem : public CTableData {
 public:
  CTackBridgeItem(CDefaultContainer* table, std::string name);
  const char* ClassName() const override { return "CTackBridgeItem"; }
};

class CTackBridgeTable : public CTableDefaults {
  QB_GROUP_NAMES(CTackBridgeTable, "Tack Bridging", 24067)
  CTableData* CreateRow(const std::string& name) override { return new CTackBridgeItem(this, name); }
  CTackBridgeTable* CreateSubTable(const std::string& keyname) override { return new CTackBridgeTable(this, keyname); }
};
