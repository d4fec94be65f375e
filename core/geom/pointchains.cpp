#include "core/geom/pointchains.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/pointcells.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

zcoord_tag headof(const zitem* i) {
  if (i->type == ITEM_LINE) return {asline(i)->geom.startx, asline(i)->geom.starty};
  return asbezier(i)->p[0];
}

zcoord_tag tailof(const zitem* i) {
  if (i->type == ITEM_LINE) return {asline(i)->geom.endx, asline(i)->geom.endy};
  return asbezier(i)->p[3];
}

bool meets(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

// The section's line and Bezier items as copies in search order.
std::vector<zitem*> sectionpool(zitemtree* section) {
  std::vector<zitem*> pool;
  zenviron env;
  initenviron(getcurdoc(), section, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, kTol, nullptr, 0, &identitytrans, 1, &s);
  zitem* it = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) pool.push_back(it);
    else ideleteitem_impl(&it);
  }
  if (s != nullptr) endsearch(&s);
  return pool;
}

// The pool's ends on a grid of cells eight tolerances wide: an end that
// meets the query lies in one of the (at most four) cells that the square
// of the tolerance around it touches. Each cell lists its entries in pool
// order, so the first live match of every cell is the earliest there and
// the whole pool is never scanned again.
class zendgrid {
 public:
  // Entries 2 i and 2 i + 1 are the head and the tail of item i. What a
  // query reads of an entry (its point, its item, and at a cell's first
  // entry where the cell's live entries begin) lies in one record in the
  // grid's order, so a step reads a cell's few records side by side rather
  // than three arrays and the scattered items.
  explicit zendgrid(const std::vector<zitem*>& pool) : cells_(8.0f * kTol, kTol) {
    std::vector<zcoord_tag> points(2 * pool.size());
    cells_.reserve(points.size());
    for (size_t i = 0; i < pool.size(); ++i) {
      points[2 * i] = headof(pool[i]);
      points[2 * i + 1] = tailof(pool[i]);
      cells_.add(points[2 * i], static_cast<int>(2 * i));
      cells_.add(points[2 * i + 1], static_cast<int>(2 * i + 1));
    }
    cells_.build();
    ends_.resize(cells_.entries());
    for (size_t k = 0; k < ends_.size(); ++k) {
      const int e = cells_.index(k);
      ends_[k] = {points[static_cast<size_t>(e)], e >> 1, static_cast<uint32_t>(k)};
    }
  }
  // The earliest live item with an end at q; -1 when none. An end that
  // meets q lies in one of the cells searched, so looking at each entry's
  // own end finds every item with either end there.
  int first(zcoord_tag q, const std::vector<uint8_t>& taken) {
    zpointcells::zspan runs[9];
    const int n = cells_.nearspans(q, runs);
    int best = -1;
    for (int r = 0; r < n; ++r) {
      uint32_t& live = ends_[runs[r].first].live;
      const uint32_t end = runs[r].last;
      while (live < end && taken[static_cast<size_t>(ends_[live].item)] != 0) ++live;
      for (size_t k = live; k < end; ++k) {
        const int i = ends_[k].item;
        if (best >= 0 && i >= best) break;
        if (taken[static_cast<size_t>(i)] != 0) continue;
        if (meets(ends_[k].point, q)) {
          best = i;
          break;
        }
      }
    }
    return best;
  }

 private:
  struct zend {
    zcoord_tag point;
    int item;
    // At a cell's first entry: the entries of the cell before this are taken.
    uint32_t live;
  };
  zpointcells cells_;
  std::vector<zend> ends_;
};

zitem* chainofpool(zcoord_tag start, std::vector<zitem*>& pool) {
  std::vector<uint8_t> taken(pool.size(), 0);
  zendgrid grid(pool);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zcoord_tag q = start;
  size_t left = pool.size();
  while (left > 0) {
    const int i = grid.first(q, taken);
    if (i < 0) break;
    zitem* item = pool[i];
    taken[i] = 1;
    --left;
    if (meets(headof(item), q)) {
      q = tailof(item);
    } else {
      q = headof(item);
      reverseitem(item);
    }
    item->next = nullptr;
    appenditemtail(item, &head, &tail);
  }
  if (left > 0) {
    for (size_t i = 0; i < pool.size(); ++i)
      if (taken[i] == 0) ideleteitem_impl(&pool[i]);
    idelitemlist_impl(&head);
    return nullptr;
  }
  return head;
}

void puttext(char* dest, int size, const char* text) {
  if (dest == nullptr || size <= 0) return;
  const size_t n = std::strlen(text);
  const size_t m = n < static_cast<size_t>(size - 1) ? n : static_cast<size_t>(size - 1);
  std::memcpy(dest, text, m);
  dest[m] = '\0';
}

}  // namespace

bool ischainbroken(const zitem* list) {
  for (const zitem* i = list; i != nullptr && i->next != nullptr; i = i->next) {
    const zcoord_tag e = tailof(i), s = headof(i->next);
    if (std::fabs(e.x - s.x) >= kTol || std::fabs(e.y - s.y) >= kTol) return true;
  }
  return false;
}

zitem* chainfrompoint(zcoord_tag start, zitemtree* section) {
  if (section == nullptr) return nullptr;
  std::vector<zitem*> pool = sectionpool(section);
  return chainofpool(start, pool);
}

zitem* chainendsections(zcoord_tag start, zitemtree* section, char* starttext, char* endtext, int size) {
  zitem* chain = chainfrompoint(start, section);
  zcoord_tag a = start, b = start;
  if (chain != nullptr) chainends(chain, &a, &b);
  if (section == nullptr) return chain;
  zdoc_tag* doc = getcurdoc();
  const zenviron* working = doc != nullptr ? &doc->workenv : nullptr;
  zenviron env;
  initenviron(doc, section, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, kTol, nullptr, 0, &identitytrans, 1, &s);
  zitem* it = nullptr;
  char path[4096];
  while (s != nullptr) {
    nextnearitem(&s, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
      const zcoord_tag h = headof(it), t = tailof(it);
      if (meets(h, a) || meets(t, a)) {
        getrelativepath(&s->environment, working, path, sizeof path);
        puttext(starttext, size, path);
      } else if (meets(t, b) || meets(h, b)) {
        getrelativepath(&s->environment, working, path, sizeof path);
        puttext(endtext, size, path);
      }
    }
    ideleteitem_impl(&it);
  }
  if (s != nullptr) endsearch(&s);
  return chain;
}
