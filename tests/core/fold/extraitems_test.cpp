// Extra item groups applied to the folds and faces of a 3D design.
#include "core/fold/extraitems.h"

#include <cmath>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/fold/cutfitting.h"
#include "core/fold/extralines.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

zitem* seg(float x1, float y1, float x2, float y2, int16_t code, int cls = 0) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->typecode = code;
  if (cls != 0) setextraclass(l, cls);
  return l;
}

zitem* list(std::initializer_list<zitem*> items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : items) appenditemtail(i, &head, &tail);
  return head;
}

zitemgroup* group(zitem* items) {
  zitemgroup* g = allocitemgroup();
  g->items = items;
  g->next = nullptr;
  for (int16_t& v : g->uservals) v = 0;
  setgroupextent(g);
  return g;
}

std::vector<int> codes(const zitem* l) {
  std::vector<int> out;
  for (; l != nullptr; l = l->next) out.push_back(asline(l)->typecode);
  return out;
}

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

class ExtraItems : public FoldDocTest {
 protected:
  // Two faces side by side, 0..30 and 30..100 by 60, folding at x 30.
  zfolddesign* twofaces() {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {30, 0}, {30, 60}, {0, 60}}),
                             foldtest::outline({{30, 0}, {100, 0}, {100, 60}, {30, 60}})});
    zfold* f = fold(d, d->facelist, d->facelist->next, 30, 0, 30, 60, 3.14159265f);
    f->items = seg(30, 0, 30, 60, 2);
    return d;
  }
};

TEST_F(ExtraItems, NothingWithoutGroups) {
  zfolddesign* d = twofaces();
  applyextraitems(nullptr, doc_, nullptr, d);
  EXPECT_EQ(d->extragroups, nullptr);
  EXPECT_EQ(codes(d->foldlist->items), std::vector<int>{2});
}

TEST_F(ExtraItems, ClassesReachTheFoldOrNot) {
  // A main line on the fold from y 20 to 40 with a cut copy along it: tears
  // (class 3) never reach the fold, the other classes retype its stretch.
  struct Case {
    int cls;
    int copyrule;
    std::vector<int> after;
  };
  for (const Case& c : {Case{3, 1, {2}}, Case{4, 1, {2, 103, 2}}, Case{5, 1, {2, 103, 2}}, Case{1, 1, {2, 103, 2}},
                        Case{2, 4, {2, 103, 2}}, Case{6, 9, {2, 103, 2}}, Case{1, 3, {2, 3, 2}}}) {
    zfolddesign* d = twofaces();
    zitemgroup* g = group(list({seg(30, 20, 30, 40, 2, c.cls), seg(30, 20, 30, 30, c.copyrule),
                                seg(30, 30.5f, 30, 40, 2)}));
    applyextraitems(g, doc_, nullptr, d);
    EXPECT_EQ(d->extragroups, g) << c.cls;
    // The copies break (gap at 30), so they attach; only the first of the
    // two copies has the tested rule, the second keeps the crease as 2.
    std::vector<int> got = codes(d->foldlist->items);
    EXPECT_EQ(d->foldlist->mixed, c.cls == 3 ? 0 : 1) << c.cls;
    if (c.cls == 3) {
      EXPECT_EQ(got, c.after);
    } else {
      ASSERT_GE(got.size(), 3u) << c.cls;
      EXPECT_EQ(got.front(), 2);
      EXPECT_EQ(got[1], c.after[1]) << c.cls;
      EXPECT_NEAR(listlength(d->foldlist->items), 60.0f, 1e-3f);
    }
  }
}

TEST_F(ExtraItems, GroupsOutsideTheFacesAndCurvedFoldsLeftAlone) {
  zfolddesign* d = twofaces();
  // Touching the faces' extent only (x from 100 on) is outside.
  zitemgroup* g = group(list({seg(100, 20, 120, 20, 2, 1), seg(100, 20, 110, 20, 1), seg(110.5f, 20, 120, 20, 2)}));
  applyextraitems(g, doc_, nullptr, d);
  EXPECT_EQ(codes(d->foldlist->items), std::vector<int>{2});
  zfolddesign* e = twofaces();
  e->foldlist->foldkind = 2;
  zitemgroup* h = group(list({seg(30, 20, 30, 40, 2, 1), seg(30, 20, 30, 30, 1), seg(30, 30.5f, 30, 40, 2)}));
  applyextraitems(h, doc_, nullptr, e);
  EXPECT_EQ(codes(e->foldlist->items), std::vector<int>{2});
}

// A tear arc beside the faces whose circle would reach over them is none
// of theirs; the same arc over a face is a tear of it.
TEST_F(ExtraItems, AnArcGroupGoesByItsOwnExtent) {
  for (float shift : {0.0f, -60.0f}) {
    zfolddesign* d = twofaces();
    zlineitem* arc = newchordarc(124.142136f + shift, 15.857864f, 124.142136f + shift, 44.142136f, 20.0f);
    arc->typecode = 2;
    setextraclass(arc, 3);
    zitem* tears = nullptr;
    applyextraitems(group(arc), doc_, nullptr, d, &tears);
    EXPECT_EQ(tears != nullptr, shift != 0.0f) << shift;
    idelitemlist_impl(&tears);
  }
}

TEST_F(ExtraItems, WholeFoldCoveredLeavesOnlyTheRetypedPart) {
  zfolddesign* d = twofaces();
  zitemgroup* g = group(list({seg(30, 0, 30, 60, 2, 1), seg(30, 0, 30, 60, 4), seg(30, 60, 30, 60.5f, 2)}));
  applyextraitems(g, doc_, nullptr, d);
  EXPECT_EQ(codes(d->foldlist->items), std::vector<int>{103});
}

TEST_F(ExtraItems, BrokenChains) {
  zitem* joined = list({seg(0, 0, 1, 0, 1), seg(1, 0, 2, 0, 1)});
  zitem* gap = list({seg(0, 0, 1, 0, 1), seg(1.02f, 0, 2, 0, 1)});
  zitem* near = list({seg(0, 0, 1, 0, 1), seg(1.009f, 0, 2, 0, 1)});
  zitem* retyped = list({seg(0, 0, 1, 0, 1), seg(1, 0, 2, 0, 2)});
  EXPECT_FALSE(chainbroken(joined));
  EXPECT_TRUE(chainbroken(gap));
  EXPECT_FALSE(chainbroken(near));
  EXPECT_TRUE(chainbroken(retyped));
  zitemgroup* g = group(list({seg(0, 0, 10, 0, 2)}));
  zitem* touching = seg(5, 0.09f, 5, 5, 1);
  zitem* apart = seg(5, 0.2f, 5, 5, 1);
  EXPECT_TRUE(touchesextras(touching, g));
  EXPECT_FALSE(touchesextras(apart, g));
  freeitemgroups(g);
  for (zitem* l : {joined, gap, near, retyped, touching, apart}) idelitemlist_impl(&l);
}

TEST_F(ExtraItems, GroupsSplitWhereFoldEndsCrossThem) {
  // Caliper 0: margin 2.5. A fold ending at x 50 on the main item from 0 to
  // 100 splits it; one ending 2 from its start does not.
  zfolddesign* d = twofaces();
  d->foldlist->start[0] = 50;
  d->foldlist->start[1] = 10;
  d->foldlist->end[0] = 2;
  d->foldlist->end[1] = 10;
  zitemgroup* g = group(list({seg(0, 10, 100, 10, 2, 1), seg(10, 10, 20, 10, 1), seg(70, 10, 80, 10, 1)}));
  splitextrasatfoldends(d, g);
  ASSERT_EQ(countitemgroups(g), 2);
  EXPECT_EQ(count(g->items), 2);
  EXPECT_EQ(count(g->next->items), 2);
  EXPECT_NEAR(itemlength(g->items), 50.0f, 1e-3f);
  EXPECT_FLOAT_EQ(asline(g->next->items->next)->geom.startx, 70.0f);
  freeitemgroups(g);
}

TEST_F(ExtraItems, StraightBridgesNeedTwoGaps) {
  zitem* tear = seg(0, 0, 10, 0, 1, 3);  // a tear reference: straight mode
  zitem* one = list({seg(0, 0, 4, 0, 1), seg(5, 0, 10, 0, 1)});
  EXPECT_EQ(detourchain(&one, tear, 105), nullptr);
  EXPECT_EQ(count(one), 3);  // the bridge stays in the chain
  zitem* two = list({seg(0, 0, 3, 0, 1), seg(4, 0, 6, 0, 1), seg(7, 0, 10, 0, 1)});
  zitem* got = detourchain(&two, tear, 105);
  EXPECT_EQ(codes(got), (std::vector<int>{105, 105}));
  EXPECT_EQ(codes(two), (std::vector<int>{1, 105, 1, 105, 1}));
  for (zitem* l : {tear, one, two, got}) idelitemlist_impl(&l);
}

TEST_F(ExtraItems, DetoursKeepOneOffsetAndAtLeastUnitLength) {
  zitem* fold = seg(0, 0, 20, 0, 2);
  // Cut segments 1 off the fold (its right side is -y), gaps at 4..4.5 and
  // 10..12.
  zitem* chain = list({seg(0, -1, 4, -1, 1), seg(4.5f, -1, 10, -1, 1), seg(12, -1, 20, -1, 1)});
  zitem* got = detourchain(&chain, fold, 2);
  ASSERT_EQ(count(got), 2);
  EXPECT_EQ(codes(got), (std::vector<int>{2, 2}));
  // The first gap widened to 1, centred on 4.25, at the chain's offset.
  EXPECT_NEAR(asline(got)->geom.startx, 3.75f, 1e-3f);
  EXPECT_NEAR(asline(got)->geom.endx, 4.75f, 1e-3f);
  EXPECT_NEAR(asline(got)->geom.starty, -1.0f, 1e-4f);
  EXPECT_NEAR(asline(chain)->geom.endx, 3.75f, 1e-3f);
  idelitemlist_impl(&got);
  idelitemlist_impl(&chain);
  // Offsets of 1 and 1.015: inconsistent, nothing comes back.
  zitem* skew = list({seg(0, -1, 4, -1, 1), seg(6, -1, 10, -1, 1), seg(12, -1.03f, 20, -1.03f, 1)});
  EXPECT_EQ(detourchain(&skew, fold, 2), nullptr);
  idelitemlist_impl(&skew);
  idelitemlist_impl(&fold);
}

TEST_F(ExtraItems, AWidenedDetourAlongACurvedFoldKeepsTheNormalsOfItsGap) {
  auto arc = [](float r, float a0, float a1, int16_t code) {
    zlineitem* l = newlinexy(r * std::cos(a0), r * std::sin(a0), r * std::cos(a1), r * std::sin(a1));
    l->geom.radius = r;
    l->geom.centrex = 0;
    l->geom.centrey = 0;
    l->geom.sweep = a1 - a0;
    l->geom.length = r * (a1 - a0);
    l->typecode = code;
    return static_cast<zitem*>(l);
  };
  zitem* fold = arc(10, 0.5f, 2.0f, 2);
  // Cut segments 1 outside the fold; the first gap (0.5 along the fold) is
  // widened to 1, the second (1.0) is not.
  zitem* chain = list({arc(11, 0.5f, 1.0f, 1), arc(11, 1.05f, 1.5f, 1), arc(11, 1.6f, 2.0f, 1)});
  zitem* got = detourchain(&chain, fold, 2);
  ASSERT_EQ(count(got), 2);
  // The corner sits on the moved projection, offset along the normal of the gap's end.
  EXPECT_NEAR(asline(got)->geom.startx, 10 * std::cos(0.975f) + std::cos(1.0f), 1e-3f);
  EXPECT_NEAR(asline(got)->geom.starty, 10 * std::sin(0.975f) + std::sin(1.0f), 1e-3f);
  for (zitem* l : {fold, chain, got}) idelitemlist_impl(&l);
}

TEST_F(ExtraItems, CreaseLinesSplitTheFold) {
  zfolddesign* d = twofaces();
  zfold* f = d->foldlist;
  f->angle = 1.0f;
  zitem* creases = list({seg(30, 10, 30, 20, 2), seg(30, 30, 30, 40, 2), seg(30, 50, 30, 55, 2)});
  zitem* chain = list({seg(30, 0, 30, 10, 1), seg(30, 20, 30, 30, 1), seg(30, 40, 30, 50, 1), seg(30, 55, 30, 60, 1)});
  splitfoldbycrease(d, f, creases, chain);
  int n = 0;
  for (const zfold* g = d->foldlist; g != nullptr; g = g->masterlink, ++n) {
    EXPECT_EQ(g->firstface, d->facelist);
    EXPECT_EQ(g->secondface, d->facelist->next);
    EXPECT_FLOAT_EQ(g->angle, 1.0f);
    EXPECT_NEAR(g->direction[1], 1.0f, 1e-5f);
    EXPECT_EQ(count(g->items), 1);
  }
  EXPECT_EQ(n, 3);
  EXPECT_NE(d->facelist->outlineitems, nullptr);
}

TEST_F(ExtraItems, BreakGroupsOnHolesDroppedFromAHundredItems) {
  for (int items : {99, 100}) {
    zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(100, 0, 100), foldtest::square(0, 100, 100)});
    zfoldface* a = d->facelist;
    zfold* f1 = fold(d, a, a->next, 100, 0, 100, 100, 3.14f);
    zfold* f2 = fold(d, a, a->next->next, 0, 100, 100, 100, 3.14f);
    zholesec* hole = static_cast<zholesec*>(std::calloc(1, sizeof(zholesec)));
    hole->items = foldtest::square(40, 40, 20);
    a->loops = hole;
    std::vector<zfoldextras> table{{f1, nullptr, false}, {f2, nullptr, false}};
    // The items of the group along the hole's bottom side, split in pieces.
    auto onhole = [&](int pieces) {
      zitem* l = nullptr;
      for (int k = 0; k < pieces; ++k) iappitemlist_impl(seg(40 + 20.0f * k / pieces, 40, 40 + 20.0f * (k + 1) / pieces, 40, 2), &l);
      zitemgroup* g = group(l);
      g->uservals[0] = 1;
      return g;
    };
    table[0].groups = onhole(items - 1);
    table[1].groups = onhole(1);
    dropbreaksonholes(d, table.data(), 2);
    EXPECT_EQ(table[0].groups == nullptr, items == 100) << items;
    EXPECT_EQ(table[1].groups == nullptr, items == 100) << items;
    for (zfoldextras& e : table) freeitemgroups(e.groups);
    idelitemlist_impl(&hole->items);
    std::free(hole);
    a->loops = nullptr;
  }
}

TEST_F(ExtraItems, ManyAndZeroLengthGroupsEndQuietly) {
  // Ten thousand groups, every tenth of zero length, tears and creases on
  // and beside the fold.
  zfolddesign* d = twofaces();
  zitemgroup* groups = nullptr;
  zitemgroup** tail = &groups;
  for (int k = 0; k < 10000; ++k) {
    const float y = 0.5f + (k % 590) * 0.1f;
    const float l = k % 10 == 0 ? 0.0f : 0.05f;
    const float x = k % 3 == 0 ? 30.0f : 65.0f;
    zitemgroup* g = group(list({seg(x, y, x, y + l, 2, 1 + k % 6), seg(x, y, x, y + l * 0.5f, 1),
                                seg(x, y + l * 0.6f, x, y + l, 2)}));
    *tail = g;
    tail = &g->next;
  }
  applyextraitems(groups, doc_, nullptr, d);
  EXPECT_EQ(d->extragroups, groups);
  EXPECT_NE(d->foldlist->items, nullptr);
  EXPECT_NEAR(listlength(d->foldlist->items), 60.0f, 0.05f);
  EXPECT_TRUE(msgok());
}

}  // namespace
