// The application's calculator keypad and the variable pad beside it. Both
// type into the value entry that is current: a tool's value prompt, a value
// combo box of a tool bar, or the keypad's own edit, which always ends up
// holding the same text as that entry. The keypad shows what the text
// evaluates to in the bound view's design.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/appservices.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/controls/keypadedit.h"
#include "ui/param/guieditexp.h"
#include "ui/param/padtargets.h"

class CCadView;
class CValueComboBox;
struct zdoc_tag;

constexpr uint32_t kKeypadEditId = 2378;
constexpr uint32_t kKeypadValueStatic = 7271;

// The caret of an edit as the key rules read it (see PadCaretIndex); -1
// for a missing edit. With selend the selection end is stored too.
int GetCaretCharIndex(qb::desk::Edit* edit, int* selend);
// Types text into the prompt's edit (or the target edit) and the keypad
// edit alike; removal deletes the selection or the character before the
// caret instead; replaceall empties the target first.
void InsertIntoPadTarget(MPadPrompt* prompt, qb::desk::Edit* target, const std::string& text, bool removal,
                         bool replaceall);
// Whether the window is one of the pads or inside one.
bool IsPadWindow(const qb::desk::Window* window);

class CKeypad : public qb::desk::Dialog {
 public:
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }
  explicit CKeypad(qb::desk::Window* parent);
  ~CKeypad() override;

  void SetTargets(CCadView* view, MPadPrompt* prompt, MPadValueOwner* owner, int kind);
  void SetValueTarget(CCadView* view, CDispKeypadEdit* combo, MPadValueOwner* owner);
  void InsertText(const std::string& text, bool replaceall);
  void UpdateValueDisplay();
  void FitToKeys(CCadView* view);
  void UpdateKeyLabels();
  void SetMeasureButtonState(int mode);
  // The bindings cleared (the owner and the kind stay).
  void ClearTargets();
  // A key or measure button pressed (its command id).
  void PressKey(uint32_t id);

  CCadView* GetView() const { return view_; }
  MPadPrompt* GetPrompt() const { return prompt_; }
  qb::desk::Edit* GetTargetEdit() const { return target_; }
  int GetValueKind() const { return kind_; }
  CGuiEditExp& KeypadEdit() { return edit_; }
  CToolTipBitmapButton& MeasureButton(int index) { return measure_[index]; }
  void SetMovingGuard(bool on) { moving_ = on; }
  std::string ValueText() const { return getdlgitemtext(kKeypadValueStatic); }

  bool oninitdialog() override;
  void onok() override;
  void oncancel() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  // The edit the key rules read: the prompt's or target edit unless the
  // keypad edit is the entry, else the keypad edit when it shows.
  qb::desk::Edit* referenceedit();
  void releasebuttons();
  void moved();

  CCadView* view_ = nullptr;
  MPadPrompt* prompt_ = nullptr;
  qb::desk::Edit* target_ = nullptr;
  CGuiEditExp edit_;
  int16_t kind_ = 0;
  MPadValueOwner* owner_ = nullptr;
  CToolTipBitmapButton measure_[6];
  bool moving_ = false;
};

// A list box with a tip per line.
class CTTipListBox : public qb::desk::ListBox {
 public:
  virtual std::string GetTipText(int line) = 0;
  // The tip of the line under a client point (as the mouse shows it).
  std::string TipAt(int y);
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  bool tipsenabled_ = true;
};

// The variables of a design with their values, one "name  =  value" line
// each; the standard design variables first, then those of the parametric
// menus with their descriptions as tips.
class CVariableListBox : public CTTipListBox {
 public:
  std::string GetTipText(int line) override;
  virtual void SetContext(CCadView* view) { view_ = view; }
  // Refilled; the widest line's width in pixels (0 without a design).
  virtual int Fill();
  virtual std::string NameFromLine(int line);
  void SetDocument(zdoc_tag* doc) { doc_ = doc; }
  CCadView* GetContext() const { return view_; }
  // A line's new value asked for and stored (the double click).
  void EditLineValue(qb::desk::Window* owner);
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  // A line with its tip; width grows to the line's when it is wider.
  void addline(const std::string& line, const std::string& tip, int& width);

 private:

  CCadView* view_ = nullptr;
  // Kept with their lines, so a sorted list shows each line's own tip.
  std::vector<std::pair<std::string, std::string>> tips_;
  zdoc_tag* doc_ = nullptr;
};

class CVarpad : public qb::desk::Dialog {
 public:
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }
  CVarpad();
  ~CVarpad() override;

  void SetPromptTarget(CCadView* view, MPadPrompt* prompt);
  void SetEditTarget(CCadView* view, qb::desk::Edit* edit);
  void ClearTargets();
  void SetDocument(CCadView* view);
  void Refresh();
  // The line clicked: its name typed into the entry.
  void ClickLine(int line);
  CVariableListBox& List() { return list_; }
  CCadView* GetView() const { return view_; }
  void SetMovingGuard(bool on) { moving_ = on; }

  bool oninitdialog() override;
  void oncancel() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  CVariableListBox list_;
  CCadView* view_ = nullptr;
  MPadPrompt* prompt_ = nullptr;
  qb::desk::Edit* target_ = nullptr;
  bool moving_ = false;
};

class CEditVarDlg : public qb::desk::Dialog {
 public:
  explicit CEditVarDlg(std::string name);
  bool oninitdialog() override;
  void onok() override;
  const std::string& ValueText() const { return value_; }

 private:
  std::string name_;
  std::string value_;
};

// Places the keypad below (or above) a screen point, the variable pad at
// its right, both kept on the screen.
void PlacePadsAt(CKeypad* keypad, qb::winpoint point);

// The keypad and variable pad of the application (see MAppPads), made on
// first use; ExistingAppPads does not make them (null before).
MAppPads* GetAppPads();
MAppPads* ExistingAppPads();
