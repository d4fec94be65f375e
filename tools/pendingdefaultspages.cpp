// Stand-ins for the text and line-type label defaults pages
// until their editors are built: they read and write their records only.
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

CTextDfPage::CTextDfPage() : CPendingDefaultsPage("文本") {}

void CTextDfPage::LoadSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferTextDefaults(&record_, 1, GetSheetView());
}

void CTextDfPage::StoreSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferTextDefaults(&record_, 0, GetSheetView());
}

CLineTypeLabelDefPage::CLineTypeLabelDefPage() : CPendingDefaultsPage(std::string(qb::res::string(18369))) {}

void CLineTypeLabelDefPage::LoadSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeLabelDefaults(&record_, 1, GetSheetView());
}

void CLineTypeLabelDefPage::StoreSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeLabelDefaults(&record_, 0, GetSheetView());
}
