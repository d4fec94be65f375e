/*
 * Checks the byte code that the emit and compile routines leave in memory, byte for byte. The
 * fixture restarts the output and zeroes the first code page, a test emits or compiles something,
 * and written() returns the bytes between the start of that page and gwork->compilepos. The output
 * only grows until startmemorycode puts the position back, so a test with several cases restarts
 * it before each one. Message codes are shared state too: a failed case leaves its code in place
 * until clearmsg.
 */
#include "core/lang/codegen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/compileentry.h"
#include "core/lang/exprparse.h"
#include "core/lang/icode.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "langtestutil.h"

namespace {

using bytes = std::vector<uint8_t>;

class CodegenTest : public ::testing::Test {
 protected:
  // ensurecore comes first because the lines after it work through gwork. The error column is set
  // to kExprPosNotSet so that a column seen later must come from the test itself.
  void SetUp() override {
    ensurecore();
    clearmsg();
    gwork->errorcolumn = kExprPosNotSet;
    clearcmdstate();
    startmemorycode();
    std::memset(pagedata(kCodePageFirst), 0, kBlockSize);
    gtranslatetexts = 0;
  }
  // Puts back the globals that tests switch on, the translation flag and the usage record, since a
  // later test in the same process would otherwise compile under them.
  void TearDown() override {
    clearmsg();
    releasescan();
    gtranslatetexts = 0;
    gvarusage = zvarusage{};
    clearcmdstate();
    startmemorycode();
  }
  // The code written since SetUp (all within page 52).
  static bytes written() {
    // compilepos starts at kBlockSize, not at zero, so that much is taken off: a position of
    // kBlockSize + 2 gives two bytes.
    const uint8_t* p = pagedata(kCodePageFirst);
    return bytes(p, p + (gwork->compilepos - kBlockSize));
  }
  // Compiles the whole command text as an expression of the type.
  static bytes compile(const std::string& text, int type) {
    // Command positions count from 1, so "1+2*-3" is compiled as the span 1 to 6. The output is
    // not restarted here; a second call without startmemorycode would return the first code as
    // well.
    setcmdtext(text);
    compileexpr(1, static_cast<int>(text.size()), type);
    return written();
  }
};

TEST_F(CodegenTest, IntegersAndOperationCodes) {
  // The shortest form wins: 0 to 2 are one byte, values up to 255 follow 132 in one byte, and
  // larger ones follow 144 as two bytes, high byte first, so 256 becomes 1, 0.
  struct {
    int v;
    bytes code;
  } cases[] = {{0, {9}},           {1, {10}},           {2, {11}},         {3, {132, 3}},
               {255, {132, 255}}, {256, {144, 1, 0}}, {32767, {144, 127, 255}}};
  for (const auto& c : cases) {
    startmemorycode();
    emitint(c.v);
    EXPECT_EQ(written(), c.code) << c.v;
  }
  startmemorycode();
  // 220 still fits one byte. 400 is split as 220 + 400 / 256 = 221 and 400 % 256 = 144.
  emitop(220);
  emitop(400);
  EXPECT_EQ(written(), (bytes{220, 221, 144}));

  startmemorycode();
  // 32767 is the largest value the two-byte form takes; one more must fail before any byte is
  // written.
  emitint(32768);
  EXPECT_EQ(msgcode(), "UIDVAL");
  EXPECT_TRUE(written().empty());
}

TEST_F(CodegenTest, RealsAreBigEndianAndTinyValuesBecomeZero) {
  emitreal(1.0f);
  emitreal(1e-12f);
  EXPECT_EQ(written(), (bytes{160, 0x3F, 0x80, 0, 0, 160, 0, 0, 0, 0}));
}

TEST_F(CodegenTest, QuotedTextsSplitIntoPiecesAndUndoubleQuotes) {
  // 300 characters are cut into 255 and 45, each piece with its own opcode and length byte. The
  // first piece has 169 and the continuation 168, which puts the second opcode at index 2 + 255 =
  // 257.
  std::string text = "'" + std::string(300, 'x') + "'";
  bytes code = compile(text, EXPR_TEXT);
  ASSERT_EQ(msgcode(), "      ");
  ASSERT_EQ(code.size(), 2u + 255 + 2 + 45);
  EXPECT_EQ(code[0], 169);
  EXPECT_EQ(code[1], 255);
  EXPECT_EQ(code[257], 168);
  EXPECT_EQ(code[258], 45);

  startmemorycode();
  EXPECT_EQ(compile("'a''b'", EXPR_TEXT), (bytes{169, 3, 'a', '\'', 'b'}));
  startmemorycode();
  EXPECT_EQ(compile("''", EXPR_TEXT), (bytes{14}));
}

TEST_F(CodegenTest, OnlyPlainQuotedPhrasesAreTranslatable) {
  gtranslatetexts = 1;
  struct {
    // With translation on, just the first text gets 170. Back quotes, a control character, bytes
    // outside ASCII and a text without letters each keep the ordinary 169.
    std::string text;
    int opcode;
  } cases[] = {{"'Hello'", 170}, {"`Hello`", 169}, {"'A\tB'", 169}, {"'\xB0\xA1'", 169}, {"'123'", 169}};
  for (const auto& c : cases) {
    startmemorycode();
    bytes code = compile(c.text, EXPR_TEXT);
    ASSERT_FALSE(code.empty()) << c.text;
    EXPECT_EQ(code[0], c.opcode) << c.text;
  }
}

TEST_F(CodegenTest, LongSpansAreNeverWrittenWithAOneByteLength) {
  // A name span and a raw span longer than one counted text continue in 168
  // pieces instead of wrapping the length byte.
  std::string name(400, 'N');
  setcmdtext(name);
  emitnamespan(400, 1, 1);
  bytes code = written();
  ASSERT_EQ(code.size(), 2u + 255 + 2 + 145);
  EXPECT_EQ(code[1], 255);
  EXPECT_EQ(code[257], 168);
  EXPECT_EQ(code[258], 145);

  startmemorycode();
  // Eleven characters are too many for a short name; the call fails, and the error column names
  // the last position of the span.
  emitshortname(1, 11);
  EXPECT_EQ(msgcode(), "UITBUF");
  EXPECT_EQ(gwork->errorcolumn, 11);
}

TEST_F(CodegenTest, VariableReferences) {
  zvarname one{};
  one.count = 1;
  // Parts are four bytes, high byte first, in two's complement: -1000 is 0xFFFFFC18.
  one.parts[0] = -1000;
  emitvarref(kOpVarNumber, &one, 1);
  EXPECT_EQ(written(), (bytes{155, 0xFF, 0xFF, 0xFC, 0x18}));

  startmemorycode();
  zvarname path{};
  // A path of several parts has one extra byte between the opcode and the parts, so two parts take
  // 1 + 1 + 2 * 4 = 10 bytes.
  path.count = 2;
  path.relative = 1;
  path.parts[0] = 7;
  path.parts[1] = 9;
  emitvarref(kOpVarText, &path, 1);
  EXPECT_EQ(written(), (bytes{175, 136, 0, 0, 0, 7, 0, 0, 0, 9}));

  // Usage recording in search mode notes where the target is referenced.
  startmemorycode();
  gvarusage.mode = 1;
  gvarusage.target = one;
  emitvarref(kOpVarNumber, &one, 12);
  emitvarref(kOpStoreNumber, &one, 20);  // stores are not references
  EXPECT_EQ(gvarusage.positioncount, 1);
  EXPECT_EQ(gvarusage.positions[0], 12);
}

TEST_F(CodegenTest, LiteralsForTheirExpectedTypes) {
  // A decimal point is accepted for an integer as long as the fraction is zero; 12.5 is refused,
  // not rounded.
  EXPECT_EQ(compile("12.00", EXPR_INT), (bytes{132, 12}));
  startmemorycode();
  compile("12.5", EXPR_INT);
  EXPECT_EQ(msgcode(), "UIDINT");
  clearmsg();
  startmemorycode();
  // A reference literal: the empty section name, then the hundredths.
  EXPECT_EQ(compile("1.25", EXPR_REF), (bytes{14, 143, 0, 125}));
  startmemorycode();
  // References hold hundredths, so a third decimal has no place to go and is an error.
  compile("1.255", EXPR_REF);
  EXPECT_EQ(msgcode(), "UILINV");
}

TEST_F(CodegenTest, NumberFormats) {
  // The value is width * 16 + decimals, plus the letter part. "4." gives 12288 + 1 * 16 + 4 =
  // 12308, which is 0x3014.
  struct {
    std::string format;
    int textwidth;
    bytes code;
  } cases[] = {
      {"3", 0, {132, 16 + 3}},              // three decimals, width 1, letter D
      {"8:2", 0, {132, 8 * 16 + 2}},        // width 8, two decimals
      {"4.", 0, {144, 0x30, 0x14}},         // letter "." (12288) with four decimals
      {"10", 1, {132, 160}},                // text width 10
  };
  for (const auto& c : cases) {
    startmemorycode();
    setcmdtext(c.format);
    compileformat(1, static_cast<int>(c.format.size()), c.textwidth);
    EXPECT_EQ(msgcode(), "      ") << c.format;
    EXPECT_EQ(written(), c.code) << c.format;
  }
  struct {
    std::string format;
    std::string code;
  } bad[] = {{"133:0", "UIDVAL"}, {"8.2", "UIDINT"}, {"", "UIDMIS"}};
  for (const auto& c : bad) {
    startmemorycode();
    // The added blank keeps the command text from being empty; the span still ends at the format's
    // own length, so the empty format is compiled as 1 to 0.
    setcmdtext(c.format + " ");
    compileformat(1, static_cast<int>(c.format.size()), 0);
    EXPECT_EQ(msgcode(), c.code) << c.format;
    clearmsg();
    releasescan();
  }
}

// The bytes of an operation code as emitop writes them.
bytes opbytes(int op) {
  if (op <= 220) return {static_cast<uint8_t>(op)};
  return {static_cast<uint8_t>(220 + op / 256), static_cast<uint8_t>(op % 256)};
}

// The left side is taken by value, so the append changes a copy and not the caller's bytes.
bytes operator+(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(CodegenTest, OperandsComeBeforeTheirOperation) {
  // Operands in reading order, then the operations from the innermost out: negate 3, multiply by
  // 2, add 1.
  const bytes arithmetic = bytes{10, 11, 132, 3} + opbytes(functionnames[OP_USUB].icode) +
                           opbytes(functionnames[OP_MULT].icode) + opbytes(functionnames[OP_ADD].icode);
  EXPECT_EQ(compile("1+2*-3", EXPR_NUM), arithmetic);
  // Counted functions carry their argument count before the opcode.
  startmemorycode();
  // The second 132, 3 is the argument count, written like any integer 3 after the three arguments.
  const bytes counted = bytes{10, 11, 132, 3, 132, 3} + opbytes(functionnames[FUNC_MAXIMUM].icode);
  EXPECT_EQ(compile("MAX(1,2,3)", EXPR_NUM), counted);
}

TEST_F(CodegenTest, TruncateGivesBackTheBytesOfAFailedAttempt) {
  emitint(7);
  const int32_t mark = gwork->compilepos;
  emitreal(2.5f);
  emitint(300);
  truncateicode(mark);
  EXPECT_EQ(gwork->compilepos, mark);
  const uint8_t* p = pagedata(kCodePageFirst);
  // The integer 7 fills bytes 0 and 1, the real 2 to 6 and 300 bytes 7 to 9. Index 2 held 160 and
  // index 9 held 44, so zeros at both ends show that the dropped code is wiped and not merely
  // skipped.
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[9], 0);
  emitint(1);
  EXPECT_EQ(written(), (bytes{132, 7, 10}));
}

TEST_F(CodegenTest, CodeOutgrowingTheMemoryPagesFails) {
  std::string name(250, 'Q');
  setcmdtext(name);
  // Sixty passes bring 15,000 characters of names; the loop leaves at the first failure, so the
  // code checked below is the one that the overflow raised.
  for (int i = 0; i < 60 && msgok(); ++i) emitnamespan(250, 1, 0);
  EXPECT_EQ(msgcode(), "EXPLNG");
}

}  // namespace
