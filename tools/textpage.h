// The text page of the selection sheet: each accepted change of the
// selected texts (font, size, style, colour, justification, spacing, width
// scale, rotation, text) is one command on the selection in its own undo
// step, counted for the sheet's Cancel.
#pragma once

#include <memory>
#include <string>

#include "core/model/seltextprops.h"
#include "tools/enhtextedit.h"
#include "tools/textcalcpanels.h"
#include "tools/textcommands.h"
#include "ui/common/controls/buttons.h"
#include "ui/common/controls/dropdowns.h"
#include "ui/controls/fontcombo.h"
#include "ui/controls/valueedit.h"
#include "app/cadview.h"
#include "ui/props/guipropsheet.h"

// The workspace of a table font: the second text of the first entry of the
// font table "TBLFONT" whose first or second text is the name ("" when none
// is); a single blank when the table cannot be read.
std::string TableFontWorkspace(const std::string& name);

class CTextPage : public CGuiPropPage {
 public:
  explicit CTextPage(CGuiPropSheet* sheet);
  ~CTextPage() override;
  int Kind() const override { return 4; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  bool ValidateAndApply() override { return ApplyPendingEdits(); }
  // Left only with its typed values applied; the view shows its
  // selection again.
  bool OnKillActive() override {
    if (!ApplyPendingEdits()) return false;
    if (CKMView* view = OwnerView()) view->SetSelectionFlag(1);
    RestoreLayout();
    return true;
  }
  void OnSetActive() override;
  // The page and the sheet back at the heights they had when the page
  // first showed in the sheet (other pages may have grown them); tops,
  // lefts and widths stay.
  void RestoreLayout();

  // A new selection's texts (null: the values kept): each field shows
  // what the selected texts share, blank where they differ.
  void LoadProperties(const zseltextprops* record = nullptr);
  const zseltextprops& Properties() const { return *record_; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // A font of the combo chosen (its index).
  bool ApplyFontItem(int item);
  CFontCombo& FontCombo() { return fonts_; }
  CDropDownButton& ColourButton() { return colour_; }
  CDropDownButton& JustifyButton() { return justifybutton_; }
  // The picture the justification button shows: 1024 + the code, 12154
  // while the texts differ.
  uint32_t JustifyBitmap() const { return justify_ >= 0 && justify_ <= 8 ? 1024u + static_cast<uint32_t>(justify_) : 12154u; }
  int Justification() const { return justify_; }
  bool IsBold() const { return bold_; }
  bool IsItalic() const { return italic_; }
  // The typed size, rotation, spacing and width scale still pending, in
  // that order; false at the first refused.
  bool ApplyPendingEdits();
  // "cha " + the selected texts + " lev 0 to " ("" without texts).
  std::string GetChangePrefix();
  // One command in its own undo step; counted when it ran.
  bool RunTextCommand(const std::string& text, bool keepselection, bool recolor, bool refresh);
  // A typed value: evaluated in the design and checked against the
  // field's range (a message box tells a refusal).
  bool CheckValue(TextField field, const std::string& text, bool showerrors, float* value);

  // The edits of the fields (as the user typed and left them).
  bool ApplySize(const std::string& text);
  bool ApplyField(TextField field, const std::string& text, bool showerrors);
  // A refused value's field (1418, 1433, 1423, 1424) takes the focus with
  // its whole text selected.
  void RefuseField(uint32_t id);
  bool ApplyText(const std::string& edittext);
  bool ApplyTrueTypeFont(const std::string& name);
  bool ApplyTableFont(const std::string& name, const std::string& workspace);
  bool ToggleBold();
  bool ToggleItalic();
  // A row of the colour list (with its default row); false for no choice.
  bool ApplyColourRow(int row);
  // The four values, or the document's text colour.
  bool ApplyColour(bool usedefault, int c, int m, int y, int k);
  bool ApplyJustification(int code);
  // An arrow of the spacing (1425) or width-scale (1426) spin: the spin's
  // position moved by delta (hundredths, within the spin's range) is
  // written into its field with two decimals and applied.
  bool OnSpin(uint32_t id, int delta);
  int SpinPosition(uint32_t id) const { return id == 1425 ? spacingpos_ : scalepos_; }
  // A row of the justification list chosen (-1: closed without one).
  bool ApplyJustificationRow(int row);
  // The field's text as typed, marking it pending.
  void SetFieldText(uint32_t id, const std::string& text);

  // The calculated texts' panels, in place of the text field while the
  // selection's texts are calculated.
  void CreateCalcPanels();
  void ShowCalcPanels();
  bool IsCalculated() const { return calculated_; }
  const CalcTextRecord& CalcRecord() const { return calc_; }
  CTextCalcDlg* CalcPanel() const { return calcpanel_.get(); }
  CTextCalcExpDlg* LinkPanel() const { return linkpanel_.get(); }

 private:
  void showproperties();
  // The screen colour of the document's own text colour.
  intptr_t TextColour();
  int justify_ = -1;
  // The style buttons for a font of the combo (-1 none).
  void followfont(int item);
  std::unique_ptr<zseltextprops> record_ = std::make_unique<zseltextprops>();
  CFontCombo fonts_;
  CEnhTextEdit textedit_;
  qb::desk::ComboBox sizecombo_;
  CDropDownButton colour_;
  CDropDownButton justifybutton_;
  CNoKillFocusButton boldbutton_, italicbutton_;
  // Rotation, spacing and width scale: typed values are committed on Enter
  // or when the field is left.
  CAngleEdit rotationedit_;
  CValueEdit spacingedit_, scaleedit_;
  void showjustification();
  int spacingpos_ = 0, scalepos_ = 100;
  bool bold_ = false, italic_ = false;
  bool calculated_ = false;
  CalcTextRecord calc_;
  std::unique_ptr<CTextCalcDlg> calcpanel_;
  std::unique_ptr<CTextCalcExpDlg> linkpanel_;
  bool layoutsaved_ = false;
  int pageheight_ = 0, sheetheight_ = 0;
  bool refusing_ = false;
  bool sizedirty_ = false, rotationdirty_ = false, spacingdirty_ = false, scaledirty_ = false, textdirty_ = false;
};
