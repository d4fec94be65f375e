// Loop records and their pool, the list operations on loops, and the retrace
// and coverage tests of items that the loop engine shares.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/itemshapes.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/looppools.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/recordslabs.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

namespace {

// Records wait here for reuse on a free stack (recordslabs.h), never given
// back to the heap before shutdown. Formation makes records by the ten
// thousand and walks them in the order of making; a list linked through
// the records would hand them back in the order they were last freed,
// strewn over memory, and make each one wait for the one before.
zfreestack<zholesec>* gloopool = nullptr;

// The comparison is strict, so a gap of the full tolerance on either axis does not join.
bool joinpt(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

// Size is width plus height, not area: a 10 by 1 loop scores 11 and beats a 5 by 5 loop with 10.
// An unset extent scores zero.
float loopsize(const zholesec* rec) {
  zsize_tag e;
  loopextent(rec, &e);
  if (e.xmin >= UNSETEXTENT) return 0.0f;
  return (e.xmax - e.xmin) + (e.ymax - e.ymin);
}

}  // namespace

void newloop(zholesec** out) {
  zholesec* rec = gloopool != nullptr ? gloopool->take() : nullptr;
  if (rec == nullptr) rec = new zholesec;
  // A reused record still carries its old links. List builders rely on next, items and tree being
  // null here.
  std::memset(static_cast<void*>(rec), 0, sizeof *rec);
  *out = rec;
}

// Recycles the record alone; items and tree must already have been moved, released or left to
// another owner. The caller's pointer is cleared.
void freeloop(zholesec** rec) {
  if (rec == nullptr || *rec == nullptr) return;
  // The pool comes into being with the first freed record; until then newloop takes from the heap.
  if (gloopool == nullptr) gloopool = new zfreestack<zholesec>();
  gloopool->push(*rec);
  *rec = nullptr;
}

void deleteloop(zholesec** rec) {
  if (rec == nullptr || *rec == nullptr) return;
  zholesec* r = *rec;
  if (r->tree != nullptr) {
    ideletetree_impl(&r->tree);
    // Deleting the tree takes its items along, so the list pointer is dropped rather than deleted
    // a second time.
    r->items = nullptr;
  } else {
    idelitemlist_impl(&r->items);
  }
  freeloop(rec);
}

// Deletes the records together with their items and trees, and clears the caller's head before the
// walk starts.
void CleanUpHoleSecStruct_impl(zholesec** list) {
  if (list == nullptr) return;
  zholesec* r = *list;
  *list = nullptr;
  while (r != nullptr) {
    zholesec* next = r->next;
    deleteloop(&r);
    r = next;
  }
}

// Frees the records only. Items and trees are left untouched, so something else must still hold
// them.
void ikillhseclist_impl(zholesec** list) {
  if (list == nullptr) return;
  zholesec* r = *list;
  *list = nullptr;
  while (r != nullptr) {
    zholesec* next = r->next;
    freeloop(&r);
    r = next;
  }
}

void deletelooplist(zholesec** list) {
  if (list == nullptr) return;
  zholesec* r = *list;
  *list = nullptr;
  while (r != nullptr) {
    zholesec* next = r->next;
    // Here the tree gives up its nodes only and the items are deleted through rec->items, which
    // must therefore be the current list even when a tree exists.
    releasetree(&r->tree);
    idelitemlist_impl(&r->items);
    freeloop(&r);
    r = next;
  }
}

int countloops(const zholesec* first) {
  int n = 0;
  for (; first != nullptr; first = first->next) ++n;
  return n;
}

// Reads the items field and not the tree, and leaves the source loops unchanged.
zitem* copyloopitems(const zholesec* first) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (; first != nullptr; first = first->next) {
    zitem* t = nullptr;
    zitem* c = icopyitemlist_impl(first->items, &t);
    // An empty loop is passed over, since its null tail would lose the end of the list built so
    // far.
    if (c == nullptr) continue;
    if (tail == nullptr) head = c;
    else tail->next = c;
    tail = t;
  }
  return head;
}

// Moves the items into one list in record order and uses up the records. Trees are released first,
// and the items field is taken as it stands.
zitem* loopstoitems(zholesec* first) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  while (first != nullptr) {
    zholesec* next = first->next;
    releasetree(&first->tree);
    zitem* items = first->items;
    first->items = nullptr;
    if (items != nullptr) {
      if (tail == nullptr) head = items;
      else tail->next = items;
      while (items->next != nullptr) items = items->next;
      tail = items;
    }
    freeloop(&first);
    first = next;
  }
  return head;
}

// A tree answers from its stored extent without a walk over the items, so it must be up to date
// with them.
void loopextent(const zholesec* rec, zsize_tag* out) {
  if (rec->tree != nullptr) {
    *out = rec->tree->extent;
    return;
  }
  itemlistextent(rec->items, out);
}

zholesec* findlargestloop(zholesec* first) {
  zholesec* best = nullptr;
  float bestsize = 0.0f;
  for (zholesec* r = first; r != nullptr; r = r->next) {
    const float s = loopsize(r);
    // The strict test lets the first of equal loops win and gives null when no loop has any size.
    if (s > bestsize) {
      best = r;
      bestsize = s;
    }
  }
  return best;
}

void keeplargestloop(zholesec** list) {
  if (list == nullptr || *list == nullptr || (*list)->next == nullptr) return;
  zholesec* keep = findlargestloop(*list);
  // With no loop of any size the first one stands for the list.
  if (keep == nullptr) keep = *list;
  zholesec* r = *list;
  while (r != nullptr) {
    zholesec* next = r->next;
    if (r != keep) deleteloop(&r);
    r = next;
  }
  // Cut after the walk, which still needed this link; the old successor has been deleted by now.
  keep->next = nullptr;
  *list = keep;
}

// Unlinks and recycles the record but not its items, which the caller must hold. A record that is
// not in the list changes nothing.
void removeloop(zholesec* rec, zholesec** list) {
  for (zholesec** link = list; *link != nullptr; link = &(*link)->next) {
    if (*link == rec) {
      *link = rec->next;
      freeloop(&rec);
      return;
    }
  }
}

// Uses up the list. Three lines that close, followed by two that do not, give a record of three
// items and an open record of two.
zholesec* listtoloops(zitem* list) {
  zholesec* head = nullptr;
  zholesec** tail = &head;
  while (list != nullptr) {
    zholesec* rec = nullptr;
    newloop(&rec);
    rec->items = list;
    const zcoord_tag start = itemstartpoint(list);
    zitem* it = list;
    for (;;) {
      zcoord_tag e;
      itemendpt(it, &e);
      if (joinpt(e, start) || it->next == nullptr) break;
      it = it->next;
    }
    list = it->next;
    it->next = nullptr;
    *tail = rec;
    tail = &rec->next;
  }
  return head;
}

void rebuildlooptree(zholesec* rec) {
  releasetree(&rec->tree);
  buildlooptree(&rec->items, &rec->tree);
}

void buildlooptree(zitem** list, zitemtree** tree) {
  *tree = nullptr;
  if (list == nullptr || *list == nullptr) return;
  // The numbers of the tree are 100, 101, ...; the items keep their own.
  // Trees are built for many small loops in a row: the numbers' room is
  // kept from one to the next rather than allocated each time.
  static thread_local std::vector<uint16_t> numbers;
  numbers.clear();
  for (zitem* i = *list; i != nullptr; i = i->next) numbers.push_back(ashdr(i)->itemnum);
  treeadditems(nullptr, *list, 1, tree);
  // The caller's head is set anew from the tree, so an older copy of that pointer should not be
  // relied on.
  gettreeitems(*tree, list);
  size_t k = 0;
  // Numbers go back by position: items that came in as 7, 3, 9 carry 7, 3, 9 again, provided the
  // tree lists them in the same order.
  for (zitem* i = *list; i != nullptr && k < numbers.size(); i = i->next) ashdr(i)->itemnum = numbers[k++];
}

// --- retraces

bool itemsretrace(const zitem* a, const zitem* b) {
  if (a == nullptr || b == nullptr || a->type != b->type) return false;
  if (a->type == ITEM_LINE) {
    const zgeomline& ga = asline(a)->geom;
    const zgeomline& gb = asline(b)->geom;
    if (!joinpt({ga.startx, ga.starty}, {gb.endx, gb.endy})) return false;
    if (!(std::fabs(ga.radius - gb.radius) < 0.005f)) return false;
    // Arcs that retrace have opposite sweeps, such as 1.57 and -1.57, whose sum is about zero.
    if (ga.radius > 0.0f) return std::fabs(ga.sweep + gb.sweep) < 0.0001f;
    return true;
  }
  if (a->type != ITEM_BEZIER) return false;
  const zcoord_tag* p = asbezier(a)->p;
  const zcoord_tag* q = asbezier(b)->p;
  return joinpt(p[0], q[3]) && joinpt(p[1], q[2]) && joinpt(p[2], q[1]);
}

void removeretraces(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  // Kept items so far; a pair is tested only when its first item is not the
  // list's first.
  std::vector<zitem*> kept{*chain};
  zitem* it = (*chain)->next;
  while (it != nullptr) {
    zitem* next = it->next;
    // Kept items work as a stack, so nested retraces unwind: in A B C C' B' D, C' removes C, then
    // B' meets B and removes it, leaving A D.
    if (kept.size() >= 2 && itemsretrace(kept.back(), it)) {
      zitem* prev = kept.back();
      kept.pop_back();
      ideleteitem_impl(&prev);
      ideleteitem_impl(&it);
    } else {
      kept.push_back(it);
    }
    it = next;
  }
  // Links are rewritten only now. The first item is never removed, so kept is not empty and the
  // caller's head stays valid.
  for (size_t k = 0; k + 1 < kept.size(); ++k) kept[k]->next = kept[k + 1];
  kept.back()->next = nullptr;
}

void removeclosingretraces(zitem** list) {
  if (list == nullptr) return;
  // Short items go first, because one lying between two retracing items would keep them from being
  // neighbours.
  deleteshortitems(list, nullptr, 0.005f);
  removeretraces(list);
  for (;;) {
    zitem* first = *list;
    if (first == nullptr || first->next == nullptr) break;
    zitem* last = nullptr;
    lastitem(first, &last);
    zcoord_tag e, s;
    itemendpt(last, &e);
    itemstartpt(first, &s);
    // Peels matching pairs off both ends of a closed chain. The join is tested here because
    // itemsretrace does not look at it. A list of just such a pair ends up empty.
    if (!joinpt(e, s) || !itemsretrace(last, first)) break;
    delfirstitem(list);
    dellastitem(list);
  }
  zitem* first = *list;
  // This is the pair removeretraces passes over, because its first item heads the list.
  if (first != nullptr && first->next != nullptr && itemsretrace(first, first->next)) {
    delfirstitem(list);
    delfirstitem(list);
  }
}

// --- coverage

bool pointnearitem(zcoord_tag point, const zitem* item, float tolerance) {
  zcoord_tag foot;
  float pos = 0.0f, dist = 0.0f;
  // A failed projection counts as not near, and the sign of the distance is ignored.
  if (!projpointitem(point, item, &foot, &pos, &dist)) return false;
  return tolerance > std::fabs(dist);
}

// Tests whether a lies along b, which may be longer. The midpoint is needed as well as the ends:
// the chord of a half circle of radius 1 shares both ends with it, yet its middle is 1 away.
bool itemalongitem(const zitem* a, const zitem* b, float tolerance) {
  zcoord_tag p;
  itemstartpt(a, &p);
  if (!pointnearitem(p, b, tolerance)) return false;
  itemendpt(a, &p);
  if (!pointnearitem(p, b, tolerance)) return false;
  igetmidpt_impl(a, &p);
  return pointnearitem(p, b, tolerance);
}

// Recurses into left branches and loops along right ones, skipping subtrees whose box misses the
// extent. The item itself never matches, so it may be in the tree.
zitem* findalongitem(const zitem* item, const zsize_tag* extent, float tolerance, zitemtree* node) {
  while (node != nullptr) {
    if (!boxesoverlap(&node->extent, extent, tolerance)) return nullptr;
    if (node->kind == TREE_LEAF) {
      zitem* other = node->item;
      if (other == nullptr || other == item) return nullptr;
      // The shorter item is tested against the longer, whose ends would otherwise reach past it
      // and fail.
      const bool shorter = itemlength(item) <= itemlength(other);
      const bool along = shorter ? itemalongitem(item, other, tolerance) : itemalongitem(other, item, tolerance);
      return along ? other : nullptr;
    }
    if (node->left != nullptr) {
      if (zitem* found = findalongitem(item, extent, tolerance, node->left)) return found;
    }
    node = node->right;
  }
  return nullptr;
}

// Borrows the cover list for a temporary tree. An empty list counts as covered; an empty cover
// fails at the first item that is not skipped.
bool chaincovered(const zitem* list, const zitem* cover) {
  zitem* head = const_cast<zitem*>(cover);
  zitemtree* tree = nullptr;
  buildlooptree(&head, &tree);
  bool covered = true;
  for (const zitem* it = list; it != nullptr && covered; it = it->next) {
    zcoord_tag s, e;
    itemstartpt(it, &s);
    itemendpt(it, &e);
    // An item whose ends meet is skipped and cannot make the test fail.
    if (joinpt(s, e)) continue;
    zsize_tag box;
    itemextent(nullptr, it, 1, &box);
    zsize_tag grown;
    expandextent(&box, 0.0254f, &grown);
    covered = findalongitem(it, &grown, 0.0254f, tree) != nullptr;
  }
  releasetree(&tree);
  return covered;
}

void unmarkitemtypes(zitem* first) {
  for (; first != nullptr; first = first->next) {
    if (first->type == ITEM_SECEND) continue;
    zitemhdr* h = ashdr(first);
    // Takes the mark off once: 30005 becomes 5. A 16-bit code ends up at 2767 at most, so a second
    // run changes nothing.
    if (h->typecode >= 30000) h->typecode = static_cast<int16_t>(h->typecode - 30000);
  }
}

// Deletes the records waiting for reuse, not those still in use. With the pointer cleared, a later
// freeloop starts a new pool.
void freelooprecordpool() {
  if (gloopool == nullptr) return;
  while (zholesec* r = gloopool->take()) delete r;
  delete gloopool;
  gloopool = nullptr;
}
