// Chain helpers of the edge bands: gaps closed by trimming to the crossing
// or by a connector, long items dropped, open chains bridged into a loop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/mfg/bandhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"

namespace {

class BandHelpers : public DesignTest {};

TEST_F(BandHelpers, GapsClosedByTrimmingOrAConnector) {
  // Two lines that stop short of their corner: extended to it.
  zitem* chain = nullptr;
  appenditem(&chain, line(0, 0, 0, 9, 0));
  appenditem(&chain, line(0, 10, 1, 10, 10));
  EXPECT_FALSE(closechaingaps(false, &chain));
  ASSERT_EQ(countlist(chain), 2);
  EXPECT_NEAR(asline(chain)->geom.endx, 10, 1e-4);
  EXPECT_NEAR(asline(chain->next)->geom.starty, 0, 1e-4);
  idelitemlist_impl(&chain);
  // Parallel lines apart: a connector, a strip line's copy made plain.
  appenditem(&chain, line(0, 0, 0, 10, 0, 93));
  appenditem(&chain, line(0, 10, 2, 20, 2, 93));
  EXPECT_TRUE(closechaingaps(false, &chain));
  ASSERT_EQ(countlist(chain), 3);
  EXPECT_EQ(asline(chain->next)->typecode, 1);
  EXPECT_NEAR(itemlength(chain->next), 2, 1e-4);
  idelitemlist_impl(&chain);
  // A closed square with its last corner open: closed round.
  appenditem(&chain, line(0, 0, 0, 10, 0));
  appenditem(&chain, line(0, 10, 0, 10, 10));
  appenditem(&chain, line(0, 10, 10, 0, 10));
  appenditem(&chain, line(0, 0, 10, 0, 1));
  EXPECT_FALSE(closechaingaps(true, &chain));
  EXPECT_NEAR(calcchainarea(chain), 100, 1e-3);
  idelitemlist_impl(&chain);
}

TEST_F(BandHelpers, LongItemsDroppedAndEndsBridged) {
  zitem* list = nullptr;
  appenditem(&list, line(0, 0, 0, 5, 0));
  appenditem(&list, line(0, 0, 0, 50, 0));
  appenditem(&list, line(0, 0, 0, 6, 0));
  droplongitems(&list, 6.005f);
  EXPECT_EQ(countlist(list), 2);
  idelitemlist_impl(&list);
  zitem* a = line(0, 0, 0, 10, 0);
  zitem* b = line(0, 10, 5, 0, 5);
  bridgeopenends(&a, b);
  EXPECT_EQ(countlist(a), 4);
  EXPECT_NEAR(calcchainarea(a), 50, 1e-3);
  idelitemlist_impl(&a);
}

TEST_F(BandHelpers, SmallLoopsAndShortRunsGo) {
  auto square = [&](float x, float side) {
    zitem* c = nullptr;
    appenditem(&c, line(0, x, 0, x + side, 0));
    appenditem(&c, line(0, x + side, 0, x + side, side));
    appenditem(&c, line(0, x + side, side, x, side));
    appenditem(&c, line(0, x, side, x, 0));
    return c;
  };
  zitemgroup* groups = nullptr;
  for (float side : {10.0f, 3.0f, 3.2f}) {
    zitemgroup* g = allocitemgroup();
    g->items = square(side * 10, side);
    appenditemgroup(g, &groups);
  }
  dropsmallloops(&groups);  // 9 < 10 goes, 10.24 stays
  EXPECT_EQ(countitemgroups(groups), 2);
  freeitemgroups(groups);
  zitem* chain = nullptr;
  appenditem(&chain, line(0, 0, 0, 1, 0));
  appenditem(&chain, line(0, 5, 0, 20, 0));
  appenditem(&chain, line(0, 20, 0, 20, 3));
  splitopenruns(&chain);
  ASSERT_EQ(countlist(chain), 2);
  EXPECT_NEAR(asline(chain)->geom.startx, 5, 1e-4);
  idelitemlist_impl(&chain);
}

TEST_F(BandHelpers, LinkedChainsStopAtForks) {
  zitem* list = nullptr;
  appenditem(&list, line(0, 10, 0, 20, 0));  // the middle of a run, given first
  appenditem(&list, line(0, 0, 0, 10, 0));
  appenditem(&list, line(0, 20, 0, 30, 0));
  appenditem(&list, line(0, 30, 0, 30, 10));  // a fork at (30, 0)
  appenditem(&list, line(0, 30, 0, 40, 0));
  zitemgroup* groups = linkitemchains(list);
  ASSERT_EQ(countitemgroups(groups), 3);
  EXPECT_EQ(countlist(groups->items), 3);
  EXPECT_NEAR(asline(groups->items)->geom.startx, 0, 1e-4);
  EXPECT_NEAR(groups->extent.xmin, -0.005, 1e-5);
  freeitemgroups(groups);
}

TEST_F(BandHelpers, SmallArcsBecomeChords) {
  // A left turn rounded by an arc of radius 1: under the limit 2 it is a
  // chord, and the straight neighbours give way at the joints.
  zitem* chain = nullptr;
  appenditem(&chain, line(0, 0, 0, 9, 0));
  const zcoord_tag centre{9, 1};
  zlineitem* arc = newcircle(&centre, 2, 1);
  arc->geom.startx = 9;
  arc->geom.starty = 0;
  arc->geom.endx = 10;
  arc->geom.endy = 1;
  arc->geom.sweep = 3.14159265f / 2;
  calcitemlength(arc);
  appenditem(&chain, arc);
  appenditem(&chain, line(0, 10, 1, 10, 10));
  chordsmallarcs(chain, 2);
  const zlineitem* chord = asline(chain->next);
  EXPECT_LT(chord->geom.radius, 0);
  EXPECT_NEAR(chord->geom.startx, asline(chain)->geom.endx, 1e-4);
  EXPECT_NEAR(chord->geom.endy, asline(chain->next->next)->geom.starty, 1e-4);
  EXPECT_LT(asline(chain)->geom.endx, 9);
  idelitemlist_impl(&chain);
}


TEST_F(BandHelpers, ChainLeavingTheLoopsAndAClosedChainsGap) {
  zitem* loop = nullptr;
  const float c[4][2] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  for (int k = 0; k < 4; ++k) appenditem(&loop, line(0, c[k][0], c[k][1], c[(k + 1) % 4][0], c[(k + 1) % 4][1]));
  zitem* inside = line(0, 10, 10, 40, 10);
  zitem* across = line(0, 10, 20, 70, 20);
  EXPECT_FALSE(chaincrossesloops(loop, inside));
  EXPECT_TRUE(chaincrossesloops(loop, across));
  ideleteitem_impl(&inside);
  ideleteitem_impl(&across);
  // The last item stops short of the first: closed round.
  asline(loop->next->next->next)->geom.endy = 3;
  calcitemlength(loop->next->next->next);
  closeloopgaps(&loop);
  zcoord_tag s, e;
  chainends(loop, &s, &e);
  EXPECT_NEAR(e.x, s.x, 1e-3);
  EXPECT_NEAR(e.y, s.y, 1e-3);
  idelitemlist_impl(&loop);
}

TEST_F(BandHelpers, FailedOffsetRetriedLargerThenSmaller) {
  // The offset answering only from the try it is given: the distances
  // tried, in order, and the one kept.
  const struct {
    int answers;  // the try that gives a chain, 0 none
    std::vector<float> tried;
  } cases[] = {
      {1, {10}},
      {2, {10, 10.3f}},
      {3, {10, 10.3f, 10.3f * 0.94f}},
      {0, {10, 10.3f, 10.3f * 0.94f}},
  };
  for (const auto& c : cases) {
    std::vector<float> tried;
    zitem* out = nullptr;
    const float used = offsetwithretries(10, [&](float by) -> zitem* {
      tried.push_back(by);
      return static_cast<int>(tried.size()) == c.answers ? line(0, 0, 0, by, 0) : nullptr;
    }, &out);
    ASSERT_EQ(tried.size(), c.tried.size()) << c.answers;
    for (size_t k = 0; k < tried.size(); ++k) EXPECT_NEAR(tried[k], c.tried[k], 1e-4) << c.answers;
    EXPECT_NEAR(used, c.tried.back(), 1e-4);
    EXPECT_EQ(out != nullptr, c.answers != 0);
    if (out != nullptr) {
      EXPECT_NEAR(itemlength(out), used, 1e-4);
    }
    idelitemlist_impl(&out);
  }
}

// A 40 x 30 piece with its band edge along the top, the bottom drawn
// through the given points: with limit 8 a corner within 1.6 of the band
// edge and over 4.8 from its ends pinches the piece.
class BandPieces : public DesignTest {
 protected:
  zitem* bandpiece(const std::vector<std::pair<float, float>>& bottom) {
  std::vector<std::pair<float, float>> pts{{0, 0}};
  for (const auto& p : bottom) pts.push_back(p);
  for (const auto& p : std::vector<std::pair<float, float>>{{40, 0}, {40, 30}, {0, 30}}) pts.push_back(p);
  zitem* chain = nullptr;
  for (size_t k = 0; k < pts.size(); ++k) {
    const auto a = pts[k], b = pts[(k + 1) % pts.size()];
    appenditem(&chain, line(0, a.first, a.second, b.first, b.second, a.second == 30 && b.second == 30 ? 101 : 1));
  }
  return chain;
}

  static zitemgroup* group(zitem* items) {
    zitemgroup* g = allocitemgroup();
    g->items = items;
    itemlistextent(items, &g->extent);
    return g;
  }
};

TEST_F(BandPieces, PinchedAtTheBandEdgeOrCrossedByAnEdgeStripTheyGo) {
  const struct {
    std::vector<std::pair<float, float>> bottom;
    bool thin;
  } cases[] = {
      {{}, false},
      {{{18, 0}, {20, 29}, {22, 0}}, true},    // a spike up to 1 under the band edge
      {{{18, 0}, {20, 27}, {22, 0}}, false},   // 3 under it
      {{{1, 0}, {3, 29}, {5, 0}}, false},      // close to the band edge's end
  };
  for (const auto& c : cases) {
    zitem* piece = bandpiece(c.bottom);
    EXPECT_EQ(thinbandpiece(nullptr, piece, 8), c.thin) << c.bottom.size();
    idelitemlist_impl(&piece);
  }
  // Edge strip pieces: one running into the piece crosses it; one lying
  // along its bottom or stopping on it does not.
  zitem* piece = bandpiece({});
  const struct {
    float x0, y0, x1, y1;
    bool crosses;
  } strips[] = {{20, -10, 20, 10, true}, {-5, 0, 45, 0, false}, {20, -10, 20, 0, false}, {50, -10, 50, 40, false}};
  for (const auto& c : strips) {
    zitemgroup* g = group(line(0, c.x0, c.y0, c.x1, c.y1, 93));
    EXPECT_EQ(piecescrosstree(g, piece), c.crosses) << c.x0 << " " << c.y1;
    EXPECT_EQ(thinbandpiece(g, piece, 8), c.crosses);
    freeitemgroups(g);
  }
  // The list form: the pinched piece goes, the plain one stays.
  zitemgroup* pieces = group(piece);
  appenditemgroup(group(bandpiece({{18, 0}, {20, 29}, {22, 0}})), &pieces);
  EXPECT_TRUE(dropthinpieces(nullptr, &pieces, 8));
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(pieces->next, nullptr);
  EXPECT_EQ(countlist(pieces->items), 4);
  zitemgroup* spike = group(bandpiece({{18, 0}, {20, 29}, {22, 0}}));
  EXPECT_FALSE(dropthinpieces(nullptr, &spike, 8));
  EXPECT_EQ(spike, nullptr);
  freeitemgroups(pieces);
}

TEST_F(BandPieces, ClosedAndFollowedAgainOnlyWithAConnector) {
  // A square whose left side steps aside by 0.5: parallel ends get a
  // connector and the loop is walked again from where it started.
  const float pts[][4] = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 5}, {0.5f, 4, 0.5f, 0}};
  zitemgroup* g = allocitemgroup();
  for (const auto& p : pts) appenditem(&g->items, line(0, p[0], p[1], p[2], p[3]));
  EXPECT_TRUE(closeandfollow(g));
  ASSERT_NE(g->items, nullptr);
  zcoord_tag s, e;
  chainends(g->items, &s, &e);
  EXPECT_NEAR(s.x, e.x, 0.01);
  EXPECT_NEAR(s.y, e.y, 0.01);
  EXPECT_NEAR(s.y, 0, 0.01);
  EXPECT_LT(s.x, 1);
  EXPECT_NEAR(std::fabs(calcchainarea(g->items)), 100 - 0.5f * 4 - 0.25f, 0.3);
  EXPECT_NEAR(g->extent.xmax, 10, 0.01);
  // Closed already: nothing changes.
  zitemgroup* sq = group(bandpiece({}));
  const zitem* before = sq->items;
  EXPECT_FALSE(closeandfollow(sq));
  EXPECT_EQ(sq->items, before);
  EXPECT_EQ(countlist(sq->items), 4);
  freeitemgroups(sq);
  freeitemgroups(g);
}

}  // namespace
