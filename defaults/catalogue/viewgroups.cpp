#include "defaults/catalogue/viewgroups.h"

using namespace qbdef;

namespace {
zarrowprops* garrows = nullptr;
}  // namespace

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

int C3DPreviewDlgSetting::AddPage(void* sheet, int flag) {
  for (CDefault* child : children_)
    if (CLengthDefault* length = dynamic_cast<CLengthDefault*>(child)) length->SetDisplayAsLength(0);
  return CDefaultData::AddPage(sheet, flag);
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
  addlength(this, "Size", size);
  addlength(this, "Thickness", size);
  addint(this, "HeadType", 1);
  CArrowDefaults::ReadAppSettings();
}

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

C3DShortcutTable::C3DShortcutTable(CDefaultContainer* parent, std::string keyname)
    : CShortcutTable(parent, std::move(keyname), "") {
  GetLabel();
  SetKeyName("3D Shortcuts");
  SetSetFlag(1);
  modified_ = 1;
  loaded_ = 1;
}
