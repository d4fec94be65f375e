// Blanking blocks of the male stripping board gathered into sub-sections.
#include <gtest/gtest.h>

#include "core/mfg/blankingblocks.h"
#include "../model/designfixture.h"

namespace {

class BlankingBlocks : public DesignTest {};

TEST_F(BlankingBlocks, BlockRulesMoveIntoTheirOwnSection) {
  // With no board section added yet, the call has to return 0 and raise no message.
  EXPECT_EQ(groupblankingblocks(&doc), 0);
  EXPECT_TRUE(msgok());
  zitemtree* board = addsection(doc.rootsection, "MSTRIP", 900);
  // The two 184 lines join at (10, 0); the 186 line touches the second at (10, 5), yet touching
  // does not draw it in.
  additemnode(&doc, line(100, 0, 0, 10, 0, 184), board, nullptr);
  additemnode(&doc, line(200, 10, 0, 10, 10, 184), board, nullptr);
  additemnode(&doc, line(300, 0, 5, 10, 5, 186), board, nullptr);
  EXPECT_EQ(groupblankingblocks(&doc), 1);
  board = sec(":MSTRIP");
  ASSERT_NE(board, nullptr);
  // Entry 300 is the 186 line left behind; 100 is now the new sub-section, since both 184 lines
  // sit inside it.
  EXPECT_EQ(numbers(board), (std::vector<int>{100, 300}));
  zitemtree* block = sec(":MSTRIP:BLK1");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->header->classcode, 950);
  EXPECT_EQ(numbers(block).size(), 2u);
  EXPECT_EQ(groupblankingblocks(&doc), 0);  // nothing left to gather
}

}  // namespace
