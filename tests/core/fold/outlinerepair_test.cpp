// Face outlines joined across a common edge and repaired: spikes,
// out-and-back pairs, slits and retraced items.
#include "core/fold/outlinerepair.h"
#include "core/fold/chaincleanup.h"
#include "core/fold/editservices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

zitem* path(std::initializer_list<zcoord_tag> pts, bool closed = true) {
  std::vector<zcoord_tag> p(pts);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const size_t n = closed ? p.size() : p.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    const zcoord_tag a = p[i], b = p[(i + 1) % p.size()];
    zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->typecode = 1;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

TEST(OutlineJoin, RectanglesSharingAnEdgeBecomeOne) {
  zitem* a = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zitem* b = path({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  zsize_tag ea{}, eb{};
  ASSERT_TRUE(joinfaceoutlines(&a, &ea, &b, &eb, 1, 0.0f));
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(count(b), 6);
  EXPECT_NEAR(std::fabs(calcchainarea(b)), 200.0f, 1e-3f);
  EXPECT_FLOAT_EQ(eb.xmin, 0.0f);
  EXPECT_FLOAT_EQ(eb.xmax, 20.0f);
  EXPECT_FLOAT_EQ(ea.xmax, 20.0f);
  // The joined outline runs end to start all round.
  for (const zitem* i = b; i != nullptr; i = i->next) {
    const zitem* n = i->next != nullptr ? i->next : b;
    EXPECT_FLOAT_EQ(asline(i)->geom.endx, asline(n)->geom.startx);
    EXPECT_FLOAT_EQ(asline(i)->geom.endy, asline(n)->geom.starty);
  }
  idelitemlist_impl(&b);

  // Apart: nothing joins and both stay.
  a = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  b = path({{30, 0}, {40, 0}, {40, 10}, {30, 10}});
  EXPECT_FALSE(joinfaceoutlines(&a, &ea, &b, &eb, 1, 0.0f));
  EXPECT_EQ(count(a), 4);
  EXPECT_EQ(count(b), 4);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

TEST(OutlineJoin, ACommonEdgeOfSeveralItemsJoinsToo) {
  // The shared edge x = 10 is drawn as two items in both outlines.
  zitem* a = path({{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}});
  zitem* b = path({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 5}});
  zsize_tag ea{}, eb{};
  ASSERT_TRUE(joinfaceoutlines(&a, &ea, &b, &eb, 1, 0.0f));
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(count(b), 6);
  EXPECT_NEAR(std::fabs(calcchainarea(b)), 200.0f, 1e-3f);
  for (const zitem* i = b; i != nullptr; i = i->next) {
    const zitem* n = i->next != nullptr ? i->next : b;
    EXPECT_FLOAT_EQ(asline(i)->geom.endx, asline(n)->geom.startx);
    EXPECT_FLOAT_EQ(asline(i)->geom.endy, asline(n)->geom.starty);
    EXPECT_FALSE(asline(i)->geom.startx == 10.0f && asline(i)->geom.endx == 10.0f);
  }
  idelitemlist_impl(&b);
}

TEST(OutlineRepair, SegmentDistanceBeyondTheEndIsToTheEnd) {
  zcoord_tag q{};
  EXPECT_FLOAT_EQ(segmentdistance2d({0, 0}, {10, 0}, {13, 4}, &q), 5.0f);
  EXPECT_FLOAT_EQ(q.x, 10.0f);
  EXPECT_FLOAT_EQ(segmentdistance2d({0, 0}, {10, 0}, {4, 3}, &q), 3.0f);
  EXPECT_FLOAT_EQ(q.x, 4.0f);
  EXPECT_FLOAT_EQ(segmentdistance2d({0, 0}, {0, 0}, {3, 4}, &q), 5.0f);
}

TEST(OutlineRepair, ShortOutAndBackPairsGoOnlyFromFiveItems) {
  // A 0.5 spike out of the bottom edge of a board 2 thick.
  zitem* big = path({{0, 0}, {5, 0}, {5, -0.5f}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
  mergeshortpairs(2.0f, &big);
  int spikes = 0;
  for (const zitem* i = big; i != nullptr; i = i->next)
    if (asline(i)->geom.starty < -0.1f || asline(i)->geom.endy < -0.1f) ++spikes;
  EXPECT_EQ(spikes, 0);
  EXPECT_EQ(count(big), 6);
  idelitemlist_impl(&big);
  zitem* small = path({{0, 0}, {5, 0}, {5, -0.5f}, {5, 0}}, false);
  mergeshortpairs(2.0f, &small);
  EXPECT_EQ(count(small), 3);
  idelitemlist_impl(&small);
}

TEST(OutlineRepair, SpikesAreRemovedFromLoops) {
  zholesec loop{};
  // Along the bottom a thin spike goes out to 6,0.01 and comes back.
  loop.items = path({{0, 0}, {6, 0}, {1, 0.01f}, {10, 0}, {10, 10}, {0, 10}});
  const int before = count(loop.items);
  removespikes(&loop);
  EXPECT_LT(count(loop.items), before);
  idelitemlist_impl(&loop.items);
}

TEST(OutlineRepair, SlitsSplitALoopOnlyWhenLong) {
  for (const float length : {20.0f, 9.0f}) {
    zholesec* loop = nullptr;
    newloop(&loop);
    // A slit from the top edge down into the outline and back.
    loop->items = path({{0, 0}, {40, 0}, {40, 30}, {21, 30}, {21, 30 - length}, {20, 30 - length}, {20, 30},
                        {0, 30}});
    splitslits(loop);
    if (length > 10.0f) {
      ASSERT_NE(loop->next, nullptr);
      EXPECT_EQ(loop->next->next, nullptr);
    } else {
      EXPECT_EQ(loop->next, nullptr);
      EXPECT_EQ(count(loop->items), 8);
    }
    deletelooplist(&loop);
  }
}

TEST(OutlineRepair, RetracedHorizontalItemsAreMarked) {
  // 20,0 -> 10,0 runs left and is retraced by 10,0 -> 20,0.
  zitem* chain = path({{0, 0}, {20, 0}, {10, 0}, {20, 0}, {20, 5}}, false);
  markretraces(chain);
  int marked = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (asline(i)->typecode == 99) ++marked;
  EXPECT_EQ(marked, 2);
  idelitemlist_impl(&chain);
}

TEST(OutlineRepair, MeanWidthOfARectangle) {
  zitem* r = path({{0, 0}, {10, 0}, {10, 2}, {0, 2}});
  EXPECT_NEAR(meanwidth(r), 2.0f * 20.0f / 24.0f, 1e-5f);
  idelitemlist_impl(&r);
}

TEST(OutlineRepair, SliversOnStoredEdgesGoAndSpikesAreCutBack) {
  for (const float y : {50.0f, 80.0f}) {
    zitem* list = path({{0, 0}, {20, 0}, {20, 100}, {0, 100}});
    zitem* tail = list;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = path({{0, y}, {10, y}, {10, y + 0.02f}, {0, y + 0.02f}});
    zitem* edges = path({{0, 50}, {10, 50}}, false);
    cleanoutlinechains(edges, 2.0f, &list);
    EXPECT_EQ(count(list), y == 50.0f ? 4 : 8) << y;
    idelitemlist_impl(&list);
    idelitemlist_impl(&edges);
  }
  zitem* spike = path({{0, 0}, {1, 0}, {0.01f, 0}, {0.01f, 5}}, false);
  cleanoutlinechains(nullptr, 2.0f, &spike);
  ASSERT_EQ(count(spike), 2);
  EXPECT_FLOAT_EQ(asline(spike)->geom.endx, 0.01f);
  idelitemlist_impl(&spike);
}

TEST(OutlineRepair, ConnectorPairsAndTinyNotchesGo) {
  zitem* list = path({{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 12}, {5, 10}, {0, 10}});
  // The out-and-back pair at 5,10 is a closure connector.
  asline(list->next->next->next)->typecode = 102;
  removenotches(&list);
  EXPECT_EQ(count(list), 5);
  for (const zitem* i = list; i != nullptr; i = i->next) EXPECT_NE(asline(i)->typecode, 102);
  idelitemlist_impl(&list);
  // A tiny notch that closes the list, out and back after a short step.
  list = path({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0.05f}, {0, 0}, {-1, 0}});
  removenotches(&list);
  ASSERT_EQ(count(list), 4);
  const zitem* last = list;
  while (last->next != nullptr) last = last->next;
  EXPECT_FLOAT_EQ(asline(last)->geom.endx, 0.0f);
  EXPECT_FLOAT_EQ(asline(last)->geom.endy, 0.0f);
  idelitemlist_impl(&list);
}

TEST(OutlineRepair, ListsCloseUnderATransform) {
  zitem* a = path({{0, 0}, {10, 0}}, false);
  zitem* b = path({{5, 0}, {15, 0}}, false);
  const ztransform_tag shift{5, 0, 1, 0, 0, 1};
  EXPECT_TRUE(listsclose(a, b, 0.01f, &shift));
  EXPECT_FALSE(listsclose(a, b, 0.01f, nullptr));
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

class OutlineGroups : public FoldDocTest {};

// One common edge, but the second outline folds back over the first and
// the first carries a piece of its own far off: the join loses area, the
// far piece goes back to the first outline and the join is refused. Only
// folded back, with nothing apart, the join stands.
TEST_F(OutlineGroups, AJoinThatLosesAreaGivesBackThePiecesApart) {
  zitem* a = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zitem* tail = a;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = path({{50, 0}, {60, 0}, {60, 10}, {50, 10}});
  zitem* b = path({{10, 10}, {10, 0}, {4, 5}});
  zsize_tag ea{}, eb{};
  EXPECT_FALSE(joinfaceoutlines(&a, &ea, &b, &eb, 1, 0.0f));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Each part keeps to its own side, and the extents follow.
  EXPECT_TRUE((eb.xmax <= 10.0f + 1e-4f && ea.xmin >= 50.0f - 1e-4f) ||
              (ea.xmax <= 10.0f + 1e-4f && eb.xmin >= 50.0f - 1e-4f))
      << ea.xmin << " " << ea.xmax << " / " << eb.xmin << " " << eb.xmax;
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);

  a = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  b = path({{10, 10}, {10, 0}, {4, 5}});
  EXPECT_TRUE(joinfaceoutlines(&a, &ea, &b, &eb, 1, 0.0f));
  EXPECT_EQ(a, nullptr);
  EXPECT_FLOAT_EQ(eb.xmin, 0.0f);
  EXPECT_FLOAT_EQ(eb.xmax, 10.0f);
  idelitemlist_impl(&b);

  // The same with the common edge drawn as two items in both: the run of
  // common items goes, and the first outline is taken in.
  a = path({{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}});
  b = path({{10, 10}, {10, 5}, {10, 0}, {4, 5}});
  EXPECT_TRUE(joinfaceoutlines(&a, &ea, &b, &eb, 1, 0.0f));
  EXPECT_EQ(a, nullptr);
  EXPECT_FLOAT_EQ(eb.xmin, 0.0f);
  idelitemlist_impl(&b);
}

TEST_F(OutlineGroups, SeparateGroupsAndOverlaps) {
  zitem* list = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zitem* tail = list;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = path({{30, 0}, {40, 0}, {40, 10}, {30, 10}});
  zitem* rest = nullptr;
  EXPECT_TRUE(firstoutlinegroup(&list, &rest));
  EXPECT_EQ(count(list), 4);
  EXPECT_EQ(count(rest), 4);
  idelitemlist_impl(&rest);
  EXPECT_FALSE(firstoutlinegroup(&list, &rest));
  EXPECT_EQ(count(list), 4);
  EXPECT_EQ(rest, nullptr);
  idelitemlist_impl(&list);

  zitem* a = path({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
  zitem* b = path({{10, 0}, {30, 0}, {30, 20}, {10, 20}});
  zitem* c = path({{20, 0}, {40, 0}, {40, 20}, {20, 20}});
  EXPECT_TRUE(outlinesoverlap(0.5f, a, b));
  EXPECT_FALSE(outlinesoverlap(0.5f, a, c));  // touching along an edge only
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
  idelitemlist_impl(&c);
}

TEST_F(OutlineGroups, ASelfCrossingOutlineSplitsIntoTwoLoops) {
  // A figure of eight: two 10 x 10 squares crossing at 10,5.
  zitem* eight = path({{0, 0}, {20, 10}, {20, 0}, {0, 10}});
  zitem* second = splitintotwoloops(&eight);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(eight)), 50.0f, 0.1f);
  EXPECT_NEAR(std::fabs(calcchainarea(second)), 50.0f, 0.1f);
  idelitemlist_impl(&second);
  idelitemlist_impl(&eight);
  zitem* square = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(splitintotwoloops(&square), nullptr);
  EXPECT_EQ(count(square), 4);
  idelitemlist_impl(&square);
}

TEST_F(OutlineGroups, CrossingLoopsUniteAndDisjointOnesStayApart) {
  zitem* acc = nullptr;
  zitem* a = path({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
  zitem* b = path({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
  zitem* far = path({{100, 0}, {110, 0}, {110, 10}, {100, 10}});
  EXPECT_TRUE(unionifcrossing(a, &acc));
  EXPECT_EQ(count(acc), 4);
  EXPECT_TRUE(unionifcrossing(b, &acc));
  EXPECT_NEAR(std::fabs(calcchainarea(acc)), 700.0f, 0.1f);
  const int before = count(acc);
  EXPECT_FALSE(unionifcrossing(far, &acc));
  EXPECT_EQ(count(acc), before);
  for (zitem** l : {&acc, &a, &b, &far}) idelitemlist_impl(l);
}

TEST_F(OutlineGroups, AnOutlineOutOfOrderIsTracedAgain) {
  // The edges of a 20 x 10 rectangle, out of order and one reversed.
  zitem* list = path({{0, 0}, {20, 0}}, false);
  list->next = path({{0, 10}, {20, 10}}, false);
  list->next->next = path({{20, 0}, {20, 10}}, false);
  list->next->next->next = path({{0, 10}, {0, 0}}, false);
  refollowoutline(doc_, 0, &list);
  ASSERT_EQ(count(list), 4);
  for (const zitem* i = list; i != nullptr && i->next != nullptr; i = i->next) {
    EXPECT_NEAR(asline(i)->geom.endx, asline(i->next)->geom.startx, 1e-3f);
    EXPECT_NEAR(asline(i)->geom.endy, asline(i->next)->geom.starty, 1e-3f);
  }
  EXPECT_NEAR(std::fabs(calcchainarea(list)), 200.0f, 0.1f);
  idelitemlist_impl(&list);
}

TEST(OutlineRepair, SmallJogsAreStraightened) {
  zitem* list = path({{0, 0}, {10, 0}, {10, 0.3f}, {11, 0.3f}, {11, 0}, {20, 0}}, false);
  straightenjogs(1.0f, 0.2f, &list);
  ASSERT_EQ(count(list), 1);
  EXPECT_FLOAT_EQ(asline(list)->geom.startx, 0.0f);
  EXPECT_FLOAT_EQ(asline(list)->geom.endx, 20.0f);
  idelitemlist_impl(&list);
  // A step too tall for the limit stays.
  list = path({{0, 0}, {10, 0}, {10, 3}, {11, 3}, {11, 0}, {20, 0}}, false);
  straightenjogs(1.0f, 0.2f, &list);
  EXPECT_EQ(count(list), 5);
  idelitemlist_impl(&list);
}

TEST_F(OutlineGroups, HolesTouchingTheOuterLoopAreCutOut) {
  zfoldface plain;
  plain.outlineitems = path({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
  EXPECT_FALSE(subtractinnerholes(doc_, &plain));
  EXPECT_EQ(count(plain.outlineitems), 4);
  idelitemlist_impl(&plain.outlineitems);

  // A clockwise hole against the left edge.
  zfoldface face;
  face.outlineitems = path({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
  zitem* tail = face.outlineitems;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = path({{0.01f, 5}, {0.01f, 10}, {5, 10}, {5, 5}});
  const bool changed = subtractinnerholes(doc_, &face);
  EXPECT_TRUE(changed);
  EXPECT_NEAR(std::fabs(calcchainarea(face.outlineitems)), 400.0f - 24.95f, 0.5f);
  idelitemlist_impl(&face.outlineitems);
}

TEST_F(OutlineGroups, SmallZigZagsMergeAway) {
  // Down to the bottom edge, 0.2 back along it, then on along it.
  zitem* list = path({{10.1f, 10}, {10.1f, 0}, {9.9f, 0}, {20, 0}}, false);
  mergezigzags(0.5f, &list);
  ASSERT_EQ(count(list), 2);
  EXPECT_NEAR(asline(list)->geom.endx, 10.1f, 1e-4f);
  EXPECT_NEAR(asline(list->next)->geom.startx, 10.1f, 1e-4f);
  EXPECT_NEAR(asline(list->next)->geom.endx, 20.0f, 1e-4f);
  idelitemlist_impl(&list);
}

TEST_F(OutlineGroups, InsidePointsAndInsideTests) {
  // An L: the centre of its extent lies outside it.
  zitem* l = path({{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}});
  zcoord_tag p{};
  insidepointnearcentre(l, &p);
  bool in = false;
  for (const zitem* i = l; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if ((g.starty > p.y) != (g.endy > p.y) && p.x < (g.endx - g.startx) * (p.y - g.starty) / (g.endy - g.starty) + g.startx)
      in = !in;
  }
  EXPECT_TRUE(in) << p.x << "," << p.y;
  zitem* creases = path({{1, 1}, {4, 1}}, false);
  asline(creases)->typecode = 2;
  bool others = false, cutends = false;
  float inside = 0.0f;
  EXPECT_FALSE(loopinsidetest(creases, l, &others, &cutends, &inside));
  EXPECT_TRUE(others);
  EXPECT_FALSE(cutends);
  EXPECT_FLOAT_EQ(inside, 3.0f);
  idelitemlist_impl(&creases);
  idelitemlist_impl(&l);
}

TEST_F(OutlineGroups, ThinIslandsAreDropped) {
  zitemtree* tree = newnamedtreenode("FACE");
  zitemtree* thin = nullptr;
  treeadditems(doc_, path({{0, 0}, {10, 0}, {10, 0.5f}, {0, 0.5f}}), 0, &thin);
  addsectionnode(thin, "T", 100, tree);
  zitemtree* wide = nullptr;
  treeadditems(doc_, path({{0, 10}, {20, 10}, {20, 30}, {0, 30}}), 0, &wide);
  addsectionnode(wide, "W", 200, tree);
  zitem* outline = path({{0, 0}, {50, 0}, {50, 50}, {0, 50}});
  dropthinislands(1.0f, outline, tree);
  std::vector<std::string> left;
  foreachsectionentry(tree, [&](zitemtree* n) {
    if (n->header != nullptr) left.push_back(std::string(n->header->name, 1));
  });
  EXPECT_EQ(left, std::vector<std::string>{"W"});
  idelitemlist_impl(&outline);
  ideletetree_impl(&tree);
}

}  // namespace

class ReplaceFaceOutline : public FoldDocTest {};

// The list and a hole loop become the face's outline, loop by loop, the
// outer loop starting at its cut of least x; the section holds copies.
TEST_F(ReplaceFaceOutline, ListAndLoopsBecomeTheOutline) {
  zfoldface face{};
  face.outlinesection = newnamedtreenode("FACE1");
  face.outlineitems = foldtest::outline({{0, 0}, {5, 0}, {5, 5}});
  zitem* list = foldtest::outline({{10, 0}, {10, 10}, {0, 10}, {0, 0}});
  zholesec* hole = nullptr;
  newloop(&hole);
  hole->items = foldtest::outline({{2, 2}, {2, 4}, {4, 4}, {4, 2}});
  replacefaceoutline(doc_, &face, &list, hole);
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(countlist(face.outlineitems), 8);
  EXPECT_FLOAT_EQ(asline(face.outlineitems)->geom.startx, 0.0f);
  EXPECT_NEAR(std::fabs(calcchainarea(face.outlineitems)), 100.0f - 4.0f, 1e-3f);
  int insection = 0;
  foreachsectionentry(face.outlinesection, [&](zitemtree* n) { insection += n->kind == TREE_LEAF; });
  EXPECT_EQ(insection, 8);
  // The caller's loops stay its own.
  EXPECT_EQ(countlist(hole->items), 4);
  idelitemlist_impl(&hole->items);
  freeloop(&hole);
  idelitemlist_impl(&face.outlineitems);
  ideletetree_impl(&face.outlinesection);
}

namespace {

// The common edge drawn in two items in a and three in b: one retraces,
// the other does not, and the two outlines are merged as loops instead.
TEST_F(OutlineGroups, ACommonEdgeDrawnDifferentlyIsMergedAsLoops) {
  zitem* a = path({{0, 0}, {10, 0}, {10, 4}, {10, 10}, {0, 10}});
  zitem* b = path({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 4}, {10, 1}});
  zsize_tag ea{}, eb{};
  ASSERT_TRUE(joinfaceoutlines(&a, &ea, &b, &eb, 1, 0.0f));
  EXPECT_EQ(a, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(b)), 200.0f, 0.01f);
  EXPECT_FLOAT_EQ(eb.xmin, 0.0f);
  EXPECT_FLOAT_EQ(eb.xmax, 20.0f);
  EXPECT_FLOAT_EQ(ea.xmin, 0.0f);
  // Nothing of the common edge is left inside, and the first item reaches
  // the greatest x.
  for (const zitem* i = b; i != nullptr; i = i->next)
    EXPECT_FALSE(std::fabs(asline(i)->geom.startx - 10.0f) < 0.01f && std::fabs(asline(i)->geom.endx - 10.0f) < 0.01f);
  EXPECT_NEAR(std::max(asline(b)->geom.startx, asline(b)->geom.endx), 20.0f, 0.01f);
  idelitemlist_impl(&b);
}

// Each list of the copy is cleaned; the lists given stay as they were.
TEST_F(OutlineGroups, ACleanedCopyJoinsZigZagsAndArcPieces) {
  zitemlistnode* first = alloclistnode();
  first->items = path({{10.1f, 10}, {10.1f, 0}, {9.9f, 0}, {20, 0}}, false);
  zitemlistnode* second = alloclistnode();
  first->next = second;
  // A half circle of radius 10 drawn as two quarter arcs.
  zlineitem* q1 = newchordarc(10, 0, 0, 10, 10);
  zlineitem* q2 = newchordarc(0, 10, -10, 0, 10);
  q1->typecode = q2->typecode = 1;
  q1->next = q2;
  second->items = q1;
  zitemlistnode* copy = cleanedcopy(0.5f, first);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->next, nullptr);
  EXPECT_EQ(count(copy->items), 2);
  ASSERT_EQ(count(copy->next->items), 1);
  EXPECT_NEAR(asline(copy->next->items)->geom.length, 31.4159f, 0.01f);
  EXPECT_EQ(count(first->items), 3);
  EXPECT_EQ(count(second->items), 2);
  freelistchain(&copy);
  freelistchain(&first);
}

}  // namespace

namespace {

class StaleFolds : public FoldDocTest {
 protected:
  zfold* crease(zfolddesign* d, zfoldface* a, zfoldface* b, float x, int16_t kind = 0) {
    zfold* f = fold(d, a, b, x, 0, x, 10, 1.0f);
    zlineitem* l = newlinexy(x, 0, x, 10);
    l->typecode = 2;
    f->items = l;
    f->foldkind = kind;
    return f;
  }
  static int folds(const zfolddesign* d) {
    int n = 0;
    for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++n;
    return n;
  }
};

// Only the fold lying on the outlines of both its faces stays: one whose
// crease wandered off an outline, one that lost a face and one of kind 1
// go, in the design and in its copy.
TEST_F(StaleFolds, FoldsNotPartingTwoFacesGo) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* c = b->next;
  zfold* kept = crease(d, a, b, 10);
  crease(d, b, c, 20.5f);
  crease(d, a, nullptr, 0);
  crease(d, b, c, 20, 1);
  zfolddesign* copy = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10)});
  copy->masterp = d;
  zfoldface* ca = copy->facelist;
  crease(copy, ca, ca->next, 10);
  zfold* wandered = crease(copy, ca->next, ca->next->next, 20.5f);
  // The copy's stale fold is selected: the selection lets go of it.
  zselnode3d* n = newselnode();
  n->design = copy;
  n->fold = wandered;
  state()->foldselection = n;
  EXPECT_TRUE(removestalefolds(doc_, d));
  EXPECT_EQ(state()->foldselection, nullptr);
  ASSERT_EQ(folds(d), 1);
  EXPECT_EQ(d->foldlist, kept);
  EXPECT_EQ(d->nfolds, 1);
  EXPECT_EQ(d->workingfolds, kept);
  EXPECT_EQ(kept->working, nullptr);
  ASSERT_EQ(folds(copy), 1);
  EXPECT_FLOAT_EQ(copy->foldlist->start[0], 10.0f);
  // Nothing stale is left: a second pass changes nothing.
  EXPECT_FALSE(removestalefolds(doc_, d));
  EXPECT_EQ(folds(d), 1);
}

}  // namespace

namespace {

// Mode 3 joins outlines that cover a strip of each other or draw their
// common edge in different pieces; outlines apart stay as they were.
TEST_F(OutlineGroups, LooseJoinsTakeOverlapsAndUnevenEdges) {
  struct Case {
    const char* name;
    std::vector<zcoord_tag> a, b;
    bool joined;
    float area;
  };
  const std::vector<Case> cases = {
      {"overlapping strip", {{0, 0}, {11, 0}, {11, 10}, {0, 10}}, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, true, 200},
      {"edge in other pieces",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 7}, {10, 3}},
       true,
       200},
      {"taller neighbour", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10, -5}, {20, -5}, {20, 15}, {10, 15}}, true, 300},
      {"apart", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{30, 0}, {40, 0}, {40, 10}, {30, 10}}, false, 100},
  };
  auto closed = [](const std::vector<zcoord_tag>& p) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t i = 0; i < p.size(); ++i) {
      const zcoord_tag s = p[i], e = p[(i + 1) % p.size()];
      zlineitem* l = newlinexy(s.x, s.y, e.x, e.y);
      l->typecode = 1;
      appenditemtail(l, &head, &tail);
    }
    return head;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zitem* a = closed(c.a);
    zitem* b = closed(c.b);
    zsize_tag ea{}, eb{};
    EXPECT_EQ(joinfaceoutlines(&a, &ea, &b, &eb, 3, 0.0f), c.joined);
    EXPECT_NEAR(std::fabs(calcchainarea(b)), c.area, 0.01f);
    if (c.joined) {
      EXPECT_EQ(a, nullptr);
      EXPECT_FLOAT_EQ(ea.xmin, 0.0f);
      EXPECT_FLOAT_EQ(eb.xmax, 20.0f);
      // One closed ring: every item ends where the next starts.
      for (const zitem* i = b; i != nullptr; i = i->next) {
        const zitem* n = i->next != nullptr ? i->next : b;
        EXPECT_NEAR(asline(i)->geom.endx, asline(n)->geom.startx, 0.005f);
        EXPECT_NEAR(asline(i)->geom.endy, asline(n)->geom.starty, 0.005f);
      }
    } else {
      EXPECT_NEAR(std::fabs(calcchainarea(a)), 100.0f, 0.01f);
    }
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
  }
}

class FaceOverlaps : public FoldDocTest {
 protected:
  static float area(const zfoldface* f) { return std::fabs(calcchainarea(f->outlineitems)); }
};

// The larger face gives up what the smaller covers; faces that only touch,
// and two copies of one face, are left alone.
TEST_F(FaceOverlaps, TheLargerFaceGivesUpTheSharedArea) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::outline({{8, 0}, {12, 0}, {12, 10}, {8, 10}}),
                           foldtest::square(12, 0, 10)});
  zfoldface* big = d->facelist;
  zfoldface* strip = big->next;
  zfoldface* touching = strip->next;
  EXPECT_TRUE(trimoverlappedfaces(doc_, d));
  EXPECT_NEAR(area(big), 80.0f, 0.01f);
  EXPECT_NEAR(area(strip), 40.0f, 0.01f);
  EXPECT_NEAR(area(touching), 100.0f, 0.01f);
  float xmax = -1e10f;
  for (const zitem* i = big->outlineitems; i != nullptr; i = i->next)
    xmax = std::max({xmax, asline(i)->geom.startx, asline(i)->geom.endx});
  EXPECT_NEAR(xmax, 8.0f, 0.005f);
  // The strip's edge is now the big face's edge: nothing overlaps any more.
  EXPECT_FALSE(trimoverlappedfaces(doc_, d));

  zfolddesign* twins = design({foldtest::square(0, 0, 10), foldtest::square(0, 0, 10)});
  EXPECT_FALSE(trimoverlappedfaces(doc_, twins));
  EXPECT_NEAR(area(twins->facelist), 100.0f, 0.01f);
  EXPECT_NEAR(area(twins->facelist->next), 100.0f, 0.01f);
}

// A face lying inside another leaves a hole in it.
TEST_F(FaceOverlaps, AFaceInsideAnotherLeavesAHole) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(3, 3, 2)});
  zfoldface* big = d->facelist;
  EXPECT_TRUE(faceoverlaphandling(doc_, big->next, big));
  EXPECT_NEAR(std::fabs(calcchainarea(big->outlineitems)), 96.0f, 0.01f);
  EXPECT_NEAR(area(big->next), 4.0f, 0.01f);
  EXPECT_FALSE(faceoverlaphandling(doc_, big->next, big));
  EXPECT_FALSE(faceoverlaphandling(doc_, big, nullptr));
}

// Outlines with no area or no place change nothing.
TEST_F(FaceOverlaps, DegenerateOutlinesChangeNothing) {
  const float nan = std::nanf("");
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::outline({{2, 2}, {8, 2}, {8, 2}, {2, 2}}),
                           foldtest::outline({{1, 1}, {nan, 1}, {5, 5}}), foldtest::square(1e30f, 0, 1e30f)});
  EXPECT_FALSE(trimoverlappedfaces(doc_, d));
  EXPECT_NEAR(area(d->facelist), 100.0f, 0.01f);
  zitem* a = foldtest::outline({{0, 0}, {nan, 0}, {10, 10}, {0, 10}});
  zitem* b = foldtest::square(10, 0, 10);
  zsize_tag ea{}, eb{};
  joinfaceoutlines(&a, &ea, &b, &eb, 3, 0.0f);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

}  // namespace
