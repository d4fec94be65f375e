/*
 * Runs a window message system on top of Qt's event loop. Posted messages wait in one queue, and a
 * single Qt event wakes a dispatcher that drains it: each message updates the key state, passes
 * pretranslation and then reaches its window's hook or window procedure. Sent messages skip the
 * queue and go straight to that last step. Timers feed the same queue, while paints wait in a list
 * of their own until the queue is empty. Capture, focus, key state and the clock are shared
 * globals, so their setters change them before sending messages, and handlers see the new state.
 */
#include "platform/qt/messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/base/handles.h"
#include "platform/qt/application.h"
#include "platform/qt/internal.h"

namespace qb::desk {

namespace {

constexpr QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 57);

std::deque<winmsg> gqueue;
std::vector<windowid> gpaints;
bool gwakepending = false;
dispatchrecord* gdispatch = nullptr;

Clock* gclock = nullptr;

struct timer {
  windowid window;
  uintptr_t id;
  uint32_t interval;
  uint32_t due;
};
std::vector<timer> gtimers;
QTimer* gsystemtimer = nullptr;

windowid gcapture = kNoWindow;
windowid gfocus = kNoWindow;
bool gsettingfocus = false;
// One byte for each key code: bit 0x80 is set while the key is down, and bit 1 is the toggle
// state.
uint8_t gkeys[256] = {};

bool ghaspos = false;
winpoint gpos;

std::map<std::string, uint32_t> gregistered;

void drain();

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    // Cleared before draining, so a message posted by a handler asks for a new wake event. A
    // nested event loop inside a handler can then go on delivering.
    gwakepending = false;
    drain();
    return true;
  }
};

Dispatcher* dispatcher() {
  static Dispatcher* d = nullptr;
  // Made on first use, and not before the application object exists; until then callers get null.
  if (d == nullptr && QCoreApplication::instance() != nullptr) d = new Dispatcher;
  return d;
}

void firetimers();

// Platforms without a pointer of their own (offscreen tests) have no grab:
// the layer's own capture is all there is.
bool cangrab() {
  const QString p = QGuiApplication::platformName();
  return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

void scheduletimers() {
  // With a replacement clock set, due times no longer follow real time, so the Qt timer is stopped
  // and ManualClock::advance fires the timers instead.
  if (gclock != nullptr || gtimers.empty() || QCoreApplication::instance() == nullptr) {
    if (gsystemtimer != nullptr) gsystemtimer->stop();
    return;
  }
  if (gsystemtimer == nullptr) {
    gsystemtimer = new QTimer(dispatcher());
    gsystemtimer->setSingleShot(true);
    QObject::connect(gsystemtimer, &QTimer::timeout, dispatcher(), [] { firetimers(); });
  }
  const uint32_t now = tickcount();
  int32_t wait = INT32_MAX;
  // The signed difference keeps the order right when the 32-bit tick count wraps: with now
  // 0xFFFFFFF0 and due 0x10 the wait is 32 ms. An overdue timer gives a negative wait, which
  // becomes 0 below.
  for (const timer& t : gtimers) wait = std::min<int32_t>(wait, static_cast<int32_t>(t.due - now));
  gsystemtimer->start(std::max(0, wait));
}

bool timerqueued(windowid w, uintptr_t id) {
  return std::any_of(gqueue.begin(), gqueue.end(), [&](const winmsg& m) {
    return m.window == w && m.message == kMsgTimer && m.wparam == id;
  });
}

// A timer that came due posts one kMsgTimer unless one still waits; missed
// periods are not made up.
void firetimers() {
  const uint32_t now = tickcount();
  // Posting just appends to the queue and runs no handler here, so gtimers cannot change during
  // this loop.
  for (timer& t : gtimers) {
    if (static_cast<int32_t>(now - t.due) < 0) continue;
    if (!timerqueued(t.window, t.id)) postmessage(t.window, kMsgTimer, t.id, 0);
    // Counted from now and not from the old due time: a 100 ms timer due at 1000 but seen at 1350
    // posts one message and is next due at 1450.
    t.due = now + t.interval;
  }
  scheduletimers();
}

void drain() {
  for (;;) {
    if (!gqueue.empty()) {
      // Copied and removed before delivery, because a handler may post more messages or drain the
      // queue itself.
      winmsg m = gqueue.front();
      gqueue.pop_front();
      if (m.message == kMsgQuit && m.window == kNoWindow) {
        if (Application* app = currentapp()) app->quitrequested(static_cast<int>(m.wparam));
        continue;
      }
      deliverqueued(m);
      continue;
    }
    // Paints come once nothing else waits.
    if (gpaints.empty()) return;
    windowid id = gpaints.front();
    // Taken off the list before painting, so a repaint requested while painting is queued again.
    // One window is painted per turn, and messages posted meanwhile go ahead of the next paint.
    gpaints.erase(gpaints.begin());
    if (Window* w = Window::fromhandle(id)) paintwindow(w);
  }
}

}  // namespace

// ---------------------------------------------------------------- sending

dispatchrecord* currentdispatch() { return gdispatch; }

// The pointer leads into a record on dispatchto's stack, so it must not be kept after that
// dispatch returns.
const winmsg* currentmessage() { return gdispatch != nullptr ? &gdispatch->msg : nullptr; }

namespace {
std::unordered_map<windowid, windowhook>& windowhooks() {
  static std::unordered_map<windowid, windowhook> hooks;
  return hooks;
}
}  // namespace

// Answers the hook that was set before, or null. A null hook removes the entry, and a hook for
// kNoWindow is not stored.
windowhook setwindowhook(windowid window, windowhook hook) {
  auto& hooks = windowhooks();
  auto it = hooks.find(window);
  windowhook old = it != hooks.end() ? it->second : nullptr;
  if (hook == nullptr) {
    if (it != hooks.end()) hooks.erase(it);
  } else if (window != kNoWindow) {
    hooks[window] = hook;
  }
  return old;
}

windowhook getwindowhook(windowid window) {
  auto& hooks = windowhooks();
  auto it = hooks.find(window);
  return it != hooks.end() ? it->second : nullptr;
}

// Goes past the hook to the window's own procedure, so a hook can pass a message on without being
// called again for it.
intptr_t callownwindowproc(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  Window* w = Window::fromhandle(window);
  return w != nullptr ? w->windowproc(message, wparam, lparam) : 0;
}

intptr_t dispatchto(Window* w, const winmsg& msg, QObject* object, QEvent* event) {
  // Records form a stack through their outer link: a message sent from inside a handler becomes
  // the current one, and the previous one is current again when it returns.
  dispatchrecord rec{w, msg, object, event, false, gdispatch};
  gdispatch = &rec;
  // Read before the call because the handler may destroy the window; nothing after the call uses
  // w.
  const windowid h = w->handle();
  const windowhook hook = getwindowhook(h);
  intptr_t r = hook != nullptr ? hook(h, msg.message, msg.wparam, msg.lparam)
                               : w->windowproc(msg.message, msg.wparam, msg.lparam);
  // The hook still sees this message and is dropped afterwards, so no entry stays behind for a
  // destroyed window.
  if (msg.message == kMsgNcDestroy) setwindowhook(h, nullptr);
  gdispatch = rec.outer;
  return r;
}

namespace {
void setkey(uint32_t key, bool down) {
  uint8_t& k = gkeys[key & 0xFF];
  // The toggle bit flips only when the key goes from up to down, so auto-repeat leaves it alone.
  // From 0x00, a press gives 0x81, a repeat keeps 0x81, release gives 0x01, and the next press
  // gives 0x80.
  if (down && !(k & 0x80)) k ^= 1;
  k = static_cast<uint8_t>(down ? (k | 0x80) : (k & ~0x80));
}
}  // namespace

void notemodifiers(bool shift, bool control, bool alt) {
  setkey(kKeyShift, shift);
  setkey(kKeyControl, control);
  setkey(kKeyMenu, alt);
}

void notekeystate(const winmsg& msg) {
  auto set = [](uint32_t key, bool down) { setkey(key, down); };
  switch (msg.message) {
    case kMsgKeyDown:
    case kMsgSysKeyDown:
      set(static_cast<uint32_t>(msg.wparam), true);
      break;
    case kMsgKeyUp:
    case kMsgSysKeyUp:
      set(static_cast<uint32_t>(msg.wparam), false);
      break;
    case kMsgMouseMove:
    case kMsgLButtonDown:
    case kMsgLButtonUp:
    case kMsgLButtonDblClk:
    case kMsgRButtonDown:
    case kMsgRButtonUp:
    case kMsgRButtonDblClk:
    case kMsgMButtonDown:
    case kMsgMButtonUp:
    case kMsgMButtonDblClk: {
      // Mouse messages carry the buttons, Shift and Control in wparam, so those keys are brought
      // up to date from it. Alt keeps its last state.
      const uint32_t f = static_cast<uint32_t>(msg.wparam);
      set(kKeyLButton, f & kButtonLeft);
      set(kKeyRButton, f & kButtonRight);
      set(kKeyMButton, f & kButtonMiddle);
      set(kKeyShift, f & kModShift);
      set(kKeyControl, f & kModControl);
      break;
    }
    default:
      break;
  }
}

bool pretranslate(winmsg& msg) {
  if (Application* app = currentapp()) return app->pretranslatemessage(msg);
  return walkpretranslatetree(msg);
}

bool deliverqueued(const winmsg& msg, QObject* object, QEvent* event) {
  // Noted before pretranslation, so that getkeystate already includes this message in whatever
  // runs next.
  notekeystate(msg);
  winmsg m = msg;
  // Works on a copy that pretranslation may change, and the changed copy is what gets dispatched.
  // The answer is false only when pretranslation took the message; a window that no longer exists
  // still gives true.
  if (pretranslate(m)) return false;
  if (Window* w = Window::fromhandle(m.window)) dispatchto(w, m, object, event);
  return true;
}

intptr_t sendmessage(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  Window* w = Window::fromhandle(window);
  if (w == nullptr) return 0;
  winmsg m;
  m.window = window;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  m.time = tickcount();
  m.pt = getcursorpos();
  return dispatchto(w, m);
}

bool postmessage(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // kNoWindow is accepted because quit messages are posted without a window.
  if (window != kNoWindow && !iswindow(window)) return false;
  winmsg m;
  m.window = window;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  m.time = tickcount();
  m.pt = getcursorpos();
  gqueue.push_back(m);
  wake();
  return true;
}

void postquitmessage(int code) { postmessage(kNoWindow, kMsgQuit, static_cast<uintptr_t>(code), 0); }

void wake() {
  // Any number of posts share one wake event until it arrives. Without a dispatcher the flag stays
  // false, so a later call can try again.
  if (gwakepending) return;
  Dispatcher* d = dispatcher();
  if (d == nullptr) return;
  gwakepending = true;
  QCoreApplication::postEvent(d, new QEvent(kWakeEvent));
}

size_t pendingmessages() { return gqueue.size(); }

void pumpmessages() {
  for (int round = 0; round < 1000; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Sent explicitly because processEvents alone does not carry out deferred deletions outside a
    // running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drain();
    if (gqueue.empty() && gpaints.empty()) break;
  }
}

uint32_t registerwindowmessage(const std::string& name) {
  if (name.empty()) return 0;
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = gregistered.find(key);
  if (it != gregistered.end()) return it->second;
  // Entries are not removed, so the map's size gives the next free number: the third distinct name
  // gets kMsgRegisteredFirst + 2. Names differing only in case share a number, and 0 means an
  // empty name or no number left.
  const uint32_t id = kMsgRegisteredFirst + static_cast<uint32_t>(gregistered.size());
  if (id > 0xFFFF) return 0;
  gregistered.emplace(key, id);
  return id;
}

// ---------------------------------------------------------------- painting

void schedulepaint(Window* w) {
  const windowid id = w->handle();
  if (id == kNoWindow) return;
  if (std::find(gpaints.begin(), gpaints.end(), id) == gpaints.end()) gpaints.push_back(id);
  wake();
}

void unschedulepaint(Window* w) {
  gpaints.erase(std::remove(gpaints.begin(), gpaints.end(), w->handle()), gpaints.end());
}

// ---------------------------------------------------------------- clock and timers

void setclock(Clock* clock) {
  gclock = clock;
  const uint32_t now = tickcount();
  // Due times of the previous clock mean nothing on the new one, so each timer starts a full
  // interval again.
  for (timer& t : gtimers) t.due = now + t.interval;
  scheduletimers();
}

uint32_t tickcount() {
  if (gclock != nullptr) return gclock->now();
  static QElapsedTimer started;
  if (!started.isValid()) started.start();
  return static_cast<uint32_t>(started.elapsed());
}

void ManualClock::advance(uint32_t ms) {
  now_ += ms;
  if (gclock == this) firetimers();
}

uintptr_t settimer(windowid window, uintptr_t id, uint32_t ms) {
  if (!iswindow(window)) return 0;
  const uint32_t interval = std::max<uint32_t>(ms, 1);
  const uint32_t due = tickcount() + interval;
  auto it = std::find_if(gtimers.begin(), gtimers.end(),
                         [&](const timer& t) { return t.window == window && t.id == id; });
  if (it != gtimers.end()) *it = {window, id, interval, due};
  else gtimers.push_back({window, id, interval, due});
  scheduletimers();
  // 0 reports failure, so a timer with id 0 answers 1, though it stays stored under id 0.
  return id == 0 ? 1 : id;
}

bool killtimer(windowid window, uintptr_t id) {
  auto it = std::find_if(gtimers.begin(), gtimers.end(),
                         [&](const timer& t) { return t.window == window && t.id == id; });
  if (it == gtimers.end()) return false;
  gtimers.erase(it);
  // A message of the timer still waiting is dropped with it.
  gqueue.erase(std::remove_if(gqueue.begin(), gqueue.end(),
                              [&](const winmsg& m) { return m.window == window && m.message == kMsgTimer && m.wparam == id; }),
               gqueue.end());
  scheduletimers();
  return true;
}

// ---------------------------------------------------------------- capture, focus, keys

windowid setcapture(windowid window) {
  const windowid old = gcapture;
  if (!iswindow(window) || old == window) return old;
  gcapture = window;
  if (old != kNoWindow) sendmessage(old, kMsgCaptureChanged, 0, static_cast<intptr_t>(window));
  Window* w = Window::fromhandle(window);
  if (w != nullptr && w->widget() != nullptr && w->widget()->isVisible() && cangrab()) w->widget()->grabMouse();
  return old;
}

void releasecapture() {
  const windowid old = gcapture;
  if (old == kNoWindow) return;
  gcapture = kNoWindow;
  Window* w = Window::fromhandle(old);
  // Another widget may hold the grab by now, so it is released only when it belongs to this
  // window.
  if (w != nullptr && w->widget() != nullptr && QWidget::mouseGrabber() == w->widget()) w->widget()->releaseMouse();
  sendmessage(old, kMsgCaptureChanged, 0, 0);
}

windowid getcapture() { return gcapture; }

windowid setfocus(windowid window) {
  const windowid old = gfocus;
  if (window == old) return old;
  if (window != kNoWindow && !iswindow(window)) return old;
  gfocus = window;
  if (old != kNoWindow) sendmessage(old, kMsgKillFocus, window, 0);
  // For example, A loses the focus to B and A's handler calls setfocus(C): C is then the focus
  // window, and B must not be told that it has it.
  if (gfocus != window) return old;  // a handler moved the focus on
  if (window != kNoWindow) {
    sendmessage(window, kMsgSetFocus, old, 0);
    Window* w = Window::fromhandle(window);
    if (w != nullptr && w->widget() != nullptr && gfocus == window) {
      // Raised around Qt's own focus change so that code called from it can tell, through
      // settingfocus, that it started here.
      gsettingfocus = true;
      w->widget()->setFocus(Qt::OtherFocusReason);
      gsettingfocus = false;
    }
  }
  return old;
}

windowid getfocus() { return gfocus; }

bool settingfocus() { return gsettingfocus; }

uint16_t getkeystate(uint32_t key) {
  const uint8_t k = gkeys[key & 0xFF];
  return static_cast<uint16_t>(((k & 0x80) ? kKeyStateDown : 0) | ((k & 1) ? kKeyStateToggled : 0));
}

void resetkeystate() { std::fill(std::begin(gkeys), std::end(gkeys), 0); }

// Needs the handle and widget still valid. Capture and focus are cleared without sending messages
// to the window.
void forgetwindow(Window* w) {
  const windowid id = w->handle();
  gtimers.erase(std::remove_if(gtimers.begin(), gtimers.end(), [&](const timer& t) { return t.window == id; }),
                gtimers.end());
  unschedulepaint(w);
  if (gcapture == id) {
    gcapture = kNoWindow;
    if (w->widget() != nullptr && QWidget::mouseGrabber() == w->widget()) w->widget()->releaseMouse();
  }
  if (gfocus == id) gfocus = kNoWindow;
}

// ---------------------------------------------------------------- the pointer

void setcursorposhook(const winpoint* position) {
  ghaspos = position != nullptr;
  if (position != nullptr) gpos = *position;
}

const winpoint* cursorposhook() { return ghaspos ? &gpos : nullptr; }

winpoint getcursorpos() {
  if (ghaspos) return gpos;
  if (QCoreApplication::instance() == nullptr) return {};
  QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

// ---------------------------------------------------------------- the display

namespace {
bool ghascolours = false;
int gcolours = 0;
}  // namespace

void setdisplaycolourshook(const int* colours) {
  ghascolours = colours != nullptr;
  if (colours != nullptr) gcolours = *colours;
}

int displaycolours() {
  if (ghascolours) return gcolours;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 0;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 0;
  const int depth = screen->depth();
  // A depth of 8 gives 256 colours; depths above 8, such as 24, give 0.
  return depth >= 1 && depth <= 8 ? 1 << depth : 0;
}

void setcursorpos(winpoint p) {
  if (ghaspos) {
    gpos = p;
    return;
  }
  QCursor::setPos(p.x, p.y);
}

windowid windowfrompoint(winpoint p) {
  QWidget* w = QApplication::widgetAt(QPoint(p.x, p.y));
  while (w != nullptr) {
    // The widget under the point may be a plain Qt child, so the nearest ancestor that belongs to
    // a Window is used.
    if (Window* win = windowofobject(w)) return win->handle();
    w = w->parentWidget();
  }
  return kNoWindow;
}

}  // namespace qb::desk
