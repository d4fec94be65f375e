// Expressions evaluated for the front end's fields, parameter name lists,
// the program version of a design and its recorded geometry macros.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "iface/docvars.h"
#include "iface/evaluation.h"
#include "iface/expressions.h"
#include "iface/frame.h"
#include "iface/geometry.h"
#include "iface/run.h"
#include "korvid/context.h"

namespace {

// Gives each test a loaded document and a view with no pair current and a blank message code. The
// current pair and the code outlive a single call, so the tests check after an evaluation which
// pair is current and whether the code was taken away.
class IfaceEvaluation : public ::testing::Test {
 protected:
  void SetUp() override {
    initdoc(&doc);
    doc.loaded = 1;
    iinitview_impl(&view);
    setdefaultdocview(nullptr, nullptr);
    isetcurrdocview(nullptr, nullptr);
    clearmsg();
  }
  void TearDown() override {
    // The pair is dropped before its view and document are freed, so nothing current points at
    // freed memory when the next test starts.
    isetcurrdocview(nullptr, nullptr);
    freeview(&view);
    freedoc(&doc);
    clearmsg();
  }
  zdoc_tag doc{};
  zview_tag view{};
};

TEST_F(IfaceEvaluation, ValuesAndFailuresOfTypedExpressions) {
  // Starts non-empty, so that the empty result proves the call wrote to it.
  char text[4097] = "x";
  EXPECT_EQ(ievaltext(&doc, &view, "", text), 1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(getcurdoc(), nullptr);

  float v = 0;
  EXPECT_EQ(ievalreal(&doc, &view, "2*3+1", &v), 1);
  EXPECT_EQ(v, 7.0f);
  EXPECT_EQ(getcurdoc(), &doc);  // left current
  EXPECT_EQ(ievalreal(&doc, &view, "1/0", &v), 0);
  EXPECT_EQ(std::string(igetlasterror(), 6), "UIDIVZ");
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getcurdoc(), nullptr);
  const std::string message = igeterrormsg("UIDIVZ");
  // The message ends with the expression that failed, set in parentheses; that tail is 8
  // characters long here.
  EXPECT_EQ(message.substr(message.size() - 8), " ( 1/0 )");

  // A text expression leaves no pair current either way; its failure
  // reaches the front end like a number's.
  isetcurrdocview(&doc, &view);
  // A negative word number counts from the end, so -1 picks the last word.
  EXPECT_EQ(ievaltext(&doc, &view, "WORD('A BC',-1)", text), 1);
  EXPECT_STREQ(text, "BC");
  EXPECT_EQ(getcurdoc(), nullptr);
  isetcurrdocview(&doc, &view);
  EXPECT_EQ(ievaltext(&doc, &view, "NOSUCH$", text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_NE(igetlasterror()[0], ' ');
  EXPECT_TRUE(msgok()) << "the code moved to the front end's buffer";
  EXPECT_EQ(getcurdoc(), nullptr);
  const std::string textmessage = igeterrormsg(igetlasterror());
  EXPECT_EQ(textmessage.substr(textmessage.size() - 12), " ( NOSUCH$ )");

  // With step 5, kind 2 takes 7 up to 10 and kind 3 down to 5, while kind 1 leaves it alone. An
  // empty step also means no rounding.
  struct Case {
    int kind;
    const char* step;
    float value;
  } cases[] = {{2, "5", 10.0f}, {3, "5", 5.0f}, {1, "5", 7.0f}, {2, "", 7.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(ievalrealwithrounding(&doc, &view, "7", c.kind, c.step, &v), 1) << c.kind;
    EXPECT_EQ(v, c.value) << c.kind << " " << c.step;
  }
  uint8_t b = 9;
  EXPECT_EQ(ievalbool(&doc, &view, "2>1", &b), 1);
  EXPECT_EQ(b, 1);

  char error[512];
  int flag = 0;
  // The return value tells that the evaluation worked; the truth value goes to the flag. A false
  // expression thus returns 1 and sets 0.
  EXPECT_EQ(ievalboolexperr(&doc, &view, "1<0", &flag, error), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ievalrealexperr(&doc, &view, "1/0", &v, error), 0);
  EXPECT_NE(error[0], '\0');
  EXPECT_EQ(ievaltextexperr(&doc, &view, "", text, error), 1);
}

TEST_F(IfaceEvaluation, ParameterListsVersionsAndMacroCommands) {
  // Has as many rows as the longer list read here; the list of 8 fills only the first ones.
  char names[23][kParamNameSize];
  EXPECT_EQ(igetkmvarlist(1, names), 8);
  EXPECT_STREQ(names[7], "CRRV");
  EXPECT_EQ(igetkmvarlist(9, names), 23);
  EXPECT_STREQ(names[14], "TSIZE");
  EXPECT_STREQ(names[22], "CHWXG");

  for (auto [code, version] : {std::pair{10009, 300}, {10010, 325}, {10012, 441}, {10020, 600}, {10030, 603}}) {
    doc.creatingversion = static_cast<int16_t>(code);
    EXPECT_EQ(igetDocQorvelVerNum(&doc), version) << code;
  }

  EXPECT_EQ(icheckvarexists(&doc, "NEWNAME"), 0);
  EXPECT_EQ(icheckvarexists(&doc, "NEWNAME"), 0);  // nothing was left behind
  EXPECT_EQ(igetnumkorvidgeomacroused(&doc), 0);
  EXPECT_EQ(igetrotdieboardflag(&doc), 0);
  ilogkorvidgeomacrouse(&doc, "LINE TO 10,0");
  ilogkorvidgeomacrouse(&doc, "LINE TO 10,0");
  // A command already logged is not counted again.
  EXPECT_EQ(igetnumkorvidgeomacroused(&doc), 1);
  ilogkorvidgeomacrouse(&doc, "ARC TO 5,5");
  EXPECT_EQ(igetnumkorvidgeomacroused(&doc), 2);
  char text[4097];
  // Commands are numbered from 1 in the order they were first logged.
  EXPECT_EQ(igetkorvidgeomacrocmd(&doc, 2, text), 1);
  EXPECT_STREQ(text, "ARC TO 5,5");
  EXPECT_TRUE(msgok());
  // The record, whose name ends in a dot, is defined before its member.
  definevarbyname(&doc, "DPRS.");
  definevarbyname(&doc, "DPRS.RDB");
  // The flag comes out as 1 for 0.6, so the value is not cut down to a whole number.
  EXPECT_EQ(isetirealvar(&doc, "DPRS.RDB", 0.6f), 1);
  EXPECT_EQ(igetrotdieboardflag(&doc), 1);
}

TEST_F(IfaceEvaluation, CommandTextsRunWithThePairCurrent) {
  char message[512];
  EXPECT_EQ(iexecommands(&doc, &view, "DEFINE ZQ;SET ZQ = 4", message), 1) << message;
  EXPECT_EQ(getcurdoc(), nullptr);
  float v = 0;
  // The variable stays with the document after the commands have run, so naming the document again
  // is enough to read it: 4 * 2 = 8.
  EXPECT_EQ(ievalreal(&doc, &view, "ZQ*2", &v), 1);
  EXPECT_EQ(v, 8.0f);
  EXPECT_EQ(iexecommands(&doc, &view, "SET ZQ = 1/0", message), 0);
  EXPECT_NE(message[0], '\0');
}

TEST_F(IfaceEvaluation, TheValuesOfTheVarRecord) {
  // Starts at -1, so that 0 must have been written by the call.
  int count = -1;
  char text[4 * kVarValueSize + 1];
  igetallvars(&doc, &view, &count, text);
  EXPECT_EQ(count, 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(getcurdoc(), &doc);  // no record: the document stays current
  char message[512];
  // Three values are defined but NVAR says 2, so V3$ must not show up in the result.
  ASSERT_EQ(iexecommands(&doc, &view,
                         "DEFINE VAR.;DEFINE VAR.NVAR;SET VAR.NVAR = 2;DEFINE VAR.V1$;SET VAR.V1$ = 'AB';"
                         "DEFINE VAR.V2$;SET VAR.V2$ = 'CD';DEFINE VAR.V3$;SET VAR.V3$ = 'EF'",
                         message),
            1)
      << message;
  igetallvars(&doc, &view, &count, text);
  EXPECT_EQ(count, 2);
  // The values follow one another with no separator or padding between them.
  EXPECT_STREQ(text, "ABCD");
  // Unlike the call without a record, this one leaves no document current.
  EXPECT_EQ(getcurdoc(), nullptr);
}

}  // namespace
