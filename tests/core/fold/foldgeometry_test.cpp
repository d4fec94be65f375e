// Crease profiles, fold transforms, face meshes, arc segmentation, face
// graphics and the re-chaining of outlines with holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/fold/creaseprofile.h"
#include "core/fold/displaydata.h"
#include "core/fold/facegraphics.h"
#include "core/fold/foldmodel.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/output3d.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/fold/segmentcounts.h"
#include "core/fold/sharedgroups.h"
#include "core/geom/loopcalls.h"
#include "core/geom/outlines.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "foldfixture.h"
#include "meshfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

zfolddesign* board(float caliper, bool flute, float inside = -1.0f) {
  zfolddesign* d = newfolddesign();
  d->reals3[1] = caliper;
  d->reals3[2] = inside < 0 ? caliper / 2 : inside;
  d->fluteflag = flute ? 1 : 0;
  return d;
}

// ---- crease profiles

TEST(CreaseProfiles, TableProfilesByBendAmount) {
  for (bool flute : {true, false}) {
    zcreaseprofile p{};
    int t = -1;
    float u = -1;
    // A flat fold: profile 4 exactly.
    tableprofile(flute, 0.0f, &p, &t, &u);
    const float* four = creasetable(flute, 4);
    EXPECT_EQ(t, 4);
    for (int i = 0; i < 11; ++i) {
      EXPECT_FLOAT_EQ(p.x[i], four[2 * i]) << i;
      EXPECT_FLOAT_EQ(p.y[i], four[2 * i + 1]) << i;
    }
    // 45.5 degrees: profiles 5 and 6 weighted 0.99 and 0.01.
    tableprofile(flute, 45.5f, &p, &t, &u);
    EXPECT_EQ(t, 5);
    EXPECT_NEAR(u, 0.99f, 0.0015f);
    const float* five = creasetable(flute, 5);
    const float* six = creasetable(flute, 6);
    EXPECT_NEAR(p.x[3], u * five[6] + (1 - u) * six[6], 1e-4);
    // 180 degrees: t = 7 with v = 1, profile 8.
    tableprofile(flute, 180.0f, &p, &t, &u);
    EXPECT_EQ(t, 7);
    const float* eight = creasetable(flute, 8);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(p.x[i], eight[2 * i], 1e-5) << i;
  }
  // The measured rows stand as given.
  EXPECT_FLOAT_EQ(creasetable(true, 0)[0], 3.481f);
  EXPECT_FLOAT_EQ(creasetable(false, 4)[23], -6.5f);
}

TEST(CreaseProfiles, AFlatFoldOfAFlutedBoardIsTheTableScaled) {
  zfolddesign* d = board(4.0f, true);
  zcreaseprofile p{};
  ASSERT_TRUE(creaseprofile(d, nullptr, kPi, nullptr, 2, &p));
  const float* four = creasetable(true, 4);
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(p.x[i], four[2 * i] * 0.4f, 1e-4) << i;
    EXPECT_NEAR(p.y[i], (four[2 * i + 1] - 5) * 0.4f, 1e-4) << i;
  }
  EXPECT_FLOAT_EQ(p.ny[5], 1.0f);
  EXPECT_FLOAT_EQ(p.ny[6], -1.0f);
  freefolddesign(d);
}

TEST(CreaseProfiles, TheSceneExportDrawsCreasesThinnerInside) {
  // A right-angle bend of a fluted board: the pivot follows the inside value.
  zfolddesign* d = board(4.0f, true, 2.0f);
  zcreaseprofile plain{}, exported{};
  ASSERT_TRUE(creaseprofile(d, nullptr, kPi / 2, nullptr, 2, &plain));
  vrmloutputmode = 2;
  ASSERT_TRUE(creaseprofile(d, nullptr, kPi / 2, nullptr, 2, &exported));
  vrmloutputmode = 0;
  EXPECT_GT(std::fabs(exported.x[11] - plain.x[11]) + std::fabs(exported.y[11] - plain.y[11]), 1e-3f);
  freefolddesign(d);
}

TEST(CreaseProfiles, InsetsOffsetsAndTheSmallestCaliper) {
  zfolddesign* fluted = board(4.0f, true);
  zfolddesign* solid = board(0.5f, false);
  zfolddesign* thin = board(0.1f, true);
  EXPECT_NEAR(creaseinset(fluted), 3.0f, 1e-5);
  EXPECT_NEAR(creaseinset(solid), 0.75f, 1e-5);
  EXPECT_NEAR(creaseinset(thin), 0.15f, 1e-5);  // as 0.2
  EXPECT_NEAR(profilecaliper(thin), 0.2f, 1e-7);
  // Code 2 beyond 85 degrees: half the caliper less the inside value.
  zfolddesign* b = board(1.0f, false, 0.2f);
  EXPECT_NEAR(foldoffset(b, 1.5f, 2), 0.3f, 1e-6);
  EXPECT_NEAR(foldoffset(b, -1.5f, 8), -0.3f, 1e-6);
  float insets[6];
  ASSERT_TRUE(creaseinsets(fluted, 2, nullptr, insets));
  EXPECT_NEAR(insets[5], 3.0f, 1e-5);
  EXPECT_NEAR(insets[0], 0.0f, 1e-5);
  // A bent crease: the closed form, its ends at the cut angle.
  zfold bent;
  bent.cutangle = 0.5f;
  zcreaseprofile p{};
  bentcreaseprofile(b, false, 0.5f, &p);
  EXPECT_FLOAT_EQ(p.y[4], 0.5f);
  EXPECT_FLOAT_EQ(p.y[11], -0.5f);
  EXPECT_NEAR(p.nx[2], std::cos(0.5f), 1e-6);
  EXPECT_EQ(foldsideflag(&bent, b, 206), 0);
  EXPECT_EQ(foldsideflag(&bent, b, 2), 1);
  EXPECT_EQ(nearestoutlinetype(&bent), 2);
  // A solid board thicker than 6.5 ends its panel where its cut edge does,
  // not at one and a half calipers.
  zfolddesign* thick = board(8.0f, false);
  float edge[6];
  ASSERT_TRUE(creaseinsets(thick, 4, nullptr, edge));
  EXPECT_NEAR(creaseinset(thick), edge[5], 1e-5);
  EXPECT_LT(creaseinset(thick), 12.0f);
  for (zfolddesign* d : {fluted, solid, thin, b, thick}) freefolddesign(d);
}

TEST(CreaseProfiles, ABentCreaseLeansItsEndByHalfTheBend) {
  // A solid board of caliper 1 folded to 2.0: half the bend is 0.5708, and
  // the profile is mirrored, so the turn is taken the other way round.
  zfolddesign* d = board(1.0f, false);
  const float angle = 2.0f;
  const double r = -(kPi - angle) / 2;
  zfoldface one{}, two{};
  zfold f;
  f.cutangle = 0.5f;
  f.firstface = &one;
  f.secondface = &two;
  zcreaseprofile p{};
  ASSERT_TRUE(creaseprofile(d, &f, angle, nullptr, 2, &p));
  // Mirrored: the far surface's end is point 0 now. Its surfaces' ends lie
  // 0.1 apart across the board (-0.4 and -0.5 before mirroring).
  EXPECT_NEAR(p.x[0], 0.1 * std::tan(r), 1e-5);
  EXPECT_NEAR(p.y[0], 0.5f, 1e-6);
  EXPECT_NEAR(p.x[11], 0.0f, 1e-6);
  // At a free edge with the cut leaning back the crease faces the other
  // way: point 0's normal, mirrored into point 11, leans with the turn.
  f.secondface = nullptr;
  f.cutangle = -0.5f;
  ASSERT_TRUE(creaseprofile(d, &f, angle, nullptr, 2, &p));
  EXPECT_NEAR(p.nx[11], -std::sin(r), 1e-5);
  EXPECT_NEAR(p.ny[11], -std::cos(r), 1e-5);
  freefolddesign(d);
}

TEST(CreaseProfiles, CutEdgeSpecialAndLayerCreasesFromTheBoardsBendProfiles) {
  // Insets of a 1.0 board: the chamfered cut edge (rules 4, 9, 103), the
  // flat crease bend (206, 101) and the flat radius bend (108, 109).
  zfolddesign* d = board(1.0f, false);
  const float g = 1.5707964f;
  struct {
    int code;
    float want[6];
  } cases[] = {{4, {0, 0.05f, 0.1f, 0.15f, 0.325f, 0.5f}},
               {103, {0, 0.05f, 0.1f, 0.15f, 0.325f, 0.5f}},
               {206, {0, 0.18f, 0.36f, 0.54f, 0.645f, 0.75f}},
               {108, {0, 0.2f * g, 0.4f * g, 0.6f * g, 0.8f * g, g}}};
  for (const auto& c : cases) {
    clearmsg();
    float insets[6] = {};
    ASSERT_TRUE(creaseinsets(d, c.code, nullptr, insets)) << c.code;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(insets[i], c.want[i], 1e-5) << c.code << " " << i;
    EXPECT_TRUE(msgok()) << c.code;
  }
  // Folded layer creases and cut edges answer finite profiles.
  zcreaseprofile p{};
  ASSERT_TRUE(creaseprofile(d, nullptr, kPi / 2, nullptr, 108, &p));
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(std::isfinite(p.x[i]) && std::isfinite(p.y[i])) << i;
  ASSERT_TRUE(creaseprofile(d, nullptr, kPi, nullptr, 4, &p));
  EXPECT_TRUE(msgok());
  freefolddesign(d);
}

TEST(CreaseProfiles, TheCrossSectionChainRunsOutAndBack) {
  zfolddesign* d = board(4.0f, true);
  zitem* chain = creaseprofilechain(d, kPi / 2, 2);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(countlist(chain), 22);
  // Each half is a run of joined items; the second is the first carried
  // across the fold and reversed: the same length.
  double first = 0, second = 0;
  int i = 0;
  for (zitem* it = chain; it != nullptr; it = it->next, ++i) {
    (i < 11 ? first : second) += asline(it)->geom.length;
    if (i == 10 || it->next == nullptr) continue;
    const zgeomline& a = asline(it)->geom;
    const zgeomline& b = asline(it->next)->geom;
    EXPECT_NEAR(a.endx, b.startx, 1e-5) << i;
    EXPECT_NEAR(a.endy, b.starty, 1e-5) << i;
  }
  EXPECT_NEAR(first, second, 1e-4);
  idelitemlist_impl(&chain);
  freefolddesign(d);
}

// ---- fold transforms

using FoldTransforms = FoldDocTest;

TEST_F(FoldTransforms, AFoldTurnsTheSecondFaceAboutItsLine) {
  zfolddesign* d = design({foldtest::square(0, -10, 10), foldtest::square(0, 0, 10)});
  zfoldface* f1 = d->facelist;
  zfoldface* f2 = f1->next;
  zfold* f = fold(d, f1, f2, 0, 0, 10, 0, kPi / 2);
  ASSERT_NE(calcft(doc_, d, f, true), 0);
  const zpt3 p = xformflatpt(0, 1, f2->facetransform);
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 0, 1e-6);
  EXPECT_NEAR(p.z, -1, 1e-6);
  const zpt3 s = xformflatpt(0, 0, f2->facetransform);
  EXPECT_NEAR(std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z), 0, 1e-6);
  // Flat: the first face's transform.
  f->angle = kPi;
  f1->facetransform = {{0, 1, 0, -1, 0, 0, 0, 0, 1, 2, 3, 4}};
  calcft(doc_, d, f, true);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(f2->facetransform.m[i], f1->facetransform.m[i], 1e-6) << i;
}

TEST_F(FoldTransforms, AxisOnTheYAxisKindFourFacesAndMissingFaces) {
  // A fold along flat y maps to the 3D y axis: the helper basis (1, 0).
  const float axis[3] = {0, 1, 0}, at[3] = {0, 0, 0};
  const zmatrix3d r = foldrotation3d(axis, at, kPi / 2);
  const zpt3 q = xformpt3d({1, 0, 0}, r);
  EXPECT_NEAR(q.x, 0, 1e-6);
  EXPECT_NEAR(std::fabs(q.z), 1, 1e-6);
  EXPECT_TRUE(std::isfinite(q.y));
  zfolddesign* d = design({foldtest::square(-10, 0, 10), foldtest::square(0, 0, 10), foldtest::square(0, 0, 5)});
  zfoldface* f1 = d->facelist;
  zfoldface* f2 = f1->next;
  zfoldface* part = f2->next;
  f2->kind = 3;
  part->kind = 4;
  part->standsfor = f2;
  zfold* f = fold(d, f1, f2, 0, 0, 0, 10, 1.0f);
  calcft(doc_, d, f, true);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(part->facetransform.m[i], f2->facetransform.m[i]);
  // A fold on one face only is excluded, not a failure.
  zfold* lone = fold(d, f1, nullptr, 0, 0, 1, 0, 1.0f);
  EXPECT_EQ(calcft(doc_, d, lone, true), 1);
  EXPECT_EQ(lone->excluded, 1);
  // Not a number, or a fold whose ends meet: the range fault.
  f->angle = NAN;
  EXPECT_THROW(calcft(doc_, d, f, true), zrangefault);
  f->angle = 1.0f;
  zfold* point = fold(d, f1, f2, 3, 3, 3.001f, 3, 1.0f);
  EXPECT_THROW(calcft(doc_, d, point, true), zrangefault);
  point->excluded = 1;
  refoldall(doc_);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldTransforms, ASegmentBesideACurvedPanelTurnsWithItsMaster) {
  // The master segment (curve kind 3) between A and B comes first in the
  // working order; a further segment (kind 4) reaches B from C, whose
  // placement differs from A's. The segment places B as its master does.
  zfolddesign* d = design({foldtest::square(0, -10, 10), foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* c = b->next;
  zfold* master = fold(d, a, b, 0, 0, 10, 0, kPi / 2);
  master->kind = 3;
  zfold* segment = fold(d, c, b, 10, 0, 10, 10, 1.0f);
  segment->kind = 4;
  segment->refpoint[0] = 5;
  segment->refpoint[1] = 0;
  c->facetransform = {{0, 1, 0, -1, 0, 0, 0, 0, 1, 7, 8, 9}};
  ASSERT_NE(calcft(doc_, d, master, false), 0);
  const zmatrix3d bymaster = b->facetransform;
  b->facetransform = kIdentity3d;
  ASSERT_NE(calcft(doc_, d, segment, false), 0);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(b->facetransform.m[i], bymaster.m[i], 1e-6) << i;
  // From the master's own first face the segment keeps its faces and takes
  // the master's line and angle.
  segment->firstface = a;
  b->facetransform = kIdentity3d;
  calcft(doc_, d, segment, false);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(b->facetransform.m[i], bymaster.m[i], 1e-6) << i;
  // A plain fold of the same faces turns about its own line.
  segment->kind = 0;
  segment->firstface = c;
  calcft(doc_, d, segment, false);
  const zpt3 p = xformflatpt(10, 5, b->facetransform);
  const zpt3 q = xformflatpt(10, 5, c->facetransform);
  EXPECT_NEAR(p.x, q.x, 1e-5);
  EXPECT_NEAR(p.y, q.y, 1e-5);
  EXPECT_NEAR(p.z, q.z, 1e-5);
}

TEST(FoldTransformHelpers, OrthonormalisingRestoresARotation) {
  // A rotation about x with a tiny first row: its columns are cycled, never
  // divided by a zero length.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  zmatrix3d t = {{1e-9f, 0, 0, 0, c * 1.001f, s, 0, -s, c, 1, 2, 3}};
  t.m[0] = 1.0f;
  orthonormalise3d(&t);
  for (float v : t.m) EXPECT_TRUE(std::isfinite(v));
  const float col1 = t.m[0] * t.m[0] + t.m[1] * t.m[1] + t.m[2] * t.m[2];
  EXPECT_NEAR(col1, 1.0f, 1e-5);
  EXPECT_EQ(t.m[9], 1.0f);
  zmatrix3d odd = {{0, 0, 1, 0, 1, 0, -1, 0, 0, 0, 0, 0}};
  orthonormalise3d(&odd);
  for (float v : odd.m) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(odd.m[2], 1.0f, 1e-6);
}

// ---- face meshes

using FaceMeshes = FoldDocTest;

TEST_F(FaceMeshes, AFlatFaceMeshHasBothSidesAndItsNodesAreReused) {
  state()->thickflag = 0;
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfoldface* f = d->facelist;
  zfold* fd = fold(d, f, f->next, 10, 0, 10, 10, 2.0f);
  zfacenode* n = makeref(doc_, d, f, 0);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(makeref(doc_, d, f, 0), n);
  const zfacemesh* m = f->mesh;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ntriangles, 2);
  EXPECT_EQ(m->nindices, 12);
  EXPECT_EQ(m->nprimitives + 1, 5);
  EXPECT_EQ(m->nvertices, 4);
  EXPECT_EQ(m->primitives[2 * m->nprimitives], 12);
  // The first side reversed, then the same triangles as given.
  EXPECT_EQ(m->indices[0], m->triangles[2]);
  EXPECT_EQ(m->indices[6], m->triangles[0]);
  EXPECT_EQ(m->primitives[1], 0);
  EXPECT_EQ(m->primitives[2 * 2 + 1], 1);
  // Angles within 1e-5 reuse the node; more build a new one at the end.
  releasefacenode(doc_, d, f);
  EXPECT_EQ(f->nodelist, nullptr);
  zfacenode* a = makeref(doc_, d, f, 0);
  f->curnode = nullptr;
  fd->angle += 0.000005f;
  EXPECT_EQ(makeref(doc_, d, f, 0), a);
  EXPECT_EQ(a->refs, 2);
  f->curnode = nullptr;
  fd->angle += 0.01f;
  zfacenode* b = makeref(doc_, d, f, 0);
  EXPECT_NE(b, a);
  EXPECT_EQ(a->next, b);
  // The solver's point groups were made from the meshes and go with them.
  d->sharedgroups = new zsharedgroup[1]();
  d->nsharedgroups = 1;
  d->pointgroupstate = 2;
  releasemasterdisplay(doc_, d);
  EXPECT_EQ(f->mesh, nullptr);
  EXPECT_EQ(f->curnode, nullptr);
  EXPECT_EQ(d->sharedgroups, nullptr);
  EXPECT_EQ(d->nsharedgroups, 0);
  EXPECT_EQ(d->pointgroupstate, 0);
}

TEST_F(FaceMeshes, AThickFaceDoublesItsVerticesAndAddsWalls) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 0.5f;
  zfoldface* f = d->facelist;
  makeref(doc_, d, f, 0);
  const zfacemesh* m = f->mesh;
  EXPECT_EQ(m->nvertices, 8);
  EXPECT_EQ(m->nsides, 4);
  EXPECT_EQ(m->nprimitives, 2 * 2 + 4);
  EXPECT_EQ(m->nindices, 6 * 2 + 4 * 4);
  EXPECT_EQ(m->indices[6], m->triangles[0] + 4);
  EXPECT_FLOAT_EQ(f->curnode->positions[2], -0.25f);
  EXPECT_FLOAT_EQ(f->curnode->positions[3 * 4 + 2], 0.25f);
  releasemasterdisplay(doc_, d);
  // A caliper of exactly 0.1 is not thick.
  d->reals3[1] = 0.1f;
  makeref(doc_, d, f, 0);
  EXPECT_EQ(f->mesh->nvertices, 4);
  releasemasterdisplay(doc_, d);
}

TEST_F(FaceMeshes, AThickFaceRebuiltFromItsLoopsStillTurnsKind100IntoKind3) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 0.5f;
  zfoldface* f = d->facelist;
  asline(f->outlineitems)->typecode = 100;
  zitemtree* second = nullptr;
  treeadditems(doc_, foldtest::square(2, 2, 2), 0, &second);
  ASSERT_NE(second, nullptr);
  ASSERT_LE(second->extent.xmin, second->extent.xmax);
  f->outline2 = second;
  makeref(doc_, d, f, 0);
  int k100 = 0, k3 = 0;
  for (const zitem* i = f->mesh->outline; i != nullptr; i = i->next) {
    if (asline(i)->typecode == 100) ++k100;
    if (asline(i)->typecode == 3) ++k3;
  }
  EXPECT_EQ(k100, 0);
  EXPECT_GT(k3, 0);
  releasemasterdisplay(doc_, d);
  f->outline2 = nullptr;
  ideletetree_impl(&second);
}

TEST_F(FaceMeshes, ACopyWhoseFaceIsMissingFromItsMasterBecomesItsOwn) {
  zfolddesign* master = design({foldtest::square(0, 0, 10)});
  zfolddesign* copy = design({foldtest::square(0, 0, 10)});
  master->masterp = master;
  copy->masterp = master;
  makeref(doc_, copy, copy->facelist, 0);
  EXPECT_EQ(copy->masterp, copy);
  EXPECT_EQ(copy->designnumber, 2);
  // A face without an outline fails through the range fault.
  zfolddesign* empty = design({nullptr});
  EXPECT_THROW(makeref(doc_, empty, empty->facelist, 0), zrangefault);
  releasemasterdisplay(doc_, copy);
  releasemasterdisplay(doc_, empty);
}

TEST_F(FaceMeshes, AnOutlineWantingRepairIsCleanedBeforeItIsMeshed) {
  state()->thickflag = 0;
  // A face whose hole hangs on the outline by a pair of cut-ins.
  zfolddesign* holed = design({meshtest::coded({{0, 0}, {100, 0}, {100, 30}, {70, 30}, {70, 20}, {60, 20}, {60, 40},
                                                 {70, 40}, {70, 30}, {100, 30}, {100, 60}, {0, 60}},
                                                {1, 1, 99, 1, 1, 1, 1, 1, 99, 1, 1, 1})});
  // A face with an arc and a joint left open by 0.012.
  zitem* arced = foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  zlineitem* top = asline(arced->next->next);
  top->geom.radius = 10;
  top->geom.centrex = 10;
  top->geom.centrey = 10;
  top->geom.sweep = 3.14159265f;
  top->geom.length = 10 * 3.14159265f;
  asline(arced)->geom.endx = 19.988f;
  calcitemlength(asline(arced));
  zfolddesign* open = design({arced});
  for (zfolddesign* d : {holed, open}) {
    zfoldface* f = d->facelist;
    ASSERT_NE(makeref(doc_, d, f, 0), nullptr);
    const zfacemesh* m = f->mesh;
    ASSERT_NE(m, nullptr);
    double area = 0;
    for (int t = 0; t < m->ntriangles; ++t) {
      const float* p = &m->points[2 * m->triangles[3 * t]];
      const float* q = &m->points[2 * m->triangles[3 * t + 1]];
      const float* r = &m->points[2 * m->triangles[3 * t + 2]];
      area += std::fabs((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])) / 2;
    }
    int arcs = 0, gaps = 0;
    for (const zitem* i = m->outline; i != nullptr; i = i->next) {
      if (asline(i)->geom.radius > 0) ++arcs;
      const zitem* n = i->next != nullptr ? i->next : m->outline;
      if (std::hypot(asline(i)->geom.endx - asline(n)->geom.startx, asline(i)->geom.endy - asline(n)->geom.starty) >
          0.005f)
        ++gaps;
    }
    if (d == holed) {
      EXPECT_NEAR(area, 6000 - 200, 0.5);
    } else {
      EXPECT_NEAR(std::fabs(area - 200), 50 * 3.14159265, 1.0);
      EXPECT_EQ(arcs, 0);
      EXPECT_EQ(gaps, 0);
    }
    releasemasterdisplay(doc_, d);
  }
}

TEST_F(FaceMeshes, ABentDesignsMeshWithoutItsPointMapIsMadeAgain) {
  state()->thickflag = 0;
  for (int16_t mode : {0, 2}) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    d->bentmode = mode;
    zfoldface* f = d->facelist;
    fold(d, f, f->next, 10, 0, 10, 10, 2.0f);
    ASSERT_NE(makeref(doc_, d, f, 0), nullptr);
    zfacemesh* m = f->mesh;
    ASSERT_NE(m->pointgroups, nullptr);
    std::free(m->pointgroups);
    m->pointgroups = nullptr;
    releasefacenode(doc_, d, f);
    ASSERT_NE(makeref(doc_, d, f, 0), nullptr);
    EXPECT_EQ(f->mesh, m) << mode;
    EXPECT_EQ(m->pointgroups != nullptr, mode != 0) << mode;
    releasemasterdisplay(doc_, d);
  }
}

TEST_F(FaceMeshes, ClosingAGapRefitsAnArcThroughItsMovedEnd) {
  // A long line, then a half circle of radius 2 about (20, 2) up to (20, 4),
  // and back; the line's end is 0.04 below the arc's start.
  zitem* o = foldtest::outline({{0, 0}, {20, 0}, {20, 4}, {0, 4}});
  zgeomline& arc = asline(o->next)->geom;
  arc.radius = 2.0f;
  arc.centrex = 20.0f;
  arc.centrey = 2.0f;
  arc.sweep = 3.14159265f;
  arc.length = 2.0f * 3.14159265f;
  asline(o)->geom.endy = -0.04f;
  EXPECT_FALSE(closeoutlinegaps(o, 0.05f));
  EXPECT_FLOAT_EQ(arc.starty, -0.04f);
  const float r0 = std::hypot(arc.startx - arc.centrex, arc.starty - arc.centrey);
  const float r1 = std::hypot(arc.endx - arc.centrex, arc.endy - arc.centrey);
  EXPECT_NEAR(r0, r1, 1e-4f);
  EXPECT_NEAR(arc.radius, r0, 1e-4f);
  EXPECT_GT(arc.sweep, 0.0f);
  EXPECT_NEAR(arc.length, arc.radius * std::fabs(arc.sweep), 1e-3f);
  idelitemlist_impl(&o);
}

TEST_F(FaceMeshes, OutlineHelpers) {
  zitem* o = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  asline(o)->geom.endx = 9.99f;  // a gap of 0.01
  EXPECT_FALSE(closeoutlinegaps(o, 0.015f));
  EXPECT_FLOAT_EQ(asline(o)->geom.endx, 10.0f);
  asline(o)->geom.endx = 9.0f;
  EXPECT_TRUE(closeoutlinegaps(o, 0.015f));
  idelitemlist_impl(&o);
  const float a[5] = {1, 2, 3, 4, 5}, b[5] = {1.004f, 2, 3, 4, 5.000001f}, c[5] = {1, 2, 3.001f, 4, 5};
  EXPECT_TRUE(samebendrecord(nullptr, nullptr));
  EXPECT_FALSE(samebendrecord(a, nullptr));
  EXPECT_TRUE(samebendrecord(a, b));
  EXPECT_FALSE(samebendrecord(a, c));
  float* slot = nullptr;
  copybendrecord(a, &slot);
  EXPECT_TRUE(samebendrecord(slot, a));
  copybendrecord(nullptr, &slot);
  EXPECT_EQ(slot, nullptr);
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi);
  EXPECT_FLOAT_EQ(shortestfoldrun(d, d->facelist), 1.5f);
  f->items = foldtest::outline({{10, 0}, {10, 0.8f}}, 2);  // two creases of 0.8
  EXPECT_FLOAT_EQ(shortestfoldrun(d, d->facelist), 1.5f);
  asline(f->items->next)->typecode = 1;
  EXPECT_FLOAT_EQ(shortestfoldrun(d, d->facelist), 0.8f);
}

// ---- segmentation

TEST(Segmentation, StepsAndLongLines) {
  zitem* line = newlinexy(0, 0, 10, 0);
  splitlonglines(line, 4.0f);
  EXPECT_EQ(countlist(line), 3);
  float total = 0;
  for (zitem* i = line; i != nullptr; i = i->next) total += asline(i)->geom.length;
  EXPECT_NEAR(total, 10.0f, 1e-5);
  zitem* last = nullptr;
  lastitem(line, &last);
  EXPECT_EQ(asline(last)->geom.endx, 10.0f);
  idelitemlist_impl(&line);
  line = newlinexy(0, 0, 10, 0);
  splitlonglines(line, 8.0f);
  EXPECT_EQ(countlist(line), 1);
  // A straight chain keeps the limit; a half circle of radius 100 gives its
  // length over its counts.
  EXPECT_EQ(segmentstep(line, 25.0f), 25.0f);
  idelitemlist_impl(&line);
  zlineitem* arc = newlinexy(100, 0, -100, 0);
  arc->geom.radius = 100;
  arc->geom.centrex = arc->geom.centrey = 0;
  arc->geom.sweep = kPi;
  arc->geom.length = 100 * kPi;
  const int b = arcsegcount(false, arc, 0.5f), c = calcnsegments(0.5f, arc);
  const int used = b < c ? (b + c) / 2 : b;
  EXPECT_NEAR(segmentstep(arc, 1e6f), std::fmin(30.0f, 100 * kPi / used), 1e-3);
  zitem* a = arc;
  idelitemlist_impl(&a);
}

// ---- face graphics

TEST(FaceGraphics, LongOutlinesAreThinnedFromFiveHundredItems) {
  for (int n : {499, 500}) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int i = 0; i < n; ++i) appenditemtail(newlinexy(static_cast<float>(i), 0, static_cast<float>(i + 1), 0), &head, &tail);
    const bool thinned = thinlongoutline(&head);
    EXPECT_EQ(thinned, n >= 500) << n;
    if (n < 500) EXPECT_EQ(countlist(head), n);
    else EXPECT_LT(countlist(head), 10);
    idelitemlist_impl(&head);
  }
  // Lengths 1 and 9: 1 is not above 0.4 of 10, nothing merges.
  zitem* two = foldtest::outline({{0, 0}, {1, 0.1f}});
  zitem* second = two->next;
  zitem* nine = newlinexy(1, 0.1f, 10, 0);
  asline(second)->geom = asline(nine)->geom;
  idelitemlist_impl(&nine);
  idelitemlist_impl(&second->next);
  thinrun(&two);
  EXPECT_EQ(countlist(two), 2);
  idelitemlist_impl(&two);
}

TEST(FaceGraphics, GraphicsAlongTheOutlineAreDropped) {
  zitem* outline = foldtest::square(0, 0, 10);
  for (float off : {0.15f, 0.25f}) {
    zitem* g = newlinexy(2, off, 8, off);
    const bool dropped = dropoutlinegraphics(&g, outline);
    EXPECT_EQ(dropped, off < 0.2f) << off;
    EXPECT_EQ(g == nullptr, off < 0.2f) << off;
    idelitemlist_impl(&g);
  }
  // A group is judged whole however its items are stored: the two items
  // along the bottom side and up from it meet at (5, 0.15) but are not
  // neighbours in the list, and the rising one lies far from the outline.
  zitem* g = newlinexy(2, 0.15f, 5, 0.15f);
  g->next = newlinexy(8, 3, 8, 6);
  g->next->next = newlinexy(5, 3, 5, 0.15f);
  EXPECT_FALSE(dropoutlinegraphics(&g, outline));
  EXPECT_EQ(countlist(g), 3);
  idelitemlist_impl(&g);
  idelitemlist_impl(&outline);
  // A round outline edge is near only along its own sweep: a quarter
  // circle about the origin, and graphics on its circle beside it and on it.
  zlineitem* quarter = newlinexy(10, 0, 0, 10);
  quarter->geom.radius = 10.0f;
  quarter->geom.centrex = quarter->geom.centrey = 0.0f;
  quarter->geom.sweep = 1.5707964f;
  quarter->geom.length = 10.0f * 1.5707964f;
  zitem* round = quarter;
  const struct {
    float x0, y0, x1, y1;
    bool dropped;
  } rows[] = {{-10, -1, -10, 1, false}, {7.9f, 6.2f, 6.2f, 7.9f, true}};
  for (const auto& r : rows) {
    zitem* gr = newlinexy(r.x0, r.y0, r.x1, r.y1);
    EXPECT_EQ(dropoutlinegraphics(&gr, round), r.dropped) << r.x0;
    idelitemlist_impl(&gr);
  }
  idelitemlist_impl(&round);
  EXPECT_FLOAT_EQ(arrowdrawsize(0.1f), 0.2f);
  EXPECT_FLOAT_EQ(arrowdrawsize(3.0f), 3.0f);
}

// ---- re-chaining

using Rechain = FoldDocTest;

TEST_F(Rechain, ItemsAreRebuiltInChainOrder) {
  // Two squares whose items are interleaved come back one square after the
  // other, each in its own order.
  zitem* a = foldtest::square(0, 0, 10);
  zitem* b = foldtest::square(20, 0, 5);
  zitem* list = nullptr;
  zitem* tail = nullptr;
  zitem* as[4];
  zitem* bs[4];
  for (int i = 0; i < 4; ++i) {
    as[i] = a;
    a = a->next;
    bs[i] = b;
    b = b->next;
  }
  for (int i = 0; i < 4; ++i) {
    as[i]->next = bs[i]->next = nullptr;
    appenditemtail(as[i], &list, &tail);
    appenditemtail(bs[i], &list, &tail);
  }
  rechainitems(&list);
  ASSERT_TRUE(msgok());
  ASSERT_EQ(countlist(list), 8);
  int square = 0;
  for (zitem* i = list; i != nullptr && i->next != nullptr; i = i->next) {
    zcoord_tag e{}, s{};
    itemendpt(i, &e);
    itemstartpt(i->next, &s);
    if (std::fabs(e.x - s.x) > 0.005f || std::fabs(e.y - s.y) > 0.005f) ++square;
  }
  EXPECT_EQ(square, 1);
  idelitemlist_impl(&list);
}

TEST_F(Rechain, AnOutlineWithItsHolesAppendedComesBack) {
  gloopcalls = realloopcalls();
  zitem* items = foldtest::square(0, 0, 100);
  zitem* hole = foldtest::outline({{40, 40}, {40, 60}, {60, 60}, {60, 40}});
  iappitemlist_impl(hole, &items);
  zitemtree* tree = nullptr;
  treeadditems(doc_, items, 0, &tree);
  int status = -1;
  zitem* outline = outlineoftree(&tree, true, kHolesAppend, &status);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(countlist(outline), 8);
  idelitemlist_impl(&outline);
  ideletetree_impl(&tree);
}

}  // namespace

namespace {

TEST_F(FoldTransforms, EachMatedDesignComesWithTheMateThatJoinsIt) {
  // a - b - c and c back to a: the loop's last mate joins no new design,
  // so resolving the joining mates never moves the leader a.
  zfolddesign* a = design({foldtest::square(0, 0, 1)});
  zfolddesign* b = design({foldtest::square(0, 0, 1)});
  zfolddesign* c = design({foldtest::square(0, 0, 1)});
  auto mate = [](zfolddesign* from, zfolddesign* to) {
    zfoldmate* m = newfoldmate();
    m->engaged = 1;
    m->design = from;
    m->partnerdesign = to;
    m->next = from->mates;
    from->mates = m;
    return m;
  };
  zfoldmate* ab = mate(a, b);
  zfoldmate* bc = mate(b, c);
  mate(c, a);
  zselnode3d* sel = newselnode();
  sel->design = a;
  zselnode3d* lists[1] = {sel};
  zfolddesign* result[8] = {};
  zfoldmate* joins[8] = {};
  ASSERT_EQ(mategroups(doc_, lists, 1, true, result, 8, joins), 3);
  EXPECT_EQ(result[0], a);
  EXPECT_EQ(joins[0], nullptr);
  EXPECT_EQ(result[1], b);
  EXPECT_EQ(joins[1], ab);
  EXPECT_EQ(result[2], c);
  EXPECT_EQ(joins[2], bc);
  freesellist(&sel);
  clearmsg();
}

// Without mates every design is a group of its own: the designs of both
// lists in order, each once, as many as there is room for, none joined.
TEST_F(FoldTransforms, DesignsWithoutMatesAreTheirOwnGroups) {
  zfolddesign* a = design({foldtest::square(0, 0, 1)});
  zfolddesign* b = design({foldtest::square(0, 0, 1)});
  zfolddesign* c = design({foldtest::square(0, 0, 1)});
  auto list = [](std::initializer_list<zfolddesign*> designs) {
    zselnode3d* head = nullptr;
    zselnode3d** tail = &head;
    for (zfolddesign* d : designs) {
      *tail = newselnode();
      (*tail)->design = d;
      tail = &(*tail)->next;
    }
    return head;
  };
  zselnode3d* lists[2] = {list({b, nullptr, a, b}), list({c, a})};
  struct {
    int capacity;
    std::vector<zfolddesign*> expected;
  } const cases[] = {{8, {b, a, c}}, {2, {b, a}}};
  for (const auto& t : cases) {
    zfolddesign* result[8] = {};
    zfoldmate* joins[8];
    std::fill(std::begin(joins), std::end(joins), reinterpret_cast<zfoldmate*>(&joins));
    const int n = mategroups(doc_, lists, 2, false, result, t.capacity, joins);
    ASSERT_EQ(n, static_cast<int>(t.expected.size())) << t.capacity;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(result[i], t.expected[static_cast<size_t>(i)]) << t.capacity << " " << i;
      EXPECT_EQ(joins[i], nullptr) << t.capacity << " " << i;
    }
  }
  for (zselnode3d*& l : lists) freesellist(&l);
}

TEST_F(FoldTransforms, MatedGroupsAreLedAndEachDesignComesOnce) {
  zfolddesign* a = design({foldtest::square(0, 0, 1)});
  zfolddesign* b = design({foldtest::square(0, 0, 1)});
  zfolddesign* c = design({foldtest::square(0, 0, 1)});
  zfolddesign* lone = design({foldtest::square(0, 0, 1)});
  // a - b engaged, b - c engaged, c's mate back to a: a loop of three.
  auto mate = [](zfolddesign* from, zfolddesign* to) {
    zfoldmate* m = newfoldmate();
    m->engaged = 1;
    m->design = from;
    m->partnerdesign = to;
    m->next = from->mates;
    from->mates = m;
  };
  mate(a, b);
  mate(b, c);
  mate(c, a);
  zfolddesign* out[8] = {};
  int count = 0;
  collectmated(a, false, out, nullptr, &count, 8);
  EXPECT_EQ(count, 3);  // b, c, then a again through c
  zselnode3d* sel = newselnode();
  sel->design = lone;
  sel->next = newselnode();
  sel->next->design = b;
  zselnode3d* lists[1] = {sel};
  zfolddesign* result[8] = {};
  const int n = mategroups(doc_, lists, 1, false, result, 8);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(result[0], lone);
  clearmsg();  // the solver's leading design is not there yet
  freesellist(&sel);
  // Folded and refolded as a whole document.
  zfolddesign* d = design({foldtest::square(0, -10, 10), foldtest::square(0, 0, 10)});
  fold(d, d->facelist, d->facelist->next, 0, 0, 10, 0, kPi / 2);
  state()->thickflag = 0;
  rebuildandrefoldall(doc_);
  const zpt3 p = xformflatpt(0, 1, d->facelist->next->facetransform);
  EXPECT_NEAR(p.z, -1, 1e-6);
  refreshdesign3d(doc_, d);
  EXPECT_NE(d->facelist->curnode, nullptr);
  EXPECT_TRUE(msgok());
  const int32_t free = facenodesonfree();
  rebuildall3d(doc_, false);
  EXPECT_EQ(facenodesonfree(), free + 2);
  EXPECT_EQ(d->facelist->curnode, nullptr);
  EXPECT_NE(d->facelist->mesh, nullptr);
  rebuildall3d(doc_, true);
  EXPECT_EQ(d->facelist->mesh, nullptr);
}

}  // namespace

namespace {

zholesec* loopof(zitem* items) {
  zholesec* r = nullptr;
  newloop(&r);
  r->items = items;
  return r;
}

int countrecs(const zholesec* r) {
  int n = 0;
  for (; r != nullptr; r = r->next) ++n;
  return n;
}

TEST(FaceGraphics, HolesTouchingTheirOutlineAtTwoPointsSplit) {
  // A 10 x 10 outline; a hole touching its bottom side at one point stays a
  // hole, one touching at two points becomes two open pieces.
  for (int touching : {1, 2}) {
    zholesec* loops = loopof(foldtest::outline({{0, 0}, {3, 0}, {5, 0}, {7, 0}, {10, 0}, {10, 10}, {0, 10}}));
    zitem* hole = touching == 1 ? foldtest::outline({{5, 0}, {7, 2}, {3, 2}})
                                : foldtest::outline({{3, 0}, {7, 0}, {7, 2}, {3, 2}});
    loops->next = loopof(hole);
    zholesec* holes = nullptr;
    zholesec* pieces = nullptr;
    splittouchingholes(&loops, &holes, &pieces);
    EXPECT_EQ(countrecs(loops), 1) << touching;
    EXPECT_EQ(countrecs(holes), touching == 1 ? 1 : 0) << touching;
    EXPECT_EQ(countrecs(pieces), touching == 1 ? 0 : 2) << touching;
    CleanUpHoleSecStruct_impl(&loops);
    CleanUpHoleSecStruct_impl(&holes);
    CleanUpHoleSecStruct_impl(&pieces);
  }
  // A square hole inside a round outline (two half circles) is found.
  zlineitem* upper = newlinexy(10, 5, 0, 5);
  zlineitem* lower = newlinexy(0, 5, 10, 5);
  for (zlineitem* l : {upper, lower}) {
    l->geom.radius = 5;
    l->geom.centrex = 5;
    l->geom.centrey = 5;
    l->geom.sweep = kPi;
    l->geom.length = 5 * kPi;
  }
  upper->next = lower;
  zholesec* loops = loopof(upper);
  loops->next = loopof(foldtest::square(4, 4, 2));
  zholesec* holes = nullptr;
  zholesec* pieces = nullptr;
  splittouchingholes(&loops, &holes, &pieces);
  EXPECT_EQ(countrecs(loops), 1);
  EXPECT_EQ(countrecs(holes), 1);
  EXPECT_EQ(countrecs(pieces), 0);
  CleanUpHoleSecStruct_impl(&loops);
  CleanUpHoleSecStruct_impl(&holes);
}

TEST(FaceGraphics, ItemsOnALoopAreDroppedAndTheLoopCut) {
  zholesec* loops = loopof(foldtest::square(0, 0, 10));
  asline(loops->items)->typecode = 2;
  zitem* items = newlinexy(2, 0.002f, 8, 0.002f);
  asline(items)->typecode = 5;
  items->next = newlinexy(2, 5, 8, 5);
  EXPECT_TRUE(dropcoincidentitems(loops, &items));
  EXPECT_EQ(countlist(items), 1);
  EXPECT_EQ(asline(loops->items)->typecode, 1);
  EXPECT_FALSE(dropcoincidentitems(loops, &items));
  idelitemlist_impl(&items);
  CleanUpHoleSecStruct_impl(&loops);
}

TEST(PointTree, MarkedChainGroupsAreTakenByTheirFirstItemsClass) {
  zitemgroup groups[4] = {};
  for (int k = 0; k < 4; ++k) {
    groups[k].items = foldtest::outline({{0, 0}, {1, 0}}, 1);
    groups[k].next = k < 3 ? &groups[k + 1] : nullptr;
  }
  asline(groups[1].items)->pointage = 1;
  asline(groups[3].items)->pointage = 1;
  // Only the first item's class counts, and the bridge mark byte is not it.
  asline(groups[0].items->next)->pointage = 1;
  asline(groups[2].items)->bridgeset = 1;
  asline(groups[2].items)->pointage = 2;
  zitemgroup* list = &groups[0];
  zitemgroup* marked = takemarkedchains(&list);
  ASSERT_EQ(marked, &groups[1]);
  EXPECT_EQ(marked->next, &groups[3]);
  EXPECT_EQ(groups[3].next, nullptr);
  ASSERT_EQ(list, &groups[0]);
  EXPECT_EQ(list->next, &groups[2]);
  EXPECT_EQ(groups[2].next, nullptr);
  EXPECT_EQ(takemarkedchains(&list), nullptr);
  zitemgroup* none = nullptr;
  EXPECT_EQ(takemarkedchains(&none), nullptr);
  for (zitemgroup& g : groups) idelitemlist_impl(&g.items);
}

TEST(PointTree, ChainGroupsAreTakenByTheirFirstItemsCodeInOrder) {
  zitemgroup groups[4] = {};
  const int codes[4] = {1, 2, 1, 1};
  for (int k = 0; k < 4; ++k) {
    groups[k].items = foldtest::outline({{0, 0}, {1, 0}}, codes[k]);
    groups[k].next = k < 3 ? &groups[k + 1] : nullptr;
  }
  asline(groups[3].items)->typecode = 2;  // only the first item's code counts
  zitemgroup* list = &groups[0];
  zitemgroup* cuts = takechainsbytype(&list, 1);
  ASSERT_EQ(cuts, &groups[0]);
  EXPECT_EQ(cuts->next, &groups[2]);
  EXPECT_EQ(groups[2].next, nullptr);
  ASSERT_EQ(list, &groups[1]);
  EXPECT_EQ(list->next, &groups[3]);
  EXPECT_EQ(groups[3].next, nullptr);
  EXPECT_EQ(takechainsbytype(&list, 7), nullptr);
  for (zitemgroup& g : groups) idelitemlist_impl(&g.items);
}

}  // namespace

namespace {

TEST_F(FaceMeshes, AFaceWithAHoleJoinedByACutInIsMeshedAroundIt) {
  state()->thickflag = 0;
  zitem* o = foldtest::outline({{0, 0}, {10, 0}, {10, 3}, {7, 3}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {10, 3}, {10, 10}, {0, 10}});
  zitem* it = o;
  for (int i = 0; i < 2; ++i) it = it->next;
  asline(it)->typecode = 99;
  for (int i = 0; i < 5; ++i) it = it->next;
  asline(it)->typecode = 99;
  zfolddesign* d = design({o});
  makeref(doc_, d, d->facelist, 0);
  const zfacemesh* m = d->facelist->mesh;
  ASSERT_NE(m, nullptr);
  double area = 0;
  for (int t = 0; t < m->ntriangles; ++t) {
    const int32_t* q = &m->triangles[3 * t];
    const float* p = m->points;
    area += std::fabs((p[2 * q[1]] - p[2 * q[0]]) * (p[2 * q[2] + 1] - p[2 * q[0] + 1]) -
                      (p[2 * q[1] + 1] - p[2 * q[0] + 1]) * (p[2 * q[2]] - p[2 * q[0]])) /
            2;
  }
  EXPECT_NEAR(area, 84.0, 1e-3);
  EXPECT_EQ(m->ntriangles, m->npoints - 2);
  releasemasterdisplay(doc_, d);
}

}  // namespace

namespace {

using FaceGraphicsColours = FoldDocTest;

// Arrows become sections under "PARROWS": one per arrow, its head in a
// section of its own with the colour code. A head of 0.1 would not be drawn
// at all; raised to 0.2 it is.
TEST_F(FaceGraphicsColours, ArrowsBecomeTheirOwnSections) {
  zitem* list = nullptr;
  for (int i = 0; i < 2; ++i) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_ARROW);
    zarrowitem* a = static_cast<zarrowitem*>(it);
    a->start = {0, 10.0f * i};
    a->end = {10, 10.0f * i};
    a->headsize = 0.1f;
    a->width = 0.0f;
    a->sweep = 0.0f;
    a->headflags = 8;  // a filled head
    a->typecode = 1;
    a->next = list;
    list = it;
  }
  zitemtree* root = makearrowsection(doc_, 1005, &list);
  EXPECT_EQ(list, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(std::string(root->header->name, 7), "PARROWS");
  std::vector<zitemtree*> arrows;
  foreachsectionentry(root, [&](zitemtree* n) { arrows.push_back(n); });
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(arrows[0]->firstnum, 100);
  EXPECT_EQ(arrows[1]->firstnum, 200);
  EXPECT_EQ(std::string(arrows[0]->header->name, 2), "A1");
  int heads = 0, drawn = 0;
  foreachsectionentry(arrows[0], [&](zitemtree* n) {
    if (n->header == nullptr) {
      ++drawn;
      return;
    }
    ++heads;
    EXPECT_EQ(n->header->name[0], 'F');
    EXPECT_EQ(n->header->classcode, 1005);
    EXPECT_EQ(n->header->stroke, 10);
  });
  EXPECT_EQ(heads, 1);
  EXPECT_GE(drawn, 1);
  ideletetree_impl(&root);
}

TEST_F(FaceGraphicsColours, ReferencesTakeTheirColourCodes) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_SECTION);
  zsectionitem* ref = static_cast<zsectionitem*>(it);
  ref->next = nullptr;
  std::memcpy(ref->name, "L         ", 10);
  zgraphicswalk walk;
  walk.ref = ref;
  const struct {
    int16_t code;
    int level, interest;
    bool label;
    int16_t want;  // -1: a colour code above 1000
    int wantinterest;
  } cases[] = {
      {24, 0, 0, false, 8, 0},
      {909, 2, 0, false, 0, 3},
      {5, 1, 0, true, 5, 0},       // not at the level of interest
      {5, 0, 0, true, -1, 0},      // a label: green
      {1000, 0, 0, false, -1, 0},  // the default colour: red
  };
  for (const auto& c : cases) {
    ref->typecode = c.code;
    ref->name[0] = c.label ? 'L' : 'A';
    walk.level = c.level;
    walk.interest = c.interest;
    facegraphicscolour(&walk, doc_, nullptr);
    if (c.want >= 0) EXPECT_EQ(ref->typecode, c.want) << c.code;
    else EXPECT_GT(ref->typecode, 1000) << c.code;
    EXPECT_EQ(walk.interest, c.wantinterest) << c.code;
  }
  EXPECT_FLOAT_EQ(ref->u.sub.strokewidth, 0.712f);
  const int16_t red = ref->typecode;
  EXPECT_EQ(colourcode(doc_, 0xFF0000u), red);  // the same colour, the same entry
  ref->typecode = 1234;
  ref->name[0] = 'A';
  facegraphicscolour(&walk, doc_, nullptr);
  EXPECT_EQ(walk.lastcolour, 1234);
  EXPECT_TRUE(msgok());
  // With a view the colours are the view's: a label's by its class, the
  // default one its colour 20.
  zview_tag view{};
  walk.level = walk.interest = 0;
  ref->typecode = 1000;
  facegraphicscolour(&walk, doc_, &view);
  EXPECT_EQ(ref->typecode, colourcode(doc_, viewcolour(&view, 20)));
  ref->typecode = 3;
  ref->name[0] = 'L';
  facegraphicscolour(&walk, doc_, &view);
  EXPECT_EQ(ref->typecode, colourcode(doc_, viewcolour(&view, 3)));
  EXPECT_TRUE(msgok());
  idelitemlist_impl(&it);
}

}  // namespace

namespace {

TEST_F(FoldTransforms, SelectedGroupsRefoldThroughTheSolverWhenMated) {
  zfolddesign* a = design({foldtest::square(0, -10, 10), foldtest::square(0, 0, 10)});
  zfold* f = fold(a, a->facelist, a->facelist->next, 0, 0, 10, 0, kPi / 2);
  (void)f;
  // Without mates nothing needs the solver's mates.
  zselnode3d* n = newselnode();
  n->design = a;
  const int32_t nodes = liveselnodes();
  refoldnodegroups(doc_, n);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(liveselnodes(), nodes);
  // The refresh of a selected design goes through the solver.
  state()->foldselection = n;
  refoldselection(doc_, true);
  EXPECT_TRUE(msgok());
  // The fold was turned all the same.
  EXPECT_NEAR(xformflatpt(0, 1, a->facelist->next->facetransform).z, -1, 1e-6);
}

}  // namespace
