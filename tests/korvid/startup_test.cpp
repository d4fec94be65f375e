#include "korvid/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/func/exprstate.h"
#include "core/lang/consoleline.h"
#include "core/lang/formrecords.h"
#include "core/lang/message.h"
#include "core/model/searchlist.h"
#include "core/model/work.h"
#include "korvid/cmdwindows.h"
#include "korvid/plotqueue.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"
#include "korvid/settings.h"
#include "korvid_fixture.h"

namespace {

// Each test starts the core its own way; the program's core is put back
// afterwards for the tests that follow.
struct StartupTest : TempFolderTest {
  void SetUp() override {
    TempFolderTest::SetUp();
    clearsettingoverrides();
    unsetenv("INTSEARCH");
    unsetenv("GUIROOTDIR");
  }
  void TearDown() override {
    if (gwork != nullptr) iend_impl();
    unsetenv("GUIROOTDIR");
    unsetenv("INTSEARCH");
    setproductkey("");
    initcore();
    latedefaults();
    TempFolderTest::TearDown();
  }
};

TEST_F(StartupTest, WithoutGuiRootTheStartFailsWithItsText) {
  char text[kStartErrorSize];
  std::strcpy(text, "old");
  EXPECT_EQ(iinit_byErrorCodes_impl("12.1.4en", text), 1);
  EXPECT_STREQ(text,
               "The environment variable GUIROOTDIR is not defined.  Define it in the registry "
               "under HKEY_LOCAL_MACHINE\\SOFTWARE\\Plenor\\Quorbyx.");
  EXPECT_EQ(plotqueuefreecount(), 0);  // failed before the queue
}

// Option R names a file for the ARGFNM process variable; other options and
// absolute paths leave it alone.
TEST_F(StartupTest, OptionRKeepsTheFileNameThatFollows) {
  const struct {
    const char* args;
    const char* name;
  } cases[] = {
      {"-R job.qrd -x", "job.qrd"},
      {"/rjob.qrd", "job.qrd"},
      {"-q -R   other.mfg", "other.mfg"},
      {"/Rest/of/path.qrd", ""},
      {"--rununittests -x", ""},
      {"-R", ""},
  };
  for (const auto& c : cases) {
    gwork->expr.argfilename[0] = '\0';
    parsestartoptions(c.args);
    EXPECT_STREQ(gwork->expr.argfilename, c.name) << c.args;
  }
}

// What the display check answers reaches whoever ran the start-up checks;
// a code left from before does not.
TEST_F(StartupTest, DisplayCheckAnswerReachesTheCaller) {
  clearmsg();
  delete[] checkdisplaycaps();
  const bool aloneok = msgok();
  const std::string alone(gwork->messagecode, 6);
  setmsg("UIDVAL");  // left over from before: not the check's
  char text[kStartErrorSize];
  startchecks(text);
  EXPECT_EQ(msgok(), aloneok);
  EXPECT_EQ(promptarea.startchecked, 1);  // the forms know the start-up is over
  if (!aloneok) {
    EXPECT_EQ(std::string(gwork->messagecode, 6), alone);
  }
  clearmsg();
}

TEST_F(StartupTest, StartBuildsTheSearchListAndVersion) {
  setenv("GUIROOTDIR", "/opt/x", 1);
  char text[kStartErrorSize];
  const int r = iinit_byErrorCodes_impl("12.1.4en", text);
  EXPECT_NE(r, 1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(gwork->version, 1201);
  // The start's version text reaches the crash log's texts before the front
  // end sets its own.
  EXPECT_STREQ(getstartversiontext(), "12.1.4en");
  EXPECT_STREQ(getversiontext(), "12.1.4en");
  isetversioninfo_impl("12.1.5en", "b");
  EXPECT_STREQ(getversiontext(), "12.1.5en");
  EXPECT_EQ(plotqueuefreecount(), kPlotQueueNodes);
  int n = 0;
  const int kinds[] = {1, 0, 2};
  for (const zsearchentry* e = getsearchlist(); e != nullptr; e = e->next, ++n) {
    EXPECT_EQ(e->kind, kinds[n % 3]);
    if (n < 3) {
      EXPECT_STREQ(e->path, ".\\");
    }
  }
  EXPECT_EQ(n, 12);
  char line[120];
  formatversionheading(line, sizeof line);
  EXPECT_STREQ(line, "Version 16.01.0 PlenorCAD 12.01 Jun 1 2004");
  // The end releases every pool; a second release does nothing.
  iend_impl();
  EXPECT_EQ(gwork, nullptr);
  EXPECT_EQ(getsearchlist(), nullptr);
  freecorepools();
}

TEST_F(StartupTest, VersionNumbersAndTexts) {
  initcore();
  struct Case {
    const char* text;
    int before;
    int after;
  } cases[] = {
      {"12.1.4en", 184, 1201}, {"6.5xx", 184, 680},  {"7", 900, 700},
      {"0.0.0en", 900, 900},   {"0.0.0en", 184, 680}, {"13.02en", 184, 1302},
  };
  for (const Case& c : cases) {
    gwork->version = c.before;
    setcoreversion(c.text);
    EXPECT_EQ(gwork->version, c.after) << c.text;
  }
  isetversioninfo_impl("123456789ABC", "b");
  EXPECT_STREQ(getversiontext(), "123456789");
  EXPECT_STREQ(getbuildtext(), "b");
}

std::string console;
void capture(const uint8_t* bytes, int length) {
  for (int i = 0; i < length; ++i)
    if (bytes[i] < 128) console += static_cast<char>(bytes[i] == 3 ? '\n' : bytes[i]);
}

// The front end's start: an empty start-up file reachable by EXE is a
// successful start with the version of the text and the default search list.
TEST_F(StartupTest, FrontEndStartWithAnEmptyStartupFile) {
  setenv("GUIROOTDIR", "/opt/x", 1);
  writefile("QORVELSTARTUP", "");
  ASSERT_EQ(iinit_impl("12.1.4en"), 1) << std::string(gifacemsg, 6);
  EXPECT_EQ(gwork->version, 1201);
  int n = 0;
  for (const zsearchentry* e = getsearchlist(); e != nullptr; e = e->next) ++n;
  EXPECT_EQ(n, 12);
  console.clear();
  consolesink saved = setconsolesink(capture);
  iKorvidCmdWindowWriteHeading_impl();
  flushconsole();
  setconsolesink(saved);
  EXPECT_NE(console.find("\nVersion 16.01.0 PlenorCAD 12.01 Jun 1 2004\n"), std::string::npos)
      << console;
}

// A start-up file dropped into the working folder does not take the place of
// the installation's: the library folders are searched first.
TEST_F(StartupTest, LibraryStartupFileWinsOverTheWorkingFolder) {
  setenv("GUIROOTDIR", "/opt/x", 1);
  std::filesystem::create_directory(dir_ + "/lib");
  writefile("lib/QORVELSTARTUP", "");
  writefile("QORVELSTARTUP", "NOSUCHVERBQ 1\n");
  setenv("INTSEARCH", (windir() + "\\lib").c_str(), 1);
  EXPECT_EQ(iinit_impl("12.1.4en"), 1) << std::string(gifacemsg, 6);
  iend_impl();
  // Without a library copy the working folder's file runs (and fails here).
  std::filesystem::remove(dir_ + "/lib/QORVELSTARTUP");
  EXPECT_EQ(iinit_impl("12.1.4en"), 0);
  EXPECT_NE(std::string(gifacemsg, 6), "      ");
}

}  // namespace
