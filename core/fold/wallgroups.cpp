// Hole-wall groups that run twice along a straight stretch (a notch spike
// out and back) are cut in two there, along an inset path between the two
// spikes, so that neither half folds back over itself when meshed; cross
// lines along that path go to the pending items.
#include <cmath>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/conversion3d.h"
#include "core/fold/edgefolds.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr int kWallKind = 5;

const zgeomline& geom(const zitem* i) { return asline(i)->geom; }
bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

// The item's successor ends back on its line: the pair runs out and back
// (or, with tear points about, just doubles the line).
bool doubled(const zitem* r, bool has105) {
  const zitem* n = r->next;
  if (!isline(r) || !isline(n)) return false;
  zcoord_tag near{};
  float pos = 0.0f, sdist = 0.0f;
  iprojpoint_impl(itemend(n), &geom(r), &near, &pos, &sdist);
  if (!(std::fabs(sdist) < 0.005f)) return false;
  return has105 || std::fabs(static_cast<double>(pos) - 2.0 * geom(r).length) < 0.005;
}

zitem* copyrange(const zitem* from, const zitem* to) {
  zitem* head = nullptr;
  for (const zitem* i = from; i != nullptr && i != to; i = i->next) appenditem(&head, icopyitem_impl(i));
  return head;
}

void appendlist(zitem** list, zitem* add) {
  while (*list != nullptr) list = &(*list)->next;
  *list = add;
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// The path between the two halves from P1 to P2 (the inner items set in by
// the width), its cross lines appended to the pending items.
zitem* splitpath(const zitem* first, const zitem* stop, zcoord_tag p1, zcoord_tag p2, float width, zitem** pending) {
  zitem* path = copyrange(first, stop);
  if (path == nullptr) return straightline(p1, p2, 1);
  zitem* plain = copyrange(first, stop);
  if (offsetchain(-width, 1, 0, &path) != 0 || path == nullptr) {
    idelitemlist_impl(&path);
    idelitemlist_impl(&plain);
    return straightline(p1, p2, 1);
  }
  setitemend(2, &p1, path);
  setitemend(1, &p2, lastof(path));
  for (const zitem* i = path->next; i != nullptr; i = i->next) {
    const zcoord_tag e = itemstart(i);
    zcoord_tag best = e;
    float d = INFINITY;
    for (const zitem* j = plain; j != nullptr; j = j->next) {
      zcoord_tag q{};
      float along = 0.0f;
      const float dj = nearestonitem(j, e, &q, &along);
      if (dj < d) {
        d = dj;
        best = q;
      }
    }
    appendlist(pending, straightline(best, {2 * e.x - best.x, 2 * e.y - best.y}, 1));
  }
  idelitemlist_impl(&plain);
  return path;
}

}  // namespace

void splitwallgroups(zitemlistnode* chain, zitem** pending) {
  if (pending == nullptr) return;
  std::vector<zitemlistnode*> walls;
  for (zitemlistnode* g = chain; g != nullptr; g = g->next)
    if (g->value == kWallKind) walls.push_back(g);
  for (zitemlistnode* g : walls) {
    int n = 0;
    bool has105 = false;
    for (const zitem* i = g->items; i != nullptr; i = i->next, ++n)
      if (itemrule(i) == 105) has105 = true;
    if (n <= 4) continue;
    zitem* r1 = nullptr;
    zitem* r2 = nullptr;
    int count = 0;
    for (zitem* i = g->items; i != nullptr; i = i->next)
      if (doubled(i, has105)) {
        ++count;
        if (r1 == nullptr) {
          r1 = i;
        } else if (r2 == nullptr) {
          r2 = i;
        }
      }
    if (count != 2) continue;
    const zcoord_tag p1 = itemend(r1), p2 = itemend(r2);
    if (std::fabs(p1.x - p2.x) < 0.005f && std::fabs(p1.y - p2.y) < 0.005f) continue;
    // The ring from R1's successor: the first half runs to R2's end, the
    // second on from there round to R1's end.
    zitem* n1 = r1->next;
    r1->next = nullptr;
    zitem* head = g->items;
    if (head != n1) {
      zitem* tail = lastof(n1);
      tail->next = head;
    }
    zitem* rest = r2->next;
    r2->next = nullptr;
    const float width = std::fmin(geom(r1).length, geom(r2).length);
    zitem* path = splitpath(n1->next, r2, p1, p2, width, pending);
    zitem* tailcopy = nullptr;
    zitem* back = icopyitemlist_impl(path, &tailcopy);
    reverseitemlist(&back);
    g->items = n1;
    appendlist(&g->items, back);
    appendlist(&rest, path);
    zitemlistnode* h = alloclistnode();
    h->items = rest;
    h->value = kWallKind;
    h->next = g->next;
    g->next = h;
  }
}
