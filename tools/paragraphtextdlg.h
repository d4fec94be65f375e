// The paragraph text tool's modeless dialog: every change of the text or
// of a choice goes to the tool at once, which previews it in the view.
#pragma once

#include <string>

#include "platform/qt/dialog.h"
#include "tools/paragraphtext.h"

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
  void ApplyColourRow(int row);
  // Validates the size (the typed text when text is empty) and takes it.
  bool ApplySize(const std::string& text);
  bool ApplyRotation(const std::string& text);
  void SetPosition(int code);
  void OnFontChange();

  // The edit's text with "{nl}" line breaks.
  std::string TypedText() const;
  const ParagraphAttributes& Attributes() const { return attributes_; }
  bool Bold() const { return bold_ != 0; }
  bool Italic() const { return italic_ != 0; }

 private:
  void copytotool();
  std::string rotationtext() const;
  void showstyle(bool enabled);
  CParagraphTextTool* tool_;
  ParagraphAttributes attributes_;
  int sizepending_ = 0, rotationpending_ = 0;
  int bold_ = 0, italic_ = 0;
  bool rotationmarked_ = false;
  // The keypad's rotation text, which the command carries as typed.
  std::string keypadrotation_;
  int custom_[4] = {0, 0, 0, 0};
  bool initialised_ = false;
};
