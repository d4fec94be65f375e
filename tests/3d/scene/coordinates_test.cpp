// Scene, view and window coordinates of a 3D view, the frames of a 3D drag
// and the camera matrix the drawing passes start from.
#include "3d/scene/coordinates.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "3d/render/camera.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/render/vertexbuffers.h"
#include "3d/scene/drawmodes.h"
#include "3d/scene/projection.h"
#include "core/geom/transform.h"
#include "korvid/screendraw.h"
#include "tests/facility.h"

namespace {

// Target, roll and both angles are all nonzero, so a term dropped from a transform shows up in the
// results. setviewmatrix() comes last because the matrix has to reflect the fields set above it.
// Each caller gets its own copy to change.
z3dcamera camera() {
  z3dcamera c{};
  resetcamera3d(&c);
  c.words[0] = 800;
  c.words[1] = 600;
  c.distance = 500;
  c.azimuth = 0.5f;
  c.elevation = 0.4f;
  c.roll = 0.1f;
  c.viewangle = 0.6f;
  c.target[0] = 10;
  c.target[1] = 20;
  c.target[2] = 5;
  c.perspective = 1;
  setviewmatrix(&c);
  return c;
}

// The tests' own reference for the view transform. The matrix holds the images of the x, y and z
// axes in m[0..2], m[3..5] and m[6..8] and the shift in m[9..11], so (1, 0, 0) comes out as
// m[0..2] plus m[9..11].
void view(const z3dcamera& c, const float p[3], float out[3]) {
  const float* m = c.view.m;
  for (int k = 0; k < 3; ++k) out[k] = p[0] * m[k] + p[1] * m[3 + k] + p[2] * m[6 + k] + m[9 + k];
}

TEST(Coordinates3D, PlanePointsPixelsAndDepths) {
  const z3dcamera c = camera();
  float v[3], w[3];
  planepointtoview(&c, 3, 4, 7, false, v);
  const float p[3] = {3, 4, 7};
  view(c, p, w);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], w[k], 1e-3f);
  // With the flag set, the point is taken relative to the camera's target in x and y only: (3 +
  // 10, 4 + 20), while z stays 7 although the target's z is 5.
  planepointtoview(&c, 3, 4, 7, true, v);
  const float q[3] = {13, 24, 7};
  view(c, q, w);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], w[k], 1e-3f);

  float px, py;
  // A pixel is 0.29 window units and y is flipped: 29 / 0.29 = 100 across, and 58 / 0.29 = 200 up
  // from the bottom is row 600 - 200 = 400.
  windowpixelofworld(29, 58, 600, &px, &py);
  EXPECT_FLOAT_EQ(px, 100);
  EXPECT_FLOAT_EQ(py, 400);

  z3dcamera cc = c;
  const float a[3] = {0, 0, 0}, b[3] = {100, 0, 0};
  float sx, sy;
  const float da = project3dpoint(&cc, cc.view, a, &sx, &sy), db = project3dpoint(&cc, cc.view, b, &sx, &sy);
  // The expected depth is the mean of the two end depths. The pixel outputs are overwritten by the
  // second call and not used.
  EXPECT_NEAR(foldlinedepth(&cc, a, b), 0.5f * (da + db), 1e-3f);
}

TEST(Coordinates3D, WindowPointsGoBackThroughThePlotTransform) {
  z3dcamera c = camera();
  const float p[3] = {40, -10, 25};
  float px, py;
  project3dpoint(&c, c.view, p, &px, &py);
  zwnddata_tag wnd{};
  wnd.height = 600;
  // A plot transform of scale 2 moved by (5, 7): the point comes back
  // halved after the move.
  wnd.transform = ztransform_tag{5, 7, 2, 0, 0, 2};
  float out[2];
  ASSERT_TRUE(windowpointof3d(&c, p, &wnd, nullptr, out));
  // Pixels become window units first, then the transform is undone. Pixel (100, 400) would be (29,
  // 58) in window units, then (29 - 5) / 2 = 12 and (58 - 7) / 2 = 25.5.
  EXPECT_NEAR(out[0], (px * 0.29f - 5) / 2, 1e-3f);
  EXPECT_NEAR(out[1], ((600 - py) * 0.29f - 7) / 2, 1e-3f);
  // A collapsed transform has no way back.
  wnd.transform = ztransform_tag{0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(windowpointof3d(&c, p, &wnd, nullptr, out));
}

TEST(Coordinates3D, RollTurnsAboutTheWindowCentre) {
  const ztransform_tag t = rollwindowtransform(0.7f, 0.2f, 800, 600);
  zcoord_tag centre{};
  // 800 x 600 pixels at 0.29 are 232 x 174 units, whose centre is (116, 87).
  transpoint(116, 87, &t, &centre);  // the centre in window units stays
  EXPECT_NEAR(centre.x, 116, 1e-3f);
  EXPECT_NEAR(centre.y, 87, 1e-3f);
  // The turn is the first angle less the second: 0.7 - 0.2 = 0.5.
  EXPECT_NEAR(std::atan2(t.m21, t.m11), 0.5f, 1e-5f);
}

TEST(Coordinates3D, DirectionFramesAreRightHandedAlongTheLeaningAxis) {
  // The axis is the index of the component largest in size, whatever its sign: in (0.6, 0.3,
  // -0.74) that is z, index 2.
  struct Case {
    float d[3];
    int axis;
  } cases[] = {{{1, 0, 0}, 0}, {{0, -2, 0}, 1}, {{0, 0, 1}, 2}, {{0.6f, 0.3f, -0.74f}, 2}, {{0.5f, 0.8f, 0.1f}, 1}};
  const float at[3] = {1, 2, 3};
  for (const Case& t : cases) {
    zmatrix3d f{};
    ASSERT_TRUE(directionframe(at, t.d, &f));
    const float* m = f.m;
    const float l = std::sqrt(t.d[0] * t.d[0] + t.d[1] * t.d[1] + t.d[2] * t.d[2]);
    // The chosen row keeps the direction's sign: (0, -2, 0) has length 2 and gives (0, -1, 0).
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[3 * t.axis + k], t.d[k] / l, 1e-5f) << t.axis;
    // Orthonormal and right-handed: x cross y is z.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        float dot = 0;
        for (int k = 0; k < 3; ++k) dot += m[3 * a + k] * m[3 * b + k];
        EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f);
      }
    // For orthonormal rows x cross y is either z or -z, so one component tells them apart wherever
    // it is not zero.
    EXPECT_NEAR(m[0] * m[4] - m[1] * m[3], m[8], 1e-5f);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(m[9 + k], at[k]);
  }
  zmatrix3d f{};
  // A zero vector has no direction. A NaN makes every less-than test false, so a check for a too
  // small length does not catch it by itself.
  const float none[3] = {0, 0, 0}, bad[3] = {NAN, 0, 1};
  EXPECT_FALSE(directionframe(at, none, &f));
  EXPECT_FALSE(directionframe(at, bad, &f));
}

TEST(Coordinates3D, TheCameraMatrixSeesTheStoredFrameAsTheViewSeesTheScene) {
  const z3dcamera c = camera();
  float g[16];
  cameraglmatrix(&c, g);
  const float p[3] = {12, -7, 30}, n[3] = {0, 0, 1};
  // Here (12, -7, 30) is stored as (12, 30, 7).
  const zvertex s = scenevertex(p, n);  // (x, z, -y)
  float viewed[3];
  view(c, p, viewed);
  float out[3];
  // OpenGL matrices are column-major, so the shift sits in g[12..14].
  for (int r = 0; r < 3; ++r) out[r] = g[r] * s.x + g[4 + r] * s.y + g[8 + r] * s.z + g[12 + r];
  EXPECT_NEAR(out[0], viewed[0], 1e-3f);
  EXPECT_NEAR(out[1], viewed[2], 1e-3f);
  // The viewed point is swapped the same way as the stored one: the view's y is depth, and OpenGL
  // looks along -z.
  EXPECT_NEAR(out[2], -viewed[1], 1e-3f);
  EXPECT_FLOAT_EQ(g[15], 1.0f);
  EXPECT_FLOAT_EQ(g[3], 0.0f);
}

TEST(Coordinates3D, TheAxesPassStartsFromTheIdentityOrTheCamera) {
  QB_NEED(createglcontext() && makeglcurrent(), "an EGL display (Mesa)");
  const z3dcamera c = camera();
  // Without the renderer's context current nothing is touched.
  glEnable(GL_DEPTH_TEST);
  // The depth test enabled above is kept in the context while it is released, so it can be checked
  // once the context is current again.
  releasecurrentcontext();
  setaxesdrawmode(nullptr, false);
  ASSERT_TRUE(makeglcurrent());
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  glMatrixMode(GL_MODELVIEW);
  // If the pass did not load the identity, this shift would remain in m[12..14].
  glTranslatef(3, 4, 5);
  glEnable(GL_TEXTURE_2D);
  setaxesdrawmode(nullptr, false);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // The multiples of 5 are the diagonal: 0, 5, 10 and 15.
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(m[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
  // With the view's camera the world is the identity under it: the
  // model-view is the camera's alone, whatever a pass left before.
  glTranslatef(3, 4, 5);
  setaxesdrawmode(&c, true);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  float g[16];
  cameraglmatrix(&c, g);
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(m[k], g[k], 1e-4f) << k;
  // Dirtied again, so that identitythencamera() has to replace the matrix by itself rather than
  // multiply onto it.
  glTranslatef(3, 4, 5);
  identitythencamera(&c);
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(m[k], g[k], 1e-4f) << k;
  // These switches belong to the context and would carry over to whatever draws in it next.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace
