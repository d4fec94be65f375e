// Point groups and the crease index of a face mesh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/fold/meshgroups.h"
#include "core/fold/pointtree.h"
#include "core/fold/rangefault.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

class MeshCreases : public FoldDocTest {
 protected:
  void TearDown() override {
    for (zitemlistnode* g : groups_) {
      idelitemlist_impl(&g->items);
      delete g;
    }
    freepointtree(&tree_);
    FoldDocTest::TearDown();
  }
  // The unit square 0..10 with one rule per side, as a group of the kind.
  zitemlistnode* square(std::vector<int16_t> rules, int kind) {
    const zcoord_tag p[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int i = 0; i < 4; ++i) {
      zlineitem* l = newlinexy(p[i].x, p[i].y, p[(i + 1) % 4].x, p[(i + 1) % 4].y);
      l->typecode = rules[static_cast<size_t>(i)];
      appenditemtail(l, &head, &tail);
    }
    auto* g = new zitemlistnode{nullptr, head, kind, {}};
    groups_.push_back(g);
    return g;
  }
  zpointtree* index() {
    pts_ = {0, 0, 10, 0, 10, 10, 0, 10};
    initpointtree(pts_.data(), 4, 4, &tree_);
    return &tree_;
  }
  std::vector<zitemlistnode*> groups_;
  std::vector<float> pts_;
  zpointtree tree_{};
};

// A plain region led by a crease is no cut-led region: with thickness its
// creases join the index like any other group's; without, plain regions
// take no part.
TEST_F(MeshCreases, PlainRegionsLedByAFoldGiveTheirCreases) {
  struct {
    bool thick;
    std::vector<int16_t> rules;
    int32_t want;
  } cases[] = {
      {true, {2, 1, 2, 1}, 2},   // led by a crease: both creases
      {true, {1, 2, 1, 2}, 0},   // led by a cut, no short plain piece: none
      {false, {2, 1, 2, 1}, 0},  // no thickness: plain regions take no part
  };
  for (const auto& c : cases) {
    zitemlistnode* g = square(c.rules, 0);
    int32_t n = -1;
    int32_t* out = getcrindex(c.thick, g, index(), &n);
    EXPECT_EQ(n, c.want) << c.thick << " " << c.rules[0];
    if (n == 2) {
      EXPECT_EQ(out[0], 0);
      EXPECT_EQ(out[1], 1);
      EXPECT_EQ(out[2], 2);
      EXPECT_EQ(out[3], 2);
      EXPECT_EQ(out[4], 3);
    }
    std::free(out);
    freepointtree(&tree_);
  }
}

}  // namespace
