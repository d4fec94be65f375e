/*
 * Measures how far points lie from items, picks the item nearest a point, and turns the pick into
 * reference text. Most tests fill the design's root section, call the short pick helper and then
 * read further details from the shared pick result, which the text helper formats as well. Each
 * new pick overwrites that result, so details must be checked before the next one. Distances to
 * items are squared, which the expected numbers reflect. Ties are tested with the items in both
 * orders, so that tree order cannot decide the outcome.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "designfixture.h"

namespace {

class NearItemTest : public DesignTest {
 protected:
  // The pick result is cleared while the design it points into still exists.
  void TearDown() override {
    clearpickresult(&pick);
    DesignTest::TearDown();
  }
  // The vector gives the direction of a construction line of kind 0; its length does not matter to
  // the distance.
  void addcon(int number, float px, float py, float vx, float vy, int16_t kind = 0) {
    zitem* c = nullptr;
    allocitem(&c, ITEM_CONLINE);
    ashdr(c)->itemnum = static_cast<uint16_t>(number);
    ascon(c)->kind = kind;
    ascon(c)->point = zcoord_tag{px, py};
    ascon(c)->vector = zcoord_tag{vx, vy};
    additemnode(&doc, c, doc.rootsection, nullptr);
  }
  // Returns the number of the picked item, or 0 when nothing was picked; everything else about the
  // pick stays in the fixture for later checks.
  int picked(float x, float y, int mode, int snap = 0, int divmode = 0, float tol = 1.0f) {
    zenviron root = env("");
    pickitemnear(&root, nullptr, zcoord_tag{x, y}, snap, divmode, mode, tol, &pick, 0, nullptr);
    return pick.item != nullptr ? getitemnumber(pick.item) : 0;
  }
  // The text is taken by its returned length, so nothing here relies on a closing zero.
  std::string text(int pointflag = 0) {
    char buffer[kRefBufferSize];
    int length = 0;
    formatitemreftext(buffer, &length, &pick, pointflag);
    return std::string(buffer, static_cast<size_t>(length));
  }
  zpickresult pick{};
};

TEST_F(NearItemTest, DistancesByKind) {
  zitem* straight = line(1, 0, 0, 10, 0);
  zitem* arc = nullptr;
  allocitem(&arc, ITEM_LINE);
  zgeomline& g = asline(arc)->geom;
  // A quarter circle of radius 5 around the origin, from (5,0) to (0,5): its angle is a quarter
  // turn and its length 5 x 1.5708 = 7.854.
  g = zgeomline{7.853982f, 5.0f, 5, 0, 0, 5, 0, 0, 1.5707964f};
  // Expected values are squares. From (-3,4) to the start of the straight line it is 9 + 16 = 25.
  // The point (3,3) lies 4.243 from the centre, 0.757 short of the arc, which squares to 0.574.
  // From (-5,0) the arc's end at (0,5) gives 50 and its start 100, so the end counts.
  struct Case {
    const zitem* item;
    zcoord_tag p;
    float d;
  } cases[] = {
      {straight, {12, 0}, 4},     // beyond the end: to that end
      {straight, {-3, 4}, 25},    // before the start
      {straight, {5, 3}, 9},      // beside it
      {arc, {3, 3}, 0.5735931f},  // inside the sector
      {arc, {0, 7}, 4},           // on the radius through the end: to that end
      {arc, {-5, 0}, 50},         // outside: the nearer end
  };
  for (const Case& c : cases)
    EXPECT_NEAR(iitemdistsq_impl(c.item, c.p), c.d, 1e-4f) << c.p.x << "," << c.p.y;
  ideleteitem_impl(&straight);
  ideleteitem_impl(&arc);

  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  astext(text)->justify = 0;  // anchored at the top left: the cell is 10..18 x 8..10
  astext(text)->cell = ztextcell{2.5f, 0, 0, 10, 10, 8, 2};
  // Any point inside the cell has distance 0. Outside, the gaps in x and y count separately:
  // (21,14) is 3 to the right and 4 above, giving 9 + 16.
  EXPECT_EQ(iitemdistsq_impl(text, zcoord_tag{12, 9}), 0.0f);
  EXPECT_NEAR(iitemdistsq_impl(text, zcoord_tag{21, 9}), 9.0f, 1e-4f);
  EXPECT_NEAR(iitemdistsq_impl(text, zcoord_tag{21, 14}), 9.0f + 16.0f, 1e-4f);
  ideleteitem_impl(&text);

  zitem* mask = nullptr;
  allocitem(&mask, ITEM_MASK);
  // The position is the centre and the direction the long axis, so the mask covers -1 to 1 in x
  // and -2 to 2 in y. The point (0.5,1.5) would fall outside if width and length were swapped.
  asmask(mask)->pos = zcoord_tag{0, 0};
  asmask(mask)->dir = zcoord_tag{0, 1};
  asmask(mask)->width = 2;
  asmask(mask)->length = 4;
  EXPECT_EQ(iitemdistsq_impl(mask, zcoord_tag{0.5f, 1.5f}), 0.0f);
  EXPECT_NEAR(iitemdistsq_impl(mask, zcoord_tag{3, 0}), 4.0f, 1e-5f);
  ideleteitem_impl(&mask);

  zconline con{};
  con.kind = 0;
  con.vector = zcoord_tag{3, 0};
  EXPECT_NEAR(conlinedistsq(&con, zcoord_tag{5, 3}), 9.0f, 1e-4f);
  // Kind 1 is a circle whose radius is the length of the vector: (5,0) is 3 away from a circle of
  // radius 2, and 3 squared is 9.
  con.kind = 1;
  con.vector = zcoord_tag{2, 0};
  EXPECT_NEAR(conlinedistsq(&con, zcoord_tag{5, 0}), 9.0f, 1e-4f);
  // Unlike the item distances, this one is not squared: (3,1) is the square root of 2 away from
  // the end at (2,0).
  EXPECT_NEAR(pointsegdist(zcoord_tag{1, 1}, zcoord_tag{0, 0}, zcoord_tag{2, 0}), 1.0f, 1e-6f);
  EXPECT_NEAR(pointsegdist(zcoord_tag{3, 1}, zcoord_tag{0, 0}, zcoord_tag{2, 0}), std::sqrt(2.0f), 1e-6f);

  // Items without a shape report the far distance, so they cannot win against anything in reach.
  for (int type : {ITEM_SECEND, ITEM_SECTION}) {
    zitem* marker = nullptr;
    allocitem(&marker, type);
    EXPECT_EQ(iitemdistsq_impl(marker, zcoord_tag{0, 0}), kFarDistance);
    ideleteitem_impl(&marker);
  }
}

TEST_F(NearItemTest, ConstructionLinesWinOverCoincidingLinesOnlyInSomeModes) {
  // The construction line runs along y = 0 like the real line, so both are equally near. It is
  // added before and then after the real line to show that the mode decides, not the order.
  for (bool conlinefirst : {true, false}) {
    cleartreenode(doc.rootsection);
    doc.rootsection->left = doc.rootsection->right = nullptr;
    if (conlinefirst) addcon(100, -50, 0, 1, 0);
    addline(doc.rootsection, 200, 0, 0, 10, 0);
    if (!conlinefirst) addcon(300, -50, 0, 1, 0);
    const int con = conlinefirst ? 100 : 300;
    EXPECT_EQ(picked(5, 0.05f, 0), con) << conlinefirst;
    EXPECT_EQ(picked(5, 0.05f, 3), 200) << conlinefirst;
    EXPECT_EQ(picked(5, 0.05f, 1), 200) << "mode 1 takes no construction lines";
    EXPECT_EQ(picked(5, 0.05f, 2), con) << "mode 2 takes nothing else";
  }
}

TEST_F(NearItemTest, TiesBetweenRealLines) {
  for (bool longfirst : {true, false}) {
    cleartreenode(doc.rootsection);
    doc.rootsection->left = doc.rootsection->right = nullptr;
    addline(doc.rootsection, longfirst ? 100 : 200, 0, 0, 10, 0);
    // Lies on top of the first line but is only 6 long instead of 10.
    addline(doc.rootsection, longfirst ? 200 : 100, 2, 0, 8, 0);
    EXPECT_EQ(picked(5, 0.05f, 0), longfirst ? 200 : 100) << "the shorter of two coinciding lines";
  }
  for (bool nearfirst : {true, false}) {
    cleartreenode(doc.rootsection);
    doc.rootsection->left = doc.rootsection->right = nullptr;
    // The distances are 0.5 and 0.51 and both lines are 10 long, so length cannot settle it and
    // the small difference must.
    addline(doc.rootsection, nearfirst ? 100 : 200, 0, 0.5f, 10, 0.5f);
    addline(doc.rootsection, nearfirst ? 200 : 100, 0, -0.51f, 10, -0.51f);
    EXPECT_EQ(picked(5, 0, 0), nearfirst ? 100 : 200) << "the nearer, though within 5%";
  }
}

TEST_F(NearItemTest, SnappingToEndsIntersectionsAndDivisions) {
  // Two diagonals that cross at (5,5), the middle of both.
  addline(doc.rootsection, 100, 0, 0, 10, 10);
  addline(doc.rootsection, 200, 0, 10, 10, 0);
  // The point lies well within the tolerance of the end at (10,10), so the pick moves onto that
  // end exactly.
  EXPECT_EQ(picked(9.9f, 9.8f, 0), 100);
  EXPECT_EQ(pick.snapped, 1);
  EXPECT_EQ(pick.startorleft, 0);
  EXPECT_FLOAT_EQ(pick.point.x, 10.0f);
  EXPECT_EQ(text(), " END(1)");

  picked(5.05f, 5.0f, 0, 1);
  EXPECT_EQ(pick.intersection, 1);
  EXPECT_NEAR(pick.point.x, 5.0f, 1e-4f);
  EXPECT_NEAR(pick.point.y, 5.0f, 1e-4f);
  const std::string inter = text();
  // Both lines are equally far from the point, so either may come first in the text.
  EXPECT_TRUE(inter == " INTER(1,2,LEFT)" || inter == " INTER(2,1,LEFT)") << inter;
  picked(5.05f, 5.0f, 0, 0);
  EXPECT_EQ(pick.intersection, 0) << "intersections only with the snap flag";

  // The point projects to (2.5,2.5), a quarter of the way along the first diagonal.
  picked(2.6f, 2.4f, 0, 0, 1);
  EXPECT_EQ(pick.division, 1);
  EXPECT_NEAR(pick.fraction, 0.25f, 1e-4f);
  EXPECT_EQ(text(1), " DIV(1,0.25)");

  // The document's midpoint option.
  doc.pickmidpoints = 1;
  zenviron root = env("");
  // Called directly because the helper passes 0 where this call passes 1. The midpoint (5,5) is
  // about 0.36 away, within the tolerance.
  pickitemnear(&root, nullptr, zcoord_tag{5.3f, 5.2f}, 0, 0, 1, 1.0f, &pick, 1, nullptr);
  EXPECT_EQ(pick.midpoint, 1);
  EXPECT_EQ(text(), " MIDPT(1)");
}

TEST_F(NearItemTest, ABezierIsDividedWhereverItIsPicked) {
  // A straight Bezier along the x axis; the point a quarter along it. The
  // modes that take Beziers as lines and as shapes divide it alike.
  zitem* b = nullptr;
  allocitem(&b, ITEM_BEZIER);
  ashdr(b)->itemnum = 100;
  ashdr(b)->typecode = 1;
  // Evenly spaced control points make the curve parameter proportional to the length, so x = 2.5
  // is the fraction 0.25.
  asbezier(b)->p[0] = zcoord_tag{0, 0};
  asbezier(b)->p[1] = zcoord_tag{10.0f / 3, 0};
  asbezier(b)->p[2] = zcoord_tag{20.0f / 3, 0};
  asbezier(b)->p[3] = zcoord_tag{10, 0};
  additemnode(&doc, b, doc.rootsection, nullptr);
  for (const int mode : {5, 6, 14, 15}) {
    ASSERT_EQ(picked(2.5f, 0.2f, mode, 0, 1), 100) << mode;
    EXPECT_EQ(pick.division, 1) << mode;
    EXPECT_NEAR(pick.fraction, 0.25f, 0.01f) << mode;
    clearpickresult(&pick);
  }
}

TEST_F(NearItemTest, NearestAndSecondWithAmbiguityRules) {
  addline(doc.rootsection, 100, 0, 0.5f, 10, 0.5f);
  addline(doc.rootsection, 200, 0, -0.5f, 10, -0.5f);
  zenviron root = env("");
  // Without the ambiguity rule two equally near lines are both returned; with it, the next call
  // returns neither.
  nearitemsearch(&root, nullptr, zcoord_tag{5, 0}, 1.0f, 0, 0, &pick);
  ASSERT_NE(pick.item, nullptr);
  ASSERT_NE(pick.item2, nullptr);
  nearitemsearch(&root, nullptr, zcoord_tag{5, 0}, 1.0f, 0, 1, &pick);
  EXPECT_EQ(pick.item, nullptr) << "two equally near items";
  // Now the distances are 0.3 and 0.7, far enough apart for a clear choice.
  nearitemsearch(&root, nullptr, zcoord_tag{5, 0.2f}, 1.0f, 0, 1, &pick);
  ASSERT_NE(pick.item, nullptr);
  EXPECT_EQ(getitemnumber(pick.item), 100);

  addcon(300, 0, -0.49f, 1, 0);
  // The construction line is nearest at 0.47, the line below it follows at 0.48 and the upper one
  // at 0.52. Dropping the construction line leaves number 200.
  nearitemsearch(&root, nullptr, zcoord_tag{5, -0.02f}, 0.6f, 0, 1, &pick);
  ASSERT_NE(pick.item, nullptr) << "a construction line gives way";
  EXPECT_EQ(getitemnumber(pick.item), 200);
  nearitemsearch(&root, nullptr, zcoord_tag{5, 3}, 1.0f, 1, 0, &pick);
  EXPECT_EQ(pick.item, nullptr) << "nothing in reach";
  // Only the line at y = 0.5 is within reach, 0.4 away. Since a second item is asked for, even
  // that one is not returned.
  nearitemsearch(&root, nullptr, zcoord_tag{5, 0.9f}, 0.5f, 1, 0, &pick);
  EXPECT_EQ(pick.item, nullptr) << "a second item was required";
}

TEST_F(NearItemTest, NearestAndSecondEnvironmentFollowsTheRealLine) {
  // The construction line is nearest, the real line lies in sub-section A;
  // dropping the construction line must leave A's environment, not the root's.
  zitemtree* a = addsection(doc.rootsection, "A", 500);
  addline(a, 100, 0, -0.5f, 10, -0.5f);
  addcon(300, 0, -0.49f, 1, 0);
  zenviron root = env("");
  nearitemsearch(&root, nullptr, zcoord_tag{5, -0.02f}, 0.6f, 0, 1, &pick);
  ASSERT_NE(pick.item, nullptr);
  EXPECT_EQ(pick.item->type, ITEM_LINE);
  EXPECT_EQ(pick.node, a);
  // Item, node, environment and path must all describe the same place, or a reference built from
  // them would name the wrong section.
  EXPECT_EQ(pick.env.node, a);
  EXPECT_EQ(std::string(pick.path, static_cast<size_t>(pick.pathlen)), "A");
}

TEST_F(NearItemTest, GroupUnderAPoint) {
  // A parts section holding group 5, a 10 by 10 square; once in the design
  // itself and once inside a one-up placed 100 to the right.
  auto fill = [](zdoc_tag* d, zitemtree* parent) {
    zitemtree* parts = addsection(parent, "P", 800, 1000, 10);
    zitemtree* group = addsection(parts, "G5", 100, 1005, 10);
    additemnode(d, line(100, 0, 0, 10, 0), group, nullptr);
    additemnode(d, line(200, 10, 0, 10, 10), group, nullptr);
    additemnode(d, line(300, 10, 10, 0, 10), group, nullptr);
    additemnode(d, line(400, 0, 10, 0, 0), group, nullptr);
    return group;
  };
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* own = fill(&doc, l1);
  zdoc_tag* box = addembeddoc(&doc, "BOX.DES");
  box->rootsection = newnamedtreenode("");
  zitemtree* placed = fill(box, box->rootsection);
  zitemtree* l2 = addsection(doc.rootsection, "L2", 200);
  const ztransform_tag shift{100.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zitemtree* oneup = newtreenode();
  oneup->kind = TREE_INCLUDE;
  // Uses the name under which the document was embedded above, so the placement finds the square
  // already filled in.
  makeincludeplacement(oneup, "BOX.DES", &shift, &doc);
  oneup->firstnum = oneup->lastnum = 500;
  ijointree_impl(oneup, l2);

  struct Case {
    float x, y;
    int group;
    zitemtree* node;
  };
  // The placed square spans 100 to 110 in x, so 105 hits it and 95 misses both squares.
  const Case cases[] = {
      {5, 5, 5, own},       // inside the square
      {10, 5, 5, own},      // on its edge
      {15, 5, 0, nullptr},  // beside it
      {105, 5, 5, placed},  // inside the placed square
      {95, 5, 0, nullptr},
  };
  zenviron root = env("");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    zenviron out{};
    // Starting at -1 shows that a miss writes 0 instead of leaving the variable alone.
    int group = -1;
    findgroupinsection(&root, zcoord_tag{c.x, c.y}, &out, &group);
    EXPECT_EQ(group, c.group);
    if (c.node != nullptr) {
      EXPECT_EQ(out.node, c.node);
    }
  }
  EXPECT_TRUE(msgok());
}

TEST_F(NearItemTest, LabelsNearThePointGiveLiteralReferences) {
  // One label fits whole; the other, 5,000 characters long, has to be cut at the size of a
  // literal.
  for (const std::string& label : {std::string("(L,1)"), std::string(5000, 'Q')}) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    astext(t)->cell.anchorx = 50;
    astext(t)->cell.anchory = 50;
    makelongstr(label.data(), static_cast<int>(label.size()), &astext(t)->text);
    view.labels = t;
    picked(50.1f, 50, 0);
    ASSERT_NE(pick.item, nullptr) << "the label stands in for a missing item";
    EXPECT_EQ(pick.snapped, 1);
    EXPECT_EQ(text(), label.substr(0, kLiteralSize));
    // The label was hung into the view by hand, so it is freed here and the view is left without
    // labels for the next round.
    idelitemlist_impl(&view.labels);
    clearpickresult(&pick);
  }
}

}  // namespace
