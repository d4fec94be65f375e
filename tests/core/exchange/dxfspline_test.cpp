// The spline conversion on splines built by hand.
#include "core/exchange/dxfspline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/exchange/dxfread.h"
#include "core/model/item.h"

namespace {

struct spline {
  std::vector<double> x, y, knots, weights;
  int degree = 0;
  bool rational = false;
  dxfsplinedata data() const {
    dxfsplinedata d;
    d.degree = degree;
    d.rational = rational;
    d.count = static_cast<int>(x.size());
    d.x = x.data();
    d.y = y.data();
    d.nknots = static_cast<int>(knots.size());
    d.knots = knots.data();
    d.nweights = static_cast<int>(weights.size());
    d.weights = weights.data();
    return d;
  }
};

// Clamped, inner knots evenly spaced.
spline clamped(int degree, const std::vector<std::pair<double, double>>& cps) {
  spline s;
  s.degree = degree;
  for (const auto& [x, y] : cps) {
    s.x.push_back(x);
    s.y.push_back(y);
  }
  const int inner = static_cast<int>(cps.size()) - degree - 1;
  for (int k = 0; k <= degree; ++k) s.knots.push_back(0);
  for (int k = 1; k <= inner; ++k) s.knots.push_back(static_cast<double>(k) / (inner + 1));
  for (int k = 0; k <= degree; ++k) s.knots.push_back(1);
  return s;
}

struct converted {
  std::vector<zitem*> items;
  zitem* head = nullptr;
  int result = 0, subdiv = -1, status = 0;
  converted(const spline& s, float scale = 1.0f, bool weighted = false) {
    result = convertSpline(s.data(), scale, &head, &subdiv, &status, weighted);
    for (zitem* i = head; i != nullptr; i = i->next) items.push_back(i);
  }
  ~converted() { freeimportitems(head); }
};

std::vector<std::pair<double, double>> zigzag(int n, double step, double height) {
  std::vector<std::pair<double, double>> cps;
  for (int i = 0; i < n; ++i) cps.push_back({i * step, (i % 2) * height});
  return cps;
}

}  // namespace

TEST(ConvertSpline, StatusesAndRefusals) {
  spline badknots = clamped(3, zigzag(5, 10, 10));
  badknots.knots.pop_back();
  spline rational = clamped(2, {{10, 0}, {10, 10}, {0, 10}});
  rational.weights = {1, std::sqrt(0.5), 1};
  rational.rational = true;
  spline nine = clamped(9, zigzag(10, 10, 10));
  const struct {
    const char* what;
    spline s;
    int result, status;
    bool items;
  } cases[] = {
      {"knot count not degree + count + 1", badknots, 0, kSplineBadKnots, false},
      {"rational", rational, 0, kSplineRational, false},
      {"degree 1", clamped(1, {{0, 0}, {10, 0}}), 0, 0, false},
      {"degree above 7", nine, 9, kSplineHighDegree, true},
      {"cubic", clamped(3, zigzag(4, 10, 10)), 3, 0, true},
  };
  for (const auto& c : cases) {
    converted r(c.s);
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(!r.items.empty(), c.items) << c.what;
    EXPECT_EQ(r.subdiv, 0) << c.what;
  }

  // A rational quarter circle taken on its weighted curve: cubics whose
  // middles stay on the circle, from end to end of the arc.
  converted q(rational, 1.0f, true);
  ASSERT_EQ(q.items.size(), 4u);
  for (const zitem* i : q.items) {
    const zbezieritem* b = asbezier(i);
    const float mx = (b->p[0].x + 3 * b->p[1].x + 3 * b->p[2].x + b->p[3].x) / 8;
    const float my = (b->p[0].y + 3 * b->p[1].y + 3 * b->p[2].y + b->p[3].y) / 8;
    EXPECT_NEAR(std::hypot(mx, my), 10.0, 1e-3);
  }
  EXPECT_NEAR(asbezier(q.items[0])->p[0].x, 10, 1e-5);
  EXPECT_NEAR(asbezier(q.items[3])->p[3].y, 10, 1e-5);

  // Items go to the end of the list given.
  zitem* head = nullptr;
  dxfnewlineitem(0, 0, 1, 1, 0, &head, 0, 0.0f);
  int subdiv = 0, status = 0;
  EXPECT_EQ(convertSpline(clamped(3, zigzag(5, 10, 10)).data(), 1.0f, &head, &subdiv, &status), 3);
  ASSERT_NE(head->next, nullptr);
  EXPECT_EQ(head->type, ITEM_LINE);
  EXPECT_EQ(head->next->type, ITEM_BEZIER);
  freeimportitems(head);
}

TEST(ConvertSpline, BeziersForDegreesTwoAndThree) {
  // One quadratic span, scaled by 2: the parabola itself, its cubic control
  // points 2/3 of the way to the middle control point.
  converted p(clamped(2, {{0, 0}, {10, 20}, {20, 0}}), 2.0f);
  ASSERT_EQ(p.items.size(), 1u);
  ASSERT_EQ(p.items[0]->type, ITEM_BEZIER);
  const zbezieritem* b = asbezier(p.items[0]);
  const float expect[4][2] = {{0, 0}, {40.0f / 3, 80.0f / 3}, {80.0f / 3, 80.0f / 3}, {40, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(b->p[k].x, expect[k][0], 1e-4) << k;
    EXPECT_NEAR(b->p[k].y, expect[k][1], 1e-4) << k;
  }
  EXPECT_EQ(b->typecode, 0);
  EXPECT_EQ(b->pointage, 0);

  // Three cubic spans: three Beziers joined end to end.
  converted c(clamped(3, zigzag(6, 10, 10)));
  ASSERT_EQ(c.items.size(), 3u);
  EXPECT_EQ(c.result, 3);
  EXPECT_NEAR(asbezier(c.items[0])->p[0].x, 0, 1e-4);
  EXPECT_NEAR(asbezier(c.items[2])->p[3].x, 50, 1e-4);
  for (int k = 1; k < 3; ++k) EXPECT_NEAR(asbezier(c.items[k])->p[0].x, asbezier(c.items[k - 1])->p[3].x, 1e-4);

  // A span that collapses to a point but not once scaled turns the rest of
  // the spline into straight pieces between its samples.
  converted d(clamped(3, {{0, 0}, {0.001, 0}, {0.002, 0}, {0.003, 0}, {10, 10}}), 100.0f);
  ASSERT_EQ(d.items.size(), 6u);
  for (const zitem* i : d.items) EXPECT_EQ(i->type, ITEM_LINE);
  EXPECT_NEAR(asline(d.items[5])->geom.endx, 1000, 1e-2);
}

TEST(ConvertSpline, ArcFitForDegreesFourToSeven) {
  // One span of degree 4, straight: 4 v d steps, one piece per four; the
  // last ends on the curve's end.
  converted one(clamped(4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(one.result, 4);
  EXPECT_EQ(one.subdiv, 2);
  ASSERT_EQ(one.items.size(), 8u);
  EXPECT_NEAR(asline(one.items.back())->geom.endx, 4, 1e-5);

  // Two spans share an end point, which leaves two points for the last
  // group: a straight piece to the end.
  converted two(clamped(4, zigzag(6, 10, 10)));
  ASSERT_GE(two.items.size(), 2u);
  const zgeomline& last = asline(two.items.back())->geom;
  EXPECT_LT(last.radius, 0.0f);
  EXPECT_NEAR(last.endx, 50, 1e-3);
  EXPECT_NEAR(last.endy, 10, 1e-3);
  EXPECT_EQ(two.items.size(), static_cast<size_t>(4 * two.subdiv * 5 / 4 + 1));

  // The fit is refined while it strays more than 0.02, up to five
  // subdivisions; a large wiggle needs them all.
  for (int degree = 4; degree <= 7; ++degree) {
    converted big(clamped(degree, zigzag(degree + 3, 100, 100)));
    EXPECT_EQ(big.result, degree);
    EXPECT_EQ(big.subdiv, 5) << degree;
    converted small(clamped(degree, zigzag(degree + 3, 1, 0.2)));
    EXPECT_GE(small.subdiv, 2) << degree;
    EXPECT_LT(small.subdiv, 5) << degree;
  }
}

TEST(ConvertSpline, GroupNames) {
  const struct {
    int result, subdiv;
    const char* name;
  } cases[] = {{2, 0, "SP"}, {3, 0, "SP"}, {5, 3, "S4A3C"}, {4, 0, "S3A0C"}, {9, 0, "S8A0C"}};
  for (const auto& c : cases) {
    char name[32];
    splinegroupname(c.result, c.subdiv, name);
    EXPECT_STREQ(name, c.name);
  }
}
