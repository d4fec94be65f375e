// Chain neighbours and free text positions inside part outlines.
#include "core/model/item.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

// Checks the search for neighbouring lines in a chain, for room for a text, and for the offset of
// a line from a contour. The tests draw boxes into named sections of the fixture's document and
// then ask about them by section and item number, so the order in which a box adds its lines
// decides the expected numbers. The class adds nothing to BlkTest but its own suite name.
class BlkTextPos : public BlkTest {};

TEST_F(BlkTextPos, NeighboursAlongAChain) {
  zitemtree* s = make(":BLKPUSHER:PUSH:N1");
  box(s, 0, 0, 100, 40);  // items 1..4: bottom, right, top, left
  int number = -1;
  EXPECT_NE(NextChainLine(s, 1, false, 0, number), nullptr);
  EXPECT_EQ(number, 2);
  EXPECT_NE(PrevChainLine(s, 1, false, 0, number), nullptr);
  EXPECT_EQ(number, 4);  // wraps round to the last
  // Sideways: the far end must lie 2 or more off the bottom's direction
  // turned by a quarter: the right side's top end does.
  EXPECT_NE(NextChainLine(s, 1, true, 0, number), nullptr);
  EXPECT_EQ(number, 2);
  float side = 0;
  // The side value is how far the right side's top end (y 40) lies from the bottom line (y 0),
  // well over the limit of 2.
  EXPECT_NE(ChainNeighbour(s, 1, false, true, false, false, 1.5707964f, 2, true, side), nullptr);
  EXPECT_NEAR(side, 40, 1e-3);
  // An item number that is not in the chain clears the number to 0 as well as returning null.
  EXPECT_EQ(NextChainLine(s, 9, false, 0, number), nullptr);
  EXPECT_EQ(number, 0);
}

TEST_F(BlkTextPos, TextsFindRoomOrNone) {
  rect(":BLKPUSHER:AIRH:N1", 0, 0, 200, 100);
  char big[] = ":BLKPUSHER:AIRH:N1";
  // Starts outside the outline, so the range checks below fail unless a position is really
  // written.
  zcoord_tag p{-1, -1};
  ASSERT_EQ(CalcPositionForText(&doc, 10, big, p), 1);
  EXPECT_GT(p.x, 0);
  EXPECT_LT(p.x, 200);
  EXPECT_GT(p.y, 0);
  EXPECT_LT(p.y, 100);
  rect(":BLKPUSHER:AIRH:N2", 0, 0, 4, 4);
  char tiny[] = ":BLKPUSHER:AIRH:N2";
  // An outline too small for the text and a section that does not exist both give 0; the result
  // does not tell them apart.
  EXPECT_EQ(CalcPositionForText(&doc, 10, tiny, p), 0);
  char none[] = ":BLKPUSHER:AIRH:N9";
  EXPECT_EQ(CalcPositionForText(&doc, 10, none, p), 0);

  EXPECT_TRUE(TextBoxFree(&doc, 10, {500, 500}));
  rect(":BLKPUSHER:PUSH:N1", 490, 490, 510, 510);
  EXPECT_FALSE(TextBoxFree(&doc, 10, {500, 500}));
  zitem* l = line(0, 0, 0, 10, 0);
  zcoord_tag q{};
  // The factor runs along the line: 0.5 of its length 10 gives x 5, while 1.5 would lie past its
  // end and is refused.
  EXPECT_FALSE(TryTextPosition(&doc, l, 1, 0, false, true, 1.5f, q));
  EXPECT_TRUE(TryTextPosition(&doc, l, 1, 0, false, true, 0.5f, q));
  EXPECT_FLOAT_EQ(q.x, 5);
  idelitemlist_impl(&l);
}

}  // namespace

namespace {

TEST_F(BlkTextPos, OffsetOfALineFromAContour) {
  zitemtree* s = make(":BLKLTOOL:TT2:P1");
  box(s, 0, 0, 100, 40);  // item 1 is the bottom, running right
  struct c {
    float y0, y1;
    bool ok;
    float offset, cpy;
  };
  // Measured from the bottom line at y 0: a contour from 5 to 35 is 5 away, one from -20 to -5 is
  // -5 away, and one that straddles the line gives 0.
  for (const c& k : {c{5, 35, true, 5, 5}, c{-20, -5, true, -5, -5}, c{-10, 30, true, 0, 0}}) {
    zitemtree* contour = make(":CONT");
    freetreenode(contour);
    box(contour, 10, k.y0, 90, k.y1);
    zcoord_tag cp{};
    // A start value no case expects, so the straddling case must really write its 0.
    float offset = 99;
    EXPECT_EQ(OffsetAtLine(&doc, sec(":BLKLTOOL:TT2:P1"), 1, sec(":CONT"), cp, offset), k.ok) << k.y0;
    EXPECT_NEAR(offset, k.offset, 1e-3) << k.y0;
    EXPECT_NEAR(cp.y, k.cpy, 1e-3) << k.y0;
    EXPECT_EQ(sec(":BLKFRAME:TMP"), nullptr);
  }
  zcoord_tag cp{};
  float offset = 0;
  EXPECT_FALSE(OffsetAtLine(&doc, sec(":BLKLTOOL:TT2:P1"), 77, sec(":CONT"), cp, offset));
  zcoord_tag x{};
  // Rays at 45 and 135 degrees from points 100 apart meet at (50, 50); the two level rays below
  // are parallel and never meet.
  EXPECT_TRUE(RaysCross({0, 0}, 0.7853982f, {100, 0}, 2.3561945f, x));
  EXPECT_NEAR(x.y, 50, 1e-3);
  EXPECT_FALSE(RaysCross({0, 0}, 0, {0, 10}, 0, x));
}

}  // namespace
