// Shared chain routines of the rubber edits.
#include "mfg/rubber/rubberchains.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/itemends.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/geom/transform.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubberoffset.h"
#include "rubberfixture.h"

namespace {

using RubberChains = RubberTest;

int count(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

TEST_F(RubberChains, GapsBelowTheLimitAreBridged) {
  // A square whose corners are open by 0.004, 1.2, 3 and 0.
  zitem* chain = line(0, 0, 0, 10, 0);
  appenditem(&chain, line(0, 10.004f, 0, 10, 10));
  appenditem(&chain, line(0, 10, 11.2f, 0, 10));
  appenditem(&chain, line(0, 0, 7, 0, 0));
  closeSmallGaps(2, &chain);
  // 0.004 is left, 1.2 bridged, 3 left.
  EXPECT_EQ(count(chain), 5);
  idelitemlist_impl(&chain);
}

TEST_F(RubberChains, DoubledChainsAndRestarts) {
  zitem* slit = line(0, 0, 0, 5, 0);
  appenditem(&slit, line(0, 5, 0, 5, 5));
  appenditem(&slit, line(0, 5, 5, 5, 0));
  appenditem(&slit, line(0, 5, 0, 0, 0));
  EXPECT_TRUE(isDoubledChain(slit));
  EXPECT_FALSE(isDoubledChain(slit->next));
  zitem* square = line(0, 0, 0, 10, 0);
  appenditem(&square, line(0, 10, 0, 10, 10));
  appenditem(&square, line(0, 10, 10, 0, 10));
  appenditem(&square, line(0, 0, 10, 0, 0));
  rotateChainFarEnd({0, 0}, &square);
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(square)->geom.startx, 10);
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(square)->geom.starty, 10);
  rotateChainFarStart({10, 0}, &square);
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(square)->geom.startx, 0);
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(square)->geom.starty, 10);
  EXPECT_EQ(count(square), 4);
  // Connectors: outside and far enough, or not.
  zitem* outside = line(0, 20, 0, 20, 10);
  zitem* inside = line(0, 2, 2, 8, 2);
  EXPECT_TRUE(connectorOutside(outside, square, 3));
  EXPECT_FALSE(connectorOutside(outside, square, 12));
  EXPECT_FALSE(connectorOutside(inside, square, 1));
  idelitemlist_impl(&outside);
  idelitemlist_impl(&inside);
  // Two squares: the larger stays, the other comes back as a loop.
  zitem* two = icopyitemlist_impl(square, nullptr);
  appenditem(&two, line(0, 20, 0, 22, 0));
  appenditem(&two, line(0, 22, 0, 22, 2));
  appenditem(&two, line(0, 22, 2, 20, 2));
  appenditem(&two, line(0, 20, 2, 20, 0));
  zholesec* others = splitOuterLoop(&two);
  ASSERT_NE(others, nullptr);
  EXPECT_EQ(countloops(others), 1);
  EXPECT_EQ(count(two), 4);
  CleanUpHoleSecStruct_impl(&others);
  idelitemlist_impl(&two);
  idelitemlist_impl(&square);
  idelitemlist_impl(&slit);
}

// Edge chains offset: an open run to its left, a closed square inwards;
// a tight arc against the offset straightened (mode 2) or cut away (mode 1).
TEST_F(RubberChains, EdgeChainOffsets) {
  zitem* open = line(0, 0, 0, 20, 0, 221);
  appenditem(&open, line(0, 20, 0, 20, 20, 221));
  zitem* out = offsetEdgeChain(open, -1, 2);
  ASSERT_NE(out, nullptr);
  zsize_tag e;
  itemlistextent(out, &e);
  EXPECT_NEAR(e.ymin, 1, 0.02f);
  EXPECT_NEAR(e.xmax, 19, 0.02f);
  idelitemlist_impl(&out);
  idelitemlist_impl(&open);

  zitem* square = line(0, 0, 0, 10, 0, 220);
  appenditem(&square, line(0, 10, 0, 10, 10, 220));
  appenditem(&square, line(0, 10, 10, 0, 10, 220));
  appenditem(&square, line(0, 0, 10, 0, 0, 220));
  out = offsetEdgeChain(square, -1, 2);  // to the left: inside
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(out)), 64, 0.05f);
  idelitemlist_impl(&out);
  idelitemlist_impl(&square);

  // A half circle of radius 0.5 bending against an offset of 1.
  for (int mode : {1, 2}) {
    zitem* chain = line(0, 0, 0, 10, 0, 221);
    zitem* arc = line(0, 10, 0, 10, 1, 221);
    zgeomline& g = static_cast<zlineitem*>(arc)->geom;
    g.centrex = 10;
    g.centrey = 0.5f;
    g.radius = 0.5f;
    g.sweep = -3.14159265f;
    calcgeomlength(&g);
    appenditem(&chain, arc);
    prepareEdgeForOffset(1, mode, &chain);
    bool marked = false, arcs = false;
    for (const zitem* it = chain; it != nullptr; it = it->next) {
      marked = marked || static_cast<const zitemhdr*>(it)->typecode == 102;
      const zgeomline& k = static_cast<const zlineitem*>(it)->geom;
      arcs = arcs || (k.radius > 0 && k.radius < 0.6f && k.sweep != 0);
    }
    EXPECT_EQ(marked, mode == 1) << mode;
    EXPECT_EQ(arcs, mode == 1) << mode;
    idelitemlist_impl(&chain);
  }
}

TEST_F(RubberChains, OpenChainClosedAgainstALoop) {
  zitem* loop = line(0, 0, 0, 20, 0, 220);
  appenditem(&loop, line(0, 20, 0, 20, 10, 220));
  appenditem(&loop, line(0, 20, 10, 0, 10, 220));
  appenditem(&loop, line(0, 0, 10, 0, 0, 220));
  // Across the loop from its bottom to its top at x = 10.
  zitem* open = line(0, 10, 0.2f, 10, 9.8f, 14);
  zitem* closed = closeAgainstLoop(zcoord_tag{5, 5}, loop, open);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(countbreaks(closed), 0);
  EXPECT_NEAR(std::fabs(calcchainarea(closed)), 100, 0.05f);
  idelitemlist_impl(&closed);
  idelitemlist_impl(&open);
  idelitemlist_impl(&loop);
}

TEST_F(RubberChains, DieRuleTypesCopiedOntoTheChain) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  zitem* rule = line(100, 0, 0, 20, 0, 3);
  static_cast<zlineitem*>(rule)->pointage = 2;
  additemnode(&doc, rule, die, nullptr);
  // A half circle of radius 10 round (40, 0), and a piece of rubber edge
  // along its first quarter.
  auto quarter = [](float sweep, int16_t code) {
    zitem* arc = line(200, 50, 0, 40 + 10 * std::cos(sweep), 10 * std::sin(sweep), code);
    zgeomline& g = static_cast<zlineitem*>(arc)->geom;
    g.centrex = 40;
    g.centrey = 0;
    g.radius = 10;
    g.sweep = sweep;
    calcgeomlength(&g);
    return arc;
  };
  additemnode(&doc, quarter(3.14159265f, 5), die, nullptr);
  zitem* chain = line(0, 5, 0.004f, 15, 0.004f, 220);
  appenditem(&chain, line(0, 15, 0.004f, 15, 10, 220));
  appenditem(&chain, quarter(1.5707963f, 220));
  copyDieRuleTypes(&doc, chain);
  EXPECT_EQ(static_cast<const zlineitem*>(chain)->typecode, 3);
  EXPECT_EQ(static_cast<const zlineitem*>(chain)->pointage, 2);
  EXPECT_EQ(static_cast<const zlineitem*>(chain->next)->typecode, 220);
  EXPECT_EQ(static_cast<const zlineitem*>(chain->next->next)->typecode, 5);
  idelitemlist_impl(&chain);
  EXPECT_TRUE(msgok());
}

zitem* seg(float x0, float y0, float x1, float y1, int16_t code) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

zitem* polyline(std::initializer_list<std::pair<float, float>> p, int16_t code = 220) {
  zitem* out = nullptr;
  const std::pair<float, float>* prev = nullptr;
  for (const auto& q : p) {
    if (prev != nullptr) appenditem(&out, seg(prev->first, prev->second, q.first, q.second, code));
    prev = &q;
  }
  return out;
}

TEST_F(RubberChains, ALoopTheChainRunsRoundIsCutOut) {
  // The top side runs out into a loop that crosses it on the way back.
  zitem* chain = polyline({{0, 0}, {10, 0}, {10, 10}, {3, 10}, {3, 12}, {6, 12}, {6, 8}, {0, 8}, {0, 0}});
  EXPECT_EQ(removeDetours(zcoord_tag{5, 12}, &chain), 1);
  EXPECT_EQ(countbreaks(chain), 0);
  EXPECT_NEAR(std::fabs(calcchainarea(chain)), 88, 0.05f);
  idelitemlist_impl(&chain);
  // A plain square has none.
  chain = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_EQ(removeDetours(zcoord_tag{5, 5}, &chain), 0);
  EXPECT_EQ(count(chain), 4);
  idelitemlist_impl(&chain);
}

TEST_F(RubberChains, SplitsAndSeparatorsCarriedToANewOutline) {
  zitem* outline = polyline({{0, 0}, {20, 0}, {20, 10}, {20, 20}, {0, 20}, {0, 0}});
  zitem* splits = line(0, 20, 10, 10, 10, 221);
  appenditem(&splits, line(0, 15, 15, 5, 15, 221));  // starts at no joint
  zitem* separators = line(0, 0, 0.002f, 20, 0.002f, 220);
  zbridgedata rec{};
  rec.kind = 3;
  rec.style = 30;
  rec.width = 2;
  rec.count = 2;
  rec.centres[0] = 5;
  rec.centres[1] = 19.5f;  // too near the end of the bottom side
  rec.widths[0] = rec.widths[1] = 2;
  setitembridges(&rec, separators);
  restoreSplitsAndSeparators(&outline, splits, separators);
  EXPECT_EQ(count(outline), 7);
  zbridgedata got{};
  ASSERT_EQ(igetbridgedata_impl(outline, &got), 1);
  EXPECT_EQ(got.count, 1);
  EXPECT_EQ(got.style, 30);
  // The split follows the joint, out and back.
  const zitem* s = outline->next->next;
  EXPECT_EQ(static_cast<const zlineitem*>(s)->typecode, 221);
  zcoord_tag e{};
  itemendpt(s->next, &e);
  EXPECT_NEAR(e.x, 20, 0.01f);
  // Carrying them again adds no second split.
  restoreSplitsAndSeparators(&outline, splits, nullptr);
  EXPECT_EQ(count(outline), 7);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&splits);
  idelitemlist_impl(&separators);
}

TEST_F(RubberChains, TheCounterLoopNearestThePoint) {
  zitemtree* layer = addsection(doc.rootsection, "L1", 150);
  int num = 100;
  auto add = [&](zitem* chain) {
    while (chain != nullptr) {
      zitem* n = chain->next;
      chain->next = nullptr;
      static_cast<zlineitem*>(chain)->itemnum = static_cast<uint16_t>(num += 10);
      additemnode(&doc, chain, layer, nullptr);
      chain = n;
    }
  };
  // A periphery with a gap of 1 in its top side, and a second one far off.
  add(polyline({{20.5f, 40}, {0, 40}, {0, 0}, {40, 0}, {40, 40}, {21.5f, 40}}, 103));
  add(polyline({{100, 0}, {120, 0}, {120, 20}, {100, 20}, {100, 0}}, 103));
  float d = 0;
  zitemtree* loop = findCounterLoopNear(&doc, 12, zcoord_tag{45, 20}, nullptr, &d);
  ASSERT_NE(loop, nullptr);
  EXPECT_NEAR(d, 5, 0.01f);
  EXPECT_NEAR(loop->extent.xmax, 40, 0.01f);
  EXPECT_NEAR(loop->extent.ymax, 40, 0.01f);
  ideletetree_impl(&loop);
  // Counter lines of the other counter type: none found.
  real("CNTP.TYPE", 1);
  loop = findCounterLoopNear(&doc, 12, zcoord_tag{45, 20}, nullptr, &d);
  EXPECT_EQ(loop, nullptr);
  EXPECT_GT(d, 1e9f);
}

}  // namespace

namespace {

// The loop's tree built once answers every point as a tree built for that
// point alone does: inside, on the loop (within its tolerance), outside
// next to it and beyond its extent.
TEST_F(RubberChains, LoopPointsAnswerAsAFreshTreeDoes) {
  zitem* outer = nullptr;
  const float p[5][2] = {{0, 0}, {10, 0}, {10, 6}, {4, 10}, {0, 10}};
  for (int k = 0; k < 5; ++k) appenditem(&outer, line(100 * (k + 1), p[k][0], p[k][1], p[(k + 1) % 5][0], p[(k + 1) % 5][1], 1));
  // The same outline with a hole (run the other way), and with an open
  // piece of chain after it.
  zitem* holed = icopyitemlist_impl(outer, nullptr);
  const float h[4][2] = {{2, 2}, {2, 4}, {4, 4}, {4, 2}};
  for (int k = 0; k < 4; ++k) appenditem(&holed, line(0, h[k][0], h[k][1], h[(k + 1) % 4][0], h[(k + 1) % 4][1], 1));
  zitem* open = icopyitemlist_impl(holed, nullptr);
  appenditem(&open, line(0, 20, 0, 20, 10, 1));
  const zcoord_tag points[] = {{5, 5},     {0.001f, 5}, {10, 3},      {10.003f, 3}, {-0.004f, 5}, {10.2f, 3},
                               {9, 9},     {7, 8},      {-50, 5},     {5, 10.004f}, {0, 0},       {3, 10.5f},
                               {3, 3},     {2, 3},      {2.003f, 3},  {4.5f, 3},    {19, 5},      {20, 5}};
  for (zitem* loop : {outer, holed, open}) {
   const zlooppoints probe(loop);
   for (const zcoord_tag& q : points) {
    zitemtree* tree = nullptr;
    treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
    zcoord_tag at = q;
    const int fresh = pointinloop(&at, tree, 0.005f);
    ideletetree_impl(&tree);
    clearmsg();
    EXPECT_EQ(probe.where(q), fresh) << q.x << "," << q.y << " of " << countlist(loop);
   }
  }
  const zlooppoints none(nullptr);
  EXPECT_EQ(none.where({5, 5}), 2);
  for (zitem* loop : {outer, holed, open}) idelitemlist_impl(&loop);
}

// The offsets made from either end of an open chain: the longer halves
// either side of the first one's middle are joined.
TEST_F(RubberChains, OffsetsFromBothEndsJoinAtTheMiddle) {
  auto first = [&] {
    zitem* c = line(0, 0, 1, 20, 1, 221);
    appenditem(&c, line(0, 20, 1, 20, 5, 221));
    return c;
  };
  zitem* out = joinbothways(first(), line(0, -3, 1, 20, 1, 221));
  ASSERT_NE(out, nullptr);
  zsize_tag e;
  itemlistextent(out, &e);
  EXPECT_NEAR(e.xmin, -3, 0.01f);
  EXPECT_NEAR(e.ymax, 5, 0.01f);
  EXPECT_NEAR(listlength(out), 27, 0.02f);
  for (const zitem* it = out; it->next != nullptr; it = it->next)
    EXPECT_TRUE(laserpath::same(laserpath::endof(it), laserpath::startof(it->next)));
  idelitemlist_impl(&out);
  // A second offset off the first one's middle, or one with the same ends,
  // is taken as it is; a missing one leaves the other.
  struct tcase {
    zitem* two;
    float length;
  };
  for (tcase c : {tcase{line(0, 0, 3, 20, 3, 221), 20}, tcase{line(0, 0, 1, 20, 5, 221), std::hypot(20.0f, 4.0f)}}) {
    out = joinbothways(first(), c.two);
    EXPECT_NEAR(listlength(out), c.length, 0.02f);
    idelitemlist_impl(&out);
  }
  out = joinbothways(first(), nullptr);
  EXPECT_NEAR(listlength(out), 24, 0.02f);
  idelitemlist_impl(&out);
  out = joinbothways(nullptr, first());
  EXPECT_NEAR(listlength(out), 24, 0.02f);
  idelitemlist_impl(&out);
  EXPECT_EQ(joinbothways(nullptr, nullptr), nullptr);
}

}  // namespace
