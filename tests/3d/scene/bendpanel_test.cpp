// Picks of the 3D view that set bends, fold to meet, the pick-up point and
// the alignment edge: a flat two-panel sheet seen from the fitted camera,
// its second panel carrying three bend zones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../renderfixture.h"
#include "3d/scene/bends.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/foldtomeet.h"
#include "3d/scene/projection.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/measure3d.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

class PanelPicks : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    d_ = tube({100, 100}, 50, kPi);
    a_ = d_->facelist;
    b_ = a_->next;
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
    setcurdoc(doc_);
    setcurview(view_);
  }
  void TearDown() override {
    setcurview(nullptr);
    RenderDocTest::TearDown();
  }
  // The second panel bends in three zones across it: up to 10, up to 30
  // and on to its height of 40... measured up the panel from its foot.
  void bendpanel() {
    zfacebend* t = newfacebend();
    t->origin[0] = 100;
    t->origin[1] = 0;
    t->across[0] = 0;
    t->across[1] = -1;
    t->width = 40;
    b_->facebend = t;
    b_->bendshaped = 1;
    b_->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
    b_->bendrecord[0] = 10;
    b_->bendrecord[1] = 30;
    b_->bendrecord[2] = b_->bendrecord[3] = b_->bendrecord[4] = kPi;
  }
  void pixel(float x, float y, float z, int* px, int* py) {
    const float p[3] = {x, y, z};
    float w[2];
    project3dpointflip(&view_->camera, p, 0, w);
    *px = static_cast<int>(std::lround(w[0]));
    *py = static_cast<int>(std::lround(w[1]));
  }
  static bool near3(const float* p, float x, float y, float z) {
    return std::fabs(p[0] - x) < 1e-3f && std::fabs(p[1] - y) < 1e-3f && std::fabs(p[2] - z) < 1e-3f;
  }
  static bool messageblank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }
  zfolddesign* d_ = nullptr;
  zfoldface* a_ = nullptr;
  zfoldface* b_ = nullptr;
};

TEST_F(PanelPicks, BendZonesOfAPanelByDistanceAndLength) {
  bendpanel();
  struct {
    float y;
    int mask;
  } cases[] = {{5, 1}, {10, 1}, {20, 2}, {35, 4}};
  for (const auto& c : cases) {
    const float flat[2] = {150, c.y};
    EXPECT_FLOAT_EQ(panelbenddistance(b_, flat), c.y);
    EXPECT_EQ(bendatdistance(b_->bendrecord, panelbenddistance(b_, flat)), c.mask) << c.y;
  }
  EXPECT_FLOAT_EQ(bendzonelength(b_, 0), 10);
  EXPECT_FLOAT_EQ(bendzonelength(b_, 1), 20);
  EXPECT_FLOAT_EQ(bendzonelength(b_, 2), 10);
  // Without a second limit the second zone runs to the far side and there
  // is no third; without limits the first zone is the whole panel.
  b_->bendrecord[1] = 0;
  EXPECT_FLOAT_EQ(bendzonelength(b_, 1), 30);
  EXPECT_FLOAT_EQ(bendzonelength(b_, 2), 0);
  b_->bendrecord[0] = 0;
  EXPECT_FLOAT_EQ(bendzonelength(b_, 0), 40);
  EXPECT_FLOAT_EQ(bendzonelength(b_, 1), 0);
  // A face that is no bent panel has bends of no length.
  EXPECT_FLOAT_EQ(bendzonelength(a_, 0), 0);
}

TEST_F(PanelPicks, PickingABendTogglesItAndOnlyOnBentPanels) {
  bendpanel();
  int x, y;
  pixel(150, 20, 0, &x, &y);  // the second zone
  EXPECT_EQ(iSelectBendPanel_impl(doc_, view_, nullptr, x, y, 4), 1);
  ASSERT_EQ(state()->bendselection.size(), 1u);
  EXPECT_EQ(state()->bendselection[0].face, b_);
  EXPECT_EQ(state()->bendselection[0].mask, 2);
  EXPECT_EQ(state()->selshown, 1);
  pixel(150, 35, 0, &x, &y);  // the third zone joins the same entry
  EXPECT_EQ(iSelectBendPanel_impl(doc_, view_, nullptr, x, y, 4), 1);
  EXPECT_EQ(state()->bendselection[0].mask, 6);
  // The same bend twice leaves it; the last bend out takes the entry.
  EXPECT_EQ(iSelectBendPanel_impl(doc_, view_, nullptr, x, y, 4), 1);
  pixel(150, 20, 0, &x, &y);
  EXPECT_EQ(iSelectBendPanel_impl(doc_, view_, nullptr, x, y, 4), 0);
  EXPECT_TRUE(state()->bendselection.empty());
  // A flat panel, empty space, a point above the window: nothing changes.
  pixel(50, 25, 0, &x, &y);
  EXPECT_EQ(iSelectBendPanel_impl(doc_, view_, nullptr, x, y, 4), 0);
  EXPECT_EQ(iSelectBendPanel_impl(doc_, view_, nullptr, 2, 2, 4), 0);
  pixel(150, 20, 0, &x, &y);
  EXPECT_EQ(iSelectBendPanel_impl(doc_, view_, nullptr, x, -y, 4), 0);
  EXPECT_TRUE(state()->bendselection.empty());
  EXPECT_TRUE(messageblank());
}

TEST_F(PanelPicks, RadiiGiveTheSelectedBendsTheirAnglesWithUndo) {
  bendpanel();
  togglebendselection(state(), d_, b_, 2);
  // Radius 20 on the 20 long second zone: one radian of turn.
  iSetBendRadius_impl(doc_, nullptr, 20);
  EXPECT_NEAR(b_->bendrecord[3], kPi - 1, 1e-5f);
  EXPECT_FLOAT_EQ(b_->bendrecord[2], kPi);  // not selected: kept
  EXPECT_FLOAT_EQ(b_->bendrecord[4], kPi);
  EXPECT_EQ(undorecords3d(doc_), 1);
  // The same radius again changes nothing and makes no step.
  iSetBendRadius_impl(doc_, nullptr, 20);
  EXPECT_EQ(undorecords3d(doc_), 1);
  // Undo puts the flat bend back; redo bends it again.
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_FLOAT_EQ(b_->bendrecord[3], kPi);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_NEAR(b_->bendrecord[3], kPi - 1, 1e-5f);
  // Radius 0 sets it flat.
  iSetBendRadius_impl(doc_, nullptr, 0);
  EXPECT_FLOAT_EQ(b_->bendrecord[3], kPi);
  // A bend of no length: a panel without its zones, any radius.
  togglebendselection(state(), d_, b_, 2);
  togglebendselection(state(), d_, a_, 1);
  iSetBendRadius_impl(doc_, nullptr, 15);
  ASSERT_NE(a_->bendrecord, nullptr);
  EXPECT_FLOAT_EQ(a_->bendrecord[2], 3.124139f);
  EXPECT_FLOAT_EQ(a_->bendrecord[3], kPi);
  EXPECT_TRUE(messageblank());
}

TEST_F(PanelPicks, BendAnglesMakeAStepOnlyWhenTheyChange) {
  bendpanel();
  togglebendselection(state(), d_, b_, 1);
  state()->shadowgrid = new zshadowgrid;
  EXPECT_EQ(iSetBendAngle_impl(doc_, nullptr, 1, 180), 0);  // already flat
  EXPECT_EQ(undorecords3d(doc_), 0);
  EXPECT_NE(state()->shadowgrid, nullptr);
  // Mode 2 drops the shadow even when nothing moves.
  EXPECT_EQ(iSetBendAngle_impl(doc_, nullptr, 2, 180), 0);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  EXPECT_EQ(iSetBendAngle_impl(doc_, nullptr, 1, 90), 1);
  EXPECT_NEAR(b_->bendrecord[2], kPi / 2, 1e-5f);
  EXPECT_EQ(undorecords3d(doc_), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_FLOAT_EQ(b_->bendrecord[2], kPi);
}

TEST_F(PanelPicks, AMouseActionIsOneUndoStep) {
  bendpanel();
  togglebendselection(state(), d_, b_, 1);
  zbendrec marker;
  // A drag through three angles: one step, which takes back to before it.
  beginbendaction(&marker);
  for (float a : {170.0f, 120.0f, 90.0f}) EXPECT_EQ(iSetBendAngle_impl(doc_, &marker, 1, a), 1);
  iSetBendRadius_impl(doc_, &marker, 20);
  endbendaction(&marker);
  EXPECT_EQ(undorecords3d(doc_), 1);
  // Outside an action every change is a step, marker or none.
  EXPECT_EQ(iSetBendAngle_impl(doc_, &marker, 1, 60), 1);
  EXPECT_EQ(iSetBendAngle_impl(doc_, &marker, 1, 50), 1);
  EXPECT_EQ(iSetBendAngle_impl(doc_, nullptr, 1, 40), 1);
  EXPECT_EQ(undorecords3d(doc_), 4);
  // The next action makes a step of its own, and only when a bend moves.
  beginbendaction(&marker);
  EXPECT_EQ(iSetBendAngle_impl(doc_, &marker, 1, 40), 0);
  EXPECT_EQ(iSetBendAngle_impl(doc_, &marker, 1, 30), 1);
  EXPECT_EQ(iSetBendAngle_impl(doc_, &marker, 1, 20), 1);
  endbendaction(&marker);
  EXPECT_EQ(undorecords3d(doc_), 5);
  for (int k = 0; k < 4; ++k) ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_FLOAT_EQ(b_->bendrecord[2], kPi);
}

TEST_F(PanelPicks, FoldToMeetTakesItsPicksInTurn) {
  zmeetpicks& m = state()->meetpicks;
  // Mode 0 only notes the input.
  EXPECT_EQ(iSetFoldToMeet_impl(0, 3, 0, 0, 4), 0);
  EXPECT_EQ(m.lastpick, 3);
  EXPECT_EQ(m.mode, 0);
  int x, y;
  // The moving edge: the second panel's far side.
  pixel(200, 25, 0, &x, &y);
  EXPECT_EQ(iSetFoldToMeet_impl(1, 1, x, y, 4), 1);
  EXPECT_EQ(m.designs[0], d_);
  EXPECT_EQ(m.faces[0], b_);
  EXPECT_FLOAT_EQ(m.moving[0][0], 200);
  EXPECT_FLOAT_EQ(m.moving[1][0], 200);
  EXPECT_FLOAT_EQ(std::fabs(m.moving[1][1] - m.moving[0][1]), 50);
  EXPECT_EQ(state()->ftmmode, 1);
  // The fold.
  pixel(100, 25, 0, &x, &y);
  EXPECT_EQ(iSetFoldToMeet_impl(1, 2, x, y, 4), 1);
  EXPECT_EQ(m.fold1, d_->foldlist);
  EXPECT_EQ(m.designs[1], d_);
  EXPECT_FLOAT_EQ(m.axis1[0][0], 100);
  // The target: the first panel's far side.
  pixel(0, 25, 0, &x, &y);
  EXPECT_EQ(iSetFoldToMeet_impl(1, 3, x, y, 4), 1);
  EXPECT_EQ(m.designs[2], d_);
  EXPECT_EQ(m.faces[2], a_);
  EXPECT_FLOAT_EQ(m.target[0][0], 0);
  EXPECT_EQ(m.lastpick, 3);
  // Folded flat onto the first panel: the far sides meet.
  ASSERT_EQ(foldtomeet3d(doc_), 0);
  EXPECT_NEAR(std::fabs(d_->foldlist->angle), 0.0f, 1e-3f);
  // Nothing under the cursor: no edge is -1, no fold -2; the picks stay.
  EXPECT_EQ(iSetFoldToMeet_impl(1, 1, 3, 3, 4), -1);
  EXPECT_EQ(iSetFoldToMeet_impl(1, 2, 3, 3, 4), -2);
  EXPECT_EQ(iSetFoldToMeet_impl(2, 3, 3, 3, 4), -2);
  EXPECT_EQ(m.lastpick, 3);
  EXPECT_EQ(m.faces[0], b_);
  EXPECT_EQ(iSetFoldToMeet_impl(1, 9, x, y, 4), -1);
  EXPECT_TRUE(messageblank());
}

TEST_F(PanelPicks, PickUpPointAndAlignmentEdge) {
  int x, y;
  pixel(200, 50, 0, &x, &y);
  EXPECT_EQ(iset3dpickup_impl(nullptr, x + 1, y, 5), 1);
  EXPECT_TRUE(near3(state()->pickuppt, 200, 50, 0));
  EXPECT_TRUE(near3(state()->pickpt, 200, 50, 0));
  EXPECT_EQ(iset3dpickup_impl(nullptr, 3, 3, 5), 0);
  EXPECT_TRUE(near3(state()->pickuppt, 200, 50, 0));
  // The foot of the second panel: the edge as picked, not made unit.
  pixel(150, 0, 0, &x, &y);
  ASSERT_EQ(iset3dalignvec_impl(nullptr, x, y, 5), 1);
  const float* v = drag3d().alignref;
  EXPECT_NEAR(std::fabs(v[0]), 100, 1e-3f);
  EXPECT_NEAR(v[1], 0, 1e-3f);
  EXPECT_NEAR(v[2], 0, 1e-3f);
  EXPECT_EQ(iset3dalignvec_impl(nullptr, 3, 3, 5), 0);
  EXPECT_EQ(iset3dalignvec_impl(nullptr, x, y, std::nanf("")), 0);
  drag3d().alignref[0] = 1;
  drag3d().alignref[1] = drag3d().alignref[2] = 0;
  EXPECT_TRUE(messageblank());
}

}  // namespace
