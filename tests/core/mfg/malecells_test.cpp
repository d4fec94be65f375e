// Cells of the male stripping tool: a male region divided by the strip
// marks drawn in it.
#include <gtest/gtest.h>

#include <cmath>

#include "core/mfg/malecells.h"
#include "wastefixture.h"

namespace {

class MaleCells : public WasteLayout {
 protected:
  // A male region as the classification leaves it: a closed
  // counter-clockwise rectangle of kind 4.
  static zpathlist* region(float x0, float y0, float x1, float y1) {
    zpathlist* r = newpathnode();
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    zitem* tail = nullptr;
    // The first corner is repeated as the fifth, so side k runs from corner k to k + 1 and the
    // last side closes the loop without a wrap.
    for (int k = 0; k < 4; ++k) appenditemtail(line(0, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 1), &r->items, &tail);
    itemlistextent(r->items, &r->extent);
    r->kind = WASTE_MALE;
    return r;
  }
  void board() {
    sheet(0, 0, 100, 50);
    addsection(doc.rootsection, "MSTRIP", 400);
  }
};

// The region is 60 x 30, so 1800 in area, and the mark at x = 50 halves it into two cells of 900.
// The mark runs from y = 12 to 38 only, 2 short of each long side, and must still divide the
// region completely.
TEST_F(MaleCells, OneMarkGivesTwoCells) {
  board();
  strip(50, 12, 50, 38, 94);
  zpathlist* list = region(20, 10, 80, 40);
  makemalecells(&doc, list);
  EXPECT_TRUE(msgok());
  ASSERT_EQ(count(list), 2);
  expectsound(list);
  EXPECT_NEAR(area(list), 900, 1);
  EXPECT_NEAR(area(list->next), 900, 1);
  EXPECT_NE(list->kind, WASTE_MALE);  // no male rules inside any more
  freepathlist(&list);
}

// Each row spoils one condition for a cut, and the region must come back whole with its kind
// unchanged. The first mark is only 0.05 long; the second stands at x = 90, past the right side at
// 80.
TEST_F(MaleCells, RegionsLeftUncut) {
  struct row {
    const char* what;
    float x0, y0, x1, y1;  // the mark
    int mark;              // the region's mark
    bool mstrip;
  };
  const row rows[] = {
      {"a mark under 0.1", 50, 20, 50, 20.05f, 0, true},
      {"a mark outside the region", 90, 12, 90, 38, 0, true},
      {"cut off by the edge bands", 50, 12, 50, 38, 1, true},
      {"no male board", 50, 12, 50, 38, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sheet(0, 0, 100, 50);
    if (r.mstrip) addsection(doc.rootsection, "MSTRIP", 400);
    strip(r.x0, r.y0, r.x1, r.y1, 94);
    zpathlist* list = region(20, 10, 80, 40);
    list->mark = r.mark;
    makemalecells(&doc, list);
    EXPECT_TRUE(msgok());
    EXPECT_EQ(count(list), 1);
    EXPECT_NEAR(area(list), 1800, 0.1);
    EXPECT_EQ(list->kind, WASTE_MALE);
    freepathlist(&list);
    // The rows share one document, so each takes its sections out again. The last row never made
    // MSTRIP, and any code from deleting it is cleared before the next check.
    for (const char* path : {":SHEET", ":STRIP", ":MSTRIP"}) deletedocsection(&doc, path);
    clearmsg();
    strips = nullptr;
  }
}

TEST_F(MaleCells, SheetEdgesAndStripHoles) {
  board();
  zitemtree* h = addsection(addsection(addsection(doc.rootsection, "FSTRIP", 500), "STRIPIN", 200), "H1", 100);
  const float c[5][2] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
  for (int k = 0; k < 4; ++k) additemnode(&doc, line(100 + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 176), h, nullptr);
  EXPECT_EQ(findstripinsection(&doc, {20, 20}), sec(":FSTRIP:STRIPIN:H1"));
  EXPECT_EQ(findstripinsection(&doc, {30.4f, 20}), sec(":FSTRIP:STRIPIN:H1"));  // on it within 0.5
  EXPECT_EQ(findstripinsection(&doc, {40, 20}), nullptr);
  // The band covers the sheet's full width, so its bottom, right and left sides all lie on sheet
  // edges; the first in chain order is expected. The second call passes the same chain with an
  // extent clear of every edge and gets null, so the extent counts too.
  zpathlist* band = region(0, 0, 100, 20);
  const zitem* chain = band->items;
  zsize_tag e{};
  itemlistextent(chain, &e);
  const zsize_tag s{0, 100, 0, 50};
  const zitem* edge = findsheetedgeitem(chain, e, s);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge, chain);  // the bottom side
  const zsize_tag inner{10, 20, 10, 20};
  EXPECT_EQ(findsheetedgeitem(chain, inner, s), nullptr);
  freepathlist(&band);
}

}  // namespace
