// Change records and the frames of animations built from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/fold/docsetup3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/func/docvars.h"
#include "core/lang/varstore.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

int count(const z3dchangedesign* e) {
  int n = 0;
  for (; e != nullptr; e = e->next) ++n;
  return n;
}
int count(const z3dchangefold* e) {
  int n = 0;
  for (; e != nullptr; e = e->next) ++n;
  return n;
}
int count(const z3dchangecurve* e) {
  int n = 0;
  for (; e != nullptr; e = e->next) ++n;
  return n;
}

class FoldChanges : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    d_->basefacep = d_->facelist;
    f_ = fold(d_, d_->facelist, d_->facelist->next, 10, 0, 10, 10, kPi);
  }
  // An animation whose frames fold the one fold to the given angles; the
  // first frame is the present pose.
  z3danimation* animation(std::initializer_list<float> angles) {
    z3danimation* a = newanimation(doc_, 0);
    a->framecount = 1;
    z3dchange** tail = &a->ahead;
    for (float angle : angles) {
      z3dchange* r = newchange();
      addfoldchange(r, d_, f_, angle, 0, 0);
      r->duration = 3.0f;
      *tail = r;
      tail = &r->next;
      ++a->framecount;
    }
    state()->curanim = a;
    return a;
  }
  int current() {
    int k = -1;
    getanimframes(doc_, &k);
    return k;
  }
  zfolddesign* d_ = nullptr;
  zfold* f_ = nullptr;
};

TEST_F(FoldChanges, MergingAddsOnlyWhatTheTargetDoesNotKnow) {
  const int designs = livechangedesigns(), folds = livechangefolds();
  z3dchange* s = newchange();
  adddesignchange(s, d_)->placement.m[9] = 5.0f;
  addfoldchange(s, d_, f_, 1.0f, 0, 0);
  const float bend[5] = {1, 2, 3, 4, 5};
  addcurvechange(s, d_, d_->facelist, bend);
  z3dchange* t = nullptr;
  mergechange(s, &t);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(count(t->designs), 1);
  EXPECT_EQ(count(t->folds), 1);
  EXPECT_EQ(count(t->curves), 1);
  EXPECT_EQ(t->designs->placement.m[9], 5.0f);
  // Again: every object is known, nothing is added, and the target's own
  // values stay.
  s->designs->placement.m[9] = 7.0f;
  mergechange(s, &t);
  EXPECT_EQ(count(t->designs), 1);
  EXPECT_EQ(count(t->folds), 1);
  EXPECT_EQ(count(t->curves), 1);
  EXPECT_EQ(t->designs->placement.m[9], 5.0f);
  EXPECT_EQ(count(s->folds), 1);
  freechange(&s);
  freechange(&t);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(livechangedesigns(), designs);
  EXPECT_EQ(livechangefolds(), folds);
}

TEST_F(FoldChanges, RefreshTakesThePresentValues) {
  z3dchange* r = newchange();
  const float bend[5] = {1, 2, 3, 4, 5};
  addcurvechange(r, d_, d_->facelist, bend);
  addfoldchange(r, d_, f_, 1.0f, 0, 0);
  adddesignchange(r, d_);
  f_->angle = 2.5f;
  f_->value3 = 0.25f;
  d_->invisible = 1;
  d_->facelist->facetransform.m[10] = 3.0f;
  refreshchange(r);
  const float want[5] = {0, 0, kPi, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r->curves->bend[i], want[i]) << i;
  EXPECT_EQ(r->folds->values[0], 2.5f);
  EXPECT_EQ(r->folds->values[2], 0.25f);
  EXPECT_EQ(r->designs->invisible, 1);
  EXPECT_EQ(r->designs->placement.m[10], 3.0f);
  freechange(&r);
}

TEST_F(FoldChanges, ApplyingTwiceLeadsBack) {
  z3dchange* r = newchange();
  addfoldchange(r, d_, f_, 1.5f, 0.1f, 0);
  swapchange(doc_, r);
  EXPECT_EQ(f_->angle, 1.5f);
  EXPECT_EQ(f_->angle2, 0.1f);
  EXPECT_EQ(r->folds->values[0], kPi);
  swapchange(doc_, r);
  EXPECT_EQ(f_->angle, kPi);
  EXPECT_EQ(f_->angle2, 0.0f);
  freechange(&r);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldChanges, ReleasingKeepsTheMovedLists) {
  z3dchange* r = newchange();
  addfoldchange(r, d_, f_, 1.0f, 0, 0);
  z3dchangefold* moved = r->folds;
  const int folds = livechangefolds();
  releasechange(&r);
  EXPECT_EQ(livechangefolds(), folds);
  releasechangefold(&moved);
  EXPECT_EQ(livechangefolds(), folds - 1);
}

TEST_F(FoldChanges, FreeingARecordFreesWhatEditingFilledIn) {
  const int faces = livefoldfaces(), folds = livefolds(), saved = livesaveddesigns(),
            items = liveitemrecords();
  z3dchange* r = newchange();
  for (z3dsaveddesign** slot : {&r->saved1, &r->saved2}) {
    *slot = newsaveddesign();
    (*slot)->faces = newfoldface();
    (*slot)->folds = newfold();
  }
  // Mode 1 for the first list frees "after", else "before"; the others
  // free only "after" (their "before" is held elsewhere).
  z3ditemrecord* kept = new3ditemrecord();
  r->itemlists[0] = new z3ditemversion{new3ditemrecord(), nullptr, nullptr};
  r->itemlists[1] = new z3ditemversion{kept, new3ditemrecord(), nullptr};
  r->itemlists[2] = new z3ditemversion{kept, nullptr, nullptr};
  r->itemlists[0]->before->arrays[0] = static_cast<float*>(std::malloc(16));
  r->rangelists[1] = new zdesignrange{1, 2, 0, new zdesignrange{3, 4, 0, nullptr}};
  r->blockrecord = new z3dblockrecord;
  r->blockrecord->blocks1 = new z3dblocknode{2, static_cast<float*>(std::malloc(24)), nullptr};
  r->facenumbers = new z3dfacenumber{3, new z3dfacenumber{4, nullptr}};
  r->wholestate = new z3dwholestate;
  r->wholestate->designs = newfolddesign();
  EXPECT_FALSE(changeempty(r));
  EXPECT_EQ(livesaveddesigns(), saved + 2);
  EXPECT_EQ(liveitemrecords(), items + 3);
  freechange(&r);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(livesaveddesigns(), saved);
  EXPECT_EQ(livefoldfaces(), faces);
  EXPECT_EQ(livefolds(), folds);
  EXPECT_EQ(liveitemrecords(), items + 1);  // the shared "before" stays
  free3ditemrecord(kept);
  // A record taken again from the free list comes back empty.
  z3dchange* again = newchange();
  EXPECT_TRUE(changeempty(again));
  freechange(&again);
}

TEST_F(FoldChanges, GoingToAFrameClampsToTheAnimation) {
  EXPECT_EQ(gotoframe(doc_, 2), 0);  // no animation yet
  animation({2.0f, 1.0f});
  struct step {
    int target, result, frame;
    float angle;
  };
  const step steps[] = {
      {3, 2, 3, 1.0f}, {0, 2, 1, kPi}, {99, 2, 3, 1.0f}, {-3, 2, 1, kPi}, {1, 1, 1, kPi}, {2, 2, 2, 2.0f},
  };
  for (const step& s : steps) {
    EXPECT_EQ(gotoframe(doc_, s.target), s.result) << s.target;
    EXPECT_EQ(current(), s.frame) << s.target;
    EXPECT_FLOAT_EQ(f_->angle, s.angle) << s.target;
  }
  // Pending edits at the current frame are discarded.
  state()->pending = newchange();
  addfoldchange(state()->pending, d_, f_, 2.0f, 0, 0);
  f_->angle = 0.5f;
  EXPECT_EQ(gotoframe(doc_, 2), 2);
  EXPECT_EQ(state()->pending, nullptr);
  EXPECT_FLOAT_EQ(f_->angle, 2.0f);
  EXPECT_EQ(gotoframe(doc_, 2), 1);
  // Back from frame 3 with edits pending: the edits go and frame 1 shows.
  ASSERT_EQ(gotoframe(doc_, 3), 2);
  state()->pending = newchange();
  addfoldchange(state()->pending, d_, f_, 1.0f, 0, 0);
  f_->angle = 0.5f;
  EXPECT_EQ(gotoframe(doc_, 1), 2);
  EXPECT_EQ(current(), 1);
  EXPECT_FLOAT_EQ(f_->angle, kPi);
  EXPECT_EQ(state()->pending, nullptr);
  EXPECT_EQ(igotoFrameNumber_impl(doc_, nullptr, 3), 2);
  EXPECT_EQ(current(), 3);
  EXPECT_TRUE(msgok());
}

TEST_F(FoldChanges, DeletingFramesKeepsThePosesOfTheOthers) {
  z3danimation* a = animation({2.0f, 1.0f});
  ASSERT_EQ(gotoframe(doc_, 2), 2);
  // The middle frame goes: the frame before it shows, and the next frame
  // still leads to its own pose.
  EXPECT_EQ(ideleteFrame_impl(), 1);
  EXPECT_EQ(a->framecount, 2);
  EXPECT_EQ(current(), 1);
  EXPECT_FLOAT_EQ(f_->angle, kPi);
  EXPECT_EQ(gotoframe(doc_, 2), 2);
  EXPECT_FLOAT_EQ(f_->angle, 1.0f);
  // Frame 1 of two goes: the former frame 2 is all that is left.
  ASSERT_EQ(gotoframe(doc_, 1), 2);
  EXPECT_EQ(ideleteFrame_impl(), 1);
  EXPECT_EQ(a->framecount, 1);
  EXPECT_EQ(a->behind, nullptr);
  EXPECT_EQ(current(), 1);
  EXPECT_FLOAT_EQ(f_->angle, 1.0f);
  EXPECT_EQ(ideleteFrame_impl(), 0);
  const int live = liveanimations();
  ideleteAnimation_impl(doc_);
  EXPECT_EQ(liveanimations(), live - 1);
  EXPECT_EQ(state()->curanim, nullptr);
  EXPECT_EQ(getanimframes(doc_, nullptr), 0);
}

// Frame 2 turns a second fold, frame 3 only the first. Deleting frame 2
// while an edit of the second fold is pending must show frame 1, and frame 3
// (now 2) must still show the second fold as frame 2 left it, not as edited.
TEST_F(FoldChanges, DeletingAFrameWithEditsPendingGivesTheEditsUp) {
  zfold* g = fold(d_, d_->facelist, d_->facelist->next, 0, 0, 0, 10, kPi);
  z3danimation* a = newanimation(doc_, 0);
  a->framecount = 3;
  a->ahead = newchange();
  addfoldchange(a->ahead, d_, g, 2.0f, 0, 0);
  a->ahead->next = newchange();
  addfoldchange(a->ahead->next, d_, f_, 1.0f, 0, 0);
  state()->curanim = a;
  ASSERT_EQ(gotoframe(doc_, 2), 2);
  state()->pending = newchange();
  addfoldchange(state()->pending, d_, g, 2.0f, 0, 0);
  g->angle = 0.5f;
  EXPECT_EQ(ideleteFrame_impl(), 1);
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(state()->pending, nullptr);
  EXPECT_FLOAT_EQ(g->angle, kPi);
  EXPECT_FLOAT_EQ(f_->angle, kPi);
  ASSERT_EQ(gotoframe(doc_, 2), 2);
  EXPECT_FLOAT_EQ(g->angle, 2.0f);
  EXPECT_FLOAT_EQ(f_->angle, 1.0f);
}

// Leaving the configurations record for the animation shows the record's
// starting pose (its frame of no duration), whichever configuration lies
// ahead of it.
TEST_F(FoldChanges, MakingTheAnimationCurrentRestoresTheStartingConfiguration) {
  z3danimation* plain = animation({2.0f});
  z3danimation* config = newanimation(doc_, 1);
  z3dchange* other = newchange();
  addfoldchange(other, d_, f_, 1.0f, 0, 0);
  other->duration = 3.0f;
  z3dchange* start = newchange();
  addfoldchange(start, d_, f_, 0.5f, 0, 0);
  start->duration = 0.0f;
  config->behind = start;
  config->ahead = other;
  state()->curanim = config;
  makeanimcurrent(doc_);
  EXPECT_EQ(state()->curanim, plain);
  EXPECT_FLOAT_EQ(f_->angle, 0.5f);
  EXPECT_EQ(config->ahead, start);
  EXPECT_EQ(config->behind, nullptr);
  // Not current: nothing is applied.
  f_->angle = kPi;
  makeanimcurrent(doc_);
  EXPECT_FLOAT_EQ(f_->angle, kPi);
}

TEST_F(FoldChanges, FramesWithoutAStateOrAnimation) {
  int k = 7;
  EXPECT_EQ(getanimframes(doc_, &k), 0);
  EXPECT_EQ(k, 0);
  z3danimation* a = newanimation(doc_, 0);
  a->framecount = 1;
  EXPECT_EQ(getanimframes(doc_, &k), 1);
  EXPECT_EQ(k, 1);
  zdoc_tag flat{};
  k = 7;
  EXPECT_EQ(getanimframes(&flat, &k), 0);
  EXPECT_EQ(k, 7);
  EXPECT_EQ(gotoframe(&flat, 1), 0);
  // The configurations record goes last and is never the ordinary one.
  z3danimation* k1 = newanimation(doc_, 1);
  EXPECT_EQ(findanimation(doc_, 0), a);
  EXPECT_EQ(findanimation(doc_, 1), k1);
  EXPECT_EQ(a->next, k1);
}

TEST_F(FoldChanges, TheFirstFoldingFailureStays) {
  zfoldface* second = d_->facelist->next;
  recordfoldfailure(doc_, d_, d_->facelist, 6);
  recordfoldfailure(doc_, d_, second, 11);
  EXPECT_EQ(state()->failcode, 6);
  EXPECT_EQ(state()->failface, d_->facelist);
  EXPECT_NE(state()->failitems, nullptr);
  clearfoldfailure(state());
  recordfoldfailure(doc_, d_, second, 11);
  EXPECT_EQ(state()->failface, second);
}

TEST_F(FoldChanges, FoldErrorLinesAreHandedOverOnceOnTheDesignsSide) {
  EXPECT_EQ(iGetCurveFoldErrorLines_impl(doc_, nullptr), nullptr);
  EXPECT_EQ(iGetCurveFoldErrorLines_impl(nullptr, nullptr), nullptr);
  // A flat design seen from its inside: the lines come back mirrored.
  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  newfolddocument(flat, false);
  isetirealvar_impl(flat, "SIDE", -1.0f);
  recordfoldfailure(doc_, d_, d_->facelist->next, 6);
  zitem* lines = iGetCurveFoldErrorLines_impl(doc_, flat);
  ASSERT_NE(lines, nullptr);
  float xmin = 1e9f, xmax = -1e9f;
  for (zitem* i = lines; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    xmin = std::fmin(xmin, std::fmin(g.startx, g.endx));
    xmax = std::fmax(xmax, std::fmax(g.startx, g.endx));
  }
  EXPECT_FLOAT_EQ(xmin, -20.0f);
  EXPECT_FLOAT_EQ(xmax, -10.0f);
  idelitemlist_impl(&lines);
  // Forgotten once handed over: nothing the second time, and the next
  // failure is recorded again.
  EXPECT_EQ(iGetCurveFoldErrorLines_impl(doc_, flat), nullptr);
  EXPECT_EQ(state()->failcode, 0);
  EXPECT_EQ(state()->failface, nullptr);
  recordfoldfailure(doc_, d_, d_->facelist, 11);
  EXPECT_EQ(state()->failcode, 11);
  // A design seen from its outside keeps the lines as they are.
  lines = iGetCurveFoldErrorLines_impl(doc_, nullptr);
  ASSERT_NE(lines, nullptr);
  EXPECT_FLOAT_EQ(asline(lines)->geom.startx, 0.0f);
  idelitemlist_impl(&lines);
  freedoc(flat);
  std::free(flat);
  setcurdoc(doc_);
}

TEST_F(FoldChanges, LiveStatesAreCounted) {
  const int32_t live = live3dstates();
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  EXPECT_EQ(iinit3ddoc_impl(d, 1), 1);
  EXPECT_EQ(live3dstates(), live + 1);
  new3dstate(&d->foldmodel);
  EXPECT_EQ(live3dstates(), live + 1);
  freedoc(d);
  std::free(d);
  EXPECT_EQ(live3dstates(), live);
  setcurdoc(doc_);
}

TEST_F(FoldChanges, DiscardingNewDesignsThatStartTheList) {
  state()->newdesigns = state()->designlist;
  const int live = livefolddesigns();
  discardnewdesigns(doc_);
  EXPECT_EQ(state()->designlist, nullptr);
  EXPECT_EQ(state()->newdesigns, nullptr);
  EXPECT_EQ(livefolddesigns(), live - 1);
}

}  // namespace
