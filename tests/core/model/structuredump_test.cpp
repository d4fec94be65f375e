/*
 * Builds small designs, dumps them as text with structuredump and compares the result with fixed
 * strings, so a change of a format, a blank or a line order shows up here. Items go under the root
 * section, variables into the document's store and commands through an undo step, and each kind
 * has its own part of the dump: log, workspace, variables. The last test sends the same dump
 * through a file and expects it to equal the one made in memory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/model/structuredump.h"
#include "core/model/undo.h"
#include "tests/core/model/designfixture.h"

namespace {

class StructureDumpTest : public DesignTest {
 protected:
  // An arc about (0, 0) from (r, 0) through the sweep.
  void addarc(int number, float r, float sweep) {
    // The end point follows from the sweep: r = 5 and sweep = 3.5 give (-4.682, -1.754), the TO
    // values in the expected text.
    zlineitem* l = newlinexy(r, 0, r * std::cos(sweep), r * std::sin(sweep));
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = 2;
    l->pointage = 2;
    l->geom.radius = r;
    l->geom.centrex = 0;
    l->geom.centrey = 0;
    l->geom.sweep = sweep;
    // The sweep may be negative, but the length may not: -6.2831855 with radius 2 gives about
    // 12.566.
    l->geom.length = r * std::fabs(sweep);
    additemnode(&doc, l, doc.rootsection, nullptr);
  }
  void addtext(int number, const std::string& chars) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_TEXT);
    ztextitem* t = astext(it);
    t->itemnum = static_cast<uint16_t>(number);
    t->typecode = 1;
    t->justify = 6;
    // Filled by position: 2.5 comes out as SIZE, and 1 and 2 as POS.
    t->cell = ztextcell{2.5f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f};
    t->widthscale = 1.0f;
    makelongstr(chars.data(), static_cast<int>(chars.size()), &t->text);
    additemnode(&doc, it, doc.rootsection, nullptr);
  }
};

TEST_F(StructureDumpTest, ItemsAndVariablesInTheirFixedForms) {
  zitem* l = line(100, 0, 0, 10, 0);
  // A pointage of 255 is printed as "poi 1.5", while the 2 of the arcs is printed as it is.
  asline(l)->pointage = 255;
  additemnode(&doc, l, doc.rootsection, nullptr);
  // The sweep decides the form of the line: 3.5, more than half a turn, gives ARC AT, 1.0 gives
  // radius, and a full turn gives CENTRE. In the last form the radius takes the sign of the sweep,
  // here -2.000.
  addarc(200, 5, 3.5f);
  addarc(300, 5, 1.0f);
  addarc(400, 2, -6.2831855f);
  // The text has 60 characters and the dump shows the first 40: all 30 A and 10 of the B.
  addtext(500, std::string(30, 'A') + std::string(30, 'B'));
  addsection(doc.rootsection, "SUB", 600, 5, 2);
  addsection(doc.rootsection, "PLAIN", 700);
  ASSERT_EQ(setrealvarbyname(&doc, "A", 1.5f), 1);
  ASSERT_EQ(settextvarbyname(&doc, "DATE$", "TODAY"), 1);
  ASSERT_EQ(settextvarbyname(&doc, "TIM$", "NOW"), 1);
  ASSERT_EQ(settextvarbyname(&doc, "DTR$", "LATER"), 1);
  ASSERT_EQ(settextvarbyname(&doc, "N$", "NAME"), 1);
  ASSERT_EQ(definevarbyname(&doc, "R."), 1);
  ASSERT_EQ(setrealvarbyname(&doc, "R.X", 2.0f), 1);

  const std::string d = structuredump(&doc);
  // A section closes with its own "OLD ^", so the third one at the end belongs to the root. PLAIN
  // was added without class and stroke and prints neither.
  const std::string expected =
      "No log file\n"
      "\nWorkspace:\n"
      "Section           \n"
      "FROM    0.000     0.000 TO   10.000     0.000 type 1 poi 1.5\n"
      "FROM    5.000     0.000 TO   -4.682    -1.754 ARC AT  90.000 type 2 poi 2\n"
      "FROM    5.000     0.000 TO    2.702     4.207 radius    5.000 type 2 poi 2\n"
      "CENTRE   0.000     0.000 radius   -2.000 type 2 poi 2\n"
      "TEXT \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAABBBBBBBBBB\" type 1 POS   1.00   2.00 SIZE 2.500 ORIENT 0.000 BOTTOM LEFT\n"
      "Section SUB        class 5 stroke 2\n"
      "OLD ^\n"
      "Section PLAIN     \n"
      "OLD ^\n"
      "OLD ^\n"
      "\nVariables:\n";
  // The fixed comparison ends at the heading of the variables; those are looked up one by one
  // below, so their order does not matter.
  EXPECT_EQ(d.substr(0, expected.size()), expected);
  const std::string vars = d.substr(d.find("\nVariables:\n"));
  // The newline in front ties the name to the start of a line.
  EXPECT_NE(vars.find("\nA=1.500\n"), std::string::npos) << vars;
  EXPECT_NE(vars.find("\nN$=NAME\n"), std::string::npos) << vars;
  EXPECT_NE(vars.find("\nR.= (Record)\nR.X=2.000\n"), std::string::npos) << vars;
  EXPECT_EQ(vars.find("DATE$"), std::string::npos);
  EXPECT_EQ(vars.find("TIM$"), std::string::npos);
  EXPECT_EQ(vars.find("DTR$"), std::string::npos);
}

TEST_F(StructureDumpTest, CommandLogComesFirst) {
  beginundostep(&doc);
  const std::string t = "LINE 0,0 TO 1,1";
  std::memcpy(gwork->cmdtext, t.data(), t.size());
  addundocmd(&doc, static_cast<int>(t.size()));
  // endundostep looks at the keywords of the current command, so none may be left over.
  clearcmdstate();
  endundostep(&doc);
  const std::string d = structuredump(&doc);
  // 26 characters are the 10 of the heading line, the 15 of the command and its newline.
  EXPECT_EQ(d.substr(0, 26), "Log file:\nLINE 0,0 TO 1,1\n");
}

TEST_F(StructureDumpTest, SavedToAFileOrNotAtAll) {
  // The process id keeps test runs at the same time from sharing a file.
  const std::string path = ::testing::TempDir() + "dump_" + std::to_string(::getpid()) + ".txt";
  addline(doc.rootsection, 100, 0, 0, 1, 1);
  // A message is already set when the save starts; the save must work all the same and leave none
  // behind.
  setmsg("UIVUND");
  EXPECT_EQ(isavefortesting_impl(&doc, &view, path.c_str()), 1);
  EXPECT_TRUE(msgok());
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), structuredump(&doc));
  std::remove(path.c_str());
  // A file that cannot be opened is reported by the result 0 alone, without a message.
  EXPECT_EQ(isavefortesting_impl(&doc, &view, "/no/such/folder/dump.txt"), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace
