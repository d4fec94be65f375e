// Handle points of items: the corners, edge middles and centre of a text's
// box from its anchor, and the extent of items without a box.
#include <gtest/gtest.h>

#include "core/geom/handlepoints.h"
#include "core/geom/points.h"
#include "core/model/item.h"

namespace {

void expectpoint(zcoord_tag p, float x, float y, float tol = 1e-4f) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

// The caller owns the returned item and must release it with ideleteitem_impl.
zitem* textitem(float x, float y, float angle, float w, float h, int16_t justify) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_TEXT);
  ztextitem* t = astext(i);
  t->justify = justify;
  t->cell.anchorx = x;
  t->cell.anchory = y;
  t->cell.angle = angle;
  t->cell.width = w;
  t->cell.height = h;
  return i;
}

TEST(HandlePoints, TextBoxesFromTheirAnchor) {
  zitem* t = textitem(0, 0, 0, 10, 2, 0);
  // With justify 0 the box hangs right and down from its anchor, x 0 to 10 and y 0 to -2, so code
  // 4 is the centre (5, -1).
  expectpoint(itemhandlepoint(t, 0), 0, 0);
  expectpoint(itemhandlepoint(t, 4), 5, -1);
  expectpoint(itemhandlepoint(t, 8), 10, -2);
  // Codes outside 0 to 8 give the same point as code 0 here.
  for (int code : {9, -1}) expectpoint(itemhandlepoint(t, code), 0, 0);
  ideleteitem_impl(&t);
  zitem* up = textitem(1, 1, HALFPI_F, 10, 2, 0);
  // Unturned, this corner lies (10, 0) from the anchor; the quarter turn makes that (0, 10),
  // giving (1, 11).
  expectpoint(itemhandlepoint(up, 2), 1, 11);
  ideleteitem_impl(&up);
}

TEST(HandlePoints, LinesHaveNoBoxButAnExtent) {
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  asline(line)->geom = zgeomline{10, -1, 0, 0, 10, 4, 0, 0, 0};
  // The sevens show that a refused call leaves the first corner unwritten.
  zcoord_tag c[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  EXPECT_FALSE(itemboxcorners(line, c));
  EXPECT_EQ(c[0].x, 7.0f);
  expectpoint(ihandlepoint2_impl(line, 4), 5, 2);
  expectpoint(ihandlepoint2_impl(line, 6), 0, 0);
  ideleteitem_impl(&line);
  zgeomline arc{};
  arc.radius = 2;
  arc.centrex = 1;
  arc.centrey = 1;
  // Only radius and centre are set, so the points come from the full circle: 1 is its top (1, 1 +
  // 2), 2 its left (1 - 2, 1).
  expectpoint(arcquadrantpoint(&arc, 1), 1, 3);
  expectpoint(arcquadrantpoint(&arc, 2), -1, 1);
}

}  // namespace
