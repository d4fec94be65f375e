// Closed bands around chains that close on themselves.
#include <gtest/gtest.h>

#include <cmath>

#include "../geom/chainitems.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zcoord_tag midof(const zitem* i) {
  const zgeomline& g = asline(i)->geom;
  return {0.5f * (g.startx + g.endx), 0.5f * (g.starty + g.endy)};
}

TEST(OutlineChain, LoneClosedItemIsOpenedBeforeItIsBanded) {
  // A full circle is one closed item: it is opened by 0.5 at its end, so
  // the band's two caps stand apart instead of retracing each other.
  zitem* circle = chaintest::arc(0, 0, 5, 0, 2 * 3.14159265f);
  outlinechain(&circle, 1);
  ASSERT_EQ(countlist(circle), 4);
  const zitem* cap1 = circle->next;
  const zitem* cap2 = cap1->next->next;
  EXPECT_EQ(asline(cap1)->typecode, 14);
  EXPECT_EQ(asline(cap2)->typecode, 14);
  EXPECT_NEAR(asline(cap1)->geom.length, 2, 1e-3);
  EXPECT_NEAR(asline(cap2)->geom.length, 2, 1e-3);
  const zcoord_tag m1 = midof(cap1), m2 = midof(cap2);
  EXPECT_NEAR(std::hypot(m1.x - m2.x, m1.y - m2.y), 0.5f, 0.02f);
  for (const zitem* i = circle; i != nullptr; i = i->next) {
    const zitem* n = i->next != nullptr ? i->next : circle;
    EXPECT_NEAR(asline(i)->geom.endx, asline(n)->geom.startx, 1e-3);
    EXPECT_NEAR(asline(i)->geom.endy, asline(n)->geom.starty, 1e-3);
  }
  idelitemlist_impl(&circle);

  // A closed item too short to keep anything leaves nothing.
  zitem* dot = chaintest::arc(0, 0, 0.05f, 0, 2 * 3.14159265f);
  outlinechain(&dot, 1);
  EXPECT_EQ(dot, nullptr);
}

}  // namespace
