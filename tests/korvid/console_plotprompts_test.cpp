// GET, PROmpt and PLOt through the korvid console run as a separate process:
// GET reads the data line after it in the command file, PROmpt reads its
// answers from standard input, PLOt writes bitmap files. The build passes the program's path in
// QB_KORVID_PROGRAM.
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

class ConsolePlotPrompts : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = QB_KORVID_PROGRAM;
    ASSERT_TRUE(fs::exists(program_)) << program_;
    dir_ = fs::path(::testing::TempDir()) /
           ("console_prompt_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "registry");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string file(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path p = dir_ / name;
    std::ofstream out(p, std::ios::binary);
    for (const std::string& l : lines) out << l << "\n";
    return p.string();
  }
  static std::string readall(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Runs the command file with the typed lines on standard input.
  int run(const std::string& cmdfile, const std::vector<std::string>& typed = {}) {
    const std::string input = file("typed.txt", typed);
    const std::string cmd = "QUORBYX_REGISTRY_DIR='" + (dir_ / "registry").string() + "' '" + program_.string() +
                            "' '" + cmdfile + "' >'" + (dir_ / "out.txt").string() + "' 2>'" +
                            (dir_ / "err.txt").string() + "' <'" + input + "'";
    const int status = std::system(cmd.c_str());
    out_ = readall(dir_ / "out.txt");
    err_ = readall(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool printed(const std::string& text) const { return out_.find(text) != std::string::npos; }

  fs::path program_;
  fs::path dir_;
  std::string out_;
  std::string err_;
};

TEST_F(ConsolePlotPrompts, GetReadsTheDataLineAndTheFileGoesOnAfterIt) {
  EXPECT_EQ(run(file("get.cmd", {"GET GA GB", "1,2", "PRINT GA", "PRINT GB", "GET T$", "a, b  c", "PRINT T$"})), 0)
      << err_;
  EXPECT_TRUE(printed(" 1\n 2\n")) << out_;
  EXPECT_TRUE(printed("a, b  c")) << out_;  // a single text variable keeps blanks and commas
  // The data line is no statement: had it run, it would have failed.
  EXPECT_EQ(err_, "");
}

TEST_F(ConsolePlotPrompts, GetAtTheEndOfTheFileFails) {
  EXPECT_EQ(run(file("last.cmd", {"SET X = 1", "GET GA"})), 1);
  EXPECT_NE(err_.find("到达文件末尾"), std::string::npos) << err_;
  EXPECT_NE(err_.find("Error in line  2"), std::string::npos) << err_;
}

TEST_F(ConsolePlotPrompts, GetInALoopTakesTheLineAfterItEveryTime) {
  // The second pass runs the remembered line and the cached statement: the
  // data line after the GET must still be read, not the next data line.
  EXPECT_EQ(run(file("loop.cmd", {"SET TOT = 0", "SET CNT = 0", "LABEL 10", "GET GV", "5", "SET TOT = TOT+GV",
                                  "SET CNT = CNT+1", "IF (CNT<3)", "GOTO 10", "ENDIF", "PRINT TOT"})),
            0)
      << err_;
  EXPECT_TRUE(printed(" 15\n")) << out_;
}

TEST_F(ConsolePlotPrompts, PromptAnswersFromTheKeyboard) {
  const std::string f = file("prompt.cmd", {"PROMPT 'Values' VAR A B", "PRINT A", "PRINT B",
                                            "PROMPT 'Again' VAR C", "PRINT C", "PROMPT 'Fields' VAR D E",
                                            "PRINT D", "PRINT E", "PROMPT 'Last' VAR F", "PRINT 99"});
  EXPECT_EQ(run(f, {"1,2", "EX", "5", "(1+2) 3", "exit"}), 1);
  EXPECT_TRUE(printed(" 1\n 2\n")) << out_;
  // "EX" is no exit: it is evaluated, fails, and the prompt asks again.
  EXPECT_TRUE(printed("? ")) << out_;
  EXPECT_TRUE(printed(" 5\n")) << out_;
  EXPECT_TRUE(printed(" 3\n 3\n")) << out_;
  // "exit" ends the file with the exit code before PRINT 99.
  EXPECT_FALSE(printed(" 99")) << out_;
}

TEST_F(ConsolePlotPrompts, EmptyAnswersTakeTheDefaults) {
  const std::string f = file("defaults.cmd", {"PROMPT 'D' VAR N(7) T$('dflt')", "PRINT N", "PRINT T$",
                                              "PROMPT 'M' VAR M", "PRINT M"});
  EXPECT_EQ(run(f, {"", "", "4"}), 0) << err_;
  EXPECT_TRUE(printed(" 7\ndflt\n")) << out_;
  // No default: the message, "? " and the prompt again.
  EXPECT_TRUE(printed("缺少值")) << out_;
  EXPECT_TRUE(printed(" 4\n")) << out_;
}

TEST_F(ConsolePlotPrompts, ContinueWithoutAPendingAnswerExits) {
  EXPECT_EQ(run(file("cont.cmd", {"PROMPT 'C' CONT VAR Q", "PRINT 99"}), {"3"}), 1);
  EXPECT_FALSE(printed(" 99")) << out_;
}

TEST_F(ConsolePlotPrompts, ABitmapFileIsWrittenOnlyFromAWholePicture) {
  const fs::path png = dir_ / "T.PNG";
  const int rc = run(file("plot.cmd", {"FROM 0,0 TO 10,10", "PLOT PNG 400 300 OUTPUT '" + png.string() + "'"}));
  // A command file prints no plotting scale.
  EXPECT_FALSE(printed("Plotting scale is")) << out_;
  if (rc != 0) {
    // The picture could not be painted: no half-drawn file, and the
    // failure is the command's.
    EXPECT_FALSE(fs::exists(png));
    EXPECT_NE(err_.find("Error in line  2"), std::string::npos) << err_;
    return;
  }
  const std::string bytes = readall(png);
  ASSERT_GT(bytes.size(), 24u);
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<unsigned>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<unsigned>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<unsigned>(static_cast<uint8_t>(bytes[at + 3]));
  };
  EXPECT_EQ(be32(16), 400u);
  EXPECT_EQ(be32(20), 300u);
}

}  // namespace
