// Short corner pieces of face and domain outlines.
#include "core/fold/cornerpieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

zitem* nth(zitem* l, int i) {
  while (i-- > 0 && l != nullptr) l = l->next;
  return l;
}

// A 20 x 10 rectangle whose corners (20, 0) and (20, 10) are cut by pieces
// of the given size: six items, the two cuts at positions 1 and 3.
zitem* chamfered(float c) {
  return foldtest::outline({{0, 0}, {20 - c, 0}, {20, c}, {20, 10 - c}, {20 - c, 10}, {0, 10}});
}

TEST(CornerPieces, ShortCornerCutsGiveWayToTheCornerByRuleAndMode) {
  struct row {
    const char* what;
    float caliper, cut;
    int mode;
    int16_t piececode, neighbourcode;
    int items;  // after
  };
  const row rows[] = {
      {"cut pieces, face outline", 0.5f, 0.3f, 0, 1, 1, 4},
      {"untyped pieces", 0.5f, 0.3f, 0, 0, 1, 4},
      {"fold pieces stay", 0.5f, 0.3f, 0, 2, 1, 6},
      {"fold pieces stay in domains too", 0.5f, 0.3f, 1, 4, 1, 6},
      {"link pieces stay on faces", 0.5f, 0.3f, 0, 14, 1, 6},
      {"link pieces go in domains", 0.5f, 0.3f, 1, 14, 1, 4},
      {"marked pieces stay", 0.5f, 0.3f, 1, 99, 1, 6},
      {"marked neighbours stay", 0.5f, 0.3f, 0, 1, 99, 6},
      {"longer than 1.6 x the caliper", 0.5f, 0.6f, 0, 1, 1, 6},
      {"a thicker board takes them", 1.0f, 0.6f, 0, 1, 1, 4},
      {"thin boards count as 0.2", 0.05f, 0.2f, 0, 1, 1, 4},
  };
  for (const row& r : rows) {
    zitem* o = chamfered(r.cut);
    for (int i : {1, 3}) static_cast<zitemhdr*>(nth(o, i))->typecode = r.piececode;
    static_cast<zitemhdr*>(nth(o, 2))->typecode = r.neighbourcode;
    const bool changed = trimcornerpieces(r.caliper, r.mode, &o);
    EXPECT_EQ(changed, r.items != 6) << r.what;
    EXPECT_EQ(countlist(o), r.items) << r.what;
    if (r.items == 4) {
      // The edges meet at the rectangle's corners, the outline still closed.
      const zgeomline& bottom = asline(nth(o, 0))->geom;
      const zgeomline& right = asline(nth(o, 1))->geom;
      EXPECT_NEAR(bottom.endx, 20, 1e-4) << r.what;
      EXPECT_NEAR(bottom.endy, 0, 1e-4) << r.what;
      EXPECT_NEAR(right.startx, 20, 1e-4) << r.what;
      EXPECT_NEAR(right.endy, 10, 1e-4) << r.what;
      EXPECT_NEAR(std::fabs(calcchainarea(o)), 200, 1e-3) << r.what;
    }
    idelitemlist_impl(&o);
  }
}

TEST(CornerPieces, SmallOutlinesJogsAndFarCornersAreLeftAlone) {
  // Five items: one cut corner only.
  zitem* five = foldtest::outline({{0, 0}, {19.7f, 0}, {20, 0.3f}, {20, 10}, {0, 10}});
  EXPECT_FALSE(trimcornerpieces(0.5f, 0, &five));
  EXPECT_EQ(countlist(five), 5);
  idelitemlist_impl(&five);
  // A short step between two parallel edges is a jog, not a corner.
  zitem* jog = foldtest::outline({{0, 0}, {10, 0}, {10, 0.3f}, {20, 0.3f}, {20, 10}, {10, 10}, {0, 10}});
  EXPECT_FALSE(trimcornerpieces(0.5f, 0, &jog));
  EXPECT_EQ(countlist(jog), 7);
  idelitemlist_impl(&jog);
  // A short piece at a sharp spike: the edges' lines meet far beyond it.
  zitem* spike = foldtest::outline({{0, 0}, {20, 0}, {20, 5}, {40, 5.3f}, {40, 5.6f}, {20, 5.6f}, {20, 10}, {0, 10}});
  EXPECT_FALSE(trimcornerpieces(0.5f, 0, &spike));
  EXPECT_EQ(countlist(spike), 8);
  idelitemlist_impl(&spike);
  zitem* none = nullptr;
  EXPECT_FALSE(trimcornerpieces(0.5f, 0, &none));
}

}  // namespace
