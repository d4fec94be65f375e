/*
 * Turns, pans and zooms the camera of a 3D view, driven by pointer drags, arrow keys, quarter
 * turns, a zoom factor or a window rectangle. startviewdrag3d records target, eye, field of view
 * and matrix in view->drag, and panning and drag zooming work from that record rather than from
 * the previous move. Turns change the 3 x 3 view matrix; takerotation then reads the angles back
 * from it and places the eye again. Drag and factor zooms ask zoomrule3d first and call
 * zoomaboutpoint3d only when it reports false. Setting drag.startx to -1 makes the next zoomview3d
 * record a fresh start.
 */
#include "3d/render/viewturn.h"

#include <cmath>
#include <cstring>

#include "3d/render/boundingbox.h"
#include "3d/render/camera.h"
#include "3d/render/viewvars.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/monoclock.h"

namespace {

constexpr double kDegree = 0.01745329;
constexpr double kTwoPi = 6.2831855;
constexpr double kHalfPi = 1.5707964;

using mat3 = double[3][3];

// Consecutive elements of view.m run down a column here: m[1] lands in out[1][0]. putrows is the
// exact inverse, so the two must change together.
void getrows(const z3dcamera& c, mat3 out) {
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out[row][col] = c.view.m[col * 3 + row];
}

void putrows(z3dcamera* c, const mat3 in) {
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) c->view.m[col * 3 + row] = static_cast<float>(in[row][col]);
}

void mul(const mat3 a, const mat3 b, mat3 out) {
  mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  // The product is built in a local array and copied last, so out may be the same array as a or b;
  // rotateview3d relies on this with mul(q, m, q).
  std::memcpy(out, r, sizeof r);
}

// New angles from the rotation; the eye goes round the target to them.
void takerotation(zdoc_tag* doc, zview_tag* view, const mat3 rows, bool keeprollzero) {
  z3dcamera* c = &view->camera;
  putrows(c, rows);
  // The angles are the lasting result: they are taken from the matrix, and setviewmatrix then
  // builds the matrix again from the camera. Clearing the roll has to fall between these steps, or
  // the eye and the saved angles would still carry it.
  anglesfrommatrix3d(c);
  if (keeprollzero) c->roll = 0.0f;
  saveviewangles(view);
  placeeye(c);
  setviewmatrix(c);
  igetlightangler_impl(doc, view);
}

// The window size wins, then the size held in the camera, then 100, so the result is above zero
// and can serve as a divisor.
int winw(const zview_tag* v) { return v->winwidth > 0 ? v->winwidth : (v->camera.words[0] > 0 ? v->camera.words[0] : 100); }
int winh(const zview_tag* v) {
  return v->winheight > 0 ? v->winheight : (v->camera.words[1] > 0 ? v->camera.words[1] : 100);
}
int camh(const zview_tag* v) { return v->camera.words[1] > 0 ? v->camera.words[1] : winh(v); }

// Lights that keep their place in the view have turned with it: the floor
// shadow they cast is no longer right.
void droplightshadow(zdoc_tag* doc) {
  if (doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->lightsfollowview == 1) clearshadowgrid(doc);
}

}  // namespace

// Stores the new time even when the difference is rejected, so a long pause costs one small step
// and the next call measures normally. Going from 1000 to 1016 gives 16; the same millisecond, a
// clock that wrapped to a lower value, or a gap above 4000000 gives 1. The signed 64-bit
// difference is what lets a lower clock value show up as negative.
uint32_t millisecondssincelast(zview_tag* view) {
  const uint32_t now = qb::monotonicms();
  const int64_t d = static_cast<int64_t>(now) - static_cast<int64_t>(view->lastrotatetime);
  view->lastrotatetime = now;
  return d <= 0 || d > 4000000 ? 1u : static_cast<uint32_t>(d);
}

void startviewdrag3d(zdoc_tag* doc, zview_tag* view, int x, int y) {
  if (view == nullptr) return;
  zviewdrag3d& d = view->drag;
  z3dcamera* c = &view->camera;
  // A negative x asks for the window centre, and y is then ignored.
  if (x < 0) {
    x = view->winwidth / 2;
    y = view->winheight / 2;
  }
  d.startx = x;
  d.starty = y;
  for (int k = 0; k < 3; ++k) {
    d.starttarget[k] = c->target[k];
    d.starteye[k] = c->eye[k];
  }
  d.startfov = c->viewangle;
  // The matrix is brought up to date before it is copied, since the start matrix must belong to
  // the start eye and target recorded above.
  setviewmatrix(c);
  std::memcpy(d.startmatrix, c->view.m, sizeof d.startmatrix);
  view->lastrotatetime = qb::monotonicms();
  // Zoom factors count from this start, so the factor returns to 1 together with the recorded
  // field of view.
  view->zoomfactor = 1.0f;
  view->fitstate = 0;
  view->dollyzoom = 0;
  saveviewangles(view);
  isetlightangler_impl(doc, view);
}

void rotateview3d(zdoc_tag* doc, zview_tag* view, int, int height, int mode, int key, int x, int y) {
  if (doc == nullptr || view == nullptr) return;
  const z3dstate* s = foldstate(doc);
  double dx = 0, dy = 0;
  switch (key) {
    case 0:
      dx = x - view->drag.startx;
      // Window y grows downward, so dy is positive for a drag upward, matching arrow key 4.
      dy = view->drag.starty - y;
      break;
    case 1: dx = -1; break;
    case 2: dx = 1; break;
    case 3: dy = -1; break;
    case 4: dy = 1; break;
    default: return;
  }
  const double len = std::sqrt(dx * dx + dy * dy);
  // No movement has no direction to divide by. Returning here also leaves the turn clock alone, so
  // the time spent standing still counts in the next timed step.
  if (len == 0) return;
  const double ux = dx / len, uy = dy / len;
  if (height <= 0) height = winh(view);
  const bool bydistance = key == 0 && s->rotatebydistance != 0;
  double step;
  if (key != 0) {
    step = kDegree;
  } else if (bydistance) {
    // An angle in radians proportional to the drag: 200 pixels in a window 500 high give 200 * 2.5
    // / 500 = 1 radian.
    step = len * 2.5 / height;
  } else {
    // Here the drag length sets a speed: 250 pixels of 500 after 20 ms turn by 20 * 0.0015 * 0.5 =
    // 0.015 radians, and the turn goes on with each call.
    step = millisecondssincelast(view) * 0.0015 * len / height;
  }
  mat3 m;
  // The first row of m is the turning axis, at right angles to the drag. In mode 0 it lies in the
  // view's x-z plane, so a sideways drag (ux = 1, uy = 0) turns about z. In other modes it lies in
  // the x-y plane, and the same drag turns about y, the depth axis, which rolls the picture.
  if (mode == 0) {
    const mat3 f = {{uy, 0, -ux}, {0, 1, 0}, {ux, 0, uy}};
    std::memcpy(m, f, sizeof m);
  } else {
    const mat3 f = {{-uy, ux, 0}, {ux, uy, 0}, {0, 0, 1}};
    std::memcpy(m, f, sizeof m);
  }
  mat3 r;
  // A turn by distance is the whole turn since the start, so it must be applied to the start
  // matrix; applied to the current one, it would be added again at every move. Timed and arrow
  // steps are increments and go on the current matrix.
  if (bydistance) {
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) r[row][col] = view->drag.startmatrix[col * 3 + row];
  } else {
    setviewmatrix(&view->camera);
    getrows(view->camera, r);
  }
  const double cs = std::cos(step), sn = std::sin(step);
  const mat3 xm = {{1, 0, 0}, {0, cs, -sn}, {0, sn, cs}};
  mat3 mt;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) mt[i][j] = m[j][i];
  mat3 q;
  mul(mt, xm, q);
  // q becomes m transposed * xm * m: into the frame where the axis is x, turned by step, and back.
  // As m occurs twice, q is a proper rotation even for the other modes, where m itself mirrors.
  mul(q, m, q);
  // r holds the matrix's columns as rows, so the step after the rotation
  // comes first, transposed: a drag to the right brings the model's near
  // side to the right, as the quarter turn to the right does.
  mat3 qt, out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) qt[i][j] = q[j][i];
  mul(qt, r, out);
  takerotation(doc, view, out, s->keeprollzero != 0);
}

// The light call before the turn sees the old camera angles, the one at the end sees the fitted
// camera. Roll is kept, because a quarter turn in the view's axes can need it. n is multiplied
// from the left, so it acts in the view's own axes, not the scene's.
void turnview90(zdoc_tag* doc, zview_tag* view, const double n[3][3]) {
  isetlightangler_impl(doc, view);
  setviewmatrix(&view->camera);
  mat3 r, out;
  getrows(view->camera, r);
  mul(n, r, out);
  takerotation(doc, view, out, false);
  setcamera3d(doc, view, winw(view), winh(view), 1, 5.0f);
  view->drag.startx = -1;
  igetlightangler_impl(doc, view);
  droplightshadow(doc);
}

void panview3d(zdoc_tag* doc, zview_tag* view, int height, int dx, int dy) {
  z3dcamera* c = &view->camera;
  if (height <= 0) height = winh(view);
  // Scene units per pixel at the target's depth. With a half-angle tangent of 0.25, distance 400
  // and height 500 this is 0.25 * 800 / 500 = 0.4, so 50 pixels move the target by 20 units.
  const double k = std::tan(c->viewangle / 2.0) * (c->distance * 2.0) / height;
  float v[3];
  worldtoview3d(c, view->drag.starttarget, v);
  v[0] = static_cast<float>(v[0] + dx * k);
  v[2] = static_cast<float>(v[2] + dy * k);
  viewtoworld3d(c, v, c->target);
  // The eye takes the same offset from its start as the target, so the viewing direction and
  // distance stay as they were.
  for (int i = 0; i < 3; ++i) c->eye[i] = view->drag.starteye[i] + (c->target[i] - view->drag.starttarget[i]);
  setviewmatrix(c);
  dropdragbitmap(doc);
}

// t is the tangent of half the field of view. In perspective a drag may not widen it past 0.5;
// beyond that the eye moves back instead, and dollybase remembers the distance it left. Zooming in
// again first brings the eye back to that distance and only then narrows the field. Throughout,
// distance times tangent is what keeps the visible size continuous.
bool zoomrule3d(zdoc_tag* doc, zview_tag* view, double t, bool withdrag) {
  z3dcamera* c = &view->camera;
  const double d0 = c->distance;
  double ref = d0;
  if (withdrag) {
    const float* e = view->drag.starteye;
    const float* g = view->drag.starttarget;
    // The tangent of a drag was worked out for the distance at its start, so that distance is the
    // reference even after the eye has moved.
    ref = std::sqrt((e[0] - g[0]) * (e[0] - g[0]) + (e[1] - g[1]) * (e[1] - g[1]) + (e[2] - g[2]) * (e[2] - g[2]));
  }
  dropdragbitmap(doc);
  if (doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->dragoverlay == 0) doc->foldmodel->dragoverlay = 3;
  float& dollybase = c->spare;
  if (withdrag && dollybase > 0) view->dollyzoom = 1;
  bool moved = false;
  double dist = d0;
  if (c->perspective != 0) {
    if (t > 0.5) {
      if (withdrag) {
        if (dollybase <= 0) dollybase = static_cast<float>(d0);
        // With ref 100 and t 0.8 the distance becomes 160 at tangent 0.5: both show a half height
        // of 80 at the target.
        dist = ref * t * 2;
        t = 0.5;
      }
      moved = true;
    } else if (dollybase > 0 && d0 > dollybase) {
      const double cc = ref * t * 2;
      // With dollybase 100, ref 160 and t 0.25, cc is 80. The eye stops at 100 and the tangent
      // becomes 80 * 0.5 / 100 = 0.4, so the half height is 40 either way. Clearing dollybase ends
      // the pulled-back state.
      if (dollybase > cc) {
        dist = dollybase;
        t = cc * 0.5 / dollybase;
        dollybase = 0;
      } else {
        dist = cc;
        t = 0.5;
      }
      moved = true;
    } else if (withdrag && view->dollyzoom != 0) {
      // The eye came back to its base during this drag, so d0 differs from ref. Scaling by ref /
      // d0 keeps the size steady: ref 160, d0 100 and t 0.2 give 0.32.
      t = d0 > 0 ? t * ref / d0 : t;
      moved = true;
    }
  }
  c->viewangle = c->viewangleinuse = static_cast<float>(2.0 * std::atan(t));
  if (moved) {
    c->distance = static_cast<float>(dist);
    placeeye(c);
    setviewmatrix(c);
  }
  return moved;
}

// Keeps the scene point under the drag's start pixel in place while the field of view narrows by
// f. The point w is found with the start matrix and start field of view, then the target slides
// from its start toward w.
void zoomaboutpoint3d(zview_tag* view, bool squared, double f) {
  z3dcamera* c = &view->camera;
  const zviewdrag3d& d = view->drag;
  const double k = std::tan(d.startfov / 2.0) * (c->distance * 2.0) / winh(view);
  z3dcamera start = *c;
  std::memcpy(start.view.m, d.startmatrix, sizeof d.startmatrix);
  float p[3], w[3];
  worldtoview3d(&start, d.starttarget, p);
  p[0] = static_cast<float>(p[0] + (d.startx - winw(view) / 2) * k);
  p[2] = static_cast<float>(p[2] + (camh(view) / 2 - d.starty) * k);
  viewtoworld3d(&start, p, w);
  // The share of the start target that remains. For f = 2 it is 0.5, halfway to w; squared it is
  // 0.25, so the point also drifts toward the centre. A zero factor leaves the target at its
  // start.
  double o = f != 0 ? 1.0 / f : 1.0;
  if (squared && f > 1) o *= o;
  for (int i = 0; i < 3; ++i) {
    c->target[i] = static_cast<float>(d.starttarget[i] * o + w[i] * (1 - o));
    c->eye[i] = d.starteye[i] + (c->target[i] - d.starttarget[i]);
  }
  setviewmatrix(c);
}

void zoomdrag3d(zdoc_tag* doc, zview_tag* view, bool squared, int height, int y) {
  if (!(view->drag.startfov > 0.0f)) return;  // no view change was started
  if (height <= 0) height = winh(view);
  double e = 4.0 * (view->drag.starty - y) / height;
  // Within 80 either way, the exponential still fits the float that zoomfactor stores. Dragging up
  // by a quarter of the height gives e = 1 and a zoom of about 2.72.
  if (e > 80) e = 80;
  if (e < -80) e = -80;
  const double z = std::exp(e);
  const double t = std::tan(view->drag.startfov / 2.0) / z;
  if (!zoomrule3d(doc, view, t, true)) zoomaboutpoint3d(view, squared, z);
  view->zoomfactor = static_cast<float>(z);
  dropdragbitmap(doc);
}

// Row 0 picks the column of its largest element, row 1 the larger of the two columns left, and row
// 2 gets the last one, so no axis is used twice. With row 0 as (0.1, -0.9, 0.4) and row 1 as (0.2,
// 0.4, 0.9), the rows become (0, -1, 0) and (0, 0, 1), and row 2 takes column 0. Equal sizes
// favour the lower column, and an element of exactly zero gives -1.
void snapmatrixtoaxes(double r[3][3]) {
  int f = 0;
  if (std::fabs(r[0][2]) > std::fabs(r[0][0]) && std::fabs(r[0][2]) > std::fabs(r[0][1])) {
    f = 2;
  } else if (std::fabs(r[0][1]) > std::fabs(r[0][0])) {
    f = 1;
  }
  int a = f == 0 ? 1 : 0, b = f == 2 ? 1 : 2;
  const int g = std::fabs(r[1][b]) > std::fabs(r[1][a]) ? b : a;
  // The column indices add up to 3, so the remaining one is what is left after f and g.
  const int h = 3 - f - g;
  const int cols[3] = {f, g, h};
  for (int row = 0; row < 3; ++row) {
    const double sign = r[row][cols[row]] > 0 ? 1.0 : -1.0;
    for (int k = 0; k < 3; ++k) r[row][k] = k == cols[row] ? sign : 0.0;
  }
}

// ---- the services the core declares

void iStart3DViewDrag_impl(int x, int y) { startviewdrag3d(getcurdoc(), getcurview(), x, y); }

void iRotate3DDrag_impl(int width, int height, int mode, int x, int y) {
  rotateview3d(getcurdoc(), getcurview(), width, height, mode, 0, x, y);
}

void iRotate3DArrow_impl(int width, int height, int mode, int key, int, int) {
  // Key 0 would be taken as a pointer drag to (0, 0), so it must not get through.
  if (key < 1 || key > 4) return;
  rotateview3d(getcurdoc(), getcurview(), width, height, mode, key, 0, 0);
}

void iRotateViewDown_impl() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) return;
  const double n[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  turnview90(doc, view, n);
}

void iRotateViewRight_impl() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) return;
  z3dcamera* c = &view->camera;
  // Within 45 degrees of level, the turn simply adds a quarter to the azimuth, leaving elevation
  // and roll untouched and the view not refitted. Steeper views turn about the view's own z axis
  // instead, through the matrix.
  if (std::fabs(c->roll) < 0.785398f && std::fabs(c->elevation) < 0.785398f) {
    isetlightangler_impl(doc, view);
    c->azimuth = static_cast<float>(c->azimuth + kHalfPi);
    if (c->azimuth >= kTwoPi) c->azimuth = static_cast<float>(c->azimuth - kTwoPi);
    saveviewangles(view);
    placeeye(c);
    setviewmatrix(c);
    igetlightangler_impl(doc, view);
    droplightshadow(doc);
  } else {
    const double n[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    turnview90(doc, view, n);
  }
  view->drag.startx = -1;
}

void iPan3DDrag_impl(int, int height, int x, int y) {
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  // The target moves against the pointer, so the picture follows it: dragging right lowers the
  // target's view x, dragging down raises its view z.
  panview3d(getcurdoc(), view, height, view->drag.startx - x, y - view->drag.starty);
}

void iZoom3DDrag_impl(int, int height, int squared, int, int y) {
  zview_tag* view = getcurview();
  if (view == nullptr) return;
  zoomdrag3d(getcurdoc(), view, squared != 0, height, y);
}

void iOrthogonalView_impl(int width, int height) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) return;
  z3dcamera* c = &view->camera;
  setviewmatrix(c);
  mat3 r;
  getrows(*c, r);
  // The snap goes by the matrix's columns: the axes the view looks along.
  mat3 t;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = r[j][i];
  snapmatrixtoaxes(t);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = t[j][i];
  putrows(c, r);
  c->perspective = 0;
  anglesfrommatrix3d(c);
  saveviewangles(view);
  placeeye(c);
  setcamera3d(doc, view, width, height, 1, 3.0f);
  view->drag.startx = -1;
}

void iNonOrthogonalView_impl() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) return;
  z3dcamera* c = &view->camera;
  // Moves the view clear of the axes: elevations beyond 85 degrees go to 70 with their sign kept,
  // and those within 5 degrees of level go to +20.
  if (c->elevation > 1.4835297f) {
    c->elevation = 1.2217304f;
  } else if (c->elevation < -1.4835297f) {
    c->elevation = -1.2217304f;
  } else if (std::fabs(c->elevation) < 0.08726645f) {
    c->elevation = 0.3490658f;
  }
  // The nearest quarter turn. An azimuth of 92 degrees rounds to 90, lies within 5 degrees of it
  // and becomes 110.
  const double q = static_cast<int>(c->azimuth / kHalfPi + 0.5) * kHalfPi;
  const double a = c->azimuth < 0 ? c->azimuth + kTwoPi : c->azimuth;
  if (std::fabs(a - q) < 5 * kDegree) c->azimuth = static_cast<float>(q + 20 * kDegree);
  c->perspective = 1;
  saveviewangles(view);
  placeeye(c);
  setcamera3d(doc, view, view->winwidth, view->winheight, 1, 0.3f);
  view->drag.startx = -1;
}

void iSetRollAngle_impl(float degrees) {
  zview_tag* view = getcurview();
  if (view == nullptr || !std::isfinite(degrees)) return;
  // The remainder keeps its sign: -450 degrees becomes -90.
  view->camera.roll = static_cast<float>(std::fmod(static_cast<double>(degrees), 360.0) * kDegree);
  setviewmatrix(&view->camera);
  saveviewangles(view);
  view->drag.startx = -1;
}

void zoomview3d(zdoc_tag* doc, zview_tag* view, float factor) {
  if (view == nullptr || !(factor > 0.0f) || !std::isfinite(factor)) return;
  // A new view record holds no start (its field of view is 0).
  if (view->drag.startx < 0 || !(view->drag.startfov > 0.0f)) startviewdrag3d(doc, view, -1, -1);
  // The factor multiplies what has been zoomed since the start, and the tangent is taken from the
  // start field of view: two calls with 1.5 give 2.25.
  const double z = view->zoomfactor * factor;
  const double t = std::tan(view->drag.startfov / 2.0) / z;
  if (!zoomrule3d(doc, view, t, true)) zoomaboutpoint3d(view, false, z);
  view->zoomfactor = static_cast<float>(z);
  view->fitstate = 0;
}

void zoomtorect3d(z3dcamera* c, double cx, double cy, double g) {
  const double width = c->words[0] > 0 ? c->words[0] : 100.0;
  const double height = c->words[1] > 0 ? c->words[1] : 100.0;
  const double fov = c->viewangle;
  setviewmatrix(c);
  if (c->perspective != 0) {
    const double k = std::tan(fov / 2) / (height * 0.5);
    // Pixel offsets from the centre become angles. A point on the lower edge gives b equal to half
    // the field of view; the centre gives 0 for both.
    const double a = std::atan((cx - width * 0.5) * k), b = std::atan((cy - height * 0.5) * k);
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // The turn toward the rectangle's centre, in the view's own axes.
    const mat3 n = {{ca, -sa, 0}, {cb * sa, cb * ca, -sb}, {sb * sa, sb * ca, cb}};
    mat3 r, out;
    getrows(*c, r);
    mul(n, r, out);
    putrows(c, out);
    anglesfrommatrix3d(c);
    const double az = c->azimuth, el = c->elevation;
    // The eye stays and the target is set at the old distance along the new direction. At azimuth
    // and elevation 0 that is straight along +y; a positive elevation puts the target below the
    // eye.
    c->target[0] = static_cast<float>(c->eye[0] + c->distance * std::sin(az) * std::cos(el));
    c->target[1] = static_cast<float>(c->eye[1] + c->distance * std::cos(az) * std::cos(el));
    c->target[2] = static_cast<float>(c->eye[2] - c->distance * std::sin(el));
  } else {
    const double k = c->distance * 2 * std::tan(fov / 2) / height;
    float v[3], moved[3];
    worldtoview3d(c, c->target, v);
    v[0] = static_cast<float>(v[0] + (cx - width * 0.5) * k);
    v[2] = static_cast<float>(v[2] + (height * 0.5 - cy) * k);
    viewtoworld3d(c, v, moved);
    for (int i = 0; i < 3; ++i) {
      // The eye must move first, as its offset needs the old target.
      c->eye[i] += moved[i] - c->target[i];
      c->target[i] = moved[i];
    }
  }
  if (g > 0.0 && std::isfinite(g))
    c->viewangle = c->viewangleinuse = static_cast<float>(2 * std::atan(std::tan(fov / 2) / g));
  setviewmatrix(c);
}

void zoomrect3d(zdoc_tag* doc, zview_tag* view, int x1, int y1, int x2, int y2, const zwnddata_tag* wnd) {
  if (view == nullptr) return;
  // A window magnifying part of the view shows its own camera: the
  // rectangle was drawn over that picture.
  const bool own = wnd != nullptr && wnd->zoom > 0.0f && wnd->zoomcamera.distance > 0.0f;
  z3dcamera source = own ? wnd->zoomcamera : view->camera;
  z3dcamera* c = &source;
  const double width = c->words[0] > 0 ? c->words[0] : winw(view);
  const double height = c->words[1] > 0 ? c->words[1] : winh(view);
  const double w = std::abs(x1 - x2), h = std::abs(y1 - y2);
  double g = 1.0;
  if (w != 0 || h != 0) g = std::fmin(w > 0 ? width / w : 1e11, h > 0 ? height / h : 1e11);
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  const int32_t words[2] = {view->camera.words[0], view->camera.words[1]};
  c->words[0] = static_cast<int32_t>(width);
  c->words[1] = static_cast<int32_t>(height);
  zoomtorect3d(c, cx, cy, g);
  view->camera = source;
  // The copied camera brought its own window size along, so the view's size is put back.
  view->camera.words[0] = words[0];
  view->camera.words[1] = words[1];
  zoomrule3d(doc, view, std::tan(view->camera.viewangle / 2.0), false);
  view->drag.startx = -1;
  view->fitstate = 0;
  clearframefitmarks(doc);
}
