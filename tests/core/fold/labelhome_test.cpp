// Labels mated with plain parts nearby, and point distances to triangles.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/labelhome.h"
#include "foldfixture.h"

namespace {

TEST(PointTriangle, PlaneDistanceInsideAndEdgeDistanceBeyond) {
  const zpt3 a{0, 0, 0}, b{10, 0, 0}, d{0, 10, 0};
  EXPECT_NEAR(pointtriangledist({2, 2, 3}, a, b, d, 100), 3.0f, 1e-5f);
  // Beyond the long edge by sqrt(2) and 3 above.
  EXPECT_NEAR(pointtriangledist({6, 6, 3}, a, b, d, 100), std::sqrt(2.0f + 9.0f), 1e-4f);
  // Farther from the plane than the limit: the plane distance alone.
  EXPECT_NEAR(pointtriangledist({50, 50, 20}, a, b, d, 5), 20.0f, 1e-5f);
}

class LabelHome : public FoldDocTest {
 protected:
  // A plain one-face design whose face carries a two-triangle mesh of the
  // square, placed z above the label's design.
  zfolddesign* plain(float z) {
    zfolddesign* d = design({foldtest::square(0, 0, 50)});
    zfoldface* f = d->facelist;
    f->facetransform.m[11] = z;
    mesh_.npoints = 4;
    mesh_.ntriangles = 2;
    mesh_.points = points_;
    mesh_.triangles = triangles_;
    f->mesh = &mesh_;
    return d;
  }
  void TearDown() override {
    for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next)
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
        if (f->mesh == &mesh_) f->mesh = nullptr;
    FoldDocTest::TearDown();
  }
  zfacemesh mesh_;
  float points_[8] = {0, 0, 50, 0, 50, 50, 0, 50};
  int32_t triangles_[6] = {0, 1, 2, 0, 2, 3};
};

TEST_F(LabelHome, ALabelMatesWithAPlainPartWithinReach) {
  zfolddesign* own = design({foldtest::square(0, 0, 100)});
  zfold* f = fold(own, own->facelist, own->facelist, 0, 0, 0, 1, 3.14159265f);
  (void)f;
  own->reals3[1] = 1.0f;  // caliper 1: reach 5, widened 15
  zfoldmate* m = newfoldmate();
  m->face = own->facelist;
  m->design = own;
  m->point[0] = 10;
  m->point[1] = 10;
  own->mates = m;
  zfolddesign* part = plain(8.0f);
  EXPECT_EQ(rehomematelabel(doc_, false, m), 0);
  EXPECT_EQ(rehomematelabel(doc_, true, m), 1);
  EXPECT_EQ(m->engaged, 2);
  EXPECT_EQ(m->partnerdesign, part);
  // A part with folds is never a target.
  m->engaged = 0;
  m->partnerdesign = nullptr;
  part->foldlist = own->foldlist;
  EXPECT_EQ(rehomematelabel(doc_, true, m), 0);
  part->foldlist = nullptr;
}

TEST_F(LabelHome, APartOfRenderMeshesIsMeasuredOnItsPolygons) {
  // One quadrilateral 0..50 square at z = 0 in the part's own frame; the
  // part placed 20 up and without faces of its own.
  z3dmodel model;
  z3dmesh quad;
  quad.vertices = {0, 0, 0, 50, 0, 0, 50, 50, 0, 0, 50, 0};
  quad.indices = {0, 1, 2, 3};
  quad.offsets = {0, 4};
  model.meshes.push_back(quad);
  state()->scene.models.push_back(model);
  zfolddesign* part = design({});
  part->model = static_cast<int32_t>(state()->scene.models.size());
  part->transform.m[11] = 20.0f;
  // Over the quad's second triangle (first, third and fourth corners).
  EXPECT_NEAR(pointdesigndist(doc_, {5, 40, 23}, 100, part), 3.0f, 1e-4f);
  // Over the first, beside the far edge by 4 in x.
  EXPECT_NEAR(pointdesigndist(doc_, {54, 10, 23}, 100, part), 5.0f, 1e-4f);
  // Beyond the sphere by more than the limit: that distance alone.
  const float radius = 25.0f * std::sqrt(2.0f);
  EXPECT_NEAR(pointdesigndist(doc_, {25, 25, 120}, 10, part), 100.0f - radius, 1e-3f);
  // The sphere a vertex record keeps for it is the one taken.
  zvertexrecord* sphere = newvertexrecord();
  sphere->centre[0] = sphere->centre[1] = 25.0f;
  sphere->centre[2] = 0.0f;
  sphere->radius = 1.0f;
  part->vertexdata = sphere;
  EXPECT_NEAR(pointdesigndist(doc_, {25, 25, 120}, 10, part), 99.0f, 1e-3f);
  part->vertexdata = nullptr;
  freevertexrecord(sphere);

  // A label 7 below the part mates with it only with the widened reach.
  zfolddesign* own = design({foldtest::square(0, 0, 100)});
  (void)fold(own, own->facelist, own->facelist, 0, 0, 0, 1, 3.14159265f);
  own->reals3[1] = 1.0f;
  own->facelist->facetransform.m[11] = 13.0f;
  zfoldmate* m = newfoldmate();
  m->face = own->facelist;
  m->design = own;
  m->point[0] = 10;
  m->point[1] = 10;
  own->mates = m;
  EXPECT_EQ(rehomematelabel(doc_, false, m), 0);
  EXPECT_EQ(rehomematelabel(doc_, true, m), 1);
  EXPECT_EQ(m->partnerdesign, part);
}

}  // namespace
