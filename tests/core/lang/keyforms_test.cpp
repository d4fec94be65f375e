#include "core/lang/keyforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/compileentry.h"
#include "core/lang/icode.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "langtestutil.h"

namespace {

using bytes = std::vector<uint8_t>;

// The grammar: the form of a keyword under a verb.
struct FormCase {
  const char* what;
  int keyword;
  int verb;
  int kind;
  int type;
  int count;
  uint16_t flags;
  int fallkind;
};

TEST(KeyFormTable, FormsByVerb) {
  const FormCase cases[] = {
      {"FILe usual", KEY_FILE, VERB_EXECUTE, kFormFileUpper, 0, 0, 0, kFormNone},
      {"FILe CLOse", KEY_FILE, VERB_CLOSE, kFormExpr, 330, 0, 0, kFormNone},
      {"FILe OPEn", KEY_FILE, VERB_OPEN, kFormVarNames, 0, 1, 0, kFormNone},
      {"FILe WSLIST", KEY_FILE, VERB_WSLIST, kFormNone, 0, 0, 0, kFormNone},
      {"BY usual", KEY_BY, kImpliedDrawVerb, kFormAxis, KEY_BYX, 0, 0, kFormNone},
      {"BY KERf", KEY_BY, VERB_KERF, kFormExpr, 328, 0, 0, kFormNone},
      {"TO 264 implied", KEY_TO, kImpliedDrawVerb, kFormAxis, KEY_TOX, 0, 0, kFormNone},
      {"TO 264 FOLlow", KEY_TO, VERB_FOLLOW, kFormPoints, 327, 0, 0, kFormNone},
      {"TO 265", KEY_TO_2, kImpliedDrawVerb, kFormNone, 0, 0, 0, kFormNone},
      {"INClude 135", KEY_INCLUDE, kImpliedDrawVerb, kFormNameList, 333, 0, 0, kFormNone},
      {"INClude 136", KEY_INCLUDE_2, kImpliedDrawVerb, kFormFileUpper, 0, 0, 0, kFormNone},
      {"INClude 136 REStore", KEY_INCLUDE_2, VERB_RESTORE, kFormList, 333, 0, 0, kFormNone},
      {"LEVel", KEY_LEVEL, VERB_ZOOM, kFormLevel, 329, 0, kFormOrEmpty, kFormNone},
      {"JPEG", KEY_JPEG, VERB_PLOT, kFormList, 328, 2, 0, kFormNone},
      {"PNG PLACEHOLD", KEY_PNG, VERB_PLACEHOLD, kFormFileUpper, 0, 0, 0, kFormNone},
      {"JPEG PLACEHOLD", KEY_JPEG, VERB_PLACEHOLD, kFormList, 328, 2, 0, kFormNone},
      {"HORizontal ADJUST", KEY_HORIZONTAL, VERB_ADJUST, kFormNone, 0, 0, 0, kFormNone},
      {"VERtical DUPlicate", KEY_VERTICAL, VERB_DUPLICATE, kFormExpr, 327, 0, 0, kFormNone},
      {"VERtical MSTEp", KEY_VERTICAL, VERB_MSTEP, kFormNone, 0, 0, 0, kFormNone},
      {"HORizontal LAYOUT", KEY_HORIZONTAL, VERB_LAYOUT, kFormExpr, 332, 0, kFormOrEmpty, kFormNone},
      {"TCN FITIMAGE", KEY_TCN, VERB_FITIMAGE, kFormRanges, 332, 0, kFormValueOnly, kFormNone},
      {"ITEMREF FITIMAGE", KEY_ITEMREF, VERB_FITIMAGE, kFormExpr, 332, 0, kFormRecordRef, kFormNone},
      {"ITEm", KEY_ITEM, kImpliedDrawVerb, kFormExpr, 331, 0, 0, kFormTwo},
      {"ITEm COPYC", KEY_ITEM, VERB_COPYC, kFormExpr, 331, 0, kFormItemSwitch, kFormTwo},
      {"EXTend CHAnge", KEY_EXTEND, VERB_CHANGE, kFormExpr, 327, 0, 0, kFormExpr},
      {"EXTend CHOP", KEY_EXTEND, VERB_CHOP, kFormThree, 328, 0, 0, kFormNone},
      {"LAYERs CHAnge", KEY_LAYERS, VERB_CHANGE, kFormNameList, 334, 0, 0, kFormList},
      {"PARAMeter ENVELOPE", KEY_PARAMETER, VERB_ENVELOPE, kFormEnvelopeParams, 328, 5, 0, kFormNone},
      {"PAPer", KEY_PAPER, VERB_PLOT, kFormPoints, 327, -2, 0, kFormNone},
      {"NEAr CONstruct", KEY_NEAR, VERB_CONSTRUCT, kFormPointsRange, 327, 2, 0, kFormNone},
      {"EPSF SAVe", KEY_EPSF, VERB_SAVE, kFormExpr, 330, 0, kFormValueOnly, kFormTwo},
      {"VARiable CMYKCOMP", KEY_VARIABLE, VERB_CMYKCOMP, kFormVarNames, 0, 18, 0, kFormNone},
      {"VARiable TRACe", KEY_VARIABLE, VERB_TRACE, kFormWordUpper, 0, 0, 0, kFormNone},
      {"NEGate DRAG", KEY_NEGATE, VERB_DRAG, kFormSkip, 0, 0, 0, kFormNone},
      {"CONstruct PROmpt", KEY_CONSTRUCT, VERB_PROMPT, kFormPushZero, 0, 0, 0, kFormNone},
      {"STEp INClude", KEY_STEP, VERB_INCLUDE, kFormExpr, 328, 0, 0, kFormTwo},
      {"no-value EXCept", KEY_EXCEPT, kImpliedDrawVerb, kFormNone, 0, 0, 0, kFormNone},
  };
  for (const FormCase& c : cases) {
    int flag = 0;
    const zkeyform* f = findkeyform(c.keyword, c.verb, &flag);
    ASSERT_NE(f, nullptr) << c.what;
    EXPECT_EQ(f->kind, c.kind) << c.what;
    EXPECT_EQ(f->type, c.type) << c.what;
    EXPECT_EQ(f->count, c.count) << c.what;
    EXPECT_EQ(f->flags, c.flags) << c.what;
    EXPECT_EQ(f->fallkind, c.fallkind) << c.what;
  }
}

TEST(KeyFormTable, EveryKeywordInOneRowAtMost) {
  int inrows = 0;
  for (int k = 0; k < kNoKeyword; ++k) {
    int rows = 0;
    for (int r = 0; r < keyformrowcount; ++r)
      for (const int16_t* p = keyformrows[r].keywords; *p >= 0; ++p) rows += (*p == k);
    EXPECT_LE(rows, 1) << keywordtable[k].word;
    inrows += rows;
  }
  // The rest of the 290 keywords are the 94 that never take a value.
  EXPECT_EQ(inrows, kNoKeyword - 94);
  int flag = -1;
  findkeyform(KEY_CENTRE, kImpliedDrawVerb, &flag);
  EXPECT_EQ(flag, kAnalysisCen);
  findkeyform(KEY_TO_2, kImpliedDrawVerb, &flag);
  EXPECT_EQ(flag, -1);
}

// Compiling one value into memory code.
class KeyFormCompile : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    resetstore();
    startmemorycode();
    clearmsg();
    gwork->capturestate = 0;
    gwork->analysismode = 0;
    for (int32_t& f : gwork->analysisflags) f = 0;
  }
  void TearDown() override {
    clearmsg();
    gwork->analysismode = 0;
    gwork->parsedcmd.cmdcode = kNoVerb;
    setcmdtext("");
    resetstore();
  }
  // The line is the verb word, a blank and the value; marks as the keyword
  // compiler sets them (commas, last blank of a run, line end + 1).
  void compile(int verb, int keyword, const std::string& value) {
    const std::string line = "V " + value;
    setcmdtext(line);
    const int len = static_cast<int>(line.size());
    for (int p = 1; p <= len + 1; ++p) gwork->sepmarks[p] = 0;
    for (int p = 3; p <= len; ++p) {
      const char c = line[static_cast<size_t>(p - 1)];
      if (c == ',' || (c == ' ' && p < len && line[static_cast<size_t>(p)] != ' ')) gwork->sepmarks[p] = 1;
    }
    gwork->sepmarks[len + 1] = 1;
    gwork->parsedcmd.cmdcode = verb;
    compilekeywordvalue(keyword, 3, len);
  }
  bytes code() const {
    const uint8_t* page = pagedata(kCodePageFirst);
    return bytes(page, page + gwork->compileoffset);
  }
  // The keyword's store instruction as emitop writes it.
  static bytes store(int keyword) {
    const int op = keywordtable[keyword].icode;
    if (op <= 220) return bytes{static_cast<uint8_t>(op)};
    return bytes{static_cast<uint8_t>(220 + op / 256), static_cast<uint8_t>(op % 256)};
  }
  static bytes cat(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  static bool endswith(const bytes& a, const bytes& tail) {
    return a.size() >= tail.size() && std::equal(tail.begin(), tail.end(), a.end() - static_cast<long>(tail.size()));
  }
};

TEST_F(KeyFormCompile, FormsWithoutExpressions) {
  compile(VERB_ZOOM, KEY_LEVEL, "all");
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(code(), cat(bytes{kOpPush0}, store(KEY_LEVEL)));

  startmemorycode();
  compile(VERB_ZOOM, KEY_LEVEL, "");  // none when empty
  EXPECT_EQ(code(), cat(bytes{}, store(KEY_LEVEL)));

  startmemorycode();
  compile(VERB_PROMPT, KEY_CONSTRUCT, "");
  EXPECT_EQ(code(), cat(bytes{kOpPush0}, store(KEY_CONSTRUCT)));

  startmemorycode();
  compile(VERB_DRAG, KEY_NEGATE, "X Y");  // nothing compiled, value ignored
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(code(), cat(bytes{}, store(KEY_NEGATE)));

  startmemorycode();
  compile(kImpliedDrawVerb, KEY_EXCEPT, "   ");  // blanks are no value
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(code(), cat(bytes{}, store(KEY_EXCEPT)));
}

TEST_F(KeyFormCompile, WordValueWithBracketIsComputed) {
  // The word is built when the command runs: its "[" part is an expression,
  // never a character of the text.
  const struct {
    int verb;
    int keyword;
    const char* value;
    const char* head;
  } cases[] = {{VERB_PLOT, KEY_DXF, "ab['c']", "ab"}, {VERB_TRACE, KEY_VARIABLE, "ab['c']", "AB"}};
  for (const auto& c : cases) {
    startmemorycode();
    clearmsg();
    compile(c.verb, c.keyword, c.value);
    ASSERT_EQ(msgcode(), "      ") << c.value;
    const bytes got = code();
    EXPECT_EQ(std::count(got.begin(), got.end(), static_cast<uint8_t>('[')), 0) << c.value;
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[1], 2);
    EXPECT_EQ(std::string(got.begin() + 2, got.begin() + 4), c.head);
    EXPECT_TRUE(endswith(got, store(c.keyword)));
  }
  // Without a bracket the word stays one literal as typed.
  startmemorycode();
  compile(VERB_PLOT, KEY_DXF, "ab");
  EXPECT_EQ(code(), cat(bytes{169, 2, 'a', 'b'}, store(KEY_DXF)));
}

TEST_F(KeyFormCompile, ValueForNoValueKeywordIsUnknownKeyword) {
  const struct {
    int verb;
    int keyword;
  } cases[] = {{kImpliedDrawVerb, KEY_EXCEPT}, {VERB_CHANGE, KEY_BLEND}, {VERB_ZOOM, KEY_CENTER}, {kImpliedDrawVerb, KEY_TO_2}};
  for (const auto& c : cases) {
    startmemorycode();
    clearmsg();
    compile(c.verb, c.keyword, "ABC 5");
    EXPECT_EQ(msgcode(), "UIKNAM") << keywordtable[c.keyword].word;
    EXPECT_EQ(gwork->errorcolumn, 3) << keywordtable[c.keyword].word;
    EXPECT_TRUE(code().empty()) << keywordtable[c.keyword].word;
  }
}

TEST_F(KeyFormCompile, AnalysisFlagsWhateverTheValue) {
  gwork->analysismode = 1;
  compile(kImpliedDrawVerb, KEY_MOVE, "5");  // fails, the flag still set
  EXPECT_EQ(msgcode(), "UIKNAM");
  EXPECT_EQ(gwork->analysisflags[kAnalysisMove], 1);
  EXPECT_EQ(gwork->analysisflags[kAnalysisArc], 0);
  clearmsg();
  compile(kImpliedDrawVerb, KEY_ARC, "");
  EXPECT_EQ(gwork->analysisflags[kAnalysisArc], 1);
  gwork->analysismode = 0;
  compile(kImpliedDrawVerb, KEY_CP, "");
  EXPECT_EQ(gwork->analysisflags[kAnalysisCp], 0);
}

TEST_F(KeyFormCompile, AxisValueChangesKeyword) {
  compile(kImpliedDrawVerb, KEY_BY, "X 5");
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_TRUE(endswith(code(), store(KEY_BYX)));
  startmemorycode();
  compile(kImpliedDrawVerb, KEY_BY, "y 5");
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_TRUE(endswith(code(), store(KEY_BYY)));
  startmemorycode();
  compile(kImpliedDrawVerb, KEY_BY, "1,2");
  ASSERT_EQ(msgcode(), "      ");
  ASSERT_FALSE(code().empty());
  EXPECT_TRUE(endswith(code(), store(KEY_BY)));
}

TEST_F(KeyFormCompile, CompiledValuesAreCaptured) {
  gwork->capturestate = 1;
  gwork->capturecount = 0;
  compile(kImpliedDrawVerb, KEY_TO, "10,20");
  ASSERT_EQ(msgcode(), "      ");
  ASSERT_EQ(gwork->capturecount, 2);
  EXPECT_EQ(gwork->capturetable[0].start, 3);
  EXPECT_EQ(gwork->capturetable[0].end, 4);
  EXPECT_EQ(gwork->capturetable[1].start, 6);
  EXPECT_EQ(gwork->capturetable[1].component, 2);
  EXPECT_EQ(gwork->capturetable[1].kind, 1);
  // A value that fails is not noted.
  compile(kImpliedDrawVerb, KEY_EXCEPT, "5");
  EXPECT_EQ(msgcode(), "UIKNAM");
  EXPECT_EQ(gwork->capturecount, 2);
  gwork->capturestate = 0;
  gwork->capturecount = 0;
}

TEST_F(KeyFormCompile, CountFailures) {
  const struct {
    const char* what;
    int verb;
    int keyword;
    const char* value;
    const char* msg;
  } cases[] = {
      {"JPEG one number", VERB_PLOT, KEY_JPEG, "300", "UIDMIS"},
      {"JPEG two numbers", VERB_PLOT, KEY_JPEG, "300 200", "      "},
      {"PARAMeter five", VERB_PLOT, KEY_PARAMETER, "1 2 3 4 5", "UIDMIS"},
      {"PARAMeter six", VERB_PLOT, KEY_PARAMETER, "1 2 3 4 5 6", "      "},
      {"ENVELOPE PARAMeter four", VERB_ENVELOPE, KEY_PARAMETER, "1 2 3 4", "UIDMIS"},
      {"ENVELOPE PARAMeter six", VERB_ENVELOPE, KEY_PARAMETER, "1 2 3 4 5 6", "UIDAGN"},
      {"ENVELOPE PARAMeter ten", VERB_ENVELOPE, KEY_PARAMETER, "1 2 3 4 5 6 7 8 9 10", "      "},
      {"PAPer three points", VERB_PLOT, KEY_PAPER, "1,2 3,4 5,6", "UIDSUR"},
      {"PAPer two points", VERB_PLOT, KEY_PAPER, "1,2 3,4", "      "},
      {"NEAr CONstruct one point", VERB_CONSTRUCT, KEY_NEAR, "1,2", "UIDMIS"},
      {"NEAr CONstruct four points", VERB_CONSTRUCT, KEY_NEAR, "1,2 3,4 5,6 7,8", "UIDSUR"},
      {"NEAr CONstruct three points", VERB_CONSTRUCT, KEY_NEAR, "1,2 3,4 5,6", "      "},
      {"ranges empty", kImpliedDrawVerb, KEY_ITEMS, "", "UIDMIS"},
  };
  for (const auto& c : cases) {
    startmemorycode();
    clearmsg();
    compile(c.verb, c.keyword, c.value);
    EXPECT_EQ(msgcode(), c.msg) << c.what;
    if (msgok()) {
      ASSERT_FALSE(code().empty()) << c.what;
      EXPECT_TRUE(endswith(code(), store(c.keyword))) << c.what;
    }
  }
}

TEST_F(KeyFormCompile, FallbackDiscardsTheFailedAttempt) {
  // LAYERs of CHAnge: a section name list, and when that fails numbers. The
  // list compiler is still to come, so only the second reading can succeed.
  compile(VERB_CHANGE, KEY_LAYERS, "1 2");
  ASSERT_EQ(msgcode(), "      ");
  // Only the two numbers and the store instruction remain.
  startmemorycode();
  gwork->parsedcmd.cmdcode = VERB_CHANGE;
  int n = 0;
  compilevaluelist(3, 5, 328, &n);
  const bytes numbers = code();
  EXPECT_EQ(n, 2);
  startmemorycode();
  compile(VERB_CHANGE, KEY_LAYERS, "1 2");
  EXPECT_EQ(code(), cat(numbers, store(KEY_LAYERS)));
}

}  // namespace
