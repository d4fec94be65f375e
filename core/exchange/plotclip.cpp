#include "core/exchange/plotclip.h"

#include <vector>

#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/plotregions.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

bool clipped(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }

// The groups' regions: the curves between each group's section item and
// its end record, nested sections included.
std::vector<zitem*> regionsof(zitem* groups) {
  std::vector<zitem*> regions;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  int depth = 0;
  for (zitem* i = groups; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (i->type == ITEM_SECTION) {
      ++depth;
      ideleteitem_impl(&i);
    } else if (i->type == ITEM_SECEND) {
      if (depth > 0 && --depth == 0 && head != nullptr) {
        regions.push_back(head);
        head = tail = nullptr;
      }
      ideleteitem_impl(&i);
    } else if (depth > 0 && clipped(i)) {
      appenditemtail(i, &head, &tail);
    } else {
      ideleteitem_impl(&i);
    }
    i = next;
  }
  // A group left open still closes at the end of the list.
  if (head != nullptr) regions.push_back(head);
  return regions;
}

}  // namespace

void clipplotgroups(void* plotcontext, int* count, zitem** groups) {
  if (count != nullptr) *count = 0;
  if (groups == nullptr) return;
  std::vector<zitem*> regions = regionsof(*groups);
  *groups = nullptr;
  auto* plot = static_cast<zplotclip*>(plotcontext);
  std::vector<zitem*> used;
  for (zitem* r : regions) {
    if (plot != nullptr && plot->haswindow != 0) clipitemstobox(&plot->window, &r);
    if (r != nullptr) used.push_back(r);
  }
  clearmsg();
  // Without a plot nothing is clipped and no region is used.
  if (count != nullptr && plot != nullptr) *count = static_cast<int>(used.size());
  if (plot != nullptr && !used.empty()) {
    // The curves clipped region by region: what falls inside one region is
    // kept, what lies outside it goes on to the next, so a piece inside two
    // overlapping regions comes out once.
    zitem* rest = nullptr;
    zitem* resttail = nullptr;
    zitem* others = nullptr;
    zitem* otherstail = nullptr;
    for (zitem* i = plot->items; i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      if (clipped(i)) appenditemtail(i, &rest, &resttail);
      else appenditemtail(i, &others, &otherstail);
      i = next;
    }
    plot->items = nullptr;
    zitem* kept = nullptr;
    for (zitem* r : used) {
      if (rest == nullptr) break;
      zitem* last = nullptr;
      zitem* inside = icopyitemlist_impl(rest, &last);
      clipitemsbyloops(r, 1, &inside);
      clipitemsbyloops(r, 2, &rest);
      iappitemlist_impl(inside, &kept);
    }
    idelitemlist_impl(&rest);
    iappitemlist_impl(others, &kept);
    plot->items = kept;
    clearmsg();
  }
  for (zitem*& r : used) idelitemlist_impl(&r);
}
