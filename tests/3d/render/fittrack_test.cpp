// An animation's view angle track: fitted at its key frames, carried
// between them in frame time; the walk over all frames.
#include "3d/render/fittrack.h"

#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "3d/render/animtimeline.h"
#include "3d/render/camera.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/measure3d.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

class FrameFitTrack : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    d_ = tube({100, 100}, 50, kPi);
    isetcurrdocview(doc_, view_);
    view_->winwidth = 400;
    view_->winheight = 300;
    resetcamera3d(&view_->camera);
  }
  void TearDown() override {
    isetcurrdocview(nullptr, nullptr);
    RenderDocTest::TearDown();
  }
  // Frames with the fold at each angle, so that the scene's size changes.
  void frames(std::initializer_list<float> angles) {
    zfold* f = d_->foldlist;
    addframe3d(doc_);
    for (float a : angles) {
      if (state()->pending == nullptr) state()->pending = newchange();
      addfoldchange(state()->pending, d_, f, f->angle, f->angle2, f->value3);
      f->angle = a;
      addframe3d(doc_);
    }
  }
  z3danimation* anim() { return state()->curanim; }
  zfolddesign* d_ = nullptr;
};

TEST_F(FrameFitTrack, KeyFramesAreFittedAndTheOthersFollowInTime) {
  frames({2.5f, 2.0f, 1.6f, 1.2f});  // five frames of equal length
  z3danimation* a = anim();
  ASSERT_EQ(a->framecount, 5);
  gotoframe(doc_, 3);
  zframeinfo* t = frametable(a);
  t[2].scaletofit = 1;
  t[5].scaletofit = 1;
  a->viewstate = 0;
  EXPECT_TRUE(framefittrack(doc_, view_, 1));
  EXPECT_EQ(a->viewstate, 1);
  EXPECT_EQ(currentframe(a), 3);  // the document stays where it was
  EXPECT_GT(t[2].viewangle, 0.0f);
  EXPECT_GT(t[5].viewangle, 0.0f);
  EXPECT_FLOAT_EQ(t[1].viewangle, t[2].viewangle);
  EXPECT_NEAR(t[3].viewangle, t[2].viewangle + (t[5].viewangle - t[2].viewangle) / 3, 1e-5f);
  EXPECT_NEAR(t[4].viewangle, t[2].viewangle + 2 * (t[5].viewangle - t[2].viewangle) / 3, 1e-5f);
  // Computed once: a second call leaves the track.
  EXPECT_FALSE(framefittrack(doc_, view_, 1));
  // Without a key frame there is nothing to fit.
  t[2].scaletofit = t[5].scaletofit = 0;
  a->viewstate = 0;
  EXPECT_FALSE(framefittrack(doc_, view_, 1));
  EXPECT_EQ(a->viewstate, 3);
}

TEST_F(FrameFitTrack, AViewKeptInPlaceIsFittedByMovingTheScene) {
  frames({2.5f, 1.6f, 1.2f});
  z3danimation* a = anim();
  ASSERT_EQ(a->framecount, 4);
  gotoframe(doc_, 1);
  zframeinfo* t = frametable(a);
  t[2].scaletofit = 1;
  t[4].scaletofit = 1;
  a->viewstate = 0;
  fitkeyframes(doc_, a, view_, 4);
  const z3dcamera kept = view_->camera;
  t[2].viewangle = t[4].viewangle = 0.0f;
  a->viewstate = 0;
  // The key frames' camera set, a fixed view only opens or narrows.
  zview_tag* v = view_;
  const float base = d_->facelist->facetransform.m[9];
  EXPECT_TRUE(framefittrack(doc_, v, 0));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(v->camera.eye[k], kept.eye[k], 1e-3f) << k;
    EXPECT_NEAR(v->camera.target[k], kept.target[k], 1e-3f) << k;
  }
  EXPECT_GT(t[2].viewangle, 0.0f);
  EXPECT_GT(t[4].viewangle, 0.0f);
  EXPECT_NE(d_->facelist->facetransform.m[9], base);  // the designs were moved
}

TEST_F(FrameFitTrack, GoingToAFrameFitsTheTrackFirstAndShowsTheFramesAngle) {
  frames({2.5f, 2.0f, 1.6f});
  z3danimation* a = anim();
  ASSERT_EQ(a->framecount, 4);
  zframeinfo* t = frametable(a);
  t[4].scaletofit = 1;
  a->viewstate = 0;
  gotoframe(doc_, 1);
  view_->camera.viewangle = 0.01f;
  EXPECT_EQ(igotoFrameNumber_impl(doc_, view_, 4), 2);
  EXPECT_EQ(a->viewstate, 1);
  EXPECT_EQ(currentframe(a), 4);
  EXPECT_GT(t[4].viewangle, 0.01f);
  EXPECT_FLOAT_EQ(view_->camera.viewangle, t[4].viewangle);
  // A track with nothing to fit leaves the view's angle alone.
  t[4].scaletofit = 0;
  a->viewstate = 0;
  view_->camera.viewangle = 0.3f;
  EXPECT_EQ(igotoFrameNumber_impl(doc_, view_, 2), 2);
  EXPECT_EQ(a->viewstate, 3);
  EXPECT_FLOAT_EQ(view_->camera.viewangle, 0.3f);
  EXPECT_EQ(view_->changerecording, 0);
  // A strong perspective goes back to 1 for the jump, the view's editing
  // told that the change is not one to record; the pose's shadow goes.
  const float scene[6] = {0, 0, 0, 100, 100, 100};
  std::copy(scene, scene + 6, state()->sceneextent);
  setperspective3d(doc_, &view_->camera, 1, 2.0f);
  state()->shadowgrid = new zshadowgrid;
  // The repeated jump finds the frame reached already.
  EXPECT_EQ(igotoFrameNumber_impl(doc_, view_, 3), 1);
  float strength = 0.0f;
  EXPECT_TRUE(getperspective3d(doc_, &view_->camera, &strength));
  EXPECT_NEAR(strength, 1.0f, 1e-3f);
  EXPECT_EQ(view_->changerecording, -1);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  EXPECT_EQ(currentframe(a), 3);
}

TEST_F(FrameFitTrack, EveryFrameButTheLastIsVisitedAndTheWalkEndsAtTheFirst) {
  EXPECT_FALSE(framefittrack(doc_, view_, 1));  // no animation
  frames({2.5f, 2.0f, 1.5f});
  std::vector<int> seen;
  std::vector<float> angles;
  visitframes(doc_, [&](zdoc_tag*, int k) {
    seen.push_back(k);
    angles.push_back(d_->foldlist->angle);
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_FLOAT_EQ(angles[1], 2.5f);
  EXPECT_EQ(currentframe(anim()), 1);
}

TEST_F(FrameFitTrack, BendEntriesAreAppended) {
  EXPECT_EQ(addbendentry(d_, d_->facelist, nullptr), nullptr);
  ASSERT_NE(addbendentry(d_, d_->facelist, &state()->bendselection), nullptr);
  z3dstate::zbendsel* e = addbendentry(d_, d_->facelist->next, &state()->bendselection);
  EXPECT_EQ(e, &state()->bendselection.back());
  ASSERT_EQ(state()->bendselection.size(), 2u);
  EXPECT_EQ(state()->bendselection[1].face, d_->facelist->next);
  EXPECT_EQ(state()->bendselection[1].design, d_);
}

}  // namespace
