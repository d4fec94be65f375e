// The modal calculator keypad and the application's keypad and variable
// pad, as the value edits reach them.
#pragma once

#include <string>

#include "platform/qt/window.h"

class CCadView;
class CDispKeypadEdit;

class CModalKeypadDlg {
 public:
  // exprkind 0 a real expression, 1 a boolean one; keypad kinds 1 and 2
  // offer the angle presets instead of fractions.
  CModalKeypadDlg(CCadView* view, int exprkind, std::string start, int keypadkind, qb::desk::Window* parent);
  // kAnswerOk only when the text evaluated; the text is then ResultText().
  int DoModal();
  const std::string& ResultText() const { return text_; }

 private:
  CCadView* view_;
  int exprkind_;
  std::string text_;
  int keypadkind_;
  qb::desk::Window* parent_;
};

// The application's pads bound to an edit (keypad with the pad mode,
// variable pad), placed beside the main window and shown topmost; false
// when the application has no pads.
bool ShowApplicationPads(CCadView* view, CDispKeypadEdit* edit, int padmode);
// The keypad's prompt edit while the keypad shows, else null; binding it
// to an edit makes it show and mirror that edit's text.
qb::desk::Window* GetKeypadPromptEdit();
void BindKeypadPromptEdit(CDispKeypadEdit* edit);
void UnbindKeypadPromptEdit(CDispKeypadEdit* edit);
