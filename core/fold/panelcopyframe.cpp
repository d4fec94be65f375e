/*
 * Computes how a copied panel is carried onto a target edge in space, and how two sets of flat
 * panel items are laid over each other. For the space part, the crease and the target edge are
 * first turned to run the way of nearby outline items, then a point on the edge is chosen, and
 * last a frame is built on either face and the two are combined. The flat fit matches centroids
 * before it measures a turn. Unusable input is turned down before a record or target is changed.
 */
#include "core/fold/panelcopyframe.h"

#include <cmath>
#include <utility>

#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/toolrecords.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

zpt3 of(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

// The outline item nearest the point, with its distance.
const zitem* nearestitem(zitem* outline, zcoord_tag p, float* distance) {
  const zitem* best = nullptr;
  float bestd = 1e10f;
  for (zitem* i = outline; i != nullptr; i = i->next) {
    // This item alone, not the outline after it.
    zitem* rest = i->next;
    // The link is cut in the live outline, so it has to be restored before the loop steps on to
    // the next item.
    i->next = nullptr;
    const float d = idistfromlines_impl(p, i);
    i->next = rest;
    if (d < bestd) {
      bestd = d;
      best = i;
    }
  }
  // An empty outline gives null and a distance of 1e10.
  if (distance != nullptr) *distance = bestd;
  return best;
}

// The item's direction from its start to its end.
zcoord_tag itemdirection(const zitem* i) {
  zcoord_tag a{}, b{};
  itemstartpt(i, &a);
  itemendpt(i, &b);
  return {b.x - a.x, b.y - a.y};
}

// x and z should be unit vectors square to each other; z cross x then completes a right-handed
// frame, so x = (1, 0, 0) and z = (0, 0, 1) give y = (0, 1, 0). The matrix holds the three axes
// and then the origin, three numbers apiece.
zmatrix3d frameof(zpt3 origin, zpt3 x, zpt3 z) {
  const zpt3 y = vec3::cross(z, x);
  zmatrix3d t = kIdentity3d;
  const zpt3 cols[4] = {x, y, z, origin};
  for (int k = 0; k < 4; ++k) put(cols[k], &t.m[3 * k]);
  return t;
}

}  // namespace

bool panelcopyframe(zcopypanel* c) {
  if (c == nullptr || c->hinge == nullptr || c->target == nullptr || c->design == nullptr) return false;
  zfold* hinge = c->hinge;
  zfoldface* target = c->target;
  zfolddesign* td = c->targetdesign != nullptr ? c->targetdesign : c->design;
  // The face the panel hangs on is the hinge's other face.
  zfoldface* body = hinge->firstface == c->panel ? hinge->secondface : hinge->firstface;
  if (body == nullptr || hinge->items == nullptr || target->outlineitems == nullptr) return false;
  // The crease runs the way of the target outline where it comes nearest.
  float crease[2][2] = {{hinge->start[0], hinge->start[1]}, {hinge->end[0], hinge->end[1]}};
  const zitem* closest = nullptr;
  const zitem* along = nullptr;
  float bestd = 1e10f;
  zcoord_tag nearestpt{};
  // Measures from the end points of the hinge's items. The pair that comes nearest is kept, so
  // that the directions of those two items can be compared.
  for (const zitem* k = hinge->items; k != nullptr; k = k->next) {
    zcoord_tag e{};
    itemendpt(k, &e);
    float d = 0.0f;
    const zitem* o = nearestitem(target->outlineitems, e, &d);
    if (o != nullptr && d < bestd) {
      bestd = d;
      closest = k;
      along = o;
      nearestpt = e;
    }
  }
  if (closest != nullptr && along != nullptr) {
    const zcoord_tag u = itemdirection(closest), v = itemdirection(along);
    // A negative dot product means that the two items run against each other.
    if (u.x * v.x + u.y * v.y < 0.0f) {
      for (int i = 0; i < 2; ++i) std::swap(crease[0][i], crease[1][i]);
    }
  }
  const float cx = crease[1][0] - crease[0][0], cy = crease[1][1] - crease[0][1];
  const float lc = std::hypot(cx, cy);
  float e2[2][2] = {{c->edge[0][0], c->edge[0][1]}, {c->edge[1][0], c->edge[1][1]}};
  float e3[2][3] = {{c->edge3d[0][0], c->edge3d[0][1], c->edge3d[0][2]},
                    {c->edge3d[1][0], c->edge3d[1][1], c->edge3d[1][2]}};
  float tx = e2[1][0] - e2[0][0], ty = e2[1][1] - e2[0][1];
  const float lt = std::hypot(tx, ty);
  // The negated comparisons refuse a NaN length too, and lt is a divisor further down.
  if (!(lc > 1e-6f) || !(lt > 1e-6f) || !std::isfinite(lc + lt)) return false;
  // The target edge runs the way of the outline item nearest the reference
  // point.
  const zitem* ref = nearestitem(target->outlineitems, {c->refpt[0], c->refpt[1]}, nullptr);
  if (ref != nullptr) {
    const zcoord_tag v = itemdirection(ref);
    // The flat and the space ends swap together, so that one fraction f marks the same place on
    // both. tx and ty turn with them because the point is measured from e2[0].
    if (tx * v.x + ty * v.y < 0.0f) {
      for (int i = 0; i < 2; ++i) std::swap(e2[0][i], e2[1][i]);
      for (int i = 0; i < 3; ++i) std::swap(e3[0][i], e3[1][i]);
      tx = -tx;
      ty = -ty;
    }
  }
  // 0 puts the crease's middle half its length from the edge's start, 1 at
  // the edge's middle, 2 half its length before the edge's end.
  const float l = (lt - lc) * 0.5f * static_cast<float>(c->alignment) + lc * 0.5f;
  const float f = l / lt;
  // The record is written from here on, after the last return of false, which leaves it untouched
  // on failure.
  c->point2d[0] = e2[0][0] + tx * f;
  c->point2d[1] = e2[0][1] + ty * f;
  for (int i = 0; i < 3; ++i) c->point3d[i] = e3[0][i] + (e3[1][i] - e3[0][i]) * f;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 2; ++i) c->crease[k][i] = crease[k][i];
  c->nearest[0] = nearestpt.x;
  c->nearest[1] = nearestpt.y;
  // The panel's frame on its body face and the target's on the target face.
  zpt3 a0{}, a1{}, am{}, an{}, unused{};
  // The crease is lifted to space through the body face and c->design, while the target point goes
  // through td, which may be another design.
  getfacepoint3d(c->design, body, crease[0], &a0, &unused);
  getfacepoint3d(c->design, body, crease[1], &a1, &unused);
  const float mid[2] = {(crease[0][0] + crease[1][0]) * 0.5f, (crease[0][1] + crease[1][1]) * 0.5f};
  getfacepoint3d(c->design, body, mid, &am, &an);
  zpt3 ax = vec3::unit(vec3::sub(a1, a0), 1e-12f);
  // y is derived from z cross x, so reversing x reverses y as well: a flip is a half turn about
  // the face normal.
  if (c->flip != 0) ax = vec3::mul(ax, -1.0f);
  const zmatrix3d a = frameof(vec3::mul(vec3::add(a0, a1), 0.5f), ax, an);
  zpt3 bp{}, bn{};
  getfacepoint3d(td, target, c->point2d, &bp, &bn);
  const zpt3 bx = vec3::unit(vec3::sub(of(e3[1]), of(e3[0])), 1e-12f);
  // The crease's middle therefore lands on bp, with the crease along the target edge and the two
  // face normals lined up.
  const zmatrix3d b = frameof(bp, bx, bn);
  // The panel's frame undone, then the target's.
  c->copyframe = followedby(inverse3d(a), b);
  return true;
}

bool copypanelframe(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  return s != nullptr && panelcopyframe(s->copypaneldata);
}

namespace {

// Averages start points alone, so in a closed chain each corner counts once.
bool startmean(const zitem* items, float out[2]) {
  double x = 0, y = 0;
  int n = 0;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag p{};
    itemstartpt(i, &p);
    x += p.x;
    y += p.y;
    ++n;
  }
  if (n == 0) return false;
  out[0] = static_cast<float>(x / n);
  out[1] = static_cast<float>(y / n);
  return true;
}

float wrapturn(float a) {
  constexpr float kPi = 3.14159265f;
  // fmod leaves a value between -2 pi and 2 pi, so one correction is enough: 350 degrees becomes
  // -10.
  a = std::fmod(a, 2.0f * kPi);
  if (a > kPi) a -= 2.0f * kPi;
  else if (a <= -kPi) a += 2.0f * kPi;
  return a;
}

// b after a.
ztransform_tag after(const ztransform_tag& a, const ztransform_tag& b) {
  // The result applies a first: a's translation is carried through b's matrix before b's own is
  // added. Swapping the arguments gives a different transform.
  return {b.tx + b.m11 * a.tx + b.m12 * a.ty, b.ty + b.m21 * a.tx + b.m22 * a.ty,
          b.m11 * a.m11 + b.m12 * a.m21,      b.m11 * a.m12 + b.m12 * a.m22,
          b.m21 * a.m11 + b.m22 * a.m21,      b.m21 * a.m12 + b.m22 * a.m22};
}

}  // namespace

bool alignpanelcopy(const zpanelcopyfit* source, zpanelcopyfit* target) {
  if (source == nullptr || target == nullptr || source->items == nullptr || target->items == nullptr) return false;
  zitem* tail = nullptr;
  // A copy is placed, so the source keeps its items. The copy ends up as the target's list, or is
  // freed on failure.
  zitem* placed = itransitemlist_impl(&source->xform, icopyitemlist_impl(source->items, &tail));
  float cs[2], ct[2];
  if (placed == nullptr || !startmean(placed, cs) || !startmean(target->items, ct)) {
    idelitemlist_impl(&placed);
    return false;
  }
  const float dx = ct[0] - cs[0], dy = ct[1] - cs[1];
  // Each pair's turn seen from the target's centroid, weighted by the
  // placed item's length.
  double sum = 0.0, total = 0.0;
  const zitem* t = target->items;
  // Items are paired by their place in the two lists, so both must list the panel in the same
  // order. Extra items of the longer list are ignored.
  for (const zitem* p = placed; p != nullptr && t != nullptr; p = p->next, t = t->next) {
    zcoord_tag a{}, b{};
    itemstartpt(p, &a);
    itemstartpt(t, &b);
    const float ax = a.x + dx - ct[0], ay = a.y + dy - ct[1];
    const float bx = b.x - ct[0], by = b.y - ct[1];
    // A start point on the centroid has no direction to measure a turn from.
    if (std::hypot(ax, ay) < 1e-6f || std::hypot(bx, by) < 1e-6f) continue;
    const float w = itemlength(p);
    if (!(w > 0.0f)) continue;
    // Wrapped before weighting: going from 179 to -179 degrees is a difference of -358, which has
    // to count as 2.
    sum += static_cast<double>(w) * wrapturn(std::atan2(by, bx) - std::atan2(ay, ax));
    total += w;
  }
  // Without a usable pair the turn is 0 and the items are just moved.
  const float turn = total > 0.0 ? static_cast<float>(sum / total) : 0.0f;
  // The translation is ct less the turned cs, which puts cs on ct. With cs (1, 0), ct (5, 5) and a
  // quarter turn it is (5, 4), and (1, 0) goes to (5, 5).
  const float c = std::cos(turn), s = std::sin(turn);
  // Moved onto the centroid, then turned about it.
  const ztransform_tag move{ct[0] - (c * cs[0] - s * cs[1]), ct[1] - (s * cs[0] + c * cs[1]), c, -s, s, c};
  itransitemlist_impl(&move, placed);
  const ztransform_tag whole = after(source->xform, move);
  ztransform_tag inverse{0, 0, 1, 0, 0, 1};
  inverttrans(whole.tx, whole.ty, whole.m11, whole.m12, whole.m21, whole.m22, &inverse);
  // The old items can go only now, since the centroid and the pairs were read from them.
  idelitemlist_impl(&target->items);
  target->items = placed;
  target->xform = inverse;
  return true;
}

// If the first points average (2, 0) and the second (5, 1), then (3, 1) is taken off each second
// point. The first points stay, and the second keep their places relative to one another.
void shiftpanelends(std::vector<zpanelendpair>* entries) {
  if (entries == nullptr || entries->empty()) return;
  double f[2] = {0, 0}, g[2] = {0, 0};
  for (const zpanelendpair& e : *entries)
    for (int k = 0; k < 2; ++k) {
      f[k] += e.first[k];
      g[k] += e.second[k];
    }
  const double n = static_cast<double>(entries->size());
  const float d[2] = {static_cast<float>((g[0] - f[0]) / n), static_cast<float>((g[1] - f[1]) / n)};
  for (zpanelendpair& e : *entries)
    for (int k = 0; k < 2; ++k) e.second[k] -= d[k];
}
