#include "core/mfg/pairwalks.h"

#include <algorithm>
#include <cmath>

zpairwalksettings gpairwalksettings;
zpairwalkcounts gpairwalkcounts;

namespace {

// Listed pairs beyond this many per leaf (and a floor) are not worth their
// memory: the walk goes on plain.
constexpr int64_t kPairsPerLeaf = 64;
constexpr int64_t kPairsFloor = int64_t{1} << 20;

int64_t countleaves(const zitemtree* n) {
  if (n == nullptr) return 0;
  if (n->kind == TREE_LEAF) return 1;
  return countleaves(n->left) + countleaves(n->right);
}

bool hasnan(const zsize_tag& e) { return std::isnan(e.xmin) || std::isnan(e.xmax) || std::isnan(e.ymin) || std::isnan(e.ymax); }

// A cut puts its points within the margin of the item, worked out in
// floats: the box of a leaf is widened by twice the margin and by a share of
// its coordinates.
float widen(float c, float margin, float sign) {
  const float w = c + sign * (2.0f * margin + 1e-3f + 1e-6f * std::fabs(c));
  return std::isnan(w) ? c : w;
}

zsize_tag widened(const zsize_tag& e, float margin) {
  return {widen(e.xmin, margin, -1.0f), widen(e.xmax, margin, 1.0f), widen(e.ymin, margin, -1.0f),
          widen(e.ymax, margin, 1.0f)};
}

bool inside(const zsize_tag& e, const zsize_tag& box) {
  return box.xmin <= e.xmin && e.xmax <= box.xmax && box.ymin <= e.ymin && e.ymax <= box.ymax;
}

void unite(const zsize_tag& e, zsize_tag* u) {
  u->xmin = std::min(u->xmin, e.xmin);
  u->xmax = std::max(u->xmax, e.xmax);
  u->ymin = std::min(u->ymin, e.ymin);
  u->ymax = std::max(u->ymax, e.ymax);
}

// A bounding volume tree over boxes, split at the median of their centres
// along the wider side. The boxes are kept in the tree's own order, so that
// a bucket reads its boxes side by side and neighbouring queries share the
// nodes they pass through.
class zboxtree {
 public:
  explicit zboxtree(const std::vector<zsize_tag>& boxes) {
    entries_.reserve(boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
      const zsize_tag& e = boxes[k];
      if (hasnan(e)) continue;
      entries_.push_back({e, centre(e.xmin, e.xmax), centre(e.ymin, e.ymax), static_cast<int32_t>(k)});
    }
    if (!entries_.empty()) {
      nodes_.reserve(2 * entries_.size() / kBucket + 2);
      make(0, static_cast<int32_t>(entries_.size()));
    }
  }

  // The boxes' numbers in the tree's order: boxes near each other come
  // close together.
  size_t size() const { return entries_.size(); }
  int32_t at(size_t k) const { return entries_[k].j; }

  // Calls found(j) for every box j near the given one.
  template <class F>
  void near(const zsize_tag& e, float margin, F&& found) const {
    if (nodes_.empty()) return;
    int32_t stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const znode& n = nodes_[static_cast<size_t>(stack[--top])];
      if (!walkboxesnear(e, n.box, margin)) continue;
      if (n.left < 0) {
        for (int32_t k = n.lo; k < n.hi; ++k) {
          const zentry& b = entries_[static_cast<size_t>(k)];
          if (walkboxesnear(e, b.box, margin)) found(b.j);
        }
        continue;
      }
      stack[top++] = n.right;
      stack[top++] = n.left;
    }
  }

 private:
  struct zentry {
    zsize_tag box;
    float cx, cy;   // twice the centre
    int32_t j;
  };
  struct znode {
    zsize_tag box;
    int32_t lo, hi;
    int32_t left, right;   // -1 for a bucket
  };
  static constexpr int32_t kBucket = 6;

  // Twice the centre along one side; an extent reaching out to both
  // infinities counts as centred at 0, so that the order stays strict.
  static float centre(float lo, float hi) {
    const float c = lo + hi;
    return std::isnan(c) ? 0.0f : c;
  }

  int32_t make(int32_t lo, int32_t hi) {
    const int32_t at = static_cast<int32_t>(nodes_.size());
    nodes_.push_back({});
    const zentry& f = entries_[static_cast<size_t>(lo)];
    zsize_tag box = f.box;
    zsize_tag mids{f.cx, f.cx, f.cy, f.cy};
    for (int32_t k = lo; k < hi; ++k) {
      const zentry& e = entries_[static_cast<size_t>(k)];
      unite(e.box, &box);
      unite({e.cx, e.cx, e.cy, e.cy}, &mids);
    }
    nodes_[static_cast<size_t>(at)] = {box, lo, hi, -1, -1};
    if (hi - lo <= kBucket) return at;
    const bool alongx = !(mids.xmax - mids.xmin < mids.ymax - mids.ymin);
    const int32_t mid = lo + (hi - lo) / 2;
    if (alongx)
      std::nth_element(entries_.begin() + lo, entries_.begin() + mid, entries_.begin() + hi,
                       [](const zentry& p, const zentry& q) { return p.cx < q.cx; });
    else
      std::nth_element(entries_.begin() + lo, entries_.begin() + mid, entries_.begin() + hi,
                       [](const zentry& p, const zentry& q) { return p.cy < q.cy; });
    const int32_t left = make(lo, mid);
    const int32_t right = make(mid, hi);
    nodes_[static_cast<size_t>(at)].left = left;
    nodes_[static_cast<size_t>(at)].right = right;
    return at;
  }

  std::vector<zentry> entries_;
  std::vector<znode> nodes_;
};

}  // namespace

void zpairindex::zside::put(const zitemtree* n, int32_t id) {
  uint64_t h = (reinterpret_cast<uintptr_t>(n) * 0x9E3779B97F4A7C15ull) >> shift;
  while (keys[h] != nullptr) h = (h + 1) & mask;
  keys[h] = n;
  ids[h] = id;
}

bool zpairindex::zside::find(const zitemtree* n, zleafrange* r) const {
  if (keys.empty()) return false;
  uint64_t h = (reinterpret_cast<uintptr_t>(n) * 0x9E3779B97F4A7C15ull) >> shift;
  while (keys[h] != nullptr) {
    if (keys[h] == n) {
      *r = ranges[static_cast<size_t>(ids[h])];
      return true;
    }
    h = (h + 1) & mask;
  }
  return false;
}

bool zpairindex::zside::number(float margin) {
  // The leaves were counted when the walk spent its budget; cuts since may
  // have added some, so the count only sizes the tables.
  const size_t count = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(leafcount, 1), int64_t{1} << 30));
  boxes.clear();
  leaves.clear();
  nodes.clear();
  ranges.clear();
  rights.clear();
  boxes.reserve(count);
  leaves.reserve(count);
  nodes.reserve(2 * count + 1);
  ranges.reserve(2 * count + 1);
  rights.reserve(2 * count + 1);
  straight = true;
  bool ok = true;
  struct zdfs {
    zside& s;
    float margin;
    bool& ok;
    int32_t node(zitemtree* n) {
      if (n == nullptr || !ok) return -1;
      if (n->kind == TREE_INCLUDE) {
        ok = false;
        return -1;
      }
      const int32_t id = static_cast<int32_t>(s.nodes.size());
      const int32_t lo = static_cast<int32_t>(s.boxes.size());
      s.nodes.push_back(n);
      s.ranges.push_back({lo, lo, id});
      s.rights.push_back(-1);
      if (n->kind == TREE_LEAF) {
        if (s.boxes.size() >= (size_t{1} << 30)) {
          ok = false;
          return -1;
        }
        s.boxes.push_back(widened(n->extent, margin));
        s.leaves.push_back(n);
      } else {
        if (n->header != nullptr && n->header->classcode == kSectionClassOwnExtent) s.straight = false;
        for (const zitemtree* c : {n->left, n->right})
          if (c != nullptr && !inside(c->extent, n->extent)) s.straight = false;
        node(n->left);
        s.rights[static_cast<size_t>(id)] = node(n->right);
      }
      s.ranges[static_cast<size_t>(id)].hi = static_cast<int32_t>(s.boxes.size());
      return id;
    }
  } dfs{*this, margin, ok};
  dfs.node(root);
  if (!ok) return false;
  uint64_t size = 16;
  int bits = 4;
  while (size < 2 * nodes.size() + 2) {
    size <<= 1;
    ++bits;
  }
  keys.assign(size, nullptr);
  ids.assign(size, 0);
  mask = size - 1;
  shift = 64 - bits;
  for (size_t k = 0; k < nodes.size(); ++k) put(nodes[k], static_cast<int32_t>(k));
  return true;
}

zpairindex::zpairindex(zitemtree* first, zitemtree* second, float margin) : margin_(margin) {
  sidea_.root = first;
  ownb_.root = second;
  sideb_ = first == second ? &sidea_ : &ownb_;
  budget_ = std::max<int64_t>(1, gpairwalksettings.first);
  if (gpairwalksettings.never || first == nullptr || second == nullptr) state_ = kOff;
}

void zpairindex::spend() {
  if (!counted_) {
    counted_ = true;
    sidea_.leafcount = countleaves(sidea_.root);
    if (sideb_ != &sidea_) sideb_->leafcount = countleaves(sideb_->root);
    const int64_t leaves = sidea_.leafcount + (sideb_ != &sidea_ ? sideb_->leafcount : 0);
    budget_ = std::max(budget_, gpairwalksettings.perleaf * leaves);
    if (visits_ < budget_) return;
  }
  build();
}

void zpairindex::build() {
  state_ = kOff;
  if (!sidea_.number(margin_)) return;
  if (sideb_ != &sidea_ && !sideb_->number(margin_)) return;
  listpairs();
  straight_ = sidea_.straight && sideb_->straight;
  if (state_ == kOn) ++gpairwalkcounts.built;
}

void zpairindex::listpairs() {
  const int64_t leaves = static_cast<int64_t>(sidea_.boxes.size() + (sideb_ != &sidea_ ? sideb_->boxes.size() : 0));
  // Cells listed anew for the walks begun before the index go after the
  // listed pairs: both must stay within the span's 32-bit positions.
  const int64_t cap = std::min(std::max(kPairsFloor, kPairsPerLeaf * leaves), int64_t{1} << 29);
  pairs_.clear();
  const zboxtree tree(sideb_->boxes);
  bool full = false;
  // The order of the pairs is free (a cell's pairs are only counted and
  // split): a tree walked with itself asks in the box tree's own order, so
  // that one query finds the nodes the last one passed through at hand.
  const bool own = sideb_ == &sidea_;
  const size_t queries = own ? tree.size() : sidea_.boxes.size();
  for (size_t q = 0; q < queries && !full; ++q) {
    const size_t i = own ? static_cast<size_t>(tree.at(q)) : q;
    const zsize_tag& e = sidea_.boxes[i];
    if (hasnan(e)) continue;
    tree.near(e, margin_, [&](int32_t j) {
      if (full) return;
      if (static_cast<int64_t>(pairs_.size()) >= cap) {
        full = true;
        return;
      }
      pairs_.push_back({static_cast<int32_t>(i), j});
    });
  }
  if (full) {
    ++gpairwalkcounts.gaveup;
    pairs_ = {};
    return;
  }
  listed_ = static_cast<int32_t>(pairs_.size());
  state_ = kOn;
}

bool zpairindex::cellof(const zitemtree* a, const zitemtree* b, zpaircell* c) {
  if (!sidea_.find(a, &c->a) || !sideb_->find(b, &c->b)) {
    state_ = kOff;
    ++gpairwalkcounts.dropped;
    return false;
  }
  c->from = static_cast<int32_t>(pairs_.size());
  for (int32_t k = 0; k < listed_; ++k) {
    const zpair p = pairs_[static_cast<size_t>(k)];
    if (p.i >= c->a.lo && p.i < c->a.hi && p.j >= c->b.lo && p.j < c->b.hi) pairs_.push_back(p);
  }
  c->to = static_cast<int32_t>(pairs_.size());
  return true;
}

bool zpairindex::split(const zside& side, const zitemtree* n, const zpaircell& c, zpaircell* left,
                       zpaircell* right, bool first) {
  const zleafrange range = first ? c.a : c.b;
  *left = c;
  *right = c;
  // The pieces of a cut all stand in the place of their leaf.
  if (range.hi - range.lo <= 1) return true;
  // The children are those of the node when the index was built: only
  // leaves change during a walk.
  const size_t id = static_cast<size_t>(range.id);
  zleafrange l{range.lo, range.lo, -1};
  if (n->left != nullptr) {
    if (id + 1 >= side.nodes.size() || side.nodes[id + 1] != n->left) {
      state_ = kOff;
      ++gpairwalkcounts.dropped;
      return false;
    }
    l = side.ranges[id + 1];
  }
  const zleafrange r{l.hi, range.hi, side.rights[id]};
  const int32_t at = partition(c.from, c.to, l.hi, first);
  left->to = right->from = at;
  if (first) {
    left->a = l;
    right->a = r;
  } else {
    left->b = l;
    right->b = r;
  }
  return true;
}

int32_t zpairindex::partition(int32_t from, int32_t to, int32_t m, bool first) {
  // Whether a pair goes left follows no pattern: the pairs are swapped
  // without a branch ([from, lo) left, [lo, k) right), in no kept order.
  zpair* p = pairs_.data();
  int32_t lo = from;
  if (first) {
    for (int32_t k = from; k < to; ++k) {
      const zpair x = p[k];
      p[k] = p[lo];
      p[lo] = x;
      lo += x.i < m ? 1 : 0;
    }
  } else {
    for (int32_t k = from; k < to; ++k) {
      const zpair x = p[k];
      p[k] = p[lo];
      p[lo] = x;
      lo += x.j < m ? 1 : 0;
    }
  }
  return lo;
}

void zpairindex::checkleaves(const zitemtree* a, const zitemtree* b, const zpaircell& c) {
  if (state_ != kOn) return;
  const bool fits = c.a.hi - c.a.lo == 1 && c.b.hi - c.b.lo == 1 &&
                    inside(a->extent, sidea_.boxes[static_cast<size_t>(c.a.lo)]) &&
                    inside(b->extent, sideb_->boxes[static_cast<size_t>(c.b.lo)]);
  if (!fits) {
    state_ = kOff;
    ++gpairwalkcounts.dropped;
  }
}
