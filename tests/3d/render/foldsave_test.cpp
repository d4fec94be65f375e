// Saving the 3D state into the document's variables: fold numbers, design
// section numbers, the "FOLD." family and the folded preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "../renderfixture.h"
#include "3d/render/foldsave.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/facefills.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/graphics/images.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "tests/facility.h"

namespace {

// Each test builds a small scene on the fixture's document, calls savefoldvars or
// makefoldedpicture, and reads the result back from variables, section numbers or picture items.
// The helpers look "UNFOLDED" and "FOLDED" up by name at every call, so they see the tree as the
// save left it. The tests share the current view and the global render state, so the view is set
// and cleared around each test, and tests that may draw close their 3D context.
class FoldSave : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    setcurview(view_);
    resetcamera3d(&view_->camera);
    // The camera is reset first, so that this known distance is what the tests later compare with
    // to show that a save left the view unchanged.
    view_->camera.distance = 500;
  }
  void TearDown() override {
    setcurview(nullptr);
    RenderDocTest::TearDown();
  }
  float real(const char* name) {
    // A variable that exists but is not read leaves this marker in the result, so the failing
    // comparison shows -12345 and not a plausible 0.
    float v = -12345;
    EXPECT_TRUE(varexists(doc_, name)) << name;
    getrealvarbyname(doc_, name, &v);
    // Drops any message of the read, so that it cannot reach a later check of the message state.
    clearmsg();
    return v;
  }
  zitemtree* unfolded() { return findsubsection(doc_->rootsection, "UNFOLDED"); }
  void addsection(const char* name, int number) {
    zitemtree* n = newnamedtreenode(name);
    addsectionnode(n, name, number, unfolded());
    n->header->parentnode = unfolded();
  }
  // Numbers come in the order of the walk, so comparing the whole vector also catches a lost,
  // doubled or misplaced section.
  std::vector<int> sectionnumbers() {
    std::vector<int> out;
    foreachsectionentry(unfolded(), [&](zitemtree* n) { out.push_back(n->firstnum); });
    return out;
  }
  int foldedentries() {
    zitemtree* f = findsubsection(doc_->rootsection, "FOLDED");
    clearmsg();
    int n = 0;
    foreachsectionentry(f, [&](zitemtree*) { ++n; });
    return n;
  }
};

// With no design the save still succeeds and writes a count of 0. "FOLD.E1$" stays here, whereas a
// save with a design removes it; "ANIM." goes.
TEST_F(FoldSave, AnEmptyDocumentStillWritesItsViewStyleAndLayout) {
  setrealvarbyname(doc_, "FOLD.E1$", 0);  // a stray variable of no design
  definevarbyname(doc_, "ANIM.");
  EXPECT_EQ(savefoldvars(0), 1);
  EXPECT_EQ(real("FOLD.NBASES"), 0.0f);
  EXPECT_EQ(real("FOLD.FORMAT"), 4.0f);
  EXPECT_NEAR(real("FOLD.VANGLE"), 30.0f, 1e-4);
  EXPECT_EQ(real("FOLD.DIM.HSIZE"), 3.0f);
  EXPECT_TRUE(varexists(doc_, "FOLD.E1$"));
  EXPECT_FALSE(varexists(doc_, "ANIM."));
  EXPECT_TRUE(msgok());
}

TEST_F(FoldSave, FoldNumbersBecomeUniqueAndOldLayoutVariablesGo) {
  zfolddesign* d = carton();
  // The first 3 stays, the missing number (0) becomes 4 and the repeated 3 becomes 5, giving 3, 5,
  // 4, 2. The array is indexed without a bound, so it needs one entry for each fold of the carton.
  int16_t given[] = {3, 3, 0, 2};
  int k = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->number = given[k++];
  d->foldlist->masterlink->masterlink->masterlink->excluded = 1;  // broken: keeps 2, not counted
  settextvarbyname(doc_, "FOLD.E1$", "OLD.QRD");
  definevarbyname(doc_, "FOLD.BS1.");
  setrealvarbyname(doc_, "FOLD.BS1.NFACES", 5);
  EXPECT_EQ(savefoldvars(0), 1);
  std::vector<int> got;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) got.push_back(f->number);
  EXPECT_EQ(got, (std::vector<int>{3, 5, 4, 2}));
  EXPECT_EQ(real("FOLD.NBASES"), 1.0f);
  EXPECT_FALSE(varexists(doc_, "FOLD.E1$"));
  EXPECT_FALSE(varexists(doc_, "FOLD.BS1."));
}

TEST_F(FoldSave, DesignSectionsAreNumberedByTens) {
  carton();
  carton();
  carton();
  for (int n = 1; n <= 3; ++n) addsection(("D" + std::to_string(n)).c_str(), n);
  // The sections must start one apart, or the save would have nothing to spread.
  ASSERT_EQ(unfoldednumstep(doc_), 1);
  savefoldvars(0);
  EXPECT_EQ(sectionnumbers(), (std::vector<int>{10, 20, 30}));
  // A second save must find the numbers already spread and leave them, not multiply them again.
  savefoldvars(0);
  EXPECT_EQ(sectionnumbers(), (std::vector<int>{10, 20, 30}));
  EXPECT_NE(findsubsection(unfolded(), "D2"), nullptr);
}

// Each section moves on its own, whatever neighbours the moves of the
// others leave it: five come out in order, each once, under its own name.
TEST_F(FoldSave, EverySectionOfMoreDesignsIsNumberedByTensUnderItsName) {
  for (int n = 1; n <= 5; ++n) {
    carton();
    addsection(("D" + std::to_string(n)).c_str(), n);
  }
  savefoldvars(0);
  EXPECT_EQ(sectionnumbers(), (std::vector<int>{10, 20, 30, 40, 50}));
  std::vector<std::string> names;
  foreachsectionentry(unfolded(), [&](zitemtree* n) {
    std::string name(n->header->name, sizeof n->header->name);
    // The name field has a fixed width and may be filled up with blanks or nulls, so it is cut at
    // the first of either. The length 2 is needed because a plain literal would end before its
    // null. A name that fills the field is kept whole.
    names.push_back(name.substr(0, name.find_first_of(std::string(" \0", 2))));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"D1", "D2", "D3", "D4", "D5"}));
}

TEST_F(FoldSave, ManyDesignsKeepTheirSectionNumbers) {
  // Steps of ten would take the last design to 29910; at this count the sections keep 1, 2, 3,
  // while the design count is still written in full.
  for (int n = 0; n < 2991; ++n) appenddesign(state(), newfolddesign());
  for (int n = 1; n <= 3; ++n) addsection(("D" + std::to_string(n)).c_str(), n);
  savefoldvars(0);
  EXPECT_EQ(sectionnumbers(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(real("FOLD.NBASES"), 2991.0f);
}

TEST_F(FoldSave, TheEdgePassIsClearedAndOnePreviewIsKept) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  view_->winwidth = 400;
  view_->winheight = 300;
  // Both start at 1, so the zeros checked after the save can only come from it.
  state()->edgepass = 1;
  state()->viewmode = 1;
  savefoldvars(1);
  EXPECT_EQ(state()->edgepass, 0);
  EXPECT_EQ(state()->viewmode, 0);
  EXPECT_EQ(foldedentries(), 1);
  EXPECT_EQ(view_->camera.distance, 500.0f);  // the preview leaves the view alone
  close3dcontextfor(doc_);
}

// The save bounds a large picture that covers a face to about 1,600 pixels
// a side, after the preview.
TEST_F(FoldSave, TheSaveBoundsAFacesWholeFacePicture) {
  zfolddesign* d = carton();
  zfoldface* f = d->facelist->next;  // the first panel: x 15 to 115, y 0 to 40
  zitemtree* group = newtreenode();
  addsectionnode(group, "G", 1, nullptr);
  zimageitem* im = newimage(4000, 4000, 8, 100, 2);
  im->fourcorner = 1;
  // The corners run row by row, not around the outline: two at y 0, then two at y 40, each from
  // left to right.
  im->corners[0] = {15, 0};
  im->corners[1] = {115, 0};
  im->corners[2] = {15, 40};
  im->corners[3] = {115, 40};
  im->itemnum = 200;
  additemnode(doc_, im, group, nullptr);
  addfill(group, kSectionClassImages, 0, 0, f);
  printtrees_.push_back(f->printitems);
  view_->winwidth = 400;
  view_->winheight = 300;
  savefoldvars(1);
  clearmsg();
  zitemtree* node = nullptr;
  // Looked up again by number and not through im, so the check also holds if the save put another
  // item in its place.
  finditembynum(group, 200, &node);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(asimage(node->item)->width, 1600);
  EXPECT_EQ(asimage(node->item)->height, 1600);
  close3dcontextfor(doc_);
}

TEST(FoldedPicture, SidesShareAThousandPixelsTheLongerAtMostEightHundred) {
  struct {
    float w, h;
    int pw, ph;
  } cases[] = {{2, 1, 666, 333}, {1, 1, 500, 500}, {1, 10, 80, 800}, {0, 5, 500, 500},
               {std::nanf(""), 1, 500, 500}, {-3, 1, 500, 500}, {1e30f, 1e30f, 500, 500}};
  for (const auto& c : cases) {
    int w = 0, h = 0;
    foldedpicturesize(c.w, c.h, &w, &h);
    EXPECT_EQ(w, c.pw) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.ph) << c.w << " x " << c.h;
  }
}

TEST_F(FoldSave, TheFoldedPictureIsItemHundredInASectionBeforeTheDesigns) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  window800();
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  state()->texturelevel = 3;
  const float distance = view_->camera.distance;
  ASSERT_NE(unfolded(), nullptr);
  // Read before the picture is made, because making it can move "UNFOLDED".
  const int designs = unfolded()->firstnum;
  float aw = 0, ah = 0;
  ASSERT_EQ(iget3dviewaspect_impl(doc_, view_, &aw, &ah), 1);
  ASSERT_TRUE(makefoldedpicture(doc_, view_));
  zitemtree* f = findsubsection(doc_->rootsection, "FOLDED");
  ASSERT_NE(f, nullptr);
  EXPECT_LT(f->firstnum, unfolded()->firstnum);
  // "FOLDED" takes the old number of "UNFOLDED", but at most 200. If the designs began at 100, the
  // picture's section gets 100 and the designs must have moved up.
  EXPECT_EQ(std::min<int>(f->firstnum, unfolded()->firstnum), std::min(designs, 200));
  const zimageitem* picture = nullptr;
  foreachsectionentry(f, [&](zitemtree* n) {
    if (n->item != nullptr && n->item->type == ITEM_IMAGE) picture = static_cast<const zimageitem*>(n->item);
  });
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->itemnum, 100);
  EXPECT_NE(picture->source, nullptr);
  // In the proportion the view sees the carton in; the sides add up.
  EXPECT_NEAR(static_cast<float>(picture->width) / picture->height, aw / ah, 0.02f);
  EXPECT_LE(picture->width + picture->height, 1000);
  // Cutting each side to whole pixels can lose up to two from the sum of 1000. This bound needs a
  // view no longer than 4 to 1, since beyond that the limit of 800 makes the sum smaller.
  EXPECT_GE(picture->width + picture->height, 998);
  EXPECT_EQ(view_->camera.distance, distance);
  // A second picture replaces the first; the texture level comes back.
  ASSERT_TRUE(makefoldedpicture(doc_, view_));
  EXPECT_EQ(foldedentries(), 1);
  // The level may be back already or still wait in the render state; the wait is then cleared, as
  // that state outlives this test.
  EXPECT_TRUE(state()->texturelevel == 3 || renderstate().pendinglevel == 3);
  renderstate().pendinglevel = 0;
  clearmsg();
  close3dcontextfor(doc_);
}

TEST_F(FoldSave, AViewNeverPlacedStillGivesAFoldedPicture) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  window800();
  // No distance and no lens: the picture's camera takes the scene's size
  // and the usual lens; the view keeps its own camera.
  view_->camera.distance = 0.0f;
  // The angle in use is zeroed along with the set one, so that neither leaves a lens behind for
  // the picture.
  view_->camera.viewangle = view_->camera.viewangleinuse = 0.0f;
  ASSERT_TRUE(makefoldedpicture(doc_, view_));
  EXPECT_EQ(foldedentries(), 1);
  EXPECT_EQ(view_->camera.distance, 0.0f);
  EXPECT_EQ(view_->camera.viewangle, 0.0f);
  renderstate().pendinglevel = 0;
  clearmsg();
  close3dcontextfor(doc_);
}

}  // namespace
