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

// Steps written in inches convert (with their rounding) only in a metric
// design, steps written in millimetres only in an inch one; x never does.
TEST_F(TableStepTest, StepsInTheOtherUnitConvert) {
  doc_.unitscale = 1.0f;
  // 1 in -> 25 mm, 10 in -> 254 mm, 2 in -> 51 mm.
  EXPECT_FLOAT_EQ(counted(FUNC_STEPI, {100, 1, 10, 2}), 25);
  EXPECT_FLOAT_EQ(counted(FUNC_STEPI, {300, 1, 10, 2}), 51);
  EXPECT_FLOAT_EQ(counted(FUNC_STEPM, {5, 1, 10, 2}), 1);
  useinch();
  EXPECT_FLOAT_EQ(counted(FUNC_STEPI, {100, 1, 10, 2}), 2);
  // 25.4 mm -> 1 in, 254 mm -> 10 in, 50.8 mm -> 2 in.
  EXPECT_FLOAT_EQ(counted(FUNC_STEPM, {5, 25.4f, 254, 50.8f}), 1);
  EXPECT_FLOAT_EQ(counted(FUNC_STEPM, {11, 25.4f, 254, 50.8f}), 2);
  setcurdoc(nullptr);
  EXPECT_FLOAT_EQ(counted(FUNC_STEPI, {100, 1, 10, 2}), 2);
  EXPECT_FLOAT_EQ(counted(FUNC_STEPM, {100, 25.4f, 254, 50.8f}), 25.4f);
  setcurdoc(&doc_);
}

}  // namespace
