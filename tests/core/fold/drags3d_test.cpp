// The pointer drags of the 3D editing tools: the array size, the position
// on a drag plane and the rounding of lengths.
#include "core/fold/drags3d.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/fold/tearbase.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/model/view.h"
#include "core/fold/measure3d.h"
#include "foldfixture.h"

namespace {

class Drags3d : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    // A parallel camera looking down on the x-y plane at a slant.
    z3dcamera& c = view_.camera;
    c.words[0] = 800;
    c.words[1] = 600;
    c.distance = 400.0f;
    c.viewangle = 1.0f;
    c.elevation = 0.7f;
    c.azimuth = 0.3f;
    const float dir[3] = {std::cos(0.7f) * std::sin(0.3f), std::cos(0.7f) * std::cos(0.3f), -std::sin(0.7f)};
    for (int i = 0; i < 3; ++i) c.eye[i] = -dir[i] * c.distance;
    setviewmatrix(&c);
  }
  // The pixel a scene point shows at.
  void pixel(float x, float y, float z, int* px, int* py) {
    const float p[3] = {x, y, z};
    float s[2];
    projectpoint3d(&view_.camera, p, s);
    *px = static_cast<int>(std::lround(s[0]));
    *py = static_cast<int>(std::lround(s[1]));
  }
  zarraycopy* array() {
    zarraycopy* a = new zarraycopy{};
    const float axes[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
      a->xaxis[i] = axes[0][i];
      a->yaxis[i] = axes[1][i];
      a->zaxis[i] = axes[2][i];
      a->zaxis2[i] = axes[3][i];
      a->boxsize[i] = 10.0f;
      a->gutter[i] = 2.0f;
    }
    a->step[0] = a->step[1] = 12.0f;
    a->nselected = 1;
    state()->arraycopydata = a;
    return a;
  }
  int undosteps() {
    int n = 0;
    for (z3dundostep* u = state()->undohead; u != nullptr; u = u->next) ++n;
    return n;
  }
  zview_tag view_{};
};

TEST_F(Drags3d, ArrayCountsFollowTheCornerUpToTwentyEachWay) {
  EXPECT_EQ(iDragArrayCopy_impl(doc_, &view_, nullptr, 100, 100, 1), 0);
  zarraycopy* a = array();
  int x, y;
  pixel(30, -30, 0, &x, &y);
  ASSERT_EQ(iDragArrayCopy_impl(doc_, &view_, nullptr, x, y, 1), 1);
  // (30 + 2) / 12 + 0.6 gives 3 along x; the same backwards along y.
  EXPECT_EQ(a->counts[0], 3);
  EXPECT_EQ(a->counts[1], 3);
  EXPECT_EQ(a->dirsign[1], -1.0f);
  EXPECT_NEAR(a->farcorner[0], 24.0f, 1e-3f);
  EXPECT_NEAR(a->farcorner[1], -24.0f, 1e-3f);
  EXPECT_EQ(state()->editmode, 6);
  pixel(5000, 3, 0, &x, &y);
  ASSERT_EQ(iDragArrayCopy_impl(doc_, &view_, nullptr, x, y, 2), 1);
  EXPECT_EQ(a->counts[0], 20);
  EXPECT_EQ(a->counts[1], 1);
  EXPECT_EQ(a->perlayer, 20);
  iClearArrayCopyData_impl(doc_);
}

TEST_F(Drags3d, LayersStopWhereTheDocumentWouldOverflow) {
  zarraycopy* a = array();
  int x, y;
  pixel(54, 0, 0, &x, &y);
  ASSERT_EQ(iDragArrayCopy_impl(doc_, &view_, nullptr, x, y, 1), 1);
  ASSERT_EQ(a->perlayer, 5);
  // Up high: 5 layers of room in an empty document ...
  pixel(54, 0, 55, &x, &y);
  ASSERT_EQ(iDragArrayCopy_impl(doc_, &view_, nullptr, x, y, 3), 1);
  EXPECT_NEAR(a->height, 55.0f, 0.5f);
  EXPECT_EQ(a->counts[2], 5);
  // ... but only (28,000 - 27,990) / 5 beside 27,990 designs.
  for (int k = 0; k < 27990; ++k) appenddesign(state(), newfolddesign());
  pixel(54, 0, 500, &x, &y);
  ASSERT_EQ(iDragArrayCopy_impl(doc_, &view_, nullptr, x, y, 3), 1);
  EXPECT_EQ(a->counts[2], 2);
  iClearArrayCopyData_impl(doc_);
}

TEST_F(Drags3d, APlaneDragMovesTheSelectionOnlyWhenDropped) {
  int x, y;
  EXPECT_EQ(iDragOnPlane_impl(doc_, &view_, nullptr, 1, 1, 1), 0);
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  selectdesign(d, &state()->designselection, nullptr);
  d->selected = 1;
  zplanedrag* p = state()->planedragdata = new zplanedrag{};
  p->plane.planexform = kIdentity3d;
  p->plane.normal[2] = 1.0f;
  p->baseoffset[2] = 1.0f;
  pixel(20, 10, 0, &x, &y);
  ASSERT_EQ(iDragOnPlane_impl(doc_, &view_, nullptr, x, y, 1), 1);
  EXPECT_EQ(state()->editmode, 1);
  EXPECT_NEAR(p->current[0], 20.0f, 0.5f);
  EXPECT_NEAR(p->offset[2], 1.0f, 1e-4f);
  EXPECT_EQ(d->facelist->facetransform.m[9], 0.0f);
  EXPECT_EQ(undosteps(), 0);
  // The floor shadow was cast where the designs stood.
  state()->shadowgrid = new zshadowgrid;
  ASSERT_EQ(iDragOnPlane_impl(doc_, &view_, nullptr, x, y, 0), 1);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  EXPECT_EQ(state()->editmode, 0);
  EXPECT_NEAR(d->facelist->facetransform.m[9], 20.0f, 0.5f);
  EXPECT_NEAR(d->facelist->facetransform.m[11], 1.0f, 1e-4f);
  EXPECT_EQ(undosteps(), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(Drags3d, PlaneDragSnapsToTheOutlineNearTheMouse) {
  zplanedrag* p = state()->planedragdata = new zplanedrag{};
  p->plane.planexform = kIdentity3d;
  p->plane.normal[2] = 1.0f;
  p->plane.planeoutline = foldtest::square(0, 0, 40);
  p->outlinesnap = 1;
  p->snaptol = 8.0f;
  int x, y;
  pixel(40.3f, 19.6f, 0, &x, &y);  // by the middle of the right side
  ASSERT_EQ(iDragOnPlane_impl(doc_, &view_, nullptr, x, y, 1), 1);
  EXPECT_NEAR(p->current[0], 40.0f, 1e-3f);
  EXPECT_NEAR(p->current[1], 20.0f, 1e-3f);
  pixel(20, 25, 0, &x, &y);  // well inside: left where it is
  iDragOnPlane_impl(doc_, &view_, nullptr, x, y, 1);
  EXPECT_NEAR(p->current[1], 25.0f, 0.5f);
}

// A point of another design's edge near the mouse takes the place of the
// point under the mouse, carried into the plane.
TEST_F(Drags3d, PlaneDragSnapsToADesignsEdge) {
  design({foldtest::square(100, 0, 10)});
  zplanedrag* p = state()->planedragdata = new zplanedrag{};
  p->plane.planexform = kIdentity3d;
  p->plane.normal[2] = 1.0f;
  p->snaptol = 8.0f;
  int x, y;
  pixel(112, 5, 0, &x, &y);  // 3 pixels off the right edge
  ASSERT_EQ(iDragOnPlane_impl(doc_, &view_, nullptr, x, y, 1), 1);
  EXPECT_NEAR(p->current[0], 110.0f, 0.05f);
  EXPECT_NEAR(p->current[2], 0.0f, 1e-4f);
  // With snapping off the point under the mouse stands.
  p->snapoff = 1;
  iDragOnPlane_impl(doc_, &view_, nullptr, x, y, 1);
  EXPECT_NEAR(p->current[0], 112.0f, 0.5f);
}

TEST_F(Drags3d, LengthsRoundToTheStepOnlyWithinThePixelTolerance) {
  const float dir[3] = {1, 0, 0}, end[3] = {12.4f, 0, 0};
  int x, y;
  pixel(12.4f, 0, 0, &x, &y);
  float s[2];
  const float ten[3] = {10, 0, 0};
  projectpoint3d(&view_.camera, ten, s);
  const float apart = std::hypot(s[0] - x, s[1] - y);
  ASSERT_GT(apart, 2.0f);
  const float mx = static_cast<float>(x), my = static_cast<float>(y);
  EXPECT_FLOAT_EQ(lengthsnap(&view_.camera, 5.0f, apart + 1.0f, mx, my, dir, end, 12.4f), 10.0f);
  EXPECT_FLOAT_EQ(lengthsnap(&view_.camera, 5.0f, apart - 1.0f, mx, my, dir, end, 12.4f), 12.4f);
  EXPECT_FLOAT_EQ(lengthsnap(&view_.camera, 5.0f, 0.0f, mx, my, dir, end, 12.4f), 12.4f);
  EXPECT_FLOAT_EQ(lengthsnap(&view_.camera, 5.0f, 1e6f, mx, my, dir, end, -12.4f), -10.0f);
  EXPECT_FLOAT_EQ(lengthsnap(&view_.camera, 0.0f, 1e6f, mx, my, dir, end, 12.4f), 12.4f);
}

class ConLineDrag : public Drags3d {
 protected:
  z3dconlinetool* tool(std::initializer_list<float> xs) {
    z3dconlinetool* t = state()->conlinedata = new z3dconlinetool{};
    for (float x : xs) {
      zfolddesign* d = design({foldtest::square(x, 0, 40)});
      z3dconlineentry& e = t->entries[t->count++];
      e.design = d;
      e.face = d->facelist;
      e.start3d[0] = x;
      e.normal[2] = 1.0f;
      e.direction[0] = 1.0f;
    }
    return t;
  }
  float drag(float x, float y, float step, float tol, int* mode = nullptr) {
    int px, py;
    pixel(x, y, 0, &px, &py);
    int m = 0;
    return iDrag3dConLine_impl(doc_, &view_, nullptr, px, py, step, tol, mode != nullptr ? mode : &m);
  }
};

TEST_F(ConLineDrag, TheEntryUnderTheMouseOrElseTheFirst) {
  EXPECT_EQ(drag(0, 0, 0, 5), 0.0f);
  z3dconlinetool* t = tool({100, 200});
  drag(220, 20, 0, 5);
  EXPECT_EQ(t->chosen, 1);
  drag(-300, -300, 0, 5);  // over no face and near none
  EXPECT_EQ(t->chosen, 0);
  drag(139, 50, 0, 1e6f);  // off every face, but by the first's outline
  EXPECT_EQ(t->chosen, 0);
  drag(199, 50, 0, 1e6f);
  EXPECT_EQ(t->chosen, 1);
}

TEST_F(ConLineDrag, LengthsRunAlongTheLineAndSnapNearTheMouse) {
  z3dconlinetool* t = tool({0});
  EXPECT_NEAR(drag(12.4f, 5, 5, 0.0f), 12.4f, 0.5f);  // a pixel is 0.7 units
  // 10 pixels reach the snapped end (8 pixels off) but no corner or
  // middle of the face's edges (13 pixels off).
  EXPECT_FLOAT_EQ(drag(12.4f, 5, 5, 10.0f), 10.0f);
  EXPECT_EQ(t->negative, 0);
  // Near the middle of an edge the line ends there, unrounded by the
  // step.
  EXPECT_FLOAT_EQ(drag(21, 1, 7, 5.0f), 20.0f);
  EXPECT_NEAR(drag(-7, 5, 0, 5), 7.0f, 0.5f);
  EXPECT_EQ(t->negative, 1);
  float value = 0, length = 0;
  int px, py;
  pixel(20, 3, 0, &px, &py);
  iDrag3DLine_impl(doc_, &view_, nullptr, px, py, 10, 1e6f, &value, &length);
  EXPECT_FLOAT_EQ(value, 20.0f);
  EXPECT_FLOAT_EQ(length, 20.0f);
}

TEST_F(ConLineDrag, AnglesFromTheLineOrItsPerpendicular) {
  z3dconlinetool* t = tool({0});
  t->entries[0].anglemode = 1;
  int mode = 0;
  // 46.4 degrees from the line: tool mode 0 measures from the
  // perpendicular and rounds to 45 near the mouse.
  EXPECT_NEAR(drag(100, 105, 0, 10.0f, &mode), 0.7853982f, 1e-5f);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(t->perpendicular, 1);
  EXPECT_NEAR(drag(100, 105, 0, 0.0f), std::atan2(100.0f, 105.0f), 5e-3f);
  t->mode = 2;
  EXPECT_NEAR(drag(100, 105, 0, 10.0f), std::atan2(105.0f, 100.0f), 5e-3f);
  EXPECT_EQ(t->perpendicular, 0);
  EXPECT_NEAR(t->lastlength, std::hypot(100.0f, 105.0f), 0.7f);
  // Snapped to the face's far corner the line ends there, its angle
  // never rounded.
  t->mode = 0;
  EXPECT_NEAR(drag(41, 41.5f, 0, 5.0f), 0.7853982f, 1e-5f);
  EXPECT_NEAR(t->lastlength, std::hypot(40.0f, 40.0f), 1e-3f);
}

}  // namespace
