// Qt's events on the widgets of windows, turned into messages.
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWheelEvent>
#include <cstdlib>

#include "platform/qt/internal.h"
#include "platform/qt/messages.h"

namespace qb::desk {

namespace {

// The map is made on first use, so no other static's start-up order matters. Its keys are compared
// and hashed as bare addresses, never followed: an object has to be unmapped before it dies, or a
// later object at the same address would be taken for the old window.
QHash<const QObject*, Window*>& widgetmap() {
  static QHash<const QObject*, Window*> m;
  return m;
}

// QPointer turns null by itself when the widget is destroyed, so cursorwidget() answers null
// rather than a dangling pointer.
QPointer<QWidget> gcursorwidget;

// Packs held buttons and modifiers into the wparam bits of mouse and wheel messages. Alt has no
// bit here; key() passes it on through notemodifiers and its choice of message.
uint32_t buttonflags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  uint32_t f = 0;
  if (buttons & Qt::LeftButton) f |= kButtonLeft;
  if (buttons & Qt::RightButton) f |= kButtonRight;
  if (buttons & Qt::MiddleButton) f |= kButtonMiddle;
  if (mods & Qt::ShiftModifier) f |= kModShift;
  if (mods & Qt::ControlModifier) f |= kModControl;
  return f;
}

// Keys whose scan codes carry the extended flag.
bool extendedkey(uint32_t key) {
  return (key >= kKeyPrior && key <= kKeyDown) || key == kKeyInsert || key == kKeyDelete || key == kKeyDivide ||
         key == kKeyRightControl || key == kKeyRightMenu || key == kKeyNumLock;
}

}  // namespace

// Several objects may lead to one window: a combo box and the line edit inside it both map to the
// combo box. Mapping an object again replaces its window.
void mapwidget(QObject* object, Window* w) { widgetmap().insert(object, w); }
void unmapwidget(QObject* object) { widgetmap().remove(object); }
// Null for an object that was never mapped, which eventFilter takes as an event to leave to Qt.
Window* windowofobject(const QObject* object) { return widgetmap().value(object, nullptr); }

QWidget* cursorwidget() { return gcursorwidget; }
void setcursorwidget(QWidget* w) { gcursorwidget = w; }

// Turns a Qt key into the key code the messages carry, 0 when there is none. The tests run from
// the narrowest to the general: keypad keys first, then the ranges that can be computed, then the
// table.
uint32_t keycodeof(int k, Qt::KeyboardModifiers mods) {
  if (mods & Qt::KeypadModifier) {
    // Keypad 7 gives kKeyNumpad0 + 7. Keypad keys that report no digit or sign, such as Home with
    // the number lock off, fall through to the common table below.
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return kKeyNumpad0 + static_cast<uint32_t>(k - Qt::Key_0);
    switch (k) {
      case Qt::Key_Asterisk: return kKeyMultiply;
      case Qt::Key_Plus: return kKeyAdd;
      case Qt::Key_Minus: return kKeySubtract;
      case Qt::Key_Period: return kKeyDecimal;
      case Qt::Key_Slash: return kKeyDivide;
      case Qt::Key_Enter: return kKeyReturn;
      default: break;
    }
  }
  // Qt's codes for letters and digits are their ASCII capitals and digits, with or without Shift,
  // and pass unchanged.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<uint32_t>(k);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<uint32_t>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return kKeyF1 + static_cast<uint32_t>(k - Qt::Key_F1);
  // Shifted digits name the digit's key.
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  // The position in the string is the digit: "$" stands at index 4 and gives kKey0 + 4. A "*" from
  // the keypad has been answered above and does not come here.
  for (int i = 0; i < 10; ++i)
    if (k == kShiftedDigits[i]) return kKey0 + static_cast<uint32_t>(i);
  // Where two Qt keys share a line of results they are the plain and the shifted character of one
  // key, so Shift does not change the code.
  switch (k) {
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return kKeyTab;
    case Qt::Key_Backspace: return kKeyBack;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyReturn;
    case Qt::Key_Insert: return kKeyInsert;
    case Qt::Key_Delete: return kKeyDelete;
    case Qt::Key_Pause: return kKeyPause;
    case Qt::Key_Print: return kKeySnapshot;
    case Qt::Key_Home: return kKeyHome;
    case Qt::Key_End: return kKeyEnd;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_PageUp: return kKeyPrior;
    case Qt::Key_PageDown: return kKeyNext;
    case Qt::Key_Shift: return kKeyShift;
    case Qt::Key_Control: return kKeyControl;
    case Qt::Key_Alt: return kKeyMenu;
    case Qt::Key_CapsLock: return kKeyCapital;
    case Qt::Key_NumLock: return kKeyNumLock;
    case Qt::Key_ScrollLock: return kKeyScroll;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_Menu: return kKeyApps;
    case Qt::Key_Super_L: return kKeyLeftWin;
    case Qt::Key_Super_R: return kKeyRightWin;
    case Qt::Key_Help: return kKeyHelp;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return kKeyOemSemicolon;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return kKeyOemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return kKeyOemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return kKeyOemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return kKeyOemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question: return kKeyOemSlash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return kKeyOemGrave;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return kKeyOemOpen;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return kKeyOemBackslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return kKeyOemClose;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return kKeyOemQuote;
    case Qt::Key_Asterisk: return kKeyMultiply;
    // 0 makes key() return false, which leaves the event to Qt.
    default: return 0;
  }
}

// One object filters the events of many widgets, so the last press and the held buttons are kept
// across windows, not for each window.
class Bridge : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  bool mouse(Window* w, QObject* object, QMouseEvent* e);
  bool wheel(Window* w, QObject* object, QWheelEvent* e);
  bool key(Window* w, QObject* object, QKeyEvent* e);

  // The latest press that may become the first half of a double click; kNoWindow means there is
  // none to pair with.
  struct press {
    windowid window = kNoWindow;
    Qt::MouseButton button = Qt::NoButton;
    quint64 time = 0;
    QPoint at;
  };
  press last_;
  // Buttons whose press has been seen here without its release; it tells a double click that
  // repeats a press from one that stands for it.
  Qt::MouseButtons down_;
};

// The filter is made once and not deleted here, so widgets can go on using it until the program
// ends.
QObject* bridgefilter() {
  static Bridge* b = new Bridge;
  return b;
}

// Returning true ends the event here; false lets Qt carry on with its own handling. The object may
// be the window's own widget or another one mapped to it, hence the tests against own for events
// that concern the window as a whole.
bool Bridge::eventFilter(QObject* object, QEvent* event) {
  Window* w = windowofobject(object);
  if (w == nullptr || !w->exists()) return false;
  QWidget* own = w->widget();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return mouse(w, object, static_cast<QMouseEvent*>(event));
    case QEvent::Wheel:
      return wheel(w, object, static_cast<QWheelEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return key(w, object, static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
      // While the program itself moves the focus, or when the window has it already, nothing is
      // done: calling setfocus again from here would answer its own event.
      if (!settingfocus() && getfocus() != w->handle()) setfocus(w->handle());
      return false;
    case QEvent::Close:
      if (object != own || !own->isWindow()) return false;
      // Closing goes through the system command, whose default closes the window.
      event->ignore();
      w->sendmessage(kMsgSysCommand, kSysClose, 0);
      return true;
    case QEvent::Resize:
      // Resizes that come while the window is being placed by the program are left out here; the
      // same flag guards the move below.
      if (object == own && !w->state_->placing) w->sizechanged(true);
      return false;
    case QEvent::Move:
      if (object == own && !w->state_->placing) {
        const QPoint p = own->pos();
        if (p.x() != w->state_->origin.x || p.y() != w->state_->origin.y) {
          // The origin is stored before the message goes out, so a handler that reads it finds the
          // new place, and a repeated event with the same position sends nothing.
          w->state_->origin = {p.x(), p.y()};
          w->sendmessage(kMsgMove, 0, makelparam(p.x(), p.y()));
        }
      }
      return false;
    case QEvent::Leave:
      if (object == own && w->state_->trackleave) {
        // Leave tracking holds for one leave. It is cleared before the message is sent, so a
        // request made by the handler is not wiped out afterwards.
        w->state_->trackleave = false;
        w->sendmessage(kMsgMouseLeave);
      }
      return false;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      if (object == own && own->isWindow())
        w->sendmessage(kMsgActivate, event->type() == QEvent::WindowActivate ? 1 : 0, 0);
      return false;
    case QEvent::ContextMenu:
      // Drawing windows get kMsgContextMenu from their right button's release.
      return w->drawing();
    default:
      return false;
  }
}

// Finds the window that gets the mouse event, names the message, asks for the cursor and delivers.
// Coordinates in lparam are those of the target's client area, in m.pt those of the screen.
bool Bridge::mouse(Window* w, QObject* object, QMouseEvent* e) {
  QPoint local = e->position().toPoint();
  // Positions come relative to the object hit. For a child widget mapped to the window they are
  // moved into the window's own widget, which must be an ancestor of the object.
  if (object != w->widget()) local = static_cast<QWidget*>(object)->mapTo(w->widget(), local);
  const QPoint global = e->globalPosition().toPoint();
  Window* target = w;
  bool fromqt = true;
  const windowid cap = getcapture();
  // A window that holds the capture gets the event instead of the one under the mouse. A capture
  // handle that no longer leads to a window leaves the target as it was.
  if (cap != kNoWindow && cap != w->handle()) {
    if (Window* c = Window::fromhandle(cap)) {
      target = c;
      const winpoint p = c->screentoclient({global.x(), global.y()});
      local = QPoint(p.x, p.y);
      fromqt = false;
    }
  }
  const Qt::MouseButton button = e->button();
  uint32_t message = kMsgMouseMove;
  auto pick = [button](uint32_t left, uint32_t right, uint32_t middle) {
    return button == Qt::RightButton ? right : button == Qt::MiddleButton ? middle : left;
  };
  switch (e->type()) {
    case QEvent::MouseButtonDblClick:
      // Qt may follow the second press with a double click of its own; the
      // press already went.
      if (down_ & button) {
        e->accept();
        return true;
      }
      [[fallthrough]];
    case QEvent::MouseButtonPress: {
      down_ |= button;
      message = pick(kMsgLButtonDown, kMsgRButtonDown, kMsgMButtonDown);
      const windowclass* cls = findclass(target->classname());
      const quint64 t = e->timestamp();
      // A second press counts when window and button match, the time lies within the system's
      // interval and the mouse moved at most 4 pixels each way. With an interval of 400, presses
      // at 1000 and 1350 pair up; a shift of 5 pixels parts them.
      const bool quick = last_.window == target->handle() && last_.button == button &&
                         t - last_.time <= static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                         std::abs(global.x() - last_.at.x()) <= 4 && std::abs(global.y() - last_.at.y()) <= 4;
      if (quick && cls != nullptr && (cls->style & kClassDoubleClicks) && target->drawing()) {
        message = pick(kMsgLButtonDblClk, kMsgRButtonDblClk, kMsgMButtonDblClk);
        // Forgetting the press keeps a third quick click from making a second double click.
        last_ = press();
      } else {
        last_ = {target->handle(), button, t, global};
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      down_ &= ~button;
      message = pick(kMsgLButtonUp, kMsgRButtonUp, kMsgMButtonUp);
      break;
    default:
      break;
  }
  setcursorwidget(target->widget());
  // The cursor is asked for on moves and first presses, and not while the mouse is captured, so
  // the capturing window's cursor stays.
  const bool setscursor = cap == kNoWindow && (message == kMsgMouseMove || message == kMsgLButtonDown ||
                                               message == kMsgRButtonDown || message == kMsgMButtonDown);
  const windowid h = target->handle();
  if (setscursor) target->sendmessage(kMsgSetCursor, h, makelparam(kHitClient, static_cast<int>(message)));
  // The handler of kMsgSetCursor may have destroyed the window. Looking the handle up again shows
  // that before target is used further.
  if (Window::fromhandle(h) != target) return true;
  winmsg m;
  m.window = h;
  m.message = message;
  m.wparam = buttonflags(e->buttons(), e->modifiers());
  m.lparam = makelparam(local.x(), local.y());
  m.time = tickcount();
  m.pt = {global.x(), global.y()};
  // A Qt control gets the original event handed along for its default processing. An event
  // redirected by the capture was made for another widget, so it is not handed along.
  const bool qtcontrol = fromqt && !target->drawing();
  deliverqueued(m, qtcontrol ? object : nullptr, qtcontrol ? e : nullptr);
  if (!qtcontrol) e->accept();
  return true;
}

bool Bridge::wheel(Window* w, QObject* object, QWheelEvent* e) {
  const QPoint global = e->globalPosition().toPoint();
  // The vertical turn wins; a purely sideways one is sent in its place, so angles of x 120 and y 0
  // give a delta of 120.
  const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
  winmsg m;
  m.window = w->handle();
  m.message = kMsgMouseWheel;
  m.wparam = makewparam(static_cast<int>(buttonflags(e->buttons(), e->modifiers())), delta);
  // Wheel messages carry screen coordinates in lparam, unlike the client ones that mouse() sends.
  m.lparam = makelparam(global.x(), global.y());
  m.time = tickcount();
  m.pt = {global.x(), global.y()};
  const bool qtcontrol = !w->drawing();
  deliverqueued(m, qtcontrol ? object : nullptr, qtcontrol ? e : nullptr);
  if (!qtcontrol) e->accept();
  return true;
}

bool Bridge::key(Window* w, QObject* object, QKeyEvent* e) {
  const bool press = e->type() == QEvent::KeyPress;
  // Held keys repeat their key-down only, as the front end expects.
  if (!press && e->isAutoRepeat()) return true;
  const uint32_t vk = keycodeof(e->key(), e->modifiers());
  if (vk == 0) return false;
  const bool alt = (e->modifiers() & Qt::AltModifier) != 0;
  // kKeyF1 + 9 is F10, which counts as a system key even without Alt.
  const bool sys = alt || vk == kKeyF1 + 9;
  // A repeat count of 1 sits in the low bits and the low byte of the scan code from bit 16 up:
  // scan code 0x1E gives 0x1E0001.
  uint32_t flags = 1u | ((e->nativeScanCode() & 0xFF) << 16);
  if (extendedkey(vk)) flags |= kKeyFlagExtended;
  if (press && e->isAutoRepeat()) flags |= kKeyFlagWasDown;
  if (!press) flags |= kKeyFlagWasDown | kKeyFlagReleased;
  winmsg m;
  m.window = w->handle();
  m.message = press ? (sys ? kMsgSysKeyDown : kMsgKeyDown) : (sys ? kMsgSysKeyUp : kMsgKeyUp);
  m.wparam = vk;
  m.lparam = static_cast<intptr_t>(flags);
  m.time = tickcount();
  m.pt = getcursorpos();
  const bool qtcontrol = !w->drawing();
  // Noted before the first delivery, so the recorded modifiers already belong to this key when its
  // handlers run.
  notemodifiers(e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier, alt);
  if (!press) {
    deliverqueued(m, qtcontrol ? object : nullptr, qtcontrol ? e : nullptr);
    return true;
  }
  // The characters the key types follow its key-down; a Qt control sees the
  // key at the default processing of its first character, or of the key-down
  // when it types none.
  std::u32string chars;
  // Some platforms report a character as the text of Delete. It is dropped, so that Delete goes
  // out as a key-down alone.
  if (vk != kKeyDelete)
    for (char32_t c : e->text().toStdU32String()) chars.push_back(c);
  // Ctrl with a letter types its control character, whatever text the
  // platform reports for it.
  if ((e->modifiers() & Qt::ControlModifier) && !alt && vk >= kKeyA && vk <= kKeyZ)
    chars.assign(1, static_cast<char32_t>(vk - kKeyA + 1));
  const bool qtatdown = qtcontrol && chars.empty();
  // An answer of false ends the key here, and its characters are not sent.
  if (!deliverqueued(m, qtatdown ? object : nullptr, qtatdown ? e : nullptr)) return true;
  const windowid h = w->handle();
  for (size_t i = 0; i < chars.size(); ++i) {
    // A handler of the key-down or of an earlier character may have closed the window.
    if (Window::fromhandle(h) != w) break;
    winmsg c = m;
    c.message = sys ? kMsgSysChar : kMsgChar;
    c.wparam = chars[i];
    // The Qt event already holds the whole text, so it goes along with the first character alone;
    // with each one the control would type the text again.
    const bool qtatchar = qtcontrol && i == 0;
    deliverqueued(c, qtatchar ? object : nullptr, qtatchar ? e : nullptr);
  }
  return true;
}

}  // namespace qb::desk
