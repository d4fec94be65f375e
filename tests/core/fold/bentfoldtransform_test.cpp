// Fold transforms across faces that bend: from the faces' fold-transform
// tables, or from the fold's frame on the bent surface.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/bendpose.h"
#include "core/fold/facebends.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/rangefault.h"
#include "core/geom/primitives.h"
#include "foldfixture.h"

namespace {

class BentFoldTransform : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    a_ = d_->facelist;
    b_ = a_->next;
    f_ = fold(d_, a_, b_, 10, 0, 10, 10, 1.5707963f);
    f_->end[0] = 10;
    f_->end[1] = 10;
    zlineitem* l = newlinexy(10, 0, 10, 10);
    l->typecode = 2;
    f_->items = l;
    // The first face turned and moved, so that the frames are composed
    // the right way round.
    zmatrix3d& t = a_->facetransform;
    t = kIdentity3d;
    t.m[0] = 0, t.m[1] = 1, t.m[3] = -1, t.m[4] = 0;
    t.m[9] = 3, t.m[10] = 4, t.m[11] = 5;
    calcft(doc_, d_, f_, false);
    plain_ = b_->facetransform;
  }
  void TearDown() override {
    for (zfoldface* f = d_->facelist; f != nullptr; f = f->next) freefacebend(f);
    idelitemlist_impl(&f_->items);
    FoldDocTest::TearDown();
  }
  void expectplain() {
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(b_->facetransform.m[k], plain_.m[k], 1e-5f) << k;
  }
  zfolddesign* d_ = nullptr;
  zfoldface *a_ = nullptr, *b_ = nullptr;
  zfold* f_ = nullptr;
  zmatrix3d plain_{};
};

TEST_F(BentFoldTransform, FlatFramesGiveThePlainFold) {
  // Faces with fold domains whose surfaces are flat at the fold: each case
  // of one, the other or both faces bent agrees with the plain fold.
  for (int which : {1, 2, 3}) {
    if (which & 1) a_->facebend = newfacebend();
    if (which & 2) b_->facebend = newfacebend();
    b_->facetransform = kIdentity3d;
    calcft(doc_, d_, f_, false);
    expectplain();
    freefacebend(a_);
    freefacebend(b_);
  }
  // A curved fold between two bent faces reads both tables, whose frames
  // carry the bend's pose: identity frames put the second face where the
  // first is.
  a_->facebend = newfacebend();
  b_->facebend = newfacebend();
  f_->shape = 2;
  appendtableentry(a_, f_, kIdentity3d);
  appendtableentry(b_, f_, kIdentity3d);
  b_->facetransform = kIdentity3d;
  calcft(doc_, d_, f_, false);
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(b_->facetransform.m[k], a_->facetransform.m[k], 1e-5f) << k;
  // The second face's frame is taken out: a frame 1 along x puts its flat
  // point (1, 0) where the first face has (0, 0).
  b_->facebend->transforms[0].m[9] = 1;
  calcft(doc_, d_, f_, false);
  const zpt3 p = xformflatpt(1, 0, b_->facetransform);
  EXPECT_NEAR(p.x, 3.0f, 1e-5f);
  EXPECT_NEAR(p.y, 4.0f, 1e-5f);
  EXPECT_NEAR(p.z, 5.0f, 1e-5f);
  // The fold keeps the first face's frame of it as its own.
  a_->facebend->transforms[0].m[10] = 2;
  calcft(doc_, d_, f_, false);
  EXPECT_NEAR(f_->frame.m[9], 3.0f - 2.0f, 1e-5f);
}

TEST_F(BentFoldTransform, ACurvedFoldMissingFromATableIsTheLimitFault) {
  a_->facebend = newfacebend();
  b_->facebend = newfacebend();
  f_->shape = 2;
  appendtableentry(a_, f_, kIdentity3d);
  EXPECT_THROW(calcft(doc_, d_, f_, false), zrangefault);
}

}  // namespace
