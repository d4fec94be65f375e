// The korvid console program run as a separate process: command files in
// the order given, standard input when none is named, failure reports on
// standard error only, and the exit status (0 clean, 1 a failure, 2 bad
// options). The build passes the program's path in QB_KORVID_PROGRAM.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readall(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The text in single quotes, for the shell.
std::string q(const std::string& text) {
  std::string out(1, '\'');
  out += text;
  out += '\'';
  return out;
}

class ConsoleProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = QB_KORVID_PROGRAM;
    ASSERT_TRUE(fs::exists(program_)) << program_;
    std::string name = "console_program_";
    name += std::to_string(getpid());
    name += '_';
    name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::path(::testing::TempDir()) / name;
    fs::create_directories(dir_ / "registry");
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  std::string file(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path p = dir_ / name;
    std::ofstream out(p, std::ios::binary);
    for (const std::string& l : lines) out << l << "\n";
    return p.string();
  }

  // Runs the program with the arguments (and standard input from a file when
  // one is given); returns the exit status, the outputs in out_ and err_.
  int run(const std::string& args, const std::string& input = "") {
    std::string cmd = "QUORBYX_REGISTRY_DIR=";
    cmd += q((dir_ / "registry").string()) + " " + q(program_.string()) + " " + args;
    cmd += " >";
    cmd += q((dir_ / "out.txt").string());
    cmd += " 2>";
    cmd += q((dir_ / "err.txt").string());
    cmd += " <";
    cmd += input.empty() ? std::string("/dev/null") : q(input);
    const int status = std::system(cmd.c_str());
    out_ = readall(dir_ / "out.txt");
    err_ = readall(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path program_;
  fs::path dir_;
  std::string out_;
  std::string err_;
};

// The second file reads what the first set: one document, files in order.
TEST_F(ConsoleProgram, FilesRunInTheOrderGiven) {
  const std::string first = file("first.cmd", {"SET A = 2*3;SET B = A+1"});
  const std::string second = file("second.cmd", {"IF B<>7", "SET FAIL = ZZQ", "ENDIF"});
  EXPECT_EQ(run(q(first) + " " + q(second)), 0) << err_;
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "");
  // The other way round B is undefined when the second file runs.
  EXPECT_EQ(run(q(second) + " " + q(first)), 1);
  EXPECT_NE(err_.find("second.cmd"), std::string::npos) << err_;
}

// A failure is reported on standard error with the statement and its caret;
// nothing of the report reaches standard output, and later files still run.
TEST_F(ConsoleProgram, FailureReportGoesToStandardError) {
  const std::string bad = file("bad.cmd", {"SET E = = 1"});
  const std::string good = file("good.cmd", {"SET A = 1"});
  EXPECT_EQ(run(q(bad) + " " + q(good)), 1);
  EXPECT_EQ(out_, "");
  EXPECT_NE(err_.find("SET E = = 1\n        ^"), std::string::npos) << err_;
  EXPECT_NE(err_.find("bad.cmd"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("good.cmd"), std::string::npos) << err_;
}

// A statement that fails while it is read names its own line, also when it
// is the first line of the file.
TEST_F(ConsoleProgram, UnknownVerbIsReportedAtItsOwnLine) {
  const std::string third = file("third.cmd", {"SET A = 1", "SET B = 2", "ZZQVERB 1"});
  EXPECT_EQ(run(q(third)), 1);
  EXPECT_NE(err_.find("Error in line  3 in file"), std::string::npos) << err_;
  const std::string first = file("first.cmd", {"ZZQVERB 1"});
  EXPECT_EQ(run(q(first)), 1);
  EXPECT_NE(err_.find("Error in line  1 in file"), std::string::npos) << err_;
}

TEST_F(ConsoleProgram, StandardInputWhenNoFileIsNamed) {
  const std::string ok = file("ok.txt", {"SET A = 2*3", "IF A<>6", "SET FAIL = ZZQ", "ENDIF"});
  EXPECT_EQ(run("", ok), 0) << err_;
  EXPECT_EQ(err_, "");
  const std::string bad = file("bad.txt", {"SET A = 1", "SET B = ZZQ"});
  EXPECT_EQ(run("", bad), 1);
  EXPECT_NE(err_.find("ZZQ"), std::string::npos) << err_;
  EXPECT_NE(err_.find("line  2"), std::string::npos) << err_;
  // Only the options: still standard input.
  EXPECT_EQ(run("--inch", ok), 0) << err_;
}

TEST_F(ConsoleProgram, BadOptionsExitWithTwo) {
  const std::string ok = file("ok.cmd", {"SET A = 1"});
  const std::string f = q(ok);
  const std::vector<std::string> bad = {"--no-such-option " + f, f + " --open", f + " -D",
                                       "-Dnovalue " + f, "--save '' " + f, "-x"};
  for (const std::string& args : bad) {
    EXPECT_EQ(run(args), 2) << args;
    EXPECT_EQ(out_, "") << args;
    EXPECT_NE(err_.find("usage"), std::string::npos) << args << ": " << err_;
  }
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(out_.find("usage"), std::string::npos);
}

// A file that cannot be opened is a failure, and the files after it run.
TEST_F(ConsoleProgram, MissingFileIsAFailure) {
  const std::string ok = file("ok.cmd", {"SET A = 1"});
  EXPECT_EQ(run(q((dir_ / "none.cmd").string()) + " " + q(ok)), 1);
  EXPECT_EQ(out_, "");
  EXPECT_NE(err_.find("none.cmd"), std::string::npos) << err_;
}

// Process variables in command files follow the document's unit.
TEST_F(ConsoleProgram, ProcessVariablesFollowTheUnit) {
  const std::string mm = file("mm.cmd", {"SET A = #I", "SET U$ = #UNITAB$", "SET N = SLENGTH(#UNIT$)",
                                         "IF (A<>25.4) OR (#M<>1) OR (SLENGTH(U$)<>2) OR (N<>11)",
                                         "SET FAIL = ZZQ", "ENDIF"});
  EXPECT_EQ(run(q(mm)), 0) << err_;
  const std::string inch = file("inch.cmd", {"SET A = #I", "SET N = SLENGTH(#UNIT$)",
                                             "IF (A<>1) OR (#M<>1/25.4) OR (N<>6)", "SET FAIL = ZZQ",
                                             "ENDIF"});
  EXPECT_EQ(run("--inch " + q(inch)), 0) << err_;
  // No digitised position in the console.
  const std::string x = file("x.cmd", {"SET X = #X"});
  EXPECT_EQ(run(q(x)), 1);
  EXPECT_NE(err_.find("No digitised position"), std::string::npos) << err_;
}

}  // namespace
