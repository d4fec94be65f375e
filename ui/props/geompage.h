// The geometry page of the selection sheet: the rule type, pointage and
// subtype of the selected lines, each change one command on the selection
// in its own undo step.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "iface/selectionrecords.h"
#include "ui/controls/linetypesetlist.h"
#include "ui/controls/subtypecombo.h"
#include "ui/props/guipropsheet.h"

// "lev 0 lines bezier to type %d" with the pointage part and the class
// parts: " bridge 0" for a type of no rule class, " nickwidth 0" for any
// type that is no cutting or creasing rule; bnumdef adds " BNUMDEF".
std::string RuleTypeCommand(int newtype, int newclass, const std::string& pointage, bool bnumdef);
// A typed pointage: "1.5" or a whole number from 0 to 250. 0 when good,
// else the string of the refusal (21961 not a whole number, 21873 out of
// range).
uint32_t CheckPointageText(const std::string& text);

class CSpecialRuleBase;
class CSpecialRuleTable;
class CSpecialRuleTableItem;
class CRuleManufacturingPage;

class CGeomPage : public CGuiPropPage {
 public:
  explicit CGeomPage(CGuiPropSheet* sheet);
  ~CGeomPage() override;
  int Kind() const override { return 1; }
  void OnSetActive() override {
    KeepRightOfMargin();
    CGuiPropPage::OnSetActive();
  }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  bool ValidateAndApply() override;
  bool OnKillActive() override;
  // The stage bar shows the rule types and the selection's type again.
  void OnSheetHidden() override;

  void SetProperties(const zitemproperties* record);
  // A rule type chosen in the list (its code): applied with the pointage
  // its lines take.
  void OnTypeChosen(int code);
  // An entry of the list chosen: an ordinary type as above, a special rule
  // of the design by its name, a rule of the special-rule table defined in
  // the design first. False when nothing was applied.
  bool OnListChoice(int index);
  // The codes of the list's entries (-1: a rule of the table not yet in the
  // design).
  const std::vector<int>& ListCodes() const { return codes_; }
  // The code of the list's last entry, "其它...", which offers the other
  // rule types in their dialog.
  static constexpr int kMoreTypes = -2;
  // The other rule types' dialog: its choice found or added in the list
  // (before "其它...") and applied with the pointage it gives. False on
  // Cancel or an empty choice.
  bool ChooseOtherType();
  // The subtype combo's value applied when it differs from the current.
  bool OnSubtypeChange();
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  CSubtypeComboBox& SubtypeCombo() { return subtype_; }
  CLineTypeSetListBox& TypeList() { return types_; }
  // The type change of the selection; false when nothing ran.
  bool ApplyRuleType(int newtype, bool refreshviews, const std::string& logtext, std::string pointage);
  // The pointage combo's text applied to the selection; false when refused.
  bool ApplyPointageText();
  // The text as if typed into the pointage combo.
  void SetPointageEdit(const std::string& text);
  bool ApplySubtype(int subtype);
  // Runs the command on each portion of the view's selection ("cha " and
  // the portion); one more counted change when every portion ran.
  bool RunSelectionCommand(const std::string& command, const std::string& logtext, bool beginundo);

  int CurrentType() const { return currenttype_ >= 0 ? currenttype_ : record_.ruletype; }
  const std::string& PointageText() const { return pointagetext_; }

  // Special rules (codes 41 to 79). The sheet's special-rule pages for a
  // type and its name (the type's own name when empty): its manufacturing
  // page always, its parameter page for a kind with parameters; none when
  // the rule is found neither in the design nor in the special-rule table.
  void ShowSpecialRulePages(int type, std::string name);
  // A named special rule applied to the selection: one of the special-rule
  // table with its pointage and subtype (with create defined in the design
  // first under the code the core gives it, which is the result), else one
  // the design knows by that name, else the type given when it is a
  // special rule. -1 when no new code was made.
  int ApplySpecialRuleByName(const std::string& name, bool create, int type, int pointage);
  // After a type change: the pages of the type chosen in the list.
  void UpdateSpecialRulePages();
  void RemoveSpecialRulePages();
  // A special rule's parameters or manufacturing fields changed: after
  // the user agreed (the change for every line of the rule or a new rule
  // under a new name, asked once while the same items stay selected), the
  // definition is logged with the type change of the selection. name is
  // the rule's and takes a new one. False when declined or refused.
  bool ApplyRuleDefinition(CSpecialRuleBase* parameters, std::string* name, int basekind, bool mainsizechanged);
  bool ConfirmDefinitionChange(std::string* name, bool mainsizechanged, bool showhint);
  // After a definition changed: the list shows the new rule.
  void AfterDefinitionChange();
  // Saving under a new name asks the name whatever was answered before.
  void SetForceNewName(bool on) { forcenewname_ = on; }
  // Loaded from the installation's and the user's files on first use.
  CSpecialRuleTable* SpecialRuleTable();
  // The item shown for a special rule: kept while the base kind stays.
  CSpecialRuleTableItem* SpecialRuleItem(int kind, const std::string& name);
  CRuleManufacturingPage* ManufacturingPage() const { return mfgpage_; }
  // The display names of the special rules the design uses, then of the
  // design's recent rule types not among them.
  std::vector<std::string> SpecialRuleNamesInUse();
  // The code of a special rule the design's items use, by its shown name.
  bool SpecialRuleCodeInUse(const std::string& name, int* code);
  int ReuseCode() const { return reusecode_; }
  // Selects the entry of exactly the type's display text (the name given,
  // else the type's name, else "类型 n"); none when the list lacks it.
  void SelectTypeInList(int type, const std::string& name);
  const std::string& NewRuleName() const { return newrulename_; }

 private:
  bool takelistchoice(int index);
  void afterlistchoice();
  void FillTypes();
  // The page's codes again from the list's entries.
  void SyncCodes();
  void RefreshAfterChange(class CKMPlotHint* hint, bool closeundo);
  std::vector<int> codes_;
  zitemproperties record_{};
  int currenttype_ = -1;
  int currentsubtype_ = -1;
  bool firstchange_ = true;
  // The user declined the layer warning for the choice in hand.
  bool warningdeclined_ = false;
  std::string pointagetext_;
  std::string pointageedit_;
  // The answers of the special-rule questions, kept for the selection
  // they were given for.
  std::string newrulename_;
  int reusecode_ = -1;
  std::string answeredchange_, answeredname_;
  bool forcenewname_ = false;
  std::string wsname_;
  std::unique_ptr<CSpecialRuleTable> table_;
  std::unique_ptr<CSpecialRuleTableItem> item_;
  CRuleManufacturingPage* mfgpage_ = nullptr;
  CSubtypeComboBox subtype_;
  CLineTypeSetListBox types_;
};
