// Chain offsets: corners, loop removal, gaps and fixed items, the copy and
// closed-chain services, bands, and the loop by loop offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/geom/itemends.h"
#include "../geom/chainitems.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

using chaintest::polygon;

zitem* square(float x0, float y0, float size) {
  return polygon({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}});
}

using chaintest::arcitem;

int arcs(const zitem* list, float radius) {
  int n = 0;
  for (; list != nullptr; list = list->next)
    if (asline(list)->geom.radius > 0 && std::fabs(asline(list)->geom.radius - radius) < 1e-3) ++n;
  return n;
}

bool closedchainends(const zitem* list) {
  const zitem* last = list;
  while (last->next != nullptr) last = last->next;
  return std::fabs(asline(list)->geom.startx - asline(last)->geom.endx) < 0.005 &&
         std::fabs(asline(list)->geom.starty - asline(last)->geom.endy) < 0.005;
}

// Connected pieces of a list (consecutive items meeting end to start).
int pieces(const zitem* list) {
  int n = 0;
  const zitem* prev = nullptr;
  for (; list != nullptr; prev = list, list = list->next) {
    if (prev == nullptr || std::fabs(asline(prev)->geom.endx - asline(list)->geom.startx) > 0.005 ||
        std::fabs(asline(prev)->geom.endy - asline(list)->geom.starty) > 0.005)
      ++n;
  }
  return n;
}

TEST(ChainOffset, SquareCornersBySideAndStyle) {
  struct Case {
    float d;
    int style;
    int items;
    int arcs;
    float length;
    float area;
  } cases[] = {
      {1, 0, 8, 4, 46.283f, 143.142f},  // quarter arcs of radius 1
      {1, 1, 4, 0, 48, 144},            // sides extended to a 12 x 12
      {-1, 0, 4, 0, 32, 64},            // an 8 x 8
      {-1, 1, 4, 0, 32, 64},
  };
  for (const Case& c : cases) {
    zitem* chain = square(0, 0, 10);
    EXPECT_EQ(offsetchain(c.d, c.style, 0, &chain), 0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(countlist(chain), c.items) << c.d << " " << c.style;
    EXPECT_EQ(arcs(chain, 1), c.arcs);
    EXPECT_NEAR(listlength(chain), c.length, 2e-3);
    EXPECT_NEAR(calcchainarea(chain), c.area, 2e-2);
    EXPECT_TRUE(closedchainends(chain));
    idelitemlist_impl(&chain);
  }
}

// Two sides meeting at a convex turn of the angle, offset by 1 to the
// outside of the turn.
zitem* turn(float degrees) {
  const float a = degrees * 3.14159265f / 180.0f;
  return polygon({{0, 0}, {10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}}, false);
}

TEST(ChainOffset, ConvexTurnsExtendOrGetArcs) {
  // A left turn: its outside is to the right of travel, d > 0.
  zitem* gentle = turn(20);
  EXPECT_EQ(offsetchain(1, 0, 0, &gentle), 0);
  EXPECT_EQ(countlist(gentle), 2);  // the sides extended to meet
  EXPECT_EQ(arcs(gentle, 1), 0);
  idelitemlist_impl(&gentle);

  zitem* sharper = turn(45);
  EXPECT_EQ(offsetchain(1, 0, 0, &sharper), 0);
  EXPECT_EQ(countlist(sharper), 3);
  EXPECT_EQ(arcs(sharper, 1), 1);
  idelitemlist_impl(&sharper);

  // Extended corners beyond 120 degrees: extensions of |d| and an arc.
  zitem* hairpin = turn(160);
  EXPECT_EQ(offsetchain(1, 1, 0, &hairpin), 0);
  ASSERT_EQ(countlist(hairpin), 5);
  const zitem* i = hairpin->next;
  EXPECT_NEAR(asline(i)->geom.length, 1, 1e-3);
  EXPECT_NEAR(asline(i->next)->geom.radius, 0.8237, 1e-3);
  EXPECT_NEAR(asline(i->next->next)->geom.length, 1, 1e-3);
  idelitemlist_impl(&hairpin);
}

TEST(ChainOffset, GapsFailOrSplit) {
  zitem* chain = newlinexy(0, 0, 10, 0);
  appenditem(&chain, newlinexy(10.01f, 0, 20, 0));
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  EXPECT_EQ(offsetchain(1, 0, 0, &chain), 2);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(offsetchain(1, 0, 1, &copy), 0);
  EXPECT_EQ(pieces(copy), 2);
  EXPECT_NEAR(asline(copy)->geom.starty, -1, 1e-4);
  idelitemlist_impl(&copy);
}

TEST(ChainOffset, ChainCutWhereItClosesAndSingleItems) {
  // A square whose end comes back to its start, then a line elsewhere: the
  // square is a closed run of its own (no gap is reported after it) and
  // grows with its corner arcs; the line is offset on its own.
  zitem* chain = square(0, 0, 10);
  appenditem(&chain, newlinexy(50, 0, 60, 0));
  EXPECT_EQ(offsetchain(1, 0, 0, &chain), 0);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(pieces(chain), 2);
  EXPECT_EQ(countlist(chain), 9);
  EXPECT_EQ(arcs(chain, 1), 4);
  EXPECT_NEAR(listlength(chain), 46.283f + 10, 2e-3);
  idelitemlist_impl(&chain);

  // One item: its plain offset, no corner items.
  zitem* line = newlinexy(0, 0, 10, 0);
  EXPECT_EQ(offsetchain(1, 0, 0, &line), 0);
  ASSERT_EQ(countlist(line), 1);
  EXPECT_NEAR(asline(line)->geom.starty, -1, 1e-5);
  EXPECT_NEAR(asline(line)->geom.length, 10, 1e-4);
  idelitemlist_impl(&line);
  zitem* arc = arcitem(0, 0, 5, 0, 1.5707963f);
  EXPECT_EQ(offsetchain(1, 1, 0, &arc), 0);
  ASSERT_EQ(countlist(arc), 1);
  EXPECT_NEAR(asline(arc)->geom.radius, 6, 1e-4);
  idelitemlist_impl(&arc);
}

TEST(ChainOffset, FixedItemStaysAndBridgesItsGap) {
  zitem* chain = newlinexy(0, 0, 10, 0);
  zlineitem* fixed = newlinexy(10, 0.5f, 12, 0.5f);
  fixed->bridgeset = 'e';
  fixed->typecode = 32767;
  appenditem(&chain, fixed);
  appenditem(&chain, newlinexy(12, 0, 20, 0));
  EXPECT_EQ(offsetchain(1, 0, 0, &chain), 0);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(pieces(chain), 1);
  bool found = false;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (g.startx == 10 && g.starty == 0.5f && g.endx == 12 && g.endy == 0.5f) found = true;
  }
  EXPECT_TRUE(found);
  idelitemlist_impl(&chain);
}

TEST(ChainOffset, LoopRemoval) {
  // A dumbbell: two 10 x 10 ends joined by a neck 2 wide pinch into two
  // islands when shrunk by 1.5, each turning as the source does (7 x 7 with
  // a rounded bump where the neck was).
  zitem* bell = polygon({{0, 0}, {10, 0}, {10, 4}, {20, 4}, {20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 6},
                         {10, 6}, {10, 10}, {0, 10}});
  EXPECT_EQ(offsetchain(-1.5f, 0, 0, &bell), 0);
  ASSERT_NE(bell, nullptr);
  EXPECT_EQ(pieces(bell), 2);
  EXPECT_GT(calcchainarea(bell), 2 * 7 * 7);
  EXPECT_LT(calcchainarea(bell), 2 * 7 * 7 + 1);
  idelitemlist_impl(&bell);

  // An L grown by 2: the loop at its concave corner is dropped.
  zitem* ell = polygon({{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}});
  EXPECT_EQ(offsetchain(2, 1, 0, &ell), 0);
  ASSERT_NE(ell, nullptr);
  EXPECT_EQ(pieces(ell), 1);
  EXPECT_EQ(countlist(ell), 6);
  EXPECT_NEAR(calcchainarea(ell), 14 * 7 + 7 * 7, 0.05);
  idelitemlist_impl(&ell);

  // An open zigzag offset into its own overlap keeps the path end to end.
  zitem* vee = polygon({{0, 10}, {5, 0}, {10, 10}}, false);
  EXPECT_EQ(offsetchain(-1, 0, 0, &vee), 0);
  ASSERT_NE(vee, nullptr);
  EXPECT_EQ(countlist(vee), 2);
  EXPECT_EQ(pieces(vee), 1);
  idelitemlist_impl(&vee);

  // Four quarter arcs shrunk to chords: what is left is no outline.
  zitem* round = nullptr;
  for (int k = 0; k < 4; ++k) appenditem(&round, arcitem(0, 0, 1, 1.5707963f * k, 1.5707963f));
  EXPECT_EQ(offsetchain(-0.99f, 0, 0, &round), 0);
  EXPECT_EQ(round, nullptr);
  idelitemlist_impl(&round);

  // A circle shrunk past its radius vanishes.
  zitem* circle = arcitem(0, 0, 2, 0, 6.2831853f);
  EXPECT_EQ(offsetchain(-3, 0, 0, &circle), 0);
  EXPECT_EQ(circle, nullptr);
}

TEST(ChainOffset, LoopRemovalOfOpenAndSelfClosingChains) {
  // A notch 1 wide, offset by 2 to the side it opens on: the loop its walls
  // make is dropped and the path runs from its start to its end at y = 2,
  // dipping over the notch where the two corner arcs meet.
  zitem* notch = polygon({{0, 0}, {10, 0}, {10, -1}, {11, -1}, {11, 0}, {20, 0}}, false);
  EXPECT_EQ(offsetchain(-2, 0, 0, &notch), 0);
  ASSERT_NE(notch, nullptr);
  EXPECT_EQ(pieces(notch), 1);
  float length = 0;
  const float dip = std::sqrt(4.0f - 0.25f);
  for (const zitem* i = notch; i != nullptr; i = i->next) {
    EXPECT_GT(asline(i)->geom.starty, dip - 0.005f);
    EXPECT_LT(asline(i)->geom.endy, 2.005f);
    length += asline(i)->geom.length;
  }
  EXPECT_NEAR(asline(notch)->geom.startx, 0, 0.005);
  // Two lines of 10 and 9 and two arcs of radius 2 from the top to the dip.
  EXPECT_NEAR(length, 19 + 4 * std::atan2(0.5f, dip), 0.002);
  idelitemlist_impl(&notch);

  // An open horseshoe with converging legs whose inward offset meets itself
  // comes back closed, turning the way the horseshoe runs (clockwise).
  zitem* shoe = polygon({{3, 0}, {0, 10}, {5, 10}, {10, 10}, {7, 0}}, false);
  EXPECT_EQ(offsetchain(2.5f, 1, 0, &shoe), 0);
  ASSERT_NE(shoe, nullptr);
  EXPECT_TRUE(closedchainends(shoe));
  EXPECT_EQ(pieces(shoe), 1);
  EXPECT_LT(calcchainarea(shoe), 0);
  for (const zitem* i = shoe; i != nullptr; i = i->next) EXPECT_GT(asline(i)->geom.starty, 1.2f);
  idelitemlist_impl(&shoe);

  // A single item too short to offset gives nothing, and no failure.
  zitem* speck = polygon({{0, 0}, {0.003f, 0}}, false);
  EXPECT_EQ(offsetchain(1, 0, 0, &speck), 0);
  EXPECT_EQ(speck, nullptr);

  // A square shrunk past half its side vanishes; grown, it keeps its
  // orientation (positive area) under both corner styles.
  for (int style : {0, 1}) {
    zitem* gone = square(0, 0, 4);
    EXPECT_EQ(offsetchain(-2.5f, style, 0, &gone), 0) << style;
    EXPECT_EQ(gone, nullptr) << style;
    zitem* grown = square(0, 0, 4);
    EXPECT_EQ(offsetchain(1, style, 0, &grown), 0) << style;
    ASSERT_NE(grown, nullptr);
    EXPECT_GT(calcchainarea(grown), 16) << style;
    idelitemlist_impl(&grown);
  }
}

TEST(ChainOffset, LoopRemovalAloneOnAChainOffsetElsewhere) {
  // Item by item offsets joined end to start, overlaps left in: the loop
  // removal alone gives what the whole offset would.
  const float a = 0.894427f, b = 0.447214f;  // the unit normals of the V's legs
  struct {
    const char* what;
    std::vector<zcoord_tag> source;
    bool closed;
    float d;
    std::vector<zcoord_tag> offset;
    int items;  // -1: nothing left
    float area;
    zcoord_tag start, end;
  } cases[] = {
      {"open V, legs crossing inside", {{0, 10}, {5, 0}, {10, 10}}, false, -1,
       {{a, 10 + b}, {5 + a, b}, {5 - a, b}, {10 - a, 10 + b}}, 2, 0, {a, 10 + b}, {10 - a, 10 + b}},
      {"L grown, loop at the inner corner", {{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}}, true, 2,
       {{-2, -2}, {12, -2}, {12, 5}, {3, 5}, {5, 3}, {5, 12}, {-2, 12}}, 6, 147, {-2, -2}, {-2, -2}},
      {"one item too short", {{0, 0}, {0.003f, 0}}, false, 1, {{0, -1}, {0.003f, -1}}, -1, 0, {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    zitem* source = polygon(c.source, c.closed);
    zitem* chain = polygon(c.offset, c.closed);
    cleanoffsetchain(c.d, source, &chain);
    idelitemlist_impl(&source);
    if (c.items < 0) {
      EXPECT_EQ(chain, nullptr) << c.what;
      idelitemlist_impl(&chain);
      continue;
    }
    ASSERT_NE(chain, nullptr) << c.what;
    EXPECT_EQ(countlist(chain), c.items) << c.what;
    EXPECT_EQ(pieces(chain), 1) << c.what;
    if (c.closed) {
      EXPECT_TRUE(closedchainends(chain)) << c.what;
      EXPECT_NEAR(calcchainarea(chain), c.area, 0.05) << c.what;  // the source's own turn
    } else {
      const zitem* last = chain;
      while (last->next != nullptr) last = last->next;
      EXPECT_NEAR(asline(chain)->geom.startx, c.start.x, 0.005) << c.what;
      EXPECT_NEAR(asline(chain)->geom.starty, c.start.y, 0.005) << c.what;
      EXPECT_NEAR(asline(last)->geom.endx, c.end.x, 0.005) << c.what;
      EXPECT_NEAR(asline(last)->geom.endy, c.end.y, 0.005) << c.what;
    }
    idelitemlist_impl(&chain);
  }

  // An item left collapsed by its offset loses the mark once it is kept;
  // a loop made mostly of such items (7 times their length or less of
  // others) is dropped.
  zitem* source = square(0, 0, 10);
  zitem* grown = polygon({{-1, -1}, {11, -1}, {11, 10.9f}, {10.9f, 11}, {-1, 11}});
  asline(grown->next->next)->bridgekind = 251;  // the chamfer
  cleanoffsetchain(1, source, &grown);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(countlist(grown), 5);
  EXPECT_NEAR(calcchainarea(grown), 144, 0.05);
  for (const zitem* i = grown; i != nullptr; i = i->next) EXPECT_NE(asline(i)->bridgekind, 251);
  idelitemlist_impl(&grown);
  for (int marked : {1, 2}) {
    zitem* loop = square(-1, -1, 12);
    zitem* it = loop;
    for (int k = 0; k < marked; ++k, it = it->next) asline(it)->bridgekind = 251;
    cleanoffsetchain(1, source, &loop);
    EXPECT_EQ(loop, nullptr) << marked;  // a quarter of the loop or more
    idelitemlist_impl(&loop);
  }
  zitem* kept = square(-1, -1, 12);
  cleanoffsetchain(1, source, &kept);
  EXPECT_EQ(countlist(kept), 4);
  idelitemlist_impl(&kept);
  idelitemlist_impl(&source);
  EXPECT_TRUE(msgok());
}

TEST(ChainOffset, OutlineAndHoleInOneChainKeepTheirOwnTurn) {
  // A counter-clockwise outline and a clockwise hole inside it: their
  // offsets never meet, so each keeps its own loop turning its own way.
  struct Case {
    float d;
    int style;
    float outer;  // area of the outline's offset
    float hole;   // of the hole's (clockwise, negative)
  } cases[] = {{1, 1, 484, -64}, {1, 0, 484 - 4 * (1 - 3.14159265f / 4), -64}, {-1, 1, 324, -144}};
  for (const Case& c : cases) {
    zitem* chain = square(0, 0, 20);
    iappitemlist_impl(polygon({{5, 5}, {5, 15}, {15, 15}, {15, 5}}), &chain);
    EXPECT_EQ(offsetchain(c.d, c.style, 0, &chain), 0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(pieces(chain), 2) << c.d << " " << c.style;
    EXPECT_NEAR(calcchainarea(chain), c.outer + c.hole, 0.01) << c.d << " " << c.style;
    float lo = 1e9f, hi = -1e9f;
    for (const zitem* i = chain; i != nullptr; i = i->next) {
      lo = std::min(lo, asline(i)->geom.startx);
      hi = std::max(hi, asline(i)->geom.startx);
    }
    EXPECT_NEAR(lo, -c.d, 1e-4) << c.d << " " << c.style;
    EXPECT_NEAR(hi, 20 + c.d, 1e-4) << c.d << " " << c.style;
    idelitemlist_impl(&chain);
  }
}

TEST(ChainOffset, ScrapsOfTheCutsAreNoPaths) {
  // Zigzags whose offsets cross many times near one spot: the cuts leave
  // bits under 0.015 beside the paths and loops; they do not come back as
  // paths of their own (the second zigzag's offset keeps nothing else).
  struct {
    float d;
    int style;
    bool path;
    std::vector<zcoord_tag> points;
  } cases[] = {
      {0.757443964f, 1, true, {{14.5599737f, 17.5108204f}, {19.2399368f, 14.5439959f}, {5.11833286f, 6.19309616f},
                         {5.13450575f, 11.3494835f}, {9.59601498f, 4.04132509f}, {5.24041271f, 4.6918025f},
                         {6.1778779f, 12.0653925f}, {1.2530756f, 17.2941513f}, {4.0263629f, 5.23884249f},
                         {17.2644024f, 14.4817543f}}},
      {-1.06806493f, 1, false, {{11.7865934f, 2.09913063f}, {19.8524551f, 1.83826101f}, {11.2339516f, 2.05326009f},
                         {1.72115743f, 6.50643063f}, {11.7458925f, 6.4425478f}, {17.9571075f, 1.41424346f},
                         {16.6439991f, 2.24723387f}}},
  };
  for (const auto& c : cases) {
    zitem* chain = polygon(c.points, false);
    EXPECT_EQ(offsetchain(c.d, c.style, 0, &chain), c.path ? 0 : 3) << c.d;
    EXPECT_EQ(chain != nullptr, c.path) << c.d;
    if (chain == nullptr) continue;
    float length = 0;
    const zitem* prev = nullptr;
    for (const zitem* i = chain; i != nullptr; prev = i, i = i->next) {
      if (prev != nullptr && (std::fabs(asline(prev)->geom.endx - asline(i)->geom.startx) > 0.005f ||
                              std::fabs(asline(prev)->geom.endy - asline(i)->geom.starty) > 0.005f)) {
        EXPECT_GE(length, 0.015f) << c.d;
        length = 0;
      }
      length += asline(i)->geom.length;
    }
    EXPECT_GE(length, 0.015f) << c.d;
    idelitemlist_impl(&chain);
  }
  // A lone short item still gives its offset.
  zitem* bit = polygon({{0, 0}, {0.01f, 0}}, false);
  EXPECT_EQ(offsetchain(1, 0, 0, &bit), 0);
  ASSERT_NE(bit, nullptr);
  EXPECT_NEAR(asline(bit)->geom.starty, -1, 1e-4);
  idelitemlist_impl(&bit);
}

TEST(ChainOffset, OpenRunAcrossAnOutlineLeavesTheOutlineItsTurn) {
  // A line across a square in one chain: their offsets cross, so they are
  // cleaned together. The square's own turn decides which loops stay, on
  // either side: the line (an open run) cannot say which way a loop turns,
  // and its open paths do not stay beside a closed run.
  for (float d : {1.0f, -1.0f}) {
    for (bool clockwise : {false, true}) {
      zitem* chain = clockwise ? polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}) : square(0, 0, 10);
      iappitemlist_impl(polygon({{-3, 5}, {13, 5}}, false), &chain);
      EXPECT_EQ(offsetchain(d, 1, 0, &chain), 0) << d << " " << clockwise;
      ASSERT_NE(chain, nullptr) << d << " " << clockwise;
      EXPECT_TRUE(closedchainends(chain)) << d << " " << clockwise;
      // Grown to 12 x 12 or shrunk to 8 x 8 (mitred), turning its own way.
      const bool grows = (d > 0) != clockwise;
      const float area = grows ? 144 : 64;
      EXPECT_NEAR(calcchainarea(chain), clockwise ? -area : area, 0.01) << d << " " << clockwise;
      idelitemlist_impl(&chain);
    }
  }
}

TEST(ChainOffset, CrossingOffsetsOfTwoOutlinesMergeIntoOne) {
  // Two outlines 0.5 apart grown by 1: the offsets cross, the stretches of
  // each inside the other go and the uncovered ends of the sides along the
  // top and bottom stay, so one outline of the union comes back (the frame
  // of 22 x 12 less its four rounded corners and the two small dips where
  // the inner corner arcs cross).
  zitem* both = square(0, 0, 10);
  iappitemlist_impl(polygon({{10.5f, 0}, {20, 0}, {20, 10}, {10.5f, 10}}), &both);
  EXPECT_EQ(offsetchain(1, 0, 0, &both), 0);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(pieces(both), 1);
  EXPECT_TRUE(closedchainends(both));
  const float corners = 4 * (1 - 3.14159265f / 4);
  EXPECT_LT(calcchainarea(both), 22.0f * 12 - corners);
  EXPECT_GT(calcchainarea(both), 22.0f * 12 - corners - 0.1f);
  for (const zitem* i = both; i != nullptr; i = i->next) {
    EXPECT_FALSE(asline(i)->geom.startx > 10.05f && asline(i)->geom.startx < 10.45f &&
                 asline(i)->geom.starty > 0 && asline(i)->geom.starty < 10);
  }
  idelitemlist_impl(&both);
}

TEST(ChainOffset, LongChainsOffsetWhole) {
  // More items than 16-bit numbers hold.
  const int n = 100000;
  std::vector<zcoord_tag> pts;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n;
    pts.push_back({static_cast<float>(1000 * std::cos(a)), static_cast<float>(1000 * std::sin(a))});
  }
  zitem* chain = polygon(pts);
  EXPECT_EQ(offsetchain(1, 0, 0, &chain), 0);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(pieces(chain), 1);
  EXPECT_NEAR(calcchainarea(chain), M_PI * 1001 * 1001, M_PI * 1001 * 1001 * 1e-3);
  idelitemlist_impl(&chain);
}

TEST(ChainOffset, OutlinesFarApartOffsetEachOnItsOwn) {
  // Loops spread over a wide extent, on both sides of the origin: the
  // crossing and nearness searches must neither mix them up nor lose any.
  const zcoord_tag corners[] = {{-20000, 15000}, {0, 0}, {20000, -15000}, {19980, -15000}};
  struct Case {
    float d;
    int style;
    float area;  // of one loop
  } cases[] = {{1, 0, 143.142f}, {1, 1, 144}, {-1, 0, 64}};
  for (const Case& c : cases) {
    zitem* chain = nullptr;
    zitem* tail = nullptr;
    for (const zcoord_tag& p : corners) {
      zitem* sq = square(p.x, p.y, 10);
      while (sq != nullptr) {
        zitem* nx = sq->next;
        sq->next = nullptr;
        appenditemtail(sq, &chain, &tail);
        sq = nx;
      }
    }
    EXPECT_EQ(offsetchain(c.d, c.style, 1, &chain), 0);
    EXPECT_EQ(pieces(chain), 4) << c.d << " " << c.style;
    EXPECT_NEAR(calcchainarea(chain), 4 * c.area, 0.1) << c.d << " " << c.style;
    idelitemlist_impl(&chain);
  }
}

TEST(ChainOffset, ExtendedCornersOverManyTeeth) {
  // Teeth far smaller than the distance: the extensions of their tips run
  // over one another, and what they cover stays out of the outline; on the
  // larger outline offsets also meet nearly at one point here and there,
  // which must not break the loop.
  for (int n : {10000, 40000}) {
    std::mt19937 rng(27);
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    const double rmax = 40 * std::sqrt(static_cast<double>(n)), side = 2 * M_PI * rmax / n;
    std::vector<zcoord_tag> pts;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n;
      const double r = rmax - (k % 2 == 0 ? 0.0 : side * (0.5 + 0.5 * jitter(rng)));
      pts.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    for (float d : {10.0f, -10.0f}) {
      zitem* rounded = polygon(pts);
      zitem* extended = polygon(pts);
      ASSERT_EQ(offsetchain(d, 0, 0, &rounded), 0);
      ASSERT_EQ(offsetchain(d, 1, 0, &extended), 0);
      ASSERT_NE(extended, nullptr) << n << " " << d;
      EXPECT_EQ(pieces(extended), 1) << n << " " << d;
      const double ar = calcchainarea(rounded), ae = calcchainarea(extended);
      // Extended corners reach further out, or further in, than round ones.
      EXPECT_GT(d > 0 ? ae - ar : ar - ae, 0.0) << n << " " << d;
      EXPECT_NEAR(ae, ar, ar * 2e-3) << n << " " << d;
      idelitemlist_impl(&rounded);
      idelitemlist_impl(&extended);
    }
  }
}

TEST(OffsetServices, CopiesAndClosedChains) {
  zitem* sq = square(0, 0, 10);
  zitem* same = offsetchaincopy(0.004f, 0, 0, sq);
  EXPECT_EQ(countlist(same), 4);
  EXPECT_FLOAT_EQ(asline(same)->geom.startx, 0);
  idelitemlist_impl(&same);
  zitem* grown = offsetchaincopy(1, 0, 1, sq);
  EXPECT_GT(listlength(grown), 40);
  idelitemlist_impl(&grown);
  // Grown with gaps allowed, a result no longer than the source is taken
  // for a failure: the two half steps give the answer (here a hole shrinks).
  zitem* hole = polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  zitem* shrunk = offsetchaincopy(2, 0, 1, hole);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_NEAR(calcchainarea(shrunk), -36, 0.05);
  idelitemlist_impl(&shrunk);
  idelitemlist_impl(&hole);
  zitem* halves = halfoffsetcopy(-2, 0, 0, sq);
  EXPECT_NEAR(calcchainarea(halves), 36, 0.05);
  idelitemlist_impl(&halves);
  EXPECT_EQ(countlist(sq), 4);  // the source stays

  zitem* gone = icopyitemlist_impl(sq, nullptr);
  offsetclosedchain(-6, 0, &gone);
  EXPECT_EQ(gone, nullptr);

  // Two islands of unequal size: the longest stays.
  zitem* bell = polygon({{0, 0}, {10, 0}, {10, 4}, {20, 4}, {20, 1}, {26, 1}, {26, 9}, {20, 9}, {20, 6},
                         {10, 6}, {10, 10}, {0, 10}});
  offsetclosedchain(-1.5f, 0, &bell);
  ASSERT_NE(bell, nullptr);
  EXPECT_EQ(pieces(bell), 1);
  EXPECT_GT(calcchainarea(bell), 49);
  EXPECT_LT(calcchainarea(bell), 49.5);
  idelitemlist_impl(&bell);

  zitem* vanishing = square(0, 0, 2);
  EXPECT_EQ(offsetanychain(-3, 0, &vanishing), 1);
  EXPECT_EQ(vanishing, nullptr);
  zitem* open = newlinexy(0, 0, 10, 0);
  EXPECT_EQ(offsetanychain(1, 0, &open), 0);
  EXPECT_NEAR(asline(open)->geom.starty, -1, 1e-5);
  idelitemlist_impl(&open);
  idelitemlist_impl(&sq);
}

TEST(OffsetServices, OutlineBandAroundALine) {
  zitem* line = newlinexy(0, 0, 10, 0);
  outlinechain(&line, 1);
  ASSERT_EQ(countlist(line), 4);
  EXPECT_EQ(asline(line->next)->typecode, 14);
  EXPECT_EQ(asline(line->next->next->next)->typecode, 14);
  EXPECT_NEAR(std::fabs(calcchainarea(line)), 20, 1e-3);
  EXPECT_TRUE(closedchainends(line));
  idelitemlist_impl(&line);
}

TEST(LoopOffset, CornersRoundOrMitred) {
  zitem* sq = square(0, 0, 10);
  struct Case {
    float d;
    int sharp;
    int arcs;
    float area;
  } cases[] = {{1, 0, 4, 143.142f}, {1, 1, 0, 144}, {-1, 0, 0, 64}};
  for (const Case& c : cases) {
    zitem* out = nullptr;
    offsetloops(0, c.sharp, c.d, sq, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(arcs(out, 1), c.arcs);
    EXPECT_NEAR(std::fabs(calcchainarea(out)), c.area, 0.02);
    idelitemlist_impl(&out);
  }
  EXPECT_EQ(countlist(sq), 4);

  // A turn of 170 degrees: mitres of 2 and a bevel between them.
  const float a = 170 * 3.14159265f / 180;
  zitem* spike = polygon({{0, 0}, {10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}});
  zitem* out = nullptr;
  offsetloops(0, 1, 1, spike, &out);
  ASSERT_NE(out, nullptr);
  // The mitres run 2 past the offset sides (merged with them) and a bevel
  // of 1.644 joins them.
  bool reach = false;
  int bevels = 0;
  for (const zitem* i = out; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (std::fabs(g.endx - 12) < 1e-3 && std::fabs(g.endy + 1) < 1e-3) reach = true;
    if (std::fabs(g.length - 1.644f) < 2e-3) ++bevels;
  }
  EXPECT_TRUE(reach);
  EXPECT_EQ(bevels, 1);
  idelitemlist_impl(&out);
  idelitemlist_impl(&spike);

  zitem* nothing = nullptr;
  zitem* open = newlinexy(0, 0, 10, 0);
  offsetloops(0, 0, 1, open, &nothing);
  EXPECT_EQ(nothing, nullptr);
  idelitemlist_impl(&open);
  idelitemlist_impl(&sq);
}

TEST(LoopOffset, CollapsedArcsAndCornerTypes) {
  // A square with one corner rounded by r 0.5, shrunk by 0.6: the arc
  // gives nothing, the loop stays.
  zitem* round = polygon({{0, 0}, {9.5f, 0}}, false);
  iappitemlist_impl(arcitem(9.5f, 0.5f, 0.5f, -1.5707963f, 1.5707963f), &round);
  iappitemlist_impl(polygon({{10, 0.5f}, {10, 10}, {0, 10}, {0, 0}}, false), &round);
  zitem* out = nullptr;
  offsetloops(0, 0, -0.6f, round, &out);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(arcs(out, 0.5f), 0);
  EXPECT_NEAR(std::fabs(calcchainarea(out)), 8.8f * 8.8f, 0.02);
  idelitemlist_impl(&out);
  idelitemlist_impl(&round);

  // Corner arcs take the type of the longer side they continue.
  zitem* rect = polygon({{0, 0}, {20, 0}, {20, 5}, {0, 5}});
  asline(rect)->typecode = 7;
  asline(rect->next)->typecode = 3;
  offsetloops(0, 0, 1, rect, &out);
  ASSERT_NE(out, nullptr);
  // Each corner takes the type of the longer side beside it: the 20 long
  // sides (7 below, 14 above) win over the 5 long ones (3 right, 14 left).
  int sevens = 0, threes = 0;
  for (const zitem* i = out; i != nullptr; i = i->next) {
    if (asline(i)->geom.radius <= 0) continue;
    if (asline(i)->typecode == 7) ++sevens;
    if (asline(i)->typecode == 3) ++threes;
    EXPECT_NE(asline(i)->typecode, 299);
  }
  EXPECT_EQ(sevens, 2);
  EXPECT_EQ(threes, 0);
  idelitemlist_impl(&out);
  idelitemlist_impl(&rect);
}

TEST(ChainOffset, BadInputGivesAStatusOrNothing) {
  std::mt19937 rng(51);
  std::uniform_real_distribution<float> u(-20, 20);
  for (int round = 0; round < 60; ++round) {
    std::vector<zcoord_tag> pts;
    const int n = 3 + static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) pts.push_back({u(rng), u(rng)});
    if (round % 5 == 0) pts.push_back(pts[0]);            // zero-length closing item
    zitem* chain = polygon(pts, round % 3 != 0);
    if (round % 7 == 0) iappitemlist_impl(icopyitemlist_impl(chain, nullptr), &chain);  // doubled
    if (round % 11 == 0) asline(chain)->geom.endx = NAN;
    if (round % 13 == 0) asline(chain)->geom.startx = 1e30f;
    const float d = u(rng) / 4;
    zitem* copy = offsetchaincopy(d, round % 2, round % 2, chain);
    for (const zitem* i = copy; i != nullptr; i = i->next) {
      EXPECT_TRUE(std::isfinite(asline(i)->geom.startx));
      EXPECT_TRUE(std::isfinite(asline(i)->geom.length));
    }
    idelitemlist_impl(&copy);
    zitem* loops = nullptr;
    offsetloops(0, round % 2, d, chain, &loops);
    idelitemlist_impl(&loops);
    zitem* any = icopyitemlist_impl(chain, nullptr);
    clearmsg();
    offsetanychain(d, round % 2, &any);
    idelitemlist_impl(&any);
    zitemgroup* groups = makeitemchains(nullptr, 1 + round % 2, icopyitemlist_impl(chain, nullptr));
    zitem* joined = mergeitemgroups(&groups);
    idelitemlist_impl(&joined);
    idelitemlist_impl(&chain);
  }
  clearmsg();
}

}  // namespace

namespace {

TEST(LoopJoins, SmallListCleanups) {
  // A retracing pair that is the whole list leaves one zero-length item.
  zitem* pair = newlinexy(0, 0, 10, 0);
  appenditem(&pair, newlinexy(10, 0, 0, 0));
  removereversepairs(&pair);
  ASSERT_EQ(countlist(pair), 1);
  EXPECT_EQ(asline(pair)->geom.length, 0);
  EXPECT_EQ(asline(pair)->geom.startx, 0);
  idelitemlist_impl(&pair);
  // Inside a longer list the pair goes.
  zitem* spur = polygon({{0, 0}, {10, 0}, {10, 5}, {10, 0}, {20, 0}}, false);
  removereversepairs(&spur);
  EXPECT_EQ(countlist(spur), 2);
  idelitemlist_impl(&spur);

  // Arcs below 0.2 go and the gap is bridged; 0.2 itself stays.
  for (float r : {0.1f, 0.2f}) {
    zitem* list = newlinexy(-5, 0, 0, 0);
    asline(list)->typecode = 9;
    iappitemlist_impl(arcitem(r, 0, r, 3.1415927f, -3.1415927f), &list);
    iappitemlist_impl(newlinexy(2 * r, 0, 5, 0), &list);
    removetinyarcs(&list);
    EXPECT_EQ(countlist(list), 3);
    EXPECT_EQ(arcs(list, r), r < 0.2f ? 0 : 1) << r;
    EXPECT_EQ(asline(list->next)->typecode, r < 0.2f ? 9 : 14);
    idelitemlist_impl(&list);
  }

  // A chord of half the cut offset bulges about a centre 5 chords away.
  setcounterplatecutoffset(2.0f);
  zgeomline g{};
  g.radius = -1;
  g.endx = 1;
  g.length = 1;
  bulgeline(&g);
  EXPECT_NEAR(g.centrex, 0.5f, 1e-4);
  EXPECT_NEAR(g.centrey, 5.0f, 1e-3);
  EXPECT_NEAR(g.radius, std::hypot(0.5f, 5.0f), 1e-3);
  setcounterplatecutoffset(0.0f);

  zitem* pieces = newlinexy(0, 0, 1, 0);
  appenditem(&pieces, newlinexy(1, 0, 2, 0));
  asline(pieces->next)->typecode = 102;
  markouterpieces(pieces);
  EXPECT_EQ(asline(pieces)->typecode, 103);
  EXPECT_EQ(asline(pieces)->pointage, 4);
  EXPECT_EQ(asline(pieces->next)->typecode, 102);
  idelitemlist_impl(&pieces);
}

// The stretch's pieces handed to the join step: the source items first ..
// last (of the list) with their offset pieces.
zloopoffset stretchof(zitem* source, zitem* last, zitem* pieces, bool positive) {
  zloopoffset c;
  c.first = source;
  c.previous = last;
  c.current = last->next;
  c.pieces = pieces;
  c.positive = positive ? 1 : 0;
  return c;
}

TEST(LoopJoins, StretchesCloseIntoBandsOrOnThemselves) {
  // An open stretch, positive distance: reversed source copy (pointage
  // 32767), a connector, the pieces, a connector, as one closed loop.
  zitem* source = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zitem* second = source->next;
  zloopoffset c = stretchof(source, second, polygon({{0, -1}, {11, -1}, {11, 10}}, false), true);
  EXPECT_EQ(closeloopjoin(&c), second->next);
  ASSERT_EQ(c.groupcount, 1);
  EXPECT_EQ(c.closedcount, 1);
  EXPECT_EQ(c.pieces, nullptr);
  EXPECT_EQ(c.first, second->next);
  // The source chain is whole again.
  EXPECT_EQ(countlist(source), 4);
  zitem* band = c.groups[0];
  ASSERT_EQ(countlist(band), 6);
  EXPECT_EQ(asline(band)->pointage, 32767);
  EXPECT_EQ(asline(band)->geom.startx, 10);
  EXPECT_EQ(asline(band)->geom.starty, 10);
  EXPECT_EQ(asline(band->next)->pointage, 32767);
  EXPECT_TRUE(closedchainends(band));
  EXPECT_EQ(pieces(band), 1);
  // The strip between source and offset: 10 x 1 plus 1 x 10 plus the corner.
  EXPECT_NEAR(calcchainarea(band), 21.0, 1e-3);
  freeloopoffset(&c);

  // A closed stretch whose pieces close already is kept as it is; for a
  // negative distance it is turned round.
  for (bool positive : {true, false}) {
    zloopoffset k = stretchof(source, source->next->next->next, square(-1, -1, 12), positive);
    closeloopjoin(&k);
    ASSERT_EQ(k.groupcount, 1);
    EXPECT_EQ(countlist(k.groups[0]), 4);
    EXPECT_NEAR(calcchainarea(k.groups[0]), positive ? 144.0 : -144.0, 1e-3);
    freeloopoffset(&k);
  }

  // Pieces of a closed stretch that overshoot each other are cut back to
  // their crossing; ones that stop short are closed by a straight item.
  zloopoffset x = stretchof(source, source->next->next->next,
                            polygon({{-2, 0}, {11, 0}, {11, 11}, {0, 11}, {0, -2}}, false), true);
  closeloopjoin(&x);
  ASSERT_EQ(x.groupcount, 1);
  EXPECT_EQ(countlist(x.groups[0]), 4);
  EXPECT_NEAR(calcchainarea(x.groups[0]), 121.0, 1e-3);
  freeloopoffset(&x);
  zloopoffset g = stretchof(source, source->next->next->next,
                            polygon({{0, 0}, {11, 0}, {11, 11}, {0, 11}, {0, 2}}, false), true);
  closeloopjoin(&g);
  ASSERT_EQ(g.groupcount, 1);
  EXPECT_EQ(countlist(g.groups[0]), 5);
  EXPECT_TRUE(closedchainends(g.groups[0]));
  freeloopoffset(&g);

  // Nothing pending: nothing happens.
  zloopoffset none = stretchof(source, second, nullptr, true);
  EXPECT_EQ(closeloopjoin(&none), second->next);
  EXPECT_EQ(none.groupcount, 0);
  EXPECT_EQ(none.closedcount, 0);
  idelitemlist_impl(&source);
}

TEST(LoopJoins, CounterBandsBulgeTheirConnectors) {
  setcounterplatecutoffset(1.0f);
  zitem* source = polygon({{0, 0}, {10, 0}}, false);
  zloopoffset c = stretchof(source, source, polygon({{0, 1}, {10, 1}}, false), false);
  c.countermode = 1;
  closeloopjoin(&c);
  ASSERT_EQ(c.groupcount, 1);
  const zitem* band = c.groups[0];
  ASSERT_EQ(countlist(band), 4);
  EXPECT_EQ(asline(band)->typecode, 82);
  EXPECT_EQ(asline(band->next)->typecode, 84);
  EXPECT_GT(asline(band->next)->geom.radius, 0);
  EXPECT_EQ(asline(band->next->next->next)->typecode, 84);
  EXPECT_TRUE(closedchainends(band));
  freeloopoffset(&c);
  setcounterplatecutoffset(0.0f);
  idelitemlist_impl(&source);
}

TEST(LoopJoins, RandomStretchesAlwaysCloseOrGoAway) {
  std::mt19937 rng(4051);
  std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
  const float odd[] = {0.0f, 1e30f, std::nanf("")};
  setcounterplatecutoffset(1.0f);
  for (int round = 0; round < 300; ++round) {
    const bool bad = round % 10 == 9;
    std::vector<zcoord_tag> src, off;
    const int n = 1 + static_cast<int>(rng() % 5), m = 1 + static_cast<int>(rng() % 7);
    for (int k = 0; k <= n; ++k) src.push_back({coord(rng), coord(rng)});
    for (int k = 0; k <= m; ++k) off.push_back({coord(rng), coord(rng)});
    if (rng() % 3 == 0) src.back() = src.front();
    if (rng() % 4 == 0) off[1] = off[0];
    if (bad) off[rng() % off.size()].x = odd[rng() % 3];
    zitem* source = polygon(src, false);
    zitem* last = source;
    while (last->next != nullptr) last = last->next;
    zloopoffset c = stretchof(source, last, polygon(off, false), rng() % 2 == 0);
    c.countermode = round % 4 == 3 ? 1 : 0;
    EXPECT_EQ(closeloopjoin(&c), nullptr);
    EXPECT_LE(c.groupcount, 1);
    if (!bad) {
      for (int g = 0; g < c.groupcount; ++g) EXPECT_TRUE(closedchainends(c.groups[g])) << round;
    }
    EXPECT_EQ(countlist(source), n);
    freeloopoffset(&c);
    idelitemlist_impl(&source);
  }
  setcounterplatecutoffset(0.0f);
}

}  // namespace
