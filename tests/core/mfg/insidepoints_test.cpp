// Points inside loops, the bounded crossing table, rectangle chains, and
// the loops of section trees merged and subtracted.
#include "core/mfg/insidepoints.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/lang/message.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/treemoves.h"
#include "core/model/sectiontree.h"
#include "tests/core/mfg/loopfixtures.h"

namespace {

using loopfix::join;
using loopfix::square;
using loopfix::treeof;

TEST(InsidePoint, RingWithAHole) {
  zitemtree* tree = treeof(join(square(0, 0, 10), square(3, 3, 4, false)));
  zcoord_tag p{};
  findinsidepoint(tree, &p);
  EXPECT_NEAR(p.x, 5.0f, 1e-4);
  EXPECT_NEAR(p.y, 1.5f, 1e-4);
  EXPECT_EQ(pointinloop(&p, tree, 0.005f), 1);
  ideletetree_impl(&tree);

  // A closed chain: the point lies inside and away from it.
  zitem* chain = makerectitems(0, 0, 20, 2, 1);
  zcoord_tag q{};
  findinsidepointchain(chain, &q);
  EXPECT_GT(q.x, 0.02f);
  EXPECT_LT(q.x, 19.98f);
  EXPECT_GT(q.y, 0.02f);
  EXPECT_LT(q.y, 1.98f);
  idelitemlist_impl(&chain);
  EXPECT_TRUE(msgok());
}

TEST(InsidePoint, SquareAndTheChoiceTowardsTheTopRight) {
  zitemtree* tree = treeof(square(0, 0, 10));
  zcoord_tag p{};
  findinsidepoint(tree, &p);
  EXPECT_NEAR(p.x, 5.0f, 1e-4);
  EXPECT_NEAR(p.y, 5.0f, 1e-4);
  ideletetree_impl(&tree);

  // On the ring the 0.7 choice starts at (7, 7): the horizontal probe spans
  // x 0..10, so the test line stands at 7 + 0.7 * (-7 + 3) and its lowest
  // midpoint (in the ring below the hole) is taken.
  tree = treeof(join(square(0, 0, 10), square(3, 3, 4, false)));
  findinsidepointex(tree, true, &p);
  EXPECT_NEAR(p.x, 4.2f, 1e-3);
  EXPECT_NEAR(p.y, 1.5f, 1e-3);
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

TEST(InsidePoint, ChainPointTooNearTheChainIsProbedAcross) {
  // A thin slot from the top ends just beside the first point found (5, 5).
  const float pts[][2] = {{0, 0},        {10, 0},       {10, 10}, {5.03f, 10}, {5.03f, 4.995f},
                          {5.01f, 4.995f}, {5.01f, 10}, {0, 10}};
  zitem* chain = nullptr;
  for (int k = 0; k < 8; ++k) {
    const int n = (k + 1) % 8;
    chain = join(chain, loopfix::line(pts[k][0], pts[k][1], pts[n][0], pts[n][1]));
  }
  zcoord_tag p{};
  findinsidepointchain(chain, &p);
  // Probed along the other axis: the middle of the left part at y 5.
  EXPECT_NEAR(p.x, 2.505f, 1e-3);
  EXPECT_NEAR(p.y, 5.0f, 1e-3);
  idelitemlist_impl(&chain);
  EXPECT_TRUE(msgok());
}

TEST(InsidePoint, FullCrossingTableKeepsItsLowestValues) {
  zcrossingtable t{};
  for (int k = 0; k < kCrossingTableSize; ++k) addcrossing(&t, static_cast<float>(k));
  ASSERT_EQ(t.count, kCrossingTableSize);
  addcrossing(&t, 100.0f);  // above them all: no room
  EXPECT_FLOAT_EQ(t.values[kCrossingTableSize - 1], 47.0f);
  addcrossing(&t, -1.0f);  // the highest goes
  EXPECT_EQ(t.count, kCrossingTableSize);
  EXPECT_FLOAT_EQ(t.values[0], -1.0f);
  EXPECT_FLOAT_EQ(t.values[kCrossingTableSize - 1], 46.0f);
  addcrossing(&t, 10.003f);  // within 0.005 of a value: not entered
  EXPECT_FLOAT_EQ(t.values[11], 10.0f);
  EXPECT_FLOAT_EQ(t.values[12], 11.0f);
}

TEST(Rectangles, ChainsAndBorderItems) {
  const zsize_tag e{0, 10, 0, 5};
  zitem* r = makesizerect(&e, 14);
  EXPECT_NEAR(calcchainarea(r), 50.0f, 1e-4);
  float lengths[4];
  int n = 0;
  for (const zitem* it = r; it != nullptr && n < 4; it = it->next) lengths[n++] = asline(it)->geom.length;
  ASSERT_EQ(n, 4);
  EXPECT_FLOAT_EQ(lengths[0], 10.0f);
  EXPECT_FLOAT_EQ(lengths[1], 5.0f);
  EXPECT_FLOAT_EQ(lengths[2], 10.0f);
  EXPECT_FLOAT_EQ(lengths[3], 5.0f);
  // The border of the list's extent goes, the small square inside stays.
  r = join(r, square(2, 1, 2));
  removeborderitems(&r);
  EXPECT_EQ(countlist(r), 4);
  EXPECT_NEAR(calcchainarea(r), 4.0f, 1e-4);
  idelitemlist_impl(&r);
}

}  // namespace

namespace {

// The items of every leaf below the node.
std::vector<zitem*> leafitems(zitemtree* n) {
  std::vector<zitem*> out;
  std::vector<zitemtree*> stack{n};
  while (!stack.empty()) {
    zitemtree* t = stack.back();
    stack.pop_back();
    if (t == nullptr) continue;
    if (t->kind == TREE_LEAF) {
      if (t->item != nullptr) out.push_back(t->item);
    } else {
      stack.push_back(t->right);
      stack.push_back(t->left);
    }
  }
  return out;
}

float areaof(zitemtree* n) {
  // Signed areas of the loops stored below the node, summed.
  float total = 0.0f;
  zitem* items = nullptr;
  zitem* tail = nullptr;
  for (zitem* it : leafitems(n)) {
    if (it->type != ITEM_LINE) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    if (items == nullptr) items = c;
    else tail->next = c;
    tail = c;
  }
  for (zholesec* r = listtoloops(items); r != nullptr;) {
    total += calcchainarea(r->items);
    zholesec* next = r->next;
    r->next = nullptr;
    deleteloop(&r);
    r = next;
  }
  return total;
}

zitemtree* section(zitem* items) {
  zitemtree* s = newnamedtreenode("T");
  zitemtree* t = treeof(items);
  ijointree_impl(t, s);
  return s;
}

TEST(SectionLoops, MergeAndSubtract) {
  // Two overlapping squares merged: one outline of the union.
  zitemtree* q = section(square(0, 0, 10));
  mergeitemtrees(0.005f, section(square(5, 5, 10)), q);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(areaof(q), 175.0f, 0.05f);
  ideletetree_impl(&q);

  // A corner taken out of a square: no edge of the helper rectangle stays.
  q = section(square(0, 0, 10));
  subtractitemtree(0.005f, section(square(5, 5, 10)), q);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(std::fabs(areaof(q)), 75.0f, 0.05f);
  for (zitem* it : leafitems(q)) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    EXPECT_TRUE(g.startx >= -0.01f && g.startx <= 10.01f && g.starty >= -0.01f && g.starty <= 10.01f);
  }
  ideletetree_impl(&q);

  // Nothing to take out: p goes and q stays as it was.
  q = section(square(0, 0, 10));
  zitemtree* empty = newnamedtreenode("E");
  subtractitemtree(0.005f, empty, q);
  EXPECT_EQ(leafitems(q).size(), 4u);
  EXPECT_NEAR(areaof(q), 100.0f, 0.05f);
  ideletetree_impl(&q);
}

TEST(SectionLoops, MovedContentLeavesTheSourceEmpty) {
  zitemtree* from = section(square(0, 0, 10));
  zitemtree* to = section(square(50, 50, 2));
  moveitemtree(from, to);
  EXPECT_EQ(leafitems(to).size(), 4u);
  EXPECT_NEAR(to->extent.xmax, 10.0f, 1e-4);
  EXPECT_TRUE(leafitems(from).empty());
  EXPECT_GE(from->extent.xmin, 1e10f);
  EXPECT_LE(from->extent.xmax, -1e10f);
  ideletetree_impl(&from);
  ideletetree_impl(&to);
}

}  // namespace
