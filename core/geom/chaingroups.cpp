// The joints are found through a grid over the items' end points rather than
// a search of a section tree: each step looks at the few items ending near
// one point, and start items are taken in list order from a cursor, so a
// grouping takes about n log n whatever the order of the items.
#include "core/geom/chaingroups.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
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

struct zgroupitem {
  zitem* item;
  zcoord_tag start, end;
  bool used;
};

struct zcellentry {
  uint64_t key;
  uint32_t index;
};

class zendgrid {
 public:
  zendgrid(const std::vector<zgroupitem>& items, float cell) : cell_(cell) {
    entries_.reserve(items.size() * 2);
    for (uint32_t i = 0; i < items.size(); ++i) {
      add(items[i].start, i);
      if (!samepoint(items[i].start, items[i].end)) add(items[i].end, i);
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const zcellentry& a, const zcellentry& b) { return a.key < b.key; });
    first_.reserve(entries_.size());
    for (uint32_t k = 0; k < entries_.size(); ++k) {
      if (k == 0 || entries_[k].key != entries_[k - 1].key) first_.emplace(entries_[k].key, k);
    }
  }

  // Calls fn(index) once for every item with an end in the cells around p.
  template <typename Fn>
  void near(zcoord_tag p, uint32_t stamp, std::vector<uint32_t>* seen, Fn fn) const {
    int64_t cx = 0, cy = 0;
    if (!cellof(p, &cx, &cy)) return;
    for (int64_t dx = -1; dx <= 1; ++dx) {
      for (int64_t dy = -1; dy <= 1; ++dy) {
        const auto it = first_.find(keyof(cx + dx, cy + dy));
        if (it == first_.end()) continue;
        const uint64_t key = it->first;
        for (uint32_t k = it->second; k < entries_.size() && entries_[k].key == key; ++k) {
          const uint32_t i = entries_[k].index;
          if ((*seen)[i] == stamp) continue;
          (*seen)[i] = stamp;
          fn(i);
        }
      }
    }
  }

 private:
  static uint64_t keyof(int64_t cx, int64_t cy) {
    return (static_cast<uint64_t>(cx) << 32) ^ (static_cast<uint64_t>(cy) & 0xffffffffu);
  }

  bool cellof(zcoord_tag p, int64_t* cx, int64_t* cy) const {
    const double x = std::floor(static_cast<double>(p.x) / cell_);
    const double y = std::floor(static_cast<double>(p.y) / cell_);
    if (!(std::fabs(x) < 1e15) || !(std::fabs(y) < 1e15)) return false;
    *cx = static_cast<int64_t>(x);
    *cy = static_cast<int64_t>(y);
    return true;
  }

  void add(zcoord_tag p, uint32_t index) {
    int64_t cx = 0, cy = 0;
    if (cellof(p, &cx, &cy)) entries_.push_back({keyof(cx, cy), index});
  }

  double cell_;
  std::vector<zcellentry> entries_;
  std::unordered_map<uint64_t, uint32_t> first_;
};

int16_t codeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

int16_t pointageof(const zitem* i) {
  return i->type == ITEM_LINE ? asline(i)->pointage : asbezier(i)->pointage;
}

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
    const int c = codeof(g.item);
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
  const zendgrid* grid = nullptr;
  std::vector<uint32_t> seen;
  uint32_t stamp = 0;
  int mode = 0;
  float cosine = 1.0f;
  float gap = GEOMTOL;
  bool gapmode = false;
  zreversal reversal;

  bool reversible(const zitem* z) const {
    if (mode > 2) return false;
    const int c = codeof(z);
    return c < 41 || c > 79 || !reversal.fixed[c];
  }

  bool tangenttest() const { return mode == 1 || mode == 4; }

  // The point lies on a line item near its end (gap mode).
  bool gapjoin(const zitem* z, zcoord_tag p, zcoord_tag end) const {
    if (!gapmode || z->type != ITEM_LINE || !(asline(z)->geom.length > GEOMTOL)) return false;
    return pointdistance(p, end) < gap;
  }

  bool online(const zitem* z, zcoord_tag p) const {
    zcoord_tag on{};
    float pos = 0.0f, sd = 0.0f;
    iprojpoint_impl(p, &asline(z)->geom, &on, &pos, &sd);
    return std::fabs(sd) < GEOMTOL;
  }

  // The one item that joins x at p (forward: x's end, else x's start), or -1.
  int32_t joiner(const zitem* x, uint32_t xi, bool forward, bool* reverse, bool* same) {
    const zcoord_tag p = forward ? items[xi].end : items[xi].start;
    const zcoord_tag tx = tangent(x, forward ? 1 : 0);
    int count = 0;
    int32_t found = -1;
    ++stamp;
    grid->near(p, stamp, &seen, [&](uint32_t zi) {
      if (zi == xi) return;
      const zitem* z = items[zi].item;
      const bool s = codeof(z) == codeof(x) && pointageof(z) == pointageof(x);
      if (!s && (mode == 0 || mode == 1 || mode == 5)) return;
      const zcoord_tag near = forward ? items[zi].start : items[zi].end;
      const zcoord_tag far = forward ? items[zi].end : items[zi].start;
      bool direct;
      if (gapjoin(z, p, near)) direct = online(z, p);
      else direct = samepoint(p, near);
      if (direct && tangenttest()) {
        const float d = forward ? dotprod(tx, tangent(z, 0)) : dotprod(tangent(z, 1), tx);
        direct = d > cosine;
      }
      bool reversed = false;
      if (!direct && reversible(z) && samepoint(p, far)) {
        reversed = true;
        if (tangenttest()) {
          const float d = forward ? dotprod(tx, tangent(z, 1)) : dotprod(tangent(z, 0), tx);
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

  // Takes item zi into the chain at its end (forward) or front.
  void take(uint32_t zi, bool reverse, bool forward, zcoord_tag joint, zitem** head, zitem** tail,
            uint32_t* headi, uint32_t* taili) {
    zgroupitem& g = items[zi];
    g.used = true;
    zitem* z = g.item;
    if (reverse) {
      reverseitem(z);
      std::swap(g.start, g.end);
    }
    // The ends the joints are tested on stay where the item was drawn.
    if (gapmode && z->type == ITEM_LINE) {
      if (forward && pointdistance(g.start, joint) > GEOMTOL) setitemend(2, &joint, z);
      else if (!forward && pointdistance(g.end, joint) > GEOMTOL) setitemend(1, &joint, z);
    }
    if (forward) {
      z->next = nullptr;
      (*tail)->next = z;
      *tail = z;
      *taili = zi;
    } else {
      z->next = *head;
      *head = z;
      *headi = zi;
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
  for (zitem* i = *list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    zgroupitem g{i, {}, {}, false};
    itemstartpt(i, &g.start);
    itemendpt(i, &g.end);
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
  zitem* rest = *list;
  *list = nullptr;
  for (zitem** link = &rest; *link != nullptr;) {
    zitem* i = *link;
    if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) {
      *link = i->next;
      i->next = nullptr;
    } else {
      link = &i->next;
    }
  }
  idelitemlist_impl(&rest);

  const zendgrid grid(w.items, std::max(w.gap, GEOMTOL) * 1.001f);
  w.grid = &grid;
  w.seen.assign(w.items.size(), 0);
  zitemgroup* groups = nullptr;
  zitemgroup* lastgroup = nullptr;
  size_t cursor = 0;
  for (;;) {
    while (cursor < w.items.size() &&
           (w.items[cursor].used || (mode == 5 && !hasnick(w.items[cursor].item))))
      ++cursor;
    if (cursor >= w.items.size()) break;
    uint32_t headi = static_cast<uint32_t>(cursor), taili = headi;
    zitem* head = w.items[headi].item;
    zitem* tail = head;
    w.items[headi].used = true;
    for (int dir = 0; dir < 2; ++dir) {
      const bool forward = dir == 0;
      for (;;) {
        bool reverse = false, same = false;
        const uint32_t xi = forward ? taili : headi;
        const int32_t zi = w.joiner(forward ? tail : head, xi, forward, &reverse, &same);
        if (zi < 0 || w.items[zi].used || !same) break;
        const zcoord_tag joint = forward ? w.items[xi].end : w.items[xi].start;
        w.take(static_cast<uint32_t>(zi), reverse, forward, joint, &head, &tail, &headi, &taili);
      }
    }
    zitemgroup* g = allocitemgroup();
    g->items = head;
    g->next = nullptr;
    zsize_tag e{};
    itemlistextent(head, &e);
    expandextent(&e, GEOMTOL, &g->extent);
    if (lastgroup == nullptr) groups = g;
    else lastgroup->next = g;
    lastgroup = g;
  }
  // Items that started no chain (lines without nicks in mode 5) go.
  for (zgroupitem& g : w.items) {
    if (!g.used) ideleteitem_impl(&g.item);
  }
  return groups;
}

zitemgroup* additemstosection(zdoc_tag* doc, zitem* list, int mode, float tolerance) {
  zitemgroup* groups = groupitemchains(doc, &list, mode, 0.0f, tolerance);
  idelitemlist_impl(&list);
  return groups;
}
