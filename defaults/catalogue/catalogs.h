// Catalogue tables of named entries: forms, geometry tools, hatches and
// holes. Other code reads the rows' items by their place.
#pragma once

#include <cstdint>
#include <vector>

#include "defaults/catalogue/group.h"

class CFormCatalogItem : public CTableData {
 public:
  CFormCatalogItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CFormCatalogItem"; }
};

class CFormCatalogTable : public CTableDefaults {
  QB_GROUP_NAMES(CFormCatalogTable, "Form Catalog", 22732)
  CTableData* CreateRow(const std::string& name) override { return new CFormCatalogItem(this, name); }
};

class CGeometryToolCatalogItem : public CTableData {
 public:
  CGeometryToolCatalogItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CGeometryToolCatalogItem"; }
  // This row when its workspace (any letter case) and placement are the
  // ones asked and, for placement 8 only, its record variable too (any
  // letter case); else null.
  virtual CGeometryToolCatalogItem* FindTool(const std::string& workspace, int32_t placement,
                                             const std::string& recvar);
};

// A keyboard accelerator of a geometry tool: the flag byte and key code.
struct GeometryToolAccelerator {
  uint8_t flags = 0;
  uint16_t key = 0;
  CGeometryToolCatalogItem* row = nullptr;
};

class CGeometryToolCatalogTable : public CTableDefaults {
  QB_GROUP_NAMES(CGeometryToolCatalogTable, "Geometry Tool Catalog", 22737)
  CTableData* CreateRow(const std::string& name) override { return new CGeometryToolCatalogItem(this, name); }
  // The first row, in order and through nested catalogues, that answers.
  CGeometryToolCatalogItem* FindTool(const std::string& workspace, int32_t placement, const std::string& recvar);
  // An entry for every row whose flags and key code are both set.
  std::vector<GeometryToolAccelerator> AcceleratorEntries();
  // The rows bound to that flag byte and key code.
  std::vector<CGeometryToolCatalogItem*> RowsBoundTo(uint8_t flags, uint16_t key);
};

class CHatchCatalogData : public CTableData {
 public:
  CHatchCatalogData(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CHatchCatalogData"; }
};

class CHatchCatalog : public CTableDefaults {
  QB_GROUP_NAMES(CHatchCatalog, "Hatch Catalog", 23158)
  CTableData* CreateRow(const std::string& name) override { return new CHatchCatalogData(this, name); }
};

class CHoleItem : public CTableData {
 public:
  CHoleItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CHoleItem"; }
};

class CHoleCatalog : public CTableDefaults {
  QB_GROUP_NAMES(CHoleCatalog, "Hole Catalog", 24109)
  CTableData* CreateRow(const std::string& name) override { return new CHoleItem(this, name); }
};
