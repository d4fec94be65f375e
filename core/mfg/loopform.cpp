// Loop formation. The items of a tree are joined into chains between end
// point nodes, doubled chains are dropped, small gaps closed, and the graph
// of chains is walked along its outer boundaries to trace closed cycles;
// the cycles are classified and returned by mode.
//
// Points are looked up in a hash of cells twice the join tolerance wide,
// starts are taken from an order by x-maximum, and the containment passes
// use an extent grid: the results are those of the plain scans and all
// pairwise tests.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/itemshapes.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/crossings.h"
#include "core/mfg/holebridges.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loopindex.h"
#include "core/mfg/looppools.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr int kCrossingLimit = 10000;

bool joinpt(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

zitem* tailof(zitem* list) {
  zitem* t = nullptr;
  lastitem(list, &t);
  return t;
}

bool specialcode(int code) { return code == 10 || code == 12 || (code >= 41 && code <= 80); }

// Points hashed into cells (see zpointcells), filed and looked up in turns.
struct zpointhash : zpointcells {
  // Open hashing over flat arrays: a bucket holds the newest entry of its
  // chain; entries of one cell are handed out in the order they were added.
  // An entry keeps its point, so that a lookup reads no other record to
  // tell whether the entry lies within the tolerance.
  struct zentry {
    int64_t key;
    zcoord_tag p;
    int id;
    int next;
  };
  std::vector<int> buckets;
  std::vector<zentry> entries;
  mutable std::vector<zentry> scratch;
  size_t slot(int64_t k) const {
    return static_cast<size_t>((static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ULL) >> 24) & (buckets.size() - 1);
  }
  void rehash(size_t n) {
    buckets.assign(n, -1);
    for (size_t i = 0; i < entries.size(); ++i) {
      const size_t h = slot(entries[i].key);
      entries[i].next = buckets[h];
      buckets[h] = static_cast<int>(i);
    }
  }
  void clear() {
    buckets.clear();
    entries.clear();
  }
  // Room for n points without growing on the way (growing rewrites every
  // bucket, at random places once the table outgrows the cache).
  void reserve(size_t n) {
    entries.reserve(entries.size() + n);
    size_t want = buckets.empty() ? 64 : buckets.size();
    while (want < 2 * (entries.size() + n)) want *= 4;
    if (want != buckets.size()) rehash(want);
  }
  void add(zcoord_tag p, int id) {
    const int64_t k = key(cellof(p.x), cellof(p.y));
    entries.push_back({k, p, id, -1});
    if (2 * entries.size() > buckets.size()) {
      rehash(buckets.empty() ? 64 : buckets.size() * 4);
      return;
    }
    const size_t h = slot(k);
    entries.back().next = buckets[h];
    buckets[h] = static_cast<int>(entries.size() - 1);
  }
  // Asks for the buckets a lookup of p will read.
  void prefetch(zcoord_tag p) const {
    if (buckets.empty()) return;
    int64_t x0, x1, y0, y1;
    cellspan(p, &x0, &x1, &y0, &y1);
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) __builtin_prefetch(&buckets[slot(key(x, y))]);
  }
  // f(id, point) for the entries of the cells near p, cell by cell.
  template <class F>
  void near(zcoord_tag p, F f) const {
    if (buckets.empty()) return;
    int64_t x0, x1, y0, y1;
    cellspan(p, &x0, &x1, &y0, &y1);
    // The buckets of all cells are asked for at once: their reads overlap
    // instead of waiting one after the other.
    int64_t keys[9];
    size_t slots[9];
    int cells = 0;
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) {
        keys[cells] = key(x, y);
        slots[cells] = slot(keys[cells]);
        __builtin_prefetch(&buckets[slots[cells]]);
        ++cells;
      }
    for (int c = 0; c < cells; ++c) {
      const int64_t k = keys[c];
      scratch.clear();
      for (int i = buckets[slots[c]]; i >= 0; i = entries[static_cast<size_t>(i)].next)
        if (entries[static_cast<size_t>(i)].key == k) scratch.push_back(entries[static_cast<size_t>(i)]);
      for (size_t j = scratch.size(); j-- > 0;) f(scratch[j].id, scratch[j].p);
    }
  }
};

// A chain of copies between two nodes; piece 2c runs it forwards, 2c + 1
// backwards.
struct zchain {
  zitem* items = nullptr;
  int start = -1, end = -1;
  float length = 0;
  zsize_tag ext{};
  // The first item reaching furthest right, the item before it and that
  // reach: found while the chain is fresh in the cache, for the walks that
  // start at it.
  const zitem* rightmost = nullptr;
  const zitem* beforeright = nullptr;
  float xmax = -1e30f;
  bool removed = false;
};

// The pieces leaving a node. Most nodes join two or three: they are held
// in the node, so the walks that read them chase no pointer, and making a
// node allocates nothing; more move to the heap together.
class zpieces {
 public:
  zpieces() = default;
  zpieces(zpieces&&) noexcept = default;
  zpieces& operator=(zpieces&&) noexcept = default;
  zpieces(const zpieces&) = delete;
  zpieces& operator=(const zpieces&) = delete;
  int* begin() { return heap_ ? heap_->data() : in_; }
  int* end() { return begin() + size(); }
  const int* begin() const { return heap_ ? heap_->data() : in_; }
  const int* end() const { return begin() + size(); }
  size_t size() const { return heap_ ? heap_->size() : n_; }
  bool empty() const { return size() == 0; }
  int operator[](size_t i) const { return begin()[i]; }
  void push_back(int piece) {
    if (heap_) {
      heap_->push_back(piece);
    } else if (n_ < std::size(in_)) {
      in_[n_++] = piece;
    } else {
      heap_ = std::make_unique<std::vector<int>>(in_, in_ + n_);
      heap_->push_back(piece);
    }
  }
  void erase(int* at) {
    if (heap_) {
      heap_->erase(heap_->begin() + (at - heap_->data()));
      return;
    }
    std::copy(at + 1, in_ + n_, at);
    --n_;
  }

 private:
  int in_[3] = {};
  uint32_t n_ = 0;
  std::unique_ptr<std::vector<int>> heap_;
};

struct znode {
  zcoord_tag p;
  zpieces pieces;
  int comp = 0;
};

float dirangle(float x, float y) {
  if (std::sqrt(double(x) * x + double(y) * y) < 1e-6) return HALFPI_F;
  float a = static_cast<float>(std::atan2(double(y), double(x)));
  if (a < 0.0f) a += TWOPI_F;
  return a;
}

// Direction of travel of an item at the parameter (0.001 near its start,
// 0.999 near its end), walked backwards when asked.
float itemdir(const zitem* it, float t, bool backwards) {
  zcurveseg seg;
  itemgeom(it, &seg);
  zcurvepoint cp;
  curvepointtan(&seg, backwards ? 1.0f - t : t, &cp);
  float x = cp.tx, y = cp.ty;
  if (backwards) {
    x = -x;
    y = -y;
  }
  return dirangle(x, y);
}

float turnof(float in, float out) { return normangle(double(out) - double(in)); }

class zformer {
 public:
  zformer(int mode, float gap) : mode_(mode), gap_(gap) {}
  ~zformer() {
    for (zchain& c : chains_) idelitemlist_impl(&c.items);
  }

  int mode_;
  float gap_;
  int16_t nesting_ = 1000;
  std::vector<zchain> chains_;
  std::vector<znode> nodes_;
  zpointhash nodehash_;
  int nextcomp_ = 0;
  zitem* gapitems_ = nullptr;

  // --- chain building

  // An item's ends and whether its rule type keeps its direction, so that
  // the chain walk reads the item itself only to link it.
  struct zsource {
    zitem* item;
    zcoord_tag s, e;
    bool special;
  };

  // The lines and Beziers of the tree in order, each read once: its ends
  // and codes are taken as it is found. Marked rule type codes lose the
  // mark.
  void gather(zitemtree* node, std::vector<zsource>* src) {
    walk(node, src);
    flush(src);
  }

  // The items lie scattered on a large design: the walk asks for a batch of
  // records before it reads them, so their reads overlap.
  std::vector<zitemtree*> batch_;

  void walk(zitemtree* node, std::vector<zsource>* src) {
    while (node != nullptr) {
      if (node->kind == TREE_LEAF) {
        if (node->item != nullptr) {
          __builtin_prefetch(node->item, 1);
          batch_.push_back(node);
          if (batch_.size() >= 16) flush(src);
        }
        return;
      }
      if (node->kind == TREE_INCLUDE) return;
      if (node->header != nullptr && node->header->classcode > 1000 && node->header->classcode < 2000)
        nesting_ = node->header->classcode;
      // The right subtree is asked for before the left one is walked.
      __builtin_prefetch(node->right);
      walk(node->left, src);
      node = node->right;
    }
  }

  // A taken item leaves its leaf: the tree is released right after the
  // chains are built, and the chains own the items themselves rather than
  // copies, so no item is copied and then freed at a second visit.
  void flush(std::vector<zsource>* src) {
    for (zitemtree* leaf : batch_) {
      zitem* it = leaf->item;
      if ((it->type == ITEM_LINE || it->type == ITEM_BEZIER) && takesource(it, src)) leaf->item = nullptr;
    }
    batch_.clear();
  }

  bool takesource(zitem* it, std::vector<zsource>* src) {
    {
      zitemhdr* h = ashdr(it);
      if (h->typecode >= kLoopMark && h->typecode != kDoubledBridgeCode) h->typecode = static_cast<int16_t>(h->typecode - kLoopMark);
      const int16_t pointage = it->type == ITEM_LINE ? asline(it)->pointage : asbezier(it)->pointage;
      if (h->typecode == kHoleBridgeCode && pointage != kHoleBridgePointage) {
        h->itemnum = 0;
        return false;
      }
      zsource s{it, {}, {}, specialcode(h->typecode)};
      itemstartpt(it, &s.s);
      itemendpt(it, &s.e);
      // An item with a coordinate that is not a number joins nothing.
      if (!std::isfinite(s.s.x) || !std::isfinite(s.s.y) || !std::isfinite(s.e.x) || !std::isfinite(s.e.y)) return false;
      src->push_back(s);
      return true;
    }
  }

  static zitem* takeitem(zitem* it) {
    it->next = nullptr;
    return it;
  }

  // Chains over the gathered items in order; the chains take the items.
  void buildchains(const std::vector<zsource>& src) {
    zendindex ends;
    {
      std::vector<zcoord_tag> points;
      std::vector<int> ids;
      points.reserve(2 * src.size());
      ids.reserve(2 * src.size());
      for (size_t id = 0; id < src.size(); ++id) {
        const zsource& s = src[id];
        points.push_back(s.s);
        ids.push_back(static_cast<int>(id));
        if (!(s.s.x == s.e.x && s.s.y == s.e.y)) {
          points.push_back(s.e);
          ids.push_back(static_cast<int>(id));
        }
      }
      ends.build(points, ids);
    }
    std::vector<uint8_t> used(src.size(), 0);
    std::vector<uint32_t> seen(src.size(), 0);
    uint32_t stamp = 0;
    // The items touching the point with either end, each once. A few
    // items meet at most points: they are told apart by looking through
    // the list found so far, which reads no per-item mark at a random
    // place; past a handful the marks take over.
    constexpr size_t kFewTouching = 8;
    std::vector<int> touch;
    auto touching = [&](zcoord_tag p) {
      touch.clear();
      ++stamp;
      ends.near(p, [&](int id, zcoord_tag at) {
        if (touch.size() <= kFewTouching ? std::find(touch.begin(), touch.end(), id) != touch.end()
                                         : seen[static_cast<size_t>(id)] == stamp)
          return;
        // The entry's own end decides mostly; only an entry near but not
        // within the tolerance needs the item's other end.
        const zsource* s = joinpt(at, p) ? nullptr : &src[static_cast<size_t>(id)];
        if (s == nullptr || joinpt(s->s, p) || joinpt(s->e, p)) {
          touch.push_back(id);
          if (touch.size() == kFewTouching + 1)
            for (int t : touch) seen[static_cast<size_t>(t)] = stamp;
          else if (touch.size() > kFewTouching + 1)
            seen[static_cast<size_t>(id)] = stamp;
        }
      });
      std::sort(touch.begin(), touch.end());
    };
    // Whether the item can continue the chain at p (growing forward: its
    // start there, else its end), and if so reversed or not.
    auto candidate = [&](int id, zcoord_tag p, bool forward, bool* reversed) {
      const zsource& s = src[static_cast<size_t>(id)];
      if (used[static_cast<size_t>(id)]) return false;
      const bool atstart = joinpt(s.s, p), atend = joinpt(s.e, p);
      if (s.special) {
        *reversed = false;
        return forward ? atstart : atend;
      }
      *reversed = forward ? !atstart : !atend;
      return true;
    };
    for (size_t seed = 0; seed < src.size(); ++seed) {
      // Seeds come in the tree's order, scattered over the design: the
      // record and the first lookup of a seed a few places on are asked for
      // ahead.
      if (seed + 8 < src.size() && !used[seed + 8]) {
        __builtin_prefetch(src[seed + 8].item);
        ends.prefetch(src[seed + 8].e);
      }
      if (used[seed]) continue;
      used[seed] = 1;
      zitem* head = takeitem(src[seed].item);
      zitem* tail = head;
      int last = static_cast<int>(seed), first = static_cast<int>(seed);
      zcoord_tag e = src[seed].e, s = src[seed].s;
      const bool through = mode_ == 1 && src[seed].special;
      for (;;) {
        // A chain that has come back to its start is closed: an item
        // branching off there starts a chain of its own.
        if (joinpt(e, s)) break;
        touching(e);
        int next = -1;
        bool rev = false;
        if (through) {
          for (int id : touch) {
            bool r = false;
            if (id != last && candidate(id, e, true, &r)) {
              next = id;
              rev = r;
            }
          }
        } else {
          int others = 0, only = -1;
          for (int id : touch)
            if (id != last) {
              ++others;
              only = id;
            }
          if (others == 1 && candidate(only, e, true, &rev)) next = only;
        }
        if (next < 0) break;
        used[static_cast<size_t>(next)] = 1;
        const zsource& taken = src[static_cast<size_t>(next)];
        zitem* c = takeitem(taken.item);
        if (rev) reverseitem(c);
        tail->next = c;
        tail = c;
        last = next;
        // A reversal swaps the ends exactly: the next lookup need not wait
        // for the item.
        e = rev ? taken.s : taken.e;
      }
      for (;;) {
        if (joinpt(s, e)) break;
        touching(s);
        int others = 0, only = -1;
        for (int id : touch)
          if (id != first) {
            ++others;
            only = id;
          }
        bool rev = false;
        if (others != 1 || !candidate(only, s, false, &rev)) break;
        used[static_cast<size_t>(only)] = 1;
        const zsource& taken = src[static_cast<size_t>(only)];
        zitem* c = takeitem(taken.item);
        if (rev) reverseitem(c);
        c->next = head;
        head = c;
        first = only;
        s = rev ? taken.e : taken.s;
      }
      addchain(head);
    }
    joinchains();
  }

  int nodeat(zcoord_tag p) {
    // Of several nodes within the tolerance the first in the order of
    // 0.01-wide cells (by row, then column) and then of creation is taken.
    int found = -1;
    int64_t foundrow = 0, foundcol = 0;
    auto fine = [](float v) {
      const double c = std::floor(static_cast<double>(v) / 0.01);
      return std::isfinite(c) && std::fabs(c) < 1e15 ? static_cast<int64_t>(c) : 0;
    };
    nodehash_.near(p, [&](int id, zcoord_tag at) {
      if (!joinpt(at, p)) return;
      const int64_t row = fine(at.y), col = fine(at.x);
      if (found < 0 || row < foundrow || (row == foundrow && (col < foundcol || (col == foundcol && id < found)))) {
        found = id;
        foundrow = row;
        foundcol = col;
      }
    });
    if (found >= 0) return found;
    znode n;
    n.p = p;
    nodes_.push_back(std::move(n));
    const int id = static_cast<int>(nodes_.size()) - 1;
    nodehash_.add(p, id);
    return id;
  }

  void relabel(int from, int to) {
    for (znode& n : nodes_)
      if (n.comp == from) n.comp = to;
  }

  // A chain's own measures are taken while its items are in the cache; it
  // is joined to its end nodes after all chains are made (joinchains), in
  // the same order, so that the node lookups of chains a few on can be
  // asked for ahead.
  std::vector<std::pair<zcoord_tag, zcoord_tag>> unjoined_;

  void addchain(zitem* items) {
    zchain c;
    c.items = items;
    zcoord_tag s, e;
    chainends(items, &s, &e);
    unjoined_.push_back({s, e});
    c.length = listlength(items);
    itemlistextent(items, &c.ext);
    const zitem* prev = nullptr;
    for (const zitem* it = items; it != nullptr; prev = it, it = it->next) {
      const float x = xmaxof(it);
      if (x > c.xmax || c.rightmost == nullptr) {
        c.xmax = std::max(c.xmax, x);
        c.rightmost = it;
        c.beforeright = prev;
      }
    }
    chains_.push_back(c);
  }

  void joinchains() {
    const size_t base = chains_.size() - unjoined_.size();
    for (size_t k = 0; k < unjoined_.size(); ++k) {
      if (k + 8 < unjoined_.size()) {
        nodehash_.prefetch(unjoined_[k + 8].first);
        nodehash_.prefetch(unjoined_[k + 8].second);
      }
      const int id = static_cast<int>(base + k);
      zchain& c = chains_[base + k];
      c.start = nodeat(unjoined_[k].first);
      c.end = nodeat(unjoined_[k].second);
      joinnodes(c, id);
    }
    unjoined_.clear();
  }

  void joinnodes(const zchain& c, int id) {
    znode& a = nodes_[static_cast<size_t>(c.start)];
    a.pieces.push_back(2 * id);
    znode& b = nodes_[static_cast<size_t>(c.end)];
    b.pieces.push_back(2 * id + 1);
    // Component numbers: the start's number spreads over the end's.
    znode& na = nodes_[static_cast<size_t>(c.start)];
    znode& nb = nodes_[static_cast<size_t>(c.end)];
    if (na.comp == 0 && nb.comp == 0) {
      na.comp = nb.comp = ++nextcomp_;
    } else if (na.comp == 0) {
      na.comp = nb.comp;
    } else if (nb.comp == 0) {
      nb.comp = na.comp;
    } else if (na.comp != nb.comp) {
      componentmerges_.push_back({nb.comp, na.comp});
      unionfind(nb.comp, na.comp);
    }
  }

  // Component numbers are joined lazily: find() gives the number a node's
  // number was replaced by.
  std::vector<std::pair<int, int>> componentmerges_;
  std::unordered_map<int, int> parent_;
  int find(int c) {
    while (true) {
      auto it = parent_.find(c);
      if (it == parent_.end()) return c;
      c = it->second;
    }
  }
  void unionfind(int from, int to) {
    const int a = find(from), b = find(to);
    if (a != b) parent_[a] = b;
  }

  void clearchains() {
    for (zchain& c : chains_) idelitemlist_impl(&c.items);
    chains_.clear();
    nodes_.clear();
    nodehash_.clear();
    parent_.clear();
    nextcomp_ = 0;
  }

  void removechain(int c) {
    zchain& ch = chains_[static_cast<size_t>(c)];
    if (ch.removed) return;
    ch.removed = true;
    auto drop = [&](int node, int piece) {
      zpieces& v = nodes_[static_cast<size_t>(node)].pieces;
      auto it = std::find(v.begin(), v.end(), piece);
      if (it != v.end()) v.erase(it);
    };
    drop(ch.start, 2 * c);
    drop(ch.end, 2 * c + 1);
    idelitemlist_impl(&ch.items);
  }

  // --- doubled chains

  bool crosseseachother(const zchain& a, const zchain& b) {
    const zcoord_tag na = nodes_[static_cast<size_t>(a.start)].p, nb = nodes_[static_cast<size_t>(a.end)].p;
    for (const zitem* x = a.items; x != nullptr; x = x->next)
      for (const zitem* y = b.items; y != nullptr; y = y->next) {
        intentry t[kMaxIntEntries];
        int16_t n = 0;
        intitems(x, y, kTol, &n, t);
        for (int k = 0; k < n; ++k) {
          const zcoord_tag p{t[k].x, t[k].y};
          if (!joinpt(p, na) && !joinpt(p, nb) && t[k].t1 > 0.001f && t[k].t1 < 0.999f) return true;
        }
      }
    return false;
  }

  bool doubled(const zchain& a, const zchain& b) {
    if (!(std::fabs(a.length - b.length) < kTol)) return false;
    if (!(std::fabs(a.ext.xmin - b.ext.xmin) < kTol && std::fabs(a.ext.xmax - b.ext.xmax) < kTol &&
          std::fabs(a.ext.ymin - b.ext.ymin) < kTol && std::fabs(a.ext.ymax - b.ext.ymax) < kTol))
      return false;
    zitem* tail = nullptr;
    zitem* path = icopyitemlist_impl(a.items, &tail);
    zitem* t2 = nullptr;
    zitem* back = icopyitemlist_impl(b.items, &t2);
    // The second is read so that the path returns to where it began.
    if (a.start == b.start) reverseitemlist(&back);
    tail->next = back;
    const float area = std::fabs(calcchainarea(path));
    idelitemlist_impl(&path);
    if (!(area < kTol * a.length)) return false;
    return !crosseseachother(a, b);
  }

  int dropdoubled() {
    int removed = 0;
    // Chains by their pair of end nodes, in one sorted array: a run of equal
    // pairs holds its chains in order. Runs of two or more are taken in the
    // order of their first chains.
    std::vector<std::pair<int64_t, int>> bypair;
    bypair.reserve(chains_.size());
    for (size_t c = 0; c < chains_.size(); ++c) {
      const zchain& ch = chains_[c];
      if (ch.removed) continue;
      const int64_t lo = std::min(ch.start, ch.end), hi = std::max(ch.start, ch.end);
      bypair.push_back({(lo << 32) | hi, static_cast<int>(c)});
    }
    std::sort(bypair.begin(), bypair.end());
    struct zrun {
      size_t from, to;
    };
    std::vector<zrun> groups;
    for (size_t i = 0; i < bypair.size();) {
      size_t j = i + 1;
      while (j < bypair.size() && bypair[j].first == bypair[i].first) ++j;
      if (j - i >= 2) groups.push_back({i, j});
      i = j;
    }
    std::sort(groups.begin(), groups.end(), [&](const zrun& x, const zrun& y) { return bypair[x.from].second < bypair[y.from].second; });
    for (const zrun& g : groups) {
      for (size_t i = g.from; i < g.to; ++i) {
        const int a = bypair[i].second;
        if (chains_[static_cast<size_t>(a)].removed) continue;
        for (size_t j = i + 1; j < g.to; ++j) {
          const int b = bypair[j].second;
          if (chains_[static_cast<size_t>(b)].removed) continue;
          if (doubled(chains_[static_cast<size_t>(a)], chains_[static_cast<size_t>(b)])) {
            removechain(b);
            ++removed;
          }
        }
      }
    }
    return removed;
  }

  // --- gap closing

  struct zgapcand {
    int chain;
    float along;  // position of the item's start along its chain
  };

  bool closegaps() {
    std::vector<zitem*> list;
    std::vector<zgapcand> owner;
    std::vector<zsize_tag> boxes;
    for (size_t c = 0; c < chains_.size(); ++c) {
      if (chains_[c].removed) continue;
      float along = 0.0f;
      for (zitem* it = chains_[c].items; it != nullptr; it = it->next) {
        list.push_back(it);
        owner.push_back({static_cast<int>(c), along});
        zsize_tag b;
        itemextent(nullptr, it, 1, &b);
        boxes.push_back(b);
        along += itemlength(it);
      }
    }
    zextentgrid grid(boxes);
    bool changed = false;
    std::vector<int> cand;
    for (size_t n = 0; n < nodes_.size(); ++n) {
      const znode& nd = nodes_[n];
      if (nd.pieces.size() != 1) continue;
      const int piece = nd.pieces[0];
      const int c = piece / 2;
      const zchain& ch = chains_[static_cast<size_t>(c)];
      const bool atstart = (piece & 1) == 0;
      const zcoord_tag e = nd.p;
      const zsize_tag win{e.x - gap_, e.x + gap_, e.y - gap_, e.y + gap_};
      grid.query(win, &cand);
      float best = 1e10f;
      float bestd = 1e10f;  // the chosen item's distance from E
      int bestitem = -1;
      zcoord_tag join{};
      bool joinisend = false;
      for (int id : cand) {
        zitem* it = list[static_cast<size_t>(id)];
        if (itemlength(it) < kTol) continue;
        const zsize_tag& b = boxes[static_cast<size_t>(id)];
        if (b.xmax < win.xmin || b.xmin > win.xmax || b.ymax < win.ymin || b.ymin > win.ymax) continue;
        zcoord_tag foot{};
        float pos = 0.0f, d = 0.0f;
        if (!projpointitem(e, it, &foot, &pos, &d)) continue;
        d = std::fabs(d);
        if (!(d <= gap_ && d < best)) continue;
        if (owner[static_cast<size_t>(id)].chain == c) {
          const float at = owner[static_cast<size_t>(id)].along + pos;
          const float fromend = atstart ? at : ch.length - at;
          if (!(fromend > 5.0f * gap_)) continue;
        }
        zcoord_tag s, en;
        itemstartpt(it, &s);
        itemendpt(it, &en);
        const float de = pointdistance(e, en), ds = pointdistance(e, s);
        if (de < 1.5f * d + kTol && de <= best) {
          best = de;
          join = en;
          joinisend = true;
        } else if (ds < 1.5f * d + kTol && ds <= best) {
          best = ds;
          join = s;
          joinisend = true;
        } else if (mode_ == 12) {
          continue;
        } else {
          best = d;
          join = foot;
          joinisend = false;
        }
        bestitem = id;
        bestd = d;
      }
      (void)joinisend;
      if (bestitem < 0 || !(best <= gap_)) continue;
      zitem* target = list[static_cast<size_t>(bestitem)];
      // A stub shorter than the gap lying along the item is no opening.
      // E's distance from the item decides, not that from the join point.
      if (ch.length < gap_ && bestd <= 0.3f * ch.length + kTol) {
        const float near = 0.3f * ch.length + kTol;
        const zcoord_tag farpt = atstart ? nodes_[static_cast<size_t>(ch.end)].p : nodes_[static_cast<size_t>(ch.start)].p;
        bool untype = pointnearitem(farpt, target, near);
        for (zitem* it = ch.items; it != nullptr && untype; it = it->next) {
          zcoord_tag m, en;
          igetmidpt_impl(it, &m);
          itemendpt(it, &en);
          untype = pointnearitem(m, target, near) && pointnearitem(en, target, near);
        }
        if (untype) {
          zcoord_tag foot{};
          float pos = 0.0f, d = 0.0f;
          projpointitemdist(target, farpt, &foot, &pos, &d);
          const float len = itemlength(target);
          if (pos >= -0.1f && pos <= len + 0.1f) {
            for (zitem* it = ch.items; it != nullptr; it = it->next) {
              ashdr(it)->typecode = 0;
              if (it->type == ITEM_LINE) asline(it)->pointage = 99;
            }
            changed = true;
          }
        }
        continue;
      }
      const zcoord_tag farend = atstart ? nodes_[static_cast<size_t>(ch.end)].p : nodes_[static_cast<size_t>(ch.start)].p;
      // A join at the far end of E's own chain is kept: that is the opening
      // of an outline drawn as one chain, and the length rule above already
      // keeps a short chain from closing onto itself.
      bool exists = false;
      zitem** replace = nullptr;
      for (zitem** l = &gapitems_; *l != nullptr; l = &(*l)->next) {
        const zgeomline& g = asline(*l)->geom;
        const zcoord_tag gs{g.startx, g.starty}, ge{g.endx, g.endy};
        if ((joinpt(gs, e) && joinpt(ge, join)) || (joinpt(ge, e) && joinpt(gs, join))) exists = true;
        const bool openboth = nodes_[static_cast<size_t>(atstart ? ch.end : ch.start)].pieces.size() == 1;
        if (openboth && ((joinpt(gs, farend) && joinpt(ge, join)) || (joinpt(ge, farend) && joinpt(gs, join))))
          replace = l;
      }
      if (exists) continue;
      if (replace != nullptr) {
        zitem* old = *replace;
        if (pointdistance(e, join) > asline(old)->geom.length) {
          zlineitem* l = newlineitem(&join, &e);
          l->typecode = 0;
          l->next = old->next;
          *replace = l;
          ideleteitem_impl(&old);
          changed = true;
        }
        continue;
      }
      zlineitem* l = newlineitem(&e, &join);
      l->typecode = 0;
      l->next = gapitems_;
      gapitems_ = l;
      changed = true;
    }
    return changed;
  }

  // --- cycle extraction

  struct zcycle {
    zitem* items;
    bool open;
  };

  std::vector<zcycle> cycles_;

  // Items of a piece for walking (moved out of the chain, reversed for the
  // backward piece).
  zitem* takepiece(int piece) {
    zchain& ch = chains_[static_cast<size_t>(piece / 2)];
    zitem* items = ch.items;
    ch.items = nullptr;
    if (piece & 1) reverseitemlist(&items);
    return items;
  }

  int piecestart(int piece) const {
    const zchain& ch = chains_[static_cast<size_t>(piece / 2)];
    return (piece & 1) ? ch.end : ch.start;
  }
  int pieceend(int piece) const {
    const zchain& ch = chains_[static_cast<size_t>(piece / 2)];
    return (piece & 1) ? ch.start : ch.end;
  }

  void unlinkpiece(int piece) {
    const int c = piece / 2;
    zchain& ch = chains_[static_cast<size_t>(c)];
    auto drop = [&](int node, int p) {
      zpieces& v = nodes_[static_cast<size_t>(node)].pieces;
      auto it = std::find(v.begin(), v.end(), p);
      if (it != v.end()) v.erase(it);
    };
    drop(ch.start, 2 * c);
    drop(ch.end, 2 * c + 1);
    ch.removed = true;
  }

  // The direction a piece leaves its start node with, and arrives at its
  // end node with.
  float startdir(int piece) const {
    const zchain& ch = chains_[static_cast<size_t>(piece / 2)];
    if (piece & 1) {
      zitem* last = nullptr;
      lastitem(ch.items, &last);
      return itemdir(last, 0.001f, true);
    }
    return itemdir(ch.items, 0.001f, false);
  }

  float xmaxof(const zitem* it) const {
    zsize_tag b;
    itemextent(nullptr, it, 1, &b);
    return b.xmax;
  }

  // The piece to start a walk with: the chain holding the item that reaches
  // furthest right, read so that the walk leaves its rightmost point upward.
  int startpiece(int c, int* node) {
    const zchain& ch = chains_[static_cast<size_t>(c)];
    const float best = ch.xmax;
    const zitem* bi = ch.rightmost;
    const zitem* bprev = ch.beforeright;
    zcoord_tag s, e;
    itemstartpt(bi, &s);
    itemendpt(bi, &e);
    const bool sright = !(s.x < best - kTol), eright = !(e.x < best - kTol);
    auto atnode = [&](int n) {
      *node = n;
      const zpieces& v = nodes_[static_cast<size_t>(n)].pieces;
      int pick = v[0];
      float low = 1e30f;
      for (int p : v) {
        const float a = startdir(p);
        if (a < low) {
          low = a;
          pick = p;
        }
      }
      return pick;
    };
    if (!sright && !eright) {
      bool rev = false;
      if (bi->type == ITEM_LINE) {
        rev = asline(bi)->geom.sweep < 0.0f;
      } else {
        zcurveseg seg;
        itemgeom(bi, &seg);
        float ts[4];
        const int n = curveextremes(&seg, ts);
        float bx = -1e30f, bt = 0.5f;
        for (int k = 0; k < n; ++k) {
          zcoord_tag p;
          curvepoint(&seg, ts[k], &p);
          if (p.x > bx) {
            bx = p.x;
            bt = ts[k];
          }
        }
        zcurvepoint cp;
        curvepointtan(&seg, bt, &cp);
        rev = cp.ty < 0.0f;
      }
      *node = rev ? ch.end : ch.start;
      return 2 * c + (rev ? 1 : 0);
    }
    // The rightmost point is a vertex: an end of the item.
    const bool useend = eright && (!sright || e.x >= s.x);
    const zitem* incoming = useend ? bi : bprev;
    const zitem* outgoing = useend ? bi->next : bi;
    if (incoming == nullptr) return atnode(ch.start);
    if (outgoing == nullptr) return atnode(ch.end);
    const float back = itemdir(incoming, 0.999f, true);
    const float out = itemdir(outgoing, 0.001f, false);
    const bool rev = back < out;
    *node = rev ? ch.end : ch.start;
    return 2 * c + (rev ? 1 : 0);
  }

  void tracecycles() {
    std::vector<int> order;
    std::vector<float> xmaxes(chains_.size(), -1e30f);
    for (size_t c = 0; c < chains_.size(); ++c) {
      if (chains_[c].removed || chains_[c].items == nullptr) continue;
      order.push_back(static_cast<int>(c));
      xmaxes[c] = chains_[c].xmax;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return xmaxes[static_cast<size_t>(a)] > xmaxes[static_cast<size_t>(b)]; });
    size_t next = 0;
    struct zstep {
      int piece;
      zitem* items;
    };
    std::vector<zstep> path;
    // For every node the place on the path of the piece that starts there.
    std::vector<int> startat(nodes_.size(), -1);
    int at = -1;  // node the path ends at
    for (;;) {
      int piece = -1;
      if (path.empty()) {
        while (next < order.size() && chains_[static_cast<size_t>(order[next])].removed) ++next;
        if (next >= order.size()) break;
        // Walks start in x order, at chains made in the tree's order: the
        // chain records a few starts on, and the items of nearer ones, are
        // asked for ahead.
        if (next + 8 < order.size()) __builtin_prefetch(&chains_[static_cast<size_t>(order[next + 8])]);
        if (next + 4 < order.size()) {
          const zchain& ahead = chains_[static_cast<size_t>(order[next + 4])];
          __builtin_prefetch(ahead.items);
          __builtin_prefetch(ahead.rightmost);
          __builtin_prefetch(&nodes_[static_cast<size_t>(ahead.start)]);
        }
        piece = startpiece(order[next], &at);
      } else {
        const zpieces& v = nodes_[static_cast<size_t>(at)].pieces;
        zitem* lastitemwalked = tailof(path.back().items);
        const float in = itemdir(lastitemwalked, 0.999f, false);
        float best = 1e30f;
        for (int p : v) {
          const float t = v.size() == 1 ? 0.0f : turnof(in, startdir(p));
          if (t < best) {
            best = t;
            piece = p;
          }
        }
      }
      const int from = piecestart(piece);
      const int to = pieceend(piece);
      zitem* items = takepiece(piece);
      unlinkpiece(piece);
      startat[static_cast<size_t>(from)] = static_cast<int>(path.size());
      path.push_back({piece, items});
      at = to;
      // A cycle closes where the path meets a node it started a piece at.
      const int hitat = startat[static_cast<size_t>(to)];
      if (hitat >= 0) {
        const size_t hit = static_cast<size_t>(hitat);
        zitem* loop = nullptr;
        zitem* looptail = nullptr;
        for (size_t k = hit; k < path.size(); ++k) {
          if (loop == nullptr) loop = path[k].items;
          else looptail->next = path[k].items;
          looptail = tailof(path[k].items);
          startat[static_cast<size_t>(piecestart(path[k].piece))] = -1;
        }
        path.resize(hit);
        if (listlength(loop) > kTol) cycles_.push_back({loop, false});
        else idelitemlist_impl(&loop);
        if (!path.empty()) at = pieceend(path.back().piece);
        if (!path.empty() && nodes_[static_cast<size_t>(at)].pieces.empty()) cutback(&path, &at, &startat);
        continue;
      }
      if (nodes_[static_cast<size_t>(at)].pieces.empty()) cutback(&path, &at, &startat);
    }
    for (zstep& s : path) cycles_.push_back({s.items, true});
  }

  template <class P>
  void cutback(P* path, int* at, std::vector<int>* startat) {
    while (!path->empty()) {
      cycles_.push_back({path->back().items, true});
      (*startat)[static_cast<size_t>(piecestart(path->back().piece))] = -1;
      path->pop_back();
      if (path->empty()) break;
      *at = pieceend(path->back().piece);
      if (!nodes_[static_cast<size_t>(*at)].pieces.empty()) break;
    }
  }
};

// --- results

zholesec* newrecord(zitem* items, int16_t cls, int16_t nesting) {
  zholesec* r = nullptr;
  newloop(&r);
  r->items = items;
  r->cls = cls;
  r->nesting = nesting;
  return r;
}

// Holes, then outer loops, then the rest, each kind in its order. Each
// record's class is read once, not at every comparison.
void sortbyclass(std::vector<zholesec*>* recs) {
  std::vector<std::pair<int, zholesec*>> keyed;
  keyed.reserve(recs->size());
  for (zholesec* r : *recs) keyed.push_back({(r->cls + 1) % 3, r});
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) (*recs)[i] = keyed[i].second;
}

zholesec* linkall(std::vector<zholesec*>& recs) {
  zholesec* head = nullptr;
  zholesec** tail = &head;
  for (zholesec* r : recs) {
    *tail = r;
    tail = &r->next;
  }
  *tail = nullptr;
  return head;
}

std::vector<zholesec*> unlinkall(zholesec* head) {
  std::vector<zholesec*> v;
  while (head != nullptr) {
    zholesec* next = head->next;
    head->next = nullptr;
    v.push_back(head);
    head = next;
  }
  return v;
}

bool isshort(const zitem* items) {
  float total = 0.0f;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    total += itemlength(it);
    if (total > 0.01f) return false;
  }
  return true;
}

// A loop record's tree and items, made together long before: the nodes
// of a small tree are taken one after another, leaves first, so they lie
// mostly just below its root; the items lie after the first.
[[gnu::always_inline]] inline void prefetchloop(const zholesec* r) {
  const auto t = reinterpret_cast<uintptr_t>(r->tree);
  if (t != 0)
    for (uintptr_t k = 0; k < 6; ++k) __builtin_prefetch(reinterpret_cast<const void*>(t - 64 * k));
  const char* p = reinterpret_cast<const char*>(r->items);
  if (p != nullptr)
    for (int k = 0; k < 4; ++k) __builtin_prefetch(p + 64 * k);
}

// Depth of every record by containment: passes move a record inside
// another of its depth one level down. The extents and signed areas of the
// records come with them, taken while each record's items were at hand.
// The classes given are those set on the records, so that the records need
// not be read again to sort them.
void classifydepths(std::vector<zholesec*>& recs, const std::vector<zsize_tag>& ext, const std::vector<float>& area,
                    std::vector<int16_t>* classes) {
  const size_t n = recs.size();
  zextentgrid grid(ext);
  // The pairs whose extents can hold (record i inside record j), in the
  // records' order and each record's in ascending order of the other: the
  // pairs of record i are pairs[first[i]] to pairs[first[i + 1]]. They are
  // listed from the extents alone and tested after, so that the records,
  // trees and items of the pairs a few on, made long before and strewn
  // over memory, can be asked for ahead.
  struct zpair {
    uint32_t inner, outer;
  };
  std::vector<zpair> pairs;
  std::vector<size_t> first(n + 1, 0);
  std::vector<int> cand;
  for (size_t i = 0; i < n; ++i) {
    first[i] = pairs.size();
    grid.query(ext[i], &cand);
    for (int id : cand) {
      const size_t j = static_cast<size_t>(id);
      if (j == i) continue;
      const zsize_tag& a = ext[i];
      const zsize_tag& b = ext[j];
      if (!(a.xmin > b.xmin - kTol && a.xmax < b.xmax + kTol && a.ymin > b.ymin - kTol && a.ymax < b.ymax + kTol))
        continue;
      pairs.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(j)});
    }
  }
  first[n] = pairs.size();
  std::vector<uint8_t> holds(pairs.size());
  for (size_t k = 0; k < pairs.size(); ++k) {
    if (k + 8 < pairs.size()) {
      __builtin_prefetch(recs[pairs[k + 8].inner]);
      __builtin_prefetch(recs[pairs[k + 8].outer]);
    }
    if (k + 4 < pairs.size()) {
      prefetchloop(recs[pairs[k + 4].inner]);
      prefetchloop(recs[pairs[k + 4].outer]);
    }
    holds[k] = loopinsidewithin(recs[pairs[k].inner], recs[pairs[k].outer]) ? 1 : 0;
  }
  std::vector<int> depth(n, 1);
  for (int d = 1;; ++d) {
    std::vector<size_t> moving;
    for (size_t i = 0; i < n; ++i) {
      if (depth[i] != d) continue;
      for (size_t h = first[i]; h < first[i + 1]; ++h)
        if (holds[h] && depth[pairs[h].outer] == d) {
          moving.push_back(i);
          break;
        }
    }
    if (moving.empty()) break;
    for (size_t i : moving) depth[i] = d + 1;
  }
  // The classes, and which records turn round (as fixlooporientation, with
  // the area already known), are settled before any record is written, so
  // that only the trees and items of those that turn are asked for ahead.
  classes->resize(n);
  std::vector<uint8_t> turn(n);
  for (size_t i = 0; i < n; ++i) {
    (*classes)[i] = static_cast<int16_t>(depth[i] % 2 == 1 ? 1 : 2);
    turn[i] = (*classes)[i] != (area[i] > 0.0f ? 1 : 2) ? 1 : 0;
  }
  for (size_t i = 0; i < n; ++i) {
    if (i + 8 < n) __builtin_prefetch(recs[i + 8], 1);
    if (i + 4 < n && turn[i + 4]) prefetchloop(recs[i + 4]);
    zholesec* r = recs[i];
    r->depth = depth[i];
    r->cls = (*classes)[i];
    if (turn[i]) {
      releasetree(&r->tree);
      reverseitemlist(&r->items);
      buildlooptree(&r->items, &r->tree);
    }
  }
}

// sortbyclass over classes known in the records' order.
void sortbyknownclass(std::vector<zholesec*>* recs, const std::vector<int16_t>& classes) {
  std::vector<zholesec*> sorted;
  sorted.reserve(recs->size());
  for (int key = 0; key < 3; ++key)
    for (size_t i = 0; i < recs->size(); ++i)
      if ((classes[i] + 1) % 3 == key) sorted.push_back((*recs)[i]);
  recs->swap(sorted);
}

void largestloopcheck(std::vector<zholesec*>& recs, int32_t* openparts) {
  zholesec* list = linkall(recs);
  zholesec* largest = findlargestloop(list);
  recs = unlinkall(list);
  if (largest == nullptr) return;
  zcoord_tag s, e;
  chainends(largest->items, &s, &e);
  const bool open = !joinpt(s, e);
  zitemtree* tree = nullptr;
  zitem* closer = nullptr;
  if (open) {
    closer = newlineitem(&e, &s);
    closer->next = largest->items;
    zitem* items = closer;
    buildlooptree(&items, &tree);
  } else {
    zitem* items = largest->items;
    if (largest->tree != nullptr) tree = largest->tree;
    else buildlooptree(&items, &tree);
    largest->items = items;
  }
  int inside = 0, outside = 0;
  for (zholesec* r : recs) {
    if (r == largest || r->items == nullptr) continue;
    zcoord_tag rs, re;
    chainends(r->items, &rs, &re);
    int16_t a = pointinloop(&rs, tree, kTol);
    if (a == 0 && !joinpt(rs, re)) a = pointinloop(&re, tree, kTol);
    if (a == 1) ++inside;
    else ++outside;
  }
  if (open) {
    releasetree(&tree);
    largest->items = closer->next;
    ideleteitem_impl(&closer);
  } else if (largest->tree == nullptr) {
    releasetree(&tree);
  }
  const int value = ((outside >= 1 && outside >= inside) ? 2 : 0) + (open ? 1 : 0);
  if (value == 0) return;
  *openparts = 1;
  largest->cls = static_cast<int16_t>(value);
  for (zholesec* r : recs)
    if (r != largest && r->cls < 3) r->cls = 2;
  sortbyclass(&recs);
}

// The containment pass of modes 1, 2, 3, 5 and 6.
struct zouter {
  zholesec* rec;
  bool clockwise;
  std::vector<zholesec*> holes;
  std::vector<zitem*> chains;
  std::vector<zitem*> spliced;  // inside chains meeting the loop at one of its nodes
};

// Whether an end of the chain is a node of the loop (an item of the loop
// ends there).
bool touchesloop(const zitem* chain, const zitem* loop) {
  zcoord_tag cs, ce;
  chainends(chain, &cs, &ce);
  for (const zitem* it = loop; it != nullptr; it = it->next) {
    zcoord_tag e;
    itemendpt(it, &e);
    if (joinpt(e, cs) || joinpt(e, ce)) return true;
  }
  return false;
}

// Splices an open chain that ends on a node of the loop into the loop's
// items at that node, turned to leave the node; with back the chain's
// reversed copy follows, so that the path goes out along the chain and
// returns. Where the loop passes the node more than once, the place is the
// one whose turn into the chain lies left of the turn into the loop's next
// item (the chain runs into the loop's inside there). False, with nothing
// changed, when neither end of the chain is a node of the loop.
bool spliceintoloop(zitem** loop, zitem* chain, bool back) {
  zcoord_tag cs, ce;
  chainends(chain, &cs, &ce);
  for (int end = 0; end < 2; ++end) {
    const zcoord_tag p = end == 0 ? cs : ce;
    zitem** place = nullptr;
    for (zitem** link = loop; *link != nullptr; link = &(*link)->next) {
      zitem* a = *link;
      zcoord_tag e;
      itemendpt(a, &e);
      if (!joinpt(e, p)) continue;
      zitem* b = a->next != nullptr ? a->next : *loop;
      const float in = itemdir(a, 0.999f, false);
      const float out = end == 0 ? itemdir(chain, 0.001f, false) : itemdir(tailof(chain), 0.001f, true);
      if (place == nullptr) place = &a->next;
      if (turnof(in, out) > turnof(in, itemdir(b, 0.001f, false))) {
        place = &a->next;
        break;
      }
    }
    if (place == nullptr) continue;
    if (end == 1) reverseitemlist(&chain);
    if (back) {
      zitem* tail = nullptr;
      zitem* copy = icopyitemlist_impl(chain, &tail);
      reverseitemlist(&copy);
      tailof(chain)->next = copy;
    }
    tailof(chain)->next = *place;
    *place = chain;
    return true;
  }
  return false;
}

void containmentpass(int mode, std::vector<zitem*>& loops, std::vector<zitem*>& open, std::vector<zholesec*>* out,
                     float* gross, float* net, int32_t* openparts) {
  struct zcand {
    zholesec* rec;
    bool clockwise;
    zsize_tag ext;
  };
  std::vector<zcand> cands;
  for (zitem* items : loops) {
    zholesec* r = newrecord(items, 0, 0);
    buildlooptree(&r->items, &r->tree);
    zcand c{r, (mode == 2 || mode == 3) && calcchainarea(r->items) < 0.0f, {}};
    loopextent(r, &c.ext);
    cands.push_back(c);
  }
  std::stable_sort(cands.begin(), cands.end(), [](const zcand& a, const zcand& b) { return a.ext.xmax > b.ext.xmax; });
  std::vector<zsize_tag> boxes;
  for (const zcand& c : cands) boxes.push_back(c.ext);
  // Outer loops enter the grid as they are accepted (ids are candidate
  // places).
  zextentgrid grid(boxes);
  for (size_t i = 0; i < cands.size(); ++i) grid.remove(static_cast<int>(i));
  std::vector<size_t> outerof(cands.size(), 0);
  std::vector<zouter> outers;
  std::vector<zsize_tag> outerext;
  std::vector<int> cand;
  auto overlapping = [&](const zsize_tag& box, std::vector<size_t>* found) {
    found->clear();
    zsize_tag grown;
    expandextent(&box, 0.01f, &grown);
    grid.query(grown, &cand);
    for (int id : cand) {
      const size_t o = outerof[static_cast<size_t>(id)];
      const zsize_tag& e = outerext[o];
      if (e.xmax + 0.01f < box.xmin || e.xmin - 0.01f > box.xmax || e.ymax + 0.01f < box.ymin || e.ymin - 0.01f > box.ymax)
        continue;
      found->push_back(o);
    }
    std::sort(found->begin(), found->end());
  };
  std::vector<size_t> near;
  for (size_t ci = 0; ci < cands.size(); ++ci) {
    zcand& c = cands[ci];
    overlapping(c.ext, &near);
    bool placed = false;
    for (size_t o : near) {
      if (chaininsidetree(c.rec->items, outers[o].rec->tree) == 1) {
        if (mode == 3) deleteloop(&c.rec);
        else outers[o].holes.push_back(c.rec);
        placed = true;
        break;
      }
    }
    if (placed) continue;
    outerof[ci] = outers.size();
    outers.push_back({c.rec, c.clockwise, {}, {}, {}});
    outerext.push_back(c.ext);
    grid.restore(static_cast<int>(ci));
  }
  // Open chains against the outer loops.
  float perimeter = 0.0f;
  std::vector<zitem*> loose;
  for (zitem* chain : open) {
    zsize_tag ce;
    itemlistextent(chain, &ce);
    overlapping(ce, &near);
    bool done = false;
    for (size_t o : near) {
      const int16_t a = chaininsidetree(chain, outers[o].rec->tree);
      if (a == 2) continue;
      if (a == 0 || mode == 3 || mode == 5 || mode == 6) {
        idelitemlist_impl(&chain);
      } else if (touchesloop(chain, outers[o].rec->items)) {
        outers[o].spliced.push_back(chain);
      } else {
        bool onhole = false;
        for (zholesec* h : outers[o].holes)
          if (chaininsidetree(chain, h->tree) == 0) onhole = true;
        if (onhole) idelitemlist_impl(&chain);
        else outers[o].chains.push_back(chain);
      }
      done = true;
      break;
    }
    if (!done) loose.push_back(chain);
  }
  // The splices come after every chain was tested against the loops as
  // they were formed, and the loop's tree is read again from its items.
  for (zouter& o : outers) {
    if (o.spliced.empty()) continue;
    releasetree(&o.rec->tree);
    for (zitem* chain : o.spliced)
      if (!spliceintoloop(&o.rec->items, chain, mode == 2)) o.chains.push_back(chain);
    buildlooptree(&o.rec->items, &o.rec->tree);
  }
  if (mode == 2) {
    for (zouter& o : outers) {
      std::vector<zholesec*> keep;
      for (zholesec* h : o.holes) {
        if (calcchainarea(h->items) > 0.0f) {
          releasetree(&h->tree);
          reverseitemlist(&h->items);
          buildlooptree(&h->items, &h->tree);
        }
        // A hole touching its outer loop becomes part of it.
        const zcoord_tag p = itemstartpoint(h->items);
        zitem* at = nullptr;
        bool before = false;
        for (zitem* it = o.rec->items; it != nullptr && at == nullptr; it = it->next) {
          zcoord_tag s, e;
          itemstartpt(it, &s);
          itemendpt(it, &e);
          if (joinpt(e, p)) at = it;
          else if (joinpt(s, p)) {
            at = it;
            before = true;
          }
        }
        if (at == nullptr) {
          keep.push_back(h);
          continue;
        }
        releasetree(&h->tree);
        releasetree(&o.rec->tree);
        zitem* hitems = h->items;
        h->items = nullptr;
        zitem* htail = tailof(hitems);
        if (before) {
          zitem** link = &o.rec->items;
          while (*link != at) link = &(*link)->next;
          htail->next = at;
          *link = hitems;
        } else {
          htail->next = at->next;
          at->next = hitems;
        }
        freeloop(&h);
        buildlooptree(&o.rec->items, &o.rec->tree);
      }
      o.holes.swap(keep);
    }
  }
  double grosssum = 0.0, holesum = 0.0;
  for (zouter& o : outers) {
    if (mode == 5 || mode == 6) {
      grosssum += std::fabs(calcchainarea(o.rec->items));
      perimeter += listlength(o.rec->items);
      for (zholesec* h : o.holes) holesum += std::fabs(calcchainarea(h->items));
    }
  }
  const int16_t nest = mode == 1 ? 0 : 1000;
  auto emit = [&](zholesec* r) {
    releasetree(&r->tree);
    r->cls = 0;
    r->nesting = nest;
    if (mode == 1) {
      for (zitem** l = &r->items; *l != nullptr;) {
        zitem* it = *l;
        const int16_t pointage = it->type == ITEM_LINE ? asline(it)->pointage : asbezier(it)->pointage;
        if (pointage == kHoleBridgePointage) {
          *l = it->next;
          ideleteitem_impl(&it);
        } else {
          l = &it->next;
        }
      }
    }
    out->push_back(r);
  };
  auto chainrecord = [&](zitem* chain) {
    if (mode == 2) {
      zitem* tail = nullptr;
      zitem* back = icopyitemlist_impl(chain, &tail);
      reverseitemlist(&back);
      tailof(chain)->next = back;
    }
    emit(newrecord(chain, 0, nest));
  };
  for (zouter& o : outers) {
    for (zholesec* h : o.holes) {
      if (mode == 5) deleteloop(&h);
      else emit(h);
    }
    if (mode >= 1 && mode <= 3)
      for (zitem* c : o.chains) chainrecord(c);
    else
      for (zitem* c : o.chains) idelitemlist_impl(&c);
    if (mode == 5) {
      deleteloop(&o.rec);
      continue;
    }
    if ((mode == 2 || mode == 3) && o.clockwise) {
      releasetree(&o.rec->tree);
      reverseitemlist(&o.rec->items);
    }
    emit(o.rec);
  }
  float looselength = 0.0f;
  for (zitem* c : loose) looselength += listlength(c);
  if (!loose.empty()) {
    *openparts = 1;
    if ((mode == 5 || mode == 6) && looselength < 0.02f * perimeter + kTol) *openparts = 0;
  }
  for (zitem* c : loose) {
    if (mode == 3 || mode == 5 || mode == 6) idelitemlist_impl(&c);
    else chainrecord(c);
  }
  *gross = static_cast<float>(grosssum);
  *net = static_cast<float>(grosssum - holesum);
}


// The first item of a list and the lines after it: lists made of records
// allocated together lie together.
void prefetchitems(const zitem* items) {
  const char* p = reinterpret_cast<const char*>(items);
  for (int k = 0; k < 4; ++k) __builtin_prefetch(p + 64 * k);
}

// A kept loop's tree, extent and area, taken in one visit while its items
// are in the cache.
void takeshape(zholesec* r, std::vector<zsize_tag>* ext, std::vector<float>* area) {
  buildlooptree(&r->items, &r->tree);
  zsize_tag e;
  loopextent(r, &e);
  ext->push_back(e);
  area->push_back(calcchainarea(r->items));
}

}  // namespace

int16_t chaininsidetree(const zitem* chain, zitemtree* tree) {
  const zitem* last = nullptr;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    const zcoord_tag s = itemstartpoint(it);
    int16_t a = pointinloop(&s, tree, kTol);
    if (a == 0) {
      zcoord_tag m;
      igetmidpt_impl(it, &m);
      a = pointinloop(&m, tree, kTol);
    }
    if (a == 1 || a == 2) return a;
    last = it;
  }
  if (last == nullptr) return 0;
  zcoord_tag e;
  itemendpt(last, &e);
  const int16_t a = pointinloop(&e, tree, kTol);
  return a == 3 ? 2 : a;
}

void fixlooporientation(zholesec* rec) {
  const int16_t want = calcchainarea(rec->items) > 0.0f ? 1 : 2;
  if (rec->cls == want) return;
  releasetree(&rec->tree);
  reverseitemlist(&rec->items);
  buildlooptree(&rec->items, &rec->tree);
}

void dropshortloops(zholesec** list) {
  zholesec** link = list;
  while (*link != nullptr) {
    zholesec* r = *link;
    if (isshort(r->items)) {
      *link = r->next;
      deleteloop(&r);
    } else {
      link = &r->next;
    }
  }
}

void formloops(int mode, float gap, zitemtree** tree, zitem** gapitems, float* gross, float* net, int32_t* openparts,
               zholesec** loops, int16_t* count, int16_t* strokeflag) {
  *gapitems = nullptr;
  *gross = *net = 0.0f;
  *openparts = 0;
  *loops = nullptr;
  *count = 0;
  *strokeflag = 0;
  if (tree == nullptr || *tree == nullptr) return;
  zitemtree* source = *tree;
  if (mode == 5 || mode == 6) {
    std::vector<zitem*> items;
    zitem* ht[2] = {nullptr, nullptr};
    flattentree(source, ht);
    if (ht[1] != nullptr) ht[1]->next = nullptr;
    for (zitem* it = ht[0]; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE) asline(it)->typecode = 1;
    checkoverlapdefault(source, source, kTol);
  }
  zitemtree* copytree = nullptr;
  if (mode == 10) {
    zitem* items = nullptr;
    gettreeitems(source, &items);
    zitem* tail = nullptr;
    zitem* copies = icopyitemlist_impl(items, &tail);
    buildlooptree(&copies, &copytree);
    source = copytree;
  }
  if (mode >= 3 && mode <= 6) {
    if (intersecttreeslimit(kCrossingLimit, source, source) >= kCrossingLimit) {
      ideletetree_impl(tree);
      return;
    }
  }
  zformer f(mode, gap);
  {
    std::vector<zformer::zsource> items;
    f.gather(source, &items);
    f.buildchains(items);
  }
  // The source is used up: the chains took its lines and Beziers.
  if (mode == 4 || mode == 5 || mode == 6) {
    ideletetree_impl(tree);
  } else if (mode == 10) {
    ideletetree_impl(&copytree);
  } else {
    cleartreenode(source);
    clearextent(&source->extent);
  }
  if (f.dropdoubled() > 0) {
    // Nothing more: the doubled copies are gone from the graph.
  }
  if (mode != 11 && gap > kTol) {
    // Dangling ends are looked at once the graph is complete.
    const bool changed = f.closegaps();
    if (changed && mode == 4) {
      *gapitems = f.gapitems_;
      f.gapitems_ = nullptr;
      return;
    }
    if (changed) {
      // Chains and gap lines are cut at their crossings and joined again.
      zitem* all = nullptr;
      zitem* tail = nullptr;
      for (zchain& c : f.chains_) {
        if (c.removed || c.items == nullptr) continue;
        if (all == nullptr) all = c.items;
        else tail->next = c.items;
        tail = tailof(c.items);
        c.items = nullptr;
      }
      zitem* gtail = nullptr;
      zitem* gcopies = icopyitemlist_impl(f.gapitems_, &gtail);
      if (all == nullptr) all = gcopies;
      else tail->next = gcopies;
      f.clearchains();
      zitemtree* tmp = nullptr;
      buildlooptree(&all, &tmp);
      if (mode != 12) intersecttrees(tmp, tmp, kTol);
      std::vector<zformer::zsource> items;
      f.gather(tmp, &items);
      f.buildchains(items);
      ideletetree_impl(&tmp);
      if (f.dropdoubled() > 0) {
        // Rebuilt once more over what is left.
        zitem* rest = nullptr;
        zitem* rtail = nullptr;
        for (zchain& c : f.chains_) {
          if (c.removed || c.items == nullptr) continue;
          if (rest == nullptr) rest = c.items;
          else rtail->next = c.items;
          rtail = tailof(c.items);
          c.items = nullptr;
        }
        f.clearchains();
        zitemtree* t2 = nullptr;
        buildlooptree(&rest, &t2);
        std::vector<zformer::zsource> again;
        f.gather(t2, &again);
        f.buildchains(again);
        ideletetree_impl(&t2);
      }
    }
    // Tiny loops of one node.
    for (size_t c = 0; c < f.chains_.size(); ++c) {
      zchain& ch = f.chains_[c];
      if (!ch.removed && ch.start == ch.end && ch.length < kTol) f.removechain(static_cast<int>(c));
    }
  }
  if (mode == 4) {
    *gapitems = f.gapitems_;
    f.gapitems_ = nullptr;
    return;
  }
  if (mode == 10 || mode == 11) idelitemlist_impl(&f.gapitems_);
  if (mode == 11) {
    // One record per connected component.
    std::unordered_map<int, size_t> where;
    std::vector<zholesec*> recs;
    for (zchain& c : f.chains_) {
      if (c.removed || c.items == nullptr) continue;
      const int comp = f.find(f.nodes_[static_cast<size_t>(c.start)].comp);
      auto it = where.find(comp);
      if (it == where.end()) {
        where[comp] = recs.size();
        recs.push_back(newrecord(c.items, 0, 1000));
      } else {
        zholesec* r = recs[it->second];
        tailof(r->items)->next = c.items;
      }
      c.items = nullptr;
    }
    *count = static_cast<int16_t>(std::min<size_t>(recs.size(), 32767));
    *loops = linkall(recs);
    return;
  }
  f.tracecycles();
  std::vector<zitem*> closed, open;
  for (auto& cy : f.cycles_) (cy.open ? open : closed).push_back(cy.items);
  f.cycles_.clear();
  std::vector<zholesec*> recs;
  if (mode == 0) {
    *strokeflag = 10;
    // Each record's shortness, tree, area and extent are taken in one
    // visit, while its items are in the cache; the short ones go after all
    // are made, as before the nesting.
    std::vector<uint8_t> isshortloop;
    std::vector<float> area;
    std::vector<zsize_tag> ext;
    for (size_t k = 0; k < closed.size(); ++k) {
      if (k + 8 < closed.size()) prefetchitems(closed[k + 8]);
      zitem* items = closed[k];
      zholesec* r = newrecord(items, 1, f.nesting_);
      if (f.nesting_ > 0 && f.nesting_ != 1000) {
        r->stroke = 10;
        for (zitem* it = r->items; it != nullptr; it = it->next) setitembridges(nullptr, it);
      }
      const bool tiny = isshort(r->items);
      isshortloop.push_back(tiny ? 1 : 0);
      if (!tiny) takeshape(r, &ext, &area);
      recs.push_back(r);
    }
    for (zitem* c : open) idelitemlist_impl(&c);
    std::vector<zholesec*> kept;
    for (size_t i = 0; i < recs.size(); ++i) {
      if (isshortloop[i]) deleteloop(&recs[i]);
      else kept.push_back(recs[i]);
    }
    recs.swap(kept);
    if (recs.size() >= 2) {
      zholesec* list = linkall(recs);
      int16_t counter = 0;
      nestloopsknown(1, &list, &counter, area.data(), ext.data());
      recs = unlinkall(list);
    } else {
      // A lone loop is not nested and keeps no tree.
      for (zholesec* r : recs) releasetree(&r->tree);
      sortbyclass(&recs);
    }
  } else if (mode == 7 || mode == 8 || mode == 9 || mode == 12) {
    // Short loops are dropped and each record's tree, extent and area taken
    // in one visit, while its items are in the cache.
    std::vector<zsize_tag> ext;
    std::vector<float> area;
    for (size_t k = 0; k < closed.size(); ++k) {
      // The loops were traced long before: the first items of loops a few
      // on are asked for ahead.
      if (k + 8 < closed.size()) prefetchitems(closed[k + 8]);
      zitem* items = closed[k];
      zholesec* r = newrecord(items, 1, 0);
      if (isshort(r->items)) {
        deleteloop(&r);
        continue;
      }
      takeshape(r, &ext, &area);
      recs.push_back(r);
    }
    std::vector<int16_t> classes;
    classifydepths(recs, ext, area, &classes);
    sortbyknownclass(&recs, classes);
    if (mode == 7) {
      for (zitem* c : open) idelitemlist_impl(&c);
    } else {
      for (zitem* c : open) recs.push_back(newrecord(c, 3, 0));
      largestloopcheck(recs, openparts);
    }
  } else if (mode == 10) {
    for (zitem* c : closed) idelitemlist_impl(&c);
    for (zitem* c : open) recs.push_back(newrecord(c, 3, 0));
  } else {
    containmentpass(mode, closed, open, &recs, gross, net, openparts);
  }
  // Mode 7's records are sorted above and unchanged since.
  if (mode != 0 && mode != 7) sortbyclass(&recs);
  if (mode == 5 || mode == 6) {
    idelitemlist_impl(&f.gapitems_);
    if (mode == 6) {
      zholesec* list = linkall(recs);
      *gapitems = loopstoitems(list);
    } else {
      zholesec* list = linkall(recs);
      CleanUpHoleSecStruct_impl(&list);
    }
    return;
  }
  *gapitems = f.gapitems_;
  f.gapitems_ = nullptr;
  *count = static_cast<int16_t>(std::min<size_t>(recs.size(), 32767));
  *loops = linkall(recs);
}

void freeformationpools() {}
