// Saved fold names read from a flat design and found by name or base name.
#include "core/fold/foldnames.h"

#include <gtest/gtest.h>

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

}  // namespace
