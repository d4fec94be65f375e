#include "core/fold/drags3d.h"

#include <algorithm>
#include <cmath>

#include "core/fold/designmoves.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/pick3d.h"
#include "core/fold/picture3d.h"
#include "core/fold/render3d.h"
#include "core/fold/toolrecords.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Snap modes of the renderer's snap service.
constexpr int kSnapToEdgePoint = 1;
constexpr int kSnapToEdgeEnds = 3;

// The most designs a document holds with the copies of an array.
constexpr int kMaxDesigns = 28000;
constexpr int kMaxPerAxis = 20;

zpt3 pt(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

float pixeldistance(z3dcamera* camera, zpt3 p, float mx, float my) {
  float v[3] = {p.x, p.y, p.z}, s[2];
  projectpoint3d(camera, v, s);
  return std::hypot(s[0] - mx, s[1] - my);
}

// The direction the camera looks in at a point.
zpt3 viewdirection(const z3dcamera* camera, zpt3 at) {
  if (camera->perspective != 0) return vec3::unit(vec3::sub(at, pt(camera->eye)), 1e-12f);
  return vec3::unit(vec3::sub(pt(camera->target), pt(camera->eye)), 1e-12f);
}

int designcount(const z3dstate* s) {
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++n;
  return n;
}

int arraycount(float along, float gutter, float pitch) {
  if (!(pitch > 0.0f)) return 1;
  const double c = (std::fabs(along) + gutter) / pitch + 0.6;
  if (!(c < kMaxPerAxis)) return kMaxPerAxis;
  return std::max(1, static_cast<int>(c));
}

}  // namespace

float lengthsnap(z3dcamera* camera, float step, float tolerance, float mx, float my, const float direction[3],
                 const float end[3], float length) {
  if (camera == nullptr || !(step > 0.0f) || !std::isfinite(length)) return length;
  const float rounded = std::copysign(std::round(std::fabs(length) / step) * step, length);
  const zpt3 moved = vec3::add(pt(end), vec3::mul(pt(direction), rounded - length));
  return pixeldistance(camera, moved, mx, my) < tolerance ? rounded : length;
}

int iDragArrayCopy_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, int phase) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  zarraycopy* a = s != nullptr ? s->arraycopydata : nullptr;
  if (a == nullptr || view == nullptr) return 0;
  z3dcamera* cam = &view->camera;
  const float mx = static_cast<float>(x), my = static_cast<float>(y);
  const zpt3 u = pt(a->xaxis), v = pt(a->yaxis);
  if (phase == 1 || phase == 2) {
    float hit[3];
    if (!pickonplane(cam, a->boxcentre, a->zaxis, mx, my, hit)) return 0;
    const zpt3 q = vec3::sub(pt(hit), pt(a->boxcentre));
    const float qu = vec3::dot(q, u), qv = vec3::dot(q, v);
    a->dirsign[0] = qu < 0.0f ? -1.0f : 1.0f;
    a->dirsign[1] = qv < 0.0f ? -1.0f : 1.0f;
    a->counts[0] = arraycount(qu, a->gutter[0], a->step[0]);
    a->counts[1] = arraycount(qv, a->gutter[1], a->step[1]);
    a->counts[2] = 1;
    a->perlayer = a->counts[0] * a->counts[1];
    zpt3 far = pt(a->boxcentre);
    far = vec3::along(far, u, static_cast<float>(a->counts[0] - 1) * a->dirsign[0] * a->step[0]);
    far = vec3::along(far, v, static_cast<float>(a->counts[1] - 1) * a->dirsign[1] * a->step[1]);
    put(far, a->farcorner);
  }
  // The height is read on the upright plane through the far corner that
  // faces the viewer best.
  const zpt3 far = pt(a->farcorner);
  const zpt3 look = viewdirection(cam, far);
  float normal[3];
  put(std::fabs(vec3::dot(look, u)) >= std::fabs(vec3::dot(look, v)) ? u : v, normal);
  float hit[3];
  if (pickonplane(cam, a->farcorner, normal, mx, my, hit)) {
    const float h = vec3::dot(vec3::sub(pt(hit), far), pt(a->zaxis2));
    a->height = a->container != nullptr ? h : std::fabs(h);
  }
  if (phase == 3) {
    const float pitch = a->boxsize[2] + a->gutter[2];
    int layers = pitch > 0.0f ? static_cast<int>(std::fmin((a->gutter[2] + a->height) / pitch + 0.8f, 1e6f)) : 1;
    layers = std::max(1, layers);
    const int percell = std::max(1, a->nselected);
    const int room = (kMaxDesigns - designcount(s)) / std::max(1, a->perlayer * percell);
    layers = std::min(layers, std::min(kMaxPerAxis, room));
    a->counts[2] = std::max(1, layers);
  }
  a->totalcopies = std::max(1, a->perlayer) * a->counts[2];
  s->editmode = 6;
  return 1;
}

namespace {

// Snaps a point of the plane to its outline: an inside point, or the
// start, middle or end of the nearest outline item, whichever shows
// nearest the mouse within the tolerance; else the nearest outline point
// when it shows within the tolerance.
zpt3 outlinesnap(z3dcamera* cam, const zdragplane& plane, zpt3 p, float tol, float mx, float my) {
  const zpt3 local = invxformpt3d(p, plane.planexform);
  zcoord_tag nearest{};
  zitem* item = nearestitem(plane.planeoutline, {local.x, local.y}, &nearest, nullptr);
  if (item == nullptr) return p;
  const auto lift = [&](zcoord_tag c) { return xformpt3d({c.x, c.y, local.z}, plane.planexform); };
  zcoord_tag s{}, e{}, m{};
  zitem* keep = item->next;
  item->next = nullptr;
  chainends(item, &s, &e);
  item->next = keep;
  igetmidpt_impl(item, &m);
  float best = tol;
  zpt3 chosen = p;
  bool found = false;
  for (zcoord_tag c : {zcoord_tag{plane.insidept[0], plane.insidept[1]}, s, m, e}) {
    const zpt3 q = lift(c);
    const float d = pixeldistance(cam, q, mx, my);
    if (d < best) {
      best = d;
      chosen = q;
      found = true;
    }
  }
  if (found) return chosen;
  const zpt3 onitem = lift(nearest);
  return pixeldistance(cam, onitem, mx, my) < tol ? onitem : p;
}

// Whether a point of the plane lies in the region: an odd number of its
// loops hold it (on a loop's line counts as held).
bool inregion(const zholesec* region, zcoord_tag q) {
  int held = 0;
  for (const zholesec* l = region; l != nullptr; l = l->next)
    if (l->tree != nullptr && pointinloop(&q, l->tree, 0.001f) <= 1) ++held;
  return (held & 1) != 0;
}

// A point of the region next to one outside it: just past the nearest
// point of the region's lines, seen from the point; the point itself when
// none is found.
zcoord_tag intoregion(const zholesec* region, zcoord_tag q) {
  zcoord_tag best = q;
  float bestd = 1e30f;
  for (const zholesec* l = region; l != nullptr; l = l->next) {
    zcoord_tag on{};
    if (nearestitem(l->items, q, &on, nullptr) == nullptr) continue;
    const float d = std::hypot(on.x - q.x, on.y - q.y);
    if (d < bestd) {
      bestd = d;
      best = on;
    }
  }
  if (!(bestd < 1e30f)) return q;
  const float ux = bestd > 0.0f ? (best.x - q.x) / bestd : 0.0f, uy = bestd > 0.0f ? (best.y - q.y) / bestd : 0.0f;
  for (float step : {0.005f, 0.02f, 0.1f}) {
    const zcoord_tag c{best.x + ux * step, best.y + uy * step};
    if (inregion(region, c)) return c;
  }
  return inregion(region, best) ? best : q;
}

// How far towards the target the selection's centre gets from a point of
// the region before it would leave it: the way is walked in steps short
// enough not to pass over a band, and the last step halved down to the
// region's edge.
zcoord_tag walkstraight(const zholesec* region, zcoord_tag from, zcoord_tag to) {
  if (!inregion(region, from)) from = intoregion(region, from);
  if (!inregion(region, from)) return from;
  const float length = std::hypot(to.x - from.x, to.y - from.y);
  if (!std::isfinite(length)) return from;
  const int steps = std::clamp(static_cast<int>(std::ceil(length / 0.25f)), 1, 4000);
  const auto along = [&](float t) { return zcoord_tag{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}; };
  float last = 0.0f;
  for (int k = 1; k <= steps; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(steps);
    if (inregion(region, along(t))) {
      last = t;
      continue;
    }
    float out = t;
    for (int round = 0; round < 30 && (out - last) * length > 1e-3f; ++round) {
      const float mid = (last + out) * 0.5f;
      (inregion(region, along(mid)) ? last : out) = mid;
    }
    return along(last);
  }
  return to;
}

float distance2d(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Stopped short, the selection slides along the edge it met: what is left
// of the way is walked along one plane axis and then the other, in the
// order that ends nearer the target.
zcoord_tag walkinregion(const zholesec* region, zcoord_tag from, zcoord_tag to) {
  const zcoord_tag stop = walkstraight(region, from, to);
  if (distance2d(stop, to) < 1e-3f) return stop;
  zcoord_tag best = stop;
  for (int first = 0; first < 2; ++first) {
    zcoord_tag at = stop;
    for (int k = 0; k < 2; ++k) {
      const bool alongx = (k == 0) == (first == 0);
      at = walkstraight(region, at, alongx ? zcoord_tag{to.x, at.y} : zcoord_tag{at.x, to.y});
    }
    if (distance2d(at, to) < distance2d(best, to)) best = at;
  }
  return best;
}

}  // namespace

int iDragOnPlane_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, int continuing) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  zplanedrag* p = s != nullptr ? s->planedragdata : nullptr;
  if (p == nullptr) return 0;
  const float mx = static_cast<float>(x), my = static_cast<float>(y);
  zpt3 point = pt(p->plane.anchor);
  if (view != nullptr) {
    z3dcamera* cam = &view->camera;
    float hit[3];
    float snapped[3];
    if (p->snapoff == 0 && snapdragpoint3d(doc, view, mx, my, p->snaptol, kSnapToEdgePoint, snapped, nullptr)) {
      // A snapped point off the plane moves the selection by as much as
      // lies in the plane.
      const zpt3 n = vec3::unit(pt(p->plane.normal), 1e-12f);
      const zpt3 d = vec3::sub(pt(snapped), pt(p->plane.anchor));
      point = vec3::add(pt(p->plane.anchor), vec3::sub(d, vec3::mul(n, vec3::dot(d, n))));
    } else if (pickonplane(cam, p->plane.anchor, p->plane.normal, mx, my, hit)) {
      point = pt(hit);
    }
    if (p->outlinesnap != 0 && p->plane.planeoutline != nullptr && p->snapoff == 0)
      point = outlinesnap(cam, p->plane, point, p->snaptol, mx, my);
  }
  if (p->region != nullptr) {
    // The selection slides from where it is towards the point and stops
    // at the region's edge.
    const zpt3 was = invxformpt3d(pt(p->current), p->plane.planexform);
    const zpt3 want = invxformpt3d(point, p->plane.planexform);
    const zcoord_tag at = walkinregion(p->region, {was.x, was.y}, {want.x, want.y});
    point = xformpt3d({at.x, at.y, want.z}, p->plane.planexform);
  }
  put(point, p->current);
  put(vec3::add(vec3::sub(point, pt(p->plane.anchor)), pt(p->baseoffset)), p->offset);
  if (continuing != 0) {
    s->editmode = 1;
    s->dragfield = 0;
    return 1;
  }
  s->editmode = 0;
  zmatrix3d t = kIdentity3d;
  for (int i = 0; i < 3; ++i) t.m[9 + i] = p->offset[i];
  // One undo step holds where the selected designs stood; the floor
  // shadow they cast stood there too.
  transformselection(doc, t);
  clearshadow(doc);
  return 1;
}

namespace {

constexpr float kAngleStep = 0.08726646f;  // 5 degrees

// The candidate the mouse is over: of the faces whose plane point under
// the mouse lies inside them the nearest to the eye; else the one whose
// outline shows nearest within the tolerance; else the first.
int chooseconline(z3dconlinetool* t, z3dcamera* cam, float mx, float my, float tol) {
  int best = -1, near = -1;
  float bestdepth = 1e10f, neardist = tol;
  for (int k = 0; k < t->count && k < kConlineEntries; ++k) {
    const z3dconlineentry& e = t->entries[k];
    if (e.face == nullptr) continue;
    float hit[3];
    if (!pickonplane(cam, e.start3d, e.normal, mx, my, hit)) continue;
    const zpt3 g = invxformpt3d(pt(hit), e.face->facetransform);
    const zcoord_tag flat{g.x, g.y};
    if (faceinside(e.face, flat) <= 1) {
      const float depth = dist3d(pt(hit), pt(cam->eye));
      if (depth < bestdepth) {
        bestdepth = depth;
        best = k;
      }
      continue;
    }
    zcoord_tag onoutline{};
    if (nearestitem(e.face->outlineitems, flat, &onoutline, nullptr) == nullptr) continue;
    const float d = pixeldistance(cam, xformpt3d({onoutline.x, onoutline.y, 0.0f}, e.face->facetransform), mx, my);
    if (d < neardist) {
      neardist = d;
      near = k;
    }
  }
  return best >= 0 ? best : near >= 0 ? near : 0;
}

}  // namespace

float iDrag3dConLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float step, float tol,
                          int* anglemode) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  z3dconlinetool* t = s != nullptr ? s->conlinedata : nullptr;
  if (anglemode != nullptr) *anglemode = 0;
  if (t == nullptr || t->count <= 0 || view == nullptr) return 0.0f;
  z3dcamera* cam = &view->camera;
  const float mx = static_cast<float>(x), my = static_cast<float>(y);
  if (!std::isfinite(tol) || tol < 0.0f) tol = 0.0f;
  t->chosen = chooseconline(t, cam, mx, my, tol);
  // The line may end on a point of the designs the cursor snaps to; a
  // snap onto the other candidate's face picks that candidate.
  setcurdoc(doc);
  setcur3dstate(s);
  setcurview(view);
  float snapped[3];
  zfoldface* snapface = nullptr;
  bool snap = snapdragpoint3d(doc, view, mx, my, tol, kSnapToEdgeEnds, snapped, &snapface);
  if (snap && t->count == 2 && snapface != nullptr && snapface == t->entries[1 - t->chosen].face)
    t->chosen = 1 - t->chosen;
  const z3dconlineentry& e = t->entries[t->chosen];
  if (anglemode != nullptr) *anglemode = e.anglemode;
  const zpt3 start = pt(e.start3d), dir = pt(e.direction), n = pt(e.normal);
  // An angle is read on the face: a snap point standing off its plane
  // by more than the board does not set it.
  if (snap && e.anglemode != 0) {
    const float caliper = e.design != nullptr ? e.design->caliper() : 0.0f;
    const zpt3 un = vec3::unit(n, 1e-12f);
    if (std::fabs(vec3::dot(vec3::sub(pt(snapped), start), un)) > caliper + 0.005f) snap = false;
  }
  float hit[3];
  if (snap) {
    for (int i = 0; i < 3; ++i) hit[i] = snapped[i];
  } else if (!pickonplane(cam, e.start3d, e.normal, mx, my, hit)) {
    return e.anglemode != 0 ? t->lastangle : t->lastlength;
  }
  const zpt3 drag = vec3::sub(pt(hit), start);
  if (e.anglemode != 0) {
    const float length = vec3::len(drag);
    const zpt3 inplane = vec3::sub(drag, vec3::mul(n, vec3::dot(drag, n)));
    const zpt3 u = vec3::unit(inplane, 1e-12f);
    const float dt = vec3::dot(u, dir), cr = vec3::dot(vec3::cross(dir, u), n);
    const float d = std::fabs(dt), c = std::fabs(cr);
    t->perpendicular = static_cast<int16_t>(t->mode == 0 && d < c ? 1 : 0);
    float angle = t->perpendicular != 0 ? std::atan2(d, c) : std::atan2(c, d);
    t->signs[0] = dt < 0.0f ? -1.0f : 1.0f;
    t->signs[1] = cr < 0.0f ? -1.0f : 1.0f;
    t->lastlength = length;
    if (!snap && (t->mode == 0 || t->mode == 1)) {
      // Whole steps of 5 degrees when the line so turned still ends by the
      // mouse.
      const float rounded = std::round(angle / kAngleStep) * kAngleStep;
      const float a = t->perpendicular != 0 ? 1.5707964f - rounded : rounded;
      const zpt3 side = vec3::cross(n, dir);
      const zpt3 way = vec3::add(vec3::mul(dir, t->signs[0] * std::cos(a)), vec3::mul(side, t->signs[1] * std::sin(a)));
      if (pixeldistance(cam, vec3::along(start, way, length), mx, my) < tol) angle = rounded;
    }
    t->lastangle = angle;
    return angle;
  }
  const float along = vec3::dot(drag, dir);
  t->negative = static_cast<int16_t>(along < 0.0f ? 1 : 0);
  float end[3];
  put(vec3::along(start, dir, along), end);
  const float value = std::fabs(snap ? along : lengthsnap(cam, step, tol, mx, my, e.direction, end, along));
  t->lastlength = value;
  return value;
}

void iDrag3DLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float step, float tol,
                      float* value, float* length) {
  int mode = 0;
  const float v = iDrag3dConLine_impl(doc, view, wnd, x, y, step, tol, &mode);
  if (value != nullptr) *value = v;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (length != nullptr) *length = s != nullptr && s->conlinedata != nullptr ? s->conlinedata->lastlength : 0.0f;
}
