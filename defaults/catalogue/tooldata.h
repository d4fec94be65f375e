// The tool data of a CAM settings entry, read from its tuning file: tool
// widths, tool selections and tool options, each a folder of numbered rows
// ("TLWID0", "TLWID1", ...).
#pragma once

#include <string>

#include "defaults/catalogue/group.h"

class CToolWidthData : public CTableData {
 public:
  CToolWidthData(CDefaultContainer* folder, std::string name);
  const char* ClassName() const override { return "CToolWidthData"; }
  uint32_t GetLabelId() const override { return 24139; }
};

class CToolSelData : public CTableData {
 public:
  CToolSelData(CDefaultContainer* folder, std::string name);
  const char* ClassName() const override { return "CToolSelData"; }
  uint32_t GetLabelId() const override { return 24140; }
};

class CToolOptData : public CTableData {
 public:
  CToolOptData(CDefaultContainer* folder, std::string name);
  const char* ClassName() const override { return "CToolOptData"; }
  uint32_t GetLabelId() const override { return 24141; }
};

// A folder of one row class: a new row is named from the folder's count;
// Assign makes this folder's rows copies of another's.
class CToolDataFolder : public CTableDefaults {
 public:
  using CTableDefaults::CTableDefaults;
  // The row named "<prefix><count>", appended.
  CTableData* AddNumberedRow();
  // 6 when done (nothing when source is this folder).
  int Assign(const CToolDataFolder& source);
  // Rows of the row class at the end of the children, removed.
  void RemoveTrailingRows();
  virtual const char* RowPrefix() const = 0;
  virtual bool IsRow(const CDefault* child) const = 0;
};

#define QB_TOOL_FOLDER(cls, row, prefix, key, label)                                          \
  class cls : public CToolDataFolder {                                                        \
    QB_GROUP_NAMES(cls, key, label)                                                           \
    CTableData* CreateRow(const std::string& name) override { return new row(this, name); }   \
    const char* RowPrefix() const override { return prefix; }                                 \
    bool IsRow(const CDefault* child) const override { return dynamic_cast<const row*>(child) != nullptr; } \
  };
QB_TOOL_FOLDER(CToolWidthDataFolder, CToolWidthData, "TLWID", "Tool Width Data Folder", 24136)
QB_TOOL_FOLDER(CToolSelDataFolder, CToolSelData, "TLSEL", "Tool Sel Data Folder", 24137)
QB_TOOL_FOLDER(CToolOptDataFolder, CToolOptData, "TLOPT", "Tool Opt Data Folder", 24138)
#undef QB_TOOL_FOLDER

// The fields of a tuning-file line after its kind, blank- or
// comma-separated (quotes keep a field whole), into the row's values in
// item order: a field that does not parse as its value's kind, and a value
// without a field, keep the factory value. The number of fields taken.
int FillRowFromFields(CDefaultContainer* row, const std::string& fields);
