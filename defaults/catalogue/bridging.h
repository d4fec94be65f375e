// Bridging rows (one complete set of the document's bridging settings),
// bridging on teeth, and the die board's burn name.
#pragma once

#include "defaults/catalogue/group.h"
#include "defaults/catalogue/radios.h"

struct zbritune;

QB_RADIO_KIND(CBridgePosition, 24088, 24089)
QB_RADIO_KIND(CBurnNameFont, 26635, 26636)
QB_RADIO_KIND(CBurnNameRotate, 26637, 26638, 26639)

// One named set of bridging settings; its values map onto the document's
// bridging record by position.
class CBridgingDefaults : public CTableData {
 public:
  CBridgingDefaults(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CBridgingDefaults"; }
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
  // Direction 1: the record into the row; 0: the row into the record.
  void TransferRecord(zbritune* record, int direction);
};

class CBridgingOnTeethDflt : public CTableData {
 public:
  CBridgingOnTeethDflt(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CBridgingOnTeethDflt"; }
};

class CBridgingDefaultsTable : public CTableDefaults {
  QB_GROUP_NAMES(CBridgingDefaultsTable, "Bridging", 22575)
  CTableData* CreateRow(const std::string& name) override { return new CBridgingDefaults(this, name); }
};

class CBridgeOnTeethDfltTable : public CTableDefaults {
  QB_GROUP_NAMES(CBridgeOnTeethDfltTable, "Bridging on Teeth", 24090)
  CTableData* CreateRow(const std::string& name) override { return new CBridgingOnTeethDflt(this, name); }
};

class CBurnName : public CDefaultData {
  QB_GROUP_NAMES(CBurnName, "Burn name", 26746)
  bool IsInTable() const override { return true; }
};
