// A folded design's fold state, written into its flat design and saved,
// read by the korvid console opening the file.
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
#include "../core/ws/oldwsfixture.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldvars.h"
#include "core/model/view.h"
#include "core/ws/wssave.h"

namespace {

namespace fs = std::filesystem;

// Makes a flat design and two folded copies of it in this process, writes the copies' angles and
// an animation into the flat design, and saves that. A separate console then opens the file and
// prints the stored variables, which are compared as text. The writing must come before the save,
// since the file is all that the two processes share.
std::string readtext(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

using ConsoleFoldState = FoldDocTest;

TEST_F(ConsoleFoldState, OpenedDesignsCarryTheirFoldState) {
  const fs::path program = QB_KORVID_PROGRAM;
  ASSERT_TRUE(fs::exists(program)) << program;
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvidfold_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "FOLDED.QRD").string();

  olddoc flat;
  zitemtree* u1 = flat.section(flat.root(), "U1", 100);
  flat.line(u1, 12, 10, 0, 10, 10);
  std::snprintf(flat.doc->docfilename, sizeof flat.doc->docfilename, "%s", file.c_str());
  // This identity ties a fold to its flat line; the console shows it as (U1,0.12).
  const std::string id = foldidentity("U1", 12);
  zfolddesign* copies[2] = {};
  for (int c = 0; c < 2; ++c) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    d->basefacep = d->facelist;
    d->copynumber = static_cast<int16_t>(c + 1);
    d->sourcedoc = flat.doc;
    std::snprintf(d->designname, sizeof d->designname, "%s", file.c_str());
    // The copies differ just in their angle, a quarter turn for the first and an eighth for the
    // second, so the output shows whether each angle went to its own copy.
    fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, c == 0 ? 1.5707963f : 0.7853982f)->name =
        strdup(id.c_str());
    copies[c] = d;
  }
  state()->nbases = 2;
  zview_tag* view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  view->camera.distance = 100.0f;
  view->camera.viewangle = 0.5f;
  z3danimation* a = newanimation(doc_, 0);
  a->framecount = 2;
  a->ahead = newchange();
  // The change of 1.5 on the first copy's fold is what ANIM.R1.F1$ must end with.
  addfoldchange(a->ahead, copies[0], copies[0]->foldlist, 1.5f, 0, 0);
  state()->curanim = a;
  isavefoldanglesindes_impl(doc_, view);
  std::free(view);
  ASSERT_EQ(savedesignfile(flat.doc, file.c_str(), 0), 1) << std::string(gwork->messagecode, 6);

  // The temporary stream closes at the end of the statement, so the command file is complete
  // before the console starts.
  std::ofstream(dir / "read.cmd") << "PRINT FOLDA.NFOLDS\nPRINT FOLDA.A1\nPRINT FOLDA.D2.A1\nPRINT FOLDA.I1$\n"
                                     "PRINT ANIM.R1.F1$\nPRINT FOLDA.GRAPH\n";
  const std::string cmd = "'" + program.string() + "' --open '" + file + "' '" + (dir / "read.cmd").string() +
                          "' >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  const int st = std::system(cmd.c_str());
  ASSERT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 0) << readtext(dir / "err");
  // Both copies fold along the same line, so NFOLDS is 1 and not 2. Angles are printed to two
  // decimals: 1.5707963 gives 1.57 and 0.7853982, read through D2, gives 0.79.
  EXPECT_EQ(readtext(dir / "out"), "\n 1\n 1.57\n 0.79\n(U1,0.12)\n1 1 1.500000\n 2\n");
  fs::remove_all(dir);
}

}  // namespace
