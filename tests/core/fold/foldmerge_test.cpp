// Folds joining the same two faces merged into one or settled behind a main
// fold, and the chain and loop helpers of the merge.
#include "core/fold/foldmerge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/curvegroups.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldrefs.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "tests/core/fold/foldfixture.h"

namespace {

// Checks how folds between the same two faces are merged, ranked or left alone, and how the folds
// and faces of curves are classed and hidden. Tests build their geometry by hand, change faces,
// rules or items, make one call and then read the design's two fold lists: working() follows
// workingfolds, master() follows foldlist. A merge has to keep both lists in step. In chain() each
// point carries the type of the line starting there, and last is where the final line ends, so
// passing the first point again closes an outline.
zitem* chain(std::initializer_list<std::pair<zcoord_tag, int16_t>> pts, zcoord_tag last) {
  std::vector<std::pair<zcoord_tag, int16_t>> p(pts);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i < p.size(); ++i) {
    const zcoord_tag a = p[i].first, b = i + 1 < p.size() ? p[i + 1].first : last;
    zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->typecode = p[i].second;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

// Gives the folds in list order, so comparing the vector with an expected one checks the order as
// well as the members.
std::vector<zfold*> working(const zfolddesign* d) {
  std::vector<zfold*> out;
  for (zfold* f = d->workingfolds; f != nullptr; f = f->working) out.push_back(f);
  return out;
}

std::vector<zfold*> master(const zfolddesign* d) {
  std::vector<zfold*> out;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) out.push_back(f);
  return out;
}

// first_ covers x 0 to 5 with its faces as a_, b_, and second_ covers x 5.1 to 10.1 with them as
// b_, a_. The swapped order is deliberate: a merge has to see that both join the same pair.
class FoldMerge : public FoldDocTest {
 protected:
  // Two faces above and below y = 10, the crease along it broken by a gap
  // of 0.1 at x = 5; a fold on each crease piece.
  void SetUp() override {
    FoldDocTest::SetUp();
    // Counted before any fold exists, so that TearDown can tell whether each fold made since then
    // was freed, including those a merge took out of the lists.
    folds_ = livefolds();
    zitem* below = chain({{{0, 0}, 1}, {{10.1f, 0}, 1}, {{10.1f, 10}, 2}, {{5.1f, 10}, 1}, {{5, 10}, 2}, {{0, 10}, 1}},
                         {0, 0});
    zitem* above = chain({{{0, 10}, 2}, {{5, 10}, 1}, {{5.1f, 10}, 2}, {{10.1f, 10}, 1}, {{10.1f, 20}, 1}, {{0, 20}, 1}},
                         {0, 10});
    d_ = design({below, above});
    a_ = d_->facelist;
    b_ = a_->next;
    first_ = piece(a_, b_, 0, 10, 5, 10);
    second_ = piece(b_, a_, 5.1f, 10, 10.1f, 10);
  }
  // Adds a fold together with the line it lies on. The merge works by that line, and mid has to
  // match it: for first_ it is (2.5, 10).
  zfold* piece(zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey, int16_t rule = 2) {
    zfold* f = fold(d_, a, b, sx, sy, ex, ey, 3.14159265f);
    zlineitem* l = newlinexy(sx, sy, ex, ey);
    l->typecode = rule;
    f->items = l;
    f->mid[0] = (sx + ex) / 2;
    f->mid[1] = (sy + ey) / 2;
    return f;
  }
  void TearDown() override {
    // The designs go before the count is compared, as their folds are still alive until then.
    freedesignlist(&state()->designlist, 0);
    EXPECT_EQ(livefolds(), folds_);
    FoldDocTest::TearDown();
  }
  zfolddesign* d_ = nullptr;
  zfoldface* a_ = nullptr;
  zfoldface* b_ = nullptr;
  zfold* first_ = nullptr;
  zfold* second_ = nullptr;
  int32_t folds_ = 0;
};

TEST_F(FoldMerge, CollinearPiecesBecomeOneFoldAlongTheOutlines) {
  mergecollinearfolds(doc_, d_);
  const std::vector<zfold*> w = working(d_);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(master(d_), w);
  EXPECT_EQ(d_->nfolds, 1);
  zfold* f = w.front();
  // The first piece is the one kept. second_ is gone after the merge and must not be read.
  EXPECT_EQ(f, first_);
  // Two creases of 5 plus the 0.1 gap between them, which the merged line spans.
  EXPECT_NEAR(listlength(f->items), 10.1f, 1e-3f);
  zcoord_tag s{}, e{};
  chainends(f->items, &s, &e);
  EXPECT_NEAR(std::min(s.x, e.x), 0.0f, 1e-4f);
  EXPECT_NEAR(std::max(s.x, e.x), 10.1f, 1e-4f);
  EXPECT_NEAR(f->end[0] - f->start[0], 10.1f, 1e-4f);  // the fold keeps its direction
  EXPECT_NEAR(f->mid[0], 5.05f, 1e-3f);
  EXPECT_EQ(f->sideface[0], a_);
  EXPECT_EQ(f->sideface[1], b_);
  // Pieces that run straight on stay items of their own: one straight fold
  // of several lines.
  EXPECT_GT(count(f->items), 1);
  EXPECT_EQ(f->foldkind, 1);
}

TEST_F(FoldMerge, NothingChangesWhenTheDesignAsksNotToMerge) {
  // Set before the call, this flag keeps both folds in both their order and their own items,
  // although they would otherwise merge.
  d_->nomerge = 1;
  mergecollinearfolds(doc_, d_);
  EXPECT_EQ(working(d_), (std::vector<zfold*>{first_, second_}));
  EXPECT_EQ(count(first_->items), 1);
  EXPECT_FLOAT_EQ(listlength(second_->items), 5.0f);
}

TEST_F(FoldMerge, ASettlingPassKeepsTheFoldsButSmoothsTheirKinks) {
  // A 1-long stretch at 60 degrees between two 4-long ones.
  idelitemlist_impl(&first_->items);
  first_->items = chain({{{0, 10}, 2}, {{4, 10}, 2}, {{4.5f, 10.866f}, 2}}, {8.5f, 10.866f});
  // With false as the last argument both folds stay in the list, but the middle line is still
  // taken out: lines of 4, 1 and 4 become two.
  mergecollinearfolds(doc_, d_, false);
  EXPECT_EQ(master(d_).size(), 2u);
  EXPECT_EQ(count(first_->items), 2);
  EXPECT_EQ(count(second_->items), 1);
}

TEST_F(FoldMerge, ADesignFoldedBeforeMergesItsFoldsWhenItsBaseFaceIsMade) {
  // What named the merged piece names the kept fold.
  d_->rebuilt = 1;
  zselnode3d node;
  node.design = d_;
  node.fold = second_;
  state()->foldselection = &node;
  makebaseface(doc_, d_, a_, 2);
  clearmsg();
  // node is a local, so the state has to let go of it before the test ends.
  state()->foldselection = nullptr;
  ASSERT_EQ(master(d_).size(), 1u);
  EXPECT_NEAR(listlength(d_->foldlist->items), 10.1f, 1e-3f);
  EXPECT_EQ(node.fold, d_->foldlist);
  EXPECT_EQ(d_->rebuilt, 1);
}

TEST_F(FoldMerge, AFreshDesignMergesItsFoldsWhenItsBaseFaceIsMade) {
  // Unlike in the test above, rebuilt is not set beforehand; the folds merge either way and the
  // flag ends as 1.
  makebaseface(doc_, d_, a_, 2);
  clearmsg();
  ASSERT_EQ(master(d_).size(), 1u);
  EXPECT_NEAR(listlength(d_->foldlist->items), 10.1f, 1e-3f);
  EXPECT_EQ(d_->rebuilt, 1);
}

TEST_F(FoldMerge, WhatNamedAMergedPieceNamesTheKeptFold) {
  // Everything of the document that can name a fold names the second
  // piece; the panel tool's settling of an edited design merges it away.
  d_->rebuilt = 1;
  // The control: with only one face it is no partner for the merge, so each reference to it must
  // come through unchanged.
  zfold* other = piece(a_, nullptr, 0, 0, 0, 10);
  zfoldjoint joint;
  joint.nfolds = 2;
  joint.folds[0] = other;
  joint.folds[1] = second_;
  d_->joints = &joint;
  zlinkentry link;
  link.fold = second_;
  link.otherfold = second_;
  d_->links = &link;
  zfoldmate mate;
  mate.fold = second_;
  mate.matefold = other;
  d_->mates = &mate;
  zselnode3d chained;
  chained.fold = second_;
  zselnode3d node;
  node.design = d_;
  node.fold = other;
  node.second = second_;
  node.chain = &chained;
  state()->foldselection = &node;
  z3dundostep undo, redo;
  // Undo and redo steps name folds by pointer. After the merge second_ no longer exists, so an
  // entry left alone would point to a freed fold. The entry for other shows that just the matching
  // ones are changed.
  undo.angles.push_back({d_, second_, 1.0f, 0.0f, 0.0f});
  undo.angles.push_back({d_, other, 2.0f, 0.0f, 0.0f});
  redo.angles.push_back({d_, second_, 3.0f, 0.0f, 0.0f});
  state()->undohead = &undo;
  state()->redohead = &redo;
  zpaneltool panel{};
  panel.existingfold = second_;
  state()->paneldata = &panel;

  settlesharedfolds(doc_, d_);
  ASSERT_EQ(master(d_), (std::vector<zfold*>{first_, other}));
  EXPECT_NEAR(listlength(first_->items), 10.1f, 1e-3f);
  EXPECT_EQ(joint.folds[0], other);
  EXPECT_EQ(joint.folds[1], first_);
  EXPECT_EQ(link.fold, first_);
  EXPECT_EQ(link.otherfold, first_);
  EXPECT_EQ(mate.fold, first_);
  EXPECT_EQ(mate.matefold, other);
  EXPECT_EQ(node.fold, other);
  EXPECT_EQ(node.second, first_);
  EXPECT_EQ(chained.fold, first_);
  EXPECT_EQ(undo.angles[0].fold, first_);
  EXPECT_EQ(undo.angles[1].fold, other);
  EXPECT_EQ(redo.angles[0].fold, first_);
  EXPECT_EQ(panel.existingfold, first_);

  // A missing fold or one fold for both changes nothing.
  replacefoldrefs(doc_, first_, nullptr);
  replacefoldrefs(doc_, first_, first_);
  replacefoldrefs(nullptr, first_, other);
  EXPECT_EQ(link.fold, first_);
  // The fold to look for comes first, its replacement second: joint.folds[0] and mate.matefold
  // held other and now hold first_.
  replacefoldrefs(doc_, other, first_);
  EXPECT_EQ(joint.folds[0], first_);
  EXPECT_EQ(mate.matefold, first_);

  // These records are locals. The design and the state must drop them before TearDown frees the
  // design.
  d_->joints = nullptr;
  d_->links = nullptr;
  d_->mates = nullptr;
  state()->foldselection = nullptr;
  state()->undohead = state()->redohead = nullptr;
  state()->paneldata = nullptr;
}

TEST_F(FoldMerge, FoldsHoldingOnlyTheirEndsAreSettledNotMerged) {
  // Read back from a scene: no line to merge the pieces by.
  idelitemlist_impl(&second_->items);
  // Both folds stay in the list, and neither is put behind the other as happens with folds at an
  // angle.
  settlesharedfolds(doc_, d_);
  EXPECT_EQ(master(d_).size(), 2u);
  EXPECT_EQ(first_->hidden, 0);
  EXPECT_EQ(second_->hidden, 0);
}

TEST_F(FoldMerge, FoldsAtAnAngleLeaveOneMainFold) {
  struct Case {
    int16_t firstrule, secondrule;
    float secondlength;
    int main;  // 0 the first fold, 1 the second
  };
  const Case cases[] = {
      {3, 2, 4.0f, 1},  // the one fold of a driving rule, though shorter
      {2, 2, 8.0f, 1},  // two of them: the heavier
      {2, 2, 3.0f, 0},
      {2, 2, 5.0f, 0},  // equal weights: the first
  };
  for (const Case& c : cases) {
    // Each case starts from an empty fold list, so the folds of SetUp and of the previous case are
    // freed here. first_ and second_ must not be used in this test.
    freefoldlist(&d_->foldlist);
    linkfolds(d_);
    zfold* other = piece(a_, nullptr, 0, 0, 10, 0);
    zfold* f1 = piece(a_, b_, 0, 10, 5, 10, c.firstrule);
    // (0.866, 0.5) is a step of length 1 at 30 degrees, so secondlength is the true length: 8 ends
    // at about (11.93, 14) and outweighs the first fold's 5. The angle keeps the two from becoming
    // one line.
    zfold* f2 = piece(b_, a_, 5, 10, 5 + 0.866f * c.secondlength, 10 + 0.5f * c.secondlength, c.secondrule);
    mergecollinearfolds(doc_, d_);
    zfold* lead = c.main == 0 ? f1 : f2;
    zfold* back = c.main == 0 ? f2 : f1;
    EXPECT_EQ(lead->hidden, 0) << c.secondlength;
    EXPECT_EQ(back->hidden, 1) << c.secondlength;
    // The fold that gives way is only hidden. It keeps its place in both lists, so the count stays
    // at 3.
    EXPECT_EQ(working(d_), (std::vector<zfold*>{other, f1, f2}));
    EXPECT_EQ(master(d_).size(), 3u);
  }
}

TEST_F(FoldMerge, FoldsWhoseEndsAreNotNumbersAreNeverMerged) {
  // Ordered comparisons with NaN are false, so a check that rejects folds for being too far apart
  // would let this one through. It has to be refused explicitly or by a check that must succeed.
  second_->start[0] = second_->direction[0] = std::nanf("");
  mergecollinearfolds(doc_, d_);
  EXPECT_EQ(master(d_).size(), 2u);
  EXPECT_EQ(working(d_).size(), 2u);
}

TEST_F(FoldMerge, AMergeWhoseSidePieceHoldsTwoCreasesIsAbandoned) {
  // The face below leaves the crease line at the gap for a notch of two
  // crease items: its side piece would carry both.
  idelitemlist_impl(&a_->outlineitems);
  a_->outlineitems = chain({{{0, 0}, 1},
                            {{10.1f, 0}, 1},
                            {{10.1f, 10}, 2},
                            {{5.1f, 10}, 2},
                            {{5.05f, 8}, 2},
                            {{5, 10}, 2},
                            {{0, 10}, 1}},
                           {0, 0});
  mergecollinearfolds(doc_, d_);
  EXPECT_EQ(master(d_).size(), 2u);
  EXPECT_EQ(working(d_).size(), 2u);
  // An abandoned merge leaves no trace: each fold still has its own line of 5, not part of a
  // joined one.
  EXPECT_FLOAT_EQ(listlength(first_->items), 5.0f);
  EXPECT_FLOAT_EQ(listlength(second_->items), 5.0f);
}

TEST_F(FoldMerge, CurvedFoldsWeighLessTheMoreTheyBend) {
  zfold* f = first_;
  idelitemlist_impl(&f->items);
  f->items = chain({{{0, 10}, 2}, {{5, 18.660254f}, 2}}, {10, 10});
  f->end[0] = 10;
  // Each line goes 5 across and 8.66 up or down and so is 10 long. The weight is the plain length
  // of 20 here; with foldkind 2 the same items weigh 20 / 32 = 0.625.
  EXPECT_NEAR(foldweight(f), 20.0f, 1e-3f);
  f->foldkind = 2;
  EXPECT_NEAR(foldweight(f), 20.0f / 32.0f, 1e-4f);
}

TEST_F(FoldMerge, PuttingAFoldIntoAChainReplacesTheStretchBetweenItsEnds) {
  for (const bool reversed : {false, true}) {
    zitem* k = chain({{{0, 0}, 1}}, {10, 0});
    // The fold lies 0.002 off the chain, so its ends have to be matched with a tolerance.
    // Reversed, it runs from 6 to 3, yet the piece put in must follow the chain from 3 to 6. The
    // chain then measures 3 + 3 + 4 = 10.
    zitem* items = reversed ? chain({{{6, 0.002f}, 2}}, {3, 0.002f}) : chain({{{3, 0.002f}, 2}}, {6, 0.002f});
    putfoldintochain(items, &k);
    ASSERT_EQ(count(k), 3);
    EXPECT_EQ(asline(k->next)->typecode, 2);
    EXPECT_FLOAT_EQ(asline(k->next)->geom.startx, 3.0f);
    EXPECT_FLOAT_EQ(asline(k->next)->geom.endx, 6.0f);
    EXPECT_NEAR(listlength(k), 10.0f, 1e-3f);
    // The caller still owns items, and k is freed on its own: the chain holds copies, not these
    // lines.
    idelitemlist_impl(&items);
    idelitemlist_impl(&k);
  }
}

TEST_F(FoldMerge, LoopsStartingOnAFoldAreTaken) {
  zholesec* loops = nullptr;
  zholesec** tail = &loops;
  // The squares lie 0.005 off the line y = 10. Only the one at x = 2 starts within first_, which
  // ends at x = 5.
  for (const float x : {2.0f, 30.0f, 7.0f}) {
    zholesec* r = allocholesec();
    r->items = foldtest::square(x, 10.005f, 1);
    *tail = r;
    tail = &r->next;
  }
  // Cuts the working list after first_. Otherwise second_ would be searched too, and the square at
  // x = 7 lies along it. linkfolds at the end restores the link.
  first_->working = nullptr;
  zholesec* taken = takeloopsonfolds(first_, &loops);
  EXPECT_EQ(countloops(taken), 1);
  EXPECT_EQ(countloops(loops), 2);
  ASSERT_NE(taken, nullptr);
  EXPECT_FLOAT_EQ(asline(taken->items)->geom.startx, 2.0f);
  releaseholeseclist(&taken);
  releaseholeseclist(&loops);
  linkfolds(d_);
}

TEST_F(FoldMerge, AFoldLyingOnALongerOneGoesWhenAFaceIsThin) {
  for (const bool thin : {true, false}) {
    freefoldlist(&d_->foldlist);
    linkfolds(d_);
    zfoldface* c = newfoldface();
    c->outlineitems = thin ? foldtest::outline({{0, 30}, {10, 30}, {10, 30.1f}, {0, 30.1f}})
                           : foldtest::square(0, 30, 10);
    b_->next = c;
    zfold* longer = piece(a_, b_, 0, 10, 10, 10);
    // Lies 0.05 above the longer fold and within its length, x 2 to 4 of 0 to 10. It goes only if
    // c is the strip 0.1 high; beside the square of 10 both folds stay.
    zfold* shorter = piece(c, a_, 2, 10.05f, 4, 10.05f);
    EXPECT_EQ(dropnearfolds(d_), thin);
    const std::vector<zfold*> kept = thin ? std::vector<zfold*>{longer} : std::vector<zfold*>{longer, shorter};
    EXPECT_EQ(working(d_), kept);
    EXPECT_EQ(master(d_).size(), thin ? 1u : 2u);
    // c was hung on the face list by hand, so it is unhooked before it is freed, or the design
    // would keep a dangling face.
    b_->next = nullptr;
    freefoldface(c);
  }
}

class CurveFaces : public FoldDocTest {
 protected:
  // kind is 1 for the master of a row and 2 for a member. Classing turns them into 3 and 4, and
  // faces change in the same way.
  zfold* line(zfolddesign* d, zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey, int16_t kind) {
    zfold* f = fold(d, a, b, sx, sy, ex, ey, 3.14159265f);
    f->items = newlinexy(sx, sy, ex, ey);
    f->mid[0] = f->refpoint[0] = (sx + ex) / 2;
    f->mid[1] = f->refpoint[1] = (sy + ey) / 2;
    f->kind = kind;
    return f;
  }
};

TEST_F(CurveFaces, APanelBetweenTwoRowsIsClassedWithItsStrips) {
  // The panel p lies between the masters of two rows (at y = 0 and y = 10);
  // the strip n beside both rows holds one member of each.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 20, 10), foldtest::square(0, 40, 10),
                           foldtest::square(0, 60, 10)});
  zfoldface* p = d->facelist;
  zfoldface* n = p->next;
  zfoldface* q = n->next;
  zfoldface* other = q->next;
  p->kind = 1;
  n->kind = 2;
  other->kind = 2;
  zfold* m1 = line(d, p, q, 0, 0, 10, 0, 1);
  zfold* m2 = line(d, p, q, 0, 10, 10, 10, 1);
  // s lies 0.5 from the row at y = 0 and t 0.5 from the row at y = 10, so n touches both rows
  // beside p. Of these two members s goes behind and t stays in view.
  zfold* s = line(d, n, q, 11, 0.5f, 15, 0.5f, 2);
  zfold* t = line(d, n, q, 11, 9.5f, 15, 9.5f, 2);
  zfold* lone = line(d, other, q, 11, 9.8f, 15, 9.8f, 2);
  EXPECT_TRUE(classifycurvefaces(d));
  EXPECT_EQ(p->kind, 3);
  EXPECT_EQ(n->kind, 4);
  EXPECT_EQ(m1->kind, 3);
  EXPECT_EQ(m2->kind, 3);
  EXPECT_EQ(s->kind, 4);
  EXPECT_EQ(s->hidden, 1);
  EXPECT_EQ(t->kind, 4);
  EXPECT_EQ(t->hidden, 0);
  // A strip beside the second row only: its member is classed, the strip
  // is not.
  EXPECT_EQ(other->kind, 2);
  EXPECT_EQ(lone->kind, 4);
  // No panel beside two masters: nothing found.
  EXPECT_FALSE(classifycurvefaces(d));
}

TEST_F(CurveFaces, TheBaseFaceClassesCurvedPanelsAndWalksThemAgain) {
  // Folds read back with their classes and ends only: the rows are not
  // regrouped, the panel is classed when the base face is made.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 20, 10), foldtest::square(0, 40, 10)});
  zfoldface* p = d->facelist;
  zfoldface* n = p->next;
  zfoldface* q = n->next;
  p->kind = 1;
  n->kind = 2;
  zfold* folds[4] = {line(d, p, q, 0, 0, 10, 0, 1), line(d, p, q, 0, 10, 10, 10, 1),
                     line(d, n, q, 11, 0.5f, 15, 0.5f, 2), line(d, n, q, 11, 9.5f, 15, 9.5f, 2)};
  for (zfold* f : folds) idelitemlist_impl(&f->items);
  makebaseface(doc_, d, q, 2);
  clearmsg();
  EXPECT_EQ(p->kind, 3);
  EXPECT_EQ(n->kind, 4);
  EXPECT_EQ(folds[0]->kind, 3);
  EXPECT_EQ(folds[2]->kind, 4);
  EXPECT_EQ(folds[2]->hidden, 1);
  EXPECT_EQ(d->rebuilt, 1);
  int count = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++count;
  // folds[0] and folds[1] join the same faces p and q, yet all four folds remain: without items
  // there is no line to merge them by.
  EXPECT_EQ(count, 4);
}

TEST_F(CurveFaces, HiddenMembersComeForwardWhenTheirCurvedFoldShows) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 20, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfold* m1 = line(d, a, b, 0, 0, 10, 0, 1);
  // x starts 0.1 from the end of m1, and y lies the same way beside m2. The two pairs are 50
  // apart, so m1 being in view brings x forward but does nothing for y.
  zfold* x = line(d, a, b, 10, 0.1f, 14, 0.1f, 2);
  zfold* m2 = line(d, a, b, 0, 50, 10, 50, 1);
  zfold* y = line(d, a, b, 10, 50.1f, 14, 50.1f, 2);
  x->hidden = 1;
  m2->hidden = 1;
  y->hidden = 1;
  releasehiddenfolds(d);
  EXPECT_EQ(x->hidden, 0);   // its master shows
  EXPECT_EQ(m1->hidden, 0);
  EXPECT_EQ(m2->hidden, 1);  // every fold of the second curved fold stands behind
  EXPECT_EQ(y->hidden, 1);
}

}  // namespace
