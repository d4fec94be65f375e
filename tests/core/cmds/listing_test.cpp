// LISt on small designs: headings, columns, direction marks, bridges and the
// redirected listing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/func/numformat.h"
#include "core/lang/consoleline.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/model/sectiontree.h"
#include "core/ws/wssave.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// What the console was sent, gathered at file scope because the sink gets just bytes and a length
// and so has no way to reach the fixture.
std::string gout;
void capture(const uint8_t* bytes, int length) {
  // Byte 3 ends a console line; turning it into a newline lets the tests split and search the text
  // by lines.
  for (int i = 0; i < length; ++i) gout.push_back(bytes[i] == 3 ? '\n' : static_cast<char>(bytes[i]));
}

class Listing : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    gout.clear();
    saved_ = setconsolesink(capture);
  }
  void TearDown() override {
    // Flushing comes first, so that output still held back goes to capture and not to the sink
    // being restored.
    flushoutline();
    setconsolesink(saved_);
    CmdTest::TearDown();
  }
  std::string list(const std::string& cmd) {
    gout.clear();
    EXPECT_EQ(run(cmd), "      ");
    // Without this flush, a last piece still in the line buffer would be missing from the text
    // returned.
    flushoutline();
    return gout;
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search moves on by one character after each hit, so overlapping matches are counted too.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
  consolesink saved_ = nullptr;
};

TEST_F(Listing, LinesAndArcsShareOneHeadingWithNumbersAndDirections) {
  ASSERT_EQ(run("FROM 0,0 TO 0,10"), "      ");     // up
  ASSERT_EQ(run("FROM 0,0 TO 10,10"), "      ");    // up right
  ASSERT_EQ(run("FROM 0,10 TO 10,0"), "      ");    // down right
  ASSERT_EQ(run("ARC FROM 0,-10 FINISH 180 TO 0,10"), "      ");
  const std::string out = list("LIST");
  EXPECT_EQ(count(out, "LINE   TP PT  BR  Width  Length   Angle      Center      Radius"), 1) << out;
  EXPECT_EQ(count(out, "Contents of "), 1) << out;
  std::istringstream in(out);
  std::string line;
  std::vector<std::string> items;
  while (std::getline(in, line))
    if (line.rfind("  ", 0) == 0 && line.size() > 6 && line[3] == '.') items.push_back(line);
  ASSERT_EQ(items.size(), 4u) << out;
  EXPECT_EQ(items[0].substr(0, 6), "  1.00");
  EXPECT_EQ(items[3].substr(0, 6), "  4.00");
  EXPECT_NE(items[0].find('^'), std::string::npos) << items[0];
  EXPECT_NE(items[1].find('/'), std::string::npos) << items[1];
  EXPECT_NE(items[2].find('\\'), std::string::npos) << items[2];
}

TEST_F(Listing, CoordinateLayoutHeading) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  const std::string out = list("LIST COORD");
  EXPECT_NE(out.find("LINE         Start              End         Length       Center         Radius"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find('>'), std::string::npos) << out;
}

TEST_F(Listing, PointageOneAndAHalf) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0 POINTAGE 1.5"), "      ");
  const std::string out = list("LIST");
  // The TP value 1 and the PT value 1.5 stand side by side with no blank between them, hence
  // "11.5".
  EXPECT_NE(out.find("  1.00  11.5"), std::string::npos) << out;
}

TEST_F(Listing, SubSectionItemsAreIndented) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 0,5 TO 10,5"), "      ");
  ASSERT_EQ(run("GROUP 1..2 ITEMREF (5) SC"), "      ");
  const std::string out = list("LIST ALL");
  // Items of the main section start after two blanks and those of the group after four. The
  // newline in the search ties the blanks to the start of a line.
  EXPECT_NE(out.find("\n    1.00"), std::string::npos) << out;
  EXPECT_GE(count(out, "Contents of "), 2) << out;
}

// A section with nothing in it still says which section was listed.
TEST_F(Listing, EmptySectionStillGetsItsHeading) {
  const std::string out = list("LIST");
  EXPECT_EQ(count(out, "Contents of "), 1) << out;
  EXPECT_NE(out.find(" :-"), std::string::npos) << out;
}

TEST_F(Listing, OutputGoesToTheFileAndAppendAddsToIt) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  // The process id keeps test runs in the same directory from sharing a file.
  const std::string name = "listing_out_" + std::to_string(getpid()) + ".txt";
  std::remove(name.c_str());
  const std::string shown = list("LIST OUTPUT '" + name + "'");
  EXPECT_EQ(shown.find("LINE"), std::string::npos) << shown;
  list("LIST APPEND '" + name + "'");
  std::ifstream f(name);
  std::stringstream ss;
  ss << f.rdbuf();
  // One heading from each LIST. Had APPEND replaced the file, there would be just one.
  EXPECT_EQ(count(ss.str(), "LINE   TP"), 2) << ss.str();
  std::remove(name.c_str());
}

// The user breaks in when the first line is out: the listing ends there
// and the statement does not fail.
void breakin(const uint8_t* bytes, int length) {
  capture(bytes, length);
  // The flag is raised only after the bytes are kept, so the output that triggered the break is
  // still in gout.
  gwork->stopflag = 1;
}

TEST_F(Listing, AnotherDesignFile) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  const std::string name = "listing_file_" + std::to_string(getpid()) + ".QRD";
  ASSERT_EQ(savedesignfile(&doc_, name.c_str(), 0), 1);
  // With the line deleted from the open design, the item listed below can only have come from the
  // saved file.
  ASSERT_EQ(run("DL 1"), "      ");
  const std::string out = list("LIST FILE '" + name + "'");
  std::remove(name.c_str());
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(out.find(" in file " + upper + " :-"), std::string::npos) << out;
  EXPECT_NE(out.find("  1.00  1"), std::string::npos) << out;
  EXPECT_EQ(run("LIST FILE 'NO_SUCH_DESIGN.QRD'").substr(0, 1), "U");
}

TEST_F(Listing, EveryKindUnderItsHeading) {
  int number = 100;
  // Adds an item straight to the tree, 100 above the one before, without going through a
  // statement. The kinds that have a direction, an end point or a transform get a definite one
  // here. The pointer returned is still good after the item is added, which is how the text gets
  // its string.
  auto add = [&](int type) {
    zitem* i = nullptr;
    allocitem(&i, type);
    ashdr(i)->itemnum = static_cast<uint16_t>(number);
    number += 100;
    if (type == ITEM_CONLINE) ascon(i)->vector = zcoord_tag{1, 1};
    if (type == ITEM_MASK) asmask(i)->dir = zcoord_tag{0, 1};
    if (type == ITEM_IMAGE) asimage(i)->trans = identitytrans;
    if (type == ITEM_ARROW) asarrow(i)->end = zcoord_tag{0, 5};
    additemnode(&doc_, i, doc_.rootsection, nullptr);
    return i;
  };
  zitem* t = add(ITEM_TEXT);
  makelongstr("HELLO", 5, &astext(t)->text);
  for (int type : {ITEM_ARROW, ITEM_DIM1, ITEM_DIM2, ITEM_DIM3, ITEM_DIM4, ITEM_CONLINE, ITEM_MASK, ITEM_BEZIER,
                   ITEM_IMAGE, ITEM_FILEWIN})
    add(type);
  // additemnode was called directly, so the next free number has to be moved past the eleven items
  // by hand: it becomes 1200.
  view_.curitem = static_cast<uint16_t>(number);
  for (const char* cmd : {"LIST", "LIST COORD"}) {
    const std::string out = list(cmd);
    EXPECT_EQ(count(out, "TEXT "), 1) << out;
    EXPECT_NE(out.find("HELLO"), std::string::npos) << out;
    EXPECT_EQ(count(out, "ARROW "), 1) << out;
    EXPECT_EQ(count(out, "DIMEN"), 1) << out;   // the four dimension kinds share one heading
    EXPECT_EQ(count(out, "MASK "), 1) << out;
    EXPECT_EQ(count(out, "BEZIER "), 1) << out;
    EXPECT_EQ(count(out, "IMAGE "), 1) << out;
    EXPECT_EQ(count(out, "FILEWIN "), 1) << out;
    // One text and ten other kinds make eleven items, so the last is number 1100 and is listed as
    // 11.00. Finding it once shows that the listing ran to its end.
    EXPECT_EQ(count(out, "\n 11.00"), 1) << out;
  }
}

// A dimension's value is listed in the number format it shows itself in,
// whatever the document's own format.
TEST_F(Listing, DimensionValueInItsOwnFormat) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_DIM1);
  ashdr(i)->itemnum = 100;
  zdimitem* d = asdim(i);
  // The value is stored multiplied by the unit scale, so that it reads 12.26 in the listing's
  // units. A scale that is not positive counts as 1.
  const float unit = doc_.unitscale > 0.0f ? doc_.unitscale : 1.0f;
  d->value = 12.26f * unit;
  uint16_t code = 0;
  // One decimal is asked for, which rounds 12.26 to 12.3; the full 12.26 must not show up
  // anywhere.
  encodenumformat('D', 0, 1, &code);
  d->format = static_cast<int16_t>(code);
  additemnode(&doc_, i, doc_.rootsection, nullptr);
  view_.curitem = 200;
  const std::string out = list("LIST");
  EXPECT_NE(out.find("12.3"), std::string::npos) << out;
  EXPECT_EQ(out.find("12.26"), std::string::npos) << out;
}

TEST_F(Listing, UserBreakEndsQuietly) {
  for (int k = 0; k < 20; ++k) ASSERT_EQ(run("FROM 0," + std::to_string(k) + " TO 10," + std::to_string(k)), "      ");
  gout.clear();
  consolesink prev = setconsolesink(breakin);
  EXPECT_EQ(run("LIST"), "      ");
  // The sink goes back before the flush, since breakin would raise the stop flag again on the
  // leftover output and the check for 0 would fail.
  setconsolesink(prev);
  flushoutline();
  EXPECT_EQ(gwork->stopflag, 0);
  // Twenty lines were drawn, so fewer than twenty indented rows prove that the listing stopped
  // early.
  EXPECT_LT(count(gout, "\n  "), 20) << gout;
  EXPECT_EQ(run("FROM 0,50 TO 10,50"), "      ");
}

}  // namespace

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"

namespace {

TEST_F(Listing, BridgeMarkWhenBridgesCoverFourFifths) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 0,5 TO 10,5"), "      ");
  for (int n : {100, 200}) {
    zbridgedata rec{};
    rec.kind = 1;
    rec.count = 1;
    // Both lines are 10 long. A bridge of 9 covers 0.9 of the first, above four fifths, and one of
    // 7 covers 0.7 of the second, below it, so a single "?" is expected.
    rec.width = n == 100 ? 9.0f : 7.0f;
    setitembridges(&rec, item(n));
  }
  const std::string out = list("LIST");
  EXPECT_EQ(count(out, "?"), 1) << out;
  EXPECT_NE(out.find(" 1? "), std::string::npos) << out;
}

TEST_F(Listing, ArcsRoundingCornersSaySo) {
  ASSERT_EQ(run("ARC FROM 0,-10 FINISH 180 TO 0,10"), "      ");
  ASSERT_EQ(run("FROM 20,0 TO 30,0"), "      ");
  ASSERT_EQ(run("ARC FROM 40,-10 FINISH 180 TO 40,10"), "      ");
  // Items 100 and 200, an arc and a straight line, get the same record with a count of -1. The arc
  // at 300 gets none, so each of the two conditions, arc and record, is seen to fail once.
  for (int n : {100, 200}) {
    zbridgedata rec{};
    rec.kind = 1;
    rec.count = -1;
    rec.nickcount = 1;   // a record of a negative count is kept only with nicks
    rec.nickwidth = 0.5f;
    setitembridges(&rec, item(n));
  }
  const std::string out = list("LIST");
  // Only the marked arc: a straight line is never a corner.
  EXPECT_EQ(count(out, " Corner  "), 1) << out;
  EXPECT_NE(out.find("  1.00  1  2 Corner  "), std::string::npos) << out;
}

}  // namespace
