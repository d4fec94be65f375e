#include "core/mfg/itemchains.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/mfg/loops.h"

namespace {

constexpr float kJoin = 0.01f;
constexpr float kStop = 0.005f;

// hypot is dear and most pairs are plainly nearer or farther: it decides
// only distances within a hair of the tolerance, so the answer is the same.
bool near(zcoord_tag a, zcoord_tag b, float tol) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
  const double t2 = static_cast<double>(tol) * tol;
  if (d2 > t2 * 1.000001) return false;
  if (d2 < t2 * 0.999999) return true;
  return std::hypot(dx, dy) < tol;
}

// Items of rule type 0 draw nothing and stop no chain (the nearest point
// passes them by).
bool atstop(const zitem* stop, zcoord_tag p) {
  zcoord_tag nearest{};
  float pos = 0.0f;
  if (nearestlinepos(stop, p, &nearest, &pos) == nullptr) return false;
  return std::hypot(nearest.x - p.x, nearest.y - p.y) < kStop;
}

// What the joining keeps of an item, read once from the item on the way in.
struct zjoinitem {
  zitem* item;
  zcoord_tag start, end;  // as it came
  zsize_tag extent;       // as it came
  bool taken;             // came with the taken mark
};

// The pointage a working set's item carries once it is in a chain.
constexpr int16_t kTakenMark = 0x7FFF;

// What mode 1 compares: the rule type code, pointage and flag byte, which
// lines and Beziers both carry.
uint64_t joinattrs(const zitem* item) {
  const auto code = static_cast<uint16_t>(static_cast<const zitemhdr*>(item)->typecode);
  int16_t pointage = 0;
  uint8_t flag = 0;
  if (item->type == ITEM_LINE) {
    pointage = asline(item)->pointage;
    flag = asline(item)->bridgeset;
  } else {
    pointage = asbezier(item)->pointage;
    flag = asbezier(item)->flag;
  }
  return uint64_t{static_cast<uint16_t>(pointage)} << 16 | uint64_t{flag} << 32 | code;
}

// The continuation of a chain end: which other item touches it, found once
// for every end before any chain grows.
// Packed in one word, the item's number above three flags: 32 bits while
// the numbers fit, so that tracing a chain reads a small table.
constexpr unsigned kOne = 1;      // exactly one other item touches the end
constexpr unsigned kByStart = 2;  // its start lies within the join distance
constexpr unsigned kByEnd = 4;    // its end does
constexpr int kFlagBits = 3;

// Cells of three join distances: a join window (a square of twice the join
// distance) about a point lies within the two by two cells nearest it.
struct zcellspan {
  int64_t x, y;    // the cell holding the point
  int dx, dy;      // the neighbouring column and row the window reaches
};

int64_t cellof(float v, int* side) {
  constexpr double kPerCell = 1.0 / (3.0 * kJoin);
  const double q = static_cast<double>(v) * kPerCell;
  // Points far out (or not numbers) share the outermost cells.
  if (!(q > -1e15)) return *side = 0, -1000000000000000LL;
  if (!(q < 1e15)) return *side = 0, 1000000000000000LL;
  int64_t c = static_cast<int64_t>(q);
  if (static_cast<double>(c) > q) --c;
  *side = q - static_cast<double>(c) < 0.5 ? -1 : 1;
  return c;
}

zcellspan spanof(zcoord_tag p) {
  zcellspan s{};
  s.x = cellof(p.x, &s.dx);
  s.y = cellof(p.y, &s.dy);
  return s;
}

// A cell's place, the same whatever the table's size: the hash of its block
// of eight by eight cells above its place within the block.
constexpr int kBlockBits = 3;

uint64_t cellkey(int64_t x, int64_t y) {
  uint64_t h = static_cast<uint64_t>(x >> kBlockBits) * 0x9E3779B97F4A7C15ull ^
               static_cast<uint64_t>(y >> kBlockBits) * 0xC2B2AE3D27D4EB4Full;
  h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
  constexpr int64_t kMask = (int64_t{1} << kBlockBits) - 1;
  constexpr uint64_t kLocal = (uint64_t{1} << (2 * kBlockBits)) - 1;
  return (h & ~kLocal) | static_cast<uint64_t>((y & kMask) << kBlockBits | (x & kMask));
}

uint64_t cellkey(zcoord_tag p) {
  const zcellspan c = spanof(p);
  return cellkey(c.x, c.y);
}

// The ends are filed by cell in one flat table of offsets into one array of
// points (counted, then filled: no allocation per cell, no growth). A cell's
// bucket keeps it beside its neighbours: blocks of eight by eight cells are
// hashed to pages of 64 buckets and a cell takes its place within its
// block's page. Visiting the buckets in order, the cells around each end lie
// mostly on the same page, so the search walks the table instead of jumping
// about it.
// The cell keys of the ends come from the caller, worked out while it
// waited on the items.
template <class zcontinue>
std::vector<zcontinue> continuations(const std::vector<zjoinitem>& items, const std::vector<uint64_t>& keys) {
  const size_t ends = 2 * items.size();
  auto pointof = [&](size_t e) { return (e & 1) != 0 ? items[e >> 1].end : items[e >> 1].start; };
  int bits = 2 * kBlockBits + 2;
  while ((size_t{1} << bits) < ends) ++bits;
  // Pages of 64 buckets, as many as the table has room for.
  auto bucketof = [bits](uint64_t key) {
    constexpr uint64_t kLocal = (uint64_t{1} << (2 * kBlockBits)) - 1;
    return static_cast<uint32_t>((key >> (64 - (bits - 2 * kBlockBits))) << (2 * kBlockBits) | (key & kLocal));
  };
  std::vector<uint32_t> first((size_t{1} << bits) + 1, 0);
  std::vector<uint32_t> slot(ends);
  for (size_t e = 0; e < ends; ++e) {
    slot[e] = bucketof(keys[e]);
    ++first[slot[e] + 1];
  }
  for (size_t b = 1; b < first.size(); ++b) first[b] += first[b - 1];
  // End numbers fit 32 bits: two billion items would take over a hundred
  // gigabytes before they came here.
  struct zfiled {
    zcoord_tag at;
    uint32_t end;
  };
  std::vector<zfiled> filed(ends);
  for (size_t e = 0; e < ends; ++e) filed[first[slot[e]]++] = {pointof(e), static_cast<uint32_t>(e)};
  // Filling moved each offset to the next bucket's start.
  for (size_t b = first.size() - 1; b > 0; --b) first[b] = first[b - 1];
  first[0] = 0;
  std::vector<zcontinue> out(ends, 0);
  for (const zfiled& h : filed) {
    const zcoord_tag at = h.at;
    const uint32_t self = h.end >> 1;
    int count = 0;
    uint32_t found = 0;
    unsigned flags = 0;
    // The two by two cells nearest the end hold its whole join window; two
    // of them may share a bucket, so an end may be seen twice.
    const zcellspan c = spanof(at);
    for (int a = 0; a < (c.dx != 0 ? 2 : 1) && count < 2; ++a)
      for (int b = 0; b < (c.dy != 0 ? 2 : 1) && count < 2; ++b) {
        const uint32_t k = bucketof(cellkey(c.x + a * c.dx, c.y + b * c.dy));
        for (uint32_t q = first[k]; q < first[k + 1] && count < 2; ++q) {
          const uint32_t i = filed[q].end >> 1;
          if (i == self || !near(filed[q].at, at, kJoin)) continue;
          if (count == 0 || i != found) ++count;
          found = i;
          flags |= (filed[q].end & 1) != 0 ? kByEnd : kByStart;
        }
      }
    if (count == 1) out[h.end] = static_cast<zcontinue>(zcontinue{found} << kFlagBits | flags | kOne);
  }
  return out;
}


// The chains are found on compact tables first (ends, continuations, taken
// and turned marks) and only then are the items turned, snapped and linked,
// chain by chain: a walk along a chain then waits on one small table read
// per item rather than on the items themselves.
template <class zcontinue>
zitemgroup* tracechains(const zitem* stop, int mode, const std::vector<zjoinitem>& items,
                        const std::vector<uint64_t>& keys, const std::vector<uint64_t>& attrs) {
  std::vector<zcontinue> cont;
  if (mode != 0) cont = continuations<zcontinue>(items, keys);
  constexpr uint8_t kTaken = 1, kTurned = 2;
  std::vector<uint8_t> state(items.size(), 0);
  // An item that comes already marked taken seeds no chain and joins none;
  // it still counts at a junction.
  for (size_t k = 0; k < items.size(); ++k)
    if (items[k].taken) state[k] = kTaken;
  auto pointof = [&](size_t e) { return (e & 1) != 0 ? items[e >> 1].end : items[e >> 1].start; };
  // The chain's items: those joined at its start (last joined first), then
  // the seed and those joined at its end.
  std::vector<uint32_t> back, fore;
  zitemgroup* groups = nullptr;
  zitemgroup* lastgroup = nullptr;
  for (uint32_t seed = 0; seed < items.size(); ++seed) {
    if (state[seed] & kTaken) continue;
    state[seed] = kTaken;
    back.clear();
    fore.assign(1, seed);
    if (mode != 0) {
      // Grow at the end, then at the start; a junction of three or more
      // ends (taken items included) stops the chain.
      for (int side = 0; side < 2; ++side) {
        size_t at = 2 * size_t{seed} + (side == 0 ? 1 : 0);
        for (;;) {
          // A user break ends the search: the chain stops at this end.
          if (stoprequested(gwork)) {
            if (msgok()) setmsg("ZZSTOP");
            break;
          }
          if (stop != nullptr && atstop(stop, pointof(at))) break;
          const zcontinue c = cont[at];
          const auto next = static_cast<uint32_t>(c >> kFlagBits);
          if (!(c & kOne) || (state[next] & kTaken)) break;
          if (mode == 1 && attrs[next] != attrs[seed]) break;
          // Forward an item starting here runs on; backward one ending here.
          const bool turned = !(c & (side == 0 ? kByStart : kByEnd));
          state[next] = turned ? kTaken | kTurned : kTaken;
          (side == 0 ? fore : back).push_back(next);
          // The far end of the item as it now lies.
          at = 2 * size_t{next} + ((side == 0) != turned ? 1 : 0);
        }
      }
    }
    const size_t m = back.size() + fore.size();
    auto idat = [&](size_t k) { return k < back.size() ? back[back.size() - 1 - k] : fore[k - back.size()]; };
    // An item's start or end as it now lies.
    auto endof = [&](uint32_t id, bool last) {
      return pointof(2 * size_t{id} + (last != ((state[id] & kTurned) != 0) ? 1 : 0));
    };
    zsize_tag x{};
    clearextent(&x);
    zitem* head = items[idat(0)].item;
    zitem* prev = nullptr;
    for (size_t k = 0; k < m; ++k) {
      // The chain's order is known: fetch the tables' entries and the items
      // a few steps ahead, as they lie anywhere in memory.
      if (k + 16 < m) __builtin_prefetch(&items[idat(k + 16)]);
      if (k + 8 < m) __builtin_prefetch(items[idat(k + 8)].item, 1);
      const uint32_t id = idat(k);
      zitem* item = items[id].item;
      bool changed = (state[id] & kTurned) != 0;
      if (changed) reverselineorbezier(item);
      // Joints apart by less than the join distance are closed by moving
      // the end of the earlier item onto the start of the next (the last
      // onto the first).
      {
        const zcoord_tag e = endof(id, true);
        const zcoord_tag s = endof(idat((k + 1) % m), false);
        const float d = std::hypot(e.x - s.x, e.y - s.y);
        // A full circle's end moved would leave a hair of an arc.
        if (d > 0.0f && d < kJoin && !isfullcircle(item)) {
          if (m == 1 && item->type == ITEM_LINE && asline(item)->geom.radius > 0.0f) {
            // An arc closed on its own start is a whole turn: moving its
            // end alone would leave it no sweep at all.
            zgeomline& g = asline(item)->geom;
            const float before = g.length;
            g.endx = s.x;
            g.endy = s.y;
            g.sweep = g.sweep < 0.0f ? -6.2831853f : 6.2831853f;
            g.length = 6.2831853f * g.radius;
            placebridges(2, item, before);
          } else {
            setitemend(1, &s, item);
          }
          changed = true;
        }
      }
      zsize_tag ix = items[id].extent;
      if (changed) {
        clearextent(&ix);
        iitemextent_impl(item, &ix);
      }
      unionextent(&ix, &x);
      if (prev != nullptr) prev->next = item;
      prev = item;
    }
    zitemgroup* g = allocitemgroup();
    g->items = head;
    g->extent = {x.xmin - kStop, x.xmax + kStop, x.ymin - kStop, x.ymax + kStop};
    g->next = nullptr;
    if (lastgroup == nullptr) groups = g;
    else lastgroup->next = g;
    lastgroup = g;
  }
  for (const zjoinitem& r : items)
    if (r.taken) {
      zitem* item = r.item;
      ideleteitem_impl(&item);
    }
  return groups;
}

}  // namespace

zitemgroup* makeitemchains(const zitem* stop, int mode, zitem* list) {
  // The items are numbered afresh in list order, in steps that keep large
  // lists within the item numbers.
  size_t count = 0;
  for (const zitem* i = list; i != nullptr; i = i->next) ++count;
  const unsigned step = count < 300 ? 100u : count < 3000 ? 10u : 1u;
  unsigned number = 100;
  std::vector<zjoinitem> items;
  std::vector<uint64_t> keys;   // the cells of the ends, for joining
  std::vector<uint64_t> attrs;  // read only in mode 1
  while (list != nullptr) {
    zitem* next = list->next;
    list->next = nullptr;
    static_cast<zitemhdr*>(list)->itemnum = static_cast<uint16_t>(number);
    number += step;
    if (list->type == ITEM_LINE || list->type == ITEM_BEZIER) {
      zjoinitem r{};
      r.item = list;
      r.taken = (list->type == ITEM_LINE ? asline(list)->pointage : asbezier(list)->pointage) == kTakenMark;
      itemstartpt(list, &r.start);
      itemendpt(list, &r.end);
      clearextent(&r.extent);
      iitemextent_impl(list, &r.extent);
      items.push_back(r);
      if (mode != 0) {
        keys.push_back(cellkey(r.start));
        keys.push_back(cellkey(r.end));
      }
      if (mode == 1) attrs.push_back(joinattrs(list));
    } else {
      ideleteitem_impl(&list);
    }
    list = next;
  }
  if (items.empty()) return nullptr;
  if (items.size() < (size_t{1} << (32 - kFlagBits))) return tracechains<uint32_t>(stop, mode, items, keys, attrs);
  return tracechains<uint64_t>(stop, mode, items, keys, attrs);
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
    // The runs are joined as each item comes in: at a junction the run
    // already holding the earlier items has taken its neighbour before a
    // later item can compete for it.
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
