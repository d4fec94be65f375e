#include "mfg/rubber/rubberoffset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/offsets.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/laserhelpers.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rubberchainservices.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/geom/mergechains.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberoutlinecheck.h"
#include "mfg/rubber/rubberoutlinerepair.h"
#include "mfg/rubber/rubberprofile.h"
#include "core/mfg/rubbercontext.h"
#include "core/model/itemextent.h"

using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;

bool straight(const zitem* it) {
  if (it->type != ITEM_LINE) return false;
  const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
  return g.radius <= 0.0f || g.sweep == 0.0f;
}
float lengthof(const zitem* it) { return it->type == ITEM_LINE ? static_cast<const zlineitem*>(it)->geom.length : 0; }
int16_t pointageof(const zitem* it) {
  if (it->type == ITEM_LINE) return static_cast<const zlineitem*>(it)->pointage;
  if (it->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(it)->pointage;
  return 0;
}
int codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }

void setstart(zitem* it, zcoord_tag p) {
  zgeomline& g = static_cast<zlineitem*>(it)->geom;
  g.startx = p.x;
  g.starty = p.y;
  calcgeomlength(&g);
}
void setend(zitem* it, zcoord_tag p) {
  zgeomline& g = static_cast<zlineitem*>(it)->geom;
  g.endx = p.x;
  g.endy = p.y;
  calcgeomlength(&g);
}

void droptiny(zitem** list) {
  for (zitem** slot = list; *slot != nullptr;) {
    zitem* it = *slot;
    if (it->type == ITEM_LINE && lengthof(it) < kTol) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
}

}  // namespace

int countbreaks(const zitem* chain) {
  if (chain == nullptr) return 0;
  int n = 0;
  const zitem* it = chain;
  for (; it->next != nullptr; it = it->next)
    if (!same(endof(it), startof(it->next))) ++n;
  if (!same(endof(it), startof(chain))) ++n;
  return n;
}

void moveitemend(zitem* item, float length, int end) {
  if (item == nullptr || item->type != ITEM_LINE || length <= 0) return;
  const float l = lengthof(item);
  if (length >= l) return;
  zitem *head = nullptr, *tail = nullptr;
  if (!laserpath::splititemat(item, end == 1 ? length : l - length, &head, &tail)) return;
  static_cast<zlineitem*>(item)->geom = static_cast<zlineitem*>(end == 1 ? tail : head)->geom;
  ideleteitem_impl(&head);
  ideleteitem_impl(&tail);
}

zitem* capsuleoutline(const zitem* chain, float w) {
  if (chain == nullptr || w <= 0) return nullptr;
  // The chain there and back, offset outwards with round corners: the
  // round ends and convex corners are the capsules' caps.
  zitem* slit = icopyitemlist_impl(chain, nullptr);
  if (!same(laserpath::chainend(slit), startof(slit))) {
    zitem* back = icopyitemlist_impl(chain, nullptr);
    reverseitemlist(&back);
    iappitemlist_impl(back, &slit);
  }
  zitem* best = nullptr;
  float bestarea = 0;
  for (float d : {w, -w}) {
    zitem* c = icopyitemlist_impl(slit, nullptr);
    offsetclosedchain(d, 0, &c);
    const float a = c != nullptr ? std::fabs(calcchainarea(c)) : 0.0f;
    if (a > bestarea) {
      idelitemlist_impl(&best);
      best = c;
      bestarea = a;
    } else {
      idelitemlist_impl(&c);
    }
  }
  idelitemlist_impl(&slit);
  clearmsg();
  if (best != nullptr && calcchainarea(best) < 0) reverseitemlist(&best);
  return best;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

zcoord_tag enddir(const zitem* it) {
  const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
  if (straight(it)) {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    return l > 0 ? zcoord_tag{(g.endx - g.startx) / l, (g.endy - g.starty) / l} : zcoord_tag{1, 0};
  }
  const float rx = g.endx - g.centrex, ry = g.endy - g.centrey;
  const float r = std::hypot(rx, ry);
  const float s = g.sweep < 0 ? -1.0f : 1.0f;
  return r > 0 ? zcoord_tag{-s * ry / r, s * rx / r} : zcoord_tag{1, 0};
}
zcoord_tag startdir(const zitem* it) {
  const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
  if (straight(it)) return enddir(it);
  const float rx = g.startx - g.centrex, ry = g.starty - g.centrey;
  const float r = std::hypot(rx, ry);
  const float s = g.sweep < 0 ? -1.0f : 1.0f;
  return r > 0 ? zcoord_tag{-s * ry / r, s * rx / r} : zcoord_tag{1, 0};
}
// atan2 of minus the cross and the dot of the two directions, plus pi.
double turnangle(const zitem* a, const zitem* b) {
  const zcoord_tag u = enddir(a), v = startdir(b);
  return std::atan2(-(u.x * v.y - u.y * v.x), u.x * v.x + u.y * v.y) + kPi;
}
float gap(const zitem* a, const zitem* b) { return laserpath::dist(endof(a), startof(b)); }

zcoord_tag ahead(zcoord_tag p, zcoord_tag u, float l) { return {p.x + l * u.x, p.y + l * u.y}; }

// The item made longer by l at its end (at its start when atstart), an arc
// along its own circle.
void lengthen(zitem* it, float l, bool atstart) {
  if (it->type != ITEM_LINE || !(l > 0)) return;
  zgeomline& g = static_cast<zlineitem*>(it)->geom;
  if (straight(it)) {
    if (atstart) setstart(it, ahead(startof(it), startdir(it), -l));
    else setend(it, ahead(endof(it), enddir(it), l));
    return;
  }
  const double turn = (g.sweep < 0 ? -1.0 : 1.0) * l / g.radius;
  if (atstart) {
    const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex) - turn;
    g.startx = static_cast<float>(g.centrex + g.radius * std::cos(a0));
    g.starty = static_cast<float>(g.centrey + g.radius * std::sin(a0));
  } else {
    const double a1 = std::atan2(g.endy - g.centrey, g.endx - g.centrex) + turn;
    g.endx = static_cast<float>(g.centrex + g.radius * std::cos(a1));
    g.endy = static_cast<float>(g.centrey + g.radius * std::sin(a1));
  }
  g.sweep = static_cast<float>(g.sweep + turn);
  g.length = std::fabs(g.sweep) * g.radius;
}

// The crossing of two segments, both taken whole.
bool segmentcross(zcoord_tag p0, zcoord_tag p1, zcoord_tag q0, zcoord_tag q1, zcoord_tag* x) {
  const double ux = p1.x - p0.x, uy = p1.y - p0.y, vx = q1.x - q0.x, vy = q1.y - q0.y;
  const double den = ux * vy - uy * vx;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (lu <= 0 || lv <= 0 || std::fabs(den) < 1e-9 * lu * lv) return false;
  const double wx = q0.x - p0.x, wy = q0.y - p0.y;
  const double s = (wx * vy - wy * vx) / den, r = (wx * uy - wy * ux) / den;
  constexpr double e = 1e-6;
  if (s < -e || s > 1 + e || r < -e || r > 1 + e) return false;
  x->x = static_cast<float>(p0.x + s * ux);
  x->y = static_cast<float>(p0.y + s * uy);
  return true;
}

// The join of a corner the outline turns round: the arc about the
// crossing of the normals at the first item's end and the second's start,
// as a copy of the first. On a narrow slit whose two sides face each other
// the centre is halfway across, and a slit narrower than 8 is closed by the
// two sides carried on by the radius and a straight line across instead.
// False when the normals do not meet or the two radii disagree.
bool roundcornerjoin(zitem* a, zitem* b, bool narrow, std::vector<zitem*>* join) {
  const zcoord_tag p = endof(a), q = startof(b);
  const float d = laserpath::dist(p, q);
  if (!(d > kTol)) return false;
  const zcoord_tag u = enddir(a), v = startdir(b);
  // Normals towards the rule side (right of each direction).
  const zcoord_tag nu{u.y, -u.x}, nv{v.y, -v.x};
  const double den = nu.x * nv.y - nu.y * nv.x;
  zcoord_tag c{};
  bool facing = false;
  double s = 0, r = 0;
  if (std::fabs(den) >= 1e-9) {
    s = ((q.x - p.x) * nv.y - (q.y - p.y) * nv.x) / den;
    r = ((q.x - p.x) * nu.y - (q.y - p.y) * nu.x) / den;
  }
  if (std::fabs(den) >= 1e-9 && std::fabs(s) <= 100 && std::fabs(r) <= 100) {
    c = {static_cast<float>(p.x + s * nu.x), static_cast<float>(p.y + s * nu.y)};
  } else if (narrow && nu.x * nv.x + nu.y * nv.y < -0.999f) {
    c = {(p.x + q.x) / 2, (p.y + q.y) / 2};
    facing = true;
  } else {
    return false;
  }
  const float ra = laserpath::dist(c, p), rb = laserpath::dist(c, q);
  if (std::fabs(ra - rb) > 0.01f * d || ra > 1.2f * d || rb > 1.2f * d) return false;
  const float radius = (ra + rb) / 2;
  if (facing && radius < 4) {
    lengthen(a, radius, false);
    lengthen(b, radius, true);
    join->push_back(laserpath::straightcopy(a, endof(a), startof(b)));
    return true;
  }
  // The sweep that carries on in the first item's direction.
  const double a0 = std::atan2(p.y - c.y, p.x - c.x), a1 = std::atan2(q.y - c.y, q.x - c.x);
  const bool ccw = (-(p.y - c.y)) * u.x + (p.x - c.x) * u.y > 0;
  double sweep = a1 - a0;
  if (ccw) {
    while (sweep <= 0) sweep += 2 * kPi;
  } else {
    while (sweep >= 0) sweep -= 2 * kPi;
  }
  zitem* x = laserpath::straightcopy(a, p, q);
  zgeomline& g = static_cast<zlineitem*>(x)->geom;
  g.centrex = c.x;
  g.centrey = c.y;
  g.radius = radius;
  g.sweep = static_cast<float>(sweep);
  g.length = static_cast<float>(std::fabs(sweep) * g.radius);
  join->push_back(x);
  return true;
}

// What goes between two offset items whose joint misses: nothing where the
// outline turns towards the rubber or the gap is wide; an arc round a sharp
// outward turn; else the two items carried on straight to where they
// cross, or, where even lines twice the gap long miss each other, a short
// stub off each joined across.
void joincorner(zitem* a, zitem* b, int t, int kind, float w, bool narrow, std::vector<zitem*>* join,
                bool* repaired) {
  double turn = turnangle(a, b);
  if (turn < 0.0005) turn += 2 * kPi;
  const float d = gap(a, b);
  if (turn <= kPi + 0.01 || d >= 2.5f * w) return;
  if (turn > (narrow ? 3.6 : 5.3) && roundcornerjoin(a, b, narrow, join)) return;
  const zcoord_tag p = endof(a), q = startof(b);
  const zcoord_tag u = enddir(a), v = startdir(b);
  const zcoord_tag pa = ahead(p, u, 2 * d), qb = ahead(q, v, -2 * d);
  zcoord_tag x;
  if (segmentcross(p, pa, qb, q, &x)) {
    join->push_back(laserpath::straightcopy(a, p, x));
    join->push_back(laserpath::straightcopy(b, x, q));
    return;
  }
  *repaired = true;
  if (!(turn > 4.241583) || t == 17) return;
  float e;
  if (d < 2 * w - kTol && kind != 3) e = 0.1f;
  else if (kind == 1) e = d / 2;
  else if (t == 10 || t == 11 || t == 6) e = 0.1f;
  else e = d;
  const zcoord_tag pe = ahead(p, u, e), qe = ahead(q, v, -e);
  join->push_back(laserpath::straightcopy(a, p, pe));
  join->push_back(laserpath::straightcopy(a, pe, qe));
  join->push_back(laserpath::straightcopy(b, qe, q));
}

// The crossings of the two items, each position allowed tol beyond its ends.
int crossings(const zitem* a, const zitem* b, float tol, zcoord_tag* p, float* pa, float* pb) {
  if (a->type != ITEM_LINE || b->type != ITEM_LINE) return 0;
  int16_t count = 0;
  zcoord_tag q;
  intwithin(&static_cast<const zlineitem*>(a)->geom, &static_cast<const zlineitem*>(b)->geom, tol, &count, p, &q);
  if (count > 0) {
    pa[0] = intstage.posa1;
    pb[0] = intstage.posb1;
  }
  if (count > 1) {
    p[1] = q;
    pa[1] = intstage.posa2;
    pb[1] = intstage.posb2;
  }
  return count < 0 ? 0 : count;
}
void moveend(zitem* it, zcoord_tag p) { setitemend(1, &p, it); }
void movestart(zitem* it, zcoord_tag p) { setitemend(2, &p, it); }

void freeat(std::vector<zitem*>* v, size_t k) {
  zitem* it = (*v)[k];
  it->next = nullptr;
  ideleteitem_impl(&it);
  v->erase(v->begin() + static_cast<long>(k));
}

// Short connectors between two long items that cross near them go.
void dropshortconnectors(std::vector<zitem*>* v, bool closed, float w) {
  for (size_t k = 0; v->size() >= 3;) {
    const size_t n = v->size();
    if (!closed && k + 2 >= n) break;
    if (closed && k >= n) break;
    zitem* x = (*v)[k];
    zitem* y = (*v)[(k + 1) % n];
    zitem* z = (*v)[(k + 2) % n];
    zcoord_tag p[2];
    float pa[2], pb[2];
    if (lengthof(y) < 0.3f * w && !same(endof(x), startof(y)) && !same(endof(y), startof(z)) && lengthof(x) > w &&
        lengthof(z) > w && crossings(x, z, w, p, pa, pb) > 0) {
      const size_t at = (k + 1) % n;
      freeat(v, at);
      if (at < k) --k;
      ++k;  // on at Z
      continue;
    }
    ++k;
  }
}

// Kind 2: a short stretch between strips of different widths goes, the
// neighbours drawn back a little.
void dropwidthsteps(std::vector<zitem*>* v, const zRubberTypeSelect* sels, float w) {
  for (size_t k = 0; v->size() >= 3 && k < v->size();) {
    const size_t n = v->size();
    zitem* x = (*v)[k];
    zitem* y = (*v)[(k + 1) % n];
    zitem* z = (*v)[(k + 2) % n];
    const float g = laserpath::dist(endof(x), startof(z));
    const int sx = codeof(x), sz = codeof(z);
    if (g < w / 2 && lengthof(y) < w / 2 &&
        (laserpath::dist(startof(y), endof(x)) > 2 * g || laserpath::dist(endof(y), startof(z)) > 2 * g) && sx >= 0 &&
        sx < 100 && sz >= 0 && sz < 100 && std::fabs(sels[sx].stripWidth - sels[sz].stripWidth) > kTol &&
        lengthof(x) > w && lengthof(z) > w) {
      moveitemend(x, g / 4, 0);
      moveitemend(z, g / 4, 1);
      const size_t at = (k + 1) % n;
      freeat(v, at);
      if (at < k) --k;
      ++k;
      continue;
    }
    ++k;
  }
}

// Notches: a short item between two long crossing neighbours collapses to
// their crossing.
void collapsenotches(std::vector<zitem*>* v, float w) {
  const size_t n = v->size();
  if (n < 3) return;
  for (size_t k = 0; k < n; ++k) {
    zitem* x = (*v)[(k + n - 1) % n];
    zitem* y = (*v)[k];
    zitem* z = (*v)[(k + 1) % n];
    const float ly = lengthof(y);
    if (!(ly < w / 2) || !(lengthof(x) > 2 * ly) || !(lengthof(z) > 2 * ly)) continue;
    if (same(endof(x), startof(y)) || same(endof(y), startof(z))) continue;
    zcoord_tag p[2];
    float pa[2], pb[2];
    if (crossings(x, z, kTol, p, pa, pb) != 1) continue;
    if (ly >= kTol && laserpath::dist(p[0], startof(y)) > 0.2f * w && laserpath::dist(p[0], endof(y)) > 0.2f * w)
      continue;
    moveend(x, p[0]);
    movestart(z, p[0]);
    zitem* point = laserpath::straightcopy(y, p[0], p[0]);
    static_cast<zlineitem*>(y)->geom = static_cast<zlineitem*>(point)->geom;
    point->next = nullptr;
    ideleteitem_impl(&point);
  }
}

float distancetochain(zcoord_tag p, const zitem* chain) {
  float best = 1e30f;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    const zcoord_tag a = startof(it), b = endof(it);
    const float ux = b.x - a.x, uy = b.y - a.y;
    const float l2 = ux * ux + uy * uy;
    float t = l2 > 0 ? ((p.x - a.x) * ux + (p.y - a.y) * uy) / l2 : 0;
    t = std::max(0.0f, std::min(1.0f, t));
    best = std::min(best, std::hypot(p.x - a.x - t * ux, p.y - a.y - t * uy));
  }
  return best;
}

struct remembered {
  bool thin;
  zcoord_tag start, half;
};

// Joints that still miss: the neighbours extended to their crossing, or a
// straight fill at sharp turns and near the ends of a slit.
void closeremaininggaps(std::vector<zitem*>* v, bool closed, float w, const zitem* input, const remembered& r,
                        bool* repaired) {
  for (size_t k = 0; k < v->size(); ++k) {
    const size_t n = v->size();
    if (!closed && k + 1 >= n) break;
    if (n < 2) break;
    zitem* a = (*v)[k];
    zitem* b = (*v)[(k + 1) % n];
    if (a == b || !(lengthof(a) > kTol) || !(lengthof(b) > kTol) || same(endof(a), startof(b))) continue;
    auto reach = [&](const zitem* it) {
      const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
      return straight(it) ? w : std::min(w, 0.4f * g.radius);
    };
    zcoord_tag p[2];
    float pa[2], pb[2];
    // Each carried on by its own reach: an arc no further than its circle
    // stays close to the line it came from.
    zitem* ea = icopyitem_impl(a);
    zitem* eb = icopyitem_impl(b);
    ea->next = eb->next = nullptr;
    lengthen(ea, reach(a), false);
    lengthen(eb, reach(b), true);
    const int c = crossings(ea, eb, kTol, p, pa, pb);
    const float shift = lengthof(eb) - lengthof(b);
    for (int i = 0; i < c; ++i) pb[i] -= shift;
    if (c > 0) {
      ideleteitem_impl(&ea);
      ideleteitem_impl(&eb);
      int pick = 0;
      if (c == 2) {
        if (n > 2) {
          const float d0 = std::fabs(lengthof(a) - pa[0]) + std::fabs(pb[0]);
          const float d1 = std::fabs(lengthof(a) - pa[1]) + std::fabs(pb[1]);
          pick = d1 < d0 ? 1 : 0;
        } else {
          const zcoord_tag j = endof(a);
          pick = laserpath::dist(p[1], j) < laserpath::dist(p[0], j) ? 1 : 0;
        }
      }
      if (pa[pick] > lengthof(a) / 2) moveend(a, p[pick]);
      if (pb[pick] < lengthof(b) / 2) movestart(b, p[pick]);
      continue;
    }
    double t = turnangle(a, b);
    if (t < 5e-5) t += 2 * kPi;
    const bool nearjoint = r.thin && (laserpath::dist(endof(a), r.start) <= w + kTol ||
                                      laserpath::dist(endof(a), r.half) <= w + kTol);
    if (t > 1.5 * kPi && !nearjoint) {
      // A sharp turn away whose carried-on ends still miss: they stay
      // carried on, so the joint overlaps rather than leaving a notch.
      static_cast<zlineitem*>(a)->geom = static_cast<zlineitem*>(ea)->geom;
      static_cast<zlineitem*>(b)->geom = static_cast<zlineitem*>(eb)->geom;
    }
    ideleteitem_impl(&ea);
    ideleteitem_impl(&eb);
    if (t > 1.5 * kPi && !nearjoint) continue;
    if (!(std::fabs(t - kPi) <= 1.1 || nearjoint)) continue;
    *repaired = true;
    const float d = gap(a, b);
    if (!(d < 2.5f * w)) continue;
    const float da = distancetochain(endof(a), input), db = distancetochain(startof(b), input);
    if (std::fabs(da - db) > d / 2) {
      if (da > db) moveitemend(b, std::min(d, 0.75f * lengthof(b)), 1);
      else moveitemend(a, std::min(d, 0.75f * lengthof(a)), 0);
    }
    const zitem* like = codeof(a) > codeof(b) ? a : b;
    zitem* fill = laserpath::straightcopy(like, endof(a), startof(b));
    v->insert(v->begin() + static_cast<long>(k + 1), fill);
    ++k;
  }
}

// A joint still open whose two items cross is closed where they first do.
void closecrossedjoints(std::vector<zitem*>* v, bool closed) {
  const size_t n = v->size();
  for (size_t k = 0; k < n; ++k) {
    if (!closed && k + 1 >= n) break;
    zitem* a = (*v)[k];
    zitem* b = (*v)[(k + 1) % n];
    if (a == b || same(endof(a), startof(b))) continue;
    zcoord_tag p[2];
    float pa[2], pb[2];
    if (crossings(a, b, 0, p, pa, pb) == 0) continue;
    moveend(a, p[0]);
    movestart(b, p[0]);
  }
}

// Edge type 17: an end lying on the neighbour is met by the other, the
// last item's end and the first's start too (an open outline whose end has
// come round onto its start closes there).
void meetonneighbours(std::vector<zitem*>* v) {
  const size_t n = v->size();
  for (size_t k = 0; k < n; ++k) {
    zitem* a = (*v)[k];
    zitem* b = (*v)[(k + 1) % n];
    if (a == b || same(endof(a), startof(b))) continue;
    const bool bona = pointnearitem(startof(b), a, kTol);
    const bool aonb = pointnearitem(endof(a), b, kTol);
    if (!bona && !aonb) continue;
    const float db = distancetochain(startof(b), a);
    const float da = distancetochain(endof(a), b);
    if (bona && (!aonb || db <= da)) moveend(a, startof(b));
    else movestart(b, endof(a));
  }
}

zitem* tolist(std::vector<zitem*>& v) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (zitem* it : v) {
    it->next = nullptr;
    if (tail == nullptr) out = it;
    else tail->next = it;
    tail = it;
  }
  v.clear();
  return out;
}
std::vector<zitem*> tovector(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* it = list; it != nullptr; it = it->next) v.push_back(it);
  return v;
}

// The loops formed from the items (loop after loop).
zitem* formloopsof(const zitem* items) {
  if (items == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(items, nullptr), 1, &tree);
  if (tree == nullptr) return nullptr;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  zitem* out = loops != nullptr ? copyloopitems(loops) : nullptr;
  deletelooplist(&loops);
  return out;
}

// Each closed loop of the list turned the way of the input (the sign of
// its area).
zitem* turnedloops(zitem* list, float sign) {
  zitem* out = nullptr;
  zitem* cur = nullptr;
  zcoord_tag first{};
  for (zitem* it = list; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    if (cur == nullptr) first = startof(it);
    appenditem(&cur, it);
    if (same(endof(it), first) || next == nullptr) {
      if (sign * calcchainarea(cur) < 0) reverseitemlist(&cur);
      laserpath::append(&out, cur);
      cur = nullptr;
    }
    it = next;
  }
  return out;
}

float lengthoflist(const zitem* l) { return l != nullptr ? listlength(l) : 0.0f; }

// The rejected sub-chains already stand w from the rules: offsetting them
// (or the copy taken before the check) by w once more would put the rubber
// twice as far in and lose a small loop altogether, so both candidates are
// offsets of the input chain and differ only in the loops added to them.
// A contour that stands in for the rejected outline, the loops hanging on
// its main loop dropped and the loops where the outline touched itself
// added by where their inside lies.
zitem* withtouchingloops(bool closed, bool reversed, zitem* c, const zitemgroup* touching, bool* added) {
  if (c == nullptr) return nullptr;
  if (closed && countbreaks(c) > 0) dropattachedloops(&c);
  if (touching != nullptr) {
    zitem* more = keeploopsbyinside(touching, reversed, c);
    if (more != nullptr) {
      *added = true;
      laserpath::append(&c, more);
    }
  }
  return c;
}

zitem* contourcandidate(bool closed, bool reversed, float w, const zitem* input, const zitemgroup* touching,
                        bool* added) {
  zitem* c = nullptr;
  offsetchaininto(-w, input, &c);
  return withtouchingloops(closed, reversed, c, touching, added);
}

}  // namespace

namespace {

// The outline check, and when it rejects the outline the choice between
// the contour offsets standing in for it.
void checkandrepair(int kind, bool closed, bool thin, bool reversed, int t, float w, const zitem* input,
                    zitem** outline, bool* loopsadded) {
  zitem* second = closed ? icopyitemlist_impl(*outline, nullptr) : nullptr;
  if (checkoffsetoutline(closed, thin, t, reversed, input, outline)) {
    idelitemlist_impl(&second);
    if (*outline != nullptr && closed && !thin && (reversed ? -1 : 1) * calcchainarea(*outline) <= 0)
      idelitemlist_impl(outline);
    return;
  }
  // a.
  zitem* saved = icopyitemlist_impl(*outline, nullptr);
  const float g = lengthoflist(saved);
  zitemgroup* touching = closed ? outerloopsof(*outline) : nullptr;
  // b.
  bool added = false;
  idelitemlist_impl(outline);
  zitem* first = contourcandidate(closed, reversed, w, input, touching, &added);
  if (first == nullptr && kind == 3 && saved != nullptr) {
    // The saved sub-chains stand at each rule's own distance already, so
    // with their gaps closed they are the contour as they are: offsetting
    // them by w again would put the rubber twice as far in.
    // Where the fixed distances across the chain add up to more than its
    // width, the sub-chains have turned inside out: that is no stand-in.
    zitem* mended = icopyitemlist_impl(saved, nullptr);
    closeoutlinegaps(&mended);
    if (mended != nullptr && closed && !thin && (reversed ? -1 : 1) * calcchainarea(mended) <= 0)
      idelitemlist_impl(&mended);
    first = withtouchingloops(closed, reversed, mended, touching, &added);
  }
  // c.
  idelitemlist_impl(&second);
  if (closed) second = contourcandidate(closed, reversed, w, input, touching, &added);
  freeitemgroups(touching);
  // d.
  const float l = lengthoflist(first), m = lengthoflist(second);
  int take = 1;
  if (closed && reversed && !thin && l < 0.4f * g && m < 0.4f * g) {
    take = 0;
  } else if (second == nullptr) {
    take = 1;
  } else if (l > 2 * m) {
    take = 1;
  } else if (m > 2 * l) {
    take = 2;
  } else {
    const bool fb = countbreaks(first) > (closed ? 0 : 1), sb = countbreaks(second) > (closed ? 0 : 1);
    if (fb && !sb) take = 2;
    else if (fb && sb) take = 0.7f * l > m ? 1 : 2;
    else if (sb) take = 1;
    else if (std::fabs(l - m) > 0.02f && overlapsitself(first) != overlapsitself(second))
      take = overlapsitself(first) ? 2 : 1;
    else take = 0.7f * l > m ? 1 : 2;
  }
  if (take == 0) {
    closeopenchains(w, &saved);
    *outline = saved;
    saved = nullptr;
    idelitemlist_impl(&first);
    idelitemlist_impl(&second);
  } else if (take == 1) {
    *outline = first;
    idelitemlist_impl(&second);
  } else {
    *outline = second;
    idelitemlist_impl(&first);
  }
  idelitemlist_impl(&saved);
  *loopsadded = added;
}

}  // namespace

float crossingwidth(const zRubberParams* params, const zitem* list, const zitem* chain) {
  if (params == nullptr || list == nullptr || chain == nullptr) return 0;
  const zitem* longest = nullptr;
  for (const zitem* it = chain; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && (longest == nullptr || lengthof(it) > lengthof(longest))) longest = it;
  if (longest == nullptr) return 0;
  // The middle stretch of the longest item (of an arc, the chord across
  // that stretch).
  const zgeomline& lg = static_cast<const zlineitem*>(longest)->geom;
  zcoord_tag p{}, q{};
  ipointonline_impl(&lg, 0.3f * lg.length, &p);
  ipointonline_impl(&lg, 0.7f * lg.length, &q);
  const zitem* nearest = nullptr;
  float r = 1e30f;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& ig = static_cast<const zlineitem*>(it)->geom;
    zcoord_tag m{};
    ipointonline_impl(&ig, ig.length / 2, &m);
    const float ux = q.x - p.x, uy = q.y - p.y;
    const float l2 = ux * ux + uy * uy;
    float f = l2 > 0 ? ((m.x - p.x) * ux + (m.y - p.y) * uy) / l2 : 0;
    f = std::max(0.0f, std::min(1.0f, f));
    const float d = std::hypot(m.x - p.x - f * ux, m.y - p.y - f * uy);
    if (d < r) {
      r = d;
      nearest = it;
    }
  }
  if (nearest == nullptr) return 0;
  // The profile band of a middle piece round a horizontal rule as long as
  // that item.
  zcoord_tag o{0, 0}, e{lengthof(nearest), 0};
  zitem* rule = laserpath::straightcopy(nearest, o, e);
  zrubbercontext none{};
  zitem* band = profilerubber(nullptr, params, &none, 22, nullptr, nullptr, nullptr, rule);
  clearmsg();
  ideleteitem_impl(&rule);
  if (band == nullptr) return params->profileAllowance - r;
  zsize_tag ext{};
  itemlistextent(band, &ext);
  idelitemlist_impl(&band);
  return params->profileAllowance + ext.ymax - r;
}

zitem* offsetrubberedge(const zRubberParams* params, const zRubberTypeSelect* sels, const float* table,
                        const zitem* markers, const zitem* strips, int t, int kind, const zitem* chain, float* largest,
                        int selcount) {
  if (largest != nullptr) *largest = 0.1f;
  if (chain == nullptr) return nullptr;
  if (kind != 3 && (params == nullptr || sels == nullptr)) return nullptr;
  if (table == nullptr) return nullptr;
  float w = 0.1f;
  const float length = listlength(chain);
  const bool closed = same(laserpath::chainend(chain), startof(chain));
  const float area = closed ? calcchainarea(chain) : 0.0f;
  const bool thin = closed && std::fabs(area) < 0.005f * length;
  zitem* input = icopyitemlist_impl(chain, nullptr);
  // A clockwise chain keeps its direction: its rubber lies to the left of
  // it as for any other chain (outside the loop it runs round), and its
  // outline runs clockwise too.
  const bool reversed = closed && !thin && area < 0;
  const float sign = reversed ? -1.0f : 1.0f;
  remembered marks{thin, startof(chain), startof(chain)};
  if (thin) {
    float walked = 0;
    for (const zitem* it = chain; it != nullptr; it = it->next) {
      if (walked + lengthof(it) >= length / 2) {
        zitem *h = nullptr, *tl = nullptr;
        if (laserpath::splititemat(it, length / 2 - walked, &h, &tl)) {
          marks.half = endof(h);
          ideleteitem_impl(&h);
          ideleteitem_impl(&tl);
        } else {
          marks.half = endof(it);
        }
        break;
      }
      walked += lengthof(it);
    }
  }
  // Curved special rules: on a closed chain of more than three items the
  // shortest items (the crossings of the pattern) get no distance of their
  // own; strips across them are as wide as the profile they cross.
  float shortest = -1;
  if ((t == 10 || t == 11) && closed && countlist(input) > 3) {
    shortest = 1e30f;
    for (const zitem* it = input; it != nullptr; it = it->next) shortest = std::min(shortest, lengthof(it));
  }
  auto isshort = [&](const zitem* it) { return shortest >= 0 && lengthof(it) <= shortest + kTol; };
  const float crossing = kind == 2 && (t == 10 || t == 11) ? crossingwidth(params, strips, input) : 0.0f;
  // Each item offset to its left by its own distance.
  zitem* out = nullptr;
  int entry = 0;
  float widest = 0.1f;  // the widest strip along the chain
  for (zitem* it = input; it != nullptr; it = it->next) {
    const int p = pointageof(it);
    float f = 0;
    if (kind == 3) {
      f = p >= 0 && p < 256 ? table[p] : 0;
      widest = std::max(widest, f);
    } else {
      const int sel = codeof(it);
      if (t == 19) entry = 2;
      else if (sel != 103) entry = sel;
      if (entry < 0 || (selcount > 0 && entry >= selcount)) entry = 0;
      const zRubberTypeSelect& s = sels[entry];
      if (sel != 103) widest = std::max(widest, s.stripWidth);
      if (kind == 2) {
        f = s.stripWidth;
        if (t == 10 || t == 11) f = isshort(it) ? 0.1f : std::max(crossing, s.stripWidth);
      } else {
        bool onmarker = false;
        const zcoord_tag a = startof(it), b = endof(it);
        const zcoord_tag m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        for (const zitem* k = markers; k != nullptr && !onmarker; k = k->next) onmarker = pointnearitem(m, k, kTol);
        const float thick = p >= 0 && p < 255 ? table[p] : 0;
        if (t == 19 || onmarker) f = params->splitSlotWidth / 2;
        else if (p == 255) f = params->separatorWidth / 2;
        else if (thick <= 0 || isshort(it)) f = 0;
        else f = (t == 6 ? params->flatWidth : s.ruleOffset) + thick / 2;
      }
    }
    zitem* moved = nullptr;
    zcoord_tag s0, e0;
    offsetitem(it, -f, 0, kTol, &moved, &s0, &e0);
    if (moved != nullptr) {
      moved->next = nullptr;
      appenditem(&out, moved);
    }
    if (f > w) w = f;
  }
  if (largest != nullptr) *largest = w;
  // A slit too narrow for two strips side by side: its ends are rounded
  // sooner, across its width.
  const bool narrow = thin && (t == 0 || t == 17 || t == 18) && length < 2.6f * widest;
  std::vector<zitem*> v = tovector(out);
  dropshortconnectors(&v, closed, w);
  if (kind == 2 && closed && sels != nullptr) dropwidthsteps(&v, sels, w);
  // Corners.
  bool repaired = false;
  const size_t n = v.size();
  std::vector<zitem*> joined;
  for (size_t k = 0; k < n; ++k) {
    joined.push_back(v[k]);
    if (k + 1 == n && !closed) break;
    zitem* a = v[k];
    zitem* b = v[(k + 1) % n];
    if (a == b) break;
    if (same(endof(a), startof(b))) {
      setstart(b, endof(a));
      continue;
    }
    joincorner(a, b, t, kind, w, narrow, &joined, &repaired);
  }
  collapsenotches(&joined, w);
  zitem* outline = tolist(joined);
  if (outline != nullptr) mergechain(outline, 0, kTol);
  if (outline != nullptr) {
    std::vector<zitem*> g = tovector(outline);
    closeremaininggaps(&g, closed, w, input, marks, &repaired);
    outline = tolist(g);
  }
  droptiny(&outline);
  if (outline != nullptr) mergechain(outline, 0, kTol);
  if (outline != nullptr && countbreaks(outline) > (closed ? 0 : 1)) {
    repaired = true;
    std::vector<zitem*> g = tovector(outline);
    closecrossedjoints(&g, closed);
    outline = tolist(g);
  }
  if (t == 17 && outline != nullptr) {
    std::vector<zitem*> g = tovector(outline);
    meetonneighbours(&g);
    outline = tolist(g);
  }
  // An outline that needed no repair and turned inside out is no outline.
  if (outline != nullptr && closed && !thin && !repaired && sign * calcchainarea(outline) <= 0)
    idelitemlist_impl(&outline);
  bool loopsadded = false;
  if (outline != nullptr) checkandrepair(kind, closed, thin, reversed, t, w, input, &outline, &loopsadded);
  if (outline == nullptr) {
    idelitemlist_impl(&input);
    if (thin) outline = capsuleoutline(chain, w);
    return outline;
  }
  // Finish: the loops of a closed outline that still has a break formed
  // again, the small ones dropped, and each turned the input's way.
  if (!loopsadded && closed && countbreaks(outline) > 0) {
    zitem* loops = formloopsof(outline);
    idelitemlist_impl(&outline);
    dropsmallloops(3.0f, &loops);
    outline = turnedloops(loops, sign);
  }
  if (outline != nullptr) {
    if (closed) mergeandclose(&outline, kTol, 0);
    else mergechain(outline, 0, kTol);
    clearmsg();
  }
  idelitemlist_impl(&input);
  if (outline == nullptr && thin) outline = capsuleoutline(chain, w);
  return outline;
}

zitem* offsetrubberedges(const zRubberParams* params, const zRubberTypeSelect* sels, const float* table,
                         const zitem* markers, const zitem* strips, int t, int kind, const zitem* chain,
                         float* largest, int selcount) {
  if (largest != nullptr) *largest = 0.1f;
  if (chain == nullptr) return nullptr;
  // A chain with breaks: each connected run on its own.
  zitemgroup* runs = countbreaks(chain) > (same(laserpath::chainend(chain), startof(chain)) ? 0 : 1)
                         ? chainsfromitems(chain)
                         : nullptr;
  if (runs == nullptr)
    return offsetrubberedge(params, sels, table, markers, strips, t, kind, chain, largest, selcount);
  zitem* result = nullptr;
  float widest = 0.1f;
  for (zitemgroup* g = runs; g != nullptr; g = g->next) {
    float w = 0;
    zitem* part = offsetrubberedge(params, sels, table, markers, strips, t, kind, g->items, &w, selcount);
    if (w > widest) widest = w;
    if (part != nullptr) iappitemlist_impl(part, &result);
  }
  freeitemgroups(runs);
  if (largest != nullptr) *largest = widest;
  return result;
}
