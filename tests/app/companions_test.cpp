// The locale reminder is a child of the program: reaped when it ends on
// its own, signalled only while it runs, and ended even when it ignores
// the request.
#include <gtest/gtest.h>

#include <QThread>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/types.h>

#include "app/companions.h"
#include "platform/base/winstyles.h"
#include "tests/app/doctesthelpers.h"

namespace {

namespace fs = std::filesystem;

// A "localert" of the given shell body in a folder of its own.
fs::path reminder(const std::string& name, const std::string& body) {
  const fs::path folder = doctest_helpers::freshoutputfolder("localert-" + name);
  const fs::path program = folder / "localert";
  std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(program, fs::perms::owner_all);
  return folder;
}

// No process of that id is left, not even one waiting to be reaped.
bool gone(long long pid) { return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

TEST(LocaleReminder, ARunningChildIsEndedAndReaped) {
  const struct {
    const char* name;
    const char* body;
  } cases[] = {
      {"running", "exec sleep 60"},
      // Asked to end, it does not: it is ended all the same.
      {"stubborn", "trap '' TERM\nexec sleep 60"},
  };
  for (const auto& c : cases) {
    LocaleReminder r;
    ASSERT_TRUE(r.Start(reminder(c.name, c.body).string())) << c.name;
    EXPECT_TRUE(r.Running()) << c.name;
    const long long pid = r.Pid();
    ASSERT_GT(pid, 0) << c.name;
    EXPECT_FALSE(gone(pid)) << c.name;
    r.Terminate(1);
    EXPECT_FALSE(r.Running()) << c.name;
    EXPECT_EQ(r.Pid(), 0) << c.name;
    EXPECT_TRUE(gone(pid)) << c.name;
  }
}

TEST(LocaleReminder, AChildThatEndedIsReapedAndNeverSignalled) {
  // The reminder that finds the locale fitting ends at once.
  const fs::path folder = reminder("quick", "echo $$ > \"$(dirname \"$0\")/pid\"\nexit 0");
  LocaleReminder r;
  ASSERT_TRUE(r.Start(folder.string()));
  for (int k = 0; k < 2000 && r.Running(); ++k) QThread::msleep(5);
  ASSERT_FALSE(r.Running()) << "the reminder did not end";
  EXPECT_EQ(r.Pid(), 0) << "an ended child has no id to signal";
  long long pid = 0;
  std::ifstream(folder / "pid") >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(gone(pid)) << "the ended child is reaped, not left a zombie";
  r.Terminate(1);
  EXPECT_EQ(r.Pid(), 0);
  // A folder without the program starts nothing.
  LocaleReminder none;
  EXPECT_FALSE(none.Start(doctest_helpers::freshoutputfolder("localert-none").string()));
  EXPECT_FALSE(none.Running());
  none.Terminate(1);
}

}  // namespace
