// Saved fold names read from a flat design and found by name or base name.
#include "core/fold/foldnames.h"

#include <gtest/gtest.h>

#include <tuple>

#include "../model/designfixture.h"
#include "core/lang/varstore.h"

namespace {

class FoldNames : public DesignTest {
 protected:
  void text(const char* name, const char* value) { settextvarbyname(&doc, name, value); }
  void real(const char* name, float value) { setrealvarbyname(&doc, name, value); }
};

TEST_F(FoldNames, SavedNamesByDesignAndIndex) {
  definevarbyname(&doc, "FOLDA.");
  real("FOLDA.NFOLDS", 3);
  text("FOLDA.I1$", "(,1.00)");
  text("FOLDA.I3$", "(,3.00)#2");  // the second is missing
  definevarbyname(&doc, "FOLDA.D2.");
  real("FOLDA.D2.NFOLDS", 1);
  text("FOLDA.D2.I1$", "(S,2.00)");
  // Design 3 has no count: design 4 is never read.
  definevarbyname(&doc, "FOLDA.D4.");
  real("FOLDA.D4.NFOLDS", 1);
  text("FOLDA.D4.I1$", "(,9.00)");
  text("FOLDA.I2$", "#5");
  clearmsg();
  const std::vector<zfoldname> names = readfoldnames(&doc);
  ASSERT_EQ(names.size(), 4u);
  const int want[4][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(names[k].design, want[k][0]) << k;
    EXPECT_EQ(names[k].index, want[k][1]) << k;
  }
  EXPECT_EQ(names[3].name, "(S,2.00)");
  struct Case {
    const char* text;
    int exact, base;  // index found, 0 none
  };
  for (const Case& c : {Case{"(,3.00)#2", 3, 0}, Case{"(,3.00)", 0, 3}, Case{"(,1.00)", 1, 1}, Case{"#5", 2, 2},
                        Case{"(,9.00)", 0, 0}}) {
    const zfoldname* e = findfoldname(c.text, names);
    const zfoldname* b = findfoldbasename(c.text, names);
    EXPECT_EQ(e != nullptr ? e->index : 0, c.exact) << c.text;
    EXPECT_EQ(b != nullptr ? b->index : 0, c.base) << c.text;
  }
  EXPECT_TRUE(msgok());
}

TEST_F(FoldNames, DamagedCountsEndTheWalk) {
  EXPECT_TRUE(readfoldnames(&doc).empty());
  EXPECT_TRUE(readfoldnames(nullptr).empty());
  definevarbyname(&doc, "FOLDA.");
  real("FOLDA.NFOLDS", 1e30f);
  text("FOLDA.I7$", "(,7.00)");
  real("FOLDA.D2.NFOLDS", -4);
  clearmsg();
  const std::vector<zfoldname> names = readfoldnames(&doc);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].index, 7);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldNames, TheTableNumbersLinesFromTheSavedList) {
  const std::vector<zfoldname> saved{{4, 2, "(,5.00)#1"}, {2, 1, "(,6.00)"}};
  zfoldlinetable table;
  zitem* l = line(500, 0, 0, 10, 0, 2);
  table.record("(,5.00)", l, saved);
  table.record("(,6.00)", l, saved);
  table.record("(,8.00)", l, saved);
  idelitemlist_impl(&l);
  ASSERT_EQ(table.names.size(), 3u);
  EXPECT_EQ(table.names[0].index, 4);
  EXPECT_EQ(table.names[0].design, 2);
  EXPECT_EQ(table.names[1].index, 2);
  EXPECT_EQ(table.names[2].index, 0);
  ASSERT_EQ(table.lines.size(), 3u);
  EXPECT_NE(table.lines[0], nullptr);
}

// Lines of a fold chain are found on the recorded fold lines: end to end
// only for a line continuing a saved fold, else by a point near the item's
// start (then its middle) lying inside a recorded line.
TEST_F(FoldNames, ChainItemsFindTheRecordedLinesTheyLieOn) {
  const std::vector<zfoldname> saved{{1, 1, "SAVED"}};
  zfoldlinetable table;
  for (auto [name, x0, x1] : {std::tuple{"A", 0.0f, 10.0f}, std::tuple{"SAVED", 0.0f, 10.0f},
                              std::tuple{"B", 20.0f, 30.0f}, std::tuple{"C", 20.0f, 22.0f}}) {
    zitem* l = line(100, x0, 0, x1, 0, 2);
    table.record(name, l, saved);
    idelitemlist_impl(&l);
  }
  struct Case {
    float x0, y0, x1, y1;
    int match, second;
  } cases[] = {
      {0, 0.01f, 10, 0.01f, 1, -1},  // end to end on the saved line first
      {2, 0, 8, 0, 0, 1},            // inside both lines at 0: the first, then the second
      {20.5f, 0, 21.5f, 0, 2, 3},    // half of a short item in: inside B and C
      {17, 0, 35, 0, 2, -1},         // the point 3 in is no line's inside, the middle is B's
      {40, 0, 50, 0, -1, -1},
      {2, 0.05f, 8, 0.05f, -1, -1},  // beside the line
  };
  for (const Case& c : cases) {
    zitem* i = line(1, c.x0, c.y0, c.x1, c.y1, 2);
    int second = 7;
    EXPECT_EQ(matchfoldline(table, i, &second), c.match) << c.x0;
    EXPECT_EQ(second, c.second) << c.x0;
    idelitemlist_impl(&i);
  }
}

TEST_F(FoldNames, TheRecordedLineTellsWhetherAnItemRunsBackwards) {
  zfoldlinetable table;
  zitem* l = line(100, 0, 0, 10, 0, 2);
  table.record("A", l, {});
  idelitemlist_impl(&l);
  struct Case {
    float x0, x1;
    int16_t rule;
    bool reversed;
  } cases[] = {{0, 10, 2, false}, {10, 0, 2, true}, {10, 0, 3, false}, {9, 1, 2, true}, {30, 20, 2, false}};
  for (const Case& c : cases) {
    zitem* i = line(1, c.x0, 0, c.x1, 0, c.rule);
    EXPECT_EQ(designitemreversed(table, i), c.reversed) << c.x0 << " " << c.rule;
    idelitemlist_impl(&i);
  }
}

}  // namespace

// A large table is looked up through its index of line extents: the same
// lines are found, first in table order, however far apart the table holds
// them and however long a line is.
TEST_F(FoldNames, ALargeTableFindsTheSameLinesInTableOrder) {
  const std::vector<zfoldname> saved{{1, 1, "SAVED"}};
  zfoldlinetable table;
  auto add = [&](const char* name, float x0, float y0, float x1, float y1, int16_t rule) {
    zitem* l = line(100, x0, y0, x1, y1, rule);
    table.record(name, l, saved);
    idelitemlist_impl(&l);
  };
  for (int k = 0; k < 40; ++k) add("F", 0, 100.0f + k, 10, 100.0f + k, 2);
  add("LONG", -500, 0, 500, 0, 2);  // index 40: across many cells
  add("A", 0, 0, 10, 0, 2);         // 41
  add("SAVED", 0, 0, 10, 0, 2);     // 42
  for (int k = 0; k < 40; ++k) add("G", 300, 100.0f + k, 310, 100.0f + k, 2);
  add("B", 20, 0, 30, 0, 3);  // 83
  struct Case {
    float x0, x1;
    int match, second;
  } cases[] = {{0, 10, 42, -1}, {2, 8, 40, 41}, {22, 28, 40, 83}, {600, 610, -1, -1}};
  for (const Case& c : cases) {
    zitem* i = line(1, c.x0, 0, c.x1, 0, 2);
    int second = 7;
    EXPECT_EQ(matchfoldline(table, i, &second), c.match) << c.x0;
    EXPECT_EQ(second, c.second) << c.x0;
    idelitemlist_impl(&i);
  }
  // The last line under the item decides the direction, of its own rule.
  zitem* back = line(1, 28, 0, 22, 0, 3);
  EXPECT_TRUE(designitemreversed(table, back));
  idelitemlist_impl(&back);
}
