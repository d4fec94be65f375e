/*
 * Tests the curve layer, in which itemgeom turns a line, arc or Bezier item into a segment that
 * can be evaluated at a parameter from 0 to 1 and partly written back with curvetoitem. Further
 * tests cover converting arcs, lines and chains to cubics, building ellipses and choosing step
 * counts. The expected values are worked out by hand from simple shapes, and each list is freed by
 * the test that made or converted it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.1415927f;

zitem* bezier(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_BEZIER);
  zbezieritem* z = asbezier(it);
  z->next = nullptr;
  z->itemnum = 0;
  // Differs from the 14 that converted arcs and lines receive, so a test can see whether an item
  // kept its own rule code.
  z->typecode = 5;
  z->pointage = 2;
  z->p[0] = a;
  z->p[1] = b;
  z->p[2] = c;
  z->p[3] = d;
  return it;
}

// Line item carrying an arc about the origin from angle a0 through sweep.
zitem* arcitem(float r, float a0, float sweep) {
  zcoord_tag o{0, 0};
  zitem* it = newlineitem(&o, &o);
  zgeomline& g = asline(it)->geom;
  g.radius = r;
  g.startx = r * std::cos(a0);
  g.starty = r * std::sin(a0);
  g.endx = r * std::cos(a0 + sweep);
  g.endy = r * std::sin(a0 + sweep);
  g.sweep = sweep;
  g.length = std::fabs(sweep) * r;
  return it;
}

int countitems(const zitem* l) {
  int n = 0;
  for (; l; l = l->next) ++n;
  return n;
}

TEST(Curves, CubicEvaluationAndCutting) {
  zitem* b = bezier({0, 0}, {1, 2}, {3, 2}, {4, 0});
  zcurveseg seg;
  itemgeom(b, &seg);
  ASSERT_EQ(seg.kind, 2);
  zcurvepoint cp;
  // At 0.5 the point is (P0 + 3 P1 + 3 P2 + P3) / 8 = (16 / 8, 12 / 8). The derivative is 3 / 4 *
  // (P3 + P2 - P1 - P0) = (4.5, 0); its length is the speed and its direction the unit tangent.
  curvepointtan(&seg, 0.5f, &cp);
  EXPECT_FLOAT_EQ(cp.x, 2.0f);
  EXPECT_FLOAT_EQ(cp.y, 1.5f);
  EXPECT_FLOAT_EQ(cp.tx, 1.0f);  // horizontal at the top
  EXPECT_FLOAT_EQ(cp.speed, 4.5f);

  // curvetoitem writes into an existing item, so a copy of the same type is made as its target.
  // The full range 0 to 1 must give back the original control points.
  zitem* c = icopyitem_impl(b);
  curvetoitem(&seg, c, 0.0f, 1.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(asbezier(c)->p[i].x, asbezier(b)->p[i].x);
    EXPECT_FLOAT_EQ(asbezier(c)->p[i].y, asbezier(b)->p[i].y);
  }
  // The first half by de Casteljau: P0, (P0+P1)/2, ..., the point at 0.5.
  curvetoitem(&seg, c, 0.0f, 0.5f);
  const zcoord_tag half[4] = {{0, 0}, {0.5f, 1}, {1.25f, 1.5f}, {2, 1.5f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(asbezier(c)->p[i].x, half[i].x) << i;
    EXPECT_FLOAT_EQ(asbezier(c)->p[i].y, half[i].y) << i;
  }

  // Four steps give five points, both ends included, so the array needs one more place than the
  // step count.
  zcoord_tag pts[5];
  iBezierPoints_impl(b, 4, pts);
  EXPECT_FLOAT_EQ(pts[0].x, 0.0f);
  EXPECT_FLOAT_EQ(pts[2].x, 2.0f);
  EXPECT_FLOAT_EQ(pts[4].x, 4.0f);

  // Projection of a point on the curve finds it.
  zcoord_tag on;
  curvepoint(&seg, 0.37f, &on);
  float t;
  zcoord_tag found;
  float d2 = projpointbezier(&on, 0.02f, b, &t, &found);
  EXPECT_LT(d2, 1e-6f);
  EXPECT_NEAR(t, 0.37f, 0.005f);
  ideleteitem_impl(&b);
  ideleteitem_impl(&c);
}

TEST(Curves, DegenerateCubic) {
  // With all control points equal the derivative is zero everywhere, so the tangent has to come
  // out as zero instead of a division by zero.
  zitem* b = bezier({1, 1}, {1, 1}, {1, 1}, {1, 1});
  zcurveseg seg;
  itemgeom(b, &seg);
  zcurvepoint cp;
  curvepointtan(&seg, 0.3f, &cp);
  EXPECT_EQ(cp.speed, 0.0f);
  EXPECT_EQ(cp.tx, 0.0f);
  EXPECT_EQ(itemlength(b), 0.0f);
  zcoord_tag p{5, 5}, q;
  float t;
  // The result is a squared distance: 4 * 4 + 4 * 4 = 32. A tolerance of 0 can never be undercut,
  // so the search has to stop for another reason.
  EXPECT_FLOAT_EQ(projpointbezier(&p, 0.0f, b, &t, &q), 32.0f);  // no endless refining
  ideleteitem_impl(&b);
}

TEST(Curves, ArcSegments) {
  zitem* a = arcitem(2, 0, kPi / 2);
  zcoord_tag t;
  itemtangentat(a, 1, &t);
  EXPECT_NEAR(t.x, -1.0f, 1e-6);
  EXPECT_NEAR(t.y, 0.0f, 1e-6);
  zcurveseg seg;
  itemgeom(a, &seg);
  zitem* part = icopyitem_impl(a);
  // The second half of the quarter circle starts at 45 degrees, where x is 2 * cos(pi / 4) =
  // sqrt(2), and sweeps pi / 4.
  curvetoitem(&seg, part, 0.5f, 1.0f);
  EXPECT_NEAR(asline(part)->geom.sweep, kPi / 4, 1e-6);
  EXPECT_NEAR(asline(part)->geom.startx, std::sqrt(2.0f), 1e-5);
  ideleteitem_impl(&part);
  ideleteitem_impl(&a);
}

TEST(Curves, ArcsToBeziers) {
  struct {
    // Arc size in quarter circles. One cubic covers a quarter and slightly more than that takes
    // two, as 1.06 shows; a negative sweep is split by its size, so -3 gives three.
    float quarters;
    int items;
  } cases[] = {{1.0f, 1}, {0.96f, 1}, {1.06f, 2}, {4.0f, 4}, {-3.0f, 3}};
  for (auto& c : cases) {
    zitem* list = arcitem(10, 0.3f, c.quarters * kPi / 2);
    // Taken by value, because the conversion replaces the items in the list.
    zgeomline g = asline(list)->geom;
    arcstobeziers(&list);
    EXPECT_EQ(countitems(list), c.items) << c.quarters;
    ASSERT_EQ(list->type, ITEM_BEZIER);
    zcoord_tag s, e;
    chainends(list, &s, &e);
    EXPECT_FLOAT_EQ(s.x, g.startx);
    EXPECT_FLOAT_EQ(e.x, g.endx);
    EXPECT_FLOAT_EQ(e.y, g.endy);
    // Each cubic stays on the circle at its middle.
    for (zitem* it = list; it; it = it->next) {
      zcoord_tag m;
      igetmidpt_impl(it, &m);
      EXPECT_NEAR(std::hypot(m.x, m.y), 10.0f, 0.01f);
      EXPECT_EQ(asbezier(it)->typecode, 14);
    }
    EXPECT_NEAR(listlength(list), std::fabs(g.sweep) * 10, 0.02f);
    idelitemlist_impl(&list);
  }
  // A flat arc becomes a straight line with flag byte 0; a straight Bezier too.
  zitem* list = arcitem(1000, 0, 0.0002f);
  asline(list)->bridgeset = 3;
  list->next = bezier({0, 0}, {1, 0}, {2, 0}, {3, 0});
  arcstobeziers(&list);
  ASSERT_EQ(countitems(list), 2);
  EXPECT_EQ(list->type, ITEM_LINE);
  EXPECT_EQ(asline(list)->bridgeset, 0);
  EXPECT_EQ(list->next->type, ITEM_LINE);
  EXPECT_EQ(asline(list->next)->typecode, 5);
  idelitemlist_impl(&list);
}

TEST(Curves, ArcToBeziersStopsOnMessage) {
  zitem* list = nullptr;
  // A message already pending makes the conversion add nothing to the list. It is cleared at the
  // end so that it cannot reach the next test.
  setmsg("UILCON");
  arctobeziers(arcitem(1, 0, kPi), 2, &list);
  EXPECT_EQ(list, nullptr);
  clearmsg();
}

TEST(Curves, FitAndConvert) {
  zcoord_tag a{0, 0}, b{3, 0};
  zitem* line = newlineitem(&a, &b);
  zgeomline g = asline(line)->geom;
  zcoord_tag p1, p2;
  // The fit puts the inner points at 0.332974 of the length from either end, whereas
  // ilinebezier_impl below uses 0.35: 0.35 * 3 = 1.05.
  ifitbezier1_impl(&g, &p1, &p2);
  EXPECT_NEAR(p1.x, 0.332974f * 3, 1e-5);
  EXPECT_NEAR(p2.x, 3 - 0.332974f * 3, 1e-5);
  zitem* bz = bezier({}, {}, {}, {});
  ilinebezier_impl(line, bz);
  EXPECT_EQ(bz->type, ITEM_BEZIER);
  EXPECT_EQ(asbezier(bz)->typecode, 14);
  EXPECT_FLOAT_EQ(asbezier(bz)->p[1].x, 1.05f);
  EXPECT_FLOAT_EQ(asbezier(bz)->p[2].x, 1.95f);
  // A chain of two collinear lines gives one straight cubic end to end.
  zcoord_tag c{6, 0};
  line->next = newlineitem(&b, &c);
  // The same item is filled again, now over a length of 6, so the inner points lie at 0.35 * 6 =
  // 2.1 and at 3.9. Freeing the first line later frees the second with it.
  chaintobezier(line, bz);
  EXPECT_FLOAT_EQ(asbezier(bz)->p[0].x, 0.0f);
  EXPECT_FLOAT_EQ(asbezier(bz)->p[3].x, 6.0f);
  EXPECT_NEAR(asbezier(bz)->p[1].x, 2.1f, 1e-4);
  EXPECT_NEAR(asbezier(bz)->p[2].x, 3.9f, 1e-4);
  idelitemlist_impl(&line);
  ideleteitem_impl(&bz);
}

TEST(Curves, EllipseAndSteps) {
  // The ellipse fills the box from (0, 0) to (4, 2), so its centre is (2, 1) and the chain starts
  // and ends at the leftmost point (0, 1). The first cubic leaves straight down, its inner point
  // 0.552185 times the half height of 1 away.
  zitem* e = ellipsebeziers(0, 0, 4, 2, 9);
  ASSERT_EQ(countitems(e), 4);
  zcoord_tag s, t;
  chainends(e, &s, &t);
  EXPECT_FLOAT_EQ(s.x, 0.0f);
  EXPECT_FLOAT_EQ(s.y, 1.0f);
  EXPECT_FLOAT_EQ(t.x, s.x);
  EXPECT_FLOAT_EQ(t.y, s.y);
  EXPECT_FLOAT_EQ(asbezier(e)->p[3].y, 0.0f);  // counter-clockwise: bottom first
  EXPECT_FLOAT_EQ(asbezier(e)->p[1].y, 1 - 0.552185f);
  idelitemlist_impl(&e);

  float step;
  int count;
  // The second argument is the range to divide, and step times count gives it back with its sign.
  // Here one step covers it; radii of 0.001, below the 0.01 tolerance, give no steps at all.
  iellipsedt_impl(1, 2, 5, 5, 0.01f, &step, &count);
  EXPECT_EQ(count, 1);
  EXPECT_FLOAT_EQ(step, 2.0f);
  iellipsedt_impl(1, 2, 0.001f, 0.001f, 0.01f, &step, &count);
  EXPECT_EQ(count, 0);
  iellipsedt_impl(100, -6.0f, 5, 2, 0.01f, &step, &count);
  EXPECT_GT(count, 1);
  EXPECT_FLOAT_EQ(step * count, -6.0f);
}

}  // namespace
