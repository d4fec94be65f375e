/*
 * Turns a pick on folded panels into a stacking order and writes that order into their folds as
 * layer offsets. A pick ray gives the panels lying at that spot, nearest the eye first, and the
 * list is refused or shortened when they are not one stack. Outlines and hinges are then carried
 * into the flat plane of the first entry, split into two groups by hinge direction and area, and
 * given whole-number levels. The levels become offsets in calipers on the hinges, inside one undo
 * step, and the designs are refolded. The picked face's unit normal is the common axis for
 * distances and signs throughout.
 */
#include "3d/edit/panelpriority.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "3d/scene/selection.h"
#include "core/fold/closurepanels.h"
#include "core/fold/closurestyles.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/outlinerepair.h"
#include "core/fold/pick3d.h"
#include "core/fold/picture3d.h"
#include "core/fold/refold.h"
#include "core/fold/stackedfaces.h"
#include "core/fold/undo3d.h"
#include "core/geom/itemends.h"
#include "core/geom/vec3d.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"

namespace {

// Slack in scene units: it keeps the caliper limits above zero for a design without thickness, and
// is how far a point may lie off a hinge line and still count as on it.
constexpr float kOn = 0.005f;
// Folds turned this far (170 degrees) or more lie on their faces: they
// keep no layer offset.
constexpr float kFlatFold = 2.967059f;
// The list is sorted by depth before it is cut to this size, so the entries nearest the eye are
// the ones that stay.
constexpr int kCapacity = 24;
// Faces whose normals lie within about ten degrees of the picked face's
// count as lying on it.
constexpr float kParallel = 0.985f;

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void put(const zpt3& p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}
// The negated comparison also turns away a NaN length. On false the vector is left as it was, so
// callers that go on must check the answer.
bool unit3(float v[3]) {
  const float l = std::sqrt(dot3(v, v));
  if (!(l > 0.0f) || !std::isfinite(l)) return false;
  for (int k = 0; k < 3; ++k) v[k] /= l;
  return true;
}

// The face's frame in the scene at a point of it: the point's flat place
// c, its image o and the images of the flat x and y steps from it. A bent
// face gives the frame of the part that holds the point.
void faceframe(zfolddesign* d, zfoldface* f, const float at[3], float c[2], float o[3], float ex[3], float ey[3]) {
  // Only the flat place c is kept from this call. The steps below are one flat unit long, so the
  // plain differences of the images serve as axes without a division.
  float near[3], nn[3];
  facepointof3d(d, f, at, c, near, nn);
  const float p0[2] = {c[0], c[1]}, px[2] = {c[0] + 1.0f, c[1]}, py[2] = {c[0], c[1] + 1.0f};
  zpt3 a{}, b{}, q{}, n{};
  getfacepoint3d(d, f, p0, &a, &n);
  getfacepoint3d(d, f, px, &b, &n);
  getfacepoint3d(d, f, py, &q, &n);
  put(a, o);
  ex[0] = b.x - a.x, ex[1] = b.y - a.y, ex[2] = b.z - a.z;
  ey[0] = q.x - a.x, ey[1] = q.y - a.y, ey[2] = q.z - a.z;
}

// The 2D map from the flat coordinates of entry e's face into those of
// entry r's face, through the frames of both at their reference points.
ztransform_tag planetransform(const zoverlappanel& r, const zoverlappanel& e) {
  // A flat point p of e lies in the scene at o + x(p0 - c[0]) + y(p1 - c[1]); taking that relative
  // to o0 along x0 and y0 and adding c0 gives the map, and any gap along the normal drops out.
  // With aligned axes, d = 0, c0 = (2, 3) and c = (5, 1), the shift is (-3, 2), so (5, 1) lands on
  // (2, 3). Faces looking opposite ways give a mirroring map, which turns their outlines round.
  float c0[2], o0[3], x0[3], y0[3], c[2], o[3], x[3], y[3];
  faceframe(r.design, r.face, r.refpoint, c0, o0, x0, y0);
  faceframe(e.design, e.face, e.refpoint, c, o, x, y);
  unit3(x0);
  unit3(y0);
  const float d[3] = {o[0] - o0[0], o[1] - o0[1], o[2] - o0[2]};
  const float m11 = dot3(x0, x), m12 = dot3(x0, y), m21 = dot3(y0, x), m22 = dot3(y0, y);
  return {c0[0] + dot3(x0, d) - m11 * c[0] - m12 * c[1], c0[1] + dot3(y0, d) - m21 * c[0] - m22 * c[1], m11, m12,
          m21, m22};
}

zcoord_tag apply(const ztransform_tag& t, const float p[2]) {
  return {t.tx + t.m11 * p[0] + t.m12 * p[1], t.ty + t.m21 * p[0] + t.m22 * p[1]};
}

// One entry's working data in the plane of the first panel.
struct zstackwork {
  zitem* outline = nullptr;  // owned
  float hinge[4] = {};       // start x, y, end x, y
  float tangent[2] = {};
  float distance = 0.0f;     // from the first panel along the picked normal
  float area = 0.0f;
  // First -1 for a hinge parallel to the first panel's or -2 for a crossing one; once the areas
  // are summed, 0 for the group with the larger total and 1 for the other.
  int mark = 0;
};

// The folds whose offsets the stack changes, each noted once in the undo
// step before its first change.
struct zfoldnotes {
  z3dundostep* undo = nullptr;
  std::vector<const zfold*> noted;
  void note(zfolddesign* d, zfold* f) {
    if (std::find(noted.begin(), noted.end(), f) != noted.end()) return;
    noted.push_back(f);
    recordfold(undo, d, f);
  }
};

// value3 takes the offset as given, while angle2 takes a sign that depends on which side of the
// fold the face is. For a negative angle the fold's firstface gets -m and the other face m; for a
// positive angle it is the other way round.
void setoffset(zfoldnotes* notes, zfolddesign* d, zfold* f, const zfoldface* face, bool negativeangle, float m) {
  notes->note(d, f);
  f->value3 = m;
  f->angle2 = (f->firstface == face) == negativeangle ? -m : m;
}

}  // namespace

// Every plane is met by the same pick ray, so the hits of different faces can be compared
// directly. The normal is written only once the picked face's own plane has been met; the earlier
// returns of 0 leave it unset.
int collectoverlappanels(zdoc_tag* doc, z3dcamera* camera, zfolddesign* design, zfoldface* face, int capacity,
                         float x, float y, zoverlappanel* list, float normal[3], bool* overflow) {
  if (overflow != nullptr) *overflow = false;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr || design == nullptr || face == nullptr || list == nullptr || capacity < 1)
    return 0;
  // The picked face's point under the pick and its normal: where the pick
  // ray meets its plane, as for every other face.
  float qv[3], nv[3];
  {
    const float origin[2] = {0, 0};
    zpt3 q{}, n{};
    getfacepoint3d(design, face, origin, &q, &n);
    float o[3];
    put(q, o);
    put(n, nv);
    if (!unit3(nv) || !pickonplane(camera, o, nv, x, y, qv)) return 0;
  }
  float c[2], at[3], an[3];
  facepointof3d(design, face, qv, c, at, an);
  for (int k = 0; k < 3; ++k) normal[k] = nv[k];
  std::vector<zoverlappanel> found;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->vertexdata != nullptr || d->invisible != 0) continue;
    // Two designs of calipers 3 and 1.5 may lie up to 4.505 apart. A negative caliper counts as
    // zero, so it cannot shrink the limit.
    const float tolerance = std::max(design->caliper(), 0.0f) + std::max(d->caliper(), 0.0f) + kOn;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f->outlineitems == nullptr) continue;
      float hit[3], flat[2];
      // The picked face skips the tests below, above all the one for lying inside the outline: a
      // pick accepted just beside its edge would otherwise drop the very panel that was picked.
      if (f == face && d == design) {
        for (int k = 0; k < 3; ++k) hit[k] = qv[k];
        flat[0] = c[0];
        flat[1] = c[1];
      } else {
        float fc[2] = {0, 0};
        zpt3 fq{}, fn{};
        getfacepoint3d(d, f, fc, &fq, &fn);
        float fqv[3], fnv[3];
        put(fq, fqv);
        put(fn, fnv);
        // The absolute value lets in faces seen from their back, which are common where a panel is
        // folded over onto another.
        if (!unit3(fnv) || std::fabs(dot3(fnv, nv)) < kParallel) continue;
        if (!pickonplane(camera, fqv, fnv, x, y, hit)) continue;
        float at[3], an[3];
        facepointof3d(d, f, hit, flat, at, an);
        if (faceinside(f, {flat[0], flat[1]}) != 1) continue;
        // The gap is taken along the picked normal rather than along the ray, so a slanted view
        // does not make touching panels seem further apart.
        const float off[3] = {hit[0] - qv[0], hit[1] - qv[1], hit[2] - qv[2]};
        if (std::fabs(dot3(off, nv)) > tolerance) continue;
      }
      zoverlappanel e;
      e.face = f;
      e.design = d;
      zstackface r;
      r.face = f;
      r.design = d;
      setstackfold(&r);
      e.hinge = r.hinge;
      // A face hanging on no fold of its own (the design's base) moves
      // with all its folds.
      e.wholeface = f == d->basefacep || e.hinge == nullptr ? 1 : 0;
      if (e.hinge == nullptr) {
        // The stack is expressed through hinge offsets, so a face needs some fold to carry one.
        // The first fold in the list touching the face stands in, and a face touching none is left
        // out. wholeface was settled before this, so such a face stays marked as whole.
        for (zfold* g = d->foldlist; g != nullptr && e.hinge == nullptr; g = g->masterlink)
          if (g->firstface == f || g->secondface == f) e.hinge = g;
        if (e.hinge == nullptr) continue;
      }
      for (int k = 0; k < 3; ++k) e.refpoint[k] = e.hit[k] = hit[k];
      float ray[3] = {hit[0] - camera->eye[0], hit[1] - camera->eye[1], hit[2] - camera->eye[2]};
      // This is the distance from the eye and not along the normal, so the spread limits placed on
      // it further on depend on the viewing angle.
      e.depth = std::sqrt(dot3(ray, ray));
      e.picked = f == face && d == design ? 1 : 0;
      found.push_back(e);
    }
  }
  // Panels at equal depth keep the order of the design and face lists, so the same pick gives the
  // same list again.
  std::stable_sort(found.begin(), found.end(),
                   [](const zoverlappanel& a, const zoverlappanel& b) { return a.depth < b.depth; });
  if (static_cast<int>(found.size()) > capacity) {
    if (overflow != nullptr) *overflow = true;
    found.resize(static_cast<size_t>(capacity));
  }
  std::copy(found.begin(), found.end(), list);
  return static_cast<int>(found.size());
}

// Relies on the list being sorted by depth, as entry 0 serves as the top. With caliper 3 the limit
// is 1.355: depths 100, 100.01 and 103 spread too far, but if the first two lie within 0.02 along
// the normal they remain as a stack of two and the answer is 0. Two entries spread that far give 1
// at once.
int trimoverlapstack(zoverlappanel* list, int* count, const float normal[3]) {
  const int n = *count;
  if (n < 1 || list[0].design == nullptr) return 0;
  float lo = list[0].depth, hi = list[0].depth;
  for (int i = 1; i < n; ++i) {
    lo = std::min(lo, list[i].depth);
    hi = std::max(hi, list[i].depth);
  }
  const float limit = 0.45f * list[0].design->caliper() + kOn;
  if (!(hi - lo > limit)) return 0;
  if (n >= 3 && n <= 5) {
    std::vector<zoverlappanel> top;
    for (int i = 0; i < n; ++i) {
      const float d[3] = {list[i].hit[0] - list[0].hit[0], list[i].hit[1] - list[0].hit[1],
                          list[i].hit[2] - list[0].hit[2]};
      if (std::fabs(dot3(d, normal)) <= 0.02f) top.push_back(list[i]);
    }
    // Entry 0 is at distance zero from itself and so is always in; two or more means at least one
    // other panel lies with it.
    if (top.size() >= 2) {
      std::copy(top.begin(), top.end(), list);
      *count = static_cast<int>(top.size());
      return 0;
    }
  }
  return 1;
}

// The cross product of a point's offset with the hinge, divided by the hinge length, is its
// distance from the endless line. For a hinge from (0, 0) to (10, 0) the point (4, 0.003) gives
// 0.03 / 10 = 0.003 and passes. The answer is false when no entry follows i or its hinge is too
// short to give a direction, and a NaN fails as well.
bool hingeslinedup(const float (*h)[4], int i, int count) {
  if (i + 1 >= count) return false;
  const float dx = h[i][2] - h[i][0], dy = h[i][3] - h[i][1];
  const float l = std::hypot(dx, dy);
  if (!(l > kOn)) return false;
  const auto off = [&](float px, float py) { return std::fabs((px - h[i][0]) * dy - (py - h[i][1]) * dx) / l; };
  for (int j = i + 1; j < count; ++j)
    if (!(off(h[j][0], h[j][1]) <= kOn) || !(off(h[j][2], h[j][3]) <= kOn)) return false;
  return true;
}

void applypanelstack(zdoc_tag* doc, zoverlappanel* list, int n, int levels, const float normal[3]) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || list == nullptr || n < 1 || list[0].design == nullptr) return;
  float lo = list[0].depth, hi = list[0].depth;
  bool whole = false;
  int lastlevel = 0;
  float lastdepth = 0.0f;
  for (int i = 0; i < n; ++i) {
    lo = std::min(lo, list[i].depth);
    hi = std::max(hi, list[i].depth);
    if (list[i].wholeface != 0) whole = true;
    else {
      // Overwritten on each pass, so the last entry not marked wholeface becomes the reference
      // that whole faces are measured from.
      lastlevel = list[i].level;
      lastdepth = list[i].depth;
    }
  }
  // Panels this far apart are not one stack.
  if (hi - lo > 2.0f * list[0].design->caliper() + kOn) return;
  zfoldnotes notes;
  // Opened only after the checks above, so a stack that is turned down leaves no empty undo step
  // behind.
  notes.undo = push3dundo(s, 1);
  for (zselnode3d* g = s->foldselection; g != nullptr; g = g->next)
    if (g->design != nullptr)
      for (zfoldface* f = g->design->facelist; f != nullptr; f = f->next) f->changed = 0;
  const float refdepth = whole ? lastdepth : 0.5f * (lo + hi);
  // Nearly parallel panels are turned to lie exactly parallel.
  for (int i = 0; i < n; ++i) {
    zoverlappanel& e = list[i];
    // When a whole face is in the stack, only whole faces are turned and the panels hanging on a
    // hinge of their own hold still.
    if (e.hinge == nullptr || e.face == nullptr || (whole && e.wholeface == 0)) continue;
    zpt3 a{}, b{}, na{}, nb{};
    getfacepoint3d(e.design, e.face, e.hinge->start, &a, &na);
    getfacepoint3d(e.design, e.face, e.hinge->end, &b, &nb);
    const zvec3d from{a.x, a.y, a.z}, to{b.x, b.y, b.z}, up{normal[0], normal[1], normal[2]};
    zvec3d u, pn{na.x, na.y, na.z}, w;
    if (!(unitvector3d(&from, &to, &u) > 0.0f) || !(normalise3d(&pn) > 0.0f)) continue;
    // The sine says how far the panel is from parallel and w is the axis of that turn. Below 1e-5
    // there is nothing to correct, and from 0.1 (about 5.7 degrees) the tilt is left as it is. The
    // arcsine has no sign, so it is flipped once when the panel faces against the normal and once
    // more when w runs against the hinge: a sine of 0.05 with both reversed turns by about +0.05
    // again.
    const float sine = unitcross3d(&pn, &up, &w);
    const float cosine = dot3d(&pn, &up);
    float turn = 0.0f;
    if (sine > 1e-5f && sine < 0.1f) {
      turn = std::asin(sine);
      if (cosine < 0.0f) turn = -turn;
      if (dot3d(&w, &u) < 0.0f) turn = -turn;
    }
    // Must come before the angle and offsets are touched, since the undo step is to hold the fold
    // as it was.
    notes.note(e.design, e.hinge);
    for (zfoldface* f : {e.hinge->firstface, e.hinge->secondface})
      if (f != nullptr) releasefacenode(doc, e.design, f);
    e.hinge->angle += turn;
    // Cleared even when no turn was needed: a hinge at or past kFlatFold gets no new offset below
    // and would otherwise keep its old one.
    e.hinge->angle2 = e.hinge->value3 = 0.0f;
    for (zfoldface* f : {e.hinge->firstface, e.hinge->secondface})
      if (f != nullptr) f->changed = 1;
  }
  // The offsets, in calipers, from the levels.
  const float span = levels > 1 ? static_cast<float>(levels - 1) : 1.0f;
  for (int i = 0; i < n; ++i) {
    zoverlappanel& e = list[i];
    if (e.hinge == nullptr || e.design == nullptr) continue;
    // Without a whole face the levels spread evenly about zero: two levels give -0.5 and 0.5, and
    // three give -0.75, 0 and 0.75 after the widening by 1.5. With a whole face they count from
    // the reference panel's level instead, which gets 0.
    float f = whole ? static_cast<float>(e.level - lastlevel) / span : static_cast<float>(e.level) / span - 0.5f;
    if (levels > 2) f *= 1.5f;
    const float caliper = e.design->caliper();
    // The depth a panel already has relative to the reference is added to its level, in calipers.
    // At caliper 3, a panel 1.5 deeper than refdepth with f = 0.5 gets m = 1. Without a caliper
    // the level alone counts, which avoids dividing by zero.
    const float m = (caliper > 0.0f ? (e.depth - refdepth) / caliper : 0.0f) + f;
    const bool negative = e.hinge->angle < 0.0f;
    if (std::fabs(e.hinge->angle) < kFlatFold) setoffset(&notes, e.design, e.hinge, e.face, negative, m);
    if (e.wholeface == 0) continue;
    for (zfold* g = e.design->foldlist; g != nullptr; g = g->masterlink) {
      if (g == e.hinge || (g->firstface != e.face && g->secondface != e.face)) continue;
      if (std::fabs(g->angle) < kFlatFold) setoffset(&notes, e.design, g, e.face, negative, m);
    }
  }
  // Every design of the stack is folded and drawn again, however many
  // there are.
  std::vector<zfolddesign*> designs;
  for (int i = 0; i < n; ++i)
    if (list[i].design != nullptr && std::find(designs.begin(), designs.end(), list[i].design) == designs.end())
      designs.push_back(list[i].design);
  for (zfolddesign* d : designs) {
    releasedesignfaces(doc, d);
    refolddesign(doc, d, false);
  }
  trim3dundo(doc);
}

// Returns 0 when no usable panel was picked, 2 when the picked spot holds a single panel, 3 when
// the panels are more than one stack, and 1 once the stack has been handled. The fold selection is
// cleared first, so it is lost even when the answer is 0.
int iSetPanelPriority_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float tol) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  clear3dselection(doc, &s->foldselection);
  if (view == nullptr) return 0;
  z3dcamera* camera = &view->camera;
  zfoldface* face = nullptr;
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  // A pick just beside a panel's edge still takes the panel.
  zfolddesign* design = pick3ddesign(doc, view, x, y, tol, &face, nullptr);
  if (design == nullptr || face == nullptr || design->copynumber >= 1) return 0;
  zoverlappanel list[kCapacity];
  float normal[3];
  bool overflow = false;
  int n = collectoverlappanels(doc, camera, design, face, kCapacity, px, py, list, normal, &overflow);
  const int spread = n >= 2 ? trimoverlapstack(list, &n, normal) : 0;
  if (n == 0) return 0;
  if (n == 1) return 2;
  if (spread != 0) return 3;
  // Everything in the plane of the first panel.
  std::vector<zstackwork> work(static_cast<size_t>(n));
  float parallel = 0.0f, crossing = 0.0f;
  for (int i = 0; i < n; ++i) {
    zstackwork& w = work[static_cast<size_t>(i)];
    const zoverlappanel& e = list[i];
    const zitem* source = e.face->outlineitems;
    // A copy, because the mapping and reversal below would otherwise change the face's own
    // outline.
    w.outline = icopyitemlist_impl(source, nullptr);
    const ztransform_tag t =
        i == 0 ? ztransform_tag{0, 0, 1, 0, 0, 1} : planetransform(list[0], e);
    if (i > 0) itransitemlist_impl(&t, w.outline);
    const zcoord_tag a = apply(t, e.hinge->start), b = apply(t, e.hinge->end);
    w.hinge[0] = a.x, w.hinge[1] = a.y, w.hinge[2] = b.x, w.hinge[3] = b.y;
    const float l = std::hypot(b.x - a.x, b.y - a.y);
    w.tangent[0] = l > 0.0f ? (b.x - a.x) / l : 0.0f;
    w.tangent[1] = l > 0.0f ? (b.y - a.y) / l : 0.0f;
    // The cosine between this hinge and the first one. Past 0.84 (within about 33 degrees) either
    // way along counts as parallel, but only if both entries agree on wholeface. Entry 0 is
    // compared with itself, its tangent having just been set.
    const float d = w.tangent[0] * work[0].tangent[0] + w.tangent[1] * work[0].tangent[1];
    w.area = calcchainarea(w.outline);
    // A face seen from its back lands turned round: the overlap test wants
    // every outline counter-clockwise.
    if (w.area < 0.0f) reverseitemlist(&w.outline);
    w.area = std::fabs(w.area);
    // One broken outline would otherwise spoil the area sum of its whole group.
    if (!std::isfinite(w.area)) w.area = 0.0f;
    if (std::fabs(d) > 0.84f && (i == 0 || e.wholeface == list[0].wholeface)) {
      parallel += w.area;
      w.mark = -1;  // parallel, settled below
    } else {
      crossing += w.area;
      w.mark = -2;
    }
  }
  // Parallel areas of 300 and 200 against a crossing one of 400 make the parallel panels group 0,
  // with K = 2. Equal totals make the crossing panels group 0.
  const bool parallellarger = parallel > crossing;
  int k0 = 0;
  for (zstackwork& w : work) {
    w.mark = (w.mark == -1) == parallellarger ? 0 : 1;
    if (w.mark == 0) ++k0;
  }
  const int K = k0;
  bool coplanar = true;
  for (int i = 0; i < n; ++i) {
    const float d[3] = {list[i].hit[0] - list[0].hit[0], list[i].hit[1] - list[0].hit[1],
                        list[i].hit[2] - list[0].hit[2]};
    // Measured from the entry nearest the eye, so this has to run before the sort below puts
    // another entry in place 0.
    work[static_cast<size_t>(i)].distance = dot3(normal, d);
    if (std::fabs(work[static_cast<size_t>(i)].distance) > 0.02f) coplanar = false;
  }
  bool picked0 = false, picked1 = false;
  for (int i = 0; i < n; ++i)
    if (list[i].picked != 0) (work[static_cast<size_t>(i)].mark == 0 ? picked0 : picked1) = true;
  // Group 0 first, then group 1, each by decreasing area.
  for (int pass = 0; pass < n; ++pass) {
    // list and work describe the same panels by index, so both are swapped together. Areas within
    // 0.02 percent count as equal and keep their nearest-first order: 1000 stays ahead of 1000.1.
    // That tolerance is not a strict ordering, which std::sort would require; the bound of n
    // passes ends the loop regardless.
    bool swapped = false;
    for (int i = 0; i + 1 < n; ++i) {
      const zstackwork &a = work[static_cast<size_t>(i)], &b = work[static_cast<size_t>(i + 1)];
      if ((a.mark == b.mark && a.area < 0.9998f * b.area) || (a.mark != b.mark && a.mark == 1)) {
        std::swap(work[static_cast<size_t>(i)], work[static_cast<size_t>(i + 1)]);
        std::swap(list[i], list[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
  // Tells whether a group needs two levels, judged by its two largest panels. The size check comes
  // first because for an empty second group first equals n, past the end of both arrays.
  const auto doubled = [&](int first, int size) {
    if (size < 2) return 0;
    return outlinesoverlap(list[first].design->caliper(), work[static_cast<size_t>(first)].outline,
                           work[static_cast<size_t>(first + 1)].outline)
               ? 1
               : 0;
  };
  const int t0 = doubled(0, K), t1 = doubled(K, n - K);
  // One level for each group and one more for each group whose panels overlap. With n = 3, K = 2
  // and only the first pair overlapping, that is 3; the cap at n below keeps two panels at two
  // levels.
  int L = t0 + t1 + 2;
  if (L > 2 && K == n && n > 2) {
    std::vector<float> h(static_cast<size_t>(4 * n));
    for (int i = 0; i < n; ++i) std::copy(work[static_cast<size_t>(i)].hinge, work[static_cast<size_t>(i)].hinge + 4,
                                          h.begin() + 4 * i);
    // With one group of three or more, the panels after the largest can share a level when their
    // hinges lie on one line, so two levels are enough. The flat array is read as rows of four
    // numbers, one row per entry.
    if (hingeslinedup(reinterpret_cast<const float(*)[4]>(h.data()), 1, n)) L = 2;
  }
  L = std::min(n, L);
  const bool mixed = (picked0 && picked1) || (picked0 && !picked1 && t0 == 0);
  bool below = false, first = false, second = false;
  int base = 0;
  if (!coplanar) {
    const auto dist = [&](int i) { return work[static_cast<size_t>(i)].distance; };
    // With every panel in the first group there is no second to lie below.
    below = K < n && dist(0) < dist(K);
    first = t0 == 1 && dist(1) > dist(0);
    second = t1 == 1 && K + 1 < n && dist(K + 1) > dist(K);
    // The three flags so far describe how the panels lie now; exactly one of them is reversed, so
    // the pick changes one relation and keeps the rest. Panels in one plane have no order to
    // reverse and take the default levels.
    if (mixed) below = !below;
    else if (list[0].picked != 0) first = !first;
    else second = !second;
    // When the second group takes the bottom it uses levels 0 to t1, so the first starts just
    // after. With both groups overlapping that is 0 and 1 for the second group, 2 and 3 for the
    // first.
    base = below ? t1 + 1 : 0;
  }
  // The index check lets the loop over K to K + 2 below run past the last entry without harm.
  const auto setlevel = [&](int i, int level) {
    if (i >= 0 && i < n) list[i].level = level;
  };
  // The two largest panels take the group's two levels, and a third and fourth share the level of
  // the second.
  if (t0 == 1) {
    setlevel(0, base + (first ? 1 : 0));
    setlevel(1, base + (first ? 0 : 1));
    if (K >= 3) setlevel(2, list[1].level);
    if (K >= 4) setlevel(3, list[1].level);
  } else {
    setlevel(0, base);
    if (K >= 2) setlevel(1, base);
    if (K >= 3) setlevel(2, base);
  }
  // The mirror of base: the second group starts at 0 when it is at the bottom, else right after
  // the t0 + 1 levels of the first group.
  const int top = below ? 0 : t0 + 1;
  if (K < n) {
    if (t1 == 1) {
      setlevel(K, top + (second ? 1 : 0));
      setlevel(K + 1, top + (second ? 0 : 1));
      if (K + 2 < n) setlevel(K + 2, list[K + 1].level);
    } else {
      for (int i = K; i <= K + 2; ++i) setlevel(i, top);
    }
  }
  // A closure the closure code knows resolves the stack its own way.
  std::vector<zclosurereq> requests(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) requests[static_cast<size_t>(i)] = {list[i].face, list[i].design, list[i].hinge};
  const bool four = n == 4 && recogniseclosure(doc, requests.data(), n, 2, true, nullptr) != 0;
  if (!four) {
    // The levels worked out above become offsets only when the closure comes back with style 0;
    // otherwise they go unused and the answer is still 1.
    zclosure closure;
    closureforpriority(doc, requests.data(), n, 1, &closure);
    if (closure.style == 0) applypanelstack(doc, list, n, L, normal);
  }
  // The copied outlines are owned here, so any new return added after they are made has to free
  // them as well.
  for (zstackwork& w : work) idelitemlist_impl(&w.outline);
  return 1;
}
