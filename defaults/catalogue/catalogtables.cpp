#include "defaults/catalogue/catalogtables.h"

#include <cstdio>

using namespace qbdef;

namespace {

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

CStyleCatalogItem::CStyleCatalogItem(CDefaultContainer* table, std::string name) : CTableData(table, name) {
  addint(this, "Type", 2);
  addtext(this, "Workspace", "");
  addtext(this, "KorvidSetupFile", "");
  addtext(this, "KorvidDocPlotCmd", "");
  addtext(this, "Directory", "");
  addtext(this, "Resource", "");
  SetKeyName(name);
}

int CStyleCatalogItem::TreeImage(int) const {
  switch (GetInt("Type")) {
    case 0:
    case 1:
    case STYLE_STANDARDMENU:
      return 4;
    case STYLE_WORKSPACE:
      return 8;
    case 4:
      return 7;
    default:
      return 6;
  }
}

void CStyleCatalogItem::TakeFromSource(const std::string& source) {
  const std::string name = upper(source);
  const int32_t type = name.find("STDMENU") != std::string::npos ? STYLE_STANDARDMENU : STYLE_WORKSPACE;
  std::string workspace = name;
  const size_t first = name.find('\'');
  if (first != std::string::npos) {
    const size_t last = name.rfind('\'');
    workspace = last > first ? name.substr(first + 1, last - first - 1) : std::string();
  }
  if (type != STYLE_WORKSPACE) workspace += "W";
  SetNumber("Type", type);
  SetText("Workspace", workspace);
}

std::string CStyleCatalogItem::SetupFile() const {
  return GetInt("Type") == STYLE_WORKSPACE ? GetText("KorvidSetupFile") : std::string();
}

std::string CStyleCatalogItem::PlotCommand() const {
  return GetInt("Type") == STYLE_WORKSPACE ? GetText("KorvidDocPlotCmd") : std::string();
}

CStyleCatalogTable::CStyleCatalogTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CStyleCatalogItem* CStyleCatalogTable::FindByWorkspace(const std::string& workspace) const {
  const std::string want = upper(workspace);
  for (CDefault* child : children_) {
    if (auto* row = dynamic_cast<CStyleCatalogItem*>(child)) {
      if (upper(row->GetText("Workspace")) == want) return row;
    } else if (auto* folder = dynamic_cast<CStyleCatalogTable*>(child)) {
      if (CStyleCatalogItem* found = folder->FindByWorkspace(workspace)) return found;
    }
  }
  return nullptr;
}

CSubtypeItemData::CSubtypeItemData(CDefaultContainer* row, std::string name) : CTableData(row, name) {
  addint(this, "Subtype", 0);
  addtext(this, "SuntypeName", "");
  SetKeyName(name);
}

CSubtypeItem::CSubtypeItem(CDefaultContainer* table, std::string name) : CTableData(table, name) {
  addint(this, "SubtypeCount", 0);
  SetKeyName(name);
}

CSubtypeItemData* CSubtypeItem::AddSubtype(const std::string& name, int32_t number, const std::string& subtypename) {
  CSubtypeItemData* entry = Add(new CSubtypeItemData(this, name));
  entry->SetNumber("Subtype", number);
  entry->SetText("SuntypeName", subtypename);
  SetNumber("SubtypeCount", GetInt("SubtypeCount") + 1);
  SetModified(true);
  return entry;
}

void CSubtypeItem::PrepareForLoading() {
  const int32_t count = GetInt("SubtypeCount");
  // A damaged count makes no more entries than a catalogue can hold.
  for (int32_t k = 0; k < count && k < 10000; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "SubtypeNum%d", k);
    bool held = false;
    for (CDefault* child : children_)
      if (dynamic_cast<CSubtypeItemData*>(child) != nullptr && child->GetKeyName() == name) held = true;
    if (!held) Add(new CSubtypeItemData(this, name));
  }
}

bool CSubtypeItem::AfterValuesRead() {
  const size_t before = Count();
  PrepareForLoading();
  return Count() != before;
}

std::string CSubtypeItem::SubtypeName(int32_t number) const {
  for (CDefault* child : children_)
    if (auto* entry = dynamic_cast<CSubtypeItemData*>(child))
      if (entry->GetInt("Subtype") == number) return entry->GetText("SuntypeName");
  return std::string();
}

bool CSubtypeItem::HasSubtype(int32_t number) const {
  for (CDefault* child : children_)
    if (auto* entry = dynamic_cast<CSubtypeItemData*>(child))
      if (entry->GetInt("Subtype") == number) return true;
  return false;
}

CTLibFnctsTableItem::CTLibFnctsTableItem(CDefaultContainer* table, std::string name) : CTableData(table, name) {
  addtext(this, "CmdFile", "");
  SetKeyName(name);
}

CTLibFnctsTable::CTLibFnctsTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CSubtypeCatalog::CSubtypeCatalog(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
