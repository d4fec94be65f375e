#include "platform/qt/dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "platform/base/winstyles.h"
#include "platform/qt/application.h"
#include "platform/qt/controls.h"
#include "platform/qt/hooks.h"
#include "platform/qt/internal.h"
#include "platform/qt/messages.h"

namespace qb::desk {

namespace {

// a * b / c rounded half away from zero.
int32_t muldiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  const int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
  return static_cast<int32_t>(((p < 0) != (c < 0)) ? -q : q);
}

// The Qt dialog: Enter, Esc and Qt's own accept and reject become the OK
// and Cancel commands of the window.
class DialogWidget : public QDialog {
 public:
  explicit DialogWidget(QWidget* parent) : QDialog(parent) {}
  void accept() override { command(kAnswerOk); }
  void reject() override { command(kAnswerCancel); }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Enter and Esc in an embedded dialog belong to the window round it.
    if (!isWindow()) {
      QWidget::keyPressEvent(e);
      return;
    }
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
      if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The default button takes Enter while it is enabled, hidden too
        // (a hidden one keeps Enter from closing the dialog), but not one
        // of a page that is not shown.
        for (QPushButton* b : findChildren<QPushButton*>()) {
          const QWidget* within = b->parentWidget();
          if (b->isDefault() && b->isEnabled() && within != nullptr && within->isVisible()) {
            b->click();
            return;
          }
        }
        command(kAnswerOk);
        return;
      }
      if (e->key() == Qt::Key_Escape) {
        command(kAnswerCancel);
        return;
      }
    }
    QDialog::keyPressEvent(e);
  }

 private:
  void command(int id) {
    if (Window* w = Window::fromwidget(this)) w->sendmessage(kMsgCommand, makewparam(id, 0), 0);
  }
};

}  // namespace

Dialog::Dialog(uint32_t templateid) : template_(templateid) {}

Dialog::~Dialog() {
  // The controls' windows go before their widgets do.
  if (exists()) destroywindow();
  controls_.clear();
}

const MessageMap* Dialog::classmap() {
  static const MessageEntry entries[] = {
      oncmd<&Dialog::okcommand>(kAnswerOk),
      oncmd<&Dialog::cancelcommand>(kAnswerCancel),
  };
  static const MessageMap map{Window::classmap(), entries};
  return &map;
}

winrect Dialog::mapdialogrect(const winrect& u) const {
  return {muldiv(u.left, base_.width, 4), muldiv(u.top, base_.height, 8), muldiv(u.right, base_.width, 4),
          muldiv(u.bottom, base_.height, 8)};
}

bool Dialog::build(Window* parent) {
  const res::dialogtemplate* t = res::dialog(template_);
  if (t == nullptr || exists()) return false;
  dcfont f;
  f.height = -muldiv(t->pointsize > 0 ? t->pointsize : 8, 96, 72);
  f.face = t->face != nullptr && *t->face != '\0' ? t->face : "MS Shell Dlg";
  const QFont qf = qfontof(f, false);
  const QFontMetrics fm(qf);
  // The base units of the font the controls really show: the average
  // width of the 52 letters, rounded as dialog base units count it, and the
  // height of a line as the controls advance from one line to the next (so
  // that a control n * 8 units high holds n lines).
  static const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  base_ = {(fm.horizontalAdvance(kLetters) / 26 + 1) / 2, fm.lineSpacing()};

  QWidget* parentwidget = parent != nullptr ? parent->widget() : nullptr;
  auto* d = new DialogWidget(parentwidget);
  // A child template is a part of its parent's client area (a page of a
  // sheet, a panel of a window), not a window of its own; a modal dialog
  // always has its own window.
  const bool embedded = (t->style & kStyleChild) != 0 && !modal_ && parentwidget != nullptr;
  if (embedded) d->setWindowFlags(Qt::Widget);
  d->setFont(qf);
  d->setWindowTitle(QString::fromUtf8(t->caption));
  const winrect size = mapdialogrect({t->x, t->y, t->x + t->cx, t->y + t->cy});
  d->resize(size.width(), size.height());
  if (embedded) {
    d->move(size.left, size.top);
  } else if (parent != nullptr && (t->x != 0 || t->y != 0)) {
    const winpoint at = parent->clienttoscreen({size.left, size.top});
    d->move(at.x, at.y);
  }
  unplaced_ = !embedded && t->x == 0 && t->y == 0;
  madeat_ = {d->x(), d->y()};
  ended_ = false;
  result_ = 0;
  attach(d, parent, 0);
  modifystyle(~0u, t->style);

  for (const res::dialogcontrol& c : t->items()) {
    const winrect r = mapdialogrect({c.x, c.y, c.x + c.cx, c.y + c.cy});
    const uint32_t id = c.id < 0 ? 0xFFFFu : static_cast<uint32_t>(c.id);
    QWidget* qw = makecontrol(c.classname, c.style, c.text, d);
    if (qw != nullptr) {
      std::unique_ptr<Window> win(makecontrolwindow(c.classname));
      qw->setFont(qf);
      // A drop-down combo's template height is that of its open list; the
      // closed box is one line high.
      int height = r.height();
      if (qobject_cast<QComboBox*>(qw) != nullptr && (c.style & kComboKindMask) != kComboSimple)
        height = std::min(height, qw->sizeHint().height());
      qw->setGeometry(r.left, r.top, r.width(), height);
      if (!(c.style & kStyleVisible)) qw->hide();
      if (c.style & kStyleDisabled) qw->setEnabled(false);
      win->attach(qw, this, id);
      win->modifystyle(~0u, c.style);
      connectnotifications(win.get(), c.classname, c.style);
      controls_.push_back(std::move(win));
      continue;
    }
    // Controls of the program's own classes draw themselves.
    auto win = std::make_unique<Window>();
    createparams p;
    p.classname = findclass(c.classname) != nullptr ? c.classname : std::string();
    p.text = c.text;
    p.style = c.style | kStyleChild;
    p.rect = r;
    p.parent = this;
    p.id = id;
    if (win->create(p)) controls_.push_back(std::move(win));
  }
  linkmnemonics();
  return true;
}

void Dialog::linkmnemonics() {
  // A label's mnemonic gives the focus to the control after it in the tab
  // order, as a static text's does; Qt shows "&X" underlined (and "&&" as
  // one "&") only on a label with a buddy.
  const size_t n = controls_.size();
  for (size_t k = 0; k < n; ++k) {
    auto* label = qobject_cast<QLabel*>(controls_[k]->widget());
    const uint32_t kind = controls_[k]->style() & kStaticKindMask;
    if (label == nullptr || (controls_[k]->style() & kStaticNoPrefix) ||
        (kind != kStaticLeft && kind != kStaticCenter && kind != kStaticRight))
      continue;
    QWidget* buddy = nullptr;
    for (size_t j = 1; j < n && buddy == nullptr; ++j) {
      Window* next = controls_[(k + j) % n].get();
      if ((next->style() & kStyleTabStop) && next->widget() != nullptr) buddy = next->widget();
    }
    label->setBuddy(buddy != nullptr ? buddy : widget());
  }
}

void Dialog::centreifunplaced() {
  QWidget* d = widget();
  if (!unplaced_ || d == nullptr || d->x() != madeat_.x || d->y() != madeat_.y) return;
  Window* owner = parent();
  if (owner == nullptr)
    if (Application* app = currentapp()) owner = app->mainwindow();
  QWidget* over = owner != nullptr && owner->widget() != nullptr ? owner->widget()->window() : nullptr;
  if (over == d) over = nullptr;
  QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect();
  const QRect around = over != nullptr && over->isVisible() && !over->isMinimized() ? over->frameGeometry() : work;
  if (around.isEmpty()) return;
  const QSize size = d->frameGeometry().size();
  int x = around.center().x() + 1 - size.width() / 2, y = around.center().y() + 1 - size.height() / 2;
  if (!work.isEmpty()) {
    x = std::max(work.left(), std::min(x, work.right() + 1 - size.width()));
    y = std::max(work.top(), std::min(y, work.bottom() + 1 - size.height()));
  }
  d->move(x, y);
}

int Dialog::domodal(Window* parent) {
  modal_ = true;
  if (!build(parent)) return -1;
  const windowid self = handle();
  sendmessage(kMsgInitDialog, 0, 0);
  if (fromhandle(self) == this) centreifunplaced();
  int r = result_;
  if (modalhook()) {
    const int answer = modalhook()(*this);
    r = ended_ ? result_ : answer;
  } else if (!ended_ && fromhandle(self) == this) {
    auto* d = static_cast<QDialog*>(widget());
    d->setModal(true);
    d->exec();
    r = result_;
  } else {
    r = result_;
  }
  if (fromhandle(self) == this) destroywindow();
  modal_ = false;
  return r;
}

bool Dialog::createmodeless(Window* parent) {
  modal_ = false;
  if (!build(parent)) return false;
  const windowid self = handle();
  sendmessage(kMsgInitDialog, 0, 0);
  if (fromhandle(self) == this && exists()) centreifunplaced();
  if (exists() && (style() & kStyleVisible)) showwindow(kShow);
  return exists();
}

void Dialog::enddialog(int result) {
  result_ = result;
  ended_ = true;
  auto* d = qobject_cast<QDialog*>(widget());
  if (d == nullptr) return;
  if (modal_) d->done(result);
  else showwindow(kShowHide);
}

intptr_t Dialog::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kMsgInitDialog) {
    const MessageEntry* e = messagemap()->findmessage(message);
    const bool focus = e != nullptr ? e->call(this, message, wparam, lparam, nullptr) != 0 : oninitdialog();
    if (focus && exists())
      for (Window* c : children())
        if ((c->style() & kStyleTabStop) && c->isenabled()) {
          c->setfocus();
          break;
        }
    return focus ? 1 : 0;
  }
  return Window::windowproc(message, wparam, lparam);
}

intptr_t Dialog::defwindowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Closing a dialog is cancelling it.
  if (message == kMsgClose) {
    sendmessage(kMsgCommand, makewparam(kAnswerCancel, 0), 0);
    return 0;
  }
  return Window::defwindowproc(message, wparam, lparam);
}

void Dialog::setdlgitemtext(uint32_t id, const std::string& text) {
  if (Window* c = getdlgitem(id)) c->settext(text);
}

std::string Dialog::getdlgitemtext(uint32_t id) const {
  Window* c = getdlgitem(id);
  return c != nullptr ? c->text() : std::string();
}

void Dialog::checkdlgbutton(uint32_t id, uint32_t state) {
  if (auto* b = dynamic_cast<Button*>(getdlgitem(id))) b->setcheck(state);
}

uint32_t Dialog::isdlgbuttonchecked(uint32_t id) const {
  auto* b = dynamic_cast<Button*>(getdlgitem(id));
  return b != nullptr ? b->getcheck() : kUnchecked;
}

}  // namespace qb::desk
