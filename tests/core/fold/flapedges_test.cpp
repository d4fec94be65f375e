// Flap edges tied to their strip.
#include "core/fold/flapedges.h"

#include <gtest/gtest.h>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zitem* line(float x0, float y0, float x1, float y1, int16_t code) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

TEST(FlapEdges, EndsTiedWithinThirty) {
  // The strip's rule-107 side ends at (0, 0) and (10, 0); a rule-4 side
  // nearer to the chain does not count.
  zitem* loop = line(0, 0, 10, 0, 107);
  iappitemlist_impl(line(0, 1, 10, 1, 4), &loop);
  struct Case {
    float endx;
    int items;
  };
  for (Case c : {Case{30, 3}, Case{45, 2}}) {
    zitem* chain = line(0.5f, 2, c.endx, 2, 107);
    closetoflapedge(loop, &chain);
    int n = 0;
    for (zitem* i = chain; i != nullptr; i = i->next) ++n;
    EXPECT_EQ(n, c.items) << c.endx;
    zcoord_tag s{}, e{};
    chainends(chain, &s, &e);
    EXPECT_FLOAT_EQ(s.x, 0);
    EXPECT_FLOAT_EQ(s.y, 0);
    EXPECT_EQ(asline(chain)->typecode, 107);
    idelitemlist_impl(&chain);
  }
  zitem* touching = line(0, 0, 10, 0.003f, 107);  // both ends already on the strip
  closetoflapedge(loop, &touching);
  EXPECT_EQ(touching->next, nullptr);
  idelitemlist_impl(&touching);
  idelitemlist_impl(&loop);
}

}  // namespace
