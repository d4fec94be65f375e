// Tool 4 joins of the CC4 stage: the tool travels from the end of one score
// path to the start of the next, leaving and meeting the creases at angles
// that keep it clear of the cuts around the two ends. A join is a short
// chain of lines and arcs: out along the first end's tangent, a middle run,
// in along the second end's tangent, the corners filleted.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/consoleline.h"
#include "core/mfg/countercut.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTol = 0.005f;
constexpr float kBase = 3.175f;
constexpr float kSteep = 2.8797779f;  // 165 degrees

double reduce(double a) {
  if (!std::isfinite(a)) return 0.0;
  a = std::fmod(a, 2 * kPi);
  if (a > kPi) a -= 2 * kPi;
  if (a <= -kPi) a += 2 * kPi;
  return a;
}
double to2pi(double a) {
  if (!std::isfinite(a)) return 0.0;
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}
double direction(zcoord_tag a, zcoord_tag b) { return std::atan2(b.y - a.y, b.x - a.x); }
zcoord_tag add(zcoord_tag a, zcoord_tag b, float k = 1.0f) { return {a.x + k * b.x, a.y + k * b.y}; }
zcoord_tag sub(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }
zcoord_tag unit(zcoord_tag v) {
  const float l = std::hypot(v.x, v.y);
  return l < 1e-9f ? zcoord_tag{0, 0} : zcoord_tag{v.x / l, v.y / l};
}
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

// Points where a line or arc crosses the circle about c of radius r.
int crosscircle(const zgeomline& g, zcoord_tag c, float r, zcoord_tag out[4]) {
  int n = 0;
  if (!(g.radius > 0.0f)) {
    const zcoord_tag a = ccstart(g), d = sub(ccend(g), a);
    const double aa = dot(d, d);
    if (aa < 1e-12) return 0;
    const zcoord_tag f = sub(a, c);
    const double b = 2.0 * dot(f, d), cc = dot(f, f) - static_cast<double>(r) * r;
    const double disc = b * b - 4 * aa * cc;
    if (disc < 0) return 0;
    const double s = std::sqrt(disc);
    for (double t : {(-b - s) / (2 * aa), (-b + s) / (2 * aa)})
      if (t >= 0.0 && t <= 1.0) out[n++] = {static_cast<float>(a.x + t * d.x), static_cast<float>(a.y + t * d.y)};
    return n;
  }
  const zcoord_tag o{g.centrex, g.centrey};
  const double dd = ccdist(o, c);
  if (dd < 1e-9 || dd > g.radius + r || dd < std::fabs(g.radius - r)) return 0;
  const double a = (static_cast<double>(g.radius) * g.radius - static_cast<double>(r) * r + dd * dd) / (2 * dd);
  const double h = std::sqrt(std::max(0.0, static_cast<double>(g.radius) * g.radius - a * a));
  const double ux = (c.x - o.x) / dd, uy = (c.y - o.y) / dd;
  const double start = std::atan2(g.starty - o.y, g.startx - o.x);
  for (int s : {-1, 1}) {
    const zcoord_tag p{static_cast<float>(o.x + a * ux - s * h * uy), static_cast<float>(o.y + a * uy + s * h * ux)};
    // On the arc when its angle from the start lies within the sweep.
    double t = std::atan2(p.y - o.y, p.x - o.x) - start;
    t = g.sweep >= 0 ? to2pi(t) : -to2pi(-t);
    if (std::fabs(t) <= std::fabs(g.sweep) + 1e-6) out[n++] = p;
  }
  return n;
}

// Joins go on the end of the tool 4 list, which is long for a big design.
void appendtool4(zcountercutdata* d, zitem* list) {
  if (list == nullptr) return;
  if (d->tool4 == nullptr) {
    d->tool4 = list;
  } else {
    zitem* t = d->tool4tail != nullptr ? d->tool4tail : d->tool4;
    while (t->next != nullptr) t = t->next;
    t->next = list;
  }
  zitem* t = list;
  while (t->next != nullptr) t = t->next;
  d->tool4tail = t;
}

struct zclearance {
  double swing = 0;
  double free = 0;
};

// How far the tool may swing off the crease at one end of a join before it
// meets the cuts about that end.
zclearance endclearance(const zcountercutdata* d, const zscorepath* path, zcoord_tag p, float dist, double theta,
                        bool atstart) {
  const float c = std::min(d->gap, 0.4f * dist);
  const float step = (c - kBase) / 4.0f;
  const double r =
      to2pi(atstart ? direction(path->startnear, path->startfar) : direction(path->endnear, path->endfar));
  double f = 1e11;
  const float reach = std::max(c, kBase);
  for (const zitem* it = d->cuttreeitems; it != nullptr; it = it->next) {
    const zlineitem* l = asline(it);
    if (l->typecode >= 10) continue;
    const zgeomline& g = l->geom;
    zcoord_tag nearp;
    float pos = 0, sd = 0;
    iprojpoint_impl(p, &g, &nearp, &pos, &sd);
    const float gapto = std::min({std::fabs(sd) + std::max(0.0f, -pos) + std::max(0.0f, pos - g.length),
                                  ccdist(p, ccstart(g)), ccdist(p, ccend(g))});
    if (gapto > reach + kTol) continue;
    for (int k = 0; k <= 4; ++k) {
      zcoord_tag hits[4];
      const int n = crosscircle(g, p, kBase + k * step, hits);
      for (int h = 0; h < n; ++h) {
        const double q = direction(p, hits[h]);
        f = std::min(f, to2pi(reduce(atstart ? q - r : r - q)));
      }
    }
  }
  const double m = reduce(atstart ? theta - r : r - theta);
  if (f >= 1e10) f = kPi;
  zclearance out;
  out.free = reduce(m - f);
  double o = to2pi(f);
  if (o < 1.221724)
    o = (o - 0.174532) / 4;
  else if (o < kPi / 2)
    o = o - 0.959926;
  else if (o < 2.268916)
    o = (o - 0.593409) * 0.625;
  else
    o = (o + 0.87266) / 3;
  out.swing = reduce(o + m - f);
  return out;
}

zitem* joinline(zitem** list, zitem** tail, zcoord_tag a, zcoord_tag b) {
  if (ccdist(a, b) <= kTol) return nullptr;
  zitem* l = ccline(a, b, 40, 4);
  appenditemtail(l, list, tail);
  return l;
}

zitem* joinarc(zitem** list, zitem** tail, zcoord_tag a, zcoord_tag b, zcoord_tag centre) {
  if (ccdist(a, centre) <= kTol || ccdist(a, b) <= kTol) return nullptr;
  // The centre onto the chord's perpendicular bisector.
  const zcoord_tag mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const zcoord_tag nv = unit({-(b.y - a.y), b.x - a.x});
  const zcoord_tag o = add(mid, nv, dot(sub(centre, mid), nv));
  const float r = ccdist(o, b);
  const double sweep = reduce(direction(o, b) - direction(o, a));
  zitem* l = ccline(a, b, 40, 4);
  zgeomline& g = asline(l)->geom;
  if (r > kTol && std::fabs(sweep) > 1e-6) {
    g.centrex = o.x;
    g.centrey = o.y;
    g.radius = r;
    g.sweep = static_cast<float>(sweep);
    g.length = static_cast<float>(r * std::fabs(sweep));
  }
  appenditemtail(l, list, tail);
  return l;
}

// The corner a-b-k rounded with set-back s: the tangent points and centre.
void filletcorner(zcoord_tag a, zcoord_tag b, zcoord_tag k, float s, zcoord_tag* p1, zcoord_tag* p2, zcoord_tag* o) {
  *p1 = *p2 = *o = b;
  const zcoord_tag d1 = unit(sub(b, a)), d2 = unit(sub(k, b));
  const float bk = ccdist(b, k);
  s = std::min({s, ccdist(a, b), bk});
  const zcoord_tag m = unit(sub(d2, d1));
  const float t = dot(m, d2);
  const float u = m.y * d2.x - m.x * d2.y;
  if (!(t >= 0.0174532f) || !(s >= kTol) || !(bk >= kTol) || std::fabs(u) < 1e-9f) return;
  const float radius = std::fabs(u) * s / t;
  *o = add(b, m, radius / std::fabs(u));
  zcoord_tag n1{d1.y, -d1.x}, n2{d2.y, -d2.x};
  if (!(u > 0)) n1 = {-n1.x, -n1.y}, n2 = {-n2.x, -n2.y};
  *p1 = add(*o, n1, radius);
  *p2 = add(*o, n2, radius);
}

// A box in the join frame: lateral (along n from the first end) and along
// (along u) coordinates.
struct zframebox {
  float lat0, lat1, al0, al1;
};

struct zjoin {
  zcoord_tag e{}, s{}, u{}, n{};
  float l = 0, h = 0;
  double a1 = 0, a2 = 0, s1 = 0, c1 = 0, s2 = 0, c2 = 0;
  bool sameside = false;
  float off1 = 0, off2 = 0, along1 = 0, along2 = 0;
  float clearance = 0, clearmag = 0;
  zcoord_tag cp1{}, cp2{};
  bool simple = false;
  bool partnered = false;
  float basemargin = 0;
  // What the box between the ends holds: the shallowest cut and item
  // beyond the run, the depth of code 10 obstacles at each end.
  float cutfree = 1e11f, free = 1e11f;
  float obstacle1 = -1e11f, obstacle2 = -1e11f, obstacle = -1e11f;
  bool metobstacle = false;
  zframebox freebox{};
  // A route along the outline for the middle run, offset by routedist.
  zitem* route = nullptr;
  float routedist = 0;
};

// The piece of a straight frame segment inside the box: its ends.
bool clipsegment(zcoord_tag a, zcoord_tag b, const zframebox& box, zcoord_tag* from, zcoord_tag* to) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.lat0, box.lat1 - a.x, a.y - box.al0, box.al1 - a.y};
  for (int k = 0; k < 4; ++k) {
    if (std::fabs(p[k]) < 1e-12) {
      if (q[k] < 0) return false;
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  *from = {static_cast<float>(a.x + t0 * dx), static_cast<float>(a.y + t0 * dy)};
  *to = {static_cast<float>(a.x + t1 * dx), static_cast<float>(a.y + t1 * dy)};
  return true;
}

// The piece of a straight frame segment inside the box, as its extent.
bool clipsegmenttobox(zcoord_tag a, zcoord_tag b, const zframebox& box, zframebox* ext) {
  zcoord_tag p, q;
  if (!clipsegment(a, b, box, &p, &q)) return false;
  const float x0 = p.x, x1 = q.x, y0 = p.y, y1 = q.y;
  ext->lat0 = std::min(ext->lat0, std::min(x0, x1));
  ext->lat1 = std::max(ext->lat1, std::max(x0, x1));
  ext->al0 = std::min(ext->al0, std::min(y0, y1));
  ext->al1 = std::max(ext->al1, std::max(y0, y1));
  return true;
}

// The cut items in the free space between the two ends.
void measurejoinbox(const zcountercutdata* d, zjoin* j, bool bothback) {
  zframebox box{};
  if (bothback) {
    box.lat0 = 1.5875f;
    box.lat1 = j->clearmag + 1.5875f;
  } else {
    box.lat0 = std::min(j->off1, j->off2) - j->basemargin;
    box.lat1 = std::max(j->off1, j->off2);
  }
  box.al0 = std::max(j->along1, 1.5875f);
  box.al1 = j->l - std::max(j->along2, 1.5875f);
  if (box.al1 - box.al0 < 0.3f * j->l) box.al0 = 0.35f * j->l, box.al1 = 0.65f * j->l;
  j->freebox = box;
  auto toframe = [&](zcoord_tag p) {
    const zcoord_tag r = sub(p, j->e);
    return zcoord_tag{dot(r, j->n), dot(r, j->u)};
  };
  for (const zitem* it = d->cuttreeitems; it != nullptr; it = it->next) {
    const zlineitem* l = asline(it);
    int code = l->typecode;
    if (code == 3) code = d->code3as;
    if (code == 4) code = d->code4as;
    const zgeomline& g = l->geom;
    // Arcs as a fan of chords.
    const int steps = g.radius > 0.0f ? std::clamp(static_cast<int>(std::fabs(g.sweep) * 8), 2, 64) : 1;
    zframebox clipped{1e11f, -1e11f, 1e11f, -1e11f}, whole = clipped;
    bool inside = false;
    zcoord_tag prev = toframe(ccstart(g));
    for (int k = 1; k <= steps; ++k) {
      zcoord_tag q;
      ipointonline_impl(&g, g.length * k / steps, &q);
      const zcoord_tag cur = toframe(q);
      inside = clipsegmenttobox(prev, cur, box, &clipped) || inside;
      whole.lat0 = std::min({whole.lat0, prev.x, cur.x});
      whole.lat1 = std::max({whole.lat1, prev.x, cur.x});
      whole.al0 = std::min({whole.al0, prev.y, cur.y});
      whole.al1 = std::max({whole.al1, prev.y, cur.y});
      prev = cur;
    }
    if (!inside) continue;
    const zframebox& e = code > 1 ? whole : clipped;
    if (code == 10) {
      j->metobstacle = true;
      const float k = j->basemargin + e.lat1;
      if (e.al0 < 0.65f * j->l) j->obstacle1 = std::max(j->obstacle1, k);
      if (e.al1 > 0.35f * j->l) j->obstacle2 = std::max(j->obstacle2, k);
    }
    if (code == 1) j->cutfree = std::min(j->cutfree, e.lat0);
    j->free = std::min(j->free, e.lat0);
  }
  if (!bothback && j->metobstacle && j->sameside && (j->obstacle1 > -1.5875f || j->obstacle2 > -1.5875f))
    j->obstacle1 = j->obstacle2 = -1.5875f;
  j->obstacle = std::max(j->obstacle1, j->obstacle2);
}

void joinoffsets(const zcountercutdata* d, zjoin* j, float c, int mode, bool first = true) {
  j->off1 = j->s1 > 0 ? -c : c;
  j->off2 = j->s2 > 0 ? -c : c;
  j->along1 = static_cast<float>(-(j->c1 / j->s1) * j->off1);
  j->along2 = static_cast<float>(-(j->c2 / j->s2) * j->off2);
  if (mode == 1 && first) {
    const float ff = (j->l - c) / 2;
    const float dd = (c > ff || !j->sameside) ? c : ff;
    for (int e = 0; e < 2; ++e) {
      float& along = e == 0 ? j->along1 : j->along2;
      float& off = e == 0 ? j->off1 : j->off2;
      const double sn = e == 0 ? j->s1 : j->s2, cs = e == 0 ? j->c1 : j->c2;
      if (!(std::fabs(along) > ff) && j->sameside) continue;
      if (ff > d->gap && std::fabs(cs) > 0.5) {
        along = dd;
        off = static_cast<float>(-(sn * dd / cs));
      } else {
        along = static_cast<float>(cs * dd);
        off = static_cast<float>(-(sn * dd));
      }
    }
  }
  j->clearance = std::fabs(j->off1) >= std::fabs(j->off2) ? j->off1 : j->off2;
  j->clearmag = std::fabs(j->clearance);
}

// Length of the cut items within the middle run widened by the distance.
float joincrossings(const zcountercutdata* d, const zjoin& j, float widening) {
  auto toframe = [&](zcoord_tag p) {
    const zcoord_tag r = sub(p, j.e);
    return zcoord_tag{dot(r, j.n), dot(r, j.u)};
  };
  const zcoord_tag c1 = toframe(j.cp1), c2 = toframe(j.cp2);
  const zframebox box{std::min(c1.x, c2.x) - widening, std::max(c1.x, c2.x) + widening, std::min(c1.y, c2.y) - kTol,
                      std::max(c1.y, c2.y) + kTol};
  float crossed = 0;
  for (const zitem* it = d->cuttreeitems; it != nullptr; it = it->next) {
    const zlineitem* l = asline(it);
    int code = l->typecode;
    if (code == 3) code = d->code3as;
    if (code == 4) code = d->code4as;
    if (code != 1) continue;
    const zgeomline& g = l->geom;
    const int steps = g.radius > 0.0f ? std::clamp(static_cast<int>(std::fabs(g.sweep) * 8), 2, 64) : 1;
    zcoord_tag prev = toframe(ccstart(g));
    for (int k = 1; k <= steps; ++k) {
      zcoord_tag q;
      ipointonline_impl(&g, g.length * k / steps, &q);
      const zcoord_tag cur = toframe(q);
      zframebox e{1e11f, -1e11f, 1e11f, -1e11f};
      if (clipsegmenttobox(prev, cur, box, &e)) crossed += std::hypot(e.lat1 - e.lat0, e.al1 - e.al0);
      prev = cur;
    }
  }
  return crossed;
}

// The outline of the cuts from the item the point lies on: its index and
// the distance along it, or -1.
int onoutline(const std::vector<const zgeomline*>& items, zcoord_tag p, float* at) {
  int best = -1;
  float bestdist = 3.175f;
  for (size_t k = 0; k < items.size(); ++k) {
    zcoord_tag nearp;
    float pos = 0, sd = 0;
    iprojpoint_impl(p, items[k], &nearp, &pos, &sd);
    if (pos < -kTol || pos > items[k]->length + kTol || !(std::fabs(sd) < bestdist)) continue;
    best = static_cast<int>(k);
    bestdist = std::fabs(sd);
    *at = std::clamp(pos, 0.0f, items[k]->length);
  }
  return best;
}

// The outline between the two points moved into the blank by the distance;
// none when either point is off the outline or nothing is left of it.
zitem* outlineroute(const zcountercutdata* d, zcoord_tag from, zcoord_tag to, float distance) {
  std::vector<const zgeomline*> items;
  for (const zitem* o = d->outline; o != nullptr; o = o->next)
    if (o->type == ITEM_LINE) items.push_back(&asline(o)->geom);
  float p0 = 0, p1 = 0;
  const int i0 = onoutline(items, from, &p0), i1 = onoutline(items, to, &p1);
  if (i0 < 0 || i1 < 0) return nullptr;
  std::vector<zgeomline> pieces;
  if (i0 == i1 && p0 <= p1) {
    pieces.push_back(ccsubgeom(*items[i0], p0, p1));
  } else {
    pieces.push_back(ccsubgeom(*items[i0], p0, items[i0]->length));
    const size_t n = items.size();
    for (size_t k = (i0 + 1) % n; static_cast<int>(k) != i1; k = (k + 1) % n) pieces.push_back(*items[k]);
    pieces.push_back(ccsubgeom(*items[i1], 0.0f, p1));
  }
  zitem* route = nullptr;
  zitem* tail = nullptr;
  for (const zgeomline& g : pieces) {
    // Bits close to either end are left to the fillets there.
    const bool nearfrom = ccdist(ccstart(g), from) < 6.25f && ccdist(ccend(g), from) < 6.25f;
    const bool nearto = ccdist(ccstart(g), to) < 6.25f && ccdist(ccend(g), to) < 6.25f;
    if (g.length <= kTol || nearfrom || nearto) continue;
    zitem* c = ccline(ccstart(g), ccend(g), 0, 0);
    asline(c)->geom = g;
    appenditemtail(c, &route, &tail);
  }
  if (route == nullptr) return nullptr;
  // Inwards: to the left of an anticlockwise outline.
  const float signedd = calcchainarea(d->outline) > 0 ? -distance : distance;
  if (offsetchain(signedd, 0, 0, &route) != 0) idelitemlist_impl(&route);
  return route;
}

int mappedcode(const zcountercutdata* d, int code) { return code == 3 ? d->code3as : code == 4 ? d->code4as : code; }

bool iscut(const zcountercutdata* d, const zitem* it) {
  const int code = mappedcode(d, asline(it)->typecode);
  return code == 1 || code == 10;
}

zgeomline straightgeom(zcoord_tag a, zcoord_tag b) {
  zgeomline g{};
  g.startx = a.x, g.starty = a.y, g.endx = b.x, g.endy = b.y;
  g.radius = -1.0f;
  g.length = ccdist(a, b);
  return g;
}

bool extentsmeet(const zsize_tag& a, const zsize_tag& b, float grow) {
  return a.xmin - grow <= b.xmax && b.xmin - grow <= a.xmax && a.ymin - grow <= b.ymax && b.ymin - grow <= a.ymax;
}

// The cuts whose extent reaches into the area; the probes and crossing
// tests of one join look at these only.
std::vector<const zgeomline*> cutsnear(const zcountercutdata* d, const zsize_tag& area) {
  std::vector<const zgeomline*> out;
  for (const zitem* it = d->cuttreeitems; it != nullptr; it = it->next) {
    if (!iscut(d, it)) continue;
    zsize_tag e;
    itemextent(nullptr, it, 0, &e);
    if (extentsmeet(e, area, kTol)) out.push_back(&asline(it)->geom);
  }
  return out;
}

bool endwithin(const zgeomline& g, zcoord_tag p, float tol) {
  zcoord_tag nearp;
  float pos = 0, sd = 0;
  iprojpoint_impl(p, &g, &nearp, &pos, &sd);
  return std::fabs(sd) < tol && pos >= -tol && pos <= g.length + tol;
}

// Two items meet when they intersect (within 0.005) or an end of one lies
// within 0.0025 of the other.
bool itemsmeet(const zgeomline& a, const zgeomline& b) {
  int16_t n = 0;
  zcoord_tag p1{}, p2{};
  iintersect_impl(&a, &b, &n, &p1, &p2);
  if (n > 0) return true;
  constexpr float kEnd = 0.0025f;
  return endwithin(b, ccstart(a), kEnd) || endwithin(b, ccend(a), kEnd) || endwithin(a, ccstart(b), kEnd) ||
         endwithin(a, ccend(b), kEnd);
}

bool chainscross(const zitem* chain, const std::vector<const zgeomline*>& cuts) {
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    for (const zgeomline* c : cuts)
      if (itemsmeet(asline(it)->geom, *c)) return true;
  }
  return false;
}

zsize_tag chainextent(const zitem* chain) {
  zsize_tag all{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    zsize_tag e;
    itemextent(nullptr, it, 0, &e);
    all.xmin = std::min(all.xmin, e.xmin), all.xmax = std::max(all.xmax, e.xmax);
    all.ymin = std::min(all.ymin, e.ymin), all.ymax = std::max(all.ymax, e.ymax);
  }
  return all;
}

// A straight probe meets none of the cuts.
bool probeclear(zcoord_tag a, zcoord_tag b, const std::vector<const zgeomline*>& cuts) {
  const zgeomline probe = straightgeom(a, b);
  for (const zgeomline* c : cuts) {
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(&probe, c, &n, &p1, &p2);
    if (n > 0) return false;
  }
  return true;
}

// Whether the middle run has no cut beside it, probed across it every
// step, and the creases at the two ends turn against each other (the
// outline bends between them, so following it beats the straight run).
bool joinstepclear(const zcountercutdata* d, const zjoin& j, const zscorepath* a, const zscorepath* b, float step) {
  const zcoord_tag r1 = unit(sub(a->endfar, a->endnear)), r2 = unit(sub(b->startfar, b->startnear));
  if (!(std::fabs(r1.x * r2.y - r1.y * r2.x) >= 0.1f)) return false;
  const float run = ccdist(j.cp1, j.cp2);
  if (!(run >= kTol) || !(step > 0.0f)) return false;
  const zcoord_tag v = unit(sub(j.cp2, j.cp1)), w{v.y, -v.x};
  const float half = std::max(0.5f * j.clearmag, 1.5875f);
  // Steps end short of the far end of the join by the gap.
  const float limit = std::min(ccdist(j.e, j.cp2), ccdist(j.s, j.cp1)) - d->gap;
  const zsize_tag area{std::min(j.cp1.x, j.cp2.x) - half, std::max(j.cp1.x, j.cp2.x) + half,
                       std::min(j.cp1.y, j.cp2.y) - half, std::max(j.cp1.y, j.cp2.y) + half};
  const std::vector<const zgeomline*> cuts = cutsnear(d, area);
  for (float t = j.clearmag; t < limit && t <= run; t += step) {
    const zcoord_tag p = add(j.cp1, v, t);
    if (!probeclear(add(p, w, -half), add(p, w, half), cuts)) return false;
  }
  return true;
}

// The route from the first control point to the second through the pieces
// (frame coordinates), taken in order along the join; a piece that starts
// behind the one before is left out. World coordinates, straight items.
zitem* buildroute(const zjoin& j, std::vector<std::pair<zcoord_tag, zcoord_tag>> pieces) {
  for (auto& p : pieces)
    if (p.second.y < p.first.y) std::swap(p.first, p.second);
  std::sort(pieces.begin(), pieces.end(), [](const auto& x, const auto& y) { return x.first.y < y.first.y; });
  auto toworld = [&](zcoord_tag f) { return add(add(j.e, j.n, f.x), j.u, f.y); };
  zitem* route = nullptr;
  zitem* tail = nullptr;
  zcoord_tag at = toworld({dot(sub(j.cp1, j.e), j.n), dot(sub(j.cp1, j.e), j.u)});
  float reached = -1e11f;
  bool any = false;
  for (const auto& p : pieces) {
    if (p.first.y < reached - kTol) continue;
    const zcoord_tag a = toworld(p.first), b = toworld(p.second);
    if (ccdist(a, b) <= kTol) continue;
    joinline(&route, &tail, at, a);
    joinline(&route, &tail, a, b);
    at = b;
    reached = p.second.y;
    any = true;
  }
  if (!any) {
    idelitemlist_impl(&route);
    return nullptr;
  }
  joinline(&route, &tail, at, j.cp2);
  return route;
}

// The middle run along the crease items of code 3 in the free box, moved
// off them by 0.79375 at a time (at most three times) until it meets no
// cut; none when it still does.
void routealongcuts(const zcountercutdata* d, zjoin* j) {
  constexpr size_t kPieces = 60;
  constexpr float kStep = 0.79375f;
  std::vector<std::pair<zcoord_tag, zcoord_tag>> pieces;
  auto toframe = [&](zcoord_tag p) {
    const zcoord_tag r = sub(p, j->e);
    return zcoord_tag{dot(r, j->n), dot(r, j->u)};
  };
  double latsum = 0;
  for (const zitem* it = d->cuttreeitems; it != nullptr && pieces.size() < kPieces; it = it->next) {
    if (asline(it)->typecode != 3) continue;
    const zgeomline& g = asline(it)->geom;
    const int steps = g.radius > 0.0f ? std::clamp(static_cast<int>(std::fabs(g.sweep) * 8), 2, 64) : 1;
    zcoord_tag prev = toframe(ccstart(g));
    for (int k = 1; k <= steps && pieces.size() < kPieces; ++k) {
      zcoord_tag q;
      ipointonline_impl(&g, g.length * k / steps, &q);
      const zcoord_tag cur = toframe(q);
      zcoord_tag a, b;
      if (clipsegment(prev, cur, j->freebox, &a, &b) && ccdist(a, b) > kTol) {
        pieces.emplace_back(a, b);
        latsum += a.x + b.x;
      }
      prev = cur;
    }
  }
  if (pieces.empty()) return;
  zitem* route = buildroute(*j, pieces);
  if (route == nullptr) return;
  // Off the creases towards the line between the ends.
  const float side = latsum > 0 ? -1.0f : 1.0f;
  zsize_tag area = chainextent(route);
  const std::vector<const zgeomline*> cuts = cutsnear(d, {area.xmin - 4 * kStep, area.xmax + 4 * kStep,
                                                          area.ymin - 4 * kStep, area.ymax + 4 * kStep});
  for (int k = 1; k <= 3; ++k) {
    zitem* moved = offsetchaincopy(side * k * kStep, 0, 0, route);
    if (moved == nullptr) continue;
    if (!chainscross(moved, cuts)) {
      j->route = moved;
      j->routedist = k * kStep;
      break;
    }
    idelitemlist_impl(&moved);
  }
  idelitemlist_impl(&route);
}

// The middle run along the outline at the distance, its ends the control
// points; false when there is no such route.
bool takeoutlineroute(const zcountercutdata* d, zjoin* j, float distance) {
  // A gap too narrow to keep inside the outline at all gives no route.
  if (!(distance > kTol)) return false;
  j->route = outlineroute(d, j->e, j->s, distance);
  if (j->route == nullptr) return false;
  j->routedist = distance;
  j->cp1 = ccstart(asline(j->route)->geom);
  const zitem* last = j->route;
  while (last->next != nullptr) last = last->next;
  j->cp2 = ccend(asline(last)->geom);
  return true;
}

// Corners between straight items of the chain rounded with set-back h.
void filletchain(zitem** chain, float h) {
  for (zitem** s = chain; *s != nullptr;) {
    if (asline(*s)->geom.length < kTol) {
      zitem* gone = *s;
      *s = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
    } else {
      s = &(*s)->next;
    }
  }
  if (!(h >= kTol)) return;
  for (zitem* a = *chain; a != nullptr && a->next != nullptr; a = a->next) {
    zitem* b = a->next;
    zgeomline& ga = asline(a)->geom;
    zgeomline& gb = asline(b)->geom;
    if (ga.radius > 0.0f || gb.radius > 0.0f || ccdist(ccend(ga), ccstart(gb)) > kTol) continue;
    const float limit = b->next != nullptr ? std::min(h, gb.length / 2) : h;
    zcoord_tag p1, p2, o;
    filletcorner(ccstart(ga), ccend(ga), ccend(gb), limit, &p1, &p2, &o);
    if (ccdist(p1, p2) <= kTol) continue;
    ga.endx = p1.x, ga.endy = p1.y, ga.length = ccdist(ccstart(ga), p1);
    gb.startx = p2.x, gb.starty = p2.y, gb.length = ccdist(p2, ccend(gb));
    zitem* arc = nullptr;
    zitem* atail = nullptr;
    joinarc(&arc, &atail, p1, p2, o);
    if (arc != nullptr) {
      arc->next = b;
      a->next = arc;
      a = arc;
    }
  }
}

void writejoin(zcountercutdata* d, zjoin& j) {
  zitem* list = nullptr;
  zitem* tail = nullptr;
  if (j.simple && j.clearmag > kTol && j.h > kTol) {
    const double b = j.clearmag, h = j.h;
    double r = (b * b + h * h) / (2 * b);
    if (b > 0.8 * h) r = r * 0.8 * h / b;
    const double g = (b - r) * (b - r) + h * h - r * r;
    const double k = (b - r) / h;
    const double a = g > 0.005 ? r / std::sqrt(g) : 1e7;
    double t = (a + k) / (1 - a * k);
    const double v = j.s1 + j.s2 < 0 ? 0.8 : 0.1;
    if (j.c1 > 1e-6) t = std::min(t, (v * std::fabs(j.s1) + 1.1) * std::fabs(j.s1) / j.c1);
    if (j.c2 > 1e-6) t = std::min(t, (v * std::fabs(j.s2) + 1.1) * std::fabs(j.s2) / j.c2);
    if (!std::isfinite(t)) t = 0;
    const zcoord_tag mid{(j.cp1.x + j.cp2.x) / 2, (j.cp1.y + j.cp2.y) / 2};
    const float shift = static_cast<float>(j.s1 + j.s2 > 0 ? -(h * t - b) : h * t - b);
    const zcoord_tag apex = add(mid, j.n, shift);
    zcoord_tag p1, p2, o;
    filletcorner(j.e, apex, j.s, static_cast<float>(std::fabs(t * r)), &p1, &p2, &o);
    joinline(&list, &tail, j.e, p1);
    joinarc(&list, &tail, p1, p2, o);
    joinline(&list, &tail, p2, j.s);
  } else if (j.route != nullptr) {
    // Along the route, rounded into both ends.
    zitem* first = j.route;
    zitem* last = first;
    while (last->next != nullptr) last = last->next;
    const float b = std::max(kBase, j.routedist);
    zcoord_tag p1, p2, o, q1, q2, o2;
    filletcorner(j.e, j.cp1, ccend(asline(first)->geom), b, &p1, &p2, &o);
    filletcorner(j.s, j.cp2, ccstart(asline(last)->geom), b, &q1, &q2, &o2);
    if (first == last && dot(sub(q2, p2), j.u) < 0) p2 = q2 = {(p2.x + q2.x) / 2, (p2.y + q2.y) / 2};
    joinline(&list, &tail, j.e, p1);
    joinarc(&list, &tail, p1, p2, o);
    zgeomline& fg = asline(first)->geom;
    fg.startx = p2.x, fg.starty = p2.y;
    zgeomline& lg = asline(last)->geom;
    lg.endx = q2.x, lg.endy = q2.y;
    for (zitem* r = first; r != nullptr; r = r->next) {
      zgeomline& g = asline(r)->geom;
      if (g.radius > 0.0f)
        refitarc(r);
      else
        g.length = ccdist(ccstart(g), ccend(g));
    }
    if (tail != nullptr)
      tail->next = first;
    else
      list = first;
    tail = last;
    joinarc(&list, &tail, q2, q1, o2);
    joinline(&list, &tail, q1, j.s);
    filletchain(&list, j.routedist);
  } else {
    // The straight run between the control points, rounded into both ends.
    const bool measured = j.cutfree < 1e10f || j.free < 1e10f;
    const float b = std::max(kBase, (measured ? j.clearmag : ccdist(j.cp1, j.cp2)) / 2);
    zcoord_tag p1, p2, o, q1, q2, o2;
    filletcorner(j.e, j.cp1, j.cp2, b, &p1, &p2, &o);
    filletcorner(j.s, j.cp2, j.cp1, b, &q1, &q2, &o2);
    if (dot(sub(q2, p2), j.u) < 0) p2 = q2 = {(p2.x + q2.x) / 2, (p2.y + q2.y) / 2};
    joinline(&list, &tail, j.e, p1);
    joinarc(&list, &tail, p1, p2, o);
    joinline(&list, &tail, p2, q2);
    joinarc(&list, &tail, q2, q1, o2);
    joinline(&list, &tail, q1, j.s);
  }
  if (list == nullptr) return;
  setlisttype(list, 4, 40, true);
  mergechain(list, 0, std::max(kTol, 0.05f * j.l));
  appendtool4(d, list);
}

}  // namespace

// One join from the end of a to the start of b. The middle run keeps clear
// of the cuts found between the ends: straight, along the crease items of
// code 3 in the way, or along the outline where it bends between the ends.
void shapejoin(zcountercutdata* d, const zscorepath* a, const zscorepath* b, double a1, double a2, float c, int mode) {
  zjoin j;
  j.e = a->chainend;
  j.s = b->chainstart;
  j.l = ccdist(j.e, j.s);
  j.u = j.l < kTol ? zcoord_tag{0, 0} : unit(sub(j.s, j.e));
  j.n = {j.u.y, -j.u.x};
  j.h = j.l / 2;
  j.a1 = reduce(a1);
  j.a2 = reduce(a2);
  j.s1 = std::sin(j.a1), j.c1 = std::cos(j.a1), j.s2 = std::sin(j.a2), j.c2 = std::cos(j.a2);
  if (std::fabs(j.s1) < 1e-6) j.s1 = j.s1 < 0 ? -1e-6 : 1e-6;
  if (std::fabs(j.s2) < 1e-6) j.s2 = j.s2 < 0 ? -1e-6 : 1e-6;
  j.sameside = (j.s1 > 0) == (j.s2 > 0);
  if (!std::isfinite(c)) c = 0;
  j.partnered = a->partner != nullptr || b->partner != nullptr;
  j.basemargin = 0.7f * d->tool4width + 1.5875f;
  const float hug = d->gap - 0.79375f;
  auto controls = [&] {
    // Where the end tangents would reach beyond the join, the run starts
    // at the ends themselves.
    j.along1 = std::clamp(j.along1, -j.l, j.l);
    j.along2 = std::clamp(j.along2, -j.l, j.l);
    j.cp1 = add(add(j.e, j.u, j.along1), j.n, j.off1);
    j.cp2 = add(sub(j.s, {j.u.x * j.along2, j.u.y * j.along2}), j.n, j.off2);
  };
  if (j.a1 < -0.2 && j.a2 < -0.2) {
    // Both ends turn back: the run goes round behind the cuts it meets.
    joinoffsets(d, &j, c, mode);
    bool alongcuts = false;
    if (mode == 1) {
      measurejoinbox(d, &j, true);
      if (j.obstacle > j.clearmag) {
        j.off1 = j.s1 > 0 ? -j.obstacle : j.obstacle;
        j.off2 = j.s2 > 0 ? -j.obstacle : j.obstacle;
        j.along1 = static_cast<float>(-(j.c1 / j.s1) * j.off1);
        j.along2 = static_cast<float>(-(j.c2 / j.s2) * j.off2);
        j.clearance = std::fabs(j.off1) >= std::fabs(j.off2) ? j.off1 : j.off2;
        j.clearmag = std::fabs(j.clearance);
      } else if (2 * c > j.free) {
        alongcuts = true;
      } else if (c / 0.85f > j.cutfree && j.cutfree > 0.25f * c) {
        joinoffsets(d, &j, 0.85f * j.cutfree, mode, false);
      }
    }
    controls();
    if (alongcuts) routealongcuts(d, &j);
    if (j.route == nullptr && j.a1 > -0.3 && j.a2 > -0.3 && !j.partnered && mode == 1 &&
        joinstepclear(d, j, a, b, 4.7625f))
      takeoutlineroute(d, &j, hug);
  } else {
    joinoffsets(d, &j, c, mode);
    controls();
    measurejoinbox(d, &j, false);
    if (j.clearmag > j.cutfree && !j.partnered && mode == 1 && j.l >= 19.05f &&
        joincrossings(d, j, 1.5875f) > 12.7f && takeoutlineroute(d, &j, kBase)) {
      // Too much cut in the way: round by the outline instead.
      writejoin(d, j);
      return;
    }
    const bool hugged = mode == 1 && !j.partnered && joinstepclear(d, j, a, b, 4.7625f) && takeoutlineroute(d, &j, hug);
    if (!hugged && j.metobstacle) {
      const float lat1 = dot(sub(j.cp1, j.e), j.n), lat2 = dot(sub(j.cp2, j.e), j.n);
      if (j.obstacle1 > lat1) j.cp1 = add(j.cp1, j.n, j.obstacle1 - lat1);
      if (j.obstacle2 > lat2) j.cp2 = add(j.cp2, j.n, j.obstacle2 - lat2);
    }
  }
  // A route is the middle run: no simple turn over it.
  j.simple = j.route == nullptr && mode == 1 && std::fabs(j.a1 + j.a2) < kSteep &&
             (j.l < 3.5f * d->tool4width ||
              (j.sameside && j.l < 4 * j.clearmag &&
               (j.l < j.along1 + j.along2 ||
                (std::fabs(j.a1 - j.a2) < 0.2617980 && j.l > 0.6f * j.clearmag + j.along1 + j.along2))));
  writejoin(d, j);
}

namespace {

// The tool 4 pass over the score path itself.
void emitjoin(zcountercutdata* d, const zscorepath* p) {
  if (p->chain == nullptr || ccdist(p->chainstart, p->chainend) <= kTol) return;
  zitem* c = ccline(p->chainstart, p->chainend, 40, 4);
  const zcoord_tag centre{(p->startnear.x + p->endnear.x) / 2, (p->startnear.y + p->endnear.y) / 2};
  if (ccdist(p->chainstart, p->chainend) > 0.6f * d->tool4width && d->tool4width > kTol) {
    zgeomline& g = asline(c)->geom;
    g.centrex = centre.x;
    g.centrey = centre.y;
    g.radius = d->tool4width;
    const double turn = (p->chainstart.x - centre.x) * (p->chainend.y - centre.y) -
                        (p->chainstart.y - centre.y) * (p->chainend.x - centre.x);
    g.sweep = static_cast<float>(turn < 0 ? -kPi : kPi);
    g.length = static_cast<float>(kPi * d->tool4width);
  }
  appendtool4(d, c);
}

void jointoolfourends(zcountercutdata* d, const zscorepath* a, const zscorepath* b, float x, int mode) {
  const zcoord_tag e = a->endnear, s = b->startnear;
  const float dist = ccdist(e, s);
  const double theta = dist < kTol ? kPi / 2 : to2pi(direction(e, s));
  zclearance c1 = endclearance(d, a, e, dist, theta, false);
  zclearance c2 = endclearance(d, b, s, dist, theta + kPi, true);
  double a1 = c1.swing, a2 = c2.swing;
  if (std::fabs(a1) < 1e-5) a1 = 1e-5;
  if (std::fabs(a2) < 1e-5) a2 = 1e-5;
  if (dist < x + 6.25f && std::fabs(c1.free) < 0.174532 && std::fabs(c2.free) < 0.174532) {
    const double w = dist / (x + 6.25f), k = w * w * 0.698128;
    a1 = std::min(a1, k + c1.free);
    a2 = std::min(a2, k + c2.free);
  } else if (std::fabs(a1 - a2) > 0.5235959 && (a1 > -0.174532 || a2 > -0.174532) && c1.free < 0 && c2.free < 0) {
    x = dist < 19.05f ? dist * 4.7625f / 19.05f : 4.7625f;
  }
  shapejoin(d, a, b, a1, a2, x, mode);
  emitjoin(d, b);
}

void jointoolfournear(zcountercutdata* d, const zscorepath* x, float clearance, const zscorepath* y) {
  if (clearance >= kBase) {
    jointoolfourends(d, x, y, clearance, 0);
    return;
  }
  const float b = ccdist(x->chainend, y->chainstart);
  const double c = b > kTol ? clearance * 1.7 / b : 0.0;
  shapejoin(d, x, y, c, c, std::fabs(clearance) * 0.3f + kBase, 0);
  emitjoin(d, y);
}

}  // namespace

void jointoolfour(zdoc_tag*, zcountercutdata* d) {
  for (zscorepath* a = d->outlinepaths; a != nullptr; a = a->next) {
    const zscorepath* b = a->next != nullptr ? a->next : d->outlinepaths;
    if (std::fabs(a->endnear.x - b->startnear.x) <= kTol && std::fabs(a->endnear.y - b->startnear.y) <= kTol) {
      outline("Warning: tool 4 not end to end.");
      ccmarker(a->endnear);
      continue;
    }
    jointoolfourends(d, a, b, d->gap - d->tool4width, 1);
  }
}

void jointoolfourpair(zdoc_tag*, zcountercutdata* d) {
  for (zscorepath* p = d->choppaths; p != nullptr; p = p->next) {
    zscorepath* q = p->partner;
    if (q == nullptr) continue;
    q->partner = nullptr;
    const float a = p->joinangle;
    if (p->straight) {
      shapejoin(d, p, q, kSteep, kSteep, a, 0);
      emitjoin(d, q);
      shapejoin(d, q, p, kSteep, kSteep, a, 0);
      emitjoin(d, p);
    } else {
      jointoolfournear(d, p, kBase - a, q);
      jointoolfournear(d, q, a + kBase, p);
    }
  }
}
