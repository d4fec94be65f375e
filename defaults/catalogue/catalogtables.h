// Named entries the user keeps in catalogues: the starting styles (design
// workspaces and parametric standards), the subtype names of each entry,
// and the command file of each text library function.
#pragma once

#include <string>

#include "defaults/catalogue/group.h"

// Kinds of a style ("Type").
enum : int32_t {
  STYLE_WORKSPACE = 3,     // a design workspace: its setup file and plot command apply
  STYLE_STANDARDMENU = 6,  // a parametric standard menu
};

class CStyleCatalogItem : public CTableData {
 public:
  CStyleCatalogItem(CDefaultContainer* table, std::string name);
  const char* ClassName() const override { return "CStyleCatalogItem"; }
  // By kind: 4 workspaces of menus (0, 1, 6), 8 design workspaces, 7 kind
  // 4, 6 any other.
  int TreeImage(int state) const override;
  // The style of a source: its name upper-cased; a standard menu when it
  // names "STDMENU", else a workspace; the workspace name is the part
  // between the first and last single quote when there is one (empty for a
  // lone quote), with "W" after it for any kind but a workspace.
  void TakeFromSource(const std::string& source);
  // The setup file and plot command, for a workspace style only.
  std::string SetupFile() const;
  std::string PlotCommand() const;
};

class CStyleCatalogTable : public CTableDefaults {
  QB_GROUP_NAMES(CStyleCatalogTable, "Style catalog", 22619)
  CTableData* CreateRow(const std::string& name) override { return new CStyleCatalogItem(this, name); }
  // The style of that workspace name (case ignored), here or in a folder.
  CStyleCatalogItem* FindByWorkspace(const std::string& workspace) const;
};

class CSubtypeItemData : public CTableData {
 public:
  CSubtypeItemData(CDefaultContainer* row, std::string name);
  const char* ClassName() const override { return "CSubtypeItemData"; }
};

class CSubtypeItem : public CTableData {
 public:
  CSubtypeItem(CDefaultContainer* table, std::string name);
  const char* ClassName() const override { return "CSubtypeItem"; }
  // A new numbered entry; the count grows by one.
  CSubtypeItemData* AddSubtype(const std::string& name, int32_t number, const std::string& subtypename);
  // An empty entry "SubtypeNum<k>" for every position below the count
  // that has none, so that reading fills them.
  void PrepareForLoading();
  bool AfterValuesRead() override;
  // The name of the first entry of that number; empty when none has it.
  std::string SubtypeName(int32_t number) const;
  bool HasSubtype(int32_t number) const;
};

class CSubtypeCatalog : public CTableDefaults {
  QB_GROUP_NAMES(CSubtypeCatalog, "Subtype Catalog", 24151)
  CTableData* CreateRow(const std::string& name) override { return new CSubtypeItem(this, name); }
};

class CTLibFnctsTableItem : public CTableData {
 public:
  CTLibFnctsTableItem(CDefaultContainer* table, std::string name);
  const char* ClassName() const override { return "CTLibFnctsTableItem"; }
};

class CTLibFnctsTable : public CTableDefaults {
  QB_GROUP_NAMES(CTLibFnctsTable, "Text Library Functions Catalog", 22830)
  CTableData* CreateRow(const std::string& name) override { return new CTLibFnctsTableItem(this, name); }
};
