// The outline of a stroked graphics section for the section output: the
// section's items are converted as any stroked group is, and the outline's
// items come back as one chain without the group records.
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/plotconvert.h"
#include "core/style/strokeoutlines.h"

zitem* strokeoutline(zitem* list) {
  if (list == nullptr) return nullptr;
  if (list->type != ITEM_SECTION || assection(list)->u.sub.strokecode % 10 <= 0) {
    idelitemlist_impl(&list);
    return nullptr;
  }
  // The gathered items may stop before the section's end.
  int depth = 0;
  zitem* last = list;
  for (zitem* i = list->next; i != nullptr; last = i, i = i->next) {
    if (i->type == ITEM_SECTION) ++depth;
    if (i->type == ITEM_SECEND) --depth;
  }
  for (; depth >= 0; --depth) {
    zitem* end = nullptr;
    allocitem(&end, ITEM_SECEND);
    last->next = end;
    last = end;
  }
  const int16_t before = assection(list)->u.sub.strokecode;
  strokegroup(list);
  // A conversion marks the group stroked-as-outline; a group left as it
  // was had a path the offsets could not outline.
  const bool converted = msgok() && assection(list)->u.sub.strokecode != before;
  zitem* outline = nullptr;
  zitem* tail = nullptr;
  while (list != nullptr) {
    zitem* i = list;
    list = i->next;
    i->next = nullptr;
    if (converted && i->type != ITEM_SECTION && i->type != ITEM_SECEND)
      appenditemtail(i, &outline, &tail);
    else
      ideleteitem_impl(&i);
  }
  return outline;
}
