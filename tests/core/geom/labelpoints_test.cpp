// Where a label sits inside a strip-shaped piece.
#include "core/geom/labelpoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

using pts = std::vector<std::pair<float, float>>;
constexpr float kPi = 3.14159265f;

class LabelPoints : public DesignTest {
 protected:
  zitemtree* piece(const pts& p, bool closed = true) {
    zitemtree* s = addsection(doc.rootsection, "R1N1", 10 * ++pieces);
    const size_t n = closed ? p.size() : p.size() - 1;
    for (size_t k = 0; k < n; ++k) {
      const auto& a = p[k];
      const auto& b = p[(k + 1) % p.size()];
      additemnode(&doc, line(100 * static_cast<int>(k + 1), a.first, a.second, b.first, b.second, 220), s, nullptr);
    }
    return s;
  }
  int pieces = 0;
};

TEST_F(LabelPoints, HalfWayAcrossTheStripReadingAlongItsLongestSide) {
  const float c = std::cos(kPi / 4), s = std::sin(kPi / 4);
  // A 60 by 10 strip turned by 45 degrees about the origin.
  auto turned = [&](float x, float y) { return std::make_pair(c * x - s * y, s * x + c * y); };
  struct row {
    const char* what;
    pts outline;
    float width;
    float x, y, angle;
  } rows[] = {
      {"level strip", {{0, 0}, {40, 0}, {40, 10}, {0, 10}}, 10, 20, 5, 0},
      {"upright strip, drawn clockwise", {{0, 0}, {0, 40}, {10, 40}, {10, 0}}, 10, 5, 20, kPi / 2},
      {"strip at 45 degrees", {turned(0, 0), turned(60, 0), turned(60, 10), turned(0, 10)}, 10,
       turned(30, 5).first, turned(30, 5).second, kPi / 4},
      // The long leg's side; the label stays in the leg, off the corner.
      {"L-shaped strip", {{0, 0}, {60, 0}, {60, 10}, {10, 10}, {10, 40}, {0, 40}}, 10, 30, 5, 0},
      // The bar's long sides face a slot 2 from them: no sides of a strip 10
      // wide. Its end beside the slot is one.
      {"bar with a slot", {{0, 0}, {40, 0}, {40, 12}, {30, 12}, {30, 2}, {10, 2}, {10, 12}, {0, 12}}, 10, 35, 6,
       kPi / 2},
      // Long sides split into short items, the outline starting part way
      // along one: they still count as the strip's sides.
      {"split sides", {{20, 0}, {30, 0}, {40, 0}, {40, 10}, {30, 10}, {20, 10}, {10, 10}, {0, 10}, {0, 0}, {10, 0}},
       10, 20, 5, 0},
      // Narrower everywhere than half the width: the longest side still.
      {"thin strip", {{0, 0}, {40, 0}, {40, 2}, {0, 2}}, 10, 20, 1, 0},
  };
  for (const row& r : rows) {
    zitemtree* p = piece(r.outline);
    zcoord_tag at{};
    float angle = 9;
    ASSERT_TRUE(labelpointinstrip(p, &at, r.width, &angle)) << r.what;
    EXPECT_NEAR(at.x, r.x, 1e-3) << r.what;
    EXPECT_NEAR(at.y, r.y, 1e-3) << r.what;
    EXPECT_NEAR(angle, r.angle, 1e-4) << r.what;
  }
  EXPECT_TRUE(msgok());
}

TEST_F(LabelPoints, RingsOpenOutlinesAndEmptyPieces) {
  // A ring of arcs only: the inside point, read level.
  zitemtree* ring = addsection(doc.rootsection, "R2N1", 500);
  const zcoord_tag centre{10, 20};
  zlineitem* circle = newcircle(&centre, 8, 220);
  circle->itemnum = 100;
  additemnode(&doc, circle, ring, nullptr);
  zcoord_tag at{};
  float angle = 9;
  ASSERT_TRUE(labelpointinstrip(ring, &at, 9, &angle));
  EXPECT_LT(std::hypot(at.x - 10, at.y - 20), 4.0f);
  EXPECT_EQ(angle, 0.0f);

  // An outline that does not close holds no inside; neither does nothing.
  at = {7, 7};
  EXPECT_FALSE(labelpointinstrip(piece({{0, 0}, {40, 0}, {40, 10}}, false), &at, 10, &angle));
  EXPECT_EQ(at.x, 0.0f);
  EXPECT_FALSE(labelpointinstrip(addsection(doc.rootsection, "R3N1", 600), &at, 10, &angle));
  EXPECT_FALSE(labelpointinstrip(nullptr, &at, 10, &angle));
  EXPECT_TRUE(msgok());
}

}  // namespace
