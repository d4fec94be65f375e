#include "core/geom/outlinefit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* chain(std::initializer_list<zcoord_tag> pts) {
  zitem* head = nullptr;
  const zcoord_tag* prev = nullptr;
  for (const zcoord_tag& p : pts) {
    if (prev != nullptr) appenditem(&head, newlineitem(prev, &p));
    prev = &p;
  }
  return head;
}

TEST(OutlineFit, CollinearLinesBecomeOne) {
  zfitrec rec{};
  rec.items = chain({{0, 0}, {3, 0}, {7, 0}});
  simplifylist(0.0508f, &rec);
  ASSERT_EQ(countlist(rec.items), 1);
  EXPECT_FLOAT_EQ(asline(rec.items)->geom.length, 7);
  EXPECT_LT(asline(rec.items)->geom.radius, 0);
  idelitemlist_impl(&rec.items);
}

TEST(OutlineFit, TurnThresholdOfTracedAndGenericModes) {
  // Two long lines meeting at a turn of 0.2 radians, both far longer than
  // six pixels so that the turn is weighted by 1.
  const float c = std::cos(0.2f) * 10, s = std::sin(0.2f) * 10;
  for (bool traced : {true, false}) {
    zfitrec rec{};
    rec.pixel = 0.08466667f;
    rec.items = chain({{0, 0}, {10, 0}, {10 + c, s}});
    int16_t merges = 0;
    fitpass(traced, 5.0f, &rec, &merges);
    EXPECT_EQ(merges, traced ? 1 : 0) << traced;
    idelitemlist_impl(&rec.items);
  }
}

TEST(OutlineFit, ARunOnceStartedTakesTheLooserTurnInBothModes) {
  // Three long lines: the second turns 0.1 from the first (joinable in
  // generic mode), the third 0.25 from the second: too much to start a run
  // in generic mode, but a run already started takes it.
  const auto turned = [](zcoord_tag p, float dir) {
    return zcoord_tag{p.x + 10 * std::cos(dir), p.y + 10 * std::sin(dir)};
  };
  const zcoord_tag a{0, 0}, b{10, 0}, c = turned(b, 0.1f), d = turned(c, 0.35f);
  zfitrec rec{};
  rec.pixel = 0.08466667f;
  rec.items = chain({a, b, c, d});
  int16_t merges = 0;
  fitpass(false, 5.0f, &rec, &merges);
  EXPECT_EQ(merges, 1);
  ASSERT_EQ(countlist(rec.items), 1);
  EXPECT_NEAR(asline(rec.items)->geom.endx, d.x, 1e-3);
  idelitemlist_impl(&rec.items);
}

TEST(OutlineFit, PolygonOfACircleBecomesArcs) {
  // 64 chords of a circle of radius 20: fitted into a few arcs that stay
  // within the tolerance of the chords.
  zitem* head = nullptr;
  for (int i = 0; i < 64; ++i) {
    const double a0 = i * 6.283185307179586 / 64, a1 = (i + 1) * 6.283185307179586 / 64;
    zcoord_tag p{(float)(20 * std::cos(a0)), (float)(20 * std::sin(a0))};
    zcoord_tag q{(float)(20 * std::cos(a1)), (float)(20 * std::sin(a1))};
    appenditem(&head, newlineitem(&p, &q));
  }
  zfitrec rec{};
  rec.items = head;
  simplifylist(0.1f, &rec);
  const int n = countlist(rec.items);
  EXPECT_LT(n, 20);
  EXPECT_GE(n, 1);
  int arcs = 0;
  for (zitem* it = rec.items; it != nullptr; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    if (g.radius > 0) {
      ++arcs;
      EXPECT_NEAR(g.radius, 20, 0.2f);
    }
  }
  EXPECT_GT(arcs, 0);
  idelitemlist_impl(&rec.items);
}

TEST(OutlineFit, ShortListsGetNoPass) {
  // Total length at most 16/3 of the tolerance: only tiny items go.
  zfitrec rec{};
  rec.items = chain({{0, 0}, {0.2f, 0}, {0.205f, 0}, {0.4f, 0}});
  simplifylist(0.1f, &rec);
  EXPECT_EQ(countlist(rec.items), 2);
  idelitemlist_impl(&rec.items);
}

using OutlineFitSection = DesignTest;

TEST_F(OutlineFitSection, FittedRulesKeepTheFirstRulesCodes) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  for (int i = 0; i < 3; ++i) {
    zitem* l = line(100 * (i + 1), 10.0f * i, 0, 10.0f * (i + 1), 0, 5);
    asline(l)->pointage = 2;
    asline(l)->bridgeset = 7;
    additemnode(&doc, l, s, nullptr);
  }
  simplifysection(&doc, 0.0508f, sec("S"), false);
  ASSERT_TRUE(msgok());
  zitemtree* node = nullptr;
  finditembynum(sec("S"), 100, &node);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->item, nullptr);
  const zlineitem* l = asline(node->item);
  EXPECT_FLOAT_EQ(l->geom.length, 30);
  EXPECT_EQ(l->typecode, 5);
  EXPECT_EQ(l->pointage, 2);
  EXPECT_EQ(l->bridgeset, 7) << "the second rule code goes over to the fitted rule";
  EXPECT_EQ(numbers(sec("S")), std::vector<int>{100});
}

}  // namespace
