/*
 * Turns a Cursor value, a shape plus a resource id, into a QCursor and puts it on the right
 * widget. Cursor::load sorts a stored id into a system shape or a resource, setcursor records the
 * choice and picks the widget, and qcursor builds the Qt object only when a change has to be
 * shown. The last cursor and the widget that shows it are shared by the whole program without
 * locking, so calls belong on the GUI thread.
 */
#include "platform/qt/cursors.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/internal.h"
#include "platform/qt/messages.h"

namespace qb::desk {

namespace {
Cursor gcurrent = Cursor::standard(Cursor::shape::arrow);
// A QPointer turns null when its widget dies, so a new widget at the same address is not taken for
// one that already has the cursor.
QPointer<QWidget> gshownon;
}

Cursor Cursor::load(uint32_t id) {
  struct named {
    uint32_t id;
    shape s;
  };
  static const named kSystem[] = {
      {kCursorArrow, shape::arrow},     {kCursorIBeam, shape::ibeam},       {kCursorWait, shape::wait},
      {kCursorCross, shape::cross},     {kCursorUpArrow, shape::uparrow},   {kCursorSize, shape::sizeall},
      {kCursorSizeAll, shape::sizeall}, {kCursorSizeNwse, shape::sizenwse}, {kCursorSizeNesw, shape::sizenesw},
      {kCursorSizeWe, shape::sizewe},   {kCursorSizeNs, shape::sizens},     {kCursorNo, shape::no},
      {kCursorHand, shape::hand},       {kCursorAppStarting, shape::appstarting}, {kCursorHelp, shape::help},
  };
  // System ids are tried first and win over a resource of the same number. They are kept with id
  // 0, so a loaded arrow equals Cursor::standard(shape::arrow).
  for (const named& n : kSystem)
    if (n.id == id) return Cursor(n.s, 0);
  if (res::cursor(id) != nullptr) return Cursor(shape::resource, id);
  return Cursor();
}

QCursor Cursor::qcursor() const {
  switch (shape_) {
    case shape::none: return QCursor(Qt::BlankCursor);
    case shape::arrow: return QCursor(Qt::ArrowCursor);
    case shape::ibeam: return QCursor(Qt::IBeamCursor);
    case shape::wait: return QCursor(Qt::WaitCursor);
    case shape::cross: return QCursor(Qt::CrossCursor);
    case shape::uparrow: return QCursor(Qt::UpArrowCursor);
    case shape::sizeall: return QCursor(Qt::SizeAllCursor);
    case shape::sizenwse: return QCursor(Qt::SizeFDiagCursor);
    case shape::sizenesw: return QCursor(Qt::SizeBDiagCursor);
    case shape::sizewe: return QCursor(Qt::SizeHorCursor);
    case shape::sizens: return QCursor(Qt::SizeVerCursor);
    case shape::no: return QCursor(Qt::ForbiddenCursor);
    case shape::hand: return QCursor(Qt::PointingHandCursor);
    case shape::appstarting: return QCursor(Qt::BusyCursor);
    case shape::help: return QCursor(Qt::WhatsThisCursor);
    case shape::resource: break;
  }
  // Each resource id is decoded once. A failure is cached as well: the arrow stored for it is
  // returned from then on, without another try.
  static std::map<uint32_t, QCursor> cache;
  auto it = cache.find(id_);
  if (it != cache.end()) return it->second;
  const res::cursorresource* c = res::cursor(id_);
  QCursor q(Qt::ArrowCursor);
  if (c != nullptr) {
    auto bytes = res::image(c->image);
    QImage img = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    if (!img.isNull()) q = QCursor(QPixmap::fromImage(img), c->hotx, c->hoty);
  }
  cache.emplace(id_, q);
  return q;
}

Cursor setcursor(Cursor c) {
  const Cursor old = gcurrent;
  gcurrent = c;
  QWidget* w = nullptr;
  // The window holding the capture comes before the one under the pointer, as it receives the
  // mouse input.
  if (Window* cap = Window::fromhandle(getcapture())) w = cap->widget();
  if (w == nullptr) w = cursorwidget();
  // Windows set their cursor on every pointer move: only a change goes to Qt.
  if (w != nullptr && !(old == c && gshownon == w)) {
    w->setCursor(c.qcursor());
    gshownon = w;
  }
  return old;
}

Cursor currentcursor() { return gcurrent; }

}  // namespace qb::desk
