// The rule lines lying on a face, as the face mesh takes them: the mesh
// groups split where the lines end on them and at the points that tie the
// lines' grooves to the holes.
#include <cmath>

#include "core/fold/chaincleanup.h"
#include "core/fold/conversion3d.h"
#include "core/fold/creasegrooves.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/edgefolds.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Item groups over the nodes' item lists (the lists move to the groups).
zitemgroup* groupsof(zitemlistnode* chain) {
  zitemgroup* head = nullptr;
  zitemgroup** slot = &head;
  for (zitemlistnode* n = chain; n != nullptr; n = n->next) {
    zitemgroup* g = allocitemgroup();
    *g = zitemgroup{};
    g->items = n->items;
    n->items = nullptr;
    g->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(g->items, &g->extent);
    *slot = g;
    slot = &g->next;
  }
  return head;
}

// The lists go back to the nodes, in order, and the groups are released.
void giveback(zitemgroup* groups, zitemlistnode* chain) {
  zitemlistnode* n = chain;
  for (zitemgroup* g = groups; g != nullptr && n != nullptr; g = g->next, n = n->next) {
    n->items = g->items;
    g->items = nullptr;
  }
  freeitemgroups(groups);
}

zitem* pointitem(zcoord_tag p) {
  zlineitem* l = newplainline(&p, &p);
  l->typecode = 1;
  return l;
}

}  // namespace

void splitgroupsatchains(zfolddesign*, zitemlistnode* chain, zholesec*, zitemlistnode** innerchains) {
  if (chain == nullptr || innerchains == nullptr) return;
  // A chain ending on a group's item gives that item a vertex there, so
  // that the groove's end meets the group at a point of its own.
  zitem* ends = nullptr;
  for (const zitemlistnode* c = *innerchains; c != nullptr; c = c->next) {
    if (c->items == nullptr) continue;
    const zitem* last = c->items;
    while (last->next != nullptr) last = last->next;
    appenditem(&ends, pointitem(itemstart(c->items)));
    appenditem(&ends, pointitem(itemend(last)));
  }
  splitgroupsatpoints(ends, chain);
  idelitemlist_impl(&ends);
}

void splitgroupsatpoints(const zitem* points, zitemlistnode* chain) {
  if (points == nullptr || chain == nullptr) return;
  zitemgroup* groups = groupsof(chain);
  splitatanchors(points, groups);
  giveback(groups, chain);
}
