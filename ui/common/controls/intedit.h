// A whole-number field of the value-edit family: evaluated on Enter or
// when the focus leaves (not for the pads), the value reported to the
// notify parent. A text that is no whole number is shown in a box and the
// field keeps the focus.
#pragma once

#include <cstdint>
#include <string>

#include "ui/controls/valueedit.h"

// To the notify parent, wparam the edit's id: the focus came (lparam the
// window that lost it), the focus left (lparam the window getting it), a
// value committed (lparam the value).
constexpr uint32_t WM_INTEDIT_SETFOCUS = 0x466;
constexpr uint32_t WM_INTEDIT_KILLFOCUS = 0x467;
constexpr uint32_t WM_INTEDIT_CHANGED = 0x482;

class CIntEdit : public CTextEdit {
 public:
  CIntEdit();
  virtual void SetValue(int value);
  // The value; error receives 1 when the text is no whole number (shown).
  virtual int GetValue(int* error);
  virtual bool IsPending() const { return pending_ != 0; }
  virtual void SetPending(bool on) { pending_ = on ? 1 : 0; }
  virtual bool GetReportErrors() const { return reporterrors_ != 0; }
  virtual void SetReportErrors(bool on) { reporterrors_ = on ? 1 : 0; }
  virtual void Reset();
  // Evaluates a pending text and reports the value; always 1.
  virtual int Commit();
  void SetAllowEmpty(bool on) { allowempty_ = on ? 1 : 0; }
  void SkipNextKillFocus() { skipkillfocus_ = 1; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  int value_ = 0;
  int pending_ = 0;
  std::string last_;
  int reporterrors_ = 1;
  int allowempty_ = 0;
  std::string spare_;
  int skipkillfocus_ = 0;
  bool entercommitted_ = false;
};
