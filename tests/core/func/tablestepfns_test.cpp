// Step lists the language cannot write but a computed call may leave: a
// LINESTEP list that ends with a breakpoint keeps the last pair's value.
#include <gtest/gtest.h>

#include <vector>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "exprfixture.h"

namespace {

class TableStepTest : public ExprDocTest {
 protected:
  float counted(int index, const std::vector<float>& args) {
    clearcmdstate();
    for (float a : args) pushreal(a);
    pushreal(static_cast<float>(args.size()));
    tablestepfunction(index);
    EXPECT_TRUE(msgok());
    EXPECT_EQ(realtop(), 1);
    const float r = realat(0);
    clearcmdstate();
    return r;
  }
};

TEST_F(TableStepTest, ListsEndingWithABreakpoint) {
  EXPECT_FLOAT_EQ(counted(FUNC_LINESTEP, {25, 0, 10, 100, 20}), 100);
  EXPECT_FLOAT_EQ(counted(FUNC_LINESTEP, {15, 0, 10, 100, 20}), 50);
  // A two-way table with fewer values than its breakpoints need.
  EXPECT_FLOAT_EQ(counted(FUNC_TABLE2, {5, 5, 0, 3, 3, 0, 10}), 0);
}

}  // namespace
