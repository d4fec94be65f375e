// Animations rebuilt from a document's "ANIM." and "ANIMC." variables, and
// the text of their frame lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "../renderfixture.h"
#include "3d/render/animvars.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldvars.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"

namespace {

// Fixture for rebuilding animations from variables: each test writes them as a stored document
// would hold them, calls restoreanimvars and inspects the resulting z3danimation. The document
// starts with one carton, which the fold and bend lines name as design 1.
class AnimVars : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    d_ = carton();
    int n = 0;
    // Folds are numbered from 5 in list order (5, 6, 7 and so on), so a fold's number never equals
    // its position. A line can then show which of the two it was matched by.
    for (zfold* f = d_->foldlist; f != nullptr; f = f->masterlink) f->number = static_cast<int16_t>(++n + 4);
  }
  // Writes one frame record: the record name itself, its TIME, and fold lines F1$, F2$ and on,
  // numbered from 1 without gaps. A negative time leaves TIME undefined, which is how a test makes
  // an incomplete frame.
  void frame(const char* rec, float time, std::initializer_list<const char*> folds) {
    definevarbyname(doc_, rec);
    if (time >= 0) setrealvarbyname(doc_, (std::string(rec) + "TIME").c_str(), time);
    int j = 0;
    for (const char* t : folds)
      settextvarbyname(doc_, (std::string(rec) + "F" + std::to_string(++j) + "$").c_str(), t);
  }
  static int count(const z3dchange* r) {
    int n = 0;
    for (; r != nullptr; r = r->next) ++n;
    return n;
  }
  static int entries(const z3dchange* r) {
    int n = 0;
    for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next) ++n;
    return n;
  }
  zfolddesign* d_ = nullptr;
};

// Values at their defaults are left off the end of a line: zeros after a fold's angle, and for a
// bend 0, 0 in front and pi, pi behind the middle value. Only 1.5 of the five bend values is
// therefore written.
TEST(FrameLines, FoldAndBendTexts) {
  EXPECT_EQ(foldentrytext(1, 2, 0.0f, 0, 0), "1 2 0.00000000");
  EXPECT_EQ(foldentrytext(1, 2, 0.5235988f, 0.5f, -1.25f), "1 2 0.523599 0.5 -1.25");
  const float flat[5] = {0, 0, 1.5f, 3.1415927f, 3.1415927f};
  EXPECT_EQ(curveentrytext(3, 4, flat), "3 4 1.500000");
}

TEST_F(AnimVars, FramesBehindAndAheadMakeThePlainAnimation) {
  definevarbyname(doc_, "ANIM.");
  frame("ANIM.U1.", 1.0f, {"1 5 1.0"});
  frame("ANIM.R1.", 2.0f, {"1 6 0.5 0.25"});
  setrealvarbyname(doc_, "ANIM.SF2", 1);
  restoreanimvars(doc_);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  // One U frame behind, the start itself and one R frame ahead make 3.
  EXPECT_EQ(a->framecount, 3);
  EXPECT_EQ(a->firstduration, 1.0f);  // no FTIME: 1
  ASSERT_EQ(count(a->behind), 1);
  ASSERT_EQ(count(a->ahead), 1);
  EXPECT_EQ(a->ahead->duration, 2.0f);
  EXPECT_EQ(a->ahead->folds->fold->number, 6);
  EXPECT_FLOAT_EQ(a->ahead->folds->values[1], 0.25f);
  // The table is indexed by frame number from 1, so SF2 sets entry 2 and leaves entry 1 at 0.
  EXPECT_EQ(a->frametable[2].scaletofit, 1);
  EXPECT_EQ(a->frametable[1].scaletofit, 0);
  EXPECT_EQ(findanimation(doc_, 1), nullptr);
  EXPECT_EQ(state()->curanim, a);
  EXPECT_TRUE(msgok());
}

TEST_F(AnimVars, AMissingTimeEndsThePassAndRepeatsAreDropped) {
  definevarbyname(doc_, "ANIM.");
  // Of these five lines two survive: fold 5 with 1.0, and fold 7 reached through the number 3.
  frame("ANIM.R1.", 1.0f, {"1 5 1.0", "1 5 2.0", "1 3 0.1", "9 5 1.0", "1 6 1.0"});
  // Without its TIME this frame ends the pass, so R3 is not read although it is complete.
  frame("ANIM.R2.", -1, {"1 5 1.0"});
  frame("ANIM.R3.", 3.0f, {"1 5 1.0"});
  restoreanimvars(doc_);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(count(a->ahead), 1);
  // The second line of fold 5 is skipped; no fold is numbered 3, so the
  // third of the working list is taken; design 9 is missing and ends the
  // lines: the later lines are not read.
  ASSERT_EQ(entries(a->ahead), 2);
  EXPECT_FLOAT_EQ(a->ahead->folds->values[0], 1.0f);
  EXPECT_EQ(a->ahead->folds->next->fold->number, 7);
}

TEST_F(AnimVars, AHeldAnimationIgnoresTheVariablesAndTheConfigurationsMayBeCurrent) {
  definevarbyname(doc_, "ANIM.");
  frame("ANIM.R1.", 1.0f, {"1 5 1.0"});
  // An animation already held under 0 blocks the rebuild, so its ahead list stays empty. It has to
  // be freed before the second half can start without one.
  z3danimation* held = newanimation(doc_, 0);
  restoreanimvars(doc_);
  EXPECT_EQ(held->ahead, nullptr);
  freeallanimations(doc_);

  definevarbyname(doc_, "ANIMC.");
  frame("ANIMC.R1.", 1.0f, {"1 5 1.0"});
  setrealvarbyname(doc_, "ANIMC.FTIME", 1);
  restoreanimvars(doc_);
  z3danimation* k = findanimation(doc_, 1);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(state()->curanim, k);
  EXPECT_EQ(k->framecount, 2);
}

TEST_F(AnimVars, BendAndPoseLines) {
  definevarbyname(doc_, "ANIM.");
  frame("ANIM.R1.", 1.0f, {});
  settextvarbyname(doc_, "ANIM.R1.B1$", "1 2 1.5");
  // The first number after the face goes to bend[2]; the next ones start again at bend[0], so 2.0
  // lands there and 0.1 in bend[3].
  settextvarbyname(doc_, "ANIM.R1.B2$", "1 3 1.5 2.0 3.0 0.1 0.2");
  // The last twelve numbers are the placement: nine for an unturned orientation, then the position
  // in m[9] to m[11], which puts 20 in m[10].
  settextvarbyname(doc_, "ANIM.R1.T1$", "0 1 0 0 0 1 0 0 0 1 10 20 30");
  restoreanimvars(doc_);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  const z3dchangecurve* b = a->ahead->curves;
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->bend[0], 0);
  EXPECT_FLOAT_EQ(b->bend[1], 0);
  EXPECT_FLOAT_EQ(b->bend[2], 1.5f);
  EXPECT_FLOAT_EQ(b->bend[3], 3.14159265f);
  EXPECT_FLOAT_EQ(b->bend[4], 3.14159265f);
  ASSERT_NE(b->next, nullptr);
  EXPECT_FLOAT_EQ(b->next->bend[0], 2.0f);
  EXPECT_FLOAT_EQ(b->next->bend[3], 0.1f);
  const z3dchangedesign* p = a->ahead->designs;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->design, d_);
  EXPECT_FLOAT_EQ(p->placement.m[10], 20.0f);
  EXPECT_EQ(p->invisible, 0);
  // The only design is the one the animation moves least: the frame's
  // offset is its move from the start, where the animation now stands.
  const float* o = a->ahead->frameoffset;
  EXPECT_GT(std::fabs(o[0]) + std::fabs(o[1]) + std::fabs(o[2]), 1.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a->curoffset[i], 0.0f);
}

TEST_F(AnimVars, ARepeatCopysBentFaceGetsABendRecordOnlyWhenItHasNone) {
  definevarbyname(doc_, "ANIM.");
  frame("ANIM.R1.", 1.0f, {});
  settextvarbyname(doc_, "ANIM.R1.B1$", "1 2 1.5");
  settextvarbyname(doc_, "ANIM.R1.B2$", "1 3 1.5");
  zfoldface* bare = getfacebynumber(d_, 2);
  zfoldface* bent = getfacebynumber(d_, 3);
  ASSERT_NE(bare, nullptr);
  ASSERT_NE(bent, nullptr);
  // The record is heap memory owned through the face, so it is freed before the pointer is
  // cleared. Both faces are set up by hand to make the test independent of what the carton came
  // with.
  std::free(bare->bendrecord);
  bare->bendrecord = nullptr;
  if (bent->bendrecord == nullptr) bent->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
  // 7 occurs in neither the bend lines nor the defaults, so any overwriting would show.
  for (int i = 0; i < 5; ++i) bent->bendrecord[i] = 7.0f;
  d_->copynumber = 1;
  restoreanimvars(doc_);
  ASSERT_NE(bare->bendrecord, nullptr);
  // The new record holds pi in the middle place, not the 1.5 of the B1 line.
  const float want[5] = {0, 0, 3.14159265f, 3.14159265f, 3.14159265f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(bare->bendrecord[i], want[i]) << i;
  EXPECT_FLOAT_EQ(bent->bendrecord[0], 7.0f);  // its own bends stay
}

TEST_F(AnimVars, DamagedLinesAreSkippedOrEndTheirList) {
  definevarbyname(doc_, "ANIM.");
  // The last line is well formed, yet no entry results: reading has stopped before it.
  frame("ANIM.R1.", 1.0f, {"1 5 nan", "garbage", "1 6 1.0"});
  settextvarbyname(doc_, "ANIM.R1.T1$", "-7 1e30 0 0 0 1 0 0 0 1 inf 0 0");
  setrealvarbyname(doc_, "ANIM.FTIME", NAN);
  restoreanimvars(doc_);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(entries(a->ahead), 0);
  EXPECT_EQ(a->ahead->designs, nullptr);
  // A time that is not a number gives the same 1 as a missing FTIME.
  EXPECT_EQ(a->firstduration, 1.0f);
  EXPECT_TRUE(msgok());
}

}  // namespace
