// An edit for one real number, read without the core: a number, a short
// sum or difference, a fraction, or inch sixteenths after a backquote
// ("3`8" is 3.5).
#pragma once

#include <QLineEdit>
#include <string>

namespace qb::ui {

// false for a text the edit does not take; value untouched then.
bool ParseRealText(const std::string& text, double& value);
// Equal within a tolerance that grows with the magnitude of a.
bool NearlyEqual(float a, float b);

class CRealEdit : public QLineEdit {
 public:
  explicit CRealEdit(QWidget* parent = nullptr);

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
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace qb::ui
