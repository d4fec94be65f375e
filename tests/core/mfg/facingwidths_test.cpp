// Facing widths of cut-out loops: width classes, centre lines and the loops
// that do not qualify.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/geom/itemends.h"
#include "core/mfg/facingwidths.h"
#include "core/model/itemlist.h"
#include "loopfixtures.h"

namespace {

using loopfix::arc;
using loopfix::line;

constexpr float kPi = 3.14159265f;

zitem* polygon(const std::vector<zcoord_tag>& p, int code = 100) {
  zitem* l = nullptr;
  for (size_t k = 0; k < p.size(); ++k) {
    const zcoord_tag a = p[k], b = p[(k + 1) % p.size()];
    iappitemlist_impl(line(a.x, a.y, b.x, b.y, code), &l);
  }
  return l;
}

struct Lists {
  std::vector<zitem*> v;
  zitem* operator()(zitem* l) {
    v.push_back(l);
    return l;
  }
  ~Lists() {
    for (zitem*& l : v) idelitemlist_impl(&l);
  }
};

TEST(FacingWidths, StraightSlotGivesItsWidthAndCentreLine) {
  Lists keep;
  // A slot 10 long and 0.6 wide with round ends, counter-clockwise.
  zitem* slot = keep(loopfix::join(
      loopfix::join(line(0, 0, 10, 0, 100), arc(10, 0.3f, 0.3f, -kPi / 2, kPi, 100)),
      loopfix::join(line(10, 0.6f, 0, 0.6f, 100), arc(0, 0.3f, 0.3f, kPi / 2, kPi, 100))));
  float w1 = -1, w2 = -1;
  zitem* centres = nullptr;
  ASSERT_EQ(facingwidths(slot, &w1, &w2, &centres), 1);
  keep(centres);
  EXPECT_NEAR(w1, 0.6f, 1e-4);
  EXPECT_EQ(w2, 0.0f);
  ASSERT_EQ(loopfix::count(centres), 1);
  const zgeomline& g = asline(centres)->geom;
  EXPECT_NEAR(g.starty, 0.3f, 1e-4);
  EXPECT_NEAR(g.endy, 0.3f, 1e-4);
  EXPECT_NEAR(g.startx, 0.0f, 1e-4);
  EXPECT_NEAR(g.endx, 10.0f, 1e-4);
  EXPECT_EQ(asline(centres)->typecode, 100);
  // The same slot clockwise measures the same.
  zitem* cw = keep(icopyitemlist_impl(slot, nullptr));
  reverseitemlist(&cw);
  keep.v.back() = cw;
  float c1 = 0, c2 = 0;
  EXPECT_EQ(facingwidths(cw, &c1, &c2, nullptr), 1);
  EXPECT_NEAR(c1, 0.6f, 1e-4);
}

TEST(FacingWidths, ConcentricArcsFaceAcrossTheirRadii) {
  Lists keep;
  // A half ring between radii 4.4 and 5 about the origin.
  zitem* ring = keep(loopfix::join(loopfix::join(arc(0, 0, 5, 0, kPi, 101), line(-5, 0, -4.4f, 0, 101)),
                                   loopfix::join(arc(0, 0, 4.4f, kPi, -kPi, 101), line(4.4f, 0, 5, 0, 101))));
  float w1 = 0, w2 = 0;
  zitem* centres = nullptr;
  ASSERT_EQ(facingwidths(ring, &w1, &w2, &centres), 1);
  keep(centres);
  EXPECT_NEAR(w1, 0.6f, 1e-3);
  ASSERT_EQ(loopfix::count(centres), 1);
  const zgeomline& g = asline(centres)->geom;
  EXPECT_NEAR(g.radius, 4.7f, 1e-3);
  EXPECT_NEAR(g.length, 4.7f * kPi, 1e-2);
  EXPECT_NEAR(g.startx, 4.7f, 1e-3);
  EXPECT_NEAR(g.endx, -4.7f, 1e-3);
}

TEST(FacingWidths, SecondClassUpToOnePointSixTimesTheFirst) {
  // A stepped slot: 10 long at width 1, then 5 long at the wider width.
  struct Case {
    float wide, second;
  } cases[] = {{1.4f, 1.4f}, {1.55f, 1.55f}, {2.0f, 0.0f}};
  for (const Case& c : cases) {
    Lists keep;
    zitem* loop = keep(polygon({{0, 0}, {15, 0}, {15, c.wide}, {10, c.wide}, {10, 1}, {0, 1}}));
    float w1 = 0, w2 = -1;
    zitem* centres = nullptr;
    ASSERT_EQ(facingwidths(loop, &w1, &w2, &centres), 1) << c.wide;
    keep(centres);
    EXPECT_NEAR(w1, 1.0f, 1e-4) << c.wide;
    EXPECT_NEAR(w2, c.second, 1e-4) << c.wide;
    // The narrow part's centre line, and the wide part's while it counts.
    EXPECT_EQ(loopfix::count(centres), c.second > 0 ? 2 : 1) << c.wide;
    bool narrow = false;
    for (const zitem* i = centres; i != nullptr; i = i->next)
      if (std::fabs(asline(i)->geom.starty - 0.5f) < 1e-4 && std::fabs(asline(i)->geom.length - 10) < 1e-3) narrow = true;
    EXPECT_TRUE(narrow) << c.wide;
  }
}

TEST(FacingWidths, DistancesWithinTwoHundredthsShareAClass) {
  Lists keep;
  // A slightly tapered slot: one side at 0.6, its continuation at 0.615.
  zitem* loop = keep(polygon({{0, 0}, {20, 0}, {20, 0.615f}, {10, 0.615f}, {10, 0.6f}, {0, 0.6f}}));
  float w1 = 0, w2 = -1;
  ASSERT_EQ(facingwidths(loop, &w1, &w2, nullptr), 1);
  EXPECT_NEAR(w1, 0.6075f, 1e-3);
  EXPECT_EQ(w2, 0.0f);
}

TEST(FacingWidths, OtherChainsLeaveTheOutputsAlone) {
  Lists keep;
  zitem* cut = keep(polygon({{0, 0}, {10, 0}, {10, 1}, {0, 1}}, 1));
  zitem* open = keep(loopfix::join(line(0, 0, 10, 0, 100), line(10, 1, 0, 1, 100)));
  zitem* mixed = keep(polygon({{0, 0}, {10, 0}, {10, 1}, {0, 1}}));
  asline(mixed->next)->typecode = 2;
  zitem* gaps = keep(polygon({{0, 0}, {10, 0}, {10, 1}, {0, 1}}));
  asline(gaps->next)->typecode = 215;
  asline(gaps->next->next->next)->typecode = 99;
  // A circle: nothing faces.
  zitem* circle = keep(loopfix::join(arc(0, 0, 3, 0, kPi, 100), arc(0, 0, 3, kPi, kPi, 100)));
  for (zitem* l : {cut, open, mixed, circle}) {
    float w1 = -1, w2 = -1;
    zitem* centres = nullptr;
    EXPECT_EQ(facingwidths(l, &w1, &w2, &centres), 0);
    EXPECT_EQ(w1, -1.0f);
    EXPECT_EQ(w2, -1.0f);
    EXPECT_EQ(centres, nullptr);
  }
  // Gap pieces belong to a cut-out loop.
  float w1 = 0, w2 = 0;
  EXPECT_EQ(facingwidths(gaps, &w1, &w2, nullptr), 1);
  EXPECT_NEAR(w1, 1.0f, 1e-4);
}

TEST(FacingWidths, OutsideGapsOfAUDoNotCount) {
  Lists keep;
  // A U of legs 1 wide with a gap 0.5 between them: the gap lies outside.
  zitem* u = keep(polygon({{0, 0}, {2.5f, 0}, {2.5f, 10}, {1.5f, 10}, {1.5f, 1}, {1, 1}, {1, 10}, {0, 10}}));
  float w1 = 0, w2 = 0;
  ASSERT_EQ(facingwidths(u, &w1, &w2, nullptr), 1);
  EXPECT_NEAR(w1, 1.0f, 1e-4);
  EXPECT_EQ(w2, 0.0f);  // the next class, across the legs' 10, is too wide
}

TEST(FacingWidths, ItemsFaceOnlyWhereNothingStandsBetween) {
  Lists keep;
  // Two square bulbs 6 wide and a neck 0.6 wide and 3 long: the bulbs' far
  // sides see each other only through the neck.
  zitem* loop = keep(polygon({{0, 0}, {6, 0}, {6, 2.7f}, {9, 2.7f}, {9, 0}, {15, 0}, {15, 6}, {9, 6}, {9, 3.3f},
                              {6, 3.3f}, {6, 6}, {0, 6}}));
  float w1 = 0, w2 = 0;
  zitem* centres = nullptr;
  ASSERT_EQ(facingwidths(loop, &w1, &w2, &centres), 1);
  keep(centres);
  EXPECT_NEAR(w1, 6.0f, 1e-4);
  EXPECT_NEAR(w2, 0.6f, 1e-4);
  bool neck = false;
  for (const zitem* i = centres; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (std::fabs(g.starty - 3) < 1e-4f && std::fabs(g.endy - 3) < 1e-4f && std::fabs(g.length - 3) < 1e-3f) neck = true;
    // No centre line runs at 7.5 across the whole loop.
    EXPECT_FALSE(std::fabs(g.startx - 7.5f) < 1e-3f && std::fabs(g.endx - 7.5f) < 1e-3f);
  }
  EXPECT_TRUE(neck);
}

// Random closed loops, some retracing, with zero-length and huge items: an
// answer or none, never a crash, and every centre line a finite item.
TEST(FacingWidths, RandomLoops) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> u(-5.0f, 5.0f);
  for (int round = 0; round < 300; ++round) {
    std::vector<zcoord_tag> p;
    const int n = 2 + static_cast<int>(rng() % 9);
    for (int k = 0; k < n; ++k) {
      zcoord_tag q{u(rng), u(rng)};
      if (!p.empty() && rng() % 6 == 0) q = p.back();
      if (rng() % 40 == 0) q.x = 1e30f;
      p.push_back(q);
    }
    if (rng() % 3 == 0) p.push_back(p[p.size() - 2]);  // a retrace
    Lists keep;
    zitem* loop = keep(polygon(p, rng() % 2 ? 100 : 101));
    if (rng() % 5 == 0) asline(loop)->typecode = 215;
    float w1 = -1, w2 = -1;
    zitem* centres = nullptr;
    const int r = facingwidths(loop, &w1, &w2, &centres);
    keep(centres);
    if (r == 0) {
      EXPECT_EQ(centres, nullptr);
      continue;
    }
    EXPECT_TRUE(std::isfinite(w1) && w1 > 0);
    EXPECT_TRUE(w2 == 0 || w2 <= 1.6f * w1);
    for (const zitem* i = centres; i != nullptr; i = i->next) EXPECT_TRUE(std::isfinite(asline(i)->geom.length));
  }
}

}  // namespace
