#include "core/fold/picklines.h"

#include <cmath>

#include "core/fold/camera3d.h"
#include "core/fold/conlines3d.h"
#include "core/fold/picture3d.h"
#include "foldfixture.h"

using foldtest::square;

namespace {

// Looking along +y from the origin, 100 pixels square, 2 units a pixel.
z3dcamera camera() {
  z3dcamera c{};
  c.words[0] = 100;
  c.words[1] = 100;
  c.distance = 100.0f;
  c.viewangle = 1.5707964f;
  c.view = kIdentity3d;
  return c;
}

}  // namespace

class PickLinesTest : public FoldDocTest {
 protected:
  // A face of 100 standing in the plane y = 50, flat (x, y) at scene
  // (x, 50, y): on the screen x from 50 to 100, y from 50 up to 0.
  zfolddesign* facing() {
    zfolddesign* d = design({square(0, 0, 100)});
    d->facelist->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 50, 0}};
    return d;
  }
};

TEST_F(PickLinesTest, LineUnderTheCursorSnapsToItsMiddle) {
  zfolddesign* d = facing();
  z3dcamera c = camera();
  zpickline r[6];
  ASSERT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 75.0f, 51.0f, false, r), 1);
  EXPECT_EQ(r[0].design, d);
  EXPECT_FLOAT_EQ(r[0].start[1], 0.0f);
  EXPECT_FLOAT_EQ(r[0].end[1], 0.0f);
  EXPECT_NEAR(r[0].snap[0], 50.0f, 1e-4f);
  EXPECT_EQ(r[0].near, 1);
  completepicklines(&c, r, 1);
  EXPECT_NEAR(std::fabs(r[0].dir3d[0]), 1.0f, 1e-5f);
  EXPECT_NEAR(r[0].normal[1], -1.0f, 1e-5f);  // towards the eye

  // Far from the snap points: a record, but not a near one.
  ASSERT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 60.0f, 51.0f, false, r), 1);
  EXPECT_EQ(r[0].near, 0);
  EXPECT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 60.0f, 51.0f, true, r), 0);
  // Zero and huge tolerances, off every face.
  EXPECT_EQ(picklines(doc_, &c, 0.0f, 0.0f, 75.0f, 51.0f, false, r), 0);
  EXPECT_EQ(picklines(doc_, &c, 1e6f, 0.0f, 75.0f, 51.0f, false, r), 1);
  EXPECT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 5.0f, 95.0f, false, r), 0);
  EXPECT_TRUE(msgok());
}

// An edge cut into pieces is picked whole.
TEST_F(PickLinesTest, AnEdgeCutInPiecesIsPickedWhole) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {20, 0}, {40, 0}, {100, 0}, {100, 100}, {0, 100}})});
  d->facelist->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 50, 0}};
  z3dcamera c = camera();
  zpickline r[6];
  ASSERT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 75.0f, 51.0f, false, r), 1);
  EXPECT_NEAR(std::fmin(r[0].start[0], r[0].end[0]), 0.0f, 1e-3f);
  EXPECT_NEAR(std::fmax(r[0].start[0], r[0].end[0]), 100.0f, 1e-3f);
  EXPECT_FLOAT_EQ(r[0].start[1], 0.0f);
  EXPECT_FLOAT_EQ(r[0].end[1], 0.0f);
  EXPECT_TRUE(msgok());
}

TEST_F(PickLinesTest, EdgeOnFaceGivesNoRecord) {
  zfolddesign* d = design({square(0, 0, 100)});
  // In the plane x = 10, seen edge-on: it projects to the line x = 55.
  d->facelist->facetransform = {{0, 1, 0, 0, 0, 1, 1, 0, 0, 10, 50, 0}};
  z3dcamera c = camera();
  zpickline r[6];
  EXPECT_EQ(picklines(doc_, &c, 2.0f, 0.0f, 58.0f, 40.0f, false, r), 0);
  EXPECT_EQ(picklines(doc_, &c, 2.0f, 0.0f, 55.5f, 40.0f, false, r), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(PickLinesTest, NearSnapIsLentToLinesOfOtherFaces) {
  zfolddesign* d = design({square(0, 0, 10), square(0, 0, 10)});
  d->reals3[1] = 0.5f;
  zfoldface* floor = d->facelist;
  zfoldface* wall = floor->next;
  // Standing on the floor's edge y = 0, its y going up.
  wall->facetransform = {{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0}};
  const auto line = [&](zfoldface* f, float sx, float sy, float ex, float ey, bool near) {
    zpickline r{};
    r.design = d;
    r.face = f;
    r.start[0] = sx;
    r.start[1] = sy;
    r.end[0] = ex;
    r.end[1] = ey;
    r.snap[0] = -99.0f;
    r.snap[1] = -99.0f;
    r.near = near ? 1 : 0;
    return r;
  };
  zpickline r[6] = {
      line(floor, 0, 0, 10, 0, true),
      line(wall, 0, 0.05f, 10, 0.05f, false),   // along the floor's edge
      line(wall, 0, 5, 10, 5, false),           // too far above it
      line(floor, 0, 0.1f, 10, 0.1f, false),    // the same face
      line(wall, 5.4f, 0, 10, 0, false),        // reaches it within the slack
      line(wall, 20, 0, 30, 0, false),          // beyond the slack
  };
  r[0].snap[0] = 5.0f;
  r[0].snap[1] = 0.0f;
  sharenearsnaps(r, 6);
  const struct {
    int k;
    bool near;
    float x, y;
  } expect[] = {{1, true, 5.0f, 0.05f}, {2, false, -99, -99}, {3, false, -99, -99},
                {4, true, 5.0f, 0.0f},  {5, false, -99, -99}};
  for (const auto& e : expect) {
    EXPECT_EQ(r[e.k].near != 0, e.near) << e.k;
    EXPECT_NEAR(r[e.k].snap[0], e.x, 1e-4f) << e.k;
    EXPECT_NEAR(r[e.k].snap[1], e.y, 1e-4f) << e.k;
  }
  EXPECT_TRUE(msgok());
}

TEST_F(PickLinesTest, EdgeWhereTwoPickedFacesMeet) {
  zfolddesign* d = facing();
  // A second face leaning back from the first one's bottom edge at 45
  // degrees: flat (x, y) at scene (x, 50 + 0.7071 y, 0.7071 y).
  zfolddesign* e = design({square(0, 0, 100)});
  e->facelist->facetransform = {{1, 0, 0, 0, 0.70710678f, 0.70710678f, 0, -0.70710678f, 0.70710678f, 0, 50, 0}};
  z3dcamera c = camera();
  // Just over the bottom edge, which both faces share.
  ASSERT_EQ(pickfacepairs(doc_, &c, 75.0f, 49.0f, 3.0f), 2);
  const auto& segs = state()->pickedsegments;
  ASSERT_EQ(segs.size(), 2u);
  for (const zpickedsegment& s : segs) {
    EXPECT_EQ(s.code, 99);
    EXPECT_NEAR(s.start[1], 0.0f, 1e-3f);
    EXPECT_NEAR(s.end[1], 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(s.end[0] - s.start[0]), 100.0f, 1e-3f);
  }
  EXPECT_TRUE((segs[0].design == d && segs[1].design == e) || (segs[0].design == e && segs[1].design == d));
  // Over both faces but far from the edge; with a tolerance of 0.
  EXPECT_EQ(pickfacepairs(doc_, &c, 75.0f, 20.0f, 3.0f), 0);
  EXPECT_EQ(pickfacepairs(doc_, &c, 75.0f, 49.0f, 0.0f), 0);
  // Two faces lying in parallel planes never meet.
  e->facelist->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 60, 0}};
  EXPECT_EQ(pickfacepairs(doc_, &c, 75.0f, 49.0f, 3.0f), 0);
  EXPECT_EQ(state()->pickedsegments.size(), 2u);
  EXPECT_TRUE(msgok());
}

TEST_F(PickLinesTest, AConstructionLineStandsInWhenNoOutlineLineIsNear) {
  zfolddesign* d = facing();
  // A line drawn across the face at flat y = 50, scene z = 50: the pixel
  // row 25.
  auto* l = new z3dconlinerec();
  l->design = d;
  l->face = d->facelist;
  l->flatstart[0] = 10;
  l->flatstart[1] = 50;
  l->flatend[0] = 90;
  l->flatend[1] = 50;
  state()->conlines[1] = l;
  z3dcamera c = camera();
  zpickline r[6];
  // Near its end (flat (90, 50) shows at (95, 25)).
  ASSERT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 94.0f, 26.0f, false, r), 1);
  EXPECT_EQ(r[0].face, d->facelist);
  EXPECT_FLOAT_EQ(r[0].start[0], 10.0f);
  EXPECT_FLOAT_EQ(r[0].snap[0], 90.0f);
  EXPECT_EQ(r[0].near, 1);
  EXPECT_EQ(r[0].conline, 0);
  // Drawn in 3D it is flagged; far from it nothing is picked.
  l->linekind = 99;
  ASSERT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 94.0f, 26.0f, false, r), 1);
  EXPECT_EQ(r[0].conline, 1);
  EXPECT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 60.0f, 40.0f, false, r), 0);
  // An outline line under the cursor keeps the pick without the panel tool.
  ASSERT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 75.0f, 51.0f, false, r), 1);
  EXPECT_EQ(r[0].conline, 0);
  EXPECT_FLOAT_EQ(r[0].start[1], 0.0f);
  EXPECT_TRUE(msgok());
}

TEST_F(PickLinesTest, ACrossingWithAConstructionLineBecomesTheSnap) {
  zfolddesign* d = facing();
  // Up the face at flat x = 60 from just above the bottom edge.
  auto* l = new z3dconlinerec();
  l->design = d;
  l->face = d->facelist;
  l->flatstart[0] = 60;
  l->flatstart[1] = 2;
  l->flatend[0] = 60;
  l->flatend[1] = 90;
  state()->conlines[1] = l;
  z3dcamera c = camera();
  zpickline r[6];
  // The bottom edge's middle shows 4 pixels off; the crossing (60, 0) at
  // the pixel (80, 50), nearer.
  ASSERT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 79.0f, 51.0f, false, r), 1);
  EXPECT_NEAR(r[0].snap[0], 60.0f, 1e-3f);
  EXPECT_NEAR(r[0].snap[1], 0.0f, 1e-3f);
  EXPECT_EQ(r[0].near, 1);
  // On another face the line lends nothing.
  l->face = nullptr;
  ASSERT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 79.0f, 51.0f, false, r), 1);
  EXPECT_EQ(r[0].near, 0);
  EXPECT_TRUE(msgok());
}

// A face point is lifted towards the eye whichever way its face's normal
// points, and becomes the candidate only when it shows nearer the cursor.
TEST_F(PickLinesTest, ACandidateIsLiftedTowardsTheEye) {
  zfolddesign* d = facing();
  zfoldface* f = d->facelist;
  z3dcamera c = camera();
  for (float ny : {1.0f, -1.0f}) {
    f->facetransform.m[7] = ny;
    const float p[2] = {50, 50};
    float best = 10.0f;
    zpanelcandidate cand;
    ASSERT_TRUE(panelcandidate(&c, d, f, 5.0f, p, 75.0f, 26.0f, &best, &cand)) << ny;
    EXPECT_EQ(cand.hit, 1);
    EXPECT_NEAR(cand.point[1], 45.0f, 1e-4f) << ny;
    EXPECT_NEAR(cand.depth, std::hypot(50.0f, 45.0f, 50.0f), 1e-3f) << ny;
    EXPECT_FLOAT_EQ(best, cand.distance);
    EXPECT_FLOAT_EQ(cand.facept[0], 50.0f);
    // A point showing farther off leaves the candidate as it is.
    const float far[2] = {0, 0};
    EXPECT_FALSE(panelcandidate(&c, d, f, 5.0f, far, 75.0f, 26.0f, &best, &cand));
    EXPECT_FLOAT_EQ(cand.facept[0], 50.0f);
    // The pixel of the point moved along the normal itself (minus the
    // placement's third column), whichever way that faces.
    float px[2], q[3];
    facepointtopixel(&c, d, f, 5.0f, p, px, q);
    EXPECT_NEAR(q[1], 50.0f - 5.0f * ny, 1e-4f) << ny;
    float pq[2];
    const float pv[3] = {q[0], q[1], q[2]};
    projectpoint3d(&c, pv, pq);
    EXPECT_FLOAT_EQ(px[0], pq[0]);
    EXPECT_FLOAT_EQ(px[1], pq[1]);
  }
}

// The snap point is seen lifted off the face towards the eye by the board,
// a thick board by no more than 1.5 and a thin one by no less than 0.15.
TEST_F(PickLinesTest, TheSnapLiftFollowsTheBoardWithinBounds) {
  zfolddesign* d = facing();
  z3dcamera c = camera();
  const struct {
    float caliper, lift;
  } cases[] = {{3.0f, 1.5f}, {0.05f, 0.15f}, {0.8f, 0.8f}};
  for (const auto& k : cases) {
    d->reals3[1] = k.caliper;
    zpickline r[6];
    ASSERT_EQ(picklines(doc_, &c, 3.0f, 0.0f, 75.0f, 51.0f, false, r), 1) << k.caliper;
    EXPECT_NEAR(r[0].first3d[1], 50.0f - k.lift, 1e-4f) << k.caliper;
  }
}
