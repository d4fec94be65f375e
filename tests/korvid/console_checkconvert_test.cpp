// Saved designs checked for their conversion to 3D: a panel with a crease
// folds, a lone open line gives no 3D design, missing and damaged files do
// not open, and the caller's context is current again on every path.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "buildpaths.h"
#include "../core/fold/foldfixture.h"
#include "core/fold/fold3dtypes.h"
#include "core/fold/modelediting.h"
#include "core/model/view.h"
#include "korvid/crashlog.h"

namespace {

namespace fs = std::filesystem;

class CheckConvert : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    dir_ = fs::path(::testing::TempDir()) / ("korvidcheck_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    setcur3dstate(state());
    setcurview(&view_);
  }
  void TearDown() override {
    setcur3dstate(nullptr);
    setcurview(nullptr);
    fs::remove_all(dir_);
    FoldDocTest::TearDown();
  }
  std::string save(const std::string& name, const std::string& commands) {
    std::ofstream(dir_ / "draw.cmd") << commands;
    const fs::path file = dir_ / name;
    const std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                            file.string() + "' draw.cmd >out 2>err";
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    return file.string();
  }
  int check(const std::string& file, uint8_t board = 0, uint8_t render = 0) {
    z3dtestdata t{file.c_str(), board, render};
    const int r = checkConvertTo3D(&t);
    // The caller's fold document, state and view are current again.
    EXPECT_EQ(getcurdoc(), doc_);
    EXPECT_EQ(getcur3dstate(), state());
    EXPECT_EQ(getcurview(), &view_);
    return r;
  }
  fs::path dir_;
  zview_tag view_{};
};

}  // namespace

TEST_F(CheckConvert, APanelWithACreaseFoldsAndAnOpenLineDoesNot) {
  const std::string panel = save("PANEL.QRD",
                                 "FROM 0,0 TO 100,0\nFROM 100,0 TO 100,50\nFROM 100,50 TO 0,50\nFROM 0,50 TO 0,0\n"
                                 "FROM 50,0 TO 50,50 TYPE 2\n");
  EXPECT_EQ(check(panel), 0);
  EXPECT_TRUE(msgok());  // no board or picture stage ran
  // With the board and picture stages as well.
  EXPECT_EQ(check(panel, 1, 1), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(check(save("LINE.QRD", "FROM 0,0 TO 100,0\n")), 8);
}

TEST_F(CheckConvert, FilesThatDoNotOpen) {
  EXPECT_EQ(check((dir_ / "NONE.QRD").string()), 7);
  std::ofstream(dir_ / "JUNK.QRD") << "no design at all";
  EXPECT_EQ(check((dir_ / "JUNK.QRD").string()), 7);
  const std::string panel = save("PANEL.QRD", "FROM 0,0 TO 100,0\nFROM 100,0 TO 100,50\nFROM 100,50 TO 0,50\n");
  std::string bytes;
  {
    std::ifstream in(panel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    bytes = s.str();
  }
  std::ofstream(dir_ / "CUT.QRD", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  EXPECT_EQ(check((dir_ / "CUT.QRD").string()), 7);
  z3dtestdata none{nullptr, 0, 0};
  EXPECT_EQ(checkConvertTo3D(&none), 7);
  EXPECT_TRUE(msgok());
}
