// The detail page of the defaults sheet: the label text, whether new
// details are labelled, their shape and whether their border shows. Every
// change goes to the view's detail defaults at once.
#pragma once

#include "core/model/propdefaults.h"
#include "ui/common/controls/accentedit.h"
#include "ui/props/propdefaultspage.h"

class CDetailDfPage : public CPropertyDefaultsPage {
 public:
  CDetailDfPage() : CPropertyDefaultsPage(395) {}
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  int ValidateAndApply() override;
  void LoadSettings() override;
  void StoreSettings() override;
  void FillControls() override;
  // Takes the edit's text when it is not empty (the label text stays as it
  // was for an empty edit).
  void CommitText();
  const zdetailprops& Record() const { return record_; }

 private:
  void takeshape(int shape);
  void takeflag(int index, uint32_t control);
  zdetailprops record_{};
  // The label text takes accented letters.
  CAccentEdit textedit_;
};
