// The merge tool's run between two picked items, and the fill check of lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/cmds/fillcheck.h"
#include "core/cmds/mergelines.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/sectiontree.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Draws small outlines by command, then asks for the run of items between two picks and checks its
// result code, item chain, merged item, end codes and direction. The picks go through a helper
// that frees the previous answer first, so one test can ask several times. The fill tests pass
// ranges of the drawn items to the check and read its result code and the marker items it returns,
// and the last test hands over geometry built by hand. Statements count items 1, 2, 3 where the
// tree stores 100, 200, 300, so both forms appear.
constexpr const char* kOk = "      ";

class MergeLines : public CmdTest {
 protected:
  void TearDown() override {
    idelitemlist_impl(&chain_);
    idelselitemlst_impl(&refs_);
    if (merged_ != nullptr) ideleteitem_impl(&merged_);
    CmdTest::TearDown();
  }
  // A square of side 10 drawn anticlockwise from the origin: items 1 to 4.
  void square() {
    ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
    ASSERT_EQ(run("TO 10,10"), kOk);
    ASSERT_EQ(run("TO 0,10"), kOk);
    ASSERT_EQ(run("TO 0,0"), kOk);
  }
  // Gives the reference text "(path,item)" with the path of the view's work section, so the item
  // is one that lies directly in that section.
  std::string ref(const std::string& item) {
    char path[4096];
    getenvironpath(&view_.workenv, path, sizeof path);
    return "(" + std::string(path) + "," + item + ")";
  }
  // Asks for the run between two picks. The last answer is freed first, so pointers taken from
  // merged_ or chain_ do not outlive the next call. In these tests mode 1 gives a straight merged
  // line and mode 2 a Bezier item.
  int query(zcoord_tag p1, const std::string& r1, zcoord_tag p2, const std::string& r2, int mode = 1) {
    idelitemlist_impl(&chain_);
    idelselitemlst_impl(&refs_);
    if (merged_ != nullptr) ideleteitem_impl(&merged_);
    end1_ = end2_ = way_ = 0;
    return igetmergelines_impl(&doc_, &view_, p1, r1.c_str(), p2, r2.c_str(), mode, &chain_, &refs_, &merged_,
                               &end1_, &end2_, &way_);
  }
  // The item numbers of the reference chain.
  std::vector<int> numbers() {
    std::vector<int> out;
    // Takes the first range of a reference; -1 stands for one without a range, so it cannot pass
    // for an item number.
    for (const zselitemref* r = refs_; r != nullptr; r = r->next)
      out.push_back(r->ranges != nullptr ? r->ranges->from : -1);
    return out;
  }
  // The lists and the merged item of the last query belong to the fixture, which frees them in
  // query and in TearDown.
  zitem* chain_ = nullptr;
  zselitemref* refs_ = nullptr;
  zitem* merged_ = nullptr;
  int end1_ = 0, end2_ = 0, way_ = 0;
};

TEST_F(MergeLines, OneLinePickedTwiceRunsFromPickOneToPickTwo) {
  square();
  ASSERT_EQ(query({8, 0}, ref("1"), {2, 0}, ref("1")), MERGE_FOUND);
  ASSERT_NE(merged_, nullptr);
  ASSERT_EQ(merged_->type, ITEM_LINE);
  // The line was drawn from x 0 to x 10, but the run goes from the first pick at 8 towards the
  // second at 2, so the merged line starts at 10 and ends at 0.
  const zgeomline& g = asline(merged_)->geom;
  EXPECT_FLOAT_EQ(g.startx, 10.0f);
  EXPECT_FLOAT_EQ(g.endx, 0.0f);
  EXPECT_FLOAT_EQ(g.length, 10.0f);
  // Codes 1 and 2 are the drawn start and end of the first picked item. The run starts at x 10,
  // the drawn end, hence 2, and stops at the drawn start, hence 1.
  EXPECT_EQ(end1_, 2);
  EXPECT_EQ(end2_, 1);
  EXPECT_EQ(numbers(), std::vector<int>{100});
}

// A line the view's item filter hides does not carry the run: the walk goes
// the other way round.
TEST_F(MergeLines, TheViewsFilterHidesALineFromTheWalk) {
  square();
  zitemtree* second = nullptr;
  finditembynum(doc_.rootsection, 200, &second);
  ASSERT_NE(second, nullptr);
  const int pointage = asline(second->item)->pointage;
  // With its pointage raised by one, item 2 falls outside the range of plus or minus 0.1 set
  // below, while the other sides keep the old value and stay visible.
  asline(second->item)->pointage = static_cast<int16_t>(pointage + 1);
  zselblock* shown = allocselblock();
  shown->kind = SELK_POINTAGES;
  shown->u.r.rangefrom = static_cast<float>(pointage) - 0.1f;
  shown->u.r.rangeto = static_cast<float>(pointage) + 0.1f;
  shown->nextrange = nullptr;
  // The block goes in front of those the filter already has; from then on it is freed with the
  // filter at the end of the test.
  shown->nextblock = view_.viewfilter.blocks;
  view_.viewfilter.blocks = shown;
  EXPECT_EQ(query({9, 0}, ref("1"), {9, 10}, ref("3")), MERGE_FOUND);
  EXPECT_EQ(way_, 2);
  EXPECT_EQ(numbers(), (std::vector<int>{300, 400, 100}));
  idelseldata_impl(&view_.viewfilter);
}

TEST_F(MergeLines, AClosedLoopIsWalkedTheShorterWay) {
  square();
  // The merged item carries the flag byte of the chain's first item.
  for (int n = 100; n <= 400; n += 100) {
    zitemtree* leaf = nullptr;
    finditembynum(doc_.rootsection, n, &leaf);
    ASSERT_NE(leaf, nullptr);
    // Every side gets the same value, so the check holds whichever item comes first in the chain.
    asline(leaf->item)->bridgeset = 7;
  }
  // Picks near the right side: round by item 2.
  ASSERT_EQ(query({9, 0}, ref("1"), {9, 10}, ref("3")), MERGE_FOUND);
  // By the right side the picks are 1 + 10 + 1 = 12 apart, by the left side 9 + 10 + 9 = 28.
  EXPECT_EQ(way_, 1);
  EXPECT_EQ(numbers(), (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(end1_, 1);
  // Codes 3 and 4 are the start and end of the second picked item. The run leaves (0,0), the start
  // of item 1, and stops at (0,10), the end of item 3, so the codes are 1 and 4.
  EXPECT_EQ(end2_, 4);
  // Whole items count here, not the parts between the picks: three sides of 10 make 30, though the
  // merged line itself spans just 10.
  EXPECT_FLOAT_EQ(listlength(chain_), 30.0f);
  const zgeomline& g = asline(merged_)->geom;
  EXPECT_FLOAT_EQ(g.startx, 0.0f);  // a straight line from the chain's start to its end
  EXPECT_FLOAT_EQ(g.endy, 10.0f);
  EXPECT_EQ(asline(merged_)->bridgeset, 7);
  // Picks near the left side: round by item 4, every item turned, so the
  // chain is turned back whole and its end codes with it.
  ASSERT_EQ(query({1, 0}, ref("1"), {1, 10}, ref("3"), 2), MERGE_FOUND);
  EXPECT_EQ(way_, 2);
  EXPECT_EQ(numbers(), (std::vector<int>{300, 400, 100}));
  // Turned back, the chain starts at (10,10), the start of item 3, and ends at (10,0), the end of
  // item 1. That gives 3 and 2, and the Bezier ends checked below are the same two points.
  EXPECT_EQ(end1_, 3);
  EXPECT_EQ(end2_, 2);
  ASSERT_EQ(merged_->type, ITEM_BEZIER);
  EXPECT_EQ(asbezier(merged_)->flag, 7);
  EXPECT_FLOAT_EQ(asbezier(merged_)->p[0].x, 10.0f);
  EXPECT_FLOAT_EQ(asbezier(merged_)->p[3].x, 10.0f);
  EXPECT_FLOAT_EQ(asbezier(merged_)->p[3].y, 0.0f);
}

TEST_F(MergeLines, ABranchBlocksAWay) {
  square();
  // Equal ways: the first one.
  ASSERT_EQ(query({10, 5}, ref("2"), {0, 5}, ref("4")), MERGE_FOUND);
  EXPECT_EQ(way_, 1);
  // A third line at (10,10) closes the way by item 3, which leaves the way by item 1. The next
  // branch, at (10,0), closes that one too.
  ASSERT_EQ(run("FROM 10,10 TO 15,15"), kOk);
  ASSERT_EQ(query({10, 5}, ref("2"), {0, 5}, ref("4")), MERGE_FOUND);
  EXPECT_EQ(way_, 2);
  ASSERT_EQ(run("FROM 10,0 TO 15,-5"), kOk);
  EXPECT_EQ(query({10, 5}, ref("2"), {0, 5}, ref("4")), MERGE_NOCHAIN);
  EXPECT_EQ(chain_, nullptr);
  EXPECT_EQ(refs_, nullptr);
}

TEST_F(MergeLines, RefusedPicks) {
  square();
  ASSERT_EQ(run("FROM 30,0 TO 40,0"), kOk);
  EXPECT_EQ(query({35, 0}, ref("5"), {9, 0}, ref("1")), MERGE_NOCHAIN);
  EXPECT_EQ(query({1, 0}, ref("77"), {9, 0}, ref("1")), MERGE_BADREF);
  EXPECT_EQ(query({1, 0}, "nonsense", {9, 0}, ref("1")), MERGE_BADREF);
  // This line lies on top of item 1, which is reported as an overlap and not as a missing chain.
  ASSERT_EQ(run("FROM 2,0 TO 8,0"), kOk);
  EXPECT_EQ(query({1, 0}, ref("1"), {9, 10}, ref("3")), MERGE_OVERLAP);
  ASSERT_EQ(run("GROUP 3..4 ITEMREF (50)"), kOk);
  zitemtree* group = node(5000);
  ASSERT_NE(group, nullptr);
  std::string name(group->header->name, 10);
  // Section names are padded with blanks to ten characters; the reference needs the name without
  // them.
  name = name.substr(0, name.find(' '));
  ASSERT_NE(item(100, group), nullptr);
  // The item exists, but inside the group and not directly in the view's section, which has a code
  // of its own.
  EXPECT_EQ(query({1, 10}, "(" + name + ",1)", {9, 0}, ref("2")), MERGE_NOTDIRECT);
  EXPECT_EQ(chain_, nullptr);
}

class FillCheck : public CmdTest {
 protected:
  void rect(float x0, float y0, float x1, float y1) {
    auto xy = [](float x, float y) { return std::to_string(x) + "," + std::to_string(y); };
    ASSERT_EQ(run("FROM " + xy(x0, y0) + " TO " + xy(x1, y0)), kOk);
    ASSERT_EQ(run("TO " + xy(x1, y1)), kOk);
    ASSERT_EQ(run("TO " + xy(x0, y1)), kOk);
    ASSERT_EQ(run("TO " + xy(x0, y0)), kOk);
  }
  // Checks the stored numbers from..to and returns the code: 0 for no lines, 1 for a closed
  // outline, 2 for one that is open or crossed. Markers that come back are the caller's to free.
  int check(int from, int to, zitem** markers) {
    zselitemref* refs = makeselitemrefrange(&view_.workenv, from, to);
    const int r = icheckfilllines_impl(&doc_, &view_, refs, markers);
    idelselitemlst_impl(&refs);
    return r;
  }
};

TEST_F(FillCheck, CrossingsOpenEndsAndStrayBits) {
  zitem* markers = nullptr;
  EXPECT_EQ(check(100, 800, &markers), 0);  // nothing there
  rect(0, 0, 10, 10);
  EXPECT_EQ(check(100, 400, &markers), 1);
  EXPECT_EQ(markers, nullptr);
  ASSERT_EQ(run("FROM 20,20 TO 21.2,20"), kOk);  // 3% of the whole
  EXPECT_EQ(check(100, 500, &markers), 1);
  ASSERT_EQ(run("FROM 30,20 TO 35,20"), kOk);
  EXPECT_EQ(check(100, 600, &markers), 2);
  EXPECT_EQ(check(100, 300, &markers), 2);  // open
  rect(5, 5, 15, 15);
  ASSERT_EQ(check(100, 1000, &markers), 2);
  // Code 2 alone would prove little, as the loose lines are in the range as well. The two markers
  // show that the crossings at (10,5) and (5,10) were found.
  ASSERT_EQ(countlist(markers), 2);
  for (const zitem* m = markers; m != nullptr; m = m->next) {
    const zgeomline& g = asline(m)->geom;
    EXPECT_EQ(asline(m)->typecode, 14);
    EXPECT_TRUE((std::fabs(g.centrex - 10) < 1e-3f && std::fabs(g.centrey - 5) < 1e-3f) ||
                (std::fabs(g.centrex - 5) < 1e-3f && std::fabs(g.centrey - 10) < 1e-3f));
    // A marker is centred on its crossing and starts straight below it.
    EXPECT_NEAR(g.startx, g.centrex, 1e-4f);
    EXPECT_LT(g.starty, g.centrey);
  }
  idelitemlist_impl(&markers);
}

TEST(FillCrossings, AnArcCrossingASideIsMarked) {
  // The square's right side is cut twice by a full circle around (10,5).
  zitem* square = nullptr;
  const zcoord_tag corners[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int k = 0; k < 4; ++k) appenditem(&square, newlineitem(&corners[k], &corners[k + 1]));
  // Start and end are the same point, so the sweep of a full turn is what makes this a circle;
  // radius, centre and length must be set to match, here 2 * pi * 3 = 6 * pi.
  const zcoord_tag start{13, 5};
  zlineitem* circle = newlineitem(&start, &start);
  circle->geom.radius = 3;
  circle->geom.centrex = 10;
  circle->geom.centrey = 5;
  circle->geom.sweep = 2.0f * 3.14159265f;
  circle->geom.length = 6.0f * 3.14159265f;
  // The groups live on the stack and just point to the item lists, which are freed one by one at
  // the end.
  zitemgroup a{}, b{};
  a.items = square;
  a.extent = {0, 10, 0, 10};
  a.next = &b;
  b.items = circle;
  // Extents are given as xmin, xmax, ymin, ymax: 10 plus or minus 3 and 5 plus or minus 3. The
  // circle stays clear of the sides at y 0 and y 10, so it meets the square at (10,2) and (10,8)
  // and nowhere else.
  b.extent = {7, 13, 2, 8};
  const zsize_tag extent{0, 13, 0, 10};
  zitem* markers = nullptr;
  EXPECT_TRUE(crossingmarkers(&extent, &a, &markers));
  ASSERT_EQ(countlist(markers), 2);
  for (const zitem* m = markers; m != nullptr; m = m->next) {
    const zgeomline& g = asline(m)->geom;
    EXPECT_NEAR(g.centrex, 10.0f, 1e-3f);
    EXPECT_TRUE(std::fabs(g.centrey - 2) < 1e-3f || std::fabs(g.centrey - 8) < 1e-3f);
  }
  idelitemlist_impl(&markers);
  idelitemlist_impl(&square);
  zitem* c = circle;
  idelitemlist_impl(&c);
}

}  // namespace
