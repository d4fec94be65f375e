// What the pads type into besides their own edit: a drawing tool's value
// prompt, and an object that takes a finished value without a prompt. The
// tool framework's prompt implements MPadPrompt; a prompt that goes while
// the pads are bound to it first calls MAppPads::ResetPads.
#pragma once

#include <string>

class CDispKeypadEdit;

class MPadPrompt {
 public:
  virtual ~MPadPrompt() = default;
  // The prompt's edit (its value kind is the edit's keypad kind: 0 length,
  // 1 angle, 2 absolute angle); null while it has none.
  virtual CDispKeypadEdit* GetEdit() = 0;
  // 0 when not measuring.
  virtual int GetMeasureMode() = 0;
  // 0 ends measuring.
  virtual void SetMeasureMode(int mode) = 0;
  virtual void UpdateMeasureCursor() = 0;
  virtual void SetAbsoluteMode() = 0;
  // The typed value goes to the tool.
  virtual void Accept() = 0;
  // Set around a focus change made by a pad, so that the edit's focus
  // handling does not make its prompt current again.
  virtual void SetFocusFromPad(bool on) = 0;
};

class MPadValueOwner {
 public:
  virtual ~MPadValueOwner() = default;
  virtual void AcceptValueText(const std::string& text) = 0;
  virtual void StartMeasuring(int mode) = 0;
};
