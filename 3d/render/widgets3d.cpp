/*
 * Works out and draws the axis handles, the ruler for a move along an axis, and the light markers
 * of a 3D view. Geometry is computed in world coordinates with z up and turned to GL's axes only
 * where vertices are emitted. rulerframe and lightmarkers merely calculate; drawmoveruler and
 * drawlightmarkers turn their results into triangles. Handle lines are queued for later, while the
 * discs, the ruler and the spheres are drawn at once. What is shown comes from the document's
 * foldmodel, and the camera sets its size and the side it faces.
 */
#include "3d/render/widgets3d.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "3d/render/axes3d.h"
#include "3d/render/camera.h"
#include "3d/render/d3dpath.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/lights.h"
#include "3d/render/scenegeometry.h"
#include "3d/render/thicklines.h"
#include "3d/scene/drawmodes.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A zero vector is left as it is instead of being divided by zero. rulerframe relies on this:
// after unit, a squared length above 0.5 means a real direction and anything else means there was
// none.
void unit(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0f)
    for (int k = 0; k < 3; ++k) v[k] /= l;
}
float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
bool finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// World (x, y, z) becomes GL (x, z, -y), a quarter turn about the x axis. Being a rotation and no
// mirror, it keeps triangle winding, and normals go through the same swap.
void glvertexworld(const float p[3]) { glVertex3f(p[0], p[2], -p[1]); }
void glnormalworld(const float n[3]) { glNormal3f(n[0], n[2], -n[1]); }

// The window pixel of a world point through the camera.
bool pixelof(const z3dcamera* camera, const float p[3], float out[2]) {
  float v[3];
  worldtoview3d(camera, p, v);
  // viewtopixel3d takes a camera it may write to, so it gets a copy and the caller's const camera
  // stays as it was.
  z3dcamera c = *camera;
  viewtopixel3d(&c, v, &out[0], &out[1]);
  return std::isfinite(out[0]) && std::isfinite(out[1]);
}

// Material of a colour (ambient 0.3 of it) with alpha, lit, untextured.
void plaincolour(uint32_t colour, float alpha) {
  zfoldmaterial m{};
  setmaterialfromcolour(&m, colour, 30.0f);
  setColor(m, alpha);
}

// Emits two triangles, a-b-c and a-c-d, so the corners must run round the outline in order, and
// the caller must have glBegin(GL_TRIANGLES) open.
void quad(const float a[3], const float b[3], const float c[3], const float d[3], const float n[3]) {
  glnormalworld(n);
  for (const float* p : {a, b, c, a, c, d}) glvertexworld(p);
}

}  // namespace

void axishandlelook(bool active, int state, uint32_t* colour, float* width) {
  if (active) {
    *colour = 0x7F007Fu, *width = 2.0f;
  } else if (state == 2) {
    *colour = 0xBF5F00u, *width = 4.0f;
  } else {
    *colour = 0xBF5F5Fu, *width = 2.0f;
  }
}

void drawaxishandles(zdoc_tag* doc, const z3dcamera* camera) {
  if (doc == nullptr || doc->foldmodel == nullptr || camera == nullptr) return;
  z3dstate* st = doc->foldmodel;
  if (st->handlemode != 1 && st->handlemode != 2) return;
  const float* o = st->axisorigin;
  if (!finite3(o)) return;
  // Lengths follow the camera distance, so a handle covers a similar part of the window at any
  // zoom. It runs this far to both sides of the origin: at distance 100 it is 120 long.
  const float reach = 0.6f * camera->distance;
  for (int axis = 1; axis <= 3; ++axis) {
    const int state = axishandlestate(camera, o, axis, reach);
    uint32_t colour = 0;
    float width = 0;
    axishandlelook(st->activeaxis == axis, state, &colour, &width);
    float d[3] = {0, 0, 0};
    d[axis - 1] = 1.0f;
    if (st->handlemode == 2 && state == 0) {
      // Seen end-on a rotate handle is a disc 12 pixels across the axis,
      // facing the eye.
      const float r = 12.0f * pixelsize3d(camera, o);
      float n[3] = {d[0], d[1], d[2]};
      const float toeye[3] = {camera->eye[0] - o[0], camera->eye[1] - o[1], camera->eye[2] - o[2]};
      // The normal is turned toward the eye before w is derived from it, so the rim runs
      // counter-clockwise as the eye sees it, whichever side of the axis the eye is on.
      if (dot(n, toeye) < 0.0f)
        for (float& v : n) v = -v;
      float u[3] = {0, 0, 0}, w[3];
      // The next axis in turn is square to this one: axis 1 gives y, axis 2 gives z and axis 3
      // wraps round to x. The cross product then completes the disc's plane.
      u[axis % 3] = 1.0f;
      cross(n, u, w);
      setaxesdrawmode(camera, false);
      plaincolour(colour, 1.0f);
      // One fan of the centre and 17 rim points, as a triangle batch.
      float fan[18 * 6];
      auto put = [&](int i, const float p[3]) {
        const float rec[6] = {p[0], p[2], -p[1], n[0], n[2], -n[1]};
        std::copy(rec, rec + 6, fan + 6 * i);
      };
      put(0, o);
      for (int k = 0; k <= 16; ++k) {
        // k % 16 makes the 17th rim point use exactly the angle of the first, so the fan closes
        // without a rounding gap.
        const float a = 2.0f * kPi * static_cast<float>(k % 16) / 16.0f;
        const float p[3] = {o[0] + r * (std::cos(a) * u[0] + std::sin(a) * w[0]),
                            o[1] + r * (std::cos(a) * u[1] + std::sin(a) * w[1]),
                            o[2] + r * (std::cos(a) * u[2] + std::sin(a) * w[2])};
        put(k + 1, p);
      }
      drawtrianglebatch(fan, 18, true);
      glEnable(GL_DEPTH_TEST);
      continue;
    }
    // An axis in state 0 gets no line. In rotate mode the disc above has stood in for it; in move
    // mode it has no handle at all.
    if (state == 0) continue;
    const float a[3] = {o[0] - reach * d[0], o[1] - reach * d[1], o[2] - reach * d[2]};
    const float b[3] = {o[0] + reach * d[0], o[1] + reach * d[1], o[2] + reach * d[2]};
    queuepixelline(camera, a, b, width, colour, 2);
  }
  if (st->handlemode == 1 && st->activeaxis != 0 && st->showruler != 0) drawmoveruler(doc, camera);
}

bool rulerframe(const z3dcamera* camera, const float pos[3], const float dir[3], float length, zrulerframe* out) {
  // Written as !(length > 0) so that a length that is not a number is refused as well. On false,
  // out has not been touched.
  if (camera == nullptr || !finite3(pos) || !finite3(dir) || !(length > 0.0f)) return false;
  float u[3] = {dir[0], dir[1], dir[2]};
  unit(u);
  if (!(dot(u, u) > 0.5f)) return false;
  // It reads left to right on the screen.
  const float ahead[3] = {pos[0] + 10 * u[0], pos[1] + 10 * u[1], pos[2] + 10 * u[2]};
  float ps[2], pa[2];
  // Two points 10 units apart are compared in pixels, and the direction is reversed when the
  // farther one lands more to the left. If either has no pixel, the direction stays as given.
  if (pixelof(camera, pos, ps) && pixelof(camera, ahead, pa) && pa[0] < ps[0])
    for (float& v : u) v = -v;
  // With length 100 and u running toward the eye, the ruler starts at pos - 100u and ends at pos;
  // otherwise it starts at pos and runs away from it.
  float start[3] = {pos[0], pos[1], pos[2]};
  float toeye[3] = {camera->eye[0] - pos[0], camera->eye[1] - pos[1], camera->eye[2] - pos[2]};
  // Running toward the eye it starts a length back, so that it lies past
  // the point rather than over the eye.
  if (dot(u, toeye) > 0.0f)
    for (int k = 0; k < 3; ++k) start[k] -= length * u[k];
  // Its face toward the eye: the eye's direction less its part along u.
  const float along = dot(toeye, u);
  float f[3] = {toeye[0] - along * u[0], toeye[1] - along * u[1], toeye[2] - along * u[2]};
  unit(f);
  if (!(dot(f, f) > 0.5f)) {
    // Seen along its length: face any way square to it.
    const float z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    // The helper axis must not be nearly parallel to u, or the cross product would shrink toward
    // zero. z serves until u is within about 26 degrees of it, then x takes over.
    cross(u, std::fabs(u[2]) < 0.9f ? z : x, f);
    unit(f);
  }
  float up[3];
  cross(f, u, up);
  // Turning up and f together is a half turn about u, which puts the up side upward but may leave
  // the face looking away. For u = (-1,0,0) and f = (0,-1,0), up comes out as (0,0,-1); after the
  // turn up is (0,0,1) and f is (0,1,0), and the last test brings f back to (0,-1,0).
  if (up[2] < 0.0f) {
    for (float& v : up) v = -v;
    for (float& v : f) v = -v;
    // Still facing the eye: turn it over about its up direction.
    if (dot(f, toeye) < 0.0f)
      for (float& v : f) v = -v;
  }
  for (int k = 0; k < 3; ++k) {
    out->start[k] = start[k];
    out->along[k] = u[k];
    out->up[k] = up[k];
    out->facing[k] = f[k];
  }
  return true;
}

void drawmoveruler(zdoc_tag* doc, const z3dcamera* camera) {
  // doc and its foldmodel must not be null here; drawaxishandles has checked both before it calls.
  // The camera is tested by rulerframe.
  const z3dstate* st = doc->foldmodel;
  const bool inch = doc->unitscale > 20.0f;
  const zrulerlayout layout = rulerlayout(inch);
  zrulerframe fr;
  if (!rulerframe(camera, st->axispos, st->axisdir, layout.length, &fr)) return;
  // Maps ruler coordinates to the world: s runs along the ruler from its start and t up its face,
  // both in world units.
  auto at = [&](float s, float t, float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = fr.start[k] + s * fr.along[k] + t * fr.up[k];
  };
  setaxesdrawmode(camera, true);
  // rulerframe may reverse the face alone, which swaps the winding of the quads. With culling on,
  // the ruler would vanish in those views.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  float a[3], b[3], c[3], d[3];
  plaincolour(0x7FFFFFu, 0.5f);
  glBegin(GL_TRIANGLES);
  at(0, 0, a), at(layout.length, 0, b), at(layout.length, 14, c), at(0, 14, d);
  quad(a, b, c, d, fr.facing);
  glEnd();
  // The ticks stand from the body's upper edge, a hair in front of it.
  plaincolour(0u, 0.5f);
  // Body and ticks lie in one plane, so without this small step toward the eye they would compete
  // in the depth test.
  const float lift = 0.01f;
  glBegin(GL_TRIANGLES);
  for (const zrulertick& t : layout.ticks) {
    // A tick is centred on its position and hangs from the edge at 14: one at 10 with width 0.2
    // and length 6 covers 9.9 to 10.1 along and 8 to 14 up.
    at(t.at - t.width / 2, 14 - t.length, a), at(t.at + t.width / 2, 14 - t.length, b);
    at(t.at + t.width / 2, 14, c), at(t.at - t.width / 2, 14, d);
    for (float* p : {a, b, c, d})
      for (int k = 0; k < 3; ++k) p[k] += lift * fr.facing[k];
    quad(a, b, c, d, fr.facing);
  }
  glEnd();
}

void spheretriangles(const float centre[3], float radius, std::vector<float>* positions, std::vector<float>* normals) {
  constexpr int kRings = 18, kSegments = 24;
  auto point = [&](int ring, int seg, float p[3], float n[3]) {
    const float th = kPi * static_cast<float>(ring) / kRings;
    // The segment after the last wraps to angle 0 exactly, so the seam's corners coincide.
    const float ph = 2.0f * kPi * static_cast<float>(seg % kSegments) / kSegments;
    n[0] = std::sin(th) * std::cos(ph);
    n[1] = std::sin(th) * std::sin(ph);
    n[2] = std::cos(th);
    for (int k = 0; k < 3; ++k) p[k] = centre[k] + radius * n[k];
  };
  auto put = [&](int ring, int seg) {
    float p[3], n[3];
    point(ring, seg, p, n);
    positions->insert(positions->end(), p, p + 3);
    normals->insert(normals->end(), n, n + 3);
  };
  // Triangles are appended, so the caller clears both vectors for a new sphere. At each pole one
  // triangle of the pair has no area and is skipped, which leaves 816 triangles, or 2448 corners,
  // wound counter-clockwise from outside.
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      if (r > 0) put(r, s), put(r + 1, s), put(r, s + 1);
      if (r + 1 < kRings) put(r, s + 1), put(r + 1, s), put(r + 1, s + 1);
    }
}

std::vector<zlightmarker> lightmarkers(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera) {
  std::vector<zlightmarker> out;
  if (doc == nullptr || doc->foldmodel == nullptr || view == nullptr || camera == nullptr) return out;
  const z3dstate* st = doc->foldmodel;
  lightsphere(doc, view);
  const float depth = 0.45f * camera->distance;
  for (int i = 0; i < st->lightcount && i < kMaxLights; ++i) {
    int x = 0, y = 0;
    float intensity = 0;
    // The stored azimuth runs the other way round the sphere: the marker
    // stands where picking and placing a light look for it.
    float azimuth = std::fmod(2.0f * kPi - st->lightazimuth[i], 2.0f * kPi);
    // fmod keeps the sign of its first argument, so a stored azimuth above a full turn comes out
    // negative. 90 degrees gives 270; 450 gives -90 and is brought to 270 here.
    if (azimuth < 0.0f) azimuth += 2.0f * kPi;
    bulbposition(doc, view, azimuth * 180.0f / kPi, st->lightelevation[i] * 180.0f / kPi, &x, &y, &intensity);
    zlightmarker m{};
    pixeltoworld3d(camera, static_cast<float>(x), static_cast<float>(y), depth, m.centre);
    if (!finite3(m.centre) || !std::isfinite(intensity)) continue;
    const float p = pixelsize3d(camera, m.centre);
    const uint32_t c = st->lightcolour[i];
    // The bulb's size factor: a light behind the sphere is smaller.
    const float t = 40.0f * intensity * p;
    const bool selected = i == st->curlight;
    // Radii are pixels times the pixel size at the marker, so markers do not grow with the zoom.
    // At intensity 1 the inner radius is 40 pixels; the outer is 42 for the selected light and
    // 40.1 for others.
    m.outer = selected ? 2.0f * p + t : 0.1f * p + t;
    m.inner = t;
    m.outercolour = selected ? 0xFF00FFu : 0u;
    m.innercolour = c & 0xFFFFFFu;
    out.push_back(m);
  }
  return out;
}

void drawlightmarkers(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera) {
  const std::vector<zlightmarker> markers = lightmarkers(doc, view, camera);
  if (markers.empty()) return;
  // Depth tested, so the inner sphere shows in front of the outer one.
  setaxesdrawmode(camera, true);
  glDisable(GL_CULL_FACE);
  std::vector<float> positions, normals, records;
  for (const zlightmarker& m : markers) {
    // The outer sphere a little farther in perspective, so that the
    // light's own colour shows in front of it.
    float outer[3] = {m.centre[0], m.centre[1], m.centre[2]};
    // Scaling from the eye keeps the centre on the same line of sight, so it does not move on the
    // screen. The outer sphere looks smaller by the same 1.03: 42 pixels become about 40.8, still
    // a rim round an inner sphere of 40.
    if (camera->perspective != 0)
      for (int k = 0; k < 3; ++k) outer[k] = camera->eye[k] + 1.03f * (m.centre[k] - camera->eye[k]);
    for (int pass = 0; pass < 2; ++pass) {
      positions.clear();
      normals.clear();
      spheretriangles(pass == 0 ? outer : m.centre, pass == 0 ? m.outer : m.inner, &positions, &normals);
      plaincolour(pass == 0 ? m.outercolour : m.innercolour, 1.0f);
      records.clear();
      const size_t n = std::min(positions.size(), normals.size()) / 3;
      // Positions and normals are interleaved, six floats a corner, with the axis swap of
      // glvertexworld done by hand.
      for (size_t k = 0; k < n * 3; k += 3)
        records.insert(records.end(), {positions[k], positions[k + 2], -positions[k + 1], normals[k], normals[k + 2],
                                       -normals[k + 1]});
      drawtrianglebatch(records.data(), static_cast<int>(n), false);
    }
  }
  glEnable(GL_DEPTH_TEST);
}
