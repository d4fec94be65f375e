// Fold labels naming the nearest rule of the flat source design.
#include "core/fold/foldlabels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../cmds/cmdfixture.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/lang/varstore.h"

namespace {

// Checks which flat rule a point is named after and the text a fold gets from that rule. The tests
// draw rules into the source document by commands, then set pointage on the drawn items, found by
// number as 100 and 200. Only after that do nearest() and labelfold() search the document, and a
// pointage of 150 reads back as 1.50.
class FoldLabels : public CmdTest {
 protected:
  void draw(std::initializer_list<const char*> lines) {
    for (const char* l : lines) ASSERT_EQ(run(l), "      ") << l;
  }
  std::string nearest(float x, float y) {
    // Starting from a non-empty text proves that a search which finds nothing also clears it.
    std::string t = "stale";
    nearestsourcerule({x, y}, &doc_, &t);
    return t;
  }
};

TEST_F(FoldLabels, TheNearestRuleWithinReachIsNamed) {
  draw({"FROM 0,0 TO 100,0 TYPE 1", "FROM 0,10 TO 100,10 TYPE 2"});
  asline(item(100))->pointage = 150;
  asline(item(200))->pointage = 300;
  EXPECT_EQ(nearest(50, 2), "(,1.50)");
  EXPECT_EQ(nearest(50, 8), "(,3.00)");
  // Equal distance: the cut wins over the crease.
  EXPECT_EQ(nearest(50, 5), "(,1.50)");
  // Farther than 7 from every rule.
  EXPECT_EQ(nearest(50, 30), "");
  EXPECT_EQ(nearestsourcerule({50, 30}, &doc_, nullptr), 0);
}

TEST_F(FoldLabels, AnInsideDesignMirrorsTheSearchPoint) {
  draw({"FROM -6,-20 TO -4,20 TYPE 1", "FROM 4,-20 TO 6,20 TYPE 1"});
  asline(item(100))->pointage = 100;
  asline(item(200))->pointage = 200;
  EXPECT_EQ(nearest(5, 0), "(,2.00)");
  // The point (5, 0) is now looked up as (-5, 0), which lies on the first rule, so the answer
  // changes although nothing was redrawn.
  ASSERT_EQ(run("SET SIDE = -1"), "      ");
  EXPECT_EQ(nearest(5, 0), "(,1.00)");
}

TEST_F(FoldLabels, FoldsAreLabelledOnlyWithASourceAndARuleFound) {
  draw({"FROM 0,0 TO 100,0 TYPE 1"});
  asline(item(100))->pointage = 150;
  zdoc_tag doc3d{};
  z3dstate state;
  doc3d.foldmodel = &state;
  zfold f;
  labelfold(&doc3d, {50, 1}, "T", nullptr, &f);
  EXPECT_EQ(f.name, nullptr);  // no source design
  state.sourcedocument = &doc_;
  labelfold(&doc3d, {50, 30}, "T", "given", &f);
  EXPECT_EQ(f.name, nullptr);  // nothing near: not even the given text
  labelfold(&doc3d, {50, 1}, "T2", nullptr, &f);
  ASSERT_NE(f.name, nullptr);
  EXPECT_STREQ(f.name, "T2(,1.50)");
  labelfold(&doc3d, {50, 1}, "T", "(A,2.00)", &f);
  EXPECT_STREQ(f.name, "(A,2.00)");
  std::free(f.name);
  f.name = nullptr;
  // state is declared after doc3d and so is destroyed first; doc3d must not keep a pointer to it.
  doc3d.foldmodel = nullptr;
}

}  // namespace
