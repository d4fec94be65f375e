/*
 * Exercises groupitemchains, which sorts a loose list of items into chains and hands them back as
 * a linked list of groups. Each test builds its items in a Chain and passes it to the fixture's
 * group(), which returns the chain lengths in group order, so one vector shows both how many
 * chains came out and how long they are. The groups live in the fixture until the next group()
 * call or TearDown frees them, so item pointers kept from one call are dead after the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/style/ruletypes.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

class ChainGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override { clearmsg(); }
  void TearDown() override {
    freeitemgroups(groups);
    clearmsg();
  }
  // Groups the chain's list (taken over) and counts the chain lengths.
  std::vector<int> group(Chain* c, int mode, float angle = 0.0f, float gap = 0.0f, zdoc_tag* doc = nullptr) {
    // The previous result goes first, which lets a test call group() several times without leaking
    // the earlier groups.
    freeitemgroups(groups);
    groups = groupitemchains(doc, &c->head, mode, angle, gap);
    // The items now belong to the groups, so a tail still pointing at one of them would make a
    // later add() link onto a foreign list.
    c->tail = nullptr;
    std::vector<int> sizes;
    for (zitemgroup* g = groups; g != nullptr; g = g->next) sizes.push_back(countlist(g->items));
    return sizes;
  }
  zitemgroup* groups = nullptr;
};

TEST_F(ChainGroupsTest, ClosedSquareIsOneChainInOrder) {
  Chain c;
  // The sides are added as bottom, top, right, left. The chain has to come back as bottom, right,
  // top, left, still starting at the first item added.
  zitem* first = c.line(0, 0, 10, 0);
  c.line(10, 10, 0, 10);
  c.line(10, 0, 10, 10);
  c.line(0, 10, 0, 0);
  EXPECT_EQ(group(&c, 0), (std::vector<int>{4}));
  EXPECT_EQ(c.head, nullptr) << "the list is taken over";
  zitem* prev = nullptr;
  for (zitem* i = groups->items; i != nullptr; i = i->next) {
    if (prev != nullptr) {
      EXPECT_TRUE(samepoint(endof(prev), startof(i)));
    }
    prev = i;
  }
  EXPECT_EQ(groups->items, first);
  // The extent is the 0 to 10 square widened by 0.005 on the sides checked.
  EXPECT_FLOAT_EQ(groups->extent.xmin, -0.005f);
  EXPECT_FLOAT_EQ(groups->extent.ymax, 10.005f);
  EXPECT_EQ(group(&c, 0), std::vector<int>{}) << "an empty list has no group";
}

TEST_F(ChainGroupsTest, ModesDecideWhatJoins) {
  // Sizes are listed in group order: {2, 1} means the joined pair comes before the lone line. In
  // the smooth case the second line climbs 0.1 over 5, a slope of 0.02, well under the angle of
  // 0.1; the right angle is far over it, yet mode 0 joins it all the same.
  struct Case {
    const char* what;
    int mode;
    float angle;
    std::vector<int> sizes;
    void (*build)(Chain*);
  } cases[] = {
      {"reversed neighbour, mode 0", 0, 0, {2}, [](Chain* c) { c->line(0, 0, 5, 0); c->line(10, 0, 5, 0); }},
      {"reversed neighbour, mode 3", 3, 0, {1, 1}, [](Chain* c) { c->line(0, 0, 5, 0); c->line(10, 0, 5, 0); }},
      {"three at a joint", 0, 0, {1, 1, 1},
       [](Chain* c) { c->line(0, 0, 5, 0); c->line(5, 0, 10, 0); c->line(5, 0, 5, 5); }},
      {"another rule at the joint, mode 0", 0, 0, {2, 1},
       [](Chain* c) { c->line(0, 0, 5, 0); c->line(5, 0, 10, 0); c->line(5, 0, 5, 5, 2); }},
      {"another rule at the joint, mode 2", 2, 0, {1, 1, 1},
       [](Chain* c) { c->line(0, 0, 5, 0); c->line(5, 0, 10, 0); c->line(5, 0, 5, 5, 2); }},
      {"right angle, mode 1", 1, 0.1f, {1, 1}, [](Chain* c) { c->line(0, 0, 5, 0); c->line(5, 0, 5, 5); }},
      {"right angle, mode 0", 0, 0.1f, {2}, [](Chain* c) { c->line(0, 0, 5, 0); c->line(5, 0, 5, 5); }},
      {"smooth, mode 4", 4, 0.1f, {2}, [](Chain* c) { c->line(0, 0, 5, 0); c->line(5, 0, 10, 0.1f); }},
      {"chain grows backwards too", 0, 0, {3},
       [](Chain* c) { c->line(5, 0, 10, 0); c->line(0, 0, 5, 0); c->line(10, 0, 15, 0); }},
  };
  for (const Case& k : cases) {
    Chain c;
    k.build(&c);
    EXPECT_EQ(group(&c, k.mode, k.angle), k.sizes) << k.what;
  }
}

TEST_F(ChainGroupsTest, AGapIsClosedByMovingTheNextStart) {
  Chain c;
  c.line(0, 0, 10, 0);
  c.line(10.3f, 0, 20, 0);
  // The gap between 10 and 10.3 is 0.3, within the allowed 0.5. The start is then set to the first
  // line's end, hence the exact comparison with 10.
  EXPECT_EQ(group(&c, 0, 0.0f, 0.5f), (std::vector<int>{2}));
  EXPECT_EQ(startof(groups->items->next).x, 10.0f);
  Chain wide;
  wide.line(0, 0, 10, 0);
  wide.line(10.3f, 0, 20, 0);
  EXPECT_EQ(group(&wide, 0), (std::vector<int>{1, 1}));
}

TEST_F(ChainGroupsTest, NickedLinesStartTheChainsOfMode5) {
  Chain c;
  c.line(0, 0, 5, 0);
  zitem* nicked = c.line(5, 0, 10, 0);
  c.line(10, 0, 15, 0);
  c.line(50, 0, 55, 0);  // no nick, not reached: dropped
  zbridgedata rec{};
  rec.kind = 1;
  rec.nickcount = 1;
  rec.nickcentres[0] = 2.5f;
  rec.nickwidth = 0.3f;
  setitembridges(&rec, nicked);
  // The chain starts at the nicked middle line and grows both ways, taking in the plain lines at
  // either end.
  EXPECT_EQ(group(&c, 5), (std::vector<int>{3}));
}

TEST_F(ChainGroupsTest, SpecialRulesThatMustKeepTheirDirection) {
  zdoc_tag doc{};
  initdoc(&doc);
  zruletype zip{};
  zip.code = 50;
  zip.gentype = 3;
  // The document points at a local variable here, so the pointer is taken out again before
  // freedoc.
  doc.ruletypes = &zip;
  Chain c;
  c.line(0, 0, 5, 0, 50);
  c.line(10, 0, 5, 0, 50);
  // The second line also ends at (5, 0), so joining the two means reversing one. Gentype 3 forbids
  // that even in mode 0, while gentype 2 below allows it.
  EXPECT_EQ(group(&c, 0, 0, 0, &doc), (std::vector<int>{1, 1}));
  zip.gentype = 2;
  Chain d;
  d.line(0, 0, 5, 0, 50);
  d.line(10, 0, 5, 0, 50);
  EXPECT_EQ(group(&d, 0, 0, 0, &doc), (std::vector<int>{2}));
  doc.ruletypes = nullptr;
  freedoc(&doc);
}

TEST_F(ChainGroupsTest, LongShuffledChainIsOneGroup) {
  // A zigzag, so that no two pieces are collinear, drawn in random order and
  // every third piece backwards.
  Chain c;
  std::vector<zitem*> items;
  for (int i = 0; i < 2000; ++i) {
    // The height alternates between 0 and 1: piece 0 runs from (0, 0) to (1, 1), piece 1 from (1,
    // 1) to (2, 0).
    items.push_back(line(float(i), float(i % 2), float(i + 1), float((i + 1) % 2)));
    if (i % 3 == 0) reverseitem(items.back());
  }
  // The fixed seed makes a failure repeatable.
  std::mt19937 rng(7);
  std::shuffle(items.begin(), items.end(), rng);
  for (zitem* i : items) c.add(i);
  EXPECT_EQ(group(&c, 0), (std::vector<int>{2000}));
}

}  // namespace
