/*
 * Runs the compilers for composite command values, such as item lists, section ranges, path
 * segments, coordinates and assignments, and checks their bytes or message codes. These routines
 * take a span of the command text and find its parts through gwork->sepmarks, so settext must fill
 * both before each call. Results then come from written(), from gitemrecord when analysis mode is
 * on, or from an output argument. compileexprtext differs in that it takes its own text and must
 * leave the command text and the output position as they were.
 */
#include "core/lang/compileentry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/exprparse.h"
#include "core/lang/icode.h"
#include "core/lang/parsedcmd.h"
#include "langtestutil.h"

namespace {

using bytes = std::vector<uint8_t>;

class CompileEntryTest : public ::testing::Test {
 protected:
  // Analysis mode and the item record are cleared along with the code page, because the reference
  // tests count the entries made since SetUp.
  void SetUp() override {
    ensurecore();
    clearmsg();
    gwork->errorcolumn = kExprPosNotSet;
    gwork->analysismode = 0;
    clearitemrecord();
    startmemorycode();
    std::memset(pagedata(kCodePageFirst), 0, kBlockSize);
  }
  // The separator marks are wiped as well: they belong to gwork and would outlive the text they
  // were set for.
  void TearDown() override {
    clearmsg();
    releasescan();
    gwork->analysismode = 0;
    clearitemrecord();
    std::memset(gwork->sepmarks, 0, sizeof gwork->sepmarks);
    startmemorycode();
  }
  static bytes written() {
    const uint8_t* p = pagedata(kCodePageFirst);
    return bytes(p, p + (gwork->compilepos - kBlockSize));
  }
  // Puts the text in the command buffer with the separator marks the
  // keyword compiler sets: on every comma and on the last blank of a run
  // before a non-blank, outside round brackets and quotes, and after the end.
  static int settext(const std::string& text) {
    // Returns the last position of the text, which callers pass on as the end of the span. In
    // "1..5 7" the blank at 5 is marked and so is 7, one past the end; in "1  2" only the second
    // blank, at 3, is marked.
    setcmdtext(text);
    // Without this, marks left by a longer text would split the new one at places where it has no
    // separator.
    std::memset(gwork->sepmarks, 0, sizeof gwork->sepmarks);
    // A stray ")" takes the depth below zero. Marks need a depth of exactly 0, so none are set
    // from there until a "(" brings it back.
    int depth = 0;
    char quote = 0;
    const int n = static_cast<int>(text.size());
    for (int p = 1; p <= n; ++p) {
      char c = text[p - 1];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '\'' || c == '"') quote = c;
      else if (c == '(') ++depth;
      else if (c == ')') --depth;
      else if (depth == 0 && c == ',') gwork->sepmarks[p] = 1;
      else if (depth == 0 && c == ' ' && p < n && text[p] != ' ') gwork->sepmarks[p] = 1;
    }
    // The end counts as a separator, so the last item is closed in the same way as the ones before
    // it.
    gwork->sepmarks[n + 1] = 1;
    return n;
  }
};

TEST_F(CompileEntryTest, ExpressionTextIntoACodeBuffer) {
  uint8_t code[kExprCodeSize];
  // Starting at -1 shows that the call itself sets the length, also in the refusals below, where
  // it must become 0.
  int len = -1;
  setcmdtext("KEEP ME");
  compileexprtext("7", 1, code, &len, kKindNumber);
  ASSERT_EQ(msgcode(), "      ");
  ASSERT_GT(len, 1);
  // The length includes the closing kOpEnd, and the rest of the buffer is filled with zeros.
  EXPECT_EQ(code[len - 1], kOpEnd);
  for (int i = len; i < kExprCodeSize; ++i) EXPECT_EQ(code[i], 0);
  EXPECT_EQ(cmdtext(), "KEEP ME");
  EXPECT_EQ(gwork->compilepos, kBlockSize);  // the output position is put back

  // The buffer runs as it is.
  std::memcpy(pagedata(kCodePageFirst), code, kExprCodeSize);
  clearcmdstate();
  // Execution starts at the same base position as compiled code, since the copy sits at the start
  // of the first code page. The result is found in values[1]: the values count from 1.
  int32_t pos = kBlockSize;
  runicode(0, 0, &pos, kCodePageFirst);
  ASSERT_EQ(gwork->parsedcmd.valuecount, 1);
  EXPECT_FLOAT_EQ(gwork->parsedcmd.values[1], 7.0f);
  clearcmdstate();
}

TEST_F(CompileEntryTest, ExpressionTextRefusals) {
  uint8_t code[kExprCodeSize];
  int len = -1;
  struct {
    std::string text;
    // The last case has 14 reals of five bytes and 13 additions, at least 83 bytes of code from a
    // text that is itself well formed.
    const char* msg;
  } cases[] = {
      {"A[1]+2", "UITUSE"},                                   // computed names are not allowed
      {std::string(5000, '1'), "UITBUF"},                     // longer than the command buffer
      {"1.234+2.234+3.234+4.234+5.234+6.234+7.234+8.234+9.234+10.234+11.234+12.234+13.234+14.234", "EXPLNG"},
  };
  for (const auto& c : cases) {
    setcmdtext("KEEP");
    compileexprtext(c.text.data(), static_cast<int>(c.text.size()), code, &len, kKindNumber);
    EXPECT_EQ(msgcode(), c.msg) << c.text.substr(0, 20);
    EXPECT_EQ(len, 0);
    // A refusal must restore the command text just as success does.
    EXPECT_EQ(cmdtext(), "KEEP");
    clearmsg();
  }
}

TEST_F(CompileEntryTest, BracketScans) {
  // Positions: the quoted "[" is at 2, the outer pair at 6 and 11, the inner pair at 8 and 10. The
  // search passes over the quoted one, and the match from 6 steps over the inner pair.
  setcmdtext("'[' A[B[1]]C");
  int pos = 0;
  findbracket(1, 12, &pos);
  EXPECT_EQ(pos, 6);
  matchbracket(6, 12, &pos);
  EXPECT_EQ(pos, 11);
  findbracket(1, 4, &pos);
  EXPECT_EQ(pos, 5);  // none: past the end
  // The partner of the bracket at 8 is at 10, outside the span that ends at 9, so it counts as
  // unclosed.
  matchbracket(8, 9, &pos);
  EXPECT_EQ(msgcode(), "UITCLO");
  clearmsg();
  EXPECT_EQ(hasnonblank(4, 4), 0);
  EXPECT_EQ(hasnonblank(3, 5), 1);
}

TEST_F(CompileEntryTest, ItemListsWriteRangesAsPairs) {
  // Each item gives two values, its first and last. A single item has 13 in place of the last, an
  // open end has 12, and an open start has 9, the code for integer 0.
  struct {
    std::string text;
    bytes code;
  } cases[] = {
      {"1..5 7", {10, 132, 5, 132, 7, 13}},
      {"3..", {132, 3, 12}},
      {"..4", {9, 132, 4}},
      {"4,6", {132, 4, 13, 132, 6, 13}},
  };
  for (const auto& c : cases) {
    startmemorycode();
    int n = settext(c.text);
    compileitemlist(1, n, EXPR_NUM);
    EXPECT_EQ(msgcode(), "      ") << c.text;
    EXPECT_EQ(written(), c.code) << c.text;
    clearmsg();
  }
  // Blanks alone hold no item, which is an error and not an empty list.
  int n = settext("   ");
  compileitemlist(1, n, EXPR_NUM);
  EXPECT_EQ(msgcode(), "UIDMIS");
}

TEST_F(CompileEntryTest, ReferenceItemLists) {
  // Both ends of a range must name the same section.
  int n = settext("S1,1..S2,5");
  compileitemlist(1, n, EXPR_REF);
  EXPECT_EQ(msgcode(), "UIRERR");
  clearmsg();

  startmemorycode();
  gwork->analysismode = 1;
  // settext marks the comma inside "o3,2" too, so the compiler has to join section and item again.
  // The section is written once, after both item numbers.
  n = settext("o3,2..o3,4");
  compileitemlist(1, n, EXPR_REF);
  ASSERT_EQ(msgcode(), "      ");
  // 2, 4, then the section part in upper case.
  EXPECT_EQ(written(), (bytes{11, 132, 4, 169, 2, 'O', '3'}));
  ASSERT_EQ(gitemrecord.itemcount, 1);
  // Recorded items are in hundredths: item 2 is 200 and item 4 is 400.
  EXPECT_EQ(gitemrecord.firstitem[0], 200);
  EXPECT_EQ(gitemrecord.lastitem[0], 400);
  ASSERT_EQ(gitemrecord.refcount, 1);
  EXPECT_EQ(gitemrecord.refhandle[0], 3);

  // An item held in a variable has no number before the command runs.
  clearitemrecord();
  startmemorycode();
  n = settext("o4,N");
  compileitemlist(1, n, EXPR_REF);
  ASSERT_EQ(msgcode(), "      ");
  ASSERT_EQ(gitemrecord.itemcount, 1);
  // -99 stands in both fields for an item whose number is not known at compile time.
  EXPECT_EQ(gitemrecord.firstitem[0], -99);
  EXPECT_EQ(gitemrecord.lastitem[0], -99);
}

TEST_F(CompileEntryTest, CoordinateListsJoinSplitNumbers) {
  // Four numbers parted by blanks make two points. The third argument is the number of points
  // needed, so asking for 3 below fails.
  int n = settext("1 2 3 4");
  int count = 0;
  compilecoordlist(1, n, 2, &count);
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(count, 2);

  startmemorycode();
  n = settext("1 2 3 4");
  compilecoordlist(1, n, 3, &count);
  EXPECT_EQ(msgcode(), "UIDMIS");
}

TEST_F(CompileEntryTest, PathSegments) {
  // Segment words are accepted in either case. LINETO takes one point and ARCTHRO two, and a start
  // point with no segment after it is incomplete, as the bad cases show.
  int n = settext("0,0 LINETO 5,5 arcthro 6,6 7,7");
  compilepathsegments(1, n);
  EXPECT_EQ(msgcode(), "      ");
  bytes code = written();
  ASSERT_GE(code.size(), 2u);

  struct {
    std::string text;
    const char* msg;
  } bad[] = {{"0,0 LINETO", "UIDMIS"}, {"0,0", "UIDMIS"}, {"0,0 JUMPTO 1,1", "UIDINV"}, {"0,0 ARCTHRO 1,1", "UIDMIS"}};
  for (const auto& c : bad) {
    startmemorycode();
    n = settext(c.text);
    compilepathsegments(1, n);
    EXPECT_EQ(msgcode(), c.msg) << c.text;
    clearmsg();
    releasescan();
  }
}

TEST_F(CompileEntryTest, AssignmentListsAndSmallComposites) {
  // The blank inside the quotes gets no mark, so 'x y' stays one value; the blank before B$ parts
  // the two assignments.
  int n = settext("A=1 B$='x y'");
  compileassignlist(1, n);
  EXPECT_EQ(msgcode(), "      ");
  bytes code = written();
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code[0], kOpVarToList);

  n = settext("A 1");
  compileassignlist(1, n);
  EXPECT_EQ(msgcode(), "UIDINV");
  clearmsg();

  startmemorycode();
  n = settext("Y 5");
  int xy = 0;
  // The caller passes a base code, here 10, and the letter Y makes it 11; only the number itself
  // is written as code.
  compilexyvalue(1, n, 10, &xy);
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(xy, 11);
  EXPECT_EQ(written(), (bytes{132, 5}));

  struct {
    // Numbers and texts alternate. A number may stand alone, but a text after it calls for a
    // second number, and anything after the second text is surplus.
    std::string text;
    const char* msg;
  } lists[] = {{"1 'a' 2 'b'", "      "}, {"1", "      "}, {"1 'a'", "UIDMIS"}, {"1 'a' 2 'b' 3", "UIDSUR"}};
  for (const auto& c : lists) {
    startmemorycode();
    n = settext(c.text);
    compileintandtextlist(1, n);
    EXPECT_EQ(msgcode(), c.msg) << c.text;
    clearmsg();
  }
}

TEST_F(CompileEntryTest, SectionRanges) {
  int n = settext("A..B");
  compilesectionrange(1, n);
  EXPECT_EQ(msgcode(), "      ");
  // The leading 14 is the empty text for the part before ":", written once for the range. That is
  // why two different parts, as in "P:A..Q:B", cannot be compiled.
  EXPECT_EQ(written(), (bytes{14, 169, 1, 'A', 169, 1, 'B'}));

  startmemorycode();
  n = settext("P:A..Q:B");
  compilesectionrange(1, n);
  EXPECT_EQ(msgcode(), "UIRERR");
  clearmsg();

  startmemorycode();
  n = settext("..");
  compilesectionrange(1, n);
  EXPECT_EQ(msgcode(), "UIDMIS");
}

TEST_F(CompileEntryTest, RandomValuesEndInACodeOrSucceed) {
  // Every composite compiler over random text from the characters that steer
  // them: each run ends (no crash, no overrun) with success or a message code.
  const std::string alphabet = "0123456789 ,.:^()[]'\"`=$&#ABoSXY-+*/\xB0";
  // The fixed seed repeats the same texts on every run; 3000 rounds over 8 choices give each
  // compiler 375 of them.
  std::mt19937 rng(4242);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    const int which = round % 8;
    startmemorycode();
    const int len = settext(text);
    int out = 0;
    switch (which) {
      case 0: compileitemlist(1, len, EXPR_NUM); break;
      case 1: compileitemlist(1, len, EXPR_REF); break;
      case 2: compilesectionrange(1, len); break;
      case 3: compilepathsegments(1, len); break;
      case 4: compileassignlist(1, len); break;
      case 5: compilecoordlist(1, len, 0, &out); break;
      case 6: emitcomputedname(1, len); break;
      default: {
        uint8_t code[kExprCodeSize];
        compileexprtext(text.data(), len, code, &out, kKindNumber);
        // Success promises more than a blank code: a length within the buffer and a closing
        // kOpEnd.
        if (msgok()) {
          ASSERT_GT(out, 0);
          ASSERT_LE(out, kExprCodeSize);
          ASSERT_EQ(code[out - 1], kOpEnd);
        }
        break;
      }
    }
    ASSERT_LE(gwork->compilepos - kBlockSize, 13 * kBlockSize) << text;
    // Random text often ends in an error; its code and scan state are dropped here so that the
    // next round starts fresh.
    clearmsg();
    releasescan();
  }
}

}  // namespace
