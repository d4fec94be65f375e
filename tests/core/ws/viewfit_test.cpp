// Fitting scales, the extent of the view, FIXplot, overlay copies and
// contour shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/varstore.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/selfilter.h"
#include "core/ws/itemcopies.h"
#include "core/ws/viewfit.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

// Checks the numbers behind fitting and copying: the fit scale, the extent a view shows, the
// transform FIXplot keeps, the copies taken by window or overlay, and the contour shapes round a
// box. The ViewFit tests make sections with typed commands, put lines straight into them and go
// back to the top section. Tests of the extent and the window copy then set dispenv from workenv,
// since that is the part of the design being displayed. Ranges added to the view filter are
// released by the test that added them, and so are copied trees and contour lists.
class ViewFit : public CmdDocTest {};

// Items held in a tree, nested sections included.
int countleaves(const zitemtree* n) {
  if (n == nullptr) return 0;
  // A leaf that holds a section item adds nothing, so an empty section counts as 0.
  if (n->kind == TREE_LEAF) return n->item != nullptr && n->item->type != ITEM_SECTION ? 1 : 0;
  return countleaves(n->left) + countleaves(n->right);
}

TEST(FitScale, SmallAxesDoNotLimit) {
  // The margin of 10 comes off both sides, which leaves 180 by 80 of the 200 by 100. An axis
  // without size is passed over, and when neither has any the scale is 1e11. An empty extent, with
  // its maximum below its minimum, gives that same value.
  const struct {
    zsize_tag e;
    float scale;
  } cases[] = {
      {{0, 100, 0, 25}, 1.8f},                   // min(180 / 100, 80 / 25)
      {{0, 0, 0, 50}, 80.0f / 50.0f},            // no width
      {{3, 3, 7, 7}, 1e11f},                     // a point
      {{1e11f, -1e11f, 1e11f, -1e11f}, 1e11f},   // empty
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(calcfitscale(200, 100, &c.e, 10), c.scale) << c.e.xmax;
}

TEST_F(ViewFit, ExtentCountsAStrokedGroupWithItsWidth) {
  ASSERT_EQ(run("NEW G CLASS 1000 STROKE 2 SWIDTH 1"), "      ");
  zlineitem* l = newlinexy(0, 0, 100, 0);
  l->itemnum = 100;
  additemnode(&doc_, l, sec(":G"), nullptr);
  ASSERT_EQ(run("OLD ^"), "      ");
  view_.dispenv = view_.workenv;
  zsize_tag e;
  viewextent(&e);
  // The line runs from 0 to 100 at height 0. The stroke width of 1 is added in full on each side,
  // so the extent is 102 wide and 2 high.
  EXPECT_FLOAT_EQ(e.xmax - e.xmin, 102.0f);
  EXPECT_FLOAT_EQ(e.ymax - e.ymin, 2.0f);
}

TEST_F(ViewFit, ExtentKeepsToWhatTheViewFilterShows) {
  // Layer A holds a stroked group inside a plain section; layer B lies far
  // off and is switched off by the view's filter of item numbers.
  ASSERT_EQ(run("NEW A"), "      ");
  ASSERT_EQ(run("SECTION G"), "      ");
  ASSERT_NE(sec(":A:G"), nullptr);
  // Fills in by hand what CLASS 1000 STROKE 2 SWIDTH 1 would store, which makes G the stroked
  // group inside the plain section A.
  zsechead* g = sec(":A:G")->header;
  g->classcode = 1000;
  g->stroke = 2;
  g->strokewidth = 1.0f;
  zlineitem* l = newlinexy(0, 0, 100, 0);
  l->itemnum = 100;
  additemnode(&doc_, l, sec(":A:G"), nullptr);
  ASSERT_EQ(run("OLD ^"), "      ");
  ASSERT_EQ(run("OLD ^"), "      ");
  ASSERT_EQ(run("NEW B"), "      ");
  zlineitem* far = newlinexy(1000, 1000, 1100, 1000);
  far->itemnum = 100;
  additemnode(&doc_, far, sec(":B"), nullptr);
  ASSERT_EQ(run("OLD ^"), "      ");
  view_.dispenv = view_.workenv;
  zsize_tag e;
  viewextent(&e);
  EXPECT_FLOAT_EQ(e.xmax, 1100.0f) << "every layer shown";
  // The filter names layer A by the item number of its section at the top level. Both lines have
  // number 100 within their own sections, so their numbers could not tell the layers apart.
  const int a = sec(":A")->firstnum;
  appendselrange(&view_.viewfilter, SELK_ITEMS, a, a);
  viewextent(&e);
  // The line from 0 to 100 is still widened by its stroke width of 1 when it is reached through
  // the filter, giving -1 to 101 and a top of 1.
  EXPECT_FLOAT_EQ(e.xmin, -1.0f);
  EXPECT_FLOAT_EQ(e.xmax, 101.0f);
  EXPECT_FLOAT_EQ(e.ymax, 1.0f);
  idelseldata_impl(&view_.viewfilter);
}

TEST_F(ViewFit, ExtentLooksIntoAPlainSectionWhoseGroupLiesDeepInItsTree) {
  // Section A holds three lines and then a group, so the group's node sits
  // below an inner node of A's tree, not beside A's node. The line of rule
  // type 2 lies far off and the view's filter shows rule type 1 only: A is
  // looked into and the far line does not count.
  ASSERT_EQ(run("NEW A"), "      ");
  const float x[] = {0, 1000, 5};
  for (int i = 0; i < 3; ++i) {
    zlineitem* l = newlinexy(x[i], 0, x[i] + 10, 0);
    l->itemnum = static_cast<uint16_t>(100 * (i + 1));
    l->typecode = static_cast<int16_t>(i == 1 ? 2 : 1);
    additemnode(&doc_, l, sec(":A"), nullptr);
  }
  ASSERT_EQ(run("SECTION G"), "      ");
  sec(":A:G")->header->classcode = 1000;
  zlineitem* g = newlinexy(0, 50, 100, 50);
  g->itemnum = 100;
  g->typecode = 1;
  additemnode(&doc_, g, sec(":A:G"), nullptr);
  ASSERT_EQ(run("OLD ^"), "      ");
  ASSERT_EQ(run("OLD ^"), "      ");
  // Guards the shape of the tree. If G were directly beside A's node, the extent could come out
  // right without the deeper search that is being tested.
  for (const zitemtree* c : {sec(":A")->left, sec(":A")->right})
    ASSERT_TRUE(c == nullptr || c->header == nullptr) << "the group must lie below an inner node";
  view_.dispenv = view_.workenv;
  appendselrange(&view_.viewfilter, SELK_TYPES, 1, 1);
  zsize_tag e;
  viewextent(&e);
  // The lines of type 1 in A cover 0 to 15 and the group's line covers 0 to 100 at height 50.
  // Counting the line of type 2 would push xmax to 1010.
  EXPECT_FLOAT_EQ(e.xmin, 0.0f);
  EXPECT_FLOAT_EQ(e.xmax, 100.0f);
  EXPECT_FLOAT_EQ(e.ymax, 50.0f);
  idelseldata_impl(&view_.viewfilter);
}

TEST_F(ViewFit, WindowCopyTakesOnlyTheLayersShown) {
  // Two layers with a line each inside the window, one far outside it.
  for (const char* name : {"A", "B"}) {
    ASSERT_EQ(run(std::string("NEW ") + name), "      ");
    ASSERT_EQ(run("OLD ^"), "      ");
  }
  auto addline = [&](const char* path, float x, float y) {
    zlineitem* l = newlinexy(x, y, x + 5, y);
    // Numbers follow from what the section already holds: the first line in A gets 100 and the
    // second 200, so none is used twice.
    l->itemnum = static_cast<uint16_t>(100 + 100 * countleaves(sec(path)));
    additemnode(&doc_, l, sec(path), nullptr);
  };
  addline(":A", 1, 1);
  addline(":A", 500, 500);
  addline(":B", 2, 2);
  view_.dispenv = view_.workenv;
  const zsize_tag window{0, 20, 0, 20};
  zitemtree* tree = nullptr;
  icopywindtree_impl(&view_, &window, &tree);
  // The lines at 1, 1 and 2, 2 lie in the window; the one at 500, 500 does not.
  EXPECT_EQ(countleaves(tree), 2);
  ideletetree_impl(&tree);
  const int a = sec(":A")->firstnum;
  appendselrange(&view_.viewfilter, SELK_ITEMS, a, a);
  icopywindtree_impl(&view_, &window, &tree);
  EXPECT_EQ(countleaves(tree), 1) << "layer B is switched off";
  ideletetree_impl(&tree);
  idelseldata_impl(&view_.viewfilter);
}

TEST_F(ViewFit, FixplotKeepsTheDisplayTransform) {
  // The members run tx, ty and then the four matrix terms, so the shift is 5, 6 and the scale 2 on
  // both axes.
  view_.disptrans1 = ztransform_tag{5, 6, 2, 0, 0, 2};
  view_.displaystate[3] = 7;
  EXPECT_EQ(run("FIXPLOT"), "      ");
  EXPECT_FLOAT_EQ(view_.disptrans2.tx, 5.0f);
  EXPECT_FLOAT_EQ(view_.disptrans2.m22, 2.0f);
  EXPECT_EQ(view_.fixedstate[3], 7);
  float scale = 0;
  viewpixelscale(&scale);
  // The display scale of 2 is divided by 0.29, about 6.9.
  EXPECT_FLOAT_EQ(scale, 2.0f / 0.29f);
}

TEST_F(ViewFit, OverlayCopiesTakeTheSwitchedOnOverlays) {
  ASSERT_EQ(run("NEW A"), "      ");
  for (int n : {200, 300, 400}) {
    zlineitem* l = newlinexy(0, static_cast<float>(n), 10, static_cast<float>(n));
    l->itemnum = static_cast<uint16_t>(n);
    additemnode(&doc_, l, doc_.rootsection, nullptr);
  }
  // Collects the item numbers of a tree in rising order by asking for the next one after the last
  // found. The walk ends when nothing is found, when the number passes 30000 or when it fails to
  // rise, so it cannot loop for ever.
  auto numbers = [&](zitemtree* t) {
    std::vector<int> out;
    int n = 0, next = 0;
    while (nextitemnumafter(t, n, &next) > 0 && next <= 30000 && next > n) {
      out.push_back(next);
      n = next;
    }
    return out;
  };
  const ztransform_tag id{0, 0, 1, 0, 0, 1};
  zitemtree* target = newnamedtreenode("T");
  copyoverlays(&doc_, &id, target);
  EXPECT_EQ(numbers(target).size(), 4u);  // the section A and three lines
  definevarbyname(&doc_, "STATE.");
  // Overlay 2 stands for item 200 and overlay 4 for item 400. The last number is out of range and
  // is dropped, which is why the count of ranges below is 2.
  ASSERT_EQ(settextvarbyname(&doc_, "STATE.OVSON$", "2 4 1234567890"), 1);
  // The target still holds the four items of the first copy. Only 200 and 400 may be left, so a
  // copy replaces what was there and does not add to it.
  copyoverlays(&doc_, &id, target);
  EXPECT_EQ(numbers(target), (std::vector<int>{200, 400}));
  zoverlayranges r;
  EXPECT_TRUE(overlayranges(&doc_, &r));
  EXPECT_EQ(r.count, 2);
  ideletetree_impl(&target);
}

TEST(Contours, ShapesAroundABox) {
  // Takes only the end points of each piece and not the handles of the curves. That is exact here
  // because the pieces of the circle meet at its outermost points.
  auto extent = [](zitem* list) {
    zsize_tag e;
    clearextent(&e);
    for (zitem* i = list; i != nullptr; i = i->next) {
      zcoord_tag s, t;
      chainends(i, &s, &t);
      for (zcoord_tag p : {s, t}) {
        e.xmin = std::min(e.xmin, p.x);
        e.xmax = std::max(e.xmax, p.x);
        e.ymin = std::min(e.ymin, p.y);
        e.ymax = std::max(e.ymax, p.y);
      }
    }
    return e;
  };
  // The box is 40 by 20 with its middle at 20, 10. The circle's radius is the mean of the half
  // sides, (20 + 10) / 2 = 15, which gives 5 to 35 across and -5 to 25 up. The square further down
  // has the same half side.
  zitem* circle = icontouritemlist_impl(0, 0, 40, 20, 1, 14);
  EXPECT_EQ(countlist(circle), 4);
  EXPECT_EQ(circle->type, ITEM_BEZIER);
  zsize_tag e = extent(circle);
  EXPECT_FLOAT_EQ(e.xmin, 5.0f);
  EXPECT_FLOAT_EQ(e.xmax, 35.0f);
  EXPECT_FLOAT_EQ(e.ymin, -5.0f);
  EXPECT_FLOAT_EQ(e.ymax, 25.0f);
  idelitemlist_impl(&circle);
  // The ellipse starts at the middle of the left side and runs counter-clockwise,
  // its handles at 0.552185 of the half axes.
  zitem* oval = icontouritemlist_impl(0, 0, 40, 20, 2, 14);
  ASSERT_EQ(countlist(oval), 4);
  const zbezieritem* q = asbezier(oval);
  EXPECT_FLOAT_EQ(q->p[0].x, 0.0f);
  EXPECT_FLOAT_EQ(q->p[0].y, 10.0f);
  // 0.552185 of the half height 10 is taken off the start at 10, which gives about 4.478: the
  // curve sets off downwards.
  EXPECT_FLOAT_EQ(q->p[1].y, 10.0f - 0.552185f * 10.0f);
  EXPECT_FLOAT_EQ(q->p[3].x, 20.0f);
  EXPECT_FLOAT_EQ(q->p[3].y, 0.0f);
  EXPECT_EQ(q->typecode, 14);
  idelitemlist_impl(&oval);
  zitem* square = icontouritemlist_impl(0, 0, 40, 20, 3, 14);
  EXPECT_EQ(square->type, ITEM_LINE);
  e = extent(square);
  EXPECT_FLOAT_EQ(e.xmin, 5.0f);
  EXPECT_FLOAT_EQ(e.ymax, 25.0f);
  idelitemlist_impl(&square);
  zitem* edges = nullptr;
  // Two equal end points still give a line item, with length 0 and rule type 20.
  addedgeline(1, 1, 1, 1, 0, &edges);
  EXPECT_FLOAT_EQ(asline(edges)->geom.length, 0.0f);
  EXPECT_EQ(asline(edges)->typecode, 20);
  idelitemlist_impl(&edges);
}

}  // namespace
