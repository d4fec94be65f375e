// Face vertices with board thickness, fold seams and shared point groups.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facevertices.h"
#include "core/fold/foldseams.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/rangefault.h"
#include "core/fold/sharedgroups.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "displayfixture.h"

namespace {

using displaytest::edgegroups;
using displaytest::freehand;
using displaytest::group;
using displaytest::handmesh;

class FaceVertices : public FoldDocTest {};

TEST_F(FaceVertices, OneVertexPerPointUnlessThicknessIsShown) {
  struct {
    int thickflag;
    float caliper;
    int side;
    int vertices;
    float first, second;  // z of the first and second surface's vertex 0
  } cases[] = {
      {0, 1.0f, 0, 4, 0.0f, 0.0f},    // thickness not shown
      {1, 0.1f, 0, 4, 0.0f, 0.0f},    // caliper at most 0.1
      {1, 1.0f, 0, 8, -0.5f, 0.5f},   // half a caliper each side
      {1, 1.0f, 1, 8, -0.5f, -0.3f},  // side mode 1: the second surface at 0.2 - half
      {1, 1.0f, 2, 8, 0.3f, 0.5f},    // side mode 2: the first surface
  };
  for (const auto& c : cases) {
    state()->thickflag = static_cast<int16_t>(c.thickflag);
    zfolddesign* d = design({foldtest::square(0, 0, 10)});
    d->reals3[1] = c.caliper;
    zfoldface* f = d->facelist;
    f->thickside = static_cast<int16_t>(c.side);
    zfacenode* node = makeref(doc_, d, f, 0);
    ASSERT_NE(node, nullptr);
    const zfacemesh* m = f->mesh;
    EXPECT_EQ(m->nvertices, c.vertices);
    for (int i = 0; i < m->npoints; ++i) {
      EXPECT_FLOAT_EQ(node->positions[3 * i], m->points[2 * i]);
      EXPECT_FLOAT_EQ(node->positions[3 * i + 1], m->points[2 * i + 1]);
      EXPECT_FLOAT_EQ(node->positions[3 * i + 2], c.first) << c.side;
      EXPECT_FLOAT_EQ(node->normals[3 * i + 2], -1.0f);
      if (c.vertices == 8) {
        EXPECT_FLOAT_EQ(node->positions[3 * (4 + i) + 2], c.second) << c.side;
        EXPECT_FLOAT_EQ(node->normals[3 * (4 + i) + 2], 1.0f);
      }
    }
    EXPECT_NEAR(node->centre[0], 5.0f, 1e-5);
    EXPECT_NEAR(node->radius, 0.5f * std::hypot(std::hypot(10.0f, 10.0f), c.second - c.first), 1e-4);
    releasemasterdisplay(doc_, d);
  }
}

// Thickness shown after the node was made doubles its vertices: the grown
// arrays hold both surfaces, the normals not over the positions.
TEST_F(FaceVertices, ThicknessShownLaterGrowsTheNodesArrays) {
  state()->thickflag = 0;
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 1.0f;
  zfoldface* f = d->facelist;
  zfacenode* node = makeref(doc_, d, f, 0);
  ASSERT_NE(node, nullptr);
  const int n = f->mesh->npoints;
  ASSERT_LT(node->nallocated, 2 * n);
  state()->thickflag = 1;
  facevertices(doc_, d, f, node);
  ASSERT_GE(node->nallocated, 2 * n);
  for (int i = 0; i < n; ++i) {
    for (int s = 0; s < 2; ++s) {
      const float* p = node->positions + 3 * (s * n + i);
      const float* q = node->normals + 3 * (s * n + i);
      EXPECT_FLOAT_EQ(p[0], f->mesh->points[2 * i]) << i;
      EXPECT_FLOAT_EQ(p[1], f->mesh->points[2 * i + 1]) << i;
      EXPECT_FLOAT_EQ(p[2], s == 0 ? -0.5f : 0.5f) << i;
      EXPECT_FLOAT_EQ(q[0], 0.0f) << i;
      EXPECT_FLOAT_EQ(q[2], s == 0 ? -1.0f : 1.0f) << i;
    }
  }
  releasemasterdisplay(doc_, d);
}

// A flat face's vertices are written once and kept while nothing changes
// them; each change between two passes must reach them again.
TEST_F(FaceVertices, AFlatFacesKeptVerticesFollowEveryChange) {
  state()->thickflag = 0;
  enum change { seamspread, lifted, meshcopied, shownthick };
  for (const change c : {seamspread, lifted, meshcopied, shownthick}) {
    // The second face's mesh has as many points as the first's, elsewhere.
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 5, 10)});
    zfoldface* f = d->facelist;
    zfoldface* other = f->next;
    f->facetransform = kIdentity3d;
    zfacenode* node = makeref(doc_, d, f, 0);
    ASSERT_NE(makeref(doc_, d, other, 0), nullptr);
    ASSERT_NE(node, nullptr);
    facevertices(doc_, d, f, node);
    float z = 0.0f;
    switch (c) {
      case seamspread: {
        zmeshgroup g{};
        for (int k = 0; k < 6; ++k) g.points[k] = k < 3 ? k : -1;
        spreadseamoffset(false, f, {1, 0, 0}, {0, 0, 0}, &g, false, nullptr);
        break;
      }
      case lifted:
        f->thickside = 2;
        z = -0.2f;
        break;
      case meshcopied:
        ASSERT_EQ(other->mesh->npoints, f->mesh->npoints);
        copymesh(other->mesh, f->mesh);
        break;
      case shownthick:
        // Arrays already big enough for both surfaces, so only the thick
        // pass itself can tell the flat one its vertices are gone.
        d->reals3[1] = 1.0f;
        state()->thickflag = 1;
        facevertices(doc_, d, f, node);
        state()->thickflag = 0;
        facevertices(doc_, d, f, node);
        state()->thickflag = 1;
        facevertices(doc_, d, f, node);
        ASSERT_FLOAT_EQ(node->positions[2], -0.5f);
        state()->thickflag = 0;
        break;
    }
    facevertices(doc_, d, f, node);
    const zfacemesh* m = f->mesh;
    for (int i = 0; i < m->npoints; ++i) {
      EXPECT_FLOAT_EQ(node->positions[3 * i], m->points[2 * i]) << c << " " << i;
      EXPECT_FLOAT_EQ(node->positions[3 * i + 1], m->points[2 * i + 1]) << c << " " << i;
      EXPECT_FLOAT_EQ(node->positions[3 * i + 2], z) << c << " " << i;
    }
    // The bounding sphere is the flat surface's too.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (int i = 0; i < m->npoints; ++i)
      for (int k = 0; k < 2; ++k) {
        lo[k] = std::fmin(lo[k], m->points[2 * i + k]);
        hi[k] = std::fmax(hi[k], m->points[2 * i + k]);
      }
    EXPECT_NEAR(node->centre[0], (lo[0] + hi[0]) / 2, 1e-5) << c;
    EXPECT_NEAR(node->centre[1], (lo[1] + hi[1]) / 2, 1e-5) << c;
    EXPECT_NEAR(node->centre[2], z, 1e-6) << c;
    EXPECT_NEAR(node->radius, 0.5f * std::hypot(hi[0] - lo[0], hi[1] - lo[1]), 1e-4) << c;
    releasemasterdisplay(doc_, d);
  }
}

TEST_F(FaceVertices, AnEdgeFoldPointTakesMirroredProfilePoints) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 1.0f;
  zfoldface* f = d->facelist;
  zfold* fd = fold(d, f, nullptr, 10, 0, 10, 10, 3.14159265f);
  std::vector<float> xy;
  for (int k = 0; k < 6; ++k) xy.insert(xy.end(), {10.0f - k * 0.2f, 5.0f});
  handmesh(f, xy, true, {fd});
  edgegroups(f, {group(0, 0)});
  zfacenode* node = f->curnode;
  node->sections = std::calloc(2, sizeof(zcrosssection));
  node->nsections = 1;
  zcrosssection& x = static_cast<zcrosssection*>(node->sections)[0];
  for (int k = 0; k < 12; ++k) {
    x.p[k][0] = 0.01f * k;
    x.p[k][1] = 0.1f * k;
    x.p[12 + k][0] = 0.001f * k;
  }
  for (int k = 0; k < 6; ++k) {
    zfoldoffset o;
    const float p[2] = {xy[2 * k], xy[2 * k + 1]};
    ASSERT_TRUE(adjustfoldpoint(doc_, d, f, node, p, k, &o));
    EXPECT_EQ(o.k, k);
    EXPECT_FLOAT_EQ(o.o2, -0.1f * k);
    EXPECT_FLOAT_EQ(o.o1, -0.1f * (11 - k));
    EXPECT_FLOAT_EQ(o.s2, 0.001f * k);
    EXPECT_FLOAT_EQ(o.s1, 0.001f * (11 - k));
    EXPECT_FLOAT_EQ(o.q2[0], p[0] + 0.01f * k);
    EXPECT_FLOAT_EQ(o.q1[0], p[0] + 0.01f * (11 - k));
  }
  // A point in no group, or a group without a fold, keeps the plain offsets.
  f->mesh->pointgroups[3] = -1;
  zfoldoffset o;
  const float p[2] = {xy[6], xy[7]};
  EXPECT_FALSE(adjustfoldpoint(doc_, d, f, node, p, 3, &o));
  f->mesh->edgegroups[0].fold = -1;
  EXPECT_FALSE(adjustfoldpoint(doc_, d, f, node, p, 2, &o));
  // A fold index past the adjacent folds is the limit fault.
  f->mesh->edgegroups[0].fold = 4;
  EXPECT_THROW(adjustfoldpoint(doc_, d, f, node, p, 2, &o), zrangefault);
  freehand(f);
}

TEST_F(FaceVertices, CreasePointsFollowTheMeshsEvenedBendProfile) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 1.0f;
  zfoldface* f = d->facelist;
  zfold* fd = fold(d, f, nullptr, 10, 0, 10, 10, 3.14159265f);
  fd->items = straightline({10, 0}, {10, 10}, 4);
  std::vector<float> xy;
  for (int k = 0; k < 6; ++k) xy.insert(xy.end(), {10.0f - k * 0.2f, 5.0f});
  handmesh(f, xy, true, {fd});
  edgegroups(f, {group(0, 0)});
  // The profile the mesh took from its first rule-4 fold, middle values
  // evened out: every rule-4 crease of the face is laid by it.
  const float profile[6] = {0.0f, 0.15f, 0.15f, 0.3f, 0.4f, 0.5f};
  for (int k = 0; k < 6; ++k) f->mesh->bendprofile[k] = profile[k];
  zfacenode* node = f->curnode;
  node->sections = std::calloc(2, sizeof(zcrosssection));
  node->nsections = 1;
  zcrosssection& x = static_cast<zcrosssection*>(node->sections)[0];
  for (int k = 0; k < 12; ++k) x.p[k][0] = 0.01f * k;
  for (int k : {3, 4}) {
    zfoldoffset o;
    const float p[2] = {xy[2 * k], xy[2 * k + 1]};
    ASSERT_TRUE(adjustfoldpoint(doc_, d, f, node, p, k, &o));
    EXPECT_FLOAT_EQ(o.q2[0], p[0] + 0.01f * k + profile[k]) << k;
    EXPECT_FLOAT_EQ(o.q1[0], p[0] + 0.01f * (11 - k) + profile[k]) << k;
  }
  idelitemlist_impl(&fd->items);
  freehand(f);
}

TEST_F(FaceVertices, SlitGroupsOf206AndTheirEndPointsKeepPlainOffsets) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 1.0f;
  zfoldface* f = d->facelist;
  std::vector<float> xy;
  for (int k = 0; k < 6; ++k) xy.insert(xy.end(), {5.0f, 2.0f + k * 0.5f});
  handmesh(f, xy, true);
  zfacemesh* m = f->mesh;
  m->slitgroups = new zmeshgroup[1];
  m->slitgroups[0] = group(0, -1, -1, 2.5f);
  m->nslitgroups = 1;
  for (int k = 0; k < 6; ++k) m->pointgroups[k] = 0;
  zfoldoffset o;
  const float p0[2] = {xy[0], xy[1]}, p1[2] = {xy[2], xy[3]}, p5[2] = {xy[10], xy[11]};
  EXPECT_FALSE(adjustfoldpoint(doc_, d, f, f->curnode, p0, 0, &o));
  EXPECT_FALSE(adjustfoldpoint(doc_, d, f, f->curnode, p5, 5, &o));
  m->slitgroups[0].rule = 8;  // a narrow slit bends half-way at its first point
  ASSERT_TRUE(adjustfoldpoint(doc_, d, f, f->curnode, p1, 1, &o));
  const float e = std::fmin(0.2f, 2.5f * 0.15f);
  EXPECT_FLOAT_EQ(o.o2, e * 0.75f - 0.5f);
  EXPECT_FLOAT_EQ(o.o1, -(e * 0.75f - 0.5f));
  m->slitgroups[0].rule = 206;
  EXPECT_FALSE(adjustfoldpoint(doc_, d, f, f->curnode, p1, 1, &o));
  freehand(f);
}

// Two faces either side of a fold at x = 10, each with one edge-fold group
// whose point 0 lies on the fold.
class FoldSeams : public FoldDocTest {
 protected:
  void build(float dy, float gap, bool thick = false) {
    d_ = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    d_->reals3[1] = 0.5f;
    a_ = d_->facelist;
    b_ = a_->next;
    f_ = fold(d_, a_, b_, 10, 0, 10, 10, 3.14159265f);
    zlineitem* l = newlinexy(10, 0, 10, 10);
    l->typecode = 2;
    f_->items = l;
    f_->refpoint[0] = 10;
    f_->refpoint[1] = 5;
    std::vector<float> pa, pb;
    for (int k = 0; k < 6; ++k) {
      pa.insert(pa.end(), {10.0f - 0.2f * k, 5.0f});
      pb.insert(pb.end(), {10.0f + 0.2f * k, 5.0f + dy});
    }
    handmesh(a_, pa, thick, {f_});
    handmesh(b_, pb, thick, {f_});
    edgegroups(a_, {group(0, 0)});
    edgegroups(b_, {group(0, 0)});
    b_->facetransform.m[9] = gap;
    a_->reached = 1;
    b_->reached = 0;
  }
  void TearDown() override {
    if (a_ != nullptr) freehand(a_);
    if (b_ != nullptr) freehand(b_);
    FoldDocTest::TearDown();
  }
  zfolddesign* d_ = nullptr;
  zfoldface *a_ = nullptr, *b_ = nullptr;
  zfold* f_ = nullptr;
};

TEST_F(FoldSeams, ASmallGapClosesByTranslation) {
  build(0.0f, 0.015f);
  closefoldseams(doc_, d_);
  EXPECT_EQ(b_->reached, 2);
  EXPECT_NEAR(b_->facetransform.m[9], 0.0f, 1e-6);
  zpt3 p{};
  float flat[2];
  ASSERT_TRUE(foldseampoint(0, b_, &p, flat));
  EXPECT_NEAR(p.x, 10.0f, 1e-5);
  // A fold index past the adjacent folds is the limit fault.
  EXPECT_THROW(foldseampoint(1, b_, &p, flat), zrangefault);
}

TEST_F(FoldSeams, PlacingTheSecondFaceClosesItsSeam) {
  // The second face's vertices lie 0.015 off the fold once it is placed.
  build(0.0f, 0.0f);
  for (int i = 0; i < b_->mesh->npoints; ++i) b_->curnode->positions[3 * i] += 0.015f;
  calcft(doc_, d_, f_, false);
  EXPECT_NEAR(b_->facetransform.m[9], -0.015f, 1e-5);
  // Without the first face shown the gap stays.
  zfacenode* node = a_->curnode;
  a_->curnode = nullptr;
  calcft(doc_, d_, f_, false);
  EXPECT_NEAR(b_->facetransform.m[9], 0.0f, 1e-5);
  a_->curnode = node;
}

TEST_F(FoldSeams, TheSeamPointOfABentFoldIsWeighedAlongItsLine) {
  // A fold line that turns: 10 along x, then 4 up; its middle is (7, 0).
  d_ = design({foldtest::square(0, -10, 20)});
  a_ = d_->facelist;
  f_ = fold(d_, a_, nullptr, 0, 0, 10, 4, 3.14159265f);
  zlineitem* l1 = newlinexy(0, 0, 10, 0);
  zlineitem* l2 = newlinexy(10, 0, 10, 4);
  l1->typecode = l2->typecode = 2;
  l1->next = l2;
  f_->items = l1;
  // Groups on either side of the middle: 2 before it along the line, and 5
  // after it round the turn.
  std::vector<float> xy;
  for (int k = 0; k < 6; ++k) xy.insert(xy.end(), {5.0f, -0.2f * k});
  for (int k = 0; k < 6; ++k) xy.insert(xy.end(), {10.0f - 0.2f * k, 2.0f});
  handmesh(a_, xy, false, {f_});
  edgegroups(a_, {group(0, 0), group(6, 0)});
  zpt3 p{};
  float flat[2];
  ASSERT_TRUE(foldseampoint(0, a_, &p, flat));
  const float t = 5.0f / 7.0f;
  EXPECT_NEAR(flat[0], 10.0f * (1 - t) + 5.0f * t, 1e-4);
  EXPECT_NEAR(flat[1], 2.0f * (1 - t), 1e-4);
  EXPECT_NEAR(p.x, flat[0], 1e-4);
}

TEST_F(FoldSeams, MiddlePointsFarApartLeaveTheSeamOpen) {
  for (float dy : {0.15f, 0.05f}) {
    build(dy, 0.015f);
    closefoldseam(d_, doc_, f_);
    EXPECT_NEAR(b_->facetransform.m[9], dy > 0.1f ? 0.015f : 0.0f, 1e-6) << dy;
    freehand(a_);
    freehand(b_);
  }
  // A shape kind that is not 0 widens the tolerance to 0.4.
  build(0.15f, 0.015f);
  f_->shape = 1;
  closefoldseam(d_, doc_, f_);
  EXPECT_NEAR(b_->facetransform.m[9], 0.0f, 1e-6);
}

TEST_F(FoldSeams, FacesWithoutNodesOrGroupsStayAsTheyAre) {
  build(0.0f, 0.015f);
  a_->mesh->nedgegroups = 0;
  closefoldseam(d_, doc_, f_);
  EXPECT_FLOAT_EQ(b_->facetransform.m[9], 0.015f);
  a_->mesh->nedgegroups = 1;
  delete[] b_->mesh->seams;
  b_->mesh->seams = nullptr;
  closefoldseam(d_, doc_, f_);
  EXPECT_FLOAT_EQ(b_->facetransform.m[9], 0.015f);
}

TEST_F(FoldSeams, ASpreadFadesOverFivePositions) {
  build(0.0f, 0.0f, true);
  const float before[6] = {10.0f, 9.8f, 9.6f, 9.4f, 9.2f, 9.0f};
  spreadseamoffset(true, a_, {1, 0, 0}, {0, 2, 0}, &a_->mesh->edgegroups[0], false, nullptr);
  const float w[6] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
  const float* pos = a_->curnode->positions;
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(pos[3 * k], before[k] + w[k]) << k;
    EXPECT_FLOAT_EQ(pos[3 * (6 + k) + 1], 5.0f + 2 * w[k]) << k;
  }
  // With a profile and no thickness only positions 0 and 1 move.
  build(0.0f, 0.0f, false);
  const float profile[6] = {0, 0.5f, 1, 1.5f, 2, 2};
  spreadseamoffset(false, a_, {1, 0, 0}, {0, 0, 0}, &a_->mesh->edgegroups[0], true, profile);
  pos = a_->curnode->positions;
  EXPECT_FLOAT_EQ(pos[0], 11.0f);
  EXPECT_FLOAT_EQ(pos[3], 9.8f + 0.75f);
  for (int k = 2; k < 6; ++k) EXPECT_FLOAT_EQ(pos[3 * k], before[k]);
}

// Faces meeting at a corner: each face has one group where two folds meet.
class SharedGroups : public FoldDocTest {
 protected:
  void build(float ax, float ay) {
    d_ = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    d_->reals3[1] = 0.5f;
    d_->pointgroupcount = 2;
    a_ = d_->facelist;
    b_ = a_->next;
    f1_ = fold(d_, a_, b_, 10, 0, 10, 10, 3.14159265f);
    f2_ = fold(d_, a_, nullptr, 0, 10, 10, 10, 3.14159265f);
    std::vector<float> pa, pb;
    for (int k = 0; k < 6; ++k) {
      pa.insert(pa.end(), {ax - 0.2f * k, ay});
      pb.insert(pb.end(), {10.0f + 0.2f * k, 10.0f});
    }
    handmesh(a_, pa, false, {f1_, f2_});
    handmesh(b_, pb, false, {f1_, f2_});
    edgegroups(a_, {group(0, 0, 1)});
    edgegroups(b_, {group(0, 0, 1)});
  }
  void TearDown() override {
    if (d_ != nullptr) freesharedgroups(d_);
    if (a_ != nullptr) freehand(a_);
    if (b_ != nullptr) freehand(b_);
    FoldDocTest::TearDown();
  }
  zfolddesign* d_ = nullptr;
  zfoldface *a_ = nullptr, *b_ = nullptr;
  zfold *f1_ = nullptr, *f2_ = nullptr;
};

TEST_F(SharedGroups, CloseCornersShareOneGroupAndMoveTogether) {
  build(10.003f, 10.004f);
  EXPECT_EQ(buildsharedgroups(d_), 2);
  ASSERT_EQ(d_->nsharedgroups, 1);
  EXPECT_EQ(d_->ncornergroups, 1);
  EXPECT_EQ(d_->sharedgroups[0].count, 2);
  EXPECT_EQ(d_->pointgroupstate, 2);
  b_->facetransform.m[9] = 0.1f;
  averagesharedgroups(doc_, d_);
  // Both meet half-way; the move fades into each face.
  EXPECT_NEAR(a_->curnode->positions[0], 10.003f + (10.1f - 10.003f) / 2, 1e-5);
  EXPECT_NEAR(b_->curnode->positions[0] + 0.1f, 10.003f + (10.1f - 10.003f) / 2, 1e-5);
  EXPECT_NEAR(a_->curnode->positions[3 * 5], 10.003f - 1.0f, 1e-5);
  freesharedgroups(d_);
  EXPECT_EQ(d_->sharedgroups, nullptr);
  EXPECT_EQ(d_->pointgroupstate, 0);
}

TEST_F(SharedGroups, TheFoldModelsPassBuildsThemOnceAndMovesTheMembers) {
  build(10.003f, 10.004f);
  b_->facetransform.m[9] = 0.1f;
  updatepointgroups(doc_, d_);
  ASSERT_EQ(d_->nsharedgroups, 1);
  EXPECT_EQ(d_->pointgroupstate, 2);
  EXPECT_NEAR(a_->curnode->positions[0], 10.003f + (10.1f - 10.003f) / 2, 1e-5);
  // Built groups are kept; a rebuilt face mesh asks for them again.
  const zsharedgroup* groups = d_->sharedgroups;
  updatepointgroups(doc_, d_);
  EXPECT_EQ(d_->sharedgroups, groups);
  d_->pointgroupstate = 1;
  addpointgroups(doc_, d_);
  EXPECT_EQ(d_->nsharedgroups, 1);
  EXPECT_EQ(d_->pointgroupstate, 2);
}

TEST_F(SharedGroups, NoGroupNoMove) {
  // Corners farther apart than 0.005 make two groups of one member.
  build(10.006f, 10.0f);
  buildsharedgroups(d_);
  EXPECT_EQ(d_->nsharedgroups, 2);
  freehand(a_);
  freehand(b_);
  // A corner on a skipped fold yields none.
  build(10.0f, 10.0f);
  f2_->order = 1;
  buildsharedgroups(d_);
  EXPECT_EQ(d_->nsharedgroups, 0);
  f2_->order = 0;
  // Bends not valid: nothing moves.
  buildsharedgroups(d_);
  ASSERT_EQ(d_->nsharedgroups, 1);
  b_->facetransform.m[9] = 0.1f;
  d_->bendsvalid = 0;
  averagesharedgroups(doc_, d_);
  EXPECT_FLOAT_EQ(a_->curnode->positions[0], 10.0f);
  // A move beyond 2.5 x max(caliper, 0.2) is dropped.
  d_->bendsvalid = 1;
  b_->facetransform.m[9] = 3.0f;
  averagesharedgroups(doc_, d_);
  EXPECT_FLOAT_EQ(a_->curnode->positions[0], 10.0f);
  EXPECT_FLOAT_EQ(b_->curnode->positions[0], 10.0f);
  // Without the point-group count word there are no groups.
  d_->pointgroupcount = 0;
  buildsharedgroups(d_);
  EXPECT_EQ(d_->nsharedgroups, 0);
}

TEST_F(SharedGroups, ContactGroupsPastTheReserveAreAllKept) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {200, 0}, {200, 10}, {0, 10}}, 102),
                           foldtest::outline({{0, -50}, {200, -50}, {200, 0}, {0, 0}})});
  d->reals3[1] = 0.5f;
  d->pointgroupcount = 1;
  zfoldface* narrow = d->facelist;
  zfoldface* wide = narrow->next;
  zfold* f = fold(d, narrow, wide, 0, 0, 200, 0, 3.14159265f);
  zlineitem* l = newlinexy(0, 0, 200, 0);
  l->typecode = 101;
  f->items = l;
  std::vector<float> pts;
  for (int i = 0; i < 200; ++i) pts.insert(pts.end(), {i + 0.5f, 0.0f});
  handmesh(narrow, pts, false, {f});
  handmesh(wide, pts, false, {f});
  wide->mesh->extent[0] = 0;
  wide->mesh->extent[1] = 200;
  buildsharedgroups(d);
  EXPECT_EQ(d->ncornergroups, 0);
  ASSERT_EQ(d->nsharedgroups, 200);
  // The narrow face's point is held on the wide face's.
  state()->thickflag = 0;
  facevertices(doc_, d, narrow, narrow->curnode);
  wide->facetransform.m[10] = 0.05f;
  averagesharedgroups(doc_, d);
  EXPECT_NEAR(narrow->curnode->positions[1], 0.05f, 1e-6);
  EXPECT_NEAR(wide->curnode->positions[1], 0.0f, 1e-6);
  // The next vertex pass starts from the flat face again, though nothing
  // of the face itself changed.
  facevertices(doc_, d, narrow, narrow->curnode);
  EXPECT_FLOAT_EQ(narrow->curnode->positions[1], 0.0f);
  freesharedgroups(d);
  freehand(narrow);
  freehand(wide);
}

}  // namespace

namespace {

// A fold without a line of its own takes the rule of its first face's
// outline item along it; one with a line keeps its line's rule.
TEST_F(FaceVertices, FoldRuleCodeFromTheLineOrTheFirstFacesOutline) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfoldface* a = d->facelist;
  for (zitem* it = a->outlineitems; it != nullptr; it = it->next)
    if (std::fabs(asline(it)->geom.starty) < 1e-6f && std::fabs(asline(it)->geom.endy) < 1e-6f)
      asline(it)->typecode = 4;
  zfold* f = fold(d, a, a->next, 0, 0, 10, 0, 3.14159265f);
  EXPECT_EQ(foldrulecode(f), 4);
  // Along no outline item of the first face.
  zfold* g = fold(d, a, a->next, 2, 5, 8, 5, 3.14159265f);
  EXPECT_EQ(foldrulecode(g), 2);
  zlineitem* own = newlinexy(0, 0, 10, 0);
  own->typecode = 9;
  f->items = own;
  EXPECT_EQ(foldrulecode(f), 9);
}

}  // namespace
