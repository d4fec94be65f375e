/*
 * Checks the flat geometry of panels: building a rectangular outline, narrowing, copying and
 * placing it, then turning its creases into folds with angles. Outlines are linked item lists in
 * which typecode 1 marks a cut and 2 a crease, and that mark decides which items become folds or
 * count as edges. Several tests reuse one outline or record through successive calls, so later
 * expectations depend on the earlier steps. Folds returned by panelfoldsof are released with
 * freefold, separately from the outline they came from.
 */
#include "core/fold/panelgeometry.h"

#include <cmath>

#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

// Looks only at item end points, which is enough for straight outlines. An empty list leaves lo at
// 1e30 and hi at -1e30.
void xrange(const zitem* items, float* lo, float* hi) {
  *lo = 1e30f;
  *hi = -1e30f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    *lo = std::fmin(*lo, std::fmin(s.x, e.x));
    *hi = std::fmax(*hi, std::fmax(s.x, e.x));
  }
}

// A picked edge of a face, its scene part left for refreshpaneledge.
zpaneledge edgeof(zfolddesign* d, zfoldface* face, const float (&start)[2], const float (&end)[2]) {
  // Value initialisation zeroes the rest of the record, so a test that needs a middle point has to
  // fill it in itself.
  zpaneledge e{};
  e.design = d;
  e.face = face;
  e.start[0] = start[0], e.start[1] = start[1];
  e.end[0] = end[0], e.end[1] = end[1];
  return e;
}

}  // namespace

TEST(PanelGeometry, ShortPanelKeepsFourCuts) {
  // The field first is the typecode expected of the first item, the side that can be a crease.
  // Length 0.4 under caliper 0.5 leaves it a cut, and so does 0.08 with no caliper at all; -20
  // still creases, so the sign does not count as shortness.
  struct Case {
    float length, caliper;
    int kind;
    int16_t first;
  } cases[] = {{0.4f, 0.5f, 0, 1}, {20.0f, 0.5f, 0, 2}, {-20.0f, 0.5f, 1, 2}, {20.0f, 0.5f, 2, 1}, {0.08f, 0.0f, 0, 1}};
  for (const Case& c : cases) {
    zitem* r = panelrectangle(40.0f, c.length, c.kind, c.caliper);
    ASSERT_EQ(count(r), 4);
    EXPECT_EQ(static_cast<zlineitem*>(r)->typecode, c.first) << c.length;
    for (zitem* i = r->next; i != nullptr; i = i->next) EXPECT_EQ(static_cast<zlineitem*>(i)->typecode, 1);
    float lo, hi;
    xrange(r, &lo, &hi);
    // The width of 40 is centred on x = 0 for each length and kind.
    EXPECT_FLOAT_EQ(lo, -20.0f);
    EXPECT_FLOAT_EQ(hi, 20.0f);
    idelitemlist_impl(&r);
  }
}

TEST(PanelGeometry, FirstFoldAngle) {
  // The steps below build on one record, and each new setting overrides the one before: the free
  // side takes a degree off pi, a checked angle of 2 replaces pi, and a ring angle of 1.5 beats
  // the checked 2, which is still set.
  zpanelangles one{1, true, 0, 0, false, 0, kPi, kPi, true};
  EXPECT_FLOAT_EQ(newpanelangle(one), 3.1241391f);  // 179 degrees
  one.freeside = false;
  EXPECT_FLOAT_EQ(newpanelangle(one), kPi);
  one.checked = 2.0f;
  EXPECT_FLOAT_EQ(newpanelangle(one), 2.0f);
  one.ring = true;
  one.ringangle = 1.5f;
  EXPECT_FLOAT_EQ(newpanelangle(one), 1.5f);
  // The 2.0 values in this record do not reach the result; only the typed angle moves a later side
  // away from pi.
  zpanelangles two{2, false, 0, 0, false, 0, 2.0f, 2.0f, true};
  EXPECT_FLOAT_EQ(newpanelangle(two), kPi);  // a later side stays flat
  two.typed = 1.0f;
  EXPECT_FLOAT_EQ(newpanelangle(two), 1.0f);
}

TEST(PanelGeometry, CopiedPanelNarrowsOnlyWithinTheBand) {
  // Caliper 1: the band is 3.
  EXPECT_FLOAT_EQ(copiedpanelfit(100, 98, 1.0f), 2.0f);
  // The difference of 4 is outside the band and gives no narrowing at all, rather than being cut
  // down to 3.
  EXPECT_FLOAT_EQ(copiedpanelfit(100, 96, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(copiedpanelfit(100, 101, 1.0f), 0.0f);  // a longer edge leaves it
  EXPECT_FLOAT_EQ(copiedpanelfit(100, 100.004f, 1.0f), 0.0f);

  zitem* r = panelrectangle(40.0f, 20.0f, 0, 0.5f);
  // Taking 2 off the high side gives -20 to 18, and centring then shifts that by 1.
  fitoutlinewidth(2.0f, true, true, r);  // narrowed at the high side, centred
  float lo, hi;
  xrange(r, &lo, &hi);
  EXPECT_FLOAT_EQ(lo, -19.0f);
  EXPECT_FLOAT_EQ(hi, 19.0f);
  // Works on the outline already narrowed: the low side goes from -19 to -17 and, without
  // centring, the high side stays at 19.
  fitoutlinewidth(2.0f, false, false, r);
  xrange(r, &lo, &hi);
  EXPECT_FLOAT_EQ(lo, -17.0f);
  EXPECT_FLOAT_EQ(hi, 19.0f);
  idelitemlist_impl(&r);
}

TEST(PanelGeometry, CopiesAreAppendedPlacedByTheirTransforms) {
  zitem* r = panelrectangle(10.0f, 10.0f, 0, 0.5f);
  ztransform_tag t[3];
  for (int k = 0; k < 3; ++k) t[k] = {100.0f * (k + 1), 0, 1, 0, 0, 1};
  // The four original items stay and each transform adds four more, 4 + 3 * 4 = 16. The last copy
  // is moved by 300, so its right side is at 5 + 300 = 305.
  replicateitems(t, 3, &r);
  EXPECT_EQ(count(r), 16);
  float lo, hi;
  xrange(r, &lo, &hi);
  EXPECT_FLOAT_EQ(hi, 305.0f);
  replicateitems(t, 0, &r);
  EXPECT_EQ(count(r), 16);
  idelitemlist_impl(&r);
}

class PanelFoldTest : public FoldDocTest {};

TEST_F(PanelFoldTest, FoldGeometryAngleAndNearestFold) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  // The ends are passed as zeros so that the values checked below must come from the fold's items
  // through updatefoldgeometry.
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 0, 0, kPi);
  f->items = foldtest::outline({{10, 0}, {10, 10}});
  idelitemlist_impl(&f->items->next);  // one straight crease
  updatefoldgeometry(f);
  EXPECT_FLOAT_EQ(f->end[1], 10.0f);
  EXPECT_FLOAT_EQ(f->direction[1], 1.0f);
  EXPECT_FLOAT_EQ(f->refpoint[0], 10.0f);
  EXPECT_FLOAT_EQ(f->refpoint[1], 5.0f);

  zfold old{};
  // This point is 0.05 off the crease but 2 along from its start, so closeness is measured to the
  // crease and not to its end point. The far fold is listed first to show that list order does not
  // decide.
  old.start[0] = 10.05f;
  old.start[1] = 2;
  old.angle = 1.0f;
  zfold far{};
  far.start[0] = 30;
  far.angle = 2.0f;
  inheritfoldangle({&far, &old}, f);
  EXPECT_FLOAT_EQ(f->angle, 1.0f);
  // Reset first, otherwise the angle inherited above would hide whether the second call changes
  // anything. At 0.2 off the crease the old fold no longer matches.
  f->angle = kPi;
  old.start[0] = 10.2f;
  inheritfoldangle({&far, &old}, f);
  EXPECT_FLOAT_EQ(f->angle, kPi);

  const float p[2] = {11, 6};
  EXPECT_EQ(nearestfoldtopoint(d, p), f);
  EXPECT_EQ(nearestfoldtopoint(nullptr, p), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelFoldTest, SideOfAPickedEdge) {
  using foldtest::square;
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
  zfoldface* mid = d->facelist->next;
  // On the outline: the outline's direction decides (its bottom runs +x).
  zpaneledge bottom = edgeof(d, mid, {10, 0}, {20, 0});
  EXPECT_EQ(panellineside(&bottom), 1);
  zpaneledge back = edgeof(d, mid, {20, 0}, {10, 0});
  EXPECT_EQ(panellineside(&back), 2);
  // Inside the face: a fold on one side gives that side, folds on both
  // sides none.
  zfold* left = fold(d, d->facelist, mid, 10, 0, 10, 10, kPi);
  // The reference point is set by hand to the middle of the fold. It lies left of the upward edge
  // at x = 15, which gives side 1.
  left->refpoint[0] = 10;
  left->refpoint[1] = 5;
  zpaneledge across = edgeof(d, mid, {15, -5}, {15, 15});
  EXPECT_EQ(panellineside(&across), 1);
  EXPECT_EQ(across.extent, 2);  // the face reaches 5 either way, beyond 1.5
  zfold* right = fold(d, mid, d->facelist->next->next, 20, 0, 20, 10, kPi);
  right->refpoint[0] = 20;
  right->refpoint[1] = 5;
  EXPECT_EQ(panellineside(&across), 0);
  EXPECT_TRUE(msgok());
}

TEST(PanelGeometry, FoldAngleOfAFlatPanelIsPi) {
  const float o[3] = {0, 0, 0}, a[3] = {10, 0, 0}, b[3] = {0, 10, 0}, flat[3] = {0, 30, 0}, up[3] = {0, 0, 30};
  EXPECT_NEAR(panelfoldanglefrom(o, a, b, flat, 0), kPi, 1e-5f);
  // The options 1 and 3 each bring the angle one degree below pi, 0.01745 radians.
  EXPECT_NEAR(panelfoldanglefrom(o, a, b, flat, 1), kPi - 0.01745329f, 1e-5f);
  EXPECT_NEAR(panelfoldanglefrom(o, a, b, flat, 3), kPi - 0.01745329f, 1e-5f);
  // The absolute difference accepts a quarter turn either way, so the sense of the turn is not
  // fixed here.
  EXPECT_NEAR(std::fabs(panelfoldanglefrom(o, a, b, up, 0) - kPi), kPi / 2, 1e-4f);
}

TEST(PanelGeometry, NestedLoopsAreMarked) {
  using foldtest::square;
  const auto loop = [](zitem* items) {
    zholesec* l = nullptr;
    newloop(&l);
    l->items = items;
    return l;
  };
  zholesec* big = loop(square(0, 0, 100));
  zholesec* small = loop(square(10, 10, 10));
  zholesec* apart = loop(square(200, 0, 10));
  // With the inner loop ahead of the one around it, the marking cannot rely on outer loops coming
  // first. The small loop is also the list head, so deleting from it releases all three.
  small->next = big;  // the inner one first
  big->next = apart;
  EXPECT_EQ(marknestedloops(small), 0);
  EXPECT_EQ(small->nesting, 2);
  EXPECT_EQ(big->nesting, 1);
  EXPECT_EQ(apart->nesting, 0);
  deletelooplist(&small);

  // Only inner loops left: they become outer.
  zholesec* a = loop(square(0, 0, 10));
  a->nesting = 2;
  // The result is 1 here, where an inner loop was turned into an outer one, and 0 above, where an
  // outer loop was present.
  EXPECT_EQ(marknestedloops(a), 1);
  EXPECT_EQ(a->nesting, 1);
  deletelooplist(&a);
  EXPECT_EQ(marknestedloops(nullptr), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelFoldTest, NearestCutEdgeOwner) {
  using foldtest::square;
  zfolddesign* d = design({square(0, 0, 10), square(50, 0, 10)});
  // A loop lying along the second face's bottom edge.
  zitem* loop = foldtest::outline({{50, -1}, {60, -1}, {60, -3}, {50, -3}});
  // Receives an item of the face's own outline, so it must not be freed here; a search that finds
  // nothing sets it back to null.
  zitem* edge = nullptr;
  EXPECT_EQ(nearestcutedgeface(d->facelist, loop, &edge), d->facelist->next);
  ASSERT_NE(edge, nullptr);
  zcoord_tag s;
  itemstartpt(edge, &s);
  EXPECT_FLOAT_EQ(s.y, 0.0f);
  // Crease edges do not count.
  for (zitem* i = d->facelist->next->outlineitems; i != nullptr; i = i->next) static_cast<zlineitem*>(i)->typecode = 2;
  EXPECT_EQ(nearestcutedgeface(d->facelist->next, loop, &edge), nullptr);
  EXPECT_EQ(edge, nullptr);
  idelitemlist_impl(&loop);
}

TEST(PanelGeometry, ChainMiddleAndTurnedPoint) {
  zitem* chain = foldtest::outline({{0, 0}, {20, 0}, {20, 5}, {0, 5}});
  EXPECT_FALSE(chainhitsmidx(chain));  // a cut runs through (10, 0)
  static_cast<zlineitem*>(chain)->typecode = 2;
  // The top side at y = 5 is still a cut and also crosses x = 10, yet it does not spoil the
  // result; only the side through (10, 0) matters.
  EXPECT_TRUE(chainhitsmidx(chain));
  idelitemlist_impl(&chain);
  EXPECT_FALSE(chainhitsmidx(nullptr));

  const float d[2] = {1, 0};
  float p[3];
  panelrotatepoint(3, 4, d, 0.0f, false, p);
  EXPECT_FLOAT_EQ(p[0], 3.0f);
  EXPECT_FLOAT_EQ(p[1], 4.0f);
  panelrotatepoint(3, 4, d, 0.0f, true, p);  // sine and cosine exchanged
  EXPECT_FLOAT_EQ(p[0], 0.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
}

TEST_F(PanelFoldTest, PlacedPanelGivesItsFolds) {
  // A 40 x 20 panel onto an edge running up from (100, 30), two off it.
  zitem* r = panelrectangle(40.0f, 20.0f, 0, 0.5f);
  // The direction has length 3 on purpose: the crease must still reach 20 either way from y = 50,
  // from 30 to 70. The normal and the gap of 2 put it at x = 100 - 2 = 98.
  const float base[2] = {100, 50}, dir[2] = {0, 3}, normal[2] = {-1, 0};
  placepaneloutline(r, base, dir, normal, 2.0f);
  zfold* old = newfold();
  old->start[0] = 98.05f;
  old->start[1] = 30.0f;
  old->angle = 1.2f;
  std::vector<zfold*> folds = panelfoldsof(doc_, r, {old});
  ASSERT_EQ(folds.size(), 1u);
  zfold* f = folds[0];
  EXPECT_NEAR(f->start[0], 98.0f, 1e-4f);
  EXPECT_NEAR(f->start[1], 30.0f, 1e-4f);
  EXPECT_NEAR(f->end[1], 70.0f, 1e-4f);
  EXPECT_NEAR(f->direction[1], 1.0f, 1e-5f);
  EXPECT_NEAR(f->refpoint[1], 50.0f, 1e-4f);
  EXPECT_FLOAT_EQ(f->angle, 1.2f);
  EXPECT_NE(f->items, r);  // its own copies
  // Far from every old fold it stays flat.
  old->start[1] = 10.0f;
  // The old start is still 0.05 off the crease's line but 20 below its lower end, so the distance
  // is taken to the crease itself and not to the line extended.
  std::vector<zfold*> again = panelfoldsof(doc_, r, {old});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_FLOAT_EQ(again[0]->angle, kPi);
  for (zfold* g : {f, again[0], old}) freefold(g);
  idelitemlist_impl(&r);
  // A panel shorter than the caliper has no fold; joined creases make one,
  // creases apart make two.
  zitem* s = panelrectangle(40.0f, 0.4f, 0, 0.5f);
  EXPECT_TRUE(panelfoldsof(doc_, s, {}).empty());
  idelitemlist_impl(&s);
  // The bottom side is split at (10, 0) into two items in line, which as creases must join into
  // one fold ending at x = 20.
  zitem* two = foldtest::outline({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}});
  static_cast<zlineitem*>(two)->typecode = 2;
  static_cast<zlineitem*>(two->next)->typecode = 2;
  std::vector<zfold*> one = panelfoldsof(doc_, two, {});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(one[0]->end[0], 20.0f, 1e-4f);
  freefold(one[0]);
  static_cast<zlineitem*>(two->next)->typecode = 1;
  // The fourth item is the top side. It shares no end point with the crease left on the bottom, so
  // the two cannot be joined.
  static_cast<zlineitem*>(two->next->next->next)->typecode = 2;
  std::vector<zfold*> apart = panelfoldsof(doc_, two, {});
  EXPECT_EQ(apart.size(), 2u);
  for (zfold* g : apart) freefold(g);
  idelitemlist_impl(&two);
  EXPECT_TRUE(msgok());
}

// An edge moved across the face reaches the outline both ways; moved off
// the face it keeps its ends.
TEST_F(PanelFoldTest, AShiftedEdgeReachesTheOutline) {
  zfolddesign* d = design({foldtest::square(0, 0, 40)});
  zpaneledge e = edgeof(d, d->facelist, {10, 0}, {20, 0});
  e.middle[0] = 15;
  e.middle[1] = 0;
  e.middlegiven = 1;
  refreshpaneledge(&e);
  // The face lies against the edge's across direction.
  shiftpaneledge(&e, -5.0f);
  // At y = 5 the line crosses the whole square, so the ends spread from 10 and 20 to 0 and 40
  // while the middle keeps x = 15.
  EXPECT_NEAR(e.start[0], 0.0f, 1e-4f);
  EXPECT_NEAR(e.start[1], 5.0f, 1e-4f);
  EXPECT_NEAR(e.end[0], 40.0f, 1e-4f);
  EXPECT_NEAR(e.end[1], 5.0f, 1e-4f);
  EXPECT_NEAR(e.middle[0], 15.0f, 1e-4f);
  EXPECT_NEAR(e.end3d[0], 40.0f, 1e-4f);
  // Shifts add up: from y = 5 this goes to 5 - 100 = -95, where there is no outline to reach.
  shiftpaneledge(&e, 100.0f);
  EXPECT_NEAR(e.start[0], 0.0f, 1e-4f);
  EXPECT_NEAR(e.end[0], 40.0f, 1e-4f);
  EXPECT_NEAR(e.end[1], -95.0f, 1e-4f);
  float back = 0, fore = 0;
  // The direction has length 2, but the distances come back in plain units: 20 down to y = 0 and
  // 20 up to y = 40.
  const float p[2] = {15, 20}, u[2] = {0, 2};
  ASSERT_TRUE(outlinedistances(p, u, d->facelist, 0.01f, &back, &fore));
  EXPECT_NEAR(back, 20.0f, 1e-4f);
  EXPECT_NEAR(fore, 20.0f, 1e-4f);
  EXPECT_TRUE(msgok());
}
