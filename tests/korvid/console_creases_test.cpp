// Creases typed at the korvid console, saved, opened again and turned into
// 3D designs: crossing creases fold as numbered pieces, creases stopping
// short of the cut fold all the same, and a knock-down line listed in the
// design's fold-line classes folds nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "../core/fold/convertreport.h"
#include "../core/fold/foldfixture.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/itemends.h"
#include "core/ws/wsrestore.h"

namespace {

namespace fs = std::filesystem;

using ConsoleCreases = FoldDocTest;

// A closed 100 x 60 outline of four lines. They become items 1 to 4 of the root section, so the
// first line a test adds is item 5 and the second item 6. The names "(,5.00)" and "(,6.00)" below
// rely on that count.
const char* const kPanel =
    "FROM 0,0 TO 100,0\n"
    "FROM 100,0 TO 100,60\n"
    "FROM 100,60 TO 0,60\n"
    "FROM 0,60 TO 0,0\n";

// A file that cannot be opened gives an empty string, so a failure message built from it just
// lacks that text.
std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// What a test may look at once the documents are gone. names and lengths run in parallel, with one
// entry for each fold in foldlist order. code starts at -1, so a conversion that never sets it is
// not taken for the 0 of success.
struct zconverted {
  int code = -1;
  int faces = 0;
  std::vector<std::string> names;
  std::vector<float> lengths;
};

// Owns a scratch folder for the command file, the saved design and the console's out and err; the
// folder goes with the object.
class Drawing {
 public:
  // The process id keeps simultaneous runs apart and the tag keeps the tests of one run apart, so
  // each Drawing alive at the same time needs its own tag.
  explicit Drawing(const std::string& tag)
      : dir_(fs::path(::testing::TempDir()) / ("korvidcreases_" + tag + "_" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
  }
  ~Drawing() { fs::remove_all(dir_); }
  // Runs the commands through the console, saves the design and converts it.
  zconverted convert(zdoc_tag* doc3d, const std::string& commands) {
    zconverted r;
    // The unnamed stream closes at the end of this statement, so the commands are on disk before
    // the console starts.
    std::ofstream(dir_ / "draw.cmd") << commands;
    const fs::path file = dir_ / "PANEL.QRD";
    const std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                            file.string() + "' draw.cmd >out 2>err";
    const int st = std::system(cmd.c_str());
    // EXPECT rather than ASSERT, since ASSERT can only leave a function returning void. A failed
    // run is reported and the conversion still goes on.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << slurp(dir_ / "err") << slurp(dir_ / "out");
    zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat);
    EXPECT_EQ(restoredesignfile(flat, file.string().c_str()), 1) << std::string(gwork->messagecode, 6);
    // The 3D document is made current and the message cleared, so that the conversion does not
    // start with a code left by the restore.
    setcurdoc(doc3d);
    clearmsg();
    float settings[4] = {1.5625f, 3.5625f, 1.5875f, 0.5f};
    int images = 0;
    char partflag = 0;
    zitem* errors = nullptr;
    zitem* r24 = nullptr;
    zitem* r3 = nullptr;
    zfolddesign* d = iaddunfolded_impl(doc3d, nullptr, nullptr, 1, 0, flat, 0, 0, 0.0f, settings, &r.code, &errors,
                                       &r24, &r3, &partflag, &images);
    // Without a design the counts stay at zero and the lists empty, and only code tells why.
    if (d != nullptr) {
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) ++r.faces;
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
        // A fold without a name still gets an entry, which keeps names as long as lengths.
        r.names.push_back(f->name != nullptr ? f->name : "");
        r.lengths.push_back(listlength(f->items));
      }
    }
    idelitemlist_impl(&errors);
    idelitemlist_impl(&r24);
    idelitemlist_impl(&r3);
    // r holds copies of the names and lengths by now, so it does not depend on the designs dropped
    // here.
    discardnewdesigns(doc3d);
    // Done before flat is freed, so that the current document cannot be left pointing at released
    // memory.
    setcurdoc(doc3d);
    freedoc(flat);
    std::free(flat);
    return r;
  }
  // Runs the commands, saves the design and gives its conversion report.
  std::string report(const std::string& commands) {
    std::ofstream(dir_ / "report.cmd") << commands;
    const fs::path file = dir_ / "REPORT.QRD";
    const std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                            file.string() + "' report.cmd >out 2>err";
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << slurp(dir_ / "err") << slurp(dir_ / "out");
    // Preparing flat may change the current document; the earlier one is put back once flat is
    // gone.
    zdoc_tag* saved = getcurdoc();
    zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat);
    std::string out;
    // A design that cannot be restored leaves the report empty, which fails each test that looks
    // for a row in it.
    if (restoredesignfile(flat, file.string().c_str()) == 1) out = convreport::convertreport(flat);
    clearmsg();
    freedoc(flat);
    std::free(flat);
    setcurdoc(saved);
    return out;
  }

 private:
  fs::path dir_;
};

// The creases y=30 and x=50 meet at 50,30. They part the panel into four 50 x 30 faces and each
// other into two pieces, which makes four folds.
TEST_F(ConsoleCreases, CrossingCreasesFoldAsFourNumberedPieces) {
  Drawing draw("cross");
  const zconverted r =
      draw.convert(doc_, std::string(kPanel) + "FROM 0,30 TO 100,30 TYPE 2\nFROM 50,0 TO 50,60 TYPE 2\n");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.faces, 4);
  ASSERT_EQ(r.names.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    // The length is checked first because size() - 2 below would wrap round on a shorter name.
    ASSERT_GE(r.names[k].size(), 4u);
    EXPECT_EQ(r.names[k].front(), '(');
    EXPECT_EQ(r.names[k].substr(r.names[k].size() - 2), k % 2 == 0 ? "#1" : "#2") << r.names[k];
  }
  // Without "#1" and "#2" the first two names are equal: the pieces of one crease stand next to
  // each other.
  EXPECT_EQ(r.names[0].substr(0, r.names[0].size() - 2), r.names[1].substr(0, r.names[1].size() - 2));
}

// The crease is drawn 58 long, from 1 to 59, but the fold must measure 60, from cut to cut.
TEST_F(ConsoleCreases, ACreaseShortAtBothEndsFoldsTheWholeWidth) {
  Drawing draw("short");
  const zconverted r = draw.convert(doc_, std::string(kPanel) + "FROM 50,1 TO 50,59 TYPE 2\n");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.faces, 2);
  ASSERT_EQ(r.lengths.size(), 1u);
  EXPECT_NEAR(r.lengths[0], 60.0f, 1e-3);
}

TEST_F(ConsoleCreases, AKnockDownLineFoldsNothing) {
  Drawing draw("knock");
  // The crease is the fifth item of the root section: "(,5.00)".
  const zconverted r = draw.convert(doc_, std::string(kPanel) +
                                              "FROM 50,0 TO 50,60 TYPE 2\n"
                                              "DEFINE FOLDA. FOLDA.NKNOCK FOLDA.KNOCK. FOLDA.KNOCK.I1$\n"
                                              "SET FOLDA.NKNOCK = 1\n"
                                              "SET FOLDA.KNOCK.I1$ = '(,5.00)'\n");
  // Result 0 shows that the single face comes from a conversion that worked, not from one that
  // gave up.
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.faces, 1);
  EXPECT_TRUE(r.names.empty());
}

// The conversion report of each drawing: what the user sees come of it.
TEST_F(ConsoleCreases, TheConversionReportShowsTheFolds) {
  Drawing draw("report");
  std::string cross = draw.report(std::string(kPanel) + "FROM 0,30 TO 100,30 TYPE 2\nFROM 50,0 TO 50,60 TYPE 2\n");
  // The blank closing the searched text keeps "designs 1 " from matching a larger number such as
  // 10.
  EXPECT_NE(cross.find("result 0 designs 1 "), std::string::npos) << cross;
  EXPECT_NE(cross.find("design 1 faces 4 folds 4 "), std::string::npos) << cross;
  for (const char* name : {"(,5.00)#1\"", "(,5.00)#2\"", "(,6.00)#1\"", "(,6.00)#2\""})
    EXPECT_NE(cross.find(std::string("name \"") + name), std::string::npos) << name << "\n" << cross;
  // The point where the two creases cross must be a vertex.
  EXPECT_NE(cross.find("vertex 4 4 50.0000 30.0000 "), std::string::npos) << cross;

  const std::string shortcrease = draw.report(std::string(kPanel) + "FROM 50,1 TO 50,59 TYPE 2\n");
  EXPECT_NE(shortcrease.find("design 1 faces 2 folds 1 "), std::string::npos) << shortcrease;
  EXPECT_NE(shortcrease.find(" length 60.0000 faces "), std::string::npos) << shortcrease;

  const std::string knock = draw.report(std::string(kPanel) +
                                        "FROM 50,0 TO 50,60 TYPE 2\n"
                                        "DEFINE FOLDA. FOLDA.NKNOCK FOLDA.KNOCK. FOLDA.KNOCK.I1$\n"
                                        "SET FOLDA.NKNOCK = 1\n"
                                        "SET FOLDA.KNOCK.I1$ = '(,5.00)'\n");
  EXPECT_NE(knock.find("design 1 faces 1 folds 0 "), std::string::npos) << knock;
  // The line break ties the match to the start of a row, and the blank keeps it from matching the
  // word "folds".
  EXPECT_EQ(knock.find("\nfold "), std::string::npos) << knock;

  // A tear line listed in its class folds nothing either; the fold beside
  // it keeps its plain name.
  const std::string tear = draw.report(std::string(kPanel) +
                                       "FROM 30,0 TO 30,60 TYPE 2\n"
                                       "FROM 70,0 TO 70,60 TYPE 2\n"
                                       "DEFINE FOLDA. FOLDA.NTEAR FOLDA.TEAR. FOLDA.TEAR.I1$\n"
                                       "SET FOLDA.NTEAR = 1\n"
                                       "SET FOLDA.TEAR.I1$ = '(,5.00)'\n");
  EXPECT_NE(tear.find("design 1 faces 2 folds 1 "), std::string::npos) << tear;
  // The fold left is the crease at x=70, the sixth item. It is in one piece, so its name has no
  // "#" ending.
  EXPECT_NE(tear.find("start 70.0000 "), std::string::npos) << tear;
  EXPECT_NE(tear.find("name \"(,6.00)\""), std::string::npos) << tear;
  // The tear is drawn on its face as an inside line.
  bool drawn = false;
  std::istringstream rows(tear);
  for (std::string row; std::getline(rows, row);)
    if (row.rfind("line 1 ", 0) == 0 && row.find(" 30.0000 0.0000 30.0000 60.0000") != std::string::npos) drawn = true;
  EXPECT_TRUE(drawn) << tear;
  // Areas, the larger first: the tear at x=30 leaves 70 x 60 = 4200 on one side, counted across
  // the crease at 70, and 30 x 60 = 1800 on the other.
  EXPECT_NE(tear.find("pieces 2 4200.0000 1800.0000\n"), std::string::npos) << tear;
  EXPECT_NE(knock.find("pieces 0\n"), std::string::npos) << knock;

  // Torn across the second face: the first face and the part of the second
  // up to the tear hang together across the crease.
  const std::string second = draw.report(std::string(kPanel) +
                                         "FROM 30,0 TO 30,60 TYPE 2\n"
                                         "FROM 65,0 TO 65,60 TYPE 2\n"
                                         "DEFINE FOLDA. FOLDA.NTEAR FOLDA.TEAR. FOLDA.TEAR.I1$\n"
                                         "SET FOLDA.NTEAR = 1\n"
                                         "SET FOLDA.TEAR.I1$ = '(,6.00)'\n");
  // The tear is at x=65: 65 x 60 = 3900 joins the first face to part of the second, and 35 x 60 =
  // 2100 is the rest.
  EXPECT_NE(second.find("pieces 2 3900.0000 2100.0000\n"), std::string::npos) << second;
}

}  // namespace
