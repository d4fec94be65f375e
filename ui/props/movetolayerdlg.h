// Moves the selected items of a design view to another layer, optionally
// showing that layer in the view.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"

class CKMView;

// A design rebuilt from its log loses the rebuild before the selected
// operation: save first (0), go on without saving (1), or give up (2).
class CDisResizeDlg : public qb::desk::Dialog {
 public:
  explicit CDisResizeDlg(qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  int Choice() const { return choice_; }
  void SetChoice(int choice);

 private:
  int choice_ = 2;
};

class CMoveToLayerSDDlg : public qb::desk::Dialog {
 public:
  explicit CMoveToLayerSDDlg(CKMView* view, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // The layers offered, in list order.
  const std::vector<int>& RowLayers() const { return rows_; }
  void SelectLayer(int layer);
  void ClickShowTarget();
  int ShowTargetLayer() const { return showtarget_; }
  const std::string& LineTypeText() const { return linetype_; }
  const std::string& ResultText() const { return result_; }

 private:
  int selectedlayer() const;
  void selectionchanged();

  CKMView* view_;
  std::string linetype_;
  std::string selection_;
  int showtarget_ = 1;
  std::string result_;
  std::vector<int> rows_;
  int current_ = 0;
};
