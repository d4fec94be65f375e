// Folds turned to keep their first face on the left, refitted to the faces'
// shared edge, and fold chains cleaned against outlines.
#include "core/fold/foldfitting.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

zitem* polyline(std::initializer_list<zcoord_tag> pts) {
  zitem* list = nullptr;
  const zcoord_tag* prev = nullptr;
  for (const zcoord_tag& p : pts) {
    if (prev != nullptr) appenditem(&list, newlinexy(prev->x, prev->y, p.x, p.y));
    prev = &p;
  }
  return list;
}

class FoldFaceFit : public FoldDocTest {
 protected:
  // Two 10 x 10 faces, one above the other, sharing the edge y = 0.
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
    above_ = d_->facelist;
    below_ = above_->next;
  }
  zfolddesign* d_ = nullptr;
  zfoldface* above_ = nullptr;
  zfoldface* below_ = nullptr;
};

TEST_F(FoldFaceFit, FoldWithItsFirstFaceBelowIsReversed) {
  zfold* f = fold(d_, below_, above_, 0, 0, 10, 0, 3.0f);
  f->mid[0] = 5;
  f->angle2 = 0.25f;
  f->items = polyline({{0, 0}, {10, 0}});
  EXPECT_TRUE(foldsidesswapped(f));
  reversefoldifswapped(f);
  EXPECT_FLOAT_EQ(f->start[0], 10.0f);
  EXPECT_FLOAT_EQ(f->end[0], 0.0f);
  EXPECT_FLOAT_EQ(f->direction[0], -1.0f);
  EXPECT_FLOAT_EQ(f->angle2, -0.25f);
  zcoord_tag s{};
  itemstartpt(f->items, &s);
  EXPECT_FLOAT_EQ(s.x, 10.0f);
  // Now right: nothing more changes.
  EXPECT_FALSE(foldsidesswapped(f));
  f->secondface = nullptr;
  EXPECT_FALSE(foldsidesswapped(f));
}

TEST_F(FoldFaceFit, LineRefittedFromTheSharedEdge) {
  zfold* f = fold(d_, above_, below_, 2, 0, 3, 0, 3.0f);
  f->mid[0] = 2.5f;
  refitfoldline(f);
  ASSERT_EQ(countlist(f->items), 1);
  // The shared edge runs along the first face's outline from 0 to 10, first
  // face (above) on the left: from (0, 0) to (10, 0).
  EXPECT_FLOAT_EQ(f->start[0], 0.0f);
  EXPECT_FLOAT_EQ(f->end[0], 10.0f);
}

TEST_F(FoldFaceFit, SharedEdgeSplitAcrossTheOutlineStartIsJoinedInOrder) {
  // The first face's outline starts in the middle of the shared edge: its
  // two halves come first and last and are put back in order along it.
  zfolddesign* d = design({polyline({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}}),
                           foldtest::square(0, -10, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 2, 0, 3, 0, 3.0f);
  f->mid[0] = 2.5f;
  refitfoldline(f);
  ASSERT_EQ(countlist(f->items), 2);
  zcoord_tag s{}, e{};
  itemstartpt(f->items, &s);
  itemendpt(f->items, &e);
  EXPECT_FLOAT_EQ(s.x, 0.0f);
  EXPECT_FLOAT_EQ(e.x, 5.0f);
  EXPECT_FLOAT_EQ(f->start[0], 0.0f);
  EXPECT_FLOAT_EQ(f->end[0], 10.0f);
}

TEST_F(FoldFaceFit, FaceTouchingOnlyAtAnEndIsReplaced) {
  // A third face that touches the fold only at its right end.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10), foldtest::square(10, -10, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* c = b->next;
  fold(d, a, c, 0, 0, 10, 0, 3.0f);
  EXPECT_EQ(refitfoldfaces(doc_, d), 1);
  EXPECT_EQ(d->foldlist->firstface, a);
  EXPECT_EQ(d->foldlist->secondface, b);
  const float line[4] = {0, 0, 10, 0};
  EXPECT_EQ(findfaceacross(d, line, a), b);
  EXPECT_EQ(findfaceacross(d, line, b), a);
}

TEST_F(FoldFaceFit, ARoundFaceIsFoundAcrossByItsBulge) {
  // A disc of radius 0.9 round (0.9, 0) touching the fold's middle at the
  // origin, drawn as two arcs whose ends and middles all lie right of the
  // narrow box round the fold: only its whole extent meets the box.
  auto arc = [](float from, float sweep) {
    const float r = 0.9f, to = from + sweep;
    zlineitem* a = newlinexy(0.9f + r * std::cos(from), r * std::sin(from), 0.9f + r * std::cos(to), r * std::sin(to));
    a->geom.centrex = 0.9f;
    a->geom.centrey = 0;
    a->geom.radius = r;
    a->geom.sweep = sweep;
    calcgeomlength(&a->geom);
    return static_cast<zitem*>(a);
  };
  const float deg = 0.017453292f;
  zitem* disc = arc(100 * deg, 200 * deg);
  appenditem(&disc, arc(300 * deg, 160 * deg));
  zfolddesign* d = design({foldtest::square(-10, -5, 10), disc});
  const float line[4] = {0, -1, 0, 1};
  EXPECT_EQ(findfaceacross(d, line, d->facelist), d->facelist->next);
}

TEST_F(FoldFaceFit, AShortDiagonalFoldStillHasADirection) {
  // Ends 0.0057 apart, each coordinate less than 0.005 apart.
  zfold* f = fold(d_, above_, nullptr, 0, 0, 0.004f, 0.004f, 3.0f);
  EXPECT_FALSE(foldsidesswapped(f));
  EXPECT_NEAR(f->direction[0], 0.70710677f, 1e-5f);
  EXPECT_NEAR(f->direction[1], 0.70710677f, 1e-5f);
}

TEST_F(FoldFaceFit, FoldStandingBehindTakesOverWhatNamedTheFold) {
  // The second face does not reach the fold's middle and no face lies
  // across: the fold behind it between the same faces takes its place.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(5, -10, 10)});
  zfoldface* a = d->facelist;
  zfoldface* c = a->next;
  zfold* f = fold(d, a, c, 0, 0, 4, 0, 2.0f);
  zfold* behind = fold(d, c, a, 10, 0, 5, 0, 3.0f);
  behind->hidden = 1;
  zselnode3d node;
  node.design = d;
  node.fold = f;
  state()->foldselection = &node;
  EXPECT_EQ(refitfoldfaces(doc_, d), 1);
  state()->foldselection = nullptr;
  EXPECT_EQ(f->hidden, 1);
  EXPECT_EQ(behind->hidden, 0);
  EXPECT_FLOAT_EQ(behind->angle, 2.0f);
  EXPECT_EQ(node.fold, behind);
}

TEST(FoldChains, VerticesSnapOnlyBeyondTheFloor) {
  zitem* outline = foldtest::outline({{0, 0}, {5, 0}, {10, 0}, {10, 10}});
  for (float off : {0.003f, 0.008f}) {
    zitem* chain = polyline({{0, 0}, {5 + off, 0}, {10, 0}});
    snapchainvertices(&chain, outline);
    zcoord_tag e{};
    itemendpt(chain, &e);
    EXPECT_FLOAT_EQ(e.x, off < 0.004f ? 5 + off : 5.0f) << off;
    idelitemlist_impl(&chain);
  }
  idelitemlist_impl(&outline);
}

TEST(FoldChains, SnapReachGrowsWithTheArcBulge) {
  // Three quarters of a circle of radius 1000 round (0, 1000): its ends lie
  // within 1000 of the origin, its bulge reaches 2000, so the reach is 0.02
  // and a vertex 0.017 from an outline corner moves onto it.
  zlineitem* a = newlinexy(0, 0, -1000, 1000);
  a->geom.centrex = 0;
  a->geom.centrey = 1000;
  a->geom.radius = 1000;
  a->geom.sweep = 4.712389f;
  calcgeomlength(&a->geom);
  zitem* chain = a;
  appenditem(&chain, newlinexy(-1000, 1000, -1000, 1010));
  zitem* outline = foldtest::outline({{-999.983f, 1000}, {-999.983f, 1100}, {-1100, 1100}});
  snapchainvertices(&chain, outline);
  ASSERT_EQ(countlist(chain), 2);
  zcoord_tag s{};
  itemstartpt(chain->next, &s);
  EXPECT_NEAR(s.x, -999.983f, 1e-3f);
  idelitemlist_impl(&chain);
  idelitemlist_impl(&outline);
}

TEST(FoldChains, ShortFirstItemMerged) {
  zitem* chain = polyline({{0, 0}, {0.02f, 0}, {5, 0}});
  mergeshortfirstitem(&chain);
  ASSERT_EQ(countlist(chain), 1);
  EXPECT_NEAR(itemlength(chain), 5.0f, 1e-5f);
  idelitemlist_impl(&chain);
  chain = polyline({{0, 0}, {0, 0.02f}, {5, 0.02f}});
  mergeshortfirstitem(&chain);
  ASSERT_EQ(countlist(chain), 1);
  zcoord_tag s{}, e{};
  chainends(chain, &s, &e);
  EXPECT_FLOAT_EQ(s.y, 0.0f);
  EXPECT_FLOAT_EQ(e.x, 5.0f);
  idelitemlist_impl(&chain);
}

TEST(FoldChains, SpikeRemoved) {
  zfold f;
  f.items = polyline({{0, 0}, {1, 0}, {0.8f, 0}, {1.8f, 0}});
  dropchainspikes(&f);
  ASSERT_EQ(countlist(f.items), 2);
  zcoord_tag s{};
  itemstartpt(f.items->next, &s);
  EXPECT_FLOAT_EQ(s.x, 1.0f);
  idelitemlist_impl(&f.items);
  // A long return is no spike.
  f.items = polyline({{0, 0}, {1, 0}, {0, 0}, {1, 0}});
  dropchainspikes(&f);
  EXPECT_EQ(countlist(f.items), 3);
  idelitemlist_impl(&f.items);
}

}  // namespace
