// Short notches of a hole's cut outline smoothed away before the hole is
// cut from the mesh regions: a run of up to three short cut items that
// steps off the line and back onto it between two longer items running on
// in one direction is taken out, and the two meet.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/conversion3d.h"
#include "core/fold/edgefolds.h"
#include "core/geom/itemends.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

float lengthof(const zitem* i) { return i->type == ITEM_LINE ? asline(i)->geom.length : 0.0f; }
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

}  // namespace

void smoothcutnotches(zitem** loopitems, float caliper) {
  if (loopitems == nullptr) return;
  // The notch size grows with the board; thin boards still lose the
  // smallest steps.
  const float size = std::max(caliper, 0.2f);
  bool changed = true;
  while (changed) {
    changed = false;
    std::vector<zitem*> items;
    for (zitem* i = *loopitems; i != nullptr; i = i->next) items.push_back(i);
    const size_t n = items.size();
    for (size_t a = 0; a + 2 < n && !changed; ++a) {
      zitem* first = items[a];
      if (first->type != ITEM_LINE || lengthof(first) < size) continue;
      for (size_t k = 1; k <= 3 && a + k + 1 < n && n - k >= 3; ++k) {
        zitem* last = items[a + k + 1];
        if (last->type != ITEM_LINE || lengthof(last) < size) continue;
        bool run = true;
        for (size_t j = a + 1; j <= a + k && run; ++j)
          run = items[j]->type == ITEM_LINE && itemrule(items[j]) == 1 && lengthof(items[j]) < size;
        if (!run) break;
        const zcoord_tag e = itemend(first), s = itemstart(last);
        if (std::hypot(e.x - s.x, e.y - s.y) >= size) continue;
        if (dot(endtangent(first), starttangent(last)) <= 0.9f) continue;
        if (dot(starttangent(items[a + 1]), endtangent(first)) >= 0.6f) continue;
        const zcoord_tag m{(e.x + s.x) / 2, (e.y + s.y) / 2};
        first->next = last;
        for (size_t j = a + 1; j <= a + k; ++j) {
          zitem* gone = items[j];
          gone->next = nullptr;
          ideleteitem_impl(&gone);
        }
        setitemend(1, &m, first);
        setitemend(2, &m, last);
        changed = true;
        break;
      }
    }
  }
}
