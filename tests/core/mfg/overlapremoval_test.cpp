// The overlap removal taking out only the rules it marked, against the
// removal that sweeps the whole tree for rules of the marker type: on trees
// that hold none before, both leave the same tree.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/mfg/overlaps.h"
#include "core/model/selfilter.h"
#include "tests/core/mfg/loopfixtures.h"

namespace {

using loopfix::arc;
using loopfix::dump;
using loopfix::line;
using loopfix::treeof;


// Lines and arcs on a coarse grid, so that many lie on one another, in
// rule types below the marker's.
zitem* randomrules(std::mt19937& random, int count) {
  std::uniform_int_distribution<int> cell(0, 5), step(-2, 2), code(1, 4), kind(0, 9);
  zitem* list = nullptr;
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(cell(random)), y = static_cast<float>(cell(random));
    zitem* it = nullptr;
    if (kind(random) == 0) {
      it = arc(x, y, 1.0f, 0.0f, static_cast<float>(step(random) >= 0 ? HALFPI_F : -HALFPI_F), code(random));
    } else {
      int dx = step(random), dy = step(random);
      if (dx == 0 && dy == 0) dx = 1;
      it = line(x, y, x + static_cast<float>(dx), y + static_cast<float>(dy), code(random));
    }
    it->next = list;
    list = it;
  }
  return list;
}

// Covering rules: copies of some of the tree's (whole, reversed, a stretch at
// one end or in the middle) and rules of their own.
zitem* coverof(std::mt19937& random, const zitem* rules, int extra) {
  std::uniform_int_distribution<int> pick(0, 5);
  zitem* list = nullptr;
  for (const zitem* r = rules; r != nullptr; r = r->next) {
    const int how = pick(random);
    if (how >= 4) continue;
    const zgeomline& g = asline(r)->geom;
    zitem* c = nullptr;
    if (g.radius >= 0.0f || how == 0) {
      c = icopyitem_impl(r);
    } else if (how == 1) {
      c = line(g.endx, g.endy, g.startx, g.starty);
    } else if (how == 2) {
      c = line(g.startx, g.starty, (g.startx + g.endx) * 0.5f, (g.starty + g.endy) * 0.5f);
    } else {
      const float dx = g.endx - g.startx, dy = g.endy - g.starty;
      c = line(g.startx + 0.25f * dx, g.starty + 0.25f * dy, g.startx + 0.75f * dx, g.starty + 0.75f * dy);
    }
    c->next = list;
    list = c;
  }
  zitem* more = randomrules(random, extra);
  iappitemlist_impl(more, &list);
  return list;
}

TEST(OverlapRemoval, TakingOutTheMarkedRulesLeavesTheTreeTheSweepLeaves) {
  std::mt19937 random(20261218);
  zseldata all;
  iinitseldata_impl(&all);
  int removed = 0;
  for (int round = 0; round < 300; ++round) {
    const int count = round < 20 ? 1 + round % 4 : 5 + round % 60;
    zitem* rules = randomrules(random, count);
    zitem* cover = coverof(random, rules, round % 5);
    const bool sameset = round % 7 == 3;
    zitemtree* swept = treeof(icopyitemlist_impl(rules, nullptr));
    zitemtree* marked = treeof(icopyitemlist_impl(rules, nullptr));
    zitemtree* q1 = sameset ? swept : treeof(icopyitemlist_impl(cover, nullptr));
    zitemtree* q2 = sameset ? marked : treeof(icopyitemlist_impl(cover, nullptr));
    ASSERT_FALSE(holdsoverlapmarker(marked));
    const std::string before = dump(swept);
    checkoverlap(nullptr, nullptr, swept, q1, &all, 0.005f, true, false);
    const uint8_t overlapped = goverlap.overlapped;
    checkoverlap(nullptr, nullptr, marked, q2, &all, 0.005f, true, true);
    EXPECT_EQ(goverlap.overlapped, overlapped);
    ASSERT_EQ(dump(marked), dump(swept)) << "round " << round;
    removed += dump(swept) != before;
    EXPECT_FALSE(holdsoverlapmarker(marked));
    EXPECT_TRUE(msgok());
    if (!sameset) {
      ideletetree_impl(&q1);
      ideletetree_impl(&q2);
    }
    ideletetree_impl(&swept);
    ideletetree_impl(&marked);
    idelitemlist_impl(&rules);
    idelitemlist_impl(&cover);
  }
  EXPECT_GT(removed, 150);   // the rounds did repair most trees
}

TEST(OverlapRemoval, ARuleOfTheMarkerTypeIsFoundWhereTheSweepLooks) {
  zitemtree* plain = treeof(loopfix::join(line(0, 0, 1, 0), arc(0, 0, 1, 0, HALFPI_F)));
  EXPECT_FALSE(holdsoverlapmarker(plain));
  EXPECT_FALSE(holdsoverlapmarker(nullptr));
  zitemtree* one = treeof(line(0, 0, 1, 0, kDoubledBridgeCode));
  EXPECT_TRUE(holdsoverlapmarker(one));
  zitemtree* deep = treeof(loopfix::join(loopfix::square(0, 0, 1), line(5, 5, 6, 6, kDoubledBridgeCode)));
  EXPECT_TRUE(holdsoverlapmarker(deep));
  for (zitemtree* t : {plain, one, deep}) ideletetree_impl(&t);
}

}  // namespace
