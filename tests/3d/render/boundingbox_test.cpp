// The bounding box picked by a side or an edge and resized, and the floor
// shadow grid: its floor, its sides, its blur and the light passes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "../renderfixture.h"
#include "core/fold/contacts.h"
#include "3d/render/boundingbox.h"
#include "3d/render/dims3d.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/render/thicklines.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/projection.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/undo3d.h"
#include "core/fold/foldservices.h"
#include "core/model/work.h"
#include "tests/facility.h"

namespace {

constexpr float kPi = 3.14159265f;

class BoundingBox : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    setcurview(view_);
  }
  void TearDown() override {
    setcurview(nullptr);
    RenderDocTest::TearDown();
  }
  void pixel(const float p[3], float out[2]) { project3dpointflip(&view_->camera, p, 0, out); }
  bool messageblank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }
  // Every pixel of the light's picture is drawn on.
  static zlightpicture allinked() {
    return [](zdoc_tag*, z3dcamera*, std::function<bool(int, int)>* inked) {
      *inked = [](int, int) { return true; };
      return true;
    };
  }
};

TEST_F(BoundingBox, SidePickOrder) {
  struct {
    float box[4];  // minimum x, y, maximum x, y
    float x, y, tol;
    int side;
  } cases[] = {
      {{100, 100, 300, 200}, 200, 150, 10, 0},  // far from every side
      {{100, 100, 300, 200}, 101, 150, 10, 1},
      {{100, 100, 300, 200}, 299, 150, 10, 2},
      {{100, 100, 300, 200}, 200, 199, 10, 3},
      {{100, 100, 300, 200}, 200, 101, 10, 4},
      // Midway between left and right with every side as near: the left.
      {{0, 0, 100, 100}, 50, 50, 60, 1},
      // Equally near both y sides: the minimum-y side wins only when
      // strictly nearest, so the maximum-y side is taken.
      {{0, 0, 400, 100}, 200, 50, 60, 3},
      {{0, 0, 400, 100}, 200, 50, 50, 0},  // the tolerance is a strict bound
  };
  for (const auto& c : cases) EXPECT_EQ(boxsideat(c.box, c.x, c.y, c.tol), c.side) << c.x << ',' << c.y;
}

TEST_F(BoundingBox, ShownComputedAndRecomputed) {
  EXPECT_EQ(iDisplayBoundingBox_impl(1), 0);  // no design: nothing to box
  EXPECT_GT(state()->bbox[0], state()->bbox[3]);
  z3dsize none{};
  EXPECT_EQ(igetBoundingBox_impl(&none), 0);
  carton();
  EXPECT_EQ(iDisplayBoundingBox_impl(1), 1);
  EXPECT_EQ(state()->bboxflag, 1);
  EXPECT_EQ(state()->bboxpending, 1);
  z3dsize e{};
  ASSERT_EQ(igetBoundingBox_impl(&e), 1);
  EXPECT_FLOAT_EQ(state()->bbox[0], e.minx);
  EXPECT_FLOAT_EQ(state()->bbox[5], e.maxz);
  // A user-set size stands until recomputed.
  state()->bbox[3] += 50;
  EXPECT_EQ(iDisplayBoundingBox_impl(1), 1);
  EXPECT_FLOAT_EQ(state()->bbox[3], e.maxx + 50);
  EXPECT_EQ(iRecomputeBoundingBox_impl(doc_), 1);
  EXPECT_FLOAT_EQ(state()->bbox[3], e.maxx);
  EXPECT_FLOAT_EQ(state()->bboxsave[3], e.maxx);
  EXPECT_EQ(iDisplayBoundingBox_impl(0), 0);
  EXPECT_EQ(state()->bboxflag, 0);
  EXPECT_TRUE(messageblank());
}

TEST_F(BoundingBox, EdgeSeenEndOnIsNeverPicked) {
  carton();
  // Straight down without perspective: the vertical edges shrink to points.
  view_->camera.elevation = kPi / 2;
  view_->camera.perspective = 0;
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  ASSERT_EQ(iRecomputeBoundingBox_impl(doc_), 1);
  const float* b = state()->bbox;
  const float corner[3] = {b[0], b[1], b[2]};
  float w[2];
  pixel(corner, w);
  float size[3];
  zbboxedge* none = nullptr;
  const int kind = iSelectBoundingBoxEdge_impl(static_cast<int>(std::lround(w[0])), static_cast<int>(std::lround(w[1])),
                                               5.0f, 1, size, none, none);
  EXPECT_TRUE(kind == 0 || kind == 1) << kind;
  EXPECT_NE(state()->bboxedgekind, 3);
  EXPECT_EQ(state()->bboxedgeset, 1);
  EXPECT_NEAR(size[0], b[3] - b[0], 1e-4);
  // Far from every edge: nothing, though the nearest is remembered.
  EXPECT_EQ(iSelectBoundingBoxEdge_impl(-5000, -5000, 5.0f, 0, size, none, none), -1);
}

TEST_F(BoundingBox, SideMovesFitAndRefuse) {
  carton();
  view_->camera.azimuth = 0;
  view_->camera.elevation = 0;
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  ASSERT_EQ(iRecomputeBoundingBox_impl(doc_), 1);
  const float x0 = state()->bbox[0], x1 = state()->bbox[3];
  float change = 0, gap = 0, size = 0;
  // The right side moved out by 10.
  ASSERT_EQ(iMoveBoundingBoxSide_impl(2, 1, 10.0f, 0, &change, &gap, &size), 1);
  EXPECT_NEAR(state()->bbox[3], x1 + 10, 1e-3);
  EXPECT_NEAR(size, x1 - x0 + 10, 1e-3);
  EXPECT_NEAR(change, 10, 1e-3);
  EXPECT_NEAR(gap, 10, 1e-3);
  // Symmetric: both sides, the change and gap per side.
  ASSERT_EQ(iMoveBoundingBoxSide_impl(1, 2, 5.0f, 1, &change, &gap, &size), 1);
  EXPECT_NEAR(state()->bbox[0], x0 - 5, 1e-3);
  EXPECT_NEAR(state()->bbox[3], x1 + 5, 1e-3);
  EXPECT_NEAR(gap, 5, 1e-3);
  // Kind 5 fits that axis to the designs whatever the value.
  ASSERT_EQ(iMoveBoundingBoxSide_impl(2, 5, 1234.0f, 0, &change, &gap, &size), 1);
  EXPECT_NEAR(state()->bbox[0], x0, 1e-4);
  EXPECT_NEAR(state()->bbox[3], x1, 1e-4);
  // Inside out: refused, the box left as it was; bad values too.
  const float before[6] = {state()->bbox[0], state()->bbox[1], state()->bbox[2],
                           state()->bbox[3], state()->bbox[4], state()->bbox[5]};
  EXPECT_EQ(iMoveBoundingBoxSide_impl(2, 1, -1000.0f, 0, &change, &gap, &size), 0);
  EXPECT_EQ(iMoveBoundingBoxSide_impl(2, 1, NAN, 0, &change, &gap, &size), 0);
  EXPECT_EQ(iMoveBoundingBoxSide_impl(7, 1, 1.0f, 0, &change, &gap, &size), 0);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(state()->bbox[i], before[i]);
  EXPECT_TRUE(messageblank());
}

TEST_F(BoundingBox, DragSnapsToSteps) {
  carton();
  view_->camera.azimuth = 0;
  view_->camera.elevation = 0;
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  ASSERT_EQ(iRecomputeBoundingBox_impl(doc_), 1);
  const float k = view3dpixelscale(doc_, &view_->camera);
  float w[4];
  projectedbox(&view_->camera, state()->bbox, w);
  const float width = (w[2] - w[0]) / k;
  // The right side dragged 3.3 units out: with a step of 10 on the new
  // size (kind 3) a near multiple is taken only within the snap reach.
  const int x = static_cast<int>(std::lround(w[2] + 3.3f * k)), y = static_cast<int>((w[1] + w[3]) / 2);
  float offset = 0, gap = 0, size = 0;
  int p[4][2] = {};
  ASSERT_NE(iDragBoundingBoxSide_impl(nullptr, 2, 3, x, y, 0.0f, 0.0f, 0, &offset, &gap, &size, p[0], p[1], p[2], p[3]),
            nullptr);
  EXPECT_NEAR(size, width + 3.3f, 0.6f);
  const float raw = size;
  const float near = std::round(raw / 10) * 10;
  iDragBoundingBoxSide_impl(nullptr, 2, 3, x, y, 10.0f, 100.0f, 0, &offset, &gap, &size, p[0], p[1], p[2], p[3]);
  EXPECT_FLOAT_EQ(size, near);
  iDragBoundingBoxSide_impl(nullptr, 2, 3, x, y, 10.0f, 1e-6f, 0, &offset, &gap, &size, p[0], p[1], p[2], p[3]);
  EXPECT_FLOAT_EQ(size, raw);
  // The dragged side's window points lie where the cursor put it.
  EXPECT_NEAR(p[0][0], x, 2);
  EXPECT_EQ(p[0][0], p[1][0]);
  // A drag far inside the box makes a negative size: refused.
  EXPECT_EQ(iDragBoundingBoxSide_impl(nullptr, 2, 3, static_cast<int>(w[0]) - 500, y, 0.0f, 0.0f, 0, &offset, &gap,
                                      &size, p[0], p[1], p[2], p[3]),
            nullptr);
}

TEST_F(BoundingBox, OtherObjectsMoveWithTheDesigns) {
  carton();
  ASSERT_EQ(iRecomputeBoundingBox_impl(doc_), 1);
  ASSERT_NE(buildshadowgrid(doc_, allinked()), nullptr);
  auto* d = new z3ddim;
  d->start[0] = 1;
  d->textpoint[2] = 2;
  state()->dims3d.push_back(d);
  const float x0 = state()->bbox[0], gx = state()->shadowgrid->xmin, fz = state()->shadowgrid->floorz;
  moveother3dobjects(doc_, 10, 0, -3);
  EXPECT_FLOAT_EQ(state()->bbox[0], x0 + 10);
  EXPECT_EQ(state()->bboxpending, 0);
  EXPECT_FLOAT_EQ(state()->shadowgrid->xmin, gx + 10);
  EXPECT_FLOAT_EQ(state()->shadowgrid->floorz, fz - 3);
  EXPECT_FLOAT_EQ(d->start[0], 11);
  EXPECT_FLOAT_EQ(d->textpoint[2], -1);
  // Bad vectors move nothing; a box not computed stays so.
  moveother3dobjects(doc_, NAN, 0, 0);
  EXPECT_FLOAT_EQ(state()->bbox[0], x0 + 10);
  state()->bbox[0] = 1;
  state()->bbox[3] = 0;
  movebbox3d(doc_, 5, 5, 5);
  EXPECT_FLOAT_EQ(state()->bbox[0], 1);
}

TEST_F(BoundingBox, BoxFollowsACommonMove) {
  zfolddesign* a = carton();
  zfolddesign* b = tube({20, 10}, 10, kPi);
  ASSERT_EQ(iRecomputeBoundingBox_impl(doc_), 1);
  auto* dim = new z3ddim;
  state()->dims3d.push_back(dim);
  const float x0 = state()->bbox[0], z1 = state()->bbox[5];
  std::vector<zundopose> before = {currentpose(a), currentpose(b)};
  shiftdesign(doc_, a, 5, 0, 2);
  shiftdesign(doc_, b, 5, 0, 2);
  EXPECT_TRUE(carrybox3d(doc_, before));
  EXPECT_NEAR(state()->bbox[0], x0 + 5, 1e-3);
  EXPECT_NEAR(state()->bbox[5], z1 + 2, 1e-3);
  EXPECT_NEAR(dim->start[0], 5, 1e-3);
  EXPECT_EQ(state()->bboxpending, 0);
  // Designs moved apart: the box stays for recomputation.
  before = {currentpose(a), currentpose(b)};
  shiftdesign(doc_, a, 7, 0, 0);
  EXPECT_FALSE(carrybox3d(doc_, before));
  EXPECT_NEAR(state()->bbox[0], x0 + 5, 1e-3);
  // A pose missing for a design: the same.
  before.pop_back();
  EXPECT_FALSE(carrybox3d(doc_, before));
}

TEST_F(BoundingBox, OutlineBoxesQueued) {
  zfolddesign* d = carton();
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  clearthicklines();
  EXPECT_FALSE(drawselectionboxes(doc_, &view_->camera, 1));
  ASSERT_EQ(iDisplayBoundingBox_impl(1), 1);
  d->extentflag = 1;
  EXPECT_TRUE(drawselectionboxes(doc_, &view_->camera, 1));
  // Twelve edges as plain lines, and a marker at the middle of each.
  auto counted = [](uint32_t colour, int kind) {
    int n = 0;
    const zthickqueue& q = thicklinequeue();
    for (int i = 0; i < q.count; ++i) n += q.lines[i].colour == colour && q.lines[i].kind == kind ? 1 : 0;
    return n;
  };
  EXPECT_EQ(counted(159u, 1), 12);
  EXPECT_EQ(counted(159u, 2), 12);
  EXPECT_EQ(counted(0xFF7F00u, 1), 12);
  EXPECT_EQ(counted(0xFF7F00u, 2), 12);
  // The last extended design's contact segments: a line each, with
  // markers at both ends and the middle; in windows only.
  iDisplayBoundingBox_impl(0);
  d->extentflag = 0;
  zcontactseg seg{};
  seg.end[0] = 40.0f;
  state()->contacts = &seg;
  clearthicklines();
  EXPECT_FALSE(drawselectionboxes(doc_, &view_->camera, 2));
  EXPECT_TRUE(drawselectionboxes(doc_, &view_->camera, 1));
  EXPECT_EQ(counted(0xFF7F00u, 1), 1);
  EXPECT_EQ(counted(0xFF7F00u, 2), 3);
  state()->contacts = nullptr;
  d->extentflag = 1;
  // A design being moved or turned shows no box where it stood; copies
  // leave the original in place, so it keeps its box.
  iDisplayBoundingBox_impl(0);
  d->moving = 1;
  for (int mode : {1, 3, 5, 2}) {
    clearthicklines();
    drag3d().doc = doc_;
    drag3d().dragmode = mode;
    EXPECT_EQ(drawselectionboxes(doc_, &view_->camera, 1), mode == 2) << mode;
  }
  drag3d() = z3ddrag{};
  d->moving = 0;
  // A hidden extended design draws no box.
  clearthicklines();
  d->invisible = 1;
  iDisplayBoundingBox_impl(0);
  EXPECT_FALSE(drawselectionboxes(doc_, &view_->camera, 1));
  clearthicklines();
}

TEST_F(BoundingBox, ShadowFloorAndGridSides) {
  // A box 10 by 10 by 5 (panels 10 and 5 round a 10 high tube).
  tube({10, 5, 10, 5}, 10, kPi / 2, 0.0f);
  z3dsize e{};
  ASSERT_EQ(igetBoundingBox_impl(&e), 1);
  zshadowgrid* g = buildshadowgrid(doc_, allinked());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(state()->shadowgrid, g);
  const float dz = e.maxz - e.minz;
  EXPECT_NEAR(g->xmax - g->xmin, e.maxx - e.minx + 2 * dz, 1e-4);
  EXPECT_NEAR(g->ymax - g->ymin, e.maxy - e.miny + 2 * dz, 1e-4);
  EXPECT_NEAR(g->xmax - g->xmin, 20.0f, 0.2f);
  EXPECT_NEAR(g->ymax - g->ymin, 20.0f, 0.2f);
  EXPECT_LT(g->floorz, e.minz);
  for (int side : {g->rows, g->columns}) {
    EXPECT_GE(side, 512);
    EXPECT_EQ(side & (side - 1), 0) << side;
  }
  EXPECT_EQ(g->cells.size(), static_cast<size_t>(g->rows) * g->columns);
  // Clearing drops it, once.
  EXPECT_EQ(iClearShadow_impl(doc_), 1);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  EXPECT_EQ(iClearShadow_impl(doc_), 0);
}

TEST_F(BoundingBox, LightsDarkenEachByItsOwnAmount) {
  tube({10, 5, 10, 5}, 10, kPi / 2, 0.0f);
  z3dstate* s = state();
  s->shadowsharpness = 100;  // no blur: cells show the passes exactly
  s->shadowintensity = 40;
  s->lightcount = 2;
  s->lightelevation[0] = s->lightelevation[1] = 1.2f;
  s->lightcolour[0] = 0x0000C8u;  // 200
  s->lightcolour[1] = 0x003200u;  // 50
  zshadowgrid* g = buildshadowgrid(doc_, allinked());
  ASSERT_NE(g, nullptr);
  const float unit = 40 * 0.01f * 255 / 250;
  const int unit1 = static_cast<int>(200 * unit), unit2 = static_cast<int>(50 * unit);
  std::set<int> values(g->cells.begin(), g->cells.end());
  // Both lights over the middle: lowered twice; no blur leaves no other shade.
  EXPECT_TRUE(values.count(255 - unit1 - unit2)) << *values.begin();
  for (int v : values) EXPECT_TRUE(v == 255 || v == 255 - unit1 || v == 255 - unit2 || v == 255 - unit1 - unit2) << v;

  // Lights only below the floor still shadow: then every one counts.
  s->lightelevation[0] = s->lightelevation[1] = -0.5f;
  g = buildshadowgrid(doc_, allinked());
  ASSERT_NE(g, nullptr);
  EXPECT_LT(*std::min_element(g->cells.begin(), g->cells.end()), 255);

  // A softness far out of range blurs within the grid, never past it.
  s->shadowsharpness = -1e30f;
  g = buildshadowgrid(doc_, allinked());
  ASSERT_NE(g, nullptr);
  EXPECT_LE(*std::max_element(g->cells.begin(), g->cells.end()), 255);

  // A softer shadow blurs: shades between the passes appear.
  s->lightelevation[0] = s->lightelevation[1] = 1.2f;
  s->shadowsharpness = 20;
  g = buildshadowgrid(doc_, allinked());
  ASSERT_NE(g, nullptr);
  std::set<int> blurred(g->cells.begin(), g->cells.end());
  EXPECT_GT(blurred.size(), 4u);
}

TEST_F(BoundingBox, LightPassGeometry) {
  // A light lower than 60 degrees casts as if it stood at 60.
  EXPECT_FLOAT_EQ(shadowelevation(0.3f), 1.0471975f);
  EXPECT_FLOAT_EQ(shadowelevation(1.3f), 1.3f);
  zshadowgrid g;
  g.xmin = -10;
  g.xmax = 10;
  g.ymin = -10;
  g.ymax = 10;
  g.rows = g.columns = 8;
  g.cells.assign(64, 255);
  // Straight above the middle, a narrow view: only the cells that project
  // into the picture are shaded; the rest stays 255.
  const float eye[3] = {0, 0, 100};
  shadowlightpass(eye, 0.0f, kPi / 2 - 1e-4f, 0.05f, [](int, int) { return true; }, &g, 30);
  EXPECT_EQ(g.cells[4 * 8 + 4], 225);  // the cell at the floor's centre
  EXPECT_EQ(g.cells[0], 255);           // the far corner falls outside
  // A picture with nothing drawn shades nothing.
  zshadowgrid h = g;
  shadowlightpass(eye, 0.0f, kPi / 2 - 1e-4f, 0.05f, [](int, int) { return false; }, &h, 30);
  EXPECT_EQ(h.cells, g.cells);
  // The blur keeps an even field even and never crosses 255 at the edges.
  zshadowgrid flat;
  flat.rows = flat.columns = 4;
  flat.cells.assign(16, 255);
  blurshadowgrid(&flat, 2, 2);
  for (uint8_t c : flat.cells) EXPECT_EQ(c, 255);
}

TEST_F(BoundingBox, RenderedLightPassKeepsTheLook) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  z3dstate* s = state();
  s->bboxflag = 1;
  s->axesflag = 1;
  s->graphflag = 1;
  s->shadowmode = 1;
  s->shadowsharpness = 100;
  s->viewmode = 2;
  const int lights = s->lightcount;
  zshadowgrid* g = buildshadowgrid(doc_);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(s->viewmode, 2);
  EXPECT_EQ(s->lightcount, lights);
  EXPECT_EQ(s->bboxflag, 1);
  EXPECT_EQ(s->axesflag, 1);
  EXPECT_EQ(s->graphflag, 1);
  EXPECT_EQ(s->shadowmode, 1);
  // The carton shades the floor under it, not the floor's corners.
  const size_t mid = static_cast<size_t>(g->rows / 2) * g->columns + g->columns / 2;
  EXPECT_LT(g->cells[mid], 255);
  EXPECT_EQ(g->cells[0], 255);
  clearmsg();
}

}  // namespace
