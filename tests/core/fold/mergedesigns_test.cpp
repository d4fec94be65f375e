/*
 * Checks that mergedocdesigns copies the designs of one document into another and rebuilds the
 * links between them. Each test starts with one design in the target, fills the source as it
 * needs, merges, then reads the target's design list by position. The links at stake are a
 * design's master, its section in the unfolded tree and the sections of its faces, which must lead
 * into the target's tree and not back into the source.
 */
#include "core/fold/editservices.h"
#include "core/fold/unfolded.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

using foldtest::square;

namespace {

int designcount(const z3dstate* s) {
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++n;
  return n;
}

// Positions count from 1, so the design made in SetUp is number 1 and the first merged one is
// number 2; a position past the end gives null.
zfolddesign* designat(const z3dstate* s, int k) {
  zfolddesign* d = s->designlist;
  for (int i = 1; d != nullptr && i < k; ++i) d = d->next;
  return d;
}

}  // namespace

// The test document is the target; a second document is the source: a
// master with one copy and a design of its own.
class MergeDesignsTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    source_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(source_);
    newfolddocument(source_, false);
    new3dstate(&source_->foldmodel);
    zfolddesign* t = design({square(0, 0, 10)});
    ASSERT_TRUE(adddessec(doc_, t));
    // With 2 in use here, the source master's group 1 has to come out as 3.
    t->teargroup = 2;
  }
  void TearDown() override {
    // The selection nodes are released while the fold model that holds them still exists, so this
    // comes before freedoc.
    freesellist(&source_->foldmodel->designselection);
    freedoc(source_);
    std::free(source_);
    FoldDocTest::TearDown();
  }
  // Builds one face per outline, in the order given, and appends the design to the source. The
  // faces keep the outline pointers. No sections are made here; a caller that wants them calls
  // adddessec.
  zfolddesign* sourcedesign(std::initializer_list<zitem*> outlines) {
    zfolddesign* d = newfolddesign();
    zfoldface** slot = &d->facelist;
    for (zitem* o : outlines) {
      zfoldface* f = newfoldface();
      f->outlineitems = o;
      *slot = f;
      slot = &f->next;
    }
    appenddesign(source_->foldmodel, d);
    countfoldsfaces(d);
    return d;
  }
  void fillsource() {
    master_ = sourcedesign({square(0, 0, 10), square(10, 0, 10)});
    master_->masterp = master_;
    master_->teargroup = 1;
    ASSERT_TRUE(adddessec(source_, master_));
    copy_ = sourcedesign({square(0, 0, 10), square(10, 0, 10)});
    copy_->masterp = master_;
    copy_->facesection = master_->facesection;
    // The copy gets no adddessec of its own: it borrows the master's sections face by face. Both
    // designs are built from the same two squares, so the two lists run out together.
    for (zfoldface *f = copy_->facelist, *g = master_->facelist; f != nullptr; f = f->next, g = g->next) {
      f->facesection = g->facesection;
      f->outlinesection = g->outlinesection;
    }
    // An offset that the master lacks, to show that a merged copy keeps its own placement.
    for (zfoldface* f = copy_->facelist; f != nullptr; f = f->next) f->facetransform.m[9] = 50;
    solo_ = sourcedesign({square(0, 0, 20)});
    ASSERT_TRUE(adddessec(source_, solo_));
  }
  zdoc_tag* source_ = nullptr;
  zfolddesign* master_ = nullptr;
  zfolddesign* copy_ = nullptr;
  zfolddesign* solo_ = nullptr;
};

TEST_F(MergeDesignsTest, EveryDesignIsPlacedWithSectionsOfTheTarget) {
  fillsource();
  zfolddesign* first = mergedocdesigns(doc_, source_, 1, false);
  // One design from SetUp plus master, copy and solo.
  ASSERT_EQ(designcount(state()), 4);
  ASSERT_EQ(first, designat(state(), 2));
  zfolddesign* m = designat(state(), 2);
  zfolddesign* c = designat(state(), 3);
  zfolddesign* s = designat(state(), 4);
  // The master owns a copy of its section; the copy shares it.
  EXPECT_EQ(m->masterp, m);
  EXPECT_EQ(m->designnumber, 2);
  ASSERT_NE(m->facesection, nullptr);
  EXPECT_NE(m->facesection, master_->facesection);
  EXPECT_EQ(m->facesection, findsubsection(findunfoldedsec(doc_), "D2"));
  for (const zfoldface* f = m->facelist; f != nullptr; f = f->next) {
    ASSERT_NE(f->facesection, nullptr);
    EXPECT_NE(f->facesection->header, nullptr);
    ASSERT_NE(f->outlinesection, nullptr);
  }
  EXPECT_NE(m->facelist->outlinesection, master_->facelist->outlinesection);
  EXPECT_EQ(c->masterp, m);
  EXPECT_EQ(c->designnumber, 2);
  EXPECT_EQ(c->facelist->next->outlinesection, m->facelist->next->outlinesection);
  EXPECT_FLOAT_EQ(c->facelist->facetransform.m[9], 50.0f);
  EXPECT_EQ(s->masterp, s);
  // The section name follows the list position: the copy takes place 3 without a section of its
  // own, so the next is D4.
  EXPECT_EQ(s->facesection, findsubsection(findunfoldedsec(doc_), "D4"));
  // Tear groups go above the target's own.
  EXPECT_EQ(m->teargroup, 3);
  // The source is as it was.
  EXPECT_EQ(designcount(source_->foldmodel), 3);
  EXPECT_EQ(findsubsection(findunfoldedsec(source_), "D4"), nullptr);
  clearmsg();
  EXPECT_EQ(copy_->masterp, master_);
  EXPECT_EQ(state()->redraw, 1);
}

TEST_F(MergeDesignsTest, ACopyAloneBecomesItsOwnMaster) {
  fillsource();
  // Only the copy is selected, so its master stays behind and there is nothing in the target to
  // share sections with.
  zselnode3d* n = newselnode();
  n->design = copy_;
  source_->foldmodel->designselection = n;
  zfolddesign* c = mergedocdesigns(doc_, source_, 1, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(designcount(state()), 2);
  EXPECT_EQ(c->masterp, c);
  ASSERT_NE(c->facelist->outlinesection, nullptr);
  EXPECT_NE(c->facelist->outlinesection, master_->facelist->outlinesection);
  ASSERT_NE(state()->designselection, nullptr);
  EXPECT_EQ(state()->designselection->design, c);
  // TearDown releases only the source's selection, so the target's is released here.
  freesellist(&state()->designselection);
}

TEST_F(MergeDesignsTest, NothingToMerge) {
  // The source has no designs yet at this point.
  EXPECT_EQ(mergedocdesigns(doc_, source_, 1, false), nullptr);
  fillsource();
  EXPECT_EQ(mergedocdesigns(doc_, source_, 1, true), nullptr);  // nothing selected
  EXPECT_EQ(mergedocdesigns(doc_, doc_, 1, false), nullptr);
  EXPECT_EQ(mergedocdesigns(nullptr, source_, 0, false), nullptr);
  EXPECT_EQ(designcount(state()), 1);
  // A merge with nothing to do returns null without raising an error.
  EXPECT_TRUE(msgok());
}

TEST_F(MergeDesignsTest, DesignsNeverLaidOutPointIntoNeitherTree) {
  zfolddesign* a = sourcedesign({square(0, 0, 10)});
  zitemtree* loose = newnamedtreenode("FACE1");  // in no tree: not carried over
  a->facelist->facesection = loose;
  zfolddesign* c = mergedocdesigns(doc_, source_, 1, false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->masterp, c);
  EXPECT_EQ(c->facelist->facesection, nullptr);
  EXPECT_EQ(c->facelist->outlinesection, nullptr);
  // The node belongs to no tree, so the test deletes it itself, and clears the face's pointer
  // first so that freeing the source meets no dangling section.
  a->facelist->facesection = nullptr;
  ideletetree_impl(&loose);
  EXPECT_TRUE(msgok());
}
