// Clean-up of raw centre segments: pieces lying along one another are
// fused with tolerances that grow pass by pass, short chains that only
// shadow a longer one are dropped, and open ends are pulled back so that the
// tool stays inside the outline.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/centreline.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/style/ruleitems.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

zcoord_tag gstart(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag gend(const zgeomline& g) { return {g.endx, g.endy}; }
zcoord_tag midof(const zgeomline& g) {
  zcoord_tag m;
  ipointonline_impl(&g, g.length * 0.5f, &m);
  return m;
}

// Position along the (whole) line or circle and distance from it.
void project(zcoord_tag p, const zgeomline& g, float* pos, float* sd) {
  zcoord_tag foot;
  iprojpoint_impl(p, &g, &foot, pos, sd);
}

float chainlength(const zitem* c) { return listlength(c); }

void freechain(zitem** c) { idelitemlist_impl(c); }

}  // namespace

void straightenflatarcs(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    if (g.radius < 0) {
      g.length = pointdistance(gstart(g), gend(g));
      continue;
    }
    fixarccentre(&g);
    const bool tiny = g.radius < kTol;
    const bool flat = g.length * g.length / (8 * g.radius) < kTol + 0.000005f * g.radius &&
                      (std::fabs(g.sweep) < 3.14159265f || g.length < kTol);
    if (tiny || flat) {
      g.radius = -1;
      g.sweep = 0;
      g.centrex = g.centrey = 0;
      g.length = pointdistance(gstart(g), gend(g));
    }
  }
}

namespace {

// Whether two pieces fuse at the current tolerances, and into what.
struct mergetest {
  zitemtree* outline;
  float w;
  bool allpairs;
  float m, t, nearlimit;
  zcoord_tag firststart, lastend;

  bool operator()(zitem* a, zitem* b, zgeomline* out, zitem** piout, zitem** qiout) const {
    if (a->type != ITEM_LINE || b->type != ITEM_LINE) return false;
    zitem* pi = itemlength(a) >= itemlength(b) ? a : b;
    zitem* qi = pi == a ? b : a;
    const zgeomline& p = asline(pi)->geom;
    const zgeomline& q = asline(qi)->geom;
    {
      // Q cannot lie along P and overlap it when their boxes are apart
      // by more than Q's length, the gap allowance and the near limit.
      zsize_tag bp, bq;
      segmentextent(&p, &bp);
      segmentextent(&q, &bq);
      const float reach = nearlimit + q.length + m + kTol;
      if (bq.xmin > bp.xmax + reach || bq.xmax < bp.xmin - reach || bq.ymin > bp.ymax + reach ||
          bq.ymax < bp.ymin - reach)
        return false;
    }
    float qs, qsd, qe, qed, qm, qmd;
    project(gstart(q), p, &qs, &qsd);
    project(gend(q), p, &qe, &qed);
    project(midof(q), p, &qm, &qmd);
    if (!(std::fabs(qsd) < nearlimit && std::fabs(qed) < nearlimit && std::fabs(qmd) < nearlimit)) return false;
    const float lo = std::min({0.0f, qs, qe}), hi = std::max({p.length, qs, qe});
    if (!(q.length + p.length + m > hi - lo)) return false;
    zcoord_tag s, e;
    ipointonline_impl(&p, lo, &s);
    ipointonline_impl(&p, hi, &e);
    zgeomline g{};
    if (p.radius < 0 && p.length > 2 * w) {
      makegeomline(&s, &e, &g);
      if (allpairs) {
        bool refuse = false;
        for (const zcoord_tag& end : {s, e}) {
          const bool atlistend = (std::fabs(end.x - firststart.x) < kTol && std::fabs(end.y - firststart.y) < kTol) ||
                                 (std::fabs(end.x - lastend.x) < kTol && std::fabs(end.y - lastend.y) < kTol);
          if (!atlistend) continue;
          float pos, sd;
          project(end, p, &pos, &sd);
          if (std::fabs(sd) > t) refuse = true;
        }
        if (refuse) return false;
      }
    } else {
      zcoord_tag mp;
      ipointonline_impl(&p, (lo + hi) * 0.5f, &mp);
      arc3points(&s, &mp, &e, &g);
      float pos, sd;
      bool off = false;
      for (const zcoord_tag& x : {gstart(q), gend(q), midof(q)}) {
        project(x, g, &pos, &sd);
        if (std::fabs(sd) > t) off = true;
      }
      if (off) return false;
      if (p.radius > 0 && std::fabs(g.sweep) > 2.5f) return false;
    }
    if (!(g.length > 0)) return false;
    if (outline != nullptr) {
      zlineitem probe{};
      probe.type = ITEM_LINE;
      probe.geom = g;
      if (crossesoutlineinside(&probe, outline, 0.0051f)) return false;
      if (outlinepointtest(midof(g), outline, kTol) == 2) return false;
    }
    *out = g;
    *piout = pi;
    *qiout = qi;
    return true;
  }
};

// The pieces of the final merge pass as its first test reads them: type,
// length, and the whole line or circle of each as a bound in double with
// room for the rounding of project's float arithmetic (for coordinates
// within the largest the list holds: a pass only moves ends
// between ends it has). clear(a, b) is true only when that test, with the
// longer piece as the line, fails for certain.
class finalpieces {
 public:
  finalpieces(const std::vector<zitem*>& pieces, float limit) : pieces_(pieces), limit_(limit), p_(pieces.size()) {
    for (const zitem* i : pieces) {
      if (i->type != ITEM_LINE) continue;
      const zgeomline& g = asline(i)->geom;
      for (float v : {g.startx, g.starty, g.endx, g.endy}) {
        if (!(std::fabs(v) < 1e7f)) plain_ = true;
        big_ = std::max(big_, double(std::fabs(v)));
      }
    }
    for (size_t k = 0; k < pieces.size(); ++k) refresh(k);
  }
  void refresh(size_t k) {
    piece& p = p_[k];
    const zitem* i = pieces_[k];
    p.line = i->type == ITEM_LINE;
    if (!p.line) return;
    const zgeomline& g = asline(i)->geom;
    p.length = g.length;
    p.sx = g.startx, p.sy = g.starty, p.ex = g.endx, p.ey = g.endy;
    p.kind = 2;
    if (plain_) return;
    if (g.radius < 0) {
      if (!(g.length >= GEOMTOL)) return;
      const double ux = (double(g.endx) - g.startx) / g.length, uy = (double(g.endy) - g.starty) / g.length;
      const double margin = 1e-5 * 6 * big_ * (std::fabs(ux) + std::fabs(uy) + 1) + 1e-6;
      if (!std::isfinite(ux) || !std::isfinite(uy) || !std::isfinite(margin)) return;
      if (!(std::max(std::fabs(ux), std::fabs(uy)) > 1e-6)) return;
      p.kind = 0;
      p.ux = ux, p.uy = uy;
      p.c = ux * g.starty - uy * g.startx;
      p.reach = limit_ + margin;
    } else {
      const double margin = 1e-5 * (4 * big_ + std::fabs(g.centrex) + std::fabs(g.centrey) + g.radius) + 1e-6;
      if (!std::isfinite(margin) || !(std::fabs(g.centrex) < 1e30f) || !(std::fabs(g.centrey) < 1e30f)) return;
      p.kind = 1;
      p.cx = g.centrex, p.cy = g.centrey;
      const double hi = double(g.radius) + limit_ + margin, lo = double(g.radius) - limit_ - margin;
      p.hi2 = hi * hi;
      p.lo2 = lo > 0 ? lo * lo : -1;
    }
  }
  // For each piece, the pieces (after it in the list) that an end of one
  // may lie near the line of the other, as the pieces stand now: each
  // piece's band of the limit around its line or circle is walked over a
  // grid of the ends, cell by cell. The pieces the bound does not cover
  // are marked loose: every pair with a loose piece is measured (pieces
  // without length never pair). False when the list is beyond plain
  // coordinates.
  bool nearpairs(std::vector<std::vector<uint32_t>>* after, std::vector<char>* loose) const {
    const size_t n = p_.size();
    after->assign(n, {});
    loose->assign(n, 0);
    if (plain_) return false;
    float xmin = 1e30f, ymin = 1e30f, xmax = -1e30f, ymax = -1e30f;
    size_t points = 0;
    for (const piece& p : p_) {
      if (!p.line) continue;
      for (double x : {p.sx, p.ex}) xmin = std::min(xmin, float(x)), xmax = std::max(xmax, float(x));
      for (double y : {p.sy, p.ey}) ymin = std::min(ymin, float(y)), ymax = std::max(ymax, float(y));
      points += 2;
    }
    if (points == 0) return true;
    const double wx = std::max(1e-3, double(xmax) - xmin), wy = std::max(1e-3, double(ymax) - ymin);
    const double cell = std::max(1e-3, std::sqrt(wx * wy / double(points)));
    const int64_t gx = std::min<int64_t>(2048, int64_t(wx / cell) + 1), gy = std::min<int64_t>(2048, int64_t(wy / cell) + 1);
    const double cw = wx / double(gx), ch = wy / double(gy);
    auto col = [&](double x) { return int64_t(std::clamp(std::floor((x - xmin) / cw), 0.0, double(gx - 1))); };
    auto row = [&](double y) { return int64_t(std::clamp(std::floor((y - ymin) / ch), 0.0, double(gy - 1))); };
    std::vector<std::vector<uint32_t>> ends(size_t(gx * gy));
    for (size_t k = 0; k < n; ++k) {
      const piece& p = p_[k];
      if (!p.line) continue;
      ends[size_t(row(p.sy) * gx + col(p.sx))].push_back(uint32_t(k));
      ends[size_t(row(p.ey) * gx + col(p.ex))].push_back(uint32_t(k));
    }
    // Room for the rounding of the band's edges in double.
    const double pad = 1e-9 * (std::fabs(double(xmin)) + std::fabs(double(xmax)) + std::fabs(double(ymin)) +
                               std::fabs(double(ymax)) + wx + wy) + 1e-9;
    std::vector<uint32_t> hits;
    auto take = [&](int64_t c, int64_t r0, int64_t r1) {
      for (int64_t r = std::max<int64_t>(0, r0); r <= std::min(gy - 1, r1); ++r)
        for (uint32_t k : ends[size_t(r * gx + c)]) hits.push_back(k);
    };
    auto takerow = [&](int64_t r, int64_t c0, int64_t c1) {
      for (int64_t c = std::max<int64_t>(0, c0); c <= std::min(gx - 1, c1); ++c)
        for (uint32_t k : ends[size_t(r * gx + c)]) hits.push_back(k);
    };
    for (size_t k = 0; k < n; ++k) {
      const piece& p = p_[k];
      if (!p.line || !(p.length > 0)) continue;
      if (p.kind == 2) {
        (*loose)[k] = 1;
        continue;
      }
      hits.clear();
      if (p.kind == 0) {
        // |ux y - uy x - c| < reach.
        if (std::fabs(p.ux) >= std::fabs(p.uy)) {
          for (int64_t c = 0; c < gx; ++c) {
            const double x0 = xmin + double(c) * cw, x1 = x0 + cw;
            double lo = 1e300, hi = -1e300;
            for (double x : {x0, x1})
              for (double r : {-p.reach, p.reach}) {
                const double y = (p.c + p.uy * x + r) / p.ux;
                lo = std::min(lo, y), hi = std::max(hi, y);
              }
            if (hi < ymin - ch || lo > ymax + ch) continue;
            take(c, row(lo - pad), row(hi + pad));
          }
        } else {
          for (int64_t r = 0; r < gy; ++r) {
            const double y0 = ymin + double(r) * ch, y1 = y0 + ch;
            double lo = 1e300, hi = -1e300;
            for (double y : {y0, y1})
              for (double e : {-p.reach, p.reach}) {
                const double x = (p.ux * y - p.c - e) / p.uy;
                lo = std::min(lo, x), hi = std::max(hi, x);
              }
            if (hi < xmin - cw || lo > xmax + cw) continue;
            takerow(r, col(lo - pad), col(hi + pad));
          }
        }
      } else {
        // lo2 < (x - cx)^2 + (y - cy)^2 < hi2.
        const double reach = std::sqrt(p.hi2);
        for (int64_t c = std::max<int64_t>(0, col(p.cx - reach) - 1); c <= std::min(gx - 1, col(p.cx + reach) + 1); ++c) {
          const double x0 = xmin + double(c) * cw, x1 = x0 + cw;
          const double dxmin = p.cx >= x0 && p.cx <= x1 ? 0.0 : std::min(std::fabs(x0 - p.cx), std::fabs(x1 - p.cx));
          const double dxmax = std::max(std::fabs(x0 - p.cx), std::fabs(x1 - p.cx));
          const double o2 = p.hi2 - dxmin * dxmin;
          if (!(o2 > 0)) continue;
          const double outer = std::sqrt(o2);
          const double i2 = p.lo2 - dxmax * dxmax;
          const double inner = i2 > 0 ? std::sqrt(i2) : 0.0;
          if (inner > 0) {
            take(c, row(p.cy - outer - pad), row(p.cy - inner + pad));
            take(c, row(p.cy + inner - pad), row(p.cy + outer + pad));
          } else {
            take(c, row(p.cy - outer - pad), row(p.cy + outer + pad));
          }
        }
      }
      for (uint32_t o : hits) {
        if (o == k) continue;
        (*after)[std::min<size_t>(k, o)].push_back(uint32_t(std::max<size_t>(k, o)));
      }
    }
    for (auto& v : *after) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    return true;
  }
  bool clear(size_t a, size_t b) const {
    const piece& pa = p_[a];
    const piece& pb = p_[b];
    if (!pa.line || !pb.line) return true;
    const bool aline = pa.length >= pb.length;
    const piece& p = aline ? pa : pb;
    const piece& q = aline ? pb : pa;
    if (!(q.length > 0) || !(p.length > 0)) return true;
    return away(p, q.sx, q.sy) && away(p, q.ex, q.ey);
  }

 private:
  struct piece {
    bool line = false;
    int kind = 2;  // 0 straight, 1 arc, 2 always measured
    float length = 0;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    double ux = 0, uy = 0, c = 0, reach = 0;
    double cx = 0, cy = 0, hi2 = 0, lo2 = -1;
  };
  static bool away(const piece& p, double x, double y) {
    if (p.kind == 0) return std::fabs(p.ux * y - p.uy * x - p.c) >= p.reach;
    if (p.kind == 1) {
      const double dx = x - p.cx, dy = y - p.cy, d2 = dx * dx + dy * dy;
      return d2 >= p.hi2 || d2 <= p.lo2;
    }
    return false;
  }
  const std::vector<zitem*>& pieces_;
  float limit_;
  std::vector<piece> p_;
  bool plain_ = false;
  double big_ = 0;
};

// The reach of a piece in the fusing passes at their widest tolerances:
// another piece farther from its box than this never fuses with it.
float fusereach(const zitem* i, float w) { return 2.4f * 0.085f * w + itemlength(i) + 0.7f * w + kTol + 0.01f; }

// The all-pairs passes with the pieces' boxes in a grid. Each pass fuses
// the first pair in list order that fuses, as a scan of all pairs from the
// list's head after every fusion would; a piece is looked at again only
// when its own shape or that of a neighbour within reach changed (or the
// list's ends moved, which the test reads), since the answers of the other
// pairs cannot have changed.
void mergeallpairsindexed(mergetest& mt, zitem** list) {
  const float w = mt.w;
  std::vector<zitem*> items;
  for (zitem* i = *list; i != nullptr; i = i->next) items.push_back(i);
  const int n = static_cast<int>(items.size());
  std::vector<int> prv(n), nxt(n);
  for (int k = 0; k < n; ++k) prv[k] = k - 1, nxt[k] = k + 1 < n ? k + 1 : -1;
  const float cell = std::max(2 * w, 0.01f);
  auto cellof = [cell](float v) { return static_cast<int64_t>(std::floor(double(v) / cell)); };
  auto key = [](int64_t x, int64_t y) { return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(y); };
  auto finite = [](const zsize_tag& e) {
    return std::fabs(e.xmin) < 1e9f && std::fabs(e.xmax) < 1e9f && std::fabs(e.ymin) < 1e9f && std::fabs(e.ymax) < 1e9f;
  };
  std::unordered_map<uint64_t, std::vector<int>> grid;
  std::vector<int> wide;
  std::vector<zsize_tag> boxes(n), regboxes(n);
  std::vector<char> inwide(n, 0), placed(n, 0);
  // A piece is entered in every cell its box widened by its reach covers
  // (a pair fuses only within the reach of the shorter piece); a very wide
  // one is always a neighbour.
  auto cells = [&](const zsize_tag& e, int64_t* x0, int64_t* x1, int64_t* y0, int64_t* y1, int64_t limit) {
    *x0 = 0, *x1 = -1, *y0 = 0, *y1 = -1;
    if (!finite(e)) return false;
    *x0 = cellof(e.xmin), *x1 = cellof(e.xmax), *y0 = cellof(e.ymin), *y1 = cellof(e.ymax);
    return (*x1 - *x0 + 1) * (*y1 - *y0 + 1) <= limit;
  };
  auto place = [&](int k) {
    zitem* i = items[k];
    placed[k] = 0;
    if (i->type != ITEM_LINE) return;
    placed[k] = 1;
    segmentextent(&asline(i)->geom, &boxes[k]);
    const float r = fusereach(i, w);
    zsize_tag& e = regboxes[k];
    e = boxes[k];
    e.xmin -= r, e.xmax += r, e.ymin -= r, e.ymax += r;
    int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    inwide[k] = !(r < 1e9f) || !cells(e, &x0, &x1, &y0, &y1, 1024);
    if (inwide[k]) {
      wide.push_back(k);
      return;
    }
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) grid[key(x, y)].push_back(k);
  };
  auto drop = [](std::vector<int>& v, int k) {
    auto it = std::find(v.begin(), v.end(), k);
    if (it != v.end()) v.erase(it);
  };
  auto unplace = [&](int k) {
    if (!placed[k]) return;
    placed[k] = 0;
    if (inwide[k]) {
      drop(wide, k);
      return;
    }
    int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    cells(regboxes[k], &x0, &x1, &y0, &y1, 1024);
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) drop(grid[key(x, y)], k);
  };
  for (int k = 0; k < n; ++k) place(k);
  std::vector<char> alive(n, 1);
  // Every live piece within whose reach k's box may lie, in list order.
  std::vector<int> near;
  auto gather = [&](int k) {
    near.clear();
    const zsize_tag& e = boxes[k];
    int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    const bool all = items[k]->type != ITEM_LINE || !cells(e, &x0, &x1, &y0, &y1, 4096);
    if (all) {
      for (int j = 0; j < n; ++j)
        if (alive[j]) near.push_back(j);
      return;
    }
    near = wide;
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) {
        auto it = grid.find(key(x, y));
        if (it != grid.end()) near.insert(near.end(), it->second.begin(), it->second.end());
      }
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
  };
  int head = n > 0 ? 0 : -1, tail = n - 1;
  int guard = 0;
  std::set<int> dirty;
  auto everything = [&]() {
    dirty.clear();
    for (int k = head; k >= 0; k = nxt[k]) dirty.insert(dirty.end(), k);
  };
  // The list's ends, as chainends gives them, from its first and last
  // pieces rather than a walk of the list.
  auto ends = [&](zcoord_tag* s, zcoord_tag* e) {
    itemstartpt(items[head], s);
    itemendpt(items[tail], e);
  };
  for (; guard < 100000;) {
    mt.nearlimit = 2.4f * mt.t;
    ends(&mt.firststart, &mt.lastend);
    everything();
    while (!dirty.empty() && guard < 100000) {
      const int a = *dirty.begin();
      dirty.erase(dirty.begin());
      if (!alive[a]) continue;
      gather(a);
      int pk = -1, qk = -1;
      zgeomline g{};
      for (int b : near) {
        if (b <= a || !alive[b]) continue;
        zitem* pi = nullptr;
        zitem* qi = nullptr;
        if (!mt(items[a], items[b], &g, &pi, &qi)) continue;
        pk = pi == items[a] ? a : b;
        qk = pk == a ? b : a;
        break;
      }
      if (pk < 0) continue;
      // The fusion, as the plain scan makes it.
      zitem* pi = items[pk];
      zitem* qi = items[qk];
      asline(pi)->geom = g;
      calcgeomlength(&asline(pi)->geom);
      if (prv[qk] >= 0) items[prv[qk]]->next = qi->next;
      else *list = qi->next;
      if (prv[qk] >= 0) nxt[prv[qk]] = nxt[qk];
      else head = nxt[qk];
      if (nxt[qk] >= 0) prv[nxt[qk]] = prv[qk];
      else tail = prv[qk];
      unplace(qk);
      alive[qk] = 0;
      qi->next = nullptr;
      ideleteitem_impl(&qi);
      items[qk] = nullptr;
      unplace(pk);
      place(pk);
      ++guard;
      mt.nearlimit = 2.4f * mt.t;
      zcoord_tag fs{}, le{};
      ends(&fs, &le);
      if (std::memcmp(&fs, &mt.firststart, sizeof fs) != 0 || std::memcmp(&le, &mt.lastend, sizeof le) != 0) {
        mt.firststart = fs, mt.lastend = le;
        everything();
        continue;
      }
      dirty.insert(pk);
      gather(pk);
      for (int x : near)
        if (x < pk && alive[x]) dirty.insert(x);
    }
    if (guard >= 100000) break;
    // No pair fuses at these tolerances.
    if (mt.m < 0.7f * w) {
      mt.m = std::min(mt.m * 1.8f, 0.7f * w);
      mt.t = std::min(mt.t * 1.8f, 0.085f * w);
      ++guard;
      continue;
    }
    break;
  }
}

}  // namespace

namespace {
bool gplaincentresearch = false;
}  // namespace

void setplaincentresearch(bool on) { gplaincentresearch = on; }
bool plaincentresearch() { return gplaincentresearch; }

void mergecentrelines(zitemtree* outline, bool finalpass, float w, bool allpairs, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  mergetest mt{outline, w, allpairs, 0.05f * w, 0.015f * w, 2.4f * 0.015f * w, {}, {}};
  float& m = mt.m;
  float& t = mt.t;
  float& nearlimit = mt.nearlimit;
  if (allpairs && !plaincentresearch()) {
    mergeallpairsindexed(mt, list);
  } else {
    for (int guard = 0; guard < 100000; ++guard) {
      nearlimit = 2.4f * t;
      bool merged = false;
      chainends(*list, &mt.firststart, &mt.lastend);
      for (zitem* a = *list; a != nullptr && !merged; a = a->next) {
        for (zitem* b = a->next; b != nullptr && !merged; b = allpairs ? b->next : nullptr) {
          zgeomline g{};
          zitem* pi = nullptr;
          zitem* qi = nullptr;
          if (!mt(a, b, &g, &pi, &qi)) continue;
          asline(pi)->geom = g;
          calcgeomlength(&asline(pi)->geom);
          unlinkitem(qi, list);
          qi->next = nullptr;
          ideleteitem_impl(&qi);
          merged = true;
          // The freed piece may be either loop's current one: the pass
          // starts again without stepping on.
          goto restart;
        }
      }
    restart:
      if (merged) continue;
      if (m < 0.7f * w) {
        m = std::min(m * 1.8f, 0.7f * w);
        t = std::min(t * 1.8f, 0.085f * w);
        continue;
      }
      break;
    }
  }
  nearlimit = 2.4f * t;
  straightenflatarcs(*list);
  if (finalpass) {
    auto nearother = [&](const zitem* x, const zitem* y, zcoord_tag pt) {
      for (const zitem* o = *list; o != nullptr; o = o->next) {
        if (o == x || o == y || o->type != ITEM_LINE) continue;
        const zgeomline& g = asline(o)->geom;
        if (pointdistance(gstart(g), pt) < nearlimit || pointdistance(gend(g), pt) < nearlimit) return true;
      }
      return false;
    };
    // Each pair in list order, as the pieces stand when it comes; whether
    // it got past the first test (and so may have changed its pieces).
    auto trypair = [&](zitem* a, zitem* b) {
      bool passed = false;
      if (a->type != ITEM_LINE || b->type != ITEM_LINE) return passed;
      zitem* pi = itemlength(a) >= itemlength(b) ? a : b;
      zitem* qi = pi == a ? b : a;
      zgeomline& p = asline(pi)->geom;
      zgeomline& q = asline(qi)->geom;
      if (!(q.length > 0) || !(p.length > 0)) return passed;
      float qs, qsd, qe, qed;
      project(gstart(q), p, &qs, &qsd);
      project(gend(q), p, &qe, &qed);
      if (!(std::fabs(qsd) < nearlimit) && !(std::fabs(qed) < nearlimit)) return passed;
      passed = true;
      if (qs > qe) {
        reverseitem(qi);
        std::swap(qs, qe);
        std::swap(qsd, qed);
      }
      if (qs > 0 && qs < p.length && qe > 0 && qe < p.length && std::fabs(qsd) < 1.3f * nearlimit &&
          std::fabs(qed) < 1.3f * nearlimit) {
        const zcoord_tag s = gstart(q);
        setgeomlineend(1, &s, &q);
        q.length = 0;
        return passed;
      }
      const float da = pointdistance(gstart(q), gend(p));
      const float db = pointdistance(gend(q), gstart(p));
      if (db > da && da < 0.7f * w && db > 0.6f * (p.length - 0.7f * w) && std::fabs(qsd) < nearlimit) {
        const zcoord_tag x{(q.startx + p.endx) * 0.5f, (q.starty + p.endy) * 0.5f};
        if (nearother(pi, qi, x)) return passed;
        setgeomlineend(1, &x, &p);
        setgeomlineend(2, &x, &q);
        calcgeomlength(&p);
        calcgeomlength(&q);
      } else if (!(db > da) && db < 0.7f * w && da > 0.6f * (p.length - 0.7f * w) && std::fabs(qed) < nearlimit) {
        const zcoord_tag x{(q.endx + p.startx) * 0.5f, (q.endy + p.starty) * 0.5f};
        if (outline != nullptr && outlinepointtest(x, outline, kTol) == 2) return passed;
        if (nearother(pi, qi, x)) return passed;
        setgeomlineend(2, &x, &p);
        setgeomlineend(1, &x, &q);
        calcgeomlength(&p);
        calcgeomlength(&q);
      }
      return passed;
    };
    std::vector<zitem*> pieces;
    for (zitem* a = *list; a != nullptr; a = a->next) pieces.push_back(a);
    if (plaincentresearch()) {
      for (size_t ia = 0; ia < pieces.size(); ++ia)
        for (size_t ib = ia + 1; ib < pieces.size(); ++ib) trypair(pieces[ia], pieces[ib]);
    } else {
      // Most pairs lie clear of each other's lines: the pieces' lines and
      // ends are kept in arrays, refreshed after every pair that got past
      // the first test, and a pair is measured only when the bound does
      // not clear it.
      finalpieces fp(pieces, nearlimit);
      std::vector<std::vector<uint32_t>> after;
      std::vector<char> loose;
      if (!fp.nearpairs(&after, &loose)) {
        for (size_t ia = 0; ia < pieces.size(); ++ia)
          for (size_t ib = ia + 1; ib < pieces.size(); ++ib) {
            if (fp.clear(ia, ib)) continue;
            if (!trypair(pieces[ia], pieces[ib])) continue;
            fp.refresh(ia);
            fp.refresh(ib);
          }
      } else {
        // A pair of pieces that keep their lines and ends as they were
        // (reversed at most) meets as it would have then: only the pairs
        // found near, and every pair with a loose piece or with a piece a
        // pair has moved, are measured, in list order.
        std::set<size_t> moved;
        for (size_t k = 0; k < loose.size(); ++k)
          if (loose[k]) moved.insert(k);
        auto same = [](const zgeomline& was, const zgeomline& now) {
          if (std::memcmp(&was, &now, sizeof was) == 0) return true;
          auto eq = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
          return eq(was.startx, now.endx) && eq(was.starty, now.endy) && eq(was.endx, now.startx) &&
                 eq(was.endy, now.starty) && eq(was.centrex, now.centrex) && eq(was.centrey, now.centrey) &&
                 eq(was.radius, now.radius) && eq(was.length, now.length);
        };
        const size_t n = pieces.size();
        for (size_t ia = 0; ia < n; ++ia) {
          const std::vector<uint32_t>& near = after[ia];
          size_t at = 0;
          for (size_t ib = ia + 1; ib < n; ++ib) {
            // The next pair to measure.
            if (!moved.count(ia)) {
              while (at < near.size() && near[at] < ib) ++at;
              size_t next = at < near.size() ? near[at] : n;
              auto m = moved.lower_bound(ib);
              if (m != moved.end() && *m < next) next = *m;
              if (next >= n) break;
              ib = next;
            }
            if (fp.clear(ia, ib)) continue;
            zitem* a = pieces[ia];
            zitem* b = pieces[ib];
            const zgeomline wa = asline(a)->geom, wb = asline(b)->geom;
            if (!trypair(a, b)) continue;
            fp.refresh(ia);
            fp.refresh(ib);
            if (!same(wa, asline(a)->geom)) moved.insert(ia);
            if (!same(wb, asline(b)->geom)) moved.insert(ib);
          }
        }
      }
    }
  }
  int removed = 0;
  deleteshortitems(list, &removed, kTol);
  straightenflatarcs(*list);
}

void dropshadowchains(std::vector<zitem*>* chains, float w) {
  for (;;) {
    float bestd = 1e10f;
    size_t victim = chains->size();
    for (size_t s = 0; s < chains->size(); ++s) {
      zitem* sc = (*chains)[s];
      const float ls = chainlength(sc);
      if (sc == nullptr || !(ls < 5.5f * w)) continue;
      for (size_t l = 0; l < chains->size(); ++l) {
        zitem* lc = (*chains)[l];
        if (l == s || lc == nullptr || chainlength(lc) < ls) continue;
        float shadow = 0;
        auto at = [&](zcoord_tag p) { shadow = std::max(shadow, idistfromlines_impl(p, lc)); };
        zcoord_tag fs, fe;
        chainends(sc, &fs, &fe);
        at(fs);
        for (const zitem* i = sc; i != nullptr && shadow < 0.8f * w; i = i->next) {
          if (i->type != ITEM_LINE) continue;
          at(gend(asline(i)->geom));
          at(midof(asline(i)->geom));
        }
        if (shadow < 0.8f * w && shadow < bestd) {
          bestd = shadow;
          victim = s;
        }
      }
    }
    if (victim == chains->size()) return;
    freechain(&(*chains)[victim]);
    chains->erase(chains->begin() + static_cast<long>(victim));
  }
}

void trimpathends(zitemtree* outline, std::vector<zitem*>* chains, float w) {
  // The chains' extents as they stand before any trimming: a trimmed chain
  // only shrinks, so a point clear of a chain's first extent is clear of it.
  std::vector<zsize_tag> boxes(chains->size(), zsize_tag{1e30f, -1e30f, 1e30f, -1e30f});
  for (size_t k = 0; k < chains->size(); ++k)
    for (const zitem* i = (*chains)[k]; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      zsize_tag e;
      segmentextent(&asline(i)->geom, &e);
      zsize_tag& b = boxes[k];
      if (!(e.xmin >= b.xmin)) b.xmin = e.xmin;
      if (!(e.xmax <= b.xmax)) b.xmax = e.xmax;
      if (!(e.ymin >= b.ymin)) b.ymin = e.ymin;
      if (!(e.ymax <= b.ymax)) b.ymax = e.ymax;
    }
  constexpr float clear = 0.05f;
  auto apart = [&](size_t k, const zsize_tag& e) {
    const zsize_tag& b = boxes[k];
    return b.xmin > e.xmax + clear || b.xmax < e.xmin - clear || b.ymin > e.ymax + clear || b.ymax < e.ymin - clear;
  };
  // The chains not apart from a box, in list order: those the grid of the
  // boxes finds within a wider margin, and those whose boxes it cannot
  // hold (NaN), each then tested as above.
  zboxgrid grid;
  std::vector<int32_t> always, found;
  {
    std::vector<zsize_tag> held(boxes);
    for (size_t k = 0; k < held.size(); ++k) {
      const zsize_tag& b = held[k];
      if (std::isnan(b.xmin) || std::isnan(b.xmax) || std::isnan(b.ymin) || std::isnan(b.ymax)) {
        always.push_back(static_cast<int32_t>(k));
        held[k] = zsize_tag{1e30f, -1e30f, 1e30f, -1e30f};
      }
    }
    grid.build(std::move(held));
  }
  auto near = [&](const zsize_tag& e) -> const std::vector<int32_t>& {
    if (std::isnan(e.xmin) || std::isnan(e.xmax) || std::isnan(e.ymin) || std::isnan(e.ymax)) {
      found.clear();
      for (size_t k = 0; k < boxes.size(); ++k) found.push_back(static_cast<int32_t>(k));
      return found;
    }
    grid.near(e, 2 * clear, &found);
    if (!always.empty()) {
      found.insert(found.end(), always.begin(), always.end());
      std::sort(found.begin(), found.end());
    }
    return found;
  };
  auto touchesother = [&](size_t self, zcoord_tag p) {
    const zsize_tag at{p.x, p.x, p.y, p.y};
    for (int32_t n : near(at)) {
      const size_t k = static_cast<size_t>(n);
      if (k == self || apart(k, at)) continue;
      for (const zitem* i = (*chains)[k]; i != nullptr; i = i->next)
        if (i->type == ITEM_LINE && idistfromlines_impl(p, i) <= kTol) return true;
    }
    return false;
  };
  for (size_t k = 0; k < chains->size(); ++k) {
    zitem*& chain = (*chains)[k];
    if (chain == nullptr) continue;
    zcoord_tag fs, fe;
    chainends(chain, &fs, &fe);
    if (pointdistance(fs, fe) <= kTol) continue;
    bool trimmed = false;
    for (int end = 0; end < 2; ++end) {
      zitem* item = chain;
      if (end == 1)
        while (item->next != nullptr) item = item->next;
      if (item->type != ITEM_LINE) continue;
      zgeomline& g = asline(item)->geom;
      const zcoord_tag p = end == 0 ? gstart(g) : gend(g);
      zcoord_tag tan{};
      {
        // Outward: backwards at the start, forwards at the end.
        itangentvec_impl(&g, &p, &tan);
        if (!(std::fabs(tan.x) + std::fabs(tan.y) > 0)) continue;
        if (end == 0) tan = {-tan.x, -tan.y};
      }
      const zcoord_tag a{p.x - 0.125f * w * tan.x, p.y - 0.125f * w * tan.y};
      const zcoord_tag b{p.x + 0.5f * w * tan.x, p.y + 0.5f * w * tan.y};
      zlineitem* probe = newlinexy(a.x, a.y, b.x, b.y);
      float bpos = 1e10f;
      zsearch* state = nullptr;
      startnearsearchin(getcurdoc(), outline, probe, kTol, &identitytrans, &state);
      clearmsg();
      for (;;) {
        zitem* it = nullptr;
        nextnearitem(&state, &it);
        if (it == nullptr) break;
        if (it->type == ITEM_SECTION || it->type == ITEM_SECEND) {
          ideleteitem_impl(&it);
          continue;
        }
        if (it->type != ITEM_LINE || asline(it)->typecode == 99) continue;
        int16_t count = 0;
        zcoord_tag p1{}, p2{};
        iintersect_impl(&probe->geom, &asline(it)->geom, &count, &p1, &p2);
        for (int c = 0; c < count && c < 2; ++c) {
          const zcoord_tag x = c == 0 ? p1 : p2;
          bpos = std::min(bpos, pointdistance(a, x));
        }
      }
      if (state != nullptr) endsearch(&state);
      clearmsg();
      zitem* pi = probe;
      ideleteitem_impl(&pi);
      float excess = 0.5f * w - bpos + 0.125f * w;
      if (excess <= kTol || touchesother(k, p)) continue;
      excess = std::min(excess, g.length);
      // Not past a junction of another chain on the end item.
      zsize_tag ge;
      segmentextent(&g, &ge);
      for (int32_t n : near(ge)) {
        const size_t o = static_cast<size_t>(n);
        if (o == k || (*chains)[o] == nullptr || apart(o, ge)) continue;
        zcoord_tag os, oe;
        chainends((*chains)[o], &os, &oe);
        for (const zcoord_tag& x : {os, oe}) {
          float pos, sd;
          project(x, g, &pos, &sd);
          if (std::fabs(sd) > kTol || pos < -kTol || pos > g.length + kTol) continue;
          const float from = end == 0 ? pos : g.length - pos;
          if (from > kTol) excess = std::min(excess, from);
        }
      }
      zcoord_tag np;
      ipointonline_impl(&g, end == 0 ? excess : g.length - excess, &np);
      setgeomlineend(end == 0 ? 2 : 1, &np, &g);
      calcgeomlength(&g);
      trimmed = true;
    }
    if (trimmed) {
      int removed = 0;
      deleteshortitems(&chain, &removed, kTol);
      if (chain != nullptr && chainlength(chain) < 0.7f * w) freechain(&chain);
    }
  }
  chains->erase(std::remove(chains->begin(), chains->end(), nullptr), chains->end());
}
