/*
 * Ties documents, views and frame windows together and routes commands, focus and layout between
 * them. A command goes from the active child frame to its view, that view's document, the child
 * itself, the outer frame and at last the application, stopping at the first that handles it.
 * Active views and children are kept as window handles and looked up at each use, while documents
 * and views hold plain pointers to each other that setdocument and the destructors keep in step.
 * Size, menu and status bar changes all end in recalclayout, which deals out the client area.
 */
#include "platform/qt/docview.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QEvent>
#include <QStatusBar>
#include <algorithm>

#include "platform/base/resources.h"

#include "platform/qt/application.h"
#include "platform/qt/internal.h"
#include "platform/qt/messages.h"

namespace qb::desk {

// ---------------------------------------------------------------- document

Document::Document() = default;

Document::~Document() {
  // The loop runs over a copy because setdocument(nullptr) calls back into removeview, which
  // erases from views_. Afterwards no view points at the dying document.
  for (View* v : std::vector<View*>(views_)) v->setdocument(nullptr);
}

const MessageMap* Document::classmap() {
  static const MessageMap map{CommandTarget::classmap(), {}};
  return &map;
}

// A view is listed once however often it is added, so updateallviews tells it once.
void Document::addview(View* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void Document::removeview(View* view) { views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end()); }

void Document::updateallviews(View* sender, intptr_t hint, void* hintobject) {
  // Iterating over a copy keeps the loop valid when an onupdate attaches or detaches a view. A
  // view attached meanwhile is not told in this round.
  for (View* v : std::vector<View*>(views_))
    if (v != sender) v->onupdate(sender, hint, hintobject);
}

// ---------------------------------------------------------------- view

View::View() = default;

// Leaves the document's list, which would otherwise keep a pointer to a destroyed view.
View::~View() {
  if (document_ != nullptr) document_->removeview(this);
}

const MessageMap* View::classmap() {
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

// The one place that changes both sides of the link: it leaves the old document's list before
// joining the new one's. Null just detaches, and setting the same document again does nothing.
void View::setdocument(Document* document) {
  if (document_ == document) return;
  if (document_ != nullptr) document_->removeview(this);
  document_ = document;
  if (document_ != nullptr) document_->addview(this);
}

FrameWindow* View::parentframe() const {
  for (Window* w = parent(); w != nullptr; w = w->parent())
    if (auto* f = dynamic_cast<FrameWindow*>(w)) return f;
  return nullptr;
}

// Without an override the hint is ignored and the whole view is repainted.
void View::onupdate(View*, intptr_t, void*) { invalidate(true); }

void View::onactivateview(bool, View*, View*) {}

// The view's own handlers come before the document's, so a view can take over a command that its
// document also handles.
bool View::oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) {
  if (dispatchcommand(id, code, ui)) return true;
  return document_ != nullptr && document_->oncmdmsg(id, code, ui);
}

// ---------------------------------------------------------------- frame

namespace {

// A status bar that asks for another height (a text in another script,
// the style's font once it shows) has its frame lay its strips out again.
class statusheightwatch : public QObject {
 public:
  // The bar is the watcher's QObject parent and deletes it. The frame is held by handle, not by
  // pointer, so an event that arrives when the frame is gone finds no frame to call.
  statusheightwatch(QStatusBar* bar, windowid frame) : QObject(bar), frame_(frame) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::LayoutRequest:
      case QEvent::Show:
      case QEvent::FontChange:
      case QEvent::StyleChange:
        if (auto* frame = dynamic_cast<FrameWindow*>(Window::fromhandle(frame_))) frame->checkstatusheight();
        break;
      default:
        break;
    }
    // The event is only observed, never consumed: the bar still has to handle it itself.
    return QObject::eventFilter(watched, event);
  }

 private:
  windowid frame_;
};

}  // namespace

FrameWindow::FrameWindow() = default;
FrameWindow::~FrameWindow() = default;

const MessageMap* FrameWindow::classmap() {
  static const MessageEntry entries[] = {onfocus<&FrameWindow::onsetfocus>(kMsgSetFocus)};
  static const MessageMap map{Window::classmap(), entries};
  return &map;
}

// A frame passes the focus on to its active view, but not to one that is hidden or has no window
// yet.
void FrameWindow::onsetfocus(windowid) {
  View* view = activeview();
  if (view != nullptr && view->exists() && view->isvisible()) view->setfocus();
}

// A handle that no longer names a View gives null, so callers test the result each time instead of
// keeping the pointer.
View* FrameWindow::activeview() const { return dynamic_cast<View*>(Window::fromhandle(activeview_)); }

void FrameWindow::setactiveview(View* view) {
  View* old = activeview();
  if (old == view) return;
  activeview_ = view != nullptr ? view->handle() : kNoWindow;
  // Views hear of the change only in the active frame. A view set in a background MDI child is
  // told later by MdiFrame::activate, so during createchild the new view is not activated twice.
  if (isactiveframe()) {
    if (old != nullptr) old->onactivateview(false, view, old);
    if (view != nullptr) view->onactivateview(true, view, old);
  }
  recalclayout();
}

bool FrameWindow::oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) {
  if (View* v = activeview())
    if (v->oncmdmsg(id, code, ui)) return true;
  if (dispatchcommand(id, code, ui)) return true;
  // A frame inside another frame leaves the application to the outer one.
  for (Window* p = parent(); p != nullptr; p = p->parent())
    if (dynamic_cast<FrameWindow*>(p) != nullptr) return false;
  // Only an outermost frame asks the application; otherwise it would be asked once by the inner
  // frame and again by the outer one.
  Application* app = currentapp();
  return app != nullptr && app->oncmdmsg(id, code, ui);
}

// Keeps its own copy of the model and builds the bar from that. Before the window exists only the
// model is stored and no bar is made.
void FrameWindow::setmenu(const menubar& model) {
  menu_ = model;
  hasmenu_ = true;
  preparemenu(menu_);
  if (bar_ != nullptr) {
    bar_->hide();
    // deleteLater keeps the old bar alive until control is back in the event loop, so a command
    // chosen from that bar can replace the menu without destroying it under its own signal.
    bar_->deleteLater();
    bar_ = nullptr;
  }
  if (widget() != nullptr) {
    bar_ = buildmenubar(menu_, this, widget());
    bar_->show();
  }
  recalclayout();
}

// The client area less the menu and status strips. With a height of 300, a menu of 22 and a status
// bar of 20 it runs from 22 to 280. At a height of 15 both edges stop at 15, so the rectangle
// becomes empty but never turns inside out.
winrect FrameWindow::barrect() const {
  winrect r = clientrect();
  if (bar_ != nullptr) r.top = std::min(r.bottom, bar_->sizeHint().height());
  if (statusbar_ != nullptr) r.bottom = std::max(r.top, r.bottom - statusbar_->sizeHint().height());
  return r;
}

// Takes the insets off what barrect leaves, with the same clamping. Left and top are served first:
// in a width of 100, insets of 80 and 40 give left 80 and right 80.
winrect FrameWindow::layoutrect() const {
  winrect r = barrect();
  r.left = std::min(r.right, r.left + insets_.left);
  r.top = std::min(r.bottom, r.top + insets_.top);
  r.right = std::max(r.left, r.right - insets_.right);
  r.bottom = std::max(r.top, r.bottom - insets_.bottom);
  return r;
}

bool FrameWindow::loadframe(uint32_t resourceid, uint32_t style, uint32_t framestyle, Window* parent, winrect rect) {
  const std::string_view text = res::string(resourceid);
  // The title is the string up to its first line break: "Editor\nText" gives "Editor". Without a
  // break, find answers npos and the whole string is used.
  title_ = std::string(text.substr(0, text.find('\n')));
  framestyle_ = framestyle;
  createparams p;
  p.text = title_;
  p.style = style;
  p.rect = rect;
  p.parent = parent;
  if (!create(p)) return false;
  // Comes after create because setmenu builds a bar only for an existing widget. A missing menu or
  // icon is skipped and does not make loadframe fail.
  if (const menubar* m = res::menu(resourceid)) setmenu(*m);
  const std::span<const uint8_t> icon = res::image(resourceid);
  if (!icon.empty() && widget() != nullptr) {
    QImage image;
    if (image.loadFromData(icon.data(), static_cast<int>(icon.size()))) widget()->setWindowIcon(QIcon(QPixmap::fromImage(image)));
  }
  onupdateframetitle();
  return true;
}

// Builds the title afresh from title_ each time, so document names don't pile up. With
// kFrameAddToTitle, "Editor" and a document titled "a.txt" give "Editor - a.txt". An MdiFrame's
// activeframe is its active child, so the main window names that child's document.
void FrameWindow::onupdateframetitle() {
  std::string t = title_;
  if ((framestyle_ & kFrameAddToTitle) != 0) {
    FrameWindow* f = activeframe();
    View* v = f != nullptr ? f->activeview() : nullptr;
    if (v != nullptr && v->document() != nullptr && !v->document()->title().empty())
      t += " - " + v->document()->title();
  }
  if (text() != t) settext(t);
}

void FrameWindow::createstatusbar(const std::vector<uint32_t>& indicators) {
  if (widget() == nullptr) return;
  if (statusbar_ != nullptr) statusbar_->deleteLater();
  statusbar_ = new QStatusBar(widget());
  statusbar_->setSizeGripEnabled(false);
  statusbar_->installEventFilter(new statusheightwatch(statusbar_, handle()));
  // Only the number of indicators counts here, and there is always at least pane 0, the message
  // line. Three indicators give pane0, which takes the spare width, and pane1 and pane2 at the
  // right.
  panes_.assign(std::max<size_t>(1, indicators.size()), std::string());
  for (size_t k = 0; k < panes_.size(); ++k) {
    auto* label = new QLabel(statusbar_);
    // setpanetext and seterrortext find the labels by these names, so the pattern must stay the
    // same in all three.
    label->setObjectName(QString("pane%1").arg(k));
    if (k == 0) statusbar_->addWidget(label, 1);
    else statusbar_->addPermanentWidget(label);
  }
  statusbar_->show();
  recalclayout();
}

void FrameWindow::setpanetext(int pane, const std::string& text) {
  if (pane < 0) return;
  if (pane == 0) {
    // The message text is also kept apart from panes_, so panetext(0) answers it even while there
    // is no status bar.
    status_ = text;
    // An ordinary message takes away the red that seterrortext left behind.
    if (statuserror_ && statusbar_ != nullptr)
      if (auto* label = statusbar_->findChild<QLabel*>(QString("pane0"))) label->setStyleSheet(QString());
    statuserror_ = false;
  }
  if (static_cast<size_t>(pane) >= panes_.size()) return;
  panes_[static_cast<size_t>(pane)] = text;
  if (statusbar_ != nullptr)
    if (auto* label = statusbar_->findChild<QLabel*>(QString("pane%1").arg(pane))) {
      const QString shown = QString::fromStdString(text);
      label->setText(shown);
      // A pane other than the message line widens to what it shows.
      if (pane > 0) label->setMinimumWidth(label->fontMetrics().horizontalAdvance(shown) + 6);
    }
}

// Compares with the height recalclayout last gave the bar, so the many layout events that leave
// the height as it was cost no new layout.
void FrameWindow::checkstatusheight() {
  if (statusbar_ != nullptr && statusbar_->sizeHint().height() != statusheight_) recalclayout();
}

std::string FrameWindow::panetext(int pane) const {
  if (pane == 0) return status_;
  return pane > 0 && static_cast<size_t>(pane) < panes_.size() ? panes_[static_cast<size_t>(pane)] : std::string();
}

void FrameWindow::setmessagetext(const std::string& text) { setpanetext(0, text); }

void FrameWindow::seterrortext(const std::string& text) {
  // Must come first: setpanetext clears the error colour and flag, and would undo them if it ran
  // after the lines below.
  setpanetext(0, text);
  statuserror_ = true;
  if (statusbar_ != nullptr)
    if (auto* label = statusbar_->findChild<QLabel*>(QString("pane0"))) label->setStyleSheet("color: rgb(255, 0, 0);");
}

bool FrameWindow::pretranslatemessage(winmsg& msg) {
  if (Window::pretranslatemessage(msg)) return true;
  return !accel_.empty() && translateaccelerator(this, accel_, msg);
}

void FrameWindow::recalclayout() {
  const winrect r = layoutrect();
  // Menu and status bar take their own strips; the docked bars lie between.
  const winrect outer = barrect();
  if (bar_ != nullptr) bar_->setGeometry(0, 0, clientrect().right, outer.top);
  if (statusbar_ != nullptr) {
    statusbar_->setGeometry(0, outer.bottom, clientrect().right, clientrect().bottom - outer.bottom);
    statusheight_ = clientrect().bottom - outer.bottom;
  }
  // The rectangle is in this frame's client coordinates, so only a view that is a direct child is
  // moved. One nested deeper is left to its own parent.
  if (View* v = activeview(); v != nullptr && v->parent() == this) v->movewindow(r.left, r.top, r.width(), r.height());
}

intptr_t FrameWindow::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Handling the message may destroy this frame. The handle is taken beforehand so that the check
  // after the call needs no member of an object that may be gone.
  const windowid self = handle();
  const intptr_t r = Window::windowproc(message, wparam, lparam);
  if (message == kMsgSize && Window::fromhandle(self) == this) recalclayout();
  return r;
}

// ---------------------------------------------------------------- MDI

const MessageMap* MdiFrame::classmap() {
  static const MessageMap map{FrameWindow::classmap(), {}};
  return &map;
}

MdiChild* MdiFrame::activechild() const { return dynamic_cast<MdiChild*>(Window::fromhandle(active_)); }

FrameWindow* MdiFrame::activeframe() {
  MdiChild* c = activechild();
  return c != nullptr ? static_cast<FrameWindow*>(c) : this;
}

// Switches the active child in a fixed order: handle, menu, messages to both children, views,
// title. A child that is already active returns at once, and null leaves no child active.
void MdiFrame::activate(MdiChild* child) {
  MdiChild* old = activechild();
  if (old == child) return;
  // Set before anyone is told, so that activechild and isactiveframe already answer the new child
  // inside the handlers.
  active_ = child != nullptr ? child->handle() : kNoWindow;
  const uintptr_t lose = old != nullptr ? old->handle() : kNoWindow;
  const intptr_t gain = child != nullptr ? static_cast<intptr_t>(child->handle()) : 0;
  View* oldview = old != nullptr ? old->activeview() : nullptr;
  View* newview = child != nullptr ? child->activeview() : nullptr;
  // The child's menu is up before either child hears of the change, so
  // that what they do to the frame's menu lands on the one shown.
  showmenufor(child);
  // Both children get the same pair, loser then gainer: going from handle 5 to 9 sends (5, 9) to
  // each, and a child tells its role by comparing with its own handle.
  if (old != nullptr) old->sendmessage(kMsgMdiActivate, lose, gain);
  if (child != nullptr) {
    child->sendmessage(kMsgMdiActivate, lose, gain);
    if (child->widget() != nullptr) child->widget()->raise();
  }
  // The old child's handler may have destroyed it, and its view with it, so the handle must still
  // lead to the same object before the old view is called.
  if (oldview != nullptr && Window::fromhandle(lose) == old) oldview->onactivateview(false, newview, oldview);
  if (newview != nullptr) newview->onactivateview(true, newview, oldview);
  onupdateframetitle();
}

MdiChild* MdiFrame::nextchild(bool forward) const {
  MdiChild* current = activechild();
  if (children_.empty()) return nullptr;
  const auto at = std::find(children_.begin(), children_.end(), current);
  if (at == children_.end()) {
    // With no active child in the list, the first visible one is the place to start.
    for (MdiChild* c : children_)
      if (c->isvisible()) return c;
    return nullptr;
  }
  const size_t n = children_.size(), i = static_cast<size_t>(at - children_.begin());
  // A hidden child is passed over, as the window list leaves it out.
  for (size_t step = 1; step < n; ++step) {
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: with n = 3
    // and i = 0, one step back is (0 + 3 - 1) % 3 = 2.
    MdiChild* c = children_[forward ? (i + step) % n : (i + n - step) % n];
    if (c->isvisible()) return c;
  }
  // No other child is visible, so the current one stays; the caller must expect to get the active
  // child back.
  return current;
}

bool MdiFrame::pretranslatemessage(winmsg& msg) {
  // Accelerators go first, so a table entry for the same keys wins over the switching below.
  if (FrameWindow::pretranslatemessage(msg)) return true;
  if (msg.message != kMsgKeyDown && msg.message != kMsgSysKeyDown) return false;
  const uint32_t key = static_cast<uint32_t>(msg.wparam);
  // Ctrl+Tab and Ctrl+F6 walk through the children, backwards with Shift. With Alt held the keys
  // are left alone.
  if (key != kKeyTab && key != kKeyF1 + 5) return false;
  if ((getkeystate(kKeyControl) & kKeyStateDown) == 0 || (getkeystate(kKeyMenu) & kKeyStateDown) != 0) return false;
  MdiChild* next = nextchild((getkeystate(kKeyShift) & kKeyStateDown) == 0);
  if (next == nullptr) return false;
  // The key counts as handled even when there is no other child to go to.
  if (next != activechild()) activate(next);
  return true;
}

void MdiFrame::showmenufor(MdiChild* child) {
  const menubar* shared = child != nullptr ? child->sharedmenu() : nullptr;
  if (shared != nullptr) {
    // The frame's own menu is saved only on the first switch to a shared one. Going from one
    // child's menu to another's must not overwrite it with the first child's menu.
    if (!ownsaved_) {
      ownmenu_ = menu() != nullptr ? *menu() : menubar();
      ownsaved_ = true;
    }
    setmenu(*shared);
  } else if (ownsaved_) {
    // Clearing the flag lets the next shared menu save the frame's menu afresh, with any change
    // made to it in between.
    ownsaved_ = false;
    setmenu(menubar(ownmenu_));
  }
}

bool MdiFrame::oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) {
  if (MdiChild* c = activechild())
    if (c->oncmdmsg(id, code, ui)) return true;
  // Reached when the child, its view and its document all declined; the base class then tries this
  // frame and the application.
  return FrameWindow::oncmdmsg(id, code, ui);
}

void MdiFrame::recalclayout() {
  FrameWindow::recalclayout();
  fitchildren();
}

void MdiFrame::fitchildren() {
  const winrect area = layoutrect();
  const int width = area.right - area.left, height = area.bottom - area.top;
  // A copy, so that a handler run by a move can change children_ without upsetting the loop.
  for (MdiChild* c : std::vector<MdiChild*>(children_)) {
    if (!c->exists()) continue;
    if (c->maximised()) {
      c->movewindow(area.left, area.top, width, height);
      continue;
    }
    // A normal child: its place in this frame's client area, kept inside
    // the layout area (shrunk only when larger than the area).
    const winrect w = c->windowrect();
    const winpoint at = screentoclient({w.left, w.top});
    // Capping the size first keeps the upper bound of each clamp from falling below its lower one,
    // which std::clamp requires. In an area from 0 to 400, a child 120 wide at 350 moves to 280.
    const int cw = std::min(w.right - w.left, width), ch = std::min(w.bottom - w.top, height);
    const int x = std::clamp(at.x, area.left, area.right - cw), y = std::clamp(at.y, area.top, area.bottom - ch);
    // A child that already fits is not moved, which spares it needless size and paint work.
    if (x != at.x || y != at.y || cw != w.right - w.left || ch != w.bottom - w.top) c->movewindow(x, y, cw, ch);
  }
}

const MessageMap* MdiChild::classmap() {
  static const MessageMap map{FrameWindow::classmap(), {}};
  return &map;
}

// The destroy message normally took the child off the list already, and erasing it again is
// harmless. The main frame is used here, so it has to outlive its children.
MdiChild::~MdiChild() {
  if (main_ != nullptr) {
    auto& c = main_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
}

bool MdiChild::createchild(MdiFrame* main, View* view, Document* document, const std::string& title, winrect rect,
                           const std::string& viewclass) {
  if (main == nullptr || !main->exists()) return false;
  const winrect area = main->layoutrect();
  createparams p;
  p.text = title;
  p.style = kStyleChild | kStyleVisible | kStyleClipChildren;
  // The caller's rectangle counts from the layout area, not the client area: with the area's top
  // at 50, a rect top of 10 becomes 60.
  p.rect = {area.left + rect.left, area.top + rect.top, area.left + rect.right, area.top + rect.bottom};
  p.parent = main;
  // Set before create, so that messages sent during creation already find the main frame.
  main_ = main;
  if (!create(p)) return false;
  main->children_.push_back(this);
  if (view != nullptr) {
    // The document is attached before the view's window is made, so creation handlers can use it.
    // oninitialupdate waits until the view exists and is the active one.
    view->setdocument(document);
    createparams v;
    v.style = kStyleChild | kStyleVisible;
    v.rect = clientrect();
    v.parent = this;
    v.classname = viewclass;
    if (!view->create(v)) return false;
    setactiveview(view);
    view->oninitialupdate();
  }
  // Comes last, so that activate finds the child's view and can tell it that it is active.
  main->activate(this);
  return true;
}

// Switching on fills the main frame's layout area at once if both windows exist; otherwise the
// next fitchildren does it. Switching off changes only the flag and leaves the size as it is.
void MdiChild::setmaximised(bool on) {
  if (maximised_ == on) return;
  maximised_ = on;
  if (on && main_ != nullptr && main_->exists() && exists()) {
    const winrect area = main_->layoutrect();
    movewindow(area.left, area.top, area.right - area.left, area.bottom - area.top);
  }
}

bool MdiChild::isactiveframe() const { return main_ != nullptr && main_->activechild() == this; }

bool MdiChild::oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) {
  if (View* v = activeview())
    if (v->oncmdmsg(id, code, ui)) return true;
  // Stops short of the application, which MdiFrame::oncmdmsg reaches after its own handlers.
  return dispatchcommand(id, code, ui);
}

bool MdiChild::pretranslatemessage(winmsg& msg) {
  if (Window::pretranslatemessage(msg)) return true;
  if (accelerators().empty()) return false;
  // The child's accelerators send their commands to the main frame, whose routing starts at the
  // active child and can still go on to the frame and the application. Without a living main frame
  // the child takes them itself.
  Window* target = main_ != nullptr && main_->exists() ? static_cast<Window*>(main_) : this;
  return translateaccelerator(target, accelerators(), msg);
}

intptr_t MdiChild::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgDestroy && main_ != nullptr) {
    auto& c = main_->children_;
    // The child leaves the list before a successor is chosen, so c.back() can't be the window
    // being destroyed. The base class gets the message last, while activate can still reach this
    // child by its handle.
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    if (main_->activechild() == this) main_->activate(c.empty() ? nullptr : c.back());
  }
  return FrameWindow::windowproc(message, wparam, lparam);
}

}  // namespace qb::desk
