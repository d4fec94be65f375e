// Air holes of the pusher: copied from the pusher edges or built like them,
// split into cells by bars, and copied into the upper tool.
#include <cmath>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

class BlkPusherAirHoles : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    rect(":L1:D1", 0, 0, 200, 100);
    rect(":L1:D2", 300, 0, 500, 100);
    make(":BLKUTOOL");
  }
  void build(CIContourParams& p) {
    p.ReadParams(&doc);
    BeginUndo(&doc, &view);
    ASSERT_EQ(p.RecalcAll(&doc, &view, &hints), 1);
    EndUndo(&doc, &view);
  }
  static std::vector<int> rules(zitemtree* s) {
    std::vector<int> out;
    zitem* own = nullptr;
    gettreeitems(s, &own);
    for (const zitem* i = own; i != nullptr; i = i->next) out.push_back(asline(i)->typecode);
    return out;
  }
};

TEST_F(BlkPusherAirHoles, BarsNeeded) {
  struct c {
    float length, bar, maximum;
    int bars;
  };
  for (const c& k : std::vector<c>{{300, 40, 100, 2}, {100, 40, 30, 1}, {100, 40, 100, 0}, {100, 60, 10, 0}})
    EXPECT_EQ(AirHoleBars(k.length, k.bar, k.maximum), k.bars) << k.length << " " << k.maximum;
}

TEST_F(BlkPusherAirHoles, CopiesOfThePusherEdgesGoIntoTheUpperTool) {
  CIPushEdgeParams push;
  build(push);
  CIPushAirHParams air;
  build(air);
  EXPECT_EQ(air.merge, 1);
  EXPECT_FLOAT_EQ(air.offset, -30);
  // The air hole lies 30 inside the pusher edge, which lies 10 inside its
  // design; contour n of the pusher goes to contour n of the upper tool.
  for (int n = 1; n <= 2; ++n) {
    const std::string p = ":BLKPUSHER:AIRH:N" + std::to_string(n);
    const std::string u = ":BLKUTOOL:AIRH:N" + std::to_string(n);
    ASSERT_NE(sec(p.c_str()), nullptr) << p;
    ASSERT_NE(sec(u.c_str()), nullptr) << u;
    EXPECT_NEAR(sec(p.c_str())->extent.xmin, (n - 1) * 300 + 40, 1e-3);
    EXPECT_NEAR(sec(p.c_str())->extent.ymax, 60, 1e-3);
    EXPECT_NEAR(sec(u.c_str())->extent.xmin, sec(p.c_str())->extent.xmin, 1e-3);
    for (int r : rules(sec(p.c_str()))) EXPECT_EQ(r, 236);
    for (int r : rules(sec(u.c_str()))) EXPECT_EQ(r, 232);
  }
  // Undone, the upper tool's holes go with the pusher's.
  undosteps(&doc, false);
  EXPECT_EQ(sec(":BLKUTOOL:AIRH:N1"), nullptr);
  EXPECT_EQ(sec(":BLKPUSHER:AIRH:N1"), nullptr);
  EXPECT_NE(sec(":BLKPUSHER:PUSH:N1"), nullptr);

  // Without pusher edges there is nothing to copy.
  CIPushAirHParams none;
  none.ReadParams(&doc);
  zitemtree* t = nullptr;
  zitem* items = nullptr;
  appenditem(&items, line(0, 0, 0, 10, 0));
  treeadditems(&doc, items, 0, &t);
  EXPECT_EQ(none.BuildContour(&doc, &view, &t, 7), 1);
  EXPECT_EQ(t, nullptr);
}

// The copy starts clean: no pointage and no bridge settings carried over
// from the pusher's hole.
TEST_F(BlkPusherAirHoles, UpperCopyClearsPointageAndFlag) {
  CIPushEdgeParams push;
  build(push);
  CIPushAirHParams air;
  build(air);
  zitem* own = nullptr;
  gettreeitems(sec(":BLKPUSHER:AIRH:N1"), &own);
  ASSERT_NE(own, nullptr);
  for (zitem* i = own; i != nullptr; i = i->next) {
    asline(i)->pointage = 7;
    asline(i)->bridgeset = 1;
  }
  BeginUndo(&doc, &view);
  air.CopyToUpperTool(&doc, &view, &hints, 1);
  EndUndo(&doc, &view);
  own = nullptr;
  gettreeitems(sec(":BLKUTOOL:AIRH:N1"), &own);
  ASSERT_NE(own, nullptr);
  for (const zitem* i = own; i != nullptr; i = i->next) {
    EXPECT_EQ(asline(i)->typecode, 232);
    EXPECT_EQ(asline(i)->pointage, 0);
    EXPECT_EQ(asline(i)->bridgeset, 0);
  }
}

TEST_F(BlkPusherAirHoles, NotInUseMakesNone) {
  real("BLK.PAIR.USE", 0);
  CIPushEdgeParams push;
  build(push);
  CIPushAirHParams air;
  build(air);
  EXPECT_EQ(entries(sec(":BLKPUSHER:AIRH")), 0);
  EXPECT_EQ(sec(":BLKUTOOL:AIRH"), nullptr);
  CIPushAirHParams upper(1);
  char buf[kBlkPathSize];
  upper.GetContourPath(buf, 2);
  EXPECT_STREQ(buf, ":BLKUTOOL:AIRH:N2");
  EXPECT_STREQ(upper.GetSectionPath(), ":BLKUTOOL:AIRH");
  air.GetContourPath(buf, 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(BlkPusherAirHoles, LongHolesAreSplitByBars) {
  CIPushAirHParams air;
  air.ReadParams(&doc);
  const auto hole = [&]() {
    zitemtree* t = nullptr;
    treeadditems(&doc, makerectitems(0, 0, 300, 50, 236), 0, &t);
    return t;
  };
  // No maximum: the hole stays whole.
  zitemtree* t = hole();
  zitemtree* before = t;
  EXPECT_EQ(air.SplitAirHole(&doc, &view, &t), 1);
  EXPECT_EQ(t, before);
  ideletetree_impl(&t);

  real("BLK.PAIR.MAX", 100);
  real("BLK.PAIR.BAR", 40);
  t = hole();
  EXPECT_EQ(air.SplitAirHole(&doc, &view, &t), 1);
  ASSERT_NE(t, nullptr);
  std::vector<zitemtree*> cells;
  foreachsectionentry(t, [&](zitemtree* n) {
    if (n->header != nullptr && name(n)[0] == 'N') cells.push_back(n);
  });
  ASSERT_EQ(cells.size(), 3u);
  const float cw = (300 - 80) / 3.0f;
  for (size_t k = 0; k < cells.size(); ++k) {
    EXPECT_NEAR(cells[k]->extent.xmin, k * (cw + 40), 1e-2) << k;
    EXPECT_NEAR(cells[k]->extent.xmax - cells[k]->extent.xmin, cw, 1e-2) << k;
    EXPECT_NEAR(cells[k]->extent.ymax - cells[k]->extent.ymin, 50, 1e-2) << k;
  }
  // The markers keep the whole hole's extent.
  EXPECT_NEAR(t->extent.xmax, 300, 1e-3);
  ideletetree_impl(&t);

  real("BLK.PAIR.BAR", 0);
  t = hole();
  EXPECT_EQ(air.SplitAirHole(&doc, &view, &t), 0);
  ideletetree_impl(&t);
  EXPECT_EQ(air.SplitAirHole(&doc, nullptr, &t), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace
namespace {

class BlkUpperAirHoles : public BlkTest {};

// The upper tool's own air holes carry the upper air hole's rule type, and
// their step undoes cleanly.
TEST_F(BlkUpperAirHoles, OwnHolesTakeTheUpperRuleType) {
  rect(":L1:D1", 0, 0, 200, 100);
  make(":BLKUTOOL");
  CIPushEdgeParams push;
  push.ReadParams(&doc);
  BeginUndo(&doc, &view);
  ASSERT_EQ(push.RecalcAll(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  CIPushAirHParams upper(1);
  upper.ReadParams(&doc);
  ASSERT_EQ(upper.duplicate, 1);
  BeginUndo(&doc, &view);
  ASSERT_EQ(upper.RecalcAll(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  zitemtree* u = sec(":BLKUTOOL:AIRH:N1");
  ASSERT_NE(u, nullptr);
  EXPECT_NEAR(u->extent.xmin, 40, 1e-3);
  zitem* own = nullptr;
  gettreeitems(u, &own);
  int count = 0;
  for (const zitem* i = own; i != nullptr; i = i->next, ++count) EXPECT_EQ(asline(i)->typecode, 232);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(sec(":BLKPUSHER:AIRH"), nullptr);
  // Contour 0 names no hole: nothing elsewhere is retyped.
  rect(":BLKPUSHER:AIRH:N1", 50, 20, 60, 30, 236);
  upper.CopyToUpperTool(&doc, &view, &hints, 0);
  own = nullptr;
  gettreeitems(sec(":BLKPUSHER:AIRH:N1"), &own);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(asline(own)->typecode, 236);
  undosteps(&doc, false);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(sec(":BLKUTOOL:AIRH:N1"), nullptr);
  EXPECT_NE(sec(":BLKPUSHER:PUSH:N1"), nullptr);
}

}  // namespace
