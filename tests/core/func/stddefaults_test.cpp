#include "core/func/stddefaults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/model/doc.h"
#include "korvid/context.h"
#include "stdformfixture.h"
#include "tests/core/scratchdir.h"

namespace {

class StdDefaultsTest : public StdFormTest {
 protected:
  void SetUp() override {
    StdFormTest::SetUp();
    menus(1);
    setreal("L", 40);
  }
  void TearDown() override {
    clearmsg();
    endlevelvars(&doc_, 0);  // "&VALUE" stays defined at the top level
    StdFormTest::TearDown();
  }
  // A variable of menu 1 with a formula and rounding.
  void formula(int i, const std::string& name, const std::string& form, int round = 1,
               const std::string& step = "") {
    addvar(1, i, name, form);
    setreal(var(1, i) + "ROUND", static_cast<float>(round));
    if (!step.empty()) settext(var(1, i) + "ROUND$", step);
  }
  // A command file in the temporary folder (its path, upper-cased as a
  // formula carries it).
  std::string macro(const std::string& name, const std::string& body) {
    const std::string dir = scratchdir("stddefaults");
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(body.c_str(), f);
    std::fclose(f);
    return path;
  }
};

TEST_F(StdDefaultsTest, ExpressionDefaultsAreRoundedToTheirStep) {
  EXPECT_EQ(stdroundedformula("L/3", 2, "5"), "ROUNDUP(L/3,5)");
  EXPECT_EQ(stdroundedformula("L/3", 3, "5"), "ROUNDDOWN(L/3,5)");
  EXPECT_EQ(stdroundedformula("L/3", 1, "5"), "L/3");
  EXPECT_EQ(stdroundedformula("L/3", 2, ""), "L/3");
  struct Case {
    int round;
    const char* step;
    float value;
  } cases[] = {{2, "5", 15.0f}, {3, "5", 10.0f}, {1, "5", 40.0f / 3.0f}};
  for (const Case& c : cases) {
    formula(1, "W", "L/3", c.round, c.step);
    EXPECT_EQ(isetvqvardefault_impl(&doc_, 1, 1), 1) << c.round;
    EXPECT_FLOAT_EQ(realof("W"), c.value) << c.round;
    float value = 0;
    EXPECT_EQ(igetvqrealvardef_impl(&doc_, 1, 1, &value), 1);
    EXPECT_FLOAT_EQ(value, c.value);
  }
  // A failing formula still sets the variable, but reports the failure.
  formula(2, "H", "NOSUCH*2");
  setreal("H", 7);
  EXPECT_EQ(isetvqvardefault_impl(&doc_, 1, 2), 0);
  EXPECT_EQ(realof("H"), 0.0f);
  EXPECT_TRUE(msgok());
}

TEST_F(StdDefaultsTest, MacroFormulasRunAndHandBackTheirValue) {
  std::string path = macro("boxcalc.cmd", "SET &VALUE = L*2\n");
  formula(1, "W", "EXE " + path + " &value");
  EXPECT_EQ(isetvqvardefault_impl(&doc_, 1, 1), 1);
  EXPECT_EQ(realof("W"), 80.0f);
  // "EXEC" is a macro too; "exe" in lower case is an expression (and fails).
  formula(1, "W", "EXEC " + path + " &value");
  setreal("L", 10);
  EXPECT_EQ(isetvqvardefault_impl(&doc_, 1, 1), 1);
  EXPECT_EQ(realof("W"), 20.0f);
  formula(1, "W", "exe " + path + " &value");
  EXPECT_EQ(isetvqvardefault_impl(&doc_, 1, 1), 0);
  // A macro that fails makes the default fail; one named by a web address
  // is never run.
  const std::string failing = macro("failing.cmd", "SET &VALUE = NOSUCH\n");
  formula(1, "W", "EXE " + failing + " &value");
  EXPECT_EQ(isetvqvardefault_impl(&doc_, 1, 1), 0);
  formula(1, "W", "EXE http://example.invalid/boxcalc &value");
  EXPECT_EQ(isetvqvardefault_impl(&doc_, 1, 1), 0);
  EXPECT_EQ(getcurdoc(), &doc_);
  EXPECT_TRUE(msgok());
}

TEST_F(StdDefaultsTest, TextRecordAndRadioDefaults) {
  formula(1, "NAME$", "'ABC'");
  EXPECT_EQ(isetvqvardefault_impl(&doc_, 1, 1), 1);
  EXPECT_EQ(textof("NAME$"), "ABC");
  define("DB.");
  formula(2, "DB.", "'X'");
  setreal(var(1, 2) + "TYPE", 4);
  EXPECT_EQ(isetvqvardefault_impl(&doc_, 1, 2), 1);
  EXPECT_TRUE(has("DB."));
  define(menu(2));
  setreal(menu(2) + "NRST", 2);
  for (int i = 1; i <= 2; ++i) define(menu(2) + "RAD" + std::to_string(i) + ".");
  settext(menu(2) + "RAD1.CURR$", "STYLE");
  settext(menu(2) + "RAD1.DEF$", "L/10-1.6");
  settext(menu(2) + "RAD2.CURR$", "FLAP");
  setreal("FLAP", 9);
  EXPECT_EQ(setstdradiodefault(&doc_, 2, 1), 1);
  EXPECT_EQ(realof("STYLE"), 2.0f);  // 2.4 rounded
  EXPECT_EQ(setstdradiodefault(&doc_, 2, 2), 0);  // no default at all
  EXPECT_EQ(realof("FLAP"), 9.0f);
}

TEST_F(StdDefaultsTest, MenuDefaultsTakeOverrides) {
  formula(1, "W", "L/2");
  formula(2, "NOTE$", "'a'");
  setreal(var(1, 2) + "TYPE", 4);
  zstdvarvalue list[2] = {{"w", 3.5f}, {"note$", 0.0f}};
  EXPECT_EQ(isetvqmenudefaults_impl(&doc_, 1, 2, list), 1);
  EXPECT_EQ(realof("W"), 3.5f);
  EXPECT_EQ(textof("NOTE$"), "");
}

TEST_F(StdDefaultsTest, CarriedLengthsAreConvertedBetweenUnits) {
  zdoc_tag src{};
  iinitdoc_impl(&src);
  src.loaded = 1;
  src.unitscale = 25.4f;
  setrealvarbyname(&src, "L", 2.0f);
  setrealvarbyname(&src, "N", 2.0f);
  formula(1, "L", "0");
  formula(2, "N", "0");
  setreal(var(1, 2) + "TYPE", 1);
  formula(3, "H", "L+1");  // not in the source: from the formula
  copystdvalues(&src, nullptr, &doc_, nullptr);
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_FLOAT_EQ(realof("L"), 50.8f);
  EXPECT_FLOAT_EQ(realof("N"), 2.0f);
  EXPECT_FLOAT_EQ(realof("H"), 51.8f);
  EXPECT_EQ(getcurdoc(), &doc_);
  freedoc(&src);
}

}  // namespace
