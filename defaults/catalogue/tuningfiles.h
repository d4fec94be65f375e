// Import and laser tuning files: parameter-set rows whose held set is the
// tuning content, kept in the row's own file.
#pragma once

#include "defaults/catalogue/group.h"
#include "defaults/catalogue/nctuning.h"

QB_GROUP(CImportTuningFile, CDefaultData, "Import tuning file", 23254)

class CImportTuningFileData : public CTuningLinesSet {
  QB_GROUP_NAMES(CImportTuningFileData, "Parameters", 23257)
};

class CImportTuningFileTableData : public CParameterSetTableData {
 public:
  CImportTuningFileTableData(CTableDefaults* table, std::string name);
  // ReinsertRow and PasteRow compare rows by this name, so it has to differ from the names of
  // other row classes for a table to refuse a foreign row.
  const char* ClassName() const override { return "CImportTuningFileTableData"; }
  // Not the extension used for browsing: CFileDefault::Extension takes that from the factory text
  // of "PathName", which gives "reg".
  std::string GetFileExtension() const override { return ".ITUNE"; }
};

class CImportTuningFileTable : public CTableDefaults {
  QB_GROUP_NAMES(CImportTuningFileTable, "Import tuning table", 23255)
  CTableData* CreateRow(const std::string& name) override { return new CImportTuningFileTableData(this, name); }
};

QB_GROUP(CLaserTuningFile, CDefaultData, "Laser tuning file", 23393)

class CLaserTuningFileData : public CDefaultSet {
  QB_GROUP_NAMES(CLaserTuningFileData, "Parameters", 23394)
  // The file's lines go into the CAM tool folders.
  int ImportFile(const std::string& path) override;
};

class CLaserTuningFileTableData : public CParameterSetTableData {
 public:
  CLaserTuningFileTableData(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CLaserTuningFileTableData"; }
  std::string GetFileExtension() const override { return ".LTUNE"; }
};

// CreateRow only builds a row with this table as its parent. AddRow or ReinsertRow then puts it
// among the children.
class CLaserTuningFileTable : public CTableDefaults {
  QB_GROUP_NAMES(CLaserTuningFileTable, "Laser tuning table", 23395)
  CTableData* CreateRow(const std::string& name) override { return new CLaserTuningFileTableData(this, name); }
};
