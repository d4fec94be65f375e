// An edit for one real number, read without the core: a number, a short
// sum or difference, a fraction, or inch sixteenths after a backquote
// ("3`8" is 3.5).
#pragma once

#include <string>

#include "platform/qt/controls.h"

namespace qb::ui {

// false for a text the edit does not take; value untouched then.
bool ParseRealText(const std::string& text, double& value);
// Equal within a tolerance that grows with the magnitude of a.
bool NearlyEqual(float a, float b);

// A window over an edit control, made by a template or by Create; it
// reads its text when it loses the focus.
class CRealEdit : public qb::desk::Edit {
 public:
  CRealEdit() = default;
  ~CRealEdit() override;
  // A bordered child edit of the parent.
  bool Create(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id);

  double m_value = 0.0;
  int m_decimals = 6;
  int m_unscaled = 1;
  double m_scale = 1.0;
  int m_changed = 0;
  int m_blank = 1;

  void ShowValue();
  // Takes the text as the value; false (the old value shown again) when it
  // is not a number the edit takes.
  bool ReadValue();

 protected:
  // A text it cannot take is answered with a warning before the default
  // processing.
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
};

}  // namespace qb::ui
