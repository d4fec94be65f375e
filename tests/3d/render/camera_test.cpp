// The camera: fit states from margins, pixel positions, fits that keep a
// fixed field of view, angles read back from a view matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "../renderfixture.h"
#include "core/fold/measure3d.h"
#include "3d/render/drawdesigns.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

using RenderCamera = RenderDocTest;

TEST(RenderCameraUnits, MarginsAndPixels) {
  EXPECT_EQ(fitstateformargin(0.3f), 1);
  EXPECT_EQ(fitstateformargin(0.301f), 1);
  EXPECT_EQ(fitstateformargin(0.302f), 0);
  EXPECT_EQ(fitstateformargin(5.0f), 0);
  z3dcamera c;
  resetcamera3d(&c);
  c.distance = 10;
  placeeye(&c);
  setviewmatrix(&c);
  // A window of 0 x 0 projects as 100 x 100 and keeps that size.
  const float centre[3] = {0, 10, 0};
  float px = 0, py = 0;
  viewtopixel3d(&c, centre, &px, &py);
  EXPECT_FLOAT_EQ(px, 50.0f);
  EXPECT_FLOAT_EQ(py, 50.0f);
  EXPECT_EQ(c.words[0], 100);
  EXPECT_EQ(c.words[1], 100);
}

TEST(RenderCameraUnits, StraightDownGivesNoRoll) {
  z3dcamera c;
  resetcamera3d(&c);
  c.elevation = 1.5707964f;
  c.azimuth = 0.4f;
  c.distance = 10;
  placeeye(&c);
  setviewmatrix(&c);
  c.roll = 1.0f;
  anglesfrommatrix3d(&c);
  EXPECT_FLOAT_EQ(c.elevation, 1.5707964f);
  EXPECT_EQ(c.roll, 0.0f);
  EXPECT_NEAR(c.azimuth, 0.4f, 1e-5f);
  c.elevation = 0.3f;
  c.roll = 0.2f;
  setviewmatrix(&c);
  anglesfrommatrix3d(&c);
  EXPECT_NEAR(c.elevation, 0.3f, 1e-5f);
  EXPECT_NEAR(c.roll, 0.2f, 1e-5f);
  EXPECT_NEAR(c.azimuth, 0.4f, 1e-5f);
}

TEST_F(RenderCamera, FitsTheCartonAndKeepsAFixedFieldOfView) {
  carton();
  resetcamera3d(&view_->camera);
  view_->camera.words[0] = 800;
  view_->camera.words[1] = 600;
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  EXPECT_EQ(view_->fitstate, 1);
  EXPECT_FLOAT_EQ(view_->camera.viewangle, view_->camera.fixedfov);
  // Every corner of the carton lands inside the window.
  float box[6];
  ASSERT_TRUE(designsextent3d(doc_, box));
  for (int i = 0; i < 8; ++i) {
    const float p[3] = {box[i & 1 ? 3 : 0], box[i & 2 ? 4 : 1], box[i & 4 ? 5 : 2]};
    float v[3], x, y;
    worldtoview3d(&view_->camera, p, v);
    viewtopixel3d(&view_->camera, v, &x, &y);
    EXPECT_GT(x, -1.0f);
    EXPECT_LT(x, 801.0f);
    EXPECT_GT(y, -1.0f);
    EXPECT_LT(y, 601.0f);
  }
  setcamera3d(doc_, view_, 800, 600, 0, 0.302f);
  EXPECT_EQ(view_->fitstate, 0);
  // Without a fixed field of view the fit chooses it; the distance a zoom
  // had backed away from is forgotten.
  view_->camera.fixedfov = 0.0f;
  view_->camera.viewangle = 1.2f;
  view_->camera.spare = 5.0f;
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  EXPECT_NE(view_->camera.viewangle, 1.2f);
  EXPECT_EQ(view_->camera.spare, 0.0f);
  // Pixels are truncated after adding a half: -0.7 is column 0.
  setcurview(view_);
  float v[3] = {0, 0, 0};
  const float f = (600 / 2.0f) / (std::tan(view_->camera.viewangle / 2) * 1.0f);
  v[0] = (-0.7f - 400.0f) / f;
  v[1] = 1.0f;
  float w[3];
  viewtoworld3d(&view_->camera, v, w);
  int pixel[2] = {9, 9};
  iConvert3DtoPixel_impl(w, pixel);
  EXPECT_EQ(pixel[0], 0);
  setcurview(nullptr);
  float az = 0, el = 0;
  setcurview(view_);
  view_->camera.azimuth = -1.5707964f;
  igetviewangles_impl(&az, &el);
  EXPECT_NEAR(az, 270.0f, 1e-3f);
  setcurview(nullptr);
}

TEST_F(RenderCamera, TheExtentKindChoosesWhatCounts) {
  carton();
  z3dcamera& c = view_->camera;
  resetcamera3d(&c);
  c.words[0] = 800;
  c.words[1] = 600;
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  auto width = [&](int kind) {
    zsize_tag e;
    float n = 0;
    viewextent3d(doc_, &c, kind, &e, &n);
    return e.xmax - e.xmin;
  };
  const float designs = width(2);
  ASSERT_GT(designs, 0.0f);
  // A bounding box shown well beyond the designs counts for kinds 1 and 4.
  float box[6];
  ASSERT_TRUE(designsextent3d(doc_, box));
  z3dstate* s = state();
  for (int k = 0; k < 3; ++k) {
    const float grow = box[k + 3] - box[k];
    s->bbox[k] = box[k] - grow;
    s->bbox[k + 3] = box[k + 3] + grow;
  }
  s->bboxflag = 1;
  EXPECT_GT(width(1), designs * 1.5f);
  EXPECT_GT(width(4), designs * 1.5f);
  for (int kind : {0, 2, 3}) EXPECT_FLOAT_EQ(width(kind), designs) << kind;
  s->bboxflag = 0;
  // A dimension far beside the designs counts for kinds 0, 1 and 4.
  auto* dim = new z3ddim;
  const float w = box[3] - box[0];
  const float y = box[1], z = box[5];
  const float line[2][3] = {{box[3] + w, y, z}, {box[3] + 2 * w, y, z}};
  for (int k = 0; k < 3; ++k) {
    dim->start[k] = dim->exts[k] = line[0][k];
    dim->end[k] = dim->exte[k] = line[1][k];
  }
  dim->exts[2] = dim->exte[2] = z - 5;
  dim->size = 2.0f;
  std::snprintf(dim->text, sizeof dim->text, "%s", "50");
  dim->textlen = 2;
  s->dims3d.push_back(dim);
  for (int kind : {0, 1, 4}) EXPECT_GT(width(kind), designs * 1.5f) << kind;
  for (int kind : {2, 3}) EXPECT_FLOAT_EQ(width(kind), designs) << kind;
  s->dims3d.clear();
  delete dim;
  // A floor shadow reaching past the designs counts for every kind but 2.
  auto* g = new zshadowgrid;
  g->xmin = box[0] - 3 * (box[3] - box[0]);
  g->xmax = box[3] + 3 * (box[3] - box[0]);
  g->ymin = box[1];
  g->ymax = box[4];
  g->floorz = box[2];
  g->rows = g->columns = 4;
  g->cells.assign(16, 0);
  s->shadowgrid = g;
  s->graphflag = 1;
  for (int kind : {0, 1, 3, 4}) EXPECT_GT(width(kind), designs * 1.5f) << kind;
  EXPECT_FLOAT_EQ(width(2), designs);
  g->cells.assign(16, 255);  // no cell shaded
  EXPECT_FLOAT_EQ(width(0), designs);
}

TEST_F(RenderCamera, AnExtendedDesignCountsByItsBoxForKindOne) {
  // One board face turned 45 degrees about z: its axis box is wider than
  // the face seen from straight in front.
  zfolddesign* d = tube({100}, 40, 3.14159265f);
  const float r = std::sqrt(0.5f);
  d->facelist->facetransform = {{r, r, 0, -r, r, 0, 0, 0, 1, 0, 0, 0}};
  z3dcamera& c = view_->camera;
  resetcamera3d(&c);
  c.azimuth = c.elevation = 0.0f;
  c.words[0] = 800;
  c.words[1] = 600;
  setcamera3d(doc_, view_, 800, 600, 2, 0.3f);
  auto width = [&](int kind) {
    zsize_tag e;
    float n = 0;
    viewextent3d(doc_, &c, kind, &e, &n);
    return e.xmax - e.xmin;
  };
  const float faces = width(2);
  ASSERT_GT(faces, 0.0f);
  EXPECT_FLOAT_EQ(width(1), faces);
  d->extentflag = 1;
  EXPECT_GT(width(1), faces * 1.05f);
  EXPECT_FLOAT_EQ(width(2), faces);
}

TEST_F(RenderCamera, NarrowingToATallerPicture) {
  z3dcamera c;
  resetcamera3d(&c);
  c.words[0] = 800;
  c.words[1] = 400;
  narrowfovtoaspect(&c, 400, 400);  // relatively taller: kept
  EXPECT_FLOAT_EQ(c.viewangle, kDefaultViewAngle);
  narrowfovtoaspect(&c, 800, 200);  // relatively wider: narrowed by a half
  EXPECT_FLOAT_EQ(c.viewangle, kDefaultViewAngle / 2);
  EXPECT_FLOAT_EQ(c.fixedfov, kDefaultViewAngle / 2);
}

}  // namespace

namespace {

using RenderPlotTransform = RenderDocTest;

TEST_F(RenderPlotTransform, OverlaysScaleWithTheViewAtTheTarget) {
  carton();
  resetcamera3d(&view_->camera);
  setcamera3d(doc_, view_, 400, 300, 0, 0.3f);
  zwnddata_tag wnd{};
  wnd.width = 400;
  wnd.height = 300;
  iget3dplottrans_impl(doc_, view_, &wnd);
  const z3dcamera& c = view_->camera;
  const float s = static_cast<float>(150.0 / (std::tan(c.viewangle / 2.0) * c.distance) * 0.29);
  EXPECT_NEAR(wnd.transform.m11, s, 1e-4f * s);
  EXPECT_EQ(wnd.transform.m12, 0.0f);
  EXPECT_EQ(wnd.transform.m11, wnd.transform.m22);
  // The origin's pixel, y counted up from the window's bottom.
  float v[3], px, py;
  const float o[3] = {0, 0, 0};
  z3dcamera copy = c;
  copy.words[0] = 400;
  copy.words[1] = 300;
  worldtoview3d(&copy, o, v);
  viewtopixel3d(&copy, v, &px, &py);
  EXPECT_NEAR(wnd.transform.tx, px * 0.29f, 1e-3f);
  EXPECT_NEAR(wnd.transform.ty, (300 - py) * 0.29f, 1e-3f);
  // While the background picture is edited the transform is left alone.
  state()->backgroundmode = 2;
  wnd.transform = ztransform_tag{1, 2, 3, 4, 5, 6};
  iget3dplottrans_impl(doc_, view_, &wnd);
  EXPECT_EQ(wnd.transform.tx, 1.0f);
}

}  // namespace

namespace {

using RenderViewOptions = RenderDocTest;

TEST_F(RenderViewOptions, OptionsBackEndsAndHighGraphics) {
  setcurdoc(doc_);
  setcurview(view_);
  state()->graphflag = 1;
  state()->thickflag = 0;
  char graphics = 9;
  int16_t constant = 0;
  igetviewoptions_impl(&graphics, &constant);
  EXPECT_EQ(graphics, 1);
  EXPECT_EQ(constant, 2);
  isetviewoptions_impl(0, 0, 0, 1, 0.0f);
  EXPECT_EQ(state()->graphflag, 0);
  EXPECT_EQ(state()->thickflag, 1);
  int16_t thick = 0;
  int zero = 7;
  char one = 0;
  igetviewfoldthick_impl(&thick, &zero, &one);
  EXPECT_EQ(thick, 1);
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(one, 1);
  EXPECT_TRUE(isethighgraphics_impl(true));
  EXPECT_EQ(state()->graphflag, 1);
  EXPECT_EQ(state()->thickflag, 1);
  EXPECT_EQ(view_->highgraphics, 1);
  // High graphics leave a thin board thin; only the low byte of the
  // graphics word counts.
  isetviewoptions_impl(0x100, 0, 0, 0, 0.0f);
  EXPECT_EQ(state()->graphflag, 0);
  EXPECT_TRUE(isethighgraphics_impl(true));
  EXPECT_EQ(state()->graphflag, 1);
  EXPECT_EQ(state()->thickflag, 0);
  // A change with no held picture leaves the redraw state as it was.
  renderstate().dragtimer = 0;
  isetviewoptions_impl(0, 0, 0, 1, 0.0f);
  EXPECT_EQ(renderstate().dragtimer, 0);
  // Without OpenGL the Direct3D path draws the image.
  carton();
  EXPECT_EQ(setuseopengl(0), 0);
  EXPECT_EQ(getuseopengl(), 0);
  clearmsg();
  zimageitem* d3d = offscreen3dimage(doc_, view_, 100, 100, nullptr, kRenderImage);
  EXPECT_NE(d3d, nullptr);
  EXPECT_TRUE(msgok());
  destroyimageitem(&d3d);
  clearmsg();
  EXPECT_EQ(setuseopengl(1), 1);
  EXPECT_EQ(iSetUseOpenGLbitmaps_impl(0), 0);
  EXPECT_EQ(getuseopenglbitmaps(), 0);
  // The answer is the value given; any non-zero value switches it on.
  EXPECT_EQ(iSetUseOpenGLbitmaps_impl(5), 5);
  EXPECT_EQ(getuseopenglbitmaps(), 1);
  setcurview(nullptr);
}

}  // namespace
