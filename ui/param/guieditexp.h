// The keypad's own expression edit. What is typed into it goes on to the
// prompt or the value edit it is bound to after every character; while it
// has the focus it is the entry the keys type into. A right click on a
// "step(...)" call edits the call in the step-function dialog.
#pragma once

#include <cstdint>

#include "platform/qt/controls.h"

class MPadPrompt;

// Messages to the parent (wparam the edit's id): after a typed character,
// and when the focus left (lparam the window getting it).
constexpr uint32_t kMsgPadEditChanged = 1181;
constexpr uint32_t kMsgPadEditLeft = 1127;

class CGuiEditExp : public qb::desk::Edit {
 public:
  bool Create(uint32_t style, const qb::winrect& rect, qb::desk::Window* parent, uint32_t id);
  // Binds a prompt (the mirror goes); none empties the edit.
  void SetPrompt(MPadPrompt* prompt);
  // Binds a value edit to mirror (the prompt goes); none empties the edit.
  void SetTextWindow(qb::desk::Edit* edit);
  // Both bindings dropped, the text kept.
  void Unbind() {
    prompt_ = nullptr;
    mirror_ = nullptr;
  }
  MPadPrompt* GetPrompt() const { return prompt_; }
  qb::desk::Edit* GetTextWindow() const { return mirror_; }
  bool IsModified() const { return modified_; }
  // Set while the edit itself is the entry the keys type into.
  bool HasPadFocus() const { return focus_; }
  void SetPadFocus(bool on) { focus_ = on; }
  // The text copied to the prompt's edit and the mirrored edit.
  void CopyToTargets();
  // Its own font, made like the one it has.
  void SetStandardFont();
  // The step call under the client x position edited in its dialog; by
  // character index, the same.
  void EditStepCall(int x);
  void EditStepCallAt(int at);
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  MPadPrompt* prompt_ = nullptr;
  qb::desk::Edit* mirror_ = nullptr;
  bool modified_ = false;
  bool focus_ = false;
};
