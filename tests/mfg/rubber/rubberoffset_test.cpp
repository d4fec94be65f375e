// Rubber outlines offset from chains of rubber edges.
#include "mfg/rubber/rubberoffset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "rubberfixture.h"

namespace {

class RubberOffset : public RubberTest {
 protected:
  zitem* square(float size, float x = 0, float y = 0) {
    zitem* s = nullptr;
    appenditem(&s, edge(x, y, x + size, y));
    appenditem(&s, edge(x + size, y, x + size, y + size));
    appenditem(&s, edge(x + size, y + size, x, y + size));
    appenditem(&s, edge(x, y + size, x, y));
    return s;
  }
  // An edge of selection 0 and thickness entry 0.
  static zitem* edge(float x0, float y0, float x1, float y1) {
    zitem* l = line(0, x0, y0, x1, y1, 0);
    static_cast<zlineitem*>(l)->pointage = 0;
    return l;
  }
  static zsize_tag extentof(const zitem* list) {
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    for (; list != nullptr; list = list->next) {
      zsize_tag i;
      iitemextent_impl(list, &i);
      e = {std::min(e.xmin, i.xmin), std::max(e.xmax, i.xmax), std::min(e.ymin, i.ymin), std::max(e.ymax, i.ymax)};
    }
    return e;
  }
  zRubberParams params{};
  zRubberTypeSelect sel{};
  float table[2] = {1.0f, 0.0f};
};

TEST_F(RubberOffset, SquareInsetByOffsetAndHalfTheThickness) {
  sel.ruleOffset = 2;
  zitem* chain = square(20);
  float w = 0;
  zitem* out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, chain, &w);
  ASSERT_NE(out, nullptr);
  EXPECT_FLOAT_EQ(w, 2.5f);
  const zsize_tag e = extentof(out);
  EXPECT_NEAR(e.xmin, 2.5f, 1e-4f);
  EXPECT_NEAR(e.xmax, 17.5f, 1e-4f);
  EXPECT_NEAR(e.ymin, 2.5f, 1e-4f);
  EXPECT_NEAR(e.ymax, 17.5f, 1e-4f);
  EXPECT_EQ(countbreaks(out), 0);
  EXPECT_NEAR(calcchainarea(out), 15.0f * 15.0f, 0.01f);
  idelitemlist_impl(&out);
  // Clockwise: offset on the same side of the rules, returned clockwise.
  reverseitemlist(&chain);
  out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, chain, &w);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(calcchainarea(out), -225.0f, 0.01f);
  idelitemlist_impl(&out);
  idelitemlist_impl(&chain);
}

TEST_F(RubberOffset, InsideOutGivesNothingAndASlitGetsCapsules) {
  sel.ruleOffset = 2;
  zitem* small = square(4);
  EXPECT_EQ(offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, small, nullptr), nullptr);
  idelitemlist_impl(&small);
  // A slit: there and back along one line.
  zitem* slit = edge(0, 0, 10, 0);
  appenditem(&slit, edge(10, 0, 0, 0));
  float w = 0;
  zitem* out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, slit, &w);
  // The two sides of the slit offset into a band round it.
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(extentof(out).ymin, -2.5f, 0.01f);
  EXPECT_NEAR(extentof(out).ymax, 2.5f, 0.01f);
  EXPECT_EQ(countbreaks(out), 0);
  idelitemlist_impl(&out);
  // Capsules round the items of an L, united.
  zitem* ell = edge(0, 0, 10, 0);
  appenditem(&ell, edge(10, 0, 10, 10));
  out = capsuleoutline(ell, 1);
  ASSERT_NE(out, nullptr);
  const zsize_tag e = extentof(out);
  EXPECT_NEAR(e.xmin, -1, 0.01f);
  EXPECT_NEAR(e.xmax, 11, 0.01f);
  EXPECT_NEAR(e.ymin, -1, 0.01f);
  EXPECT_NEAR(e.ymax, 11, 0.01f);
  EXPECT_EQ(countbreaks(out), 0);
  // Two capsules of 20 + pi less their overlap at the corner, 1 + 3 pi / 4.
  EXPECT_NEAR(calcchainarea(out), 39 + 5 * M_PI / 4, 0.01f);
  idelitemlist_impl(&out);
  idelitemlist_impl(&ell);
  idelitemlist_impl(&slit);
  EXPECT_EQ(offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, nullptr, nullptr), nullptr);
}

TEST_F(RubberOffset, FixedDistancesAndSeparators) {
  // Kind 3 takes the table entry itself, no parameters needed.
  zitem* chain = square(20);
  float fixed[1] = {3.0f};
  zitem* out = offsetrubberedges(nullptr, nullptr, fixed, nullptr, nullptr, 0, 3, chain, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(extentof(out).xmin, 3.0f, 1e-4f);
  idelitemlist_impl(&out);
  // A separator edge sits half the separator width off.
  params.separatorWidth = 4;
  static_cast<zlineitem*>(chain)->pointage = 255;
  sel.ruleOffset = 1;
  out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, chain, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(extentof(out).ymin, 2.0f, 1e-4f);
  EXPECT_NEAR(extentof(out).xmin, 1.5f, 1e-4f);
  idelitemlist_impl(&out);
  idelitemlist_impl(&chain);
}

}  // namespace
