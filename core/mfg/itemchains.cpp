#include "core/mfg/itemchains.h"

#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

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

zitemgroup* makeitemchains(const zitem* stop, int mode, zitem* list) {
  std::vector<zitem*> items;
  while (list != nullptr) {
    zitem* next = list->next;
    list->next = nullptr;
    items.push_back(list);
    list = next;
  }
  std::vector<bool> taken(items.size(), false);
  zitemgroup* groups = nullptr;
  for (size_t seed = 0; seed < items.size(); ++seed) {
    if (taken[seed]) continue;
    taken[seed] = true;
    zitem* head = items[seed];
    zitem* tail = head;
    if (mode != 0) {
      // Grow at the end, then at the start.
      for (int side = 0; side < 2; ++side) {
        for (;;) {
          zcoord_tag at{};
          if (side == 0) itemendpt(tail, &at);
          else itemstartpt(head, &at);
          if (atstop(stop, at)) break;
          int found = -1, count = 0;
          bool reversed = false;
          for (size_t i = 0; i < items.size(); ++i) {
            if (taken[i] || (mode == 1 && !sameattrs(items[i], head))) continue;
            zcoord_tag s{}, e{};
            itemstartpt(items[i], &s);
            itemendpt(items[i], &e);
            const bool bystart = near(s, at, kJoin), byend = near(e, at, kJoin);
            if (!bystart && !byend) continue;
            ++count;
            found = static_cast<int>(i);
            reversed = side == 0 ? !bystart : !byend;
          }
          if (count != 1) break;
          taken[found] = true;
          zitem* item = items[found];
          if (reversed) reverselineorbezier(item);
          if (side == 0) {
            tail->next = item;
            tail = item;
          } else {
            item->next = head;
            head = item;
          }
        }
      }
    }
    zitemgroup* g = allocitemgroup();
    g->items = head;
    zsize_tag e{};
    itemlistextent(head, &e);
    g->extent = {e.xmin - kStop, e.xmax + kStop, e.ymin - kStop, e.ymax + kStop};
    g->next = nullptr;
    appenditemgroup(g, &groups);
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
