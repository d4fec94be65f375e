// The text functions: searching, comparing, cutting and editing texts, and
// the refusals that keep results inside the 4,096-character pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/lang/vocabids.h"
#include "exprfixture.h"

namespace {

class TextFnsTest : public ExprDocTest {
 protected:
  std::string code() const { return gwork->messagecode[0] == ' ' ? "" : std::string(gwork->messagecode, 6); }
  std::string top() {
    int len = 0;
    const char* t = cmdtextslot(texttop(), &len);
    return t != nullptr ? std::string(t, static_cast<size_t>(len)) : "<none>";
  }
};

TEST_F(TextFnsTest, SearchesAndComparisons) {
  struct Case {
    const char* expr;
    float value;
  } cases[] = {
      {"FSTring('B','ABAB')", 2},
      {"BSTRing('B','ABAB')", 4},
      {"FSTring('','ABAB')", 0},
      {"FSTring('ABC','AB')", 0},
      {"FSTRINGS('X  B','ABAB')", 2},
      {"FSTRINGS('','ABAB')", 0},
      {"FWOrd('arcs','ABSolute ARCSin ARCTan')", 2},
      {"FWOrd('AR','ABSolute ARCSin ARCTan')", 0},
      {"FWOrd('ARCSINX','ABSolute ARCSin ARCTan')", 0},
      {"FWOrd('ABSOLUTE','ABSolute ARCSin ARCTan')", 1},
      {"FWOrd('','ABS cos')", 2},  // the first keyword that begins in lower case
      {"FWORDS('XX ARCT ABS','ABSolute ARCSin ARCTan')", 3},
      {"FWORDS('ABCDEFGHIJKL ABS','ABSolute')", 1},
      {"COMpare('A','B','A')", 1},
      {"COMpare('','')", 1},
      {"COMpare('AB','A','ABC')", 0},
      {"TCOMPare('abc','X* A?C')", 1},
      {"TCOMPare('abc','AB')", 0},
      {"TCOMPare('ABC','B*')", 0},
      {"HASH('A',1000)", 456},
      {"HASH('',7)", 1},
      {"HASH('AB',-1000)", 1.0f + static_cast<float>((65 * 10007 + 66 * 10009) % -1000)},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(real(c.expr), c.value) << c.expr << " " << failed_;
  // A word of more than ten characters is refused.
  EXPECT_TRUE(std::isnan(real("FWOrd('ABCDEFGHIJKL','ABSolute')")));
  EXPECT_TRUE(failedwith("UIWLNG"));
}

TEST_F(TextFnsTest, EditedTexts) {
  struct Case {
    const char* expr;
    const char* text;
  } cases[] = {
      {"WORD('  ONE TWO  THREE ',2)", "TWO"},
      {"WORD('  ONE TWO  THREE ',-1)", "THREE"},
      {"WORD('  ONE TWO  THREE ',4)", ""},
      {"WORD('  ONE TWO  THREE ',0)", ""},
      {"RSTring('AB','X','ABCABAB')", "XCXX"},
      {"RSTring('','X','ABC')", "ABC"},
      {"RVSTring('ab','X','AB ABC ab')", "X ABC X"},
      {"RWORD('TWO','','ONE TWO THREE')", "ONE THREE"},
      {"RWORD('TWO','','TWO THREE')", "THREE"},
      {"RWORD('TWO','2','ONE TWO TWO')", "ONE 2 TWO"},
      {"RWORD('TW','2','ONE TWO')", "ONE TWO"},
      {"SUBstring('ABCDE',2,3)", "BCD"},
      {"SUBstring('ABCDE',-2,4)", "DE  "},
      {"SUBstring('ABCDE',3,-1)", "CDE  "},
      {"SUBstring('ABCDE',9,2)", "  "},
      {"UPPercase('abc9z')", "ABC9Z"},
      {"LOWERcase('ABC9Z')", "abc9z"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.expr), c.text) << c.expr << " " << failed_;
  EXPECT_EQ(text("DCA(10,5)"), std::string("\x94\x12\x0d"));
}

TEST_F(TextFnsTest, BadArguments) {
  struct Case {
    const char* expr;
    const char* code;
  } cases[] = {
      {"SUBstring('ABCDE',0,2)", "UIDARG"},
      {"SUBstring('ABCDE',2,-9)", "UIDARG"},
      {"DCA(10,61)", "UIDARG"},
      {"DCA(10,-1)", "UIDARG"},
      {"DCA(81,5)", "UIDARG"},
      {"HASH('A',0)", "UIDIVZ"},
  };
  for (const Case& c : cases) {
    text(c.expr);
    EXPECT_TRUE(failedwith(c.code)) << c.expr << " gave " << failed_;
  }
}

TEST_F(TextFnsTest, CountsFromTheStack) {
  // COMpare of a single text is never equal.
  clearcmdstate();
  pushtext("A", 1);
  pushreal(1);
  callbuiltin(FUNC_COMPARE);
  EXPECT_EQ(code(), "");
  EXPECT_EQ(realtop(), 1);
  EXPECT_EQ(realat(0), 0.0f);
  EXPECT_EQ(texttop(), 0);
  // A word number beyond 16 bits leaves the text as it was.
  clearcmdstate();
  pushtext("A B", 3);
  pushreal(40000);
  callbuiltin(FUNC_WORD);
  EXPECT_EQ(code(), "UIDVAL");
  EXPECT_EQ(top(), "A B");
  clearcmdstate();
  clearmsg();
}

// Results are refused, not written past the pool: the text argument stays as
// it was and no result is left half made.
TEST_F(TextFnsTest, ResultsStayInsideThePool) {
  const std::string longest(4095, 'a');
  clearcmdstate();
  pushtext(longest.data(), 4095);
  callbuiltin(FUNC_UPPERCASE);
  EXPECT_EQ(code(), "");
  EXPECT_EQ(top(), std::string(4095, 'A'));

  clearcmdstate();
  clearmsg();
  pushtext("AB", 2);
  pushreal(1);
  pushreal(5000);
  callbuiltin(FUNC_SUBSTRING);
  EXPECT_EQ(code(), "UITBUF");
  EXPECT_EQ(texttop(), 1);
  EXPECT_EQ(top(), "AB");
  EXPECT_EQ(realtop(), 0);

  // The pool is full to its last character: three more bytes do not fit.
  clearcmdstate();
  clearmsg();
  pushtext(longest.data(), 4095);
  pushreal(10);
  pushreal(5);
  callbuiltin(FUNC_DCA);
  EXPECT_EQ(code(), "UITBUF");
  EXPECT_EQ(texttop(), 1);

  // A replacement that grows past the pool keeps what fitted.
  clearcmdstate();
  clearmsg();
  pushtext("A", 1);
  pushtext("XYZ", 3);
  const std::string many(2000, 'A');
  pushtext(many.data(), 2000);
  callbuiltin(FUNC_RSTRING);
  EXPECT_EQ(code(), "UITBUF");
  EXPECT_EQ(texttop(), 1);
  EXPECT_EQ(top().size(), 4096u);
  EXPECT_EQ(top().substr(0, 6), "XYZXYZ");
  clearcmdstate();
  clearmsg();
}

TEST_F(TextFnsTest, ATextOf4096CharactersIsRefused) {
  for (int index : {FUNC_FSTRING, FUNC_HASH, FUNC_RSTRING, FUNC_WORD}) {
    clearcmdstate();
    clearmsg();
    const std::string tooLong(4096, 'a');
    // Real arguments for the functions that take them.
    pushreal(1);
    pushreal(2);
    pushtext(tooLong.data(), 4096);
    callbuiltin(index);
    EXPECT_EQ(code(), "UITBUF") << index;
  }
  clearcmdstate();
  clearmsg();
}

}  // namespace
