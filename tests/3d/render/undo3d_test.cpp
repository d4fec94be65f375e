// The 3D undo list: opening and bounding steps, undo and redo of fold
// values, poses and design sets.
#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "3d/render/boundingbox.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/undo3d.h"
#include "core/lang/message.h"

namespace {

// The tests drive one undo cycle: push3dundo opens a step, the record calls or takeallposes fill
// it with the state before the change, the scene is changed, and trim3dundo closes the step. After
// that apply3dundo(0) undoes and apply3dundo(1) redoes, returning 1 when a step was applied. The
// two helpers walk the linked lists, so an empty list counts as 0.
class Undo3d : public RenderDocTest {
 protected:
  int count(const z3dundostep* s) {
    int n = 0;
    for (; s != nullptr; s = s->next) ++n;
    return n;
  }
  int designs() {
    int n = 0;
    for (const zfolddesign* d = state()->designlist; d != nullptr; d = d->next) ++n;
    return n;
  }
};

TEST_F(Undo3d, HeavyStepsAreBoundedAndLightOnesKept) {
  zfolddesign* d = carton();
  for (int i = 0; i < 100; ++i) {
    ASSERT_NE(push3dundo(state(), 1), nullptr);
    takeallposes(doc_);
    trim3dundo(doc_);
  }
  EXPECT_EQ(count(state()->undohead), 100);
  // Clears the hundred pose steps, so the next count covers only steps that hold a design.
  free3dundosteps(state());
  // One step more than the bound: the eleventh pushes one out and ten stay.
  for (int i = 0; i < 11; ++i) {
    z3dundostep* u = push3dundo(state(), 1);
    ASSERT_NE(u, nullptr);
    recordaddeddesign(u, d);
    trim3dundo(doc_);
  }
  EXPECT_EQ(count(state()->undohead), 10);
  EXPECT_EQ(state()->undoopen, 0);
}

TEST_F(Undo3d, ASecondPushWhileOpenGivesNoneAndTakesNoMorePoses) {
  zfolddesign* d = carton();
  z3dundostep* u = push3dundo(state(), 1);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(push3dundo(state(), 1), nullptr);
  // Not a count of pushes: two of them leave 3, and a single drop brings it back to 0.
  EXPECT_EQ(state()->undoopen, 3);
  EXPECT_EQ(getopenundo(doc_), u);
  takeallposes(doc_);
  EXPECT_TRUE(u->poses.empty());
  // Poses are no longer taken, but a record made directly on the open step still lands in it.
  recordaddeddesign(getopenundo(doc_), d);
  EXPECT_EQ(u->added.size(), 1u);
  dropopenundo(doc_);
  EXPECT_EQ(state()->undohead, nullptr);
  EXPECT_EQ(state()->undoopen, 0);
  dropopenundo(doc_);  // nothing open: nothing happens
}

TEST_F(Undo3d, UndoAndRedoOfAFoldAngle) {
  zfolddesign* d = carton();
  zfold* f = d->foldlist;
  const float before = f->angle;
  z3dundostep* u = push3dundo(state(), 1);
  // Must come before the new angle is set, since the step keeps the value the fold has now.
  recordfold(u, d, f);
  f->angle = 0.5f;
  trim3dundo(doc_);
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_FLOAT_EQ(f->angle, before);
  // The same step object moves between the lists and swaps values with the fold: after the undo it
  // holds 0.5 and the fold the old angle, after the redo the other way round.
  ASSERT_EQ(state()->redohead, u);
  EXPECT_FLOAT_EQ(u->angles[0].angle, 0.5f);
  EXPECT_EQ(apply3dundo(1), 1);
  EXPECT_FLOAT_EQ(f->angle, 0.5f);
  EXPECT_FLOAT_EQ(u->angles[0].angle, before);
  // The redo list is empty by now, so nothing is applied and the result is 0.
  EXPECT_EQ(apply3dundo(1), 0);

  // Opening a step after an undo empties the redo list.
  EXPECT_EQ(apply3dundo(0), 1);
  ASSERT_NE(state()->redohead, nullptr);
  push3dundo(state(), 1);
  EXPECT_EQ(state()->redohead, nullptr);
  trim3dundo(doc_);
  EXPECT_TRUE(msgok());
}

TEST_F(Undo3d, PosesGoBackAndForth) {
  zfolddesign* d = carton();
  // A copy, not a reference, so it keeps the pose from before the shift. A design without a base
  // face is measured by its first face.
  const zmatrix3d start = d->basefacep != nullptr ? d->basefacep->facetransform : d->facelist->facetransform;
  push3dundo(state(), 1);
  takeallposes(doc_);
  shiftdesign(doc_, d, 10, 0, 0);
  trim3dundo(doc_);
  const zfoldface* base = d->basefacep != nullptr ? d->basefacep : d->facelist;
  // Element 9 holds the x translation, so a shift of 10 in x shows up here.
  const float moved = base->facetransform.m[9];
  EXPECT_NEAR(moved, start.m[9] + 10, 1e-4);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_NEAR(base->facetransform.m[9], start.m[9], 1e-3);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_NEAR(base->facetransform.m[9], moved, 1e-3);
}

// A step that moved every design alike takes the bounding box and the
// dimensions back and forth with it; one that moved a single design of
// two leaves them where they are.
TEST_F(Undo3d, ACommonMoveCarriesTheBoxAndDimensions) {
  zfolddesign* a = carton();
  zfolddesign* b = carton();
  ASSERT_EQ(iRecomputeBoundingBox_impl(doc_), 1);
  auto* dim = new z3ddim;
  state()->dims3d.push_back(dim);
  const float x0 = state()->bbox[0];
  push3dundo(state(), 1);
  takeallposes(doc_);
  shiftdesign(doc_, a, 10, 0, 0);
  shiftdesign(doc_, b, 10, 0, 0);
  // The box and the dimension are moved by hand to match the designs; neither is recorded in the
  // step by a call here.
  movebbox3d(doc_, 10, 0, 0);
  dim->start[0] = 10;
  trim3dundo(doc_);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_NEAR(state()->bbox[0], x0, 1e-3);
  EXPECT_NEAR(dim->start[0], 0, 1e-3);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_NEAR(state()->bbox[0], x0 + 10, 1e-3);
  EXPECT_NEAR(dim->start[0], 10, 1e-3);

  push3dundo(state(), 1);
  takeallposes(doc_);
  shiftdesign(doc_, a, 5, 0, 0);
  trim3dundo(doc_);
  ASSERT_EQ(apply3dundo(0), 1);
  // Only design a went back by 5; a box that followed it would stand at x0 + 5.
  EXPECT_NEAR(state()->bbox[0], x0 + 10, 1e-3);
  EXPECT_NEAR(dim->start[0], 10, 1e-3);
}

TEST_F(Undo3d, RemovedDesignsComeBackAndOnlyTheFirstKindApplies) {
  zfolddesign* a = carton();
  zfolddesign* b = carton();
  z3dundostep* u = push3dundo(state(), 1);
  // b taken out by the operation; a noted as added by it too.
  for (zfolddesign** at = &state()->designlist; *at != nullptr; at = &(*at)->next)
    if (*at == b) {
      *at = b->next;
      break;
    }
  // The step now holds b, which is no longer in the design list, and undo links it back from
  // there.
  recorddesign(u, b);
  // With both kinds in one step, undo restores the removed design and passes over the added one;
  // otherwise a would go and the count would be 1.
  recordaddeddesign(u, a);
  trim3dundo(doc_);
  ASSERT_EQ(designs(), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designs(), 2);  // b is back, a stays
  EXPECT_TRUE(designexists(doc_, a));
  // The undo turned the step into its own inverse: b is now its only added design, so the redo
  // takes b out and puts it back under removed.
  EXPECT_EQ(u->removed, nullptr);
  ASSERT_EQ(u->added.size(), 1u);
  EXPECT_EQ(u->added[0], b);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(designs(), 1);
  EXPECT_FALSE(designexists(doc_, b));
  EXPECT_EQ(u->removed, b);
}

}  // namespace
