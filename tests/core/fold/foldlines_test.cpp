// Fold lines following the outlines of their faces.
#include <gtest/gtest.h>

#include "core/fold/foldlines.h"
#include "core/geom/itemends.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

using FoldLines = FoldDocTest;

constexpr float kPi = 3.14159265f;

int count(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

// A rectangle whose right edge (x = right) is a crease.
zitem* panel(float left, float right, int creaseside) {
  zitem* o = foldtest::outline({{left, 0}, {right, 0}, {right, 10}, {left, 10}});
  zitem* edge = creaseside == 1 ? o->next : o->next->next->next;
  asline(edge)->typecode = 2;
  return o;
}

TEST_F(FoldLines, TwoRectanglesSharingAnEdgeFoldAlongIt) {
  zfolddesign* d = design({panel(0, 10, 1), panel(10, 25, 3)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10.01f, 0.01f, 9.99f, 9.98f, kPi);
  buildfoldline(doc_, d, f);
  ASSERT_EQ(count(f->items), 1);
  const zgeomline& g = asline(f->items)->geom;
  EXPECT_NEAR(g.startx, 10, 1e-5);
  EXPECT_NEAR(g.starty, 0, 1e-5);
  EXPECT_NEAR(g.endx, 10, 1e-5);
  EXPECT_NEAR(g.endy, 10, 1e-5);
  EXPECT_EQ(f->excluded, 0);
}

TEST_F(FoldLines, ASharedEdgeOfAnyFoldRuleGivesTheFoldItsLineAndEnds) {
  // The crease rules of the 3D side count with the ordinary fold rules.
  for (int code : {2, 101, 103, 108, 109}) {
    zitem* a = panel(0, 10, 1);
    zitem* b = panel(10, 25, 3);
    asline(a->next)->typecode = static_cast<int16_t>(code);
    asline(b->next->next->next)->typecode = static_cast<int16_t>(code);
    zfolddesign* d = design({a, b});
    // Ends well off the edge: only the shared edge brings them onto it.
    zfold* f = fold(d, d->facelist, d->facelist->next, 10, -2, 10, 12, kPi);
    buildfoldline(doc_, d, f);
    ASSERT_NE(f->items, nullptr) << code;
    EXPECT_EQ(asline(f->items)->typecode, code);
    EXPECT_NEAR(listlength(f->items), 10, 1e-4) << code;
    EXPECT_NEAR(f->start[1], 0, 1e-5) << code;
  }
}

TEST_F(FoldLines, AFoldEndingMidwaySplitsTheFold) {
  zfolddesign* d = design({panel(0, 10, 1), panel(10, 25, 3)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi);
  // Another fold that ends on this one at y = 4.
  fold(d, d->facelist->next, d->facelist->next, 10, 4, 25, 4, kPi);
  buildfoldline(doc_, d, f);
  ASSERT_EQ(count(f->items), 2);
  EXPECT_NEAR(asline(f->items)->geom.endy, 4, 1e-5);
  EXPECT_NEAR(listlength(f->items), 10, 1e-4);
}

TEST_F(FoldLines, WithoutASharedEdgeTheFoldIsStraightAndAZeroFaceIsBad) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {10, 0}, {20, 0}}), foldtest::square(30, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 0, 10, kPi);
  buildfoldline(doc_, d, f);
  buildfoldline(doc_, d, f);
  ASSERT_EQ(count(f->items), 1);
  EXPECT_NEAR(listlength(f->items), 10, 1e-5);
  EXPECT_EQ(state()->nbaddesigns, 1);
  EXPECT_EQ(state()->baddesigns[0], d);
}

TEST_F(FoldLines, FacesSmallerThanTheFoldGiveAStraightLineOfItsOwnType) {
  // Both faces measure 0.3 + 0.3 across, far less than the fold's length.
  zfolddesign* d = design({foldtest::square(0, 0, 0.3f), foldtest::square(0.3f, 0, 0.3f)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 0.3f, -5, 0.3f, 5, kPi);
  zlineitem* old = newlinexy(0.3f, -5, 0.3f, 0);
  old->typecode = 4;
  f->items = old;
  buildfoldline(doc_, d, f);
  ASSERT_EQ(count(f->items), 1);
  EXPECT_EQ(asline(f->items)->typecode, 4);
  EXPECT_NEAR(listlength(f->items), 10, 1e-4);
  EXPECT_EQ(f->sideloops[0], nullptr);
  EXPECT_EQ(f->sideloops[1], nullptr);
}

TEST_F(FoldLines, ARoundedCornerAlongTheFoldIsBridgedAndKeptAsASidePiece) {
  // The first face's edge along the fold steps in by 0.5 over its middle;
  // the second face runs straight.
  zfolddesign* d = design({foldtest::outline({{0, 0}, {10, 0}, {10, 4}, {9.5f, 4}, {9.5f, 6}, {10, 6}, {10, 10}, {0, 10}}),
                           foldtest::square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi);
  buildfoldline(doc_, d, f);
  EXPECT_TRUE(f->sideloops[0] != nullptr || f->sideloops[1] != nullptr);
  EXPECT_EQ(f->bendedges, 1);
  ASSERT_NE(f->items, nullptr);
  zcoord_tag s{}, e{};
  chainends(f->items, &s, &e);
  EXPECT_NEAR(s.y, 0, 1e-4);
  EXPECT_NEAR(e.y, 10, 1e-4);
  // The line stays on the straight face's edge.
  EXPECT_NEAR(listlength(f->items), 10, 1e-3);
  EXPECT_EQ(f->sideface[0], d->facelist);
  EXPECT_EQ(f->sideface[1], d->facelist->next);
}

TEST_F(FoldLines, AnExcludedFoldIsTakenBackOnlyWhileItLiesOnItsFaces) {
  zfolddesign* d = design({panel(0, 10, 1), panel(10, 25, 3)});
  zfold* on = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi);
  on->excluded = 1;
  buildfoldline(doc_, d, on);
  EXPECT_EQ(on->excluded, 0);
  EXPECT_EQ(on->savedexcluded, 1);
  // A fold standing apart from faces that share no crease (too long for
  // their outlines to give it a line) stays out.
  zfolddesign* e = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfold* off = fold(e, e->facelist, e->facelist->next, 40, -30, 40, 30, kPi);
  off->excluded = 1;
  buildfoldline(doc_, e, off);
  EXPECT_EQ(off->excluded, 1);
}

TEST(FoldLineChains, EndTurnAndChordDeviation) {
  struct Case {
    std::vector<std::pair<float, float>> points;
    float turn, deviation;
  };
  const Case cases[] = {
      {{{0, 0}, {10, 0}}, 0.0f, 0.0f},
      // Up, across and down again: both ends turn a right angle.
      {{{0, 0}, {0, 2}, {10, 2}, {10, 0}}, kPi, 2.0f},
      // A gentle bend of 1 in the middle.
      {{{0, 0}, {5, 1}, {10, 0}}, 2 * std::atan2(1.0f, 5.0f), 1.0f},
  };
  for (const Case& c : cases) {
    zitem* chain = nullptr;
    for (size_t k = 1; k < c.points.size(); ++k)
      appenditem(&chain, newlinexy(c.points[k - 1].first, c.points[k - 1].second, c.points[k].first, c.points[k].second));
    EXPECT_NEAR(endturn(chain), c.turn, 1e-4);
    EXPECT_NEAR(chorddeviation(chain), c.deviation, 1e-4);
    idelitemlist_impl(&chain);
  }
}

TEST(FoldLineChains, CleaningDropsOutAndBackCutInsAndClosedRunsGo) {
  // A square with a cut-in from its corner to a hole and back.
  zitem* o = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zlineitem* in = newlinexy(0, 0, 3, 3);
  in->typecode = 99;
  zlineitem* out = newlinexy(3, 3, 0, 0);
  out->typecode = 99;
  zitem* chain = in;
  appenditem(&chain, out);
  iappitemlist_impl(o, &chain);
  zitem* clean = cleanoutline(chain);
  EXPECT_NEAR(listlength(clean), 40, 1e-4);
  for (const zitem* i = clean; i != nullptr; i = i->next) EXPECT_NE(asline(i)->typecode, 99);
  idelitemlist_impl(&clean);
  idelitemlist_impl(&chain);

  // An open run, a closed triangle, another open run.
  zitem* runs = newlinexy(0, 0, 1, 0);
  appenditem(&runs, newlinexy(5, 5, 6, 5));
  appenditem(&runs, newlinexy(6, 5, 5, 6));
  appenditem(&runs, newlinexy(5, 6, 5, 5));
  appenditem(&runs, newlinexy(8, 0, 9, 0));
  dropclosedparts(&runs);
  ASSERT_EQ(count(runs), 2);
  EXPECT_NEAR(asline(runs)->geom.startx, 0, 1e-6);
  EXPECT_NEAR(asline(runs->next)->geom.startx, 8, 1e-6);
  idelitemlist_impl(&runs);
}

TEST(FoldLineChains, AFoldCornerMakesTheLessAlignedItemACut) {
  // Two creases meeting at a right angle: the one across the chain's
  // direction becomes a cut; with one four times longer the short one does.
  struct Case {
    float ax, ay;  // the corner
    int cutfirst;  // which item turns into a cut
  };
  const Case cases[] = {{8, 1, 1}, {1, 3, 0}, {2, 1, 1}, {9, 0.5f, 1}};
  for (const Case& c : cases) {
    zlineitem* a = newlinexy(0, 0, c.ax, 0);
    a->typecode = 2;
    zlineitem* b = newlinexy(c.ax, 0, c.ax, c.ay);
    b->typecode = 2;
    zitem* chain = a;
    appenditem(&chain, b);
    markfoldcorners(chain);
    EXPECT_EQ(a->typecode, c.cutfirst == 0 ? 1 : 2) << c.ax << "," << c.ay;
    EXPECT_EQ(b->typecode, c.cutfirst == 1 ? 1 : 2) << c.ax << "," << c.ay;
    idelitemlist_impl(&chain);
  }
}

}  // namespace
