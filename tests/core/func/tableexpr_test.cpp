// Table, run-speed and condition texts: parsing into the records, building
// the canonical texts back, and texts from design files that are truncated,
// random or announce more than the records hold.
#include "core/func/tableexpr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "../lang/langtestutil.h"

namespace {

// The table and the modification list are reused by every parse within a test, so fields checked
// after a roundtrip belong to the latest text.
class TableExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
  }
  void TearDown() override { clearmsg(); }

  // Parses and builds back; the parse result in *parsed.
  std::string roundtrip(const std::string& text, int* parsed = nullptr) {
    // The text is built even when the parse answers 0, since a refused expression is still
    // expected to come back as it was written.
    const int r = iParseTableExpr_impl(text.c_str(), table_.get(), list_.get());
    if (parsed != nullptr) *parsed = r;
    char out[kTableExprSize];
    iCreateTableExpr_impl(table_.get(), list_.get(), out);
    return out;
  }

  std::unique_ptr<ztableexpr> table_ = std::make_unique<ztableexpr>();
  std::unique_ptr<zmodifylist> list_ = std::make_unique<zmodifylist>();
};

TEST_F(TableExprTest, TablesRoundTrip) {
  // After the key and the mode come all breakpoints and then all values: 100 and 1000, then 2.5
  // and 2.25. Four numbers therefore make two rows.
  EXPECT_EQ(roundtrip("TABLE(QTY,0,100,1000,2.5,2.25)"), "TABLE(QTY,0,100,1000,2.5,2.25)");
  EXPECT_EQ(table_->kind, kTableOneWay);
  EXPECT_EQ(table_->rows, 2);
  EXPECT_STREQ(table_->rowkey, "QTY");
  EXPECT_FLOAT_EQ(table_->values[1][0], 2.25f);

  // A step list has one value more than it has breakpoints. The first value, 5, gets the key
  // -10000, so the canonical table has the keys -10000, 10, 20 and the values 5, 6, 7. STEP
  // becomes mode 1 and STEPUP mode 2.
  EXPECT_EQ(roundtrip("STEP(L,5,10,6,20,7)"), "TABLE(L,1,-10000,10,20,5,6,7)");
  EXPECT_EQ(table_->rows, 3);
  EXPECT_EQ(roundtrip("STEPUP(L,5,10,6)"), "TABLE(L,2,-10000,10,5,6)");

  EXPECT_EQ(roundtrip("TABLE2(A,B,0,2,2,1,2,10,20,11,12,21,22)"),
            "TABLE2(A,B,0,2,2,1,2,10,20,11,12,21,22)");
  // Cells and keys the text leaves out read as 0.
  EXPECT_EQ(roundtrip("TABLE2(A,B,0,2,2,1,2,10)"), "TABLE2(A,B,0,2,2,1,2,10,0,0,0,0,0)");

  // A plain expression stays as written.
  EXPECT_EQ(roundtrip("A*2"), "A*2");
  EXPECT_EQ(table_->istable, 0);
}

TEST_F(TableExprTest, ModificationsWrapTheTable) {
  // Each modification takes three arguments, a condition, a number and an amount, so QTY>1000,0,5
  // is one entry with the amount 5.
  EXPECT_EQ(roundtrip("MODIFY(TABLE(X,0,1,2,3,4),QTY>1000,0,5)"),
            "MODIFY(TABLE(X,0,1,2,3,4),QTY>1000,0,5)");
  ASSERT_EQ(list_->count, 1);
  EXPECT_STREQ(list_->entries[0].condition, "QTY>1000");
  EXPECT_FLOAT_EQ(list_->entries[0].amount, 5.0f);
  // The modified expression need not be a table: B+1 is kept as text and istable stays 0.
  EXPECT_EQ(roundtrip("MODIFY(B+1,1,2,3)"), "MODIFY(B+1,1,2,3)");
  EXPECT_EQ(table_->istable, 0);
  EXPECT_STREQ(table_->text, "B+1");
  // A condition holding a blank is written in brackets.
  std::strcpy(list_->entries[0].condition, "A AND B");
  char out[kTableExprSize];
  iCreateTableExpr_impl(table_.get(), list_.get(), out);
  EXPECT_STREQ(out, "MODIFY(B+1,(A AND B),2,3)");
}

TEST_F(TableExprTest, NumberTexts) {
  struct Case {
    float value;
    const char* text;
  };
  // Numbers are written with seven significant digits and without trailing zeros, so 123.456789
  // gives 123.4568 and -3.0 gives -3.
  for (const Case& c : {Case{123.456789f, "123.4568"}, Case{12.3456789f, "12.34568"}, Case{0.5f, "0.5"},
                        Case{-3.0f, "-3"}, Case{12.5f, "12.5"}}) {
    char text[32] = "";
    EXPECT_EQ(appendexprnumber(text, sizeof text, c.value), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
  }
  // A text that has no room keeps its contents.
  char tight[6] = "ABCD";
  // Four characters are in use and "12.5" needs four more plus the end mark, nine bytes against
  // six. Nothing is appended, not even the part that would fit.
  appendexprnumber(tight, sizeof tight, 12.5f);
  EXPECT_TRUE(msgis("UITBUF"));
  EXPECT_STREQ(tight, "ABCD");
}

TEST_F(TableExprTest, RunSpeeds) {
  auto r1 = std::make_unique<ztableexpr>();
  auto r2 = std::make_unique<ztableexpr>();
  auto r3 = std::make_unique<ztableexpr>();
  // A text without RUNSPEED fills the first record and the second reads as "0". Building it back
  // leaves the RUNSPEED wrapper out again.
  EXPECT_NE(iParseRunSpeedTableExpr_impl("TABLE(A,0,1,2)", r1.get(), r2.get(), r3.get(), list_.get()), 0);
  EXPECT_EQ(r1->kind, kTableOneWay);
  EXPECT_STREQ(r2->text, "0");
  char out[kTableExprSize];
  iCreateRunSpeedTableExpr_impl(r1.get(), r2.get(), r3.get(), list_.get(), out);
  EXPECT_STREQ(out, "TABLE(A,0,1,2)");
  // The modification applies to the three speeds together, so it goes into the one list and is
  // written around RUNSPEED, not around its first table.
  EXPECT_NE(iParseRunSpeedTableExpr_impl("MODIFY(RUNSPEED(TABLE(A,0,1,2),B,C*2),1,4,2)", r1.get(),
                                         r2.get(), r3.get(), list_.get()),
            0);
  EXPECT_STREQ(r3->text, "C*2");
  iCreateRunSpeedTableExpr_impl(r1.get(), r2.get(), r3.get(), list_.get(), out);
  EXPECT_STREQ(out, "MODIFY(RUNSPEED(TABLE(A,0,1,2),B,C*2),1,4,2)");
}

TEST_F(TableExprTest, Conditions) {
  char left[kTableTextSize];
  float value = -1;
  EXPECT_EQ(iParseCondition_impl("WIDTH>=12.5", left, &value), kConditionGreaterEqual);
  EXPECT_STREQ(left, "WIDTH");
  EXPECT_FLOAT_EQ(value, 12.5f);
  EXPECT_EQ(iParseCondition_impl("1", left, &value), kConditionAlways);
  // The right side is no number, so the comparison counts as another kind, but its left side is
  // still handed back.
  EXPECT_EQ(iParseCondition_impl("A<B", left, &value), kConditionOther);
  EXPECT_STREQ(left, "A");
  // An unreadable condition is reported through the result alone; no message may be left.
  EXPECT_EQ(iParseCondition_impl("A<<", left, &value), kConditionInvalid);
  EXPECT_TRUE(msgok());

  char out[kTableTextSize];
  const struct {
    int kind;
    // Kinds 7 and -3 have no comparison and give "0", the condition that never holds; kind 0 gives
    // "1" and ignores the name and the number.
    const char* text;
  } made[] = {{2, "L<=10"}, {0, "1"}, {7, "0"}, {4, "L>=10"}, {-3, "0"}};
  for (const auto& m : made) {
    iMakeCondition_impl(m.kind, "L", 10.0f, out);
    EXPECT_STREQ(out, m.text) << m.kind;
  }
}

TEST_F(TableExprTest, TextsAnnouncingMoreThanTheRecordsHold) {
  std::string rows = "TABLE(X,0";
  // Writes 38 numbers, which are 19 breakpoints and 19 values. That is more rows than the record
  // holds, so the whole text is refused.
  for (int i = 0; i < 2 * 19; ++i) rows += "," + std::to_string(i);
  rows += ")";
  int parsed = -1;
  roundtrip(rows, &parsed);
  EXPECT_EQ(parsed, 0);
  EXPECT_EQ(table_->istable, 0);
  // Here the sizes are only announced, 19 by 1 with three numbers following, so the check has to
  // look at them and not at the length of the text.
  EXPECT_EQ(roundtrip("TABLE2(A,B,0,19,1,1,2,3)", &parsed), "TABLE2(A,B,0,19,1,1,2,3)");
  EXPECT_EQ(parsed, 0);
  roundtrip("TABLE2(A,B,0,2,15,1,2,3)", &parsed);
  EXPECT_EQ(parsed, 0);
  std::string mods = "MODIFY(A";
  for (int i = 0; i < 101; ++i) mods += ",B,0,1";
  mods += ")";
  roundtrip(mods, &parsed);
  EXPECT_EQ(parsed, 0);
  // A list with too many entries is dropped whole, not cut down to what fits.
  EXPECT_EQ(list_->count, 0);
  // A MODIFY whose last entry lacks its amount reads none of it.
  roundtrip("MODIFY(A,B,0)", &parsed);
  EXPECT_EQ(list_->count, 0);
}

// Texts of design files: random and cut-off texts never read or write past
// the records (run under the sanitizers).
TEST_F(TableExprTest, RandomAndTruncatedTexts) {
  const std::string seeds[] = {
      "MODIFY(TABLE2(A,B,0,2,2,1,2,10,20,11,12,21,22),QTY>1000,0,5,(A AND B),3,2)",
      "MODIFY(RUNSPEED(STEP(L,5,10,6,20,7),STEPUP(Q,1,2,3),TABLE(X,0,1,2)),1,4,2)",
      "WIDTH>=12.5"};
  // The fixed seed makes every run produce the same texts, so a failing round can be repeated.
  std::mt19937 rng(35);
  const char alphabet[] = "TABLE2MODIFYSTEPURN(),.0123456789-+*/<>= \"'ABQX";
  auto r1 = std::make_unique<ztableexpr>();
  auto r2 = std::make_unique<ztableexpr>();
  auto r3 = std::make_unique<ztableexpr>();
  char left[kTableTextSize];
  char out[kTableExprSize];
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    if (round % 3 == 0) {
      const std::string& s = seeds[round % 3];
      // The length runs from 0 up to the full size, so both the empty and the complete text can
      // occur.
      text = s.substr(0, static_cast<size_t>(rng() % (s.size() + 1)));
    } else {
      const int n = static_cast<int>(rng() % 60);
      // The size less one leaves out the closing zero of the alphabet, which would otherwise end a
      // text early.
      for (int i = 0; i < n; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    }
    iParseTableExpr_impl(text.c_str(), table_.get(), list_.get());
    // Called whatever the parse answered: after any text the records must be in a state that can
    // be written out.
    iCreateTableExpr_impl(table_.get(), list_.get(), out);
    iParseRunSpeedTableExpr_impl(text.c_str(), r1.get(), r2.get(), r3.get(), list_.get());
    iCreateRunSpeedTableExpr_impl(r1.get(), r2.get(), r3.get(), list_.get(), out);
    float value = 0;
    iParseCondition_impl(text.c_str(), left, &value);
    // The counts drive the loops over the fixed arrays, so they have to stay within bounds even
    // after a refused text.
    EXPECT_LE(list_->count, kModifyEntries);
    EXPECT_LE(table_->rows, kTableRows);
    EXPECT_LE(table_->columns, kTableColumns);
    clearmsg();
  }
  // A text longer than a command line is refused whole.
  const std::string huge = "TABLE(X,0" + std::string(5000, '1') + ")";
  EXPECT_EQ(iParseTableExpr_impl(huge.c_str(), table_.get(), list_.get()), 0);
  clearmsg();
}

}  // namespace
