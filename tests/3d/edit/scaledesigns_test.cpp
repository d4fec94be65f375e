// Scaling placed models to the scale dialog's sizes: the model's points and
// meshes, the designs' positions about the centre, the camera refit past a
// factor band, one undo step for a run of scalings, and sizes that refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../renderfixture.h"
#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldorder.h"
#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"
#include "core/fold/tearbase.h"
#include "core/fold/undo3d.h"

namespace {

class ScaleDesigns : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    // A placed model: a box of 10 on every axis standing at x = 20.
    model_ = design({});
    model_->vertexdata = &solid_;
    model_->transform = kIdentity3d;
    model_->transform.m[9] = 20.0f;
    z3dmodel m;
    z3dmesh mesh;
    mesh.vertices = {0, 0, 0, 10, 10, 10};
    m.meshes.push_back(mesh);
    state()->scene.models.push_back(m);
    model_->model = 1;
    selectdesign(model_, &state()->designselection, nullptr);
    model_->selected = 1;
  }
  void TearDown() override {
    model_->vertexdata = nullptr;
    RenderDocTest::TearDown();
  }
  // A record of the box's sizes (10 each) asking for the given ones, about
  // the origin.
  static zscalerec asking(float x, float y, float z) {
    zscalerec r{};
    for (auto& copy : r.sizes)
      for (float& v : copy) v = 10.0f;
    r.sizes[1][0] = x;
    r.sizes[1][1] = y;
    r.sizes[1][2] = z;
    return r;
  }
  const std::vector<float>& drawn() { return state()->scene.models[0].meshes[0].vertices; }
  int undosteps() {
    int n = 0;
    for (const z3dundostep* s = state()->undohead; s != nullptr; s = s->next) ++n;
    return n;
  }

  float points_[6] = {0, 0, 0, 10, 10, 10};
  zvertexblock part_{2, points_, {5, 5, 5}, 8.7f, nullptr};
  zvertexrecord solid_{2, points_, &part_, {5, 5, 5}, 8.7f, nullptr};
  zfolddesign* model_ = nullptr;
};

TEST_F(ScaleDesigns, ModelAndPositionScaleAboutTheCentre) {
  zscalerec r = asking(12, 12, 12);
  const z3dcamera before = view_->camera;
  EXPECT_EQ(iScale3Ddesigns_impl(doc_, view_, &r), 1);
  EXPECT_FLOAT_EQ(points_[3], 12.0f);
  EXPECT_FLOAT_EQ(drawn()[5], 12.0f);
  EXPECT_FLOAT_EQ(part_.centre[0], 6.0f);
  EXPECT_FLOAT_EQ(model_->transform.m[9], 24.0f);
  EXPECT_FLOAT_EQ(r.sizes[2][0], 12.0f);
  EXPECT_EQ(r.applied, 1);
  // 1.2 lies inside the band: the camera stays.
  EXPECT_EQ(view_->camera.distance, before.distance);
  EXPECT_EQ(view_->camera.perspective, before.perspective);
  ASSERT_EQ(undosteps(), 1);
  ASSERT_NE(state()->undohead->scale, nullptr);
  EXPECT_FLOAT_EQ(state()->undohead->scale->placements[0].transform.m[9], 20.0f);

  // A second scaling of the same dialog adds no step; undo goes back to
  // where the first began.
  r.sizes[1][0] = r.sizes[1][1] = r.sizes[1][2] = 15.0f;
  EXPECT_EQ(iScale3Ddesigns_impl(doc_, view_, &r), 1);
  EXPECT_EQ(undosteps(), 1);
  EXPECT_FLOAT_EQ(points_[3], 15.0f);
  EXPECT_FLOAT_EQ(model_->transform.m[9], 30.0f);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_NEAR(points_[3], 10.0f, 1e-4f);
  EXPECT_NEAR(drawn()[5], 10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(model_->transform.m[9], 20.0f);
}

TEST_F(ScaleDesigns, AxesScaleApartAndLargeFactorsRefitTheCamera) {
  zscalerec r = asking(10, 10, 10.0002f);
  EXPECT_EQ(iScale3Ddesigns_impl(doc_, view_, &r), 1);
  EXPECT_FLOAT_EQ(points_[3], 10.0f);
  EXPECT_FLOAT_EQ(points_[5], 10.0002f);

  const z3dcamera before = view_->camera;
  zscalerec big = asking(13, 13, 13);
  big.applied = 1;
  EXPECT_EQ(iScale3Ddesigns_impl(doc_, view_, &big), 1);
  EXPECT_NE(view_->camera.distance, before.distance);
}

// A caller that gives the axis factors without sizes scales by them.
TEST_F(ScaleDesigns, FactorsAloneScaleWhenNoSizesAreGiven) {
  zscalerec r{};
  r.factors[0] = r.factors[1] = r.factors[2] = r.factors[3] = 2.0f;
  EXPECT_EQ(iScale3Ddesigns_impl(doc_, view_, &r), 1);
  EXPECT_FLOAT_EQ(points_[3], 20.0f);
  EXPECT_FLOAT_EQ(model_->transform.m[9], 40.0f);
}

TEST_F(ScaleDesigns, SizesThatGiveNoScaleChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const float bad : {nan, 0.0f, -5.0f, std::numeric_limits<float>::infinity()}) {
    zscalerec r = asking(bad, 10, 10);
    EXPECT_EQ(iScale3Ddesigns_impl(doc_, view_, &r), 0);
    EXPECT_FLOAT_EQ(points_[3], 10.0f);
    EXPECT_FLOAT_EQ(model_->transform.m[9], 20.0f);
    EXPECT_EQ(r.applied, 0);
  }
  // Folded board alone has no model to scale.
  clear3dselection(doc_, &state()->designselection);
  zfolddesign* board = design({foldtest::square(0, 0, 10)});
  selectdesign(board, &state()->designselection, nullptr);
  zscalerec r = asking(20, 20, 20);
  EXPECT_EQ(iScale3Ddesigns_impl(doc_, view_, &r), 0);
  EXPECT_EQ(undosteps(), 0);
}

}  // namespace
