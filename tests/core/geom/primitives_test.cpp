/*
 * Checks the building and repair of line and arc geometry, its conversion to and from arrow and
 * construction records, and the items made from it. The cases share one convention: a negative
 * radius means a straight line, and the sign of the sweep is the direction of travel. Several
 * inputs are deliberately inconsistent, such as a sweep that disagrees with the ends, to show
 * which fields are kept and which are worked out again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/primitives.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.1415927f;

// A unit arc about the origin from (1, 0) to (0, 1). The ends and length stay fixed whatever sweep
// is passed, so a test can supply one that does not fit them.
zgeomline quarter(float sweep) {
  zgeomline g{};
  g.radius = 1;
  g.startx = 1;
  g.endy = 1;
  g.sweep = sweep;
  g.length = 1.5707964f;
  return g;
}

TEST(Primitives, StartAndEndAngles) {
  zgeomline g{};
  zcoord_tag o{0, 0};
  // Both ends coincide, so there is no direction and both angles fall back to pi / 2.
  makegeomline(&o, &o, &g);
  EXPECT_FLOAT_EQ(iatang_impl(&g), kPi / 2);
  EXPECT_FLOAT_EQ(ifinishang_impl(&g), kPi / 2);
  g = quarter(kPi / 2);
  EXPECT_FLOAT_EQ(iatang_impl(&g), kPi / 2);
  EXPECT_FLOAT_EQ(ifinishang_impl(&g), kPi);
  // Only the sign changes, which turns the heading at (1, 0) from up to down.
  g.sweep = -kPi / 2;
  EXPECT_FLOAT_EQ(iatang_impl(&g), -kPi / 2);
  zcoord_tag t, n, p{1, 0};
  itangentvec_impl(&g, &p, &t);
  EXPECT_FLOAT_EQ(t.y, -1.0f);
  normalvec(&g, &p, &n);
  EXPECT_FLOAT_EQ(n.x, -1.0f);  // right of travel on a clockwise arc: the centre
}

TEST(Primitives, LengthsAndClosing) {
  zgeomline g{};
  zcoord_tag a{0, 0}, b{10, 1e-9f}, c{3, 4};
  makegeomline(&a, &b, &g);
  EXPECT_EQ(g.length, 10.0f);
  makegeomline(&a, &c, &g);
  EXPECT_FLOAT_EQ(g.length, 5.0f);

  // An arc whose end is within 0.005 of its start on both axes.
  zgeomline arc{};
  // Such an arc can be read in two ways. calcgeomlength makes it a full circle, keeping the
  // negative sense and moving the end onto the start; closegeomline makes it a tiny straight line.
  // Each gets its own copy.
  arc.radius = 2;
  arc.centrex = 0;
  arc.startx = 2;
  arc.endx = 2.004f;
  arc.endy = -0.004f;
  arc.sweep = -6.0f;
  zgeomline full = arc;
  calcgeomlength(&full);
  EXPECT_FLOAT_EQ(full.sweep, -6.2831855f);
  EXPECT_EQ(full.endx, full.startx);
  EXPECT_EQ(full.endy, full.starty);
  EXPECT_FLOAT_EQ(full.length, 2 * 6.2831855f);
  zgeomline closed = arc;
  closegeomline(&closed);
  EXPECT_LT(closed.radius, 0.0f);
  EXPECT_LT(closed.length, 0.01f);
}

TEST(Primitives, FixArcCentreKeepsSense) {
  // Ends (1, 0) and (0, 1); the centre lies off the bisector along the chord.
  zgeomline g = quarter(1.0f);
  g.centrex = 0.1f;
  g.centrey = -0.1f;
  // The given centre is about 0.91 from one end and 1.10 from the other. Moving it along the chord
  // onto the bisector y = x brings it to (0, 0), at radius 1 from both.
  fixarccentre(&g);
  EXPECT_NEAR(g.centrex, 0.0f, 1e-6);
  EXPECT_NEAR(g.centrey, 0.0f, 1e-6);
  EXPECT_NEAR(g.radius, 1.0f, 1e-6);
  EXPECT_NEAR(g.sweep, kPi / 2, 1e-6);
  // A positive sweep whose end lies clockwise of the start: 2 pi - alpha.
  g = quarter(1.0f);
  std::swap(g.startx, g.endx);
  std::swap(g.starty, g.endy);
  fixarccentre(&g);
  EXPECT_NEAR(g.sweep, 2 * kPi - kPi / 2, 1e-5);
  EXPECT_NEAR(g.length, 3 * kPi / 2, 1e-5);
  g = quarter(-1.0f);
  fixarccentre(&g);
  // Clockwise from (1, 0) to (0, 1) is the long way round, so the sweep is -3 pi / 2.
  EXPECT_NEAR(g.sweep, kPi / 2 - 2 * kPi, 1e-5);
}

TEST(Primitives, EndPointArcs) {
  zarrowitem a{};
  a.start = {0, 0};
  a.end = {2, 0};
  // A sweep this small counts as straight, and the length is the chord.
  a.sweep = 5e-6f;
  zgeomline g{};
  curvetogeomline(&a, &g);
  EXPECT_LT(g.radius, 0.0f);
  EXPECT_FLOAT_EQ(g.length, 2.0f);
  a.sweep = kPi;
  curvetogeomline(&a, &g);
  EXPECT_NEAR(g.centrex, 1.0f, 1e-6);
  EXPECT_NEAR(g.centrey, 0.0f, 1e-6);
  EXPECT_NEAR(g.radius, 1.0f, 1e-6);
  a.sweep = kPi / 2;  // positive under pi: centre left of the chord
  curvetogeomline(&a, &g);
  // Half the chord divided by tan(sweep / 2) is 1 / 1, so the centre is 1 above the chord.
  EXPECT_NEAR(g.centrey, 1.0f, 1e-6);
}

TEST(Primitives, ConstructionRecords) {
  zconline line{0, 0, {1, 2}, {0, 1}};
  zgeomline g{};
  icongeomline_impl(&line, &g);
  EXPECT_FLOAT_EQ(g.length, 100.0f);
  EXPECT_FLOAT_EQ(g.endy, 102.0f);
  // The vector (3, 4) runs from the centre to the start, giving radius 5 and startx 1 + 3 = 4.
  zconline circle{0, 2, {1, 1}, {3, 4}};
  icongeomline_impl(&circle, &g);
  EXPECT_FLOAT_EQ(g.radius, 5.0f);
  EXPECT_FLOAT_EQ(g.sweep, -6.2831855f);
  EXPECT_FLOAT_EQ(g.startx, 4.0f);
  zconline back{};
  geomlinetocurve(&g, &back);
  EXPECT_EQ(back.kind, 2);
  EXPECT_FLOAT_EQ(back.vector.y, 4.0f);
  g = quarter(kPi / 2);
  geomlinetocurve(&g, &back);
  EXPECT_EQ(back.kind, 1);
  EXPECT_FLOAT_EQ(back.vector.x, 1.0f);
}

TEST(Primitives, ItemConstructors) {
  zcoord_tag c{0, 0};
  // The second argument is the diameter, and the circle starts and ends at its lowest point.
  zitem* circle = newcircle(&c, 10, 3);
  const zgeomline& g = asline(circle)->geom;
  EXPECT_FLOAT_EQ(g.radius, 5.0f);
  EXPECT_FLOAT_EQ(g.starty, -5.0f);
  EXPECT_FLOAT_EQ(g.endy, -5.0f);
  EXPECT_FLOAT_EQ(g.length, 31.415927f);
  EXPECT_EQ(asline(circle)->typecode, 3);
  zitem* rule = nullptr;
  zcoord_tag a{0, 0}, b{3, 4};
  newruleline(&a, &b, -1, 7, &rule);
  // The type code -1 passed in is stored as 0.
  EXPECT_EQ(asline(rule)->typecode, 0);
  EXPECT_EQ(asline(rule)->pointage, 7);
  EXPECT_FLOAT_EQ(asline(rule)->geom.length, 5.0f);
  zitem* line = newlineitem(&a, &b);
  EXPECT_EQ(asline(line)->typecode, 14);
  EXPECT_EQ(asline(line)->bridge, nullptr);
  zitem* list = nullptr;
  EXPECT_EQ(iadditemtolist_impl(&list, &a, &b), 1);
  EXPECT_EQ(iadditemtolist_impl(&list, &b, &a), 1);
  ASSERT_NE(list->next, nullptr);
  // New lines go to the end of the list, so the second one starts at b.
  EXPECT_FLOAT_EQ(asline(list->next)->geom.startx, 3.0f);
  EXPECT_EQ(asline(list)->pointage, 1);
  idelitemlist_impl(&list);
  ideleteitem_impl(&circle);
  ideleteitem_impl(&rule);
  ideleteitem_impl(&line);
}

// Every kind with ends reads its own fields, not the Bezier layout.
TEST(Primitives, EndPointsOfEachKind) {
  // The coordinates differ throughout, so reading another kind's fields would show. These items
  // are locals and are not deleted.
  zarrowitem arrow{};
  arrow.type = ITEM_ARROW;
  arrow.start = {1, 2};
  arrow.end = {3, 4};
  zdimitem dim{};
  dim.type = ITEM_DIM2;
  dim.pts.a = {5, 6};
  dim.pts.b = {7, 8};
  zbezieritem bez{};
  bez.type = ITEM_BEZIER;
  bez.p[0] = {9, 10};
  bez.p[3] = {11, 12};
  struct Case {
    const zitem* item;
    zcoord_tag start, end;
  } cases[] = {{&arrow, {1, 2}, {3, 4}}, {&dim, {5, 6}, {7, 8}}, {&bez, {9, 10}, {11, 12}}};
  for (const Case& c : cases) {
    zcoord_tag s{}, e{};
    itemstartpt(c.item, &s);
    itemendpt(c.item, &e);
    EXPECT_FLOAT_EQ(s.x, c.start.x);
    EXPECT_FLOAT_EQ(s.y, c.start.y);
    EXPECT_FLOAT_EQ(e.x, c.end.x);
    EXPECT_FLOAT_EQ(e.y, c.end.y);
  }
}

}  // namespace
