#include "core/fold/stripexport.h"

#include <set>

#include "core/fold/facebends.h"
#include "core/fold/foldchanges.h"
#include "core/fold/unfolded.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

using foldtest::square;

class StripExportTest : public FoldDocTest {
 protected:
  // The current animation with one frame bending the given faces.
  z3dchange* frame() {
    z3danimation* a = newanimation(doc_, 0);
    a->framecount = 1;
    a->ahead = newchange();
    state()->curanim = a;
    return a->ahead;
  }
  zstripexport record_;
};

TEST_F(StripExportTest, NothingBentLeavesEverythingAsItWas) {
  // No animation, then one without bend entries.
  EXPECT_EQ(preparestripexport(doc_, &record_), 0);
  EXPECT_TRUE(gstripexport);
  restorestripexport(doc_, &record_);
  EXPECT_FALSE(gstripexport);
  zfolddesign* d = design({square(0, 0, 10)});
  z3dchange* f = frame();
  addfoldchange(f, d, nullptr, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(preparestripexport(doc_, &record_), 0);
  EXPECT_TRUE(record_.strips.empty());
  EXPECT_EQ(record_.firstcopy, nullptr);
  restorestripexport(doc_, &record_);
  EXPECT_FALSE(gstripexport);
  EXPECT_TRUE(msgok());
}

TEST_F(StripExportTest, EveryAnimatedDesignIsGathered) {
  // Seventy copies of one master bend the same face: one strip record,
  // seventy animated designs, however many.
  zfolddesign* m = design({square(0, 0, 10), square(10, 0, 10)});
  zfoldface* bent = m->facelist->next;
  // A lone section the test owns: the export finds the master's face
  // sections again by name in the design's tree, where this one is not.
  zitemtree* lone = newnamedtreenode("FACE2");
  bent->facesection = lone;
  z3dchange* f = frame();
  const float shape[5] = {0, 0, 2, 2, 2};
  std::vector<zfolddesign*> copies;
  for (int k = 0; k < 70; ++k) {
    zfolddesign* c = design({square(0, 0, 10), square(10, 0, 10)});
    c->masterp = m;
    c->facelist->next->facesection = bent->facesection;
    addcurvechange(f, c, c->facelist->next, shape);
    copies.push_back(c);
  }
  const int32_t live = livefolddesigns();
  // One copy of the master stands in for the first animated design, a
  // copy of that copy for each further one.
  ASSERT_EQ(preparestripexport(doc_, &record_), 1);
  ASSERT_EQ(record_.strips.size(), 1u);
  EXPECT_EQ(record_.strips[0].masterface, bent);
  EXPECT_EQ(record_.strips[0].master, m);
  EXPECT_EQ(record_.strips[0].copy, record_.firstcopy);
  EXPECT_EQ(record_.animated.size(), 70u);
  EXPECT_EQ(record_.bendentries.size(), 70u);
  ASSERT_EQ(record_.substitutes.size(), 70u);
  std::set<zfolddesign*> subs;
  for (const auto& [g, sub] : record_.substitutes) {
    subs.insert(sub);
    EXPECT_EQ(g->invisible, 1);
    EXPECT_EQ(sub->invisible, 0);
  }
  EXPECT_EQ(subs.size(), 70u);
  EXPECT_EQ(record_.listed.size(), 70u);
  EXPECT_EQ(record_.firstcopy->masterp, record_.firstcopy);
  EXPECT_EQ(state()->designselection, nullptr);
  EXPECT_TRUE(msgok());
  restorestripexport(doc_, &record_);
  // The copies went; the animated designs are back on stage.
  int n = 0;
  for (const zfolddesign* d = state()->designlist; d != nullptr; d = d->next) ++n;
  EXPECT_EQ(n, 71);
  EXPECT_EQ(livefolddesigns(), live);
  for (const zfolddesign* c : copies) EXPECT_EQ(c->invisible, 0);
  for (zfolddesign* c : copies) c->facelist->next->facesection = nullptr;
  if (bent->facesection == lone) bent->facesection = nullptr;
  ideletetree_impl(&lone);
  EXPECT_TRUE(msgok());
}

TEST_F(StripExportTest, TheCopyIsCutAndTheMasterKept) {
  // A face bent between two folds 10 apart, with a flat face either side;
  // the master is laid out in sections as a converted design is.
  zfolddesign* m = design({square(0, -10, 10), square(0, 0, 10), square(0, 10, 10)});
  m->reals3[1] = 1.0f;
  zfoldface* mid = m->facelist->next;
  zfold* a = fold(m, m->facelist, mid, 0, 0, 10, 0, 3.14159265f);
  zfold* b = fold(m, mid, mid->next, 0, 10, 10, 10, 3.14159265f);
  for (zfold* f : {a, b}) {
    f->refpoint[0] = (f->start[0] + f->end[0]) * 0.5f;
    f->refpoint[1] = (f->start[1] + f->end[1]) * 0.5f;
  }
  mid->facebend = newfacebend();
  mid->facebend->bendfold = a;
  mid->facebend->secondfold = b;
  m->basefacep = m->facelist;
  ASSERT_TRUE(adddessec(doc_, m));
  const float shape[5] = {0, 0, 2, 2, 2};
  z3dchange* first = frame();
  addcurvechange(first, m, mid, shape);
  ASSERT_EQ(preparestripexport(doc_, &record_), 1);
  const zstriprecord& k = record_.strips.at(0);
  zfolddesign* c = record_.firstcopy;
  ASSERT_EQ(k.copy, c);
  ASSERT_GE(k.count, 3);
  EXPECT_EQ(k.face, c->facelist->next);
  EXPECT_EQ(c->nfaces, 3 + k.count - 1);
  EXPECT_EQ(m->nfaces, 3);
  EXPECT_NE(mid->facebend, nullptr);
  // The copy's faces read sections of their own.
  ASSERT_NE(c->facelist->facesection, nullptr);
  EXPECT_NE(c->facelist->facesection, m->facelist->facesection);
  // Sections joining beside them rebuild the nodes above: every face,
  // the master's too, reads a section node again.
  for (const zfolddesign* d : {c, m})
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      ASSERT_NE(f->facesection, nullptr);
      EXPECT_NE(f->facesection->header, nullptr);
      EXPECT_NE(f->outlinesection, nullptr);
    }
  EXPECT_NE(c->facelist->next->next->outlinesection, nullptr);
  EXPECT_NE(c->facesection, m->facesection);
  EXPECT_EQ(c->facesection, findsubsection(findunfoldedsec(doc_), "D2"));
  EXPECT_EQ(c->masterp, c);
  EXPECT_EQ(c->designnumber, 2);
  ASSERT_EQ(record_.substitutes.size(), 1u);
  EXPECT_EQ(record_.substitutes[0].second, c);
  EXPECT_EQ(m->invisible, 1);
  // The converted animation turns the copy's strip folds and is current.
  z3danimation* old = record_.previous;
  ASSERT_NE(record_.converted, nullptr);
  EXPECT_EQ(state()->curanim, record_.converted);
  ASSERT_NE(record_.converted->ahead, nullptr);
  int strips = 0;
  for (const z3dchangefold* e = record_.converted->ahead->folds; e != nullptr; e = e->next) {
    EXPECT_EQ(e->design, c);
    ++strips;
  }
  EXPECT_EQ(strips, k.count - 1);
  // The copy's strips turn in the converted animation, the master's folds
  // do not.
  EXPECT_EQ(c->framemark, 1);
  EXPECT_EQ(m->framemark, 0);
  restorestripexport(doc_, &record_);
  EXPECT_EQ(state()->curanim, old);
  EXPECT_EQ(state()->animlist, old);
  EXPECT_EQ(currentframe(old), 1);
  EXPECT_EQ(old->next, nullptr);
  EXPECT_EQ(state()->designlist->next, nullptr);
  EXPECT_EQ(m->invisible, 0);
  EXPECT_TRUE(msgok());
}

TEST_F(StripExportTest, DesignsTurnedOverHalfADegreeAreMarked) {
  zfolddesign* still = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* turned = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* a = fold(still, still->facelist, still->facelist->next, 10, 0, 10, 10, 3.14159265f);
  zfold* b = fold(turned, turned->facelist, turned->facelist->next, 10, 0, 10, 10, 3.14159265f);
  z3danimation* anim = newanimation(doc_, 0);
  anim->framecount = 3;
  anim->ahead = newchange();
  anim->ahead->next = newchange();
  // Less than half a degree off in the first frame, more in the second.
  addfoldchange(anim->ahead, still, a, 3.14159265f + 0.008f, 0, 0);
  addfoldchange(anim->ahead->next, turned, b, 3.14159265f - 0.0095f, 0, 0);
  EXPECT_EQ(markanimateddesigns(doc_, anim), 1);
  EXPECT_EQ(still->framemark, 0);
  EXPECT_EQ(turned->framemark, 1);
  rebuildmarkedmeshes(doc_);
  EXPECT_EQ(turned->framemark, 0);
  EXPECT_EQ(markanimateddesigns(doc_, nullptr), 0);
  freeanimation(doc_, anim);
  EXPECT_TRUE(msgok());
}

TEST_F(StripExportTest, TheOldAnimationGoesBackToItsFrame) {
  // Two frames, the animation standing at the second: the export starts
  // from the first, and the restore takes it back.
  zfolddesign* m = design({square(0, -10, 10), square(0, 0, 10), square(0, 10, 10)});
  m->reals3[1] = 1.0f;
  zfoldface* mid = m->facelist->next;
  zfold* a = fold(m, m->facelist, mid, 0, 0, 10, 0, 3.14159265f);
  zfold* b = fold(m, mid, mid->next, 0, 10, 10, 10, 3.14159265f);
  for (zfold* f : {a, b}) {
    f->refpoint[0] = (f->start[0] + f->end[0]) * 0.5f;
    f->refpoint[1] = (f->start[1] + f->end[1]) * 0.5f;
  }
  mid->facebend = newfacebend();
  mid->facebend->bendfold = a;
  mid->facebend->secondfold = b;
  m->basefacep = m->facelist;
  ASSERT_TRUE(adddessec(doc_, m));
  z3danimation* anim = newanimation(doc_, 0);
  anim->framecount = 2;
  anim->behind = newchange();
  anim->behind->duration = 0.5f;
  const float shape[5] = {0, 0, 2, 2, 2};
  addcurvechange(anim->behind, m, mid, shape);
  addfoldchange(anim->behind, m, a, 3.14159265f, 0, 0);
  state()->curanim = anim;
  ASSERT_EQ(currentframe(anim), 2);
  ASSERT_EQ(preparestripexport(doc_, &record_), 1);
  EXPECT_EQ(currentframe(anim), 1);
  ASSERT_NE(record_.converted, nullptr);
  EXPECT_GE(record_.converted->framecount, 2);
  restorestripexport(doc_, &record_);
  EXPECT_EQ(state()->curanim, anim);
  EXPECT_EQ(currentframe(anim), 2);
  EXPECT_TRUE(msgok());
}
