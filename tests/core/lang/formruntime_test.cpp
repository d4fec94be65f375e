// A shown menu form answered: typed answers stored and checked, the fields
// written, the seed, the actions started as levels of their own and what
// the form does when one returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/controllevels.h"
#include "core/lang/formgrid.h"
#include "core/lang/formruntime.h"
#include "core/lang/varstore.h"
#include "tests/core/lang/formfixture.h"

namespace {

class FormRuntime : public FormFileTest {
 protected:
  std::string text(const char* name) {
    char buffer[64] = {};
    gettextvarbyname(doc_, name, buffer, 63);
    clearmsg();
    return buffer;
  }
  // Makes item i the form's current item and stores the answer.
  void answer(int i, const std::string& a) {
    form()->curitem = static_cast<int16_t>(i);
    int failed = 0;
    storeanswertext(a.data(), static_cast<int>(a.size()), &failed);
  }
  std::string message() { return std::string(promptarea.formmessage, 6); }
};

TEST_F(FormRuntime, RangeChecksAllowASlack) {
  ASSERT_EQ(build({"DEFINE L", "MTITLE 'Box'", "MPROMPT 'Length' VARIABLE L:8:3", "CHECK 1..10", "ENDMENU"}), "");
  struct Case {
    const char* typed;
    const char* code;
  } cases[] = {{"10.00005", "      "}, {"10.001", "VLARGE"}, {"0.99995", "      "}, {"0.5", "VSMALL"},
               {"abc", "UIDINV"}};
  for (const Case& c : cases) {
    std::memset(promptarea.formmessage, ' ', 6);
    answer(1, c.typed);
    int invalid = 0;
    if (message() == "      ") checkmenuitem(1, &invalid);
    EXPECT_EQ(message(), c.code) << c.typed;
    EXPECT_EQ(item(1)->valid, c.code[0] == ' ' ? 1 : 0) << c.typed;
    EXPECT_TRUE(msgok());  // a wrong answer is the form's message, not a failure
  }
}

TEST_F(FormRuntime, LogicalChecksAndShortTexts) {
  ASSERT_EQ(build({"DEFINE N T$", "MTITLE 'Box'", "MPROMPT 'Count' VARIABLE N:4", "CHECK N>2",
                   "MPROMPT 'Code' VARIABLE T$:8 LENGTH 3", "ENDMENU"}),
            "");
  int invalid = 0;
  answer(1, "1");
  checkmenuitem(1, &invalid);
  EXPECT_EQ(message(), "VCHECK");
  EXPECT_EQ(form()->curitem, 1);  // the failing item takes the cursor
  std::memset(promptarea.formmessage, ' ', 6);
  answer(2, "ab");
  checkmenuitem(2, &invalid);
  EXPECT_EQ(message(), "VSHORT");
}

TEST_F(FormRuntime, TextAnswersTakeTheCaseOfThePrompt) {
  ASSERT_EQ(build({"DEFINE U$ W$ P$", "MTITLE 'Box'", "MPROMPT 'Up' VARIABLE U$:10 UPPERCASE",
                   "MPROMPT 'Down' VARIABLE W$:10 LOWERCASE", "MPROMPT 'Packed' VARIABLE P$:20", "ENDMENU"}),
            "");
  answer(1, "ab Cd");
  answer(2, "AB Cd");
  answer(3, "  two   words ");
  EXPECT_EQ(text("U$"), "AB CD");
  EXPECT_EQ(text("W$"), "ab cd");
  EXPECT_EQ(text("P$"), "two words");
}

TEST_F(FormRuntime, FieldsShowTheirValues) {
  ASSERT_EQ(build({"DEFINE W Z T$", "SET W=123456", "MTITLE 'Box'", "MPROMPT 'W' VARIABLE W:3",
                   "MPROMPT 'Z' VARIABLE Z:4 BWZ", "MPROMPT 'T' VARIABLE T$:5 OPTIONAL", "MPROMPT 'V' VARIABLE W:8:1",
                   "ENDMENU"}),
            "");
  EXPECT_EQ(cells(2, 2, 3), "***");     // too wide for its field
  EXPECT_EQ(cells(3, 2, 4), "    ");    // zero, blank when zero
  EXPECT_EQ(cells(4, 2, 5), ".....");   // empty and optional
  EXPECT_EQ(cells(5, 2, 8), "123456.0");
  EXPECT_EQ(promptarea.rows[4].attrs[1], kAttrHighlight);
  EXPECT_EQ(promptarea.rows[5].attrs[1], kAttrField);
}

// A field that would run past the console's edge is refused, however wide.
TEST_F(FormRuntime, AFieldPastTheConsoleEdgeIsRefused) {
  ASSERT_EQ(build({"DEFINE T$", "MTITLE 'Box'", "MPROMPT 'T' VARIABLE T$:5", "ENDMENU"}), "");
  char text[kScreenColumns + 2];
  for (int width : {kScreenColumns + 5, kScreenColumns - item(1)->valuecolumn + 2}) {
    item(1)->width = static_cast<int16_t>(width);
    clearmsg();
    showmenuitem(1, 0, 1, text);
    EXPECT_TRUE(msgis("UIDROW")) << width;
  }
  clearmsg();
}

// With the debug option on, a form that resumes without an item under the
// cursor says which item the seed search gave it.
TEST_F(FormRuntime, TheDebugOptionTellsTheSeedOfAResumedForm) {
  ASSERT_EQ(build({"DEFINE L", "MTITLE 'Box'", "MPROMPT 'Length' VARIABLE L:8", "MBUTTON 'Double'", "ACTION",
                   "SET L=L*2", "ENDACTION", "ENDMENU"}),
            "");
  int close = 0, start = 0, resume = 0;
  runanswer(0, 2, 2, &close, &start, &resume);
  ASSERT_EQ(start, 1);
  gwork->debug = 1;
  promptarea.consoleseed = 0;
  form()->curitem = 0;
  form()->seedanswer = kAnswerReset;  // an answer that leaves the form waiting
  gformoutput.clear();
  returnaction();
  gwork->debug = 0;
  EXPECT_NE(gformoutput.find("DORETACTION valid seed = 2"), std::string::npos) << gformoutput;
}

TEST_F(FormRuntime, TheSeedIsTheAcceptButtonElseTheLastItem) {
  ASSERT_EQ(build({"DEFINE A B C", "MTITLE 'Box'", "MPROMPT 'A' VARIABLE A:4", "MPROMPT 'B' VARIABLE B:4",
                   "MPROMPT 'C' VARIABLE C:4", "MBUTTON 'OK'", "ENDMENU"}),
            "");
  int current = 0, seed = 0;
  findseed(&current, &seed);
  EXPECT_EQ(current, 4);  // a button without an answer code: the last item
  EXPECT_EQ(seed, 4);
  item(4)->seed = kAnswerAccept;
  findseed(&current, &seed);
  EXPECT_EQ(current, 4);
  EXPECT_EQ(seed, kAnswerAccept);
  item(4)->enabled = 0;
  findseed(&current, &seed);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(seed, 3);
  EXPECT_EQ(form()->curitem, 3);
}

TEST_F(FormRuntime, AnActionRunsAndTheFormWaitsAgain) {
  ASSERT_EQ(build({"DEFINE L", "MTITLE 'Box'", "MPROMPT 'Length' VARIABLE L:8", "MBUTTON 'Double'", "ACTION",
                   "SET L=L*2", "ENDACTION", "ENDMENU", "DEFINE AFTER"}),
            "");
  EXPECT_EQ(form()->state, kFormClosing);
  answer(1, "21");
  int close = 0, start = 0, resume = 0;
  runanswer(0, 2, 2, &close, &start, &resume);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(resume, 0);
  EXPECT_EQ(gwork->execlevel, 2);  // the action runs as a level of its own
  EXPECT_EQ(promptarea.actioncode, 201);
  EXPECT_EQ(form()->actionitem, 2);
  // The action's end hands the form back; the definition is read again up
  // to its end, the form waiting.
  EXPECT_EQ(runto(), "");
  EXPECT_EQ(gwork->execlevel, 1);
  EXPECT_EQ(real("L"), 42.0f);
  ASSERT_NE(form(), nullptr);
  EXPECT_EQ(form()->state, kFormWaiting);
  EXPECT_EQ(item(2)->done, 1);
  EXPECT_EQ(gcontrol.levels[gcontrol.count].kind, kCtlMenuTitle);
  EXPECT_FALSE(varexists(doc_, "AFTER"));
}

TEST_F(FormRuntime, AnEarlierMandatoryActionRunsFirst) {
  ASSERT_EQ(build({"DEFINE A B", "MTITLE 'Box'", "MPROMPT 'A' VARIABLE A:4 MANDATORY", "ACTION SET A=5",
                   "MBUTTON 'B'", "ACTION SET B=6", "ENDMENU"}),
            "");
  // The user chooses the button.
  form()->curitem = 2;
  form()->seedanswer = 2;
  int close = 0, start = 0, resume = 0;
  runanswer(0, 2, 2, &close, &start, &resume);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(form()->actionitem, 1);
  EXPECT_EQ(promptarea.actioncode, 201);
  EXPECT_EQ(runto(), "");
  EXPECT_EQ(real("A"), 5.0f);
  EXPECT_EQ(real("B"), 0.0f);
  EXPECT_EQ(item(1)->done, 1);
  EXPECT_EQ(form()->state, kFormWaiting);
  // Now the button's own action runs, not for the first time of the form.
  item(2)->done = 1;
  runanswer(0, 2, 2, &close, &start, &resume);
  EXPECT_EQ(form()->actionitem, 2);
  EXPECT_EQ(promptarea.actioncode, 99);
  EXPECT_EQ(runto(), "");
  EXPECT_EQ(real("B"), 6.0f);
}

TEST_F(FormRuntime, ReinitRunsTheInitialActionAgain) {
  ASSERT_EQ(build({"DEFINE N", "MTITLE 'Box'", "MINIT", "SET N=N+1", "ENDINIT", "MBUTTON 'OK'", "ENDMENU"}), "");
  EXPECT_EQ(real("N"), 1.0f);  // the initial statements ran while the form was built
  int close = 0, start = 0, resume = 0;
  runanswer(0, 1, kAnswerReinit, &close, &start, &resume);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(resume, 0);
  EXPECT_EQ(close, 0);
  EXPECT_EQ(form()->returnmode, 1);
  EXPECT_EQ(form()->state, kFormWaiting);
  EXPECT_EQ(gwork->execlevel, 2);
  EXPECT_EQ(runto(), "");
  EXPECT_EQ(real("N"), 2.0f);
}

TEST_F(FormRuntime, CancelAndResetPutTheSavedValuesBack) {
  ASSERT_EQ(build({"DEFINE L", "SET L=3", "MTITLE 'Box'", "MPROMPT 'Length' VARIABLE L:8", "MBUTTON 'OK'",
                   "ENDMENU"}),
            "");
  answer(1, "9");
  int close = 0, start = 0, resume = 0;
  runanswer(0, 0, kAnswerReset, &close, &start, &resume);
  EXPECT_EQ(close, 0);
  EXPECT_EQ(real("L"), 3.0f);
  EXPECT_EQ(form()->returnmode, 1);
  answer(1, "9");
  runanswer(0, 0, kAnswerCancel, &close, &start, &resume);
  EXPECT_EQ(close, 1);
  EXPECT_EQ(form()->state, kFormClosing);
  EXPECT_EQ(real("L"), 3.0f);
  // The form then closes: CANcel is its exit message.
  form()->seedanswer = kAnswerCancel;
  closeform();
  EXPECT_EQ(promptarea.formnumber, 0);
  EXPECT_EQ(message(), "      ");  // handed on only to a command window
}

TEST_F(FormRuntime, AClosingAnswerChecksEveryItem) {
  ASSERT_EQ(build({"DEFINE A", "MTITLE 'Box'", "MPROMPT 'A' VARIABLE A:4", "CHECK A>0", "MBUTTON 'OK'",
                   "ENDMENU"}),
            "");
  int close = 0, start = 0, resume = 0;
  runanswer(0, 0, kAnswerAccept, &close, &start, &resume);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(message(), "VCHECK");
  EXPECT_EQ(form()->curitem, 1);
  std::memset(promptarea.formmessage, ' ', 6);
  answer(1, "2");
  runanswer(0, 0, kAnswerAccept, &close, &start, &resume);
  EXPECT_EQ(close, 1);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(form()->state, kFormClosing);
}

TEST_F(FormRuntime, AnEndThatCannotBeReadClosesTheForm) {
  // The file's own statement fails; the definition it should have ended
  // must not stay open around the statements that follow.
  EXPECT_NE(build({"DEFINE L", "MTITLE 'Box'", "MPROMPT 'L' VARIABLE L:8:3", "ENDMENU ("}), "");
  EXPECT_EQ(promptarea.formnumber, 0);
  EXPECT_EQ(gcontrol.count, gcontrol.controlmark[gwork->execlevel]);
}

}  // namespace
