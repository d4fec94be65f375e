// Items put into travel order by the path orderer, one item to a path.
#include <cmath>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/toolpaths.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// The tolerance holds for x and y apart: points 0.004 off in both still match, though they lie
// about 0.0057 from each other.
bool near(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

}  // namespace

void sequenceitemlist(zitem** list, bool allowreverse) {
  if (list == nullptr || *list == nullptr) return;
  zpathnode* nodes = nullptr;
  zpathnode** tail = &nodes;
  while (*list != nullptr) {
    zitem* i = *list;
    *list = i->next;
    i->next = nullptr;
    zpathnode* n = newpathnode(i);
    n->orderflag = 1;
    n->reversible = allowreverse && i->type != ITEM_TEXT ? 1 : 0;
    *tail = n;
    tail = &n->next;
  }
  orderpathlist(1, nullptr, &nodes);
  joinpathlist(nodes);
  *list = nodes->items;
  // The list owns the joined items again, so the node must let go of them before it is pooled.
  nodes->items = nullptr;
  poolpathnode(nodes);
}

// Lines between the label points stand in for the items during ordering; the items stay in the
// list and are then picked out in the order of the lines.
void sequenceanyitems(zitem** list, bool allowreverse) {
  if (list == nullptr || *list == nullptr) return;
  zpathnode* nodes = nullptr;
  zpathnode** tail = &nodes;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemlabelpoints(i, &s, &e);
    zpathnode* n = newpathnode(newlineitem(&s, &e));
    n->reversible = allowreverse && i->type != ITEM_TEXT ? 1 : 0;
    *tail = n;
    tail = &n->next;
  }
  orderpathlist(0, nullptr, &nodes);
  joinpathlist(nodes);
  zitem* lines = nodes->items;
  nodes->items = nullptr;
  poolpathnode(nodes);
  zitem* result = nullptr;
  zitem** rtail = &result;
  for (zitem* l = lines; l != nullptr; l = l->next) {
    const zgeomline& g = asline(l)->geom;
    const zcoord_tag ls{g.startx, g.starty}, le{g.endx, g.endy};
    // A matched item is unlinked at once, so two items with the same ends go to two different
    // lines.
    for (zitem** link = list; *link != nullptr; link = &(*link)->next) {
      zcoord_tag s, e;
      itemlabelpoints(*link, &s, &e);
      if (!near(s, ls) || !near(e, le)) continue;
      zitem* i = *link;
      *link = i->next;
      i->next = nullptr;
      *rtail = i;
      rtail = &i->next;
      break;
    }
  }
  idelitemlist_impl(&lines);
  *rtail = *list;
  *list = result;
}
