// The check of a rubber outline: a sound one passes as it is, a clockwise
// loop hanging at a break is cut out, and runs that stop short of one
// another are snapped together but handed back when none of them closes.
#include "mfg/rubber/rubberoutlinecheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "tests/core/mfg/loopfixtures.h"

namespace {

using pt = std::pair<float, float>;

// Lines through the points in order; a break where a pair is {nan, nan}.
zitem* path(std::initializer_list<pt> pts) {
  zitem* list = nullptr;
  const pt* prev = nullptr;
  for (const pt& p : pts) {
    if (std::isnan(p.first)) {
      prev = nullptr;
      continue;
    }
    if (prev != nullptr) list = loopfix::join(list, loopfix::line(prev->first, prev->second, p.first, p.second, 220));
    prev = &p;
  }
  return list;
}
constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

TEST(RubberOutlineCheck, ASoundOutlinePassesAsItIs) {
  zitem* o = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_TRUE(checkoffsetoutline(true, false, 0, false, nullptr, &o));
  EXPECT_EQ(countlist(o), 4);
  EXPECT_NEAR(calcchainarea(o), 100, 0.01f);
  idelitemlist_impl(&o);
  zitem* none = nullptr;
  EXPECT_TRUE(checkoffsetoutline(true, false, 0, false, nullptr, &none));
  EXPECT_TRUE(msgok());
}

TEST(RubberOutlineCheck, AGroupStartsAtItsFirstLongestItem) {
  // Sides 2, 5, 3, 5 round an open quadrilateral: the chain turns round to
  // start at the first side of 5, its order kept.
  zitemgroup g{};
  g.items = path({{0, 0}, {2, 0}, {2, 5}, {-1, 5}, {-1, 0}});
  groupstartatlongest(&g);
  std::vector<float> lengths;
  for (const zitem* it = g.items; it != nullptr; it = it->next)
    lengths.push_back(static_cast<const zlineitem*>(it)->geom.length);
  EXPECT_EQ(lengths, (std::vector<float>{5, 3, 5, 2}));
  idelitemlist_impl(&g.items);
  groupstartatlongest(&g);  // empty: nothing to do
  groupstartatlongest(nullptr);
}

TEST(RubberOutlineCheck, AClockwiseLoopAtABreakIsCutOut) {
  // After the bottom side the outline makes a small clockwise detour that
  // breaks off and comes back to the corner.
  zitem* o =
      path({{0, 0}, {10, 0}, {10, -1}, {9, -1}, {kGap, kGap}, {9.5f, -0.5f}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  EXPECT_TRUE(checkoffsetoutline(true, false, 0, false, nullptr, &o));
  EXPECT_EQ(countlist(o), 4);
  EXPECT_NEAR(calcchainarea(o), 100, 0.01f);
  idelitemlist_impl(&o);
}

TEST(RubberOutlineCheck, RunsStoppingShortAreSnappedButNoneClosesSoTheyComeBack) {
  zitem* o = path({{0, 0}, {10, 0}, {10, 10}, {kGap, kGap}, {10, 10.04f}, {0, 10.04f}, {0, 0.03f}});
  EXPECT_FALSE(checkoffsetoutline(true, false, 0, false, nullptr, &o));
  ASSERT_NE(o, nullptr);
  // Both gaps are bridged: the items now run end to end round the square.
  EXPECT_EQ(countlist(o), 6);
  int breaks = 0;
  for (const zitem* it = o; it != nullptr; it = it->next) {
    const zitem* next = it->next != nullptr ? it->next : o;
    const zgeomline& a = asline(it)->geom;
    const zgeomline& b = asline(next)->geom;
    breaks += std::hypot(a.endx - b.startx, a.endy - b.starty) > 0.005f;
  }
  EXPECT_EQ(breaks, 0);
  idelitemlist_impl(&o);
}

// A point at the distance along the perimeter of the square of side 100
// (counter-clockwise from the origin).
pt onsquare(float d) {
  d = std::fmod(d + 400.0f, 400.0f);
  if (d <= 100) return {d, 0};
  if (d <= 200) return {100, d - 100};
  if (d <= 300) return {300 - d, 100};
  return {0, 400 - d};
}

// Sixteen pieces of a perforated square with gaps of 0.1, those over the
// corners bent, every other one drawn the other way, and a small closed
// loop inside: the open pieces dominate. The piece in the middle of the
// right side, where the walk round starts, meets its neighbours.
zitem* perforatedsquare() {
  constexpr float kGapWidth = 0.1f;
  auto gapat = [](int j) { return j != 5 && j != 6 ? kGapWidth : 0.002f; };
  zitem* o = nullptr;
  for (int k = 0; k < 16; ++k) {
    const float s0 = 25.0f * k + 12.5f + gapat(k) / 2, s1 = 25.0f * k + 37.5f - gapat(k + 1) / 2;
    std::vector<pt> pts{onsquare(s0)};
    for (float c : {100.0f, 200.0f, 300.0f, 400.0f})
      if (c > s0 && c < s1) pts.push_back(onsquare(c));
    pts.push_back(onsquare(s1));
    if (k % 2 == 0) std::reverse(pts.begin(), pts.end());
    for (size_t j = 0; j + 1 < pts.size(); ++j)
      o = loopfix::join(o, loopfix::line(pts[j].first, pts[j].second, pts[j + 1].first, pts[j + 1].second, 220));
  }
  return loopfix::join(o, path({{50, 50}, {51.5f, 50}, {51.5f, 51.5f}, {50, 51.5f}, {50, 50}}));
}

TEST(RubberOutlineCheck, ManyPiecesOfAPerforationAreWalkedRoundAsOnePath) {
  zitem* o = perforatedsquare();
  EXPECT_TRUE(checkoffsetoutline(true, false, 17, false, nullptr, &o));
  ASSERT_NE(o, nullptr);
  // The walk comes back the way the rightmost piece runs (counter-clockwise).
  EXPECT_GT(calcchainarea(o), 9900);
  idelitemlist_impl(&o);
  // Other edge types join ends to starts, which pieces drawn against each
  // other never offer: only the small loop would be left, and the check
  // hands the pieces back.
  o = perforatedsquare();
  EXPECT_FALSE(checkoffsetoutline(true, false, 0, false, nullptr, &o));
  idelitemlist_impl(&o);
  clearmsg();
}

// Runs of a square that stop short of one another, with a small closed
// loop inside so that the open runs dominate. The first run ends beside
// the second, which starts some way back before that point.
struct danglingcase {
  float gap;
  float overshoot;  // how far the second run starts before the first's end
  int edgetype;
  bool joined;
};

TEST(RubberOutlineCheck, ADanglingEndIsJoinedOntoTheNearestRunOnlyCloseBy) {
  const danglingcase cases[] = {
      {1.0f, 10, 0, true},    // joined, the overshoot cut away
      {1.0f, 10, 17, true},   // few runs: edge type 17 joins the same way
      {4.5f, 10, 0, false},   // too far across
      {1.0f, 50, 0, false},   // the point lies too far along the second run
  };
  for (const danglingcase& c : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << c.gap << " overshoot " << c.overshoot << " type " << c.edgetype);
    const float y = 100 + c.gap, x = 30 + c.overshoot;
    zitem* o = path({{0, 0}, {100, 0}, {100, 100}, {30, 100}, {kGap, kGap}, {x, y}, {0, y}, {0, 20}, {kGap, kGap},
                     {50, 50}, {51.5f, 50}, {51.5f, 51.5f}, {50, 51.5f}, {50, 50}});
    // The open runs do not close, so the check hands them back as they
    // stand after the joining.
    EXPECT_FALSE(checkoffsetoutline(true, false, c.edgetype, false, nullptr, &o));
    bool overshootleft = false;
    float length = 0;
    for (const zitem* it = o; it != nullptr; it = it->next) {
      const zgeomline& g = asline(it)->geom;
      overshootleft = overshootleft || (std::fabs(g.startx - x) < 0.01f && std::fabs(g.starty - y) < 0.01f);
      length += g.length;
    }
    EXPECT_EQ(overshootleft, !c.joined);
    const float runs = 270 + x + y - 20 + 6;
    EXPECT_NEAR(length, c.joined ? runs - c.overshoot + c.gap : runs, 0.01f);
    idelitemlist_impl(&o);
  }
  clearmsg();
}

}  // namespace
