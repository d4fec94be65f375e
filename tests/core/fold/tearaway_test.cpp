// Tear-away animations of a tear group: set-up from a chain of faces, the
// frames written and their removal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "buildpaths.h"
#include "core/fold/baseface.h"
#include "core/fold/bentface.h"
#include "core/fold/foldchanges.h"
#include "core/fold/mates.h"
#include "core/fold/tearaway.h"
#include "core/fold/teargroups.h"
#include "core/fold/tearsteps.h"
#include "core/fold/helpers3d.h"
#include "core/lang/varstore.h"
#include "core/model/sectiontree.h"
#include "core/fold/modelediting.h"
#include "bendfixture.h"
#include "foldfixture.h"

#ifndef QB_CORE_TEST_OUTPUT_DIR
#define QB_CORE_TEST_OUTPUT_DIR "test-output"
#endif

namespace {

constexpr float kPi = 3.14159265f;

int entries(const z3dchange* r) {
  int n = 0;
  for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next) ++n;
  return n;
}

class TearAway : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    // The intact design and its tear strip, one group.
    intact_ = design({foldtest::square(0, 0, 40), foldtest::square(40, 0, 40)});
    fold(intact_, intact_->facelist, intact_->facelist->next, 40, 0, 40, 40, kPi);
    intact_->basefacep = intact_->facelist;
    piece_ = design({foldtest::square(0, 0, 5), foldtest::square(5, 0, 5)});
    fold(piece_, piece_->facelist, piece_->facelist->next, 5, 0, 5, 5, kPi);
    piece_->basefacep = piece_->facelist;
    intact_->teargroup = piece_->teargroup = 1;
    intact_->tearparts = piece_->tearparts = 1;
    piece_->tearpart = 1;
    data_ = zTearAwayAnimData{};
    data_.design = piece_;
    data_.startface = piece_->facelist;
    data_.chain = static_cast<ztearchainentry*>(std::calloc(1, sizeof(ztearchainentry)));
    data_.chain[0] = {piece_->facelist, nullptr, 0, 0};
    data_.chainlength = 1;
    data_.endpoint[0] = 2.5f;
    data_.endpoint[1] = 2.5f;
    data_.teardirection[0] = 1;
    data_.tearlength = 5;
  }
  void TearDown() override {
    iClearTearAwayAnim_impl(&data_);
    FoldDocTest::TearDown();
  }
  // A strip piece of three faces 10 wide, to be torn along x.
  zfolddesign* peelstrip() {
    zfolddesign* strip =
        design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10)});
    zfold* f1 = fold(strip, strip->facelist, strip->facelist->next, 10, 0, 10, 10, kPi);
    zfold* f2 = fold(strip, strip->facelist->next, strip->facelist->next->next, 20, 0, 20, 10, kPi);
    f1->refpoint[0] = 10, f1->refpoint[1] = 5;
    f2->refpoint[0] = 20, f2->refpoint[1] = 5;
    strip->basefacep = strip->facelist;
    strip->teargroup = 2;
    strip->tearpart = 1;
    return strip;
  }
  // Its chain of all three faces, ending at (25, 5).
  static zTearAwayAnimData peelrecord(zfolddesign* strip) {
    zTearAwayAnimData t{};
    t.design = strip;
    t.chain = static_cast<ztearchainentry*>(std::calloc(3, sizeof(ztearchainentry)));
    t.chain[0] = {strip->facelist, strip->foldlist, 0, 0};
    t.chain[1] = {strip->facelist->next, strip->foldlist->masterlink, 0, 0};
    t.chain[2] = {strip->facelist->next->next, nullptr, 0, 0};
    t.chainlength = 3;
    t.teardirection[0] = 1;
    t.tearlength = 30;
    t.endpoint[0] = 25;
    t.endpoint[1] = 5;
    return t;
  }
  zfolddesign* intact_ = nullptr;
  zfolddesign* piece_ = nullptr;
  zTearAwayAnimData data_{};
};

TEST_F(TearAway, AOneFaceChainTearsAsAWholePiece) {
  ASSERT_EQ(inittearaway(doc_, 0, &data_), 1);
  EXPECT_EQ(data_.wholepiece, 1);
  EXPECT_FLOAT_EQ(data_.moveduration, 3.0f);
  EXPECT_EQ(data_.peelangle, 0.0f);
  EXPECT_EQ(data_.curlangle, 0.0f);
  EXPECT_EQ(data_.stepcount, 0);
  // The largest face section is 40 wide: 0.28 x 40 rounded up to a whole unit.
  EXPECT_FLOAT_EQ(data_.movedistance, 12.0f);
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &data_), 1);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->framecount, 4);
  const z3dchange* rest = a->ahead;
  ASSERT_NE(rest, nullptr);
  const z3dchange* torn = rest->next;
  ASSERT_NE(torn, nullptr);
  const z3dchange* away = torn->next;
  ASSERT_NE(away, nullptr);
  EXPECT_EQ(away->next, nullptr);
  EXPECT_EQ(entries(rest), 2);
  EXPECT_EQ(entries(torn), 2);
  EXPECT_EQ(entries(away), 1);
  EXPECT_EQ(away->folds, nullptr);
  EXPECT_FLOAT_EQ(away->duration, 3.0f);
  // At rest the pieces are hidden; torn, the intact design is.
  for (const z3dchangedesign* e = rest->designs; e != nullptr; e = e->next)
    EXPECT_EQ(e->invisible, e->design == piece_ ? 1 : 0);
  for (const z3dchangedesign* e = torn->designs; e != nullptr; e = e->next)
    EXPECT_EQ(e->invisible, e->design == intact_ ? 1 : 0);
  // The piece moves off along its face normal (minus the third column) by
  // the move distance.
  EXPECT_NEAR(away->designs->placement.m[11] - piece_->basefacep->facetransform.m[11], -data_.movedistance, 1e-4);
  EXPECT_EQ(intact_->invisible, 0);
  EXPECT_EQ(piece_->invisible, 1);
  // Removing the tear-away leaves one frame: the animation goes.
  data_.animpresent = 1;
  data_.startframe = 1;
  data_.endframe = 4;
  EXPECT_EQ(removetearframes(doc_, &data_), 3);
  EXPECT_EQ(findanimation(doc_, 0), nullptr);
}

TEST_F(TearAway, WithoutAChainTheSetUpBuildsOneAcrossTheFaces) {
  zfolddesign* strip = peelstrip();
  for (zfold* f = strip->foldlist; f != nullptr; f = f->masterlink)
    f->items = newlinexy(f->start[0], f->start[1], f->end[0], f->end[1]);
  zTearAwayAnimData t{};
  t.design = strip;
  t.startface = strip->facelist;
  t.startpoint[0] = 2;
  t.startpoint[1] = 5;
  ASSERT_EQ(inittearaway(doc_, 0, &t), 1);
  ASSERT_EQ(t.chainlength, 3);
  EXPECT_EQ(t.chain[0].face, strip->facelist);
  ASSERT_NE(t.chain[0].fold, nullptr);
  EXPECT_FLOAT_EQ(t.chain[0].fold->start[0], 10.0f);
  EXPECT_EQ(t.chain[2].face, strip->facelist->next->next);
  EXPECT_EQ(t.wholepiece, 0);
  EXPECT_NEAR(t.tearlength, 28.0f, 1e-3f);
  // The peeling steps take their time from the chain built.
  EXPECT_GT(t.totaltime, 0.0f);
  iClearTearAwayAnim_impl(&t);
}

TEST_F(TearAway, TheSwitchFrameCarriesThePiecesFoldsOntoTheIntactDesign) {
  // The piece's fold lies on the intact fold's line, which stands at 2.
  zfold* pf = piece_->foldlist;
  pf->start[0] = pf->end[0] = 40;
  pf->refpoint[0] = 40.0f;
  pf->refpoint[1] = 2.5f;
  intact_->foldlist->angle = 2.0f;
  ASSERT_EQ(inittearaway(doc_, 0, &data_), 1);
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &data_), 1);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  const z3dchange* torn = a->ahead->next;
  ASSERT_NE(torn, nullptr);
  ASSERT_NE(torn->folds, nullptr);
  EXPECT_EQ(torn->folds->fold, pf);
  EXPECT_FLOAT_EQ(torn->folds->values[0], 2.0f);
  EXPECT_EQ(a->ahead->folds, nullptr);
}

TEST_F(TearAway, AContinuedTearShowsOnlyTheDesignInAShortSwitch) {
  ASSERT_EQ(inittearaway(doc_, 0, &data_), 1);
  data_.continues = 1;
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &data_), 1);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->framecount, 3);
  const z3dchange* sw = a->ahead;
  EXPECT_FLOAT_EQ(sw->duration, 0.06f);
  ASSERT_EQ(entries(sw), 1);
  EXPECT_EQ(sw->designs->design, piece_);
  EXPECT_EQ(sw->designs->invisible, 0);
}

TEST_F(TearAway, StepsAreScaledToTheTotalTime) {
  // Three faces 10 wide along the tear, joined by folds 10 apart.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10)});
  zfold* f1 = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi);
  zfold* f2 = fold(d, d->facelist->next, d->facelist->next->next, 20, 0, 20, 10, kPi);
  f1->refpoint[0] = 10, f1->refpoint[1] = 5;
  f2->refpoint[0] = 20, f2->refpoint[1] = 5;
  ztearchainentry chain[3] = {{d->facelist, f1, 0, 0}, {d->facelist->next, f2, 0, 0}, {d->facelist->next->next, nullptr, 0, 0}};
  zTearAwayAnimData t{};
  t.chain = chain;
  t.chainlength = 3;
  t.chainend = 1;
  t.curlangle = 30;
  t.teardirection[0] = 1;
  t.tearlength = 30;
  for (const float total : {5.0f, 0.2f, 12.0f}) {
    t.stepunit = 0.7f;
    t.stepspan = (3 * 0.6f + 1.3f) * 1.3f;
    t.totaltime = total;
    scaletearsteps(&t);
    EXPECT_NEAR(totaltearduration(&t), std::fmax(total - 0.06f, 0.4f), 0.01) << total;
  }
  // A face narrower than 1.005 takes no time.
  zfolddesign* thin = design({foldtest::square(0, 0, 1)});
  ztearchainentry one = {thin->facelist, nullptr, 0, 0};
  t.chain = &one;
  t.chainlength = 1;
  EXPECT_EQ(stepduration(&t, 0), 0.0f);
}

TEST_F(TearAway, APieceAsLargeAsItsLeaderIsNotTorn) {
  iClearTearAwayAnim_impl(&data_);
  EXPECT_EQ(data_.chain, nullptr);
  data_.chainlength = 0;
  // Without a start face no chain can be built.
  data_.startface = nullptr;
  // Three quarters of the leader's up-facing area or less: a whole piece.
  EXPECT_EQ(inittearaway(doc_, 0, &data_), 1);
  EXPECT_EQ(data_.wholepiece, 1);
  idelitemlist_impl(&piece_->facelist->outlineitems);
  piece_->facelist->outlineitems = foldtest::square(0, 0, 40);
  idelitemlist_impl(&piece_->facelist->next->outlineitems);
  piece_->facelist->next->outlineitems = foldtest::square(40, 0, 40);
  EXPECT_EQ(inittearaway(doc_, 0, &data_), 2);
}

// Starting a tear of a piece too large to tear says so; when the
// animation already tears its group, the start reports that instead.
TEST_F(TearAway, AStartOnAGroupAlreadyTornSaysSo) {
  idelitemlist_impl(&piece_->facelist->outlineitems);
  piece_->facelist->outlineitems = foldtest::square(0, 0, 40);
  idelitemlist_impl(&piece_->facelist->next->outlineitems);
  piece_->facelist->next->outlineitems = foldtest::square(40, 0, 40);
  // Faces no fold joins give no tear path to peel along.
  freefoldlist(&piece_->foldlist);
  EXPECT_EQ(iInitTearAwayAnim_impl(doc_, nullptr, nullptr, 0, 0, 3.0f, 1, 0, true, &data_), 2);
  data_.design = piece_;
  z3danimation* a = newanimation(doc_, 0);
  state()->curanim = a;
  z3dchange* hidden = newchange();
  adddesignchange(hidden, piece_)->invisible = 1;
  z3dchange* shown = newchange();
  adddesignchange(shown, piece_)->invisible = 0;
  hidden->next = shown;
  a->ahead = hidden;
  recountframes(a);
  ASSERT_TRUE(grouphastearframes(doc_, piece_));
  EXPECT_EQ(iInitTearAwayAnim_impl(doc_, nullptr, nullptr, 0, 0, 3.0f, 1, 0, true, &data_), 3);
  // Without the first mode the refusal stands as it is.
  data_.design = piece_;
  EXPECT_EQ(iInitTearAwayAnim_impl(doc_, nullptr, nullptr, 0, 0, 3.0f, 0, 0, true, &data_), 2);
}

TEST_F(TearAway, GroupVisibilitySwitchesBetweenIntactAndPieces) {
  setgroupinvisible(doc_, piece_, true);
  EXPECT_EQ(intact_->invisible, 0);
  EXPECT_EQ(piece_->invisible, 1);
  setgroupinvisible(doc_, intact_, false);
  EXPECT_EQ(intact_->invisible, 1);
  EXPECT_EQ(piece_->invisible, 0);
  EXPECT_EQ(groupleader(doc_, piece_), intact_);
}

TEST_F(TearAway, RefoldShowcase) {
  ASSERT_EQ(inittearaway(doc_, 0, &data_), 1);
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &data_), 1);
  const z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  // Three base-face changes of one design before OK.
  clearbaseundo();
  for (zfoldface* f : {intact_->facelist, intact_->facelist->next, intact_->facelist}) {
    intact_->basefacep = f;
    savebaseundo(intact_);
  }
  const int recorded = baseundocount();
  clearbaseundo();
  zdoc_tag* empty = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(empty);
  newfolddocument(empty, false);
  new3dstate(&empty->foldmodel);
  const int mateall = imateall_impl(empty);
  freedoc(empty);
  std::free(empty);
  EXPECT_EQ(recorded, 1);
  EXPECT_EQ(mateall, 1);
  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / "refold.txt");
  char b[200];
  std::snprintf(b, sizeof b, "tearaway\t%d %.6f\n", a->framecount - 1, data_.moveduration);
  out << b;
  std::snprintf(b, sizeof b, "baseundo\t%d\n", recorded);
  out << b;
  std::snprintf(b, sizeof b, "mateall\t%d\n", mateall);
  out << b;
  EXPECT_TRUE(out.good());
}

}  // namespace

namespace {

class TearGroups : public TearAway {};

TEST_F(TearGroups, PiecesTakeTheIntactDesignsAnglesWithinTheirReach) {
  // The piece's fold lies on the intact fold's line (x = 40 there).
  zfold* pf = piece_->foldlist;
  pf->start[0] = pf->end[0] = 40;
  pf->refpoint[0] = 40.0f;
  pf->refpoint[1] = 2.5f;
  intact_->foldlist->angle = 2.0f;
  const struct {
    float x, angle;
    bool entry;
    float after;
  } cases[] = {
      {40.0f, kPi, true, 2.0f},     // flat: takes the angle, one entry
      {40.0f, 2.0f + 5e-6f, false, 2.0f + 5e-6f},  // within 1e-5: kept, no entry
      {40.02f, kPi, false, kPi},    // 0.02 away: not the intact fold's
      {40.019f, kPi, true, 2.0f},
  };
  for (const auto& c : cases) {
    pf->refpoint[0] = c.x;
    pf->angle = c.angle;
    z3dchangefold* list = nullptr;
    placetearpiece(intact_, piece_, true, &list);
    EXPECT_FLOAT_EQ(pf->angle, c.after) << c.x;
    EXPECT_EQ(list != nullptr, c.entry) << c.x;
    while (list != nullptr) {
      z3dchangefold* n = list->next;
      releasechangefold(&list);
      list = n;
    }
  }
  // Every piece laid back on behalf of the intact design itself: the piece
  // takes its angle, and no entry is recorded, none being the design's.
  pf->refpoint[0] = 40.0f;
  pf->angle = kPi;
  z3dchangefold* list = nullptr;
  placetearpieces(doc_, intact_, true, &list);
  EXPECT_FLOAT_EQ(pf->angle, 2.0f);
  EXPECT_EQ(list, nullptr);
}

TEST_F(TearGroups, APieceFoldsBendIsPosedAtTheAngleItTakes) {
  zfold* pf = piece_->foldlist;
  pf->start[0] = pf->end[0] = 40;
  pf->refpoint[0] = 40;
  pf->refpoint[1] = 2.5f;
  bendtest::straightbend(pf, piece_->facelist, piece_->facelist->next, 40, 45, 2.5f, 5);
  intact_->foldlist->angle = 2.0f;
  // Unchanged (within 1e-5): the bend keeps its last pose.
  pf->angle = 2.0f + 5e-6f;
  pf->bend->strips[0].points[2].n13[2] = 7;
  placetearpiece(intact_, piece_, true, nullptr);
  EXPECT_EQ(pf->bend->strips[0].points[2].n13[2], 7);
  // Flat, taking the intact design's angle: posed at it.
  pf->angle = kPi;
  placetearpiece(intact_, piece_, true, nullptr);
  EXPECT_FLOAT_EQ(pf->angle, 2.0f);
  const zbendpoint& p = pf->bend->strips[0].points[2];
  EXPECT_NE(p.n13[2], 7);
  EXPECT_NEAR(std::hypot(std::hypot(p.n13[0], p.n13[1]), p.n13[2]), 1, 1e-4);
}

TEST_F(TearGroups, ResetLeavesAGroupWhosePieceWasMovedAway) {
  zfold* pf = piece_->foldlist;
  pf->start[0] = pf->end[0] = 40;
  pf->refpoint[0] = 40;
  intact_->foldlist->angle = 2.0f;
  // Turned away from the intact design: nothing is placed.
  piece_->basefacep->facetransform.m[0] = 0;
  piece_->basefacep->facetransform.m[1] = 1;
  piece_->basefacep->facetransform.m[3] = -1;
  piece_->basefacep->facetransform.m[4] = 0;
  resetteargroup(doc_, false, intact_);
  EXPECT_FLOAT_EQ(pf->angle, kPi);
  EXPECT_EQ(piece_->invisible, 1);
  // Lying on it, the piece takes its flat folds' angles again.
  piece_->basefacep->facetransform = kIdentity3d;
  resetteargroup(doc_, false, intact_);
  EXPECT_FLOAT_EQ(pf->angle, 2.0f);
}

}  // namespace

namespace {

int foldentries(const z3dchange* r) {
  int n = 0;
  for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next) ++n;
  return n;
}

TEST_F(TearAway, APeeledChainTurnsItsFoldsStepByStep) {
  zfolddesign* strip = peelstrip();
  zfold* f1 = strip->foldlist;
  zfold* f2 = f1->masterlink;
  zTearAwayAnimData t = peelrecord(strip);
  ASSERT_EQ(inittearaway(doc_, 0, &t), 1);
  EXPECT_EQ(t.wholepiece, 0);
  EXPECT_FLOAT_EQ(t.peelangle, 30.0f);
  EXPECT_EQ(t.curlangle, 0.0f);  // nothing curls
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &t), 1);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  // Rest, switch, two peeling steps (the last face has no fold to turn),
  // the move-away.
  EXPECT_EQ(a->framecount, 6);
  const z3dchange* step0 = a->ahead->next->next;
  const z3dchange* step1 = step0->next;
  EXPECT_EQ(foldentries(step0), 1);
  EXPECT_EQ(foldentries(step1), 2);
  const float e = 150.0f * 0.01745329f;
  EXPECT_EQ(step0->folds->fold, f1);
  EXPECT_NEAR(step0->folds->values[0], e, 1e-5);
  EXPECT_EQ(step1->folds->fold, f1);
  EXPECT_NEAR(step1->folds->values[0], e, 1e-5);
  EXPECT_EQ(step1->folds->next->fold, f2);
  EXPECT_NEAR(step1->folds->next->values[0], -kPi / 2, 1e-5);
  for (const z3dchange* r = a->ahead; r != nullptr; r = r->next) EXPECT_EQ(r->curves, nullptr);
  EXPECT_FLOAT_EQ(step1->next->duration, 1.0f);  // the move-away
  iClearTearAwayAnim_impl(&t);
}

TEST_F(TearAway, AStripInsideTheChainPartsItInTwoRunsThatLeaveTheStripsFoldsAlone) {
  // Two faces, a strip one unit wide, a last face: torn along x.
  using foldtest::outline;
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10),
                           outline({{20, 0}, {21, 0}, {21, 10}, {20, 10}}), outline({{21, 0}, {31, 0}, {31, 10}, {21, 10}})});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* strip = b->next;
  zfoldface* c = strip->next;
  zfold* f1 = fold(d, a, b, 10, 0, 10, 10, kPi);
  zfold* f2 = fold(d, b, strip, 20, 0, 20, 10, kPi);
  zfold* f3 = fold(d, strip, c, 21, 0, 21, 10, kPi);
  f1->refpoint[0] = 10, f1->refpoint[1] = 5;
  f2->refpoint[0] = 20, f2->refpoint[1] = 5;
  f3->refpoint[0] = 21, f3->refpoint[1] = 5;
  d->basefacep = a;
  d->teargroup = 3;
  d->tearpart = 1;
  zTearAwayAnimData t{};
  t.design = d;
  t.chain = static_cast<ztearchainentry*>(std::calloc(4, sizeof(ztearchainentry)));
  t.chain[0] = {a, f1, 0, 0};
  t.chain[1] = {b, f2, 0, 0};
  t.chain[2] = {strip, f3, 0, 0};
  t.chain[3] = {c, nullptr, 0, 0};
  t.chainlength = 4;
  t.teardirection[0] = 1;
  t.tearlength = 31;
  t.endpoint[0] = 30;
  t.endpoint[1] = 5;
  ASSERT_EQ(inittearaway(doc_, 0, &t), 1);
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &t), 1);
  EXPECT_EQ(t.narrowindex, 2);
  EXPECT_EQ(t.narrowinside, 1);
  EXPECT_EQ(t.firstrun, 2);
  // The first run opens the fold before the strip's neighbour; the folds on
  // either side of the strip tear rather than open.
  z3danimation* anim = findanimation(doc_, 0);
  ASSERT_NE(anim, nullptr);
  int first = 0;
  for (const z3dchange* r = anim->ahead; r != nullptr; r = r->next)
    for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next) {
      EXPECT_NE(e->fold, f2);
      EXPECT_NE(e->fold, f3);
      if (e->fold == f1) ++first;
    }
  EXPECT_GE(first, 1);
  iClearTearAwayAnim_impl(&t);
}

}  // namespace

namespace {

TEST_F(TearAway, StartPoseFramesAndSavedTearTexts) {
  z3danimation* a = newanimation(doc_, 0);
  // Behind: one frame of 0.5 s; ahead: 0.3 s and 0.0 s.
  for (float d : {0.5f}) {
    z3dchange* r = newchange();
    r->duration = d;
    a->behind = r;
  }
  z3dchange* x = newchange();
  x->duration = 0.3f;
  z3dchange* y = newchange();
  y->duration = 0.0f;
  x->next = y;
  a->ahead = x;
  EXPECT_EQ(takestartpose(a, 0), 1);
  EXPECT_EQ(a->ahead, y);
  EXPECT_EQ(a->behind, nullptr);
  EXPECT_FLOAT_EQ(a->ahead->next->duration, 0.3f);
  EXPECT_FLOAT_EQ(a->ahead->next->next->duration, 0.5f);
  // Without a zero-duration frame: 0, and the behind frames still follow.
  y->duration = 0.1f;
  z3dchange* z = newchange();
  z->duration = 0.7f;
  a->behind = z;
  EXPECT_EQ(takestartpose(a, 0), 0);
  EXPECT_EQ(a->behind, nullptr);
  int n = 0;
  for (const z3dchange* r = a->ahead; r != nullptr; r = r->next) ++n;
  EXPECT_EQ(n, 4);
  freeanimation(doc_, a);

  // The saved frames of a design document name designs by place.
  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  flat->rootsection = newnamedtreenode("");
  flat->loaded = 1;
  definevarbyname(flat, "ANIM.");
  definevarbyname(flat, "ANIM.U1.");
  setrealvarbyname(flat, "ANIM.U1.TIME", 1);
  settextvarbyname(flat, "ANIM.U1.T1$", "9 1 3.14");  // past the list
  EXPECT_EQ(animtearpieces(doc_, flat), 1);
  settextvarbyname(flat, "ANIM.U1.T1$", "2 1 3.14");  // the piece
  EXPECT_EQ(animtearpieces(doc_, flat), 2);
  freedoc(flat);
  std::free(flat);
}

TEST_F(TearAway, RemovingADesignsTearFramesLeavingOneDeletesTheAnimation) {
  z3danimation* a = newanimation(doc_, 0);
  state()->curanim = a;
  z3dchange* hidden = newchange();
  adddesignchange(hidden, piece_)->invisible = 1;
  z3dchange* shown = newchange();
  adddesignchange(shown, piece_)->invisible = 0;
  hidden->next = shown;
  a->ahead = hidden;
  recountframes(a);
  ASSERT_EQ(a->framecount, 3);
  EXPECT_EQ(findtearstart(doc_, a, true, piece_), 1);
  // Two neighbouring frames are no tear-away of the piece; three are.
  piece_->invisible = 0;
  EXPECT_EQ(tearstate(doc_, piece_), 0);
  z3dchange* moved = newchange();
  adddesignchange(moved, piece_);
  shown->next = moved;
  recountframes(a);
  EXPECT_EQ(tearstate(doc_, piece_), 2);
  EXPECT_TRUE(grouphastearframes(doc_, intact_));
  EXPECT_EQ(removeteardesignframes(doc_, piece_), 3);
  EXPECT_EQ(findanimation(doc_, 0), nullptr);
}

TEST_F(TearAway, FindingATearStartWhileAnotherAnimationIsCurrentComesBackToItsOwnFrame) {
  z3danimation* a = newanimation(doc_, 0);
  z3dchange* head = nullptr;
  z3dchange** tail = &head;
  for (int k = 0; k < 4; ++k) {
    z3dchange* r = newchange();
    adddesignchange(r, piece_)->invisible = k == 1 ? 1 : 0;
    *tail = r;
    tail = &r->next;
  }
  a->ahead = head;
  recountframes(a);
  state()->curanim = a;
  gotoframe(doc_, 4);
  // The configurations record, current and on its first frame.
  z3danimation* config = newanimation(doc_, 1);
  config->ahead = newchange();
  recountframes(config);
  state()->curanim = config;
  EXPECT_EQ(findtearstart(doc_, a, true, piece_), 2);
  int current = 0;
  state()->curanim = a;
  getanimframes(doc_, &current);
  EXPECT_EQ(current, 4);
  EXPECT_EQ(findtearstart(doc_, a, false, piece_), 2);
  getanimframes(doc_, &current);
  EXPECT_EQ(current, 2);
}

TEST_F(TearAway, MakingTheAnimationCurrentTakesTheConfigurationsStartingPoseFirst) {
  z3danimation* plain = newanimation(doc_, 0);
  z3danimation* config = newanimation(doc_, 1);
  zfoldface* f = piece_->facelist;
  f->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
  for (int i = 0; i < 5; ++i) f->bendrecord[i] = static_cast<float>(i + 1);
  // A later configuration, then the starting pose (a zero duration).
  z3dchange* later = newchange();
  later->duration = 1.0f;
  const float laterpose[5] = {20, 20, 20, 20, 20};
  addcurvechange(later, piece_, f, laterpose);
  z3dchange* start = newchange();
  const float pose[5] = {6, 7, 8, 9, 10};
  addcurvechange(start, piece_, f, pose);
  later->next = start;
  config->ahead = later;
  recountframes(config);
  state()->curanim = config;
  EXPECT_EQ(makeanimcurrent(doc_), plain);
  EXPECT_EQ(state()->curanim, plain);
  // Only the starting pose was applied, and it leads the list again.
  EXPECT_EQ(config->ahead, start);
  EXPECT_EQ(start->next, later);
  EXPECT_FLOAT_EQ(f->bendrecord[0], 6.0f);
  EXPECT_FLOAT_EQ(f->bendrecord[4], 10.0f);
  EXPECT_FLOAT_EQ(later->curves->bend[0], 20.0f);
  // Without a starting pose the configuration stays as it is.
  start->duration = 0.5f;
  state()->curanim = config;
  makeanimcurrent(doc_);
  EXPECT_EQ(state()->curanim, plain);
  EXPECT_FLOAT_EQ(f->bendrecord[0], 6.0f);
}

TEST_F(TearAway, RemovingATearGivesALaterContinuedTearItsOwnRestAndSwitchFrames) {
  z3danimation* a = newanimation(doc_, 0);
  state()->curanim = a;
  // The earlier tear's frame, the later tear's short switch (naming only
  // the piece, with a fold step of its own) and its move-away.
  z3dchange* earlier = newchange();
  adddesignchange(earlier, piece_)->invisible = 1;
  earlier->duration = 0.5f;
  z3dchange* sw = newchange();
  adddesignchange(sw, piece_);
  addfoldchange(sw, piece_, piece_->foldlist, 1.0f, 0, 0);
  sw->duration = 0.06f;
  z3dchange* move = newchange();
  adddesignchange(move, piece_);
  move->duration = 1.0f;
  earlier->next = sw;
  sw->next = move;
  a->ahead = earlier;
  recountframes(a);
  data_.animpresent = 1;
  data_.startframe = 1;
  data_.endframe = 2;
  ASSERT_EQ(removetearframes(doc_, &data_), 2);
  // Rest, switch, the switch's fold step, the move-away.
  ASSERT_EQ(a->framecount, 5);
  const z3dchange* rest = a->ahead;
  EXPECT_EQ(rest, sw);
  ASSERT_EQ(entries(rest), 2);
  EXPECT_FLOAT_EQ(rest->duration, 0.03f);
  EXPECT_EQ(rest->folds, nullptr);
  const z3dchange* torn = rest->next;
  ASSERT_EQ(entries(torn), 2);
  for (const z3dchangedesign* e = torn->designs; e != nullptr; e = e->next)
    EXPECT_EQ(e->invisible, e->design == intact_ ? 1 : 0);
  const z3dchange* step = torn->next;
  ASSERT_NE(step->folds, nullptr);
  EXPECT_EQ(step->folds->fold, piece_->foldlist);
  EXPECT_FLOAT_EQ(step->duration, 0.06f);
  EXPECT_EQ(step->designs, nullptr);
  EXPECT_EQ(step->next, move);
  // At rest the intact design shows.
  EXPECT_EQ(intact_->invisible, 0);
  EXPECT_EQ(piece_->invisible, 1);
}

}  // namespace

namespace {

TEST_F(TearAway, AChainOfAnotherDesignsFacesWritesNothing) {
  ASSERT_EQ(inittearaway(doc_, 0, &data_), 1);
  data_.chain[0].face = intact_->facelist;
  EXPECT_EQ(iMakeTearAwayAnim_impl(doc_, &data_), 0);
  EXPECT_EQ(findanimation(doc_, 0), nullptr);
  data_.chain[0] = {piece_->facelist, intact_->foldlist, 0, 0};
  EXPECT_EQ(iMakeTearAwayAnim_impl(doc_, &data_), 0);
}

}  // namespace

namespace {

TEST_F(TearGroups, NearestFaceAndGroupSettings) {
  // The second face of the intact design turned up about its fold at x = 40.
  zmatrix3d& t = intact_->facelist->next->facetransform;
  t = kIdentity3d;
  t.m[0] = 0, t.m[2] = 1, t.m[6] = -1, t.m[8] = 0;  // x goes to z
  t.m[9] = 40, t.m[11] = -40;
  const float target[3] = {40, 20, 5};  // 5 up the turned face
  float d = 0, q[3] = {0, 0, 0};
  EXPECT_EQ(nearestfaceto(intact_, target, &d, q), intact_->facelist->next);
  EXPECT_LT(d, 0.01f);
  float p[2];
  facepointfor3d(intact_, intact_->facelist->next, target, p);
  EXPECT_NEAR(p[0], 45, 0.01);
  EXPECT_NEAR(p[1], 20, 0.01);
  const float off[3] = {-50, 20, 0};
  EXPECT_EQ(nearestfaceto(intact_, off, &d, q), nullptr);
  // The piece takes the intact design's board.
  intact_->reals3[2] = 0.4f;
  intact_->inside.diffuse = 0x123456;
  std::snprintf(intact_->flutecode, sizeof intact_->flutecode, "B");
  intact_->board.nmediums = 1;
  intact_->board.flutes[0].pitch = 7.0f;
  intact_->board.liners[0].name = "K";
  copyteargroupsettings(doc_, intact_);
  EXPECT_EQ(piece_->board.nmediums, 1);
  EXPECT_FLOAT_EQ(piece_->board.flutes[0].pitch, 7.0f);
  EXPECT_EQ(piece_->board.liners[0].name, "K");
  EXPECT_FLOAT_EQ(piece_->reals3[2], 0.4f);
  EXPECT_EQ(piece_->inside.diffuse, 0x123456u);
  EXPECT_STREQ(piece_->flutecode, "B");
}

}  // namespace

namespace {

TEST_F(TearGroups, PieceMatesFindAPartnerOnTheNeighbouringPiece) {
  zfolddesign* other = design({foldtest::square(5, 0, 5)});
  other->teargroup = 1;
  other->tearpart = 2;
  other->reals3[1] = 0.5f;
  piece_->reals3[1] = 0.5f;
  zfoldmate* m = newfoldmate();
  std::snprintf(m->name, sizeof m->name, "seam");
  m->face = piece_->facelist->next;  // the square at x 5..10, where the other piece lies
  m->design = piece_;
  m->point[0] = 7;
  m->point[1] = 2;
  zitem* tail = nullptr;
  appenditemtail(newlinexy(6, 2, 8, 2), &m->markers, &tail);
  piece_->mates = m;
  linkpiecemates(doc_, intact_);
  ASSERT_NE(m->partner, nullptr);
  EXPECT_EQ(m->partnerdesign, other);
  EXPECT_EQ(m->partner->face, other->facelist);
  EXPECT_EQ(m->engaged, 1);
  EXPECT_NEAR(m->partner->point[0], 7, 1e-4);
  EXPECT_EQ(other->mates, m->partner);
  EXPECT_EQ(other->facelist->labels, m->partner);
  // Copied onto a face that holds the whole marker only.
  zfolddesign* small = design({foldtest::square(7, 0, 5)});
  copymatestoface(piece_, piece_->facelist->next, small, small->facelist);
  EXPECT_EQ(small->mates, nullptr);
  zfolddesign* large = design({foldtest::square(0, 0, 20)});
  m->matefold = nullptr;
  copymatestoface(piece_, piece_->facelist->next, large, large->facelist);
  ASSERT_NE(large->mates, nullptr);
  EXPECT_EQ(large->mates->partner, nullptr);
  EXPECT_EQ(large->mates->engaged, 0);
  EXPECT_EQ(large->facelist->labels, large->mates);
  // A marker whose ends and middle lie on the face but which crosses a
  // notch of it is not wholly on it; one along the face's edge is.
  zfolddesign* notched = design({foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {6, 20}, {6, 5}, {4, 5}, {4, 20}, {0, 20}})});
  zfolddesign* source = design({foldtest::square(0, 0, 30)});
  zfoldmate* across = newfoldmate();
  across->face = source->facelist;
  across->design = source;
  zitem* t2 = nullptr;
  appenditemtail(newlinexy(2, 15, 22, 15), &across->markers, &t2);
  source->mates = across;
  copymatestoface(source, source->facelist, notched, notched->facelist);
  EXPECT_EQ(notched->mates, nullptr);
  zitem* t3 = nullptr;
  idelitemlist_impl(&across->markers);
  appenditemtail(newlinexy(0, 5, 0, 15), &across->markers, &t3);
  copymatestoface(source, source->facelist, notched, notched->facelist);
  EXPECT_NE(notched->mates, nullptr);
  // A mate without markers has nothing off the face: it is copied too.
  zfolddesign* bare = design({foldtest::square(0, 0, 30)});
  idelitemlist_impl(&across->markers);
  copymatestoface(source, source->facelist, bare, bare->facelist);
  EXPECT_NE(bare->mates, nullptr);
}

}  // namespace

namespace {

TEST_F(TearAway, SettingUpWithoutAnEarlierTearGoesToTheEndUnlessAskedToStay) {
  for (const int mode : {0, 1}) {
    z3danimation* a = newanimation(doc_, 0);
    z3dchange* head = nullptr;
    z3dchange** tail = &head;
    for (int k = 0; k < 4; ++k) {
      z3dchange* r = newchange();
      addfoldchange(r, intact_, intact_->foldlist, 2.0f + 0.1f * k, 0, 0);
      *tail = r;
      tail = &r->next;
    }
    a->ahead = head;
    recountframes(a);
    state()->curanim = a;
    gotoframe(doc_, 2);
    zTearAwayAnimData t = data_;
    t.chain = static_cast<ztearchainentry*>(std::calloc(1, sizeof(ztearchainentry)));
    t.chain[0] = data_.chain[0];
    ASSERT_EQ(inittearaway(doc_, mode, &t), 1);
    EXPECT_EQ(t.replacesframes, 0) << mode;
    int current = 0;
    getanimframes(doc_, &current);
    EXPECT_EQ(current, mode == 1 ? 2 : 5) << mode;
    iClearTearAwayAnim_impl(&t);
    state()->curanim = nullptr;
    freeanimation(doc_, a);
  }
}

TEST_F(TearAway, GroupJumpsApplyOnlyTheGroupsDesignEntries) {
  z3danimation* a = newanimation(doc_, 0);
  z3dchange* r1 = newchange();
  adddesignchange(r1, piece_)->invisible = 1;
  r1->designs->placement.m[9] = 7;  // the piece moved in x
  addfoldchange(r1, intact_, intact_->foldlist, 1.0f, 0, 0);
  z3dchange* r2 = newchange();
  adddesignchange(r2, intact_)->invisible = 1;
  r1->next = r2;
  a->ahead = r1;
  recountframes(a);
  const float angle = intact_->foldlist->angle;
  jumpgroupframes(a, doc_, piece_, 3);
  EXPECT_EQ(piece_->invisible, 1);
  EXPECT_EQ(intact_->invisible, 1);
  EXPECT_FLOAT_EQ(piece_->basefacep->facetransform.m[9], 7);
  EXPECT_FLOAT_EQ(intact_->foldlist->angle, angle);  // fold entries are not applied
  EXPECT_EQ(a->behind, r2);
  jumpgroupframes(a, doc_, piece_, 1);
  EXPECT_EQ(piece_->invisible, 0);
  EXPECT_EQ(intact_->invisible, 0);
  EXPECT_FLOAT_EQ(piece_->basefacep->facetransform.m[9], 0);
  // The piece is turned over about x: its entries follow the turn.
  const zmatrix3d old = piece_->basefacep->facetransform;
  piece_->basefacep->facetransform.m[4] = -1;
  piece_->basefacep->facetransform.m[8] = -1;
  reexpressentries(a, piece_, old);
  EXPECT_FLOAT_EQ(r1->designs->placement.m[4], -1);
  EXPECT_FLOAT_EQ(r1->designs->placement.m[9], 7);
  freeanimation(doc_, a);
}

}  // namespace

namespace {

TEST_F(TearAway, AnEarlierWholePieceTearIsReadBack) {
  ASSERT_EQ(inittearaway(doc_, 0, &data_), 1);
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &data_), 1);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_EQ(a->framecount, 4);
  int continues = -1, whole = -1;
  EXPECT_GT(findtearframes(doc_, a, piece_, &continues, &whole), 0);
  EXPECT_EQ(whole, 1);
  // A second tear of the same piece finds the first and will replace it.
  zTearAwayAnimData again = data_;
  again.chain = static_cast<ztearchainentry*>(std::calloc(1, sizeof(ztearchainentry)));
  again.chain[0] = data_.chain[0];
  ASSERT_EQ(inittearaway(doc_, 1, &again), 1);
  EXPECT_EQ(again.replacesframes, 1);
  EXPECT_EQ(again.wholepiece, 1);
  EXPECT_FLOAT_EQ(again.moveduration, 3.0f);
  EXPECT_GT(again.startframe, 0);
  EXPECT_LE(again.endframe, a->framecount);
  // Made again, it takes the earlier one's place: still four frames.
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &again), 1);
  EXPECT_EQ(findanimation(doc_, 0)->framecount, 4);
  iClearTearAwayAnim_impl(&again);
}

}  // namespace

namespace {

constexpr zmatrix3d kFaceDown = {{1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0}};

// The torn piece lies face down; pieces lying face down on it leave with it
// when they share a tear edge with it, others stay.
class TearCompanions : public TearAway {
 protected:
  void SetUp() override {
    TearAway::SetUp();
    // The whole group lies face down: the tear lays its pieces back on the
    // intact design before they leave.
    for (zfolddesign* d : {intact_, piece_})
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->facetransform = kFaceDown;
    onit_ = lying(2, true);
    apart_ = lying(3, false);
    marktear(piece_->facelist);
  }
  // A 5 x 5 piece of the group face down 0.1 above the torn piece's first face.
  zfolddesign* lying(int part, bool tearedge) {
    zfolddesign* d = design({foldtest::square(0, 0, 5)});
    d->teargroup = 1;
    d->tearparts = 1;
    d->tearpart = static_cast<int16_t>(part);
    d->basefacep = d->facelist;
    d->facelist->facetransform = kFaceDown;
    d->facelist->facetransform.m[11] = 0.1f;
    if (tearedge) marktear(d->facelist);
    return d;
  }
  // The edge x = 0 of a square tears.
  static void marktear(zfoldface* f) {
    zitem* last = f->outlineitems;
    while (last->next != nullptr) last = last->next;
    asline(last)->typecode = 105;
  }
  zfolddesign* onit_ = nullptr;
  zfolddesign* apart_ = nullptr;
};

TEST_F(TearCompanions, PiecesOnTheTornPieceSharingATearEdgeLeaveWithIt) {
  std::vector<zfolddesign*> list;
  zpt3 dir{0, 0, 0};
  ASSERT_EQ(companionpieces(doc_, piece_, nullptr, &list, &dir), 2);
  EXPECT_EQ(list[0], piece_);
  EXPECT_EQ(list[1], onit_);
  EXPECT_NEAR(dir.z, 1.0f, 1e-5f);
  EXPECT_TRUE(sharestearedge(piece_, onit_));
  EXPECT_FALSE(sharestearedge(piece_, apart_));
  // A whole design and a design of no group take nobody along.
  EXPECT_EQ(companionpieces(doc_, intact_, nullptr, &list, &dir), 0);
  EXPECT_TRUE(list.empty());
  // Raised farther than the tolerance (0.2 without a caliper), or face up,
  // the piece stays behind.
  onit_->facelist->facetransform.m[11] = 0.5f;
  EXPECT_EQ(companionpieces(doc_, piece_, nullptr, &list, &dir), 1);
  onit_->facelist->facetransform = kIdentity3d;
  EXPECT_EQ(companionpieces(doc_, piece_, nullptr, &list, &dir), 1);
}

TEST_F(TearCompanions, AWholePieceTearMovesItsCompanionsAlong) {
  ASSERT_EQ(inittearaway(doc_, 0, &data_), 1);
  ASSERT_EQ(data_.wholepiece, 1);
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &data_), 1);
  z3danimation* a = findanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  const z3dchange* away = a->ahead->next->next;
  ASSERT_NE(away, nullptr);
  ASSERT_EQ(entries(away), 2);
  for (const z3dchangedesign* e = away->designs; e != nullptr; e = e->next) {
    EXPECT_TRUE(e->design == piece_ || e->design == onit_);
    // Up, away from the faces lying face down.
    EXPECT_NEAR(e->placement.m[11] - e->design->basefacep->facetransform.m[11], data_.movedistance, 1e-4);
  }
}

// A second tear-away of a piece reads how the first one moved it off.
TEST_F(TearAway, TheEarlierMoveIsReadBack) {
  ASSERT_EQ(inittearaway(doc_, 0, &data_), 1);
  data_.movedistance = 20;
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &data_), 1);
  zTearAwayAnimData again = data_;
  again.chain = static_cast<ztearchainentry*>(std::calloc(1, sizeof(ztearchainentry)));
  again.chain[0] = data_.chain[0];
  ASSERT_EQ(inittearaway(doc_, 1, &again), 1);
  ASSERT_EQ(again.replacesframes, 1);
  EXPECT_NEAR(again.movedistance, 20.0f, 1e-3f);
  iClearTearAwayAnim_impl(&again);
}

// A design held by the torn design's mate rides on the mate's face in
// every frame, and the animation ends where it was.
TEST_F(TearAway, AttachedDesignsTakeTheirPoseIntoEveryFrame) {
  zfolddesign* held = design({foldtest::square(1, 1, 2)});
  held->basefacep = held->facelist;
  held->facelist->facetransform.m[9] = 1;  // one unit beside its place
  zfoldmate* m = newfoldmate();
  m->face = piece_->facelist;
  m->design = piece_;
  m->partnerdesign = held;
  piece_->mates = m;
  z3danimation* a = newanimation(doc_, 0);
  z3dchange* r1 = newchange();
  adddesignchange(r1, piece_)->placement.m[11] = 5;
  z3dchange* r2 = newchange();
  adddesignchange(r2, piece_)->placement.m[11] = 10;
  adddesignchange(r2, held)->placement.m[10] = 99;  // replaced
  r1->next = r2;
  a->ahead = r1;
  recountframes(a);
  state()->curanim = a;
  posesattachedinframes(doc_, a, piece_);
  int current = 0;
  getanimframes(doc_, &current);
  EXPECT_EQ(current, 1);
  EXPECT_FLOAT_EQ(held->facelist->facetransform.m[9], 1);
  int k = 0;
  for (const z3dchange* r : {r1, r2}) {
    ++k;
    int found = 0;
    for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next)
      if (e->design == held) {
        ++found;
        EXPECT_FLOAT_EQ(e->placement.m[9], 1) << k;
        EXPECT_FLOAT_EQ(e->placement.m[10], 0) << k;
        EXPECT_FLOAT_EQ(e->placement.m[11], 5.0f * k) << k;
      }
    EXPECT_EQ(found, 1) << k;
  }
  gotoframe(doc_, 3);
  EXPECT_FLOAT_EQ(held->facelist->facetransform.m[11], 10);
  gotoframe(doc_, 1);
  EXPECT_FLOAT_EQ(held->facelist->facetransform.m[11], 0);
  // No mate holding another design: nothing is written.
  piece_->mates = nullptr;
  freefoldmate(m);
  zfolddesign* none = design({foldtest::square(0, 0, 1)});
  posesattachedinframes(doc_, a, none);
  EXPECT_EQ(r1->designs->next->next, nullptr);
  freeanimation(doc_, a);
}

}  // namespace

namespace {

// A peeled strip moved off at an angle between its face normal and the
// tear direction: a second tear-away of it reads the distance and angle.
TEST_F(TearAway, AnEarlierPeeledMoveIsReadBackAsDistanceAndAngle) {
  zfolddesign* strip = peelstrip();
  zTearAwayAnimData t = peelrecord(strip);
  ASSERT_EQ(inittearaway(doc_, 0, &t), 1);
  t.movedistance = 7;
  t.movedirection = 30;
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &t), 1);
  zTearAwayAnimData again = peelrecord(strip);
  ASSERT_EQ(inittearaway(doc_, 1, &again), 1);
  ASSERT_EQ(again.replacesframes, 1);
  EXPECT_NEAR(again.movedistance, 7.0f, 1e-3f);
  EXPECT_NEAR(again.movedirection, 30.0f, 1e-2f);
  // Not turned: the turn is the one the peel leaves, half the curl angle
  // read back (nothing curled) plus the peel angle read back (30).
  EXPECT_NEAR(again.turnangle, 30.0f, 1e-3f);
  iClearTearAwayAnim_impl(&t);
  iClearTearAwayAnim_impl(&again);
}

TEST_F(TearAway, AnEarlierTearEndingInAFoldGivesBackThatFoldsTurn) {
  zfolddesign* strip = peelstrip();
  auto record = [&] {
    zTearAwayAnimData t{};
    t.design = strip;
    t.chain = static_cast<ztearchainentry*>(std::calloc(2, sizeof(ztearchainentry)));
    t.chain[0] = {strip->facelist, strip->foldlist, 0, 0};
    t.chain[1] = {strip->facelist->next, strip->foldlist->masterlink, 0, 0};
    t.chainlength = 2;
    t.chainend = 1;
    t.teardirection[0] = 1;
    t.tearlength = 20;
    t.endpoint[0] = 15;
    t.endpoint[1] = 5;
    return t;
  };
  zTearAwayAnimData t = record();
  ASSERT_EQ(inittearaway(doc_, 0, &t), 1);
  t.turnangle = 50;
  ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &t), 1);
  zTearAwayAnimData again = record();
  ASSERT_EQ(inittearaway(doc_, 1, &again), 1);
  ASSERT_EQ(again.replacesframes, 1);
  EXPECT_NEAR(again.turnangle, 50.0f, 1e-3f);
  iClearTearAwayAnim_impl(&t);
  iClearTearAwayAnim_impl(&again);
}

}  // namespace

namespace {

// Any number of held designs take their poses, past fifty.
TEST_F(TearAway, SixtyAttachedDesignsAllTakeTheirPoses) {
  std::vector<zfolddesign*> held;
  for (int k = 0; k < 60; ++k) {
    zfolddesign* h = design({foldtest::square(0, 0, 1)});
    h->basefacep = h->facelist;
    zfoldmate* m = newfoldmate();
    m->face = piece_->facelist;
    m->design = piece_;
    m->partnerdesign = h;
    m->next = piece_->mates;
    piece_->mates = m;
    held.push_back(h);
  }
  z3danimation* a = newanimation(doc_, 0);
  z3dchange* r = newchange();
  adddesignchange(r, piece_)->placement.m[10] = 3;
  a->ahead = r;
  recountframes(a);
  state()->curanim = a;
  posesattachedinframes(doc_, a, piece_);
  int entries = 0;
  for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next)
    if (e->design != piece_) {
      ++entries;
      EXPECT_FLOAT_EQ(e->placement.m[10], 3);
    }
  EXPECT_EQ(entries, 60);
  freeanimation(doc_, a);
}

}  // namespace

namespace {

// A strip whose first two faces curl, peeled at a chosen curl and peel
// angle (with and without a curl-back first): a second tear-away reads
// them back, and the turn the peel left follows them.
TEST_F(TearAway, AnEarlierCurledPeelIsReadBack) {
  struct Case {
    float peel, curl, size;
    int16_t curlback;
  };
  int group = 10;
  for (const Case c : {Case{20, 12, 4, 0}, Case{35, 8, 3, 1}}) {
    SCOPED_TRACE(c.peel);
    zfolddesign* strip = peelstrip();
    strip->teargroup = ++group;  // each case a group of its own
    zbentface bent[2];
    bent[0].width = bent[1].width = 10;
    strip->facelist->benddata = &bent[0];
    strip->facelist->next->benddata = &bent[1];
    const auto curling = [&] {
      zTearAwayAnimData t = peelrecord(strip);
      t.chain[0].curl = t.chain[1].curl = 1;
      t.curls = 1;
      return t;
    };
    zTearAwayAnimData t = curling();
    ASSERT_EQ(inittearaway(doc_, 0, &t), 1);
    t.peelangle = c.peel;
    t.curlangle = c.curl;
    t.curlsize = c.size;
    t.curlback = c.curlback;
    ASSERT_EQ(iMakeTearAwayAnim_impl(doc_, &t), 1);
    zTearAwayAnimData again = curling();
    again.curls = 0;  // only the frames tell that it curled
    ASSERT_EQ(inittearaway(doc_, 1, &again), 1);
    ASSERT_EQ(again.replacesframes, 1);
    EXPECT_NEAR(again.peelangle, c.peel, 1e-3f);
    EXPECT_NEAR(again.curlangle, c.curl, 1e-3f);
    EXPECT_NEAR(again.curlsize, c.size, 1e-4f);
    EXPECT_EQ(again.curls, 1);
    EXPECT_EQ(again.curlback, c.curlback);
    EXPECT_NEAR(again.turnangle, 0.5f * c.curl + c.peel, 1e-3f);
    iClearTearAwayAnim_impl(&t);
    iClearTearAwayAnim_impl(&again);
    if (z3danimation* a = findanimation(doc_, 0)) freeanimation(doc_, a);
    state()->curanim = nullptr;
    strip->facelist->benddata = strip->facelist->next->benddata = nullptr;
  }
}

}  // namespace

namespace {

// The curve entries of one frame for a face.
std::vector<const z3dchangecurve*> curvesfor(const z3dchange* r, const zfoldface* f) {
  std::vector<const z3dchangecurve*> out;
  for (const z3dchangecurve* c = r->curves; c != nullptr; c = c->next)
    if (c->face == f) out.push_back(c);
  return out;
}

TEST_F(TearAway, CurlingFacesAreThoseWithBendDataAndTheirShareSetsTheFlags) {
  zfolddesign* strip = peelstrip();
  zbentface bent[3];
  struct Case {
    float widths[3];  // 0: no bend data
    int16_t curl[3];
    int16_t curls, mostly;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 0, 0},
      // One face of three curls: a third of the width.
      {{10, 0, 0}, {1, 0, 0}, 1, 0},
      // A bend too narrow for a step of its own does not curl.
      {{1, 0, 0}, {0, 0, 0}, 0, 0},
      {{10, 10, 10}, {1, 1, 1}, 1, 1},
  };
  zfoldface* faces[3] = {strip->facelist, strip->facelist->next, strip->facelist->next->next};
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) {
      bent[k].width = c.widths[k];
      faces[k]->benddata = c.widths[k] > 0 ? &bent[k] : nullptr;
    }
    zTearAwayAnimData t = peelrecord(strip);
    EXPECT_EQ(setcurlflags(&t, false), c.mostly);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t.chain[k].curl, c.curl[k]) << k;
    EXPECT_EQ(t.curls, c.curls);
    EXPECT_EQ(t.mostlycurls, c.mostly);
    for (zfoldface* f : faces) EXPECT_EQ(f->bendrecord, nullptr);
    iClearTearAwayAnim_impl(&t);
  }
  // Creating gives each curling face a flat bend record.
  zTearAwayAnimData t = peelrecord(strip);
  setcurlflags(&t, true);
  ASSERT_NE(faces[0]->bendrecord, nullptr);
  EXPECT_FLOAT_EQ(faces[0]->bendrecord[0], 0.0f);
  EXPECT_FLOAT_EQ(faces[0]->bendrecord[2], kPi);
  EXPECT_FLOAT_EQ(faces[0]->bendrecord[4], kPi);
  iClearTearAwayAnim_impl(&t);
  for (zfoldface* f : faces) f->benddata = nullptr;
}

TEST_F(TearAway, ABentChainFaceStepsOverItsBendLength) {
  zfolddesign* strip = peelstrip();
  zTearAwayAnimData t = peelrecord(strip);
  t.stepunit = 0.2f;  // the floor of 2.6 step units stays below the spans
  t.stepspan = 6;
  t.chainend = 1;  // no end-of-chain additions
  t.curlangle = 30;
  // The middle face lies 10 between its folds; its bend is 4 across.
  EXPECT_NEAR(stepduration(&t, 1), 6.0f * 10 / 30, 1e-5);
  zbentface bent;
  bent.width = -4;
  strip->facelist->next->benddata = &bent;
  EXPECT_NEAR(chainfacewidth(&t, 1), 4, 1e-6);
  EXPECT_NEAR(stepduration(&t, 1), 6.0f * 4 / 30, 1e-5);
  bent.width = 0.5f;
  EXPECT_EQ(stepduration(&t, 1), 0.0f);
  strip->facelist->next->benddata = nullptr;
  iClearTearAwayAnim_impl(&t);
}

TEST_F(TearAway, CurveEntriesRunFromTheBendsOwnFoldAndTheNextFaceStartsFlat) {
  zfolddesign* strip = peelstrip();
  zfoldface* middle = strip->facelist->next;
  zfoldface* last = middle->next;
  zfold* f2 = strip->foldlist->masterlink;
  zbentface bent[2];
  bent[0].width = bent[1].width = 10;
  middle->benddata = &bent[0];
  last->benddata = &bent[1];
  z3danimation* anim = newanimation(doc_, 0);
  struct Case {
    float bendstart;  // x of the line the middle face's bend starts on
    bool direction;   // the entries run from the far side
  };
  for (const Case c : {Case{20, true}, Case{10, false}}) {
    SCOPED_TRACE(c.bendstart);
    bent[0].start[0] = c.bendstart;
    zTearAwayAnimData t = peelrecord(strip);
    t.chain[1].curl = 1;
    t.stepunit = 0.7f;
    t.stepspan = 6;
    t.peelangle = 30;
    t.curlangle = 20;
    t.curlsize = 3;
    z3dchange* start = newchange();
    anim->ahead = start;
    z3dchange* end = tearstepframes(&t, anim, start, 0, 2, 1);
    ASSERT_NE(end, nullptr);
    // The main frame after the start: the curl begins.
    const z3dchange* main = start->next;
    ASSERT_EQ(curvesfor(main, middle).size(), 1u);
    const z3dchangecurve* curl = curvesfor(main, middle)[0];
    const float turn = 2 * 20 * 0.01745329f;
    if (c.direction) {
      // A and C exchanged, D and E measured from the far side.
      EXPECT_NEAR(curl->bend[0], 10 - 3, 1e-5);
      EXPECT_NEAR(curl->bend[1], 10 - 1, 1e-5);
    } else {
      EXPECT_NEAR(curl->bend[0], 1, 1e-5);
      EXPECT_NEAR(curl->bend[1], 3, 1e-5);
    }
    EXPECT_NEAR(curl->bend[3], turn - kPi, 1e-5);
    // The next face gets its flat entry as the step ends.
    const std::vector<const z3dchangecurve*> next = curvesfor(end, last);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NEAR(next[0]->bend[3], -kPi + 2 * kPi, 1e-5);  // angle 0 minus pi, normalised
    EXPECT_EQ(end->folds != nullptr && end->folds->fold == f2, true);
    iClearTearAwayAnim_impl(&t);
    freechangelist(&anim->ahead);
  }
  // Without a curl the next face gets nothing.
  zTearAwayAnimData t = peelrecord(strip);
  t.stepunit = 0.7f;
  t.stepspan = 6;
  z3dchange* start = newchange();
    anim->ahead = start;
  z3dchange* end = tearstepframes(&t, anim, start, 0, 2, 1);
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(curvesfor(end, last).empty());
  iClearTearAwayAnim_impl(&t);
  freechangelist(&anim->ahead);
  freeanimation(doc_, anim);
  middle->benddata = last->benddata = nullptr;
}

TEST_F(TearAway, SettingUpRecomputesTheCurlFlagsWithoutBendRecords) {
  zfolddesign* strip = peelstrip();
  zbentface bent;
  bent.width = 10;
  strip->facelist->benddata = &bent;
  zTearAwayAnimData t = peelrecord(strip);
  t.chain[1].curl = t.chain[2].curl = 1;  // what a stale chain claimed
  ASSERT_EQ(inittearaway(doc_, 0, &t), 1);
  EXPECT_EQ(t.chain[0].curl, 1);
  EXPECT_EQ(t.chain[1].curl, 0);
  EXPECT_EQ(t.chain[2].curl, 0);
  EXPECT_EQ(t.curls, 1);
  EXPECT_EQ(strip->facelist->bendrecord, nullptr);
  iClearTearAwayAnim_impl(&t);
  strip->facelist->benddata = nullptr;
}

}  // namespace
