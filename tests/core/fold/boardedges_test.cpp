// Edge points of outline runs, flute coordinates and prepared cartons.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/boardedges.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/rangefault.h"
#include "core/model/sectiontree.h"
#include "displayfixture.h"


namespace {

class BoardEdges : public FoldDocTest {};

TEST_F(BoardEdges, CornerKindsOfRunsAndTheirVertexLists) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfoldface* f = d->facelist;
  EXPECT_EQ(displaytest::cornerkinds(d, f), (std::vector<int>{5, 4, 2, 3}));
  // A smooth junction shares its vertex with the next edge point; the
  // last smooth one wraps to the first vertex.
  const float s = 0.2f, c = std::sqrt(1 - s * s);
  d->grain = 1;
  displaytest::runmesh(f, {0, 0, 1, 0, 1 + c, s}, {{0, 1}, {1, 2}});
  ASSERT_EQ(meshedgepoints(d, f->mesh), 2);
  const zfacemesh* m = f->mesh;
  EXPECT_EQ(m->cornerkinds[1], kCornerOpen);
  EXPECT_EQ(m->nedgevertices, 3);
  EXPECT_EQ(m->edgelist1[0], 0);
  EXPECT_EQ(m->edgelist1[1], 1);
  EXPECT_EQ(m->edgelist1[2], 2);
  EXPECT_EQ(m->edgelist2[2], 3 + 2);
  EXPECT_EQ(m->segments[1], 1);
  // A run table past the index table is the limit fault.
  f->mesh->runs[2] = 99;
  EXPECT_THROW(meshedgepoints(d, f->mesh), zrangefault);
  displaytest::freehand(f);
  // A mesh without runs has no edge points.
  displaytest::handmesh(f, {0, 0, 1, 0, 1, 1}, false);
  EXPECT_EQ(meshedgepoints(d, f->mesh), 0);
  displaytest::freehand(f);
}

TEST_F(BoardEdges, FluteCoordinatesAlongTheEdge) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfoldface* f = d->facelist;
  d->grain = 1;  // the flute repeats along x
  d->flutepitch = 4;
  displaytest::runmesh(f, {0, 0, 10, 0, 10, 10}, {{0, 1}, {1, 2}});
  float u0, u1;
  faceedgeflutes(d, f->mesh, 2, 0, 1, false, &u0, &u1);
  EXPECT_FLOAT_EQ(u0, 0.0f);
  EXPECT_FLOAT_EQ(u1, 2.5f);
  // An edge across the flute repeat direction.
  faceedgeflutes(d, f->mesh, 2, 4, 5, false, &u0, &u1);
  EXPECT_FLOAT_EQ(u0, 0.0f);
  EXPECT_FLOAT_EQ(u1, 0.0004f);
  // With the edge mode 2 the texture runs along the outline.
  d->edgedrawing = 2;
  faceedgeflutes(d, f->mesh, 2, 4, 5, false, &u0, &u1);
  EXPECT_FLOAT_EQ(u1 - u0, 2.5f);
  displaytest::freehand(f);
}

// Copies are folded alike only when the bent faces of the one hold the
// same bend zones as the other's faces at their places.
TEST_F(BoardEdges, BentFacesFoldAlikeOnlyWithTheSameBendZones) {
  zfolddesign* a = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfolddesign* b = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zbendzones za, zb;
  a->facelist->next->bendzones = &za;
  b->facelist->next->bendzones = &zb;
  // A face of b that is not bent is not compared.
  EXPECT_TRUE(samefoldstate(a, b));
  b->facelist->next->bendshaped = 1;
  struct {
    float dangle, dlength;
    bool same;
  } cases[] = {{0, 0, true}, {0.5e-5f, 0.004f, true}, {2e-5f, 0, false}, {0, 0.006f, false}};
  for (const auto& c : cases) {
    zb = za;
    zb.angle3 += c.dangle;
    zb.len2 += c.dlength;
    EXPECT_EQ(samefoldstate(a, b), c.same) << c.dangle << " " << c.dlength;
  }
  zb = za;
  // Zones on one side only differ; none on either side agree.
  a->facelist->next->bendzones = nullptr;
  EXPECT_FALSE(samefoldstate(a, b));
  b->facelist->next->bendzones = nullptr;
  EXPECT_TRUE(samefoldstate(a, b));
}

TEST_F(BoardEdges, CopiesFoldedAlikeShareOneCarton) {
  const int32_t cartons0 = livecartons();
  // Copies find their master's faces by their sections.
  zitemtree sections[2] = {};
  auto share = [&](zfolddesign* d) {
    d->facelist->outlinesection = &sections[0];
    d->facelist->next->outlinesection = &sections[1];
  };
  zfolddesign* m = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  fold(m, m->facelist, m->facelist->next, 10, 0, 10, 10, 2.0f);
  m->masterp = m;
  share(m);
  std::vector<zfolddesign*> copies;
  for (int i = 0; i < 2; ++i) {
    zfolddesign* c = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    fold(c, c->facelist, c->facelist->next, 10, 0, 10, 10, 2.0f);
    c->masterp = m;
    share(c);
    copies.push_back(c);
  }
  zcarton* a = prefcarton(doc_, copies[0]);
  ASSERT_NE(a, nullptr);
  copies[1]->renderrecord = nullptr;
  EXPECT_EQ(prefcarton(doc_, copies[1]), a);
  // The copy that finds the carton draws from its master's record.
  EXPECT_EQ(copies[1]->renderrecord, m->renderrecord);
  EXPECT_EQ(livecartons(), cartons0 + 1);
  EXPECT_EQ(a->nvertices, 8);
  copies[1]->foldlist->angle += 2e-5f;
  copies[1]->carton = nullptr;
  zcarton* b = prefcarton(doc_, copies[1]);
  EXPECT_NE(b, a);
  EXPECT_EQ(m->cartons, b);
  EXPECT_EQ(livecartons(), cartons0 + 2);
  // Without a master there is none; a carton found without positions is the
  // limit fault.
  zfolddesign* lone = design({foldtest::square(0, 0, 10)});
  EXPECT_EQ(prefcarton(doc_, lone), nullptr);
  std::free(a->positions);
  a->positions = nullptr;
  copies[0]->carton = nullptr;
  EXPECT_THROW(prefcarton(doc_, copies[0]), zrangefault);
  freecartons(doc_, m);
  EXPECT_EQ(copies[0]->carton, nullptr);
  EXPECT_EQ(livecartons(), cartons0);
  releasemasterdisplay(doc_, m);
  for (zfolddesign* d : {m, copies[0], copies[1]})
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->outlinesection = nullptr;
}

}  // namespace
