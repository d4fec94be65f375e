// Stand-off pins, pressers and T-bolts placed by hand, and the stand-off
// pins added to the pushers automatically.
#include <cmath>
#include <string>
#include <vector>

#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"
#include "mfg/stripping/stripping.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

class BlkStandOff : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    rect(":L1:D1", 0, 0, 100, 50);
    rect(":BLKUTOOL:EDGE:FIXED", -200, -100, 300, 700, 231);
  }
  void TearDown() override {
    freepinparams(&pin);
    BlkTest::TearDown();
  }
  // A circular stand-off pin of size 4 and clearance 8.
  void pintable(float spacing = 100) {
    real("BLK.SOP.DIST", spacing);
    real("BLK.SOP.PNUM", 1);
    real("BLK.SOP.PIN1.SIZE", 4);
    real("BLK.SOP.PIN1.CLRN", 8);
    real("BLK.SOP.PIN1.MALE", 6);
    real("BLK.SOP.PIN1.FMALE", 7);
  }
  static std::vector<zcoord_tag> centres(zitemtree* s) {
    std::vector<zcoord_tag> out;
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header != nullptr) out.push_back({(n->extent.xmin + n->extent.xmax) / 2, (n->extent.ymin + n->extent.ymax) / 2});
    });
    return out;
  }
  zpinparams pin{};
};

TEST_F(BlkStandOff, TBoltByDiameterAndRows) {
  text("BLK.TBOLT.NAM$", "25");
  real("BLK.TBOLT.L2", 600);
  CITBoltParams bolt;
  ASSERT_EQ(bolt.ReadParams(&doc), 1);
  EXPECT_STREQ(bolt.name, "");
  EXPECT_FLOAT_EQ(bolt.diameter, 25);
  ASSERT_NE(bolt.design, nullptr);
  zsize_tag e;
  itemlistextent(bolt.design, &e);
  EXPECT_NEAR(e.xmax - e.xmin, 25, 1e-3);
  EXPECT_EQ(asline(bolt.design)->typecode, 233);
  EXPECT_FLOAT_EQ(bolt.centrex, 50);
  EXPECT_FLOAT_EQ(bolt.basey, -100);
  const zcoord_tag r = bolt.RefPt();
  EXPECT_FLOAT_EQ(r.x, 50);

  // The reach limits the distance; without it the distance stands.
  struct row {
    float reach, dist, x;
  };
  for (const row& c : std::vector<row>{{310, 400, 360}, {-1, 400, 450}, {310, -200, 250}}) {
    bolt.reach = c.reach;
    EXPECT_FLOAT_EQ(bolt.PosPt({60, 0}, c.dist).x, c.x) << c.reach;
  }
  bolt.reach = 310;
  EXPECT_FLOAT_EQ(bolt.PosPt({0, 0}, 100).x, -50);
  EXPECT_FLOAT_EQ(bolt.MirPosPt({60, 0}, 100).x, -50);
  // Rows: nearer the first, nearer the second, and exactly on the first.
  EXPECT_FLOAT_EQ(bolt.PosPt({60, 300}, 10).y, 320);
  EXPECT_FLOAT_EQ(bolt.PosPt({60, 480}, 10).y, 500);
  EXPECT_FLOAT_EQ(bolt.PosPt({60, 320}, 10).y, 500);

  unsigned int a = 0, b = 0;
  BeginUndo(&doc, &view);
  ASSERT_EQ(bolt.Create(&doc, &view, &hints, {200, 320}, a, b), 1);
  EndUndo(&doc, &view);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  ASSERT_NE(sec(":BLKUTOOL:TBOLT:P2"), nullptr);
  EXPECT_NEAR(sec(":BLKUTOOL:TBOLT:P2")->extent.xmin, -100 - 12.5f, 1e-3);
  // Beside the first pair the new pair crosses both bolts.
  zitem* items = nullptr;
  int valid = 9;
  ASSERT_EQ(bolt.GetDragLines(&doc, {210, 320}, 0, &items, valid), 1);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(countlist(items), 2);
  idelitemlist_impl(&items);
  // Off the board is invalid.
  ASSERT_EQ(bolt.GetDragLines(&doc, {295, 320}, 0, &items, valid), 1);
  EXPECT_EQ(valid, 0);
  idelitemlist_impl(&items);
  undosteps(&doc, false);
  EXPECT_EQ(entries(sec(":BLKUTOOL:TBOLT")), 0);

  real("BLK.TBOLT.BMIR", 0);
  ASSERT_EQ(bolt.ReadParams(&doc), 1);
  ASSERT_EQ(bolt.Create(&doc, &view, &hints, {200, 320}, a, b), 1);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 0u);
}

TEST_F(BlkStandOff, TBoltNamesThatAreNoBolt) {
  CITBoltParams bolt;
  struct c {
    const char* name;
    int read;
  };
  // "0" is a name of a design that does not exist; the huge one is no bolt.
  for (const c& k : std::vector<c>{{"0", 0}, {"-5", 1}, {"1e9", 0}, {"", 0}, {"x", 0}}) {
    text("BLK.TBOLT.NAM$", k.name);
    EXPECT_EQ(bolt.ReadParams(&doc), k.read) << k.name;
  }
  text("BLK.TBOLT.NAM$", "-5");
  ASSERT_EQ(bolt.ReadParams(&doc), 1);
  EXPECT_FLOAT_EQ(bolt.diameter, 5);
  text("BLK.TBOLT.NAM$", "x");
  EXPECT_EQ(bolt.ReadParams(&doc), 0);
  EXPECT_EQ(bolt.ReadParams(nullptr), 0);
  unsigned int a = 4, b = 4;
  EXPECT_EQ(bolt.Create(&doc, &view, &hints, {200, 320}, a, b), 1);
  EXPECT_EQ(a + b, 0u);
  EXPECT_EQ(bolt.Create(&doc, nullptr, &hints, {200, 320}, a, b), 0);
}

TEST_F(BlkStandOff, PressersKeepOutOfTheZones) {
  CIPresserParams prs;
  EXPECT_EQ(prs.ReadParams(&doc), 0);
  // A presser 10 x 10 tested by its items directly.
  prs.frontzone = 35;
  prs.rowzone = 60;
  prs.backzone = 14;
  prs.firstrow = 420;
  prs.secondrow = -1;
  prs.layoutbox = {0, 100, 0, 300};
  prs.design = makerectitems(0, 0, 10, 10, 1);
  prs.activebox = {0, 10, 0, 10};
  struct c {
    float y;
    int valid;
  };
  // Bands: front (-35, 35), back (286, 314), first row (360, 480). Meeting
  // a band's border is no overlap.
  for (const c& k : std::vector<c>{{35, 1}, {34, 0}, {200, 1}, {355, 0}, {350, 1}, {276, 1}, {280, 0}, {480, 1}}) {
    zitem* items = makerectitems(20, k.y, 30, k.y + 10, 1);
    EXPECT_EQ(prs.IsValid(&doc, items), k.valid) << k.y;
    idelitemlist_impl(&items);
  }
  unsigned int num = 0;
  BeginUndo(&doc, &view);
  ASSERT_EQ(prs.Create(&doc, &view, &hints, {20, 200}, 0, num), 1);
  EndUndo(&doc, &view);
  EXPECT_EQ(num, 1u);
  ASSERT_NE(sec(":BLKUTOOL:PRS:P1"), nullptr);
  EXPECT_EQ(prs.Create(&doc, &view, &hints, {20, 200}, 0, num), 0);  // on the first one
  EXPECT_EQ(prs.Create(&doc, &view, &hints, {20, 10}, 0, num), 0);   // in the front zone
  const zcoord_tag p = prs.PosPt_OffLine({0, 0}, 0, 5, 0);
  EXPECT_FLOAT_EQ(p.x, 5);
  EXPECT_FLOAT_EQ(p.y, -5);
  const zcoord_tag q = prs.PosPt_OffLine({0, 0}, 1, 5, 0);
  EXPECT_FLOAT_EQ(q.y, 15);
}

TEST_F(BlkStandOff, StandOffPinByHandAndItsBoundary) {
  pintable();
  ASSERT_EQ(readpinparams(&doc, 3, nullptr, &pin), 1);
  zitemtree* A = make(":BLKPUSHER:SOP:N1");
  zitemtree* B = make(":BLKUTOOL:SOP:N1");
  rect(":BLKPUSHER:PUSH:N1", 0, 0, 100, 50, 235);
  zitemtree* pusher = sec(":BLKPUSHER:PUSH:N1");
  // Outside the boundary: refused; inside: PIN1 in both, the male circle up.
  EXPECT_EQ(PlaceStandOffPinCopy(&doc, &pin, {150, 20, 1, 0, 0, 1}, A, B, 1000, pusher), nullptr);
  zitemtree* placed = PlaceStandOffPinCopy(&doc, &pin, {20, 20, 1, 0, 0, 1}, A, B, 1000, pusher);
  ASSERT_NE(placed, nullptr);
  ASSERT_NE(sec(":BLKPUSHER:SOP:N1:PIN1"), nullptr);
  ASSERT_NE(sec(":BLKUTOOL:SOP:N1:PIN1"), nullptr);
  EXPECT_NEAR(sec(":BLKUTOOL:SOP:N1:PIN1")->extent.xmax - sec(":BLKUTOOL:SOP:N1:PIN1")->extent.xmin, 6, 1e-3);
  // On the first one: refused by the test.
  EXPECT_EQ(PlaceStandOffPinCopy(&doc, &pin, {21, 20, 1, 0, 0, 1}, A, B, 1000, nullptr), nullptr);
  // Across the pusher's edge: refused.
  EXPECT_EQ(PlaceStandOffPinCopy(&doc, &pin, {1, 20, 1, 0, 0, 1}, A, B, 1000, nullptr), nullptr);
  EXPECT_EQ(entries(A), 1);
}

TEST_F(BlkStandOff, ClingingToThePusher) {
  rect(":BLKPUSHER:PUSH:N3", 0, 0, 100, 50, 235);
  CIBlkSOPParams sop;
  sop.design = makerectitems(-2, -2, 2, 2, 233);
  unsigned int pusher = 9;
  float angle = 0;
  const zcoord_tag p = sop.PosPt_Cling(&doc, {50, 3}, 5, 10, pusher, angle);
  EXPECT_EQ(pusher, 3u);
  EXPECT_EQ(sop.flip, 0);
  EXPECT_NEAR(angle, 0, 1e-3);
  EXPECT_NEAR(p.x, 50, 1e-3);
  EXPECT_NEAR(p.y, -5, 1e-3);
  // Near an air hole the pin turns round and goes in by the gap.
  rect(":BLKPUSHER:AIRH:N3", 20, 10, 80, 40, 236);
  const zcoord_tag q = sop.PosPt_Cling(&doc, {50, 10.5f}, 5, 10, pusher, angle);
  EXPECT_EQ(sop.flip, 1);
  EXPECT_NEAR(q.y, 15, 1e-3);
  // Far from any pusher nothing changes.
  const zcoord_tag r = sop.PosPt_Cling(&doc, {500, 500}, 5, 10, pusher, angle);
  EXPECT_EQ(pusher, 0u);
  EXPECT_FLOAT_EQ(r.x, 500);

  unsigned int num = 0;
  sop.flip = 0;
  BeginUndo(&doc, &view);
  ASSERT_EQ(sop.Create(&doc, &view, &hints, {50, 60}, 0, 3, num), 1);
  EndUndo(&doc, &view);
  EXPECT_EQ(num, 1u);
  EXPECT_NE(sec(":BLKUTOOL:SOP:N3:PIN1"), nullptr);
  EXPECT_EQ(sec(":BLKPUSHER:SOP:N3:PIN1"), nullptr);  // all its items are upper-tool ones
  // The same place again: refused, but the call itself succeeds.
  ASSERT_EQ(sop.Create(&doc, &view, &hints, {50, 60}, 0, 3, num), 1);
  EXPECT_EQ(num, 0u);
  undosteps(&doc, false);
  EXPECT_EQ(sec(":BLKUTOOL:SOP:N3:PIN1"), nullptr);
}

TEST_F(BlkStandOff, CountBars) {
  struct c {
    float length, bar, gap;
    int bars;
  };
  for (const c& k : std::vector<c>{{100, 40, 30, 1}, {100, 40, 100, 0}, {100, 40, 150, 0}, {300, 40, 100, 2},
                                   {300, 40, 130, 1}, {100, 0, 49, 2}})
    EXPECT_EQ(CountBars(k.length, k.bar, k.gap), k.bars) << k.length << " " << k.bar << " " << k.gap;
  // A length no count of thin bars can cut short enough still ends.
  EXPECT_GT(CountBars(1e9f, 1e-3f, 1), 0);
}

TEST_F(BlkStandOff, GridPinsAcrossTheAirHoleArea) {
  pintable(100);
  ASSERT_EQ(readpinparams(&doc, 3, nullptr, &pin), 1);
  rect(":BLKPUSHER:PUSH:N1", -50, -50, 200, 150, 235);
  rect(":BLKPUSHER:AIRH:N1", 0, 0, 100, 40, 236);
  zitemtree* A = make(":BLKPUSHER:SOP:N1");
  zitemtree* B = make(":BLKUTOOL:SOP:N1");
  zitemtree* pusher = sec(":BLKPUSHER:PUSH:N1");
  zitemtree* area = sec(":BLKPUSHER:AIRH:N1");
  EXPECT_EQ(PlaceStandOffPinGrid(&doc, &pin, A, B, pusher, area), 0);  // MAX -1
  real("BLK.PAIR.MAX", 30);
  real("BLK.PAIR.BAR", 40);
  ASSERT_EQ(PlaceStandOffPinGrid(&doc, &pin, A, B, pusher, area), 1);
  const std::vector<zcoord_tag> c = centres(A);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NEAR(c[0].x, 50, 1e-3);
  EXPECT_NEAR(c[0].y, 10, 1e-3);
  EXPECT_EQ(PlaceStandOffPinGrid(&doc, &pin, A, B, nullptr, area), 0);
  EXPECT_EQ(PlaceStandOffPinGrid(&doc, &pin, A, B, pusher, nullptr), 0);
}

TEST_F(BlkStandOff, PinsAlongAPusherEdge) {
  pintable(100);
  EXPECT_EQ(AddStandOffPins(&doc, &view, &hints, 0), 0);
  EXPECT_EQ(AddStandOffPins(&doc, &view, &hints, 1), 0);  // no pusher
  EXPECT_EQ(sec(":BLKPUSHER:SOP:N1"), nullptr);
  // Two equal pushers far apart get the same pins.
  rect(":BLKPUSHER:PUSH:N1", 0, 0, 300, 150, 235);
  rect(":BLKPUSHER:PUSH:N2", 1000, 0, 1300, 150, 235);
  BeginUndo(&doc, &view);
  ASSERT_EQ(AddStandOffPins(&doc, &view, &hints, 1), 1);
  ASSERT_EQ(AddStandOffPins(&doc, &view, &hints, 2), 1);
  EndUndo(&doc, &view);
  const int n1 = entries(sec(":BLKPUSHER:SOP:N1"));
  EXPECT_GE(n1, 4);
  EXPECT_EQ(entries(sec(":BLKPUSHER:SOP:N2")), n1);
  EXPECT_EQ(entries(sec(":BLKUTOOL:SOP:N1")), n1);
  // Every pin lies inside its pusher.
  for (const zcoord_tag& p : centres(sec(":BLKPUSHER:SOP:N1"))) {
    EXPECT_GT(p.x, 0);
    EXPECT_LT(p.x, 300);
    EXPECT_GT(p.y, 0);
    EXPECT_LT(p.y, 150);
  }
  // Again: the old pins are replaced, not added to.
  BeginUndo(&doc, &view);
  ASSERT_EQ(AddStandOffPins(&doc, &view, &hints, 1), 1);
  EndUndo(&doc, &view);
  EXPECT_EQ(entries(sec(":BLKPUSHER:SOP:N1")), n1);
  undosteps(&doc, false);
  undosteps(&doc, false);
  EXPECT_EQ(sec(":BLKPUSHER:SOP:N1"), nullptr);
}

// Without pin settings a pusher gets no pins and no pin sections either.
TEST_F(BlkStandOff, NoPinSettingsMakeNoPinSections) {
  rect(":BLKPUSHER:PUSH:N1", 0, 0, 300, 150, 235);
  const std::string before = state();
  EXPECT_EQ(AddStandOffPins(&doc, &view, &hints, 1), 0);
  EXPECT_EQ(sec(":BLKPUSHER:SOP:N1"), nullptr);
  EXPECT_EQ(sec(":BLKUTOOL:SOP:N1"), nullptr);
  EXPECT_EQ(state(), before);
}

TEST_F(BlkStandOff, APusherWithoutEdgeStillRecordsTheEmptiedPins) {
  pintable(100);
  rect(":BLKPUSHER:PUSH:N1", 0, 0, 300, 150, 1);
  rect(":BLKPUSHER:SOP:N1:PIN1", 10, 10, 14, 14, 245);
  rect(":BLKUTOOL:SOP:N1:PIN1", 10, 10, 14, 14, 233);
  BeginUndo(&doc, &view);
  EXPECT_EQ(AddStandOffPins(&doc, &view, &hints, 1), 0);
  EndUndo(&doc, &view);
  EXPECT_EQ(entries(sec(":BLKPUSHER:SOP:N1")), 0);
  undosteps(&doc, false);
  EXPECT_NE(sec(":BLKPUSHER:SOP:N1:PIN1"), nullptr);
  EXPECT_NE(sec(":BLKUTOOL:SOP:N1:PIN1"), nullptr);
  // Redo empties them again.
  ASSERT_TRUE(iexredogui_impl(&doc, &view, true, &hints));
  ASSERT_NE(sec(":BLKPUSHER:SOP:N1"), nullptr);
  EXPECT_EQ(entries(sec(":BLKPUSHER:SOP:N1")), 0);
  EXPECT_EQ(entries(sec(":BLKUTOOL:SOP:N1")), 0);
}

TEST_F(BlkStandOff, AMergedPusherIsFoundThroughItsDesign) {
  pintable(100);
  rect(":L1:D2", 500, 0, 600, 50);
  // One pusher holds both designs; the second design has none of its own.
  rect(":BLKPUSHER:PUSH:N1", -20, -20, 620, 70, 235);
  real("BLK.PUSH.MRG", 10);
  real("BLK.PAIR.MAX", 30);
  EXPECT_EQ(pusherofdesign(&doc, 1), 1);
  EXPECT_EQ(pusherofdesign(&doc, 2), 1);
  EXPECT_EQ(pusherofdesign(&doc, 3), 0);
  BeginUndo(&doc, &view);
  ASSERT_EQ(AddStandOffPins(&doc, &view, &hints, 1), 1);
  ASSERT_EQ(AddStandOffPins(&doc, &view, &hints, 2), 1);
  EndUndo(&doc, &view);
  const int n1 = entries(sec(":BLKPUSHER:SOP:N1"));
  EXPECT_GE(n1, 4);
  EXPECT_EQ(entries(sec(":BLKPUSHER:SOP:N2")), n1);
  EXPECT_EQ(entries(sec(":BLKUTOOL:SOP:N2")), n1);
  // Without merged pushers, or without pairs, the design is not looked up
  // and the pins stay as they were.
  const struct {
    const char* name;
    float on;
  } gates[] = {{"BLK.PAIR.USE", 1}, {"BLK.PUSH.MRG", 10}, {"BLK.PAIR.MAX", 30}};
  for (const auto& g : gates) {
    SCOPED_TRACE(g.name);
    real(g.name, 0);
    EXPECT_EQ(AddStandOffPins(&doc, &view, &hints, 2), 0);
    EXPECT_EQ(entries(sec(":BLKPUSHER:SOP:N2")), n1);
    real(g.name, g.on);
  }
  real("BLK.PAIR.MRG", 10);
  EXPECT_EQ(AddStandOffPins(&doc, &view, &hints, 2), 0);
  // The last pusher holding the design's inside wins; one beside it does not.
  rect(":BLKPUSHER:PUSH:N2", 700, 0, 800, 50, 235);
  EXPECT_EQ(pusherofdesign(&doc, 2), 1);
  freetreenode(sec(":BLKPUSHER:PUSH:N2"));
  rect(":BLKPUSHER:PUSH:N2", 480, -10, 620, 60, 235);
  EXPECT_EQ(pusherofdesign(&doc, 2), 2);
}

}  // namespace
