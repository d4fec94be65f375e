// Undo and redo of an item the desktop places by an item reference into a
// new numbered sub-section of the root: on the example carton, the commands
// a drawing tool sends run in the korvid console, and the design saved after
// each UNDO and REDO is opened again and compared with the design before.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "buildpaths.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "tests/core/model/designtree.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ConsoleItemRefUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("korviditemrefundo_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The carton, then the statements; the exit status.
  int run(const std::string& statements) {
    std::ofstream(dir_ / "steps.cmd") << statements;
    const std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' '" +
                            (fs::path(QB_EXAMPLES_DIR) / "carton.cmd").string() + "' steps.cmd >out 2>err";
    const int st = std::system(cmd.c_str());
    err_ = slurp(dir_ / "err");
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // A design the statements saved, opened again, as text.
  std::string opened(const char* name) {
    zdoc_tag* saveddoc = getcurdoc();
    zview_tag* savedview = getcurview();
    zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    std::string text;
    if (restoredesignfile(doc, (dir_ / name).string().c_str()) == 1) text = designtree(doc);
    else ADD_FAILURE() << name << " " << std::string(gwork->messagecode, 6);
    clearmsg();
    freedoc(doc);
    std::free(doc);
    setcurdoc(saveddoc);
    setcurview(savedview);
    return text;
  }

  fs::path dir_;
  std::string err_;
};

// The commands the desktop's line tool sends for one line from the cursor
// point, then two UNDO and REDO pairs; the design is saved before the line
// and after each step.
TEST_F(ConsoleItemRefUndo, UndoTakesTheLineAndItsSubSectionAndRedoBringsBothBack) {
  const std::string absent =
      "IF ITEMEXISTS('(:U1,1)')\n  SET FAIL = ZZQ%d\nENDIF\n";
  const std::string present =
      "IF NOT ITEMEXISTS('(:U1,1)') OR ABSolute(LENGTH((:U1,1))-100)>0.001\n  SET FAIL = ZZQ%d\nENDIF\n";
  auto numbered = [](const std::string& check, int n) {
    char text[256];
    std::snprintf(text, sizeof text, check.c_str(), n);
    return std::string(text);
  };
  std::string steps =
      "SAVE 'OPENED.QRD'\n"
      "BEGINUNDO\n"
      "MOVE TO 10 -100\n"
      "LOGGEOM 'at 10 len 100 ITEMREF (:U1,1) type 1 poi 0'\n"
      "ENDUNDO\n"
      "SAVE 'DRAWN.QRD'\n";
  steps += numbered(present, 1);
  for (int pair = 1; pair <= 2; ++pair) {
    steps += "UNDO\nSAVE 'UNDO" + std::to_string(pair) + ".QRD'\n" + numbered(absent, 10 * pair);
    steps += "REDO\nSAVE 'REDO" + std::to_string(pair) + ".QRD'\n" + numbered(present, 10 * pair + 1);
  }
  ASSERT_EQ(run(steps), 0) << err_;

  const std::string before = opened("OPENED.QRD");
  const std::string drawn = opened("DRAWN.QRD");
  // The carton's items stay; the line goes into a new sub-section "U1" of
  // the root, as its first item.
  ASSERT_NE(before.find("\n 4800 type 1 "), std::string::npos) << before;
  EXPECT_EQ(before.find("'U1"), std::string::npos) << before;
  EXPECT_NE(drawn.find(" 15000 section 'U1        '"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(":U1 100 type 1 "), std::string::npos) << drawn;
  EXPECT_EQ(drawn.substr(0, drawn.find(" 15000 section")), before.substr(0, before.find("\nWorkspace:")))
      << drawn;
  for (const char* name : {"UNDO1.QRD", "UNDO2.QRD"}) EXPECT_EQ(opened(name), before) << name;
  for (const char* name : {"REDO1.QRD", "REDO2.QRD"}) EXPECT_EQ(opened(name), drawn) << name;
}

}  // namespace
