// The saws serve as laser rule types: their cuts are pierced and get start
// holes, and the finished output's checks read them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/laserprocess.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputrecords.h"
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

TEST_F(SawPaths, SawCutsArePiercedAndGetTheirStartHoles) {
  // Start holes of diameter 3; short pieces up to 10, long ones past 20.
  saw.minholesize = 3;
  const zdiesawparams diesaw{0, 10.0f, {1, 20, 100, 0}};
  zpathnode* other = newpathnode(line(0, 0, 50, 20, 50, 1));
  other->groupkey = 9;
  zpathnode* cut = newpathnode(line(0, 0, 0, 40, 0, kSaw));
  cut->groupkey = 2;
  zpathnode* paths = other;
  other->next = cut;
  for (const int split : {0, 1}) {
    zpathnode* list = paths;
    if (split == 1) {
      // Two cuts meeting at a corner: neither is pierced at the corner,
      // and with the split flag each start hole is a record of its own.
      zpathnode* a = newpathnode(line(0, 100, 0, 140, 0, kSaw));
      zpathnode* b = newpathnode(line(0, 140, 0, 140, 30, kSaw));
      a->groupkey = b->groupkey = 2;
      a->next = b;
      list = a;
    }
    list = diesawpaths(nullptr, split, &saw, 1, &diesaw, nullptr, list, nullptr, &report);
    std::vector<int> keys;
    int holes = 0;
    for (const zpathnode* p = list; p != nullptr; p = p->next) {
      keys.push_back(p->groupkey);
      for (const zitem* i = p->items; i != nullptr; i = i->next)
        if (i->type == ITEM_LINE && asline(i)->typecode == kHole) {
          ++holes;
          EXPECT_NEAR(asline(i)->geom.radius, 1.5f, 1e-4f);
          EXPECT_GT(std::fabs(asline(i)->geom.sweep), 6.28f);
        }
    }
    if (split == 0) {
      // The lead holes first (one record), then the pierced cut, then the
      // rule of no saw, which keeps its own node.
      EXPECT_EQ(keys, (std::vector<int>{0, 2, 9}));
      EXPECT_EQ(holes, 1);
      ASSERT_NE(list->next, nullptr);
      const zitem* hole = list->items;
      const zcoord_tag s = startpt(list->next->items);
      EXPECT_NEAR(s.x, asline(hole)->geom.centrex, 1e-3f);
      EXPECT_NEAR(s.y, asline(hole)->geom.centrey, 1e-3f);
      EXPECT_EQ(list->next->next, other);
      paths = list;
    } else {
      EXPECT_EQ(holes, 2);
      int holerecords = 0;
      for (const zpathnode* p = list; p != nullptr; p = p->next)
        if (asline(p->items)->typecode == kHole) {
          ++holerecords;
          EXPECT_EQ(p->items->next, nullptr);
          EXPECT_GT(std::fabs(asline(p->items)->geom.centrex - 140) + std::fabs(asline(p->items)->geom.centrey), 1.0f);
        }
      EXPECT_EQ(holerecords, 2);
      freepathnodes(&list);
    }
  }
  EXPECT_EQ(laserreportcount(&report), 0);
  freepathnodes(&paths);
  // A saw without a start-hole tool: the cut is still ordered, but no
  // circle of no size is made for it.
  saw.minholesize = 0;
  zpathnode* bare = diesawpaths(nullptr, 0, &saw, 1, &diesaw, nullptr, newpathnode(line(0, 0, 0, 40, 0, kSaw)),
                                nullptr, &report);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->next, nullptr);
  EXPECT_EQ(asline(bare->items)->typecode, kSaw);
  freepathnodes(&bare);
}

TEST_F(SawPaths, WithoutSawTypesNothingChanges) {
  zpathnode* paths = newpathnode(line(0, 0, 10, 20, 10, kSaw));
  zpathnode* before = paths;
  paths = diesawpaths(nullptr, 0, nullptr, 0, nullptr, nullptr, paths, nullptr, &report);
  EXPECT_EQ(paths, before);
  EXPECT_NEAR(startpt(paths->items).x, 0, 1e-6f);
  EXPECT_EQ(paths->next, nullptr);
  sawpathswithholes(nullptr, &saw, 1, nullptr, 0, nullptr, &report);
  EXPECT_EQ(laserreportcount(&report), 0);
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
