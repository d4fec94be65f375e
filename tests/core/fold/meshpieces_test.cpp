// Inner-loop regions trimmed against mesh groups; strip pieces joined
// along a fold line.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/edgefolds.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/meshgroups.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "meshfixture.h"

namespace {

using MeshPieces = FoldDocTest;

zitemlistnode* group(zitem* items, int kind) {
  zitemlistnode* n = alloclistnode();
  n->items = items;
  n->value = kind;
  return n;
}

float area(const zitemlistnode* g) { return std::fabs(calcchainarea(g->items)); }

TEST_F(MeshPieces, SmallTrianglesCutTheGroupLargerRegionsAreCut) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10)});  // edge width 0.445
  // A triangle of area 0.18 (below 0.445 squared) overlapping a group's
  // corner: it is cut out of the group when that takes over 1 %.
  struct {
    float groupside;
    bool cut;
  } cases[] = {{1.0f, true}, {10.0f, false}};
  for (const auto& c : cases) {
    zitemlistnode* loops = group(foldtest::outline({{-0.1f, -0.1f}, {0.5f, -0.1f}, {-0.1f, 0.5f}}), 0);
    zitemlistnode* chain = group(foldtest::square(0, 0, c.groupside), 0);
    const float before = area(chain);
    trimloopgroups(&loops, d, chain);
    ASSERT_NE(loops, nullptr);
    if (c.cut) {
      EXPECT_NEAR(area(chain), before - 0.08f, 1e-3f);
    } else {
      EXPECT_FLOAT_EQ(area(chain), before);
    }
    freelistchain(&loops);
    freelistchain(&chain);
  }
  // A larger region across the group's edge keeps what lies outside it; one
  // the group covers wholly without crossing stays as it is.
  zitemlistnode* loops = group(foldtest::square(8, 2, 4), 0);
  zitemlistnode* inside = group(foldtest::square(2, 2, 2), 0);
  loops->next = inside;
  zitemlistnode* chain = group(foldtest::square(0, 0, 10), 0);
  trimloopgroups(&loops, d, chain);
  ASSERT_NE(loops, nullptr);
  EXPECT_NEAR(area(loops), 8.0f, 1e-3f);
  for (const zitem* it = loops->items; it != nullptr; it = it->next) EXPECT_EQ(itemrule(it), 14);
  ASSERT_EQ(loops->next, inside);
  EXPECT_NEAR(area(inside), 4.0f, 1e-4f);
  EXPECT_NEAR(area(chain), 100.0f, 1e-3f);
  freelistchain(&loops);
  freelistchain(&chain);
}

// A round inner loop made of arcs that crosses a group's edge keeps only
// what lies outside the group.
TEST_F(MeshPieces, ArcLoopAcrossAGroupIsTrimmed) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10)});
  auto half = [](float sx, float sy, float ex, float ey) {
    zlineitem* a = newlinexy(sx, sy, ex, ey);
    a->geom.radius = 2;
    a->geom.centrex = 10;
    a->geom.centrey = 5;
    a->geom.sweep = 3.14159265f;
    a->geom.length = 2 * 3.14159265f;
    a->typecode = 1;
    return a;
  };
  zlineitem* top = half(12, 5, 8, 5);
  top->next = half(8, 5, 12, 5);
  zitemlistnode* loops = group(top, 0);
  zitemlistnode* chain = group(foldtest::square(0, 0, 10), 0);
  const float before = area(loops);
  ASSERT_NEAR(before, 4 * 3.14159265f, 0.05f);
  trimloopgroups(&loops, d, chain);
  ASSERT_NE(loops, nullptr);
  EXPECT_NEAR(area(loops), before / 2, 0.1f);
  EXPECT_NEAR(area(chain), 100.0f, 1e-3f);
  freelistchain(&loops);
  freelistchain(&chain);
}

TEST_F(MeshPieces, PiecesInARowAlongAFoldJoin) {
  // Two quads along a crease from (0, 0) to (10, 0), meeting at x = 5, and
  // a region group between them in the chain.
  auto quad = [](float x0, float x1) {
    return meshtest::coded({{x0, 0}, {x1, 0}, {x1, 1}, {x0, 1}}, {2, 1, 1, 1});
  };
  zitemlistnode* chain = group(quad(0, 5), 3);
  chain->next = group(foldtest::square(0, 5, 5), 0);
  chain->next->next = group(quad(5, 10), 4);
  zfolddata data;
  data.line = straightline({0, 0}, {10, 0}, 2);
  joinfoldpieces(&data, 1, &chain);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->value, 0);  // the region stays, the pieces go to the end
  ASSERT_NE(chain->next, nullptr);
  EXPECT_EQ(chain->next->next, nullptr);
  const zitemlistnode* joined = chain->next;
  EXPECT_EQ(countlist(joined->items), 5);
  EXPECT_NEAR(area(joined), 10.0f, 1e-4f);
  int folds = 0;
  for (const zitem* it = joined->items; it != nullptr; it = it->next)
    if (itemrule(it) == 2) {
      ++folds;
      EXPECT_NEAR(itemlength(it), 10.0f, 1e-4f);
    }
  EXPECT_EQ(folds, 1);
  idelitemlist_impl(&data.line);
  freelistchain(&chain);
}

}  // namespace

namespace {

// A strip along a fold item from (0, 0) to (10, 0): the run, five end-side
// pieces, the inset, five start-side pieces.
zitem* strip(int code) {
  return meshtest::coded({{0, 0}, {10, 0}, {10, 0.2f}, {10, 0.4f}, {10, 0.6f}, {10, 0.8f}, {10, 1}, {0, 1},
                          {0, 0.8f}, {0, 0.6f}, {0, 0.4f}, {0, 0.2f}},
                         {code, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14});
}

TEST_F(MeshPieces, BendStripsSplitIntoQuads) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10)});
  for (const int code : {2, 4}) {
    zitemlistnode* chain = group(strip(code), 2);
    chain->next = group(foldtest::square(0, 1, 10), 0);
    splitbendstripregions(d, chain);
    std::vector<int> kinds;
    float total = 0;
    const zitemlistnode* g = chain;
    for (; g != nullptr && g->value != 0; g = g->next) {
      kinds.push_back(g->value * 10 + countlist(g->items));
      total += area(g);
    }
    // A narrow bend leaves the second gap open.
    EXPECT_EQ(kinds, code == 2 ? (std::vector<int>{44, 34, 34, 34, 34}) : (std::vector<int>{44, 34, 34, 34}));
    EXPECT_NEAR(total, code == 2 ? 10 : 8, 1e-4) << code;
    EXPECT_EQ(itemrule(chain->items), code);
    ASSERT_NE(g, nullptr);  // the plain region stays last
    freelistchain(&chain);
  }
}

// With only open chains among the loops nothing is cut, yet the regions
// are smoothed and the empty ones dropped.
TEST_F(MeshPieces, BendRegionsAreSmoothedWithoutClosedLoops) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10)});
  zitemlistnode* chain = group(meshtest::coded({{0, 0}, {0.2f, 0}, {10, 0}, {10, 10}, {0, 10}}, {1, 1, 1, 1, 1}), 0);
  chain->next = group(nullptr, 0);
  zholesec* open = allocholesec();
  open->items = foldtest::outline({{2, 2}, {4, 2}, {4, 4}});
  open->cls = 3;
  cutbendregions(d, open, 1.0f, &chain);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(countlist(chain->items), 4);
  EXPECT_EQ(chain->next, nullptr);
  releaseholeseclist(&open);
  freelistchain(&chain);
}

// A strip vertex on a marker item of the outline splits it in the edge-fold
// pass; the mesh's own split at group vertices leaves marker items whole.
TEST_F(MeshPieces, GroupVerticesSplitMarkerItemsOnlyInTheEdgeFoldPass) {
  for (const bool markers : {false, true}) {
    zitem* outline = meshtest::coded({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {99, 1, 1, 1});
    zitemlistnode* chain = group(meshtest::coded({{4, 0}, {4, 2}, {6, 2}}, {14, 14, 14}), 2);
    const int splits = markers ? splitlistatgroupvertices(chain, outline) : splitoutlineatgroupvertices(chain, outline);
    EXPECT_EQ(splits, markers ? 1 : 0);
    EXPECT_EQ(countlist(outline), markers ? 5 : 4);
    idelitemlist_impl(&outline);
    freelistchain(&chain);
  }
}

TEST_F(MeshPieces, LoopsCutTheQuadsOfBendStrips) {
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 10)});
  zitemlistnode* chain = group(strip(2), 2);
  // One hole bites into the strip's middle, one covers a far corner.
  zholesec* bite = allocholesec();
  bite->items = foldtest::outline({{4, -1}, {4, 0.5f}, {6, 0.5f}, {6, -1}});
  zholesec* cover = allocholesec();
  cover->items = foldtest::outline({{-1, 0.75f}, {-1, 2}, {11, 2}, {11, 0.75f}});
  bite->next = cover;
  cutbendregions(d, bite, 1.0f, &chain);
  int n = 0;
  float total = 0;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next, ++n) total += area(g);
  // The bite cuts the first two quads in two and notches the third; the
  // fourth keeps its part below the cover and the last goes.
  EXPECT_EQ(n, 6);
  EXPECT_NEAR(total, 1.6f + 1.6f + 1.8f + 1.5f, 1e-3);
  EXPECT_EQ(chain->value, 3);  // the first quad lost its middle
  // Each loop carries a vertex wherever it crossed a quad's outline, and
  // still runs as one closed ring.
  auto vertexat = [](const zitem* list, float x, float y) {
    for (const zitem* it = list; it != nullptr; it = it->next)
      if (std::fabs(itemstart(it).x - x) < 0.005f && std::fabs(itemstart(it).y - y) < 0.005f) return true;
    return false;
  };
  for (const float x : {4.0f, 6.0f})
    for (const float y : {0.0f, 0.2f, 0.4f}) EXPECT_TRUE(vertexat(bite->items, x, y)) << x << " " << y;
  EXPECT_EQ(countlist(bite->items), 10);
  EXPECT_TRUE(vertexat(cover->items, 0, 0.75f));
  EXPECT_TRUE(vertexat(cover->items, 10, 0.75f));
  EXPECT_EQ(countlist(cover->items), 6);
  for (const zholesec* l : {bite, cover})
    for (const zitem* it = l->items; it != nullptr; it = it->next) {
      const zitem* next = it->next != nullptr ? it->next : l->items;
      EXPECT_LT(std::fabs(itemend(it).x - itemstart(next).x) + std::fabs(itemend(it).y - itemstart(next).y), 0.005f);
    }
  releaseholeseclist(&bite);
  freelistchain(&chain);
}

}  // namespace
