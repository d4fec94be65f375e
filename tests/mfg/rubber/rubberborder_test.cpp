// Border items pushed off the sheet, items clipped to a loop, outline gaps
// closed and doubled split lines dropped.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/model/itemextent.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberoffset.h"
#include "rubberfixture.h"

namespace {

class RubberBorder : public RubberTest {
 protected:
  static zitem* rect(float x0, float y0, float x1, float y1, int16_t code = 1) {
    zitem* r = nullptr;
    appenditem(&r, line(0, x0, y0, x1, y0, code));
    appenditem(&r, line(0, x1, y0, x1, y1, code));
    appenditem(&r, line(0, x1, y1, x0, y1, code));
    appenditem(&r, line(0, x0, y1, x0, y0, code));
    return r;
  }
  static const zgeomline& geom(const zitem* it) { return static_cast<const zlineitem*>(it)->geom; }
};

TEST_F(RubberBorder, ItemsOnTheSheetBorderPushedOut) {
  zrubbercontext layout{};
  layout.sheetextent = {0, 100, 0, 50};
  layout.bandloweredge = 150;
  // A waste area in the sheet's bottom left corner.
  zitem* area = rect(0, 0, 20, 10);
  zitem* pushed = pushBorderItems(&layout, area);
  ASSERT_NE(pushed, nullptr);
  const zsize_tag e = [&] {
    zsize_tag x;
    itemlistextent(pushed, &x);
    return x;
  }();
  EXPECT_NEAR(e.xmin, -100, 1e-3f);  // the left side first, the bottom then
  EXPECT_NEAR(e.ymin, -100, 1e-3f);
  EXPECT_NEAR(e.xmax, 20, 1e-3f);
  EXPECT_EQ(countbreaks(pushed), 0);
  idelitemlist_impl(&pushed);
  idelitemlist_impl(&area);
  // At the top the band lower edge decides.
  zitem* top = rect(40, 40, 60, 50);
  pushed = pushBorderItems(&layout, top);
  zsize_tag t;
  itemlistextent(pushed, &t);
  EXPECT_NEAR(t.ymax, 150, 1e-3f);
  EXPECT_NEAR(t.ymin, 40, 1e-3f);
  EXPECT_EQ(countbreaks(pushed), 0);
  idelitemlist_impl(&pushed);
  idelitemlist_impl(&top);
  EXPECT_EQ(pushBorderItems(&layout, nullptr), nullptr);
  // A half circle that meets the left edge only half way along it: its
  // chord lies well inside, but the arc is a border item and goes out.
  zitem* round = line(0, 5, 10, 5, 0, 1);
  zgeomline& g = static_cast<zlineitem*>(round)->geom;
  g.centrex = 5;
  g.centrey = 5;
  g.radius = 5;
  g.sweep = 3.14159265f;
  calcgeomlength(&g);
  pushed = pushBorderItems(&layout, round);
  zsize_tag r;
  itemlistextent(pushed, &r);
  EXPECT_NEAR(r.xmin, -100, 1e-2f);
  idelitemlist_impl(&pushed);
  idelitemlist_impl(&round);
}

TEST_F(RubberBorder, ClipToLoopKeepsTheInsideOnce) {
  zitem* loop = rect(0, 0, 10, 10);
  zitem* items = nullptr;
  appenditem(&items, line(0, -5, 5, 15, 5, 1));  // across
  appenditem(&items, line(0, 15, 5, -5, 5, 1));  // the same back
  appenditem(&items, line(0, 20, 20, 30, 20, 1)); // outside
  clipToLoop(loop, &items);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->next, nullptr);
  EXPECT_NEAR(geom(items).length, 10, 1e-3f);
  idelitemlist_impl(&items);
  idelitemlist_impl(&loop);
}

TEST_F(RubberBorder, OutlineGapsClosed) {
  // A square whose corners fall short: extended to meet; a step between
  // parallel sides bridged by a line.
  zitem* list = nullptr;
  appenditem(&list, line(0, 0, 0, 9, 0, 220));
  appenditem(&list, line(0, 10, 1, 10, 10, 220));
  appenditem(&list, line(0, 10, 10, 0, 10, 220));
  appenditem(&list, line(0, 0, 10, 0, 0.5f, 220));
  closeoutlinegaps(&list);
  EXPECT_EQ(countbreaks(list), 0);
  EXPECT_NEAR(calcchainarea(list), 100, 1e-2f);
  idelitemlist_impl(&list);
  zitem* a = line(0, 0, 0, 10, 0, 1);
  zitem* b = line(0, 10, 5, 20, 5, 1);
  EXPECT_EQ(extendtomeet(a, b, nullptr, nullptr), 0);  // parallel
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

TEST_F(RubberBorder, AnArcCarriedRoundBackwardsGivesWayToItsNeighbours) {
  // The two arcs' circles meet only on the far side of the first: carried
  // there it would run back against itself, so it goes and the line
  // before it meets the second arc instead.
  // The loop started at the line before the arc, and at the arc itself
  // (which then keeps its place with its successor's geometry).
  for (int start = 0; start < 2; ++start) {
    zitem* ring[] = {line(0, 1, -3, 1, 0, 220), newchordarc(1, 0, 0, 1, 1), newchordarc(-1.2f, -2, 0, -3.2f, 1.2f),
                     line(0, 0, -3.2f, 1, -3, 220)};
    zitem* list = nullptr;
    for (int k = 0; k < 4; ++k) appenditem(&list, ring[(k + start) % 4]);
    closeoutlinegaps(&list);
    ASSERT_EQ(countlist(list), 3) << start;
    EXPECT_EQ(countbreaks(list), 0) << start;
    const zitem* before = start == 0 ? list : lastitem(list);
    EXPECT_NEAR(geom(before).endy, -2 + std::sqrt(1.44f - 1), 1e-3f) << start;
    for (const zitem* it = list; it != nullptr; it = it->next) EXPECT_GT(std::fabs(geom(it).radius - 1), 0.01f);
    idelitemlist_impl(&list);
  }
  // The directions handed back are the tangents where the items meet, not
  // their chords.
  zcoord_tag dirs[2]{};
  zitem* a = newchordarc(10, 0, 0, 10, 10);
  zitem* b = line(0, -1, 12, -1, 5, 220);
  ASSERT_GT(extendtomeet(a, b, nullptr, dirs), 0);
  EXPECT_LT(dirs[0].x, -0.9f);
  EXPECT_LT(dirs[0].y, 0);
  EXPECT_NEAR(dirs[1].y, -1, 1e-3f);
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
}

}  // namespace
