#include "ui/props/propdefaultspage.h"

#include <cmath>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "ui/props/propdfsheet.h"

bool CPropertyDefaultsPage::oninitdialog() {
  CCADDefaultsPropertyPage::oninitdialog();
  // Lengths show in the units of the sheet's view from the first fill on.
  RefreshUnitFactor();
  return true;
}

CKMView* CPropertyDefaultsPage::GetSheetView() const {
  if (group != nullptr) return nullptr;
  auto* sheet = dynamic_cast<CPropDfSheet*>(parent());
  if (sheet == nullptr) return nullptr;
  CKMView* view = sheet->OwnerView();
  return view != nullptr && view->exists() ? view : nullptr;
}

bool CPropertyDefaultsPage::SetUnitFactor(float ignored) {
  (void)ignored;
  CKMView* view = GetSheetView();
  // Without a view the units option group's factory value: millimetres.
  const float candidate = view != nullptr ? view->GetUnitScale() : 1.0f;
  if (std::fabs(candidate - 25.4f) > 0.005f && std::fabs(candidate - 1.0f) > 0.005f) return false;
  unitFactor = candidate;
  return true;
}

bool CPropertyDefaultsPage::OnKillActive() {
  ValidateAndApply();
  return valid;
}

void CPropertyDefaultsPage::MarkModified(bool flag) {
  if (CKMView* view = GetSheetView())
    if (CKMDoc* doc = view->GetDocument()) doc->setmodified(flag);
  SetModified(flag);
}

void CPropertyDefaultsPage::ShowPageMessage(const std::string& text, const std::string& caption) {
  auto* sheet = dynamic_cast<CPropDfSheet*>(parent());
  if (sheet != nullptr) sheet->SetTopMost(false);
  qb::desk::messagebox(this, text, caption, qb::kBoxOk | qb::kBoxIconInformation);
  if (sheet != nullptr) sheet->SetTopMost(true);
}
