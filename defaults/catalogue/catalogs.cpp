/*
 * Defines the rows of the form, geometry tool, hatch and hole catalogues with their default
 * values, and the lookups over geometry tools. Those lookups first flatten the table and its
 * nested catalogues into one ordered list of row pointers, then test each row. The list is rebuilt
 * on each call, so edits to the rows show up at once.
 */
#include "defaults/catalogue/catalogs.h"

#include <strings.h>

#include "defaults/catalogue/designsets.h"

using namespace qbdef;

CFormCatalogItem::CFormCatalogItem(CTableDefaults* table, std::string name) : CTableData(table, std::move(name)) {
  addtext(this, "Workspace", "");
}

CFormCatalogTable::CFormCatalogTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

// Values are looked up here by key, but other code reads them by place, so the order of the calls
// below is as binding as the names.
CGeometryToolCatalogItem::CGeometryToolCatalogItem(CTableDefaults* table, std::string name)
    : CTableData(table, std::move(name)) {
  addtext(this, "Workspace", "");
  addint(this, "Placement", 1);
  addbool(this, "AutoRepeat", 0);
  addbool(this, "LinesToLayers", 0);
  addbool(this, "UseInDesign", 1);
  addbool(this, "UseInManufacture", 1);
  addbool(this, "UseIn3D", 0);
  addbool(this, "VariableLength", 0);
  addtext(this, "WidthVarName", "");
  addtext(this, "HeightVarName", "");
  addlength(this, "MinLength", 0);
  addlength(this, "Increment", 0);
  addtext(this, "BitmapName", "");
  addtext(this, "RecVar", "");
  addint(this, "VirtKey", 0);
  addint(this, "ShortCut", 0);
}

namespace {

bool samenocase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The rows in order, those of nested catalogues in their places.
void collecttools(CDefaultContainer* table, std::vector<CGeometryToolCatalogItem*>& out) {
  // Depth first: a nested catalogue's rows come out where the catalogue stands. With row A, a
  // catalogue holding B and C, then row D, the result is A, B, C, D. Children of other types are
  // passed over.
  for (size_t k = 0; k < table->Count(); ++k) {
    if (auto* row = table->At<CGeometryToolCatalogItem>(k)) out.push_back(row);
    else if (auto* nested = table->At<CGeometryToolCatalogTable>(k)) collecttools(nested, out);
  }
}

std::vector<CGeometryToolCatalogItem*> tools(CDefaultContainer* table) {
  std::vector<CGeometryToolCatalogItem*> out;
  collecttools(table, out);
  return out;
}

}  // namespace

CGeometryToolCatalogItem* CGeometryToolCatalogItem::FindTool(const std::string& workspace, int32_t placement,
                                                             const std::string& recvar) {
  // The record variable plays no part unless the placement is 8, so for placement 1 a caller may
  // pass any recvar.
  if (!samenocase(GetText("Workspace"), workspace) || GetInt("Placement") != placement) return nullptr;
  if (placement == 8 && !samenocase(GetText("RecVar"), recvar)) return nullptr;
  return this;
}

CGeometryToolCatalogTable::CGeometryToolCatalogTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CGeometryToolCatalogItem* CGeometryToolCatalogTable::FindTool(const std::string& workspace, int32_t placement,
                                                              const std::string& recvar) {
  // When several rows match, the earliest in the flattened order wins, even if it lies in a nested
  // catalogue.
  for (CGeometryToolCatalogItem* row : tools(this))
    if (CGeometryToolCatalogItem* found = row->FindTool(workspace, placement, recvar)) return found;
  return nullptr;
}

std::vector<GeometryToolAccelerator> CGeometryToolCatalogTable::AcceleratorEntries() {
  std::vector<GeometryToolAccelerator> out;
  for (CGeometryToolCatalogItem* row : tools(this)) {
    // Both numbers default to 0, so a new row has no accelerator until both are set. The entry
    // keeps the low 8 bits of VirtKey and the low 16 of ShortCut.
    const int32_t flags = row->GetInt("VirtKey"), key = row->GetInt("ShortCut");
    if (flags != 0 && key != 0)
      out.push_back({static_cast<uint8_t>(flags & 0xff), static_cast<uint16_t>(key & 0xffff), row});
  }
  return out;
}

std::vector<CGeometryToolCatalogItem*> CGeometryToolCatalogTable::RowsBoundTo(uint8_t flags, uint16_t key) {
  std::vector<CGeometryToolCatalogItem*> out;
  // Two rows may share a key; both are returned, in table order, which lets a caller detect the
  // clash. An empty result means the key is free.
  for (const GeometryToolAccelerator& a : AcceleratorEntries())
    if (a.flags == flags && a.key == key) out.push_back(a.row);
  return out;
}

CHatchCatalogData::CHatchCatalogData(CTableDefaults* table, std::string name) : CTableData(table, std::move(name)) {
  // The row holds a whole hatch group as its child instead of single values of its own.
  Add(new CHatchDefaults(this, ""));
}

CHatchCatalog::CHatchCatalog(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CHoleItem::CHoleItem(CTableDefaults* table, std::string name) : CTableData(table, std::move(name)) {
  // The hole's sizes are added as plain floats, unlike MinLength and Increment of a geometry tool,
  // which are added as lengths.
  addint(this, "HoleType", 0);
  addfloat(this, "DiameterX", 6.35f);
  addfloat(this, "DiameterY", 6.35f);
  addfloat(this, "CenterMark", 3.175f);
  addbool(this, "CounterSink", 1);
  addfloat(this, "CSDiameter", 15.875f);
  addint(this, "InnerSubtype", 0);
  addint(this, "CSSubtype", 0);
}

CHoleCatalog::CHoleCatalog(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
