// The check of a rubber outline: a sound one passes as it is, a clockwise
// loop hanging at a break is cut out, and runs that stop short of one
// another are snapped together but handed back when none of them closes.
#include "mfg/rubber/rubberoutlinecheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "tests/core/mfg/loopfixtures.h"

namespace {

using pt = std::pair<float, float>;

// Lines through the points in order; a break where a pair is {nan, nan}.
zitem* path(std::initializer_list<pt> pts) {
  zitem* list = nullptr;
  const pt* prev = nullptr;
  for (const pt& p : pts) {
    if (std::isnan(p.first)) {
      prev = nullptr;
      continue;
    }
    if (prev != nullptr) list = loopfix::join(list, loopfix::line(prev->first, prev->second, p.first, p.second, 220));
    prev = &p;
  }
  return list;
}
constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

TEST(RubberOutlineCheck, ASoundOutlinePassesAsItIs) {
  zitem* o = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_TRUE(checkoffsetoutline(true, false, 0, false, nullptr, &o));
  EXPECT_EQ(countlist(o), 4);
  EXPECT_NEAR(calcchainarea(o), 100, 0.01f);
  idelitemlist_impl(&o);
  zitem* none = nullptr;
  EXPECT_TRUE(checkoffsetoutline(true, false, 0, false, nullptr, &none));
  EXPECT_TRUE(msgok());
}

TEST(RubberOutlineCheck, AClockwiseLoopAtABreakIsCutOut) {
  // After the bottom side the outline makes a small clockwise detour that
  // breaks off and comes back to the corner.
  zitem* o =
      path({{0, 0}, {10, 0}, {10, -1}, {9, -1}, {kGap, kGap}, {9.5f, -0.5f}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_TRUE(checkoffsetoutline(true, false, 0, false, nullptr, &o));
  EXPECT_EQ(countlist(o), 4);
  EXPECT_NEAR(calcchainarea(o), 100, 0.01f);
  idelitemlist_impl(&o);
}

TEST(RubberOutlineCheck, RunsStoppingShortAreSnappedButNoneClosesSoTheyComeBack) {
  zitem* o = path({{0, 0}, {10, 0}, {10, 10}, {kGap, kGap}, {10, 10.04f}, {0, 10.04f}, {0, 0.03f}});
  EXPECT_FALSE(checkoffsetoutline(true, false, 0, false, nullptr, &o));
  ASSERT_NE(o, nullptr);
  // Both gaps are bridged: the items now run end to end round the square.
  EXPECT_EQ(countlist(o), 6);
  int breaks = 0;
  for (const zitem* it = o; it != nullptr; it = it->next) {
    const zitem* next = it->next != nullptr ? it->next : o;
    const zgeomline& a = asline(it)->geom;
    const zgeomline& b = asline(next)->geom;
    breaks += std::hypot(a.endx - b.startx, a.endy - b.starty) > 0.005f;
  }
  EXPECT_EQ(breaks, 0);
  idelitemlist_impl(&o);
}

}  // namespace
