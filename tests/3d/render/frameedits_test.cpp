// Editing animation frames: folding the edits since a frame into it or into
// a range, moving a frame, titles, per-frame fits, the start of a play with
// its shadow switch, and the interpolation between frames.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/animtimeline.h"
#include "3d/render/camera.h"
#include "3d/render/dims3d.h"
#include "3d/render/drawdesigns.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;

class FrameEdits : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    d_ = tube({100, 100}, 50, kPi);
    f_ = d_->foldlist;
    isetcurrdocview(doc_, view_);
  }
  void TearDown() override {
    isetcurrdocview(nullptr, nullptr);
    RenderDocTest::TearDown();
  }
  // The fold is edited to the angle, the edit pending as the renderer
  // records it.
  void edit(float angle) {
    if (state()->pending == nullptr) state()->pending = newchange();
    bool known = false;
    for (z3dchangefold* e = state()->pending->folds; e != nullptr; e = e->next) known |= e->fold == f_;
    if (!known) addfoldchange(state()->pending, d_, f_, f_->angle, f_->angle2, f_->value3);
    f_->angle = angle;
  }
  // Frames with the fold at each angle; the document ends at the last.
  void frames(std::initializer_list<float> angles) {
    addframe3d(doc_);
    for (float a : angles) {
      edit(a);
      addframe3d(doc_);
    }
  }
  z3danimation* anim() { return state()->curanim; }
  float angleatframe(int k) {
    gotoframe(doc_, k);
    return f_->angle;
  }
  zfolddesign* d_ = nullptr;
  zfold* f_ = nullptr;
};

TEST_F(FrameEdits, UpdatingAFrameTakesTheEditsIntoIt) {
  frames({2.0f, 1.0f});
  ASSERT_EQ(anim()->framecount, 3);
  gotoframe(doc_, 2);
  edit(1.5f);
  iupdateFrame_impl();
  EXPECT_EQ(anim()->framecount, 3);
  EXPECT_EQ(state()->pending, nullptr);
  EXPECT_NEAR(angleatframe(1), kPi, 1e-5);
  EXPECT_NEAR(angleatframe(2), 1.5f, 1e-5);
  EXPECT_NEAR(angleatframe(3), 1.0f, 1e-5);
  // Without edits nothing happens.
  iupdateFrame_impl();
  EXPECT_EQ(anim()->framecount, 3);
}

TEST_F(FrameEdits, UpdatingARangeHoldsTheEditAcrossItAndNotBeyond) {
  frames({3.0f, 2.5f, 2.0f, 1.5f});
  ASSERT_EQ(anim()->framecount, 5);
  gotoframe(doc_, 3);
  edit(0.5f);
  iUpdateFrameRange_impl(2, 4);
  EXPECT_EQ(state()->pending, nullptr);
  const float want[] = {kPi, 0.5f, 0.5f, 0.5f, 1.5f};
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(angleatframe(k), want[k - 1], 1e-5) << k;
  // A range past both ends takes the whole animation.
  gotoframe(doc_, 3);
  edit(0.25f);
  iUpdateFrameRange_impl(-2147483647 - 1, 2147483647);
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(angleatframe(k), 0.25f, 1e-5) << k;
  // No pending edit: nothing.
  gotoframe(doc_, 3);
  iUpdateFrameRange_impl(1, 5);
  EXPECT_NEAR(angleatframe(1), 0.25f, 1e-5);
}

TEST_F(FrameEdits, AMoveOverARangeGoesOnTopOfEachFramesPlace) {
  frames({3.0f, 2.5f, 2.0f, 1.5f});
  gotoframe(doc_, 3);
  auto pose = [&]() -> zmatrix3d& { return d_->basefacep != nullptr ? d_->basefacep->facetransform : d_->transform; };
  const zmatrix3d at3 = pose();
  // The design is lifted by 7 at frame 3, the edit pending.
  if (state()->pending == nullptr) state()->pending = newchange();
  adddesignchange(state()->pending, d_);
  pose().m[11] += 7.0f;
  iUpdateFrameRange_impl(2, 4);
  const float want[] = {0, 7, 7, 7, 0};
  for (int k = 1; k <= 5; ++k) {
    gotoframe(doc_, k);
    EXPECT_NEAR(pose().m[11] - at3.m[11], want[k - 1], 1e-4) << k;
  }
}

TEST_F(FrameEdits, ShufflingSwapsTheFramesTitlesAndOneFrameStays) {
  EXPECT_EQ(iShuffleFrame_impl(doc_, 1), 0);  // no animation
  addframe3d(doc_);
  EXPECT_EQ(iShuffleFrame_impl(doc_, 1), 0);  // one frame
  edit(2.0f);
  addframe3d(doc_);
  edit(1.0f);
  addframe3d(doc_);
  ASSERT_EQ(iSetFrameTitle_impl(doc_, 2, "two"), 1);
  ASSERT_EQ(iSetFrameTitle_impl(doc_, 3, "three"), 1);
  ASSERT_EQ(currentframe(anim()), 3);
  // An edit not taken into a frame is given up by the move.
  edit(0.5f);
  ASSERT_EQ(iShuffleFrame_impl(doc_, 1), 1);
  EXPECT_EQ(state()->pending, nullptr);
  char title[260];
  iGetFrameTitle_impl(doc_, 2, title);
  EXPECT_STREQ(title, "three");
  iGetFrameTitle_impl(doc_, 3, title);
  EXPECT_STREQ(title, "two");
  EXPECT_EQ(anim()->framecount, 3);
  // The current frame moved one place back: its pose comes second now.
  EXPECT_EQ(currentframe(anim()), 2);
  EXPECT_NEAR(f_->angle, 1.0f, 1e-5);
  EXPECT_NEAR(angleatframe(3), 2.0f, 1e-5);
  EXPECT_NEAR(angleatframe(1), kPi, 1e-5);
  EXPECT_NEAR(angleatframe(2), 1.0f, 1e-5);
  // And back.
  ASSERT_EQ(iShuffleFrame_impl(doc_, 0), 1);
  EXPECT_NEAR(angleatframe(3), 1.0f, 1e-5);
  EXPECT_NEAR(angleatframe(2), 2.0f, 1e-5);
}

TEST_F(FrameEdits, TitlesAndFitsMakeTheTable) {
  EXPECT_EQ(iSetFrameTitle_impl(doc_, 1, "x"), 0);
  frames({2.0f});
  ASSERT_EQ(anim()->frametable, nullptr);
  EXPECT_EQ(isetFrameScaleToFit_impl(doc_, view_, 2, 0), 1);
  ASSERT_NE(anim()->frametable, nullptr);
  EXPECT_EQ(igetFrameScaleToFit_impl(doc_, 2), 0);
  EXPECT_EQ(anim()->viewstate, 3);  // no frame asks for a fit
  EXPECT_EQ(isetFrameScaleToFit_impl(doc_, view_, 9, 1), 0);
  const std::string longtitle(400, 'a');
  ASSERT_EQ(iSetFrameTitle_impl(doc_, 1, longtitle.c_str()), 1);
  char title[260];
  EXPECT_EQ(iGetFrameTitle_impl(doc_, 1, title), 259);
  // A fit marks the frame and sets the view's zoom from it.
  view_->winwidth = 400;
  view_->winheight = 300;
  resetcamera3d(&view_->camera);
  ASSERT_EQ(isetFrameScaleToFit_impl(doc_, view_, 1, 1), 1);
  EXPECT_EQ(igetFrameScaleToFit_impl(doc_, 1), 1);
  EXPECT_EQ(anim()->viewstate, 1);
  EXPECT_GT(anim()->frametable[1].viewangle, 0.0f);
  EXPECT_FLOAT_EQ(view_->camera.viewangle, anim()->frametable[1].viewangle);
  EXPECT_FLOAT_EQ(anim()->frametable[2].viewangle, anim()->frametable[1].viewangle);
}

TEST_F(FrameEdits, DroppingAFrameFitMovesTheWholeSceneBack) {
  frames({2.0f});
  z3danimation* a = anim();
  ASSERT_NE(a, nullptr);
  // The fits had moved the scene by (5, 0, -2).
  const float o[3] = {5, 0, -2};
  for (int k = 0; k < 3; ++k) a->curoffset[k] = o[k];
  z3ddim* dim = new z3ddim;
  dim->start[0] = 10;
  state()->dims3d.push_back(dim);
  const float box[6] = {0, 0, 0, 100, 100, 50};
  std::memcpy(state()->bbox, box, sizeof box);
  float before[6], after[6];
  ASSERT_TRUE(designsextent3d(doc_, before));
  ASSERT_EQ(isetFrameScaleToFit_impl(doc_, view_, 1, 0), 1);
  ASSERT_TRUE(designsextent3d(doc_, after));
  EXPECT_NEAR(after[0], before[0] - 5, 1e-3);
  EXPECT_NEAR(after[5], before[5] + 2, 1e-3);
  EXPECT_NEAR(dim->start[0], 5.0f, 1e-4);
  EXPECT_NEAR(state()->bbox[0], -5.0f, 1e-4);
  EXPECT_NEAR(state()->bbox[5], 52.0f, 1e-4);
  for (const float v : a->curoffset) EXPECT_EQ(v, 0.0f);
  state()->dims3d.clear();
  delete dim;
}

TEST_F(FrameEdits, AFitTranslationFadesOutTowardsTheNextFrameMarkedForFitting) {
  frames({2.0f, 1.5f, 1.0f});
  gotoframe(doc_, 1);
  z3danimation* a = anim();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(currentframe(a), 1);
  std::vector<z3dchange*> run;
  for (z3dchange* r = a->ahead; r != nullptr; r = r->next) run.push_back(r);
  ASSERT_EQ(run.size(), 3u);
  const float durations[] = {1, 2, 3};
  for (size_t k = 0; k < run.size(); ++k) run[k]->duration = durations[k];
  auto offsets = [&] {
    std::vector<float> x;
    for (z3dchange* r : run) x.push_back(r->frameoffset[0]);
    return x;
  };
  auto clear = [&] {
    for (z3dchange* r : run) std::fill(r->frameoffset, r->frameoffset + 3, 0.0f);
  };
  const float t[3] = {6, 0, -12};
  // No frame asks for a fit: every frame after this one takes it all.
  spreadframeoffset(a, t, true);
  EXPECT_EQ(offsets(), (std::vector<float>{6, 6, 6}));
  EXPECT_FLOAT_EQ(run[2]->frameoffset[2], -12.0f);
  // Frame 4 fits: 6 seconds to it, 5 and 3 of them still to come after
  // frames 2 and 3, nothing left at frame 4.
  clear();
  frametable(a)[4].scaletofit = 1;
  spreadframeoffset(a, t, true);
  const std::vector<float> faded = offsets();
  EXPECT_FLOAT_EQ(faded[0], 5.0f);
  EXPECT_FLOAT_EQ(faded[1], 3.0f);
  EXPECT_FLOAT_EQ(faded[2], 0.0f);
  EXPECT_FLOAT_EQ(run[0]->frameoffset[2], -10.0f);
  // Frame 2 itself fits: nothing before it to take a share.
  clear();
  frametable(a)[2].scaletofit = 1;
  spreadframeoffset(a, t, true);
  EXPECT_EQ(offsets(), (std::vector<float>{0, 0, 0}));
  // Going backwards from the first frame there is no run; a translation
  // that is no number changes nothing.
  spreadframeoffset(a, t, false);
  const float bad[3] = {NAN, 0, 0};
  frametable(a)[2].scaletofit = 0;
  frametable(a)[4].scaletofit = 0;
  spreadframeoffset(a, bad, true);
  EXPECT_EQ(offsets(), (std::vector<float>{0, 0, 0}));
  EXPECT_FLOAT_EQ(a->curoffset[0], 0.0f);
}

TEST_F(FrameEdits, PlayGoesToItsStartAndTheShadowSwitchEndsIt) {
  EXPECT_EQ(iSetShowShadows_impl(doc_, 0), 0);  // no animation
  EXPECT_EQ(state()->playnoshadow, 0);
  frames({2.0f, 1.0f});
  startanimplay(doc_, view_, 300, 200, 1, 0, 1, 3);
  EXPECT_EQ(currentframe(anim()), 1);
  EXPECT_NEAR(f_->angle, kPi, 1e-5);
  EXPECT_EQ(state()->playfrom, 1);
  EXPECT_EQ(state()->playframe, 1);
  EXPECT_EQ(state()->playto, 3);
  EXPECT_EQ(state()->playing, 1);
  EXPECT_EQ(state()->playnoshadow, 1);
  EXPECT_EQ(state()->playfixedsize, 1);
  EXPECT_EQ(state()->playtime, 0);
  EXPECT_EQ(view_->winwidth, 300);
  EXPECT_EQ(view_->winheight, 200);
  EXPECT_EQ(iSetShowShadows_impl(doc_, 1), 1);
  EXPECT_EQ(state()->playing, 0);
  EXPECT_EQ(state()->playnoshadow, 0);
  EXPECT_EQ(state()->playfixedsize, 0);
}

TEST_F(FrameEdits, FoldAnglesPassFlatWhenTheirSignChanges) {
  struct row {
    float from, to, fraction, want;
  };
  const row table[] = {
      {170 * kDeg, -170 * kDeg, 0.5f, kPi},
      {170 * kDeg, -170 * kDeg, 0.25f, 175 * kDeg},
      {-170 * kDeg, 170 * kDeg, 0.75f, 175 * kDeg},
      {90 * kDeg, 30 * kDeg, 0.5f, 60 * kDeg},
  };
  for (const row& r : table) {
    z3dchange* a = newchange();
    z3dchange* b = newchange();
    addfoldchange(a, d_, f_, r.from, 0.0f, 0.0f);
    addfoldchange(b, d_, f_, r.to, 2.0f, 4.0f);
    interpolateframe3d(doc_, a, b, r.fraction);
    EXPECT_NEAR(f_->angle, r.want, 1e-4) << r.from << " " << r.to;
    EXPECT_NEAR(f_->angle2, 2.0f * r.fraction, 1e-5);
    freechange(&a);
    freechange(&b);
  }
}

TEST_F(FrameEdits, DesignsTurnAboutTheirAxisBetweenFrames) {
  z3dchange* a = newchange();
  z3dchange* b = newchange();
  z3dchangedesign* ea = adddesignchange(a, d_);
  z3dchangedesign* eb = adddesignchange(b, d_);
  ea->placement = kIdentity3d;
  // A half turn about z and a move of 100 along x.
  eb->placement = {{-1, 0, 0, 0, -1, 0, 0, 0, 1, 100, 0, 0}};
  interpolateframe3d(doc_, a, b, 0.5f);
  const zmatrix3d& m = d_->basefacep != nullptr ? d_->basefacep->facetransform : d_->transform;
  // A quarter of the way round, halfway along, still a rotation.
  EXPECT_NEAR(std::fabs(m.m[0]), 0.0f, 1e-4);
  EXPECT_NEAR(std::fabs(m.m[1]), 1.0f, 1e-4);
  EXPECT_NEAR(m.m[9], 50.0f, 1e-3);
  EXPECT_NEAR(m.m[8], 1.0f, 1e-5);
  freechange(&a);
  freechange(&b);
}

TEST_F(FrameEdits, ATurningDesignsReferencePointRunsStraight) {
  z3dchange* a = newchange();
  z3dchange* b = newchange();
  z3dchangedesign* ea = adddesignchange(a, d_);
  z3dchangedesign* eb = adddesignchange(b, d_);
  ea->placement = kIdentity3d;
  eb->placement = {{-1, 0, 0, 0, -1, 0, 0, 0, 1, 100, 0, 0}};
  // The point 10 along the design's x, seen in both frames.
  const float ra[3] = {10, 0, 0}, rb[3] = {90, 0, 0};
  std::memcpy(ea->refpoint, ra, sizeof ra);
  std::memcpy(eb->refpoint, rb, sizeof rb);
  interpolateframe3d(doc_, a, b, 0.5f);
  const zmatrix3d& m = d_->basefacep != nullptr ? d_->basefacep->facetransform : d_->transform;
  // Halfway the point stands halfway, the design a quarter turn round it.
  EXPECT_NEAR(m.m[0] * 10 + m.m[9], 50.0f, 1e-3);
  EXPECT_NEAR(m.m[1] * 10 + m.m[10], 0.0f, 1e-3);
  EXPECT_NEAR(std::fabs(m.m[10]), 10.0f, 1e-3);
  // Reference points of different points of the design: the origin runs
  // straight instead.
  eb->refpoint[0] = 0;
  interpolateframe3d(doc_, a, b, 0.5f);
  EXPECT_NEAR(m.m[9], 50.0f, 1e-3);
  EXPECT_NEAR(m.m[10], 0.0f, 1e-3);
  freechange(&a);
  freechange(&b);
}

// Random placements and angles: the interpolation stays finite and keeps
// placements rotations.
TEST_F(FrameEdits, RandomFramesInterpolateToFiniteRotations) {
  std::mt19937 rng(207);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int n = 0; n < 200; ++n) {
    z3dchange* a = newchange();
    z3dchange* b = newchange();
    z3dchangedesign* ea = adddesignchange(a, d_);
    z3dchangedesign* eb = adddesignchange(b, d_);
    for (z3dchangedesign* e : {ea, eb}) {
      // A rotation from a random unit quaternion and a random move.
      float q[4] = {u(rng), u(rng), u(rng), u(rng)};
      const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) + 1e-6f;
      for (float& v : q) v /= l;
      const float w = q[0], x = q[1], y = q[2], z = q[3];
      const float r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),
                          2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
                          2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y)};
      for (int i = 0; i < 9; ++i) e->placement.m[i] = r[i];
      for (int i = 9; i < 12; ++i) e->placement.m[i] = u(rng) * 1000.0f;
    }
    addfoldchange(a, d_, f_, u(rng) * kPi, 0, 0);
    addfoldchange(b, d_, f_, u(rng) * kPi, 0, 0);
    interpolateframe3d(doc_, a, b, (u(rng) + 1.0f) / 2.0f);
    const zmatrix3d& m = d_->basefacep != nullptr ? d_->basefacep->facetransform : d_->transform;
    for (float v : m.m) ASSERT_TRUE(std::isfinite(v));
    const float det = m.m[0] * (m.m[4] * m.m[8] - m.m[5] * m.m[7]) - m.m[3] * (m.m[1] * m.m[8] - m.m[2] * m.m[7]) +
                      m.m[6] * (m.m[1] * m.m[5] - m.m[2] * m.m[4]);
    EXPECT_NEAR(det, 1.0f, 1e-3);
    EXPECT_GT(f_->angle, -kPi - 1e-5f);
    EXPECT_LE(f_->angle, kPi + 1e-5f);
    freechange(&a);
    freechange(&b);
  }
}

}  // namespace
