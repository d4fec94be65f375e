// The side and the flute or grain of an imported design that lacks them.
#pragma once

#include "platform/qt/dialog.h"

class CKMView;

// "导入 ": side index 0 inside, 1 outside; grain index 0 vertical, 1
// horizontal.
class CImportSideGrainDlg : public qb::desk::Dialog {
 public:
  CImportSideGrainDlg(int grain, int side, qb::desk::Window* parent = nullptr)
      : Dialog(473), grain(grain), side(side), parent_(parent) {}
  int DoModal() { return domodal(parent_); }
  bool oninitdialog() override;
  void onok() override;
  int grain, side;

 private:
  qb::desk::Window* parent_;
};

// Asks for the view's design (grain vertical and side outside first) and,
// on OK, sets them through the view's geometry manager; false when
// cancelled or without a view.
bool AskImportSideGrain(CKMView* view);
