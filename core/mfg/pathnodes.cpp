// Path nodes, their pool and the small list operations that the output
// writers share.
#include <algorithm>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/toolpaths.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

// Free list of spare nodes, chained through their own next field. In the code here nodes leave it
// only through newpathnode and come back only through poolpathnode, which keep both counters in
// step; nothing gives a node back to the heap.
zpathnode* pool = nullptr;
int pooled = 0;
int live = 0;

// Pen and width flag of a rule item: the flag byte and the second code.
int itempen(const zitem* i) {
  if (i->type == ITEM_LINE) return asline(i)->bridgeset;
  if (i->type == ITEM_BEZIER) return asbezier(i)->flag;
  // Items that are neither line nor bezier share this value, so in pathsbyruns the pen never
  // separates two of them.
  return -1;
}

// Yields 0 for types below ITEM_LINE and for sections, which is what makes dropuntypeditems delete
// them.
int itemrule(const zitem* i) {
  return i->type >= ITEM_LINE && i->type != ITEM_SECTION ? static_cast<const zitemhdr*>(i)->typecode : 0;
}

int itemwidth(const zitem* i) {
  if (i->type == ITEM_LINE) return asline(i)->pointage;
  if (i->type == ITEM_BEZIER) return asbezier(i)->pointage;
  return 0;
}

}  // namespace

zpathnode* newpathnode(zitem* items) {
  zpathnode* n = pool;
  if (n != nullptr) {
    // The link has to be read here, because the value reset below wipes next along with the other
    // fields.
    pool = n->next;
    --pooled;
  } else {
    n = new zpathnode;
  }
  *n = zpathnode{};
  n->items = items;
  ++live;
  return n;
}

// Leaves the items alone: the caller must have moved or deleted them, since reuse of the node
// overwrites the pointer. It also overwrites next, so loops over a list step on before calling it.
void poolpathnode(zpathnode* node) {
  if (node == nullptr) return;
  node->next = pool;
  pool = node;
  ++pooled;
  --live;
}

int pooledtoolpaths() { return pooled; }
int livetoolpaths() { return live; }

// Takes the item list apart, giving each node one item, in the old order.
zpathnode* pathperitem(zitem* items, int32_t groupkey) {
  zpathnode* head = nullptr;
  zpathnode** tail = &head;
  while (items != nullptr) {
    zitem* i = items;
    items = i->next;
    i->next = nullptr;
    zpathnode* n = newpathnode(i);
    n->groupkey = groupkey;
    n->orderflag = 1;
    *tail = n;
    tail = &n->next;
  }
  return head;
}

zpathnode* pathsbyruns(zitem* items) {
  zpathnode* head = nullptr;
  zpathnode** tail = &head;
  zitem* runtail = nullptr;
  zpathnode* run = nullptr;
  while (items != nullptr) {
    zitem* i = items;
    items = i->next;
    i->next = nullptr;
    // Each item is compared with the first of the current run, and only neighbours join: kinds A A
    // B A give three nodes, not two.
    if (run != nullptr && itemrule(i) == itemrule(run->items) && itempen(i) == itempen(run->items) &&
        itemwidth(i) == itemwidth(run->items)) {
      runtail->next = i;
      runtail = i;
      continue;
    }
    run = newpathnode(i);
    run->orderflag = 1;
    runtail = i;
    *tail = run;
    tail = &run->next;
  }
  return head;
}

zpathnode* newtoolpath(const zoutputtooling* tooling, zitem* items) {
  zpathnode* n = newpathnode(items);
  const bool line = items != nullptr && items->type == ITEM_LINE;
  n->groupkey = line ? asline(items)->bridgeset : 0;
  // The group key counts passes from 1, so key 3 reads passes[2]. With key 0, a key past passcount
  // or no tooling, the order flag and tool record keep their reset values.
  if (tooling != nullptr && tooling->passes != nullptr && n->groupkey >= 1 && n->groupkey <= tooling->passcount) {
    const zpassrecord& p = tooling->passes[n->groupkey - 1];
    n->orderflag = p.orderflag;
    n->toolrecord = p.tooldata;
  }
  // Becomes 0 only when the first item is a line with a nonzero pointage; an empty path or any
  // other first item gives 1.
  n->nowidth = line && asline(items)->pointage != 0 ? 0 : 1;
  return n;
}

// Hands the pending items over to a new node at the end of the list and clears the caller's
// pointer, so that gathering can start afresh.
void appendtoolpath(const zoutputtooling* tooling, zitem** pending, zpathnode** list) {
  if (pending == nullptr || *pending == nullptr) return;
  appendpathlist(list, newtoolpath(tooling, *pending));
  *pending = nullptr;
}

void appendpathlist(zpathnode** list, zpathnode* more) {
  while (*list != nullptr) list = &(*list)->next;
  *list = more;
}

int countpathlist(const zpathnode* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

void freepathnodes(zpathnode** list) {
  while (*list != nullptr) {
    zpathnode* n = *list;
    *list = n->next;
    idelitemlist_impl(&n->items);
    poolpathnode(n);
  }
}

void dropemptypaths(zpathnode** list) {
  while (*list != nullptr) {
    zpathnode* n = *list;
    if (n->items == nullptr) {
      *list = n->next;
      poolpathnode(n);
    } else {
      list = &n->next;
    }
  }
}

// Moves the items into one list in path order, pools every node and leaves the path list null.
zitem* pathlistitems(zpathnode** list) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  while (*list != nullptr) {
    zpathnode* n = *list;
    *list = n->next;
    if (n->items != nullptr) {
      if (head == nullptr) head = n->items;
      else tail->next = n->items;
      tail = n->items;
      while (tail->next != nullptr) tail = tail->next;
    }
    poolpathnode(n);
  }
  return head;
}

zpathnode* sectionpaths(zitemtree* section) {
  if (section == nullptr || section->kind == TREE_LEAF) return nullptr;
  std::vector<zitemtree*> children;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->firstnum >= 1 && n->firstnum <= 30000) children.push_back(n);
  });
  // Returning before the clearing step leaves a section without matching children untouched.
  if (children.empty()) return nullptr;
  zpathnode* head = nullptr;
  zpathnode** tail = &head;
  for (zitemtree* child : children) {
    zitem* items = gettreeitems(child, nullptr);
    zpathnode* n = newpathnode(icopyitemlist_impl(items, nullptr));
    n->orderflag = 1;
    *tail = n;
    tail = &n->next;
  }
  // Everything below the section was copied: it goes as a whole.
  cleartreenode(section);
  // Each range is inverted, low above high, to stand for an empty extent.
  section->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  section->hasconstr = 0;
  updateancestors(section);
  return head;
}

// Folds every following node into this one, which keeps its own group key, flags and tool record.
void joinpathlist(zpathnode* node) {
  if (node == nullptr) return;
  zitem** tail = &node->items;
  while (*tail != nullptr) tail = &(*tail)->next;
  zpathnode* f = node->next;
  node->next = nullptr;
  while (f != nullptr) {
    zpathnode* n = f;
    f = f->next;
    *tail = n->items;
    while (*tail != nullptr) tail = &(*tail)->next;
    poolpathnode(n);
  }
}

void dropuntypeditems(zpathnode** list) {
  while (*list != nullptr) {
    zpathnode* n = *list;
    zitem** link = &n->items;
    while (*link != nullptr) {
      zitem* i = *link;
      if (itemrule(i) == 0) {
        *link = i->next;
        i->next = nullptr;
        ideleteitem_impl(&i);
      } else {
        link = &i->next;
      }
    }
    // Also removes nodes that were already empty on entry.
    if (n->items == nullptr) {
      *list = n->next;
      poolpathnode(n);
    } else {
      list = &n->next;
    }
  }
}

void sortpathlist(zpathnode** list) {
  // A stable sort of the links (the bubble passes of old, in n log n).
  std::vector<zpathnode*> nodes;
  for (zpathnode* n = *list; n != nullptr; n = n->next) nodes.push_back(n);
  // Besides saving work, this keeps back() and front() below from being called on an empty vector.
  if (nodes.size() < 2) return;
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const zpathnode* a, const zpathnode* b) { return a->groupkey < b->groupkey; });
  for (size_t k = 0; k + 1 < nodes.size(); ++k) nodes[k]->next = nodes[k + 1];
  nodes.back()->next = nullptr;
  *list = nodes.front();
}

void packpathlist(zpathnode** list) {
  zpathnode* run = *list;
  if (run == nullptr) return;
  int count = countlist(run->items);
  zitem** tail = &run->items;
  while (*tail != nullptr) tail = &(*tail)->next;
  while (run->next != nullptr) {
    zpathnode* n = run->next;
    const int c = countlist(n->items);
    // Greedy packing in list order: counts 200, 80, 50 become 280 and 50, as 330 would exceed 300.
    // An empty run accepts a node of any size, and a node above 300 is never split. Group keys are
    // not compared.
    if (count == 0 || count + c <= 300) {
      *tail = n->items;
      while (*tail != nullptr) tail = &(*tail)->next;
      count += c;
      run->next = n->next;
      poolpathnode(n);
    } else {
      run = n;
      count = c;
      tail = &run->items;
      while (*tail != nullptr) tail = &(*tail)->next;
    }
  }
}
