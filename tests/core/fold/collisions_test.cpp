// Travel intervals of dragged designs against the standing ones, and the
// push of a dragged position out of them.
#include "core/fold/collisions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/fold/boxtree.h"
#include "core/fold/faceboxes.h"
#include "core/fold/foldscene.h"
#include "core/fold/toolrecords.h"
#include "core/fold/toolstart.h"
#include "foldfixture.h"

namespace {

class Collisions : public FoldDocTest {
 protected:
  // A flat square design of board 1 thick lying at height z.
  zfolddesign* plate(float x, float z, float size = 10.0f) {
    zfolddesign* d = design({foldtest::square(x, 0, size)});
    d->reals3[1] = 1.0f;
    d->facelist->facetransform.m[11] = z;
    return d;
  }
  void dragupwards() {
    const float n[3] = {0, 0, 1}, o[3] = {0, 0, 0};
    setcollisionplane(doc_, n, o);
  }
  zcollision* record() { return state()->collisiondata; }
};

TEST_F(Collisions, APlateAboveStopsTheDragOnEitherSide) {
  zfolddesign* moving = plate(0, 0);
  moving->selected = 1;
  plate(2, 10);
  plate(50, 10);  // off the drag's path
  dragupwards();
  ASSERT_EQ(collisiongutter(doc_, 0.0f), 1);
  // The boards' surfaces meet from 9 (top on bottom) to 11 (bottom on top).
  EXPECT_NEAR(record()->intervals[0].from, 9.0f, 1e-4f);
  EXPECT_NEAR(record()->intervals[0].to, 11.0f, 1e-4f);
  EXPECT_NE(record()->intervals[0].display[0], nullptr);
  struct {
    float in, out;
    int result;
  } cases[] = {{9.0f, 9.0f, 0}, {9.5f, 9.0f, 1}, {10.5f, 11.0f, 2}, {11.0f, 11.0f, 0}, {3.0f, 3.0f, 0}};
  for (const auto& c : cases) {
    float p = c.in;
    EXPECT_EQ(collisionsnap(doc_, &p), c.result) << c.in;
    EXPECT_FLOAT_EQ(p, c.out) << c.in;
  }
  // With the gutter on, the designs keep it between them; exactly at its
  // edge nothing moves.
  record()->gutter = 2.0f;
  record()->gutteron = 1;
  float p = 7.5f;
  EXPECT_EQ(collisionsnap(doc_, &p), 1);
  EXPECT_FLOAT_EQ(p, 7.0f);
  p = 7.0f;
  EXPECT_EQ(collisionsnap(doc_, &p), 0);
  EXPECT_EQ(record()->lastinterval, -1);
  clearcollisionrecord(doc_);
}

// A placed model standing in the way stops the drag as a folded design
// does; one off the path does not.
TEST_F(Collisions, APlacedModelInThePathStopsTheDrag) {
  zfolddesign* moving = plate(0, 0);
  moving->selected = 1;
  z3dmodel model;
  z3dmesh quad;  // a square 0 .. 10 at height 20
  quad.vertices = {0, 0, 20, 0, 10, 20, 10, 10, 20, 10, 0, 20};
  quad.indices = {0, 1, 2, 3};
  quad.offsets = {0, 4};
  model.meshes = {quad};
  state()->scene.models.push_back(model);
  zfolddesign* solid = design({});
  solid->model = 1;
  dragupwards();
  ASSERT_EQ(collisiongutter(doc_, 0.0f), 1);
  EXPECT_GT(record()->intervals[0].from, 15.0f);
  EXPECT_LT(record()->intervals[0].to, 25.0f);
  solid->transform.m[9] = 500.0f;  // moved off the path
  EXPECT_EQ(collisiongutter(doc_, 0.0f), 0);
  clearcollisionrecord(doc_);
}

TEST_F(Collisions, ANearlyTouchingPairStaysTwoIntervals) {
  zintervallist list;
  list.gap = -0.005f;
  addcollisioninterval(&list, 0.0f, 1.0f, nullptr, nullptr);
  addcollisioninterval(&list, 0.996f, 2.0f, nullptr, nullptr);  // overlaps by 0.004
  EXPECT_EQ(list.count, 2);
  addcollisioninterval(&list, 1.9f, 3.0f, nullptr, nullptr);  // overlaps by 0.1
  EXPECT_EQ(list.count, 2);
  EXPECT_FLOAT_EQ(std::fmax(list.entries[0].hi, list.entries[1].hi), 3.0f);
}

// More intervals than the list holds: none may be lost, or a drag would
// pass through a face; the nearest entry takes the overflow in.
TEST_F(Collisions, AFullListWidensRatherThanDrops) {
  zintervallist list;
  list.gap = -0.005f;
  for (int k = 0; k < 150; ++k) addcollisioninterval(&list, 10.0f * k, 10.0f * k + 1.0f, nullptr, nullptr);
  ASSERT_LE(list.count, kMaxIntervals);
  for (int k = 0; k < 150; ++k) {
    const float mid = 10.0f * k + 0.5f;
    bool inside = false;
    for (int i = 0; i < list.count; ++i) inside = inside || (list.entries[i].lo <= mid && list.entries[i].hi >= mid);
    EXPECT_TRUE(inside) << k;
  }
}

TEST_F(Collisions, TwoHundredStackedPlatesAllStopTheDrag) {
  zfolddesign* moving = plate(0, 0);
  moving->selected = 1;
  for (int k = 1; k <= 200; ++k) plate(0, 10.0f * k);
  dragupwards();
  EXPECT_LE(collisiongutter(doc_, 0.0f), kMaxIntervals);
  for (int k = 1; k <= 200; ++k) {
    float p = 10.0f * k + 0.25f;
    EXPECT_NE(collisionsnap(doc_, &p), 0) << k;
  }
  clearcollisionrecord(doc_);
}

TEST_F(Collisions, TheGutterShrinksTheMovingTreeOnlyAboveAThousandth) {
  zfolddesign* d = plate(0, 0);
  d->selected = 1;
  for (float g : {0.001f, 1.0f}) {
    zboxtree* t = designboxtree(doc_, kIdentity3d, 1);
    if (std::fabs(g) > 0.001f) shrinkcollisiontree(g, t);
    const float width = t->box[3] - t->box[0];
    EXPECT_NEAR(width, g > 0.001f ? 8.0f : 10.0f, 1e-4f) << g;
    // The polygons move with the boxes.
    const zboxtree* leaf = t;
    while (leaf->payload == nullptr) leaf = leaf->left;
    EXPECT_NEAR(leaf->payload->outline->start[0], g > 0.001f ? 1.0f : 0.0f, 1e-4f);
    freeboxnode(t);
  }
  // The gutter search records the gutter it ran with.
  dragupwards();
  collisiongutter(doc_, 0.0005f);
  EXPECT_FLOAT_EQ(record()->gutter, 0.0005f);
  EXPECT_NEAR(record()->movingbox[3] - record()->movingbox[0], 10.0f, 1e-4f);
  clearcollisionrecord(doc_);
}

TEST_F(Collisions, AGutterPastHalfTheWidthShrinksToATenthNotBeyond) {
  zfolddesign* d = plate(0, 0);
  d->selected = 1;
  zboxtree* t = designboxtree(doc_, kIdentity3d, 1);
  shrinkcollisiontree(6.0f, t);
  // 1 - 12 / 10 would turn the plate inside out; a tenth of it is kept,
  // about its centre.
  EXPECT_NEAR(t->box[3] - t->box[0], 1.0f, 1e-4f);
  EXPECT_NEAR(t->box[0], 4.5f, 1e-4f);
  freeboxnode(t);
}

TEST_F(Collisions, NoRecordOrNoMovingDesignFindsNothing) {
  float p = 5.0f;
  EXPECT_EQ(collisionsnap(doc_, &p), 0);
  plate(0, 10);
  dragupwards();
  EXPECT_EQ(collisiongutter(doc_, 0.0f), 0);
  EXPECT_EQ(collisionsnap(doc_, &p), 0);
  clearcollisionrecord(doc_);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

// A wall standing along the drag meets a plate where its edges reach the
// plate's plane; two walls side by side never meet. (A wall square to the
// axes has no width in plan, and its box meets nothing.)
TEST_F(Collisions, AWallStopsWhereItsEdgesReachThePlate) {
  const float c = 0.8660254f, s = 0.5f;
  zfolddesign* w = plate(0, 0);
  w->selected = 1;
  // The wall's flat x runs at 30 degrees in plan, its flat y up the drag.
  w->facelist->facetransform = {{c, s, 0, 0, 0, 1, s, -c, 0, 0, 5, 0}};
  plate(-2, 20, 20);  // a plate over it
  zfolddesign* beside = plate(0, 0);
  beside->facelist->facetransform = {{c, s, 0, 0, 0, 1, s, -c, 0, 0, 8, 0}};
  dragupwards();
  ASSERT_EQ(collisiongutter(doc_, 0.0f), 1);
  // The wall's top (10) reaches the plate's underside (19.5) after 9.5;
  // its foot (0) passes the plate's top (20.5) after 20.5.
  EXPECT_NEAR(record()->intervals[0].from, 9.5f, 1e-3f);
  EXPECT_NEAR(record()->intervals[0].to, 20.5f, 1e-3f);
  clearcollisionrecord(doc_);
}

// Two upright triangles whose plans cross meet where their longest edges
// cross, at the heights of both there, not over their whole boxes.
TEST_F(Collisions, UprightTrianglesMeetWhereTheirLongestEdgesCross) {
  zpolygonrec a{}, b{};
  a.normal = {0, 1, 0};
  a.corners[0] = {0, 0, 0};
  a.corners[1] = {10, 0, 0};
  a.corners[2] = {10, 0, 2};
  b.normal = {1, 0, 0};
  b.corners[0] = {5, -5, 3};
  b.corners[1] = {5, 5, 3};
  b.corners[2] = {5, 5, 8};
  zboxtree an{{0, 0, 0, 10, 0, 2}, nullptr, nullptr, nullptr, &a, 1};
  zboxtree bn{{5, -5, 3, 5, 5, 8}, nullptr, nullptr, nullptr, &b, 1};
  zintervallist list;
  polygongap(&list, &an, &bn);
  ASSERT_EQ(list.count, 1);
  // At (5, 0) wall A stands from 0 to 1 (its slanted edge), wall B from 3
  // to 5.5: the boxes alone would give 1 .. 8.
  EXPECT_NEAR(list.entries[0].lo, 2.0f, 1e-4f);
  EXPECT_NEAR(list.entries[0].hi, 5.5f, 1e-4f);
}

// Two lying triangles keep no outline of their own: their corners bound the
// common area, and the lower one's plane sets the gap to the upper one.
TEST_F(Collisions, LyingTrianglesMeetOverTheirCommonArea) {
  zpolygonrec a{}, b{};
  a.normal = {0, 0, 1};
  a.corners[0] = {0, 0, 0};
  a.corners[1] = {10, 0, 0};
  a.corners[2] = {0, 10, 0};
  // b rises along x: z = 5 + x / 10.
  const float l = std::sqrt(1.0f + 0.01f);
  b.normal = {-0.1f / l, 0, 1.0f / l};
  b.corners[0] = {1, 1, 5.1f};
  b.corners[1] = {6, 1, 5.6f};
  b.corners[2] = {1, 6, 5.1f};
  zboxtree an{{0, 0, 0, 10, 10, 0}, nullptr, nullptr, nullptr, &a, 1};
  zboxtree bn{{1, 1, 5.1f, 6, 6, 5.6f}, nullptr, nullptr, nullptr, &b, 1};
  zintervallist list;
  polygongap(&list, &an, &bn);
  ASSERT_EQ(list.count, 1);
  EXPECT_NEAR(list.entries[0].lo, 5.1f, 1e-4f);
  EXPECT_NEAR(list.entries[0].hi, 5.6f, 1e-4f);
  // Apart in plan: nothing.
  b.corners[0] = {20, 20, 5};
  b.corners[1] = {25, 20, 5};
  b.corners[2] = {20, 25, 5};
  zintervallist none;
  polygongap(&none, &an, &bn);
  EXPECT_EQ(none.count, 0);
}

}  // namespace
