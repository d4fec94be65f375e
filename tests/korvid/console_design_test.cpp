// The korvid console with --open DESIGN and --save DESIGN, run as a separate
// process: a design saved by one run is opened by the next; a design that
// cannot be restored ends the run with status 1 and the message on standard
// error. The build passes the program's path in QB_KORVID_PROGRAM.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "buildpaths.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/ws/cmdlog.h"
#include "core/ws/wslog.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
#include "tests/core/ws/wsrawfile.h"

namespace {

namespace fs = std::filesystem;

// Gives an empty string when the file cannot be opened.
std::string readtext(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

// Each console run is a process of its own, so a value can pass from one to the next only through
// the design file.
TEST(ConsoleDesign, OpenAndSaveDesigns) {
  const fs::path program = QB_KORVID_PROGRAM;
  ASSERT_TRUE(fs::exists(program)) << program;
  const fs::path dir = fs::path(::testing::TempDir()) / ("korviddesign_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Returns the full path, so that writing the file can stand inside the argument of run. The
  // stream is closed before the path is returned.
  auto write = [&](const char* name, const char* text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  // Gives the exit status, or -1 when the program did not end normally, a value no exit status can
  // have. Each run writes out and err afresh, so readtext shows the latest run only.
  auto run = [&](const std::string& args) {
    const std::string cmd = "'" + program.string() + "' " + args + " >'" + (dir / "out").string() + "' 2>'" +
                            (dir / "err").string() + "'";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  const std::string first = (dir / "FIRST.QRD").string();
  const std::string second = (dir / "SECOND.QRD").string();
  EXPECT_EQ(run("--save '" + first + "' '" + write("a.cmd", "SET ZW=40\n") + "'"), 0) << readtext(dir / "err");
  // b.cmd never sets ZW: ZH becomes 40/2 = 20 only if ZW came back from FIRST.QRD.
  EXPECT_EQ(run("--open '" + first + "' --save '" + second + "' '" + write("b.cmd", "SET ZH=ZW/2\n") + "'"), 0)
      << readtext(dir / "err");

  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  ASSERT_EQ(restoredesignfile(doc, second.c_str()), 1) << std::string(gwork->messagecode, 6);
  float v = 0.0f;
  EXPECT_EQ(getrealvarbyname(doc, "ZW", &v), 1);
  EXPECT_EQ(v, 40.0f);
  EXPECT_EQ(getrealvarbyname(doc, "ZH", &v), 1);
  EXPECT_EQ(v, 20.0f);
  clearmsg();
  // gwork outlives this document, so its codes are cleared for the tests that follow in the same
  // process.
  gwork->pendingcode[0] = ' ';
  // The current document must not point at doc once it is freed.
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);

  const std::string missing = (dir / "MISSING.QRD").string();
  EXPECT_EQ(run("--open '" + missing + "' '" + write("c.cmd", "SET ZW=1\n") + "'"), 1);
  const std::string err = readtext(dir / "err");
  EXPECT_NE(err.find("korvid: cannot restore " + missing), std::string::npos) << err;
  // More than the first line must be there: the reason for the failure has to follow it.
  EXPECT_GT(err.size(), ("korvid: cannot restore " + missing + "\n").size() + 1) << err;
  // A drawing piped in cannot be read twice: said so, not taken for a
  // file of another kind.
  const std::string piping = "cat '" + first + "' | '" + program.string() + "' --open /dev/stdin '" +
                             write("d.cmd", "SET ZW=1\n") + "' 2>'" + (dir / "err").string() + "'";
  const int st = std::system(piping.c_str());
  EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 1);
  const std::string piped = readtext(dir / "err");
  EXPECT_NE(piped.find("korvid: cannot restore /dev/stdin: a design is opened from a file, not from a pipe"),
            std::string::npos)
      << piped;
  fs::remove_all(dir);
}

// A design that includes another carries it in its file: it opens again
// with the included items where they were.
TEST(ConsoleDesign, SavedDesignsCarryTheDesignsTheyInclude) {
  const fs::path program = QB_KORVID_PROGRAM;
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvidinc_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Every call writes s.cmd again, so each run sees its own statements only.
  auto run = [&](const std::string& args, const char* statements) {
    std::ofstream(dir / "s.cmd") << statements;
    const std::string cmd = "'" + program.string() + "' " + args + " '" + (dir / "s.cmd").string() + "' >'" +
                            (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  const std::string lid = (dir / "LID.QRD").string();
  const std::string box = (dir / "BOX.QRD").string();
  ASSERT_EQ(run("--save '" + lid + "'", "FROM 0,0 TO 10,0\n"), 0) << readtext(dir / "err");
  // BY 0 3 moves the lid's line to run from 0,3 to 10,3, while the box's own line ends at x=5.
  ASSERT_EQ(run("--save '" + box + "'", ("INCLUDE \"" + lid + "\" BY 0 3\nFROM 0,0 TO 5,5\n").c_str()), 0)
      << readtext(dir / "err");
  ASSERT_EQ(run("--open '" + box + "'", "SIZE\n"), 0) << readtext(dir / "err");
  const std::string out = readtext(dir / "out");
  // The width of 10 can come only from the included line; without it X would end at 5.00.
  EXPECT_NE(out.find("X:     0.00    10.00"), std::string::npos) << out;
  fs::remove_all(dir);
}

// Standard output that cannot be written fails the run: the design is not
// saved over and the status is 1, with the reason on standard error.
TEST(ConsoleDesign, OutputThatCannotBeWrittenFailsTheRun) {
  const fs::path program = QB_KORVID_PROGRAM;
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvidfull_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "a.cmd") << "SET ZW=40\n";
  const fs::path design = dir / "X.QRD";
  // On Linux each write to /dev/full fails as if the disk were full, while the error text still
  // goes to an ordinary file.
  const std::string cmd = "'" + program.string() + "' --save '" + design.string() + "' '" + (dir / "a.cmd").string() +
                          "' >/dev/full 2>'" + (dir / "err").string() + "'";
  const int st = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 1);
  EXPECT_NE(readtext(dir / "err").find("korvid: cannot write standard output"), std::string::npos)
      << readtext(dir / "err");
  fs::remove_all(dir);
}

// A design opened by the console keeps its command log and standard list
// through --open and --save, as a design window keeps them.
TEST(ConsoleDesign, DesignKeepsItsLogAndListThroughOpenAndSave) {
  // The document is built in this process, saved, passed through the console and read back here,
  // so that its log and list can be compared with what was put in.
  const fs::path program = QB_KORVID_PROGRAM;
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvidlog_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string first = (dir / "LOGGED.QRD").string();
  const std::string second = (dir / "AGAIN.QRD").string();
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  doc->loaded = 1;
  // The root section has to exist before initenviron, which is given it as an argument.
  doc->rootsection = newnamedtreenode("");
  initenviron(doc, doc->rootsection, &doc->workenv);
  iaddundocmd_impl(doc, nullptr, 3, "SET ZW=40");
  iaddundocmd_impl(doc, nullptr, 1, "SET ZH=ZW/2");
  iaddundocmd_impl(doc, nullptr, 2, "SET ZA=ZW*ZH");
  doc->undo.stepopen = 0;
  // The last argument is the length of the text without its closing zero: 9 characters here and 8
  // in the next line.
  addstdline(doc, "SET ZW=40", 9);
  addstdline(doc, "! <- MEN", 8);
  doc->parametric = 1;
  clearmsg();
  ASSERT_EQ(savedesignfile(doc, first.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  if (getcurdoc() == doc) setcurdoc(nullptr);
  // Only the contents are released. The block itself is used again after initdoc below and is
  // freed at the end of the test.
  freedoc(doc);

  std::ofstream(dir / "c.cmd") << "SET ZQ=1\n";
  const std::string cmd = "'" + program.string() + "' --open '" + first + "' --save '" + second + "' '" +
                          (dir / "c.cmd").string() + "' >'" + (dir / "out").string() + "' 2>'" +
                          (dir / "err").string() + "'";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << readtext(dir / "err");

  initdoc(doc);
  ASSERT_EQ(restoredesignfile(doc, second.c_str(), 1), 1) << std::string(gwork->messagecode, 6);
  int steps = 0, blocks = 0, commands = 0;
  EXPECT_EQ(igetcmdloginfo_impl(doc, &steps, &blocks, &commands), 1);
  EXPECT_EQ(blocks, 2);
  // These are the three commands logged above; the SET ZQ=1 that the console ran is not among
  // them.
  EXPECT_EQ(commands, 3);
  // ASSERT, because the next line reads through the pointer. The two lines must come back in the
  // order they were added.
  ASSERT_NE(doc->stdlist, nullptr);
  EXPECT_EQ(doc->stdlist->text, "SET ZW=40");
  ASSERT_NE(doc->stdlist->next, nullptr);
  EXPECT_EQ(doc->stdlist->next->text, "! <- MEN");
  clearmsg();
  gwork->pendingcode[0] = ' ';
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
  fs::remove_all(dir);
}
