/*
 * Runs argument lists through the application's real parser and checks the resulting command line
 * record. Each list passes through parse(), which builds a short-lived application, so no state is
 * carried from one list to the next. Expected file names come from absolute(), which depends on
 * the current folder.
 */
#include "app/cmdline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

CKMCommandLineInfo parse(std::vector<std::string> params) {
  qb::desk::Application app;
  // The first argument is the program's own name, so the tested ones start at the second.
  params.insert(params.begin(), "quorbyx");
  app.setarguments(params);
  CKMCommandLineInfo info;
  app.parsecommandline(info);
  return info;
}

// Works on the text of the path alone, so the files named in the tests need not exist.
std::string absolute(const std::string& name) {
  return (std::filesystem::current_path() / name).lexically_normal().string();
}

TEST(CommandLine, OwnSwitchesInAnyCase) {
  for (const char* p : {"-REGSERVER", "/regserver", "ReGsErVeR", "-RegServer"}) {
    const CKMCommandLineInfo info = parse({p});
    EXPECT_EQ(info.RegisterServer(), 1u) << p;
    EXPECT_TRUE(info.filename.empty()) << p;
  }
  const CKMCommandLineInfo un = parse({"-UNREGSERVER"});
  EXPECT_EQ(un.UnregisterServer(), 1u);
  EXPECT_EQ(un.RegisterServer(), 0u);
  // Unregistering leaves the shell command at its new-file value.
  EXPECT_EQ(un.command, qb::desk::CommandLineInfo::shellcommand::filenew);
  const CKMCommandLineInfo rev = parse({"showrev"});
  EXPECT_EQ(rev.ShowRevision(), 1u);
}

TEST(CommandLine, FilesAndTheSplash) {
  CKMCommandLineInfo info = parse({"nosplash", "X.QRD"});
  EXPECT_FALSE(info.showsplash);
  EXPECT_TRUE(info.OpensFile());
  // Made absolute against the folder the program started in.
  EXPECT_EQ(info.filename, absolute("X.QRD"));
  info = parse({"PERFMON"});
  EXPECT_EQ(info.PerfMon(), 1u);
  EXPECT_FALSE(info.OpensFile());
  EXPECT_TRUE(info.filename.empty());
  info = parse({"PERFMON", "a/b.QRD"});
  EXPECT_EQ(info.filename, absolute("a/b.QRD"));
  info = parse({"Y.QRD"});
  EXPECT_TRUE(info.showsplash);
  // A switch after the file still lets it open.
  info = parse({"Y.QRD", "-nosplash"});
  EXPECT_TRUE(info.OpensFile());
  EXPECT_FALSE(info.showsplash);
  // An absolute path is no switch.
  info = parse({"/tmp/some design.QRD"});
  EXPECT_EQ(info.filename, "/tmp/some design.QRD");
  EXPECT_TRUE(info.OpensFile());
}

}  // namespace
