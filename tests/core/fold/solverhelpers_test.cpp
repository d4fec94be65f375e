// The solver's small outline helpers.
#include "core/fold/solverhelpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

TEST(SolverHelpers, SplitAtTheMiddle) {
  zitem* a = newlinexy(0, 0, 4, 0);
  splititemhalf(a);
  ASSERT_EQ(countlist(a), 2);
  EXPECT_FLOAT_EQ(asline(a)->geom.endx, 2.0f);
  EXPECT_FLOAT_EQ(asline(a->next)->geom.startx, 2.0f);
  idelitemlist_impl(&a);
  a = newlinexy(0, 0, 0.0005f, 0);
  splititemhalf(a);
  ASSERT_EQ(countlist(a), 2);
  EXPECT_FLOAT_EQ(asline(a)->geom.endx, 0.0f);
  idelitemlist_impl(&a);
}

TEST(SolverHelpers, SplitWhereGroupsEnd) {
  for (float len : {0.15f, 1.0f}) {
    zitem* items = newlinexy(0, 0, len, 0);
    zitemgroup* g = allocitemgroup();
    // A chain whose first item ends over the middle of the item.
    g->items = newlinexy(len / 2, 2, len / 2, 0.01f);
    appenditem(&g->items, newlinexy(len / 2, 0.01f, 5, 5));
    splitatgroupends(g, items);
    EXPECT_EQ(countlist(items), len > 0.5f ? 2 : 1) << len;
    freeitemgroups(g);
    idelitemlist_impl(&items);
  }
}

// A closed strip that runs out 1 beyond its ends along both short sides:
// (0,0) (10,0) (10,1) (10,2) (4,3) (0,2) (0,1) back to (0,0).
zitemgroup* strip(int16_t kind) {
  const float pts[][2] = {{0, 0}, {10, 0}, {10, 1}, {10, 2}, {4, 3}, {0, 2}, {0, 1}};
  zitemgroup* g = allocitemgroup();
  g->items = nullptr;
  g->next = nullptr;
  g->uservals[0] = kind;
  for (int i = 0; i < 7; ++i) {
    const auto& a = pts[i];
    const auto& b = pts[(i + 1) % 7];
    appenditem(&g->items, newlinexy(a[0], a[1], b[0], b[1]));
  }
  return g;
}

bool closedfrom(const zitem* items, float x, float y) {
  zcoord_tag s{}, e{};
  itemstartpt(items, &s);
  const zitem* last = items;
  while (last->next != nullptr) last = last->next;
  itemendpt(last, &e);
  return std::fabs(s.x - x) < 1e-4f && std::fabs(s.y - y) < 1e-4f && std::fabs(e.x - x) < 1e-4f &&
         std::fabs(e.y - y) < 1e-4f;
}

TEST(SolverHelpers, DoubledGroupCutInTwoAlongItsInnerPath) {
  zitemgroup* g = strip(5);
  zitem* lines = nullptr;
  splitdoubledgroups(g, &lines);
  // The group keeps the far side, from the end of the first doubled item
  // (10, 1) back to it; the new group after it the near side from (0, 1).
  ASSERT_NE(g->next, nullptr);
  zitemgroup* h = g->next;
  EXPECT_EQ(h->uservals[0], 5);
  EXPECT_EQ(h->next, nullptr);
  EXPECT_TRUE(closedfrom(g->items, 10, 1));
  EXPECT_TRUE(closedfrom(h->items, 0, 1));
  EXPECT_EQ(countlist(g->items), 6);  // four of its own and the path of two back
  EXPECT_EQ(countlist(h->items), 5);  // three of its own and the path
  // One cross line, at the moved path's inner joint: from the path through
  // the joint moved in by 1 and as far again.
  ASSERT_EQ(countlist(lines), 1);
  const zgeomline& c = asline(lines)->geom;
  EXPECT_NEAR(c.length, 2.0f, 1e-3f);
  EXPECT_LT(0.5f * (c.starty + c.endy), 3.0f);
  idelitemlist_impl(&lines);
  freeitemgroups(g);

  // Of another kind, or of four items, a group stays whole.
  for (int16_t kind : {0, 5}) {
    zitemgroup* o = kind == 0 ? strip(0) : allocitemgroup();
    if (kind == 5) {
      o->next = nullptr;
      o->uservals[0] = 5;
      o->items = foldtest::square(0, 0, 2);
    }
    const int n = countlist(o->items);
    splitdoubledgroups(o, &lines);
    EXPECT_EQ(o->next, nullptr);
    EXPECT_EQ(countlist(o->items), n);
    EXPECT_EQ(lines, nullptr);
    freeitemgroups(o);
  }
}

TEST(SolverHelpers, MarkerEndScoresAlongThreeTimesAcross) {
  zfoldface face;
  zlineitem* a = newlinexy(0, 0, 10, 0);  // its end (10, 0) lies 1 along from the point
  a->typecode = 107;
  zlineitem* b = newlinexy(20, 0, 20, 10);  // its start lies 2 across
  b->typecode = 107;
  face.insidelines = a;
  a->next = b;
  zcoord_tag out{-1, -1};
  nearestmarkerend(&face, {11, 0}, &out);
  EXPECT_FLOAT_EQ(out.x, 10.0f);
  nearestmarkerend(&face, {18, 0}, &out);
  EXPECT_FLOAT_EQ(out.x, 20.0f);
  b->typecode = 1;
  out = {-1, -1};
  nearestmarkerend(&face, {18, 0}, &out);
  EXPECT_FLOAT_EQ(out.x, 10.0f);
  idelitemlist_impl(&face.insidelines);
  zcoord_tag keep{7, 7};
  nearestmarkerend(&face, {0, 0}, &keep);
  EXPECT_FLOAT_EQ(keep.x, 7.0f);
}

class NearestFold : public FoldDocTest {};

TEST_F(NearestFold, WithinThreeOnly) {
  zfolddesign* d = design({});
  zfold* f = fold(d, nullptr, nullptr, 0, 0, 10, 0, 3.14159265f);
  f->items = newlinexy(0, 0, 10, 0);
  EXPECT_EQ(nearestfold(d, {5, 2.9f}), f);
  EXPECT_EQ(nearestfold(d, {5, 3.1f}), nullptr);
}


// A 10 square from (0, 0), its sides with the given rule codes; clockwise
// (every corner a right turn) or counter-clockwise.
zitem* square(bool clockwise, std::initializer_list<int16_t> codes) {
  const float cw[][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  const float ccw[][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const auto& p = clockwise ? cw : ccw;
  zitem* list = nullptr;
  auto code = codes.begin();
  for (int i = 0; i < 4; ++i) {
    zlineitem* l = newlinexy(p[i][0], p[i][1], p[(i + 1) % 4][0], p[(i + 1) % 4][1]);
    l->typecode = *code++;
    appenditem(&list, l);
  }
  return list;
}

int runcount(zitemgroup* runs) {
  int n = 0;
  for (; runs != nullptr; runs = runs->next) ++n;
  return n;
}

class OutlineRuns : public FoldDocTest {};

TEST_F(OutlineRuns, OnlyWithACreaseToFoldOrAnEdgeCrush) {
  zfolddesign* d = design({});
  // Four cut sides: no runs, unless the design crushes its edges; then the
  // left-turning corners merge them into one run.
  zitem* cuts = square(false, {1, 1, 1, 1});
  EXPECT_EQ(outlineruns(d, cuts), nullptr);
  d->edgecrush = 1;
  zitemgroup* runs = outlineruns(d, cuts);
  ASSERT_EQ(runcount(runs), 1);
  EXPECT_EQ(countlist(runs->items), 4);
  EXPECT_EQ(countlist(cuts), 4);
  freeitemgroups(runs);
  idelitemlist_impl(&cuts);
  d->edgecrush = 0;
  // A crease beside a fold held flat (a face beside it has a thickness
  // side) is an ordinary run: none again.
  zfoldface* side = newfoldface();
  side->thickside = 1;
  d->facelist = side;
  zfold* f = fold(d, side, nullptr, 0, 0, 0, 10, 3.14159265f);
  f->items = newlinexy(0, 0, 0, 10);
  zitem* creased = square(true, {2, 1, 1, 1});
  EXPECT_EQ(outlineruns(d, creased), nullptr);
  // Not held flat, it is a crease run of its own among the cut runs, even
  // while it lies flat.
  side->thickside = 0;
  runs = outlineruns(d, creased);
  EXPECT_EQ(runcount(runs), 4);  // the right-turning cuts stay apart
  freeitemgroups(runs);
  idelitemlist_impl(&creased);
}

TEST_F(OutlineRuns, ConnectorsWhereARunTurnsTheWrongWay) {
  zfolddesign* d = design({});
  // Clockwise: the crease turns right into the cut after it, and the cut
  // before it turns right into it.
  zitem* outline = square(true, {2, 1, 1, 1});
  zitemgroup* runs = outlineruns(d, outline);
  ASSERT_EQ(runcount(runs), 4);
  ASSERT_EQ(countlist(outline), 8);
  // From 0.03 before the crease's end to the cut's start, in two lines; and
  // from the last cut's end to 0.03 into the crease.
  const zitem* crease = outline;
  EXPECT_NEAR(asline(crease)->geom.starty, 0.03f, 1e-4f);
  EXPECT_NEAR(asline(crease)->geom.endy, 9.97f, 1e-4f);
  const zitem* c1 = crease->next;
  const zitem* c2 = c1->next;
  EXPECT_NEAR(asline(c1)->geom.starty, 9.97f, 1e-4f);
  EXPECT_NEAR(asline(c1)->geom.endy, 9.985f, 1e-4f);
  EXPECT_NEAR(asline(c2)->geom.endy, 10.0f, 1e-4f);
  const zitem* last = outline;
  while (last->next != nullptr) last = last->next;
  EXPECT_NEAR(asline(last)->geom.endx, 0.0f, 1e-4f);
  EXPECT_NEAR(asline(last)->geom.endy, 0.03f, 1e-4f);
  // The two cut corners between cuts get none.
  freeitemgroups(runs);
  idelitemlist_impl(&outline);
}

}  // namespace

namespace {

zitemgroup* rungroup(float x0, float y0, float x1, float y1, int16_t code) {
  zitemgroup* g = allocitemgroup();
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  g->items = l;
  return g;
}

TEST(SolverHelpers, InsetTrimmedAgainstCutNeighbours) {
  // A square outline: a crease along the bottom between two cut sides.
  zitemgroup* left = rungroup(0, 10, 0, 0, 1);
  zitemgroup* bottom = rungroup(0, 0, 10, 0, 2);
  zitemgroup* right = rungroup(10, 0, 10, 10, 1);
  left->next = bottom;
  bottom->next = right;
  // The crease's inset, 0.5 inside and short of the sides by 0.3.
  zlineitem* inset = newlinexy(0.3f, 0.5f, 9.7f, 0.5f);
  inset->typecode = 2;
  bool s = false, e = false;
  trimruninset(left, bottom, 0.5f, inset, &s, &e);
  EXPECT_TRUE(s);
  EXPECT_TRUE(e);
  EXPECT_NEAR(inset->geom.startx, 0.0f, 1e-4f);
  EXPECT_NEAR(inset->geom.endx, 10.0f, 1e-4f);
  // A cut inset is left alone.
  inset->typecode = 1;
  trimruninset(left, bottom, 0.5f, inset, &s, &e);
  EXPECT_FALSE(s || e);
  zitem* i = inset;
  idelitemlist_impl(&i);
  freeitemgroups(left);
}

}  // namespace
