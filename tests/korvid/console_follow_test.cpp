// The argument checks of LOOK, LOOKSRULE, FOLlow and MFOLLOW as a command
// file run by the korvid console shows them: each statement of the table is
// a file of its own, and the console names the failure on standard error.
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

std::string readtext(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(ConsoleFollow, ArgumentChecksOfTheRayAndFollowCommands) {
  const fs::path program = QB_KORVID_PROGRAM;
  ASSERT_TRUE(fs::exists(program)) << program;
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvidfollow_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const struct {
    const char* statement;
    const char* message;   // empty: the statement succeeds
  } cases[] = {
      {"LOOK FROm 5 7 VARiable N$ HX HY", "缺少值"},
      {"LOOK FROm 5 7 AT 800 VARiable N$ HX HY", "值超出范围"},
      {"LOOK FROm 2000000 7 AT 45 VARiable N$ HX HY", "长度或尺寸太大"},
      {"LOOK FROm 5 7 AT 45", "缺少值"},
      {"LOOK FROm 5 7 AT 45 VARiable N$ HX HY", ""},
      {"LOOKSRULE FROm 5 7 VARiable A B", "缺少值"},
      {"LOOKSRULE AT 45 VARiable A B", "缺少值"},
      {"LOOKSRULE FROm 5 7 AT 45 VARiable A B C D E F", ""},
      {"FOLlow TO 10 0 RIGht", "缺少值"},
      {"FOLlow FROm 0 0 TO 10 0 20 0 LEFt RIGht", "关键字冲突"},
      {"FOLlow FROm 0 0 TO 10 0 GAP 2000000", "长度或尺寸太大"},
      {"MFOLLOW GROUP", "缺少值"},
      {"MFOLLOW 0,0,LINETO", "缺少值"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path file = dir / ("s" + std::to_string(++n) + ".cmd");
    std::ofstream(file) << c.statement << "\n";
    const std::string cmd = "'" + program.string() + "' '" + file.string() + "' >'" + (dir / "out").string() +
                            "' 2>'" + (dir / "err").string() + "'";
    const int st = std::system(cmd.c_str());
    const int rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    const std::string err = readtext(dir / "err");
    if (*c.message == '\0') {
      EXPECT_EQ(rc, 0) << c.statement << "\n" << err;
    } else {
      EXPECT_EQ(rc, 1) << c.statement;
      EXPECT_NE(err.find(c.message), std::string::npos) << c.statement << "\n" << err;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
