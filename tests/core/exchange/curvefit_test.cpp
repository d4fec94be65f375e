// Matrices, polynomials, B-spline bases and the Bezier fit of chains.
#include "core/exchange/curvefit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/exchange/dxfread.h"
#include "core/model/item.h"

namespace {

// Rows are kMatRow apart whatever the order of the matrix, so a smaller matrix is the top left
// corner of the buffer and must be read and written with this stride.
double& at(double* m, int i, int j) { return m[kMatRow * i + j]; }

// A chain of n straight pieces along an arc of the radius, from angle 0.
zitem* arcchain(int n, float radius, float sweep) {
  zitem* head = nullptr;
  // Points at the slot to fill next, first the head and then each item's next, so the first piece
  // needs no case of its own. With n = 0 the result is null.
  zitem** link = &head;
  for (int i = 0; i < n; ++i) {
    const float a0 = sweep * i / n, a1 = sweep * (i + 1) / n;
    zitem* item = nullptr;
    // The last argument is the bulge, the tangent of a quarter of the piece's angle. A sweep of
    // 1.2 in 8 pieces gives 0.15 for each and a bulge of tan(0.0375).
    dxfnewlineitem(radius * std::cos(a0), radius * std::sin(a0), radius * std::cos(a1), radius * std::sin(a1), 2,
                   &item, 1, std::tan((a1 - a0) / 4));
    *link = item;
    link = &item->next;
  }
  return head;
}

}  // namespace

TEST(CurveFit, Matrices) {
  double m[kMatRow * kMatRow] = {0}, inv[kMatRow * kMatRow];
  for (int i = 0; i < 4; ++i) at(m, i, i) = 1.0;
  ASSERT_TRUE(matinverse(m, 4, inv));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(at(inv, i, j), i == j ? 1.0 : 0.0);
  // Only the top left 3 by 3 corner is overwritten. The 1 left at (3, 3) by the identity must have
  // no effect on calls of order 3.
  const double v[9] = {2, -3, 1, 2, 0, -1, 1, 4, 5};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) at(m, i, j) = v[3 * i + j];
  // The rule of Sarrus written out: 0 + 3 + 8 - 0 + 30 + 8 = 49.
  const double sarrus = 2 * 0 * 5 + -3 * -1 * 1 + 1 * 2 * 4 - 1 * 0 * 1 - -3 * 2 * 5 - 2 * -1 * 4;
  EXPECT_NEAR(matdeterminant(m, 3), sarrus, 1e-12);
  // The minor carries the cofactor's sign.
  double minor[kMatRow * kMatRow];
  // Without row 0 and column 1 the rest is 2, -1 over 1, 5 with determinant 11; the sign for 0 + 1
  // makes it -11.
  matminor(m, 3, 0, 1, minor);
  EXPECT_NEAR(matdeterminant(minor, 2), -(2 * 5 - -1 * 1), 1e-12);
  ASSERT_TRUE(matinverse(m, 3, inv));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += at(m, i, k) * at(inv, k, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12);
    }
  }
  // A zero matrix is singular, so the inverse has to be refused.
  std::memset(m, 0, sizeof m);
  EXPECT_FALSE(matinverse(m, 3, inv));
}

TEST(CurveFit, PolynomialsAndBases) {
  // Taken at the parameters 0, 0.5 and 1, the points give x = 2t and y = 4t - 4t², with the
  // coefficients stored from the constant term up. At t = 0.25 that is y = 1 - 0.25 = 0.75.
  const zdcoord_tag pts[3] = {{0, 0}, {1, 1}, {2, 0}};
  zdcoord_tag c[3];
  polyfitpoints(pts, 2, c);
  EXPECT_NEAR(c[0].x, 0, 1e-12);
  EXPECT_NEAR(c[1].x, 2, 1e-12);
  EXPECT_NEAR(c[2].x, 0, 1e-12);
  EXPECT_NEAR(c[1].y, 4, 1e-12);
  EXPECT_NEAR(c[2].y, -4, 1e-12);
  zdcoord_tag p;
  polyevalpoint(2, c, 0.25, &p);
  EXPECT_NEAR(p.y, 0.75, 1e-12);

  // The Bernstein basis of degree 4: a partition of unity; the inverse
  // turns curve points into control points.
  double inv[kMatRow * kMatRow];
  ASSERT_TRUE(bezierpowermatrix(5, inv));
  EXPECT_FALSE(bezierpowermatrix(4, inv));
  // Each end knot is repeated degree + 1 = 5 times, which leaves the single span from 0 to 1 and
  // turns the B-spline basis into the Bernstein basis.
  const double knots[10] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  zbsplinebasis* t = bsplinebasis(4, 10, knots);
  ASSERT_NE(t, nullptr);
  double m[kMatRow * kMatRow];
  bsplinespanmatrix(4, false, knots, nullptr, t, 0, m);
  for (int i = 0; i < 5; ++i) {
    double s = 0;
    // A row holds the weights of the five control points at one curve point, so it sums to 1. Row
    // 0 is the start, where the first control point has all the weight, and row 4 the end.
    for (int l = 0; l < 5; ++l) s += at(m, i, l);
    EXPECT_NEAR(s, 1.0, 1e-12) << i;
  }
  EXPECT_NEAR(at(m, 0, 0), 1.0, 1e-12);
  EXPECT_NEAR(at(m, 4, 4), 1.0, 1e-12);
  freebsplinebasis(t);
}

TEST(CurveFit, ChainsToBezier) {
  // Eight pieces of a smooth arc fit one curve of degree 4 from the joints.
  zitem* chain = arcchain(8, 10.0f, 1.2f);
  zdcoord_tag cp[8];
  ASSERT_TRUE(chaintobezier(5, 4, chain, cp));
  // The arc runs from angle 0 to 1.2 on radius 10, and a Bezier curve passes through its first and
  // last control points.
  EXPECT_NEAR(cp[0].x, 10, 1e-4);
  EXPECT_NEAR(cp[4].x, 10 * std::cos(1.2), 1e-4);
  freeimportitems(chain);
  // Five pieces are sampled at equal lengths.
  chain = arcchain(5, 10.0f, 1.0f);
  EXPECT_TRUE(chaintobezier(5, 4, chain, cp));
  // Too few pieces, or an order that does not fit the degree.
  EXPECT_FALSE(chaintobezier(6, 4, chain, cp));
  freeimportitems(chain);
  chain = arcchain(3, 10.0f, 1.0f);
  EXPECT_FALSE(chaintobezier(5, 4, chain, cp));
  freeimportitems(chain);
  // A right angle is no single curve.
  zitem* a = nullptr;
  zitem* b = nullptr;
  // A path of four pieces with three right-angle turns, one piece more than the chain refused
  // above for being too short.
  dxfnewlineitem(0, 0, 10, 0, 2, &a, 1, 0);
  dxfnewlineitem(10, 0, 10, 10, 2, &b, 1, 0);
  a->next = b;
  zitem* c2 = nullptr;
  zitem* d = nullptr;
  dxfnewlineitem(10, 10, 0, 10, 2, &c2, 1, 0);
  dxfnewlineitem(0, 10, 0, 20, 2, &d, 1, 0);
  b->next = c2;
  c2->next = d;
  EXPECT_FALSE(chaintobezier(5, 4, a, cp));
  // Freeing the head releases all four lines, as they are linked by now.
  freeimportitems(a);
}

namespace {

// Four lines from (x0, y0) by way of (x1, y0); the fifth point repeats the first, so the loop
// closes exactly.
zitem* square(float x0, float y0, float x1, float y1) {
  const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  zitem* head = nullptr;
  zitem** link = &head;
  for (int k = 0; k < 4; ++k) {
    zitem* l = nullptr;
    dxfnewlineitem(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], 2, &l, 1, 0);
    *link = l;
    link = &l->next;
  }
  return head;
}

zitem* section(const char* name, int code, zitem* body) {
  zitem* sec = nullptr;
  dxfnewsectionitem(&sec, name, code);
  // A new section comes as two items, its head and its end. The body is spliced in between; with a
  // null body the loop stops at the head and the end is simply linked back.
  zitem* end = sec->next;
  sec->next = body;
  zitem* last = sec;
  while (last->next != nullptr) last = last->next;
  last->next = end;
  return sec;
}

}  // namespace

TEST(CurveFit, SectionsClippedToLoops) {
  zitem* boundary = square(0, 0, 10, 10);
  zitem* crossing = nullptr;
  // Half of this line lies outside the boundary, so only x from 0 to 5 may remain.
  dxfnewlineitem(-5, 5, 5, 5, 2, &crossing, 1, 0);
  zitem* outside = nullptr;
  dxfnewlineitem(20, 20, 30, 20, 2, &outside, 1, 0);
  zitem* list = section("A", 1000, crossing);
  zitem* last = list;
  while (last->next != nullptr) last = last->next;
  last->next = section("B", 1000, outside);
  while (last->next != nullptr) last = last->next;
  last->next = section("C", 2000, square(-10, -10, 20, 20));
  int counter = 0;
  // The list goes in by address because its head changes: the clipped sections come back under new
  // names, numbered with the counter.
  clipsectionstoloops(boundary, &counter, &list);
  std::vector<zitem*> items;
  for (zitem* i = list; i != nullptr; i = i->next) items.push_back(i);
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(std::string(assection(items[0])->name, 2), "L1");
  EXPECT_NEAR(asline(items[1])->geom.startx, 0, 1e-3);
  EXPECT_NEAR(asline(items[1])->geom.endx, 5, 1e-3);
  EXPECT_EQ(items[2]->type, ITEM_SECEND);
  // The filled area holding the whole boundary gives the boundary's region.
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(std::string(assection(items[3])->name, 2), "F2");
  EXPECT_EQ(assection(items[3])->typecode, 2000);
  EXPECT_EQ(assection(items[3])->u.sub.strokecode, 10);
  EXPECT_EQ(counter, 2);
  // The result and the boundary are freed separately, so the region in F2 has to be made of items
  // of its own.
  freeimportitems(list);
  freeimportitems(boundary);
}
