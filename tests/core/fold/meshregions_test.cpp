// Holes and loops taken out of the regions of a face mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/fold/edgefolds.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/meshtriangles.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "meshfixture.h"

namespace {

using MeshRegions = FoldDocTest;

zitemlistnode* group(zitem* items, int kind) {
  zitemlistnode* n = alloclistnode();
  n->items = items;
  n->value = kind;
  return n;
}
zholesec* loop(zitem* items) {
  zholesec* l = allocholesec();
  l->items = items;
  return l;
}
float area(const zitemlistnode* g) { return g->items != nullptr ? std::fabs(calcchainarea(g->items)) : 0.0f; }
int count(const zitemlistnode* c) {
  int n = 0;
  for (; c != nullptr; c = c->next) ++n;
  return n;
}
// Every item starts where the one before it ends, the last closing on the
// first: the region reads as one path.
bool onepath(const zitem* l) {
  for (const zitem* it = l; it != nullptr; it = it->next) {
    const zcoord_tag e = itemend(it), s = itemstart(it->next != nullptr ? it->next : l);
    if (std::fabs(e.x - s.x) > 0.005f || std::fabs(e.y - s.y) > 0.005f) return false;
  }
  return l != nullptr;
}

TEST_F(MeshRegions, OneLoopOutOfOneRegion) {
  struct {
    const char* what;
    std::vector<zcoord_tag> loop;
    int regions;
    float area;  // of all regions together
  } cases[] = {
      {"inside: kept as a bridged hole", {{4, 4}, {6, 4}, {6, 6}, {4, 6}}, 1, 100 - 4},
      {"covering: the region goes", {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}, 1, 0},
      {"apart, extents meeting: unchanged", {{11, 0}, {12, 0}, {12, 12}, {-2, 12}, {-2, 11}, {11, 11}}, 1, 100},
      {"across: two parts of its kind", {{4, -1}, {6, -1}, {6, 11}, {4, 11}}, 2, 100 - 20},
      {"notch", {{8, 4}, {12, 4}, {12, 6}, {8, 6}}, 1, 100 - 4},
      // The cut would leave a 0.08 sliver at the left, dropped as too thin:
      // the one part left holds less than it should, so the region stays.
      {"sliver beside it: abandoned", {{0.08f, -0.01f}, {5, -0.01f}, {5, 10.01f}, {0.08f, 10.01f}}, 1, 100},
  };
  for (const auto& c : cases) {
    zitemlistnode* r = group(foldtest::square(0, 0, 10), 5);
    zitem* l = nullptr;
    {
      std::vector<zcoord_tag> pts = c.loop;
      zitem* tail = nullptr;
      for (size_t k = 0; k < pts.size(); ++k)
        appenditemtail(straightline(pts[k], pts[(k + 1) % pts.size()], 1), &l, &tail);
    }
    cutregionbyloop(nullptr, l, r);
    EXPECT_EQ(count(r), c.regions) << c.what;
    float total = 0;
    for (const zitemlistnode* g = r; g != nullptr; g = g->next) {
      total += area(g);
      EXPECT_EQ(g->value, 5) << c.what;
      if (g->items != nullptr) { EXPECT_TRUE(onepath(g->items)) << c.what; }
    }
    EXPECT_NEAR(total, c.area, 1e-2) << c.what;
    idelitemlist_impl(&l);
    freelistchain(&r);
  }
}

TEST_F(MeshRegions, LoopsMeetTheHolesARegionHoldsAlready) {
  // The region holds a bridged hole 4..6; a second loop joins it where they
  // overlap, covers it, lies inside it or stands apart.
  struct {
    const char* what;
    float x0, y0, x1, y1;
    float area;
  } cases[] = {
      {"overlapping", 5, 5, 7, 7, 100 - 7},
      {"covering", 3, 3, 7, 7, 100 - 16},
      {"inside", 4.5f, 4.5f, 5.5f, 5.5f, 100 - 4},
      {"apart", 7, 7, 8, 8, 100 - 5},
  };
  for (const auto& c : cases) {
    zitemlistnode* r = group(foldtest::square(0, 0, 10), 0);
    zitem* first = foldtest::square(4, 4, 2);
    cutregionbyloop(nullptr, first, r);
    ASSERT_NEAR(area(r), 96, 1e-3) << c.what;
    zitem* l = foldtest::outline({{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}});
    cutregionbyloop(nullptr, l, r);
    EXPECT_EQ(count(r), 1) << c.what;
    EXPECT_NEAR(area(r), c.area, 1e-2) << c.what;
    EXPECT_TRUE(onepath(r->items)) << c.what;
    idelitemlist_impl(&first);
    idelitemlist_impl(&l);
    freelistchain(&r);
  }
}

TEST_F(MeshRegions, HolesOfTheFaceOutOfEveryRegionButBendStrips) {
  // Two holes inside the plain region, one of them also across a strip
  // quad; the bend strip before splitting keeps its outline; a wall loop
  // round the first hole cuts it once, the hole inside it nothing more.
  zitemlistnode* plain = group(foldtest::square(0, 0, 10), 0);
  zitemlistnode* quad = group(foldtest::outline({{0, 10}, {10, 10}, {10, 11}, {0, 11}}), 3);
  zitemlistnode* strip = group(foldtest::outline({{0, 11}, {10, 11}, {10, 12}, {0, 12}}), 2);
  plain->next = quad;
  quad->next = strip;
  zholesec* holes = loop(foldtest::square(2, 2, 1));
  holes->next = loop(foldtest::outline({{6, 9}, {6, 12}, {7, 12}, {7, 9}}));  // clockwise
  zholesec* walls = loop(foldtest::square(1.8f, 1.8f, 1.4f));
  cutregionsbyholes(plain, walls, nullptr, &holes, 0.5f);
  // The holes are sorted by the right edge of their extents, turned
  // counter-clockwise.
  ASSERT_NE(holes->next, nullptr);
  EXPECT_GT(calcchainarea(holes->items), 0);
  EXPECT_NEAR(calcchainarea(holes->items), 3, 1e-4);
  float plainarea = 0, quadarea = 0;
  int n = 0;
  for (const zitemlistnode* g = plain; g != nullptr; g = g->next, ++n) {
    if (g->value == 0) plainarea += area(g);
    if (g->value == 3) quadarea += area(g);
    if (g->value == 2) { EXPECT_FLOAT_EQ(area(g), 10); }
    if (g->value != 2) { EXPECT_TRUE(onepath(g->items)); }
  }
  EXPECT_NEAR(plainarea, 100 - 1.96f - 1, 1e-2);
  EXPECT_NEAR(quadarea, 10 - 1, 1e-2);
  EXPECT_EQ(n, 4);  // the quad falls in two
  releaseholeseclist(&holes);
  releaseholeseclist(&walls);
  freelistchain(&plain);
}

TEST_F(MeshRegions, ManyHolesInOneRegion) {
  // Forty holes in a row, each inside a wall loop of its own and one pair
  // overlapping: the region is cut into a ring and strips first, and the
  // pieces by the holes, overlapping ones joined.
  zitemlistnode* r = group(foldtest::square(0, 0, 100), 0);
  zholesec* holes = nullptr;
  zholesec* walls = nullptr;
  for (int k = 0; k < 40; ++k) {
    const float x = 2.0f + 2.4f * k;
    zholesec* h = loop(foldtest::square(x, 10, 1));
    h->next = holes;
    holes = h;
    zholesec* w = loop(foldtest::square(x - 0.1f, 9.9f, 1.2f));
    w->next = walls;
    walls = w;
  }
  zholesec* a = loop(foldtest::square(50, 50, 2));
  zholesec* b = loop(foldtest::square(51, 51, 2));
  a->next = b;
  b->next = holes;
  holes = a;
  cutregionsbyholes(r, walls, nullptr, &holes, 0.5f);
  EXPECT_GT(count(r), 2);
  float total = 0.0f;
  for (const zitemlistnode* g = r; g != nullptr; g = g->next) {
    EXPECT_TRUE(onepath(g->items));
    total += area(g);
  }
  EXPECT_NEAR(total, 10000 - 40 * 1.44f - 7, 0.05);
  releaseholeseclist(&holes);
  releaseholeseclist(&walls);
  freelistchain(&r);
}

TEST_F(MeshRegions, ALoopInsideAnotherTakesNothingMore) {
  // The hole's loops and the extra loops (walls) of each case: the region
  // loses what they cover together, once, and the hole list is left whole.
  struct {
    const char* what;
    float hx, hy, hs;  // the hole
    float rx, ry, rs;  // the loop around it
    float lost;
  } cases[] = {
      {"ring sharing two sides of the hole", 10, 10, 4, 10, 10, 5, 25},
      {"ring clear of the hole", 11, 11, 2, 10, 10, 5, 25},
      {"the same loop twice", 10, 10, 4, 10, 10, 4, 16},
      {"hole holding the loop", 10, 10, 6, 11, 11, 2, 36},
  };
  for (const auto& c : cases) {
    zitemlistnode* r = group(foldtest::square(0, 0, 20), 0);
    zholesec* holes = loop(foldtest::square(c.hx, c.hy, c.hs));
    zholesec* walls = loop(foldtest::square(c.rx, c.ry, c.rs));
    cutregionsbyholes(r, walls, nullptr, &holes, 0.5f);
    EXPECT_EQ(count(r), 1) << c.what;
    EXPECT_TRUE(onepath(r->items)) << c.what;
    EXPECT_NEAR(area(r), 400 - c.lost, 0.05) << c.what;
    ASSERT_NE(holes, nullptr);
    EXPECT_EQ(holes->next, nullptr) << c.what;
    EXPECT_NEAR(std::fabs(calcchainarea(holes->items)), c.hs * c.hs, 1e-3) << c.what;
    releaseholeseclist(&holes);
    releaseholeseclist(&walls);
    freelistchain(&r);
  }
}

TEST_F(MeshRegions, PinchedLoopsSortingSliversAndMarkers) {
  // A loop of cut items that comes back through one point twice falls in
  // two there.
  zholesec* pinched = loop(foldtest::outline({{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {0, 2}}));
  zholesec* plain = loop(foldtest::square(10, 0, 2));
  pinched->next = plain;
  EXPECT_TRUE(splitpinchedloops(pinched));
  ASSERT_NE(pinched->next, plain);
  EXPECT_NEAR(std::fabs(calcchainarea(pinched->items)) + std::fabs(calcchainarea(pinched->next->items)), 8, 1e-4);
  EXPECT_EQ(pinched->next->next, plain);
  EXPECT_FALSE(splitpinchedloops(plain));
  // Largest right edge first.
  sortloopsbyextent(&pinched);
  EXPECT_EQ(pinched, plain);
  // Slivers: too narrow, or too little area for their size.
  zholesec* list = loop(foldtest::outline({{0, 0}, {5, 0}, {5, 0.05f}, {0, 0.05f}}));
  list->next = loop(foldtest::square(0, 0, 1));
  list->next->next = loop(foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {9.95f, 0.05f}}));  // area 0.5 for size 20
  dropsliverloops(0.1f, 0.05f, &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_FLOAT_EQ(std::fabs(calcchainarea(list->items)), 1);
  releaseholeseclist(&list);
  releaseholeseclist(&pinched);
  // Marker items of one chain split the items of another under their
  // starts, never at an item's end.
  zitem* markers = meshtest::coded({{3, 0}, {3, 5}, {0, 5}}, {99, 99, 99});
  zitemlistnode* a = group(markers, 0);
  zitemlistnode* b = group(foldtest::outline({{0, 0}, {10, 0}, {10, 10}}), 0);
  splitatmarkers(a, b);
  EXPECT_EQ(countlist(b->items), 4);  // split at (3, 0) only
  freelistchain(&a);
  freelistchain(&b);
}

}  // namespace

namespace {

// Damaged regions and holes from a fixed seed (sides of no length,
// coordinates that are not numbers, holes of no size, strips whose rows
// meet, tight triangle arrays): the triangles name known points and never
// pass the array, the region cuts end, and the region records go back.
TEST_F(MeshRegions, RandomDamageIsSurvived) {
  std::mt19937 rng(115);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const int32_t nodes = listnodesinuse();
  int faults = 0, triangles = 0;
  for (int round = 0; round < 120; ++round) {
    // A ring of points round the middle, now and then doubled or broken.
    const int n = 3 + static_cast<int>(u(rng) * 10);
    std::vector<zcoord_tag> pts;
    for (int k = 0; k < n; ++k) {
      const float a = 6.2831853f * (k + 0.4f * u(rng)) / n, r = 5 + 10 * u(rng);
      pts.push_back({r * std::cos(a), r * std::sin(a)});
      if (u(rng) < 0.1f) pts.push_back(pts.back());
    }
    if (round % 29 == 7) pts[1].y = std::nanf("");
    zitem* ring = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k < pts.size(); ++k)
      appenditemtail(straightline(pts[k], pts[(k + 1) % pts.size()], 1), &ring, &tail);
    // A strip of twelve items whose rows meet at random rungs.
    std::vector<zcoord_tag> strip{{0, 20}};
    for (int k = 0; k < 6; ++k) strip.push_back({2.0f * k, u(rng) < 0.3f ? 20.0f : 22.0f});
    for (int k = 5; k >= 1; --k) strip.push_back({2.0f * k, 20});
    zitem* stripitems = nullptr;
    tail = nullptr;
    for (size_t k = 0; k < strip.size(); ++k) {
      zitem* l = straightline(strip[k], strip[(k + 1) % strip.size()], k == 0 ? (u(rng) < 0.5f ? 4 : 2) : 1);
      appenditemtail(l, &stripitems, &tail);
    }
    zitemlistnode* chain = group(stripitems, 2 + static_cast<int>(u(rng) * 3));
    chain->next = group(icopyitemlist_impl(ring, nullptr), 0);
    std::vector<float> xy;
    for (const zitemlistnode* g = chain; g != nullptr; g = g->next)
      for (const zitem* it = g->items; it != nullptr; it = it->next) xy.push_back(itemstart(it).x), xy.push_back(itemstart(it).y);
    const int32_t np = static_cast<int32_t>(xy.size() / 2);
    zpointtree index;
    initpointtree(xy.data(), np, np, &index);
    const int32_t capacity = round % 4 == 0 ? 3 : 8 + np;
    std::vector<int32_t> tri(static_cast<size_t>(3 * capacity), -7);
    try {
      const int32_t nt = splitpc(nullptr, chain, &index, np, tri.data(), capacity);
      ASSERT_LE(nt, capacity) << round;
      triangles += nt;
      for (int32_t k = 0; k < 3 * nt; ++k) {
        EXPECT_GE(tri[static_cast<size_t>(k)], 0) << round;
        EXPECT_LT(tri[static_cast<size_t>(k)], np) << round;
      }
    } catch (const zrangefault&) {
      ++faults;
    }
    freepointtree(&index);
    freelistchain(&chain);
    // The ring as a region, cut by holes of every kind.
    zitemlistnode* region = group(ring, static_cast<int>(u(rng) * 4));
    zholesec* holes = nullptr;
    const int nh = static_cast<int>(u(rng) * 6);
    for (int k = 0; k < nh; ++k) {
      const float x = -12 + 24 * u(rng), y = -12 + 24 * u(rng);
      const float s = u(rng) < 0.15f ? 0.0f : 0.5f + 8 * u(rng);
      zholesec* h = loop(u(rng) < 0.1f ? foldtest::square(x, std::nanf(""), s) : foldtest::square(x, y, s));
      h->next = holes;
      holes = h;
    }
    zholesec* extra = u(rng) < 0.3f ? loop(foldtest::square(-3, -3, 6)) : nullptr;
    try {
      cutregionsbyholes(region, extra, nullptr, &holes, 0.5f);
    } catch (const zrangefault&) {
      ++faults;
    }
    for (const zitemlistnode* g = region; g != nullptr; g = g->next)
      if (round % 29 != 7 && g->items != nullptr) { EXPECT_TRUE(std::isfinite(calcchainarea(g->items))) << round; }
    releaseholeseclist(&holes);
    releaseholeseclist(&extra);
    freelistchain(&region);
  }
  // The tight arrays fault some of the time, never every time.
  EXPECT_GT(faults, 0);
  EXPECT_LT(faults, 240);
  EXPECT_GT(triangles, 0);
  EXPECT_EQ(listnodesinuse(), nodes);
}

}  // namespace
