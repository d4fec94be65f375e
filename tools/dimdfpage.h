// The dimension page of the defaults sheet: each accepted value goes into
// the record and on to the application and the view's document at once; a
// new text size also sets the design's current dimension text size.
#pragma once

#include <string>

#include "core/model/propdefaults.h"
#include "tools/dimdefaults.h"
#include "ui/common/controls/buttons.h"
#include "ui/common/controls/intedit.h"
#include "ui/common/controls/picturecombos.h"
#include "ui/controls/fontcombo.h"
#include "ui/controls/valueedit.h"
#include "ui/props/propdefaultspage.h"

class CDimDfPage : public CPropertyDefaultsPage {
 public:
  CDimDfPage();
  ~CDimDfPage() override;
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int ValidateAndApply() override;
  void LoadSettings() override;
  void StoreSettings() override;
  void FillControls() override;

  bool ApplyTextSize(const std::string& text, bool report);
  bool ApplyOrientation(const std::string& text, bool report);
  bool ApplyDecimals(int which, const std::string& text, bool report);
  bool ApplyArrowThickness(const std::string& text, bool report);
  bool ApplyExtLength(const std::string& text, bool report);
  bool ApplyExtGap(const std::string& text, bool report);
  void ApplyFont(const std::string& name, int kind);
  void ApplyFontStyle();
  // The style buttons follow the faces of the list's entry: a stroke font
  // offers none, a face made in one style only keeps that style.
  void UpdateStyleButtons(int index);
  CFontCombo& FontCombo() { return fonts_; }
  void CommitSizeText();
  void CommitOrientationText();
  // The inch format of the hidden radios (0 'D', 1 'Q', 2 'F', 3 'S').
  void ApplyFormatType(int index);
  // The rounding list for an inch format; the sixteenths shown as
  // twentieths offer and force 1/20 only.
  void EnableFormatControls(int format);
  const zdimprops& Record() const { return record_; }
  // The last command the page ran in the view ("" none).
  const std::string& LastCommand() const { return lastcommand_; }

 private:
  // Runs one of the record's apply steps on a copy bound to the view;
  // refused: valid cleared, the refusal shown, the control focused.
  template <typename Step>
  bool applystep(uint32_t control, bool report, Step step);
  bool applyextension(bool gap, const std::string& text);
  void refuse(uint32_t control, const DimDefaultRefusal& refusal, bool report);
  void showstyle();
  // The view's tool takes its rubber band away before the font changes.
  void eraseband();
  void tellvaluedits();
  CFontCombo fonts_;
  // Picture buttons: the pushed picture shows the style, the greyed one a
  // face that offers none.
  CNoKillFocusButton boldbutton_, italicbutton_;
  // The arrow type and size, text position and radius text form as
  // pictures; each entry's value is its index.
  CArrowComboBox heads_;
  CArrowSizeComboBox headsizes_;
  CDimTextPosComboBox positions_;
  CRadStyleComboBox radiusforms_;
  CDiaStyleComboBox diameterforms_;
  qb::desk::ComboBox sizecombo_, orientcombo_;
  // The stroke width and the extension length and gap: typed values are
  // committed on Enter or when the field is left.
  CValueEdit widthedit_, lengthedit_, gapedit_;
  // The millimetre and inch decimals: whole numbers, never shown here but
  // filled from the record and applied back with it.
  CIntEdit mmdecedit_, inchdecedit_;
  zdimprops record_{};
  int bold_ = 0, italic_ = 0;
  bool sizeedited_ = false, orientationedited_ = false;
  std::string lastcommand_;
};
