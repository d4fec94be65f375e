#include "platform/qt/docview.h"

#include <QMenuBar>
#include <algorithm>

#include "platform/qt/application.h"
#include "platform/qt/internal.h"
#include "platform/qt/messages.h"

namespace qb::desk {

// ---------------------------------------------------------------- document

Document::Document() = default;

Document::~Document() {
  for (View* v : std::vector<View*>(views_)) v->setdocument(nullptr);
}

const MessageMap* Document::classmap() {
  static const MessageMap map{CommandTarget::classmap(), {}};
  return &map;
}

void Document::addview(View* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void Document::removeview(View* view) { views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end()); }

void Document::updateallviews(View* sender, intptr_t hint, void* hintobject) {
  for (View* v : std::vector<View*>(views_))
    if (v != sender) v->onupdate(sender, hint, hintobject);
}

// ---------------------------------------------------------------- view

View::View() = default;

View::~View() {
  if (document_ != nullptr) document_->removeview(this);
}

const MessageMap* View::classmap() {
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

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

void View::onupdate(View*, intptr_t, void*) { invalidate(true); }

void View::onactivateview(bool, View*, View*) {}

bool View::oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) {
  if (dispatchcommand(id, code, ui)) return true;
  return document_ != nullptr && document_->oncmdmsg(id, code, ui);
}

// ---------------------------------------------------------------- frame

FrameWindow::FrameWindow() = default;
FrameWindow::~FrameWindow() = default;

const MessageMap* FrameWindow::classmap() {
  static const MessageMap map{Window::classmap(), {}};
  return &map;
}

View* FrameWindow::activeview() const { return dynamic_cast<View*>(Window::fromhandle(activeview_)); }

void FrameWindow::setactiveview(View* view) {
  View* old = activeview();
  if (old == view) return;
  activeview_ = view != nullptr ? view->handle() : kNoWindow;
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
  Application* app = currentapp();
  return app != nullptr && app->oncmdmsg(id, code, ui);
}

void FrameWindow::setmenu(const menubar& model) {
  menu_ = model;
  hasmenu_ = true;
  if (bar_ != nullptr) {
    bar_->hide();
    bar_->deleteLater();
    bar_ = nullptr;
  }
  if (widget() != nullptr) {
    bar_ = buildmenubar(menu_, this, widget());
    bar_->show();
  }
  recalclayout();
}

winrect FrameWindow::layoutrect() const {
  winrect r = clientrect();
  if (bar_ != nullptr) r.top = std::min(r.bottom, bar_->sizeHint().height());
  return r;
}

bool FrameWindow::pretranslatemessage(winmsg& msg) {
  if (Window::pretranslatemessage(msg)) return true;
  return !accel_.empty() && translateaccelerator(this, accel_, msg);
}

void FrameWindow::recalclayout() {
  const winrect r = layoutrect();
  if (bar_ != nullptr) bar_->setGeometry(0, 0, r.right, r.top);
  if (View* v = activeview(); v != nullptr && v->parent() == this) v->movewindow(r.left, r.top, r.width(), r.height());
}

intptr_t FrameWindow::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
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

void MdiFrame::activate(MdiChild* child) {
  MdiChild* old = activechild();
  if (old == child) return;
  active_ = child != nullptr ? child->handle() : kNoWindow;
  const uintptr_t lose = old != nullptr ? old->handle() : kNoWindow;
  const intptr_t gain = child != nullptr ? static_cast<intptr_t>(child->handle()) : 0;
  View* oldview = old != nullptr ? old->activeview() : nullptr;
  View* newview = child != nullptr ? child->activeview() : nullptr;
  if (old != nullptr) old->sendmessage(kMsgMdiActivate, lose, gain);
  if (child != nullptr) {
    child->sendmessage(kMsgMdiActivate, lose, gain);
    if (child->widget() != nullptr) child->widget()->raise();
  }
  if (oldview != nullptr && Window::fromhandle(lose) == old) oldview->onactivateview(false, newview, oldview);
  if (newview != nullptr) newview->onactivateview(true, newview, oldview);
}

bool MdiFrame::oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) {
  if (MdiChild* c = activechild())
    if (c->oncmdmsg(id, code, ui)) return true;
  return FrameWindow::oncmdmsg(id, code, ui);
}

void MdiFrame::recalclayout() { FrameWindow::recalclayout(); }

const MessageMap* MdiChild::classmap() {
  static const MessageMap map{FrameWindow::classmap(), {}};
  return &map;
}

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
  p.rect = {area.left + rect.left, area.top + rect.top, area.left + rect.right, area.top + rect.bottom};
  p.parent = main;
  main_ = main;
  if (!create(p)) return false;
  main->children_.push_back(this);
  if (view != nullptr) {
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
  main->activate(this);
  return true;
}

bool MdiChild::isactiveframe() const { return main_ != nullptr && main_->activechild() == this; }

bool MdiChild::oncmdmsg(uint32_t id, uint32_t code, CommandUI* ui) {
  if (View* v = activeview())
    if (v->oncmdmsg(id, code, ui)) return true;
  return dispatchcommand(id, code, ui);
}

intptr_t MdiChild::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgDestroy && main_ != nullptr) {
    auto& c = main_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    if (main_->activechild() == this) main_->activate(c.empty() ? nullptr : c.back());
  }
  return FrameWindow::windowproc(message, wparam, lparam);
}

}  // namespace qb::desk
