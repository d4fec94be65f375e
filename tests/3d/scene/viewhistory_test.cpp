// The camera history of a 3D view: a ring that keeps each view once and
// goes back and forth between them.
#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "3d/scene/viewhistory.h"

namespace {

z3dcamera cameraat(float azimuth) {
  z3dcamera c;
  resetcamera3d(&c);
  c.distance = 500;
  c.azimuth = azimuth;
  placeeye(&c);
  setviewmatrix(&c);
  return c;
}

TEST(SceneViewHistory, RingKeepsEachViewOnce) {
  zviewhistory3d h(1);
  EXPECT_EQ(h.size(), 8);
  const z3dcamera first = cameraat(0.1f);
  EXPECT_FALSE(h.canstep(first));
  h.push(first);
  EXPECT_FALSE(h.canstep(first));  // only the current camera
  EXPECT_TRUE(h.canstep(cameraat(0.5f)));
  h.push(cameraat(0.2f));
  EXPECT_TRUE(h.canstep(first));
  // The same view again (within 0.005) moves to the newest place.
  z3dcamera again = first;
  again.azimuth += 0.004f;
  h.push(again);
  EXPECT_EQ(h.count(), 2);
  EXPECT_EQ(h.find(first), h.current());
  for (int i = 0; i < 8; ++i) h.push(cameraat(1.0f + 0.1f * i));
  EXPECT_EQ(h.count(), 8);
  EXPECT_EQ(h.find(first), -1);  // the oldest went
  EXPECT_GE(h.find(cameraat(1.0f)), 0);
}

TEST(SceneViewHistory, ViewTypes) {
  EXPECT_EQ(rendermodeforviewtype(4, 0), 1);
  EXPECT_EQ(rendermodeforviewtype(1, 0), 2);
  EXPECT_EQ(rendermodeforviewtype(7, 3), 3);
  EXPECT_EQ(rendermodeforviewtype(0, 3), 0);
}

using SceneViewSteps = RenderDocTest;

TEST_F(SceneViewSteps, BackAndForthRestoreTheCameras) {
  carton();
  zviewhistory3d h;
  EXPECT_FALSE(h.back(doc_, view_));
  h.push(cameraat(0.1f));
  h.push(cameraat(0.7f));
  view_->camera = cameraat(0.7f);
  ASSERT_TRUE(h.back(doc_, view_));
  EXPECT_NEAR(view_->camera.azimuth, 0.1f, 1e-5f);
  EXPECT_EQ(h.current(), 0);
  ASSERT_TRUE(h.forth(doc_, view_));
  EXPECT_NEAR(view_->camera.azimuth, 0.7f, 1e-5f);
  EXPECT_EQ(h.current(), 1);
  // The eye follows the restored angles.
  const z3dcamera want = cameraat(0.7f);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(view_->camera.eye[k], want.eye[k], 1e-2f);
}

}  // namespace
