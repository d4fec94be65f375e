// The geometry page of the selection sheet: the rule type, pointage and
// subtype of the selected lines, each change one command on the selection
// in its own undo step.
#pragma once

#include <string>
#include <vector>

#include "iface/selectionrecords.h"
#include "ui/props/guipropsheet.h"

// "lev 0 lines bezier to type %d" with the pointage part and the class
// parts: " bridge 0" for a type of no rule class, " nickwidth 0" for any
// type that is no cutting or creasing rule; bnumdef adds " BNUMDEF".
std::string RuleTypeCommand(int newtype, int newclass, const std::string& pointage, bool bnumdef);
// A typed pointage: "1.5" or a whole number from 0 to 250. 0 when good,
// else the string of the refusal (21961 not a whole number, 21873 out of
// range).
uint32_t CheckPointageText(const std::string& text);

class CGeomPage : public CGuiPropPage {
 public:
  explicit CGeomPage(CGuiPropSheet* sheet) : CGuiPropPage(262, sheet) {}
  int Kind() const override { return 1; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  bool ValidateAndApply() override;

  void SetProperties(const zitemproperties* record);
  // A rule type chosen in the list (its code): applied with the pointage
  // its lines take.
  void OnTypeChosen(int code);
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

 private:
  void FillTypes();
  void SelectTypeInList(int type);
  void RefreshAfterChange(class CKMPlotHint* hint, bool closeundo);
  std::vector<int> codes_;
  zitemproperties record_{};
  int currenttype_ = -1;
  int currentsubtype_ = -1;
  bool firstchange_ = true;
  std::string pointagetext_;
  std::string pointageedit_;
};
