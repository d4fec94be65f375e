// The simplification of a section's outline: what it puts back is numbered
// from its own step, finer for many items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mfg/creaseendgaps.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class SimplifySection : public CmdDocTest {
 protected:
  std::vector<int> numbers(const char* path) {
    zitem* items = copysectionitems(sec(path));
    std::vector<int> out;
    for (zitem* i = items; i != nullptr; i = i->next) out.push_back(ashdr(i)->itemnum);
    idelitemlist_impl(&items);
    return out;
  }
};

TEST_F(SimplifySection, ManyItemsAreNumberedByTen) {
  ASSERT_EQ(run("NEW W"), "      ");
  // A zigzag of 300 sharp teeth (as many as the drawing numbers by 100): nothing merges.
  for (int i = 0; i < 300; ++i) {
    const std::string from = std::to_string(i * 2) + "," + (i % 2 == 0 ? "0" : "10");
    const std::string to = std::to_string(i * 2 + 2) + "," + (i % 2 == 0 ? "10" : "0");
    ASSERT_EQ(run("FROM " + from + " TO " + to), "      ") << i;
  }
  ASSERT_EQ(run("SMOOTH"), "      ");
  const std::vector<int> n = numbers(":W");
  ASSERT_EQ(n.size(), 300u);
  EXPECT_EQ(n.front(), 10);
  EXPECT_EQ(n.back(), 3000);
}

TEST_F(SimplifySection, AFewItemsAreNumberedByAHundred) {
  ASSERT_EQ(run("NEW W"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 3,0"), "      ");
  ASSERT_EQ(run("FROM 3,0 TO 7,0"), "      ");
  ASSERT_EQ(run("FROM 7,0 TO 7,5"), "      ");
  ASSERT_EQ(run("SMOOTH"), "      ");
  EXPECT_EQ(numbers(":W"), (std::vector<int>{100, 200}));
}

}  // namespace
