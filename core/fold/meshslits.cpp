// The rule lines lying on a face, as the face mesh takes them: grooves cut
// into the board where the lines run (their outlines are the slit loops),
// the cross sections of each groove as the slits, its bands and end quads
// as further groups to mesh, and the points that tie each groove to the
// holes.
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

// New nodes of kind 0, one per group, in order; the groups are released.
zitemlistnode* nodesof(zitemgroup* groups) {
  zitemlistnode* head = nullptr;
  zitemlistnode** slot = &head;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    zitemlistnode* n = alloclistnode();
    n->items = g->items;
    n->value = 0;
    g->items = nullptr;
    *slot = n;
    slot = &n->next;
  }
  freeitemgroups(groups);
  return head;
}

bool closedgroup(const zitemgroup* g) {
  if (g->items == nullptr || g->items->next == nullptr) return false;
  const zitem* last = g->items;
  while (last->next != nullptr) last = last->next;
  const zcoord_tag s = itemstart(g->items), e = itemend(last);
  return std::fabs(s.x - e.x) < 0.005f && std::fabs(s.y - e.y) < 0.005f;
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

zholesec* makeslitchains(zfolddesign* design, zitemlistnode** innerchains, zitemlistnode** second) {
  if (second != nullptr) *second = nullptr;
  if (innerchains == nullptr || *innerchains == nullptr) return nullptr;
  zitemgroup* chains = groupsof(*innerchains);
  freelistchain(innerchains);
  zitemgroup* quads = nullptr;
  zholesec* grooves = creasegrooves(design, &chains, &quads);
  // The open cross sections of the grooves are the slits; their closed
  // bands are meshed with the end quads.
  zitemgroup* slits = nullptr;
  zitemgroup** slittail = &slits;
  zitemgroup* bands = nullptr;
  zitemgroup** bandtail = &bands;
  while (chains != nullptr) {
    zitemgroup* g = chains;
    chains = g->next;
    g->next = nullptr;
    zitemgroup*** tail = closedgroup(g) ? &bandtail : &slittail;
    **tail = g;
    *tail = &g->next;
  }
  *bandtail = quads;
  *innerchains = nodesof(slits);
  zitemlistnode* rest = nodesof(bands);
  if (second != nullptr) {
    *second = rest;
  } else {
    freelistchain(&rest);
  }
  return grooves;
}

zitem* slitholepoints(const zholesec* slits, zholesec* holes) {
  if (slits == nullptr || holes == nullptr) return nullptr;
  return grooveanchors(slits, holes);
}

void splitgroupsatpoints(const zitem* points, zitemlistnode* chain) {
  if (points == nullptr || chain == nullptr) return;
  zitemgroup* groups = groupsof(chain);
  splitatanchors(points, groups);
  giveback(groups, chain);
}
