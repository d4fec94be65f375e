// Corners where fold lines meet, the placement test, and the mechanism
// hooks with the dimple percentage.
#include "core/fold/foldcorners.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/conversion3d.h"
#include "core/fold/foldmechanisms.h"
#include "core/fold/foldrecords.h"
#include "tests/core/fold/foldfixture.h"

namespace {

class FoldCorners : public FoldDocTest {
 protected:
  // Folds from the point outwards at the angles (degrees), length 10.
  void star(zfolddesign* d, float x, float y, std::initializer_list<float> degrees) {
    for (float a : degrees) {
      const float r = a * 3.14159265f / 180.0f;
      fold(d, nullptr, nullptr, x, y, x + 10 * std::cos(r), y + 10 * std::sin(r), 3.14159265f);
    }
  }
  zfoldvertex v_[kMaxFoldVertices];
};

TEST_F(FoldCorners, CornersAndTheirOrder) {
  zfolddesign* d = design({});
  d->reals3[1] = 0.5f;
  // Four folds; one end 1.2 off the first end seen still belongs (caliper + 1 = 1.5).
  star(d, 0, 0, {0, 180, -90});
  fold(d, nullptr, nullptr, 1.2f, 0.0f, 1.2f, 10.0f, 3.14159265f);
  ASSERT_EQ(groupfoldvertices(d, v_), 1);
  EXPECT_EQ(v_[0].count, 4);
  EXPECT_EQ(v_[0].recorded, 4);
  // The corner sits on the first end seen: a mean of the four would lie at x = 0.3.
  EXPECT_FLOAT_EQ(v_[0].point[0], 0.0f);
  // +y first, then counter-clockwise.
  EXPECT_NEAR(v_[0].angle[0], 1.5707964f, 1e-5f);
  // A half turn may come out as +pi or -pi, so its sign is left open.
  EXPECT_NEAR(std::fabs(v_[0].angle[1]), 3.1415927f, 1e-5f);
  EXPECT_NEAR(v_[0].angle[2], -1.5707964f, 1e-5f);
  EXPECT_NEAR(v_[0].angle[3], 0.0f, 1e-5f);
  // The fold added last comes first in the order, and its own end is kept at 1.2, not moved to the
  // corner's point.
  EXPECT_FLOAT_EQ(v_[0].nearend[0][0], 1.2f);
}

TEST_F(FoldCorners, CountsAndLimits) {
  zfolddesign* two = design({});
  star(two, 0, 0, {0, 90});
  EXPECT_EQ(groupfoldvertices(two, v_), 0);

  zfolddesign* eight = design({});
  star(eight, 0, 0, {0, 45, 90, 135, 180, 225, 270, 315});
  ASSERT_EQ(groupfoldvertices(eight, v_), 1);
  EXPECT_EQ(v_[0].count, 8);
  // All eight folds are counted but six are recorded, so a loop over the recorded angles must stop
  // at recorded, not at count.
  EXPECT_EQ(v_[0].recorded, 6);

  // Thirty corners of three folds each: only 24 are made.
  zfolddesign* many = design({});
  for (int k = 0; k < 30; ++k) star(many, 100.0f * k, 0, {0, 90, 200});
  EXPECT_EQ(groupfoldvertices(many, v_), kMaxFoldVertices);
  EXPECT_EQ(groupfoldvertices(nullptr, v_), 0);
}

TEST(FoldPlacement, SamePlacementWithinItsTolerances) {
  const float a[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5};
  float b[12];
  struct change {
    int term;
    float by;
    bool same;
  };
  // Terms 0 to 8 are held to a finer tolerance than the shift in 9 to 11: 5e-6 passes and 2e-5
  // fails, against 0.01 and 0.02. An ordered comparison with NaN is false, so the test has to be
  // put in a way that makes NaN count as different.
  for (const change& c : {change{9, 0.02f, false}, change{10, 0.01f, true}, change{0, 2e-5f, false},
                          change{4, 5e-6f, true}, change{11, NAN, false}}) {
    std::copy(a, a + 12, b);
    b[c.term] += c.by;
    EXPECT_EQ(sameplacement(a, b), c.same) << c.term << " " << c.by;
  }
}

TEST_F(FoldCorners, DimplePercentAndMechanismHooks) {
  zfolddesign* plain = design({});
  zfolddesign* mesh = design({});
  mesh->model = 1;
  mesh->dimple = 12;
  for (zfolddesign* d : {plain, mesh}) {
    zselnode3d* n = newselnode();
    n->design = d;
    n->next = state()->designselection;
    state()->designselection = n;
  }
  // The percentage is held to 0 to 100, and the design with model set keeps its 12.
  iSetDimplePercent_impl(doc_, 150);
  EXPECT_EQ(plain->dimple, 100);
  EXPECT_EQ(mesh->dimple, 12);
  iSetDimplePercent_impl(doc_, -5);
  EXPECT_EQ(plain->dimple, 0);
  iSetDimplePercent_impl(doc_, 37);
  // The selected designs now hold 37 and 12, and the answer is -1 instead of either.
  EXPECT_EQ(iGetDimplePercent_impl(doc_), -1);
  EXPECT_EQ(findmechanism(plain, nullptr, nullptr), -1);
  EXPECT_EQ(mechanismdimpleface(plain, nullptr), 0);
  zpt3* none = nullptr;
  mechanismdimplepoint(plain, nullptr, nullptr, none, none);
  EXPECT_FALSE(mechanismforfold(doc_, plain, nullptr, nullptr));
  EXPECT_TRUE(msgok());
}

}  // namespace
