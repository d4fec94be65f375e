// Splitting, halving and flattening arcs of item lists.
#include "core/geom/arcsplit.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/item.h"

namespace {

constexpr int kMostParts = 30000;
constexpr int16_t kNoHalvingCode = 102;

bool isarc(const zitem* i) { return i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f; }

zitem* copyafter(zitem* item) {
  zitem* copy = icopyitem_impl(item);
  copy->next = item->next;
  item->next = copy;
  return copy;
}

// The item ends at p and a copy inserted after it starts there; the copy.
zitem* cutat(zitem* item, const zcoord_tag& p) {
  zitem* copy = copyafter(item);
  setgeomlineend(1, &p, &asline(item)->geom);
  setgeomlineend(2, &p, &asline(copy)->geom);
  return copy;
}

// The angle of the start about the centre and its distance.
float startangle(const zgeomline& g, float* r) {
  float a = 0.0f;
  distangle({g.centrex, g.centrey}, {g.startx, g.starty}, r, &a);
  return a;
}

// Cuts the arc into k parts of equal turn (each step `step` radians, signed)
// on the circle through its start; returns the last part.
zitem* cutinto(zitem* item, int k, float step) {
  const zgeomline g = asline(item)->geom;
  float r = 0.0f;
  const float a0 = startangle(g, &r);
  zitem* current = item;
  for (int i = 1; i < k; ++i) {
    zcoord_tag p{};
    icoordbyang_impl({g.centrex, g.centrey}, r, a0 + static_cast<float>(i) * step, &p);
    current = cutat(current, p);
  }
  return current;
}

// Parts an arc of the sweep needs when no part may turn more than the angle.
int partsbyangle(float sweep, float angle) {
  const double k = std::fabs(static_cast<double>(sweep)) / angle + 0.9999;
  if (k > kMostParts) return kMostParts + 1;
  const int n = static_cast<int>(k);
  return n < 2 ? 2 : n;
}

// Halvings until the arc turns no more than the angle or is no longer than
// the length; more than the parts allowed gives kMostParts + 1.
int halvings(const zgeomline& g, float angle, float length) {
  float s = std::fabs(g.sweep);
  float l = g.length;
  int n = 0;
  while (s > angle && l > length) {
    s *= 0.5f;
    l *= 0.5f;
    if (++n > 14) return kMostParts + 1;
  }
  return n;
}

bool halvable(const zitem* i, float angle, float length) {
  if (!isarc(i) || asline(i)->typecode == kNoHalvingCode) return false;
  const zgeomline& g = asline(i)->geom;
  return std::fabs(g.sweep) > angle && g.length > length;
}

}  // namespace

void splitlargearcs(zitem* list) {
  // Arcs over half a turn are halved; the halves are not looked at again.
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    if (!(g.radius > GEOMTOL) || !(std::fabs(g.sweep) > PI_F - GEOMTOL)) continue;
    float r = 0.0f;
    const float a0 = startangle(g, &r);
    const float half = g.sweep * 0.5f;
    zcoord_tag cut{};
    icoordbyang_impl({g.centrex, g.centrey}, r, a0 + half, &cut);
    zitem* copy = copyafter(i);
    zgeomline& h = asline(copy)->geom;
    g.endx = cut.x;
    g.endy = cut.y;
    g.sweep = half;
    g.length = r * std::fabs(half);
    h.startx = cut.x;
    h.starty = cut.y;
    h.sweep = half;
    h.length = r * std::fabs(half);
    i = copy;
  }
  // Cuts where an arc crosses the horizontal through its centre, at its
  // leftmost or rightmost point.
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isarc(i)) continue;
    const zgeomline& g = asline(i)->geom;
    const float ds = g.starty - g.centrey;
    const float de = g.endy - g.centrey;
    if (!((ds > GEOMTOL && de < -GEOMTOL) || (ds < -GEOMTOL && de > GEOMTOL))) continue;
    const bool left = (g.starty < g.endy) != (g.sweep > 0.0f);
    const zcoord_tag p{left ? g.centrex - g.radius : g.centrex + g.radius, g.centrey};
    cutat(i, p);
  }
  // The same across the vertical, at the lowest or highest point, unless
  // that lies within 0.003 of an end's height.
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isarc(i)) continue;
    const zgeomline& g = asline(i)->geom;
    const float ds = g.startx - g.centrex;
    const float de = g.endx - g.centrex;
    if (!((ds > GEOMTOL && de < -GEOMTOL) || (ds < -GEOMTOL && de > GEOMTOL))) continue;
    const bool low = (g.startx < g.endx) == (g.sweep > 0.0f);
    const zcoord_tag p{g.centrex, low ? g.centrey - g.radius : g.centrey + g.radius};
    if (std::fabs(p.y - g.endy) < 0.003f || std::fabs(p.y - g.starty) < 0.003f) continue;
    cutat(i, p);
  }
}

void splitarcsquarter(zitem* list) {
  splitlargearcs(list);
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isarc(i)) continue;
    const zgeomline& g = asline(i)->geom;
    const int k = static_cast<int>(std::fabs(g.sweep) / HALFPI_F);
    if (k <= 1) continue;
    float r = 0.0f;
    startangle(g, &r);
    if (!(r > 0.0f)) continue;
    float step = g.length / static_cast<float>(k) / r;
    if (g.sweep < 0.0f) step = -step;
    i = cutinto(i, k, step);
  }
}

void splitarcsbyangle(float angle, zitem* list) {
  if (!(angle > 0.0f)) {
    setmsg("UIDVAL");
    return;
  }
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (isarc(i) && std::fabs(asline(i)->geom.sweep) > angle &&
        partsbyangle(asline(i)->geom.sweep, angle) > kMostParts) {
      setmsg("UIDVAL");
      return;
    }
  }
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isarc(i)) continue;
    const zgeomline& g = asline(i)->geom;
    if (!(std::fabs(g.sweep) > angle)) continue;
    const int k = partsbyangle(g.sweep, angle);
    i = cutinto(i, k, g.sweep / static_cast<float>(k));
  }
}

void halvelongarcs(zitem* list, float angle, float length) {
  if (!(angle > 0.0f) || !(length > 0.0f)) {
    setmsg("UIDVAL");
    return;
  }
  // Cuts re-place an item's bridges: that is tried on a copy of the first
  // bridged arc before anything changes.
  const zitem* probe = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (!halvable(i, angle, length)) continue;
    if (halvings(asline(i)->geom, angle, length) > kMostParts) {
      setmsg("UIDVAL");
      return;
    }
    if (probe == nullptr && asline(i)->bridge != nullptr) probe = i;
  }
  if (probe != nullptr) {
    zitem* copy = icopyitem_impl(probe);
    zcoord_tag mid{};
    igetmidpt_impl(copy, &mid);
    setitemend(1, &mid, copy);
    ideleteitem_impl(&copy);
    if (!msgok()) return;
  }
  bool cut = true;
  while (cut) {
    cut = false;
    for (zitem* i = list; i != nullptr; i = i->next) {
      if (!halvable(i, angle, length)) continue;
      zcoord_tag mid{};
      igetmidpt_impl(i, &mid);
      zitem* copy = copyafter(i);
      setitemend(1, &mid, i);
      if (!msgok()) return;
      setitemend(2, &mid, copy);
      if (!msgok()) return;
      cut = true;
      i = copy;
    }
  }
}

void flattenarcs(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) flattenarc(i);
}

bool flattensmallarc(float s, float f, zgeomline* g) {
  if (!(g->radius > 0.0f)) return false;
  const float r = g->radius;
  const float l = g->length;
  const bool small = 1.2f * s > r;
  const bool flat = 8.0f * f * s > l * l / r && (std::fabs(g->sweep) < PI_F || 14.0f * s > l);
  if (!small && !flat) return false;
  g->radius = -1.0f;
  g->sweep = 0.0f;
  g->length = pointdistance({g->startx, g->starty}, {g->endx, g->endy});
  return true;
}
