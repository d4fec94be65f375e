// Placements of one flat design compare equal and share their faces.
#include <gtest/gtest.h>

#include "core/fold/comparedesigns.h"
#include "foldfixture.h"

namespace {

using CompareDesigns = FoldDocTest;

constexpr float kPi = 3.14159265f;

TEST_F(CompareDesigns, PlacementsAreEqualMirrorsAreNot) {
  // A 10 x 10 face with a 5 x 10 flap on its right, placed twice; and
  // mirrored (the flap on the left).
  auto make = [&](float x, bool mirrored) {
    // With x = 0 the plain design has its square at 0 to 10 and its flap at 10 to 15, creased at x
    // = 10; mirrored at x = 200 the flap takes 200 to 205 and the square 205 to 215, creased at
    // 205. Sizes and fold angle agree, so only the side of the flap differs.
    zfolddesign* d = mirrored ? design({foldtest::square(x + 5, 0, 10), foldtest::outline({{x, 0}, {x + 5, 0}, {x + 5, 10}, {x, 10}})})
                              : design({foldtest::square(x, 0, 10), foldtest::outline({{x + 10, 0}, {x + 15, 0}, {x + 15, 10}, {x + 10, 10}})});
    const float fx = mirrored ? x + 5 : x + 10;
    fold(d, d->facelist, d->facelist->next, fx, 0, fx, 10, kPi);
    return d;
  };
  zfolddesign* a = make(0, false);
  zfolddesign* b = make(100, false);
  zfolddesign* m = make(200, true);
  EXPECT_TRUE(comparedesigns(doc_, a, b));
  EXPECT_FALSE(comparedesigns(doc_, a, m));
  // This changes b for good, so it has to follow the check that a and b are equal.
  b->reals3[1] = 0.01f;  // another caliper
  EXPECT_FALSE(comparedesigns(doc_, a, b));
}

TEST_F(CompareDesigns, BoardsBuiltUpOtherwiseAreOtherDesigns) {
  zfolddesign* a = design({foldtest::square(0, 0, 10)});
  zfolddesign* b = design({foldtest::square(50, 0, 10)});
  const struct {
    const char* change;
    void (*apply)(zboardbuild&);
    bool same;
  } cases[] = {
      {"nothing", [](zboardbuild&) {}, true},
      {"a liner more", [](zboardbuild& x) { x.nliners = 3; }, false},
      {"the outside image height within 0.005", [](zboardbuild& x) { x.outimh += 0.004f; }, true},
      {"the inside image height by 0.01", [](zboardbuild& x) { x.inimh += 0.01f; }, false},
      {"the section width", [](zboardbuild& x) { x.sectwidth2 = 1.0f; }, false},
      {"the third-liner flag", [](zboardbuild& x) { x.haslin3b = 1; }, false},
      {"the width option", [](zboardbuild& x) { x.wopt = 2; }, false},
  };
  for (const auto& c : cases) {
    // Both boards start afresh in each pass, so a change made for one case can't carry over into
    // the next and hide or cause a difference there.
    a->board = b->board = zboardbuild{};
    a->board.nliners = b->board.nliners = 2;
    c.apply(b->board);
    EXPECT_EQ(comparedesigns(doc_, a, b), c.same) << c.change;
  }
}

TEST_F(CompareDesigns, ACopyOfACopyFollowsTheThirdDesign) {
  zfolddesign* first = design({foldtest::square(0, 0, 10)});
  zfolddesign* second = design({foldtest::square(50, 0, 10)});
  zfolddesign* third = design({foldtest::square(90, 0, 10)});
  first->designnumber = 1;
  second->designnumber = 2;
  third->designnumber = 3;
  // Third was a copy of second before the sharing.
  third->masterp = second;
  // First and second are equal, so second becomes a copy of first. Third must then be moved from
  // second to first as well, since a master that is itself a copy would leave a chain of two
  // links.
  sharefacesections(doc_, state()->designlist);
  EXPECT_EQ(second->masterp, first);
  EXPECT_EQ(third->masterp, first);
  EXPECT_EQ(third->designnumber, 1);
  // First lies at x = 0, so 50 is both the left edge of second and its shift from first.
  EXPECT_FLOAT_EQ(second->flatorigin[0], 50.0f);
}

TEST_F(CompareDesigns, OneFaceDesignsKeepTheirFoldsOnlyWhenAsked) {
  // The squares measure 10 and 20, so neither design can pass for a copy of the other, and
  // keepfolds decides the outcome. Their folds have no second face.
  zfolddesign* keep = design({foldtest::square(0, 0, 10)});
  zfolddesign* drop = design({foldtest::square(0, 0, 20)});
  for (zfolddesign* d : {keep, drop}) fold(d, d->facelist, nullptr, 0, 0, 0, 10, kPi);
  keep->keepfolds = 1;
  relinkdesigns(doc_, state()->designlist);
  EXPECT_NE(keep->foldlist, nullptr);
  EXPECT_EQ(drop->foldlist, nullptr);
  EXPECT_EQ(drop->foldscleared, 1);
  EXPECT_EQ(drop->basefacep, drop->facelist);
}

}  // namespace
