// Lofted bodies from a bottle profile and its cross sections: the profile
// must cross the axis twice, sections are fitted to the profile's width or
// reported, and a profile alone turns into a round body.
#include "3d/render/loftedbody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

zgeomline line(float x0, float y0, float x1, float y1) {
  zgeomline g{};
  g.radius = -1;
  g.startx = x0, g.starty = y0, g.endx = x1, g.endy = y1;
  g.length = std::hypot(x1 - x0, y1 - y0);
  return g;
}

std::vector<zgeomline> polygon(const std::vector<std::pair<float, float>>& p) {
  std::vector<zgeomline> out;
  for (size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    out.push_back(line(a.first, a.second, b.first, b.second));
  }
  return out;
}

// A bottle 40 wide and 60 tall, a shoulder up to a neck 10 wide, its top at
// 100; the bottom of the profile at y = 200 so that heights must be moved.
std::vector<zgeomline> bottle() {
  return polygon({{-20, 200}, {20, 200}, {20, 260}, {5, 280}, {5, 300}, {-5, 300}, {-5, 280}, {-20, 260}});
}

// The vertices at a height, as distances from the axis in x and in y.
struct ring {
  int count = 0;
  float maxx = 0, maxy = 0, minr = 1e30f, maxr = 0;
};

ring ringat(const zloftmodel& m, float z) {
  ring r;
  for (size_t v = 0; v + 2 < m.vertices.size(); v += 3) {
    if (std::fabs(m.vertices[v + 2] - z) > 1e-3f) continue;
    const float x = m.vertices[v], y = m.vertices[v + 1];
    ++r.count;
    r.maxx = std::max(r.maxx, std::fabs(x));
    r.maxy = std::max(r.maxy, std::fabs(y));
    r.minr = std::min(r.minr, std::hypot(x, y));
    r.maxr = std::max(r.maxr, std::hypot(x, y));
  }
  return r;
}

TEST(LoftedBody, ProfilesThatDoNotCrossTheAxisTwiceAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string what;
    std::vector<zgeomline> profile;
  };
  const std::vector<Case> cases = {
      {"touches the axis once", polygon({{0, 5}, {5, 0}, {10, 5}, {5, 10}})},
      {"wholly beside the axis", polygon({{1, 0}, {5, 0}, {5, 10}, {1, 10}})},
      {"crosses four times", polygon({{-10, 0}, {10, 0}, {10, 10}, {-10, 10}, {-10, 7}, {5, 6}, {-10, 5}})},
      {"crosses itself", polygon({{-10, 0}, {10, 10}, {10, 0}, {-10, 10}})},
      {"no width", {line(0, 0, 0, 10), line(0, 10, 0, 0)}},
      {"does not close", {line(-10, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, -10, 10)}},
      {"no items", {}},
      {"not a number", {line(nan, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, nan, 0)}},
  };
  for (const Case& c : cases) {
    zloftmodel m;
    m.vertices = {1, 2, 3};
    std::vector<zgeomline> errors;
    EXPECT_EQ(makeloftedbody(c.profile, {}, {}, 1, 0.5f, kLoftDefaultColour, &m, &errors), LOFT_PROFILEAXIS) << c.what;
    EXPECT_TRUE(m.vertices.empty() && m.triangles.empty() && m.cells.empty()) << c.what;
    EXPECT_TRUE(errors.empty()) << c.what;
  }
}

TEST(LoftedBody, AProfileAloneGivesARoundBodyAtItsWidestWidth) {
  zloftmodel m;
  ASSERT_EQ(makeloftedbody(bottle(), {}, {}, 1, 0.5f, kLoftDefaultColour, &m, nullptr), LOFT_OK);
  ASSERT_GE(m.sections.size(), 4u);
  // Heights from the bottom of the profile, lowest first; the top closes
  // at the axis.
  EXPECT_NEAR(m.sections.front().height, 0.0f, 1e-3f);
  EXPECT_NEAR(m.sections.back().height, 100.0f, 1e-3f);
  EXPECT_EQ(m.sections.back().npoints, 0);
  for (size_t i = 1; i < m.sections.size(); ++i) EXPECT_GE(m.sections[i].height, m.sections[i - 1].height - 1e-3f);
  struct Level {
    float z, radius;
  };
  // The rings are cut into straight pieces no further from the circle than
  // the tolerance the resolution gives (about 0.0089 of width and height at
  // 0.5), finer where the profile runs flat; a finer resolution cuts finer.
  const float tol = 0.0089f * (40 + 100);
  for (const Level& l : {Level{0, 20}, Level{60, 20}, Level{80, 5}}) {
    const ring r = ringat(m, l.z);
    ASSERT_GT(r.count, 8) << l.z;
    EXPECT_GE(r.minr, l.radius - tol) << l.z;
    EXPECT_NEAR(r.maxr, l.radius, 0.01f * l.radius) << l.z;
  }
  {
    zloftmodel fine;
    ASSERT_EQ(makeloftedbody(bottle(), {}, {}, 1, 2.0f, kLoftDefaultColour, &fine, nullptr), LOFT_OK);
    const ring coarse = ringat(m, 80), r = ringat(fine, 80);
    EXPECT_NEAR(r.minr, 5.0f, 0.02f);
    EXPECT_GT(r.minr, coarse.minr);
  }
  // The same body wherever the outline starts, the closing piece crossing
  // the axis included.
  const std::vector<zgeomline> drawn = bottle();
  for (size_t from = 1; from < drawn.size(); ++from) {
    std::vector<zgeomline> turned(drawn.begin() + static_cast<long>(from), drawn.end());
    turned.insert(turned.end(), drawn.begin(), drawn.begin() + static_cast<long>(from));
    zloftmodel again;
    ASSERT_EQ(makeloftedbody(turned, {}, {}, 1, 0.5f, kLoftDefaultColour, &again, nullptr), LOFT_OK) << from;
    EXPECT_EQ(again.sections.size(), m.sections.size()) << from;
    EXPECT_EQ(again.triangles.size(), m.triangles.size()) << from;
  }
  float widest = 0;
  for (const zloftsection& s : m.sections) widest = std::max(widest, s.circumference);
  EXPECT_NEAR(widest, 3.14159265f * 40, 1e-2f);
  ASSERT_EQ(m.cells.size(), 1u);
  EXPECT_EQ(m.cells[0].material.diffuse, kLoftDefaultColour);
  EXPECT_GT(m.cells[0].ntriangles(), static_cast<int32_t>(m.triangles.size()));  // the bottom fan
}

TEST(LoftedBody, SectionsAreScaledToTheProfileOrReported) {
  // A square 30 across drawn beside the profile at the height of the body.
  const auto square = [](float half, float cy) {
    return polygon({{100 - half, cy - half}, {100 + half, cy - half}, {100 + half, cy + half}, {100 - half, cy + half}});
  };
  {
    zloftmodel m;
    ASSERT_EQ(makeloftedbody(bottle(), {square(15, 230)}, {}, 1, 0.5f, 0x0000ff, &m, nullptr), LOFT_OK);
    const ring r = ringat(m, 30);
    ASSERT_GT(r.count, 4);
    EXPECT_NEAR(r.maxx, 20, 1e-3f);  // stretched to the body's 40
    EXPECT_NEAR(r.maxy, 15, 1e-3f);  // and left as deep as drawn
    const ring neck = ringat(m, 100);
    EXPECT_NEAR(neck.maxx, 5, 1e-3f);
    EXPECT_NEAR(neck.maxy, 15 * 5 / 20.0f, 1e-3f);  // the same shape, smaller
    EXPECT_EQ(m.cells[0].material.diffuse, 0x0000ffu);
  }
  {
    // Far wider than the body, and a section of one point.
    std::vector<zgeomline> errors;
    zloftmodel m;
    const std::vector<zgeomline> wide = square(60, 230);
    EXPECT_EQ(makeloftedbody(bottle(), {wide, {line(100, 250, 100, 250)}}, {}, 1, 0.5f, 0, &m, &errors), LOFT_SECTIONFIT);
    EXPECT_TRUE(m.vertices.empty() && m.cells.empty());
    ASSERT_EQ(errors.size(), wide.size() + 1 + 1 + 1);
    const zgeomline& across = errors[wide.size()];
    EXPECT_FLOAT_EQ(across.starty, 230);
    EXPECT_FLOAT_EQ(across.endy, 230);
    EXPECT_FLOAT_EQ(across.startx, -20);
    EXPECT_FLOAT_EQ(across.endx, 20);
  }
}

TEST(LoftedBody, MarkerLinesAndTheDrawingSide) {
  // A lopsided section: its high corner on the right as drawn.
  const std::vector<zgeomline> lopsided = polygon({{85, 215}, {115, 215}, {115, 245}, {85, 230}});
  for (int16_t side : {0, 1}) {
    zloftmodel m;
    ASSERT_EQ(makeloftedbody(bottle(), {lopsided}, {}, side, 0.5f, 0, &m, nullptr), LOFT_OK) << side;
    float bestx = 0, besty = -1e30f;
    for (size_t v = 0; v + 2 < m.vertices.size(); v += 3)
      if (std::fabs(m.vertices[v + 2] - 30) < 1e-3f && m.vertices[v + 1] > besty)
        besty = m.vertices[v + 1], bestx = m.vertices[v];
    EXPECT_NEAR(besty, 15, 1e-3f) << side;
    EXPECT_NEAR(bestx, side > 0 ? 20 : -20, 1e-3f) << side;  // turned over when drawn from side 0
  }
  // A marker line inside the section puts it at the marker's height and
  // centre: 10 higher, its outline 25 in front of the axis and 5 behind.
  const std::vector<zgeomline> square = polygon({{85, 215}, {115, 215}, {115, 245}, {85, 245}});
  // The same from either side, the markers turned over with the section.
  for (int16_t side : {0, 1}) {
    zloftmodel m;
    ASSERT_EQ(makeloftedbody(bottle(), {square}, {line(95, 240, 105, 240)}, side, 0.5f, 0, &m, nullptr), LOFT_OK);
    const ring r = ringat(m, 40);
    ASSERT_GT(r.count, 4) << side;
    EXPECT_NEAR(r.maxx, 20, 1e-3f) << side;
    EXPECT_NEAR(r.maxy, 25, 1e-3f) << side;
    EXPECT_EQ(ringat(m, 30).count, 0) << side;
  }
}

// Coarse cutting turns curves into fewer chords but keeps what is drawn
// straight: a notch far shallower than the tolerance keeps its corners.
TEST(LoftedBody, CoarseCuttingKeepsTheCornersOfTheDrawnItems) {
  // A square 30 across with a notch 0.5 deep in its front side.
  const std::vector<zgeomline> notched =
      polygon({{85, 215}, {95, 215}, {100, 215.5f}, {105, 215}, {115, 215}, {115, 245}, {85, 245}});
  zloftmodel m;
  ASSERT_EQ(makeloftedbody(bottle(), {notched}, {}, 1, 0.0f, 0, &m, nullptr), LOFT_OK);
  bool bottom = false, shoulder = false;
  for (size_t v = 0; v + 2 < m.vertices.size(); v += 3) {
    if (std::fabs(m.vertices[v + 2] - 30) > 1e-3f) continue;
    const float x = m.vertices[v], y = m.vertices[v + 1];
    // Stretched in x from 30 to the body's 40 about the square's centre.
    bottom = bottom || (std::fabs(x) < 1e-3f && std::fabs(y + 14.5f) < 1e-3f);
    shoulder = shoulder || (std::fabs(x + 20.0f / 3) < 1e-3f && std::fabs(y + 15) < 1e-3f);
  }
  EXPECT_TRUE(bottom);
  EXPECT_TRUE(shoulder);
}

TEST(LoftedBody, ResolutionZeroCutsTheContourIntoPiecesOfAtMostTen) {
  // A body of square section 25 across: a contour 100 long.
  const std::vector<zgeomline> profile = polygon({{-12.5f, 0}, {12.5f, 0}, {12.5f, 30}, {-12.5f, 30}});
  const std::vector<zgeomline> section = polygon({{40, 2.5f}, {65, 2.5f}, {65, 27.5f}, {40, 27.5f}});
  auto longest = [](const zloftmodel& m) {
    const zloftsection& s = m.sections.front();
    float most = 0;
    for (int p = 0; p < s.npoints; ++p) {
      const int a = s.firstvertex + p, b = s.firstvertex + (p + 1) % s.npoints;
      most = std::max(most, std::hypot(m.vertices[3 * b] - m.vertices[3 * a], m.vertices[3 * b + 1] - m.vertices[3 * a + 1]));
    }
    return most;
  };
  zloftmodel coarse, dflt, half;
  ASSERT_EQ(makeloftedbody(profile, {section}, {}, 1, 0.0f, 0, &coarse, nullptr), LOFT_OK);
  ASSERT_EQ(makeloftedbody(profile, {section}, {}, 1, -1.0f, 0, &dflt, nullptr), LOFT_OK);
  ASSERT_EQ(makeloftedbody(profile, {section}, {}, 1, 0.5f, 0, &half, nullptr), LOFT_OK);
  EXPECT_NEAR(coarse.sections.front().circumference, 3.14159265f * 25, 1e-3f);
  EXPECT_LE(longest(coarse), 10.0f + 1e-3f);
  EXPECT_GT(longest(coarse), 5.0f);
  // A negative resolution is taken as 0.5.
  EXPECT_LT(longest(dflt), longest(coarse));
  EXPECT_EQ(dflt.vertices, half.vertices);
}

}  // namespace
