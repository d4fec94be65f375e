#include <gtest/gtest.h>

#include <string>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/fold/bendlines.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facebends.h"
#include "core/fold/meshgroups.h"
#include "core/fold/meshoutline.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/fold/surfaces3d.h"
#include "core/model/itemlist.h"
#include "core/fold/unfolded.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/model/itemextent.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/sectiontree.h"
#include "meshfixture.h"

namespace {

using meshtest::build;
using meshtest::coded;

class FaceMesh : public FoldDocTest {
 protected:
  zfolddesign* plain(float w, float h, float caliper = 0.5f) {
    return meshtest::design(state(), {foldtest::outline({{0, 0}, {w, 0}, {w, h}, {0, h}})}, caliper);
  }
  static bool indicesinside(const zfacemesh* m) {
    for (int t = 0; t < 3 * m->ntriangles; ++t)
      if (m->triangles[t] < 0 || m->triangles[t] >= m->npoints) return false;
    return true;
  }
  static double trianglearea(const zfacemesh* m) {
    double a = 0;
    for (int t = 0; t < m->ntriangles; ++t) {
      const float* p = &m->points[2 * m->triangles[3 * t]];
      const float* q = &m->points[2 * m->triangles[3 * t + 1]];
      const float* r = &m->points[2 * m->triangles[3 * t + 2]];
      a += std::fabs((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])) / 2;
    }
    return a;
  }
};

TEST_F(FaceMesh, PlainFaceKeepsItsOutline) {
  zfolddesign* d = plain(100, 60);
  auto b = build(doc_, d, d->facelist);
  EXPECT_EQ(b.mesh->npoints, 4);
  EXPECT_EQ(b.mesh->noutlinepoints, 4);
  EXPECT_EQ(b.mesh->nedgegroups + b.mesh->nsectiongroups + b.mesh->nslitgroups, 0);
  EXPECT_EQ(b.mesh->ntriangles, 2);
  EXPECT_NEAR(trianglearea(b.mesh), 6000, 1e-2);
  EXPECT_TRUE(indicesinside(b.mesh));
  EXPECT_EQ(d->pointgroupstate, 1);
  b.release();
}

TEST_F(FaceMesh, ThicknessDoublesTheVerticesAboveCaliperOneTenth) {
  struct {
    float caliper;
    int16_t thick;
    int vertices;
  } cases[] = {{0.12f, 1, 8}, {0.1f, 1, 4}, {0.5f, 0, 4}};
  for (const auto& c : cases) {
    state()->thickflag = c.thick;
    zfolddesign* d = plain(100, 60, c.caliper);
    auto b = build(doc_, d, d->facelist);
    EXPECT_EQ(b.mesh->nvertices, c.vertices) << c.caliper;
    b.release();
  }
}

TEST_F(FaceMesh, ManyCutsFromThirtyItemsOfRules103And105) {
  for (int n : {29, 30}) {
    zitem* o = nullptr;
    zitem* tail = nullptr;
    for (int k = 0; k < n; ++k) {
      zlineitem* l = newlinexy(k, 0, k + 1, 0);
      l->typecode = k % 2 ? 103 : 105;
      appenditemtail(l, &o, &tail);
    }
    EXPECT_EQ(manycutsoutline(o), n == 30);
    idelitemlist_impl(&o);
  }
}

TEST_F(FaceMesh, HoleGoesIntoTheStoredOutlineSharedWithCopies) {
  zfolddesign* d = plain(100, 60);
  zfolddesign* copy = plain(100, 60);
  copy->masterp = d;
  d->masterp = d;
  zfoldface* f = d->facelist;
  zitemtree* sec = newnamedtreenode("F");
  f->outlinesection = sec;
  zholesec* hole = allocholesec();
  hole->items = foldtest::outline({{40, 20}, {60, 20}, {60, 40}, {40, 40}});
  f->loops = hole;
  auto b = build(doc_, d, f);
  EXPECT_TRUE(indicesinside(b.mesh));
  EXPECT_NEAR(trianglearea(b.mesh), 6000 - 400, 0.1);
  int first = 0, count = 0;
  for (zitem* it = gettreeitems(sec, nullptr); it != nullptr; it = it->next, ++count)
    if (count == 0) first = static_cast<zitemhdr*>(it)->itemnum;
  EXPECT_EQ(first, 29900);
  EXPECT_EQ(count, 12);  // four sides, two split parts, two cut-ins and the hole
  EXPECT_EQ(copy->facelist->outlinesection, sec);
  EXPECT_EQ(countlist(copy->facelist->outlineitems), 12);
  b.release();
  f->outlinesection = copy->facelist->outlinesection = nullptr;
  ideletetree_impl(&sec);
}

TEST_F(FaceMesh, FacesFoldsAndBendItems) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfoldface* a = d->facelist;
  zfold* f = meshtest::fold(d, a, a->next, 10, 0, 10, 10);
  zfacemesh* m = newfacemesh();
  EXPECT_EQ(getfacefolds(d, a, m), 1);
  ASSERT_EQ(m->nadjacent, 1);
  EXPECT_EQ(m->adjacent[0], f);
  EXPECT_EQ(getfacefolds(d, a, m), 1);
  freefacemesh(m);
  zitem* o = coded({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {4, 9, 1, 2});
  EXPECT_EQ(countbenditems(d, o), 2);
  idelitemlist_impl(&o);
  // The mesh settles whether the design's folds bend, once: the solver
  // mode is another matter and stays.
  for (const float radius : {0.0f, 2.0f}) {
    zfolddesign* e = meshtest::design(state(), {foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    meshtest::fold(e, e->facelist, e->facelist->next, 10, 0, 10, 10)->bendradius = radius;
    auto b = build(doc_, e, e->facelist);
    EXPECT_EQ(e->bentfolds, radius > 0 ? 1 : 2);
    EXPECT_EQ(e->bentmode, 0);
    b.release();
  }
}

TEST_F(FaceMesh, DesignFoldFlagsAreSettledOnceBeforeTheMesh) {
  struct {
    int16_t thickside;
    float radius;
    int rule;
    int16_t faceside, bent, with108, with109;
  } cases[] = {{0, 0.0f, 2, 2, 2, 2, 2}, {1, 0.0f, 108, 1, 2, 1, 2}, {0, 2.0f, 109, 2, 1, 2, 1}};
  for (const auto& c : cases) {
    zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    d->facelist->next->thickside = c.thickside;
    zfold* f = meshtest::fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10);
    f->bendradius = c.radius;
    static_cast<zitemhdr*>(f->items)->typecode = static_cast<int16_t>(c.rule);
    auto b = build(doc_, d, d->facelist);
    EXPECT_EQ(d->faceside, c.faceside) << c.rule;
    EXPECT_EQ(d->bentfolds, c.bent) << c.rule;
    EXPECT_EQ(d->rule108, c.with108) << c.rule;
    EXPECT_EQ(d->rule109, c.with109) << c.rule;
    b.release();
    // Settled flags stay when the design changes afterwards.
    d->facelist->thickside = 2;
    f->bendradius = 3.0f;
    setdesignfoldflags(doc_, d);
    EXPECT_EQ(d->faceside, c.faceside);
    EXPECT_EQ(d->bentfolds, c.bent);
  }
}

TEST_F(FaceMesh, StoredOutlineLosesSliversWhereANeighbouringFoldTurnsToACutStretch) {
  // The bottom side carries a 0.03 sliver round x = 50, where the fold line
  // along it changes from a cut stretch to a crease.
  for (const bool reversed : {false, true}) {
    zitem* o = foldtest::outline({{0, 0}, {49.98f, 0}, {50.01f, 0}, {100, 0}, {100, 60}, {0, 60}});
    zfolddesign* d = meshtest::design(state(), {o, foldtest::square(0, -10, 10)});
    zfoldface* f = d->facelist;
    zfold* fold = meshtest::fold(d, f, f->next, 0, 0, 100, 0);
    idelitemlist_impl(&fold->items);
    fold->items = reversed ? coded({{100, 0}, {50, 0}, {0, 0}}, {2, 103}) : coded({{0, 0}, {50, 0}, {100, 0}}, {103, 2});
    // The open chain's closing item goes.
    zitem* last = fold->items->next;
    idelitemlist_impl(&last->next);
    zholesec* hole = allocholesec();
    hole->items = foldtest::outline({{40, 20}, {60, 20}, {60, 40}, {40, 40}});
    f->loops = hole;
    auto b = build(doc_, d, f);
    int slivers = 0;
    bool joined = false;
    for (const zitem* it = f->outlineitems; it != nullptr; it = it->next) {
      if (itemlength(it) < 0.045f) ++slivers;
      const zcoord_tag e = itemend(it);
      if (std::fabs(e.x - 50) < 1e-4f && std::fabs(e.y) < 1e-4f) joined = true;
    }
    EXPECT_EQ(slivers, 0) << reversed;
    EXPECT_TRUE(joined) << reversed;
    b.release();
  }
}

TEST_F(FaceMesh, CopiedGroupsKeepTheirKinds) {
  zitemlistnode* a = alloclistnode();
  a->items = foldtest::square(0, 0, 1);
  a->value = 2;
  a->next = alloclistnode();
  a->next->items = foldtest::square(2, 0, 1);
  zitemlistnode* c = copyitemgroups(a);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->next, nullptr);
  EXPECT_EQ(c->value, 2);
  EXPECT_EQ(c->next->value, 0);
  EXPECT_NE(c->items, a->items);
  EXPECT_EQ(countlist(c->next->items), 4);
  freegroupchain(&a);
  freegroupchain(&c);
}

}  // namespace

namespace {

// Faces of every kind the mesh meets, generated from a fixed seed: star
// outlines with creases, cuts and rules 103, 105 and 107, a hole now and
// then, slits inside, zero-length sides and a stray non-finite point.
class FaceMeshRandom : public FaceMesh {};

TEST_F(FaceMeshRandom, GeneratedFacesMeshOrFailInAnOrderlyWay) {
  std::mt19937 rng(130);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const int codes[] = {1, 1, 2, 2, 103, 105, 107, 1, 4};
  const int32_t nodes = listnodesinuse();
  int meshed = 0, faulted = 0;
  for (int round = 0; round < 300; ++round) {
    const int n = 3 + static_cast<int>(unit(rng) * 12);
    const float r = 20 + 60 * unit(rng);
    std::vector<zcoord_tag> pts;
    for (int k = 0; k < n; ++k) {
      const float a = 6.2831853f * (k + 0.3f * unit(rng)) / n;
      const float rr = r * (0.6f + 0.4f * unit(rng));
      pts.push_back({rr * std::cos(a), rr * std::sin(a)});
      if (unit(rng) < 0.05f) pts.push_back(pts.back());  // a side of no length
    }
    if (round % 37 == 5) pts[1].x = std::nanf("");
    zitem* o = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k < pts.size(); ++k) {
      zitem* l = straightline(pts[k], pts[(k + 1) % pts.size()], codes[static_cast<size_t>(unit(rng) * 9) % 9]);
      appenditemtail(l, &o, &tail);
    }
    zfolddesign* d = meshtest::design(state(), {o}, unit(rng) * 4);
    zfoldface* f = d->facelist;
    state()->thickflag = static_cast<int16_t>(round % 2);
    d->edgecrush = static_cast<int16_t>(round % 5 == 0);
    for (int k = 0; k + 1 < static_cast<int>(pts.size()); k += 3)
      if (unit(rng) < 0.5f) meshtest::fold(d, f, nullptr, pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y);
    if (unit(rng) < 0.4f) {
      zholesec* h = allocholesec();
      const float s = 2 + 4 * unit(rng);
      h->items = foldtest::outline({{-s, -s}, {s, -s}, {s, s}, {-s, s}}, unit(rng) < 0.5f ? 1 : 2);
      f->loops = h;
      if (unit(rng) < 0.2f) translateitems(h->items, 500, 0);  // a hole outside the outline
      if (unit(rng) < 0.3f) {
        // A second hole overlapping the first, or inside it, or apart.
        zholesec* o2 = allocholesec();
        const float dx = s * (unit(rng) * 3 - 1), t = s * (0.3f + unit(rng));
        o2->items = foldtest::outline({{dx - t, -t}, {dx + t, -t}, {dx + t, t}, {dx - t, t}});
        o2->next = h->next;
        h->next = o2;
      }
      if (unit(rng) < 0.3f) {
        // A slot beside it, or across the outline.
        zholesec* slot = allocholesec();
        const float x = s + 0.1f + (unit(rng) < 0.3f ? r : 0.0f);
        slot->items = meshtest::coded({{x, -1}, {x + 4, -1}, {x + 4, 1}, {x, 1}}, {80, 80, 80, 80});
        if (round % 41 == 7) asline(slot->items->next)->geom.endx = std::nanf("");
        slot->next = h->next;
        h->next = slot;
      }
    }
    if (unit(rng) < 0.4f) {
      zitem* slit = nullptr;
      zitem* st = nullptr;
      for (int k = 0; k < 5; ++k)
        appenditemtail(straightline({8.0f + k, 1}, {9.0f + k, 1}, k % 2 ? 1 : 102), &slit, &st);
      f->insidelines = slit;
    }
    auto b = meshtest::zbuilt{};
    b.node = newfacenode();
    b.mesh = newfacemesh();
    b.node->mesh = b.mesh;
    b.outline = icopyitemlist_impl(f->outlineitems, nullptr);
    try {
      makefacemesh(doc_, d, f, b.node, &b.outline);
      ++meshed;
      EXPECT_TRUE(indicesinside(b.mesh)) << round;
      EXPECT_LE(b.mesh->noutlinepoints, b.mesh->npoints) << round;
      for (int k = 0; k < b.mesh->nslitgroups; ++k)
        for (int p = 0; p < 6; ++p) EXPECT_LT(b.mesh->slitgroups[k].points[p], b.mesh->npoints);
      for (int k = 0; k < b.mesh->nedgegroups; ++k)
        for (int p = 0; p < 6; ++p) {
          EXPECT_GE(b.mesh->edgegroups[k].points[p], 0) << round;
          EXPECT_LT(b.mesh->edgegroups[k].points[p], b.mesh->npoints) << round;
        }
      const int groups = b.mesh->nedgegroups + b.mesh->nsectiongroups + b.mesh->nslitgroups;
      for (int k = 0; k < b.mesh->npoints; ++k) EXPECT_LT(b.mesh->pointgroups[k], groups) << round;
      for (int k = 0; k < 2 * b.mesh->ncreases; ++k)
        EXPECT_LT(b.mesh->creases[3 * (k / 2) + k % 2], b.mesh->npoints) << round;
    } catch (const zrangefault&) {
      ++faulted;
    }
    b.release();
    // A mesh build reports nothing: a fault is the limit exception alone.
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6) << " round " << round;
    clearmsg();
    EXPECT_EQ(listnodesinuse(), nodes) << round;
  }
  EXPECT_GT(meshed, 200);
  EXPECT_GT(faulted, 0);
}

}  // namespace

namespace {

// The area of the triangles lying wholly in the band of the given width
// round the rectangle (outside it).
double bandarea(const zfacemesh* m, float x0, float y0, float x1, float y1, float w) {
  auto inband = [&](const float* p) {
    const float dx = std::fmax(std::fmax(x0 - p[0], p[0] - x1), 0.0f);
    const float dy = std::fmax(std::fmax(y0 - p[1], p[1] - y1), 0.0f);
    return dx <= w + 0.001f && dy <= w + 0.001f;
  };
  double a = 0;
  for (int t = 0; t < m->ntriangles; ++t) {
    const float* p = &m->points[2 * m->triangles[3 * t]];
    const float* q = &m->points[2 * m->triangles[3 * t + 1]];
    const float* r = &m->points[2 * m->triangles[3 * t + 2]];
    if (inband(p) && inband(q) && inband(r))
      a += std::fabs((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])) / 2;
  }
  return a;
}

TEST_F(FaceMesh, HoleWallsAlongCreasedAndCrushedHoleEdges) {
  struct {
    int code;
    int16_t crush;
    int walls;
  } cases[] = {{1, 0, 0}, {1, 1, 4}, {2, 0, 4}};
  for (const auto& c : cases) {
    for (bool clockwise : {false, true}) {
      zfolddesign* d = plain(100, 60);
      d->edgecrush = c.crush;
      zholesec* h = allocholesec();
      h->items = meshtest::coded({{40, 20}, {60, 20}, {60, 40}, {40, 40}}, {c.code, c.code, c.code, c.code});
      if (clockwise) reverseitemlist(&h->items);
      zholesec* wallloops = nullptr;
      zitem* pending = nullptr;
      zitemlistnode* walls = makeholewalls(d, h, &wallloops, &pending);
      // One wall a side; the hole itself now runs clockwise over the same
      // four corners.
      int n = 0;
      float width = 0, wallarea = 0;
      for (const zitemlistnode* g = walls; g != nullptr; g = g->next, ++n) {
        EXPECT_EQ(g->value, c.code == 1 ? 5 : 2);
        wallarea += std::fabs(calcchainarea(g->items));
        EXPECT_GT(calcchainarea(g->items), 0.0f);
        zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
        itemlistextent(g->items, &e);
        width = std::fmin(e.xmax - e.xmin, e.ymax - e.ymin);
        if (c.code == 2) { EXPECT_EQ(countlist(g->items), 12); }
      }
      EXPECT_EQ(n, c.walls) << c.code << c.crush;
      EXPECT_EQ(countlist(h->items), 4);
      EXPECT_NEAR(calcchainarea(h->items), -400.0f, 0.01f);
      for (const zitem* p = h->items; p != nullptr; p = p->next) {
        const zcoord_tag s = itemstart(p);
        EXPECT_TRUE((s.x == 40 || s.x == 60) && (s.y == 20 || s.y == 40));
      }
      // The regions keep clear of one ring: the hole with its walls.
      int nloops = 0;
      for (const zholesec* l = wallloops; l != nullptr; l = l->next) ++nloops;
      EXPECT_EQ(nloops, c.walls > 0 ? 1 : 0);
      if (wallloops != nullptr) {
        EXPECT_NEAR(std::fabs(calcchainarea(wallloops->items)), 400 + wallarea, 0.01) << c.code << clockwise;
      }
      // At the hole's corners neighbouring walls meet on one mitred side:
      // together they frame the hole, (20 + 2 w) square.
      if (c.walls > 0) { EXPECT_NEAR(wallarea, (20 + 2 * width) * (20 + 2 * width) - 400, 0.02) << c.code << clockwise; }
      // The sides of crushed cut walls wait as pending items, one a corner.
      EXPECT_EQ(countlist(pending), c.crush ? 4 : 0);
      idelitemlist_impl(&pending);
      freelistchain(&walls);
      CleanUpHoleSecStruct_impl(&wallloops);
      // The mesh has the hole and, over the band along its edges, the walls.
      d->facelist->loops = h;
      auto b = build(doc_, d, d->facelist);
      EXPECT_TRUE(indicesinside(b.mesh));
      EXPECT_NEAR(trianglearea(b.mesh), 6000 - 400, 0.5) << c.code << c.crush << clockwise;
      if (c.walls > 0) {
        EXPECT_GT(width, 0.05f);
        EXPECT_GE(bandarea(b.mesh, 40, 20, 60, 40, width), 80 * width - 0.01) << c.code << c.crush << clockwise;
      }
      b.release();
    }
  }
}

TEST_F(FaceMesh, HoleWallsOfRingsWithoutCornersAreMeshed) {
  // A cut ring of 400 sides turns by a few degrees a vertex, so it is one
  // run all round: with edge crush its wall is parted in two, never closing
  // on itself, and the mesh covers it.
  zfolddesign* d = plain(100, 60);
  d->edgecrush = 1;
  const int n = 400;
  std::vector<zcoord_tag> ring;
  for (int k = 0; k < n; ++k)
    ring.push_back({static_cast<float>(50 + 10 * std::cos(2 * M_PI * k / n)),
                    static_cast<float>(30 + 10 * std::sin(2 * M_PI * k / n))});
  zitem* items = nullptr;
  for (int k = n - 1; k >= 0; --k) {
    zitem* l = straightline(ring[static_cast<size_t>(k)], ring[static_cast<size_t>((k + 1) % n)], 1);
    l->next = items;
    items = l;
  }
  zholesec* h = allocholesec();
  h->items = items;
  zholesec* wallloops = nullptr;
  zitemlistnode* walls = makeholewalls(d, h, &wallloops, nullptr);
  int groups = 0;
  for (const zitemlistnode* g = walls; g != nullptr; g = g->next, ++groups) EXPECT_GT(calcchainarea(g->items), 1.0f);
  EXPECT_EQ(groups, 2);
  freelistchain(&walls);
  CleanUpHoleSecStruct_impl(&wallloops);
  d->facelist->loops = h;
  auto b = build(doc_, d, d->facelist);
  EXPECT_TRUE(indicesinside(b.mesh));
  const double hole = 0.5 * n * 100 * std::sin(2 * M_PI / n);
  EXPECT_NEAR(trianglearea(b.mesh), 6000 - hole, 0.5);
  b.release();
}

TEST_F(FaceMesh, HoleWallsMeetAtAnInnerCornerWithoutOverlap) {
  // An L-shaped hole: at its inner corner the walls of the two sides are
  // cut back to where they meet, so no part of the board is meshed twice.
  for (int code : {2, 1}) {
    zfolddesign* d = plain(100, 60);
    d->edgecrush = 1;
    zholesec* h = allocholesec();
    h->items = meshtest::coded({{20, 10}, {60, 10}, {60, 20}, {30, 20}, {30, 40}, {20, 40}},
                               {code, code, code, code, code, code});
    d->facelist->loops = h;
    auto b = build(doc_, d, d->facelist);
    EXPECT_TRUE(indicesinside(b.mesh));
    EXPECT_NEAR(trianglearea(b.mesh), 6000 - 400 - 200, 0.05) << code;
    b.release();
  }
}

TEST_F(FaceMesh, HoleWallsOfDifferentWidthsMeetWithoutOverlap) {
  // An L-shaped hole whose sides alternate between crushed cuts and creases
  // (walls of two widths): the walls overlap nowhere, at the inner corner
  // nor at the outer ones, so the ring they form with the hole is as large
  // as the hole and the walls together, and the mesh covers the board once.
  const int codes[][6] = {{1, 1, 2, 1, 1, 1}, {2, 2, 1, 2, 1, 2}, {1, 2, 1, 2, 1, 2}};
  for (const auto& code : codes) {
    zfolddesign* d = plain(100, 60);
    d->edgecrush = 1;
    zholesec* h = allocholesec();
    h->items = meshtest::coded({{20, 10}, {60, 10}, {60, 20}, {30, 20}, {30, 40}, {20, 40}}, {1, 1, 1, 1, 1, 1});
    int k = 0;
    for (zitem* it = h->items; it != nullptr; it = it->next) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(code[k++]);
    zholesec* wallloops = nullptr;
    zitem* pending = nullptr;
    zitemlistnode* walls = makeholewalls(d, h, &wallloops, &pending);
    float wallarea = 0;
    for (const zitemlistnode* g = walls; g != nullptr; g = g->next) wallarea += std::fabs(calcchainarea(g->items));
    EXPECT_GT(wallarea, 0.0f);
    ASSERT_NE(wallloops, nullptr);
    EXPECT_EQ(wallloops->next, nullptr);
    EXPECT_NEAR(std::fabs(calcchainarea(wallloops->items)), 600 + wallarea, 0.02) << code[2];
    idelitemlist_impl(&pending);
    freelistchain(&walls);
    CleanUpHoleSecStruct_impl(&wallloops);
    d->facelist->loops = h;
    auto b = build(doc_, d, d->facelist);
    EXPECT_TRUE(indicesinside(b.mesh));
    EXPECT_NEAR(trianglearea(b.mesh), 6000 - 600, 0.05) << code[2];
    b.release();
  }
}

TEST_F(FaceMesh, HoleWallsFillOuterCornersTheirOffsetsCannotReach) {
  // A triangular hole with corners of 30, 90 and 60 degrees: the walls of the
  // 30-degree corner would meet far beyond the reach, so the wedge between
  // them is a corner group; the others meet on a mitre. A half disc: the
  // arc's offset ends cannot be drawn on, so both its corners are wedges.
  // Either way the walls and wedges frame the hole without overlap, and the
  // mesh (over the triangle: the mesh takes its points from item ends, so
  // it wants arcs segmented) covers the board once.
  const float t30 = std::tan(30.0f * static_cast<float>(M_PI) / 180.0f);
  struct {
    const char* name;
    int code;
    int wedges;
  } cases[] = {{"triangle", 2, 1}, {"triangle", 1, 1}, {"half disc", 2, 2}, {"half disc", 1, 2}};
  for (const auto& c : cases) {
    zfolddesign* d = plain(100, 60);
    d->edgecrush = 1;
    zholesec* h = allocholesec();
    float holearea = 0;
    if (c.name[0] == 't') {
      h->items = meshtest::coded({{30, 20}, {70, 20}, {70, 20 + 40 * t30}}, {c.code, c.code, c.code});
      holearea = 0.5f * 40 * 40 * t30;
    } else {
      zlineitem* arc = newlinexy(60, 30, 40, 30);
      arc->typecode = static_cast<int16_t>(c.code);
      arc->geom.radius = 10;
      arc->geom.centrex = 50;
      arc->geom.centrey = 30;
      arc->geom.sweep = static_cast<float>(M_PI);
      calcitemlength(arc);
      zitem* base = meshtest::coded({{40, 30}, {60, 30}}, {c.code, c.code});
      idelitemlist_impl(&base->next);
      base->next = arc;
      h->items = base;
      holearea = 0.5f * static_cast<float>(M_PI) * 100;
    }
    zholesec* wallloops = nullptr;
    zitem* pending = nullptr;
    zitemlistnode* walls = makeholewalls(d, h, &wallloops, &pending);
    int wedges = 0;
    float area = 0;
    for (const zitemlistnode* g = walls; g != nullptr; g = g->next) {
      EXPECT_GT(calcchainarea(g->items), 0.0f) << c.name << c.code;
      area += calcchainarea(g->items);
      if (g->value == 0) ++wedges;
    }
    EXPECT_EQ(wedges, c.wedges) << c.name << c.code;
    ASSERT_NE(wallloops, nullptr);
    EXPECT_EQ(wallloops->next, nullptr) << c.name << c.code;
    EXPECT_NEAR(std::fabs(calcchainarea(wallloops->items)), holearea + area, 0.05) << c.name << c.code;
    idelitemlist_impl(&pending);
    freelistchain(&walls);
    CleanUpHoleSecStruct_impl(&wallloops);
    if (c.name[0] != 't') {
      releaseholesec(h);
      continue;
    }
    d->facelist->loops = h;
    auto b = build(doc_, d, d->facelist);
    EXPECT_TRUE(indicesinside(b.mesh));
    EXPECT_NEAR(trianglearea(b.mesh), 6000 - holearea, 0.5) << c.name << c.code;
    b.release();
  }
}

TEST_F(FaceMesh, HoleCornersBetweenRunsThatDoNotMeet) {
  // A gap in the hole ring between two creased sides: a corner group
  // bridges it, spiked only when the gap is notch-sized.
  struct {
    float gap;
    int spikes;
  } cases[] = {{0.03f, 1}, {0.04f, 0}};
  for (const auto& c : cases) {
    zfolddesign* d = plain(100, 60);
    zholesec* h = allocholesec();
    h->items = meshtest::coded({{40, 20}, {60, 20}, {60, 40}, {40, 40}}, {2, 2, 2, 2});
    zitem* last = h->items;
    while (last->next != nullptr) last = last->next;
    const zcoord_tag e{40, 20 + c.gap};
    setitemend(1, &e, last);
    zholesec* wallloops = nullptr;
    zitemlistnode* walls = makeholewalls(d, h, &wallloops, nullptr);
    int corners = 0, items = 0;
    for (const zitemlistnode* g = walls; g != nullptr; g = g->next)
      if (g->value == 0) {
        ++corners;
        items = countlist(g->items);
        EXPECT_GT(calcchainarea(g->items), 0.0f);
      }
    EXPECT_EQ(corners, 1) << c.gap;
    // The corner line, the next start side (five items), the line back,
    // this end side (five); a spike adds two items to the corner line and
    // to one of the lines back, and the point spikes two each on the other.
    if (c.spikes == 0) { EXPECT_EQ(items, 12) << c.gap; }
    if (c.spikes == 1) { EXPECT_GT(items, 16) << c.gap; }
    freelistchain(&walls);
    CleanUpHoleSecStruct_impl(&wallloops);
    releaseholesec(h);
  }
}

}  // namespace


namespace {

class MeshOutline : public FoldDocTest {};

std::vector<zcoord_tag> startsof(const zitem* l) {
  std::vector<zcoord_tag> v;
  for (; l != nullptr; l = l->next) v.push_back(itemstart(l));
  return v;
}

TEST_F(MeshOutline, CollinearFoldItemsJoinUnlessAFoldEndsBetween) {
  for (bool foldends : {false, true}) {
    zitem* o = meshtest::coded({{0, 0}, {10, 0}, {20, 0.005f}, {20, 10}, {0, 10}}, {2, 2, 1, 1, 1});
    zfolddesign* d = meshtest::design(state(), {o});
    if (foldends) {
      meshtest::fold(d, d->facelist, nullptr, 0, 0, 10, 0);
    } else {
      meshtest::fold(d, d->facelist, nullptr, 0, 0, 20, 0.005f);
    }
    mergefoldbreaks(d, d->facelist, d->facelist->outlineitems);
    EXPECT_EQ(countlist(d->facelist->outlineitems), foldends ? 5 : 4) << foldends;
    if (!foldends) {
      EXPECT_NEAR(itemend(d->facelist->outlineitems).x, 20, 1e-5);
    }
  }
}

TEST_F(MeshOutline, LoopCutsHoleVerticesAndOutlineJoints) {
  // An outline crease along an inner loop's cut, not much longer: a cut.
  zitem* o = meshtest::coded({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {2, 2, 1, 1});
  zholesec loop{};
  loop.items = meshtest::coded({{2, 0}, {2, -3}, {6, -3}, {6, 0}}, {1, 1, 1, 1});
  reverseitemlist(&loop.items);
  markloopcuts(&loop, o);
  EXPECT_EQ(itemrule(o), 1);
  EXPECT_EQ(itemrule(o->next), 2);
  idelitemlist_impl(&loop.items);
  idelitemlist_impl(&o);

  // Hole edges shared with an earlier face take its mesh points, but not
  // one at their exact end.
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfacemesh* earlier = newfacemesh();
  const float pts[] = {5, 5, 5, 7.5f, 5, 10};
  earlier->points = static_cast<float*>(std::malloc(sizeof pts));
  std::memcpy(earlier->points, pts, sizeof pts);
  earlier->npoints = 3;
  d->facelist->mesh = earlier;
  zholesec* h = allocholesec();
  h->items = meshtest::coded({{5, 5}, {8, 5}, {8, 10}, {5, 10}}, {1, 1, 1, 102});
  matchholevertices(d, d->facelist->next, h);
  // The split hole's search tree stands over its new items.
  EXPECT_NE(h->tree, nullptr);
  const std::vector<zcoord_tag> s = startsof(h->items);
  ASSERT_EQ(s.size(), 5u);
  EXPECT_NEAR(s[4].y, 7.5f, 1e-5);
  releaseholesec(h);
  // Twenty-five points along the edge split it into twenty-six.
  std::free(earlier->points);
  earlier->npoints = 25;
  earlier->points = static_cast<float*>(std::malloc(2 * 25 * sizeof(float)));
  for (int k = 0; k < 25; ++k) earlier->points[2 * k] = 5, earlier->points[2 * k + 1] = 5 + 5.0f * (k + 1) / 26;
  h = allocholesec();
  h->items = meshtest::coded({{5, 5}, {8, 5}, {8, 10}, {5, 10}}, {1, 1, 1, 102});
  matchholevertices(d, d->facelist->next, h);
  const std::vector<zcoord_tag> many = startsof(h->items);
  ASSERT_EQ(many.size(), 29u);
  for (size_t k = 4; k < many.size(); ++k) EXPECT_NEAR(many[k].y, 5 + 5.0f * (29 - k) / 26, 1e-4) << k;
  releaseholesec(h);
  d->facelist->mesh = nullptr;
  freefacemesh(earlier);

  // Straight joints with no group end at them join again; one under a
  // group end stays, and so does one between a crease and a cut.
  struct {
    bool groupend;
    int second;
    int items;
  } joints[] = {{false, 1, 4}, {true, 1, 5}, {false, 2, 5}};
  for (const auto& j : joints) {
    zitem* line = meshtest::coded({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {1, j.second, 1, 1, 1});
    zitemlistnode* g = alloclistnode();
    g->items = j.groupend ? straightline({5, 5}, {5, 0}, 14) : straightline({5, 5}, {6, 5}, 14);
    mergeoutlinejoints(g, line);
    EXPECT_EQ(countlist(line), j.items) << j.groupend << " " << j.second;
    freelistchain(&g);
    idelitemlist_impl(&line);
  }
}

TEST_F(FaceMesh, FoldSideRingIsLeftOutOfTheMesh) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 20), foldtest::square(20, 0, 20)});
  zfoldface* a = d->facelist;
  zfold* f = meshtest::fold(d, a, a->next, 20, 0, 20, 20);
  zholesec* ring = allocholesec();
  ring->items = meshtest::coded({{5, 5}, {8, 5}, {8, 8}, {5, 8}}, {1, 1, 1, 1});
  f->sideloops[0] = ring;
  auto b = build(doc_, d, a);
  EXPECT_TRUE(indicesinside(b.mesh));
  EXPECT_NEAR(trianglearea(b.mesh), 400 - 9, 0.5);
  b.release();
}

TEST_F(FaceMesh, HoleOverAFoldSideRingTakesItsRegionsToo) {
  for (const float side : {5.0f, 2.0f}) {
    zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 20), foldtest::square(20, 0, 20)});
    zfoldface* a = d->facelist;
    zfold* f = meshtest::fold(d, a, a->next, 20, 0, 20, 20);
    zholesec* ring = allocholesec();
    ring->items = meshtest::coded({{5, 5}, {8, 5}, {8, 8}, {5, 8}}, {1, 1, 1, 1});
    f->sideloops[0] = ring;
    // A hole over the ring, or inside it.
    zholesec* h = allocholesec();
    const float c = 6.5f;
    h->items = foldtest::outline({{c - side / 2, c - side / 2}, {c + side / 2, c - side / 2}, {c + side / 2, c + side / 2},
                                  {c - side / 2, c + side / 2}});
    a->loops = h;
    const int32_t nodes = listnodesinuse();
    auto b = build(doc_, d, a);
    EXPECT_TRUE(indicesinside(b.mesh));
    EXPECT_NEAR(trianglearea(b.mesh), 400 - std::fmax(9.0f, side * side), 0.5) << side;
    b.release();
    EXPECT_EQ(listnodesinuse(), nodes);
  }
}

TEST_F(FaceMesh, OpenFoldSideChainNotchesTheMesh) {
  // A side chain of the fold along the lower edge, closed by its cap off the
  // face: what it encloses is left out of the mesh, also where it cuts the
  // strips along the crease of a thick board.
  for (const int thick : {0, 1}) {
    state()->thickflag = static_cast<int16_t>(thick);
    zitem* o = meshtest::coded({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {2, 1, 1, 1});
    zfolddesign* d = meshtest::design(state(), {o, foldtest::square(0, -20, 20)}, 0.5f);
    zfoldface* a = d->facelist;
    zfold* f = meshtest::fold(d, a, a->next, 0, 0, 20, 0);
    zholesec* side = allocholesec();
    side->items = straightline({5, 0}, {5, 5}, 1);
    side->items->next = straightline({5, 5}, {10, 5}, 1);
    side->items->next->next = straightline({10, 5}, {10, 0}, 1);
    f->sideloops[0] = side;
    const int32_t nodes = listnodesinuse();
    auto b = build(doc_, d, a);
    EXPECT_TRUE(indicesinside(b.mesh));
    EXPECT_NEAR(trianglearea(b.mesh), 400 - 25, 0.5) << thick;
    b.release();
    EXPECT_EQ(listnodesinuse(), nodes);
  }
  state()->thickflag = 0;
}

TEST_F(FaceMesh, ThickBoardWithoutDrawnFluteTakesItsCutEdgeProfile) {
  // Over 6.5 thick without a drawn flute the edge profile is the board's
  // chamfered cut edge; below it the flute table's values stand.
  for (const float caliper : {6.0f, 7.0f}) {
    zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 20)}, caliper);
    int draw = 0;
    EXPECT_EQ(showflute(d, &draw), caliper > 6.5f);
    auto b = build(doc_, d, d->facelist);
    EXPECT_TRUE(msgok()) << caliper;
    const float cut[6] = {0.0f, 0.05f, 0.1f, 0.15f, 0.325f, 0.5f};
    for (int k = 0; k < 6; ++k) {
      if (caliper > 6.5f) EXPECT_NEAR(b.mesh->edgeprofile[k], cut[k], 1e-5) << k;
      else EXPECT_NEAR(b.mesh->edgeprofile[k], 1.2f * k * 0.1f * caliper, 1e-4) << k;
    }
    b.release();
  }
}

TEST_F(FaceMesh, HoleReachingTheOutlineNotchesIt) {
  zfolddesign* d = plain(100, 60);
  zholesec* h = allocholesec();
  h->items = foldtest::outline({{40, -10}, {60, -10}, {60, 20}, {40, 20}});
  d->facelist->loops = h;
  auto b = build(doc_, d, d->facelist);
  EXPECT_TRUE(indicesinside(b.mesh));
  EXPECT_NEAR(trianglearea(b.mesh), 6000 - 400, 0.5);
  b.release();
}

}  // namespace

namespace {

TEST_F(MeshOutline, SlotsJoinTheHoleBesideThemOrStayAsCuts) {
  // Caliper 1.5: b = 0.045 kept at 0.08, so slots within 0.18 join.
  struct {
    float gap;
    bool joined;
  } cases[] = {{0.1f, true}, {0.5f, false}};
  for (const auto& c : cases) {
    zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 100)}, 1.5f);
    zholesec* hole = allocholesec();
    hole->items = foldtest::outline({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
    zholesec* slot = allocholesec();
    const float x = 60 + c.gap;
    slot->items = meshtest::coded({{x, 48}, {x + 10, 48}, {x + 10, 52}, {x, 52}}, {80, 80, 80, 80});
    hole->next = slot;
    zholesec* list = hole;
    joinnearholes(d, &list);
    if (c.joined) {
      ASSERT_EQ(list, hole);
      EXPECT_EQ(list->next, nullptr);
      EXPECT_NE(list->tree, nullptr);
      // The hole runs out into the slot and back: one ring holding both.
      EXPECT_NEAR(std::fabs(calcchainarea(list->items)), 400 + 40 + 4 * c.gap, 0.5f) << c.gap;
      zcoord_tag e{0, 0};
      for (const zitem* it = list->items; it != nullptr; it = it->next) {
        EXPECT_EQ(itemrule(it), 1);
        e = itemend(it);
      }
      EXPECT_NEAR(e.x, itemstart(list->items).x, 0.005f);
      EXPECT_NEAR(e.y, itemstart(list->items).y, 0.005f);
    } else {
      ASSERT_NE(list->next, nullptr);
      EXPECT_EQ(itemrule(list->next->items), 1);
    }
    releaseholeseclist(&list);
  }
}

}  // namespace

namespace {

TEST_F(FaceMesh, RebuiltIndexPutsTheFinalOutlineFirst) {
  // A creased side, a hole near it and one far from it: the outline is
  // split under group vertices after the first index was made, so the
  // index is made again; the outline's start points lead the point array in
  // order (bridges to the holes visit some twice), and no other point comes
  // twice.
  zitem* o = meshtest::coded({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {1, 2, 1, 1});
  zfolddesign* d = meshtest::design(state(), {o, foldtest::square(20, 0, 20)});
  zfoldface* a = d->facelist;
  meshtest::fold(d, a, a->next, 20, 0, 20, 20);
  zholesec* h = allocholesec();
  h->items = foldtest::outline({{17, 8}, {19, 8}, {19, 10}, {17, 10}});
  h->next = allocholesec();
  h->next->items = foldtest::square(4, 4, 3);
  a->loops = h;
  auto b = build(doc_, d, a);
  const zfacemesh* m = b.mesh;
  EXPECT_TRUE(indicesinside(m));
  ASSERT_EQ(m->noutlinepoints, countlist(b.outline));
  int k = 0;
  for (const zitem* it = b.outline; it != nullptr; it = it->next, ++k) {
    EXPECT_FLOAT_EQ(m->points[2 * k], itemstart(it).x) << k;
    EXPECT_FLOAT_EQ(m->points[2 * k + 1], itemstart(it).y) << k;
  }
  EXPECT_GT(m->nedgegroups, 0);
  EXPECT_GT(m->npoints, m->noutlinepoints);
  for (int j = m->noutlinepoints; j < m->npoints; ++j)
    for (int i = 0; i < j; ++i)
      EXPECT_FALSE(std::fabs(m->points[2 * i] - m->points[2 * j]) < 0.005f &&
                   std::fabs(m->points[2 * i + 1] - m->points[2 * j + 1]) < 0.005f)
          << i << " " << j;
  for (int g = 0; g < m->nedgegroups; ++g)
    for (int p = 0; p < 6; ++p) {
      EXPECT_GE(m->edgegroups[g].points[p], -1);
      EXPECT_LT(m->edgegroups[g].points[p], m->npoints);
    }
  EXPECT_NEAR(trianglearea(b.mesh), 400 - 4 - 9, 0.5);
  b.release();
}

}  // namespace

namespace {

TEST_F(MeshOutline, HoleItemsChainEndsAndExcursionRays) {
  // Inner items along a hole's outline go; a crease across it stays.
  zholesec* hole = allocholesec();
  hole->items = foldtest::square(10, 10, 4);
  zitem* inner = straightline({10, 11}, {10, 13}, 1);
  inner->next = straightline({8, 12}, {16, 12}, 2);
  inner->next->next = straightline({11, 14}, {13, 14.001f}, 1);
  EXPECT_TRUE(dropholeitems(hole, &inner));
  ASSERT_EQ(countlist(inner), 1);
  EXPECT_EQ(itemrule(inner), 2);
  EXPECT_FALSE(dropholeitems(hole, &inner));
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 30)});
  setfaceinneritems(d->facelist, inner);
  EXPECT_EQ(d->facelist->insidelines, inner);
  releaseholeseclist(&hole);
  // Groups become loops of their items joined within 0.01.
  zitemlistnode* g = alloclistnode();
  g->items = straightline({0, 0}, {1, 0}, 1);
  g->items->next = straightline({1.008f, 0}, {1.008f, 1}, 1);
  zholesec* loops = holesfromgroups(g);
  ASSERT_NE(loops, nullptr);
  EXPECT_EQ(loops->next, nullptr);
  EXPECT_EQ(countlist(loops->items), 2);
  releaseholeseclist(&loops);
  // A chain ending on an outline item splits it there, not within 0.1 of
  // the item's ends.
  struct {
    float x;
    int items;
  } ends[] = {{5, 5}, {0.05f, 4}, {9.95f, 4}};
  for (const auto& c : ends) {
    zitem* o = foldtest::square(0, 0, 10);
    zitemlistnode chain{};
    chain.items = straightline({c.x, 3}, {c.x, 0}, 107);
    splitatchainends(&chain, o);
    EXPECT_EQ(countlist(o), c.items) << c.x;
    idelitemlist_impl(&chain.items);
    idelitemlist_impl(&o);
  }
  freelistchain(&g);
  // A plain region holding a bridged hole: a ray left from the hole's
  // leftmost point splits the region's left side; other kinds stay.
  for (const int kind : {0, 5}) {
    zitem* r = meshtest::coded({{0, 0}, {20, 0}, {20, 10}, {12, 10}, {12, 14}, {8, 14}, {8, 10}, {12, 10}, {20, 10},
                                {20, 20}, {0, 20}},
                               {1, 1, 99, 1, 1, 1, 1, 99, 1, 1, 1});
    zitemlistnode region{};
    region.items = r;
    region.value = kind;
    const int before = countlist(r);
    splitexcursionrays(&region);
    EXPECT_EQ(countlist(region.items), before + (kind == 0 ? 1 : 0)) << kind;
    idelitemlist_impl(&region.items);
  }
}

}  // namespace

namespace {

TEST_F(FaceMesh, OutlineStartModeStartsTheCutOutlineAtACorner) {
  // A hole makes the outline be rebuilt; with the start mode at 2 it then
  // starts at its longest cut item that begins a corner.
  for (const int16_t mode : {0, 2}) {
    zfolddesign* d = plain(100, 60);
    d->outlinestartmode = mode;
    zholesec* h = allocholesec();
    h->items = foldtest::outline({{40, 20}, {60, 20}, {60, 40}, {40, 40}});
    d->facelist->loops = h;
    auto b = build(doc_, d, d->facelist);
    EXPECT_TRUE(indicesinside(b.mesh));
    const zitem* first = b.outline;
    float longest = 0;
    for (const zitem* it = b.outline; it != nullptr; it = it->next)
      if (itemrule(it) == 1) longest = std::fmax(longest, itemlength(it));
    if (mode == 2) {
      EXPECT_FLOAT_EQ(itemlength(first), longest);
    }
    EXPECT_FLOAT_EQ(b.mesh->points[0], itemstart(first).x);
    EXPECT_FLOAT_EQ(b.mesh->points[1], itemstart(first).y);
    b.release();
  }
}

}  // namespace

namespace {

bool samepointex(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }

TEST_F(FaceMesh, ManyCutsPutNotchSpikesIntoTheRegion) {
  // 32 perforated items on a cut-only outline: a spike pair before every
  // eighth, as long as the item, when the many-cuts flag is set.
  std::vector<zcoord_tag> pts;
  for (int k = 0; k < 8; ++k) pts.push_back({1.0f * k, 0});
  for (int k = 0; k < 8; ++k) pts.push_back({8, 1.0f * k});
  for (int k = 0; k < 8; ++k) pts.push_back({8.0f - k, 8});
  for (int k = 0; k < 8; ++k) pts.push_back({0, 8.0f - k});
  zitem* o = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < pts.size(); ++k) appenditemtail(straightline(pts[k], pts[(k + 1) % pts.size()], 105), &o, &tail);
  zfolddesign* d = meshtest::design(state(), {o});
  for (bool many : {false, true}) {
    zitem* copy = icopyitemlist_impl(o, nullptr);
    zitemlistnode* chain = makeedgefolds(d, doc_, d->facelist, &copy, nullptr, nullptr, nullptr, nullptr, 1.5f, many,
                                         nullptr, nullptr);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(countlist(chain->items), many ? 40 : 32);
    if (many) {
      // The spike before the eighth item leaves its start at right angles,
      // to the left of the outline (into the region of this anticlockwise
      // one), as a plain connector line.
      const zitem* it = chain->items;
      for (int k = 0; k < 7; ++k) it = it->next;
      EXPECT_NEAR(itemlength(it), 1.0f, 1e-5);
      EXPECT_TRUE(samepointex(itemend(it->next), itemstart(it->next->next)));
      EXPECT_NEAR(itemend(it).x, 7.0f, 1e-5);
      EXPECT_NEAR(itemend(it).y, 1.0f, 1e-5);
      EXPECT_EQ(itemrule(it), 14);
    }
    freelistchain(&chain);
    idelitemlist_impl(&copy);
  }
}

TEST_F(FaceMesh, ShortTabSidesGetSlitsIntoTheOutline) {
  // A plain side 1.5 long (w = 1) reaching the top edge, between an item of
  // no code and a cut: the outline gets a slit down beside it.
  struct {
    int before, after;
    bool slit;
  } cases[] = {{0, 1, true}, {1, 0, true}, {1, 1, false}};
  for (const auto& c : cases) {
    zitem* outline = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const float area = calcchainarea(outline);
    const bool up = c.before == 0;
    zitem* tab = up ? coded({{3, 8.5f}, {4, 8.5f}, {4, 10}, {3, 10}}, {0, 14, 1, 1})
                    : coded({{4, 10}, {4, 8.5f}, {3, 8.5f}, {3, 10}}, {14, 0, 0, 1});
    if (!c.slit) {
      zitem* p = tab;
      while (itemrule(p) != 14) p = p->next;
      zitem* q = tab;
      while (q->next != p && q->next != nullptr) q = q->next;
      setitemrule(q == p ? tab : q, 1);
      setitemrule(p->next != nullptr ? p->next : tab, 1);
    }
    slitshortsides(tab, &outline, 1.0f);
    int slits = 0;
    for (const zitem* it = outline; it != nullptr; it = it->next) slits += itemrule(it) == 102;
    EXPECT_EQ(slits, c.slit ? 2 : 0) << c.before << c.after;
    if (c.slit) {
      EXPECT_NEAR(calcchainarea(outline), area - 0.5 * 0.02 * 1.5, 1e-3);
      zcoord_tag s{0, 0}, e{0, 0};
      chainends(outline, &s, &e);
      EXPECT_TRUE(samepointex(s, e));
    } else {
      EXPECT_NEAR(calcchainarea(outline), area, 1e-4);
    }
    idelitemlist_impl(&tab);
    idelitemlist_impl(&outline);
  }
}

TEST_F(FaceMesh, BendLineEndsBecomeStripVertices) {
  zitemlistnode* strips = alloclistnode();
  strips->items = coded({{0, 0}, {10, 0}, {10, 1}, {0, 1}}, {2, 1, 14, 1});
  strips->value = 2;
  zitem* outline = coded({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {2, 1, 1, 1});
  // One line ends inside the strip's plain item, one on an existing vertex.
  zitem* lines = straightline({4, 1}, {4, 10}, 14);
  lines->next = straightline({10, 1}, {0, 10}, 14);
  mergebendlinegroups(lines, &strips, outline);
  EXPECT_EQ(countlist(strips->items), 5);
  // The outline gets the far end on its top edge and the near end of the
  // second line on its right edge.
  EXPECT_EQ(countlist(outline), 6);
  bool vertex = false;
  for (const zitem* it = strips->items; it != nullptr; it = it->next)
    vertex = vertex || samepointex(itemstart(it), zcoord_tag{4, 1});
  EXPECT_TRUE(vertex);
  idelitemlist_impl(&lines);
  idelitemlist_impl(&outline);
  freelistchain(&strips);
}

TEST_F(FaceMesh, CurvedPanelLinesJoinTheTwoCurvedFolds) {
  // A panel of kind 4 between two curved folds of five items each: a line
  // from every inner item end of one to the other's, whichever way the
  // second runs; never from the curve ends.
  for (bool reversed : {false, true}) {
    zitem* o = coded({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {2, 1, 2, 1});
    zfolddesign* d = meshtest::design(state(), {o});
    zfoldface* f = d->facelist;
    f->kind = 4;
    zfold* p = meshtest::fold(d, f, nullptr, 0, 0, 10, 0);
    zfold* q = reversed ? meshtest::fold(d, f, nullptr, 10, 10, 0, 10) : meshtest::fold(d, f, nullptr, 0, 10, 10, 10);
    for (zfold* m : {p, q}) {
      m->kind = 3;
      std::vector<zcoord_tag> pts;
      for (int k = 0; k <= 5; ++k)
        pts.push_back({m->start[0] + (m->end[0] - m->start[0]) * k / 5, m->start[1]});
      zitem* curve = nullptr;
      zitem* tail = nullptr;
      for (int k = 0; k < 5; ++k) appenditemtail(straightline(pts[k], pts[k + 1], 2), &curve, &tail);
      m->items3 = curve;
    }
    // The two segments of kind 4 on the panel, each nearest its master.
    zfold* a = meshtest::fold(d, f, nullptr, 0, 0, 10, 0);
    zfold* b = meshtest::fold(d, f, nullptr, 0, 10, 10, 10);
    a->kind = b->kind = 4;
    a->refpoint[0] = 5, a->refpoint[1] = 0;
    b->refpoint[0] = 5, b->refpoint[1] = 10;
    zitem* lines = facebendlines(d, f, o);
    ASSERT_EQ(countlist(lines), 4) << reversed;
    float x = 2;
    for (const zitem* l = lines; l != nullptr; l = l->next, x += 2) {
      EXPECT_NEAR(itemstart(l).x, x, 1e-4);
      EXPECT_NEAR(itemend(l).x, x, 1e-4);
      EXPECT_NEAR(itemlength(l), 10, 1e-4);
    }
    idelitemlist_impl(&lines);
  }
}

}  // namespace
