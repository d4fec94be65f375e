// Picking folds in the 3D view: the nearest fold, a pick on a face, and the
// window selection with and without similar folds.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "3d/render/basefaceplot.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/foldpick.h"
#include "3d/scene/projection.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

class FoldPick : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    // Four panels side by side, flat: creases at x 100, 200 and 300.
    d_ = tube({100, 100, 100, 100}, 60, kPi);
    window800();
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  }
  void pixel(float x, float y, float* px, float* py) {
    const float p[3] = {x, y, 0};
    float out[2];
    project3dpointflip(&view_->camera, p, 0, out);
    *px = out[0];
    *py = out[1];
  }
  zfold* fold(int n) {
    zfold* f = d_->foldlist;
    for (int k = 1; f != nullptr && k < n; ++k) f = f->masterlink;
    return f;
  }
  int selected() {
    int n = 0;
    for (zselnode3d* g = state()->foldselection; g != nullptr; g = g->next)
      for (zselnode3d* c = g; c != nullptr; c = c->chain) ++n;
    return n;
  }
  zfolddesign* d_ = nullptr;
};

TEST_F(FoldPick, NearestFoldWithinTheTolerance) {
  float x, y;
  pixel(201, 30, &x, &y);
  zfolddesign* design = nullptr;
  EXPECT_EQ(nearestfold(doc_, view_, x, y, 5, 0, false, &design), fold(2));
  EXPECT_EQ(design, d_);
  pixel(150, 30, &x, &y);
  EXPECT_EQ(nearestfold(doc_, view_, x, y, 2, 0, false, &design), nullptr);
  EXPECT_EQ(design, nullptr);
  // Points far outside and tolerances of nothing find nothing.
  EXPECT_EQ(nearestfold(doc_, view_, -1e9f, 1e9f, 5, 0, false, nullptr), nullptr);
  EXPECT_EQ(nearestfold(doc_, view_, std::nanf(""), 0, 5, 0, false, nullptr), nullptr);
  pixel(201, 30, &x, &y);
  EXPECT_EQ(nearestfold(doc_, view_, x, y, -4, 0, false, nullptr), nullptr);
  // An excluded fold is not picked.
  fold(2)->excluded = 1;
  EXPECT_EQ(nearestfold(doc_, view_, x, y, 5, 0, false, nullptr), nullptr);
  fold(2)->excluded = 0;
  // The angle of the nearest fold in degrees.
  float degrees = -1;
  EXPECT_EQ(iGetNearestFoldAngle_impl(nullptr, static_cast<int>(x), static_cast<int>(y), 0, 5, &degrees), 0);
  setcurview(view_);
  EXPECT_EQ(iGetNearestFoldAngle_impl(nullptr, static_cast<int>(x), static_cast<int>(y), 0, 5, &degrees), 1);
  EXPECT_NEAR(degrees, 180, 1e-3);
  setcurview(nullptr);
}

TEST_F(FoldPick, APickOnAFaceTakesItsNearestBoundingFold) {
  float x, y;
  pixel(290, 30, &x, &y);  // inside the third panel, nearer the crease at 300
  EXPECT_NE(selectfoldat(doc_, view_, static_cast<int>(x), static_cast<int>(y), 2, 0), 0);
  ASSERT_EQ(selected(), 1);
  EXPECT_EQ(state()->foldselection->fold, fold(3));
  // Empty space selects nothing.
  EXPECT_EQ(selectfoldat(doc_, view_, 3, 3, 2, 0), 0);
  // The angle of the first selected fold in degrees, its sign as the user
  // sees it.
  fold(3)->angle = 1.0f;
  EXPECT_NEAR(firstcreaseangle(doc_), 57.29578f, 1e-3);
  fold(3)->reversedangle = 1;
  EXPECT_NEAR(firstcreaseangle(doc_), -57.29578f, 1e-3);
  iClearFoldSel_impl(doc_);
  EXPECT_EQ(firstcreaseangle(doc_), 0.0f);
  // Another mode takes every crease of the picked one's class.
  pixel(201, 30, &x, &y);
  EXPECT_NE(selectfoldat(doc_, view_, static_cast<int>(x), static_cast<int>(y), 5, 1), 0);
  EXPECT_EQ(selected(), 3);
  iClearFoldSel_impl(doc_);
}

TEST_F(FoldPick, WindowsSelectCrossedFoldsOrTheirWholeClass) {
  float x1, y1, x2, y2;
  pixel(190, -10, &x1, &y1);
  pixel(210, 70, &x2, &y2);
  EXPECT_NE(selectwindowfolds(doc_, view_, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                              static_cast<int>(y2), false),
            0);
  EXPECT_EQ(selected(), 1);
  iClearFoldSel_impl(doc_);
  // With similar (the window record's flag) the one crease brings every
  // crease of its class.
  zselwindow3d similar;
  similar.flag = 1;
  setcurdoc(doc_);
  setcurview(view_);
  EXPECT_NE(iSelectWindowFold_impl(nullptr, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                                   static_cast<int>(y2), &similar),
            0);
  EXPECT_EQ(selected(), 3);
  iClearFoldSel_impl(doc_);
  // A window over the middle of a panel crosses no fold.
  pixel(140, 20, &x1, &y1);
  pixel(160, 40, &x2, &y2);
  EXPECT_EQ(selectwindowfolds(doc_, view_, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                              static_cast<int>(y2), true),
            0);
  EXPECT_EQ(selected(), 0);
}

// A bent fold is found where its bend line runs (here 20 off the straight
// crease), by a point and by a window; designs a move drags along are not.
TEST_F(FoldPick, BentFoldsByTheirBendLineAndDraggedDesignsSkipped) {
  zfold* f = fold(2);
  f->bend = newbend();
  f->bend->face1 = f->firstface;
  f->bend->face2 = f->secondface;
  f->bend->nstrips = 1;
  makestrippoints(&f->bend->strips[0], 5);
  for (int i = 0; i < 5; ++i) {
    f->bend->strips[0].points[i].x = 180;
    f->bend->strips[0].points[i].y = 15.0f * i;
  }
  float x, y, sx, sy;
  pixel(180, 30, &x, &y);
  pixel(200, 30, &sx, &sy);
  ASSERT_GT(std::hypot(x - sx, y - sy), 8.0f);
  EXPECT_EQ(nearestfold(doc_, view_, x, y, 3, 0, false, nullptr), f);
  EXPECT_EQ(nearestfold(doc_, view_, sx, sy, 3, 0, false, nullptr), nullptr);
  // A window over the bend line alone selects the fold; one over the
  // straight crease alone does not.
  float x1, y1, x2, y2;
  pixel(175, 20, &x1, &y1);
  pixel(185, 40, &x2, &y2);
  EXPECT_NE(selectwindowfolds(doc_, view_, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                              static_cast<int>(y2), false),
            0);
  ASSERT_EQ(selected(), 1);
  EXPECT_EQ(state()->foldselection->fold, f);
  iClearFoldSel_impl(doc_);
  pixel(196, 20, &x1, &y1);
  pixel(204, 40, &x2, &y2);
  EXPECT_EQ(selectwindowfolds(doc_, view_, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                              static_cast<int>(y2), false),
            0);
  // A bend that is not of the fold's first face leaves the straight line.
  f->bend->face1 = f->bend->face2 = nullptr;
  EXPECT_EQ(nearestfold(doc_, view_, sx, sy, 3, 0, false, nullptr), f);
  // While a move drags the design along, its folds are not picked; a drag
  // of another mode leaves them.
  drag3d().doc = doc_;
  drag3d().dragmode = 1;
  d_->moving = 1;
  EXPECT_EQ(nearestfold(doc_, view_, sx, sy, 3, 0, false, nullptr), nullptr);
  drag3d().dragmode = 2;
  EXPECT_EQ(nearestfold(doc_, view_, sx, sy, 3, 0, false, nullptr), f);
  drag3d() = z3ddrag{};
  d_->moving = 0;
}

TEST_F(FoldPick, FoldGroupsByTheirJoint) {
  zfoldjoint joint;
  joint.kind = 4;
  joint.nfolds = 2;
  joint.folds[0] = fold(1);
  joint.folds[1] = fold(3);
  d_->joints = &joint;
  EXPECT_TRUE(samefoldgroup(d_, fold(1), fold(3)));
  EXPECT_FALSE(samefoldgroup(d_, fold(1), fold(2)));
  EXPECT_FALSE(samefoldgroup(d_, fold(2), fold(1)));  // no group of its own
  EXPECT_FALSE(samefoldgroup(d_, nullptr, fold(1)));
  d_->joints = nullptr;
}

TEST_F(FoldPick, FacesUnderPointsAndDesignsToExtendOrIntersect) {
  zcoord3d p{250, 30, 0};
  EXPECT_EQ(ifindface_impl(0, d_, p), d_->facelist->next->next);
  EXPECT_EQ(ifindface_impl(0, nullptr, p), d_->facelist->next->next);
  p.x = 900;
  EXPECT_EQ(ifindface_impl(0, nullptr, p), nullptr);
  p.x = std::nanf("");
  EXPECT_EQ(ifindface_impl(0, nullptr, p), nullptr);
  float x, y;
  pixel(150, 30, &x, &y);
  EXPECT_TRUE(iextend3ddesign_impl(doc_, view_, nullptr, static_cast<int>(x), static_cast<int>(y), 2, 0));
  EXPECT_EQ(d_->extentflag, 1);
  // In a range without force the range is marked.
  d_->extentflag = 0;
  state()->ranges = new zdesignrange{1, 1, 0, nullptr};
  EXPECT_TRUE(iextend3ddesign_impl(doc_, view_, nullptr, static_cast<int>(x), static_cast<int>(y), 2, 0));
  EXPECT_EQ(d_->extentflag, 0);
  EXPECT_EQ(state()->ranges->extentflag, 1);
  delete state()->ranges;
  state()->ranges = nullptr;
  EXPECT_FALSE(iextend3ddesign_impl(doc_, view_, nullptr, 3, 3, 2, 0));
  // Intersecting: nothing under the point gives 0; the design picked has
  // its name handed back.
  setcurview(view_);
  EXPECT_EQ(iIntersect3DDesign_impl(nullptr, 3, 3, 2, 0, 0, 0, nullptr), 0);
  char name[260] = "x";
  iIntersect3DDesign_impl(nullptr, static_cast<int>(x), static_cast<int>(y), 2, 0, 0, 0, name);
  EXPECT_STREQ(name, d_->designname);
  clearmsg();
  setcurview(nullptr);
  // The base-face dialog's list, given by its first design, is searched
  // whole; another design given alone is searched alone.
  zfolddesign* wide = tube({500, 100}, 60, kPi);
  p.x = 450;
  EXPECT_EQ(ifindface_impl(0, d_, p), nullptr);
  setbasefacedialoglist(d_);
  EXPECT_EQ(ifindface_impl(0, d_, p), wide->facelist);
  setbasefacedialoglist(nullptr);
}

}  // namespace
