// Face outlines around a save, the segment budget of rebuilt graphics and
// the preparation of curved fold lines.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "core/fold/curvefolds.h"
#include "core/fold/outlinerebuild.h"
#include "core/fold/refold.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

using SavedOutlines = FoldDocTest;

int count(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

zitem* arcs(int n, float r) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < n; ++k) {
    zlineitem* l = newlinexy(r, 0, -r, 0);
    l->geom.radius = r;
    l->geom.centrex = l->geom.centrey = 0;
    l->geom.sweep = 3.14159265f;
    l->geom.length = r * 3.14159265f;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

TEST_F(SavedOutlines, SegmentBudgetStopsAfterTheCoarsestTolerance) {
  zitem* big = arcs(400, 5000);
  std::vector<float> tried;
  EXPECT_FLOAT_EQ(segmentbudget({big}, &tried), 4.0f);
  EXPECT_EQ(tried, (std::vector<float>{0.5f, 0.5f, 1.0f, 2.0f, 4.0f}));
  zitem* small = arcs(2, 10);
  tried.clear();
  EXPECT_FLOAT_EQ(segmentbudget({small}, &tried), 0.5f);
  EXPECT_EQ(tried.size(), 1u);
  // Beziers count by their own segments: 150 of 71 at 0.5 exceed the
  // budget, of 51 at 1 they do not.
  zitem* curves = nullptr;
  zitem* last = nullptr;
  for (int k = 0; k < 150; ++k) {
    zitem* b = nullptr;
    allocitem(&b, ITEM_BEZIER);
    b->next = nullptr;
    zbezieritem* z = asbezier(b);
    z->p[0] = {0, 0};
    z->p[1] = {0, 5000};
    z->p[2] = {0, 5000};
    z->p[3] = {0, 0};
    appenditemtail(b, &curves, &last);
  }
  EXPECT_FLOAT_EQ(segmentbudget({curves}, nullptr), 1.0f);
  idelitemlist_impl(&curves);
  idelitemlist_impl(&big);
  idelitemlist_impl(&small);
}

TEST_F(SavedOutlines, FoldEdgePiecesAreSnappedOrDropped) {
  const struct {
    float off;
    bool kept;
  } cases[] = {{0.3f, true}, {0.6f, false}, {0.0f, true}};
  for (const auto& c : cases) {
    zitem* outline = foldtest::square(0, 0, 10);
    // A piece along the bottom edge, made of two halves, its ends off the
    // outline by c.off.
    zitem* piece = nullptr;
    zitem* tail = nullptr;
    zlineitem* a = newlinexy(2, -c.off, 5, 0);
    a->typecode = 2;
    zlineitem* b = newlinexy(5, 0, 8, -c.off);
    b->typecode = 2;
    appenditemtail(a, &piece, &tail);
    appenditemtail(b, &piece, &tail);
    zitem* result = attachfoldedges({piece}, outline);
    int creases = 0;
    for (const zitem* i = result; i != nullptr; i = i->next)
      if (asline(i)->typecode == 2) ++creases;
    EXPECT_EQ(creases, c.kept ? 2 : 0) << c.off;
    EXPECT_NEAR(listlength(result), 40.0f, 1e-3) << c.off;
    EXPECT_NEAR(std::fabs(calcchainarea(result)), 100.0f, 1e-2) << c.off;
    idelitemlist_impl(&result);
  }
}

zlineitem* arcof(float cx, float cy, float r, float from, float sweep) {
  zlineitem* l = newlinexy(cx + r * std::cos(from), cy + r * std::sin(from), cx + r * std::cos(from + sweep),
                           cy + r * std::sin(from + sweep));
  l->geom.radius = r;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.sweep = sweep;
  l->geom.length = r * std::fabs(sweep);
  return l;
}

TEST_F(SavedOutlines, FoldEdgesLaidIntoARoundedOutlineKeepItsArcs) {
  // A 10 x 10 square whose top side is a half circle; the piece lies along
  // the bottom side, or along the middle of the half circle.
  const float pi = 3.14159265f;
  for (const bool onarc : {false, true}) {
    zitem* outline = nullptr;
    zitem* tail = nullptr;
    appenditemtail(newlinexy(0, 0, 10, 0), &outline, &tail);
    appenditemtail(newlinexy(10, 0, 10, 10), &outline, &tail);
    appenditemtail(arcof(5, 10, 5, 0, pi), &outline, &tail);
    appenditemtail(newlinexy(0, 10, 0, 0), &outline, &tail);
    zlineitem* piece = onarc ? arcof(5, 10, 5, pi / 4, pi / 2) : newlinexy(2, 0, 8, 0);
    piece->typecode = 2;
    zitem* result = attachfoldedges({piece}, outline);
    int creases = 0, arcs = 0;
    for (const zitem* i = result; i != nullptr; i = i->next) {
      if (asline(i)->typecode == 2) ++creases;
      if (asline(i)->geom.radius > 0.0f) ++arcs;
    }
    EXPECT_EQ(creases, 1) << onarc;
    EXPECT_EQ(arcs, onarc ? 3 : 1) << onarc;
    EXPECT_NEAR(listlength(result), 30 + 5 * pi, 1e-2) << onarc;
    EXPECT_NEAR(std::fabs(calcchainarea(result)), 100 + 12.5f * pi, 0.05f) << onarc;
    idelitemlist_impl(&result);
  }
}

TEST_F(SavedOutlines, SetThenResetRestoresEveryOutline) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfolddesign* other = design({foldtest::square(0, 30, 10)});
  d->facelist->savedoutline = foldtest::square(0, 0, 9);
  d->facelist->next->savedoutline = foldtest::square(10, 0, 9);
  zoutlinerec rec{};
  EXPECT_EQ(iSetOrigFaceOutlines_impl(doc_, &rec), 2);
  EXPECT_NEAR(listlength(d->facelist->outlineitems), 36.0f, 1e-3);
  EXPECT_EQ(iresetFaceOutlines_impl(doc_, &rec), 2);
  EXPECT_EQ(rec.entries, nullptr);
  EXPECT_NEAR(listlength(d->facelist->outlineitems), 40.0f, 1e-3);
  EXPECT_NEAR(listlength(d->facelist->next->outlineitems), 40.0f, 1e-3);
  EXPECT_NEAR(listlength(other->facelist->outlineitems), 40.0f, 1e-3);
  EXPECT_EQ(iresetFaceOutlines_impl(doc_, &rec), 0);
}

TEST_F(SavedOutlines, TheLoopsOfAFaceAreReadIntoItsInitialOutlineAsHoles) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfoldface* f = d->facelist;
  f->savedoutline = foldtest::square(0, 0, 10);
  // The hole runs the same way round as the outline, as the loop data keeps it.
  zholesec* h = allocholesec();
  h->items = foldtest::square(3, 3, 2);
  f->loops = h;
  zoutlinerec rec{};
  ASSERT_EQ(iSetOrigFaceOutlines_impl(doc_, &rec), 1);
  zitem* outline = f->outlineitems;
  ASSERT_EQ(count(outline), 8);
  // Outer loop first, the hole after it turned the other way.
  zitem* hole = outline->next->next->next;
  zitem* rest = hole->next;
  hole->next = nullptr;
  const float outer = calcchainarea(outline);
  const float inner = calcchainarea(rest);
  hole->next = rest;
  EXPECT_NEAR(std::fabs(outer), 100.0f, 1e-3);
  EXPECT_NEAR(std::fabs(inner), 4.0f, 1e-3);
  EXPECT_LT(outer * inner, 0.0f);
  EXPECT_EQ(iresetFaceOutlines_impl(doc_, &rec), 1);
  EXPECT_EQ(count(f->outlineitems), 4);
}

TEST_F(SavedOutlines, AnInitialOutlineStoredWithItsHolesGetsEachHoleOnce) {
  // The refold stores the initial outline after the loops are made, so it
  // already holds the hole that the loop data keeps.
  zitem* o = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  iappitemlist_impl(foldtest::outline({{4, 4}, {4, 6}, {6, 6}, {6, 4}}), &o);
  zfolddesign* d = design({o});
  rebuildalloutlines(doc_);
  zfoldface* f = d->facelist;
  ASSERT_NE(f->loops, nullptr);
  ASSERT_NE(f->savedoutline, nullptr);
  zoutlinerec rec{};
  ASSERT_EQ(iSetOrigFaceOutlines_impl(doc_, &rec), 1);
  EXPECT_EQ(count(f->outlineitems), 8);
  EXPECT_NEAR(listlength(f->outlineitems), 48, 1e-2);
  EXPECT_EQ(iresetFaceOutlines_impl(doc_, &rec), 1);
}

TEST_F(SavedOutlines, GraphicsGroupsCloseWithinATenth) {
  for (const auto& c : {std::pair<float, bool>{0.05f, true}, {0.2f, false}}) {
    zitem* g = foldtest::outline({{0, 0}, {2.5f, 0}, {2.5f, 2.5f}, {0, 2.5f}});
    zgeomline& last = asline(g->next->next->next)->geom;
    last.endy = c.first;  // the gap at the start
    calcgeomlength(&last);
    EXPECT_EQ(closedgroup(g), c.second) << c.first;
    idelitemlist_impl(&g);
  }
}

TEST_F(SavedOutlines, CurvedFoldCountsStayWithinFourToSixty) {
  const struct {
    int b;
    float length, step;
    int items, want;
  } cases[] = {{0, 3, 1, 1, 4}, {0, 1000, 1, 3, 60}, {1, 1000, 1, 3, 8}, {0, 20, 1, 30, 30}, {0, 10, 1, 100, 60}};
  for (const auto& c : cases) EXPECT_EQ(curvewantedcount(c.b, c.length, c.step, c.items), c.want);
}

TEST_F(SavedOutlines, ShortItemsMergeButNeverConstructionLines) {
  for (const int code : {2, 99}) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (float x : {0.0f, 0.02f}) {
      zlineitem* l = newlinexy(x, 0, x == 0 ? 0.02f : 5.0f, 0);
      l->typecode = static_cast<int16_t>(code);
      appenditemtail(l, &head, &tail);
    }
    mergeshortitems(&head, 0.04f, 0.04f);
    EXPECT_EQ(count(head), code == 99 ? 2 : 1) << code;
    EXPECT_NEAR(listlength(head), 5.0f, 1e-4);
    idelitemlist_impl(&head);
  }
}

}  // namespace

namespace {

TEST_F(SavedOutlines, ACurvedFoldWantingThreePointsGetsFour) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 10, 10, 10, 3.14159265f);
  f->kind = 1;
  zitem* tail = nullptr;
  for (float x : {0.0f, 4.0f}) {
    zlineitem* l = newlinexy(x, 10, x == 0 ? 4.0f : 10.0f, 10);
    l->typecode = 2;
    appenditemtail(l, &f->items, &tail);
  }
  zcurvefoldrec* r = newcurvefoldrec(1, false);
  r->sections[0].wanted = 3;
  const float ends[4] = {0, 10, 10, 10};
  for (int k = 0; k < 4; ++k) r->sections[0].ends[k] = ends[k];
  f->curverecord = r;
  curvefoldpoints(d, 1);
  EXPECT_EQ(r->sections[0].wanted, 4);
  ASSERT_EQ(r->sections[0].allocated, 4);
  // Items of 4 and 6: two points each, spaced evenly within their item.
  const float xs[5] = {0, 2, 4, 7, 10};
  for (int k = 0; k <= 4; ++k) EXPECT_NEAR(r->sections[0].points[k].x, xs[k], 1e-4) << k;
  EXPECT_EQ(count(f->items), 4);
  EXPECT_EQ(asline(f->items)->typecode, 2);
  EXPECT_NEAR(listlength(f->items), 10.0f, 1e-4);
}

TEST_F(SavedOutlines, TrimmingAClosedChainRunsForwardFromAToB) {
  zitem* sq = foldtest::square(0, 0, 10);  // (0,0) (10,0) (10,10) (0,10)
  const float a[2] = {10, 5}, b[2] = {5, 0};
  zitem* part = trimchainbetween(sq, a, b);
  // From the right edge's middle up, round the top and left, to the bottom's middle.
  EXPECT_NEAR(listlength(part), 30.0f, 1e-3);
  ASSERT_NE(part, nullptr);
  EXPECT_NEAR(asline(part)->geom.starty, 5.0f, 1e-4);
  idelitemlist_impl(&part);
  // Ends that meet (a closed fold line of one section) give the whole loop from A.
  for (const float* end : {a, static_cast<const float*>(nullptr)}) {
    const float near[2] = {10, 5.002f};
    zitem* whole = trimchainbetween(sq, a, end != nullptr ? end : near);
    EXPECT_NEAR(listlength(whole), 40.0f, 1e-3);
    ASSERT_NE(whole, nullptr);
    EXPECT_NEAR(asline(whole)->geom.starty, 5.0f, 1e-4);
    idelitemlist_impl(&whole);
  }
  idelitemlist_impl(&sq);
}

}  // namespace

namespace {

TEST_F(SavedOutlines, CurvedFoldSectionCountsFollowTheirLength) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
  const struct {
    float length;
    int b, want;
  } cases[] = {{2, 0, 4}, {30, 1, 8}, {400, 0, 60}};
  for (const auto& c : cases) {
    zfold* f = fold(d, d->facelist, d->facelist->next, 0, 10, c.length, 10, 3.14159265f);
    f->kind = 3;
    zlineitem* arc = newlinexy(0, 10, c.length, 10);
    arc->typecode = 2;
    f->items = arc;
    zcurvefoldrec* r = newcurvefoldrec(1, false);
    const float ends[4] = {0, 10, c.length, 10};
    for (int k = 0; k < 4; ++k) r->sections[0].ends[k] = ends[k];
    f->curverecord = r;
    curvefoldsegcounts(d, c.b);
    EXPECT_GE(r->sections[0].wanted, 4) << c.length;
    EXPECT_LE(r->sections[0].wanted, 60) << c.length;
    if (c.b != 0) {
      EXPECT_EQ(r->sections[0].wanted, c.want);
    }
    EXPECT_EQ(r->total, r->sections[0].wanted);
    freefoldlist(&d->foldlist);
    linkfolds(d);
  }
  // A long straight run ending in a small arc: the arc sets the step, but
  // the run is not cut at it, so the count stays at 60 (52 + 1 points by
  // the items).
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 10, 102, 12, 3.14159265f);
  f->kind = 3;
  zlineitem* run = newlinexy(0, 10, 100, 10);
  zlineitem* bend = newlinexy(100, 10, 102, 12);
  bend->geom.radius = 2;
  bend->geom.centrex = 100;
  bend->geom.centrey = 12;
  bend->geom.sweep = 3.14159265f / 2;
  bend->geom.length = 3.14159265f;
  run->typecode = bend->typecode = 2;
  run->next = bend;
  f->items = run;
  zcurvefoldrec* r = newcurvefoldrec(1, false);
  const float ends[4] = {0, 10, 102, 12};
  for (int k = 0; k < 4; ++k) r->sections[0].ends[k] = ends[k];
  f->curverecord = r;
  curvefoldsegcounts(d, 0);
  EXPECT_EQ(r->sections[0].wanted, 60);
}

}  // namespace

namespace {

TEST_F(SavedOutlines, CopiesFollowTheirMastersFaceOutline) {
  zfolddesign* master = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfolddesign* copy = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfolddesign* stranger = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  copy->masterp = master;
  setfaceoutline(doc_, master, master->facelist->next, foldtest::square(10, 0, 5));
  EXPECT_NEAR(listlength(copy->facelist->next->outlineitems), 20.0f, 1e-4);
  EXPECT_NEAR(listlength(copy->facelist->outlineitems), 40.0f, 1e-4);
  EXPECT_NEAR(listlength(stranger->facelist->next->outlineitems), 40.0f, 1e-4);
  master->facelist->marker = 3;
  setcopiesfacesection(doc_, master, master->facelist);
  EXPECT_EQ(copy->facelist->marker, 3);
  EXPECT_EQ(stranger->facelist->marker, 0);
}

}  // namespace

namespace {

using FaceOutlineRebuild = FoldDocTest;

int loops(const zholesec* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

TEST_F(FaceOutlineRebuild, AnOutlineWithAGapAndAHoleBecomesItsLoops) {
  // A square of 10 whose first side stops 0.02 short, and a hole drawn
  // into the same list.
  zitem* o = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zgeomline& first = asline(o)->geom;
  first.endx = 9.98f;
  calcgeomlength(&first);
  iappitemlist_impl(foldtest::outline({{4, 4}, {4, 6}, {6, 6}, {6, 4}}), &o);
  zfolddesign* d = design({o});
  zfoldface* f = d->facelist;
  EXPECT_EQ(rebuildfaceoutline(doc_, d, f, 1), 0);  // no graphics
  ASSERT_EQ(loops(f->loops), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(f->loops->items)), 4, 1e-3);
  // The outline holds both loops, closed.
  EXPECT_NEAR(listlength(f->outlineitems), 48, 1e-2);
  // Built once: a face holding its loops is left alone.
  zitem* before = f->outlineitems;
  EXPECT_EQ(rebuildfaceoutline(doc_, d, f, 1), 0);
  EXPECT_EQ(f->outlineitems, before);
  // Without a document nothing is done.
  EXPECT_EQ(rebuildfaceoutline(nullptr, d, f, 1), 0);
}

TEST_F(FaceOutlineRebuild, AZeroWidthSlitIsCutBackAndDrawnAsAGraphicsLine) {
  // A slit 3 deep into the bottom side, going in and coming back out.
  zitem* o = foldtest::outline({{0, 0}, {5, 0}, {5, 3}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
  zfolddesign* d = design({o});
  zfoldface* f = d->facelist;
  EXPECT_EQ(rebuildfaceoutline(doc_, d, f, 1), 1);
  EXPECT_NEAR(listlength(f->outlineitems), 40, 1e-2);
  ASSERT_NE(f->graphicsitems, nullptr);
  EXPECT_NEAR(listlength(f->graphicsitems), 3, 1e-3);
}

TEST_F(FaceOutlineRebuild, ASlitAcrossTheLoopsStartIsCutToo) {
  // The loop starts coming back out of a slit 4 deep and ends going in.
  zholesec* loop = allocholesec();
  loop->items = foldtest::outline({{5, 4}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}});
  zitem* cuts = nullptr;
  cutnarrowslits(loop, &cuts);
  ASSERT_NE(cuts, nullptr);
  EXPECT_NEAR(listlength(cuts), 4, 1e-4);
  EXPECT_NEAR(listlength(loop->items), 40, 1e-3);
  EXPECT_NEAR(std::fabs(calcchainarea(loop->items)), 100, 1e-3);
  idelitemlist_impl(&cuts);
  // A loop without one keeps its items and its start.
  zitem* plain = foldtest::square(0, 0, 10);
  const zcoord_tag start = itemstartpoint(plain);
  idelitemlist_impl(&loop->items);
  loop->items = plain;
  cutnarrowslits(loop, &cuts);
  EXPECT_EQ(cuts, nullptr);
  EXPECT_EQ(loop->items, plain);
  EXPECT_EQ(itemstartpoint(loop->items).x, start.x);
  CleanUpHoleSecStruct_impl(&loop);
}

TEST_F(FaceOutlineRebuild, GraphicsAlongTheOutlineGoAndTooManyGroupsAreDropped) {
  zfolddesign* d = design({foldtest::square(0, 0, 100)});
  zfoldface* f = d->facelist;
  // A print line lying along the bottom edge, one across the face with a
  // marked rule code.
  zlineitem* along = newlinexy(10, 0.05f, 90, 0.05f);
  along->typecode = 2;
  zlineitem* across = newlinexy(50, 10, 50, 90);
  across->typecode = 30002;
  zitem* g = along;
  appenditem(&g, across);
  f->graphicsitems = g;
  EXPECT_EQ(rebuildfaceoutline(doc_, d, f, 1), 1);
  ASSERT_NE(f->graphicsitems, nullptr);
  EXPECT_EQ(f->graphicsitems->next, nullptr);
  EXPECT_EQ(asline(f->graphicsitems)->typecode, 2);
  EXPECT_NEAR(asline(f->graphicsitems)->geom.startx, 50, 1e-5);

  // 501 separate dashes: kept with the flag, dropped without it.
  for (int flag : {0, 1}) {
    zfolddesign* e = design({foldtest::square(0, 0, 100)});
    zfoldface* h = e->facelist;
    zitem* dashes = nullptr;
    for (int k = 0; k < 501; ++k) {
      const float x = 5 + (k % 30) * 3.0f, y = 5 + (k / 30) * 3.0f;
      appenditem(&dashes, newlinexy(x, y, x + 1, y));
    }
    h->graphicsitems = dashes;
    EXPECT_EQ(rebuildfaceoutline(doc_, e, h, flag), flag == 0 ? 0 : 501);
    int n = 0;
    for (const zitem* i = h->graphicsitems; i != nullptr; i = i->next) ++n;
    EXPECT_EQ(n, 501);  // dropped means the old graphics stay
  }
}

// A list of straight lines through the points, each pair a line.
zitem* lines(std::initializer_list<std::pair<zcoord_tag, zcoord_tag>> pts) {
  zitem* head = nullptr;
  for (const auto& [a, b] : pts) appenditem(&head, newlinexy(a.x, a.y, b.x, b.y));
  return head;
}

TEST_F(FaceOutlineRebuild, GraphicsEndsMeetTheirLinesAndOverrunsAreCut) {
  // A box printed on the face with its left side stopping 0.05 short of
  // the top and the top running 0.05 past it: it comes back one closed
  // group of exactly its sides.
  zfolddesign* d = design({foldtest::square(0, 0, 100)});
  zfoldface* f = d->facelist;
  f->graphicsitems = lines({{{20, 20}, {60, 20}}, {{60, 20}, {60, 50}}, {{60, 50}, {19.95f, 50}},
                            {{20, 20}, {20, 49.95f}}});
  EXPECT_EQ(rebuildfaceoutline(doc_, d, f, 1), 1);
  // One closed group, nothing left of the overrun beyond the left side.
  ASSERT_NE(f->graphicsitems, nullptr);
  const zitem* last = f->graphicsitems;
  while (last->next != nullptr) last = last->next;
  EXPECT_NEAR(asline(last)->geom.endx, asline(f->graphicsitems)->geom.startx, 1e-4);
  EXPECT_NEAR(asline(last)->geom.endy, asline(f->graphicsitems)->geom.starty, 1e-4);
  EXPECT_EQ(count(f->graphicsitems), 4);
  zsize_tag box{};
  itemlistextent(f->graphicsitems, &box);
  EXPECT_NEAR(box.xmin, 20, 1e-4);
  EXPECT_NEAR(listlength(f->graphicsitems), 140, 0.06);
}

TEST_F(FaceOutlineRebuild, GraphicsOffTheBoardGoAndClosedOnesTurnByTheirDepth) {
  // A face of 100 with a hole at 40..60. Kept: the part of a line on the
  // board (10 of 20), a box and the box inside it; gone: a line and a box
  // in the hole, and a box beside the face.
  zitem* o = foldtest::square(0, 0, 100);
  iappitemlist_impl(foldtest::outline({{40, 40}, {40, 60}, {60, 60}, {60, 40}}), &o);
  zfolddesign* d = design({o});
  zfoldface* f = d->facelist;
  zitem* g = lines({{{90, 10}, {110, 10}}, {{45, 45}, {55, 45}}});
  for (const auto& [x, y, size] : {std::tuple{10.0f, 70.0f, 10.0f}, std::tuple{12.0f, 72.0f, 6.0f},
                                   std::tuple{42.0f, 52.0f, 6.0f}, std::tuple{120.0f, 10.0f, 10.0f}})
    iappitemlist_impl(foldtest::square(x, y, size), &g);
  f->graphicsitems = g;
  rebuildfaceoutline(doc_, d, f, 1);
  EXPECT_NEAR(listlength(f->graphicsitems), 10 + 40 + 24, 1e-3);
  // Each loop kept turned by its depth under the outline: the box on the
  // face clockwise, the one inside it counter-clockwise.
  zholesec* loops = listtoloops(icopyitemlist_impl(f->graphicsitems, nullptr));
  int boxes = 0;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    const float area = calcchainarea(l->items);
    if (std::fabs(std::fabs(area) - 100) < 1e-2) {
      EXPECT_LT(area, 0);
      ++boxes;
    } else if (std::fabs(std::fabs(area) - 36) < 1e-2) {
      EXPECT_GT(area, 0);
      ++boxes;
    }
  }
  EXPECT_EQ(boxes, 2);
  CleanUpHoleSecStruct_impl(&loops);
}

TEST(ChainOrder, RunsAreChainedFromTheirLeftAndFollowLeftToRight) {
  // An open line drawn right to left beside a square given out of order,
  // one side reversed; the square keeps the sense of its first side.
  zitem* l = lines({{{30, 0}, {20, 0}}, {{5, 10}, {15, 10}}, {{15, 0}, {5, 0}}, {{15, 10}, {15, 0}},
                    {{5, 0}, {5, 10}}});
  reverseitem(l->next->next->next);  // (15, 0) -> (15, 10), against the run
  orientchainleftright(&l);
  const float want[][4] = {{5, 0, 5, 10}, {5, 10, 15, 10}, {15, 10, 15, 0}, {15, 0, 5, 0}, {20, 0, 30, 0}};
  int k = 0;
  for (const zitem* i = l; i != nullptr; i = i->next, ++k) {
    ASSERT_LT(k, 5);
    const zgeomline& g = asline(i)->geom;
    EXPECT_NEAR(g.startx, want[k][0], 1e-6) << k;
    EXPECT_NEAR(g.starty, want[k][1], 1e-6) << k;
    EXPECT_NEAR(g.endx, want[k][2], 1e-6) << k;
    EXPECT_NEAR(g.endy, want[k][3], 1e-6) << k;
  }
  EXPECT_EQ(k, 5);
  idelitemlist_impl(&l);
}

TEST_F(FaceOutlineRebuild, AllOutlinesLoseSmallRetracedLoopsAndSplitSides) {
  // A square of 10 whose bottom is drawn in two pieces and whose right side
  // runs out to (12, 5) and back round a loop of 0.01: rebuilt as its four
  // sides. A wide loop on the way out (area 1) stays.
  zitem* o = foldtest::outline({{0, 0}, {4, 0}, {10, 0}, {10, 5}, {12, 5}, {12, 5.01f}, {10, 5}, {10, 10}, {0, 10}});
  zitem* kept = foldtest::outline({{0, 0}, {10, 0}, {10, 5}, {12, 5}, {12, 6}, {10, 5}, {10, 10}, {0, 10}});
  zfolddesign* d = design({o, kept});
  rebuildalloutlines(doc_);
  const zfoldface* f = d->facelist;
  EXPECT_EQ(count(f->outlineitems), 4);
  EXPECT_NEAR(listlength(f->outlineitems), 40, 1e-3);
  EXPECT_NEAR(listlength(f->next->outlineitems), 43 + std::sqrt(5.0f), 1e-2);
}

}  // namespace

namespace {

TEST(FaceLoopUnion, OverlappingLoopsBecomeTheirUnionAndApartOnesStay) {
  zholesec* list = nullptr;
  for (const float x : {0.0f, 5.0f, 30.0f}) {
    zholesec* r = nullptr;
    newloop(&r);
    r->items = foldtest::square(x, 0, 10);
    zholesec** tail = &list;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = r;
  }
  unionoverlaps(&list);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->next, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(list->items)), 150, 1e-2);
  EXPECT_NEAR(std::fabs(calcchainarea(list->next->items)), 100, 1e-2);
  CleanUpHoleSecStruct_impl(&list);
}

}  // namespace
