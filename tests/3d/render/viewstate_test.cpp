// The view kept in variables, the lights and the view turns of a 3D view.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "3d/render/lights.h"
#include "3d/render/viewturn.h"
#include "3d/render/viewvars.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/monoclock.h"

namespace {

constexpr float kDeg = 0.01745329f;

class ViewState : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    setcurview(view_);
    resetcamera3d(&view_->camera);
    view_->winwidth = 400;
    view_->winheight = 300;
    view_->camera.words[0] = 400;
    view_->camera.words[1] = 300;
  }
  void TearDown() override {
    setcurview(nullptr);
    qb::clearmonotonicms();
    RenderDocTest::TearDown();
  }
  void set(const char* name, float v) {
    definevarbyname(doc_, "FOLD.");
    setrealvarbyname(doc_, name, v);
  }
  // A second document whose variables a flat design would carry.
  zdoc_tag* flatdoc() {
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat_);
    newfolddocument(flat_, false);
    definevarbyname(flat_, "FOLDA.");
    return flat_;
  }
  ~ViewState() override {
    if (flat_ != nullptr) {
      freedoc(flat_);
      std::free(flat_);
    }
  }
  zdoc_tag* flat_ = nullptr;
};

TEST_F(ViewState, FieldOfViewIsClampedAndTheSettingsReaderSkipsWildValues) {
  struct row {
    float degrees;
    float view, settings;  // expected radians (settings: -1 keeps the default)
  } rows[] = {{60, 0.82f, 0.82f}, {10, 0.4f, 0.4f}, {0, 0.4f, -1}, {170, 0.82f, -1}};
  for (const row& r : rows) {
    set("FOLD.VANGLE", 45);
    set("FOLD.FOVIEW", r.degrees);
    z3dcamera c;
    ASSERT_EQ(readview3d(doc_, doc_, &c), 1);
    EXPECT_NEAR(c.viewangle, r.view, 1e-6) << r.degrees;
    ASSERT_EQ(readviewsettings3d(doc_, doc_, &c), 1);
    EXPECT_NEAR(c.viewangle, r.settings < 0 ? kDefaultViewAngle : r.settings, 1e-6) << r.degrees;
    EXPECT_NEAR(c.azimuth, 45 * kDeg, 1e-6);
  }
  deletevarbyname(doc_, "FOLD.VANGLE");
  z3dcamera c;
  EXPECT_EQ(readview3d(doc_, doc_, &c), 0);
  EXPECT_EQ(readview3d(nullptr, doc_, &c), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(ViewState, PerspectiveGraphAndPrefixRules) {
  set("FOLD.VANGLE", 30);
  set("FOLD.PDIST", 0);
  set("FOLD.GRAPH", 2);
  z3dcamera c;
  ASSERT_EQ(readviewsettings3d(doc_, doc_, &c), 1);
  EXPECT_EQ(c.perspective, 0);
  EXPECT_EQ(state()->graphflag, 1);
  deletevarbyname(doc_, "FOLD.PDIST");
  ASSERT_EQ(readviewsettings3d(doc_, doc_, &c), 1);
  EXPECT_EQ(c.perspective, 1);

  // A flat design's variables never bring box, shadow, axes, target or eye.
  zdoc_tag* f = flatdoc();
  definevarbyname(f, "FOLD.");
  for (const char* n : {"FOLD.BBOX", "FOLD.SHADOW", "FOLD.AXES"}) setrealvarbyname(f, n, 1);
  setrealvarbyname(f, "FOLDA.VANGLE", 50);
  ASSERT_TRUE(varexists(f, "FOLDA.VANGLE")) << std::string(gwork->messagecode, 6);
  setrealvarbyname(f, "FOLD.VCENX", 77);
  setrealvarbyname(f, "FOLD.VPTX", 88);
  ASSERT_EQ(readviewsettings3d(f, doc_, &c), 1);
  EXPECT_EQ(state()->bboxflag, 0);
  EXPECT_EQ(state()->shadowmode, 0);
  EXPECT_EQ(state()->axesflag, 0);
  EXPECT_EQ(c.target[0], 0.0f);
  EXPECT_EQ(c.eye[0], 0.0f);
  EXPECT_NEAR(c.azimuth, 50 * kDeg, 1e-6);
}

TEST_F(ViewState, RestoreNeedsTheThicknessAndRebuildsOnlyOnAChange) {
  z3dcamera c = view_->camera;
  EXPECT_EQ(restoreviewparams3d(doc_, doc_, &c), 0);
  set("FOLD.THICK", state()->thickflag);
  set("FOLD.WIRE", 1);
  carton();
  EXPECT_EQ(irestoreViewParams_impl(doc_, doc_), 1);
  EXPECT_EQ(state()->viewmode, 1);
  set("FOLD.THICK", 0);
  EXPECT_EQ(irestoreViewParams_impl(doc_, doc_), 1);
  EXPECT_EQ(state()->thickflag, 0);
  EXPECT_EQ(irestoreViewParams_impl(doc_, nullptr), 0);
}

TEST_F(ViewState, DamagedVariablesAreClampedOrSkipped) {
  set("FOLD.VANGLE", NAN);
  z3dcamera c;
  EXPECT_EQ(readviewsettings3d(doc_, doc_, &c), 0);
  set("FOLD.VANGLE", 30);
  set("FOLD.VELEV", 1e30f);
  set("FOLD.NLIGHT", 40000);
  set("FOLD.LANGLE", INFINITY);
  set("FOLD.THICK", 1e30f);
  ASSERT_EQ(readviewsettings3d(doc_, doc_, &c), 1);
  EXPECT_TRUE(std::isfinite(c.elevation));
  EXPECT_EQ(state()->lightcount, kMaxLights);
  EXPECT_TRUE(std::isfinite(state()->lightazimuth[0]));
  set("FOLD.NLIGHT", -3);
  readlightvars(doc_, doc_);
  EXPECT_EQ(state()->lightcount, kMaxLights);
  EXPECT_TRUE(msgok());
}

TEST_F(ViewState, LightsAreReadAddedAndDeleted) {
  set("FOLD.LANGLE", 90);
  set("FOLD.NLIGHT", 2);
  set("FOLD.L1COL", 0xFFFFFF);
  set("FOLD.L2ANG", 45);
  readlightvars(doc_, doc_);
  EXPECT_EQ(state()->lightcount, 2);
  EXPECT_NEAR(state()->lightazimuth[0], 90 * kDeg, 1e-6);
  EXPECT_NEAR(state()->lightazimuth[1], 45 * kDeg, 1e-6);
  EXPECT_EQ(state()->lightcolour[1], 0u);  // a missing colour is black
  EXPECT_EQ(iGetLightColor_impl(5), 0xFFFFFF);
  EXPECT_EQ(iGetLightColor_impl(-1), static_cast<int>(state()->ambientcolour));

  carton();
  view_->camera.distance = 500;
  placeeye(&view_->camera);
  setviewmatrix(&view_->camera);
  // Each change of the lights drops the floor shadow they cast.
  state()->shadowgrid = new zshadowgrid;
  ASSERT_EQ(iAddLight_impl(200, 100), 1);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  state()->shadowgrid = new zshadowgrid;
  iMoveLight_impl(2, 150, 120);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  state()->shadowgrid = new zshadowgrid;
  ASSERT_EQ(iDeleteLight_impl(2), 1);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  for (int n = 2; n < kMaxLights; ++n) EXPECT_EQ(iAddLight_impl(200, 100), 1);
  EXPECT_EQ(state()->lightcount, kMaxLights);
  EXPECT_EQ(state()->curlight, kMaxLights - 1);
  EXPECT_EQ(iAddLight_impl(200, 100), 0);
  EXPECT_EQ(state()->lightcount, kMaxLights);

  // Deleting the current last light makes the new last one current.
  EXPECT_EQ(iDeleteLight_impl(kMaxLights - 1), 1);
  EXPECT_EQ(state()->curlight, kMaxLights - 2);
  state()->curlight = 0;
  EXPECT_EQ(iDeleteLight_impl(0), 1);
  EXPECT_EQ(state()->curlight, 0);
  while (state()->lightcount > 1) EXPECT_EQ(iDeleteLight_impl(0), 1);
  EXPECT_EQ(iDeleteLight_impl(0), 0);
}

TEST_F(ViewState, LightAnglesAndDrags) {
  state()->lightazimuth[0] = 0;
  float a = 0, e = 0;
  iGetLightAngle_impl(0, &a, &e);
  EXPECT_NEAR(a, 360.0f, 1e-3);
  // Turning a light cancels the view's pending fit.
  view_->fitstate = 1;
  iSetLightAngle_impl(0, 0, 20);
  EXPECT_EQ(view_->fitstate, 0);
  iGetLightAngle_impl(0, &a, &e);
  EXPECT_NEAR(a, 0.0f, 1e-3);
  EXPECT_NEAR(e, 20.0f, 1e-3);
  // The lights-on setting starts off and keeps what it is given.
  EXPECT_EQ(state()->lightson, 0);
  EXPECT_EQ(iSetLightsOn_impl(doc_, 2), 0);
  EXPECT_EQ(state()->lightson, 2);

  carton();
  view_->camera.distance = 500;
  placeeye(&view_->camera);
  setviewmatrix(&view_->camera);
  // A drag far above the sphere stops at the pole.
  iMoveLight_impl(0, 200, -5000);
  EXPECT_LE(state()->lightelevation[0], 1.5707964f);
  EXPECT_GT(state()->lightelevation[0], 1.0f);
  // A light dragged to its own bulb stays about where it is.
  iSetLightAngle_impl(0, 40, 10);
  const float before = state()->lightazimuth[0];
  int x = 0, y = 0;
  float size = 0;
  ilightbulbpos_impl((6.2831855f - before) / kDeg, 10, &x, &y, &size);
  EXPECT_EQ(iSelectLight_impl(x, y, 3), 0);
  // Without an aperture the marker's drawn size still catches a near pick;
  // a pick far from every marker selects none.
  ASSERT_GT(30 * size, 5);
  EXPECT_EQ(iSelectLight_impl(x + 4, y + 3, 0), 0);
  EXPECT_EQ(iSelectLight_impl(x + 2000, y + 2000, 3), -1);
  iMoveLight_impl(0, x, y);
  EXPECT_NEAR(state()->lightazimuth[0], before, 0.05f);
  EXPECT_NEAR(state()->lightelevation[0], 10 * kDeg, 0.05f);
}

TEST_F(ViewState, LightsFollowTheView) {
  state()->lightsfollowview = 1;
  state()->lightcount = 2;
  state()->lightazimuth[0] = 0.7f;
  state()->lightelevation[0] = 0.3f;
  state()->lightazimuth[1] = 1.1f;
  state()->lightelevation[1] = 0.0f;
  z3dcamera& c = view_->camera;
  c.azimuth = 0;
  c.elevation = 0;
  setviewmatrix(&c);
  isetlightangler_impl(doc_, view_);
  EXPECT_NEAR(state()->lightviewazimuth[0], 0.7f, 1e-4);
  EXPECT_NEAR(state()->lightviewelevation[0], 0.3f, 1e-4);
  // The view turns by 0.4 about the vertical: a level light fixed in the
  // scene stands 0.4 less round from the camera.
  c.azimuth = 0.4f;
  setviewmatrix(&c);
  igetlightangler_impl(doc_, view_);
  EXPECT_NEAR(state()->lightazimuth[1], 0.7f, 1e-4);
  EXPECT_NEAR(state()->lightelevation[1], 0.0f, 1e-4);
  state()->lightsfollowview = 0;
  state()->lightazimuth[1] = 1.1f;
  igetlightangler_impl(doc_, view_);
  EXPECT_EQ(state()->lightazimuth[1], 1.1f);
}

TEST_F(ViewState, TurnsByTimeKeyAndNinetyDegrees) {
  carton();
  z3dcamera& c = view_->camera;
  c.distance = 500;
  c.elevation = 0.2f;
  placeeye(&c);
  setviewmatrix(&c);
  // Twice the time turns twice as far.
  auto turned = [&](uint32_t ms) {
    c.azimuth = 0.5f;
    c.elevation = 0.2f;
    c.roll = 0;
    qb::setmonotonicms(1000);
    iStart3DViewDrag_impl(200, 150);
    qb::setmonotonicms(1000 + ms);
    iRotate3DDrag_impl(400, 300, 0, 230, 150);
    return c.azimuth - 0.5f;
  };
  const float t8 = turned(8), t16 = turned(16);
  EXPECT_NE(t8, 0.0f);
  EXPECT_NEAR(t16, 2 * t8, 1e-4);
  qb::setmonotonicms(1000);
  iStart3DViewDrag_impl(200, 150);
  c.azimuth = 0.5f;
  view_->lastrotatetime = 1000u - 4000001u;
  iRotate3DDrag_impl(400, 300, 0, 230, 150);
  const float t1 = c.azimuth - 0.5f;
  EXPECT_NEAR(t1 * 8, t8, 1e-4);
  // A drag that ends where it started turns nothing.
  const float held = c.azimuth;
  iRotate3DDrag_impl(400, 300, 0, 200, 150);
  EXPECT_EQ(c.azimuth, held);

  // An arrow key turns one degree, whatever the window size.
  c.azimuth = 0.5f;
  c.elevation = 0.0f;
  iRotate3DArrow_impl(1000, 50, 0, 2, 0, 0);
  EXPECT_NEAR(std::fabs(c.azimuth - 0.5f), kDeg, 1e-5);

  // From 30 degrees up the view only turns on the vertical; from 50 it
  // turns the general way and refits.
  c.azimuth = 30 * kDeg;
  c.elevation = 30 * kDeg;
  c.roll = 0;
  iRotateViewRight_impl();
  EXPECT_NEAR(c.azimuth, 120 * kDeg, 1e-5);
  EXPECT_NEAR(c.elevation, 30 * kDeg, 1e-6);
  c.elevation = 50 * kDeg;
  iRotateViewRight_impl();
  EXPECT_EQ(view_->drag.startx, -1);
  EXPECT_NEAR(view_->savedangles[0], c.azimuth, 1e-6);

  // Lights that follow the view turn with it: their floor shadow goes.
  state()->lightsfollowview = 1;
  state()->shadowgrid = new zshadowgrid;
  c.elevation = 30 * kDeg;
  c.roll = 0;
  iRotateViewRight_impl();
  EXPECT_EQ(state()->shadowgrid, nullptr);
  state()->shadowgrid = new zshadowgrid;
  iRotateViewDown_impl();
  EXPECT_EQ(state()->shadowgrid, nullptr);
  state()->lightsfollowview = 0;
  state()->shadowgrid = new zshadowgrid;
  iRotateViewDown_impl();
  EXPECT_NE(state()->shadowgrid, nullptr);
}

// A drag or an arrow key turns the model with the pointer: its near side
// goes the way the pointer goes, as the quarter turn to the right takes it.
TEST_F(ViewState, DragsAndKeysTurnTheModelWithThePointer) {
  z3dcamera& c = view_->camera;
  state()->rotatebydistance = 1;
  const float near[3] = {0, -10, 0};  // between the target and the eye
  struct Case {
    int mode, x, y, key;
    int axis;      // view axis the near point should move along
    float sign;    // +1 right / up
  } cases[] = {
      {0, 240, 150, 0, 0, 1},  {0, 160, 150, 0, 0, -1}, {0, 200, 110, 0, 2, 1},
      {0, 200, 190, 0, 2, -1}, {0, 0, 0, 2, 0, 1},      {0, 0, 0, 1, 0, -1},
      {0, 0, 0, 4, 2, 1},      {0, 0, 0, 3, 2, -1},
  };
  for (const Case& k : cases) {
    c.azimuth = 0;
    c.elevation = 0;
    c.roll = 0;
    c.distance = 100;
    c.target[0] = c.target[1] = c.target[2] = 0;
    placeeye(&c);
    setviewmatrix(&c);
    iStart3DViewDrag_impl(200, 150);
    if (k.key == 0) {
      iRotate3DDrag_impl(400, 300, k.mode, k.x, k.y);
    } else {
      iRotate3DArrow_impl(400, 300, k.mode, k.key, 0, 0);
    }
    float v[3];
    worldtoview3d(&c, near, v);
    EXPECT_GT(v[k.axis] * k.sign, 0.0f) << k.x << "," << k.y << " key " << k.key;
  }
  // The quarter turn to the right takes the near side the same way.
  c.azimuth = 0;
  c.elevation = 0;
  placeeye(&c);
  setviewmatrix(&c);
  iRotateViewRight_impl();
  float v[3];
  worldtoview3d(&c, near, v);
  EXPECT_GT(v[0], 0.0f);
  // In the second frame a drag to the right rolls the picture clockwise:
  // a point above the target goes right.
  c.azimuth = 0;
  c.elevation = 0;
  c.roll = 0;
  placeeye(&c);
  setviewmatrix(&c);
  iStart3DViewDrag_impl(200, 150);
  iRotate3DDrag_impl(400, 300, 1, 240, 150);
  const float above[3] = {0, 0, 10};
  worldtoview3d(&c, above, v);
  EXPECT_GT(v[0], 0.0f);
  state()->rotatebydistance = 0;
}

TEST_F(ViewState, ZoomRuleMovesTheEyePastTheWidestAngle) {
  carton();
  z3dcamera& c = view_->camera;
  c.distance = 400;
  placeeye(&c);
  setviewmatrix(&c);
  iStart3DViewDrag_impl(200, 150);
  const float fov0 = c.viewangle;
  // Out: the tangent doubles from 0.5 to 1, the angle stays at 53.13.
  view_->drag.startfov = 2 * std::atan(0.5f);
  const double z = 0.5;  // halves the zoom: doubles the tangent
  const int y = 150 - static_cast<int>(std::log(z) / 4.0 * 300 - 0.5);
  iZoom3DDrag_impl(400, 300, 0, 200, y);
  EXPECT_NEAR(c.viewangle, 2 * std::atan(0.5), 1e-3);
  EXPECT_NEAR(c.distance, 800, 8);
  // Back in: the eye comes back first.
  iZoom3DDrag_impl(400, 300, 0, 200, 150);
  EXPECT_NEAR(c.distance, 400, 1);
  (void)fov0;

  // A parallel view zooms by the field of view only.
  c.perspective = 0;
  c.distance = 400;
  iStart3DViewDrag_impl(200, 150);
  iZoom3DDrag_impl(400, 300, 0, 200, 100);
  EXPECT_EQ(c.distance, 400);
  EXPECT_LT(c.viewangle, view_->drag.startfov);
}

TEST_F(ViewState, ViewCommandsAndFits) {
  carton();
  z3dcamera& c = view_->camera;
  c.distance = 500;
  c.azimuth = 92 * kDeg;
  c.elevation = 30 * kDeg;
  iNonOrthogonalView_impl();
  EXPECT_NEAR(c.azimuth, 110 * kDeg, 1e-5);
  EXPECT_EQ(view_->fitstate, 1);
  c.azimuth = 60 * kDeg;
  iNonOrthogonalView_impl();
  EXPECT_NEAR(c.azimuth, 60 * kDeg, 1e-5);

  iOrthogonalView_impl(400, 300);
  EXPECT_EQ(c.perspective, 0);
  for (int k = 0; k < 9; ++k) {
    const float v = std::fabs(c.view.m[k]);
    EXPECT_TRUE(v < 1e-5f || std::fabs(v - 1) < 1e-5f) << k;
  }

  iSetRollAngle_impl(10);
  EXPECT_NEAR(c.roll, 10 * kDeg, 1e-6);
  EXPECT_NEAR(view_->savedangles[2], 10 * kDeg, 1e-6);

}

TEST_F(ViewState, InitialViewReadsTheDocumentAndFits) {
  carton();
  set("FOLD.VANGLE", 120);
  set("FOLD.VELEV", 30);
  iinitialupdate3D_impl(doc_, view_, 640, 480);
  EXPECT_NEAR(view_->camera.azimuth, 120 * kDeg, 1e-5);
  EXPECT_EQ(view_->fitstate, 1);
  EXPECT_EQ(view_->winwidth, 640);
  EXPECT_EQ(view_->drag.startx, -1);
  EXPECT_NEAR(view_->savedangles[0], 120 * kDeg, 1e-5);
  EXPECT_TRUE(msgok());
}

TEST(ViewTurnUnits, SnapToAxesKeepsSigns) {
  double r[3][3] = {{0.1, -0.9, 0.2}, {0.95, 0.1, 0.1}, {0.0, 0.2, -0.97}};
  snapmatrixtoaxes(r);
  const double want[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(r[i][j], want[i][j]) << i << j;
}

}  // namespace

namespace {

TEST_F(ViewState, ZoomsByFactorAndRectangle) {
  carton();
  z3dcamera& c = view_->camera;
  c.distance = 500;
  placeeye(&c);
  setviewmatrix(&c);
  view_->drag.startx = -1;
  const float fov = c.viewangle;
  zoomview3d(doc_, view_, 2.0f);
  EXPECT_NE(view_->drag.startx, -1);  // a view change was started
  EXPECT_FLOAT_EQ(view_->zoomfactor, 2.0f);
  EXPECT_NEAR(std::tan(c.viewangle / 2), std::tan(fov / 2) / 2, 1e-5);
  EXPECT_EQ(view_->fitstate, 0);

  // A rectangle of no size zooms by 1: the field of view stays.
  const float before = c.viewangle;
  zoomrect3d(doc_, view_, 200, 150, 200, 150);
  EXPECT_NEAR(c.viewangle, before, 1e-5);
  EXPECT_EQ(view_->drag.startx, -1);
  // A rectangle a quarter of the window's width narrows the tangent by 4.
  zoomrect3d(doc_, view_, 150, 112, 250, 187);
  EXPECT_NEAR(std::tan(c.viewangle / 2), std::tan(before / 2) / 4, 1e-4);
}

TEST_F(ViewState, ZoomRectangleReadsTheWindowsOwnCamera) {
  carton();
  z3dcamera& c = view_->camera;
  c.distance = 500;
  placeeye(&c);
  setviewmatrix(&c);
  // A window magnifying part of the view: the rectangle is over its own
  // narrower camera, and the view takes the result.
  zwnddata_tag wnd{};
  wnd.zoom = 2.0f;
  wnd.zoomcamera = c;
  wnd.zoomcamera.viewangle = wnd.zoomcamera.viewangleinuse = c.viewangle / 2;
  const float narrow = wnd.zoomcamera.viewangle;
  zoomrect3d(doc_, view_, 200, 150, 200, 150, &wnd);
  EXPECT_NEAR(c.viewangle, narrow, 1e-5);
  // Without a magnification the window's camera is not used.
  const float now = c.viewangle;
  wnd.zoom = 0.0f;
  wnd.zoomcamera.viewangle = 0.1f;
  zoomrect3d(doc_, view_, 200, 150, 200, 150, &wnd);
  EXPECT_NEAR(c.viewangle, now, 1e-5);
}

}  // namespace
