// EXIt and the procedures answered inside the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commandfixture.h"
#include "core/lang/varstore.h"

namespace {

// These tests change two values in the shared gwork and engine state: the GUI-running flag and the
// pending code. TearDown puts both back before the base class tears down, so that a later test
// does not inherit them.
class ProcedureCommands : public CommandTest {
 protected:
  void TearDown() override {
    isetguirunning_impl(savedgui_);
    std::memset(gwork->pendingcode, ' ', 6);
    CommandTest::TearDown();
  }
  // Read while the fixture is being built, so it holds the value from before the test body runs.
  int savedgui_ = getguirunning();
};

TEST_F(ProcedureCommands, ExitCodesAndTexts) {
  EXPECT_EQ(exec("EXIt"), "ZZEXIT");
  EXPECT_EQ(exec("EXIt UABCDE"), "UABCDE");
  EXPECT_EQ(exec("EXIt uabcde"), "UABCDE");  // unquoted it is compiled as a code
  EXPECT_EQ(exec("EXIt 'AB-123'"), "AB-123");
  // Lower-case letters in quotes make the operand a message text instead of a code, so the command
  // ends in ZMEXIT and the text lands in zmexittext.
  EXPECT_EQ(exec("EXIt 'uabcde'"), "ZMEXIT");
  // The text is read by its stored length, not up to a terminator.
  EXPECT_EQ(std::string(gwork->zmexittext, static_cast<size_t>(gwork->zmexitlen)), "uabcde");
  // A message text is kept to 80 characters.
  EXPECT_EQ(exec("EXIt '" + std::string(100, 'm') + "'"), "ZMEXIT");
  EXPECT_EQ(gwork->zmexitlen, 80);
}

TEST_F(ProcedureCommands, PlacementOfAnExecutedProcedureIsChecked) {
  EXPECT_EQ(exec("EXEcute X ABOut 0 0 FROm 1 1"), "UIKABO");
  EXPECT_EQ(gwork->execlevel, 0);
}

TEST_F(ProcedureCommands, CheckFileVariablesAnsweredInside) {
  isetguirunning_impl(2);
  ASSERT_EQ(setrealvarbyname(&doc_, "CAL", 0.5f), 1);
  ASSERT_EQ(exec("EXEcute CFINIT"), "      ");
  EXPECT_EQ(gwork->execlevel, 0);  // no file ran
  for (const char* n : {"&efx", "&param$", "&temp4", "&ws$", "&vr$", "&zsys$", "&keypad", "&varst", "&qplot"})
    EXPECT_TRUE(varexists(&doc_, n)) << n;
  EXPECT_FLOAT_EQ(var("&qbrd"), 1.0f);
  EXPECT_FLOAT_EQ(var("&hrv"), 5.0f);
  EXPECT_FLOAT_EQ(var("SRRV"), 10.0f);
  EXPECT_FLOAT_EQ(var("&nogo"), 1.5f);
  ASSERT_EQ(exec("EXEcute UTBFTMEN;EXEcute SUBGETBRD"), "      ");
}

TEST_F(ProcedureCommands, RecoveryHandsOverADeferredCode) {
  isetguirunning_impl(1);
  std::memcpy(gwork->pendingcode, "UIDVAL", 6);
  EXPECT_EQ(exec("EXEcute UTSTDRECVY"), "UIDVAL");
  // Handing the code over also blanks it, so it is not reported twice.
  EXPECT_EQ(gwork->pendingcode[0], ' ');
}

}  // namespace
