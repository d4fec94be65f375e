// Value edits: a number or an expression of the core's language typed in
// a field, evaluated on Enter or when the field is left, shown again in
// the document's units and reported to the owner (WM_VALUEEDIT_CHANGED,
// or OnValueEntered for a tool's own field). A text that does not evaluate is
// shown in a box and stays selected, nothing committed; while the focus
// moves to the dialog's Cancel button nothing is evaluated or reported.
#pragma once

#include <string>

#include "ui/controls/keypadedit.h"
#include "ui/param/padtargets.h"

// The keypad link: the application keypad's prompt edit follows the edit
// that has the focus.
class CTextEdit : public CDispKeypadEdit {
 public:
  ~CTextEdit() override;
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }

  void SetText(const std::string& text) override { (void)text; }
  void NotifyKeypad(const std::string& text) override;
  virtual void SetKeypadLink(int on) { keypadlink_ = on; }
  virtual int GetKeypadLink() const { return keypadlink_; }
  // The text read at the last evaluation; what the keypad's prompt edit
  // shows when this edit takes the focus.
  virtual std::string GetLastText() const { return text(); }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  intptr_t textchar(uintptr_t wparam, intptr_t lparam);
  void linkkeypad();

  int keypadlink_ = 1;
};

class CValueEdit : public CTextEdit {
 public:
  explicit CValueEdit(float scale = 1.0f);

  virtual float GetValue(int* error);
  virtual std::string GetText(int* error);
  virtual void SetValue(float value);
  virtual void SetFormat(char letter, int decimals);
  std::string GetLastText() const override { return lastread_; }
  virtual std::string FormatForDisplay(float value) const;
  virtual bool Commit();
  virtual std::string EvaluateTextExpression(int* error);
  virtual int GetDirty() const { return dirty_; }
  virtual void SetDirty(int on) { dirty_ = on; }
  virtual int GetFocusChecks() const { return focuschecks_; }
  virtual void SetFocusChecks(int on) { focuschecks_ = on; }
  virtual void SetScale(float scale) { scale_ = scale; }
  virtual void NoCommitOnFocusLoss() { nocommitonfocusloss_ = 1; }
  virtual void CheckCancelTarget(qb::desk::Window* newfocus);
  virtual void Reset();
  virtual void SetCancelPending() { cancelpending_ = 1; }
  void SetText(const std::string& text) override;
  void SetCadView(CCadView* view) override { view_ = view; }

  void SetEmptyIsZero(bool on) { emptyiszero_ = on ? 1 : 0; }
  void SetReformat(bool on) { reformat_ = on ? 1 : 0; }
  float StoredValue() const { return value_; }
  const std::string& LastGoodText() const { return lastgood_; }
  bool CancelPending() const { return cancelpending_ != 0; }

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  // The text evaluated as a real; error is set when it did not evaluate
  // (text is the message to show).
  float evaluate(const std::string& text, bool& error, std::string& message);
  void showerror(const std::string& message, bool wholeselection);
  void discard();
  intptr_t valuechar(uintptr_t wparam, intptr_t lparam);
  void killfocus(qb::windowid newfocus);
  // Whether the window getting the focus belongs to the pads or is this edit.
  bool padsorself(qb::windowid w);
  float signed_(float v) const;

  int emptyiszero_ = 0;
  int useappunits_ = 1;
  int decimals_ = 2;
  char letter_ = 'D';
  float value_ = 0.0f;
  float scale_ = 1.0f;
  int dirty_ = 0;
  int reformat_ = 1;
  std::string lastread_;
  int focuschecks_ = 1;
  std::string lastgood_;
  int cancelpending_ = 0;
  // The Enter key went down in this edit and its release is still to come.
  int enterdown_ = 0;
  int syntaxonly_ = 0;
  int nocommitonfocusloss_ = 0;
};

class CAngleEdit : public CValueEdit {
 public:
  CAngleEdit();
};

class CScaleEdit : public CValueEdit {
 public:
  CScaleEdit();
};

// Text sizes and stroke widths in points.
class CTextSizeEdit : public CValueEdit {
 public:
  CTextSizeEdit();
};

// Keeps the user's text after a commit; without a view, with the option
// set, the text is only checked as a text expression.
class CExprEdit : public CValueEdit {
 public:
  explicit CExprEdit(bool syntaxonly = false);
  void SetOptions(bool syntaxonly) { syntaxonly_ = syntaxonly ? 1 : 0; }
  // What the owning formula dialog hands on: the expression kind, a context
  // text and the dialog's expression-edit word.
  void SetExprSettings(int kind, const std::string& text, int word) {
    exprkind_ = kind;
    exprtext_ = text;
    exprword_ = word;
  }
  int ExprKind() const { return exprkind_; }
  const std::string& ExprText() const { return exprtext_; }
  int ExprWord() const { return exprword_; }

 private:
  int exprkind_ = 0;
  std::string exprtext_;
  int exprword_ = 0;
};

// What a tool owning a value field implements to receive its values.
class CEditKMTool {
 public:
  virtual ~CEditKMTool() = default;
  virtual void OnValueEntered(float value) = 0;
};

// A tool bar field: leaving it keeps the value silently, Enter applies it
// to the tool.
class CToolKMEdit : public CValueEdit {
 public:
  void SetTool(CEditKMTool* tool) { tool_ = tool; }
  float GetValue(int* error) override;
  bool Commit() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  CEditKMTool* tool_ = nullptr;
  int toolnotify_ = 1;
};

class CValueComboBox;
class QFont;

// The plain drop-down list of a value combo: a line clicked or reached by
// a key goes into the combo's edit; a click also closes the list and
// reports the value entered.
class CTextDropDownListBox : public qb::desk::ListBox {
 public:
  void SetOwner(CValueComboBox* owner) { owner_ = owner; }
  CValueComboBox* Owner() const { return owner_; }
  // The selected line's text into the owner's edit; nothing without one.
  void PassSelection();
  // The line at a point of the list's client area, -1 for none.
  int LineAt(qb::winpoint p) const;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  CValueComboBox* owner_ = nullptr;
};

// A value edit with a drop-down list of preset values.
class CValueComboBox : public CAngleEdit {
 public:
  ~CValueComboBox() override;
  void ShowPads() override;
  bool OnKeypadButton() override;
  bool OnDropButton() override;
  bool Commit() override;
  virtual bool ValidateLastText();
  // What the keypad hands the finished value to and asks to measure when
  // no prompt is bound (the tool of a control bar); none by default.
  virtual void SetPadMode(MPadValueOwner* owner) { padmode_ = owner; }
  MPadValueOwner* GetPadMode() const { return padmode_; }
  virtual void ResetList();
  virtual bool AddListString(const std::string& text);
  virtual bool GetListText(int index, std::string& text);
  virtual int GetListCurSel();
  virtual bool SetEditSel(int start, int end);
  virtual void SetKeypadMode(int mode) { keypadmode_ = mode; }
  // The list under the edit, hidden; with a font, in that font.
  virtual bool CreateDropList(qb::desk::Window* parent, const QFont* font = nullptr);
  virtual void HideDropList();
  virtual int GetDropButtonWidth();
  virtual void SizeDropList();
  // A pick from the list: its text taken and the owner told.
  void PickListItem(int index);
  CTextDropDownListBox* DropList() { return list_; }
  void MarkChanged() { dirty_ = 1; }

 private:
  CTextDropDownListBox* list_ = nullptr;
  MPadValueOwner* padmode_ = nullptr;
};
