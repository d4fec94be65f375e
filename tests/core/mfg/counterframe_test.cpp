// The steel counter frame of a manufacturing document and the one-up that
// holds a design's steel counter.
#include "core/mfg/counterframe.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/primitives.h"
#include "core/mfg/itemchains.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/lang/varstore.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/laserreport.h"
#include "tests/core/model/designfixture.h"

namespace {

class CounterFrame : public DesignTest {
 protected:
  void rule(zitemtree* s, int n, float x1, float y1, float x2, float y2, int16_t type) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->itemnum = static_cast<uint16_t>(n);
    l->typecode = type;
    additemnode(&doc, l, s, nullptr);
  }
};

TEST(CounterPlacement, PositionCodes) {
  const zsize_tag frame{0, 100, 0, 50};
  const zsize_tag geometry{10, 30, 10, 20};
  const zcoord_tag centre = placebyposition(frame, geometry, 4, 0);
  EXPECT_FLOAT_EQ(centre.x, 50 - 20);
  EXPECT_FLOAT_EQ(centre.y, 25 - 15);
  const zcoord_tag topleft = placebyposition(frame, geometry, 0, 2);
  EXPECT_FLOAT_EQ(topleft.x, 2 - 10);
  EXPECT_FLOAT_EQ(topleft.y, 48 - 20);
  const zcoord_tag bottomright = placebyposition(frame, geometry, 8, 0);
  EXPECT_FLOAT_EQ(bottomright.x, 100 - 30);
  EXPECT_FLOAT_EQ(bottomright.y, 0 - 10);
}

TEST_F(CounterFrame, PlacedByTheStripWhenTheDieHasNoRules) {
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 200);
  rule(strip, 100, 0, 0, 200, 0, 1);
  rule(strip, 200, 200, 0, 200, 80, 1);
  addsection(doc.rootsection, "DIE", 300);
  zcounterparams p{};
  p.fpos = 1;
  p.fwid = 50;
  p.fhei = 40;
  p.foffy = -5;
  zlaserprocesserrors errors{};
  initlaserprocesserrors(&errors);
  zsize_tag frame{};
  makecounterframe(&doc, &p, &errors, &frame);
  ASSERT_EQ(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 35);
  EXPECT_FLOAT_EQ(frame.xmin, 75.0f) << "centred on the strip";
  EXPECT_FLOAT_EQ(frame.ymin, -5.0f);
  ASSERT_NE(sec(":COUNTER:FRAME"), nullptr);
  EXPECT_NE(sec(":COUNTER:GEOM"), nullptr);
  EXPECT_FLOAT_EQ(sec(":COUNTER:FRAME")->extent.xmax, 125.0f);
  freelaserprocesserrors(&errors);
  // With die rules the frame follows the die, and a second run replaces it.
  rule(sec(":DIE"), 100, 300, 10, 400, 10, 170);
  initlaserprocesserrors(&errors);
  makecounterframe(&doc, &p, &errors, &frame);
  EXPECT_EQ(laserreportcount(&errors), 0);
  EXPECT_FLOAT_EQ(frame.xmin, 325.0f);
  EXPECT_FLOAT_EQ(sec(":COUNTER:FRAME")->extent.xmin, 325.0f);
  freelaserprocesserrors(&errors);
}

TEST_F(CounterFrame, FreeSpaceAwayFromChannels) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  rule(l1, 100, -50, 2, 50, 2, 100);  // a channel side through the name
  zitem* name = makerectchain(-5, 0, 5, 4);
  ASSERT_TRUE(placeinfreespace(&doc, nullptr, name, 2));
  zsize_tag e{};
  itemlistextent(name, &e);
  EXPECT_TRUE(e.ymin > 2 + 3 || e.ymax < 2 - 3) << "clear of the channel by the margin";
  EXPECT_LT(std::fabs(e.ymin), 75.0f + 5.0f);
  idelitemlist_impl(&name);
  // Rules every 3 everywhere around: nowhere to go.
  for (int k = 0; k < 80; ++k) rule(l1, 200 + k * 10, -120, -120 + k * 3.0f, 120, -120 + k * 3.0f, 100);
  zitem* boxed = makerectchain(-5, 0, 5, 4);
  EXPECT_FALSE(placeinfreespace(&doc, nullptr, boxed, 2));
  itemlistextent(boxed, &e);
  EXPECT_FLOAT_EQ(e.xmin, -5.0f) << "left where it was";
  idelitemlist_impl(&boxed);
}

TEST_F(CounterFrame, OneUpOfTheSteelCounter) {
  EXPECT_EQ(findcounteroneup(&doc), 1);
  ASSERT_NE(sec(":O1:U1"), nullptr);
  EXPECT_EQ(sec(":O1")->header->classcode, 9);
  float n = 0;
  getrealvarbyname(&doc, "ZNOL", &n);
  EXPECT_EQ(n, 1.0f);
  EXPECT_EQ(findcounteroneup(&doc), 1) << "found again, not made twice";
}

}  // namespace
