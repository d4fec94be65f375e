// The loop by loop offset: stretches closed at gaps, corners and their
// final rule types, combination of the loops, long and broken input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "../geom/chainitems.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

using chaintest::polygon;

using chaintest::arcitem;

void settype(zitem* list, int16_t code, int16_t pointage) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    asline(i)->typecode = code;
    asline(i)->pointage = pointage;
  }
}

int count(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// Every item of finite geometry, each end met by another item's start.
void expectclosedfinite(const zitem* list) {
  std::vector<const zgeomline*> g;
  for (const zitem* i = list; i != nullptr; i = i->next) g.push_back(&asline(i)->geom);
  for (const zgeomline* a : g) {
    ASSERT_TRUE(std::isfinite(a->startx) && std::isfinite(a->endy) && std::isfinite(a->length));
    bool met = false;
    for (const zgeomline* b : g) met = met || (std::fabs(a->endx - b->startx) < 0.01 && std::fabs(a->endy - b->starty) < 0.01);
    EXPECT_TRUE(met) << a->endx << " " << a->endy;
  }
}

TEST(LoopOffsetWalk, LoneCornerTakesItsOwnItemsType) {
  // A 170 degree spike (type 5, pointage 3) with mitred corners, followed
  // by a square of another type: the bevel at the spike's tip has no smooth
  // neighbour and must keep the spike's kind, not the last corner's.
  const float a = 170 * 3.14159265f / 180;
  zitem* items = polygon({{0, 0}, {10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}});
  settype(items, 5, 3);
  zitem* square = polygon({{100, 0}, {110, 0}, {110, 10}, {100, 10}});
  settype(square, 7, 1);
  iappitemlist_impl(square, &items);
  zitem* out = nullptr;
  offsetloops(0, 1, 1, items, &out);
  ASSERT_NE(out, nullptr);
  int bevels = 0;
  for (const zitem* i = out; i != nullptr; i = i->next) {
    const zlineitem* l = asline(i);
    EXPECT_NE(l->typecode, 299);
    if (std::fabs(l->geom.length - 1.644f) < 2e-3) {
      ++bevels;
      EXPECT_EQ(l->typecode, 5);
      EXPECT_EQ(l->pointage, 3);
    }
    // Each outline keeps only its own loop's kind.
    EXPECT_EQ(l->typecode, l->geom.startx > 50 ? 7 : 5);
  }
  EXPECT_EQ(bevels, 1);
  idelitemlist_impl(&out);

  // Untyped items: their corners still lose the marker.
  settype(items, 0, 0);
  offsetloops(0, 0, 1, items, &out);
  ASSERT_NE(out, nullptr);
  for (const zitem* i = out; i != nullptr; i = i->next) EXPECT_EQ(asline(i)->typecode, 0);
  idelitemlist_impl(&out);
  idelitemlist_impl(&items);
}

TEST(LoopOffsetWalk, StretchesAndLoopsCombine) {
  struct Case {
    const char* what;
    float d;
    int sharp;
    float area;  // of the result, by its absolute size
    int items;   // after the final merge; 0 for any
  } cases[] = {
      // An L shape: the inner corner opens away, the stretches close into
      // bands that the combination removes again.
      {"L grows", 1, 0, 75 + 40 + 5 * 3.14159265f / 4 - 1, 0},
      {"L grows sharp", 1, 1, 12 * 12 - 5 * 5, 6},
      // Shrunk, the inner corner is the convex one.
      {"L shrinks", -1, 0, 8 * 8 - 5 * 5 + 1 - 3.14159265f / 4, 7},
      {"L shrinks sharp", -1, 1, 8 * 8 - 5 * 5, 6},
  };
  zitem* ell = polygon({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}});
  for (const Case& c : cases) {
    zitem* out = nullptr;
    offsetloops(0, c.sharp, c.d, ell, &out);
    ASSERT_NE(out, nullptr) << c.what;
    expectclosedfinite(out);
    EXPECT_NEAR(std::fabs(calcchainarea(out)), c.area, 0.02) << c.what;
    if (c.items > 0) {
      EXPECT_EQ(count(out), c.items) << c.what;
    }
    idelitemlist_impl(&out);
  }
  EXPECT_EQ(count(ell), 6);
  idelitemlist_impl(&ell);

  // A sliver whose path turns back at its tip: grown, the tip is capped by
  // a corner arc (the earlier side lies on the offset side); shrunk, it
  // is gone. A clockwise square shrinks for a positive distance; a shrunk
  // loop keeps its source's turn.
  struct Shape {
    const char* what;
    std::vector<zcoord_tag> pts;
    float d;
    float area;
  } shapes[] = {
      {"sliver grows", {{0, 0}, {10, 0}, {0, 0.1f}}, 1,
       0.5f + 20.0005f + 0.1f + 3.14159265f},
      {"sliver shrinks", {{0, 0}, {10, 0}, {0, 0.1f}}, -1, 0},
      {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 1, -64},
      {"square shrinks", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, -1, 64},
  };
  for (const Shape& c : shapes) {
    zitem* chain = polygon(c.pts);
    zitem* out = nullptr;
    offsetloops(0, 0, c.d, chain, &out);
    if (c.area == 0) {
      EXPECT_EQ(out, nullptr) << c.what;
    } else {
      ASSERT_NE(out, nullptr) << c.what;
      expectclosedfinite(out);
      EXPECT_NEAR(calcchainarea(out), c.area, 0.02) << c.what;
    }
    idelitemlist_impl(&out);
    idelitemlist_impl(&chain);
  }

  // Two squares that overlap once grown come out as one outline.
  zitem* two = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  iappitemlist_impl(polygon({{11, 0.5f}, {21, 0.5f}, {21, 10.5f}, {11, 10.5f}}), &two);
  zitem* out = nullptr;
  offsetloops(0, 1, 1, two, &out);
  ASSERT_NE(out, nullptr);
  expectclosedfinite(out);
  EXPECT_EQ(count(out), 8);
  EXPECT_NEAR(std::fabs(calcchainarea(out)), 2 * 144 - 1 * 11.5f, 0.05);
  idelitemlist_impl(&out);
  idelitemlist_impl(&two);
  // Side by side, the grown outlines share stretches of their sides.
  zitem* row = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  iappitemlist_impl(polygon({{11, 0}, {21, 0}, {21, 10}, {11, 10}}), &row);
  offsetloops(0, 1, 1, row, &out);
  ASSERT_NE(out, nullptr);
  expectclosedfinite(out);
  EXPECT_NEAR(calcchainarea(out), 23 * 12, 0.05);
  idelitemlist_impl(&out);
  idelitemlist_impl(&row);

  // An S bend of two quarter arcs turning opposite ways ends a stretch
  // where they meet; the bands combine into the smooth offset outline.
  zitem* bend = polygon({{0, 0}, {8, 0}}, false);
  iappitemlist_impl(arcitem(8, 2, 2, -1.5707963f, 1.5707963f), &bend);
  iappitemlist_impl(arcitem(12, 2, 2, 3.1415927f, -1.5707963f), &bend);
  iappitemlist_impl(polygon({{12, 4}, {14, 4}, {14, 8}, {0, 8}, {0, 0}}, false), &bend);
  float perimeter = 0;
  for (const zitem* i = bend; i != nullptr; i = i->next) perimeter += asline(i)->geom.length;
  for (int sharp : {0, 1}) {
    offsetloops(0, sharp, 0.5f, bend, &out);
    ASSERT_NE(out, nullptr);
    expectclosedfinite(out);
    const float corners = sharp ? 4 * 0.25f : 3.14159265f * 0.25f;
    EXPECT_NEAR(std::fabs(calcchainarea(out)), calcchainarea(bend) + 0.5f * perimeter + corners, 0.02) << sharp;
    idelitemlist_impl(&out);
  }
  idelitemlist_impl(&bend);
}

TEST(LoopOffsetWalk, CornerArcsTakeTheLongerSmoothNeighboursType) {
  // Sides of rule types 1 and 2 by turns, grown with round corners: each
  // corner arc runs on smoothly into both sides and takes the kind of the
  // earlier one when it is strictly longer, else of the later one.
  struct Case {
    const char* what;
    float w, h;
    int16_t atcorner[4];  // the corners after the bottom, right, top, left side
  };
  const Case cases[] = {
      {"wide rectangle", 10, 5, {1, 1, 1, 1}},
      {"square", 10, 10, {2, 1, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zitem* loop = polygon({{0, 0}, {c.w, 0}, {c.w, c.h}, {0, c.h}});
    int16_t k = 0;
    for (zitem* i = loop; i != nullptr; i = i->next, ++k) asline(i)->typecode = k % 2 == 0 ? 1 : 2;
    zitem* out = nullptr;
    offsetloops(0, 0, 1, loop, &out);
    ASSERT_NE(out, nullptr);
    const zcoord_tag centres[4] = {{c.w, 0}, {c.w, c.h}, {0, c.h}, {0, 0}};
    int arcs = 0, found = 0;
    for (const zitem* i = out; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      if (g.radius < 0) continue;
      ++arcs;
      for (int n = 0; n < 4; ++n) {
        if (std::fabs(g.centrex - centres[n].x) < 1e-3f && std::fabs(g.centrey - centres[n].y) < 1e-3f) {
          EXPECT_EQ(asline(i)->typecode, c.atcorner[n]) << "corner " << n;
          ++found;
        }
      }
    }
    EXPECT_EQ(found, 4);
    EXPECT_EQ(arcs, 4);
    idelitemlist_impl(&out);
    idelitemlist_impl(&loop);
  }
}

TEST(LoopOffsetWalk, ArcThatCollapsesLeavesASharpCorner) {
  // A square whose corner at (10, 10) is rounded with radius 0.5, shrunk by
  // 0.6: the corner arc has no offset, the stretch before it is closed and
  // the loop goes on from the side after it; the sides meet in a sharp
  // corner.
  zitem* loop = polygon({{0, 0}, {10, 0}, {10, 9.5f}}, false);
  iappitemlist_impl(arcitem(9.5f, 9.5f, 0.5f, 0, 1.5707963f), &loop);
  iappitemlist_impl(polygon({{9.5f, 10}, {0, 10}, {0, 0}}, false), &loop);
  zitem* out = nullptr;
  offsetloops(0, 0, -0.6f, loop, &out);
  ASSERT_NE(out, nullptr);
  expectclosedfinite(out);
  EXPECT_NEAR(calcchainarea(out), 8.8f * 8.8f, 0.02);
  float xmax = -1e9f, ymax = -1e9f;
  for (const zitem* i = out; i != nullptr; i = i->next) {
    EXPECT_LT(asline(i)->geom.radius, 0) << "no arc";
    xmax = std::max({xmax, asline(i)->geom.startx, asline(i)->geom.endx});
    ymax = std::max({ymax, asline(i)->geom.starty, asline(i)->geom.endy});
  }
  EXPECT_NEAR(xmax, 9.4f, 1e-3);
  EXPECT_NEAR(ymax, 9.4f, 1e-3);
  idelitemlist_impl(&out);
  idelitemlist_impl(&loop);
}

// A 1000 x 10 rectangle with its long sides in n pieces each.
zitem* longrectangle(int n) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float step = 1000.0f / static_cast<float>(n);
  for (int k = 0; k < n; ++k) appenditemtail(newlinexy(k * step, 0, (k + 1) * step, 0), &head, &tail);
  appenditemtail(newlinexy(1000, 0, 1000, 10), &head, &tail);
  for (int k = 0; k < n; ++k) appenditemtail(newlinexy(1000 - k * step, 10, 1000 - (k + 1) * step, 10), &head, &tail);
  appenditemtail(newlinexy(0, 10, 0, 0), &head, &tail);
  return head;
}

TEST(LoopOffsetWalk, LongChainsOffsetWhole) {
  // More items than 16-bit item numbers can tell apart.
  const float area = 1002 * 12 - (4 - 3.14159265f);
  zitem* head = longrectangle(33000);
  zitem* out = nullptr;
  offsetloops(0, 0, 1, head, &out);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(count(out), 8);
  EXPECT_NEAR(calcchainarea(out), area, 1.0);
  idelitemlist_impl(&out);
  idelitemlist_impl(&head);

  // Items in a shuffled order are chained into the loop again.
  head = longrectangle(5000);
  std::vector<zitem*> items;
  for (zitem* i = head; i != nullptr; i = i->next) items.push_back(i);
  std::mt19937 rng(51);
  std::shuffle(items.begin(), items.end(), rng);
  for (size_t k = 0; k + 1 < items.size(); ++k) items[k]->next = items[k + 1];
  items.back()->next = nullptr;
  head = items.front();
  offsetloops(0, 0, 1, head, &out);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(calcchainarea(out), area, 1.0);
  idelitemlist_impl(&out);
  idelitemlist_impl(&head);
}

TEST(LoopOffsetWalk, BrokenInputGivesNothingOrClosedLoops) {
  struct Case {
    const char* what;
    std::vector<zcoord_tag> pts;
  } cases[] = {
      {"figure eight", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}},
      {"retraced", {{0, 0}, {10, 0}, {0, 0}}},
      {"zero length", {{0, 0}, {0, 0}, {0, 0}}},
      {"tiny", {{0, 0}, {0.001f, 0}, {0.001f, 0.001f}}},
      {"huge", {{0, 0}, {1e30f, 0}, {1e30f, 1e30f}}},
      {"not a number", {{0, 0}, {NAN, 0}, {10, 10}}},
  };
  for (const Case& c : cases) {
    zitem* chain = polygon(c.pts);
    iappitemlist_impl(icopyitemlist_impl(chain, nullptr), &chain);  // doubled as well
    for (float d : {1.0f, -1.0f, 0.0f, 1e30f, NAN}) {
      for (int sharp : {0, 1}) {
        zitem* out = nullptr;
        offsetloops(0, sharp, d, chain, &out);
        expectclosedfinite(out);
        idelitemlist_impl(&out);
      }
    }
    idelitemlist_impl(&chain);
  }
  // Counter mode without counter settings (no cut offset) gives nothing and
  // leaves no code.
  zitem* sq = polygon({{0, 0}, {1, 0}, {1, 1}});
  zitem* out = nullptr;
  clearmsg();
  offsetloops(1, 0, 1, sq, &out);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(msgok());
  clearmsg();
  idelitemlist_impl(&sq);
}

}  // namespace
