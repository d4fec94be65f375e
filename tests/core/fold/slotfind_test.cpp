// Slot holes of faces: symmetric elongated loops with their axis and sizes.
#include "core/fold/slotfind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/cornerreliefs.h"
#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

zitem* polygon(const std::vector<zcoord_tag>& p) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i < p.size(); ++i) {
    const zcoord_tag a = p[i], b = p[(i + 1) % p.size()];
    appenditemtail(newlinexy(a.x, a.y, b.x, b.y), &head, &tail);
  }
  return head;
}

struct loopcase {
  const char* name;
  std::vector<zcoord_tag> points;
  bool slot;
  float length, width;
};

TEST(SlotHole, ShapesOfHoles) {
  std::vector<zcoord_tag> thirteen;
  for (int k = 0; k < 13; ++k) {
    const float a = 6.2831853f * k / 13;
    thirteen.push_back({10 * std::cos(a) * 3, 10 * std::sin(a)});
  }
  const loopcase cases[] = {
      {"10 x 3 rectangle", {{0, 0}, {10, 0}, {10, 3}, {0, 3}}, true, 10, 3},
      {"3 x 10 standing", {{0, 0}, {3, 0}, {3, 10}, {0, 10}}, true, 10, 3},
      {"square", {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, true, 5, 5},
      {"too short", {{0, 0}, {1.9f, 0}, {1.9f, 1}, {0, 1}}, false, 0, 0},
      {"triangle", {{0, 0}, {10, 0}, {5, 3}}, false, 0, 0},
      {"13 items", thirteen, false, 0, 0},
      {"lopsided", {{0, 0}, {10, 0}, {10, 3}, {4, 5}, {0, 3}}, false, 0, 0},
  };
  for (const loopcase& c : cases) {
    zitem* loop = polygon(c.points);
    zslotshape s{};
    EXPECT_EQ(slothole(loop, &s), c.slot) << c.name;
    if (c.slot) {
      EXPECT_NEAR(s.length, c.length, 1e-3f) << c.name;
      EXPECT_NEAR(s.width, c.width, 1e-3f) << c.name;
      EXPECT_NEAR(s.endwidth, c.width, 1e-3f) << c.name;
      EXPECT_NEAR(std::fabs(s.direction[c.points[1].x > c.points[2].y ? 0 : 1]), 1.0f, 1e-4f) << c.name;
    }
    idelitemlist_impl(&loop);
  }
}

// A hole 10 by 3 with corners rounded to 0.5, each corner drawn as three
// arc pieces and the bottom side in two: 17 items as drawn, more than a
// slot may have, 8 once the pieces are joined again.
TEST(SlotHole, CornersCutIntoPiecesCountAsOneArcEach) {
  const float r = 0.5f, pi = 3.14159265f;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  auto corner = [&](float cx, float cy, float a0) {
    for (int k = 0; k < 3; ++k) {
      const float a = a0 + k * pi / 6, b = a + pi / 6;
      const zcoord_tag s{cx + r * std::cos(a), cy + r * std::sin(a)};
      const zcoord_tag m{cx + r * std::cos((a + b) / 2), cy + r * std::sin((a + b) / 2)};
      const zcoord_tag e{cx + r * std::cos(b), cy + r * std::sin(b)};
      zlineitem* l = newlineitem(&s, &e);
      arc3points(&s, &m, &e, &l->geom);
      appenditemtail(l, &head, &tail);
    }
  };
  appenditemtail(newlinexy(0.5f, 0, 5, 0), &head, &tail);
  appenditemtail(newlinexy(5, 0, 9.5f, 0), &head, &tail);
  corner(9.5f, 0.5f, -pi / 2);
  appenditemtail(newlinexy(10, 0.5f, 10, 2.5f), &head, &tail);
  corner(9.5f, 2.5f, 0);
  appenditemtail(newlinexy(9.5f, 3, 0.5f, 3), &head, &tail);
  corner(0.5f, 2.5f, pi / 2);
  appenditemtail(newlinexy(0, 2.5f, 0, 0.5f), &head, &tail);
  corner(0.5f, 0.5f, pi);
  zslotshape s{};
  ASSERT_TRUE(slothole(head, &s));
  EXPECT_NEAR(s.length, 10.0f, 0.01f);
  EXPECT_NEAR(s.width, 3.0f, 0.01f);
  EXPECT_NEAR(s.endwidth, 2.0f, 0.01f);
  EXPECT_NEAR(std::fabs(s.direction[0]), 1.0f, 1e-3f);
  // The loop handed in is read, never changed.
  int n = 0;
  for (const zitem* i = head; i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 17);
  idelitemlist_impl(&head);
}

class FaceSlots : public FoldDocTest {};

TEST_F(FaceSlots, SlotHolesOfAFaceAndShortOutlines) {
  zfolddesign* d = design({foldtest::square(0, 0, 40)});
  zfoldface* f = d->facelist;
  zholesec* h = allocholesec();
  h->items = polygon({{10, 10}, {20, 10}, {20, 13}, {10, 13}});
  f->loops = h;
  ztabslot table[4] = {};
  // Four outline items: too few to carry slots.
  EXPECT_EQ(findtabslotsonface(d, f, 4, table), 0);
  // Eight: the square's sides split in two.
  zitem* o = polygon({{0, 0}, {20, 0}, {40, 0}, {40, 20}, {40, 40}, {20, 40}, {0, 40}, {0, 20}});
  idelitemlist_impl(&f->outlineitems);
  f->outlineitems = o;
  ASSERT_EQ(findtabslotsonface(d, f, 4, table), 1);
  EXPECT_EQ(table[0].kind, 4);
  EXPECT_EQ(table[0].face, f);
  EXPECT_NEAR(table[0].length, 10.0f, 1e-3f);
  EXPECT_NEAR(table[0].width, 3.0f, 1e-3f);
  EXPECT_NEAR(table[0].position[0], 15.0f, 1e-4f);
  EXPECT_NEAR(table[0].position[1], 11.5f, 1e-4f);
  EXPECT_EQ(findtabslotsonface(d, f, 0, table), 0);
  // A second face whose edges run through the hole: the slot it goes into.
  zfoldface* tab = newfoldface();
  tab->outlineitems = polygon({{10, 10}, {20, 10}, {20, 13}, {10, 13}});
  f->next = tab;
  ASSERT_EQ(findtabslotsonface(d, f, 4, table), 1);
  EXPECT_EQ(table[0].kind, 5);
}

struct notchcase {
  const char* name;
  std::vector<zcoord_tag> outline;   // counter-clockwise
  int count;
  float length, depth, x, y;
  int kind = 0;
};

TEST_F(FaceSlots, NotchesCutIntoTheOutline) {
  const notchcase cases[] = {
      {"square notch", {{0, 0}, {15, 0}, {15, 5}, {25, 5}, {25, 0}, {40, 0}, {40, 40}, {0, 40}}, 1, 10, 5, 20, 0},
      {"too shallow", {{0, 0}, {15, 0}, {15, 0.5f}, {25, 0.5f}, {25, 0}, {40, 0}, {40, 40}, {0, 40}}, 0, 0, 0, 0, 0},
      {"a tab standing out", {{0, 0}, {15, 0}, {15, -5}, {25, -5}, {25, 0}, {40, 0}, {40, 40}, {0, 40}}, 0, 0, 0, 0, 0},
      // Too narrow to close as a square notch: deep enough to be one with
      // parallel walls, placed at the middle of its mouth.
      {"opening too narrow", {{0, 0}, {15, 0}, {15, 5}, {16.5f, 5}, {16.5f, 0}, {40, 0}, {40, 40}, {0, 40}}, 1, 5, 5, 15.75f, 0, 2},
      {"narrow and shallow", {{0, 0}, {15, 0}, {15, 2.5f}, {16.5f, 2.5f}, {16.5f, 0}, {40, 0}, {40, 40}, {0, 40}}, 0, 0, 0, 0, 0},
      {"parallel walls off a stepped edge", {{0, 0}, {15, 0}, {15, 12}, {19, 12}, {19, 2}, {40, 2}, {40, 40}, {0, 40}}, 1, 10, 10, 17, 2, 2},
      // Walls too flat for a square notch off a cut: found by its shape.
      {"wide V", {{0, 0}, {15, 0}, {20, 2}, {25, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 20}}, 1, 10, 2, 20, 0},
      {"wide V too shallow", {{0, 0}, {15, 0}, {20, 0.8f}, {25, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 20}}, 0, 0, 0, 0, 0},
      {"wide V with a rounded bottom", {{0, 0}, {15, 0}, {19, 2}, {20, 2.2f}, {21, 2}, {25, 0}, {40, 0}, {40, 40}}, 1, 10, 2.2f, 20, 0},
      {"stepped edge, no notch", {{0, 0}, {20, 0}, {22, 1}, {24, 3}, {40, 3}, {40, 40}, {20, 40}, {0, 40}}, 0, 0, 0, 0, 0},
      {"L-shaped face", {{0, 0}, {20, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}, {0, 20}}, 0, 0, 0, 0, 0},
  };
  for (const notchcase& c : cases)
    for (bool clockwise : {false, true}) {
      std::vector<zcoord_tag> pts = c.outline;
      if (clockwise) std::reverse(pts.begin(), pts.end());
      zitem* cuts = polygon(pts);
      for (zitem* i = cuts; i != nullptr; i = i->next) asline(i)->typecode = 1;
      zfolddesign* d = design({cuts});
      ztabslot table[4] = {};
      const int n = findtabslotsonface(d, d->facelist, 4, table);
      ASSERT_EQ(n, c.count) << c.name << (clockwise ? " clockwise" : "");
      if (n == 0) continue;
      EXPECT_EQ(table[0].kind, c.kind) << c.name;
      EXPECT_NEAR(table[0].length, c.length, 1e-3f) << c.name;
      EXPECT_NEAR(table[0].depth, c.depth, 1e-3f) << c.name;
      EXPECT_NEAR(table[0].position[0], c.x, 1e-3f) << c.name;
      EXPECT_NEAR(table[0].position[1], c.y, 1e-3f) << c.name;
      // Back along the opening; across from the first wall to the second.
      EXPECT_NEAR(table[0].direction[0], c.kind == 2 ? 1.0f : -1.0f, 1e-4f) << c.name;
    }
}

TEST(SlotDepths, ASmallerNotchInTheMouthOfALargerEndsItsDepth) {
  ztabslot t[2] = {};
  t[0].length = 20, t[0].depth = 10, t[0].position[0] = 0, t[0].position[1] = 0;
  t[1].length = 6, t[1].depth = 3, t[1].position[0] = 2, t[1].position[1] = 4;
  for (ztabslot& e : t) e.direction[0] = -1, e.direction[1] = 0;
  trimslotdepths(t, 2);
  EXPECT_NEAR(t[0].depth, 4.0f, 1e-5f);
  EXPECT_NEAR(t[1].depth, 3.0f, 1e-5f);
  // Off to the side of the mouth it is left alone.
  t[0].depth = 10;
  t[1].position[0] = 9;
  trimslotdepths(t, 2);
  EXPECT_NEAR(t[0].depth, 10.0f, 1e-5f);
}

// The outline with rule types per item (1 cut, 2 crease).
zitem* typedpolygon(const std::vector<zcoord_tag>& p, const std::vector<int>& types) {
  zitem* head = polygon(p);
  size_t k = 0;
  for (zitem* i = head; i != nullptr; i = i->next) asline(i)->typecode = static_cast<int16_t>(types[k++]);
  return head;
}

TEST_F(FaceSlots, AngledNotchOffACrease) {
  // Walls at 40 degrees into the face: too shallow a turn for a square
  // notch, enough for an angled one off a crease.
  const float run = 5.0f / std::tan(40.0f * 3.14159265f / 180.0f);
  const std::vector<zcoord_tag> pts = {{0, 0},  {15, 0}, {15 + run, 5}, {35 - run, 5},
                                       {35, 0}, {50, 0}, {50, 40},      {0, 40}};
  // Not an angled notch, the others are found by their shape: as a
  // square notch is written, the wall allowance deducted off a crease.
  struct angledcase {
    const char* name;
    std::vector<int> types;
    int kind;
    bool crease;
  } cases[] = {
      {"off a crease, closed by a crease", {2, 1, 1, 1, 2, 1, 1, 1}, 4, true},
      {"off a cut", {1, 1, 1, 1, 1, 1, 1, 1}, 0, false},
      {"closed by a cut", {2, 1, 1, 1, 1, 1, 1, 1}, 0, true},
  };
  for (const angledcase& c : cases) {
    zfolddesign* d = design({typedpolygon(pts, c.types)});
    ztabslot table[4] = {};
    const int n = findtabslotsonface(d, d->facelist, 4, table);
    ASSERT_EQ(n, 1) << c.name;
    const float wall = c.crease ? d->caliper() - d->thickness2 : 0.0f;
    EXPECT_EQ(table[0].kind, c.kind) << c.name;
    EXPECT_NEAR(table[0].length, 20.0f, 1e-3f) << c.name;
    EXPECT_NEAR(table[0].depth, 5.0f - wall, 1e-3f) << c.name;
    EXPECT_NEAR(table[0].position[0], 25.0f, 1e-3f) << c.name;
  }
}

TEST(CornerReliefs, ShortItemsBetweenACutAndACreaseClose) {
  struct reliefcase {
    const char* name;
    float caliper, relief;
    int creasetype;
    int removed;
  } cases[] = {
      {"short relief", 0.0f, 0.5f, 2, 1},
      {"longer than the least limit", 0.0f, 1.0f, 2, 0},
      {"a thick board's limit", 1.0f, 1.0f, 2, 1},
      {"between two cuts", 0.0f, 0.5f, 1, 0},
  };
  for (const reliefcase& c : cases) {
    // The crease along the bottom ends short of the cut going up; the
    // relief steps across between them.
    const float x = 10.0f + 0.6f * c.relief, y = 0.8f * c.relief;
    zitem* loop = typedpolygon({{0, 0}, {10, 0}, {x, y}, {x, 10}, {0, 10}}, {c.creasetype, 1, 1, 1, 1});
    EXPECT_EQ(closecornerreliefs(c.caliper, 0, &loop), c.removed) << c.name;
    int items = 0;
    for (zitem* i = loop; i != nullptr; i = i->next) ++items;
    EXPECT_EQ(items, 5 - c.removed) << c.name;
    if (c.removed == 1) {
      // The crease and the cut now meet at the corner.
      zcoord_tag s{}, e{};
      itemends(loop, &s, &e);
      EXPECT_NEAR(e.x, x, 1e-4f) << c.name;
      EXPECT_NEAR(e.y, 0.0f, 1e-4f) << c.name;
      zcoord_tag s2{}, e2{};
      itemends(loop->next, &s2, &e2);
      EXPECT_NEAR(s2.x, x, 1e-4f) << c.name;
      EXPECT_NEAR(s2.y, 0.0f, 1e-4f) << c.name;
    }
    idelitemlist_impl(&loop);
  }
}

TEST_F(FaceSlots, ATabInANotchSplitsItIntoTheSpacesBesideIt) {
  // A 16 wide, 10 deep notch with a tab standing up to 4 from its mouth.
  const std::vector<zcoord_tag> pts = {{0, 0},  {10, 0},  {10, 10}, {14, 10}, {14, 4}, {22, 4},
                                       {22, 10}, {26, 10}, {26, 0},  {40, 0},  {40, 40}, {0, 40}};
  for (int capacity : {4, 2}) {
    zitem* cuts = polygon(pts);
    for (zitem* i = cuts; i != nullptr; i = i->next) asline(i)->typecode = 1;
    zfolddesign* d = design({cuts});
    ztabslot table[4] = {};
    const int n = findtabslotsonface(d, d->facelist, capacity, table);
    if (capacity == 2) {
      // No room for both spaces: the notch stays whole.
      ASSERT_GE(n, 1);
      EXPECT_NEAR(table[0].depth, 10.0f, 1e-3f);
      continue;
    }
    ASSERT_EQ(n, 3);
    EXPECT_NEAR(table[0].position[0], 18.0f, 1e-3f);
    EXPECT_NEAR(table[0].length, 16.0f, 1e-3f);
    EXPECT_NEAR(table[0].depth, 4.0f, 1e-3f);
    const float xs[2] = {12, 24};
    for (int k = 1; k < 3; ++k) {
      EXPECT_EQ(table[k].kind, 0);
      EXPECT_NEAR(table[k].width, 4.0f, 1e-3f);
      EXPECT_NEAR(table[k].depth, 6.0f, 1e-3f);
      EXPECT_NEAR(table[k].position[0], xs[k - 1], 1e-3f);
      EXPECT_NEAR(table[k].position[1], 4.0f, 1e-3f);
      EXPECT_NEAR(table[k].direction[0], -1.0f, 1e-4f);
    }
  }
}

}  // namespace
