/*
 * Compiles short command statements and checks what the leading-value compiler leaves behind: a
 * message code, an error column and the bytes it wrote. Most tests go through one helper that sets
 * the text, finds the verb and compiles the arguments into memory; one test calls the
 * leading-value compiler directly with a verb code. All of this state lives in the global gwork,
 * so leftovers from one statement can reach the next unless they are cleared first. The opening
 * test looks only at the table that assigns verbs to value forms.
 */
#include "core/lang/leadingvalues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/icode.h"
#include "core/lang/keycompile.h"
#include "core/lang/lexer.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "langtestutil.h"

namespace {

using bytes = std::vector<uint8_t>;

TEST(LeadingTable, EveryVerbInOneRowAtMost) {
  int listed = 0;
  for (int v = 0; v < kVerbCount; ++v) {
    int rows = 0;
    // A row's verb list has no count; it ends at its first negative entry, so a new row must keep
    // that terminator.
    for (int r = 0; r < leadingrowcount; ++r)
      for (const int16_t* p = leadingrows[r].verbs; *p >= 0; ++p) rows += (*p == v);
    EXPECT_LE(rows, 1) << verbtable[v].word;
    // While no verb is found twice, this sum equals the number of distinct verbs that the table
    // lists.
    listed += rows;
  }
  // The verbs of no row take ranges of item references.
  EXPECT_GT(listed, 250);
  // The lookup gives a usable row even for a verb that no row lists: the range form with type 332.
  const zleadform_row other = findleadform(VERB_DELETE);
  EXPECT_EQ(other.form, kLeadRanges);
  EXPECT_EQ(other.type, 332);
  EXPECT_EQ(findleadform(kImpliedDrawVerb).form, kLeadNoValues);
  EXPECT_EQ(findleadform(kNoVerb).form, kLeadInterpreter);
}

// Fixture that resets the shared compiler state around each test and offers helpers to build the
// expected bytes.
class LeadingValues : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearcmdstate();
    clearmsg();
    // 4095 stands for "no error column", so a column left by an earlier failure cannot be mistaken
    // for a new one.
    gwork->errorcolumn = 4095;
    gwork->listvarcount = 0;
    gwork->analysismode = 0;
    startmemorycode();
  }
  // Running the setup again leaves clean state for tests of other fixtures in the same process.
  void TearDown() override { SetUp(); }

  // Compiles a statement's arguments as the statement compiler does.
  static void compile(const std::string& text) {
    clearmsg();
    gwork->errorcolumn = 4095;
    setcmdtext(text);
    nextword();
    lookupverb();
    // A fatal assertion here leaves only this helper, and the calling test goes on. Since verb
    // lookup must succeed first, the failure codes that the tables expect come from compiling the
    // arguments.
    ASSERT_TRUE(msgok()) << text << ": " << msgcode();
    // Starts the code afresh, so that code() returns the bytes of the last statement alone.
    startmemorycode();
    compilekeywords();
  }
  static bytes code() {
    // Only the first code page is read, so a statement under test must fit in that page.
    const uint8_t* page = gwork->store.pages[kCodePageFirst];
    return bytes(page, page + gwork->compileoffset);
  }
  static bytes op(int n) {
    // Codes up to 220 take one byte. Larger ones take two: 300 becomes 221 and 44, as 300 / 256 is
    // 1 and the remainder is 44.
    if (n <= 220) return bytes{static_cast<uint8_t>(n)};
    return bytes{static_cast<uint8_t>(220 + n / 256), static_cast<uint8_t>(n % 256)};
  }
  static bytes verbop(int verb) { return op(verbtable[verb].icode); }
  static bytes cat(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  static bool endswith(const bytes& a, const bytes& tail) {
    // The size test must come first, because a tail longer than the code would put the iterator
    // before the beginning.
    return a.size() >= tail.size() && std::equal(tail.begin(), tail.end(), a.end() - static_cast<long>(tail.size()));
  }
};

TEST_F(LeadingValues, InterpreterVerbsAreRefusedEvenWithoutArguments) {
  for (int verb : {VERB_IF, VERB_ELSE, VERB_ENDIF, VERB_TRY, VERB_RECOVER, VERB_LABEL, VERB_MATRIX, VERB_RETURN,
                   VERB_ACTION, VERB_ENDSUBROUT}) {
    // The verb code is set by hand, with no statement text parsed; the span from 1 to 0 passed
    // below is empty.
    gwork->parsedcmd.cmdcode = static_cast<int16_t>(verb);
    clearmsg();
    compileleadingvalues(1, 0);
    EXPECT_EQ(msgcode(), "UITUSE") << verbtable[verb].word;
  }
  gwork->parsedcmd.cmdcode = kNoVerb;
  clearmsg();
  compileleadingvalues(1, 0);
  EXPECT_EQ(msgcode(), "UITUSE");
  // Codes above "none" compile nothing.
  gwork->parsedcmd.cmdcode = kNoVerb + 1;
  // Without this the UITUSE of the previous call would still be set and the check below would
  // fail.
  clearmsg();
  compileleadingvalues(1, 5);
  EXPECT_TRUE(msgok());
}

TEST_F(LeadingValues, VerbsWithoutLeadingValues) {
  for (const char* verb : {"BYE", "UNDO", "REDO", "CLEar", "OPEn", "LOOK"}) {
    compile(verb);
    EXPECT_TRUE(msgok()) << verb << ": " << msgcode();
    compile(std::string(verb) + " 5");
    EXPECT_EQ(msgcode(), "UIKNAM") << verb;
    // Columns count from 1. In "BYE 5" the verb takes 3 columns and the blank 1, so the surplus
    // value is at 3 + 2 = 5.
    EXPECT_EQ(gwork->errorcolumn, static_cast<int>(std::string(verb).size()) + 2) << verb;
  }
}

TEST_F(LeadingValues, CheckIgnoresItsText) {
  compile("CHEck A GT 5 AND whatever + ");
  EXPECT_TRUE(msgok()) << msgcode();
}

TEST_F(LeadingValues, RequiredAndOptionalEmptySpans) {
  const struct {
    const char* text;
    // Six blanks are what msgcode() returns when no message is set, so such a row expects the
    // statement to compile.
    const char* msg;
  } cases[] = {
      {"PAUSE", "UIDMIS"},      {"GOTo", "UIDMIS"},   {"EXEcute", "UIDMIS"}, {"BACKCOLOR", "UIDMIS"},
      {"DEFine", "UIDMIS"},     {"ITEm", "UIDMIS"},   {"MSETINIT", "UIDMIS"}, {"DV", "UIDMIS"},
      {"TEXt", "UIDMIS"},       {"SECtion", "UIDMIS"}, {"REVerse", "UIDMIS"}, {"INPut", "UIDMIS"},
      {"RECOLOR", "      "},    {"CMYKCOMP", "      "}, {"ZOOm", "      "},   {"MVARiable", "      "},
      {"SAVe", "      "},       {"DELete", "      "},  {"TRAnsform", "      "}, {"BLEND3", "      "},
      {"PAUSE 1.5", "      "},  {"GOTo 12", "      "}, {"BACKCOLOR 1 2 3", "      "},
  };
  for (const auto& c : cases) {
    SetUp();
    compile(c.text);
    EXPECT_EQ(msgcode(), c.msg) << c.text;
  }
}

// A comma joins the two numbers of a point and a blank separates points. SPLINEARC takes exactly
// three here: two give UIDMIS and five give UIDSUR.
TEST_F(LeadingValues, PointCounts) {
  const struct {
    const char* text;
    const char* msg;
  } cases[] = {
      {"ZOOm 1,2", "      "},           {"ZOOm 1,2 3,4", "      "},       {"ZOOm 1,2 3,4 5,6", "UIDSUR"},
      {"WINdow 0,0 10,10", "      "},   {"SPLINEARC 0,0 1,1 2,0", "      "}, {"SPLINEARC 0,0 1,1", "UIDMIS"},
      {"SPLINEARC 0,0 1,1 2,0 3,3 4,4", "UIDSUR"}, {"STRAPADD 0,0 1,1 2,2", "UIDMIS"},
      {"STRAPADD 0,0 1,1 2,2 3,3", "      "},     {"BLEED 0,0 1,1 2,2 3,3 4,4", "      "},
  };
  for (const auto& c : cases) {
    SetUp();
    compile(c.text);
    EXPECT_EQ(msgcode(), c.msg) << c.text;
  }
}

TEST_F(LeadingValues, FirstFieldOnly) {
  compile("ANGLEOFFD 5");
  ASSERT_TRUE(msgok()) << msgcode();
  // A copy is kept because the next compile overwrites the code page.
  const bytes one = code();
  compile("ANGLEOFFD 5 7");
  ASSERT_TRUE(msgok()) << msgcode();
  // Equal bytes show that the 7 wrote nothing, not merely that it raised no message.
  EXPECT_EQ(code(), one);
  compile("GRAIN 3 this is ignored");
  EXPECT_TRUE(msgok()) << msgcode();
}

TEST_F(LeadingValues, TransformTakesReferencesOrOneCoordinate) {
  compile("TRAnsform 5");
  ASSERT_TRUE(msgok()) << msgcode();
  // The value just before the verb tells the two forms apart: 0 after item references, 1 after a
  // coordinate. Only the tail is compared, since the code of the operand comes before it.
  EXPECT_TRUE(endswith(code(), cat(op(kOpPush0), verbop(VERB_TRANSFORM))));
  compile("TRAnsform (1,2)");
  ASSERT_TRUE(msgok()) << msgcode() << " at " << gwork->errorcolumn;
  EXPECT_TRUE(endswith(code(), cat(op(kOpPush1), verbop(VERB_TRANSFORM))));
}

// Some verbs accept separate counts and nothing in between: BLEnd compiles with one value or with
// three, but two give UIDMIS.
TEST_F(LeadingValues, FieldPatternsOfRows) {
  const struct {
    const char* text;
    const char* msg;
  } cases[] = {
      {"BLEND3 5", "UIDMIS"},         {"BLEND3 5 6 7", "      "},       {"CONANGle 5", "UIDMIS"},
      {"CONANGle 5 6", "      "},     {"ANGle 5", "      "},            {"ANGle 5 6", "      "},
      {"BLEnd 2.5", "      "},        {"BLEnd 2.5 5 6", "      "},      {"BLEnd 2.5 5", "UIDMIS"},
      {"COLORSWAP 1 2", "      "},    {"COLORSWAP 1", "UIDMIS"},        {"ANGLEOFF 1 2 3", "      "},
      {"ANGLEOFF 1", "UIDMIS"},       {"CONTOUCH 1 5 6 7", "      "},   {"CONTOUCH 1 5", "UIDMIS"},
      {"KNIfe 2", "      "},          {"KNIfe 2 3", "      "},          {"SIDE", "UIDMIS"},
      {"MWORd ACC 'yes'", "      "},  {"MWORd ACC", "UIDMIS"},          {"MWORd NOPE 'x'", "UIKNAM"},
      {"MSEEd NEXt", "      "},       {"MSEEd 7", "      "},            {"MSEEd", "UIDMIS"},
      {"ENDMENu ACC CAN", "      "},  {"ENDMENu ACC FOO", "UIKNAM"},    {"ITEm LASt", "      "},
      {"ITEm 5 6", "      "},         {"CONDIVide 5", "      "},        {"CONDIVide (1,2) (3,4)", "      "},
      {"CREate 'A.TXT' 5", "      "}, {"DIStance 5 6", "      "},
  };
  for (const auto& c : cases) {
    SetUp();
    compile(c.text);
    EXPECT_EQ(msgcode(), c.msg) << c.text << " at " << gwork->errorcolumn;
  }
}

TEST_F(LeadingValues, ItemLastIsTheConstantZero) {
  compile("ITEm LASt");
  ASSERT_TRUE(msgok()) << msgcode();
  // The whole code is compared, so LASt must add nothing beyond the pushed 0.
  EXPECT_EQ(code(), cat(op(kOpPush0), verbop(VERB_ITEM)));
}

TEST_F(LeadingValues, TextsAndFileNames) {
  compile("VERSION");
  ASSERT_TRUE(msgok()) << msgcode();
  // An empty raw literal is still written before the verb.
  EXPECT_GT(code().size(), verbop(VERB_VERSION).size());
  compile("DIRectory");
  ASSERT_TRUE(msgok()) << msgcode();
  // Unlike VERSION above, an absent argument writes no literal here, only the verb.
  EXPECT_EQ(code(), verbop(VERB_DIRECTORY));
  compile("EXEcute my.cmd");
  ASSERT_TRUE(msgok()) << msgcode();
  const bytes c = code();
  // EXEcute raises the name to capitals, while SAVe below keeps the letters as typed.
  EXPECT_NE(std::string(c.begin(), c.end()).find("MY.CMD"), std::string::npos);
  compile("SAVe My.qrd");
  ASSERT_TRUE(msgok()) << msgcode();
  const bytes s = code();
  EXPECT_NE(std::string(s.begin(), s.end()).find("My.qrd"), std::string::npos);
}

// A quoted file name ends at its closing quote: what follows is a keyword,
// or a value too many at its first character, never a part of the name.
TEST_F(LeadingValues, QuotedFileNamesEndAtTheirClosingQuote) {
  // The backquoted row holds a double-byte character whose second byte, 0x60, is the backquote
  // itself; the name must not end there.
  const struct {
    const char* statement;
    const char* code;  // blank: compiles
    // In "SAVe 'A1.QRD' FOO" the quotes stand at columns 6 and 13, so FOO starts at 15. A 0 means
    // that the column is not checked.
    int column;        // of a failure
    std::string name;  // the text written, when it compiles
  } cases[] = {
      {"SAVe 'A1.QRD' FOO", "UIDSUR", 15, ""},
      {"SAVe 'B2.QRD' 'C.QRD'", "UIDSUR", 15, ""},
      {"SAVe 'OUT.WRL' VRML", "UIDSUR", 16, ""},
      {"SAVe 'A1.QRD'FOO", "UIDSUR", 14, ""},
      {"SAVe 'A1.QRD", "UIQMIS", 0, ""},
      {"SAVe 'A2.QRD'", "      ", 0, "A2.QRD"},
      {"SAVe A3.QRD", "      ", 0, "A3.QRD"},
      {"SAVe 'A''B.QRD'", "      ", 0, "A'B.QRD"},
      {"SAVe \"A'B.QRD\"", "      ", 0, "A'B.QRD"},
      {"SAVe 'A1.QRD' EPSF", "      ", 0, "A1.QRD"},
      {"SAVe `\xb0\x60.QRD`", "      ", 0, "\xb0\x60.QRD"},
      {"INClude 'A.QRD' FOO", "UIDSUR", 17, ""},
      {"GEOMtool 'G.CMD' 'H'", "UIDSUR", 18, ""},
      {"STYle 'S' FOO", "UIDSUR", 11, ""},
      {"EXEcute 'x.cmd'", "      ", 0, "X.CMD"},
      {"OPEn OUTput 'F.TXT' FOO FILe N", "UIDSUR", 21, ""},
      {"OPEn OUTput 'F.TXT' FILe N", "      ", 0, "F.TXT"},
      {"MAP KEYboard 'A B'", "UIQMIS", 0, ""},
  };
  for (const auto& c : cases) {
    compile(c.statement);
    EXPECT_EQ(msgcode(), std::string(c.code)) << c.statement;
    if (c.column > 0) {
      EXPECT_EQ(gwork->errorcolumn, c.column) << c.statement;
    }
    if (c.name.empty()) continue;
    const bytes written = code();
    // A text is written as its opcode, one length byte and the characters. For 'A''B.QRD' the
    // length is 7, since the doubled quote counts once; a name that ran on past its quote would
    // not match.
    std::string text = std::string(1, static_cast<char>(kOpPushText)) + static_cast<char>(c.name.size()) + c.name;
    EXPECT_NE(std::string(written.begin(), written.end()).find(text), std::string::npos) << c.statement;
  }
}

TEST_F(LeadingValues, GosubCompilesByName) {
  // Switched on beforehand so that the check below can see the compile switch it off.
  gvarbinding.on = 1;
  compile("GOSUB SUB1");
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gvarbinding.on, 0);
  gvarbinding.on = 0;
}

TEST_F(LeadingValues, PasteNotesIntegersInAnalysisMode) {
  gwork->analysismode = 1;
  gwork->analysisitemswitch = 0;
  compile("PASTE 3");
  EXPECT_TRUE(msgok()) << msgcode();
  // The switch holds only while the value compiles.
  EXPECT_EQ(gwork->analysisitemswitch, 0);
  gwork->analysismode = 0;
}

TEST_F(LeadingValues, EveryVerbEndsInACodeOrSucceeds) {
  // Odd leading texts for every verb of the table: each compiles or leaves a
  // six-letter code, never anything else.
  const std::string texts[] = {"",      " ,",     "1",        "a,b,",   "X Y",       "'x'",
                               "1 2 3 4 5 6 7 8 9 10 11", "=", "ABCDEFGHIJKLMNOP=Q", "a'b",
                               "LASt", "X", std::string(300, 'A'), "\x81\x40 \xfe", ",,,"};
  for (int v = 0; v < kImpliedDrawVerb; ++v) {
    std::string verb(verbtable[v].word, kVocabWordLen);
    // Table words are padded with blanks to a fixed width. For an entry of blanks alone the search
    // gives npos, npos + 1 wraps to 0, and the word becomes empty.
    verb.erase(verb.find_last_not_of(' ') + 1);
    if (verb.size() > 9) continue;  // the lexer takes words of 2 to 9 letters
    for (const std::string& t : texts) {
      SetUp();
      // The steps of compile() are repeated here because its assertion would report a failed verb
      // lookup, which this loop simply skips.
      setcmdtext(verb + " " + t);
      nextword();
      lookupverb();
      if (!msgok()) continue;
      startmemorycode();
      compilekeywords();
      if (!msgok()) {
        const std::string m = msgcode();
        EXPECT_EQ(m.size(), 6u);
        // These two codes are ruled out for any input, even though they have the right length.
        EXPECT_NE(m, "AICODE") << verb << " " << t;
        EXPECT_NE(m, "NOTIMP") << verb << " " << t;
      }
    }
  }
  // SetUp does not assign these two globals itself, so they are cleared by hand for the tests that
  // follow.
  gvarbinding.on = 0;
  gtranslatetexts = 0;
}

}  // namespace
