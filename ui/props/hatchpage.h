// The selection sheet's hatch page and the manager that turns each change
// of the hatch values into one "LOOPHATCH" command on the selected
// hatches, and the construction-line page.
#pragma once

#include <string>
#include <vector>

#include "ui/props/guipropsheet.h"
#include "iface/selectionrecords.h"
#include "ui/props/hatchpropctrl.h"
#include "ui/props/hatchprops.h"

class CKMView;
class CHatchPage;

// A rule type by its name in the view's design: the rule types used lately,
// the plain codes 0 to 40 (unless plaincodes is false) and every rule type
// the design defines. False (code untouched) for a name it does not know.
bool RuleTypeCodeByName(CKMView* view, const std::string& name, int* code, bool plaincodes = true);

class CHatchItemPropMgr : public CHatchPropMgr {
 public:
  CHatchItemPropMgr() : CHatchPropMgr(nullptr) {}
  void Set(CKMView* view, CHatchPage* page) { view_ = view, hatchpage_ = page; }
  CKMView* GetView() const { return view_; }

  void OnPatternOptionChanged(int value) override;
  void OnNoHatchChanged(int off) override;
  void OnNameChanged(const std::string& text) override;
  void OnPatternFileChanged(const std::string& path) override;
  void OnBkOptionChanged(int value) override;
  void OnHatchTypeChanged(int value) override;
  void OnStrokeJoinChanged(int value) override;
  void OnStrokeCapChanged(int value) override;
  void OnStrokeColorChanged(int c, int m, int y, int k) override;
  void OnFillColorChanged(int c, int m, int y, int k) override;
  void OnWidthChanged(float millimetres) override;
  void OnAngleLineChanged(float degrees) override;
  void OnAngleCrossChanged(float degrees) override;
  void OnPointageChanged(int pointage) override;
  void OnSubTypeChanged(int subtype) override;
  void OnLineTypeChanged(const std::string& linetype) override;
  void OnStrokeWidthChanged(float points) override;
  void OnCrossHatchChanged(int value) override;
  void OnOutlineOffChanged(int off) override;
  void OnCustomChanged(int value) override;
  void OnScaleChanged(float scale) override;
  void OnUpdateDefaults(HatchProps* record, HatchProps* other) override;
  float EvalExpression(const std::string& text, int* error) override;
  std::string GetSpecialRuleName(int code) override;
  void OnCatalogEntryChosen(const HatchProps* record) override;

  // The command of the whole block ("" when none runs).
  std::string BuildLoopHatchCommand(const HatchSelProps& block);
  // The same for the hatches the reference names.
  std::string BuildLoopHatchCommand(const HatchSelProps& block, const std::string& reference);
  bool RunHatchCommand(const std::string& command);
  // The commands in one undo step; true when all ran.
  bool RunHatchCommands(const std::vector<std::string>& commands);
  std::string GetSelectionText();

 private:
  // The block changed from before: the command built and run. Hatches
  // that differ in anything get a command each, of their own values with
  // only what changed replaced, since the command rebuilds a hatch from
  // every value it is given.
  void send(const HatchSelProps& before);
  CKMView* view_ = nullptr;
  CHatchPage* hatchpage_ = nullptr;
};

class CHatchPage : public CGuiPropPage {
 public:
  explicit CHatchPage(CGuiPropSheet* sheet);
  int Kind() const override { return 3; }
  bool oninitdialog() override;
  void OnSetActive() override;
  void SetProperties(const HatchSelProps* block);
  HatchSelProps& Block() { return block_; }
  CHatchItemPropMgr& Manager() { return manager_; }
  CHatchPropCtrl& Control() { return control_; }
  // Each selected hatch with its own values, read again with the block.
  std::vector<zselhatch>& Hatches() { return hatches_; }
  // The unit factor of the sheet's view (millimetres per document unit).
  float UnitFactor() const;

 private:
  void readhatches();
  HatchSelProps block_{};
  std::vector<zselhatch> hatches_;
  CHatchItemPropMgr manager_;
  CHatchPropCtrl control_;
  qb::desk::Static message_;
};

// What changed from before to after, into target (its flags untouched);
// after's flags of what changed are set (every hatch now has it).
void ApplyHatchChanges(const HatchSelProps& before, HatchSelProps* after, HatchSelProps* target);
// Whether every value flag of the block is set.
bool HatchValuesShared(const HatchSelProps& block);

class CConlinePage : public CGuiPropPage {
 public:
  explicit CConlinePage(CGuiPropSheet* sheet) : CGuiPropPage(12119, sheet) {}
  int Kind() const override { return 14; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  void OnSetActive() override;
  // same: all selected construction lines have the type.
  void SetProperties(const bool* same, const int* type);
  // The type of the chosen entry for the selection; true when it ran.
  bool OnTypeChanged();
  bool Same() const { return same_; }
  int Type() const { return type_; }

 private:
  bool same_ = false;
  int type_ = 0;
};

// The type of the first selected construction line and whether all of
// them share it; false without construction lines.
bool ReadSelectedConlineType(CKMView* view, bool* same, int* type);
