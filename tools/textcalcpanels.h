// The two panels the text page shows in place of its text field when the
// selected texts are calculated: the smart-text panel (description, sample
// text, expression with the kind, unit and format of its value) and the
// link panel (the file or print item the value comes from). Each field
// goes to the selection on its own as soon as it is left.
#pragma once

#include <string>

#include "platform/qt/dialog.h"
#include "ui/common/controls/accentedit.h"
#include "ui/common/controls/buttons.h"
#include "ui/common/controls/controlstrip.h"

class CTextPage;
class CKMView;

// What the page knows of the selected calculated texts.
struct CalcTextRecord {
  bool descvalid = false, textvalid = false, expvalid = false, linkvalid = false;
  std::string desc, text, expression;  // design text ("{nl}" line breaks)
  int link = 0;                        // 0 none, 1-100 a file, 101-200 a print item
};

// A link as kind (0 file, 1 print item) and number; false above 200.
bool SplitCalcLink(int link, int* kind, int* number);
// The part a field sends: the keyword and the quoted text (an empty one
// as two double quotes).
std::string CalcFieldPart(const std::string& keyword, const std::string& text);
// A plain multi-line edit's text as design text: its lines (each read up
// to 4,095 bytes) joined by "{nl}", the last one too when it is empty.
std::string GetEditTextWithNl(const qb::desk::Edit* edit);
// Design text into a plain edit, each "{nl}" a line break.
void SetEditTextWithNl(qb::desk::Edit* edit, const std::string& text);

class CTextCalcDlg : public CCtrlGroupDlg {
 public:
  explicit CTextCalcDlg(CTextPage* page);
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // The digits spin moved by delta: the number of digits follows, within
  // 0 to 10, and the expression is sent again.
  void OnDigitsSpin(int delta);
  void onok() override {}
  void oncancel() override {}

  void Load(const CalcTextRecord& record);
  std::string BuildExpression();
  // The kind of value chosen (0 distance, 1 area, 2 angle or number, 3
  // text): the groups follow it; the expression is sent again.
  void ValueTypeChanged(bool apply);
  void ApplyExpression();
  // The expression from the catalogue of calculated texts, or edited as a
  // tree; each field then sent.
  void OpenCatalogue();
  void OpenExpressionTree();
  // One field when it was edited: 3503 "desc", 3505 "text", 3507 "calcexp".
  bool ApplyCalcField(uint32_t id);
  // The sample field shows a design text (line breaks as "{nl}") the page
  // has just sent: no edit of the user's.
  void SetSampleText(const std::string& text);
  void ClearDirty() { descdirty_ = textdirty_ = expdirty_ = false; }
  void MarkDirty(uint32_t id);
  int Type() const { return type_; }
  int Format() const { return format_; }
  int Unit() const { return unit_; }

 private:
  void readcontrols();
  void showfields();
  void unwrap(const std::string& expression);
  void enablegroups();
  CTextPage* page_;
  // Description, sample text and expression take accented letters.
  CAccentEdit descedit_, sampleedit_, expedit_;
  CEditExpTreeBut treebutton_;
  int type_ = -1, format_ = -1, unit_ = -1, digits_ = 0;
  bool zeros_ = false;
  bool descdirty_ = false, textdirty_ = false, expdirty_ = false;
  bool loading_ = false;
  std::string unitlabels_[5];
};

class CTextCalcExpDlg : public CCtrlGroupDlg {
 public:
  explicit CTextCalcExpDlg(CTextPage* page);
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  void onok() override {}
  void oncancel() override {}

  void Load(const CalcTextRecord& record);
  void KindChanged();
  // The number when it was edited: checked and sent as the link.
  bool ApplyNumber();
  void ClearDirty() { dirty_ = false; }
  void MarkDirty() { dirty_ = true; }
  int Kind() const { return kind_; }

 private:
  void updatelabel();
  CTextPage* page_;
  int kind_ = -1;
  bool dirty_ = false;
  bool loading_ = false;
};
