/*
 * Runs the numeric builtins the way compiled expressions do, through the value stack, and checks
 * the unit rounding functions by direct calls. A table row gives a function index, its arguments
 * and the expected outcome; check pushes the arguments, calls the builtin and compares the message
 * code and the top of the stack. Stack and message are global state, so both are cleared before a
 * row and again after a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"

namespace {

std::string code() { return gwork->messagecode[0] == ' ' ? std::string() : std::string(gwork->messagecode, 6); }

// A failing row is compared too: the table expects MOD and ROUND to leave their first argument on
// top, and POWER to leave 0.
struct Case {
  int index;
  std::initializer_list<float> args;
  float result;       // the top of the stack afterwards
  const char* code;   // "" for success
};

class NumericFnsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    clearcmdstate();
    clearmsg();
  }
  void check(const Case& c) {
    clearcmdstate();
    clearmsg();
    for (float a : c.args) pushreal(a);
    callbuiltin(c.index);
    std::string what = std::string(functionnames[c.index].word) + " of";
    for (float a : c.args) what += " " + std::to_string(a);
    EXPECT_EQ(code(), c.code) << what;
    ASSERT_GE(realtop(), 1) << what;
    // The tolerance is absolute up to 1 and relative above it, so a result of 1e9 may be off by
    // 1e4.
    EXPECT_NEAR(realat(0), c.result, 1e-5f * std::max(1.0f, std::fabs(c.result))) << what;
    // One result in the first argument's slot on success.
    if (*c.code == '\0') {
      EXPECT_EQ(realtop(), 1) << what;
    }
  }
};

TEST_F(NumericFnsTest, AnglesAndDistances) {
  // Angles are in degrees, and coincident points give 90. TAN refuses 721 as well as its poles.
  const Case cases[] = {
      {FUNC_ANGLE, {0, 0, 1, 0}, 0, ""},     {FUNC_ANGLE, {0, 0, -1, 0}, 180, ""},
      {FUNC_ANGLE, {0, 0, 0, -1}, 270, ""},  {FUNC_ANGLE, {2, 2, 2, 2}, 90, ""},
      {FUNC_ANGLE, {1, 1, 2, 2}, 45, ""},    {FUNC_DISTANCE, {1, 1, 4, 5}, 5, ""},
      {FUNC_TAN, {45}, 1, ""},               {FUNC_TAN, {90}, 90, "UIDARG"},
      {FUNC_TAN, {-90}, -90, "UIDARG"},      {FUNC_TAN, {270}, 270, "UIDARG"},
      {FUNC_TAN, {721}, 721, "UIDARG"},      {FUNC_COTAN, {0}, 0, "UIDARG"},
      {FUNC_COTAN, {180}, 180, "UIDARG"},    {FUNC_COTAN, {45}, 1, ""},
      {FUNC_ARCSIN, {1}, 90, ""},            {FUNC_ARCSIN, {-1}, -90, ""},
      {FUNC_ARCSIN, {1.0001f}, 1.0001f, "UIDARG"}, {FUNC_ARCCOS, {-1}, 180, ""},
      {FUNC_ARCCOS, {0.5f}, 60, ""},         {FUNC_ARCCOS, {1}, 0, ""},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(NumericFnsTest, IntegerModAndPower) {
  // INTEGER rounds down but forgives a tiny shortfall: 2.99995 gives 3, 2.9998 gives 2. MOD with a
  // positive divisor gives no negative result, so -1 mod 3 is 2.
  const Case cases[] = {
      {FUNC_INTEGER, {-1.5f}, -2, ""},       {FUNC_INTEGER, {2.99995f}, 3, ""},
      {FUNC_INTEGER, {2.9998f}, 2, ""},      {FUNC_INTEGER, {7}, 7, ""},
      {FUNC_MOD, {-1, 3}, 2, ""},            {FUNC_MOD, {7, 3}, 1, ""},
      {FUNC_MOD, {6, 3}, 0, ""},             {FUNC_MOD, {7, 0}, 7, "UIDIVZ"},
      {FUNC_MOD, {7, -2}, 7, "UIDIVZ"},     {FUNC_POWER, {-2, 3}, -8, ""},
      {FUNC_POWER, {-2, 0.5f}, 0, "UIDARG"}, {FUNC_POWER, {0, -1}, 0, "UIDIVZ"},
      {FUNC_POWER, {0, 0}, 1, ""},           {FUNC_POWER, {0, 0.5f}, 0, ""},
      {FUNC_POWER, {10, 11}, 0, "UIDVAL"},   {FUNC_POWER, {2, -2}, 0.25f, ""},
      {FUNC_POWER, {4, 0.5f}, 2, ""},        {FUNC_POWER, {10, 9}, 1e9f, ""},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(NumericFnsTest, RoundingToAStep) {
  // A step of zero or less returns the value unchanged, without an error. Otherwise whole steps
  // are counted: 7.3 / 0.5 is 14.6, rounded to 15 steps, which is 7.5.
  const Case cases[] = {
      {FUNC_ROUND, {7, 0}, 7, ""},            {FUNC_ROUND, {7, -1}, 7, ""},
      {FUNC_ROUND, {7.3f, 0.5f}, 7.5f, ""},   {FUNC_ROUNDUP, {2.0f, 0.5f}, 2.0f, ""},
      {FUNC_ROUNDUP, {2.01f, 0.5f}, 2.5f, ""}, {FUNC_ROUNDDOWN, {2.49f, 0.5f}, 2.0f, ""},
      {FUNC_ROUNDDOWN, {2.5f, 0.5f}, 2.5f, ""}, {FUNC_ROUND, {3e9f, 1}, 3e9f, "UIDVAL"},
  };
  for (const Case& c : cases) check(c);
}

TEST(UnitConstants, InchesAndMillimetresRoundToTheirGrid) {
  // The grid gets finer for small values: 25.4 goes to 25, 6.35 to 6.5 and 0.254 to 0.3.
  struct {
    float in, out;
  } inch[] = {{1, 25}, {0.25f, 6.5f}, {0.01f, 0.3f}, {-1, -25}, {0, 0}};
  for (auto c : inch) EXPECT_FLOAT_EQ(inchtomm(c.in), c.out) << c.in;
  // Here 10 mm is 0.3937 inch and lands on 6/16, while 4 mm is 0.1575 inch and lands on 10/64.
  struct {
    float in, out;
  } mm[] = {{10, 0.375f}, {4, 0.15625f}, {3, 0.125f}, {100, 3.9375f}, {-10, -0.375f}, {1, 0.046875f}};
  for (auto c : mm) EXPECT_FLOAT_EQ(mmtoinch(c.in), c.out) << c.in;
}

}  // namespace
