// Plot regions: curves cut where y turns, regions cut into y-monotonic
// pieces, loops clipped to a box, and the clip group.
#include "core/mfg/plotregions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/exchange/plotclip.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Builds small lists of lines, arcs and a bezier, passes them to the cutting and clipping
// functions, and measures what comes back by item counts, lengths, areas and end points. The
// functions work in place on lists linked through next, so a test goes on using its head pointer
// and frees what is left of the list. Loop clipping can empty a list and set its head to null. The
// clip group tests put the items to be cut into a zplotclip and pass the regions as groups, which
// are used up by the call.
constexpr float kPi = 3.14159265f;

// Makes an arc about the origin by starting from its chord and filling in the arc fields. The
// sweep keeps its sign, so a negative one runs clockwise, while the length is positive either way.
zitem* arc(float a0, float sweep, float r = 10.0f) {
  zlineitem* l = newlinexy(r * std::cos(a0), r * std::sin(a0), r * std::cos(a0 + sweep), r * std::sin(a0 + sweep));
  l->geom.radius = r;
  l->geom.centrex = 0;
  l->geom.centrey = 0;
  l->geom.sweep = sweep;
  l->geom.length = std::fabs(sweep) * r;
  return l;
}

// Joins each point to the next and, through the modulo, the last to the first, so the loop is
// closed without repeating a point.
zitem* polygon(const std::vector<std::vector<float>>& pts) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < pts.size(); ++k) {
    const auto& a = pts[k];
    const auto& b = pts[(k + 1) % pts.size()];
    zlineitem* l = newlinexy(a[0], a[1], b[0], b[1]);
    // Type 1 differs from the 14 and 0 expected after monotoneregions, so a side left with its old
    // type would show.
    l->typecode = 1;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

// Gives the angle of each item's end point about the origin, so it suits arcs made by arc(). atan2
// returns -pi to pi; negative angles get a full turn added, which makes -pi/2 into 3 pi/2. The
// small margin keeps an end at angle 0 from jumping to 2 pi through rounding.
std::vector<float> endangles(const zitem* list) {
  std::vector<float> out;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    float a = std::atan2(g.endy, g.endx);
    if (a < -1e-3f) a += 2 * kPi;
    out.push_back(a);
  }
  return out;
}

TEST(PlotRegions, ArcsCutWhereYTurns) {
  // On a circle y turns at pi/2 and 3 pi/2. The full circle passes both, the half circle run
  // backwards from pi passes pi/2, the arc from pi/4 to 3 pi/4 passes it too, and the last one
  // stops at pi/4 before any turn.
  struct {
    float a0, sweep;
    int added;
  } cases[] = {{0, 2 * kPi, 2}, {kPi, -kPi, 1}, {kPi / 4, kPi / 2, 1}, {0, kPi / 4, 0}};
  for (const auto& c : cases) {
    zitem* a = arc(c.a0, c.sweep);
    // The return value counts the cuts, and the new pieces are linked behind a, so a remains the
    // head and the list holds one item more than the cuts.
    EXPECT_EQ(splitarcymono(a), c.added) << c.a0 << " " << c.sweep;
    EXPECT_EQ(countlist(a), c.added + 1);
    float total = 0;
    for (zitem* i = a; i != nullptr; i = i->next) total += asline(i)->geom.sweep;
    EXPECT_NEAR(total, c.sweep, 1e-4f);
    idelitemlist_impl(&a);
  }
  zitem* circle = arc(0, 2 * kPi);
  splitarcymono(circle);
  const std::vector<float> ends = endangles(circle);
  // The third piece ends where the circle began, at angle 0, so only the two cuts are compared.
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_NEAR(ends[0], kPi / 2, 1e-4f);
  EXPECT_NEAR(ends[1], 3 * kPi / 2, 1e-4f);
  idelitemlist_impl(&circle);
}

TEST(PlotRegions, BezierCutAtItsTop) {
  zitem* b = nullptr;
  allocitem(&b, ITEM_BEZIER);
  // With these control points y is 30 t (1 - t), highest at t = 0.5 with 7.5, where x is (0 + 9 +
  // 21 + 10) / 8 = 5. The first half ends there and the second begins there.
  asbezier(b)->p[0] = {0, 0};
  asbezier(b)->p[1] = {3, 10};
  asbezier(b)->p[2] = {7, 10};
  asbezier(b)->p[3] = {10, 0};
  b->next = nullptr;
  EXPECT_EQ(splitbezierymono(b), 1);
  ASSERT_EQ(countlist(b), 2);
  EXPECT_NEAR(asbezier(b)->p[3].y, 7.5f, 1e-3f);
  EXPECT_NEAR(asbezier(b->next)->p[0].x, 5.0f, 1e-3f);
  idelitemlist_impl(&b);
}

TEST(PlotRegions, SplitParametersInOrder) {
  zsplitparams p{};
  // 1.5 and -0.1 lie outside the curve and are dropped; the other three are sorted on entry,
  // giving 0.2, 0.5, 0.9.
  for (float t : {0.5f, 0.2f, 1.5f, -0.1f, 0.9f}) addsplitparam(&p, t);
  ASSERT_EQ(p.count, 3);
  EXPECT_FLOAT_EQ(p.t[0], 0.2f);
  EXPECT_FLOAT_EQ(p.t[2], 0.9f);
}

TEST(PlotRegions, AUBecomesTwoMonotoneRegions) {
  zitem* list = newsectionitem();
  // Above y = 10 the U has two separate arms, so a horizontal line there meets four sides and a
  // single region cannot be monotonic.
  list->next = polygon({{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
  monotoneregions(&list);
  int groups = 0;
  for (zitem* i = list; i != nullptr; i = i->next) groups += i->type == ITEM_SECTION ? 1 : 0;
  EXPECT_EQ(groups, 2);
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) {
      EXPECT_TRUE(asline(i)->typecode == 14 || asline(i)->typecode == 0);
    }
  idelitemlist_impl(&list);
  // A rectangle is monotonic already.
  list = newsectionitem();
  list->next = polygon({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
  monotoneregions(&list);
  // The input has five items and no end record, so monotoneregions must close the group itself.
  EXPECT_EQ(countlist(list), 6) << "section, four sides, end record";
  idelitemlist_impl(&list);
}

TEST(PlotRegions, LoopsClippedToABox) {
  const zsize_tag box{0, 10, 0, 10};
  zitem* inside = polygon({{2, 2}, {5, 2}, {5, 5}, {2, 5}});
  clipitemstobox(&box, &inside);
  // The sign of the area depends on the direction of the loop, so its size alone is compared: 3 by
  // 3 gives 9.
  EXPECT_NEAR(std::fabs(calcchainarea(inside)), 9.0f, 1e-3f);
  idelitemlist_impl(&inside);
  // No side of this square touches the box, yet the box lies wholly within it, so the result must
  // be the box's own outline with area 100 and not an empty list.
  zitem* around = polygon({{-5, -5}, {20, -5}, {20, 20}, {-5, 20}});
  clipitemstobox(&box, &around);
  EXPECT_NEAR(std::fabs(calcchainarea(around)), 100.0f, 1e-3f);
  idelitemlist_impl(&around);
  zitem* apart = polygon({{50, 50}, {60, 50}, {60, 60}});
  clipitemstobox(&box, &apart);
  // With nothing left the head becomes null, so there is no list to free here.
  EXPECT_EQ(apart, nullptr);
  clearmsg();
}

// The total length of the lines of a list, and how many other items it holds.
float linelength(const zitem* list, int* others) {
  float total = 0;
  *others = 0;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) total += asline(i)->geom.length;
    else ++*others;
  return total;
}

// A group as the plot clipping reads it: a section item, the region's
// loops, an end record.
zitem* group(zitem* loops) {
  zitem* head = newsectionitem();
  head->next = loops;
  zitem* e = nullptr;
  allocitem(&e, ITEM_SECEND);
  e->next = nullptr;
  iappitemlist_impl(e, &head);
  return head;
}

TEST(PlotRegions, ClipGroupCutsThePlotsItemsToTheBoxInsideTheWindow) {
  struct Case {
    const char* what;
    // In the order xmin, xmax, ymin, ymax. The clip region is the part this window shares with the
    // box: x from 4 to 10 in the second case, which leaves 6 of the line.
    zsize_tag window;
    int count;
    // Length of line left over. When window and box share nothing, no region is counted and the
    // line keeps its full 30 from -5 to 25.
    float length;
  };
  // A line across the box at mid height; the plot's arrow passes whole.
  const Case cases[] = {
      {"box inside the window", {-100, 100, -100, 100}, 1, 10},
      {"window cutting the box", {4, 100, -100, 100}, 1, 6},
      {"window apart from the box", {50, 60, 50, 60}, 0, 30},
  };
  for (const Case& c : cases) {
    zplotclip plot;
    plot.items = newlinexy(-5, 5, 25, 5);
    zitem* arrow = nullptr;
    allocitem(&arrow, ITEM_ARROW);
    arrow->next = nullptr;
    iappitemlist_impl(arrow, &plot.items);
    plot.window = c.window;
    plot.haswindow = 1;
    const zsize_tag box{0, 10, 0, 10};
    zitem* groups = nullptr;
    // Starts at a value no case expects, so a count that was not written would be noticed.
    int count = -1;
    makeclipgroup(&plot, false, nullptr, &box, &count, &groups);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(groups, nullptr) << c.what;
    int others = 0;
    EXPECT_NEAR(linelength(plot.items, &others), c.length, 1e-3f) << c.what;
    EXPECT_EQ(others, 1) << c.what;
    idelitemlist_impl(&plot.items);
    EXPECT_TRUE(msgok()) << c.what;
  }
}

TEST(PlotRegions, OverlappingClipRegionsKeepEachPieceOnce) {
  zplotclip plot;
  plot.items = newlinexy(-5, 5, 25, 5);
  zitem* groups = group(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  // The squares cover x 0 to 10 and 6 to 16. Clipping against each by itself would give 20 of
  // line, with 6 to 10 twice; taken as a union they give 16.
  iappitemlist_impl(group(polygon({{6, 0}, {16, 0}, {16, 10}, {6, 10}})), &groups);
  int count = 0;
  clipplotgroups(&plot, &count, &groups);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(groups, nullptr);
  int others = 0;
  EXPECT_NEAR(linelength(plot.items, &others), 16.0f, 1e-3f);
  for (const zitem* i = plot.items; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    EXPECT_GE(std::fmin(g.startx, g.endx), -0.01f);
    EXPECT_LE(std::fmax(g.startx, g.endx), 16.01f);
  }
  idelitemlist_impl(&plot.items);
  clearmsg();
}

TEST(PlotRegions, ClipGroupIsConsumed) {
  const zsize_tag box{0, 10, 0, 10};
  zitem* groups = nullptr;
  int count = 5;
  // Without a plot there is nothing to clip: the count is still overwritten, 5 becoming 0, and the
  // group made from the box is not handed back.
  makeclipgroup(nullptr, false, nullptr, &box, &count, &groups);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(groups, nullptr);
  clearmsg();
}

}  // namespace
