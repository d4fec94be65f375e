// SAVe ... ELCEDE: the records of the text drawing, and a drawing that the
// ELCEDE import reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cmds/exchange.h"
#include "core/lang/varstore.h"
#include "core/model/sectiontree.h"
#include "tests/core/scratchdir.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

namespace fs = std::filesystem;

// Splits at line feeds only, so a carriage return would stay in the string and fail the exact
// comparisons below. A missing file gives an empty vector, which the size checks catch before a
// record is indexed.
std::vector<std::string> lines(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::vector<std::string> out;
  std::string l;
  while (std::getline(f, l)) out.push_back(l);
  return out;
}

class ElcedeWrite : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    ASSERT_EQ(run("NEW A"), "      ");
    cwd_ = fs::current_path();
    // The tests save under relative names, so the process works in the scratch folder until
    // TearDown restores the old one.
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(cwd_);
    CmdDocTest::TearDown();
  }
  fs::path cwd_;
};

}  // namespace

TEST_F(ElcedeWrite, DesignRecords) {
  ASSERT_EQ(run("FROM 0,0 TO 30,0"), "      ");
  ASSERT_EQ(run("FROM 30,0 TO 30,20"), "      ");
  ASSERT_EQ(run("ARC CENTER 0,0 RADIUS 10"), "      ");
  fs::create_directories(dir_ / "work");
  ASSERT_EQ(run("SAVE 'work/box.qrd' ELCEDE"), "      ");
  const auto l = lines((dir_ / "work/box.qrd").string());
  ASSERT_GE(l.size(), 10u);
  EXPECT_EQ(l[0].substr(0, 2), "D]");
  // The name in the header loses its folder and the .qrd extension; another extension stays, as
  // box.dxf shows further down.
  EXPECT_EQ(l[0].substr(l[0].size() - 5), "]box]");
  EXPECT_EQ(l[1], "U]M]");
  EXPECT_EQ(l[2].substr(0, 2), "F]");
  // The 3 counts the items of the design: two lines and the circle.
  EXPECT_EQ(l[3].substr(0, 12), "S]1]]1]D1]3]");
  EXPECT_EQ(l[4], "I]1]]]]1]1]");
  // The rule ends with its bridges: one, 4.7625 wide. A rule without bridges ends with 0 and
  // 0.0000.
  EXPECT_EQ(l[5], "L]1]0.0000]0.0000]30.0000]0.0000]1]2]1]4.7625]");
  EXPECT_EQ(l[6].substr(0, 4), "L]2]");
  EXPECT_EQ(l[7].substr(0, 4), "A]3]");
  // Centre and radius close an arc's record; the radius is positive for this counter-clockwise
  // circle and negative for a clockwise arc.
  EXPECT_EQ(l[7].substr(l[7].size() - 25), "]]]0.0000]0.0000]10.0000]");
  EXPECT_EQ(l[8], "*]");
  // The first mark closes the design, the second the file.
  EXPECT_EQ(l[9], "*]");
  EXPECT_EQ(l.size(), 10u);
}

TEST_F(ElcedeWrite, ReadsBackAsTheSameDrawing) {
  ASSERT_EQ(run("RECT FROM 0,0 TO 100,50"), "      ");
  ASSERT_EQ(run("ARC CENTER 50,25 RADIUS 15"), "      ");
  // AREA reads an unquoted file name in capitals, so the file is saved under a capital name.
  ASSERT_EQ(run("SAVE 'T.ELC' ELCEDE"), "      ");
  float a = -1, b = -1;
  EXPECT_EQ(run("AREA FILL FILE T.ELC VARIABLE A,B"), "      ");
  getrealvarbyname(&doc_, "A", &a);
  // B is the area less the hole: 5000 - 15 * 15 * pi = 4293.14.
  getrealvarbyname(&doc_, "B", &b);
  EXPECT_NEAR(a, 5000.0f, 0.05f);
  // The circle is the rectangle's hole.
  EXPECT_NEAR(b, 4293.14f, 0.05f);
}

TEST_F(ElcedeWrite, ClockwiseArcsLongTextsAndOtherNames) {
  ASSERT_EQ(run("ARC FROM 0,10 FINISH 270 TO 10,0"), "      ");
  const std::string text(100, 'x');
  ASSERT_EQ(run("TEXT '" + text + "' POSITION 0,0 SIZE 3"), "      ");
  ASSERT_EQ(run("SAVE 'box.dxf' ELCEDE"), "      ");
  const auto l = lines((dir_ / "box.dxf").string());
  ASSERT_GE(l.size(), 9u);
  EXPECT_EQ(l[0].substr(l[0].size() - 9), "]box.dxf]");
  EXPECT_EQ(l[5].substr(0, 4), "A]1]");
  EXPECT_EQ(l[5].substr(l[5].size() - 26), "]]]0.0000]0.0000]-10.0000]") << l[5];
  EXPECT_EQ(l[6].substr(0, 4), "T]2]");
  // The length field gives the bytes kept, 80 of the 100 typed, and the text follows on a line of
  // its own.
  EXPECT_NE(l[6].find("]1]80]"), std::string::npos) << l[6];
  EXPECT_EQ(l[7], std::string(80, 'x') + "]");
  EXPECT_EQ(run("SAVE '/nonexistent/folder/x.elc' ELCEDE"), "UIFWRT");
}

// A double-byte character across the 80th byte is left out whole.
TEST_F(ElcedeWrite, LongTextsAreCutOnACharactersEdge) {
  // The two-byte character takes bytes 80 and 81. A cut at 80 would leave half of it, so 79 bytes
  // remain, and the length field must say so too.
  const std::string text = std::string(79, 'x') + "\xd6\xd0yy";
  ASSERT_EQ(run("TEXT '" + text + "' POSITION 0,0 SIZE 3"), "      ");
  ASSERT_EQ(run("SAVE 'cut.elc' ELCEDE"), "      ");
  const auto l = lines((dir_ / "cut.elc").string());
  ASSERT_GE(l.size(), 7u);
  EXPECT_NE(l[5].find("]1]79]"), std::string::npos) << l[5];
  EXPECT_EQ(l[6], std::string(79, 'x') + "]");
}

namespace {

// A radius of -1 marks a straight line. The caller hands the item to a tree with additemnode and
// does not delete it.
zitem* ruleline(int number, float x0, float y0, float x1, float y1) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = 6;
  l->geom.radius = -1.0f;
  l->geom.startx = x0;
  l->geom.starty = y0;
  l->geom.endx = x1;
  l->geom.endy = y1;
  l->geom.length = std::hypot(x1 - x0, y1 - y0);
  return item;
}

}  // namespace

TEST(ElcedeLayout, OneUpsAreBlocksWithTheirPlacements) {
  zdoc_tag layout{}, oneup{};
  initdoc(&layout);
  initdoc(&oneup);
  std::strcpy(layout.docfilename, "L.MFG");
  std::strcpy(oneup.docfilename, "ONE.QRD");
  layout.rootsection = newnamedtreenode("");
  oneup.rootsection = newnamedtreenode("");
  layout.docchainnext = &oneup;
  zitemtree* n = nullptr;
  additemnode(&oneup, ruleline(1, 0, 0, 10, 0), oneup.rootsection, &n);
  additemnode(&layout, ruleline(1, 0, -5, 50, -5), layout.rootsection, &n);
  // Each placement is a position followed by a 2 by 2 matrix: unturned, turned a quarter, mirrored
  // in x. The records expected below show them as angle 0, angle -90 and an x scale of -1.
  const ztransform_tag places[] = {{0, 0, 1, 0, 0, 1}, {20, 0, 0, 1, -1, 0}, {40, 0, -1, 0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    zitem* item = newsectionitem();
    zsectionitem* s = assection(item);
    s->itemnum = static_cast<uint16_t>(10 + i);
    // The name is ten characters padded with blanks, without a closing null; the record shows it
    // trimmed.
    std::memcpy(s->name, "ONE       ", 10);
    s->include = 1;
    std::strcpy(s->u.filename, "ONE.QRD");
    s->placement = places[i];
    addincludenode(item, &oneup, layout.rootsection);
    ideleteitem_impl(&item);
  }
  zenviron env;
  initenviron(&layout, layout.rootsection, &env);
  const std::string file = scratchdir("elcewrite") + "/L.ELC";
  clearmsg();
  // Called directly, the writer reports success as 1, not as the six blanks a command returns.
  ASSERT_EQ(writeelcedefile(&layout, &env, file.c_str()), 1);
  const auto l = lines(file);
  ASSERT_GE(l.size(), 13u);
  EXPECT_EQ(l[0].substr(l[0].size() - 7), "]L.ELC]");
  // One item, then three placements: the one-up's rule is written once, however often it is
  // placed.
  EXPECT_EQ(l[3].substr(0, 15), "S]1]]1]ONE]1]3]");
  EXPECT_EQ(l[4], "I]1]0.0000]0.0000]0.000]1.0000]1.0000]");
  EXPECT_EQ(l[5], "I]2]20.0000]0.0000]-90.000]1.0000]1.0000]");
  EXPECT_EQ(l[6].substr(0, 16), "I]3]40.0000]0.00");
  EXPECT_NE(l[6].find("]-1.0000]1.0000]"), std::string::npos) << l[6];
  EXPECT_EQ(l[7], "L]1]0.0000]0.0000]10.0000]0.0000]0]0]0]0.0000]");  // rule type 6: line type 0
  EXPECT_EQ(l[8], "*]");
  // The layout's own rules follow as a second design, placed once.
  EXPECT_EQ(l[9].substr(0, 14), "S]2]]1]D1]1]1]");
  EXPECT_EQ(l[10], "I]1]]]]1]1]");
  EXPECT_EQ(l[11].substr(0, 22), "L]1]0.0000]-5.0000]50.");
  EXPECT_EQ(l[12], "*]");
  // The tree that places the one-up goes while that design still exists; then the chain is cut and
  // each document is freed by itself.
  ideletetree_impl(&layout.rootsection);
  layout.docchainnext = nullptr;
  freedoc(&oneup);
  freedoc(&layout);
}
