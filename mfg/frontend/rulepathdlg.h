// Making the rule path layer of a layout: the rules of its die (or of the
// selection) mapped, one row per distinct rule, to the special rules that
// name the path types their paths are bent as, then handed to the core with
// the rule path parameters.
#pragma once

#include <string>
#include <vector>

#include "core/mfg/rulepathmake.h"
#include "platform/qt/dialog.h"

class CMfgView;

// One rule of the die and the path types chosen for it (indexes into the
// dialog's path types).
struct RulePathMapRow {
  zruletypedata rule{};
  std::string label;  // what the list shows of the rule
  int primary = 0;
  int alternate = 0;
  float angle = 45.0f;  // degrees from the horizontal where the alternate type starts
};

class CRulePathMapDlg : public qb::desk::Dialog {
 public:
  // Path types are display texts; a row's indexes must lie among them.
  CRulePathMapDlg(std::vector<std::string> pathtypes, std::vector<RulePathMapRow> rows, bool alternate);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int DoModal() { return domodal(nullptr); }

  // The row the controls below the list show and edit.
  int CurrentRow() const { return current_; }
  // The list's line of a row: the rule, then its two path types.
  std::string RowText(size_t row) const;

  std::vector<RulePathMapRow> rows;
  bool alternate = false;

 private:
  void show(int row);
  // The controls' choices into the current row; false (and told) when the
  // angle is no number from 0 to 90.
  bool store(bool strict);
  void relist();
  std::vector<std::string> types_;
  int current_ = -1;
};

// The view command: the rules and path types of the layout, the dialog,
// then the layer made and the views brought up to date.
void MakeRulePathLayer(CMfgView* view);
