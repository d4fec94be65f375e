// The single-line path of an outline: small closed shapes become inward
// rings; for the rest every pair of facing edges gives a centre segment,
// and the segments are merged, chained, joined and trimmed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/itemextent.h"
#include "core/lang/message.h"
#include "core/mfg/centreline.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/fold/foldmodel.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// Largest gap between a chain's two ends at which smallloopcontours still takes the chain as
// closed.
constexpr float kTol = 0.005f;

// The rule type goes on every item, but the fields below belong to line items alone, hence the
// return before the cast.
void pathitem(zitem* i) {
  ashdr(i)->typecode = 18;
  if (i->type != ITEM_LINE) return;
  zlineitem* l = asline(i);
  l->pointage = 0;
  l->bridgeset = 0;
}

// Walks by the address of the link rather than by item, so removing the head needs no special
// case. After a removal the link already names the following item, so it is advanced only past
// items that stay.
void removeif(zitem** list, bool (*test)(const zitem*)) {
  while (*list != nullptr) {
    zitem* i = *list;
    if (test(i)) {
      *list = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
    } else {
      list = &i->next;
    }
  }
}

// The end of a list being built, kept so that appending does not walk it.
class listtail {
 public:
  // Keeps the address of the caller's head pointer, which must outlive this object. Items added or
  // removed at the end by other means would leave last_ stale.
  explicit listtail(zitem** list) : list_(list) {
    for (last_ = *list; last_ != nullptr && last_->next != nullptr;) last_ = last_->next;
  }
  // Takes a single item, a whole list or null; only the added items are walked to find the new
  // end.
  void append(zitem* add) {
    if (add == nullptr) return;
    if (last_ == nullptr) *list_ = add;
    else last_->next = add;
    for (last_ = add; last_->next != nullptr;) last_ = last_->next;
  }

 private:
  zitem** list_;
  zitem* last_;
};

// Hands each chain's items over to the caller. A group's pointer is nulled once its items are
// taken, so that freeing the groups leaves them alone. The list passed in should not be used
// afterwards, as its items now belong to the chains.
std::vector<zitem*> chainsof(zitem* list) {
  std::vector<zitem*> out;
  zitemgroup* groups = makeitemchains(nullptr, 2, list);
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    out.push_back(g->items);
    g->items = nullptr;
  }
  freeitemgroups(groups);
  return out;
}

}  // namespace

void stripsectionitems(zitem** list) {
  removeif(list, [](const zitem* i) { return i->type == ITEM_SECTION || i->type == ITEM_SECEND; });
}

// Section items are ruled out before the cast to zitemhdr, so their typecode is never read. The
// return is null when nothing is left.
zitem* droprule99items(zitem** list) {
  removeif(list, [](const zitem* i) {
    return i->type != ITEM_SECEND && i->type != ITEM_SECTION && static_cast<const zitemhdr*>(i)->typecode == 99;
  });
  zitem* last = *list;
  while (last != nullptr && last->next != nullptr) last = last->next;
  return last;
}

// Each arc is halved once at most: with a limit of 2, an arc of length 10 becomes two of 5, both
// still over the limit. Items without a positive radius are passed over.
void splitlongarcs(zitem* list, float limit) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    if (!(g.radius > 0) || !(g.length > limit)) continue;
    zcoord_tag m;
    igetmidpt_impl(i, &m);
    // Copied before either end moves, so that each half keeps one of the arc's original ends. Both
    // lengths are then worked out again, since each still holds that of the whole arc.
    zitem* half = icopyitem_impl(i);
    setgeomlineend(1, &m, &g);
    calcgeomlength(&g);
    setgeomlineend(2, &m, &asline(half)->geom);
    calcgeomlength(&asline(half)->geom);
    half->next = i->next;
    i->next = half;
    i = half;  // the new half is not looked at again
  }
}

// The list is emptied and rebuilt from copies of the chains that give no ring; the chains
// themselves are freed as the loop goes.
zitem* smallloopcontours(zitem** list, float w) {
  std::vector<zitem*> chains = chainsof(*list);
  *list = nullptr;
  std::vector<zsize_tag> boxes;
  for (zitem* c : chains) {
    zsize_tag e;
    itemlistextent(c, &e);
    boxes.push_back(e);
  }
  zitem* rings = nullptr;
  listtail ringsend(&rings), listend(list);
  // A box that holds another meets it: the boxes in a grid, and only those
  // the grid finds near a small shape's box are asked whether they hold it.
  zboxgrid grid;
  grid.build(boxes);
  std::vector<int32_t> near;
  for (size_t k = 0; k < chains.size(); ++k) {
    zitem* c = chains[k];
    const zsize_tag& e = boxes[k];
    // Both sides of the box must be under the limit: with w = 0.2 a shape of 0.6 by 0.6 passes,
    // one of 0.6 by 0.8 does not.
    bool small = e.xmax - e.xmin < 3.5f * w && e.ymax - e.ymin < 3.5f * w;
    zcoord_tag s, f;
    chainends(c, &s, &f);
    if (pointdistance(s, f) > kTol) small = false;
    // For a chain that is not small, near still holds an earlier chain's answer; the loop below
    // tests small so as not to read it.
    if (small) grid.near(e, 0.01f, &near);
    for (size_t n = 0; n < near.size() && small; ++n) {
      const size_t o = static_cast<size_t>(near[n]);
      if (o == k) continue;
      const zsize_tag& b = boxes[o];
      if (b.xmin < e.xmin && b.xmax > e.xmax && b.ymin < e.ymin && b.ymax > e.ymax) small = false;
    }
    zitem* ring = nullptr;
    if (small) {
      // Brings every loop to the same turning sense, so that the negative offsets below fall on
      // the same side of each.
      if (calcchainarea(c) < 0) reverseitemlist(&c);
      // Tries ever smaller offsets until one leaves a ring: for w = 0.4 these are 0.2, 0.1 and
      // 0.048. Each try starts from a fresh copy, because the offset works on the ring in place.
      for (float f2 : {-0.5f, -0.25f, -0.12f}) {
        ring = icopyitemlist_impl(c, nullptr);
        offsetclosedchain(f2 * w, 0, &ring);
        clearmsg();
        if (ring != nullptr) break;
      }
    }
    if (ring != nullptr) {
      if (countlist(ring) > 2) mergecentrelines(nullptr, false, 2 * w, false, &ring);
      for (zitem* i = ring; i != nullptr; i = i->next) pathitem(i);
      clearlistbridges(ring);
      ringsend.append(ring);
    } else {
      listend.append(icopyitemlist_impl(c, nullptr));
    }
    idelitemlist_impl(&c);
  }
  return rings;
}

zitem* centrelinepath(const zitem* outline, float w) {
  // Written as a negation so that a NaN width is refused too.
  if (outline == nullptr || !(w > 0)) return nullptr;
  zitem* list = icopyitemlist_impl(outline, nullptr);
  stripsectionitems(&list);
  // Must come before the removal of everything but lines, or the curves would be dropped instead
  // of expanded.
  expandbeziers(getcurdoc(), &list);
  clearmsg();
  droprule99items(&list);
  removeif(&list, [](const zitem* i) { return i->type != ITEM_LINE; });
  zitem* rings = smallloopcontours(&list, w);

  // The tree gets its own rechained copy, made after the small loops are taken out and before arcs
  // are split. It stays null when no edges remain, which the later steps check.
  zitem* forder = icopyitemlist_impl(list, nullptr);
  rechainitems(&forder);
  zitemtree* tree = nullptr;
  if (forder != nullptr) treeadditems(getcurdoc(), forder, 0, &tree);
  outlinerunindex runs(tree);

  splitlongarcs(list, 2 * w);
  // Edges whose extents lie farther apart than the widest stroke cannot
  // pair: only the edges in the cells around an edge are tried, in list
  // order, so that the pairs and their order are those of the full scan.
  const float d = 3.2f * w;
  std::vector<zitem*> edges;
  std::vector<zsize_tag> boxes;
  for (zitem* i = list; i != nullptr; i = i->next) {
    zsize_tag e;
    segmentextent(&asline(i)->geom, &e);
    edges.push_back(i);
    boxes.push_back(e);
  }
  const float cell = std::max(4 * d, 1.0f);
  auto cellof = [cell](float v) {
    // Clamping keeps the cell number within the 32 bits that the key gives it; a non-finite
    // coordinate lands in cell 0.
    const double c = std::floor(double(v) / cell);
    return static_cast<int64_t>(std::max(-1e9, std::min(1e9, std::isfinite(c) ? c : 0.0)));
  };
  std::unordered_map<uint64_t, std::vector<int>> grid;
  std::vector<int> wide;
  auto key = [](int64_t x, int64_t y) { return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(y); };
  for (size_t k = 0; k < edges.size(); ++k) {
    const zsize_tag& e = boxes[k];
    const int64_t x0 = cellof(e.xmin), x1 = cellof(e.xmax), y0 = cellof(e.ymin), y1 = cellof(e.ymax);
    // An edge covering over 16 cells, say 5 by 4, is kept out of the grid and offered to every
    // edge instead.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 16) {
      wide.push_back(static_cast<int>(k));
      continue;
    }
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) grid[key(x, y)].push_back(static_cast<int>(k));
  }
  zitem* segments = nullptr;
  listtail segmentsend(&segments);
  std::vector<int> near;
  for (size_t ka = 0; ka < edges.size(); ++ka) {
    zitem* a = edges[ka];
    const zsize_tag& e = boxes[ka];
    near = wide;
    const int64_t x0 = cellof(e.xmin - d), x1 = cellof(e.xmax + d), y0 = cellof(e.ymin - d), y1 = cellof(e.ymax + d);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
      near.clear();
      for (size_t k = 0; k < edges.size(); ++k) near.push_back(static_cast<int>(k));
    } else {
      for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y) {
          auto it = grid.find(key(x, y));
          if (it != grid.end()) near.insert(near.end(), it->second.begin(), it->second.end());
        }
    }
    // An edge is listed in each cell it touches, so duplicates are dropped. The order matters as
    // well, since best carries over from one pairing to the next.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    float best = 1e10f;
    zitem* mine = nullptr;
    for (int kb : near) {
      if (kb == static_cast<int>(ka)) continue;
      const zsize_tag& f = boxes[kb];
      // No two points of the edges lie within the widest stroke.
      if (f.xmin > e.xmax + d || f.xmax < e.xmin - d || f.ymin > e.ymax + d || f.ymax < e.ymin - d) continue;
      const float before = best;
      zitem* c = centrelinebetween(a, edges[kb], w, d, tree, &best);
      if (c == nullptr) continue;
      // A clearly closer partner replaces the pieces found so far: going from 1.0 to 0.7 deletes
      // them, as 0.8 > 0.7, while going to 0.85 keeps them beside the new one.
      if (before * 0.8f > best) idelitemlist_impl(&mine);
      iappitemlist_impl(c, &mine);
    }
    segmentsend.append(mine);
  }
  // From here the pointers in edges dangle; the segments are copies and live on.
  idelitemlist_impl(&list);
  mergecentrelines(tree, true, w, true, &segments);

  std::vector<zitem*> chains = chainsof(segments);
  joinpathends(tree, &chains, w);
  for (zitem*& c : chains) mergecentrelines(nullptr, false, w, false, &c);
  // A merge can leave a chain empty, so the nulls go before the later steps walk the chains.
  chains.erase(std::remove(chains.begin(), chains.end(), nullptr), chains.end());
  dropshadowchains(&chains, w);
  connectdanglingends(tree, &chains, w);
  if (tree != nullptr) trimpathends(tree, &chains, w);

  zitem* result = nullptr;
  listtail resultend(&result);
  for (zitem* c : chains) {
    for (zitem* i = c; i != nullptr; i = i->next) pathitem(i);
    // The centre pieces are copies of bridged edges: a path has no bridges.
    clearlistbridges(c);
    resultend.append(c);
  }
  straightenflatarcs(result);
  // The rings join only now, so they miss the straightening but share in the flattening.
  iappitemlist_impl(rings, &result);
  flattenarcs(result);
  if (tree != nullptr) ideletetree_impl(&tree);
  return result;
}
