// The fixture box — a 100 x 60 base with four 40 high walls folded to 90
// degrees — drawn off screen solid and as a wire frame, and kept as a 3D
// document for the desktop program to open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "buildpaths.h"
#include "../renderfixture.h"
#include "3d/render/glcontext.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/surfaces3d.h"
#include "core/graphics/imagefiles.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
#include "tests/facility.h"

namespace {

namespace fs = std::filesystem;

using SceneBox = RenderDocTest;

// The outline is a cross of twelve lines, the corners between neighbouring walls left out: the
// base spans x 0 to 100 and y 0 to 60, and each wall reaches 40 past it, to y -40, x 140, y 100
// and x -40. The four TYPE 2 lines run round the base and become the four folds counted below.
const char* kBoxCommands =
    "FROM 0,0 TO 0,-40\nFROM 0,-40 TO 100,-40\nFROM 100,-40 TO 100,0\n"
    "FROM 100,0 TO 140,0\nFROM 140,0 TO 140,60\nFROM 140,60 TO 100,60\n"
    "FROM 100,60 TO 100,100\nFROM 100,100 TO 0,100\nFROM 0,100 TO 0,60\n"
    "FROM 0,60 TO -40,60\nFROM -40,60 TO -40,0\nFROM -40,0 TO 0,0\n"
    "FROM 0,0 TO 100,0 TYPE 2\nFROM 100,0 TO 100,60 TYPE 2\n"
    "FROM 100,60 TO 0,60 TYPE 2\nFROM 0,60 TO 0,0 TYPE 2\n";

// A file that cannot be opened gives an empty string, so a failure message built from it is merely
// blank.
std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(SceneBox, DrawnSolidAndWireAndSaved) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  const fs::path out = outdir();
  // The process id keeps test processes running side by side out of each other's directory.
  const fs::path dir = fs::path(::testing::TempDir()) / ("scenebox_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program reads it.
  std::ofstream(dir / "box.cmd") << kBoxCommands;
  const fs::path file = dir / "BOX.QRD";
  const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                          file.string() + "' box.cmd >out 2>err";
  const int st = std::system(cmd.c_str());
  // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first.
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << slurp(dir / "err");

  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  ASSERT_EQ(restoredesignfile(flat, file.string().c_str()), 1) << std::string(gwork->messagecode, 6);
  setcurdoc(doc_);
  clearmsg();
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  // Starting at -1, the code can pass the check for 0 only if the conversion sets it.
  int code = -1, images = 0;
  char partflag = 0;
  zitem* errors = nullptr;
  zitem* r24 = nullptr;
  zitem* r3 = nullptr;
  zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat, 0, 0, 0.0f, settings, &code, &errors, &r24,
                                     &r3, &partflag, &images);
  ASSERT_EQ(code, 0);
  ASSERT_NE(d, nullptr);
  int faces = 0, folds = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) ++faces;
  EXPECT_EQ(faces, 5);
  // Folds are chained through masterlink, not next as the faces are. The loop only stores the
  // quarter turn in radians; the faces are refolded afterwards, once every fold has its angle.
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    f->angle = 1.5707964f;
    ++folds;
  }
  EXPECT_EQ(folds, 4);
  refolddesignfaces(doc_, d);
  // Red is in the low byte: red 32, green 80, blue 160.
  setmaterialfromcolour(&d->outside, 0x00A05020u, 0.0f);
  clearmsg();

  resetcamera3d(&view_->camera);  // azimuth and elevation 30, white
  view_->camera.azimuth = view_->camera.elevation = 0.5235988f;
  view_->camera.background = 0x00FFFFFFu;
  view_->camera.words[0] = 800;
  view_->camera.words[1] = 600;
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  state()->viewmode = 0;
  zimageitem* solid = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->width, 800);
  EXPECT_EQ(solid->height, 600);
  writepng(solid, out / "box-solid.png");
  state()->viewmode = 1;
  zimageitem* wire = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  ASSERT_NE(wire, nullptr);
  writepng(wire, out / "box-wire.png");
  // The wire frame leaves the walls open: far less ink than the solid box.
  EXPECT_GT(inked(solid), 0.05);
  // Without this floor a blank wire picture would satisfy the comparison below.
  EXPECT_GT(inked(wire), 0.001);
  EXPECT_LT(inked(wire), inked(solid));
  state()->viewmode = 0;
  destroyimageitem(&solid);
  destroyimageitem(&wire);

  const fs::path q3d = out / "box.Q3D";
  // A file left by an earlier run would otherwise let the size check pass.
  fs::remove(q3d);
  EXPECT_EQ(savedesignfile(doc_, q3d.string().c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  EXPECT_GT(fs::file_size(q3d), 0u);

  idelitemlist_impl(&errors);
  idelitemlist_impl(&r24);
  idelitemlist_impl(&r3);
  close3dcontextfor(doc_);
  // The design was converted from the flat document, so it is discarded before that document goes.
  // freedoc() comes before std::free(), which releases the calloc'd structure itself.
  discardnewdesigns(doc_);
  setcurdoc(doc_);
  freedoc(flat);
  std::free(flat);
  fs::remove_all(dir);
}

}  // namespace
