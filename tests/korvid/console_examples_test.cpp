// The example command files run by the korvid console as a new user runs
// them: each prints its report and writes its files. Every command file in
// the examples folder has its case here, so an example that stops working,
// or a new one without a test, fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"

namespace {

namespace fs = std::filesystem;

struct Example {
  const char* file;
  const char* options;             // before the file name
  std::vector<const char*> report;  // lines of standard output, in order
  std::vector<const char*> files;  // written into the working folder
};

const std::vector<Example>& examples() {
  static const std::vector<Example> all = {
      {"box.cmd", "--save BOX.QRD", {"Rectangle 100 x 50", "  Workspace saved in file BOX.QRD."}, {"BOX.QRD"}},
      {"first-steps.cmd", "", {"Box 120 x 80 x 65", "Surface 45200, big 0, flap 15"}, {}},
      {"carton.cmd",
       "--save CARTON.QRD",
       {"Carton 80 x 40 x 120 mm, board 0.4 mm", "Blank size: 256.6 x 231.2 mm", "Blank area: 449.9 cm2",
        "Rule length, Cut: 1199.4 mm", "Rule length, Crease: 964.8 mm", "Rule length, all: 2164.2 mm",
        "  Workspace saved in file CARTON.QRD."},
       {"CARTON.QRD", "CARTON.PNG", "CARTON.EPS"}},
  };
  return all;
}

class ConsoleExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("korvidexamples_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs korvid in the test's folder on the command file; standard output
  // and error are kept; the exit status is returned.
  int run(const std::string& options, const fs::path& file) {
    const std::string cmd = "cd '" + dir_.string() + "' && QUORBYX_REGISTRY_DIR='" + (dir_ / "reg").string() +
                            "' '" + QB_KORVID_PROGRAM + "' " + options + " '" + file.string() +
                            "' </dev/null >out 2>err";
    const int st = std::system(cmd.c_str());
    out_ = slurp(dir_ / "out");
    err_ = slurp(dir_ / "err");
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> outlines() const {
    std::vector<std::string> lines;
    std::istringstream in(out_);
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(l);
    return lines;
  }
  // The carton with one of its sizes set to another value.
  fs::path carton(const std::string& name, const std::string& value) {
    const std::string text = slurp(fs::path(QB_EXAMPLES_DIR) / "carton.cmd");
    const std::regex line("^SET " + name + " = .*$", std::regex::multiline);
    const std::string changed = std::regex_replace(text, line, "SET " + name + " = " + value);
    EXPECT_NE(changed, text) << name;
    const fs::path file = dir_ / "carton.cmd";
    std::ofstream(file, std::ios::binary) << changed;
    return file;
  }

  fs::path dir_;
  std::string out_, err_;
};

// The example designs that are opened rather than run.
const char* const kDesigns[] = {"OLDFORMAT.WSP"};

TEST_F(ConsoleExamples, EveryExampleHasItsCase) {
  std::set<std::string> known(std::begin(kDesigns), std::end(kDesigns));
  for (const Example& e : examples()) known.insert(e.file);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(QB_EXAMPLES_DIR)) {
    ++files;
    EXPECT_EQ(known.count(entry.path().filename().string()), 1u) << entry.path() << " has no case";
  }
  EXPECT_EQ(files, static_cast<int>(known.size()));
}

// The design in the old workspace format opens with its variables and is
// saved in the current one.
TEST_F(ConsoleExamples, TheOldFormatDesignOpensAndSaves) {
  std::ofstream(dir_ / "show.cmd") << "PRINT 'A=',NUMTEXT(A,1,2,0),' B=',NUMTEXT(B,1,0,0)\n";
  const std::string design = (fs::path(QB_EXAMPLES_DIR) / kDesigns[0]).string();
  ASSERT_EQ(run("--open '" + design + "' --save OLD.QRD", dir_ / "show.cmd"), 0) << err_;
  const std::vector<std::string> lines = outlines();
  ASSERT_FALSE(lines.empty()) << out_;
  EXPECT_EQ(lines[0], "A=0.25 B=-1500");
  EXPECT_GT(fs::exists(dir_ / "OLD.QRD") ? fs::file_size(dir_ / "OLD.QRD") : 0u, 0u);
}

// Run twice: the second run writes over the files of the first.
TEST_F(ConsoleExamples, EachPrintsItsReportAndWritesItsFiles) {
  for (const Example& e : examples()) {
    for (const char* f : e.files) fs::remove(dir_ / f);
    for (int pass = 1; pass <= 2; ++pass) {
      SCOPED_TRACE(std::string(e.file) + " run " + std::to_string(pass));
      ASSERT_EQ(run(e.options, fs::path(QB_EXAMPLES_DIR) / e.file), 0) << err_;
      EXPECT_EQ(err_, "");
      std::vector<std::string> want(e.report.begin(), e.report.end());
      EXPECT_EQ(outlines(), want) << out_;
      for (const char* f : e.files) EXPECT_GT(fs::exists(dir_ / f) ? fs::file_size(dir_ / f) : 0u, 0u) << f;
    }
  }
}

// The carton's plot tells cuts (black) from creases (red), in the picture
// and in the EPSF file; the saved design opens again with its rules.
TEST_F(ConsoleExamples, TheCartonPlotShowsItsRuleTypesApart) {
  ASSERT_EQ(run("--save CARTON.QRD", fs::path(QB_EXAMPLES_DIR) / "carton.cmd"), 0) << err_;
  const std::string png = slurp(dir_ / "CARTON.PNG");
  char code[7] = "      ";
  zimageitem* im = readimagebytes(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 2, code);
  ASSERT_NE(im, nullptr) << code;
  int black = 0, red = 0, other = 0;
  for (int32_t y = 0; y < im->height; ++y) {
    for (int32_t x = 0; x < im->width; ++x) {
      uint8_t rgb[3];
      ASSERT_TRUE(getimagepixel(im, y, x, rgb));
      if (rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255) continue;
      if (rgb[0] < 64 && rgb[1] < 64 && rgb[2] < 64) ++black;
      else if (rgb[0] > 192 && rgb[1] < 64 && rgb[2] < 64) ++red;
      else ++other;
    }
  }
  destroyimageitem(&im);
  EXPECT_GT(black, 1000);
  EXPECT_GT(red, 1000);
  EXPECT_EQ(other, 0);
  const std::string eps = slurp(dir_ / "CARTON.EPS");
  EXPECT_EQ(eps.rfind("%!", 0), 0u);
  EXPECT_NE(eps.find("0.00 1.00 1.00 0.00 K"), std::string::npos) << "the creases' red pen";
  // Opened again, the design has the lengths the report gave.
  std::ofstream(dir_ / "reopen.cmd") << "LENGTH TYPES 1 VARIABLE C\nLENGTH TYPES 2 VARIABLE K\n"
                                        "PRINT NUMTEXT(C,1,1,0),' ',NUMTEXT(K,1,1,0)\n";
  ASSERT_EQ(run("--open CARTON.QRD", dir_ / "reopen.cmd"), 0) << err_;
  EXPECT_EQ(outlines(), std::vector<std::string>{"1199.4 964.8"});
}

// The carton written as DXF and opened again keeps its cuts and creases
// apart: each rule type goes out in a colour of its own and comes back as
// the rule type it was, with the lengths the report gave.
TEST_F(ConsoleExamples, TheCartonsDxfKeepsItsRuleTypes) {
  ASSERT_EQ(run("--save CARTON.QRD", fs::path(QB_EXAMPLES_DIR) / "carton.cmd"), 0) << err_;
  std::ofstream(dir_ / "export.cmd") << "SAVE 'C.DXF' DXF\n";
  ASSERT_EQ(run("--open CARTON.QRD", dir_ / "export.cmd"), 0) << err_;
  // The carton's own report of its rule lengths, run on the drawing.
  const std::string text = slurp(fs::path(QB_EXAMPLES_DIR) / "carton.cmd");
  const size_t from = text.find("SET N = 1\n"), to = text.find("PRINT 'Rule length, all");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::ofstream(dir_ / "report.cmd") << text.substr(from, text.find('\n', to) + 1 - from);
  ASSERT_EQ(run("--open C.DXF", dir_ / "report.cmd"), 0) << err_;
  EXPECT_EQ(outlines(), (std::vector<std::string>{"Rule length, Cut: 1199.4 mm", "Rule length, Crease: 964.8 mm",
                                                  "Rule length, all: 2164.2 mm"}))
      << out_;
}

// Other sizes give another carton; sizes that make none stop the file with
// a message before anything is written.
TEST_F(ConsoleExamples, TheCartonFollowsItsSizes) {
  ASSERT_EQ(run("--save CARTON.QRD", carton("L", "100")), 0) << err_;
  const std::vector<std::string> lines = outlines();
  ASSERT_GE(lines.size(), 2u) << out_;
  EXPECT_EQ(lines[0], "Carton 100 x 40 x 120 mm, board 0.4 mm");
  EXPECT_EQ(lines[1], "Blank size: 296.6 x 231.2 mm");
  struct {
    const char* name;
    const char* value;
    const char* message;
  } bad[] = {
      {"L", "0", "值超出范围"},         {"W", "-5", "值超出范围"},
      {"T", "20", "值超出范围"},        {"D", "3000000", "长度或尺寸太大"},
      {"W", "2000000", "长度或尺寸太大"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(std::string(b.name) + " = " + b.value);
    for (const char* f : {"CARTON.QRD", "CARTON.PNG", "CARTON.EPS", "TUNE.EPSF1"}) fs::remove(dir_ / f);
    EXPECT_EQ(run("--save CARTON.QRD", carton(b.name, b.value)), 1);
    EXPECT_NE(err_.find(b.message), std::string::npos) << err_;
    for (const char* f : {"CARTON.QRD", "CARTON.PNG", "CARTON.EPS", "TUNE.EPSF1"})
      EXPECT_FALSE(fs::exists(dir_ / f)) << f;
  }
}

}  // namespace
