// Neighbour crease loops of the counter offset and the variable offset of
// single points and items measured against them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../geom/chainitems.h"
#include "core/geom/points.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

using chaintest::arc;
using chaintest::line;

// Distance from p to the segment a-b.
float segdist(zcoord_tag p, zcoord_tag a, zcoord_tag b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  float f = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  f = std::fmax(0.0f, std::fmin(1.0f, f));
  return std::hypot(p.x - (a.x + f * dx), p.y - (a.y + f * dy));
}

std::vector<zcoord_tag> samplepoints(const zitem* list) {
  std::vector<zcoord_tag> out;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    zcoord_tag m{0, 0};
    ipointonline_impl(&g, g.length / 2, &m);
    out.push_back({g.startx, g.starty});
    out.push_back(m);
  }
  return out;
}

void expectclosed(const zitem* list) {
  for (const zitem* it = list; it != nullptr; it = it->next) {
    const zitem* next = it->next != nullptr ? it->next : list;
    EXPECT_NEAR(asline(it)->geom.endx, asline(next)->geom.startx, 1e-3);
    EXPECT_NEAR(asline(it)->geom.endy, asline(next)->geom.starty, 1e-3);
  }
}

class CounterLoops : public ::testing::Test {
 protected:
  void SetUp() override {
    t.cutoffset = 2;
    t.creaseoffset = 1.5f;
    t.chwwg = 1.0f;
    t.pgap = 0.1f;
    t.comfac = 1;
    t.creaseangle = 0.7853982f;
    derivecountertune(&t);
  }
  void TearDown() override {
    clearcounterlists(&t);
    EXPECT_EQ(pooledoffsetpoints(), 0);
  }
  void crease(float x0, float y0, float x1, float y1, int16_t rule = 2) {
    appenditem(&t.extracreases, line(x0, y0, x1, y1, rule));
  }
  zitem* build(zitem* items = nullptr) {
    zitem* creases = nullptr;
    makecreaseloops(&t, &items, &creases);
    idelitemlist_impl(&creases);
    return items;
  }
  zcountertune t;
};

TEST_F(CounterLoops, ZoneAndTaperedChannelAroundALoneCrease) {
  EXPECT_NEAR(t.halfwidth, 0.6f, 1e-6);
  crease(0, 0, 20, 0);
  build();
  ASSERT_NE(t.creaseloops, nullptr);
  const zcreaseloop& e = *t.creaseloops;
  EXPECT_EQ(e.next, nullptr);
  EXPECT_EQ(countlist(e.zone), 4);
  for (zcoord_tag p : samplepoints(e.zone)) EXPECT_NEAR(segdist(p, {0, 0}, {20, 0}), t.halfwidth, 1e-3);
  expectclosed(e.zone);
  EXPECT_GT(calcchainarea(e.zone), 0);
  ASSERT_EQ(countlist(e.channel), 6);
  expectclosed(e.channel);
  EXPECT_GT(calcchainarea(e.channel), 0);
  // The sides lie r away; the tips reach past both crease ends on its line.
  const zitem* left = e.channel;
  const zitem* right = left->next->next->next;
  EXPECT_NEAR(asline(left)->geom.starty, t.creaseoffset, 1e-4);
  EXPECT_NEAR(asline(right)->geom.starty, -t.creaseoffset, 1e-4);
  const zgeomline& tip = asline(left->next)->geom;
  EXPECT_LT(tip.endx, 0);
  EXPECT_NEAR(tip.endy, 0, 1e-4);
  const zgeomline& far = asline(right->next)->geom;
  EXPECT_GT(far.endx, 20);
  // Tapered: the sides stop short of the ends.
  EXPECT_GT(asline(right)->geom.startx, 0.1f);
  EXPECT_LT(asline(right)->geom.endx, 19.9f);
}

TEST_F(CounterLoops, BandedCreaseTypeGetsAMixedWidth) {
  crease(0, 0, 20, 0, 16);
  build();
  ASSERT_NE(t.creaseloops, nullptr);
  const float b = 0.7f * t.creaseoffset + 0.3f * t.halfwidth;
  float top = -1e9f, bottom = 1e9f;
  for (zcoord_tag p : samplepoints(t.creaseloops->channel)) {
    top = std::fmax(top, p.y);
    bottom = std::fmin(bottom, p.y);
  }
  EXPECT_NEAR(top, b, 1e-3);
  EXPECT_NEAR(bottom, -b, 1e-3);
}

TEST_F(CounterLoops, DoubledCreaseIsConsumed) {
  zitem* items = line(0, 0, 10, 0, 1);
  appenditem(&items, line(10, 0, 10, 10, 1));
  appenditem(&items, line(10, 10, 5, 10, 1));
  appenditem(&items, line(5, 10, 5, 7, 2));
  appenditem(&items, line(5, 7, 5, 10, 2));
  appenditem(&items, line(5, 10, 0, 10, 1));
  appenditem(&items, line(0, 10, 0, 0, 1));
  items = build(items);
  EXPECT_EQ(countlist(items), 5);
  for (const zitem* it = items; it != nullptr; it = it->next) EXPECT_EQ(asline(it)->typecode, 1);
  ASSERT_EQ(countlist(t.endsother), 1);
  EXPECT_NEAR(asline(t.endsother)->geom.length, 3, 1e-4);
  idelitemlist_impl(&items);
}

TEST_F(CounterLoops, CreaseContinuingItsNeighbourAcrossADoubledEndIsTakenOver) {
  // F and H run on one line and meet where a short doubled crease lies:
  // F is extended over H and H is consumed, so one crease loop is built.
  crease(0, 0, 10, 0);
  crease(10, 0, 20, 0);
  zitem* items = line(9, 0, 11, 0, 2);
  appenditem(&items, line(11, 0, 9, 0, 2));
  items = build(items);
  EXPECT_EQ(items, nullptr);
  ASSERT_NE(t.creaseloops, nullptr);
  EXPECT_EQ(t.creaseloops->next, nullptr);
  const zgeomline& k = asline(t.creaseloops->crease)->geom;
  EXPECT_NEAR(k.length, 20, 1e-4);
  EXPECT_NEAR(std::fmin(k.startx, k.endx), 0, 1e-4);
  EXPECT_NEAR(std::fmax(k.startx, k.endx), 20, 1e-4);
  // The doubled piece qualified as a crease end.
  EXPECT_EQ(countlist(t.ends105) + countlist(t.ends106) + countlist(t.longends), 1);
}

TEST_F(CounterLoops, ProbeItemStandsForTheLoopItemStartingThere) {
  crease(0, 0, 20, 0);
  build();
  // A probe item inside the channel, off the crease zone, pointing away.
  zitem* probe = line(10, 1, 10, 2, 13);
  zoffsetpoint* p = newoffsetpoint();
  struct Case {
    const char* what;
    float loopstart;
    int limited;
  } cases[] = {
      // The loop item that starts there leaves the channel freely.
      {"loop item at the probe", 10, 0},
      // No loop item starts there: the probe counts as meeting the channel.
      {"no loop item there", 12, 1},
  };
  for (const Case& c : cases) {
    zitem* loop = line(c.loopstart, 1, 40, 1);
    *p = zoffsetpoint{};
    p->point = {10, 1};
    p->item = probe;
    p->loop = loop;
    counteroffsetpoint(t, loop, probe, p, {0, 1});
    EXPECT_EQ(p->limited, c.limited) << c.what;
    EXPECT_NEAR(p->offset, t.cutoffset, 1e-4) << c.what;
    idelitemlist_impl(&loop);
  }
  freeoffsetpoints(&p);
  idelitemlist_impl(&probe);
}

TEST_F(CounterLoops, ProbeThroughAnOutlineJointMeetsItOnce) {
  crease(0, 0, 20, 0);
  build();
  ASSERT_NE(t.creaseloops, nullptr);
  // The tip of the channel before the crease's start joins two caps; a
  // probe along the crease through that tip crosses the outline once.
  const zgeomline& cap = asline(t.creaseloops->channel->next)->geom;
  ASSERT_NEAR(cap.endy, 0, 1e-4);
  const float x0 = cap.endx - 1;
  zitem* loop = line(x0, 0, x0, -10);
  zoffsetpoint* p = newoffsetpoint();
  p->point = {x0, 0};
  p->item = loop;
  p->loop = loop;
  counteroffsetpoint(t, loop, loop, p, {1, 0});
  EXPECT_EQ(p->cls, 2);
  EXPECT_EQ(p->limited, 1);
  freeoffsetpoints(&p);
  idelitemlist_impl(&loop);
}

TEST_F(CounterLoops, PointOffsets) {
  crease(0, 0, 20, 0);
  build();
  zitem* loop = line(-50, -50, 50, -50);
  zoffsetpoint* p = newoffsetpoint();
  // Far from every crease: the cut offset, not limited (the inward normal
  // of the item is its left).
  offsetpointat(t, loop, loop, 10, p);
  EXPECT_NEAR(p->offset, t.cutoffset, 1e-5);
  EXPECT_EQ(p->limited, 0);
  EXPECT_NEAR(p->offsetpoint.y, -50 + t.cutoffset, 1e-4);
  // Inside the crease zone: held at the minimum.
  // The probe runs across the crease.
  zitem* inside = line(15, 0.2f, 5, 0.2f);
  offsetpointat(t, inside, inside, 5, p);
  EXPECT_NEAR(p->offset, 0.06f, 1e-6);
  EXPECT_EQ(p->cls, 1);
  EXPECT_EQ(p->limited, 1);
  freeoffsetpoints(&p);
  idelitemlist_impl(&loop);
  idelitemlist_impl(&inside);
}

TEST_F(CounterLoops, ItemOffsets) {
  zitem* item = line(0, 0, 1, 0);
  uint8_t gap = 9;
  zcoord_tag s{0, 0}, e{0, 0};
  zitem* pieces = counteritemoffset(t, item, item, &gap, &s, &e);
  ASSERT_EQ(countlist(pieces), 1);
  EXPECT_EQ(asline(pieces)->typecode, 103);
  EXPECT_EQ(asline(pieces)->pointage, 4);
  EXPECT_LT(asline(pieces)->geom.radius, 0);
  EXPECT_NEAR(s.y, t.cutoffset, 1e-4);
  EXPECT_EQ(gap, 0);
  idelitemlist_impl(&pieces);
  idelitemlist_impl(&item);
  // A counter-clockwise arc of radius 1 cannot take an inward offset of 2.
  zitem* a = arc(0, 0, 1, 0, 1.5f);
  pieces = counteritemoffset(t, a, a, &gap, &s, &e);
  EXPECT_EQ(gap, 1);
  ASSERT_NE(pieces, nullptr);
  EXPECT_LT(asline(pieces)->geom.radius, 0);
  idelitemlist_impl(&pieces);
  idelitemlist_impl(&a);
}

TEST_F(CounterLoops, BadSettingsAndCreasesGiveNothing) {
  t.cutoffset = std::nanf("");
  t.creaseoffset = 1e30f;
  derivecountertune(&t);
  EXPECT_EQ(t.cutoffset, 0);
  crease(0, 0, 0, 0);
  crease(1, 1, 1, 1.001f);
  build();
  EXPECT_EQ(t.creaseloops, nullptr);
}

TEST(CounterAngles, AngleAt) {
  EXPECT_NEAR(angleat({1, 0}, {0, 0}, {0, 1}), 1.5707963f, 1e-6);
  EXPECT_NEAR(angleat({0, 1}, {0, 0}, {1, 0}), 3 * 1.5707963f, 1e-5);
  EXPECT_NEAR(angleat({1, 0}, {0, 0}, {2, 0}), 0, 1e-6);
  EXPECT_NEAR(angleat({1, 0}, {0, 0}, {-2, 0}), 3.14159265f, 1e-6);
  EXPECT_NEAR(angleat({0, 0}, {0, 0}, {0, 0}), 1.5707963f, 1e-6);
}

}  // namespace

namespace {

TEST_F(CounterLoops, ProbeAtACreaseEndLeavesBetweenTheLoopsSides) {
  // A crease ending where the loop runs down past it, the probe pointing
  // away from the crease: free of it when the loop runs straight; when the
  // loop comes up from below the crease, the crease lies on the loop's
  // inner side and the probe meets it.
  crease(-20, 0, 0, 0);
  build();
  ASSERT_NE(t.creaseloops, nullptr);
  const float w = t.halfwidth;
  struct {
    const char* what;
    std::vector<zcoord_tag> loop;  // the probe starts at the second point
    int limited;
  } cases[] = {
      {"straight loop", {{0, 10}, {0, 0}, {0, -10}}, 0},
      {"loop coming up from below", {{-6 * w, -6 * w}, {0, 0}, {0, -10}}, 1},
  };
  for (const auto& c : cases) {
    zitem* loop = nullptr;
    for (size_t k = 0; k + 1 < c.loop.size(); ++k)
      appenditem(&loop, line(c.loop[k].x, c.loop[k].y, c.loop[k + 1].x, c.loop[k + 1].y));
    zitem* probe = line(0, 0, 0, -1, 13);  // stands for the loop's item down from the crease end
    zoffsetpoint* p = newoffsetpoint();
    p->point = {0, 0};
    p->item = probe;
    p->loop = loop;
    zitem* ends = t.creaseends;  // the crease-end circles are another test
    t.creaseends = nullptr;
    counteroffsetpoint(t, loop, probe, p, {1, 0});
    t.creaseends = ends;
    EXPECT_EQ(p->limited, c.limited) << c.what;
    if (c.limited == 0) {
      EXPECT_NEAR(p->offset, t.cutoffset, 1e-4) << c.what;
    }
    freeoffsetpoints(&p);
    idelitemlist_impl(&probe);
    idelitemlist_impl(&loop);
  }
}

}  // namespace
