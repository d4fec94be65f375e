// Fold types set on the lines of a flat design, saved, and read by the
// korvid console opening the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "buildpaths.h"
#include "../core/fold/foldtypesfixture.h"
#include "core/ws/wssave.h"

namespace {

namespace fs = std::filesystem;

std::string readtext(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

using ConsoleFoldTypes = FoldTypesTest;

TEST_F(ConsoleFoldTypes, TheSavedTypesAndAnglesAreReadBack) {
  const fs::path program = QB_KORVID_PROGRAM;
  ASSERT_TRUE(fs::exists(program)) << program;
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvidtypes_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "TYPES.QRD").string();
  showcase();
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1) << std::string(gwork->messagecode, 6);

  std::ofstream(dir / "read.cmd") << "PRINT FOLDA.NKNOCK\nPRINT FOLDA.NTEAR\nPRINT FOLDA.TEAR.S1$\n"
                                     "PRINT FOLDA.NFOLDS\nPRINT FOLDA.I1$\nPRINT FOLDA.A1\n";
  const std::string cmd = "'" + program.string() + "' --open '" + file + "' '" + (dir / "read.cmd").string() +
                          "' >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  const int st = std::system(cmd.c_str());
  ASSERT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 0) << readtext(dir / "err");
  // No knock left, the torn lines as one selection, the crease's angle on
  // the first design.
  EXPECT_EQ(readtext(dir / "out"), "\n 0\n 0\n(:S,6..26)\n 1\n(:S,27.00)\n 1.2\n");
  fs::remove_all(dir);
}

}  // namespace
