// Snapping to the edges of the 3D designs: shared corners once, ends hidden
// behind nearer faces, the snap line and the snap options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../renderfixture.h"
#include "3d/scene/projection.h"
#include "3d/scene/designset.h"
#include "3d/scene/selection.h"
#include "3d/scene/snap3d.h"
#include "3d/scene/snaplines.h"
#include "core/fold/contacts.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

class Snap3d : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
  }
  void fit() { setcamera3d(doc_, view_, 800, 600, 0, 0.3f); }
  void pixel(const float p[3], float* x, float* y) {
    float out[2];
    project3dpointflip(&view_->camera, p, 0, out);
    *x = out[0];
    *y = out[1];
  }
  static bool at(const float* p, float x, float y, float z) {
    return std::fabs(p[0] - x) < 1e-3f && std::fabs(p[1] - y) < 1e-3f && std::fabs(p[2] - z) < 1e-3f;
  }
};

TEST_F(Snap3d, ASharedCornerIsOneCandidate) {
  tube({100, 100}, 50, kPi);
  fit();
  const float p[3] = {100, 0, 0};
  float x, y;
  pixel(p, &x, &y);
  const std::vector<z3dsnap> list = snapcandidates3d(doc_, view_, x + 1, y, 6, kSnapEdgeEnds);
  int n = 0;
  for (const z3dsnap& c : list) n += at(c.point, 100, 0, 0) ? 1 : 0;
  EXPECT_EQ(n, 1);
  z3dsnap best;
  ASSERT_TRUE(snap3d(doc_, view_, x + 1, y, 6, kSnapEdgeEnds, &best));
  EXPECT_TRUE(at(best.point, 100, 0, 0));
  // Tolerances of nothing, points far away or not numbers: no snap.
  for (float tol : {0.0f, -3.0f, std::nanf("")}) EXPECT_TRUE(snapcandidates3d(doc_, view_, x, y, tol, 3).empty());
  EXPECT_FALSE(snap3d(doc_, view_, -1e7f, 1e7f, 6, kSnapEdgeEnds, nullptr));
  EXPECT_FALSE(snap3d(doc_, view_, std::nanf(""), y, 6, kSnapEdgeEnds, nullptr));
  // With the designs option off nothing of a design snaps.
  iSet3dSnapOptions_impl(1, 0, 0);
  EXPECT_FALSE(snap3d(doc_, view_, x + 1, y, 6, kSnapEdgeEnds, nullptr));
  iSet3dSnapOptions_impl(1, 1, 0);
}

TEST_F(Snap3d, TheNearestPointComesBackInTheFlatDesignsUnits) {
  tube({100, 100}, 50, kPi);
  fit();
  // The view's plot transform puts the world origin where its pixel is:
  // the corner there comes back as the design's origin.
  setcurdoc(doc_);
  setcurview(view_);
  iget3dplottrans_impl(doc_, view_, nullptr);
  const float o[3] = {0, 0, 0};
  float x, y;
  pixel(o, &x, &y);
  zcoord_tag at{};
  ASSERT_EQ(iget3dNearestPoint_impl(nullptr, static_cast<int>(x + 1), static_cast<int>(y), 6, &at), 1);
  EXPECT_NEAR(at.x, 0.0f, 0.05f);
  EXPECT_NEAR(at.y, 0.0f, 0.05f);
  setcurview(nullptr);
}

TEST_F(Snap3d, AnEndHiddenBehindANearerFaceIsNotSnapped) {
  tube({100}, 50, kPi);
  // A square held in front of the corner (100, 50) along the view, by more
  // than half its caliper and 0.05, then by less.
  zfolddesign* front = tube({40}, 40, kPi);  // caliper 0.5: 0.3 allowed
  fit();
  const float* m = view_->camera.view.m;
  const float towards[3] = {-m[1], -m[4], -m[7]};  // depth falls along it
  const float corner[3] = {100, 50, 0};
  float x, y;
  pixel(corner, &x, &y);
  float placed[3] = {20, 20, 0};  // the square's centre now
  for (float by : {1.0f, 0.1f}) {
    const float want[3] = {corner[0] + towards[0] * by, corner[1] + towards[1] * by, corner[2] + towards[2] * by};
    shiftdesign(doc_, front, want[0] - placed[0], want[1] - placed[1], want[2] - placed[2]);
    for (int k = 0; k < 3; ++k) placed[k] = want[k];
    z3dsnap c;
    const bool hit = snap3d(doc_, view_, x, y, 4, kSnapEdgeEnds, &c);
    if (by > 0.5f) {
      EXPECT_FALSE(hit && at(c.point, 100, 50, 0)) << by;
    } else {
      ASSERT_TRUE(hit) << by;
      EXPECT_TRUE(at(c.point, 100, 50, 0)) << by;
    }
  }
}

TEST_F(Snap3d, TheSnapLineCollapsesOnTheNearerEnd) {
  tube({100}, 50, kPi);
  fit();
  const float a[3] = {0, 0, 0}, b[3] = {100, 0, 0};
  float ax, ay, bx, by;
  pixel(a, &ax, &ay);
  pixel(b, &bx, &by);
  // Halfway along the bottom edge with a small tolerance: the whole edge.
  EXPECT_TRUE(setsnapline3d(doc_, view_, (ax + bx) / 2, (ay + by) / 2, 3));
  EXPECT_TRUE(at(snapline3d().ends[0], 0, 0, 0) || at(snapline3d().ends[1], 0, 0, 0));
  EXPECT_FALSE(at(snapline3d().ends[0], snapline3d().ends[1][0], snapline3d().ends[1][1], snapline3d().ends[1][2]));
  EXPECT_EQ(state()->snaplineon, 1);
  EXPECT_EQ(snapline3d().view, view_);  // only the view it was snapped in shows it
  EXPECT_NE(state()->dragoverlay, 0);
  // Near the first end with a tolerance that takes in both ends: both ends
  // of the line are that end.
  const float len = std::hypot(bx - ax, by - ay);
  const float x = ax + (bx - ax) * 0.1f, y = ay + (by - ay) * 0.1f;
  EXPECT_TRUE(setsnapline3d(doc_, view_, x, y, len + 5));
  EXPECT_TRUE(at(snapline3d().ends[0], 0, 0, 0));
  EXPECT_TRUE(at(snapline3d().ends[1], 0, 0, 0));
  // The edge's direction runs from one end to the other.
  float v[3];
  ASSERT_TRUE(snapedgevector(doc_, view_, (ax + bx) / 2, (ay + by) / 2, 3, v));
  EXPECT_NEAR(std::fabs(v[0]), 100, 1e-3);
  EXPECT_NEAR(v[1], 0, 1e-3);
  EXPECT_NEAR(v[2], 0, 1e-3);
  EXPECT_FALSE(snapedgevector(doc_, view_, 3, 3, 2, v));
  EXPECT_EQ(v[0], 0);
  setcurdoc(doc_);
  EXPECT_EQ(iclear3dSnapLine_impl(), 1);
  EXPECT_EQ(iclear3dSnapLine_impl(), 0);
  // Nothing under the cursor: no line.
  EXPECT_FALSE(setsnapline3d(doc_, view_, 3, 3, 2));
}

TEST_F(Snap3d, PlacedModelsSnapWithTheirOptionAndHideWhatLiesBehindThem) {
  tube({100}, 50, kPi);
  // A placed model of one square 40 wide, placed by its design's
  // transform (its own points about the origin).
  zfolddesign* m = newfolddesign();
  appenddesign(state(), m);
  z3dmodel model;
  z3dmesh part;
  part.vertices = {-20, -20, 0, 20, -20, 0, 20, 20, 0, -20, 20, 0};
  part.indices = {0, 1, 2, 3};
  part.offsets = {0, 4};
  model.meshes.push_back(part);
  state()->scene.models.push_back(model);
  m->model = 1;
  m->transform.m[9] = 200;
  fit();
  // Its corner (220, 20, 0) snaps with the models option, not without.
  const float corner[3] = {220, 20, 0};
  float x, y;
  pixel(corner, &x, &y);
  z3dsnap c;
  ASSERT_TRUE(snap3d(doc_, view_, x + 1, y, 5, kSnapEdgeEnds, &c));
  EXPECT_TRUE(at(c.point, 220, 20, 0));
  EXPECT_EQ(c.design, m);
  EXPECT_EQ(c.face, nullptr);
  iSet3dSnapOptions_impl(0, 1, 0);
  EXPECT_FALSE(snap3d(doc_, view_, x + 1, y, 5, kSnapEdgeEnds, nullptr));
  iSet3dSnapOptions_impl(1, 1, 0);
  // Held in front of the tube's corner (100, 50) along the view, the square
  // hides it when more than 3 nearer, not when 2.
  const float* v = view_->camera.view.m;
  const float towards[3] = {-v[1], -v[4], -v[7]};
  const float tubecorner[3] = {100, 50, 0};
  pixel(tubecorner, &x, &y);
  for (const float by : {5.0f, 2.0f}) {
    for (int k = 0; k < 3; ++k) m->transform.m[9 + k] = tubecorner[k] + towards[k] * by;
    const bool hit = snap3d(doc_, view_, x, y, 4, kSnapEdgeEnds, &c) && at(c.point, 100, 50, 0);
    EXPECT_EQ(hit, by < 3) << by;
  }
}

TEST_F(Snap3d, BoxEdgesSnapAlongEdgesWhenNearerThanTheDesigns) {
  zfolddesign* d = tube({100}, 50, kPi);
  // The scene's bounding box shown well outside the square.
  state()->bboxflag = 1;
  const float box[6] = {-50, -40, -30, 150, 90, 30};
  std::copy(box, box + 6, state()->bbox);
  fit();
  // The middle of its edge along x at y -40, z -30.
  const float a[3] = {-50, -40, -30}, b[3] = {150, -40, -30};
  float ax, ay, bx, by;
  pixel(a, &ax, &ay);
  pixel(b, &bx, &by);
  const float x = ax + (bx - ax) * 0.3f, y = ay + (by - ay) * 0.3f;
  z3dsnap c;
  ASSERT_EQ(snap3d(doc_, view_, x, y + 1, 5, kSnapEdgePoint, &c), kSnapBox);
  EXPECT_TRUE(at(c.point, 50, -40, -30));
  EXPECT_EQ(c.design, d);
  // Edge ends do not snap to boxes; the box hidden, nothing snaps there.
  EXPECT_EQ(snap3d(doc_, view_, x, y + 1, 5, kSnapEdgeEnds, nullptr), 0);
  state()->bboxflag = 0;
  EXPECT_EQ(snap3d(doc_, view_, x, y + 1, 5, kSnapEdgePoint, nullptr), 0);
  // A design marked extended: its box lies about its own edges, and on
  // the design's edge the design wins.
  d->extentflag = 1;
  const float e[3] = {50, 0, 0};
  float ex, ey;
  pixel(e, &ex, &ey);
  ASSERT_EQ(snap3d(doc_, view_, ex, ey, 5, kSnapEdgePoint, &c), kSnapDesign);
  EXPECT_EQ(c.face, d->facelist);
  EXPECT_EQ(snapboxes3d(doc_, view_, ex, ey + 1, 5, &c), d);
  EXPECT_EQ(snapboxes3d(doc_, view_, ex, ey + 1, 0, &c), nullptr);
}

TEST_F(Snap3d, TheBoardEdgeAlongAFoldSnapsAtItsEndsAndMiddle) {
  // Two panels at a right angle, board 4 thick: the outer edge along the
  // fold lies 2 / cos 45 off the fold line, on the bisector of the faces'
  // normals.
  zfolddesign* d = tube({100, 100}, 50, kPi / 2, 4.0f);
  fit();
  zfold* f = d->foldlist;
  ASSERT_NE(f, nullptr);
  const zpt3 a = xformflatpt(f->start[0], f->start[1], f->firstface->facetransform);
  const zpt3 b = xformflatpt(f->end[0], f->end[1], f->firstface->facetransform);
  const float* m1 = f->firstface->facetransform.m;
  const float* m2 = f->secondface->facetransform.m;
  zpt3 n = vec3::add({m1[6], m1[7], m1[8]}, {m2[6], m2[7], m2[8]});
  n = vec3::mul(n, 1.0f / vec3::len(n));
  const float off = 2.0f / std::cos(kPi / 4);
  const zpt3 mid = vec3::mul(vec3::add(a, b), 0.5f);
  for (const float k : {off, -off}) {
    const zpt3 edge = vec3::add(mid, vec3::mul(n, k));
    const float p[3] = {edge.x, edge.y, edge.z};
    float x, y;
    pixel(p, &x, &y);
    std::vector<z3dsnap> list;
    int side = 0;
    float dist = -1;
    ASSERT_EQ(snapfoldedge(doc_, view_, x, y, 6, 0, &list, &side, &dist), f) << k;
    EXPECT_EQ(side, k > 0 ? 2 : 3);
    EXPECT_LT(dist, 6);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(at(list[0].point, edge.x, edge.y, edge.z)) << k;
    EXPECT_EQ(list[0].fold, f);
  }
  // A snap line on the board edge, drawn near one of its ends with a
  // tolerance taking that end in, is the whole edge: fold edges do not
  // collapse on an end.
  {
    const zpt3 edge = vec3::add(vec3::add(mid, vec3::mul(vec3::sub(a, mid), 0.8f)), vec3::mul(n, off));
    const float p[3] = {edge.x, edge.y, edge.z};
    float x, y;
    pixel(p, &x, &y);
    z3dsnap c;
    ASSERT_EQ(snap3d(doc_, view_, x, y, 6, kSnapEdgePoint, &c), kSnapDesign);
    if (c.fold == f) {
      const float ex = c.endpx[0][0] - x, ey = c.endpx[0][1] - y;
      const float fx = c.endpx[1][0] - x, fy = c.endpx[1][1] - y;
      const float reach = std::min(std::hypot(ex, ey), std::hypot(fx, fy)) + 2;
      ASSERT_TRUE(setsnapline3d(doc_, view_, x, y, reach));
      EXPECT_FALSE(at(snapline3d().ends[0], snapline3d().ends[1][0], snapline3d().ends[1][1],
                      snapline3d().ends[1][2]));
    } else {
      ADD_FAILURE() << "the board edge along the fold did not snap";
    }
  }
  // Far from any fold, or a tolerance of nothing: none.
  EXPECT_EQ(snapfoldedge(doc_, view_, 3, 3, 6, 0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(snapfoldedge(doc_, view_, 400, 300, 0, 0, nullptr, nullptr, nullptr), nullptr);
}

// A snap line held with a design snaps where the design stands: after a
// move, after its undo, and not at all once the design is deleted. Lines
// that are not numbers, or of a design not in the document, are refused.
TEST_F(Snap3d, SnapLinesGoWhereTheirDesignsGo) {
  tube({100}, 50, kPi);
  zfolddesign* d = flatpanels(0);
  fit();
  const float a[3] = {0, -30, 0}, b[3] = {100, -30, 0};
  ASSERT_TRUE(addsnapline3d(doc_, d, a, b));
  const float nan[3] = {std::nanf(""), 0, 0};
  EXPECT_FALSE(addsnapline3d(doc_, d, a, nan));
  zfolddesign stranger;
  EXPECT_FALSE(addsnapline3d(doc_, &stranger, a, b));
  EXPECT_EQ(state()->snaplines.size(), 1u);
  auto near = [&](float yline, z3dsnap* c) {
    const float p[3] = {30, yline, 0};
    float x, y;
    pixel(p, &x, &y);
    return snapboxes3d(doc_, view_, x, y, 3, c);
  };
  z3dsnap c;
  ASSERT_EQ(near(-30, &c), d);
  EXPECT_TRUE(at(c.point, 50, -30, 0));
  setcurdoc(doc_);
  toggle3ddesign(doc_, d);
  ASSERT_TRUE(moveselection3d(doc_, 0, -20, 0));
  EXPECT_EQ(near(-30, &c), nullptr);
  ASSERT_EQ(near(-50, &c), d);
  EXPECT_TRUE(at(c.point, 50, -50, 0));
  apply3dundo(0);
  ASSERT_EQ(near(-30, &c), d);
  EXPECT_TRUE(at(c.point, 50, -30, 0));
  // A line in the scene stays where it was put.
  const float s0[3] = {0, -80, 0}, s1[3] = {100, -80, 0};
  ASSERT_TRUE(addsnapline3d(doc_, nullptr, s0, s1));
  idel3ddesigns_impl();
  EXPECT_EQ(near(-30, &c), nullptr);
  EXPECT_EQ(state()->snaplines.size(), 1u);
  EXPECT_NE(near(-80, &c), nullptr);
}

// A construction line or contact segment of the editing tools snaps to its
// ends and middle whatever the designs' snap options, before the edges of
// the designs; along edges it does not snap without the panel tool.
TEST_F(Snap3d, ConstructionLinesSnapToTheirEndsAndMiddle) {
  tube({100, 100}, 50, kPi);
  fit();
  const float a[3] = {0, 0, 0}, b[3] = {100, 0, 0}, m[3] = {50, 0, 0};
  float mx, my;
  pixel(m, &mx, &my);
  z3dsnap c;
  ASSERT_NE(snap3d(doc_, view_, mx + 1, my, 5, kSnapEdgeEnds, &c), kSnapTool);
  state()->contacts = newcontactseg(a, b, nullptr);
  for (int options : {1, 0}) {
    iSet3dSnapOptions_impl(options, options, 0);
    ASSERT_EQ(snap3d(doc_, view_, mx + 1, my, 5, kSnapEdgeEnds, &c), kSnapTool) << options;
    EXPECT_TRUE(at(c.point, 50, 0, 0)) << c.point[0] << " " << c.point[1] << " " << c.point[2];
    EXPECT_TRUE(at(c.ends[0], 0, 0, 0) && at(c.ends[1], 100, 0, 0));
    EXPECT_NEAR(c.dist, 1.0f, 0.05f);
  }
  iSet3dSnapOptions_impl(1, 1, 0);
  EXPECT_NE(snap3d(doc_, view_, mx + 1, my, 5, kSnapEdgePoint, nullptr), kSnapTool);
  freecontacts(&state()->contacts);
}

}  // namespace
