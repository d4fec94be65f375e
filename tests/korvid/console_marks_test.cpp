// Tick and nick marks and the direction of cut lines, as a command file run
// by the korvid console shows them.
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

namespace {

namespace fs = std::filesystem;

// What one console run left behind. A status of -1 means it did not exit normally, which no real
// exit status can equal.
struct zrun {
  int status = -1;
  std::vector<std::string> out;
  std::string err;
};

std::vector<std::string> readlines(const fs::path& p) {
  std::ifstream f(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);)
    if (!l.empty()) lines.push_back(l);
  return lines;
}

// Each call starts a new console process on its own command file, so no drawing carries over from
// one call to the next. Item numbers in a text therefore count from that text's first rule.
zrun runcmds(const std::string& name, const std::string& text) {
  const fs::path program = QB_KORVID_PROGRAM;
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvidmarks_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / (name + ".cmd");
  std::ofstream(file) << text;
  const std::string cmd = "'" + program.string() + "' '" + file.string() + "' >'" + (dir / "out").string() +
                          "' 2>'" + (dir / "err").string() + "'";
  zrun r;
  const int st = std::system(cmd.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = readlines(dir / "out");
  std::ifstream e(dir / "err");
  std::stringstream ss;
  ss << e.rdbuf();
  r.err = ss.str();
  // Both outputs are already copied into the result, so the folder can go. The next call in this
  // process builds the same folder name and finds nothing old in it.
  fs::remove_all(dir);
  return r;
}

using lines = std::vector<std::string>;

TEST(ConsoleMarks, TickAcrossStraightJoints) {
  const zrun r = runcmds("tick",
                         "FROM 0,0 TO 50,0\nFROM 50,0 TO 100,0\nCHAnge 2 TYPe 2\nTICK\n"
                         "PRINT XORD(STArt((3))), YORD(STArt((3))), XORD(END((3))), YORD(END((3))), TYPE(3), LENGTH(3)\n"
                         // A third rule turning off at the joint makes it a corner.
                         "DELETE 3\nFROM 50,0 TO 50,20\nTICK\nPRINT ITEMEXISTS(4), ITEMEXISTS(5)\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The mark stands upright on the joint at x = 50, half on each side. Values print rounded to two
  // decimals, which is why 1.59 is not exactly twice 0.79.
  EXPECT_EQ(r.out, (lines{" 50 -0.79 50 0.79 12 1.59", " 1 0"}));
}

// The second rule rises 4.374 over 50, a bend of about 5 degrees. A limit of 3 therefore leaves
// the joint unmarked and a limit of 10 marks it. The last two runs look only for the refusal's
// message.
TEST(ConsoleMarks, TickAngleAndLimits) {
  const zrun r = runcmds("tickangle",
                         "FROM 0,0 TO 50,0\nFROM 50,0 TO 100,4.374\nCHAnge 2 TYPe 2\n"
                         "TICK AT 3\nPRINT ITEMEXISTS(3)\nTICK AT 10\nPRINT ITEMEXISTS(3)\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, (lines{" 0", " 1"}));
  const zrun big = runcmds("ticklength", "FROM 0,0 TO 50,0\nTICK LENgth 2000000\n");
  EXPECT_NE(big.err.find("长度或尺寸太大"), std::string::npos) << big.err;
  const zrun wide = runcmds("tickwide", "FROM 0,0 TO 50,0\nTICK AT 800\n");
  EXPECT_NE(wide.err.find("值超出范围"), std::string::npos) << wide.err;
}

TEST(ConsoleMarks, NickAtOffsetAndPoint) {
  const zrun r = runcmds("nick",
                         "FROM 0,0 TO 20,0\nNICK 1 OFFset -2\n"
                         "PRINT TYPE(2), XORD(STArt((2))), YORD(STArt((2))), XORD(END((2))), LENGTH(2)\n"
                         "NICK 1 POSition 5,0.1\nPRINT ITEMEXISTS(3)\n"
                         "NICK 1 POSition 5,0.01 OFFset 2\nPRINT XORD(STArt((3)))\n"
                         "NICK\nPRINT ITEMEXISTS(4)\n"
                         // A crease takes no nick.
                         "FROM 0,10 TO 20,10 TYPE 2 ITEM 10\nNICK 10\nPRINT ITEMEXISTS(11)\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Offset -2 counts back from the rule's end, 20-2 = 18. A point 0.1 off the rule makes no mark,
  // while one 0.01 off does, and its offset counts from that point: 5+2 = 7. Because the refused
  // nick used no number, the accepted one is item 3.
  EXPECT_EQ(r.out, (lines{" 17 18 -0.79 18 1.59", " 0", " 7", " 0", " 0"}));
}

// The second rule leaves the corner at about 20 degrees (17.101 over 46.985). Drawn away from 0,0,
// it must come back ending there, while the first keeps its end at 50.
TEST(ConsoleMarks, AcuteCornerAndSliver) {
  const zrun r = runcmds("corner",
                         "FROM 0,0 TO 50,0\nFROM 0,0 TO 46.985,17.101\nREVLINEIN\n"
                         "PRINT XORD(END((CUTS,2))), YORD(END((CUTS,2))), XORD(END((CUTS,1)))\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, (lines{" 0 0 50"}));
  const zrun s = runcmds("sliver",
                         "FROM 0,0 TO 50,0\nFROM 0,0 TO 50,0 RADIUS 100\nREVLINEIN\n"
                         "PRINT ITEMEXISTS((CUTS,1)), ITEMEXISTS((CUTS,2)), ITEMEXISTS((CUTS:REV2,1))\n"
                         "PRINT XORD(STArt((CUTS:REV2,1))), XORD(END((CUTS:REV2,1))), XORD(STArt((CUTS:REV2,2))), "
                         "XORD(END((CUTS:REV2,2)))\n");
  EXPECT_EQ(s.status, 0) << s.err;
  // The arc meets the straight rule at a narrow angle at both ends, so turning it round could
  // serve only one of them. It is split at x = 25 instead, and each half runs outwards to its own
  // corner, 25 to 0 and 25 to 50.
  EXPECT_EQ(s.out, (lines{" 1 1 1", " 25 0 25 50"}));
  // Shorter than the default length: the preferred line is not halved.
  const zrun t = runcmds("short", "FROM 0,0 TO 0.5,0\nFROM 0,0 TO 0.5,0 RADIUS 1\nREVLINEIN\n"
                                  "PRINT ITEMEXISTS((CUTS,2)), ITEMEXISTS((CUTS:REV2,1))\n");
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.out, (lines{" 1 0"}));
}

// REVLINEIN cuts the crossing rules into numbered pieces under SEG1 and SEG2, and the type 2 rule
// is found in OTHERS under its old number. After REVLNOUT both crossing rules are still found
// whole under CUTS. Rule 5, drawn down from y = 30 onto rule 4, then starts at the junction, y =
// 20.
TEST(ConsoleMarks, CrossingsAndJunctions) {
  const std::string x = "FROM 0,0 TO 10,10\nFROM 0,10 TO 10,0\nFROM 20,0 TO 30,0 TYPE 2\n";
  const zrun in = runcmds("xin", x + "REVLINEIN\nPRINT ITEMEXISTS((CUTS:SEG1,1)), ITEMEXISTS((CUTS:SEG1,2)), "
                                     "ITEMEXISTS((CUTS:SEG2,2)), ITEMEXISTS((OTHERS,3))\n");
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, (lines{" 1 1 1 1"}));
  const zrun out = runcmds("xout", x + "FROM 0,20 TO 40,20\nFROM 20,30 TO 20,20\nREVLNOUT\n"
                                       "PRINT ITEMEXISTS((CUTS,1)), ITEMEXISTS((CUTS,2)), YORD(STArt((CUTS,5)))\n");
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, (lines{" 1 1 20"}));
  const zrun bad = runcmds("xbad", x + "REVLINEIN AT 100\n");
  EXPECT_NE(bad.err.find("值中有无效的字符"), std::string::npos) << bad.err;
}

TEST(ConsoleMarks, BezierCutLines) {
  // A Bezier crossing a line: both are cut at the crossing.
  const zrun x = runcmds("bezx",
                         "FROM 0,0 TO 10,10\nBEZIER FROM 0,10 TO 10,0 CONTROL1 2,10 CONTROL2 10,2\nREVLINEIN\n"
                         "PRINT ITEMEXISTS((CUTS:SEG1,1)), ITEMEXISTS((CUTS:SEG1,2)), ITEMEXISTS((CUTS:SEG2,1)), "
                         "ITEMEXISTS((CUTS:SEG2,2))\n"
                         "PRINT XORD(END((CUTS:SEG2,1))), YORD(END((CUTS:SEG2,1)))\n");
  EXPECT_EQ(x.status, 0) << x.err;
  // The curve is symmetric about the line y = x, so they cross at its middle parameter: x =
  // (0+3*2+3*10+10)/8 = 5.75, and y is the same.
  EXPECT_EQ(x.out, (lines{" 1 1 1 1", " 5.75 5.75"}));
  // A Bezier at an acute corner with a line, preferred by its number, is
  // reversed to end at the corner.
  const zrun c = runcmds("bezc",
                         "FROM 0,0 TO 50,0\nBEZIER FROM 0,0 TO 46.985,17.101 CONTROL1 15.66,6.5 CONTROL2 31.32,12\n"
                         "REVLINEIN\nPRINT XORD(END((CUTS,2))), YORD(END((CUTS,2))), XORD(STArt((CUTS,2)))\n");
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.out, (lines{" 0 0 46.99"}));
}

// The piece's name is built from the item number: 3 gives SEG3, and 2.05 gives SEG0205, with the
// point dropped and the whole part padded to two digits.
TEST(ConsoleMarks, SegmentNames) {
  const zrun r = runcmds("seg",
                         "FROM 0,0 TO 10,10 ITEM 3\nFROM 0,10 TO 10,0 ITEM 2.05\nREVLINEIN\n"
                         "PRINT ITEMEXISTS((CUTS:SEG3,1)), ITEMEXISTS((CUTS:SEG0205,1))\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, (lines{" 1 1"}));
}

}  // namespace
