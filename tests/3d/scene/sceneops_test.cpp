// The scene operations on the tube carton drawn by the console: a pick and
// a miss in an 800 x 600 view, a copy with undo and redo, fold to meet over
// two designs, three frames of an animation; the values go to ops.txt and
// the scene is kept as ops.Q3D.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "buildpaths.h"
#include "../renderfixture.h"
#include "3d/render/animtimeline.h"
#include "3d/scene/designset.h"
#include "3d/scene/foldtomeet.h"
#include "3d/scene/selection.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/surfaces3d.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"

namespace {

namespace fs = std::filesystem;

using SceneOps = RenderDocTest;

// Draws the flat carton: a tapered flap from x 0 to 15, then an outline 40 high ending at x 335.
// The loop takes only the inner entries of xs, so the TYPE 2 lines fall at x 15, 115, 175 and 275
// and part panels 100, 60, 100 and 60 wide.
std::string tubecommands() {
  const float xs[] = {0, 15, 115, 175, 275, 335};
  std::ostringstream o;
  o << "FROM 15,0 TO 0,5\nFROM 0,5 TO 0,35\nFROM 0,35 TO 15,40\n";
  o << "FROM 15,0 TO 335,0\nFROM 335,0 TO 335,40\nFROM 335,40 TO 15,40\n";
  for (int i = 1; i <= 4; ++i) o << "FROM " << xs[i] << ",0 TO " << xs[i] << ",40 TYPE 2\n";
  return o.str();
}

// A file that cannot be opened gives an empty string, so a comparison fails instead of throwing.
std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(SceneOps, TubeCartonOperations) {
  const fs::path out = outdir();
  // The process id keeps test runs going at the same time out of each other's directory.
  const fs::path dir = fs::path(::testing::TempDir()) / ("sceneops_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which closes the file before the
  // program reads it.
  std::ofstream(dir / "tube.cmd") << tubecommands();
  const fs::path file = dir / "TUBE.QRD";
  // The cd lets the relative names tube.cmd, out and err resolve in the scratch directory.
  const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                          file.string() + "' tube.cmd >out 2>err";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << slurp(dir / "err");

  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  ASSERT_EQ(restoredesignfile(flat, file.string().c_str()), 1) << std::string(gwork->messagecode, 6);
  setcurdoc(doc_);
  clearmsg();
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  // Starts at -1 so that the check for 0 below shows the call really set it.
  int code = -1, images = 0;
  char partflag = 0;
  zitem* errors = nullptr;
  zitem* r24 = nullptr;
  zitem* r3 = nullptr;
  zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat, 0, 0, 0.0f, settings, &code, &errors, &r24,
                                     &r3, &partflag, &images);
  ASSERT_EQ(code, 0);
  ASSERT_NE(d, nullptr);
  // A quarter turn at each fold: the four folds add up to 360 degrees and close the tube. The
  // angles are set first because the refold below places the faces from them.
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->angle = 1.5707964f;
  refolddesignfaces(doc_, d);
  clearmsg();

  resetcamera3d(&view_->camera);
  // Across the tube rather than through it: azimuth 60, elevation 30.
  view_->camera.azimuth = 1.0471976f;
  view_->camera.elevation = 0.5235988f;
  view_->camera.words[0] = 800;
  view_->camera.words[1] = 600;
  view_->winwidth = 800;
  view_->winheight = 600;
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  setcurview(view_);

  std::ofstream ops(out / "ops.txt");
  // The centre of the 800 x 600 view must hit the carton; the point 5, 5 in the corner must not.
  const int pick = ifind3ddesign_impl(doc_, view_, 800, 600, 400, 300, 2) != nullptr ? 1 : 0;
  const int miss = ifind3ddesign_impl(doc_, view_, 800, 600, 5, 5, 2) != nullptr ? 1 : 0;
  ops << "pick\t" << pick << "\nmiss\t" << miss << "\n";
  EXPECT_EQ(pick, 1);
  EXPECT_EQ(miss, 0);

  // The copy below takes no design argument: it works on the selection, so the design is selected
  // first.
  toggle3ddesign(doc_, d);
  icopy3doffset_impl(150, 0, 0);
  const int copies = designcount(doc_);
  ops << "copy\t" << copies << "\n";
  EXPECT_EQ(copies, 2);
  // What idoundo3d and idoredo3d call for the current document.
  apply3dundo(0);
  const int undone = designcount(doc_);
  apply3dundo(1);
  const int redone = designcount(doc_);
  ops << "undo\t" << undone << "\nredo\t" << redone << "\n";
  EXPECT_EQ(undone, 1);
  EXPECT_EQ(redone, 2);

  // Fold to meet with the edges on the copy and the fold on the first.
  zfolddesign* c = d->next;
  // The copy is looked up only after the redo, so the pointer is to the design that is in the list
  // now.
  ASSERT_NE(c, nullptr);
  // A reference, so the picks are written straight into the state that the fold call reads.
  zmeetpicks& m = state()->meetpicks;
  m.mode = 1;
  m.lastpick = 3;
  m.designs[0] = c;
  m.designs[1] = d;
  m.designs[2] = c;
  m.faces[0] = c->facelist;
  m.faces[1] = d->facelist;
  m.faces[2] = c->facelist->next;
  m.fold1 = d->foldlist;
  m.moving[1][1] = 40;
  m.target[1][0] = 100;
  const int meet = iFoldToMeet_impl();
  ops << "meet\t" << meet << "\n";
  EXPECT_EQ(meet, -2);

  const int first = addframe3d(doc_);
  addframe3d(doc_);
  addframe3d(doc_);
  addframe3d(doc_);
  z3danimation* a = state()->curanim;
  // Checked before the animation is dereferenced to set a duration.
  ASSERT_NE(a, nullptr);
  a->behind->duration = 1.5f;
  const float seconds = iGetAnimationDuration_impl(doc_);
  ops << "frames\t" << seconds << "\nfirstframe\t" << first << "\n";
  EXPECT_FLOAT_EQ(seconds, 7.5f);
  EXPECT_EQ(first, 2);
  // Closing flushes the buffered lines; without it the comparison below could read a short file.
  ops.close();
  // Compares the whole text, so a value added, renamed or moved above must be changed here too.
  EXPECT_EQ(slurp(out / "ops.txt"), "pick\t1\nmiss\t0\ncopy\t2\nundo\t1\nredo\t2\nmeet\t-2\nframes\t7.5\nfirstframe\t2\n");

  savefoldvars(0);
  clearmsg();
  const fs::path q3d = out / "ops.Q3D";
  // A file left by an earlier run would otherwise satisfy the size check even if nothing was
  // written.
  fs::remove(q3d);
  EXPECT_EQ(savedesignfile(doc_, q3d.string().c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  EXPECT_GT(fs::file_size(q3d), 0u);
  clearmsg();

  setcurview(nullptr);
  // The three lists were filled through the pointers given to iaddunfolded_impl and are released
  // here by the test.
  idelitemlist_impl(&errors);
  idelitemlist_impl(&r24);
  idelitemlist_impl(&r3);
  close3dcontextfor(doc_);
  discardnewdesigns(doc_);
  setcurdoc(doc_);
  // Releases what the document holds; the record itself came from calloc and is freed separately,
  // after this.
  freedoc(flat);
  std::free(flat);
  // Only the scratch directory goes; ops.txt and ops.Q3D stay in the output directory.
  fs::remove_all(dir);
}

}  // namespace
