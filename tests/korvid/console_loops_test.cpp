// Bridges of a typed rule, a point inside drawn loops and the areas of a
// ring, as a command file run by the korvid console prints them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "buildpaths.h"

namespace {

namespace fs = std::filesystem;

// Blank lines are dropped, so the expected lists hold only printed values. A path that cannot be
// opened gives an empty list.
std::vector<std::string> readlines(const fs::path& p) {
  std::ifstream f(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

TEST(ConsoleLoops, BridgesInsideAndAreas) {
  const fs::path program = QB_KORVID_PROGRAM;
  ASSERT_TRUE(fs::exists(program)) << program;
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvidloops_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "loops.cmd";
  // The temporary stream is destroyed at the end of this statement, so the whole text is on disk
  // before the console starts.
  std::ofstream(file) << "FROM 0,0 TO 100,0\n"
                         "PRINT BRIDGES(1)\n"
                         "PRINT WIDTH(1)\n"
                         "DELETE 1\n"
                         "FROM 0,0 TO 10,0\nFROM 10,0 TO 10,10\nFROM 10,10 TO 0,10\nFROM 0,10 TO 0,0\n"
                         "PRINT INSIDE((5,5))\n"
                         "FROM 4,4 TO 4,6\nFROM 4,6 TO 6,6\nFROM 6,6 TO 6,4\nFROM 6,4 TO 4,4\n"
                         "AREa FILL VARiable A1 A2\n"
                         "PRINT A1\nPRINT A2\n";
  const std::string cmd = "'" + program.string() + "' '" + file.string() + "' >'" + (dir / "out").string() +
                          "' 2>'" + (dir / "err").string() + "'";
  const int st = std::system(cmd.c_str());
  // WEXITSTATUS means something only after a normal exit, so a console ended by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0) << readlines(dir / "err").size();
  // INSIDE is asked while only the 10 by 10 square is drawn. The inner loop runs from 4 to 6 both
  // ways, so the areas are 10*10 = 100 and 100-2*2 = 96.
  EXPECT_EQ(readlines(dir / "out"), (std::vector<std::string>{" 2", " 4.76", " 1", " 100", " 96"}));
  fs::remove_all(dir);
}

}  // namespace
