// The tip that follows the pointer over its target.
#include "ui/common/controls/customtooltip.h"

#include <gtest/gtest.h>

#include "platform/qt/hooks.h"

namespace {

TEST(CustomToolTip, ShowsBesideThePointerOnlyOverItsTarget) {
  qb::desk::Window target;
  qb::desk::createparams p;
  p.style = qb::kStyleOverlapped | qb::kStyleVisible;
  p.rect = {100, 100, 300, 200};
  ASSERT_TRUE(target.create(p));
  CCustomToolTip tip;
  ASSERT_TRUE(tip.CreateTip({0, 0, 80, 20}, qb::kStyleMaximizeBox, &target));
  // The maximize box bit passed in is stripped from the window's style.
  EXPECT_EQ(tip.style() & qb::kStyleMaximizeBox, 0u);
  tip.SetShow(true);  // no target yet: nothing
  EXPECT_FALSE(tip.IsShown());
  tip.SetTarget(&target);
  const qb::winrect r = target.windowrect();
  const qb::winpoint over{r.left + 20, r.top + 20};
  qb::desk::setcursorposhook(&over);
  tip.SetShow(true);
  EXPECT_TRUE(tip.isvisible());
  // The tip's corner lies 10 to the right of the pointer and 10 below it.
  EXPECT_EQ(tip.windowrect().left, over.x + 10);
  EXPECT_EQ(tip.windowrect().top, over.y + 10);
  const qb::winpoint away{r.right + 50, r.bottom + 50};
  qb::desk::setcursorposhook(&away);
  // The message carries no position: the tip takes the pointer from the hooked cursor, now 50
  // beyond the target's corner, and hides.
  qb::winmsg move;
  move.window = target.handle();
  move.message = qb::kMsgMouseMove;
  tip.RelayEvent(move);
  EXPECT_FALSE(tip.isvisible());
  // The hook is global, so it is cleared before the test ends.
  qb::desk::setcursorposhook(nullptr);
  tip.destroywindow();
  target.destroywindow();
}

}  // namespace
