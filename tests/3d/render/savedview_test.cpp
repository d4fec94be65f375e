// The showcase of a saved 3D view: the tube carton folded, a second light
// added, the view turned a quarter round, the state saved into the
// document's variables and the workspace written; the console reads the
// view back from the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "buildpaths.h"
#include "../renderfixture.h"
#include "3d/render/glcontext.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/surfaces3d.h"
#include "core/lang/message.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
#include "tests/facility.h"

namespace {

namespace fs = std::filesystem;

using SavedViewShowcase = RenderDocTest;

// A path that cannot be opened gives an empty string instead of an exception, so a missing output
// file shows up below as text not found.
std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// std::system returns a wait status, not the exit code: a status of 256 decodes to 1. A shell
// ended by a signal gives -1, so it cannot pass for the 0 of success.
int run(const std::string& cmd) {
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(SavedViewShowcase, TubeCartonViewIsSavedAndReadBack) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const fs::path dir = fs::path(::testing::TempDir()) / ("savedview3d_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The TYPE 2 lines at x 15, 115, 175 and 275 split the outline into a strip 15 wide and panels
  // 100, 60, 100 and 60 wide. The temporary stream closes at the end of the statement, so the file
  // is complete before the program reads it.
  std::ofstream(dir / "tube.cmd") << "FROM 15,0 TO 0,5\nFROM 0,5 TO 0,35\nFROM 0,35 TO 15,40\n"
                                     "FROM 15,0 TO 335,0\nFROM 335,0 TO 335,40\nFROM 335,40 TO 15,40\n"
                                     "FROM 15,0 TO 15,40 TYPE 2\nFROM 115,0 TO 115,40 TYPE 2\n"
                                     "FROM 175,0 TO 175,40 TYPE 2\nFROM 275,0 TO 275,40 TYPE 2\n";
  const fs::path flatfile = dir / "TUBE.QRD";
  // The cd lets tube.cmd be named without its folder and puts out and err there, where the failure
  // message reads err.
  ASSERT_EQ(run("cd '" + dir.string() + "' && '" + QB_KORVID_PROGRAM + "' --save '" + flatfile.string() +
                "' tube.cmd >out 2>err"),
            0)
      << slurp(dir / "err");
  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  ASSERT_EQ(restoredesignfile(flat, flatfile.string().c_str()), 1) << std::string(gwork->messagecode, 6);
  setcurdoc(doc_);
  clearmsg();
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  int code = -1, images = 0;
  char partflag = 0;
  zitem* errors = nullptr;
  zitem* r24 = nullptr;
  zitem* r3 = nullptr;
  zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat, 0, 0, 0.0f, settings, &code, &errors, &r24,
                                     &r3, &partflag, &images);
  ASSERT_NE(d, nullptr);
  // Four folds of a quarter turn, in radians, add up to a full turn and close the tube. The faces
  // are refolded once, after the last angle is set.
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->angle = 1.5707964f;
  refolddesignfaces(doc_, d);
  clearmsg();

  // One light to start with; the view of a fresh document, fitted.
  state()->lightcount = 1;
  // The light and rotate calls below take no view argument, so the current view has to be set
  // before them.
  setcurview(view_);
  resetcamera3d(&view_->camera);
  view_->winwidth = 640;
  view_->winheight = 480;
  setcamera3d(doc_, view_, 640, 480, 1, 0.3f);
  ASSERT_EQ(iAddLight_impl(500, 100), 1);
  EXPECT_EQ(state()->lightcount, 2);
  iRotateViewRight_impl();
  // 2.0943951 radians is 120 degrees, the number FOLD.VANGLE must print later.
  EXPECT_NEAR(view_->camera.azimuth, 2.0943951f, 1e-5);
  // Lights and camera must be final here, and the variables must be in the document before it is
  // written.
  savefoldvars(1);
  // The saved workspace stays in the showcase folder for the console.
  const fs::path saved = outdir() / "saved.Q3D";
  // With an older file gone, the checks below can only be met by the one written now.
  fs::remove(saved);
  ASSERT_EQ(savedesignfile(doc_, saved.string().c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  clearmsg();

  std::ofstream(dir / "read.cmd") << "PRINT FOLD.FORMAT\nPRINT FOLD.NBASES\nPRINT FOLD.NLIGHT\nPRINT FOLD.VANGLE\n"
                                     "PRINT FOLD.VELEV\nPRINT FOLD.PERSP\nPRINT FOLD.E1$\n";
  // The exit status is not checked; the captured streams decide.
  run("'" + std::string(QB_KORVID_PROGRAM) + "' --open '" + saved.string() + "' '" + (dir / "read.cmd").string() +
      "' >'" + (dir / "read.out").string() + "' 2>'" + (dir / "read.err").string() + "'");
  const std::string out = slurp(dir / "read.out"), err = slurp(dir / "read.err");
  const fs::path outdir3d = outdir();
  std::ofstream(outdir3d / "savedview.txt") << out << err;
  // These are the first six PRINT results in order, the 2 being the starting light plus the added
  // one.
  EXPECT_NE(out.find(" 4\n 1\n 2\n 120\n 30\n 1\n"), std::string::npos) << out;
  EXPECT_NE((out + err).find("变量未定义"), std::string::npos) << out << err;

  idelitemlist_impl(&errors);
  idelitemlist_impl(&r24);
  idelitemlist_impl(&r3);
  close3dcontextfor(doc_);
  discardnewdesigns(doc_);
  setcurview(nullptr);
  setcurdoc(doc_);
  // The contents go first, while the structure still holds its pointers, then the calloc block
  // itself.
  freedoc(flat);
  std::free(flat);
  fs::remove_all(dir);
  EXPECT_TRUE(fs::exists(saved));
}

}  // namespace
