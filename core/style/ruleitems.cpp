/*
 * Edits singly linked item lists in place: it sets type codes and pointage, copies by code, and
 * removes short or untyped items. Type codes are touched only on items that pass hasheader, and
 * pointage only on lines and Beziers. The removing functions share one routine that unlinks and
 * frees, so pointers to removed items are dead afterwards.
 */
#include "core/style/ruleitems.h"

#include "core/geom/itemends.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/ruletypes.h"

namespace {

// Relies on the item type constants from ITEM_LINE to ITEM_FILEWIN being contiguous; it guards the
// casts to the header type.
bool hasheader(const zitem* i) { return i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN; }
bool isrule(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }

int16_t pointageof(const zitem* i) {
  if (i->type == ITEM_LINE) return asline(i)->pointage;
  if (i->type == ITEM_BEZIER) return asbezier(i)->pointage;
  return 0;
}

void setpointage(zitem* i, int pointage, bool clearflag) {
  if (i->type == ITEM_LINE) {
    asline(i)->pointage = static_cast<int16_t>(pointage);
    if (clearflag) asline(i)->bridgeset = 0;
  } else if (i->type == ITEM_BEZIER) {
    asbezier(i)->pointage = static_cast<int16_t>(pointage);
    if (clearflag) asbezier(i)->flag = 0;
  }
}

// Unlinks and frees every item the test picks; returns the count.
template <typename Pick>
int removeitems(zitem** list, Pick pick) {
  int count = 0;
  // link addresses the pointer that leads to the current item, so removing the head needs no
  // special case. It does not advance after a removal, because it already leads to the next item.
  zitem** link = list;
  while (*link != nullptr) {
    zitem* item = *link;
    if (pick(item)) {
      *link = item->next;
      item->next = nullptr;
      ideleteitem_impl(&item);
      ++count;
    } else {
      link = &item->next;
    }
  }
  return count;
}

}  // namespace

void setitemstype(zitem* list, int code) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (hasheader(i)) ashdr(i)->typecode = static_cast<int16_t>(code);
}

void setitemsrule(zitem* list, int pointage, int code) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!hasheader(i)) continue;
    ashdr(i)->typecode = static_cast<int16_t>(code);
    setpointage(i, pointage, true);
  }
}

void setitemsrulecode2(zitem* list, int pointage) {
  for (zitem* i = list; i != nullptr; i = i->next) setpointage(i, pointage, false);
}

zitem* copyitemsoftype(int code, const zitem* list) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (!hasheader(i) || static_cast<const zitemhdr*>(i)->typecode != code) continue;
    zitem* copy = icopyitem_impl(i);
    if (copy != nullptr) appenditemtail(copy, &head, &tail);
  }
  return head;
}

bool haslineitem(const zitem* list) {
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) return true;
  return false;
}

void deleteshortitems(zitem** list, int* count, float length) {
  // The type test runs first, so items other than lines and Beziers stay whatever their size.
  const int n = removeitems(list, [length](const zitem* i) { return isrule(i) && itemlength(i) < length; });
  if (count != nullptr) *count = n;
}

void deletetinyitems(zitem** list, int* count) { deleteshortitems(list, count, 0.005f); }

void purgetinyitems(zitem** list) { deleteshortitems(list, nullptr, 0.005f); }

zitem* deleteuntypeditems(bool flag, zitem** list) {
  // Items without a header have no code and are kept. Pointage 0 counts only for lines and
  // Beziers, since pointageof also returns 0 for other types.
  removeitems(list, [flag](const zitem* i) {
    if (!hasheader(i)) return false;
    if (static_cast<const zitemhdr*>(i)->typecode == 0) return true;
    return flag && isrule(i) && pointageof(i) == 0;
  });
  zitem* last = nullptr;
  lastitem(*list, &last);
  return last;
}

void markitemcode(int n, zitem* item) {
  if (n <= 0 || item == nullptr || !hasheader(item)) return;
  zitemhdr* h = ashdr(item);
  const bool textlike = item->type == ITEM_TEXT || (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4);
  if (textlike && isspecialcode(h->typecode)) {
    // Code 41 with n = 7 becomes 2 * 1000 + 7 = 2007. From code 72 on, the result exceeds 32767
    // and the item keeps its code.
    const int code = (h->typecode - 39) * 1000 + n;
    if (code <= 32767) h->typecode = static_cast<int16_t>(code);
    return;
  }
  if (n + 1000 <= 32767) h->typecode = static_cast<int16_t>(n + 1000);
}
