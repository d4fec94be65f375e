/*
 * Implements the catalogues of styles, subtypes and text library functions. A style row takes its
 * kind and workspace from a source or file name, and later gives back the paths to use; style
 * tables search their rows and folders recursively. A subtype row keeps a count next to its
 * numbered child entries, and loading relies on that count to create entries before they are
 * filled. Overwriting a subtype row may first ask the user through one question callback shared by
 * the whole program.
 */
#include "defaults/catalogue/catalogtables.h"

#include <cstdio>

#include "platform/base/resources.h"

using namespace qbdef;

namespace {

// Changes only the letters a to z, whatever the locale; other bytes, accented letters included,
// stay as they are and so must match exactly in the searches below.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

CatalogQuestion& catalogquestion() {
  // A local static is built on first use, so a question can be set even while other static objects
  // are being constructed.
  static CatalogQuestion ask;
  return ask;
}

bool askuser(uint32_t textid, const std::string& name) {
  const CatalogQuestion& ask = catalogquestion();
  if (!ask) return false;
  std::string text(qb::res::string(textid));
  // Only the first "%1" is replaced; a text without one is shown as it is.
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, name);
  return ask(std::string(qb::res::string(22101)), text);
}

void copyvalues(const CDefaultContainer& from, CDefaultContainer* to) {
  // Pairs values by position, not by key, so both containers must add theirs in the same order.
  // Surplus positions on either side are left alone, and so are children that are not values.
  for (size_t v = 0; v < to->Count() && v < from.Count(); ++v) {
    CCADDefault* into = to->At<CCADDefault>(v);
    const CCADDefault* value = from.At<CCADDefault>(v);
    if (into == nullptr || value == nullptr) continue;
    into->SetCurrentWord(value->CurrentWord());
    into->SetText(value->GetText());
    into->SetList(value->List());
  }
}

}  // namespace

void SetCatalogQuestion(CatalogQuestion ask) { catalogquestion() = std::move(ask); }

CStyleCatalogItem::CStyleCatalogItem(CDefaultContainer* table, std::string name) : CTableData(table, name) {
  addint(this, "Type", 2);
  addtext(this, "Workspace", "");
  addtext(this, "KorvidSetupFile", "");
  addtext(this, "KorvidDocPlotCmd", "");
  addtext(this, "Directory", "");
  addtext(this, "Resource", "");
  SetKeyName(name);
}

// The default Type, 2, falls to the last case and gets image 6.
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
  // For example, stdmenu'abc' becomes STDMENU'ABC', a standard menu with workspace ABCW, while
  // lib'box' becomes a workspace style named BOX. Without quotes the whole upper-cased name is
  // used.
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

CStylePaths CStyleCatalogItem::ResolvePaths(const std::string& folder) const {
  CStylePaths out;
  out.type = GetInt("Type");
  // Only the returned copy is changed; the row keeps its kind 0 or 1.
  if (out.type == 0 || out.type == 1) out.type = STYLE_STANDARDMENU;
  out.workspace = GetText("Workspace");
  const std::string own = GetText("Directory");
  out.folder = own.empty() ? folder : own;
  out.resource = GetText("Resource");
  if (out.type == STYLE_WORKSPACE) {
    out.setupfile = GetText("KorvidSetupFile");
    out.plotcommand = GetText("KorvidDocPlotCmd");
  }
  return out;
}

void CStyleCatalogItem::TakeFromFile(const std::string& path, const std::string& resource) {
  const size_t cut = path.find_last_of("/\\");
  // Only the part after the last slash is examined, so a folder whose name contains STDMENU or a
  // quote can't affect the kind or the workspace.
  TakeFromSource(cut == std::string::npos ? path : path.substr(cut + 1));
  SetText("Directory", cut == std::string::npos ? std::string() : path.substr(0, cut));
  SetText("Resource", resource);
}

CStyleCatalogTable::CStyleCatalogTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CStyleCatalogItem* CStyleCatalogTable::FindByWorkspace(const std::string& workspace) const {
  const std::string want = upper(workspace);
  // A folder is searched at its place among the children, so a match inside an earlier folder wins
  // over a later row of this table.
  for (CDefault* child : children_) {
    if (auto* row = dynamic_cast<CStyleCatalogItem*>(child)) {
      if (upper(row->GetText("Workspace")) == want) return row;
    } else if (auto* folder = dynamic_cast<CStyleCatalogTable*>(child)) {
      if (CStyleCatalogItem* found = folder->FindByWorkspace(workspace)) return found;
    }
  }
  return nullptr;
}

CStyleCatalogItem* CStyleCatalogTable::FindByPath(const std::string& path) const {
  const size_t cut = path.find_first_of("/\\");
  const std::string head = upper(path.substr(0, cut));
  // An empty part, from a leading or doubled slash, is skipped; an empty path or one ending in a
  // slash finds nothing.
  if (head.empty()) return cut == std::string::npos ? nullptr : FindByPath(path.substr(cut + 1));
  for (CDefault* child : children_) {
    if (upper(child->GetKeyName()) != head) continue;
    // The last part matches rows only and earlier parts folders only, so a row and a folder may
    // share a name. For "Folder\\Style", the head FOLDER selects the folder, which then looks for
    // "Style". If that fails, a later folder of the same name is tried.
    if (cut == std::string::npos) {
      if (auto* row = dynamic_cast<CStyleCatalogItem*>(child)) return row;
    } else if (auto* folder = dynamic_cast<CStyleCatalogTable*>(child)) {
      if (CStyleCatalogItem* found = folder->FindByPath(path.substr(cut + 1))) return found;
    }
  }
  return nullptr;
}

CSubtypeItemData::CSubtypeItemData(CDefaultContainer* row, std::string name) : CTableData(row, name) {
  addint(this, "Subtype", 0);
  // AddSubtype and SubtypeName use this same key, so its spelling must change in all three or in
  // none.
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
  // The count must keep pace with the entries, since PrepareForLoading creates them from it. That
  // method recognises an entry only by a key of the form SubtypeNum<k>, counting from 0.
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
  // The count is known only once the values have been read. True means entries were added; a
  // repeat call with the same count finds them all present and returns false.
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

int CSubtypeItem::Assign(const CSubtypeItem& source, bool confirm) {
  if (&source == this) return 6;
  // The question is asked only for a modified row with confirm set. If no callback has been set,
  // the answer counts as "No" and the row is kept.
  if (confirm && IsModified() && !askuser(22719, GetKeyName())) return 7;
  // Runs backwards because erasing an element moves the later ones down. The count is not an
  // entry, so it stays.
  for (size_t k = children_.size(); k-- > 0;)
    if (dynamic_cast<CSubtypeItemData*>(children_[k]) != nullptr) children_.erase(k);
  // This brings over SubtypeCount as well, so the entries are added below with Add; AddSubtype
  // would count them a second time.
  copyvalues(source, this);
  for (CDefault* child : source.children_)
    if (auto* entry = dynamic_cast<const CSubtypeItemData*>(child))
      copyvalues(*entry, Add(new CSubtypeItemData(this, entry->GetKeyName())));
  // The containers above are marked too, up to the root, not just this row.
  for (CDefaultContainer* up = this; up != nullptr; up = up->GetParent()) up->SetModified(true);
  return 6;
}

CTLibFnctsTableItem::CTLibFnctsTableItem(CDefaultContainer* table, std::string name) : CTableData(table, name) {
  addtext(this, "CmdFile", "");
  SetKeyName(name);
}

CTLibFnctsTable::CTLibFnctsTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CSubtypeCatalog::CSubtypeCatalog(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
