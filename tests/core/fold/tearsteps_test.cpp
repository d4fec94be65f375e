// Tear steps merged back, the step list after a strip tear, crossings of a
// cut line inside a face, and which steps may peel.
#include "core/fold/tearsteps.h"

#include <cmath>
#include <cstdlib>

#include "core/fold/tearaway.h"
#include "core/model/itemextent.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

namespace {

using foldtest::outline;
using foldtest::square;

// The two builders work together: joined makes the crease between two faces, and its result goes
// into the step list that record allocates. In the lists handed to record, a step holds a face and
// the fold that leads on to the next step, so the last step carries a null fold.
class TearSteps : public FoldDocTest {
 protected:
  // Makes a flat fold, a half turn of 3.14159265, on the vertical line at x. The crease is fixed
  // at y 0 to 10, so it suits only faces 10 high that meet there. The fold also gets a crease item
  // of its own and a reference point at the middle of the crease, (x, 5).
  zfold* joined(zfolddesign* d, zfoldface* a, zfoldface* b, float x) {
    zfold* f = fold(d, a, b, x, 0, x, 10, 3.14159265f);
    f->items = newlinexy(x, 0, x, 10);
    f->refpoint[0] = x;
    f->refpoint[1] = 5;
    return f;
  }
  zTearAwayAnimData record(zfolddesign* d, std::initializer_list<ztearchainentry> entries) {
    zTearAwayAnimData t{};
    t.design = d;
    // The block is zeroed and has four entries more than the list, so entries past chainlength
    // read as null faces and there is spare room behind the last step.
    t.chain = static_cast<ztearchainentry*>(std::calloc(entries.size() + 4, sizeof(ztearchainentry)));
    int k = 0;
    for (const ztearchainentry& e : entries) t.chain[k++] = e;
    t.chainlength = k;
    // For an empty list this reads a zeroed entry, so startface would be null.
    t.startface = t.chain[0].face;
    return t;
  }
};

TEST_F(TearSteps, TheLastSliverIsMergedBack) {
  // The panel has an area of 100 and the sliver, 0.8 wide and 10 high, adds 8. The sliver comes
  // second in the face list as well as in the step list, which the merge depends on.
  zfolddesign* d = design({square(0, 0, 10), outline({{10, 0}, {10.8f, 0}, {10.8f, 10}, {10, 10}})});
  zfoldface* panel = d->facelist;
  zfoldface* strip = panel->next;
  zfold* f = joined(d, panel, strip, 10);
  zTearAwayAnimData one = record(d, {{panel, nullptr, 0, 0}});
  EXPECT_FALSE(untearlast(doc_, &one));  // one step: nothing to merge
  cleartearawaydata(&one);
  zTearAwayAnimData t = record(d, {{panel, f, 0, 0}, {strip, nullptr, 0, 0}});
  ASSERT_TRUE(untearlast(doc_, &t));
  EXPECT_EQ(t.chainlength, 1);
  // The step left over is now the last one, so it must lose the fold that led to the sliver. That
  // fold and the sliver's face also leave the design's own lists.
  EXPECT_EQ(t.chain[0].fold, nullptr);
  EXPECT_EQ(d->facelist, panel);
  EXPECT_EQ(panel->next, nullptr);
  EXPECT_EQ(d->foldlist, nullptr);
  // 100 + 8 = 108: the panel's outline has to take in the sliver, not just drop it.
  EXPECT_NEAR(calcchainarea(panel->outlineitems), 108.0f, 0.01f);
  cleartearawaydata(&t);
}

// The copy has one face more than its master until the sliver is merged. After that both have two
// faces and one fold, and the copy's fold must turn from 3.14159 to the master's 2.0.
TEST_F(TearSteps, AMergedCopyTakesItsMastersAngles) {
  zfolddesign* m = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* mf = joined(m, m->facelist, m->facelist->next, 10);
  mf->angle = 2.0f;
  zfolddesign* c = design({square(0, 0, 10), square(10, 0, 10), outline({{20, 0}, {20.8f, 0}, {20.8f, 10}, {20, 10}})});
  c->masterp = m;
  zfoldface* panel = c->facelist;
  zfoldface* mid = panel->next;
  zfoldface* strip = mid->next;
  zfold* f = joined(c, panel, mid, 10);
  zfold* g = joined(c, mid, strip, 20);
  // The base face is held twice, as a pointer and as a number, and the two must agree after the
  // merge. The panel is the first face in the list and its number here is 1.
  c->basefacep = panel;
  c->baseface = 1;
  zTearAwayAnimData t = record(c, {{panel, f, 0, 0}, {mid, g, 0, 0}, {strip, nullptr, 0, 0}});
  ASSERT_TRUE(untearlast(doc_, &t));
  EXPECT_EQ(t.chainlength, 2);
  ASSERT_EQ(c->foldlist, f);
  // The fold takes over the angle but ends up with no link to the master's fold.
  EXPECT_EQ(f->masterlink, nullptr);
  EXPECT_NEAR(f->angle, 2.0f, 1e-5f);
  EXPECT_EQ(c->basefacep, panel);
  EXPECT_EQ(c->baseface, 1);
  cleartearawaydata(&t);
}

// The pieces match those of the first merge test, and the sliver is again the last step. Only its
// place in the design's face list differs: it comes first there, and that alone makes the merge
// refuse and leave the step list as it was.
TEST_F(TearSteps, ASliverThatIsNotTheLastFaceStays) {
  zfolddesign* d = design({outline({{10, 0}, {10.8f, 0}, {10.8f, 10}, {10, 10}}), square(0, 0, 10)});
  zfoldface* strip = d->facelist;
  zfoldface* panel = strip->next;
  zfold* f = joined(d, panel, strip, 10);
  zTearAwayAnimData t = record(d, {{panel, f, 0, 0}, {strip, nullptr, 0, 0}});
  EXPECT_FALSE(untearlast(doc_, &t));
  EXPECT_EQ(t.chainlength, 2);
  cleartearawaydata(&t);
}

TEST_F(TearSteps, AMiddleStepMergesWithBothNeighbours) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10), square(30, 0, 10)});
  zfoldface* a = d->facelist;
  zfold* f0 = joined(d, a, a->next, 10);
  zfold* f1 = joined(d, a->next, a->next->next, 20);
  zfold* f2 = joined(d, a->next->next, a->next->next->next, 30);
  zTearAwayAnimData t =
      record(d, {{a, f0, 0, 0}, {a->next, f1, 0, 0}, {a->next->next, f2, 0, 0}, {a->next->next->next, nullptr, 0, 0}});
  // Step 1 lies between steps 0 and 2, so these three become one step and four steps become two.
  t.selstep = 1;
  ASSERT_TRUE(mergetearstep(doc_, &t));
  EXPECT_EQ(t.chainlength, 2);
  EXPECT_EQ(t.stripindex, 0);
  EXPECT_EQ(t.selstep, -1);
  // The merged step leaves through the fold that step 2 had, f2. That fold started at the third
  // face, which is gone, so its first face has to become a, the face that survives with the area
  // of three squares.
  EXPECT_EQ(t.chain[0].fold, f2);
  EXPECT_EQ(f2->firstface, a);
  EXPECT_NEAR(calcchainarea(a->outlineitems), 300.0f, 0.01f);
  // The first or the last step cannot be merged this way.
  t.selstep = 0;
  EXPECT_FALSE(mergetearstep(doc_, &t));
  cleartearawaydata(&t);
}

// Checks the bookkeeping alone, with pointers and no tearing. Face 3 plays the part beyond the
// strip and face 4 the strip, so their places on the plane do not matter. The result holds two
// chains that end at the strip: faces 0 and 1 through a and z, then faces 2 and 3 through b and y.
TEST_F(TearSteps, AStripTornFromTheMiddleOfThreeGivesFive) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10), square(40, 0, 1), square(50, 0, 1)});
  zfoldface* f[5];
  int k = 0;
  for (zfoldface* x = d->facelist; x != nullptr; x = x->next) f[k++] = x;
  zfold* a = joined(d, f[0], f[1], 10);
  zfold* b = joined(d, f[1], f[2], 20);
  zfold* z = joined(d, f[1], f[4], 45);
  zfold* y = joined(d, f[3], f[4], 50);
  auto* steps = static_cast<ztearchainentry*>(std::calloc(3, sizeof(ztearchainentry)));
  steps[0] = {f[0], a, 0, 0};
  steps[1] = {f[1], b, 0, 0};
  steps[2] = {f[2], nullptr, 0, 0};
  int n = 0;
  // The list was allocated for exactly three steps and comes back with five, so the returned
  // pointer must replace the old one.
  steps = stripoutsteps(steps, 3, 1, z, f[3], y, f[4], &n);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(steps[1].fold, z);
  // The second chain runs from the far end inward. Fold b used to leave step 1 towards face 2; now
  // it belongs to face 2's own step and leads back to face 3.
  EXPECT_EQ(steps[2].face, f[2]);
  EXPECT_EQ(steps[2].fold, b);
  EXPECT_EQ(steps[3].face, f[3]);
  EXPECT_EQ(steps[3].fold, y);
  EXPECT_EQ(steps[4].face, f[4]);  // the strip is the last step; it starts the second chain at 2
  EXPECT_EQ(steps[4].fold, nullptr);
  std::free(steps);
}

TEST_F(TearSteps, CutLinesCrossInsideOrNotAtAll) {
  // The outline is a U with a notch from x 10 to 20 above y 10. A line at y 20 crosses it at x 0,
  // 10, 20 and 30, and the pair wanted is 0 and 10, the stretch inside the left arm. Taking the
  // outermost crossings, 0 and 30, would run the cut across the notch.
  zitem* u = outline({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}});
  const zcoord_tag lo{-5, 20}, hi{35, 20};
  zitem* line = newplainline(&lo, &hi);
  zcoord_tag p{-1, -1}, q{-1, -1};
  ASSERT_TRUE(insidecrossingpair(u, line, &p, &q));
  EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  EXPECT_NEAR(q.x, 10.0f, 1e-4f);
  const zcoord_tag lo2{-5, 50}, hi2{35, 50};
  zitem* away = newplainline(&lo2, &hi2);
  // Both points are set back to -1 so that a value written by the failing call would show.
  p = q = {-1, -1};
  EXPECT_FALSE(insidecrossingpair(u, away, &p, &q));
  EXPECT_EQ(p.x, -1.0f);  // nothing made up
  ideleteitem_impl(&line);
  ideleteitem_impl(&away);
  idelitemlist_impl(&u);
}

TEST_F(TearSteps, SliversNeverPeel) {
  zfolddesign* d = design({outline({{0, 0}, {10, 0}, {10, 0.8f}, {0, 0.8f}}), outline({{0, 0.8f}, {10, 0.8f}, {10, 1.6f}, {0, 1.6f}})});
  // This crease is horizontal, along y 0.8, so joined cannot make it. Both faces are only 0.8 wide
  // across the fold.
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0.8f, 10, 0.8f, 3.14159265f);
  zTearAwayAnimData t = record(d, {{d->facelist, f, 0, 0}, {d->facelist->next, nullptr, 0, 0}});
  t.allowpeel = 1;
  EXPECT_FALSE(marktearablesteps(&t, true));
  EXPECT_EQ(t.somepeel, 0);
  EXPECT_EQ(t.chain[0].peel, 0);
  // A refused step must not leave a bend record behind on its face.
  EXPECT_EQ(d->facelist->bendrecord, nullptr);
  // Two panels: both can peel at a positive rate.
  zfolddesign* e = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* g = joined(e, e->facelist, e->facelist->next, 10);
  zTearAwayAnimData u = record(e, {{e->facelist, g, 0, 0}, {e->facelist->next, nullptr, 0, 0}});
  // This record gives a peel rate and leaves allowpeel at 0, the reverse of the first one.
  u.peelrate = 1;
  EXPECT_TRUE(marktearablesteps(&u, false));
  EXPECT_EQ(u.chain[1].peel, 1);
  cleartearawaydata(&t);
  cleartearawaydata(&u);
}

}  // namespace

namespace {

// A tear started along a strip of a 100 x 20 board: each next piece is the
// unit strip at the far side of the last piece, split off by a crease of
// rule 206 and made the base face; the step list grows past its room.
TEST_F(TearSteps, TheNextPieceIsSplitOffTheLastStep) {
  zfolddesign* d = design({outline({{0, 0}, {100, 0}, {100, 20}, {0, 20}})});
  zfoldface* board = d->facelist;
  zTearAwayAnimData t{};
  t.design = d;
  // There is room for one step only, so the first new piece already makes the list grow. The block
  // may move, which is why the steps are read through t.chain again after the call.
  t.chain = static_cast<ztearchainentry*>(std::calloc(1, sizeof(ztearchainentry)));
  t.chain[0] = {board, nullptr, 0, 0};
  t.chainlength = 1;
  t.endbystrip = 1;
  // The tear runs along x at half the board's height, from (0, 10) to (10, 10).
  t.startpoint[0] = 0;
  t.startpoint[1] = 10;
  t.endpoint[0] = 10;
  t.endpoint[1] = 10;
  ASSERT_EQ(tearnextpiece(doc_, nullptr, &t), 2);
  ASSERT_NE(t.chain[0].fold, nullptr);
  zfoldface* piece = t.chain[1].face;
  ASSERT_NE(piece, nullptr);
  EXPECT_NE(piece, board);
  EXPECT_EQ(d->basefacep, piece);
  const zfold* cut = t.chain[0].fold;
  // The far edge is at x 100 and the strip is 1 wide, so the crease stands at 100 - 1 = 99.
  EXPECT_NEAR(cut->start[0], 99.0f, 0.01f);
  EXPECT_NEAR(cut->end[0], 99.0f, 0.01f);
  EXPECT_NEAR(std::fabs(calcchainarea(piece->outlineitems)) + std::fabs(calcchainarea(board->outlineitems)),
              2000.0f, 0.1f);
  // The smaller of the two faces must be the strip, 1 x 20 = 20. Taking the minimum leaves open
  // which of the two face records holds it, and the absolute values leave open which way round the
  // outlines run.
  const float small = std::fmin(std::fabs(calcchainarea(piece->outlineitems)),
                                std::fabs(calcchainarea(board->outlineitems)));
  EXPECT_NEAR(small, 20.0f, 0.1f);
  // The next cut follows the last fold; the list grows past its room.
  const int next = tearnextpiece(doc_, "TEARX", &t);
  // Either count passes, with or without a further piece. What has to hold is that the returned
  // number is the new length of the list.
  EXPECT_TRUE(next == 2 || next == 3) << next;
  EXPECT_EQ(t.chainlength, next);
  // A step with no face, or no record: nothing changes.
  zTearAwayAnimData none{};
  EXPECT_EQ(tearnextpiece(doc_, nullptr, &none), 0);
  cleartearawaydata(&t);
}

TEST_F(TearSteps, AStripTornOutOfTheMiddleStepRebuildsTheSteps) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
  zfoldface* f0 = d->facelist;
  zfoldface* f1 = f0->next;
  zfoldface* f2 = f1->next;
  zfold* k01 = fold(d, f0, f1, 10, 0, 10, 10, 3.14159265f);
  zfold* k12 = fold(d, f1, f2, 20, 0, 20, 10, 3.14159265f);
  for (zfold* k : {k01, k12}) {
    k->refpoint[0] = k->start[0];
    k->refpoint[1] = 5;
  }
  zTearAwayAnimData t{};
  t.design = d;
  t.chain = static_cast<ztearchainentry*>(std::calloc(3, sizeof(ztearchainentry)));
  t.chain[0] = {f0, k01, 0, 0};
  t.chain[1] = {f1, k12, 0, 0};
  t.chain[2] = {f2, nullptr, 0, 0};
  t.chainlength = 3;
  // The tear crosses all three squares at y 5. Its middle, x 15, is also the middle of the second
  // square, so a strip 1 wide must lie from 14.5 to 15.5.
  t.startpoint[0] = 0;
  t.startpoint[1] = 5;
  t.endpoint[0] = 30;
  t.endpoint[1] = 5;
  t.teardirection[0] = 1;
  t.tearlength = 30;
  ASSERT_TRUE(tearstripout(doc_, &t));
  ASSERT_EQ(t.chainlength, 5);
  // The first chain takes steps 0 and 1, so the second one starts at step 2. The strip itself is
  // the last step, and the part beyond it is the step before that.
  EXPECT_EQ(t.stripindex, 2);
  zfoldface* strip = t.chain[4].face;
  zfoldface* beyond = t.chain[3].face;
  EXPECT_EQ(t.chain[1].face, f1);
  EXPECT_EQ(t.chain[2].face, f2);
  EXPECT_EQ(t.chain[2].fold, k12);
  EXPECT_EQ(t.chain[4].fold, nullptr);
  EXPECT_EQ(d->basefacep, strip);
  // The middle face keeps 10 to 14.5, the strip 14.5 to 15.5, the rest
  // 15.5 to 20; the fold on to the last face now leaves from the rest.
  struct Part {
    zfoldface* face;
    float xmin, xmax;
  };
  for (const Part& p : {Part{f1, 10, 14.5f}, Part{strip, 14.5f, 15.5f}, Part{beyond, 15.5f, 20}}) {
    // The box starts inside out, so the first item measured sets both limits in each direction.
    zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(p.face->outlineitems, &box);
    EXPECT_NEAR(box.xmin, p.xmin, 1e-3f) << p.xmin;
    EXPECT_NEAR(box.xmax, p.xmax, 1e-3f) << p.xmin;
    EXPECT_NEAR(std::fabs(calcchainarea(p.face->outlineitems)), 10 * (p.xmax - p.xmin), 1e-2f) << p.xmin;
  }
  // The face beyond may be on either side of the fold; what matters is that the middle face has
  // been replaced on it.
  EXPECT_TRUE(k12->firstface == beyond || k12->secondface == beyond);
  EXPECT_FALSE(k12->firstface == f1 || k12->secondface == f1);
  const zfold* z = t.chain[1].fold;
  const zfold* y = t.chain[3].fold;
  ASSERT_NE(z, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_NEAR(z->start[0], 14.5f, 1e-3f);
  EXPECT_NEAR(y->start[0], 15.5f, 1e-3f);
  std::free(t.chain);
}

// The record is zeroed, so the tear has no direction and no length. The call must refuse before it
// changes the steps or adds a face.
TEST_F(TearSteps, NoStripWithoutATearDirection) {
  zfolddesign* d = design({square(0, 0, 10)});
  zTearAwayAnimData t{};
  t.design = d;
  t.chain = static_cast<ztearchainentry*>(std::calloc(1, sizeof(ztearchainentry)));
  t.chain[0] = {d->facelist, nullptr, 0, 0};
  t.chainlength = 1;
  EXPECT_FALSE(tearstripout(doc_, &t));
  EXPECT_EQ(t.chainlength, 1);
  EXPECT_EQ(d->nfaces, 1);
  std::free(t.chain);
}

}  // namespace

#include <string>

#include "../ws/oldwsfixture.h"
#include "core/fold/foldvars.h"
#include "core/fold/tearreplay.h"
#include "core/lang/varstore.h"

namespace {

// A tear-away saved with a design is torn again from the rule its first
// tear fold was named after; without the saved tear, in another mode or
// without animation variables nothing happens.
TEST_F(TearSteps, ASavedTearIsTornAgain) {
  olddoc flat;
  zitemtree* u1 = flat.section(flat.root(), "U1", 100);
  const float edges[][4] = {{0, 0, 100, 0}, {100, 0, 100, 20}, {100, 20, 0, 20}, {0, 20, 0, 0}};
  for (int i = 0; i < 4; ++i) flat.line(u1, i + 1, edges[i][0], edges[i][1], edges[i][2], edges[i][3]);
  flat.line(u1, 5, 99, 0, 99, 20);
  const std::string name = "T" + foldidentity("U1", 5);
  definevarbyname(flat.doc, "FOLDA.");
  setrealvarbyname(flat.doc, "FOLDA.NFOLDS", 1);
  settextvarbyname(flat.doc, "FOLDA.I1$", name.c_str());
  state()->sourcedocument = flat.doc;
  zfolddesign* d = design({outline({{0, 0}, {100, 0}, {100, 20}, {0, 20}})});
  EXPECT_EQ(restoretearsteps(doc_, flat.doc, 0, d), 0);  // no animation variables
  definevarbyname(flat.doc, "ANIM.");
  EXPECT_EQ(restoretearsteps(doc_, flat.doc, 1, d), 0);
  EXPECT_EQ(d->foldlist, nullptr);
  ASSERT_EQ(restoretearsteps(doc_, flat.doc, 0, d), 1);
  ASSERT_NE(d->foldlist, nullptr);
  // The name is checked first because a std::string cannot be made from a null pointer.
  ASSERT_NE(d->foldlist->name, nullptr);
  EXPECT_EQ(std::string(d->foldlist->name), name);
  EXPECT_EQ(d->facelist->next->next, nullptr);  // one piece split off
  // A first fold whose name does not begin with the tear's T gives nothing to tear.
  settextvarbyname(flat.doc, "FOLDA.I1$", "K(U1,0.05)");
  EXPECT_EQ(restoretearsteps(doc_, flat.doc, 0, d), 0);
  // The flat document is local to this test while the state belongs to the fixture, so the state
  // must not keep the pointer.
  state()->sourcedocument = nullptr;
}

}  // namespace

#include "core/fold/faceparts.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// The strip torn out keeps only the print that reaches it; the part beyond
// takes all of the face's print.
TEST_F(TearSteps, TheStripKeepsOnlyThePrintOverIt) {
  zfolddesign* d = design({});
  d->facesection = newnamedtreenode("D1");
  zitemtree* print = newnamedtreenode("PRINT");
  // LOGO spans x 1.0 to 1.4 and TEXT 4.8 to 5.2. A strip 1 wide in the middle of the tear from 0
  // to 10 covers 4.5 to 5.5, so it reaches TEXT but not LOGO.
  const float xs[] = {1.0f, 4.8f};
  const char* names[] = {"LOGO", "TEXT"};
  for (int k = 0; k < 2; ++k) {
    zitemtree* art = newnamedtreenode(names[k]);
    zitem* l = newlinexy(xs[k], 4, xs[k] + 0.4f, 6);
    static_cast<zitemhdr*>(l)->itemnum = 100;
    additemnode(doc_, l, art, nullptr);
    addsectionnode(art, names[k], 100 + k, print);
  }
  zfoldface* g = createface(doc_, d, square(0, 0, 10), print, false);
  ASSERT_NE(g->printitems, nullptr);
  zTearAwayAnimData t = record(d, {{g, nullptr, 0, 0}});
  t.startpoint[1] = 5;
  t.endpoint[0] = 10;
  t.endpoint[1] = 5;
  t.teardirection[0] = 1;
  t.tearlength = 10;
  ASSERT_TRUE(tearstripout(doc_, &t));
  zfoldface* strip = t.chain[t.chainlength - 1].face;
  zfoldface* beyond = t.chain[t.chainlength - 2].face;
  ASSERT_NE(strip->printitems, nullptr);
  ASSERT_NE(beyond->printitems, nullptr);
  EXPECT_EQ(findsubsection(strip->printitems, "LOGO"), nullptr);
  EXPECT_NE(findsubsection(strip->printitems, "TEXT"), nullptr);
  EXPECT_NE(findsubsection(beyond->printitems, "LOGO"), nullptr);
  EXPECT_NE(findsubsection(beyond->printitems, "TEXT"), nullptr);
  clearmsg();
  cleartearawaydata(&t);
  // The test made both trees itself, so it deletes them after the record has been cleared.
  ideletetree_impl(&print);
  ideletetree_impl(&d->facesection);
}

}  // namespace
