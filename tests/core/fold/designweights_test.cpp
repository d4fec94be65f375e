// The board weight of a 3D document's designs.
#include <gtest/gtest.h>

#include "core/fold/modelediting.h"
#include "foldfixture.h"

namespace {

class DesignWeights : public FoldDocTest {
 protected:
  zfolddesign* carton(float weight) {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 50}, {0, 50}})});
    d->board.weight = weight;
    return d;
  }
  void weigh() { igetdesignweights_impl(doc_, &solid_, &noweight_, &total_); }
  bool solid_ = true, noweight_ = true;
  float total_ = -1.0f;
};

TEST_F(DesignWeights, BoardAreaTimesWeightPerArea) {
  weigh();
  EXPECT_FALSE(solid_);
  EXPECT_FALSE(noweight_);
  EXPECT_EQ(total_, 0.0f);
  zfolddesign* m = carton(400.0f);
  weigh();
  EXPECT_FALSE(solid_);
  EXPECT_FALSE(noweight_);
  EXPECT_NEAR(total_, 0.002f, 1e-8f);
  // Two copies showing the master count it three times.
  for (int k = 0; k < 2; ++k) {
    zfolddesign* c = carton(0.0f);
    c->masterp = m;
  }
  weigh();
  EXPECT_NEAR(total_, 0.006f, 1e-8f);
  EXPECT_FALSE(noweight_);
  EXPECT_TRUE(msgok());
}

TEST_F(DesignWeights, ABoardWithoutWeightIsFlagged) {
  carton(0.0f);
  weigh();
  EXPECT_TRUE(noweight_);
  EXPECT_FALSE(solid_);
  EXPECT_EQ(total_, 0.0f);
}

TEST_F(DesignWeights, SolidsAloneHaveNoBoardToWeigh) {
  zfolddesign* s = carton(400.0f);
  int stand = 0;
  s->vertexdata = reinterpret_cast<zvertexrecord*>(&stand);
  weigh();
  EXPECT_TRUE(solid_);
  EXPECT_FALSE(noweight_);
  EXPECT_EQ(total_, 0.0f);
  s->vertexdata = nullptr;
}

// A placed model has no board: it counts as a solid, not as a board
// without weight.
TEST_F(DesignWeights, APlacedModelIsASolidNotABoardWithoutWeight) {
  carton(400.0f);
  state()->scene.models.push_back(z3dmodel{});
  zfolddesign* placed = design({});
  placed->model = 1;
  weigh();
  EXPECT_TRUE(solid_);
  EXPECT_FALSE(noweight_);
  EXPECT_NEAR(total_, 0.002f, 1e-8f);
}

}  // namespace
