// NC export and import tuning files: rows whose held set is a list of
// lines, kept in the row's file one line each.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(CNCExportTuningFile, CDefaultData, "NC Export tuning file", 27779)
QB_GROUP(CNCImportTuningFile, CDefaultData, "NC Import tuning file", 18115)

// A held set of one TuningData list, read and written as plain lines.
class CTuningLinesSet : public CDefaultSet {
 public:
  using CDefaultSet::CDefaultSet;
  // Replaces TuningData by the file's lines; 1 with the reason in the
  // options error text when the file cannot be read (the list unchanged).
  int ImportFile(const std::string& path) override;
  int ExportFile(const std::string& path, bool parameters) override;
};

class CNCExportTuningFileData : public CTuningLinesSet {
  QB_GROUP_NAMES(CNCExportTuningFileData, "Parameters", 27778)
  std::string GetKeyName() const override { return "Parameters"; }
};

class CNCImportTuningFileData : public CTuningLinesSet {
  QB_GROUP_NAMES(CNCImportTuningFileData, "Parameters", 18114)
  std::string GetKeyName() const override { return "Parameters"; }
};

class CNCExportTuningFileTableData : public CParameterSetTableData {
 public:
  CNCExportTuningFileTableData(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CNCExportTuningFileTableData"; }
};

class CNCImportTuningFileTableData : public CParameterSetTableData {
 public:
  CNCImportTuningFileTableData(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CNCImportTuningFileTableData"; }
};

class CNCExportTuningFileTable : public CTableDefaults {
  QB_GROUP_NAMES(CNCExportTuningFileTable, "NC Export tuning table", 27780)
  CTableData* CreateRow(const std::string& name) override { return new CNCExportTuningFileTableData(this, name); }
};

class CNCImportTuningFileTable : public CTableDefaults {
  QB_GROUP_NAMES(CNCImportTuningFileTable, "NC Import tuning table", 18116)
  CTableData* CreateRow(const std::string& name) override { return new CNCImportTuningFileTableData(this, name); }
};
