// The laser-process rubber check of the die rules and the distance of a
// rubber element from the nearest rule.
#include <gtest/gtest.h>

#include <cmath>

#include "core/mfg/laserreport.h"
#include "core/mfg/mfgoutput.h"
#include "mfg/rubber/rubber.h"
#include "rubberfixture.h"

namespace {

class RubberCheck : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    // The die layers of a layout.
    addsection(doc.rootsection, "L1", 150);
    addsection(doc.rootsection, "DIE", 200);
    addsection(doc.rootsection, "STRIP", 250);
  }
  void TearDown() override {
    freelaserprocesserrors(&report);
    RubberTest::TearDown();
  }
  void rule(float x0, float y0, float x1, float y1, int16_t code, int16_t pointage) {
    // Joining root sections may move the layer's node: look it up afresh.
    zitemtree* die = findsection(&doc, doc.rootsection, "DIE");
    zitem* l = line(num += 10, x0, y0, x1, y1, code);
    static_cast<zlineitem*>(l)->pointage = pointage;
    additemnode(&doc, l, die, nullptr);
  }
  int entrywith(int code) {
    for (int k = 0; k < laserreportcount(&report); ++k)
      if (laserreportcode(&report, k) == code) return k;
    return -1;
  }
  int itemsunder(int code) {
    const int k = entrywith(code);
    if (k < 0) return 0;
    int n = 0;
    for (const zitem* it = laserreportchain(&report, k); it != nullptr; it = it->next)
      n += it->type == ITEM_LINE && static_cast<const zlineitem*>(it)->typecode != 101;  // not the markers
    return n;
  }
  int num = 100;
  zlaserprocesserrors report{};
};

TEST_F(RubberCheck, RulesOfTypeFiveAreOneEntry) {
  rule(0, 0, 10, 0, 5, 2);
  rule(0, 5, 10, 5, 5, 2);
  rule(0, 9, 10, 9, 13, 0);  // type 13 without width: under 25, not 24
  EXPECT_EQ(checkRubberErrors(&doc, nullptr, 0, &report), 1);
  EXPECT_EQ(laserreportcode(&report, 0), 25);
  EXPECT_EQ(itemsunder(25), 3);
  EXPECT_FLOAT_EQ(laserreportextent(&report)->xmax, 10);
}

TEST_F(RubberCheck, RulesWithoutWidthAndUnservedEdges) {
  rule(0, 0, 10, 0, 1, 0);
  rule(0, 20, 10, 20, 1, 2);
  rule(0, 30, 10, 30, 1, 2);
  // No selection array: every edge is served.
  EXPECT_EQ(checkRubberErrors(&doc, nullptr, 0, &report), 1);
  EXPECT_EQ(laserreportcode(&report, 0), 24);
  // An entry not in use serves nothing: every edge under 26.
  zRubberTypeSelect sel{};
  for (int c = 0; c < kRubberEdgeClasses; ++c) sel.classOn[c] = 1;
  sel.inUse = 0;
  EXPECT_EQ(checkRubberErrors(&doc, &sel, 1, &report), 2);
  EXPECT_EQ(itemsunder(26), 2);
  sel.inUse = 1;
  EXPECT_EQ(checkRubberErrors(&doc, &sel, 1, &report), 1);
  EXPECT_EQ(entrywith(26), -1);
}

TEST_F(RubberCheck, AnEmptyDocumentReportsNothing) {
  EXPECT_EQ(checkRubberErrors(&doc, nullptr, 0, &report), 0);
  EXPECT_GT(laserreportextent(&report)->xmin, laserreportextent(&report)->xmax);
}

TEST_F(RubberCheck, SeparatorDistance) {
  zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 100);
  zitemtree* rt = addsection(rubber, "RT1", 100);
  struct tcase {
    float gap, offset, expect;
  };
  // Each case its own element, with a rule of pointage 1 (width 0.3556)
  // along its bottom edge, far from the others.
  float x = 0;
  int number = 10;
  for (const tcase& c : {tcase{0.3f, 0, 0.1222f}, tcase{0.7f, 0, 0}, tcase{0.7f, 0.2f, 0.5222f}}) {
    element(rt, "R1N1", number += 10, box(10, 5), x, 0);
    rule(x, -c.gap, x + 10, -c.gap, 1, 1);
    real("RUBT.R1.OFF", c.offset);
    EXPECT_NEAR(getSeparatorDist(&doc, 1, {x + 5, 0.1f}), c.expect, 1e-3f) << c.gap << " " << c.offset;
    x += 1000;
  }
  EXPECT_EQ(getSeparatorDist(&doc, 1, {500, 500}), 0);
}

TEST_F(RubberCheck, LargestOffsetOfAType) {
  real("RUBT.R1.OFF", 0.2f);
  text("RUBT.R1.NAME$", "Blue");
  text("RUBP.RS1.TYPE$", "blue");
  real("RUBP.RS1.ROFF", 0.8f);
  EXPECT_FLOAT_EQ(maxRubberOffset(&doc, 1), 0.2f);
  text("RUBP.RS2.TYPE$", "Blue");
  real("RUBP.RS2.ROFF", 0.6f);
  EXPECT_FLOAT_EQ(maxRubberOffset(&doc, 1), 0.6f);
}

}  // namespace
