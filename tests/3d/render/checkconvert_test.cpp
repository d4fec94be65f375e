// The conversion check of a saved design with its board and picture
// stages, which the renderer answers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../renderfixture.h"
#include "core/fold/fold3dtypes.h"
#include "core/fold/modelediting.h"
#include "korvid/context.h"

namespace {

class ConversionCheck : public RenderDocTest {};

TEST_F(ConversionCheck, BoardAndPictureStagesRunAndLeaveTheCallerAsItWas) {
  // A panel with a crease, saved by the console program.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("checkconvert_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "draw.cmd") << "FROM 0,0 TO 100,0\nFROM 100,0 TO 100,50\nFROM 100,50 TO 0,50\n"
                                     "FROM 0,50 TO 0,0\nFROM 50,0 TO 50,50 TYPE 2\n";
  const std::string file = (dir / "PANEL.QRD").string();
  const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                          file + "' draw.cmd >out 2>err";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  setcur3dstate(state());
  setcurview(view_);
  const int opengl = getuseopengl();
  setuseopengl(1);
  for (int board = 0; board <= 1; ++board) {
    for (int render = 0; render <= 1; ++render) {
      z3dtestdata test{file.c_str(), static_cast<uint8_t>(board), static_cast<uint8_t>(render)};
      EXPECT_EQ(checkConvertTo3D(&test), 0) << board << render;
      EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6) << board << render;
      clearmsg();
      // Each picture stage sets its own back end and puts the caller's back.
      EXPECT_EQ(getuseopengl(), 1);
      EXPECT_EQ(getcurdoc(), doc_);
      EXPECT_EQ(getcur3dstate(), state());
      EXPECT_EQ(getcurview(), view_);
    }
  }
  setuseopengl(opengl);
  setcur3dstate(nullptr);
  setcurview(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
