// Face outlines and face lines tidied before the first folding.
#include "core/fold/outlinetidy.h"

#include <gtest/gtest.h>

#include "core/fold/sidepieces.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "tests/core/fold/foldfixture.h"

namespace {

// A square of the side with a 0.5 deep notch of width 0.008 in its lower
// edge, whose ends meet within 0.01; the notch items have the rule code.
zitem* notched(float side, int16_t notchcode = 1) {
  const float m = side / 2;
  zitem* o = foldtest::outline({{0, 0}, {m, 0}, {m, -0.5f}, {m + 0.008f, -0.5f}, {m + 0.008f, 0}, {side, 0},
                                {side, side}, {0, side}});
  static_cast<zitemhdr*>(o->next->next)->typecode = notchcode;
  return o;
}

class OutlineTidy : public FoldDocTest {};

TEST_F(OutlineTidy, NotchCutOnlyWhenSmallAgainstTheOutline) {
  struct notchcase {
    float side;
    int16_t code;
    int items;
  };
  // 40 around: cut, the first notch item closing the gap; 8 around: kept;
  // a crease inside the notch keeps it too.
  for (const notchcase& c : {notchcase{10, 1, 6}, notchcase{2, 1, 8}, notchcase{10, 2, 8}}) {
    zfolddesign* d = design({notched(c.side, c.code)});
    dropoutlinedetours(doc_, d);
    EXPECT_EQ(countlist(d->facelist->outlineitems), c.items) << c.side << " " << c.code;
    if (c.items == 6) {
      zcoord_tag e{};
      itemendpt(d->facelist->outlineitems->next, &e);
      EXPECT_FLOAT_EQ(e.x, c.side / 2 + 0.008f);
      EXPECT_FLOAT_EQ(e.y, 0.0f);
    }
  }
}

TEST_F(OutlineTidy, FaceLinesOnTheOutlineAndRule14Go) {
  zitem* o = foldtest::square(0, 0, 10);
  static_cast<zitemhdr*>(o->next)->typecode = 99;  // the right edge
  zfolddesign* d = design({o});
  zfoldface* f = d->facelist;
  zlineitem* on = newlinexy(2, 0, 4, 0);       // on a cut edge
  zlineitem* on99 = newlinexy(10, 2, 10, 4);   // on the rule-99 edge
  zlineitem* r14 = newlinexy(3, 3, 6, 6);
  r14->typecode = 14;
  zlineitem* inside = newlinexy(3, 5, 6, 5);
  inside->typecode = 2;
  on->typecode = on99->typecode = 2;
  for (zitem* i : {static_cast<zitem*>(on), static_cast<zitem*>(on99), static_cast<zitem*>(r14),
                   static_cast<zitem*>(inside)})
    appenditem(&f->insidelines, i);
  dropfacelinesonoutline(doc_, d);
  ASSERT_EQ(countlist(f->insidelines), 2);
  EXPECT_FLOAT_EQ(asline(f->insidelines)->geom.startx, 10.0f);
  EXPECT_FLOAT_EQ(asline(f->insidelines->next)->geom.starty, 5.0f);
}

TEST_F(OutlineTidy, OutlineItemsLoseBridgesAndClass) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  setsidepiececlass(d->facelist->outlineitems, 255);
  clearoutlinebridges(d);
  for (const zitem* i = d->facelist->outlineitems; i != nullptr; i = i->next) {
    EXPECT_EQ(sidepiececlass(i), 0);
    EXPECT_EQ(asline(i)->bridge, nullptr);
  }
}

}  // namespace

#include "core/fold/outlinejogs.h"

namespace {

TEST(OutlineJogs, NotchBetweenCutAndCreaseRemoved) {
  // A cut to the corner, a 0.3 spike down and back, a crease up from the corner.
  zitem* j = foldtest::outline({{0, 0}, {10, 0}, {10, -0.3f}, {10, 0}, {10, 10}, {0, 10}});
  zitem* s = j->next->next->next;  // (10, 0) to (10, 10)
  static_cast<zitemhdr*>(s)->typecode = 2;
  EXPECT_EQ(removeoutlinejogs(0.5f, 0, &j), 1);
  EXPECT_EQ(countlist(j), 4);
  EXPECT_NEAR(listlength(j), 40.0f, 1e-3f);
  idelitemlist_impl(&j);

  // Both long items cuts: kept in mode 0.
  j = foldtest::outline({{0, 0}, {10, 0}, {10, -0.3f}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(removeoutlinejogs(0.5f, 0, &j), 0);
  EXPECT_EQ(countlist(j), 6);
  idelitemlist_impl(&j);

  // Mode 1: two drawn edges in line, a short step between them, meet in
  // the middle of their gap.
  j = foldtest::outline({{0, 0}, {10, 0}, {10, 0.2f}, {10.2f, 0.1f}, {20, 0.1f}, {20, 10}, {0, 10}});
  for (zitem* i = j; i != nullptr; i = i->next) static_cast<zitemhdr*>(i)->typecode = 14;
  EXPECT_EQ(removeoutlinejogs(0.5f, 1, &j), 1);
  ASSERT_EQ(countlist(j), 5);
  EXPECT_NEAR(asline(j)->geom.endx, 10.1f, 1e-3f);
  EXPECT_NEAR(asline(j)->geom.endy, 0.05f, 1e-3f);
  EXPECT_NEAR(asline(j->next)->geom.startx, 10.1f, 1e-3f);
  idelitemlist_impl(&j);

  zitem* few = foldtest::outline({{0, 0}, {10, 0}, {10, -0.3f}, {10, 0}, {10, 10}});
  EXPECT_EQ(removeoutlinejogs(0.5f, 0, &few), 0);
  EXPECT_EQ(countlist(few), 5);
  idelitemlist_impl(&few);
}

}  // namespace
