/*
 * Checks how command text becomes an expression tree and how that tree is read back through the
 * scan interface. The text is placed in gwork, and parseexpr builds nodes that hold columns into
 * it instead of copies, so a tree is only meaningful while that text and its nodes stand. Nodes
 * hang on the chain at gwork->exprscan until releasescan or iendscanexpr_impl gives them back,
 * which is why each parse is followed by a release. Most tests compare a printed form of the tree,
 * a message code or a column.
 */
#include "core/lang/exprparse.h"

#include <gtest/gtest.h>

#include <string>

#include "core/lang/vocab.h"
#include "langtestutil.h"

namespace {

// Table words have a fixed width and are padded with blanks, so the length is passed in instead of
// looking for a terminator. Upper case keeps the expected trees independent of the letter case in
// the table.
std::string trimmed(const char* word) {
  std::string s(word, kVocabWordLen);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The tree as text: operators by name, leaves by their characters.
std::string show(const zexprnode* n) {
  if (n == nullptr) return "_";
  std::string head;
  switch (n->kind) {
    case EXPR_BRACKET: head = ""; break;
    case EXPR_SEPARATOR: head = "SEP"; break;
    case OP_OR: head = "OR"; break;
    case OP_AND: head = "AND"; break;
    case OP_NOT: head = "NOT"; break;
    case OP_EQ: head = "EQ"; break;
    case OP_NE: head = "NE"; break;
    case OP_LT: head = "LT"; break;
    case OP_LE: head = "LE"; break;
    case OP_GT: head = "GT"; break;
    case OP_GE: head = "GE"; break;
    case OP_TEXTVAL: head = "FMT"; break;
    case OP_ADD: head = "ADD"; break;
    case OP_SUB: head = "SUB"; break;
    case OP_MULT: head = "MUL"; break;
    case OP_DIV: head = "DIV"; break;
    case OP_UADD: head = "UADD"; break;
    case OP_USUB: head = "USUB"; break;
    case EXPR_NAME:
    case EXPR_TEXT:
      // Columns are 1-based and inclusive. In "a-b" the leaf b has start 3 and end 3, which gives
      // offset 2 and length 1.
      return std::string(gwork->cmdtext + n->start - 1, static_cast<size_t>(n->end - n->start + 1));
    default:
      // The range test comes before the lookup so that a kind outside the table never indexes it.
      // Such a kind prints as K and its number.
      if (n->kind >= 0 && n->kind < kBuiltinFunctionCount) head = trimmed(functionnames[n->kind].word);
      else head = "K" + std::to_string(n->kind);
  }
  std::string s = head + "(";
  // Printing stops at the first null operand, so operands must be filled from the front.
  for (int i = 0; i < kExprOperands && n->operand[i] != nullptr; ++i) {
    if (i > 0) s += ",";
    s += show(n->operand[i]);
  }
  // An operator that claims two operands but holds only one gets a visible gap. An ADD with only a
  // prints as ADD(a,_), so it cannot pass for a valid one-operand node. Brackets and separators
  // are exempt.
  if (n->kind > EXPR_SEPARATOR && n->count == 2 && n->operand[1] == nullptr) s += ",_";
  return s + ")";
}

// The scan chain and the message are global, so both are cleared before and after each test.
class ExprParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    releasescan();
  }
  void TearDown() override {
    releasescan();
    clearmsg();
  }
  // Parses the whole text, columns 1 to its length. The root alone does not tell success, so
  // callers look at msgcode() too. The tree lasts until the next releasescan.
  zexprnode* parse(const std::string& text) {
    setcmdtext(text);
    clearmsg();
    zexprnode* root = nullptr;
    parseexpr(1, static_cast<int>(text.size()), &root);
    return root;
  }
};

TEST_F(ExprParseTest, PrecedenceAndGrouping) {
  // The outermost pair in each tree is the root bracket, so "(2 * 3)" shows two pairs. A blank
  // before a sign changes the meaning by place: "a -b" at the top level is two values, a and minus
  // b, while "(a -b)" is one subtraction.
  const struct {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a OR b AND c", "(OR(a,AND(b,c)))"},
      {"NOT a AND b", "(AND(NOT(a),b))"},
      {"a = 1 AND b = 2", "(AND(EQ(a,1),EQ(b,2)))"},
      {"a AND b OR c AND d", "(OR(AND(a,b),AND(c,d)))"},
      {"NOT a = b", "(NOT(EQ(a,b)))"},
      {"2*-3", "(MUL(2,USUB(3)))"},
      {"(2 * 3)", "((MUL(2,3)))"},
      {"1+2*3", "(ADD(1,MUL(2,3)))"},
      {"a-b-c", "(SUB(SUB(a,b),c))"},
      {"-a*b", "(MUL(USUB(a),b))"},
      {"a<=b", "(LE(a,b))"},
      {"a<>b", "(NE(a,b))"},
      {"(a b)", "((SEP(a,b)))"},
      {"(a -b)", "((SUB(a,b)))"},
      {"a -b", "(SEP(a,USUB(b)))"},
      {"a,b c", "(SEP(SEP(a,b),c))"},
      {"SIN(1)", "(SIN(1))"},
      {"MAX(1,2,3)", "(MAXIMUM(SEP(SEP(1,2),3)))"},
      {"A:8.2", "(FMT(A,8.2))"},
      {"x/2", "(DIV(x,2))"},
      {"'it''s' `q`", "(SEP('it''s',`q`))"},
      {"  a  ", "(a)"},
  };
  for (const auto& c : cases) {
    zexprnode* root = parse(c.text);
    EXPECT_EQ(msgcode(), "      ") << c.text;
    ASSERT_NE(root, nullptr) << c.text;
    EXPECT_EQ(root->kind, EXPR_BRACKET);
    EXPECT_EQ(show(root), c.tree) << c.text;
    releasescan();
  }
}

TEST_F(ExprParseTest, FailuresAndTheirPositions) {
  // At the top level a blank ends a value, so in "2 * 3" the "*" at column 3 has nothing to its
  // left and is refused, although "(2 * 3)" parses. For the unknown function the column is the
  // last letter of its name, 8 in NOSUCHFN.
  const struct {
    const char* text;
    const char* code;
    int column;  // 0: not checked
  } cases[] = {
      {"2 * 3", "UIDINV", 3},
      {"f()", "UIDINV", 3},
      {"f(a", "UIDCLO", 0},
      {"a)", "UIDOPN", 2},
      {"a+", "UIDMIS", 0},
      {"-", "UIDMIS", 0},
      {"   ", "UIDMIS", 1},
      {"a AND", "UIDMIS", 0},
      {"'abc", "UIQMIS", 4},
      {"x + 'ab", "UIDINV", 0},
      {"(x)(y)", "UIDINV", 4},
      {"NOSUCHFN(1)", "UIDFUN", 8},
  };
  for (const auto& c : cases) {
    parse(c.text);
    EXPECT_EQ(msgcode(), c.code) << c.text;
    if (c.column > 0) {
      EXPECT_EQ(gwork->errorcolumn, c.column) << c.text;
    }
    releasescan();
  }
}

TEST_F(ExprParseTest, QuotesAndBackquotes) {
  zexprnode* root = parse("'it''s'");
  ASSERT_EQ(msgcode(), "      ");
  const zexprnode* t = root->operand[0];
  EXPECT_EQ(t->kind, EXPR_TEXT);
  // value.word records the quote used, 0 for an apostrophe and 1 for a backquote. The node spans
  // both quotes, and the doubled apostrophe still counts as two columns, which makes the end 7.
  EXPECT_EQ(t->value.word, 0);
  EXPECT_EQ(t->end, 7);
  releasescan();

  root = parse("`ab`");
  EXPECT_EQ(root->operand[0]->kind, EXPR_TEXT);
  EXPECT_EQ(root->operand[0]->value.word, 1);
  releasescan();

  // After a digit the backquote belongs to the number (sixteenths).
  root = parse("1`08");
  // Numbers are still plain name leaves at this stage. The type check turns them into literal
  // kinds later.
  EXPECT_EQ(root->operand[0]->kind, EXPR_NAME);
  EXPECT_EQ(root->operand[0]->end, 4);
  releasescan();

  // A double-byte character whose second byte is a backquote stays inside.
  root = parse(std::string("`\x81``"));
  EXPECT_EQ(msgcode(), "      ");
  // The four bytes are the opening quote, the lead byte, its second byte and the closing quote.
  // Taking the third byte for the closing quote would end the text at 3.
  EXPECT_EQ(root->operand[0]->end, 4);
}

TEST_F(ExprParseTest, NodesAreRecycled) {
  parse("a+b*c");
  // The head of the chain is the node handed out last. After a release that same address can come
  // back as a new node, so no pointer into a tree may be kept past it.
  zexprnode* newest = gwork->exprscan;
  ASSERT_NE(newest, nullptr);
  releasescan();
  EXPECT_EQ(gwork->exprscan, nullptr);
  zexprnode* again = nullptr;
  newexprnode(&again);
  EXPECT_EQ(again, newest);  // the released chain is reused first
  EXPECT_EQ(gwork->exprscan, again);
}

TEST_F(ExprParseTest, ScanInterface) {
  zexprnode* root = nullptr;
  ASSERT_EQ(ibeginscanexpr_impl("3.14159", EXPR_NUM, &root), 1);
  int16_t code = 0;
  char text[kCmdTextSize + 1];
  zexprnode* args[kExprOperands];
  // The return value is the number of arguments, so a leaf gives 0.
  EXPECT_EQ(iscanexprnode_impl(root, &code, text, args), 0);
  EXPECT_EQ(code, 20002);
  EXPECT_STREQ(text, "3.14159");
  iendscanexpr_impl();
  EXPECT_EQ(gwork->exprscan, nullptr);

  // A function: its opcode, its text with the brackets, its arguments.
  ASSERT_EQ(ibeginscanexpr_impl("SIN(A)+1", EXPR_NUM, &root), 1);
  EXPECT_EQ(iscanexprnode_impl(root, &code, text, args), 2);
  EXPECT_EQ(code, functionnames[OP_ADD].icode);
  // The arguments are nodes of the same tree, and a caller goes deeper by passing them back in.
  // They must not be used after iendscanexpr_impl.
  zexprnode* sin = args[0];
  ASSERT_NE(sin, nullptr);
  EXPECT_EQ(iscanexprnode_impl(sin, &code, text, args), 1);
  EXPECT_EQ(code, functionnames[FUNC_SIN].icode);
  EXPECT_STREQ(text, "SIN(A)");
  ASSERT_NE(args[0], nullptr);
  EXPECT_EQ(iscanexprnode_impl(args[0], &code, text, args), 0);
  EXPECT_EQ(code, 20003);
  EXPECT_STREQ(text, "A");
  iendscanexpr_impl();

  // value ":" format is shown as NUMTEXT(value, letter, decimals, point),
  // the format read as the code writer reads it.
  struct {
    // The letter is 0 when none is given, 1 for "/", 2 for "//" and 3 for a backquote. The point
    // is 1 only where the format ends in ".".
    const char* text;
    float letter, decimals, point;
  } formats[] = {
      {"A:2.", 0, 2, 1},   // "." counts as D
      {"A:3", 0, 3, 0},    // a lone number: the decimals
      {"A:5//", 2, 5, 0},
      {"A:4`", 3, 4, 0},
      {"A:8:2/", 1, 2, 0},
      {"A:8:/", 1, 3, 0},  // ":" before the letter: 8 is the width
  };
  for (const auto& f : formats) {
    ASSERT_EQ(ibeginscanexpr_impl(f.text, EXPR_TEXT, &root), 1) << f.text;
    EXPECT_EQ(iscanexprnode_impl(root, &code, text, args), 4) << f.text;
    EXPECT_EQ(code, 349);
    EXPECT_FLOAT_EQ(args[1]->value.number, f.letter) << f.text;
    EXPECT_FLOAT_EQ(args[2]->value.number, f.decimals) << f.text;
    EXPECT_FLOAT_EQ(args[3]->value.number, f.point) << f.text;
    EXPECT_EQ(msgcode(), "      ");
    iendscanexpr_impl();
  }

  // Failure leaves no message and no nodes.
  EXPECT_EQ(ibeginscanexpr_impl("SIN(1, 2)", EXPR_NUM, &root), 0);
  // SIN(1, 2) parses and fails only on its argument count, so nodes already exist when the call
  // has to clean up.
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(gwork->exprscan, nullptr);
}

TEST_F(ExprParseTest, ScanOfTooLongTextIsRefused) {
  const std::string longtext(5000, 'A');
  zexprnode* root = nullptr;
  EXPECT_EQ(ibeginscanexpr_impl(longtext.c_str(), EXPR_NUM, &root), 0);
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(gwork->exprscan, nullptr);
}

TEST_F(ExprParseTest, ArgumentListsLongerThanFiveReportTheirFirstFive) {
  zexprnode* root = nullptr;
  ASSERT_EQ(ibeginscanexpr_impl("MAX(1,2,3,4,5,6,7)", EXPR_NUM, &root), 1);
  int16_t code = 0;
  char text[kCmdTextSize + 1];
  zexprnode* args[kExprOperands];
  // The parser nests a list to the left, as SEP(SEP(1,2),3), and the scan flattens it into args.
  // The array has kExprOperands places, so the count stops there too.
  EXPECT_EQ(iscanexprnode_impl(root, &code, text, args), kExprOperands);
  for (int i = 0; i < kExprOperands; ++i) {
    ASSERT_NE(args[i], nullptr);
    // "MAX(" fills columns 1 to 4 and each digit is followed by a comma, so the arguments start at
    // 5, 7, 9, 11 and 13.
    EXPECT_EQ(args[i]->start, 5 + 2 * i);
  }
  iendscanexpr_impl();
}

TEST_F(ExprParseTest, ExtentTakesInBalancingBrackets) {
  zexprnode* root = parse("((a+b))*2");
  ASSERT_EQ(msgcode(), "      ");
  // The inner sum spans a+b; its extent is widened to the brackets around it.
  const zexprnode* mul = root->operand[0];
  // The path goes from the product through the two bracket nodes to the sum.
  const zexprnode* sum = mul->operand[0]->operand[0]->operand[0];
  ASSERT_EQ(sum->kind, OP_ADD);
  int s = sum->start;
  int e = sum->end;
  exprextent(sum, &s, &e);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 5);
  s = 0;
  e = 0;
  exprextent(mul, &s, &e);
  // Columns 3 to 9 hold two closing brackets without partners. Going back to column 1 takes in the
  // two opening ones.
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 9);
}

TEST_F(ExprParseTest, BracketsInTextsAndNamesDoNotWidenTheExtent) {
  // Before, the lone bracket of a text or of a name's bracketed part was
  // balanced by the call's own, and the extent took in "(" or ")".
  const struct {
    const char* text;
    int start, end;  // of the leaf
  } cases[] = {{"STRING(\")\",\"a\")", 8, 10}, {"STRING('(','a')", 8, 10}, {"STRING(`)`,\"a\")", 8, 10},
               {"MAX(1,\"(\")", 7, 9}, {"MAX(1,[)])", 7, 9}, {"MAX([(]B,1)", 5, 8}, {"MAX(1,[\"])", 7, 9}};
  for (const auto& c : cases) {
    zexprnode* root = parse(c.text);
    ASSERT_EQ(msgcode(), "      ") << c.text;
    const zexprnode* leaf = nullptr;
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse. The
    // search ends at the first text or name leaf that starts at the wanted column.
    auto find = [&](auto&& self, const zexprnode* n) -> void {
      if (n == nullptr || leaf != nullptr) return;
      if ((n->kind == EXPR_TEXT || n->kind == EXPR_NAME) && n->start == c.start) leaf = n;
      for (const zexprnode* op : n->operand) self(self, op);
    };
    find(find, root);
    ASSERT_NE(leaf, nullptr) << c.text;
    int s = leaf->start;
    int e = leaf->end;
    exprextent(leaf, &s, &e);
    EXPECT_EQ(s, c.start) << c.text;
    EXPECT_EQ(e, c.end) << c.text;
  }
}

}  // namespace

// The table-expression builders key on these public node codes.
TEST_F(ExprParseTest, PublicCodesOfTableFunctionsAndComparisons) {
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"MODIFY(A,B,1,2)", 327},
      {"RUNSPEED(A,1,2)", 328},
      {"TABLE(A,0,10,20,100,200)", 329},
      {"TABLE2(A,B,0,2,2,0,10,0,10,0,10,10,20)", 330},
      {"STEP(A,5,10,6,20,7)", 443},
      {"STEPUP(A,5,10,6)", 339},
      {"A<B", 22},
      {"A<=B", 23},
      {"A>B", 24},
      {"A>=B", 25},
  };
  for (const auto& c : cases) {
    zexprnode* root = nullptr;
    // A case that fails is noted and skipped so that the rest still run. There is nothing to
    // release, because a failed begin leaves no nodes.
    if (ibeginscanexpr_impl(c.text, EXPR_NUM, &root) != 1) {
      ADD_FAILURE() << c.text;
      continue;
    }
    int16_t code = 0;
    char text[kCmdTextSize + 1];
    zexprnode* args[kExprOperands];
    iscanexprnode_impl(root, &code, text, args);
    EXPECT_EQ(code, c.code) << c.text;
    iendscanexpr_impl();
  }
}
