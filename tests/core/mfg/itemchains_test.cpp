// Items joined into chains end to end: junctions stop a chain, attributes
// decide in mode 1, near ends are joined and snapped, far ones are not.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/itemchains.h"
#include "core/model/item.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/lang/message.h"

namespace {

zitem* lines(const std::vector<std::vector<float>>& segs) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const auto& s : segs) appenditemtail(newlinexy(s[0], s[1], s[2], s[3]), &head, &tail);
  return head;
}

std::vector<int> chainsizes(zitemgroup* groups) {
  std::vector<int> out;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) out.push_back(countlist(g->items));
  return out;
}

void release(zitemgroup* groups) {
  zitem* all = mergeitemgroups(&groups);
  idelitemlist_impl(&all);
}

TEST(ItemChains, JunctionsAttributesAndGaps) {
  // Three ends at (10,0) stop the chain there in every joining mode.
  for (int mode : {1, 2}) {
    zitemgroup* g = makeitemchains(nullptr, mode, lines({{0, 0, 10, 0}, {10, 0, 20, 0}, {10, 0, 10, 10}}));
    EXPECT_EQ(chainsizes(g), (std::vector<int>{1, 1, 1})) << mode;
    release(g);
  }
  // A reversed neighbour with another pointage: apart in mode 1, joined
  // (turned) in mode 2.
  for (int mode : {1, 2}) {
    zitem* l = lines({{0, 0, 10, 0}, {20, 0, 10, 0}});
    asline(l->next)->pointage = 4;
    zitemgroup* g = makeitemchains(nullptr, mode, l);
    const std::vector<int> want = mode == 1 ? std::vector<int>{1, 1} : std::vector<int>{2};
    EXPECT_EQ(chainsizes(g), want) << mode;
    if (mode == 2) {
      EXPECT_FLOAT_EQ(asline(g->items->next)->geom.startx, 10);
    }
    release(g);
  }
  // Mode 1 compares rule type, pointage and flag byte whatever the kind: a
  // line runs on into a Bezier alike in those, not into one of another
  // pointage.
  for (int16_t pointage : {0, 3}) {
    zitem* bz = nullptr;
    allocitem(&bz, ITEM_BEZIER);
    asbezier(bz)->p[0] = {10, 0};
    asbezier(bz)->p[1] = {12, 2};
    asbezier(bz)->p[2] = {18, 2};
    asbezier(bz)->p[3] = {20, 0};
    zitem* l = lines({{0, 0, 10, 0}});
    asbezier(bz)->typecode = asline(l)->typecode;
    asbezier(bz)->pointage = static_cast<int16_t>(asline(l)->pointage + pointage);
    asbezier(bz)->flag = asline(l)->bridgeset;
    l->next = bz;
    zitemgroup* g = makeitemchains(nullptr, 1, l);
    const std::vector<int> want = pointage == 0 ? std::vector<int>{2} : std::vector<int>{1, 1};
    EXPECT_EQ(chainsizes(g), want) << pointage;
    release(g);
  }
  // Ends 0.008 apart join and meet; 0.012 apart they do not.
  zitemgroup* g = makeitemchains(nullptr, 1, lines({{0, 0, 10, 0}, {10.008f, 0, 20, 0}}));
  ASSERT_EQ(chainsizes(g), (std::vector<int>{2}));
  EXPECT_FLOAT_EQ(asline(g->items)->geom.endx, 10.008f);
  EXPECT_FLOAT_EQ(g->extent.xmax, 20.005f);
  release(g);
  g = makeitemchains(nullptr, 1, lines({{0, 0, 10, 0}, {10.012f, 0, 20, 0}}));
  EXPECT_EQ(chainsizes(g), (std::vector<int>{1, 1}));
  release(g);
  // A closed loop is one chain that passes each item once.
  g = makeitemchains(nullptr, 1, lines({{0, 0, 1, 0}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 0, 0}}));
  EXPECT_EQ(chainsizes(g), (std::vector<int>{4}));
  release(g);
}

zcoord_tag endpointof(const zitem* item) {
  zcoord_tag p{};
  itemendpt(item, &p);
  return p;
}

// The joining done the plain way, every end against every item: which item
// (by number) and which way round, chain by chain.
using zrefchain = std::vector<std::pair<int, bool>>;

std::vector<zrefchain> plainchains(const std::vector<zitem*>& items, int mode) {
  struct zref {
    zcoord_tag s, e;
    bool taken = false, turned = false;
  };
  std::vector<zref> r;
  for (const zitem* i : items) r.push_back({itemstartpoint(i), endpointof(i)});
  auto near = [](zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y) < 0.01f; };
  auto attrs = [&](size_t i) {
    const zitem* it = items[i];
    if (it->type != ITEM_LINE) return std::vector<int>{asbezier(it)->typecode, asbezier(it)->pointage, asbezier(it)->flag};
    return std::vector<int>{asline(it)->typecode, asline(it)->pointage, asline(it)->bridgeset};
  };
  std::vector<zrefchain> out;
  for (size_t seed = 0; seed < r.size(); ++seed) {
    if (r[seed].taken) continue;
    r[seed].taken = true;
    std::vector<size_t> chain{seed};
    for (int side = 0; mode != 0 && side < 2; ++side) {
      for (;;) {
        const size_t self = side == 0 ? chain.back() : chain.front();
        const zcoord_tag at = side == 0 ? r[self].e : r[self].s;
        std::vector<size_t> hits;
        for (size_t i = 0; i < r.size(); ++i)
          if (i != self && (near(r[i].s, at) || near(r[i].e, at))) hits.push_back(i);
        if (hits.size() != 1 || r[hits[0]].taken) break;
        const size_t c = hits[0];
        if (mode == 1 && attrs(c) != attrs(seed)) break;
        r[c].taken = true;
        if (side == 0 ? !near(r[c].s, at) : !near(r[c].e, at)) {
          std::swap(r[c].s, r[c].e);
          r[c].turned = true;
        }
        if (side == 0) chain.push_back(c);
        else chain.insert(chain.begin(), c);
      }
    }
    zrefchain c;
    for (size_t i : chain) c.push_back({static_cast<int>(i), r[i].turned});
    out.push_back(c);
  }
  return out;
}

TEST(ItemChains, AgreeWithThePlainJoiningOnRandomNetworks) {
  // Lines (and a few Beziers) between jittered nodes that straddle the
  // search cells, ends moved by up to 0.013: junctions, near and far ends,
  // tiny items and mixed attributes, in every mode.
  std::mt19937 rng(51);
  std::uniform_int_distribution<int> pick(0, 1 << 20);
  for (int round = 0; round < 300; ++round) {
    const int mode = round % 3;
    const int nodes = 3 + pick(rng) % 40;
    std::vector<zcoord_tag> node;
    for (int k = 0; k < nodes; ++k) {
      const float x = 0.03f * static_cast<float>(pick(rng) % 12) + 0.001f * static_cast<float>(pick(rng) % 13 - 6);
      const float y = 0.03f * static_cast<float>(pick(rng) % 12) + 0.001f * static_cast<float>(pick(rng) % 13 - 6);
      node.push_back({x + (round % 5 == 4 ? 5000.0f : 0.0f), y - (round % 7 == 6 ? 3000.0f : 0.0f)});
    }
    auto jitter = [&](zcoord_tag p) {
      const float a = 6.2831853f * static_cast<float>(pick(rng) % 64) / 64.0f;
      const float d = 0.001f * static_cast<float>(pick(rng) % 14);
      return zcoord_tag{p.x + d * std::cos(a), p.y + d * std::sin(a)};
    };
    std::vector<zitem*> items;
    const int count = 1 + pick(rng) % 60;
    for (int k = 0; k < count; ++k) {
      const zcoord_tag a = jitter(node[static_cast<size_t>(pick(rng) % nodes)]);
      const zcoord_tag b = jitter(node[static_cast<size_t>(pick(rng) % nodes)]);
      zitem* it = nullptr;
      if (pick(rng) % 10 == 0) {
        allocitem(&it, ITEM_BEZIER);
        asbezier(it)->p[0] = a;
        asbezier(it)->p[1] = {a.x + 0.5f, a.y + 0.5f};
        asbezier(it)->p[2] = {b.x - 0.5f, b.y + 0.5f};
        asbezier(it)->p[3] = b;
        asbezier(it)->pointage = static_cast<int16_t>(pick(rng) % 3 == 0);
      } else {
        it = newlinexy(a.x, a.y, b.x, b.y);
        asline(it)->pointage = static_cast<int16_t>(pick(rng) % 6 == 0);
      }
      static_cast<zitemhdr*>(it)->itemnum = static_cast<uint16_t>(k);
      items.push_back(it);
    }
    const std::vector<zrefchain> want = plainchains(items, mode);
    std::vector<std::pair<zcoord_tag, zcoord_tag>> ends;
    for (const zitem* i : items) ends.push_back({itemstartpoint(i), endpointof(i)});
    for (size_t k = 0; k + 1 < items.size(); ++k) items[k]->next = items[k + 1];
    zitemgroup* groups = makeitemchains(nullptr, mode, items.front());
    std::vector<zrefchain> got;
    for (zitemgroup* g = groups; g != nullptr; g = g->next) {
      zrefchain c;
      for (const zitem* i = g->items; i != nullptr; i = i->next) {
        // Numbered afresh in list order: 100, 200, ...
        const int n = static_cast<const zitemhdr*>(i)->itemnum / 100 - 1;
        const zcoord_tag s = itemstartpoint(i);
        const auto& e = ends[static_cast<size_t>(n)];
        c.push_back({n, !(s.x == e.first.x && s.y == e.first.y)});
      }
      got.push_back(c);
      zsize_tag x{};
      itemlistextent(g->items, &x);
      EXPECT_EQ(g->extent.xmin, x.xmin - 0.005f) << round;
      EXPECT_EQ(g->extent.xmax, x.xmax + 0.005f) << round;
      EXPECT_EQ(g->extent.ymin, x.ymin - 0.005f) << round;
      EXPECT_EQ(g->extent.ymax, x.ymax + 0.005f) << round;
    }
    ASSERT_EQ(got.size(), want.size()) << "round " << round;
    for (size_t k = 0; k < got.size(); ++k) {
      ASSERT_EQ(got[k].size(), want[k].size()) << "round " << round << " chain " << k;
      for (size_t j = 0; j < got[k].size(); ++j) {
        EXPECT_EQ(got[k][j].first, want[k][j].first) << "round " << round << " chain " << k;
        // An item whose ends coincide shows no way round.
        const auto& e = ends[static_cast<size_t>(got[k][j].first)];
        if (!(e.first.x == e.second.x && e.first.y == e.second.y)) {
          EXPECT_EQ(got[k][j].second, want[k][j].second) << "round " << round << " chain " << k;
        }
      }
    }
    release(groups);
  }
}

TEST(ItemChains, NumbersTakenItemsStopLinesAndBreaks) {
  // Numbered in list order by 100, 10 or 1 as the list grows.
  const struct {
    int count, second;
  } steps[] = {{299, 200}, {300, 110}, {2999, 110}, {3000, 101}};
  for (const auto& t : steps) {
    std::vector<std::vector<float>> segs;
    for (int k = 0; k < t.count; ++k) segs.push_back({k * 2.0f, 0, k * 2.0f + 1, 0});
    zitemgroup* g = makeitemchains(nullptr, 0, lines(segs));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(ashdr(g->items)->itemnum, 100) << t.count;
    EXPECT_EQ(ashdr(g->next->items)->itemnum, t.second) << t.count;
    release(g);
  }
  // An item that comes marked taken seeds nothing and joins nothing, but
  // still makes a junction of the point it touches.
  zitem* l = lines({{0, 0, 10, 0}, {10, 0, 20, 0}, {10, 0, 10, 10}, {20, 0, 30, 0}});
  asline(l->next->next)->pointage = 0x7FFF;
  zitemgroup* g = makeitemchains(nullptr, 2, l);
  EXPECT_EQ(chainsizes(g), (std::vector<int>{1, 2}));
  release(g);
  // A single item whose ends lie less than 0.01 apart is closed.
  zlineitem* ring = newlinexy(10, 0, 10.006f, 0);
  ring->geom.radius = 5;
  ring->geom.centrex = 5;
  ring->geom.centrey = 0;
  ring->geom.sweep = 6.2831f;
  ring->geom.length = 31.4f;
  g = makeitemchains(nullptr, 1, ring);
  ASSERT_EQ(chainsizes(g), (std::vector<int>{1}));
  EXPECT_FLOAT_EQ(asline(g->items)->geom.endx, 10);
  // It is closed as a whole turn, not shrunk to nothing.
  EXPECT_NEAR(asline(g->items)->geom.sweep, 6.2831853f, 1e-5f);
  EXPECT_NEAR(asline(g->items)->geom.length, 31.415926f, 1e-3f);
  release(g);
  // A stop line stops a chain at its end, one of rule type 0 does not.
  for (int16_t code : {1, 0}) {
    zitem* stop = lines({{10, -5, 10, 5}});
    ashdr(stop)->typecode = code;
    g = makeitemchains(stop, 2, lines({{0, 0, 10, 0}, {10, 0, 20, 0}}));
    EXPECT_EQ(chainsizes(g), code != 0 ? (std::vector<int>{1, 1}) : (std::vector<int>{2})) << code;
    release(g);
    idelitemlist_impl(&stop);
  }
  // A user break stops every chain at its ends and is reported.
  gwork->stopflag = 1;
  g = makeitemchains(nullptr, 2, lines({{0, 0, 10, 0}, {10, 0, 20, 0}}));
  gwork->stopflag = 0;
  EXPECT_EQ(chainsizes(g), (std::vector<int>{1, 1}));
  EXPECT_FALSE(msgok());
  clearmsg();
  release(g);
}

TEST(ItemChains, FullCirclesKeepTheirEndsAndStopLinesEndWhereTheyEnd) {
  // A full circle whose ends lie a hair apart is not snapped shut: its end
  // moved would leave a sliver of an arc.
  zlineitem* ring = newlinexy(10, 0, 10, 0.004f);
  ring->geom.radius = 5;
  ring->geom.centrex = 5;
  ring->geom.centrey = 0;
  ring->geom.sweep = 6.2831850f;
  ring->geom.length = 31.4159f;
  zitemgroup* g = makeitemchains(nullptr, 1, ring);
  ASSERT_EQ(chainsizes(g), (std::vector<int>{1}));
  EXPECT_FLOAT_EQ(asline(g->items)->geom.endy, 0.004f);
  EXPECT_FLOAT_EQ(asline(g->items)->geom.sweep, 6.2831850f);
  release(g);
  // The stop line is measured to its nearest point, its ends included: a
  // chain end 0.004 short of the stop line's end stops, one 0.006 short runs
  // on.
  for (float beyond : {0.004f, 0.006f}) {
    zitem* stop = lines({{10, beyond, 10, 5}});
    g = makeitemchains(stop, 2, lines({{0, 0, 10, 0}, {10, 0, 20, 0}}));
    EXPECT_EQ(chainsizes(g), beyond < 0.005f ? (std::vector<int>{1, 1}) : (std::vector<int>{2})) << beyond;
    release(g);
    idelitemlist_impl(&stop);
  }
}

TEST(ItemChains, LongChainsBeyondSixteenBitNumbers) {
  std::vector<std::vector<float>> segs;
  for (int k = 0; k < 100000; ++k) segs.push_back({k * 0.5f, 0, (k + 1) * 0.5f, 0});
  zitem* l = lines(segs);
  zitemgroup* g = makeitemchains(nullptr, 1, l);
  EXPECT_EQ(chainsizes(g), (std::vector<int>{100000}));
  release(g);
}

}  // namespace

namespace {

// A quarter circle of radius 10 about the origin closed by two radii.
zitem* sector() {
  zitem* head = newlinexy(0, 0, 10, 0);
  zlineitem* arc = newlinexy(10, 0, 0, 10);
  arc->geom.radius = 10;
  arc->geom.centrex = 0;
  arc->geom.centrey = 0;
  arc->geom.sweep = 1.5707964f;
  arc->geom.length = 15.707964f;
  appenditem(&head, arc);
  appenditem(&head, newlinexy(0, 10, 0, 0));
  return head;
}

TEST(ItemChains, MovingTheStartOfAClosedChain) {
  zitem* chain = sector();
  const zitem* first = chain;
  movechainstart({0, 0}, &chain);  // already the start
  EXPECT_EQ(chain, first);
  movechainstart({0.0f, 0.001f}, &chain);  // the end of the last item
  EXPECT_EQ(chain, first);
  const float a = 0.7853982f;
  movechainstart({10 * std::cos(a), 10 * std::sin(a)}, &chain);
  ASSERT_EQ(countlist(chain), 4);
  const zgeomline& head = asline(chain)->geom;
  zitem* tail = chain;
  while (tail->next != nullptr) tail = tail->next;
  const zgeomline& end = asline(tail)->geom;
  EXPECT_GT(head.radius, 0);
  EXPECT_GT(end.radius, 0);
  EXPECT_NEAR(head.startx, 7.0710678f, 1e-4);
  EXPECT_NEAR(end.endx, 7.0710678f, 1e-4);
  EXPECT_NEAR(head.length + end.length, 15.707964f, 1e-3);
  idelitemlist_impl(&chain);
}

}  // namespace

namespace {

std::vector<std::vector<float>> ends(const zitem* list) {
  std::vector<std::vector<float>> out;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    out.push_back({g.startx, g.starty, g.endx, g.endy});
  }
  return out;
}

TEST(ItemChains, RunsJoinedByTheirEnds) {
  // Three pieces of one path in scrambled order and directions, and a lone
  // far line: the runs keep the order of the runs they grew in, so the far
  // line (second run) comes before the run of three that the third item
  // seeded, turned to meet end to start.
  zitem* in = lines({{10, 0, 20, 0}, {50, 50, 60, 50}, {0, 0, 10, 0}, {30, 0, 20, 0}});
  const auto before = ends(in);
  zitem* out = joinitemsbyends(in, 0.01f);
  EXPECT_EQ(ends(in), before);  // the input stays as it was
  const auto got = ends(out);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (std::vector<float>{50, 50, 60, 50}));
  for (size_t k = 1; k < 3; ++k) {
    EXPECT_FLOAT_EQ(got[k][2], got[k + 1][0]) << k;
    EXPECT_FLOAT_EQ(got[k][3], got[k + 1][1]) << k;
  }
  EXPECT_EQ(got[1], (std::vector<float>{0, 0, 10, 0}));
  EXPECT_EQ(got[3], (std::vector<float>{20, 0, 30, 0}));
  idelitemlist_impl(&out);
  idelitemlist_impl(&in);
  EXPECT_EQ(joinitemsbyends(nullptr, 0.01f), nullptr);
}

// The runs are joined as each item comes in: at a junction the run that has
// already taken a neighbour keeps it, and a later item meeting the same point
// stays a run of its own. An item that bridges two runs joins them over two
// passes.
TEST(ItemChains, RunsJoinAsTheirItemsComeIn) {
  struct Case {
    std::vector<std::vector<float>> in, want;
  };
  const std::vector<Case> cases = {
      {{{0, 0, 1, 0}, {1, 0, 2, 0}, {1, 0, 1, 1}}, {{0, 0, 1, 0}, {1, 0, 2, 0}, {1, 0, 1, 1}}},
      {{{0, 0, 1, 0}, {2, 0, 3, 0}, {1, 0, 2, 0}}, {{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}}},
  };
  for (const Case& c : cases) {
    zitem* in = lines(c.in);
    zitem* out = joinitemsbyends(in, 0.01f);
    EXPECT_EQ(ends(out), c.want);
    idelitemlist_impl(&out);
    idelitemlist_impl(&in);
  }
}

TEST(ItemChains, SplitAtCrossings) {
  // A cross: each line cut at the centre, marks cleared, codes kept.
  zitem* l = lines({{0, 0, 10, 0}, {5, -5, 5, 5}});
  asline(l)->typecode = 2;
  asline(l->next)->typecode = 1;
  splitlistatcrossings(&l);
  ASSERT_EQ(countlist(l), 4);
  int twos = 0;
  for (zitem* i = l; i != nullptr; i = i->next) {
    const int code = asline(i)->typecode;
    EXPECT_TRUE(code == 1 || code == 2) << code;
    twos += code == 2 ? 1 : 0;
    EXPECT_NEAR(asline(i)->geom.length, 5.0f, 1e-4);
  }
  EXPECT_EQ(twos, 2);
  zitemtree* tree = treeadditems(nullptr, l, 0, nullptr);
  zitem* more = lines({{0, 2, 10, 2}});
  zitemtree* t2 = nullptr;
  // A third line crossing the vertical piece above the centre.
  zitem* all = nullptr;
  gettreeitems(tree, &all);
  releasetree(&tree);
  iappitemlist_impl(more, &all);
  t2 = treeadditems(nullptr, all, 0, nullptr);
  splittreeatcrossings(&t2);
  zitem* pieces = nullptr;
  gettreeitems(t2, &pieces);
  EXPECT_EQ(countlist(pieces), 7);
  ideletetree_impl(&t2);
}

TEST(ItemChains, PartOfAClosedChainAndNearestPoints) {
  // A 10 x 10 square from (0,0) counter-clockwise.
  zitem* sq = lines({{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}});
  zitem* part = closedchainpart(sq, {5, -1}, {11, 5});
  ASSERT_NE(part, nullptr);
  EXPECT_NEAR(listlength(part), 10.0f, 1e-3);
  const auto got = ends(part);
  EXPECT_NEAR(got.front()[0], 5, 1e-4);
  EXPECT_NEAR(got.back()[2], 10, 1e-4);
  EXPECT_NEAR(got.back()[3], 5, 1e-4);
  idelitemlist_impl(&part);
  EXPECT_EQ(countlist(sq), 4);

  // Midway between the bottom and top sides: one projection on each.
  zcoord_tag n{}, alt{};
  float pos = 0, altpos = 0;
  nearestchainpoints({3, 5}, sq, &n, &alt, &pos, &altpos);
  EXPECT_NEAR(n.x, 0, 1e-4);  // the left side is nearer (3)
  nearestchainpoints({5, 5}, sq, &n, &alt, &pos, &altpos);
  // All four sides equally near: the first (bottom) wins, the farthest of
  // the others is the top.
  EXPECT_NEAR(n.y, 0, 1e-4);
  EXPECT_NEAR(pos, 5, 1e-4);
  EXPECT_NEAR(alt.y, 10, 1e-4);
  EXPECT_NEAR(altpos, 25, 1e-4);
  // One side clearly nearest: the alternative is the nearest point.
  nearestchainpoints({5, 1}, sq, &n, &alt, &pos, &altpos);
  EXPECT_FLOAT_EQ(alt.x, n.x);
  EXPECT_FLOAT_EQ(alt.y, n.y);
  EXPECT_FLOAT_EQ(altpos, pos);
  idelitemlist_impl(&sq);
}

}  // namespace
