#include "core/mfg/itemchains.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/mfg/loops.h"

namespace {

constexpr float kJoin = 0.01f;
constexpr float kStop = 0.005f;

bool near(zcoord_tag a, zcoord_tag b, float tol) { return std::hypot(a.x - b.x, a.y - b.y) <= tol; }

bool sameattrs(const zitem* a, const zitem* b) {
  if (a->type != b->type) return false;
  if (a->type == ITEM_LINE)
    return asline(a)->typecode == asline(b)->typecode && asline(a)->pointage == asline(b)->pointage &&
           asline(a)->bridgeset == asline(b)->bridgeset;
  return static_cast<const zitemhdr*>(a)->typecode == static_cast<const zitemhdr*>(b)->typecode;
}

bool atstop(const zitem* stop, zcoord_tag p) {
  for (const zitem* s = stop; s != nullptr; s = s->next) {
    zcoord_tag nearest{};
    float pos = 0.0f, d = 0.0f;
    if (projpointitem(p, s, &nearest, &pos, &d) && std::fabs(d) <= kStop) return true;
  }
  return false;
}

}  // namespace

namespace {

// End points of the working set hashed on a grid of the join distance, so
// each chain end looks at a few cells only.
struct zendgrid {
  std::unordered_map<int64_t, std::vector<int>> cells;
  static int64_t key(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }
  // Points far out (or not numbers) share the outermost cells.
  static int64_t cell(float v) {
    const double c = std::floor(static_cast<double>(v) / kJoin);
    if (!(c > -1e15)) return -1000000000000000LL;
    if (!(c < 1e15)) return 1000000000000000LL;
    return static_cast<int64_t>(c);
  }
  void add(zcoord_tag p, int id) {
    std::vector<int>& c = cells[key(cell(p.x), cell(p.y))];
    if (c.empty() || c.back() != id) c.push_back(id);
  }
  template <class F>
  void near(zcoord_tag p, F f) const {
    const int64_t cx = cell(p.x), cy = cell(p.y);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        const auto it = cells.find(key(cx + dx, cy + dy));
        if (it == cells.end()) continue;
        for (int id : it->second) f(id);
      }
  }
};

// Joints apart by less than the join distance are closed by moving the end
// of the earlier item onto the start of the next (the last onto the first).
void snapchainjoints(zitem* chain) {
  for (zitem* i = chain; i != nullptr; i = i->next) {
    zitem* n = i->next != nullptr ? i->next : chain;
    if (n == i) break;
    zcoord_tag e{}, s{};
    itemendpt(i, &e);
    itemstartpt(n, &s);
    const float d = std::hypot(e.x - s.x, e.y - s.y);
    if (d > 0.0f && d < kJoin) setitemend(1, &s, i);
  }
}

}  // namespace

zitemgroup* makeitemchains(const zitem* stop, int mode, zitem* list) {
  std::vector<zitem*> items;
  while (list != nullptr) {
    zitem* next = list->next;
    list->next = nullptr;
    if (list->type == ITEM_LINE || list->type == ITEM_BEZIER) items.push_back(list);
    else ideleteitem_impl(&list);
    list = next;
  }
  zendgrid grid;
  std::vector<zcoord_tag> starts(items.size()), ends(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    itemstartpt(items[i], &starts[i]);
    itemendpt(items[i], &ends[i]);
    grid.add(starts[i], static_cast<int>(i));
    grid.add(ends[i], static_cast<int>(i));
  }
  std::vector<uint8_t> taken(items.size(), 0);
  zitemgroup* groups = nullptr;
  zitemgroup* lastgroup = nullptr;
  for (size_t seed = 0; seed < items.size(); ++seed) {
    if (taken[seed]) continue;
    taken[seed] = 1;
    zitem* head = items[seed];
    zitem* tail = head;
    int headid = static_cast<int>(seed), tailid = headid;
    if (mode != 0) {
      // Grow at the end, then at the start; a junction of three or more
      // ends (taken items included) stops the chain.
      for (int side = 0; side < 2; ++side) {
        for (;;) {
          const zcoord_tag at = side == 0 ? ends[static_cast<size_t>(tailid)] : starts[static_cast<size_t>(headid)];
          if (atstop(stop, at)) break;
          const int self = side == 0 ? tailid : headid;
          int found = -1, count = 0;
          bool reversed = false;
          grid.near(at, [&](int i) {
            if (i == self) return;
            const bool bystart = near(starts[static_cast<size_t>(i)], at, kJoin);
            const bool byend = near(ends[static_cast<size_t>(i)], at, kJoin);
            if (!bystart && !byend) return;
            ++count;
            found = i;
            // Forward an item starting here runs on; backward one ending here.
            reversed = side == 0 ? !bystart : !byend;
          });
          if (count != 1 || taken[static_cast<size_t>(found)]) break;
          zitem* item = items[static_cast<size_t>(found)];
          if (mode == 1 && !sameattrs(item, head)) break;
          taken[static_cast<size_t>(found)] = 1;
          if (reversed) {
            reverselineorbezier(item);
            std::swap(starts[static_cast<size_t>(found)], ends[static_cast<size_t>(found)]);
          }
          if (side == 0) {
            tail->next = item;
            tail = item;
            tailid = found;
          } else {
            item->next = head;
            head = item;
            headid = found;
          }
        }
      }
      snapchainjoints(head);
    }
    zitemgroup* g = allocitemgroup();
    g->items = head;
    zsize_tag e{};
    itemlistextent(head, &e);
    g->extent = {e.xmin - kStop, e.xmax + kStop, e.ymin - kStop, e.ymax + kStop};
    g->next = nullptr;
    if (lastgroup == nullptr) groups = g;
    else lastgroup->next = g;
    lastgroup = g;
  }
  return groups;
}

zitem* makerectchain(float x1, float y1, float x2, float y2) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  appenditemtail(newlinexy(x1, y1, x2, y1), &head, &tail);
  appenditemtail(newlinexy(x2, y1, x2, y2), &head, &tail);
  appenditemtail(newlinexy(x2, y2, x1, y2), &head, &tail);
  appenditemtail(newlinexy(x1, y2, x1, y1), &head, &tail);
  return head;
}

void straightenflippedarc(zitem* item, float limit) {
  if (item == nullptr || item->type != ITEM_LINE) return;
  zgeomline& g = asline(item)->geom;
  if (g.radius > 0.0f && g.length > g.radius + limit) {
    g.radius = -1.0f;
    g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
  }
}

void movechainstart(zcoord_tag point, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  zcoord_tag nearest{};
  float c = 0.0f;
  const zitem* found = nearestlinepos(*chain, point, &nearest, &c);
  if (found == nullptr || found->type != ITEM_LINE) return;
  zitem* item = const_cast<zitem*>(found);
  zgeomline& g = asline(item)->geom;
  zcoord_tag foot{};
  float d = 0.0f, sd = 0.0f;
  iprojpoint_impl(point, &g, &foot, &d, &sd);
  zitem* last = *chain;
  zitem* before = nullptr;
  for (zitem* i = *chain; i->next != nullptr; i = i->next) {
    if (i->next == item) before = i;
    last = i->next;
  }
  if (d > g.length - kStop) {
    if (item->next == nullptr) return;
    // The next item starts the ring.
    last->next = *chain;
    *chain = item->next;
    item->next = nullptr;
    return;
  }
  if (c < kStop) {
    if (before == nullptr) return;
    last->next = *chain;
    before->next = nullptr;
    *chain = item;
    return;
  }
  const float length = g.length;
  zitem* second = icopyitem_impl(item);
  setitemend(3, &point, item);
  setitemend(4, &point, second);
  straightenflippedarc(item, length);
  straightenflippedarc(second, length);
  // The copy starts the chain, the ring follows, the first half ends it.
  zitem* head = *chain;
  second->next = item->next;
  item->next = nullptr;
  zitem* tail = second;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = head != item ? head : item;
  if (head != item) before->next = item;
  *chain = second;
}

namespace {

struct zrun {
  zitem* head;
  zcoord_tag start, end;
};

bool meets(zcoord_tag a, zcoord_tag b, float tolerance) {
  const float d = std::hypot(a.x - b.x, a.y - b.y);
  return d < tolerance && d < 1e10f;
}

void readrunends(zrun* r) { chainends(r->head, &r->start, &r->end); }

// One pass over the runs; true when it joined any.
bool joinpass(std::vector<zrun>& runs, float tolerance) {
  bool joined = false;
  for (size_t a = 0; a < runs.size(); ++a) {
    if (runs[a].head == nullptr) continue;
    size_t found = runs.size();
    int how = 0;
    for (size_t b = 0; b < runs.size(); ++b) {
      if (b == a || runs[b].head == nullptr) continue;
      if (meets(runs[a].end, runs[b].start, tolerance)) found = b, how = 0;
      if (meets(runs[a].end, runs[b].end, tolerance)) found = b, how = 1;
      if (meets(runs[a].start, runs[b].start, tolerance)) found = b, how = 2;
    }
    if (found == runs.size()) continue;
    if (how == 1) reverseitemlist(&runs[found].head);
    if (how == 2) reverseitemlist(&runs[a].head);
    iappitemlist_impl(runs[found].head, &runs[a].head);
    runs[found].head = nullptr;
    readrunends(&runs[a]);
    joined = true;
  }
  return joined;
}

void clearcrossingmarks(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    int16_t& code = static_cast<zitemhdr*>(i)->typecode;
    if (code >= 30000) code = static_cast<int16_t>(code - 30000);
  }
}

// The tree's items cut at their crossings, chained in item order; the nodes
// go back to the pool and the marks the cutting left are cleared.
zitem* crossingpieces(zitemtree** tree, float tolerance) {
  intersecttrees(*tree, *tree, tolerance);
  zitem* list = nullptr;
  gettreeitems(*tree, &list);
  releasetree(tree);
  clearcrossingmarks(list);
  return list;
}

}  // namespace

zitem* joinitemsbyends(const zitem* list, float tolerance) {
  std::vector<zrun> runs;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zitem* copy = icopyitem_impl(i);
    copy->next = nullptr;
    zrun r{copy, {}, {}};
    readrunends(&r);
    runs.push_back(r);
    while (joinpass(runs, tolerance)) {
    }
  }
  zitem* out = nullptr;
  for (zrun& r : runs)
    if (r.head != nullptr) iappitemlist_impl(r.head, &out);
  return out;
}

void splitlistatcrossings(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zitemtree* tree = treeadditems(nullptr, *list, 0, nullptr);
  *list = crossingpieces(&tree, 0.0125f);
}

void splittreeatcrossings(zitemtree** tree) {
  if (tree == nullptr || *tree == nullptr) return;
  zitem* list = crossingpieces(tree, kStop);
  *tree = treeadditems(nullptr, list, 0, nullptr);
}

zitem* closedchainpart(const zitem* chain, zcoord_tag from, zcoord_tag to) {
  if (chain == nullptr) return nullptr;
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  splitchainatpoint(from, &copy);
  float fraction = 0.0f;
  zcoord_tag at{};
  const zitem* item = nearestchainitem(copy, to, &fraction, &at);
  zitem* before = nullptr;
  zitem* after = nullptr;
  if (item != nullptr) splitchainatitem(copy, at, fraction, item, &before, &after);
  idelitemlist_impl(&after);
  idelitemlist_impl(&copy);
  return before;
}

void nearestchainpoints(zcoord_tag p, const zitem* chain, zcoord_tag* nearest, zcoord_tag* alternative,
                        float* position, float* altposition) {
  struct zkept {
    zcoord_tag at;
    float distance, position;
  };
  zkept kept[4];
  for (zkept& k : kept) k = {p, 1e10f, 0.0f};
  float before = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag at{};
    float along = 0.0f, d = 0.0f;
    if (projpointitem(p, i, &at, &along, &d)) {
      d = std::fabs(d);
      // Equal distances keep the earlier item first.
      for (int k = 0; k < 4; ++k) {
        if (kept[k].distance > d) {
          for (int m = 3; m > k; --m) kept[m] = kept[m - 1];
          kept[k] = {at, d, before + along};
          break;
        }
      }
    }
    before += itemlength(i);
  }
  *nearest = kept[0].at;
  *position = kept[0].position;
  *alternative = kept[0].at;
  *altposition = kept[0].position;
  float farthest = 0.0f;
  for (int k = 1; k < 4; ++k) {
    if (!(kept[k].distance < kept[0].distance + kStop)) continue;
    const float apart = std::hypot(kept[k].at.x - kept[0].at.x, kept[k].at.y - kept[0].at.y);
    if (apart > farthest) {
      farthest = apart;
      *alternative = kept[k].at;
      *altposition = kept[k].position;
    }
  }
}
