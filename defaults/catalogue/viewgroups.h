// The 3D preview window's place, the windows' shortcut tables, automatic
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
  int AddPropertyPages(MDefaultsSheet* sheet, bool editable) override;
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

// One keyboard shortcut, named by its command's menu text: the
// accelerator flags ("VirtKey": 1 virtual key, 4 Shift, 8 Ctrl, 16 Alt),
// the key code ("ShortCut") and the command ("CommandID").
class CShortcutItem : public CTableData {
 public:
  CShortcutItem(CDefaultContainer* table, std::string name);
  const char* ClassName() const override { return "CShortcutItem"; }
};

// A table of keyboard shortcuts: its rows are made as it is loaded.
class CShortcutTable : public CTableDefaults {
 public:
  using CTableDefaults::CTableDefaults;
  const char* ClassName() const override { return "CShortcutTable"; }
  CTableData* CreateRow(const std::string& name) override { return new CShortcutItem(this, name); }
  // Tables under a shortcut table are plain shortcut tables, whatever the
  // window kind of this one.
  CTableDefaults* CreateSubTable(const std::string& keyname) override {
    return new CShortcutTable(this, keyname, "");
  }
  // The row of that (trimmed) name whose command is id, else the last row
  // of that name: its flags (one byte) and key; -1 with both 0 when no
  // row has the name.
  int GetShortcut(const std::string& name, int32_t id, uint8_t* flags, uint16_t* key) const;
  // Stores flags and key in the row of that name and command, made when
  // there is none; the row is marked changed.
  void SetShortcut(const std::string& name, int32_t id, uint8_t flags, uint16_t key);
};

class C3DShortcutTable : public CShortcutTable {
 public:
  explicit C3DShortcutTable(CDefaultContainer* parent = nullptr, std::string keyname = std::string());
  const char* ClassName() const override { return "C3DShortcutTable"; }
  std::string FixedKeyName() const override { return "3D Shortcuts"; }
  uint32_t GetLabelId() const override { return 22636; }
};

// The manufacturing windows' keyboard shortcuts.
class CMfgShortcutTable : public CShortcutTable {
 public:
  explicit CMfgShortcutTable(CDefaultContainer* parent = nullptr, std::string keyname = std::string());
  const char* ClassName() const override { return "CMfgShortcutTable"; }
  std::string FixedKeyName() const override { return "Mfg Shortcuts"; }
  uint32_t GetLabelId() const override { return 22635; }
};

// The shortcut tables of the design, manufacturing and 3D windows.
class CShortcuts : public CDefaultSet {
  QB_GROUP_NAMES(CShortcuts, "Shortcuts", 24439)
};

// The shortcut profiles of the design, manufacturing and 3D windows, read
// by position; an empty name is the default profile.
class CShortcutsProfile : public CDefaultSet {
  QB_GROUP_NAMES(CShortcutsProfile, "Shortcuts Profile", 24439)
};
