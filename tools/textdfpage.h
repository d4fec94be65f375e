// The text page of the defaults sheet: each accepted value goes into the
// record and on to the view's document (whose text size follows) and the
// application's copy at once.
#pragma once

#include <string>

#include "core/model/propdefaults.h"
#include "platform/qt/dialog.h"
#include "ui/common/controls/buttons.h"
#include "ui/common/controls/dropdowns.h"
#include "ui/controls/fontcombo.h"
#include "ui/controls/valueedit.h"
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
  CTextDfPage();
  ~CTextDfPage() override;
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int ValidateAndApply() override;
  void LoadSettings() override;
  void StoreSettings() override;
  // The sheet's fill: the record shown in the controls.
  void FillControls() override;
  void UpdateControls();

  // Kinds: 1 size (hundredths of an inch), 2 rotation, 3 spacing, 4 width
  // scale.
  bool CheckValue(const std::string& text, int kind, float* value, bool show);
  bool ApplySize(const std::string& text, bool show);
  bool ApplyRotation(const std::string& text, bool show);
  bool ApplySpacing(const std::string& text, bool show);
  bool ApplyWidthScale(const std::string& text, bool show);
  void ApplySizeIfDirty();
  void FontChanged(const std::string& name, int kind);
  // A font of the list chosen: the styles it offers, then the record.
  void ChooseFont(int item);
  // A row of the colour list (0 the document's own colour, 1..40 the
  // palette, 41 the CMYK dialog) and of the justification list.
  bool ApplyColourRow(int row);
  bool ApplyJustificationRow(int row);
  // The spacing (6082) or width-scale (6083) spin moved by delta.
  bool OnSpin(uint32_t id, int delta);
  // The document's text size from the library's and a factor chosen in
  // its dialog; only with a view.
  void SizeByFormula();
  const ztextpropdefaults& Record() const { return record_; }
  CFontCombo& FontCombo() { return fonts_; }
  CDropDownButton& ColourButton() { return colour_; }
  CDropDownButton& JustifyButton() { return justify_; }

 private:
  bool applyfield(uint32_t id, bool show);
  void applyvalues();
  void applystyle();
  void takefloat(float* field, float value);
  // The view's tool takes its rubber band away before the page changes
  // what the band shows.
  void eraseband();
  void followfont(int item);
  void showcolour();
  void showjustification();
  intptr_t textcolour();
  // The value edit of a field kind (rotation, spacing, width scale), else
  // none.
  CValueEdit* valueeditof(uint32_t id);
  CFontCombo fonts_;
  // Typed values are committed on Enter or when the field is left; the
  // rotation also takes the keypad and a list of presets.
  CValueEdit spacingedit_;
  CScaleEdit scaleedit_;
  CValueComboBox rotationedit_;
  CDropDownButton colour_, justify_;
  CNoKillFocusButton boldbutton_, italicbutton_;
  int spacingpos_ = 0, scalepos_ = 100;
  ztextpropdefaults record_{};
  int bold_ = 0, italic_ = 0;
  bool sizeedited_ = false;
};
