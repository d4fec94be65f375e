/*
 * Turns designs of the 3D scene until they stand level on their lowest points, and measures the
 * extent of the selected ones. The turn is worked out on points alone: the scene points are
 * reduced to a few support points, which are turned round by round about the common centre until
 * the two sides of the worst direction are level. Applying it is a second stage, which opens an
 * undo step and notes the poses before it moves a design.
 */
#include "3d/scene/levelling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/scene/drag3d.h"
#include "3d/scene/selection.h"
#include "core/fold/designextent.h"
#include "core/fold/foldorder.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr int kDirections = 12;
constexpr double kTilt = 0.6108652;  // 35 degrees
constexpr double kPi = 3.14159265358979;

std::vector<zfolddesign*> leveldesignsof(z3dstate* s) {
  std::vector<zfolddesign*> out;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (design3dselected(s, d)) out.push_back(d);
  // With nothing selected the whole scene is levelled, so an empty result means that there are no
  // designs.
  if (out.empty())
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) out.push_back(d);
  return out;
}

// Every corner of every face outline, and every point of a placed model,
// in the scene.
std::vector<zpt3> designpoints(const std::vector<zfolddesign*>& designs) {
  std::vector<zpt3> pts;
  auto keep = [&](zpt3 w) {
    // One infinite or NaN coordinate would spoil the centre, which is the mean of all points.
    if (std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) pts.push_back(w);
  };
  for (zfolddesign* d : designs) {
    if (d->vertexdata != nullptr) {
      for (const zvertexblock* b = d->vertexdata->blocks; b != nullptr; b = b->next)
        for (int i = 0; i < b->count && b->points != nullptr; ++i)
          keep(xformpt3d({b->points[3 * i], b->points[3 * i + 1], b->points[3 * i + 2]}, d->transform));
      continue;
    }
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
        zcoord_tag p;
        itemstartpt(i, &p);
        keep(xformflatpt(p.x, p.y, f->facetransform));
      }
  }
  return pts;
}

zpt3 turned(const zmatrix3d& t, zpt3 p) { return xformpt3d(p, t); }

// A turn by the angle about the axis through the point (the fold turn is
// flat at pi).
zmatrix3d turnabout(const float axis[3], const float point[3], double angle) {
  return foldrotation3d(axis, point, static_cast<float>(angle + kPi));
}

// Direction k: along (cos, sin, 0), its horizontal axis across it.
zpt3 along(int k) {
  const double a = 2 * kPi * k / kDirections;
  return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f};
}
zpt3 across(int k) {
  const zpt3 a = along(k);
  return {-a.y, a.x, 0.0f};
}

}  // namespace

bool levelrotation(zdoc_tag* doc, zmatrix3d* result) {
  *result = kIdentity3d;
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  const std::vector<zpt3> pts = designpoints(leveldesignsof(doc->foldmodel));
  if (pts.empty()) return false;
  zpt3 centre{0, 0, 0};
  for (const zpt3& p : pts) centre = vec3::add(centre, p);
  centre = vec3::mul(centre, 1.0f / static_cast<float>(pts.size()));
  const float c[3] = {centre.x, centre.y, centre.z};
  // The support points: the lowest point of the designs tilted towards
  // each of the directions.
  std::vector<zpt3> support;
  for (int k = 0; k < kDirections; ++k) {
    const zpt3 a = across(k);
    const float ax[3] = {a.x, a.y, a.z};
    // The tilt lets outer points win over lower inner ones: at 35 degrees a point 10 farther out
    // along the direction may stand up to 7 higher (10 times tan 35) and still come out lowest.
    const zmatrix3d tilt = turnabout(ax, c, kTilt);
    size_t low = 0;
    float lowz = 1e30f;
    for (size_t i = 0; i < pts.size(); ++i) {
      const float z = turned(tilt, pts[i]).z;
      if (z < lowz) {
        lowz = z;
        low = i;
      }
    }
    const zpt3 p = pts[low];
    if (std::none_of(support.begin(), support.end(), [&](const zpt3& q) { return samepoint3d(p, q); }))
      support.push_back(p);
  }
  // The line between the two sides of a direction is fixed here, halfway along the unturned
  // support points, and is kept for all rounds.
  std::vector<float> middles(kDirections);
  for (int k = 0; k < kDirections; ++k) {
    float lo = 1e30f, hi = -1e30f;
    for (const zpt3& p : support) {
      const float s = vec3::dot(p, along(k));
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
    middles[k] = (lo + hi) * 0.5f;
  }
  float difference = 1e30f;
  // The start value of 1e30 lets the first round run; each round then turns about the axis of the
  // worst direction.
  for (int round = 0; round < 20 && difference > 0.0005f; ++round) {
    difference = 0.0f;
    double bestscore = -1, bestangle = 0;
    int bestk = -1;
    for (int k = 0; k < kDirections; ++k) {
      const zpt3 u = along(k);
      float h[2] = {1e30f, 1e30f}, s[2] = {0, 0};
      for (const zpt3& p0 : support) {
        const zpt3 p = turned(*result, p0);
        const float at = vec3::dot(p, u) - middles[k];
        const int side = at < 0 ? 0 : 1;
        // Of points at about the same height the outer one wins: 50 away from the middle counts as
        // 0.05 lower, so the sides rest on a wide footing.
        const float height = p.z - 0.001f * std::fabs(at);
        if (height < h[side]) {
          h[side] = height;
          s[side] = at;
        }
      }
      // A side without a support point still holds 1e30, and such a direction has nothing to
      // compare.
      if (h[0] > 1e29f || h[1] > 1e29f) continue;
      const double dh = h[1] - h[0], spread = s[1] - s[0];
      // Height decides; the spread mostly settles near ties, as a spread of 100 adds just 0.04.
      const double score = std::fabs(dh) + 0.0004 * std::fabs(spread);
      // Points almost above one another would give a steep angle from a tiny spread, so they are
      // passed over.
      if (score > bestscore && spread > 0.005) {
        bestscore = score;
        bestk = k;
        bestangle = std::atan2(dh, spread);
        difference = static_cast<float>(std::fabs(dh));
      }
    }
    if (bestk < 0 || difference <= 0.0005f) break;
    // A round turns by at most 0.6 of the tilt, about 0.367 radians or 21 degrees; a steeper slope
    // is left to later rounds.
    bestangle = std::clamp(bestangle, -0.6 * kTilt, 0.6 * kTilt);
    const zpt3 a = across(bestk);
    const float ax[3] = {a.x, a.y, a.z};
    // Of the two senses of the turn the one that brings the sides level.
    zmatrix3d best = *result;
    float bestdiff = 1e30f;
    for (double sense : {1.0, -1.0}) {
      zmatrix3d t = followedby(*result, turnabout(ax, c, sense * bestangle));
      // Each turn is joined to the last result, so rounding would build up over the rounds; this
      // keeps the matrix a pure rotation.
      orthonormalise3d(&t);
      float h[2] = {1e30f, 1e30f};
      for (const zpt3& p0 : support) {
        const zpt3 p = turned(t, p0);
        const float at = vec3::dot(p, along(bestk)) - middles[bestk];
        h[at < 0 ? 0 : 1] = std::min(h[at < 0 ? 0 : 1], p.z - 0.001f * std::fabs(at));
      }
      const float diff = std::fabs(h[1] - h[0]);
      if (diff < bestdiff) {
        bestdiff = diff;
        best = t;
      }
    }
    *result = best;
  }
  // The value tested was measured before the last turn. Between 0.0005 and 0.5 the search has run
  // out of rounds but still counts as a success.
  return !(difference > 0.5f);
}

bool leveldesigns(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  zmatrix3d t;
  const bool ok = levelrotation(doc, &t);
  z3dstate* s = doc->foldmodel;
  const std::vector<zfolddesign*> designs = leveldesignsof(s);
  if (designs.empty()) return false;
  bool identity = true;
  // All 12 entries, turn and shift, must match within 1e-7; then no undo step is opened.
  for (int i = 0; i < 12; ++i) identity = identity && std::fabs(t.m[i] - kIdentity3d.m[i]) < 1e-7f;
  if (identity) return false;
  if (push3dundo(s, 1) == nullptr) return false;
  // Poses of the designs turned: the selection, or every design.
  if (s->designselection != nullptr) takeselposes(doc);
  else takeallposes(doc);
  for (zfolddesign* d : designs) transformdesign(t, d);
  // Designs glued to a levelled selection follow it; when every design
  // turned together, what is glued turned with it.
  if (s->designselection != nullptr) refoldselectedgroups(doc);
  iClearShadow_impl(doc);
  carrycollisionstops(doc, nullptr);
  trim3dundo(doc);
  dropdragbitmap(doc);
  s->bboxpending = 0;
  // The levelled designs stand differently in the view: it fits them at
  // its next draw.
  if (zview_tag* view = getcurview(); view != nullptr && doc == getcurdoc())
    setcamera3d(doc, view, view->winwidth, view->winheight, 1, 0.3f);
  return ok;
}

void iLevel3dDesigns_impl() { leveldesigns(getcurdoc()); }

// Only selected designs count here, with no fallback to the whole scene; without one the three
// sizes are 0. Any of the pointers may be null.
void iget3dExtent_impl(float* x, float* y, float* z) {
  float e[6] = {0, 0, 0, 0, 0, 0};
  zdoc_tag* doc = getcurdoc();
  bool any = false;
  if (doc != nullptr && doc->foldmodel != nullptr) {
    z3dstate* s = doc->foldmodel;
    // The box starts inside out so that the first design replaces its bounds; it is copied to e
    // only when a design was found, or the sizes would come out as -2e30.
    float box[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
      if (!design3dselected(s, d)) continue;
      float b[6];
      designextent3d(doc, d, d, true, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
      for (int i = 0; i < 3; ++i) {
        box[i] = std::min(box[i], b[i]);
        box[i + 3] = std::max(box[i + 3], b[i + 3]);
      }
      any = true;
    }
    if (any)
      for (int i = 0; i < 6; ++i) e[i] = box[i];
  }
  if (x != nullptr) *x = e[3] - e[0];
  if (y != nullptr) *y = e[4] - e[1];
  if (z != nullptr) *z = e[5] - e[2];
}
