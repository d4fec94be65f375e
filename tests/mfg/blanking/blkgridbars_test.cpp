// Grid bar queries and the reversal of a bar.
#include <string>

#include "core/model/item.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

// Checks the grid bar calls on two bars: B1 runs along y = 0 from 0 to 40, its second half in the
// subsection E1, and B2 is a single upright line. The queries must follow a bar from its own lines
// into E1, while a reversal acts on E1 and leaves the first part alone. The bars are named by
// path, and the calls return 1 on success and 0 for a path without usable lines.
class BlkGridBars : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    zitemtree* b1 = make(":BLKFRAME:GRID:B1");
    additemnode(&doc, line(100, 0, 0, 10, 0, 0), b1, nullptr);
    additemnode(&doc, line(200, 10, 0, 20, 0, 0), b1, nullptr);
    zitemtree* ext = addsection(b1, "E1", 300);
    additemnode(&doc, line(1100, 20, 0, 30, 0, 0), ext, nullptr);
    additemnode(&doc, line(1200, 30, 0, 40, 0, 0), ext, nullptr);
    zitemtree* b2 = make(":BLKFRAME:GRID:B2");
    additemnode(&doc, line(100, 0, 50, 0, 60, 0), b2, nullptr);
  }
};

TEST_F(BlkGridBars, StartEndAndRestart) {
  char b1[] = ":BLKFRAME:GRID:B1";
  zcoord_tag s{}, e{};
  ASSERT_EQ(GetGridBarStart(&doc, b1, &s), 1);
  EXPECT_FLOAT_EQ(s.x, 0);
  ASSERT_EQ(GetGridBarEnd(&doc, b1, &e), 1);
  EXPECT_FLOAT_EQ(e.x, 40);

  // The reference holds a path plus brackets and line numbers, hence the room beyond the path
  // size.
  char ref[kBlkPathSize + 40];
  struct c {
    short n;
    float sx;
    const char* text;
  };
  // Line numbers are shown divided by 100, so 1200 reads 12.00. From 1100 two lines remain and a
  // range is given. 500 is no line of E1, and the answer falls to the last line.
  for (const c& k : {c{1200, 30, "(:BLKFRAME:GRID:B1:E1,12.00)"}, c{1100, 20, "(:BLKFRAME:GRID:B1:E1,11.00..12.00)"},
                     c{500, 30, "(:BLKFRAME:GRID:B1:E1,12.00)"}}) {
    ASSERT_EQ(GetGridBarRestartInfo(&doc, b1, k.n, &s, &e, ref), 1) << k.n;
    EXPECT_FLOAT_EQ(s.x, k.sx);
    EXPECT_STREQ(ref, k.text);
  }
  char none[] = ":BLKFRAME:GRID:NONE";
  EXPECT_EQ(GetGridBarRestartInfo(&doc, none, 100, &s, &e, ref), 0);
  // The start is a required output, so a null pointer for it is refused.
  EXPECT_EQ(GetGridBarRestartInfo(&doc, b1, 100, nullptr, &e, ref), 0);
  EXPECT_EQ(GetGridBarStart(&doc, none, &s), 0);
  make(":BLKFRAME:GRID:B3");
  char empty[] = ":BLKFRAME:GRID:B3";
  EXPECT_EQ(GetGridBarEnd(&doc, empty, &e), 0);
  EXPECT_EQ(GetGridBarRestartInfo(&doc, empty, 100, &s, &e, ref), 0);
  // A last item of another rule type is no bar line.
  additemnode(&doc, line(100, 0, 0, 1, 0, 239), make(":BLKFRAME:GRID:B4"), nullptr);
  char frame[] = ":BLKFRAME:GRID:B4";
  EXPECT_EQ(GetGridBarRestartInfo(&doc, frame, 100, &s, &e, ref), 0);
}

TEST_F(BlkGridBars, ValidityAgainstTheOtherBars) {
  char b2[] = ":BLKFRAME:GRID:B2";
  EXPECT_EQ(IsGridBarValid(&doc, b2), 0);  // finds its own lines in the grid
  additemnode(&doc, line(100, 100, 100, 110, 100, 0), make(":BLKFRAME:NEW"), nullptr);
  char fresh[] = ":BLKFRAME:NEW";
  EXPECT_EQ(IsGridBarValid(&doc, fresh), 1);
  // The added line runs from (5, -5) to (5, 5) and crosses B1 at (5, 0), which turns the valid bar
  // invalid.
  additemnode(&doc, line(200, 5, -5, 5, 5, 0), sec(":BLKFRAME:NEW"), nullptr);
  EXPECT_EQ(IsGridBarValid(&doc, fresh), 0);
  char none[] = ":BLKFRAME:NONE";
  EXPECT_EQ(IsGridBarValid(&doc, none), 0);
}

TEST_F(BlkGridBars, ReversingTwiceGivesTheFirstOrderAtHigherNumbers) {
  char b1[] = ":BLKFRAME:GRID:B1";
  const int first = sec(":BLKFRAME:GRID:B1:E1")->firstnum;
  ASSERT_EQ(ReverseGridBar(&doc, &view, &hints, b1), 1);
  const zlineitem* l = lineat(":BLKFRAME:GRID:B1:E1", 100);
  ASSERT_NE(l, nullptr);
  // The old last line, 30 to 40, now comes first and runs backwards, so it starts at 40.
  EXPECT_FLOAT_EQ(l->geom.startx, 40);
  const int second = sec(":BLKFRAME:GRID:B1:E1")->firstnum;
  // The reversed section takes a higher number than the one it replaces, so a number noted earlier
  // no longer finds it.
  EXPECT_GT(second, first);
  ASSERT_EQ(ReverseGridBar(&doc, &view, &hints, b1), 1);
  l = lineat(":BLKFRAME:GRID:B1:E1", 100);
  ASSERT_NE(l, nullptr);
  EXPECT_FLOAT_EQ(l->geom.startx, 20);
  EXPECT_FLOAT_EQ(l->geom.endx, 30);
  EXPECT_GT(sec(":BLKFRAME:GRID:B1:E1")->firstnum, second);
  // The bar's own first part is untouched.
  EXPECT_EQ(numbers(sec(":BLKFRAME:GRID:B1")).front(), 100);

  // One undo step takes a reversal back.
  const std::string before = state();
  // The earlier reversals ran outside a bracket; this one needs its own to be undone alone.
  BeginUndo(&doc, &view);
  ASSERT_EQ(ReverseGridBar(&doc, &view, &hints, b1), 1);
  EndUndo(&doc, &view);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);

  make(":BLKFRAME:GRID:B3");
  char empty[] = ":BLKFRAME:GRID:B3";
  EXPECT_EQ(ReverseGridBar(&doc, &view, &hints, empty), 0);
  EXPECT_EQ(ReverseGridBar(nullptr, &view, &hints, b1), 0);
}

}  // namespace
