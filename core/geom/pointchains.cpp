#include "core/geom/pointchains.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/recordorder.h"
#include "core/geom/scratchalloc.h"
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

// The section's line and Bezier items as copies in search order, their ends
// (2 i the head and 2 i + 1 the tail of item i) and kinds (0 a line, 1 a
// curve), read while each copy is at hand rather than again from all over
// memory.
std::vector<zitem*> sectionpool(zitemtree* section, zscratchvec<zcoord_tag>* ends, zscratchvec<uint8_t>* kinds) {
  std::vector<zitem*> pool;
  zenviron env;
  initenviron(getcurdoc(), section, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, kTol, nullptr, 0, &identitytrans, 1, &s);
  zitem* it = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
      pool.push_back(it);
      ends->push_back(headof(it));
      ends->push_back(tailof(it));
      kinds->push_back(it->type == ITEM_LINE ? 0 : 1);
    } else {
      ideleteitem_impl(&it);
    }
  }
  if (s != nullptr) endsearch(&s);
  return pool;
}

// The same pool read as the tree's own records, without copying them: the
// chain copies only its own items, in its order, afterwards. False (the
// walk ended) when an item comes from a placed included design, whose copy
// only the search can place.
bool sectionrecords(zitemtree* section, zscratchvec<const zitem*>* pool, zscratchvec<zcoord_tag>* ends) {
  zenviron env;
  initenviron(getcurdoc(), section, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, kTol, nullptr, 0, &identitytrans, 0, &s);
  zitem* it = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &it);
    if (it == nullptr) break;
    const int type = it->type;
    if (type == ITEM_LINE || type == ITEM_BEZIER) {
      if (s->filterlevel != nullptr && s->filterlevel->placementkind != 0) {
        endsearch(&s);
        return false;
      }
      pool->push_back(it);
      ends->push_back(headof(it));
      ends->push_back(tailof(it));
    } else if (type == ITEM_SECTION || type == ITEM_SECEND) {
      // Section markers are made for the caller; every other item is the tree's.
      ideleteitem_impl(&it);
    }
  }
  if (s != nullptr) endsearch(&s);
  return true;
}

// The pool's ends on a grid of cells eight tolerances wide: an end that
// meets the query lies in one of the (at most four) cells that the square
// of the tolerance around it touches. The cells are hashed to slots, and
// the entries are sorted by slot in one counting pass (a slot's entries
// side by side, in pool order, whichever of its cells they lie in), so the
// first live match of every slot is the earliest there and the whole pool
// is never scanned again. The slots' bounds take four bytes a slot (about
// as many slots as entries): on a large design they stay in the cache
// where a table of keys and runs would not, so a step of the walk waits
// for memory mostly for the entries alone; and building it takes two
// passes over the ends instead of a sort of several.
class zendgrid {
 public:
  // Entries 2 i and 2 i + 1 are the head and the tail of item i. What a
  // search reads of an entry (its end, its item and at a slot's first entry
  // where the slot's live entries begin) lies in one record of 16 bytes in
  // the grid's order: a search reads a slot's few records side by side,
  // and never has to wait for the scattered item. The item's other end is
  // read from the points (which outlive the grid) for the one entry found.
  explicit zendgrid(const zscratchvec<zcoord_tag>& points) : points_(&points), ends_(points.size()) {
    const size_t n = points.size();
    while ((size_t{1} << bits_) < n) ++bits_;
    const size_t slots = size_t{1} << bits_;
    at_.assign(slots + 1, 0);
    for (const zcoord_tag& p : points) ++at_[slotof(cell(p.x), cell(p.y))];
    uint32_t sum = 0;
    for (size_t s = 0; s <= slots; ++s) {
      sum += at_[s];
      at_[s] = sum;
    }
    // Placed from the last entry back, each slot's entries keep pool order;
    // at_[s] is then where slot s begins, at_[s + 1] where it ends.
    for (size_t e = n; e-- > 0;) {
      const zcoord_tag p = points[e];
      const uint32_t k = --at_[slotof(cell(p.x), cell(p.y))];
      ends_[k] = {p, static_cast<int>(e), k};
    }
  }
  // The entry (2 i for the head, 2 i + 1 for the tail) of the earliest live
  // item with an end at q, its end and its other end; -1 when none. An end
  // that meets q lies in one of the cells searched, so looking at each
  // entry's own end finds every item with either end there.
  int first(zcoord_tag q, const zscratchvec<uint8_t>& taken, zcoord_tag* end, zcoord_tag* other) {
    int best = -1;
    const zend* found = nullptr;
    nearslots(q, [&](uint32_t head, uint32_t last) {
      uint32_t& live = ends_[head].live;
      while (live < last && taken[static_cast<size_t>(ends_[live].entry >> 1)] != 0) ++live;
      for (size_t k = live; k < last; ++k) {
        const int i = ends_[k].entry >> 1;
        if (best >= 0 && i >= best) break;
        if (taken[static_cast<size_t>(i)] != 0) continue;
        if (meets(ends_[k].point, q)) {
          best = i;
          found = &ends_[k];
          break;
        }
      }
    });
    if (found == nullptr) return -1;
    *end = found->point;
    *other = (*points_)[static_cast<size_t>(found->entry ^ 1)];
    return found->entry;
  }

  // Every query after the first is an end of the item just taken, so what
  // each end meets can be found beforehand, all ends at once, in the grid's
  // order: those searches do not wait for one another, where the walk's
  // do, each for the one before. Entry x then lists the other items with
  // an end that meets x's end, in pool order, each as 2 j + 1 when its head
  // is among those ends, else 2 j. False, with nothing listed, when the
  // lists would outgrow the limit (many ends at one point): each list is
  // read once at most, so the walk stays within it.
  bool link(size_t limit) {
    links_.assign(points_->size(), -1);
    more_.clear();
    size_t total = 0;
    std::vector<int> found;
    const size_t slots = at_.size() - 1;
    for (size_t s = 0; s < slots; ++s) {
     for (uint32_t at = at_[s]; at < at_[s + 1]; ++at) {
      const zend& x = ends_[at];
      const int own = x.entry >> 1;
      found.clear();
      auto gather = [&](uint32_t head, uint32_t last) {
        for (uint32_t k = head; k < last; ++k)
          if ((ends_[k].entry >> 1) != own && meets(ends_[k].point, x.point)) found.push_back(ends_[k].entry);
      };
      // Most ends lie well inside their cell: all that meet them lie in it,
      // in this slot, found without hashing the cells around.
      if (inside(x.point.x) && inside(x.point.y)) gather(at_[s], at_[s + 1]);
      else nearslots(x.point, gather);
      if (found.empty()) continue;
      // Two cells may share a slot: the entries are then met twice. A few
      // entries as a rule: sorted in place.
      if (found.size() > 16) {
        std::sort(found.begin(), found.end());
      } else {
        for (size_t k = 1; k < found.size(); ++k)
          for (size_t m = k; m > 0 && found[m - 1] > found[m]; --m) std::swap(found[m - 1], found[m]);
      }
      found.erase(std::unique(found.begin(), found.end()), found.end());
      int& l = links_[static_cast<size_t>(x.entry)];
      size_t listed = 0;
      size_t list = 0;
      for (size_t k = 0; k < found.size(); ++k) {
        const int j = found[k] >> 1;
        if (k > 0 && (found[k - 1] >> 1) == j) continue;
        const int code = 2 * j + ((found[k] & 1) == 0 ? 1 : 0);
        if (listed == 0) {
          l = code;
        } else {
          if (listed == 1) {
            // The first code moves into the list, which starts with its count.
            list = more_.size();
            more_.push_back(1);
            more_.push_back(l);
            l = -2 - static_cast<int>(list);
          }
          more_.push_back(code);
          ++more_[list];
        }
        ++listed;
      }
      total += listed;
      if (total > limit) {
        links_.clear();
        more_.clear();
        return false;
      }
     }
    }
    return true;
  }
  // The first untaken item listed for entry x (as link codes it), -1 none.
  int nextlinked(int x, const zscratchvec<uint8_t>& taken) const {
    const int l = links_[static_cast<size_t>(x)];
    if (l >= 0) return taken[static_cast<size_t>(l >> 1)] == 0 ? l : -1;
    if (l == -1) return -1;
    const size_t list = static_cast<size_t>(-2 - l);
    const int n = more_[list];
    for (int t = 1; t <= n; ++t) {
      const int code = more_[list + static_cast<size_t>(t)];
      if (taken[static_cast<size_t>(code >> 1)] == 0) return code;
    }
    return -1;
  }

 private:
  struct zend {
    zcoord_tag point;
    int entry;
    // At a slot's first entry: the entries of the slot before this are taken.
    uint32_t live;
  };
  // Cells are found by multiplying with the inverse of their width: the
  // same rounding for the ends filed and the queries keeps every end that
  // meets a query in the cells searched. Their edges lie half a cell off
  // the multiples of the width, so that ends at whole and half units (the
  // usual case in a drawing) lie at cells' centres, not on their edges,
  // where every query would read two or four cells.
  static constexpr double kInverse = 1.0 / (8.0 * 0.005);
  static int64_t cell(double v) {
    const double c = v * kInverse + 0.5;
    if (!(c > -2147483647.0)) return -2147483647;
    if (c > 2147483646.0) return 2147483646;
    const int64_t t = static_cast<int64_t>(c);
    return static_cast<double>(t) > c ? t - 1 : t;
  }
  // True when every point within the reach of v lies in v's cell: v is
  // farther than the reach (an eighth of a cell) from both its edges, by
  // more than the rounding of the products can move them.
  static bool inside(float v) {
    constexpr double kMargin = 0.005 * (1.0 + 1e-4) * kInverse;
    const double c = v * kInverse + 0.5;
    if (!(c > -2147483647.0 && c < 2147483646.0)) return false;
    int64_t t = static_cast<int64_t>(c);
    if (static_cast<double>(t) > c) --t;
    const double f = c - static_cast<double>(t);
    return f > kMargin && f < 1.0 - kMargin;
  }
  size_t slotof(int64_t cx, int64_t cy) const {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits_));
  }
  // Calls visit(head, last) with the entries of each slot (none empty)
  // whose cells the square of the tolerance around q touches.
  template <typename F>
  void nearslots(zcoord_tag q, F visit) const {
    // A little beyond the tolerance: the ends compared in single precision
    // must lie within it.
    constexpr double kReach = 0.005 * (1.0 + 1e-4);
    const int64_t x0 = cell(q.x - kReach), x1 = cell(q.x + kReach);
    const int64_t y0 = cell(q.y - kReach), y1 = cell(q.y + kReach);
    size_t slot[9];
    int cells = 0;
    for (int64_t cx = x0; cx <= x1 && cx <= x0 + 2; ++cx)
      for (int64_t cy = y0; cy <= y1 && cy <= y0 + 2; ++cy) {
        slot[cells] = slotof(cx, cy);
        __builtin_prefetch(&at_[slot[cells]]);
        ++cells;
      }
    for (int c = 0; c < cells; ++c) {
      const uint32_t head = at_[slot[c]], last = at_[slot[c] + 1];
      if (head != last) visit(head, last);
    }
  }
  int bits_ = 4;
  zscratchvec<uint32_t> at_;
  const zscratchvec<zcoord_tag>* points_;
  zscratcharray<zend> ends_;
  // Per entry: the one listed item's code; -1 none; -2 - m when more are
  // listed, at more_[m] (their count first, then their codes in order).
  // Four bytes an entry: on a large design the walk's reads, each waiting
  // for the one before, then mostly find the table in the cache.
  zscratchvec<int> links_;
  zscratchvec<int> more_;
};

// The chain's order from the pool's ends: item i, turned when negative;
// none when the walk strands an item.
bool chainorder(zcoord_tag start, const zscratchvec<zcoord_tag>& ends, zscratchvec<int>* order) {
  const size_t count = ends.size() / 2;
  zscratchvec<uint8_t> taken(count, 0);
  zendgrid grid(ends);
  order->reserve(count);
  zcoord_tag q = start;
  size_t left = count;
  while (left > 0) {
    zcoord_tag end{}, other{};
    const int e = grid.first(q, taken, &end, &other);
    if (e < 0) break;
    const int i = e >> 1;
    taken[static_cast<size_t>(i)] = 1;
    --left;
    // A head that meets goes first; the tail is taken only when it is the
    // end that met and the head does not.
    const bool head = (e & 1) == 0 || meets(other, q);
    if (head) {
      q = (e & 1) == 0 ? other : end;
      order->push_back(i);
    } else {
      q = other;
      order->push_back(-i - 1);
    }
    // From here every query is an end of the item just taken.
    if (order->size() == 1 && left > 0 && grid.link(4 * ends.size() + 64)) {
      int x = head ? 2 * i + 1 : 2 * i;
      while (left > 0) {
        const int code = grid.nextlinked(x, taken);
        if (code < 0) break;
        const int j = code >> 1;
        taken[static_cast<size_t>(j)] = 1;
        --left;
        // Code 2 j + 1: the head meets and goes first, the walk going on
        // from the tail; 2 j: turned.
        if ((code & 1) != 0) {
          order->push_back(j);
          x = 2 * j + 1;
        } else {
          order->push_back(-j - 1);
          x = 2 * j;
        }
      }
      break;
    }
  }
  return left == 0;
}

size_t itemof(int step) { return static_cast<size_t>(step < 0 ? -step - 1 : step); }

// Copies of the tree's records in the chain's order: made one after the
// other, they lie in rising addresses, so walking or deleting the chain
// reads memory forwards; the scattered records are asked for some steps
// ahead, as their copies do not wait for one another.
zitem* copychain(const zscratchvec<const zitem*>& pool, const zscratchvec<int>& order) {
  constexpr size_t kAhead = 8;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < order.size(); ++k) {
    // The pool's entries lie in its order, not the chain's: each is asked
    // for twice as far ahead as the record it names.
    if (k + 2 * kAhead < order.size()) __builtin_prefetch(&pool[itemof(order[k + 2 * kAhead])]);
    if (k + kAhead < order.size()) {
      const char* next = reinterpret_cast<const char*>(pool[itemof(order[k + kAhead])]);
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
    }
    zitem* item = icopyitem_impl(pool[itemof(order[k])]);
    if (order[k] < 0) reverseitem(item);
    item->next = nullptr;
    appenditemtail(item, &head, &tail);
  }
  return head;
}

// The chain over copies the search made (items of placed includes).
zitem* chainofcopies(zcoord_tag start, std::vector<zitem*>& pool, const zscratchvec<zcoord_tag>& ends,
                     const zscratchvec<uint8_t>& kinds) {
  zscratchvec<int> order;
  if (!chainorder(start, ends, &order)) {
    for (zitem*& item : pool) ideleteitem_impl(&item);
    return nullptr;
  }
  zscratchvec<zitem*> chain(order.size());
  zscratchvec<uint8_t> chainkinds(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    chain[k] = pool[itemof(order[k])];
    chainkinds[k] = kinds[itemof(order[k])];
  }
  // The copies lie in the pool's order: walking or deleting the chain
  // would read them from all over memory.
  inaddressorder(chain.data(), chain.size(), chainkinds.data());
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < order.size(); ++k) {
    zitem* item = chain[k];
    if (order[k] < 0) reverseitem(item);
    item->next = nullptr;
    appenditemtail(item, &head, &tail);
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
  zscratchvec<zcoord_tag> ends;
  zscratchvec<const zitem*> records;
  if (sectionrecords(section, &records, &ends)) {
    zscratchvec<int> order;
    if (!chainorder(start, ends, &order)) return nullptr;
    return copychain(records, order);
  }
  ends.clear();
  zscratchvec<uint8_t> kinds;
  std::vector<zitem*> pool = sectionpool(section, &ends, &kinds);
  return chainofcopies(start, pool, ends, kinds);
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
