// Chains taking the fold items they run along, and the loop cutting.
#include "core/fold/foldalong.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

zitem* path(std::initializer_list<zcoord_tag> pts, int16_t code = 1) {
  std::vector<zcoord_tag> p(pts);
  zitem* head = nullptr;
  for (size_t k = 0; k + 1 < p.size(); ++k) {
    zlineitem* l = newlinexy(p[k].x, p[k].y, p[k + 1].x, p[k + 1].y);
    l->typecode = code;
    iappitemlist_impl(l, &head);
  }
  return head;
}

class FoldAlong : public FoldDocTest {};

TEST_F(FoldAlong, StretchAlongAFoldItemBecomesItsCopy) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfold* f = fold(d, d->facelist, nullptr, 0, 0, 10, 0, 3.14f);
  f->items = path({{0, 0}, {10, 0}}, 2);
  zitem* chain = path({{0, 0}, {4, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  cutoutlinealongfolds(d, false, &chain);
  ASSERT_EQ(countlist(chain), 4);
  int creased = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (asline(i)->typecode == 2) {
      ++creased;
      EXPECT_NEAR(itemlength(i), 10.0f, 1e-4f);
    }
  EXPECT_EQ(creased, 1);
  EXPECT_NEAR(listlength(chain), 40.0f, 1e-3f);
  idelitemlist_impl(&chain);
}

// The chain's box is its full extent: an arc bulging past its ends and
// middle still meets the fold lying on its bulge.
TEST_F(FoldAlong, AFoldOnTheBulgeOfAnArcIsTaken) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfold* f = fold(d, d->facelist, nullptr, 9.848078f, -1.736482f, 9.848078f, 1.736482f, 3.14f);
  zlineitem* crease = newchordarc(9.848078f, -1.736482f, 9.848078f, 1.736482f, 10.0f);
  crease->typecode = 2;
  f->items = crease;
  zlineitem* first = newchordarc(-5.0f, 8.660254f, 0.0f, -10.0f, 10.0f);
  zlineitem* second = newchordarc(0.0f, -10.0f, 5.0f, 8.660254f, 10.0f);
  first->typecode = second->typecode = 1;
  zitem* chain = first;
  first->next = second;
  const float before = listlength(chain);
  cutoutlinealongfolds(d, false, &chain);
  int creased = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (asline(i)->typecode == 2) ++creased;
  EXPECT_EQ(creased, 1);
  EXPECT_NEAR(listlength(chain), before, 1e-2f);
  idelitemlist_impl(&chain);
}

TEST_F(FoldAlong, LoopsCutOffByAreaAndTurn) {
  // A spur retracing itself has no area: deleted.
  zitem* spur = path({{0, 0}, {5, 0}, {5, 3}, {5, 0}, {10, 0}});
  EXPECT_EQ(cutoffloops(spur, true, true), nullptr);
  EXPECT_EQ(countlist(spur), 2);
  idelitemlist_impl(&spur);
  // A square loop at x 5, left going on straight: a record.
  zitem* loop = path({{0, 0}, {5, 0}, {6, 0}, {6, 1}, {5, 1}, {5, 0}, {10, 0}});
  zholesec* got = cutoffloops(loop, true, true);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(countlist(got->items), 4);
  EXPECT_EQ(countlist(loop), 2);
  // Put back after the item ending at its start.
  reinsertloops(got, false, loop);
  EXPECT_EQ(got->items, nullptr);
  EXPECT_EQ(countlist(loop), 6);
  dropemptyloops(&got);
  EXPECT_EQ(got, nullptr);
  idelitemlist_impl(&loop);
  // The same loop left at a turn of 25 degrees stays.
  const float a = 25.0f * 3.14159265f / 180.0f;
  zitem* turn = path({{0, 0}, {5, 0}, {6, 0}, {6, 1}, {5, 1}, {5, 0}, {5 + 5 * std::cos(a), 5 * std::sin(a)}});
  EXPECT_EQ(cutoffloops(turn, true, true), nullptr);
  EXPECT_EQ(countlist(turn), 6);
  idelitemlist_impl(&turn);
  // A loop whose start no item end comes near stays in its record.
  zitem* far = path({{0, 0}, {1, 0}});
  zholesec* rec = allocholesec();
  rec->items = path({{5, 5}, {6, 5}, {6, 6}, {5, 5}});
  reinsertloops(rec, true, far);
  EXPECT_NE(rec->items, nullptr);
  EXPECT_EQ(countlist(far), 1);
  idelitemlist_impl(&rec->items);
  freeloop(&rec);
  idelitemlist_impl(&far);
}

TEST_F(FoldAlong, ItemsSplitWhereTheyCrossTheChain) {
  zitem* chain = path({{0, 0}, {10, 0}});
  zitem* across = path({{5, -2}, {5, 2}});
  zitem* touching = path({{3, 0}, {3, 2}});
  EXPECT_TRUE(splitatcrossing(chain, across));
  EXPECT_EQ(countlist(across), 2);
  EXPECT_NEAR(itemlength(across), 2.0f, 1e-4f);
  EXPECT_FALSE(splitatcrossing(chain, touching));
  for (zitem* l : {chain, across, touching}) idelitemlist_impl(&l);
}

}  // namespace
