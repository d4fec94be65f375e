// A small tool bar of check-group buttons inside a dialog: one picture of
// a PNG strip per button, at most one button checked, and a click told to
// the parent as its button's command (kNotifyButtonClicked), as a push
// button of that id would.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/qt/window.h"

class QToolButton;

class CCheckGroupBar : public qb::desk::Window {
 public:
  // Button n shows cell n of the strip (cells as wide as the strip is
  // high); the bar takes the size of its buttons.
  bool Create(qb::desk::Window* parent, uint32_t id, uint32_t stripimage, const std::vector<uint32_t>& commands);
  // Checks the command's button alone; 0 (or a command of none) clears all.
  void CheckOnly(uint32_t command);
  bool IsChecked(uint32_t command) const;
  // The command a click on button n gives, as the user's click.
  void Click(size_t n);
  size_t Count() const { return buttons_.size(); }
  uint32_t Command(size_t n) const { return n < commands_.size() ? commands_[n] : 0; }

 private:
  std::vector<QToolButton*> buttons_;
  std::vector<uint32_t> commands_;
};
