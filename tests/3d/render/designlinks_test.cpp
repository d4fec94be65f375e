// Taking designs apart: un-gluing at a picked glue edge (with the copies of
// a master and the undo), dissolving design groups, and unique names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../renderfixture.h"
#include "3d/render/camera.h"
#include "3d/render/designlinks.h"
#include "3d/scene/designset.h"
#include "3d/scene/projection.h"
#include "3d/scene/selection.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "korvid/context.h"

namespace {

class DesignLinks : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    isetcurrdocview(doc_, view_);
  }
  void TearDown() override {
    while (zdesignrange* r = state()->ranges) {
      state()->ranges = r->next;
      delete r;
    }
    isetcurrdocview(nullptr, nullptr);
    RenderDocTest::TearDown();
  }
  zfolddesign* panel(float x) { return flatpanels(x); }
  void look() {
    window800();
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  }
  // A glue link on the design's first face at the flat point, glued or not,
  // paired with a link of the other design.
  static zlinkentry* link(zfolddesign* d, float x, float y, int glued) {
    auto* l = new zlinkentry;
    l->kind = 1;
    l->active = static_cast<uint8_t>(glued);
    l->face = d->facelist;
    l->design = d;
    l->anchor[0] = x;
    l->anchor[1] = y;
    zlinkentry** tail = &d->links;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = l;
    return l;
  }
  static void pair(zlinkentry* a, zlinkentry* b) {
    a->partner = b;
    b->partner = a;
  }
  // The window pixel of a scene point.
  void pixel(zfolddesign* d, float x, float y, int* px, int* py) { facepixel(d, d->facelist, x, y, px, py); }
  int undosteps() {
    int n = 0;
    for (z3dundostep* u = state()->undohead; u != nullptr; u = u->next) ++n;
    return n;
  }
};

TEST_F(DesignLinks, UngluingAPickedEdgePartsItsCopiesTooAndUndoes) {
  zfolddesign* master = panel(0);
  zfolddesign* other = panel(300);
  zfolddesign* copy1 = duplicatedesign(doc_, master);
  zfolddesign* copy2 = duplicatedesign(doc_, master);
  shiftdesign(doc_, copy1, 600, 0, 0);
  shiftdesign(doc_, copy2, 900, 0, 0);
  zlinkentry* lm = link(master, 20, 30, 1);
  zlinkentry* lo = link(other, 20, 30, 1);
  pair(lm, lo);
  zlinkentry* l1 = link(copy1, 20, 30, 1);
  zlinkentry* l2 = link(copy2, 20, 30, 1);
  zlinkentry* p1 = link(other, 50, 30, 1);
  zlinkentry* p2 = link(other, 80, 30, 1);
  pair(l1, p1);
  pair(l2, p2);
  look();
  // The fixture's faces have no outline sections, by which a fit finds the
  // faces a copy shares: the fit takes the copies for masters of their own.
  copy1->masterp = master;
  copy2->masterp = master;
  int x = 0, y = 0;
  pixel(master, 20, 30, &x, &y);
  // Far from every link: nothing picked.
  EXPECT_EQ(iUnGlueFaces_impl(nullptr, -5000, -5000, 4.0f), 0);
  ASSERT_EQ(iUnGlueFaces_impl(nullptr, x, y, 4.0f), 1);
  EXPECT_EQ(undosteps(), 1);
  for (zlinkentry* l : {lm, lo, l1, l2, p1, p2}) EXPECT_EQ(l->active, 0);
  // Picked again the edge is no longer glued: 2 and no step.
  EXPECT_EQ(iUnGlueFaces_impl(nullptr, x, y, 4.0f), 2);
  EXPECT_EQ(undosteps(), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  for (zlinkentry* l : {lm, lo, l1, l2, p1, p2}) EXPECT_EQ(l->active, 1);
  ASSERT_EQ(apply3dundo(1), 1);
  for (zlinkentry* l : {lm, lo, l1, l2, p1, p2}) EXPECT_EQ(l->active, 0);
}

TEST_F(DesignLinks, UngroupingRemovesEachRangeOnceAndUndoes) {
  zfolddesign* a = panel(0);
  zfolddesign* b = panel(300);
  panel(600);
  state()->ranges = new zdesignrange{1, 2, 0, new zdesignrange{3, 3, 0, nullptr}};
  // Nothing selected in a range: no step.
  iungroup3d_impl();
  EXPECT_EQ(undosteps(), 0);
  toggle3ddesign(doc_, a);
  toggle3ddesign(doc_, b);
  iungroup3d_impl();
  EXPECT_EQ(undosteps(), 1);
  ASSERT_NE(state()->ranges, nullptr);
  EXPECT_EQ(state()->ranges->first, 3);
  EXPECT_EQ(state()->ranges->next, nullptr);
  ASSERT_EQ(apply3dundo(0), 1);
  int n = 0;
  bool kept = false;
  for (const zdesignrange* r = state()->ranges; r != nullptr; r = r->next) {
    ++n;
    kept = kept || (r->first == 1 && r->last == 2);
  }
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(kept);
}

TEST_F(DesignLinks, NamesStayApartButCopiesShareThem) {
  zfolddesign* a = panel(0);
  zfolddesign* b = panel(300);
  zfolddesign* c = panel(600);
  zfolddesign* copy = duplicatedesign(doc_, a);
  uniquedesignname(doc_, "N", a);
  uniquedesignname(doc_, "n", b);
  uniquedesignname(doc_, "N", c);
  EXPECT_STREQ(a->designname, "N");
  EXPECT_STREQ(b->designname, "n1");
  EXPECT_STREQ(c->designname, "N2");
  // The copy took its master's name and keeps it when named itself.
  EXPECT_STREQ(copy->designname, "N");
  uniquedesignname(doc_, "N", copy);
  EXPECT_STREQ(copy->designname, "N");
  // A name at the buffer's limit still gets its number.
  const std::string longname(259, 'x');
  uniquedesignname(doc_, longname.c_str(), b);
  uniquedesignname(doc_, longname.c_str(), c);
  EXPECT_EQ(std::string(c->designname).back(), '1');
  char buf[32];
  EXPECT_STREQ(basefacevarname(12, buf, sizeof buf), "FOLD.BS12.");
}

}  // namespace

namespace {

// A copy is of the same board: grain, flute, board build-up and pitch.
TEST_F(DesignLinks, ACopyTakesItsBoardAndGrain) {
  zfolddesign* a = panel(0);
  a->grain = 1;
  a->fluteflag = 1;
  std::strcpy(a->flutecode, "B");
  a->flutepitch = 6.5f;
  a->board.nliners = 2;
  a->layerpitches = {6.5f, 3.2f};
  zfolddesign* copy = duplicatedesign(doc_, a);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->grain, 1);
  EXPECT_EQ(copy->fluteflag, 1);
  EXPECT_STREQ(copy->flutecode, "B");
  EXPECT_FLOAT_EQ(copy->flutepitch, 6.5f);
  EXPECT_EQ(copy->board.nliners, 2);
  EXPECT_EQ(copy->layerpitches.size(), 2u);
  EXPECT_EQ(copy->meshbuffers, nullptr);
  EXPECT_EQ(copy->vertexdata, nullptr);
  // A design that named no master is its own, and its copy names it.
  zfolddesign* b = panel(300);
  b->master = 0;
  zfolddesign* other = duplicatedesign(doc_, b);
  EXPECT_EQ(b->master, 3);
  EXPECT_EQ(other->master, 3);
  EXPECT_EQ(other->masterp, b->masterp != nullptr ? b->masterp : b);
  // Its extra items are copies of its own; the print settings go along.
  a->itemlist = foldtest::outline({{0, 0}, {10, 0}, {10, 10}});
  a->printcount = 2;
  a->printreals[1] = 0.25f;
  a->printcolours[0] = 7;
  a->flagword = 3;
  zfolddesign* printed = duplicatedesign(doc_, a);
  ASSERT_NE(printed->itemlist, nullptr);
  EXPECT_NE(printed->itemlist, a->itemlist);
  int items = 0, own = 0;
  for (const zitem* i = a->itemlist; i != nullptr; i = i->next) ++own;
  for (const zitem* i = printed->itemlist; i != nullptr; i = i->next) ++items;
  EXPECT_EQ(items, own);
  EXPECT_EQ(printed->printcount, 2);
  EXPECT_FLOAT_EQ(printed->printreals[1], 0.25f);
  EXPECT_EQ(printed->printcolours[0], 7);
  EXPECT_EQ(printed->flagword, 3);
}

}  // namespace
