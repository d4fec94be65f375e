// The tear-away tool's pick: switching a design between whole and pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/baseface.h"
#include "core/fold/foldchanges.h"
#include "core/fold/modelediting.h"
#include "core/fold/tearframes.h"
#include "core/fold/teargroups.h"
#include "core/fold/foldservices.h"
#include "core/fold/picture3d.h"
#include "core/fold/undo3d.h"
#include "core/model/view.h"
#include "foldfixture.h"

namespace {

class TearSwitch : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    z3dcamera& c = view_.camera;
    c.words[0] = 400;
    c.words[1] = 400;
    c.distance = 300.0f;
    c.viewangle = 1.0f;
    c.elevation = 1.2f;
    const float dir[3] = {0.0f, std::cos(1.2f), -std::sin(1.2f)};
    for (int i = 0; i < 3; ++i) c.eye[i] = 20.0f - dir[i] * c.distance;
    c.eye[2] = -dir[2] * c.distance;
    setviewmatrix(&c);
    const float centre[3] = {20, 20, 0};
    float s[2];
    projectpoint3d(&c, centre, s);
    x_ = static_cast<int>(s[0]);
    y_ = static_cast<int>(s[1]);
  }
  zfolddesign* member(int piece, int group) {
    zfolddesign* d = design({foldtest::square(0, 0, 40)});
    d->teargroup = static_cast<int16_t>(group);
    d->tearpart = static_cast<int16_t>(piece);
    d->tearparts = 1;
    d->invisible = static_cast<int16_t>(piece != 0 ? 1 : 0);
    return d;
  }
  int undosteps() {
    int n = 0;
    for (z3dundostep* u = state()->undohead; u != nullptr; u = u->next) ++n;
    return n;
  }
  ztearawaystatus enable(int option, int x, int y) {
    return iEnableTearAway_impl(doc_, &view_, nullptr, x, y, 3.0f, option, nullptr, nullptr, nullptr);
  }
  zview_tag view_{};
  int x_ = 0, y_ = 0;
};

TEST_F(TearSwitch, EmptySpaceAndUntearableDesigns) {
  EXPECT_EQ(enable(0, x_, y_), 0);
  zfolddesign* d = member(0, 0);
  d->tearparts = 0;
  EXPECT_EQ(enable(0, x_, y_), 3);
  // Missing the design forgets it: the next switch has nothing to work on.
  EXPECT_EQ(enable(0, 2, 2), 0);
  EXPECT_EQ(enable(1, 0, 0), 0);
  EXPECT_EQ(undosteps(), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(TearSwitch, SwitchesBetweenWholeAndPiecesInOneUndoStepEach) {
  zfolddesign* whole = member(0, 1);
  zfolddesign* piece = member(1, 1);
  ASSERT_EQ(enable(0, x_, y_), 1);
  EXPECT_EQ(whole->invisible, 1);
  EXPECT_EQ(piece->invisible, 0);
  EXPECT_EQ(undosteps(), 1);
  ASSERT_NE(state()->designselection, nullptr);
  EXPECT_EQ(state()->designselection->design, piece);
  // Picking the piece with a negative option switches back: the switch
  // reports the whole design shown.
  EXPECT_EQ(enable(-1, x_, y_), 2);
  EXPECT_EQ(whole->invisible, 0);
  EXPECT_EQ(piece->invisible, 1);
  EXPECT_EQ(undosteps(), 2);
  EXPECT_TRUE(msgok());
}

// A piece found under the whole design is posed from its own folds, not
// left as it stood when it went off stage, and becomes the tool's pick.
TEST_F(TearSwitch, APieceFoundUnderTheWholeDesignIsPosedAndRemembered) {
  member(0, 1);
  zfolddesign* piece = member(1, 1);
  zfoldface* flap = newfoldface();
  flap->outlineitems = foldtest::square(40, 0, 40);
  piece->facelist->next = flap;
  fold(piece, piece->facelist, flap, 40, 0, 40, 40, 1.5707964f);
  countfoldsfaces(piece);
  // The piece reaches past its whole design: its tear path is found and
  // the pick goes over to the piece.
  ASSERT_EQ(enable(0, x_, y_), 6);
  // One of the two faces turns across the fold (which one depends on the
  // face the piece is posed from).
  bool moved = false;
  for (zfoldface* f = piece->facelist; f != nullptr; f = f->next)
    for (int i = 0; i < 12; ++i) moved = moved || std::fabs(f->facetransform.m[i] - kIdentity3d.m[i]) > 1e-3f;
  EXPECT_TRUE(moved);
  for (zfoldface* f = piece->facelist; f != nullptr; f = f->next) EXPECT_NE(f->curnode, nullptr);
  EXPECT_EQ(undosteps(), 1);
  // The tool now remembers the piece: selecting the remembered design takes it.
  EXPECT_EQ(enable(3, 0, 0), 7);
  ASSERT_NE(state()->designselection, nullptr);
  EXPECT_EQ(state()->designselection->design, piece);
  EXPECT_TRUE(msgok());
}

TEST_F(TearSwitch, AFailedSwitchLeavesNoUndoStep) {
  member(0, 1);  // a whole design without any piece
  EXPECT_EQ(enable(0, x_, y_), 3);
  EXPECT_EQ(undosteps(), 0);
  EXPECT_EQ(state()->undoopen, 0);
}

// A design the running tear-away animation shows tearing is not switched
// under it.
TEST_F(TearSwitch, ADesignInTheRunningTearAwayIsLeftAlone) {
  zfolddesign* whole = member(0, 1);
  zfolddesign* piece = member(1, 1);
  z3danimation* anim = newanimation(doc_, 0);
  ASSERT_NE(anim, nullptr);
  z3dchange* frames[3];
  for (z3dchange*& f : frames) f = newanimframe(anim, &anim->behind);
  newdesignnode(whole, frames[0])->invisible = 1;
  newdesignnode(whole, frames[2]);
  countanimframes(anim);
  EXPECT_EQ(enable(0, x_, y_), 5);
  EXPECT_EQ(undosteps(), 0);
  EXPECT_EQ(whole->invisible, 0);
  EXPECT_EQ(piece->invisible, 1);
}

// A piece under the mouse gives its tear path, or says why there is none.
TEST_F(TearSwitch, APiecePickedLooksForItsTearPath) {
  zfolddesign* whole = member(0, 1);
  zfolddesign* piece = member(1, 1);
  whole->invisible = 1;
  piece->invisible = 0;
  // One face and no fold: nothing to tear along.
  EXPECT_EQ(enable(0, x_, y_), 4);
  EXPECT_EQ(undosteps(), 0);
  // A piece of two faces as large as its whole design cannot be torn;
  // while the animation tears its group that is a refusal of its own.
  for (zfolddesign* d : {whole, piece}) {
    d->facelist->next = newfoldface();
    d->facelist->next->outlineitems = foldtest::square(40, 0, 40);
    countfoldsfaces(d);
  }
  EXPECT_EQ(enable(0, x_, y_), 4);
  z3danimation* anim = newanimation(doc_, 0);
  ASSERT_NE(anim, nullptr);
  state()->curanim = anim;
  z3dchange* frames[2];
  for (z3dchange*& f : frames) f = newanimframe(anim, &anim->behind);
  newdesignnode(piece, frames[0])->invisible = 1;
  newdesignnode(piece, frames[1]);
  countanimframes(anim);
  EXPECT_EQ(enable(0, x_, y_), 5);
  EXPECT_EQ(undosteps(), 0);
}

}  // namespace

// A piece the animation keeps off stage comes on as the animation plays
// on, two frames at most; without an animation it stays off.
TEST_F(TearSwitch, APieceIsBroughtOnStageByPlayingTheAnimationOn) {
  member(0, 1);
  zfolddesign* piece = member(1, 1);
  bringpieceonstage(doc_, piece);
  EXPECT_EQ(piece->invisible, 1);
  z3danimation* anim = newanimation(doc_, 0);
  ASSERT_NE(anim, nullptr);
  // Frame 2 keeps it hidden, frame 3 shows it, frame 4 would hide it again.
  z3dchange* frames[3];
  for (z3dchange*& f : frames) f = newanimframe(anim, &anim->ahead);
  newdesignnode(piece, frames[0])->invisible = 1;
  newdesignnode(piece, frames[1])->invisible = 0;
  newdesignnode(piece, frames[2])->invisible = 1;
  countanimframes(anim);
  state()->curanim = anim;
  bringpieceonstage(doc_, piece);
  EXPECT_EQ(piece->invisible, 0);
  int current = 0;
  EXPECT_EQ(getanimframes(doc_, &current), 4);
  EXPECT_EQ(current, 3);
  // On stage already: the animation is left where it is.
  bringpieceonstage(doc_, piece);
  getanimframes(doc_, &current);
  EXPECT_EQ(current, 3);
  EXPECT_TRUE(msgok());
}
