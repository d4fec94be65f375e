// A question with two answers and a box that stops further warnings. It
// sizes itself to its message: the static takes the widest line (a single
// long line wraps at 350 pixels), the check box and the buttons follow
// below it.
#pragma once

#include <string>

#include "platform/qt/dialog.h"

class CCadView;

class CCheckBoxWarning : public qb::desk::Dialog {
 public:
  explicit CCheckBoxWarning(qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void oncancel() override;

  std::string message;
  int check = 0;
  const std::string& Caption() const { return caption_; }
  // The static's size the message gets (pixels), for the line extent of
  // the widest line and the number of lines.
  static void MessageBox(int linewidth, int lineheight, int lines, int* width, int* height);

 private:
  void updatecheck();
  std::string caption_, checktext_;
  qb::desk::Window* parent_;
};

// Asks before the defaults of the feature (the string of its name) are
// applied to the whole workspace, while the run's warning is on; a ticked
// box turns it off for the rest of the run. True on "是".
bool ConfirmApplyDefaultsToWorkspace(uint32_t featurestring);
// The run's warning flag (set at start).
bool& ApplyDefaultsWarningOn();
