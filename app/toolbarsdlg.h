// The tool bars dialog: the bars of the current stage in a check list,
// each change shown at once through the main frame.
#pragma once

#include <vector>

#include "platform/qt/dialog.h"
#include "ui/common/controls/iconchecklist.h"

class CKMView;

// The bar families the stages sort bars by.
bool IsThreeDToolBar(int id);
bool IsMfgToolBar(int id);
bool IsDesignerToolBar(int id);

class CDesToolbarsDlg : public qb::desk::Dialog {
 public:
  explicit CDesToolbarsDlg(CKMView* view) : Dialog(356), view_(view) {}
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }
  virtual std::vector<int> Bars() const { return {25401, 25415, 25402, 25403, 25404, 25407}; }
  virtual int GetToolbarsCommand() const { return 27712; }
  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void onok() override;
  void oncancel() override;
  // The item's check; setting it shows or hides its bar.
  bool IsChecked(int index) const;
  void SetChecked(int index, bool on);
  int Count() const;
  std::string ItemText(int index) const;
  void OnAllOn() { setall(true); }
  void OnAllOff() { setall(false); }
  // A check changed by the user.
  void OnItemChanged(int index);
  CIconCheckList& List() { return list_; }
  // The list grows to hold every bar and a line more, the buttons and the
  // dialog with it, as far as 20 pixels above the work area's bottom.
  void FitList();

 private:
  void setall(bool on);
  CKMView* view_;
  // Each bar a line: its colour, its name and whether it is shown; a click
  // on the cell or the space bar switches it.
  CIconCheckList list_;
};

class C3DToolbarsDlg : public CDesToolbarsDlg {
 public:
  using CDesToolbarsDlg::CDesToolbarsDlg;
  std::vector<int> Bars() const override { return {25435, 25411, 25412, 25433, 25437}; }
};
