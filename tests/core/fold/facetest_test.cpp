#include "core/fold/facetest.h"

#include <vector>

#include "core/fold/displaydata.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

namespace {

// A face mesh over the points with the triangles, as the face test reads
// it (the arrays are the fixture's).
struct Mesh {
  std::vector<float> points;
  std::vector<int32_t> triangles;
  zfacemesh mesh;
  Mesh(std::vector<float> p, std::vector<int32_t> t) : points(std::move(p)), triangles(std::move(t)) {
    mesh.points = points.data();
    mesh.npoints = static_cast<uint16_t>(points.size() / 2);
    mesh.triangles = triangles.data();
    mesh.ntriangles = static_cast<uint16_t>(triangles.size() / 3);
  }
};

Mesh squaremesh(float size) { return Mesh({0, 0, size, 0, size, size, 0, size}, {0, 1, 2, 0, 2, 3}); }

// The square 0..10 less the square hole 4..6.
Mesh ringmesh() {
  return Mesh({0, 0, 10, 0, 10, 10, 0, 10, 4, 4, 6, 4, 6, 6, 4, 6},
              {0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7});
}

class FaceTest : public FoldDocTest {
 protected:
  // The face owns the hole and frees it with the design.
  void addhole(zfoldface* face, zitem* items) {
    zholesec* h = nullptr;
    newloop(&h);
    h->items = items;
    h->cls = 2;
    h->next = face->loops;
    face->loops = h;
  }
};

}  // namespace

TEST_F(FaceTest, TheMeshBorderMustBeTheOutlineAndItsHoles) {
  zfolddesign* d = design({square(0, 0, 10)});
  zfoldface* face = d->facelist;
  Mesh whole = squaremesh(10);
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &whole.mesh), 0);
  // A mesh falling short of the outline by more than the tolerance.
  Mesh small = squaremesh(8);
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &small.mesh), 3);
  // A thicker board widens the tolerance (t = 0.6 x 3 + 0.1, 2.1 t > 2).
  d->reals3[1] = 3.0f;
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &small.mesh), 0);
  d->reals3[1] = 0.0f;
  // The mesh leaves a hole the face does not have.
  Mesh ring = ringmesh();
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &ring.mesh), 4);
  // With that hole in the face it is sound, and a mesh covering the hole
  // is not.
  addhole(face, square(4, 4, 2));
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &ring.mesh), 0);
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &whole.mesh), 5);
}

TEST_F(FaceTest, AlongAFoldTheMeshMayRunOnOverTheBend) {
  zitem* o = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The right edge is a crease.
  static_cast<zitemhdr*>(o->next)->typecode = 2;
  zfolddesign* d = design({o});
  Mesh over({0, 0, 10.4f, 0, 10.4f, 10, 0, 10}, {0, 1, 2, 0, 2, 3});
  EXPECT_EQ(meshoutlinecode(doc_, d, d->facelist, &over.mesh), 0);
  // Across a cut edge it may not.
  Mesh beyond({0, 0, 10, 0, 10, 10.4f, 0, 10.4f}, {0, 1, 2, 0, 2, 3});
  EXPECT_EQ(meshoutlinecode(doc_, d, d->facelist, &beyond.mesh), 3);
}

TEST(LoopAgreement, WithinTheToleranceAndEmptyLists) {
  zitem* a = square(0, 0, 10);
  zitem* b = square(0.1f, 0, 10);
  zitem* c = square(1, 0, 10);
  EXPECT_TRUE(loopsagree(a, b, 0.16f));
  EXPECT_FALSE(loopsagree(a, c, 0.16f));
  EXPECT_TRUE(loopsagree(nullptr, nullptr, 0.16f));
  EXPECT_FALSE(loopsagree(a, nullptr, 0.16f));
  for (zitem* l : {a, b, c}) idelitemlist_impl(&l);
}
