// Face triangulation, cut-ins of holes, and the point tree that welds mesh
// vertices.
#include "core/fold/triangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

namespace {

struct result {
  int count = 0;
  double area = 0.0;
  std::vector<int32_t> tris;
};

double triarea(const std::vector<float>& p, const int32_t* t) {
  const double ax = p[2 * t[0]], ay = p[2 * t[0] + 1], bx = p[2 * t[1]], by = p[2 * t[1] + 1], cx = p[2 * t[2]],
               cy = p[2 * t[2] + 1];
  return std::fabs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2.0;
}

result split(const std::vector<float>& pts, int mode = 0) {
  result r;
  int32_t n = 0;
  int32_t* t = splitpa(pts.data(), static_cast<int32_t>(pts.size() / 2), mode, &n);
  r.count = n;
  for (int i = 0; i < n; ++i) r.area += triarea(pts, t + 3 * i);
  r.tris.assign(t, t + 3 * n);
  std::free(t);
  return r;
}

// A square of the size with square holes joined by horizontal cut-ins from
// its right side: the outline runs counter-clockwise, each hole clockwise
// from its lower right corner, entered and left along the same cut.
std::vector<float> squarewithholes(float size, const std::vector<std::array<float, 3>>& holes) {
  std::vector<float> p;
  auto add = [&](float x, float y) {
    p.push_back(x);
    p.push_back(y);
  };
  add(0, 0);
  add(size, 0);
  std::vector<std::array<float, 3>> sorted = holes;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
  for (const auto& h : sorted) {
    const float x = h[0], y = h[1], s = h[2];
    add(size, y);
    add(x + s, y);
    add(x, y);
    add(x, y + s);
    add(x + s, y + s);
    add(x + s, y);
    add(size, y);
  }
  add(size, size);
  add(0, size);
  return p;
}

// Triangles of no area (along a cut) are not counted.
int solid(const result& r, const std::vector<float>& p) {
  int n = 0;
  for (int i = 0; i < r.count; ++i) n += triarea(p, &r.tris[3 * i]) > 1e-6 ? 1 : 0;
  return n;
}

TEST(Triangulation, ShapesByCase) {
  const struct {
    std::vector<float> pts;
    int mode, count;
    double area;
    const char* what;
  } cases[] = {
      {{0, 0, 4, 0, 5, 3, 0, 2}, 0, 2, 11.0, "convex quadrilateral"},
      {{0, 0, 4, 0, 0, 3}, 0, 1, 6.0, "a triangle gives itself"},
      {{0, 0, 1, 1, 2, 2}, 0, 1, 0.0, "a zero-area triangle"},
      {{0, 0, 10, 0, 10, 10, 5, 2, 0, 10}, 0, 3, 60.0, "a concave pentagon"},
  };
  for (const auto& c : cases) {
    const result r = split(c.pts, c.mode);
    EXPECT_EQ(r.count, c.count) << c.what;
    EXPECT_NEAR(r.area, c.area, 1e-3) << c.what;
  }
}

// A diagonal that passes a corner within the tolerance without crossing an
// edge would cut a sliver off: the corner at (-5.2442, -0.9245) lies 0.003
// from the chord between the second and the fourth corner.
TEST(Triangulation, ADiagonalGrazingACornerIsRefused) {
  const std::vector<float> p{3.0964f,  11.3008f, -6.1836f, 4.5519f,   -5.8581f, 0.3911f,
                             -4.3090f, -6.4111f, 3.6656f,  -10.4268f, -5.2442f, -0.9245f};
  const result r = split(p);
  ASSERT_EQ(r.count, 4);
  double least = 1e9;
  for (int i = 0; i < r.count; ++i) least = std::min(least, triarea(p, &r.tris[3 * i]));
  EXPECT_GT(least, 0.02);
}

TEST(Triangulation, ASquareHoleJoinedByACutInIsLeftOpen) {
  // 10 x 10 with a 4 x 4 hole from (3, 3): the cut-in runs along y = 3.
  const std::vector<float> p = squarewithholes(10, {{3, 3, 4}});
  const result r = split(p);
  // Eleven points: the four corners, the hole's four, the cut's ends on the
  // boundary and on the hole twice each (one of them closing the hole):
  // n - 2 triangles, none of them empty.
  ASSERT_EQ(p.size() / 2, 11u);
  EXPECT_EQ(r.count, 9);
  EXPECT_EQ(solid(r, p), 9);
  EXPECT_NEAR(r.area, 84.0, 1e-3);
  for (int i = 0; i < r.count; ++i) {
    const int32_t* t = &r.tris[3 * i];
    const double cx = (p[2 * t[0]] + p[2 * t[1]] + p[2 * t[2]]) / 3;
    const double cy = (p[2 * t[0] + 1] + p[2 * t[1] + 1] + p[2 * t[2] + 1]) / 3;
    EXPECT_FALSE(cx > 3 && cx < 7 && cy > 3 && cy < 7) << "triangle " << i << " over the hole";
  }
}

int countitems(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

// The boundary gets a vertex level with a cut-in hole's leftmost point, on
// its left; open chains among the loops are left alone.
TEST(Triangulation, CutInsOpenAVertexOnTheBoundaryToTheLeft) {
  auto chain = [] {
    const float p[][4] = {{0, 0, 10, 0}, {10, 0, 10, 3}, {10, 3, 7, 3}, {7, 3, 3, 3}, {3, 3, 3, 7}, {3, 7, 7, 7},
                          {7, 7, 7, 3}, {7, 3, 10, 3}, {10, 3, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}};
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int i = 0; i < 11; ++i) {
      zlineitem* l = newlinexy(p[i][0], p[i][1], p[i][2], p[i][3]);
      l->typecode = (i == 2 || i == 7) ? 99 : 1;
      appenditemtail(l, &head, &tail);
    }
    return head;
  };
  zholesec* loops = nullptr;
  zholesec* open = nullptr;
  newloop(&loops);
  newloop(&open);
  loops->items = chain();
  loops->cls = 1;
  open->items = chain();
  open->cls = 3;
  loops->next = open;
  opencutinloops(loops);
  EXPECT_EQ(countitems(open->items), 11);
  ASSERT_EQ(countitems(loops->items), 12);
  const zitem* it = loops->items;
  for (int i = 0; i < 10; ++i) it = it->next;
  zcoord_tag s{}, e{};
  itemstartpt(it, &s);
  itemendpt(it, &e);
  EXPECT_NEAR(s.x, 0, 1e-5);
  EXPECT_NEAR(s.y, 10, 1e-5);
  EXPECT_NEAR(e.x, 0, 1e-5);
  EXPECT_NEAR(e.y, 3, 1e-5);
  // A second opening finds the vertex already there.
  opencutins(&loops->items);
  EXPECT_EQ(countitems(loops->items), 12);
  open->next = nullptr;
  loops->next = nullptr;
  deleteloop(&loops);
  deleteloop(&open);
  // The left side a half circle bulging out: the arc is split where the
  // level of the hole's leftmost point meets it, both halves on the circle.
  zitem* round = nullptr;
  zitem* tail = nullptr;
  const float p[][4] = {{0, 0, 10, 0}, {10, 0, 10, 3}, {10, 3, 7, 3}, {7, 3, 3, 3}, {3, 3, 3, 7},
                        {3, 7, 7, 7},  {7, 7, 7, 3}, {7, 3, 10, 3}, {10, 3, 10, 10}, {10, 10, 0, 10}};
  for (int i = 0; i < 10; ++i) {
    zlineitem* l = newlinexy(p[i][0], p[i][1], p[i][2], p[i][3]);
    l->typecode = (i == 2 || i == 7) ? 99 : 1;
    appenditemtail(l, &round, &tail);
  }
  zlineitem* arc = newlinexy(0, 10, 0, 0);
  arc->geom.radius = 5;
  arc->geom.centrex = 0;
  arc->geom.centrey = 5;
  arc->geom.sweep = 3.14159265f;
  calcitemlength(arc);
  zcoord_tag mid{};
  igetmidpt_impl(arc, &mid);
  ASSERT_LT(mid.x, -4.9f) << "the arc must bulge to the left";
  appenditemtail(arc, &round, &tail);
  opencutins(&round);
  ASSERT_EQ(countitems(round), 12);
  it = round;
  for (int i = 0; i < 10; ++i) it = it->next;
  itemendpt(it, &e);
  itemstartpt(it->next, &s);
  const float x = -std::sqrt(25.0f - 4.0f);
  EXPECT_NEAR(e.x, x, 1e-3);
  EXPECT_NEAR(e.y, 3, 1e-3);
  EXPECT_NEAR(s.x, x, 1e-3);
  EXPECT_NEAR(s.y, 3, 1e-3);
  EXPECT_NEAR(asline(it)->geom.radius, 5, 1e-3);
  EXPECT_NEAR(asline(it)->geom.length + asline(it->next)->geom.length, 3.14159265f * 5, 1e-2);
  idelitemlist_impl(&round);
}

// A 10 x 10 square standing on a corner with a 4 x 4 hole turned the same
// way, its right corner joined to the square's right corner by a cut-in:
// ten points, eight triangles.
std::vector<float> diamondwithhole() {
  const float h = 10.0f / std::sqrt(2.0f), a = 4.0f / std::sqrt(2.0f);
  return {0, -h, h, 0, a, 0, 0, -a, -a, 0, 0, a, a, 0, h, 0, 0, h, -h, 0};
}

TEST(Triangulation, ACutInFromACornerGivesEightTriangles) {
  const std::vector<float> p = diamondwithhole();
  const result r = split(p);
  EXPECT_EQ(r.count, 8);
  EXPECT_EQ(solid(r, p), 8);
  EXPECT_NEAR(r.area, 84.0, 1e-3);
  const float a = 4.0f / std::sqrt(2.0f);
  for (int i = 0; i < r.count; ++i) {
    const int32_t* t = &r.tris[3 * i];
    const double cx = (p[2 * t[0]] + p[2 * t[1]] + p[2 * t[2]]) / 3;
    const double cy = (p[2 * t[0] + 1] + p[2 * t[1] + 1] + p[2 * t[2] + 1]) / 3;
    EXPECT_GT(std::fabs(cx) + std::fabs(cy), a - 1e-4) << "triangle " << i << " over the hole";
  }
}

TEST(Triangulation, TenHolesAreAllBridged) {
  // More bridged holes than the old fixed room of n + 6 triangles held.
  std::vector<std::array<float, 3>> holes;
  for (int i = 0; i < 10; ++i) holes.push_back({static_cast<float>(10 + (i % 2) * 30), static_cast<float>(5 + 9 * i), 3});
  const std::vector<float> p = squarewithholes(100, holes);
  const result r = split(p);
  EXPECT_NEAR(r.area, 100.0 * 100.0 - 10 * 9.0, 1e-1);
  EXPECT_GE(r.count, static_cast<int>(p.size() / 2) - 2);
}

TEST(Triangulation, ModeTwoWithoutADiagonalGivesNone) {
  // Every vertex of this outline has a twin: mode 2 finds no start.
  const std::vector<float> p = {0, 0, 4, 0, 4, 4, 0, 0, 4, 0, 4, 4};
  EXPECT_EQ(split(p, 2).count, 0);
  // A plain square in mode 2 still splits.
  EXPECT_EQ(split({0, 0, 4, 0, 4, 4, 0, 4}, 2).count, 2);
}

TEST(Triangulation, BadInputFailsThroughTheRangeFault) {
  const float two[4] = {0, 0, 1, 1};
  int32_t n = -1;
  EXPECT_THROW(splitpa(two, 2, 0, &n), zrangefault);
  EXPECT_EQ(n, 0);
  const float bad[6] = {0, 0, NAN, 1, 2, 0};
  EXPECT_THROW(splitpa(bad, 3, 0, &n), zrangefault);
  EXPECT_THROW(splitpa(nullptr, 3, 0, &n), zrangefault);
  // Huge and repeated points give triangles, not a crash.
  const result huge = split({0, 0, 1e30f, 0, 1e30f, 1e30f, 0, 1e30f});
  EXPECT_EQ(huge.count, 2);
  const result repeated = split({0, 0, 0, 0, 0, 0, 5, 0, 5, 5});
  EXPECT_GE(repeated.count, 1);
  try {
    splitpa(two, 2, 0, &n);
  } catch (const zrangefault& f) {
    EXPECT_STREQ(f.tag(), "splitpa");
    EXPECT_EQ(f.code(), 0xE0000001u);
  }
}

// Star outlines with square holes cut in from the left, of fixed seeds:
// every triangulation covers the area between outline and holes.
TEST(Triangulation, RandomPolygonsWithHolesCoverTheirArea) {
  std::mt19937 rng(83);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int round = 0; round < 40; ++round) {
    const int spikes = 5 + static_cast<int>(u(rng) * 40);
    const int nholes = static_cast<int>(u(rng) * 3);
    std::vector<std::array<float, 3>> holes;
    for (int h = 0; h < nholes; ++h) holes.push_back({40.0f + 4 * h, 20.0f + 20 * h, 2.0f});
    // A square boundary whose bottom edge is a saw of spikes.
    std::vector<float> p;
    for (int i = 0; i <= spikes; ++i) {
      p.push_back(100.0f * i / spikes);
      p.push_back(i % 2 == 1 ? 5.0f + 10.0f * u(rng) : 0.0f);
    }
    std::vector<float> rest = squarewithholes(100, holes);
    // The square's first two corners dropped: the saw replaces its bottom.
    p.insert(p.end(), rest.begin() + 4, rest.end());
    double expect = 0.0;
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      expect += p[2 * i] * p[2 * j + 1] - p[2 * j] * p[2 * i + 1];
    }
    expect /= 2.0;
    const result r = split(p);
    EXPECT_NEAR(r.area, expect, 1e-2 * expect) << "round " << round;
  }
}

// ---- point tree

TEST(PointTree, FindsWithinTheToleranceAndAddsWhatIsNew) {
  float pts[16] = {0, 0, 10, 10};
  zpointtree t;
  initpointtree(pts, 2, 8, &t);
  const float near[2] = {0.004f, 0.004f}, off[2] = {0.005f, 0.0f};
  EXPECT_EQ(lookuppoint(&t, near), 0);
  EXPECT_EQ(lookuppoint(&t, off), -1);
  EXPECT_EQ(weldpoint(&t, off), 2);
  EXPECT_EQ(t.npoints, 3);
  // Inside the leaf of point 0 too: both are there, the older found first.
  EXPECT_EQ(lookuppoint(&t, near), 0);
  t.match1 = t.match2 = -1;
  t.findall = 1;
  findpoint(&t, t.root, near);
  EXPECT_EQ(t.match1, 0);
  EXPECT_EQ(t.match2, 2);
  // A third match found later takes the second place.
  const float nearer[2] = {0.002f, 0.002f};
  addcoord(&t, t.root, nearer);
  t.match1 = t.match2 = -1;
  findpoint(&t, t.root, near);
  EXPECT_EQ(t.match1, 0);
  EXPECT_EQ(t.match2, 3);
  freepointtree(&t);
}

TEST(PointTree, ShapesOfTheBuildAndAFarPointAtTheRoot) {
  float one[8] = {1, 1};
  zpointtree t;
  initpointtree(one, 1, 4, &t);
  EXPECT_EQ(t.nnodes, 1);
  EXPECT_EQ(t.nodes[t.root].point, 0);
  freepointtree(&t);
  float three[12] = {0, 0, 1, 0, 2, 0};
  initpointtree(three, 3, 6, &t);
  const zpointnode& root = t.nodes[t.root];
  EXPECT_EQ(root.count, 3);
  EXPECT_EQ(t.nodes[root.left].point, 0);
  EXPECT_EQ(t.nodes[root.right].point, -1);
  EXPECT_EQ(t.nodes[root.right].count, 2);
  const int32_t oldroot = t.root, oldnodes = t.nnodes;
  const float far[2] = {1000, 1000};
  addcoord(&t, t.root, far);
  EXPECT_EQ(t.root, oldroot);
  EXPECT_EQ(t.nodes[t.root].count, 4);
  EXPECT_EQ(t.nodes[t.root].left, oldnodes);  // the old root moved to a new node
  EXPECT_EQ(t.nodes[t.nodes[t.root].right].point, 3);
  EXPECT_EQ(lookuppoint(&t, far), 3);
  freepointtree(&t);
}

TEST(PointTree, AFullNodeArrayIsARangeFault) {
  float pts[4] = {0, 0, 5, 5};
  zpointtree t;
  initpointtree(pts, 1, 1, &t);
  const float p[2] = {5, 5};
  try {
    addcoord(&t, t.root, p);
    ADD_FAILURE() << "no fault";
  } catch (const zrangefault& f) {
    EXPECT_STREQ(f.tag(), "addcoordn");
  }
  const float nan[2] = {NAN, 0};
  EXPECT_THROW(addcoord(&t, t.root, nan), zrangefault);
  freepointtree(&t);
}

TEST(PointTree, RandomWeldingKeepsOnePointPerPlace) {
  std::mt19937 rng(83);
  std::uniform_int_distribution<int> cell(0, 99);
  std::uniform_real_distribution<float> jitter(-0.002f, 0.002f);
  std::vector<float> pts(2 * 20000);
  pts[0] = 0;
  pts[1] = 0;
  zpointtree t;
  initpointtree(pts.data(), 1, 10000, &t);
  std::vector<int32_t> seen(100 * 100, -1);
  seen[0] = 0;
  for (int i = 0; i < 5000; ++i) {
    const int cx = cell(rng), cy = cell(rng);
    const float p[2] = {cx + jitter(rng), cy + jitter(rng)};
    const int32_t k = weldpoint(&t, p);
    int32_t& s = seen[cy * 100 + cx];
    if (s < 0) s = k;
    EXPECT_EQ(k, s);
  }
  int distinct = 0;
  for (int32_t s : seen) distinct += s >= 0 ? 1 : 0;
  EXPECT_EQ(t.npoints, distinct);
  freepointtree(&t);
}

}  // namespace

namespace {

// Outlines of fixed seeds with holes, repeated and far points run through
// triangulation, welding and the face meshes: a failure is a range fault or
// an empty result, never a crash, and the pools return to their counts.
class RandomFaces : public FoldDocTest {};

TEST_F(RandomFaces, TriangulationWeldingAndMeshesSurviveRandomOutlines) {
  std::mt19937 rng(1983);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const int32_t faces = livefoldfaces(), designs = livefolddesigns();
  const int32_t meshes = facemeshesonfree();
  for (int round = 0; round < 60; ++round) {
    const int n = 3 + static_cast<int>(u(rng) * 60);
    std::vector<float> p;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * 3.14159265 * i / n;
      const double r = 5 + 5 * u(rng);
      float x = static_cast<float>(r * std::cos(a)), y = static_cast<float>(r * std::sin(a));
      if (u(rng) < 0.05f && i > 0) {
        x = p[p.size() - 2];
        y = p.back();
      }
      if (u(rng) < 0.01f) x = 1e30f;
      p.push_back(x);
      p.push_back(y);
    }
    try {
      int32_t nt = 0;
      int32_t* t = splitpa(p.data(), n, static_cast<int32_t>(round % 3), &nt);
      for (int i = 0; i < 3 * nt; ++i) EXPECT_TRUE(t[i] >= 0 && t[i] < n);
      std::free(t);
    } catch (const zrangefault&) {
    }
    std::vector<float> pts(4 * static_cast<size_t>(n) + 4);
    pts[0] = p[0];
    pts[1] = p[1];
    zpointtree tree;
    initpointtree(pts.data(), 1, 2 * n + 2, &tree);
    try {
      for (int i = 0; i < n; ++i) weldpoint(&tree, &p[2 * i]);
    } catch (const zrangefault&) {
    }
    freepointtree(&tree);
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      appenditemtail(newlinexy(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1]), &head, &tail);
    }
    zfolddesign* d = design({head});
    d->reals3[1] = u(rng) < 0.5f ? 0.5f : 0.0f;
    try {
      makeref(doc_, d, d->facelist, 1);
    } catch (const zrangefault&) {
    }
    releasemasterdisplay(doc_, d);
    state()->designlist = nullptr;
    zfolddesign* list = d;
    freedesignlist(&list, 0);
  }
  EXPECT_EQ(livefoldfaces(), faces);
  EXPECT_EQ(livefolddesigns(), designs);
  EXPECT_GE(facemeshesonfree(), meshes);
}

}  // namespace
