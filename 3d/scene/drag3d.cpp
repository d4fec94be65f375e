/*
 * Turns window positions into movement in the scene: a distance along the state's axis, the axis
 * under the cursor, or the turn that brings a reference direction parallel to an edge. Points are
 * projected through a copy of the view's camera, and the outcome of a drag is left in the single
 * record that drag3d() returns. itrysetaxis_impl belongs before a drag, because it sets the start
 * point and the reach that dragdistance reads. Collision stops have the last word on a distance;
 * after a move, carrycollisionstops shifts them or empties them. Clearing a drag resets its mode
 * and leaves the other fields readable.
 */
#include "3d/scene/drag3d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "3d/edit/editgeometry.h"
#include "3d/render/drawdesigns.h"
#include "3d/scene/projection.h"
#include "3d/scene/snap3d.h"
#include "3d/scene/viewangles.h"
#include "core/fold/camera3d.h"
#include "core/fold/collisions.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Fills a copy, so the view's own camera keeps its size. A window dimension that is not positive
// falls back to the camera's: winwidth 0 with words[0] 800 gives 800. On false the contents of cam
// are not to be used.
bool viewcamera(zview_tag* view, z3dcamera* cam) {
  if (view == nullptr) return false;
  *cam = view->camera;
  const int w = view->winwidth > 0 ? view->winwidth : cam->words[0];
  const int h = view->winheight > 0 ? view->winheight : cam->words[1];
  if (w <= 0 || h <= 0) return false;
  cam->words[0] = w;
  cam->words[1] = h;
  return true;
}

bool finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Where the cursor falls on the window image of the segment a to b: the
// scene fraction (perspective-corrected) and the window foot point.
float footfraction(z3dcamera* cam, const float a[3], const float b[3], float x, float y, float foot[2]) {
  float pa[2], pb[2];
  const float da = project3dpoint(cam, cam->view, a, &pa[0], &pa[1]);
  const float db = project3dpoint(cam, cam->view, b, &pb[0], &pb[1]);
  // When both ends project to almost the same window point, t is 0 and the foot is the image of a,
  // which avoids a division by zero.
  const double dx = pb[0] - pa[0], dy = pb[1] - pa[1], l2 = dx * dx + dy * dy;
  // Beyond the segment's ends too: a drag runs along the whole axis.
  const double t = l2 > 1e-12 ? ((x - pa[0]) * dx + (y - pa[1]) * dy) / l2 : 0.0;
  foot[0] = static_cast<float>(pa[0] + t * dx);
  foot[1] = static_cast<float>(pa[1] + t * dy);
  if (!cam->perspective) return static_cast<float>(t);
  // Equal steps in the window are not equal steps in the scene under perspective, so t is weighted
  // by the end depths. With da 1 and db 3, the window midpoint t = 0.5 gives 0.5 / 2 = 0.25: a
  // quarter of the way along.
  const double den = (1 - t) * db + da * t;
  return static_cast<float>(std::fabs(den) > 1e-12 ? da * t / den : t);
}

}  // namespace

// Made at the first call and kept until the program ends, so values from one drag stand until
// something overwrites them.
z3ddrag& drag3d() {
  static z3ddrag d;
  return d;
}

// Size 123 with unit scale 2 gives 615 units, rounded down to 600, so the result is 1200 in world
// units. A size of zero, or one that is negative or not finite, gives one unit. The result is
// therefore above zero, which matters because dragdistance reads 0 as no limit.
float axislengthfor(float size, float unitscale) {
  if (!std::isfinite(size) || size < 0) size = 0;
  // The round figure is one of the document's units.
  const double u = std::isfinite(unitscale) && unitscale > 1e-6f ? unitscale : 1.0;
  double s = 10.0 * size / u;
  if (s > 50000) s = 50000;
  else if (s > 5000) s = std::floor(s / 1000) * 1000;
  else if (s > 500) s = std::floor(s / 100) * 100;
  else if (s > 50) s = std::floor(s / 10) * 10;
  else s = std::floor(s + 1);
  return static_cast<float>(u * s);
}

float stopsnapdistance(zdoc_tag* doc, const float dir[3], const float offset[3], float distance) {
  const zcollision* c = doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->collisiondata : nullptr;
  if (c == nullptr || c->count == 0 || !std::isfinite(distance)) return distance;
  // The stops lie along the search's normal, counted from where the designs
  // stood; a drag along another line does not meet them.
  const float along = dir[0] * c->normal[0] + dir[1] * c->normal[1] + dir[2] * c->normal[2];
  // For unit vectors this admits lines within about 2.6 degrees of each other, in either sense.
  // Written as a negated comparison, it also turns away NaN.
  if (!(std::fabs(along) > 0.999f)) return distance;
  const float from = offset[0] * c->normal[0] + offset[1] * c->normal[1] + offset[2] * c->normal[2];
  // The stops count from where the designs stood, so the offset's share is added before the snap
  // and taken off after it. With along -1, from 2 and distance 5, travel is -3; if the snap makes
  // it -4, the new distance is (-4 - 2) / -1 = 6.
  float travel = distance * along + from;
  if (collisionsnap(doc, &travel) == 0) return distance;
  const float snapped = (travel - from) / along;
  return std::isfinite(snapped) ? snapped : distance;
}

void carrycollisionstops(zdoc_tag* doc, const float* offset) {
  zcollision* c = doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->collisiondata : nullptr;
  if (c == nullptr || c->count == 0 || c->intervals == nullptr) return;
  if (offset != nullptr && finite3(offset)) {
    // The offset is split into its part along the search normal and the length of what remains
    // across it. More than 0.005 across means the designs have left the line the stops were
    // measured on.
    const float t = offset[0] * c->normal[0] + offset[1] * c->normal[1] + offset[2] * c->normal[2];
    const float across = std::hypot(offset[0] - t * c->normal[0], offset[1] - t * c->normal[1],
                                    offset[2] - t * c->normal[2]);
    if (across <= 0.005f) {
      for (int i = 0; i < c->count; ++i) {
        // A stop from 10 to 12 lies at 7 to 9 once the designs have moved 3 towards it. A zero
        // offset keeps the stops unchanged.
        c->intervals[i].from -= t;
        c->intervals[i].to -= t;
      }
      return;
    }
  }
  // The display blocks belong to the intervals and are freed here; nulling each slot keeps a later
  // free from releasing the same block twice. The interval array itself stays allocated, and count
  // 0 marks it as empty.
  for (int i = 0; i < c->count; ++i)
    for (void*& slot : c->intervals[i].display) {
      std::free(slot);
      slot = nullptr;
    }
  c->count = 0;
}

// The offset must point to three floats. The early returns of 0 leave the drag record as it was,
// and a normal return equals the dragdist stored there.
float dragdistance(zdoc_tag* doc, zview_tag* view, float x, float y, int mode, float step, float tol, int value,
                   const float offset[3]) {
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->designlist == nullptr) return 0.0f;
  if (!std::isfinite(x) || !std::isfinite(y) || !finite3(offset)) return 0.0f;
  z3dcamera cam;
  if (!viewcamera(view, &cam)) return 0.0f;
  z3dstate* s = doc->foldmodel;
  z3ddrag& g = drag3d();
  const float* dir = s->axisvec;
  const float j[3] = {s->pickpt[0] + offset[0], s->pickpt[1] + offset[1], s->pickpt[2] + offset[2]};
  // A drag while the stretch tool is set up pulls the stretch: its
  // distances count from the stretch's base length, and in the angle mode
  // the drag turns the stretched panel in whole steps of 5 degrees.
  zstretchset* st = s->stretchdata != nullptr ? s->stretchdata->set : nullptr;
  const bool anglestretch = st != nullptr && st->stretchmode == 1;
  const float base = st != nullptr && std::isfinite(st->offsetbase) ? st->offsetbase : 0.0f;
  // With orientation 2 the sign is turned, so a pull to the negative side still gives a positive
  // angle: along -10 with lengthfactor 10 is 45 degrees. It reads st, so it may be called only
  // while a stretch is set up.
  auto stretchangle = [&](float along) {
    return static_cast<float>(std::atan2(st->orientation == 2 ? -along : along, st->lengthfactor));
  };
  float distance = 0.0f;
  z3dsnap c;
  if (!anglestretch && std::isfinite(tol) && tol > 0 && snap3d(doc, view, x, y, tol, kSnapEdgeEnds, &c)) {
    // The dot product keeps the part of the way to the snapped point that lies along the axis and
    // drops the part across it.
    for (int k = 0; k < 3; ++k) distance += dir[k] * (c.point[k] - j[k]);
  } else {
    // A second point on the axis gives the line a window image to measure on. At camera distance
    // 200 it lies 100 away, so a fraction of 1.3 is a distance of 130.
    const float half = cam.distance > 0 ? cam.distance * 0.5f : 1.0f;
    const float e[3] = {j[0] + half * dir[0], j[1] + half * dir[1], j[2] + half * dir[2]};
    float foot[2];
    distance = footfraction(&cam, j, e, x, y, foot) * half;
    if (g.axislength > 0 && std::fabs(distance) > g.axislength) distance = std::copysign(g.axislength, distance);
    if (!std::isfinite(distance)) distance = 0.0f;
    if (st != nullptr) {
      // The side the angle stretch starts to is kept for the whole drag.
      if (anglestretch && st->orientation == 0) st->orientation = distance + base < 0 ? 2 : 1;
      st->angle = stretchangle(distance + base);
    }
    if (step > 0.005f && std::isfinite(step) && std::isfinite(tol)) {
      if (anglestretch) {
        // Kept so that the stretch can return to the unrounded angle when the rounded position is
        // not taken.
        const float free = st->angle;
        float rounded = free;
        // Beyond the settings' limit the angle is not taken: the drag stays free.
        if (roundtostep(0.08726645f, &rounded) && std::fabs(rounded) < 1.3091713f) {
          const float v = iSetStretchAngle_impl(doc, 0, rounded);
          const float at[3] = {j[0] + v * dir[0], j[1] + v * dir[1], j[2] + v * dir[2]};
          float px = 0, py = 0;
          project3dpoint(&cam, cam.view, at, &px, &py);
          // The tolerance is measured from the cursor's foot on the axis, not from the cursor, so
          // being well off the axis does not prevent a step.
          if (std::isfinite(v) && std::hypot(px - foot[0], py - foot[1]) <= tol) distance = v;
          else st->angle = free;
        }
      } else {
        const float at[3] = {j[0] + distance * dir[0], j[1] + distance * dir[1], j[2] + distance * dir[2]};
        // Steps count from the stretch's base, not from the start of the drag. With base 3 and
        // distance 1.8, v is 4.8; if it snaps to 5, the distance becomes 2.
        float v = distance + base;
        if (snapdragstep(&cam, step, tol, foot[0], foot[1], dir, at, &v)) {
          distance = v - base;
          if (st != nullptr) st->angle = static_cast<float>(std::atan2(std::fabs(v), st->lengthfactor));
        }
      }
    }
  }
  if (!std::isfinite(distance)) distance = 0.0f;
  // Applied after the edge and step snaps, so a stop overrides both.
  distance = stopsnapdistance(doc, dir, offset, distance);
  g.doc = doc;
  g.dragdist = distance + base;
  g.dragvalue = value;
  g.dragmode = mode;
  for (int k = 0; k < 3; ++k) g.dragoffset[k] = offset[k];
  if (mode > 0) {
    dropdragbitmap(doc);
    s->dragoverlay = 0;
  }
  return distance + base;
}

int alignaxisat(zdoc_tag* doc, zview_tag* view, float x, float y, float tol, bool ends) {
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(x) || !std::isfinite(y)) return 0;
  if (!std::isfinite(tol) || !(tol > 0)) return 0;
  z3dcamera cam;
  if (!viewcamera(view, &cam)) return 0;
  const z3ddrag& g = drag3d();
  const float reach = 0.6f * cam.distance;
  int best = 0;
  float bestd = 1e30f;
  // Each axis is tested as a line through the axis origin, reaching 0.6 of the camera distance
  // both ways. Ties go to the earlier axis, because a later one must be strictly closer.
  for (int axis = 1; axis <= 3; ++axis) {
    float a[3] = {g.axisorigin[0], g.axisorigin[1], g.axisorigin[2]};
    float b[3] = {a[0], a[1], a[2]};
    a[axis - 1] -= reach;
    b[axis - 1] += reach;
    float pa[2], pb[2];
    project3dpoint(&cam, cam.view, a, &pa[0], &pa[1]);
    project3dpoint(&cam, cam.view, b, &pb[0], &pb[1]);
    const double dx = pb[0] - pa[0], dy = pb[1] - pa[1], l = std::hypot(dx, dy);
    float d;
    if (l > 50) {
      const double t = ((x - pa[0]) * dx + (y - pa[1]) * dy) / l;  // along, in pixels
      if (t < -tol || t > l + tol) continue;
      d = static_cast<float>(std::fabs((x - pa[0]) * dy - (y - pa[1]) * dx) / l);
      // Shortened images are favoured, being harder to hit: 10 pixels off scores 5.995 and beats a
      // long axis 8 pixels off.
      if (l <= 150) d = 0.6f * d - 0.005f;
    } else {
      if (!ends) continue;
      // An axis seen nearly end-on is taken by its positive end, with 9 pixels around it counting
      // as a direct hit: 12 pixels away scores 3.
      d = std::max(0.0f, static_cast<float>(std::hypot(x - pb[0], y - pb[1])) - 9.0f);
      if (!(d < tol + 9)) continue;
    }
    if (d < tol && d < bestd) {
      bestd = d;
      best = axis;
    }
  }
  return best;
}

// ---------------------------------------------------------------- services

float idrag3ddesigns_impl(zwnddata_tag*, int x, int y, int mode, float step, float tol, int value, float dx, float dy,
                          float dz) {
  const float offset[3] = {dx, dy, dz};
  return dragdistance(getcurdoc(), getcurview(), static_cast<float>(x), static_cast<float>(y), mode, step, tol, value,
                      offset);
}

// The record holds radians while mode 3 is set: 90 degrees is stored as about 1.5708. A value that
// is not finite leaves the previous drag standing.
void idrag3drotate_impl(float degrees) {
  z3ddrag& g = drag3d();
  if (!std::isfinite(degrees)) return;
  g.doc = getcurdoc();
  g.dragdist = degrees * 0.01745329f;
  g.dragmode = 3;
  g.dragoffset[0] = g.dragoffset[1] = g.dragoffset[2] = 0.0f;
}

// Returns the mode that was in force, so a second call in a row returns 0.
int icleardrag3d_impl(zdoc_tag*) {
  z3ddrag& g = drag3d();
  const int mode = g.dragmode;
  g.dragmode = 0;
  return mode;
}

void* iResetRunStdDrag_impl(zdoc_tag*) {
  drag3d().standarddrag = 0;
  return nullptr;
}

// Returns 1 to 3 for an axis, 4 for an edge and 0 for neither. The pick point and the reach are
// set even when the answer is 0.
int itrysetaxis_impl(zwnddata_tag*, int x, int y, float tol, int takepoint) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  z3ddrag& g = drag3d();
  // The drag that follows runs from the axis origin.
  for (int k = 0; k < 3; ++k) s->pickpt[k] = g.axisorigin[k];
  // The reach is that of the default camera distance, so that a drag can
  // carry a design well clear of the rest of the scene.
  g.axislength = axislengthfor(scenedistance(doc), doc->unitscale);
  if (!std::isfinite(tol)) return 0;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // An axis arrow under the cursor wins over the designs' edges.
  const int axis = alignaxisat(doc, view, fx, fy, tol, true);
  if (axis != 0) {
    iset3daxis_impl(axis);
    return axis;
  }
  z3dsnap hit;
  if (!snap3d(doc, view, fx, fy, tol, kSnapEdgePoint, &hit)) return 0;
  if (takepoint != 0)
    for (int k = 0; k < 3; ++k) s->pickpt[k] = s->pickuppt[k] = hit.point[k];
  // An edge that yields no axis counts as a miss, yet with takepoint the pick point has already
  // moved, so the drag bitmap is dropped in that case too.
  if (!setedgeaxis3d(s, hit.ends[0], hit.ends[1])) {
    if (takepoint != 0) dropdragbitmap(doc);
    return 0;
  }
  dropdragbitmap(doc);
  return 4;
}

// Passing false for the ends leaves out axes whose image is 50 pixels or shorter, which
// itrysetaxis_impl does accept.
int igetalignaxis_impl(zwnddata_tag*, int x, int y, float tol) {
  return alignaxisat(getcurdoc(), getcurview(), static_cast<float>(x), static_cast<float>(y), tol, false);
}

bool alignangle(const float ref[3], const float target[3], const float axis[3], float* angle) {
  *angle = 0.0f;
  auto cross = [](const float a[3], const float b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  double r[3], t[3];
  // Crossing with the axis drops each direction's part along it and gives both the same quarter
  // turn, so the angle between the products is the turn wanted.
  cross(ref, axis, r);
  cross(target, axis, t);
  const double lr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double lt = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  // For unit vectors, a product this short means a direction within about 0.3 degrees of the axis,
  // where no turn is defined.
  if (!(lr >= 0.005) || !(lt >= 0.005)) return false;
  for (int k = 0; k < 3; ++k) {
    r[k] /= lr;
    t[k] /= lt;
  }
  const double c = r[0] * t[0] + r[1] * t[1] + r[2] * t[2];
  // The sine, signed by the sense of the turn about the axis; the axis has to be of unit length
  // for it to match the cosine.
  const double s = axis[0] * (r[1] * t[2] - r[2] * t[1]) + axis[1] * (r[2] * t[0] - r[0] * t[2]) +
                   axis[2] * (r[0] * t[1] - r[1] * t[0]);
  double a = std::atan2(s, c);
  const double half = 1.5707963267948966;
  // Parallel in either sense will do, so a turn of 120 degrees becomes the shorter one of -60.
  if (a > half) a -= 2 * half;
  if (a < -half) a += 2 * half;
  *angle = static_cast<float>(a);
  return true;
}

// Returns 0 when no edge is under the cursor, -1 when the edge cannot be aligned, and 1 with the
// turn in degrees.
int irotate3dalign_impl(zwnddata_tag*, int x, int y, float tol, float* degrees) {
  if (degrees != nullptr) *degrees = 0.0f;
  zdoc_tag* doc = getcurdoc();
  z3dsnap c;
  if (!snap3d(doc, getcurview(), static_cast<float>(x), static_cast<float>(y), tol, kSnapEdgeDirection, &c)) return 0;
  float edge[3] = {c.ends[1][0] - c.ends[0][0], c.ends[1][1] - c.ends[0][1], c.ends[1][2] - c.ends[0][2]};
  // The edge's direction: how long the edge is says nothing of whether it
  // can be met.
  const float l = std::hypot(edge[0], edge[1], edge[2]);
  if (!(l > 1e-6f) || !std::isfinite(l)) return -1;
  // alignangle rejects products shorter than 0.005, so without this scaling an edge 0.004 long
  // would fail whatever its direction.
  for (float& e : edge) e /= l;
  float a;
  if (!alignangle(drag3d().alignref, edge, doc->foldmodel->axisvec, &a)) return -1;
  if (degrees != nullptr) *degrees = a / 0.01745329f;
  return 1;
}

// With alignref (1, 0, 0) and a turn about z, axis 2 gives 90 degrees, while axis 3 gives false
// because the target lies along the turning axis.
bool irotate3dalignaxis_impl(int axis, float* degrees) {
  if (degrees != nullptr) *degrees = 0.0f;
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  // 1 x, 2 y, anything else z.
  float target[3] = {0, 0, 0};
  target[axis == 1 ? 0 : axis == 2 ? 1 : 2] = 1;
  float a;
  if (!alignangle(drag3d().alignref, target, doc->foldmodel->axisvec, &a)) return false;
  if (degrees != nullptr) *degrees = a / 0.01745329f;
  return true;
}

void idragfoldinit_impl() { drag3d().bendundotaken = 0; }
