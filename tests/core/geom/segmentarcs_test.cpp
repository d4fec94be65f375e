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

TEST(SegmentArcs, ToleranceRulesAndTheCopyLimit) {
  const float full = 6.2831853f;
  zitem* circle = arc(10, full);
  EXPECT_EQ(segmentcount(circle, -1, 0.5f), 93);
  // A positive tolerance counts by chord error: finer for a smaller one.
  const int coarse = segmentcount(circle, 0.5f, 0.5f);
  const int fine = segmentcount(circle, 0.05f, 0.5f);
  EXPECT_GT(coarse, 1);
  EXPECT_GT(fine, coarse);
  zitem* copy = segmentcopy(circle, 0.05f, 0.5f);
  EXPECT_EQ(countlist(copy), fine);
  EXPECT_EQ(countlist(circle), 1);
  idelitemlist_impl(&copy);
  // Past 800 items the copy is made again coarser.
  zitem* many = nullptr;
  for (int k = 0; k < 801; ++k) appenditem(&many, newlinexy(float(k), 0, float(k) + 1, 0));
  appenditem(&many, arc(10, full));
  copy = segmentcopy(many, 0.0f, 0.5f);
  EXPECT_EQ(countlist(copy), 801 + segmentcount(circle, 0.8f, 0.5f));
  idelitemlist_impl(&copy);
  EXPECT_EQ(segmentcopy(nullptr, 0, 0.5f), nullptr);
  idelitemlist_impl(&many);
  idelitemlist_impl(&circle);
}

}  // namespace
