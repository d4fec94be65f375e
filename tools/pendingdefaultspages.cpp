// A stand-in for the line-type label defaults page until its
// editor is built: it reads and writes its record only.
#include "app/kmapp.h"
#include "platform/base/resources.h"
#include "tools/defaultspages.h"

bool CPendingDefaultsPage::oninitdialog() {
  CPropertyDefaultsPage::oninitdialog();
  settext(title_);
  return true;
}

int CPendingDefaultsPage::ValidateAndApply() {
  valid = true;
  return 1;
}

void CPendingDefaultsPage::FillControls() {
  if (!exists()) return;
  valid = true;
  LoadSettings();
}

CLineTypeLabelDefPage::CLineTypeLabelDefPage() : CPendingDefaultsPage(std::string(qb::res::string(18369))) {}

void CLineTypeLabelDefPage::LoadSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeLabelDefaults(&record_, 1, GetSheetView());
}

void CLineTypeLabelDefPage::StoreSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeLabelDefaults(&record_, 0, GetSheetView());
}
