#include "core/fold/undo3d.h"

#include "core/fold/foldorder.h"
#include "foldfixture.h"

using foldtest::square;

class UndoEntriesTest : public FoldDocTest {};

TEST_F(UndoEntriesTest, FoldEntriesNeedAnOpenStepAndGoNewestFirst) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 2.0f);
  zfold* g = fold(d, d->facelist, d->facelist->next, 10, 5, 10, 10, 1.0f);
  EXPECT_EQ(open3dundostep(doc_), nullptr);
  recordfold(open3dundostep(doc_), d, f);  // nothing to note it in
  open3dundo(doc_);
  z3dundostep* u = open3dundostep(doc_);
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(u->angles.empty());
  recordfold(u, d, f);
  f->angle = 3.0f;
  recordfold(u, d, g);
  ASSERT_EQ(u->angles.size(), 2u);
  EXPECT_EQ(u->angles[0].fold, g);
  EXPECT_EQ(u->angles[1].fold, f);
  EXPECT_EQ(u->angles[1].angle, 2.0f);
  // A step with entries survives the trim.
  trim3dundo(doc_);
  EXPECT_EQ(undorecords3d(doc_), 1);
}

TEST_F(UndoEntriesTest, GroupsAboveTheNumberAreCopied) {
  state()->ranges = new zdesignrange{1, 2, 0, new zdesignrange{3, 5, 1, nullptr}};
  open3dundo(doc_);
  z3dundostep* u = open3dundostep(doc_);
  recordgroups(doc_, u, 1);
  ASSERT_NE(u->groups, nullptr);
  EXPECT_EQ(u->groups->first, 3);
  EXPECT_EQ(u->groups->last, 5);
  EXPECT_EQ(u->groups->next, nullptr);
  EXPECT_NE(u->groups, state()->ranges->next);
  setundogroups(new zdesignrange{7, 8, 0, nullptr}, u);
  EXPECT_EQ(u->groups->first, 7);
  while (state()->ranges != nullptr) {
    zdesignrange* n = state()->ranges->next;
    delete state()->ranges;
    state()->ranges = n;
  }
}

TEST_F(UndoEntriesTest, ADeletedDesignTakesItsEntriesAlong) {
  zfolddesign* a = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* b = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* fa = fold(a, a->facelist, a->facelist->next, 10, 0, 10, 10, 2.0f);
  zfold* fb = fold(b, b->facelist, b->facelist->next, 10, 0, 10, 10, 2.0f);
  EXPECT_TRUE(designexists(doc_, a));
  EXPECT_EQ(nthdesign(doc_, 2), b);
  EXPECT_EQ(nthdesign(doc_, 3), nullptr);
  EXPECT_TRUE(foldinanydesign(fb));

  open3dundo(doc_);
  z3dundostep* u = open3dundostep(doc_);
  recordfold(u, a, fa);
  recordfold(u, b, fb);
  u->designs = {{a, 4}, {b, 2}};

  // b leaves the document and is recorded as removed.
  state()->designlist->next = nullptr;
  recorddesign(u, b);
  EXPECT_FALSE(designexists(doc_, b));
  EXPECT_FALSE(foldinanydesign(fb));
  pruneundorecord(doc_, 1, u);
  ASSERT_EQ(u->designs.size(), 1u);
  EXPECT_EQ(u->designs[0].design, a);
  EXPECT_EQ(u->designs[0].baseface, 0);
  ASSERT_EQ(u->angles.size(), 1u);
  EXPECT_EQ(u->angles[0].fold, fa);
  EXPECT_EQ(u->removed, b);

  // A step whose only design went loses everything.
  z3dundostep lone;
  lone.designs = {{b, 1}};
  lone.angles = {{b, fb, 1, 0, 0}};
  pruneundorecord(doc_, 0, &lone);
  EXPECT_TRUE(lone.designs.empty());
  EXPECT_TRUE(lone.angles.empty());
}

TEST_F(UndoEntriesTest, TearAwayGroupsAndTheirNumbers) {
  zfolddesign* a = design({square(0, 0, 10)});
  zfolddesign* whole = design({square(0, 0, 10)});
  zfolddesign* piece = design({square(0, 0, 10)});
  zfolddesign* other = design({square(0, 0, 10)});
  a->teargroup = 1;
  whole->teargroup = piece->teargroup = 3;
  piece->tearpart = 1;
  other->teargroup = 2;
  bool grouped = false;
  EXPECT_EQ(groupmaindesign(doc_, piece, &grouped), whole);
  EXPECT_TRUE(grouped);
  EXPECT_EQ(groupmaindesign(doc_, whole, nullptr), whole);
  zfolddesign* d = piece;
  usegroupmain(doc_, &d);
  EXPECT_EQ(d, whole);
  // Earlier designs use groups 1 and 3: a design taking a group gets 4.
  zfolddesign* fresh = design({square(0, 0, 10)});
  EXPECT_EQ(groupnumberfor(doc_, fresh, other), 4);
  EXPECT_EQ(groupnumberfor(doc_, whole, other), 3);
  EXPECT_EQ(groupnumberfor(doc_, fresh, fresh), 0);
  whole->invisible = 1;
  EXPECT_TRUE(groupshown(doc_, piece));
  piece->invisible = 1;
  EXPECT_FALSE(groupshown(doc_, whole));
  EXPECT_FALSE(groupshown(doc_, fresh));
}
