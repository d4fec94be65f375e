// The dimension page of the selection sheet: every accepted change of the
// selected dimensions (font and style, size, colour, stroke width,
// extension lines, orientation, arrow heads, text position, radius text
// mode and text) is one command on the selection in its own undo step,
// counted for the sheet's Cancel.
#pragma once

#include <string>

#include "core/model/seldimprops.h"
#include "tools/enhtextedit.h"
#include "ui/common/controls/buttons.h"
#include "ui/common/controls/dropdowns.h"
#include "ui/controls/fontcombo.h"
#include "ui/controls/valueedit.h"
#include "ui/common/controls/picturecombos.h"
#include "app/cadview.h"
#include "ui/props/guipropsheet.h"

// A value a field refused: the message and its caption (0: none).
struct DimRefusal {
  uint32_t message = 0;
  uint32_t caption = 0;
};

// The parts the fields append to "cha <dimensions> lev 0 to ", for a view
// whose inch is inch document units long. A refused value gives false and
// its message; an empty text gives true and no part.
bool DimSizePart(const std::string& text, float value, bool evaluated, float inch, bool scaled, float factor,
                 std::string* part, DimRefusal* refusal);
bool DimOrientPart(const std::string& text, float value, bool evaluated, std::string* part, DimRefusal* refusal);
bool DimStrokeWidthPart(float value, bool evaluated, float inch, bool scaled, float factor, std::string* part,
                        DimRefusal* refusal);
std::string DimExtensionPart(bool gap, float value, bool scaled, float factor);
// Whether an extension length or gap (value, with the other one, both in
// document units of scale unit) may stand beside texts whose largest half
// size is half millimetres: a value short of it is refused while the other
// reaches past it.
bool DimExtensionFits(float value, float other, float half, float unit);
// The text: empty sends an empty text only when the selection's texts
// agreed; more than 131 characters are refused (22823).
bool DimTextPart(const std::string& text, bool uniform, std::string* part, DimRefusal* refusal);
std::string DimOrientItemPart(int item);
std::string DimStyleText(bool bold, bool italic);

class CGuiDimPage : public CGuiPropPage {
 public:
  explicit CGuiDimPage(CGuiPropSheet* sheet);
  ~CGuiDimPage() override;
  int Kind() const override { return 2; }
  // Right of the sheet's margin; the sheet keeps this page's kind on top.
  void OnSetActive() override {
    KeepRightOfMargin();
    if (sheet_ != nullptr) sheet_->activePageKind = Kind();
    CGuiPropPage::OnSetActive();
  }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  bool ValidateAndApply() override { return ApplyPendingEdits(); }
  // Left only with its typed values applied; the view shows its
  // selection again.
  bool OnKillActive() override {
    if (!ApplyPendingEdits()) return false;
    if (CKMView* view = OwnerView()) view->SetSelectionFlag(1);
    return true;
  }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // Keeps the block of the selected dimensions when one is given and shows
  // the kept one: a value they do not share is left empty.
  void LoadProperties(const zseldimprops* block = nullptr);
  const zseldimprops& Properties() const { return block_; }
  bool ApplyPendingEdits();
  // "cha " + the selected items of the kind + " lev 0 to " ("" without).
  std::string GetChangePrefix(int kind);
  bool RunPageCommand(const std::string& text, bool hideselection, bool recolor, bool palette);

  bool ApplySize(const std::string& text);
  bool ApplyOrientation(const std::string& text);
  bool ApplyStrokeWidth(const std::string& text, bool rangemessage, bool formulamessage);
  bool ApplyExtension(bool gap, const std::string& text);
  bool ApplyText(const std::string& text);
  bool ApplyComboItem(uint32_t id, int item);
  bool ToggleBold();
  bool ToggleItalic();
  // The chosen font: a stroke font by its workspace, a TrueType face with
  // the style its buttons then show.
  bool ApplyFontItem(int item);
  // A row of the colour list: a palette colour or the custom one.
  bool ApplyColourRow(int row);
  CFontCombo& Fonts() { return fonts_; }
  CDropDownButton& ColourButton() { return colour_; }
  // The field's text as typed, marking it pending.
  void SetFieldText(uint32_t id, const std::string& text);
  bool ScaleWithDesign() const { return scaled_; }
  void SetScaleWithDesign(bool on) { scaled_ = on; }
  // Whether the texts of the selected dimensions agree.
  void SetTextUniform(bool on) { textuniform_ = on; }
  // The number format of the selection as the hidden controls hold it:
  // the inch format's radio (-1 none), the decimals (-1 none), the
  // trailing zeros, and the rounding's check and list entry.
  struct HiddenFormat {
    int formatIndex = -1;
    int mmDecimals = -1, inchDecimals = -1;
    int trailZeros = 0;
    int roundingOn = 0, roundingIndex = -1;
  };
  const HiddenFormat& Format() const { return format_; }
  bool StrokeWidthApplied() const { return widthapplied_; }
  bool ExtensionApplied(bool gap) const { return gap ? gapapplied_ : lengthapplied_; }

 private:
  bool evaluate(const std::string& text, float* value);
  float InchLength();
  float UnitScale();
  void refuse(uint32_t id, const DimRefusal& refusal);
  void showproperties();
  void showformat();
  void clearpending();
  zseldimprops block_{};
  bool bold_ = false, italic_ = false, scaled_ = false, textuniform_ = true;
  bool sizedirty_ = false, orientdirty_ = false, widthdirty_ = false, lengthdirty_ = false, gapdirty_ = false,
       textdirty_ = false;
  // The decimal fields are never shown, so never typed into; the applied
  // flags say a length went out since the page was filled.
  bool mmdecdirty_ = false, inchdecdirty_ = false, widthapplied_ = false, lengthapplied_ = false,
       gapapplied_ = false;
  HiddenFormat format_;
  // The arrow type and size, text position and radius text form as
  // pictures.
  CArrowComboBox heads_;
  CArrowSizeComboBox headsizes_;
  CDimTextPosComboBox positions_;
  CRadStyleComboBox radiusforms_;
  CDiaStyleComboBox diameterforms_;
  CFontCombo fonts_;
  CEnhTextEdit textedit_;
  qb::desk::ComboBox sizecombo_, orientcombo_;
  CDropDownButton colour_;
  CNoKillFocusButton boldbutton_, italicbutton_;
  // The stroke width and the extension length and gap: typed values are
  // committed on Enter or when the field is left.
  CValueEdit widthedit_, lengthedit_, gapedit_;
  // A value committed by one of the value edits (its id); false refused.
  bool onvaluecommitted(uint32_t id);
};
