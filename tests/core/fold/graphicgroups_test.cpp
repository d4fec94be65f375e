/*
 * Makes numbered graphic groups under a design's face section and checks the tree that results,
 * the extent, and the calls that must be refused.
 */
#include "core/fold/graphicgroups.h"

#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

class GraphicGroupsTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({foldtest::square(0, 0, 10)});
    d_->facesection = newnamedtreenode("D1");
  }
  void TearDown() override {
    // Goes before the base teardown, while d_ can still be used to reach the tree.
    ideletetree_impl(&d_->facesection);
    FoldDocTest::TearDown();
  }
  zfolddesign* d_ = nullptr;
};

TEST_F(GraphicGroupsTest, MadeTwiceKeepsTheEarlierAsOriginal) {
  zgraphicgroup g;
  ASSERT_TRUE(makegraphicgroup(doc_, &g, 3, newlinexy(1, 1, 2, 2), foldtest::square(2, 3, 4), d_));
  zitemtree* first = g.section;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(findsubsection(d_->facesection, "G3"), first);
  EXPECT_NE(findsubsection(first, "CLIP"), nullptr);
  // The extent follows the clip, not the graphic: a square of side 4 at (2, 3) ends at x 6 and y
  // 7, while the line starts at 1.
  EXPECT_FLOAT_EQ(g.extent.xmin, 2);
  EXPECT_FLOAT_EQ(g.extent.xmax, 6);
  EXPECT_FLOAT_EQ(g.extent.ymax, 7);

  ASSERT_TRUE(makegraphicgroup(doc_, &g, 3, newlinexy(5, 5, 6, 6), foldtest::square(0, 0, 1), d_));
  ASSERT_NE(g.section, first);
  EXPECT_EQ(findsubsection(g.section, "ORIGINAL"), first);
  EXPECT_EQ(findsubsection(d_->facesection, "G3"), g.section);
  EXPECT_FLOAT_EQ(g.extent.xmax, 1);
  EXPECT_TRUE(msgok());
}

TEST_F(GraphicGroupsTest, NoSectionOrNoNumber) {
  zgraphicgroup g;
  // Held so that the later calls have a section again and TearDown can delete the tree.
  zitemtree* keep = d_->facesection;
  d_->facesection = nullptr;
  EXPECT_FALSE(makegraphicgroup(doc_, &g, 1, nullptr, nullptr, d_));
  d_->facesection = keep;
  EXPECT_FALSE(makegraphicgroup(doc_, &g, 7000, nullptr, nullptr, d_));
  EXPECT_FALSE(makegraphicgroup(doc_, &g, 1, nullptr, nullptr, nullptr));
  // Neither graphic nor clip: an empty group.
  ASSERT_TRUE(makegraphicgroup(doc_, &g, 1, nullptr, nullptr, d_));
  EXPECT_EQ(g.clip, nullptr);
  EXPECT_TRUE(msgok());
}
