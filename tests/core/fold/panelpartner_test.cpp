#include "core/fold/panelpartner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foldfixture.h"

namespace {

constexpr double kPi = 3.14159265358979;

TEST(PanelPartner, LineWherePlanesMeet) {
  // The floor z = 1 and the wall x = 2 meet along y at (2, *, 1).
  const float p1[3] = {5, 5, 1}, n1[3] = {0, 0, 1}, p2[3] = {2, -7, 4}, n2[3] = {1, 0, 0};
  float pt[3], dir[3];
  ASSERT_TRUE(planesmeet(p1, n1, p2, n2, pt, dir));
  EXPECT_NEAR(pt[0], 2.0f, 1e-5f);
  EXPECT_NEAR(pt[2], 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(dir[1]), 1.0f, 1e-5f);
  // Nearly parallel planes (sine 0.04) do not meet.
  const float tilt[3] = {0, 0.04f, std::sqrt(1.0f - 0.0016f)};
  EXPECT_FALSE(planesmeet(p1, n1, p2, tilt, pt, dir));
}

// The picked edge runs along x at the origin on a face lying in z = 0 on
// the side y > 0.
const float kP[3] = {0, 0, 0};
const float kN[3] = {0, 0, 1};
const float kAlong[3] = {1, 0, 0};
const float kMid[3] = {0, 0, 0};

TEST(PanelPartner, FacesMeetingAlongTheEdge) {
  struct Case {
    const char* what;
    float hp[3], m[3];
    float reach;
    int kind;
    float d;
  };
  const float s = std::sin(0.1f), c = std::cos(0.1f);
  const Case cases[] = {
      // A wall standing on the edge, offset by 0.5 in y.
      {"upright wall", {0, -0.5f, 3}, {0, 1, 0}, 3.0f, 2, -0.5f},
      {"upright wall out of reach", {0, -5, 3}, {0, 1, 0}, 3.0f, 0, 0},
      // The same plane 0.4 below.
      {"same plane", {7, 7, -0.4f}, {0, 0, 1}, 3.0f, 1, 0.4f},
      {"same plane, facing away", {7, 7, -0.4f}, {0, 0, -1}, 3.0f, 1, -0.4f},
      // Tilted by 0.1 rad: neither parallel nor steep enough.
      {"shallow tilt", {0, 0, 0}, {0, s, c}, 3.0f, 0, 0},
      // A wall across the edge does not share it.
      {"wall across the edge", {0.5f, 0, 0}, {1, 0, 0}, 3.0f, 0, 0},
  };
  for (const Case& k : cases) {
    zpanelpartner out{};
    const bool found = panelpartnerplane(kP, kN, kAlong, kMid, k.hp, k.m, k.reach, 1e10f, &out);
    EXPECT_EQ(found, k.kind != 0) << k.what;
    if (!found) continue;
    EXPECT_EQ(out.kind, k.kind) << k.what;
    EXPECT_NEAR(out.d, k.d, 1e-5f) << k.what;
  }
}

TEST(PanelPartner, LandingPointAndBest) {
  zpanelpartner out{};
  const float hp[3] = {0, -0.5f, 3}, m[3] = {0, 1, 0};
  ASSERT_TRUE(panelpartnerplane(kP, kN, kAlong, kMid, hp, m, 3.0f, 1e10f, &out));
  // Along the in-plane perpendicular to the wall's plane y = -0.5.
  EXPECT_NEAR(out.point[1], -0.5f, 1e-5f);
  EXPECT_NEAR(out.point[2], 0.0f, 1e-5f);
  // A nearer candidate already found wins.
  zpanelpartner keep{};
  EXPECT_FALSE(panelpartnerplane(kP, kN, kAlong, kMid, hp, m, 3.0f, 0.4f, &keep));
  EXPECT_EQ(keep.kind, 0);
}

TEST(PanelPartner, PairingKinds) {
  struct Case {
    int before, side1, side2;
    bool both, noprefit, coplanar;
    int kind, out1, out2;
    bool secondset;
  };
  const Case cases[] = {
      {0, 1, 1, true, false, true, 5, 1, 2, false},    // same plane, sides made opposite
      {0, 1, 2, false, false, true, 5, 1, 2, false},
      {0, 2, 2, true, false, false, 3, 2, 1, false},   // both sides
      {0, 1, 2, false, false, false, 2, 1, 2, false},  // the partner edge works
      {1, 1, 1, false, false, false, 1, 1, 1, false},  // side known before
      {0, 1, 0, false, true, false, 1, 1, 0, false},   // one-sided without pre-fit
      {0, 0, 0, false, false, false, 0, 0, 0, true},   // nothing decides
      {0, 0, 1, true, false, false, 0, 0, 1, true},    // one side unknown: not both
  };
  for (const Case& k : cases) {
    const zpanelpairing r = panelpairing(k.before, k.side1, k.side2, k.both, k.noprefit, k.coplanar);
    EXPECT_EQ(r.kind, k.kind) << k.before << k.side1 << k.side2;
    EXPECT_EQ(r.side1, k.out1) << k.before << k.side1 << k.side2;
    EXPECT_EQ(r.side2, k.out2) << k.before << k.side1 << k.side2;
    EXPECT_EQ(r.secondset, k.secondset) << k.before << k.side1 << k.side2;
  }
}

TEST(PanelPartner, JoinOfTwoFaces) {
  // Perpendiculars at right angles: the join's sine is 1/sqrt 2.
  const float p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0};
  const zpaneljoin r = paneljoin(p1, p2, 2.0f, 4.0f);
  const float k = std::sqrt(0.5f);
  EXPECT_NEAR(r.shift1, 2.0f / k, 1e-4f);
  EXPECT_NEAR(r.shift2, -1.0f / k, 1e-4f);
  EXPECT_NEAR(r.angle, std::atan2(-k, -k), 1e-6);
  // Perpendiculars that coincide never move the edges without bound.
  const zpaneljoin same = paneljoin(p1, p1, 2.0f, 4.0f);
  EXPECT_TRUE(std::isfinite(same.shift1) && std::isfinite(same.shift2));
  EXPECT_EQ(same.shift1, 0.0f);
  EXPECT_EQ(same.shift2, 0.0f);
}

TEST(PanelPartner, AngleFromNormals) {
  const float up[3] = {0, 0, 1}, side[3] = {0, 1, 0}, down[3] = {0, 0, -1};
  EXPECT_NEAR(panelnormalsangle(up, up), kPi, 1e-9);
  EXPECT_NEAR(panelnormalsangle(up, side), kPi / 2, 1e-6);
  EXPECT_NEAR(panelnormalsangle(up, down), 0.0, 1e-9);
  // Normals a rounding past parallel still give a number.
  const float over[3] = {0, 0, 1.0000001f};
  EXPECT_FALSE(std::isnan(panelnormalsangle(up, over)));
}

// The picked edge runs from (0, 0) to (10, 0) of a flat face 10 square in
// the plane z = 0.
class PanelPartnerSearch : public FoldDocTest {
 protected:
  const float mid_[2] = {5, 0};
  const float ends_[2][3] = {{0, 0, 0}, {10, 0, 0}};
  bool search(zfolddesign* d, zfoldface* f) {
    return findpanelpartner(doc_, d, f, mid_, ends_, &found_, &design_, &face_);
  }
  zpanelpartner found_{};
  zfolddesign* design_ = nullptr;
  zfoldface* face_ = nullptr;
};

TEST_F(PanelPartnerSearch, WallStandingOnTheEdge) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 0, 10)});
  d->reals3[1] = 0.5f;
  zfoldface* a = d->facelist;
  zfoldface* wall = a->next;
  // Its y axis goes up from the edge.
  wall->facetransform = {{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0}};
  ASSERT_TRUE(search(d, a));
  EXPECT_EQ(found_.kind, 2);
  EXPECT_EQ(face_, wall);
  EXPECT_EQ(design_, d);
  EXPECT_NEAR(found_.d, 0.0f, 1e-5f);
  // A face far above the others meets nothing.
  zfolddesign* lone = design({foldtest::square(0, 0, 10)});
  lone->facelist->facetransform.m[11] = 50.0f;
  EXPECT_FALSE(search(lone, lone->facelist));
  EXPECT_EQ(face_, nullptr);
}

TEST_F(PanelPartnerSearch, FaceOfAnotherDesignInThePlane) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  // Beside the edge, and far off in the same plane.
  zfolddesign* beside = design({foldtest::square(0, -10, 10)});
  ASSERT_TRUE(search(d, d->facelist));
  EXPECT_EQ(found_.kind, 1);
  EXPECT_EQ(design_, beside);
  beside->facelist->facetransform.m[10] = -30.0f;
  EXPECT_FALSE(search(d, d->facelist));
  // Lying 1 below the plane is still within the reach; 3 below is not.
  beside->facelist->facetransform.m[10] = 0.0f;
  beside->facelist->facetransform.m[11] = -1.0f;
  ASSERT_TRUE(search(d, d->facelist));
  EXPECT_NEAR(std::fabs(found_.d), 1.0f, 1e-5f);
  beside->facelist->facetransform.m[11] = -3.0f;
  EXPECT_FALSE(search(d, d->facelist));
  // A zero-length edge searches nothing.
  const float same[2][3] = {{0, 0, 0}, {0, 0, 0}};
  EXPECT_FALSE(findpanelpartner(doc_, d, d->facelist, mid_, same, &found_, &design_, &face_));
}

}  // namespace
