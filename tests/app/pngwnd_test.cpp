// A PNG window dragged by any point when it is draggable.
#include <gtest/gtest.h>

#include "app/splash.h"
#include "platform/base/winmsg.h"
#include "platform/qt/messages.h"

namespace {

// Sends mouse messages and direct moves to CPngWnd windows built from the splash image, then reads
// the window rectangle back to see where they ended up. The first case repeats one press, move and
// release with dragging switched on and then off. The second places a window badly and lets
// KeepWindowInMonitor correct it against the work area of its screen.
TEST(PngWindow, ADraggableWindowFollowsTheMouseAPlainOneStays) {
  for (bool draggable : {true, false}) {
    CPngWnd w;
    w.SetDraggable(draggable);
    ASSERT_TRUE(w.CreatePngWindow(kSplashImage, nullptr));
    w.movewindow(100, 80, 200, 150);
    const qb::winrect before = w.windowrect();
    w.sendmessage(qb::kMsgLButtonDown, 1, qb::makelparam(10, 10));
    // The pointer goes from (10, 10) to (30, 25), so a draggable window shifts by 20 and 15 while
    // a plain one shifts by nothing.
    w.sendmessage(qb::kMsgMouseMove, 1, qb::makelparam(30, 25));
    w.sendmessage(qb::kMsgLButtonUp, 0, qb::makelparam(30, 25));
    w.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(60, 60));  // released: no more moving
    const qb::winrect after = w.windowrect();
    EXPECT_EQ(after.left - before.left, draggable ? 20 : 0) << draggable;
    EXPECT_EQ(after.top - before.top, draggable ? 15 : 0) << draggable;
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    // A capture still held after the button went up would keep steering mouse input to this
    // window.
    EXPECT_EQ(qb::desk::getcapture(), qb::kNoWindow);
    w.destroywindow();
  }
}

TEST(PngWindow, AWindowIsKeptInsideItsScreensWorkArea) {
  MonitorInfo info;
  CPngWnd w;
  ASSERT_TRUE(w.CreatePngWindow(kSplashImage, nullptr));
  ASSERT_TRUE(GetWindowMonitorInfo(&w, &info));
  EXPECT_TRUE(info.primary);
  const qb::winrect work = info.work;
  ASSERT_GT(work.right - work.left, 100);
  // Larger than the work area: it becomes the work area.
  w.movewindow(work.left - 50, work.top - 40, (work.right - work.left) + 200, (work.bottom - work.top) + 90);
  ASSERT_TRUE(KeepWindowInMonitor(&w));
  qb::winrect r = w.windowrect();
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.top, work.top);
  EXPECT_EQ(r.right, work.right);
  EXPECT_EQ(r.bottom, work.bottom);
  // Partly off the right edge: moved left just far enough.
  w.movewindow(work.right - 30, work.top + 10, 80, 60);
  ASSERT_TRUE(KeepWindowInMonitor(&w));
  r = w.windowrect();
  // The window began 30 inside the right edge with a width of 80, so 50 stuck out; it moves left
  // by that much and keeps its size and top.
  EXPECT_EQ(r.right, work.right);
  EXPECT_EQ(r.right - r.left, 80);
  EXPECT_EQ(r.top, work.top + 10);
  w.destroywindow();
}

}  // namespace
