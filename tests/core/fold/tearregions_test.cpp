// Small steps of cutting faces into regions along tear lines.
#include "core/fold/tearregions.h"

#include <gtest/gtest.h>

#include "core/fold/extralines.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

zitem* seg(float x1, float y1, float x2, float y2, int16_t code = 1) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->typecode = code;
  return l;
}

zitemgroup* group(zitem* items) {
  zitemgroup* g = allocitemgroup();
  g->items = items;
  g->next = nullptr;
  setgroupextent(g);
  return g;
}

class TearRegions : public FoldDocTest {};

TEST_F(TearRegions, ChainsOnCurvedFoldsGo) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(0, 20, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 3.14f);
  f->mid[0] = 10;
  f->mid[1] = 5;
  f->foldkind = 2;
  // Near the fold's middle; inside one of its faces; in a face of its own.
  zitemgroup* chains = group(seg(10.2f, 0, 10.2f, 10));
  chains->next = group(seg(12, 1, 12, 3));
  chains->next->next = group(seg(2, 22, 8, 22));
  droptearsatfolds(d, &chains);
  ASSERT_EQ(countitemgroups(chains), 1);
  EXPECT_FLOAT_EQ(asline(chains->items)->geom.starty, 22.0f);
  freeitemgroups(chains);
}

TEST_F(TearRegions, InsideItemsOnExtrasAndShortAlongTears) {
  zitemgroup* g = group(seg(0, 0, 10, 0, 2));
  zitem* list = nullptr;
  iappitemlist_impl(seg(2, 0.008f, 4, 0.008f), &list);  // on the group, in its extent
  iappitemlist_impl(seg(2, 0.5f, 4, 0.5f), &list);    // beside it
  iappitemlist_impl(seg(12, 0.03f, 14, 0.03f), &list);  // past its extent
  dropitemsonextras(g, &list);
  ASSERT_EQ(countlist(list), 2);
  EXPECT_FLOAT_EQ(asline(list)->geom.starty, 0.5f);
  ashdr(g->items)->typecode = 0;  // a group without a rule type takes nothing
  zitem* on = seg(2, 0, 4, 0);
  dropitemsonextras(g, &on);
  EXPECT_NE(on, nullptr);
  idelitemlist_impl(&on);
  idelitemlist_impl(&list);
  freeitemgroups(g);

  zitem* tear = seg(0, 0, 10, 0);
  zitem* items = nullptr;
  iappitemlist_impl(seg(1, 0, 1.05f, 0), &items);  // short, on the tear: goes
  iappitemlist_impl(seg(2, 0, 2.2f, 0), &items);   // too long
  iappitemlist_impl(seg(3, 0, 3, 0.05f), &items);  // off the tear at its end
  dropshortalong(tear, &items, 0.1f);
  EXPECT_EQ(countlist(items), 2);
  idelitemlist_impl(&items);
  idelitemlist_impl(&tear);
}

TEST_F(TearRegions, ChainsAgainstAReference) {
  zitem* reference = seg(0, 0, 10, 0);
  zitem* away = seg(0, 1, 10, 1);
  zitem* touching = nullptr;  // on the reference at a quarter only
  iappitemlist_impl(seg(0, 0, 5, 0), &touching);
  iappitemlist_impl(seg(5, 0, 5, 5), &touching);
  EXPECT_TRUE(awayfrom(reference, away));
  EXPECT_FALSE(awayfrom(reference, touching));
  EXPECT_FALSE(mostlyalong(touching, reference, 0.05f));  // half of it
  zitem* mostly = nullptr;
  iappitemlist_impl(seg(0, 0, 9, 0), &mostly);
  iappitemlist_impl(seg(9, 0, 9, 1), &mostly);
  EXPECT_TRUE(mostlyalong(mostly, reference, 0.05f));
  setextraclass(mostly, 6);
  deleteitemsofclass(6, &mostly);
  EXPECT_EQ(countlist(mostly), 1);
  for (zitem* l : {reference, away, touching, mostly}) idelitemlist_impl(&l);
}

// Outline cuts that nothing inside the face lies on come back as copies;
// covered ones, and those of other rule types, do not.
TEST_F(TearRegions, UncoveredCutsOfTheOutline) {
  zitem* outline = foldtest::square(0, 0, 10);
  asline(outline->next->next)->typecode = 2;  // the top: a crease
  zitem* inside = seg(10, 0, 10, 10);          // on the right side
  zitem* holes = nullptr;
  zitem* u = uncoveredcuts(doc_, outline, nullptr, inside, holes);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(countlist(u), 2);  // the bottom and the left
  for (const zitem* i = u; i != nullptr; i = i->next) EXPECT_EQ(asline(i)->typecode, 1);
  EXPECT_EQ(uncoveredcuts(doc_, outline, outline, nullptr, nullptr), nullptr);
  EXPECT_EQ(uncoveredcuts(doc_, outline, nullptr, nullptr, nullptr), nullptr);
  idelitemlist_impl(&u);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&inside);
}

// Items lying on the reference are trimmed away; the short stub left along
// it goes too, what runs off it stays.
TEST_F(TearRegions, ShortOverlapsWithTheTearGo) {
  zitem* tear = seg(0, 0, 100, 0);
  zitem* list = seg(10, 0, 10.05f, 0);
  list->next = seg(20, 0, 20, 30);
  dropshortoverlaps(tear, &list, 0.04f, 0.1f);
  ASSERT_EQ(countlist(list), 1);
  EXPECT_NEAR(listlength(list), 30.0f, 1e-3f);
  idelitemlist_impl(&list);
  idelitemlist_impl(&tear);
}

// A walk that comes back over its first item loses both ends of the
// retrace and closes again.
TEST_F(TearRegions, FollowedPathsLoseTheirRetraces) {
  zitem* p = seg(0, 0, 10, 0);
  p->next = seg(10, 0, 10, 10);
  p->next->next = seg(10, 10, 0, 10);
  p->next->next->next = seg(0, 10, 0, 0);
  cleanfollowedpath(&p);
  EXPECT_NEAR(calcchainarea(p), 100.0f, 1e-3f);
  idelitemlist_impl(&p);
  zitem* spur = seg(0, 0, 5, 0);
  spur->next = seg(5, 0, 0, 0);
  cleanfollowedpath(&spur);
  EXPECT_NEAR(listlength(spur), 0.0f, 1e-3f);
  idelitemlist_impl(&spur);
  zitem* none = nullptr;
  cleanfollowedpath(&none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
