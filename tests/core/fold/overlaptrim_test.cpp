// A cut-out loop trimmed by one it came to overlap: kept whole when the cut
// barely bites or would eat most of it, else replaced by what is left.
#include "core/fold/overlaptrim.h"

#include <cmath>

#include "core/fold/extralines.h"
#include "core/mfg/loops.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

using foldtest::outline;

// Trims one rectangular loop by another with trimoverlapbyloop and checks which loops are
// replaced. The function returns true only when it has put new items into the first loop; the
// second is read and stays as it was. A loop may hold a bare item chain or items that belong to a
// tree, and both forms are tried.
zholesec* rectloop(float x0, float y0, float x1, float y1) {
  zholesec* h = nullptr;
  newloop(&h);
  h->items = outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  return h;
}

float area(const zholesec* h) { return std::fabs(calcchainarea(h->items)); }

class OverlapTrim : public FoldDocTest {};

TEST_F(OverlapTrim, KeepsOrReplacesTheLoop) {
  // The loop covers 0 to 40 by 0 to 10. A cutter from x = 32 leaves 32 x 10 = 320 and is applied;
  // one from x = 5 would leave only 50 of 400, so the loop is kept whole.
  struct Case {
    const char* what;
    float other[4];
    bool trimmed;
    float area;  // of the loop afterwards (of 40 x 10 = 400)
  } cases[] = {
      {"a fifth cut off the end", {32, -5, 60, 15}, true, 320},
      {"apart", {50, 0, 60, 10}, false, 400},
      {"a sliver of 0.001", {39.999f, -5, 60, 15}, false, 400},
      {"most of it gone", {5, -5, 60, 15}, false, 400},
      {"wholly covered", {-5, -5, 60, 15}, false, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zholesec* loop = rectloop(0, 0, 40, 10);
    zholesec* other = rectloop(c.other[0], c.other[1], c.other[2], c.other[3]);
    const zitem* before = loop->items;
    EXPECT_EQ(trimoverlapbyloop(doc_, loop, other), c.trimmed);
    EXPECT_NEAR(area(loop), c.area, 0.05f);
    if (!c.trimmed) {
      // A refused trim must leave the very same chain in place, not an equal copy.
      EXPECT_EQ(loop->items, before);
    }
    EXPECT_NEAR(area(other), (c.other[2] - c.other[0]) * (c.other[3] - c.other[1]), 0.05f);
    CleanUpHoleSecStruct_impl(&loop);
    CleanUpHoleSecStruct_impl(&other);
  }
}

TEST_F(OverlapTrim, LoopWithTreeGetsANewTree) {
  zholesec* loop = rectloop(0, 0, 40, 10);
  treeadditems(doc_, loop->items, 0, &loop->tree);
  // Once the tree holds the items, the loop takes its chain from the tree, so items and tree
  // describe the same lines.
  loop->items = gettreeitems(loop->tree, nullptr);
  zholesec* other = rectloop(30, -5, 60, 15);
  ASSERT_TRUE(trimoverlapbyloop(doc_, loop, other));
  ASSERT_NE(loop->tree, nullptr);
  EXPECT_NEAR(area(loop), 300.0f, 0.05f);
  // The extent shrinks from 40 to 30 along with the area, which shows that the tree follows the
  // trimmed outline.
  EXPECT_NEAR(loop->tree->extent.xmax, 30.0f, 0.01f);
  EXPECT_FALSE(trimoverlapbyloop(doc_, loop, nullptr));
  CleanUpHoleSecStruct_impl(&loop);
  CleanUpHoleSecStruct_impl(&other);
}

}  // namespace
