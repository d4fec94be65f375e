#include "app/splash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/application.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"

namespace {

bool genabled = false;
CSplashPngWnd* gsplash = nullptr;

// The image into the context row by row (the context's pixels are its own).
void drawimage(qb::DeviceContext& dc, const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::vector<uint8_t> bgr(static_cast<size_t>(rgb.width()) * 3);
  for (int y = 0; y < rgb.height(); ++y) {
    const uint8_t* line = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      bgr[x * 3] = line[x * 3 + 2];
      bgr[x * 3 + 1] = line[x * 3 + 1];
      bgr[x * 3 + 2] = line[x * 3];
    }
    dc.blitbgrrow(0, y, bgr.data(), rgb.width());
  }
}

// Takes the splash down; what it covered of the main window is painted
// again at once rather than when start-up gives the event loop time.
void takedown(CSplashPngWnd* splash) {
  // The object goes with its window: nothing of it may be used after this.
  splash->destroywindow();
  if (qb::desk::Application* app = qb::desk::currentapp())
    if (qb::desk::Window* main = app->mainwindow(); main != nullptr && main->exists()) main->updatewindow();
}

}  // namespace

bool CPngWnd::CreatePngWindow(uint32_t id, qb::desk::Window* parent) {
  id_ = id;
  const std::span<const uint8_t> bytes = qb::res::image(id);
  if (bytes.empty() || !image_.loadFromData(bytes.data(), static_cast<int>(bytes.size())) || image_.isNull())
    return false;
  qb::desk::createparams p;
  p.style = qb::kStylePopup | qb::kStyleBorder;
  p.rect = qb::winrect{0, 0, image_.width(), image_.height()};
  p.parent = parent;
  if (!create(p)) return false;
  UpdateLayered();
  return true;
}

void CPngWnd::UpdateLayered() {
  if (!exists() || image_.isNull()) return;
  qb::desk::ClientDC dc(*this);
  drawimage(dc.dc(), image_);
}

intptr_t CPngWnd::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgPaint) {
    qb::desk::PaintDC dc(*this);
    drawimage(dc.dc(), image_);
    return 0;
  }
  // A draggable window moves with the mouse wherever it is grabbed, as a
  // caption would.
  if (draggable_) {
    const qb::winpoint at{qb::xparam(lparam), qb::yparam(lparam)};
    if (message == qb::kMsgLButtonDown) {
      grab_ = at;
      dragging_ = true;
      qb::desk::setcapture(handle());
      return 0;
    }
    if (message == qb::kMsgMouseMove && dragging_) {
      const qb::winrect r = windowrect();
      movewindow(r.left + at.x - grab_.x, r.top + at.y - grab_.y, r.right - r.left, r.bottom - r.top);
      return 0;
    }
    if (message == qb::kMsgLButtonUp && dragging_) {
      dragging_ = false;
      if (qb::desk::getcapture() == handle()) qb::desk::releasecapture();
      return 0;
    }
  }
  return Window::windowproc(message, wparam, lparam);
}

CSplashPngWnd::~CSplashPngWnd() {
  if (gsplash == this) gsplash = nullptr;
}

intptr_t CSplashPngWnd::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgTimer) {
    takedown(this);
    return 0;
  }
  return CPngWnd::windowproc(message, wparam, lparam);
}

void EnableSplashScreen(bool on) { genabled = on; }
bool SplashScreenEnabled() { return genabled; }
CSplashPngWnd* CurrentSplashScreen() { return gsplash; }

void RaiseSplashScreen() {
  if (gsplash == nullptr || gsplash->widget() == nullptr) return;
  // Without a window manager a window is stacked over the others when it
  // reaches the screen, and what it covers loses its picture: the frame is
  // let onto the screen first, then the splash is put above it and drawn
  // again once it is exposed there.
  if (qb::desk::Application* app = qb::desk::currentapp())
    if (qb::desk::Window* main = app->mainwindow(); main != nullptr && main != gsplash && main->isvisible())
      main->showonscreen(1000);
  if (gsplash == nullptr || gsplash->widget() == nullptr) return;
  // Mapped afresh rather than raised: a raised window waits for a repaint
  // that start-up leaves no time for, a newly shown one is drawn as it
  // appears.
  QWidget* widget = gsplash->widget();
  widget->hide();
  widget->show();
  widget->raise();
  gsplash->showonscreen(1000);
}

void ShowSplashScreen() {
  if (!genabled || gsplash != nullptr) return;
  auto* splash = new CSplashPngWnd;
  gsplash = splash;
  splash->SetDraggable(true);
  if (!splash->CreatePngWindow(kSplashImage, nullptr)) {
    delete splash;
    return;
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    const qb::winrect r = splash->windowrect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    splash->movewindow(area.left() + area.width() / 2 - w / 2, area.top() + area.height() / 2 - h / 2, w, h);
    // Moving may give the window a fresh picture.
    splash->UpdateLayered();
  }
  if (QWidget* widget = splash->widget()) widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  splash->showwindow(qb::kShow);
  splash->updatewindow();
  // Start-up goes on without the event loop for a while: the splash is put
  // on the screen now.
  if (QWidget* widget = splash->widget()) widget->raise();
  splash->showonscreen(1000);
}

void HideSplashScreen(uint32_t delayms) {
  if (gsplash == nullptr) return;
  if (delayms == 0) {
    takedown(gsplash);
    return;
  }
  gsplash->settimer(1, delayms);
}

void FitRectToArea(qb::winrect& rect, const qb::winrect& area) {
  const int32_t width = std::min(rect.right - rect.left, area.right - area.left);
  const int32_t height = std::min(rect.bottom - rect.top, area.bottom - area.top);
  if (rect.right > area.right)
    rect.left = rect.right - rect.left > area.right - area.left ? area.left : area.right - (rect.right - rect.left);
  if (rect.left < area.left) rect.left = area.left;
  if (rect.bottom > area.bottom)
    rect.top = rect.bottom - rect.top > area.bottom - area.top ? area.top : area.bottom - (rect.bottom - rect.top);
  if (rect.top < area.top) rect.top = area.top;
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
}

namespace {

qb::winrect rectof(const QRect& r) { return qb::winrect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The screen under the point, else the one whose area lies closest to it.
QScreen* nearestscreen(const QPoint& at) {
  if (QScreen* s = QGuiApplication::screenAt(at)) return s;
  QScreen* best = nullptr;
  long long bestdistance = -1;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect a = s->geometry();
    const long long dx = std::max({0, a.left() - at.x(), at.x() - a.right()});
    const long long dy = std::max({0, a.top() - at.y(), at.y() - a.bottom()});
    const long long d = dx * dx + dy * dy;
    if (bestdistance < 0 || d < bestdistance) bestdistance = d, best = s;
  }
  return best;
}

void nomonitorinfo() { qb::desk::messagebox(nullptr, "GetMonitorInfo failed", std::string(), qb::kBoxOk); }

}  // namespace

bool FitRectToMonitor(qb::winrect& rect, QScreen* monitor) {
  QScreen* screen = monitor != nullptr ? monitor
                                       : nearestscreen(QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
  if (screen == nullptr) {
    nomonitorinfo();
    return false;
  }
  FitRectToArea(rect, rectof(screen->availableGeometry()));
  return true;
}

bool KeepWindowInMonitor(qb::desk::Window* window, QScreen* monitor) {
  if (window == nullptr || !window->exists()) return false;
  qb::winrect r = window->windowrect();
  if (!FitRectToMonitor(r, monitor)) return false;
  window->movewindow(r.left, r.top, r.right - r.left, r.bottom - r.top, true);
  return true;
}

bool GetWindowMonitorInfo(qb::desk::Window* window, MonitorInfo* info) {
  if (info == nullptr) return false;
  QScreen* screen = nullptr;
  if (window != nullptr && window->widget() != nullptr) {
    const qb::winrect r = window->windowrect();
    screen = nearestscreen(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  } else {
    screen = QGuiApplication::primaryScreen();
  }
  if (screen == nullptr) {
    nomonitorinfo();
    return false;
  }
  info->monitor = rectof(screen->geometry());
  info->work = rectof(screen->availableGeometry());
  info->primary = screen == QGuiApplication::primaryScreen();
  return true;
}
