/*
 * Walks a closed loop by index and takes out short items between a straight cut and a straight
 * item that is no cut, moving both neighbours to the point where their lines cross. Ends are read
 * afresh at each step, since a removal changes both the count and the neighbours. The caller's
 * head pointer goes to the unlinking, so it may change.
 */
#include "core/fold/cornerreliefs.h"

#include <algorithm>
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/itemshapes.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

bool straight(const zitem* i) { return i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->geom.radius < 0.0f; }
bool cut(const zitem* i) {
  return (i->type == ITEM_LINE || i->type == ITEM_BEZIER) && static_cast<const zitemhdr*>(i)->typecode == 1;
}

int count(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

zitem* at(zitem* l, int k) {
  while (k-- > 0) l = l->next;
  return l;
}

}  // namespace

int closecornerreliefs(float caliper, int mode, zitem** loop) {
  if (mode != 0 || loop == nullptr || *loop == nullptr) return 0;
  // A caliper of 0.3 gives 0.5, so 0.7 holds; a caliper of 0.5 gives 0.83.
  const float limit = std::max(0.7f, 1.65f * caliper + 0.005f);
  int removed = 0;
  for (int k = 0; count(*loop) > 3 && k < count(*loop);) {
    const int n = count(*loop);
    zitem* item = at(*loop, k);
    zitem* prev = at(*loop, (k + n - 1) % n);
    zitem* next = at(*loop, (k + 1) % n);
    zcoord_tag ps{}, pe{}, s{}, e{}, ns{}, ne{};
    itemends(prev, &ps, &pe);
    itemends(item, &s, &e);
    itemends(next, &ns, &ne);
    const float length = std::hypot(e.x - s.x, e.y - s.y);
    bool closed = false;
    if (length < limit && cut(prev) != cut(next) && straight(prev) && straight(next)) {
      // Where the two neighbours' lines cross.
      const float ux = pe.x - ps.x, uy = pe.y - ps.y, vx = ne.x - ns.x, vy = ne.y - ns.y;
      const float den = ux * vy - uy * vx;
      const float ul = std::hypot(ux, uy), vl = std::hypot(vx, vy);
      if (ul > 0.0f && vl > 0.0f && std::fabs(den) > 1e-4f * ul * vl) {
        // t is the crossing as a fraction of prev: (0,0)-(9.5,0) and (10,0.5)-(10,10) give 95 /
        // 90.25 = 1.053, so x is (10,0).
        const float t = ((ns.x - ps.x) * vy - (ns.y - ps.y) * vx) / den;
        const zcoord_tag x{ps.x + t * ux, ps.y + t * uy};
        // A meeting point far from the corner is no relief being closed.
        if (std::hypot(x.x - s.x, x.y - s.y) <= 4.0f * limit && std::hypot(x.x - e.x, x.y - e.y) <= 4.0f * limit) {
          setitemends(&ps, &x, prev);
          setitemends(&x, &ne, next);
          unlinkitem(item, loop);
          item->next = nullptr;
          ideleteitem_impl(&item);
          ++removed;
          closed = true;
        }
      }
    }
    // After a removal k stays, because the former next item now stands at that index.
    if (!closed) ++k;
  }
  return removed;
}
