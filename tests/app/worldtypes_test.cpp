#include "app/worldtypes.h"

#include <gtest/gtest.h>

namespace {

constexpr float kPi = 3.1415927f;

TEST(WorldTypes, PixelPointsRoundHalfUpTowardZero) {
  struct {
    float x, y;
    int px, py;
  } cases[] = {{2.5f, -2.7f, 3, -2}, {0.49f, 0.5f, 0, 1}, {-0.6f, 10.2f, 0, 10}};
  for (const auto& c : cases) {
    const qb::winpoint p = CCoord(c.x, c.y).ToPoint();
    EXPECT_EQ(p.x, c.px) << c.x;
    EXPECT_EQ(p.y, c.py) << c.y;
  }
}

TEST(WorldTypes, DirectionsCoverTheFullTurn) {
  struct {
    CCoord from, to;
    float angle;
  } cases[] = {
      {{0, 0}, {0, -5}, 4.712389f},        // straight below
      {{3, 4}, {3, 4}, 1.5707964f},        // the point itself
      {{0, 0}, {-2, 0}, kPi},              // to the left
      {{0, 0}, {-1, -1}, 5 * kPi / 4},     // third quadrant
      {{0, 0}, {1, 1}, kPi / 4},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.from.AngleTo(c.to), c.angle, 1e-6) << c.to.ToString();
  EXPECT_EQ(CCoord(0, 0).AngleTo(CCoord(0, -5)), 4.712389f);
}

TEST(WorldTypes, RectanglesKeepTheirOrientation) {
  EXPECT_TRUE(CFRect(0, 0.004f, 0.004f, 0).IsTiny());
  EXPECT_FALSE(CFRect(0, 1, 0.004f, 0).IsTiny());
  const CFRect empty(zsize_tag{1e11f, -1e11f, 1e11f, -1e11f});
  EXPECT_EQ(empty.left, 1e11f);
  EXPECT_EQ(empty.right, -1e11f);
  EXPECT_EQ(empty.Width(), -2e11f);
  EXPECT_EQ(empty.AbsWidth(), 2e11f);
  CFRect r(1, 4, 2, 3);
  const CFRect scaled = r.ScaleBy(2);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.top, 8);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(r.bottom, 6);
  EXPECT_EQ(scaled.top, 8);
  const zsize_tag e = r.ToExtent();
  EXPECT_EQ(e.xmin, 2);
  EXPECT_EQ(e.ymax, 8);
}

TEST(WorldTypes, TransformsComposeRotationFirst) {
  EXPECT_EQ(CCoord(1, 2).ToString(), "(1.000000,2.000000)");
  CTransform2D t;
  t.SetIdentity();
  t.Rotate(kPi / 2);
  CCoord p = t.Apply(CCoord(1, 0));
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 1, 1e-6);
  t.Translate(CCoord(5, 0));
  p = t.Apply(CCoord(1, 0));
  EXPECT_NEAR(p.x, 5, 1e-6);
  EXPECT_NEAR(p.y, 1, 1e-6);
  p.Untransform(t);
  EXPECT_NEAR(p.x, 1, 1e-6);
  EXPECT_NEAR(p.y, 0, 1e-6);
  t.Scale(3);
  EXPECT_NEAR(t.ScaleFactor(), 3, 1e-6);
}

}  // namespace
