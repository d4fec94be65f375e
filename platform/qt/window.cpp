/*
 * Implements message-driven windows on top of Qt widgets. create makes a widget that shows an
 * in-memory picture, while attach wraps a widget that paints itself; both go through bind, which
 * gives the object a handle and hooks it to the Qt event bridge. Messages arrive in windowproc,
 * which tries the message map and then defwindowproc, where Qt events return to Qt and other
 * messages get their default action. Invalid areas gather in state_ as one rectangle until
 * paintwindow turns them into an erase and a paint message. A handler may destroy its window, so
 * code that sends a message checks the handle again before it goes on.
 */
#include "platform/qt/window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "platform/base/handles.h"
#include "platform/qt/application.h"
#include "platform/qt/internal.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"

namespace qb::desk {

namespace {

// A function-local static is built on first use, so registration also works during static
// initialisation. Map nodes do not move, so pointers handed out by findclass survive later
// registrations.
std::map<std::string, windowclass>& classes() {
  static std::map<std::string, windowclass> c;
  return c;
}

// Stands for the empty class name. registerclass refuses that name, so no registration can replace
// it.
const windowclass& defaultclass() {
  static const windowclass c;
  return c;
}

// Rectangles that do not meet would give crossed edges: {0,0,10,10} and {20,0,30,10} give left 20
// and right 10. Such a result is returned as an all-zero rectangle.
winrect intersect(const winrect& a, const winrect& b) {
  winrect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.empty()) return {};
  return r;
}

// Gives the bounding box, which can cover more than its two parts: {0,0,10,10} and {90,90,100,100}
// become {0,0,100,100}. An empty side is skipped, as its corner would otherwise stretch the box.
winrect unite(const winrect& a, const winrect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The text a control or window shows.
std::string readtext(QWidget* w) {
  // The control types are tried first; a widget that is none of them answers with its window
  // title.
  if (w == nullptr) return {};
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText().toStdString();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdString();
  return w->windowTitle().toStdString();
}

// The counterpart of readtext, with the same order of types. The bytes are taken as UTF-8.
void writetext(QWidget* w, const std::string& text) {
  if (w == nullptr) return;
  const QString s = QString::fromStdString(text);
  if (auto* l = qobject_cast<QLabel*>(w)) l->setText(s);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(s);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(s);
  else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(s);
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A combo box with a fixed list keeps its current entry, since it has no edit text to set.
    if (c->isEditable()) c->setEditText(s);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(s);
  else w->setWindowTitle(s);
}

}  // namespace

// A second registration under the same name overwrites the entry in place, so windows already made
// with that class see the new background and style at their next lookup.
bool registerclass(const windowclass& c) {
  if (c.name.empty()) return false;
  classes()[c.name] = c;
  return true;
}

// An unknown name gives null, on which create fails; the empty name gives the default class
// instead.
const windowclass* findclass(const std::string& name) {
  if (name.empty()) return &defaultclass();
  auto it = classes().find(name);
  return it != classes().end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------- surface widget

SurfaceWidget::SurfaceWidget(QWidget* parent) : QWidget(parent) {
  // These two attributes keep Qt from filling the background before paintEvent, which covers the
  // exposed area with the picture anyway; a fill in between could flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking, Qt reports pointer moves only while a button is held.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
  // The picture is drawn through messages ahead of time; showing it is a copy.
  QPainter p(this);
  // Source and target are the same rectangle because the picture has the size of the widget:
  // position (x, y) in one is (x, y) in the other.
  const QRect r = event->rect();
  p.drawImage(r, image, r);
}

// ---------------------------------------------------------------- life

Window::Window() : state_(std::make_unique<windowstate>()) {}

Window::~Window() {
  // Gone with its object: no postncdestroy, which may delete the object.
  dying_ = true;
  // The derived part of the object is already gone here, so virtual calls made on the way reach
  // Window's own versions. A derived class that has to handle its own destruction must call
  // destroywindow earlier.
  if (exists()) destroywindow();
}

// The entry list is empty: Window adds no handlers itself and only links to the map of
// CommandTarget, where a lookup goes on.
const MessageMap* Window::classmap() {
  static const MessageMap map{CommandTarget::classmap(), {}};
  return &map;
}

// The cast relies on the table holding Window objects, which is what bind and subclassdlgitem put
// in. Callers use a null answer to learn that a window went while a message was handled.
Window* Window::fromhandle(windowid id) { return static_cast<Window*>(windowhandles().find(id)); }

Window* Window::fromwidget(const QWidget* widget) { return windowofobject(widget); }

QWidget* Window::widget() const { return state_ ? state_->widget.data() : nullptr; }

bool Window::drawing() const { return state_ && state_->drawing; }

// The shared step of create and attach; adding the window to its parent's children is left to
// them. drawing must be true only for a SurfaceWidget, since the painting code casts the widget on
// the strength of that flag.
void Window::bind(QWidget* widget, Window* parent, uint32_t id, bool drawing) {
  handle_ = windowhandles().add(this);
  state_->widget = widget;
  state_->drawing = drawing;
  state_->parent = parent;
  id_ = id;
  mapwidget(widget, this);
  widget->installEventFilter(bridgefilter());
  // The handle is captured, not this: subclassdlgitem may pass the handle to another object, and
  // the first object may be gone by the time the widget is destroyed.
  const windowid h = handle_;
  QObject::connect(widget, &QObject::destroyed, bridgefilter(), [h] {
    // The widget went with a Qt parent: the window goes with it.
    if (Window* w = Window::fromhandle(h)) w->destroywindow();
  });
}

// Undoes bind. Inner objects of the widget that were mapped to this window are unmapped too, while
// those belonging to other windows keep their mapping.
void Window::unbind() {
  forgetwindow(this);
  QWidget* w = state_->widget.data();
  if (w != nullptr) {
    unmapwidget(w);
    for (QObject* child : w->findChildren<QObject*>())
      if (windowofobject(child) == this) unmapwidget(child);
  }
  windowhandles().remove(handle_);
  handle_ = kNoWindow;
  if (w != nullptr) {
    // The filter goes before the widget is hidden, so the hide event does not come through the
    // bridge for a window whose handle is already removed.
    w->removeEventFilter(bridgefilter());
    w->hide();
    // A widget may be in the middle of its own event: it goes once that ends.
    w->deleteLater();
  }
  state_->widget = nullptr;
}

// precreatewindow works on a copy and may change it or refuse, so the caller's parameters stay as
// they were. After a successful kMsgCreate come kMsgSize, kMsgMove and, if asked for, the first
// show; a handler that destroys the window ends the sequence.
bool Window::create(const createparams& given) {
  if (exists()) return false;
  createparams p = given;
  if (!precreatewindow(p)) return false;
  const windowclass* cls = findclass(p.classname);
  if (cls == nullptr) return false;
  const bool child = (p.style & kStyleChild) != 0;
  // A child cannot exist without a parent widget. Other windows may have a parent too; the widget
  // then belongs to it in Qt, but the Qt::Window flag keeps it a top-level window.
  if (child && (p.parent == nullptr || p.parent->widget() == nullptr)) return false;
  QWidget* parentwidget = p.parent != nullptr ? p.parent->widget() : nullptr;
  auto* w = new SurfaceWidget(parentwidget);
  if (!child) w->setWindowFlag(Qt::Window, true);
  w->setWindowTitle(QString::fromStdString(p.text));
  w->setGeometry(p.rect.left, p.rect.top, std::max(0, p.rect.width()), std::max(0, p.rect.height()));
  classname_ = p.classname;
  // The visible bit is held back until showwindow sets it, because showwindow recognises the first
  // show by its absence.
  style_ = p.style & ~kStyleVisible;
  cursor_ = cls->cursor;
  bind(w, p.parent, p.id, true);
  state_->origin = {p.rect.left, p.rect.top};
  if (p.parent != nullptr) p.parent->state_->children.push_back(this);
  // Builds the picture and records the size before kMsgCreate, so a create handler can already
  // draw. Passing false leaves kMsgSize to the explicit send below.
  sizechanged(false);
  // The handler gets a pointer to the local copy, valid only during the call. An answer of -1
  // refuses the window, which is then destroyed in the usual way.
  if (sendmessage(kMsgCreate, 0, reinterpret_cast<intptr_t>(&p)) == -1) {
    destroywindow();
    return false;
  }
  if (!exists()) return false;
  sendmessage(kMsgSize, kSizeRestored, makelparam(state_->width, state_->height));
  if (!exists()) return false;
  sendmessage(kMsgMove, 0, makelparam(p.rect.left, p.rect.top));
  if (p.style & kStyleVisible) showwindow(kShow);
  return exists();
}

// Wraps an existing widget without sending create, size or move messages. The window takes the
// widget over: unbind hides it and has it deleted later.
bool Window::attach(QWidget* widget, Window* parent, uint32_t id) {
  if (exists() || widget == nullptr) return false;
  bind(widget, parent, id, false);
  style_ = widget->isWindow() ? 0u : static_cast<uint32_t>(kStyleChild);
  if (parent != nullptr) parent->state_->children.push_back(this);
  state_->width = widget->width();
  state_->height = widget->height();
  return true;
}

// Puts this object in the place of the one that holds the control. The handle stays the same, so
// code that keeps it now reaches this object, and the old object is left without a window:
// destroying it does not touch the control.
bool Window::subclassdlgitem(uint32_t id, Window* parent) {
  if (exists() || parent == nullptr) return false;
  Window* old = parent->getdlgitem(id);
  if (old == nullptr || old == this) return false;
  handle_ = old->handle_;
  windowhandles().replace(handle_, this);
  // A swap rather than a move, so the old object still has a state of its own to be queried and
  // destroyed with.
  std::swap(state_, old->state_);
  old->handle_ = kNoWindow;
  id_ = old->id_;
  style_ = old->style_;
  classname_ = old->classname_;
  cursor_ = old->cursor_;
  QWidget* w = widget();
  if (w != nullptr) {
    mapwidget(w, this);
    // Inner objects of the control led to the old object as well; without this, a lookup from one
    // of them would still find it.
    for (QObject* child : w->findChildren<QObject*>())
      if (windowofobject(child) == old) mapwidget(child, this);
  }
  // Replacing in place keeps the order of the siblings, which getdlgitem depends on when ids
  // repeat.
  std::replace(parent->state_->children.begin(), parent->state_->children.end(), old, this);
  return true;
}

// The order is fixed: capture released, kMsgDestroy, children, kMsgNcDestroy, removal from the
// parent, unbind, and postncdestroy last. The destroying flag makes a nested call from one of the
// handlers return at once.
void Window::destroywindow() {
  if (!exists() || state_->destroying) return;
  state_->destroying = true;
  const windowid self = handle_;
  if (getcapture() == self) releasecapture();
  sendmessage(kMsgDestroy);
  // Children go after their parent is told, before it is gone.
  std::vector<windowid> kids;
  // Handles are collected, not pointers, because a child removes itself from this list as it goes
  // and its end may take other windows with it. A handle that no longer resolves is skipped.
  for (Window* c : state_->children) kids.push_back(c->handle());
  for (windowid k : kids)
    if (Window* c = fromhandle(k)) c->destroywindow();
  // A handler may have ended this object or passed its handle on; then nothing of it may be
  // touched any more.
  if (fromhandle(self) != this) return;
  sendmessage(kMsgNcDestroy);
  if (state_->parent != nullptr && state_->parent->state_) {
    auto& siblings = state_->parent->state_->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  unbind();
  // Cleared so that the same object can be created again and destroyed again.
  state_->destroying = false;
  // The program ends when its main window goes.
  if (Application* app = currentapp(); app != nullptr && app->mainwindow() == this) {
    app->setmainwindow(nullptr);
    postquitmessage(0);
  }
  // Has to stay the last step, since postncdestroy may delete the object.
  if (!dying_) postncdestroy();
}

// ---------------------------------------------------------------- messages

intptr_t Window::sendmessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The desk:: prefix selects the free function that takes a handle; the bare name would find this
  // member.
  return desk::sendmessage(handle_, message, wparam, lparam);
}

bool Window::postmessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return exists() && desk::postmessage(handle_, message, wparam, lparam);
}

// Commands do not go through findmessage but through oncommand, which routes them by id and code.
// Other messages without a map entry, and commands nobody took, end in defwindowproc.
intptr_t Window::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgCommand) {
    if (oncommand(wparam, lparam)) return 0;
    return defwindowproc(message, wparam, lparam);
  }
  const MessageMap* map = messagemap();
  const MessageEntry* e = map != nullptr ? map->findmessage(message) : nullptr;
  if (e != nullptr) return e->call(this, message, wparam, lparam, nullptr);
  return defwindowproc(message, wparam, lparam);
}

bool Window::pretranslatemessage(winmsg&) { return false; }

// Lets a handler pass on the message being dispatched with its original parameters. Outside a
// dispatch there is nothing to pass on and the answer is 0.
intptr_t Window::defaultproc() {
  dispatchrecord* r = currentdispatch();
  if (r == nullptr) return 0;
  return defwindowproc(r->msg.message, r->msg.wparam, r->msg.lparam);
}

bool Window::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low word is the command id and the high word the notification code: 0x00020065 is id 101
  // with code 2.
  const uint32_t id = loword(wparam), code = hiword(wparam);
  // A command from a menu or accelerator is not carried out while its
  // update handler disables it.
  if (lparam == 0 && (code == 0 || code == kNotifyAccelerator)) {
    // Without an update handler oncmdmsg answers false and the command runs. A disabled command
    // answers true, so windowproc counts it as handled and takes no default action.
    CommandUI ui(id);
    if (oncmdmsg(id, kCodeUpdate, &ui) && !ui.enabled()) return true;
  }
  return oncmdmsg(id, code, nullptr);
}

intptr_t Window::defwindowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // A message that came from a Qt event goes back to Qt, once.
  dispatchrecord* r = currentdispatch();
  // The record must belong to this very window and message: a handler may send other messages
  // while the Qt event is still current, and those must not use it up.
  if (r != nullptr && r->window == this && r->event != nullptr && !r->qtdone && r->msg.message == message) {
    // Set before the call, because handling the event in Qt can lead back here with the same
    // record.
    r->qtdone = true;
    // Calling event directly passes by the event filters, so the bridge does not turn the same
    // event into a message a second time.
    if (r->object != nullptr) r->object->event(r->event);
    return 0;
  }
  switch (message) {
    case kMsgClose:
      destroywindow();
      return 0;
    // Nothing is drawn, but constructing the PaintDC validates the window, so the paint request
    // counts as answered.
    case kMsgPaint: {
      PaintDC dc(*this);
      return 0;
    }
    case kMsgEraseBackground: {
      auto* dc = reinterpret_cast<QtDC*>(wparam);
      return dc != nullptr ? erasebackground(*dc) : 0;
    }
    // The parent is asked first, which for nested children goes up the chain, and a nonzero answer
    // from above wins. Otherwise the window sets its own cursor, if it has one and the hit is in
    // its client area.
    case kMsgSetCursor: {
      Window* p = (style_ & kStyleChild) ? parent() : nullptr;
      if (p != nullptr && p->sendmessage(kMsgSetCursor, wparam, lparam) != 0) return 1;
      if (static_cast<int16_t>(loword(static_cast<uintptr_t>(lparam))) == kHitClient && !cursor_.isnone()) {
        setcursor(cursor_);
        return 1;
      }
      return 0;
    }
    case kMsgSetText:
      writetext(widget(), lparam != 0 ? reinterpret_cast<const char*>(lparam) : "");
      return 1;
    // Counts UTF-8 bytes without the terminator, so "é" has length 2. text sizes its buffer from
    // this.
    case kMsgGetTextLength:
      return static_cast<intptr_t>(readtext(widget()).size());
    case kMsgGetText: {
      const std::string t = readtext(widget());
      if (wparam == 0 || lparam == 0) return 0;
      // wparam is the buffer size including the terminator. With "hello" and wparam 4, n is min(5,
      // 3) = 3: the buffer gets "hel" and a zero byte, and the answer is 3.
      const size_t n = std::min<size_t>(t.size(), wparam - 1);
      std::memcpy(reinterpret_cast<char*>(lparam), t.data(), n);
      reinterpret_cast<char*>(lparam)[n] = '\0';
      return static_cast<intptr_t>(n);
    }
    case kMsgSysCommand:
      switch (syscommandof(wparam)) {
        // Closing goes through kMsgClose instead of destroying directly, so a handler can ask
        // first or refuse.
        case kSysClose: sendmessage(kMsgClose); break;
        case kSysMinimize: if (widget()) widget()->showMinimized(); break;
        case kSysMaximize: if (widget()) widget()->showMaximized(); break;
        case kSysRestore: if (widget()) widget()->showNormal(); break;
        default: break;
      }
      return 0;
    // An unhandled wheel turn climbs from child to parent with its parameters unchanged, until
    // some window takes it or the top is reached.
    case kMsgMouseWheel:
      if ((style_ & kStyleChild) && parent() != nullptr) return parent()->sendmessage(message, wparam, lparam);
      return 0;
    // A right click nobody handled becomes a context menu request in screen coordinates. wparam
    // names the window clicked, and keeps naming it when the request climbs to the parents.
    case kMsgRButtonUp: {
      const winpoint s = clienttoscreen({xparam(lparam), yparam(lparam)});
      sendmessage(kMsgContextMenu, handle_, makelparam(s.x, s.y));
      return 0;
    }
    case kMsgContextMenu:
      if ((style_ & kStyleChild) && parent() != nullptr) return parent()->sendmessage(message, wparam, lparam);
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- family

Window* Window::parent() const { return state_ ? state_->parent : nullptr; }

// Answers the old parent both after a move and after a refusal. Null, the window itself, the
// present parent and a parent without a window are refused.
Window* Window::setparent(Window* parent) {
  Window* old = this->parent();
  if (!state_ || parent == old || parent == this || parent == nullptr || !parent->exists()) return old;
  if (old != nullptr) {
    auto& siblings = old->state_->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  state_->parent = parent;
  parent->state_->children.push_back(this);
  if (QWidget* w = widget()) {
    // QWidget::setParent hides the widget and may lose its position, so both are read first and
    // put back. isVisibleTo also counts a widget as shown when merely its parent is hidden.
    const bool shown = w->isVisibleTo(w->parentWidget());
    const QPoint at = w->pos();
    w->setParent(parent->widget());
    w->move(at);
    if (shown) w->show();
  }
  return old;
}

// Stops at the first window without the child style: the parent of a top-level window is not
// followed.
Window* Window::toplevel() {
  Window* w = this;
  while ((w->style_ & kStyleChild) && w->parent() != nullptr) w = w->parent();
  return w;
}

// A copy, so the caller may destroy windows while walking it; the pointers in it are not kept up
// to date.
std::vector<Window*> Window::children() const { return state_ ? state_->children : std::vector<Window*>(); }

// Looks at direct children only. When ids repeat, the first in the list wins.
Window* Window::getdlgitem(uint32_t id) const {
  if (!state_) return nullptr;
  for (Window* c : state_->children)
    if (c->id_ == id && c->exists()) return c;
  return nullptr;
}

// ---------------------------------------------------------------- geometry

void Window::modifystyle(uint32_t remove, uint32_t add) { style_ = (style_ & ~remove) | add; }

winrect Window::windowrect() const {
  QWidget* w = widget();
  if (w == nullptr) return {};
  // A top-level window is measured with its frame. Right and bottom are computed because
  // QRect::right() is left + width - 1: for left 100 and width 50 it gives 149, while this
  // rectangle needs 150.
  QRect g = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

winrect Window::clientrect() const {
  QWidget* w = widget();
  if (w == nullptr) return {};
  return {0, 0, w->width(), w->height()};
}

winpoint Window::clienttoscreen(winpoint p) const {
  QWidget* w = widget();
  if (w == nullptr) return p;
  QPoint g = w->mapToGlobal(QPoint(p.x, p.y));
  return {g.x(), g.y()};
}

winpoint Window::screentoclient(winpoint p) const {
  QWidget* w = widget();
  if (w == nullptr) return p;
  QPoint c = w->mapFromGlobal(QPoint(p.x, p.y));
  return {c.x(), c.y()};
}

void Window::movewindow(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  QWidget* w = widget();
  if (w == nullptr) return;
  width = std::max(0, width);
  height = std::max(0, height);
  const bool moved = state_->origin.x != x || state_->origin.y != y;
  // The flag is up only while Qt changes the geometry. The messages are sent afterwards from here,
  // when position and size are both in place.
  state_->placing = true;
  if (w->isWindow()) {
    w->move(x, y);
    w->resize(width, height);
  } else {
    w->setGeometry(x, y, width, height);
  }
  state_->placing = false;
  if (moved) {
    // Stored before the message goes out, so a move handler that calls setwindowpos already works
    // from the new position.
    state_->origin = {x, y};
    sendmessage(kMsgMove, 0, makelparam(x, y));
  }
  if (!exists()) return;
  sizechanged(true);
  if (repaint && state_->drawing) invalidate(true);
}

bool Window::setwindowpos(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  QWidget* w = widget();
  if (w == nullptr) return false;
  // The position comes from the stored origin, the size from the widget. With kPlaceNoSize alone,
  // the new x and y are used and this width and height are passed back unchanged.
  const winrect now = {state_->origin.x, state_->origin.y, state_->origin.x + w->width(), state_->origin.y + w->height()};
  if (flags & kPlaceNoMove) {
    x = now.left;
    y = now.top;
  }
  if (flags & kPlaceNoSize) {
    width = now.width();
    height = now.height();
  }
  // When neither position nor size may change, movewindow is left out altogether, and with it the
  // repaint it would ask for.
  if ((flags & (kPlaceNoMove | kPlaceNoSize)) != (kPlaceNoMove | kPlaceNoSize))
    movewindow(x, y, width, height, !(flags & kPlaceNoRedraw));
  if (flags & kPlaceShowWindow) showwindow((flags & kPlaceNoActivate) ? kShowNA : kShow);
  if (flags & kPlaceHideWindow) showwindow(kShowHide);
  return true;
}

// The answer tells whether the window was shown before, not whether the command worked. isHidden
// is used, so a child shown inside a hidden parent counts as shown.
bool Window::showwindow(int command) {
  QWidget* w = widget();
  if (w == nullptr) return false;
  const bool was = !w->isHidden();
  if (command == kShowHide) {
    if (was) {
      sendmessage(kMsgShowWindow, 0, 0);
      w->hide();
    }
    return was;
  }
  if (!was) sendmessage(kMsgShowWindow, 1, 0);
  if (!exists()) return was;
  const bool noactivate = command == kShowNoActivate || command == kShowNA || command == kShowMinNoActive;
  w->setAttribute(Qt::WA_ShowWithoutActivating, noactivate);
  switch (command) {
    case kShowMaximized: w->showMaximized(); break;
    case kShowMinimized:
    case kShowMinimize:
    case kShowMinNoActive: w->showMinimized(); break;
    case kShowRestore:
    case kShowNormal: w->showNormal(); break;
    default: w->show(); break;
  }
  // Qt counts a child made inside a parent not yet shown as shown already:
  // a window's first show asks for its first picture all the same.
  const bool first = (style_ & kStyleVisible) == 0;
  // Hiding leaves this bit set, so a later show is not taken for the first one.
  style_ |= kStyleVisible;
  if ((!was || first) && state_->drawing) invalidate(true);
  return was;
}

bool Window::showonscreen(int timeoutms) {
  QWidget* w = widget();
  if (w == nullptr || !w->isVisible()) return false;
  // Events handled while waiting may destroy the native window (hidden and
  // shown again, or closed), so the handle is held by a guarded pointer.
  QPointer<QWindow> handle = w->window()->windowHandle();
  // A window system maps a window some time after it is shown; a picture
  // copied out before that is lost, and the first exposure then shows an
  // empty backing store (a black box on X11). Windows shown meanwhile are
  // given a moment to reach the display too.
  // The object itself may go too (a window that deletes itself when it is
  // destroyed, as the splash does when its timer fires): it is looked up by
  // its handle, never read, until it is known to be there.
  const windowid self = handle_;
  auto alive = [this, self] { return fromhandle(self) == this; };
  QElapsedTimer waited;
  waited.start();
  // Waits for exposure and for at least 100 ms, but not past the timeout. A window exposed after
  // 30 ms waits until 100; with a timeout of 50 the wait ends at 50. User input is held back
  // meanwhile, so no click is acted on in between.
  while (handle != nullptr && (!handle->isExposed() || waited.elapsed() < 100) && waited.elapsed() < timeoutms)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
  if (!alive() || !exists()) return false;
  // Three steps bring the picture out: pending painting goes into the picture, repaint copies it
  // to the widget at once, and the event run lets it reach the display.
  updatewindow();
  if (!alive() || !exists() || widget() == nullptr) return false;
  widget()->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return handle != nullptr && handle->isExposed();
}

bool Window::isvisible() const {
  QWidget* w = widget();
  return w != nullptr && w->isVisible();
}

bool Window::settopmost(bool topmost) {
  QWidget* w = widget();
  if (w == nullptr || !w->isVisible() || !w->isWindow()) return false;
  if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) return true;
  // Changing a window flag hides the window; it comes back where it was
  // without taking the activation.
  const QPoint at = w->pos();
  const bool noactivate = w->testAttribute(Qt::WA_ShowWithoutActivating);
  w->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  w->move(at);
  // Set just for this show, then put back to what showwindow last chose.
  w->setAttribute(Qt::WA_ShowWithoutActivating, true);
  w->show();
  w->setAttribute(Qt::WA_ShowWithoutActivating, noactivate);
  return true;
}

bool Window::istopmost() const {
  QWidget* w = widget();
  return w != nullptr && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Answers whether the window was disabled before. A call that changes nothing sends no kMsgEnable:
// enabling an enabled window just answers false.
bool Window::enablewindow(bool enable) {
  QWidget* w = widget();
  if (w == nullptr) return false;
  const bool wasdisabled = !w->isEnabled();
  if (wasdisabled == !enable) return wasdisabled;
  w->setEnabled(enable);
  if (enable) style_ &= ~kStyleDisabled;
  else style_ |= kStyleDisabled;
  sendmessage(kMsgEnable, enable ? 1 : 0, 0);
  return wasdisabled;
}

bool Window::isenabled() const {
  QWidget* w = widget();
  return w != nullptr && w->isEnabled();
}

// Goes through a message so that a handler can take over the text. The pointer is valid only while
// the message is handled.
void Window::settext(const std::string& text) { sendmessage(kMsgSetText, 0, reinterpret_cast<intptr_t>(text.c_str())); }

std::string Window::text() const {
  Window* self = const_cast<Window*>(this);
  const intptr_t n = self->sendmessage(kMsgGetTextLength);
  if (n <= 0) return {};
  // One byte more for the terminator: for 5 bytes of text the buffer is 6, kMsgGetText copies
  // min(5, 5) bytes, and the resize cuts the zero byte off again. A negative answer from a handler
  // becomes an empty text.
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  const intptr_t got = self->sendmessage(kMsgGetText, buf.size(), reinterpret_cast<intptr_t>(buf.data()));
  buf.resize(static_cast<size_t>(std::max<intptr_t>(0, got)));
  return buf;
}

// ---------------------------------------------------------------- painting

void Window::sizechanged(bool notify) {
  // Keeps the picture as large as the widget, then reports a changed size if notify is set. The
  // picture is checked apart from the recorded size, so it is made even when no size message is
  // due.
  QWidget* w = widget();
  if (w == nullptr) return;
  const int32_t nw = w->width(), nh = w->height();
  const int32_t ow = state_->width, oh = state_->height;
  if (state_->drawing) {
    auto* sw = static_cast<SurfaceWidget*>(w);
    if (sw->surface == nullptr || sw->surface->width() != nw || sw->surface->height() != nh) {
      const windowclass* cls = findclass(classname_);
      const colorref back = cls != nullptr && cls->hasbackground ? cls->background : rgbcolor(255, 255, 255);
      auto next = std::make_shared<rastersurface>(nw, nh, pixelformat::xrgb32, back);
      // The old picture is kept at the top left, cut to the smaller of both sizes; new area starts
      // in the class background, or white without one.
      if (sw->surface != nullptr) {
        RasterDC to(next);
        RasterDC from(sw->surface);
        to.bitblt(0, 0, std::min(nw, sw->surface->width()), std::min(nh, sw->surface->height()), &from, 0, 0,
                  kBlitSrcCopy);
      }
      sw->surface = next;
      // The image does not copy the pixels but points into the surface, so both must be replaced
      // together.
      sw->image = QImage(next->bits(), nw, nh, next->stride(), QImage::Format_RGB32);
    }
  }
  if (nw == ow && nh == oh) return;
  // Recorded before kMsgSize is sent, so a nested call with the same size ends at the check above.
  state_->width = nw;
  state_->height = nh;
  if (!notify) return;
  uint32_t kind = kSizeRestored;
  if (w->isWindow() && w->isMaximized()) kind = kSizeMaximized;
  // Tested last so that it wins: Qt can report a minimised window as maximised too.
  if (w->isWindow() && w->isMinimized()) kind = kSizeMinimized;
  sendmessage(kMsgSize, kind, makelparam(nw, nh));
  if (!exists() || !state_->drawing) return;
  const windowclass* cls = findclass(classname_);
  const uint32_t cs = cls != nullptr ? cls->style : 0;
  // Without the redraw styles just the gained strips become invalid: from 100x80 to 120x80 it is
  // {100,0,120,80}. Growing to 120x90 adds {0,80,120,90}, and the box around both strips is the
  // whole window. Shrinking invalidates nothing.
  if (((cs & kClassHRedraw) && nw != ow) || ((cs & kClassVRedraw) && nh != oh)) {
    invalidate(true);
  } else {
    if (nw > ow) {
      winrect r{ow, 0, nw, nh};
      invalidaterect(&r, true);
    }
    if (nh > oh) {
      winrect r{0, oh, nw, nh};
      invalidaterect(&r, true);
    }
  }
}

void Window::invalidate(bool erase) { invalidaterect(nullptr, erase); }

// Nothing is painted here: the clipped area joins the one pending rectangle and a paint is
// scheduled. A request to erase sticks, even if later calls do not ask for it. A widget that
// paints itself is updated whole by Qt.
void Window::invalidaterect(const winrect* rect, bool erase) {
  QWidget* w = widget();
  if (w == nullptr) return;
  if (!state_->drawing) {
    w->update();
    return;
  }
  const winrect client = clientrect();
  const winrect r = rect != nullptr ? intersect(*rect, client) : client;
  if (r.empty()) return;
  state_->update = state_->hasupdate ? unite(state_->update, r) : r;
  state_->hasupdate = true;
  state_->erase = state_->erase || erase;
  schedulepaint(this);
}

// A null rectangle validates everything. Erase flag and scheduled paint go too, so no paint
// message follows.
void Window::validaterect(const winrect* rect) {
  if (!state_ || !state_->hasupdate) return;
  if (rect != nullptr) {
    const winrect& u = state_->update;
    // Only a rectangle that covers the whole invalid part validates it.
    if (!(rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom)) return;
  }
  state_->hasupdate = false;
  state_->erase = false;
  state_->update = {};
  unschedulepaint(this);
}

bool Window::getupdaterect(winrect* rect) const {
  if (!state_ || !state_->hasupdate) return false;
  if (rect != nullptr) *rect = state_->update;
  return true;
}

// Paints now instead of waiting for the scheduled turn; without a pending area it does nothing.
void Window::updatewindow() {
  if (state_ && state_->hasupdate) paintwindow(this);
}

// Erases first, if asked, and then sends kMsgPaint. invalidaterect records an update only for
// drawing windows, which the cast to SurfaceWidget relies on.
void paintwindow(Window* w) {
  unschedulepaint(w);
  winrect r;
  if (!w->getupdaterect(&r)) return;
  const windowid h = w->handle();
  if (w->state_->erase) {
    w->state_->erase = false;
    QtDC dc(static_cast<SurfaceWidget*>(w->widget())->surface);
    dcrect clip{r.left, r.top, r.right, r.bottom};
    dc.setcliprect(&clip);
    w->sendmessage(kMsgEraseBackground, reinterpret_cast<uintptr_t>(&dc), 0);
    if (Window::fromhandle(h) != w) return;
    // touched overwrites clip with the area really drawn on, so Qt copies no more than that to the
    // screen.
    if (dc.touched(&clip) && w->widget() != nullptr)
      w->widget()->update(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
  }
  w->sendmessage(kMsgPaint);
  // A paint nobody took would come back for ever.
  if (Window::fromhandle(h) == w) w->validaterect(nullptr);
}

intptr_t Window::erasebackground(QtDC& dc) {
  const windowclass* cls = findclass(classname_);
  if (cls == nullptr || !cls->hasbackground) return 0;
  dcrect box;
  // With an empty clip there is nothing to fill, yet the answer is 1, as the background counts as
  // erased.
  if (dc.getclipbox(&box) == kRegionNull) return 1;
  dc.fillrect(box, cls->background);
  return 1;
}

void Window::scrollwindow(int32_t dx, int32_t dy) {
  if (!drawing() || (dx == 0 && dy == 0)) return;
  auto* sw = static_cast<SurfaceWidget*>(widget());
  QtDC dc(sw->surface);
  const int32_t w = sw->surface->width(), h = sw->surface->height();
  // Shifts the picture itself; only the strip left behind has to be painted. With dx = -10 and a
  // width of 200 that is {190, 0, 200, h}.
  dc.bitblt(dx, dy, w, h, &dc, 0, 0, kBlitSrcCopy);
  sw->update();
  if (state_->hasupdate) {
    // An area still waiting for paint moves along with the pixels, else the stale part would be
    // missed at its new place. What leaves the client area is dropped.
    state_->update = intersect({state_->update.left + dx, state_->update.top + dy, state_->update.right + dx,
                                state_->update.bottom + dy},
                               clientrect());
    if (state_->update.empty()) state_->hasupdate = false;
  }
  if (dx > 0) {
    winrect r{0, 0, dx, h};
    invalidaterect(&r, true);
  } else if (dx < 0) {
    winrect r{w + dx, 0, w, h};
    invalidaterect(&r, true);
  }
  if (dy > 0) {
    winrect r{0, 0, w, dy};
    invalidaterect(&r, true);
  } else if (dy < 0) {
    winrect r{0, h + dy, w, h};
    invalidaterect(&r, true);
  }
}

// The image shares the pixels of the surface, so later drawing shows in it. A caller that keeps it
// past a resize or swap needs a deep copy.
QImage Window::picture() const {
  if (!drawing() || widget() == nullptr) return QImage();
  return static_cast<SurfaceWidget*>(widget())->image;
}

// Exchanges the shown picture for a ready one without copying pixels; the caller gets the former
// picture back in surface. Format and size must match, since the widget shows the picture one to
// one.
bool Window::swappicture(std::shared_ptr<rastersurface>& surface) {
  if (!drawing() || widget() == nullptr || surface == nullptr) return false;
  auto* sw = static_cast<SurfaceWidget*>(widget());
  if (sw->surface == nullptr || surface->format() != pixelformat::xrgb32 ||
      surface->width() != sw->surface->width() || surface->height() != sw->surface->height())
    return false;
  std::swap(sw->surface, surface);
  const rastersurface& now = *sw->surface;
  sw->image = QImage(const_cast<uint8_t*>(now.bits()), now.width(), now.height(), now.stride(), QImage::Format_RGB32);
  sw->update();
  return true;
}

// ---------------------------------------------------------------- timers, pointer, keyboard

uintptr_t Window::settimer(uintptr_t id, uint32_t ms) { return desk::settimer(handle_, id, ms); }

bool Window::killtimer(uintptr_t id) { return desk::killtimer(handle_, id); }

windowid Window::setcapture() { return desk::setcapture(handle_); }

windowid Window::setfocus() { return desk::setfocus(handle_); }

void Window::trackmouseleave() {
  if (state_) state_->trackleave = true;
}

// ---------------------------------------------------------------- device contexts

namespace {
// The shared pointer keeps the picture alive for as long as a device context draws on it, even if
// a resize replaces it meanwhile.
std::shared_ptr<rastersurface> surfaceof(Window& w) {
  if (w.drawing()) return static_cast<SurfaceWidget*>(w.widget())->surface;
  // A window that does not draw itself gets a scratch picture.
  const winrect r = w.clientrect();
  // Drawing on it does not reach the screen. At least one pixel each way is asked for, so an empty
  // window still gets a usable surface.
  return makebitmap(std::max(1, r.width()), std::max(1, r.height()), rgbcolor(255, 255, 255));
}
}  // namespace

// The invalid area is read and set as the clip before validaterect clears it. From then on the
// paint counts as answered, and anything invalidated while drawing asks for a new one.
PaintDC::PaintDC(Window& window) : window_(window), dc_(std::make_unique<QtDC>(surfaceof(window))) {
  winrect r;
  if (window.getupdaterect(&r)) {
    rect_ = r;
    erase_ = window.state_->erase;
  }
  dcrect clip{rect_.left, rect_.top, rect_.right, rect_.bottom};
  dc_->setcliprect(&clip);
  window.validaterect(nullptr);
}

PaintDC::~PaintDC() {
  dcrect t;
  // The window may have been destroyed while the context was in use, so its widget is fetched
  // afresh. The Window object itself must outlive the context, which holds a reference to it.
  QWidget* w = window_.exists() ? window_.widget() : nullptr;
  if (w != nullptr && dc_->touched(&t)) w->update(QRect(t.left, t.top, t.right - t.left, t.bottom - t.top));
}

// Unlike PaintDC it sets no clip and leaves the pending area alone, so a paint already due still
// comes and may draw over the result.
ClientDC::ClientDC(Window& window) : window_(window), dc_(std::make_unique<QtDC>(surfaceof(window))) {}

ClientDC::~ClientDC() {
  dcrect t;
  QWidget* w = window_.exists() ? window_.widget() : nullptr;
  if (w != nullptr && dc_->touched(&t)) w->update(QRect(t.left, t.top, t.right - t.left, t.bottom - t.top));
}

}  // namespace qb::desk
