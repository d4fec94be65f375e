// Collecting the tabs and slots of a design: slot holes found face by face,
// the two walls of one slot joined, tabs that are a slot's walls left out.
#include "core/fold/tabslotalign.h"

#include <vector>

#include "core/fold/tabslots.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

namespace {

// Flat (x, y) at height z, facing up, or facing down when turned.
zmatrix3d lying(float z, bool turned = false) {
  // The first nine numbers turn and the last three move. The turned form is a half turn about x,
  // so y and z change sign: flat (10, -10) lands on (10, 10).
  return turned ? zmatrix3d{{1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, z}} : zmatrix3d{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, z}};
}

ztabslot entry(zfolddesign* d, zfoldface* f, int kind, float x, float y, float dx, float dy, float width,
               float depth = 4) {
  // Fields not set below stay zero, centre and direction3d among them, so what a joined entry
  // holds there must come from tidytabslots.
  ztabslot e{};
  e.design = d;
  e.face = f;
  e.kind = kind;
  e.length = 10;
  e.width = width;
  e.depth = depth;
  e.position[0] = x;
  e.position[1] = y;
  e.direction[0] = dx;
  e.direction[1] = dy;
  return e;
}

}  // namespace

class TabSlotCollect : public FoldDocTest {};

TEST_F(TabSlotCollect, WallsOfOneSlotJoinAndTabsOnSlotWallsGo) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, 0, 100), foldtest::square(0, 0, 100)});
  d->reals3[1] = 0.5f;
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;  // a caliper above a, facing alike
  zfoldface* c = b->next;  // as far above, facing the other way
  a->facetransform = lying(0);
  b->facetransform = lying(0.5f);
  c->facetransform = lying(0.5f, true);
  struct joincase {
    const char* name;
    int kind;
    zfoldface* other;
    float otherx, othery;
    int count, joinedkind;
  };
  // Slot walls (kind 2) a caliper apart join into kind 3 when their faces look the same way, but
  // not when they look apart; tabs (kind 0) facing apart do join, into kind 1. A shift of 2 along
  // the direction keeps a pair separate.
  const joincase cases[] = {
      // c's flat (x, -y) lies over a's (x, y).
      {"wall slots facing alike", 2, b, 10, 10, 1, 3},
      {"wall slots facing apart", 2, c, 10, -10, 2, 2},
      {"tabs facing apart", 0, c, 10, -10, 1, 1},
      {"offset along the walls", 2, b, 12, 10, 2, 2},
  };
  for (const joincase& k : cases) {
    ztabslot e[2] = {entry(d, a, k.kind, 10, 10, 1, 0, 6), entry(d, k.other, k.kind, k.otherx, k.othery, 1, 0, 6)};
    int n = 2;
    tidytabslots(e, 0, &n);
    EXPECT_EQ(n, k.count) << k.name;
    EXPECT_EQ(e[0].kind, k.joinedkind) << k.name;
    if (k.count == 1) {
      // The joined centre lies midway between heights 0 and 0.5, and the direction runs from wall
      // to wall, with either sign accepted.
      EXPECT_NEAR(e[0].centre.z, 0.25f, 1e-5f) << k.name;
      EXPECT_NEAR(std::fabs(e[0].direction3d.z), 1.0f, 1e-5f) << k.name;
    }
  }
  // Entries before the start are left alone.
  ztabslot kept[2] = {entry(d, a, 2, 10, 10, 1, 0, 6), entry(d, b, 2, 10, 10, 1, 0, 6)};
  int n = 2;
  // From index 1 on there is a single entry, so the pair that joined above stays two.
  tidytabslots(kept, 1, &n);
  EXPECT_EQ(n, 2);

  struct dropcase {
    const char* name;
    float width, sx, sy, sdx, sdy;
    int count;
  };
  // The width is the tab's, which is centred at (50, 50). With the slot square to it and 8 away, a
  // tab 10 wide goes and one 20 wide stays.
  const dropcase drops[] = {
      {"slot wall beside the tab", 10, 50, 57, 1, 0, 1},
      {"slot wall far off", 10, 50, 70, 1, 0, 2},
      {"wide tab square to the slot", 20, 50, 58, 0, 1, 2},
      {"narrow tab square to the slot", 10, 50, 58, 0, 1, 1},
  };
  for (const dropcase& k : drops) {
    ztabslot e[2] = {entry(d, a, 0, 50, 50, 1, 0, k.width), entry(d, a, 2, k.sx, k.sy, k.sdx, k.sdy, 6)};
    int m = 2;
    tidytabslots(e, 0, &m);
    EXPECT_EQ(m, k.count) << k.name;
    // The slot is entered second, so it is last either way: at index 1 when both stay, at index 0
    // once the tab has gone.
    EXPECT_EQ(e[m - 1].kind, 2) << k.name;
  }
  EXPECT_TRUE(msgok());
}

TEST_F(TabSlotCollect, SlotsOfEveryFaceFromTheCountOnAndNoMoreThan200) {
  const auto eight = [] {
    return foldtest::outline({{0, 0}, {20, 0}, {40, 0}, {40, 20}, {40, 40}, {20, 40}, {0, 40}, {0, 20}});
  };
  zfolddesign* d = design({eight(), eight()});
  int k = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k) {
    f->facetransform = lying(10.0f * static_cast<float>(k));
    zholesec* h = allocholesec();
    h->items = foldtest::outline({{10, 10}, {20, 10}, {20, 13}, {10, 13}});
    f->loops = h;
  }
  std::vector<ztabslot> entries(200);
  // The count passed in is the next free index, so the two holes land at 3 and 4.
  int count = 3;
  collecttabslots(doc_, d, entries.data(), &count);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(entries[3].face, d->facelist);
  EXPECT_EQ(entries[4].face, d->facelist->next);
  EXPECT_EQ(entries[4].kind, 4);
  // One place is left for two holes, so the count stops at 200. A full array or a null design then
  // leaves it as it is.
  count = 199;
  collecttabslots(doc_, d, entries.data(), &count);
  EXPECT_EQ(count, 200);
  collecttabslots(doc_, d, entries.data(), &count);
  EXPECT_EQ(count, 200);
  collecttabslots(doc_, nullptr, entries.data(), &count);
  EXPECT_EQ(count, 200);
  EXPECT_TRUE(msgok());
}
