/*
 * Works out where screen-sized widgets go in the world and draws the orientation axes with
 * immediate-mode OpenGL. Placement and drawing both go through axescamera, so the arrows, the
 * letters and the returned origin agree on one possibly narrowed camera. For a wide scene, the
 * drawing also swaps the projection matrix for a matching one and pops it at the end. Vertices
 * turn from the world's z up to GL's y up as they are emitted. The handle state, ruler and
 * dimension layouts are plain calculations that touch no GL state.
 */
#include "3d/render/axes3d.h"

#include <GL/gl.h>

#include <cmath>

#include "3d/render/axisletters.h"
#include "3d/render/camera.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/overlays.h"
#include "core/fold/camera3d.h"

namespace {

constexpr float kWideAngle = 0.927f;
constexpr float kWideDistance = 2556.0f;
constexpr float kWideNear = 100.0f;
constexpr float kWideFar = 4090.0f;

float angleof(const z3dcamera* c) { return c->viewangleinuse > 0.0f ? c->viewangleinuse : c->viewangle; }

// Works on a copy, so the scene's camera is untouched. Both angles are set because angleof prefers
// viewangleinuse when it is positive. The eye is placed for the new distance before the view
// matrix is rebuilt.
z3dcamera axescamera(const z3dcamera* camera) {
  z3dcamera c = *camera;
  if (c.perspective && angleof(&c) > kWideAngle) {
    c.viewangle = c.viewangleinuse = kWideAngle;
    c.distance = kWideDistance;
    placeeye(&c);
    setviewmatrix(&c);
  }
  return c;
}

bool project(const z3dcamera* c, const float p[3], float* x, float* y) {
  float v[3];
  worldtoview3d(c, p, v);
  // viewtopixel3d takes a camera it may write to, so it gets a copy.
  z3dcamera k = *c;
  viewtopixel3d(&k, v, x, y);
  return std::isfinite(*x) && std::isfinite(*y);
}

// The part of the segment inside the window as parameters t0 <= t1; false
// when none.
bool clipsegment(float x0, float y0, float x1, float y1, float w, float h, float* t0, float* t1) {
  *t0 = 0.0f, *t1 = 1.0f;
  const float dx = x1 - x0, dy = y1 - y0;
  // Each edge gives a condition p * t <= q. With x from -50 to 150 in a window 100 wide, the left
  // edge gives -50 / -200 = 0.25 and the right 150 / 200 = 0.75, so t runs from 0.25 to 0.75.
  const float p[4] = {-dx, dx, -dy, dy}, q[4] = {x0, w - x0, y0, h - y0};
  for (int i = 0; i < 4; ++i) {
    // The segment is parallel to this edge: it is wholly outside when q is negative, otherwise the
    // edge sets no limit and the division by zero is avoided.
    if (p[i] == 0.0f) {
      if (q[i] < 0.0f) return false;
      continue;
    }
    const float r = q[i] / p[i];
    if (p[i] < 0.0f) {
      *t0 = std::fmax(*t0, r);
    } else {
      *t1 = std::fmin(*t1, r);
    }
  }
  return *t0 <= *t1;
}

void box(const float o[3], const float d[3], const float p[3], const float q[3], float a0, float a1, float b0,
         float b1, float c0, float c1) {
  float v[8][3];
  // The bits of k choose the corner: 1 for the far a, 2 for the far b, 4 for the far c. The quads
  // below rely on this numbering.
  for (int k = 0; k < 8; ++k) {
    const float a = k & 1 ? a1 : a0, b = k & 2 ? b1 : b0, c = k & 4 ? c1 : c0;
    for (int i = 0; i < 3; ++i) v[k][i] = o[i] + d[i] * a + p[i] * b + q[i] * c;
  }
  static const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : quads)
    for (int t : {0, 1, 2, 0, 2, 3}) glVertex3f(v[f[t]][0], v[f[t]][2], -v[f[t]][1]);
}

// The flat head: tip, one barb, the notch at its back, the other barb, as
// a prism 0.09 s thick.
void arrowhead(const float o[3], const float d[3], const float p[3], const float q[3], float s) {
  const float outline[4][2] = {{0.92f, 0.0f}, {0.54f, 0.133f}, {0.567f, 0.0f}, {0.54f, -0.133f}};
  float v[2][4][3];
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 3; ++i)
        v[side][k][i] = o[i] + s * (d[i] * outline[k][0] + p[i] * outline[k][1] + q[i] * (side ? 0.045f : -0.045f));
  auto vertex = [](const float* a) { glVertex3f(a[0], a[2], -a[1]); };
  // The notch makes the outline concave: two triangles about the tip.
  for (int side = 0; side < 2; ++side)
    for (int t : {0, 1, 2, 0, 2, 3}) vertex(v[side][t]);
  // The four side walls join the two outlines edge by edge; the modulo closes the last edge back
  // to the tip.
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    for (const float* a : {v[0][k], v[0][n], v[1][n], v[0][k], v[1][n], v[1][k]}) vertex(a);
  }
}

}  // namespace

bool orientationaxes(const z3dcamera* camera, float* size, float origin[3]) {
  if (camera == nullptr || camera->words[1] <= 0) return false;
  const z3dcamera c = axescamera(camera);
  const float H = static_cast<float>(c.words[1]), W = static_cast<float>(c.words[0]);
  const float depth = c.perspective ? 0.45f * c.distance : c.distance;
  // The world height the window spans at that depth. With h = 1200 and H = 600, 30 pixels make s =
  // 60; the origin then lies 1.31 * 30 = 39.3 pixels from the left and 37.8 from the bottom,
  // whatever the zoom.
  const float h = 2.0f * std::tan(angleof(&c) / 2.0f) * depth;
  const float s = 30.0f * h / H;
  // Written as a negated comparison so that a NaN size is refused too. The limit works out at s of
  // about 0.175.
  if (!(0.9f * 0.38f * s >= 0.06f)) return false;
  const float v[3] = {1.31f * s - 0.5f * W * h / H, depth, 1.26f * s - h / 2.0f};
  viewtoworld3d(&c, v, origin);
  *size = s;
  return std::isfinite(origin[0]) && std::isfinite(origin[1]) && std::isfinite(origin[2]);
}

void axesprojection(const float current[16], float sceneangle, float out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = current[i];
  // The tile's share of the view stays in the offsets; only the angle's
  // scale and the depth range change.
  const float k = std::tan(sceneangle / 2.0f) / std::tan(kWideAngle / 2.0f);
  out[0] *= k;
  out[5] *= k;
  out[10] = -(kWideFar + kWideNear) / (kWideFar - kWideNear);
  out[14] = -2.0f * kWideFar * kWideNear / (kWideFar - kWideNear);
}

void draworientationaxes(const z3dcamera* camera) {
  float s = 0.0f, o[3];
  if (!orientationaxes(camera, &s, o)) return;
  const z3dcamera c = axescamera(camera);
  // The scene's projection of a wide angle would stretch the axes drawn
  // for the narrower one, and its depth range may not reach them.
  const bool wide = camera->perspective && angleof(camera) > kWideAngle && camera->viewangle > 0.0f;
  if (wide) {
    float current[16], p[16];
    glMatrixMode(GL_PROJECTION);
    glGetFloatv(GL_PROJECTION_MATRIX, current);
    axesprojection(current, camera->viewangle, p);
    glPushMatrix();
    glLoadMatrixf(p);
  }
  loadmodelmatrix(&c, nullptr);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  // Without the depth test the axes cover the scene, and among themselves later triangles cover
  // earlier ones.
  glDisable(GL_DEPTH_TEST);
  const uint32_t colours[3] = {0x0000FFu, 0x00C000u, 0xFF0000u};
  glBegin(GL_TRIANGLES);
  for (int axis = 0; axis < 3; ++axis) {
    float d[3] = {0, 0, 0}, p[3] = {0, 0, 0}, q[3];
    d[axis] = 1.0f;
    p[(axis + 1) % 3] = 1.0f;
    // q is the cross product of d and p, so the three are perpendicular unit vectors: for x, p is
    // y and q is z.
    q[0] = d[1] * p[2] - d[2] * p[1], q[1] = d[2] * p[0] - d[0] * p[2], q[2] = d[0] * p[1] - d[1] * p[0];
    const uint32_t k = colours[axis];
    glColor3ub(k & 0xFF, (k >> 8) & 0xFF, (k >> 16) & 0xFF);
    // The shaft ends at 0.594 s, past the head's notch at 0.567 s, so no gap shows between them.
    box(o, d, p, q, -0.045f * s, 0.594f * s, -0.045f * s, 0.045f * s, -0.045f * s, 0.045f * s);
    arrowhead(o, d, p, q, s);
  }
  glEnd();
  // Called after glEnd because it opens its own glBegin, and before the projection is popped so
  // that the letters share the arrows' projection.
  drawaxisletters(&c, o, s);
  if (wide) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}

int axishandlestate(const z3dcamera* camera, const float origin[3], int axis, float reach) {
  if (camera == nullptr || axis < 1 || axis > 3) return 0;
  float a[3], b[3];
  for (int i = 0; i < 3; ++i) a[i] = b[i] = origin[i];
  a[axis - 1] -= reach;
  b[axis - 1] += reach;
  float ox, oy, ax, ay, bx, by;
  if (!project(camera, origin, &ox, &oy) || !project(camera, a, &ax, &ay) || !project(camera, b, &bx, &by)) return 0;
  // One end falls on the origin's pixel: the axis points along the line of sight.
  if (std::fabs(bx - ox) < 0.005f && std::fabs(by - oy) < 0.005f) return 0;
  const float len = std::hypot(bx - ax, by - ay);
  if (len <= 50.0f) return 0;
  if (len > 150.0f) {
    float t0, t1;
    const float w = static_cast<float>(camera->words[0]), h = static_cast<float>(camera->words[1]);
    if (clipsegment(ax, ay, bx, by, w, h, &t0, &t1)) {
      // The origin's place along the handle.
      const float t = ((ox - ax) * (bx - ax) + (oy - ay) * (by - ay)) / (len * len);
      // 0.005 pixels expressed as a fraction of the handle. An origin at the far end of the
      // visible part does not count as inside.
      const float eps = 0.005f / len;
      if (t >= t0 && t < t1 - eps) return 1;
    }
  }
  return 2;
}

zrulerlayout rulerlayout(bool inch) {
  zrulerlayout r;
  r.length = inch ? 304.8f : 300.0f;
  r.major = inch ? 25.4f : 10.0f;
  r.minor = inch ? (r.length > 500.0f ? 3.175f : 1.5875f) : (r.length > 500.0f ? 5.0f : 1.0f);
  // Rounded, since a float quotient may fall just below a whole number. Inches give 304.8 / 1.5875
  // = 192 steps, so 193 ticks, with a major one every 16; millimetres give 301 ticks with a major
  // one every 10.
  const int n = static_cast<int>(std::floor(r.length / r.minor + 0.5f));
  const int permajor = static_cast<int>(std::lround(r.major / r.minor));
  for (int i = 0; i <= n; ++i) {
    const bool major = i == 0 || i % permajor == 0;
    r.ticks.push_back({r.minor * i, major ? 7.0f : 4.5f, major ? 0.6f : 0.4f});
  }
  return r;
}

zdimlayout dimensionlayout(float length, float fraction, float textwidth, float unit, float value, int style) {
  zdimlayout d;
  d.arrowlength = dimsizefactor(style) * unit;
  d.textat = fraction * length;
  // For length 100, fraction 0.5 and text width 20 both parts are 40. At length 22 they shrink to
  // 1, so with unit 10 the arrows go outside on parts of 18.18; with value 10 the text exceeds 22
  // - 4 = 18 and its centre moves to 22 + 18.18 + 10 = 50.18.
  d.part1 = d.textat - textwidth / 2;
  d.part2 = length - d.textat - textwidth / 2;
  if (d.part1 < 1.25f * unit || d.part2 < 1.25f * unit) {
    d.outside = true;
    d.part1 = d.part2 = 2.0f * unit / 1.1f;
    if (textwidth > length - 0.4f * value) d.textat = length + d.part2 + textwidth / 2;
  }
  return d;
}
