// The selection sheet's page of a special rule's parameters: the panel of
// the rule's base kind, each accepted change defining the rule again for
// the selected lines through the geometry page, and a button that saves
// the rule under a new name.
#pragma once

#include <memory>
#include <vector>

#include "ui/props/guipropsheet.h"

class CKMView;
class CSpecialRuleBase;
class CSpecialRuleCtrlDlg;
class CSpecialRuleTableItem;

class CSpecialRuleAttributesPage : public CGuiPropPage {
 public:
  static constexpr uint32_t kRenameButton = 5590;
  CSpecialRuleAttributesPage(CGuiPropSheet* sheet, CSpecialRuleTableItem* item);
  ~CSpecialRuleAttributesPage() override;
  int Kind() const override { return 13; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  void OnSetActive() override;
  bool ValidateAndApply() override;

  void SetViewAndItem(CKMView* view, CSpecialRuleTableItem* item);
  void RebuildEditor();
  void ReleaseEditor();
  // A committed change of the panel; false when the geometry page refused
  // it (the panel then shows the item's values again).
  bool ApplyChange(bool mainsizechanged);
  bool ValidateParameters();
  // Passed to the numeric entries of the panel (with a geometry page).
  void SetEditFlag(int flag);
  void RenameRule();
  void PlaceRenameButton();
  CSpecialRuleBase* GetEditor() const { return editor_.get(); }
  CSpecialRuleCtrlDlg* Panel() const { return panel_.get(); }
  CSpecialRuleTableItem* Item() const { return item_; }

 private:
  CSpecialRuleTableItem* item_;
  CKMView* view_ = nullptr;
  std::unique_ptr<CSpecialRuleBase> editor_;
  std::unique_ptr<CSpecialRuleCtrlDlg> panel_;
  // A change runs from inside the panel: a panel replaced meanwhile (the
  // sheet refilled by the change) is hidden and kept until it returned.
  bool applying_ = false;
  std::vector<std::unique_ptr<CSpecialRuleBase>> retirededitors_;
  std::vector<std::unique_ptr<CSpecialRuleCtrlDlg>> retiredpanels_;
  void freeretired();
};
