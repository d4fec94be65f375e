// A PNG window dragged by any point when it is draggable.
#include <gtest/gtest.h>

#include "app/splash.h"
#include "platform/base/winmsg.h"
#include "platform/qt/messages.h"

namespace {

TEST(PngWindow, ADraggableWindowFollowsTheMouseAPlainOneStays) {
  for (bool draggable : {true, false}) {
    CPngWnd w;
    w.SetDraggable(draggable);
    ASSERT_TRUE(w.CreatePngWindow(kSplashImage, nullptr));
    w.movewindow(100, 80, 200, 150);
    const qb::winrect before = w.windowrect();
    w.sendmessage(qb::kMsgLButtonDown, 1, qb::makelparam(10, 10));
    w.sendmessage(qb::kMsgMouseMove, 1, qb::makelparam(30, 25));
    w.sendmessage(qb::kMsgLButtonUp, 0, qb::makelparam(30, 25));
    w.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(60, 60));  // released: no more moving
    const qb::winrect after = w.windowrect();
    EXPECT_EQ(after.left - before.left, draggable ? 20 : 0) << draggable;
    EXPECT_EQ(after.top - before.top, draggable ? 15 : 0) << draggable;
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(qb::desk::getcapture(), qb::kNoWindow);
    w.destroywindow();
  }
}

}  // namespace
