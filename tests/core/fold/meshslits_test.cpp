// Rule lines on a face as grooves of its mesh, hole notches smoothed before
// the regions are cut, and hole walls split between notch spikes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/conversion3d.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "meshfixture.h"

namespace {

zitem* polyline(std::initializer_list<zcoord_tag> pts, int16_t code) {
  zitem* head = nullptr;
  const zcoord_tag* p = pts.begin();
  for (const zcoord_tag* q = p + 1; q != pts.end(); ++p, ++q) {
    zlineitem* l = newlinexy(p->x, p->y, q->x, q->y);
    l->typecode = code;
    appenditem(&head, l);
  }
  return head;
}

int countitems(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

bool closed(const zitem* list) {
  const zitem* last = list;
  while (last->next != nullptr) last = last->next;
  const zcoord_tag s = itemstart(list), e = itemend(last);
  return std::fabs(s.x - e.x) < 0.005f && std::fabs(s.y - e.y) < 0.005f;
}

class MeshSlits : public FoldDocTest {};

TEST_F(MeshSlits, GroupItemsSplitWhereChainsEnd) {
  // A chain ending on a region's side splits it there; one ending at its
  // corner or off it splits nothing.
  zitemlistnode* region = alloclistnode();
  region->items = foldtest::square(0, 0, 10);
  zitemlistnode* chains = alloclistnode();
  chains->items = polyline({{5, 0}, {5, 5}}, 2);
  chains->next = alloclistnode();
  chains->next->items = polyline({{10, 10}, {20, 20}}, 2);
  splitgroupsatchains(nullptr, region, nullptr, &chains);
  EXPECT_EQ(countitems(region->items), 5);
  EXPECT_TRUE(closed(region->items));
  freelistchain(&chains);
  freelistchain(&region);
}

TEST_F(MeshSlits, HoleNotchesOfCutItemsSmoothedBeforeRegionsAreCut) {
  // A 0.1-deep notch in the bottom side of a cut hole is gone from the
  // region around it; a 1-deep one stays (caliper 0.5).
  struct {
    float depth;
    bool kept;
  } cases[] = {{0.1f, false}, {1.0f, true}};
  for (const auto& c : cases) {
    zitemlistnode* region = alloclistnode();
    region->items = foldtest::square(0, 0, 100);
    zholesec* hole = allocholesec();
    hole->items = foldtest::outline(
        {{40, 20}, {49.9f, 20}, {49.9f, 20 + c.depth}, {50.1f, 20 + c.depth}, {50.1f, 20}, {60, 20}, {60, 40}, {40, 40}});
    clearmsg();
    cutregionsbyholes(region, nullptr, nullptr, &hole, 0.5f);
    EXPECT_TRUE(msgok());
    bool notch = false;
    for (const zitemlistnode* g = region; g != nullptr; g = g->next)
      for (const zitem* it = g->items; it != nullptr; it = it->next) {
        const zcoord_tag s = itemstart(it);
        if (std::fabs(s.y - (20 + c.depth)) < 0.01f && s.x > 49 && s.x < 51) notch = true;
      }
    EXPECT_EQ(notch, c.kept) << c.depth;
    releaseholeseclist(&hole);
    freelistchain(&region);
  }
}

TEST_F(MeshSlits, HoleWallWithTwoSpikesSplitsInTwoAlongAnInsetPath) {
  // A cut wall ring 10 x 6 carrying a tear point and two out-and-back
  // spikes of 1: two closed wall groups, with cross lines along the path.
  auto wall = []() {
    zitem* w = polyline({{0, 0}, {4, 0}, {4, 1}, {4, 0}, {10, 0}, {10, 6}, {6, 6}, {6, 5}, {6, 6}, {0, 6}, {0, 0}}, 1);
    static_cast<zitemhdr*>(w)->typecode = 105;
    return w;
  };
  zitemlistnode* chain = alloclistnode();
  chain->items = wall();
  chain->value = 5;
  chain->next = alloclistnode();
  chain->next->items = foldtest::square(20, 0, 4);
  chain->next->value = 5;
  zitemlistnode* plain = alloclistnode();
  plain->items = wall();
  plain->value = 0;
  chain->next->next = plain;
  zitem* pending = nullptr;
  splitwallgroups(chain, &pending);
  int walls = 0;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next) {
    if (g->value != 5) continue;
    ++walls;
    EXPECT_TRUE(closed(g->items));
  }
  EXPECT_EQ(walls, 3);
  // The halves run from one spike's tip to the other's.
  EXPECT_NEAR(itemstart(chain->items).x, 4, 1e-5);
  EXPECT_NEAR(itemstart(chain->items).y, 1, 1e-5);
  EXPECT_NEAR(itemstart(chain->next->items).x, 6, 1e-5);
  EXPECT_NEAR(itemstart(chain->next->items).y, 5, 1e-5);
  // The four-item wall and the plain region stay whole.
  EXPECT_EQ(countitems(chain->next->next->items), 4);
  EXPECT_EQ(countitems(plain->items), 10);
  EXPECT_NE(pending, nullptr);
  idelitemlist_impl(&pending);
  freelistchain(&chain);
}

}  // namespace
