// Walking drawn items like a pen: branch choice at junctions, gaps within
// the tolerance, closed paths about a point and the loop through an item.
#include "core/mfg/followpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/selfilter.h"
#include "korvid/screendraw.h"
#include "tests/core/mfg/loopfixtures.h"
#include "tests/core/model/designfixture.h"

namespace {

using loopfix::closedchain;
using loopfix::join;
using loopfix::line;
using loopfix::treeof;

zcoord_tag endof(const zitem* list) {
  while (list->next != nullptr) list = list->next;
  zcoord_tag e;
  itemendpt(list, &e);
  return e;
}

TEST(FollowPath, ThreeLinesAtAPointTakeTheBranchOfTheSide) {
  // A stem from the left meeting three branches at (10, 0): up, straight
  // on and down.
  zitem* items = join(line(0, 0, 10, 0), join(line(10, 0, 10, 10), join(line(10, 0, 20, 0), line(10, 0, 10, -10))));
  zitemtree* tree = treeof(items);
  struct Case {
    int side;
    zcoord_tag end;
    zcoord_tag reached;
  } cases[] = {
      {0, {10, 10}, {10, 10}},    // furthest left
      {1, {10, -10}, {10, -10}},  // furthest right
      {2, {20, 0}, {20, 0}},      // toward the end point
      {2, {10, -10}, {10, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    zitem* r = followpathdefault(tree, {0, 0}, 0.0f, c.end, c.side, 0.005f);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(countlist(r), 2);
    const zcoord_tag e = endof(r);
    EXPECT_NEAR(e.x, c.reached.x, 1e-4);
    EXPECT_NEAR(e.y, c.reached.y, 1e-4);
    idelitemlist_impl(&r);
  }
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

TEST(FollowPath, EndsMissingWithinTheToleranceMakeATrimmedCorner) {
  // The upright stops 0.008 short of the base line's end (tolerance 0.01):
  // the walk jumps the gap and the corner closes without marker items.
  struct Case {
    zcoord_tag from;
    int items;
  } cases[] = {{{10.008f, 0.0f}, 3}, {{10.003f, -0.007f}, 2}, {{9.994f, 0.008f}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.x);
    zitem* items = join(line(0, 0, 10, 0), line(c.from.x, c.from.y, c.from.x, 10));
    zitemtree* tree = treeof(items);
    zitem* r = followpathdefault(tree, {0, 0}, 0.0f, {c.from.x, 10}, 0, 0.01f);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(countlist(r), c.items);
    for (const zitem* it = r; it != nullptr; it = it->next) {
      EXPECT_LT(asline(it)->typecode, 32764);
      if (it->next == nullptr) break;
      zcoord_tag a, b;
      itemendpt(it, &a);
      itemstartpt(it->next, &b);
      EXPECT_NEAR(a.x, b.x, 1e-4);
      EXPECT_NEAR(a.y, b.y, 1e-4);
    }
    idelitemlist_impl(&r);
    ideletetree_impl(&tree);
  }

  // Far apart ends (0.05 with tolerance 0.01): a dead end, no path.
  zitem* items = join(line(0, 0, 10, 0), line(10.05f, 0, 10.05f, 10));
  zitemtree* tree = treeof(items);
  EXPECT_EQ(followpathdefault(tree, {0, 0}, 0.0f, {10.05f, 10}, 0, 0.01f), nullptr);
  ideletetree_impl(&tree);
}

TEST(FollowPath, ClosedPathAboutAPointIsTheSmallestLoop) {
  // A 20 x 10 rectangle crossed by a vertical line at x = 5 reaching out
  // of it: the point (2, 5) is in the left cell, 5 x 10.
  zitem* items = join(makerectitems(0, 0, 20, 10, 1), line(5, -3, 5, 13));
  zitem* r = followclosedpath(&items, {2, 5});
  EXPECT_EQ(items, nullptr);  // consumed
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(closedchain(r));
  EXPECT_NEAR(std::fabs(calcchainarea(r)), 50.0f, 1e-2);
  EXPECT_EQ(countlist(r), 4);
  idelitemlist_impl(&r);

  // Nothing around the point: none, and the list is still consumed.
  items = line(0, 0, 10, 0);
  EXPECT_EQ(followclosedpath(&items, {5, 5}), nullptr);
  EXPECT_EQ(items, nullptr);
}

TEST(FollowPath, ItemLoopOfALoneCircleIsTheCircle) {
  zitem* circle = loopfix::arc(0, 0, 5, 0, 2.0f * std::numbers::pi_v<float>);
  zitemtree* tree = treeof(circle);
  zitem* r = followitemloop(tree, circle, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(countlist(r), 1);
  EXPECT_NEAR(asline(r)->geom.length, 2.0f * std::numbers::pi_v<float> * 5.0f, 1e-3);
  idelitemlist_impl(&r);
  ideletetree_impl(&tree);

  // The loop through one side of a square is the square, that side whole.
  zitem* sq = loopfix::square(0, 0, 10);
  zitem* side = sq->next;
  tree = treeof(sq);
  r = followitemloop(tree, side, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(closedchain(r));
  EXPECT_EQ(countlist(r), 4);
  EXPECT_NEAR(std::fabs(calcchainarea(r)), 100.0f, 1e-2);
  idelitemlist_impl(&r);
  ideletetree_impl(&tree);

  // The loop through a Bezier bulging over the top of a 10 x 10 square
  // whose top side it replaces: the curve and the three straight sides.
  zitem* bz = nullptr;
  allocitem(&bz, ITEM_BEZIER);
  asbezier(bz)->p[0] = {10, 10};
  asbezier(bz)->p[1] = {10, 14};
  asbezier(bz)->p[2] = {0, 14};
  asbezier(bz)->p[3] = {0, 10};
  asbezier(bz)->typecode = 1;
  tree = treeof(join(line(0, 10, 0, 0), join(line(0, 0, 10, 0), join(line(10, 0, 10, 10), bz))));
  for (int s : {0, 1}) {
    SCOPED_TRACE(s);
    r = followitemloop(tree, bz, s);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(closedchain(r));
    // The square's 100 and the 24 the bulge adds above it (its pieces
    // follow the curve to well within 0.1).
    EXPECT_NEAR(std::fabs(calcchainarea(r)), 124.0f, 0.1f);
    idelitemlist_impl(&r);
  }
  ideletetree_impl(&tree);
}

TEST(FollowPath, BadStartsGiveNone) {
  zitemtree* tree = treeof(line(0, 0, 10, 0));
  const float nan = std::nanf("");
  EXPECT_EQ(followpathdefault(tree, {nan, 0}, 0.0f, {10, 0}, 0, 0.005f), nullptr);
  EXPECT_EQ(followpathdefault(tree, {5, 3}, 0.0f, {10, 0}, 0, 0.005f), nullptr);  // no item in reach
  EXPECT_EQ(followpathdefault(tree, {0, 0}, 0.0f, {10, 0}, 0, 0.0f), nullptr);
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

TEST(FollowPath, RetracesAtFreeEndsAreRemoved) {
  // Out along a spur and back again, then on: the spur pair goes.
  zitem* list = join(line(0, 0, 10, 0), join(line(10, 0, 20, 0), join(line(20, 0, 10, 0), line(10, 0, 10, 10))));
  markretraces(&list);
  ASSERT_EQ(countlist(list), 2);
  zcoord_tag e;
  itemendpt(list, &e);
  EXPECT_FLOAT_EQ(e.x, 10.0f);
  itemendpt(list->next, &e);
  EXPECT_FLOAT_EQ(e.y, 10.0f);
  idelitemlist_impl(&list);
}

TEST(FollowPath, OuterOutlineAndLoopsAboutAPoint) {
  // Two squares side by side sharing an edge, and a line inside the right
  // one: the outline is the 20 x 10 rectangle.
  zitem* items = join(makerectitems(0, 0, 10, 10, 1), join(makerectitems(10, 0, 20, 10, 1), line(12, 2, 15, 5)));
  zitemtree* tree = treeof(items);
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zitem* r = followoutline(&env, &all, 0.005f);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(closedchain(r));
  EXPECT_NEAR(std::fabs(calcchainarea(r)), 200.0f, 1e-2);
  idelitemlist_impl(&r);

  // About a point: side 0 and mode 1 give the cell around it; a start in
  // the middle of an item ends as that item again.
  zcoord_tag s{5, 5}, e{0, 0};
  r = followpath(env, &all, &s, 0.0f, &e, 0, 1, 0.005f);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(closedchain(r));
  EXPECT_NEAR(std::fabs(calcchainarea(r)), 100.0f, 1e-2);
  EXPECT_EQ(countlist(r), 4);
  EXPECT_NEAR(e.x, 10.0f, 1e-4);  // the start moved right onto the shared edge
  idelitemlist_impl(&r);
  ideletetree_impl(&tree);
}

TEST(FollowPath, AnOutlineWhoseRightEdgeHoldsNoRuleStartsAcrossTheMiddle) {
  // The section reaches to x = 20 (something other than a rule lies
  // there): nothing meets the edge, so the start is the crossing furthest
  // right across the middle height.
  zitemtree* tree = treeof(makerectitems(0, 0, 10, 10, 1));
  tree->extent.xmax = 20.0f;
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zitem* r = followoutline(&env, &all, 0.005f);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(closedchain(r));
  EXPECT_NEAR(std::fabs(calcchainarea(r)), 100.0f, 1e-2);
  idelitemlist_impl(&r);
  ideletetree_impl(&tree);
}

TEST(FollowPath, TheOutlineOfWhatTheFilterLetsThrough) {
  // A cut square and a crease square to its right: with a filter of cuts
  // alone the probe goes at the right edge of the cuts.
  zitem* items = join(makerectitems(0, 0, 10, 10, 1), makerectitems(20, 0, 30, 10, 2));
  zitemtree* tree = treeof(items);
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata cuts;
  parsetypeset(&cuts, "0..2,100..", "1");
  zitem* r = followoutline(&env, &cuts, 0.005f);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(closedchain(r));
  EXPECT_NEAR(std::fabs(calcchainarea(r)), 100.0f, 1e-2);
  for (const zitem* it = r; it != nullptr; it = it->next) EXPECT_LE(asline(it)->geom.startx, 10.0f + 1e-4f);
  idelitemlist_impl(&r);
  idelseldata_impl(&cuts);
  ideletetree_impl(&tree);
  clearmsg();
}

TEST(FollowPath, ArcsAndClosedWalks) {
  // A half disc: a diameter and a counter-clockwise half circle; walked
  // back to its start (mode 4) from the middle of the diameter.
  zitem* items = join(line(-5, 0, 5, 0), loopfix::arc(0, 0, 5, 0, 3.14159265f));
  zitemtree* tree = treeof(items);
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zcoord_tag s{0, 0}, e{99, 99};
  zitem* r = followpath(env, &all, &s, 0.0f, &e, 0, 4, 0.005f);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(closedchain(r));
  EXPECT_NEAR(calcchainarea(r), 0.5f * 3.14159265f * 25.0f, 0.05f);
  EXPECT_NEAR(e.x, 0.0f, 1e-4);
  idelitemlist_impl(&r);
  // Mode 3 stops at a dead end instead of turning back.
  zcoord_tag s3{-5, 0}, e3{100, 100};
  zitemtree* spur = treeof(join(line(-5, 0, 5, 0), line(5, 0, 5, 5)));
  zenviron env3;
  initenviron(nullptr, spur, &env3);
  r = followpath(env3, &all, &s3, 0.0f, &e3, 0, 3, 0.005f);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(countlist(r), 2);
  idelitemlist_impl(&r);
  ideletetree_impl(&spur);
  ideletetree_impl(&tree);
}

TEST(FollowPath, FromAPointTowardsAnother) {
  // An L, from one end towards the other.
  zitemtree* tree = treeof(join(line(0, 0, 10, 0), line(10, 0, 10, 10)));
  zitem* r = followpathdir(tree, {0, 0}, 3.0f, {10, 10});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(countlist(r), 2);
  const zcoord_tag e = endof(r);
  EXPECT_NEAR(e.x, 10.0f, 1e-4);
  EXPECT_NEAR(e.y, 10.0f, 1e-4);
  idelitemlist_impl(&r);
  // B within 0.005 of A: the angle decides the first item and B stays the
  // end point, reached again only by coming back.
  r = followpathdir(tree, {5, 0}, 0.0f, {5.003f, 0});
  ASSERT_NE(r, nullptr);
  zcoord_tag first;
  itemendpt(r, &first);
  EXPECT_NEAR(first.x, 10.0f, 1e-4);  // went right, as the angle said
  const zcoord_tag back = endof(r);
  EXPECT_NEAR(back.x, 5.0f, 0.005f);  // B, taken onto the line like the start
  EXPECT_NEAR(back.y, 0.0f, 1e-4);
  idelitemlist_impl(&r);
  ideletetree_impl(&tree);
}

TEST(FollowPath, CrowdedCornersAreSortedOutByASearchCircle) {
  // A line crosses the right side 0.08 above the corner: with tolerance
  // 0.2 the junction crowds the corner and the walk circles it.
  zitemtree* tree = treeof(join(makerectitems(0, 0, 10, 10, 1), line(9.5f, 0.08f, 10.5f, 0.08f)));
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zcoord_tag s{5, 5}, e{0, 0};
  zitem* r = followpath(env, &all, &s, 0.0f, &e, 0, 1, 0.2f);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(closedchain(r));
  EXPECT_NEAR(calcchainarea(r), 100.0f, 0.1f);
  for (const zitem* it = r; it != nullptr; it = it->next) EXPECT_LT(asline(it)->typecode, 32764);
  idelitemlist_impl(&r);
  ideletetree_impl(&tree);
}

TEST(FollowPath, TheRunOfOneBezier) {
  // An S-curve going on into a line: mode 2 walks the curve's pieces only.
  zitem* bz = nullptr;
  allocitem(&bz, ITEM_BEZIER);
  asbezier(bz)->p[0] = {0, 0};
  asbezier(bz)->p[1] = {3, 5};
  asbezier(bz)->p[2] = {7, -5};
  asbezier(bz)->p[3] = {10, 0};
  asbezier(bz)->typecode = 1;
  zitemtree* tree = treeof(join(bz, line(10, 0, 15, 0)));
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  for (int side : {0, 2}) {
    SCOPED_TRACE(side);
    zcoord_tag s{0, 0}, e{10, 0};
    zitem* r = followpath(env, &all, &s, std::atan2(5.0f, 3.0f), &e, side, 2, 0.005f);
    ASSERT_NE(r, nullptr);
    EXPECT_GE(countlist(r), 2);
    const zcoord_tag end = endof(r);
    EXPECT_NEAR(end.x, 10.0f, 1e-3);
    EXPECT_NEAR(end.y, 0.0f, 1e-3);
    idelitemlist_impl(&r);
  }
  ideletetree_impl(&tree);
}

TEST(FollowPath, LoopAroundAPointOfADesign) {
  zdoc_tag doc;
  initdoc(&doc);
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  uint16_t number = 100;
  for (zitem* it = join(makerectitems(0, 0, 10, 10, 1), line(5, -2, 5, 12)); it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    ashdr(it)->itemnum = number++;
    additemnode(&doc, it, doc.rootsection, nullptr);
    it = next;
  }
  zseldata all;
  iinitseldata_impl(&all);
  zholesec* loop = looparoundpointcore(&doc, {7, 5}, &all);
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(closedchain(loop->items));
  EXPECT_NEAR(std::fabs(calcchainarea(loop->items)), 50.0f, 1e-2);
  CleanUpHoleSecStruct_impl(&loop);
  EXPECT_EQ(looparoundpointcore(&doc, {50, 50}, &all), nullptr);
  EXPECT_TRUE(msgok());
  freedoc(&doc);
}

}  // namespace

namespace {

zitem* conitem(int16_t kind, float px, float py, float vx, float vy) {
  zitem* c = nullptr;
  allocitem(&c, ITEM_CONLINE);
  ascon(c)->kind = kind;
  ascon(c)->point = {px, py};
  ascon(c)->vector = {vx, vy};
  return c;
}

}  // namespace

TEST(FollowPath, ConstructionItemsAreWalkedLikeDrawnOnes) {
  // An open U closed by an unbounded construction line across its top:
  // the loop about a point inside takes the stretch of that line between
  // the uprights, as a drawn rule (no marker code left).
  zitem* items = join(line(0, 10, 0, 0), join(line(0, 0, 10, 0), join(line(10, 0, 10, 10), conitem(0, -50, 10, 1, 0))));
  zitem* r = followclosedpath(&items, {5, 5});
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(closedchain(r));
  EXPECT_NEAR(std::fabs(calcchainarea(r)), 100.0f, 1e-2);
  EXPECT_EQ(countlist(r), 4);
  for (const zitem* it = r; it != nullptr; it = it->next) EXPECT_LT(asline(it)->typecode, 32764);
  idelitemlist_impl(&r);

  // A drawn line ending on a construction circle turns onto it.
  items = join(line(-20, 0, -5, 0), conitem(1, 0, 0, 5, 0));
  zitemtree* tree = treeof(items);
  r = followpathdefault(tree, {-20, 0}, 0.0f, {0, 5}, 1, 0.005f);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(countlist(r), 2);
  const zcoord_tag e = endof(r);
  EXPECT_NEAR(e.x, 0.0f, 1e-3);
  EXPECT_NEAR(e.y, 5.0f, 1e-3);
  idelitemlist_impl(&r);
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

namespace {

class FollowCursor : public DesignTest {};

TEST_F(FollowCursor, TheItemEndShowsOnlyWhereTheViewTracksIt) {
  zscreenstate* screen = viewscreenstate(&view);
  ASSERT_NE(screen, nullptr);
  doc.displayed = 1;
  screen->wnd.shown = 1;
  zitem* walk = join(loopfix::line(0, 0, 10, 0), loopfix::line(10, 0, 10, 7));
  const zcoord_tag before = view.lastpoint;
  screen->marker.on = 0;  // not tracking: nothing moves, nothing switches on
  showitemend(walk);
  EXPECT_EQ(screen->marker.on, 0);
  EXPECT_EQ(view.lastpoint.x, before.x);
  EXPECT_EQ(view.lastpoint.y, before.y);
  screen->marker.on = 1;
  showitemend(walk);
  EXPECT_FLOAT_EQ(view.lastpoint.x, 10.0f);
  EXPECT_FLOAT_EQ(view.lastpoint.y, 7.0f);
  EXPECT_NEAR(view.lastangle, std::numbers::pi_v<float> / 2.0f, 1e-5);
  EXPECT_FLOAT_EQ(screen->marker.lasty, 7.0f);
  idelitemlist_impl(&walk);
  clearmsg();
}

}  // namespace

TEST(FollowPath, TheRunOfALongBezierAmongOthers) {
  // A long curve with another curve near its far end only: the walk must
  // know every piece of its own curve from the start, or the numbering of
  // a later gathering would stop it part way.
  auto bezier = [](zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d) {
    zitem* bz = nullptr;
    allocitem(&bz, ITEM_BEZIER);
    asbezier(bz)->p[0] = a;
    asbezier(bz)->p[1] = b;
    asbezier(bz)->p[2] = c;
    asbezier(bz)->p[3] = d;
    asbezier(bz)->typecode = 1;
    return bz;
  };
  zitem* items = join(bezier({100, 0}, {100, 20}, {120, 20}, {120, 40}),
                      join(bezier({0, 0}, {30, 50}, {70, -50}, {100, 0}), line(100, 0, 150, 0)));
  zitemtree* tree = treeof(items);
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zcoord_tag s{0, 0}, e{100, 0};
  zitem* r = followpath(env, &all, &s, std::atan2(5.0f, 3.0f), &e, 2, 2, 0.005f);
  ASSERT_NE(r, nullptr);
  const zcoord_tag end = endof(r);
  EXPECT_NEAR(end.x, 100.0f, 1e-2);
  EXPECT_NEAR(end.y, 0.0f, 1e-2);
  idelitemlist_impl(&r);
  ideletetree_impl(&tree);
}

TEST(FollowPath, ALoneConstructionCircleIsAClosedPath) {
  // The circle alone: the loop about its centre is the whole circle as one
  // drawn item. Far out (its right side beyond a thousand units of the
  // point) the probe from the point still reaches it, also past a drawn
  // item that lies nearer but away from the probe's line.
  struct Case {
    float cx, r;
    bool withline;
  } cases[] = {{0, 5, false}, {1500, 1600, false}, {1500, 1600, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    zitem* items = conitem(1, c.cx, 0, c.r, 0);
    if (c.withline) items = join(line(-5, 30, 5, 30), items);
    zitem* r = followclosedpath(&items, {0, 0});
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(closedchain(r));
    EXPECT_NEAR(std::fabs(calcchainarea(r)), std::numbers::pi_v<float> * c.r * c.r, 1e-3 * c.r * c.r);
    for (const zitem* it = r; it != nullptr; it = it->next) EXPECT_LT(asline(it)->typecode, 32764);
    idelitemlist_impl(&r);
  }
  EXPECT_TRUE(msgok());
}

namespace {

// Floats from a fixed-seed generator, the same on every library.
struct zdraw {
  std::mt19937 gen{20261218};
  float operator()(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(gen() >> 8) / static_cast<float>(1u << 24);
  }
  bool chance(float p) { return (*this)(0.0f, 1.0f) < p; }
};

// Lines, arcs and Beziers of three rule types strewn over a square, some
// drawn twice over, with a long line across everything and a construction
// line and circle; in random order, so that the tree's number order is no
// order in space.
zitem* strewndesign(zdraw& draw, int count, float span) {
  std::vector<zitem*> items;
  for (int k = 0; k < count; ++k) {
    const float x = draw(0, span), y = draw(0, span);
    const int code = 1 + static_cast<int>(draw(0, 3));
    const float kind = draw(0, 1);
    zitem* it;
    if (kind < 0.55f) {
      const float len = draw.chance(0.05f) ? 0.003f : draw(0.5f, 12.0f), a = draw(0, 6.283f);
      it = line(x, y, x + len * std::cos(a), y + len * std::sin(a), code);
    } else if (kind < 0.85f) {
      it = loopfix::arc(x, y, draw(0.2f, 8.0f), draw(0, 6.283f), draw(-6.283f, 6.283f), code);
    } else {
      allocitem(&it, ITEM_BEZIER);
      asbezier(it)->p[0] = {x, y};
      for (int i = 1; i < 4; ++i) asbezier(it)->p[i] = {x + draw(-6, 6), y + draw(-6, 6)};
      asbezier(it)->typecode = static_cast<int16_t>(code);
    }
    items.push_back(it);
    if (draw.chance(0.1f)) items.push_back(icopyitem_impl(it));  // stacked
  }
  items.push_back(line(-5, span / 2, span + 5, span / 2 + 2));
  items.push_back(conitem(0, 10, 10, 1, 1));
  items.push_back(conitem(1, span / 2, span / 2, span / 5, 0));
  std::shuffle(items.begin(), items.end(), draw.gen);
  zitem* list = nullptr;
  for (auto k = items.rbegin(); k != items.rend(); ++k) {
    (*k)->next = list;
    list = *k;
  }
  return list;
}

}  // namespace

TEST(FollowPath, TheNearTableHandsOutWhatTheSearchDoes) {
  // A small design in one section, and one big enough to be cut into
  // sections numbered 1, 2, ..., under filters on kinds, rule types, section
  // classes and depth, and placed by a turn.
  zdraw draw;
  zseldata all, noarcs, types, classes, depth;
  iinitseldata_impl(&all);
  iinitseldata_impl(&noarcs);
  noarcs.kindflags[1] = 0;
  iinitseldata_impl(&types);
  setseltypevalue(&types, SELK_TYPES, 2);
  iinitseldata_impl(&classes);
  setseltypevalue(&classes, SELK_CLASSES, 3);
  addselrange(&classes, SELK_CLASSES, 5);
  iinitseldata_impl(&depth);
  depth.level = 1;
  ztransform_tag turned{30.0f, -7.0f, 0.6f, -0.8f, 0.8f, 0.6f};
  struct Case {
    const char* what;
    const zseldata* filter;
    const ztransform_tag* placed;
  } cases[] = {{"all", &all, nullptr},          {"no arcs", &noarcs, nullptr}, {"rule type 2", &types, nullptr},
               {"classes", &classes, nullptr}, {"depth", &depth, nullptr},   {"placed", &all, &turned}};
  struct Design {
    int count;
    float span;
    int windows;
    bool damaged;  // extents of inner nodes that no longer hold their leaves, one with a NaN
  } designs[] = {{600, 100, 150, false}, {28000, 700, 30, false}, {600, 100, 100, true}};
  for (const Design& d : designs) {
    SCOPED_TRACE(d.count);
    SCOPED_TRACE(d.damaged);
    zitemtree* tree = nullptr;
    treeadditems(nullptr, strewndesign(draw, d.count, d.span), 0, &tree);
    // The sub-sections of a big design become sections of classes 1, 2, ...
    // of a section, as in a document, so that the filter's classes and depth
    // reach them.
    addsectionnode(tree, "D", 1, nullptr);
    int sections = 0;
    foreachsectionentry(tree, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      n->header->parentnode = tree;
      n->header->classcode = static_cast<int16_t>(++sections);
    });
    EXPECT_EQ(sections > 0, d.count > 10000);
    if (d.damaged) {
      zitemtree* shrunk = tree->left->left;
      ASSERT_EQ(shrunk->kind, TREE_INNER);
      shrunk->extent = {40, 60, 40, 60};
      // One that holds no construction item, which the search never sets apart.
      zitemtree* broken = tree->left->right->right;
      if (broken->hasconstr) broken = tree->left->right->left;
      ASSERT_EQ(broken->kind, TREE_INNER);
      ASSERT_FALSE(broken->hasconstr);
      broken->extent.ymax = std::numeric_limits<float>::quiet_NaN();
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      zenviron env;
      initenviron(nullptr, tree, &env);
      if (c.placed != nullptr) {
        env.hastransform = 1;
        env.transform = *c.placed;
      }
      int nonempty = 0;
      for (int k = 0; k < d.windows; ++k) {
        // Mostly small windows; some reach past the design, one takes it all.
        const float x = draw(-0.2f * d.span, 1.2f * d.span), y = draw(-0.2f * d.span, 1.2f * d.span);
        const float w = draw(0.01f, k % 10 == 0 ? 60.0f : 10.0f), h = draw(0.01f, 10.0f);
        const zsize_tag box = k == 0 ? zsize_tag{-d.span, 2 * d.span, -d.span, 2 * d.span} : zsize_tag{x, x + w, y, y + h};
        SCOPED_TRACE(k);
        bool tabled = false;
        zitem* searched = followgathernear(&env, c.filter, box, false);
        zitem* fromtable = followgathernear(&env, c.filter, box, true, &tabled);
        EXPECT_TRUE(tabled);
        ASSERT_EQ(countlist(searched), countlist(fromtable));
        nonempty += countlist(searched) > 2;  // more than the construction items
        for (const zitem *a = searched, *b = fromtable; a != nullptr; a = a->next, b = b->next) {
          ASSERT_EQ(a->type, b->type);
          EXPECT_EQ(asline(a)->itemnum, asline(b)->itemnum);
          EXPECT_EQ(asline(a)->typecode, asline(b)->typecode);
          EXPECT_EQ(std::memcmp(&asline(a)->geom, &asline(b)->geom, sizeof(zgeomline)), 0);
        }
        idelitemlist_impl(&searched);
        idelitemlist_impl(&fromtable);
      }
      if (c.filter == &all && c.placed == nullptr) {
        EXPECT_GT(nonempty, d.windows / 3);
      }
    }
    ideletetree_impl(&tree);
  }
  idelseldata_impl(&types);
  idelseldata_impl(&classes);
  EXPECT_TRUE(msgok());
}

TEST(FollowPath, AWalkStopsAtItsFirstRepeat) {
  // A walk that never meets its end goes round a polygon (drawn once, then
  // with every side drawn twice over) from the middle of a side: after a
  // full turn it walks the second side again and stops there, that item
  // ending the path.
  constexpr int kSides = 300;
  for (int layers : {1, 2}) {
    SCOPED_TRACE(layers);
    std::vector<zcoord_tag> corner;
    for (int k = 0; k <= kSides; ++k) {
      const float a = 6.2831853f * static_cast<float>(k % kSides) / kSides;
      corner.push_back({100 * std::cos(a), 100 * std::sin(a)});
    }
    zitem* items = nullptr;
    for (int copy = 0; copy < layers; ++copy)
      for (int k = 0; k < kSides; ++k)
        items = join(items, line(corner[k].x, corner[k].y, corner[k + 1].x, corner[k + 1].y));
    zitemtree* tree = treeof(items);
    zenviron env;
    initenviron(nullptr, tree, &env);
    zseldata all;
    iinitseldata_impl(&all);
    zcoord_tag s{(corner[0].x + corner[1].x) / 2, (corner[0].y + corner[1].y) / 2}, e{500, 500};
    zitem* r = followpath(env, &all, &s, std::numbers::pi_v<float> / 2, &e, 0, 3, 0.005f);
    ASSERT_NE(r, nullptr);
    std::vector<const zlineitem*> path;
    for (const zitem* it = r; it != nullptr; it = it->next) path.push_back(asline(it));
    // The half side, the other sides, the first side whole, the second again.
    ASSERT_EQ(path.size(), static_cast<size_t>(kSides + 2));
    auto repeatof = [&](size_t k) {
      const zgeomline& g = path[k]->geom;
      for (size_t j = 0; j < k; ++j) {
        const zgeomline& h = path[j]->geom;
        if (std::fabs(g.startx - h.startx) < 0.005f && std::fabs(g.starty - h.starty) < 0.005f &&
            std::fabs(g.endx - h.endx) < 0.005f && std::fabs(g.endy - h.endy) < 0.005f)
          return true;
      }
      return false;
    };
    EXPECT_TRUE(repeatof(path.size() - 1));
    for (size_t k = 0; k + 1 < path.size(); ++k) EXPECT_FALSE(repeatof(k)) << k;
    EXPECT_NEAR(path.back()->geom.startx, corner[1].x, 1e-4);
    EXPECT_NEAR(path.back()->geom.endx, corner[2].x, 1e-4);
    idelitemlist_impl(&r);
    ideletetree_impl(&tree);
  }
  EXPECT_TRUE(msgok());
}

namespace {

// A 100 x 60 rectangle whose sides zig-zag outwards by 0.2 in n items in
// all, one corner of the teeth pushed out by push.
zitem* zigzagrectangle(int n, float push) {
  std::vector<zcoord_tag> pts;
  const float corners[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
  const int per = n / 4;
  for (int side = 0; side < 4; ++side) {
    const float x0 = corners[side][0], y0 = corners[side][1];
    const float dx = (corners[side + 1][0] - x0) / per, dy = (corners[side + 1][1] - y0) / per;
    const float nx = dy != 0 ? (dy > 0 ? 0.2f : -0.2f) : 0.0f, ny = dx != 0 ? (dx > 0 ? -0.2f : 0.2f) : 0.0f;
    for (int i = 0; i < per; ++i) {
      const float o = i % 2 == 1 ? (side == 0 && i == per / 2 + 1 ? 1.0f + push : 1.0f) : 0.0f;
      pts.push_back({x0 + dx * i + nx * o, y0 + dy * i + ny * o});
    }
  }
  zitem* list = nullptr;
  for (size_t k = pts.size(); k-- > 0;) {
    const zcoord_tag a = pts[k], b = pts[(k + 1) % pts.size()];
    zitem* l = line(a.x, a.y, b.x, b.y);
    l->next = list;
    list = l;
  }
  return list;
}

TEST(FollowPath, ALongWalkOverDenseTeethSeesEachDesignAsDrawn) {
  // Thousands of windows over one walk, each sharing most of its items
  // with the one before; then the same walk over the design redrawn with
  // one tooth pushed further out, which its outline must show.
  zseldata all;
  iinitseldata_impl(&all);
  double areas[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    zitemtree* tree = treeof(zigzagrectangle(2000, k == 0 ? 0.0f : 5.0f));
    zenviron env;
    initenviron(nullptr, tree, &env);
    zitem* r = followoutline(&env, &all, 0.005f);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(closedchain(r));
    // Every item once: the walk starts at the tip of a tooth on the right
    // edge, where two items meet.
    EXPECT_EQ(countlist(r), 2000);
    areas[k] = std::fabs(calcchainarea(r));
    idelitemlist_impl(&r);
    ideletetree_impl(&tree);
  }
  // The pushed tooth on the bottom side stands 1 further out over its base
  // of two steps of 0.2: a triangle of 0.4 by 1 more.
  EXPECT_NEAR(areas[1] - areas[0], 0.5 * 0.4 * 1.0, 2e-3);
  EXPECT_TRUE(msgok());
}

TEST(FollowPath, OutlineFromARightEdgeWithGapsAtBothEnds) {
  // The right side of a 10 x 10 square stops short of both corners; the
  // walk starts on it and must still come round to it.
  struct Case {
    float below, above, tol;
  } cases[] = {
      {0.05f, 0.05f, 0.1f}, {0.05f, 0.05f, 0.25f}, {0.2f, 0.2f, 0.25f}, {0.005f, 0.05f, 0.1f}, {0.05f, 0.0f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below * 1000 + c.above);
    zitem* items = join(line(0, 0, 10, 0),
                        join(line(10, c.below, 10, 10 - c.above), join(line(10, 10, 0, 10), line(0, 10, 0, 0))));
    zitemtree* tree = treeof(items);
    zenviron env;
    initenviron(nullptr, tree, &env);
    zseldata all;
    iinitseldata_impl(&all);
    zitem* r = followoutline(&env, &all, c.tol);
    EXPECT_NE(r, nullptr);
    if (r != nullptr) {
      EXPECT_TRUE(closedchain(r));
      EXPECT_NEAR(std::fabs(calcchainarea(r)), 100.0f, 0.1f);
      idelitemlist_impl(&r);
    }
    ideletetree_impl(&tree);
    clearmsg();
  }
}

// A drawing whose rightmost point is a corner, with a crease running from
// that corner into the drawing: the walk starts where the drawing reaches
// its right edge, on the outline, not part-way along the crease.
TEST(FollowPath, OutlineStartsAtTheRightmostCorner) {
  zitem* items = join(line(10, 0, 0, 10), join(line(0, 10, -10, 0), join(line(-10, 0, 0, -10),
                                                                          join(line(0, -10, 10, 0), line(10, 0, 2, -3)))));
  zitemtree* tree = treeof(items);
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zitem* r = followoutline(&env, &all, 0.005f);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(closedchain(r));
  EXPECT_NEAR(std::fabs(calcchainarea(r)), 200.0f, 1e-2);
  for (const zitem* it = r; it != nullptr; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    EXPECT_NEAR(std::fabs(g.startx) + std::fabs(g.starty), 10.0f, 1e-3) << "off the outline";
  }
  idelitemlist_impl(&r);
  ideletetree_impl(&tree);
  clearmsg();
}

}  // namespace
