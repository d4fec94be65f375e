// The joints are found through a grid over the items' end points rather than
// a search of a section tree: each step looks at the few ends lying near one
// point, and start items are taken in list order from a cursor, so a grouping
// takes about n log n whatever the order of the items. Every end closer than
// the gap (or 0.005) on both axes is a candidate, as is every item the tree
// search would hand out that can join.
//
// What the joint tests read of an item is kept beside it, and each end knows
// where it lies in the grid, so that a step touches the items it looks at
// once and finds its own cell without a look-up.
#include "core/geom/chaingroups.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

// The key of a cell: the bits of its two coordinates interleaved, so that
// cells near each other mostly sort near each other.
uint64_t spread(uint32_t v) {
  uint64_t x = v;
  x = (x | (x << 16)) & 0x0000ffff0000ffffull;
  x = (x | (x << 8)) & 0x00ff00ff00ff00ffull;
  x = (x | (x << 4)) & 0x0f0f0f0f0f0f0f0full;
  x = (x | (x << 2)) & 0x3333333333333333ull;
  x = (x | (x << 1)) & 0x5555555555555555ull;
  return x;
}

uint64_t cellkey(int64_t cx, int64_t cy) {
  return spread(static_cast<uint32_t>(cx + 0x80000000ll)) | (spread(static_cast<uint32_t>(cy + 0x80000000ll)) << 1);
}

// The cell of a point; false for coordinates too large for a cell number.
bool cellat(double x, double y, double cell, int64_t* cx, int64_t* cy) {
  const double fx = std::floor(x / cell);
  const double fy = std::floor(y / cell);
  if (!(std::fabs(fx) < 1e15) || !(std::fabs(fy) < 1e15)) return false;
  *cx = static_cast<int64_t>(fx);
  *cy = static_cast<int64_t>(fy);
  return true;
}

struct zgroupitem {
  zitem* item;
  zcoord_tag start, end;
  int16_t code;
  int16_t pointage;
  uint32_t seen;          // the last query that looked at the item
  uint32_t cell[2];       // grid entries of the start and the end
};

// One end of an item in the grid.
struct zcellentry {
  uint64_t key;
  uint32_t index;   // item index * 2 + (1 for the end)
};

// The items' ends bucketed by cells much larger than the join tolerance and
// sorted by cell; a query scans the one to four cells its box overlaps: its
// own point's cell from that end's entry, others found by a binary search.
// A stable sort by key, byte by byte from the lowest; bytes that are the
// same in every key (the high ones, for a design of ordinary size) are
// skipped.
void sortbykey(std::vector<zcellentry>* v) {
  const size_t n = v->size();
  if (n < 2) return;
  uint64_t any = 0, all = ~0ull;
  for (const zcellentry& e : *v) {
    any |= e.key;
    all &= e.key;
  }
  const uint64_t varying = any ^ all;
  std::vector<zcellentry> other(n);
  std::vector<zcellentry>* from = v;
  std::vector<zcellentry>* to = &other;
  for (int shift = 0; shift < 64; shift += 8) {
    if (((varying >> shift) & 0xffu) == 0) continue;
    size_t start[257] = {};
    for (const zcellentry& e : *from) ++start[((e.key >> shift) & 0xffu) + 1];
    for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
    for (const zcellentry& e : *from) (*to)[start[(e.key >> shift) & 0xffu]++] = e;
    std::swap(from, to);
  }
  if (from != v) v->swap(*from);
}

class zendgrid {
 public:
  // The items are put in the order their ends first come in the grid, so
  // that a walk along a chain reads neighbouring records; *where receives
  // the new place of each item.
  zendgrid(std::vector<zgroupitem>* items, float reach, std::vector<uint32_t>* where)
      : reach_(reach), cell_(64.0 * reach) {
    const uint32_t n = static_cast<uint32_t>(items->size());
    entries_.reserve(static_cast<size_t>(n) * 2);
    for (uint32_t i = 0; i < n; ++i) {
      (*items)[i].cell[0] = (*items)[i].cell[1] = kNone;
      add((*items)[i].start, 2 * i);
      add((*items)[i].end, 2 * i + 1);
    }
    sortbykey(&entries_);
    // Gathered in grid order; the records wanted a little later are fetched
    // ahead, as they lie anywhere in the list order.
    where->assign(n, kNone);
    std::vector<zgroupitem> placed;
    placed.reserve(n);
    const size_t m = entries_.size();
    for (size_t k = 0; k < m; ++k) {
      if (k + 16 < m) __builtin_prefetch(&(*items)[entries_[k + 16].index / 2]);
      const uint32_t i = entries_[k].index / 2;
      if ((*where)[i] != kNone) continue;
      (*where)[i] = static_cast<uint32_t>(placed.size());
      placed.push_back((*items)[i]);
    }
    for (uint32_t i = 0; i < n; ++i) {
      if ((*where)[i] != kNone) continue;  // an item off the grid
      (*where)[i] = static_cast<uint32_t>(placed.size());
      placed.push_back((*items)[i]);
    }
    items->swap(placed);
    for (uint32_t k = 0; k < entries_.size(); ++k) {
      zcellentry& e = entries_[k];
      e.index = 2 * (*where)[e.index / 2] + e.index % 2;
      (*items)[e.index / 2].cell[e.index % 2] = k;
    }
  }

  // Calls fn(index) once for every item with an end within the reach of p
  // on both axes; own is the grid entry of p itself (kNone when p has none).
  template <typename Fn>
  void near(zcoord_tag p, uint32_t own, uint32_t stamp, std::vector<zgroupitem>* items, Fn fn) const {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!cellof(p.x - reach_, p.y - reach_, &x0, &y0) || !cellof(p.x + reach_, p.y + reach_, &x1, &y1)) return;
    const uint64_t ownkey = own != kNone ? entries_[own].key : ~0ull;
    for (int64_t cx = x0; cx <= x1; ++cx) {
      for (int64_t cy = y0; cy <= y1; ++cy) {
        const uint64_t key = keyof(cx, cy);
        uint32_t k;
        if (key == ownkey) {
          k = own;
          while (k > 0 && entries_[k - 1].key == key) --k;
        } else {
          k = find(key);
        }
        for (; k < entries_.size() && entries_[k].key == key; ++k) {
          const zcellentry& e = entries_[k];
          zgroupitem& g = (*items)[e.index / 2];
          const zcoord_tag at = e.index % 2 != 0 ? g.end : g.start;
          if (!(std::fabs(at.x - p.x) < reach_) || !(std::fabs(at.y - p.y) < reach_)) continue;
          if (g.seen == stamp) continue;
          g.seen = stamp;
          fn(e.index / 2);
        }
      }
    }
  }

  static constexpr uint32_t kNone = 0xffffffffu;

 private:
  static uint64_t keyof(int64_t cx, int64_t cy) { return cellkey(cx, cy); }
  // The first entry of the cell, or past the end when the cell is empty.
  // Cells so much larger than the reach make this the rare case.
  uint32_t find(uint64_t key) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const zcellentry& e, uint64_t k) { return e.key < k; });
    return static_cast<uint32_t>(it - entries_.begin());
  }

  bool cellof(double x, double y, int64_t* cx, int64_t* cy) const { return cellat(x, y, cell_, cx, cy); }

  void add(zcoord_tag p, uint32_t index) {
    int64_t cx = 0, cy = 0;
    if (cellof(p.x, p.y, &cx, &cy)) entries_.push_back({keyof(cx, cy), index});
  }

  float reach_;
  double cell_;
  std::vector<zcellentry> entries_;
};

zcoord_tag tangent(const zitem* i, int end) {
  zcoord_tag t{};
  itemtangentat(i, end, &t);
  return t;
}

bool hasnick(const zitem* i) {
  return i->type == ITEM_LINE && asline(i)->bridge != nullptr && asline(i)->bridge->nickcount > 0;
}

// Special rules whose rule type does not allow them to be turned round.
struct zreversal {
  bool fixed[80] = {};
};

// Looks the special rules of the items up once; false with the code when the
// rule types cannot be had.
bool readreversal(zdoc_tag* doc, const std::vector<zgroupitem>& items, zreversal* out) {
  bool looked[80] = {};
  for (const zgroupitem& g : items) {
    const int c = g.code;
    if (c < 41 || c > 79 || looked[c]) continue;
    looked[c] = true;
    const zruletype* r = findruletype(doc, c);
    if (!msgok()) return false;
    if (r == nullptr) continue;
    const int t = r->gentype;
    out->fixed[c] = t == 3 || t == 9 || t == 10 || t == 11 || t == 12;
  }
  return true;
}

struct zgrouping {
  std::vector<zgroupitem> items;
  // Taken into a chain, by item: apart from the records, so that the search
  // for the next start in list order reads little.
  std::vector<uint8_t> used;
  const zendgrid* grid = nullptr;
  uint32_t stamp = 0;
  int mode = 0;
  float cosine = 1.0f;
  float gap = GEOMTOL;
  bool gapmode = false;
  zreversal reversal;

  bool reversible(const zgroupitem& z) const {
    if (mode > 2) return false;
    return z.code < 41 || z.code > 79 || !reversal.fixed[z.code];
  }

  bool tangenttest() const { return mode == 1 || mode == 4; }

  // In gap mode a long line whose near end lies within the gap joins when
  // the point lies on its line.
  bool gapjoin(const zgroupitem& z, zcoord_tag p, zcoord_tag end) const {
    if (!gapmode || z.item->type != ITEM_LINE || !(asline(z.item)->geom.length > GEOMTOL)) return false;
    return pointdistance(p, end) < gap;
  }

  static bool online(const zitem* z, zcoord_tag p) {
    zcoord_tag on{};
    float pos = 0.0f, sd = 0.0f;
    iprojpoint_impl(p, &asline(z)->geom, &on, &pos, &sd);
    return std::fabs(sd) < GEOMTOL;
  }

  // The one item that joins item xi at its end (forward) or start, or -1.
  int32_t joiner(uint32_t xi, bool forward, bool* reverse, bool* same) {
    const zgroupitem& x = items[xi];
    const zcoord_tag p = forward ? x.end : x.start;
    const zcoord_tag tx = tangenttest() ? tangent(x.item, forward ? 1 : 0) : zcoord_tag{};
    int count = 0;
    int32_t found = -1;
    ++stamp;
    items[xi].seen = stamp;
    grid->near(p, x.cell[forward ? 1 : 0], stamp, &items, [&](uint32_t zi) {
      const zgroupitem& z = items[zi];
      const bool s = z.code == x.code && z.pointage == x.pointage;
      if (!s && (mode == 0 || mode == 1 || mode == 5)) return;
      const zcoord_tag near = forward ? z.start : z.end;
      const zcoord_tag far = forward ? z.end : z.start;
      bool direct;
      if (gapjoin(z, p, near)) direct = online(z.item, p);
      else direct = samepoint(p, near);
      if (direct && tangenttest()) {
        const float d = forward ? dotprod(tx, tangent(z.item, 0)) : dotprod(tangent(z.item, 1), tx);
        direct = d > cosine;
      }
      bool reversed = false;
      if (!direct && reversible(z) && samepoint(p, far)) {
        reversed = true;
        if (tangenttest()) {
          const float d = forward ? dotprod(tx, tangent(z.item, 1)) : dotprod(tangent(z.item, 0), tx);
          reversed = -cosine > d;
        }
      }
      if (!direct && !reversed) return;
      ++count;
      found = static_cast<int32_t>(zi);
      *reverse = reversed;
      *same = s;
    });
    return count == 1 ? found : -1;
  }

  // Takes item zi into the chain at its end (forward) or front, its extent
  // into the chain's.
  void take(uint32_t zi, bool reverse, bool forward, zcoord_tag joint, zitem** head, zitem** tail,
            zsize_tag* extent) {
    zgroupitem& g = items[zi];
    used[zi] = 1;
    zitem* z = g.item;
    if (reverse) {
      reverseitem(z);
      std::swap(g.start, g.end);
      std::swap(g.cell[0], g.cell[1]);
    }
    // The ends the joints are tested on stay where the item was drawn.
    if (gapmode && z->type == ITEM_LINE) {
      if (forward && pointdistance(g.start, joint) > GEOMTOL) setitemend(2, &joint, z);
      else if (!forward && pointdistance(g.end, joint) > GEOMTOL) setitemend(1, &joint, z);
    }
    zsize_tag e;
    clearextent(&e);
    iitemextent_impl(z, &e);
    unionextent(&e, extent);
    if (forward) {
      z->next = nullptr;
      (*tail)->next = z;
      *tail = z;
    } else {
      z->next = *head;
      *head = z;
    }
  }
};

}  // namespace

zitemgroup* groupitemchains(zdoc_tag* doc, zitem** list, int mode, float angle, float gap) {
  if (*list == nullptr) return nullptr;
  zgrouping w;
  w.mode = mode;
  w.cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
  w.gapmode = gap > GEOMTOL;
  w.gap = w.gapmode ? gap : GEOMTOL;
  std::vector<zitem*> others;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) {
      others.push_back(i);
      continue;
    }
    zgroupitem g{};
    g.item = i;
    itemstartpt(i, &g.start);
    itemendpt(i, &g.end);
    g.code = static_cast<zitemhdr*>(i)->typecode;
    g.pointage = i->type == ITEM_LINE ? asline(i)->pointage : asbezier(i)->pointage;
    w.items.push_back(g);
  }
  if (mode <= 2 && !readreversal(doc != nullptr ? doc : getcurdoc(), w.items, &w.reversal)) return nullptr;
  if (w.gapmode) {
    // Closing a gap moves a line's start and so its bridges: that is tried
    // on a copy of a bridged line before anything changes.
    for (const zgroupitem& g : w.items) {
      if (g.item->type != ITEM_LINE || asline(g.item)->bridge == nullptr) continue;
      zitem* copy = icopyitem_impl(g.item);
      setitemend(2, &g.end, copy);
      ideleteitem_impl(&copy);
      if (!msgok()) return nullptr;
      break;
    }
  }

  // The list is taken over: its other items go, its lines and curves are
  // linked into the chains.
  *list = nullptr;
  for (zitem* i : others) ideleteitem_impl(&i);

  // The grid reorders the items by place; the chains still start in list
  // order.
  std::vector<uint32_t> listorder;
  const zendgrid grid(&w.items, std::max(w.gap, GEOMTOL) * 1.001f, &listorder);
  w.grid = &grid;
  w.used.assign(w.items.size(), 0);
  zitemgroup* groups = nullptr;
  zitemgroup* lastgroup = nullptr;
  size_t cursor = 0;
  for (;;) {
    while (cursor < listorder.size() && (w.used[listorder[cursor]] != 0 ||
                                         (mode == 5 && !hasnick(w.items[listorder[cursor]].item))))
      ++cursor;
    if (cursor >= listorder.size()) break;
    uint32_t headi = listorder[cursor], taili = headi;
    zitem* head = w.items[headi].item;
    zitem* tail = head;
    head->next = nullptr;
    w.used[headi] = 1;
    zsize_tag extent;
    clearextent(&extent);
    {
      zsize_tag e;
      clearextent(&e);
      iitemextent_impl(head, &e);
      unionextent(&e, &extent);
    }
    for (int dir = 0; dir < 2; ++dir) {
      const bool forward = dir == 0;
      for (;;) {
        bool reverse = false, same = false;
        const uint32_t xi = forward ? taili : headi;
        const int32_t zi = w.joiner(xi, forward, &reverse, &same);
        if (zi < 0 || w.used[zi] != 0 || !same) break;
        const zcoord_tag joint = forward ? w.items[xi].end : w.items[xi].start;
        w.take(static_cast<uint32_t>(zi), reverse, forward, joint, &head, &tail, &extent);
        (forward ? taili : headi) = static_cast<uint32_t>(zi);
      }
    }
    zitemgroup* g = allocitemgroup();
    g->items = head;
    g->next = nullptr;
    expandextent(&extent, GEOMTOL, &g->extent);
    if (lastgroup == nullptr) groups = g;
    else lastgroup->next = g;
    lastgroup = g;
  }
  // Items that started no chain (lines without nicks in mode 5) go.
  for (size_t i = 0; i < w.items.size(); ++i) {
    if (w.used[i] == 0) ideleteitem_impl(&w.items[i].item);
  }
  return groups;
}

zitemgroup* additemstosection(zdoc_tag* doc, zitem* list, int mode, float tolerance) {
  zitemgroup* groups = groupitemchains(doc, &list, mode, 0.0f, tolerance);
  idelitemlist_impl(&list);
  return groups;
}
