// Congruent waste areas of a layout: the holes of two one-ups of one design.
#include <gtest/gtest.h>

#include "../../core/mfg/wastefixture.h"
#include "core/geom/transform.h"
#include "core/mfg/rubbercontext.h"
#include "mfg/rubber/rubber.h"

namespace {

using RubberAreas = WasteLayout;

TEST_F(RubberAreas, HolesOfLikeOneUpsAreCongruent) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  oneup("BOX", 40, 20);
  zrubbercontext layout;
  initrubbercontext(&doc, nullptr, 0, &layout);
  const zpathlist* hole = nullptr;
  for (const zpathlist* r = layout.wasteregions; r != nullptr; r = r->next)
    if (r->extent.xmin > 12.9f && r->extent.xmax < 17.1f && r->extent.ymin > 22.9f) hole = r;
  ASSERT_NE(hole, nullptr);
  struct Case {
    int mode, places;
  };
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{3, 2}}) {
    zitemgroup* places = findCongruentAreas(&doc, c.mode, hole, &layout, nullptr);
    ASSERT_EQ(countitemgroups(places), c.places) << c.mode;
    EXPECT_EQ(places->user, hole);
    EXPECT_TRUE(sametransform(&places->transform, &identitytrans));
    if (c.places == 2) {
      EXPECT_NEAR(places->next->transform.tx, 30, 1e-3f);
      EXPECT_NEAR(places->next->extent.xmin, 43, 1e-3f);
    }
    freeitemgroups(places);
  }
  // A given extent is carried to each place.
  const zsize_tag box{12, 18, 22, 28};
  zitemgroup* places = findCongruentAreas(&doc, 1, hole, &layout, &box);
  ASSERT_EQ(countitemgroups(places), 2);
  EXPECT_NEAR(places->next->extent.xmin, 42, 1e-3f);
  freeitemgroups(places);
  freerubbercontext(&layout);
}

}  // namespace

namespace {

// A click inside a one-up works on the die loop round it, carried onto
// every one-up of the same design that the mode accepts.
TEST_F(RubberAreas, ClickInAOneUpReachesItsLikeOneUpsByMode) {
  sheet(0, 0, 120, 80);
  oneup("BOX", 10, 20);
  oneup("BOX", 40, 20);
  zitemtree* mirrored = oneup("BOX", 80, 20);
  mirrored->header->placement->transform.m11 = -1;
  zrubbercontext layout;
  initrubbercontext(&doc, nullptr, 0, &layout);
  struct Case {
    int mode, places;
  };
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{3, 3}}) {
    zitemgroup* hit = nullptr;
    zitemgroup* places = getAreaPlacements(&doc, c.mode, &layout, zcoord_tag{11, 21}, &hit);
    ASSERT_EQ(countitemgroups(places), c.places) << c.mode;
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(sametransform(&hit->transform, &identitytrans));
    EXPECT_NE(hit->user, nullptr);
    for (const zitemgroup* g = places; g != nullptr; g = g->next) {
      ASSERT_NE(g->items, nullptr);
      // Each place holds the carried die loop.
      EXPECT_NEAR(g->extent.xmax - g->extent.xmin, 10, 0.01f) << c.mode;
      if (g != hit && g->transform.m11 > 0) { EXPECT_NEAR(g->transform.tx, 30, 1e-3f); }
    }
    freeitemgroups(places);
  }
  freerubbercontext(&layout);
}

}  // namespace

namespace {

// An outline drawn in the hole of one one-up is carried onto the hole of
// the other; with kind 0 only where the rubber in the hole is alike too.
TEST_F(RubberAreas, OutlinePlacesFollowTheHoleAndItsRubber) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  oneup("BOX", 40, 20);
  auto square = [&](float x, float y, float size) {
    zitem* list = nullptr;
    const float c[5][2] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
    for (int k = 0; k < 4; ++k) appenditem(&list, line(100 + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 220));
    return list;
  };
  zitem* outline = square(13.5f, 23.5f, 1);
  zitemgroup* places = findCongruentPlacements(&doc, 1, 1, 3.0f, outline);
  ASSERT_EQ(countitemgroups(places), 2);
  EXPECT_NEAR(places->next->transform.tx - places->transform.tx, 30, 1e-3f);
  EXPECT_NEAR(places->next->transform.ty, 0, 1e-3f);
  freeitemgroups(places);
  // Rubber in the first hole only: kind 0 finds no other place.
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 200), "RT1", 100);
  zitemtree* e = addsection(rt, "R1", 10, 1000);
  for (zitem* it = square(13.2f, 23.2f, 1.6f); it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    additemnode(&doc, it, e, nullptr);
    it = next;
  }
  places = findCongruentPlacements(&doc, 1, 0, 3.0f, outline);
  ASSERT_EQ(countitemgroups(places), 1);
  EXPECT_TRUE(sametransform(&places->transform, &identitytrans));
  freeitemgroups(places);
  zitemtree* f = addsection(rt, "R2", 20, 1000);
  for (zitem* it = square(43.2f, 23.2f, 1.6f); it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    additemnode(&doc, it, f, nullptr);
    it = next;
  }
  places = findCongruentPlacements(&doc, 1, 0, 3.0f, outline);
  ASSERT_EQ(countitemgroups(places), 2);
  EXPECT_EQ(places->next->uservals[0], 20);
  freeitemgroups(places);
  idelitemlist_impl(&outline);
}

}  // namespace
