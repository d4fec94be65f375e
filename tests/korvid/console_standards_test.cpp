// Standards, tables and listings through the korvid console run as a
// separate process: READTABLE reads its table from the command file being
// run, NOW and LV print on standard output. The build passes the program's
// path in QB_KORVID_PROGRAM.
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

// Starts the console through the shell for each command file and keeps its exit status, standard
// output and standard error for the tests to search. SetUp gives every test its own directory,
// which holds the command files, the captured output and the registry the console is pointed at,
// and TearDown removes it. Tests write their input with file(), call run(), and then look at out_
// and err_, which the next run() overwrites.
class ConsoleStandards : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = QB_KORVID_PROGRAM;
    ASSERT_TRUE(fs::exists(program_)) << program_;
    // Process id and test name together keep tests running at the same time out of each other's
    // files.
    dir_ = fs::path(::testing::TempDir()) /
           ("console_std_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "registry");
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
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
  // Standard input comes from /dev/null, so the console cannot wait for typed input. The result is
  // the exit code, or -1 when the shell itself did not exit normally.
  int run(const std::string& cmdfile) {
    const std::string cmd = "QUORBYX_REGISTRY_DIR='" + (dir_ / "registry").string() + "' '" + program_.string() +
                            "' '" + cmdfile + "' >'" + (dir_ / "out.txt").string() + "' 2>'" +
                            (dir_ / "err.txt").string() + "' </dev/null";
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

TEST_F(ConsoleStandards, TablesAreReadFromTheCommandFileBeingRun) {
  const std::string longline(150, 'x');
  // Rows A and B give the 2 for NUMREC, and the 150 characters of longline, split as 132 + 18,
  // give the 2 for NDAT.
  const std::string f = file("table.cmd", {
      "DEFINE T.", "DEFINE T.NAME$", "DEFINE T.NXDATA", "SET T.NAME$ = 'Main'", "SET T.NXDATA = 1",
      "READTABLE VARIABLE T.", "Menu: Main", "A One x", longline, "-", "B Two y", "-", "-----",
      "PRINT T.R1.NUMREC", "PRINT T.NUMNOD", "PRINT T.R1.N1.ZDATA.NDAT",
      "READTABLE VARIABLE T.", "Menu: Main", "-----"});
  EXPECT_EQ(run(f), 1);
  // A line of more than 132 characters is read as two data lines; the
  // statements after the table run; a second table over T. fails where its
  // statement stands.
  EXPECT_TRUE(printed(" 2\n 1\n 2\n")) << out_ << err_;
  // The seven table lines taken in by the first READTABLE count as well, which puts the second
  // READTABLE at 17.
  EXPECT_NE(err_.find("Error in line 17"), std::string::npos) << err_;
  EXPECT_NE(err_.find("变量已经定义"), std::string::npos) << err_;
}

TEST_F(ConsoleStandards, NowPrintsTheStateOfTheCommandSystem) {
  // The view's position lines end with the working path of the view.
  EXPECT_EQ(run(file("now.cmd", {"NOW"})), 0) << err_;
  EXPECT_TRUE(printed("Current section is :\n")) << out_;
  EXPECT_TRUE(printed("KORVID Version 16.01.0 Jun 1 2004 12.1.4en")) << out_;
  EXPECT_TRUE(printed("Processes available: BRI M MO FILl CC1 CC4 CC5 TOOl CONG")) << out_;
  EXPECT_TRUE(printed("RESEQ")) << out_;
  EXPECT_TRUE(printed("Interfaces: EPSFb  EPSFOUTd  DXFc  DXFOUTb")) << out_;
  EXPECT_TRUE(printed("Plotter driver for ")) << out_;
}

TEST_F(ConsoleStandards, VariableListings) {
  const std::string vars = file("vars.txt", {"SIZE = 12", "NAME$ = 'box'"});
  EXPECT_EQ(run(file("lv.cmd", {"SET WW = 5", "DEFINE REC.", "DEFINE REC.AA", "SET REC.AA = 3", "LV",
                                 "LV REC.", "LV ALL", "LV .=", "LV FILE '" + vars + "'"})),
            0)
      << err_;
  // The embedded newlines also fix the order: REC. is listed directly before WW although WW was
  // set first.
  EXPECT_TRUE(printed("Workspace variables:\nREC.    = Record\nWW      = 5\n")) << out_;
  EXPECT_TRUE(printed("REC.    = Record:\n  AA      = 3\n")) << out_;
  EXPECT_TRUE(printed("Variables from file ")) << out_;
  EXPECT_TRUE(printed("SIZE    =  12")) << out_;
  EXPECT_TRUE(printed("NAME$   = box")) << out_;
  // The message says that nothing was found; as a mere warning it leaves the exit status at 0.
  EXPECT_NE(err_.find("什么也没有找到"), std::string::npos) << err_;  // the warning of LV .=
}

TEST_F(ConsoleStandards, ADamagedDesignFileGivesTheFileLayersCode) {
  const std::string design = (dir_ / "D.QRD").string();
  const std::string cmd = "'" + program_.string() + "' --save '" + design + "' '" +
                          file("make.cmd", {"SET WW = 5"}) + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string bytes = readall(design);
  // Without more than 300 bytes the loop below would change nothing and the file would stay
  // intact.
  ASSERT_GT(bytes.size(), 300u);
  for (size_t i = 300; i < bytes.size(); ++i) bytes[i] = '\xff';
  // The temporary stream is closed at the end of this statement, so the changed bytes are written
  // out before the console opens the file.
  std::ofstream(design, std::ios::binary) << bytes;
  EXPECT_EQ(run(file("lv.cmd", {"LV FILE '" + design + "'"})), 1);
  // Damage must not pass for a file that merely holds no variables.
  EXPECT_EQ(err_.find("什么也没有找到"), std::string::npos) << err_;
  // The line number is padded to two places, hence two spaces before 1 but one before 17 in the
  // table test.
  EXPECT_NE(err_.find("Error in line  1"), std::string::npos) << err_;
}

}  // namespace
