// Deleting selected rubber with its congruent copies, and by area.
#include <gtest/gtest.h>

#include "core/mfg/rubberedits.h"
#include "rubberfixture.h"

namespace {

class RubberDelete : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    rubber = addsection(doc.rootsection, "RUBBER", 100);
    rt = addsection(rubber, "RT1", 100);
    // An L, its copy moved, its mirror image and an unrelated box.
    element(rt, "R1", 10, ell);
    element(rt, "R2", 20, ell, 50, 0);
    pts mirrored;
    for (auto p : ell) mirrored.emplace_back(-p.first, p.second);
    element(rt, "R3", 30, mirrored, 100, 0);
    element(rt, "R4", 40, box(2, 2), 0, 50);
    renamerubberelmts(&doc, -1, false);
  }
  std::vector<int> left() {
    std::vector<int> out;
    foreachsectionentry(sec(":RUBBER:RT1"), [&](zitemtree* n) { out.push_back(n->firstnum); });
    return out;
  }
  const pts ell{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
  zitemtree* rubber = nullptr;
  zitemtree* rt = nullptr;
};

TEST_F(RubberDelete, CongruenceModesWidenTheSelection) {
  struct tcase {
    int mode;
    std::vector<int> left;
  };
  const tcase cases[] = {{0, {20, 30, 40}}, {1, {30, 40}}, {2, {40}}, {3, {40}}};
  for (const tcase& c : cases) {
    TearDown();
    SetUp();
    const std::string before = state();
    deleteRubber(&doc, c.mode, &view, select(rt, {10}));
    EXPECT_EQ(left(), c.left) << c.mode;
    EXPECT_EQ(steps(), 1);
    undosteps(&doc, false);
    EXPECT_EQ(state(), before) << c.mode;
  }
}

TEST_F(RubberDelete, SelectedCopiesGoOnceAndEmptySelectionsDoNothing) {
  zselitemref* sel = select(rt, {10, 20});
  deleteRubber(&doc, 2, &view, sel);
  EXPECT_EQ(left(), std::vector<int>{40});
  int refs = 0;
  for (zselitemref* r = sel; r != nullptr; r = r->next) ++refs;
  EXPECT_EQ(refs, 3);  // the mirror image added once
  deleteRubber(&doc, 2, &view, nullptr);
  EXPECT_EQ(steps(), 1);
  int mintype = -1;
  EXPECT_EQ(getSelectedTypeMin(nullptr, &mintype), 0);
  EXPECT_EQ(mintype, 1000);
}

TEST_F(RubberDelete, AreaTakesRubberAndCover) {
  // A die square round the first two elements.
  zitemtree* die = addsection(doc.rootsection, "DIE", 50);
  const float s[][4] = {{-5, -5, 60, -5}, {60, -5, 60, 10}, {60, 10, -5, 10}, {-5, 10, -5, -5}};
  int n = 100;
  for (const auto& l : s) {
    zitem* it = line(n, l[0], l[1], l[2], l[3]);
    static_cast<zlineitem*>(it)->pointage = 2;
    additemnode(&doc, it, die, nullptr);
    n += 100;
  }
  zitemtree* cover = addsection(addsection(doc.rootsection, "RCOVER", 13100), "COVER", 100);
  element(cover, "R1", 10, box(3, 3), 20, 2);
  element(cover, "R2", 20, box(3, 3), 200, 2);
  const std::string before = state();
  zcoord_tag p{30, 0};
  deleteRubberArea(&doc, &view, 0, &p);
  EXPECT_EQ(left(), (std::vector<int>{30, 40}));
  EXPECT_EQ(names(sec(":RCOVER:COVER")).size(), 1u);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

}  // namespace

namespace {

TEST_F(RubberDelete, OrientationsByCongruenceMode) {
  // The L (R1) and its copies mirrored top to bottom and turned half round.
  pts flipped, turned;
  for (auto p : ell) {
    flipped.emplace_back(p.first, -p.second);
    turned.emplace_back(-p.first, -p.second);
  }
  element(rt, "R5", 50, flipped, 0, 100);
  element(rt, "R6", 60, turned, 100, 100);
  renamerubberelmts(&doc, -1, false);
  zitemtree* r1 = at(sec(":RUBBER:RT1"), 10);
  struct tcase {
    int mode, copies;
  };
  // Moved (R2), mirrored left to right (R3), top to bottom (R5), turned (R6).
  for (const tcase c : {tcase{0, 1}, tcase{1, 2}, tcase{2, 3}, tcase{3, 5}}) {
    zitemgroup* g = congruentrubberelements(&doc, c.mode, r1);
    EXPECT_EQ(countitemgroups(g), c.copies) << c.mode;
    freeitemgroups(g);
  }
}

}  // namespace

namespace {

TEST_F(RubberDelete, AreaDeletesOnCongruentAreasToo) {
  // Two die squares, each round rubber: clicking one with mode 1 clears both.
  zitemtree* die = addsection(doc.rootsection, "DIE", 50);
  int n = 100;
  for (float dx : {0.0f, 100.0f}) {
    const float s[][4] = {{-5, -5, 60, -5}, {60, -5, 60, 10}, {60, 10, -5, 10}, {-5, 10, -5, -5}};
    for (const auto& l : s) {
      zitem* it = line(n, l[0] + dx, l[1], l[2] + dx, l[3]);
      static_cast<zlineitem*>(it)->pointage = 2;
      additemnode(&doc, it, die, nullptr);
      n += 100;
    }
  }
  zcoord_tag p{30, 0};
  deleteRubberArea(&doc, &view, 0, &p);
  EXPECT_EQ(left(), (std::vector<int>{30, 40}));
  undosteps(&doc, false);
  deleteRubberArea(&doc, &view, 1, &p);
  // R3 at x = 96..100 lies in the second square.
  EXPECT_EQ(left(), std::vector<int>{40});
}

}  // namespace

namespace {

// An element reaching off the sheet is judged by the point of the sheet's
// edge nearest to its inside point; one wholly off the sheet keeps its own.
TEST_F(RubberDelete, ElementsOffTheSheetAreJudgedAtItsEdge) {
  zitemtree* sheet = addsection(doc.rootsection, "SHEET", 60);
  const float s[][4] = {{-10, -10, 20, -10}, {20, -10, 20, 20}, {20, 20, -10, 20}, {-10, 20, -10, -10}};
  int n = 100;
  for (const auto& l : s) additemnode(&doc, line(n += 100, l[0], l[1], l[2], l[3], 14), sheet, nullptr);
  element(rt, "R5", 50, box(30, 4), 15, 5);  // from inside the sheet far out to the right
  element(rt, "R6", 60, box(4, 4), 40, 5);   // wholly off the sheet
  zitem* loop = nullptr;
  const float q[][4] = {{10, 0, 25, 0}, {25, 0, 25, 15}, {25, 15, 10, 15}, {10, 15, 10, 0}};
  for (const auto& l : q) appenditem(&loop, line(0, l[0], l[1], l[2], l[3], 1));
  // The elements' own inside points lie far right of the loop.
  deleteRubberInLoop(&doc, loop, false);
  EXPECT_EQ(left(), (std::vector<int>{10, 20, 30, 40, 60}));
  zitem* far = nullptr;
  const float f[][4] = {{35, 0, 50, 0}, {50, 0, 50, 15}, {50, 15, 35, 15}, {35, 15, 35, 0}};
  for (const auto& l : f) appenditem(&far, line(0, l[0], l[1], l[2], l[3], 1));
  deleteRubberInLoop(&doc, far, false);
  EXPECT_EQ(left(), (std::vector<int>{10, 20, 30, 40}));
  idelitemlist_impl(&loop);
  idelitemlist_impl(&far);
}

}  // namespace
