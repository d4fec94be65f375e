// Hooks that several objects chain onto one window: each sees the window's
// messages before the next one and before the window's own procedure. The
// hook installed last is asked first.
#pragma once

#include <cstdint>

#include "platform/base/winmsg.h"

namespace qb::ui {

class CSubclassWnd {
 public:
  CSubclassWnd() = default;
  virtual ~CSubclassWnd();
  CSubclassWnd(const CSubclassWnd&) = delete;
  CSubclassWnd& operator=(const CSubclassWnd&) = delete;

  // A window puts this hook at the head of its chain; kNoWindow takes it
  // out of the chain it is in. Always true.
  bool HookWindow(qb::windowid window);
  bool IsHooked() const { return hooked_ != qb::kNoWindow; }
  qb::windowid HookedWindow() const { return hooked_; }

  // Passes the message on: to the next hook, or the window's own procedure
  // after the last one.
  virtual intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam);

 private:
  friend struct SubclassAccess;
  void Unlink();

  qb::windowid hooked_ = qb::kNoWindow;
  CSubclassWnd* next_ = nullptr;
};

// The first hook of a window, null when it has none.
CSubclassWnd* FirstWindowHook(qb::windowid window);

}  // namespace qb::ui
