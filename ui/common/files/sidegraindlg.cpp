#include "ui/common/files/sidegraindlg.h"

#include "app/cadview.h"
#include "app/geommgr.h"
#include "platform/base/winstyles.h"

bool CImportSideGrainDlg::oninitdialog() {
  checkdlgbutton(2474, side == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(2475, side == 1 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(2476, grain == 0 ? qb::kChecked : qb::kUnchecked);
  checkdlgbutton(2477, grain == 1 ? qb::kChecked : qb::kUnchecked);
  return true;
}

void CImportSideGrainDlg::onok() {
  side = isdlgbuttonchecked(2475) == qb::kChecked ? 1 : 0;
  grain = isdlgbuttonchecked(2477) == qb::kChecked ? 1 : 0;
  Dialog::onok();
}

bool AskImportSideGrain(CKMView* view) {
  if (view == nullptr) return false;
  CImportSideGrainDlg dialog(0, 1, view);
  if (dialog.DoModal() != qb::kAnswerOk) return false;
  CGeometryMgr* g = view->GetGeometryMgr();
  if (g == nullptr) return false;
  g->SetGrain(view->GetZDoc(), view->GetZView(), dialog.grain + 1, false, 0);
  g->SetSide(view->GetZDoc(), view->GetZView(), dialog.side == 0 ? 1 : -1, false);
  return true;
}
