// Output destinations: named places device output is sent to, with their
// short names refreshed at every start.
#pragma once

#include "defaults/catalogue/group.h"

class COutputDestinationItem : public CTableData {
 public:
  COutputDestinationItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "COutputDestinationItem"; }
  // The stored short name, else the caption's first word with "1.$$$".
  std::string GetShortName();
  // Hands the destination to the device layer; this system's device layer
  // takes none and answers -1.
  int RegisterDestination();
  // A pasted or restored row names its own short name again.
  void OnReinsert() override;
};

class COutputDestinationTable : public CTableDefaults {
  QB_GROUP_NAMES(COutputDestinationTable, "Output Destination", 22625)
  CTableData* CreateRow(const std::string& name) override { return new COutputDestinationItem(this, name); }
  // Gives every row its short name (a row not read from the system's or
  // the user's options keeps none of its own) and registers it; a table
  // held inside is refreshed the same way.
  void RefreshDestinations();

 private:
  // The table's own state word, 0 from the start.
  [[maybe_unused]] int32_t state_ = 0;
};
