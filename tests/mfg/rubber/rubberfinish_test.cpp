// Rubber pieces finished: cut back by obstacles, small pieces dropped,
// slots along crossing edges and notches behind neighbouring items.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberprofile.h"
#include "rubberfixture.h"

namespace {

// Checks the finishing of rubber pieces on small rectangles whose remaining area can be worked out
// by hand. Tests build closed chains of lines, wrap them in item groups where the call takes
// groups, then compare extent, area, length or group count afterwards. The cutting calls take the
// piece list by address and can change its head, so results are read back through the same
// pointer.
class RubberFinish : public RubberTest {
 protected:
  static zitem* rect(float x0, float y0, float x1, float y1, int16_t code = 220) {
    // The four sides run end to end and return to the start, because the area checks need a closed
    // chain.
    zitem* r = nullptr;
    appenditem(&r, line(0, x0, y0, x1, y0, code));
    appenditem(&r, line(0, x1, y0, x1, y1, code));
    appenditem(&r, line(0, x1, y1, x0, y1, code));
    appenditem(&r, line(0, x0, y1, x0, y0, code));
    return r;
  }
  static zitemgroup* group(zitem* items, int kind = 0) {
    zitemgroup* g = allocitemgroup();
    g->items = items;
    // The extent is filled in here as well as the items, so a group built by a test carries bounds
    // that match its geometry.
    itemlistextent(items, &g->extent);
    g->next = nullptr;
    g->edgeKind = kind;
    g->edgeFlag = 0;
    return g;
  }
  static zsize_tag extentof(const zitem* l) {
    zsize_tag e;
    itemlistextent(l, &e);
    return e;
  }
};

TEST_F(RubberFinish, ObstaclesCutPiecesBack) {
  struct Case {
    const char* what;
    int kind;
    float x0, x1;      // the obstacle across the piece's height
    float xmax, area;  // of the finished piece
  };
  // The piece is 20 by 10. An obstacle starting at x = 15 leaves 15 * 10 = 150, one of kind 4
  // covers the whole piece yet leaves all 200, and one starting at x = 25 never reaches it.
  const Case cases[] = {
      {"end cut off", 0, 15, 30, 15, 150},
      {"inside a kind 4 obstacle", 4, -5, 30, 20, 200},
      {"no overlap", 0, 25, 30, 20, 200},
  };
  // Pieces along the die (221) cut by rubber outlines (220).
  for (const Case& c : cases) {
    zitemgroup* pieces = group(rect(0, 0, 20, 10, 221));
    zitemgroup* obstacle = group(rect(c.x0, -5, c.x1, 15), c.kind);
    finishRubberGroups(&doc, nullptr, obstacle, 0, &pieces);
    ASSERT_NE(pieces, nullptr) << c.what;
    EXPECT_NEAR(extentof(pieces->items).xmax, c.xmax, 1e-3f) << c.what;
    EXPECT_NEAR(std::fabs(calcchainarea(pieces->items)), c.area, 0.05f) << c.what;
    freeitemgroups(pieces);
    freeitemgroups(obstacle);
  }
}

TEST_F(RubberFinish, ObstacleAcrossTheMiddleSplitsThePiece) {
  zitemgroup* pieces = group(rect(0, 0, 40, 10));
  zitemgroup* obstacle = group(rect(18, -5, 22, 15));
  finishRubberGroups(&doc, nullptr, obstacle, 0, &pieces);
  ASSERT_EQ(countitemgroups(pieces), 2);
  // Taking out x = 18 to 22 leaves two parts of 18 * 10, so 360 of the original 400 remains.
  EXPECT_NEAR(std::fabs(calcchainarea(pieces->items)) + std::fabs(calcchainarea(pieces->next->items)), 360, 0.1f);
  freeitemgroups(pieces);
  freeitemgroups(obstacle);
}

TEST_F(RubberFinish, SmallPiecesDropped) {
  zitemgroup* loops = group(rect(0, 0, 20, 10, 221));
  appenditemgroup(group(rect(30, 0, 31.5f, 10, 221)), &loops);  // narrow
  appenditemgroup(group(rect(40, 0, 41.5f, 10, 220)), &loops);  // narrow, all outline
  // Narrower still than the dropped piece and of the same code 221, this one stays because of its
  // edge kind 199.
  zitemgroup* whole = group(rect(50, 0, 51, 10, 221));
  whole->edgeKind = 199;
  appenditemgroup(whole, &loops);
  zitemgroup* dropped = nullptr;
  dropsmallpieces(&doc, nullptr, 2, 1, &loops, &dropped);
  EXPECT_EQ(countitemgroups(loops), 3);
  ASSERT_EQ(countitemgroups(dropped), 1);
  EXPECT_NEAR(extentof(dropped->items).xmin, 30, 1e-4f);
  freeitemgroups(loops);
  freeitemgroups(dropped);
}

TEST_F(RubberFinish, SlotsAlongCrossingEdgesAndNotches) {
  zitem* piece = rect(0, 0, 20, 10);
  zitemgroup* edges = group(line(0, 10, -5, 10, 5, 1));  // reaches halfway in
  appenditemgroup(group(line(0, 10, -5, 10, 15, 1), 3), &edges);  // wrong kind
  cutcrossingedges(edges, &piece);
  ASSERT_NE(piece, nullptr);
  // The edge lies inside the piece from y = 0 to 5, so a slot 0.2 wide removes 0.2 * 5 = 1. The
  // kind 3 edge would cut the full height if it were not passed over.
  EXPECT_NEAR(std::fabs(calcchainarea(piece)), 200 - 0.2f * 5, 0.05f);
  // The slot adds two sides of 5 to the perimeter of 60, which shows that it was cut as an open
  // slot in the outline.
  EXPECT_GT(listlength(piece), 60 + 9.9f);
  freeitemgroups(edges);
  idelitemlist_impl(&piece);

  // A rule along y = 5: an item running beside it cuts the band back away
  // from the rule; one on the rule's line or square to it does not.
  zitem* rule = line(0, 0, 5, 20, 5, 2);
  zitem* band = rect(0, 0, 20, 10);
  zitem* beside = line(0, 5, 8, 15, 8, 1);
  notchcrossingitems(beside, rule, &band);
  ASSERT_NE(band, nullptr);
  // The item spans x = 5 to 15 at y = 8, and the band ends at y = 10, so 10 * 2 = 20 is lost.
  EXPECT_NEAR(std::fabs(calcchainarea(band)), 200 - 20, 0.1f);
  zitem* along = line(0, 2, 5, 8, 5, 1);
  appenditem(&along, line(0, 18, 5, 18, 15, 1));
  notchcrossingitems(along, rule, &band);
  EXPECT_NEAR(std::fabs(calcchainarea(band)), 180, 0.1f);
  idelitemlist_impl(&beside);
  idelitemlist_impl(&along);
  idelitemlist_impl(&rule);
  idelitemlist_impl(&band);

  // An arc beside the rule, bulging away from it: the notch runs the full
  // 20 from its chord.
  rule = line(0, 0, 5, 40, 5, 2);
  band = rect(0, 0, 40, 40);
  zitem* arc = line(0, 10, 8, 20, 8, 1);
  zgeomline& g = static_cast<zlineitem*>(arc)->geom;
  g.centrex = 15;
  // A negative sweep from (10, 8) about (15, 8) passes through (15, 13), which is the side away
  // from the rule at y = 5.
  g.centrey = 8;
  g.radius = 5;
  g.sweep = -3.14159265f;
  // The length has to be recalculated once radius and sweep are set, since the item was made as a
  // straight line.
  calcgeomlength(&g);
  notchcrossingitems(arc, rule, &band);
  ASSERT_NE(band, nullptr);
  // The band is 40 high here so that the notch depth is not clipped: 10 wide by 20 deep takes 200.
  EXPECT_NEAR(std::fabs(calcchainarea(band)), 1600 - 200, 0.5f);
  idelitemlist_impl(&arc);
  idelitemlist_impl(&rule);
  idelitemlist_impl(&band);
}

TEST_F(RubberFinish, StripsAndSizes) {
  zitem* chain = line(0, 0, 0, 10, 0, 1);
  zitem* strip = twosidedstrip(0.5f, chain);
  ASSERT_NE(strip, nullptr);
  EXPECT_NEAR(calcchainarea(strip), 10, 1e-3f);
  EXPECT_EQ(countbreaks(strip), 0);
  idelitemlist_impl(&strip);
  idelitemlist_impl(&chain);
  EXPECT_EQ(minsectionsize(nullptr), 0);
}

}  // namespace
