#include "core/lang/evaluate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "korvid/context.h"
#include "tests/core/lang/langtestutil.h"

namespace {

// A loaded metric document, current for the test.
struct EvaluateTest : ::testing::Test {
  zdoc_tag* doc = nullptr;
  zdoc_tag* saveddoc = nullptr;
  void SetUp() override {
    ensurecore();
    clearmsg();
    clearcmdstate();
    doc = new zdoc_tag;
    initdoc(doc);
    doc->loaded = 1;
    saveddoc = getcurdoc();
    setcurdoc(doc);
  }
  void TearDown() override {
    setcurdoc(saveddoc);
    freedoc(doc);
    delete doc;
    clearcmdstate();
    gwork->cmdtextlen = 0;
    clearmsg();
  }
};

TEST_F(EvaluateTest, AnUndefinedVariableGivesZeroAndAMessageEndingInItsName) {
  char msg[kEvalMsgSize];
  float v = evalrealtext("2*ZZQ", msg);
  EXPECT_EQ(v, 0.0f);
  std::string m = msg;
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m.substr(m.size() - 3), "ZZQ") << m;
  EXPECT_TRUE(msgok());
}

TEST_F(EvaluateTest, ValuesComeBackAndTheStatementBeingAnalysedSurvives) {
  ASSERT_EQ(setrealvarbyname(doc, "WID", 12.5f), 1);
  setcmdtext("ZOOM 1");
  pushcmdvalue(42.0f);
  char msg[kEvalMsgSize];
  EXPECT_EQ(evalrealtext("WID", msg), 12.5f);
  EXPECT_STREQ(msg, "");
  EXPECT_EQ(evalrealtext("7", msg), 7.0f);
  EXPECT_EQ(cmdtext(), "ZOOM 1");
  ASSERT_EQ(gwork->parsedcmd.valuecount, 1);
  EXPECT_EQ(cmdvalue(1), 42.0f);

  char text[kEvalTextSize];
  EXPECT_EQ(evaltexttext("'abc'", text, msg), 0);
  EXPECT_STREQ(text, "abc");
}

TEST_F(EvaluateTest, ATextThatIsNoLogicalExpressionGivesTwo) {
  char msg[kEvalMsgSize];
  EXPECT_EQ(evalbooltext("'abc'", msg), 2);
  EXPECT_STRNE(msg, "");
  EXPECT_EQ(evalbooltext("", msg), 2);
  EXPECT_TRUE(msgok());
}

TEST_F(EvaluateTest, ATextLongerThanTheCommandBufferIsRefused) {
  std::string longtext(5000, '1');
  char msg[kEvalMsgSize];
  char text[kEvalTextSize];
  EXPECT_EQ(evalrealtext(longtext.c_str(), msg), 0.0f);
  EXPECT_STRNE(msg, "");
  EXPECT_EQ(evalbooltext(longtext.c_str(), msg), 2);
  EXPECT_EQ(evaltexttext(longtext.c_str(), text, msg), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(EvaluateTest, InViewAnEmptyTextIsAnEmptyResult) {
  char text[kEvalTextSize] = "x";
  float v = 3.0f;
  EXPECT_EQ(evaltextinview(doc, nullptr, "", text), 1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(evalrealinview(doc, nullptr, "", &v), 1);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(evalrealinview(doc, nullptr, "ZZQ", &v), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getcurdoc(), doc);
}

TEST_F(EvaluateTest, ATextVariableFileIsReadWhenTheFileIsNoWorkspace) {
  std::string path = ::testing::TempDir() + "evaluate_" + std::to_string(getpid()) + "_vars.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("! depth and title\nDEPTH = 125.5\nTITLE$ = 'Carton'\n", f);
  std::fclose(f);
  float v = 0.0f;
  char text[kEvalTextSize];
  EXPECT_EQ(getfilerealvar(path.c_str(), "DEPTH", &v), 1);
  EXPECT_EQ(v, 125.5f);
  EXPECT_EQ(getfiletextvar(path.c_str(), "TITLE$", text), 1);
  EXPECT_STREQ(text, "Carton");
  EXPECT_EQ(getfilerealvar(path.c_str(), "WIDTH", &v), 0);
  EXPECT_EQ(getfilerealvar((path + ".none").c_str(), "DEPTH", &v), 0);
  EXPECT_TRUE(msgok());
  std::remove(path.c_str());
}

}  // namespace
