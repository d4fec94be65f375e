// Placement records and the verbs that write them or replace markers.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/varstore.h"
#include "core/mfg/congruentsections.h"
#include "core/model/selfilter.h"
#include "core/ws/congruence.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class Congruence : public CmdDocTest {
 protected:
  float real(const std::string& name) {
    float v = -99.0f;
    getrealvarbyname(&doc_, name.c_str(), &v);
    return v;
  }
  std::string text(const std::string& name) {
    char buffer[64] = "?";
    gettextvarbyname(&doc_, name.c_str(), buffer, 60);
    return buffer;
  }
  static void addline(zitemtree* s, int n, float x1, float y1, float x2, float y2) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->itemnum = static_cast<uint16_t>(n);
    additemnode(nullptr, l, s, nullptr);
  }
};

TEST(Placement, AnglesAndMirrors) {
  const struct {
    ztransform_tag t;
    float rotate;
    bool negated;
  } cases[] = {
      {{10, 20, 0, -1, 1, 0}, 90.0f, false},
      {{0, 0, -1, 0, 0, -1}, 180.0f, false},
      {{0, 0, -0.98480775f, 0.17364818f, -0.17364818f, -0.98480775f}, -170.0f, false},  // turned 190
      {{0, 0, -1, 0, 0, 1}, 0.0f, true},                                                // mirrored in x
      {{0, 0, 1, 0, 0, 1}, 0.0f, false},
  };
  for (const auto& c : cases) {
    const zplacementvalues p = placementof(&c.t, 1.0f);
    EXPECT_NEAR(p.rotate, c.rotate, 1e-3f) << c.rotate;
    EXPECT_EQ(p.negated, c.negated) << c.rotate;
  }
  const ztransform_tag inch{25.4f, 50.8f, 1, 0, 0, 1};
  const zplacementvalues p = placementof(&inch, 25.4f);
  EXPECT_FLOAT_EQ(p.byx, 1.0f);
  EXPECT_FLOAT_EQ(p.byy, 2.0f);
}

TEST_F(Congruence, RecordsOfTransformsAndClasses) {
  const ztransform_tag turned{10, 20, 0, -1, 1, 0};
  definevarbyname(&doc_, "T.");
  maketransrec(&doc_, &turned, "T.");
  EXPECT_FLOAT_EQ(real("T.BYX"), 10.0f);
  EXPECT_FLOAT_EQ(real("T.BYY"), 20.0f);
  EXPECT_FLOAT_EQ(real("T.ROTATE"), 90.0f);
  EXPECT_EQ(text("T.NEG$"), "");
  // Two classes: three members and one.
  auto* second = new zrepeatgroup{1, new zrepeatmember{{'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
                                                   {0, 0, -1, 0, 0, 1}, nullptr, nullptr},
                                nullptr};
  zrepeatmember* members = nullptr;
  for (int i = 3; i >= 1; --i) {
    members = new zrepeatmember{{'H', static_cast<char>('0' + i), ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
                              {static_cast<float>(i), 0, 1, 0, 0, 1}, members, nullptr};
  }
  zrepeatgroup* classes = new zrepeatgroup{3, members, second};
  definevarbyname(&doc_, "CG.");
  makecongrec(&doc_, classes, "CG.");
  freerepeatlist(&classes);
  EXPECT_EQ(real("CG.N"), 2.0f);
  EXPECT_EQ(real("CG.C1.N"), 3.0f);
  EXPECT_EQ(real("CG.C2.N"), 1.0f);
  EXPECT_EQ(text("CG.C1.I3.SEC$"), "H3");
  EXPECT_FLOAT_EQ(real("CG.C1.I3.BYX"), 3.0f);
  EXPECT_EQ(text("CG.C2.I1.NEG$"), "NEG X");
}

TEST_F(Congruence, ReplaceNamesPastExistingSections) {
  ASSERT_EQ(run("NEW SRC"), "      ");
  addline(sec(":SRC"), 100, 0, 0, 1, 1);
  ASSERT_EQ(run("NEW W"), "      ");
  zitemtree* w = sec(":W");
  addline(w, 200, 5, 5, 6, 5);
  addline(w, 300, 7, 7, 8, 7);
  for (const char* name : {"H1", "H2"}) {
    view_.curitem = static_cast<uint16_t>(name[1] == '1' ? 400 : 500);
    ASSERT_EQ(run(std::string("SECTION ") + name), "      ");
    ASSERT_EQ(run("OLD ^"), "      ");
  }
  EXPECT_EQ(run("REPLACE (:W,2) (:W,3) SECTION :SRC"), "      ");
  ASSERT_NE(sec(":W:H3"), nullptr);
  ASSERT_NE(sec(":W:H4"), nullptr);
  EXPECT_EQ(sec(":W:H3")->firstnum, 200);
  EXPECT_EQ(sec(":W:H4")->firstnum, 300);
  // The copy is moved to the marker's start.
  EXPECT_FLOAT_EQ(sec(":W:H4")->extent.xmin, 7.0f);
  EXPECT_FLOAT_EQ(sec(":W:H4")->extent.ymax, 8.0f);
  EXPECT_EQ(run("REPLACE SNAMES ABCDEFGHIJ SECTION :SRC"), "USNLNG");
}

TEST_F(Congruence, ReplaceTakesTheMarkersTheFilterLetsThrough) {
  ASSERT_EQ(run("NEW SRC"), "      ");
  addline(sec(":SRC"), 100, 0, 0, 1, 1);
  ASSERT_EQ(run("NEW W"), "      ");
  ASSERT_EQ(run("FROM 5,5 TO 6,5 ITEM 2"), "      ");
  ASSERT_EQ(run("FROM 7,7 TO 8,7 TYPE 2 ITEM 3"), "      ");
  ASSERT_EQ(run("FROM 9,9 TO 9,10 TYPE 2 ITEM 4"), "      ");
  // Of the referenced lines only the crease is a marker.
  EXPECT_EQ(run("REPLACE (:W,2) (:W,3) LINTYPE 2 SECTION :SRC"), "      ");
  ASSERT_NE(sec(":W:H1"), nullptr);
  EXPECT_EQ(sec(":W:H1")->firstnum, 300);
  EXPECT_EQ(sec(":W:H2"), nullptr);
  zitemtree* kept = nullptr;
  finditembynum(sec(":W"), 200, &kept);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->kind, TREE_LEAF);
  // Without references the whole working section is searched.
  EXPECT_EQ(run("REPLACE LINTYPE 2 SECTION :SRC"), "      ");
  ASSERT_NE(sec(":W:H2"), nullptr);
  EXPECT_EQ(sec(":W:H2")->firstnum, 400);
  finditembynum(sec(":W"), 200, &kept);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->kind, TREE_LEAF);
  EXPECT_EQ(commandfilter.blocks, nullptr);
}

TEST_F(Congruence, MatchsecAndTheVerbsOfTheCongruenceEngine) {
  ASSERT_EQ(run("NEW SRC"), "      ");
  ASSERT_EQ(run("SECTION A"), "      ");
  addline(sec(":SRC:A"), 100, 0, 0, 10, 0);
  addline(sec(":SRC:A"), 200, 10, 0, 10, 10);
  addline(sec(":SRC:A"), 300, 10, 10, 0, 0);
  ASSERT_EQ(run("OLD ^"), "      ");
  ASSERT_EQ(run("OLD ^"), "      ");
  ASSERT_EQ(run("NEW W"), "      ");
  ASSERT_EQ(run("SECTION P"), "      ");
  addline(sec(":W:P"), 100, 50, 50, 60, 50);
  ASSERT_EQ(run("OLD ^"), "      ");
  EXPECT_EQ(run("MATCHSEC SECTION :SRC"), "UIDMIS");
  EXPECT_EQ(run("MATCHSEC VARIABLE X$ SECTION :SRC"), "UIVTYP");
  EXPECT_EQ(run("MATCHSEC VARIABLE M. SECTION :SRC"), "      ");
  EXPECT_EQ(text("M.S1.SEC$"), "P");
  EXPECT_FLOAT_EQ(real("M.S1.INUM"), static_cast<float>(sec(":W:P")->firstnum) / 100.0f);
  EXPECT_EQ(text("M.S1.HOLE$"), "");
  EXPECT_EQ(run("CONGSEC SECTION :SRC ROTATE VARIABLE CG."), "      ");
  EXPECT_EQ(real("CG.N"), 1.0f);
  EXPECT_EQ(run("CONGSEC GAP 2000000 SECTION :SRC"), "UILSIZ");
  EXPECT_EQ(run("BEGINCONG SECTION :SRC"), "      ");
}

}  // namespace
