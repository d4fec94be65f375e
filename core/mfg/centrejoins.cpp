// Joining of centre chains: chain ends linked by the best-scoring
// connections (sharp corners where straight pieces meet at an angle, arcs
// elsewhere), and open ends run on to a nearby chain. Every connection is
// tested against the outline and the other chains first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/centreline.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/ruleitems.h"

namespace {

// The extent of a chain's lines; an empty chain's box is inside out.
zsize_tag chainlinebox(const zitem* c) {
  zsize_tag b{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* i = c; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zsize_tag e;
    segmentextent(&asline(i)->geom, &e);
    if (!(e.xmin >= b.xmin)) b.xmin = e.xmin;
    if (!(e.xmax <= b.xmax)) b.xmax = e.xmax;
    if (!(e.ymin >= b.ymin)) b.ymin = e.ymin;
    if (!(e.ymax <= b.ymax)) b.ymax = e.ymax;
  }
  return b;
}


constexpr float kTol = 0.005f;

struct vec {
  double x, y;
};

zcoord_tag gstart(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag gend(const zgeomline& g) { return {g.endx, g.endy}; }
double dot(vec a, vec b) { return a.x * b.x + a.y * b.y; }
double cross(vec a, vec b) { return a.x * b.y - a.y * b.x; }
vec unit(vec v) {
  const double l = std::sqrt(dot(v, v));
  return l < kTol ? vec{0, 0} : vec{v.x / l, v.y / l};
}
vec between(zcoord_tag a, zcoord_tag b) { return {double(b.x) - a.x, double(b.y) - a.y}; }
double turn(vec from, vec to) { return std::atan2(cross(from, to), dot(from, to)); }

// Unit tangent of a line or arc at its start (0) or end (1), in its
// direction of travel.
vec tangent(const zgeomline& g, int at) {
  if (g.radius < 0) return unit(between(gstart(g), gend(g)));
  const zcoord_tag p = at == 0 ? gstart(g) : gend(g);
  const vec r{double(p.x) - g.centrex, double(p.y) - g.centrey};
  const vec t = g.sweep >= 0 ? vec{-r.y, r.x} : vec{r.y, -r.x};
  return unit(t);
}

zitem* lastof(zitem* c) {
  while (c != nullptr && c->next != nullptr) c = c->next;
  return c;
}

bool closed(const zitem* c) {
  zcoord_tag s, e;
  chainends(c, &s, &e);
  return std::fabs(s.x - e.x) < kTol && std::fabs(s.y - e.y) < kTol;
}

void markpath(zitem* c) {
  for (zitem* i = c; i != nullptr; i = i->next) {
    zitemhdr* h = ashdr(i);
    h->typecode = 18;
    if (i->type != ITEM_LINE) continue;
    zlineitem* l = asline(i);
    l->pointage = 0;
    l->bridgeset = 0;
  }
  clearlistbridges(c);
}

zlineitem* newconn(zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = 18;
  return l;
}

void freeitem(zitem* i) {
  if (i == nullptr) return;
  i->next = nullptr;
  ideleteitem_impl(&i);
}

}  // namespace

// The arc from p to q that turns by twice h; straight when the turn is
// small or the radius huge.
void arcbyturn(zcoord_tag p, zcoord_tag q, double h, zgeomline* out) {
  const vec c = between(p, q);
  const double l = std::sqrt(dot(c, c));
  const double s = std::sin(h);
  if (std::fabs(s) > 0.02 && l > 0) {
    const vec n{-c.y / l, c.x / l};
    const double k = std::cos(h) * (l / 2) / s;
    const double cx = (double(p.x) + q.x) / 2 + n.x * k, cy = (double(p.y) + q.y) / 2 + n.y * k;
    const double r = std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy));
    if (r <= 10000) {
      *out = zgeomline{};
      out->startx = p.x, out->starty = p.y, out->endx = q.x, out->endy = q.y;
      out->centrex = float(cx), out->centrey = float(cy);
      out->radius = float(r);
      out->sweep = float(2 * h);
      out->length = float(std::fabs(2 * h) * r);
      return;
    }
  }
  makegeomline(&p, &q, out);
}

bool crosseschain(const zitem* item, const zitem* chain, float w, bool tangentflag) {
  const zgeomline& g = asline(item)->geom;
  zcoord_tag fs{}, fe{};
  chainends(chain, &fs, &fe);
  auto atend = [&](zcoord_tag p) {
    return (std::fabs(p.x - g.startx) < kTol && std::fabs(p.y - g.starty) < kTol) ||
           (std::fabs(p.x - g.endx) < kTol && std::fabs(p.y - g.endy) < kTol);
  };
  auto inside = [&](zcoord_tag p) { return pointdistance(p, gstart(g)) > kTol && pointdistance(p, gend(g)) > kTol; };
  int crossings = 0;
  for (const zitem* c = chain; c != nullptr; c = c->next) {
    if (c == item || c->type != ITEM_LINE) continue;
    const zgeomline& h = asline(c)->geom;
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(&g, &h, &count, &p1, &p2);
    if (count <= 0) continue;
    for (int k = 0; k < count && k < 2; ++k)
      if (!atend(k == 0 ? p1 : p2)) ++crossings;
    if (crossings >= 2) return true;
    if (count >= 2) {
      if (inside(p1) || inside(p2)) return true;
    } else if (tangentflag) {
      const bool openend = pointdistance(p1, fs) <= kTol || pointdistance(p1, fe) <= kTol;
      if (!openend) {
        const float rg = g.radius >= 0 ? g.radius : 1e30f, rh = h.radius >= 0 ? h.radius : 1e30f;
        // The unit tangents where the two meet (an arc's turns along it).
        auto tangentthere = [&](const zgeomline& x) {
          if (x.radius < 0) return tangent(x, 0);
          const vec r{double(p1.x) - x.centrex, double(p1.y) - x.centrey};
          return unit(x.sweep >= 0 ? vec{-r.y, r.x} : vec{r.y, -r.x});
        };
        const vec tg = tangentthere(g);
        const vec th = tangentthere(h);
        if (std::min(rg, rh) <= 1.3f * w || std::fabs(cross(tg, th)) < 0.5) return true;
      }
    } else if (inside(p1)) {
      return true;
    }
  }
  return false;
}

namespace {

// The chains' extents in cells, for the tests that only walk the chains
// whose extents come near an item: every chain whose extent meets a box is
// among those visited for it (with chains too wide for the cells and those
// beyond plain coordinates always among them).
class chaingrid {
 public:
  explicit chaingrid(float cell) : cell_(std::max(cell, 1e-3f)) {}
  // Chain k's extent now (an empty extent: in no cell; NaN: near every box).
  void set(size_t k, const zsize_tag& b) {
    drop(k);
    if (k >= placed_.size()) placed_.resize(k + 1, 0), inwide_.resize(k + 1, 0), boxes_.resize(k + 1);
    // A chain without lines meets nothing; NaN extents are near everything.
    if (b.xmin > b.xmax && b.ymin > b.ymax) return;
    placed_[k] = 1;
    boxes_[k] = b;
    int64_t x0, x1, y0, y1;
    if (!cells(b, &x0, &x1, &y0, &y1)) {
      inwide_[k] = 1;
      wide_.push_back(uint32_t(k));
      return;
    }
    inwide_[k] = 0;
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) cells_[key(x, y)].push_back(uint32_t(k));
  }
  void drop(size_t k) {
    if (k >= placed_.size() || !placed_[k]) return;
    placed_[k] = 0;
    auto erase = [k](std::vector<uint32_t>& v) {
      auto it = std::find(v.begin(), v.end(), uint32_t(k));
      if (it != v.end()) v.erase(it);
    };
    if (inwide_[k]) {
      erase(wide_);
      return;
    }
    int64_t x0, x1, y0, y1;
    cells(boxes_[k], &x0, &x1, &y0, &y1);
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) erase(cells_[key(x, y)]);
  }
  // f(k) for the chains that may meet the box e widened by clear, each
  // once, until f answers true; whether it did.
  template <class F>
  bool any(const zsize_tag& e, float clear, F f) {
    ++stamp_;
    if (seen_.size() < placed_.size()) seen_.resize(placed_.size(), 0);
    auto visit = [&](uint32_t k) {
      if (seen_[k] == stamp_) return false;
      seen_[k] = stamp_;
      return f(size_t(k));
    };
    for (uint32_t k : wide_)
      if (visit(k)) return true;
    const zsize_tag b{e.xmin - clear, e.xmax + clear, e.ymin - clear, e.ymax + clear};
    int64_t x0, x1, y0, y1;
    if (!cells(b, &x0, &x1, &y0, &y1)) {
      for (size_t k = 0; k < placed_.size(); ++k)
        if (placed_[k] && visit(uint32_t(k))) return true;
      return false;
    }
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) {
        auto it = cells_.find(key(x, y));
        if (it == cells_.end()) continue;
        for (uint32_t k : it->second)
          if (visit(k)) return true;
      }
    return false;
  }

 private:
  static uint64_t key(int64_t x, int64_t y) { return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(y); }
  bool cells(const zsize_tag& b, int64_t* x0, int64_t* x1, int64_t* y0, int64_t* y1) const {
    *x0 = 0, *x1 = -1, *y0 = 0, *y1 = -1;
    if (!(std::fabs(b.xmin) < 1e9f) || !(std::fabs(b.xmax) < 1e9f) || !(std::fabs(b.ymin) < 1e9f) ||
        !(std::fabs(b.ymax) < 1e9f))
      return false;
    *x0 = static_cast<int64_t>(std::floor(double(b.xmin) / cell_));
    *x1 = static_cast<int64_t>(std::floor(double(b.xmax) / cell_));
    *y0 = static_cast<int64_t>(std::floor(double(b.ymin) / cell_));
    *y1 = static_cast<int64_t>(std::floor(double(b.ymax) / cell_));
    return (*x1 - *x0 + 1) * (*y1 - *y0 + 1) <= 256;
  }
  float cell_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
  std::vector<uint32_t> wide_;
  std::vector<char> placed_, inwide_;
  std::vector<zsize_tag> boxes_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
};

// The extents of the chains, by place, while a join is made from a search
// that keeps them: a chain clear of an item by more than the crossing
// test's reach is not walked. With a grid of them, only the chains in the
// cells near the item are looked at.
const std::vector<zitem*>* boxedchains = nullptr;
const std::vector<zsize_tag>* chainboxes = nullptr;
chaingrid* boxedgrid = nullptr;
constexpr float kChainClear = 0.1f;

bool outofreach(const zitem* item, const std::vector<zitem*>& chains, size_t k) {
  if (chainboxes == nullptr || boxedchains != &chains || k >= chainboxes->size()) return false;
  zsize_tag e;
  segmentextent(&asline(item)->geom, &e);
  const zsize_tag& b = (*chainboxes)[k];
  constexpr float clear = kChainClear;
  return b.xmin > e.xmax + clear || b.xmax < e.xmin - clear || b.ymin > e.ymax + clear || b.ymax < e.ymin - clear;
}

// Whether f(k) holds for a chain k within reach of the item: the chains in
// the grid's cells near it when there is one, else all.
template <class F>
bool anychainnear(const zitem* item, const std::vector<zitem*>& chains, F f) {
  if (boxedgrid != nullptr && boxedchains == &chains && chainboxes != nullptr) {
    zsize_tag e;
    segmentextent(&asline(item)->geom, &e);
    return boxedgrid->any(e, kChainClear, [&](size_t k) {
      return k < chains.size() && chains[k] != nullptr && !outofreach(item, chains, k) && f(k);
    });
  }
  for (size_t k = 0; k < chains.size(); ++k)
    if (chains[k] != nullptr && !outofreach(item, chains, k) && f(k)) return true;
  return false;
}
}  // namespace

bool itemclashes(const zitem* item, zitemtree* outline, float w, const std::vector<zitem*>* chains,
                 bool tangentflag) {
  if (outline != nullptr) {
    // The middle first: with the runs indexed it is the cheaper test, and
    // a connection between strokes mostly fails it.
    zcoord_tag m;
    igetmidpt_impl(item, &m);
    if (outlinepointtest(m, outline, kTol) == 2) return true;
    if (crossesoutlineinside(item, outline, 0.02f * w + kTol)) return true;
  }
  if (chains != nullptr)
    return anychainnear(item, *chains, [&](size_t k) { return crosseschain(item, (*chains)[k], w, tangentflag); });
  return false;
}

namespace {

// What the search for the best connection keeps from one join to the
// next: whether a connection, by its exact geometry, meets the outline
// (which never changes), and for the current chains their extents, so that
// only chains the connection can reach are walked. The answers are those
// of itemclashes.
struct clashmemo {
  std::unordered_map<std::string, bool> outline;
  std::vector<zsize_tag> boxes;  // by chain; empty chains have none

  void chainsnow(const std::vector<zitem*>& chains) {
    boxes.resize(chains.size());
    for (size_t k = 0; k < chains.size(); ++k) boxes[k] = chainlinebox(chains[k]);
  }

  bool clashes(const zitem* item, zitemtree* tree, float w, const std::vector<zitem*>& chains, bool tangentflag,
               bool remember = true) {
    const zgeomline& g = asline(item)->geom;
    if (tree != nullptr && !remember) {
      if (itemclashes(item, tree, w, nullptr, false)) return true;
    } else if (tree != nullptr) {
      const float f[9] = {g.startx, g.starty, g.endx, g.endy, g.centrex, g.centrey, g.radius, g.sweep, g.length};
      std::string key(reinterpret_cast<const char*>(f), sizeof f);
      auto it = outline.find(key);
      if (it == outline.end()) it = outline.emplace(std::move(key), itemclashes(item, tree, w, nullptr, false)).first;
      if (it->second) return true;
    }
    zsize_tag e;
    segmentextent(&g, &e);
    // The crossing test filters by both extents within 0.005: a chain
    // clear of the item by more than that cannot meet it.
    constexpr float clear = kChainClear;
    auto meets = [&](size_t k) {
      const zitem* c = chains[k];
      if (c == nullptr) return false;
      const zsize_tag& b = boxes[k];
      if (b.xmin > e.xmax + clear || b.xmax < e.xmin - clear || b.ymin > e.ymax + clear || b.ymax < e.ymin - clear)
        return false;
      return crosseschain(item, c, w, tangentflag);
    };
    if (grid != nullptr) return grid->any(e, clear, [&](size_t k) { return k < chains.size() && meets(k); });
    for (size_t k = 0; k < chains.size(); ++k)
      if (meets(k)) return true;
    return false;
  }
  // The boxes in cells, when the search keeps them so.
  chaingrid* grid = nullptr;
};

// Both items straight or flat and turning enough: extended to meet at a
// corner that leaves room for half the tool.
bool sharpcornerjoin(zitem* a, zitem* b, zitem** conn, const std::vector<zitem*>& chains, zitemtree* outline,
                     float w) {
  const zgeomline& ga = asline(a)->geom;
  const zgeomline& gb = asline(b)->geom;
  auto flat = [&](const zgeomline& g) { return g.radius < 0 || g.radius > 20 * w; };
  if (!flat(ga) || !flat(gb)) return false;
  const vec ta = tangent(ga, 1), tb = tangent(gb, 0);
  if (dot(ta, tb) > 0.3) return false;
  const zcoord_tag ae = gend(ga), bs = gstart(gb);
  zlineitem* ea = newconn(ae, {float(ae.x + ta.x * 10 * w), float(ae.y + ta.y * 10 * w)});
  zlineitem* eb = newconn({float(bs.x - tb.x * 10 * w), float(bs.y - tb.y * 10 * w)}, bs);
  auto fail = [&]() {
    freeitem(ea);
    freeitem(eb);
    return false;
  };
  int16_t count = 0;
  zcoord_tag x{}, x2{};
  iintersect_impl(&ea->geom, &eb->geom, &count, &x, &x2);
  if (count <= 0) return fail();
  zcoord_tag ca{}, cb{};
  if (outline == nullptr || !findinnercrossing(ea, outline, kTol, &ca) || !findinnercrossing(eb, outline, kTol, &cb))
    return fail();
  const float da = pointdistance(ae, ca), db = pointdistance(bs, cb);
  const float dA = pointdistance(ae, x), dB = pointdistance(bs, x);
  const float k = std::min(da - w / 2 - dA, db - w / 2 - dB);
  if (!(k > 0)) {
    if (!(da > 0.7f * w && db > 0.7f * w)) return fail();
    const zcoord_tag m{(ae.x + bs.x) / 2, (ae.y + bs.y) / 2};
    const vec d = unit(between(x, m));
    x = {float(x.x + d.x * std::fabs(k)), float(x.y + d.y * std::fabs(k))};
  }
  setitemend(1, &x, ea);
  setitemend(2, &x, eb);
  if (anychainnear(ea, chains, [&](size_t k) { return crosseschain(ea, chains[k], w, false); }) ||
      anychainnear(eb, chains, [&](size_t k) { return crosseschain(eb, chains[k], w, false); }))
    return fail();
  freeitem(*conn);
  ea->next = eb;
  eb->next = nullptr;
  *conn = ea;
  return true;
}

int samplecount(float l, float w) { return std::min(5, std::max(3, int(l / (0.7f * w)))); }

zcoord_tag sampleat(const zgeomline& g, bool fromend, int i, float w) {
  const int n = std::max(3, int(g.length / (0.7f * w)));
  const float step = g.length / float(n - 1);
  zcoord_tag p;
  ipointonline_impl(&g, fromend ? g.length - step * float(i) : step * float(i), &p);
  return p;
}

vec tangentatpoint(const zgeomline& g, zcoord_tag p) {
  if (g.radius < 0) return tangent(g, 0);
  const vec r{double(p.x) - g.centrex, double(p.y) - g.centrey};
  return unit(g.sweep >= 0 ? vec{-r.y, r.x} : vec{r.y, -r.x});
}

zitem* smoothconnection(const std::vector<zitem*>& chains, zitemtree* outline, float w, float gap, zitem* a, zitem* b) {
  zgeomline& ga = asline(a)->geom;
  zgeomline& gb = asline(b)->geom;
  const float la = ga.length, lb = gb.length;
  double wt1 = 0.5, wt2 = 0.5;
  if (!(la > 0.7f * w && lb > 0.7f * w) && la + lb > 0) {
    wt2 = lb / (la + lb);
    wt1 = la / (la + lb);
  }
  double bestscore = 1e30;
  zgeomline bestg{};
  zcoord_tag bp{}, bq{};
  bool found = false;
  const int na = samplecount(la, w), nb = samplecount(lb, w);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j) {
      const zcoord_tag p = sampleat(ga, true, i, w), q = sampleat(gb, false, j, w);
      const vec chord = between(p, q);
      if (std::sqrt(dot(chord, chord)) <= kTol) continue;
      const double t1 = turn(tangentatpoint(ga, p), chord), t2 = turn(chord, tangentatpoint(gb, q));
      const double h = wt2 * t2 + wt1 * t1;
      zgeomline g{};
      arcbyturn(p, q, h, &g);
      zlineitem probe{};
      probe.type = ITEM_LINE;
      probe.geom = g;
      if (idistfromlines_impl(gend(ga), &probe) > gap || idistfromlines_impl(gstart(gb), &probe) > gap) continue;
      const double score = std::fabs(t1 - h) * wt1 + (t2 - h) * wt2 + 0.02 * (i + j);
      if (!(score < bestscore)) continue;
      if (itemclashes(&probe, outline, w, &chains, false)) continue;
      bestscore = score;
      bestg = g;
      bp = p;
      bq = q;
      found = true;
    }
  if (!found) return nullptr;
  setgeomlineend(1, &bp, &ga);
  calcgeomlength(&ga);
  setgeomlineend(2, &bq, &gb);
  calcgeomlength(&gb);
  zlineitem* c = newconn(bp, bq);
  c->geom = bestg;
  return c;
}

struct endref {
  size_t chain;
  bool atend;  // the chain's end (else its start)
};

}  // namespace

namespace {

// The join of the end ba (its chain's end, else start) to bb by the
// connection found, as every search makes it.
void makejoin(zitemtree* outline, std::vector<zitem*>* chains, float w, endref ba, endref bb, zitem* bestconn,
              double besta1, double besta2) {
  zitem*& ca = (*chains)[ba.chain];
  zitem*& cb = (*chains)[bb.chain];
  const bool same = ba.chain == bb.chain;
  // The connection runs from the end of A to the start of B.
  if (!same) {
    if (!ba.atend) reverseitemlist(&ca);
    if (bb.atend) reverseitemlist(&cb);
  }
  zitem* la = lastof(ca);
  zitem* fb = cb;
  if (!sharpcornerjoin(la, fb, &bestconn, *chains, outline, w)) {
    const float gap = std::min(w, float((0.4 * std::fabs(besta1 - besta2) + 0.4) * w));
    zitem* smooth = smoothconnection(*chains, outline, w, gap, la, fb);
    if (smooth != nullptr) {
      freeitem(bestconn);
      bestconn = smooth;
    }
    int removed = 0;
    deleteshortitems(&ca, &removed, kTol);
    if (!same) deleteshortitems(&cb, &removed, kTol);
  }
  iappitemlist_impl(bestconn, &ca);
  if (!same) {
    iappitemlist_impl(cb, &ca);
    cb = nullptr;
  }
  markpath(ca);
}

void joinpathendsplain(zitemtree* outline, std::vector<zitem*>* chains, float w) {
  clashmemo memo;
  for (int guard = 0; guard < 10000; ++guard) {
    memo.chainsnow(*chains);
    double bestscore = 1e10;
    zitem* bestconn = nullptr;
    endref ba{}, bb{};
    double bestab = 0, besta1 = 0, besta2 = 0;
    std::vector<endref> ends;
    for (size_t k = 0; k < chains->size(); ++k) {
      if ((*chains)[k] == nullptr || closed((*chains)[k])) continue;
      ends.push_back({k, false});
      ends.push_back({k, true});
    }
    // The pairs by the length of their gap: a score is never below the gap
    // over the tool width, so the search stops at the first gap that long.
    struct pairref {
      float gap;
      endref a, b;
    };
    std::vector<pairref> pairs;
    std::vector<zcoord_tag> pts;
    for (const endref& r : ends) {
      zitem* c = (*chains)[r.chain];
      const zgeomline& g = asline(r.atend ? lastof(c) : c)->geom;
      pts.push_back(r.atend ? gend(g) : gstart(g));
    }
    auto allowed = [&](size_t i, size_t j) {
      const endref& ea = ends[i];
      const endref& eb = ends[j];
      if (ea.chain > eb.chain) return false;
      if (ea.chain == eb.chain && !(ea.atend && !eb.atend)) return false;
      return true;
    };
    // The near pairs first; all of them only when no near pair gives a
    // connection good enough to stop the search within reach.
    const float reach = 8 * w;
    for (int round = 0; round < 2; ++round) {
      pairs.clear();
      for (size_t i = 0; i < ends.size(); ++i)
        for (size_t j = 0; j < ends.size(); ++j) {
          if (!allowed(i, j)) continue;
          const float d = pointdistance(pts[i], pts[j]);
          if (round == 0 && !(d < reach)) continue;
          if (round == 1 && d < reach) continue;
          pairs.push_back({d, ends[i], ends[j]});
        }
      std::stable_sort(pairs.begin(), pairs.end(), [](const pairref& x, const pairref& y) { return x.gap < y.gap; });
      for (const pairref& pr : pairs) {
        if (!(pr.gap / w < bestscore)) break;
        const endref& ea = pr.a;
        const endref& eb = pr.b;
          zitem* ca = (*chains)[ea.chain];
          zitem* cb = (*chains)[eb.chain];
          // A's end point and outward tangent; B's end point and inward one.
          const zgeomline& la = asline(ea.atend ? lastof(ca) : ca)->geom;
          const zgeomline& lb = asline(eb.atend ? lastof(cb) : cb)->geom;
          const zcoord_tag pa = ea.atend ? gend(la) : gstart(la);
          const zcoord_tag pb = eb.atend ? gend(lb) : gstart(lb);
          vec outa = ea.atend ? tangent(la, 1) : tangent(la, 0);
          if (!ea.atend) outa = {-outa.x, -outa.y};
          vec inb = eb.atend ? tangent(lb, 1) : tangent(lb, 0);
          if (eb.atend) inb = {-inb.x, -inb.y};
          const vec g = between(pa, pb);
          const double hlen = std::sqrt(dot(g, g));
          const vec gu = unit(g);
          const double a1 = turn(outa, gu), a2 = turn(gu, inb);
          const double score = 3 * (std::fabs(a1) + std::fabs(a2)) + 5 * std::fabs(a1 - a2) + hlen / w;
          if (!(hlen / w < bestscore) || !(score < bestscore)) continue;
          if (!(std::fabs(a1) < 2 && std::fabs(a2) < 2 && hlen > kTol)) continue;
          const double lena = listlength(ca), lenb = listlength(cb);
          const double ab = (lenb * a2 + lena * a1) / (lena + lenb);
          if (!(std::fabs(ab) < 1.65)) continue;
          if ((lena < w || lenb < w) && !(std::fabs(a1 - ab) < 0.65 && std::fabs(a2 - ab) < 0.65)) continue;
          zlineitem* conn = newconn(pa, pb);
          if (std::fabs(ab) > 0.02) arcbyturn(pa, pb, ab, &conn->geom);
          if (memo.clashes(conn, outline, w, *chains, std::fabs(a1 - a2) < 0.4)) {
            freeitem(conn);
            continue;
          }
          freeitem(bestconn);
          bestconn = conn;
          bestscore = score;
          ba = ea;
          bb = eb;
          bestab = ab;
          besta1 = a1;
          besta2 = a2;
      }
      if (bestconn != nullptr && bestscore * w <= reach) break;
    }
    if (bestconn == nullptr) return;
    (void)bestab;
    makejoin(outline, chains, w, ba, bb, bestconn, besta1, besta2);
    chains->erase(std::remove(chains->begin(), chains->end(), nullptr), chains->end());
  }
}


// What the search knows of a pair of ends within reach, from the two
// chains alone; whether the connection meets the outline or a chain is
// learnt when first asked and forgotten when a chain near it changes.
struct pairkey {
  float gap;
  int ca, cb;  // chain numbers, kept through the joins (they stay in order)
  bool aend, bend;
  bool operator<(const pairkey& o) const {
    if (gap != o.gap) return gap < o.gap;
    if (ca != o.ca) return ca < o.ca;
    if (aend != o.aend) return aend < o.aend;
    if (cb != o.cb) return cb < o.cb;
    return bend < o.bend;
  }
};
struct pairinfo {
  double hlen = 0, score = 0, a1 = 0, a2 = 0, ab = 0;
  bool ok = false;      // passes the turn and length tests
  bool tangent = false;
  zgeomline conn{};
  zsize_tag box{};
  int8_t clash = -1;    // unknown
};

}  // namespace

namespace {

// The ordered pairs (i * count + j, sorted) of the points that lie both
// within the margin of the extent of one closed outline run. A connection
// whose middle is not outside the outline winds inside some run, and it
// leaves that run's extent only by crossing the run, which counts as a
// clash once it is more than the crossing margin from the connection's
// ends: a pair of points that no run's extent holds both of (within that
// margin) never connects. False when the outline's runs are not known to
// be closed, a point is beyond plain coordinates or the runs hold most
// pairs anyway: then every pair is tried.
bool pairsinruns(const std::vector<zsize_tag>& runs, const std::vector<zcoord_tag>& pts, float margin,
                 std::vector<uint64_t>* out) {
  out->clear();
  if (runs.empty()) return false;
  if (pts.empty()) return true;
  for (const zcoord_tag& p : pts)
    if (!(std::fabs(p.x) < 1e9f) || !(std::fabs(p.y) < 1e9f)) return false;
  const uint64_t m = pts.size();
  float xmin = 1e30f, ymin = 1e30f, xmax = -1e30f, ymax = -1e30f;
  for (const zcoord_tag& p : pts)
    xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x), ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
  // The points in a grid of about one point per cell.
  const double area = std::max(1e-6, double(xmax - xmin) * double(ymax - ymin));
  const double cell = std::max(1e-3, std::sqrt(area / double(std::max<uint64_t>(m, 1))));
  const int64_t gx = std::min<int64_t>(4096, int64_t((xmax - xmin) / cell) + 1);
  const int64_t gy = std::min<int64_t>(4096, int64_t((ymax - ymin) / cell) + 1);
  const double sx = double(gx) / std::max(1e-6, double(xmax - xmin)), sy = double(gy) / std::max(1e-6, double(ymax - ymin));
  auto cell1 = [](double v, int64_t n) { return int64_t(std::clamp(std::floor(v), 0.0, double(n - 1))); };
  auto cx = [&](double x) { return cell1((x - xmin) * sx, gx); };
  auto cy = [&](double y) { return cell1((y - ymin) * sy, gy); };
  std::vector<std::vector<uint32_t>> grid(size_t(gx * gy));
  for (uint64_t k = 0; k < m; ++k) grid[size_t(cy(pts[k].y) * gx + cx(pts[k].x))].push_back(uint32_t(k));
  std::vector<uint32_t> inbox;
  auto gather = [&](const zsize_tag& b) {
    inbox.clear();
    const float x0 = b.xmin - margin, x1 = b.xmax + margin, y0 = b.ymin - margin, y1 = b.ymax + margin;
    if (x0 > xmax || x1 < xmin || y0 > ymax || y1 < ymin) return;
    for (int64_t y = cy(y0); y <= cy(y1); ++y)
      for (int64_t x = cx(x0); x <= cx(x1); ++x)
        for (uint32_t k : grid[size_t(y * gx + x)]) {
          const zcoord_tag& p = pts[k];
          if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) inbox.push_back(k);
        }
  };
  // When the runs hold most pairs between them, the full list is no
  // larger: every pair is tried.
  double total = 0;
  for (const zsize_tag& b : runs) {
    gather(b);
    total += double(inbox.size()) * double(inbox.size());
  }
  if (total > 0.5 * double(m) * double(m)) return false;
  out->reserve(size_t(total));
  for (const zsize_tag& b : runs) {
    gather(b);
    for (size_t a = 0; a < inbox.size(); ++a)
      for (size_t c = a + 1; c < inbox.size(); ++c) {
        out->push_back(inbox[a] * m + inbox[c]);
        out->push_back(inbox[c] * m + inbox[a]);
      }
  }
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
  return true;
}

}  // namespace

void joinpathends(zitemtree* outline, std::vector<zitem*>* chains, float w) {
  if (plaincentresearch()) {
    joinpathendsplain(outline, chains, w);
    return;
  }
  // The search of every join takes the pairs of ends nearer than the reach
  // in order of their gaps (the same order as the sorted list of all
  // pairs), then, only when none of them gives a connection good enough,
  // every pair farther apart. The near pairs and what is known of them are
  // kept from one join to the next: a join changes two chains, so only
  // their pairs are made again, and only the connections near them meet
  // the chains differently.
  const float reach = 8 * w;
  struct compactatend {
    std::vector<zitem*>* chains;
    ~compactatend() { chains->erase(std::remove(chains->begin(), chains->end(), nullptr), chains->end()); }
  } compact{chains};
  clashmemo memo;
  chaingrid grid(reach);
  memo.grid = &grid;
  std::vector<zsize_tag> runboxes;
  outlineclosedrunextents(outline, &runboxes);
  std::vector<int> id(chains->size());
  for (size_t k = 0; k < id.size(); ++k) id[k] = static_cast<int>(k);
  memo.boxes.resize(chains->size());
  for (size_t k = 0; k < chains->size(); ++k) memo.boxes[k] = chainlinebox((*chains)[k]);
  for (size_t k = 0; k < chains->size(); ++k)
    if ((*chains)[k] != nullptr) grid.set(k, memo.boxes[k]);
  auto endpoint = [&](size_t k, bool atend) {
    zitem* c = (*chains)[k];
    const zgeomline& g = asline(atend ? lastof(c) : c)->geom;
    return atend ? gend(g) : gstart(g);
  };
  auto open = [&](size_t k) { return (*chains)[k] != nullptr && !closed((*chains)[k]); };
  std::map<pairkey, pairinfo> near;
  std::unordered_map<int, std::vector<pairkey>> bychain;
  // The pairs that may still give a connection (passing the tests, not
  // known to clash) by score, ties in the order of the gaps; and the pairs'
  // connections by the cells their boxes cover (entries may outlive their
  // pairs).
  std::set<std::pair<double, pairkey>> byscore;
  std::unordered_map<uint64_t, std::vector<pairkey>> conncells;
  std::vector<pairkey> wideconns;
  // The ends in cells as large as the reach, by chain number.
  const float cell = std::max(reach, 1e-3f);
  auto cellof = [cell](float v) {
    const double c = std::floor(double(v) / cell);
    return static_cast<int64_t>(std::max(-1e9, std::min(1e9, std::isfinite(c) ? c : 0.0)));
  };
  auto ckey = [](int64_t x, int64_t y) { return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(y); };
  std::unordered_map<uint64_t, std::vector<std::pair<int, bool>>> endcells;
  std::unordered_map<int, size_t> posof;
  std::vector<zcoord_tag> startpt(chains->size()), endpt(chains->size());
  auto dropends = [&](int cid, size_t k) {
    for (bool atend : {false, true}) {
      const zcoord_tag p = atend ? endpt[k] : startpt[k];
      auto it = endcells.find(ckey(cellof(p.x), cellof(p.y)));
      if (it == endcells.end()) continue;
      auto& v = it->second;
      v.erase(std::remove(v.begin(), v.end(), std::make_pair(cid, atend)), v.end());
    }
  };
  auto addends = [&](size_t k) {
    startpt[k] = endpoint(k, false);
    endpt[k] = endpoint(k, true);
    for (bool atend : {false, true}) {
      const zcoord_tag p = atend ? endpt[k] : startpt[k];
      endcells[ckey(cellof(p.x), cellof(p.y))].push_back({id[k], atend});
    }
  };
  // The pair from end (i, ia) to end (j, ja), i not after j, as the search
  // measures it.
  auto makepair = [&](size_t i, bool ia, size_t j, bool ja) {
    if (i > j || (i == j && !(ia && !ja))) return;
    const zcoord_tag pi = ia ? endpt[i] : startpt[i];
    const zcoord_tag pj = ja ? endpt[j] : startpt[j];
    const float d = pointdistance(pi, pj);
    if (!(d < reach)) return;
    zitem* ca = (*chains)[i];
    zitem* cb = (*chains)[j];
    const zgeomline& la = asline(ia ? lastof(ca) : ca)->geom;
    const zgeomline& lb = asline(ja ? lastof(cb) : cb)->geom;
    const zcoord_tag pa = ia ? gend(la) : gstart(la);
    const zcoord_tag pb = ja ? gend(lb) : gstart(lb);
    vec outa = ia ? tangent(la, 1) : tangent(la, 0);
    if (!ia) outa = {-outa.x, -outa.y};
    vec inb = ja ? tangent(lb, 1) : tangent(lb, 0);
    if (ja) inb = {-inb.x, -inb.y};
    const vec g = between(pa, pb);
    pairinfo info;
    info.hlen = std::sqrt(dot(g, g));
    const vec gu = unit(g);
    info.a1 = turn(outa, gu), info.a2 = turn(gu, inb);
    info.score = 3 * (std::fabs(info.a1) + std::fabs(info.a2)) + 5 * std::fabs(info.a1 - info.a2) + info.hlen / w;
    info.ok = std::fabs(info.a1) < 2 && std::fabs(info.a2) < 2 && info.hlen > kTol;
    if (info.ok) {
      const double lena = listlength(ca), lenb = listlength(cb);
      info.ab = (lenb * info.a2 + lena * info.a1) / (lena + lenb);
      if (!(std::fabs(info.ab) < 1.65)) info.ok = false;
      else if ((lena < w || lenb < w) && !(std::fabs(info.a1 - info.ab) < 0.65 && std::fabs(info.a2 - info.ab) < 0.65))
        info.ok = false;
    }
    if (info.ok) {
      zlineitem* conn = newconn(pa, pb);
      if (std::fabs(info.ab) > 0.02) arcbyturn(pa, pb, info.ab, &conn->geom);
      info.conn = conn->geom;
      freeitem(conn);
      segmentextent(&info.conn, &info.box);
      info.tangent = std::fabs(info.a1 - info.a2) < 0.4;
    }
    const pairkey key{d, id[i], id[j], ia, ja};
    if (info.ok) {
      byscore.insert({info.score, key});
      const zsize_tag& e = info.box;
      const bool fine = std::fabs(e.xmin) < 1e9f && std::fabs(e.xmax) < 1e9f && std::fabs(e.ymin) < 1e9f &&
                        std::fabs(e.ymax) < 1e9f;
      const int64_t x0 = fine ? cellof(e.xmin) : 0, x1 = fine ? cellof(e.xmax) : 0;
      const int64_t y0 = fine ? cellof(e.ymin) : 0, y1 = fine ? cellof(e.ymax) : 0;
      if (!fine || (x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
        wideconns.push_back(key);
      } else {
        for (int64_t x = x0; x <= x1; ++x)
          for (int64_t y = y0; y <= y1; ++y) conncells[ckey(x, y)].push_back(key);
      }
    }
    near[key] = info;
    bychain[id[i]].push_back(key);
    if (id[j] != id[i]) bychain[id[j]].push_back(key);
  };
  // Every pair of the end (k, atend) with the ends near it.
  auto pairsof = [&](size_t k) {
    for (bool ka : {false, true}) {
      const zcoord_tag p = ka ? endpt[k] : startpt[k];
      const int64_t cx = cellof(p.x), cy = cellof(p.y);
      for (int64_t x = cx - 1; x <= cx + 1; ++x)
        for (int64_t y = cy - 1; y <= cy + 1; ++y) {
          auto it = endcells.find(ckey(x, y));
          if (it == endcells.end()) continue;
          for (const auto& [oc, oa] : it->second) {
            const size_t o = posof.at(oc);
            if (o == k) {
              if (ka && !oa) makepair(k, true, k, false);
              continue;
            }
            if (o > k) makepair(k, ka, o, oa);
            else makepair(o, oa, k, ka);
          }
        }
    }
  };
  auto dropchainpairs = [&](int cid) {
    auto it = bychain.find(cid);
    if (it == bychain.end()) return;
    for (const pairkey& key : it->second) {
      auto p = near.find(key);
      if (p == near.end()) continue;
      byscore.erase({p->second.score, key});
      near.erase(p);
    }
    bychain.erase(it);
  };
  for (size_t k = 0; k < chains->size(); ++k) posof[id[k]] = k;
  for (size_t k = 0; k < chains->size(); ++k)
    if (open(k)) addends(k);
  for (size_t k = 0; k < chains->size(); ++k)
    if (open(k)) {
      // Each pair once: from the lower end of the two.
      for (bool ka : {false, true}) {
        const zcoord_tag p = ka ? endpt[k] : startpt[k];
        const int64_t cx = cellof(p.x), cy = cellof(p.y);
        for (int64_t x = cx - 1; x <= cx + 1; ++x)
          for (int64_t y = cy - 1; y <= cy + 1; ++y) {
            auto it = endcells.find(ckey(x, y));
            if (it == endcells.end()) continue;
            for (const auto& [oc, oa] : it->second) {
              const size_t o = posof.at(oc);
              if (o == k && ka && !oa) makepair(k, true, k, false);
              else if (o > k) makepair(k, ka, o, oa);
            }
          }
      }
    }

  for (int guard = 0; guard < 10000; ++guard) {
    double bestscore = 1e10;
    zitem* bestconn = nullptr;
    endref ba{}, bb{};
    double besta1 = 0, besta2 = 0;
    auto learnclash = [&](const pairkey& key, pairinfo& info) {
      if (info.clash >= 0) return;
      zlineitem* probe = newconn(gstart(info.conn), gend(info.conn));
      probe->geom = info.conn;
      info.clash = memo.clashes(probe, outline, w, *chains, info.tangent) ? 1 : 0;
      freeitem(probe);
      if (info.clash) byscore.erase({info.score, key});
    };
    auto consider = [&](const pairkey& key, size_t i, bool ia, size_t j, bool ja, pairinfo& info) {
      if (!(info.hlen / w < bestscore) || !(info.score < bestscore)) return;
      if (!info.ok) return;
      learnclash(key, info);
      if (info.clash) return;
      freeitem(bestconn);
      zlineitem* conn = newconn(gstart(info.conn), gend(info.conn));
      conn->geom = info.conn;
      bestconn = conn;
      bestscore = info.score;
      ba = {i, ia};
      bb = {j, ja};
      besta1 = info.a1;
      besta2 = info.a2;
    };
    // The best pair is the lowest scoring one that does not clash: every
    // pair with a gap below its score is taken before the search could
    // stop, and none after it scores lower. Only when its gap reaches its
    // score (a connection that runs straight on from both ends, within
    // rounding) does the search run along the gaps as the plain one does.
    bool walk = false;
    for (auto it = byscore.begin(); it != byscore.end();) {
      const pairkey key = it->second;
      pairinfo& info = near.at(key);
      ++it;
      learnclash(key, info);
      if (info.clash) continue;
      if (!(key.gap / w < info.score) || !(info.hlen / w < info.score)) {
        walk = true;
        break;
      }
      consider(key, posof.at(key.ca), key.aend, posof.at(key.cb), key.bend, info);
      break;
    }
    if (walk) {
      for (auto& [key, info] : near) {
        if (!(key.gap / w < bestscore)) break;
        consider(key, posof.at(key.ca), key.aend, posof.at(key.cb), key.bend, info);
      }
    }
    if (!(bestconn != nullptr && bestscore * w <= reach)) {
      // Every pair farther apart, as the plain search takes them.
      std::vector<endref> ends;
      std::vector<zcoord_tag> pts;
      for (size_t k = 0; k < chains->size(); ++k) {
        if (!open(k)) continue;
        ends.push_back({k, false});
        ends.push_back({k, true});
        pts.push_back(startpt[k]);
        pts.push_back(endpt[k]);
      }
      struct farpair {
        float gap;
        size_t i, j;
        bool inrun;  // both ends near the extent of one outline run
      };
      std::vector<farpair> pairs;
      std::vector<uint64_t> inrun;
      const bool pruned = pairsinruns(runboxes, pts, 2 * (0.02f * w + kTol) + 0.01f, &inrun);
      const size_t m = ends.size();
      auto far = [&](size_t i, size_t j, bool inr) {
        const endref& ea = ends[i];
        const endref& eb = ends[j];
        if (ea.chain > eb.chain) return;
        if (ea.chain == eb.chain && !(ea.atend && !eb.atend)) return;
        const float d = pointdistance(pts[i], pts[j]);
        if (d < reach) return;
        pairs.push_back({d, i, j, inr});
      };
      if (pruned && !outlinerunscheck()) {
        // Only the pairs that may connect, in the order of the full list.
        for (uint64_t key : inrun) far(size_t(key / m), size_t(key % m), true);
      } else {
        for (size_t i = 0; i < m; ++i)
          for (size_t j = 0; j < m; ++j)
            far(i, j, !pruned || std::binary_search(inrun.begin(), inrun.end(), uint64_t(i) * m + j));
      }
      std::stable_sort(pairs.begin(), pairs.end(), [](const farpair& x, const farpair& y) { return x.gap < y.gap; });
      // The chains keep still through the search: their last items and
      // lengths are taken once.
      std::vector<zitem*> lasts(chains->size(), nullptr);
      std::vector<double> lengths(chains->size(), 0);
      for (size_t k = 0; k < chains->size(); ++k)
        if (open(k)) lasts[k] = lastof((*chains)[k]), lengths[k] = listlength((*chains)[k]);
      for (const farpair& fp : pairs) {
        if (!(fp.gap / w < bestscore)) break;
        const endref& ea = ends[fp.i];
        const endref& eb = ends[fp.j];
        zitem* ca = (*chains)[ea.chain];
        zitem* cb = (*chains)[eb.chain];
        const zgeomline& la = asline(ea.atend ? lasts[ea.chain] : ca)->geom;
        const zgeomline& lb = asline(eb.atend ? lasts[eb.chain] : cb)->geom;
        const zcoord_tag pa = ea.atend ? gend(la) : gstart(la);
        const zcoord_tag pb = eb.atend ? gend(lb) : gstart(lb);
        vec outa = ea.atend ? tangent(la, 1) : tangent(la, 0);
        if (!ea.atend) outa = {-outa.x, -outa.y};
        vec inb = eb.atend ? tangent(lb, 1) : tangent(lb, 0);
        if (eb.atend) inb = {-inb.x, -inb.y};
        const vec g = between(pa, pb);
        const double hlen = std::sqrt(dot(g, g));
        const vec gu = unit(g);
        const double a1 = turn(outa, gu), a2 = turn(gu, inb);
        const double score = 3 * (std::fabs(a1) + std::fabs(a2)) + 5 * std::fabs(a1 - a2) + hlen / w;
        if (!(hlen / w < bestscore) || !(score < bestscore)) continue;
        if (!(std::fabs(a1) < 2 && std::fabs(a2) < 2 && hlen > kTol)) continue;
        const double lena = lengths[ea.chain], lenb = lengths[eb.chain];
        const double ab = (lenb * a2 + lena * a1) / (lena + lenb);
        if (!(std::fabs(ab) < 1.65)) continue;
        if ((lena < w || lenb < w) && !(std::fabs(a1 - ab) < 0.65 && std::fabs(a2 - ab) < 0.65)) continue;
        zlineitem* conn = newconn(pa, pb);
        if (std::fabs(ab) > 0.02) arcbyturn(pa, pb, ab, &conn->geom);
        // A pair this far apart is asked about once: its answer is not kept.
        if (memo.clashes(conn, outline, w, *chains, std::fabs(a1 - a2) < 0.4, false)) {
          freeitem(conn);
          continue;
        }
        // Left out of the search, it must have clashed.
        if (!fp.inrun) std::abort();
        freeitem(bestconn);
        bestconn = conn;
        bestscore = score;
        ba = ea;
        bb = eb;
        besta1 = a1;
        besta2 = a2;
      }
    }
    if (bestconn == nullptr) return;
    // The two chains leave the search and the joined one comes back.
    const size_t ka = ba.chain, kb = bb.chain;
    const int ida = id[ka], idb = id[kb];
    zsize_tag changed = memo.boxes[ka];
    auto widen = [](zsize_tag* b, const zsize_tag& e) {
      if (!(e.xmin >= b->xmin)) b->xmin = e.xmin;
      if (!(e.xmax <= b->xmax)) b->xmax = e.xmax;
      if (!(e.ymin >= b->ymin)) b->ymin = e.ymin;
      if (!(e.ymax <= b->ymax)) b->ymax = e.ymax;
    };
    widen(&changed, memo.boxes[kb]);
    dropchainpairs(ida);
    dropchainpairs(idb);
    if (open(ka)) dropends(ida, ka);
    if (kb != ka && open(kb)) dropends(idb, kb);
    boxedchains = chains;
    chainboxes = &memo.boxes;
    boxedgrid = &grid;
    makejoin(outline, chains, w, ba, bb, bestconn, besta1, besta2);
    boxedchains = nullptr;
    chainboxes = nullptr;
    boxedgrid = nullptr;
    memo.boxes[ka] = chainlinebox((*chains)[ka]);
    widen(&changed, memo.boxes[ka]);
    // The joined chain keeps its place and the other's stays empty (the
    // list is compacted at the end): the chains keep their order, so the
    // searches meet them as they would in a compacted list.
    if ((*chains)[ka] != nullptr) grid.set(ka, memo.boxes[ka]);
    else grid.drop(ka);
    if (kb != ka && (*chains)[kb] == nullptr) grid.drop(kb);
    // What the joined chain may have changed for the connections near it.
    constexpr float clear = 0.1f;
    auto forget = [&](const pairkey& key) {
      auto p = near.find(key);
      if (p == near.end()) return;
      pairinfo& info = p->second;
      if (info.clash < 0) return;
      const zsize_tag& e = info.box;
      if (changed.xmin > e.xmax + clear || changed.xmax < e.xmin - clear || changed.ymin > e.ymax + clear ||
          changed.ymax < e.ymin - clear)
        return;
      info.clash = -1;
      if (info.ok) byscore.insert({info.score, key});
    };
    const bool fine = std::fabs(changed.xmin) < 1e9f && std::fabs(changed.xmax) < 1e9f &&
                      std::fabs(changed.ymin) < 1e9f && std::fabs(changed.ymax) < 1e9f;
    const int64_t x0 = fine ? cellof(changed.xmin - clear) : 0, x1 = fine ? cellof(changed.xmax + clear) : 0;
    const int64_t y0 = fine ? cellof(changed.ymin - clear) : 0, y1 = fine ? cellof(changed.ymax + clear) : 0;
    if (!fine || (x1 - x0 + 1) * (y1 - y0 + 1) > 4096) {
      for (auto& entry : near) forget(entry.first);
    } else {
      for (const pairkey& key : wideconns) forget(key);
      for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y) {
          auto c = conncells.find(ckey(x, y));
          if (c == conncells.end()) continue;
          for (const pairkey& key : c->second) forget(key);
        }
    }
    auto at = posof.find(ida);
    if (at != posof.end() && open(at->second)) {
      addends(at->second);
      pairsof(at->second);
    }
  }
}

namespace {

// The first of the probe rays from b that meets an item of the list.
bool probehit(const zgeomline& probe, const zitem* list, zcoord_tag* out) {
  bool found = false;
  float best = 1e30f;
  const vec d = unit(between(gstart(probe), gend(probe)));
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline far = probe;
    far.endx = float(probe.startx + d.x * 1e5), far.endy = float(probe.starty + d.y * 1e5);
    calcgeomlength(&far);
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(&far, &asline(i)->geom, &count, &p1, &p2);
    for (int k = 0; k < count && k < 2; ++k) {
      const zcoord_tag p = k == 0 ? p1 : p2;
      const float along = float(dot(between(gstart(probe), p), d));
      if (along > kTol && along < best) {
        best = along;
        *out = p;
        found = true;
      }
    }
  }
  return found;
}

bool probeextension(zcoord_tag b, const zitem* list, vec e, vec v, zcoord_tag* out) {
  for (double f : {5.0, 3.3, 2.0, 1.5, 1.3, 1.15, 1.0, 0.7}) {
    zgeomline probe{};
    const zcoord_tag to{float(b.x + f * e.x + v.x), float(b.y + f * e.y + v.y)};
    makegeomline(&b, &to, &probe);
    if (probehit(probe, list, out)) return true;
  }
  return false;
}

}  // namespace

void connectdanglingends(zitemtree* outline, std::vector<zitem*>* chains, float w) {
  // Only a chain that comes within 4 W of an end can take it: the chains'
  // extents, kept as they change, are in cells, and an end looks only at
  // the chains whose extents lie that near, in list order; the clash tests
  // walk only the chains near the connection.
  const size_t count = chains->size();
  std::vector<zsize_tag> boxes(count);
  chaingrid grid(4 * w);
  auto refresh = [&](size_t k) {
    const zitem* c = (*chains)[k];
    const zsize_tag b = chainlinebox(c);
    boxes[k] = b;
    if (c != nullptr) grid.set(k, b);
    else grid.drop(k);
  };
  const bool plain = plaincentresearch();
  for (size_t k = 0; k < count; ++k) refresh(k);
  if (!plain) {
    boxedchains = chains;
    chainboxes = &boxes;
    boxedgrid = &grid;
  }
  std::vector<size_t> nearby;
  for (size_t k = 0; k < chains->size(); ++k) {
    for (int side = 0; side < 2; ++side) {
      zitem*& chain = (*chains)[k];
      if (chain == nullptr || closed(chain)) break;
      // Work at the chain's start: the second round has the chain reversed.
      if (side == 1) reverseitemlist(&chain);
      const zgeomline& first = asline(chain)->geom;
      const zcoord_tag b = gstart(first);
      vec e = tangent(first, 0);
      e = {-e.x, -e.y};
      bool touches = false;
      zitem* bestconn = nullptr;
      float bestsweep = 1e30f;
      size_t target = chains->size();
      zcoord_tag targetpt{};
      // A chain whose extent lies farther than 4 W from the end (less a
      // margin for rounding) has no point near enough.
      nearby.clear();
      const float reach = 4 * w + 0.01f + 1e-5f * std::max(std::fabs(b.x), std::fabs(b.y));
      if (!plain && std::fabs(b.x) < 1e9f && std::fabs(b.y) < 1e9f) {
        grid.any(zsize_tag{b.x, b.x, b.y, b.y}, reach, [&](size_t t) {
          const zsize_tag& x = boxes[t];
          if (!(x.xmin > b.x + reach || x.xmax < b.x - reach || x.ymin > b.y + reach || x.ymax < b.y - reach))
            nearby.push_back(t);
          return false;
        });
        std::sort(nearby.begin(), nearby.end());
      } else {
        for (size_t t = 0; t < chains->size(); ++t) nearby.push_back(t);
      }
      for (size_t t : nearby) {
        if (touches) break;
        zitem* other = (*chains)[t];
        if (other == nullptr || !(listlength(other) > 2 * w)) continue;
        zcoord_tag n{};
        float pos = 0;
        const zitem* ni = nullptr;
        if (t == k) {
          // Only beyond the first 3 W of the chain itself.
          float along = 0;
          float bestd = 1e30f;
          for (const zitem* i = other; i != nullptr; i = i->next) {
            const float l = itemlength(i);
            if (along + l > 3 * w) {
              zcoord_tag p;
              float ppos = 0;
              const zitem* one = i;
              zitem* copy = icopyitem_impl(one);
              copy->next = nullptr;
              // An item that starts within the first 3 W counts from there.
              const bool cut = along < 3 * w && copy->type == ITEM_LINE;
              if (cut) {
                zcoord_tag from;
                ipointonline_impl(&asline(copy)->geom, 3 * w - along, &from);
                setitemend(2, &from, copy);
                calcitemlength(copy);
              }
              nearestitem(copy, b, &p, &ppos);
              const float dd = pointdistance(b, p);
              if (dd < bestd && (cut || along + ppos > 3 * w)) {
                bestd = dd;
                n = p;
                ni = i;
              }
              freeitem(copy);
            }
            along += l;
          }
          if (ni == nullptr) continue;
        } else {
          ni = nearestitem(other, b, &n, &pos);
          if (ni == nullptr) continue;
        }
        const float j = pointdistance(b, n);
        if (j < 0.1f * w) {
          touches = true;
          break;
        }
        const vec dir = unit(between(b, n));
        if (!(dot(e, dir) > -0.5) || !(j < 4 * w)) continue;
        zcoord_tag aim = n;
        const double tr = turn(e, dir);
        if (std::fabs(tr) > 0.25 && !probeextension(b, other, e, dir, &aim)) continue;
        zlineitem* conn = newconn(b, aim);
        const double tr2 = turn(e, unit(between(b, aim)));
        if (std::fabs(tr2) > 0.02) arcbyturn(b, aim, tr2, &conn->geom);
        if (itemclashes(conn, outline, w, chains, false)) {
          makegeomline(&b, &aim, &conn->geom);
          if (itemclashes(conn, outline, w, chains, false)) {
            freeitem(conn);
            continue;
          }
        }
        const float sweep = conn->geom.radius < 0 ? 0.0f : std::fabs(conn->geom.sweep);
        if (sweep < bestsweep) {
          freeitem(bestconn);
          bestconn = conn;
          bestsweep = sweep;
          target = t;
          targetpt = aim;
        } else {
          freeitem(conn);
        }
      }
      if (touches || bestconn == nullptr) {
        freeitem(bestconn);
        continue;
      }
      reverseitem(bestconn);
      bestconn->next = chain;
      chain = bestconn;
      markpath(chain);
      if (listlength(chain) < w) {
        idelitemlist_impl(&chain);
        refresh(k);
        break;
      }
      mergecentrelines(outline, false, w, false, &chain);
      refresh(k);
      if (target < chains->size() && target != k && (*chains)[target] != nullptr) {
        zitem*& tc = (*chains)[target];
        zcoord_tag ts, te;
        chainends(tc, &ts, &te);
        if (pointdistance(ts, targetpt) < 0.4f * w) {
          setitemend(2, &targetpt, tc);
          mergecentrelines(outline, false, 3 * w, false, &tc);
        } else if (pointdistance(te, targetpt) < 0.4f * w) {
          setitemend(1, &targetpt, lastof(tc));
          mergecentrelines(outline, false, 3 * w, false, &tc);
        }
        refresh(target);
      }
    }
  }
  boxedchains = nullptr;
  chainboxes = nullptr;
  boxedgrid = nullptr;
  chains->erase(std::remove(chains->begin(), chains->end(), nullptr), chains->end());
}
