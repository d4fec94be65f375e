#include "core/fold/dragplanes.h"

#include <cmath>

#include "core/fold/camera3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

using foldtest::square;

namespace {

// The eye high above the origin.
z3dcamera above() {
  z3dcamera c{};
  c.eye[2] = 100.0f;
  return c;
}

// Flat (x, y) at height z, the face's normal (minus its third column)
// pointing up.
zmatrix3d at(float z, float dx = 0.0f) { return {{1, 0, 0, 0, -1, 0, 0, 0, -1, dx, 0, z}}; }

}  // namespace

class DragPlaneTest : public FoldDocTest {
 protected:
  void TearDown() override {
    cleardragplane(&plane_);
    FoldDocTest::TearDown();
  }
  zdragplane plane_{};
};

TEST_F(DragPlaneTest, LoneFaceIsAPlaneOfOne) {
  zfolddesign* d = design({square(0, 0, 10), square(50, 0, 10)});
  d->reals3[1] = 0.5f;
  d->facelist->facetransform = at(0);
  d->facelist->next->facetransform = at(0);  // coplanar but apart
  z3dcamera c = above();
  faceplane(doc_, &c, d, d->facelist, &plane_);
  EXPECT_EQ(plane_.nmembers, 1);
  EXPECT_EQ(plane_.members[0], d->facelist);
  EXPECT_NEAR(plane_.normal[2], 1.0f, 1e-6f);
  EXPECT_EQ(plane_.planexform.m[4], -1.0f);  // the face's own frame
  EXPECT_NE(plane_.planeoutline, nullptr);
  EXPECT_NEAR(plane_.anchor[2], 0.25f, 1e-5f);

  // Seen from below, the normal turns.
  c.eye[2] = -100.0f;
  faceplane(doc_, &c, d, d->facelist, &plane_);
  EXPECT_NEAR(plane_.normal[2], -1.0f, 1e-6f);
  EXPECT_TRUE(msgok());
}

TEST_F(DragPlaneTest, StackedFacesMergeAtTheUpperOne) {
  zfolddesign* d = design({square(0, 0, 10), square(0, 0, 10), square(0, 0, 10)});
  d->reals3[1] = 0.5f;  // faces within 1.9 of each other join
  zfoldface* low = d->facelist;
  zfoldface* high = low->next;
  zfoldface* far = high->next;
  low->facetransform = at(0);
  high->facetransform = at(1.0f, 5.0f);  // overlapping, a little higher
  far->facetransform = at(5.0f);         // too far above
  z3dcamera c = above();
  faceplane(doc_, &c, d, low, &plane_);
  EXPECT_EQ(plane_.nmembers, 2);
  EXPECT_NEAR(plane_.planexform.m[11], 1.0f, 1e-5f);
  EXPECT_TRUE(msgok());
}

TEST(DragPlanes, DominantDirectionAndSegmentTransform) {
  float d[2];
  dominantdirection(nullptr, d);
  EXPECT_EQ(d[0], 1.0f);
  zitem* one = foldtest::outline({{0, 0}, {3, 4}});
  idelitemlist_impl(&one->next);
  dominantdirection(one, d);
  EXPECT_NEAR(d[0], 0.6f, 1e-6f);
  EXPECT_NEAR(d[1], 0.8f, 1e-6f);
  idelitemlist_impl(&one);

  const float a1[2] = {0, 0}, a2[2] = {10, 0}, b1[2] = {5, 5}, b2[2] = {5, 15};
  ztransform_tag t{};
  segmenttransform(a1, a2, b1, b2, false, &t);
  zcoord_tag p;
  transpoint(10, 0, &t, &p);
  EXPECT_NEAR(p.x, 5.0f, 1e-5f);
  EXPECT_NEAR(p.y, 15.0f, 1e-5f);
  transpoint(5, 0, &t, &p);  // middle onto middle
  EXPECT_NEAR(p.y, 10.0f, 1e-5f);
}

TEST(DragPlanes, BoxFaceUnderTheCursorAndAxisOrder) {
  // Looking along +y from the origin at a box of 20 around (0, 50, 0).
  z3dcamera c{};
  c.words[0] = c.words[1] = 100;
  c.distance = 100.0f;
  c.viewangle = 1.5707964f;
  c.view = kIdentity3d;
  const float box[6] = {-10, 40, -10, 10, 60, 10};
  float centre[3], x[3], y[3], n[3], e[4];
  EXPECT_EQ(boxfaceplane(&c, 50, 50, kIdentity3d, box, centre, x, y, n, e), 0.0f);
  EXPECT_EQ(n[1], -1.0f);  // the face towards the eye
  EXPECT_EQ(centre[1], 40.0f);
  EXPECT_EQ(e[0], -10.0f);
  EXPECT_EQ(e[3], 10.0f);
  EXPECT_NEAR(boxfaceplane(&c, 50, 90, kIdentity3d, box, centre, x, y, n, e), 35.0f, 1e-3f);
  EXPECT_EQ(boxfaceplane(nullptr, 50, 50, kIdentity3d, box, centre, x, y, n, e), 1e10f);

  float a[3] = {0, 0, 1}, b[3] = {0, 1, 0};
  EXPECT_TRUE(orderplaneaxes(a, b));  // the one reaching up becomes y
  EXPECT_EQ(a[1], 1.0f);
  EXPECT_EQ(b[2], -1.0f);
  float p[3] = {1, 0, 0}, q[3] = {0, 0, 1};
  EXPECT_FALSE(orderplaneaxes(p, q));

  zitem* r = foldtest::outline({{0, 0}, {30, 0}, {30, 10}, {0, 10}});
  const float along[2] = {1, 0}, up[2] = {0, 1};
  EXPECT_FLOAT_EQ(rotatedwidth(r, along), 30.0f);
  EXPECT_FLOAT_EQ(rotatedwidth(r, up), 10.0f);
  // A wall standing in x-z: its flat y runs up, so it becomes the plane's y.
  const zmatrix3d wall = {{0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0}};
  float xa[3], ya[3], dir[2];
  orientarrayaxes(wall, r, xa, ya, dir);
  EXPECT_EQ(xa[0], 1.0f);
  EXPECT_EQ(ya[2], -1.0f);
  EXPECT_EQ(dir[1], 1.0f);
  idelitemlist_impl(&r);
}

TEST_F(DragPlaneTest, PickedPlaneGoesWithTheDragRecord) {
  zfolddesign* d = design({square(0, 0, 10), square(0, 0, 10)});
  d->facelist->facetransform = at(0);
  d->facelist->next->facetransform = at(0.5f);
  state()->planedragdata = new zplanedrag{};
  z3dcamera c = above();
  faceplane(doc_, &c, d, d->facelist, &state()->planedragdata->plane);
  EXPECT_EQ(state()->planedragdata->plane.nmembers, 2);
  iClearDragPlaneData_impl(doc_);  // frees the members and the outline
  EXPECT_EQ(state()->planedragdata, nullptr);
  // A pick with nothing to pick on leaves an empty plane.
  faceplane(doc_, nullptr, d, d->facelist, &plane_);
  EXPECT_EQ(plane_.nmembers, 0);
  EXPECT_EQ(plane_.planeoutline, nullptr);
  EXPECT_TRUE(msgok());
}

namespace {

// Looking along +y from the origin, 100 pixels square, 2 units a pixel:
// scene (x, y, z) shows at pixel (50 + x / 2, 50 - z / 2).
z3dcamera alongy() {
  z3dcamera c{};
  c.words[0] = 100;
  c.words[1] = 100;
  c.distance = 100.0f;
  c.viewangle = 1.5707964f;
  c.view = kIdentity3d;
  return c;
}

// A box from the origin to (sx, sy, sz), two triangles a side, each side's
// first edge along x or z, wound outwards.
z3dmesh boxmesh(float sx, float sy, float sz) {
  z3dmesh m;
  const float v[8][3] = {{0, 0, 0}, {sx, 0, 0}, {sx, 0, sz}, {0, 0, sz}, {0, sy, 0}, {sx, sy, 0}, {sx, sy, sz}, {0, sy, sz}};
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

TEST_F(DragPlaneTest, PlaneOfASolidsPolygonSpansItsCoplanarPolygons) {
  z3dmodel solid;
  solid.meshes.push_back(boxmesh(40, 20, 20));
  state()->scene.models.push_back(solid);
  zfolddesign* d = design({});
  d->model = 1;
  // Placed 50 along y: its front side faces the eye in the plane y = 50.
  d->transform = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 50, 0}};
  z3dcamera c = alongy();
  int part = -1, polygon = -1;
  float depth = 0.0f;
  // Scene (20, 50, 10) is the pixel (60, 45).
  ASSERT_EQ(picksolidpolygon(doc_, &c, 60, 45, &part, &polygon, &depth), d);
  EXPECT_EQ(part, 0);
  EXPECT_LT(polygon, 2);  // the front side's triangles come first
  EXPECT_EQ(picksolidpolygon(doc_, &c, 5, 5, &part, &polygon, nullptr), nullptr);

  zmatrix3d frame{};
  float picked[3], n[3], x[3], y[3], ext[4];
  ASSERT_EQ(solidplane(doc_, &c, 60, 45, d, part, polygon, &frame, picked, n, x, y, ext), 1);
  EXPECT_NEAR(picked[0], 20.0f, 1e-3f);
  EXPECT_NEAR(picked[1], 50.0f, 1e-3f);
  EXPECT_NEAR(picked[2], 10.0f, 1e-3f);
  EXPECT_NEAR(n[1], -1.0f, 1e-5f);
  // The axes run along the side's edges: x along the world's x.
  EXPECT_NEAR(std::fabs(x[0]), 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(y[2]), 1.0f, 1e-5f);
  const float want[4] = {-20, 20, -10, 10};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(ext[k], want[k], 1e-3f) << k;
  EXPECT_NEAR(frame.m[9], 20.0f, 1e-3f);
  EXPECT_NEAR(frame.m[7], n[1], 1e-6f);
  // No such polygon, or a design carrying no solid.
  EXPECT_EQ(solidplane(doc_, &c, 60, 45, d, 0, 12, &frame, picked, n, x, y, ext), 0);
  EXPECT_EQ(solidplane(doc_, &c, 60, 45, d, 1, 0, &frame, picked, n, x, y, ext), 0);
  d->model = 0;
  EXPECT_EQ(solidplane(doc_, &c, 60, 45, d, 0, 0, &frame, picked, n, x, y, ext), 0);
  EXPECT_TRUE(msgok());
}

TEST(DragPlanes, CoplanarPolygonsByModeAndTolerance) {
  z3dmodel solid;
  solid.meshes.push_back(boxmesh(40, 20, 20));
  // A triangle 0.02 in front of the box's front side, facing the same way.
  z3dmesh near;
  near.vertices = {0, -0.02f, 0, 10, -0.02f, 0, 10, -0.02f, 10};
  near.indices = {0, 1, 2};
  near.offsets = {0, 3};
  solid.meshes.push_back(near);
  const float q[3] = {5, 0, 5};
  float n[3] = {0, -1, 0}, x[3] = {1, 0, 0}, y[3] = {0, 0, 1}, ext[4];
  // Within 0.03 it counts, within 0.015 it does not.
  EXPECT_EQ(coplanartriangles(&solid, q, 1, n, x, y, nullptr), 3);
  EXPECT_NEAR(n[1], -1.0f, 1e-5f);
  EXPECT_EQ(coplanartriangles(&solid, q, 3, n, x, y, ext), 2);
  const float want[4] = {-5, 35, -5, 15};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(ext[k], want[k], 1e-4f) << k;
  // A turned normal finds the side it faces; one matching nothing, none.
  float side[3] = {1, 0, 0};
  const float onside[3] = {40, 10, 10};
  EXPECT_EQ(coplanartriangles(&solid, onside, 2, side, x, y, nullptr), 2);
  float slanted[3] = {0.6f, -0.8f, 0};
  EXPECT_EQ(coplanartriangles(&solid, q, 1, slanted, x, y, nullptr), 0);
  EXPECT_EQ(coplanartriangles(nullptr, q, 1, n, x, y, nullptr), 0);
}

TEST_F(DragPlaneTest, DesignAndGroupBoxesAndPickingThem) {
  zfolddesign* d = design({square(0, 0, 100)});
  // Standing in the plane y = 50.
  d->facelist->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 50, 0}};
  zfolddesign* e = design({square(0, 0, 10)});
  e->facelist->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 200, 50, 0}};
  zmatrix3d frame{};
  float box[6];
  EXPECT_FALSE(designbox(doc_, d, 0, &frame, box));
  EXPECT_FLOAT_EQ(frame.m[0], 1.0f);
  EXPECT_NEAR(box[3], 100.0f, 1e-3f);
  EXPECT_NEAR(box[1], 50.0f, 1e-3f);
  EXPECT_NEAR(box[5], 100.0f, 1e-3f);
  const zdesignrange group{1, 2, 0, nullptr};
  ASSERT_TRUE(groupbox(doc_, &group, &frame, box));
  EXPECT_NEAR(box[3], 210.0f, 1e-3f);
  const zdesignrange none{5, 6, 0, nullptr};
  EXPECT_FALSE(groupbox(doc_, &none, &frame, box));
  // Turned boxes: in the design's own frame the box lies flat in it.
  state()->rotatebbox = 1;
  ASSERT_TRUE(designbox(doc_, d, 0, &frame, box));
  EXPECT_NEAR(box[4] - box[1], 100.0f, 1e-3f);
  EXPECT_NEAR(box[5] - box[2], 0.0f, 1e-3f);
  state()->rotatebbox = 0;
  z3dcamera c = alongy();
  // Over the face, beside it, and off the group's box.
  EXPECT_EQ(pickdesignbox(doc_, &c, 75, 25, d, nullptr, nullptr), 0.0f);
  EXPECT_NEAR(pickdesignbox(doc_, &c, 75, 60, d, nullptr, box), 10.0f, 1e-3f);
  EXPECT_EQ(pickgroupbox(doc_, &c, 130, 25, &group, nullptr, nullptr), 0.0f);
  EXPECT_EQ(pickgroupbox(doc_, &c, 75, 25, &none, nullptr, nullptr), 1e10f);
  EXPECT_TRUE(msgok());
}

TEST_F(DragPlaneTest, GroupExtentRunsFromItsFirstDesignToItsLast) {
  zfolddesign* a = design({square(0, 0, 10)});
  zfolddesign* b = design({square(0, 0, 10)});
  zfolddesign* c = design({square(0, 0, 10)});
  a->facelist->facetransform = at(0, -100);
  b->facelist->facetransform = at(5, 20);
  c->facelist->facetransform = at(8, 40);
  c->invisible = 1;  // hidden designs still count
  struct Case {
    zdesignrange group;
    float minx, maxx;
  };
  const Case cases[] = {
      {{2, 3, 0, nullptr}, 20, 50},   // the first design left out
      {{1, 1, 0, nullptr}, -100, -90},
      {{2, 9, 0, nullptr}, 20, 50},   // a last number past the list runs to the end
  };
  for (const Case& k : cases) {
    float box[6] = {};
    ASSERT_TRUE(groupextent3d(doc_, &k.group, box)) << k.group.first;
    EXPECT_NEAR(box[0], k.minx, 1e-3f) << k.group.first;
    EXPECT_NEAR(box[3], k.maxx, 1e-3f) << k.group.first;
  }
  float box[6] = {7, 7, 7, 7, 7, 7};
  const zdesignrange past{4, 6, 0, nullptr};
  EXPECT_FALSE(groupextent3d(doc_, &past, box));
  for (float v : box) EXPECT_EQ(v, 7.0f);
  EXPECT_TRUE(msgok());
}

namespace {

float chainwidth(const zitem* chain) {
  float lo = 1e9f, hi = -1e9f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    lo = std::fmin(lo, std::fmin(asline(i)->geom.startx, asline(i)->geom.endx));
    hi = std::fmax(hi, std::fmax(asline(i)->geom.startx, asline(i)->geom.endx));
  }
  return hi - lo;
}

}  // namespace

TEST_F(DragPlaneTest, PlaneLoopsKeepTheGutterAndTheNarrowSlots) {
  struct zcase {
    const char* name;
    float slot;         // width of the slot cut into the top edge, 0 none
    float gutter;
    bool clockwise;
    float width;        // of the drawn-in outline
    int middles;
    float middlelength;
  };
  // A 40 x 20 outline; the slot runs 10 down from the top at x = 20.
  const zcase cases[] = {
      {"plain", 0.0f, 0.0f, false, 39.6f, 0, 0.0f},
      {"gutter", 0.0f, 2.0f, false, 35.6f, 0, 0.0f},
      {"clockwise outline", 0.0f, 2.0f, true, 35.6f, 0, 0.0f},
      {"narrow slot", 0.3f, 0.0f, false, 39.6f, 1, 10.0f},
      {"wide slot", 2.0f, 0.0f, false, 39.6f, 0, 0.0f},
  };
  for (const zcase& c : cases) {
    SCOPED_TRACE(c.name);
    state()->planedragdata = new zplanedrag{};
    state()->planedragdata->gutter = c.gutter;
    zitem* chain = nullptr;
    if (c.slot > 0.0f) {
      const float a = 20.0f - c.slot / 2, b = 20.0f + c.slot / 2;
      chain = foldtest::outline({{0, 0}, {40, 0}, {40, 20}, {b, 20}, {b, 10}, {a, 10}, {a, 20}, {0, 20}});
    } else if (c.clockwise) {
      chain = foldtest::outline({{0, 0}, {0, 20}, {40, 20}, {40, 0}});
    } else {
      chain = foldtest::outline({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
    }
    dragplaneloops(doc_, chain);
    const zplanedrag* p = state()->planedragdata;
    EXPECT_EQ(p->loops[0], nullptr);
    ASSERT_NE(p->loops[1], nullptr);
    EXPECT_NEAR(chainwidth(p->loops[1]->items), c.width, 0.01f);
    EXPECT_EQ(countloops(p->loops[1]), 1 + c.middles);
    if (c.middles == 1) {
      const zgeomline& g = asline(p->loops[1]->next->items)->geom;
      EXPECT_NEAR(g.startx, 20.0f, 0.01f);
      EXPECT_NEAR(g.endx, 20.0f, 0.01f);
      EXPECT_NEAR(g.length, c.middlelength, 0.01f);
    }
    idelitemlist_impl(&chain);
    iClearDragPlaneData_impl(doc_);
  }
  // Without a plane drag record nothing is made.
  zitem* chain = square(0, 0, 10);
  dragplaneloops(doc_, chain);
  idelitemlist_impl(&chain);
  EXPECT_TRUE(msgok());
}
