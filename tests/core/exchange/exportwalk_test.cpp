// The exchange writers' window: grown against the design, and rules cut in
// design coordinates whatever the placement.
#include <gtest/gtest.h>

#include <cmath>

#include "core/exchange/exportwalk.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* line(float x0, float y0, float x1, float y1) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->typecode = 1;
  l->geom.radius = -1.0f;
  l->geom.startx = x0;
  l->geom.starty = y0;
  l->geom.endx = x1;
  l->geom.endy = y1;
  l->geom.length = std::hypot(x1 - x0, y1 - y0);
  return item;
}

}  // namespace

TEST(ExportWindow, SidesNearOrBeyondTheDesignGrow) {
  const zsize_tag design = {0, 100, 0, 50};
  const ztransform_tag none = {0, 0, 1, 0, 0, 1};
  // low x within 15 of the edge, high x well inside, low y beyond, high y
  // exactly 15 inside.
  const zexportwindow w = exportwindow({10, 60, -5, 35}, design, none);
  EXPECT_FLOAT_EQ(w.design.xmin, 8.5f);
  EXPECT_FLOAT_EQ(w.design.xmax, 60.0f);
  EXPECT_FLOAT_EQ(w.design.ymin, -6.5f);
  EXPECT_FLOAT_EQ(w.design.ymax, 36.5f);
  // Measured in design millimetres, then placed: a placement that doubles
  // does not change which sides grow.
  const zexportwindow d = exportwindow({10, 60, -5, 35}, design, {0, 0, 2, 0, 0, 2});
  EXPECT_FLOAT_EQ(d.placed.xmin, 17.0f);
  EXPECT_FLOAT_EQ(d.placed.xmax, 120.0f);
  // An empty design grows nothing.
  const zexportwindow e = exportwindow({10, 60, -5, 35}, {1e11f, -1e11f, 1e11f, -1e11f}, none);
  EXPECT_FLOAT_EQ(e.design.xmin, 10.0f);
}

// Under a turned placement a rule is cut at the window itself, not at the
// larger box of the turned window; under one that keeps the axes both agree.
TEST(ExportWindow, RulesAreCutAtTheWindowUnderATurn) {
  const float c = std::sqrt(0.5f);
  const ztransform_tag turn = {0, 0, c, -c, c, c};  // 45 degrees
  const zexportwindow w = exportwindow({0, 10, 0, 10}, {-100, 100, -100, 100}, turn);
  // A rule across the window at y 5, placed.
  zitem* placed = line(-20, 5, 20, 5);
  itranspitem_impl(&turn, placed);
  zitem* pieces = nullptr;
  clipexportitem(placed, w, turn, &pieces);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(pieces->next, nullptr);
  const zgeomline& g = asline(pieces)->geom;
  // In design coordinates the piece runs from 0 to 10 along x: placed, its
  // length stays 10.
  EXPECT_NEAR(std::hypot(g.endx - g.startx, g.endy - g.starty), 10.0, 1e-3);
  idelitemlist_impl(&pieces);

  const ztransform_tag quarter = {5, 0, 0, -1, 1, 0};
  const zexportwindow q = exportwindow({0, 10, 0, 10}, {-100, 100, -100, 100}, quarter);
  zitem* p2 = line(-20, 5, 20, 5);
  itranspitem_impl(&quarter, p2);
  clipexportitem(p2, q, quarter, &pieces);
  ASSERT_NE(pieces, nullptr);
  const zgeomline& h = asline(pieces)->geom;
  EXPECT_NEAR(std::hypot(h.endx - h.startx, h.endy - h.starty), 10.0, 1e-3);
  idelitemlist_impl(&pieces);
}
