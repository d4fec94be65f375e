// What a frame draws over its designs: the thick-line queue, its batches,
// and the fold lines a frame adds in windows and pictures.
#include <gtest/gtest.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "../renderfixture.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/extras.h"
#include "3d/render/glcontext.h"
#include "3d/render/thicklines.h"
#include "3d/scene/snap3d.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/toolrecords.h"
#include "core/geom/primitives.h"
#include "core/graphics/imagefiles.h"
#include "korvid/context.h"
#include "tests/facility.h"

namespace {

z3dcamera testcamera() {
  z3dcamera c;
  resetcamera3d(&c);
  c.words[0] = 800;
  c.words[1] = 600;
  c.distance = 500.0f;
  placeeye(&c);
  return c;
}

TEST(RenderThickLines, QueueGrowthShortSegmentsAndSides) {
  const z3dcamera c = testcamera();
  clearthicklines();
  zthickqueue& q = thicklinequeue();
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  // The queue grows by 60 records at a time, keeping what it holds.
  while (q.count < q.capacity || q.capacity == 0) queuethickline(&c, a, b, 2.0f, 0xFFu, 2);
  const int full = q.capacity;
  EXPECT_EQ(full % 60, 0);
  queuethickline(&c, a, b, 2.0f, 0x00FF00u, 3);
  EXPECT_EQ(q.capacity, full + 60);
  EXPECT_EQ(q.count, full + 1);
  EXPECT_EQ(q.lines[0].colour, 0xFFu);
  EXPECT_EQ(q.lines[full].colour, 0x00FF00u);
  EXPECT_EQ(q.lines[full].kind, 3);
  // Width in pixels at the target: 2 x (2 d tan(fov / 2) / height).
  EXPECT_NEAR(q.lines[0].width0, 2.0f * 2.0f * 500.0f * std::tan(c.viewangleinuse / 2) / 600.0f, 1e-4f);

  clearthicklines();
  const float near[3] = {0.004f, 0, 0};
  const float nan[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
  queuethickline(&c, a, near, 2.0f, 0xFFu, 2);
  queuethickline(&c, a, nan, 2.0f, 0xFFu, 2);
  queuemarker(&c, nan, kMarkerSize, 0xFFu, 2);
  EXPECT_EQ(q.count, 0);
  // The side is across the segment and level; a steep segment takes it
  // across the x axis instead.
  const float up[3] = {0, 0, 10}, slant[3] = {3, 4, 0};
  queuethickline(&c, a, slant, 1.0f, 0xFFu, 2);
  queuethickline(&c, a, up, 1.0f, 0xFFu, 2);
  ASSERT_EQ(q.count, 2);
  EXPECT_NEAR(q.lines[0].side[0] * 3 + q.lines[0].side[1] * 4, 0.0f, 1e-5f);
  EXPECT_NEAR(q.lines[0].side[2], 0.0f, 1e-6f);
  EXPECT_NEAR(std::hypot(q.lines[0].side[0], q.lines[0].side[1]), 1.0f, 1e-5f);
  EXPECT_NEAR(q.lines[1].side[0], 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(q.lines[1].side[1]), 1.0f, 1e-5f);
  clearthicklines();
}

TEST(RenderThickLines, DrawnInBatchesByColourAndKind) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0 && createglcontext(), "an EGL display (Mesa)");
  InitialiseOpenGL();
  ASSERT_TRUE(makeglcurrent());
  const z3dcamera c = testcamera();
  clearthicklines();
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  for (int i = 0; i < 221; ++i) queuethickline(&c, a, b, 2.0f, 0xFFu, 2);
  for (int i = 0; i < 3; ++i) queuethickline(&c, a, b, 2.0f, 0xFF00u, 2);
  for (int i = 0; i < 3; ++i) queuethickline(&c, a, b, 2.0f, 0xFFu, 3);
  for (int i = 0; i < 4097; ++i) queuethickline(&c, a, b, 1.0f, 0xFFu, 1);
  queuemarker(&c, a, kMarkerSize, 0xFFu, 2);
  const int64_t thick = thickbatchesdrawn(), plain = plainbatchesdrawn();
  drawthicklinequeue(nullptr, &c);
  // 222 red over the scene (the marker with them): two; green and the
  // depth-tested red: one each; 4097 plain lines: two.
  EXPECT_EQ(thickbatchesdrawn() - thick, 4);
  EXPECT_EQ(plainbatchesdrawn() - plain, 2);
  const zthickqueue& q = thicklinequeue();
  for (int i = 0; i < q.count; ++i) ASSERT_EQ(q.lines[i].kind, -1) << i;
  clearthicklines();
  releasecurrentcontext();
}

class RenderExtras : public RenderDocTest {
 protected:
  // The carton with a rule line on every crease.
  void SetUp() override {
    RenderDocTest::SetUp();
    d_ = carton();
    for (zfold* f = d_->foldlist; f != nullptr; f = f->masterlink) {
      zlineitem* l = newlinexy(f->start[0], f->start[1], f->end[0], f->end[1]);
      l->typecode = 2;
      f->items = l;
    }
    resetcamera3d(&view_->camera);
    view_->camera.azimuth = 0.5f;
    view_->camera.elevation = 0.4f;
    view_->camera.viewangle = 0.0f;  // fitted to the carton
  }
  // Pixels that are dark: the fold lines (the board's colours are lighter).
  int64_t dark(zimageitem* im) {
    int64_t n = 0;
    for (int y = 0; y < im->height; ++y)
      for (int x = 0; x < im->width; ++x) {
        uint8_t p[3];
        getimagepixel(im, y, x, p);
        if (p[0] < 20 && p[1] < 20 && p[2] < 20) ++n;
      }
    return n;
  }
  int64_t darkimage(const char* name = nullptr) {
    zimageitem* im = offscreen3dimage(doc_, view_, 400, 300, nullptr, kRenderImage);
    if (im == nullptr) return -1;
    const int64_t n = dark(im);
    if (name != nullptr) {
      std::vector<uint8_t> rgba(static_cast<size_t>(im->width) * im->height * 4, 255);
      for (int r = 0; r < im->height; ++r)
        for (int c = 0; c < im->width; ++c) getimagepixel(im, r, c, &rgba[(static_cast<size_t>(r) * im->width + c) * 4]);
      writepngrgba(im->width, im->height, -1, rgba.data(), (outdir() / name).string().c_str(), nullptr);
    }
    destroyimageitem(&im);
    return n;
  }
  zfolddesign* d_ = nullptr;
};

// A light comes from where its marker sits: shown at 90 degrees it lights
// from the viewer's right. Overlays are lit by two grey lights beside the
// eye, and the document's own lights come through that unchanged.
TEST_F(RenderExtras, LightsFromTheirMarkersAndOverlaysByTwoGreyLights) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0 && createglcontext(), "an EGL display (Mesa)");
  InitialiseOpenGL();
  ASSERT_TRUE(makeglcurrent());
  z3dstate* s = doc_->foldmodel;
  setcurdoc(doc_);
  setcurview(view_);
  iSetLightAngle_impl(0, 90, 0);
  resetlights(doc_, &view_->camera);
  float p[4] = {};
  glGetLightfv(GL_LIGHT0, GL_POSITION, p);
  EXPECT_NEAR(p[0], 1.0f, 1e-5f);
  EXPECT_NEAR(p[1], 0.0f, 1e-5f);
  EXPECT_NEAR(p[2], 0.0f, 1e-5f);
  EXPECT_EQ(p[3], 0.0f);
  struct {
    int32_t lightcount;
    float lightazimuth[kMaxLights], lightelevation[kMaxLights];
    uint32_t lightcolour[kMaxLights], ambientcolour;
  } before{s->lightcount, {}, {}, {}, s->ambientcolour};
  for (int i = 0; i < kMaxLights; ++i) {
    before.lightazimuth[i] = s->lightazimuth[i];
    before.lightelevation[i] = s->lightelevation[i];
    before.lightcolour[i] = s->lightcolour[i];
  }
  twolightpass(doc_, &view_->camera);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
  float c[4] = {}, amb[4] = {};
  glGetLightfv(GL_LIGHT1, GL_DIFFUSE, c);
  EXPECT_NEAR(c[0], 240.0f / 255.0f, 1e-5f);
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, amb);
  EXPECT_NEAR(amb[1], 1.0f, 1e-5f);
  EXPECT_EQ(s->lightcount, before.lightcount);
  for (int i = 0; i < kMaxLights; ++i) {
    EXPECT_EQ(s->lightazimuth[i], before.lightazimuth[i]) << i;
    EXPECT_EQ(s->lightelevation[i], before.lightelevation[i]) << i;
    EXPECT_EQ(s->lightcolour[i], before.lightcolour[i]) << i;
  }
  EXPECT_EQ(s->ambientcolour, before.ambientcolour);
  releasecurrentcontext();
}

TEST_F(RenderExtras, FoldLinesOnlyWhereTheyBelong) {
  QB_NEED((ensurecapabilities(), renderstate().caps.glprobed != 0), "an EGL display (Mesa)");
  const int64_t plain = darkimage();
  ASSERT_GE(plain, 0);
  // Pictures show the fold lines with the crease colour switch on.
  state()->creasepink = 1;
  const int64_t pink = darkimage("carton-folds.png");
  // Four creases, two of them in sight, some 40 pixels long and 2 wide.
  EXPECT_GT(pink, plain + 100);
  // Not while the shadow setting leaves visibility to the hidden flags.
  state()->shadowmode = -1;
  state()->creasepink = 0;
  const int64_t hiddenplain = darkimage();
  state()->creasepink = 1;
  EXPECT_EQ(darkimage(), hiddenplain);
  state()->shadowmode = 0;
  state()->creasepink = 0;
  // A fold selection shows in windows only.
  zselnode3d sel;
  sel.design = d_;
  sel.fold = d_->foldlist;
  state()->foldselection = &sel;
  EXPECT_EQ(darkimage(), plain);
  state()->extrasdrawn = 0;
  draw3dscene(doc_, view_, nullptr, kRenderWindow, nullptr, 400, 300, 1);
  EXPECT_EQ(state()->extrasdrawn, 1);
  state()->foldselection = nullptr;
}

// A curved or bent fold shows along its bend's points, one piece between
// each two; a fold that refers to a curve without a bend of its own is the
// line between its ends.
TEST_F(RenderExtras, BentAndCurvedFoldsFollowTheirBend) {
  const z3dcamera c = testcamera();
  auto queued = [&] {
    clearthicklines();
    queuefoldlines(doc_, nullptr, &c, false);
    return thicklinequeue().count;
  };
  const int straight = queued();
  EXPECT_EQ(straight, 4);
  zfold* f = d_->foldlist;
  f->kind = 2;
  EXPECT_EQ(queued(), straight);
  f->bend = newbend();
  f->bend->face1 = f->firstface;
  f->bend->face2 = f->secondface;
  f->bend->nstrips = 1;
  makestrippoints(&f->bend->strips[0], 5);
  for (int i = 0; i < 5; ++i) {
    f->bend->strips[0].points[i].x = f->start[0] + (f->end[0] - f->start[0]) * i / 4.0f;
    f->bend->strips[0].points[i].y = f->start[1] + (f->end[1] - f->start[1]) * i / 4.0f;
  }
  EXPECT_EQ(queued(), straight - 1 + 4);
  // The pieces run end to end from the fold's start to its end.
  const zthickqueue& q = thicklinequeue();
  for (int i = 1; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(q.lines[i].from[k], q.lines[i - 1].to[k]);
  // With a second strip a piece of kind 2 follows that strip alone; any
  // other bent fold follows both.
  f->bend->nstrips = 2;
  makestrippoints(&f->bend->strips[1], 3);
  for (int i = 0; i < 3; ++i) {
    f->bend->strips[1].points[i].x = f->start[0] + (f->end[0] - f->start[0]) * i / 2.0f;
    f->bend->strips[1].points[i].y = f->start[1] + (f->end[1] - f->start[1]) * i / 2.0f;
  }
  EXPECT_EQ(queued(), straight - 1 + 2);
  f->kind = 0;
  EXPECT_EQ(queued(), straight - 1 + 4 + 2);
  // A line that is not folded shows no fold line.
  f->order = 1;
  EXPECT_EQ(queued(), straight - 1);
  f->order = 0;
  clearthicklines();
}

// A fold line is lifted off the board toward the eye: in a parallel view
// along the line of sight, so both ends move alike; only a fold of the
// design the selection names is left to the selection.
TEST_F(RenderExtras, FoldLinesLiftTowardTheEyeAndSkipTheirOwnSelection) {
  z3dcamera c = testcamera();
  c.perspective = 0;
  placeeye(&c);
  zfold* f = d_->foldlist;
  clearthicklines();
  queuefoldlines(doc_, nullptr, &c, false);
  const zthickqueue& q = thicklinequeue();
  ASSERT_GE(q.count, 1);
  zpt3 a{}, b{}, n{};
  getfacepoint3d(d_, f->firstface, f->start, &a, &n);
  getfacepoint3d(d_, f->firstface, f->end, &b, &n);
  a = xformpt3d(a, d_->transform);
  b = xformpt3d(b, d_->transform);
  const float angle = c.viewangleinuse > 0.0f ? c.viewangleinuse : c.viewangle;
  const float lift = 1.2f * d_->caliper() + 0.001f * angle * c.distance;
  float view[3] = {c.eye[0] - c.target[0], c.eye[1] - c.target[1], c.eye[2] - c.target[2]};
  const float len = std::sqrt(view[0] * view[0] + view[1] * view[1] + view[2] * view[2]);
  const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(q.lines[0].from[k], pa[k] + lift * view[k] / len, 1e-3f) << k;
    EXPECT_NEAR(q.lines[0].to[k], pb[k] + lift * view[k] / len, 1e-3f) << k;
  }
  const int all = q.count;
  // Selected under another design, the fold still shows as a fold line.
  zfolddesign other{};
  zselnode3d sel;
  sel.design = &other;
  sel.fold = f;
  state()->foldselection = &sel;
  clearthicklines();
  queuefoldlines(doc_, nullptr, &c, true);
  EXPECT_EQ(thicklinequeue().count, all);
  sel.design = d_;
  clearthicklines();
  queuefoldlines(doc_, nullptr, &c, true);
  EXPECT_EQ(thicklinequeue().count, all - 1);
  state()->foldselection = nullptr;
  clearthicklines();
}

TEST(RenderToolPreviews, TheCopiedPanelShowsOnceItsTargetIsPicked) {
  const z3dcamera c = testcamera();
  z3dstate st{};
  zcopypanel copy{};
  // Two segments, and a stray coordinate that makes no third.
  copy.preview = {0, 0, 0, 10, 0, 0, 10, 0, 0, 10, 10, 0, 5};
  st.copypaneldata = &copy;
  zdoc_tag doc{};
  doc.foldmodel = &st;
  const auto previews = [&] {
    clearthicklines();
    queuetoolpreviews(&doc, &c);
    const zthickqueue& q = thicklinequeue();
    int n = 0;
    for (int i = 0; i < q.count; ++i) n += q.lines[i].colour == 0x7F00u && q.lines[i].kind == 2 ? 1 : 0;
    return n;
  };
  copy.state = 1;
  EXPECT_EQ(previews(), 0);
  copy.state = 2;
  EXPECT_EQ(previews(), 2);
  const zthickqueue& q = thicklinequeue();
  ASSERT_EQ(q.count, 2);
  EXPECT_FLOAT_EQ(q.lines[1].from[0], 10.0f);
  EXPECT_FLOAT_EQ(q.lines[1].to[1], 10.0f);
  copy.preview.clear();
  EXPECT_EQ(previews(), 0);
  clearthicklines();
}

// A play under way moves the designs, so a window frame leaves the tool
// previews out until it stops.
TEST_F(RenderExtras, APlayUnderWayLeavesTheToolPreviewsOut) {
  QB_NEED((ensurecapabilities(), renderstate().caps.glprobed != 0), "an EGL display (Mesa)");
  z3dconlinetool tool{};
  const float s[3] = {-50, 0, 0}, e[3] = {50, 0, 0};
  std::copy(s, s + 3, tool.start3d);
  std::copy(e, e + 3, tool.end3d);
  tool.previewing = 1;
  state()->conlinedata = &tool;
  auto previews = [&] {
    draw3dscene(doc_, view_, nullptr, kRenderWindow, nullptr, 400, 300, 1);
    int n = 0;
    const zthickqueue& q = thicklinequeue();
    for (int i = 0; i < q.count; ++i) n += q.lines[i].colour == 0x7F00u ? 1 : 0;
    return n;
  };
  // The first frame fits the camera, which asks for a redraw.
  previews();
  renderstate().dragtimer = 0;
  EXPECT_EQ(previews(), 1);
  state()->playing = 1;
  EXPECT_EQ(previews(), 0);
  state()->playing = 0;
  EXPECT_EQ(previews(), 1);
  state()->conlinedata = nullptr;
  clearthicklines();
}

TEST_F(RenderExtras, DragFeedbackInWindowsUnlessARedrawIsAsked) {
  QB_NEED((ensurecapabilities(), renderstate().caps.glprobed != 0), "an EGL display (Mesa)");
  auto feedback = [&] {
    draw3dscene(doc_, view_, nullptr, kRenderWindow, nullptr, 400, 300, 1);
    int n = 0;
    const zthickqueue& q = thicklinequeue();
    for (int i = 0; i < q.count; ++i) n += q.lines[i].colour == 0x6400u ? 1 : 0;
    return n;
  };
  // The first frame fits the camera, which asks for a redraw.
  feedback();
  renderstate().dragtimer = 0;
  state()->rectdrag = 1;
  const float r[4] = {50, 40, 200, 120};
  for (int i = 0; i < 4; ++i) state()->dragrect[i] = r[i];
  EXPECT_EQ(feedback(), 4);
  // Pictures never show it, nor a frame while a redraw is asked for.
  zimageitem* im = offscreen3dimage(doc_, view_, 400, 300, nullptr, kRenderImage);
  destroyimageitem(&im);
  int n = 0;
  for (int i = 0; i < thicklinequeue().count; ++i) n += thicklinequeue().lines[i].colour == 0x6400u ? 1 : 0;
  EXPECT_EQ(n, 0);
  renderstate().dragtimer = 2;
  EXPECT_EQ(feedback(), 0);
  renderstate().dragtimer = 0;
  state()->rectdrag = 0;
  EXPECT_EQ(feedback(), 0);
  // The snap line shows in the view it was snapped in: markers at its ends
  // and middle and the line; snapped to an end, a square around it.
  const float a[3] = {0, 0, 0}, b[3] = {50, 0, 0};
  zview_tag other{};
  placesnapline3d(doc_, &other, a, b);
  EXPECT_EQ(feedback(), 0);
  placesnapline3d(doc_, view_, a, b);
  EXPECT_EQ(feedback(), 4);
  placesnapline3d(doc_, view_, a, a);
  EXPECT_EQ(feedback(), 4);
  const zthickqueue& q = thicklinequeue();
  float side = 0;
  for (int i = 0; i < q.count; ++i)
    if (q.lines[i].colour == 0x6400u) side = std::fmax(side, std::hypot(q.lines[i].to[0] - q.lines[i].from[0],
                                                                        q.lines[i].to[1] - q.lines[i].from[1],
                                                                        q.lines[i].to[2] - q.lines[i].from[2]));
  // Eight pixels at the depth the ring is placed in front of the eye.
  const z3dcamera& c = view_->camera;
  const float angle = c.viewangleinuse > 0 ? c.viewangleinuse : c.viewangle;
  const float depth = c.perspective ? 0.45f * c.distance : c.distance;
  EXPECT_NEAR(side, 8.0f * 2.0f * std::tan(angle / 2) * depth / c.words[1], 1e-3f * side);
  state()->snaplineon = 0;
  clearthicklines();
}

}  // namespace
