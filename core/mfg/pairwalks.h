// Pair walks over two section trees (or a tree with itself) meet every pair
// of leaves whose extents come near, descending through pairs of nodes and
// leaving out a pair whose extents lie apart. The trees are ordered by item
// number, which often has little to do with where the items lie: then the
// extents of inner nodes overlap almost everywhere and a walk visits nearly
// every pair of nodes.
//
// The index here lists once, through a spatial search, the pairs of leaves
// that can come near at all and lets the walk leave out a pair of nodes with
// no such pair of leaves below it. The walk itself does not change: it
// visits the same pairs of leaves in the same order, and a cut made during
// the walk (a leaf turned into a subtree of pieces) keeps the place of the
// leaf it came from. A piece reaching out of the box its leaf was listed
// with ends the index for the rest of the walk, which then goes on plain.
//
// A walk builds the index only once it has made many visits for the size of
// its trees, so that walks which prune well by themselves pay nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/model/sectiontree.h"

// When a walk builds its index: after `first` visits the trees' leaves are
// counted, and the index is built once the visits reach `perleaf` times the
// leaves (and at least `first`). With `never` every walk goes plain.
struct zpairwalksettings {
  int64_t first = 4096;
  int64_t perleaf = 16;
  bool never = false;
};
extern zpairwalksettings gpairwalksettings;

// Counts of the walks since the last reset: indexes built, indexes given up
// because too many pairs of leaves came near, indexes dropped during a walk.
struct zpairwalkcounts {
  int64_t built = 0;
  int64_t gaveup = 0;
  int64_t dropped = 0;
};
extern zpairwalkcounts gpairwalkcounts;

// Whether two extents come near within the margin: the test of the walks
// between two nodes. It stays true when either extent grows, so that a
// node's extent passes whenever one below it does.
inline bool walkboxesnear(const zsize_tag& a, const zsize_tag& b, float margin) {
  return b.xmin < a.xmax + margin && a.xmin < b.xmax + margin && b.ymin < a.ymax + margin && a.ymin < b.ymax + margin;
}

// Leaves [lo, hi) of one tree in walk order (left before right), below the
// node numbered id in the index.
struct zleafrange {
  int32_t lo = 0, hi = 0, id = 0;
};

// The pairs of leaves a node pair may still reach: the node pair's leaf
// ranges and the span of listed pairs that fall in both.
struct zpaircell {
  zleafrange a, b;
  int32_t from = 0, to = 0;
};

class zpairindex {
  struct zpair {
    int32_t i, j;
  };
  static bool isleaf(const zitemtree* n) { return n->kind == TREE_LEAF; }

 public:
  zpairindex(zitemtree* first, zitemtree* second, float margin);
  zpairindex(const zpairindex&) = delete;
  zpairindex& operator=(const zpairindex&) = delete;

  // Whether the index is in use.
  bool on() const { return state_ == kOn; }
  // A visit of a node pair: the index is built on the visit that spends the
  // budget.
  void visit() {
    if (state_ == kCounting && ++visits_ >= budget_) spend();
  }
  // The cell of a node pair whose walk began before the index was built,
  // listed anew at the end of the span (release it when the walk of the
  // pair ends).
  // False (and the index ends) when either node is not in the index.
  bool cellof(const zitemtree* a, const zitemtree* b, zpaircell* c);
  void release(const zpaircell& c) { pairs_.resize(static_cast<size_t>(c.from)); }
  // The cells of the two children of the first (or second) node: the
  // listed pairs of the cell are reordered between them. False when the
  // node is not in the index.
  bool splitfirst(const zitemtree* a, const zpaircell& c, zpaircell* left, zpaircell* right) {
    return split(sidea_, a, c, left, right, true);
  }
  bool splitsecond(const zitemtree* b, const zpaircell& c, zpaircell* left, zpaircell* right) {
    return split(*sideb_, b, c, left, right, false);
  }
  // After a pair of leaves of the cell was handled: the index ends when a
  // cut let either leaf out of the box it was listed with.
  void checkleaves(const zitemtree* a, const zitemtree* b, const zpaircell& c);
  // A cell's pairs are met in no order the memory follows: once a cell
  // holds few, the entries naming its leaves (ahead), the leaves (near) and
  // their items (last) are asked for together rather than one by one.
  static constexpr int32_t kAheadPairs = 64;
  static constexpr int32_t kNearPairs = 8;
  [[gnu::always_inline]] void prefetchcell(const zpaircell& c, int32_t parentcount) const {
    const int32_t count = c.to - c.from;
    if (count <= 0) return;
    const zpair* p = pairs_.data() + c.from;
    if (count == 1 && parentcount > 1) {
      prefetchitem(sidea_.leaves[static_cast<size_t>(p->i)]);
      prefetchitem(sideb_->leaves[static_cast<size_t>(p->j)]);
    } else if (count <= kNearPairs && parentcount > kNearPairs) {
      for (int32_t k = 0; k < count; ++k) {
        prefetchnode(sidea_.leaves[static_cast<size_t>(p[k].i)]);
        prefetchnode(sideb_->leaves[static_cast<size_t>(p[k].j)]);
      }
    } else if (count <= kAheadPairs && parentcount > kAheadPairs) {
      for (int32_t k = 0; k < count; ++k) {
        __builtin_prefetch(sidea_.leaves.data() + p[k].i);
        __builtin_prefetch(sideb_->leaves.data() + p[k].j);
        __builtin_prefetch(sidea_.boxes.data() + p[k].i);
        __builtin_prefetch(sideb_->boxes.data() + p[k].j);
      }
    }
  }
  [[gnu::always_inline]] static void prefetchnode(const zitemtree* n) {
    __builtin_prefetch(reinterpret_cast<const char*>(n) + offsetof(zitemtree, extent));
    __builtin_prefetch(reinterpret_cast<const char*>(n) + offsetof(zitemtree, kind));
  }
  // A leaf's item, both lines of its record.
  [[gnu::always_inline]] static void prefetchitem(const zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr) return;
    __builtin_prefetch(n->item);
    __builtin_prefetch(reinterpret_cast<const char*>(n->item) + 64);
  }

  // A cell with one listed pair whose leaves are still whole leads to that
  // pair alone: the walk may go straight to it when every node's extent
  // holds its children's, since the pairs of nodes between pass whenever
  // the pair of leaves does. False when it may not.
  bool onlypair(const zpaircell& c, zitemtree** a, zitemtree** b, zpaircell* leaves) const {
    if (c.to - c.from != 1 || !straight_) return false;
    const zpair p = pairs_[static_cast<size_t>(c.from)];
    *a = sidea_.leaves[static_cast<size_t>(p.i)];
    *b = sideb_->leaves[static_cast<size_t>(p.j)];
    *leaves = c;
    leaves->a = {p.i, p.i + 1, -1};
    leaves->b = {p.j, p.j + 1, -1};
    return isleaf(*a) && isleaf(*b);
  }

 private:
  struct zside {
    zitemtree* root = nullptr;
    std::vector<zsize_tag> boxes;       // per leaf, widened by the slack
    std::vector<zitemtree*> leaves;     // per leaf, its node
    // Per node present when the index was built, numbered in walk order
    // (a node before its children): the node, its leaf range and the number
    // of its right child.
    std::vector<const zitemtree*> nodes;
    std::vector<zleafrange> ranges;
    std::vector<int32_t> rights;
    // The node numbers by the node's address (open addressing).
    std::vector<const zitemtree*> keys;
    std::vector<int32_t> ids;
    uint64_t mask = 0;
    int shift = 64;
    bool straight = true;               // every node's extent holds its children's
    int64_t leafcount = 0;              // leaves when the walk spent its budget
    // False when the tree holds an include.
    bool number(float margin);
    void put(const zitemtree* n, int32_t id);
    bool find(const zitemtree* n, zleafrange* r) const;
  };
  enum { kCounting, kOn, kOff };

  void spend();
  void build();
  void listpairs();
  int32_t partition(int32_t from, int32_t to, int32_t m, bool first);
  bool split(const zside& side, const zitemtree* n, const zpaircell& c, zpaircell* left, zpaircell* right,
             bool first);

  float margin_;
  int state_ = kCounting;
  int64_t visits_ = 0;
  int64_t budget_ = 0;
  bool counted_ = false;
  bool straight_ = false;
  zside sidea_;
  zside ownb_;
  zside* sideb_ = nullptr;       // sidea_ for a tree walked with itself
  std::vector<zpair> pairs_;     // [0, listed_) as listed, then cells of earlier walks
  int32_t listed_ = 0;
};
