// The 3D services the fold model calls: view defaults, board pictures,
// interval lists and the squaring of near-axis rotations.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "3d/render/foldmodelservices.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"

namespace {

using FoldModelServices = RenderDocTest;

TEST_F(FoldModelServices, ViewDefaultsOverwriteAndEmptyPicturesLoadNothing) {
  setrealvarbyname(doc_, "FOLD.VANGLE", 77);
  setfoldviewdefaults(doc_);
  const char* names[4] = {"FOLD.LANGLE", "FOLD.LELEV", "FOLD.VANGLE", "FOLD.VELEV"};
  const float want[4] = {-10, 55, 30, 30};
  for (int i = 0; i < 4; ++i) {
    float v = 0;
    getrealvarbyname(doc_, names[i], &v);
    EXPECT_EQ(v, want[i]) << names[i];
  }
  definevarbyname(doc_, "BRD.");
  for (const char* n : {"BRD.OIMG$", "BRD.IIMG$", "BRD.EIMG$"}) settextvarbyname(doc_, n, "");
  EXPECT_EQ(loadboardpictures(doc_, doc_, carton()), 1);
  EXPECT_TRUE(msgok());
}

TEST(IntervalLists, MergeInsertAndFullLists) {
  float list[kMaxIntervals][2];
  int n = 0;
  insertinterval(5, 6, list, &n);
  insertinterval(1, 2, list, &n);
  insertinterval(10, 12, list, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(list[0][0], 1);
  EXPECT_EQ(list[1][0], 5);
  // One interval overlapping two merges them into one.
  insertinterval(1.5f, 5.5f, list, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(list[0][0], 1);
  EXPECT_EQ(list[0][1], 6);
  float gs = 0, ge = 0;
  largestgap(list, n, &gs, &ge);
  EXPECT_EQ(gs, 6);
  EXPECT_EQ(ge, 10);

  n = 0;
  for (int i = 0; i < kMaxIntervals; ++i) insertinterval(i * 10.0f, i * 10.0f + 1, list, &n);
  ASSERT_EQ(n, kMaxIntervals);
  insertinterval(500, 501, list, &n);
  EXPECT_EQ(n, kMaxIntervals);
  EXPECT_EQ(list[kMaxIntervals - 1][0], 190);
  insertinterval(0.5f, 10.5f, list, &n);
  EXPECT_EQ(n, kMaxIntervals - 1);
  EXPECT_EQ(list[0][1], 11);
}

TEST(SquareRotation, ThreeDegreesSnapFourDoNot) {
  for (float degrees : {3.0f, 4.0f}) {
    const float a = degrees * 0.01745329f;
    zmatrix3d m = kIdentity3d;
    m.m[0] = std::cos(a);
    m.m[1] = std::sin(a);
    m.m[3] = -std::sin(a);
    m.m[4] = std::cos(a);
    m.m[9] = 5;
    zmatrix3d q{};
    const int r = squarerotation(m, &q);
    EXPECT_EQ(r, degrees < 3.5f ? 1 : 0) << degrees;
    if (r == 1) {
      // The turn brings the matrix onto the axes.
      EXPECT_NEAR(q.m[0], std::cos(a), 1e-6);
      EXPECT_NEAR(q.m[1], -std::sin(a), 1e-6);
      EXPECT_EQ(q.m[9], 0.0f);
    }
  }
  EXPECT_EQ(brightestchannel(0x102030u), 0x30);
}

}  // namespace
