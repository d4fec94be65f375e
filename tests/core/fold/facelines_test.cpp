// Lines drawn inside the faces of a converted design: closed cut chains
// become holes, the rest stay on the face as straight lines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/facelines.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

zitem* ruled(zlineitem* l, int16_t code) {
  l->typecode = code;
  return l;
}

zitem* line(float x0, float y0, float x1, float y1, int16_t code) { return ruled(newlinexy(x0, y0, x1, y1), code); }

// A circle of radius 10 about (50, 50) drawn as two half circles.
zitem* halves(int16_t first, int16_t second) {
  zitem* a = ruled(makesemicircle({40, 50}, {60, 50}), first);
  a->next = ruled(makesemicircle({60, 50}, {40, 50}), second);
  return a;
}

int countrule(const zitem* list, int16_t code) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && static_cast<const zitemhdr*>(i)->typecode == code) ++n;
  return n;
}

zitemgroup* group(zitem* items) {
  zitemgroup* g = allocitemgroup();
  g->items = items;
  g->next = nullptr;
  return g;
}

class FaceLines : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({foldtest::square(0, 0, 100)});
    f_ = d_->facelist;
    f_->multiloop = 1;
  }
  zfolddesign* d_ = nullptr;
  zfoldface* f_ = nullptr;
};

TEST_F(FaceLines, ACutCircleBecomesAHoleAndACreaseStaysAStraightLine) {
  f_->insidelines = halves(1, 1);
  zlineitem* crease = newchordarc(20, 20, 80, 20, 40);
  crease->typecode = 2;
  iappitemlist_impl(crease, &f_->insidelines);
  mergefacelines(doc_, d_, f_);
  EXPECT_EQ(f_->multiloop, 2);
  // The square with the circle in it: its area less the hole's.
  EXPECT_NEAR(calcchainarea(f_->outlineitems), 10000.0f - 3.14159265f * 100.0f, 1.0f);
  EXPECT_NEAR(listlength(f_->outlineitems), 400.0f + 2.0f * 3.14159265f * 10.0f, 0.05f);
  // Only the crease is left, made of straight pieces along its arc.
  ASSERT_NE(f_->insidelines, nullptr);
  EXPECT_EQ(countrule(f_->insidelines, 1), 0);
  EXPECT_GT(countlist(f_->insidelines), 1);
  for (const zitem* i = f_->insidelines; i != nullptr; i = i->next) {
    EXPECT_EQ(static_cast<const zitemhdr*>(i)->typecode, 2);
    EXPECT_FALSE(asline(i)->geom.radius > 0.0f);
  }
}

TEST_F(FaceLines, APartCutKeepsItsRuleInTheHoleItClosesWithACut) {
  f_->insidelines = halves(1, 261);
  mergefacelines(doc_, d_, f_);
  EXPECT_EQ(f_->insidelines, nullptr);
  // The square's four sides and the circle's parts, the part cut's still 261.
  EXPECT_GT(countrule(f_->outlineitems, 261), 0);
  EXPECT_GT(countrule(f_->outlineitems, 1), 4);
  EXPECT_NEAR(calcchainarea(f_->outlineitems), 10000.0f - 3.14159265f * 100.0f, 1.0f);
}

TEST_F(FaceLines, ALoopOutsideTheFaceIsDropped) {
  f_->insidelines = foldtest::square(200, 200, 10);
  mergefacelines(doc_, d_, f_);
  EXPECT_NEAR(calcchainarea(f_->outlineitems), 10000.0f, 0.01f);
  EXPECT_NEAR(listlength(f_->outlineitems), 400.0f, 0.01f);
  EXPECT_EQ(f_->insidelines, nullptr);
}

TEST_F(FaceLines, LinesAlongTheOutlineGoOthersStay) {
  // Caliper 0: lines whose middle lies within 0.1 of the outline and run
  // along it go; one further in, or across the edge, stays.
  f_->insidelines = line(10, 0.05f, 40, 0.05f, 2);
  iappitemlist_impl(line(10, 0.5f, 40, 0.5f, 2), &f_->insidelines);
  iappitemlist_impl(line(50, -0.05f, 50, 0.05f, 2), &f_->insidelines);
  mergefacelines(doc_, d_, f_);
  ASSERT_EQ(countlist(f_->insidelines), 2);
  EXPECT_FLOAT_EQ(asline(f_->insidelines)->geom.starty, 0.5f);
  EXPECT_FLOAT_EQ(asline(f_->insidelines->next)->geom.startx, 50.0f);
  EXPECT_EQ(f_->multiloop, 1);
}

TEST_F(FaceLines, RepeatedLinesAreKeptOnce) {
  f_->insidelines = line(10, 50, 90, 50, 2);
  iappitemlist_impl(line(10, 50, 90, 50, 2), &f_->insidelines);
  mergefacelines(doc_, d_, f_);
  EXPECT_EQ(countlist(f_->insidelines), 1);
}

TEST(FaceLineChains, OpenEndsJoinOnlyWhereOneOtherEndIsNear) {
  struct Case {
    const char* what;
    bool third;      // a third chain starting at the joining end
    bool reversed;   // the second chain drawn the other way
    int groups;
  };
  const Case cases[] = {
      {"joined", false, false, 1},
      {"joined turned round", false, true, 1},
      {"three ends meet", true, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zitemgroup* open = group(line(0, 0, 10, 0, 1));
    appenditemgroup(group(c.reversed ? line(20, 0, 10.02f, 0, 1) : line(10.02f, 0, 20, 0, 1)), &open);
    if (c.third) appenditemgroup(group(line(10.01f, 0.01f, 10.01f, 10, 1)), &open);
    zitemgroup* closed = nullptr;
    joinopenchains(&open, &closed);
    EXPECT_EQ(closed, nullptr);
    EXPECT_EQ(countitemgroups(open), c.groups);
    if (c.groups == 1) {
      zcoord_tag e{};
      itemendpt(open->items->next, &e);
      EXPECT_FLOAT_EQ(e.x, 20.0f);
    }
    freeitemgroups(open);
  }
}

TEST(FaceLineChains, AChainClosingWithinTheJoinDistanceIsClosedExactly) {
  // Three sides of a square and a fourth stopping 0.02 short of the start.
  zitem* u = line(0, 0, 10, 0, 1);
  u->next = line(10, 0, 10, 10, 1);
  u->next->next = line(10, 10, 0, 10, 1);
  zitemgroup* open = group(u);
  appenditemgroup(group(line(0, 10, 0, 0.02f, 1)), &open);
  // A short stray goes.
  appenditemgroup(group(line(50, 50, 50.01f, 50, 1)), &open);
  zitemgroup* closed = takeclosedchains(&open);
  EXPECT_EQ(closed, nullptr);
  joinopenchains(&open, &closed);
  EXPECT_EQ(open, nullptr);
  ASSERT_EQ(countitemgroups(closed), 1);
  zcoord_tag s{}, e{};
  itemstartpt(closed->items, &s);
  zitem* last = nullptr;
  lastitem(closed->items, &last);
  itemendpt(last, &e);
  EXPECT_EQ(s.x, e.x);
  EXPECT_EQ(s.y, e.y);
  freeitemgroups(closed);
}

// A face drawn over with very many lines loses the chains lying on its
// outline; its other lines stay. Fewer lines are left as drawn.
TEST_F(FaceLines, ManyLinesAlongTheOutlineAreThinnedOut) {
  for (const int along : {kManyFaceLines - 11, kManyFaceLines + 10}) {
    SCOPED_TRACE(along);
    idelitemlist_impl(&f_->insidelines);
    // Short pieces end to end along the bottom edge (0.1 inside it), then
    // ten strokes across the middle of the face.
    const float step = 100.0f / static_cast<float>(along);
    for (int k = 0; k < along; ++k)
      iappitemlist_impl(line(k * step, 0.1f, (k + 1) * step, 0.1f, 2), &f_->insidelines);
    for (int k = 0; k < 10; ++k) iappitemlist_impl(line(20, 20.0f + 5 * k, 80, 20.0f + 5 * k, 2), &f_->insidelines);
    const int before = countlist(f_->insidelines);
    thinfacelines(f_);
    if (before < kManyFaceLines) {
      EXPECT_EQ(countlist(f_->insidelines), before);
    } else {
      ASSERT_EQ(countlist(f_->insidelines), 10);
      for (const zitem* i = f_->insidelines; i != nullptr; i = i->next) EXPECT_GE(asline(i)->geom.starty, 20.0f);
    }
  }
}

// Thinning drops only the chains on the outline: an item drawn among the
// many lines that no chain takes (an arrow here) stays on the face.
TEST_F(FaceLines, ThinningKeepsWhatNoChainTakes) {
  idelitemlist_impl(&f_->insidelines);
  const int n = kManyFaceLines + 10;
  const float step = 100.0f / static_cast<float>(n);
  for (int k = 0; k < n; ++k) iappitemlist_impl(line(k * step, 0.1f, (k + 1) * step, 0.1f, 2), &f_->insidelines);
  zitem* a = nullptr;
  allocitem(&a, ITEM_ARROW);
  static_cast<zarrowitem*>(a)->start = {0, 0.1f};
  static_cast<zarrowitem*>(a)->end = {20, 0.1f};
  iappitemlist_impl(a, &f_->insidelines);
  thinfacelines(f_);
  ASSERT_EQ(countlist(f_->insidelines), 1);
  EXPECT_EQ(f_->insidelines->type, ITEM_ARROW);
}

}  // namespace
