// The text page of the selection sheet: each accepted change of the
// selected texts (font, size, style, colour, justification, spacing, width
// scale, rotation, text) is one command on the selection in its own undo
// step, counted for the sheet's Cancel.
#pragma once

#include <memory>
#include <string>

#include "tools/textcalcpanels.h"
#include "tools/textcommands.h"
#include "ui/props/guipropsheet.h"

class CTextPage : public CGuiPropPage {
 public:
  explicit CTextPage(CGuiPropSheet* sheet);
  ~CTextPage() override;
  int Kind() const override { return 4; }
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  bool ValidateAndApply() override { return ApplyPendingEdits(); }

  // A new selection: the fields start blank.
  void LoadProperties();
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
  bool ApplyText(const std::string& edittext);
  bool ApplyTrueTypeFont(const std::string& name);
  bool ApplyTableFont(const std::string& name, const std::string& workspace);
  bool ToggleBold();
  bool ToggleItalic();
  // A row of the colour list (with its default row); false for no choice.
  bool ApplyColourRow(int row);
  bool ApplyJustification(int code);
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
  bool bold_ = false, italic_ = false;
  bool calculated_ = false;
  CalcTextRecord calc_;
  std::unique_ptr<CTextCalcDlg> calcpanel_;
  std::unique_ptr<CTextCalcExpDlg> linkpanel_;
  bool sizedirty_ = false, rotationdirty_ = false, spacingdirty_ = false, scaledirty_ = false, textdirty_ = false;
};
