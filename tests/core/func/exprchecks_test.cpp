// Checks of expression texts for the front end and the evaluation entry
// points that run inside a statement without disturbing it.
#include "core/func/exprchecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/compileentry.h"
#include "core/lang/icode.h"
#include "core/lang/msgfile.h"
#include "exprfixture.h"
#include "korvid/context.h"

namespace {

class ExprChecksTest : public ExprDocTest {};

TEST_F(ExprChecksTest, FaultsOfFormAndFaultsOfValue) {
  char message[kMsgTextSize + 1];
  // Dividing by zero is a fault of the value, not of the form.
  EXPECT_EQ(icheckrealexp_impl("1/0", message), 1);
  EXPECT_STREQ(message, "");
  EXPECT_EQ(icheckrealexp_impl("ZZQ+1", message), 1) << message;
  EXPECT_EQ(icheckrealexp_impl("2*(3+4)", message), 1);
  EXPECT_EQ(icheckrealexp_impl("(1+2", message), 0);
  EXPECT_FALSE(std::string(message).empty());
  EXPECT_TRUE(msgok());
  EXPECT_EQ(icheckrealexp_impl("'A'", message), 0);
  EXPECT_EQ(ichecktextexp_impl("ZZQ$", message), 1);
  EXPECT_EQ(ichecktextexp_impl("'A' 'B'", message), 1);
  EXPECT_EQ(ichecktextexp_impl("WORD('A',", message), 0);
  EXPECT_TRUE(msgok());
  // Without a document the text is only parsed.
  setcurdoc(nullptr);
  EXPECT_EQ(icheckrealexp_impl("HASH('A',0)", message), 1);
  EXPECT_EQ(icheckrealexp_impl("(1+2", message), 0);
  setcurdoc(&doc_);
}

TEST_F(ExprChecksTest, EvaluationInsideAStatement) {
  // A statement's values and its command text stay as they were.
  pushcmdvalue(42);
  const std::string statement = "SET X = 1";
  std::memcpy(gwork->cmdtext, statement.data(), statement.size());
  gwork->cmdtextlen = static_cast<int16_t>(statement.size());
  float v = 0;
  EXPECT_TRUE(evalrealsubtext("xx2*3+1yy", 3, 7, &v));
  EXPECT_FLOAT_EQ(v, 7);
  EXPECT_FALSE(evalrealsubtext("1+", 1, 2, &v));
  EXPECT_FALSE(msgok());
  clearmsg();
  zcoord_tag p{};
  EXPECT_EQ(evalpointtext("(1,2)", &p), 1);
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 2);
  EXPECT_FLOAT_EQ(evalrealkeepcode(&doc_, "5*5"), 25);
  EXPECT_FLOAT_EQ(evalrealkeepcode(&doc_, "5/0"), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(std::string(gwork->cmdtext, static_cast<size_t>(gwork->cmdtextlen)), statement);
  // Points of a view-less caller: inches when there is no document.
  setcurdoc(nullptr);
  EXPECT_EQ(evalpointtext("(1,2)", &p), 1);
  EXPECT_FLOAT_EQ(p.x, 25.4f);
  setcurdoc(&doc_);
  clearcmdstate();
}

TEST_F(ExprChecksTest, CompiledTextExpressions) {
  char out[4097];
  EXPECT_EQ(ievaltext_impl(nullptr, 0, out), 0);
  EXPECT_STREQ(out, "");
  uint8_t code[kExprCodeSize];
  int length = 0;
  compileexprtext("WORD('A BC',2)", 14, code, &length, kKindText);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(ievaltext_impl(code, length, out), 2);
  EXPECT_STREQ(out, "BC");
}

}  // namespace
