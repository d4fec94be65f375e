// Where pins go along an outline: candidates at the corners and arc middles
// of the cut rules, at modifier runs, then thinned and spread so that pins
// keep their spacing and never stand closer than the smallest distance.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>
#include <unordered_map>
#include <vector>

#include "core/geom/circularity.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripservices.h"
#include "core/model/item.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "mfg/stripping/stripping.h"

namespace {

constexpr float kTol = 0.005f;

struct cand {
  zcoord_tag point;
  zcoord_tag centre;
  float position;
  float distance;
  int kind;
  bool dead = false;
};

// A grid over the extents of items: the items near a box, and the nearest
// ones to a point, without visiting every item. The cells follow the
// items' own size, not the area they spread over: along a long outline
// each cell then holds a few items however long the outline grows. Only
// the cells holding items are kept.
struct itemgrid {
  std::vector<zitem*> items;
  std::vector<zsize_tag> boxes;
  std::unordered_map<int64_t, std::vector<int>> cells;
  zsize_tag all{};
  float cell = 1.0f;
  int nx = 1, ny = 1;
  mutable std::vector<int> seen;
  mutable int stamp = 0;

  explicit itemgrid(const std::vector<zitem*>& list) : items(list) {
    all = {1e30f, -1e30f, 1e30f, -1e30f};
    double sizes = 0.0;
    for (zitem* it : items) {
      zsize_tag e{};
      itemlistextentone(it, &e);
      boxes.push_back(e);
      all = {std::min(all.xmin, e.xmin), std::max(all.xmax, e.xmax), std::min(all.ymin, e.ymin),
             std::max(all.ymax, e.ymax)};
      sizes += std::max(e.xmax - e.xmin, e.ymax - e.ymin);
    }
    const float w = std::max(all.xmax - all.xmin, 1e-3f);
    const float h = std::max(all.ymax - all.ymin, 1e-3f);
    const size_t n = std::max<size_t>(items.size(), 1);
    cell = std::max({static_cast<float>(2.0 * sizes / static_cast<double>(n)), 1e-3f, std::max(w, h) / 1048576.0f});
    // A few long items across many small ones would fill cells without end:
    // the cells grow until the entries stay a small multiple of the items
    // (a bounded number of times: an extent that is not a number never
    // settles).
    for (int grow = 0; grow < 64; ++grow) {
      double entries = 0.0;
      for (const zsize_tag& e : boxes)
        entries += (std::floor((e.xmax - e.xmin) / cell) + 2.0) * (std::floor((e.ymax - e.ymin) / cell) + 2.0);
      if (entries <= 8.0 * static_cast<double>(n) + 64.0) break;
      cell *= 2.0f;
    }
    nx = static_cast<int>(w / cell) + 1;
    ny = static_cast<int>(h / cell) + 1;
    cell = std::max(w / static_cast<float>(nx), h / static_cast<float>(ny)) * 1.0001f;
    for (int k = 0; k < static_cast<int>(items.size()); ++k) {
      int x0, x1, y0, y1;
      range(boxes[k], &x0, &x1, &y0, &y1);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) cells[key(x, y)].push_back(k);
    }
    seen.assign(items.size(), 0);
  }
  static void itemlistextentone(const zitem* it, zsize_tag* e) {
    const zitem* next = it->next;
    const_cast<zitem*>(it)->next = nullptr;
    itemlistextent(it, e);
    const_cast<zitem*>(it)->next = const_cast<zitem*>(next);
  }
  int64_t key(int x, int y) const { return static_cast<int64_t>(y) * nx + x; }
  int cx(float x) const { return static_cast<int>(std::clamp((x - all.xmin) / cell, 0.0f, static_cast<float>(nx - 1))); }
  int cy(float y) const { return static_cast<int>(std::clamp((y - all.ymin) / cell, 0.0f, static_cast<float>(ny - 1))); }
  void range(const zsize_tag& b, int* x0, int* x1, int* y0, int* y1) const {
    *x0 = cx(b.xmin);
    *x1 = cx(b.xmax);
    *y0 = cy(b.ymin);
    *y1 = cy(b.ymax);
  }
  // Every item whose box meets the box (each once).
  template <typename F>
  void near(const zsize_tag& b, F&& f) const {
    if (b.xmax < all.xmin || b.xmin > all.xmax || b.ymax < all.ymin || b.ymin > all.ymax) return;
    ++stamp;
    int x0, x1, y0, y1;
    range(b, &x0, &x1, &y0, &y1);
    auto visit = [&](const std::vector<int>& in) {
      for (int k : in) {
        if (seen[k] == stamp) continue;
        seen[k] = stamp;
        const zsize_tag& e = boxes[k];
        if (e.xmax < b.xmin || e.xmin > b.xmax || e.ymax < b.ymin || e.ymin > b.ymax) continue;
        f(k);
      }
    };
    // A box over more cells than hold items: the held cells are fewer.
    if (static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<double>(cells.size())) {
      for (const auto& [at, in] : cells) {
        const int x = static_cast<int>(at % nx), y = static_cast<int>(at / nx);
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) visit(in);
      }
      return;
    }
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        auto found = cells.find(key(x, y));
        if (found != cells.end()) visit(found->second);
      }
  }
};

const zlineitem* asl(const zitem* it) { return static_cast<const zlineitem*>(it); }
int ruleof(const zitem* it) { return asl(it)->typecode; }
bool cutrule(const zitem* it) { return ruleof(it) == 1; }
bool cutrulepair(const zitem* d, const zitem* e) {
  return ruleof(d) <= 100 && ruleof(e) <= 100 && (cutrule(d) || cutrule(e));
}
bool isarc(const zitem* it) { return asl(it)->geom.radius > 0.0f; }
float lenof(const zitem* it) { return asl(it)->geom.length; }
float dist(zcoord_tag a, zcoord_tag b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }
float dist2(zcoord_tag a, zcoord_tag b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// The centre path: its items in order with their start positions.
struct path {
  std::vector<zitem*> items;
  std::vector<float> start;
  float length = 0.0f;

  explicit path(zitem* list) {
    for (zitem* it = list; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      items.push_back(it);
      start.push_back(length);
      length += lenof(it);
    }
  }
  int count() const { return static_cast<int>(items.size()); }
  int prev(int k) const { return (k + count() - 1) % count(); }
  int next(int k) const { return (k + 1) % count(); }
  // The point at a position (taken cyclically).
  zcoord_tag at(float position, int* index = nullptr) const {
    if (length > 0.0f) {
      position = std::fmod(position, length);
      if (position < 0.0f) position += length;
    }
    int k = static_cast<int>(std::upper_bound(start.begin(), start.end(), position) - start.begin()) - 1;
    k = std::clamp(k, 0, count() - 1);
    zcoord_tag p{};
    ipointonline_impl(&asl(items[k])->geom, position - start[k], &p);
    if (index != nullptr) *index = k;
    return p;
  }
  // Nearest point: its item, foot and position.
  int nearest(zcoord_tag p, zcoord_tag* foot, float* position) const {
    int best = -1;
    float bestd = 1e30f;
    for (int k = 0; k < count(); ++k) {
      zcoord_tag f{};
      float along = 0.0f;
      float d = 0.0f;
      if (!projpointitem(p, items[k], &f, &along, &d)) continue;
      d = std::fabs(d);
      if (d < bestd) {
        bestd = d;
        best = k;
        *foot = f;
        *position = start[k] + along;
      }
    }
    return best;
  }
  float cyclicgap(float a, float b) const {
    float d = std::fabs(a - b);
    return length > 0.0f ? std::min(d, length - d) : d;
  }
};

// Whether the straight segment from j to f meets an outline item anywhere
// but at j.
bool blocked(zcoord_tag j, zcoord_tag f, const itemgrid& outline) {
  if (dist(j, f) <= kTol) return false;
  zgeomline seg{};
  makegeomline(&j, &f, &seg);
  zsize_tag box{std::min(j.x, f.x) - kTol, std::max(j.x, f.x) + kTol, std::min(j.y, f.y) - kTol,
                std::max(j.y, f.y) + kTol};
  bool hit = false;
  outline.near(box, [&](int k) {
    if (hit) return;
    const zgeomline& g = asl(outline.items[k])->geom;
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&seg, &g, kTol, &n, &p1, &p2);
    clearmsg();
    if ((n >= 1 && dist(p1, j) > 2 * kTol) || (n >= 2 && dist(p2, j) > 2 * kTol)) hit = true;
  });
  return hit;
}

// The centre path item nearest j that j reaches without crossing the
// outline; -1 when none.
int nearestreachable(const path& p, const itemgrid& pg, const itemgrid& outline, zcoord_tag j, zcoord_tag* foot,
                     float* along) {
  struct hit {
    float d;
    int k;
    zcoord_tag f;
    float a;
  };
  auto project = [&](int k, hit* h) {
    zcoord_tag f{};
    float a = 0.0f;
    float d = 0.0f;
    if (!projpointitem(j, p.items[k], &f, &a, &d)) return false;
    *h = {std::fabs(d), k, f, a};
    return true;
  };
  // The nearest item: boxes within a growing reach, until the nearest found
  // lies within the reach (every item beyond it is farther).
  hit best{1e30f, -1, {}, 0.0f};
  for (float reach = pg.cell;; reach *= 2.0f) {
    const zsize_tag box{j.x - reach, j.x + reach, j.y - reach, j.y + reach};
    pg.near(box, [&](int k) {
      hit h{};
      if (project(k, &h) && (h.d < best.d || (h.d == best.d && k < best.k))) best = h;
    });
    if (best.k >= 0 && best.d <= reach) break;
    if (reach > 4.0f * (pg.all.xmax - pg.all.xmin + pg.all.ymax - pg.all.ymin) + 1.0f) break;
  }
  if (best.k < 0) return -1;
  if (!blocked(j, best.f, outline)) {
    *foot = best.f;
    *along = best.a;
    return best.k;
  }
  // The rest in order of distance when the nearest cannot be reached.
  std::vector<hit> hits;
  for (int k = 0; k < p.count(); ++k) {
    hit h{};
    if (project(k, &h)) hits.push_back(h);
  }
  std::stable_sort(hits.begin(), hits.end(), [](const hit& x, const hit& y) { return x.d < y.d; });
  for (const hit& h : hits) {
    if (blocked(j, h.f, outline)) continue;
    *foot = h.f;
    *along = h.a;
    return h.k;
  }
  return -1;
}

struct search {
  const path& p;
  const std::vector<zitem*>& outline;
  std::vector<cand> list;
  float r;
  const itemgrid* pgrid;
  const itemgrid* ogrid;

  // True when a candidate at the centre with at least the distance exists;
  // otherwise the ones there with a smaller distance go.
  // Candidates by centre, in cells of 0.01, while they are collected.
  std::unordered_map<int64_t, std::vector<int>> bycentre;
  static int64_t cellkey(int64_t x, int64_t y) { return x * 4000037 + y; }
  template <typename F>
  void samecentre(zcoord_tag centre, F&& f) {
    const int64_t cx = static_cast<int64_t>(std::floor(centre.x / 0.01f));
    const int64_t cy = static_cast<int64_t>(std::floor(centre.y / 0.01f));
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto found = bycentre.find(cellkey(cx + dx, cy + dy));
        if (found == bycentre.end()) continue;
        for (int k : found->second)
          if (!list[k].dead && dist2(list[k].centre, centre) <= kTol * kTol) f(list[k]);
      }
  }
  bool dropsamecandidate(zcoord_tag centre, float d) {
    bool held = false;
    samecentre(centre, [&](cand& c) { held = held || c.distance >= d; });
    if (held) return true;
    samecentre(centre, [&](cand& c) { c.dead = true; });
    return false;
  }
  void addpincandidate(zcoord_tag point, zcoord_tag centre, float position, float d, int kind) {
    list.push_back({point, centre, position, d, kind});
    const int64_t cx = static_cast<int64_t>(std::floor(centre.x / 0.01f));
    const int64_t cy = static_cast<int64_t>(std::floor(centre.y / 0.01f));
    bycentre[cellkey(cx, cy)].push_back(static_cast<int>(list.size()) - 1);
  }
  // The candidates given up while collecting go.
  void compact() {
    list.erase(std::remove_if(list.begin(), list.end(), [](const cand& c) { return c.dead; }), list.end());
    bycentre.clear();
  }

  void corner(const zitem* e) {
    const zcoord_tag j = itemstartpoint(e);
    zcoord_tag f{};
    float along = 0.0f;
    const int k = nearestreachable(p, *pgrid, *ogrid, j, &f, &along);
    if (k < 0) return;
    const zitem* K = p.items[k];
    const float klen = lenof(K);
    const bool atstart = along <= kTol;
    const bool atend = along >= klen - kTol;
    int n = -1;
    if (atend) n = p.next(k);
    else if (atstart) n = p.prev(k);
    const zitem* N = n >= 0 ? p.items[n] : nullptr;
    float d = dist(j, f);
    float position = p.start[k] + along;
    bool pushed = d > 1.04f * r && (cutrule(K) || (N != nullptr && cutrule(N)));
    if (!pushed && N != nullptr && cutrule(K) != cutrule(N)) {
      pushed = true;
      if (atend) {
        if (cutrule(K)) position = p.start[k] + std::max(klen - r, 0.0f);
        else position = p.start[n] + std::min(r, lenof(N));
      } else {
        if (cutrule(K)) position = p.start[k] + std::min(r, klen);
        else position = p.start[n] + std::max(lenof(N) - r, 0.0f);
      }
      f = p.at(position);
    }
    if (cutrule(K) && !pushed && isarc(K) && along > kTol && along < klen - kTol) {
      pushed = true;
      d *= 1.082f;
    }
    if (dropsamecandidate(f, d)) return;
    if (N != nullptr) {
      if (!cutrulepair(K, N)) pushed = false;
      auto roomy = [&](const zitem* it) { return !isarc(it) || asl(it)->geom.radius > r + kTol; };
      if (pushed && !roomy(K) && !roomy(N)) pushed = false;
    }
    int kind = 3;
    if (pushed) kind = d > 1.08f * r ? 1 : 0;
    else if (cutrule(K) && (N != nullptr ? ruleof(N) : 0) <= 1) kind = 2;
    addpincandidate(j, f, position, d, kind);
  }

  void arcmiddle(const zitem* e) {
    if (!isarc(e)) return;
    zcoord_tag m{};
    ipointonline_impl(&asl(e)->geom, lenof(e) * 0.5f, &m);
    zcoord_tag f{};
    float along = 0.0f;
    const int k = nearestreachable(p, *pgrid, *ogrid, m, &f, &along);
    if (k < 0) return;
    const zitem* K = p.items[k];
    const bool atend = along <= kTol || along >= lenof(K) - kTol;
    if (!atend && !(isarc(K) && std::fabs(asl(K)->geom.sweep) > 0.5f)) return;
    float d = dist(f, m);
    if (d < 1.082f * r && asl(K)->geom.radius < 1.8f * r) d = 1.082f * r;
    if (dropsamecandidate(f, d)) return;
    addpincandidate(m, f, p.start[k] + along, d, d > 1.08f * r ? 1 : 0);
  }

  void modifier(zdoc_tag* doc, int index, std::vector<bool>* done) {
    const int n = static_cast<int>(outline.size());
    if ((*done)[index]) return;
    // The run of rule-180 items holding the item.
    int first = index;
    for (int step = 0; step < n && ruleof(outline[(first + n - 1) % n]) == kRuleBoardMod; ++step)
      first = (first + n - 1) % n;
    std::vector<int> run;
    float runlength = 0.0f;
    for (int i = first, step = 0; step < n && ruleof(outline[i]) == kRuleBoardMod; ++step, i = (i + 1) % n) {
      run.push_back(i);
      runlength += lenof(outline[i]);
    }
    for (int i : run) (*done)[i] = true;
    float half = runlength * 0.5f;
    zcoord_tag pt = itemstartpoint(outline[run.front()]);
    for (int i : run) {
      if (half <= lenof(outline[i])) {
        ipointonline_impl(&asl(outline[i])->geom, half, &pt);
        break;
      }
      half -= lenof(outline[i]);
    }
    zcoord_tag f{};
    float position = 0.0f;
    const int k = p.nearest(pt, &f, &position);
    if (k < 0) return;
    const float d = 1.082f * r;
    bool held = false;
    samecentre(f, [&](cand& c) { held = held || c.distance >= d; });
    if (held) return;
    if (ruleof(p.items[k]) == kRuleBoardMod) {
      const float off = modifieroffset(doc, 2);
      const float len = dist(pt, f);
      if (len > 1e-6f) f = {f.x + (f.x - pt.x) / len * off, f.y + (f.y - pt.y) / len * off};
    }
    addpincandidate(pt, f, position, d, 1);
  }

  // The largest distance between two centres lies between two corners of
  // their convex hull.
  float largestcentredistance() const {
    std::vector<zcoord_tag> pts;
    for (const cand& c : list) pts.push_back(c.centre);
    std::sort(pts.begin(), pts.end(), [](zcoord_tag a, zcoord_tag b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](zcoord_tag o, zcoord_tag a, zcoord_tag b) {
      return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<zcoord_tag> hull;
    if (pts.size() < 3) {
      hull = pts;
    } else {
      std::vector<zcoord_tag> h(2 * pts.size());
      size_t k = 0;
      for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
      }
      for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
        h[k++] = pts[i - 1];
      }
      h.resize(k > 1 ? k - 1 : k);
      hull = h;
    }
    return std::sqrt(hulldiameter2(hull));
  }
  // The largest squared distance between corners of a convex hull (in
  // turning order, no three in line): the farthest corner from each edge
  // moves on round the hull as the edge does, so one turn finds every pair
  // that can be the largest. The corners beside each one found are measured
  // too, where rounding could stop the turn a corner early.
  static float hulldiameter2(const std::vector<zcoord_tag>& hull) {
    const size_t h = hull.size();
    float m = 0.0f;
    if (h < 4) {
      for (size_t i = 0; i < h; ++i)
        for (size_t j = i + 1; j < h; ++j) m = std::max(m, dist2(hull[i], hull[j]));
      return m;
    }
    auto area = [&](size_t a, size_t b, size_t c) {
      const zcoord_tag o = hull[a], p = hull[b], q = hull[c];
      return std::fabs((p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x));
    };
    size_t j = 1;
    for (size_t i = 0; i < h; ++i) {
      const size_t ni = (i + 1) % h;
      for (size_t turn = 0; turn < h && area(i, ni, (j + 1) % h) > area(i, ni, j); ++turn) j = (j + 1) % h;
      for (size_t k = j + h - 2; k <= j + h + 2; ++k) {
        m = std::max(m, dist2(hull[i], hull[k % h]));
        m = std::max(m, dist2(hull[ni], hull[k % h]));
      }
    }
    return m;
  }

  void sortbyposition() {
    std::stable_sort(list.begin(), list.end(), [](const cand& a, const cand& b) { return a.position < b.position; });
  }
};

// Thinning of close pairs: again and again the pair of candidates nearest
// along the path (either way round), nearer than the limit, loses one of
// its two, until no such pair is left. Whether two candidates may make a
// pair never changes, only which candidates are left; so each candidate
// keeps its nearest partner, looked for again (among the candidates within
// the limit along the path) only once that partner has gone, and a queue
// hands out the nearest pair of all. Pairs equally near go in the order of
// a walk along the candidates: by the first one, forward partners before
// those round the end of the path.
void thinclosepairs(search* sr, float limit, float w) {
  std::vector<cand>& list = sr->list;
  const path& p = sr->p;
  const size_t n = list.size();
  if (n < 2) return;
  std::vector<size_t> prev(n), next(n);
  for (size_t i = 0; i < n; ++i) {
    prev[i] = (i + n - 1) % n;
    next[i] = (i + 1) % n;
  }
  std::vector<char> alive(n, 1);
  struct key {
    float along;
    size_t first, order;
    bool operator<(const key& o) const {
      if (along != o.along) return along < o.along;
      if (first != o.first) return first < o.first;
      return order < o.order;
    }
  };
  auto keyof = [&](size_t i, size_t j) {
    const size_t a = std::min(i, j), b = std::max(i, j);
    const float d = list[b].position - list[a].position;
    return key{p.cyclicgap(list[a].position, list[b].position), a, d <= p.length - d ? b : 2 * n - b};
  };
  auto pairable = [&](size_t i, size_t j) {
    return list[i].kind == 2 || list[j].kind == 2 || dist2(list[i].centre, list[j].centre) < w * w;
  };
  struct entry {
    key k;
    size_t i, partner;
    bool operator>(const entry& o) const { return o.k < k; }
  };
  std::priority_queue<entry, std::vector<entry>, std::greater<entry>> queue;
  // The nearest partner of i among the candidates left, queued.
  auto partnerof = [&](size_t i) {
    bool found = false;
    entry best{};
    auto look = [&](size_t j) {
      if (!pairable(i, j)) return;
      const key k = keyof(i, j);
      if (!(k.along < limit) || (found && !(k < best.k))) return;
      best = {k, i, j};
      found = true;
    };
    const float at = list[i].position;
    for (size_t j = next[i]; j != i; j = next[j]) {
      const float ahead = list[j].position >= at ? list[j].position - at : list[j].position + p.length - at;
      if (!(ahead < limit)) break;
      look(j);
    }
    for (size_t j = prev[i]; j != i; j = prev[j]) {
      const float behind = list[j].position <= at ? at - list[j].position : at + p.length - list[j].position;
      if (!(behind < limit)) break;
      look(j);
    }
    if (found) queue.push(best);
  };
  // The largest distance from a candidate to another one left, with the
  // one it was measured to: it holds while that one is left. The centres
  // lie in a coarse grid; its cells are searched in order of the farthest
  // their box reaches, until no cell left can reach farther than found.
  zsize_tag ext{1e30f, -1e30f, 1e30f, -1e30f};
  for (const cand& c : list)
    ext = {std::min(ext.xmin, c.centre.x), std::max(ext.xmax, c.centre.x), std::min(ext.ymin, c.centre.y),
           std::max(ext.ymax, c.centre.y)};
  const int g = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n) / 16.0)), 1, 256);
  const float cw = std::max((ext.xmax - ext.xmin) / static_cast<float>(g), 1e-6f);
  const float ch = std::max((ext.ymax - ext.ymin) / static_cast<float>(g), 1e-6f);
  std::vector<std::vector<size_t>> members(static_cast<size_t>(g) * g);
  std::vector<zsize_tag> cellbox(members.size(), zsize_tag{1e30f, -1e30f, 1e30f, -1e30f});
  for (size_t i = 0; i < n; ++i) {
    const zcoord_tag c = list[i].centre;
    const int x = static_cast<int>(std::clamp((c.x - ext.xmin) / cw, 0.0f, static_cast<float>(g - 1)));
    const int y = static_cast<int>(std::clamp((c.y - ext.ymin) / ch, 0.0f, static_cast<float>(g - 1)));
    const size_t at = static_cast<size_t>(y) * g + x;
    members[at].push_back(i);
    zsize_tag& b = cellbox[at];
    b = {std::min(b.xmin, c.x), std::max(b.xmax, c.x), std::min(b.ymin, c.y), std::max(b.ymax, c.y)};
  }
  std::vector<size_t> held;
  for (size_t at = 0; at < members.size(); ++at)
    if (!members[at].empty()) held.push_back(at);
  std::vector<std::pair<float, size_t>> reach;
  std::vector<float> far(n, -1.0f);
  std::vector<size_t> farto(n, n);
  auto farthest = [&](size_t i) {
    if (farto[i] < n && alive[farto[i]]) return far[i];
    const zcoord_tag q = list[i].centre;
    reach.clear();
    for (size_t at : held) {
      const zsize_tag& b = cellbox[at];
      // The box's corner farthest from q, measured as the centres are: no
      // centre of the cell measures farther.
      const zcoord_tag corner{std::fabs(q.x - b.xmin) > std::fabs(q.x - b.xmax) ? b.xmin : b.xmax,
                              std::fabs(q.y - b.ymin) > std::fabs(q.y - b.ymax) ? b.ymin : b.ymax};
      reach.push_back({dist2(q, corner), at});
    }
    // Most searches end after a few cells: a heap hands them out farthest
    // first without ordering the rest.
    std::make_heap(reach.begin(), reach.end());
    float m = 0.0f;
    size_t to = n;
    for (auto end = reach.end(); end != reach.begin(); --end) {
      std::pop_heap(reach.begin(), end);
      const float bound = (end - 1)->first;
      const size_t at = (end - 1)->second;
      if (to != n && bound <= m) break;
      for (size_t j : members[at])
        if (j != i && alive[j]) {
          const float d = dist2(q, list[j].centre);
          if (to == n || d > m) {
            m = d;
            to = j;
          }
        }
    }
    far[i] = std::sqrt(m);
    farto[i] = to;
    return far[i];
  };
  for (size_t i = 0; i < n; ++i) partnerof(i);
  while (!queue.empty()) {
    const entry e = queue.top();
    queue.pop();
    if (!alive[e.i]) continue;
    if (!alive[e.partner]) {
      partnerof(e.i);
      continue;
    }
    const size_t bi = e.k.first, bj = bi == e.i ? e.partner : e.i;
    size_t drop;
    const bool k2i = list[bi].kind == 2;
    const bool k2j = list[bj].kind == 2;
    if (k2i != k2j) drop = k2i ? bi : bj;
    else drop = farthest(bi) < farthest(bj) ? bi : bj;
    alive[drop] = 0;
    next[prev[drop]] = next[drop];
    prev[next[drop]] = prev[drop];
    if (drop != e.i) partnerof(e.i);
  }
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i)
    if (alive[i]) list[kept++] = list[i];
  list.resize(kept);
}

// The outline point nearest a point.
zcoord_tag nearestoutlinepoint(const std::vector<zitem*>& outline, zcoord_tag q, int* index) {
  float best = 1e30f;
  zcoord_tag out = q;
  for (int i = 0; i < static_cast<int>(outline.size()); ++i) {
    zcoord_tag f{};
    float a = 0.0f;
    float d = 0.0f;
    if (!projpointitem(q, outline[i], &f, &a, &d)) continue;
    if (std::fabs(d) < best) {
      best = std::fabs(d);
      out = f;
      if (index != nullptr) *index = i;
    }
  }
  return out;
}

// Pins spread evenly along the path from the first candidate.
void evenspread(search* s, float outlinelength, float spacing, float w) {
  const path& p = s->p;
  if (s->list.empty()) return;
  const cand first = s->list.front();
  int n = std::max(3, static_cast<int>(outlinelength / spacing + 0.7f));
  for (;;) {
    s->list.assign(1, first);
    float z = 1e30f;
    for (int j = 1; j < n; ++j) {
      const float position = std::fmod(first.position + static_cast<float>(j) * p.length / static_cast<float>(n), p.length);
      const zcoord_tag c = p.at(position);
      for (const cand& o : s->list) z = std::min(z, dist(o.centre, c));
      const zcoord_tag q = nearestoutlinepoint(s->outline, c, nullptr);
      s->list.push_back({q, c, position, dist(q, c), 0});
    }
    if (!((z < w - kTol || (n > 3 && z < spacing)) && n - 1 >= 2)) break;
    --n;
  }
  if (s->list.size() == 1) {
    zsize_tag e{};
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (zitem* it : p.items) {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      appenditemtail(c, &head, &tail);
    }
    itemlistextent(head, &e);
    idelitemlist_impl(&head);
    s->list[0].kind = 4;
    s->list[0].centre = {(e.xmin + e.xmax) * 0.5f, (e.ymin + e.ymax) * 0.5f};
  }
}

void fillgaps(search* s, float spacing, float w) {
  const path& p = s->p;
  std::vector<cand> out;
  const size_t n = s->list.size();
  std::vector<cand> src = s->list;
  for (size_t i = 0; i < n; ++i) {
    cand a = src[i];
    const cand& b = src[(i + 1) % n];
    out.push_back(a);
    if (n < 2) break;
    const float straight = dist(a.centre, b.centre);
    if (straight <= 0.9f * spacing) continue;
    float along = b.position - a.position;
    if (along <= 0.0f) along += p.length;
    const int gaps = std::max(static_cast<int>((along + spacing * 0.5f - 0.5f) / spacing),
                              static_cast<int>((straight + spacing - 0.5f) / spacing));
    if (gaps <= 1) continue;
    out.back().kind = 1;
    src[(i + 1) % n].kind = 1;
    if ((i + 1) % n == 0 && !out.empty()) out.front().kind = 1;
    for (int g = 1; g < gaps; ++g) {
      const float position = std::fmod(a.position + along * static_cast<float>(g) / static_cast<float>(gaps), p.length);
      const zcoord_tag c = p.at(position);
      bool near = false;
      for (const cand& o : src) near = near || dist(o.centre, c) < w;
      for (const cand& o : out) near = near || dist(o.centre, c) < w;
      int index = -1;
      const zcoord_tag q = nearestoutlinepoint(s->outline, c, &index);
      if (near || index < 0 || !cutrule(s->outline[index])) continue;
      out.push_back({q, c, position, dist(q, c), 0});
    }
  }
  s->list = out;
}

void finalthinning(search* s, float w, float g) {
  for (;;) {
    const size_t n = s->list.size();
    if (n < 2) return;
    std::vector<float> dev(n);
    for (size_t i = 0; i < n; ++i)
      dev[i] = linedeviation(s->list[(i + n - 1) % n].centre, s->list[i].centre, s->list[(i + 1) % n].centre);
    float best = 1e30f;
    size_t chosen = n;
    float chosendistance = 0.0f;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        const cand& a = s->list[i];
        const cand& b = s->list[j];
        size_t c;
        if (a.kind == 1 && b.kind != 1) c = j;
        else if (b.kind == 1 && a.kind != 1) c = i;
        else c = dev[i] < dev[j] ? i : j;
        const float d = dist(a.centre, b.centre);
        if (!(s->list[c].kind == 0 || d < g - kTol)) continue;
        const float score = d + dev[c];
        if (score < best) {
          best = score;
          chosen = c;
          chosendistance = d;
        }
      }
    if (chosen == n || !(chosendistance < w - kTol)) return;
    s->list.erase(s->list.begin() + static_cast<long>(chosen));
  }
}

}  // namespace

float linedeviation(zcoord_tag p, zcoord_tag q, zcoord_tag r) {
  const float len = dist(p, r);
  if (len < kTol) return 0.0f;
  // Positive to the right of the direction from p to r.
  return ((r.x - p.x) * (q.y - p.y) - (r.y - p.y) * (q.x - p.x)) / -len;
}

void candidateneighbours(zpincandidate* list, const zpincandidate* candidate, zpincandidate** previous,
                         zpincandidate** next) {
  *previous = *next = nullptr;
  if (list == nullptr || candidate == nullptr) return;
  zpincandidate* last = list;
  while (last->next != nullptr) last = last->next;
  zpincandidate* before = last;
  for (zpincandidate* c = list; c != nullptr; before = c, c = c->next) {
    if (c != candidate) continue;
    *previous = before;
    *next = c->next != nullptr ? c->next : list;
    return;
  }
}

void freepincandidates(zpincandidate** list) {
  while (*list != nullptr) {
    zpincandidate* next = (*list)->next;
    delete *list;
    *list = next;
  }
}

void edgedirectionat(zcoord_tag point, bool across, const zitem* items, zcoord_tag* direction) {
  *direction = {1.0f, 0.0f};
  zcoord_tag foot{};
  float position = 0.0f;
  const zitem* s = nearestlinepos(items, point, &foot, &position);
  if (s == nullptr || s->type != ITEM_LINE) return;
  const zgeomline& g = asl(s)->geom;
  zcoord_tag f{};
  float along = 0.0f;
  float d = 0.0f;
  projpointitem(point, s, &f, &along, &d);
  itangentvec_impl(&g, &f, direction);
  if (along > kTol && along < g.length - kTol) return;
  // The neighbour across the nearer end.
  const zitem* last = items;
  while (last->next != nullptr) last = last->next;
  const bool closed = dist(itemstartpoint(items), [&] {
    zcoord_tag e{};
    itemendpt(last, &e);
    return e;
  }()) <= kTol;
  const zitem* neighbour = nullptr;
  const bool atstart = along <= kTol;
  if (atstart) {
    const zitem* before = nullptr;
    for (const zitem* it = items; it != nullptr && it != s; it = it->next) before = it;
    neighbour = before != nullptr ? before : (closed && last != s ? last : nullptr);
  } else {
    neighbour = s->next != nullptr ? s->next : (closed && items != s ? items : nullptr);
  }
  if (neighbour == nullptr || neighbour->type != ITEM_LINE) return;
  const zcoord_tag shared = atstart ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
  // How far the foot on each item's line lies beyond the shared end.
  auto overshoot = [&](const zitem* it, bool sharedatstart) {
    zcoord_tag t{};
    const zgeomline& h = asl(it)->geom;
    itangentvec_impl(&h, &shared, &t);
    const float dot = (point.x - shared.x) * t.x + (point.y - shared.y) * t.y;
    return sharedatstart ? -dot : dot;
  };
  const float own = overshoot(s, atstart);
  const float other = overshoot(neighbour, !atstart);
  if (other < own) {
    zcoord_tag nf{};
    float na = 0.0f;
    float nd = 0.0f;
    projpointitem(point, neighbour, &nf, &na, &nd);
    itangentvec_impl(&asl(neighbour)->geom, &nf, direction);
  }
  if (across) {
    const float dx = point.x - f.x;
    const float dy = point.y - f.y;
    const float len = std::hypot(dx, dy);
    if (len > 1e-6f) {
      zcoord_tag perp{-dy / len, dx / len};
      if (perp.x * direction->x + perp.y * direction->y < 0.0f) perp = {-perp.x, -perp.y};
      *direction = perp;
    }
  }
}

zpincandidate* findpinpositions(zdoc_tag* doc, const zitem* outline, float r, float s, float w,
                                bool skipmodifiers) {
  if (outline == nullptr || !(s > kTol) || !(r >= 0.0f)) return nullptr;
  // 1. The merged closed copy and the centre path inside it.
  zitem* copy = nullptr;
  zitem* copytail = nullptr;
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditemtail(c, &copy, &copytail);
  }
  if (copy == nullptr) return nullptr;
  mergeandclose(&copy, kTol, 0);
  clearmsg();
  for (zitem* it = copy; it != nullptr; it = it->next) {
    zlineitem* l = static_cast<zlineitem*>(it);
    if (l->typecode == 94 || l->typecode == 101) l->typecode = 1;
    if (isfullcircle(it)) {
      // Offsets work on arcs that end apart: the circle goes in two halves.
      zlineitem* half = static_cast<zlineitem*>(icopyitem_impl(it));
      zgeomline& a = l->geom;
      const zcoord_tag opposite{2 * a.centrex - a.startx, 2 * a.centrey - a.starty};
      a.endx = opposite.x;
      a.endy = opposite.y;
      a.sweep *= 0.5f;
      a.length *= 0.5f;
      zgeomline& b = half->geom;
      b.startx = opposite.x;
      b.starty = opposite.y;
      b.sweep *= 0.5f;
      b.length *= 0.5f;
      half->next = it->next;
      it->next = half;
      it = half;
    }
  }
  if (calcchainarea(copy) < 0.0f) reverseitemlist(&copy);
  zitem* centrepath = halfoffsetcopy(-r, 0, 0, copy);
  clearmsg();
  if (centrepath == nullptr) {
    idelitemlist_impl(&copy);
    return nullptr;
  }
  std::vector<zitem*> items;
  bool pinoutline = false;
  for (zitem* it = copy; it != nullptr; it = it->next) {
    items.push_back(it);
    pinoutline = pinoutline || ruleof(it) == kRuleElementOutline;
  }
  const float outlinelength = listlength(copy);
  path p(centrepath);
  const itemgrid pgrid(p.items);
  const itemgrid ogrid(items);
  search sr{p, items, {}, r, &pgrid, &ogrid, {}};
  if (p.count() == 0 || !(p.length > kTol)) {
    idelitemlist_impl(&copy);
    idelitemlist_impl(&centrepath);
    return nullptr;
  }

  // 2. Corner, arc and modifier candidates.
  std::vector<bool> done(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    const zitem* e = items[i];
    const zitem* d = items[(i + items.size() - 1) % items.size()];
    if (cutrulepair(d, e)) {
      sr.corner(e);
      sr.arcmiddle(e);
    } else if (!skipmodifiers && ruleof(e) == kRuleBoardMod) {
      sr.modifier(doc, static_cast<int>(i), &done);
    }
  }

  sr.compact();
  // 3. Unpushed corners elsewhere go; the smallest distance grows to fit.
  sr.list.erase(std::remove_if(sr.list.begin(), sr.list.end(), [](const cand& c) { return c.kind == 3; }),
                sr.list.end());
  sr.sortbyposition();
  const float largest = sr.largestcentredistance();
  if (largest > 2.0f * r && largest < w) w = largest;

  // 4. Thinning of close pairs.
  thinclosepairs(&sr, s * 0.5f, w);

  // 5. Even spread or gap filling.
  int k = 0;
  for (const cand& c : sr.list) k += c.kind > 0 ? 1 : 0;
  bool apart = false;
  if (sr.list.size() >= 2)
    for (size_t i = 0; i < sr.list.size(); ++i)
      if (dist(sr.list[i].centre, sr.list[(i + 1) % sr.list.size()].centre) > 1.3f * s) apart = true;
  bool spread = false;
  if (k <= 1 && (sr.list.size() < 2 || apart)) {
    sr.list.erase(std::remove_if(sr.list.begin(), sr.list.end(), [](const cand& c) { return c.kind == 0; }),
                  sr.list.end());
    if (sr.list.empty()) {
      if (pinoutline) {
        idelitemlist_impl(&copy);
        idelitemlist_impl(&centrepath);
        return nullptr;
      }
      zsize_tag e{};
      itemlistextent(centrepath, &e);
      const zcoord_tag mid{(e.xmin + e.xmax) * 0.5f, (e.ymin + e.ymax) * 0.5f};
      float far = -1.0f;
      zcoord_tag q = itemstartpoint(items.front());
      for (const zitem* it : items) {
        const zcoord_tag st = itemstartpoint(it);
        if (dist(st, mid) > far) {
          far = dist(st, mid);
          q = st;
        }
      }
      zcoord_tag f{};
      float position = 0.0f;
      p.nearest(q, &f, &position);
      sr.list.push_back({q, f, position, dist(q, f), 0});
    }
    spread = true;
  } else if (sr.list.size() < 2 || iscircular(centrepath)) {
    spread = true;
  }
  if (spread) {
    evenspread(&sr, outlinelength, s, w);
  } else {
    fillgaps(&sr, s, w);
    finalthinning(&sr, w, largest > 1.8f * s ? 2.0f * w : 1.3f * w);
  }

  idelitemlist_impl(&copy);
  idelitemlist_impl(&centrepath);
  zpincandidate* head = nullptr;
  zpincandidate** tail = &head;
  for (const cand& c : sr.list) {
    *tail = new zpincandidate{nullptr, c.point, c.centre, c.position, c.distance, c.kind};
    tail = &(*tail)->next;
  }
  return head;
}

