// The standard controls of dialogs: buttons, edits, labels and pictures,
// combo boxes and list boxes, each a window over its Qt widget.
//
// A control tells its parent what the user did with kMsgCommand (the
// control id in the low half of wparam, the notification code in the high
// half, the control's handle in lparam): kNotifyButtonClicked,
// kNotifyEditChange, kNotifyComboSelChange followed by kNotifyComboSelEndOk
// for a choice from the list, kNotifyComboEditUpdate and
// kNotifyComboEditChange for typing, kNotifyListSelChange and
// kNotifyListDoubleClick (list boxes with kListNotify). Changes made by
// these calls send nothing, except edit texts, which send
// kNotifyEditChange as a user's typing does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt/window.h"

class QWidget;

namespace qb::desk {

// A button's pushed state by message: kMsgButtonSetState with wparam 1
// (pushed) or 0; kMsgButtonGetState answers kButtonStatePushed while pushed.
constexpr uint32_t kMsgButtonGetState = 0x00F2;
constexpr uint32_t kMsgButtonSetState = 0x00F3;
constexpr uint32_t kButtonStatePushed = 0x0004;

class Button : public Window {
 public:
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }
  // kUnchecked, kChecked or kIndeterminate.
  void setcheck(uint32_t state);
  uint32_t getcheck() const;
  // Shows an image resource instead of a text.
  void setimage(uint32_t imageid);
  // Pictures of a bitmap button by image id (0: the up picture stands in):
  // the down one shows while the button is pushed, the disabled one while
  // it is disabled. False when the up picture is missing.
  bool loadbitmaps(uint32_t up, uint32_t down, uint32_t focus, uint32_t disabled);
  // The button as large as its up picture.
  void sizetocontent();
  // The pushed look (kMsgButtonSetState); it stays until taken back, and
  // is not the check of a check box.
  void setstate(bool pushed);
  bool getstate() const { return pushed_; }
  // The picture shown now (0 without pictures).
  uint32_t shownimage() const { return shown_; }
  // The width in pixels at which the button shows text whole in its font
  // ("&X" counting as X); for a check box or radio button with its mark.
  int widthfortext(const std::string& text) const;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void showpicture();
  bool pushed_ = false;
  uint32_t pictures_[4] = {};
  uint32_t shown_ = 0;
};

class Edit : public Window {
 public:
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }
  // As the system's edits do, the default processing of a lost focus tells
  // the parent (kNotifyEditKillFocus); a control that tells it in its own
  // way turns this off.
  intptr_t defwindowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void setkillfocusnotice(bool on) { killfocusnotice_ = on; }
  bool killfocusnotice() const { return killfocusnotice_; }
  void setsel(int start, int end);
  // The selection in characters; both the caret when nothing is selected,
  // -1 for an edit without a widget.
  void getsel(int* start, int* end) const;
  void replacesel(const std::string& text);
  void setreadonly(bool on);
  void limittext(int chars);

 private:
  bool killfocusnotice_ = true;
};

class Static : public Window {
 public:
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }
  // Shows an image resource (a picture control).
  void setimage(uint32_t imageid);
  uint32_t image() const { return image_; }

 private:
  uint32_t image_ = 0;
};

class ComboBox : public Window {
 public:
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }
  // A lost focus tells the parent (kNotifyComboKillFocus), as with Edit.
  intptr_t defwindowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void setkillfocusnotice(bool on) { killfocusnotice_ = on; }
  bool killfocusnotice() const { return killfocusnotice_; }
  // Answer the new entry's index (kListError on failure).
  int addstring(const std::string& text);
  int insertstring(int index, const std::string& text);
  int deletestring(int index);
  void resetcontent();
  int getcount() const;
  // -1 clears the choice.
  int setcursel(int index);
  int getcursel() const;
  std::string getlbtext(int index) const;
  // The first entry from start + 1 on (wrapping) whose text equals text
  // apart from letter case; kListError when none.
  int findstringexact(int start, const std::string& text) const;
  void setitemdata(int index, uintptr_t data);
  uintptr_t getitemdata(int index) const;
  void showdropdown(bool show);
  // Selects characters start to end of the edit part (end -1: to the end;
  // start -1: nothing); a box without an edit part ignores it.
  void seteditsel(int start, int end);

 private:
  bool killfocusnotice_ = true;
};

class ListBox : public Window {
 public:
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }
  int addstring(const std::string& text);
  int insertstring(int index, const std::string& text);
  int deletestring(int index);
  void resetcontent();
  int getcount() const;
  int setcursel(int index);
  int getcursel() const;
  std::string gettext(int index) const;
  // The width a text takes in the list's font (pixels).
  int entrywidth(const std::string& text) const;
  // How far the list scrolls sideways (pixels; 0 none, as made).
  void sethorizontalextent(int pixels);
  int gethorizontalextent() const;
};

// A slider ("msctls_trackbar32"): a move by the user sends its parent
// kMsgHScroll (kMsgVScroll when vertical) with kScrollThumbPosition and the
// position, the control's handle in lparam; the program's own settings
// send nothing.
class Trackbar : public Window {
 public:
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }
  void setrange(int minimum, int maximum, bool redraw = true);
  void setpos(int position, bool redraw = true);
  int getpos() const;
  int getrangemin() const;
  int getrangemax() const;
  // The steps of page keys and of arrow keys, and a tick every frequency
  // positions below the bar.
  void setpagesize(int size);
  void setlinesize(int size);
  void settickfreq(int frequency);
  int getpagesize() const;
  int getlinesize() const;
  int gettickfreq() const;
};

// An up-down control ("msctls_updown32"): two arrow buttons, up adding 1
// to its position and down taking 1 off, within its range. Before the
// position changes the parent gets kMsgNotify (wparam the control's id,
// lparam an UpDownNotice* with kNotifyUpDownDeltaPos); a parent answering
// non-zero keeps the position as it is. Settings by these calls send
// nothing.
constexpr uint32_t kNotifyUpDownDeltaPos = static_cast<uint32_t>(-722);
struct UpDownNotice {
  windowid from = kNoWindow;
  uint32_t id = 0;
  uint32_t code = kNotifyUpDownDeltaPos;
  int position = 0;
  int delta = 0;
};
class SpinButton : public Window {
 public:
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }
  void setrange(int minimum, int maximum);
  void setpos(int position);
  int getpos() const;
  int getrangemin() const;
  int getrangemax() const;
  // An arrow pressed as the user does it: +1 up, -1 down.
  void step(int delta);
  // While an arrow is held, each repeat moves by the increment of the last
  // entry whose time (seconds held) has passed; a single click moves by 1.
  struct accel {
    int seconds;
    int increment;
  };
  void setaccel(const std::vector<accel>& table);
  // The move of a repeat after the arrow was held that long.
  int stepsize(double heldseconds) const;

 private:
  std::vector<accel> accel_;
};

// A Qt control for a template's control class and style, and the window
// kind that wraps it; controls of other classes are drawing windows of
// their registered class.
QWidget* makecontrol(const std::string& classname, uint32_t style, const std::string& text, QWidget* parent);
Window* makecontrolwindow(const std::string& classname);
// Connects a control's Qt signals to the notifications its parent gets.
void connectnotifications(Window* control, const std::string& classname, uint32_t style);

}  // namespace qb::desk
