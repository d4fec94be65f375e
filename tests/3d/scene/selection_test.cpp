// Picking and selecting designs in the 3D view: single picks, grouped
// ranges, window selection and copies.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "3d/scene/designset.h"
#include "3d/scene/projection.h"
#include "3d/scene/selection.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/gluegroups.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"

namespace {

class SceneSelect : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    a_ = tube({100}, 60, 3.14159265f);
    b_ = tube({100}, 60, 3.14159265f);
    zmatrix3d t = kIdentity3d;
    t.m[9] = 300;
    transformdesign(t, b_);
    window800();
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  }
  void TearDown() override {
    while (zdesignrange* r = state()->ranges) {
      state()->ranges = r->next;
      delete r;
    }
    RenderDocTest::TearDown();
  }
  // The window pixel of a point of a panel's plane.
  void pixel(float x, float y, int* px, int* py) {
    const float p[3] = {x, y, 0};
    float out[2];
    project3dpointflip(&view_->camera, p, 0, out);
    *px = static_cast<int>(out[0]);
    *py = static_cast<int>(out[1]);
  }
  int count() {
    int n = 0;
    for (zselnode3d* s = state()->designselection; s != nullptr; s = s->next) ++n;
    return n;
  }
  zfolddesign* a_ = nullptr;
  zfolddesign* b_ = nullptr;
};

TEST(PickDepth, TheDepthIsThatOfTheFaceUnderThePoint) {
  // A triangle receding from depth 10 at the left to 30 at the right.
  const float a[3] = {0, 0, 10}, b[3] = {100, 0, 30}, c[3] = {0, 100, 10};
  struct row {
    const char* what;
    float x, y;
    bool perspective;
    float want;
  };
  const row rows[] = {
      {"a corner", 0, 0, false, 10},
      {"half way, parallel", 50, 0, false, 20},
      // The inverse depth runs straight: half way across the window lies
      // nearer the near end than the plain average.
      {"half way, perspective", 50, 0, true, 15},
      {"beyond the far corner, held", 200, 0, false, 30},
  };
  for (const row& r : rows) EXPECT_NEAR(trianglepointdepth(a, b, c, r.x, r.y, r.perspective), r.want, 1e-3) << r.what;
  // Seen edge-on: the middle of its depths.
  const float d[3] = {50, 0, 40};
  EXPECT_NEAR(trianglepointdepth(a, b, d, 20, 0, false), 25.0f, 1e-4);
}

TEST_F(SceneSelect, PicksToggleAndEmptySpaceKeepsTheSelection) {
  int x, y;
  pixel(50, 30, &x, &y);
  zfoldface* face = nullptr;
  EXPECT_EQ(pick3ddesign(doc_, view_, x, y, 2, &face, nullptr), a_);
  EXPECT_EQ(face, a_->facelist);
  EXPECT_EQ(iSelect3DDesign_impl(doc_, view_, nullptr, x, y, 2, 0), 1);
  EXPECT_EQ(a_->selected, 1);
  EXPECT_EQ(state()->selshown, 1);
  // Empty space, outside the window, a window of no size: nothing.
  int ex, ey;
  pixel(200, 30, &ex, &ey);
  EXPECT_EQ(iSelect3DDesign_impl(doc_, view_, nullptr, ex, ey, 2, 0), 0);
  EXPECT_EQ(iSelect3DDesign_impl(doc_, view_, nullptr, -5, 900, 2, 0), 0);
  EXPECT_EQ(count(), 1);
  // A face pick on a design that is not glued selects nothing.
  EXPECT_EQ(iSelect3DDesign_impl(doc_, view_, nullptr, x, y, 2, 1), 0);
  EXPECT_EQ(iSelect3DDesign_impl(doc_, view_, nullptr, x, y, 2, 0), 2);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(a_->selected, 0);
  view_->winwidth = view_->winheight = 0;
  view_->camera.words[0] = view_->camera.words[1] = 0;
  EXPECT_EQ(pick3ddesign(doc_, view_, x, y, 2, nullptr, nullptr), nullptr);
}

TEST_F(SceneSelect, FindingADesignKeepsTheWindowSizeInTheView) {
  int x, y;
  pixel(50, 30, &x, &y);
  view_->winwidth = 400;
  view_->winheight = 300;
  EXPECT_EQ(ifind3ddesign_impl(doc_, view_, 800, 600, x, y, 2), a_);
  EXPECT_EQ(view_->winwidth, 800);
  EXPECT_EQ(view_->winheight, 600);
  // A size of nothing leaves the view's own.
  EXPECT_EQ(ifind3ddesign_impl(doc_, view_, 0, 0, x, y, 2), a_);
  EXPECT_EQ(view_->winwidth, 800);
}

// A face is cut into triangles only when the circle of its sphere reaches
// the point: a point just off a corner is still within the aperture, and a
// face whose sphere lies elsewhere is passed over.
TEST_F(SceneSelect, APlacedModelInFrontOfAPanelIsPicked) {
  // A box 40 x 20 x 20 standing on the first panel.
  z3dmesh m;
  const float v[8][3] = {{0, 0, 0}, {40, 0, 0}, {40, 0, 20}, {0, 0, 20},
                         {0, 20, 0}, {40, 20, 0}, {40, 20, 20}, {0, 20, 20}};
  for (const auto& p : v) m.vertices.insert(m.vertices.end(), p, p + 3);
  const int quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  m.offsets.push_back(0);
  for (const auto& q : quads) {
    for (int t : {q[0], q[1], q[2], q[0], q[2], q[3]}) m.indices.push_back(t);
    m.offsets.push_back(static_cast<int32_t>(m.indices.size()) - 3);
    m.offsets.push_back(static_cast<int32_t>(m.indices.size()));
  }
  z3dmodel solid;
  solid.meshes.push_back(m);
  state()->scene.models.push_back(solid);
  zfolddesign* box = newfolddesign();
  appenddesign(state(), box);
  box->model = static_cast<int32_t>(state()->scene.models.size());
  box->transform = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 30, 20, 0}};
  // The middle of its top, over the panel.
  const float top[3] = {50, 30, 20};
  float out[2];
  project3dpointflip(&view_->camera, top, 0, out);
  const int x = static_cast<int>(out[0]), y = static_cast<int>(out[1]);
  zfoldface* face = a_->facelist;
  EXPECT_EQ(pick3ddesign(doc_, view_, x, y, 1.0f, &face, nullptr), box);
  EXPECT_EQ(face, nullptr);
  // A window round its top takes it into the selection.
  EXPECT_EQ(count(), 0);
  selectwindow3d(doc_, view_, x - 3, y - 3, x + 3, y + 3, 0);
  EXPECT_TRUE(design3dselected(state(), box));
  // Beside it the panel is picked, with its face.
  int px = 0, py = 0;
  pixel(5, 5, &px, &py);
  EXPECT_EQ(pick3ddesign(doc_, view_, px, py, 1.0f, &face, nullptr), a_);
  EXPECT_EQ(face, a_->facelist);
}

TEST_F(SceneSelect, TheFaceSphereLetsThroughWhatTheApertureReaches) {
  int cx, cy, kx, ky;
  facepixel(a_, a_->facelist, 50, 30, &cx, &cy);
  facepixel(a_, a_->facelist, 0, 0, &kx, &ky);
  const float len = std::hypot(static_cast<float>(kx - cx), static_cast<float>(ky - cy));
  ASSERT_GT(len, 10.0f);
  const int x = kx + static_cast<int>(std::lround(4.0f * (kx - cx) / len));
  const int y = ky + static_cast<int>(std::lround(4.0f * (ky - cy) / len));
  const float reach = std::hypot(static_cast<float>(x - kx), static_cast<float>(y - ky));
  EXPECT_EQ(pick3ddesign(doc_, view_, x, y, reach + 0.5f, nullptr, nullptr), a_);
  EXPECT_EQ(pick3ddesign(doc_, view_, x, y, reach - 1.0f, nullptr, nullptr), nullptr);
  zfacenode* node = a_->facelist->curnode;
  ASSERT_NE(node, nullptr);
  const float keep = node->centre[0];
  node->centre[0] += 1e4f;
  EXPECT_EQ(pick3ddesign(doc_, view_, cx, cy, 2, nullptr, nullptr), nullptr);
  node->centre[0] = keep;
  EXPECT_EQ(pick3ddesign(doc_, view_, cx, cy, 2, nullptr, nullptr), a_);
}

// Each surface of the board is picked only from its own side, as it is
// drawn; the design the shown cross section cuts is drawn, and picked,
// from both.
TEST_F(SceneSelect, ASurfaceSeenFromItsBackIsNotPickedUnlessTwoSided) {
  int x, y;
  facepixel(a_, a_->facelist, 50, 30, &x, &y);
  ASSERT_EQ(pick3ddesign(doc_, view_, x, y, 2, nullptr, nullptr), a_);
  zfacenode* node = a_->facelist->curnode;
  ASSERT_NE(node, nullptr);
  zfacemesh* m = node->mesh;
  const int nt = m->ntriangles;
  ASSERT_GE(m->nprimitives, 2 * nt);
  int32_t* const primitives = m->primitives;
  const uint16_t nprimitives = m->nprimitives;
  // The surface whose normal, carried into the scene, points at the eye.
  zfoldface* f = a_->facelist;
  const zmatrix3d t = followedby(f->facetransform, a_->transform);
  const zpt3 o = xformflatpt(50, 30, t), up = xformpt3d({50, 30, 1}, t);
  const float p0[3] = {o.x, o.y, o.z}, p1[3] = {up.x, up.y, up.z};
  z3dcamera cam = view_->camera;
  float wx, wy;
  const bool insidefacing = project3dpoint(&cam, cam.view, p1, &wx, &wy) < project3dpoint(&cam, cam.view, p0, &wx, &wy);
  struct Case {
    int from;  // first primitive kept: the outside's or the inside's triangles
    bool facing;
  } cases[] = {{0, !insidefacing}, {nt, insidefacing}};
  for (const Case& c : cases) {
    m->primitives = primitives + 2 * c.from;
    m->nprimitives = static_cast<uint16_t>(nt);
    EXPECT_EQ(pick3ddesign(doc_, view_, x, y, 2, nullptr, nullptr), c.facing ? a_ : nullptr) << c.from;
    state()->sectiondesign = a_;
    EXPECT_EQ(pick3ddesign(doc_, view_, x, y, 2, nullptr, nullptr), a_) << c.from;
    state()->sectiondesign = nullptr;
  }
  m->primitives = primitives;
  m->nprimitives = nprimitives;
}

// A design is near a point when a drawn face comes within the tolerance
// and its board's thickness as seen; the circle round a face reaching the
// point is not enough.
TEST_F(SceneSelect, ADesignIsNearWhereItsFacesAreDrawn) {
  const auto at = [&](float fx, float fy, float* x, float* y) {
    const zpt3 p = xformflatpt(fx, fy, followedby(a_->facelist->facetransform, a_->transform));
    const float q[3] = {p.x, p.y, p.z};
    z3dcamera cam = view_->camera;
    project3dpoint(&cam, cam.view, q, x, y);
  };
  float x, y;
  at(50, 30, &x, &y);
  EXPECT_TRUE(designnearpoint(doc_, view_, x, y, 2, a_));
  EXPECT_FALSE(designnearpoint(doc_, view_, x, y, 2, b_));
  // Above the top edge, well inside the circle round the 100 x 60 face.
  at(50, 85, &x, &y);
  EXPECT_FALSE(designnearpoint(doc_, view_, x, y, 2, a_));
  // Just off that edge: the reach is the tolerance and the caliper in pixels
  // (from the board's surfaces, which stand half a caliper off its middle).
  float ex, ey, cx, cy, lx, ly, rx, ry;
  at(50, 60, &ex, &ey);
  at(50, 30, &cx, &cy);
  at(0, 60, &lx, &ly);
  at(100, 60, &rx, &ry);
  // Square to the edge as drawn, away from the face.
  const float len = std::hypot(rx - lx, ry - ly);
  float ux = -(ry - ly) / len, uy = (rx - lx) / len;
  if (ux * (ex - cx) + uy * (ey - cy) < 0) ux = -ux, uy = -uy;
  z3dcamera cam = view_->camera;
  const float reach = 2.0f + a_->caliper() * view3dpixelscale(doc_, &cam);
  EXPECT_TRUE(designnearpoint(doc_, view_, ex + ux * (reach - 0.3f), ey + uy * (reach - 0.3f), 2, a_));
  EXPECT_FALSE(designnearpoint(doc_, view_, ex + ux * (reach + 1.0f), ey + uy * (reach + 1.0f), 2, a_));
  EXPECT_FALSE(designnearpoint(doc_, view_, std::nanf(""), y, 2, a_));
}

TEST_F(SceneSelect, RangesToggleWholeAndWindowsOnce) {
  state()->ranges = new zdesignrange{1, 2, 0, nullptr};
  int x, y;
  pixel(50, 30, &x, &y);
  EXPECT_EQ(iSelect3DDesign_impl(doc_, view_, nullptr, x, y, 2, 0), 1);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(b_->selected, 1);
  // A window over both designs of the range toggles the range once.
  int x1, y1, x2, y2;
  pixel(-20, -20, &x1, &y1);
  pixel(420, 80, &x2, &y2);
  EXPECT_EQ(iSelectWindow3DDesign_impl(doc_, view_, nullptr, x1, y1, x2, y2, nullptr), 1);
  EXPECT_EQ(count(), 0);
  // A window over empty space toggles nothing.
  EXPECT_EQ(iSelectWindow3DDesign_impl(doc_, view_, nullptr, 0, 0, 3, 3, nullptr), 0);
}

TEST_F(SceneSelect, CopiesOfAPartlySelectedSetAreAdded) {
  b_->masterp = a_;
  int copies = -1, selected = -1;
  EXPECT_EQ(iIsSelectedAllCopies_impl(doc_, &copies, &selected), 1);
  EXPECT_EQ(copies, 0);
  EXPECT_EQ(toggle3ddesign(doc_, a_), 1);
  EXPECT_EQ(iIsSelectedAllCopies_impl(doc_, &copies, &selected), 0);
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(selected, 1);
  iSelectAllCopies_impl(doc_);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(b_->selected, 1);
  // Picked last to first, the selection is walked in design-list order.
  EXPECT_EQ(toggle3ddesign(doc_, a_), 2);
  EXPECT_EQ(toggle3ddesign(doc_, a_), 1);
  ASSERT_EQ(state()->designselection->design, b_);
  iSelectAllCopies_impl(doc_);
  ASSERT_NE(state()->designselection, nullptr);
  EXPECT_EQ(state()->designselection->design, a_);
  EXPECT_EQ(count(), 2);
  // Nothing partly selected: nothing changes.
  iSelectAllCopies_impl(doc_);
  EXPECT_EQ(count(), 2);
  b_->masterp = nullptr;
  state()->selshown = 0;
  EXPECT_EQ(iset3dSelectPurple_impl(doc_), 1);
  EXPECT_EQ(iset3dSelectPurple_impl(doc_), 0);
}

TEST_F(SceneSelect, TheSelectionTakesTheListOrderAndLosesDesignsNoLongerListed) {
  EXPECT_EQ(toggle3ddesign(doc_, b_), 1);
  EXPECT_EQ(toggle3ddesign(doc_, a_), 1);
  // An entry of a design that has left the list, with a piece under it.
  zfolddesign gone{};
  zselnode3d* stale = newselnode();
  stale->design = &gone;
  stale->chain = newselnode();
  stale->chain->design = &gone;
  stale->next = state()->designselection;
  state()->designselection = stale;
  a_->selected = 0;
  reorderdesignsel(doc_);
  ASSERT_EQ(count(), 2);
  EXPECT_EQ(state()->designselection->design, a_);
  EXPECT_EQ(state()->designselection->next->design, b_);
  EXPECT_EQ(a_->selected, 1);
  EXPECT_EQ(state()->hasselection, 1);
  // Only stale entries: nothing stays selected.
  freesellist(&state()->designselection);
  state()->designselection = newselnode();
  state()->designselection->design = &gone;
  reorderdesignsel(doc_);
  EXPECT_EQ(state()->designselection, nullptr);
  EXPECT_EQ(state()->hasselection, 0);
  EXPECT_EQ(b_->selected, 0);
}

TEST_F(SceneSelect, SplittingCopiesMakesTheSelectedASetOfTheirOwn) {
  a_->masterp = a_;
  zfolddesign* b = duplicatedesign(doc_, a_);
  zfolddesign* c = duplicatedesign(doc_, a_);
  zfolddesign* d = duplicatedesign(doc_, a_);
  ASSERT_EQ(d->masterp, a_);
  // Nothing partly selected: nothing to split.
  EXPECT_EQ(iSplitDesignCopies_impl(doc_), 0);
  toggle3ddesign(doc_, c);
  toggle3ddesign(doc_, d);
  EXPECT_EQ(iSplitDesignCopies_impl(doc_), 1);
  // The unselected keep their master; the selected are headed by the
  // first of them.
  EXPECT_EQ(a_->masterp, a_);
  EXPECT_EQ(b->masterp, a_);
  EXPECT_EQ(c->masterp, c);
  EXPECT_EQ(d->masterp, c);
  int copies = -1, selected = -1;
  EXPECT_EQ(iIsSelectedAllCopies_impl(doc_, &copies, &selected), 1);
  EXPECT_EQ(copies, 2);
  // The master selected alone: it stays master of itself, its copy heads
  // the rest.
  toggle3ddesign(doc_, c);
  toggle3ddesign(doc_, d);
  toggle3ddesign(doc_, a_);
  EXPECT_EQ(iSplitDesignCopies_impl(doc_), 1);
  EXPECT_EQ(a_->masterp, a_);
  EXPECT_EQ(b->masterp, b);
  EXPECT_EQ(c->masterp, c);
  EXPECT_EQ(iSplitDesignCopies_impl(doc_), 0);
}

TEST_F(SceneSelect, AfterASplitEveryFaceReachesItsSection) {
  a_->masterp = a_;
  zfolddesign* c = duplicatedesign(doc_, a_);
  flatsections(doc_);
  ASSERT_NE(a_->facelist->facesection, nullptr);
  // A face whose section reference went stale, as a renumbering leaves it.
  for (zfolddesign* d : {a_, b_, c})
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->facesection = nullptr;
  toggle3ddesign(doc_, c);
  EXPECT_EQ(iSplitDesignCopies_impl(doc_), 1);
  EXPECT_EQ(c->masterp, c);
  for (zfolddesign* d : {a_, b_, c})
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) EXPECT_NE(f->facesection, nullptr);
  EXPECT_TRUE(msgok());
  // Selecting all copies settles them too.
  for (zfoldface* f = a_->facelist; f != nullptr; f = f->next) f->facesection = nullptr;
  iSelectAllCopies_impl(doc_);
  for (zfoldface* f = a_->facelist; f != nullptr; f = f->next) EXPECT_NE(f->facesection, nullptr);
}

TEST_F(SceneSelect, AGluedBodysSphereReachesAWindowWithinItsMargin) {
  // A window over a panel of the first design; the design's glue group's
  // sphere is moved away along x until its centre lies a given number of
  // projected radii beyond the window.
  int x, y;
  pixel(50, 30, &x, &y);
  const float x1 = static_cast<float>(x - 3), y1 = static_cast<float>(y - 3);
  const float x2 = static_cast<float>(x + 3), y2 = static_cast<float>(y + 3);
  zgluegroup g;
  g.designs = {a_};
  g.radius = 20.0f;
  a_->gluegroup = &g;
  // A failed assertion below leaves early: the design must not keep naming
  // the group on this frame.
  struct unhook {
    zfolddesign* d;
    ~unhook() { d->gluegroup = nullptr; }
  } hook{a_};
  z3dcamera cam = view_->camera;
  // How far beyond the window the projected centre of a sphere at c lies,
  // in projected radii.
  auto beyond = [&](float cxw) {
    const float c[3] = {cxw, 30, 0};
    float cx = 0, cy = 0;
    project3dpoint(&cam, cam.view, c, &cx, &cy);
    float r = 0;
    for (int axis = 0; axis < 3; ++axis) {
      float p[3] = {c[0], c[1], c[2]};
      p[axis] += g.radius;
      float px = 0, py = 0;
      project3dpoint(&cam, cam.view, p, &px, &py);
      r = std::max(r, std::hypot(px - cx, py - cy));
    }
    const float need = std::max(std::max(x1 - cx, cx - x2), std::max(y1 - cy, cy - y2));
    return need / r;
  };
  auto placeat = [&](float ratio) {
    for (float cxw = 50; cxw < 5000; cxw += 0.25f)
      if (beyond(cxw) >= ratio) return cxw;
    return -1.0f;
  };
  struct row {
    float ratio;
    int selected;
  } rows[] = {{1.1f, 1}, {1.3f, 0}};
  for (const row& r : rows) {
    const float at = placeat(r.ratio);
    ASSERT_GT(at, 0) << r.ratio;
    g.centre[0] = at;
    g.centre[1] = 30;
    g.centre[2] = 0;
    clear3dselection(doc_, &state()->designselection);
    EXPECT_EQ(iSelectWindow3DDesign_impl(doc_, view_, nullptr, x - 3, y - 3, x + 3, y + 3, nullptr), r.selected)
        << r.ratio;
  }
  clear3dselection(doc_, &state()->designselection);
  a_->gluegroup = nullptr;
}

}  // namespace
