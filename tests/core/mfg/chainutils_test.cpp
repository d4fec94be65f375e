// Chain utilities: rotating and cutting chains, the closed path through a
// point and the areas of a layout's one-ups.
#include "core/mfg/chainutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "core/model/selitems.h"
#include "tests/core/geom/chainitems.h"
#include "tests/core/model/designfixture.h"

namespace {

class ChainUtils : public DesignTest {
 protected:
  static zitem* rectangle(float w, float h, int16_t c0 = 1, int16_t c1 = 1, int16_t c2 = 1, int16_t c3 = 1) {
    zitem* l = line(0, 0, 0, w, 0, c0);
    appenditem(&l, line(0, w, 0, w, h, c1));
    appenditem(&l, line(0, w, h, 0, h, c2));
    appenditem(&l, line(0, 0, h, 0, 0, c3));
    return l;
  }
  static float startx(const zitem* l) { return asline(l)->geom.startx; }
  static float starty(const zitem* l) { return asline(l)->geom.starty; }
};

TEST_F(ChainUtils, RotateToLongestAndToARun) {
  // Sides 5, 10, 30 (the third, longest) and 26.9.
  zitem* c = line(0, 0, 0, 5, 0);
  appenditem(&c, line(0, 5, 0, 5, 10));
  appenditem(&c, line(0, 5, 10, -25, 10));
  appenditem(&c, line(0, -25, 10, 0, 0));
  bool found = true;
  rotatechain(77, &c, 1, &found);
  EXPECT_FALSE(found);
  EXPECT_FLOAT_EQ(startx(c), 5);
  EXPECT_FLOAT_EQ(starty(c), 10);
  idelitemlist_impl(&c);

  c = rectangle(10, 10, 3, 1, 1, 3);
  rotatechain(3, &c, 0, &found);
  EXPECT_TRUE(found);
  EXPECT_FLOAT_EQ(startx(c), 0) << "the run wrapping round starts at the last item";
  EXPECT_FLOAT_EQ(starty(c), 10);
  idelitemlist_impl(&c);
  // A short curve first: the longest side still comes first.
  c = chaintest::bezier({0, 0}, {0.3f, 0.3f}, {0.6f, 0.3f}, {1, 0});
  appenditem(&c, line(0, 1, 0, 1, 20));
  appenditem(&c, line(0, 1, 20, 0, 0));
  rotatechain(77, &c, 2, &found);
  ASSERT_EQ(c->type, ITEM_LINE);
  EXPECT_FLOAT_EQ(startx(c), 1);
  EXPECT_FLOAT_EQ(starty(c), 20);
  idelitemlist_impl(&c);
}

TEST_F(ChainUtils, SplitChainAtAPoint) {
  zitem* c = rectangle(10, 10);
  zitem* third = c->next->next;
  EXPECT_EQ(splitchainat(c, {9.997f, 10}), c->next) << "just past the start of the third item";
  EXPECT_EQ(countlist(c), 4);
  EXPECT_EQ(splitchainat(c, {5, 10}), third);
  EXPECT_EQ(countlist(c), 5);
  EXPECT_NEAR(asline(third)->geom.length, 5, 1e-5);
  EXPECT_NEAR(asline(third->next)->geom.startx, 5, 1e-5);
  EXPECT_EQ(splitchainat(c, {5, 5}), nullptr);
  idelitemlist_impl(&c);
}

TEST_F(ChainUtils, ClosedPathAcrossAGap) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 10, 10, 0, 10);
  addline(doc.rootsection, 400, 0, 10, 0, 1);  // a gap of 1.0
  zitem* path = findclosedpath(&doc, nullptr, {5, 5}, nullptr);
  ASSERT_NE(path, nullptr) << code();
  EXPECT_NEAR(std::fabs(calcchainarea(path)), 100, 0.6f);
  idelitemlist_impl(&path);
  clearmsg();
  EXPECT_EQ(findclosedpath(&doc, nullptr, {50, 50}, nullptr), nullptr);
  EXPECT_EQ(code(), "UINPTH");
  clearmsg();
}

TEST_F(ChainUtils, ClosedPathMergesItemsThatContinueEachOther) {
  // The bottom drawn in two halves and the left side in three: the path
  // comes back with one item per side.
  addline(doc.rootsection, 100, 0, 0, 4, 0);
  addline(doc.rootsection, 200, 4, 0, 10, 0);
  addline(doc.rootsection, 300, 10, 0, 10, 10);
  addline(doc.rootsection, 400, 10, 10, 0, 10);
  addline(doc.rootsection, 500, 0, 10, 0, 7);
  addline(doc.rootsection, 600, 0, 7, 0, 3);
  addline(doc.rootsection, 700, 0, 3, 0, 0);
  zitem* path = findclosedpath(&doc, nullptr, {5, 5}, nullptr);
  ASSERT_NE(path, nullptr) << code();
  EXPECT_NEAR(calcchainarea(path), 100, 1e-2) << "counter-clockwise, as outside loops run";
  EXPECT_EQ(countlist(path), 4);
  idelitemlist_impl(&path);
  EXPECT_TRUE(msgok());
}

TEST_F(ChainUtils, GapLinesCloseTheOpeningsOfTheRules) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 10, 10, 0, 10);
  addline(doc.rootsection, 400, 0, 10, 0, 1);  // an opening of 1.0
  zitem* gaps = igetgaplines_impl(&doc, nullptr, 2.0f);
  ASSERT_EQ(countlist(gaps), 1) << code();
  EXPECT_NEAR(itemlength(gaps), 1.0f, 1e-4);
  EXPECT_NEAR(std::fmin(asline(gaps)->geom.starty, asline(gaps)->geom.endy), 0.0f, 1e-4);
  idelitemlist_impl(&gaps);
  // The design is left as it was.
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 200, 300, 400}));
  EXPECT_EQ(igetgaplines_impl(&doc, nullptr, 0.5f), nullptr);
  clearmsg();
}

TEST_F(ChainUtils, TraceTheRegionAroundAPoint) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 10, 10, 0, 10);
  addline(doc.rootsection, 400, 0, 10, 0, 0);
  addline(doc.rootsection, 500, 5, 15, 5, -5);  // across the square, not cut
  zitem* region = traceregion(&doc, doc.rootsection, 3.14159265f, {2, 0.01f}, 0.01f);
  ASSERT_NE(region, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(region)), 50, 1e-2) << "the left half";
  idelitemlist_impl(&region);
  zitemtree* lone = addsection(doc.rootsection, "L", 600);
  addline(lone, 100, 0, 30, 10, 30);
  EXPECT_EQ(traceregion(&doc, lone, 0, {2, 30}, 0.01f), nullptr) << "an open line encloses nothing";
}

TEST_F(ChainUtils, TraceTurnsLeftWhereThePieceEnds) {
  // An L: traced clockwise from the bottom, the inner corner at (5, 5) can
  // only be left by turning left.
  const float pts[][2] = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
  for (int k = 0; k < 6; ++k) {
    const int n = (k + 1) % 6;
    addline(doc.rootsection, 100 * (k + 1), pts[k][0], pts[k][1], pts[n][0], pts[n][1]);
  }
  zitem* region = traceregion(&doc, doc.rootsection, 3.14159265f, {2, 0.01f}, 0.01f);
  ASSERT_NE(region, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(region)), 75, 1e-2);
  idelitemlist_impl(&region);
}

TEST_F(ChainUtils, TraceKeepsTheRegionOnItsRight) {
  // A square halved by a line that ends on its top and bottom: from the
  // middle line upwards the region on the right is the right half, whichever
  // way the top edge could be followed.
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 10, 10, 0, 10);
  addline(doc.rootsection, 400, 0, 10, 0, 0);
  addline(doc.rootsection, 500, 5, 0, 5, 10);
  zitem* region = traceregion(&doc, doc.rootsection, 1.5707964f, {5, 2}, 0.01f);
  ASSERT_NE(region, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(region)), 50, 1e-2);
  zsize_tag e{};
  itemlistextent(region, &e);
  EXPECT_NEAR(e.xmin, 5, 1e-3);
  EXPECT_NEAR(e.xmax, 10, 1e-3);
  EXPECT_LT(calcchainarea(region), 0) << "traced clockwise";
  idelitemlist_impl(&region);
}

TEST_F(ChainUtils, FoldCrossingsAreSplit) {
  for (const char* name : {"A", "B", "C"}) addsection(doc.rootsection, name, 100 * (name[0] - 'A' + 1));
  zitemtree* a = sec(":A");
  zitemtree* b = sec(":B");
  zitemtree* c = sec(":C");
  additemnode(&doc, line(100, 0, 5, 10, 5, 2), a, nullptr);   // a crease: a fold
  additemnode(&doc, line(100, 5, 0, 5, 10, 1), b, nullptr);   // a cut across it
  additemnode(&doc, line(100, 20, 5, 30, 5, 1), c, nullptr);  // two cuts crossing
  additemnode(&doc, line(200, 25, 0, 25, 10, 1), c, nullptr);
  auto leaves = [](zitemtree* t) {
    int n = 0;
    foreachsectionentry(t, [&](zitemtree* x) { n += x->kind == TREE_LEAF; });
    return n;
  };
  splitfoldcrossings(&doc, a, b);
  EXPECT_EQ(leaves(a), 2);
  EXPECT_EQ(leaves(b), 2);
  splitfoldcrossings(&doc, c, c);
  EXPECT_EQ(leaves(c), 2) << "no fold item: nothing split";
}

TEST_F(ChainUtils, NestedLoopSectionsRecoded) {
  auto build = [&] {
    addsection(doc.rootsection, "F", 100, 1001, 10);
    zitemtree* f = sec(":F");
    addsection(f, "G", 100, 1002, 12);
    addline(sec(":F:G"), 100, 0, 0, 1, 0);
  };
  build();
  zenviron root;
  initenviron(&doc, doc.rootsection, &root);
  setloopsectioncodes(&doc, makeselitemref(&root, 100), 0, false);
  EXPECT_EQ(sec(":F")->header->classcode, 1000);
  EXPECT_EQ(sec(":F")->header->stroke, 0);
  EXPECT_EQ(sec(":F:G")->header->classcode, 1000);
  EXPECT_EQ(sec(":F:G")->header->stroke, 0);
  sec(":F")->header->classcode = 1001;
  sec(":F")->header->stroke = 10;
  sec(":F:G")->header->classcode = 1002;
  sec(":F:G")->header->stroke = 12;
  setloopsectioncodes(&doc, makeselitemref(&root, 100), 1234, true);
  EXPECT_EQ(sec(":F")->header->classcode, 1234);
  EXPECT_EQ(sec(":F")->header->stroke, 10);
  EXPECT_EQ(sec(":F:G")->header->classcode, 1234);
  clearmsg();
}

// A panel the creases close in is board, not a hole: only the loop the
// cut rules close inside the outline comes off the area.
TEST_F(ChainUtils, CreasedPanelsAreNoHolesOfTheDesign) {
  // A 30 x 10 blank cut round, a panel 2..8 x 2..8 creased all round (one
  // side a reverse crease), a 4 x 4 window cut out at 22..26 x 3..7.
  const struct {
    float x0, y0, x1, y1;
    int16_t code;
  } rules[] = {{0, 0, 30, 0, 1},  {30, 0, 30, 10, 1}, {30, 10, 0, 10, 1}, {0, 10, 0, 0, 1},
               {2, 2, 8, 2, 2},   {8, 2, 8, 8, 2},    {8, 8, 2, 8, 8},    {2, 8, 2, 2, 2},
               {22, 3, 26, 3, 1}, {26, 3, 26, 7, 1},  {26, 7, 22, 7, 1},  {22, 7, 22, 3, 1}};
  int n = 0;
  for (const auto& r : rules)
    additemnode(&doc, line(100 * ++n, r.x0, r.y0, r.x1, r.y1, r.code), doc.rootsection, nullptr);
  float gross = 0, net = 0;
  EXPECT_EQ(icalcareah_impl(0, &gross, &net, nullptr), 1);
  EXPECT_NEAR(gross, 300, 0.01f);
  EXPECT_NEAR(net, 284, 0.01f);
  clearmsg();
}

TEST_F(ChainUtils, LayoutAreaCountsCopies) {
  // A design of net area 50: 10 x 6 with a 2 x 5 hole.
  zdoc_tag* design = addembeddoc(&doc, "BOX.DES");
  design->loaded = 1;
  design->rootsection = newnamedtreenode("");
  initenviron(design, design->rootsection, &design->workenv);
  const float pts[8][4] = {{0, 0, 10, 0}, {10, 0, 10, 6}, {10, 6, 0, 6}, {0, 6, 0, 0},
                           {2, 0.5f, 2, 5.5f}, {2, 5.5f, 4, 5.5f}, {4, 5.5f, 4, 0.5f}, {4, 0.5f, 2, 0.5f}};
  for (int k = 0; k < 8; ++k)
    additemnode(design, line(100 * (k + 1), pts[k][0], pts[k][1], pts[k][2], pts[k][3]), design->rootsection, nullptr);
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  for (int k = 0; k < 3; ++k) {
    zitem* inc = newsectionitem();
    zsectionitem* si = assection(inc);
    std::memcpy(si->name, "O1        ", 10);
    si->itemnum = static_cast<uint16_t>(100 * (k + 1));
    si->include = 1;
    si->placement = ztransform_tag{20.0f * k, 0, 1, 0, 0, 1};
    addincludenode(inc, design, l1);
    ideleteitem_impl(&inc);
  }
  doc.docmode = 3;
  float gross = 0, net = 0;
  EXPECT_EQ(icalcareah_impl(0, &gross, &net, nullptr), 1);
  EXPECT_NEAR(gross, 180, 0.01f);
  EXPECT_NEAR(net, 150, 0.01f);
  doc.docmode = 0;
}

}  // namespace
