#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/segmentcounts.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.1415927f;

zitem* arc(float radius, float sweep) {
  zlineitem* l = newlinexy(radius, 0, 0, radius);
  l->geom.radius = radius;
  l->geom.centrex = l->geom.centrey = 0;
  l->geom.sweep = sweep;
  l->geom.length = radius * sweep;
  return l;
}

zitem* bezier(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_BEZIER);
  zbezieritem* z = asbezier(it);
  z->next = nullptr;
  z->p[0] = a;
  z->p[1] = b;
  z->p[2] = c;
  z->p[3] = d;
  return it;
}

TEST(SegmentCounts, ByTheRulesOfEachKind) {
  zitem* line = newlinexy(0, 0, 10, 0);
  zitem* quarter = arc(10, kPi / 2);
  zitem* half = arc(100, kPi);
  zitem* tiny = arc(0.1f, kPi);
  zitem* big = arc(1000, 0.5f);
  zitem* flat = bezier({0, 0}, {3, 0}, {7, 0}, {10, 0});
  zitem* bent = bezier({0, 0}, {0, 4}, {10, 4}, {10, 0});
  const struct {
    int got, want;
    const char* what;
  } cases[] = {
      {calcnsegments(0.5f, line), 1, "straight line"},
      {calcnsegments(0.5f, quarter), 8, "quarter circle r 10"},
      {calcnsegments(0.5f, flat), 2, "Bezier on its chord of 10"},
      {calcnsegments(0.5f, bent), 1 + static_cast<int>(0.5 * std::sqrt(13.0 / 0.5)), "Bezier off its chord"},
      // r / t above 60: the smaller of the length rule and the view rule.
      // r 1000, sweep 0.5: 135 by length, 1 + int(0.5 (18.65 x 1.3 + 2)) = 14 by view.
      {calcnsegments(0.5f, big), 14, "large arc"},
      {arcsegcount(true, half, 0.5f), 115, "view rule, half circle r 100"},
      {arcsegcount(true, tiny, 0.5f), 1, "view rule, r 0.1"},
      {arcsegcountfine(0.5f, quarter), 1 + static_cast<int>((std::sqrt(20.0) + 0.3) * 1.5707964), "fine rule"},
      // A tolerance that is not above 0: an arc takes the rule of large
      // arcs, 1 + int(1.5708 (4 x 3.1623 + 2)) = 24 by view and, at -0.5,
      // 1 + int(15.708 / 30 x 8.046) = 5 by length; a Bezier one segment.
      {calcnsegments(0.0f, quarter), 24, "zero tolerance"},
      {calcnsegments(-0.5f, quarter), 5, "negative tolerance, arc"},
      {calcnsegments(-1.0f, bent), 1, "negative tolerance"},
      {icalcnsegments_impl(0.5f, nullptr), 1, "no item"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  for (zitem* i : {line, quarter, half, tiny, big, flat, bent}) idelitemlist_impl(&i);
}

}  // namespace
