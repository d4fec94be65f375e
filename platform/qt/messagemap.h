// Message maps: which member of a class answers which message or command.
//
// Each class that answers messages keeps one static table of entries and
// chains it to its base class's table; a lookup walks from the most derived
// table to the base, so a derived class overrides its base entry by entry.
// Entries are made by the typed builders below, which take the handler as a
// template argument and crack the message parameters for it:
//
//   const MessageMap* CKMView::classmap() {
//     static const MessageEntry entries[] = {
//         onmouse<&CKMView::OnLButtonDown>(kMsgLButtonDown),
//         oncmdrange<&CKMView::OnTool>(25500, 25929),
//         onupdateui<&CKMView::OnUpdateCopy>(26169),
//     };
//     static const MessageMap map{View::classmap(), entries};
//     return &map;
//   }
//   const MessageMap* CKMView::messagemap() const { return classmap(); }
//
// Commands (kMsgCommand from menus, tool bars, accelerators and controls)
// travel along a route of command targets (view, document, child frame,
// main frame, application); the first target with a matching entry answers.
// Update handlers tell a menu item or button whether it is enabled, checked
// or what it reads: an item without any handler on the route is disabled,
// an item with a command handler but no update handler stays enabled.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/dc.h"
#include "platform/base/winmsg.h"

namespace qb::desk {

class CommandTarget;

// What an update pass learns about one command.
class CommandUI {
 public:
  explicit CommandUI(uint32_t id) : id_(id) {}
  virtual ~CommandUI() = default;
  uint32_t id() const { return id_; }
  void enable(bool on = true) {
    enabled_ = on;
    enableset_ = true;
  }
  // 0 unchecked, 1 checked, 2 indeterminate.
  void setcheck(int state = 1) { check_ = state; radio_ = false; }
  void setradio(bool on = true) { check_ = on ? 1 : 0; radio_ = true; }
  void settext(const std::string& text) { text_ = text; textset_ = true; }
  bool enabled() const { return enabled_; }
  int check() const { return check_; }
  bool radio() const { return radio_; }
  bool textset() const { return textset_; }
  const std::string& text() const { return text_; }
  // Whether an update handler set the enabled state.
  bool enableset() const { return enableset_; }

 private:
  uint32_t id_;
  bool enabled_ = true;
  bool enableset_ = false;
  int check_ = 0;
  bool radio_ = false;
  bool textset_ = false;
  std::string text_;
};

// Codes of a command lookup besides the notification codes of controls.
enum : uint32_t {
  kCodeUpdate = 0xFFFFFFFEu,  // run the update handler (ui given)
  kCodeProbe = 0xFFFFFFFDu,   // answer whether a command handler exists, run nothing
};

struct MessageEntry {
  enum class kind : uint8_t { message, registered, command, update, notify };
  using thunk = intptr_t (*)(CommandTarget* target, uint32_t what, uintptr_t wparam, intptr_t lparam,
                             CommandUI* ui);
  kind k;
  uint32_t message;            // kind message
  const uint32_t* registered;  // kind registered: where the number lives
  uint32_t code;               // kind notify: the notification code
  uint32_t first, last;        // command ids (a single id: first == last)
  thunk call;
};

struct MessageMap {
  const MessageMap* base;
  std::span<const MessageEntry> entries;
  // The first entry for a window message, walking to the base maps.
  const MessageEntry* findmessage(uint32_t message) const;
  // The first entry for a command id with a notification code: command
  // entries match codes 0 and 1 (menus, accelerators, button clicks),
  // notify entries their own code, update entries kCodeUpdate.
  const MessageEntry* findcommand(uint32_t id, uint32_t code) const;
};

// Anything that answers commands.
class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  static const MessageMap* classmap();
  virtual const MessageMap* messagemap() const { return classmap(); }
  // Answers a command from this target's own map (then along its route in
  // the classes that route): true when an entry took it. With kCodeUpdate
  // an update handler fills ui; with kCodeProbe nothing runs.
  virtual bool oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui);
  // Only this target's own map, no route.
  bool dispatchcommand(uint32_t id, uint32_t code, CommandUI* ui);
};

// Runs the update pass for one command along a target's route: the update
// handler's answer, or enabled when a command handler exists, disabled when
// none does.
void updatecommand(CommandTarget* target, CommandUI& ui);

// ---------------------------------------------------------------- builders

namespace detail {
template <class M>
struct memberof;
template <class C, class R, class... A>
struct memberof<R (C::*)(A...)> {
  using type = C;
};
template <auto F>
using classof = typename memberof<decltype(F)>::type;

template <auto F>
classof<F>* self(CommandTarget* t) {
  return static_cast<classof<F>*>(t);
}

inline winpoint pointof(intptr_t lparam) { return {xparam(lparam), yparam(lparam)}; }
}  // namespace detail

// Any message: intptr_t (T::*)(uintptr_t wparam, intptr_t lparam).
template <auto F>
constexpr MessageEntry onmessage(uint32_t message) {
  return {MessageEntry::kind::message, message, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            return (detail::self<F>(t)->*F)(w, l);
          }};
}

// A message numbered by registerwindowmessage, read from *number when a
// message is looked up: intptr_t (T::*)(uintptr_t, intptr_t).
template <auto F>
constexpr MessageEntry onregistered(const uint32_t* number) {
  return {MessageEntry::kind::registered, 0, number, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            return (detail::self<F>(t)->*F)(w, l);
          }};
}

// Pointer buttons and moves: void (T::*)(uint32_t flags, winpoint client).
template <auto F>
constexpr MessageEntry onmouse(uint32_t message) {
  return {MessageEntry::kind::message, message, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(static_cast<uint32_t>(w), detail::pointof(l));
            return 0;
          }};
}

// The wheel: bool (T::*)(uint32_t flags, int16_t delta, winpoint screen).
template <auto F>
constexpr MessageEntry onwheel() {
  return {MessageEntry::kind::message, kMsgMouseWheel, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            return (detail::self<F>(t)->*F)(loword(w), static_cast<int16_t>(hiword(w)), detail::pointof(l)) ? 1 : 0;
          }};
}

// Keys and characters: void (T::*)(uint32_t key, uint32_t repeat, uint32_t flags)
// where flags are the high half of lparam (scan code, extended, previous
// state, transition).
template <auto F>
constexpr MessageEntry onkey(uint32_t message) {
  return {MessageEntry::kind::message, message, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(static_cast<uint32_t>(w), loword(static_cast<uintptr_t>(l)),
                                      hiword(static_cast<uintptr_t>(l)));
            return 0;
          }};
}

// void (T::*)(uintptr_t timer).
template <auto F>
constexpr MessageEntry ontimer() {
  return {MessageEntry::kind::message, kMsgTimer, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(w);
            return 0;
          }};
}

// void (T::*)(uint32_t kind, int32_t cx, int32_t cy).
template <auto F>
constexpr MessageEntry onsize() {
  return {MessageEntry::kind::message, kMsgSize, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(static_cast<uint32_t>(w), loword(static_cast<uintptr_t>(l)),
                                      hiword(static_cast<uintptr_t>(l)));
            return 0;
          }};
}

// void (T::*)(int32_t x, int32_t y): the new client origin.
template <auto F>
constexpr MessageEntry onmove() {
  return {MessageEntry::kind::message, kMsgMove, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t, intptr_t l, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(xparam(l), yparam(l));
            return 0;
          }};
}

// Messages without parameters (paint, close, destroy): void (T::*)().
template <auto F>
constexpr MessageEntry onplain(uint32_t message) {
  return {MessageEntry::kind::message, message, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t, intptr_t, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)();
            return 0;
          }};
}

// kMsgCreate: int (T::*)(), -1 refuses the window.
template <auto F>
constexpr MessageEntry oncreate() {
  return {MessageEntry::kind::message, kMsgCreate, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t, intptr_t, CommandUI*) -> intptr_t {
            return (detail::self<F>(t)->*F)();
          }};
}

// kMsgEraseBackground: bool (T::*)(DeviceContext& dc), true when erased.
template <auto F>
constexpr MessageEntry onerasebackground() {
  return {MessageEntry::kind::message, kMsgEraseBackground, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t, CommandUI*) -> intptr_t {
            return (detail::self<F>(t)->*F)(*reinterpret_cast<DeviceContext*>(w)) ? 1 : 0;
          }};
}

// kMsgSetCursor: bool (T::*)(windowid window, uint32_t hittest, uint32_t message).
template <auto F>
constexpr MessageEntry onsetcursor() {
  return {MessageEntry::kind::message, kMsgSetCursor, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            return (detail::self<F>(t)->*F)(static_cast<windowid>(w), loword(static_cast<uintptr_t>(l)),
                                            hiword(static_cast<uintptr_t>(l)))
                       ? 1
                       : 0;
          }};
}

// kMsgSetFocus, kMsgKillFocus: void (T::*)(windowid other).
template <auto F>
constexpr MessageEntry onfocus(uint32_t message) {
  return {MessageEntry::kind::message, message, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(static_cast<windowid>(w));
            return 0;
          }};
}

// kMsgSysCommand: void (T::*)(uint32_t command, intptr_t lparam).
template <auto F>
constexpr MessageEntry onsyscommand() {
  return {MessageEntry::kind::message, kMsgSysCommand, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(static_cast<uint32_t>(w), l);
            return 0;
          }};
}

// kMsgShowWindow: void (T::*)(bool show, uint32_t status).
template <auto F>
constexpr MessageEntry onshowwindow() {
  return {MessageEntry::kind::message, kMsgShowWindow, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(w != 0, static_cast<uint32_t>(l));
            return 0;
          }};
}

// kMsgActivate: void (T::*)(uint32_t state, windowid other, bool minimized).
template <auto F>
constexpr MessageEntry onactivate() {
  return {MessageEntry::kind::message, kMsgActivate, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(loword(w), static_cast<windowid>(l), hiword(w) != 0);
            return 0;
          }};
}

// kMsgCopyData: bool (T::*)(windowid from, const copydata& data).
template <auto F>
constexpr MessageEntry oncopydata() {
  return {MessageEntry::kind::message, kMsgCopyData, nullptr, 0, 0, 0,
          [](CommandTarget* t, uint32_t, uintptr_t w, intptr_t l, CommandUI*) -> intptr_t {
            return (detail::self<F>(t)->*F)(static_cast<windowid>(w), *reinterpret_cast<const copydata*>(l)) ? 1 : 0;
          }};
}

// A command: void (T::*)().
template <auto F>
constexpr MessageEntry oncmd(uint32_t id) {
  return {MessageEntry::kind::command, 0, nullptr, 0, id, id,
          [](CommandTarget* t, uint32_t, uintptr_t, intptr_t, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)();
            return 1;
          }};
}

// A range of commands: void (T::*)(uint32_t id).
template <auto F>
constexpr MessageEntry oncmdrange(uint32_t first, uint32_t last) {
  return {MessageEntry::kind::command, 0, nullptr, 0, first, last,
          [](CommandTarget* t, uint32_t id, uintptr_t, intptr_t, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(id);
            return 1;
          }};
}

// The update handler of a command: void (T::*)(CommandUI&).
template <auto F>
constexpr MessageEntry onupdateui(uint32_t id) {
  return {MessageEntry::kind::update, 0, nullptr, kCodeUpdate, id, id,
          [](CommandTarget* t, uint32_t, uintptr_t, intptr_t, CommandUI* ui) -> intptr_t {
            (detail::self<F>(t)->*F)(*ui);
            return 1;
          }};
}

// The update handler of a range: void (T::*)(CommandUI&), ui.id() tells which.
template <auto F>
constexpr MessageEntry onupdateuirange(uint32_t first, uint32_t last) {
  return {MessageEntry::kind::update, 0, nullptr, kCodeUpdate, first, last,
          [](CommandTarget* t, uint32_t, uintptr_t, intptr_t, CommandUI* ui) -> intptr_t {
            (detail::self<F>(t)->*F)(*ui);
            return 1;
          }};
}

// A control's notification (kNotifyComboSelEndOk ... from control id): void (T::*)().
template <auto F>
constexpr MessageEntry onnotify(uint32_t code, uint32_t id) {
  return {MessageEntry::kind::notify, 0, nullptr, code, id, id,
          [](CommandTarget* t, uint32_t, uintptr_t, intptr_t, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)();
            return 1;
          }};
}

// A notification from a range of controls: void (T::*)(uint32_t id).
template <auto F>
constexpr MessageEntry onnotifyrange(uint32_t code, uint32_t first, uint32_t last) {
  return {MessageEntry::kind::notify, 0, nullptr, code, first, last,
          [](CommandTarget* t, uint32_t id, uintptr_t, intptr_t, CommandUI*) -> intptr_t {
            (detail::self<F>(t)->*F)(id);
            return 1;
          }};
}

}  // namespace qb::desk
