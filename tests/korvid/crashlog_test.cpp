// The crash log: reports of exceptions caught by guarded exports and of
// fatal faults, and where the log goes.
#include "korvid/crashlog.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "korvid/runcommand.h"
#include "korvid/settings.h"
#include "korvid_fixture.h"

namespace {

namespace fs = std::filesystem;

// A blank line becomes an empty entry, but the final newline adds none. An empty last entry
// therefore means that the text ends with a blank line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class CrashLogTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The log's path is kept once found, so it must be forgotten before and after each test, or a
    // test would write to the folder of an earlier one.
    resetcrashlogpath();
    fs::create_directories(dir_ + "/plenor/Common/logs");
  }
  void TearDown() override {
    clearsettingoverrides();
    resetcrashlogpath();
    TempFolderTest::TearDown();
  }
  // Kept out of SetUp so that a test can also run before the setting exists.
  void plenordir() { setsettingoverride("PLENORDIR", (dir_ + "/plenor").c_str()); }
  std::string log() { return readfile("plenor/Common/logs/QXPExceptionLog.txt"); }
};

TEST_F(CrashLogTest, AnExceptionInAGuardedCallIsReportedAndTheFailureReturned) {
  plenordir();
  const int r = guardcore("iTestExport", 42, -1, []() -> int { throw std::runtime_error("boom"); });
  EXPECT_EQ(r, -1);
  // A call that returns normally passes its value through and must add no report; a second one
  // would break the exact line count at the end.
  EXPECT_EQ(guardcore("iTestExport", 43, -1, [] { return 7; }), 7);
  const std::vector<std::string> l = lines(log());
  // Nine heading lines and three closing ones make twelve, so the fixed indexes below stay in
  // range.
  ASSERT_GE(l.size(), 12u) << log();
  EXPECT_EQ(l[0], "***********************PlenoCAD Exception*********************");
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2].rfind("Version: ", 0), 0u);
  EXPECT_EQ(l[3].rfind("Time: ", 0), 0u);
  // "Time: " takes 6 characters and the ctime form 24 without its newline.
  EXPECT_EQ(l[3].size(), 6u + 24u);  // the ctime form
  EXPECT_EQ(l[4], "Caught In: iTestExport() at line: 42");
  EXPECT_EQ(l[5], "Debug Message: boom");
  EXPECT_EQ(l[6], "Exception Code: E06D7363");
  EXPECT_EQ(l[7], "Exception Addr: 0");
  EXPECT_EQ(l[8], "Call Stack Dump:");
  size_t i = 9;
  // Stack lines are recognised by their indent, since their number varies. The loop leaves i at
  // the first line after them, from which the closing lines are counted.
  for (; i < l.size() && l[i].rfind("       ", 0) == 0; ++i) {
    EXPECT_EQ(l[i].substr(l[i].size() - 2), "()") << l[i];
    EXPECT_NE(l[i].find(" - "), std::string::npos) << l[i];
  }
  EXPECT_GT(i, 9u);
  ASSERT_EQ(l.size(), i + 3) << log();
  EXPECT_EQ(l[i], "");
  EXPECT_EQ(l[i + 1], "**************************************************************");
  EXPECT_EQ(l[i + 2], "");
}

TEST_F(CrashLogTest, AReportWithoutNameMessageOrStack) {
  plenordir();
  zexceptionreport r;
  initexceptionreport(&r);
  r.code = 0xC0000005u;
  // With no guarded call passed, the report leaves out its "Caught In" line.
  EXPECT_EQ(writecrashreport(&r, nullptr), 1);
  const std::string text = log();
  EXPECT_EQ(text.find("Caught In"), std::string::npos);
  EXPECT_EQ(text.find("Debug Message"), std::string::npos);
  EXPECT_NE(text.find("Exception Code: C0000005\nException Addr: 0\nNo Call Stack Available\n\n*"),
            std::string::npos)
      << text;
}

TEST_F(CrashLogTest, WithoutPlenordirNothingIsWrittenAndThePathIsKept) {
  zexceptionreport r;
  initexceptionreport(&r);
  EXPECT_EQ(writecrashreport(&r, nullptr), 0);
  // A thrown int has no what() text, yet it too must be caught and turned into the failure value,
  // here 0.
  EXPECT_EQ(guardcore("iTestExport", 1, 0, []() -> int { throw 5; }), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/plenor/Common/logs/QXPExceptionLog.txt"));
  plenordir();
  // The failed lookups above must not be remembered: once the setting exists, the path is found.
  EXPECT_EQ(std::string(crashlogpath()), dir_ + "/plenor/Common/logs/QXPExceptionLog.txt");
  // Found once: a later change of the setting does not move the log.
  setsettingoverride("PLENORDIR", "/elsewhere");
  EXPECT_EQ(std::string(crashlogpath()), dir_ + "/plenor/Common/logs/QXPExceptionLog.txt");
}

TEST_F(CrashLogTest, AFatalFaultIsReportedBeforeTheProcessEnds) {
  plenordir();
  // The fault is raised in a child, as the handler ends the process it runs in; the parent then
  // reads the log.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    installfaulthandlers();
    preparecrashlog();
    // Supplies the name and line that the report gives under "Caught In".
    zguardscope scope("iPaintTest", 7);
    raise(SIGSEGV);
    // Reached only if raise returns. The status 0 then fails the check below, and _exit skips the
    // exit handlers inherited from the parent.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The handler ends the process itself once the report is written.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGSEGV) << status;
  const std::string text = log();
  EXPECT_NE(text.find("Caught In: iPaintTest() at line: 7\nDebug Message: SIGSEGV\nException Code: B\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Call Stack Dump:"), std::string::npos) << text;
  // The time is formed without the library's conversion, in the same form.
  const size_t at = text.find("Time: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.find('\n', at) - at, 6u + 24u) << text;
}

}  // namespace
