/*
 * Checks the step after parsing, where checkexpr takes a tree and the type its user wants. It
 * rewrites the tree in place: names become literals, variables or references, conversion nodes are
 * put in where a type has to change, and omitted options are filled in. A mismatch is reported as
 * a six-character code, some with a column. Along the way it can note local names, references and
 * coordinate extents in gwork, so the fixture resets those fields after each test. The last tests
 * send random and deeply nested texts through the same path.
 */
#include "core/lang/exprtype.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/lang/vocab.h"
#include "langtestutil.h"

namespace {

// The modes and counters reset in TearDown live in the shared gwork. A recording mode left on
// would make the checks of later tests store references or extents.
class ExprTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    releasescan();
    clearlocalnames();
  }
  void TearDown() override {
    releasescan();
    clearmsg();
    clearlocalnames();
    gwork->analysismode = 0;
    gwork->capturestate = 0;
    gwork->exprrefcount = 0;
    gwork->exprcoordcount = 0;
    gwork->recordliteral = 0;
  }
  // Parses and checks the whole text; the root (now the checked expression)
  // or null when parsing failed.
  zexprnode* check(const std::string& text, int expected) {
    setcmdtext(text);
    clearmsg();
    zexprnode* root = nullptr;
    parseexpr(1, static_cast<int>(text.size()), &root);
    // After a parse error the type check is not run, so the message seen by the test is the
    // parser's own.
    if (!msgok()) return nullptr;
    // The root is rewritten here. What was the outer bracket becomes the checked expression
    // itself, so tests look directly at its kind and not at an operand.
    checkexpr(root, expected);
    return root;
  }
};

TEST_F(ExprTypeTest, SignatureTableTranscription) {
  // Members of every kind of row: plain, shared, option-word and engine rows.
  EXPECT_EQ(signatureclass[FUNC_ABSOLUTE], 0);
  EXPECT_EQ(signatureclass[FUNC_SIN], 0);
  EXPECT_EQ(signatureclass[FUNC_ALIGNOSCAL], 1);
  // A class stands for one pattern of arguments. Functions that take the same arguments share a
  // number, as these two share 17.
  EXPECT_EQ(signatureclass[FUNC_CINTERSECT], 17);
  EXPECT_EQ(signatureclass[FUNC_INTERSECT], 17);
  EXPECT_EQ(signatureclass[FUNC_STRING], 39);
  EXPECT_EQ(signatureclass[FUNC_VECSCALE], 66);
  EXPECT_EQ(signatureclass[EXPR_BRACKET], 67);
  EXPECT_EQ(signatureclass[EXPR_SEPARATOR], 68);
  EXPECT_EQ(signatureclass[OP_OR], 69);
  EXPECT_EQ(signatureclass[OP_NOT], 70);
  EXPECT_EQ(signatureclass[OP_GE], 71);
  EXPECT_EQ(signatureclass[OP_DIV], 71);
  EXPECT_EQ(signatureclass[OP_TEXTVAL1], 72);
  EXPECT_EQ(signatureclass[EXPR_TEXT], 72);
  EXPECT_EQ(signatureclass[OP_TEXTVAL], 73);
  EXPECT_EQ(signatureclass[OP_USUB], 74);
  EXPECT_EQ(signatureclass[EXPR_NAME], 75);
  // RADBUTEXT takes three numbers, as its handler reads them.
  EXPECT_EQ(signatureclass[FUNC_RADBUTEXT], 47);
  EXPECT_EQ(signatureclass[OP_TCONCAT], 76);
  // Row sizes of the two largest classes and one of every class used.
  int sizes[kSignatureClasses] = {};
  for (int k = 0; k < kSignatureKinds; ++k) {
    // The class is used as an index on the next line, so a value out of range has to stop the test
    // first.
    ASSERT_LT(signatureclass[k], kSignatureClasses);
    ++sizes[signatureclass[k]];
  }
  // The totals show a row that slipped into a neighbouring class, which the single checks above
  // could miss.
  EXPECT_EQ(sizes[0], 17);
  EXPECT_EQ(sizes[5], 64);
  EXPECT_EQ(sizes[8], 51);
  for (int c = 0; c < kSignatureClasses; ++c) EXPECT_GT(sizes[c], 0) << c;
  // Result types.
  EXPECT_EQ(functype(FUNC_CONX), EXPR_CONL);
  EXPECT_EQ(functype(FUNC_BLKFRMSIZE), EXPR_COORD);
  EXPECT_EQ(functype(FUNC_EOF), EXPR_LOGIC);
  EXPECT_EQ(functype(FUNC_CHR), EXPR_TEXT);
  // A bracket or a reference named by text has no result type of its own in the table.
  EXPECT_EQ(functype(OP_TEXTIREF), EXPR_UNKNOWNFN);
  EXPECT_EQ(functype(EXPR_BRACKET), EXPR_UNKNOWNFN);
}

TEST_F(ExprTypeTest, ArgumentCountsTypesAndLiterals) {
  // The expected type decides as much as the text does. "1.255" is a good number but not a
  // reference, since an item number has at most two decimals. "12.50" is no integer, while "12.00"
  // is accepted as one in the next test. "1 2" makes a coordinate and the third value of "1 2 3"
  // is surplus.
  const struct {
    const char* text;
    int expected;
    const char* code;
  } cases[] = {
      {"SIN(1, 2)", EXPR_NUM, "UIDAGN"},
      {"SIN(A$)", EXPR_NUM, "UIVTYP"},
      {"SIN(A)", EXPR_NUM, "      "},
      {"12.5", EXPR_INT, "UIDINT"},
      {"12.50", EXPR_INT, "UIDINT"},
      {"12.5", EXPR_LOGIC, "UIDINT"},
      {"1.255", EXPR_REF, "UILINV"},
      {"1.255", EXPR_NUM, "      "},
      {"COOrd(1, 2)", EXPR_TEXT, "UIDINV"},
      {"1 2 3", EXPR_COORD, "UIDSUR"},
      {"1 2", EXPR_COORD, "      "},
      {"A", EXPR_COORD, "UIDINV"},
      {"COOrd(1, 2)", EXPR_NUM, "UIDNUM"},
      {"SIN(1) = 2 AND A$ = 'x'", EXPR_LOGIC, "UIVTYP"},
      {"SIN(1) = 2 AND NOT B", EXPR_LOGIC, "      "},
      {"'x'", EXPR_NUM, "UIDNUM"},
      {"VECADD(COOrd(1,2), COOrd(3 4))", EXPR_COORD, "      "},
      {"DBGET(DESIGN, X)", EXPR_TEXT, "      "},
      {"DBGET(DESIGNS, X)", EXPR_TEXT, "UIDINV"},
      {"RADIAL(P, TOP)", EXPR_COORD, "      "},
      {"MODIFY(1, A>1, 3, 4)", EXPR_NUM, "      "},
      {"MODIFY(1, A>1, 3)", EXPR_NUM, "UIDAGN"},
      {"CASE(1, A>1, 2)", EXPR_NUM, "      "},
      {"CASE(1, A>1)", EXPR_NUM, "UIDAGN"},
      {"FILEEXISTS('a.txt', Workspace)", EXPR_LOGIC, "      "},
      {"FILEEXISTS('a.txt', Disc)", EXPR_LOGIC, "UIKNAM"},
      {"FILEEXISTS('a.txt', 'Text')", EXPR_LOGIC, "UIDINV"},
      {"A:B", EXPR_NUM, "UIDNUM"},
      {"A.B.", EXPR_NUM, "UIVTYP"},
      {"A[I]", EXPR_NUM, "      "},
  };
  for (const auto& c : cases) {
    check(c.text, c.expected);
    EXPECT_EQ(msgcode(), c.code) << c.text;
    releasescan();
  }
}

TEST_F(ExprTypeTest, LiteralKindsAndReferences) {
  zexprnode* n = check("12.00", EXPR_INT);
  ASSERT_EQ(msgcode(), "      ");
  // A whole number gets the smaller kind when it fits: 12 becomes a byte, 300 below an integer.
  EXPECT_EQ(n->kind, EXPR_BYTE);
  EXPECT_FLOAT_EQ(n->value.number, 12.0f);
  releasescan();

  n = check("300", EXPR_INT);
  EXPECT_EQ(n->kind, EXPR_INT);
  releasescan();

  // A hundredths literal where a reference is expected: 1.25 is item 125.
  n = check("1.25", EXPR_REF);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(n->kind, EXPR_REF);
  ASSERT_NE(n->operand[1], nullptr);
  EXPECT_EQ(n->operand[0]->kind, EXPR_NAME);
  EXPECT_EQ(n->operand[0]->end, 0);  // the empty section name
  EXPECT_EQ(n->operand[1]->kind, EXPR_CENT);
  // The node keeps 1.25 as a float, so half is added before the cut to an integer. Without it a
  // product just under a whole number would lose one hundredth.
  EXPECT_EQ(static_cast<int>(n->operand[1]->value.number * 100.0f + 0.5f), 125);
  releasescan();

  // A section path and an item number written with a comma.
  n = check("S:A:B,3", EXPR_REF);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(n->kind, EXPR_REF);
  EXPECT_EQ(n->operand[0]->kind, EXPR_NAME);
  EXPECT_EQ(n->operand[1]->kind, EXPR_BYTE);
  releasescan();

  // A number-valued function where a text is expected is shown as text.
  n = check("SIN(1)", EXPR_TEXT);
  ASSERT_EQ(msgcode(), "      ");
  // The conversion is a new node above the function, so the root is now the conversion and SIN is
  // its operand.
  EXPECT_EQ(n->kind, OP_TEXTVAL1);
  EXPECT_EQ(n->operand[0]->kind, FUNC_SIN);
  releasescan();

  // Texts joined by blanks; a number variable among them becomes text.
  n = check("'a' B$ C", EXPR_TEXT);
  ASSERT_EQ(msgcode(), "      ");
  // Joins nest to the left like the separators they replace. The result is TCONCAT(TCONCAT('a',
  // B$), TEXTVAL1(C)), which is why C is under operand 1 and B$ two levels down on the left.
  EXPECT_EQ(n->kind, OP_TCONCAT);
  EXPECT_EQ(n->operand[1]->kind, OP_TEXTVAL1);
  EXPECT_EQ(n->operand[1]->operand[0]->kind, EXPR_REALVAR);
  EXPECT_EQ(n->operand[0]->operand[1]->kind, EXPR_TEXTVAR);
  releasescan();

  // A computed text name in brackets is a number packed into a text.
  n = check("[N]", EXPR_TEXT);
  ASSERT_EQ(msgcode(), "      ");
  // The two steps nest: N is first shown as text, then packed, giving PACK(TEXTVAL1(N)).
  EXPECT_EQ(n->kind, FUNC_PACK);
  EXPECT_EQ(n->operand[0]->kind, OP_TEXTVAL1);
  releasescan();

  // An item reference function given a text names the item by text.
  n = check("LENgth(N$)", EXPR_NUM);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(n->operand[0]->kind, OP_TEXTIREF);
  EXPECT_EQ(n->operand[0]->operand[0]->kind, EXPR_TEXTVAR);
}

TEST_F(ExprTypeTest, OptionWordsBecomeSmallIntegers) {
  const struct {
    const char* text;
    // The value expected in the third operand after all option words are folded into it. EXT alone
    // gives 2, LASt with EXTend gives 3, and no option gives 0.
    int third;
  } cases[] = {
      {"INTERsect(P1, P2, LEFt, 3)", 4},
      {"INTERsect(P1, P2, LASt, EXTend)", 3},
      {"INTERsect(P1, P2, EXT)", 2},
      {"INTERsect(P1, P2, 7)", 12},
      {"INTERsect(P1, P2)", 0},
  };
  for (const auto& c : cases) {
    zexprnode* n = check(c.text, EXPR_COORD);
    ASSERT_EQ(msgcode(), "      ") << c.text;
    // The count is 3 however many options were written, from none to two, so whoever reads the
    // node finds the option value in a fixed place.
    EXPECT_EQ(n->count, 3) << c.text;
    ASSERT_NE(n->operand[2], nullptr);
    EXPECT_EQ(n->operand[2]->kind, EXPR_BYTE);
    EXPECT_FLOAT_EQ(n->operand[2]->value.number, static_cast<float>(c.third)) << c.text;
    // In "LEFt, 3" the second option had its own operand. It must be gone after folding, or it
    // would look like a further argument.
    EXPECT_EQ(n->operand[3], nullptr);
    releasescan();
  }
  check("INTERsect(P1, P2, SIDEWAYS)", EXPR_COORD);
  EXPECT_EQ(msgcode(), "UIKNAM");
  releasescan();
  check("INTERsect(P1)", EXPR_COORD);
  EXPECT_EQ(msgcode(), "UIDAGN");
  releasescan();

  zexprnode* n = check("LTNAME(3)", EXPR_TEXT);
  ASSERT_EQ(msgcode(), "      ");
  // An argument left out is added with its default. LTNAME(3) gets a second operand of 2, and
  // DIVPlot(1, 2) below gets a third of 0.
  EXPECT_EQ(n->count, 2);
  EXPECT_FLOAT_EQ(n->operand[1]->value.number, 2.0f);
  releasescan();

  n = check("DIVPlot(1, 2)", EXPR_TEXT);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(n->count, 3);
  EXPECT_FLOAT_EQ(n->operand[2]->value.number, 0.0f);
}

TEST_F(ExprTypeTest, ProcessVariablesAndLocalNames) {
  zexprnode* n = check("#X", EXPR_NUM);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(n->kind, EXPR_PROCVAR);
  EXPECT_EQ(n->value.word, 1);
  releasescan();

  n = check("#SCA", EXPR_NUM);
  // An abbreviation is enough to find the variable, and value.word is its number.
  EXPECT_EQ(n->value.word, 9);  // SCAle
  releasescan();

  n = check("#QA+#QA+#QB", EXPR_NUM);
  ASSERT_EQ(msgcode(), "      ");
  // #QA occurs twice but takes one place in the table, so three uses leave two names.
  EXPECT_EQ(gwork->localnamecount, 2);
  releasescan();

  n = check("#Section$", EXPR_TEXT);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(n->kind, EXPR_TEXTPROCVAR);
  EXPECT_EQ(n->value.word, 1);
  releasescan();

  // The lookup works on columns of the command text, both ends included and the "$" counted: #RED$
  // is 1 to 5, #DCA10.5$ is 7 to 15. It writes up to three bytes, so the array must have room for
  // them.
  uint8_t bytes[3] = {};
  setcmdtext("#RED$ #DCA10.5$ #DCA0.0$ #DCA200.1$");
  clearmsg();
  EXPECT_EQ(lookuptextprocvar(1, 5, bytes), 0);
  EXPECT_EQ(bytes[0], 137);
  EXPECT_EQ(lookuptextprocvar(7, 15, bytes), 0);
  EXPECT_EQ(bytes[0], 148);
  // 10 and 5 are stored eight higher, as 18 and 13. The zeros of the next name come out as 9 each.
  EXPECT_EQ(bytes[1], 18);
  EXPECT_EQ(bytes[2], 13);
  EXPECT_EQ(lookuptextprocvar(17, 24, bytes), 0);
  EXPECT_EQ(bytes[1], 9);
  EXPECT_EQ(bytes[2], 9);
  lookuptextprocvar(26, 35, bytes);
  EXPECT_EQ(msgcode(), "UIDVAL");
  clearmsg();

  // "$" after a numeric name where a number is expected.
  check("#X$", EXPR_NUM);
  EXPECT_EQ(msgcode(), "UIVTYP");
  releasescan();

  // The table holds ten local names; the eleventh is refused, not written past.
  clearlocalnames();
  check("#QA+#QB+#QC+#QD+#QE+#QF+#QG+#QH+#QI+#QJ", EXPR_NUM);
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(gwork->localnamecount, kLocalNames);
  releasescan();
  check("#QK", EXPR_NUM);
  EXPECT_EQ(msgcode(), "UILNAM");
  EXPECT_EQ(gwork->localnamecount, kLocalNames);
}

TEST_F(ExprTypeTest, SectionNamesAndPaths) {
  // The same "A:B" is refused as a section name and accepted as a path. The columns point at the
  // offending character: 3 in "A::B" is the second colon, and 11 in the long name is the first
  // letter past the limit of ten.
  const struct {
    const char* text;
    int expected;
    const char* code;
    int column;
  } cases[] = {
      {"ABC", EXPR_SEC, "      ", 0},
      {":A", EXPR_SEC, "UISCOM", 1},
      {"A:B", EXPR_SEC, "UIDINV", 0},
      {"A:B", EXPR_PATH, "      ", 0},
      {"^^A:B2", EXPR_PATH, "      ", 0},
      {"A^B", EXPR_PATH, "UISNAM", 2},
      {"A::B", EXPR_PATH, "UISNAM", 3},
      {"1A", EXPR_SEC, "UISNAM", 1},
      {"ABCDEFGHIJK", EXPR_SEC, "USNLNG", 11},
      {"A[N]", EXPR_SEC, "      ", 0},
  };
  for (const auto& c : cases) {
    check(c.text, c.expected);
    EXPECT_EQ(msgcode(), c.code) << c.text;
    if (c.column > 0) {
      EXPECT_EQ(gwork->errorcolumn, c.column) << c.text;
    }
    releasescan();
  }
  const std::string longname(261, 'F');
  check(longname, EXPR_FILE);
  EXPECT_EQ(msgcode(), "UIFLNG");
}

TEST_F(ExprTypeTest, RecordingInAnalysisMode) {
  gwork->analysismode = 1;
  gwork->exprrefcount = 0;
  gwork->recordliteral = 1;
  check("O3,1.5", EXPR_REF);
  ASSERT_EQ(msgcode(), "      ");
  check(":S:A, 2", EXPR_REF);
  ASSERT_EQ(msgcode(), "      ");
  ASSERT_EQ(gwork->exprrefcount, 2);
  EXPECT_EQ(gwork->exprrefs[0].handle, 3);
  EXPECT_EQ(gwork->exprrefs[0].start, 1);
  EXPECT_EQ(gwork->exprrefs[0].end, 2);
  // Item numbers are noted in hundredths, so 1.5 becomes 150 and the 2 of the second reference
  // 200.
  EXPECT_EQ(gwork->exprrefs[0].value, 150);
  EXPECT_EQ(gwork->exprrefs[1].handle, 0);
  // The extent covers the section name only. The leading colon of ":S:A" is left out, so it starts
  // at column 2.
  EXPECT_EQ(gwork->exprrefs[1].start, 2);
  EXPECT_EQ(gwork->exprrefs[1].value, 200);
  EXPECT_EQ(gwork->recordedliteral, 2);
  // The same reference again is not noted twice.
  check("O3,1.5", EXPR_REF);
  EXPECT_EQ(gwork->exprrefcount, 2);
  releasescan();

  setcmdtext("O12,5");
  // The 6 is one column past "O12,5", and the stored end is the last character, 5.
  recordrefbeforecomma(1, KEY_ENDPT, 6);
  EXPECT_EQ(gwork->refbeforecomma.handle, 12);
  EXPECT_EQ(gwork->refbeforecomma.start, 1);
  EXPECT_EQ(gwork->refbeforecomma.end, 5);
  gwork->analysismode = 0;

  // Capture state 2 notes coordinate extents: two are stored, all counted.
  gwork->capturestate = 2;
  gwork->exprcoordcount = 0;
  check("VECADD(COOrd(1 2), (3 4))", EXPR_COORD);
  ASSERT_EQ(msgcode(), "      ");
  // The count goes on past the two stored places, so code that reads the arrays has to stop at two
  // whatever the count says.
  EXPECT_EQ(gwork->exprcoordcount, 3);
  // "VECADD(" fills columns 1 to 7, so the first coordinate begins at 8 and its ten characters end
  // at 17.
  EXPECT_EQ(gwork->exprcoordstart[0], 8);
  EXPECT_EQ(gwork->exprcoordend[0], 17);
}

// Random texts from the language's characters and words: every one either
// checks or ends in a message code, and walking a checked tree through the
// scan interface stays inside it.
int walk(zexprnode* n, int depth) {
  if (n == nullptr || depth > 200) return 0;
  int16_t code = 0;
  // Static, because a buffer of this size on every level of the recursion would use up the stack.
  // The calls below overwrite it, which does no harm as nothing reads it afterwards.
  static char text[kCmdTextSize + 1];
  zexprnode* args[kExprOperands];
  const int count = iscanexprnode_impl(n, &code, text, args);
  EXPECT_LE(count, kExprOperands);
  int visited = 1;
  for (int i = 0; i < count && i < kExprOperands; ++i) visited += walk(args[i], depth + 1);
  return visited;
}

TEST_F(ExprTypeTest, RandomTextsNeverCrash) {
  // The list includes a lone lead byte and a full double-byte pair. The lone one can swallow the
  // first byte of whatever piece follows it, such as a quote or a bracket.
  static const char* const pieces[] = {
      "(", ")", ",", " ", "  ", "'", "\"", "`", ":", "+", "-", "*", "/", "<", ">", "=", "[", "]",
      "#", "$", ".", "^", "&", "A", "b", "1", "2.5", "300", "OR", "AND", "NOT", "SIN(", "MAX(",
      "INTERsect(", "COOrd(", "LENgth(", "DBGET(", "FILEEXISTs(", "TCASE(", "LEFt", "S:A",
      "#DCA3.4$", "#X", "A$", "\x81", "\xB0\xA1", "12`08", "DIVPlot(", "LIBRARY("};
  const int types[] = {EXPR_NUM, EXPR_BYTE, EXPR_INT, EXPR_CENT, EXPR_COORD, EXPR_LOGIC, EXPR_TEXT,
                       EXPR_REF, EXPR_NAME, EXPR_FILE, EXPR_SEC, EXPR_PATH, EXPR_CONL};
  // The fixed seed gives the same 4000 texts on every run, so a failure can be repeated.
  std::mt19937 rng(12345);
  int passed = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    const int expected = types[rng() % (sizeof types / sizeof types[0])];
    // Names such as #A from earlier rounds would otherwise fill the ten places, and later texts
    // would fail for that reason alone.
    clearlocalnames();
    zexprnode* root = nullptr;
    if (ibeginscanexpr_impl(text.c_str(), expected, &root) == 1) {
      ++passed;
      EXPECT_GE(walk(root, 0), 1);
      iendscanexpr_impl();
    } else {
      EXPECT_EQ(root, nullptr);
    }
    EXPECT_EQ(gwork->exprscan, nullptr);
    clearmsg();
  }
  // Guards against a test that proves nothing because every text was refused.
  EXPECT_GT(passed, 0);
}

TEST_F(ExprTypeTest, DeepNestingAtTheBufferLimit) {
  // Brackets around brackets cost nothing; a tree nested too deep is refused
  // with a message instead of running out of stack.
  const std::string brackets = std::string(2040, '(') + "1" + std::string(2040, ')');
  zexprnode* root = nullptr;
  ASSERT_EQ(ibeginscanexpr_impl(brackets.c_str(), EXPR_NUM, &root), 1);
  // The 2040 pairs of brackets leave no nodes behind, so only the number is visited.
  EXPECT_EQ(walk(root, 0), 1);
  iendscanexpr_impl();

  // Each minus is a node of its own, so this tree is 4090 levels deep and is refused, while the
  // 300 levels below still pass.
  const std::string minus = std::string(4090, '-') + "1";
  check(minus, EXPR_NUM);
  EXPECT_EQ(msgcode(), "EXPLNG");
  releasescan();
  clearmsg();
  check(std::string(300, '-') + "1", EXPR_NUM);
  EXPECT_EQ(msgcode(), "      ");
}

}  // namespace
