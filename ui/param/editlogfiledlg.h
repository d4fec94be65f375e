// The command-log editor: the design's log listed command by command, one
// command changed as a whole or by its numeric parameters, the whole log
// edited as free text, saved to and restored from ".log" files. Changes go
// into the design at once; "取消" puts the design back as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/func/exprtexts.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/param/cmdlogmodel.h"

class CKMView;

// An edit that reports losing the focus (EN_KILLFOCUS to its dialog) only
// when the focus goes elsewhere than its partner and it is not suppressed:
// pressing the partner ("取消") never applies a half-typed text.
class CKillFocusEdit : public qb::desk::Edit {
 public:
  CKillFocusEdit() { setkillfocusnotice(false); }
  void SetPartner(qb::desk::Window* partner) { partner_ = partner; }
  void SuppressKillFocus() { suppress_ = true; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  qb::desk::Window* partner_ = nullptr;
  bool suppress_ = false;
};

// A list whose selected line Ctrl+C puts on the clipboard.
class CCopyListBox : public qb::desk::ListBox {
 public:
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  bool copied_ = false;
};

class CEditLogFileDlg : public qb::desk::Dialog {
 public:
  // Clears the view's selection and takes the design's snapshot.
  explicit CEditLogFileDlg(CKMView* view);
  ~CEditLogFileDlg() override;

  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // ---- what the user does (the controls' handlers, also driven by tests)
  int LineCount() const { return list_.getcount(); }
  std::string LineText(int line) const { return list_.gettext(line); }
  int SelectedLine() const { return list_.getcursel(); }
  void SelectLine(int index);
  // The list's selection changed.
  void RefreshFields();
  // The command edit lost the focus.
  void CommandEditLeft();
  void SetCommandText(const std::string& text) { command_.settext(text); }
  std::string CommandText() const { return command_.text(); }
  bool CommandEnabled() const { return command_.isenabled(); }
  // Free form: the check box, its text and "更新".
  void SetFreeForm(bool on);
  bool IsFreeForm() const { return freeform_; }
  std::string FreeFormText() const { return rich_.text(); }
  void SetFreeFormText(const std::string& text) { rich_.settext(text); }
  void FreeFormSelection(int* start, int* end) const;
  void UpdateFromFreeForm();
  // Parameter rows: shown count, labels and texts; a row's edit left; its keypad.
  int ParameterRows() const { return rows_; }
  std::string ParameterLabelText(int row) const;
  std::string ParameterText(int row) const;
  void SetParameterText(int row, const std::string& text);
  void ParameterEditLeft(int row);
  void OpenParameterKeypad(int row);
  void ApplyParameter(int row, const std::string& text);
  void Save();
  void Restore();

 private:
  void FillList();
  void ShowParameters(const std::string& command);
  void LayoutLabels();
  void ShowParameterRow(int row);
  void FillFreeForm();
  void HideParameterRows();
  bool ReplaceCommand(int line, const std::string& text);
  bool ApplyFreeForm();
  bool CheckUndefinedVariables(int row, const std::string& text);
  void clearviewlists();
  void showlistmode(bool on);
  // A control's rectangle in the dialog's client area.
  qb::winrect childrect(const qb::desk::Window& child) const;

  CKMView* view_;
  CCmdLogModel model_;
  CCopyListBox list_;
  CKillFocusEdit command_;
  qb::desk::Edit rich_;
  std::array<CKillFocusEdit, 4> edits_;
  std::array<znumexpr, kMaxNumExprs> params_{};
  int rows_ = 0;
  int current_ = -1;
  bool closing_ = false;
  bool busy_ = false;
  bool freeform_ = false;
};
