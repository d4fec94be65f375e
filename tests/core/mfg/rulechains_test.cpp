// Items of a manufacturing layer grouped into chains of like rules, outline
// gap pieces rejoined with their outline, joint definitions looked up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/mfg/outlinejoints.h"
#include "core/mfg/rulechains.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Coordinates stay in float while code, pointage and flag are narrowed to the widths of the item's
// fields. The caller owns the new item, normally by putting it straight into a list.
zitem* seg(float x0, float y0, float x1, float y1, int code, int pointage = 1, int flag = 0) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(code);
  l->pointage = static_cast<int16_t>(pointage);
  l->bridgeset = static_cast<uint8_t>(flag);
  return l;
}

// Links the items in the order given and hands back the head, or null for no items. The items
// themselves are linked, not copied, so one item can go into only one list.
zitem* list(std::initializer_list<zitem*> items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : items) appenditemtail(i, &head, &tail);
  return head;
}

// Each group as "code:pointage x count".
std::vector<std::string> shape(const zitemgroup* g) {
  std::vector<std::string> out;
  for (; g != nullptr; g = g->next) {
    // Code and pointage are read from the first item alone and the count from the whole group, so
    // a group of mixed codes shows up as its first one.
    const zlineitem* l = asline(g->items);
    out.push_back(std::to_string(l->typecode) + ":" + std::to_string(l->pointage) + "x" +
                  std::to_string(countlist(g->items)));
  }
  return out;
}

// Flattens the groups into one item list and deletes that list. The group pointer must not be used
// afterwards.
void release(zitemgroup* g) {
  zitem* all = groupstolist(g);
  idelitemlist_impl(&all);
}

class RuleChains : public DesignTest {};

TEST_F(RuleChains, LikeRulesJoinAndPointagesPart) {
  struct Case {
    const char* what;
    zitem* items;
    // The third and fifth arguments of grouprulechains. With flagbyte set, two touching cuts with
    // bytes 0 and 4 stay two groups; without it they become one group of two.
    bool joinall, flagbyte;
    std::vector<std::string> want;
  };
  std::vector<Case> cases = {
      {"touching cuts of one pointage", list({seg(0, 0, 10, 0, 1), seg(10, 0, 20, 0, 1)}), false, false, {"1:1x2"}},
      {"two pointages", list({seg(0, 0, 10, 0, 1, 2), seg(10, 0, 20, 0, 1, 3)}), false, false, {"1:2x1", "1:3x1"}},
      // 104 buckets stay plain: each consecutive run one group as given.
      {"plain runs of 104",
       list({seg(0, 0, 10, 0, 104), seg(50, 0, 60, 0, 104), seg(0, 5, 10, 5, 1), seg(70, 0, 80, 0, 104)}),
       false, false, {"104:1x2", "1:1x1", "104:1x1"}},
      // A kind 3 code loses its pointage and is matched against every bucket.
      {"kind 3 across pointages",
       list({seg(0, 0, 10, 0, 176, 2), seg(0, 9, 5, 9, 1), seg(10, 0, 20, 0, 176, 5)}), false, false,
       {"176:0x2", "1:1x1"}},
      {"flag bytes apart", list({seg(0, 0, 10, 0, 1, 1, 0), seg(10, 0, 20, 0, 1, 1, 4)}), false, true,
       {"1:1x1", "1:1x1"}},
      {"flag bytes ignored", list({seg(0, 0, 10, 0, 1, 1, 0), seg(10, 0, 20, 0, 1, 1, 4)}), false, false,
       {"1:1x2"}},
      // Join-all: kind 3 and 4 chains move behind the other items.
      {"join-all reorders", list({seg(0, 0, 10, 0, 175), seg(0, 9, 5, 9, 1), seg(10, 0, 20, 0, 175)}), true, false,
       {"1:1x1", "175:0x2"}},
  };
  for (Case& c : cases) {
    // The items pass to the groups here, so a case's list serves one call and is freed through the
    // groups, even when the comparison fails.
    zitemgroup* g = grouprulechains(&doc, nullptr, c.joinall, false, c.flagbyte, 0, c.items, nullptr);
    EXPECT_EQ(shape(g), c.want) << c.what;
    release(g);
  }
  EXPECT_EQ(grouprulechains(&doc, nullptr, true, false, false, 0, nullptr, nullptr), nullptr);
}

// A 100 x 50 outline of 175 whose bottom and top are each cut by a gap piece.
zitem* gappedoutline() {
  // Runs round from (0,0) as a closed chain: the bottom is 30 + 10 + 60 with its gap at x 30 to
  // 40, the top 40 + 10 + 50 with its gap at x 60 to 50.
  return list({seg(0, 0, 30, 0, 175), seg(30, 0, 40, 0, 215), seg(40, 0, 100, 0, 175), seg(100, 0, 100, 50, 175),
               seg(100, 50, 60, 50, 175), seg(60, 50, 50, 50, 215), seg(50, 50, 0, 50, 175),
               seg(0, 50, 0, 0, 175)});
}

TEST_F(RuleChains, OutlineRejoinedWithItsGapPieces) {
  // The sixth argument is 1 here and 0 in the other calls. The whole outline has to come back as a
  // single group.
  zitemgroup* g = grouprulechains(&doc, nullptr, false, false, false, 1, gappedoutline(), nullptr);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->next, nullptr);
  const zitem* chain = g->items;
  EXPECT_EQ(countlist(chain), 8);
  // The longest 175 item after a gap piece is the one from (40,0) to (100,0).
  const zlineitem* first = asline(chain);
  EXPECT_EQ(first->typecode, 175);
  // Two 175 items follow a gap piece, 60 long on the bottom and 50 long on the top, so the bottom
  // one wins. Start 40 and end 100 also show that the direction was kept.
  EXPECT_FLOAT_EQ(first->geom.startx, 40);
  EXPECT_FLOAT_EQ(first->geom.endx, 100);
  zcoord_tag s, e;
  chainends(chain, &s, &e);
  // Moving the start of a closed chain must leave it closed: the last item is now the bottom gap
  // piece, ending at (40,0) where the first begins.
  EXPECT_NEAR(s.x, e.x, 0.005);
  EXPECT_NEAR(s.y, e.y, 0.005);
  int gaps = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (asline(it)->typecode == 215) {
      ++gaps;
      EXPECT_EQ(asline(it)->bridgeset, 0);
    }
  }
  EXPECT_EQ(gaps, 2);
  release(g);
}

TEST_F(RuleChains, RejoinLeavesOtherGroupsAlone) {
  zitemgroup* g = grouprulechains(&doc, nullptr, false, false, false, 0,
                                  list({seg(0, 0, 10, 0, 1), seg(0, 5, 10, 5, 2)}), nullptr);
  const zitemgroup* before = g;
  // The head goes in by address because a rejoin may replace it. No group holds code 175, so the
  // same head must come back.
  rejoinwithgaps(175, &g);
  EXPECT_EQ(g, before);
  EXPECT_EQ(shape(g), (std::vector<std::string>{"1:1x1", "2:1x1"}));
  release(g);
}

TEST_F(RuleChains, CopiesAndLongestRun) {
  zitemgroup* g = grouprulechains(&doc, nullptr, false, false, false, 0,
                                  list({seg(0, 0, 10, 0, 1), seg(0, 5, 30, 5, 2)}), nullptr);
  zitemgroup* c = copygroups(g);
  EXPECT_EQ(shape(c), shape(g));
  // Both group lists are released separately, so shared items would be deleted twice.
  EXPECT_NE(c->items, g->items);
  EXPECT_FLOAT_EQ(c->next->extent.xmax, 30);
  release(c);
  // An open chain keeps its start.
  zitemgroup* open = allocitemgroup();
  // The 175 item is the longer at 45, but the ends (0,0) and (50,0) do not meet, so starting there
  // would tear the chain apart.
  open->items = list({seg(0, 0, 5, 0, 215), seg(5, 0, 50, 0, 175)});
  startatlongestrun(175, open);
  EXPECT_EQ(asline(open->items)->typecode, 215);
  release(open);
  EXPECT_EQ(groupstolist(nullptr), nullptr);
  zitem* all = groupstolist(g);
  EXPECT_EQ(countlist(all), 2);
  idelitemlist_impl(&all);
}

TEST(JointShaping, TransitionPiecesWhereAGapBeginsAndEnds) {
  zitem* chain = list({seg(0, 0, 3, 0, 175), seg(3, 0, 7, 0, 215), seg(7, 0, 10, 0, 175), seg(10, 0, 10, 10, 175),
                       seg(10, 10, 0, 10, 175), seg(0, 10, 0, 0, 175)});
  // The gap from 3 to 7 gives up 1.05 at each end to a new 175 piece: 3 + 1.05 = 4.05 and 7 - 1.05
  // = 5.95, leaving 1.9 of code 215. Six items become eight.
  addtransitionpieces(&chain, 215, 1.05f);
  ASSERT_EQ(countlist(chain), 8);
  struct Want {
    int code;
    float x0, x1;
  };
  // Covers the five bottom pieces; the other three of the eight are the untouched sides.
  const Want want[] = {{175, 0, 3}, {175, 3, 4.05f}, {215, 4.05f, 5.95f}, {175, 5.95f, 7}, {175, 7, 10}};
  const zitem* it = chain;
  for (const Want& w : want) {
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(asline(it)->typecode, w.code);
    EXPECT_NEAR(asline(it)->geom.startx, w.x0, 1e-4);
    EXPECT_NEAR(asline(it)->geom.endx, w.x1, 1e-4);
    it = it->next;
  }
  idelitemlist_impl(&chain);
  // A chain without the code, or of one item, is left alone.
  chain = list({seg(0, 0, 3, 0, 175), seg(3, 0, 7, 0, 175)});
  addtransitionpieces(&chain, 215, 1);
  EXPECT_EQ(countlist(chain), 2);
  idelitemlist_impl(&chain);
}

class JointShapingFixture : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    params.rules[1].width = 3;
    params.ncomposites = 1;
    params.composites = &def;
  }
  // The nodes form a chain from flag to rule, and def starts at flag. They are members because
  // params keeps pointers to them throughout the test.
  zcompnode rule{10, nullptr, 179, 179};
  zcompnode flag{9, &rule, 5, 0};
  zcompositedef def{2, &flag, nullptr};
  zdieparams params{};
};

TEST_F(JointShapingFixture, ABarAlongTheOutlineMakesGapsAndJointRules) {
  // The outline's top is at y 60, so the bar lies 3 away, exactly the rule width, and then 3.02
  // away, just too far.
  for (float bary : {63.0f, 63.02f}) {
    zitemgroup* g = nullptr;
    zitemgroup* outline = allocitemgroup();
    outline->items = list({seg(0, 0, 100, 0, 175, 0), seg(100, 0, 100, 60, 175, 0), seg(100, 60, 0, 60, 175, 0),
                           seg(0, 60, 0, 0, 175, 0)});
    // These groups are built by hand rather than by grouprulechains, so their extents have to be
    // filled in before shaping.
    itemlistextent(outline->items, &outline->extent);
    zitemgroup* bar = allocitemgroup();
    bar->items = list({seg(0, bary, 100, bary, 184, 0)});
    itemlistextent(bar->items, &bar->extent);
    outline->next = bar;
    g = outline;
    shapeoutlinejoints(&doc, &params, &g);
    float gaps = 0, transitions = 0, jointy = 0;
    int joints = 0, outlines = 0, bars = 0;
    for (zitemgroup* r = g; r != nullptr; r = r->next) {
      const int code = chainrulecode(r->items);
      if (code == 179) {
        ++joints;
        for (const zitem* it = r->items; it != nullptr; it = it->next) {
          EXPECT_EQ(asline(it)->bridgeset, 5);
          jointy = asline(it)->geom.starty;
        }
      } else if (code == 184 || (code == 215 && r->items->next == nullptr)) {
        // The bar may keep 184 or be a lone 215 item; having no next item tells it from an outline
        // that happens to start with a gap piece.
        ++bars;
      } else {
        ++outlines;
        for (const zitem* it = r->items; it != nullptr; it = it->next) {
          const float len = asline(it)->geom.length;
          if (asline(it)->typecode == 215) gaps += len;
          else if (std::fabs(len - 1.05f) < 0.01f) transitions += 1;
        }
      }
    }
    EXPECT_EQ(outlines, 1) << bary;
    EXPECT_EQ(bars, 1) << bary;
    if (bary == 63.0f) {
      // The bar runs along the full 100 of the top side, so all of that length turns into gap,
      // with the two 1.05 pieces not counted in it.
      EXPECT_NEAR(gaps, 100, 0.1);
      EXPECT_EQ(transitions, 2);
      ASSERT_EQ(joints, 1);
      // Half the width of 3 from the edge at y 60; the absolute value accepts either side of it.
      EXPECT_NEAR(std::fabs(jointy - 60), 1.5f, 0.01);
    } else {
      // 3.02 is no joint of width 3: nothing changes.
      EXPECT_EQ(gaps, 0);
      EXPECT_EQ(joints, 0);
    }
    release(g);
  }
}

TEST_F(JointShapingFixture, ASecondOutlineJoinsItsBarAndAShortBarVanishes) {
  zitemgroup* second = allocitemgroup();
  second->items = list({seg(0, 0, 100, 0, 176, 0), seg(100, 0, 100, 60, 176, 0), seg(100, 60, 0, 60, 176, 0),
                        seg(0, 60, 0, 0, 176, 0)});
  itemlistextent(second->items, &second->extent);
  zitemgroup* bar = allocitemgroup();
  bar->items = list({seg(10, -3, 90, -3, 184, 0)});
  itemlistextent(bar->items, &bar->extent);
  second->next = bar;
  zitemgroup* g = second;
  shapeoutlinejoints(&doc, &params, &g);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->next, nullptr);
  for (const zitem* it = g->items; it != nullptr; it = it->next) {
    EXPECT_EQ(asline(it)->typecode, 179);
    EXPECT_EQ(asline(it)->bridgeset, 5);
  }
  // The joint chain lies 1.5 off a 100 x 60 outline of perimeter 320, which changes the area by
  // about 480. Exactly, it is 103 x 63 = 6489 outside or 97 x 57 = 5529 inside, differences of 489
  // and 471, both within 15. The inner absolute value drops the sign for the chain's direction.
  EXPECT_NEAR(std::fabs(std::fabs(calcchainarea(g->items)) - 6000), 1.5f * 320, 15);
  release(g);
  // Without composites nothing is shaped.
  zdieparams none{};
  g = allocitemgroup();
  g->items = list({seg(0, 0, 100, 0, 176, 0), seg(100, 0, 100, 60, 176, 0), seg(100, 60, 0, 60, 176, 0),
                   seg(0, 60, 0, 0, 176, 0)});
  g->next = allocitemgroup();
  g->next->items = list({seg(10, -3, 90, -3, 184, 0)});
  shapeoutlinejoints(&doc, &none, &g);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(chainrulecode(g->items), 176);
  ASSERT_NE(g->next, nullptr);
  EXPECT_EQ(chainrulecode(g->next->items), 184);
  release(g);
}

TEST(JointDefinitions, WidthAndComponents) {
  zdieparams params{};
  EXPECT_EQ(findjointdefinition(&params, 3), -1);
  params.rules[1].width = 3;
  zcompnode rule{10, nullptr, 179, 179};
  zcompnode flag{9, &rule, 7, 0};
  // The first definition reaches the kind 9 node and then the rule; the second starts at the rule
  // and so has no kind 9 node.
  zcompositedef defs[2] = {{2, &flag, nullptr}, {2, &rule, nullptr}};
  params.ncomposites = 1;
  params.composites = defs;
  EXPECT_EQ(findjointdefinition(&params, 3), 7);
  // A width 0.005 off still matches, while 0.02 off does not.
  EXPECT_EQ(findjointdefinition(&params, 3.005f), 7);
  EXPECT_EQ(findjointdefinition(&params, 3.02f), -1);
  // Without a kind 9 node the match gives 0; other joint codes never match.
  params.composites = &defs[1];
  // 0 is still a match, so callers must test for -1 rather than for zero.
  EXPECT_EQ(findjointdefinition(&params, 3), 0);
  // Both definitions share this node; with 179 and 184 as its codes it no longer counts as a
  // joint.
  rule.code2 = 184;
  EXPECT_EQ(findjointdefinition(&params, 3), -1);
}

}  // namespace
