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
    // SAVE writes no file over another.
    for (const auto& f : fs::directory_iterator(dir_))
      if (f.path().extension() == ".QRD") fs::remove(f.path());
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

// The commands the desktop's drawing tools send for one drawing at the
// cursor point, then two UNDO and REDO pairs; the design is saved before the
// drawing and after each step.
TEST_F(ConsoleItemRefUndo, UndoTakesTheDrawingAndItsSubSectionAndRedoBringsBothBack) {
  struct Drawing {
    const char* name;
    const char* setup;    // before the design is saved as opened
    const char* command;  // as the desktop logs it
    const char* first;    // the first entry the drawing makes in "U1"
    bool typed = false;   // typed at the console, without an undo bracket
  };
  const Drawing drawings[] = {
      {"line", "", "at 10 len 100 ITEMREF (:U1,1) type 1 poi 0", ":U1 100 type 1 "},
      {"rectangle", "", "rect by 20 10 ITEMREF (:U1,1)", ":U1 100 section 'R1"},
      {"circle", "", "cen (10,10) radius (5) cp ITEMREF (:U1,1)", ":U1 100 type 1 "},
      {"construction line", "", "con from (30,30) at 30 type 34 ITEMREF (:U1,1)", ":U1 100 type 9"},
      {"paste", "COPYD (:,1..2) ITEM 1\n", "paste 1 ITEMREF (:U1,1)", ":U1 100 section 'C1"},
      {"typed line", "", "FROM 10,-100 TO 50,-100 ITEMREF (:U1,1)", ":U1 100 type 1 ", true},
      {"typed line and arc", "", "SC FROM 10,-100 AT 0 FINISH 90 TO 30,-90 ITEMREF (:U1,1)", ":U1 100 section 'SC1",
       true},
  };
  const char* const absent = "IF ITEMEXISTS('(:U1,1)')\n  SET FAIL = ZZQ%d\nENDIF\n";
  const char* const present = "IF NOT ITEMEXISTS('(:U1,1)')\n  SET FAIL = ZZQ%d\nENDIF\n";
  auto numbered = [](const char* check, int n) {
    char text[256];
    std::snprintf(text, sizeof text, check, n);
    return std::string(text);
  };
  for (const Drawing& d : drawings) {
    SCOPED_TRACE(d.name);
    std::string steps = std::string(d.setup) + "SAVE 'OPENED.QRD'\n";
    if (d.typed) steps += std::string(d.command) + "\n";
    else steps += "BEGINUNDO\nMOVE TO 10 -100\nLOGGEOM '" + std::string(d.command) + "'\nENDUNDO\n";
    steps += "SAVE 'DRAWN.QRD'\n";
    steps += numbered(present, 1);
    for (int pair = 1; pair <= 2; ++pair) {
      steps += "UNDO\nSAVE 'UNDO" + std::to_string(pair) + ".QRD'\n" + numbered(absent, 10 * pair);
      steps += "REDO\nSAVE 'REDO" + std::to_string(pair) + ".QRD'\n" + numbered(present, 10 * pair + 1);
    }
    ASSERT_EQ(run(steps), 0) << err_;

    const std::string before = opened("OPENED.QRD");
    const std::string drawn = opened("DRAWN.QRD");
    // The carton's items stay; the drawing goes into a new sub-section "U1"
    // of the root.
    ASSERT_NE(before.find("\n 4800 type 1 "), std::string::npos) << before;
    EXPECT_EQ(before.find("'U1"), std::string::npos) << before;
    EXPECT_NE(drawn.find(" 15000 section 'U1        '"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(d.first), std::string::npos) << drawn;
    // Apart from "U1" the entries are those of the design before.
    std::string others;
    std::istringstream lines(drawn.substr(0, drawn.find("\nWorkspace:")));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(" 15000 section", 0) != 0 && line.rfind(":U1", 0) != 0) others += line + "\n";
    EXPECT_EQ(others, before.substr(0, before.find("\nWorkspace:"))) << drawn;
    for (const char* name : {"UNDO1.QRD", "UNDO2.QRD"}) EXPECT_EQ(opened(name), before) << name;
    for (const char* name : {"REDO1.QRD", "REDO2.QRD"}) EXPECT_EQ(opened(name), drawn) << name;
  }
}

}  // namespace
