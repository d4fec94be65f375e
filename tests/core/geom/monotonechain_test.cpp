#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/geom/monotonechain.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

std::vector<zcoord_tag> vertices(const zitem* chain) {
  std::vector<zcoord_tag> out;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (out.empty()) out.push_back(startof(i));
    out.push_back(endof(i));
  }
  return out;
}

void expectpath(const zitem* chain, const std::vector<zcoord_tag>& want) {
  const std::vector<zcoord_tag> got = vertices(chain);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(got[k].x, want[k].x, 1e-3f) << k;
    EXPECT_NEAR(got[k].y, want[k].y, 1e-3f) << k;
  }
}

TEST(MonotoneChain, KeepsTheHighestItemOverEachStretch) {
  // A chain running to lower x with a pocket under an overhang that opens
  // to the right, then a step down that runs back under the part before.
  Chain c;
  c.path({{10, 0}, {6, 0}, {6, 2}, {8, 2}, {8, 4}, {2, 4}, {2, 3}, {3, 3}, {3, 1}, {-2, 1}});
  zitem* chain = c.head;
  c.head = c.tail = nullptr;
  monotonechain(&chain, 9, -1);
  expectpath(chain, {{9, 0}, {8, 0}, {8, 4}, {2, 4}, {2, 1}, {-1, 1}});
  idelitemlist_impl(&chain);
}

TEST(MonotoneChain, RunsTheOtherWayAndCutsArcs) {
  // An arch over x 0..10 given from right to left, asked for left to right.
  Chain c;
  c.add(arcitem(5, 0, 5, 0.0f, 3.1415927f));
  zitem* chain = c.head;
  c.head = c.tail = nullptr;
  monotonechain(&chain, 2, 8);
  ASSERT_NE(chain, nullptr);
  const std::vector<zcoord_tag> v = vertices(chain);
  EXPECT_NEAR(v.front().x, 2, 1e-3f);
  EXPECT_NEAR(v.back().x, 8, 1e-3f);
  float lastx = -1e9f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    EXPECT_GT(g.endx, g.startx);
    EXPECT_GE(g.startx, lastx - 1e-3f);
    lastx = g.endx;
    // Still pieces of the arch.
    EXPECT_NEAR(std::hypot(g.startx - 5, g.starty), 5, 1e-3f);
    EXPECT_NEAR(std::hypot(g.endx - 5, g.endy), 5, 1e-3f);
    EXPECT_NEAR(g.length, std::fabs(g.sweep) * 5, 1e-3f);
  }
  idelitemlist_impl(&chain);
}

TEST(MonotoneChain, AStackSeenEndOnKeepsItsFirstHighestItem) {
  // Twenty items over one stretch at heights out of order, an arc whose
  // circle stands far above them but which runs below them all, and two
  // items at the top height: the one that starts first is kept, whole.
  Chain c;
  for (int k = 0; k < 20; ++k) {
    const float y = 0.5f * static_cast<float>((k * 7) % 19);
    c.line(0, y, 10, y);
  }
  c.add(arc(5, 25, 20, -1.5707964f - 0.25f, 0.5f));
  c.line(0, 9.5f, 10, 9.5f, 5);
  c.line(-1, 9.5f, 10, 9.5f, 3);
  zitem* chain = c.head;
  c.head = c.tail = nullptr;
  monotonechain(&chain, -1, 10);
  expectpath(chain, {{-1, 9.5f}, {10, 9.5f}});
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(asline(chain)->typecode, 3);
  idelitemlist_impl(&chain);
}

TEST(MonotoneChain, ChainOutsideTheRangeComesBackEmpty) {
  Chain c;
  c.path({{20, 0}, {15, 0}});
  zitem* chain = c.head;
  c.head = c.tail = nullptr;
  monotonechain(&chain, 10, 0);
  EXPECT_EQ(chain, nullptr);
  zitem* none = nullptr;
  monotonechain(&none, 10, 0);
  EXPECT_EQ(none, nullptr);
}

TEST(MonotoneChain, ABrokenArcGivesTheSameProfileWhateverLiesFarBelow) {
  // An arc whose sweep was lost reads as no height anywhere; items far
  // below the others must not change which item the profile keeps.
  auto profile = [](bool withlow) {
    Chain c;
    zitem* a = arc(0, -200, 150, 1.5697963f, -0.066f);
    asline(a)->geom.sweep = std::numeric_limits<float>::quiet_NaN();
    c.add(a);
    c.line(1, 5, 9, 5, 7);
    if (withlow) {
      c.line(1, -100, 9, -100);
      c.line(1, -101, 9, -101);
    }
    zitem* chain = c.head;
    c.head = c.tail = nullptr;
    monotonechain(&chain, 0, 10);
    std::vector<int> rules;
    for (const zitem* i = chain; i != nullptr; i = i->next) rules.push_back(asline(i)->typecode);
    idelitemlist_impl(&chain);
    return rules;
  };
  EXPECT_EQ(profile(true), profile(false));
}

}  // namespace
