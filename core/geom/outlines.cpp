#include "core/geom/outlines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/geomtypes.h"
#include "core/geom/itemends.h"
#include "core/geom/loopcalls.h"
#include "core/geom/pointcells.h"
#include "core/geom/recordorder.h"
#include "core/geom/scratchalloc.h"
#include "core/geom/points.h"
#include "core/geom/tangents.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kStartDirection = 1.5607964f;   // just under straight up
constexpr int kMaxLandings = 6;

zcoord_tag headof(const zitem* i) {
  if (i->type == ITEM_LINE) return {asline(i)->geom.startx, asline(i)->geom.starty};
  return asbezier(i)->p[0];
}

zcoord_tag tailof(const zitem* i) {
  if (i->type == ITEM_LINE) return {asline(i)->geom.endx, asline(i)->geom.endy};
  return asbezier(i)->p[3];
}

// Asks for both lines a record can span (a line item is larger than half a
// line and need not start on one): the header and the ends alike.
[[gnu::always_inline]] inline void fetchrecord(const zitem* i) {
  const char* p = reinterpret_cast<const char*>(i);
  __builtin_prefetch(p);
  __builtin_prefetch(p + sizeof(zlineitem) - 1);
}

bool isgeometry(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }
bool meets(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

// Direction of the chord in [0, 2 pi); pi/2 when shorter than 1e-6.
float chordangle(const zitem* i) {
  const zcoord_tag s = headof(i), e = tailof(i);
  const double dx = static_cast<double>(e.x) - s.x, dy = static_cast<double>(e.y) - s.y;
  if (std::sqrt(dx * dx + dy * dy) < 1e-6) return HALFPI_F;
  float a = static_cast<float>(std::atan2(dy, dx));
  if (a < 0.0f) a += TWOPI_F;
  return a;
}

// The roots of up to sixteen subtrees that together hold the tree's
// leaves in walk order, for walks that visit them side by side. An include
// ends a lane when `includesend`; otherwise it is entered as any inner node.
std::vector<zitemtree*> lanefront(zitemtree* tree, bool includesend) {
  constexpr size_t kLanes = 16;
  std::vector<zitemtree*> front{tree};
  for (int level = 0; level < 8 && front.size() < kLanes; ++level) {
    std::vector<zitemtree*> below;
    bool split = false;
    for (zitemtree* n : front) {
      if (n->kind == TREE_LEAF || (includesend && n->kind == TREE_INCLUDE)) {
        below.push_back(n);
        continue;
      }
      split = split || n->left != nullptr || n->right != nullptr;
      if (n->left != nullptr) below.push_back(n->left);
      if (n->right != nullptr) below.push_back(n->right);
    }
    front.swap(below);
    if (!split) break;
  }
  return front;
}

// What a lane walk's visitor asks of a node: to walk below it, to pass it
// by, or to end the walk.
enum class zlanestep { below, past, stop };

// Walks the subtrees of `front` side by side, a node of each in turn, each
// depth first, left before right: a walk down one path waits for each node
// before it can read the next, and on a large design the nodes lie
// scattered, so several reads are under way at once. visit(node, lane)
// decides for each node; children are asked for as they are pushed.
// Returns false when a visit ended the walk.
template <typename F>
bool walkinlanes(const std::vector<zitemtree*>& front, F visit) {
  std::vector<std::vector<zitemtree*>> stacks(front.size());
  for (size_t k = 0; k < front.size(); ++k) stacks[k].push_back(front[k]);
  for (bool busy = true; busy;) {
    busy = false;
    for (size_t k = 0; k < stacks.size(); ++k) {
      std::vector<zitemtree*>& stack = stacks[k];
      if (stack.empty()) continue;
      busy = true;
      zitemtree* n = stack.back();
      stack.pop_back();
      const zlanestep step = visit(n, k);
      if (step == zlanestep::stop) return false;
      if (step == zlanestep::past) continue;
      // The right child is read next whenever the left is a leaf.
      if (n->right != nullptr) {
        __builtin_prefetch(n->right);
        stack.push_back(n->right);
      }
      if (n->left != nullptr) {
        __builtin_prefetch(n->left);
        stack.push_back(n->left);
      }
    }
  }
  return true;
}

// The tree's items in walk order (they stay the tree's, unless `take`:
// then the leaves let go of them), gathered in lanes and joined in the
// lanes' order, which is the walk's. Includes are not entered.
zscratchvec<zitem*> treeitems(zitemtree* tree, bool take = false) {
  zscratchvec<zitem*> out;
  if (tree == nullptr) return out;
  const std::vector<zitemtree*> front = lanefront(tree, true);
  std::vector<zscratchvec<zitem*>> lanes(front.size());
  walkinlanes(front, [&](zitemtree* n, size_t lane) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) lanes[lane].push_back(n->item);
      if (take) n->item = nullptr;
      return zlanestep::past;
    }
    return n->kind == TREE_INCLUDE ? zlanestep::past : zlanestep::below;
  });
  size_t total = 0;
  for (const auto& lane : lanes) total += lane.size();
  out.reserve(total);
  for (const auto& lane : lanes) out.insert(out.end(), lane.begin(), lane.end());
  return out;
}

// The items leave the tree as one list in walk order (includes are not
// entered); the tree's nodes are released.
zitem* takeallitems(zitemtree** tree) {
  zscratchvec<zitem*> items = treeitems(*tree, true);
  releasetree(tree);
  for (size_t k = 0; k < items.size(); ++k) items[k]->next = k + 1 < items.size() ? items[k + 1] : nullptr;
  return items.empty() ? nullptr : items.front();
}

// Points added while a walk runs, on cells eight tolerances wide: a point
// that meets a query lies in one of the (at most four) cells the square of
// the tolerance around it touches. The cells are found through an
// open-addressed table that grows; each cell keeps its newest point and
// each point the one added before it in its cell, so an added point costs
// no allocation of its own.
class zpointgrid {
 public:
  void add(zcoord_tag p, int index) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const uint64_t k = key(cell(p.x), cell(p.y));
    zslot& s = slots_[place(k)];
    if (s.newest < 0) {
      s.key = k;
      ++used_;
    }
    links_.push_back({s.newest, index});
    s.newest = static_cast<int>(links_.size()) - 1;
  }
  // Asks for the table slot of p's own cell, for a caller that knows its
  // next query (or addition) before it makes it.
  void prefetch(zcoord_tag p) const {
    if (slots_.empty()) return;
    const size_t mask = slots_.size() - 1;
    __builtin_prefetch(&slots_[static_cast<size_t>((key(cell(p.x), cell(p.y)) * 0x9E3779B97F4A7C15ULL) >> 32) & mask]);
  }
  // Calls visit(index) for every point of the cells within the tolerance
  // of p (possibly twice for an index added twice).
  template <typename F>
  void near(zcoord_tag p, F visit) const {
    if (used_ == 0) return;
    const double reach = static_cast<double>(kTol) * (1.0 + 1e-4);
    const int64_t x0 = cell(p.x - reach), x1 = cell(p.x + reach);
    const int64_t y0 = cell(p.y - reach), y1 = cell(p.y + reach);
    for (int64_t cx = x0; cx <= x1 && cx <= x0 + 2; ++cx)
      for (int64_t cy = y0; cy <= y1 && cy <= y0 + 2; ++cy)
        for (int l = slots_[place(key(cx, cy))].newest; l >= 0; l = links_[static_cast<size_t>(l)].before)
          visit(links_[static_cast<size_t>(l)].index);
  }

 private:
  struct zslot {
    uint64_t key;
    int newest;   // -1: an empty slot
  };
  struct zlink {
    int before;
    int index;
  };
  // Cells beyond the 32-bit range share the outermost cells; the callers
  // compare the points themselves.
  // A product rather than a quotient: it rises with v all the same, which
  // is all the cells need.
  static int64_t cell(double v) {
    constexpr double kInverse = 1.0 / (8.0 * static_cast<double>(kTol));
    const double c = std::floor(v * kInverse);
    if (!(c > -2147483647.0)) return -2147483647;
    if (c > 2147483646.0) return 2147483646;
    return static_cast<int64_t>(c);
  }
  static uint64_t key(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
  }
  // The slot holding the key, or the empty slot where it would go.
  size_t place(uint64_t k) const {
    const size_t mask = slots_.size() - 1;
    for (size_t s = static_cast<size_t>((k * 0x9E3779B97F4A7C15ULL) >> 32) & mask;; s = (s + 1) & mask)
      if (slots_[s].newest < 0 || slots_[s].key == k) return s;
  }
  void grow() {
    zscratchvec<zslot> old(slots_.empty() ? 16 : 2 * slots_.size(), zslot{0, -1});
    old.swap(slots_);
    for (const zslot& s : old)
      if (s.newest >= 0) slots_[place(s.key)] = s;
  }

  zscratchvec<zslot> slots_;
  zscratchvec<zlink> links_;
  size_t used_ = 0;
};

// The geometric items of the tree that start at p, in the tree's order:
// the descent enters only nodes whose extents come within the tolerance of
// the point, and hands out the tree's own items (no copies, no section
// markers), so a step costs the nodes on the way to the few items there.
// Included designs are left out, as everywhere in these walks.
template <typename F>
void eachstartingat(zitemtree* tree, zcoord_tag p, F visit) {
  if (gwork != nullptr && stoprequested(gwork)) {
    setmsg("ZZSTOP");
    return;
  }
  const zsize_tag box{p.x - 2 * kTol, p.x + 2 * kTol, p.y - 2 * kTol, p.y + 2 * kTol};
  static thread_local std::vector<zitemtree*> stack;
  stack.clear();
  if (tree != nullptr) stack.push_back(tree);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    const zsize_tag& e = n->extent;
    const bool clear = e.xmin > box.xmax || e.xmax < box.xmin || e.ymin > box.ymax || e.ymax < box.ymin;
    if (n->kind == TREE_LEAF) {
      // A line's or Bezier's leaf holds its ends in its extent: a leaf
      // whose extent lies clear of the box holds no item starting at the
      // point, and its item (elsewhere in memory) is not read.
      if (clear) continue;
      zitem* it = n->item;
      if (it != nullptr && isgeometry(it) && meets(headof(it), p)) visit(it);
      continue;
    }
    if (n->kind == TREE_INCLUDE || clear) continue;
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
}

bool sameitem(const zitem* a, const zitem* b) {
  if (a->type != b->type || !meets(headof(a), headof(b)) || !meets(tailof(a), tailof(b))) return false;
  if (a->type != ITEM_LINE) return true;
  const zgeomline& ga = asline(a)->geom;
  const zgeomline& gb = asline(b)->geom;
  if ((ga.radius < 0.0f) != (gb.radius < 0.0f)) return false;
  if (ga.radius < 0.0f) return true;
  return std::fabs(ga.radius - gb.radius) < kTol && (ga.sweep > 0.0f) == (gb.sweep > 0.0f);
}

// A node's extent holds the box (within the tolerance) when the box's
// item can lie below it.
bool holdsbox(const zsize_tag& e, const zsize_tag& box) {
  return !(box.xmin < e.xmin - kTol || box.xmax > e.xmax + kTol || box.ymin < e.ymin - kTol ||
           box.ymax > e.ymax + kTol);
}

// The leaf holding an item equal to the target, found by extent; the nodes
// visited are counted. A descent that would visit more than `limit` nodes
// in all gives up, with *gaveup set.
zitemtree* findleaf(zitemtree* node, const zitem* target, const zsize_tag& box, size_t* visits,
                    size_t limit = SIZE_MAX, bool* gaveup = nullptr) {
  if (node == nullptr) return nullptr;
  if (*visits >= limit) {
    *gaveup = true;
    return nullptr;
  }
  ++*visits;
  if (node->kind == TREE_LEAF) {
    // An equal line or Bezier has its ends within the tolerance of the
    // target's, and its leaf's extent holds them: a leaf clear of the box
    // by more is passed by without reading its item.
    if (isgeometry(target)) {
      const zsize_tag& e = node->extent;
      const float m = 2 * kTol;
      if (e.xmin > box.xmax + m || e.xmax < box.xmin - m || e.ymin > box.ymax + m || e.ymax < box.ymin - m)
        return nullptr;
    }
    return node->item != nullptr && sameitem(node->item, target) ? node : nullptr;
  }
  if (node->kind == TREE_INCLUDE) return nullptr;
  if (!holdsbox(node->extent, box)) return nullptr;
  if (zitemtree* l = findleaf(node->left, target, box, visits, limit, gaveup)) return l;
  if (gaveup != nullptr && *gaveup) return nullptr;
  return findleaf(node->right, target, box, visits, limit, gaveup);
}

// Whether every extent holds those below it: NaN in an extent, or one
// left narrower than what lies below, breaks it.
bool holdsnode(const zsize_tag& outer, const zsize_tag& inner) {
  return inner.xmin >= outer.xmin && inner.xmax <= outer.xmax && inner.ymin >= outer.ymin &&
         inner.ymax <= outer.ymax;
}

// The leaves of a tree in walk order, the geometric ones filed by the cell
// of their items' heads, for trees whose nodes' extents do not narrow a
// search: their descents visit most of the tree. An item's leaf is the
// first in walk order, among those starting where it starts, that holds an
// equal item and below nodes that all hold its box, which is the leaf
// findleaf comes to. Leaves taken out leave gaps in the order; a leaf whose
// sibling leaf is taken out moves into their parent node (unlinktreenode),
// which stands for it from then on.
class zleaftable {
 public:
  // False when the tree holds an include (its leaves are not walked).
  bool build(zitemtree* root) {
    root_ = root;
    // The leaves are gathered in lanes, and the heads are read from the
    // items afterwards, asked for ahead.
    const std::vector<zitemtree*> front = lanefront(root, true);
    for (zitemtree* f : front)
      for (zitemtree* a = f; a != root; a = a->parent)
        if (a->parent == nullptr || !holdsnode(a->parent->extent, a->extent)) nested_ = false;
    struct zlane {
      std::vector<zitemtree*> leaves;
      std::vector<const zitem*> items;
    };
    std::vector<zlane> lanes(front.size());
    const bool walked = walkinlanes(front, [&](zitemtree* n, size_t lane) {
      if (n->kind == TREE_INCLUDE) return zlanestep::stop;
      if (n != root && !holdsnode(n->parent->extent, n->extent)) nested_ = false;
      if (n->kind != TREE_LEAF) return zlanestep::below;
      lanes[lane].leaves.push_back(n);
      lanes[lane].items.push_back(n->item);
      return zlanestep::past;
    });
    if (!walked) return false;
    size_t total = 0;
    for (const zlane& lane : lanes) total += lane.leaves.size();
    nodes_.reserve(total);
    std::vector<const zitem*> items;
    items.reserve(total);
    for (const zlane& lane : lanes) {
      nodes_.insert(nodes_.end(), lane.leaves.begin(), lane.leaves.end());
      items.insert(items.end(), lane.items.begin(), lane.items.end());
    }
    const int count = static_cast<int>(nodes_.size());
    zscratcharray<zcand> known(nodes_.size());
    cells_.reserve(nodes_.size());
    constexpr int kAhead = 16;
    for (int k = 0; k < count; ++k) {
      if (k + kAhead < count && items[static_cast<size_t>(k + kAhead)] != nullptr)
        fetchrecord(items[static_cast<size_t>(k + kAhead)]);
      const zitem* it = items[static_cast<size_t>(k)];
      if (it == nullptr || !isgeometry(it)) continue;
      known[static_cast<size_t>(k)] = {headof(it), tailof(it), k};
      cells_.add(known[static_cast<size_t>(k)].head, k);
    }
    cells_.build();
    cands_.resize(cells_.entries());
    for (size_t q = 0; q < cells_.entries(); ++q) {
      if (q + kAhead < cells_.entries()) __builtin_prefetch(&known[static_cast<size_t>(cells_.index(q + kAhead))]);
      cands_[q] = known[static_cast<size_t>(cells_.index(q))];
    }
    before_.resize(nodes_.size());
    after_.resize(nodes_.size());
    for (int k = 0; k < count; ++k) {
      before_[k] = k - 1;
      after_[k] = k + 1 < count ? k + 1 : -1;
    }
    return true;
  }
  // The position of the target's leaf, or -1.
  int find(const zitem* target, const zsize_tag& box) const {
    int best = -1;
    const zcoord_tag h = headof(target), t = tailof(target);
    eachcandidate(h, t, [&](int k) {
      zitemtree* n = nodes_[static_cast<size_t>(k)];
      if (n == nullptr || (best >= 0 && k >= best) || !sameitem(n->item, target)) return;
      // Where every extent holds those below it, an ancestor holds the box
      // whenever the leaf does (the rounding of e - tolerance rises with
      // e), and the path up is not read.
      if (!(nested_ && holdsbox(n->extent, box)))
        for (zitemtree* a = n; a != root_; a = a->parent)
          if (a->parent == nullptr || !holdsbox(a->parent->extent, box)) return;
      best = k;
    });
    return best;
  }
  // Takes out the leaves of all the items from `first` on at once, when
  // what each lookup finds does not hang on the removals before it: every
  // item is geometric, and every leaf with an equal item holds its box
  // (with extents that hold those below them, its ancestors then do too,
  // whatever the removals leave). Each item's leaf is then the first in walk
  // order among those with an equal item that no earlier item took, so the
  // lookups are made side by side through the cells (join) and the leaves
  // go out in walk order, where neighbours share their parents. False, with
  // nothing taken out, where that does not hold.
  bool removeall(const zitem* first) {
    if (!nested_) return false;
    struct ztarget {
      const zitem* item;
      zcoord_tag head, tail;
      zsize_tag box;
    };
    zscratchvec<ztarget> targets;
    std::vector<zpointcells::zquery, zscratchalloc<zpointcells::zquery>> queries;
    for (const zitem* o = first; o != nullptr; o = o->next) {
      if (!isgeometry(o)) return false;
      ztarget t{o, headof(o), tailof(o), {}};
      iitemextent_impl(o, &t.box);
      queries.push_back({t.head, static_cast<int>(targets.size())});
      targets.push_back(t);
    }
    struct zpair {
      uint64_t key;   // the leaf's place above the item's
      int target, position;
    };
    zscratchvec<zpair> pairs;
    cells_.join(
        queries,
        [&](int id, size_t q) {
          const zcand& c = cands_[q];
          const ztarget& t = targets[static_cast<size_t>(id)];
          if (meets(c.head, t.head) && meets(c.tail, t.tail))
            pairs.push_back({static_cast<uint64_t>(c.position) << 32 | static_cast<uint32_t>(id), id, c.position});
          return true;
        },
        [&](int id) { __builtin_prefetch(&targets[static_cast<size_t>(id)]); });
    // The leaves and items are read in walk order, asked for ahead.
    zpointcells::sortbyownkey(&pairs, [](zpair& p) -> uint64_t& { return p.key; });
    constexpr size_t kAhead = 8;
    size_t kept = 0;
    for (size_t m = 0; m < pairs.size(); ++m) {
      if (m + kAhead < pairs.size()) {
        const zitemtree* n = nodes_[static_cast<size_t>(pairs[m + kAhead].position)];
        __builtin_prefetch(n);
        if (n->item != nullptr) fetchrecord(n->item);
      }
      const zpair& p = pairs[m];
      const zitemtree* n = nodes_[static_cast<size_t>(p.position)];
      const ztarget& t = targets[static_cast<size_t>(p.target)];
      if (n->item == nullptr || !sameitem(n->item, t.item)) continue;
      if (!holdsbox(n->extent, t.box)) return false;
      pairs[kept++] = {static_cast<uint64_t>(p.target) << 32 | static_cast<uint32_t>(p.position), p.target,
                       p.position};
    }
    pairs.resize(kept);
    // Each item, in the outline's order, takes its first leaf not yet taken.
    zpointcells::sortbyownkey(&pairs, [](zpair& p) -> uint64_t& { return p.key; });
    std::vector<bool> taken(nodes_.size(), false);
    zscratchvec<int> chosen;
    for (size_t m = 0; m < pairs.size();) {
      const int target = pairs[m].target;
      bool done = false;
      for (; m < pairs.size() && pairs[m].target == target; ++m) {
        const size_t k = static_cast<size_t>(pairs[m].position);
        if (done || taken[k]) continue;
        taken[k] = true;
        chosen.push_back(pairs[m].position);
        done = true;
      }
    }
    std::sort(chosen.begin(), chosen.end());
    for (const int k : chosen) remove(k);
    return true;
  }
  // The position of a leaf in the tree, found by a pass over them all.
  int positionof(const zitemtree* leaf) const {
    if (leaf == nullptr) return -1;
    const auto at = std::find(nodes_.begin(), nodes_.end(), leaf);
    return at == nodes_.end() ? -1 : static_cast<int>(at - nodes_.begin());
  }
  // Takes the leaf at k out of the tree and frees it.
  void remove(int k) {
    zitemtree* n = nodes_[static_cast<size_t>(k)];
    if (n == root_) {
      cleartreenode(n);
    } else {
      zitemtree* p = n->parent;
      const bool left = p->left == n;
      zitemtree* s = left ? p->right : p->left;
      const int j = left ? after_[k] : before_[k];
      const bool moves = s != nullptr && s->kind == TREE_LEAF && p->header == nullptr && j >= 0 &&
                         nodes_[static_cast<size_t>(j)] == s;
      unlinktreenode(n);
      freeleafnode(&n);
      if (moves) nodes_[static_cast<size_t>(j)] = p;
    }
    nodes_[static_cast<size_t>(k)] = nullptr;
    if (before_[k] >= 0) after_[before_[k]] = after_[k];
    if (after_[k] >= 0) before_[after_[k]] = before_[k];
  }

 private:
  // What a lookup compares before it reads a leaf: the item's ends, and
  // the leaf's place in the walk order.
  struct zcand {
    zcoord_tag head, tail;
    int position;
  };
  // Calls visit(k) for the places of the leaves whose items start and end
  // within the tolerance of h and t (sameitem asks that of every match).
  template <typename F>
  void eachcandidate(zcoord_tag h, zcoord_tag t, F visit) const {
    zpointcells::zspan runs[9];
    const int nruns = cells_.nearspans(h, runs);
    for (int r = 0; r < nruns; ++r)
      for (size_t q = runs[r].first; q < runs[r].last; ++q) {
        const zcand& c = cands_[q];
        if (meets(c.head, h) && meets(c.tail, t)) visit(c.position);
      }
  }

  zitemtree* root_ = nullptr;
  bool nested_ = true;   // every node's extent holds its children's
  std::vector<zitemtree*> nodes_;
  std::vector<int> before_, after_;   // neighbouring positions still in the tree
  zpointcells cells_{8.0f * kTol, kTol};
  zscratchvec<zcand> cands_;   // in the cells' order
};

// Whether a line of the rule type the overlap removal marks covered items
// with lies in the tree (what holdsoverlapmarker answers: every leaf below
// the root, included designs having none). A sweep down one path waits for
// each node and then for each item, all scattered on a large design: the
// subtrees below the first levels are walked side by side, a node of each
// in turn, and the leaves' items are read after, asked for ahead.
bool holdsmarkerrule(zitemtree* tree) {
  if (tree == nullptr) return false;
  // Items wait in a ring until asked for kAhead leaves before they are read.
  constexpr size_t kAhead = 16;
  const zitem* ring[kAhead];
  size_t queued = 0;
  auto ismarker = [](const zitem* it) {
    return it->type == ITEM_LINE && asline(it)->typecode == kDoubledBridgeCode;
  };
  const bool none = walkinlanes(lanefront(tree, false), [&](zitemtree* n, size_t) {
    if (n->kind != TREE_LEAF) return zlanestep::below;
    if (n->item == nullptr) return zlanestep::past;
    __builtin_prefetch(n->item);
    const zitem*& slot = ring[queued++ % kAhead];
    if (queued > kAhead && ismarker(slot)) return zlanestep::stop;
    slot = n->item;
    return zlanestep::past;
  });
  if (!none) return true;
  for (size_t k = 0; k < std::min(queued, kAhead); ++k)
    if (ismarker(ring[k])) return true;
  return false;
}

zitemtree* listtree(const zitem* list) {
  zitemtree* t = nullptr;
  treeadditems(getcurdoc(), icopyitemlist_impl(list, nullptr), 0, &t);
  return t;
}

// Takes the items of the walk out of the tree by the overlap removal (with
// the option bits of checkoverlap unless all kinds are compared).
void removebyoverlap(zitemtree** tree, const zitem* items, float tolerance, bool all, int option = 0) {
  zitemtree* second = listtree(items);
  zenviron env;
  initenviron(getcurdoc(), *tree, &env);
  zdoc_tag* doc = getcurdoc();
  if (all) {
    gloopcalls.checkoverlapdefault(&env, doc, tree, second, nullptr, tolerance);
  } else {
    // The tree is a working copy: nothing the removal repairs in it belongs
    // in the document's undo step.
    uint8_t savedon = 0, savedrecording = 0;
    if (doc != nullptr) {
      savedon = doc->undo.undoon;
      savedrecording = doc->undo.recording;
      doc->undo.undoon = 0;
      doc->undo.recording = 0;
    }
    gloopcalls.checkoverlap(&env, doc, tree, second, nullptr, tolerance, option);
    if (doc != nullptr) {
      doc->undo.undoon = savedon;
      doc->undo.recording = savedrecording;
    }
  }
  ideletetree_impl(&second);
}

}  // namespace

zitem* removereverseddoubles(zitemtree** tree) {
  if (tree == nullptr || *tree == nullptr) return nullptr;
  zscratchvec<zitem*> items = treeitems(*tree);
  // Two lines pair when each starts where the other ends, so their
  // midpoints lie within the tolerance of each other: the lines are sorted
  // by the cell of their midpoint, and every two lines whose midpoints can
  // meet are found in one pass over them in the grid's order. Nothing of a
  // line is read from its scattered record again, and no line is looked up
  // by a query of its own.
  struct zends {
    zcoord_tag head, tail;
    int index;
  };
  auto midpoint = [](const auto& l, double* x, double* y) {
    *x = 0.5 * (static_cast<double>(l.head.x) + static_cast<double>(l.tail.x));
    *y = 0.5 * (static_cast<double>(l.head.y) + static_cast<double>(l.tail.y));
  };
  auto partners = [](const zends& a, const zends& b) { return samepoint(b.head, a.tail) && samepoint(b.tail, a.head); };
  zpointcells mids(8.0f * kTol, kTol);
  // The lines' ends and cells in the tree's order first, then the lines in
  // the grid's order.
  const zscratcharray<zends> read(items.size());
  zscratchvec<uint64_t> keys;
  keys.reserve(items.size());
  // Marked by index, never by rule type: an item that had code 0 before is
  // no double. Items that are no lines are marked kept for good.
  constexpr uint8_t kOther = 2;
  zscratchvec<uint8_t> marked(items.size(), 0);
  constexpr size_t kAhead = 16;   // records asked for ahead of their use
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (i + kAhead < items.size()) fetchrecord(items[i + kAhead]);
    if (items[i]->type != ITEM_LINE) {
      marked[i] = kOther;
      continue;
    }
    zends& l = read[keys.size()];
    l = {headof(items[i]), tailof(items[i]), i};
    double x, y;
    midpoint(l, &x, &y);
    keys.push_back(mids.keyat(x, y));
  }
  zscratchvec<uint32_t> order;
  zpointcells::sortcells(&keys, &order);
  // The ends are read through the order where they lie: a line is read as
  // its turn comes and again, still in the caches, by the few lines before
  // it in the grid's order that can meet it; they are asked for ahead.
  auto line = [&](size_t m) -> const zends& { return read[order[m]]; };
  // Every line's possible partners, found for all lines in one pass. The
  // pairing then takes the lines in the tree's order, each with its
  // earliest partner still free: the pairs depend only on the partners.
  // A design where many lines lie on one another could list very many; it
  // is paired by asking the grid line by line instead.
  zscratchvec<std::pair<int, int>> found;
  found.reserve(keys.size() / 2 + 16);
  const size_t most = 2 * items.size() + 512;
  const bool listed = mids.eachnearpair(
      keys.size(), [&](size_t m) { return keys[m]; },
      [&](size_t m, double* x, double* y) {
        if (m + kAhead < keys.size()) __builtin_prefetch(&line(m + kAhead));
        midpoint(line(m), x, y);
      },
      [&](size_t a, size_t b) {
        const zends& la = line(a);
        const zends& lb = line(b);
        if (!partners(la, lb)) return true;
        found.push_back({la.index, lb.index});
        return found.size() < most;
      });
  // The first line of each pair, copied once the pairs are known.
  zscratchvec<size_t> firsts;
  firsts.reserve(keys.size() / 2 + 1);
  if (listed) {
    // The partners by line, in the tree's order.
    zscratchvec<uint32_t> first(items.size() + 1, 0);
    for (const auto& pr : found) {
      ++first[static_cast<size_t>(pr.first) + 1];
      ++first[static_cast<size_t>(pr.second) + 1];
    }
    for (size_t i = 0; i < items.size(); ++i) first[i + 1] += first[i];
    zscratchvec<int> of(2 * found.size());
    {
      zscratchvec<uint32_t> at(first.begin(), first.end() - 1);
      for (const auto& pr : found) {
        of[at[static_cast<size_t>(pr.first)]++] = pr.second;
        of[at[static_cast<size_t>(pr.second)]++] = pr.first;
      }
    }
    for (size_t i = 0; i < items.size(); ++i) {
      if (marked[i] != 0 || first[i] == first[i + 1]) continue;
      int best = -1;
      for (uint32_t k = first[i]; k < first[i + 1]; ++k) {
        const int j = of[k];
        if (marked[static_cast<size_t>(j)] == 0 && (best < 0 || j < best)) best = j;
      }
      if (best < 0) continue;
      marked[i] = marked[static_cast<size_t>(best)] = 1;
      firsts.push_back(i);
    }
  } else {
    // The lines' places in the grid by index, and the grid's cells.
    zscratchvec<int> place(items.size(), -1);
    for (size_t k = 0; k < keys.size(); ++k) {
      place[static_cast<size_t>(line(k).index)] = static_cast<int>(k);
      mids.addkey(keys[k], static_cast<int>(k));
    }
    mids.buildtable();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      if (marked[i] != 0) continue;
      const zends& li = line(static_cast<size_t>(place[i]));
      double x, y;
      midpoint(li, &x, &y);
      int best = -1;
      zpointcells::zspan runs[9];
      const int nruns = mids.nearspans(x, y, runs);
      for (int r = 0; r < nruns; ++r) {
        for (size_t k = runs[r].first; k < runs[r].last; ++k) {
          const zends& c = line(k);
          const int j = c.index;
          if (j == i || marked[j] != 0 || (best >= 0 && j >= best)) continue;
          if (partners(li, c)) best = j;
        }
      }
      if (best < 0) continue;
      marked[i] = marked[best] = 1;
      firsts.push_back(static_cast<size_t>(i));
    }
  }
  if (firsts.empty()) return nullptr;
  zscratchvec<zitem*> copies(firsts.size());
  for (size_t k = 0; k < firsts.size(); ++k) {
    if (k + kAhead < firsts.size()) fetchrecord(items[firsts[k + kAhead]]);
    copies[k] = icopyitem_impl(items[firsts[k]]);
  }
  // The copies are handed back as a list laid out in its order.
  inaddressorder(copies.data(), copies.size());
  for (size_t k = 0; k < copies.size(); ++k) copies[k]->next = k + 1 < copies.size() ? copies[k + 1] : nullptr;
  // The tree is built again from the items kept, in their order: its nodes
  // go back to the pool with their items left alone (the pairs are deleted
  // once no leaf holds them), and the kept items are numbered and given new
  // nodes without walking the tree or a chain a second time.
  releasetree(tree);
  zscratchvec<zitem*> kept;
  kept.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (i + kAhead < items.size() && marked[i + kAhead] == 1) fetchrecord(items[i + kAhead]);
    if (marked[i] == 1) {
      items[i]->next = nullptr;
      ideleteitem_impl(&items[i]);
    } else {
      kept.push_back(items[i]);
    }
  }
  *tree = treeadditemsof(getcurdoc(), kept.data(), static_cast<int>(kept.size()), 0);
  return copies.front();
}

zitem* tightestturnoutline(zitemtree* tree) {
  if (tree == nullptr) return nullptr;
  zcoord_tag s{};
  zgeomline g{};
  if (rightmostpointoftree(tree, &s, &g) == 0) return nullptr;
  const zscratchvec<zitem*> items = treeitems(tree);
  // What the turn needs of each candidate, read from the scattered items
  // once in the tree's order, then kept in the grid's order: a step reads a
  // cell's entries side by side, not the items.
  struct zcandidate {
    zcoord_tag head, tail;
    float angle;
    int index;
  };
  zscratcharray<zcandidate> known(items.size());
  zpointcells starts(8.0f * kTol, kTol);
  starts.reserve(items.size());
  constexpr size_t kAhead = 16;   // records asked for ahead of their use
  for (size_t i = 0; i < items.size(); ++i) {
    if (i + kAhead < items.size()) fetchrecord(items[i + kAhead]);
    const zitem* c = items[i];
    if (!isgeometry(c)) continue;
    known[i] = {headof(c), tailof(c), chordangle(c), static_cast<int>(i)};
    starts.add(known[i].head, static_cast<int>(i));
  }
  starts.build();
  const zscratcharray<zcandidate> cands(starts.entries());
  for (size_t k = 0; k < starts.entries(); ++k) {
    if (k + kAhead < starts.entries()) __builtin_prefetch(&known[static_cast<size_t>(starts.index(k + kAhead))]);
    cands[k] = known[static_cast<size_t>(starts.index(k))];
  }
  known.reset();
  zpointgrid ends;   // ends of the items already in the outline
  zscratchvec<zcoord_tag> endpoints;

  // The walk only chooses: the items taken and the points their copies
  // start from are kept, and the copies are made once the walk has come
  // back, so that no step waits for an item's record or a new one.
  zscratchvec<int> path;
  zscratchvec<zcoord_tag> from;
  zcoord_tag p = s;
  float previous = kStartDirection;
  bool haveprev = false;
  zcoord_tag prevstart{};
  zcoord_tag prevtail{};
  int landings = 0;
  bool revisited = false;
  const size_t steplimit = 2 * items.size() + 8;
  for (size_t step = 0; step < steplimit; ++step) {
    float best = 20.0f;
    int chosen = -1;
    const zcandidate* taken = nullptr;
    zpointcells::zspan runs[9];
    const int nruns = starts.nearspans(p, runs);
    for (int r = 0; r < nruns; ++r)
      for (size_t k = runs[r].first; k < runs[r].last; ++k) {
        const zcandidate& c = cands[k];
        if (!meets(c.head, p)) continue;
        const int j = c.index;
        float u = c.angle - previous + PI_F;
        if (u < 0.0f) u += TWOPI_F;
        else if (u > TWOPI_F) u -= TWOPI_F;
        if (haveprev && meets(c.tail, prevstart)) u = 10.0f;
        if (u < best || (u == best && chosen >= 0 && j < chosen)) {
          best = u;
          chosen = j;
          taken = &c;
        }
      }
    if (chosen < 0) break;
    starts.prefetch(taken->tail);
    ends.prefetch(taken->tail);
    // A copy keeps its item's end: the ends met so far are the tails taken
    // before this step's.
    if (haveprev) {
      ends.add(prevtail, static_cast<int>(endpoints.size()));
      endpoints.push_back(prevtail);
    }
    path.push_back(chosen);
    from.push_back(p);
    prevstart = taken->head;
    prevtail = taken->tail;
    haveprev = true;
    previous = taken->angle;
    p = taken->tail;
    if (meets(p, s)) break;
    bool landed = false;
    ends.near(p, [&](int k) {
      if (meets(endpoints[k], p)) landed = true;
    });
    if (landed) {
      revisited = true;
      if (++landings > kMaxLandings) break;
    } else {
      landings = 0;
    }
  }
  if (path.empty() || !meets(p, s)) return nullptr;
  zscratchvec<zitem*> copies(path.size());
  constexpr size_t kCopyAhead = 8;
  for (size_t k = 0; k < path.size(); ++k) {
    // The items' entries lie in the tree's order, not the outline's: each
    // is asked for twice as far ahead as the record it names.
    if (k + 2 * kCopyAhead < path.size()) __builtin_prefetch(&items[static_cast<size_t>(path[k + 2 * kCopyAhead])]);
    if (k + kCopyAhead < path.size()) fetchrecord(items[static_cast<size_t>(path[k + kCopyAhead])]);
    zitem* copy = icopyitem_impl(items[static_cast<size_t>(path[k])]);
    copy->next = nullptr;
    setitemend(2, &from[k], copy);
    copies[k] = copy;
  }
  // The copies were made in the walk's order from records all over memory:
  // they are laid out in it, so that every pass over the outline from here
  // on reads memory forwards.
  inaddressorder(copies.data(), copies.size());
  for (size_t k = 0; k < copies.size(); ++k) copies[k]->next = k + 1 < copies.size() ? copies[k + 1] : nullptr;
  zitem* outline = copies.front();
  zsize_tag e{};
  itemlistextent(outline, &e);
  const zsize_tag& t = tree->extent;
  if ((e.xmax - e.xmin) + (e.ymax - e.ymin) < 0.98f * ((t.xmax - t.xmin) + (t.ymax - t.ymin))) {
    idelitemlist_impl(&outline);
    return nullptr;
  }
  if (revisited) gloopcalls.removeretraces(&outline);
  return outline;
}

void removeoutlineitems(const zitem* outline, zitemtree** tree) {
  // The descents serve while they stay short: they may visit 128 nodes a
  // lookup made, and 16 lookups' worth more. A descent that would go beyond
  // is given up, and the leaves are filed by head once and looked up there.
  constexpr size_t kTrialLookups = 16;
  constexpr size_t kVisitsPerLookup = 128;
  size_t lookups = 0, visits = 0;
  auto takeout = [tree](zitemtree* leaf) {
    if (leaf == nullptr) return;
    if (leaf == *tree) {
      cleartreenode(leaf);
      return;
    }
    unlinktreenode(leaf);
    freeleafnode(&leaf);
  };
  const zitem* o = outline;
  for (; o != nullptr && *tree != nullptr; o = o->next) {
    zsize_tag box{};
    iitemextent_impl(o, &box);
    bool gaveup = false;
    zitemtree* leaf = findleaf(*tree, o, box, &visits, kVisitsPerLookup * (lookups + kTrialLookups), &gaveup);
    if (gaveup) break;
    ++lookups;
    takeout(leaf);
  }
  if (o == nullptr || *tree == nullptr) return;
  zleaftable table;
  if (!table.build(*tree)) {
    for (; o != nullptr && *tree != nullptr; o = o->next) {
      zsize_tag box{};
      iitemextent_impl(o, &box);
      takeout(findleaf(*tree, o, box, &visits));
    }
    return;
  }
  if (table.removeall(o)) return;
  for (; o != nullptr && *tree != nullptr; o = o->next) {
    zsize_tag box{};
    iitemextent_impl(o, &box);
    // Only geometric items are filed by their heads: another kind of item
    // is looked for by descent.
    const int k = isgeometry(o) ? table.find(o, box) : table.positionof(findleaf(*tree, o, box, &visits));
    if (k >= 0) table.remove(k);
  }
}

bool findholes(int mode, zitemtree** tree, zitemgroup** groups) {
  bool found = false;
  zcoord_tag laststart{};
  zcoord_tag lastfirst{};
  bool havelast = false;
  // New groups go after the last one; the link is kept rather than walked
  // to for each hole.
  zitemgroup** grouptail = groups;
  while (*grouptail != nullptr) grouptail = &(*grouptail)->next;
  // The walk adds no rule of the type the removal marks covered items with,
  // and the removal takes out those it marks: with none to begin with, it
  // need not sweep the tree for them after each hole.
  const int removal = holdsmarkerrule(*tree) ? 0 : kOverlapMarkedOnly;
  while (*tree != nullptr && msgok()) {
    zcoord_tag s{};
    zgeomline g{};
    if (rightmostpointoftree(*tree, &s, &g) == 0) break;
    zcoord_tag prev{0.0f, 1.0f};
    zcoord_tag p = s;
    std::vector<zitem*> taken;
    zpointgrid takenends;   // ends of the items taken before the newest
    bool closed = false;
    size_t cutoff = 0;      // items before this one lead into the loop
    for (;;) {
      const zitem* chosen = nullptr;
      float best = 0.0f;
      zcoord_tag bestdir{};
      eachstartingat(*tree, p, [&](const zitem* c) {
        const zcoord_tag h = headof(c), t = tailof(c);
        const zcoord_tag d = unitvector(t.x - h.x, t.y - h.y);
        const float turn = ratan2(prev.x * d.y - prev.y * d.x, prev.x * d.x + prev.y * d.y);
        if (chosen == nullptr || turn < best) {
          best = turn;
          chosen = c;
          bestdir = d;
        }
      });
      if (chosen == nullptr || !msgok()) break;
      if (!taken.empty()) takenends.add(tailof(taken.back()), static_cast<int>(taken.size()) - 1);
      zitem* copy = icopyitem_impl(chosen);
      copy->next = nullptr;
      taken.push_back(copy);
      p = tailof(copy);
      prev = bestdir;
      if (meets(p, s)) {
        closed = true;
        break;
      }
      // Every point met anew is an end no walk reached before: the walk
      // closes or stops within as many steps as the tree has items.
      int earlier = -1;
      takenends.near(p, [&](int k) {
        if (meets(tailof(taken[static_cast<size_t>(k)]), p) && (earlier < 0 || k < earlier)) earlier = k;
      });
      if (earlier >= 0) {
        closed = true;
        cutoff = static_cast<size_t>(earlier) + 1;
        break;
      }
    }
    if (taken.empty()) break;
    zitem* all = nullptr;
    zitem* alltail = nullptr;
    for (zitem* i : taken) appenditemtail(i, &all, &alltail);
    if (closed) {
      zitem* loop = nullptr;
      zitem* looptail = nullptr;
      for (size_t k = cutoff; k < taken.size(); ++k) {
        zitem* c = icopyitem_impl(taken[k]);
        c->next = nullptr;
        appenditemtail(c, &loop, &looptail);
      }
      if (calcchainarea(loop) < 0.0f) {
        found = true;
        if (mode == kHolesReport) {
          idelitemlist_impl(&loop);
          idelitemlist_impl(&all);
          return true;
        }
        zitemgroup* group = allocitemgroup();
        group->items = loop;
        loop = nullptr;
        group->next = nullptr;
        *grouptail = group;
        grouptail = &group->next;
      }
      idelitemlist_impl(&loop);
    }
    // The same walk again means the removal took nothing away.
    const zcoord_tag first = headof(all);
    if (havelast && meets(laststart, s) && meets(lastfirst, first) && meets(tailof(alltail), p)) {
      idelitemlist_impl(&all);
      break;
    }
    havelast = true;
    laststart = s;
    lastfirst = first;
    removebyoverlap(tree, all, kTol, false, removal);
    idelitemlist_impl(&all);
  }
  return found;
}

zitem* outlineoftree(zitemtree** tree, bool sharpest, int holemode, int* status) {
  *status = 0;
  if (tree == nullptr || *tree == nullptr) return nullptr;
  zdoc_tag* doc = getcurdoc();
  zitem* doubles = removereverseddoubles(tree);
  idelitemlist_impl(&doubles);

  zitem* copies = nullptr;
  {
    // The tree's items lie scattered on a large design: each is asked for
    // some copies ahead.
    const zscratchvec<zitem*> items = treeitems(*tree);
    constexpr size_t kAhead = 16;
    zitem* tail = nullptr;
    for (size_t k = 0; k < items.size(); ++k) {
      if (k + kAhead < items.size()) fetchrecord(items[k + kAhead]);
      zitem* c = icopyitem_impl(items[k]);
      c->next = nullptr;
      appenditemtail(c, &copies, &tail);
    }
  }
  zitemtree* split = nullptr;
  treeadditems(doc, copies, 0, &split);
  gloopcalls.intersecttrees(split, split, kTol);
  zitem* pieces = takeallitems(&split);
  if (!msgok()) {
    idelitemlist_impl(&pieces);
    return nullptr;
  }
  setlistattrs(pieces, 0, 14, 0);
  clearlistbridges(pieces);
  zitemtree* j = nullptr;
  treeadditems(doc, pieces, 0, &j);

  zitem* outline = nullptr;
  if (sharpest) {
    outline = tightestturnoutline(j);
    if (outline != nullptr && holemode != kHolesNone && msgok()) {
      if (holemode == kHolesAppend) removeoutlineitems(outline, &j);
      else removebyoverlap(&j, outline, 0.05f, true);
      zitemgroup* groups = nullptr;
      const bool hole = msgok() && findholes(holemode, &j, &groups);
      if (groups != nullptr) {
        *status = 2;
        // The walk runs along the items as drawn: an outer boundary drawn
        // clockwise is turned before the holes are appended, so that turning
        // the whole list at the end never puts the holes in front of it.
        if (calcchainarea(outline) < 0.0f) reverseitemlist(&outline);
        // The tail is kept: a walk to the end for every hole would be
        // quadratic in the holes.
        zitem* last = outline;
        while (last != nullptr && last->next != nullptr) last = last->next;
        for (zitemgroup* g = groups; g != nullptr; g = g->next) {
          if (g->items == nullptr) continue;
          if (last == nullptr) outline = g->items;
          else last->next = g->items;
          for (last = g->items; last->next != nullptr; last = last->next) {
          }
          g->items = nullptr;
        }
        freeitemgroups(groups);
        if (msgok()) gloopcalls.rechainitems(&outline);
      } else if (hole) {
        *status = 1;
      }
    }
  }
  if (outline == nullptr && msgok()) {
    zenviron env;
    initenviron(doc, j, &env);
    zseldata all;
    iinitseldata_impl(&all);
    zcoord_tag s{};
    zgeomline g{};
    if (rightmostpointoftree(j, &s, &g) != 0) {
      for (float gap : {0.005f, 0.015f}) {
        zitem* path = gloopcalls.followpath(&env, &all, s, HALFPI_F, s, 1, 3, gap);
        if (!msgok()) {
          idelitemlist_impl(&path);
          break;
        }
        if (path != nullptr) {
          zcoord_tag a{}, b{};
          chainends(path, &a, &b);
          if (meets(b, s)) {
            outline = path;
            break;
          }
          idelitemlist_impl(&path);
        }
      }
    }
  }
  ideletetree_impl(&j);
  if (!msgok()) {
    idelitemlist_impl(&outline);
    *status = 0;
    return nullptr;
  }
  if (outline != nullptr && calcchainarea(outline) < 0.0f) reverseitemlist(&outline);
  return outline;
}
