// A modal choice from a list: one entry (single choice), or any number of
// entries of a check list, some of which may be disabled.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/dialog.h"

class CListBoxDialog : public qb::desk::Dialog {
 public:
  // mode 0: single choice (chosen in and out); 1: check list (checks in and
  // out, enabled flags optional).
  CListBoxDialog(int mode, const std::string& caption, const std::string& prompt, const std::vector<std::string>& entries,
                 int* chosen, int* checks, const int* enabled);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // What the list shows now.
  int Selection() const;
  void SetSelection(int index);
  bool IsChecked(int index) const;
  void SetChecked(int index, bool on);
  bool IsEnabled(int index) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  // The three buttons of the check list: every enabled entry on, off, or
  // inverted.
  void AllOn() { setall(1); }
  void AllOff() { setall(0); }
  void Toggle() { setall(-1); }

 private:
  void setall(int state);

  int mode_;
  std::string caption_, prompt_;
  std::vector<std::string> entries_;
  int* chosen_;
  int* checks_;
  const int* enabled_;
};

// True on OK, after storing the chosen index (-1 when none is selected).
bool ChooseOne(const std::string& caption, const std::string& prompt, const std::vector<std::string>& entries, int count,
               int* chosen);
// True on OK, after storing every entry's check.
bool ChooseMany(const std::string& caption, const std::string& prompt, int count,
                const std::vector<std::string>& entries, int* checks, const int* enabled);
