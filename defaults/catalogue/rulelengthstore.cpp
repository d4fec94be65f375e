#include "defaults/catalogue/rulelengthstore.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/roots.h"

bool CopyRuleLengthSetting(const CRuleLengthDlgSetting* setting, CPlenorCADUserDefaults* tree) {
  if (setting == nullptr || tree == nullptr) return false;
  CDefaultContainer* design = tree->At<CDefaultContainer>(1);
  CRuleLengthDlgSetting* target = design != nullptr ? design->At<CRuleLengthDlgSetting>(13) : nullptr;
  if (target == nullptr) return false;
  for (const CDefault* d : const_cast<CRuleLengthDlgSetting*>(setting)->Children()) {
    const auto* value = dynamic_cast<const CCADDefault*>(d);
    if (value == nullptr) continue;
    CCADDefault* into = target->Find(value->GetName());
    if (into == nullptr) continue;
    into->SetCurrentWord(value->CurrentWord());
    into->SetText(value->GetText());
    into->SetList(value->List());
  }
  design->SetModified(true);
  target->SetModified(true);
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
