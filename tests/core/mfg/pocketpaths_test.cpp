// Milling paths that clear channel outlines.
#include "core/mfg/pocketpaths.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "tests/core/model/designfixture.h"

namespace {

// Feeds closed outlines and single corners to the milling path functions and checks the strokes
// that come back as a linked list of lines and arcs. rectangle() supplies an outline with its
// lower left corner at the origin, and count() tells how many strokes a result has.
// Makepocketpaths gets outlines the tests do not touch again, whereas zigzagfill leaves its region
// for the test to free.
zitem* rectangle(float w, float h) {
  zitem* list = nullptr;
  const float p[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (int i = 0; i < 4; ++i) {
    zlineitem* l = newlinexy(p[i][0], p[i][1], p[(i + 1) % 4][0], p[(i + 1) % 4][1]);
    l->typecode = 100;
    appenditem(&list, l);
  }
  return list;
}

int count(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

class PocketPaths : public DesignTest {};

TEST_F(PocketPaths, StepHeldToTheDiameter) {
  zpockettool tool{0.35f, 0};
  EXPECT_FLOAT_EQ(pocketstep(&tool, 0.5f), 0.3f);
  // With 1.0 as the second argument a step of 0.2 comes back unchanged.
  tool.step = 0.2f;
  EXPECT_FLOAT_EQ(pocketstep(&tool, 1.0f), 0.2f);
}

TEST_F(PocketPaths, CornerStrokesOnlyIntoTurningCorners) {
  zitem* a = newlinexy(0, 0, 10, 0);
  zitem* b = newlinexy(10, 0, 10, 10);
  a->next = b;
  // The path turns left at (10, 0), so the outer side of the corner lies at larger x and negative
  // y. The two strokes go between a and b: one out to that side, one back to x 10.
  addcornerstrokes(a, b, 0.5f, 0.1f, 1);
  ASSERT_EQ(count(a), 4) << "a stroke into the corner and back";
  const zgeomline& in = asline(a->next)->geom;
  EXPECT_GT(in.endx, 10.0f);
  EXPECT_LT(in.endy, 0.0f);
  EXPECT_FLOAT_EQ(asline(a->next->next)->geom.endx, 10.0f);
  idelitemlist_impl(&a);
  zitem* c = newlinexy(0, 0, 5, 0);
  zitem* d = newlinexy(5, 0, 10, 0);
  c->next = d;
  addcornerstrokes(c, d, 0.5f, 0.1f, 1);
  EXPECT_EQ(count(c), 2) << "a straight joint gets none";
  idelitemlist_impl(&c);
}

TEST_F(PocketPaths, ClearingAChannel) {
  zpockettool tool{0.2f, 0};
  zitem* paths = makepocketpaths(&tool, rectangle(10, 4), 1.0f, 0.5f);
  ASSERT_NE(paths, nullptr);
  zsize_tag box{};
  itemlistextent(paths, &box);
  // The outline spans 0 to 10 by 0 to 4; the strokes may pass it by no more than rounding.
  EXPECT_GE(box.xmin, -0.01f);
  EXPECT_LE(box.xmax, 10.01f);
  EXPECT_GE(box.ymin, -0.01f);
  EXPECT_LE(box.ymax, 4.01f);
  for (const zitem* i = paths; i != nullptr; i = i->next) {
    ASSERT_EQ(i->type, ITEM_LINE);
    EXPECT_EQ(asline(i)->typecode, 109);
    EXPECT_EQ(asline(i)->pointage, 10);
  }
  EXPECT_GT(count(paths), 8) << "two passes, corner strokes and the zigzag";
  idelitemlist_impl(&paths);
  // Narrower than twice the first offset: nothing to mill.
  EXPECT_EQ(makepocketpaths(&tool, rectangle(10, 0.8f), 1.0f, 0.5f), nullptr);
  // Items that close no loop give none either.
  zitem* open = newlinexy(0, 0, 10, 0);
  EXPECT_EQ(makepocketpaths(&tool, open, 1.0f, 0.5f), nullptr);
}

// The strokes of a round region are joined along its boundary: the links
// are arcs of the circle, and the tool never leaves the region.
TEST_F(PocketPaths, StrokesJoinedAlongTheBoundary) {
  const zcoord_tag centre{0, 0};
  // The 10 is the diameter, as the links are expected 5 from the centre.
  zitem* circle = newcircle(&centre, 10, 100);
  zpockettool tool{};
  tool.direction = 2;
  zitem* paths = zigzagfill(&tool, circle, 1.0f, 0.3f);
  ASSERT_NE(paths, nullptr);
  int arcs = 0;
  for (const zitem* i = paths; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    // A radius above 0 marks an arc; the straight strokes have none.
    if (g.radius > 0) {
      ++arcs;
      zcoord_tag mid{};
      // The middle of the link is measured because a straight chord has its ends on the circle
      // too, but its middle nearer the centre.
      ipointonline_impl(&g, g.length / 2, &mid);
      EXPECT_NEAR(std::hypot(mid.x, mid.y), 5.0f, 0.02f) << "a link follows the circle";
    }
    if (i->next != nullptr) {
      // Each stroke must start where the one before ended, or the tool would have to jump.
      const zgeomline& n = asline(i->next)->geom;
      EXPECT_NEAR(g.endx, n.startx, 0.02f);
      EXPECT_NEAR(g.endy, n.starty, 0.02f);
    }
  }
  EXPECT_GT(arcs, 5);
  idelitemlist_impl(&paths);
  idelitemlist_impl(&circle);
}

}  // namespace
