// The user's customisation: database dialog definitions, a die press's
// custom tool set, user tool bars (also carried over from their older
// layout) and tool bar colours.
#pragma once

#include "defaults/catalogue/group.h"

// The data set of a dialog definition row: the whole XML text.
class CCustomDBDlgFileData : public CDefaultSet {
  QB_GROUP_NAMES(CCustomDBDlgFileData, "Parameters", 23048)
  std::string GetKeyName() const override { return "Parameters"; }
  // 0; 13 (and the error text) when the name is empty or the file cannot
  // be written.
  virtual int Export(const std::string& filename);
  // 0; 11 (and the error text) when the file cannot be read, the text
  // being left empty.
  virtual int Import(const std::string& filename);
  // The options framework's file transfers of the set (a row's parameter
  // file, an export or import of the set) carry the definition as it is.
  int ImportFile(const std::string& path) override { return Import(path); }
  int ExportFile(const std::string& path, bool) override { return Export(path); }
};

// One definition file: its file value and, outside the list, its data set.
class CCustomDBDlgFileTableData : public CParameterSetTableData {
 public:
  CCustomDBDlgFileTableData(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CCustomDBDlgFileTableData"; }
  std::string GetFileExtension() const override { return ".XML"; }
};

// The design and manufacturing dialog definitions: two fixed rows.
class CCustomDBDlgTable : public CTableDefaults {
  QB_GROUP_NAMES(CCustomDBDlgTable, "", 23048)
  CTableData* CreateRow(const std::string&) override { return nullptr; }
  // Repairs the fixed rows; the first for "DBDlgDesignDef", the second for
  // "DBDlgMFGDef", null for any other name.
  CTableData* AddRow(const std::string& name) override;
};

// The project dialog definition: one row named after the table.
class CCustomDlgTableData : public CTableDefaults {
  QB_GROUP_NAMES(CCustomDlgTableData, "", 23048)
  CTableData* CreateRow(const std::string&) override { return nullptr; }
  CTableData* AddRow(const std::string& name) override;
};

class CCustomToolSet : public CDefaultData {
  QB_GROUP_NAMES(CCustomToolSet, "Custom Tool Set", 23970)
  bool IsInTable() const override { return true; }
};

// One user tool bar.
class CCustomizedToolbar : public CTableData {
 public:
  CCustomizedToolbar(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CCustomizedToolbar"; }
};

// The tables of user tool bars.
class CCustomizedToolbarsTable : public CTableDefaults {
 public:
  using CTableDefaults::CTableDefaults;
  CTableData* CreateRow(const std::string& name) override { return new CCustomizedToolbar(this, name); }
};

class CCustomizedToolbarsData : public CDefaultSet {
  QB_GROUP_NAMES(CCustomizedToolbarsData, "Customized toolbars data", 24355)
  int Load(int source, int flag = 1) override;
  bool ParseSection(const std::vector<std::pair<std::string, std::string>>& lines) override;

 private:
  // Any part of the tool bar data that was set makes both tables count as
  // set, so that they are stored whole.
  void marktablesset();
};

// The older layout of the tool bars, read only to carry them over.
QB_GROUP(CCustomizedToolbars, CDefaultSet, "Customized toolbars", 24355)
QB_GROUP(CDesCustomToolBar, CDefaultData, "DesCustomToolBar", 26871)
QB_GROUP(CMfgCustomToolBar, CDefaultData, "MfgCustomToolBar", 26872)

class CDesCustomToolbarsTable : public CCustomizedToolbarsTable {
  QB_GROUP_NAMES(CDesCustomToolbarsTable, "Design toolbars table", 26871)
  int Load(int source, int flag = 1) override;
  // The design tool bars are edited in the customisation dialog, never in
  // an options sheet: as a group without a page.
  int Edit(void* parentwindow) override {
    (void)parentwindow;
    return 2;
  }
  CDesCustomToolbarsTable* CreateSubTable(const std::string& keyname) override {
    return new CDesCustomToolbarsTable(this, keyname);
  }
  // Rows "Custom Toolbar n" for the filled lists of an older design tool
  // bar group; true when a row was made.
  virtual bool ConvertOldToolbars(CDefaultContainer* older);
};

class CMfgCustomToolbarsTable : public CCustomizedToolbarsTable {
  QB_GROUP_NAMES(CMfgCustomToolbarsTable, "Mfg toolbars table", 26872)
  CMfgCustomToolbarsTable* CreateSubTable(const std::string& keyname) override {
    return new CMfgCustomToolbarsTable(this, keyname);
  }
};

class CQVELToolbarsColors : public CDefaultData {
  QB_GROUP_NAMES(CQVELToolbarsColors, "PlenorCAD toolbars colors", 24468)
  // With no colours of its own it takes those of the older layout.
  int Load(int source, int flag = 1) override;
};

QB_GROUP(CQVELToolbarsHoverColor, CDefaultData, "PlenorCAD toolbars hover color", 24917)
