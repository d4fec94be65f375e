// Menu plug-ins: user commands placed into the menu bars of each kind of
// document, each launching a program.
#pragma once

#include "defaults/catalogue/group.h"

class CMenuPlugInTableItem : public CTableData {
 public:
  CMenuPlugInTableItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CMenuPlugInTableItem"; }
};

class CMenuPlugInTable : public CTableDefaults {
  QB_GROUP_NAMES(CMenuPlugInTable, "Menu PlugIns", 20218)
  CTableData* CreateRow(const std::string& name) override { return new CMenuPlugInTableItem(this, name); }
};
