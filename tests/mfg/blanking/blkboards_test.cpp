// The lower and upper blanking boards, the combination holes, the upper
// board's machine check and components made from sub-sections.
#include <string>
#include <vector>

#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/undo.h"
#include "mfg/stripping/stripping.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

// Checks the lower and upper blanking boards, the combination hole and the numbered components
// against a small layout. The fixture draws a 100 by 50 design and a larger sheet, then rebuilds
// the frame from them; the tests change settings between calls on that same document. Settings
// stay as last written within a test, so the order of the steps matters. Results are read back
// from section extents and return codes, and several edits are undone to show that the earlier
// sections return.
class BlkBoards : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    rect(":L1:D1", 0, 0, 100, 50);
    rect(":SHEET:EDGE", -20, -20, 120, 80, 2);
    // The frame gets an undo step of its own, so a test that takes back its own last step still
    // has a frame to work with.
    BeginUndo(&doc, &view);
    RebuildFrame(&doc, &view, &hints);
    EndUndo(&doc, &view);
  }
};

TEST_F(BlkBoards, LowerBoardSides) {
  zsize_tag inner, frame;
  ASSERT_EQ(GetBlankingFrameInnerDim(&doc, &inner), 1);
  // Copied by value, so the numbers stay usable while later calls change the tree.
  frame = sec(":BLKFRAME:FRAME")->extent;
  real("BLK.FRAME.CTHKS", 10);
  real("BLK.FRAME.CTHKF", 7);
  zupperboardparams p{};
  ASSERT_EQ(GetLowerBlkBoardParams(&doc, &p), 1);
  EXPECT_FLOAT_EQ(p.xmin, inner.xmin - 10);
  EXPECT_FLOAT_EQ(p.ymin, inner.ymin - 10);
  // A code does not mean the same on every side: 2 reaches the frame's outside on the right but
  // the opening at the bottom, while 4 gives the opening at the top and the sheet at the bottom.
  real("BLK.LEDGE.LTYPE", 1);
  real("BLK.LEDGE.RTYPE", 2);
  real("BLK.LEDGE.BTYPE", 2);
  real("BLK.LEDGE.TTYPE", 4);
  ASSERT_EQ(GetLowerBlkBoardParams(&doc, &p), 1);
  EXPECT_FLOAT_EQ(p.xmin, inner.xmin - 20);        // margin and side thickness
  EXPECT_FLOAT_EQ(p.xmax, frame.xmax + 10);        // from the frame's outside
  EXPECT_FLOAT_EQ(p.ymin, inner.ymin - 10);        // type 2 at the bottom: the opening
  EXPECT_FLOAT_EQ(p.ymax, inner.ymax + 10);
  // The frame's own front thickness: a standard frame's 9, whatever the
  // custom one says; a frame of type 1 takes the custom one.
  real("BLK.LEDGE.BTYPE", 1);
  ASSERT_EQ(GetLowerBlkBoardParams(&doc, &p), 1);
  // 19 is the margin of 10 plus the standard 9; with frame type 1 below it becomes 10 plus the
  // custom 7, so 17.
  EXPECT_FLOAT_EQ(p.ymin, inner.ymin - 19);
  real("BLK.FRAME.TYPE", 1);
  ASSERT_EQ(GetLowerBlkBoardParams(&doc, &p), 1);
  EXPECT_FLOAT_EQ(p.ymin, inner.ymin - 17);
  real("BLK.FRAME.TYPE", 0);
  real("BLK.LEDGE.BTYPE", 4);
  ASSERT_EQ(GetLowerBlkBoardParams(&doc, &p), 1);
  EXPECT_FLOAT_EQ(p.ymin, -30);  // the sheet's bottom less 10

  BeginUndo(&doc, &view);
  ASSERT_EQ(MakeLowerBlkBoardEdge(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  zitemtree* fixed = sec(":BLKLTOOL:EDGE:FIXED");
  ASSERT_NE(fixed, nullptr);
  EXPECT_NEAR(fixed->extent.xmin, inner.xmin - 20, 1e-3);
  EXPECT_NE(sec(":BLKLTOOL:EDGE:GEOM"), nullptr);
  zitem* own = nullptr;
  gettreeitems(fixed, &own);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(asline(own)->typecode, 227);
  undosteps(&doc, false);
  EXPECT_EQ(sec(":BLKLTOOL:EDGE:FIXED"), nullptr);

  // No lower board: the edge is emptied and left without an outline.
  BeginUndo(&doc, &view);
  // The undo above removed the outline, so it is made again to give the emptying something to
  // clear and the last undo something to restore.
  ASSERT_EQ(MakeLowerBlkBoardEdge(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  real("BLK.BLKTYP", 2);
  BeginUndo(&doc, &view);
  ASSERT_EQ(MakeLowerBlkBoardEdge(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  ASSERT_NE(sec(":BLKLTOOL:EDGE"), nullptr);
  EXPECT_EQ(entries(sec(":BLKLTOOL:EDGE")), 0);
  undosteps(&doc, false);
  EXPECT_NE(sec(":BLKLTOOL:EDGE:FIXED"), nullptr);

  EXPECT_EQ(MakeLowerBlkBoardEdge(nullptr, &view, &hints), -3);
}

TEST_F(BlkBoards, LowerBoardNeedsFrameLayoutAndSheet) {
  // Swaps the prepared document for a bare one by running only the base set-up, which leaves out
  // the sheet and the frame. The extra tear-down comes first so that the calls stay paired with
  // the one the framework makes at the end.
  BlkTest::TearDown();
  BlkTest::SetUp();
  rect(":L1:D1", 0, 0, 100, 50);
  zupperboardparams p{};
  EXPECT_EQ(GetLowerBlkBoardParams(&doc, &p), -1);
  EXPECT_EQ(MakeLowerBlkBoardEdge(&doc, &view, &hints), -4);
  EXPECT_EQ(sec(":BLKLTOOL:EDGE"), nullptr);
}

TEST_F(BlkBoards, UpperBoardAndTheMachine) {
  float w = 0, h = 0;
  // No limits: nothing to complain about, though the board does not fit the
  // missing maximums.
  EXPECT_EQ(CheckUpperBoardSizeForSelectedMachine(&doc, w, h), 0);
  EXPECT_FLOAT_EQ(w, 120);
  EXPECT_FLOAT_EQ(h, 70);
  BeginUndo(&doc, &view);
  // A result of 0 does not mean that nothing was made: the outline and the suggested size are
  // still written.
  EXPECT_EQ(MakeUpperBlkBoardEdge(&doc, &view, &hints), 0);
  EndUndo(&doc, &view);
  ASSERT_NE(sec(":BLKUTOOL:EDGE:FIXED"), nullptr);
  EXPECT_FLOAT_EQ(get("BLK.UEDGE.SUGWID"), 120);
  EXPECT_FLOAT_EQ(get("BLK.UEDGE.SUGHGT"), 70);

  struct c {
    float minh, maxh, maxw;
    int check, make;
  };
  // The board stays 120 by 70, so a minimum height of 80 gives 3, a maximum height of 60 gives 2
  // and a maximum width of 100 gives 1. Limits of -1 or 0 count as not set. Making returns 1 only
  // in the row where real limits are met.
  for (const c& k : std::vector<c>{{80, -1, -1, 3, 0}, {-1, 60, -1, 2, 0}, {-1, -1, 100, 1, 0}, {60, 80, 130, 0, 1},
                                   {0, 0, 0, 0, 0}}) {
    real("BLK.UEDGE.MINHGT", k.minh);
    real("BLK.UEDGE.MAXHGT", k.maxh);
    real("BLK.UEDGE.MAXWID", k.maxw);
    EXPECT_EQ(CheckUpperBoardSizeForSelectedMachine(&doc, w, h), k.check) << k.minh << " " << k.maxh << " " << k.maxw;
    EXPECT_EQ(MakeUpperBlkBoardEdge(&doc, &view, &hints), k.make) << k.minh << " " << k.maxh << " " << k.maxw;
  }
  EXPECT_EQ(CheckUpperBoardSizeForSelectedMachine(nullptr, w, h), -3);
}

TEST_F(BlkBoards, CombinationHoles) {
  rect(":BLKLTOOL:LHOLE:N1", 10, 10, 40, 40, 228);
  rect(":BLKLTOOL:COMBO:N1", 0, 0, 5, 5, 228);
  BeginUndo(&doc, &view);
  ASSERT_EQ(MakeBlkComboHole(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  // With the default blank type the old combination section is removed and the separate holes
  // stay.
  EXPECT_EQ(sec(":BLKLTOOL:COMBO"), nullptr);
  EXPECT_NE(sec(":BLKLTOOL:LHOLE:N1"), nullptr);

  real("BLK.BLKTYP", 1);
  BeginUndo(&doc, &view);
  ASSERT_EQ(MakeBlkComboHole(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  ASSERT_NE(sec(":BLKLTOOL:COMBO"), nullptr);
  EXPECT_EQ(sec(":BLKLTOOL:LHOLE"), nullptr);
  // The left edge at 10 is that of the separate hole, which shows that the combination is built
  // from it before that section goes.
  EXPECT_NEAR(sec(":BLKLTOOL:COMBO")->extent.xmin, 10, 1e-3);
  undosteps(&doc, false);
  EXPECT_NE(sec(":BLKLTOOL:LHOLE:N1"), nullptr);
  EXPECT_EQ(sec(":BLKLTOOL:COMBO"), nullptr);
  // The second undo reaches back past the first call and restores the combination section drawn by
  // hand.
  undosteps(&doc, false);
  EXPECT_NE(sec(":BLKLTOOL:COMBO:N1"), nullptr);

  EXPECT_EQ(MakeBlkComboHole(&doc, &view, nullptr), 0);
}

TEST_F(BlkBoards, ComponentsFromSubsectionsWithoutAParameterObject) {
  rect(":BLKFRAME:TMPC:A", 200, 200, 210, 210, 247);
  // An empty section between two filled ones: it takes no number, so the results are N1 and N2
  // without a gap.
  make(":BLKFRAME:TMPC:EMPTY");
  rect(":BLKFRAME:TMPC:B", 300, 200, 310, 210, 247);
  make(":BLKFRAME:OUT");
  pathbuf comp(":BLKFRAME"), source(":BLKFRAME:TMPC"), target(":BLKFRAME:OUT");
  char format[10] = "N%d";
  BeginUndo(&doc, &view);
  ASSERT_EQ(MakeComponentOutOfEachSubsec(&doc, &view, &hints, comp.ptr(), source.ptr(), target.ptr(), &format,
                                         nullptr),
            1);
  EndUndo(&doc, &view);
  EXPECT_EQ(names(sec(":BLKFRAME:OUT")), (std::vector<std::string>{"N1", "N2"}));
  zitemtree* n1 = nullptr;
  // Looks the component up by number as well, since a correct name alone would not show that the
  // number was set.
  finditembynum(sec(":BLKFRAME:OUT"), 1, &n1);
  ASSERT_NE(n1, nullptr);
  EXPECT_EQ(name(n1), "N1");
  // The source sections are used up, the empty one included; one undo restores all three.
  EXPECT_EQ(entries(sec(":BLKFRAME:TMPC")), 0);
  undosteps(&doc, false);
  EXPECT_EQ(entries(sec(":BLKFRAME:OUT")), 0);
  EXPECT_EQ(entries(sec(":BLKFRAME:TMPC")), 3);

  pathbuf missing(":BLKFRAME:NONE");
  EXPECT_EQ(MakeComponentOutOfEachSubsec(&doc, &view, &hints, comp.ptr(), missing.ptr(), target.ptr(), &format,
                                         nullptr),
            0);
}

}  // namespace
