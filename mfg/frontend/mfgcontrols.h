// Dialog fields bound to real variables of a manufacturing document. Each
// control knows its view and the variable it shows; when a dialog takes its
// values, a control first runs "oldvar <name>" through the view, which puts
// the variable's present value into the document's undo history, and then
// writes the new value.
#pragma once

#include <string>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

class CKMView;

class CMfgMenuEdit : public qb::desk::Edit {
 public:
  // The dialog's value (lengths scaled by the document's length factor,
  // angles in radians) and the stored one.
  virtual void SetValue(float value) { value_ = value; }
  virtual float GetValue() { return value_; }
  virtual void SetOwner(CKMView* view) { view_ = view; }
  // Reads the variable (a missing one reads 0) and shows it.
  virtual void Refresh();
  // Parses the text and writes the variable; false (nothing changed) when
  // the text does not evaluate.
  virtual bool Apply();
  virtual void SetVariableName(const std::string& name) { name_ = name; }
  virtual void AfterRead() {}
  virtual void AfterParse(float value) { (void)value; }
  virtual bool ParseText(float* value);
  // The value as text in the window.
  virtual std::string FormatStored();

  float StoredValue() const { return value_; }
  CKMView* Owner() const { return view_; }
  const std::string& VariableName() const { return name_; }

 protected:
  float value_ = 0;
  CKMView* view_ = nullptr;
  std::string name_;
};

class CMfgLengthEdit : public CMfgMenuEdit {
 public:
  void SetValue(float value) override;
  float GetValue() override;
  float UnscaledValue() const { return value_; }

 protected:
  float LengthFactor() const;
};

class CMfgLengthEditNoFormat : public CMfgLengthEdit {
 public:
  std::string FormatStored() override;
};

class CMfgAngleEdit : public CMfgMenuEdit {
 public:
  void SetValue(float value) override;
  float GetValue() override;
};

// A radio group or check box bound to a variable (plain objects, not
// windows).
class CMfgChoice {
 public:
  explicit CMfgChoice(CKMView* view = nullptr) : view_(view) {}
  virtual ~CMfgChoice() = default;
  // Records the old value and writes the new one when a name is set.
  virtual void SetValue(int value);
  // Reads the variable (truncated toward zero) when a name is set.
  virtual int GetValue();
  virtual void SetOwner(CKMView* view) { view_ = view; }
  virtual void SetVariableName(const std::string& name) { name_ = name; }

 protected:
  int value_ = 0;
  CKMView* view_ = nullptr;
  std::string name_;
};

class CMfgRadio : public CMfgChoice {
 public:
  using CMfgChoice::CMfgChoice;
};
class CMfgCheckBox : public CMfgChoice {
 public:
  using CMfgChoice::CMfgChoice;
};

// "oldvar <name>" through the view, then the variable set in its document.
bool MfgRecordAndSet(CKMView* view, const std::string& name, float value);

// Data exchange of a bound field with its dialog item; false fails the
// exchange (the field keeps the focus).
bool MfgExchangeCheck(qb::desk::Dialog& dialog, bool saving, uint32_t id, CMfgCheckBox& box);
// The first button of the group is id; the buttons follow it in the
// dialog's order up to the next group.
bool MfgExchangeRadio(qb::desk::Dialog& dialog, bool saving, uint32_t id, CMfgRadio& radio);
bool MfgExchangeEdit(qb::desk::Dialog& dialog, bool saving, uint32_t id, CMfgMenuEdit& edit);
// The index of the group's checked button (-1 none), and choosing one.
int MfgRadioIndex(qb::desk::Dialog& dialog, uint32_t first);
void MfgSetRadioIndex(qb::desk::Dialog& dialog, uint32_t first, int index);
