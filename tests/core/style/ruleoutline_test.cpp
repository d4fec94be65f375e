// A closed outline at a rule's width round a chain, and the path tidy-up
// that output paths get.
#include "core/style/ruleoutline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/outputpathtidy.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "tests/core/mfg/loopfixtures.h"

namespace {

bool closes(const zitem* list) {
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return std::fabs(s.x - e.x) < 0.005f && std::fabs(s.y - e.y) < 0.005f;
}

TEST(RuleOutline, AnOpenChainGetsAClosedOutlineOfTheWidth) {
  zitem* chain = loopfix::join(loopfix::line(0, 0, 10, 0), loopfix::line(10, 0, 10, 5));
  int failed = -1;
  ruleoutlineof(1.0f, 0, 0, 100, 1, &chain, &failed);
  ASSERT_EQ(failed, 0);
  ASSERT_NE(chain, nullptr);
  EXPECT_TRUE(closes(chain));
  zsize_tag e{};
  itemlistextent(chain, &e);
  EXPECT_NEAR(e.ymin, -0.5f, 0.01f);
  EXPECT_NEAR(e.xmax, 10.5f, 0.01f);
  // About the chain's length times the width, plus what the ends add.
  const float a = std::fabs(calcchainarea(chain));
  EXPECT_GT(a, 14.5f);
  EXPECT_LT(a, 16.5f);
  idelitemlist_impl(&chain);
  EXPECT_TRUE(msgok());
}

TEST(RuleOutline, NoWidthOrNoChainFailsAndLeavesTheChain) {
  zitem* chain = loopfix::line(0, 0, 10, 0);
  int failed = 0;
  ruleoutlineof(0, 0, 0, 100, 1, &chain, &failed);
  EXPECT_EQ(failed, 1);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->next, nullptr);
  idelitemlist_impl(&chain);
  zitem* none = nullptr;
  failed = 0;
  ruleoutlineof(1, 0, 0, 100, 1, &none, &failed);
  EXPECT_EQ(failed, 1);
}

TEST(OutputPathTidy, SliversGoAndCollinearItemsMerge) {
  // A square whose bottom side is drawn in two parts with a sliver between.
  zitem* path = loopfix::line(0, 0, 4, 0);
  path = loopfix::join(path, loopfix::line(4, 0, 4.002f, 0));
  path = loopfix::join(path, loopfix::line(4.002f, 0, 10, 0));
  path = loopfix::join(path, loopfix::line(10, 0, 10, 10));
  path = loopfix::join(path, loopfix::line(10, 10, 0, 10));
  path = loopfix::join(path, loopfix::line(0, 10, 0, 0));
  tidyoutputpath(&path);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(countlist(path), 4);
  EXPECT_TRUE(closes(path));
  EXPECT_NEAR(std::fabs(calcchainarea(path)), 100, 0.01f);
  idelitemlist_impl(&path);
  zitem* none = nullptr;
  tidyoutputpath(&none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
