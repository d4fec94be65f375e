// The line-type label page of the selection sheet, the label tool's
// properties dialog and the tool bar's label-kind combo helpers.
#pragma once

#include <cstdint>
#include <string>

#include "tools/defaultspages.h"
#include "tools/ltlabelprops.h"
#include "ui/props/guipropsheet.h"

class CLineTypeLabelPage : public CGuiPropPage {
 public:
  explicit CLineTypeLabelPage(CGuiPropSheet* sheet) : CGuiPropPage(271, sheet) {}
  int Kind() const override { return 16; }
  bool oninitdialog() override;
  void OnSetActive() override;
  // The selected labels' shared properties (null: none known).
  void ShowProperties(const zselltlabelprops* record);
  CLinetypeLabelPropCtrl& Control() { return control_; }
  CLTLabelItemPropMgr& Manager() { return manager_; }

 private:
  CLinetypeLabelPropCtrl control_;
  CLTLabelItemPropMgr manager_;
  zselltlabelprops record_{};
};

class CLinetypeLabelPropDlg : public qb::desk::Dialog {
 public:
  CLinetypeLabelPropDlg(CKMView* view, zltlabeldefaults* destination);
  bool oninitdialog() override;
  void onok() override;
  std::string labeltext;
  CLinetypeLabelPropCtrl& Control() { return control_; }

 private:
  CLinetypeLabelPropCtrl control_;
  CLinetypeLabelDlgMgr manager_;
  CKMView* view_;
  zltlabeldefaults* destination_;
};

void FillLabelKindCombo(qb::desk::ComboBox& combo);
void SelectComboByData(qb::desk::ComboBox& combo, uintptr_t value);
uintptr_t GetComboSelectionData(qb::desk::ComboBox& combo);
