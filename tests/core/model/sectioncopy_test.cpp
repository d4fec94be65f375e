/*
 * Small section trees are built in a test document, then copied, grafted, simplified, measured or
 * transformed, and the outcome is read back as item numbers, coordinates and extents. Most cases
 * add sections and lines, fetch the nodes again by path, make one call and compare. Trees and
 * chains that a call returns detached from the document belong to the test, which deletes them
 * itself. Numbers are chosen so that a moved, dropped or reordered item shows up in the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/extent.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectioncopy.h"
#include "designfixture.h"

namespace {

// The lookups here start from a node instead of a path, so they also serve copies that were never
// joined to the document.
class SectionCopyTest : public DesignTest {
 protected:
  // The item of a number in a section (sub-sections not entered).
  static const zitem* itemat(zitemtree* section, int number) {
    zitemtree* n = nullptr;
    // A number held by a sub-section gives null just as a missing number does, so a non-null
    // result also proves that a leaf sits there.
    finditembynum(section, number, &n);
    return n != nullptr && n->kind == TREE_LEAF ? n->item : nullptr;
  }
  static zitemtree* child(zitemtree* section, int number) {
    zitemtree* n = nullptr;
    finditembynum(section, number, &n);
    return n;
  }
  // An include of a one-line document placed at the offset.
  zitemtree* include(zitemtree* parent, int number, float dx) {
    zitemtree* inc = newnamedtreenode("INC");
    inc->kind = TREE_INCLUDE;
    inc->firstnum = inc->lastnum = static_cast<int16_t>(number);
    const ztransform_tag t{dx, 0, 1, 0, 0, 1};
    makeincludeplacement(inc, "PLACED.QRD", &t, &doc);
    zdoc_tag* placed = inc->header->placement->document;
    // A document that already has a tree keeps it; only one without a root receives the line from
    // (0,0) to (3,0).
    if (placed->rootsection == nullptr) {
      placed->rootsection = newnamedtreenode("");
      additemnode(placed, line(100, 0, 0, 3, 0), placed->rootsection, nullptr);
    }
    // The extent comes from the placed document and the placement, so the root has to be filled
    // first, and the include carries its extent when it joins the parent.
    includeextent(placed, inc, inc->header->placement);
    ijointree_impl(inc, parent);
    return inc;
  }
};

TEST_F(SectionCopyTest, GraftingRebuildsTheSubSections) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  zitemtree* a = addsection(s, "A", 300);
  addline(a, 100, 0, 0, 1, 0);
  addline(a, 200, 0, 1, 1, 1);
  zitemtree* t = addsection(doc.rootsection, "T", 200);
  addline(t, 100, 9, 9, 10, 10);  // replaced
  s = sec("S");
  a = sec("S:A");
  t = sec("T");
  graftsection(s, t);
  EXPECT_EQ(numbers(t), std::vector<int>{300});
  zitemtree* copied = sec("T:A");
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(numbers(copied), (std::vector<int>{100, 200}));
  EXPECT_NE(itemat(copied, 100), itemat(a, 100)) << "copies, not the source's items";
  EXPECT_FLOAT_EQ(asline(itemat(copied, 200))->geom.starty, 1.0f);

  // S holds no line directly, so the two counted here come from its sub-section A. The chain is
  // the caller's to free.
  zitem* lines = sectionlinechain(sec("S"));
  EXPECT_EQ(countlist(lines), 2);
  idelitemlist_impl(&lines);

  // A flat list with a marked sub-section becomes nodes.
  zitem* list = line(100, 0, 0, 1, 0);
  prependsectionitem('P', 1, 500, &list);
  iappitemlist_impl(line(600, 4, 4, 5, 5), &list);
  // T already holds A at 300, so the new nodes 500 and 600 are added beside it instead of
  // replacing the content. The list is used up by the call and is not freed here.
  nodesfrommarkedlist(sec("T"), list);
  EXPECT_EQ(numbers(sec("T")), (std::vector<int>{300, 500, 600}));
  EXPECT_EQ(numbers(sec("T:P1")), std::vector<int>{100});
}

// A section that holds nothing yet takes its items in one build; numbers out
// of order are placed one by one. The prepare step sees each item, with its
// depth, before it is placed.
TEST_F(SectionCopyTest, MarkedListsFillEmptySections) {
  addsection(doc.rootsection, "E", 300);
  // The list is built from the inside out: 300 and 100 go into Q1 (900), then 100, 200 and Q1 go
  // into P1 (500), and 700 follows outside. In Q1 the 300 comes before the 100 on purpose, to
  // reach the one by one placing.
  zitem* inner = line(300, 0, 0, 1, 0);
  iappitemlist_impl(line(100, 0, 1, 1, 1), &inner);
  prependsectionitem('Q', 1, 900, &inner);
  zitem* list = line(100, 2, 2, 3, 2);
  iappitemlist_impl(line(200, 2, 3, 3, 3), &list);
  iappitemlist_impl(inner, &list);
  prependsectionitem('P', 1, 500, &list);
  iappitemlist_impl(line(700, 8, 8, 9, 9), &list);
  std::vector<int> seen;
  nodesfrommarkedlist(sec("E"), list,
                      [&](zitem* item, int depth) { seen.push_back(depth * 10000 + getitemnumber(item)); });
  // The calls follow the list, 20300 before 20100, although the finished section below holds its
  // items in number order.
  EXPECT_EQ(seen, (std::vector<int>{500, 10100, 10200, 10900, 20300, 20100, 700}));
  EXPECT_EQ(numbers(sec("E")), (std::vector<int>{500, 700}));
  EXPECT_EQ(numbers(sec("E:P1")), (std::vector<int>{100, 200, 900}));
  EXPECT_EQ(numbers(sec("E:P1:Q1")), (std::vector<int>{100, 300}));
  zitemtree* p = sec("E:P1");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->header->parentnode, sec("E"));
  EXPECT_EQ(sec("E:P1:Q1")->header->parentnode, p);
  EXPECT_FLOAT_EQ(p->extent.xmin, 0.0f);
  EXPECT_FLOAT_EQ(p->extent.ymax, 3.0f);
  EXPECT_FLOAT_EQ(sec("E")->extent.xmax, 9.0f);
  EXPECT_FLOAT_EQ(asline(itemat(p, 200))->geom.starty, 3.0f);
}

TEST_F(SectionCopyTest, DuplicatedTreesMoveTheirItemsAndKeepNamesAndNumbers) {
  zitemtree* s = addsection(doc.rootsection, "S", 100, 5, 2);
  addline(s, 100, 0, 0, 1, 0);
  zitemtree* sub = addsection(s, "SUB", 200);
  addline(sub, 700, 2, 2, 3, 2);
  zitemtree* inc = include(s, 300, 5);
  s = sec("S");
  zdoc_tag* placed = inc->header->placement->document;
  // Taken before the copy, so that the checks below measure only the use which the copy adds and
  // gives back.
  const int uses = placed->usecount;
  const ztransform_tag shift{10, 20, 1, 0, 0, 1};
  zitemtree* copy = duplicatetree(s, &shift);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(name(copy), "S");
  EXPECT_EQ(copy->header->classcode, 5);
  EXPECT_EQ(copy->header->stroke, 2);
  EXPECT_EQ(numbers(copy), (std::vector<int>{100, 200, 300}));
  EXPECT_FLOAT_EQ(asline(itemat(copy, 100))->geom.startx, 10.0f);
  zitemtree* subcopy = child(copy, 200);
  ASSERT_NE(subcopy, nullptr);
  EXPECT_EQ(name(subcopy), "SUB");
  EXPECT_EQ(subcopy->header->parentnode, copy);
  EXPECT_FLOAT_EQ(asline(itemat(subcopy, 700))->geom.starty, 22.0f);
  // The include keeps its placement, moved, and holds its document once more.
  zitemtree* inccopy = child(copy, 300);
  ASSERT_NE(inccopy, nullptr);
  ASSERT_NE(inccopy->header->placement, nullptr);
  EXPECT_EQ(inccopy->header->placement->document, placed);
  // The include was placed at x 5, and the shift adds 10. The placed document itself is shared by
  // both includes, not moved.
  EXPECT_FLOAT_EQ(inccopy->header->placement->transform.tx, 15.0f);
  EXPECT_EQ(placed->usecount, uses + 1);
  ideletetree_impl(&copy);
  EXPECT_EQ(placed->usecount, uses);
}

TEST_F(SectionCopyTest, SimplifyingAbsorbsALoneSubSectionUnlessItIsALayer) {
  zitemtree* l = addsection(doc.rootsection, "L", 100);
  zitemtree* s1 = addsection(l, "S1", 100, 0, 3);
  s1->header->strokewidth = 0.5f;
  addline(s1, 100, 0, 0, 1, 0);
  addline(s1, 200, 0, 1, 1, 1);
  addsection(l, "EMPTY", 200);
  l = sec("L");
  // S1 counts as alone even though EMPTY stands next to it. Its lines move up into L, and L takes
  // over its stroke and stroke width.
  simplifysectionnesting(l);
  EXPECT_EQ(numbers(l), (std::vector<int>{100, 200})) << "S1's items directly, the empty section gone";
  // Before the call 200 was the number of the empty section, so the list of numbers alone would
  // look the same. A leaf at 200 proves that the line took its place.
  EXPECT_NE(itemat(l, 200), nullptr);
  EXPECT_EQ(l->header->stroke, 3);
  EXPECT_FLOAT_EQ(l->header->strokewidth, 0.5f);

  zitemtree* m = addsection(doc.rootsection, "M", 200);
  zitemtree* lyr = addsection(m, "LYR1", 100);
  addline(lyr, 100, 0, 0, 1, 0);
  m = sec("M");
  simplifysectionnesting(m);
  // Comparing pointers shows that the very same node is still there, not a rebuilt one.
  EXPECT_EQ(child(m, 100), lyr) << "a layer stays nested";

  // An include is never absorbed: its placement and document stay.
  zitemtree* n = addsection(doc.rootsection, "N", 300);
  zitemtree* inc = include(n, 100, 0);
  n = sec("N");
  simplifysectionnesting(n);
  EXPECT_EQ(child(n, 100), inc);
  EXPECT_NE(inc->header->placement, nullptr);
}

TEST_F(SectionCopyTest, RightmostPointPrefersLongItems) {
  zitemtree* r = addsection(doc.rootsection, "R", 100);
  addline(r, 100, 0, 0, 10, 0);
  // This line is only 0.01 long and ends 0.02 to the right of the long one, which is inside the
  // margin of 0.022, so the long line wins.
  addline(r, 200, 10.01f, 1, 10.02f, 1);
  zcoord_tag p{};
  zgeomline g{};
  rightmostpointofsection(r, &p, &g);
  EXPECT_FLOAT_EQ(p.x, 10.0f);
  EXPECT_FLOAT_EQ(g.length, 10.0f);
  // Now a short line reaches 10.04, which is 0.04 beyond the long one and outside the margin, so
  // length no longer matters.
  addline(r, 300, 10.03f, 2, 10.04f, 2);
  r = sec("R");
  rightmostpointofsection(r, &p, &g);
  EXPECT_FLOAT_EQ(p.x, 10.04f) << "more than 0.022 further right";

  addsection(doc.rootsection, "NONE", 200);
  zitemtree* none = sec("NONE");
  rightmostpointofsection(none, &p, &g);
  // With nothing to measure, x is left at the very low starting value; callers must not take it
  // for a real position.
  EXPECT_FLOAT_EQ(p.x, -1e10f);
  EXPECT_EQ(rightmostpointoftree(nullptr, &p, &g), 0);

  // An arc bulging right reaches past its ends.
  zitem* arc = line(400, 20, -1, 20, 1);
  zgeomline& ag = asline(arc)->geom;
  ag.radius = 1;
  ag.centrex = 20;
  ag.centrey = 0;
  ag.sweep = 3.1415927f;
  ag.length = 3.1415927f;
  rightmostpointofitem(arc, &p, &g);
  EXPECT_FLOAT_EQ(p.x, 21.0f);
  ideleteitem_impl(&arc);
}

TEST_F(SectionCopyTest, TreesIntersectOnlyWithinTheTolerance) {
  struct Case {
    float gap;
    bool crosses;
  };
  for (const Case& c : {Case{0.004f, true}, Case{0.006f, false}}) {
    zitemtree* a = newnamedtreenode("A");
    additemnode(&doc, line(100, 0, 0, 10, 0), a, nullptr);
    // This line lies at x 0, far from the one in B, so the gap at the right end of the horizontal
    // line alone decides the result.
    additemnode(&doc, line(200, 0, -5, 0, -1), a, nullptr);
    zitemtree* b = newnamedtreenode("B");
    // A vertical line just past x 10 crosses the height of the horizontal one, leaving only the
    // gap between them: 0.004 still counts as meeting, 0.006 does not.
    additemnode(&doc, line(100, 10 + c.gap, -1, 10 + c.gap, 1), b, nullptr);
    EXPECT_EQ(treesintersect(a, b), c.crosses) << c.gap;
    ideletetree_impl(&a);
    ideletetree_impl(&b);
  }
}

TEST_F(SectionCopyTest, DocumentCopyLeavesOutConstructionsIncludesAndEmptySections) {
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  addline(a, 100, 0, 0, 1, 0);
  zitem* con = nullptr;
  allocitem(&con, ITEM_CONLINE);
  ashdr(con)->itemnum = 200;
  ascon(con)->vector = zcoord_tag{1, 0};
  additemnode(&doc, con, a, nullptr);
  addsection(a, "E", 300);
  include(a, 400, 0);
  const ztransform_tag shift{1, 0, 1, 0, 0, 1};
  zitemtree* copy = copydocumenttree(&doc, &shift);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(numbers(copy), std::vector<int>{100});
  zitemtree* ca = child(copy, 100);
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(numbers(ca), std::vector<int>{100});
  EXPECT_FLOAT_EQ(asline(itemat(ca, 100))->geom.startx, 1.0f);
  ideletetree_impl(&copy);
}

TEST_F(SectionCopyTest, TransformingAndReplacingInPlace) {
  zitemtree* t = addsection(doc.rootsection, "T", 100);
  addline(t, 100, 0, 0, 1, 0);
  zitemtree* sub = addsection(t, "SUB", 200);
  addline(sub, 100, 0, 1, 1, 1);
  include(t, 300, 0);
  // Nodes may move while siblings are inserted: look them up again.
  t = sec("T");
  sub = sec("T:SUB");
  zitemtree* inc = child(t, 300);
  const ztransform_tag shift{0, 5, 1, 0, 0, 1};
  EXPECT_EQ(transformsectiontree(&shift, t), kNoItemAbove);
  EXPECT_FLOAT_EQ(asline(itemat(t, 100))->geom.starty, 5.0f);
  EXPECT_FLOAT_EQ(asline(itemat(sub, 100))->geom.starty, 6.0f);
  EXPECT_FLOAT_EQ(inc->header->placement->transform.ty, 5.0f);
  // An include moves through its placement, and its extent has to be renewed as well: the placed
  // line at y 0 now lies at 5.
  EXPECT_FLOAT_EQ(inc->extent.ymin, 5.0f);
  EXPECT_FLOAT_EQ(t->extent.ymax, 6.0f) << "the ancestors follow";

  // Through a search: the items of the section and of its sub-sections.
  const ztransform_tag back{0, -5, 1, 0, 0, 1};
  transformsectionitems(&doc, &back, sec("T"));
  EXPECT_FLOAT_EQ(asline(itemat(sec("T"), 100))->geom.starty, 0.0f);
  EXPECT_FLOAT_EQ(asline(itemat(sec("T:SUB"), 100))->geom.starty, 1.0f);
  // The node is looked up again after the items were changed through the search, before its
  // pointer is used further.
  sub = sec("T:SUB");

  // A replacement takes the old item's place and number.
  zenviron e = env("T:SUB");
  // The new line passes to the section and is not freed here. The extent of SUB must follow it,
  // from the old xmax of 1 to 8.
  replaceitem(line(100, 7, 7, 8, 8), &e);
  EXPECT_EQ(numbers(sub), std::vector<int>{100});
  EXPECT_FLOAT_EQ(asline(itemat(sub, 100))->geom.startx, 7.0f);
  EXPECT_FLOAT_EQ(sub->extent.xmax, 8.0f);

  // Sub-sections of class 99: the outer one becomes plain, nested ones go.
  zitemtree* n = addsection(doc.rootsection, "N", 200);
  zitemtree* outer = addsection(n, "O", 100, 99);
  addsection(outer, "I", 100, 99);
  n = sec("N");
  outer = sec("N:O");
  removenestedcode99(n, 0);
  EXPECT_EQ(outer->header->classcode, 0);
  EXPECT_TRUE(numbers(outer).empty());
}

}  // namespace
