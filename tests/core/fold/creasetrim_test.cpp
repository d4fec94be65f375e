// Creases shortened at junctions and at the face outline.
#include "core/fold/creasetrim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/geom/itemends.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

// Builds a group holding one straight line from (x0, y0) to (x1, y1). The group is refreshed last,
// once its item is in place.
zitemgroup* crease(float x0, float y0, float x1, float y1, int16_t code = 2) {
  zitemgroup* g = allocitemgroup();
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  g->items = l;
  refreshgroup(g);
  return g;
}

// Tests collect their creases in groups_, which TearDown frees. A test that frees the list midway
// must therefore set groups_ to null before it adds more or ends.
class CreaseTrim : public FoldDocTest {
 protected:
  zfolddesign* board(float caliper) {
    zfolddesign* d = design({});
    d->reals3[1] = caliper;
    return d;
  }
  void TearDown() override {
    freeitemgroups(groups_);
    FoldDocTest::TearDown();
  }
  void add(zitemgroup* g) { appenditemgroup(g, &groups_); }
  zitemgroup* groups_ = nullptr;
};

TEST_F(CreaseTrim, Widths) {
  struct Case {
    float caliper;
    int rule;
    float width;
  };
  // Rules 2 and 8 at caliper 0.5 give 1.5 x 0.5 = 0.75. At 0.2 that product is only 0.3, and 0.388
  // is expected instead. At 4.0 the rule still decides the width, while at 7.0 both rules tried
  // give 0.1.
  for (Case c : {Case{0.5f, 1, 0.445f}, Case{0.5f, 2, 0.75f}, Case{0.5f, 8, 0.75f}, Case{0.2f, 2, 0.388f},
                 Case{4.0f, 107, 0.5f}, Case{4.0f, 1, 0.8f}, Case{7.0f, 2, 0.1f}, Case{7.0f, 107, 0.1f}}) {
    EXPECT_NEAR(creasewidth(board(c.caliper), c.rule), c.width, 1e-5f) << c.caliper << " " << c.rule;
  }
}

TEST_F(CreaseTrim, ThirdCreaseAtTShortened) {
  zfolddesign* d = board(0.5f);
  add(crease(0, 0, 10, 0));
  add(crease(10, 0, 20, 0));
  add(crease(10, 0, 10, 10, 1));
  trimcreasejunctions(d, &groups_);
  // Perpendicular to both: T = s + 0.01 with s = 0.445 * 1.04.
  const float t = 0.445f * 1.04f + 0.01f;
  ASSERT_EQ(countitemgroups(groups_), 2);
  bool found = false;
  // The groups are told apart by their ends, so the test doesn't depend on their order after the
  // join.
  for (zitemgroup* g = groups_; g != nullptr; g = g->next) {
    zcoord_tag s{}, e{};
    groupends(g, &s, &e);
    if (std::fabs(s.x - 10) < 1e-4f && e.y > 9) {
      EXPECT_NEAR(s.y, t, 1e-4f);
      found = true;
    } else {
      EXPECT_NEAR(listlength(g->items), 20.0f, 1e-4f);  // the through pair, joined
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(CreaseTrim, ShortCreaseAtJunctionGoneTwoEndsUntouched) {
  zfolddesign* d = board(0.5f);
  add(crease(0, 0, 10, 0));
  add(crease(10, 0, 20, 0));
  // T is 0.4728 here, so the limit is about 0.62 and a crease 0.5 long is removed whole instead of
  // shortened.
  add(crease(10, 0, 10, 0.5f, 1));  // under 1.1 T + 0.1
  trimcreasejunctions(d, &groups_);
  ASSERT_EQ(countitemgroups(groups_), 1);
  EXPECT_NEAR(listlength(groups_->items), 20.0f, 1e-4f);
  freeitemgroups(groups_);
  groups_ = nullptr;
  // Only two ends meet at (10, 0) and they form a right angle, so the creases are neither joined
  // nor shortened.
  add(crease(0, 0, 10, 0));
  add(crease(10, 0, 10, 10));
  trimcreasejunctions(d, &groups_);
  EXPECT_EQ(countitemgroups(groups_), 2);
  EXPECT_NEAR(listlength(groups_->next->items), 10.0f, 1e-4f);
}

TEST_F(CreaseTrim, CutToOutlineClippedOnlyWhenCounterClockwise) {
  zfolddesign* d = board(0.5f);
  zitem* ccw = foldtest::square(0, 0, 10);
  zitem* cw = foldtest::outline({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  add(crease(-5, 5, 15, 5, 1));
  // The crease overhangs the square by 5 on both sides. Clipping must leave both ends strictly
  // inside it, less than 1 from the edge.
  trimcreasegroups(d, ccw, true, &groups_);
  ASSERT_EQ(countitemgroups(groups_), 1);
  zcoord_tag s{}, e{};
  groupends(groups_, &s, &e);
  EXPECT_GT(s.x, 0.0f);
  EXPECT_LT(s.x, 1.0f);
  EXPECT_LT(e.x, 10.0f);
  EXPECT_GT(e.x, 9.0f);
  freeitemgroups(groups_);
  groups_ = nullptr;
  add(crease(2, 5, 8, 5, 1));  // its band never meets the outline
  EXPECT_FALSE(trimcreasetooutline(d, ccw, groups_));
  EXPECT_NEAR(listlength(groups_->items), 6.0f, 1e-4f);
  freeitemgroups(groups_);
  groups_ = nullptr;
  add(crease(-5, 5, 15, 5, 1));
  trimcreasegroups(d, cw, true, &groups_);
  ASSERT_EQ(countitemgroups(groups_), 1);
  // Not clipped: trimmed at the crossing nearest each side of the middle.
  groupends(groups_, &s, &e);
  // These bounds lie 0.6 outside the square: the overhang of 5 must go, but the ends needn't come
  // inside as they do for the counter-clockwise outline.
  EXPECT_GT(s.x, -0.6f);
  EXPECT_LT(e.x, 10.6f);
  // The outlines belong to no group or design, so the test frees them itself.
  idelitemlist_impl(&ccw);
  idelitemlist_impl(&cw);
}

}  // namespace
