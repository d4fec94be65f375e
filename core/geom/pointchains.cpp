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

// The pool's ends on a grid of cells twice the tolerance wide: a point
// equal to the query lies in one of the nine cells around it. Each cell
// lists its entries in pool order, so the first live match of every cell
// is the earliest there and the whole pool is never scanned again.
class zendgrid {
 public:
  explicit zendgrid(const std::vector<zitem*>& pool) : pool_(pool), cells_(2.0f * kTol) {
    cells_.reserve(2 * pool.size());
    for (int i = 0; i < static_cast<int>(pool.size()); ++i) {
      cells_.add(headof(pool[i]), i);
      cells_.add(tailof(pool[i]), i);
    }
    cells_.build();
    live_.resize(cells_.runs());
    for (size_t r = 0; r < live_.size(); ++r) live_[r] = cells_.first(static_cast<int>(r));
  }
  // The earliest live item with an end at q; -1 when none.
  int first(zcoord_tag q, const std::vector<uint8_t>& taken) {
    int runs[9];
    cells_.nearruns(q, runs);
    int best = -1;
    for (int run : runs) {
      if (run < 0) continue;
      size_t& live = live_[static_cast<size_t>(run)];
      const size_t end = cells_.last(run);
      while (live < end && taken[cells_.index(live)] != 0) ++live;
      for (size_t k = live; k < end; ++k) {
        const int i = cells_.index(k);
        if (best >= 0 && i >= best) break;
        if (taken[i] != 0) continue;
        if (meets(headof(pool_[i]), q) || meets(tailof(pool_[i]), q)) {
          best = i;
          break;
        }
      }
    }
    return best;
  }

 private:
  const std::vector<zitem*>& pool_;
  zpointcells cells_;
  std::vector<size_t> live_;   // per cell: entries before it are taken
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
