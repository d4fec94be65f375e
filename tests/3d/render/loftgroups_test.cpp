// Kinds of the printed groups of a lofted body: bottom, top, side, carried
// on, wrapping round, and wrapping with an outline that fills its box.
#include "3d/render/loftgroups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "3d/render/loftedbody.h"

namespace {

// A round body 40 across (circumference about 125.7) and 100 tall.
zloftmodel cylinder() {
  std::vector<zgeomline> profile;
  const float p[4][2] = {{-20, 0}, {20, 0}, {20, 100}, {-20, 100}};
  for (int i = 0; i < 4; ++i) {
    zgeomline g{};
    g.radius = -1;
    g.startx = p[i][0], g.starty = p[i][1], g.endx = p[(i + 1) % 4][0], g.endy = p[(i + 1) % 4][1];
    g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
    profile.push_back(g);
  }
  zloftmodel m;
  EXPECT_EQ(makeloftedbody(profile, {}, {}, 1, 0.5f, kLoftDefaultColour, &m, nullptr), LOFT_OK);
  return m;
}

zprintgroup rect(int number, float w, float h, float y) {
  zprintgroup g;
  g.number = number;
  g.height = y;
  g.outline = {-w / 2, y - h / 2, w / 2, y - h / 2, w / 2, y + h / 2, -w / 2, y + h / 2};
  return g;
}

zprintgroup diamond(int number, float w, float h, float y) {
  zprintgroup g;
  g.number = number;
  g.height = y;
  g.outline = {0, y - h / 2, w / 2, y, 0, y + h / 2, -w / 2, y};
  return g;
}

TEST(LoftGroups, PerimeterDecidesWhetherAGroupWrapsRound) {
  const zloftmodel m = cylinder();
  const float round = 3.14159265f * 40;
  EXPECT_TRUE(groupwrapsaround(m, 40, 60, round));
  EXPECT_FALSE(groupwrapsaround(m, 40, 60, round * 0.97f));
  EXPECT_FALSE(groupwrapsaround(m, 200, 300, 1000));  // meets no strip of the body
}

TEST(LoftGroups, KindsFollowPlaceWidthAndOutline) {
  const zloftmodel m = cylinder();
  std::vector<zprintgroup> groups = {rect(1, 30, 10, 0),   rect(2, 30, 30, 50),  rect(3, 130, 30, 50),
                                     diamond(4, 130, 30, 50), rect(5, 20, 20, 100)};
  classifyprintgroups(m, nullptr, &groups);
  ASSERT_EQ(groups.size(), 5u);
  struct Want {
    int number;
    int16_t kind;
  };
  // The bottom print came first and goes last.
  const Want want[] = {{2, LOFTGROUP_SIDE}, {3, LOFTGROUP_WRAPFULL}, {4, LOFTGROUP_WRAP}, {5, LOFTGROUP_TOP},
                       {1, LOFTGROUP_BOTTOM}};
  for (size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].number, want[i].number) << i;
    EXPECT_EQ(groups[i].kind, want[i].kind) << i;
  }
}

TEST(LoftGroups, ContinuingGroupsAndWrapAroundSections) {
  const zloftmodel m = cylinder();
  // Groups 2 and 3 carry on from the one before: of the two in a row that
  // continue, the second is dropped.
  std::vector<zprintgroup> groups = {rect(1, 30, 20, 30), rect(2, 30, 20, 50), rect(3, 30, 20, 70),
                                     rect(4, 30, 20, 90)};
  auto carries = [](const zprintgroup&, const zprintgroup& g) { return g.number != 4; };
  classifyprintgroups(m, carries, &groups);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].kind, LOFTGROUP_SIDE);
  EXPECT_EQ(groups[1].kind, LOFTGROUP_CONTINUED);
  EXPECT_EQ(groups[1].number, 2);
  EXPECT_EQ(groups[2].number, 4);
  EXPECT_EQ(groups[2].kind, LOFTGROUP_SIDE);

  // The layout's own rule: groups standing at the same height carry on,
  // ones merely touching in height do not.
  struct Pair {
    float h1, y1, h2, y2;
    bool carries;
  };
  const Pair pairs[] = {{20, 30, 16, 30, true}, {20, 30, 10, 34, true}, {20, 30, 10, 36, false}, {20, 30, 20, 45, false},
                        {40, 50, 10, 68, false}};
  for (const Pair& p : pairs) {
    EXPECT_EQ(groupscontinue(rect(1, 30, p.h1, p.y1), rect(2, 30, p.h2, p.y2)), p.carries) << p.y1 << " " << p.y2;
    EXPECT_EQ(groupscontinue(rect(1, 30, p.h2, p.y2), rect(2, 30, p.h1, p.y1)), p.carries) << p.y2 << " " << p.y1;
  }

  // From a wrap-around section: not placed again, and told apart by outline
  // alone, even narrow ones.
  std::vector<zprintgroup> wraps = {rect(1, 20, 20, 0), diamond(2, 20, 20, 50)};
  for (zprintgroup& g : wraps) g.kind = LOFTGROUP_WRAPFULL;
  classifyprintgroups(m, nullptr, &wraps);
  EXPECT_EQ(wraps[0].kind, LOFTGROUP_WRAPFULL);
  EXPECT_EQ(wraps[1].kind, LOFTGROUP_WRAP);
}

}  // namespace
