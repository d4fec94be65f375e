// A frame fitted by moving the scene under a camera that stays, and the
// folded picture drawn as wire frames from the document's own view.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "3d/render/glcontext.h"
#include "3d/render/scenefit.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/foldsave.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/sectionpath.h"
#include "korvid/context.h"
#include "tests/facility.h"

namespace {

class SceneFit : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    setcurdoc(doc_);
    setcurview(view_);
  }
  void TearDown() override {
    setcurview(nullptr);
    RenderDocTest::TearDown();
  }
  // The camera looking at the origin from its angles, far off to one side
  // of where the carton stands.
  void aim(int perspective) {
    z3dcamera& c = view_->camera;
    c.perspective = static_cast<int16_t>(perspective);
    c.distance = 900;
    c.azimuth = 0.6f;
    c.elevation = 0.4f;
    for (float& t : c.target) t = 0;
    placeeye(&c);
    setviewmatrix(&c);
  }
  void centre(float out[3]) {
    float box[6];
    ASSERT_TRUE(designsextent3d(doc_, box));
    for (int k = 0; k < 3; ++k) out[k] = (box[k] + box[k + 3]) / 2;
  }
};

TEST_F(SceneFit, TheSceneComesToTheTargetAndFillsTheView) {
  for (int perspective : {1, 0}) {
    SCOPED_TRACE(perspective);
    state()->designlist = nullptr;
    zfolddesign* d = carton();
    for (int k = 0; k < 3; ++k) d->facelist->facetransform.m[9 + k] += 400.0f;
    aim(perspective);
    z3dcamera& c = view_->camera;
    const z3dcamera before = c;
    state()->bbox[0] = 0, state()->bbox[1] = 0, state()->bbox[2] = 0;
    state()->bbox[3] = 10, state()->bbox[4] = 10, state()->bbox[5] = 10;
    state()->bboxpending = 1;
    fitframebymovingscene(doc_, &c, false);
    // The camera stands where it stood; only its opening changed.
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(c.eye[k], before.eye[k]);
      EXPECT_EQ(c.target[k], before.target[k]);
    }
    EXPECT_EQ(c.distance, before.distance);
    zsize_tag e;
    float nearest = 0;
    ASSERT_TRUE(viewextent3d(doc_, &c, 3, &e, &nearest));
    const double w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    EXPECT_NEAR((e.xmin + e.xmax) / 2, 0.0, 0.01 * w);
    EXPECT_NEAR((e.ymin + e.ymax) / 2, 0.0, 0.01 * h);
    // The larger share of the view the scene takes is 100 / 100.6.
    const double t = std::tan(c.viewangle / 2.0);
    const double o = h / (c.distance * 2 * t), r = w / (c.distance * 2 * t) * 600 / 800;
    EXPECT_NEAR(std::fmax(o, r), 1 / 1.006, 0.01);
    // Centred first, then moved onto the target: the box goes along with
    // the second move only, which is where the scene's middle now stands.
    float now[3];
    centre(now);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(state()->bbox[k], now[k], 0.5f) << k;
    EXPECT_EQ(state()->bboxpending, 0);
    freedesignlist(&state()->designlist, 0);
  }
  clearmsg();
}

TEST_F(SceneFit, TheMoveIsHandedToTheCurrentAnimation) {
  carton();
  aim(1);
  z3danimation* a = newanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  state()->curanim = a;
  a->curoffset[0] = 1.0f;
  fitframebymovingscene(doc_, &view_->camera, false);
  float now[3];
  centre(now);
  EXPECT_NEAR(a->curoffset[0], 1.0f + now[0], 0.5f);
  EXPECT_NEAR(a->curoffset[2], now[2], 0.5f);
}

TEST_F(SceneFit, AnEmptySceneLeavesEverythingAlone) {
  aim(1);
  const z3dcamera before = view_->camera;
  fitframebymovingscene(doc_, &view_->camera, true);
  EXPECT_EQ(view_->camera.viewangle, before.viewangle);
  fitframebymovingscene(nullptr, &view_->camera, true);
  EXPECT_EQ(foldedimage3d(nullptr, view_, true, true), nullptr);
}

TEST_F(SceneFit, TheFoldedPictureIsAWireFrameOfTheKeptView) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  definevarbyname(doc_, "FOLD.");
  setrealvarbyname(doc_, "FOLD.VANGLE", 40);
  setrealvarbyname(doc_, "FOLD.VELEV", 25);
  // A preview kept from before goes.
  ASSERT_TRUE(makefoldedpicture(doc_, view_));
  ASSERT_NE(findsubsection(doc_->rootsection, "FOLDED"), nullptr);
  clearmsg();
  zimageitem* im = foldedimage3d(doc_, view_, true, true);
  ASSERT_NE(im, nullptr);
  // Within 1000 pixels together, the longer side at most 800.
  EXPECT_LE(im->width + im->height, 1000);
  EXPECT_LE(std::max(im->width, im->height), 800);
  EXPECT_GT(inked(im), 0.001);
  EXPECT_EQ(state()->viewmode, 2);
  EXPECT_EQ(state()->alternateedges, 1);
  // The view keeps the camera read from the document, fitted.
  EXPECT_NEAR(view_->camera.azimuth, 40 * 0.01745329f, 1e-5);
  EXPECT_EQ(view_->winwidth, 1000);
  EXPECT_EQ(findsubsection(doc_->rootsection, "FOLDED"), nullptr);
  destroyimageitem(&im);
  EXPECT_EQ(foldedimage3d(doc_, view_, false, true), nullptr);
  clearmsg();
}

}  // namespace
