// Sending and posting messages, the layer's clock and timers, the pointer
// capture, the keyboard focus and the key state.
//
// Posted messages wait in one queue of the program and are dispatched in
// the order they were posted, from whatever event loop runs (the
// application's, a modal dialog's or pumpmessages()), each after the
// program's pre-translation (accelerators). Once no posted message waits,
// invalid windows are painted.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/winmsg.h"

namespace qb::desk {

class Window;

// Delivers at once to the window's procedure; 0 when the window is gone.
intptr_t sendmessage(windowid window, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
// Queues for the window (kNoWindow: for the program, as kMsgQuit); false
// when the window is gone.
bool postmessage(windowid window, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
// Ends the application's message loop with an exit code.
void postquitmessage(int code);
// The message being handled now (the innermost), null outside a handler.
const winmsg* currentmessage();

// One number for a name, the same for every call with that name (letter
// case aside), from kMsgRegisteredFirst up; 0 for an empty name.
uint32_t registerwindowmessage(const std::string& name);

// Runs whatever waits (Qt events, posted messages, paints) without waiting
// for more. Tests drive windows with it.
void pumpmessages();
// Messages waiting in the queue.
size_t pendingmessages();

// ---- clock and timers
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since some start.
  virtual uint32_t now() const = 0;
};
// The clock timers and time stamps follow; null: the system's steady clock.
void setclock(Clock* clock);
uint32_t tickcount();
// A clock that only moves when told; advancing it posts kMsgTimer for each
// timer that came due (one per timer, however many periods passed).
class ManualClock : public Clock {
 public:
  uint32_t now() const override { return now_; }
  void advance(uint32_t ms);

 private:
  uint32_t now_ = 0;
};
uintptr_t settimer(windowid window, uintptr_t id, uint32_t ms);
bool killtimer(windowid window, uintptr_t id);

// ---- capture, focus, keys
// Pointer messages go to the capture window wherever the pointer is.
// Setting or releasing it sends kMsgCaptureChanged to the window losing it.
windowid setcapture(windowid window);
void releasecapture();
windowid getcapture();
// kMsgKillFocus to the old and kMsgSetFocus to the new window.
windowid setfocus(windowid window);
windowid getfocus();
// A key's state as of the last message taken from the input: kKeyStateDown
// while held, kKeyStateToggled after an odd number of presses. Pointer
// buttons are keys kKeyLButton, kKeyRButton and kKeyMButton.
uint16_t getkeystate(uint32_t key);
// Forgets every key state (tests).
void resetkeystate();

// ---- the pointer
winpoint getcursorpos();
// Moves the pointer (with a cursor-position hook, only its answer).
void setcursorpos(winpoint p);
// The innermost window under a screen point, kNoWindow when none.
windowid windowfrompoint(winpoint p);

// ---- the display
// The colours a palette display offers (2 to the depth, at most 256); 0 for
// a display of more colours, or none at all.
int displaycolours();

// A procedure that sees every message of one window before the window's
// own procedure (which it reaches through callownwindowproc). Setting one
// answers the hook it replaces; null takes it away. The hook goes with its
// window after kMsgNcDestroy.
using windowhook = intptr_t (*)(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam);
windowhook setwindowhook(windowid window, windowhook hook);
windowhook getwindowhook(windowid window);
intptr_t callownwindowproc(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam);

}  // namespace qb::desk
