// COPY through the counter-cut stage at the top level: a group whose tool 4
// joins cannot be made fails the whole copy, which places nothing (the
// tool 3 group the stage had written goes with its chain).
#include <gtest/gtest.h>

#include <string>

#include "../geom/geomcmdfixture.h"
#include "core/model/item.h"
#include "core/model/outstages.h"

namespace {

class CounterCutCopy : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    doc.unitscale = 1;
    ASSERT_EQ(exec("SET TW4 = 3;SET TW1 = 1;SET TW2 = 0;SET CGAP = 10;"
                   "FROM 100,0 TO 100,60 TYPE 1;TO 0,60;TO 0,0;TO 100,0"),
              "      ");
  }
  int count(int16_t pointage) {
    int n = 0;
    for (zitem* it : items())
      if (it->type == ITEM_LINE && asline(it)->typecode == 40 && asline(it)->pointage == pointage) ++n;
    return n;
  }
};

TEST_F(CounterCutCopy, JoinedGroupIsPlaced) {
  ASSERT_EQ(exec("FROM 50,0 TO 50,60 TYPE 2"), "      ");
  EXPECT_EQ(exec("COPY ALL PIPE CC4"), "      ");
  EXPECT_EQ(count(3), 2);
  EXPECT_GT(count(4), 0);
}

TEST_F(CounterCutCopy, GroupWithoutJoinsFailsAndPlacesNothing) {
  ASSERT_EQ(exec("FROM 20,20 TO 20,40 TYPE 1;FROM 20,30 TO 40,30 TYPE 2"), "      ");
  const size_t before = items().size();
  const int pooled = pooledstages();
  EXPECT_EQ(exec("COPY ALL PIPE CC4"), "PCC4JA");
  EXPECT_EQ(items().size(), before);
  EXPECT_EQ(count(3), 0);
  // The chain went back with the group it held.
  EXPECT_GE(pooledstages(), pooled);
  clearmsg();
}

}  // namespace
