// SHORTCRE on one crease end typed as a command: the gap from the channel
// end moves the channel's cap, a snapped gap measures from the named cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/mfg/creaseendgaps.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class ShortCre : public CmdDocTest {
 protected:
  // A crease (0,0)-(100,0) in :W and its channel :W:CH of half width 1,
  // its square end 1 beyond the crease's far end.
  void design() {
    ASSERT_EQ(run("NEW W"), "      ");
    ASSERT_EQ(run("FROM 0,0 TO 100,0 TYPE 2 POINTAGE 2"), "      ");
    ASSERT_EQ(run("SECTION CH"), "      ");
    const char* sides[] = {"-1,-1 TO 101,-1", "101,-1 TO 101,1", "101,1 TO -1,1", "-1,1 TO -1,-1"};
    for (const char* s : sides) ASSERT_EQ(run(std::string("FROM ") + s + " TYPE 100"), "      ");
    ASSERT_EQ(run("OLD ^"), "      ");
  }
  float xmax(const char* path) {
    zitem* items = copysectionitems(sec(path));
    float m = -1e30f;
    for (const zitem* i = items; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) m = std::max({m, asline(i)->geom.startx, asline(i)->geom.endx});
    idelitemlist_impl(&items);
    return m;
  }
  zgaplists gaps(const char* path, int number) {
    zitemtree* node = nullptr;
    finditembynum(sec(path), number, &node);
    return node != nullptr && node->item != nullptr ? readgaplists(node->item) : zgaplists{};
  }
};

TEST_F(ShortCre, LengthsMovesTheChannelEndWithTheCrease) {
  design();
  ASSERT_EQ(xmax(":W:CH"), 101.0f);
  EXPECT_EQ(run("SHORTCRE (:W,1) LENGTHS 2 FROM 98,0"), "      ");
  const zgaplists g = gaps(":W", 100);
  ASSERT_EQ(g.nicks.size(), 1u);
  EXPECT_NEAR(g.nicks[0].width, 2.0f, 1e-3f);
  EXPECT_NEAR(g.nicks[0].position, 99.0f, 1e-3f);
  EXPECT_NEAR(xmax(":W:CH"), 99.0f, 1e-3f) << "the cap keeps its 1 beyond the shortened crease";
  // Undone as one step, the channel comes back.
  EXPECT_EQ(run("UNDO"), "      ");
  EXPECT_NEAR(xmax(":W:CH"), 101.0f, 1e-3f);
  EXPECT_TRUE(gaps(":W", 100).nicks.empty());
}

// The crease-end tool names the channel as the crease: the holding
// section's path and the channel section's own number.
TEST_F(ShortCre, ItemRefNamesTheChannelSection) {
  design();
  // The gap is the named channel's width (2) times the third factor, less
  // the 1 its cap stands beyond the crease's end.
  EXPECT_EQ(run("SHORTCRE (:W,1) NICKWIDTH 0 TIMES 0 0 1 ITEMREF (:W,2) FROM 98,0"), "      ");
  const zgaplists g = gaps(":W", 100);
  ASSERT_EQ(g.nicks.size(), 1u);
  EXPECT_NEAR(g.nicks[0].width, 1.0f, 1e-3f);
}

TEST_F(ShortCre, ASnappedGapKeepsItsClearanceFromTheCut) {
  design();
  ASSERT_EQ(run("OLD :W"), "      ");
  ASSERT_EQ(run("FROM 103,-5 TO 103,5 TYPE 1 POINTAGE 2"), "      ");
  EXPECT_EQ(run("SHORTCRE (:W,1) NICKWIDTH 5 GAP FROM 98,0"), "      ");
  const zgaplists g = gaps(":W", 100);
  ASSERT_FALSE(g.nicks.empty());
  EXPECT_NEAR(g.nicks.back().width, 2.0f, 1e-3f) << "5 from the cut at 103 is 2 back from the end";
  EXPECT_NEAR(xmax(":W:CH"), 101.0f, 1e-3f) << "a nick gap leaves the channel as it is";
}

// ITEm limits the cuts a snapped end may measure from to the entries of
// the document's working section in its number ranges, as the view's
// display filter does for the crease-end tool: here the layer W (1.00).
TEST_F(ShortCre, ItemRangesLimitTheCutsASnappedGapMeasuresFrom) {
  struct {
    const char* items;
    bool snaps;
  } cases[] = {{"1", true}, {"2", false}, {"2,1", true}, {"0..2", true}, {"2..9", false}};
  design();
  ASSERT_EQ(run("OLD :W"), "      ");
  ASSERT_EQ(run("FROM 103,-5 TO 103,5 TYPE 1 POINTAGE 2 ITEM 3"), "      ");
  ASSERT_NE(sec(":W"), nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(run(std::string("SHORTCRE (:W,1) NICKWIDTH 5 GAP ITEM ") + c.items + " FROM 98,0"), "      ");
    const zgaplists g = gaps(":W", 100);
    const bool snapped = !g.nicks.empty() && std::fabs(g.nicks.back().width - 2.0f) < 1e-3f;
    EXPECT_EQ(snapped, c.snaps) << c.items;
    EXPECT_EQ(run("UNDO"), "      ");
  }
}

// LENgths (a nick width) stands before LENgth (how far the creases are
// shortened) and takes every abbreviation of both; the shortening is the
// word written in full.
TEST_F(ShortCre, LengthInFullShortensTheCreases) {
  ASSERT_EQ(run("NEW W"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 100,0 TYPE 2 POINTAGE 2"), "      ");
  ASSERT_EQ(run("SHORTCRE LENGTH 5"), "      ");
  ASSERT_NE(sec(":W:CREASES"), nullptr);
  EXPECT_NEAR(xmax(":W:CREASES"), 95.0f, 1e-3f);

  ASSERT_EQ(run("NEW V"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 100,0 TYPE 2 POINTAGE 2"), "      ");
  ASSERT_EQ(run("SHORTCRE LEN 5"), "      ");
  const float reach = sec(":V:CREASES") != nullptr ? xmax(":V:CREASES") : xmax(":V");
  EXPECT_NEAR(reach, 100.0f, 1e-3f) << "a nick width leaves the crease its length";
}


// A crease that no reference names keeps its place and its length; a
// named one, when the search finds it, comes back after the section's
// last item.
TEST_F(ShortCre, LengthLeavesTheUnnamedCreasesWhole) {
  ASSERT_EQ(run("NEW W"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 10,0 TYPE 2 POINTAGE 2"), "      ");
  ASSERT_EQ(run("FROM 0,5 TO 10,5 TYPE 2 POINTAGE 2"), "      ");
  ASSERT_EQ(run("FROM 0,9 TO 10,9 TYPE 2 POINTAGE 2"), "      ");
  ASSERT_EQ(run("SHORTCRE LENGTH 0"), "      ");
  zitemtree* creases = sec(":W:CREASES");
  ASSERT_NE(creases, nullptr);
  zitem* before = copysectionitems(creases);
  std::vector<int> numbers;
  for (const zitem* i = before; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) numbers.push_back(getitemnumber(i));
  idelitemlist_impl(&before);
  ASSERT_EQ(numbers.size(), 3u);
  ASSERT_EQ(run("SHORTCRE (:W:CREASES," + std::to_string(numbers[1] / 100) + ") LENGTH 2"), "      ");
  zitem* after = copysectionitems(sec(":W:CREASES"));
  int count = 0;
  for (const zitem* i = after; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    ++count;
    const zgeomline& g = asline(i)->geom;
    const int n = getitemnumber(i);
    if (std::fabs(g.starty - 5) < 1e-3f) {
      if (n != numbers[1]) {
        EXPECT_GT(n, numbers[2]) << "numbered after the section's last item";
      }
      continue;
    }
    EXPECT_NEAR(g.startx, 0, 1e-3f);
    EXPECT_NEAR(g.endx, 10, 1e-3f);
    EXPECT_TRUE(n == numbers[0] || n == numbers[2]) << n;
  }
  idelitemlist_impl(&after);
  EXPECT_EQ(count, 3);
}

}  // namespace
