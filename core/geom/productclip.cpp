// A product list cut to a box: its section markers keep the nesting, every
// other item is clipped in its place.
#include "core/geom/boxclip.h"
#include "core/geom/outputgeom.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

void clipproductlist(const zsize_tag* box, zitem** list) {
  zitem* rest = *list;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  *list = nullptr;
  while (rest != nullptr) {
    zitem* item = rest;
    rest = item->next;
    item->next = nullptr;
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND || item->type > ITEM_IMAGE) {
      appenditemtail(item, &head, &tail);
      continue;
    }
    zitem* pieces = nullptr;
    iclipitem_impl(item, box, &pieces);
    while (pieces != nullptr) {
      zitem* p = pieces;
      pieces = p->next;
      p->next = nullptr;
      appenditemtail(p, &head, &tail);
    }
  }
  *list = head;
}
