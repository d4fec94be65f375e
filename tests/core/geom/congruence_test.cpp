#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/congruence.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

constexpr float kPi = 3.1415927f;

class CongruenceTest : public ::testing::Test {
 protected:
  void SetUp() override { clearmsg(); }
  void TearDown() override { clearmsg(); }
};

TEST_F(CongruenceTest, ItemsMatchByEndsInEitherDirectionAndMidpoint) {
  Chain c;
  zitem* a = c.line(0, 0, 10, 0);
  EXPECT_TRUE(sameitem(a, c.line(10, 0, 0, 0)));
  EXPECT_TRUE(sameitem(a, c.line(0.004f, 0, 10, -0.004f)));
  EXPECT_FALSE(sameitem(a, c.line(0.006f, 0, 10, 0)));
  // The two arcs of one circle between the same ends differ at the middle.
  zitem* upper = c.add(arc(0, 0, 5, 0, kPi));
  zitem* lower = c.add(arc(0, 0, 5, 0, -kPi));
  EXPECT_FALSE(sameitem(upper, lower));
  EXPECT_TRUE(sameitem(upper, c.add(arc(0, 0, 5, kPi, -kPi))));
  // A straight line and a flat arc of other types are never the same.
  EXPECT_FALSE(sameitem(a, c.add(bezier({0, 0}, {3, 0}, {7, 0}, {10, 0}))));
  EXPECT_TRUE(sameitemtol(a, c.line(0.01f, 0, 10, 0), 0.02f));
  EXPECT_FALSE(sameitemtol(a, c.line(0.02f, 0, 10, 0), 0.02f));
}

// A square with its sides in another order (and one side reversed).
void square(Chain* c, float x = 0, float y = 0) {
  c->line(x, y, x + 10, y);
  c->line(x + 10, y, x + 10, y + 10);
  c->line(x + 10, y + 10, x, y + 10);
  c->line(x, y + 10, x, y);
}

TEST_F(CongruenceTest, ListsAreCongruentInAnyOrder) {
  Chain a;
  square(&a);
  Chain shuffled;
  shuffled.line(0, 10, 10, 10);
  shuffled.line(0, 0, 10, 0);
  shuffled.line(0, 10, 0, 0);
  shuffled.line(10, 0, 10, 10);
  bool flag = false;
  EXPECT_TRUE(listscongruent(a.head, shuffled.head, &flag));
  EXPECT_TRUE(flag);
  // Two tiny extra items: still congruent; three: not.
  shuffled.line(20, 20, 20.01f, 20);
  shuffled.line(30, 30, 30.01f, 30);
  EXPECT_TRUE(listscongruentplain(a.head, shuffled.head));
  shuffled.line(40, 40, 40.01f, 40);
  EXPECT_FALSE(listscongruentplain(a.head, shuffled.head));

  // A partner of another rule type keeps the lists congruent but clears the
  // flag.
  Chain other;
  square(&other);
  asline(other.items()[2])->typecode = 5;
  EXPECT_TRUE(listscongruent(a.head, other.head, &flag));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(listsequalset(a.head, other.head));
  EXPECT_TRUE(listsequalset(a.head, shuffled.head) == false) << "counts differ";
}

TEST_F(CongruenceTest, TransformedListsAndTheFirstListUntouched) {
  Chain a;
  square(&a);
  Chain moved;
  square(&moved, 5, 7);
  const ztransform_tag t{5, 7, 1, 0, 0, 1};
  EXPECT_TRUE(translistscongruent(a.head, &t, moved.head));
  EXPECT_TRUE(listsequalinorder(a.head, &t, moved.head));
  EXPECT_TRUE(translistsequalset(a.head, &t, moved.head));
  EXPECT_TRUE(listsmatchdefault(a.head, &t, moved.head));
  EXPECT_FALSE(listsmatchdefault(a.head, &identitytrans, moved.head));
  EXPECT_EQ(startof(a.head).x, 0.0f) << "the first list is never changed";
}

TEST_F(CongruenceTest, CoverageAndMergedMatches) {
  Chain whole;
  whole.line(0, 0, 10, 0);
  Chain pieces;
  pieces.line(0, 0, 4, 0);
  pieces.line(4, 0, 10, 0);
  EXPECT_TRUE(listcoveredby(pieces.head, whole.head));
  EXPECT_TRUE(listcoveredby(whole.head, pieces.head));
  EXPECT_FALSE(listsmatch(pieces.head, &identitytrans, 0.02f, whole.head));
  EXPECT_TRUE(mergedlistsmatch(pieces.head, whole.head, 0.02f));
  EXPECT_EQ(pieces.count(), 2);
  // Items all shorter than the tolerance never match.
  Chain tiny;
  tiny.line(0, 0, 0.01f, 0);
  EXPECT_FALSE(listsmatch(tiny.head, &identitytrans, 0.02f, tiny.head));
  Chain apart;
  apart.line(0, 1, 10, 1);
  EXPECT_FALSE(listcoveredby(whole.head, apart.head));
}

TEST_F(CongruenceTest, MergedMatchKeepsPiecesOfDifferentBridgeWidthsApart) {
  // Bridges of other widths stop the two pieces merging, so they stay two
  // items and neither matches the whole line.
  Chain whole;
  whole.line(0, 0, 10, 0);
  Chain pieces;
  zitem* widths[] = {pieces.line(0, 0, 4, 0), pieces.line(4, 0, 10, 0)};
  float w = 0.5f;
  for (zitem* i : widths) {
    zbridgedata rec{};
    rec.kind = 1;
    rec.count = 1;
    rec.width = w;
    setitembridges(&rec, i);
    asline(i)->bridgekind = 1;
    w += 0.5f;
  }
  EXPECT_FALSE(mergedlistsmatch(pieces.head, whole.head, 0.02f));
  zbridgedata same{};
  same.kind = 1;
  same.count = 1;
  same.width = 0.5f;
  setitembridges(&same, widths[1]);
  EXPECT_TRUE(mergedlistsmatch(pieces.head, whole.head, 0.02f));
  EXPECT_EQ(pieces.count(), 2);
}

}  // namespace
