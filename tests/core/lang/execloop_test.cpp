#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/lang/compilecmd.h"
#include "core/lang/execloop.h"
#include "core/lang/lexer.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/model/view.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "langtestutil.h"

namespace {

// Runs with the window front end's flag (no typed input) and restores the
// loop state the tests touch.
class ExecLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    unsetenv("ERRORFILE");
    savedgui_ = guirunning;
    guirunning = 1;
    gwork->execlevel = 0;
    gwork->stopflag = 0;
    savedinput_ = gwork->execlevels[0].inputdevice;
    saveddefaultinput_ = gwork->execlevels[0].defaultinputdevice;
    clearmsg();
  }
  void TearDown() override {
    // A stop request sets the top level's input devices.
    gwork->execlevels[0].inputdevice = savedinput_;
    gwork->execlevels[0].defaultinputdevice = saveddefaultinput_;
    closejournal();
    if (!path_.empty()) std::remove(path_.c_str());
    freemacros();
    guirunning = savedgui_;
    gwork->execlevel = 0;
    gwork->stopflag = 0;
    gwork->nextcmdlen = 0;
    gwork->scanpos = 0;
    gwork->cmdtextlen = 0;
    gwork->wordlen = 0;
    gwork->parsedcmd.cmdcode = kNoCommand;
    clearcmdstate();
    clearmsg();
  }

  void openjournal() {
    // CTest runs the tests of this program in parallel processes.
    path_ = ::testing::TempDir() + "execloop_journal_" + std::to_string(getpid()) + ".txt";
    std::remove(path_.c_str());
    newdevice(&gjournal.channel);
    char code[6];
    std::memset(code, ' ', sizeof code);
    assignchannel(path_.c_str(), 0, gjournal.channel, code);
    ASSERT_EQ(code[0], ' ');
    openchannel(false, true, true, false, gjournal.channel, code);
    ASSERT_EQ(code[0], ' ');
    resetjournalverbs();
    gjournal.pending.clear();
  }
  void closejournal() {
    if (gjournal.channel == nullptr) return;
    char code[6];
    closechannel(gjournal.channel, code);
    freedevice(&gjournal.channel);
    gjournal.channel = nullptr;
  }
  std::string journaltext() {
    closejournal();
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  static std::string run(const std::string& text, int* ok) {
    char buf[kMsgTextSize + 1];
    *ok = iexecommands_impl(text.c_str(), buf);
    return buf;
  }

  int savedgui_ = 0;
  int32_t savedinput_ = 0;
  int32_t saveddefaultinput_ = 0;
  std::string path_;
};

TEST_F(ExecLoopTest, WholeTextReportsTheFailingStatement) {
  struct Case {
    const char* text;
    int ok;
    const char* message;
  } cases[] = {
      {"VERSION;MATrix", 0, "UITUSE"},  // the first succeeds, the second fails
      {"IF", 0, "UMCINP"},              // block verbs belong in command files
      {"VERSION", 1, ""},
      {"VERSION;;  ;VERSION", 1, ""},   // empty statements are passed over
      {"", 1, ""},                      // nothing to run: no typed input is awaited
      {"VERSION X", 1, ""},             // VERSION takes a leading value
      {"NOSUCHVERB", 0, "UICNAM"},
  };
  for (const Case& c : cases) {
    int ok = -1;
    std::string msg = run(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(msg, c.message) << c.text;
    EXPECT_TRUE(msgok()) << c.text;
    EXPECT_EQ(gwork->execlevel, 0);
  }
}

TEST_F(ExecLoopTest, FailureDropsTheRestOfTheText) {
  openjournal();
  int ok = -1;
  EXPECT_EQ(run("MATrix;VERSION", &ok), "UITUSE");
  EXPECT_EQ(ok, 0);
  // VERSION after the failure never ran: nothing was journalled.
  EXPECT_EQ(journaltext(), "");
}

TEST_F(ExecLoopTest, BreakRequestStopsBeforeTheDispatcher) {
  setpending("MATrix");
  const int16_t menulevel = gwork->menulevel;
  gwork->menulevel = 0;  // the stop resets the menu level's input
  gwork->stopflag = 1;
  gwork->execlevels[0].inputdevice = 5;
  char result[6];
  std::memset(result, ' ', sizeof result);
  execommand(result);
  EXPECT_EQ(std::string(result, 6), "ZZSTOP");  // not MATrix's UICSYS: no dispatch
  EXPECT_EQ(gwork->stopflag, 0);
  EXPECT_EQ(gwork->execlevels[0].inputdevice, 0);
  EXPECT_EQ(gwork->execlevels[0].defaultinputdevice, 1);
  EXPECT_TRUE(msgok());
  gwork->menulevel = menulevel;
}

TEST_F(ExecLoopTest, EmptyPendingTextEndsWithNoCommand) {
  setpending("");
  char result[6];
  std::memset(result, ' ', sizeof result);
  execommand(result);
  EXPECT_EQ(result[0], ' ');
  EXPECT_EQ(gwork->parsedcmd.cmdcode, kNoCommand);
  EXPECT_TRUE(msgok());
}

TEST_F(ExecLoopTest, ArgumentlessStatementCompilesToItsVerb) {
  setcmdtext("VERSION");
  nextword();
  lookupverb();
  uint8_t done = 0;
  compilecmd(kStmtCommand, 1, &done);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_VERSION);
  EXPECT_EQ(gwork->curopcode, 793);

  setcmdtext("ZOOm ALL");
  nextword();
  lookupverb();
  compilecmd(kStmtCommand, 1, &done);
  EXPECT_EQ(msgcode(), "UIKCON");
  EXPECT_EQ(done, 0);
}

TEST_F(ExecLoopTest, MacroWordsAreSubstituted) {
  definemacro("BOX", 3, "VERSION", 7);
  definemacro("w", 1, "1,2", 3);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"MACBOX", "VERSION"},
      {"macbox", "VERSION"},
      {"XMACBOX", "XMACBOX"},          // no delimiter before MAC
      {"MACHINE", "MACHINE"},          // no macro HINE
      {"MAC", "MAC"},                  // no name
      {"LIST MACW,(MACW)", "LIST 1,2,(1,2)"},
      {"MACABCDEFGHIJK", "MACABCDEFGHIJK"},  // name longer than 10
  };
  for (const Case& c : cases) {
    setcmdtext(c.in);
    nextword();
    lookupverb();
    clearmsg();
    expandmacros();
    EXPECT_EQ(cmdtext(), c.out) << c.in;
  }
  setcmdtext("MACBOX");
  nextword();
  lookupverb();
  expandmacros();
  EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_VERSION);  // the verb is looked up again

  // A substitution that would grow the line beyond 4,095 characters is not made.
  std::string big(4000, 'x');
  definemacro("BIG", 3, big.data(), static_cast<int>(big.size()));
  std::string line = "LIST " + std::string(90, 'y') + " MACBIG";
  setcmdtext(line);
  expandmacros();
  EXPECT_EQ(cmdtext(), line);
}

TEST_F(ExecLoopTest, LongJournalStatementIsBrokenAtItsSemicolon) {
  openjournal();
  std::string stmt(100, 'A');
  stmt[59] = ';';  // column 60
  gjournal.pending = stmt;
  gwork->parsedcmd.cmdcode = VERB_VERSION;
  gwork->nextcmdlen = 0;
  gwork->scanpos = 0;
  echocommand();
  EXPECT_EQ(journaltext(), stmt.substr(0, 60) + "&\r\n" + stmt.substr(60) + "\r\n");
}

TEST_F(ExecLoopTest, StatementLongerThanTheJournalTextIsWrittenWhole) {
  openjournal();
  std::string stmt;
  for (int i = 0; i < 4000; ++i) stmt += static_cast<char>('A' + i % 26);
  gjournal.pending = stmt;
  gwork->parsedcmd.cmdcode = VERB_VERSION;
  gwork->nextcmdlen = 0;
  gwork->scanpos = 0;
  echocommand();
  std::string text = journaltext();
  std::string joined;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find("\r\n", pos);
    ASSERT_NE(eol, std::string::npos);
    std::string line = text.substr(pos, eol - pos);
    EXPECT_LE(line.size(), 79u);
    if (!line.empty() && line.back() == '&') line.pop_back();
    joined += line;
    pos = eol + 2;
  }
  EXPECT_EQ(joined, stmt);
}

TEST_F(ExecLoopTest, StatementsOfOneTextShareAJournalLine) {
  openjournal();
  int ok = -1;
  run("VERSION; VERSION", &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(journaltext(), "VERSION; VERSION\r\n");
}

TEST_F(ExecLoopTest, QuietVerbsAreNotJournalled) {
  openjournal();
  gjournal.pending = "NOW";
  gwork->parsedcmd.cmdcode = VERB_NOW;
  echocommand();
  EXPECT_EQ(journaltext(), "");
}

TEST_F(ExecLoopTest, RunCommandTextRestoresTheLevel) {
  gwork->execlevel = 0;
  runcommandtext("MATrix");
  EXPECT_EQ(msgcode(), "UITUSE");
  clearmsg();
  runcommandtext("VERSION");
  EXPECT_TRUE(msgok());
  EXPECT_EQ(gwork->execlevel, 0);
}

// Each step holds back the drawing of new items under the front end and
// gives the view back its own setting, whether the statement succeeded or
// failed.
TEST_F(ExecLoopTest, StepGivesTheViewItsEchoSettingBack) {
  zview_tag* saved = getcurview();
  auto* view = new zview_tag{};
  setcurview(view);
  for (uint8_t before : {uint8_t{0}, uint8_t{1}}) {
    for (const char* text : {"VERSION", "MATrix"}) {
      view->plot.echooff = before;
      int ok = 0;
      run(text, &ok);
      EXPECT_EQ(view->plot.echooff, before) << text;
    }
  }
  setcurview(saved);
  delete view;
}

}  // namespace
