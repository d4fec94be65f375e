// The pieces of a design: regions joined across untorn folds and creases,
// split along open folds, and kept in the design largest first.
#include "core/fold/designpieces.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/fold/tearregions.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

class DesignPieces : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    regions0_ = liveregions();
    folds0_ = livefolds();
  }
  void TearDown() override {
    EXPECT_EQ(liveregions(), regions0_);
    FoldDocTest::TearDown();
  }
  static zregion* region(zfoldface* face, zitem* items) {
    zregion* r = newregion();
    r->face = face;
    r->items = items;
    setregionextent(r);
    return r;
  }
  static int count(const zregion* r) {
    int n = 0;
    for (; r != nullptr; r = r->next) ++n;
    return n;
  }
  static int count(const zfold* f) {
    int n = 0;
    for (; f != nullptr; f = f->masterlink) ++n;
    return n;
  }
  int regions0_ = 0, folds0_ = 0;
};

// Regions of two faces hang together across the fold between them unless
// a tear chain runs along it; regions of one face sharing a crease get a
// hinge fold each, numbered alike.
TEST_F(DesignPieces, RegionsHangTogetherAlongFoldsAndCreases) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfold* f = fold(d, a, b, 10, 0, 10, 10, 1.5f);
  f->items = newlinexy(10, 0, 10, 10);
  asline(f->items)->typecode = 2;
  zregion* ra = region(a, foldtest::square(0, 0, 10));
  zregion* rb = region(b, foldtest::square(10, 0, 10));
  EXPECT_TRUE(regionsjoined(nullptr, d, ra, rb));
  zitemgroup* chain = allocitemgroup();
  chain->items = newlinexy(10, -1, 10, 11);
  refreshgroup(chain);
  EXPECT_FALSE(regionsjoined(chain, d, ra, rb));
  // Regions far apart never join.
  zregion* far = region(b, foldtest::square(50, 50, 10));
  EXPECT_FALSE(regionsjoined(nullptr, d, ra, far));
  // One face, two regions sharing a crease along x = 5.
  zitem* left = foldtest::square(0, 0, 5);
  zitem* right = foldtest::square(5, 0, 5);
  asline(left->next)->typecode = 2;               // (5,0) to (5,5)
  asline(right->next->next->next)->typecode = 2;  // (5,5) to (5,0)
  zregion* rl = region(a, left);
  zregion* rr = region(a, right);
  EXPECT_TRUE(regionsjoined(nullptr, d, rl, rr));
  ASSERT_EQ(count(rl->folds), 1);
  ASSERT_EQ(count(rr->folds), 1);
  EXPECT_EQ(rl->folds->order, rr->folds->order);
  EXPECT_EQ(rl->folds->order, 1 + 10);
  EXPECT_NE(rl->folds->items, rr->folds->items);
  // A tear along the crease parts them, yet they keep the hinge pair.
  zregion* rl2 = region(a, foldtest::square(0, 0, 5));
  zregion* rr2 = region(a, foldtest::square(5, 0, 5));
  asline(rl2->items->next)->typecode = 2;
  asline(rr2->items->next->next->next)->typecode = 2;
  zitemgroup* tear = allocitemgroup();
  tear->items = newlinexy(5, -1, 5, 6);
  refreshgroup(tear);
  EXPECT_FALSE(regionsjoined(tear, d, rl2, rr2));
  EXPECT_EQ(count(rl2->folds), 1);
  // The crease drawn in two on one side and whole on the other: the whole
  // one reaches past each half, and they still share it.
  zitem* halves = foldtest::outline({{0, 0}, {5, 0}, {5, 2.5f}, {5, 5}, {0, 5}});
  asline(halves->next)->typecode = 2;
  asline(halves->next->next)->typecode = 2;
  zitem* whole = foldtest::square(5, 0, 5);
  asline(whole->next->next->next)->typecode = 2;
  zregion* rh = region(a, halves);
  zregion* rw = region(a, whole);
  EXPECT_TRUE(regionsjoined(nullptr, d, rh, rw));
  EXPECT_GE(count(rh->folds), 1);
  for (zregion* r : {ra, rb, far, rl, rr, rl2, rr2, rh, rw}) freeregion(r);
  freeitemgroups(chain);
  freeitemgroups(tear);
  EXPECT_TRUE(msgok());
}

// Pieces come largest first; a design whose search finds no regions keeps
// its old pieces with a count of 0, and they are freed with it.
TEST_F(DesignPieces, PiecesComeLargestFirstAndNoRegionsKeepTheOldOnes) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zregion* list = region(d->facelist, foldtest::square(0, 0, 2));
  list->next = region(d->facelist, foldtest::square(50, 0, 9));
  list->next->next = region(d->facelist, foldtest::square(0, 50, 4));
  EXPECT_EQ(storedesignpieces(d, list, nullptr, nullptr), 3);
  ASSERT_EQ(d->npieces, 3);
  ASSERT_NE(d->pieces, nullptr);
  EXPECT_NEAR(piecearea(d->pieces[0]), 81.0f, 1e-3f);
  EXPECT_NEAR(piecearea(d->pieces[1]), 16.0f, 1e-3f);
  EXPECT_NEAR(piecearea(d->pieces[2]), 4.0f, 1e-3f);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(count(d->pieces[k]), 1);
  zregion** old = d->pieces;
  EXPECT_EQ(storedesignpieces(d, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(d->npieces, 0);
  EXPECT_EQ(d->pieces, old);
  // One region: one piece, left as it is.
  zfolddesign* e = design({foldtest::square(0, 0, 10)});
  EXPECT_EQ(storedesignpieces(e, region(e->facelist, foldtest::square(0, 0, 10)), nullptr, nullptr), 1);
  EXPECT_NEAR(piecearea(e->pieces[0]), 100.0f, 1e-3f);
  freedesignpieces(d);
  freedesignpieces(e);
  EXPECT_EQ(d->pieces, nullptr);
}

// An open fold across a region splits it: the fold's side goes with the
// half it lies on, both halves get the cut fold. One whose middle lies on
// the outline splits nothing.
TEST_F(DesignPieces, OpenFoldsSplitTheRegionsTheyCross) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zregion* r = region(d->facelist, foldtest::square(0, 0, 10));
  zfold* side = newfold();
  side->items = newlinexy(0, 10, 0, 0);
  r->folds = side;
  zfold* open = newfold();
  open->items = newlinexy(5, 0.02f, 5, 10);
  open->mid[0] = 5;
  open->mid[1] = 5;
  zfold* edge = newfold();
  edge->items = newlinexy(10, 0, 10, 10);
  edge->mid[0] = 10;
  edge->mid[1] = 5;
  open->masterlink = edge;
  splitregionsatopenfolds(open, r);
  ASSERT_EQ(count(r), 2);
  zregion* b = r->next;
  EXPECT_NEAR(calcchainarea(r->items), 50.0f, 1e-2f);
  EXPECT_NEAR(calcchainarea(b->items), 50.0f, 1e-2f);
  EXPECT_GT(r->extent.xmin, 4.99f);  // the right half stays
  EXPECT_LT(b->extent.xmax, 5.01f);
  EXPECT_EQ(b->face, r->face);
  ASSERT_EQ(count(r->folds), 1);
  ASSERT_EQ(count(b->folds), 2);
  EXPECT_EQ(b->folds, side);
  EXPECT_EQ(r->folds->order, 1);
  EXPECT_EQ(b->folds->masterlink->order, 1);
  // The cut folds run from outline to outline, and so does the open fold.
  EXPECT_NEAR(r->folds->start[1], 0.0f, 1e-3f);
  EXPECT_NEAR(asline(open->items)->geom.starty, 0.0f, 1e-3f);
  freefold(open);
  freefold(edge);
  freeregionlist(&r);
  EXPECT_EQ(livefolds(), folds0_);
  EXPECT_TRUE(msgok());
}

TEST_F(DesignPieces, UnlinkFoldTakesAnyPlaceOfTheList) {
  zfold* a = newfold();
  zfold* b = newfold();
  zfold* c = newfold();
  a->masterlink = b;
  b->masterlink = c;
  zfold* list = a;
  unlinkfold(b, &list);
  EXPECT_EQ(list, a);
  EXPECT_EQ(a->masterlink, c);
  EXPECT_EQ(b->masterlink, nullptr);
  unlinkfold(a, &list);
  EXPECT_EQ(list, c);
  unlinkfold(b, &list);  // not in it
  EXPECT_EQ(list, c);
  for (zfold* f : {a, b, c}) freefold(f);
}

}  // namespace
