// Overlap panels cut apart by a seam merged back into one, their entries
// renumbered, and the closing flags a closure style asks for.
#include "core/fold/overlappanels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/fold/closurepanels.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/mfg/loops.h"
#include "tests/core/fold/foldfixture.h"

namespace {

// A 10 x 10 square at x whose right (seam 1) or left (seam -1) edge is a
// seam of the given rule.
zitem* panel(float x, int seam, int16_t rule = 101) {
  zitem* o = foldtest::square(x, 0, 10);
  // Edges: bottom, right, top, left.
  zitem* e = o;
  for (int k = 0; k < (seam > 0 ? 1 : 3); ++k) e = e->next;
  if (seam != 0) asline(e)->typecode = rule;
  return o;
}

class OverlapPanels : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({});
    d_->reals3[1] = 0.5f;
  }
  void TearDown() override {
    for (zpanelentry& p : panels_) {
      idelitemlist_impl(&p.outline);
      idelitemlist_impl(&p.visible);
    }
    FoldDocTest::TearDown();
  }
  void add(zitem* outline, std::vector<int> others) {
    zpanelentry p;
    p.outline = outline;
    p.visible = icopyitemlist_impl(outline, nullptr);
    for (int o : others) {
      p.flaps[p.flapcount].panel = o;
      p.flaps[p.flapcount].a = {1, 2};
      p.flaps[p.flapcount].b = {3, 4};
      p.flaps[p.flapcount].placement = {5, 0, 0, -1, 1, 0};
      ++p.flapcount;
    }
    panels_.push_back(p);
  }
  int merge(std::vector<int32_t>* bounds, int style = 0) {
    zclosure c;
    c.style = style;
    int n = static_cast<int>(panels_.size());
    mergeoverlappanels(doc_, d_, &c, bounds->data(), static_cast<int>(bounds->size()) - 1, &n, panels_.data());
    return n;
  }
  zfolddesign* d_ = nullptr;
  std::vector<zpanelentry> panels_;
};

TEST_F(OverlapPanels, SeamWithinReachMerges) {
  // Caliper 0.5: reach 1.4.
  for (float gap : {1.3f, 1.4f}) {
    for (zpanelentry& p : panels_) {
      idelitemlist_impl(&p.outline);
      idelitemlist_impl(&p.visible);
    }
    panels_.clear();
    // The seams at x = 0 and x = gap, so that the distance is the gap exactly.
    add(panel(-10, 1), {1, 2});
    add(panel(gap, -1, 102), {2, 0});
    add(foldtest::square(40, 0, 10), {0});  // a second group
    std::vector<int32_t> bounds{0, 2, 3};
    const int n = merge(&bounds);
    if (gap < 1.35f) {
      ASSERT_EQ(n, 2);
      EXPECT_EQ(bounds, (std::vector<int32_t>{0, 1, 2}));
      // The merged outline is one closed chain around both squares.
      EXPECT_EQ(countlist(panels_[0].outline), 6);
      zcoord_tag s{}, e{};
      chainends(panels_[0].outline, &s, &e);
      EXPECT_LT(pointdistance(s, e), 1e-4f);
      EXPECT_NEAR(std::fabs(calcchainarea(panels_[0].outline)), 200 + 10 * gap, 0.01f);
      EXPECT_EQ(countlist(panels_[0].visible), 6);
      // The entry to the absorbed panel is gone, the rest point to the new
      // indices; the second group's panel moved down and points at 0.
      ASSERT_EQ(panels_[0].flapcount, 1);
      EXPECT_EQ(panels_[0].flaps[0].panel, 1);
      ASSERT_EQ(panels_[1].flapcount, 1);
      EXPECT_EQ(panels_[1].flaps[0].panel, 0);
      EXPECT_EQ(panels_[2].outline, nullptr);
    } else {
      EXPECT_EQ(n, 3);
      EXPECT_EQ(bounds, (std::vector<int32_t>{0, 2, 3}));
      // Only the seam's rule changed.
      int seams = 0;
      for (const zitem* i = panels_[1].outline; i != nullptr; i = i->next) seams += asline(i)->typecode == 101;
      EXPECT_EQ(seams, 1);
      EXPECT_EQ(panels_[0].flapcount, 2);
      EXPECT_EQ(panels_[0].passthrough, 0);
    }
  }
}

TEST_F(OverlapPanels, TuckStyleMakesEntriesMutual) {
  add(foldtest::square(-40, 0, 10), {1});
  add(panel(0, 1), {});
  add(panel(10.5f, -1), {});
  add(foldtest::square(80, 0, 10), {});
  std::vector<int32_t> bounds{0, 4};
  ASSERT_EQ(merge(&bounds, 4), 3);
  EXPECT_EQ(panels_[0].passthrough, 1);
  EXPECT_EQ(panels_[1].passthrough, 1);
  EXPECT_EQ(panels_[2].flapcount, 0);
  ASSERT_EQ(panels_[1].flapcount, 1);
  const zflaprec& m = panels_[1].flaps[0];
  EXPECT_EQ(m.panel, 0);
  EXPECT_FLOAT_EQ(m.a.x, 3);
  EXPECT_FLOAT_EQ(m.b.x, 1);
  // The inverse of x' = 5 - y, y' = x is x' = y', y' = 5 - x'.
  EXPECT_NEAR(m.placement.tx, 0, 1e-6f);
  EXPECT_NEAR(m.placement.ty, 5, 1e-6f);
  EXPECT_NEAR(m.placement.m12, 1, 1e-6f);
  EXPECT_NEAR(m.placement.m21, -1, 1e-6f);
}

TEST_F(OverlapPanels, MorePanelsThanTheMapNeverMerge) {
  for (int i = 0; i < kMaxMergePanels + 1; ++i) add(panel(11.0f * i, i % 2 == 0 ? 1 : -1, 102), {});
  std::vector<int32_t> bounds{0, kMaxMergePanels + 1};
  EXPECT_EQ(merge(&bounds), kMaxMergePanels + 1);
  EXPECT_EQ(bounds[1], kMaxMergePanels + 1);
  EXPECT_EQ(asline(panels_[0].outline->next)->typecode, 101);
}

TEST_F(OverlapPanels, NoClosureLeavesTheGroupsAndFreeingEmpties) {
  zoverlapresult r;
  r.bounds = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
  r.bounds[1] = 1;
  r.groupcount = 1;
  r.entries = static_cast<zoverlapgroupentry*>(std::calloc(1, sizeof(zoverlapgroupentry)));
  int n = 1;
  zclosure c;
  EXPECT_EQ(addclosureoverlapgroup(doc_, d_, &r, &n, &c), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(r.groupcount, 1);
  std::free(r.bounds);
  std::free(r.entries);

  zpanelset all;
  all.count = 2;
  all.entries = new zpanelentry[2]();
  all.entries[0].outline = foldtest::square(0, 0, 1);
  all.entries[1].visible = foldtest::square(0, 0, 1);
  all.groupstarts = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
  all.groupcount = 1;
  iDelOverlapPanels_impl(&all);
  EXPECT_EQ(all.entries, nullptr);
  EXPECT_EQ(all.groupstarts, nullptr);
  EXPECT_EQ(all.count, 0);
  iDelOverlapPanels_impl(nullptr);
}

}  // namespace
