// Arcs halved before loop offsets: only arcs over the angle and the length
// are cut, rule type 102 never, and the halves join end to start.
#include <gtest/gtest.h>

#include <cmath>

#include "../geom/chainitems.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

TEST(HalveLargeArcs, CutsOnlyLongWideArcsAndKeepsTheChainJoined) {
  constexpr float kPi = 3.14159265f;
  struct Case {
    float sweep, radius;
    int16_t rule;
    // Least length for cutting: sweep 4 on radius 1 gives an arc 4 long, so a limit of 10 keeps it
    // whole, while 0 leaves the decision to angle and rule.
    float length;
    int pieces;
    const char* what;
  } cases[] = {
      {3.5f, 1, 1, 0, 2, "just over half a turn: two halves"},
      {-6.28f, 1, 1, 0, 2, "a clockwise full turn: two halves under half a turn"},
      {3.0f, 1, 1, 0, 1, "under half a turn stays whole"},
      {4.0f, 1, 1, 10, 1, "shorter than the length stays whole"},
      {4.0f, 1, 102, 0, 1, "rule type 102 stays whole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zitem* list = chaintest::arc(0, 0, c.radius, 0.3f, c.sweep, c.rule);
    // Copied by value before the call, since halving may change the head item in place; list must
    // still point at the first piece afterwards.
    const zgeomline whole = asline(list)->geom;
    halvelargearcs(list, kPi, c.length);
    int n = 0;
    float sweep = 0, length = 0;
    const zitem* last = nullptr;
    for (const zitem* i = list; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      ++n;
      sweep += g.sweep;
      length += g.length;
      EXPECT_NEAR(std::hypot(g.endx - g.centrex, g.endy - g.centrey), c.radius, 1e-4f);
      if (last != nullptr) {
        // Compared exactly, without a tolerance: both halves must carry the same join point.
        EXPECT_EQ(asline(last)->geom.endx, g.startx);
        EXPECT_EQ(asline(last)->geom.endy, g.starty);
      }
      // A single piece is exempt because an arc left whole may rightly sweep 4.0, more than kPi.
      if (n > 1) {
        EXPECT_LE(std::fabs(g.sweep), kPi);
      }
      last = i;
    }
    EXPECT_EQ(n, c.pieces);
    // Sweeps are summed with their sign, so a clockwise -6.28 must come back as two halves of
    // about -3.14.
    EXPECT_NEAR(sweep, whole.sweep, 1e-5f);
    EXPECT_NEAR(length, whole.length, 1e-4f);
    EXPECT_EQ(asline(last)->geom.endx, whole.endx);
    EXPECT_EQ(asline(last)->geom.endy, whole.endy);
    idelitemlist_impl(&list);
  }
}

}  // namespace
