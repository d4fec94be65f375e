// Every group's dump against its golden table: items in order with their
// kinds, factory values, core variables and labels, groups with their key
// paths. A golden file is named after its class; a line "# args: ..." gives
// the tool further arguments (rows of a table), other "#" lines are notes.
// The tables are not a recording of what the code happens to build: each was
// checked once against the documented definition of its group (value names,
// their order and kinds, factory values, labels, core variables, child
// groups), and the code was mended where it departed. Change a table only
// together with a deliberate change of the group it describes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "buildpaths.h"

namespace {

std::string run(const std::string& args, int* status) {
  const std::string command = std::string(QB_OPTIONSDUMP_PROGRAM) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(GoldenTables, EveryGroupDumpsAsItsTable) {
  const std::filesystem::path dir = std::filesystem::path(QB_SOURCE_DIR) / "tests/defaults/golden";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".tsv") continue;
    ++files;
    const std::string cls = entry.path().stem().string();
    std::ifstream in(entry.path());
    std::string args = cls;
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("# args:", 0) == 0) args += line.substr(7);
      else if (!line.empty() && line[0] != '#') expected.push_back(line);
    }
    int status = -1;
    const std::vector<std::string> got = lines(run(args, &status));
    EXPECT_EQ(status, 0) << cls;
    const size_t n = std::max(got.size(), expected.size());
    for (size_t k = 0; k < n; ++k) {
      const std::string g = k < got.size() ? got[k] : "(nothing)";
      const std::string e = k < expected.size() ? expected[k] : "(nothing)";
      if (g != e) {
        ADD_FAILURE() << cls << " line " << k + 1 << "\n  got:      " << g << "\n  expected: " << e;
        break;
      }
    }
  }
  EXPECT_GT(files, 0);
}

TEST(GoldenTables, UnknownClassesAndBadArgumentsAreRefused) {
  int status = 0;
  run("CNoSuchGroup", &status);
  EXPECT_EQ(status, 2);
  run("", &status);
  EXPECT_EQ(status, 2);
  run("CDieFixDefaults SomeRow", &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
