// Frames of faces at points and placements relative to a label's face.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/faceframe.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"

namespace {

zmatrix3d quarterturn() {
  // x goes to y, y to -x, about z; moved by (5, 7, 1).
  return zmatrix3d{{0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 7, 1}};
}

void expectmatrix(const zmatrix3d& a, const zmatrix3d& b) {
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(a.m[k], b.m[k], 1e-5f) << k;
}

TEST(FaceFrame, AFlatFaceIsItsPlacementWhateverThePoint) {
  zfoldface face;
  zmatrix3d out{};
  facexformat(nullptr, &face, {12, -3}, &out);
  expectmatrix(out, kIdentity3d);
  face.facetransform = quarterturn();
  facexformat(nullptr, &face, {0, 0}, &out);
  expectmatrix(out, quarterturn());
}

TEST(FaceFrame, PlacingAtTheFaceUndoesItsPlacement) {
  zfoldface face;
  zfoldmate label;
  label.face = &face;
  label.point[0] = 3;
  label.point[1] = 4;
  zfolddesign b;
  b.transform = quarterturn();
  zmatrix3d out{};
  // Identity face: b's placement unchanged.
  placeatface(nullptr, &b, &label, &out);
  expectmatrix(out, quarterturn());
  // The face placed as b is: the identity.
  face.facetransform = quarterturn();
  placeatface(nullptr, &b, &label, &out);
  expectmatrix(out, kIdentity3d);
  // Composition: A then B carries a point through both.
  const zmatrix3d ab = multmatrix3d(quarterturn(), quarterturn());
  // x -> y -> -x; translation (5,7,1) x R + (5,7,1) = (-7,5,1) + (5,7,1).
  EXPECT_NEAR(ab.m[0], -1.0f, 1e-6f);
  EXPECT_NEAR(ab.m[9], -2.0f, 1e-6f);
  EXPECT_NEAR(ab.m[10], 12.0f, 1e-6f);
  EXPECT_NEAR(ab.m[11], 2.0f, 1e-6f);
}

}  // namespace
