// Choosing the plane a drag slides the selection over: a coordinate-plane
// square at the selection's centre, a face of a standing design with the
// selection set down clear of it, the array plane's axes and the collision
// gutter.
#include "3d/edit/planeselect.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "../renderfixture.h"
#include "3d/edit/axisplanes.h"
#include "3d/scene/selection.h"
#include "core/fold/collisions.h"
#include "core/fold/designmoves.h"
#include "core/fold/facebends.h"
#include "core/fold/facefills.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/toolstart.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

zpt3 pt3(const float v[3]) { return {v[0], v[1], v[2]}; }

class PlaneSelect : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    // A floor 300 square at z 0, and a carton well above it, selected.
    floor_ = tube({300}, 300, kPi);
    box_ = carton();
    shiftdesign(doc_, box_, 100, 100, 200);
    toggle3ddesign(doc_, box_);
    view_->camera.elevation = 0.9f;
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
    setcurdoc(doc_);
    setcurview(view_);
  }
  void TearDown() override {
    iClearDragPlaneData_impl(doc_);
    setcurview(nullptr);
    RenderDocTest::TearDown();
  }
  void pixel(float x, float y, float z, int* px, int* py) {
    const float p[3] = {x, y, z};
    float w[2];
    projectpoint3d(&view_->camera, p, w);
    *px = static_cast<int>(std::lround(w[0]));
    *py = static_cast<int>(std::lround(w[1]));
  }
  // The lowest and highest z of the design's faces.
  static void zrange(zfolddesign* d, float* lo, float* hi) {
    *lo = 1e30f;
    *hi = -1e30f;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
        const zcoord_tag s = itemstartpoint(i);
        const zpt3 p = xformflatpt(s.x, s.y, f->facetransform);
        *lo = std::fmin(*lo, p.z);
        *hi = std::fmax(*hi, p.z);
      }
  }
  static bool messageblank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }
  zfolddesign* floor_ = nullptr;
  zfolddesign* box_ = nullptr;
};

TEST_F(PlaneSelect, ACoordinateSquareStartsADragWithoutARegion) {
  ASSERT_EQ(iInitPlaneDrag_impl(doc_), 1);
  zplanedrag* p = state()->planedragdata;
  // A point inside one of the squares at the selection's centre.
  int hx = -1, hy = -1;
  float a1[3], a2[3];
  float c[2];
  projectpoint3d(&view_->camera, p->scenecentre, c);
  for (int dy = -50; dy <= 50 && hx < 0; dy += 5)
    for (int dx = -50; dx <= 50 && hx < 0; dx += 5) {
      const int px = static_cast<int>(c[0]) + dx, py = static_cast<int>(c[1]) + dy;
      if (pickaxisplane(&view_->camera, p->scenecentre, static_cast<float>(px), static_cast<float>(py), 0, a1, a2) == 1) {
        hx = px;
        hy = py;
      }
    }
  ASSERT_GE(hx, 0);
  float lo0, hi0;
  zrange(box_, &lo0, &hi0);
  EXPECT_EQ(iSelectDragPlane_impl(nullptr, hx, hy, 0), 2);
  EXPECT_EQ(p->axisplane, 1);
  EXPECT_EQ(p->loops[0], nullptr);
  EXPECT_EQ(state()->editmode, 1);
  // The designs stay until the drag drops them.
  float lo, hi;
  zrange(box_, &lo, &hi);
  EXPECT_FLOAT_EQ(lo, lo0);
  EXPECT_TRUE(messageblank());
}

TEST_F(PlaneSelect, AnArrayOnACoordinateSquareHasNoRegion) {
  ASSERT_EQ(iInitPlaneDrag_impl(doc_), 1);
  float centre[3];
  for (int k = 0; k < 3; ++k) centre[k] = state()->planedragdata->scenecentre[k];
  iClearDragPlaneData_impl(doc_);
  float c[2], a1[3], a2[3];
  projectpoint3d(&view_->camera, centre, c);
  int hx = -1, hy = -1;
  for (int dy = -50; dy <= 50 && hx < 0; dy += 5)
    for (int dx = -50; dx <= 50 && hx < 0; dx += 5) {
      const int px = static_cast<int>(c[0]) + dx, py = static_cast<int>(c[1]) + dy;
      if (pickaxisplane(&view_->camera, centre, static_cast<float>(px), static_cast<float>(py), 0, a1, a2) == 1) {
        hx = px;
        hy = py;
      }
    }
  ASSERT_GE(hx, 0);
  iInitArrayCopy_impl(doc_);
  EXPECT_EQ(iSelectArrayPlane_impl(doc_, view_, nullptr, hx, hy), 2);
  zarraycopy* a = state()->arraycopydata;
  EXPECT_EQ(a->loops, nullptr);
  EXPECT_EQ(a->fillall, 0);
  EXPECT_EQ(a->keep, 0);
  EXPECT_EQ(state()->planedragdata, nullptr);
}

TEST_F(PlaneSelect, AFaceTakesTheSelectionSetDownClearOfIt) {
  ASSERT_EQ(iInitPlaneDrag_impl(doc_), 1);
  zplanedrag* p = state()->planedragdata;
  int x, y;
  pixel(40, 260, 0, &x, &y);
  // The floor's edges keep the carton's half size: bands were added.
  const int r = iSelectDragPlane_impl(nullptr, x, y, 2);
  ASSERT_EQ(r, 4);
  EXPECT_EQ(p->plane.design, floor_);
  EXPECT_EQ(p->axisplane, 0);
  EXPECT_NE(p->loops[0], nullptr);
  // The collision loops are the outline drawn in by the gutter, and drawn
  // in again when the gutter changes.
  ASSERT_NE(p->loops[1], nullptr);
  zsize_tag before{}, after{};
  loopextent(p->loops[1], &before);
  iSetCollisionGutter_impl(doc_, view_, nullptr, 1, 1, 3.0f, 0, 0);
  ASSERT_NE(p->loops[1], nullptr);
  loopextent(p->loops[1], &after);
  EXPECT_NEAR((before.xmax - before.xmin) - (after.xmax - after.xmin), 6.0f, 0.02f);
  iSetCollisionGutter_impl(doc_, view_, nullptr, 1, 0, 0.0f, 0, 0);
  EXPECT_NEAR(std::fabs(p->plane.normal[2]), 1.0f, 1e-4f);
  EXPECT_NEAR(p->startpoint[0], 40, 1.0f);
  EXPECT_NEAR(p->startpoint[1], 260, 1.0f);
  // Dropped where it was picked, the carton stands on the floor.
  ASSERT_EQ(iDragOnPlane_impl(doc_, view_, nullptr, x, y, 0), 1);
  float lo, hi;
  zrange(box_, &lo, &hi);
  EXPECT_GT(lo, -0.01f);
  EXPECT_LT(lo, 2.0f);
  EXPECT_TRUE(messageblank());
}

namespace {

// The lowest and highest x and y of the design's faces.
zsize_tag footprint(zfolddesign* d) {
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      const zcoord_tag s = itemstartpoint(i);
      const zpt3 p = xformflatpt(s.x, s.y, f->facetransform);
      e.xmin = std::fmin(e.xmin, p.x);
      e.xmax = std::fmax(e.xmax, p.x);
      e.ymin = std::fmin(e.ymin, p.y);
      e.ymax = std::fmax(e.ymax, p.y);
    }
  return e;
}

}  // namespace

// The carton is picked up over the floor at (150, 100) and dragged towards
// a point of the plane; where it is dropped.
class PlaneDrag : public PlaneSelect {
 protected:
  int start(float fy = 100) {
    if (iInitPlaneDrag_impl(doc_) != 1) return -1;
    int x, y;
    pixel(150, fy, 0, &x, &y);
    return iSelectDragPlane_impl(nullptr, x, y, 2);
  }
  zsize_tag dragto(float x, float y) {
    zplanedrag* p = state()->planedragdata;
    int px, py;
    pixel(x, y, p->plane.anchor[2], &px, &py);
    iDragOnPlane_impl(doc_, view_, nullptr, px, py, 1);
    iDragOnPlane_impl(doc_, view_, nullptr, px, py, 0);
    return footprint(box_);
  }
  // A board 100 wide and 50 high standing on the floor along x at y 200.
  void wall() {
    zfolddesign* w = tube({100}, 50, kPi);
    zmatrix3d t = kIdentity3d;
    const float cols[12] = {1, 0, 0, 0, 0, 1, 0, -1, 0, 100, 200, 0};
    for (int i = 0; i < 12; ++i) t.m[i] = cols[i];
    transformdesign(t, w);
  }
};

TEST_F(PlaneDrag, TheCartonStopsShortOfABoardStandingInItsWay) {
  wall();
  ASSERT_EQ(start(), 4);
  // The point beyond the board is one the carton may stand on; it does not
  // get there through the board: its side stops at the board's face (half
  // its 0.5 caliper off y 200).
  zsize_tag at = dragto(150, 260);
  EXPECT_LT(at.ymax, 199.8f);
  EXPECT_GT(at.ymax, 198.5f);
  EXPECT_NEAR((at.xmin + at.xmax) * 0.5f, 150, 1.0f);
  // A gutter of 10 set while dragging, and kept for the next drag, stops
  // it 10 short of it.
  for (int round = 0; round < 2; ++round) {
    iClearDragPlaneData_impl(doc_);
    shiftdesign(doc_, box_, 0, -60, 0);
    // The carton stands on the floor now: the floor is picked in front of
    // it, not where the carton hides it.
    ASSERT_EQ(start(40), 4);
    if (round == 0) iSetCollisionGutter_impl(doc_, view_, nullptr, 1, 1, 10, 0, 0);
    at = dragto(150, 260);
    EXPECT_LT(at.ymax, 189.8f) << round;
    EXPECT_GT(at.ymax, 188.5f) << round;
  }
  EXPECT_TRUE(messageblank());
}

TEST_F(PlaneDrag, WithNothingInTheWayTheCartonReachesTheFloorsEdge) {
  const float nan = std::nanf("");
  // Where the carton is dragged to and the sides that come to the floor's
  // edges (x min, x max, y max; not a number: not looked at).
  struct {
    float to[2];
    float edges[3];
  } cases[] = {
      {{450, 100}, {nan, 300, nan}},
      {{-200, 500}, {0, nan, 300}},
      {{150, 290}, {nan, nan, 300}},
  };
  const zsize_tag home = footprint(box_);
  float lo0, hi0;
  zrange(box_, &lo0, &hi0);
  for (const auto& c : cases) {
    ASSERT_EQ(start(), 4);
    const zsize_tag at = dragto(c.to[0], c.to[1]);
    const float got[3] = {at.xmin, at.xmax, at.ymax};
    for (int k = 0; k < 3; ++k) {
      if (std::isnan(c.edges[k])) continue;
      EXPECT_NEAR(got[k], c.edges[k], 1.0f) << c.to[0] << " " << c.to[1] << " side " << k;
      // Never past the edge.
      EXPECT_LT(k == 0 ? -got[k] : got[k], (k == 0 ? -c.edges[k] : c.edges[k]) + 0.01f) << c.to[0];
    }
    iClearDragPlaneData_impl(doc_);
    float lo, hi;
    zrange(box_, &lo, &hi);
    shiftdesign(doc_, box_, home.xmin - at.xmin, home.ymin - at.ymin, lo0 - lo);
  }
  EXPECT_TRUE(messageblank());
}

TEST_F(PlaneDrag, AHoleInTheFloorIsKeptClearOfLikeItsEdges) {
  // A hole 20 square about (150, 200): the carton (about 40 deep in y)
  // dragged up from (150, 100) stops with its side 0 to 1 short of y 190.
  zitem* hole = foldtest::outline({{140, 190}, {140, 210}, {160, 210}, {160, 190}});
  iappitemlist_impl(hole, &floor_->facelist->outlineitems);
  ASSERT_EQ(start(), 4);
  const zsize_tag at = dragto(150, 260);
  EXPECT_LT(at.ymax, 190.01f);
  EXPECT_GT(at.ymax, 189.0f);
  EXPECT_TRUE(messageblank());
}

TEST_F(PlaneDrag, AFloorTooSmallToKeepClearOfPinsTheCartonToItsInsidePoint) {
  // 60 by 30 under a carton about 100 by 40 across: nothing is left of it.
  idelitemlist_impl(&floor_->facelist->outlineitems);
  floor_->facelist->outlineitems = foldtest::outline({{120, 80}, {180, 80}, {180, 110}, {120, 110}});
  ASSERT_EQ(start(), 4);
  zplanedrag* p = state()->planedragdata;
  const float in[2] = {p->plane.insidept[0], p->plane.insidept[1]};
  for (const auto& to : {std::array<float, 2>{400, 100}, std::array<float, 2>{-100, -50}}) {
    ASSERT_EQ(start(), 4);
    p = state()->planedragdata;
    int px, py;
    pixel(to[0], to[1], p->plane.anchor[2], &px, &py);
    iDragOnPlane_impl(doc_, view_, nullptr, px, py, 1);
    const zpt3 q = invxformpt3d(pt3(p->current), p->plane.planexform);
    EXPECT_NEAR(q.x, in[0], 0.15f) << to[0];
    EXPECT_NEAR(q.y, in[1], 0.15f) << to[0];
  }
  // A floor too small for any band leaves the whole outline: a plain face.
  idelitemlist_impl(&floor_->facelist->outlineitems);
  floor_->facelist->outlineitems = foldtest::outline({{144, 94}, {156, 94}, {156, 106}, {144, 106}});
  EXPECT_EQ(start(), 1);
  EXPECT_TRUE(messageblank());
}

TEST_F(PlaneSelect, ABentFaceStandingOnThePlaneIsReported) {
  zfolddesign* post = tube({20}, 20, kPi);
  shiftdesign(doc_, post, 150, 150, 1);
  post->facelist->bendshaped = 1;
  ASSERT_EQ(iInitPlaneDrag_impl(doc_), 1);
  int x, y;
  pixel(40, 260, 0, &x, &y);
  EXPECT_EQ(iSelectDragPlane_impl(nullptr, x, y, 2), 3);
  post->facelist->bendshaped = 0;
}

TEST_F(PlaneSelect, NothingUnderThePointOrABentFaceGivesNoPlane) {
  ASSERT_EQ(iInitPlaneDrag_impl(doc_), 1);
  EXPECT_EQ(iSelectDragPlane_impl(nullptr, 2, 2, 2), 0);
  const float nan = std::nanf("");
  EXPECT_EQ(iSelectDragPlane_impl(nullptr, 400, 300, nan), 0);
  floor_->facelist->bendshaped = 1;
  int x, y;
  pixel(40, 260, 0, &x, &y);
  EXPECT_EQ(iSelectDragPlane_impl(nullptr, x, y, 2), 0);
  floor_->facelist->bendshaped = 0;
  // Without a plane drag set up there is nothing to choose for.
  iClearDragPlaneData_impl(doc_);
  EXPECT_EQ(iSelectDragPlane_impl(nullptr, x, y, 2), 0);
  EXPECT_TRUE(messageblank());
}

TEST_F(PlaneSelect, AnArrayTakesThePlaneAndItsRegion) {
  iInitArrayCopy_impl(doc_);
  int x, y;
  pixel(40, 260, 0, &x, &y);
  EXPECT_EQ(iSelectArrayPlane_impl(doc_, view_, nullptr, x, y), 1);
  zarraycopy* a = state()->arraycopydata;
  EXPECT_NE(a->loops, nullptr);
  EXPECT_EQ(a->container, floor_);
  EXPECT_EQ(state()->planedragdata, nullptr);
  EXPECT_EQ(state()->editmode, 6);
  // The floor's normal is world z: direction 3 shows along z.
  EXPECT_EQ(a->slot[2], 2);
  // The selection stays as a copy on the floor, and the floor's region is
  // measured for the fill at once.
  EXPECT_EQ(a->keepcopy, 1);
  EXPECT_EQ(a->keep, 1);
  EXPECT_EQ(a->nfill, 1);
  EXPECT_GT(a->span[0], 0.0f);
  EXPECT_GT(a->step[0], 0.0f);
  // The room is for the copies' centres: with a copy's size it makes the
  // floor, so the copies that fit stay on it.
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(a->span[k] + a->boxsize[k], 300.0f, 1.0f) << k;
    EXPECT_LE(static_cast<float>(a->counts[k]) * a->boxsize[k], 300.0f) << k;
  }
  // The copies run along the region's edges, the one nearer the plane's
  // first axis first, and its edges' lengths are the steps.
  const zpt3 px{a->arrayframe.m[0], a->arrayframe.m[1], a->arrayframe.m[2]};
  const zpt3 ax = pt3(a->xaxis), ay = pt3(a->yaxis);
  EXPECT_NEAR(vec3::dot(ax, ax), 1.0f, 1e-4f);
  EXPECT_NEAR(vec3::dot(ax, ay), 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(vec3::dot(ax, px)), 1.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(a->edgestep[0]), a->span[0], 1.0f);
  EXPECT_NEAR(std::fabs(a->edgestep[1]), a->span[1], 1.0f);
  EXPECT_EQ(iSelectArrayPlane_impl(doc_, view_, nullptr, 2, 2), 0);
  EXPECT_EQ(state()->planedragdata, nullptr);
  EXPECT_TRUE(messageblank());
}

TEST(ArrayAxes, EachPlaneAxisTakesTheWorldAxisItLiesAlong) {
  struct {
    float cols[9];
    int slots[3];
  } cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2}},
      {{0, 0, 1, 1, 0, 0, 0, 1, 0}, {2, 0, 1}},
      // Turned 30 degrees about z: x still nearest x.
      {{0.866f, 0.5f, 0, -0.5f, 0.866f, 0, 0, 0, 1}, {0, 1, 2}},
      // The best pair is taken first: the second plane axis lies nearer x
      // than the first lies near y.
      {{0.6f, 0.8f, 0, 0.8f, -0.6f, 0, 0, 0, 1}, {1, 0, 2}},
  };
  for (const auto& c : cases) {
    zarraycopy a{};
    zmatrix3d m = kIdentity3d;
    for (int i = 0; i < 9; ++i) m.m[i] = c.cols[i];
    matcharrayaxes(&a, m);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a.slot[k], c.slots[k]) << c.cols[0] << " axis " << k;
      // And back: the world axis a direction shows at names that direction.
      EXPECT_EQ(a.worldslot[c.slots[k]], k) << c.cols[0] << " axis " << k;
    }
  }
}

TEST_F(PlaneSelect, ASmallGutterChangeKeepsTheCollisionsFound) {
  const float up[3] = {0, 0, -1}, at[3] = {0, 0, 0};
  setcollisionplane(doc_, up, at);
  iSetCollisionGutter_impl(doc_, view_, nullptr, 1, 1, 3, 1, 2.0f);
  zcollision* c = state()->collisiondata;
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->gutter, 2.0f);
  EXPECT_EQ(state()->collisionon, 1);
  EXPECT_FLOAT_EQ(state()->guttervalue, 3.0f);
  c->lastresult = 77;  // a search not rerun keeps it
  iSetCollisionGutter_impl(doc_, view_, nullptr, 1, 1, 3, 1, 2.004f);
  EXPECT_EQ(state()->collisiondata->lastresult, 77);
  EXPECT_FLOAT_EQ(state()->collisiondata->gutter, 2.0f);
  // A larger change builds the record anew along the move axis through its
  // point, not on the plane the last search used.
  state()->axisdir[0] = 0, state()->axisdir[1] = 1, state()->axisdir[2] = 0;
  state()->axispos[0] = 4, state()->axispos[1] = 5, state()->axispos[2] = 6;
  iSetCollisionGutter_impl(doc_, view_, nullptr, 1, 1, 3, 1, 2.5f);
  c = state()->collisiondata;
  EXPECT_FLOAT_EQ(c->gutter, 2.5f);
  EXPECT_NE(c->lastresult, 77);
  EXPECT_FLOAT_EQ(c->normal[0], 0.0f);
  EXPECT_FLOAT_EQ(c->normal[1], 1.0f);
  EXPECT_FLOAT_EQ(c->normal[2], 0.0f);
  EXPECT_FLOAT_EQ(c->origin[0], 4.0f);
  EXPECT_FLOAT_EQ(c->origin[2], 6.0f);
  // A gutter no scene needs changes nothing.
  iSetCollisionGutter_impl(doc_, view_, nullptr, 0, 1, 1e30f, 1, 1e30f);
  EXPECT_NE(state()->collisiondata, nullptr);
  EXPECT_FLOAT_EQ(state()->guttervalue, 3.0f);
  // Collision off drops the record.
  iSetCollisionGutter_impl(doc_, view_, nullptr, 0, 0, 0, 0, 0);
  EXPECT_EQ(state()->collisiondata, nullptr);
  EXPECT_EQ(state()->collisionon, 0);
  EXPECT_TRUE(messageblank());
}

TEST_F(PlaneSelect, AGutterChangeDuringAPlaneDragFreesTheCollisionLoops) {
  ASSERT_EQ(iInitPlaneDrag_impl(doc_), 1);
  zplanedrag* p = state()->planedragdata;
  p->gutter = 2;
  p->loops[1] = itemloops(floor_->facelist->outlineitems, false);
  ASSERT_NE(p->loops[1], nullptr);
  iSetCollisionGutter_impl(doc_, view_, nullptr, 1, 1, 2.003f, 0, 0);
  EXPECT_NE(p->loops[1], nullptr);
  EXPECT_FLOAT_EQ(p->gutter, 2.0f);
  iSetCollisionGutter_impl(doc_, view_, nullptr, 1, 0, 2.003f, 0, 0);
  EXPECT_EQ(p->loops[1], nullptr);
  EXPECT_FLOAT_EQ(p->gutter, 0.0f);
  EXPECT_EQ(state()->gutteron, 0);
}

}  // namespace

namespace {

// A slab of a placed model from (x0, y0, z0) to (x1, y1, z1), two triangles
// a side wound outwards.
z3dmesh slab(float x0, float y0, float z0, float x1, float y1, float z1) {
  z3dmesh m;
  const float v[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                         {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
  for (const auto& p : v) m.vertices.insert(m.vertices.end(), p, p + 3);
  const int quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  m.offsets.push_back(0);
  for (const auto& q : quads) {
    for (int t : {q[0], q[1], q[2], q[0], q[2], q[3]}) m.indices.push_back(t);
    m.offsets.push_back(static_cast<int32_t>(m.indices.size()) - 3);
    m.offsets.push_back(static_cast<int32_t>(m.indices.size()));
  }
  return m;
}

}  // namespace

TEST_F(PlaneSelect, APlacedModelsTopOrAGroupsBoxGivesThePlane) {
  // A slab lying on the floor's first corner, its top 5 over it.
  z3dmodel model;
  model.meshes.push_back(slab(0, 200, 0, 100, 300, 5));
  state()->scene.models.push_back(model);
  zfolddesign* placed = newfolddesign();
  placed->model = static_cast<int32_t>(state()->scene.models.size());
  appenddesign(state(), placed);
  ASSERT_EQ(iInitPlaneDrag_impl(doc_), 1);
  zplanedrag* p = state()->planedragdata;
  int x, y;
  pixel(40, 260, 5, &x, &y);
  ASSERT_EQ(iSelectDragPlane_impl(nullptr, x, y, 2), 4);
  EXPECT_EQ(p->plane.design, placed);
  EXPECT_NEAR(std::fabs(p->plane.normal[2]), 1.0f, 1e-4f);
  EXPECT_NEAR(p->startpoint[2], 5.0f, 0.01f);
  EXPECT_NE(p->loops[0], nullptr);
  iClearDragPlaneData_impl(doc_);

  // The floor as a group of its own: the top of the group's box.
  placed->invisible = 1;
  state()->showinvisible = 0;
  state()->ranges = new zdesignrange{1, 1, 0, nullptr};
  ASSERT_EQ(iInitPlaneDrag_impl(doc_), 1);
  p = state()->planedragdata;
  pixel(40, 260, 0, &x, &y);
  EXPECT_EQ(iSelectDragPlane_impl(nullptr, x, y, 2), 4);
  EXPECT_EQ(p->plane.design, floor_);
  EXPECT_NEAR(std::fabs(p->plane.normal[2]), 1.0f, 1e-4f);
  ASSERT_NE(p->plane.planeoutline, nullptr);
  int sides = 0;
  for (const zitem* i = p->plane.planeoutline; i != nullptr; i = i->next) ++sides;
  EXPECT_EQ(sides, 4);
  delete state()->ranges;
  state()->ranges = nullptr;
  EXPECT_TRUE(messageblank());
}
