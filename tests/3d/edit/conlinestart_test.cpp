// Starting a 3D construction line: the edges of the face under the pointer
// become the candidates, nearest first; nothing under it changes nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/fold/render3d.h"
#include "core/fold/toolrecords.h"

namespace {

class ConLineStart : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    view_->camera.elevation = 1.5f;
    carton_ = tube({100, 60}, 40, 3.14159265f);
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  }
  int start(float x, float y, float tol, int mode) {
    const float p[3] = {x, y, 0};
    float w[2];
    projectpoint3d(&view_->camera, p, w);
    return iStart3dConLine_impl(doc_, view_, nullptr, static_cast<int>(std::lround(w[0])),
                                static_cast<int>(std::lround(w[1])), tol, mode);
  }
  zfolddesign* carton_ = nullptr;
};

TEST_F(ConLineStart, EdgesOfTheFaceUnderThePointer) {
  EXPECT_EQ(start(50, 300, 8.0f, 1), 0);  // over nothing
  EXPECT_EQ(state()->conlinedata, nullptr);
  ASSERT_EQ(start(50, 1, 8.0f, 1), 1);
  z3dconlinetool* t = state()->conlinedata;
  ASSERT_NE(t, nullptr);
  ASSERT_GE(t->count, 1);
  EXPECT_EQ(t->chosen, -1);
  EXPECT_EQ(t->mode, 1);
  EXPECT_EQ(t->notmode2, 1);
  EXPECT_EQ(t->entries[0].face, carton_->facelist);
  EXPECT_NEAR(std::fabs(t->entries[0].direction[0]), 1.0f, 1e-3f);  // along the bottom edge
  // The edge's ends on the face, and its flat direction, for placing.
  EXPECT_NEAR(std::fabs(t->entries[0].edge[1][0] - t->entries[0].edge[0][0]), 100.0f, 1e-3f);
  EXPECT_NEAR(t->entries[0].edge[0][1], 0.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(t->entries[0].edgedir[0]), 1.0f, 1e-5f);
  // A miss later keeps the record as it was.
  EXPECT_EQ(start(50, 300, 8.0f, 2), 0);
  EXPECT_EQ(state()->conlinedata, t);
  EXPECT_EQ(t->mode, 1);
  ASSERT_EQ(start(50, 1, 8.0f, 2), 1);
  EXPECT_EQ(t->notmode2, 0);
  iClear3dConLine_impl(doc_);
}

}  // namespace
