#include "core/fold/tabslots.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/foldscene.h"

namespace {

struct TabSlotOnFlatFace : ::testing::Test {
  zfolddesign design;
  zfoldface face;  // lies on the plane z = 0, its normal (0, 0, -1)
  ztabslot entry{};
  void SetUp() override {
    design.reals3[1] = 0.6f;
    entry.design = &design;
    entry.face = &face;
    entry.length = 6.0f;
    entry.width = 3.0f;
    entry.depth = 1.0f;
    entry.position[0] = entry.position[1] = 10.0f;
    entry.direction[0] = 1.0f;
  }
};

void expectpoint(zpt3 p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, 1e-5f);
  EXPECT_NEAR(p.y, y, 1e-5f);
  EXPECT_NEAR(p.z, z, 1e-5f);
}

}  // namespace

TEST_F(TabSlotOnFlatFace, SmallTabsGetAMarkerFourAcross) {
  for (int kind : {0, 2}) {
    entry.kind = kind;
    ztabslotaxis a{};
    zpt3 c[4];
    tabslotaxis(&design, &entry, true, &a, c);
    expectpoint(a.across, 0, -1, 0);
    expectpoint(a.along, 1, 0, 0);
    // The across line starts at the tab's centre and runs 2 x 2 across.
    expectpoint(a.ends[0], 10, 10, 0);
    expectpoint(a.ends[1], 10, 6, 0);
    expectpoint(c[0], 7, 10, 0);
    expectpoint(c[2], 13, 6, 0);
  }
}

TEST_F(TabSlotOnFlatFace, HoleSlotsSpanTheirWidthAboutTheirCentre) {
  entry.kind = 4;
  entry.width = 8.0f;
  ztabslotaxis a{};
  tabslotaxis(&design, &entry, true, &a, nullptr);
  expectpoint(a.ends[0], 10, 14, 0);
  expectpoint(a.ends[1], 10, 6, 0);
  // Without the width the depth decides, at least 2 each side.
  tabslotaxis(&design, &entry, false, &a, nullptr);
  expectpoint(a.ends[0], 10, 12, 0);
}

TEST_F(TabSlotOnFlatFace, JoinedWallsUseTheirStoredCentreAndDirection) {
  entry.kind = 3;
  entry.centre = {1, 2, 3};
  entry.direction3d = {0, 0, 1};
  ztabslotaxis a{};
  tabslotaxis(&design, &entry, false, &a, nullptr);
  expectpoint(a.ends[0], 1, 2, 3);
  expectpoint(a.ends[1], 1, 2, 7);
}

TEST_F(TabSlotOnFlatFace, FramesTurnWithTheLeadingCorner) {
  entry.kind = 0;
  ztabslotframe f{};
  tabslotframe(&design, &entry, 1, &f);
  expectpoint(f.axes[0], 0, 0, -1);  // N
  expectpoint(f.axes[1], 0, -1, 0);  // across
  expectpoint(f.axes[2], -1, 0, 0);  // -along
  expectpoint(f.origin, 10, 10, 0);

  entry.kind = 5;
  ztabslotframe two{}, three{};
  tabslotframe(&design, &entry, 2, &two);
  tabslotframe(&design, &entry, 3, &three);
  for (int i = 0; i < 3; ++i) expectpoint(three.axes[i], two.axes[i].x, two.axes[i].y, two.axes[i].z);
  expectpoint(two.axes[1], 0, 0, -1);
  // Into the board: half the caliper against the second axis.
  expectpoint(two.origin, 10, 10, 0.3f);
}

TEST(LineIntersect, CrossingAndNearlyParallel) {
  const float a[2] = {0, 0}, da[2] = {1, 0}, b[2] = {5, -3}, db[2] = {0, 1};
  float p[2];
  ASSERT_EQ(lineintersect2d(a, da, b, db, p), 1);
  EXPECT_FLOAT_EQ(p[0], 5.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  const float r = 0.5f * 3.14159265f / 180.0f;
  const float dc[2] = {std::cos(r), std::sin(r)};
  EXPECT_EQ(lineintersect2d(a, da, b, dc, p), 0);
}
