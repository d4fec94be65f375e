// Board sections and the edit level, male board settings and the reference
// point, cornered rectangles.
#include <cmath>

#include "core/geom/itemends.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

// Checks what a clear leaves of the :FSTRIP and :MSTRIP boards, how the male board's rectangle and
// reference point follow from document variables, and how cornered rectangles are chained. The
// first fixture fills both section trees and clears them through run(); the second draws a one-up
// layer and a sheet, and its tests set variables and read the results. Both use the document of
// StripTest, so the base SetUp has to come first.
class BoardSections : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    for (const char* s : {":FSTRIP:GEOM", ":FSTRIP:STRIPOUT:DIE:FIXED", ":FSTRIP:STRIPOUT:DIE:GEOM", ":FSTRIP:STRIPIN:H1",
                          ":FSTRIP:CARRY:C1", ":MSTRIP:GEOM", ":MSTRIP:STRIPIN:PIN1", ":MSTRIP:STRIPOUT:GUL:RULE1",
                          ":MSTRIP:STRIPOUT:DIE:GEOM", ":MSTRIP:STRIPOUT:OLD"})
      make(s);
    box(sec(":FSTRIP:GEOM"), 0, 0, 5, 5);
    box(sec(":FSTRIP:STRIPOUT:DIE:FIXED"), -10, -10, 300, 100, 175);
    box(sec(":FSTRIP:STRIPIN:H1"), 10, 10, 20, 20, 176);
    box(sec(":MSTRIP:STRIPIN:PIN1"), 10, 10, 12, 12, 190);
  }
  void run(int interior, int exterior, int lower) {
    DeleteUpperLowerBoard(&doc, &view, interior, exterior, lower);
  }
};

TEST_F(BoardSections, ExteriorClearOfTheMaleBoardLeavesGulAndDie) {
  const int femaleitems = entries(sec(":FSTRIP:STRIPOUT:DIE:FIXED"));
  run(0, 1, 0);
  zitemtree* stripout = sec(":MSTRIP:STRIPOUT");
  ASSERT_NE(stripout, nullptr);
  EXPECT_EQ(names(stripout), (std::vector<std::string>{"GUL", "DIE"}));
  EXPECT_EQ(numbers(stripout), (std::vector<int>{100, 200}));
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPOUT:GUL")), 0);
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPOUT:DIE")), 0);
  EXPECT_EQ(entries(sec(":FSTRIP:STRIPOUT:DIE:FIXED")), femaleitems);
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN")), 1);

  // One undo step takes it all back.
  ASSERT_EQ(steps(), 1);
  undosteps(&doc, false);
  EXPECT_EQ(names(sec(":MSTRIP:STRIPOUT")), (std::vector<std::string>{"GUL", "DIE", "OLD"}));
}

TEST_F(BoardSections, WhatEachClearEmpties) {
  struct row {
    int interior, exterior, lower;
    bool fgeom, fixed, holes, mstripin;
  };
  // Clearing the interior with lower set empties :MSTRIP:STRIPIN along with the holes, but with
  // lower 0 the holes stay. :FSTRIP:GEOM is emptied only when interior and exterior are cleared
  // together with lower set.
  const row rows[] = {
      {1, 1, 1, false, false, false, false},
      {1, 0, 1, true, true, false, false},
      {0, 1, 1, true, false, true, true},
      {1, 1, 0, true, true, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.interior << r.exterior << r.lower);
    // Each row needs the full tree again. The framework's own SetUp and TearDown still pair up,
    // because the loop tears down first and ends on a SetUp.
    TearDown();
    SetUp();
    run(r.interior, r.exterior, r.lower);
    EXPECT_EQ(entries(sec(":FSTRIP:GEOM")) > 0, r.fgeom);
    EXPECT_EQ(sec(":FSTRIP:STRIPOUT:DIE:FIXED") != nullptr, r.fixed);
    EXPECT_EQ(entries(sec(":FSTRIP:STRIPIN")) > 0, r.holes);
    EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN")) > 0, r.mstripin);
    ASSERT_NE(sec(":FSTRIP"), nullptr);
  }
}

TEST_F(BoardSections, EditLevelSurvivesTheRebuild) {
  EXPECT_EQ(getboardeditlevel(&doc, &view), 0);
  initenviron(&doc, sec(":FSTRIP:STRIPOUT:DIE:GEOM"), &view.workenv);
  // The tens digit tells the board, 1 for :FSTRIP and 2 for :MSTRIP, and the units digit the part,
  // 1 for STRIPIN and 2 for STRIPOUT. The view gave 0 before it was put in a board.
  EXPECT_EQ(getboardeditlevel(&doc, &view), 12);
  run(1, 1, 1);
  // The emptied edge got a new working section, and the view works there.
  zitemtree* geom = sec(":FSTRIP:STRIPOUT:DIE:GEOM");
  ASSERT_NE(geom, nullptr);
  EXPECT_EQ(view.workenv.node, geom);
  EXPECT_EQ(getboardeditlevel(&doc, &view), 12);

  initenviron(&doc, sec(":MSTRIP:STRIPIN"), &view.workenv);
  EXPECT_EQ(getboardeditlevel(&doc, &view), 21);
  run(1, 0, 0);
  EXPECT_EQ(view.workenv.node, sec(":MSTRIP:GEOM"));
  initenviron(&doc, make(":MSTRIP:STRIPOUT:DIE:GEOM"), &view.workenv);
  EXPECT_EQ(getboardeditlevel(&doc, &view), 22);
  initenviron(&doc, sec(":FSTRIP:STRIPIN"), &view.workenv);
  EXPECT_EQ(getboardeditlevel(&doc, &view), 11);
}

TEST_F(BoardSections, TenStepNumbersAndElementSections) {
  zitemtree* holes = sec(":FSTRIP:STRIPIN");
  int index = 0;
  EXPECT_EQ(tenstepnumber(holes, &index), 110);
  EXPECT_EQ(index, 2);
  zitemtree* high = addsection(holes, "H9", 32758);
  // A step of ten from 32758 would give 32768, past the 16-bit range of section numbers, so
  // numbering starts again at 100 with index 1.
  EXPECT_EQ(tenstepnumber(holes, &index), 100);
  EXPECT_EQ(index, 1);
  (void)high;
  zitemtree* empty = make(":FSTRIP:MOD");
  EXPECT_EQ(tenstepnumber(empty, &index), 100);

  zitemtree* block = addsection(sec(":MSTRIP:STRIPIN"), "BLK1", 300, 1000);
  zitemtree* outline = addsection(block, "BLK", 100, 950);
  zitemtree* plain = addsection(outline, "X", 100, 0);
  // The search from X passes over the nearer BLK section with 950 and stops at BLK1 with 1000.
  EXPECT_EQ(findelementsection(sec(":MSTRIP"), plain), block);
  EXPECT_EQ(findelementsection(sec(":MSTRIP"), sec(":MSTRIP:GEOM")), nullptr);
}

class UpperBoard : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    box(make(":L1"), 100, 20, 300, 220);
    box(make(":SHEET"), 0, 0, 1000, 700, 2);
  }
  zupperboardparams p{};
};

TEST_F(UpperBoard, MarginsFallBackToTheirDefaults) {
  real("MSTRP.DEF.X1", 2);
  real("MSTRP.X2", 3);
  real("MSTRP.DEF.Y2", 4);
  doc.unitscale = 25.4f;
  ASSERT_EQ(getUpperBoardParams(&doc, &p), 1);
  EXPECT_TRUE(has("MSTRP.X1"));
  // The default is stored as MSTRP.X1 unscaled; only the returned margin is scaled, here 2 x 25.4
  // = 50.8.
  EXPECT_FLOAT_EQ(get("MSTRP.X1"), 2);
  EXPECT_FLOAT_EQ(p.leftmargin, 2 * 25.4f);
  EXPECT_FLOAT_EQ(p.rightmargin, 3 * 25.4f);
  EXPECT_FLOAT_EQ(p.topmargin, 4 * 25.4f);
}

TEST_F(UpperBoard, MissingMarginStopsTheRead) {
  real("MSTRP.DEF.X2", 5);
  // X1 has neither a value nor a default, so the read ends before it gets to X2: the -7 stays and
  // the X2 default is not copied.
  p.rightmargin = -7;
  EXPECT_EQ(getUpperBoardParams(&doc, &p), 0);
  EXPECT_FLOAT_EQ(p.rightmargin, -7);
  EXPECT_FALSE(has("MSTRP.X2"));
}

TEST_F(UpperBoard, BoardRectangleBySuggestionKind) {
  real("MSTRP.X1", 10);
  real("MSTRP.X2", 20);
  real("MSTRP.Y2", 30);
  real("MSTRP.YOFF", 5);
  real("DPRS.UMAXW", 40);
  real("DPRS.UMAXH", 60);
  real("MSTRP.DEF.XD", 80);
  real("MSTRP.YD", 90);
  // The lowest y is 20 and YOFF 5, so ymin is 25. Kind 1 centres UMAXW by UMAXH on x 200: 200 - 20
  // = 180 and 25 + 60 = 85. Kinds 0 and 2 do the same with XD and YD. Kind 3 adds the margins to
  // the one-up: 100 - 10 = 90, 300 + 20 = 320 and 220 + 30 = 250.
  struct row {
    float sugg;
    float xmin, xmax, ymin, ymax;
  };
  // The reference point is the middle x and lowest y of the one-ups.
  const row rows[] = {
      {1, 180, 220, 25, 85},
      {0, 160, 240, 25, 115},
      {2, 160, 240, 25, 115},
      {3, 90, 320, 25, 250},
      {4, 0, 0, 25, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.sugg);
    real("MSTRP.SUGG", r.sugg);
    p.xmin = p.xmax = p.ymin = p.ymax = 99;
    ASSERT_EQ(getUpperBoardParams(&doc, &p), 1);
    EXPECT_FLOAT_EQ(p.xmin, r.xmin);
    EXPECT_FLOAT_EQ(p.xmax, r.xmax);
    EXPECT_FLOAT_EQ(p.ymin, r.ymin);
    EXPECT_FLOAT_EQ(p.ymax, r.ymax);
  }
  // Rule-93 items widen a die-sized board only with position kind 1.
  box(make(":STRIP"), 50, 0, 60, 300, 93);
  real("MSTRP.SUGG", 3);
  ASSERT_EQ(getUpperBoardParams(&doc, &p), 1);
  EXPECT_FLOAT_EQ(p.xmin, 90);
  real("MSTRP.POSTYP", 1);
  ASSERT_EQ(getUpperBoardParams(&doc, &p), 1);
  // The items start at x 50, so 50 - 10 = 40, and end at y 300, so 300 + 30 = 330. The bottom
  // stays at 25 although they reach down to 0.
  EXPECT_FLOAT_EQ(p.xmin, 40);
  EXPECT_FLOAT_EQ(p.ymin, 25);
  EXPECT_FLOAT_EQ(p.ymax, 330);
}

TEST_F(UpperBoard, ReferencePoint) {
  zcoord_tag r{};
  getReferencePt(&doc, &r);
  EXPECT_FLOAT_EQ(r.x, 200);
  EXPECT_FLOAT_EQ(r.y, 20);
  real("REF.XTYP", 1);
  real("REF.YTYP", 1);
  real("REF.XOFF", 7);
  real("REF.YOFF", -3);
  getReferencePt(&doc, &r);
  // Type 1 measures from the sheet: its middle x 500 + 7, and its bottom 0 - 3.
  EXPECT_FLOAT_EQ(r.x, 507);
  EXPECT_FLOAT_EQ(r.y, -3);
}

TEST_F(UpperBoard, ReferencePointWithoutOneUps) {
  freetreenode(sec(":L1"));
  real("REF.XOFF", 7);
  real("REF.YOFF", 4);
  zcoord_tag r{};
  getReferencePt(&doc, &r);
  EXPECT_FLOAT_EQ(r.x, 7);
  EXPECT_FLOAT_EQ(r.y, 4);
}

TEST_F(UpperBoard, SmallSettings) {
  EXPECT_FLOAT_EQ(getruleoffset(&doc), 1.5f);
  real("MSTRP.AUTO.RULE.OFF", 0);
  doc.unitscale = 25.4f;
  // A zero setting counts as unset, and the fallback 1.5 is not scaled with the units, unlike a
  // set value: 2 x 25.4 = 50.8.
  EXPECT_FLOAT_EQ(getruleoffset(&doc), 1.5f);
  real("MSTRP.AUTO.RULE.OFF", 2);
  EXPECT_FLOAT_EQ(getruleoffset(&doc), 50.8f);
  doc.unitscale = 1;
  real("FSTR.CARRY.AOFFB", 1);
  real("FSTR.CARRY.AOFFP", 2);
  real("FSTR.CARRY.AOFFR", 3);
  EXPECT_FLOAT_EQ(getcarrieroffset(&doc, 1), 1);
  EXPECT_FLOAT_EQ(getcarrieroffset(&doc, 2), 2);
  EXPECT_FLOAT_EQ(getcarrieroffset(&doc, 3), 3);
  EXPECT_FLOAT_EQ(getcarrieroffset(&doc, 7), 1);
  zupperextparams x{};
  x.style = 5;
  EXPECT_EQ(readupperextparams(&doc, &x), 0);
  EXPECT_EQ(x.style, 0);
  real("MSTRP.AUTO.EXT.GTYP", 2.6f);
  real("MSTRP.SLOTW", 4);
  EXPECT_EQ(readupperextparams(&doc, &x), 1);
  EXPECT_EQ(x.style, 2);
  EXPECT_FLOAT_EQ(x.slotwidth, 4);
}

TEST(CorneredRect, ChamferedCornersWhereTheFilletTouches) {
  zitem* chain = makecorneredrect(0, 0, 100, 50, 3, 5);
  ASSERT_EQ(countlist(chain), 8);
  zcoord_tag s{}, e{};
  chainends(chain, &s, &e);
  EXPECT_NEAR(s.x, e.x, 1e-3);
  EXPECT_NEAR(s.y, e.y, 1e-3);
  // Bottom side from x 5 to 95, then the chord up to (100, 5).
  const zgeomline& bottom = asline(chain)->geom;
  EXPECT_NEAR(bottom.startx, 5, 1e-3);
  EXPECT_NEAR(bottom.endx, 95, 1e-3);
  const zgeomline& cut = asline(chain->next)->geom;
  // A straight chord carries a negative radius, which tells it from the arcs that kind 2 puts at
  // the corners below.
  EXPECT_LT(cut.radius, 0);
  EXPECT_NEAR(cut.endx, 100, 1e-3);
  EXPECT_NEAR(cut.endy, 5, 1e-3);
  EXPECT_NEAR(cut.length, 5 * std::sqrt(2.0f), 1e-3);
  // Each side loses 5 at both ends, 100 - 10 = 90 and 50 - 10 = 40, and four chords are added.
  EXPECT_NEAR(listlength(chain), 2 * 90 + 2 * 40 + 4 * 5 * std::sqrt(2.0f), 1e-2);
  idelitemlist_impl(&chain);

  chain = makecorneredrect(0, 0, 100, 50, 2, 5);
  ASSERT_EQ(countlist(chain), 8);
  EXPECT_GT(asline(chain->next)->geom.radius, 4.99f);
  idelitemlist_impl(&chain);
  chain = makecorneredrect(0, 0, 100, 50, 1, 5);
  // Kind 1 adds no corner items, even with a radius of 5.
  EXPECT_EQ(countlist(chain), 4);
  idelitemlist_impl(&chain);
}

}  // namespace
