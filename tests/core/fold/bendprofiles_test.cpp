// Board cross-sections at folds and cut edges.
#include "core/fold/bendprofiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// As a fold angle this means flat board: the slab test passes it and expects straight, parallel
// sides.
constexpr float kPi = 3.14159265f;

TEST(BendProfiles, FlatCreaseIsAStraightSlab) {
  zbendboard b;
  b.caliper = 0.5f;
  zbendprofile q{};
  creasebendprofile(b, kPi, nullptr, 0.5f, &q);
  // The twelve points run along one side and back along the other, so points i and 11 - i face
  // each other. With caliper 0.5 the sides lie at +0.25 and -0.25, and their normals point away
  // from the board.
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(q.p[i][1], 0.25f, 1e-5f) << i;
    EXPECT_NEAR(q.p[11 - i][1], -0.25f, 1e-5f) << i;
    EXPECT_NEAR(q.n[i][1], 1.0f, 1e-5f) << i;
    EXPECT_NEAR(q.n[11 - i][1], -1.0f, 1e-5f) << i;
  }
  EXPECT_NEAR(q.p[0][0], 0.0f, 1e-5f);
  EXPECT_NEAR(q.p[5][0], -0.375f, 1e-5f);
}

TEST(BendProfiles, NegativeAnglesMirrorThePositive) {
  zbendboard b;
  b.caliper = 0.4f;
  b.insideloss = 0.05f;
  zbendfold f;
  f.svalue = 0.2f;
  f.setangle = 0.3f;
  // Each angle is between 0 and pi, so its negative is a real fold the other way.
  for (float a : {0.6f, 1.2f, 2.0f, 2.9f}) {
    for (int kind = 0; kind < 2; ++kind) {
      zbendprofile pos{}, neg{};
      if (kind == 0) {
        creasebendprofile(b, a, &f, 0.4f, &pos);
        creasebendprofile(b, -a, &f, 0.4f, &neg);
      } else {
        radiusbendprofile(b, a, &f, 0.4f, &pos);
        radiusbendprofile(b, -a, &f, 0.4f, &neg);
        // The mirrored side also swaps where the depth goes: compare with 109.
        zbendfold g = f;
        g.rule = 109;
        radiusbendprofile(b, -a, &g, 0.4f, &neg);
      }
      for (int i = 0; i < 12; ++i) {
        // Mirroring swaps the two sides, so point i is checked against point 11 - i: x stays,
        // while the height and the normal's y change sign.
        EXPECT_NEAR(neg.p[i][0], pos.p[11 - i][0], 1e-5f) << a << " " << kind << " " << i;
        EXPECT_NEAR(neg.p[i][1], -pos.p[11 - i][1], 1e-5f) << a << " " << kind << " " << i;
        EXPECT_NEAR(neg.n[i][1], -pos.n[11 - i][1], 1e-5f) << a << " " << kind << " " << i;
      }
    }
  }
}

TEST(BendProfiles, RuleTypeChoosesTheSideOfTheDepthReduction) {
  zbendboard b;
  b.caliper = 1.0f;
  // The depth value is taken from one side only: half of caliper 1.0 is 0.5, and 0.5 - 0.2 leaves
  // 0.3 there while the other side keeps 0.5.
  b.depthswitch = 1;
  b.depthvalue = 0.2f;
  zbendfold f108, f109;
  f109.rule = 109;
  zbendprofile a{}, c{};
  radiusbendprofile(b, kPi, &f108, 1.0f, &a);
  radiusbendprofile(b, kPi, &f109, 1.0f, &c);
  // 108: the first side loses the depth; 109: the second.
  EXPECT_NEAR(a.p[0][1], 0.3f, 1e-5f);
  EXPECT_NEAR(a.p[11][1], -0.5f, 1e-5f);
  EXPECT_NEAR(c.p[0][1], 0.5f, 1e-5f);
  EXPECT_NEAR(c.p[11][1], -0.3f, 1e-5f);
  EXPECT_NEAR(a.p[5][0], -kPi / 2, 1e-5f);
}

TEST(BendProfiles, CutEdgeOfAThinBoardUsesTwoTenths) {
  zbendboard thin, floor;
  thin.caliper = 0.1f;
  floor.caliper = 0.2f;
  zbendprofile a{}, c{};
  cutedgeprofile(thin, &a);
  cutedgeprofile(floor, &c);
  for (int i = 0; i < 12; ++i) {
    // Calipers below 0.2 are drawn as 0.2, so both outlines agree at every point. Half of 0.2
    // gives the heights of 0.1 checked below; an unraised 0.1 would give 0.05.
    EXPECT_FLOAT_EQ(a.p[i][0], c.p[i][0]);
    EXPECT_FLOAT_EQ(a.p[i][1], c.p[i][1]);
  }
  EXPECT_NEAR(c.p[5][1], 0.1f, 1e-6f);
  EXPECT_NEAR(c.p[6][1], -0.1f, 1e-6f);
  EXPECT_NEAR(c.n[1][0], 0.8f, 1e-6f);
}

TEST(BendProfiles, CreaseTypeFiveKeepsItsInsideLoss) {
  zbendboard b;
  b.caliper = 0.5f;
  b.insideloss = 0.1f;
  zbendfold shifted, kept;
  kept.creasetype = 5;
  zbendprofile a{}, c{}, plain{};
  creasebendprofile(b, 1.5f, &shifted, 0.5f, &a);
  creasebendprofile(b, 1.5f, &kept, 0.5f, &c);
  // Without a fold no inside loss is applied, which makes this the baseline for the other two.
  creasebendprofile(b, 1.5f, nullptr, 0.5f, &plain);
  EXPECT_FLOAT_EQ(c.p[11][0], plain.p[11][0]);
  EXPECT_NE(a.p[11][0], plain.p[11][0]);
  // The flat board's start never moves.
  EXPECT_FLOAT_EQ(a.p[5][0], plain.p[5][0]);
}

TEST(BendProfiles, PinchedCreaseNormalsAreUnitAndMirror) {
  zbendboard b;
  b.caliper = 0.6f;
  zbendfold f;
  for (float a : {0.3f, 1.0f, 2.0f, 3.0f}) {
    zbendprofile pos{}, neg{};
    pinchedbendprofile(b, a, &f, 0.6f, &pos);
    pinchedbendprofile(b, -a, &f, 0.6f, &neg);
    EXPECT_FLOAT_EQ(pos.p[5][1], 0.3f);
    EXPECT_FLOAT_EQ(pos.p[6][1], -0.3f);
    for (int i = 0; i < 12; ++i) {
      const float l = std::hypot(pos.n[i][0], pos.n[i][1]);
      // A normal may be exactly zero, but any other length must be 1.
      EXPECT_TRUE(l == 0.0f || std::fabs(l - 1.0f) < 1e-4f) << a << " " << i;
      EXPECT_NEAR(neg.p[i][1], -pos.p[11 - i][1], 1e-5f) << a << " " << i;
    }
    // Points 2 and 9 are opposite each other, and neither normal may tilt into the board.
    EXPECT_GE(pos.n[2][1], 0.0f) << a;
    EXPECT_LE(pos.n[9][1], 0.0f) << a;
  }
}

}  // namespace

namespace {

TEST(BendProfiles, SceneFileExportReachesTheFoldLinePointsFurther) {
  zbendboard b;
  b.caliper = 0.5f;
  // A copy of the board, so that the export flag is the only difference between the two profiles.
  zbendboard exporting = b;
  exporting.exporting = true;
  for (float a : {0.8f, 2.0f, kPi, -2.0f}) {
    zbendprofile q{}, x{};
    creasebendprofile(b, a, nullptr, 0.5f, &q);
    creasebendprofile(exporting, a, nullptr, 0.5f, &x);
    // Each end point is paired with its inner neighbour, which gives the direction it is pushed
    // in. The two must not coincide, as the offset is divided by their distance.
    for (const auto& [end, inner] : {std::pair{0, 1}, std::pair{11, 10}}) {
      const float dx = q.p[end][0] - q.p[inner][0], dy = q.p[end][1] - q.p[inner][1];
      const float l = std::hypot(dx, dy);
      // For caliper 0.5 this is 0.05 + 0.005 = 0.055. At the flat angle the side is level, so the
      // whole move is along x.
      const float reach = 0.1f * 0.5f + 0.005f;
      EXPECT_NEAR(x.p[end][0], q.p[end][0] + reach * dx / l, 1e-5f) << a;
      EXPECT_NEAR(x.p[end][1], q.p[end][1] + reach * dy / l, 1e-5f) << a;
    }
    // Only points 0 and 11 may move; the ten between them must match the ordinary profile.
    for (int i = 1; i < 11; ++i) {
      EXPECT_FLOAT_EQ(x.p[i][0], q.p[i][0]) << a << " " << i;
      EXPECT_FLOAT_EQ(x.p[i][1], q.p[i][1]) << a << " " << i;
    }
  }
}

}  // namespace
