// Finishing steps of counter outline loops and the counter runs of a loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../geom/chainitems.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

using chaintest::arc;
using chaintest::line;

zitem* typed(zitem* it, int16_t code, int16_t pointage = 4) {
  asline(it)->typecode = code;
  asline(it)->pointage = pointage;
  return it;
}

zitem* tailof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

zitem* chainof(std::initializer_list<zitem*> items) {
  zitem* list = nullptr;
  for (zitem* it : items) appenditem(&list, it);
  return list;
}

void expectconnected(const zitem* list, bool closed) {
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const zitem* next = it->next != nullptr ? it->next : (closed ? list : nullptr);
    if (next == nullptr) break;
    EXPECT_NEAR(asline(it)->geom.endx, asline(next)->geom.startx, 1e-3);
    EXPECT_NEAR(asline(it)->geom.endy, asline(next)->geom.starty, 1e-3);
  }
}

class CounterFinish : public ::testing::Test {
 protected:
  void SetUp() override {
    t.cutoffset = 2;
    t.creaseoffset = 1.5f;
    t.chwwg = 1.0f;
    t.pgap = 0.1f;
    t.comfac = 1;
    derivecountertune(&t);
  }
  void TearDown() override {
    clearcounterlists(&t);
    EXPECT_EQ(pooledcounterruns(), 0);
    EXPECT_EQ(pooledoffsetpoints(), 0);
  }
  zcountertune t;
};

TEST_F(CounterFinish, NotchedOutlineOfALoneCrease) {
  zitem* k = line(0, 0, 20, 0, 2);
  zitem* out = notchedoutline(t, k);
  ASSERT_EQ(countlist(out), 10);
  expectconnected(out, true);
  float xmin = 1e9f, xmax = -1e9f;
  for (const zitem* it = out; it != nullptr; it = it->next) {
    EXPECT_EQ(asline(it)->typecode, 14);
    xmin = std::fmin(xmin, asline(it)->geom.startx);
    xmax = std::fmax(xmax, asline(it)->geom.startx);
  }
  const float h = 0.65f * std::fmin(t.cutoffset, t.creaseoffset);
  EXPECT_NEAR(xmin, -h, 1e-4);
  EXPECT_NEAR(xmax, 20 + h, 1e-4);
  idelitemlist_impl(&out);
  idelitemlist_impl(&k);
}

TEST_F(CounterFinish, ShortPlainRunsAreRelabelled) {
  zitem* list = chainof({typed(line(0, 0, 1, 0), 82), typed(line(1, 0, 1.4f, 0), 103), typed(line(1.4f, 0, 1.8f, 0), 103),
                         typed(line(1.8f, 0, 2, 0), 82), typed(line(2, 0, 7, 0), 103)});
  relabelshortruns(list, 82, t.cutoffset / 2);
  std::vector<int> got;
  for (const zitem* it = list; it != nullptr; it = it->next) got.push_back(asline(it)->typecode);
  EXPECT_EQ(got, (std::vector<int>{82, 82, 82, 82, 103}));
  relabelshortruns(list, 102, 6);
  EXPECT_EQ(asline(tailof(list))->typecode, 102);
  EXPECT_EQ(asline(tailof(list))->pointage, 3);
  idelitemlist_impl(&list);
}

TEST_F(CounterFinish, DetourAroundOneCircle) {
  zitem* x = line(0, 0, 10, 0, 103);
  const zcirclerec c{{5, 0}, 1};
  detouraroundpoints(x, &c, 1);
  ASSERT_EQ(countlist(x), 3);
  expectconnected(x, false);
  const zgeomline& g = asline(x->next)->geom;
  EXPECT_NEAR(g.radius, 1, 1e-4);
  EXPECT_NEAR(g.centrex, 5, 1e-5);
  EXPECT_GT(g.sweep, 0);
  EXPECT_LT(asline(x)->geom.radius, 0);
  EXPECT_NEAR(asline(x->next->next)->geom.endx, 10, 1e-5);
  // The path keeps clear of the circle.
  for (const zitem* it = x; it != nullptr; it = it->next) EXPECT_GE(std::hypot(asline(it)->geom.endx - 5, asline(it)->geom.endy), 0.999f);
  idelitemlist_impl(&x);
}

// A counter-clockwise 40 x 20 loop whose bottom edge runs through the given
// plain (103) points between two gap pieces (82).
zitem* dentedloop(std::initializer_list<zcoord_tag> dent) {
  zitem* list = typed(line(0, 0, 5, 0), 82);
  zcoord_tag at{5, 0};
  for (const zcoord_tag& p : dent) {
    appenditem(&list, typed(line(at.x, at.y, p.x, p.y), 103));
    at = p;
  }
  appenditem(&list, typed(line(at.x, at.y, 30, 0), 103));
  appenditem(&list, typed(line(30, 0, 40, 0), 82));
  appenditem(&list, typed(line(40, 0, 40, 20), 82));
  appenditem(&list, typed(line(40, 20, 0, 20), 82));
  appenditem(&list, typed(line(0, 20, 0, 0), 82));
  return list;
}

bool hasvertex(const zitem* list, zcoord_tag p) {
  for (const zitem* it = list; it != nullptr; it = it->next)
    if (std::hypot(asline(it)->geom.startx - p.x, asline(it)->geom.starty - p.y) < 1e-3) return true;
  return false;
}

TEST_F(CounterFinish, PlainRunsLeftOfTheirShortcutAreCutAcross) {
  t.addoffset = 0;
  // A dent into the loop: its run is replaced by the straight shortcut.
  zitem* loop = dentedloop({{10, 3}, {15, 0}});
  finishcounterloop(t, nullptr, &loop);
  expectconnected(loop, true);
  EXPECT_FALSE(hasvertex(loop, {10, 3}));
  EXPECT_NEAR(calcchainarea(loop), 800, 1e-2);
  for (const zitem* it = loop; it != nullptr; it = it->next) EXPECT_EQ(asline(it)->typecode, 103);
  idelitemlist_impl(&loop);

  // A run that dips out past its chord is narrowed to the part up to the
  // start lying farthest to the left; the dip stays.
  loop = dentedloop({{10, 3}, {15, 3.5f}, {20, -1}, {25, 0}});
  finishcounterloop(t, nullptr, &loop);
  expectconnected(loop, true);
  EXPECT_FALSE(hasvertex(loop, {10, 3}));
  EXPECT_TRUE(hasvertex(loop, {15, 3.5f}));
  EXPECT_TRUE(hasvertex(loop, {20, -1}));
  idelitemlist_impl(&loop);

  // A bulge out of the loop is no shortcut.
  loop = dentedloop({{10, -3}, {15, 0}});
  finishcounterloop(t, nullptr, &loop);
  EXPECT_TRUE(hasvertex(loop, {10, -3}));
  idelitemlist_impl(&loop);

  // A run of one piece, a flat arc into the loop, is cut across too.
  const float half = 0.1f, r = 12.5f / std::sin(half);
  loop = chainof({typed(line(0, 0, 5, 0), 82),
                  typed(arc(17.5f, -r * std::cos(half), r, static_cast<float>(M_PI / 2) + half, -2 * half), 103),
                  typed(line(30, 0, 40, 0), 82), typed(line(40, 0, 40, 20), 82), typed(line(40, 20, 0, 20), 82),
                  typed(line(0, 20, 0, 0), 82)});
  ASSERT_LT(calcchainarea(loop), 799);
  finishcounterloop(t, nullptr, &loop);
  expectconnected(loop, true);
  EXPECT_NEAR(calcchainarea(loop), 800, 1e-2);
  idelitemlist_impl(&loop);
}

TEST_F(CounterFinish, ShortcutsGoRoundCreaseEndsTheyTakeIn) {
  t.addoffset = 0;
  const float w = t.halfwidth;
  // A crease end inside the dent that the shortcut closes is gone round,
  // one outside it is not, even when its circle reaches over the shortcut.
  struct {
    const char* what;
    zcoord_tag centre;
    bool detour;
  } cases[] = {
      {"inside the dent", {10, 1.2f}, true},
      {"outside, reaching over", {22, -0.5f * w}, false},
  };
  for (const auto& c : cases) {
    zitem* end = arc(c.centre.x, c.centre.y, 0.01f, 0, 6.28f);
    appenditem(&t.creaseends, end);
    zitem* loop = dentedloop({{10, 3}, {15, 0}});
    finishcounterloop(t, nullptr, &loop);
    expectconnected(loop, true);
    EXPECT_FALSE(hasvertex(loop, {10, 3})) << c.what;
    float nearest = 1e9f;
    for (const zitem* it = loop; it != nullptr; it = it->next)
      nearest = std::fmin(nearest, std::hypot(asline(it)->geom.endx - c.centre.x, asline(it)->geom.endy - c.centre.y));
    if (c.detour) {
      EXPECT_GT(countlist(loop), 5) << c.what;
      // Part of the dent stays out of the outline, the rest comes in.
      EXPECT_LT(calcchainarea(loop), 799.5f) << c.what;
      EXPECT_GT(calcchainarea(loop), 785.5f) << c.what;
      EXPECT_GE(nearest, w) << c.what;
    } else {
      EXPECT_NEAR(calcchainarea(loop), 800, 1e-2) << c.what;
    }
    idelitemlist_impl(&loop);
    idelitemlist_impl(&t.creaseends);
  }
}

TEST_F(CounterFinish, ShortcutsBridgeTheGuardsTheyRunInto) {
  t.addoffset = 0;
  const float w = t.halfwidth;
  const float found = w + 0.8f;  // from a guard's bottom to the rule outside
  auto square = [](float x0, float y0, float x1, float y1) {
    return chainof({typed(line(x0, y0, x1, y0), 7, 0), typed(line(x1, y0, x1, y1), 7, 0),
                    typed(line(x1, y1, x0, y1), 7, 0), typed(line(x0, y1, x0, y0), 7, 0)});
  };
  struct {
    const char* what;
    float x0, y0, x1, y1;
    bool bridged;
    bool bulge;  // a dent over the whole run, the shortcut bowed into it
  } cases[] = {
      {"across the shortcut", 20, -1, 24, 0.5f, true, false},
      {"away from the shortcut", 20, 5, 24, 6, false, false},
      // The bowed shortcut runs through it, but inside the region it takes
      // in: nothing to bridge.
      {"inside the region taken in", 16, 0.3f, 19, 0.8f, false, true},
  };
  for (const auto& c : cases) {
    zitemtree* source = nullptr;
    const float ruley = c.y0 - found;
    treeadditems(nullptr, line(0, std::fmin(ruley, -1.0f - found), 40, std::fmin(ruley, -1.0f - found), 1), 0, &source);
    zholesec* guard = nullptr;
    newloop(&guard);
    guard->items = square(c.x0, c.y0, c.x1, c.y1);
    guard->stroke = 0;
    guard->depth = 0;
    t.guardloops = guard;
    t.addoffset = c.bulge ? 0.5f : 0;
    zitem* loop = c.bulge ? dentedloop({{17.5f, 3}}) : dentedloop({{10, 3}, {15, 0}});
    finishcounterloop(t, source, &loop);
    expectconnected(loop, true);
    EXPECT_EQ(guard->depth, c.bridged ? 1 : 0) << c.what;
    if (c.bulge) {
      // Bowed by the added offset: about two thirds of 25 x 0.5 taken off.
      EXPECT_NEAR(calcchainarea(loop), 800 - 25 * 0.5f * 2 / 3, 0.2) << c.what;
      idelitemlist_impl(&loop);
      t.guardloops = nullptr;
      CleanUpHoleSecStruct_impl(&guard);
      ideletetree_impl(&source);
      continue;
    }
    // The loop gives way to the guard grown clear of the rule (mitred).
    const float b = (found - w) * t.comfac;
    const float area = c.bridged ? 800 - (c.x1 - c.x0 + 2 * b) * (c.y1 + b) : 800;
    EXPECT_NEAR(calcchainarea(loop), area, 0.05) << c.what;
    for (const zitem* it = loop; it != nullptr; it = it->next) EXPECT_EQ(asline(it)->typecode, 103) << c.what;
    idelitemlist_impl(&loop);
    t.guardloops = nullptr;
    CleanUpHoleSecStruct_impl(&guard);
    ideletetree_impl(&source);
  }
}

TEST_F(CounterFinish, LoopKeepingAndDropping) {
  const float v = t.halfwidth;
  struct {
    float s102, s103, s82;
    bool keep;
  } cases[] = {{0, 2 * v + 0.01f, 0, true}, {0, 2 * v - 0.01f, 0, false}, {1, 1, 0.1f, true},
               {1, 2 * v + 0.5f - 1 - 0.01f, 0.1f, false}};
  for (const auto& c : cases) {
    zitem* list = chainof({typed(line(0, 0, c.s102 + 1e-6f, 0), 102), typed(line(0, 0, c.s103, 0), 103),
                           typed(line(0, 0, c.s82 + 1e-6f, 0), 82)});
    EXPECT_EQ(keepcounterloop(t, list), c.keep) << c.s102 << " " << c.s103 << " " << c.s82;
    idelitemlist_impl(&list);
  }
  zitem* nothing = chainof({typed(line(0, 0, 1, 0), 102), typed(line(1, 0, 0, 0), 82)});
  EXPECT_FALSE(dropcounterloops(&nothing));
  EXPECT_EQ(nothing, nullptr);
}

TEST_F(CounterFinish, CornerArcTypes) {
  zitem* small = arc(0, 0, 0.05f, 0, 1.5707963f);
  adjustcountercorner(t, nullptr, small);
  EXPECT_EQ(asline(small)->typecode, 102);
  EXPECT_EQ(asline(small)->pointage, 3);
  EXPECT_LT(asline(small)->geom.radius, 0);
  zitem* big = arc(0, 0, 2, 0, 1.5707963f);
  adjustcountercorner(t, nullptr, big);
  EXPECT_EQ(asline(big)->typecode, 103);
  EXPECT_NEAR(asline(big)->geom.radius, 2, 1e-5);
  ideleteitem_impl(&small);
  ideleteitem_impl(&big);
}

TEST_F(CounterFinish, FlaggedPiecesFuse) {
  // Three pieces of one circle become the one arc.
  zitem* list = chainof({typed(arc(0, 0, 5, 0, 0.3f), 1, 2), typed(arc(0, 0, 5, 0.3f, 0.3f), 1, 2),
                         typed(arc(0, 0, 5, 0.6f, 0.3f), 1, 2), typed(line(0, 0, 1, 1), 102, 3)});
  fuseflaggedpieces(&list);
  ASSERT_EQ(countlist(list), 2);
  EXPECT_NEAR(asline(list)->geom.radius, 5, 1e-3);
  EXPECT_NEAR(asline(list)->geom.sweep, 0.9f, 1e-4);
  EXPECT_EQ(asline(list)->typecode, 103);
  EXPECT_EQ(asline(list)->pointage, 4);
  EXPECT_EQ(asline(list->next)->typecode, 102);
  idelitemlist_impl(&list);
  zitem* single = typed(line(0, 0, 1, 0), 1, 2);
  fuseflaggedpieces(&single);
  EXPECT_EQ(asline(single)->typecode, 103);
  idelitemlist_impl(&single);
}

TEST_F(CounterFinish, SplitAtMidStart) {
  zitem* list = chainof({line(0, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, 0, 0)});
  zitem* second = list->next;
  splitatmidstart(second, &list);
  ASSERT_EQ(countlist(list), 4);
  EXPECT_NEAR(asline(list)->geom.starty, 5, 1e-5);
  EXPECT_EQ(tailof(list), second);
  EXPECT_NEAR(asline(second)->geom.endy, 5, 1e-5);
  expectconnected(list, true);
  idelitemlist_impl(&list);
}

TEST_F(CounterFinish, ExactTurnBackOnly) {
  zitem* a = line(0, 0, 10, 0);
  zitem* back = line(10, 0, 0, 0);
  zitem* nearly = line(10, 0, 10 - 10 * std::cos(0.01f), 10 * std::sin(0.01f));
  EXPECT_TRUE(exactturnback(a, back));
  EXPECT_FALSE(exactturnback(a, nearly));
  ideleteitem_impl(&a);
  ideleteitem_impl(&back);
  ideleteitem_impl(&nearly);
}

// Two creases alongside the bottom of a square: the pieces of the bottom in
// their zones are the channel stretches.
int runsfor(zcountertune& t, float gap) {
  const float reach = std::sqrt(t.halfwidth * t.halfwidth - 0.09f);
  appenditem(&t.extracreases, line(10, 0.3f, 20, 0.3f, 2));
  const float x = 20 + 2 * reach + gap;
  appenditem(&t.extracreases, line(x, 0.3f, x + 10, 0.3f, 2));
  zitem* items = nullptr;
  zitem* creases = nullptr;
  makecreaseloops(&t, &items, &creases);
  idelitemlist_impl(&creases);
  zitem* loop = chainof({line(0, 0, 60, 0), line(60, 0, 60, 40), line(60, 40, 0, 40), line(0, 40, 0, 0)});
  zitemtree* cuts = nullptr;
  zitem* copy = icopyitemlist_impl(loop, nullptr);
  treeadditems(nullptr, copy, 0, &cuts);
  zcounterrun* runs = collectcounterruns(t, cuts, loop);
  int n = 0;
  for (zcounterrun* r = runs; r != nullptr; r = r->next) {
    ++n;
    for (const zitem* it = r->items; it != nullptr; it = it->next) EXPECT_EQ(asline(it)->typecode, 102);
  }
  freecounterruns(&runs);
  ideletetree_impl(&cuts);
  idelitemlist_impl(&loop);
  clearcounterlists(&t);
  return n;
}

TEST_F(CounterFinish, ChannelStretchesJoinAcrossSmallGaps) {
  EXPECT_EQ(runsfor(t, 1.0f), 1);
  EXPECT_EQ(runsfor(t, 1.3f), 2);
}

}  // namespace

namespace {

TEST_F(CounterFinish, FilletsKeepClearOfCuts) {
  const float c = t.cutoffset;
  // Nothing near: the full 1.5 c.
  zitem* s = chainof({typed(line(0, 0, 20, 0), 103), typed(line(20, 0, 20, 20), 103)});
  EXPECT_EQ(filletpass(t, nullptr, s, 0.01f), 1);
  ASSERT_EQ(countlist(s), 3);
  EXPECT_NEAR(asline(s->next)->geom.radius, 1.5f * c, 0.03f * c);
  EXPECT_NEAR(asline(s->next)->geom.centrex, 20 - 1.5f * c, 0.05f * c);
  expectconnected(s, false);
  idelitemlist_impl(&s);
  // A right turn with a cut 2 from the joint: at most e sqrt(0.5 cos + 0.50001).
  zitem* cut = line(22, 1, 22, -1);
  zitemtree* cuts = nullptr;
  treeadditems(nullptr, cut, 0, &cuts);
  zitem* r = chainof({typed(line(0, 0, 20, 0), 103), typed(line(20, 0, 20, -20), 103)});
  EXPECT_EQ(filletpass(t, cuts, r, 0.01f), 1);
  ASSERT_EQ(countlist(r), 3);
  EXPECT_LE(asline(r->next)->geom.radius, 2 * std::sqrt(0.50001f) + 1e-3f);
  EXPECT_GT(asline(r->next)->geom.radius, 1.2f);
  EXPECT_LT(asline(r->next)->geom.sweep, 0);
  expectconnected(r, false);
  idelitemlist_impl(&r);
  ideletetree_impl(&cuts);
  // Straight on: nothing to do.
  zitem* on = chainof({typed(line(0, 0, 10, 0), 103), typed(line(10, 0, 20, 0.05f), 103)});
  EXPECT_EQ(filletpass(t, nullptr, on, 0.01f), 0);
  idelitemlist_impl(&on);
}

TEST_F(CounterFinish, TabDepthAndReach) {
  t.btminc = 1;
  t.btcoff = 2;
  zitem* e = line(0, 0, 10, 0, 2);
  asline(e)->bridgeset = 255;
  EXPECT_NEAR(tabdepth(t, e), 2, 1e-6);
  EXPECT_NEAR(tabreach(t, e), 3, 1e-6);
  asline(e)->bridgeset = 0;
  EXPECT_NEAR(tabdepth(t, e), 0, 1e-6);
  EXPECT_NEAR(tabreach(t, e), 1, 1e-6);
  ideleteitem_impl(&e);
}

}  // namespace

namespace {

TEST_F(CounterFinish, JoinAcrossASmallGap) {
  zitem* x = line(0, 0, 10, 0);
  zitem* f = line(10, 0.05f, 20, 0.05f);
  zcoord_tag at{0, 0};
  EXPECT_TRUE(joinbyintersection(x, f, 1, &at));
  EXPECT_NEAR(at.x, 10, 1e-5);
  EXPECT_NEAR(at.y, 0.025f, 1e-5);
  // A gap far beyond the tolerance does not close.
  zitem* far = line(10, 3, 20, 3);
  EXPECT_FALSE(joinbyintersection(x, far, 1, &at));
  ideleteitem_impl(&x);
  ideleteitem_impl(&f);
  ideleteitem_impl(&far);
}

TEST_F(CounterFinish, WigglesAreDropped) {
  zitem* s = chainof({typed(line(0, 0, 10, 0), 103), typed(line(10, 0, 10, 0.2f), 103), typed(line(10, 0.2f, 20, 0.2f), 103)});
  EXPECT_TRUE(dropwiggles(t, nullptr, s, t.cutoffset, 0));
  ASSERT_EQ(countlist(s), 2);
  expectconnected(s, false);
  EXPECT_NEAR(asline(s)->geom.endy, 0.1f, 1e-4);
  idelitemlist_impl(&s);
  // A chain of two items is never refitted.
  zitem* two = chainof({typed(line(0, 0, 1, 0), 103), typed(line(1, 0, 2, 0.1f), 103)});
  fitarcs(t, nullptr, two);
  EXPECT_EQ(countlist(two), 2);
  idelitemlist_impl(&two);
}

TEST_F(CounterFinish, ArcFitTakesTheTangentThatRunsOnIntoTheArc) {
  t.cutoffset = 20;
  // From (20, 0) the tangent to the circle of radius 10 about the origin
  // that runs on into a counter-clockwise arc touches it at 60 degrees;
  // both straight pieces lie along that tangent, within the deviation.
  for (const float sense : {1.0f, -1.0f}) {
    const float kDeg = 3.14159265f / 180;
    zitem* arcitem = sense > 0 ? arc(0, 0, 10, 55 * kDeg, 95 * kDeg, 103) : arc(0, 0, 10, -55 * kDeg, -95 * kDeg, 103);
    const float sy = asline(arcitem)->geom.starty;
    zitem* k = chainof({typed(line(20, 0, 12.5f, sense * 4.3301f), 103),
                        typed(line(12.5f, sense * 4.3301f, asline(arcitem)->geom.startx, sy), 103), arcitem});
    fitarcs(t, nullptr, k);
    ASSERT_EQ(countlist(k), 2) << sense;
    EXPECT_NEAR(asline(k)->geom.endx, 5, 1e-2);
    EXPECT_NEAR(asline(k)->geom.endy, sense * 8.6603f, 1e-2);
    expectconnected(k, false);
    idelitemlist_impl(&k);
  }
}

TEST_F(CounterFinish, SmoothingRoundsPlainCornersOnly) {
  zitem* loop = chainof({typed(line(0, 0, 30, 0), 103), typed(line(30, 0, 30, 30), 103), typed(line(30, 30, 0, 30), 102, 3),
                         typed(line(0, 30, 0, 0), 103)});
  // The cut outline lies the cut offset outside.
  zitem* source = chainof({line(-2, -2, 32, -2), line(32, -2, 32, 32), line(32, 32, -2, 32), line(-2, 32, -2, -2)});
  zitemtree* cuts = nullptr;
  treeadditems(nullptr, source, 0, &cuts);
  smoothcounterloop(t, cuts, cuts, &loop);
  ideletetree_impl(&cuts);
  ASSERT_NE(loop, nullptr);
  expectconnected(loop, true);
  int arcs = 0, channel = 0;
  for (const zitem* it = loop; it != nullptr; it = it->next) {
    if (asline(it)->typecode == 102) {
      ++channel;
      EXPECT_NEAR(asline(it)->geom.length, 30, 1e-4);
    } else {
      EXPECT_EQ(asline(it)->typecode, 103);
      EXPECT_EQ(asline(it)->pointage, 4);
    }
    if (asline(it)->geom.radius > 0) {
      ++arcs;
      EXPECT_NEAR(asline(it)->geom.radius, 1.5f * t.cutoffset, 0.1f);
    }
  }
  EXPECT_EQ(channel, 1);
  // The corner inside the plain stretch is rounded; the joints with the
  // channel piece stay sharp.
  EXPECT_EQ(arcs, 1);
  idelitemlist_impl(&loop);
}

}  // namespace

namespace {

TEST_F(CounterFinish, TabShapes) {
  t.peroff = 0;
  // A quarter-turn angle: a half circle over the crease end.
  zitem* tabs = nullptr;
  zitem* bases = nullptr;
  tabshape(t, {0, 0}, {10, 0}, 1.5707963f, 100, 1, false, &tabs, &bases);
  ASSERT_EQ(countlist(tabs), 2);
  const zgeomline& g = asline(tabs)->geom;
  EXPECT_NEAR(g.radius, 5, 1e-3);
  EXPECT_NEAR(g.sweep, 3.14159265f, 1e-3);
  EXPECT_NEAR(g.starty, t.halfwidth, 1e-5);
  EXPECT_EQ(bases, nullptr);
  idelitemlist_impl(&tabs);
  // Deeper than the depth allows: a flat bottom at the depth.
  const float depth = 3;
  tabshape(t, {0, 0}, {10, 0}, 1.5707963f, depth, 1, false, &tabs, &bases);
  float top = -1e9f;
  for (const zitem* it = tabs; it != nullptr; it = it->next) top = std::fmax(top, std::fmax(asline(it)->geom.starty, asline(it)->geom.endy));
  EXPECT_NEAR(top, depth, 0.01f);
  EXPECT_GE(countlist(tabs), 4);
  for (const zitem* it = tabs; it != nullptr; it = it->next) EXPECT_EQ(asline(it)->typecode, 103);
  idelitemlist_impl(&tabs);
  // Mode 0 leaves a base item of the channel type.
  tabshape(t, {0, 0}, {10, 0}, 1.5707963f, 100, 0, false, &tabs, &bases);
  ASSERT_EQ(countlist(bases), 1);
  EXPECT_EQ(asline(bases)->typecode, 102);
  idelitemlist_impl(&tabs);
  idelitemlist_impl(&bases);
}

}  // namespace

namespace {

// The angle search of a crease end whose tab reaches too far towards its
// neighbour on the same line: the last step, below the resolution, is
// taken as well.
TEST_F(CounterFinish, TabAngleSearchTakesItsLastStep) {
  t.btminc = 1;
  t.btcoff = 100;
  t.cendcb = 0;
  t.peroff = 0;
  zitem* prev = line(-5, 0, -0.5f, 0, 2);
  zitem* end = line(0, 0, 10, 0, 2);
  asline(end)->bridgeset = 255;
  struct {
    float start, settled;
  } cases[] = {
      // (pi/2 - 1) / 2 halved seven times is the first step below 0.0025.
      {1.0f, 1.5707963f - 0.2853982f / 128},
      // A first step already below the resolution is taken once.
      {1.5707963f - 0.004f, 1.5707963f - 0.002f},
  };
  for (const auto& c : cases) {
    t.btcang = c.start;
    zitem* tabs = nullptr;
    zitem* bases = nullptr;
    creaseendtab(t, prev, nullptr, end, 1, true, &tabs, &bases);
    ASSERT_NE(tabs, nullptr);
    // The main arc sweeps 2 (pi - a).
    EXPECT_NEAR(asline(tabs)->geom.sweep, 2 * (3.14159265f - c.settled), 2e-4) << c.start;
    idelitemlist_impl(&tabs);
    idelitemlist_impl(&bases);
  }
  ideleteitem_impl(&prev);
  ideleteitem_impl(&end);
}

// Room for a tab is made along the whole run of outline joints near the
// crease end, wherever the loop's list happens to start.
TEST_F(CounterFinish, TabRoomDoesNotDependOnWhereTheLoopStarts) {
  t.btminc = 1;
  t.btcoff = 2;
  t.btcang = 1.5707963f;
  float right = 15;
  auto loopfrom = [&](int rotate) {
    std::vector<zitem*> items = {typed(line(-5, -2, right, -2), 103), typed(line(right, -2, right, 2), 103),
                                 typed(line(right, 2, 12.5f, 2), 103)};
    for (float x = 12.5f; x > -2.4f; x -= 2.5f) items.push_back(typed(line(x, 2, x - 2.5f, 2), 103));
    items.push_back(typed(line(-2.5f, 2, -5, 2), 103));
    items.push_back(typed(line(-5, 2, -5, -2), 103));
    std::rotate(items.begin(), items.begin() + rotate, items.end());
    zitem* list = nullptr;
    for (zitem* it : items) appenditem(&list, it);
    return list;
  };
  auto moved = [&](int rotate) {
    zitem* end = line(0, 0, 10, 0, 2);
    asline(end)->bridgeset = 255;
    t.longends = end;
    zitem* loop = loopfrom(rotate);
    EXPECT_TRUE(applycreaseendtabs(t, nullptr, &loop));
    expectconnected(loop, true);
    std::vector<std::pair<float, float>> ends;
    for (const zitem* it = loop; it != nullptr; it = it->next)
      ends.emplace_back(std::round(asline(it)->geom.endx * 1000) / 1000, std::round(asline(it)->geom.endy * 1000) / 1000);
    std::sort(ends.begin(), ends.end());
    if (right < 15) {
      // A long piece whose box lies beyond the reach of the crease end's box
      // is not cut up.
      int sides = 0;
      for (const zitem* it = loop; it != nullptr; it = it->next)
        if (asline(it)->geom.startx == right && asline(it)->geom.endx == right) ++sides;
      EXPECT_EQ(sides, 1);
    }
    const int flag = asline(end)->bridgeset;
    idelitemlist_impl(&loop);
    idelitemlist_impl(&t.longends);
    return std::make_pair(ends, flag);
  };
  const auto plain = moved(0);
  // Every joint of the upper edge over the crease end moved outward.
  int raised = 0;
  for (const auto& p : plain.first)
    if (p.second > 2.01f && p.first > -1 && p.first < 11) ++raised;
  EXPECT_EQ(raised, 5);
  // Started at the joint at x = 5 of that edge.
  EXPECT_EQ(moved(6), plain);
  right = 13.5f;
  moved(0);
}

TEST_F(CounterFinish, SingleExtraGuardIsARectangleAwayFromTheCrease) {
  auto loopcopy = [] {
    return chainof({typed(line(0, 0, 40, 0), 1), typed(line(40, 0, 40, 40), 1), typed(line(40, 40, 0, 40), 1),
                    typed(line(0, 40, 0, 0), 102, 3)});
  };
  // No crease alongside: no guard loop.
  appenditem(&t.extraoutline, line(10, 10, 30, 10, 1));
  zitem* l = loopcopy();
  makeguardloops(t, nullptr, &l);
  EXPECT_EQ(t.guardloops, nullptr);
  EXPECT_EQ(asline(t.extraoutline)->typecode, 0);
  idelitemlist_impl(&l);
  idelitemlist_impl(&t.extraoutline);
  // A crease 2 above it: a rectangle of the cut offset's width below it.
  appenditem(&t.extraoutline, line(10, 10, 30, 10, 1));
  zitem* crease = line(10, 12, 30, 12, 2);
  zitemtree* side = nullptr;
  treeadditems(nullptr, crease, 0, &side);
  l = loopcopy();
  makeguardloops(t, side, &l);
  ASSERT_NE(t.guardloops, nullptr);
  const zitem* g = t.guardloops->items;
  EXPECT_EQ(countlist(g), 4);
  float ymin = 1e9f, ymax = -1e9f;
  for (const zitem* it = g; it != nullptr; it = it->next) {
    ymin = std::fmin(ymin, asline(it)->geom.starty);
    ymax = std::fmax(ymax, asline(it)->geom.starty);
  }
  EXPECT_NEAR(ymax, 10, 1e-4);
  EXPECT_NEAR(ymin, 10 - t.cutoffset, 1e-4);
  expectconnected(g, true);
  EXPECT_EQ(t.guardloops->stroke, 0);
  idelitemlist_impl(&l);
  ideletetree_impl(&side);
  // The extra taken is freed, the others become thin loops.
  appenditem(&t.extraoutline, line(0, 50, 5, 50, 1));
  zholesec* loops = nullptr;
  addthinloops(t, &loops);
  ASSERT_NE(loops, nullptr);
  EXPECT_EQ(countlist(loops->items), 2);
  EXPECT_EQ(t.extraoutline, nullptr);
  CleanUpHoleSecStruct_impl(&loops);
}

}  // namespace

namespace {

TEST_F(CounterFinish, GuardBridgeKeepsTheClearanceOfTheRulesBeside) {
  // A loop's bottom edge as the shortcut, a rule beside it outside and a
  // guard loop across the edge between the two.
  const float w = t.halfwidth, reach = 4 * w + t.creaseoffset;
  const float rule = -(reach - 0.1f);  // the rule's y, just within reach
  const float found = w + 0.8f;        // from the guard's bottom to the rule
  const float bottom = rule + found, top = 0.3f;
  ASSERT_LT(bottom, top);
  auto square = [](float x0, float y0, float x1, float y1) {
    return chainof({typed(line(x0, y0, x1, y0), 103), typed(line(x1, y0, x1, y1), 103),
                    typed(line(x1, y1, x0, y1), 103), typed(line(x0, y1, x0, y0), 103)});
  };
  struct {
    const char* what;
    float ruley;
    int16_t nearcrease;
    bool bridged;
    float clearance;  // how far the guard grows
  } cases[] = {
      {"rule within reach", rule, 0, true, (found - w) * t.comfac},
      // Near a crease the clearance comes from the rules about the guard's
      // corners: the nearest lies found away, under twice the allowance.
      {"near a crease", rule, 1, true, found < 2 * t.spacing ? found / 2 : 0.4f * (found - 2 * t.spacing) + t.spacing},
      {"rule out of reach", -(reach + 0.5f), 0, false, 0},
  };
  for (const auto& c : cases) {
    zitemtree* source = nullptr;
    treeadditems(nullptr, line(0, c.ruley, 20, c.ruley, 1), 0, &source);
    zitem* loop = square(0, 0, 20, 10);
    zitem* shortcut = typed(line(0, 0, 20, 0), 103);
    zholesec* guard = nullptr;
    newloop(&guard);
    guard->items = square(8, bottom, 12, top);
    guard->stroke = c.nearcrease;
    guard->depth = 0;
    float replaced = -1;
    EXPECT_EQ(guardbridge(t, source, shortcut, guard, &loop, &replaced), c.bridged) << c.what;
    EXPECT_EQ(guard->depth, c.bridged ? 1 : 0) << c.what;
    ASSERT_NE(loop, nullptr) << c.what;
    expectconnected(loop, true);
    // The loop gives way to the guard grown by the clearance (mitred
    // corners), which closes the gap to the rule: the loop goes round it.
    const float b = c.clearance;
    const float area = c.bridged ? 200 - (4 + 2 * b) * (top + b) : 200;
    EXPECT_NEAR(calcchainarea(loop), area, 0.05) << c.what;
    // What of the bottom edge the grown guard covers was replaced.
    EXPECT_NEAR(replaced, c.bridged ? 4 + 2 * b : 0, 0.01) << c.what;
    for (const zitem* it = loop; it != nullptr; it = it->next) {
      EXPECT_EQ(asline(it)->typecode, 103) << c.what;
      EXPECT_EQ(asline(it)->pointage, 4) << c.what;
    }
    idelitemlist_impl(&loop);
    ideleteitem_impl(&shortcut);
    CleanUpHoleSecStruct_impl(&guard);
    ideletetree_impl(&source);
  }
}

}  // namespace

namespace {

// A crease running alongside the bottom of a square from end to end of its
// zone: no crease departs from the run, so every item is dropped and so is
// the run, its record returned.
TEST_F(CounterFinish, RunAlongsideACreaseIsDropped) {
  appenditem(&t.extracreases, line(10, 0.3f, 20, 0.3f, 2));
  zitem* items = nullptr;
  zitem* creases = nullptr;
  makecreaseloops(&t, &items, &creases);
  idelitemlist_impl(&creases);
  zitem* loop = chainof({line(0, 0, 60, 0), line(60, 0, 60, 40), line(60, 40, 0, 40), line(0, 40, 0, 0)});
  zitemtree* cuts = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 0, &cuts);
  zcounterrun* runs = collectcounterruns(t, cuts, loop);
  ASSERT_NE(runs, nullptr);
  EXPECT_GT(pooledcounterruns(), 0);
  makerunends(t, &runs);
  EXPECT_EQ(runs, nullptr);
  EXPECT_EQ(pooledcounterruns(), 0);
  freecounterruns(&runs);
  ideletetree_impl(&cuts);
  idelitemlist_impl(&loop);
}

}  // namespace

namespace {

class CounterRunsInLoops : public CounterFinish {};

// A square whose bottom is a marked channel piece and whose right side
// starts with a long piece and a short one.
zitem* channelsquare() {
  return chainof({typed(line(0, 0, 10, 0), 102, 3), typed(line(10, 0, 10, 6), 103), typed(line(10, 6, 10, 8), 103),
                  typed(line(10, 8, 10, 10), 103), typed(line(10, 10, 0, 10), 103), typed(line(0, 10, 0, 0), 103)});
}

TEST_F(CounterRunsInLoops, EntriesAreShapedWithoutRunsAndLeaveNoEmptyPieces) {
  // Split limits of 15 and 7.5: the long right-side piece is the shortcut,
  // cut back to its joint with the short one; on the way back the two
  // equal halves of the left side become one joint piece.
  t.cutoffset = 30;
  zitem* square = channelsquare();
  insertcounterruns(t, nullptr, nullptr, &square);
  ASSERT_NE(square, nullptr);
  expectconnected(square, true);
  for (const zitem* it = square; it != nullptr; it = it->next) {
    EXPECT_GT(asline(it)->geom.length, 0.005f);
    EXPECT_EQ(asline(it)->itemnum, 0);
  }
  idelitemlist_impl(&square);
  // Limits of 6 and 3: the long plain pieces are split even though the loop
  // has no run to put in.
  t.cutoffset = 12;
  square = channelsquare();
  insertcounterruns(t, nullptr, nullptr, &square);
  ASSERT_NE(square, nullptr);
  expectconnected(square, true);
  float longest = 0;
  for (const zitem* it = square; it != nullptr; it = it->next)
    if (asline(it)->typecode == 103) longest = std::max(longest, asline(it)->geom.length);
  EXPECT_LT(longest, 9.0f);
  idelitemlist_impl(&square);
}

}  // namespace
