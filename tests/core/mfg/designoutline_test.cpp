// The outline of a design's cutting rules: the tolerance ladder, the designs
// too small to search, outlines too small to count, and arcs as chords.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Draws small designs into the fixture's document, traces them, and compares the chains, side
// profiles, gaps and records that come back with figures worked out by hand. The document and the
// message code are shared state: a search reads the first and may set the second, and a code stays
// until it is cleared. Chains handed back belong to the test, which releases them with
// idelitemlist_impl, and strip tables go to freestripbands. The later fixture adds an outline
// record that is refilled by successive calls and cleared at teardown.
class DesignOutline : public DesignTest {
 protected:
  // A rectangle of cut rules with a gap at the middle of its bottom edge.
  void rectangle(float w, float h, float gap, int rule = 1) {
    // With w 100 and gap 0.1 the bottom edge stops at 49.95 and starts again at 50.05. With gap 0
    // the two pieces meet exactly at w / 2. The five lines run counter-clockwise.
    zitemtree* g = addsection(doc.rootsection, "GEOM", 100);
    additemnode(&doc, line(100, 0, 0, w / 2 - gap / 2, 0, static_cast<int16_t>(rule)), g, nullptr);
    additemnode(&doc, line(200, w / 2 + gap / 2, 0, w, 0, static_cast<int16_t>(rule)), g, nullptr);
    additemnode(&doc, line(300, w, 0, w, h, static_cast<int16_t>(rule)), g, nullptr);
    additemnode(&doc, line(400, w, h, 0, h, static_cast<int16_t>(rule)), g, nullptr);
    additemnode(&doc, line(500, 0, h, 0, 0, static_cast<int16_t>(rule)), g, nullptr);
  }
  static zsize_tag extentof(const zitem* list) {
    zsize_tag e{};
    itemlistextent(list, &e);
    return e;
  }
};

// A positive tolerance is merged into the ascending steps, and one already among them, such as
// 0.127, is not repeated, which leaves eight entries. Zero is not tried itself: it selects a
// shorter ladder of five that starts at 0.127 and is not in ascending order.
TEST(OutlineLadder, ToleranceTakesItsPlace) {
  struct {
    float c;
    std::vector<float> tried;
  } cases[] = {
      {0.01f, {0.01f, 0.0127f, 0.02f, 0.127f, 0.79375f, 1.5875f, 2.0f, 2.5f, 3.0f}},
      {1.0f, {0.0127f, 0.02f, 0.127f, 0.79375f, 1.0f, 1.5875f, 2.0f, 2.5f, 3.0f}},
      {0.127f, {0.0127f, 0.02f, 0.127f, 0.79375f, 1.5875f, 2.0f, 2.5f, 3.0f}},
      {5.0f, {0.0127f, 0.02f, 0.127f, 0.79375f, 1.5875f, 2.0f, 2.5f, 3.0f, 5.0f}},
      {0.0f, {0.127f, 1.5875f, 0.79375f, 0.0127f, 0.02f}},
  };
  for (const auto& c : cases) {
    // The longest ladder here has nine entries, the eight fixed steps and the caller's own, so ten
    // floats are enough. A further step in the ladder needs this size checked again.
    float out[10];
    const int n = outlineladder(c.c, out);
    // The vector is built from the returned count, so a missing or extra step fails as well as a
    // wrong one. The comparison is exact: steps have to come through unrounded.
    EXPECT_EQ(std::vector<float>(out, out + n), c.tried) << c.c;
  }
}

// The gap of 0.1 is wider than the tolerance of 0.01 passed in, so it closes only if larger steps
// are tried too. In both ladders the first step that spans it is 0.127.
TEST_F(DesignOutline, SmallGapsClose) {
  rectangle(100, 60, 0.1f);
  for (float tolerance : {0.0f, 0.01f}) {
    zitem* outline = nullptr;
    EXPECT_EQ(designoutlinechain(&doc, tolerance, &outline), 1) << tolerance;
    ASSERT_NE(outline, nullptr);
    const zsize_tag e = extentof(outline);
    EXPECT_FLOAT_EQ(e.xmax - e.xmin, 100.0f);
    EXPECT_FLOAT_EQ(e.ymax - e.ymin, 60.0f);
    // A sixteenth of the 100 by 60 box is 375. The area is signed, positive for a
    // counter-clockwise chain, so this checks the direction too.
    EXPECT_GT(calcchainarea(outline), 100.0f * 60.0f / 16.0f);
    idelitemlist_impl(&outline);
  }
  // Mirrored, the outline lies on the other side of the y axis.
  zitem* outline = nullptr;
  // Mirroring negates x, so a design from 0 to 100 comes back from -100 to 0.
  designoutline(&doc, kOutlineWith99, true, nullptr, 0.0f, &outline);
  ASSERT_NE(outline, nullptr);
  EXPECT_FLOAT_EQ(extentof(outline).xmin, -100.0f);
  idelitemlist_impl(&outline);
  // A blank first character means that no message code is set.
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(DesignOutline, OnlyItemsNumbered100To10100AreCandidates) {
  // A closed rectangle in a section numbered past 10,100 gives no contour,
  // so nothing encloses a sixteenth of the box; the same at 10,100 does.
  for (int number : {15000, 10100}) {
    // Both sections stay in the same document, so 15000 has to come first. Were the section at
    // 10100 already there, its rectangle would give an outline on the other pass as well.
    zitemtree* g = addsection(doc.rootsection, number == 15000 ? "FAR" : "NEAR", number);
    additemnode(&doc, line(100, 0, 0, 100, 0), g, nullptr);
    additemnode(&doc, line(200, 100, 0, 100, 60), g, nullptr);
    additemnode(&doc, line(300, 100, 60, 0, 60), g, nullptr);
    additemnode(&doc, line(400, 0, 60, 0, 0), g, nullptr);
    zitem* outline = nullptr;
    // The pass at 15000 leaves "UINPTH" behind. Without this reset the pass at 10100 would read
    // the old code and fail.
    clearmsg();
    designoutline(&doc, kOutlineWith99, false, nullptr, 0.0f, &outline);
    EXPECT_EQ(outline != nullptr, number == 10100) << number;
    EXPECT_EQ(code() == "UINPTH", number != 10100) << number;
    idelitemlist_impl(&outline);
  }
  clearmsg();
}

TEST_F(DesignOutline, NarrowDesignsAreNotSearched) {
  // The width of 4 is under the 5 that a design needs before it is searched.
  rectangle(4, 60, 0);
  zitem* outline = nullptr;
  EXPECT_EQ(designoutlinechain(&doc, 0.0f, &outline), 0);
  EXPECT_EQ(outline, nullptr);
  // Skipping a narrow design is no error: the result is 0 as for a failed search, but no code is
  // set.
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(DesignOutline, OpenCutsLeaveNoOutline) {
  // Two long parallel cuts enclose nothing.
  zitemtree* g = addsection(doc.rootsection, "GEOM", 100);
  additemnode(&doc, line(100, 0, 0, 100, 0), g, nullptr);
  additemnode(&doc, line(200, 0, 60, 100, 60), g, nullptr);
  zitem* outline = nullptr;
  EXPECT_EQ(designoutlinechain(&doc, 0.0f, &outline), 0);
  EXPECT_EQ(outline, nullptr);
  // This design is large enough to be searched, so finding nothing is reported, unlike the narrow
  // case above.
  EXPECT_EQ(code(), "UINPTH");
}

TEST_F(DesignOutline, ArcsBecomeChords) {
  zlineitem* arc = newlinexy(100, 0, 0, 100);
  // The arc is set up by hand as a quarter circle about the origin: radius 100 and a sweep of pi /
  // 2 give a length of about 157.08, and the end points already lie on it.
  arc->geom.radius = 100;
  arc->geom.centrex = 0;
  arc->geom.centrey = 0;
  arc->geom.sweep = 1.5707964f;
  arc->geom.length = 100 * 1.5707964f;
  zitem* chain = arc;
  // The list head is passed by address because one item becomes many. From here on the test goes
  // through chain and leaves arc alone.
  arcstochords(&chain);
  // Split evenly, 24 chords over 90 degrees turn 3.75 degrees each and stray from the arc by at
  // most about 0.054.
  EXPECT_EQ(countlist(chain), 24);
  zcoord_tag end{};
  for (zitem* i = chain; i != nullptr; i = i->next) {
    const zgeomline& g = static_cast<zlineitem*>(i)->geom;
    EXPECT_LE(g.radius, 0.0f);  // straight
    // The centre is the origin, so the distance of a chord's start from it must equal the radius.
    // The last chord's end is kept in end and checked after the loop.
    EXPECT_NEAR(std::hypot(g.startx, g.starty), 100.0f, 1e-3f);
    end = {g.endx, g.endy};
  }
  EXPECT_FLOAT_EQ(end.x, 0.0f);
  EXPECT_FLOAT_EQ(end.y, 100.0f);
  idelitemlist_impl(&chain);
  // A short flat arc is its chord.
  zlineitem* flat = newlinexy(0, 0, 1, 0);
  flat->geom.radius = 0.1f;
  flat->geom.sweep = 0.3f;
  chain = flat;
  arcstochords(&chain);
  EXPECT_EQ(countlist(chain), 1);
  idelitemlist_impl(&chain);
}

TEST_F(DesignOutline, SideProfileBands) {
  zitem* chain = nullptr;
  appenditem(&chain, line(100, 10, 0, 10, 50));
  appenditem(&chain, line(200, 10, 50, 20, 100));
  // The chain crosses a band once, at x 10 up to y 50 and then slanting to 20 at y 100. The other
  // value of each pair is 20, the chain's largest x. at0 holds the crossings at y0 and at1 those
  // at y1.
  zstripband* table = profilestrips(&doc, chain);
  struct zrow {
    float y0, y1;
    std::vector<float> at0, at1;
  };
  std::vector<zrow> rows;
  for (const zstripband* b = table; b != nullptr; b = b->next)
    rows.push_back({b->y0, b->y1, std::vector<float>(b->at0, b->at0 + b->count), std::vector<float>(b->at1, b->at1 + b->count)});
  ASSERT_EQ(rows.size(), 3u);
  // The first band starts 10 below the chain's lowest point, which is why the band that begins at
  // y 0 is the second.
  EXPECT_EQ(rows[0].y0, -10.0f);
  EXPECT_EQ(rows[0].at0, (std::vector<float>{20, 10}));
  EXPECT_EQ(rows[1].y0, 0.0f);
  EXPECT_EQ(rows[1].y1, 50.0f);
  EXPECT_EQ(rows[1].at0, (std::vector<float>{20, 10}));
  EXPECT_EQ(rows[1].at1, (std::vector<float>{20, 10}));
  EXPECT_EQ(rows[2].at0, (std::vector<float>{20, 10}));
  EXPECT_EQ(rows[2].at1, (std::vector<float>{20, 20}));
  // The table goes in by address and comes back null, so no pointer to freed bands is left.
  freestripbands(&table);
  EXPECT_EQ(table, nullptr);
  idelitemlist_impl(&chain);
}

// A stepped outline document gives every span upright edges wide enough for
// what the slanted sides hold within the band.
TEST_F(DesignOutline, SteppedDocumentsGetUprightBandEdges) {
  // A top side as the sides come, right to left over a bump 10 high.
  zitem* chain = nullptr;
  appenditem(&chain, line(100, 30, 0, 20, 10));
  appenditem(&chain, line(200, 20, 10, 10, 10));
  appenditem(&chain, line(300, 10, 10, 0, 0));
  for (int mode : {0, 6}) {
    // The mode is read from the document when the strips are made, so it must be set before the
    // call. The chain is the same for both modes.
    doc.docmode = mode;
    zstripband* table = profilestrips(&doc, chain);
    ASSERT_NE(table, nullptr);
    // The first band lies below the chain. The bump is in the one after it.
    const zstripband* band = table->next;
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->y0, 0.0f);
    EXPECT_EQ(band->y1, 10.0f);
    const std::vector<float> at0(band->at0, band->at0 + band->count), at1(band->at1, band->at1 + band->count);
    EXPECT_EQ(at0, (std::vector<float>{0, 30})) << mode;
    // The slanted sides stand at 0 and 30 at the band's foot and at 10 and 20 at its top. Mode 6
    // uses the wider pair, 0 and 30, at both ends, while mode 0 keeps the slant.
    EXPECT_EQ(at1, (mode == 6 ? std::vector<float>{0, 30} : std::vector<float>{10, 20})) << mode;
    freestripbands(&table);
  }
  doc.docmode = 0;
  idelitemlist_impl(&chain);
}

TEST_F(DesignOutline, FourSidesOfAnOutline) {
  // Counter-clockwise, with a shallow dip in the top edge.
  const std::vector<zcoord_tag> pts{{0, 0}, {100, 0}, {100, 60}, {60, 60}, {55, 59}, {45, 59}, {40, 60}, {0, 60}};
  zitem* outline = nullptr;
  for (size_t k = 0; k < pts.size(); ++k) {
    // The modulo joins the last point back to the first, which gives the left edge from (0, 60) to
    // (0, 0).
    const zcoord_tag a = pts[k], b = pts[(k + 1) % pts.size()];
    // Rule type 5 differs from the type 1 expected of the sides below, so that check shows the
    // sides are given a type of their own.
    appenditem(&outline, line(static_cast<int>(100 * (k + 1)), a.x, a.y, b.x, b.y, 5));
  }
  // The order is xmin, xmax, ymin, ymax.
  const zsize_tag e{0, 100, 0, 60};
  auto ends = [](const zitem* chain) {
    zcoord_tag s, t;
    chainends(chain, &s, &t);
    return std::vector<float>{s.x, s.y, t.x, t.y};
  };
  auto expectnear = [](const std::vector<float>& got, const std::vector<float>& want) {
    // The lengths must agree before the loop indexes both vectors. A failed assertion here leaves
    // only the lambda, and the test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-3f) << k;
  };
  // The array is not initialised, so sidechains has to set all four entries and cannot release
  // what they held before.
  zitem* sides[4];
  sidechains(outline, e, false, sides);
  for (zitem* side : sides) ASSERT_NE(side, nullptr);
  expectnear(ends(sides[0]), {0, 60, 0, 0});      // left, downwards
  expectnear(ends(sides[1]), {100, 0, 100, 60});  // right, upwards
  expectnear(ends(sides[2]), {100, 60, 0, 60});   // top, leftwards
  // A half turn about the origin takes (100, 0) to (-100, 0) and leaves the start at (0, 0).
  expectnear(ends(sides[3]), {0, 0, -100, 0});    // bottom turned by pi
  EXPECT_EQ(countlist(sides[0]), 1);
  // The five are the two level stretches at 60, the two slopes of the dip and its floor at 59.
  EXPECT_EQ(countlist(sides[2]), 5);
  float lowest = 100;
  for (const zitem* i = sides[2]; i != nullptr; i = i->next) {
    const zlineitem* l = static_cast<const zlineitem*>(i);
    EXPECT_EQ(l->typecode, 1);
    EXPECT_EQ(l->pointage, 2);
    lowest = std::min({lowest, l->geom.starty, l->geom.endy});
  }
  EXPECT_NEAR(lowest, 59, 1e-3f);
  // The chains must go before the next call, which fills the same four entries and would lose
  // them.
  for (zitem*& side : sides) idelitemlist_impl(&side);
  // Flattened, the shallow dip is levelled at the top.
  sidechains(outline, e, true, sides);
  for (const zitem* i = sides[2]; i != nullptr; i = i->next) {
    EXPECT_NEAR(static_cast<const zlineitem*>(i)->geom.starty, 60, 1e-3f);
    EXPECT_NEAR(static_cast<const zlineitem*>(i)->geom.endy, 60, 1e-3f);
  }
  for (zitem*& side : sides) idelitemlist_impl(&side);
  sidechains(nullptr, e, false, sides);
  EXPECT_EQ(sides[0], nullptr);
  idelitemlist_impl(&outline);
}

TEST_F(DesignOutline, VariantOutlinesOfTheirRuleTypes) {
  // A bleed line of rule type 11 around the design, drawn clockwise in
  // pieces out of order.
  zitemtree* g = addsection(doc.rootsection, "GEOM", 100);
  additemnode(&doc, line(100, -2, -2, -2, 62, 11), g, nullptr);
  additemnode(&doc, line(200, 102, 62, 102, -2, 11), g, nullptr);
  additemnode(&doc, line(300, -2, 62, 102, 62, 11), g, nullptr);
  additemnode(&doc, line(400, 102, -2, -2, -2, 11), g, nullptr);
  additemnode(&doc, line(500, 0, 0, 100, 0, 1), g, nullptr);
  // Variant 0 collects rule type 11 and variant 1 type 212. The cut line of type 1 must stay out,
  // hence the count of 4.
  zitem* bleed = variantoutline(&doc, 0);
  ASSERT_NE(bleed, nullptr);
  EXPECT_EQ(countlist(bleed), 4);
  // Until mergebleed has run, the chain may go either way round, so only the size of the area is
  // compared: 104 by 64 is 6656.
  EXPECT_NEAR(std::fabs(calcchainarea(bleed)), 104.0f * 64.0f, 0.1f);
  mergebleed(&doc, nullptr, &bleed);  // closed: only made counter-clockwise
  EXPECT_NEAR(calcchainarea(bleed), 104.0f * 64.0f, 0.1f);
  EXPECT_EQ(countlist(bleed), 4);
  idelitemlist_impl(&bleed);
  EXPECT_EQ(variantoutline(&doc, 1), nullptr);  // no rule type 212
}

TEST_F(DesignOutline, OpenBleedPiecesAreCompletedFromTheOutline) {
  // Bleed only along the left and the right of a 100 x 60 outline.
  zitem* outline = nullptr;
  appenditem(&outline, line(100, 0, 0, 100, 0));
  appenditem(&outline, line(200, 100, 0, 100, 60));
  appenditem(&outline, line(300, 100, 60, 0, 60));
  appenditem(&outline, line(400, 0, 60, 0, 0));
  zitem* bleed = nullptr;
  appenditem(&bleed, line(100, 0, 10, -3, 10, 11));
  appenditem(&bleed, line(200, -3, 10, -3, 50, 11));
  appenditem(&bleed, line(300, -3, 50, 0, 50, 11));
  appenditem(&bleed, line(400, 100, 50, 103, 50, 11));
  appenditem(&bleed, line(500, 103, 50, 103, 10, 11));
  appenditem(&bleed, line(600, 103, 10, 100, 10, 11));
  // The left piece ends at (0, 10) and (0, 50), the right one at (100, 50) and (100, 10). The
  // outline supplies the stretches between them over the top and along the bottom, so the box
  // widens to -3 and 103.
  mergebleed(&doc, outline, &bleed);
  ASSERT_NE(bleed, nullptr);
  zsize_tag e = extentof(bleed);
  EXPECT_NEAR(e.xmin, -3, 0.01f);
  EXPECT_NEAR(e.xmax, 103, 0.01f);
  for (const zitem* i = bleed; i != nullptr; i = i->next) {
    // This holds for the stretches taken from the outline as well: the merged chain has a single
    // rule type.
    EXPECT_EQ(static_cast<const zlineitem*>(i)->typecode, 11);
    EXPECT_EQ(static_cast<const zlineitem*>(i)->pointage, 0);
  }
  idelitemlist_impl(&bleed);
  // The outline is only read by mergebleed and still has to be released here.
  idelitemlist_impl(&outline);
  EXPECT_EQ(code()[0], ' ');
}

TEST_F(DesignOutline, CrowdedBandsMergeTheirNarrowestGap) {
  // Forty teeth across one band: never more than 30 crossings kept.
  zitem* chain = nullptr;
  for (int k = 0; k < 40; ++k) {
    // Each tooth rises and falls once, so forty of them give 80 crossings in the band from y 0 to
    // 100.
    appenditem(&chain, line(0, 10.0f * k, 0, 10.0f * k + 1, 100));
    appenditem(&chain, line(0, 10.0f * k + 1, 100, 10.0f * k + 2, 0));
  }
  zstripband* table = profilestrips(&doc, chain);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->next, nullptr);
  EXPECT_LE(table->next->count, kBandCrossings);
  // Crossings pair up into spans, so merging must remove them two at a time and leave an even
  // count.
  EXPECT_EQ(table->next->count % 2, 0);
  freestripbands(&table);
  idelitemlist_impl(&chain);
}

TEST_F(DesignOutline, GapBetweenPlacedOutlines) {
  zitem* square = nullptr;
  // The first corner is repeated at the end, so the loop can use k + 1 without wrapping round.
  const float c[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int k = 0; k < 4; ++k) appenditem(&square, line(0, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]));
  const ztransform_tag here{0, 0, 1, 0, 0, 1};
  // The first two numbers shift the copy and the other four are the identity. Shifted by (3, 25),
  // the copy overlaps the first in x and starts at y 25, so the gap above a square 10 high is 15.
  const ztransform_tag above{3, 25, 1, 0, 0, 1};
  const ztransform_tag beside{30, 4, 1, 0, 0, 1};
  EXPECT_NEAR(outlinegap(&doc, square, &here, &above, false), 15.0f, 1e-4f);
  // Across: the second copy 20 to the right of the first.
  EXPECT_NEAR(outlinegap(&doc, square, &here, &beside, true), 20.0f, 1e-4f);
  const ztransform_tag far{100, 25, 1, 0, 0, 1};
  // Shifted by 100 the copies share no x, so nothing limits the move upwards and a huge value
  // comes back instead of a distance.
  EXPECT_GE(outlinegap(&doc, square, &here, &far, false), 1e10f);
  idelitemlist_impl(&square);
}

}  // namespace

namespace {

zsize_tag chainbox(const zitem* chain) {
  zsize_tag e{};
  itemlistextent(chain, &e);
  return e;
}

// The using lines make inherited protected members public. The build lambdas of a later test reach
// them through an OutlineRecord pointer, where protected access would be refused.
class OutlineRecord : public DesignOutline {
 public:
  using DesignOutline::rectangle;
  using DesignTest::addsection;
  using DesignTest::doc;
 protected:
  // The record owns its chains and is cleared before the base fixture goes down. One test also
  // calls this in mid-run, so a cleared record must be fit for refilling.
  void TearDown() override {
    clearoutlinerecord(&record);
    DesignOutline::TearDown();
  }
  zoutlinerecord record;
};

TEST_F(OutlineRecord, ATracedOutlineFillsTheRecord) {
  rectangle(100, 60, 0.1f);
  ASSERT_EQ(designoutlinerecord(&doc, kOutlineWith99, false, nullptr, 0.0f, &record), 1);
  EXPECT_EQ(code()[0], ' ');
  EXPECT_NEAR(record.extent[0], 0, 1e-3f);
  EXPECT_NEAR(record.extent[1], 100, 1e-3f);
  EXPECT_NEAR(record.extent[3], 60, 1e-3f);
  EXPECT_NEAR(record.area, 6000, 10);
  // The inside point must lie more than 0.02 from every edge of the 100 by 60 rectangle, not
  // merely within it.
  EXPECT_GT(record.inside[0], 0.02f);
  EXPECT_LT(record.inside[0], 99.98f);
  EXPECT_GT(record.inside[1], 0.02f);
  EXPECT_LT(record.inside[1], 59.98f);
  for (zitem* side : record.sides) ASSERT_NE(side, nullptr);
  // The top runs right to left at 60; the bottom is turned by pi.
  EXPECT_NEAR(chainbox(record.sides[2]).ymin, 60, 1e-3f);
  EXPECT_NEAR(chainbox(record.sides[3]).xmin, -100, 1e-3f);
  ASSERT_NE(record.profiles[0], nullptr);
  ASSERT_NE(record.profiles[1], nullptr);
  for (zitem* side : record.bleedsides) EXPECT_EQ(side, nullptr);
  // Refilled under a mirror, the old chains go and the new lie left of 0.
  ASSERT_EQ(designoutlinerecord(&doc, kOutlineWith99, true, nullptr, 0.0f, &record), 1);
  EXPECT_EQ(record.flipped, 1);
  EXPECT_NEAR(record.extent[0], -100, 1e-3f);
  EXPECT_NEAR(record.extent[1], 0, 1e-3f);
  EXPECT_GT(record.area, 0.0f);  // still counter-clockwise
}

TEST_F(OutlineRecord, TheRectangleStandsInWithoutACode) {
  struct {
    const char* what;
    std::function<void(OutlineRecord*)> build;
    float width;
  } cases[] = {
      // Cut lines under 5 across: the one-up extent, made 10 wide.
      {"narrow", [](OutlineRecord* t) { t->rectangle(4, 60, 0); }, 10},
      // Two parallel cuts enclose nothing: "UINPTH" is cleared.
      {"open", [](OutlineRecord* t) {
         zitemtree* g = t->addsection(t->doc.rootsection, "GEOM", 100);
         additemnode(&t->doc, line(100, 0, 0, 100, 0), g, nullptr);
         additemnode(&t->doc, line(200, 0, 60, 100, 60), g, nullptr);
       }, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty document, or the narrow rectangle would still be there for the open
    // cuts. The calls balance: the framework's own SetUp comes before the first pair and its
    // TearDown after the last.
    TearDown();
    SetUp();
    c.build(this);
    // The result 0 says that the outline was not traced, yet the record is filled and usable.
    EXPECT_EQ(designoutlinerecord(&doc, kOutlineWith99, false, nullptr, 0.0f, &record), 0);
    EXPECT_EQ(code()[0], ' ');
    // Only the width is raised, from 4 to 10. The height stays 60 in both cases.
    EXPECT_NEAR(record.extent[1] - record.extent[0], c.width, 1e-3f);
    EXPECT_NEAR(record.extent[3] - record.extent[2], 60, 1e-3f);
    for (zitem* side : record.sides) {
      ASSERT_NE(side, nullptr);
      for (zitem* i = side; i != nullptr; i = i->next) {
        EXPECT_EQ(ashdr(i)->typecode, 1);
        EXPECT_EQ(static_cast<const zlineitem*>(i)->pointage, 2);
      }
    }
    EXPECT_NEAR(chainbox(record.sides[2]).ymin, 60, 1e-3f);
  }
  // A design without geometry: 50 by 50 at the origin.
  zdoc_tag empty{};
  EXPECT_EQ(designoutlinerecord(&empty, 0, false, nullptr, 0.0f, &record), 0);
  EXPECT_NEAR(record.extent[1], 50, 1e-3f);
  EXPECT_NEAR(record.extent[3], 50, 1e-3f);
}

TEST_F(OutlineRecord, VariantsFollowThePlacement) {
  rectangle(100, 60, 0);
  // A closed bleed line 5 outside the cuts.
  zitemtree* g = addsection(doc.rootsection, "BLEED", 1000);
  additemnode(&doc, line(1000, -5, -5, 105, -5, 11), g, nullptr);
  additemnode(&doc, line(1100, 105, -5, 105, 65, 11), g, nullptr);
  additemnode(&doc, line(1200, 105, 65, -5, 65, 11), g, nullptr);
  additemnode(&doc, line(1300, -5, 65, -5, -5, 11), g, nullptr);
  // Not wanted: not built.
  ASSERT_EQ(designoutlinerecord(&doc, kOutlineWith99, false, nullptr, 0.0f, &record), 1);
  for (zitem* side : record.bleedsides) EXPECT_EQ(side, nullptr);
  // The caller sets this flag before the call, and refilling the record does not reset it.
  record.wantvariants = 1;
  const ztransform_tag shift{200, 0, 1, 0, 0, 1};
  ASSERT_EQ(designoutlinerecord(&doc, kOutlineWith99, false, &shift, 0.0f, &record), 1);
  for (zitem* side : record.bleedsides) ASSERT_NE(side, nullptr);
  for (zitem* side : record.variantsides) EXPECT_EQ(side, nullptr);  // no rule type 212
  EXPECT_NEAR(record.extent[0], 200, 1e-3f);
  EXPECT_NEAR(chainbox(record.bleedsides[2]).ymin, 65, 1e-3f);
  // The bleed moves with the placement: -5 to 105 shifted by 200 becomes 195 to 305, while the top
  // stays at 65.
  EXPECT_NEAR(chainbox(record.bleedsides[2]).xmin, 195, 1e-3f);
  EXPECT_NEAR(chainbox(record.bleedsides[2]).xmax, 305, 1e-3f);
}

}  // namespace

namespace {

// A design too small to trace has no outline to complete its bleed pieces
// with: the variant keeps the shape of the pieces alone.
TEST_F(OutlineRecord, OpenBleedPiecesWithoutATracedOutlineStayAsTheyAre) {
  // At 3 by 3 the design is under the width that is searched, so the call below returns 0.
  rectangle(3, 3, 0);
  zitemtree* g = addsection(doc.rootsection, "BLEED", 1000);
  // Two separate bleed loops: the variant is no single closed chain.
  const float sq[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  int number = 1000;
  // The loops cover y 1 to 2 and y 6 to 7, both at x 4 to 5, apart from each other and from the
  // cuts. The item number runs on through both, from 1000 to 1700.
  for (float y : {1.0f, 6.0f})
    for (int k = 0; k < 4; ++k, number += 100)
      additemnode(&doc, line(number, 4 + sq[k][0], y + sq[k][1], 4 + sq[k + 1][0], y + sq[k + 1][1], 11), g,
                  nullptr);
  record.wantvariants = 1;
  EXPECT_EQ(designoutlinerecord(&doc, kOutlineWith99, false, nullptr, 0.0f, &record), 0);
  EXPECT_NEAR(record.extent[0], 0, 1e-3f);  // the stand-in rectangle
  bool any = false;
  for (int k = 0; k < 4; ++k) {
    // Which sides exist is left open, so any records that at least one was checked and the loop
    // cannot pass on nothing.
    if (record.bleedsides[k] == nullptr) continue;
    any = true;
    // Side 3 is kept turned by a half turn.
    const float sign = k == 3 ? -1.0f : 1.0f;
    const zsize_tag b = chainbox(record.bleedsides[k]);
    // Negating the box of side 3 swaps its ends: -5 to -4 becomes 5 and 4, so the smaller has to
    // be picked again. The limits 4 and 5 also show that nothing of the rectangle starting at x 0
    // was mixed in.
    EXPECT_GE(std::fmin(sign * b.xmin, sign * b.xmax), 4 - 1e-3f) << k;
    EXPECT_LE(std::fmax(sign * b.xmin, sign * b.xmax), 5 + 1e-3f) << k;
  }
  EXPECT_TRUE(any);
}

}  // namespace
