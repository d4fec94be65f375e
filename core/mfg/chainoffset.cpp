// Offsetting chains of line and arc items sideways: the chain is cut into
// runs of connected items, each run is offset item by item with its corners
// joined, and the offset runs are cleaned of the loops the offset made.
//
// The cleanup cuts every offset item where it crosses another, keeps the
// pieces that lie no nearer to the source than the distance, and chains the
// kept pieces again. Pieces are keyed by their place in arrays, never by item
// numbers, so chains of any length are safe.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/mergechains.h"
#include "core/geom/simplifychain.h"
#include "core/geom/offsets.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/offsetcleanup.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kSmallestArc = 0.015f;
constexpr int kMaxCollapsed = 20;

// Corner items made beside a fixed item bridge a gap the fixed item leaves
// on purpose: loop removal keeps them as it keeps the fixed item.
std::vector<const zitem*> gbesidefixed;

// The region an extended corner adds beside its vertex: the vertex, the
// offset ends beside it and the extension through the middle of its arc.
// Everything strictly inside lies inside the offset outline, so pieces of
// other offsets there are not part of it, however far from the source.
struct zcornerzone {
  zcoord_tag p[6];
  // The circles of arc sides (radius 0 or less for a straight side): a
  // point on them is on the zone's edge, not inside it.
  zcoord_tag centre[2];
  float radius[2];
};
std::vector<zcornerzone> gcornerzones;

// Items of long lists lie anywhere in the item pool: loops over a vector
// of them ask for the item a few places ahead.
template <class T, class F>
void prefetchahead(const std::vector<T>& v, size_t k, F itemof) {
  if (k + 8 < v.size()) __builtin_prefetch(itemof(v[k + 8]));
}

zcoord_tag gstart(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag gend(const zgeomline& g) { return {g.endx, g.endy}; }
zgeomline& geomof(zitem* i) { return asline(i)->geom; }
const zgeomline& geomof(const zitem* i) { return asline(i)->geom; }

float hyp(float x, float y) { return static_cast<float>(std::sqrt(double(x) * x + double(y) * y)); }

// The unit tangent of a line or arc at its start or end.
zcoord_tag tangentat(const zgeomline& g, bool atend) {
  if (g.radius < 0.0f) {
    const float len = hyp(g.endx - g.startx, g.endy - g.starty);
    if (len <= 0.0f) return {1.0f, 0.0f};
    return {(g.endx - g.startx) / len, (g.endy - g.starty) / len};
  }
  const zcoord_tag p = atend ? gend(g) : gstart(g);
  float rx = p.x - g.centrex, ry = p.y - g.centrey;
  const float r = hyp(rx, ry);
  if (r <= 0.0f) return {1.0f, 0.0f};
  rx /= r;
  ry /= r;
  return g.sweep > 0.0f ? zcoord_tag{-ry, rx} : zcoord_tag{ry, -rx};
}

// The point at the fraction t of the item's curve.
zcoord_tag pointatfraction(const zgeomline& g, float t) {
  if (g.radius < 0.0f) return {g.startx + t * (g.endx - g.startx), g.starty + t * (g.endy - g.starty)};
  const double a = double(g.sweep) * t;
  const double c = std::cos(a), s = std::sin(a);
  const double dx = g.startx - g.centrex, dy = g.starty - g.centrey;
  return {static_cast<float>(g.centrex + c * dx - s * dy), static_cast<float>(g.centrey + s * dx + c * dy)};
}

bool isfixed(const zitem* i) {
  if (i == nullptr || i->type != ITEM_LINE) return false;
  const zlineitem* l = asline(i);
  return l->bridgeset == 'e' && l->typecode == 32767;
}

bool finitegeom(const zitem* i) {
  if (i->type != ITEM_LINE) return true;
  const zgeomline& g = geomof(i);
  const float v[] = {g.length, g.radius, g.startx, g.starty, g.endx, g.endy, g.centrex, g.centrey, g.sweep};
  for (float f : v)
    if (!std::isfinite(f) || std::fabs(f) > 1e12f) return false;
  return true;
}

// Distance from the point to the bounded line or arc.
float distancetoitem(zcoord_tag p, const zgeomline& g) {
  if (g.radius < 0.0f) {
    const double dx = double(g.endx) - g.startx, dy = double(g.endy) - g.starty;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0.0 ? ((p.x - double(g.startx)) * dx + (p.y - double(g.starty)) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = g.startx + t * dx - p.x, qy = g.starty + t * dy - p.y;
    return static_cast<float>(std::sqrt(qx * qx + qy * qy));
  }
  const double vx = double(p.x) - g.centrex, vy = double(p.y) - g.centrey;
  const double b = std::sqrt(vx * vx + vy * vy);
  const double a0 = std::atan2(double(g.starty) - g.centrey, double(g.startx) - g.centrex);
  double rel = std::atan2(vy, vx) - a0;
  if (g.sweep < 0.0f) rel = -rel;
  while (rel < 0.0) rel += 2.0 * M_PI;
  while (rel >= 2.0 * M_PI) rel -= 2.0 * M_PI;
  if (rel <= std::fabs(double(g.sweep))) return static_cast<float>(std::fabs(b - g.radius));
  const float ds = hyp(p.x - g.startx, p.y - g.starty);
  const float de = hyp(p.x - g.endx, p.y - g.endy);
  return std::min(ds, de);
}

// Ids grouped by key (two 32-bit cell numbers), the keys in the order they
// first came and each key's ids in the order they came. Keys are found
// through an open-addressing table sized to them, so memory follows the
// items and not the extent they spread over; a key's slot is its place
// along a Z-order curve within a square block of cells, shifted by a hash
// of the block, so keys met in chain order hit nearby slots while far
// blocks do not fall on the same ones. No sorting: building is linear.
struct zkeyindex {
  std::vector<uint64_t> keys;
  std::vector<int> start;
  std::vector<int> ids;
  std::vector<uint32_t> slots;  // a place in keys plus one; 0 when empty
  uint64_t mask = 0;
  int bits = 0;
  // The keys met last, by a few bits of their cell numbers: neighbouring
  // boxes and points along a chain mostly meet the same cells again.
  static constexpr int kRecent = 64;
  mutable int recent[kRecent];

  static int recentof(uint64_t key) { return static_cast<int>((key ^ (key >> 29)) & (kRecent - 1)); }

  static uint64_t spread(uint64_t v) {
    v &= 0xffffffffull;
    v = (v | (v << 16)) & 0x0000ffff0000ffffull;
    v = (v | (v << 8)) & 0x00ff00ff00ff00ffull;
    v = (v | (v << 4)) & 0x0f0f0f0f0f0f0f0full;
    v = (v | (v << 2)) & 0x3333333333333333ull;
    v = (v | (v << 1)) & 0x5555555555555555ull;
    return v;
  }
  uint64_t slotof(uint64_t key) const {
    const uint64_t z = spread(key) | (spread(key >> 32) << 1);
    uint64_t block = z >> bits;
    block ^= block >> 29;
    block *= 0xbf58476d1ce4e5b9ull;
    block ^= block >> 32;
    return (z + block) & mask;
  }
  // The place of the key in keys, or -1.
  int find(uint64_t key) const {
    if (slots.empty()) return -1;
    int& r = recent[recentof(key)];
    if (r >= 0 && keys[static_cast<size_t>(r)] == key) return r;
    for (uint64_t h = slotof(key);; h = (h + 1) & mask) {
      const uint32_t v = slots[h];
      if (v == 0) return -1;
      if (keys[v - 1] == key) {
        r = static_cast<int>(v - 1);
        return r;
      }
    }
  }
  void build(const std::vector<std::pair<uint64_t, int>>& entries) {
    size_t size = 16;
    bits = 4;
    while (size < 2 * entries.size()) {
      size *= 2;
      ++bits;
    }
    slots.assign(size, 0);
    mask = size - 1;
    keys.clear();
    std::fill(std::begin(recent), std::end(recent), -1);
    std::vector<int> cellof(entries.size());
    for (size_t e = 0; e < entries.size(); ++e) {
      const uint64_t key = entries[e].first;
      int& r = recent[recentof(key)];
      if (r >= 0 && keys[static_cast<size_t>(r)] == key) {
        cellof[e] = r;
        continue;
      }
      uint64_t h = slotof(key);
      for (;; h = (h + 1) & mask) {
        const uint32_t v = slots[h];
        if (v == 0) {
          keys.push_back(key);
          slots[h] = static_cast<uint32_t>(keys.size());
          cellof[e] = static_cast<int>(keys.size() - 1);
          break;
        }
        if (keys[v - 1] == key) {
          cellof[e] = static_cast<int>(v - 1);
          break;
        }
      }
      r = cellof[e];
    }
    start.assign(keys.size() + 1, 0);
    for (int c : cellof) ++start[static_cast<size_t>(c) + 1];
    for (size_t c = 0; c < keys.size(); ++c) start[c + 1] += start[c];
    ids.resize(entries.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (size_t e = 0; e < entries.size(); ++e)
      ids[static_cast<size_t>(fill[static_cast<size_t>(cellof[e])]++)] = entries[e].second;
  }
  // The ids under the key: [*lo, *hi) in ids.
  void range(uint64_t key, int* lo, int* hi) const {
    const int c = find(key);
    *lo = c < 0 ? 0 : start[static_cast<size_t>(c)];
    *hi = c < 0 ? 0 : start[static_cast<size_t>(c) + 1];
  }
};

// A uniform grid over boxes that keeps only its occupied cells, each with
// the boxes over it in ascending order; boxes covering too many cells are
// kept aside and met by every query.
struct zboxgrid {
  float x0 = 0, y0 = 0, cell = 1;
  int nx = 1, ny = 1;
  zkeyindex cells;  // the occupied cells by key
  std::vector<int> big;

  static uint64_t keyof(int ix, int iy) { return (static_cast<uint64_t>(iy) << 32) | static_cast<uint32_t>(ix); }
  void cellrange(const zsize_tag& b, int* ix0, int* ix1, int* iy0, int* iy1) const {
    *ix0 = std::clamp(static_cast<int>(std::floor((b.xmin - x0) / cell)), 0, nx - 1);
    *ix1 = std::clamp(static_cast<int>(std::floor((b.xmax - x0) / cell)), 0, nx - 1);
    *iy0 = std::clamp(static_cast<int>(std::floor((b.ymin - y0) / cell)), 0, ny - 1);
    *iy1 = std::clamp(static_cast<int>(std::floor((b.ymax - y0) / cell)), 0, ny - 1);
  }
  uint64_t keyat(zcoord_tag p) const {
    const int ix = std::clamp(static_cast<int>(std::floor((p.x - x0) / cell)), 0, nx - 1);
    const int iy = std::clamp(static_cast<int>(std::floor((p.y - y0) / cell)), 0, ny - 1);
    return keyof(ix, iy);
  }
  // The occupied cell holding the point, or -1.
  int cellof(zcoord_tag p) const { return cells.find(keyat(p)); }

  void build(const std::vector<zsize_tag>& boxes, float wanted) {
    big.clear();
    std::vector<std::pair<uint64_t, int>> entries;
    if (boxes.empty()) {
      cells.build(entries);
      return;
    }
    zsize_tag all = boxes[0];
    for (const zsize_tag& b : boxes) {
      all.xmin = std::min(all.xmin, b.xmin);
      all.xmax = std::max(all.xmax, b.xmax);
      all.ymin = std::min(all.ymin, b.ymin);
      all.ymax = std::max(all.ymax, b.ymax);
    }
    const float w = std::max(all.xmax - all.xmin, 1e-3f), h = std::max(all.ymax - all.ymin, 1e-3f);
    // Cell numbers stay well inside 32 bits.
    cell = std::max({wanted, w / 4194304.0f, h / 4194304.0f, 1e-3f});
    x0 = all.xmin;
    y0 = all.ymin;
    nx = std::max(1, static_cast<int>(w / cell) + 1);
    ny = std::max(1, static_cast<int>(h / cell) + 1);
    entries.reserve(boxes.size() * 4);
    for (size_t i = 0; i < boxes.size(); ++i) {
      int a, b, c, d;
      cellrange(boxes[i], &a, &b, &c, &d);
      if (int64_t(b - a + 1) * (d - c + 1) > 64) {
        big.push_back(static_cast<int>(i));
        continue;
      }
      for (int y = c; y <= d; ++y)
        for (int x = a; x <= b; ++x) entries.push_back({keyof(x, y), static_cast<int>(i)});
    }
    cells.build(entries);
  }
};

zsize_tag geombox(const zgeomline& g) {
  zsize_tag b{std::min(g.startx, g.endx), std::max(g.startx, g.endx), std::min(g.starty, g.endy),
              std::max(g.starty, g.endy)};
  if (g.radius > 0.0f) {
    // The whole circle's box is a safe bound.
    b.xmin = std::min(b.xmin, g.centrex - g.radius);
    b.xmax = std::max(b.xmax, g.centrex + g.radius);
    b.ymin = std::min(b.ymin, g.centrey - g.radius);
    b.ymax = std::max(b.ymax, g.centrey + g.radius);
    if (std::fabs(g.sweep) < PI_F) {
      // A tighter box: the chord's box plus the extremes the arc passes.
      zsize_tag t{std::min(g.startx, g.endx), std::max(g.startx, g.endx), std::min(g.starty, g.endy),
                  std::max(g.starty, g.endy)};
      const double a0 = std::atan2(double(g.starty) - g.centrey, double(g.startx) - g.centrex);
      for (int k = 0; k < 4; ++k) {
        const double ak = k * M_PI / 2.0;
        double rel = (g.sweep > 0 ? ak - a0 : a0 - ak);
        while (rel < 0) rel += 2 * M_PI;
        while (rel >= 2 * M_PI) rel -= 2 * M_PI;
        if (rel <= std::fabs(double(g.sweep))) {
          const float px = g.centrex + g.radius * static_cast<float>(std::cos(ak));
          const float py = g.centrey + g.radius * static_cast<float>(std::sin(ak));
          t.xmin = std::min(t.xmin, px);
          t.xmax = std::max(t.xmax, px);
          t.ymin = std::min(t.ymin, py);
          t.ymax = std::max(t.ymax, py);
        }
      }
      b = t;
    }
  }
  return b;
}

bool sameperaxis(zcoord_tag a, zcoord_tag b, float tol = kTol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// --- One run offset with its corner joins.

struct zoffsetjoin {
  float distance = 0;
  int cornerstyle = 0;
  bool closed = false;
  const zitem* source = nullptr;
  zitem* prevoffset = nullptr;
  zitem* nextoffset = nullptr;
  zitem* corner1 = nullptr;
  zitem* corner2 = nullptr;
  zitem* corner3 = nullptr;
  std::vector<zitem*> output;
  zcoord_tag t1{}, t2{};
  bool gapside = false, firstjoint = true, lastjoint = false;
  bool after1 = false, before1 = false, before2 = false, after2 = false;
  zcoord_tag cross1{}, cross2{};
  float convexext = 0, convexround = 0;
  float cosv = 1, sinv = 0;
  zcoord_tag vertex{}, E{}, S{};
  float angtol = 0.5f;
  float snaptol = 0;
};

void cornertangents(zoffsetjoin& j, const zitem* p, const zitem* n) {
  const zgeomline& a = geomof(p);
  const zgeomline& b = geomof(n);
  j.vertex = gend(a);
  if (a.length > kTol && b.length > kTol) {
    j.t1 = tangentat(a, true);
    j.t2 = tangentat(b, false);
    const float sa = a.radius > 0 ? a.radius : a.length;
    const float sb = b.radius > 0 ? b.radius : b.length;
    j.angtol = std::max(kTol / sa + 0.00001f, 0.00013f) + std::max(kTol / sb + 0.00001f, 0.00013f);
    j.cosv = j.t1.x * j.t2.x + j.t1.y * j.t2.y;
    j.sinv = j.t1.x * j.t2.y - j.t1.y * j.t2.x;
    j.gapside = std::fabs(j.sinv) >= j.angtol && ((j.sinv > 0) == (j.distance > 0));
  } else {
    j.angtol = 0.5f;
    j.cosv = 1;
    j.sinv = 0;
    j.gapside = false;
  }
}

// A position along an arc from the kernel runs over a whole turn; a point a
// little before the start is taken as a negative position.
float signedposition(const zgeomline& g, float pos) {
  if (g.radius <= 0.0f) return pos;
  const float turn = TWOPI_F * g.radius;
  return pos > g.length + 0.5f * (turn - g.length) ? pos - turn : pos;
}

// Meets A's end and B's start at a crossing of their curves within the
// window w; true when they were trimmed (either may be deleted).
bool trimjoin(zoffsetjoin& j, zitem** a, zitem** b, float w) {
  j.after1 = j.before1 = j.before2 = j.after2 = false;
  if (*a == nullptr || *b == nullptr) return false;
  const zgeomline& ga = geomof(*a);
  const zgeomline& gb = geomof(*b);
  intstage.linea = ga;
  intstage.lineb = gb;
  intstage.tol = kTol;
  intstage.unbounda = intstage.unboundb = 1;
  intstaged();
  const int count = intstage.count;
  if (count <= 0) return false;
  const float la = ga.length, lb = gb.length;
  const float pa1 = signedposition(ga, intstage.posa1), pb1 = signedposition(gb, intstage.posb1);
  const float pa2 = signedposition(ga, intstage.posa2), pb2 = signedposition(gb, intstage.posb2);
  j.cross1 = intstage.pta1;
  j.cross2 = intstage.pta2;
  bool use1 = false, use2 = false;
  bool win1 = pa1 < la + w && pb1 > -w;
  if (win1 && ga.radius > 0 && pa1 - la > 0.2f * ga.radius) win1 = false;
  if (win1 && gb.radius > 0 && -pb1 > 0.2f * gb.radius) win1 = false;
  if (win1) {
    j.after1 = pa1 > -kTol;
    j.before1 = pb1 < lb + kTol;
    use1 = j.after1 && j.before1;
  }
  if (count >= 2 && pa2 < la + w && pb2 > -w) {
    j.after2 = pa2 > -kTol;
    j.before2 = pb2 < lb + kTol;
    use2 = j.after2 && j.before2;
  }
  zcoord_tag pt;
  if (use1 && use2) {
    bool second;
    if (pa1 >= la && pa2 >= la) second = !(pa1 < pa2);
    else if (pa1 < kTol) second = true;
    else if (pa2 < kTol) second = false;
    else second = !(std::fabs(pa1 - la) < std::fabs(pa2 - la));
    pt = second ? j.cross2 : j.cross1;
  } else if (use1) {
    pt = j.cross1;
  } else if (use2) {
    pt = j.cross2;
  } else {
    return false;
  }
  if (sameperaxis(pt, gstart(ga))) ideleteitem_impl(a);
  else setgeomlineend(1, &pt, &geomof(*a));
  if (sameperaxis(pt, gend(gb))) ideleteitem_impl(b);
  else setgeomlineend(2, &pt, &geomof(*b));
  return true;
}

// The middle between two points of a line or arc, on its curve.
zcoord_tag midway(const zgeomline& g, zcoord_tag a, zcoord_tag b) {
  const zcoord_tag m{0.5f * (a.x + b.x), 0.5f * (a.y + b.y)};
  if (!(g.radius > 0)) return m;
  const float dx = m.x - g.centrex, dy = m.y - g.centrey;
  const float l = hyp(dx, dy);
  if (!(l > 1e-6f)) return m;
  return {g.centrex + g.radius * dx / l, g.centrey + g.radius * dy / l};
}

float cornersweep(const zoffsetjoin& j) {
  float s = (std::fabs(j.cosv) + std::fabs(j.sinv) < 1e-6f) ? HALFPI_F : std::atan2(j.sinv, j.cosv);
  if (s < 0) s += TWOPI_F;
  if (j.distance < 0 && s > 0) s -= TWOPI_F;
  return s;
}

zitem* cornercopy(const zitem* from) {
  zitem* c = icopyitem_impl(from);
  c->next = nullptr;
  setitembridges(nullptr, c);
  return c;
}

void makestraight(zgeomline& g, zcoord_tag p, zcoord_tag q) {
  g.radius = -1.0f;
  g.sweep = 0.0f;
  g.startx = p.x;
  g.starty = p.y;
  g.endx = q.x;
  g.endy = q.y;
  g.centrex = 0.5f * (p.x + q.x);
  g.centrey = 0.5f * (p.y + q.y);
  g.length = hyp(q.x - p.x, q.y - p.y);
}

void roundcorner(zoffsetjoin& j) {
  zitem* arc = cornercopy(j.source);
  zgeomline& g = geomof(arc);
  const float sweep = cornersweep(j);
  // Ends that are not both |d| from the vertex (beside a fixed item) cannot
  // be joined by an arc about it.
  const float ad = std::fabs(j.distance);
  const bool offcircle = std::fabs(hyp(j.E.x - j.vertex.x, j.E.y - j.vertex.y) - ad) > j.snaptol ||
                         std::fabs(hyp(j.S.x - j.vertex.x, j.S.y - j.vertex.y) - ad) > j.snaptol;
  if (std::fabs(sweep) > 4.712389f || offcircle) {
    makestraight(g, j.E, j.S);
  } else {
    g.radius = std::fabs(j.distance);
    g.startx = j.E.x;
    g.starty = j.E.y;
    g.endx = j.S.x;
    g.endy = j.S.y;
    g.centrex = j.vertex.x;
    g.centrey = j.vertex.y;
    g.sweep = sweep;
    g.length = std::fabs(sweep) * g.radius;
  }
  if (j.prevoffset != nullptr) {
    trimjoin(j, &j.prevoffset, &arc, kTol);
  } else {
    j.prevoffset = arc;
    return;
  }
  if (arc == nullptr) return;
  if (j.nextoffset != nullptr) trimjoin(j, &arc, &j.nextoffset, kTol);
  else {
    j.nextoffset = arc;
    return;
  }
  if (arc != nullptr) j.corner2 = arc;
}

void squarecorner(zoffsetjoin& j) {
  const float ad = std::fabs(j.distance);
  const float e = hyp(j.S.x - j.E.x, j.S.y - j.E.y);
  if (e <= kTol) return;
  const zcoord_tag p1{j.E.x + ad * j.t1.x, j.E.y + ad * j.t1.y};
  const zcoord_tag p2{j.S.x - ad * j.t2.x, j.S.y - ad * j.t2.y};
  const float m = hyp(p2.x - p1.x, p2.y - p1.y);
  const float r = j.distance * m / e;
  if (std::fabs(r) > ad + kTol) {
    j.corner2 = cornercopy(j.source);
    makestraight(geomof(j.corner2), j.E, j.S);
    return;
  }
  j.corner1 = cornercopy(j.source);
  makestraight(geomof(j.corner1), j.E, p1);
  j.corner3 = cornercopy(j.source);
  makestraight(geomof(j.corner3), p2, j.S);
  zcornerzone zone{{j.vertex, j.E, p1, {0.5f * (p1.x + p2.x), 0.5f * (p1.y + p2.y)}, p2, j.S}, {}, {-1.0f, -1.0f}};
  if (m > kTol) {
    j.corner2 = cornercopy(j.prevoffset != nullptr ? j.prevoffset : j.source);
    zgeomline& g = geomof(j.corner2);
    g.radius = std::fabs(r);
    g.startx = p1.x;
    g.starty = p1.y;
    g.endx = p2.x;
    g.endy = p2.y;
    g.centrex = p1.x + r * -j.t1.y;
    g.centrey = p1.y + r * j.t1.x;
    g.sweep = cornersweep(j);
    g.length = std::fabs(g.sweep) * g.radius;
    zone.p[3] = pointatfraction(g, 0.5f);
  }
  gcornerzones.push_back(zone);
}

void joincorner(zoffsetjoin& j) {
  if (std::fabs(j.E.x - j.S.x) < j.snaptol && std::fabs(j.E.y - j.S.y) < j.snaptol && j.nextoffset != nullptr) {
    zcoord_tag near;
    float pos, sd;
    const zgeomline& gn = geomof(j.nextoffset);
    iprojpoint_impl(j.E, &gn, &near, &pos, &sd);
    const float dist = hyp(near.x - j.E.x, near.y - j.E.y);
    if (dist < kTol) {
      if (j.prevoffset == nullptr || sameperaxis(gend(geomof(j.prevoffset)), j.E)) {
        setgeomlineend(2, &j.E, &geomof(j.nextoffset));
        return;
      }
      j.E = gend(geomof(j.prevoffset));
    }
  }
  if (std::fabs(j.sinv) < j.angtol || j.nextoffset == nullptr) {
    if (j.nextoffset != nullptr) {
      if (trimjoin(j, &j.prevoffset, &j.nextoffset, kTol)) return;
    } else if (sameperaxis(j.E, j.S)) {
      return;
    }
    if (j.cornerstyle == 0 || j.angtol >= 0.01f) roundcorner(j);
    else squarecorner(j);
    return;
  }
  if (!j.gapside) {
    if (trimjoin(j, &j.prevoffset, &j.nextoffset, kTol) || j.closed) return;
    if (j.firstjoint && (j.before1 || j.before2) && j.nextoffset != nullptr) {
      const zcoord_tag pt = j.before1 ? j.cross1 : j.cross2;
      setgeomlineend(2, &pt, &geomof(j.nextoffset));
      if (sameperaxis(pt, gend(geomof(j.nextoffset)))) ideleteitem_impl(&j.nextoffset);
      ideleteitem_impl(&j.prevoffset);
    } else if (j.lastjoint && (j.after1 || j.after2) && j.prevoffset != nullptr) {
      const zcoord_tag pt = j.after1 ? j.cross1 : j.cross2;
      setgeomlineend(1, &pt, &geomof(j.prevoffset));
      if (sameperaxis(pt, gstart(geomof(j.prevoffset)))) ideleteitem_impl(&j.prevoffset);
      ideleteitem_impl(&j.nextoffset);
    }
    return;
  }
  const float w = j.cornerstyle != 0 ? j.convexext : j.convexround;
  if (j.cornerstyle != 0 && j.prevoffset != nullptr && j.nextoffset != nullptr) {
    const zgeomline ga = geomof(j.prevoffset), gb = geomof(j.nextoffset);
    if (trimjoin(j, &j.prevoffset, &j.nextoffset, w)) {
      const zcoord_tag x = j.prevoffset != nullptr   ? gend(geomof(j.prevoffset))
                           : j.nextoffset != nullptr ? gstart(geomof(j.nextoffset))
                                                     : j.E;
      // Only a join that lengthened both sides adds a zone.
      const bool longer = j.prevoffset != nullptr && j.nextoffset != nullptr &&
                          geomof(j.prevoffset).length >= ga.length - kTol &&
                          geomof(j.nextoffset).length >= gb.length - kTol;
      if (longer)
        gcornerzones.push_back({{j.vertex, j.E, midway(ga, j.E, x), x, midway(gb, x, j.S), j.S},
                                {{ga.centrex, ga.centrey}, {gb.centrex, gb.centrey}},
                                {ga.radius, gb.radius}});
      return;
    }
  } else if (trimjoin(j, &j.prevoffset, &j.nextoffset, w)) {
    return;
  }
  if (j.cornerstyle == 0 || j.cosv >= -0.5f) roundcorner(j);
  else squarecorner(j);
}

void flushcorneritems(zoffsetjoin& j, bool fixedjoint = false) {
  for (zitem** c : {&j.corner1, &j.corner2, &j.corner3}) {
    if (*c != nullptr && fixedjoint) gbesidefixed.push_back(*c);
    if (*c != nullptr) j.output.push_back(*c);
    *c = nullptr;
  }
}

void removecollapsedarcs(std::vector<zitem*>& out, const std::vector<zitem*>& recorded) {
  for (zitem* k : recorded) {
    const auto it = std::find(out.begin(), out.end(), k);
    if (it == out.end()) continue;
    const size_t i = static_cast<size_t>(it - out.begin());
    const size_t n = out.size();
    zitem* pred = out[(i + n - 1) % n];
    zitem* succ = out[(i + 1) % n];
    if (pred == k || succ == k || pred == succ) return;
    int16_t count = 0;
    zcoord_tag p1, p2;
    iintersect_impl(&geomof(pred), &geomof(succ), &count, &p1, &p2);
    if (count <= 0) continue;
    zcoord_tag pt = p1;
    if (count >= 2) {
      zcoord_tag mid;
      igetmidpt_impl(k, &mid);
      if (hyp(p2.x - mid.x, p2.y - mid.y) < hyp(p1.x - mid.x, p1.y - mid.y)) pt = p2;
    }
    setgeomlineend(1, &pt, &geomof(pred));
    setgeomlineend(2, &pt, &geomof(succ));
    out.erase(out.begin() + static_cast<long>(i));
    ideleteitem_impl(&k);
  }
}

zitem* linkvector(const std::vector<zitem*>& v) {
  zitem* head = nullptr;
  zitem** link = &head;
  for (zitem* i : v) {
    *link = i;
    link = &i->next;
  }
  *link = nullptr;
  return head;
}

}  // namespace

bool ischainclosedtol(const zitem* list) {
  if (list == nullptr || list->type != ITEM_LINE) return false;
  const zitem* last = list;
  while (last->next != nullptr) last = last->next;
  return last->type == ITEM_LINE && sameperaxis(gstart(geomof(list)), gend(geomof(last)));
}

int offsetrun(zitem** run, int cornerstyle, float d, int closed) {
  if (run == nullptr || *run == nullptr) return 0;
  zoffsetjoin j;
  j.distance = d;
  j.cornerstyle = cornerstyle;
  j.closed = closed != 0;
  j.convexext = 4.0f * std::fabs(d);
  j.convexround = 0.25f * std::fabs(d);
  j.snaptol = 0.01f * std::fabs(d) + 0.015f;
  j.firstjoint = true;
  simplifychain(*run, kTol);
  // Arcs too flat to offset as arcs become lines; each item is flattened
  // as the walk below reaches it, before anything reads it.
  flattenarc(*run);
  zitem* firstcopy = icopyitem_impl(*run);
  firstcopy->next = nullptr;
  std::vector<zitem*> collapsed;
  zitem* p = *run;
  *run = nullptr;
  zcoord_tag s0, e;
  offsetitem(p, d, 1, kSmallestArc, &j.prevoffset, &s0, &e);
  j.E = e;
  int result = 0;
  zitem* lastsource = p;
  while (p->next != nullptr) {
    zitem* n = p->next;
    if (n->next != nullptr) __builtin_prefetch(n->next);
    flattenarc(n);
    cornertangents(j, p, n);
    j.source = p;
    zcoord_tag f;
    offsetitem(n, d, 1, kSmallestArc, &j.nextoffset, &j.S, &f);
    j.lastjoint = n->next == nullptr;
    if (j.prevoffset != nullptr) joincorner(j);
    j.firstjoint = false;
    if (geomof(n).radius > 0 && j.nextoffset != nullptr && geomof(j.nextoffset).radius < 0 &&
        static_cast<int>(collapsed.size()) < kMaxCollapsed)
      collapsed.push_back(j.nextoffset);
    if (j.prevoffset != nullptr && j.nextoffset != nullptr) j.output.push_back(j.prevoffset);
    j.E = f;
    flushcorneritems(j, isfixed(p) || isfixed(n));
    if (j.nextoffset != nullptr) {
      j.prevoffset = j.nextoffset;
      j.nextoffset = nullptr;
    }
    p->next = nullptr;
    ideleteitem_impl(&p);
    p = n;
    lastsource = n;
  }
  if (!j.output.empty() && j.prevoffset != nullptr) {
    if (!j.closed && j.output.size() > 2) {
      int16_t count = 0;
      zcoord_tag q1, q2;
      iintersect_impl(&geomof(j.prevoffset), &geomof(j.output.front()), &count, &q1, &q2);
      if (count > 0) {
        j.closed = true;
        result = 1;
      }
    }
    if (!collapsed.empty()) removecollapsedarcs(j.output, collapsed);
    if (j.closed && !j.output.empty()) {
      cornertangents(j, lastsource, firstcopy);
      j.source = lastsource;
      zcoord_tag near;
      float pos, sd;
      iprojpoint_impl(j.E, &geomof(j.prevoffset), &near, &pos, &sd);
      j.E = near;
      zitem* first = j.output.front();
      iprojpoint_impl(s0, &geomof(first), &near, &pos, &sd);
      j.S = near;
      j.output.erase(j.output.begin());
      j.nextoffset = first;
      j.lastjoint = false;
      joincorner(j);
      if (j.nextoffset != nullptr) j.output.insert(j.output.begin(), j.nextoffset);
      j.nextoffset = nullptr;
    }
    if (j.prevoffset != nullptr) j.output.push_back(j.prevoffset);
    flushcorneritems(j);
  } else if (j.output.empty() && j.prevoffset != nullptr) {
    j.output.push_back(j.prevoffset);
  }
  j.prevoffset = nullptr;
  if (j.nextoffset != nullptr) ideleteitem_impl(&j.nextoffset);
  ideleteitem_impl(&lastsource);
  ideleteitem_impl(&firstcopy);
  *run = linkvector(j.output);
  return result;
}

// --- Loop removal.

namespace {

struct zrunrec {
  zitem* items = nullptr;
  bool closed = false;
  bool orientation = false;
  zcoord_tag start{}, end{};
};

struct zpiece {
  zitem* item;
  int run;
  int seq;
};

// Cuts every item where it crosses another; the pieces keep their run and
// order along it. Each piece's geometry comes in geo, and whether it is
// fixed, or fixed or made beside a fixed item (pinned), in the flags.
// Runs whose items meet or cross are reported in meets (once per meeting
// item pair).
std::vector<zpiece> cutatcrossings(const std::vector<zpiece>& in, std::vector<zgeomline>* geo,
                                   std::vector<uint8_t>* fixed, std::vector<uint8_t>* pinned,
                                   std::vector<std::pair<int, int>>* meets) {
  const size_t n = in.size();
  // The crossing search reads the items' geometry from one compact copy:
  // the boxes met in one cell are near one another along the chain, not in
  // the item pool.
  std::vector<zgeomline> ing(n);
  std::vector<uint8_t> infixed(n);
  std::vector<zsize_tag> boxes(n);
  double sizes = 0;
  for (size_t i = 0; i < n; ++i) {
    prefetchahead(in, i, [](const zpiece& p) { return p.item; });
    ing[i] = geomof(in[i].item);
    infixed[i] = isfixed(in[i].item) ? 1 : 0;
    zsize_tag b = geombox(ing[i]);
    b.xmin -= kTol;
    b.xmax += kTol;
    b.ymin -= kTol;
    b.ymax += kTol;
    boxes[i] = b;
    sizes += (b.xmax - b.xmin) + (b.ymax - b.ymin);
  }
  struct zhit {
    int item;
    float t;
    zcoord_tag p;
  };
  std::vector<zhit> hits;
  hits.reserve(n);
  zlineitem la, lb;
  std::memset(static_cast<void*>(&la), 0, sizeof la);
  std::memset(static_cast<void*>(&lb), 0, sizeof lb);
  la.type = lb.type = ITEM_LINE;
  auto test = [&](int a, int b) {
    const zsize_tag& ba = boxes[a];
    const zsize_tag& bb = boxes[b];
    if (ba.xmax < bb.xmin || bb.xmax < ba.xmin || ba.ymax < bb.ymin || bb.ymax < ba.ymin) return;
    int16_t count = 0;
    intentry e[kMaxIntEntries];
    la.geom = ing[static_cast<size_t>(a)];
    lb.geom = ing[static_cast<size_t>(b)];
    intitems(&la, &lb, kTol, &count, e);
    if (count > 0 && in[static_cast<size_t>(a)].run != in[static_cast<size_t>(b)].run)
      meets->push_back({in[static_cast<size_t>(a)].run, in[static_cast<size_t>(b)].run});
    for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
      const zcoord_tag p{e[k].x, e[k].y};
      hits.push_back({a, e[k].t1, p});
      hits.push_back({b, e[k].t2, p});
    }
  };
  if (n > 1) {
    zboxgrid grid;
    grid.build(boxes, static_cast<float>(2.0 * sizes / static_cast<double>(n)));
    std::vector<uint8_t> isbig(n, 0);
    for (int b : grid.big) isbig[static_cast<size_t>(b)] = 1;
    for (int b : grid.big)
      for (size_t o = 0; o < n; ++o)
        if (static_cast<int>(o) != b && (!isbig[o] || static_cast<int>(o) > b)) test(b, static_cast<int>(o));
    const zkeyindex& cells = grid.cells;
    for (size_t c = 0; c < cells.keys.size(); ++c) {
      const int lo = cells.start[c], hi = cells.start[c + 1];
      for (int x = lo; x < hi; ++x) {
        for (int y = x + 1; y < hi; ++y) {
          const int a = cells.ids[static_cast<size_t>(x)], b = cells.ids[static_cast<size_t>(y)];
          const zsize_tag& ba = boxes[static_cast<size_t>(a)];
          const zsize_tag& bb = boxes[static_cast<size_t>(b)];
          if (ba.xmax < bb.xmin || bb.xmax < ba.xmin || ba.ymax < bb.ymin || bb.ymax < ba.ymin) continue;
          // Each pair is tested once: in the cell of its boxes' common corner.
          const zcoord_tag corner{std::max(ba.xmin, bb.xmin), std::max(ba.ymin, bb.ymin)};
          if (grid.keyat(corner) != cells.keys[c]) continue;
          test(a, b);
        }
      }
    }
  }
  // Each item's cuts in the order they were found.
  std::vector<int> first(n + 1, 0);
  for (const zhit& h : hits) ++first[static_cast<size_t>(h.item) + 1];
  for (size_t i = 0; i < n; ++i) first[i + 1] += first[i];
  std::vector<std::pair<float, zcoord_tag>> sorted(hits.size());
  {
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (const zhit& h : hits) sorted[static_cast<size_t>(fill[static_cast<size_t>(h.item)]++)] = {h.t, h.p};
  }
  // Lookups of the items made beside fixed ones.
  std::vector<const zitem*> besides(gbesidefixed.begin(), gbesidefixed.end());
  std::sort(besides.begin(), besides.end());
  std::vector<zpiece> out;
  // Every cut adds at most one piece.
  const size_t most = n + hits.size();
  out.reserve(most);
  geo->clear();
  geo->reserve(most);
  fixed->clear();
  fixed->reserve(most);
  pinned->clear();
  pinned->reserve(most);
  std::vector<std::pair<float, zcoord_tag>> c;
  for (size_t i = 0; i < n; ++i) {
    prefetchahead(in, i, [](const zpiece& p) { return p.item; });
    zitem* item = in[i].item;
    const zgeomline& g = ing[i];
    c.assign(sorted.begin() + first[i], sorted.begin() + first[i + 1]);
    const bool keepmark = !besides.empty() && std::binary_search(besides.begin(), besides.end(), item);
    const float eps = g.length > 0 ? kTol / g.length : 1.0f;
    c.erase(std::remove_if(c.begin(), c.end(),
                           [&](const auto& v) { return !(v.first > eps && v.first < 1.0f - eps); }),
            c.end());
    if (c.empty()) {
      out.push_back({item, in[i].run, 0});
      geo->push_back(g);
      fixed->push_back(infixed[i]);
      pinned->push_back(infixed[i] || keepmark ? 1 : 0);
      continue;
    }
    std::sort(c.begin(), c.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    float lastt = 0;
    zcoord_tag lastp = gstart(g);
    int seq = 0;
    for (size_t k = 0; k <= c.size(); ++k) {
      const float t = k < c.size() ? c[k].first : 1.0f;
      const zcoord_tag p = k < c.size() ? c[k].second : gend(g);
      if (k < c.size() && (t - lastt) * g.length <= kTol) continue;
      zitem* piece = icopyitem_impl(item);
      piece->next = nullptr;
      zgeomline& pg = geomof(piece);
      pg.startx = lastp.x;
      pg.starty = lastp.y;
      pg.endx = p.x;
      pg.endy = p.y;
      if (g.radius > 0) {
        pg.sweep = g.sweep * (t - lastt);
        pg.length = std::fabs(pg.sweep) * g.radius;
      } else {
        pg.length = hyp(p.x - lastp.x, p.y - lastp.y);
      }
      if (keepmark) gbesidefixed.push_back(piece);
      out.push_back({piece, in[i].run, seq++});
      geo->push_back(pg);
      fixed->push_back(infixed[i]);
      pinned->push_back(infixed[i] || keepmark ? 1 : 0);
      lastt = t;
      lastp = p;
    }
    ideleteitem_impl(&item);
  }
  // Order along the runs: pieces of one item stay in order.
  return out;
}

int64_t pointkey(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }

float segmentdistance(zcoord_tag p, zcoord_tag a, zcoord_tag b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return static_cast<float>(std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
}

// Strictly inside (by more than the margin) the zone's polygon.
bool insidezone(const zcornerzone& z, zcoord_tag m, float margin) {
  for (int k = 0; k < 2; ++k)
    if (z.radius[k] > 0 && std::fabs(hyp(m.x - z.centre[k].x, m.y - z.centre[k].y) - z.radius[k]) <= margin)
      return false;
  bool inside = false;
  for (int k = 0, l = 5; k < 6; l = k++) {
    const zcoord_tag a = z.p[k], b = z.p[l];
    if (segmentdistance(m, a, b) <= margin) return false;
    if ((a.y > m.y) != (b.y > m.y)) {
      const double x = a.x + (double(m.y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
      if (m.x < x) inside = !inside;
    }
  }
  return inside;
}

// Kept pieces whose middle lies inside the corner zone of an extended
// corner are dropped.
void dropinsidecornerzones(const std::vector<zcoord_tag>& mids, const std::vector<uint8_t>& pinned, float ad,
                           std::vector<uint8_t>* keep) {
  std::vector<zsize_tag> boxes;
  boxes.reserve(gcornerzones.size());
  double sizes = 0;
  for (const zcornerzone& z : gcornerzones) {
    zsize_tag b{z.p[0].x, z.p[0].x, z.p[0].y, z.p[0].y};
    for (const zcoord_tag& p : z.p) {
      b.xmin = std::min(b.xmin, p.x);
      b.xmax = std::max(b.xmax, p.x);
      b.ymin = std::min(b.ymin, p.y);
      b.ymax = std::max(b.ymax, p.y);
    }
    boxes.push_back(b);
    sizes += (b.xmax - b.xmin) + (b.ymax - b.ymin);
  }
  zboxgrid grid;
  grid.build(boxes, std::max(ad, static_cast<float>(0.5 * sizes / static_cast<double>(boxes.size()))));
  const float margin = kTol + 1e-4f * ad;
  for (size_t k = 0; k < mids.size(); ++k) {
    if (!(*keep)[k] || pinned[k]) continue;
    const zcoord_tag m = mids[k];
    const int c = grid.cellof(m);
    bool inside = false;
    auto check = [&](int id) {
      const zsize_tag& b = boxes[static_cast<size_t>(id)];
      if (m.x < b.xmin || m.x > b.xmax || m.y < b.ymin || m.y > b.ymax) return;
      if (insidezone(gcornerzones[static_cast<size_t>(id)], m, margin)) inside = true;
    };
    if (c >= 0)
      for (int x = grid.cells.start[static_cast<size_t>(c)];
           x < grid.cells.start[static_cast<size_t>(c) + 1] && !inside; ++x)
        check(grid.cells.ids[static_cast<size_t>(x)]);
    for (size_t x = 0; x < grid.big.size() && !inside; ++x) check(grid.big[x]);
    if (inside) (*keep)[k] = 0;
  }
}

}  // namespace

namespace {

// The loop removal over the geometry of the source's line items that are
// not fixed, in source order.
int cleanpieces(std::vector<std::vector<zitem*>>& runs, const std::vector<uint8_t>& closed,
                const std::vector<uint8_t>& orientation, const std::vector<zgeomline>& source, bool anyturn, float d,
                zitem** result) {
  *result = nullptr;
  const float ad = std::fabs(d);
  const bool left = d < 0;
  // Runs whose offsets meet form a group; each group is cleaned by its own
  // runs: a loop turns the way of the group's closed runs, and open paths
  // stay only in a group without closed runs. Outlines apart from one
  // another (an outline and its holes) thus keep their own orientations.
  const size_t nruns = runs.size();
  std::vector<int> group(nruns);
  for (size_t r = 0; r < nruns; ++r) group[r] = static_cast<int>(r);
  auto groupof = [&](int r) {
    while (group[static_cast<size_t>(r)] != r) {
      group[static_cast<size_t>(r)] = group[static_cast<size_t>(group[static_cast<size_t>(r)])];
      r = group[static_cast<size_t>(r)];
    }
    return r;
  };
  auto unite = [&](int a, int b) {
    a = groupof(a);
    b = groupof(b);
    if (a != b) group[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
  };
  std::vector<uint8_t> groupclosed, groupwanted;
  auto settle = [&] {
    groupclosed.assign(nruns, 0);
    std::vector<uint8_t> match(nruns, 0);
    for (size_t r = 0; r < nruns; ++r) {
      const size_t g = static_cast<size_t>(groupof(static_cast<int>(r)));
      if (closed[r] == 0) continue;
      groupclosed[g] = 1;
      // Open runs cannot say which way a loop turns: the closed runs do.
      if ((orientation[r] != 0) == left) match[g] = 1;
    }
    groupwanted.assign(nruns, left ? 1 : 0);
    for (size_t g = 0; g < nruns; ++g)
      if (groupclosed[g]) groupwanted[g] = (match[g] != 0) == left ? 1 : 0;
  };
  std::vector<zpiece> pieces;
  size_t total = 0;
  for (const auto& r : runs) total += r.size();
  pieces.reserve(total);
  for (size_t r = 0; r < runs.size(); ++r)
    for (zitem* i : runs[r]) pieces.push_back({i, static_cast<int>(r), 0});
  runs.clear();
  // Pieces come back in source order: their place is their sequence.
  // Every later step reads the pieces' geometry from one compact copy, in
  // order, rather than from items spread over the item pool; an end moved on
  // an item is moved on its copy too.
  std::vector<zgeomline> geo;
  std::vector<uint8_t> fixed, pinned;
  std::vector<std::pair<int, int>> meets;
  pieces = cutatcrossings(pieces, &geo, &fixed, &pinned, &meets);
  for (const auto& m : meets) unite(m.first, m.second);
  settle();
  auto closedgroup = [&](int piece) {
    return groupclosed[static_cast<size_t>(groupof(pieces[static_cast<size_t>(piece)].run))] != 0;
  };
  const size_t n = pieces.size();
  for (size_t k = 0; k < n; ++k) pieces[k].seq = static_cast<int>(k);
  auto moveend = [&](size_t k, zcoord_tag to) {
    setgeomlineend(1, &to, &geo[k]);
    geomof(pieces[k].item) = geo[k];
  };

  // Keep the pieces no nearer the source than the distance, nor inside the
  // zone of an extended corner; both tests take the piece's middle.
  std::vector<uint8_t> keep(n, 1);
  const bool neartest = ad > kTol && !source.empty();
  std::vector<zcoord_tag> mids;
  if (neartest || !gcornerzones.empty()) {
    mids.resize(n);
    for (size_t k = 0; k < n; ++k)
      if (!pinned[k]) mids[k] = pointatfraction(geo[k], 0.5f);
  }
  if (neartest) {
    std::vector<zsize_tag> boxes;
    boxes.reserve(source.size());
    double sizes = 0;
    for (const zgeomline& g : source) {
      zsize_tag b = geombox(g);
      b.xmin -= ad;
      b.xmax += ad;
      b.ymin -= ad;
      b.ymax += ad;
      boxes.push_back(b);
      sizes += (b.xmax - b.xmin) + (b.ymax - b.ymin);
    }
    if (!boxes.empty()) {
      zboxgrid grid;
      grid.build(boxes, std::max(ad, static_cast<float>(0.5 * sizes / static_cast<double>(boxes.size()))));
      const float limit = ad - (kTol + 1e-4f * ad);
      for (size_t k = 0; k < n; ++k) {
        if (pinned[k]) continue;
        const zcoord_tag m = mids[k];
        const int c = grid.cellof(m);
        bool near = false;
        auto check = [&](int id) {
          const zsize_tag& b = boxes[static_cast<size_t>(id)];
          if (m.x < b.xmin || m.x > b.xmax || m.y < b.ymin || m.y > b.ymax) return;
          if (distancetoitem(m, source[static_cast<size_t>(id)]) < limit) near = true;
        };
        if (c >= 0)
          for (int x = grid.cells.start[static_cast<size_t>(c)];
               x < grid.cells.start[static_cast<size_t>(c) + 1] && !near; ++x)
            check(grid.cells.ids[static_cast<size_t>(x)]);
        for (size_t x = 0; x < grid.big.size() && !near; ++x) check(grid.big[x]);
        if (near) keep[k] = 0;
      }
    }
  }
  if (!gcornerzones.empty()) dropinsidecornerzones(mids, pinned, ad, &keep);
  for (size_t k = 0; k < n; ++k) {
    if (keep[k] && geo[k].length < kTol * 0.5f && !fixed[k]) keep[k] = 0;
    prefetchahead(pieces, k, [](const zpiece& p) { return p.item; });
    if (!keep[k]) ideleteitem_impl(&pieces[k].item);
  }
  // Chain the kept pieces: each piece's successor starts where it ends.
  // Starts are matched in cells of 0.01 and the cells beside them; the
  // index holds blocks of 16 x 16 such cells, so a query mostly meets one
  // block, and the candidates are taken in the order of their cells around
  // the end, then of their places.
  const float q = 0.01f;
  auto cellof = [&](float v) { return static_cast<int64_t>(std::floor(v / q)); };
  auto blockof = [](int64_t c) { return c >= 0 ? c / 16 : -((-c + 15) / 16); };
  std::vector<int64_t> cellx(n, 0), celly(n, 0);
  zkeyindex starts;
  {
    std::vector<std::pair<uint64_t, int>> entries;
    entries.reserve(n);
    for (size_t k = 0; k < n; ++k) {
      if (!keep[k]) continue;
      cellx[k] = cellof(geo[k].startx);
      celly[k] = cellof(geo[k].starty);
      entries.push_back({static_cast<uint64_t>(pointkey(blockof(cellx[k]), blockof(celly[k]))), static_cast<int>(k)});
    }
    starts.build(entries);
  }
  // The kept pieces whose start cell lies within reach cells of the
  // point's cell, ordered by that cell (x, then y) and then by place.
  std::vector<std::pair<int, int>> found;
  auto startsnear = [&](zcoord_tag e, int reach) {
    found.clear();
    const int64_t ex = cellof(e.x), ey = cellof(e.y);
    for (int64_t bx = blockof(ex - reach); bx <= blockof(ex + reach); ++bx)
      for (int64_t by = blockof(ey - reach); by <= blockof(ey + reach); ++by) {
        int lo, hi;
        starts.range(static_cast<uint64_t>(pointkey(bx, by)), &lo, &hi);
        for (int x = lo; x < hi; ++x) {
          const int o = starts.ids[static_cast<size_t>(x)];
          const int64_t dx = cellx[static_cast<size_t>(o)] - ex, dy = celly[static_cast<size_t>(o)] - ey;
          if (dx < -reach || dx > reach || dy < -reach || dy > reach) continue;
          const int side = 2 * reach + 1;
          found.push_back({static_cast<int>((dx + reach) * side + (dy + reach)), o});
        }
      }
    std::sort(found.begin(), found.end());
  };
  std::vector<int> succ(n, -1), predcount(n, 0);
  std::vector<uint8_t> taken(n, 0);
  // Where offsets nearly meet at one point the cuts leave a tiny triangle
  // of pieces kept by a hair; a piece whose end leads nowhere must not be
  // taken over one that goes on.
  // The pieces each kept piece may lead into, in that order.
  std::vector<uint8_t> leadson(n, 0);
  std::vector<int> firstnext(n + 1, 0), nexts;
  nexts.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    firstnext[k] = static_cast<int>(nexts.size());
    if (!keep[k]) continue;
    const zcoord_tag e = gend(geo[k]);
    startsnear(e, 1);
    for (const auto& f : found)
      if (f.second != static_cast<int>(k) && sameperaxis(gstart(geo[static_cast<size_t>(f.second)]), e))
        nexts.push_back(f.second);
    leadson[k] = static_cast<int>(nexts.size()) > firstnext[k] ? 1 : 0;
  }
  firstnext[n] = static_cast<int>(nexts.size());
  for (size_t k = 0; k < n; ++k) {
    if (!keep[k]) continue;
    const zgeomline& g = geo[k];
    const zcoord_tag te = tangentat(g, true);
    const bool wanted = groupwanted[static_cast<size_t>(groupof(pieces[k].run))] != 0;
    int best = -1;
    float bestscore = 0;
    for (int x = firstnext[k]; x < firstnext[k + 1]; ++x) {
      const int o = nexts[static_cast<size_t>(x)];
      // The natural successor first, then the sharpest turn to the
      // wanted side.
      const zcoord_tag ts = tangentat(geo[static_cast<size_t>(o)], false);
      const float turn = std::atan2(te.x * ts.y - te.y * ts.x, te.x * ts.x + te.y * ts.y);
      float score = wanted ? turn : -turn;
      if (o == static_cast<int>(k) + 1 && pieces[static_cast<size_t>(o)].run == pieces[k].run) score += 10.0f;
      if (!leadson[static_cast<size_t>(o)]) score -= 20.0f;
      if (best < 0 || score > bestscore) {
        best = o;
        bestscore = score;
      }
    }
    succ[k] = best;
  }
  for (size_t k = 0; k < n; ++k)
    if (succ[k] >= 0) ++predcount[static_cast<size_t>(succ[k])];
  // Ends computed apart on far coordinates may miss by a few units in the
  // last place: an end left alone joins the nearest start nothing leads
  // into, within a looser tolerance, and is moved onto it.
  const float loose = 0.02f;
  for (size_t k = 0; k < n; ++k) {
    if (!keep[k] || succ[k] >= 0) continue;
    const zcoord_tag e = gend(geo[k]);
    int best = -1;
    float bestdist = loose;
    startsnear(e, 3);
    for (const auto& f : found) {
      const int o = f.second;
      if (o == static_cast<int>(k) || predcount[static_cast<size_t>(o)] != 0 ||
          pieces[static_cast<size_t>(o)].run != pieces[k].run)
        continue;
      const zcoord_tag st = gstart(geo[static_cast<size_t>(o)]);
      const float dist = std::max(std::fabs(st.x - e.x), std::fabs(st.y - e.y));
      if (dist < bestdist) {
        best = o;
        bestdist = dist;
      }
    }
    if (best < 0) continue;
    moveend(k, gstart(geo[static_cast<size_t>(best)]));
    succ[k] = best;
    ++predcount[static_cast<size_t>(best)];
  }
  struct zpath {
    std::vector<int> ids;
    bool closed;
    int firstorder;
  };
  std::vector<zpath> paths;
  auto walk = [&](int from) {
    zpath p{{}, false, from};
    int k = from;
    while (k >= 0 && !taken[static_cast<size_t>(k)]) {
      taken[static_cast<size_t>(k)] = 1;
      p.ids.push_back(k);
      k = succ[static_cast<size_t>(k)];
    }
    p.closed = k == from;
    if (!p.closed && k >= 0) {
      // The walk ran into itself further along: that part is a closed loop
      // and only the lead-in to it stays open.
      const auto at = std::find(p.ids.begin(), p.ids.end(), k);
      if (at != p.ids.end()) {
        zpath lead{std::vector<int>(p.ids.begin(), at), false, from};
        if (!lead.ids.empty()) paths.push_back(std::move(lead));
        paths.push_back(zpath{std::vector<int>(at, p.ids.end()), true, k});
        return;
      }
    }
    paths.push_back(std::move(p));
  };
  // Open paths first, from pieces nothing leads into.
  for (size_t k = 0; k < n; ++k)
    if (keep[k] && !taken[k] && predcount[k] == 0) walk(static_cast<int>(k));
  for (size_t k = 0; k < n; ++k)
    if (keep[k] && !taken[k]) walk(static_cast<int>(k));
  // Open paths whose ends nearly meet are joined (a closed source wants
  // closed loops; tiny stray pieces may bridge the miss).
  {
    std::vector<size_t> open;
    for (size_t k = 0; k < paths.size(); ++k)
      if (!paths[k].closed && closedgroup(paths[k].ids.front())) open.push_back(k);
    const float jointol = 0.05f;
    std::vector<uint8_t> gone(paths.size(), 0);
    for (size_t round = 0; round < open.size() && open.size() <= 5000; ++round) {
      bool changed = false;
      for (size_t a : open) {
        if (gone[a] || paths[a].closed) continue;
        const size_t last = static_cast<size_t>(paths[a].ids.back());
        const zcoord_tag e = gend(geo[last]);
        size_t best = paths.size();
        float bestdist = jointol;
        for (size_t b : open) {
          if (gone[b] || paths[b].closed) continue;
          const zcoord_tag st = gstart(geo[static_cast<size_t>(paths[b].ids.front())]);
          const float dist = std::max(std::fabs(st.x - e.x), std::fabs(st.y - e.y));
          if (dist < bestdist || (b == a && dist <= bestdist)) {
            best = b;
            bestdist = dist;
          }
        }
        if (best == paths.size()) continue;
        moveend(last, gstart(geo[static_cast<size_t>(paths[best].ids.front())]));
        if (best == a) {
          paths[a].closed = true;
        } else {
          paths[a].ids.insert(paths[a].ids.end(), paths[best].ids.begin(), paths[best].ids.end());
          gone[best] = 1;
        }
        changed = true;
      }
      if (!changed) break;
    }
    std::vector<zpath> left;
    for (size_t k = 0; k < paths.size(); ++k)
      if (!gone[k]) left.push_back(std::move(paths[k]));
    paths = std::move(left);
  }
  // Paths in the order of their earliest pieces (each piece is in one path,
  // so the earliest pieces differ).
  {
    std::vector<std::pair<int, size_t>> order;
    order.reserve(paths.size());
    for (size_t k = 0; k < paths.size(); ++k)
      order.push_back({*std::min_element(paths[k].ids.begin(), paths[k].ids.end()), k});
    std::sort(order.begin(), order.end());
    std::vector<zpath> sorted;
    sorted.reserve(paths.size());
    for (const auto& o : order) sorted.push_back(std::move(paths[o.second]));
    paths = std::move(sorted);
  }
  // Pieces chained across runs tie those runs together.
  for (const zpath& p : paths)
    for (int k : p.ids) unite(pieces[static_cast<size_t>(p.ids.front())].run, pieces[static_cast<size_t>(k)].run);
  settle();
  // A scrap shorter than the smallest offset arc beside a path of its group
  // is what the cuts left over, never a part of the outline.
  constexpr float kScrap = 0.015f;
  auto pathlength = [&](const zpath& p) {
    double l = 0;
    for (int k : p.ids) l += geo[static_cast<size_t>(k)].length;
    return l;
  };
  std::vector<uint8_t> haspath(nruns, 0);
  for (const zpath& p : paths)
    if (pathlength(p) >= kScrap)
      haspath[static_cast<size_t>(groupof(pieces[static_cast<size_t>(p.ids.front())].run))] = 1;
  zitem* out = nullptr;
  zitem** tail = &out;
  for (zpath& p : paths) {
    const size_t g = static_cast<size_t>(groupof(pieces[static_cast<size_t>(p.ids.front())].run));
    const bool anyclosed = groupclosed[g] != 0;
    const bool wanted = groupwanted[g] != 0;
    if (p.closed) {
      // A loop starts at its earliest piece.
      const auto first = std::min_element(p.ids.begin(), p.ids.end());
      std::rotate(p.ids.begin(), first, p.ids.end());
    }
    bool keepit;
    if (p.closed) {
      // A loop of no area (pieces running back over one another) is left
      // over from cutting, never an outline.
      const zcoord_tag anchor = gstart(geo[static_cast<size_t>(p.ids.front())]);
      double sum = 0;
      for (int k : p.ids) addlineareaterm(geo[static_cast<size_t>(k)], anchor, &sum);
      const float area = static_cast<float>(sum * 0.5);
      // A loop made mostly of collapsed arcs is what is left where the
      // offset ran through their centres, never a part of the outline.
      double collapsed = 0, other = 0;
      for (int k : p.ids)
        (asline(pieces[static_cast<size_t>(k)].item)->bridgekind == kCollapsedArcMark ? collapsed : other) +=
            geo[static_cast<size_t>(k)].length;
      keepit = (anyturn || (area > 0) == wanted) && std::fabs(area) > kTol * kTol && other > 7.0 * collapsed;
    } else {
      keepit = !anyclosed && !(haspath[g] != 0 && pathlength(p) < kScrap);
    }
    for (size_t x = 0; x < p.ids.size(); ++x) {
      prefetchahead(p.ids, x, [&](int k) { return pieces[static_cast<size_t>(k)].item; });
      zitem* i = pieces[static_cast<size_t>(p.ids[x])].item;
      if (!keepit) {
        ideleteitem_impl(&i);
        continue;
      }
      if (asline(i)->bridgekind == kCollapsedArcMark) asline(i)->bridgekind = 0;
      *tail = i;
      tail = &i->next;
    }
  }
  *tail = nullptr;
  *result = out;
  return 0;
}

}  // namespace

int cleanoffsetitems(std::vector<std::vector<zitem*>>& runs, const std::vector<uint8_t>& closed,
                     const std::vector<uint8_t>& orientation, const std::vector<const zitem*>& source, bool anyturn,
                     float d, zitem** result) {
  std::vector<zgeomline> geoms;
  geoms.reserve(source.size());
  for (const zitem* s : source)
    if (s->type == ITEM_LINE && !isfixed(s)) geoms.push_back(geomof(s));
  return cleanpieces(runs, closed, orientation, geoms, anyturn, d, result);
}

int offsetchain(float d, int cornerstyle, int splitgaps, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return 0;
  gbesidefixed.clear();
  gcornerzones.clear();
  // Cut into runs of connected items; every item is checked before its
  // geometry is read, and anything but finite lines fails the whole chain.
  std::vector<zrunrec> runs;
  int status = 0;
  size_t count = 0;
  bool unsound = false;
  auto sound = [](const zitem* i) { return i->type == ITEM_LINE && finitegeom(i); };
  zitem* cur = *chain;
  *chain = nullptr;
  while (cur != nullptr) {
    if (!sound(cur)) {
      unsound = true;
      break;
    }
    zrunrec r;
    r.items = cur;
    r.start = gstart(geomof(cur));
    zitem* i = cur;
    ++count;
    for (;;) {
      const zcoord_tag e = gend(geomof(i));
      zitem* nx = i->next;
      if (sameperaxis(e, r.start) && !(i == cur && nx != nullptr && geomof(i).length < kTol)) {
        r.closed = true;
        break;
      }
      if (nx == nullptr) break;
      if (!sound(nx)) {
        unsound = true;
        break;
      }
      ++count;
      if (!sameperaxis(gstart(geomof(nx)), e)) {
        if (isfixed(i) || isfixed(nx)) {
          i = nx;
          continue;
        }
        if (splitgaps == 0) status = 2;
        break;
      }
      i = nx;
    }
    cur = i->next;
    i->next = nullptr;
    r.end = gend(geomof(i));
    runs.push_back(r);
    if (unsound) break;
  }
  if (unsound) {
    for (zrunrec& r : runs) idelitemlist_impl(&r.items);
    idelitemlist_impl(&cur);
    return 2;
  }
  if (status == 2) {
    for (zrunrec& r : runs) idelitemlist_impl(&r.items);
    return 2;
  }
  // Join open runs that continue one another.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t a = 0; a < runs.size() && !joined; ++a) {
      if (runs[a].closed) continue;
      for (size_t b = 0; b < runs.size(); ++b) {
        if (b == a || runs[b].closed || !sameperaxis(runs[b].start, runs[a].end)) continue;
        zitem* t = runs[a].items;
        while (t->next != nullptr) t = t->next;
        t->next = runs[b].items;
        runs[a].end = runs[b].end;
        runs[a].closed = sameperaxis(runs[a].end, runs[a].start);
        runs.erase(runs.begin() + static_cast<long>(b));
        joined = true;
        break;
      }
    }
  }
  // The loop removal measures pieces against the source as it was offset.
  std::vector<zgeomline> sourcegeoms;
  sourcegeoms.reserve(count);
  std::vector<std::vector<zitem*>> offsetruns;
  std::vector<uint8_t> closedflags, orientations;
  for (zrunrec& r : runs) {
    r.orientation = r.closed ? calcchainarea(r.items) > 0 : d < 0;
    simplifychain(r.items, kTol);
    for (const zitem* s = r.items; s != nullptr; s = s->next)
      if (!isfixed(s)) sourcegeoms.push_back(geomof(s));
    const int selfclosed = offsetrun(&r.items, cornerstyle, d, r.closed ? 1 : 0);
    if (r.items == nullptr) continue;
    if (selfclosed != 0) {
      r.closed = true;
      r.orientation = calcchainarea(r.items) > 0;
      splitgaps = 1;
    }
    std::vector<zitem*> v;
    for (zitem* i = r.items; i != nullptr;) {
      zitem* nx = i->next;
      i->next = nullptr;
      v.push_back(i);
      i = nx;
    }
    offsetruns.push_back(std::move(v));
    closedflags.push_back(r.closed ? 1 : 0);
    orientations.push_back(r.orientation ? 1 : 0);
  }
  const bool anyclosed = std::find(closedflags.begin(), closedflags.end(), 1) != closedflags.end();
  if (!offsetruns.empty()) {
    status = cleanpieces(offsetruns, closedflags, orientations, sourcegeoms, false, d, chain);
    if (*chain == nullptr && splitgaps == 0 && !anyclosed && status == 0) status = 3;
  }
  gbesidefixed.clear();
  gcornerzones.clear();
  if (status != 0) idelitemlist_impl(chain);
  return status;
}

void cleanoffsetchain(float d, const zitem* source, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  gcornerzones.clear();
  const bool closed = ischainclosedtol(source);
  std::vector<std::vector<zitem*>> runs(1);
  for (zitem* i = *chain; i != nullptr;) {
    zitem* nx = i->next;
    i->next = nullptr;
    runs[0].push_back(i);
    i = nx;
  }
  *chain = nullptr;
  const std::vector<uint8_t> closedflags{static_cast<uint8_t>(closed ? 1 : 0)};
  const std::vector<uint8_t> orientation{
      static_cast<uint8_t>(closed ? (calcchainarea(source) > 0 ? 1 : 0) : (d < 0 ? 1 : 0))};
  std::vector<const zitem*> src;
  for (const zitem* s = source; s != nullptr; s = s->next) src.push_back(s);
  cleanoffsetitems(runs, closedflags, orientation, src, false, d, chain);
}
