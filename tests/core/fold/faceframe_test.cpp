// Frames of faces at points and placements relative to a label's face.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/bendpose.h"
#include "core/fold/faceframe.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/linkrecords.h"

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
  // Identity face: b's placement unchanged.
  placeatface(nullptr, &b, &label);
  expectmatrix(label.placement, quarterturn());
  // The face placed as b is: the identity.
  face.facetransform = quarterturn();
  placeatface(nullptr, &b, &label);
  expectmatrix(label.placement, kIdentity3d);
  // Composition: A then B carries a point through both.
  const zmatrix3d ab = multmatrix3d(quarterturn(), quarterturn());
  // x -> y -> -x; translation (5,7,1) x R + (5,7,1) = (-7,5,1) + (5,7,1).
  EXPECT_NEAR(ab.m[0], -1.0f, 1e-6f);
  EXPECT_NEAR(ab.m[9], -2.0f, 1e-6f);
  EXPECT_NEAR(ab.m[10], 12.0f, 1e-6f);
  EXPECT_NEAR(ab.m[11], 2.0f, 1e-6f);
}

TEST(FaceFrame, ADesignMovesByItsPlacementOrByEveryFaceAndFold) {
  zfoldface a, b;
  a.next = &b;
  b.facetransform = quarterturn();
  zfold f;
  zfolddesign d;
  d.facelist = &a;
  d.foldlist = &f;
  transformdesign3d(quarterturn(), &d);
  expectmatrix(a.facetransform, quarterturn());
  expectmatrix(b.facetransform, multmatrix3d(quarterturn(), quarterturn()));
  expectmatrix(f.frame, quarterturn());
  expectmatrix(d.transform, kIdentity3d);
  // A slightly skewed frame comes back with orthonormal axes.
  zmatrix3d skew = kIdentity3d;
  skew.m[1] = 0.01f;
  transformdesign3d(skew, &d);
  const zmatrix3d& t = a.facetransform;
  for (int i = 0; i < 3; ++i) {
    const zpt3 r{t.m[3 * i], t.m[3 * i + 1], t.m[3 * i + 2]};
    EXPECT_NEAR(vec3::dot(r, r), 1.0f, 1e-5f) << i;
    const int k = (i + 1) % 3;
    EXPECT_NEAR(vec3::dot(r, zpt3{t.m[3 * k], t.m[3 * k + 1], t.m[3 * k + 2]}), 0.0f, 1e-5f) << i;
  }
  d.facelist = nullptr;
  d.foldlist = nullptr;
}

TEST(FaceFrame, APartnerDesignLiesOnTheLinkedFaceByItsFlatPlacement) {
  // The link's face is turned and moved; the partner's face placed anywhere.
  // Every point of the partner's face ends where its 2D placement puts it on
  // the link's face, the mean caliper above it (below on side 2).
  zfoldface own, theirs;
  own.facetransform = quarterturn();
  theirs.facetransform = zmatrix3d{{1, 0, 0, 0, 0, 1, 0, -1, 0, 40, 2, 9}};
  zfolddesign a, b;
  a.reals3[1] = 0.5f;
  b.reals3[1] = 0.3f;
  a.facelist = &own;
  b.facelist = &theirs;
  zlinkentry link, partner;
  link.face = &own;
  link.design = &a;
  link.anchor[0] = 6, link.anchor[1] = -2;
  link.partner = &partner;
  partner.face = &theirs;
  partner.design = &b;
  partner.anchor[0] = 3, partner.anchor[1] = 4;
  partner.placement = ztransform_tag{5, 1, 0, 1, -1, 0};  // turned a quarter, moved by (5, 1)
  const float half = a.caliper() / 2 + b.caliper() / 2;
  for (const int side : {1, 2}) {
    theirs.facetransform = zmatrix3d{{1, 0, 0, 0, 0, 1, 0, -1, 0, 40, 2, 9}};
    link.side = static_cast<int16_t>(side);
    placelinkeddesign(&link);
    for (const zpt3 q : {zpt3{3, 4, 0}, zpt3{-7, 11, 0}}) {
      const zpt3 got = xformpt3d(q, theirs.facetransform);
      const zpt3 flat{partner.placement.m11 * q.x + partner.placement.m12 * q.y + partner.placement.tx,
                      partner.placement.m21 * q.x + partner.placement.m22 * q.y + partner.placement.ty,
                      side == 2 ? -half : half};
      const zpt3 want = xformpt3d(flat, own.facetransform);
      EXPECT_NEAR(got.x, want.x, 1e-4f) << side;
      EXPECT_NEAR(got.y, want.y, 1e-4f) << side;
      EXPECT_NEAR(got.z, want.z, 1e-4f) << side;
    }
  }
  // While placement is suppressed nothing moves.
  const zmatrix3d before = theirs.facetransform;
  own.facetransform = kIdentity3d;
  suppressplacement = true;
  placelinkeddesign(&link);
  suppressplacement = false;
  expectmatrix(theirs.facetransform, before);
  a.facelist = b.facelist = nullptr;
}

TEST(FaceFrame, AJointSharingAFoldPassesItsAngleOnAndMarksTheOthers) {
  zfold f, g, h, k;
  f.angle = 1.25f;
  zfoldjoint shared, bend;
  shared.kind = 3;
  shared.nfolds = 2;
  shared.folds[0] = &g;
  shared.folds[1] = &f;
  bend.kind = 5;
  bend.nfolds = 2;
  bend.folds[0] = &f;
  bend.folds[1] = &h;
  shared.next = &bend;
  zfolddesign d;
  d.joints = &shared;
  spreadjointangle(&d, &f);
  EXPECT_FLOAT_EQ(g.angle, 1.25f);
  EXPECT_EQ(g.selmark, 1);
  EXPECT_EQ(g.linkedangle, 1);  // its angle came from a linked fold
  EXPECT_EQ(f.linkedangle, 0);
  // Other joint kinds, and folds of no joint, keep theirs.
  EXPECT_NE(h.angle, 1.25f);
  EXPECT_EQ(h.selmark, 0);
  spreadjointangle(&d, &k);
  EXPECT_FLOAT_EQ(g.angle, 1.25f);
  EXPECT_EQ(f.selmark, 0);
  d.joints = nullptr;
}

}  // namespace
