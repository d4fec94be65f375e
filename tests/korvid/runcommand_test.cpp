#include "korvid/runcommand.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/errorreport.h"
#include "core/lang/handlers.h"
#include "core/lang/journalcmd.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/runsets.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/lang/execloop.h"
#include "korvid/context.h"
#include "korvid_fixture.h"
#include "platform/base/streaminput.h"
#include "platform/base/windowhost.h"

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
  EXPECT_EQ(gwork->execlevel, 0);
  EXPECT_TRUE(msgok());
}

// A statement typed at the terminal is asked for with the prompt; the line
// typed then runs.
TEST_F(RunCommandTest, TheTerminalPromptsForATypedStatement) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "DEFINE TYPEDQ\n", 14), 14);
  close(fds[1]);
  qb::StreamEventSource keyboard(fds[0]);
  qb::setinputsource(&keyboard);
  const uint8_t echo = gwork->echo;
  gwork->echo = 0;
  setcurdoc(nullptr);
  setcurview(nullptr);
  gwork->execlevel = 0;
  gwork->nextcmdlen = 0;
  gwork->scanpos = 0;
  char code[7] = "      ";
  execommand(code);
  flushconsole();
  gwork->echo = echo;
  qb::setinputsource(nullptr);
  close(fds[0]);
  EXPECT_EQ(console.substr(0, 2), "> ") << console;
  EXPECT_EQ(std::string(gwork->nextcmdtext, static_cast<size_t>(gwork->nextcmdlen)), "DEFINE TYPEDQ");
  gwork->nextcmdlen = 0;
  gwork->scanpos = 0;
  clearmsg();
}

TEST_F(RunCommandTest, TooLongAndBlankLines) {
  char code[7] = "      ";
  std::string longline(5000, 'A');
  EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, longline.c_str(), code), 0);
  EXPECT_EQ(std::string(code, 6), "UITBUF");
  EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, "   ", code), 1);
  EXPECT_EQ(std::string(code, 6), "      ");
}

TEST_F(RunCommandTest, CheckBitIsNotSupportedWithoutAProtectionKey) {
  char code[7] = "      ";
  for (const char* text : {"CHECKBIT 0", "CHECKBIT 3", "CHECKBIT 32767"}) {
    EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, text, code), 0) << text;
    EXPECT_EQ(std::string(code, 6), "UICSYS") << text;
  }
  // The bit number is required and a whole number.
  for (const char* text : {"CHECKBIT", "CHECKBIT 1.5"}) {
    iruncommand_impl(nullptr, nullptr, nullptr, text, code);
    const std::string c(code, 6);
    EXPECT_NE(c, "UICSYS") << text;
    EXPECT_NE(c, "      ") << text;
  }
  EXPECT_TRUE(msgok());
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
  // A program that ran counts as run, whatever its exit status.
  EXPECT_EQ(runsystemcommand("false", 5), 0);
  std::filesystem::remove_all(d);
}

// DO of a program that cannot be started reports it on the console with
// the result of the start, and the command itself stays successful; with a
// menu level current nothing is written.
TEST_F(RunCommandTest, DoThatCannotStartReportsTheOpSystemError) {
  char code[7] = "      ";
  EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, "DO /nonexistent/k2-no-such-program arg", code), 1);
  EXPECT_EQ(std::string(code, 6), "      ");
  flushconsole();
  EXPECT_NE(console.find("Op system error"), std::string::npos) << console;
  EXPECT_NE(console.find("1"), std::string::npos) << console;
  EXPECT_NE(console.find(" from DO command.\n"), std::string::npos) << console;
  EXPECT_EQ(gconsole.linecounter, 0);

  console.clear();
  const int16_t menulevel = gwork->menulevel;
  gwork->menulevel = 1;
  EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, "DO /nonexistent/k2-no-such-program", code), 1);
  gwork->menulevel = menulevel;
  flushconsole();
  EXPECT_EQ(console.find("Op system error"), std::string::npos) << console;
  clearmsg();
}

// A quoted command line runs with its quotes replaced by blanks.
TEST_F(RunCommandTest, DoRunsAQuotedLineWithoutItsQuotes) {
  char dir[] = "/tmp/k2doXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  char code[7] = "      ";
  const std::string line = "DO 'touch " + d + "/q'";
  EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, line.c_str(), code), 1);
  EXPECT_TRUE(std::filesystem::exists(d + "/q"));
  flushconsole();
  EXPECT_EQ(console.find("Op system error"), std::string::npos) << console;

  // Words after the closing quote are not run with the last one cut short.
  const std::string more = "DO 'touch " + d + "/r' " + d + "/s";
  EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, more.c_str(), code), 0);
  EXPECT_EQ(std::string(code, 6), "UIDSUR");
  clearmsg();
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(d)) made.push_back(e.path().filename().string());
  EXPECT_EQ(made, std::vector<std::string>{"q"});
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

// An interrupt stops a command file that loops for ever over statements
// that never reach the dispatcher, also once its lines run from memory.
TEST_F(RunCommandTest, InterruptStopsAnEndlessCommandFile) {
  const std::string path = ::testing::TempDir() + "endless_" + std::to_string(getpid()) + ".cmd";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("SET I = 0\nLABel 10\nSET I=I+1\nGOTo 10\n", f);
    std::fclose(f);
  }
  zdoc_tag doc{};
  iinitdoc_impl(&doc);
  doc.loaded = 1;
  zdoc_tag* saveddoc = getcurdoc();
  setcurdoc(&doc);
  struct sigaction alarm {};
  struct sigaction previous {};
  alarm.sa_handler = onsignal;
  sigemptyset(&alarm.sa_mask);
  sigaction(SIGALRM, &alarm, &previous);
  // On a loaded machine the signal may come before the loop has begun; such
  // a run proves nothing about the loop, so it is tried again with a later
  // signal. Every run must end with the interrupt.
  float passes = 0;
  for (int attempt = 1; attempt <= 5 && passes <= 100.0f; ++attempt) {
    itimerval timer{};
    timer.it_value.tv_usec = 100000 * attempt;
    setitimer(ITIMER_REAL, &timer, nullptr);
    char code[7] = "      ";
    const std::string command = "EXEcute " + path;
    EXPECT_EQ(iruncommand_impl(&doc, nullptr, nullptr, command.c_str(), code), 0);
    timer = itimerval{};
    setitimer(ITIMER_REAL, &timer, nullptr);
    EXPECT_EQ(std::string(code, 6), "ZZSTOP");
    EXPECT_EQ(gwork->stopflag, 0);
    passes = 0;
    EXPECT_EQ(getrealvarbyname(&doc, "I", &passes), 1);
  }
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GT(passes, 100.0f);
  EXPECT_EQ(gwork->execlevel, 0);
  setcurdoc(saveddoc);
  freedoc(&doc);
  std::remove(path.c_str());
  clearmsg();
}

// A line whose last step only warns counts as success: 1, a blank code and
// no error in the trace.
TEST_F(RunCommandTest, AWarningEndsTheLineAsSuccess) {
  ASSERT_EQ(gjournal.channel, nullptr);
  isettrace_impl(1);
  char code[7] = "xxxxxx";
  EXPECT_EQ(iruncommand_impl(nullptr, nullptr, nullptr, "JOUrnal OFF", code), 1);
  flushconsole();
  EXPECT_EQ(std::string(code, 6), "      ");
  EXPECT_NE(console.find("!RETURN to gui\n"), std::string::npos) << console;
  EXPECT_EQ(console.find("with error"), std::string::npos) << console;
  EXPECT_TRUE(msgok());
}

struct JournalTest : TempFolderTest {
  std::unique_ptr<zdoc_tag> holder = std::make_unique<zdoc_tag>();
  zdoc_tag* doc = holder.get();
  void SetUp() override {
    TempFolderTest::SetUp();
    clearmsg();
    iinitdoc_impl(doc);
    doc->loaded = 1;  // variables live only in a loaded document
  }
  void TearDown() override {
    char code[7];
    if (gjournal.channel != nullptr) run("JOUrnal OFF", code);
    resetjournalverbs();
    idestroydoc_impl(doc);
    clearmsg();
    TempFolderTest::TearDown();
  }
  int run(const char* text, char* code) { return iruncommand_impl(doc, nullptr, nullptr, text, code); }
};

TEST_F(JournalTest, JournalWritesTopLevelStatementsUntilOff) {
  char code[7] = "      ";
  // File names are upper-cased on their way through the compiler.
  const std::string name = "J" + std::to_string(getpid()) + ".JOU";
  ASSERT_EQ(run(("JOUrnal " + name).c_str(), code), 1) << std::string(code, 6);
  ASSERT_NE(gjournal.channel, nullptr);
  EXPECT_EQ(run(("JOUrnal " + name).c_str(), code), 0);  // one journal at a time
  EXPECT_EQ(std::string(code, 6), "UIJAON");
  EXPECT_EQ(run("SET A=1;SET B=2", code), 1) << std::string(code, 6);
  EXPECT_EQ(run("JOUrnal OFF", code), 1);
  EXPECT_EQ(gjournal.channel, nullptr);
  EXPECT_EQ(readfile(name), "SET A=1;SET B=2\r\n");
  // A verb list narrows what is written; APPend keeps what is there.
  ASSERT_EQ(run(("JOUrnal APPend " + name + " LISt").c_str(), code), 1) << std::string(code, 6);
  EXPECT_TRUE(inset(VERB_LIST, gjournal.verbset));
  EXPECT_FALSE(inset(VERB_SET, gjournal.verbset));
  EXPECT_EQ(run("SET C=3", code), 1);
  EXPECT_EQ(run("JOUrnal OFF", code), 1);
  EXPECT_EQ(readfile(name), "SET A=1;SET B=2\r\n");
  // A verb without an I-code number of its own is listed all the same.
  ASSERT_EQ(run(("JOUrnal " + name + " SET").c_str(), code), 1) << std::string(code, 6);
  EXPECT_TRUE(inset(VERB_SET, gjournal.verbset));
  EXPECT_FALSE(inset(VERB_LIST, gjournal.verbset));
  EXPECT_EQ(run("SET D=4", code), 1);
  EXPECT_EQ(run("JOUrnal OFF", code), 1);
  EXPECT_EQ(gjournal.channel, nullptr);
  EXPECT_EQ(readfile(name), "SET D=4\r\n");
}

TEST_F(JournalTest, VerbListsAddRemoveAndRefuseBadCodes) {
  clearcmdstate();
  resetjournalverbs();
  uint32_t set[1 + kJournalVerbSetWords] = {};
  // ALL EXCept LIST: every verb but CHECKBIT and LIST.
  for (int v : {62, 518, static_cast<int>(verbtable[VERB_LIST].icode)}) pushcmdvalue(static_cast<float>(v));
  closekeyword(kFreeValuesKey);
  buildverbset(false, set);
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(inset(VERB_ZOOM, set));
  EXPECT_FALSE(inset(VERB_LIST, set));
  EXPECT_FALSE(inset(VERB_CHECKBIT, set));
  // No list: the set is left alone unless every verb is the default.
  clearcmdstate();
  uint32_t none[1 + kJournalVerbSetWords] = {};
  buildverbset(false, none);
  EXPECT_FALSE(inset(VERB_ZOOM, none));
  buildverbset(true, none);
  EXPECT_TRUE(inset(VERB_ZOOM, none));
  EXPECT_FALSE(inset(VERB_CHECKBIT, none));
  pushcmdvalue(5.0f);  // no command code
  closekeyword(kFreeValuesKey);
  buildverbset(false, set);
  EXPECT_TRUE(msgis("AICODE"));
  clearmsg();
  clearcmdstate();
}

}  // namespace
