// The two offset sides of an open chain joined into a closed band.
#include <gtest/gtest.h>

#include <vector>

#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/offsetsides.h"

namespace {

// asline is applied without looking at the item type, so the list may hold lines only.
std::vector<zgeomline> lines(const zitem* list) {
  std::vector<zgeomline> out;
  for (const zitem* i = list; i != nullptr; i = i->next) out.push_back(asline(i)->geom);
  return out;
}

TEST(OffsetSides, CapsAcrossBothEndsCloseTheBand) {
  // The sides run in opposite directions, so the band can be followed round: along y 2, down the
  // cap at x 10, back along y -2, up the cap at x 0.
  zitem* side = newlinexy(0, 2, 10, 2);
  zitem* other = newlinexy(10, -2, 0, -2);
  asline(side)->typecode = 5;
  joinoffsetsides(0, &side, other);
  const std::vector<zgeomline> g = lines(side);
  ASSERT_EQ(g.size(), 4u);
  EXPECT_FLOAT_EQ(g[1].startx, 10.0f);
  EXPECT_FLOAT_EQ(g[1].starty, 2.0f);
  EXPECT_FLOAT_EQ(g[1].endy, -2.0f);
  EXPECT_FLOAT_EQ(g[3].startx, 0.0f);
  EXPECT_FLOAT_EQ(g[3].endy, 2.0f);
  // The modulo compares the last line's end with the first line's start, which proves the band
  // closed.
  for (size_t k = 0; k < g.size(); ++k) {
    EXPECT_FLOAT_EQ(g[k].endx, g[(k + 1) % g.size()].startx);
    EXPECT_FLOAT_EQ(g[k].endy, g[(k + 1) % g.size()].starty);
  }
  // The cap takes its type from the first side.
  EXPECT_EQ(asline(side->next)->typecode, 5);
  idelitemlist_impl(&side);

  // Sides that meet already need no cap there.
  side = newlinexy(0, 0, 5, 5);
  other = newlinexy(5, 5, 10, 0);
  // Only the cap from (10, 0) back to (0, 0) is added.
  joinoffsetsides(0, &side, other);
  EXPECT_EQ(lines(side).size(), 3u);
  idelitemlist_impl(&side);
}

}  // namespace
