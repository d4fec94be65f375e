// Named entries the user keeps in catalogues: the starting styles (design
// workspaces and parametric standards), the subtype names of each entry,
// and the command file of each text library function.
#pragma once

#include <functional>
#include <string>

#include "defaults/catalogue/group.h"

// Asks the user a yes/no question of the catalogues (caption, text); true
// for "Yes". Without one set every question is answered "No", so that
// nothing unsaved is lost where nobody can be asked.
using CatalogQuestion = std::function<bool(const std::string& caption, const std::string& text)>;
void SetCatalogQuestion(CatalogQuestion ask);

// Kinds of a style ("Type").
enum : int32_t {
  STYLE_WORKSPACE = 3,     // a design workspace: its setup file and plot command apply
  STYLE_STANDARDMENU = 6,  // a parametric standard menu
};

// Where a style's files are and what it passes on when it is used.
struct CStylePaths {
  int32_t type = 0;         // kinds 0 and 1 are used as standard menus (6)
  std::string workspace;
  std::string folder;       // "Directory" when set, else the caller's folder
  std::string resource;
  std::string setupfile;    // workspace styles only
  std::string plotcommand;  // workspace styles only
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
  // The style's paths as it is used, its files in folder unless the row
  // names a directory of its own.
  CStylePaths ResolvePaths(const std::string& folder) const;
  // The style of a chosen file: kind and workspace from the file's name as
  // from a source, "Directory" the file's folder (empty for a bare name),
  // "Resource" the given text.
  void TakeFromFile(const std::string& path, const std::string& resource);
};

class CStyleCatalogTable : public CTableDefaults {
  QB_GROUP_NAMES(CStyleCatalogTable, "Style catalog", 22619)
  CTableData* CreateRow(const std::string& name) override { return new CStyleCatalogItem(this, name); }
  CStyleCatalogTable* CreateSubTable(const std::string& keyname) override { return new CStyleCatalogTable(this, keyname); }
  // The style of that workspace name (case ignored), here or in a folder.
  CStyleCatalogItem* FindByWorkspace(const std::string& workspace) const;
  // The style at that path of row and folder names below the table
  // ("Folder\\Style", either slash; names compared without regard to
  // case), or null.
  CStyleCatalogItem* FindByPath(const std::string& path) const;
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
  // This row becomes a copy of source: its count and its numbered
  // entries. With confirm, a row that holds unsaved changes is only
  // overwritten when the user agrees (question 22719 with the row name,
  // caption 22101).
  // 6 when overwritten (also when source is the row itself, which is left
  // alone), 7 when the user declined.
  int Assign(const CSubtypeItem& source, bool confirm);
};

class CSubtypeCatalog : public CTableDefaults {
  QB_GROUP_NAMES(CSubtypeCatalog, "Subtype Catalog", 24151)
  CTableData* CreateRow(const std::string& name) override { return new CSubtypeItem(this, name); }
  CSubtypeCatalog* CreateSubTable(const std::string& keyname) override { return new CSubtypeCatalog(this, keyname); }
};

class CTLibFnctsTableItem : public CTableData {
 public:
  CTLibFnctsTableItem(CDefaultContainer* table, std::string name);
  const char* ClassName() const override { return "CTLibFnctsTableItem"; }
};

class CTLibFnctsTable : public CTableDefaults {
  QB_GROUP_NAMES(CTLibFnctsTable, "Text Library Functions Catalog", 22830)
  CTableData* CreateRow(const std::string& name) override { return new CTLibFnctsTableItem(this, name); }
  CTLibFnctsTable* CreateSubTable(const std::string& keyname) override { return new CTLibFnctsTable(this, keyname); }
};
