/*
 * Compiles short statements and single values in memory and compares the emitted instruction
 * bytes, the message code and the error column with expected ones. Small helpers build the
 * expected bytes in the same encoding, so a test reads as a list of pushes followed by the verb's
 * instruction. The fixture offers two ways in: a whole statement through the keyword compiler, or
 * a bare value given straight to one argument form. Both restart the code at the front of its
 * page, so the bytes have to be read out before anything else is compiled.
 */
#include "core/lang/specialforms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/compileentry.h"
#include "core/lang/exprparse.h"
#include "core/lang/icode.h"
#include "core/lang/keycompile.h"
#include "core/lang/keyforms.h"
#include "core/lang/lexer.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "langtestutil.h"

namespace {

using bytes = std::vector<uint8_t>;

// Instructions up to 220 take one byte. Larger ones take two, with the high part added to 220: 543
// is 2 * 256 + 31 and becomes 222, 31.
bytes op(int n) {
  if (n <= 220) return bytes{static_cast<uint8_t>(n)};
  return bytes{static_cast<uint8_t>(220 + n / 256), static_cast<uint8_t>(n % 256)};
}
// What emitint writes.
bytes num(int v) {
  // 0, 1 and 2 have instructions of their own, 9 to 11. Up to 255 a number is 132 and one byte;
  // above that it is 144 and two bytes, high one first, so 518 becomes 144, 2, 6.
  if (v <= 2) return bytes{static_cast<uint8_t>(9 + v)};
  if (v <= 255) return bytes{132, static_cast<uint8_t>(v)};
  return bytes{144, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 255)};
}
// A text is 169, its length and its characters: "ABC" gives 169, 3, 65, 66, 67. The length has one
// byte, so expected texts must stay within 255 characters.
bytes lit(const std::string& s) {
  bytes b(s.size() + 2);
  b[0] = 169;
  b[1] = static_cast<uint8_t>(s.size());
  for (size_t i = 0; i < s.size(); ++i) b[i + 2] = static_cast<uint8_t>(s[i]);
  return b;
}
bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The verb instruction, which a verb of instruction 0 does not have.
bytes verbop(int verb) { return verbtable[verb].icode == 0 ? bytes{} : op(verbtable[verb].icode); }

class SpecialForms : public ::testing::Test {
 protected:
  // Brings the shared work area to a known state. The error column is put back to 4095, here and
  // before each compile, so that a column checked later can only come from that compile.
  void SetUp() override {
    ensurecore();
    clearcmdstate();
    clearmsg();
    gwork->errorcolumn = 4095;
    gwork->listvarcount = 0;
    gwork->analysismode = 0;
    startmemorycode();
  }
  // Runs the set-up once more so that neither code nor a message is left in the globals, then
  // drops the verb that value may have put in place.
  void TearDown() override {
    SetUp();
    gwork->parsedcmd.cmdcode = kNoVerb;
  }

  // A whole statement through the keyword compiler.
  static void compile(const std::string& text) {
    // The verb must be found before the keywords can be compiled, as they depend on it. The code
    // is restarted only after the lookup, so it holds just what compilekeywords wrote. A failed
    // ASSERT here leaves this helper but not the calling test.
    clearmsg();
    gwork->errorcolumn = 4095;
    setcmdtext(text);
    nextword();
    lookupverb();
    ASSERT_TRUE(msgok()) << text << ": " << msgcode();
    startmemorycode();
    compilekeywords();
  }
  // A value alone: "V " and the value, with the marks the keyword compiler
  // sets; returns the value's span end.
  static int value(int verb, const std::string& v) {
    clearmsg();
    gwork->errorcolumn = 4095;
    // The two characters in front put the value at column 3, counted from 1, which is why the
    // forms are called with 3 as their start.
    const std::string line = "V " + v;
    setcmdtext(line);
    const int len = static_cast<int>(line.size());
    // The marks are cleared through one column past the text, because earlier lines may have left
    // some there.
    for (int p = 1; p <= len + 1; ++p) gwork->sepmarks[p] = 0;
    int depth = 0;
    for (int p = 3; p <= len; ++p) {
      const char c = line[static_cast<size_t>(p - 1)];
      depth += (c == '(') - (c == ')');
      // Only separators outside parentheses count, and of several blanks only the last is marked.
      // In "V 5 (3,4)" the blank at column 4 gets a mark but the comma at 7 does not; in "V x  y"
      // only column 5 does.
      if (depth == 0 && (c == ',' || (c == ' ' && p < len && line[static_cast<size_t>(p)] != ' ')))
        gwork->sepmarks[p] = 1;
    }
    // The mark after the last character closes the final value like any other.
    gwork->sepmarks[len + 1] = 1;
    gwork->parsedcmd.cmdcode = static_cast<int16_t>(verb);
    startmemorycode();
    return len;
  }
  // Reads only the first code page, from its start to the compile offset, so it suits short
  // statements only.
  static bytes code() {
    const uint8_t* page = gwork->store.pages[kCodePageFirst];
    return bytes(page, page + gwork->compileoffset);
  }
  // The code of one expression of a type, compiled alone.
  static bytes expr(const std::string& text, int type) {
    // Goes through value and thus discards whatever was compiled before. Expected bytes have to be
    // built before the form under test is compiled.
    const int end = value(kNoVerb, text);
    compileexpr(3, end, type);
    EXPECT_TRUE(msgok()) << text;
    return code();
  }
};

// X adds 1 and Y adds 2, so both letters in either order push 3. In the failing rows the column is
// that of the offending word: the second X of "X X" is at 5, while "XY" is rejected as a whole at
// 3.
TEST_F(SpecialForms, AxisLetters) {
  const struct {
    const char* text;
    const char* msg;
    int column;
    int pushed;
  } cases[] = {
      {"X", "      ", 0, 1}, {"y", "      ", 0, 2}, {"Y X", "      ", 0, 3}, {"x  y", "      ", 0, 3},
      {"X X", "UIDINV", 5, 0}, {"XY", "UIDINV", 3, 0}, {"Z", "UIDINV", 3, 0}, {"X Q", "UIDINV", 5, 0},
  };
  for (const auto& c : cases) {
    const int end = value(kNoVerb, c.text);
    compileaxisletters(3, end);
    EXPECT_EQ(msgcode(), c.msg) << c.text;
    if (c.pushed) {
      EXPECT_EQ(code(), num(c.pushed)) << c.text;
    }
    if (c.column) {
      EXPECT_EQ(gwork->errorcolumn, c.column) << c.text;
    }
  }
  // An empty value is passed as a span that ends before it starts, 3 to 2, and is reported as
  // missing.
  value(kNoVerb, "");
  compileaxisletters(3, 2);
  EXPECT_EQ(msgcode(), "UIDMIS");
}

TEST_F(SpecialForms, ConstructThroughFormCodes) {
  int end = value(VERB_CONSTRUCT, "4 5 (1,2)");
  compileconstructthrough(3, end);
  ASSERT_TRUE(msgok()) << msgcode();
  bytes c = code();
  // The form code is pushed last, after the operands. Both 12 and 111 lie between 3 and 255, so
  // they take two bytes and the tail has that length.
  EXPECT_EQ(bytes(c.end() - 2, c.end()), num(12));

  end = value(VERB_CONSTRUCT, "1 5 6 7");
  compileconstructthrough(3, end);
  ASSERT_TRUE(msgok()) << msgcode();
  c = code();
  EXPECT_EQ(bytes(c.end() - 2, c.end()), num(111));

  end = value(VERB_CONSTRUCT, "1 5");
  compileconstructthrough(3, end);
  EXPECT_EQ(msgcode(), "UIDMIS");
  // For a missing operand the column is one past the text, where the value should have followed: 6
  // for "V 1 5".
  EXPECT_EQ(gwork->errorcolumn, end + 1);
}

TEST_F(SpecialForms, FieldPatternsCompileEachFieldInItsType) {
  // Each field is compiled alone first, in the type the form should use for that place: two bytes,
  // a number, then an integer.
  const bytes b1 = expr("1", EXPR_BYTE), b2 = expr("2", EXPR_BYTE), n3 = expr("3", EXPR_NUM),
              i4 = expr("4", EXPR_INT);
  int end = value(kNoVerb, "1 2 3 4");
  compilepen(3, end);
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({b1, b2, n3, i4}));

  end = value(kNoVerb, "1");
  compilepen(3, end);
  EXPECT_EQ(code(), b1);

  // The comma and the blank after it are both marked as separators, yet no empty field may come
  // out between them.
  end = value(kNoVerb, "1, 2,3");
  compilepen(3, end);
  EXPECT_EQ(code(), cat({b1, b2, n3}));

  // The rows test the least number of fields for each form: three for compileintnumbers, where
  // extra ones are allowed, four for compileintrefs, and four for compilecmyk with an optional
  // name. compilepointnumber takes its point with or without parentheses.
  const struct {
    void (*form)(int, int);
    const char* text;
    const char* msg;
  } cases[] = {
      {compileintnumbers, "1", "UIDMIS"},  {compileintnumbers, "1 2", "UIDMIS"},
      {compileintnumbers, "1 2 3 9 9", "      "}, {compileintrefs, "1 5", "UIDMIS"},
      {compileintrefs, "1 5 6", "UIDMIS"}, {compileintrefs, "1 5 6 7", "      "},
      {compilecmyk, "1 2 3", "UIDMIS"},    {compilecmyk, "1 2 3 4", "      "},
      {compilecmyk, "1 2 3 4 'pantone'", "      "}, {compilefourints, "1 2 3", "UIDMIS"},
      {compilepointnumber, "(1,2) 5", "      "}, {compilepointnumber, "1,2 5", "      "},
      {compilepointnumber, "5", "UIDMIS"}, {compileendword, "BOTH", "      "},
      {compileendword, "7", "      "},
  };
  for (const auto& c : cases) {
    end = value(kNoVerb, c.text);
    c.form(3, end);
    EXPECT_EQ(msgcode(), c.msg) << c.text;
  }
  end = value(kNoVerb, "sta");
  compileendword(3, end);
  EXPECT_EQ(code(), num(252));
  // The call to value prepares the line and gives the end of the span. Leading, repeated and
  // trailing blanks must not count as words.
  EXPECT_EQ(countwords(3, value(kNoVerb, "  a bb   c ")), 3);
}

TEST_F(SpecialForms, TwoAndThreeValuesNeedSeparators) {
  int end = value(kNoVerb, "5");
  compiletwovalues(3, end, EXPR_NUM);
  EXPECT_EQ(msgcode(), "UIDMIS");
  end = value(kNoVerb, "5 6 7");
  compiletwovalues(3, end, EXPR_NUM);  // the rest is one value
  EXPECT_FALSE(msgok());
  // The braces are evaluated from left to right and each call returns a copy, so restarting the
  // code for the next expression does no harm. The value is then set up again for the form itself.
  const bytes expected = cat({expr("5", EXPR_NUM), expr("6", EXPR_NUM), expr("7", EXPR_NUM)});
  end = value(kNoVerb, "5 6 7");
  compilethreevalues(3, end, EXPR_NUM);
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), expected);
}

// A single operand gives 0 for a reference and 1 for a point. Two operands start at 2, plus 1 if
// the first is a point and 2 if the second is: "5 (3,4)" gives 2 + 2 = 4.
TEST_F(SpecialForms, RefsOrPointsCodes) {
  const struct {
    const char* text;
    int code;
  } cases[] = {{"5", 0}, {"(1,2)", 1}, {"5 6", 2}, {"(1,2) 6", 3}, {"5 (3,4)", 4}, {"(1,2) (3,4)", 5}};
  for (const auto& c : cases) {
    gwork->analysismode = 1;
    // The flag is cleared for each row, because it should be raised only by a single operand,
    // codes 0 and 1, and must stay 0 for two.
    gwork->analysisflags[kAnalysisRefsOrPoints] = 0;
    const int end = value(VERB_DISTANCE, c.text);
    compilerefsorpoints(3, end);
    ASSERT_TRUE(msgok()) << c.text << ": " << msgcode();
    const bytes b = code();
    const bytes tail = num(c.code);
    EXPECT_EQ(bytes(b.end() - static_cast<long>(tail.size()), b.end()), tail) << c.text;
    EXPECT_EQ(gwork->analysisflags[kAnalysisRefsOrPoints], c.code <= 1 ? 1 : 0) << c.text;
  }
  gwork->analysismode = 0;
  value(VERB_DISTANCE, "");
  compilerefsorpoints(3, 2);
  EXPECT_EQ(msgcode(), "UIDMIS");
}

// A leading axis letter changes how the value is compiled: after X the 5 is a plain number
// followed by code 1, alone it is a reference followed by code 0. Two references end in 3, of
// which only the last byte is compared.
TEST_F(SpecialForms, ConstructReference) {
  const bytes axis = cat({expr("5", EXPR_NUM), num(1)});
  const bytes ref = cat({expr("5", EXPR_REF), num(0)});
  int end = value(VERB_CONSTRUCT, "X 5");
  compileconstructref(3, end);
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), axis);
  end = value(VERB_CONSTRUCT, "5");
  compileconstructref(3, end);
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), ref);
  end = value(VERB_CONSTRUCT, "5 6");
  compileconstructref(3, end);
  ASSERT_TRUE(msgok()) << msgcode();
  const bytes b = code();
  EXPECT_EQ(b.back(), num(3).back());
}

// The axis goes last as a push of 0 for X or 1 for Y, behind the points. The letter needs a blank
// after it, so "X(0,0)" fails at column 4. An unknown letter and a single point are both reported
// as missing.
TEST_F(SpecialForms, AxisPoints) {
  int end = value(kNoVerb, "X (0,0) (5,5)");
  compileaxispoints(3, end);
  ASSERT_TRUE(msgok()) << msgcode();
  bytes b = code();
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.back(), kOpPush0);
  end = value(kNoVerb, "Y (0,0) (5,5)");
  compileaxispoints(3, end);
  b = code();
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.back(), kOpPush1);
  end = value(kNoVerb, "X(0,0)");
  compileaxispoints(3, end);
  EXPECT_EQ(msgcode(), "UIDINV");
  EXPECT_EQ(gwork->errorcolumn, 4);
  end = value(kNoVerb, "Z (0,0) (5,5)");
  compileaxispoints(3, end);
  EXPECT_EQ(msgcode(), "UIDMIS");
  end = value(kNoVerb, "X (0,0)");
  compileaxispoints(3, end);
  EXPECT_EQ(msgcode(), "UIDMIS");
}

// The option and its ON or OFF are folded into one pushed number, so there is no separate push for
// the state. Option words may be shortened and in either case. No word at all pushes 0, the
// listing.
TEST_F(SpecialForms, OptionWords) {
  compile("OPTion CP ON");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({num(18), verbop(VERB_OPTION)}));
  compile("OPTION NEWOLAY");
  EXPECT_EQ(code(), cat({num(80), verbop(VERB_OPTION)}));
  compile("OPTION bri off");
  EXPECT_EQ(code(), cat({num(5), verbop(VERB_OPTION)}));
  compile("OPTION");
  EXPECT_EQ(code(), cat({num(0), verbop(VERB_OPTION)}));
  // ON and OFF alone switch the listed options.
  compile("OPTion ON");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({num(2), verbop(VERB_OPTION)}));
  compile("OPTion off");
  EXPECT_EQ(code(), cat({num(1), verbop(VERB_OPTION)}));
  compile("OPTION NOSUCH ON");
  EXPECT_EQ(msgcode(), "UIDINV");
  EXPECT_EQ(gwork->errorcolumn, 8);
  compile("OPTION ECHO MAYBE");
  EXPECT_EQ(msgcode(), "UIDINV");
  // The column is that of the state word and not of the option: MAYBE starts at 13.
  EXPECT_EQ(gwork->errorcolumn, 13);
}

// A device is pushed as its number, and DEFault adds 10: the digitiser is 3 and becomes 13. Rows
// with -1 fail, so their code is not compared.
TEST_F(SpecialForms, UnitsAndDevices) {
  const struct {
    const char* text;
    const char* msg;
    int pushed;
  } cases[] = {
      {"UNIts", "      ", 0},        {"UNIts inch", "      ", 1}, {"UNIts MM", "      ", 2},
      {"UNIts feet", "UIDINV", -1}, {"INPut CUR", "      ", 1},  {"INPut DIG DEFAULT", "      ", 13},
      {"INPut MOUSE", "UIKNAM", -1}, {"INPut KEY SOON", "UIKNAM", -1}, {"INPut", "UIDMIS", -1},
      {"MAP STY", "UIDMIS", -1},
  };
  for (const auto& c : cases) {
    compile(c.text);
    EXPECT_EQ(msgcode(), c.msg) << c.text;
    if (c.pushed >= 0) {
      EXPECT_EQ(code(), cat({num(c.pushed), verbop(gwork->parsedcmd.cmdcode)})) << c.text;
    }
  }
  // SECondary adds 10 to the device in the same way, so the stylus, 2, gives 12. The unquoted file
  // name is turned into capitals and comes before the device.
  compile("MAP STY tablet.map SEC");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("TABLET.MAP"), num(12), verbop(VERB_MAP)}));
}

// BW takes nine numbers. The tenth is refused with the column one past the text, while ZOOMSIZ
// already refuses a second. The code for the word, 3 for BW, follows the numbers.
TEST_F(SpecialForms, TuneCountsItsNumbers) {
  const std::string nine = "TUNe BW 1 2 3 4 5 6 7 8 9";
  compile(nine);
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code().size() > 3, true);
  const bytes c = code();
  const bytes tail = cat({num(3), verbop(VERB_TUNE)});
  EXPECT_EQ(bytes(c.end() - static_cast<long>(tail.size()), c.end()), tail);
  const std::string ten = nine + " 10";
  compile(ten);
  EXPECT_EQ(msgcode(), "UIDSUR");
  EXPECT_EQ(gwork->errorcolumn, static_cast<int>(ten.size()) + 1);
  compile("TUNe ZOOMSIZ 4 5");
  EXPECT_EQ(msgcode(), "UIDSUR");
  compile("TUNe my.tun 1 2");
  ASSERT_TRUE(msgok()) << msgcode();
  const bytes tune = code();
  ASSERT_GE(tune.size(), 8u);
  // A word that is no tuning name is taken as a file name in capitals; its literal is 2 + 6 = 8
  // bytes long.
  EXPECT_EQ(bytes(tune.begin(), tune.begin() + 8), lit("MY.TUN"));
  compile("TUNe");
  EXPECT_EQ(msgcode(), "UIDMIS");
}

TEST_F(SpecialForms, SearchListEntries) {
  // A name without a letter is entered three times, with the kinds 1, 0 and 2 in that order, and
  // keeps its case.
  compile("SEArch lib");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("lib"), num(1), lit("lib"), num(0), lit("lib"), num(2), verbop(VERB_SEARCH)}));
  // A letter after the comma picks one kind: W gives 2, L gives 3, T gives 0, in either case. A
  // doubled quote stands for one, only the last part of the path goes to capitals, and "=" pushes
  // an empty text.
  compile("SEArch 'it''s',w dir/sub/name,L =,T");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("it's"), num(2), lit("dir/sub/NAME"), num(3), op(kOpPushEmptyText), num(0),
                         verbop(VERB_SEARCH)}));
  // The column points at the first character that does not fit: the second T of "a,TT" and the T
  // of "a,LT" at 11, but the unknown Q itself at 10.
  const struct {
    const char* text;
    const char* msg;
    int column;
  } bad[] = {{"SEArch a,TT", "UIDDUP", 11}, {"SEArch a,LT", "UIDINV", 11}, {"SEArch a,Q", "UIDINV", 10},
             {"SEArch 'a'b", "UIDINV", 11}, {"SEArch a'b'", "UIDINV", 9}};
  for (const auto& c : bad) {
    compile(c.text);
    EXPECT_EQ(msgcode(), c.msg) << c.text;
    EXPECT_EQ(gwork->errorcolumn, c.column) << c.text;
  }
}

// Verbs are pushed as numbers, the verb's instruction being the value, in the order written.
TEST_F(SpecialForms, VerbListAndJournal) {
  compile("TRACe EXC ALL IL");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({num(518), num(62), num(128), verbop(VERB_TRACE)}));
  compile("TRACe ZOOm");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({num(verbtable[VERB_ZOOM].icode), verbop(VERB_TRACE)}));
  compile("TRACe ZOOm NOSUCHVERB");
  EXPECT_EQ(msgcode(), "UICNAM");
  // For an unknown verb the column is that of the word's last character: NOSUCHVERB runs from 12
  // to 21.
  EXPECT_EQ(gwork->errorcolumn, 21);

  // Here the journal's own words are single instructions written with op, while the verbs after
  // them are still pushed as numbers.
  compile("JOUrnal OFF");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({op(543), verbop(VERB_JOURNAL)}));
  compile("JOUrnal log.txt APPend");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("LOG.TXT"), op(501), verbop(VERB_JOURNAL)}));
  // APPend may stand before or after the file name; the name is emitted first in both cases, then
  // 501. Without APPend, 550 takes that place when verbs follow.
  compile("JOUrnal APP log.txt ZOOm");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("LOG.TXT"), op(501), num(verbtable[VERB_ZOOM].icode), verbop(VERB_JOURNAL)}));
  compile("JOUrnal log.txt ZOOm");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("LOG.TXT"), op(550), num(verbtable[VERB_ZOOM].icode), verbop(VERB_JOURNAL)}));
  compile("JOUrnal OUTput");
  EXPECT_EQ(msgcode(), "UIDMIS");
  compile("JOUrnal");
  EXPECT_EQ(msgcode(), "UIDMIS");
}

// The word's number comes first, then its file name if it takes one; the instruction 829 ends the
// code.
TEST_F(SpecialForms, DictionaryWords) {
  compile("DIC LISt");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({num(6), op(829)}));
  compile("DIC GET words.dic");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({num(2), lit("WORDS.DIC"), op(829)}));
  // An unknown word compiles nothing, and no message is left.
  compile("DIC FOO");
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_TRUE(code().empty());
  // With the switch set, OFF and ON mark translatable texts at once; on
  // only while a dictionary with a language is loaded.
  gwork->dictswitch = 1;
  gwork->dictlanguages = 2;
  compile("DIC ON");
  EXPECT_EQ(gtranslatetexts, 1);
  compile("DIC OFF");
  EXPECT_EQ(gtranslatetexts, 0);
  // With no language loaded ON has no effect, so the flag stays at the 0 that OFF left.
  gwork->dictlanguages = 0;
  compile("DIC ON");
  EXPECT_EQ(gtranslatetexts, 0);
  // SetUp does not touch this switch, so it has to be cleared by hand for the tests that follow.
  gwork->dictswitch = 0;
}

TEST_F(SpecialForms, MacroNameAndText) {
  // The name goes to capitals, but the text keeps its case and loses the "=" and the blanks around
  // it.
  compile("MACro ABC = zoom 2");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("ABC"), lit("zoom 2"), verbop(VERB_MACRO)}));
  // An "=" with nothing behind it is a valid empty text, whereas a name with neither "=" nor text
  // is reported as missing.
  compile("MACro abc=");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("ABC"), op(kOpPushEmptyText), verbop(VERB_MACRO)}));
  // Alone it lists the macros.
  compile("MACro");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), verbop(VERB_MACRO));
  // The first name has eleven characters and is too long; the second starts with a digit.
  const struct {
    const char* text;
    const char* msg;
  } bad[] = {{"MACro ABCDEFGHIJK x", "UITBUF"}, {"MACro 1AB x", "UIDINV"}, {"MACro ABC", "UIDMIS"}};
  for (const auto& c : bad) {
    compile(c.text);
    EXPECT_EQ(msgcode(), c.msg) << c.text;
  }
}

TEST_F(SpecialForms, AnswersCodesAndNames) {
  // Each answer word becomes its number. For an unknown one the column is again the last character
  // of the word, 16.
  compile("ENDMENu ACC DELETE");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({num(201), num(212), verbop(VERB_ENDMENU)}));
  compile("ENDMENu ACC NOPE");
  EXPECT_EQ(msgcode(), "UIKNAM");
  EXPECT_EQ(gwork->errorcolumn, 16);
  compile("EXIt uidmis");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("UIDMIS"), verbop(VERB_EXIT)}));
  // Names for LV go to capitals and keep a closing "$" or "=", while the words for DIGit below
  // keep their case.
  compile("LV a b$ X=");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("A"), lit("B$"), lit("X="), verbop(VERB_LV)}));
  compile("DIGit one Two");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(code(), cat({lit("one"), lit("Two"), verbop(VERB_DIGIT)}));
  // Compiling DV is enough to switch the binding off; the code is not executed here. The reset at
  // the end covers a failed check, which does not stop the test.
  gvarbinding.on = 1;
  compile("DV a");
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gvarbinding.on, 0);
  gvarbinding.on = 0;
}

}  // namespace
