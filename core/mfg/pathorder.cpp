// The path orderer. Join cycles take, each time, the first path in list
// order that has a partner closer than the current tolerance (or, when none
// has, the closest pair of all, after which the tolerance grows with that
// distance) and join the two; once no more than 8 paths remain the rest is
// ordered exhaustively.
//
// Read as a scan of the whole list per join the cycles are quadratic. Here
// the path ends live in a grid of cells as large as the tolerance, the
// paths that have a partner within the tolerance are kept in a set ordered
// by their place in the list, and only the neighbours of a changed path are
// looked at again; the closest pair of all is found by growing the search
// radius. The joins are the same as those of the plain scan (ties are
// broken by list order, partners in list order, then by the order of the
// four directions).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/mfg/toolpaths.h"
#include "core/model/item.h"

namespace {

zpathorderstats laststats{0, 0.005f};

float dist(zcoord_tag a, zcoord_tag b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

void itemstart(const zitem* i, zcoord_tag* p) {
  zcoord_tag e;
  itemlabelpoints(i, p, &e);
}

void itemend(const zitem* i, zcoord_tag* p) {
  zcoord_tag s;
  itemlabelpoints(i, &s, p);
}

void setends(zpathnode* n) {
  if (n->items == nullptr) {
    n->startpt = n->endpt = {0, 0};
    return;
  }
  itemstart(n->items, &n->startpt);
  const zitem* last = n->items;
  while (last->next != nullptr) last = last->next;
  itemend(last, &n->endpt);
}

// A tolerance step after a join found by the closest-pair pass.
float growntolerance(float d, int remaining) {
  if (remaining <= 30) return d * 1.05f + 0.005f;
  if (remaining <= 50) return d * 1.2f + 0.005f;
  return d * 1.4f + 0.005f;
}

struct candidate {
  float d = 0;
  int q = -1;
  bool prev = false;  // P travelled backwards
  bool qrev = false;  // Q travelled backwards
};

// Cells of a square grid, keyed by their two indices. The cells live in an
// open-addressed table; each holds a doubly linked list of entries, so that
// entries come and go without allocating. An entry's value is its number
// shifted right by `shift` (two entries per path for the end grid).
class cellgrid {
 public:
  explicit cellgrid(int shift) : shift_(shift) {}
  void reset(float cell, size_t entries) {
    cell_ = cell > 0.005f && std::isfinite(cell) ? cell : 0.005f;
    std::fill(heads_.begin(), heads_.end(), kUnused);
    used_ = 0;
    next_.assign(entries, -1);
    prev_.assign(entries, -1);
    ekey_.assign(entries, 0);
    in_.assign(entries, 0);
  }
  float cell() const { return cell_; }
  int64_t index(float v) const {
    double c = std::floor(static_cast<double>(v) / cell_);
    if (!(c > -1e9)) c = -1e9;  // NaN too
    if (c > 1e9) c = 1e9;
    return static_cast<int64_t>(c);
  }
  uint64_t key(zcoord_tag p) const { return key(index(p.x), index(p.y)); }
  static uint64_t key(int64_t ix, int64_t iy) {
    return (static_cast<uint64_t>(ix) << 32) ^ static_cast<uint64_t>(static_cast<uint32_t>(iy));
  }
  void add(uint64_t k, int e) {
    if (in_[e]) remove(e);
    int32_t& h = slotfor(k);
    const int32_t old = h < 0 ? -1 : h;
    next_[e] = old;
    prev_[e] = -1;
    if (old >= 0) prev_[old] = e;
    h = e;
    ekey_[e] = k;
    in_[e] = 1;
  }
  void remove(int e) {
    if (!in_[e]) return;
    in_[e] = 0;
    const int32_t n = next_[e], p = prev_[e];
    if (n >= 0) prev_[n] = p;
    if (p >= 0) {
      next_[p] = n;
    } else {
      const size_t s = find(ekey_[e]);
      if (s != kNone) heads_[s] = n;
    }
  }
  // Every value in the cells within r of p (and of q when given); false
  // (nothing gathered) when that would take more cells than a scan of
  // everything.
  bool gather(zcoord_tag p, float r, std::vector<int>* out, int64_t maxcells = 64, const zcoord_tag* q = nullptr) const {
    int64_t x0 = index(p.x - r), x1 = index(p.x + r);
    int64_t y0 = index(p.y - r), y1 = index(p.y + r);
    if (q != nullptr) {
      const int64_t u0 = index(q->x - r), u1 = index(q->x + r);
      const int64_t v0 = index(q->y - r), v1 = index(q->y + r);
      const int64_t apart = (x1 - x0 + 1) * (y1 - y0 + 1) + (u1 - u0 + 1) * (v1 - v0 + 1);
      const int64_t a0 = std::min(x0, u0), a1 = std::max(x1, u1), b0 = std::min(y0, v0), b1 = std::max(y1, v1);
      if ((a1 - a0 + 1) * (b1 - b0 + 1) > apart) return gather(p, r, out, maxcells) && gather(*q, r, out, maxcells);
      x0 = a0, x1 = a1, y0 = b0, y1 = b1;
    }
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > maxcells) return false;
    if (used_ == 0) return true;
    for (int64_t ix = x0; ix <= x1; ++ix)
      for (int64_t iy = y0; iy <= y1; ++iy) {
        const size_t s = find(key(ix, iy));
        if (s == kNone) continue;
        for (int32_t e = heads_[s]; e >= 0; e = next_[e]) out->push_back(e >> shift_);
      }
    return true;
  }

 private:
  static constexpr int32_t kUnused = -2;
  static constexpr size_t kNone = ~size_t{0};

  size_t slotof(uint64_t k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> (64 - bits_)); }
  size_t find(uint64_t k) const {
    if (heads_.empty()) return kNone;
    const size_t mask = heads_.size() - 1;
    for (size_t s = slotof(k);; s = (s + 1) & mask) {
      if (heads_[s] == kUnused) return kNone;
      if (keys_[s] == k) return s;
    }
  }
  int32_t& slotfor(uint64_t k) {
    if ((used_ + 1) * 2 > heads_.size()) grow();
    const size_t mask = heads_.size() - 1;
    for (size_t s = slotof(k);; s = (s + 1) & mask) {
      if (heads_[s] == kUnused) {
        keys_[s] = k;
        heads_[s] = -1;
        ++used_;
        return heads_[s];
      }
      if (keys_[s] == k) return heads_[s];
    }
  }
  // Twice the cells; cells left empty are not carried over.
  void grow() {
    std::vector<uint64_t> oldkeys;
    std::vector<int32_t> oldheads;
    oldkeys.swap(keys_);
    oldheads.swap(heads_);
    size_t live = 0;
    for (int32_t h : oldheads) live += h >= 0 ? 1 : 0;
    bits_ = 4;
    while ((size_t{1} << bits_) < 4 * (live + 1)) ++bits_;
    keys_.assign(size_t{1} << bits_, 0);
    heads_.assign(size_t{1} << bits_, kUnused);
    used_ = 0;
    const size_t mask = heads_.size() - 1;
    for (size_t o = 0; o < oldheads.size(); ++o) {
      if (oldheads[o] < 0) continue;
      size_t s = slotof(oldkeys[o]);
      while (heads_[s] != kUnused) s = (s + 1) & mask;
      keys_[s] = oldkeys[o];
      heads_[s] = oldheads[o];
      ++used_;
    }
  }

  float cell_ = 1;
  int shift_ = 0;
  int bits_ = 0;
  size_t used_ = 0;
  std::vector<uint64_t> keys_;
  std::vector<int32_t> heads_;
  std::vector<int32_t> next_, prev_;
  std::vector<uint64_t> ekey_;
  std::vector<uint8_t> in_;
};

// An ordered set of path numbers: a bit per path and a bit per word.
class pathset {
 public:
  void resize(size_t n) {
    lo_.assign((n + 63) / 64, 0);
    hi_.assign((lo_.size() + 63) / 64, 0);
  }
  void clear() {
    std::fill(lo_.begin(), lo_.end(), 0);
    std::fill(hi_.begin(), hi_.end(), 0);
    count_ = 0;
  }
  bool empty() const { return count_ == 0; }
  void insert(int i) {
    uint64_t& w = lo_[size_t(i) >> 6];
    const uint64_t b = uint64_t{1} << (i & 63);
    if (w & b) return;
    w |= b;
    hi_[size_t(i) >> 12] |= uint64_t{1} << ((i >> 6) & 63);
    ++count_;
  }
  void erase(int i) {
    uint64_t& w = lo_[size_t(i) >> 6];
    const uint64_t b = uint64_t{1} << (i & 63);
    if (!(w & b)) return;
    w &= ~b;
    if (w == 0) hi_[size_t(i) >> 12] &= ~(uint64_t{1} << ((i >> 6) & 63));
    --count_;
  }
  int first() const {
    for (size_t h = 0; h < hi_.size(); ++h)
      if (hi_[h] != 0) {
        const size_t wi = h * 64 + size_t(__builtin_ctzll(hi_[h]));
        return static_cast<int>(wi * 64 + size_t(__builtin_ctzll(lo_[wi])));
      }
    return -1;
  }

 private:
  std::vector<uint64_t> lo_, hi_;
  size_t count_ = 0;
};

class orderer {
 public:
  explicit orderer(std::vector<zpathnode*> nodes) : nodes_(std::move(nodes)) {
    const int n = static_cast<int>(nodes_.size());
    alive_.assign(n, 1);
    alivecount_ = n;
    uf_.resize(n);
    head_.resize(n);
    tail_.resize(n);
    for (int i = 0; i < n; ++i) {
      uf_[i] = head_[i] = tail_[i] = i;
      nodes_[i]->seqno = i + 1;  // the node's place, for the joined walks
    }
    ready_.resize(n);
    gapkey_.assign(n, kNoKey);
    for (int i = 0; i < n; ++i) alivelist_.push_back(i);
    nearest_.assign(n, 1e30f);
    ends_.resize(n);
  }

  void run() {
    if (alivecount_ < 2) return;
    t_ = 0.005f;
    rebuild();
    for (;;) {
      const bool joined = cycle();
      ++laststats.cycles;
      laststats.tolerance = t_;
      if (!joined || alivecount_ <= 8) break;
    }
  }

  // The surviving heads in list order.
  std::vector<zpathnode*> heads() const {
    std::vector<zpathnode*> out;
    for (size_t i = 0; i < nodes_.size(); ++i)
      if (alive_[i]) out.push_back(nodes_[i]);
    return out;
  }

 private:
  static constexpr uint64_t kNoKey = ~uint64_t{0};

  zpathnode* node(int i) const { return nodes_[i]; }

  int find(int i) {
    while (uf_[i] != i) {
      uf_[i] = uf_[uf_[i]];
      i = uf_[i];
    }
    return i;
  }
  int headof(int i) { return head_[find(i)]; }
  void unite(int keephead, int other) {
    const int a = find(keephead), b = find(other);
    if (a == b) return;
    uf_[b] = a;
    head_[a] = keephead;
  }

  // ---- The end grid and the gap grid

  void registerends(int i) {
    const zpathnode* n = node(i);
    ends_[i] = {n->startpt, n->curend, n->reversible, static_cast<uint8_t>(alive_[i])};
    const uint64_t a = grid_.key(n->startpt);
    const uint64_t b = grid_.key(n->curend);
    grid_.add(a, 2 * i);
    if (b != a) grid_.add(b, 2 * i + 1);
    else grid_.remove(2 * i + 1);
  }
  void unregisterends(int i) {
    grid_.remove(2 * i);
    grid_.remove(2 * i + 1);
  }
  void registergap(int i) {
    if (gapkey_[i] != kNoKey) gaps_.remove(i);
    gapkey_[i] = kNoKey;
    if (node(i)->joined == nullptr) return;
    gapkey_[i] = gaps_.key(node(i)->endpt);
    gaps_.add(gapkey_[i], i);
  }
  void registerpathgaps(int h) {
    for (zpathnode* n = node(h); n != nullptr; n = n->joined) registergap(n->seqno - 1);
  }

  // The grids keep cells of one to four times the tolerance, so that a
  // search looks at no more than three by three cells; the set of paths that have a partner within the
  // tolerance is made anew.
  void rebuild(bool fromglobal = false) {
    std::vector<int> keep;
    for (int i : alivelist_)
      if (alive_[i]) keep.push_back(i);
    alivelist_.swap(keep);
    if (!gridmade_ || t_ > grid_.cell() || t_ < grid_.cell() * 0.25f) {
      grid_.reset(t_ * 2, 2 * nodes_.size());
      for (int i : alivelist_) registerends(i);
    }
    if (!gridmade_ || t_ > gaps_.cell()) {
      gaps_.reset(t_ * 2, nodes_.size());
      for (size_t i = 0; i < nodes_.size(); ++i) {
        gapkey_[i] = kNoKey;
        registergap(static_cast<int>(i));
      }
    }
    gridmade_ = true;
    ready_.clear();
    if (fromglobal && t_ <= globalr_) {
      // The closest-pair pass measured every path's nearest partner within
      // its radius: only the neighbours of the pair it joined are measured
      // again.
      for (int i : alivelist_)
        if (nearest_[i] < t_) ready_.insert(i);
      recheck(lasttouched_);
      return;
    }
    for (int i : alivelist_)
      if (best(i, t_, nullptr)) ready_.insert(i);
  }

  // The partners of p that may lie within r, in list order.
  void partners(int p, float r, std::vector<int>* out) {
    out->clear();
    const ends& P = ends_[p];
    const bool ok = grid_.gather(P.curend, r, out, 64, P.reversible ? &P.startpt : nullptr);
    if (!ok) {
      out->clear();
      for (int i : alivelist_)
        if (alive_[i]) out->push_back(i);
    }
    std::sort(out->begin(), out->end());
    out->erase(std::unique(out->begin(), out->end()), out->end());
  }

  // The best partner of p strictly below d: the first of the smallest in
  // list order and direction order.
  bool best(int p, float d, candidate* out) {
    partners(p, d, &scratch_);
    const ends& P = ends_[p];
    bool found = false;
    for (int q : scratch_) {
      const ends& Q = ends_[q];
      if (q == p || !Q.alive) continue;
      auto consider = [&](float v, bool prev, bool qrev) {
        if (v < d) {
          d = v;
          found = true;
          if (out != nullptr) *out = {v, q, prev, qrev};
        }
      };
      consider(dist(P.curend, Q.startpt), false, false);
      if (P.reversible) consider(dist(Q.startpt, P.startpt), true, false);
      if (Q.reversible) consider(dist(P.curend, Q.curend), false, true);
      if (P.reversible && Q.reversible) consider(dist(P.startpt, Q.curend), true, true);
      if (out == nullptr && found) return true;
    }
    return found;
  }

  // The neighbours of a changed path are looked at again.
  void noteneighbours(const zpathnode* n, std::vector<int>* touched) {
    if (!touched->empty() && touched->front() == -1) return;
    const float r = global_ ? globalr_ : t_;
    std::vector<int>& near = scratch2_;
    near.clear();
    if (!grid_.gather(n->startpt, r, &near, 64, &n->curend)) {
      touched->clear();
      touched->push_back(-1);  // everything
      return;
    }
    // Only paths with an end within reach of one of the node's ends.
    auto within = [r](zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= r && std::fabs(a.y - b.y) <= r; };
    for (int i : near) {
      const ends& m = ends_[i];
      if (within(m.startpt, n->startpt) || within(m.startpt, n->curend) || within(m.curend, n->startpt) ||
          within(m.curend, n->curend))
        touched->push_back(i);
    }
  }
  void recheck(std::vector<int>& touched) {
    if (!touched.empty() && touched.front() == -1) {
      ready_.clear();
      for (int i : alivelist_)
        if (alive_[i] && best(i, t_, nullptr)) ready_.insert(i);
      return;
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int i : touched) {
      if (!alive_[i]) {
        ready_.erase(i);
        continue;
      }
      if (best(i, t_, nullptr)) ready_.insert(i);
      else ready_.erase(i);
    }
  }

  // ---- One pass and one cycle

  // The first path in list order with a partner below the tolerance, or
  // with the global flag the closest pair of all.
  bool findpair(bool global, int* p, candidate* c) {
    if (!global) {
      if (ready_.empty()) return false;
      *p = ready_.first();
      return best(*p, t_, c);
    }
    // Growing radius: nothing lies below the tolerance of the failed pass.
    std::vector<int> keep;
    for (int i : alivelist_)
      if (alive_[i]) keep.push_back(i);
    alivelist_.swap(keep);
    float r = std::max(grid_.cell(), 0.005f) * 2;
    for (;;) {
      const bool last = r >= 1e10f;
      if (last) r = 1e10f;
      if (r > grid_.cell()) {
        grid_.reset(r * 2, 2 * nodes_.size());
        for (int i : alivelist_) registerends(i);
      }
      bool found = false;
      candidate bestc;
      int bestp = -1;
      for (int i : alivelist_) {
        candidate ci;
        nearest_[i] = 1e30f;
        if (best(i, r, &ci)) {
          nearest_[i] = ci.d;
          if (!found || ci.d < bestc.d) {
            found = true;
            bestc = ci;
            bestp = i;
          }
        }
      }
      if (found) {
        *p = bestp;
        *c = bestc;
        globalr_ = r;
        return true;
      }
      if (last) return false;
      r *= 2;
    }
  }

  // Where w may go between two consecutive nodes of another joined path
  // for less than d: the node after which it goes, or -1.
  int insertionplace(int w, float d) {
    const zpathnode* W = node(w);
    std::vector<int> near;
    if (!gaps_.gather(W->startpt, d, &near, 4096)) {
      near.clear();
      for (size_t i = 0; i < nodes_.size(); ++i)
        if (gapkey_[i] != kNoKey) near.push_back(static_cast<int>(i));
    }
    int place = -1;
    int placehead = -1;
    float cost = d;
    for (int a : near) {
      const zpathnode* A = node(a);
      if (A->joined == nullptr) continue;
      const int h = headof(a);
      if (h == w || !alive_[h]) continue;
      const float c = dist(A->endpt, W->startpt) + dist(W->curend, A->joined->startpt);
      if (c < cost || (c == cost && place >= 0 && before(h, a, placehead, place))) {
        cost = c;
        place = a;
        placehead = h;
      }
    }
    return place;
  }
  // Whether the gap after a (in path h) comes before the gap after b (in
  // path hb) in the plain scan's order.
  bool before(int h, int a, int hb, int b) const {
    if (h != hb) return h < hb;
    for (const zpathnode* n = node(h); n != nullptr; n = n->joined) {
      if (n == node(a)) return true;
      if (n == node(b)) return false;
    }
    return false;
  }

  void takeout(int q) {
    unregisterends(q);
    alive_[q] = 0;
    ends_[q].alive = 0;
    ready_.erase(q);
    --alivecount_;
  }

  bool pass(bool global, float* dout) {
    int p = -1;
    candidate c;
    if (!findpair(global, &p, &c)) return false;
    if (global) {
      // The grids keep cells of the last tolerance until it is set anew.
    }
    const int q = c.q;
    zpathnode* P = node(p);
    zpathnode* Q = node(q);
    const float d = c.d;
    *dout = d;
    std::vector<int> touched;
    if (d > 3) {
      const float spanp = dist(P->startpt, P->curend);
      const float spanq = dist(Q->startpt, Q->curend);
      const int w = spanp < spanq ? p : q;
      const int a = insertionplace(w, d);
      if (a >= 0) {
        zpathnode* W = node(w);
        zpathnode* A = node(a);
        const int h = headof(a);
        zpathnode* H = node(h);
        noteneighbours(W, &touched);
        takeout(w);
        zpathnode* wtail = node(tail_[w]);
        wtail->joined = A->joined;
        A->joined = W;
        unite(h, w);
        H->reversible = H->reversible && W->reversible;
        ends_[h].reversible = H->reversible;
        registergap(a);
        registergap(tail_[w]);
        noteneighbours(H, &touched);
        if (!global) recheck(touched);
        lasttouched_.swap(touched);
        return true;
      }
    }
    noteneighbours(P, &touched);
    noteneighbours(Q, &touched);
    takeout(q);
    unregisterends(p);
    if (c.prev) reversejoinedpath(P);
    if (c.qrev) reversejoinedpath(Q);
    const bool pclosed = dist(P->startpt, P->curend) < dist(P->curend, Q->startpt) &&
                         dist(P->startpt, P->curend) < dist(Q->startpt, P->startpt);
    const bool qclosed = dist(Q->startpt, Q->curend) < dist(P->curend, Q->startpt) &&
                         dist(Q->startpt, Q->curend) < dist(P->curend, Q->curend);
    const bool rev = (P->reversible || pclosed) && (Q->reversible || qclosed);
    node(tail_[p])->joined = Q;
    const int ptail = tail_[p];
    tail_[p] = tail_[q];
    unite(p, q);
    P->curend = Q->curend;
    P->reversible = rev ? 1 : 0;
    registerends(p);
    if (c.prev) registerpathgaps(p);
    if (c.qrev) registerpathgaps(q);
    registergap(ptail);
    noteneighbours(P, &touched);
    touched.push_back(p);
    if (!global) recheck(touched);
    lasttouched_.swap(touched);
    return true;
  }

  bool cycle() {
    for (int k = 0; k < 2; ++k) {
      float d = 0;
      const bool joined = pass(global_, &d);
      if (!global_ && !joined) {
        global_ = true;
        t_ = 1e10f;
      } else if (global_ && joined) {
        global_ = false;
        t_ = growntolerance(d, alivecount_);
        rebuild(true);
      }
      if (joined) return true;
      if (k == 1) return false;
    }
    return false;
  }

  // The ends of every path side by side, for the searches.
  struct ends {
    zcoord_tag startpt, curend;
    uint8_t reversible, alive;
  };
  std::vector<zpathnode*> nodes_;
  std::vector<ends> ends_;
  std::vector<char> alive_;
  int alivecount_ = 0;
  std::vector<int> uf_, head_, tail_;
  std::vector<uint64_t> gapkey_;
  cellgrid grid_{1}, gaps_{0};
  std::vector<int> alivelist_;  // in list order; dead ones dropped at rebuilds
  bool gridmade_ = false;
  std::vector<float> nearest_;     // by the last closest-pair pass
  float globalr_ = 0;              // its search radius
  std::vector<int> lasttouched_;   // paths near the last join
  pathset ready_;
  std::vector<int> scratch_, scratch2_;
  float t_ = 0.005f;
  bool global_ = false;
};

struct fewsearch {
  const zcoord_tag* finish = nullptr;
  std::vector<zpathnode*> nodes;
  std::vector<int> order, bestorder;
  std::vector<char> back, bestback, used;
  float bestcost = 1e11f;

  static zcoord_tag entry(const zpathnode* n, bool backwards) { return backwards ? n->curend : n->startpt; }
  static zcoord_tag exitpt(const zpathnode* n, bool backwards) { return backwards ? n->startpt : n->curend; }

  void search(float cost) {
    const int placed = static_cast<int>(order.size());
    const zcoord_tag last = exitpt(nodes[order.back()], back[placed - 1] != 0);
    if (placed == static_cast<int>(nodes.size())) {
      bestorder = order;
      bestback = back;
      bestcost = cost + (finish != nullptr ? dist(last, *finish) : 0.0f);
      return;
    }
    for (size_t k = 0; k < nodes.size(); ++k) {
      if (used[k]) continue;
      for (int dir = 0; dir < 2; ++dir) {
        if (dir == 1 && !nodes[k]->reversible) continue;
        const zcoord_tag in = entry(nodes[k], dir == 1);
        const float c = cost + dist(last, in);
        const float bound = c + (finish != nullptr ? dist(*finish, in) : 0.0f);
        if (!(bound < bestcost)) continue;
        used[k] = 1;
        order.push_back(static_cast<int>(k));
        back.push_back(static_cast<char>(dir));
        search(c);
        order.pop_back();
        back.pop_back();
        used[k] = 0;
      }
    }
  }
};

}  // namespace

void reversejoinedpath(zpathnode* node) {
  if (node == nullptr) return;
  const zcoord_tag start = node->startpt;
  if (node->itemsreversible) reverseitemlist(&node->items);
  if (node->joined == nullptr) {
    setends(node);
    node->curend = start;
    return;
  }
  std::vector<zpathnode*> j;
  for (zpathnode* n = node->joined; n != nullptr; n = n->joined) j.push_back(n);
  for (zpathnode* n : j) {
    if (n->itemsreversible) reverseitemlist(&n->items);
    setends(n);
  }
  zpathnode* last = j.back();
  // The head keeps its place: it takes the items of the old last node, which
  // takes the head's and stays last.
  std::swap(node->items, last->items);
  std::swap(node->itemsreversible, last->itemsreversible);
  std::swap(node->nowidth, last->nowidth);
  zpathnode* prev = node;
  for (int k = static_cast<int>(j.size()) - 2; k >= 0; --k) {
    prev->joined = j[k];
    prev = j[k];
  }
  prev->joined = last;
  last->joined = nullptr;
  setends(last);
  setends(node);
  node->curend = start;
}

void orderfewpaths(const zcoord_tag* finish, zpathnode** list) {
  fewsearch s;
  s.finish = finish;
  for (zpathnode* n = *list; n != nullptr; n = n->next) s.nodes.push_back(n);
  if (s.nodes.size() < 2 || s.nodes.size() > 8) return;
  s.used.assign(s.nodes.size(), 0);
  for (size_t f = 0; f < s.nodes.size(); ++f)
    for (int dir = 0; dir < 2; ++dir) {
      if (dir == 1 && !s.nodes[f]->reversible) continue;
      s.used[f] = 1;
      s.order = {static_cast<int>(f)};
      s.back = {static_cast<char>(dir)};
      s.search(0);
      s.used[f] = 0;
    }
  if (s.bestorder.empty()) return;  // distances beyond reach: keep the order
  zpathnode** link = list;
  for (size_t k = 0; k < s.bestorder.size(); ++k) {
    zpathnode* n = s.nodes[s.bestorder[k]];
    if (s.bestback[k]) reversejoinedpath(n);
    *link = n;
    link = &n->next;
  }
  *link = nullptr;
}

zpathorderstats lastpathorderstats() { return laststats; }

void orderpathlist(int mode, const zcoord_tag* finish, zpathnode** list) {
  laststats = {0, 0.005f};
  dropemptypaths(list);
  std::vector<zpathnode*> nodes;
  int seq = 0;
  for (zpathnode* n = *list; n != nullptr; n = n->next) {
    setends(n);
    n->curend = n->endpt;
    if (mode == 1 && n->items->next == nullptr) n->reversible = 1;
    n->itemsreversible = n->reversible;
    n->seqno = ++seq;
    n->joined = nullptr;
    nodes.push_back(n);
  }
  if (nodes.size() < 2) return;
  orderer o(nodes);
  o.run();
  std::vector<zpathnode*> heads = o.heads();
  zpathnode** link = list;
  for (zpathnode* h : heads) {
    *link = h;
    link = &h->next;
  }
  *link = nullptr;
  if (heads.size() <= 8) orderfewpaths(finish, list);
  // Joined paths become consecutive nodes.
  for (zpathnode* n = *list; n != nullptr;) {
    zpathnode* after = n->next;
    zpathnode* at = n;
    for (zpathnode* j = n->joined; j != nullptr;) {
      zpathnode* nj = j->joined;
      at->next = j;
      at = j;
      j->joined = nullptr;
      j = nj;
    }
    n->joined = nullptr;
    at->next = after;
    n = after;
  }
}
