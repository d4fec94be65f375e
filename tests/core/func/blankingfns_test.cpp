// The blanking tool functions over a layout with a blanker frame: grid bars
// classified by shape with their segments and copies, board and frame sizes,
// and the blanking classes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "exprfixture.h"

namespace {

class BlankingTest : public ExprDocTest {
 protected:
  // A grid: bar number 4 with three copies of an L-shaped bar (100 along x,
  // then 50 down: a turn of 270 degrees) of width 3, and two copies of a
  // straight bar of width 2; the inner frame 0..600 by 0..400.
  static constexpr int kGridBar = 242;  // the rule type the grid bars are drawn with
  void makeblanker() {
    layout();
    zitemtree* frame = section(root(), "BLKFRAME", 100);
    zitemtree* grid = section(frame, "GRID", 100);
    section(grid, "N4", 100);
    for (int k = 0; k < 3; ++k) {
      zitemtree* bar = section(grid, ("L" + std::to_string(k)).c_str(), 200 + 100 * k, 0, 3.0f);
      const float y = 100.0f + 80.0f * static_cast<float>(k);
      line(bar, 100, 10, y, 110, y, kGridBar);
      line(bar, 200, 110, y, 110, y - 50, kGridBar);
    }
    for (int k = 0; k < 2; ++k) {
      zitemtree* bar = section(grid, ("S" + std::to_string(k)).c_str(), 600 + 100 * k, 0, 2.0f);
      line(bar, 100, 200, 50.0f + 20.0f * static_cast<float>(k), 500, 50.0f + 20.0f * static_cast<float>(k),
           kGridBar);
    }
    zitemtree* inner = section(section(frame, "FRAME", 200), "INNER", 100);
    line(inner, 100, 0, 0, 600, 0);
    line(inner, 200, 600, 0, 600, 400);
    zitemtree* edge = section(section(root(), "BLKLTOOL", 200), "EDGE", 100);
    line(edge, 100, 0, 0, 700, 0);
    line(edge, 200, 700, 0, 700, 500);
  }
};

TEST_F(BlankingTest, GridBarsByShape) {
  makeblanker();
  EXPECT_FLOAT_EQ(real("BLKGRDCNT(1)"), 2.0f);
  EXPECT_FLOAT_EQ(real("BLKGRDCNT(2)"), 5.0f);
  EXPECT_FLOAT_EQ(real("BLKGRDNREQ(1)"), 3.0f);
  EXPECT_FLOAT_EQ(real("BLKGRDNUMB(1)"), 1.0f);
  EXPECT_FLOAT_EQ(real("BLKGRDWID(2)"), 2.0f);
  EXPECT_FLOAT_EQ(real("BLKGRDTLEN(1)"), 150.0f);
  EXPECT_EQ(text("BLKGRDLINE(2)"), "#GRDLINE 2");
  useinch();
  EXPECT_FLOAT_EQ(real("BLKGRDTLEN(1)"), 150.0f / 25.4f);
  EXPECT_TRUE(std::isnan(real("BLKGRDNREQ(3)")));
  EXPECT_TRUE(failedwith("UIDVAL"));
}

TEST_F(BlankingTest, SegmentsAndCopiesLeaveTheBarNumberBelow) {
  makeblanker();
  struct Case {
    int index;
    float g, s;
    float result;
  };
  const Case cases[] = {
      {FUNC_BLKGRDBANG, 1, 1, -90.0f},  // a turn of 3 pi / 2
      {FUNC_BLKGRDPOS, 1, 1, 100.0f},  {FUNC_BLKGRDSLEN, 1, 2, 50.0f},
      {FUNC_BLKGRDBID, 1, 3, 4.0f},    // copies carry the bar number of "N4"
  };
  for (const Case& c : cases) {
    clearcmdstate();
    pushreal(c.g);
    pushreal(c.s);
    callbuiltin(c.index);
    ASSERT_TRUE(msgok()) << c.index;
    EXPECT_EQ(realtop(), 2);
    EXPECT_FLOAT_EQ(realat(0), c.result) << c.index;
    EXPECT_FLOAT_EQ(realat(1), c.g);
  }
  // The last segment has no bend; the end of a bar is no position.
  for (int index : {FUNC_BLKGRDBANG, FUNC_BLKGRDPOS}) {
    clearcmdstate();
    pushreal(1);
    pushreal(2);
    callbuiltin(index);
    EXPECT_TRUE(msgis("UIDVAL")) << index;
    clearmsg();
  }
  // Copy 2 of bar 1 from the frame: x from its centre, y from its bottom.
  clearcmdstate();
  pushreal(1);
  pushreal(2);
  pushreal(0);
  callbuiltin(FUNC_BLKGRDST);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(realtop(), 5);
  EXPECT_FLOAT_EQ(realat(1), 10.0f - 300.0f);
  EXPECT_FLOAT_EQ(realat(0), 180.0f);
  clearcmdstate();
}

TEST_F(BlankingTest, BoardAndFrameSizes) {
  EXPECT_FLOAT_EQ(real("BLKBRDSIZX(1)"), 0.0f);
  // Outside a layout there is no grid.
  EXPECT_TRUE(std::isnan(real("XORD(BLKFRMSIZE(0))")));
  EXPECT_TRUE(failedwith("UIDVAL"));
  makeblanker();
  EXPECT_FLOAT_EQ(real("BLKBRDSIZX(1)"), 700.0f);
  EXPECT_FLOAT_EQ(real("BLKBRDSIZY(1)"), 500.0f);
  EXPECT_FLOAT_EQ(real("BLKBRDSIZX(3)"), 0.0f);
  EXPECT_TRUE(failed_.empty());
  // The frame size reads no argument: the one the call carries goes.
  EXPECT_FLOAT_EQ(real("YORD(BLKFRMSIZE(0))"), 400.0f);
  EXPECT_FLOAT_EQ(real("XORD(BLKFRMSIZE(0))+1"), 601.0f);
}

TEST_F(BlankingTest, BlankingClasses) {
  makeblanker();
  zitemtree* tool = section(root(), "BLKUTOOL", 300);
  line(section(tool, "A", 100, 20103), 100, 0, 0, 5, 0);
  line(section(tool, "B", 200, 20103), 100, 0, 0, 5, 0);
  definevarbyname(&doc_, "BLKC.");
  for (int n = 1; n <= 3; ++n) {
    const std::string record = "BLKC.C" + std::to_string(n) + ".";
    definevarbyname(&doc_, record.c_str());
    settextvarbyname(&doc_, (record + "W$").c_str(), n == 3 ? "Pusher" : "Other");
  }
  EXPECT_FLOAT_EQ(real("BLKCCOUNT(1)"), 2.0f);
  EXPECT_EQ(text("BLKCNAME(1)"), "Pusher");
  EXPECT_FLOAT_EQ(real("BLKCNCOUNT(\"pusher\")"), 2.0f);
  EXPECT_FLOAT_EQ(real("BLKCNCOUNT(\"none\")"), 0.0f);
  EXPECT_TRUE(failed_.empty());
  EXPECT_TRUE(std::isnan(real("BLKCCOUNT(2)")));
  EXPECT_TRUE(failedwith("UIDVAL"));
  // A text function that finds nothing takes its number and pushes nothing.
  for (int index : {FUNC_BLKCNAME, FUNC_BLKGRDLINE}) {
    clearcmdstate();
    pushreal(9);
    callbuiltin(index);
    EXPECT_TRUE(msgis("UIDVAL")) << index;
    EXPECT_EQ(realtop(), 0) << index;
    EXPECT_EQ(texttop(), 0) << index;
    clearmsg();
  }
  clearcmdstate();
}

}  // namespace
