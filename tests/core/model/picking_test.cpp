// Picking into selections: what a window takes, groups, knives of ":L1" and
// a pick at a point.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/longstr.h"
#include "core/model/picking.h"
#include "core/model/rangesel.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "designfixture.h"

namespace {

class Picking : public DesignTest {
 protected:
  void TearDown() override {
    idelselitemlst_impl(&sel.refs);
    DesignTest::TearDown();
  }
  int window(int level, int inside, float x0, float y0, float x1, float y1, int pickmode = 0) {
    sel.mode = level;
    return iselect_window_impl({x0, y0}, {x1, y1}, nullptr, pickmode, 0, inside, &sel, nullptr, nullptr);
  }
  zselection sel{1, nullptr};
};

TEST_F(Picking, MarkersAndUnboundedConstructionsStayOutOfWindows) {
  additemnode(&doc, line(100, 0, 0, 1, 0, 99), doc.rootsection, nullptr);
  zconitem* con = nullptr;
  allocitem(reinterpret_cast<zitem**>(&con), ITEM_CONLINE);
  con->itemnum = 200;
  con->kind = 0;
  con->point = {0, 0.5f};
  con->vector = {1, 0};
  additemnode(&doc, con, doc.rootsection, nullptr);
  EXPECT_EQ(window(1, 1, -5, -5, 5, 5), 0);
  EXPECT_EQ(sel.refs, nullptr);
  EXPECT_EQ(window(1, 0, -5, -5, 5, 5), 1);  // crossing takes the construction line
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->ranges->from, 200);
  EXPECT_EQ(sel.refs->ranges->to, 200);
}

TEST_F(Picking, GroupsAreTakenWholeOrNotAtAll) {
  zitemtree* g = addsection(doc.rootsection, "G", 300, 750);
  addline(g, 100, 0, 0, 1, 0);
  addline(g, 200, 1, 0, 1, 1);
  EXPECT_EQ(window(1, 1, -1, -1, 2, 2), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->env.node, doc.rootsection);
  EXPECT_EQ(sel.refs->ranges->from, 300);
  idelselitemlst_impl(&sel.refs);
  // A marker line makes the inside-only test of the group fail.
  additemnode(&doc, line(300, 0.5f, 0.5f, 0.6f, 0.6f, 99), g, nullptr);
  EXPECT_EQ(window(1, 1, -1, -1, 2, 2), 0);
  // With pick mode 1 a group of code 750 is no group: the items come alone.
  EXPECT_EQ(window(1, 0, -1, -1, 2, 2, 1), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->env.node, g);
  EXPECT_EQ(sel.refs->ranges->from, 100);
  EXPECT_EQ(sel.refs->ranges->to, 200);
}

TEST_F(Picking, KnivesOfTheOneUpLayerEnterOnce) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* knife = addsection(l1, "K1", 500);
  addline(knife, 100, 0, 0, 1, 0);
  addline(knife, 200, 1, 0, 1, 1);
  EXPECT_EQ(window(20, 0, -1, -1, 2, 2), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->env.node, l1);
  EXPECT_EQ(sel.refs->ranges->from, 500);
  EXPECT_EQ(sel.refs->ranges->to, 500);
  EXPECT_EQ(sel.refs->next, nullptr);
}

TEST_F(Picking, InertLevelsPickNothing) {
  addline(doc.rootsection, 100, 0, 0, 1, 0);
  EXPECT_EQ(window(53, 0, -1, -1, 2, 2), 0);
  sel.mode = 55;
  EXPECT_EQ(iselect_item_impl({0.5f, 0}, 1, 0, 0, &sel, nullptr, nullptr), 0);
  EXPECT_EQ(sel.refs, nullptr);
}

TEST_F(Picking, PicksHonourTheViewFiltersRuleTypesAndClasses) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  additemnode(&doc, line(200, 0, 1, 10, 1, 5), doc.rootsection, nullptr);
  zitemtree* hidden = addsection(doc.rootsection, "H", 300, 50);
  addline(hidden, 100, 0, 2, 10, 2);
  isetuprangesel_impl(SELK_CLASSES, "0..10", &view.viewfilter.blocks);
  ihidelinetype_impl(&view.viewfilter, 5);
  EXPECT_EQ(window(1, 0, -1, -1, 11, 3), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->env.node, doc.rootsection);
  EXPECT_EQ(sel.refs->ranges->from, 100);
  EXPECT_EQ(sel.refs->ranges->to, 100);
  EXPECT_EQ(sel.refs->next, nullptr);
  idelselitemlst_impl(&sel.refs);
  sel.mode = 6;
  EXPECT_EQ(iselect_item_impl({5, 1.1f}, 0.5f, 0, 0, &sel, nullptr, nullptr), 0);
  EXPECT_EQ(iselect_item_impl({5, 2.1f}, 0.5f, 0, 0, &sel, nullptr, nullptr), 0);
  EXPECT_EQ(sel.refs, nullptr);
}

TEST_F(Picking, APointPickTogglesTheNearestItem) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 0, 5, 10, 5);
  sel.mode = 6;
  EXPECT_EQ(iselect_item_impl({5, 0.1f}, 1, 0, 0, &sel, nullptr, nullptr), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->ranges->from, 100);
  EXPECT_EQ(iselect_item_impl({5, 0.1f}, 1, 0, 0, &sel, nullptr, nullptr), 2);
  EXPECT_EQ(sel.refs, nullptr);
}

TEST_F(Picking, GraphicsPicksTakeOnlyGraphics) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  zitemtree* g = addsection(doc.rootsection, "F", 300, 1000, 10);
  addline(g, 100, 0, 3, 10, 3);
  sel.mode = 1;
  // Pick type 5 passes over the plain line next to the point.
  EXPECT_EQ(iselect_item_impl({5, 0.1f}, 5, 0, 5, &sel, nullptr, nullptr), 1);
  ASSERT_NE(sel.refs, nullptr);
  // The graphics line or its section, whichever the level takes.
  const bool graphics = sel.refs->env.node == g || sel.refs->ranges->from == 300;
  EXPECT_TRUE(graphics) << sel.refs->ranges->from;
  idelselitemlst_impl(&sel.refs);
  EXPECT_EQ(iselect_item_impl({5, 0.1f}, 5, 0, 0, &sel, nullptr, nullptr), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->env.node, doc.rootsection);
  EXPECT_EQ(sel.refs->ranges->from, 100);
}

TEST_F(Picking, ItemsASelectionStandsFor) {
  zitemtree* g = addsection(doc.rootsection, "G", 300, 750);
  addline(g, 100, 0, 0, 1, 0);
  additemnode(&doc, line(200, 1, 0, 1, 1, 5), g, nullptr);
  addline(doc.rootsection, 100, 5, 5, 6, 6);
  // A section of class 50 is not the design's own: knives leave it out.
  zitemtree* other = addsection(g, "P", 400, 50);
  addline(other, 100, 0.2f, 0.2f, 0.8f, 0.8f);
  ASSERT_EQ(window(1, 0, -1, -1, 10, 10), 1);
  zitem* items = igetselitems_impl(&sel, 0, 0);
  EXPECT_EQ(countlist(items), 4);
  idelitemlist_impl(&items);
  sel.mode = 20;  // knives keep rule lines only
  items = igetselitems_impl(&sel, 0, 0);
  EXPECT_EQ(countlist(items), 2);
  idelitemlist_impl(&items);
  items = igetselitems_impl(&sel, 0, 1);  // every rule code up to 199
  EXPECT_EQ(countlist(items), 3);
  idelitemlist_impl(&items);
}

TEST_F(Picking, LassoSortsItemsByTheirEndsInside) {
  addline(doc.rootsection, 100, 1, 1, 2, 2);     // both ends inside
  addline(doc.rootsection, 200, 5, 5, 15, 5);    // start only
  addline(doc.rootsection, 300, 15, 6, 5, 6);    // end only
  addline(doc.rootsection, 400, 20, 20, 30, 30); // outside
  zitem* lasso = nullptr;
  zitem* tail = nullptr;
  appenditemtail(newlinexy(0, 0, 10, 0), &lasso, &tail);
  appenditemtail(newlinexy(10, 0, 10, 10), &lasso, &tail);
  appenditemtail(newlinexy(10, 10, 0, 10), &lasso, &tail);
  appenditemtail(newlinexy(0, 10, 0, 0), &lasso, &tail);
  zselection both{}, start{}, end{};
  ilassoitemrefs_impl(lasso, 0, &both, &start, &end, 0, 0);
  ASSERT_NE(both.refs, nullptr);
  ASSERT_NE(start.refs, nullptr);
  ASSERT_NE(end.refs, nullptr);
  EXPECT_EQ(both.refs->ranges->from, 100);
  EXPECT_EQ(both.refs->ranges->to, 100);
  EXPECT_EQ(start.refs->ranges->from, 200);
  EXPECT_EQ(end.refs->ranges->from, 300);
  idelselitemlst_impl(&both.refs);
  idelselitemlst_impl(&start.refs);
  idelselitemlst_impl(&end.refs);
  idelitemlist_impl(&lasso);
}

TEST_F(Picking, LassoJudgesDimensionsBySidesAndHonoursTheViewFilter) {
  // The measured point lies outside, but its side reaches into the lasso.
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM1);
  auto* d = static_cast<zdimitem*>(item);
  d->itemnum = 100;
  d->pts.kind = ITEM_DIM1;
  d->pts.a = {-2, 5};
  d->pts.g = {3, 5};
  d->pts.b = {20, 5};
  d->pts.h = {25, 5};
  additemnode(&doc, d, doc.rootsection, nullptr);
  addline(doc.rootsection, 200, 1, 1, 2, 2);
  zitem* lasso = nullptr;
  zitem* tail = nullptr;
  appenditemtail(newlinexy(0, 0, 10, 0), &lasso, &tail);
  appenditemtail(newlinexy(10, 0, 10, 10), &lasso, &tail);
  appenditemtail(newlinexy(10, 10, 0, 10), &lasso, &tail);
  appenditemtail(newlinexy(0, 10, 0, 0), &lasso, &tail);
  zselection both{}, start{}, end{};
  ilassoitemrefs_impl(lasso, 0, &both, &start, &end, 0, 0);
  ASSERT_NE(start.refs, nullptr);
  EXPECT_EQ(start.refs->ranges->from, 100);
  EXPECT_EQ(end.refs, nullptr);
  ASSERT_NE(both.refs, nullptr);
  EXPECT_EQ(both.refs->ranges->from, 200);
  for (zselection* s : {&both, &start, &end}) idelselitemlst_impl(&s->refs);

  // Straight lines switched off in the view are not taken.
  view.viewfilter.kindflags[0] = 0;
  ilassoitemrefs_impl(lasso, 0, &both, &start, &end, 0, 0);
  EXPECT_EQ(both.refs, nullptr);
  EXPECT_NE(start.refs, nullptr);
  for (zselection* s : {&both, &start, &end}) idelselitemlst_impl(&s->refs);
  view.viewfilter.kindflags[0] = 1;

  // With temporary dimensions only their section is looked at.
  ilassoitemrefs_impl(lasso, 0, &both, &start, &end, 0, 1);
  EXPECT_EQ(both.refs, nullptr);
  EXPECT_EQ(start.refs, nullptr);
  zitemtree* temp = addsection(doc.rootsection, "TEMPDIMS", 29000);
  addline(temp, 1, 3, 3, 4, 4);
  ilassoitemrefs_impl(lasso, 0, &both, &start, &end, 0, 1);
  ASSERT_NE(both.refs, nullptr);
  EXPECT_EQ(both.refs->env.node, temp);
  EXPECT_EQ(both.refs->next, nullptr);
  EXPECT_EQ(start.refs, nullptr);
  for (zselection* s : {&both, &start, &end}) idelselitemlst_impl(&s->refs);
  idelitemlist_impl(&lasso);
}

TEST_F(Picking, LinesMeetingTheEndsOfALine) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 0, 10, 0, 0);
  addline(doc.rootsection, 400, 3, 3, 4, 4);
  // A section of a class the view does not show keeps its lines out.
  zitemtree* hidden = addsection(doc.rootsection, "H", 500, 50);
  addline(hidden, 100, 10, 0, 20, 0);
  isetuprangesel_impl(SELK_CLASSES, "0..10", &view.viewfilter.blocks);
  zitem* probe = line(0, 0, 0, 10, 0);
  zselection starting{}, ending{};
  ilineenditemrefs_impl(probe, &starting, &ending, 0);
  ASSERT_NE(starting.refs, nullptr);
  ASSERT_NE(ending.refs, nullptr);
  EXPECT_EQ(starting.refs->next, nullptr);
  EXPECT_EQ(starting.refs->ranges->from, 100);  // the line itself starts there too
  EXPECT_EQ(starting.refs->ranges->to, 200);
  EXPECT_EQ(ending.refs->ranges->from, 100);
  EXPECT_EQ(ending.refs->ranges->to, 100);
  EXPECT_EQ(ending.refs->ranges->next->from, 300);
  idelselitemlst_impl(&starting.refs);
  idelselitemlst_impl(&ending.refs);
  ideleteitem_impl(&probe);
}

TEST_F(Picking, LayersAndOneUps) {
  sel.mode = 1;
  EXPECT_FALSE(isetselection2_impl(&sel, nullptr));  // no layer items
  zitemtree* layer = addsection(doc.rootsection, "L2", 200);
  addline(layer, 100, 0, 0, 1, 0);
  addline(doc.rootsection, 20000, 5, 5, 6, 6);  // not on a layer
  zitemtree* notdrawn = addsection(doc.rootsection, "L3", 300, 13);  // a layer of class 13 is left out
  addline(notdrawn, 100, 0, 3, 1, 3);
  EXPECT_TRUE(isetselection2_impl(&sel, nullptr));
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->env.node, layer);
  EXPECT_EQ(sel.refs->next, nullptr);
  idelselitemlst_impl(&sel.refs);

  // Level 20: a pick on a knife line enters the knife of ":L1".
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* knife = addsection(l1, "K1", 700);
  addline(knife, 100, 0, 0, 10, 0);
  sel.mode = 20;
  EXPECT_EQ(iselect_item_impl({5, 0.1f}, 1, 0, 0, &sel, nullptr, nullptr), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->env.node, l1);
  EXPECT_EQ(sel.refs->ranges->from, 700);
}

TEST_F(Picking, AOneUpIsPickedInsideItsDesignsOutlineOnly) {
  // A triangle design placed on ":L1" 100 to the right.
  zdoc_tag* tri = addembeddoc(&doc, "TRI.DES");
  tri->rootsection = newnamedtreenode("");
  additemnode(tri, line(100, 0, 0, 10, 0), tri->rootsection, nullptr);
  additemnode(tri, line(200, 10, 0, 0, 10), tri->rootsection, nullptr);
  additemnode(tri, line(300, 0, 10, 0, 0), tri->rootsection, nullptr);
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  const ztransform_tag shift{100.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zitemtree* oneup = newtreenode();
  oneup->kind = TREE_INCLUDE;
  makeincludeplacement(oneup, "TRI.DES", &shift, &doc);
  oneup->firstnum = oneup->lastnum = 500;
  ijointree_impl(oneup, l1);
  sel.mode = 20;
  // In the one-up's box but outside the triangle: nothing.
  EXPECT_EQ(iselect_item_impl({108, 8}, 0.1f, 0, 0, &sel, nullptr, nullptr), 0);
  EXPECT_EQ(sel.refs, nullptr);
  EXPECT_EQ(iselect_item_impl({102, 2}, 0.1f, 0, 0, &sel, nullptr, nullptr), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->env.node, l1);
  EXPECT_EQ(sel.refs->ranges->from, 500);
  EXPECT_TRUE(msgok());
  // The knife selection stands for the design's rule lines, placed.
  zitem* items = igetselitems_impl(&sel, 0, 0);
  ASSERT_EQ(countlist(items), 3);
  EXPECT_FLOAT_EQ(asline(items)->geom.startx, 100.0f);
  EXPECT_FLOAT_EQ(asline(items)->geom.endx, 110.0f);
  idelitemlist_impl(&items);
  EXPECT_TRUE(msgok());
}

TEST_F(Picking, KnifeWindowsTakeOneUpsAndKnivesBySections) {
  zdoc_tag* tri = addembeddoc(&doc, "TRI.DES");
  tri->rootsection = newnamedtreenode("");
  additemnode(tri, line(100, 0, 0, 10, 0), tri->rootsection, nullptr);
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  const ztransform_tag shift{100.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zitemtree* oneup = newtreenode();
  oneup->kind = TREE_INCLUDE;
  makeincludeplacement(oneup, "TRI.DES", &shift, &doc);
  oneup->firstnum = oneup->lastnum = 500;
  ijointree_impl(oneup, l1);
  // A knife whose only lines lie in a sub-section.
  zitemtree* knife = addsection(l1, "K1", 700);
  zitemtree* part = addsection(knife, "P", 100);
  addline(part, 100, 0, 20, 10, 20);
  addline(part, 200, 0, 30, 10, 30);
  struct Case {
    float x0, y0, x1, y1;
    int number;  // what the window enters of ":L1", 0 for nothing
  } cases[] = {
      {104, -1, 106, 1, 500},  // crosses the placed design's line
      {4, -1, 6, 1, 0},        // where the design's line lies unplaced
      {4, 24, 6, 26, 700},     // inside the sub-section's box, between its lines
  };
  for (const Case& c : cases) {
    idelselitemlst_impl(&sel.refs);
    window(20, 0, c.x0, c.y0, c.x1, c.y1);
    if (c.number == 0) {
      EXPECT_EQ(sel.refs, nullptr) << c.x0;
      continue;
    }
    ASSERT_NE(sel.refs, nullptr) << c.x0;
    EXPECT_EQ(sel.refs->env.node, l1);
    EXPECT_EQ(sel.refs->ranges->from, c.number);
    EXPECT_EQ(sel.refs->next, nullptr);
  }
}

TEST_F(Picking, LassoWindows) {
  addline(doc.rootsection, 100, 1, 1, 2, 2);   // inside
  addline(doc.rootsection, 200, 3, 3, 15, 3);  // crosses the lasso
  zitem* lasso = nullptr;
  zitem* tail = nullptr;
  appenditemtail(newlinexy(0, 0, 10, 0), &lasso, &tail);
  appenditemtail(newlinexy(10, 0, 0, 10), &lasso, &tail);  // a triangle
  appenditemtail(newlinexy(0, 10, 0, 0), &lasso, &tail);
  sel.mode = 6;
  EXPECT_EQ(iselect_window_impl({}, {}, lasso, 0, 0, 1, &sel, nullptr, nullptr), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->ranges->from, 100);
  EXPECT_EQ(sel.refs->ranges->to, 100);
  idelselitemlst_impl(&sel.refs);
  EXPECT_EQ(iselect_window_impl({}, {}, lasso, 0, 0, 0, &sel, nullptr, nullptr), 1);
  EXPECT_EQ(sel.refs->ranges->to, 200);
  idelitemlist_impl(&lasso);
}

TEST_F(Picking, FileWindowsByTheirFrames) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_FILEWIN);
  zfilewinitem* f = static_cast<zfilewinitem*>(item);
  f->itemnum = 100;
  f->corner1 = {0, 0};
  f->corner2 = {10, 10};
  f->margin = 2;
  additemnode(&doc, item, doc.rootsection, nullptr);
  EXPECT_EQ(window(6, 0, 0.5f, 0.5f, 1, 1), 0);  // inside the margin band only
  EXPECT_EQ(window(6, 0, 1, 1, 3, 3), 1);        // crosses the inner frame
  idelselitemlst_impl(&sel.refs);
  EXPECT_EQ(window(6, 1, 1, 1, 3, 3), 0);
  EXPECT_EQ(window(6, 1, -1, -1, 11, 11), 1);
}

TEST_F(Picking, PickedGroupTakesOverItsSelectedItems) {
  zitemtree* g = addsection(doc.rootsection, "G", 300, 750);
  addline(g, 100, 0, 0, 1, 0);
  addline(g, 200, 5, 0, 6, 0);
  zenviron inner{};
  initenviron(&doc, g, &inner);
  ASSERT_EQ(iaddtoselection(6, &inner, 100, nullptr, 0, nullptr, &sel.refs, nullptr), 1);
  sel.mode = 1;
  EXPECT_NE(iselect_item_impl({5.5f, 0.1f}, 1, 0, 0, &sel, nullptr, nullptr), 0);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->env.node, doc.rootsection);
  EXPECT_EQ(sel.refs->ranges->from, 300);
  EXPECT_EQ(sel.refs->next, nullptr);
}

}  // namespace

namespace {

TEST_F(Picking, LinePicksAreKeptToTheLayers) {
  // Item 50 lies outside the layers 100..10100; item 150 is a layer's line.
  addline(doc.rootsection, 50, 0, 0, 10, 0);
  addline(doc.rootsection, 150, 0, 1, 10, 1);
  sel.mode = 1;
  EXPECT_EQ(iselect_window_impl({-1, -1}, {11, 2}, nullptr, 0, 2, 0, &sel, nullptr, nullptr), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->ranges->from, 150);
  EXPECT_EQ(sel.refs->ranges->to, 150);
  idelselitemlst_impl(&sel.refs);
  EXPECT_EQ(iselect_item_impl({5, 0.1f}, 0.5f, 0, 2, &sel, nullptr, nullptr), 0);
  EXPECT_EQ(sel.refs, nullptr);
  // Pick type 0 is not restricted.
  EXPECT_EQ(iselect_window_impl({-1, -1}, {11, 2}, nullptr, 0, 0, 0, &sel, nullptr, nullptr), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->ranges->from, 50);
}

TEST(PickFilter, RestrictingKeepsToTheLayers) {
  zseldata f{};
  iinitseldata_impl(&f);
  restrictpickfilter(&f);
  EXPECT_FALSE(selitemsallow(&f, 20));
  EXPECT_TRUE(selitemsallow(&f, 100));
  EXPECT_TRUE(selitemsallow(&f, 10100));
  EXPECT_FALSE(selitemsallow(&f, 10200));
  idelseldata_impl(&f);
  // An existing item-number block loses the plot numbers 10 and 20 only.
  f.blocks = parserangetext("0..300", SELK_ITEMS);
  restrictpickfilter(&f);
  EXPECT_FALSE(selitemsallow(&f, 10));
  EXPECT_FALSE(selitemsallow(&f, 20));
  EXPECT_TRUE(selitemsallow(&f, 0));
  EXPECT_TRUE(selitemsallow(&f, 300));
  idelseldata_impl(&f);
}

TEST_F(Picking, ChainPickModesTakeTheChainThroughTheItem) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 5);
  sel.mode = 1;
  EXPECT_EQ(iselect_item_impl({5, 0.1f}, 1, 2, 0, &sel, nullptr, nullptr), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->ranges->from, 100);
  EXPECT_EQ(sel.refs->ranges->to, 200);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

// A text is judged by what it draws; a window beside it takes nothing.
TEST_F(Picking, TextsByTheirPlotItems) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* t = astext(item);
  t->itemnum = 100;
  t->cell = {1.0f, 0, 0, 10, 20, 4, 2};
  t->widthscale = 1.0f;
  setlongstr(&t->text, "AB", 2);
  additemnode(&doc, item, doc.rootsection, nullptr);
  EXPECT_EQ(window(1, 1, 0, 0, 40, 40), 1);
  idelselitemlst_impl(&sel.refs);
  EXPECT_EQ(window(1, 0, 30, 30, 40, 40), 0);
  EXPECT_EQ(sel.refs, nullptr);
}

}  // namespace
