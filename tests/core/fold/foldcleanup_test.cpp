// The chain, curved-fold and fold-gap clean-up of the conversion to 3D.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/curvedfolds.h"
#include "core/fold/foldgaps.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

zitem* line(float x0, float y0, float x1, float y1, int16_t code = 1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

zitem* chain(std::initializer_list<zitem*> items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : items) appenditemtail(i, &head, &tail);
  return head;
}

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

const zgeomline& geom(const zitem* i) { return asline(i)->geom; }

// The second chain ends at (5, 0), inside the first, which runs from 0 to 10: the first keeps 0 to
// 5 and a new group with 5 to 10 goes in right behind it.
TEST(ChainCleanup, ChainsSplitWhereAnotherChainEndsOnThem) {
  zitemgroup* a = allocitemgroup();
  a->items = line(0, 0, 10, 0);
  zitemgroup* b = allocitemgroup();
  b->items = line(5, 5, 5, 0);
  zitemgroup* c = allocitemgroup();
  c->items = line(10, 0, 10, 7);  // ends on a's end: no split there
  a->next = b;
  b->next = c;
  EXPECT_TRUE(splitchainsattouches(a));
  ASSERT_NE(a->next, b);
  zitemgroup* after = a->next;
  EXPECT_FLOAT_EQ(geom(a->items).endx, 5.0f);
  EXPECT_FLOAT_EQ(geom(after->items).startx, 5.0f);
  EXPECT_FLOAT_EQ(geom(after->items).endx, 10.0f);
  EXPECT_EQ(after->next, b);
  EXPECT_EQ(count(c->items), 1);
  EXPECT_FALSE(splitchainsattouches(nullptr));
  freeitemgroups(a);
}

TEST(ChainCleanup, CreaseEndsSnapToThePointMostShare) {
  // One crease starts at x = 0 and two at x = 0.01, so the vote is two to one and the first crease
  // moves; the other two stay where they are.
  zitem* list = chain({line(0, 0, 0, 10, 2), line(0.01f, 0, 5, 5, 2), line(0.01f, 0, 9, 0, 2)});
  snapchainends(nullptr, list);
  for (const zitem* i = list; i != nullptr; i = i->next) {
    EXPECT_FLOAT_EQ(geom(i).startx, 0.01f);
    EXPECT_FLOAT_EQ(geom(i).starty, 0.0f);
  }
  EXPECT_NEAR(geom(list).length, std::hypot(0.01f, 10.0f), 1e-4f);
  idelitemlist_impl(&list);
}

TEST(ChainCleanup, PointCountsGrowOrAppendWithinTheTable) {
  zcoord_tag pts[2];
  int counts[2];
  int size = 0;
  addpointcount({0, 0}, pts, counts, 1, &size, 2);
  // 0.004 from the first point counts as the same one and adds the fourth argument: 1 + 2 = 3. A
  // point not yet in the table starts at 1 whatever that argument is, which is why (1, 0), also
  // passed with 2, ends with a count of 1.
  addpointcount({0.004f, 0}, pts, counts, 2, &size, 2);
  addpointcount({1, 0}, pts, counts, 2, &size, 2);
  addpointcount({2, 0}, pts, counts, 2, &size, 2);  // no room: left out
  ASSERT_EQ(size, 2);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 1);
}

TEST(ChainCleanup, TidyingClosesSmallGapsAndRemovesKinks) {
  struct Case {
    float gap;
    float end, start;  // the first item's end x and the second's start x afterwards
  };
  // A gap of 0.002 is left as it is, while one of 0.01 is closed by moving both ends to its
  // middle: 5 and 5.01 meet at 5.005.
  for (const Case c : {Case{0.002f, 5.0f, 5.002f}, Case{0.01f, 5.005f, 5.005f}}) {
    zitem* list = chain({line(0, 0, 5, 0), line(5 + c.gap, 0, 10, 0)});
    tidychain(&list);
    EXPECT_FLOAT_EQ(geom(list).endx, c.end) << c.gap;
    EXPECT_FLOAT_EQ(geom(list->next).startx, c.start) << c.gap;
    idelitemlist_impl(&list);
  }
  // A 0.2 kink between two aligned 5-long lines goes; at a right angle it stays.
  zitem* kink = chain({line(0, 0, 5, 0), line(5, 0, 5.1f, 0.17f), line(5.1f, 0.17f, 10.1f, 0.17f)});
  tidychain(&kink);
  EXPECT_EQ(count(kink), 2);
  idelitemlist_impl(&kink);
  // The same short line, about 0.197 long, now leads from a horizontal line into a vertical one.
  // Its length alone therefore does not decide; the directions of its neighbours do as well.
  zitem* corner = chain({line(0, 0, 5, 0), line(5, 0, 5.1f, 0.17f), line(5.1f, 0.17f, 5.1f, 5)});
  tidychain(&corner);
  EXPECT_EQ(count(corner), 3);
  idelitemlist_impl(&corner);
}

TEST(ChainCleanup, LongTearPointRunsGetSpikePairsEveryEighth) {
  // 29 and 30 lie on either side of the shortest run that is broken. With 30 items a pair goes
  // before the 8th, 16th and 24th, which makes 3 pairs or 6 more items.
  for (int n : {29, 30}) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int k = 0; k < n; ++k) appenditemtail(line(k, 0, k + 1.0f, 0, 105), &head, &tail);
    EXPECT_EQ(breaktearpointruns(&head), n >= 30) << n;
    if (n < 30) {
      EXPECT_EQ(count(head), n);
    } else {
      EXPECT_EQ(count(head), n + 6);
      int tears = 0;
      // prev2 takes the old prev before prev moves on to i. The continue below skips the counting
      // but not this step, so when a tear item is reached the two trailing pointers hold the
      // spike's way out and way back.
      for (zitem *i = head, *prev2 = nullptr, *prev = nullptr; i != nullptr; prev2 = prev, prev = i, i = i->next) {
        if (asline(i)->typecode != 105) continue;
        ++tears;
        const bool spike = prev != nullptr && asline(prev)->typecode == 14;
        EXPECT_EQ(spike, tears % 8 == 0) << tears;
        if (spike) {
          // Out along the left normal by the item's length and back.
          EXPECT_FLOAT_EQ(geom(prev2).startx, geom(i).startx);
          EXPECT_FLOAT_EQ(geom(prev2).endy, 1.0f);
          EXPECT_FLOAT_EQ(geom(prev).endx, geom(i).startx);
        }
      }
    }
    idelitemlist_impl(&head);
  }
}

TEST(ChainCleanup, CutsAcrossAFoldAreCutBackToIt) {
  // A fold along y = 0 with a cut notch dipping below it and back.
  zitem* outline = chain({line(0, 0, 20, 0, 2), line(20, 0, 20, 10), line(20, 10, 12, 10), line(12, 10, 12, -3),
                          line(12, -3, 8, -3), line(8, -3, 8, 10), line(8, 10, 0, 10), line(0, 10, 0, 0)});
  EXPECT_TRUE(cutbackalongfolds(&outline));
  // Two items start at y = -3 beforehand, the notch's bottom and its way back up. In a closed
  // outline each corner is the start of one item, so looking at the starts covers them all.
  for (const zitem* i = outline; i != nullptr; i = i->next) EXPECT_GT(geom(i).starty, -0.5f);
  EXPECT_EQ(count(outline), 8);
  idelitemlist_impl(&outline);
  zitem* nofold = chain({line(0, 0, 1, 0)});
  EXPECT_FALSE(cutbackalongfolds(&nofold));
  idelitemlist_impl(&nofold);
}

TEST(CurvedFolds, NearlyStraightCurvedCreasesBecomePlain) {
  // Two halves of a shallow V: chord 100, length 100.5 or 102.
  for (const float length : {100.5f, 102.0f}) {
    const float h = std::sqrt((length * 0.5f) * (length * 0.5f) - 50.0f * 50.0f);
    zfold f;
    f.items = chain({line(0, 0, 50, h, 2), line(50, h, 100, 0, 2)});
    const bool curved = straightencurvedfold(&f);
    EXPECT_EQ(curved, length > 101.0f) << length;
    EXPECT_EQ(count(f.items), curved ? 2 : 1);
    if (!curved) {
      EXPECT_EQ(f.foldkind, 0);
      EXPECT_FLOAT_EQ(geom(f.items).length, 100.0f);
      EXPECT_EQ(count(f.items2), 1);
    }
    freefoldcontents(&f);
  }
  zfold cut;
  cut.items = chain({line(0, 0, 50, 10, 1), line(50, 10, 100, 0, 1)});
  // False does not always mean straightened: this chain is about 101.98 long over a chord of 100
  // but made of cuts, and it comes back with both lines in place.
  EXPECT_FALSE(straightencurvedfold(&cut));
  EXPECT_EQ(count(cut.items), 2);
  freefoldcontents(&cut);
}

TEST(CurvedFolds, AHookAtACreaseEndIsDroppedBeforeTheCreaseIsJudged) {
  // A straight crease with a 0.3 hook at right angles is a straight crease.
  zfold f;
  f.items = chain({line(0, 0, 100, 0, 2), line(100, 0, 100, 0.3f, 2)});
  EXPECT_FALSE(straightencurvedfold(&f));
  EXPECT_EQ(f.foldkind, 0);
  EXPECT_EQ(count(f.items), 1);
  EXPECT_FLOAT_EQ(geom(f.items).endx, 100.0f);
  // An end at y = 0 shows that the hook was taken off; a line drawn through to the hook's tip
  // would end at y = 0.3.
  EXPECT_FLOAT_EQ(geom(f.items).endy, 0.0f);
  freefoldcontents(&f);
}

TEST(CurvedFolds, TrimmingLeavesTheMiddleOfTheChain) {
  zitem* one = line(0, 0, 10, 0, 2);
  trimchainends(one);
  EXPECT_FLOAT_EQ(geom(one).startx, 2.0f);
  EXPECT_FLOAT_EQ(geom(one).endx, 8.0f);
  idelitemlist_impl(&one);
}

class FoldCleanup : public FoldDocTest {};

TEST_F(FoldCleanup, CurvedFoldTablesNeverOverflow) {
  zfolddesign* d = design({foldtest::square(0, 0, 100)});
  zfoldface* face = d->facelist;
  std::vector<zfold*> folds;
  for (int k = 0; k < 50; ++k) {
    zfold* f = fold(d, face, nullptr, 10.0f + k, 10, 10.0f + k, 90, kPi);
    f->foldkind = 2;
    f->items = chain({line(10.0f + k, 10, 10.5f + k, 50, 2), line(10.5f + k, 50, 10.0f + k, 90, 2)});
  }
  // One slot more than the capacity passed below. It starts null, so a write just past the
  // capacity would show in it.
  zfold* table[kCurvedFoldTable + 1] = {};
  int n = -1;
  curvedfoldsonface(d, face, nullptr, table, kCurvedFoldTable, &n);
  EXPECT_LE(n, kCurvedFoldTable);
  EXPECT_EQ(table[kCurvedFoldTable], nullptr);
  EXPECT_GT(n, 0);
}

TEST_F(FoldCleanup, ACurvedFoldStartingOnAHoleIsCountedNotListed) {
  zfolddesign* d = design({foldtest::square(0, 0, 100)});
  zfold* f = fold(d, d->facelist, nullptr, 50, 20, 50, 80, kPi);
  f->foldkind = 2;
  f->items = chain({line(50, 20, 55, 50, 2), line(55, 50, 50, 80, 2)});
  // The hole covers x 45 to 55 and y 10 to 20, so the fold's start at (50, 20) lies on its upper
  // edge. The return value counts the fold while n, the number of table entries, stays 0.
  zholesec hole{};
  hole.items = foldtest::square(45, 10, 10);
  zfold* table[kCurvedFoldTable] = {};
  int n = -1;
  EXPECT_EQ(curvedfoldsonface(d, d->facelist, &hole, table, kCurvedFoldTable, &n), 1);
  EXPECT_EQ(n, 0);
  idelitemlist_impl(&hole.items);
  // Without the hole it lies inside the face and stays.
  EXPECT_EQ(curvedfoldsonface(d, d->facelist, nullptr, table, kCurvedFoldTable, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(table[0], f);
}

TEST_F(FoldCleanup, OnlyTheLargestFaceGroupStays) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(50, 0, 6),
                           foldtest::square(56, 0, 2)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* c = b->next;
  zfoldface* e = c->next;
  // The first pair joined has an area of 100 + 100 = 200 and the second 36 + 4 = 40, so the second
  // goes together with its fold.
  fold(d, a, b, 10, 0, 10, 10, kPi);
  fold(d, c, e, 56, 0, 56, 6, kPi);
  keeplargestfacegroup(d);
  EXPECT_EQ(d->facelist, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, nullptr);
  ASSERT_NE(d->foldlist, nullptr);
  // masterlink is the list's next link, as the fixture's fold() appends through it: null here
  // means that one fold is left.
  EXPECT_EQ(d->foldlist->masterlink, nullptr);
  EXPECT_EQ(d->nfaces, 2);
  EXPECT_EQ(d->nfolds, 1);
}

TEST_F(FoldCleanup, FaceGroupsJoinedOutOfOrderKeepTheLargestAndOnATieTheFirst) {
  // Folds join the second face with the third and the first with the
  // fourth; of two groups of equal area the one holding the first face
  // stays.
  struct {
    float second;
    int kept[2];
  } cases[] = {{6, {0, 3}}, {7, {1, 2}}};
  for (const auto& c : cases) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::outline({{20, 0}, {20 + c.second, 0}, {20 + c.second, 10}, {20, 10}}),
                             foldtest::square(30, 0, 10), foldtest::outline({{-6, 0}, {0, 0}, {0, 10}, {-6, 10}})});
    std::vector<zfoldface*> f;
    for (zfoldface* x = d->facelist; x != nullptr; x = x->next) f.push_back(x);
    // The areas are 100, ten times second, 100 and 60. With 6 both groups come to 160 and the one
    // with the first face wins; with 7 it is 170 against 160. The second face ends at x = 26 or
    // 27, short of this fold at 30, so the pair counts as joined through the fold's two face
    // pointers and not by touching.
    fold(d, f[2], f[1], 30, 0, 30, 10, kPi);
    fold(d, f[3], f[0], 0, 0, 0, 10, kPi);
    keeplargestfacegroup(d);
    EXPECT_EQ(d->facelist, f[static_cast<size_t>(c.kept[0])]) << c.second;
    ASSERT_NE(d->facelist, nullptr);
    EXPECT_EQ(d->facelist->next, f[static_cast<size_t>(c.kept[1])]) << c.second;
    EXPECT_EQ(d->nfaces, 2);
  }
}

TEST_F(FoldCleanup, AThinStripThatJoinsTwoHalvesStays) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10),
                           foldtest::square(40, 0, 10), foldtest::square(50, 0, 10)});
  zfoldface* left = d->facelist;
  zfoldface* strip = left->next;
  zfoldface* right = strip->next;
  zfoldface* base = right->next;
  zfoldface* flap = base->next;
  fold(d, left, strip, 10, 0, 10, 10, kPi);
  fold(d, strip, right, 20, 0, 20, 10, kPi);
  fold(d, base, flap, 50, 0, 50, 10, kPi);
  // 99 is put in by hand to make a change visible. The strip has folds to two faces that nothing
  // else joins, so it is the bridge and its marker goes back to 0; the flap hangs on the base
  // alone and keeps 99.
  strip->marker = 99;
  thinfacesarebridge(d, strip);
  EXPECT_EQ(strip->marker, 0);
  flap->marker = 99;
  thinfacesarebridge(d, flap);
  EXPECT_EQ(flap->marker, 99);
}

class FoldGaps : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    section_ = newnamedtreenode("OUT");
  }
  void TearDown() override {
    ideletetree_impl(&section_);
    FoldDocTest::TearDown();
  }
  void cut(float x0, float y0, float x1, float y1) {
    zitem* l = line(x0, y0, x1, y1);
    static_cast<zitemhdr*>(l)->itemnum = static_cast<uint16_t>(next_++);
    additemnode(doc_, l, section_, nullptr);
  }
  std::vector<const zlineitem*> gaps() {
    std::vector<const zlineitem*> out;
    zitem* list = nullptr;
    gettreeitems(section_, &list);
    for (zitem* i = list; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && asline(i)->pointage == 29999) out.push_back(asline(i));
    return out;
  }
  zitemtree* section_ = nullptr;
  int next_ = 100;
};

TEST_F(FoldGaps, AFoldEndingShortOfACutGetsAGapCut) {
  struct Case {
    float shortby;
    bool gap;
  };
  for (const Case c : {Case{1.0f, true}, Case{2.5f, false}, Case{0.003f, false}}) {
    ideletetree_impl(&section_);
    section_ = newnamedtreenode("OUT");
    cut(-10, 0, 10, 0);
    zfolddesign* d = design({foldtest::square(-10, 0, 20)});
    // Only the start lies near the cut, at shortby above y = 0; the other end at y = 10 is inside
    // the face with no cut around. With a fixing gap of 2, 1.0 is closed, 2.5 is too far and 0.003
    // too small to get a line.
    fold(d, d->facelist, nullptr, 0, c.shortby, 0, 10, kPi);
    closefoldgaps(doc_, section_, d, 2.0f);
    const std::vector<const zlineitem*> g = gaps();
    ASSERT_EQ(g.size(), c.gap ? 1u : 0u) << c.shortby;
    if (c.gap) {
      EXPECT_EQ(g[0]->typecode, 1);
      EXPECT_NEAR(g[0]->geom.length, c.shortby, 1e-4f);
      EXPECT_FLOAT_EQ(g[0]->geom.endy, 0.0f);
    }
  }
}

TEST_F(FoldGaps, TheFixingGapBoundsTheGapsClosed) {
  struct Case {
    float fixgap;
    float shortby;
    bool gap;
  };
  // A gap beyond the fixing gap stays open; a tiny fixing gap still spans
  // the first trace tolerance.
  for (const Case c : {Case{0.5f, 1.0f, false}, Case{3.0f, 2.5f, true}, Case{1.5625f, 1.8f, false},
                       Case{0.0f, 0.1f, true}}) {
    ideletetree_impl(&section_);
    section_ = newnamedtreenode("OUT");
    cut(-10, 0, 10, 0);
    zfolddesign* d = design({foldtest::square(-10, 0, 20)});
    fold(d, d->facelist, nullptr, 0, c.shortby, 0, 10, kPi);
    closefoldgaps(doc_, section_, d, c.fixgap);
    EXPECT_EQ(gaps().size(), c.gap ? 1u : 0u) << c.fixgap << " " << c.shortby;
  }
  // A one-item curve of radius above 3000 spans 3.0, above 1000 1.5.
  zfold f{};
  zlineitem* arc = newlinexy(0, 0, 100, 0);
  arc->geom.radius = 5000.0f;
  f.items = arc;
  f.foldkind = 2;
  EXPECT_FLOAT_EQ(foldgapreach(&f, 1.0f), 3.0f);
  arc->geom.radius = 2000.0f;
  EXPECT_FLOAT_EQ(foldgapreach(&f, 1.0f), 1.5f);
  // The larger of the two counts: the fixing gap of 2 beats the 1.5 that radius 2000 gives.
  EXPECT_FLOAT_EQ(foldgapreach(&f, 2.0f), 2.0f);
  f.foldkind = 0;
  EXPECT_FLOAT_EQ(foldgapreach(&f, 1.0f), 1.0f);
  idelitemlist_impl(&f.items);
}

TEST_F(FoldGaps, GapsGoToACutEndAndNotBetweenFoldsInLine) {
  cut(0.5f, 0, 10, 0);
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  fold(d, d->facelist, nullptr, 0, 0, 0, 10, kPi);
  // The fold starts at (0, 0) and the nearest point of the cut is its end at (0.5, 0), so the gap
  // line runs sideways along y = 0 instead of on in the fold's direction.
  closefoldgaps(doc_, section_, d, 2.0f);
  ASSERT_EQ(gaps().size(), 1u);
  EXPECT_FLOAT_EQ(gaps()[0]->geom.endx, 0.5f);
  // Two folds in line meet at 20,1: the cut below is no reason for a gap.
  zfolddesign* e = design({foldtest::square(0, 0, 10)});
  cut(15, 0, 25, 0);
  fold(e, e->facelist, nullptr, 20, 1, 20, 10, kPi);
  fold(e, e->facelist, nullptr, 20, -8, 20, 1, kPi);
  // The section still holds the first half's cut and gap line, so the count is compared with the
  // one before and not with zero. The meeting point is 1 above the new cut, well within the 2
  // allowed.
  const size_t before = gaps().size();
  closefoldgaps(doc_, section_, e, 2.0f);
  EXPECT_EQ(gaps().size(), before);
}

}  // namespace
