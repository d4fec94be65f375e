// Designs saved at the korvid console, opened into documents of their own
// and compared with the current design: the same design matches, one line
// moved or a scaled copy with a line out of place differs, a file that
// does not open gives 0.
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
#include "core/fold/modelediting.h"
#include "core/fold/tempdesigns.h"
#include "core/ws/wsrestore.h"

namespace {

namespace fs = std::filesystem;

const char* const kBox =
    "FROM 0,0 TO 100,0\n"
    "FROM 100,0 TO 100,50\n"
    "FROM 100,50 TO 0,50\n"
    "FROM 0,50 TO 0,0\n"
    "FROM 50,0 TO 50,50\n";

class CompareDesign : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    dir_ = fs::path(::testing::TempDir()) / ("korvidcompare_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (zdoc_tag* d : opened_) {
      destroydoc(d);
      std::free(d);
    }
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
  zdoc_tag* open(const std::string& file) {
    zdoc_tag* d = opendesigndoc(nullptr, file.c_str(), nullptr);
    if (d != nullptr) opened_.push_back(d);
    return d;
  }
  fs::path dir_;
  std::vector<zdoc_tag*> opened_;
};

}  // namespace

TEST_F(CompareDesign, TheSavedDesignMatchesAndAMovedLineDiffers) {
  const std::string box = save("BOX.QRD", kBox);
  zdoc_tag* current = open(box);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->foldmodel, nullptr);  // a flat design gets no 3D state
  EXPECT_EQ(getcurdoc(), doc_);
  EXPECT_EQ(iCompareDesign_impl(current, nullptr, current->rootsection, box.c_str()), 1);

  std::string moved = kBox;
  moved.replace(moved.find("FROM 50,0 TO 50,50"), 18, "FROM 52,0 TO 52,50");
  EXPECT_EQ(iCompareDesign_impl(current, nullptr, current->rootsection, save("MOVED.QRD", moved).c_str()), 2);
  // Twice the size, every line in its place: the sizes are matched first.
  const std::string twice =
      "FROM 0,0 TO 200,0\nFROM 200,0 TO 200,100\nFROM 200,100 TO 0,100\nFROM 0,100 TO 0,0\nFROM 100,0 TO 100,100\n";
  EXPECT_EQ(iCompareDesign_impl(current, nullptr, current->rootsection, save("TWICE.QRD", twice).c_str()), 1);
  // A line more in the saved design is found by the second pass.
  EXPECT_EQ(iCompareDesign_impl(current, nullptr, current->rootsection,
                                save("MORE.QRD", std::string(kBox) + "FROM 20,10 TO 30,10\n").c_str()),
            2);
  EXPECT_TRUE(msgok());
}

TEST_F(CompareDesign, FilesThatDoNotOpen) {
  const std::string box = save("BOX.QRD", kBox);
  zdoc_tag* current = open(box);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(iCompareDesign_impl(current, nullptr, current->rootsection, (dir_ / "NONE.QRD").c_str()), 0);
  std::ofstream(dir_ / "JUNK.QRD") << "this is no design";
  EXPECT_EQ(open((dir_ / "JUNK.QRD").string()), nullptr);
  EXPECT_EQ(iCompareDesign_impl(current, nullptr, current->rootsection, (dir_ / "JUNK.QRD").c_str()), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getcurdoc(), doc_);
  EXPECT_TRUE(is3dfilename("BOX.Q3D"));
  EXPECT_TRUE(is3dfilename("dir/box.q3d"));
  EXPECT_FALSE(is3dfilename(".Q3D"));
  EXPECT_FALSE(is3dfilename("box.qrd"));
}
