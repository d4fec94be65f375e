// The animation timeline: adding frames, positioning by time with and
// without a view, reversing, the frame queries, and the release of the
// animation context while a frame is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../renderfixture.h"
#include "3d/render/animtimeline.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/playrec.h"
#include "tests/facility.h"

namespace {

constexpr float kPi = 3.14159265f;

class Timeline : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    d_ = tube({100, 100}, 50, kPi);
    f_ = d_->foldlist;
  }
  // A frame in which the fold reaches the angle: the pending edit holds
  // the angle before, as every record leads back.
  int frameat(float angle) {
    z3dchange* r = newchange();
    addfoldchange(r, d_, f_, f_->angle, f_->angle2, f_->value3);
    f_->angle = angle;
    state()->pending = r;
    return addframe3d(doc_);
  }
  z3danimation* anim() { return state()->curanim; }
  zfolddesign* d_ = nullptr;
  zfold* f_ = nullptr;
};

TEST_F(Timeline, FramesAddUpAndTheFirstIsTheStart) {
  EXPECT_EQ(iGetAnimationDuration_impl(doc_), 0.0f);
  EXPECT_EQ(addframe3d(doc_), 2);
  ASSERT_NE(anim(), nullptr);
  EXPECT_EQ(anim()->framecount, 1);
  EXPECT_EQ(anim()->behind, nullptr);
  EXPECT_EQ(addframe3d(doc_), 0);  // no edits: an empty frame
  ASSERT_NE(anim()->behind, nullptr);
  EXPECT_EQ(anim()->behind->duration, 3.0f);
  EXPECT_EQ(frameat(2.0f), 1);
  EXPECT_EQ(anim()->framecount, 3);
  EXPECT_EQ(state()->pending, nullptr);
  frameat(1.0f);
  anim()->behind->duration = 1.5f;
  EXPECT_FLOAT_EQ(iGetAnimationDuration_impl(doc_), 7.5f);
  EXPECT_EQ(addframe3d(nullptr), -1);
}

TEST_F(Timeline, PositioningByTimeStopsInsideAFrameWithoutAView) {
  addframe3d(doc_);
  frameat(2.0f);
  frameat(1.0f);
  ASSERT_EQ(gotoframe(doc_, 1), 2);
  EXPECT_NEAR(f_->angle, kPi, 1e-6);
  // 4 seconds on frames of 3: the first frame is completed and the play
  // stops a third into the second.
  // A step moves the designs: the floor shadow they cast goes.
  state()->shadowgrid = new zshadowgrid;
  iGotoAnimationTime_impl(doc_, nullptr, 4.0f);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  EXPECT_EQ(currentframe(anim()), 2);
  EXPECT_NEAR(f_->angle, 2.0f - 1.0f / 3, 1e-4);
  // With a view the call ends as the first frame is completed.
  ASSERT_EQ(gotoframe(doc_, 1), 2);
  EXPECT_NEAR(f_->angle, kPi, 1e-5);
  zplayrec play;
  play.view = view_;
  iGotoAnimationTime_impl(doc_, &play, 4.0f);
  EXPECT_EQ(play.frameindex, 1);
  EXPECT_NEAR(f_->angle, 2.0f, 1e-5);
  endplay3d(&play);
  // Past the end: the last frame, and a time that is not a number does
  // nothing.
  iGotoAnimationTime_impl(doc_, nullptr, 100.0f);
  EXPECT_EQ(currentframe(anim()), 3);
  EXPECT_NEAR(f_->angle, 1.0f, 1e-5);
  iGotoAnimationTime_impl(doc_, nullptr, std::nanf(""));
  EXPECT_EQ(currentframe(anim()), 3);
  // An earlier time is reached from the start.
  iGotoAnimationTime_impl(doc_, nullptr, 1.5f);
  EXPECT_EQ(currentframe(anim()), 1);
  EXPECT_NEAR(f_->angle, kPi + (2.0f - kPi) * 0.5f, 1e-4);
}

TEST_F(Timeline, ReversingSwapsTheFramesAndTheirTitles) {
  addframe3d(doc_);
  for (float a : {2.5f, 2.0f, 1.5f}) frameat(a);
  ASSERT_EQ(anim()->framecount, 4);
  zframeinfo* t = frametable(anim());
  for (int k = 1; k <= 4; ++k) t[k].title = strdup(std::to_string(k).c_str());
  t[2].scaletofit = 1;
  EXPECT_EQ(iReverseAnimation_impl(doc_), 1);
  char title[300];
  const char* want[] = {"", "4", "3", "2", "1"};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(iGetFrameTitle_impl(doc_, k, title), 1);
    EXPECT_STREQ(title, want[k]);
  }
  EXPECT_EQ(igetFrameScaleToFit_impl(doc_, 3), 1);
  EXPECT_EQ(igetFrameScaleToFit_impl(doc_, 2), 0);
  // Frames out of range answer nothing.
  EXPECT_EQ(iGetFrameTitle_impl(doc_, 9, title), 0);
  EXPECT_STREQ(title, "");
  EXPECT_EQ(igetFrameScaleToFit_impl(doc_, -1), 0);
  // The present state was frame 4: it is frame 1 of the reversed play.
  EXPECT_EQ(currentframe(anim()), 1);
  // A title longer than the buffer the callers give is cut.
  std::free(t[1].title);
  t[1].title = strdup(std::string(1000, 'x').c_str());
  EXPECT_EQ(iGetFrameTitle_impl(doc_, 1, title), 259);
  EXPECT_EQ(std::strlen(title), 259u);
}

TEST_F(Timeline, CurveFolds) {
  EXPECT_EQ(iHasCurveFolds_impl(doc_), 0);
  EXPECT_EQ(iHasAnimatedCurveFolds_impl(doc_), 0);
  f_->kind = 2;
  EXPECT_EQ(iHasCurveFolds_impl(doc_), 1);
  addframe3d(doc_);
  frameat(2.0f);
  EXPECT_EQ(iHasAnimatedCurveFolds_impl(doc_), 1);
  // A broken fold moves nothing; a design hidden throughout shows nothing,
  // but one that a frame shows again does.
  f_->excluded = 1;
  EXPECT_EQ(iHasAnimatedCurveFolds_impl(doc_), 0);
  f_->excluded = 0;
  d_->invisible = 1;
  EXPECT_EQ(iHasAnimatedCurveFolds_impl(doc_), 0);
  adddesignchange(anim()->behind, d_)->invisible = 0;
  EXPECT_EQ(iHasAnimatedCurveFolds_impl(doc_), 1);
  d_->invisible = 0;
  f_->kind = 0;
  EXPECT_EQ(iHasAnimatedCurveFolds_impl(doc_), 0);
}

TEST(AnimationContext, ReleaseAskedForDuringAFrameIsDoneAfterIt) {
  zglrenderstate& r = renderstate();
  r.animationcontext = 1;
  r.stampnext = 1;
  r.drawing = 1;
  // Asked for while the frame is drawn: no wait, the release is noted.
  EXPECT_EQ(iremoveAnimationContext_impl(nullptr), 0);
  EXPECT_EQ(r.contextreleasepending, 1);
  EXPECT_EQ(r.animationcontext, 1);
  r.drawing = 0;
  finishpendingcontextrelease();
  EXPECT_EQ(r.contextreleasepending, 0);
  EXPECT_EQ(r.animationcontext, 0);
  EXPECT_EQ(r.stampnext, 0);
  EXPECT_EQ(r.animationbusy, 0);
  // Nothing pending: nothing more happens.
  r.animationcontext = 1;
  finishpendingcontextrelease();
  EXPECT_EQ(r.animationcontext, 1);
  EXPECT_EQ(iremoveAnimationContext_impl(nullptr), 1);
  EXPECT_EQ(r.animationcontext, 0);
}

TEST_F(Timeline, TheStillDesignIsTheOneNoFrameTurns) {
  zfolddesign* small = tube({20, 20}, 10, kPi);
  z3danimation* a = newanimation(doc_, 0);
  state()->curanim = a;
  // Frame 1 (behind) has the small design 5 back; frame 3 turns the large
  // one and moves the small one 10 on; frame 4 changes nothing.
  z3dchange* back = newchange();
  adddesignchange(back, small)->placement.m[9] -= 5.0f;
  z3dchange* on = newchange();
  zmatrix3d& turned = adddesignchange(on, d_)->placement;
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  const float x[3] = {turned.m[0], turned.m[1], turned.m[2]}, y[3] = {turned.m[3], turned.m[4], turned.m[5]};
  for (int i = 0; i < 3; ++i) {
    turned.m[i] = c * x[i] + s * y[i];
    turned.m[3 + i] = -s * x[i] + c * y[i];
  }
  adddesignchange(on, small)->placement.m[9] += 10.0f;
  z3dchange* still = newchange();
  on->next = still;
  a->behind = back;
  a->ahead = on;
  a->framecount = 4;
  // The large design wins on size alone; once a frame turns it, the small
  // one that only slides is the still design, and the offsets follow it.
  EXPECT_EQ(choosestilldesign(doc_, a), small);
  const float want[][3] = {{0, 0, 0}, {15, 0, 0}, {15, 0, 0}};
  const z3dchange* rec[] = {back, on, still};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rec[k]->frameoffset[i], want[k][i], 1e-3) << k << " " << i;
  EXPECT_NEAR(a->curoffset[0], 5.0f, 1e-3);
  EXPECT_NEAR(a->curoffset[1], 0.0f, 1e-3);
  auto clear = [](z3dchange* r) {
    while (z3dchangedesign* e = r->designs) {
      r->designs = e->next;
      releasechangedesign(&e);
    }
  };
  clear(on);
  z3dchangedesign* e = adddesignchange(on, small);
  e->placement.m[10] += 1.0f;
  EXPECT_EQ(choosestilldesign(doc_, a), d_);
  // No turn anywhere and equal sizes: the first design.
  zfolddesign* twin = tube({100, 100}, 50, kPi);
  (void)twin;
  clear(on);
  EXPECT_EQ(choosestilldesign(doc_, a), d_);
  EXPECT_EQ(choosestilldesign(doc_, nullptr), nullptr);
}

TEST_F(Timeline, AFrameEndsAPendingRelease) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  zglrenderstate& r = renderstate();
  r.contextreleasepending = 1;
  r.animationcontext = 1;
  zimageitem* im = offscreen3dimage(doc_, view_, 200, 150, nullptr, kRenderImage);
  destroyimageitem(&im);
  EXPECT_EQ(r.contextreleasepending, 0);
  EXPECT_EQ(r.animationcontext, 0);
  EXPECT_EQ(r.drawing, 0);
}

}  // namespace
