// Unit conversion of expressions: the length exponents carried through the
// tree decide which constants convert, how, and what is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../lang/loadeddoc.h"
#include "core/func/unitconvert.h"
#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

class UnitConvertTest : public LoadedDocTest {
 protected:
  void SetUp() override {
    LoadedDocTest::SetUp();
    // CAL is a length of the board table, GRAIN a plain number.
    ASSERT_EQ(run("SET CAL = 100;SET GRAIN = 3"), 1) << msg_;
  }
  int convert(const std::string& text, double exponent, int direction, int type) {
    a_[0] = b_[0] = out_[0] = '\0';
    const int r = iconvertunits_impl(text.c_str(), exponent, direction, type, out_, a_, b_);
    EXPECT_TRUE(msgok()) << text;
    return r;
  }
  char out_[kUnitTextSize], a_[kUnitTextSize], b_[kUnitTextSize];
};

TEST_F(UnitConvertTest, ConstantsTakeTheirExponentFromTheTree) {
  struct Case {
    const char* text;
    double exponent;
    int direction, type, result;
    const char* out;
  } cases[] = {
      {"10+CAL", 1, 1, 0, 1, "254.0000+CAL"},          // 10 is a length because CAL is
      {"2*CAL", 1, 1, 0, 0, "2*CAL"},                  // 2 is a pure number
      {"SQRT(100)", 1, 1, 0, 1, "SQRT(64516.00)"},  // 100 is an area
      {"AT((0.01))+10", 0, 1, 0, 0, "AT((0.01))+10"},  // an angle: pure numbers
      {"DIStance((0,0),(3,4))+10", 1, 1, 0, 1, "DIStance((0,0),(3,4))+254.0000"},
      {"UNITS(10,0.4)", 1, 1, 0, 0, "UNITS(10,0.4)"},
      {"UNITS(10,0.4)+1", 1, 1, 0, 1, "UNITS(10,0.4)+25.40000"},  // the choice is kept whole
      {"0+CAL", 1, 1, 0, 0, "0+CAL"},                  // zero never converts
      {"12", 1, 0, 2, 1, "12.00000*#M"},           // unit-independent
      {"12", 2, 0, 2, 2, "12.00000*#M*#M"},        // an area is not a plain length
      {"4.5", 1, 0, 0, 1, "0.177165"},             // six decimals below 5
      {"6000", 0.5, 1, 0, 1, "30239.05"},          // a root of an area, two decimals
      {"CAL/2+1", 1, 1, 1, 1, "CAL/2+25.00000"},       // type 1 rounds to friendly millimetres
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.text, c.exponent, c.direction, c.type), c.result) << c.text;
    EXPECT_STREQ(out_, c.out) << c.text;
  }
  // The area made unit-independent is reported with the input named.
  EXPECT_EQ(convert("12", 2, 0, 2), 2);
  EXPECT_STREQ(a_, "12");
}

TEST_F(UnitConvertTest, RefusalsLeaveTheTextAsItWas) {
  // A length added to a plain number conflicts; the parts that fixed and
  // contradicted the unit are named.
  EXPECT_EQ(convert("CAL+GRAIN", 1, 1, 0), 2);
  EXPECT_STREQ(out_, "CAL+GRAIN");
  EXPECT_STRNE(a_, "");
  EXPECT_STRNE(b_, "");
  // A variable whose unit type is unknown cannot be converted.
  ASSERT_EQ(run("SET ZQ = 1"), 1);
  EXPECT_EQ(convert("ZQ+10", 1, 1, 0), 4);
  EXPECT_STREQ(out_, "ZQ+10");
  // Not an expression.
  EXPECT_EQ(convert("10+", 1, 1, 0), 5);
  EXPECT_STREQ(out_, "10+");
  // More constants than the record list holds.
  std::string many = "CAL";
  for (int i = 0; i < 400; ++i) many += "+1";
  EXPECT_EQ(convert(many, 1, 1, 0), 5);
  EXPECT_EQ(std::string(out_), many);
}

TEST_F(UnitConvertTest, CommandLines) {
  char command[kUnitTextSize], alt[kUnitTextSize], text[kUnitTextSize];
  std::strcpy(command, "MOVE BY 10,CAL");
  EXPECT_EQ(ifixunitscmd_impl(0, command, alt, text), 1);
  EXPECT_STREQ(command, "MOVE BY 10.00000*#M,CAL");
  std::strcpy(command, "MOVE BY CAL,0");
  EXPECT_EQ(ifixunitscmd_impl(1, command, alt, text), 0);
  EXPECT_STREQ(command, "MOVE BY CAL,0");
  // A plain number where a length belongs names the variable.
  char name[kUnitTextSize];
  EXPECT_EQ(icheckvartypesincmd_impl("MOVE BY GRAIN,0", name), 1);
  EXPECT_STREQ(name, "GRAIN");
  EXPECT_EQ(icheckvartypesincmd_impl("MOVE BY CAL,0", name), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(UnitConvertTest, VariableChecks) {
  char name[kUnitTextSize];
  EXPECT_EQ(icheckvartypesinexp_impl("CAL+1", 1, name), 0);
  // A length where a plain number is expected names the variable.
  EXPECT_EQ(icheckvartypesinexp_impl("CAL+1", 0, name), 2);
  EXPECT_STREQ(name, "CAL");
  EXPECT_TRUE(msgok());
}

}  // namespace
