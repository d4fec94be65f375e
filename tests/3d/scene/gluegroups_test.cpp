// Glued bodies in the 3D view: single faces of a body picked and chained
// under one selection entry, designs selected through their body, copy sets
// by body, and un-gluing at a picked edge forming the bodies again, undone.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "3d/scene/designset.h"
#include "3d/scene/projection.h"
#include "3d/scene/selection.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/gluegroups.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "korvid/context.h"

namespace {

class GluedBodies : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    a_ = panel(0);
    b_ = panel(300);
    c_ = panel(600);
    glued_ = glue(a_, b_);
    window800();
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
    formgluegroups(doc_);
    isetcurrdocview(doc_, view_);
  }
  void TearDown() override {
    isetcurrdocview(nullptr, nullptr);
    RenderDocTest::TearDown();
  }
  zfolddesign* panel(float x) { return flatpanels(x); }
  static zlinkentry* glue(zfolddesign* a, zfolddesign* b) {
    zlinkentry* ends[2] = {};
    zfolddesign* ds[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
      auto* l = new zlinkentry;
      l->kind = 1;
      l->active = 1;
      l->face = ds[i]->facelist;
      l->design = ds[i];
      l->anchor[0] = 20;
      l->anchor[1] = 30;
      zlinkentry** tail = &ds[i]->links;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = l;
      ends[i] = l;
    }
    ends[0]->partner = ends[1];
    ends[1]->partner = ends[0];
    return ends[0];
  }
  int entries() {
    int n = 0;
    for (zselnode3d* s = state()->designselection; s != nullptr; s = s->next) ++n;
    return n;
  }
  zfolddesign* a_ = nullptr;
  zfolddesign* b_ = nullptr;
  zfolddesign* c_ = nullptr;
  zlinkentry* glued_ = nullptr;
};

TEST_F(GluedBodies, FacePicksSelectSingleFacesOfABodyOnly) {
  zgluegroup* g = a_->gluegroup;
  ASSERT_NE(g, nullptr);
  int x = 0, y = 0;
  // A face pick on a design of its own selects nothing.
  facepixel(c_, c_->facelist, 50, 30, &x, &y);
  EXPECT_EQ(iSelect3DDesign_impl(doc_, view_, nullptr, x, y, 2, 1), 0);
  EXPECT_EQ(state()->designselection, nullptr);
  zfoldface* second = a_->facelist->next;
  facepixel(a_, second, 150, 30, &x, &y);
  ASSERT_EQ(iSelect3DDesign_impl(doc_, view_, nullptr, x, y, 2, 1), 1);
  ASSERT_NE(state()->designselection, nullptr);
  EXPECT_EQ(state()->designselection->second, second);
  EXPECT_TRUE(selectionhassubitems(state()));
  // A face of the other design of the body goes under the same entry.
  EXPECT_EQ(toggle3dface(doc_, b_, b_->facelist), 1);
  EXPECT_EQ(entries(), 1);
  struct row {
    zfoldface* face;
    int expected;
  } rows[] = {{second, 2}, {b_->facelist, 2}, {a_->facelist, 0}, {b_->facelist->next, 0}};
  for (const row& r : rows) EXPECT_EQ(gluefaceselection(state(), g, r.face), r.expected);
  // The entry's own face goes: the chained face takes the entry over.
  EXPECT_EQ(toggle3dface(doc_, a_, second), 2);
  ASSERT_EQ(entries(), 1);
  EXPECT_EQ(state()->designselection->second, b_->facelist);
  EXPECT_EQ(gluefaceselection(state(), g, second), 0);
  // A whole design of the body after it decides for every face.
  toggle3ddesign(doc_, b_);
  EXPECT_EQ(gluefaceselection(state(), g, a_->facelist), 1);
  EXPECT_EQ(toggle3dface(doc_, b_, b_->facelist), 2);
  EXPECT_EQ(entries(), 1);
  EXPECT_FALSE(selectionhassubitems(state()));
}

TEST_F(GluedBodies, ADesignIsSelectedThroughItsBodyAndItsCopySetIsTheBody) {
  toggle3ddesign(doc_, a_);
  refreshselstate3d(state());
  EXPECT_EQ(a_->selected, 1);
  EXPECT_EQ(b_->selected, 2);
  EXPECT_EQ(c_->selected, 0);
  EXPECT_EQ(iIsSelectedCartons_impl(doc_), 2);
  toggle3ddesign(doc_, c_);
  EXPECT_EQ(iIsSelectedCartons_impl(doc_), 3);
  toggle3ddesign(doc_, c_);
  int copies = 0, selected = 0;
  EXPECT_EQ(iIsSelectedAllCopies_impl(doc_, &copies, &selected), 1);
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(selected, 1);
  iSelectAllCopies_impl(doc_);
  EXPECT_TRUE(design3dselected(state(), b_));
  EXPECT_FALSE(design3dselected(state(), c_));
  EXPECT_EQ(a_->gluegroup, b_->gluegroup);
}

TEST_F(GluedBodies, UngluingAPickedEdgeFormsTheBodiesAgainAndUndoes) {
  zfolddesign* d = panel(900);
  glue(b_, d);
  formgluegroups(doc_);
  ASSERT_EQ(a_->gluegroup->designs.size(), 3u);
  int x = 0, y = 0;
  facepixel(a_, a_->facelist, 20, 30, &x, &y);
  ASSERT_EQ(iUnGlueFaces_impl(nullptr, x, y, 4.0f), 1);
  EXPECT_EQ(glued_->active, 0);
  EXPECT_EQ(a_->gluegroup, nullptr);
  ASSERT_NE(b_->gluegroup, nullptr);
  EXPECT_EQ(b_->gluegroup->designs, (std::vector<zfolddesign*>{b_, d}));
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_NE(a_->gluegroup, nullptr);
  EXPECT_EQ(a_->gluegroup->designs.size(), 3u);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(a_->gluegroup, nullptr);
}

}  // namespace
