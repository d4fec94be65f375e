// The fitting of a push rule drawn with two clicks: the levels of the edges
// beside a rule, the middle of a channel, click snapping, and whole fits in
// regions where the rule must follow an edge, a channel or an edge ahead.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "mfg/stripping/maleboard.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

// A closed polygon of rule-1 lines through the points in order.
zitem* poly(const std::vector<zcoord_tag>& pts) {
  zitem* out = nullptr;
  for (size_t i = 0; i < pts.size(); ++i) {
    zlineitem* l = newlineitem(&pts[i], &pts[(i + 1) % pts.size()]);
    l->typecode = 1;
    appenditem(&out, l);
  }
  return out;
}

class PushRuleFit : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    real("MSTRP.AUTO.RULE.OFF", 0.5f);
    real("MSTRP.AUTO.RULE.MIN", 20);
    real("MSTRP.AUTO.RULE.POI", 2);
    ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &rule), 1);
    rule.profile.variable = 1;
    rule.profile.minlength = 20;
    rule.profile.step = 0;
    h = rule.profile.halfheight;
  }
  void TearDown() override {
    freeruleparams(&rule);
    StripTest::TearDown();
  }
  // The placed rule's two ends.
  static void ends(const ztransform_tag& t, float length, zcoord_tag* a, zcoord_tag* b) {
    transpoint(-0.5f * length, 0, &t, a);
    transpoint(0.5f * length, 0, &t, b);
  }
  zruleparams rule{};
  float h = 0;
};

TEST_F(PushRuleFit, EdgeLevelsBesideARule) {
  struct row {
    std::vector<zcoord_tag> loop;
    float x1, x2, first, second;
  };
  const std::vector<row> rows = {
      // Clear of every edge: the nearest edges above and below.
      {{{-50, -3}, {50, -3}, {50, 5}, {-50, 5}}, -10, 10, 5, -3},
      // A span reaching out of the loop holds no level.
      {{{-50, -3}, {50, -3}, {50, 5}, {-50, 5}}, -60, 60, 1e11f, -1e11f},
      // A tooth across the axis: the rule can go over it, not under it.
      {{{-50, -10}, {-1, -10}, {-1, 2}, {1, 2}, {1, -10}, {50, -10}, {50, 10}, {-50, 10}}, -10, 10, 1e11f, 2},
  };
  for (const row& r : rows) {
    zitem* loop = poly(r.loop);
    float u = 0, w = 0;
    edgesabovebelow(loop, true, r.x1, r.x2, &u, &w);
    EXPECT_NEAR(u, r.first, 1e-3f * std::max(1.0f, std::fabs(r.first)));
    EXPECT_NEAR(w, r.second, 1e-3f * std::max(1.0f, std::fabs(r.second)));
    idelitemlist_impl(&loop);
  }
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(PushRuleFit, ChannelMiddleAndClickSnapping) {
  // A slanted channel four wide: the centre-line fit follows its slope
  // through the middle of the clicks' span.
  zitem* channel = poly({{-50, -7}, {50, 3}, {50, 7}, {-50, -3}});
  ztransform_tag t{};
  const float score = twosidedrulefit(channel, {-20, 0}, {20, 0}, 15, &t);
  EXPECT_LT(score, 1e9f);
  const float n = std::hypot(1.0f, 0.1f);
  EXPECT_NEAR(t.m11, 1 / n, 1e-3);
  EXPECT_NEAR(t.m21, 0.1f / n, 1e-3);
  EXPECT_NEAR(t.tx, 0, 1e-2);
  EXPECT_NEAR(t.ty, 0, 1e-2);
  // No channel under the clicks.
  ztransform_tag none{};
  zitem* far = poly({{100, -5}, {200, -5}, {200, 5}, {100, 5}});
  EXPECT_GE(twosidedrulefit(far, {-20, 0}, {20, 0}, 15, &none), 1e10f);

  // Snapping: a side's middle within the size; else the foot on the side
  // square to the line between the clicks rather than a corner.
  zitem* square = poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  zcoord_tag to{};
  snappointtooutline(square, {49, 1}, 2, {50, 50}, &to);
  EXPECT_NEAR(to.x, 50, 1e-4);
  EXPECT_NEAR(to.y, 0, 1e-4);
  snappointtooutline(square, {1, 3}, 2, {50, 50}, &to);
  EXPECT_NEAR(to.x, 0, 1e-4);
  EXPECT_NEAR(to.y, 3, 1e-4);

  // Two loops: only the one nearest the point stays.
  zitem* both = poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  iappitemlist_impl(poly({{50, 0}, {60, 0}, {60, 10}, {50, 10}}), &both);
  keepnearestrun({55, 12}, &both);
  zsize_tag e{};
  itemlistextent(both, &e);
  EXPECT_FLOAT_EQ(e.xmin, 50);
  EXPECT_EQ(listlength(both), 40);
  for (zitem** l : {&channel, &far, &square, &both}) idelitemlist_impl(l);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(PushRuleFit, RulesFollowChannelsAndEdges) {
  // Drawn across a slanted channel with the centre-line type: the rule runs
  // along its middle and fits.
  zitem* channel = poly({{-50, -7}, {50, 3}, {50, 7}, {-50, -3}});
  ztransform_tag t{};
  float length = 0;
  zitem* extra = nullptr;
  EXPECT_EQ(placepushrule(&doc, &rule, {-20, -1.5f}, nullptr, 0, channel, {20, 2.5f}, 1, 1, 0, 1, &t, &length, &extra),
            1);
  const float n = std::hypot(1.0f, 0.1f);
  EXPECT_NEAR(t.m11, 1 / n, 2e-3);
  EXPECT_NEAR(t.m21, 0.1f / n, 2e-3);
  // Its middle lies on the channel's centre line y = x / 10.
  EXPECT_NEAR(t.ty - 0.1f * t.tx, 0, 0.02);
  EXPECT_TRUE(rulefitsinregion(channel, false, &rule, length, t));
  EXPECT_EQ(extra, nullptr);

  // In a square, an end stopping short of the edge by less than the
  // clearance is drawn up to it: the clearance outline touches the edge.
  zitem* square = poly({{20, 20}, {180, 20}, {180, 180}, {20, 180}});
  EXPECT_EQ(
      placepushrule(&doc, &rule, {50, 100}, nullptr, 0, square, {178.8f, 100}, 0.1f, 0.1f, 0, 0, &t, &length, &extra),
      1);
  zcoord_tag a{}, b{};
  ends(t, length, &a, &b);
  EXPECT_NEAR(a.x, 50, 0.01);
  EXPECT_NEAR(b.x, 180 - h, 0.01);
  EXPECT_NEAR(b.y, 100, 0.01);
  // Far from the edge the end stays at the click.
  EXPECT_EQ(placepushrule(&doc, &rule, {50, 100}, nullptr, 0, square, {150, 100}, 0.1f, 0.1f, 0, 0, &t, &length, &extra),
            1);
  ends(t, length, &a, &b);
  EXPECT_NEAR(b.x, 150, 0.01);
  // Clicks on the same point, and a second click far beyond the edge, are
  // refused.
  EXPECT_EQ(placepushrule(&doc, &rule, {50, 100}, nullptr, 0, square, {50, 100}, 1, 1, 0, 0, &t, &length, &extra), 3);
  EXPECT_EQ(placepushrule(&doc, &rule, {50, 100}, nullptr, 0, square, {250, 100}, 1, 1, 0, 0, &t, &length, &extra), 3);
  // The straight type keeps its straight line or nothing: across the
  // inner corner of an L it leaves the region.
  zitem* ell = poly({{0, 0}, {100, 0}, {100, 20}, {20, 20}, {20, 100}, {0, 100}});
  EXPECT_EQ(placepushrule(&doc, &rule, {10, 80}, nullptr, 0, ell, {80, 10}, 1, 1, 0, 2, &t, &length, &extra), 3);
  EXPECT_EQ(placepushrule(&doc, &rule, {10, 80}, nullptr, 0, ell, {10, 20}, 1, 1, 0, 2, &t, &length, &extra), 1);
  ends(t, length, &a, &b);
  EXPECT_NEAR(a.x, 10, 1e-3);
  EXPECT_NEAR(b.x, 10, 1e-3);
  idelitemlist_impl(&ell);
  // The bent rule runs along the band the shorter way round the corner.
  EXPECT_EQ(placepushrule(&doc, &rule, {100, 21}, nullptr, 0, square, {179, 100}, 1, 1, 0, 3, &t, &length, &extra), 1);
  ASSERT_NE(extra, nullptr);
  EXPECT_NEAR(listlength(extra), (180 - h - 100) + (100 - 20 - h), 0.05);
  EXPECT_EQ(itemruletype(extra), 186);
  idelitemlist_impl(&extra);
  for (zitem** l : {&channel, &square}) idelitemlist_impl(l);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

}  // namespace

namespace {

TEST_F(PushRuleFit, RandomClicksInRandomRegions) {
  std::mt19937 rng(111);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // A rectangle or an L of random size, sometimes clockwise.
    const float w = uni(0.5f, 80), hgt = uni(0.5f, 80);
    std::vector<zcoord_tag> pts;
    if (round % 3 == 0) pts = {{0, 0}, {w, 0}, {w, hgt * 0.4f}, {w * 0.4f, hgt * 0.4f}, {w * 0.4f, hgt}, {0, hgt}};
    else pts = {{0, 0}, {w, 0}, {w, hgt}, {0, hgt}};
    if (round % 5 == 0) std::reverse(pts.begin(), pts.end());
    zitem* region = poly(pts);
    const zcoord_tag a{uni(-5, w + 5), uni(-5, hgt + 5)};
    const zcoord_tag b = round % 7 == 0 ? a : zcoord_tag{uni(-5, w + 5), uni(-5, hgt + 5)};
    rule.profile.step = round % 2 == 0 ? 0.0f : uni(0, 15);
    ztransform_tag t{};
    float length = -1;
    zitem* extra = nullptr;
    const int type = round % 4;
    const int r = placepushrule(&doc, &rule, a, nullptr, 0, region, b, uni(0, 2), uni(0, 2), uni(0, 5), type, &t,
                                &length, &extra);
    EXPECT_TRUE(r == 1 || r == 3) << r;
    EXPECT_TRUE(std::isfinite(length) && length > 0) << length;
    EXPECT_TRUE(std::isfinite(t.tx) && std::isfinite(t.ty) && std::isfinite(t.m11) && std::isfinite(t.m21));
    // A placed straight rule keeps its outline in a counter-clockwise region.
    if (r == 1 && type != 3 && round % 5 != 0) {
      EXPECT_TRUE(rulefitsinregion(region, false, &rule, length, t)) << type << " " << length << " " << w << " " << hgt << " " << a.x << "," << a.y << " " << b.x << "," << b.y;
    }
    idelitemlist_impl(&extra);
    idelitemlist_impl(&region);
  }
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

}  // namespace
