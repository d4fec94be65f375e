// The user's catalogue of special rule types: one row per rule with its
// type, lengths and the parameters of its rotary and burnt forms.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(CSpecialRuleRotaryParameters, CDefaultData, "Rotary", 24537)
QB_GROUP(CSpecialRuleBurnParameters, CDefaultData, "Burn", 24536)

// The special-rule pages find the rotary and burn groups and the type by
// position: first, second and third.
// A special rule row's own property sheet: the desktop makes it on the
// row's first edit; the row keeps it for later edits and deletes it.
class MSpecialRuleSheet {
 public:
  virtual ~MSpecialRuleSheet() = default;
  // Shown modally; 1 when the user confirmed, with the row's values
  // updated from the sheet, else 2.
  virtual int Run(void* parentwindow) = 0;
};
using SpecialRuleSheetMaker = MSpecialRuleSheet* (*)(CTableData* row);
void SetSpecialRuleSheetMaker(SpecialRuleSheetMaker maker);

class CSpecialRuleTableItem : public CTableData {
 public:
  CSpecialRuleTableItem(CTableDefaults* table, std::string name, int32_t type = 0);
  ~CSpecialRuleTableItem() override;
  const char* ClassName() const override { return "CSpecialRuleTableItem"; }
  // The row edited in its own sheet: 1 when confirmed (the row is then
  // marked modified), 2 when cancelled or no sheet can be made.
  int RunPropertySheet(void* parentwindow);
  MSpecialRuleSheet* GetPropertySheet() const { return sheet_; }
  // Its manufacturing page and, for a base kind with parameters, the page
  // of them; the pages' own captions stay on their tabs.
  int AddPropertyPages(MDefaultsSheet* sheet, bool editable) override;
  void SetPageCaptions(MDefaultsSheet* sheet) override { (void)sheet; }
  // Never read on its own: its table brought it, and a reading now would
  // put the file's values over the ones being edited.
  void EnsureLoaded() override {}

 private:
  MSpecialRuleSheet* sheet_ = nullptr;
};

// The type a special-rule row is made with for a rule of base kind `kind`:
// the kind itself for the kinds the table knows, else 0.
int32_t SpecialRuleKindCode(int32_t kind);

class CSpecialRuleTable : public CTableDefaults {
  QB_GROUP_NAMES(CSpecialRuleTable, "Special rule types", 22581)
  // The label text, or the table's fixed name while it has none.
  std::string GetDisplayName() override;
  CDefaultContainer* CreateSibling(const std::string& keyname) override;
  // The rule types are edited in their own panels, never in the options
  // sheet: opens nothing and answers 1738.
  int Edit(void* parentwindow) override;
  CTableData* CreateRow(const std::string& name) override { return new CSpecialRuleTableItem(this, name, 0); }
  // A new row of that type, not appended.
  CSpecialRuleTableItem* BuildRow(const std::string& name, int32_t type) {
    return new CSpecialRuleTableItem(this, name, type);
  }
};
