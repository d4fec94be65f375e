// Filling the narrow notches of tool outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "../../core/fold/foldfixture.h"
#include "3d/edit/outlinefill.h"
#include "core/geom/itemends.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/mfg/loops.h"

namespace {

int count(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// A box w x h with a notch of the width and depth cut into its bottom edge
// at x.
zitem* notchedbox(float w, float h, float x, float width, float depth) {
  return foldtest::outline({{0, 0}, {x, 0}, {x, depth}, {x + width, depth}, {x + width, 0}, {w, 0}, {w, h}, {0, h}});
}

TEST(OutlineFill, NotchWidthsFollowTheOutlinesSize) {
  struct {
    float sum;
    int widths;
  } cases[] = {{100, 4}, {665, 4}, {667, 5}, {1082, 5}, {1084, 6}, {1e6f, 6}, {std::nanf(""), 4}};
  for (const auto& c : cases) {
    float w[6];
    EXPECT_EQ(notchwidths(c.sum, w), c.widths) << c.sum;
    EXPECT_FLOAT_EQ(w[0], 6.0f);
    EXPECT_FLOAT_EQ(w[3], 25.0f);
  }
}

TEST(OutlineFill, NotchesNoWiderThanTheLargestTriedWidthAreFilled) {
  struct {
    float w, h, width;
    int filled;
  } cases[] = {
      {400, 200, 20, 1},  // within 25
      {400, 200, 30, 0},  // below 666 nothing wider than 25 is tried
      {700, 300, 30, 1},  // 1000: 40 is tried
      {700, 300, 50, 0},  // 65 is not
      {800, 300, 50, 1},  // 1100: 65 is tried
  };
  for (const auto& c : cases) {
    zitem* o = notchedbox(c.w, c.h, 100, c.width, 15);
    const float area = std::fabs(calcchainarea(o));
    EXPECT_EQ(fillnotches(&o), c.filled) << c.w << " " << c.width;
    const float filled = std::fabs(calcchainarea(o));
    if (c.filled != 0) {
      EXPECT_NEAR(filled, c.w * c.h, 0.5f) << c.width;
      EXPECT_EQ(count(o), 6) << c.width;  // three items of the notch, one join
    } else {
      EXPECT_NEAR(filled, area, 0.5f) << c.width;
    }
    idelitemlist_impl(&o);
  }
}

TEST(OutlineFill, ATabIsNeverCutOffAndAnEdgeThatComesBackAcrossClosesThePocket) {
  // A tab standing out of the bottom edge: its points lie outside the
  // joined outline, so it stays.
  zitem* tab = notchedbox(400, 200, 100, 20, -15);
  const float before = std::fabs(calcchainarea(tab));
  EXPECT_EQ(fillnotches(&tab), 0);
  EXPECT_NEAR(std::fabs(calcchainarea(tab)), before, 0.5f);
  idelitemlist_impl(&tab);
  // The edge after the pocket leans back over the one before it: both are
  // cut at the crossing and the pocket goes.
  zitem* pocket = foldtest::outline({{0, 0}, {110, 0}, {110, 10}, {100, 10}, {105, -5}, {400, -5}, {400, 200}, {0, 200}});
  EXPECT_EQ(fillnotches(&pocket), 1);
  for (const zitem* i = pocket; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{};
    itemends(i, &s, &e);
    for (const zcoord_tag& p : {s, e}) EXPECT_FALSE(p.y > 1.0f && p.y < 150.0f) << p.x << " " << p.y;
  }
  idelitemlist_impl(&pocket);
  // A point that is no number fills nothing and ends.
  zitem* odd = notchedbox(400, 200, 100, std::nanf(""), 15);
  EXPECT_EQ(fillnotches(&odd), 0);
  idelitemlist_impl(&odd);
  zitem* none = nullptr;
  EXPECT_EQ(fillnotches(&none), 0);
  EXPECT_EQ(fillnotches(nullptr), 0);
}

}  // namespace
