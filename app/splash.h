// Borderless windows that show a PNG image of the resources, the start-up
// splash built on them, and keeping rectangles inside a monitor's work
// area.
#pragma once

#include <QImage>
#include <cstdint>

#include "platform/base/winmsg.h"
#include "platform/qt/window.h"

class QScreen;

class CPngWnd : public qb::desk::Window {
 public:
  // A pop-up the size of the image of resource id; false when the image is
  // missing or unreadable or the window cannot be made.
  bool CreatePngWindow(uint32_t id, qb::desk::Window* parent);
  void SetDraggable(bool on) { draggable_ = on; }
  bool Draggable() const { return draggable_; }
  // Draws the image into the window.
  virtual void UpdateLayered();
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  uint32_t id_ = 0;
  QImage image_;
  bool draggable_ = false;
  bool dragging_ = false;
  qb::winpoint grab_{};
};

// The splash window: it takes itself down when its timer fires, and the
// object goes with its window.
class CSplashPngWnd : public CPngWnd {
 public:
  ~CSplashPngWnd() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void postncdestroy() override { delete this; }
};

constexpr uint32_t kSplashImage = 12804;

void EnableSplashScreen(bool on);
bool SplashScreenEnabled();
// When enabled: the splash, centred on the primary screen's work area.
void ShowSplashScreen();
// 0 takes the splash down at once, any other delay that many milliseconds
// later; nothing without a splash.
void HideSplashScreen(uint32_t delayms);
CSplashPngWnd* CurrentSplashScreen();
// Brings the splash above windows shown after it.
void RaiseSplashScreen();

// Fits the rectangle into the work area: no larger than it, moved in from
// the right and bottom edges, then from the left and top edges.
void FitRectToArea(qb::winrect& rect, const qb::winrect& area);
// The same with the work area of the given screen, or of the one nearest
// the rectangle; false (a box said so, the rectangle as it was) when there
// is no screen.
bool FitRectToMonitor(qb::winrect& rect, QScreen* monitor = nullptr);
// The window's screen rectangle fitted so, and the window moved there.
bool KeepWindowInMonitor(qb::desk::Window* window, QScreen* monitor = nullptr);

struct MonitorInfo {
  qb::winrect monitor{};  // the whole screen
  qb::winrect work{};     // less the desktop's panels
  bool primary = false;
};
// The screen nearest the window; false (a box said so) when there is none.
bool GetWindowMonitorInfo(qb::desk::Window* window, MonitorInfo* info);
