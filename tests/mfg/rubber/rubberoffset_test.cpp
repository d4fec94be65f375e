// Rubber outlines offset from chains of rubber edges.
#include "mfg/rubber/rubberoffset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
  // Clockwise: the rubber lies to the left of the rules as before, which
  // is now outside the square, and the outline runs clockwise too.
  reverseitemlist(&chain);
  out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, chain, &w);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(calcchainarea(out), -625.0f, 0.01f);
  EXPECT_NEAR(extentof(out).xmin, -2.5f, 1e-4f);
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

// The split lines (edge type 19) take the third selection entry; with
// fewer entries given they take the first, never one beyond the array.
TEST_F(RubberOffset, SplitLinesWithOneEntryTakeTheFirst) {
  sel.stripWidth = 3;
  zitem* chain = square(20);
  float w = 0;
  zitem* out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 19, 2, chain, &w, 1);
  ASSERT_NE(out, nullptr);
  EXPECT_FLOAT_EQ(w, 3.0f);
  EXPECT_NEAR(extentof(out).xmin, 3.0f, 1e-3f);
  EXPECT_NEAR(extentof(out).xmax, 17.0f, 1e-3f);
  idelitemlist_impl(&out);
  idelitemlist_impl(&chain);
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

// A small step or notch in the chain leaves one clean loop: short offset
// pieces between long neighbours that cross are dropped or collapsed.
TEST_F(RubberOffset, StepsAndNotchesGiveOneCleanLoop) {
  sel.ruleOffset = 2;
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> pts;
  };
  const Case cases[] = {
      {"step", {{0, 0}, {10, 0}, {10, 0.2f}, {20, 0.2f}, {20, 20}, {0, 20}}},
      {"notch", {{0, 0}, {9.9f, 0}, {10, 0.3f}, {10.1f, 0}, {20, 0}, {20, 20}, {0, 20}}},
      {"bevel", {{0, 0}, {19.9f, 0}, {20, 0.1f}, {20, 20}, {0, 20}}},
  };
  for (const Case& c : cases) {
    zitem* chain = nullptr;
    for (size_t k = 0; k < c.pts.size(); ++k) {
      const auto& a = c.pts[k];
      const auto& b = c.pts[(k + 1) % c.pts.size()];
      appenditem(&chain, edge(a.first, a.second, b.first, b.second));
    }
    float w = 0;
    zitem* out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, chain, &w);
    ASSERT_NE(out, nullptr) << c.what;
    EXPECT_EQ(countbreaks(out), 0) << c.what;
    const float a = calcchainarea(out);
    EXPECT_GT(a, 14.5f * 14.5f) << c.what;
    EXPECT_LT(a, 15.01f * 15.01f) << c.what;
    const zsize_tag e = extentof(out);
    EXPECT_NEAR(e.xmin, 2.5f, 0.05f) << c.what;
    EXPECT_NEAR(e.ymax, 17.5f, 0.05f) << c.what;
    idelitemlist_impl(&out);
    idelitemlist_impl(&chain);
  }
}

// Runs of a chain with a break are offset one by one and returned together.
TEST_F(RubberOffset, BrokenChainOffsetRunByRun) {
  sel.ruleOffset = 2;
  zitem* chain = square(20);
  zitem* second = square(20, 40, 0);
  iappitemlist_impl(second, &chain);
  float w = 0;
  zitem* out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, chain, &w);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(calcchainarea(out), 2 * 15.0f * 15.0f, 0.05f);
  EXPECT_EQ(countbreaks(out), 2);
  const zsize_tag e = extentof(out);
  EXPECT_NEAR(e.xmin, 2.5f, 1e-3f);
  EXPECT_NEAR(e.xmax, 57.5f, 1e-3f);
  idelitemlist_impl(&out);
  idelitemlist_impl(&chain);
}

}  // namespace

namespace {

TEST_F(RubberOffset, AStripAcrossAProfileIsAsWideAsTheProfileItCrosses) {
  // A rule's band top, less the distance of the crease nearest the middle
  // of the chain's longest side, plus the allowance.
  params.creaseBaseA = params.creaseBaseB = 1;
  params.creaseStep1A = params.creaseStep1B = 1;
  params.creaseStep2A = params.creaseStep2B = 1;
  params.creaseAngle1A = params.creaseAngle1B = params.creaseAngle2A = params.creaseAngle2B = 45;
  zitem* chain = square(20);
  zitem* near = edge(5, 2, 15, 2);
  zitem* far = edge(5, 3, 15, 3);
  const float w0 = crossingwidth(&params, near, chain);
  params.profileAllowance = 1;
  EXPECT_NEAR(crossingwidth(&params, near, chain), w0 + 1, 1e-4f);
  EXPECT_NEAR(crossingwidth(&params, far, chain), w0, 1e-4f);
  EXPECT_EQ(crossingwidth(&params, nullptr, chain), 0);
  EXPECT_EQ(crossingwidth(nullptr, near, chain), 0);
  idelitemlist_impl(&near);
  idelitemlist_impl(&far);
  idelitemlist_impl(&chain);
}

TEST_F(RubberOffset, ASharpTurnAwayFromTheRubberIsRounded) {
  sel.ruleOffset = 2;
  // A right turn of about 163 degrees at (10, 0); the rubber lies left.
  zitem* chain = nullptr;
  appenditem(&chain, edge(0, 0, 10, 0));
  appenditem(&chain, edge(10, 0, 0, -3));
  float w = 0;
  zitem* out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, chain, &w);
  ASSERT_NE(out, nullptr);
  int arcs = 0;
  for (const zitem* it = out; it != nullptr; it = it->next) {
    const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
    if (g.radius <= 0 || g.sweep == 0) continue;
    ++arcs;
    EXPECT_NEAR(g.centrex, 10, 0.01f);
    EXPECT_NEAR(g.centrey, 0, 0.01f);
    EXPECT_NEAR(g.radius, 2.5f, 0.01f);
  }
  EXPECT_EQ(arcs, 1);
  EXPECT_EQ(countbreaks(out), 1);  // open: only the closing joint misses
  // The far point of the round corner lies 2.5 beyond the rules' corner.
  EXPECT_NEAR(extentof(out).xmax, 12.5f, 0.01f);
  idelitemlist_impl(&out);
  idelitemlist_impl(&chain);
}

// The ends of a slit, there and back along one line: a slit shorter than
// 2.6 strip widths is rounded across its width about its end, or closed
// square by the two sides carried on by the radius where that is under 4;
// a longer one is closed by stubs off the sides, as long as half the gap,
// or 0.1 where the two sides lie at different distances.
TEST_F(RubberOffset, SlitEndsByLengthAndWidth) {
  struct Case {
    float length, offset, strip, thick;  // thick: the return side's rule
    float xmin, xmax, ymin, ymax;
    int arcs;
  } cases[] = {
      {3, 0.5f, 3, 1, -1, 4, -1, 1, 0},          // narrow, radius 1: squared
      {10, 4.5f, 10, 1, -5, 15, -5, 5, 2},       // narrow, radius 5: half circles
      {10, 2, 0, 1, -2.5f, 12.5f, -2.5f, 2.5f, 0},  // long: stubs of half the gap
      {10, 0.5f, 0, 5, -0.1f, 10.1f, -3, 1, 0},  // long, sides 1 and 3 off: stubs of 0.1
      {10, 0.5f, 10, 5, -2, 12, -3, 1, 0},       // narrow: centre halfway, radius 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length * 100 + c.offset * 10 + c.thick);
    sel.ruleOffset = c.offset;
    sel.stripWidth = c.strip;
    table[1] = c.thick;
    zitem* slit = edge(0, 0, c.length, 0);
    appenditem(&slit, edge(c.length, 0, 0, 0));
    static_cast<zlineitem*>(slit->next)->pointage = 1;
    zitem* out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, slit, nullptr);
    ASSERT_NE(out, nullptr);
    const zsize_tag e = extentof(out);
    EXPECT_NEAR(e.xmin, c.xmin, 0.01f);
    EXPECT_NEAR(e.xmax, c.xmax, 0.01f);
    EXPECT_NEAR(e.ymin, c.ymin, 0.01f);
    EXPECT_NEAR(e.ymax, c.ymax, 0.01f);
    EXPECT_EQ(countbreaks(out), 0);
    int arcs = 0;
    for (const zitem* it = out; it != nullptr; it = it->next) {
      const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
      if (g.radius <= 0 || g.sweep == 0) continue;
      ++arcs;
      EXPECT_NEAR(g.radius, 5, 0.01f);
      EXPECT_NEAR(g.centrey, 0, 0.01f);
    }
    EXPECT_EQ(arcs, c.arcs);
    idelitemlist_impl(&out);
    idelitemlist_impl(&slit);
  }
}

// A sharp turn towards the rubber whose offsets cross far from the corner,
// before the middle of the first: the joint is closed at the crossing.
TEST_F(RubberOffset, OffsetsCrossingFarFromTheCornerMeetThere) {
  sel.ruleOffset = 0.5f;
  zitem* chain = edge(0, 0, 10, 0);
  appenditem(&chain, edge(10, 0, 1, 3));
  zitem* out = offsetrubberedges(&params, &sel, table, nullptr, nullptr, 0, 1, chain, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(countbreaks(out), 1);  // open: only the closing joint misses
  ASSERT_EQ(countlist(out), 2);
  zcoord_tag e;
  itemendpt(out, &e);
  EXPECT_NEAR(e.y, 1, 1e-3f);
  EXPECT_NEAR(e.x, 3.838f, 0.005f);
  idelitemlist_impl(&out);
  idelitemlist_impl(&chain);
}

// Fixed distances that add up to more than the chain is wide turn the
// offsets inside out there: what is returned still runs the chain's way.
TEST_F(RubberOffset, FixedDistancesWiderThanTheChainNeverTurnInsideOut) {
  const float distances[] = {1, 7, 3};
  struct Corner {
    float x, y;
    int entry;  // of the side leaving the corner
  };
  struct Case {
    std::vector<Corner> corners;
    float area;  // -1: no outline
  } const cases[] = {
      {{{0, 0, 0}, {30, 0, 0}, {30, 12, 0}, {0, 12, 1}}, 220},
      {{{0, 0, 2}, {8, 0, 2}, {8, 30, 0}, {0, 30, 1}}, -1},
      {{{0, 0, 0}, {30, 0, 0}, {30, 12, 0}, {20, 12, 1}, {20, 4, 1}, {10, 4, 1}, {10, 12, 1}, {0, 12, 0}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corners.size() * 10 + c.corners[0].entry);
    zitem* chain = nullptr;
    for (size_t k = 0; k < c.corners.size(); ++k) {
      const Corner& a = c.corners[k];
      const Corner& b = c.corners[(k + 1) % c.corners.size()];
      zitem* l = edge(a.x, a.y, b.x, b.y);
      static_cast<zlineitem*>(l)->pointage = static_cast<int16_t>(a.entry);
      appenditem(&chain, l);
    }
    zitem* out = offsetrubberedges(nullptr, nullptr, distances, nullptr, nullptr, 0, 3, chain, nullptr);
    if (c.area < 0) {
      EXPECT_TRUE(out == nullptr || calcchainarea(out) > 0);
    } else {
      ASSERT_NE(out, nullptr);
      EXPECT_NEAR(calcchainarea(out), c.area, 0.01f);
    }
    idelitemlist_impl(&out);
    idelitemlist_impl(&chain);
  }
}

}  // namespace
