// Inner-loop regions trimmed against mesh groups; strip pieces joined
// along a fold line.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/edgefolds.h"
#include "core/fold/meshgroups.h"
#include "core/geom/itemends.h"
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
