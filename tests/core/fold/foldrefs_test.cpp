// A fold that goes leaves nothing of the 3D document naming it: what named
// it names the fold that takes its part, or names nothing and is let go.
#include "core/fold/foldrefs.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "tests/core/fold/displayfixture.h"
#include "tests/core/fold/foldfixture.h"

namespace {

std::vector<zfold*> master(const zfolddesign* d) {
  std::vector<zfold*> out;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) out.push_back(f);
  return out;
}

class FoldRefs : public FoldDocTest {
 protected:
  // Faces a, b and c side by side; a straight fold between a and b, a
  // second one between a and b, and one between a and c; the last two turn
  // back on themselves, which no fold line may.
  void SetUp() override {
    FoldDocTest::SetUp();
    folds_ = livefolds();
    d_ = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10), foldtest::square(10, 0, 10)});
    a_ = d_->facelist;
    b_ = a_->next;
    c_ = b_->next;
    kept_ = line(a_, b_, {{0, 10}, {10, 10}});
    twin_ = line(a_, b_, {{2, 10}, {6, 10}, {3, 10}});
    lone_ = line(a_, c_, {{10, 0}, {10, 5}, {10, 0.5f}});
  }
  zfold* line(zfoldface* a, zfoldface* b, std::vector<zcoord_tag> pts) {
    zfold* f = fold(d_, a, b, pts.front().x, pts.front().y, pts.back().x, pts.back().y, 3.14159265f);
    zitem* tail = nullptr;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      zlineitem* l = newlinexy(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
      l->typecode = 2;
      appenditemtail(l, &f->items, &tail);
    }
    return f;
  }
  void TearDown() override {
    freedesignlist(&state()->designlist, 0);
    EXPECT_EQ(livefolds(), folds_);
    FoldDocTest::TearDown();
  }
  zfolddesign* d_ = nullptr;
  zfoldface *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
  zfold *kept_ = nullptr, *twin_ = nullptr, *lone_ = nullptr;
  int32_t folds_ = 0;
};

TEST_F(FoldRefs, ADroppedFoldWithNoFoldBetweenItsFacesIsNamedNowhere) {
  // Every kind of holder names the fold between a and c.
  zfold* pair[2] = {kept_, lone_};
  zfoldface* faces[2] = {a_, c_};
  zfoldjoint* shared = newjoint(d_, nullptr, 1, pair, faces, 2, 0);
  zfoldjoint* other = newjoint(d_, nullptr, 1, &kept_, faces, 1, 0);
  zfoldmate* mate = newfoldmate();
  mate->fold = lone_;
  mate->matefold = kept_;
  mate->links = {shared, other};
  d_->mates = mate;
  zlinkentry link;
  link.fold = kept_;
  link.otherfold = lone_;
  link.joints = {shared};
  link.njoints = 1;
  d_->links = &link;
  kept_->sourcefold = lone_;
  // Selection: a group led by the fold (the kept fold chained behind it,
  // naming it as its second), and a group of the kept fold alone.
  zselnode3d* lead = newselnode();
  lead->design = d_;
  lead->fold = lone_;
  zselnode3d* chained = newselnode();
  chained->design = d_;
  chained->fold = kept_;
  chained->second = lone_;
  lead->chain = chained;
  zselnode3d* group2 = newselnode();
  group2->design = d_;
  group2->fold = kept_;
  lead->next = group2;
  state()->foldselection = lead;
  z3dundostep undo, redo;
  undo.angles = {{d_, lone_, 1.0f, 0, 0}, {d_, kept_, 2.0f, 0, 0}};
  redo.angles = {{d_, lone_, 3.0f, 0, 0}};
  state()->undohead = &undo;
  state()->redohead = &redo;
  state()->changeundo = newchange();
  addfoldchange(state()->changeundo, d_, lone_, 1.0f, 0, 0);
  addfoldchange(state()->changeundo, d_, kept_, 2.0f, 0, 0);
  state()->pending = newchange();
  addfoldchange(state()->pending, d_, lone_, 1.0f, 0, 0);
  zpaneltool panel{};
  panel.existingfold = lone_;
  state()->paneldata = &panel;
  zcopypanel copy;
  copy.folds = {lone_, kept_};
  copy.hinge = lone_;
  state()->copypaneldata = &copy;
  // The face's display tables were made with the fold.
  displaytest::handmesh(a_, {0, 0, 10, 0, 10, 10, 0, 10}, false, {kept_, lone_});

  dropbadfoldsnamed(doc_, d_, 1);
  // The doubled-back folds went; the one between a and b left its part to
  // the kept fold.
  ASSERT_EQ(master(d_), std::vector<zfold*>{kept_});
  // The freed records back to the heap: a reference left behind is read
  // from freed memory below.
  freepools3d();

  EXPECT_EQ(d_->joints, other);
  EXPECT_EQ(other->next, nullptr);
  EXPECT_EQ(mate->links, std::vector<zfoldjoint*>{other});
  EXPECT_TRUE(link.joints.empty());
  EXPECT_EQ(link.njoints, 0);
  EXPECT_EQ(mate->fold, nullptr);
  EXPECT_EQ(mate->matefold, kept_);
  EXPECT_EQ(link.fold, kept_);
  EXPECT_EQ(link.otherfold, nullptr);
  EXPECT_EQ(kept_->sourcefold, nullptr);
  // The first group is led by its chained node now.
  ASSERT_EQ(state()->foldselection, chained);
  EXPECT_EQ(chained->second, nullptr);
  EXPECT_EQ(chained->next, group2);
  EXPECT_EQ(chained->chain, nullptr);
  for (zselnode3d* g = state()->foldselection; g != nullptr; g = g->next)
    for (zselnode3d* n = g; n != nullptr; n = n->chain) EXPECT_FLOAT_EQ(n->fold->angle, kept_->angle);
  ASSERT_EQ(undo.angles.size(), 1u);
  EXPECT_EQ(undo.angles[0].fold, kept_);
  EXPECT_TRUE(redo.angles.empty());
  ASSERT_NE(state()->changeundo->folds, nullptr);
  EXPECT_EQ(state()->changeundo->folds->fold, kept_);
  EXPECT_EQ(state()->changeundo->folds->next, nullptr);
  EXPECT_EQ(state()->pending->folds, nullptr);
  EXPECT_EQ(panel.existingfold, nullptr);
  EXPECT_EQ(copy.folds, std::vector<zfold*>{kept_});
  EXPECT_EQ(copy.hinge, nullptr);
  // The tables are made again at the next refold.
  EXPECT_EQ(a_->curnode, nullptr);
  ASSERT_NE(a_->mesh, nullptr);
  EXPECT_EQ(a_->mesh->adjacent, nullptr);

  displaytest::freehand(a_);
  d_->links = nullptr;
  state()->undohead = state()->redohead = nullptr;
  state()->paneldata = nullptr;
  state()->copypaneldata = nullptr;
  freesellist(&state()->foldselection);
}

TEST_F(FoldRefs, ADroppedFoldHandsItsReferencesToTheFoldBetweenTheSameFaces) {
  zselnode3d* n = newselnode();
  n->design = d_;
  n->fold = twin_;
  state()->foldselection = n;
  z3dundostep undo;
  undo.angles = {{d_, twin_, 1.0f, 0, 0}};
  state()->undohead = &undo;
  dropbadfoldsnamed(doc_, d_, 1);
  ASSERT_EQ(master(d_), std::vector<zfold*>{kept_});
  EXPECT_EQ(n->fold, kept_);
  ASSERT_EQ(undo.angles.size(), 1u);
  EXPECT_EQ(undo.angles[0].fold, kept_);
  state()->undohead = nullptr;
  freesellist(&state()->foldselection);
}

TEST_F(FoldRefs, FoldsKeptInAnotherOrderAreStillKnownAsKept) {
  // The list turned round: every fold stays and keeps what names it (the
  // two between a and b would otherwise hand theirs to the one now first
  // between them). Then the twin goes: it alone hands its part on.
  zselnode3d* nodes[3] = {newselnode(), newselnode(), newselnode()};
  zfold* named[3] = {kept_, twin_, lone_};
  for (int k = 0; k < 3; ++k) {
    nodes[k]->design = d_;
    nodes[k]->fold = named[k];
    if (k > 0) nodes[k - 1]->next = nodes[k];
  }
  state()->foldselection = nodes[0];
  std::vector<zfoldroster> roster = takefoldroster(d_);
  d_->foldlist = lone_;
  lone_->masterlink = twin_;
  twin_->masterlink = kept_;
  kept_->masterlink = nullptr;
  settledroppedfolds(doc_, d_, roster);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(nodes[k]->fold, named[k]) << k;
  roster = takefoldroster(d_);
  lone_->masterlink = kept_;
  twin_->masterlink = nullptr;
  settledroppedfolds(doc_, d_, roster);
  EXPECT_EQ(nodes[0]->fold, kept_);
  EXPECT_EQ(nodes[1]->fold, kept_);
  EXPECT_EQ(nodes[2]->fold, lone_);
  freefold(twin_);
  freesellist(&state()->foldselection);
}

TEST_F(FoldRefs, ADuplicateFoldDroppedWhenTheBaseFaceIsMadeLeavesItsPartToTheOther) {
  // The same line twice between b and c: the base face's curved-fold pass
  // keeps the first.
  freedesignlist(&state()->designlist, 0);
  d_ = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  a_ = d_->facelist;
  b_ = a_->next;
  zfold* first = line(a_, b_, {{10, 0}, {10, 10}});
  zfold* duplicate = line(a_, b_, {{10, 0}, {10, 10}});
  for (zfold* f : {first, duplicate}) {
    f->mid[0] = 10;
    f->mid[1] = 5;
  }
  d_->rebuilt = 1;
  zselnode3d* n = newselnode();
  n->design = d_;
  n->fold = duplicate;
  state()->foldselection = n;
  z3dundostep undo;
  undo.angles = {{d_, duplicate, 1.0f, 0, 0}};
  state()->undohead = &undo;
  makebaseface(doc_, d_, a_, 1);
  ASSERT_EQ(master(d_), std::vector<zfold*>{first});
  EXPECT_EQ(n->fold, first);
  ASSERT_EQ(undo.angles.size(), 1u);
  EXPECT_EQ(undo.angles[0].fold, first);
  state()->undohead = nullptr;
  freesellist(&state()->foldselection);
  clearmsg();
}

TEST_F(FoldRefs, AFoldTheTidyingDropsForWantOfAFaceIsNamedNowhere) {
  zfold* loose = line(a_, nullptr, {{0, 0}, {0, 10}});
  zselnode3d* n = newselnode();
  n->design = d_;
  n->fold = loose;
  state()->foldselection = n;
  tidyfoldfaces(doc_, d_);
  for (zfold* f : master(d_)) EXPECT_NE(f, loose);
  EXPECT_EQ(state()->foldselection, nullptr);
  clearmsg();
}

TEST_F(FoldRefs, NothingChangesWithoutADocumentOrAFold) {
  clearfoldrefs(doc_, d_, nullptr);
  clearfoldrefs(nullptr, d_, kept_);
  kept_->sourcefold = twin_;
  clearfoldrefs(nullptr, d_, twin_);
  EXPECT_EQ(kept_->sourcefold, twin_);
  kept_->sourcefold = nullptr;
}

}  // namespace
