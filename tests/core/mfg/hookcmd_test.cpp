// HOOK on a typed line: the rounded bend with its leg, the cross bar, the
// turn sense by direction, groups, and the codes that leave the design as
// it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../geom/geomcmdfixture.h"
#include "core/mfg/hookcmd.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/structuredump.h"

namespace {

class Hook : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    doc.unitscale = 1;
  }
  std::string record(int type, float len, float angle = 90, float rad = 3) {
    return "DEFINE HK. HK.LTA HK.HKTYP HK.HKRAD HK.HKLEN HK.HKANG;SET HK.LTA = 1;SET HK.HKTYP = " + std::to_string(type) + ";SET HK.HKRAD = " +
           std::to_string(rad) + ";SET HK.HKLEN = " + std::to_string(len) + ";SET HK.HKANG = " +
           std::to_string(angle) + ";";
  }
  zitem* at(int number) {
    zitemtree* n = nullptr;
    finditembynum(doc.rootsection, number, &n);
    return n != nullptr && n->kind == TREE_LEAF ? n->item : nullptr;
  }
  static const zgeomline& g(zitem* it) { return asline(it)->geom; }
  // The design's items and sections, without the variables.
  std::string design() {
    const std::string d = structuredump(&doc);
    return d.substr(0, d.find("Variables:"));
  }
};

TEST_F(Hook, RoundedLegTurnsClockwiseOnARightwardLine) {
  ASSERT_EQ(exec("FROM 0,0 TO 100,0;FROM 0,50 TO 10,50;" + record(1, 6.35f)), "      ");
  EXPECT_EQ(exec("HOOK 1 VARiable HK."), "      ");
  EXPECT_NEAR(g(at(100)).endx, 97, 1e-3);
  ASSERT_NE(at(210), nullptr);
  EXPECT_NEAR(g(at(210)).length, 4.712, 1e-3);
  ASSERT_NE(at(220), nullptr);
  EXPECT_NEAR(g(at(220)).startx, 100, 1e-3);
  EXPECT_NEAR(g(at(220)).starty, -3, 1e-3);
  EXPECT_NEAR(g(at(220)).endy, -6.35, 1e-3);
  EXPECT_EQ(ashdr(at(220))->typecode, ashdr(at(100))->typecode);
}

TEST_F(Hook, BezierRunsOnIntoItsRounding) {
  // A Bezier along y = 0 to (100, 0): rounded like a line, the curve
  // brought back to where the arc begins along its end tangent; type 4
  // cuts it back by the radius.
  ASSERT_EQ(exec(record(1, 6.35f)), "      ");
  const auto bezier = [&](int number, float y) {
    zitem* bz = nullptr;
    allocitem(&bz, ITEM_BEZIER);
    asbezier(bz)->p[0] = {0, y};
    asbezier(bz)->p[1] = {33, y};
    asbezier(bz)->p[2] = {67, y};
    asbezier(bz)->p[3] = {100, y};
    asbezier(bz)->typecode = 1;
    asbezier(bz)->pointage = 3;
    asbezier(bz)->itemnum = static_cast<uint16_t>(number);
    additemnode(&doc, bz, doc.rootsection, nullptr);
  };
  bezier(100, 0);
  bezier(200, 50);
  EXPECT_EQ(exec("HOOK 1 VARiable HK."), "      ");
  ASSERT_EQ(at(100)->type, ITEM_BEZIER);
  EXPECT_NEAR(asbezier(at(100))->p[3].x, 97, 1e-3);
  EXPECT_NEAR(asbezier(at(100))->p[2].x, 64, 1e-3);
  ASSERT_NE(at(210), nullptr);
  EXPECT_NEAR(g(at(210)).length, 4.712, 1e-3);
  ASSERT_NE(at(220), nullptr);
  EXPECT_NEAR(g(at(220)).startx, 100, 1e-3);
  EXPECT_NEAR(g(at(220)).starty, -3, 1e-3);
  EXPECT_NEAR(g(at(220)).endy, -6.35, 1e-3);
  // The hook is steel of the curve's own point size.
  EXPECT_EQ(asline(at(210))->pointage, 3);
  EXPECT_EQ(asline(at(220))->pointage, 3);
  ASSERT_EQ(exec("SET HK.HKTYP = 4;SET HK.HKLEN = 10"), "      ");
  EXPECT_EQ(exec("HOOK 2 VARiable HK."), "      ");
  EXPECT_NEAR(asbezier(at(200))->p[3].x, 97, 1e-3);
  EXPECT_NEAR(asbezier(at(200))->p[3].y, 50, 1e-3);
}

TEST_F(Hook, CrossBarsAndTheReversedLine) {
  ASSERT_EQ(exec("FROM 0,0 TO 100,0;FROM 100,20 TO 0,20;" + record(3, 10)), "      ");
  EXPECT_EQ(exec("HOOK 1 VARiable HK."), "      ");
  EXPECT_NEAR(g(at(100)).endx, 100, 1e-3);  // unchanged
  EXPECT_NEAR(g(at(210)).starty, -10, 1e-3);
  EXPECT_NEAR(g(at(210)).endy, 10, 1e-3);
  // Type 1 on the line running left turns the other way, counter-clockwise,
  // so its leg too ends below the line on the sheet.
  ASSERT_EQ(exec("SET HK.HKTYP = 1;SET HK.HKLEN = 6.35"), "      ");
  EXPECT_EQ(exec("HOOK 2 VARiable HK."), "      ");
  zitem* leg = at(230);
  ASSERT_NE(leg, nullptr);
  EXPECT_NEAR(g(leg).endx, 0, 1e-3);
  EXPECT_NEAR(g(leg).endy, 13.65, 1e-3);
}

TEST_F(Hook, GroupAndCodesThatChangeNothing) {
  ASSERT_EQ(exec("FROM 0,0 TO 100,0;FROM 0,50 TO 10,50;" + record(1, 6.35f)), "      ");
  const std::string before = design();
  EXPECT_EQ(exec("HOOK 1"), "UIDMIS");
  ASSERT_EQ(exec("SET HK.HKANG = 20"), "      ");
  EXPECT_EQ(exec("HOOK 1 VARiable HK."), "UIDINV");
  ASSERT_EQ(exec("SET HK.HKANG = 120"), "      ");
  // A record without the members.
  EXPECT_EQ(exec("DEFINE HT. HT.LTA;SET HT.LTA = 1;HOOK 1 VARiable HT."), "UIVTYP");
  EXPECT_EQ(exec("HOOK 9 VARiable HK."), "UILNEX");
  EXPECT_EQ(exec("HOOK 400 VARiable HK."), "UILINV");
  EXPECT_EQ(exec("SET HK.HKLEN = 2000000;HOOK 1 VARiable HK."), "UILSIZ");
  ASSERT_EQ(exec("SET HK.HKLEN = 6.35"), "      ");
  EXPECT_EQ(design(), before);
  EXPECT_EQ(exec("SET HK.HKLEN = 0;HOOK 1 VARiable HK."), "      ");  // no hook
  EXPECT_EQ(design(), before);
  EXPECT_EQ(exec("SET HK.HKLEN = 6.35;HOOK 1 VARiable HK. GROUP"), "      ");
  zitemtree* s = findsection(&doc, doc.rootsection, "S100");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->header->classcode, 1000);
  EXPECT_EQ(s->firstnum, 100);
}

TEST_F(Hook, AFailedRoundingLeavesTheLegAlone) {
  // A line of 2 has no room for a rounding of 3.
  ASSERT_EQ(exec("FROM 0,0 TO 2,0;" + record(1, 6.35f)), "      ");
  EXPECT_EQ(exec("HOOK 1 VARiable HK."), "      ");
  EXPECT_NEAR(g(at(100)).endx, 2, 1e-3);
  ASSERT_NE(at(110), nullptr);
  EXPECT_NEAR(g(at(110)).startx, 2, 1e-3);
  EXPECT_NEAR(g(at(110)).endy, -6.35, 1e-3);
  EXPECT_EQ(at(120), nullptr);  // no copy of the line beside it
}

}  // namespace

namespace {

TEST_F(Hook, UndoneAsOneStep) {
  // Drawn directly: typed drawing would share the undo step.
  additemnode(&doc, line(100, 0, 0, 100, 0), doc.rootsection, nullptr);
  additemnode(&doc, line(200, 0, 50, 10, 50), doc.rootsection, nullptr);
  additemnode(&doc, line(300, 0, 70, 10, 70, 103), doc.rootsection, nullptr);
  view.curitem = 400;
  ASSERT_EQ(exec(record(1, 6.35f)), "      ");
  const std::string before = design();
  EXPECT_EQ(exec("HOOK 1 VARiable HK."), "      ");
  EXPECT_NE(design(), before);
  EXPECT_EQ(exec("UNDO"), "      ");
  EXPECT_EQ(design(), before);
  EXPECT_EQ(exec("HOOK 1 VARiable HK. GROUP"), "      ");
  EXPECT_EQ(exec("UNDO"), "      ");
  EXPECT_EQ(design(), before);
  EXPECT_EQ(exec("TACKADD 3 POSition 5 71"), "      ");
  EXPECT_NE(design(), before);
  EXPECT_EQ(exec("UNDO"), "      ");
  EXPECT_EQ(design(), before);
}

}  // namespace
