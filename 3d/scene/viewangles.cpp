/*
 * Turns view commands into changes of the current document's 3D state and the current view's
 * camera. Commands that need a document or view do nothing without one, and picks go through
 * snap3d and change the state only on a hit. Where a change affects the picture kept for dragging,
 * that picture is dropped last. Input from the six-axis device is not applied here but left in one
 * shared record, marked pending.
 */
#include "3d/scene/viewangles.h"

#include <cmath>

#include "3d/render/dragbitmap.h"
#include "3d/render/renderstate.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/snap3d.h"
#include "core/fold/designextent.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

void axisvector3d(int axis, float out[3]) {
  out[0] = axis == 1 ? 1.0f : 0.0f;
  out[1] = axis == 2 ? 1.0f : 0.0f;
  out[2] = axis != 1 && axis != 2 ? 1.0f : 0.0f;
}

// Both orders of an edge's ends give the same direction. An edge of (3, 0, -4) has length 5 and
// unit vector (0.6, 0, -0.8); z decides and is negative, so the result is (-0.6, 0, 0.8). A
// component within 0.005 of zero is passed over, so rounding noise in it cannot flip the sign.
bool edgedirection3d(const float from[3], const float to[3], float out[3]) {
  const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(len >= 0.1f)) return false;  // also refuses NaN ends
  float u[3] = {d[0] / len, d[1] / len, d[2] / len};
  int k = 0;
  if (std::fabs(u[2]) > 0.005f)
    k = 2;
  else if (std::fabs(u[1]) > 0.005f)
    k = 1;
  if (u[k] < 0.0f)
    for (float& c : u) c = -c;
  for (int i = 0; i < 3; ++i) out[i] = u[i];
  return true;
}

// When the edge gives no direction, the former axis stays.
bool setedgeaxis3d(z3dstate* s, const float from[3], const float to[3]) {
  float u[3];
  if (s == nullptr || !edgedirection3d(from, to, u)) return false;
  for (int i = 0; i < 3; ++i) s->axisvec[i] = u[i];
  return true;
}

// One record for the whole program, zero until the first input.
zmotion3d& motion3d() {
  static zmotion3d m{};
  return m;
}

// Takes degrees, while the camera and savedangles hold radians: 90 is stored as about 1.5708. An
// angle that is not finite is refused before anything changes. Roll keeps its value but is saved
// with the other two.
void isetviewangles_impl(float azimuth, float elevation) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (view == nullptr || !std::isfinite(azimuth) || !std::isfinite(elevation)) return;
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  // The lights' directions in the scene, taken with the old camera before
  // it moves.
  if (s != nullptr) isetlightangler_impl(doc, view);
  z3dcamera& c = view->camera;
  c.azimuth = azimuth * 0.01745329f;
  c.elevation = elevation * 0.01745329f;
  placeeye(&c);
  setviewmatrix(&c);
  view->savedangles[0] = c.azimuth;
  view->savedangles[1] = c.elevation;
  view->savedangles[2] = c.roll;
  view->savedanglesset = 1;
  view->zoomfactor = -1.0f;
  view->fitstate = 0;
  // Lights fixed in the scene keep their direction there and change their
  // angles to the camera; the others turn with the camera.
  if (s != nullptr) igetlightangler_impl(doc, view);
  dropdragbitmap(doc);
}

// Numbers other than 1 and 2 select z, yet curaxis keeps the number as given.
void iset3daxis_impl(int axis) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  axisvector3d(axis, s->axisvec);
  s->curaxis = static_cast<int16_t>(axis);
  dropdragbitmap(doc);
}

void iset3dcenter_impl() {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  float lo[3], hi[3];
  designextent3d(doc, s->designlist, nullptr, true, nullptr, &lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]);
  // The middle of the designs' box: bounds of 2 and 10 give 6. Unlike a pick, this leaves pickpt
  // alone.
  for (int k = 0; k < 3; ++k) s->pickuppt[k] = 0.5f * (lo[k] + hi[k]);
}

// Snaps to an edge's end or middle, not to a point along it. Returns 0 with both points unchanged
// when nothing is hit.
int iset3dpickup_impl(zwnddata_tag*, int x, int y, float tol) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  z3dsnap hit;
  if (s == nullptr ||
      !snap3d(doc, getcurview(), static_cast<float>(x), static_cast<float>(y), tol, kSnapEdgeEnds, &hit))
    return 0;
  for (int k = 0; k < 3; ++k) s->pickpt[k] = s->pickuppt[k] = hit.point[k];
  dropdragbitmap(doc);
  return 1;
}

int iset3dalignvec_impl(zwnddata_tag*, int x, int y, float tol) {
  zdoc_tag* doc = getcurdoc();
  z3dsnap hit;
  if (doc == nullptr || doc->foldmodel == nullptr ||
      !snap3d(doc, getcurview(), static_cast<float>(x), static_cast<float>(y), tol, kSnapEdgePoint, &hit))
    return 0;
  // Kept as picked, not made unit: the rotate-to-align turns it about the
  // axis and needs only its direction across it.
  for (int k = 0; k < 3; ++k) drag3d().alignref[k] = hit.ends[1][k] - hit.ends[0][k];
  return 1;
}

void ishow3daxes_impl(int on) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  s->showaxes = static_cast<int16_t>(on);
  // The selected axis is cleared whether the axes are being shown or hidden; axisvec keeps its
  // direction.
  s->curaxis = 0;
  dropdragbitmap(doc);
}

int iSetCloseUpsPresent_impl(int state) {
  zglrenderstate& r = renderstate();
  // A nonzero state is stored as it is, without touching dragtime; 0 stores 2 and notes the
  // current time. Passing 2 therefore does not restart the clock.
  if (state != 0) {
    r.dragtimer = state;
  } else {
    r.dragtimer = 2;
    r.dragtime = gdragclock();
  }
  return 1;
}

void iset3dconnexiondata_impl(float tx, float ty, float tz, float rx, float ry, float rz, float speed) {
  zmotion3d& m = motion3d();
  const float v[7] = {tx, ty, tz, rx, ry, rz, speed};
  // New values replace those not yet used rather than adding to them, and one that is not finite
  // counts as no movement.
  for (int i = 0; i < 7; ++i) m.values[i] = std::isfinite(v[i]) ? v[i] : 0.0f;
  m.pending = 1;
}

void iset3dconnexionfit_impl() {
  zmotion3d& m = motion3d();
  // The movement values stay as they were; pending is set too, as it marks either kind of request.
  m.fitrequested = 1;
  m.pending = 1;
}
