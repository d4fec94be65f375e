// "其它...": the rule type to use next chosen from the special rules of the
// catalogue, or from the program's rule types, with the pointage it takes.
// A design remembers the last choice of either tree for the next opening.
#pragma once

#include <memory>
#include <string>

#include "platform/qt/dialog.h"
#include "ui/controls/linetypetree.h"

class CKMView;
class CSpecialRuleTable;
namespace qb::desk {
class ComboBox;
}

class CSetLineTypeDlg : public qb::desk::Dialog {
 public:
  static constexpr uint32_t kTemplate = 744;
  static constexpr uint32_t kRuleTypeTree = 1695;
  static constexpr uint32_t kSpecialRuleTree = 2583;
  static constexpr uint32_t kPointageCombo = 2586;
  // The view may be null.
  explicit CSetLineTypeDlg(CKMView* view);
  ~CSetLineTypeDlg() override;
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

  // A rule type chosen: its number becomes the text; a type without
  // pointage shows 0, fixed.
  void OnRuleTypeSelected();
  // A special rule chosen: its name becomes the text; a catalogue row
  // brings its pointage (fixed) and subtype.
  void OnSpecialRuleSelected();
  // The pointage typed or picked: false (focus back, text selected) when
  // it is refused.
  bool OnPointageEntered(bool fromlist);

  int Pointage() const { return pointage_; }
  int Subtype() const { return subtype_; }
  // A rule type's number in decimal, or a special rule's name; empty when
  // nothing was chosen.
  const std::string& Text() const { return text_; }
  CLineTypeTreeCtrl& RuleTypes() { return ruletypes_; }
  CLineTypeTreeCtrl& SpecialRules() { return specialrules_; }
  qb::desk::ComboBox* PointageCombo() const;
  // Tests fill the table themselves.
  bool loadtable = true;
  CSpecialRuleTable* Table() const { return table_.get(); }

 private:
  CKMView* view_;
  int pointage_ = 2;
  int subtype_ = -1;
  std::string text_;
  std::unique_ptr<CSpecialRuleTable> table_;
  CLineTypeTreeCtrl ruletypes_, specialrules_;
};

// The pointage of the list's text ("1.5" is 255): false with the refusal
// shown over the owner ("请输入一个整数" or the range, "点数错误").
bool ParsePointageText(const std::string& text, qb::windowid owner, int* pointage);
// The same for the selected entry; false silently without one.
bool ParsePointageSelection(qb::desk::ComboBox* combo, qb::windowid owner, int* pointage);
