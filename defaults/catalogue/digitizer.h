// Digitizer configurations: each row of the digitizer table names its
// parameter file and holds one set of digitizer settings.
#pragma once

#include "defaults/catalogue/group.h"

class CDigitizerFile : public CDefaultData {
  QB_GROUP_NAMES(CDigitizerFile, "Digitizer file", 23499)
  bool IsInTable() const override { return true; }
};

// The settings of one configuration, always stored as "Parameters"; its
// parameter file is text, one "name value" line per value.
class CDigitizerFileData : public CDefaultSet {
  QB_GROUP_NAMES(CDigitizerFileData, "Parameters", 23807)
  std::string GetKeyName() const override { return "Parameters"; }
  // 0, or 13 with the reason in the error text (nothing half written is
  // left behind).
  int Export(const std::string& path);
  // Reads a parameter file into the settings: the command map is emptied
  // first; blank lines, lines starting with "!", unknown names and values
  // that do not read are skipped, the value keeping what it held. 0, or 11
  // when the file cannot be read.
  int Import(const std::string& path);
  // The same from text already read.
  void ImportText(const std::string& text);
  // The row's parameter file is read and written in the digitizer's own
  // form, not as an options file.
  int ImportFile(const std::string& path) override { return Import(path); }
  int ExportFile(const std::string& path, bool /*parameters*/) override { return Export(path); }
};

class CDigitizerFileTableData : public CParameterSetTableData {
 public:
  CDigitizerFileTableData(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CDigitizerFileTableData"; }
  std::string GetFileExtension() const override { return ".DTUNE"; }
};

class CDigitizerFileTable : public CTableDefaults {
  QB_GROUP_NAMES(CDigitizerFileTable, "Digitizer table", 23808)
  CTableData* CreateRow(const std::string& name) override { return new CDigitizerFileTableData(this, name); }
};
