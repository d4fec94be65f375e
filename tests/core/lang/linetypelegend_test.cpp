// The line-type legend of a design: plain entries by type (and pointage),
// named entries of special rules, lengths, names and a full table.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/linetypelegend.h"
#include "core/lang/varstore.h"
#include "core/style/labeltables.h"
#include "core/style/ruletypes.h"
#include "tests/core/lang/langtestutil.h"
#include "tests/core/model/designfixture.h"

namespace {

// Fixture for a legend that outlives a single call: buildlegend hands out a table it keeps, so
// TearDown drops it before the base class takes the document apart.
class Legend : public DesignTest {
 protected:
  void TearDown() override {
    freelegend();
    DesignTest::TearDown();
  }
  // A line of the rule type and pointage, 10 long.
  void rule(int number, int type, int pointage = 2) {
    zitem* l = line(number, 0.0f, float(number), 10.0f, float(number), static_cast<int16_t>(type));
    aslinepointage(l) = static_cast<int16_t>(pointage);
    additemnode(&doc, l, doc.rootsection, nullptr);
  }
  static int16_t& aslinepointage(zitem* item) { return asline(item)->pointage; }
  // Frees the legend before building it, so the count reflects rules and variables changed since
  // the last build. It leaves the new table in place for code, legendlength and legendname.
  static int count(int mode) {
    freelegend();
    const zlegendtable* t = buildlegend(mode);
    return t != nullptr ? t->plaincount + t->namedcount : 0;
  }
  // Folds a refused index into 0, so a result of 0 means there is no such entry. The mode should
  // be the one last given to count.
  static int code(int index, int mode) {
    int c = 0, matters = 0, pointage = 0;
    char name[kLegendNameSize];
    zdoc_tag* source = nullptr;
    float cost = 0, height = 0;
    return legendentry(index, mode, &c, &matters, name, &source, &pointage, &cost, &height) == 1 ? c : 0;
  }
};

TEST_F(Legend, PlainEntriesRunInTypeOrder) {
  rule(100, 3);
  rule(200, 2);
  rule(300, 3);
  EXPECT_EQ(count(1), 2);
  EXPECT_EQ(code(1, 1), 2);
  EXPECT_EQ(code(2, 1), 3);
  EXPECT_EQ(code(3, 1), 0);  // no third entry
  float length = 0;
  // The 20 comes from the two rules of type 3, each 10 long; the single rule of type 2 would give
  // 10.
  ASSERT_TRUE(legendlength(1, 2, 1, &length));
  EXPECT_FLOAT_EQ(length, 20.0f);
  char name[kLegendNameSize + 16];
  EXPECT_FALSE(legendname(3, 1, name));
  EXPECT_EQ(msgcode(), "UIDVAL");
  clearmsg();
}

TEST_F(Legend, PointagesMatterOnlyWhenATypeHasSeveral) {
  rule(100, 2, 2);
  rule(200, 2, 3);
  rule(300, 4, 2);
  // Mode 2 keeps pointages apart: type 2 with pointage 2, type 2 with pointage 3, and type 4 make
  // three entries.
  EXPECT_EQ(count(2), 3);
  char name[kLegendNameSize + 16];
  ASSERT_TRUE(legendname(1, 2, name));
  // The expected words are taken from the same label and type name tables, with fallbacks for a
  // table that has no text.
  const std::string word = getguilabel(kLabelPointage) != nullptr ? getguilabel(kLabelPointage) : "";
  const std::string two = getlinetypename(2) != nullptr ? getlinetypename(2) : "type 2";
  EXPECT_EQ(std::string(name), two + " " + word + " 2");
  ASSERT_TRUE(legendname(2, 2, name));
  EXPECT_EQ(std::string(name), two + " " + word + " 3");
  ASSERT_TRUE(legendname(3, 2, name));
  EXPECT_EQ(std::string(name).find(word), std::string::npos);  // one pointage: none appended
  EXPECT_EQ(count(1), 2);  // the generic mode counts type 2 once
}

TEST_F(Legend, SpecialRulesWithoutAGenericTypeAreNamed) {
  // Special rule 41 searched under its rule type's generic type.
  zruletype special{};
  special.code = 41;
  special.gentype = 2;
  doc.ruletypes = &special;
  definevarbyname(&doc, "TYPES.");
  definevarbyname(&doc, "TYPES.TP1.");
  // With GENTP at -1 the rule has no generic type to be counted under, so it gets an entry under
  // its own code 41. Once GENTP is 5 the entry carries code 5, not the gentype 2 of the special
  // rule's record.
  setrealvarbyname(&doc, "TYPES.TP1.GENTP", -1.0f);
  rule(100, 41);
  ASSERT_EQ(count(1), 1);
  int c = 0, matters = 0, pointage = 0;
  char name[kLegendNameSize];
  zdoc_tag* source = nullptr;
  float cost = 0, height = 0;
  ASSERT_EQ(legendentry(1, 1, &c, &matters, name, &source, &pointage, &cost, &height), 1);
  EXPECT_EQ(c, 41);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(source, &doc);
  // With a generic type it is counted under that type.
  setrealvarbyname(&doc, "TYPES.TP1.GENTP", 5.0f);
  EXPECT_EQ(count(1), 1);
  EXPECT_EQ(code(1, 1), 5);
  // The rule type is a local of this test, so the document must let go of it before the test
  // returns and TearDown runs.
  doc.ruletypes = nullptr;
}

TEST_F(Legend, AFullTableKeepsWhatFitsAndSaysSo) {
  // These are 75 types with one pointage each, and the next loop adds type 2 with 70 pointages.
  // Mode 2 would need 145 plain entries, more than kLegendPlain. The item numbers 200 to 348 and
  // 400 to 469 do not collide.
  for (int t = 100; t <= 174; ++t) rule(t * 2, t);
  for (int p = 0; p < 70; ++p) rule(400 + p, 2, p + 3);
  EXPECT_EQ(count(2), kLegendPlain);
  EXPECT_EQ(msgcode(), "ULGFUL");
  clearmsg();
}

}  // namespace
