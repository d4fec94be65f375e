/*
 * Fills the window, saving, arrow and shortcut groups with their values and moves arrow settings
 * between the tree and the application's record. The arrow group reads that record on construction
 * and later exchanges it through ReadAppSettings and WriteAppSettings, both of which do nothing
 * while no record is set. Shortcut rows are looked up by trimmed name and command id, and
 * SetShortcut adds a row when the pair is new.
 */
#include "defaults/catalogue/viewgroups.h"

#include "defaults/catalogue/designgroups.h"
#include "platform/base/resources.h"

using namespace qbdef;

namespace {
zarrowprops* garrows = nullptr;
}  // namespace

// The record is borrowed, not copied: the caller must pass null before it goes away, or the arrow
// groups would use a dead pointer.
void SetAppArrowSettings(zarrowprops* settings) { garrows = settings; }
zarrowprops* AppArrowSettings() { return garrows; }

C3DPreviewDlgSetting::C3DPreviewDlgSetting(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "DlgVisible", 0);
  addint(this, "DlgPosX", 0);
  // The stored name of the y position is spelled so.
  addint(this, "DlgPoxY", 0);
  addint(this, "DlgSizeX", 0);
  addint(this, "DlgSizeY", 0);
}

int C3DPreviewDlgSetting::AddPropertyPages(MDefaultsSheet* sheet, bool editable) {
  for (CDefault* child : children_)
    if (CLengthDefault* length = dynamic_cast<CLengthDefault*>(child)) length->SetDisplayAsLength(0);
  return CDefaultData::AddPropertyPages(sheet, editable);
}

CAutoSaveOptions::CAutoSaveOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "AutoSaveInterval", 5);
  addbool(this, "AutoSaveOn", 1);
}

CArrowDefaults::CArrowDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // 0.2 inch, as twenty hundredths of an inch.
  const float size = static_cast<float>(static_cast<double>(0.254f) * 20.0);
  // Works out to 5.08 mm for both size and thickness.
  addlength(this, "Size", size);
  addlength(this, "Thickness", size);
  addint(this, "HeadType", 1);
  // The setters change current values alone, so Reset still goes back to 5.08 mm and head type 1.
  CArrowDefaults::ReadAppSettings();
}

// Values are reached by position: 0 size, 1 thickness, 2 head type. The constructor must keep
// adding them in that order.
void CArrowDefaults::ReadAppSettings() {
  if (garrows == nullptr) return;
  At<CCADDefault>(0)->SetFloat(garrows->size);
  At<CCADDefault>(1)->SetFloat(garrows->thick);
  At<CCADDefault>(2)->SetInt(garrows->head);
}

void CArrowDefaults::WriteAppSettings() {
  if (garrows == nullptr) return;
  garrows->size = At<CCADDefault>(0)->GetFloat();
  garrows->thick = At<CCADDefault>(1)->GetFloat();
  garrows->head = At<CCADDefault>(2)->GetInt();
}

CShortcutItem::CShortcutItem(CDefaultContainer* table, std::string name) : CTableData(table, std::move(name)) {
  addint(this, "VirtKey", 0);
  addint(this, "ShortCut", 0);
  addint(this, "CommandID", 0);
}

namespace {

// Strips blanks and tabs at both ends. For " Open\t" the first kept index is 1 and the last 4, so
// four characters are taken; a text of blanks alone gives an empty one.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The outputs are cleared before the search, so they hold 0 when no row matches. Names compare
// with case here, unlike in FindRow.
int CShortcutTable::GetShortcut(const std::string& name, int32_t id, uint8_t* flags, uint16_t* key) const {
  const std::string wanted = trimmed(name);
  if (flags != nullptr) *flags = 0;
  if (key != nullptr) *key = 0;
  const CDefaultContainer* found = nullptr;
  for (size_t k = 0; k < Count(); ++k) {
    const auto* row = At<CShortcutItem>(k);
    if (row == nullptr || row->GetKeyName() != wanted) continue;
    // Each row of the name replaces the one before until the command matches. With rows for
    // commands 5 and 7, asking for 5 stops at the first, while asking for 9 ends on the row of 7.
    found = row;
    if (row->GetInt("CommandID") == id) break;
  }
  if (found == nullptr) return -1;
  if (flags != nullptr) *flags = static_cast<uint8_t>(found->GetInt("VirtKey"));
  if (key != nullptr) *key = static_cast<uint16_t>(found->GetInt("ShortCut"));
  return 0;
}

void CShortcutTable::SetShortcut(const std::string& name, int32_t id, uint8_t flags, uint16_t key) {
  const std::string wanted = trimmed(name);
  CDefaultContainer* row = nullptr;
  // Name and command must both match here, so a row with the same name but another command is left
  // alone and a new row is added.
  for (size_t k = 0; k < Count() && row == nullptr; ++k) {
    auto* r = At<CShortcutItem>(k);
    if (r != nullptr && r->GetKeyName() == wanted && r->GetInt("CommandID") == id) row = r;
  }
  if (row == nullptr) row = AddRow(wanted);
  if (row == nullptr) return;
  row->SetNumber("ShortCut", key);
  row->SetNumber("VirtKey", flags);
  row->SetNumber("CommandID", id);
  row->SetModified();
}

C3DShortcutTable::C3DShortcutTable(CDefaultContainer* parent, std::string keyname)
    : CShortcutTable(parent, std::move(keyname), "") {
  // The label is the table's own even when a name is passed, which the
  // container would otherwise have taken as the label text.
  SetLabelText(std::string(qb::res::string(GetLabelId())));
  SetKeyName("3D Shortcuts");
  SetSetFlag(1);
  // Set directly, so the mark does not climb to the parent groups as it would through SetModified.
  modified_ = 1;
  loaded_ = 1;
}

CMfgShortcutTable::CMfgShortcutTable(CDefaultContainer* parent, std::string keyname)
    : CShortcutTable(parent, std::move(keyname), "") {
  // The label is the table's own even when a name is passed, which the
  // container would otherwise have taken as the label text.
  SetLabelText(std::string(qb::res::string(GetLabelId())));
  SetKeyName("Mfg Shortcuts");
  SetSetFlag(1);
  modified_ = 1;
  loaded_ = 1;
}

CShortcuts::CShortcuts(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CDesShortcutTable(this, ""));
  Add(new CMfgShortcutTable(this, ""));
  Add(new C3DShortcutTable(this, ""));
}

CShortcutsProfile::CShortcutsProfile(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  qbdef::addtext(this, "DesignShortcutsProfile", "");
  qbdef::addtext(this, "MfgShortcutsProfile", "");
  qbdef::addtext(this, "Shortcuts3DProfile", "");
}
