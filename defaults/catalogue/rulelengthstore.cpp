#include "defaults/catalogue/rulelengthstore.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/roots.h"

namespace {

CRuleLengthDlgSetting* treesetting(CPlenorCADUserDefaults* tree) {
  CDefaultContainer* design = tree->At<CDefaultContainer>(1);
  return design != nullptr ? design->At<CRuleLengthDlgSetting>(13) : nullptr;
}

void copyvalues(const CRuleLengthDlgSetting* from, CRuleLengthDlgSetting* to) {
  for (const CDefault* d : const_cast<CRuleLengthDlgSetting*>(from)->Children()) {
    const auto* value = dynamic_cast<const CCADDefault*>(d);
    if (value == nullptr) continue;
    CCADDefault* into = to->Find(value->GetName());
    if (into == nullptr) continue;
    into->SetCurrentWord(value->CurrentWord());
    into->SetText(value->GetText());
    into->SetList(value->List());
  }
}

}  // namespace

bool CopyRuleLengthSetting(const CRuleLengthDlgSetting* setting, CPlenorCADUserDefaults* tree) {
  if (setting == nullptr || tree == nullptr) return false;
  CRuleLengthDlgSetting* target = treesetting(tree);
  if (target == nullptr) return false;
  copyvalues(setting, target);
  target->SetLoaded(setting->IsLoaded());
  tree->At<CDefaultContainer>(1)->SetModified(true);
  target->SetModified(true);
  target->SetSavePending(true);
  return true;
}

bool StoreRuleLengthSetting(const CRuleLengthDlgSetting* setting) {
  if (setting == nullptr) return false;
  // Runs while the dialog goes: whatever fails on the way writes nothing
  // and must not end the program.
  try {
    auto tree = std::make_unique<CPlenorCADUserDefaults>(nullptr, "");
    std::string path;
    if (CDefaultContainer::GetDefaultsFilePath(path, kDefaultsUser) != 0 || path.empty()) return false;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && tree->Load(kDefaultsUser, 1) != 0) return false;
    if (!CopyRuleLengthSetting(setting, tree.get())) return false;
    tree->SetModified(true);
    return tree->ExportRegFile(path, kDefaultsUser) == 0;
  } catch (...) {
    return false;
  }
}

bool ReadStoredRuleLengthSetting(CRuleLengthDlgSetting* setting) {
  if (setting == nullptr) return false;
  try {
    std::string path;
    if (CDefaultContainer::GetDefaultsFilePath(path, kDefaultsUser) != 0 || path.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    auto tree = std::make_unique<CPlenorCADUserDefaults>(nullptr, "");
    if (tree->ImportFile(path) != 0) return false;
    // Only a file that holds the group says where the window was.
    const CRuleLengthDlgSetting* stored = treesetting(tree.get());
    if (stored == nullptr || !stored->IsModified()) return false;
    copyvalues(stored, setting);
    return true;
  } catch (...) {
    return false;
  }
}
