/*
 * Finds where panel outlines cover one another and cuts item lists to suit. One entry point only
 * classifies a pair of flat outlines, while the other two shorten lists that the caller passes in.
 * The face work goes through the scene: a flat point is placed by its own face's transform and
 * taken back through the other's, so outlines can be intersected in 2D. Both cutting paths end in
 * the same subtraction step, which replaces a list only when something remains of it.
 */
#include "3d/edit/paneloverlap.h"

#include <algorithm>
#include <cmath>

#include "3d/edit/editgeometry.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/graphics/panelset.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kOnePlane = 0.005f;

float areaof(const zitem* items) { return std::fabs(calcchainarea(items)); }

// The largest loop (by area) of the intersection of a with a copy of b;
// the caller frees it.
zitem* largestcommon(const zitem* a, zitem* bcopy) {
  zholesec* common = nullptr;
  const bool quiet = msgok();
  combineloops(const_cast<zitem*>(a), nullptr, bcopy, nullptr, 0, &common);
  if (quiet) clearmsg();
  zholesec* best = nullptr;
  float bestarea = 0.0f;
  for (zholesec* l = common; l != nullptr; l = l->next) {
    const float area = l->items != nullptr ? areaof(l->items) : 0.0f;
    // The strict test against a start of 0 means a loop without area is never chosen, so outlines
    // that merely touch give null.
    if (area > bestarea) best = l, bestarea = area;
  }
  zitem* kept = nullptr;
  if (best != nullptr) {
    // Taking the items out of their record keeps them alive when the loop list is deleted below.
    kept = best->items;
    best->items = nullptr;
  }
  deletelooplist(&common);
  return kept;
}

zpt3 pt(const float v[3]) { return {v[0], v[1], v[2]}; }

// The flat point of face b lying where a flat point of face a is in the
// scene (dropped onto b's plane).
zcoord_tag acrossfaces(const zfoldface* a, const zfoldface* b, zcoord_tag p) {
  const zpt3 q = invxformpt3d(xformflatpt(p.x, p.y, a->facetransform), b->facetransform);
  return {q.x, q.y};
}

// The 2D map of face a's flat coordinates onto face b's (through the
// scene, dropped onto b's plane).
ztransform_tag planemap(const zfoldface* a, const zfoldface* b) {
  // The images of the origin and the two unit points fix the whole map. For faces tilted to each
  // other a unit step can come out shorter than 1, because the height above b's plane is dropped.
  const zcoord_tag o = acrossfaces(a, b, {0, 0}), x = acrossfaces(a, b, {1, 0}), y = acrossfaces(a, b, {0, 1});
  return {o.x, o.y, x.x - o.x, y.x - o.x, x.y - o.y, y.y - o.y};
}

// The items less the loop; the items stay when nothing would be left.
bool cut(zitem** items, const zitem* loop) {
  if (*items == nullptr) return false;
  zitem* left = subtractloops(*items, loop);
  if (left == nullptr) return false;
  // The old list goes only once its replacement exists, so a false return leaves the caller's
  // pointer good. The loop stays the caller's, which lets one loop cut several lists.
  idelitemlist_impl(items);
  *items = left;
  return true;
}

}  // namespace

// Returns 0 for no common area, 1 when the other outline is practically covered, 2 when the
// nearest hinge ends were found and 3 when a panel has no hinge. The hinge pair is written only
// for 2.
int overlappanelpair(const zpanelentry* panel, const ztransform_tag& transform, const zpanelentry* other,
                     float* common, zhingepair* hinges) {
  if (common != nullptr) *common = 0.0f;
  if (panel == nullptr || other == nullptr || panel->outline == nullptr || other->outline == nullptr) return 0;
  zitem* carried = icopyitemlist_impl(panel->outline, nullptr);
  itransitemlist_impl(&transform, carried);
  if (calcchainarea(carried) < 0.0f) reverseitemlist(&carried);
  zitem* loop = largestcommon(other->outline, carried);
  if (loop == nullptr) return 0;
  const float area = areaof(loop);
  idelitemlist_impl(&loop);
  if (common != nullptr) *common = area;
  // Coverage is measured against the other outline alone: of an area of 1000, a common 999 gives
  // 1, but 990 goes on to the hinges. Swapping the panels can change the answer.
  if (area >= 0.998f * areaof(other->outline)) return 1;
  if (panel->hinge == nullptr || other->hinge == nullptr) return 3;
  zcoord_tag mine[2], theirs[2];
  transpoint(panel->hinge->start[0], panel->hinge->start[1], &transform, &mine[0]);
  transpoint(panel->hinge->end[0], panel->hinge->end[1], &transform, &mine[1]);
  theirs[0] = {other->hinge->start[0], other->hinge->start[1]};
  theirs[1] = {other->hinge->end[0], other->hinge->end[1]};
  zhingepair best;
  best.distance = 1e30f;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const float d = std::hypot(mine[i].x - theirs[j].x, mine[i].y - theirs[j].y);
      if (d < best.distance) best = {i, j, d, mine[i], theirs[j]};
    }
  if (hinges != nullptr) *hinges = best;
  return 2;
}

int overlapgap(zclearancepanel* panels, int count) {
  if (panels == nullptr) return 0;
  int cuts = 0;
  for (int i = 0; i < count; ++i) {
    zclearancepanel& p = panels[i];
    if (p.face == nullptr || (p.lists[0] == nullptr && p.lists[1] == nullptr)) continue;
    for (int j = 0; j < count; ++j) {
      zclearancepanel& q = panels[j];
      if (j == i || q.face == nullptr || q.face->outlineitems == nullptr || p.face->outlineitems == nullptr) continue;
      // Calipers of 2 and 2 allow 4 * 0.75 + 5 = 8; the cap of 12.7 takes over once they add up to
      // about 10.3.
      const float allowance = std::fmin((p.caliper + q.caliper) * 0.75f + 5.0f, 12.7f);
      if (!boxesnear(p.box, q.box, allowance)) continue;
      const zpt3 n = pt(p.normal);
      const float c = vec3::dot(n, pt(q.normal));
      if (!(std::fabs(c) > 0.95f)) continue;
      const float sine = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
      const float apart = std::fabs(vec3::dot(vec3::sub(pt(q.point), pt(p.point)), n));
      // A tilted panel may come nearer than its reference point shows, so its half size times the
      // sine is added. With c = 0.96 the sine is 0.28, and a half size of 50 adds 14.
      if (!(apart < allowance + q.halfsize * sine)) continue;
      // j's outline in i's plane, counter-clockwise as i's.
      zitem* carried = icopyitemlist_impl(q.face->outlineitems, nullptr);
      const ztransform_tag into = planemap(q.face, p.face);
      itransitemlist_impl(&into, carried);
      if (c < 0.0f) reverseitemlist(&carried);
      if (calcchainarea(carried) < 0.0f) reverseitemlist(&carried);
      zitem* loop = largestcommon(p.face->outlineitems, carried);
      if (loop == nullptr) continue;
      for (zitem* it = loop; it != nullptr; it = it->next) ashdr(it)->typecode = 101;
      zcoord_tag inside{};
      findinsidepointchain(loop, &inside);
      const zpt3 oni = xformflatpt(inside.x, inside.y, p.face->facetransform);
      const zcoord_tag onj2 = acrossfaces(p.face, q.face, inside);
      const zpt3 onj = xformflatpt(onj2.x, onj2.y, q.face->facetransform);
      // Signed distance from p's plane to q's, along p's normal, measured inside the common area
      // because tilted planes are not equally far apart everywhere.
      const float gap = vec3::dot(vec3::sub(onj, oni), n);
      const bool oneplane = std::fabs(gap) < kOnePlane;
      // In one plane only the smaller panel gives way: with areas 80 and 120 the first is cut when
      // it is p, and the pass with the roles swapped stops here. Equal areas leave both uncut.
      if (oneplane && !(areaof(q.face->outlineitems) > areaof(p.face->outlineitems))) {
        idelitemlist_impl(&loop);
        continue;
      }
      const bool quiet = msgok();
      zitem* grown = offsetchaincopy((p.caliper + q.caliper) * 0.5f, 0, 0, loop);
      if (quiet) clearmsg();
      idelitemlist_impl(&loop);
      if (grown == nullptr) continue;
      for (int k = 0; k < 2; ++k) {
        // A gap of 3 picks list 0 and a gap of -3 list 1; panels in one plane cut both, so one
        // pair can add 2 to the count.
        const bool take = oneplane || (k == 0) == (gap >= 0.0f);
        if (take && cut(&p.lists[k], grown)) ++cuts;
      }
      idelitemlist_impl(&grown);
    }
  }
  return cuts;
}

int notchacross(const zfoldface* face, zitem** list, int side, float sign, const float point[3],
                const float direction[3]) {
  if (face == nullptr || list == nullptr || *list == nullptr || point == nullptr || direction == nullptr ||
      face->outlineitems == nullptr || !std::isfinite(sign) || sign == 0.0f)
    return 0;
  const zmatrix3d back = inverse3d(face->facetransform);
  const zpt3 p = xformpt3d(pt(point), back);
  // Moving a second point and subtracting cancels the placement's shift, leaving the pure
  // direction. One square to the face has no flat length and ends the call below.
  const zpt3 far = xformpt3d(vec3::add(pt(point), pt(direction)), back);
  float u[2] = {far.x - p.x, far.y - p.y};
  const float l = std::hypot(u[0], u[1]);
  if (!(l > 1e-6f)) return 0;
  const float s = sign > 0.0f ? 1.0f : -1.0f;
  u[0] *= s / l, u[1] *= s / l;
  // Across runs to the chosen side of the line.
  const float t = side > 0 ? 1.0f : -1.0f;
  // Across is built from the direction after its sign was applied, so a negative sign also swaps
  // the side. With u = (1, 0) and side 1 it is (0, 1); a negative sign makes it (0, -1).
  const float n[2] = {-u[1] * t, u[0] * t};
  int notches = 0;
  zholesec* loops = listtoloops(icopyitemlist_impl(face->outlineitems, nullptr));
  for (const zholesec* loop = loops; loop != nullptr; loop = loop->next) {
    float lo = 1e30f, hi = -1e30f, reach = -1e30f;
    for (const zitem* it = loop->items; it != nullptr; it = it->next) {
      zcoord_tag q[3];
      itemends(it, &q[0], &q[1]);
      igetmidpt_impl(it, &q[2]);
      for (const zcoord_tag& v : q) {
        const float dx = v.x - p.x, dy = v.y - p.y;
        const float a = dx * u[0] + dy * u[1], c = dx * n[0] + dy * n[1];
        lo = std::fmin(lo, a), hi = std::fmax(hi, a), reach = std::fmax(reach, c);
      }
    }
    if (!(reach > 0.005f)) continue;
    // The 0.05 margin carries the rectangle past the loop and slightly over the line, so their
    // edges do not coincide. A loop from 0 to 100 along and 30 across gives -0.05 to 100.05 by
    // -0.05 to 30.05.
    const float a0 = lo - 0.05f, a1 = hi + 0.05f, c0 = -0.05f, c1 = reach + 0.05f;
    const float corners[4][2] = {{a0, c0}, {a1, c0}, {a1, c1}, {a0, c1}};
    zitem* notch = nullptr;
    for (int k = 0; k < 4; ++k) {
      const float* g = corners[k];
      const float* h = corners[(k + 1) % 4];
      appenditem(&notch, newlinexy(p.x + u[0] * g[0] + n[0] * g[1], p.y + u[1] * g[0] + n[1] * g[1],
                                   p.x + u[0] * h[0] + n[0] * h[1], p.y + u[1] * h[0] + n[1] * h[1]));
    }
    // The corners run clockwise when across points to the right of the direction.
    if (calcchainarea(notch) < 0.0f) reverseitemlist(&notch);
    if (cut(list, notch)) ++notches;
    idelitemlist_impl(&notch);
  }
  deletelooplist(&loops);
  return notches;
}
