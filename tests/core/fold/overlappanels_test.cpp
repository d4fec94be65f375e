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
    for (zoverlappanel& p : panels_) {
      idelitemlist_impl(&p.outline1);
      idelitemlist_impl(&p.outline2);
    }
    FoldDocTest::TearDown();
  }
  void add(zitem* outline, std::vector<int> others) {
    zoverlappanel p;
    p.outline1 = outline;
    p.outline2 = icopyitemlist_impl(outline, nullptr);
    for (int o : others) {
      p.over[p.nover].other = o;
      p.over[p.nover].pt1 = {1, 2};
      p.over[p.nover].pt2 = {3, 4};
      p.over[p.nover].xform = {5, 0, 0, -1, 1, 0};
      ++p.nover;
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
  std::vector<zoverlappanel> panels_;
};

TEST_F(OverlapPanels, SeamWithinReachMerges) {
  // Caliper 0.5: reach 1.4.
  for (float gap : {1.3f, 1.4f}) {
    for (zoverlappanel& p : panels_) {
      idelitemlist_impl(&p.outline1);
      idelitemlist_impl(&p.outline2);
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
      EXPECT_EQ(countlist(panels_[0].outline1), 6);
      zcoord_tag s{}, e{};
      chainends(panels_[0].outline1, &s, &e);
      EXPECT_LT(pointdistance(s, e), 1e-4f);
      EXPECT_NEAR(std::fabs(calcchainarea(panels_[0].outline1)), 200 + 10 * gap, 0.01f);
      EXPECT_EQ(countlist(panels_[0].outline2), 6);
      // The entry to the absorbed panel is gone, the rest point to the new
      // indices; the second group's panel moved down and points at 0.
      ASSERT_EQ(panels_[0].nover, 1);
      EXPECT_EQ(panels_[0].over[0].other, 1);
      ASSERT_EQ(panels_[1].nover, 1);
      EXPECT_EQ(panels_[1].over[0].other, 0);
      EXPECT_EQ(panels_[2].outline1, nullptr);
    } else {
      EXPECT_EQ(n, 3);
      EXPECT_EQ(bounds, (std::vector<int32_t>{0, 2, 3}));
      // Only the seam's rule changed.
      int seams = 0;
      for (const zitem* i = panels_[1].outline1; i != nullptr; i = i->next) seams += asline(i)->typecode == 101;
      EXPECT_EQ(seams, 1);
      EXPECT_EQ(panels_[0].nover, 2);
      EXPECT_EQ(panels_[0].closeflag, 0);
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
  EXPECT_EQ(panels_[0].closeflag, 1);
  EXPECT_EQ(panels_[1].closeflag, 1);
  EXPECT_EQ(panels_[2].nover, 0);
  ASSERT_EQ(panels_[1].nover, 1);
  const zoverlapentry& m = panels_[1].over[0];
  EXPECT_EQ(m.other, 0);
  EXPECT_FLOAT_EQ(m.pt1.x, 3);
  EXPECT_FLOAT_EQ(m.pt2.x, 1);
  // The inverse of x' = 5 - y, y' = x is x' = y', y' = 5 - x'.
  EXPECT_NEAR(m.xform.tx, 0, 1e-6f);
  EXPECT_NEAR(m.xform.ty, 5, 1e-6f);
  EXPECT_NEAR(m.xform.m12, 1, 1e-6f);
  EXPECT_NEAR(m.xform.m21, -1, 1e-6f);
}

TEST_F(OverlapPanels, MorePanelsThanTheMapNeverMerge) {
  for (int i = 0; i < kMaxMergePanels + 1; ++i) add(panel(11.0f * i, i % 2 == 0 ? 1 : -1, 102), {});
  std::vector<int32_t> bounds{0, kMaxMergePanels + 1};
  EXPECT_EQ(merge(&bounds), kMaxMergePanels + 1);
  EXPECT_EQ(bounds[1], kMaxMergePanels + 1);
  EXPECT_EQ(asline(panels_[0].outline1->next)->typecode, 101);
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

  zoverlappanels all;
  all.panelcount = 2;
  all.panelarray = static_cast<zoverlappanel*>(std::calloc(2, sizeof(zoverlappanel)));
  all.panelarray[0].outline1 = foldtest::square(0, 0, 1);
  all.panelarray[1].outline2 = foldtest::square(0, 0, 1);
  all.groupbounds = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
  all.groupcount = 1;
  iDelOverlapPanels_impl(&all);
  EXPECT_EQ(all.panelarray, nullptr);
  EXPECT_EQ(all.groupbounds, nullptr);
  EXPECT_EQ(all.panelcount, 0);
  iDelOverlapPanels_impl(nullptr);
}

}  // namespace
