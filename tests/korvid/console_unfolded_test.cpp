// A tuck-end carton drawn and saved by the korvid console, opened again and
// turned into a 3D design: one design, a face per panel and flap, folds
// between two faces each, flat, named by their crease items, and faces whose
// areas add up to the area the console measured.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "buildpaths.h"
#include "../core/fold/foldfixture.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/surfaces3d.h"
#include "core/mfg/loops.h"
#include "core/ws/wsrestore.h"

namespace {

namespace fs = std::filesystem;

using ConsoleUnfolded = FoldDocTest;

// Writes the carton as console commands: all cuts, then all creases, then AREA, whose printed
// result the test reads. Panels run from left to right between x1 and x5, with the glue flap left
// of x1. A panel edge is either a crease, where a flap hangs on it, or a cut, as from x3 to x4 at
// the bottom.
std::string tuckendcommands() {
  const float w = 60, dp = 40, h = 120, glue = 15, tuck = 35, dust = 25;
  // With these sizes the x values are 0, 15, 75, 115, 175 and 215.
  const float x0 = 0, x1 = glue, x2 = x1 + w, x3 = x2 + dp, x4 = x3 + w, x5 = x4 + dp;
  using path = std::vector<std::pair<float, float>>;
  const std::vector<path> cuts = {
      {{x1, 0}, {x0, 5}, {x0, h - 5}, {x1, h}},
      {{x1, 0}, {x1, -tuck + 5}, {x1 + 5, -tuck}, {x2 - 5, -tuck}, {x2, -tuck + 5}, {x2, 0}},
      {{x2, 0}, {x2 + 3, -dust}, {x3 - 3, -dust}, {x3, 0}},
      {{x3, 0}, {x4, 0}},
      {{x4, 0}, {x4 + 3, -dust}, {x5 - 3, -dust}, {x5, 0}},
      {{x5, 0}, {x5, h}},
      {{x4, h}, {x4 + 3, h + dust}, {x5 - 3, h + dust}, {x5, h}},
      {{x3, h}, {x3, h + tuck - 5}, {x3 + 5, h + tuck}, {x4 - 5, h + tuck}, {x4, h + tuck - 5}, {x4, h}},
      {{x2, h}, {x2 + 3, h + dust}, {x3 - 3, h + dust}, {x3, h}},
      {{x1, h}, {x2, h}},
  };
  const std::vector<std::array<float, 4>> creases = {
      {x1, 0, x1, h}, {x2, 0, x2, h}, {x3, 0, x3, h}, {x4, 0, x4, h}, {x1, 0, x2, 0},
      {x2, 0, x3, 0}, {x4, 0, x5, 0}, {x2, h, x3, h}, {x3, h, x4, h}, {x4, h, x5, h},
  };
  std::ostringstream o;
  // A path of n points gives n-1 lines, each with its own FROM, so no line depends on where the
  // one before it ended.
  for (const path& p : cuts)
    for (size_t i = 0; i + 1 < p.size(); ++i)
      o << "FROM " << p[i].first << ',' << p[i].second << " TO " << p[i + 1].first << ',' << p[i + 1].second << '\n';
  for (const auto& c : creases) o << "FROM " << c[0] << ',' << c[1] << " TO " << c[2] << ',' << c[3] << " TYPE 2\n";
  o << "AREA\n";
  return o.str();
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(ConsoleUnfolded, SavedTuckEndCartonBecomesOneFoldedDesign) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvidunfolded_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "tuck.cmd") << tuckendcommands();
  const fs::path file = dir / "TUCK.QRD";
  // The cd makes tuck.cmd, out and err resolve inside the test's folder. With && a failed cd also
  // gives a non-zero status.
  const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                          file.string() + "' tuck.cmd >out 2>err";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << slurp(dir / "err");
  const std::string out = slurp(dir / "out");
  const size_t at = out.find("Area =");
  ASSERT_NE(at, std::string::npos) << out;
  // "Area =" has six characters, so reading starts right behind the sign. atof gives 0 when no
  // number follows, which the lower bound then catches. By hand the area is 24000 for the panels,
  // 1725 for the glue flap, 4150 for the tucks and 3700 for the dust flaps, 33575 in all.
  const double area = std::atof(out.c_str() + at + 6);
  EXPECT_GT(area, 30000.0);

  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  ASSERT_EQ(restoredesignfile(flat, file.string().c_str()), 1) << std::string(gwork->messagecode, 6);
  setcurdoc(doc_);
  clearmsg();
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int code = -1, images = 0;
  char partflag = 0;
  zitem* errors = nullptr;
  zitem* r24 = nullptr;
  zitem* r3 = nullptr;
  zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat, 0, 0, 0.0f, settings, &code, &errors, &r24,
                                     &r3, &partflag, &images);
  ASSERT_EQ(code, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->next, nullptr);
  int faces = 0;
  double sum = 0.0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    ++faces;
    sum += calcchainarea(f->outlineitems);
  }
  EXPECT_EQ(faces, 11);  // glue flap, four panels, two tucks, four dust flaps
  // Faces that overlapped or left a gap would move the sum away from the console's figure, even if
  // their number were right.
  EXPECT_NEAR(sum, area, 1.0);
  int folds = 0;
  // Folds are chained through masterlink, whereas faces are chained through next.
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    ++folds;
    EXPECT_NE(f->firstface, nullptr);
    EXPECT_NE(f->secondface, nullptr);
    EXPECT_NE(f->firstface, f->secondface);
    // An angle of pi means that the two faces lie in one plane.
    EXPECT_FLOAT_EQ(f->angle, 3.14159265f);
    ASSERT_NE(f->name, nullptr);
    float number = 0.0f;
    EXPECT_EQ(std::sscanf(f->name, "(,%f)", &number), 1) << f->name;
  }
  // Eleven faces joined without a ring need 11-1=10 folds, one for each crease drawn.
  EXPECT_EQ(folds, 10);
  idelitemlist_impl(&errors);
  idelitemlist_impl(&r24);
  idelitemlist_impl(&r3);
  discardnewdesigns(doc_);
  setcurdoc(doc_);
  // freedoc comes before free, as the struct itself came from calloc.
  freedoc(flat);
  std::free(flat);
  fs::remove_all(dir);
}

}  // namespace
