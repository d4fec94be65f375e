/*
 * Links hook objects into one chain per window and finds the first of each chain through a
 * process-wide map. A single shared procedure sits on the window while its chain has members; it
 * hands a message to the first hook, and the base WindowProc carries it down to the window's own
 * procedure. The map, the links and the installed procedure must change together. The hooks are
 * not owned.
 */
#include "ui/windows/subclasswnd.h"

#include <unordered_map>

#include "platform/base/winmsg.h"
#include "platform/qt/messages.h"

namespace qb::ui {

// The friend named in the header, giving the free functions below access to the private links.
struct SubclassAccess {
  static CSubclassWnd*& next(CSubclassWnd* h) { return h->next_; }
  static qb::windowid& window(CSubclassWnd* h) { return h->hooked_; }
};

namespace {

// Window → the first hook of its chain, for the whole process.
std::unordered_map<qb::windowid, CSubclassWnd*>& hookmap() {
  static std::unordered_map<qb::windowid, CSubclassWnd*> map;
  return map;
}

intptr_t sharedhookproc(qb::windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  auto& map = hookmap();
  auto it = map.find(window);
  if (it == map.end() || it->second == nullptr) {
    qb::desk::setwindowhook(window, nullptr);
    return qb::desk::callownwindowproc(window, message, wparam, lparam);
  }
  if (message == qb::kMsgNcDestroy) {
    // Every hook lets go of the window before its last message.
    for (CSubclassWnd* h = it->second; h != nullptr;) {
      // Read before the link is cleared. A hook released here counts as unhooked, so its
      // destructor later leaves the map alone.
      CSubclassWnd* next = SubclassAccess::next(h);
      SubclassAccess::next(h) = nullptr;
      SubclassAccess::window(h) = qb::kNoWindow;
      h = next;
    }
    map.erase(it);
    qb::desk::setwindowhook(window, nullptr);
    return qb::desk::callownwindowproc(window, message, wparam, lparam);
  }
  return it->second->WindowProc(message, wparam, lparam);
}

}  // namespace

CSubclassWnd* FirstWindowHook(qb::windowid window) {
  auto& map = hookmap();
  auto it = map.find(window);
  return it != map.end() ? it->second : nullptr;
}

// Without this the chain would keep a pointer to a destroyed hook.
CSubclassWnd::~CSubclassWnd() { Unlink(); }

bool CSubclassWnd::HookWindow(qb::windowid window) {
  if (window == qb::kNoWindow) {
    Unlink();
    return true;
  }
  // A hook is in one chain at most. Hooking the same window again moves it to the front: B, A
  // becomes A, B.
  Unlink();
  auto& map = hookmap();
  auto it = map.find(window);
  next_ = it != map.end() ? it->second : nullptr;
  map[window] = this;
  hooked_ = window;
  // A non-empty chain already has the shared procedure installed.
  if (next_ == nullptr) qb::desk::setwindowhook(window, &sharedhookproc);
  return true;
}

void CSubclassWnd::Unlink() {
  if (hooked_ == qb::kNoWindow) return;
  auto& map = hookmap();
  auto it = map.find(hooked_);
  if (it != map.end()) {
    // The first hook hands its place to the next, or removes the procedure if it was alone; a
    // later one is bypassed by its predecessor.
    if (it->second == this) {
      if (next_ != nullptr) {
        it->second = next_;
      } else {
        map.erase(it);
        qb::desk::setwindowhook(hooked_, nullptr);
      }
    } else {
      for (CSubclassWnd* h = it->second; h != nullptr; h = h->next_)
        if (h->next_ == this) {
          h->next_ = next_;
          break;
        }
    }
  }
  next_ = nullptr;
  hooked_ = qb::kNoWindow;
}

intptr_t CSubclassWnd::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // An override that doesn't call this version ends the message there.
  if (next_ != nullptr) return next_->WindowProc(message, wparam, lparam);
  return qb::desk::callownwindowproc(hooked_, message, wparam, lparam);
}

}  // namespace qb::ui
