// Side pieces of a fold from its face outlines and the solver's chain helpers.
#include "core/fold/sidepieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

using pt = std::pair<float, float>;

// A polyline through the points, every line with the rule type code.
zitem* polyline(std::initializer_list<pt> points, int16_t code = 2) {
  zitem* list = nullptr;
  const pt* prev = nullptr;
  for (const pt& p : points) {
    if (prev != nullptr) {
      zlineitem* l = newlinexy(prev->first, prev->second, p.first, p.second);
      l->typecode = code;
      appenditem(&list, l);
    }
    prev = &p;
  }
  return list;
}

zitem* lines(std::initializer_list<std::pair<pt, pt>> segs) {
  zitem* list = nullptr;
  for (const auto& s : segs) appenditem(&list, newlinexy(s.first.first, s.first.second, s.second.first, s.second.second));
  return list;
}

int16_t code(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

struct chains {
  zitem* a = nullptr;
  zitem* b = nullptr;
  zholesec* pieces = nullptr;
  ~chains() {
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
    deletelooplist(&pieces);
  }
};

TEST(SidePieces, IdenticalOutlinesGiveNoPiecesAndCutEndsBecomeCreases) {
  chains c;
  c.a = polyline({{0, 0}, {5, 0}, {10, 0}}, 1);
  c.b = polyline({{0, 0}, {5, 0}, {10, 0}});
  bool bridged = false;
  c.pieces = arcifyruns(&c.a, c.b, &bridged);
  EXPECT_EQ(c.pieces, nullptr);
  EXPECT_FALSE(bridged);
  // The chain stays as it was but for its two cut ends.
  ASSERT_EQ(countlist(c.a), 2);
  EXPECT_EQ(code(c.a), 2);
  EXPECT_EQ(code(c.a->next), 2);
  EXPECT_NEAR(itemlength(c.a), 5.0f, 1e-4f);
  EXPECT_NEAR(itemlength(c.a->next), 5.0f, 1e-4f);
}

TEST(SidePieces, ItemsRunningBackAlongTheirLineAreJoined) {
  struct Case {
    pt a, b, c;
    int items;
    float endx;
  } cases[] = {
      {{0, 0}, {5, 0}, {3, 0}, 1, 3.0f},    // the shorter second runs back inside the first
      {{0, 0}, {2, 0}, {-3, 0}, 1, -3.0f},  // the longer second runs back past the first's start
      {{0, 0}, {5, 0}, {10, 0}, 2, 10.0f},  // straight on: two items stay
      {{0, 0}, {5, 0}, {5, 3}, 2, 5.0f},    // a corner stays
  };
  for (const Case& k : cases) {
    zitem* chain = polyline({k.a, k.b, k.c});
    mergecollinearitems(&chain);
    ASSERT_EQ(countlist(chain), k.items) << k.c.first;
    zcoord_tag s{}, e{};
    chainends(chain, &s, &e);
    EXPECT_NEAR(e.x, k.endx, 1e-4f) << k.c.first;
    idelitemlist_impl(&chain);
  }
}

TEST(SidePieces, NotchBecomesOnePieceAndAStraightBridge) {
  chains c;
  c.a = polyline({{0, 0}, {4, 0}, {4, -1}, {6, -1}, {6, 0}, {10, 0}}, 3);
  c.b = polyline({{0, 0}, {5, 0}, {10, 0}});
  bool bridged = false;
  c.pieces = arcifyruns(&c.a, c.b, &bridged);
  EXPECT_TRUE(bridged);
  ASSERT_EQ(countloops(c.pieces), 1);
  EXPECT_EQ(countlist(c.pieces->items), 3);
  ASSERT_EQ(countlist(c.a), 3);
  const zlineitem* bridge = asline(c.a->next);
  EXPECT_LE(bridge->geom.radius, 0.0f);
  EXPECT_NEAR(bridge->geom.startx, 4.0f, 1e-5f);
  EXPECT_NEAR(bridge->geom.endx, 6.0f, 1e-5f);
  // A crease run: the bridge is a plain line whose class counts the run's segments.
  EXPECT_EQ(bridge->typecode, 0);
  EXPECT_EQ(sidepiececlass(bridge), 3);
}

TEST(SidePieces, CutRunIsBridgedKeepingItsRuleAndMarked255) {
  chains c;
  c.a = polyline({{0, 0}, {4, 0}, {5, -1}, {6, 0}, {10, 0}}, 1);
  c.b = polyline({{0, 0}, {5, 0}, {10, 0}});
  bool bridged = false;
  c.pieces = arcifyruns(&c.a, c.b, &bridged);
  // The end items became creases and stay; the cut between them is the run.
  ASSERT_EQ(countloops(c.pieces), 1);
  EXPECT_EQ(countlist(c.pieces->items), 2);
  ASSERT_EQ(countlist(c.a), 3);
  EXPECT_EQ(code(c.a), 2);
  EXPECT_EQ(sidepiececlass(c.a->next), 255);
  EXPECT_EQ(code(c.a->next), 2);
  EXPECT_NEAR(itemlength(c.a->next), 2.0f, 1e-5f);
}

// The bridge over a run bends towards the side the outline turns to after
// it, and is drawn straight once it would sweep more than a quarter turn.
TEST(SidePieces, BridgeBendsWithTheTurnAndStraightensPastAQuarterTurn) {
  const float pi = 3.14159265f;
  for (float turn : {60.0f, 120.0f}) {
    const float r = turn * pi / 180.0f;
    const pt after{6 + 2 * std::cos(r), 2 * std::sin(r)};
    chains c;
    c.a = polyline({{0, 0}, {4, 0}, {5, -1}, {6, 0}, after}, 3);
    c.b = polyline({{0, 0}, {4, 0}, {6, 0}, after});
    bool bridged = false;
    c.pieces = arcifyruns(&c.a, c.b, &bridged);
    EXPECT_TRUE(bridged);
    ASSERT_EQ(countloops(c.pieces), 1) << turn;
    ASSERT_EQ(countlist(c.a), 3) << turn;
    const zgeomline& g = asline(c.a->next)->geom;
    EXPECT_NEAR(g.startx, 4.0f, 1e-4f);
    EXPECT_NEAR(g.endx, 6.0f, 1e-4f);
    if (turn < 90.0f) {
      // Sweep a + b = 60 degrees, centre on the left: the arc bulges left.
      ASSERT_GT(g.radius, 0.0f);
      EXPECT_NEAR(std::fabs(g.sweep), r, 1e-3f);
      zcoord_tag m{};
      igetmidpt_impl(c.a->next, &m);
      EXPECT_NEAR(m.y, std::tan(r / 4), 1e-3f);
    } else {
      EXPECT_LE(g.radius, 0.0f);
    }
  }
}

TEST(SidePieces, CreaseBridgeCountsTheRunsSegmentsUpTo50) {
  std::vector<pt> zig{{0, 0}, {4, 0}};
  for (int k = 1; k < 80; ++k) zig.push_back({4 + k * 0.025f, k % 2 != 0 ? -0.5f : -0.4f});
  zig.push_back({6, 0});
  zig.push_back({10, 0});
  chains c;
  for (size_t k = 1; k < zig.size(); ++k) {
    zlineitem* l = newlinexy(zig[k - 1].first, zig[k - 1].second, zig[k].first, zig[k].second);
    l->typecode = 3;
    appenditem(&c.a, l);
  }
  c.b = polyline({{0, 0}, {5, 0}, {10, 0}});
  bool bridged = false;
  c.pieces = arcifyruns(&c.a, c.b, &bridged);
  ASSERT_EQ(countloops(c.pieces), 1);
  EXPECT_EQ(countlist(c.pieces->items), 80);
  ASSERT_EQ(countlist(c.a), 3);
  EXPECT_EQ(code(c.a->next), 0);
  EXPECT_EQ(sidepiececlass(c.a->next), 50);
}

TEST(SidePieces, SplicedPieceRunsFromStartToEndAlongTheReference) {
  chains c;
  c.b = polyline({{0, 0}, {5, 0}, {10, 0}});
  zholesec* a = nullptr;
  newloop(&a);
  a->items = polyline({{2, 0}, {2, 1}, {8, 1}, {8, 0}});
  zholesec* b = nullptr;
  newloop(&b);
  b->items = polyline({{4, 0}, {4, -1}, {5, -1}, {5, 0}});
  spliceruns(a, c.b, &b);
  ASSERT_EQ(countloops(b), 1);
  zcoord_tag s{}, e{};
  chainends(b->items, &s, &e);
  EXPECT_NEAR(s.x, 2.0f, 1e-4f);
  EXPECT_NEAR(e.x, 8.0f, 1e-4f);
  EXPECT_NEAR(listlength(b->items), 2.0f + 3.0f + 3.0f, 1e-3f);
  // A piece already spanned is left out.
  spliceruns(a, c.b, &b);
  EXPECT_EQ(countloops(b), 1);
  deletelooplist(&a);
  deletelooplist(&b);
}

TEST(ChainHelpers, ClosingGaps) {
  struct gapcase {
    float gap;
    bool closed;
  };
  for (const gapcase& g : {gapcase{0.05f, true}, gapcase{0.2f, false}}) {
    zitem* c = lines({{{0, 0}, {10, 0}}, {{10 + g.gap, 0}, {10, 10}}, {{10, 10}, {0, g.gap}}});
    closefoldchaingaps(&c, 0.1f);
    ASSERT_EQ(countlist(c), 3);
    zcoord_tag e1{}, s2{}, e3{}, s1{};
    itemendpt(c, &e1);
    itemstartpt(c->next, &s2);
    itemendpt(c->next->next, &e3);
    itemstartpt(c, &s1);
    EXPECT_EQ(pointdistance(e1, s2) == 0.0f, g.closed) << g.gap;
    EXPECT_EQ(pointdistance(e3, s1) == 0.0f, g.closed) << g.gap;
    idelitemlist_impl(&c);
  }
  // A full circle keeps its place; items below 0.007 go.
  zcoord_tag centre{0, 0};
  zitem* c = newcircle(&centre, 2.0f, 2);
  appenditem(&c, newlinexy(1.05f, 0.0f, 1.053f, 0.0f));
  const zgeomline before = asline(c)->geom;
  closefoldchaingaps(&c, 0.1f);
  ASSERT_EQ(countlist(c), 1);
  EXPECT_EQ(asline(c)->geom.endx, before.endx);
  idelitemlist_impl(&c);
}

TEST(ChainHelpers, ShortEndsAndJoinedAppends) {
  zitem* c = polyline({{0, 0}, {0.3f, 0}, {4.3f, 0}, {4.5f, 0}});
  dropshortchainends(&c, 0.5f);
  ASSERT_EQ(countlist(c), 1);
  EXPECT_NEAR(itemlength(c), 4.0f, 1e-5f);
  idelitemlist_impl(&c);
  c = polyline({{0, 0}, {0.3f, 0}});
  dropshortchainends(&c, 0.5f);
  EXPECT_EQ(countlist(c), 1);

  appendjoined(&c, newlinexy(0.31f, 0.0f, 2.0f, 0.0f));
  zcoord_tag s{};
  itemstartpt(c->next, &s);
  EXPECT_FLOAT_EQ(s.x, 0.3f);
  appendjoined(&c, nullptr);
  EXPECT_EQ(countlist(c), 2);
  idelitemlist_impl(&c);
  zitem* empty = nullptr;
  appendjoined(&empty, newlinexy(1, 1, 2, 2));
  EXPECT_EQ(countlist(empty), 1);
  idelitemlist_impl(&empty);
}

}  // namespace
