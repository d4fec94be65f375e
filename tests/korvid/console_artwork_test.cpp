// Comparison lines, the menu screen as geometry and placeholder updates run
// from a command file in the korvid console, as a separate process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "buildpaths.h"

namespace {

namespace fs = std::filesystem;

TEST(ConsoleArtwork, VerbsRunFromACommandFile) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvidartwork_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "a.cmd") << "FROM 0,0 TO 10,0\n"
                                  "COMPPLOT 1 BY 0 5 OFFSET2 2\n"
                                  "COMPPLOT SELECTION\n"
                                  "MTEXT\n"
                                  "PLACEUPD 1 ORIENT 1\n"
                                  "IF NOT (XORD(END((1)))=10)\n  SET FAIL = ZZQ\nENDIF\n";
  const std::string cmd = "'" + std::string(QB_KORVID_PROGRAM) + "' '" + (dir / "a.cmd").string() + "' >'" +
                          (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  const int st = std::system(cmd.c_str());
  std::ifstream e(dir / "err");
  std::stringstream s;
  s << e.rdbuf();
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << s.str();
  fs::remove_all(dir);
}

}  // namespace
