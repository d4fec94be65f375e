// Saw chains of die paths start at their start holes, and the saws serve
// as the laser rule types of the finished output's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/laserprocess.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/toolpaths.h"
#include "tests/core/model/designfixture.h"

namespace {

constexpr int16_t kSaw = 142;
constexpr int16_t kHole = 144;

class SawPaths : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    initlaserprocesserrors(&report);
    *laserreportextent(&report) = {0, 100, 0, 100};
    saw.sawcode = kSaw;
    saw.holecode = kHole;
  }
  void TearDown() override {
    freelaserprocesserrors(&report);
    DesignTest::TearDown();
  }
  static zitem* hole(float x, float y) {
    const zcoord_tag c{x, y};
    return newcircle(&c, 2, kHole);
  }
  static zcoord_tag startpt(const zitem* chain) {
    zcoord_tag s{};
    itemstartpt(chain, &s);
    return s;
  }
  zlaserprocesserrors report;
  zsawtype saw{};
};

TEST_F(SawPaths, SawChainsStartAtTheirHoles) {
  struct Case {
    zitem* chain;
    zcoord_tag start;   // where the chain starts afterwards
    uint8_t bothends;
  };
  zitem* bent = line(0, 0, 20, 10, 20, kSaw);
  bent->next = line(0, 10, 20, 20, 20, kSaw);
  std::vector<Case> cases = {
      {line(0, 0, 0, 20, 0, kSaw), {0, 0}, 0},       // starts at a hole
      {line(0, 0, 10, 20, 10, kSaw), {20, 10}, 0},   // ends at one: turned round
      {bent, {10, 20}, 0},                           // one on it: cut there
      {line(0, 0, 40, 20, 40, kSaw), {0, 40}, 1},    // holes at both ends
      {line(0, 0, 30, 20, 30, kSaw), {0, 30}, 0},    // none: kept, reported
      {line(0, 0, 50, 20, 50, 1), {0, 50}, 0},       // no saw: untouched
  };
  zpathnode* paths = nullptr;
  for (const Case& c : cases) appendpathlist(&paths, newpathnode(c.chain));
  for (zitem* h : {hole(0, 0), hole(10, 20), hole(0, 40), hole(20, 40)}) appendpathlist(&paths, newpathnode(h));
  // The hole at the second chain's end is another run's.
  zpathnode* context = newpathnode(hole(20, 10));
  paths = diesawpaths(1, &saw, 1, nullptr, nullptr, paths, context, &report);
  size_t k = 0;
  for (const zpathnode* p = paths; p != nullptr && k < cases.size(); p = p->next, ++k) {
    const zcoord_tag s = startpt(p->items);
    EXPECT_NEAR(s.x, cases[k].start.x, 1e-3f) << k;
    EXPECT_NEAR(s.y, cases[k].start.y, 1e-3f) << k;
    EXPECT_EQ(p->reversible, cases[k].bothends) << k;
  }
  EXPECT_EQ(k, cases.size());
  // The cut chain is both parts, each leaving the hole.
  const zitem* cut = paths->next->next->items;
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(cut->next, nullptr);
  EXPECT_NEAR(startpt(cut->next).x, 10, 1e-3f);
  ASSERT_EQ(laserreportcount(&report), 1);
  EXPECT_EQ(laserreportcode(&report, 0), 11);
  freepathnodes(&paths);
  freepathnodes(&context);
}

TEST_F(SawPaths, WithoutSawTypesNothingChanges) {
  zpathnode* paths = newpathnode(line(0, 0, 10, 20, 10, kSaw));
  paths = diesawpaths(0, nullptr, 0, nullptr, nullptr, paths, nullptr, &report);
  EXPECT_NEAR(startpt(paths->items).x, 0, 1e-6f);
  sawpathswithholes(nullptr, &saw, 1, nullptr, 0, &paths, &report);
  EXPECT_EQ(laserreportcount(&report), 1);  // no hole anywhere
  sawpathswithholes(nullptr, &saw, 1, nullptr, 0, nullptr, &report);
  freepathnodes(&paths);
}

TEST_F(SawPaths, SawsAreTheLaserRuleTypesOfTheFinishedCuts) {
  zsawtype saws[2] = {saw, saw};
  const float width = 1.5f;
  std::memcpy(&saws[1].sawvalue, &width, sizeof width);
  saws[1].sawcode = 145;
  saws[1].holecode = 0;
  saws[1].holefilter = 7;
  saws[1].minholesize = 3;
  zlaserruletype types[kMaxLaserRuleTypes];
  ASSERT_EQ(sawlaserruletypes(saws, 2, types), 2);
  EXPECT_EQ(types[0].code, kSaw);
  EXPECT_EQ(types[0].holecode, kHole);
  EXPECT_EQ(types[1].code, 145);
  EXPECT_FLOAT_EQ(types[1].slotwidth, 1.5f);
  EXPECT_EQ(types[1].holeword, 7);
  EXPECT_FLOAT_EQ(types[1].holediameter, 3);
  EXPECT_EQ(sawlaserruletypes(nullptr, 2, types), 0);
  zsawtype many[kMaxSawTypes + 5] = {};
  EXPECT_EQ(sawlaserruletypes(many, kMaxSawTypes + 5, types), kMaxLaserRuleTypes);
}

}  // namespace
