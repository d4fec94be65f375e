// Lofted body surfaces: contours zipped into strips, resampling by the
// resolution, fans closing the ends, and contours that give nothing to
// zip. The showcase line "loft" goes to edit.txt.
#include "buildpaths.h"
#include "3d/render/lofttriangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// A square of side 2h centred on the axis, counter-clockwise, with `per`
// points on each side, at height z.
std::vector<float> square3d(float h, int per, float z) {
  std::vector<float> p;
  const float corners[5][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}, {-h, -h}};
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < per; ++k) {
      const float t = static_cast<float>(k) / per;
      p.insert(p.end(), {corners[s][0] + t * (corners[s + 1][0] - corners[s][0]),
                         corners[s][1] + t * (corners[s + 1][1] - corners[s][1]), z});
    }
  return p;
}

std::vector<float> circle3d(float r, int n, float z) {
  std::vector<float> p;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n;
    p.insert(p.end(), {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), z});
  }
  return p;
}

std::vector<float> plan(const std::vector<float>& p3) {
  std::vector<float> p;
  for (size_t k = 0; k + 2 < p3.size(); k += 3) p.insert(p.end(), {p3[k], p3[k + 1]});
  return p;
}

zloftsection section(const std::vector<float>& contour, float height) {
  zloftsection s;
  s.contour = contour;
  s.height = height;
  return s;
}

// Every triangle's corners are distinct and in range, and every edge of the
// strip is used by at most two triangles.
void checkstrip(const std::vector<zlofttriangle>& t, int32_t nv) {
  std::map<std::pair<int, int>, int> edges;
  for (const zlofttriangle& r : t) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(r.v[k], 0);
      ASSERT_LT(r.v[k], nv);
      const int a = r.v[k], b = r.v[(k + 1) % 3];
      ++edges[{std::min(a, b), std::max(a, b)}];
    }
    EXPECT_NE(r.v[0], r.v[1]);
    EXPECT_NE(r.v[1], r.v[2]);
    EXPECT_NE(r.v[0], r.v[2]);
  }
  for (const auto& [e, n] : edges) EXPECT_LE(n, 2) << e.first << "-" << e.second;
}

TEST(LoftStrip, EqualSquaresJoinEachPointToThePointAbove) {
  const std::vector<float> a = square3d(5, 2, 0), b = square3d(5, 2, 10);
  std::vector<zlofttriangle> t;
  EXPECT_EQ(stripcontours(a, b, 0, &t), 0);
  ASSERT_EQ(t.size(), 16u);
  checkstrip(t, 16);
  std::set<std::pair<int, int>> joined;
  for (const zlofttriangle& r : t)
    for (int k = 0; k < 3; ++k) joined.insert({r.v[k], r.v[(k + 1) % 3]}), joined.insert({r.v[(k + 1) % 3], r.v[k]});
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(joined.count({i, i + 8})) << i;
  int upper = 0;
  for (const zlofttriangle& r : t) upper += r.upper;
  EXPECT_EQ(upper, 8);
}

TEST(LoftStrip, ContoursOfVeryDifferentLengthsNeverZipByCostAlone) {
  struct Case {
    const char* what;
    std::vector<float> a, b;
  };
  const Case cases[] = {
      {"squares 10 and 20", square3d(5, 4, 0), square3d(10, 4, 5)},
      {"circles 10 and 40", circle3d(10, 40, 0), circle3d(40, 64, 8)},
      {"wide circle below", circle3d(30, 50, 0), circle3d(12, 20, 3)},
  };
  for (const Case& c : cases) {
    std::vector<zlofttriangle> t;
    const int mode = stripcontours(c.a, c.b, 0, &t);
    EXPECT_TRUE(mode == 1 || mode == 2) << c.what;
    const int m = static_cast<int>(c.a.size() / 3), n = static_cast<int>(c.b.size() / 3);
    EXPECT_EQ(static_cast<int>(t.size()), m + n) << c.what;
    checkstrip(t, m + n);
  }
}

TEST(LoftTriangulate, ResolutionSetsTheLongestPiece) {
  struct Case {
    float resolution;
    float longest;
  };
  // A square of side 25 is a contour of length 100.
  for (const Case& c : {Case{0.0f, 10.0f}, Case{1.0f, 1.3534f}}) {
    std::vector<zloftsection> secs = {section(plan(square3d(12.5f, 1, 0)), 0), section(plan(square3d(12.5f, 1, 0)), 30)};
    int32_t nv = 0, nt = 0;
    std::vector<float> v;
    std::vector<zlofttriangle> t;
    triangulateloft(c.resolution, &secs, &nv, &nt, &v, &t);
    ASSERT_GT(secs[0].npoints, 4);
    float longest = 0;
    for (int p = 0; p < secs[0].npoints; ++p) {
      const int q = (p + 1) % secs[0].npoints;
      longest = std::max(longest, std::hypot(v[3 * q] - v[3 * p], v[3 * q + 1] - v[3 * p + 1]));
    }
    EXPECT_LE(longest, c.longest + 1e-3) << c.resolution;
    EXPECT_GT(longest, c.longest * 0.5f) << c.resolution;
    EXPECT_EQ(nt, secs[0].npoints + secs[1].npoints);
    EXPECT_EQ(secs[1].firstvertex, secs[0].npoints);
    EXPECT_EQ(secs[0].ntriangles, nt);
    EXPECT_EQ(secs[1].ntriangles, 0);
    EXPECT_TRUE(secs[0].contour.empty());
    checkstrip(t, nv);
  }
}

TEST(LoftTriangulate, OpenTopClosesAtTheAxisAndEndsGetFans) {
  std::vector<zloftsection> secs = {section(plan(square3d(5, 1, 0)), 0), section(plan(circle3d(4, 12, 0)), 20),
                                    section({0, 0, 0, 0}, 25)};
  zloftmodel model;
  int32_t nv = 0, nt = 0;
  triangulateloft(0.5f, &secs, &nv, &nt, &model.vertices, &model.triangles);
  EXPECT_EQ(secs[2].npoints, 0);
  EXPECT_EQ(secs[1].ntriangles, secs[1].npoints);
  EXPECT_EQ(nv, secs[0].npoints + secs[1].npoints + 1);
  EXPECT_FLOAT_EQ(model.vertices[3 * (nv - 1) + 2], 25.0f);
  checkstrip(model.triangles, nv);
  model.sections = secs;
  makemodelcell(&model, 14929791u);
  ASSERT_EQ(model.cells.size(), 1u);
  const zloftcell& c = model.cells[0];
  // A fan below; the top is already closed at its axis point.
  EXPECT_EQ(c.ntriangles(), nt + secs[0].npoints);
  EXPECT_EQ(c.npoints(), nv + 1);
  EXPECT_EQ(c.starts.size(), static_cast<size_t>(c.ntriangles()) + 1);
  EXPECT_EQ(c.starts.back(), 3 * c.ntriangles());
  EXPECT_EQ(c.material.diffuse, 14929791u);
  for (int32_t i : c.indices) ASSERT_LT(i, c.npoints());
  // The bottom fan faces down.
  const int32_t* f = &c.indices[3 * nt];
  const float* p0 = &c.points[3 * f[0]];
  const float* p1 = &c.points[3 * f[1]];
  const float* p2 = &c.points[3 * f[2]];
  const float nz = (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]);
  EXPECT_LT(nz, 0);
}

TEST(LoftTriangulate, TwoPointBottomGetsNoFan) {
  zloftmodel model;
  model.vertices = {-1, 0, 0, 1, 0, 0, -1, 0, 5, 1, 0, 5};
  zloftsection a, b;
  a.npoints = 2, a.firstvertex = 0;
  b.npoints = 2, b.firstvertex = 2;
  model.sections = {a, b};
  makemodelcell(&model, 0);
  EXPECT_EQ(model.cells[0].ntriangles(), 0);
  EXPECT_EQ(model.cells[0].npoints(), 4);
}

TEST(LoftTriangulate, BadValuesGiveNoPointsOutsideTheArrays) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float resolution;
    std::vector<float> contour;
  };
  const Case cases[] = {
      {"nan resolution", nan, plan(square3d(5, 1, 0))},
      {"huge resolution", 40.0f, plan(square3d(5, 1, 0))},
      {"nan point", 0.5f, {0, 0, nan, 1, 1, 1}},
      {"one point", 0.5f, {3, 3}},
      {"nothing", 0.5f, {}},
  };
  for (const Case& c : cases) {
    std::vector<zloftsection> secs = {section(c.contour, 0), section(plan(square3d(5, 1, 0)), 10)};
    int32_t nv = 0, nt = 0;
    std::vector<float> v;
    std::vector<zlofttriangle> t;
    triangulateloft(c.resolution, &secs, &nv, &nt, &v, &t);
    EXPECT_EQ(static_cast<int32_t>(v.size()), 3 * nv) << c.what;
    EXPECT_EQ(static_cast<int32_t>(t.size()), nt) << c.what;
    EXPECT_LE(nv, (1 << 18) * 2 + 2) << c.what;
    for (const zlofttriangle& r : t)
      for (int32_t k : r.v) ASSERT_LT(k, nv) << c.what;
  }
  std::vector<zloftsection> none;
  int32_t nv = 1, nt = 1;
  std::vector<float> v;
  std::vector<zlofttriangle> t;
  triangulateloft(0.5f, &none, &nv, &nt, &v, &t);
  EXPECT_EQ(nv, 0);
  EXPECT_EQ(nt, 0);
}

}  // namespace

namespace {

// Sets the showcase's own lines of edit.txt, keeping the lines others
// wrote there.
void showcaseline(const std::string& name, const std::string& value) {
  const std::filesystem::path dir(QB_TEST_OUTPUT_DIR);
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "edit.txt";
  std::ostringstream kept;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(name + "\t", 0) != 0) kept << line << "\n";
  }
  kept << name << "\t" << value << "\n";
  std::ofstream(file) << kept.str();
}

TEST(LoftShowcase, TwoEqualSquares) {
  // Squares of side 10 resampled to 8 points each.
  std::vector<zloftsection> secs = {section(plan(square3d(5, 1, 0)), 0), section(plan(square3d(5, 1, 0)), 10)};
  int32_t nv = 0, nt = 0;
  std::vector<float> v;
  std::vector<zlofttriangle> t;
  triangulateloft(-0.2f, &secs, &nv, &nt, &v, &t);
  ASSERT_EQ(secs[0].npoints, 8);
  ASSERT_EQ(secs[1].npoints, 8);
  EXPECT_EQ(nt, 16);
  showcaseline("loft", std::to_string(nt));
}

}  // namespace

namespace {

// A narrowing from a wide round section to a narrower one (a bottle's
// shoulder): every strip edge joins points on the same side of the axis,
// never points across the body.
TEST(LoftStrip, ShoulderJoinsPointsOnTheSameSide) {
  struct Case {
    float r1, r2, dz;
    int n1, n2;
  };
  for (const Case& c : {Case{31, 20, 15, 64, 64}, Case{30, 12, 15, 100, 100}, Case{20, 31, 15, 64, 64},
                        Case{30, 30, 15, 50, 50}}) {
    const std::vector<float> a = circle3d(c.r1, c.n1, 0), b = circle3d(c.r2, c.n2, c.dz);
    std::vector<zlofttriangle> t;
    stripcontours(a, b, 0, &t);
    std::vector<float> all = a;
    all.insert(all.end(), b.begin(), b.end());
    for (const zlofttriangle& r : t)
      for (int k = 0; k < 3; ++k) {
        const float* p = &all[3 * r.v[k]];
        const float* q = &all[3 * r.v[(k + 1) % 3]];
        const float cosine = (p[0] * q[0] + p[1] * q[1]) / (std::hypot(p[0], p[1]) * std::hypot(q[0], q[1]));
        ASSERT_GT(cosine, 0.5f) << c.r1 << " to " << c.r2;
      }
  }
}

}  // namespace

namespace {

// Contours of a bottle's kind: round to rounded-square, stretched in x.
std::vector<float> bottlering(int points, double radius, double squareness, double oval, float z) {
  std::vector<float> out;
  for (int p = 0; p < points; ++p) {
    const double a = 2 * M_PI * p / points;
    const double c = std::cos(a), si = std::sin(a);
    const double r = radius * (1 + squareness * (std::pow(std::fabs(c), 4) + std::pow(std::fabs(si), 4) - 0.75));
    out.insert(out.end(), {static_cast<float>(r * c * oval), static_cast<float>(r * si), z});
  }
  return out;
}

// Points alternately on two radii: sharp corners both ways.
std::vector<float> starring(int points, double r1, double r2, double turn, float z) {
  std::vector<float> out;
  for (int p = 0; p < points; ++p) {
    const double a = 2 * M_PI * p / points + turn;
    const double r = p % 2 == 0 ? r1 : r2;
    out.insert(out.end(), {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), z});
  }
  return out;
}

// Dense contours far apart in height have long, nearly flat minima of the
// partner cost, where a partner search that prunes loosely and one that
// prunes tightly could part ways on near ties. These strips are pinned as
// the plain box search made them (the mode, the count and a hash of every
// triangle's corners and side), so a faster search must give the very
// same triangles, mirror-image ties included.
TEST(LoftStrip, DenseContoursGiveThePinnedStrips) {
  struct Case {
    const char* what;
    std::vector<float> a, b;
    int mode;
    size_t count;
    uint64_t hash;
  };
  const Case cases[] = {
      {"oval over round", bottlering(2000, 30, 0.3, 1.0, 0), bottlering(2000, 32, 0.3, 1.15, 15), 0, 4000,
       0x6a19baf184fa37c3ull},
      {"shoulder", bottlering(1500, 31, 0.3, 1.15, 45), bottlering(1500, 20, 0.0, 1.0, 60), 1, 3000,
       0x0c1041fa7fd62039ull},
      {"neck", bottlering(3000, 12, 0.0, 1.0, 75), bottlering(2500, 11, 0.0, 1.15, 90), 0, 5500, 0xbae89f64a8877f03ull},
      {"uneven counts", bottlering(300, 30, 0.3, 1.0, 0), bottlering(1700, 33, 0.3, 1.0, 15), 0, 2000,
       0x0394e60ab7efba3full},
      {"squares", bottlering(400, 20, 0.6, 1.0, 0), bottlering(400, 20, 0.6, 1.0, 10), 0, 800, 0x35cb67abc2d12b43ull},
      {"stars", starring(600, 30, 20, 0.0, 0), starring(600, 28, 22, 0.003, 12), 2, 1200, 0xe45baebee0d914a3ull},
      {"flat ellipse", bottlering(800, 30, 0.0, 1.0, 0), bottlering(800, 30, 0.0, 12.0, 5), 2, 1600,
       0xe470bf085a8cb1abull},
      {"wide change", bottlering(900, 40, 0.0, 1.0, 0), bottlering(900, 10, 0.2, 1.0, 8), 2, 1800,
       0x92b918997e8e8ac3ull},
  };
  for (const Case& c : cases) {
    std::vector<zlofttriangle> t;
    EXPECT_EQ(stripcontours(c.a, c.b, 0, &t), c.mode) << c.what;
    EXPECT_EQ(t.size(), c.count) << c.what;
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (const zlofttriangle& r : t) {
      for (int32_t v : r.v) mix(static_cast<uint32_t>(v));
      mix(static_cast<uint16_t>(r.upper));
    }
    EXPECT_EQ(h, c.hash) << c.what;
  }
}

}  // namespace
