// Rubber pieces laid flat for nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/mfg/rubberexpand.h"
#include "rubberfixture.h"

namespace {

class RubberExpand : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    rubber = addsection(doc.rootsection, "RUBBER", 100);
    rt1 = addsection(rubber, "RT1", 100);
    real("RUBT.NTYPES", 1);
  }
  // A piece of chained points, each edge with its rule type.
  zitemtree* piece(const pts& p, const std::vector<int>& codes) {
    zitemtree* s = addsection(rt1, "R1N1", 10, 1000);
    for (size_t k = 0; k < p.size(); ++k) {
      const auto& a = p[k];
      const auto& b = p[(k + 1) % p.size()];
      additemnode(&doc, line(100 * static_cast<int>(k + 1), a.first, a.second, b.first, b.second,
                             static_cast<int16_t>(codes[k])), s, nullptr);
    }
    return s;
  }
  void addline(zitemtree* s, int number, float x0, float y0, float x1, float y1, int code) {
    additemnode(&doc, line(number, x0, y0, x1, y1, static_cast<int16_t>(code)), s, nullptr);
  }
  struct zresult {
    zsize_tag extent;
    std::vector<int> codes;
    int changed;
  };
  zresult expand(zitemtree* s) {
    zresult r{};
    zitem* out = iexpandRubberOutline_impl(&doc, s, &r.changed);
    itemlistextent(out, &r.extent);
    for (const zitem* it = out; it != nullptr; it = it->next) r.codes.push_back(laserpath::codeof(it));
    idelitemlist_impl(&out);
    return r;
  }
  static float width(const zsize_tag& e) { return e.xmax - e.xmin; }
  static float height(const zsize_tag& e) { return e.ymax - e.ymin; }
  zitemtree* rubber = nullptr;
  zitemtree* rt1 = nullptr;
};

TEST_F(RubberExpand, PlainPieceComesBackUnchangedButForRuleTypeZero) {
  real("RUBT.R1.PROFIL", 0);
  zitemtree* s = piece({{0, 0}, {100, 0}, {100, 20}, {0, 20}}, {0, 220, 2, 220});
  const zresult r = expand(s);
  EXPECT_EQ(r.changed, 0);
  EXPECT_EQ(r.codes, (std::vector<int>{220, 220, 2, 220}));
  EXPECT_NEAR(width(r.extent), 100, 1e-3);
  EXPECT_NEAR(height(r.extent), 20, 1e-3);
}

TEST_F(RubberExpand, TurnablePieceAtAnAngleIsLaidFlat) {
  real("RUBT.R1.PROFIL", 1);
  const float c = std::sqrt(0.5f);
  zitemtree* s = piece({{0, 0}, {100 * c, 100 * c}, {100 * c - 20 * c, 100 * c + 20 * c}, {-20 * c, 20 * c}},
                       {220, 220, 220, 220});
  const zresult r = expand(s);
  EXPECT_EQ(r.changed, 1);
  EXPECT_NEAR(width(r.extent), 100, 0.05);
  EXPECT_NEAR(height(r.extent), 20, 0.05);
  // The same piece of another profile stays where it lies.
  real("RUBT.R1.PROFIL", 0);
  EXPECT_EQ(expand(s).changed, 0);
}

TEST_F(RubberExpand, RingAboutAClosedOutlineIsNotCut) {
  real("RUBT.R1.PROFIL", 0);
  zitemtree* s = addsection(rt1, "R1N1", 10, 1000);
  // Inner outline first, then the rubber edge closed round it.
  const float in[][2] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
  const float out[][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  int n = 100;
  for (int k = 0; k < 4; ++k, n += 100)
    addline(s, n, in[k][0], in[k][1], in[(k + 1) % 4][0], in[(k + 1) % 4][1], 2);
  for (int k = 0; k < 4; ++k, n += 100)
    addline(s, n, out[k][0], out[k][1], out[(k + 1) % 4][0], out[(k + 1) % 4][1], 220);
  addline(s, n, 10, 10, 1, 1, 221);
  addline(s, n + 100, 1, 1, 10, 10, 221);
  const zresult r = expand(s);
  EXPECT_EQ(r.changed, 0);
  EXPECT_EQ(r.codes.size(), 8u);  // the open-out is dropped, nothing is cut
  EXPECT_NEAR(width(r.extent), 100, 1e-3);
}

TEST_F(RubberExpand, RingRoundAnOpenOutlineIsOpenedAcrossFromItsStart) {
  real("RUBT.R1.PROFIL", 0);
  zitemtree* s = addsection(rt1, "R1N1", 10, 1000);
  // A U-shaped inner outline open at the top, then the rubber edge closed
  // round it; an open-out from the U's corner towards the ring's.
  const float in[][2] = {{10, 90}, {10, 10}, {90, 10}, {90, 90}};
  const float out[][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  int n = 100;
  for (int k = 0; k < 3; ++k, n += 100) addline(s, n, in[k][0], in[k][1], in[k + 1][0], in[k + 1][1], 2);
  for (int k = 0; k < 4; ++k, n += 100)
    addline(s, n, out[k][0], out[k][1], out[(k + 1) % 4][0], out[(k + 1) % 4][1], 220);
  addline(s, n, 10, 10, 0.5f, 0.5f, 221);
  addline(s, n + 100, 0.5f, 0.5f, 10, 10, 221);
  int changed = -1;
  zitem* got = iexpandRubberOutline_impl(&doc, s, &changed);
  EXPECT_EQ(changed, 1);
  // Opened where the U starts, the ring comes apart at the open-out and is
  // laid out with all of its rubber edge and inner outline.
  float edge = 0, inner = 0;
  bool moved = false;
  for (const zitem* it = got; it != nullptr; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    ASSERT_TRUE(std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy));
    const int code = laserpath::codeof(it);
    EXPECT_NE(code, 14);
    if (code == 220) {
      edge += g.length;
      moved = moved || (g.startx > 99 && g.startx < 100 - 1e-3f);
    }
    if (code == 2) inner += g.length;
  }
  EXPECT_NEAR(edge, 400, 0.05);
  EXPECT_NEAR(inner, 240, 0.05);
  EXPECT_TRUE(moved);  // a part of the ring was turned away from its place
  idelitemlist_impl(&got);
}

TEST_F(RubberExpand, BentStripWithOneOpenOutUnfoldsIntoOneStraightStrip) {
  real("RUBT.R1.PROFIL", 0);
  zitemtree* s = addsection(rt1, "R1N1", 10, 1000);
  // An L of width 10: the outer side is the rubber edge, the open-out runs
  // from the inner corner towards the outer one and stops short of it.
  const float p[][2] = {{0, 0}, {100, 0}, {100, 100}, {90, 100}, {90, 10}, {0, 10}};
  const int codes[] = {220, 220, 2, 2, 2, 2};
  for (int k = 0; k < 6; ++k)
    addline(s, 100 * (k + 1), p[k][0], p[k][1], p[(k + 1) % 6][0], p[(k + 1) % 6][1], codes[k]);
  addline(s, 700, 90, 10, 99.5f, 0.5f, 221);
  addline(s, 800, 99.5f, 0.5f, 90, 10, 221);
  const zresult r = expand(s);
  EXPECT_EQ(r.changed, 1);
  for (int c : r.codes) EXPECT_NE(c, 14);
  EXPECT_NEAR(height(r.extent), 10, 0.2);
  EXPECT_GT(width(r.extent), 195);
  EXPECT_LT(width(r.extent), 205);
  // The slit is bridged on both sides, so no open-out pair is left over.
  EXPECT_EQ(std::count(r.codes.begin(), r.codes.end(), 221), 2);
  int again = 0;
  zitem* out = iexpandRubberOutline_impl(&doc, s, &again);
  zitem* pairs = extractdoublesplits(&out);
  EXPECT_EQ(pairs, nullptr);
  idelitemlist_impl(&pairs);
  idelitemlist_impl(&out);
}

TEST_F(RubberExpand, UStripWithTwoOpenOutsUnfoldsIntoOneStraightStrip) {
  real("RUBT.R1.PROFIL", 0);
  zitemtree* s = addsection(rt1, "R1N1", 10, 1000);
  // Rubber edge round the outside of a U of width 10, an open-out at each
  // inner corner.
  const float p[][2] = {{0, 100}, {0, 0}, {100, 0}, {100, 100}, {90, 100}, {90, 10}, {10, 10}, {10, 100}};
  const int codes[] = {220, 220, 220, 2, 2, 2, 2, 2};
  for (int k = 0; k < 8; ++k)
    addline(s, 100 * (k + 1), p[k][0], p[k][1], p[(k + 1) % 8][0], p[(k + 1) % 8][1], codes[k]);
  addline(s, 900, 90, 10, 99.5f, 0.5f, 221);
  addline(s, 1000, 99.5f, 0.5f, 90, 10, 221);
  addline(s, 1100, 10, 10, 0.5f, 0.5f, 221);
  addline(s, 1200, 0.5f, 0.5f, 10, 10, 221);
  const zresult r = expand(s);
  EXPECT_EQ(r.changed, 1);
  for (int c : r.codes) EXPECT_NE(c, 14);
  EXPECT_EQ(std::count(r.codes.begin(), r.codes.end(), 221), 4);  // two bridges per slit
  EXPECT_NEAR(height(r.extent), 10, 0.3);
  EXPECT_GT(width(r.extent), 290);
  EXPECT_LT(width(r.extent), 310);
}

TEST_F(RubberExpand, CutLoopsLoseTheirSlitToOneBridgeLine) {
  // The two parts of the L strip above, cut along the open-out from the
  // inner corner C to its tip T and on to the outer corner F.
  using seg = std::array<float, 5>;  // x0 y0 x1 y1 rule type
  const std::vector<seg> leaving = {{99.5f, 0.5f, 90, 10, 221}, {90, 10, 0, 10, 2}, {0, 10, 0, 0, 2},
                                    {0, 0, 100, 0, 220}, {100, 0, 99.5f, 0.5f, 14}};
  const std::vector<seg> reaching = {{100, 0, 100, 100, 220}, {100, 100, 90, 100, 2}, {90, 100, 90, 10, 2},
                                     {90, 10, 99.5f, 0.5f, 221}, {99.5f, 0.5f, 100, 0, 14}};
  auto loopof = [](const std::vector<seg>& segs) {
    zholesec* loop = nullptr;
    newloop(&loop);
    int n = 100;
    for (const seg& q : segs) appenditem(&loop->items, line(n += 100, q[0], q[1], q[2], q[3], static_cast<int16_t>(q[4])));
    return loop;
  };
  zholesec* one = loopof(leaving);
  zholesec* two = loopof(reaching);
  zitem* openouts = nullptr;
  appenditem(&openouts, line(1, 90, 10, 99.5f, 0.5f, 221));
  appenditem(&openouts, line(2, 50, 10, 50, 1, 221));  // elsewhere: stays listed
  EXPECT_TRUE(closeloopgap(one, &openouts));
  EXPECT_FALSE(closeloopgap(two, &openouts));  // its open-out is already used up
  ASSERT_NE(openouts, nullptr);
  EXPECT_EQ(openouts->next, nullptr);
  EXPECT_NEAR(laserpath::startof(openouts).x, 50, 1e-6);

  struct want {
    zholesec* loop;
    size_t bridgeafter;  // the item ending where the gap starts
    float x0, y0, x1, y1;
  };
  for (const want& w : {want{one, 3, 99.5f, 0.5f, 90, 10}, want{two, 2, 90, 10, 99.5f, 0.5f}}) {
    std::vector<zitem*> v;
    for (zitem* it = w.loop->items; it != nullptr; it = it->next) v.push_back(it);
    ASSERT_EQ(v.size(), 5u);
    int slits = 0;
    for (size_t k = 0; k < v.size(); ++k) {
      // Still closed end to end.
      EXPECT_LT(laserpath::dist(laserpath::endof(v[k]), laserpath::startof(v[(k + 1) % v.size()])), 0.005f);
      slits += laserpath::codeof(v[k]) == 221 ? 1 : 0;
    }
    EXPECT_EQ(slits, 1);
    const zitem* bridge = v[w.bridgeafter + 1];
    EXPECT_EQ(laserpath::codeof(bridge), 221);
    EXPECT_EQ(laserpath::codeof(v[w.bridgeafter]), w.loop == one ? 14 : 2);
    EXPECT_NEAR(laserpath::startof(bridge).x, w.x0, 1e-4);
    EXPECT_NEAR(laserpath::startof(bridge).y, w.y0, 1e-4);
    EXPECT_NEAR(laserpath::endof(bridge).x, w.x1, 1e-4);
    EXPECT_NEAR(laserpath::endof(bridge).y, w.y1, 1e-4);
  }
  // A loop that does not end on a closing line has no gap to close.
  zholesec* plain = loopof({{0, 0, 10, 0, 220}, {10, 0, 10, 10, 221}, {10, 10, 0, 0, 2}});
  EXPECT_FALSE(closeloopgap(plain, &openouts));
  EXPECT_EQ(laserpath::codeof(plain->items->next), 221);
  EXPECT_NE(openouts, nullptr);
  for (zholesec* l : {one, two, plain}) deleteloop(&l);
  idelitemlist_impl(&openouts);
}

TEST_F(RubberExpand, MissingPieceGivesNothing) {
  int changed = 7;
  EXPECT_EQ(iexpandRubberOutline_impl(&doc, nullptr, &changed), nullptr);
  EXPECT_EQ(changed, 0);
}

}  // namespace
