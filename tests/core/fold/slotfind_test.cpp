// Slot holes of faces: symmetric elongated loops with their axis and sizes.
#include "core/fold/slotfind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/mfg/loops.h"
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
}

}  // namespace
