// The line-type label page of the defaults sheet: the label property
// control over the defaults of the sheet's view (its document and the
// application's copy); every change is stored at once.
#pragma once

#include <string>

#include "core/model/propdefaults.h"
#include "tools/ltlabelprops.h"
#include "ui/props/propdefaultspage.h"

class CLineTypeLabelDefPage : public CPropertyDefaultsPage {
 public:
  CLineTypeLabelDefPage() : CPropertyDefaultsPage(271) {}
  bool oninitdialog() override;
  void onok() override;
  // Never refuses: the control checks each value as it is left.
  int ValidateAndApply() override;
  void LoadSettings() override;
  void StoreSettings() override;
  void FillControls() override;
  void ApplyNow() { StoreSettings(); }
  const zltlabeldefaults& Record() const { return record_; }
  CLinetypeLabelPropCtrl& Control() { return control_; }

 private:
  CLinetypeLabelPropCtrl control_;
  CLinetypeLabelPropPageMgr manager_;
  zltlabeldefaults record_{};
};
