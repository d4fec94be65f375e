// The text page of the defaults sheet: each accepted value goes into the
// record and on to the view's document (whose text size follows) and the
// application's copy at once.
#pragma once

#include <string>

#include "core/model/propdefaults.h"
#include "platform/qt/dialog.h"
#include "ui/props/propdefaultspage.h"

// The factor in percent by which the library text size becomes the
// document's text size.
class CModTextSizeFormulaDlg : public qb::desk::Dialog {
 public:
  CModTextSizeFormulaDlg() : qb::desk::Dialog(12082) {}
  bool oninitdialog() override;
  void onok() override;
  int factor = 100;
};

// The command that sets the document's text size from the library's.
std::string TextSizeFormulaText(int percent);

class CTextDfPage : public CPropertyDefaultsPage {
 public:
  CTextDfPage() : CPropertyDefaultsPage(325) {}
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  int ValidateAndApply() override;
  void LoadSettings() override;
  void StoreSettings() override;
  void FillControls() override;

  // Kinds: 1 size (hundredths of an inch), 2 rotation, 3 spacing, 4 width
  // scale.
  bool CheckValue(const std::string& text, int kind, float* value, bool show);
  bool ApplySize(const std::string& text, bool show);
  bool ApplyRotation(const std::string& text, bool show);
  bool ApplySpacing(const std::string& text, bool show);
  bool ApplyWidthScale(const std::string& text, bool show);
  void ApplySizeIfDirty();
  void FontChanged(const std::string& name, int kind);
  // The document's text size from the library's and a factor chosen in
  // its dialog; only with a view.
  void SizeByFormula();
  const ztextprops& Record() const { return record_; }

 private:
  bool applyfield(uint32_t id, bool show);
  void applystyle();
  void takefloat(float* field, float value);
  ztextprops record_{};
  int bold_ = 0, italic_ = 0;
  bool sizeedited_ = false;
};
