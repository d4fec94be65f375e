#include "korvid/runcommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/lang/consoleline.h"
#include "core/lang/errorreport.h"
#include "core/lang/handlers.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

std::string console;
void capture(const uint8_t* bytes, int length) {
  for (int i = 0; i < length; ++i)
    if (bytes[i] < 128) console += static_cast<char>(bytes[i] == 3 ? '\n' : bytes[i]);
}

struct RunCommandTest : ::testing::Test {
  consolesink saved = nullptr;
  void SetUp() override {
    clearmsg();
    console.clear();
    saved = setconsolesink(capture);
  }
  void TearDown() override {
    isettrace_impl(0);
    setconsolesink(saved);
    clearmsg();
  }
};

TEST_F(RunCommandTest, TracedFailureReportsTheCode) {
  isettrace_impl(1);
  char code[7] = "xxxxxx";
  EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, "NOSUCHVERBQ 1", code), 0);
  flushconsole();
  const std::string c(code, 6);
  EXPECT_NE(c[0], ' ');
  EXPECT_NE(console.find("!iruncommand: NOSUCHVERBQ 1\n"), std::string::npos) << console;
  EXPECT_NE(console.find("!RETURN to gui with error = " + c), std::string::npos) << console;
  EXPECT_EQ(std::string(glastruncode, 6), c);
  EXPECT_EQ(gwork->execlevel, 0);
  EXPECT_TRUE(msgok());
}

TEST_F(RunCommandTest, TooLongAndBlankLines) {
  char code[7] = "      ";
  std::string longline(5000, 'A');
  EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, longline.c_str(), code), 0);
  EXPECT_EQ(std::string(code, 6), "UITBUF");
  EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, "   ", code), 1);
  EXPECT_EQ(std::string(code, 6), "      ");
}

TEST_F(RunCommandTest, ProgramsRunWithoutAShell) {
  char dir[] = "/tmp/k2runXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  // A quoted word stays one argument; ";" is no command separator.
  const std::string cmd = "touch \"" + d + "/a b\" " + d + "/x;touch " + d + "/y";
  EXPECT_EQ(runsystemcommand(cmd.c_str(), static_cast<int>(cmd.size())), 0);
  EXPECT_TRUE(std::filesystem::exists(d + "/a b"));
  EXPECT_TRUE(std::filesystem::exists(d + "/x;touch"));
  EXPECT_TRUE(std::filesystem::exists(d + "/y"));
  EXPECT_FALSE(std::filesystem::exists(d + "/x"));
  const char* missing = "/nonexistent/k2-no-such-program arg";
  EXPECT_EQ(runsystemcommand(missing, static_cast<int>(std::strlen(missing))), 1);
  EXPECT_EQ(runsystemcommand("", 0), 1);
  std::filesystem::remove_all(d);
}

TEST_F(RunCommandTest, DoIsRefusedWhileReplaying) {
  beginreplay();
  EXPECT_TRUE(replayingcommands());
  docmd();
  EXPECT_TRUE(msgis("UIDORP"));
  clearmsg();
  endreplay();
  EXPECT_FALSE(replayingcommands());

  zdoc_tag doc{};
  doc.undo.redorunning = 1;
  setcurdoc(&doc);
  EXPECT_TRUE(replayingcommands());
  setcurdoc(nullptr);
}

TEST_F(RunCommandTest, InterruptOnlySetsTheStopByte) {
  gwork->stopflag = 0;
  onsignal(2);
  EXPECT_EQ(gwork->stopflag, 1);
  gwork->stopflag = 0;
}

}  // namespace
