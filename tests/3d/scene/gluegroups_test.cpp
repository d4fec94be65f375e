// Glued bodies in the 3D view: single faces of a body picked and chained
// under one selection entry, designs selected through their body, copy sets
// by body, and un-gluing at a picked edge forming the bodies again, undone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../renderfixture.h"
#include "3d/scene/designset.h"
#include "3d/scene/projection.h"
#include "3d/scene/selection.h"
#include "core/fold/designmoves.h"
#include "core/fold/faceframe.h"
#include "core/fold/bendpose.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/foldscene.h"
#include "core/fold/gluegroups.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/work.h"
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
  EXPECT_EQ(iIsSelectedAllCopies_impl(doc_, &copies, &selected), 0);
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

TEST_F(GluedBodies, AGluedBodyIsMirroredWholeAndItsCopyIsGluedToo) {
  // b glued onto a's first face, turned a quarter and off its anchor; b
  // is placed where the link puts it, as the fold model places it.
  zlinkentry* other = glued_->partner;
  rottransdeg(90.0f, &other->placement);
  other->placement.tx = 15, other->placement.ty = -5;
  other->anchor[0] = 70, other->anchor[1] = 10;
  glued_->side = 2;
  placelinkeddesign(glued_);
  // A second link of a names b alone and carries b's first face from
  // a's frame at its anchor.
  auto* named = new zlinkentry;
  named->kind = 2;
  named->face = a_->facelist;
  named->design = a_;
  named->otherdesign = b_;
  named->anchor[0] = 40, named->anchor[1] = 25;
  zmatrix3d frame;
  facexformat(a_, a_->facelist, zcoord_tag{40, 25}, &frame);
  named->transform = multmatrix3d(b_->facelist->facetransform, inverse3d(frame));
  glued_->next = named;
  state()->axisvec[0] = 1, state()->axisvec[1] = state()->axisvec[2] = 0;
  state()->pickpt[0] = -50;
  // Half a body cannot be mirrored: nothing is made.
  toggle3ddesign(doc_, a_);
  EXPECT_EQ(mirrorselection3d(doc_, 0), 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "MIRFLD");
  clearmsg();
  ASSERT_EQ(designcount(doc_), 3);
  toggle3ddesign(doc_, b_);
  ASSERT_EQ(mirrorselection3d(doc_, 0), 2);
  ASSERT_EQ(designcount(doc_), 5);
  zfolddesign* ca = c_->next;
  zfolddesign* cb = ca->next;
  // The copies form a body of their own, glued through mirrored links.
  ASSERT_NE(ca->gluegroup, nullptr);
  EXPECT_EQ(ca->gluegroup, cb->gluegroup);
  EXPECT_NE(ca->gluegroup, a_->gluegroup);
  EXPECT_EQ(a_->gluegroup, b_->gluegroup);
  ASSERT_NE(ca->links, nullptr);
  ASSERT_NE(cb->links, nullptr);
  EXPECT_EQ(ca->links->partner, cb->links);
  EXPECT_EQ(cb->links->partner, ca->links);
  EXPECT_EQ(ca->links->face, ca->facelist);
  EXPECT_EQ(cb->links->design, cb);
  EXPECT_EQ(ca->links->side, 2);
  EXPECT_FLOAT_EQ(cb->links->anchor[0], -70);
  // Placed again through its mirrored link, the copy of b stays where the
  // mirror put it: the link and the copies agree.
  const zmatrix3d was = cb->facelist->facetransform;
  placelinkeddesign(ca->links);
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(cb->facelist->facetransform.m[k], was.m[k], 2e-3f) << k;
  ASSERT_NE(ca->links->next, nullptr);
  EXPECT_EQ(ca->links->next->otherdesign, cb);
  EXPECT_EQ(ca->links->next->partner, nullptr);
  placelinkeddesign(ca->links->next);
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(cb->facelist->facetransform.m[k], was.m[k], 2e-3f) << k;
  // The mirror image of b's corner is the copy's.
  const zpt3 p = xformflatpt(100, 60, b_->facelist->facetransform);
  const zpt3 q = xformflatpt(-100, 60, cb->facelist->facetransform);
  EXPECT_NEAR(q.x, -100 - p.x, 2e-3f);
  EXPECT_NEAR(q.y, p.y, 2e-3f);
  EXPECT_NEAR(q.z, p.z, 2e-3f);
  // Undone, the copies' body goes with them; redone, it is back.
  int bodies = 0;
  for (zgluegroup* g = state()->gluegroups; g != nullptr; g = g->next) ++bodies;
  EXPECT_EQ(bodies, 2);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 3);
  EXPECT_EQ(state()->gluegroups->next, nullptr);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_NE(ca->gluegroup, nullptr);
  EXPECT_EQ(ca->gluegroup, cb->gluegroup);
}

}  // namespace
