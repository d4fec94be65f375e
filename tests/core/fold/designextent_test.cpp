// The 3D extent of designs, surface feature beads and the face comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/fold/comparefaces.h"
#include "core/fold/designextent.h"
#include "core/fold/displaydata.h"
#include "core/fold/facevertices.h"
#include "core/fold/foldseams.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldtransform.h"
#include "core/fold/rangefault.h"
#include "core/fold/release3d.h"
#include "core/fold/renderrecord.h"
#include "core/fold/sharedgroups.h"
#include "core/fold/surfacefeatures.h"
#include "core/fold/unfolded.h"
#include "core/geom/primitives.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/lang/varstore.h"
#include "core/model/sectiontree.h"
#include "displayfixture.h"

namespace {

class DesignExtent : public FoldDocTest {
 protected:
  void extent(zfolddesign* first, zfolddesign* last, bool all, const float* t, float b[6]) {
    designextent3d(doc_, first, last, all, t, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  }
};

TEST_F(DesignExtent, EachDesignOfTheRunFindsItsFaceSectionByItsPlace) {
  state()->thickflag = 0;
  zfolddesign* a = design({foldtest::square(0, 0, 10)});
  zfolddesign* b = design({foldtest::square(20, 5, 10)});
  zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
  clearmsg();
  if (u == nullptr) {
    u = newtreenode();
    addsectionnode(u, "UNFOLDED", 300, doc_->rootsection);
  }
  zitemtree* secs[2] = {nullptr, nullptr};
  for (int k = 0; k < 2; ++k) {
    treeadditems(doc_, newlinexy(static_cast<float>(k), 0, 5, 5), 0, &secs[k]);
    addsectionnode(secs[k], k == 0 ? "D1" : "D2", 10 * (k + 1), u);
    secs[k]->header->parentnode = u;
  }
  updateancestors(u);
  state()->unfoldedsection = u;
  // The first design holds the second's section from before a move; the
  // second none yet. Hidden designs are looked up too.
  a->facesection = secs[1];
  b->facesection = nullptr;
  b->invisible = 1;
  float e[6];
  extent(a, nullptr, false, nullptr, e);
  EXPECT_EQ(a->facesection, secs[0]);
  EXPECT_EQ(b->facesection, secs[1]);
  EXPECT_FLOAT_EQ(e[3], 10.0f);
}

TEST_F(DesignExtent, RunsOfDesignsAndAViewingTransform) {
  state()->thickflag = 0;
  zfolddesign* a = design({foldtest::square(0, 0, 10)});
  zfolddesign* b = design({foldtest::square(20, 5, 10)});
  float e[6];
  // A run that starts at its last design has reached it at once: hidden
  // designs or not, it is taken as a run of hidden ones.
  extent(a, a, false, nullptr, e);
  EXPECT_FLOAT_EQ(e[3], 10.0f);
  EXPECT_EQ(state()->allhiddenextent, 1);
  state()->allhiddenextent = 0;
  extent(a, nullptr, false, nullptr, e);
  EXPECT_FLOAT_EQ(e[3], 30.0f);
  EXPECT_FLOAT_EQ(e[4], 15.0f);
  // A hidden design is left out while another is shown.
  b->invisible = 1;
  extent(a, nullptr, false, nullptr, e);
  EXPECT_FLOAT_EQ(e[3], 10.0f);
  EXPECT_EQ(state()->allhiddenextent, 0);
  // A run that reaches its last design before a shown one takes its hidden
  // designs too.
  a->invisible = 1;
  b->invisible = 0;
  extent(a, b, false, nullptr, e);
  EXPECT_FLOAT_EQ(e[0], 0.0f);
  EXPECT_FLOAT_EQ(e[3], 30.0f);
  EXPECT_EQ(state()->allhiddenextent, 1);
  state()->allhiddenextent = 0;
  a->invisible = 0;
  b->invisible = 1;
  // M (p - c): a turn by a right angle about z around (5, 0, 0).
  const float t[12] = {0, -1, 0, 1, 0, 0, 0, 0, 1, 5, 0, 0};
  extent(a, a, false, t, e);
  EXPECT_FLOAT_EQ(e[0], -10.0f);
  EXPECT_FLOAT_EQ(e[3], 0.0f);
  EXPECT_FLOAT_EQ(e[1], -5.0f);
  EXPECT_FLOAT_EQ(e[4], 5.0f);
  // The side point for a quarter turn lies beyond maxx.
  float p[3];
  b->invisible = 0;
  designsidepoint(doc_, 3.14159265f / 2, a, a, false, p);
  EXPECT_FLOAT_EQ(p[0], 10.5f);
  EXPECT_FLOAT_EQ(p[1], 5.0f);
  designsidepoint(doc_, 3.14159265f / 2, a, a, true, p);
  EXPECT_FLOAT_EQ(p[0], -0.5f);
  designsidepoint(doc_, 0, nullptr, nullptr, false, p);
  EXPECT_FLOAT_EQ(p[0], 0.0f);
  // Every design, seen flipped: 5 % below miny.
  alldesignssidepoint(doc_, 0, p);
  EXPECT_FLOAT_EQ(p[0], 15.0f);
  EXPECT_FLOAT_EQ(p[1], -0.75f);
  releasemasterdisplay(doc_, a);
  releasemasterdisplay(doc_, b);
}

TEST_F(DesignExtent, PlacedModelsAndVertexDataCountWithTheFolds) {
  state()->thickflag = 0;
  zfolddesign* a = design({foldtest::square(0, 0, 10)});
  // A model without faces, placed 100 along x: its parts' points count.
  zfolddesign* solid = newfolddesign();
  appenddesign(state(), solid);
  state()->scene.models.emplace_back();
  state()->scene.models.back().meshes.emplace_back();
  state()->scene.models.back().meshes.back().vertices = {0, 0, 0, 4, 2, 3};
  solid->model = static_cast<int32_t>(state()->scene.models.size());
  solid->transform.m[9] = 100.0f;
  float e[6];
  extent(a, nullptr, true, nullptr, e);
  EXPECT_FLOAT_EQ(e[3], 104.0f);
  EXPECT_FLOAT_EQ(e[5], 3.0f);
  const float diagonal = 1.4f * std::sqrt(104.0f * 104.0f + 10.0f * 10.0f + 3.0f * 3.0f);
  EXPECT_NEAR(designsdiagonal(doc_), diagonal, 1e-3f);
  // Vertex data that keeps its points in the record itself, not in blocks.
  float points[3] = {-7, 1, 1};
  zvertexrecord own{};
  own.count = 1;
  own.points = points;
  solid->model = 0;
  solid->vertexdata = &own;
  extent(a, nullptr, true, nullptr, e);
  EXPECT_FLOAT_EQ(e[0], 0.0f);
  EXPECT_FLOAT_EQ(e[3], 93.0f);
  solid->vertexdata = nullptr;
  releasemasterdisplay(doc_, a);
}

TEST_F(DesignExtent, OnlyLargeFlatMeshesUseTheirOutline) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfoldface* f = d->facelist;
  state()->thickflag = 0;
  makeref(doc_, d, f, 0);
  for (int n : {100, 101}) {
    f->mesh->nvertices = static_cast<uint16_t>(n);
    EXPECT_EQ(simplifiedoutline(f), n > 100) << n;
  }
  ASSERT_NE(f->mesh->simplified, nullptr);
  // The outline merges into four sides of rule 1.
  int count = 0;
  for (const zitem* it = f->mesh->simplified; it != nullptr; it = it->next, ++count)
    EXPECT_EQ(asline(it)->typecode, 1);
  EXPECT_EQ(count, 4);
  f->mesh->nvertices = 4;
  releasemasterdisplay(doc_, d);
}

TEST_F(DesignExtent, BeadsRiseByTheirWidth) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 1.0f;
  struct {
    float width;
    int side;
    float middle, outer, tilt;
  } cases[] = {
      {0.9f, 0, 0.6f, 0.5f, 0.3f},    // H/9 + half
      {3.6f, 0, 0.7f, 0.5f, 0.15f},   // scaled to 1.8: 0.2 + half
      {0.9f, 1, -0.6f, -0.5f, 0.3f},  // on the other side
  };
  for (const auto& c : cases) {
    const float w = c.width;
    // Two groups along x, each across the bead in y.
    float outline[16] = {5, 1, 5, 1 + w / 3, 5, 1 + 2 * w / 3, 5, 1 + w,
                         6, 1, 6, 1 + w / 3, 6, 1 + 2 * w / 3, 6, 1 + w};
    zsurfacefeature feature;
    feature.kind = 2;
    feature.side = static_cast<int16_t>(c.side);
    feature.owner = d->facelist;
    feature.reference = d;
    feature.outline = outline;
    feature.npoints = 8;
    d->features = &feature;
    facefeatures(d, d->facelist);
    ASSERT_NE(feature.positions, nullptr);
    EXPECT_NEAR(-feature.positions[3 * 1 + 2], c.middle, 1e-5) << w;
    EXPECT_NEAR(-feature.positions[3 * 2 + 2], c.middle, 1e-5) << w;
    EXPECT_NEAR(-feature.positions[2], c.outer, 1e-5) << w;
    // The outer normals lean out across the bead, less on a wider one.
    EXPECT_NEAR(std::fabs(feature.normals[1] / feature.normals[2]), c.tilt, 1e-4) << w;
    EXPECT_NEAR(-feature.positions[3 * 5 + 2], c.middle, 1e-5) << w;
    freefeaturesurface(&feature);
    d->features = nullptr;
  }
  // Without its reference the feature is not raised.
  float outline[8] = {5, 1, 5, 2, 5, 3, 5, 4};
  zsurfacefeature feature;
  feature.kind = 2;
  feature.owner = d->facelist;
  feature.outline = outline;
  feature.npoints = 4;
  d->features = &feature;
  facefeatures(d, d->facelist);
  EXPECT_EQ(feature.positions, nullptr);
  d->features = nullptr;
}

TEST_F(DesignExtent, ComparisonOfFaceExtents) {
  std::vector<zitemtree*> trees;
  auto box = [&](std::initializer_list<zsize_tag> faces) {
    zfolddesign* d = newfolddesign();
    zfoldface** slot = &d->facelist;
    for (const zsize_tag& e : faces) {
      zfoldface* f = newfoldface();
      trees.push_back(new zitemtree{});
      trees.back()->extent = e;
      f->outlinesection = trees.back();
      *slot = f;
      slot = &f->next;
    }
    return d;
  };
  zfolddesign* a = box({{0, 10, 0, 20}, {10, 30, 0, 20}});
  zfolddesign* b = box({{5, 15, 3, 23}, {15, 35, 3, 23}});
  float shift[2];
  EXPECT_EQ(comparedesignfaces(a, b, shift), 2);
  EXPECT_FLOAT_EQ(shift[0], 5.0f);
  EXPECT_FLOAT_EQ(shift[1], 3.0f);
  // The chain and the document: a zero chain, an empty list, a match.
  zcomparerec chain;
  EXPECT_EQ(iCompareDesignFaces_impl(nullptr, doc_), 0);
  EXPECT_EQ(iCompareDesignFaces_impl(&chain, doc_), 0);
  chain.designs = b;
  EXPECT_EQ(iCompareDesignFaces_impl(&chain, doc_), 0);
  state()->designlist = a;
  EXPECT_EQ(iCompareDesignFaces_impl(&chain, doc_), 1);
  // A copy in the document is not asked.
  zfolddesign master;
  a->masterp = &master;
  EXPECT_EQ(iCompareDesignFaces_impl(&chain, doc_), 0);
  a->masterp = nullptr;
  state()->designlist = nullptr;
  // NaN extents match nothing.
  trees[0]->extent.xmin = std::nanf("");
  trees[2]->extent.xmin = std::nanf("");
  EXPECT_EQ(comparedesignfaces(a, b, shift), 1);
  for (zfolddesign* d : {a, b}) {
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->outlinesection = nullptr;
    zfolddesign* l = d;
    freedesignlist(&l, 0);
  }
  for (zitemtree* t : trees) delete t;
}

// Designs and their copies built, posed, shared and freed at random: the
// pools come back to their counts.
TEST_F(DesignExtent, RandomDesignsAndCopiesComeAndGo) {
  const int32_t meshes0 = facemeshesonfree();
  const int32_t cartons0 = livecartons(), records0 = liverenderrecords();
  std::mt19937 rng(131);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int round = 0; round < 30; ++round) {
    state()->thickflag = static_cast<int16_t>(round % 2);
    zfolddesign* m = design({foldtest::square(0, 0, 10 + 5 * u(rng)), foldtest::square(20, 0, 10)});
    m->reals3[1] = 0.2f + u(rng);
    m->masterp = m;
    zfolddesign* c = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10)});
    c->masterp = m;
    c->reals3[1] = m->reals3[1];
    zfold* f = fold(m, m->facelist, m->facelist->next, 10, 0, 10, 10, 1.0f + 2 * u(rng));
    for (zfolddesign* d : {m, c})
      for (zfoldface* face = d->facelist; face != nullptr; face = face->next) {
        face->facetransform.m[9] = 100 * u(rng);
        try {
          makeref(doc_, d, face, 1);
        } catch (const zrangefault&) {
        }
      }
    m->pointgroupcount = 1;
    buildsharedgroups(m);
    averagesharedgroups(doc_, m);
    // The copy's carton with the master's render record, and the fold placed
    // again with its seam.
    try {
      if (round % 3 != 2) prefcarton(doc_, c);
      calcft(doc_, m, f, false);
    } catch (const zrangefault&) {
    }
    float e[6];
    designextent3d(doc_, m, nullptr, round % 3 == 0, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
    EXPECT_LE(e[0], e[3]);
    f->angle = 3.0f;
    if (round % 2 == 0) freedesign3ddata(doc_, c);
    freedesign3ddata(doc_, m);
    releasemasterdisplay(doc_, m);
    state()->designlist = nullptr;
    for (zfolddesign* d : {m, c}) {
      zfolddesign* l = d;
      d->next = nullptr;
      freedesignlist(&l, 0);
    }
  }
  EXPECT_GE(facemeshesonfree(), meshes0);
  EXPECT_EQ(livecartons(), cartons0);
  EXPECT_EQ(liverenderrecords(), records0);
}

}  // namespace
