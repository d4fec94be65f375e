#include "core/fold/facetest.h"

#include <vector>

#include "core/fold/displaydata.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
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

// The square 0..10 less the rectangular hole x0..x1 by y0..y1.
Mesh ringmesh(float x0 = 4, float y0 = 4, float x1 = 6, float y1 = 6) {
  return Mesh({0, 0, 10, 0, 10, 10, 0, 10, x0, y0, x1, y0, x1, y1, x0, y1},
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

// A hole drawn into the face's outline itself, with no hole record beside
// it, is a hole of the face all the same.
TEST_F(FaceTest, AHoleInTheOutlineItselfCounts) {
  zitem* items = square(0, 0, 10);
  iappitemlist_impl(square(4, 4, 2), &items);
  zfolddesign* d = design({items});
  zfoldface* face = d->facelist;
  Mesh ring = ringmesh();
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &ring.mesh), 0);
  Mesh whole = squaremesh(10);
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

// A cut slit into the face: the mesh border runs down one side of it and
// back up the other. The slit is cut off the rebuilt border before it is
// held to the outline, and its bottom is no hole.
TEST_F(FaceTest, ASlitInTheMeshBorderIsCutOffBeforeTheOutlineIsMatched) {
  zfolddesign* d = design({outline({{0, 0}, {40, 0}, {40, 30}, {0, 30}})});
  Mesh slit({0, 0, 19.75f, 0, 19.75f, 10, 19.75f, 30, 0, 30, 40, 0, 40, 30, 20.25f, 30, 20.25f, 10, 20.25f, 0},
            {0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7, 5, 7, 8, 5, 8, 9, 1, 9, 8, 1, 8, 2});
  EXPECT_EQ(meshoutlinecode(doc_, d, d->facelist, &slit.mesh), 0);
  // A face whose own outline has the slit agrees with the border as the
  // mesh leaves it.
  zfolddesign* slotted = design({outline({{0, 0}, {40, 0}, {40, 30}, {20.25f, 30}, {20.25f, 10}, {19.75f, 10},
                                          {19.75f, 30}, {0, 30}})});
  EXPECT_EQ(meshoutlinecode(doc_, slotted, slotted->facelist, &slit.mesh), 0);
  // A notch as wide as it is deep is no slit and stays in the border.
  Mesh notch({0, 0, 15, 0, 15, 10, 15, 30, 0, 30, 40, 0, 40, 30, 25, 30, 25, 10, 25, 0},
             {0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7, 5, 7, 8, 5, 8, 9, 1, 9, 8, 1, 8, 2});
  EXPECT_EQ(meshoutlinecode(doc_, d, d->facelist, &notch.mesh), 3);
}

// Holes the mesh leaves that are no holes of the face. Wide holes are left
// to the loop matching (codes 4 and 5); a thin one is judged here.
TEST_F(FaceTest, AThinHoleMustLieOnACreaseOrFollowAHoleOfTheFace) {
  zfolddesign* d = design({square(0, 0, 10)});
  zfoldface* face = d->facelist;
  // A sliver (area below its length x t) along no crease.
  Mesh sliver = ringmesh(2, 4.98f, 8, 5.02f);
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &sliver.mesh), 2);
  // A thin slot, wider than t but thinner than a rule, that follows no
  // hole of the face.
  Mesh slot = ringmesh(2, 4.8f, 8, 5.2f);
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &slot.mesh), 2);
  // A real hole of the face missing from it is not a stray hole.
  Mesh ring = ringmesh();
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &ring.mesh), 4);

  // A crease of rule type 4 along the sliver: the mesh opens along it.
  zfold* crease = newfold();
  crease->items = outline({{0, 5}, {10, 5}}, 4);
  d->foldlist = crease;
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &sliver.mesh), 0);
  // The slot is a hole of the face: found again, it is sound.
  addhole(face, outline({{2, 4.8f}, {8, 4.8f}, {8, 5.2f}, {2, 5.2f}}));
  EXPECT_EQ(meshoutlinecode(doc_, d, face, &slot.mesh), 0);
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
