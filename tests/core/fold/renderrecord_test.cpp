// The render record of a master design, the cut runs and the profile swept
// along them, the edge strip of a carton and the flute coordinates of the
// edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/boardedges.h"
#include "core/fold/displaydata.h"
#include "core/fold/rangefault.h"
#include "core/fold/renderrecord.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "displayfixture.h"

namespace {

class RenderRecord : public FoldDocTest {
 protected:
  // A square face of side 10 whose outline is four two-point runs, with the
  // two triangles of its first surface.
  void squaremesh(zfoldface* f, float x = 0) {
    displaytest::runmesh(f, {x, 0, x + 10, 0, x + 10, 10, x, 10}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    zfacemesh* m = f->mesh;
    m->triangles = static_cast<int32_t*>(std::malloc(6 * sizeof(int32_t)));
    const int32_t t[6] = {0, 1, 2, 0, 2, 3};
    std::copy(t, t + 6, m->triangles);
    m->ntriangles = 2;
    for (int i = 0; i < 8; ++i) f->curnode->normals[3 * i + 2] = i < 4 ? -1.0f : 1.0f;
  }
  std::vector<int32_t> tri(const int32_t* a, int k) { return {a[3 * k], a[3 * k + 1], a[3 * k + 2]}; }
};

TEST_F(RenderRecord, GathersTheFacesTrianglesAndEdgeStrips) {
  const int32_t live = liverenderrecords();
  zfolddesign* m = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  squaremesh(m->facelist);
  squaremesh(m->facelist->next, 10);
  buildrenderrecord(doc_, m);
  const zrenderrecord* r = m->renderrecord;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(liverenderrecords(), live + 1);
  EXPECT_EQ(r->npoints, 8);
  // Four sharp corners a face: two edge vertices an edge point.
  EXPECT_EQ(r->nedgevertices, 16);
  ASSERT_EQ(r->nsurface0, 4);
  ASSERT_EQ(r->nsurface1, 4);
  EXPECT_EQ(tri(r->surface0, 2), (std::vector<int32_t>{4, 5, 6}));
  // The second surface faces the other way, its vertices counted like the
  // first's.
  EXPECT_EQ(tri(r->surface1, 2), (std::vector<int32_t>{4, 6, 5}));
  ASSERT_EQ(r->nedge, 16);
  EXPECT_EQ(tri(r->edge, 0), (std::vector<int32_t>{0, 1, 8}));
  EXPECT_EQ(tri(r->edge, 1), (std::vector<int32_t>{9, 8, 1}));
  // The second face's strip indexes the edge arrays after both surfaces of
  // the first face's edge vertices.
  EXPECT_EQ(tri(r->edge, 8), (std::vector<int32_t>{16, 17, 24}));
  for (int k = 0; k < 3 * r->nedge; ++k) {
    EXPECT_GE(r->edge[k], 0);
    EXPECT_LT(r->edge[k], 2 * r->nedgevertices);
  }
  // Without an edge profile there are no further buffer sets.
  EXPECT_EQ(r->nfurther, 0);

  // A copy takes its master's record; dropping the master's clears it.
  zfolddesign* c = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  c->masterp = m;
  buildrenderrecord(doc_, c);
  EXPECT_EQ(c->renderrecord, r);
  EXPECT_EQ(liverenderrecords(), live + 1);
  droprenderrecord(doc_, c);  // not the copy's to free
  EXPECT_EQ(liverenderrecords(), live + 1);
  c->renderrecord = m->renderrecord;
  droprenderrecord(doc_, m);
  EXPECT_EQ(c->renderrecord, nullptr);
  EXPECT_EQ(liverenderrecords(), live);
  // Building again over an existing record reuses it.
  buildrenderrecord(doc_, m);
  buildrenderrecord(doc_, m);
  EXPECT_EQ(liverenderrecords(), live + 1);
  // A master dropped without its document leaves the copy's pointer stale:
  // the copy's own drop leaves it alone.
  buildrenderrecord(doc_, c);
  droprenderrecord(nullptr, m);
  EXPECT_EQ(liverenderrecords(), live);
  droprenderrecord(nullptr, c);
  EXPECT_EQ(c->renderrecord, nullptr);
  EXPECT_EQ(liverenderrecords(), live);
  for (zfolddesign* d : {m, c})
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) displaytest::freehand(f);
}

TEST_F(RenderRecord, CutRunsEndAtSharpJoinsAndInnerLoopsComeFirstClockwise) {
  // Two cut items meeting at a shallow bend form one run, a right angle
  // ends it; the loop starts at the first cut item after a plain cut.
  zitem* outline = foldtest::outline({{0, 0}, {10, 0}, {20, 1}, {30, 3}, {30, 10}, {0, 10}});
  int k = 0;
  for (zitem* it = outline; it != nullptr; it = it->next, ++k)
    if (k >= 1 && k <= 3) asline(it)->typecode = 261;
  zfolddesign* d = design({outline});
  zfoldface* f = d->facelist;
  zitemgroup* runs = ruleruns(f, 0.865f);
  std::vector<int> sizes;
  for (zitemgroup* g = runs; g != nullptr; g = g->next) sizes.push_back(countlist(g->items));
  EXPECT_EQ(sizes, (std::vector<int>{2, 1}));
  ASSERT_NE(runs, nullptr);
  EXPECT_FLOAT_EQ(asline(runs->items)->geom.startx, 10.0f);
  freeruleruns(&runs);
  EXPECT_EQ(runs, nullptr);
  // An anticlockwise inner loop of cut items is turned round and comes
  // first, one run a side.
  zholesec hole{};
  hole.items = foldtest::outline({{2, 2}, {4, 2}, {4, 4}, {2, 4}}, 261);
  f->loops = &hole;
  runs = ruleruns(f, 0.865f);
  EXPECT_EQ(countitemgroups(runs), 6);
  ASSERT_NE(runs, nullptr);
  const zgeomline& g = asline(runs->items)->geom;
  EXPECT_FLOAT_EQ(g.startx, 2.0f);
  EXPECT_FLOAT_EQ(g.starty, 2.0f);
  EXPECT_FLOAT_EQ(g.endy, 4.0f);
  freeruleruns(&runs);
  f->loops = nullptr;
  idelitemlist_impl(&hole.items);
  // A face without cut items has no runs.
  zfolddesign* plain = design({foldtest::square(0, 0, 10)});
  EXPECT_EQ(ruleruns(plain->facelist, 0.865f), nullptr);
  // The joins.
  zitem* a = foldtest::outline({{0, 0}, {10, 0}, {10, 30}});
  EXPECT_TRUE(sharpjoin(nullptr, a, 0.865f));
  EXPECT_TRUE(sharpjoin(a, a->next, 0.865f));
  EXPECT_TRUE(flutecorner(a, a->next));
  idelitemlist_impl(&a);
  zitem* b = foldtest::outline({{0, 0}, {10, 0}, {40, 0.1f}});
  EXPECT_FALSE(sharpjoin(b, b->next, 0.865f));
  // Long against short is a join of its own at a strict limit.
  EXPECT_TRUE(sharpjoin(b, b->next, 0.97f));
  EXPECT_FALSE(flutecorner(b, b->next));
  idelitemlist_impl(&b);
}

TEST_F(RenderRecord, ProfileSweptAlongACutRun) {
  zitem* outline = foldtest::square(0, 0, 10);
  asline(outline)->typecode = 261;  // the bottom edge, (0, 0) to (10, 0)
  zfolddesign* d = design({outline});
  // A triangular profile whose second item ends in a hard edge.
  zitem* profile = foldtest::outline({{0, 0}, {1, 0}, {0, 1}});
  asline(profile->next)->bridgekind = 1;
  d->edgeprofile = profile;
  d->profilematerial = 7;
  zrenderrecord r{};
  profilestrips(d, &r);
  ASSERT_EQ(r.nfurther, 1);
  const zprofilebuffers& b = r.further[0];
  // Two rings of four vertices, two caps of three.
  EXPECT_EQ(b.nvertices, 14);
  EXPECT_EQ(b.material, 7);
  ASSERT_EQ(b.ntriangles, 8);
  EXPECT_EQ(tri(b.triangles, 0), (std::vector<int32_t>{0, 4, 1}));
  EXPECT_EQ(tri(b.triangles, 2), (std::vector<int32_t>{1, 5, 2}));
  EXPECT_EQ(tri(b.triangles, 4), (std::vector<int32_t>{3, 7, 0}));
  // The end cap turns the other way round from the start cap.
  const std::vector<int32_t> s = tri(b.triangles, 6), e = tri(b.triangles, 7);
  EXPECT_EQ(e[0] - 3, s[0]);
  EXPECT_EQ(e[1] - 3, s[2]);

  zcarton c{};
  c.record = &r;
  cartonprofiles(d, &c);
  ASSERT_EQ(c.nprofile, 14);
  auto at = [&](const float* v, int i) { return std::vector<float>{v[3 * i], v[3 * i + 1], v[3 * i + 2]}; };
  // The profile's first coordinate runs along the surface normal (0, 0, -1),
  // the second outwards across the edge (0, -1, 0).
  EXPECT_EQ(at(c.profilepositions, 1), (std::vector<float>{0, 0, -1}));
  EXPECT_EQ(at(c.profilepositions, 2), (std::vector<float>{0, -1, 0}));
  EXPECT_EQ(at(c.profilepositions, 5), (std::vector<float>{10, 0, -1}));
  const float h = std::sqrt(0.5f);
  const std::vector<float> n2 = at(c.profilenormals, 2), n3 = at(c.profilenormals, 3);
  EXPECT_NEAR(n2[1], -h, 1e-6f);
  EXPECT_NEAR(n2[2], -h, 1e-6f);
  // A hard edge: the next item starts with a normal of its own.
  EXPECT_NEAR(n3[2], 1.0f, 1e-6f);
  EXPECT_EQ(at(c.profilenormals, 8), (std::vector<float>{-1, 0, 0}));
  EXPECT_EQ(at(c.profilenormals, 11), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(at(c.profilepositions, 13), (std::vector<float>{10, -1, 0}));
  std::free(c.profilepositions);
  std::free(c.profilenormals);
  freerenderrecord(&r, true);
  EXPECT_EQ(r.nfurther, 0);
  d->edgeprofile = nullptr;
  idelitemlist_impl(&profile);
}

TEST_F(RenderRecord, EdgeStripNormalsAndFluteCoordinates) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfoldface* f = d->facelist;
  squaremesh(f);
  ASSERT_EQ(meshedgepoints(d, f->mesh), 4);
  const int ne = f->mesh->nedgevertices;
  ASSERT_EQ(ne, 8);
  std::vector<float> pos(6 * ne, -9), nrm(6 * ne, -9);
  faceedgestripout(doc_, d, f, f->curnode, pos.data(), nrm.data());
  auto at = [](const std::vector<float>& v, int i) { return std::vector<float>{v[3 * i], v[3 * i + 1], v[3 * i + 2]}; };
  // The bottom edge's side normal points out of the face, on both surfaces;
  // the next edge's first vertex takes that edge's.
  EXPECT_EQ(at(nrm, 1), (std::vector<float>{0, -1, 0}));
  EXPECT_EQ(at(nrm, 1 + ne), (std::vector<float>{0, -1, 0}));
  EXPECT_EQ(at(nrm, 2), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(at(pos, 3), (std::vector<float>{10, 10, 0}));
  {
    // Each side normal takes the surface normal where its segment meets the
    // neighbour: a tilt at the far end of the right edge turns that edge's
    // normal there, not the one written at its start.
    float* tilt = f->curnode->normals + 3 * f->mesh->edgelist1[3];
    const std::vector<float> kept(tilt, tilt + 3);
    tilt[0] = 0.6f, tilt[1] = 0, tilt[2] = -0.8f;
    faceedgestripout(doc_, d, f, f->curnode, pos.data(), nrm.data());
    EXPECT_EQ(at(nrm, 2), (std::vector<float>{1, 0, 0}));
    const std::vector<float> n3 = at(nrm, 3);
    EXPECT_NEAR(n3[0], 0.8f, 1e-6f);
    EXPECT_NEAR(n3[2], 0.6f, 1e-6f);
    std::copy(kept.begin(), kept.end(), tilt);
  }
  // A face of rule-107 lines takes the surface normal instead.
  f->has107 = 1;
  faceedgestripout(doc_, d, f, f->curnode, pos.data(), nrm.data());
  EXPECT_EQ(at(nrm, 1), (std::vector<float>{0, 0, -1}));
  f->has107 = 0;

  d->grain = 1;
  d->flutepitch = 4;
  std::vector<float> uv(4 * ne, -9);
  designedgeflutes(d, f->curnode, 0, uv.data());
  EXPECT_EQ((std::vector<float>{uv[0], uv[1], uv[2], uv[3]}), (std::vector<float>{0, 1, 2.5f, 1}));
  EXPECT_EQ((std::vector<float>{uv[2 * ne], uv[2 * ne + 1]}), (std::vector<float>{0, 0}));
  // The edge across the flute.
  EXPECT_FLOAT_EQ(uv[2 * 2], 0.0f);
  EXPECT_FLOAT_EQ(uv[2 * 3], 0.0004f);
  // A broken run table is the limit fault, not a stray write.
  f->mesh->runs[2] = 999;
  EXPECT_THROW(designedgeflutes(d, f->curnode, 0, uv.data()), zrangefault);
  displaytest::freehand(f);
}

TEST_F(RenderRecord, EdgeFoldRunsTakeTheBandOfTheirCrossSection) {
  // A run of three or four points across an edge fold: the second
  // coordinate is the share of the caliper the cross-section leaves, at
  // least a tenth of it.
  struct {
    int points;
    float z;           // the second surface's height at the run's second point
    float v, w;
  } cases[] = {
      {3, 0.5f, 0.5f, 1.0f},
      {4, 0.5f, 0.5f, 0.0f},
      {3, 0.8f, 0.1f, 1.0f},
      {4, 0.8f, 0.9f, 0.0f},
      {2, 0.8f, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    zfolddesign* d = design({foldtest::square(0, 0, 10)});
    d->reals3[1] = 1.0f;
    d->grain = 1;
    d->flutepitch = 4;
    zfoldface* f = d->facelist;
    std::vector<int> run;
    for (int i = 0; i < c.points; ++i) run.push_back(i);
    std::vector<float> xy;
    for (int i = 0; i < c.points; ++i) xy.insert(xy.end(), {2.0f * i, 0.0f});
    displaytest::runmesh(f, xy, {run});
    const int n = f->mesh->npoints;
    f->curnode->positions[3 * (n + 1) + 2] = c.z;
    ASSERT_EQ(meshedgepoints(d, f->mesh), 1);
    const int ne = f->mesh->nedgevertices;
    std::vector<float> uv(4 * ne, -9);
    designedgeflutes(d, f->curnode, 0, uv.data());
    EXPECT_FLOAT_EQ(uv[1], c.v) << c.points << " " << c.z;
    EXPECT_FLOAT_EQ(uv[2 * ne + 1], c.w) << c.points << " " << c.z;
    displaytest::freehand(f);
  }
}

}  // namespace

namespace {

class MeshRuns : public FoldDocTest {};

TEST_F(MeshRuns, ThickMeshesGetARunForEveryCutEdge) {
  zitem* outline = foldtest::square(0, 0, 10);
  asline(outline->next)->typecode = 2;  // a crease: no board edge along it
  zfolddesign* d = design({outline});
  d->reals3[1] = 1.0f;
  state()->thickflag = 1;
  zfoldface* f = d->facelist;
  ASSERT_NE(makeref(doc_, d, f, 1), nullptr);
  const zfacemesh* m = f->mesh;
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->nvertices, 2 * m->npoints);
  // One run per cut item of the outline; the cut sides carry the vertices
  // of the edge strips beside the crease, so they come in pieces.
  int cuts = 0;
  int k = 0;
  for (const zitem* it = m->outline; it != nullptr && k < m->noutlinepoints; it = it->next, ++k)
    if (asline(it)->typecode != 2) ++cuts;
  ASSERT_GT(cuts, 3);
  ASSERT_EQ(m->nruns, cuts);
  const int np = m->npoints;
  EXPECT_EQ((std::vector<int32_t>{m->outlineindex[0], m->outlineindex[1], m->outlineindex[2], m->outlineindex[3]}),
            (std::vector<int32_t>{0, 1, np + 1, np}));
  // The edge points follow: the open end before the crease, smooth joints
  // between pieces of one side, sharp corners elsewhere.
  EXPECT_EQ(edgept(doc_, d), cuts);
  int open = 0, sharp = 0;
  for (int r = 0; r < m->nedgepoints; ++r) {
    const int e = m->runs[2 * r];
    const float* q = &m->points[2 * m->outlineindex[e + 1]];
    const bool atcrease = std::fabs(q[0] - 10) < 1e-4f && std::fabs(q[1]) < 1e-4f;
    const bool atcorner = (std::fabs(q[0]) < 1e-4f || std::fabs(q[0] - 10) < 1e-4f) &&
                          (std::fabs(q[1]) < 1e-4f || std::fabs(q[1] - 10) < 1e-4f);
    if (atcrease) {
      EXPECT_EQ(m->cornerkinds[r], kCornerOpen) << r;
      ++open;
    } else if (atcorner) {
      EXPECT_EQ(m->cornerkinds[r], kCornerSharp) << r;
      ++sharp;
    } else {
      EXPECT_EQ(m->cornerkinds[r], kCornerSmooth) << r;
    }
  }
  EXPECT_EQ(open, 1);
  EXPECT_EQ(sharp, 2);
  buildrenderrecord(doc_, d);
  ASSERT_NE(d->renderrecord, nullptr);
  EXPECT_GT(d->renderrecord->nedge, 0);
  for (int k = 0; k < 3 * d->renderrecord->nedge; ++k) EXPECT_LT(d->renderrecord->edge[k], 2 * d->renderrecord->nedgevertices);
  droprenderrecord(doc_, d);
  releasemasterdisplay(doc_, d);
  // A thin mesh has no board edge.
  state()->thickflag = 0;
  zfolddesign* thin = design({foldtest::square(0, 0, 10)});
  makeref(doc_, thin, thin->facelist, 1);
  ASSERT_NE(thin->facelist->mesh, nullptr);
  EXPECT_EQ(thin->facelist->mesh->nruns, 0);
  releasemasterdisplay(doc_, thin);
}

}  // namespace
