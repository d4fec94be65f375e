// Construction lines on hand-built faces: their scene ends lifted towards
// the eye, the direction of new lines, and snapping to mesh points.
#include "core/fold/conlinegeometry.h"

#include <cmath>
#include <cstdlib>

#include "core/fold/camera3d.h"
#include "core/fold/conlines3d.h"
#include "core/fold/displaydata.h"
#include "foldfixture.h"

using foldtest::square;

namespace {

// A face turned by angle about the x axis (about y with abouty).
zmatrix3d turned(float angle, bool abouty) {
  // Entries 0 to 8 hold the images of the x, y and z axes, three at a time. About x, the y axis
  // goes to (0, c, s) and the z axis to (0, -s, c); about y, the x axis goes to (c, 0, -s).
  zmatrix3d m = kIdentity3d;
  const float c = std::cos(angle), s = std::sin(angle);
  if (abouty) {
    m.m[0] = c, m.m[2] = -s, m.m[6] = s, m.m[8] = c;
  } else {
    m.m[4] = c, m.m[5] = s, m.m[7] = -s, m.m[8] = c;
  }
  return m;
}

z3dcamera cameraat(float z) {
  // All fields but the eye's height are zero, so the eye sits on the z axis, above the level face
  // for a positive z and below it for a negative one.
  z3dcamera c{};
  c.eye[2] = z;
  return c;
}

// The list holds x, y pairs: six floats give three points. A thick mesh then claims six vertices,
// but no second layer of points is stored; the doubled count alone marks the face as having
// thickness.
void givemesh(zfoldface* f, std::initializer_list<float> xy, bool thick) {
  zfacemesh* m = newfacemesh();
  const int n = static_cast<int>(xy.size() / 2);
  m->points = static_cast<float*>(std::malloc(xy.size() * sizeof(float)));
  int k = 0;
  for (float v : xy) m->points[k++] = v;
  m->npoints = static_cast<uint16_t>(n);
  m->nvertices = static_cast<uint16_t>(thick ? 2 * n : n);
  f->mesh = m;
}

}  // namespace

class ConlineGeometry : public FoldDocTest {
 protected:
  void TearDown() override {
    // The meshes go before the base class tears down, while the faces can still be reached through
    // design_. Clearing the pointer keeps a freed mesh from being found again. A test that never
    // called face() has a null design_ and skips the loop.
    for (zfoldface* f = design_ != nullptr ? design_->facelist : nullptr; f != nullptr; f = f->next) {
      if (f->mesh != nullptr) freefacemesh(f->mesh);
      f->mesh = nullptr;
    }
    FoldDocTest::TearDown();
  }
  zfoldface* face() {
    // A second call would replace design_, and TearDown would then miss meshes on the earlier
    // design; call this once per test.
    design_ = design({square(0, 0, 10)});
    // A caliper of 2 puts the surfaces of a thick face 1.0 from its middle, which is the lift the
    // thick cases expect.
    design_->reals3[1] = 2.0f;
    return design_->facelist;
  }
  z3dconlinerec line(zfoldface* f, int kind) {
    z3dconlinerec l;
    // Takes design_ as it stands, so face() must have been called first.
    l.design = design_;
    l.face = f;
    l.flatstart[0] = 1, l.flatstart[1] = 2;
    l.flatend[0] = 8, l.flatend[1] = 5;
    l.linekind = static_cast<int16_t>(kind);
    return l;
  }
  zfolddesign* design_ = nullptr;
};

TEST_F(ConlineGeometry, EndsLiftTowardsTheEyeOnEitherSide) {
  zfoldface* f = face();
  struct Case {
    const char* what;
    float eyez;
    bool thick;
    int kind;
    float lift;      // expected return
    float startz, endz;
  };
  // The lift is signed along the normal (0, 0, -1). With the eye above a thick face it is -1, and
  // -1 times -1 puts the ends at z = +1. Kind 99 returns the same lift but leaves its ends at z =
  // 0.
  const Case cases[] = {
      {"thin, eye above", 100, false, 0, -0.0001f, 0.0001f, 0.0001f},
      {"thin, eye below", -100, false, 0, 0.0001f, -0.0001f, -0.0001f},
      {"thick, eye above", 100, true, 0, -1.0f, 1.0f, 1.0f},
      {"thick, eye below", -100, true, 0, 1.0f, -1.0f, -1.0f},
      {"kind 99 stays on the face", 100, true, 99, -1.0f, 0.0f, 0.0f},
  };
  for (const Case& k : cases) {
    // The mesh of the case before is dropped first, because a thin case relies on the face having
    // no mesh at all.
    if (f->mesh != nullptr) freefacemesh(f->mesh);
    f->mesh = nullptr;
    if (k.thick) givemesh(f, {0, 0, 10, 0, 10, 10}, true);
    z3dcamera cam = cameraat(k.eyez);
    const z3dconlinerec l = line(f, k.kind);
    float s[3], e[3], n[3];
    const float c = conlineends(&cam, &l, s, e, n);
    // The face's normal runs down: the eye above is behind it.
    EXPECT_FLOAT_EQ(c, k.lift) << k.what;
    EXPECT_NEAR(s[2], k.startz, 1e-6f) << k.what;
    EXPECT_NEAR(e[2], k.endz, 1e-6f) << k.what;
    EXPECT_FLOAT_EQ(s[0], 1) << k.what;
    EXPECT_FLOAT_EQ(e[1], 5) << k.what;
    EXPECT_FLOAT_EQ(n[2], -1) << k.what;
  }
  EXPECT_TRUE(msgok());
}

TEST_F(ConlineGeometry, FurtherLiftFollowsTheViewerSide) {
  zfoldface* f = face();
  for (float eyez : {100.0f, -100.0f}) {
    for (bool thick : {false, true}) {
      if (f->mesh != nullptr) freefacemesh(f->mesh);
      f->mesh = nullptr;
      if (thick) givemesh(f, {0, 0, 10, 0, 10, 10}, true);
      z3dcamera cam = cameraat(eyez);
      const z3dconlinerec l = line(f, 0);
      float s[3], e[3], n[3];
      conlineendslifted(&cam, &l, 0.5f, s, e, n);
      // The extra 0.5 adds to the base lift on the viewer's side: a thick face seen from above
      // gives 1.5, a thin one seen from below gives -0.5001.
      const float towards = eyez > 0 ? 1.0f : -1.0f;
      const float base = thick ? 1.0f : 0.0001f;
      EXPECT_NEAR(s[2], towards * (base + 0.5f), 1e-5f) << eyez << thick;
      EXPECT_NEAR(e[2], towards * (base + 0.5f), 1e-5f) << eyez << thick;
    }
  }
}

TEST_F(ConlineGeometry, NewLineDirections) {
  zfoldface* f = face();
  const float up[3] = {0, 0, 1};
  struct Case {
    const char* what;
    float angle;
    bool abouty;
    const float* plane;
    float x, y;      // expected up to sign
  };
  // An angle of 0.17 radians is about 9.7 degrees, just inside the limit of 10, so the face counts
  // as level and gives x; the same turn at 45 degrees gives y. The plane is passed as its normal,
  // and up stands for a level plane.
  const Case cases[] = {
      {"level face", 0.0f, false, nullptr, 1, 0},
      {"within 10 degrees of level", 0.17f, true, nullptr, 1, 0},
      {"tilted about x: level line along x", 0.7854f, false, nullptr, 1, 0},
      {"tilted about y: level line along y", 0.7854f, true, nullptr, 0, 1},
      {"across a level plane runs up the slope", 0.7854f, false, up, 0, 1},
      {"face in the plane: level line", 0.0f, false, up, 1, 0},
  };
  for (const Case& k : cases) {
    f->facetransform = turned(k.angle, k.abouty);
    // Starting from zero makes a call that writes nothing fail, as every case expects one
    // component of 1.
    float d[2] = {0, 0};
    conlinedirection(k.plane, design_, f, d);
    // A line has no preferred sense, so (1, 0) and (-1, 0) are equally right and the sign is
    // dropped.
    EXPECT_NEAR(std::fabs(d[0]), k.x, 1e-4f) << k.what;
    EXPECT_NEAR(std::fabs(d[1]), k.y, 1e-4f) << k.what;
  }
  EXPECT_TRUE(msgok());
}

TEST_F(ConlineGeometry, SnapsOnlyWithinTolerance) {
  zfoldface* f = face();
  givemesh(f, {0, 0, 10, 0, 10, 0, 10, 10}, false);  // the second of two equal points never wins
  f->facetransform.m[11] = 3.0f;  // lifted: the scene points are at z = 3
  struct Case {
    float x, y;
    int flat;
  };
  // The tolerance is 0.02: 0.019 away snaps and 0.021 does not, along x or y. The last case lies
  // 0.01 below (10, 10), the point with index 3.
  const Case cases[] = {{0.019f, 0, 0}, {0.021f, 0, -1}, {0, 0.021f, -1}, {10.005f, 0, 1}, {10, 9.99f, 3}};
  for (const Case& k : cases) {
    const float p[2] = {k.x, k.y};
    EXPECT_EQ(nearestflatpoint(f, p), k.flat) << k.x << "," << k.y;
    // The flat search ignores the face's transform, while the scene search needs the lifted height
    // of 3 to find the same index.
    const float q[3] = {k.x, k.y, 3.0f};
    EXPECT_EQ(nearestmeshpoint(f, q), k.flat) << k.x << "," << k.y;
  }
  // Directly above point 0 but 0.021 too high: height counts towards the distance in the scene
  // search.
  const float off[3] = {0, 0, 3.021f};
  EXPECT_EQ(nearestmeshpoint(f, off), -1);
  // A face without a mesh has no points to offer and must give -1.
  zfoldface bare;
  const float p[2] = {0, 0};
  EXPECT_EQ(nearestflatpoint(&bare, p), -1);
}
