// The chamfer layer of a counter plate: outline distances, the closing of
// open contours, the crease items a chamfer loop keeps, and the layer made
// after the plate.
#include "core/mfg/counterchamfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/lang/varstore.h"
#include "core/mfg/countermake.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countertune.h"
#include "core/mfg/loops.h"
#include "tests/core/model/designfixture.h"

namespace {

class CounterChamfer : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    p.chwwg = p.chwxg = 1.0f;
    p.chamfd = 1;
    p.tac = 90;
    p.chgap = 0.1f;
    p.offcut = 2;
    p.offcre = 1.5f;
    p.addoff = 0.5f;
    p.comfac = 1;
    p.angcre = 45;
    p.wgal = 15;
    p.usece = 1;
    p.roundr = 1;
    fillcountertune(&p, &countertune(), 0);
  }
  void TearDown() override {
    clearcounterlists(&countertune());
    DesignTest::TearDown();
  }
  // Half the width of an outline across the crease, measured at its middle.
  static float halfwidth(zitem* outline) {
    float ymax = -1e9f;
    for (zitem* i = outline; i != nullptr; i = i->next) ymax = std::max(ymax, std::max(asline(i)->geom.starty, asline(i)->geom.endy));
    return ymax;
  }
  zcounterparams p{};
};

TEST_F(CounterChamfer, EqualWidthsPutAcrossOutlinesOutside) {
  const zchamferdistances d = chamferdistances();
  EXPECT_NEAR(d.withgrain, 1.1f, 1e-5);
  EXPECT_NEAR(d.acrossgrain, d.withgrain + 0.025f, 1e-5);
  zitem* with = line(0, 0, 0, 10, 0, 2);      // along x: with the grain
  zitem* across = line(0, 0, -5, 0, 5, 2);    // along y: across it
  zitem* o1 = chamferoutline(with, d.withgrain, d.acrossgrain);
  ASSERT_NE(o1, nullptr);
  EXPECT_NEAR(halfwidth(o1), 0.5f + 1.1f, 1e-4);
  EXPECT_NEAR(calcchainarea(o1), 10 * 2 * 1.6f, 1e-2) << "closed, counter-clockwise";
  zitem* o2 = chamferoutline(across, d.withgrain, d.acrossgrain);
  ASSERT_NE(o2, nullptr);
  float xmax = -1e9f;
  for (zitem* i = o2; i != nullptr; i = i->next) xmax = std::max(xmax, std::max(asline(i)->geom.startx, asline(i)->geom.endx));
  EXPECT_NEAR(xmax, 0.5f + 1.1f + 0.025f, 1e-4);
  for (zitem** l : {&with, &across, &o1, &o2}) idelitemlist_impl(l);
}

TEST_F(CounterChamfer, OpenContourClosedByOneLine) {
  zitem* u = line(0, 0, 0, 10, 0, 103);
  appenditem(&u, line(0, 10, 0, 10, 10, 103));
  appenditem(&u, line(0, 10, 10, 0, 10, 103));
  appenditem(&u, line(0, 0, 10, 0, 1, 103));
  std::vector<zitem*> loops{u}, open;
  EXPECT_FALSE(closechamferchains(&loops, &open, 0.5f)) << "1 apart stays open below 0.5";
  ASSERT_EQ(open.size(), 1u);
  loops.swap(open);
  EXPECT_TRUE(closechamferchains(&loops, &open, 1.5f));
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_TRUE(open.empty());
  int n = 0;
  for (zitem* i = loops[0]; i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 5);
  EXPECT_NEAR(std::fabs(calcchainarea(loops[0])), 100, 1e-3);
  idelitemlist_impl(&loops[0]);
}

TEST_F(CounterChamfer, PickupKeepsCreasesOfTwoRuns) {
  auto loop = [] {
    // A square whose bottom and top are crease pieces: two runs.
    zitem* l = line(0, 0, 0, 10, 0, 2);
    appenditem(&l, line(0, 10, 0, 10, 10, 103));
    appenditem(&l, line(0, 10, 10, 0, 10, 2));
    asline(l->next->next)->geom.length = 10;
    appenditem(&l, line(0, 0, 10, 0, 0, 103));
    return l;
  };
  auto count = [](zitem* l, int code) {
    int n = 0;
    for (zitem* i = l; i != nullptr; i = i->next) n += asline(i)->typecode == code;
    return n;
  };
  zitem* a = loop();
  finishchamferloop(&a, true);
  EXPECT_EQ(count(a, 104), 3) << "opened at one crease item, the other kept";
  zitem* b = loop();
  finishchamferloop(&b, false);
  EXPECT_EQ(count(b, 104), 2) << "crease items removed";
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
  // The left side drawn in two pieces: opened for pick-up, the loop has
  // them merged into one.
  zitem* c = line(0, 0, 0, 10, 0, 2);
  appenditem(&c, line(0, 10, 0, 10, 10, 103));
  appenditem(&c, line(0, 10, 10, 0, 10, 2));
  appenditem(&c, line(0, 0, 10, 0, 4, 103));
  appenditem(&c, line(0, 0, 4, 0, 0, 103));
  finishchamferloop(&c, true);
  EXPECT_EQ(count(c, 104), 3) << "right side, top crease, left side";
  idelitemlist_impl(&c);
}

// An opened pick-up loop loses its arcs flatter than 0.03, and the side
// that is then straight in two pieces becomes one.
TEST_F(CounterChamfer, PickupStraightensNearlyFlatArcsAndMergesTheSide) {
  zitem* l = line(0, 0, 0, 10, 0, 2);
  appenditem(&l, line(0, 10, 0, 10, 5, 103));
  // (10,5) to (10,10) bulging 0.02 outward.
  const float s = 0.02f, r = (6.25f + s * s) / (2 * s);
  zitem* arc = line(0, 10, 5, 10, 10, 103);
  zgeomline& g = asline(arc)->geom;
  g.radius = r;
  g.centrex = 10 + s - r;
  g.centrey = 7.5f;
  g.sweep = 2 * std::asin(2.5f / r);
  g.length = r * g.sweep;
  appenditem(&l, arc);
  appenditem(&l, line(0, 10, 10, 0, 10, 2));
  appenditem(&l, line(0, 0, 10, 0, 0, 103));
  finishchamferloop(&l, true);
  int items = 0, arcs = 0;
  bool side = false;
  for (const zitem* i = l; i != nullptr; i = i->next) {
    const zgeomline& h = asline(i)->geom;
    ++items;
    arcs += h.radius > 0;
    side = side || (std::fabs(h.startx - 10) < 1e-3f && std::fabs(h.endx - 10) < 1e-3f && std::fabs(h.length - 10) < 1e-3f);
  }
  EXPECT_EQ(arcs, 0);
  EXPECT_EQ(items, 3) << "side, top crease, left side";
  EXPECT_TRUE(side) << "the right side is one line of 10";
  idelitemlist_impl(&l);
}

}  // namespace
