// Repairs of rejected rubber outlines: open runs closed into one loop,
// loops hanging on the main loop dropped, loops kept by where their inside
// lies, the band round a double rule and the walk round scattered pieces.
#include "mfg/rubber/rubberoutlinerepair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/fold/enclosingpath.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/geom/itemends.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubberedges.h"
#include "tests/core/mfg/loopfixtures.h"

namespace {

using pt = std::pair<float, float>;

// The path stays open unless the last point repeats the first. Fewer than two points give null.
zitem* path(std::initializer_list<pt> pts, int code = 220) {
  zitem* list = nullptr;
  const pt* prev = nullptr;
  for (const pt& p : pts) {
    if (prev != nullptr) list = loopfix::join(list, loopfix::line(prev->first, prev->second, p.first, p.second, code));
    prev = &p;
  }
  return list;
}
// Puts b behind a, whether or not their ends meet, and b then belongs to the joined list: free the
// result only, never b as well.
zitem* join(zitem* a, zitem* b) {
  iappitemlist_impl(b, &a);
  return a;
}
// Compares each end with the next start, by axis and to 0.005. The joint from the last item back
// to the first is not looked at, so 0 alone does not prove a closed loop; the tests check the area
// too.
int breaks(const zitem* chain) {
  int n = 0;
  const zitem* it = chain;
  zcoord_tag s{}, e{};
  for (; it != nullptr && it->next != nullptr; it = it->next) {
    itemendpt(it, &e);
    itemstartpt(it->next, &s);
    if (std::fabs(e.x - s.x) > 0.005f || std::fabs(e.y - s.y) > 0.005f) ++n;
  }
  return n;
}

TEST(RubberOutlineRepair, OpenRunsAreClosedIntoOneLoop) {
  // Two halves of a 20 x 10 rectangle with gaps of 0.5 at both joints.
  zitem* c = join(path({{0, 0}, {20, 0}, {20, 4.75f}}), path({{20, 5.25f}, {20, 10}, {0, 10}, {0, 0.5f}}));
  // The runs face each other across x = 20, from y = 4.75 to 5.25, and across x = 0, from 0.5 to
  // 0. The sign of the area is ignored, as either direction will do.
  closeopenchains(1.0f, &c);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(breaks(c), 0);
  EXPECT_NEAR(std::fabs(calcchainarea(c)), 200, 0.5f);
  idelitemlist_impl(&c);
  // Runs too far apart for every pass: the longest is closed on itself.
  zitem* far = join(path({{0, 0}, {20, 0}, {20, 10}}), path({{-30, 0}, {-30, 5}}));
  closeopenchains(1.0f, &far);
  ASSERT_NE(far, nullptr);
  // The run of length 30 wins over the one of 5. Closing it straight from (20, 10) to (0, 0)
  // leaves a triangle of 20 * 10 / 2 = 100.
  EXPECT_NEAR(std::fabs(calcchainarea(far)), 100, 0.5f);
  idelitemlist_impl(&far);
  EXPECT_TRUE(msgok());
}

TEST(RubberOutlineRepair, LoopsHangingOnTheMainLoopAreDropped) {
  zitem* main = path({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
  // Half of it runs along the main loop's side.
  zitem* touching = path({{21, 12}, {21, 2}, {20, 2}, {20, 12}, {21, 12}});
  zitem* apart = path({{40, 0}, {45, 0}, {45, 5}, {40, 5}, {40, 0}});
  zitem* c = join(join(main, touching), apart);
  EXPECT_TRUE(dropattachedloops(&c));
  // Three loops of four lines make 12; the touching one goes and 8 remain. The loop at x = 40 has
  // no contact with the main one and is kept.
  EXPECT_EQ(countlist(c), 8);
  // With nothing left to drop the answer is false and the list stays as it is.
  EXPECT_FALSE(dropattachedloops(&c));
  idelitemlist_impl(&c);
}

TEST(RubberOutlineRepair, LoopsAreKeptByWhereTheirInsideLies) {
  zitem* outline = path({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}});
  zitemgroup* loops = allocitemgroup();
  loops->items = path({{5, 5}, {8, 5}, {8, 8}, {5, 8}, {5, 5}});
  loops->next = allocitemgroup();
  loops->next->items = path({{30, 5}, {33, 5}, {33, 8}, {30, 8}, {30, 5}});
  loops->next->next = nullptr;
  // Both calls read the same groups, and their results are freed apart from them, so the results
  // are lists of their own. The loop from x = 5 lies inside the outline, the one from 30 outside.
  zitem* in = keeploopsbyinside(loops, true, outline);
  zitem* out = keeploopsbyinside(loops, false, outline);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  zsize_tag e{};
  itemlistextent(in, &e);
  EXPECT_NEAR(e.xmin, 5, 0.01f);
  itemlistextent(out, &e);
  EXPECT_NEAR(e.xmin, 30, 0.01f);
  idelitemlist_impl(&in);
  idelitemlist_impl(&out);
  freeitemgroups(loops);
  idelitemlist_impl(&outline);
}

TEST(RubberOutlineRepair, SmallLoopsAndSelfOverlapsAreTold) {
  zitem* c = join(path({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}), path({{30, 0}, {31, 0}, {31, 1}, {30, 1}, {30, 0}}));
  dropsmallloops(3.0f, &c);
  EXPECT_EQ(countlist(c), 4);
  EXPECT_FALSE(overlapsitself(c));
  // The extra line lies on the first half of the bottom side. From here c is part of doubled and
  // is freed with it.
  zitem* doubled = join(c, path({{0, 0}, {10, 0}}));
  EXPECT_TRUE(overlapsitself(doubled));
  idelitemlist_impl(&doubled);
  zitem* wall = path({{5, -5}, {5, 5}});
  EXPECT_TRUE(segmentcrosses({0, 0}, {10, 0}, wall));
  // Ending 0.01 short of the wall at x = 5 is no crossing, so any tolerance has to be smaller than
  // that.
  EXPECT_FALSE(segmentcrosses({0, 0}, {4.99f, 0}, wall));
  idelitemlist_impl(&wall);
}

TEST(RubberOutlineRepair, ADoubleRuleIsBoundInABandOfItsWidth) {
  zitem* rule = path({{0, 0}, {100, 0}}, 0);
  zitemgroup* bands = nullptr;
  pairoffsetstrips(nullptr, rule, 2.0f, &bands);
  ASSERT_NE(bands, nullptr);
  EXPECT_EQ(bands->next, nullptr);
  // The rule is 100 long and the band 2 wide, half on each side, hence an area of 200 and y from
  // -1 to 1.
  EXPECT_NEAR(calcchainarea(bands->items), 200, 0.1f);
  EXPECT_NEAR(bands->extent.ymin, -1, 0.01f);
  EXPECT_NEAR(bands->extent.ymax, 1, 0.01f);
  for (const zitem* it = bands->items; it != nullptr; it = it->next)
    EXPECT_EQ(static_cast<const zitemhdr*>(it)->typecode, 220);
  freeitemgroups(bands);
  bands = nullptr;
  // A width of 0.001 is too thin for a band, and the pointer, reset after the first list was
  // freed, stays null.
  pairoffsetstrips(nullptr, rule, 0.001f, &bands);
  EXPECT_EQ(bands, nullptr);
  idelitemlist_impl(&rule);
}

TEST(RubberOutlineRepair, TheWalkRoundPiecesBridgesGapsUntilItEnclosesEnough) {
  // A square of pieces with gaps of 0.1 in two of its sides: the walks at
  // 0.01 and 0.1 stop at the gaps, the one at 0.25 gets round.
  const float g = 0.05f;
  // g is half a gap: the bottom, right and left sides are each open from 4.95 to 5.05.
  zitem* sides = join(join(path({{0, 0}, {5 - g, 0}}), path({{5 + g, 0}, {10, 0}, {10, 5 - g}})),
                      join(path({{10, 5 + g}, {10, 10}, {0, 10}, {0, 5 + g}}), path({{0, 5 - g}, {0, 0}})));
  zitemtree* tree = nullptr;
  // The pieces go over to the tree, so they are freed with it and not through sides.
  treeadditems(nullptr, sides, 1, &tree);
  // The way round encloses 100, enough for the 90 asked for. Asking for 1000 can never be met and
  // gives null, as does a null tree.
  zitem* round = enclosingpath(90, tree);
  ASSERT_NE(round, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(round)), 100, 0.1f);
  idelitemlist_impl(&round);
  EXPECT_EQ(enclosingpath(1000, tree), nullptr);
  EXPECT_EQ(enclosingpath(1, nullptr), nullptr);
  ideletetree_impl(&tree);
  // The message state outlives a test, so it is cleared for later ones that check msgok.
  clearmsg();
}

}  // namespace
