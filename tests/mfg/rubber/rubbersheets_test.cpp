// Rubber sheet layouts left by a nesting run: cleaned up, renumbered from the
// top down with their values, renamed after a type change and deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/sectiontree.h"
#include "rubberfixture.h"

namespace {

class RubberSheets : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    layout = addsection(doc.rootsection, "RLAYOUT", 200);
  }
  // A sheet layout at height y: a SHEET of that many items and one piece.
  zitemtree* sheet(const char* name, int number, float y, int sheetitems = 4, bool piece = true) {
    zitemtree* s = addsection(layout, name, number);
    zitemtree* frame = addsection(s, "SHEET", 100);
    for (int k = 0; k < sheetitems; ++k) additemnode(&doc, line(100 * (k + 1), 0, y + k, 50, y + k), frame, nullptr);
    if (piece) element(s, "R1N1", 200, box(10, 10), 5, y + 1);
    return s;
  }
  void clearlayout() {
    // Nodes move as siblings go: each is looked up afresh by number.
    std::vector<int> all;
    foreachsectionentry(layout, [&](zitemtree* n) { all.push_back(n->firstnum); });
    for (int number : all) {
      zitemtree* n = at(layout, number);
      unlinktreenode(n);
      ideletetree_impl(&n);
    }
  }
  zitemtree* layout = nullptr;
};

TEST_F(RubberSheets, CleanUpRenumbersFromTheTopWithTheValues) {
  sheet("S1RT1", 100, 100);
  sheet("S2RT1", 200, 400);
  sheet("S3RT1", 300, 700, 2);         // a SHEET of two items
  sheet("S4RT1", 400, 900, 4, false);  // only its SHEET
  addsection(layout, "S5OT2", 500);
  addsection(layout, "KEEP", 600);
  real("RUBS.SMAX", 4);
  real("RUBS.S1.DX", 11);
  real("RUBS.S1.WASTE", -1);
  real("RUBS.S2.DX", 22);
  real("RUBS.S2.NSHEET", 3);
  cleanUpRubberSheets(&doc);
  EXPECT_EQ(names(layout), (std::vector<std::string>{"S2RT1", "S1RT1", "KEEP"}));
  // Sheet 2 of old (the higher one) is sheet 1 now, with its values only.
  EXPECT_EQ(get("RUBS.S1.DX"), 22);
  EXPECT_EQ(get("RUBS.S1.NSHEET"), 3);
  EXPECT_FALSE(has("RUBS.S1.WASTE"));
  EXPECT_EQ(get("RUBS.S2.DX"), 11);
  EXPECT_EQ(get("RUBS.S2.WASTE"), -1);
  EXPECT_FALSE(has("RUBS.S2.NSHEET"));
  EXPECT_FALSE(has("RUBS.T1.DX"));
  EXPECT_FALSE(has("RUBS.T1."));
  EXPECT_EQ(get("RUBS.SMAX"), 4);
}

TEST_F(RubberSheets, ObsoleteSheetsFollowTheRenumberedOnes) {
  sheet("S7OT3", 100, 50);
  sheet("S5RT2", 200, 10);
  sheet("S9RT1", 300, 20);
  // Renumbering alone (a clean-up would drop the obsolete sheet).
  real("RUBS.SMAX", 9);
  real("RUBS.S9.DX", 9);
  real("RUBS.S5.DX", 5);
  cleanUpRubberSheets(&doc);
  EXPECT_EQ(names(layout), (std::vector<std::string>{"S2RT2", "S1RT1"}));
  EXPECT_EQ(get("RUBS.S1.DX"), 9);
  EXPECT_EQ(get("RUBS.S2.DX"), 5);
}

TEST_F(RubberSheets, RenamedAfterATypeChange) {
  sheet("S1RT1", 100, 0);
  sheet("S2RT3", 200, 0);
  sheet("S4RT2", 300, 0);
  const int old[] = {2, 0};
  renameOldRubberLayoutSections(&doc, 2, old);
  EXPECT_EQ(names(layout), (std::vector<std::string>{"S1RT2", "S2RT1", "S4OT2"}));
  renameOldRubberLayoutSections(&doc, 0, old);
  EXPECT_EQ(names(layout), (std::vector<std::string>{"S1OT2", "S2OT1", "S4OT2"}));
}

TEST_F(RubberSheets, DeletingByType) {
  struct row {
    const char* what;
    std::vector<std::string> kept;
  };
  const std::vector<row> rows = {
      {"index 0", {"S2RT2", "KEEP", "S0RT", "SxRT1"}},
      {"flags", {"S1RT1", "KEEP", "S0RT", "SxRT1"}},
      {"all", {"S3OT2", "KEEP", "S0RT", "SxRT1"}},
      {"obsolete", {"S1RT1", "S2RT2", "KEEP", "S0RT", "SxRT1"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clearlayout();
    sheet("S1RT1", 100, 0);
    sheet("S2RT2", 200, 0);
    sheet("S3OT2", 300, 0);
    addsection(layout, "KEEP", 400);
    addsection(layout, "S0RT", 500);
    addsection(layout, "SxRT1", 600);
    const std::string w = r.what;
    const bool flags[] = {false, true};
    if (w == "index 0") deleteRubberSheets(&doc, 0);
    if (w == "flags") deleteRubberSheetTypes(&doc, 2, flags);
    if (w == "all") deleteAllRubberSheets(&doc);
    if (w == "obsolete") deleteObsoleteRubberSheets(&doc);
    EXPECT_EQ(names(layout), r.kept);
  }
}

TEST_F(RubberSheets, SheetValuesDeletedUpToTheBound) {
  real("RUBS.SMAX", 2);
  real("RUBS.S1.DX", 1);
  real("RUBS.S2.DX", 2);
  real("RUBS.S3.DX", 3);
  deleteAllRubberSheets(&doc);
  EXPECT_FALSE(has("RUBS.SMAX"));
  EXPECT_FALSE(has("RUBS.S1.DX"));
  EXPECT_FALSE(has("RUBS.S2.DX"));
  EXPECT_TRUE(has("RUBS.S3.DX"));
}

TEST_F(RubberSheets, BadBoundsAndNoLayoutAreNeutral) {
  for (float smax : {-1.0f, 1e6f}) {
    SCOPED_TRACE(smax);
    real("RUBS.SMAX", smax);
    real("RUBS.S1.DX", 7);
    cleanUpRubberSheets(&doc);
    EXPECT_EQ(get("RUBS.S1.DX"), 7);
  }
  zitemtree* l = at(doc.rootsection, 200);
  unlinktreenode(l);
  ideletetree_impl(&l);
  layout = nullptr;
  real("RUBS.SMAX", 1);
  deleteAllRubberSheets(&doc);
  cleanUpRubberSheets(&doc);
  const int none[] = {0};
  renameOldRubberLayoutSections(&doc, 1, none);
  EXPECT_TRUE(has("RUBS.SMAX"));
  EXPECT_EQ(get("RUBS.S1.DX"), 7);
}

}  // namespace
