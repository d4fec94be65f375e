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
