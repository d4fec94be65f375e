#include "core/mfg/reseq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kJoin = 0.005f;
constexpr int kSectionItems = 100;
constexpr int kExactOdd = 8;

bool isgeometry(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }
int ruleof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

void ends(const zitem* i, zcoord_tag* s, zcoord_tag* e) {
  if (i->type == ITEM_LINE) {
    const zgeomline& g = asline(i)->geom;
    *s = {g.startx, g.starty};
    *e = {g.endx, g.endy};
  } else {
    *s = asbezier(i)->p[0];
    *e = asbezier(i)->p[3];
  }
}

zitem* copyone(const zitem* i) {
  zitem* c = icopyitem_impl(i);
  c->next = nullptr;
  return c;
}

struct node {
  float x, y;
  std::vector<int> halves;  // half-edges leaving this node
  int partner = -1;
  int degree = 0;
  int comp = 0;
};

// Half-edge h runs from origin[h] to origin[h ^ 1]; the items are kept on
// the even half in their own direction.
struct graph {
  std::vector<node> nodes;
  std::vector<int> origin;
  std::vector<std::vector<zitem*>> items;  // per edge (half / 2)
  std::vector<uint8_t> attached;           // per edge
  int addnode(float x, float y, int comp) {
    nodes.push_back(node{x, y, {}, -1, 0, comp});
    return static_cast<int>(nodes.size()) - 1;
  }
  void addedge(int a, int b, std::vector<zitem*> run) {
    const int h = static_cast<int>(origin.size());
    origin.push_back(a);
    origin.push_back(b);
    nodes[a].halves.push_back(h);
    nodes[b].halves.push_back(h + 1);
    ++nodes[a].degree;
    ++nodes[b].degree;
    items.push_back(std::move(run));
    attached.push_back(1);
  }
};

struct unitrec {
  std::vector<zitem*> items;
  bool hasfirst = false;
  // A unit of section markers alone has no place.
  zcoord_tag first{1e11f, 1e11f}, second{1e11f, 1e11f};
};

}  // namespace

struct zreseqstate {
  int16_t level = 0;
  int16_t count = 0;
  uint8_t unitmode = 0;
  uint8_t reversible = 1;
  std::vector<zitem*> received;  // plain mode, in order of arrival
  std::vector<unitrec> units;
  ~zreseqstate() {
    for (zitem*& i : received) ideleteitem_impl(&i);
    for (unitrec& u : units)
      for (zitem*& i : u.items) ideleteitem_impl(&i);
  }
};

namespace {

// Nodes of the item end points, joined within kJoin; chains of items that
// follow one another end to end through a node of two ends become one edge.
// Cells of kJoin square holding the nodes made in them, in the order they
// were made: an open-addressed table of cell keys, each with the first and
// last of its nodes, the nodes chained through `after`. Nearly every cell
// holds one node, so a table of small lists would be mostly allocations.
class nodecells {
 public:
  explicit nodecells(size_t expected) {
    size_t cap = 16;
    while (cap < 2 * expected + 16) cap *= 2;
    slots_.assign(cap, slot{});
  }
  static int64_t key(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); }
  // First node of the cell, -1 if none; `after` gives the next.
  int first(int64_t k) const {
    for (size_t i = hash(k);; i = (i + 1) & (slots_.size() - 1)) {
      const slot& s = slots_[i];
      if (s.head < 0) return -1;
      if (s.key == k) return s.head;
    }
  }
  int next(int n) const { return after_[n]; }
  void add(int64_t k, int n) {
    if (after_.size() <= static_cast<size_t>(n)) after_.resize(static_cast<size_t>(n) + 1, -1);
    if (2 * (used_ + 1) > slots_.size()) grow();
    for (size_t i = hash(k);; i = (i + 1) & (slots_.size() - 1)) {
      slot& s = slots_[i];
      if (s.head < 0) {
        s = slot{k, n, n};
        ++used_;
        return;
      }
      if (s.key == k) {
        after_[s.tail] = n;
        s.tail = n;
        return;
      }
    }
  }

 private:
  struct slot {
    int64_t key = 0;
    int head = -1, tail = -1;
  };
  std::vector<slot> slots_;
  std::vector<int> after_;
  size_t used_ = 0;
  size_t hash(int64_t k) const {
    uint64_t h = static_cast<uint64_t>(k) * 0x9e3779b97f4a7c15ull;
    return static_cast<size_t>(h >> 20) & (slots_.size() - 1);
  }
  void grow() {
    std::vector<slot> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, slot{});
    for (const slot& s : old) {
      if (s.head < 0) continue;
      for (size_t i = hash(s.key);; i = (i + 1) & (slots_.size() - 1))
        if (slots_[i].head < 0) {
          slots_[i] = s;
          break;
        }
    }
  }
};

void buildplaingraph(std::vector<zitem*>& received, graph* g) {
  nodecells cells(2 * received.size());
  auto findnode = [&](zcoord_tag p) {
    // A damaged or far-off end joins nothing: it would not fit the cells.
    if (!(std::fabs(p.x) < 1e9f && std::fabs(p.y) < 1e9f)) return g->addnode(p.x, p.y, 0);
    const int64_t cx = static_cast<int64_t>(std::floor(p.x / kJoin));
    const int64_t cy = static_cast<int64_t>(std::floor(p.y / kJoin));
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int n = cells.first(nodecells::key(cx + dx, cy + dy)); n >= 0; n = cells.next(n))
          if (std::hypot(g->nodes[n].x - p.x, g->nodes[n].y - p.y) <= kJoin) return n;
    const int n = g->addnode(p.x, p.y, 0);
    cells.add(nodecells::key(cx, cy), n);
    return n;
  };
  struct raw {
    int a, b;
    std::vector<zitem*> run;
    bool alive;
  };
  std::vector<raw> edges;
  edges.reserve(received.size());
  for (zitem*& i : received) {
    zcoord_tag s{}, e{};
    ends(i, &s, &e);
    const int a = findnode(s), b = findnode(e);
    edges.push_back(raw{a, b, {i}, true});
    i = nullptr;
  }
  received.clear();
  // Incident edge ends per node: +(e+1) leaving, -(e+1) arriving.
  std::vector<std::vector<int>> at(g->nodes.size());
  for (size_t e = 0; e < edges.size(); ++e) {
    at[edges[e].a].push_back(static_cast<int>(e) + 1);
    at[edges[e].b].push_back(-static_cast<int>(e) - 1);
  }
  std::vector<uint8_t> gone(g->nodes.size(), 0);
  for (size_t n = 0; n < at.size(); ++n) {
    if (at[n].size() != 2) continue;
    int in = -1, out = -1;
    for (int v : at[n]) (v < 0 ? in : out) = std::abs(v) - 1;
    if (in < 0 || out < 0 || in == out) continue;
    raw& first = edges[in];
    raw& second = edges[out];
    first.run.insert(first.run.end(), second.run.begin(), second.run.end());
    first.b = second.b;
    second.alive = false;
    for (int& v : at[first.b])
      if (v == -(out + 1)) v = -(in + 1);
    gone[n] = 1;
    at[n].clear();
  }
  // Renumber the nodes that are still ends of edges.
  std::vector<int> map(g->nodes.size(), -1);
  std::vector<node> kept;
  for (size_t n = 0; n < g->nodes.size(); ++n) {
    if (gone[n] || at[n].empty()) continue;
    map[n] = static_cast<int>(kept.size());
    kept.push_back(node{g->nodes[n].x, g->nodes[n].y, {}, -1, 0, 0});
  }
  g->nodes = std::move(kept);
  for (raw& e : edges)
    if (e.alive) g->addedge(map[e.a], map[e.b], std::move(e.run));
  // Components.
  std::vector<int> parent(g->nodes.size());
  for (size_t n = 0; n < parent.size(); ++n) parent[n] = static_cast<int>(n);
  auto find = [&](int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (size_t h = 0; h < g->origin.size(); h += 2) parent[find(g->origin[h])] = find(g->origin[h + 1]);
  for (size_t n = 0; n < g->nodes.size(); ++n) g->nodes[n].comp = find(static_cast<int>(n)) + 1;
}

float dist(const node& a, const node& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The odd ends of the pairing in a k-d tree: boxes of at most kLeaf ends,
// each knowing how many of its ends are still unpaired and the lowest of
// their positions, so that a search skips what is paired and what cannot
// better the answer it holds. Positions are the ends' places in the odd list,
// the order in which the pairing scans them.
class endtree {
 public:
  endtree(const std::vector<float>& xs, const std::vector<float>& ys) : xs_(xs), ys_(ys) {
    const int n = static_cast<int>(xs.size());
    slotof_.assign(n, -1);
    leafof_.assign(n, -1);
    std::vector<int> order;
    // An end at infinity or NaN is at no finite distance from anything: it
    // is never paired here, so it takes no part in the tree.
    for (int p = 0; p < n; ++p)
      if (std::isfinite(xs[p]) && std::isfinite(ys[p])) order.push_back(p);
    if (order.empty()) return;
    build(order, 0, static_cast<int>(order.size()), -1);
    // The ends in the order of the leaves, so that a leaf is read in one run.
    for (size_t k = 0; k < order.size(); ++k) {
      const int p = order[k];
      slotof_[p] = static_cast<int>(k);
      pos_.push_back(p);
      sx_.push_back(xs[p]);
      sy_.push_back(ys[p]);
    }
    alive_.assign(order.size(), 1);
  }

  void remove(int p) {
    const int k = slotof_[p];
    if (k < 0 || !alive_[k]) return;
    alive_[k] = 0;
    for (int b = leafof_[p]; b >= 0; b = boxes_[b].parent) {
      box& x = boxes_[b];
      --x.alive;
      if (x.minpos == p) x.minpos = x.leaf() ? leafmin(x) : std::min(boxes_[x.left].minpos, boxes_[x.right].minpos);
    }
  }

  // The nearest end to p other than p and skip, the lowest position among
  // equals; d below DBL_MAX as the pairing requires. Returns -1 if none.
  int nearest(int p, int skip, double* dout) const {
    double bestd = std::numeric_limits<double>::max();
    int bestj = -1;
    if (isalive(p)) nearestin(0, xs_[p], ys_[p], p, skip, &bestd, &bestj);
    *dout = bestj < 0 ? std::numeric_limits<double>::infinity() : bestd;
    return bestj;
  }

  // The lowest position of an end closer to p than sqrt(b2), other than p
  // and skip; -1 if none.
  int firstwithin(int p, int skip, double b2) const {
    int bestj = kNone;
    if (isalive(p)) firstin(0, xs_[p], ys_[p], p, skip, b2, &bestj);
    return bestj == kNone ? -1 : bestj;
  }

 private:
  static constexpr int kLeaf = 8;
  static constexpr int kNone = std::numeric_limits<int>::max();
  struct box {
    float x0, y0, x1, y1;
    int lo, hi;  // slots
    int left = -1, right = -1, parent = -1;
    int alive = 0, minpos = kNone;
    bool leaf() const { return left < 0; }
  };
  const std::vector<float>& xs_;
  const std::vector<float>& ys_;
  std::vector<int> slotof_, leafof_;
  // Per slot: position, coordinates, whether unpaired.
  std::vector<int> pos_;
  std::vector<float> sx_, sy_;
  std::vector<uint8_t> alive_;
  std::vector<box> boxes_;

  bool isalive(int p) const { return !boxes_.empty() && slotof_[p] >= 0 && alive_[slotof_[p]]; }

  int leafmin(const box& x) const {
    int m = kNone;
    for (int k = x.lo; k < x.hi; ++k)
      if (alive_[k]) m = std::min(m, pos_[k]);
    return m;
  }

  int build(std::vector<int>& order, int lo, int hi, int parent) {
    const int b = static_cast<int>(boxes_.size());
    boxes_.push_back(box{});
    box x{};
    x.lo = lo;
    x.hi = hi;
    x.parent = parent;
    x.x0 = x.x1 = xs_[order[lo]];
    x.y0 = x.y1 = ys_[order[lo]];
    for (int k = lo; k < hi; ++k) {
      const int p = order[k];
      x.x0 = std::min(x.x0, xs_[p]);
      x.x1 = std::max(x.x1, xs_[p]);
      x.y0 = std::min(x.y0, ys_[p]);
      x.y1 = std::max(x.y1, ys_[p]);
      x.minpos = std::min(x.minpos, p);
    }
    x.alive = hi - lo;
    if (hi - lo > kLeaf) {
      const int mid = lo + (hi - lo) / 2;
      const bool alongx = x.x1 - x.x0 >= x.y1 - x.y0;
      std::nth_element(order.begin() + lo, order.begin() + mid, order.begin() + hi, [&](int a, int c) {
        const float ka = alongx ? xs_[a] : ys_[a], kc = alongx ? xs_[c] : ys_[c];
        return ka < kc || (ka == kc && a < c);
      });
      boxes_[b] = x;
      const int l = build(order, lo, mid, b);
      const int r = build(order, mid, hi, b);
      boxes_[b].left = l;
      boxes_[b].right = r;
    } else {
      for (int k = lo; k < hi; ++k) leafof_[order[k]] = b;
      boxes_[b] = x;
    }
    return b;
  }

  // Squared distance from (px, py) to slot k as the pairing measures it.
  double d2(double px, double py, int k) const {
    const double dx = px - sx_[k], dy = py - sy_[k];
    return dx * dx + dy * dy;
  }
  // Bounds on d2 from (px, py) to any end in x, in the same rounded
  // arithmetic, so that they hold for the figures d2 gives.
  static double lower(const box& x, double px, double py) {
    const double dx = px < x.x0 ? x.x0 - px : px > x.x1 ? px - x.x1 : 0.0;
    const double dy = py < x.y0 ? x.y0 - py : py > x.y1 ? py - x.y1 : 0.0;
    return dx * dx + dy * dy;
  }
  static double upper(const box& x, double px, double py) {
    const double dx = std::max(px - x.x0, x.x1 - px), dy = std::max(py - x.y0, x.y1 - py);
    return dx * dx + dy * dy;
  }

  void nearestin(int b, double px, double py, int p, int skip, double* bestd, int* bestj) const {
    const box& x = boxes_[b];
    if (x.alive == 0) return;
    const double lb = lower(x, px, py);
    if (lb > *bestd || (lb == *bestd && x.minpos > *bestj && *bestj >= 0)) return;
    if (x.leaf()) {
      for (int k = x.lo; k < x.hi; ++k) {
        const int q = pos_[k];
        if (!alive_[k] || q == p || q == skip) continue;
        const double d = d2(px, py, k);
        if (!(d < std::numeric_limits<double>::max())) continue;
        if (d < *bestd || (d == *bestd && (*bestj < 0 || q < *bestj))) {
          *bestd = d;
          *bestj = q;
        }
      }
      return;
    }
    const double ll = lower(boxes_[x.left], px, py), lr = lower(boxes_[x.right], px, py);
    if (ll <= lr) {
      nearestin(x.left, px, py, p, skip, bestd, bestj);
      nearestin(x.right, px, py, p, skip, bestd, bestj);
    } else {
      nearestin(x.right, px, py, p, skip, bestd, bestj);
      nearestin(x.left, px, py, p, skip, bestd, bestj);
    }
  }

  void firstin(int b, double px, double py, int p, int skip, double b2, int* bestj) const {
    const box& x = boxes_[b];
    if (x.alive == 0 || x.minpos >= *bestj || !(lower(x, px, py) < b2)) return;
    if (x.minpos != p && x.minpos != skip && upper(x, px, py) < b2) {
      *bestj = x.minpos;  // the whole box is near enough
      return;
    }
    if (x.leaf()) {
      for (int k = x.lo; k < x.hi; ++k) {
        const int q = pos_[k];
        if (!alive_[k] || q == p || q == skip || q >= *bestj) continue;
        if (d2(px, py, k) < b2) *bestj = q;
      }
      return;
    }
    const box& l = boxes_[x.left];
    const box& r = boxes_[x.right];
    if (l.minpos <= r.minpos) {
      firstin(x.left, px, py, p, skip, b2, bestj);
      firstin(x.right, px, py, p, skip, b2, bestj);
    } else {
      firstin(x.right, px, py, p, skip, b2, bestj);
      firstin(x.left, px, py, p, skip, b2, bestj);
    }
  }
};

// Minimum over positions with the leftmost place of the minimum, and the
// leftmost place of a value below a bound.
class mintree {
 public:
  explicit mintree(int n) {
    size_ = 1;
    while (size_ < n) size_ *= 2;
    v_.assign(2 * size_, std::numeric_limits<double>::infinity());
  }
  void set(int p, double d) {
    int k = p + size_;
    v_[k] = d;
    for (k /= 2; k >= 1; k /= 2) v_[k] = std::min(v_[2 * k], v_[2 * k + 1]);
  }
  double get(int p) const { return v_[p + size_]; }
  double min() const { return v_[1]; }
  int argmin() const {
    int k = 1;
    while (k < size_) k = v_[2 * k] == v_[k] ? 2 * k : 2 * k + 1;
    return k - size_;
  }
  int firstbelow(double b) const {
    if (!(v_[1] < b)) return -1;
    int k = 1;
    while (k < size_) k = v_[2 * k] < b ? 2 * k : 2 * k + 1;
    return k - size_;
  }

 private:
  int size_;
  std::vector<double> v_;
};

// Greedy pairing down to kExactOdd odd nodes. Each step takes, while some
// pair of odd ends is closer than a bound that follows the last nearest
// distance, the first such pair in the order of the odd list; otherwise the
// nearest pair, the first of equals. Two ends of one component that has no
// other odd ends are never paired with each other. Each end keeps its
// nearest partner, found again only when that partner is paired or becomes
// forbidden, which no other change can better.
void greedypairs(graph* g, std::vector<int>* odd) {
  const int n0 = static_cast<int>(odd->size());
  if (n0 <= kExactOdd) return;
  std::vector<float> xs(n0), ys(n0);
  for (int p = 0; p < n0; ++p) {
    xs[p] = g->nodes[(*odd)[p]].x;
    ys[p] = g->nodes[(*odd)[p]].y;
  }
  // Components: a union-find over their numbers, whose root keeps the number
  // the merged component goes by; per component its count of unpaired ends
  // and a chain holding them (with paired ones not yet swept out).
  std::vector<int> compvalue;
  std::vector<int> nodecomp(g->nodes.size());
  {
    int lo = 0, hi = 0;
    for (const node& n : g->nodes) lo = std::min(lo, n.comp), hi = std::max(hi, n.comp);
    if (lo >= 0 && static_cast<size_t>(hi) < 4 * g->nodes.size() + 16) {
      // The usual numbers, small and not negative, stand for themselves.
      compvalue.resize(static_cast<size_t>(hi) + 1);
      for (int c = 0; c <= hi; ++c) compvalue[c] = c;
      for (size_t k = 0; k < g->nodes.size(); ++k) nodecomp[k] = g->nodes[k].comp;
    } else {
      std::unordered_map<int, int> dense;
      for (size_t k = 0; k < g->nodes.size(); ++k) {
        auto [it, fresh] = dense.emplace(g->nodes[k].comp, static_cast<int>(compvalue.size()));
        if (fresh) compvalue.push_back(g->nodes[k].comp);
        nodecomp[k] = it->second;
      }
    }
  }
  std::vector<int> parent(compvalue.size());
  for (size_t c = 0; c < parent.size(); ++c) parent[c] = static_cast<int>(c);
  auto find = [&](int c) {
    while (parent[c] != c) c = parent[c] = parent[parent[c]];
    return c;
  };
  std::vector<int> count(compvalue.size(), 0);
  std::vector<int> mhead(compvalue.size(), -1), mtail(compvalue.size(), -1), mnext(n0, -1);
  std::vector<int> poscomp(n0);
  for (int p = 0; p < n0; ++p) {
    const int c = poscomp[p] = nodecomp[(*odd)[p]];
    ++count[c];
    if (mhead[c] < 0) mhead[c] = p;
    else mnext[mtail[c]] = p;
    mtail[c] = p;
  }
  std::vector<uint8_t> paired(n0, 0);
  std::vector<int> mate(n0, -1);
  auto forbidden = [&](int p) { return count[find(poscomp[p])] < 3 ? mate[p] : -1; };
  // Sweeps the paired ends out of the chain of c; two left are each other's
  // mate.
  auto setmates = [&](int c) {
    int kept[2] = {-1, -1}, nkept = 0;
    int* link = &mhead[c];
    int last = -1;
    while (*link >= 0) {
      const int p = *link;
      if (paired[p]) {
        *link = mnext[p];
        continue;
      }
      if (nkept < 2) kept[nkept] = p;
      ++nkept;
      last = p;
      link = &mnext[p];
    }
    mtail[c] = last;
    if (nkept == 2) {
      mate[kept[0]] = kept[1];
      mate[kept[1]] = kept[0];
    }
  };
  for (size_t c = 0; c < count.size(); ++c)
    if (count[c] == 2) setmates(static_cast<int>(c));

  endtree tree(xs, ys);
  mintree nearestd(n0);
  std::vector<int> nearest(n0, -1);
  // Who had q as nearest: chains from rhead[q] through rnext over rwho. The
  // ends found again are each found on their own, in any order.
  std::vector<int> rhead(n0, -1), rwho, rnext;
  rwho.reserve(2 * static_cast<size_t>(n0));
  rnext.reserve(2 * static_cast<size_t>(n0));
  auto refresh = [&](int p) {
    double d = 0;
    const int q = tree.nearest(p, forbidden(p), &d);
    nearest[p] = q;
    nearestd.set(p, d);
    if (q >= 0) {
      rwho.push_back(p);
      rnext.push_back(rhead[q]);
      rhead[q] = static_cast<int>(rwho.size()) - 1;
    }
  };
  for (int p = 0; p < n0; ++p) refresh(p);

  float best = 0.0f;
  int left = n0;
  while (left > kExactOdd) {
    const size_t n = static_cast<size_t>(left);
    const float b = n >= 1001 ? 4 * best + 20 : n >= 101 ? 2 * best : n < 31 ? best + kJoin : 1.1f * best;
    if (!(nearestd.min() < std::numeric_limits<double>::infinity())) break;
    const double b2 = static_cast<double>(b) * b;
    int pi = nearestd.firstbelow(b2), pj = -1;
    if (pi >= 0) {
      pj = tree.firstwithin(pi, forbidden(pi), b2);
    } else {
      pi = nearestd.argmin();
      pj = nearest[pi];
      best = static_cast<float>(std::sqrt(nearestd.get(pi)));
    }
    const int u = (*odd)[pi], v = (*odd)[pj];
    g->nodes[u].partner = v;
    g->nodes[v].partner = u;
    for (int p : {pi, pj}) {
      paired[p] = 1;
      tree.remove(p);
      nearestd.set(p, std::numeric_limits<double>::infinity());
    }
    left -= 2;
    const int cu = find(poscomp[pi]), cv = find(poscomp[pj]);
    if (cu != cv) {
      parent[cv] = cu;
      count[cu] += count[cv] - 2;
      if (mhead[cv] >= 0) {
        if (mhead[cu] < 0) mhead[cu] = mhead[cv];
        else mnext[mtail[cu]] = mhead[cv];
        mtail[cu] = mtail[cv];
      }
      mhead[cv] = mtail[cv] = -1;
    } else {
      count[cu] -= 2;
    }
    if (count[cu] == 2) {
      setmates(cu);
      for (int p = mhead[cu]; p >= 0; p = mnext[p])
        if (nearest[p] == mate[p]) refresh(p);
    }
    for (int gone : {pi, pj}) {
      for (int r = rhead[gone]; r >= 0; r = rnext[r]) {
        const int p = rwho[r];
        if (!paired[p] && nearest[p] == gone) refresh(p);
      }
      rhead[gone] = -1;
    }
  }
  for (size_t k = 0; k < g->nodes.size(); ++k) g->nodes[k].comp = compvalue[find(nodecomp[k])];
  std::vector<int> rest;
  for (int p = 0; p < n0; ++p)
    if (!paired[p]) rest.push_back((*odd)[p]);
  *odd = std::move(rest);
}

struct exactsearch {
  const graph* g;
  std::vector<int> nodes;  // the odd nodes
  bool nearstart;
  zcoord_tag start;
  bool constrained;
  float bestsum;
  std::vector<int> best, cur;

  void run(std::vector<int> comps, std::vector<uint8_t> used, float sum, int firstcomp) {
    if (sum >= bestsum) return;
    const int left = static_cast<int>(std::count(used.begin(), used.end(), 0));
    if (left == 0) {
      bestsum = sum;
      best = cur;
      return;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (used[i]) continue;
      const node& entry = g->nodes[nodes[i]];
      float reach = 0.0f;
      if (!cur.empty()) reach = dist(g->nodes[nodes[cur.back()]], entry);
      else if (nearstart) reach = std::hypot(entry.x - start.x, entry.y - start.y);
      for (size_t j = 0; j < nodes.size(); ++j) {
        if (j == i || used[j]) continue;
        if (constrained && left > 2 && comps[i] != comps[j]) continue;
        std::vector<int> nc = comps;
        const int fc = cur.empty() ? comps[i] : firstcomp;
        for (size_t k = 0; k < nodes.size(); ++k)
          if (!used[k] && k != i && k != j && comps[k] == comps[i]) nc[k] = fc;
        used[i] = used[j] = 1;
        cur.push_back(static_cast<int>(i));
        cur.push_back(static_cast<int>(j));
        run(nc, used, sum + reach, fc);
        cur.pop_back();
        cur.pop_back();
        used[i] = used[j] = 0;
      }
    }
  }
};

// Orders the remaining odd nodes into entry / exit pairs; returns the node the
// walk starts at.
int exactpairs(graph* g, const std::vector<int>& odd, bool nearstart, zcoord_tag start) {
  exactsearch s{g, odd, nearstart, start, true, std::numeric_limits<float>::max(), {}, {}};
  std::vector<int> comps;
  for (int v : odd) comps.push_back(g->nodes[v].comp);
  s.run(comps, std::vector<uint8_t>(odd.size(), 0), 0.0f, 0);
  if (s.best.empty()) {
    s.constrained = false;
    s.bestsum = std::numeric_limits<float>::max();
    s.run(comps, std::vector<uint8_t>(odd.size(), 0), 0.0f, 0);
  }
  if (s.best.empty())
    for (size_t k = 0; k < odd.size(); ++k) s.best.push_back(static_cast<int>(k));
  for (size_t k = 1; k + 1 < s.best.size(); k += 2) {
    const int exit = odd[s.best[k]], entry = odd[s.best[k + 1]];
    g->nodes[exit].partner = entry;
    g->nodes[entry].partner = exit;
  }
  return odd[s.best[0]];
}

bool mayreverse(const std::vector<zitem*>& run) {
  bool rule1012 = false;
  for (const zitem* i : run) {
    if (!isgeometry(i)) continue;
    const int r = ruleof(i);
    if (r >= 41 && r <= 79) return false;
    if (r == 10 || r == 12) rule1012 = true;
  }
  if (!rule1012) return true;
  zcoord_tag s{}, e{}, s1{}, e1{};
  ends(run.front(), &s, &e1);
  ends(run.back(), &s1, &e);
  const float dx = std::fabs(e.x - s.x), dy = std::fabs(e.y - s.y);
  const float gap = dx < 1e-6f ? dy : dy < 1e-6f ? dx : std::hypot(dx, dy);
  if (gap <= kJoin) return false;
  return run.size() < 5 || gap > 7.0f;
}

// Whether `to` can be reached from `from` over attached edges and partner
// links. The walk keeps what is left connected (the pen-up links join the
// components), so once an edge is taken out everything that still has
// edges is reachable from its far end exactly when the near end is: the
// search stops there, which in a drawing of closed shapes is a few steps.
struct reachsearch {
  std::vector<uint32_t> stamp;
  std::vector<int> queue;
  uint32_t generation = 0;
  bool reaches(const graph& g, int from, int to) {
    if (from == to) return true;
    if (stamp.size() < g.nodes.size()) stamp.resize(g.nodes.size(), 0);
    ++generation;
    queue.clear();
    queue.push_back(from);
    stamp[from] = generation;
    for (size_t head = 0; head < queue.size(); ++head) {
      const int v = queue[head];
      auto visit = [&](int w) {
        if (w < 0 || stamp[w] == generation) return false;
        stamp[w] = generation;
        queue.push_back(w);
        return w == to;
      };
      for (int h : g.nodes[v].halves)
        if (g.attached[h / 2] && visit(g.origin[h ^ 1])) return true;
      if (visit(g.nodes[v].partner)) return true;
    }
    return false;
  }
};

void detach(graph* g, int e, bool on) {
  g->attached[e] = on ? 1 : 0;
  const int d = on ? 1 : -1;
  g->nodes[g->origin[2 * e]].degree += d;
  g->nodes[g->origin[2 * e + 1]].degree += d;
}

struct run {
  std::vector<zitem*> items;
  int from, to;
};

void reversetoplevel(std::vector<zitem*>* items) {
  std::vector<std::vector<zitem*>> elements;
  int depth = 0;
  for (zitem* i : *items) {
    if (depth == 0) elements.emplace_back();
    elements.back().push_back(i);
    if (i->type == ITEM_SECTION) ++depth;
    else if (i->type == ITEM_SECEND && depth > 0) --depth;
  }
  items->clear();
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) items->insert(items->end(), it->begin(), it->end());
}

std::vector<run> walk(graph* g, int startnode, bool unitmode, bool reversible) {
  std::vector<run> runs;
  reachsearch search;
  int cur = startnode;
  int preferred = 2;
  int edgesleft = static_cast<int>(g->items.size());
  while (edgesleft > 0) {
    node& n = g->nodes[cur];
    std::vector<int> order;
    for (int h : n.halves)
      if (g->attached[h / 2]) order.push_back(h);
    if (order.empty()) {
      const int p = n.partner;
      if (p < 0) {
        outtext("*** Problem in RESEQ process.\n");
        break;
      }
      n.partner = -1;
      g->nodes[p].partner = -1;
      cur = p;
      continue;
    }
    std::stable_partition(order.begin(), order.end(), [&](int h) {
      const std::vector<zitem*>& its = g->items[h / 2];
      return !its.empty() && ruleof(its.front()) == preferred;
    });
    int taken = -1;
    for (int h : order) {
      const int e = h / 2;
      detach(g, e, false);
      const int far = g->origin[h ^ 1];
      if (order.size() == 1 || g->nodes[cur].degree == 0 || search.reaches(*g, far, cur)) {
        taken = h;
        break;
      }
      detach(g, e, true);
    }
    if (taken < 0) {
      // Every edge is a bridge the test refuses: take the first anyway so
      // the walk always ends.
      taken = order.front();
      detach(g, taken / 2, false);
    }
    --edgesleft;
    run r{std::move(g->items[taken / 2]), cur, g->origin[taken ^ 1]};
    if (taken & 1) {
      if (unitmode) {
        reversetoplevel(&r.items);
      } else if (reversible && mayreverse(r.items)) {
        std::reverse(r.items.begin(), r.items.end());
        for (zitem* i : r.items) reverseitem(i);
      }
    }
    for (const zitem* i : r.items)
      if (isgeometry(i)) {
        preferred = ruleof(i);
        break;
      }
    cur = r.to;
    runs.push_back(std::move(r));
  }
  // Whatever the walk could not reach is freed with the graph.
  for (auto& its : g->items)
    for (zitem*& i : its) ideleteitem_impl(&i);
  return runs;
}

zitem* marker(const char* name) {
  if (name == nullptr) {
    zitem* e = nullptr;
    allocitem(&e, ITEM_SECEND);
    return e;
  }
  zitem* s = newsectionitem();
  zsectionitem* sec = assection(s);
  std::memset(sec->name, ' ', sizeof sec->name);
  std::memcpy(sec->name, name, std::min(std::strlen(name), sizeof sec->name));
  return s;
}

struct appender {
  zitem** tail;
  void add(zitem* i) {
    i->next = nullptr;
    *tail = i;
    tail = &i->next;
  }
};

void reseqrun(zreseqchannel* ch, float u) {
  zreseqstate* st = ch->state;
  bool nearstart = false;
  zcoord_tag start{};
  if (haskey(KEY_NEAR) && keyslot(KEY_NEAR).valuecount >= 2) {
    const int v = keyslot(KEY_NEAR).firstvalue;
    start = {cmdvalue(v) * u, cmdvalue(v + 1) * u};
    nearstart = true;
  }
  graph g;
  if (st->unitmode) {
    int comp = 0;
    for (unitrec& un : st->units) {
      if (un.items.empty()) continue;
      ++comp;
      const int a = g.addnode(un.first.x, un.first.y, comp);
      const int b = g.addnode(un.second.x, un.second.y, comp);
      g.addedge(a, b, std::move(un.items));
    }
    st->units.clear();
  } else {
    buildplaingraph(st->received, &g);
  }
  if (g.items.empty()) return;
  // Open every component of closed loops at one of its nodes.
  std::unordered_map<int, bool> hasodd;
  for (const node& n : g.nodes) hasodd[n.comp] = hasodd[n.comp] || (n.degree & 1) != 0;
  const size_t before = g.nodes.size();
  for (size_t v = 0; v < before; ++v) {
    if (hasodd[g.nodes[v].comp] || g.nodes[v].degree == 0) continue;
    hasodd[g.nodes[v].comp] = true;
    const int h = g.nodes[v].halves.back();
    g.nodes[v].halves.pop_back();
    --g.nodes[v].degree;
    const int fresh = g.addnode(g.nodes[v].x, g.nodes[v].y, g.nodes[v].comp);
    g.nodes[fresh].halves.push_back(h);
    g.nodes[fresh].degree = 1;
    g.origin[h] = fresh;
  }
  std::vector<int> odd;
  for (size_t v = 0; v < g.nodes.size(); ++v)
    if (g.nodes[v].degree & 1) odd.push_back(static_cast<int>(v));
  if (odd.size() == 2 && nearstart) {
    auto d = [&](int v) { return std::hypot(g.nodes[v].x - start.x, g.nodes[v].y - start.y); };
    if (d(odd[1]) < d(odd[0])) std::swap(odd[0], odd[1]);
  }
  int first = odd.empty() ? 0 : odd.front();
  if (odd.size() > 2) {
    greedypairs(&g, &odd);
    first = exactpairs(&g, odd, nearstart, start);
  }
  std::vector<run> runs = walk(&g, first, st->unitmode != 0, st->reversible != 0);
  zitem** tail = &ch->output;
  while (*tail != nullptr) tail = &(*tail)->next;
  appender out{tail};
  out.add(marker(""));
  if (st->unitmode) {
    for (run& r : runs)
      for (zitem* i : r.items) out.add(i);
  } else {
    int section = 0, insection = 0, lastend = -1;
    for (run& r : runs) {
      const int n = static_cast<int>(r.items.size());
      if (section == 0 || r.from != lastend || (insection > 0 && insection + n > kSectionItems)) {
        if (section > 0) out.add(marker(nullptr));
        ++section;
        const std::string name = "LINES" + std::to_string(section);
        out.add(marker(name.c_str()));
        insection = 0;
      }
      for (zitem* i : r.items) out.add(i);
      insection += n;
      lastend = r.to;
    }
    if (section > 0) out.add(marker(nullptr));
  }
  out.add(marker(nullptr));
}

void newunit(zreseqstate* st) { st->units.emplace_back(); }

}  // namespace

zreseqchannel* reseqopen() {
  auto* ch = new zreseqchannel;
  ch->state = new zreseqstate;
  ch->state->unitmode = haskey(KEY_TOP) ? 1 : 0;
  ch->state->reversible = 1;
  return ch;
}

void reseqput(zreseqchannel* ch, const zitem* item, float u) {
  if (ch == nullptr || ch->state == nullptr || item == nullptr) return;
  zreseqstate* st = ch->state;
  if (item->type == ITEM_SECTION) {
    if (st->unitmode) {
      if (st->level == 1) newunit(st);
      if (st->level >= 1 && !st->units.empty()) {
        st->units.back().items.push_back(copyone(item));
        ++st->count;
      }
    }
    ++st->level;
    return;
  }
  if (item->type == ITEM_SECEND) {
    --st->level;
    if (st->level > 0) {
      if (st->unitmode && !st->units.empty()) {
        st->units.back().items.push_back(copyone(item));
        ++st->count;
      }
      return;
    }
    st->level = 0;
    // The 16-bit count wraps on a very large drawing; what is held decides.
    if (st->received.empty() && st->units.empty()) {
      setmsg("WILNON");
      return;
    }
    reseqrun(ch, u);
    st->count = 0;
    return;
  }
  if (!isgeometry(item)) return;
  if (!st->unitmode) {
    zitem* c = copyone(item);
    static_cast<zitemhdr*>(c)->itemnum = static_cast<uint16_t>(st->count + 1);
    st->received.push_back(c);
    ++st->count;
    return;
  }
  if (st->level <= 1 || st->units.empty()) newunit(st);
  unitrec& un = st->units.back();
  un.items.push_back(copyone(item));
  ++st->count;
  zcoord_tag s{}, e{};
  ends(item, &s, &e);
  if (!un.hasfirst) {
    un.first = s;
    un.hasfirst = true;
  }
  un.second = e;
}

void reseqclose(zreseqchannel** ch) {
  if (ch == nullptr || *ch == nullptr) return;
  delete (*ch)->state;
  delete *ch;
  *ch = nullptr;
}

void reseqlines(int mode, float u, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zreseqchannel* ch = reseqopen();
  ch->state->unitmode = (mode == 2 || mode == 4) ? 1 : 0;
  ch->state->reversible = (mode <= 2) ? 1 : 0;
  zitem* open = marker("");
  reseqput(ch, open, u);
  ideleteitem_impl(&open);
  for (const zitem* i = *list; i != nullptr; i = i->next) reseqput(ch, i, u);
  zitem* close = marker(nullptr);
  reseqput(ch, close, u);
  ideleteitem_impl(&close);
  zitem* out = ch->output;
  ch->output = nullptr;
  reseqclose(&ch);
  if (out == nullptr) return;
  // Drop the outer markers, and for the plain modes every marker.
  std::vector<zitem*> all;
  for (zitem* i = out; i != nullptr; i = i->next) all.push_back(i);
  zitem* head = nullptr;
  appender keep{&head};
  for (size_t k = 0; k < all.size(); ++k) {
    zitem* i = all[k];
    const bool outer = k == 0 || k + 1 == all.size();
    const bool isMarker = i->type == ITEM_SECEND || i->type == ITEM_SECTION;
    if (outer || (isMarker && mode != 1 && mode != 2)) {
      i->next = nullptr;
      ideleteitem_impl(&i);
      continue;
    }
    keep.add(i);
  }
  idelitemlist_impl(list);
  *list = head;
}

void reseqbyrule(float u, zitem** list) {
  if (list == nullptr) return;
  constexpr int kBuckets = 273;
  std::vector<zitem*> heads(kBuckets, nullptr);
  std::vector<zitem**> tails(kBuckets);
  for (int b = 0; b < kBuckets; ++b) tails[b] = &heads[b];
  zitem* i = *list;
  *list = nullptr;
  while (i != nullptr) {
    zitem* next = i->next;
    i->next = nullptr;
    if (!isgeometry(i)) {
      ideleteitem_impl(&i);
    } else {
      int r = ruleof(i);
      if (r < 0 || r >= kBuckets) r = 0;
      *tails[r] = i;
      tails[r] = &i->next;
    }
    i = next;
  }
  zitem** tail = list;
  for (int b = 0; b < kBuckets; ++b) {
    if (heads[b] == nullptr) continue;
    reseqlines(0, u, &heads[b]);
    *tail = heads[b];
    while (*tail != nullptr) tail = &(*tail)->next;
  }
}
