// NAMEADD: a text written as rule items in a section "NAME", turned and
// mirrored about its position.
#include <gtest/gtest.h>

#include <functional>

#include "../geom/geomcmdfixture.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// Runs NAMEADD through the command fixture, then measures what it drew by walking the item tree of
// the newest "NAME" section, so that a plain and a mirrored run of the same text can be compared
// by item count and extent.
class NameAdd : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    doc.unitscale = 1;
  }
  // The extent of the rule items of the last "NAME" section and their
  // rule types.
  zsize_tag lastname(int* count, bool* alltyped) {
    zitemtree* last = nullptr;
    foreachsectionentry(doc.rootsection, [&](zitemtree* n) {
      // The blank after NAME keeps out longer names such as "NAMES"; later matches overwrite
      // earlier ones, so a second NAMEADD is measured by its own section.
      if (n->header != nullptr && std::strncmp(n->header->name, "NAME ", 5) == 0) last = n;
    });
    *count = 0;
    *alltyped = true;
    // Starts inside out so that the first item sets all four bounds; with no items it stays so,
    // and the type flag stays true, hence the test's check that the count is above zero.
    zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
    std::function<void(zitemtree*)> walk = [&](zitemtree* n) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item == nullptr) return;
        ++*count;
        *alltyped = *alltyped && ashdr(n->item)->typecode == 107;
        zsize_tag ie{};
        iitemextent_impl(n->item, &ie);
        e.xmin = std::min(e.xmin, ie.xmin), e.xmax = std::max(e.xmax, ie.xmax);
        e.ymin = std::min(e.ymin, ie.ymin), e.ymax = std::max(e.ymax, ie.ymax);
        return;
      }
      walk(n->left);
      walk(n->right);
    };
    walk(last);
    return e;
  }
};

TEST_F(NameAdd, TextAsRulesMirroredBothWays) {
  EXPECT_EQ(exec("NAMEADD 'AB' POSition 10,10 SIZe 5"), "UIDMIS");
  EXPECT_EQ(exec("NAMEADD 'AB' FONt 'X' SIZe 5"), "UIDMIS");
  ASSERT_EQ(exec("NAMEADD 'AB' FONt 'X' POSition 10,10 SIZe 5"), "      ");
  int n = 0;
  bool typed = false;
  const zsize_tag plain = lastname(&n, &typed);
  EXPECT_GT(n, 0);
  EXPECT_TRUE(typed);
  EXPECT_GT(plain.xmax, 10.5f);
  ASSERT_EQ(exec("NAMEADD 'AB' FONt 'X' POSition 10,10 SIZe 5 NEGate X Y"), "      ");
  int m = 0;
  const zsize_tag mirrored = lastname(&m, &typed);
  EXPECT_EQ(m, n);
  // Mirroring about x = 10 maps x to 20 - x and swaps the ends: a plain xmax of 13 becomes a
  // mirrored xmin of 7.
  EXPECT_NEAR(mirrored.xmin, 20 - plain.xmax, 0.01);
  EXPECT_NEAR(mirrored.xmax, 20 - plain.xmin, 0.01);
  EXPECT_NEAR(mirrored.ymin, 20 - plain.ymax, 0.01);
  EXPECT_NEAR(mirrored.ymax, 20 - plain.ymin, 0.01);
}

}  // namespace
