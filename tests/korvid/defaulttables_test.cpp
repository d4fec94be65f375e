// DEFAULT and COLORTABle run by the korvid console; the design it saves is
// read back to see the results. Expected failures are caught by TRY in the
// command file. The build passes the program's path in QB_KORVID_PROGRAM.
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
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"

namespace {

namespace fs = std::filesystem;

// Fixture that gives a test its own folder for the command file, the saved design, the registry
// and the captured standard error. run() has to succeed before real(), text() or exists() are
// used, because these read doc_, which stays null until a design has been read back.
class DefaultTables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id together with the test name keeps tests apart that run at the same time in
    // separate processes.
    dir_ = fs::path(::testing::TempDir()) /
           ("korviddefaults_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "registry");
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  // Runs the lines as a command file and saves the design; the exit status,
  // standard error in err_. On success the design is read back into doc_.
  int run(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    const std::string file = write("check.cmd", text);
    const std::string design = (dir_ / "OUT.QRD").string();
    // The shell changes into dir_ first, so a bare name in a command line, such as 'COLORS.TXT',
    // finds the file that write() put there. Input comes from /dev/null, so a console that asks
    // for more input meets the end of file instead of hanging the test.
    const std::string cmd = "cd '" + dir_.string() + "' && QUORBYX_REGISTRY_DIR='" + (dir_ / "registry").string() +
                            "' '" + std::string(QB_KORVID_PROGRAM) + "' --save '" + design + "' '" + file +
                            "' >/dev/null 2>'" + (dir_ / "err").string() + "' </dev/null";
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir_ / "err");
    std::stringstream s;
    s << in.rdbuf();
    err_ = s.str();
    // A program ended by a signal has no exit status; it is reported as -1 so that it cannot pass
    // for success.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 0) {
      // Allocated with calloc, hence released in TearDown with freedoc for the contents and
      // std::free for the record itself.
      doc_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
      initdoc(doc_);
      EXPECT_EQ(restoredesignfile(doc_, design.c_str()), 1);
    }
    return code;
  }
  float real(const char* name) {
    // A start value that no test expects, so a lookup that stores nothing also fails the
    // comparison that follows.
    float v = -12345;
    EXPECT_EQ(getrealvarbyname(doc_, name, &v), 1) << name;
    clearmsg();
    return v;
  }
  std::string text(const char* name) {
    char buffer[256] = {};
    EXPECT_EQ(gettextvarbyname(doc_, name, buffer, 255), 1) << name;
    clearmsg();
    return buffer;
  }
  bool exists(const char* name) { return varexists(doc_, name); }
  void TearDown() override {
    if (doc_ != nullptr) {
      // The current document must not go on pointing at a record that is about to be freed.
      if (getcurdoc() == doc_) setcurdoc(nullptr);
      freedoc(doc_);
      std::free(doc_);
    }
    clearmsg();
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    fs::remove_all(dir_, ec);
  }

  zdoc_tag* doc_ = nullptr;
  fs::path dir_;
  std::string err_;
};

// The table of key LID with the data line and the definitions given.
std::vector<std::string> table(const std::string& dataline, int rounding) {
  // Parents are defined before their members. &DEF.ND, the number of definitions, is defined here
  // but left unset; a test that wants definitions counted sets it. R. is the empty record for the
  // results.
  return {"DEFINE &RNDTYP",
          "SET &RNDTYP=" + std::to_string(rounding),
          "DEFINE &DEF. &DEF.ND &DEF.DFLT. &DEF.DFLT.NUMNOD &DEF.DFLT.R1. &DEF.DFLT.R1.NUMREC",
          "DEFINE &DEF.DFLT.R1.N1. &DEF.DFLT.R1.N1.TER$ &DEF.DFLT.R1.N1.ZDATA. &DEF.DFLT.R1.N1.ZDATA.REC1$",
          "SET &DEF.DFLT.NUMNOD=1",
          "SET &DEF.DFLT.R1.NUMREC=1",
          "SET &DEF.DFLT.R1.N1.TER$='LID'",
          "SET &DEF.DFLT.R1.N1.ZDATA.REC1$='" + dataline + "'",
          "DEFINE R."};
}

// Definition n of &DEF. (command file lines stay within 132 characters).
void definition(std::vector<std::string>* lines, int n, const std::string& name, const std::string& form,
                const std::string& members) {
  // For n = 2 the prefix is "&DEF.D2.". VALUE, MIN and MAX are defined but get values only through
  // members, so an empty members text leaves all three unset.
  const std::string d = "&DEF.D" + std::to_string(n) + ".";
  lines->push_back("DEFINE " + d + " " + d + "NAME$ " + d + "FORM$");
  lines->push_back("DEFINE " + d + "VALUE " + d + "MIN " + d + "MAX");
  lines->push_back("SET " + d + "NAME$='" + name + "';SET " + d + "FORM$='" + form + "'");
  if (!members.empty()) lines->push_back(members);
}

// Definition 1 has another name, so 'LID' matches two of the three. NS counts the matches, while
// P1 and P2 give their places in the whole list, 2 and 3, not among the matches. With a conflict
// no VALUE is written.
TEST_F(DefaultTables, ConflictingDefinitionsAreListed) {
  std::vector<std::string> lines = table("C 7", 1);
  lines.push_back("SET &DEF.ND=3");
  definition(&lines, 1, "BOX", "C", "SET &DEF.D1.VALUE=9");
  definition(&lines, 2, "LID", "C", "SET &DEF.D2.VALUE=3");
  definition(&lines, 3, "LID", "C", "SET &DEF.D3.VALUE=4");
  lines.push_back("DEFAULT 'LID' VARIABLE R.");
  ASSERT_EQ(run(lines), 0) << err_;
  EXPECT_EQ(real("R.CNFLCT"), 1.0f);
  EXPECT_EQ(real("R.NS"), 2.0f);
  EXPECT_EQ(real("R.P1"), 2.0f);
  EXPECT_EQ(real("R.P2"), 3.0f);
  EXPECT_FALSE(exists("R.VALUE"));
}

TEST_F(DefaultTables, ValuesComeFromTheRangeOrTheDataLine) {
  std::vector<std::string> lines = table("N 1 9 3", 1);
  lines.push_back("SET &DEF.ND=1");
  definition(&lines, 1, "LID", "N", "SET &DEF.D1.MIN=2;SET &DEF.D1.MAX=5;SET &DEF.D1.VALUE=4");
  // Rounding type 1 takes the low end, 2 the high end, 0 the largest value
  // within the range; without definitions the data line's columns decide.
  lines.push_back("DEFINE LOW. HIGH. MOST. COL1. COL0.");
  lines.push_back("DEFAULT 'LID' VARIABLE LOW.");
  lines.push_back("SET &RNDTYP=2;DEFAULT 'LID' VARIABLE HIGH.");
  lines.push_back("SET &RNDTYP=0;DEFAULT 'LID' VARIABLE MOST.");
  // The definition D1 stays in the document; setting the count to zero is enough to take it out of
  // play.
  lines.push_back("SET &DEF.ND=0;SET &RNDTYP=1;DEFAULT 'LID' VARIABLE COL1.");
  lines.push_back("SET &RNDTYP=0;DEFAULT 'LID' VARIABLE COL0.");
  // ZZQ is defined by no line, so the SET after DEFAULT is there to break the run should DEFAULT
  // succeed. TRY is given DEFNOT, the code expected for a name without a table.
  lines.push_back("TRY DEFNOT;DEFAULT 'NONE' VARIABLE R.;SET FAIL=ZZQ;RECOVER;ENDTRY");
  ASSERT_EQ(run(lines), 0) << err_;
  EXPECT_EQ(real("LOW.VALUE"), 2.0f);
  EXPECT_EQ(real("LOW.CNFLCT"), 0.0f);
  EXPECT_EQ(real("HIGH.VALUE"), 5.0f);
  EXPECT_EQ(real("MOST.VALUE"), 4.0f);
  // Of the columns 1 9 3, rounding type 1 takes the first and type 0 the third.
  EXPECT_EQ(real("COL1.VALUE"), 1.0f);
  EXPECT_EQ(real("COL0.VALUE"), 3.0f);
}

TEST_F(DefaultTables, FileDefinitionsAndTooManyOfThem) {
  std::vector<std::string> lines = table("F BOX.DAT", 1);
  lines.push_back("DEFAULT 'LID' VARIABLE R.");
  // The first DEFAULT above runs with &DEF.ND still unset, so a file table needs no definitions.
  lines.push_back("SET &DEF.ND=16");
  // All sixteen carry the name asked for, so the number of matches is sixteen too.
  for (int n = 1; n <= 16; ++n) definition(&lines, n, "LID", "C", "");
  lines.push_back("DEFINE S.");
  lines.push_back("TRY DEFMAX;DEFAULT 'LID' VARIABLE S.;SET FAIL=ZZQ;RECOVER;ENDTRY");
  ASSERT_EQ(run(lines), 0) << err_;
  EXPECT_EQ(text("R.FILE$"), "BOX.DAT");
  EXPECT_FALSE(exists("S.CNFLCT"));  // nothing written past the limit
}

TEST_F(DefaultTables, TextTablesReadNonEmptyLines) {
  // Line ends are CR LF and the middle line is empty. The expected "red" has no CR, and "blue"
  // becomes L2$ because the empty line is neither stored nor counted in NRECS.
  write("COLORS.TXT", "red\r\n\r\nblue\r\n");
  ASSERT_EQ(run({"DEFINE T.", "COLORTABLE 'COLORS.TXT' VARIABLE T.",
                 "TRY UIDMIS;COLORTABLE 'COLORS.TXT';SET FAIL=ZZQ;RECOVER;ENDTRY"}),
            0)
      << err_;
  EXPECT_EQ(text("T.L1$"), "red");
  EXPECT_EQ(text("T.L2$"), "blue");
  EXPECT_EQ(real("T.NRECS"), 2.0f);
  EXPECT_FALSE(exists("T.L3$"));
}

// Three tables fail for different reasons: too many lines, a line that is too long, and no file.
// All use the same T., so whatever one of them left behind would show at the end.
TEST_F(DefaultTables, BadTextTablesLeaveTheRecordAsItWas) {
  std::string many;
  for (int i = 1; i <= 10000; ++i) many += "c" + std::to_string(i) + "\n";
  write("MANY.TXT", many);
  // The first line is good and the bad one comes second: T.L1$ would exist if lines were stored
  // before the whole file had been accepted.
  write("LONG.TXT", "ok\n" + std::string(200, 'x') + "\n");
  ASSERT_EQ(run({"DEFINE T.", "TRY UIVLNG;COLORTABLE 'MANY.TXT' VARIABLE T.;SET FAIL=ZZQ;RECOVER;ENDTRY",
                 "TRY UITBUF;COLORTABLE 'LONG.TXT' VARIABLE T.;SET FAIL=ZZQ;RECOVER;ENDTRY",
                 "TRY UFANEX;COLORTABLE 'NONE.TXT' VARIABLE T.;SET FAIL=ZZQ;RECOVER;ENDTRY"}),
            0)
      << err_;
  EXPECT_FALSE(exists("T.L1$"));
  EXPECT_FALSE(exists("T.NRECS"));
}

}  // namespace
