// The 3D preview window's place, the 3D window's shortcut table, automatic
// saving and the arrow property defaults.
#pragma once

#include "core/model/propdefaults.h"
#include "defaults/catalogue/group.h"

// The application's arrow property defaults (size and thickness in
// millimetres, head type), which the arrow group exchanges; the application
// hands its own record while it exists.
void SetAppArrowSettings(zarrowprops* settings);
zarrowprops* AppArrowSettings();

class C3DPreviewDlgSetting : public CDefaultData {
  QB_GROUP_NAMES(C3DPreviewDlgSetting, "C3D Preview", 18431)
  int AddPage(void* sheet, int flag) override;
};

class CAutoSaveOptions : public CDefaultData {
  QB_GROUP_NAMES(CAutoSaveOptions, "AutoSave Options", 24034)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

class CArrowDefaults : public CDefaultData {
  QB_GROUP_NAMES(CArrowDefaults, "Arrow", 22550)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};

// A table of keyboard shortcuts: its rows are made as it is loaded.
class CShortcutTable : public CTableDefaults {
 public:
  using CTableDefaults::CTableDefaults;
  const char* ClassName() const override { return "CShortcutTable"; }
  CTableData* CreateRow(const std::string& name) override { return new CTableData(this, name); }
};

class C3DShortcutTable : public CShortcutTable {
 public:
  explicit C3DShortcutTable(CDefaultContainer* parent = nullptr, std::string keyname = std::string());
  const char* ClassName() const override { return "C3DShortcutTable"; }
  std::string FixedKeyName() const override { return "3D Shortcuts"; }
  uint32_t GetLabelId() const override { return 22636; }
};
