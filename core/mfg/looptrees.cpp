/*
 * Unites the loops of two section trees, or cuts one tree's loops out of another, storing the
 * result in the second tree and consuming the first. Merge and subtract both rebuild the loop
 * classes of their inputs and then hand over to one combining step, which reads both trees,
 * empties the target node in place and fills it again. Subtraction is that same union with a
 * temporary rectangle added round the target, whose edges are dropped afterwards.
 */
#include "core/mfg/looptrees.h"

#include <algorithm>

#include "core/geom/primitives.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/treemoves.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

bool haschildren(const zitemtree* n) { return n->kind == TREE_LEAF ? n->item != nullptr : n->left != nullptr; }

// An extent still at UNSETEXTENT means that nothing has widened it, so a node can have children
// and yet count as empty here.
bool isempty(const zitemtree* n) { return n->extent.xmin >= UNSETEXTENT; }

}  // namespace

void removeborderitems(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zsize_tag all, in;
  // The extent is measured once, before anything is freed, so removing the outer edges does not
  // move the limit inwards. For an extent of 0 to 100, an item starting at 0 goes, while one from
  // 10 to 90 stays.
  itemlistextent(*list, &all);
  in = {all.xmin + 0.005f, all.xmax - 0.005f, all.ymin + 0.005f, all.ymax - 0.005f};
  for (zitem** l = list; *l != nullptr;) {
    zitem* it = *l;
    zsize_tag e;
    itemextent(nullptr, it, 1, &e);
    if (e.xmin <= in.xmin || e.xmax >= in.xmax || e.ymin <= in.ymin || e.ymax >= in.ymax) {
      *l = it->next;
      ideleteitem_impl(&it);
    } else {
      l = &it->next;
    }
  }
}

void setsectionowner(zitemtree* node, zitemtree* subtree) { reparentsubtree(node, subtree); }

void idupsection_impl(zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return;
  setsectionowner(node, node->left);
  setsectionowner(node, node->right);
}

void freetreenode(zitemtree* node) {
  if (node == nullptr) return;
  cleartreenode(node);
  clearextent(&node->extent);
}

void combinesectionloops(bool border, zitemtree* p, zholesec* extra, int16_t extracount, zitemtree* q) {
  zloopentry* entries = nullptr;
  readsectionloops(0, q, &entries);
  // q is emptied only after its loops are read, and it stays allocated because the result is
  // stored in it.
  freetreenode(q);
  readsectionloops(0, p, &entries);
  ideletetree_impl(&p);
  zholesec* list = nullptr;
  int16_t count = 0;
  unionloops(entries, false, true, true, false, false, &list, &count);
  if (border && list != nullptr) removeborderitems(&list->items);
  count = static_cast<int16_t>(countloops(list));
  putloopclasses(q, 0, 0, 0, 0, &list, count);
  CleanUpHoleSecStruct_impl(&list);
  zitem* gaps = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  int16_t stroke = 0;
  zitemtree* t = q;
  formloops(7, 0.005f, &t, &gaps, &gross, &net, &open, &list, &count, &stroke);
  idelitemlist_impl(&gaps);
  // The extra records join after the union, so they are stored but not combined. The list then
  // owns them and frees them below.
  if (extracount != 0 && extra != nullptr) {
    zholesec** tail = &list;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = extra;
    count = static_cast<int16_t>(count + extracount);
  }
  putloopclasses(q, 0, 7, 0, 0, &list, count);
  CleanUpHoleSecStruct_impl(&list);
  advancecuritemnum(q);
}

void mergeitemtrees(float tolerance, zitemtree* p, zitemtree* q) {
  if (p == nullptr) return;
  if (q == nullptr || !haschildren(p)) {
    ideletetree_impl(&p);
    return;
  }
  formloopclasses(tolerance, p);
  if (!haschildren(q)) {
    moveitemtree(p, q);
    advancecuritemnum(q);
    ideletetree_impl(&p);
    return;
  }
  formloopclasses(tolerance, q);
  // Tested after formloopclasses, since q may have had children without forming an extent.
  if (isempty(q)) {
    moveitemtree(p, q);
    ideletetree_impl(&p);
    advancecuritemnum(q);
    return;
  }
  combinesectionloops(false, p, nullptr, 0, q);
}

void subtractitemtree(float tolerance, zitemtree* p, zitemtree* q) {
  if (p == nullptr) return;
  if (q == nullptr || !haschildren(p) || !haschildren(q)) {
    ideletetree_impl(&p);
    return;
  }
  // The margin of 10 keeps the rectangle's edges clear of both trees, so the border removal can
  // tell them from real loops. With xmin at 0 and 5, the rectangle starts at -10.
  const float xmin = std::min(p->extent.xmin, q->extent.xmin) - 10.0f;
  const float ymin = std::min(p->extent.ymin, q->extent.ymin) - 10.0f;
  const float xmax = std::max(p->extent.xmax, q->extent.xmax) + 10.0f;
  const float ymax = std::max(p->extent.ymax, q->extent.ymax) + 10.0f;
  zitem* rect = makerectitems(xmin, ymin, xmax, ymax, 14);
  zitemtree* rt = nullptr;
  treeadditems(getcurdoc(), rect, 0, &rt);
  addsectionnode(rt, "TEMPRECT", lastitemnum(q) + 1, q);
  formloopclasses(tolerance, p);
  formloopclasses(tolerance, q);
  combinesectionloops(true, p, nullptr, 0, q);
}
