// Connected order of rule items. Start points are kept in a grid of cells
// one tolerance wide so that finding the group that continues a chain does
// not walk all groups (dies hold many thousands of chains).
#include "core/mfg/chainorder.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/mfg/laserhelpers.h"

using namespace laserpath;

namespace {

constexpr int kSizeOnly = 215;

int64_t cellkey(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); }
// Coordinates far beyond any sheet share the outermost cells rather than
// overflow the cell arithmetic.
int64_t cellof(float v) {
  const double c = std::floor(v / kTol);
  return static_cast<int64_t>(c < -1e9 ? -1e9 : (c > 1e9 ? 1e9 : c));
}

struct zends {
  std::unordered_multimap<int64_t, size_t> cells;
  void add(zcoord_tag p, size_t k) {
    if (std::isfinite(p.x) && std::isfinite(p.y)) cells.emplace(cellkey(cellof(p.x), cellof(p.y)), k);
  }
  template <class F>
  void near(zcoord_tag p, F&& f) const {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const int64_t cx = cellof(p.x), cy = cellof(p.y);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto r = cells.equal_range(cellkey(cx + dx, cy + dy));
        for (auto it = r.first; it != r.second; ++it) f(it->second);
      }
  }
};

uint8_t penof(const zitem* i) { return isline(i) ? asline(i)->bridgeset : 0; }

zitemgroup* chainsof(zdoc_tag* doc, zitem* list, int closed) {
  if (!closed) {
    zitemgroup* g = additemstosection(doc, list, 0, kTol);
    clearpending();
    return g;
  }
  // One chaining per pen, the pens in the order they first occur.
  std::vector<uint8_t> pens;
  std::vector<zitem*> heads, tails;
  for (zitem* it = list; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    size_t k = 0;
    while (k < pens.size() && pens[k] != penof(it)) ++k;
    if (k == pens.size()) {
      pens.push_back(penof(it));
      heads.push_back(nullptr);
      tails.push_back(nullptr);
    }
    appenditemtail(it, &heads[k], &tails[k]);
    it = next;
  }
  zitemgroup* all = nullptr;
  zitemgroup** tail = &all;
  for (zitem* h : heads) {
    *tail = additemstosection(doc, h, 0, kTol);
    clearpending();
    while (*tail != nullptr) tail = &(*tail)->next;
  }
  return all;
}

}  // namespace

zitemgroup* orderchains(zdoc_tag* doc, const zoutputtooling*, int, int, int closed, int sizeonlymode, zitem* items,
                        zlaserprocesserrors*) {
  if (items == nullptr) return nullptr;
  zitemgroup* groups = chainsof(doc, items, closed);
  if (groups == nullptr || groups->next == nullptr) {
    dropemptyitemgroups(&groups);
    return groups;
  }
  std::vector<zitemgroup*> g, empty;
  for (zitemgroup* p = groups; p != nullptr; p = p->next) (p->items != nullptr ? g : empty).push_back(p);
  for (zitemgroup* p : empty) freeitemgroup(&p);
  if (g.empty()) return nullptr;
  zends starts, ends;
  for (size_t k = 0; k < g.size(); ++k) {
    starts.add(chainstart(g[k]->items), k);
    if (sizeonlymode > 0 && codeof(g[k]->items) == kSizeOnly) ends.add(chainend(g[k]->items), k);
  }
  std::vector<char> used(g.size(), 0);
  std::vector<zitemgroup*> order;
  order.reserve(g.size());
  size_t nextfree = 0;
  size_t cur = 0;
  for (;;) {
    used[cur] = 1;
    order.push_back(g[cur]);
    const zcoord_tag e = chainend(g[cur]->items);
    const int code = codeof(g[cur]->items);
    // 0: same rule type, 1: size-only piece, 2: any other.
    size_t best = g.size();
    int rank = 3;
    bool flip = false;
    starts.near(e, [&](size_t k) {
      if (used[k] || !same(chainstart(g[k]->items), e)) return;
      const int c = codeof(g[k]->items);
      const int r = c == code ? 0 : c == kSizeOnly ? 1 : 2;
      if (r < rank || (r == rank && k < best)) {
        rank = r;
        best = k;
        flip = false;
      }
    });
    if (rank > 1)
      ends.near(e, [&](size_t k) {
        if (used[k] || !same(chainend(g[k]->items), e)) return;
        if (rank > 1 || k < best) {
          rank = 1;
          best = k;
          flip = true;
        }
      });
    if (best == g.size()) {
      while (nextfree < g.size() && used[nextfree]) ++nextfree;
      if (nextfree == g.size()) break;
      best = nextfree;
    } else if (flip) {
      reverseitemlist(&g[best]->items);
    }
    cur = best;
  }
  zitemgroup* head = nullptr;
  zitemgroup** link = &head;
  for (zitemgroup* p : order) {
    *link = p;
    link = &p->next;
  }
  *link = nullptr;
  return head;
}

zitem* joinchaingroups(zitemgroup** groups) { return mergeitemgroups(groups); }
