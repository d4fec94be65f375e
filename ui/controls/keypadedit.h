// Edits that carry a small button beside them: the calculator button that
// opens the keypad, or a two-state direction button, and for value lists a
// drop-down arrow. The buttons live in a window of their own beside the
// edit (keypad mode 1) or around it (keypad mode 0, where that window takes
// the edit's place and id in its dialog and answers text requests for it).
// Every notification goes to GetNotifyParent().
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/controls.h"

class CCadView;
class CDispKeypadEdit;
struct zdoc_tag;

// Messages to the notify parent (wparam the control id).
constexpr uint32_t WM_VALUEEDIT_CHANGED = qb::kMsgUser + 101;   // lparam: the value as a whole number
constexpr uint32_t WM_VALUEEDIT_SETFOCUS = qb::kMsgUser + 102;  // lparam: the window that lost the focus
constexpr uint32_t WM_VALUEEDIT_KILLFOCUS = qb::kMsgUser + 103; // lparam: the window getting it
constexpr uint32_t WM_KEYPAD_TEXTCHANGED = qb::kMsgUser + 110;

// Control ids of the buttons and the first id a sibling button window tries.
constexpr uint32_t kKeypadButtonId = 2081;
constexpr uint32_t kDirectionButtonId = 2254;
constexpr uint32_t kDropButtonId = 7273;
constexpr uint32_t kFirstButtonWindowId = 2783;

// A bitmap push button with a tool tip of its own.
class CToolTipBitmapButton : public qb::desk::Button {
 public:
  // Images by id (0: none); the up image shows. Our images carry their own
  // transparency, so no background colour needs replacing.
  virtual bool LoadBitmaps(uint32_t up, uint32_t down, uint32_t focus, uint32_t disabled);
  void SetToolTipText(const std::string& text, bool keeppushed);
  void RemoveToolTip();
  const std::string& ToolTipText() const { return tip_; }
  uint32_t UpImage() const { return up_; }
  uint32_t DownImage() const { return down_; }
  bool KeepPushed() const { return keeppushed_; }

 private:
  std::string tip_;
  bool keeppushed_ = false;
  uint32_t up_ = 0, down_ = 0, focus_ = 0, disabled_ = 0;
};

class CButtonWnd : public qb::desk::Window {
 public:
  static const qb::desk::MessageMap* classmap();
  const qb::desk::MessageMap* messagemap() const override { return classmap(); }

  virtual bool Create(qb::desk::Window* parent, uint32_t id, CDispKeypadEdit* edit, bool hastoggle, bool assibling);
  virtual bool AddDropButton(qb::desk::Window* parent, uint32_t id, CDispKeypadEdit* edit);
  virtual void PressDropButton();
  virtual void ReleaseDropButton();
  virtual int GetDropButtonWidth() const;
  virtual bool HasToggle() const { return hastoggle_ != 0; }
  virtual void SetToggleState(int state);
  virtual int GetToggleState() const { return state_; }

  CToolTipBitmapButton& KeypadButton() { return keypad_; }
  qb::desk::Button& DropButton() { return drop_; }
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  bool makewindow(qb::desk::Window* parent, uint32_t id);
  void flip();

  CToolTipBitmapButton keypad_;
  qb::desk::Button drop_;
  CDispKeypadEdit* edit_ = nullptr;
  int hastoggle_ = 0;
  int state_ = 0;
  bool droppushed_ = false;
  bool assibling_ = true;
};

class CDispKeypadEdit : public qb::desk::Edit {
 public:
  CDispKeypadEdit() = default;
  ~CDispKeypadEdit() override;

  // Kind 4 makes a text edit (no button), 9 an integer edit, 3 one with the
  // direction button; with withbutton the keypad button is attached.
  virtual bool Create(uint32_t style, const qb::winrect& rect, qb::desk::Window* parent, uint32_t id, int keypadmode,
                      int kind, bool withbutton);
  virtual bool AttachKeypadButton(qb::desk::Window* parent, int keypadmode, bool hastoggle);
  virtual bool AttachDropButton(qb::desk::Window* parent);
  virtual void SetCadView(CCadView* view) { view_ = view; }
  virtual void ShowPads() {}
  virtual void OnDropDown() {}
  virtual bool OnKeypadButton() { return OpenKeypad(); }
  virtual bool OnDropButton();
  virtual bool HasToggle() const;
  virtual void SetToggleState(int state);
  virtual int GetToggleState() const;
  virtual void SetText(const std::string& text) { settext(text); }
  virtual void NotifyKeypad(const std::string& text) { (void)text; }

  // The edit and its buttons together.
  bool EnableWindow(bool enable);
  void ShowWindow(int command);
  CButtonWnd* GetButtonWnd();
  qb::desk::Window* GetNotifyParent();

  CCadView* GetCadView() const { return view_; }
  // The design a dialog without a view evaluates in, and whether the text
  // is a condition: both go to the modal keypad.
  void SetCoreDoc(zdoc_tag* doc) { coredoc_ = doc; }
  zdoc_tag* GetCoreDoc() const { return coredoc_; }
  void SetCondition(bool on) { condition_ = on ? 1 : 0; }
  bool IsCondition() const { return condition_ != 0; }
  int GetKeypadMode() const { return keypadmode_; }
  void SetKeypadModeValue(int mode) { keypadmode_ = mode; }
  int GetKeypadKind() const { return keypadkind_; }
  void SetKeypadKind(int kind) { keypadkind_ = static_cast<int16_t>(kind); }
  bool IsTextMode() const { return textmode_ != 0; }
  void SetTextMode(bool on) { textmode_ = on ? 1 : 0; }
  bool IsIntegerMode() const { return integermode_ != 0; }
  void SetIntegerMode(bool on) { integermode_ = on ? 1 : 0; }
  bool IsModified() const { return modified_; }

 protected:
  // The base keypad button: the modal keypad (mode 1) or the application's
  // pads (mode 0); false without buttons, so a typed blank stays text.
  bool OpenKeypad();

  CButtonWnd buttons_;
  int keypadmode_ = 1;
  CCadView* view_ = nullptr;
  zdoc_tag* coredoc_ = nullptr;
  int condition_ = 0;
  int16_t keypadkind_ = 0;
  int textmode_ = 0;
  int integermode_ = 0;
  bool modified_ = false;
};
