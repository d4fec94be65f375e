// The overlay table of a design, the one-up of a layout section, and whole
// section contents moved by relinking.
#include <gtest/gtest.h>

#include "../model/designfixture.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/treemoves.h"
#include "core/model/selfilter.h"

namespace {

struct OverlaysTest : DesignTest {
  void SetUp() override {
    DesignTest::SetUp();
    doc.docmode = 1;
    addsection(doc.rootsection, "S", 100);
  }
};

TEST_F(OverlaysTest, TableListsNamesKindsAndLowersACountPastMissingSections) {
  addsection(doc.rootsection, "O1", 200, 3);
  addsection(doc.rootsection, "O2", 300, 11);
  setrealvarbyname(&doc, "ZNOL", 3.0f);
  settextvarbyname(&doc, "O1N$", "DIMS");
  static zoverlayuse table;
  table = zoverlayuse{};
  zseldata filter{};
  iinitseldata_impl(&filter);
  igetoverlaysused_impl(&doc, &filter, &table);
  EXPECT_EQ(table.count, 2);
  EXPECT_EQ(getroundvarbyname(&doc, "ZNOL"), 2);
  EXPECT_STREQ(table.names[0], "S");
  EXPECT_STREQ(table.names[1], "DIMS");
  EXPECT_STREQ(table.names[2], "");
  EXPECT_EQ(table.kinds[1], 3);
  EXPECT_EQ(table.kinds[2], 11);
  EXPECT_EQ(table.shown[2], 1);  // no top-level block: everything is shown
  table = zoverlayuse{};
  igetoverlaysused_impl(&doc, nullptr, &table);
  EXPECT_EQ(table.shown[1], 0);

  settextvarbyname(&doc, "ZNOL", "x");
  clearmsg();
  deletevarbyname(&doc, "ZNOL");
  definevarbyname(&doc, "ZNOL$");
  clearmsg();
  EXPECT_EQ(findoverlaysec(&doc, 2)->firstnum, 300);
  EXPECT_EQ(findoverlaysec(&doc, 7), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(OverlaysTest, OneUpOfALayoutSection) {
  addsection(addsection(doc.rootsection, "L1O4", 500), "P1", 100);
  addsection(doc.rootsection, "L1OX", 600);
  // Sections are found anew: adding a sibling may move a node.
  zitemtree* l1o4 = sec(":L1O4");
  zitemtree* inner = sec(":L1O4:P1");
  zitemtree* other = sec(":L1OX");
  EXPECT_EQ(getoneupindex(&doc, inner), -1);  // a design has no one-ups
  doc.docmode = 3;
  EXPECT_EQ(getoneupindex(&doc, inner), 4);
  EXPECT_EQ(getoneupindex(&doc, l1o4), 4);
  EXPECT_EQ(getoneupindex(&doc, other), -1);
  EXPECT_EQ(getoneupindex(&doc, sec(":S")), -1);
}

TEST_F(OverlaysTest, MovedContentsKeepTheirSectionsAndLeaveTheSourceEmpty) {
  addsection(doc.rootsection, "A", 200);
  addsection(doc.rootsection, "C", 300);
  addline(sec(":A"), 100, 0, 0, 5, 5);
  addsection(sec(":A"), "B", 200);
  addline(sec(":C"), 100, 9, 9, 10, 10);
  zitemtree* from = sec(":A");
  zitemtree* to = sec(":C");
  moveitemtree(from, to);
  EXPECT_EQ(numbers(from), std::vector<int>{});
  EXPECT_GE(from->extent.xmin, 1e10f);
  EXPECT_EQ(numbers(to), (std::vector<int>{100, 200}));
  EXPECT_EQ(to->extent.xmax, 5.0f);
  ASSERT_NE(sec(":C:B"), nullptr);
  EXPECT_EQ(sec(":C:B")->header->parentnode, to);
  EXPECT_EQ(sec(":A:B"), nullptr);
  clearmsg();
}

}  // namespace
