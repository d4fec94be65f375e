// Crease shortening, chains bent onto paths, gaps along a direction, the
// half circle, loop gathering and the loop-record offset and list services.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../geom/chainitems.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"

namespace {

using chaintest::arc;
using chaintest::line;

// Joins the points in the given order and closes the outline from the last one back to the first,
// so n points give n lines. The order sets the direction: counter-clockwise points give a positive
// area. The caller gets the list to free or pass on.
zitem* polygon(std::initializer_list<zcoord_tag> pts, int16_t rule = 1) {
  std::vector<zcoord_tag> p(pts);
  zitem* list = nullptr;
  for (size_t k = 0; k < p.size(); ++k) {
    const zcoord_tag a = p[k], b = p[(k + 1) % p.size()];
    appenditem(&list, line(a.x, a.y, b.x, b.y, rule));
  }
  return list;
}

// The amount comes off both ends, so on a line of 10 a trim of 2 leaves 2 to 8. Exactly half, 5,
// shrinks the line to a point at x 5, while 6 is more than half and leaves it unchanged.
TEST(CreaseServices, TrimItemEnds) {
  struct {
    float a;
    float sx, ex;
  } cases[] = {{6, 0, 10}, {2, 2, 8}, {5, 5, 5}, {0, 0, 10}};
  for (const auto& c : cases) {
    zitem* it = line(0, 0, 10, 0, 2);
    trimitemends(it, c.a);
    const zgeomline& g = asline(it)->geom;
    EXPECT_NEAR(g.startx, c.sx, 1e-4) << c.a;
    EXPECT_NEAR(g.endx, c.ex, 1e-4) << c.a;
    EXPECT_NEAR(g.length, c.ex - c.sx, 1e-4) << c.a;
    ideleteitem_impl(&it);
  }
  // An arc keeps its circle and loses sweep at both ends.
  zitem* a = arc(0, 0, 10, 0, 1.0f, 2);
  // On radius 10 a length of 1 is 0.1 radians, so the sweep goes from 1.0 to 0.8 and the start
  // moves to the angle 0.1.
  trimitemends(a, 1);
  const zgeomline& g = asline(a)->geom;
  EXPECT_NEAR(g.sweep, 0.8f, 1e-4);
  EXPECT_NEAR(std::hypot(g.startx, g.starty), 10, 1e-3);
  EXPECT_NEAR(std::atan2(g.starty, g.startx), 0.1, 1e-4);
  ideleteitem_impl(&a);
  // A Bezier crease keeps the middle of its curve.
  zitem* b = nullptr;
  allocitem(&b, ITEM_BEZIER);
  // Evenly spaced control points on a straight line make the curve run evenly along x, so trimming
  // by 2 must put its ends at 2 and 8.
  for (int k = 0; k < 4; ++k) asbezier(b)->p[k] = zcoord_tag{10.0f * static_cast<float>(k) / 3.0f, 0};
  trimitemends(b, 2);
  EXPECT_NEAR(asbezier(b)->p[0].x, 2, 1e-3);
  EXPECT_NEAR(asbezier(b)->p[3].x, 8, 1e-3);
  // What is left is 6 long and half of it is 3, so a trim of 4 is refused as a whole.
  trimitemends(b, 4);  // longer than half of what is left: unchanged
  EXPECT_NEAR(asbezier(b)->p[3].x, 8, 1e-3);
  ideleteitem_impl(&b);
}

// The gap is measured from the first item to the second and has a sign: going from y 0 to y 3
// along (0, 1) gives 3, and swapping the items gives -3.
TEST(CreaseServices, GapAlongDirection) {
  zitem* a = line(0, 0, 10, 0);
  zitem* b = line(0, 3, 10, 3);
  float pos = 0;
  EXPECT_NEAR(itemgapalong(a, b, zcoord_tag{0, 1}, false, &pos), 3, 1e-4);
  EXPECT_NEAR(itemgapalong(b, a, zcoord_tag{0, 1}, false, &pos), -3, 1e-4);
  // Along the lines they never face each other across the probe.
  EXPECT_GT(itemgapalong(a, b, zcoord_tag{1, 0}, false, &pos), 1e9f);
  // A circle's nearest side faces the line.
  zitem* c = arc(5, 8, 2, 0, 6.2831853f);
  // The circle has its centre at (5, 8) and radius 2, so the side towards the line is at y 6.
  EXPECT_NEAR(itemgapalong(a, c, zcoord_tag{0, 1}, true, &pos), 6, 1e-3);
  EXPECT_NEAR(pos, 6, 1e-3);
  ideleteitem_impl(&a);
  ideleteitem_impl(&b);
  ideleteitem_impl(&c);
}

// The half circle is centred on the origin and runs from (0, 2) to (0, -2). Its positive sweep is
// counter-clockwise, so it passes through (-2, 0).
TEST(CreaseServices, HalfCircle) {
  zitem* h = makehalfcircle(2);
  const zgeomline& g = asline(h)->geom;
  EXPECT_NEAR(g.startx, 0, 1e-5);
  EXPECT_NEAR(g.starty, 2, 1e-5);
  EXPECT_NEAR(g.endy, -2, 1e-5);
  EXPECT_NEAR(g.radius, 2, 1e-4);
  EXPECT_NEAR(g.sweep, 3.14159265f, 1e-4);
  EXPECT_NEAR(g.length, 2 * 3.14159265f, 1e-3);
  ideleteitem_impl(&h);
}

TEST(CreaseServices, BendOntoStraightAndArcPaths) {
  zgeomline straight{};
  const zcoord_tag p0{0, 0}, p1{0, 100};
  makegeomline(&p0, &p1, &straight);
  // A chain across the path's direction: y goes to the path's left (-x).
  zitem* chain = line(10, 2, 20, 2);
  // The chain's x becomes distance along the path, with 5 added: 10 and 20 turn into 15 and 25 up
  // the y axis. Its height of 2 becomes x -2. The result is a separate list, and the chain is
  // freed on its own below.
  zitem* bent = bendchainonpath(zbendpath{&straight, 1}, chain, 5);
  EXPECT_NEAR(asline(bent)->geom.startx, -2, 1e-4);
  EXPECT_NEAR(asline(bent)->geom.starty, 15, 1e-4);
  EXPECT_NEAR(asline(bent)->geom.endy, 25, 1e-4);
  idelitemlist_impl(&bent);
  // On a counter-clockwise quarter circle of radius 10 a straight chain at
  // y = 0 becomes the arc itself.
  zitem* q = arc(0, 0, 10, 0, 1.5707963f);
  // As long as the quarter circle, about 15.7, so the bent chain must finish exactly at the arc's
  // end, (0, 10).
  zitem* along = line(0, 0, 10 * 1.5707963f, 0);
  // The path points at q's own geometry, so q has to live until the bending is done.
  zitem* onarc = bendchainonpath(zbendpath{&asline(q)->geom, 1}, along, 0);
  const zgeomline& g = asline(onarc)->geom;
  EXPECT_NEAR(g.radius, 10, 1e-2);
  EXPECT_NEAR(g.endx, 0, 1e-3);
  EXPECT_NEAR(g.endy, 10, 1e-3);
  idelitemlist_impl(&onarc);
  idelitemlist_impl(&along);
  idelitemlist_impl(&chain);
  ideleteitem_impl(&q);
}

TEST(CreaseServices, GatherLoopsReversesClockwise) {
  // These corners run clockwise, which gives an area of -100. The check below takes the area with
  // its sign, so it passes only if the loop was turned round.
  zitem* square = polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  zitemtree* tree = nullptr;
  treeadditems(nullptr, square, 0, &tree);
  zholesec* loops = gatherloops(nullptr, tree, nullptr);
  ASSERT_EQ(countloops(loops), 1);
  EXPECT_GT(calcchainarea(loops->items), 99);
  CleanUpHoleSecStruct_impl(&loops);
  ideletetree_impl(&tree);
}

// Only the lines the filter lets through make loops.
TEST(CreaseServices, GatherLoopsKeepsToTheFilter) {
  // One list holds two separate squares, the left one of rule 1 and the right one of rule 5, so
  // the filter on type 1 has something to leave out.
  zitem* both = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1);
  iappitemlist_impl(polygon({{20, 0}, {30, 0}, {30, 10}, {20, 10}}, 5), &both);
  zitemtree* tree = nullptr;
  treeadditems(nullptr, both, 0, &tree);
  zseldata filter{};
  parsetypeset(&filter, nullptr, "1");
  zholesec* loops = gatherloops(nullptr, tree, &filter);
  ASSERT_EQ(countloops(loops), 1);
  // The right square starts at x 20, so any of its lines in the loop would show here.
  for (const zitem* it = loops->items; it != nullptr; it = it->next) EXPECT_LE(asline(it)->geom.startx, 10.0f);
  CleanUpHoleSecStruct_impl(&loops);
  idelseldata_impl(&filter);
  // The same tree is gathered again without a filter and still yields both squares, so the first
  // gathering must leave the tree's items in place.
  loops = gatherloops(nullptr, tree, nullptr);
  EXPECT_EQ(countloops(loops), 2);
  CleanUpHoleSecStruct_impl(&loops);
  ideletetree_impl(&tree);
}

// The list holds a triangle followed straight on by a square, and a new record has to begin where
// the first outline closes. Afterwards just the records are freed, since they hold the items of
// the list.
TEST(LoopRecords, SplitClosedLoops) {
  zitem* list = polygon({{0, 0}, {10, 0}, {10, 10}});
  iappitemlist_impl(polygon({{20, 0}, {30, 0}, {30, 10}, {20, 10}}), &list);
  zholesec* loops = splitclosedloops(list);
  EXPECT_EQ(countloops(loops), 2);
  CleanUpHoleSecStruct_impl(&loops);
  // An open chain stays one record.
  zitem* open = line(0, 0, 5, 0);
  appenditem(&open, line(5, 0, 5, 5));
  loops = splitclosedloops(open);
  ASSERT_EQ(countloops(loops), 1);
  EXPECT_EQ(countlist(loops->items), 2);
  CleanUpHoleSecStruct_impl(&loops);
}

// The first two squares overlap in a 5 by 5 corner: 100 + 100 - 25 = 175. The third touches
// neither and keeps a record of its own.
TEST(LoopRecords, MergeOverlappingKeepsDisjoint) {
  zitem* list = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  iappitemlist_impl(polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}}), &list);
  iappitemlist_impl(polygon({{50, 0}, {60, 0}, {60, 10}, {50, 10}}), &list);
  zholesec* loops = mergeoverlaploops(splitclosedloops(list));
  ASSERT_EQ(countloops(loops), 2);
  // Expects the merged loop as the first record; the absolute value leaves its direction open.
  EXPECT_NEAR(std::fabs(calcchainarea(loops->items)), 175, 0.1);
  CleanUpHoleSecStruct_impl(&loops);
}

TEST(LoopRecords, OffsetAndMerge) {
  // Two squares 1 apart grow by 1 into one loop.
  zitem* list = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  iappitemlist_impl(polygon({{11, 0}, {21, 0}, {21, 10}, {11, 10}}), &list);
  // Grown by 1, the squares reach from -1 to 11 and from 10 to 22 in x, so they now overlap and
  // can merge.
  zholesec* loops = offsetandmergeloops(splitclosedloops(list), 1, 0);
  ASSERT_EQ(countloops(loops), 1);
  // The squares and the gap between them cover 21 by 10, so the grown loop must be larger than
  // that, with a positive area.
  EXPECT_GT(calcchainarea(loops->items), 21 * 10);
  // The items of the records become one plain list, which is all that is left to free.
  zitem* joined = loopsjoinitems(loops);
  EXPECT_GT(countlist(joined), 4);
  idelitemlist_impl(&joined);
}

// The result is 1 for a line along the angle in either direction and 2 otherwise. The tolerance of
// 0.1 radians is about 5.7 degrees: 175 and 184 are 5 and 4 degrees from the reverse direction and
// pass, 10 does not.
TEST(LoopRecords, LineAlongAngle) {
  const float deg = 3.14159265f / 180;
  struct {
    float angle;
    int want;
  } cases[] = {{175, 1}, {90, 2}, {3, 1}, {-4, 1}, {10, 2}, {184, 1}};
  for (const auto& c : cases) {
    zitem* it = line(0, 0, 10 * std::cos(c.angle * deg), 10 * std::sin(c.angle * deg));
    EXPECT_EQ(linealongangle(0, 0.1f, it), c.want) << c.angle;
    ideleteitem_impl(&it);
  }
  // This short arc starts at (5, 0) and heads almost straight up, at right angles to the angle
  // asked for.
  zitem* a = arc(0, 0, 5, 0, 0.01f);
  EXPECT_EQ(linealongangle(0, 0.1f, a), 2);
  ideleteitem_impl(&a);
}

TEST(LoopRecords, DropMarkerItems) {
  zitem* list = line(0, 0, 1, 0);
  zitem* marker = nullptr;
  allocitem(&marker, ITEM_SECEND);
  appenditem(&list, marker);
  appenditem(&list, line(1, 0, 2, 0));
  // The list is taken from the return value, and the two lines on either side of the marker must
  // stay linked.
  list = dropmarkeritems(list);
  EXPECT_EQ(countlist(list), 2);
  idelitemlist_impl(&list);
}

}  // namespace

#include "../geom/geomcmdfixture.h"
#include "core/lang/parsedcmd.h"
#include "core/model/sectionpath.h"

namespace {

// Runs the shortening command on rules drawn into the document; put() gives a rule its item
// number, by which the tests find it again in the resulting sections.
class ShortenCreases : public GeomCommandTest {
 protected:
  void put(zitem* l, int number) {
    asline(l)->itemnum = static_cast<uint16_t>(number);
    additemnode(&doc, l, doc.rootsection, nullptr);
  }
};

TEST_F(ShortenCreases, CreasesLoseBothEndsCutsStay) {
  put(chaintest::line(0, 0, 10, 0, 2), 100);
  put(chaintest::line(0, 5, 10, 5, 2), 200);
  put(chaintest::line(0, 9, 10, 9, 1), 300);
  // Without item references every crease is taken.
  shortencreases(&view.workenv, 2);
  ASSERT_TRUE(msgok());
  zitemtree* creases = nullptr;
  // Section names sit in a fixed field padded with blanks, so just the leading characters are
  // compared.
  foreachsectionentry(view.workenv.node, [&](zitemtree* n) {
    if (n->header != nullptr && std::strncmp(n->header->name, "CREASES", 7) == 0) creases = n;
  });
  ASSERT_NE(creases, nullptr);
  zitemtree* a = nullptr;
  zitemtree* b = nullptr;
  // The creases keep their numbers in the new section, which is how they are matched with the ones
  // drawn.
  finditembynum(creases, 100, &a);
  finditembynum(creases, 200, &b);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(asline(a->item)->geom.startx, 2, 1e-4);
  EXPECT_NEAR(asline(a->item)->geom.endx, 8, 1e-4);
  EXPECT_NEAR(asline(b->item)->geom.startx, 2, 1e-4);
  zitemtree* others = nullptr;
  foreachsectionentry(view.workenv.node, [&](zitemtree* n) {
    if (n->header != nullptr && std::strncmp(n->header->name, "OTHERS", 6) == 0) others = n;
  });
  ASSERT_NE(others, nullptr);
  zitemtree* c = nullptr;
  finditembynum(others, 300, &c);
  ASSERT_NE(c, nullptr);
  // The cut went into OTHERS under its old number and still starts at 0, so it was not trimmed.
  EXPECT_NEAR(asline(c->item)->geom.startx, 0, 1e-4);
}

TEST_F(ShortenCreases, ANamedCreaseWithNoNumberLeftKeepsItsOwn) {
  put(chaintest::line(0, 0, 10, 0, 2), 29800);
  put(chaintest::line(0, 5, 10, 5, 2), 29900);
  // The crease the reference names would go after the last one, and there
  // is no number left there.
  clearcmdstate();
  // The reference 298 names the crease numbered 29800.
  pushcmdvalue(298);
  pushcmdtext("CREASES", 7);
  closekeyword(kFreeValuesKey);
  shortencreases(&view.workenv, 2);
  // Clears the pushed values again so they do not reach a later command.
  clearcmdstate();
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  zitemtree* creases = findsection(&doc, view.workenv.node, "CREASES");
  ASSERT_NE(creases, nullptr);
  zitemtree* a = nullptr;
  zitemtree* b = nullptr;
  finditembynum(creases, 29800, &a);
  finditembynum(creases, 29900, &b);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The named crease lost 2 at its start and kept the number 29800. The other one is in CREASES
  // too but still starts at 0, because a reference limits the trimming to what it names.
  EXPECT_NEAR(asline(a->item)->geom.startx, 2, 1e-4);
  EXPECT_NEAR(asline(b->item)->geom.startx, 0, 1e-4);
}

}  // namespace
