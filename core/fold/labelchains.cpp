// Congruent label chains.
#include "core/fold/labelchains.h"

#include <cmath>

#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// The unit tangent of a line or arc at its start or end.
zcoord_tag tangentat(const zitem* i, bool atend) {
  // The cast holds for ITEM_LINE items only, which is why chainscongruent runs alllines before
  // asking for a tangent.
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  const zcoord_tag p = atend ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  zcoord_tag t{};
  itangentvec_impl(&g, &p, &t);
  const float len = std::hypot(t.x, t.y);
  // A tangent too short to normalise is returned as it is, avoiding a division by nearly zero.
  if (len >= 1e-6f) t = {t.x / len, t.y / len};
  return t;
}

zcoord_tag startof(const zitem* i) {
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return {g.startx, g.starty};
}

zcoord_tag endof(const zitem* i) {
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return {g.endx, g.endy};
}

bool alllines(const zitem* list) {
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type != ITEM_LINE) return false;
  return true;
}

}  // namespace

// Builds the rigid move that takes p1 to p2 and direction d1 to d2, then tests it on the whole
// lists. Both directions must be unit vectors, or c and s would scale as well as turn. The
// transform is written to t even when the lists do not match.
bool chainsmatchat(zcoord_tag p1, zcoord_tag p2, zcoord_tag d1, zcoord_tag d2, bool mirror, const zitem* a,
                   const zitem* b, ztransform_tag* t) {
  if (mirror) {
    p2.x = -p2.x;
    d2.x = -d2.x;
  }
  // For p1 (1,0), d1 (1,0), p2 (5,2), d2 (0,1) this gives c 0 and s 1, a quarter turn, with tx 5
  // and ty 1, which takes (1,0) to (5,2).
  const float c = d1.x * d2.x + d1.y * d2.y, s = d1.x * d2.y - d1.y * d2.x;
  ztransform_tag r{0, 0, c, -s, s, c};
  r.tx = p2.x - (c * p1.x - s * p1.y);
  r.ty = p2.y - (s * p1.x + c * p1.y);
  // The rotation was found for a target reflected in x; negating the x row reflects the result
  // back onto the real target.
  if (mirror) {
    r.tx = -r.tx;
    r.m11 = -r.m11;
    r.m12 = -r.m12;
  }
  *t = r;
  return listsmatch(a, t, 0.02f, b);
}

bool chainscongruent(const zitem* a, const zitem* b, bool mirror, ztransform_tag* t) {
  *t = ztransform_tag{0, 0, 1, 0, 0, 1};
  if (a == nullptr || b == nullptr || !alllines(a) || !alllines(b)) return false;
  // Cheap rejection before any transform is tried.
  if (countlist(a) != countlist(b) || std::fabs(listlength(a) - listlength(b)) > 0.005f) return false;
  if (chainsmatchat(startof(a), startof(b), tangentat(a, false), tangentat(b, false), mirror, a, b, t)) return true;
  float g = 0.0f;
  for (const zitem* i = a; i != nullptr; i = i->next) g = std::fmax(g, itemlength(i));
  for (const zitem* i = a; i != nullptr; i = i->next) {
    // A longest item of a can only land on an equally long one of b, so shorter items are skipped;
    // with g 10, a length of 9.99 is passed over.
    if (itemlength(i) < g - 0.005f) continue;
    for (int ea = 0; ea < 2; ++ea) {
      const zcoord_tag p1 = ea == 0 ? startof(i) : endof(i);
      zcoord_tag d1 = tangentat(i, ea == 1);
      // At the far end the tangent is turned round to point into the item, so chains drawn in
      // opposite directions can be lined up too.
      if (ea == 1) d1 = {-d1.x, -d1.y};
      for (const zitem* j = b; j != nullptr; j = j->next) {
        if (itemlength(j) < g - 0.005f) continue;
        for (int eb = 0; eb < 2; ++eb) {
          const zcoord_tag p2 = eb == 0 ? startof(j) : endof(j);
          zcoord_tag d2 = tangentat(j, eb == 1);
          if (eb == 1) d2 = {-d2.x, -d2.y};
          if (chainsmatchat(p1, p2, d1, d2, mirror, a, b, t)) return true;
        }
      }
    }
  }
  return false;
}
