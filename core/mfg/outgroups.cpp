/*
 * Cuts an item list into zoutitemgroup records, each owning its part of the list. The list
 * functions share one loop, runs, and differ in the test they put between neighbours;
 * groupeachitem and groupconnected then fill in the value fields. Records are recycled through a
 * file-wide free list with a count of those in use, both without a lock, so calls belong on one
 * thread. The caller gives up its items and ends items and groups together through freeoutgroups.
 */
#include "core/mfg/outgroups.h"

#include <cmath>

#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zoutitemgroup* pool = nullptr;
int live = 0;

int16_t pointageof(const zitem* i) {
  if (i->type == ITEM_LINE) return static_cast<const zlineitem*>(i)->pointage;
  if (i->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(i)->pointage;
  return 0;
}

int16_t ruleof(const zitem* i) {
  if (i->type < ITEM_LINE || i->type > ITEM_FILEWIN) return 0;
  return static_cast<const zitemhdr*>(i)->typecode;
}

// A Bezier gives 1 here even when it has a pointage; only a line with a nonzero pointage gives 0.
uint8_t nopointage(const zitem* i) { return i->type != ITEM_LINE || pointageof(i) == 0 ? 1 : 0; }

// The list must not be empty, since its head is read at once.
zitem* takefirst(zitem** list) {
  zitem* i = *list;
  *list = i->next;
  i->next = nullptr;
  return i;
}

bool sameattributes(const zitem* a, const zitem* b) {
  return ruleof(a) == ruleof(b) && pointageof(a) == pointageof(b) && outputindexof(a) == outputindexof(b);
}

bool joins(const zitem* a, const zitem* b) {
  if (a->type != ITEM_LINE && a->type != ITEM_BEZIER) return false;
  if (b->type != ITEM_LINE && b->type != ITEM_BEZIER) return false;
  zcoord_tag e, s;
  itemendpt(a, &e);
  itemstartpt(b, &s);
  // An end at (10, 5) joins a start at (10.004, 5) but not one at (10.006, 5).
  return std::fabs(e.x - s.x) <= 0.005f && std::fabs(e.y - s.y) <= 0.005f;
}

// Runs of consecutive items for which the test holds between neighbours.
template <class F>
zoutitemgroup* runs(zitem* list, F&& together) {
  zoutitemgroup* head = nullptr;
  zoutitemgroup* cur = nullptr;
  zitem* tail = nullptr;
  while (list != nullptr) {
    zitem* i = takefirst(&list);
    // A run grows by comparing neighbours, so an item is tested against the one before it and not
    // against the run's first.
    if (cur != nullptr && together(tail, i)) {
      tail->next = i;
    } else {
      cur = newoutgroup(i);
      // The first item decides this byte for the whole group.
      cur->nopointage = nopointage(i);
      appendoutgroup(cur, &head);
    }
    tail = i;
  }
  return head;
}

}  // namespace

const void* outtablemarker() { return reinterpret_cast<const void*>(static_cast<uintptr_t>(1)); }

uint8_t outputindexof(const zitem* item) {
  if (item == nullptr) return 0;
  if (item->type == ITEM_LINE) return static_cast<const zlineitem*>(item)->bridgeset;
  if (item->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(item)->flag;
  return 0;
}

zoutitemgroup* newoutgroup(zitem* chain) {
  zoutitemgroup* g = pool;
  if (g != nullptr)
    pool = g->next;
  else
    g = new zoutitemgroup;
  *g = zoutitemgroup{};
  g->items = chain;
  ++live;
  return g;
}

void freeoutgroups(zoutitemgroup** list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    zoutitemgroup* g = *list;
    *list = g->next;
    idelitemlist_impl(&g->items);
    // The field now links the pool, which is why the list head had to move on first.
    g->next = pool;
    pool = g;
    --live;
  }
}

int liveoutgroups() { return live; }

zoutitemgroup* groupbyattributes(zitem* list) { return runs(list, sameattributes); }

zoutitemgroup* groupeachitem(zitem* list, int32_t value) {
  zoutitemgroup* head = runs(list, [](const zitem*, const zitem*) { return false; });
  for (zoutitemgroup* g = head; g != nullptr; g = g->next) {
    g->value = value;
    g->tablevalue = 1;
    g->tablelist = outtablemarker();
  }
  return head;
}

zoutitemgroup* groupforitem(zdoc_tag* doc, zitem* item) {
  zoutitemgroup* g = newoutgroup(item);
  if (item == nullptr) return g;
  // Freeing the group deletes its whole chain, so items that followed this one are cut off here.
  item->next = nullptr;
  g->nopointage = nopointage(item);
  const int index = outputindexof(item);
  g->value = index;
  // The index counts from 1, so index 3 reads entry 2 of the array; outside the table both fields
  // keep the 0 from newoutgroup.
  if (doc != nullptr && doc->outindextable != nullptr && index >= 1 && index <= doc->outindexcount) {
    g->tablevalue = doc->outindextable[index - 1].value;
    g->tablelist = doc->outindextable[index - 1].list;
  }
  return g;
}

zoutitemgroup* groupconnected(zitem* list, int32_t value) {
  zoutitemgroup* head = runs(list, [](const zitem* a, const zitem* b) {
    return a->type != ITEM_TEXT && b->type != ITEM_TEXT && joins(a, b) && sameattributes(a, b);
  });
  for (zoutitemgroup* g = head; g != nullptr; g = g->next) {
    g->value = value;
    g->tablevalue = 1;
  }
  return head;
}

void appendoutgroup(zoutitemgroup* group, zoutitemgroup** list) {
  if (group == nullptr || list == nullptr) return;
  while (*list != nullptr) list = &(*list)->next;
  *list = group;
}

void appendoutitemgroup(zdoc_tag* doc, zitem** item, zoutitemgroup** list) {
  if (item == nullptr || *item == nullptr) return;
  appendoutgroup(groupforitem(doc, *item), list);
  *item = nullptr;
}

void keeplinesonly(zitem** list) {
  if (list == nullptr) return;
  for (zitem** link = list; *link != nullptr;) {
    if ((*link)->type != ITEM_LINE) {
      // This already moves *link to the following item, so link itself stays where it is after a
      // removal.
      zitem* gone = takefirst(link);
      ideleteitem_impl(&gone);
    } else {
      link = &(*link)->next;
    }
  }
}
