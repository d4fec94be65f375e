// The paragraph text tool's modeless dialog: every change of the text or
// of a choice goes to the tool at once, which previews it in the view.
#pragma once

#include <string>

#include "platform/qt/dialog.h"
#include "tools/paragraphtext.h"
#include "ui/common/controls/buttons.h"
#include "ui/common/controls/dropdowns.h"
#include "tools/enhtextedit.h"
#include "ui/controls/fontcombo.h"
#include "ui/controls/valueedit.h"

class CParagraphTextDlg : public qb::desk::Dialog {
 public:
  explicit CParagraphTextDlg(CParagraphTextTool* tool);
  ~CParagraphTextDlg() override;
  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

  // The keypad's text as the rotation.
  void SetRotationText(const std::string& text);
  void ApplyAndPreview();
  void OnTextChanged();
  void ApplyStyle();
  // A row of the colour list picked; then the colour as ApplyColour takes it
  // (the swatch is the preview's colour for the default colour).
  void ApplyColourRow(int row);
  void ApplyColour(int c, int m, int y, int k, qb::colorref swatch, int usedefault);
  // Validates the size (the typed text when text is empty) and takes it.
  bool ApplySize(const std::string& text);
  bool ApplyRotation(const std::string& text);
  void SetPosition(int code);
  // The anchor the position list has chosen, -1 for none.
  int Position() const;
  void OnFontChange();
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // The edit's text with "{nl}" line breaks.
  std::string TypedText() const;
  const ParagraphAttributes& Attributes() const { return attributes_; }
  bool Bold() const { return bold_ != 0; }
  bool Italic() const { return italic_ != 0; }
  CFontCombo& Fonts() { return fonts_; }
  CEnhTextEdit& Edit() { return edit_; }
  CDropDownButton& ColourButton() { return colour_; }
  CDropDownButton& PositionButton() { return position_; }
  CValueComboBox& RotationBox() { return rotation_; }

 private:
  void copytotool();
  std::string rotationtext() const;
  void showstyle(bool enabled);
  void selectsizetext();
  CParagraphTextTool* tool_;
  // The system's TrueType families and the font table's stroke fonts.
  CFontCombo fonts_;
  CEnhTextEdit edit_;
  // The colour palette with the default text colour first, and the nine
  // anchors as pictures.
  CDropDownButton colour_, position_;
  CNoKillFocusButton boldbutton_, italicbutton_;
  // An angle edit with the preset angles in its drop list and the keypad.
  CValueComboBox rotation_;
  ParagraphAttributes attributes_;
  int sizepending_ = 0, rotationpending_ = 0;
  int bold_ = 0, italic_ = 0;
  bool rotationmarked_ = false;
  // The keypad's rotation text, which the command carries as typed.
  std::string keypadrotation_;
  int custom_[4] = {0, 0, 0, 0};
  bool initialised_ = false;
};
