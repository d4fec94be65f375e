// Tear-fold bridges on fold lines and the tidying of edge chains.
#include "core/fold/tearfbridges.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/fold/extralines.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

zitem* seg(float x1, float y1, float x2, float y2, int16_t code = 1) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->typecode = code;
  return l;
}

// A chain through the points, each item of the code given in turn.
zitem* path(std::initializer_list<zcoord_tag> pts, std::initializer_list<int16_t> codes) {
  // The codes run parallel to the segments, so n points need at least n - 1 codes; c[k] is read
  // unchecked. Writing the test as k + 1 < size keeps an empty or single-point list from entering
  // the loop, where size - 1 would wrap round for an empty one.
  std::vector<zcoord_tag> p(pts);
  std::vector<int16_t> c(codes);
  zitem* head = nullptr;
  for (size_t k = 0; k + 1 < p.size(); ++k) iappitemlist_impl(seg(p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, c[k]), &head);
  return head;
}

std::vector<float> lengths(const zitem* l) {
  std::vector<float> out;
  for (; l != nullptr; l = l->next) out.push_back(itemlength(l));
  return out;
}

std::vector<int> codes(const zitem* l) {
  std::vector<int> out;
  for (; l != nullptr; l = l->next) out.push_back(ashdr(const_cast<zitem*>(l))->typecode);
  return out;
}

class TearfBridges : public FoldDocTest {
 protected:
  // A 20 x 20 face with one extra group: a line across its middle at y = 10, of rule 4 and extra
  // class 4. Items are on or off the tear fold by whether they lie along that line.
  zfolddesign* withtearf() {
    zfolddesign* d = design({foldtest::square(0, 0, 20)});
    zitemgroup* g = allocitemgroup();
    g->items = seg(0, 10, 20, 10, 4);
    setextraclass(g->items, 4);
    g->next = nullptr;
    d->extragroups = g;
    return d;
  }
};

TEST_F(TearfBridges, LongItemsOnTearFoldLinesGetABridge) {
  zfolddesign* d = withtearf();
  // Each item fails or meets one condition: five lies on the line but is only 5 long, six is on it
  // and 6 long, away is 6 long but sits at y = 15.
  zitem* five = seg(0, 10, 5, 10, 4);
  zitem* six = seg(10, 10, 16, 10, 9);
  zitem* away = seg(0, 15, 6, 15, 4);
  inserttearfbridges(d, five);
  inserttearfbridges(d, six);
  inserttearfbridges(d, away);
  EXPECT_EQ(lengths(five).size(), 1u);
  EXPECT_EQ(lengths(away).size(), 1u);
  const std::vector<float> l = lengths(six);
  ASSERT_EQ(l.size(), 3u);
  // The 0.5 bridge is centred, leaving (6 - 0.5) / 2 = 2.75 on either side.
  EXPECT_NEAR(l[0], 2.75f, 1e-4f);
  EXPECT_NEAR(l[1], 0.5f, 1e-4f);
  EXPECT_NEAR(l[2], 2.75f, 1e-4f);
  // Only the middle part takes code 105; the outer parts keep the item's own code 9.
  EXPECT_EQ(codes(six), (std::vector<int>{9, 105, 9}));
  EXPECT_TRUE(allontearfgroups(d, five));
  EXPECT_FALSE(allontearfgroups(d, away));
  // An empty list does not count as lying on the groups.
  EXPECT_FALSE(allontearfgroups(d, nullptr));
  // The loop variable is a copy of each head, so five, six and away still hold their old addresses
  // afterwards and must not be used again.
  for (zitem* i : {five, six, away}) idelitemlist_impl(&i);
}

TEST_F(TearfBridges, NotchesBesideBridgesGoFromLongChainsOnly) {
  // A notch (down, across, up) right after a bridge, in chains of six and
  // of seven items.
  zitem* six = path({{0, 0}, {2, 0}, {2, -1}, {3, -1}, {3, 0}, {5, 0}, {7, 0}}, {105, 1, 1, 1, 1, 1});
  EXPECT_FALSE(tidyedgechain(&six));
  EXPECT_EQ(lengths(six).size(), 6u);
  zitem* seven = path({{-2, 0}, {0, 0}, {2, 0}, {2, -1}, {2.5f, -1}, {2, 0}, {5, 0}, {7, 0}}, {1, 1, 105, 1, 1, 1, 1});
  // Items 3..5 come back to item 3's start beside the bridge item 3.
  EXPECT_TRUE(tidyedgechain(&seven));
  // Seven items less the three of the notch leave four. The item before the notch ends at (2, 0),
  // where the one after it starts, so the chain stays closed up.
  EXPECT_EQ(lengths(seven).size(), 4u);
  EXPECT_FALSE(chainhasgaps(seven));
  idelitemlist_impl(&six);
  idelitemlist_impl(&seven);
}

TEST_F(TearfBridges, BridgePairsBecomeCutsInLongerChains) {
  // Both chains open with two adjoining 105 items and differ in length: three items keep their
  // codes, while with a fourth item both bridges turn into code 1.
  zitem* three = path({{0, 0}, {1, 0}, {2, 0}, {3, 1}}, {105, 105, 1});
  zitem* four = path({{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 3}}, {105, 105, 1, 1});
  tidyedgechain(&three);
  tidyedgechain(&four);
  EXPECT_EQ(codes(three), (std::vector<int>{105, 105, 1}));
  EXPECT_EQ(codes(four), (std::vector<int>{1, 1, 1, 1}));
  // An item doubling back over a longer one merges into it.
  zitem* spur = path({{0, 0}, {4, 0}, {3, 0}}, {1, 1});
  tidyedgechain(&spur);
  EXPECT_EQ(lengths(spur).size(), 1u);
  for (zitem* i : {three, four, spur}) idelitemlist_impl(&i);
  zitem* gap = path({{0, 0}, {1, 0}}, {1});
  // The second item starts at x = 1.02 where the first ends at 1, so a break of 0.02 already
  // counts as a gap.
  iappitemlist_impl(seg(1.02f, 0, 2, 0), &gap);
  EXPECT_TRUE(chainhasgaps(gap));
  idelitemlist_impl(&gap);
}

TEST_F(TearfBridges, OutlineSliversAtCutStretchesGo) {
  // The two lengths bracket the limit: at 0.04 the sliver goes and six outline items become five,
  // at 0.045 all six stay. Either way the outline must still join up.
  for (float sliver : {0.04f, 0.045f}) {
    // The bottom side has a sliver from x 5 round the point where the fold
    // line turns to rule 103.
    zitem* outline = path({{0, 0}, {5, 0}, {5 + sliver, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {1, 1, 1, 1, 1, 1});
    zfolddesign* d = design({outline, foldtest::square(0, -10, 10)});
    zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 10, 0, 3.14f);
    // The fold's code changes from 2 to 103 at the middle of the sliver, for example at x = 5.02
    // when the sliver runs from 5 to 5.04.
    f->items = path({{0, 0}, {5 + sliver * 0.5f, 0}, {10, 0}}, {2, 103});
    snapfacetocutsegs(d, d->facelist);
    EXPECT_EQ(countlist(d->facelist->outlineitems), sliver < 0.045f ? 5 : 6) << sliver;
    EXPECT_FALSE(chainhasgaps(d->facelist->outlineitems));
  }
}

// All three folds share the same faces and geometry, so only the codes of their two items can
// decide the mark.
TEST_F(TearfBridges, FoldsOfTwoRuleTypesMarkedMixed) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfold* plain = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 3.14f);
  zfold* mixed = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 3.14f);
  zfold* blank = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 3.14f);
  plain->items = path({{10, 0}, {10, 5}, {10, 10}}, {2, 2});
  mixed->items = path({{10, 0}, {10, 5}, {10, 10}}, {2, 103});
  // Code 0 beside 103 differs too, yet it does not make the fold mixed, unlike 2 beside 103.
  blank->items = path({{10, 0}, {10, 5}, {10, 10}}, {0, 103});
  markmixedfolds(d);
  EXPECT_EQ(plain->mixed, 0);
  EXPECT_EQ(mixed->mixed, 1);
  EXPECT_EQ(blank->mixed, 0);
}

}  // namespace
