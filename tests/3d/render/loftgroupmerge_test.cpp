// Overlapping printed groups of a lofted body made one group whose artwork
// lies under a section "H", one "MERG%d" for each group merged.
#include "3d/render/loftgroupmerge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../renderfixture.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

std::vector<float> rect(float x0, float y0, float x1, float y1) { return {x0, y0, x1, y0, x1, y1, x0, y1}; }

std::string nameof(const zitemtree* s) {
  if (s == nullptr || s->header == nullptr) return "";
  std::string n(s->header->name, sizeof s->header->name);
  return n.substr(0, n.find(' '));
}

class LoftGroupMerge : public RenderDocTest {
 protected:
  void TearDown() override {
    for (zprintgroup& g : groups_) {
      zitemtree* s = static_cast<zitemtree*>(g.section);
      ideletetree_impl(&s);
    }
    RenderDocTest::TearDown();
  }
  void add(int number, std::vector<float> outline) {
    zprintgroup g;
    g.number = number;
    g.kind = LOFTGROUP_SIDE;
    g.outline = std::move(outline);
    g.section = newnamedtreenode(("G" + std::to_string(number)).c_str());
    groups_.push_back(g);
  }
  std::vector<zprintgroup> groups_;
};

TEST_F(LoftGroupMerge, OverlappingLabelsBecomeOneGroupUnderH) {
  add(1, rect(5, 5, 12, 12));
  add(2, rect(0, 0, 10, 10));
  add(3, rect(20, 0, 30, 10));
  mergeprintgroups(&groups_);
  ASSERT_EQ(groups_.size(), 2u);
  // The larger label keeps its place in the list.
  EXPECT_EQ(groups_[0].number, 2);
  EXPECT_EQ(groups_[1].number, 3);
  zitemtree* h = static_cast<zitemtree*>(groups_[0].section);
  EXPECT_EQ(nameof(h), "H");
  zitemtree* m1 = findsubsection(h, "MERG1");
  zitemtree* m2 = findsubsection(h, "MERG2");
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(m2, nullptr);
  EXPECT_NE(m1->firstnum, m2->firstnum);
  EXPECT_EQ(nameof(static_cast<zitemtree*>(groups_[1].section)), "G3");
  // A third label over the merged one joins the same "H".
  add(4, rect(1, 1, 3, 3));
  mergeprintgroups(&groups_);
  ASSERT_EQ(groups_.size(), 2u);
  EXPECT_EQ(groups_[0].section, h);
  EXPECT_NE(findsubsection(h, "MERG4"), nullptr);
}

TEST_F(LoftGroupMerge, OnlyOutlinesThatShareAreaOverlap) {
  const std::vector<float> ell = {0, 0, 10, 0, 10, 4, 4, 4, 4, 10, 0, 10};
  struct Case {
    std::vector<float> a, b;
    bool overlap;
  };
  const Case cases[] = {
      {ell, rect(5, 5, 9, 9), false},          // in the notch: the boxes overlap, the outlines do not
      {ell, rect(3, 3, 6, 6), true},           // over the corner
      {rect(0, 0, 10, 10), rect(0, 0, 10, 10), true},   // drawn over each other
      {rect(0, 0, 10, 10), rect(10, 0, 20, 10), false}, // side by side
      {rect(0, 0, 10, 10), rect(2, 2, 4, 4), true},     // one inside the other
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outlinesoverlap(c.a, c.b), c.overlap);
    EXPECT_EQ(outlinesoverlap(c.b, c.a), c.overlap);
  }
  add(1, ell);
  add(2, rect(5, 5, 9, 9));
  mergeprintgroups(&groups_);
  EXPECT_EQ(groups_.size(), 2u);
}

}  // namespace
