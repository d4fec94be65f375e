/*
 * Builds linked lists of line segments in scene space, laid over the board surfaces of faces or
 * along a given line. Both builders append at the tail, so a list keeps creation order, and it
 * owns its segments until freeprobesegments deletes them; designs and faces are only pointed to.
 */
#include "core/fold/probesegments.h"

#include <cmath>

#include "core/fold/facecontacts.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"

namespace {

void append(zprobesegment** list, zprobesegment* n) {
  zprobesegment** slot = list;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = n;
}

void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

}  // namespace

zprobesegment* addsegment(zprobesegment** list, const float p[3], const float s[3], float t1, float t2,
                          zfolddesign* design, zfoldface* face, zfoldface* other) {
  if (list == nullptr) return nullptr;
  auto* n = new zprobesegment();
  for (int i = 0; i < 3; ++i) {
    // t1 and t2 are multiples of s, which need not have unit length: in x, p = 1, s = 2, t1 = 0.5
    // and t2 = 3 run from 2 to 7.
    n->start[i] = p[i] + t1 * s[i];
    n->end[i] = p[i] + t2 * s[i];
  }
  n->design = design;
  n->face = face;
  n->other = other;
  n->flags = 8;
  append(list, n);
  return n;
}

int facecontactsegments(const std::vector<zfacesolid>& solids, int count, zprobesegment** list) {
  if (list == nullptr) return 0;
  int added = 0;
  const int n = count < static_cast<int>(solids.size()) ? count : static_cast<int>(solids.size());
  for (int k = 0; k < n; ++k) {
    const zfacesolid& e = solids[static_cast<size_t>(k)];
    if (e.face == nullptr || e.design == nullptr) continue;
    const float half = 0.5f * e.design->caliper();
    for (int side = 0; side < 2; ++side) {
      // The extent starts inverted, so a side without items stays inverted and is skipped below.
      // Only item end points widen it; the bulge of an arc between them is not counted.
      float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
      for (const zitem* i = e.loops[side]; i != nullptr; i = i->next) {
        zcoord_tag a{}, b{};
        itemstartpt(i, &a);
        itemendpt(i, &b);
        for (const zcoord_tag& q : {a, b}) {
          lo[0] = std::fmin(lo[0], q.x);
          lo[1] = std::fmin(lo[1], q.y);
          hi[0] = std::fmax(hi[0], q.x);
          hi[1] = std::fmax(hi[1], q.y);
        }
      }
      if (!(lo[0] <= hi[0])) continue;
      const float z = side == 0 ? -half : half;
      const float mid[2] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f};
      const float ys[3] = {lo[1], mid[1], hi[1]}, xs[3] = {lo[0], mid[0], hi[0]};
      for (int axis = 0; axis < 2; ++axis)
        for (int m = 0; m < 3; ++m) {
          // For an outline 0..10 by 0..4, axis 0 spans x at y 0, 2 and 4, and axis 1 spans y at x
          // 0, 5 and 10.
          const zpt3 a = axis == 0 ? xformpt3d({lo[0], ys[m], z}, e.face->facetransform)
                                   : xformpt3d({xs[m], lo[1], z}, e.face->facetransform);
          const zpt3 b = axis == 0 ? xformpt3d({hi[0], ys[m], z}, e.face->facetransform)
                                   : xformpt3d({xs[m], hi[1], z}, e.face->facetransform);
          auto* s = new zprobesegment();
          put(a, s->start);
          put(b, s->end);
          s->design = e.design;
          s->face = e.face;
          append(list, s);
          ++added;
        }
    }
  }
  return added;
}

void freeprobesegments(zprobesegment** list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    // Read before the delete; the head ends null, so a second call does nothing.
    zprobesegment* n = (*list)->next;
    delete *list;
    *list = n;
  }
}
