// Lines dragged by an end point, and entries inside one-up designs.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "iface/pointdrags.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Draws lines by command, drags their ends through the exports and checks the moved copies, then
// tests the search for entries inside one-ups.
class IfacePointDrags : public CmdTest {};

TEST_F(IfacePointDrags, LinesAtThePointFollowIt) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("TO 10,10"), "      ");
  ASSERT_EQ(run("FROM 20,0 TO 30,0"), "      ");
  // The first two lines meet at 10,0 and the third does not touch it, hence two. Either end may be
  // the one that moved.
  EXPECT_EQ(igetptdraglines(&doc_, &view_, nullptr, {10, 0}, {12, 1}), 2);
  ASSERT_EQ(countlist(view_.itemlist), 2);
  for (const zitem* i = view_.itemlist; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    EXPECT_TRUE((g.endx == 12.0f && g.endy == 1.0f) || (g.startx == 12.0f && g.starty == 1.0f));
  }
  EXPECT_EQ(igetptdraglines(&doc_, &view_, nullptr, {50, 50}, {1, 1}), 0);
  EXPECT_EQ(view_.itemlist, nullptr);  // the earlier drag is released

  float length = -1;
  zitem* one = igetptdragoneline(&doc_, "(:,1)", &length, {0, 5});
  ASSERT_NE(one, nullptr);
  EXPECT_FLOAT_EQ(asline(one)->geom.starty, 5.0f);
  // The start moves to 0,5 while the end stays at 10,0, so the length is the root of 125, about
  // 11.18.
  EXPECT_NEAR(length, std::hypot(10.0f, 5.0f), 1e-4f);
  ideleteitem_impl(&one);
  // An unknown item gives no line and resets the length to 0.
  EXPECT_EQ(igetptdragoneline(&doc_, "(:,77)", &length, {0, 5}), nullptr);
  EXPECT_EQ(length, 0.0f);
  EXPECT_TRUE(msgok());
}

TEST(IfaceOneupEntries, EntriesInsideIncludedDesigns) {
  zselitemref top{};
  zselitemref inner{};
  inner.env.depth = 1;
  EXPECT_FALSE(ihasinconeupitems(nullptr));
  EXPECT_FALSE(ihasinconeupitems(&top));
  // The first entry has depth 0, so the answer must come from following next to the entry with
  // depth 1.
  top.next = &inner;
  EXPECT_TRUE(ihasinconeupitems(&top));
}

}  // namespace
