// What of a polygon lies within a board's slab: the band across the
// polygon's plane, the parts beyond it dropped.
#include "3d/render/intersectcut.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../../core/fold/foldfixture.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

float total(const zitem* list, float* ylo, float* yhi) {
  float sum = 0;
  *ylo = 1e30f;
  *yhi = -1e30f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    sum += std::hypot(g.endx - g.startx, g.endy - g.starty);
    *ylo = std::fmin(*ylo, std::fmin(g.starty, g.endy));
    *yhi = std::fmax(*yhi, std::fmax(g.starty, g.endy));
  }
  return sum;
}

TEST(SlabSection, ThePolygonWithinTheBandIsKept) {
  struct {
    float half, length, reach;
  } cases[] = {
      {2.0f, 8.0f, 2.0f},     // the square's sides across the band
      {0.05f, 0.2f, 0.05f},   // the thinnest slab still cuts
      {50.0f, 80.0f, 10.0f},  // the whole square lies inside
  };
  for (const auto& c : cases) {
    zitem* square = foldtest::outline({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
    zitem* kept = slabsection(c.half, square);
    float lo, hi;
    EXPECT_NEAR(total(kept, &lo, &hi), c.length, 1e-4f) << c.half;
    EXPECT_NEAR(hi, c.reach, 1e-4f) << c.half;
    EXPECT_NEAR(lo, -c.reach, 1e-4f) << c.half;
    idelitemlist_impl(&kept);
  }
}

TEST(SlabSection, NothingWithinOrNoBandGivesNone) {
  // A polygon wholly above the band.
  zitem* high = foldtest::outline({{0, 5}, {10, 5}, {10, 9}, {0, 9}});
  EXPECT_EQ(slabsection(2.0f, high), nullptr);
  for (float half : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
    zitem* square = foldtest::outline({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    EXPECT_EQ(slabsection(half, square), nullptr) << half;
  }
  EXPECT_EQ(slabsection(1.0f, nullptr), nullptr);
}

}  // namespace
