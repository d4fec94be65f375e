// Loop records of hole forming (from the loop pool), and the splitting and
// filtering of record lists by how their items join.
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

// The tolerance applies to x and y separately, so ends 0.004 apart in both still meet although
// they lie about 0.0057 apart.
constexpr float kJoin = 0.005f;

// An item that is not a line is read as a bezier, so lists passed here may hold only these two
// kinds.
zcoord_tag startof(const zitem* it) {
  if (it->type == ITEM_LINE) return {asline(it)->geom.startx, asline(it)->geom.starty};
  return asbezier(it)->p[0];
}

zcoord_tag endof(const zitem* it) {
  if (it->type == ITEM_LINE) return {asline(it)->geom.endx, asline(it)->geom.endy};
  return asbezier(it)->p[3];
}

bool near(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kJoin && std::fabs(a.y - b.y) <= kJoin; }

}  // namespace

// ---------------------------------------------------------------- records

zholesec* allocholesec() {
  zholesec* rec = nullptr;
  newloop(&rec);
  return rec;
}

// Items, tree and next are not taken over; the caller links its own, so two records never share an
// item list.
zholesec* copyholesec(const zholesec* from) {
  zholesec* rec = allocholesec();
  rec->section = from->section;
  std::memcpy(rec->sectionname, from->sectionname, sizeof rec->sectionname);
  rec->sectionclass = from->sectionclass;
  rec->cls = from->cls;
  rec->nesting = from->nesting;
  rec->depth = from->depth;
  rec->stroke = from->stroke;
  return rec;
}

zholesec* copyholeseclist(const zholesec* list) {
  zholesec* out = nullptr;
  zholesec** tail = &out;
  for (const zholesec* r = list; r != nullptr; r = r->next) {
    zholesec* c = copyholesec(r);
    c->items = icopyitemlist_impl(r->items, nullptr);
    c->tree = nullptr;
    c->next = nullptr;
    *tail = c;
    tail = &c->next;
  }
  return out;
}

// Only this parameter's address is passed on, so the caller's own pointer is not cleared and must
// not be used afterwards.
void releaseholesec(zholesec* rec) { deleteloop(&rec); }

void releaseholeseclist(zholesec** list) { CleanUpHoleSecStruct_impl(list); }

void rebuildholesectree(zholesec* rec) {
  releasetree(&rec->tree);
  if (rec->items == nullptr) return;
  treeadditems(nullptr, rec->items, 0, &rec->tree);
  gettreeitems(rec->tree, &rec->items);
}

// ---------------------------------------------------------------- runs

void splitcontinuousruns(zholesec** list, int* count) {
  int n = 0;
  for (zholesec* rec = *list; rec != nullptr;) {
    // The items are taken out of the tree first, and the tree is dropped because it would still
    // describe the unsplit record.
    if (rec->tree != nullptr) {
      gettreeitems(rec->tree, &rec->items);
      releasetree(&rec->tree);
    }
    zholesec* last = rec;
    zholesec* after = rec->next;
    zitem* item = rec->items;
    zitem* runfirst = item;
    zholesec* current = rec;
    while (item != nullptr) {
      zitem* next = item->next;
      if (next == nullptr) break;
      // A run ends once it returns to its start, even if the next item continues from there: two
      // squares drawn from one shared corner, eight lines in all, split after the fourth. A run's
      // first item alone never closes it.
      const bool closed = near(endof(item), startof(runfirst)) && item != runfirst;
      if (closed || !near(startof(next), endof(item))) {
        item->next = nullptr;
        zholesec* fresh = copyholesec(rec);
        fresh->items = next;
        current->next = fresh;
        current = fresh;
        last = fresh;
        runfirst = next;
      }
      item = next;
    }
    // The pieces stand where the record stood, and the rest of the list is hooked on behind the
    // last of them.
    last->next = after;
    // A record that was not split counts as one, even with no items.
    for (zholesec* r = rec; r != after; r = r->next) ++n;
    rec = after;
  }
  if (count != nullptr) *count = n;
}

void keepclosedrecords(zholesec** list) {
  zholesec** link = list;
  while (*link != nullptr) {
    zholesec* rec = *link;
    if (rec->tree != nullptr) gettreeitems(rec->tree, &rec->items);
    // An empty record counts as open and is removed; a single item stays only if its own ends
    // meet.
    bool closed = rec->items != nullptr;
    const zitem* last = rec->items;
    for (const zitem* i = rec->items; closed && i != nullptr && i->next != nullptr; i = i->next) {
      closed = near(startof(i->next), endof(i));
      last = i->next;
    }
    if (closed) closed = near(endof(last), startof(rec->items));
    if (closed) {
      // The link advances only past a kept record; after a removal it already points at the next
      // one to test.
      link = &rec->next;
    } else {
      *link = rec->next;
      releaseholesec(rec);
    }
  }
}

void removeemptyrecords(zholesec** list) {
  zholesec** link = list;
  while (*link != nullptr) {
    zholesec* rec = *link;
    // Only the item list decides here; the tree is not consulted.
    if (rec->items != nullptr) {
      link = &rec->next;
    } else {
      *link = rec->next;
      releaseholesec(rec);
    }
  }
}
