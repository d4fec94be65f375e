// Arcs made straight: the segment count from radius and sweep, small arcs
// as chords, straight lines untouched, the run ending on the arc's end.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/segmentarcs.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* arc(float r, float sweep) {
  zlineitem* a = newlinexy(r, 0, r * std::cos(sweep), r * std::sin(sweep));
  a->geom.radius = r;
  a->geom.centrex = 0;
  a->geom.centrey = 0;
  a->geom.sweep = sweep;
  a->geom.length = r * std::fabs(sweep);
  a->typecode = 2;
  return a;
}

TEST(SegmentArcs, CountsChordsAndEnds) {
  const float full = 6.2831853f;
  zitem* circle = arc(10, full);
  EXPECT_EQ(segmentcount(circle, 0, 0.5f), 39);
  zitem* list = circle;
  appenditem(&list, arc(0.05f, 1.0f));
  zitem* straight = newlinexy(10, 0, 20, 0);
  appenditem(&list, straight);
  segmentarcs(&list, 0, 0.5f);
  ASSERT_EQ(countlist(list), 39 + 1 + 1);
  zitem* it = list;
  for (int k = 0; k < 38; ++k) it = it->next;
  const zgeomline& last = asline(it)->geom;
  EXPECT_FLOAT_EQ(last.endx, 10.0f * std::cos(full));
  EXPECT_LT(last.radius, 0);
  EXPECT_EQ(asline(it)->typecode, 2);
  EXPECT_NEAR(asline(it->next)->geom.length, std::hypot(0.05f - 0.05f * std::cos(1.0f), 0.05f * std::sin(1.0f)),
              1e-5);
  EXPECT_EQ(it->next->next, straight);
  idelitemlist_impl(&list);
}

}  // namespace
