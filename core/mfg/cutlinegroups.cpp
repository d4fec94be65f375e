// The single cut lines of a cut section gathered into long paths that the
// table cuts in one go: chained, split at sharp corners, joined across short
// straight gaps where that is safe, put into a short travel order and
// written back as "G1", "G2", ....
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/oneupoutlines.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

using namespace samplegeom;

namespace {

// Touching boxes count as meeting. With grow 0.5, a box that ends at x = 1 still meets one that
// begins at x = 1.5.
bool boxmeets(const zsize_tag& a, const zsize_tag& b, float grow) {
  return a.xmin - grow <= b.xmax && b.xmin <= a.xmax + grow && a.ymin - grow <= b.ymax && b.ymin <= a.ymax + grow;
}

// The middle point of an item and its unit direction there.
void itemmiddle(const zitem* i, zcoord_tag* p, zcoord_tag* dir) {
  // Weights 1, 3, 3, 1 over 8 give the curve point at parameter 1/2. Control points (0,0), (0,4),
  // (4,4), (4,0) give the middle (2,3) and the direction (1,0).
  if (i->type == ITEM_BEZIER) {
    const zcoord_tag* q = asbezier(i)->p;
    *p = {0.125f * (q[0].x + 3 * q[1].x + 3 * q[2].x + q[3].x), 0.125f * (q[0].y + 3 * q[1].y + 3 * q[2].y + q[3].y)};
    // This is the derivative at 1/2 without its constant factor, which drops out when the vector
    // is scaled to unit length. A zero vector falls back to (1,0), so there is no division by
    // zero.
    zcoord_tag d{(q[2].x + q[3].x - q[0].x - q[1].x), (q[2].y + q[3].y - q[0].y - q[1].y)};
    const float l = std::hypot(d.x, d.y);
    *dir = l > 0 ? zcoord_tag{d.x / l, d.y / l} : zcoord_tag{1, 0};
    return;
  }
  // Every type other than a Bezier is read through asline here, so callers must pass only items
  // for which that holds.
  const zgeomline& g = asline(i)->geom;
  *p = pointalong(g, g.length / 2);
  *dir = tangentat(i, *p);
}

// Tells whether a nick lies on the middle of the gap from p1 to p2. Only the midpoint is measured
// against the nicks, within kTol; the box around the gap just prunes the tree walk. A null tree
// means no nicks.
bool nickat(zitemtree* nicktree, zcoord_tag p1, zcoord_tag p2) {
  if (nicktree == nullptr) return false;
  const zcoord_tag mid{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
  const zsize_tag box{std::fmin(p1.x, p2.x) - kTol, std::fmax(p1.x, p2.x) + kTol, std::fmin(p1.y, p2.y) - kTol,
                      std::fmax(p1.y, p2.y) + kTol};
  bool found = false;
  struct walk {
    static void node(const zitemtree* n, const zsize_tag& box, zcoord_tag mid, bool* found) {
      // Include nodes are skipped with everything below them, and the first hit ends the rest of
      // the walk.
      if (n == nullptr || *found || n->kind == TREE_INCLUDE) return;
      if (n->kind == TREE_LEAF) {
        const zitem* i = n->item;
        if (i == nullptr || !boxmeets(n->extent, box, 0.0f)) return;
        if (i->type == ITEM_LINE && distancetoitem(asline(i)->geom, mid) <= kTol) *found = true;
        // The nicks of curved strip rules are curves themselves.
        float t = 0;
        zcoord_tag on{};
        // The result is compared with kTol squared, unlike the plain distance used for lines
        // above, so the two limits must not be swapped.
        if (i->type == ITEM_BEZIER && projpointbezier(&mid, 0.0001f, i, &t, &on) <= kTol * kTol) *found = true;
        return;
      }
      // A branch is pruned only when its extent is a real box. One with xmin above xmax says
      // nothing about its children, so they are still visited.
      if (n->extent.xmin <= n->extent.xmax && !boxmeets(n->extent, box, 0.0f)) return;
      node(n->left, box, mid, found);
      node(n->right, box, mid, found);
    }
  };
  walk::node(nicktree, box, mid, &found);
  return found;
}

void recomputeextent(zitemgroup* g) { itemlistextent(g->items, &g->extent); }

}  // namespace

// End 1 is the start of the chain, any other value its end. The tangent points out of the chain at
// both: a line from (0,0) to (1,0) gives (-1,0) at end 1 and (1,0) at end 2. Two chains that
// continue each other straight therefore have opposite tangents, which the join test relies on. An
// empty chain leaves both outputs untouched.
void groupendtangent(const zitem* first, int end, zcoord_tag* point, zcoord_tag* tangent) {
  if (first == nullptr) return;
  if (end == 1) {
    *point = startof(first);
    const zcoord_tag t = starttangent(first);
    *tangent = {-t.x, -t.y};
    return;
  }
  // The walk starts at the item passed in, so a caller that already knows the last item can pass
  // that and skip the walk.
  const zitem* last = first;
  while (last->next != nullptr) last = last->next;
  *point = endof(last);
  *tangent = endtangent(last);
}

void splitgroupsatcorners(zitemgroup** groups) {
  if (groups == nullptr) return;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    for (zitem* i = g->items; i != nullptr && i->next != nullptr; i = i->next) {
      // 0.95 is the cosine of about 18 degrees; a sharper turn splits the chain. Four sides of a
      // square in one chain have three inner joints and become four groups. The joint from the
      // last item back to the first is not tested.
      if (dot(endtangent(i), starttangent(i->next)) < 0.95f) {
        zitemgroup* n = allocitemgroup();
        n->items = i->next;
        i->next = nullptr;
        // The rest goes in directly behind g, so the outer loop comes to it next and splits it at
        // its own first corner. That is why one break per group is enough.
        n->next = g->next;
        g->next = n;
        break;
      }
    }
  }
  // Extents wait until all splits are done, since a split shortens one group and leaves the new
  // one without a computed extent.
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) recomputeextent(g);
}

namespace {

// A uniform grid of cells over the plane: the near searches of the join
// scan look at the few cells around a point instead of at every group.
// Cells are found through one open-addressed table and hold their entries
// as chains through one array: a big run has hundreds of thousands of
// cells, and a heap block per cell made every look-up a cache miss.
template <typename T>
struct zcellgrid {
  float cell = 1.0f;
  struct entry {
    // Next entry of the same cell as an index, -1 at the end. Indices stay valid when the entries
    // vector grows; pointers would not.
    T value;
    int32_t next;
  };
  std::vector<int64_t> keys;   // kNoCell where a slot is free
  std::vector<int32_t> heads;  // first entry of the slot's cell, -1 none
  std::vector<entry> entries;
  size_t used = 0;
  static constexpr int64_t kNoCell = INT64_MIN;

  // The home slot of a cell: blocks of 8 x 8 cells are spread over the
  // table, the cells of a block lie side by side in it, so that the
  // searches around neighbouring points read the same few cache lines.
  static uint64_t mix(uint64_t k) {
    // Undoes key(): the upper half is cx, the lower half cy with its sign restored. Cell (9,-1)
    // lies in block (1,-1), and its low six bits are 1 * 8 + 7 = 15.
    const int64_t cx = static_cast<int64_t>(k) >> 32;
    const int64_t cy = static_cast<int32_t>(static_cast<uint32_t>(k));
    uint64_t b = (static_cast<uint64_t>(cx >> 3) << 32) ^ static_cast<uint32_t>(cy >> 3);
    b ^= b >> 33;
    b *= 0xff51afd7ed558ccdULL;
    b ^= b >> 33;
    return (b << 6) | static_cast<uint64_t>(((cx & 7) << 3) | (cy & 7));
  }
  int64_t key(int64_t cx, int64_t cy) const { return (cx << 32) ^ (cy & 0xffffffff); }
  // Rounds down, also below zero: with cell 0.5, -0.3 falls in cell -1 and 0.3 in cell 0. A plain
  // cast would put both in cell 0.
  int64_t coord(float v) const { return static_cast<int64_t>(std::floor(v / cell)); }
  void reserve(size_t cells) {
    // The size stays a power of two because slots are found by masking with size - 1. Room for 100
    // cells gives 256 slots. An already larger table is left alone.
    size_t cap = 16;
    while (cap < cells * 2) cap *= 2;
    if (cap <= keys.size()) return;
    rehash(cap);
  }
  void rehash(size_t cap) {
    std::vector<int64_t> oldkeys(cap, kNoCell);
    std::vector<int32_t> oldheads(cap, -1);
    // After the swap the members are the empty new table and the locals hold the former one. Only
    // the heads move to new slots; the entry chains are index based and stay as they are.
    oldkeys.swap(keys);
    oldheads.swap(heads);
    for (size_t k = 0; k < oldkeys.size(); ++k)
      if (oldkeys[k] != kNoCell) heads[slotfor(oldkeys[k])] = oldheads[k];
  }
  // The slot of the cell, free when it has none yet.
  size_t slotfor(int64_t k) {
    const size_t m = keys.size() - 1;
    size_t at = mix(static_cast<uint64_t>(k)) & m;
    while (keys[at] != kNoCell && keys[at] != k) at = (at + 1) & m;
    if (keys[at] == kNoCell) {
      keys[at] = k;
      ++used;
    }
    return at;
  }
  int32_t first(int64_t k) const {
    if (keys.empty()) return -1;
    const size_t m = keys.size() - 1;
    // Linear probing stops only at the key or at a free slot, so the table must never be
    // completely full.
    for (size_t at = mix(static_cast<uint64_t>(k)) & m;; at = (at + 1) & m) {
      if (keys[at] == k) return heads[at];
      if (keys[at] == kNoCell) return -1;
    }
  }
  void addtocell(int64_t k, T v) {
    // Growth comes before the slot is looked up, because a rehash would make the slot index stale.
    if (keys.empty() || (used + 1) * 2 > keys.size()) rehash(keys.empty() ? 16 : keys.size() * 2);
    const size_t at = slotfor(k);
    // The new entry goes to the front of its cell's chain, so a cell is read newest first.
    entries.push_back({v, heads[at]});
    heads[at] = static_cast<int32_t>(entries.size() - 1);
  }
  void add(zcoord_tag p, T v) { addtocell(key(coord(p.x), coord(p.y)), v); }
  void addbox(const zsize_tag& b, T v) {
    const int64_t x0 = coord(b.xmin), x1 = coord(b.xmax), y0 = coord(b.ymin), y1 = coord(b.ymax);
    // A huge box (a sheet outline item) is kept once per row of cells it
    // spans at most 4,096 cells wide; beyond that it goes into every cell.
    for (int64_t x = x0; x <= x1 && x - x0 < 4096; ++x)
      for (int64_t y = y0; y <= y1 && y - y0 < 4096; ++y) addtocell(key(x, y), v);
  }
  // The point must fall in the same cell as the one given to add(), as the cell is worked out from
  // it again. At most one matching entry is unlinked.
  void remove(zcoord_tag p, T v) {
    const int64_t k = key(coord(p.x), coord(p.y));
    if (keys.empty()) return;
    const size_t m = keys.size() - 1;
    size_t at = mix(static_cast<uint64_t>(k)) & m;
    while (keys[at] != k) {
      if (keys[at] == kNoCell) return;
      at = (at + 1) & m;
    }
    // Only the chain is changed. The entry stays in the array and the slot keeps its key, because
    // freeing the slot would cut the probe path to keys stored beyond it.
    for (int32_t* link = &heads[at]; *link >= 0; link = &entries[static_cast<size_t>(*link)].next)
      if (entries[static_cast<size_t>(*link)].value == v) {
        *link = entries[static_cast<size_t>(*link)].next;
        return;
      }
  }
  template <typename F>
  void near(const zsize_tag& b, F&& fn) const {
    // The box is widened to whole cells, so fn also gets values outside it and must test the exact
    // distance itself. A value stored with addbox can arrive once for each cell it shares with the
    // search.
    const int64_t x0 = coord(b.xmin), x1 = coord(b.xmax), y0 = coord(b.ymin), y1 = coord(b.ymax);
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y)
        for (int32_t e = first(key(x, y)); e >= 0; e = entries[static_cast<size_t>(e)].next)
          fn(entries[static_cast<size_t>(e)].value);
  }
};

// A group end by the group's position in the list.
struct zgroupend {
  // Index into the order array of joincutgroups. It stays fixed for the whole run, as joined
  // groups leave a null there instead of moving the others up.
  int seq;
  int end;
  bool operator==(const zgroupend& o) const { return seq == o.seq && end == o.end; }
};

// box: the line's own box. Only items whose extent meets it grown by the
// tolerance are asked; their middles lie within 0.02 of the line.
bool runsalonggrid(const zcellgrid<const zitem*>& middles, zcoord_tag p1, zcoord_tag u, float e,
                   const zsize_tag& box) {
  bool found = false;
  const zsize_tag reach{box.xmin - 0.02f, box.xmax + 0.02f, box.ymin - 0.02f, box.ymax + 0.02f};
  middles.near(reach, [&](const zitem* i) {
    if (found) return;
    zsize_tag ext;
    itemextent(nullptr, i, 1, &ext);
    if (!boxmeets(ext, box, kTol)) return;
    zcoord_tag m, d;
    itemmiddle(i, &m, &d);
    const zcoord_tag v{m.x - p1.x, m.y - p1.y};
    const float along = dot(v, u);
    const float off = std::fabs(cross(u, v));
    // As u has unit length, off is the distance from the line and along the position on it. With
    // p1 at (0,0), u (1,0) and e 0.5, a middle at (0.2,0.01) counts if kTol is below 0.2 and the
    // item runs within about 8 degrees of u. The absolute value makes the item's own direction
    // irrelevant.
    if (off < 0.02f && along > kTol && along < e - kTol && std::fabs(dot(d, u)) > 0.99f) found = true;
  });
  return found;
}

bool crossesgrid(const zcellgrid<const zitem*>& barriers, const zitem* probe, const zsize_tag& box) {
  bool found = false;
  barriers.near(box, [&](const zitem* i) {
    // Items of other types never block a join. For the rest, one intersection with the probe is
    // enough.
    if (found || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) return;
    zsize_tag e;
    itemextent(nullptr, i, 1, &e);
    if (!boxmeets(e, box, kTol)) return;
    int16_t count = 0;
    intentry en[kMaxIntEntries];
    intitems(probe, i, kTol, &count, en);
    if (count > 0) found = true;
  });
  return found;
}

}  // namespace

void joincutgroups(zdoc_tag*, zpathnode* outlines, float maxjoingap, zitem* loops, zitemtree* nicktree,
                   zitemgroup** groups) {
  if (groups == nullptr || *groups == nullptr) return;
  // The added tolerance lets a gap of exactly maxjoingap pass the strict E < G test.
  const float G = maxjoingap + kTol;
  // The angle is 1.5 degrees, so k is about 0.99966.
  const float k = std::cos(0.0261799f);
  // Cells at least as wide as G keep an end search to about three cells each way; the lower limit
  // stops a tiny gap setting from making very small cells.
  const float cell = std::fmax(G, 0.05f);
  zcellgrid<zgroupend> ends;
  zcellgrid<const zitem*> middles;
  zcellgrid<const zitem*> barriers;
  ends.cell = middles.cell = barriers.cell = cell;
  int n = 0;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) ++n;
  ends.reserve(static_cast<size_t>(n) * 2);
  middles.reserve(static_cast<size_t>(n) * 2);
  ends.entries.reserve(static_cast<size_t>(n) * 2);
  // The count starts again as the group's position. It must run in the same list order as the
  // order array below, since both use the same numbers.
  n = 0;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    for (int e = 1; e <= 2; ++e) {
      zcoord_tag p, t;
      groupendtangent(g->items, e, &p, &t);
      ends.add(p, {n, e});
    }
    ++n;
    for (const zitem* i = g->items; i != nullptr; i = i->next) {
      zcoord_tag m, d;
      itemmiddle(i, &m, &d);
      middles.add(m, i);
    }
  }
  for (zpathnode* p = outlines; p != nullptr; p = p->next)
    for (const zitem* i = p->items; i != nullptr; i = i->next) {
      zsize_tag e;
      itemextent(nullptr, i, 1, &e);
      barriers.addbox(e, i);
    }
  for (const zitem* i = loops; i != nullptr; i = i->next) {
    zsize_tag e;
    itemextent(nullptr, i, 1, &e);
    barriers.addbox(e, i);
  }
  // The groups by position, with their last items: joins neither walk the
  // list nor the chains.
  std::vector<zitemgroup*> order;
  // Kept up to date by every join; endof reads the end of a group from here.
  std::vector<zitem*> lastof;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    order.push_back(g);
    zitem* l = g->items;
    while (l != nullptr && l->next != nullptr) l = l->next;
    lastof.push_back(l);
  }
  // Reads the group as it is now, so ends must be fetched before a join alters the chains. Inside
  // this function the name hides the endof for single items.
  auto endof = [&](int g, int end, zcoord_tag* p, zcoord_tag* t) {
    if (end == 1) {
      groupendtangent(order[static_cast<size_t>(g)]->items, 1, p, t);
      return;
    }
    groupendtangent(lastof[static_cast<size_t>(g)], 2, p, t);
  };
  // One scratch line reused for all crossing tests. It belongs to no group and is deleted at the
  // end.
  zlineitem* probe = newlinexy(0, 0, 1, 0);
  std::vector<zgroupend> candidates;
  // A join gives a group a new outer end that may reach further groups, so passes repeat until one
  // finds nothing. Each join empties one place in order, so the loop ends.
  bool anyjoin = true;
  while (anyjoin) {
    anyjoin = false;
    for (size_t li = 0; li < order.size(); ++li) {
      zitemgroup* L = order[li];
      if (L == nullptr) continue;
      const int ls = static_cast<int>(li);
      bool joined = false;
      for (int lend = 1; lend <= 2 && !joined; ++lend) {
        zcoord_tag p1, t1;
        endof(ls, lend, &p1, &t1);
        candidates.clear();
        const zsize_tag around{p1.x - G, p1.x + G, p1.y - G, p1.y + G};
        ends.near(around, [&](const zgroupend& c) {
          // A group is never joined to itself; that would link its chain into a ring.
          if (c.seq != ls) candidates.push_back(c);
        });
        // The grid returns ends by cell and insertion history. Sorting makes the result
        // independent of that: the first acceptable end by list position wins, not the nearest.
        std::sort(candidates.begin(), candidates.end(), [&](const zgroupend& a, const zgroupend& b) {
          return a.seq != b.seq ? a.seq < b.seq : a.end < b.end;
        });
        for (const zgroupend& c : candidates) {
          const int ms = c.seq;
          zitemgroup* M = order[static_cast<size_t>(ms)];
          const int mend = c.end;
          zcoord_tag p2, t2;
          endof(ms, mend, &p2, &t2);
          const float E = dist(p1, p2);
          zcoord_tag u{0, 0};
          if (E >= kTol) u = {(p2.x - p1.x) / E, (p2.y - p1.y) / E};
          bool ok = false;
          // Touching ends need no link, only a straight run through: outward tangents must oppose
          // within 1.5 degrees. Nicks and barriers are not asked, as there is no gap to cut.
          if (E < kTol && dot(t1, t2) < -k) {
            // Across a gap, both groups must aim at each other along the link: t1 with u, t2
            // against it. The cheap angle tests come before the nick and crossing searches.
            ok = true;
          } else if (E < G && dot(t1, u) > k && dot(t2, u) < -k && !nickat(nicktree, p1, p2)) {
            probe->geom.startx = p1.x;
            probe->geom.starty = p1.y;
            probe->geom.endx = p2.x;
            probe->geom.endy = p2.y;
            probe->geom.length = E;
            const zsize_tag box{std::fmin(p1.x, p2.x), std::fmax(p1.x, p2.x), std::fmin(p1.y, p2.y),
                                std::fmax(p1.y, p2.y)};
            ok = !crossesgrid(barriers, probe, box);
          }
          if (ok && E > 0.1f) {
            // A longer link is refused when an existing item already runs along it, so that the
            // stretch is not cut twice.
            const zsize_tag box{std::fmin(p1.x, p2.x), std::fmax(p1.x, p2.x), std::fmin(p1.y, p2.y),
                                std::fmax(p1.y, p2.y)};
            if (runsalonggrid(middles, p1, u, E, box)) ok = false;
          }
          if (!ok) continue;
          // Both groups' ends leave the grid; the joined group's come back.
          for (int g : {ls, ms})
            for (int e = 1; e <= 2; ++e) {
              // Done before any reversal or linking, while the ends are still the points under
              // which they were stored.
              zcoord_tag p, t;
              endof(g, e, &p, &t);
              ends.remove(p, {g, e});
            }
          zitem*& llast = lastof[li];
          // The join is always made at L's tail, so L is turned round when its start is the
          // matching end. Its former first item is then the last one.
          if (lend == 1) {
            zitem* oldfirst = L->items;
            reverseitemlist(&L->items);
            llast = oldfirst;
          }
          if (E > kTol) {
            zlineitem* link = newlinexy(p1.x, p1.y, p2.x, p2.y);
            link->typecode = static_cast<int16_t>(rulecode(L->items));
            llast->next = link;
            llast = link;
            // The link counts as an existing item from now on, so later joins see it in the
            // overlap test.
            zcoord_tag m, d;
            itemmiddle(link, &m, &d);
            middles.add(m, link);
          }
          zitem* mlast = lastof[static_cast<size_t>(ms)];
          // M must begin at p2. With L from (0,0) to (1,0) and M from (2,0) to (1.2,0), M's end
          // matches; M is reversed and the path runs 0, 1, 1.2, 2 along x.
          if (mend == 2) {
            zitem* oldfirst = M->items;
            reverseitemlist(&M->items);
            mlast = oldfirst;
          }
          llast->next = M->items;
          llast = mlast;
          // The items now hang in L's chain, so M gives up its pointer before it is freed. The
          // null in order makes later passes skip it.
          M->items = nullptr;
          order[static_cast<size_t>(ms)] = nullptr;
          lastof[static_cast<size_t>(ms)] = nullptr;
          M->next = nullptr;
          freeitemgroup(&M);
          L->extent = {std::fmin(L->extent.xmin, std::fmin(p2.x, p1.x)), std::fmax(L->extent.xmax, std::fmax(p2.x, p1.x)),
                       std::fmin(L->extent.ymin, std::fmin(p2.y, p1.y)), std::fmax(L->extent.ymax, std::fmax(p2.y, p1.y))};
          // The merged chain is entered under L's position with its two outer ends; the ends at
          // the joint are gone from the grid.
          for (int e = 1; e <= 2; ++e) {
            zcoord_tag p, t;
            endof(ls, e, &p, &t);
            ends.add(p, {ls, e});
          }
          // Leaves both inner loops, since p1 and the candidate list describe the chain before the
          // join. Another join for this group waits for the next pass.
          joined = true;
          anyjoin = true;
          break;
        }
      }
    }
  }
  // The list again in its order, without the groups joined into others.
  zitemgroup* head = nullptr;
  zitemgroup** tail = &head;
  for (zitemgroup* g : order) {
    if (g == nullptr) continue;
    recomputeextent(g);
    *tail = g;
    tail = &g->next;
  }
  *tail = nullptr;
  *groups = head;
  zitem* p = probe;
  ideleteitem_impl(&p);
}

void groupcutlines(zdoc_tag* doc, zitemtree* nicktree, float maxjoingap, zitemtree* cutsection) {
  if (cutsection == nullptr) return;
  // All work is done on copies, so every early return leaves the cut section unchanged.
  zitem* items = icopyitemlist_impl(gettreeitems(cutsection, nullptr), nullptr);
  if (items == nullptr) return;
  zitemgroup* groups = groupitemchains(doc, &items, 0, 0.0f, kTol);
  if (groups == nullptr) {
    idelitemlist_impl(&items);
    clearmsg();
    return;
  }
  for (zitemgroup* g = groups; g != nullptr; g = g->next) recomputeextent(g);
  splitgroupsatcorners(&groups);

  // Barriers: the one-up outlines of a layout, else the closed loops of the
  // cut lines themselves.
  zpathnode* outlines = nullptr;
  // Only one of outlines and loopitems gets filled, depending on the branch below; the other stays
  // null and adds no barriers.
  zitem* loopitems = nullptr;
  zitemtree* l1 = doc != nullptr ? samplesubsection(doc->rootsection, "L1") : nullptr;
  if (l1 != nullptr) {
    zholesec* loops = nullptr;
    oneuploops(doc, &loops, nullptr, kTol);
    clearmsg();
    for (zholesec* r = loops; r != nullptr; r = r->next) {
      zitem* copy = icopyitemlist_impl(r->items, nullptr);
      if (copy != nullptr) appendpathlist(&outlines, newpathnode(copy));
    }
    CleanUpHoleSecStruct_impl(&loops);
  } else {
    zitem* copy = nullptr;
    zitem* copytail = nullptr;
    for (zitemgroup* g = groups; g != nullptr; g = g->next) {
      zitem* t = nullptr;
      zitem* c = icopyitemlist_impl(g->items, &t);
      if (c == nullptr) continue;
      if (copy == nullptr) copy = c;
      else copytail->next = c;
      // The tail is remembered so that each copied group is appended without walking the whole
      // list again.
      copytail = t != nullptr ? t : c;
      while (copytail->next != nullptr) copytail = copytail->next;
    }
    zitemtree* tree = nullptr;
    if (copy != nullptr) treeadditems(doc, copy, 0, &tree);
    zholesec* loops = nullptr;
    int16_t count = 0, stroke = 0;
    float gross = 0, net = 0;
    int32_t open = 0;
    zitem* gaps = nullptr;
    if (tree != nullptr) formloops(7, 0.1f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
    clearmsg();
    idelitemlist_impl(&gaps);
    for (zholesec* r = loops; r != nullptr; r = r->next) {
      if (r->cls == 2) continue;
      zholesec* next = r->next;
      // The loop is cut off from its followers while it is copied and linked back afterwards, so
      // that the walk and the later delete see the full list.
      r->next = nullptr;
      zitem* c = copyloopitems(r);
      iappitemlist_impl(loopitems, &c);
      loopitems = c;
      r->next = next;
    }
    deletelooplist(&loops);
    if (tree != nullptr) ideletetree_impl(&tree);
  }
  joincutgroups(doc, outlines, maxjoingap, loopitems, nicktree, &groups);
  freepathnodes(&outlines);
  idelitemlist_impl(&loopitems);

  zpathnode* list = nullptr;
  zpathnode** tail = &list;
  // Items pass from each group to a path node. The group's pointer is cleared before it is freed,
  // so that the items have one owner.
  while (groups != nullptr) {
    zitemgroup* g = groups;
    groups = g->next;
    g->next = nullptr;
    zpathnode* n = newpathnode(g->items);
    g->items = nullptr;
    n->reversible = 1;
    n->orderflag = 1;
    *tail = n;
    tail = &n->next;
    freeitemgroup(&g);
  }
  // Ordering keeps the number of paths: a list too long to number is
  // refused before the orderer runs, and the cut section stays as it was.
  // The groups are numbered in round steps whatever the view's numbering
  // increment.
  const int n = countpathlist(list);
  int s = 100;
  if (n > 0) itemnumberstep(100, 29900, n, 0, &s);
  if (s <= 0) {
    freepathnodes(&list);
    return;
  }
  orderpathlist(1, nullptr, &list);
  // From here on the old contents are gone; everything that can refuse the job has to come before
  // this.
  cleartreenode(cutsection);
  // An inverted box is the empty extent: the first real box merged into it by minimum and maximum
  // replaces every side.
  cutsection->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  cutsection->hasconstr = 0;
  int k = 0;
  while (list != nullptr) {
    zpathnode* p = list;
    list = p->next;
    char name[16];
    std::snprintf(name, sizeof name, "G%d", ++k);
    // With a step of 100, G1, G2 and G3 get the numbers 100, 200 and 300. Names and numbers follow
    // the travel order, not the order of the groups.
    addlistsection(doc, p->items, name, 100 + (k - 1) * s, cutsection);
    // The section has taken the items, so the node is emptied before it goes back to the pool.
    p->items = nullptr;
    poolpathnode(p);
  }
  updateancestors(cutsection);
}
