// Offsetting lists of loop records and merging the overlapping results, and
// the small list services around them.
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/wasteregions.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"

namespace {

// Largest gap per axis, not along the diagonal, at which two ends still count as one point:
// offsets of 0.004 in both x and y pass although the points lie about 0.0057 apart.
constexpr float kSame = 0.005f;

bool samexy(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame; }

zcoord_tag startof(const zitem* it) {
  zcoord_tag p{0, 0};
  if (it->type == ITEM_BEZIER) return asbezier(it)->p[0];
  itemstartpt(it, &p);
  return p;
}

zcoord_tag endof(const zitem* it) {
  zcoord_tag p{0, 0};
  if (it->type == ITEM_BEZIER) return asbezier(it)->p[3];
  itemendpt(it, &p);
  return p;
}

// The record's items as a list it no longer owns through a tree.
zitem* takeitems(zholesec* rec) {
  // With a tree present its own item list replaces rec->items. It has to be read before
  // releasetree, which drops the nodes and leaves the items alive.
  if (rec->tree != nullptr) {
    zitem* items = nullptr;
    gettreeitems(rec->tree, &items);
    releasetree(&rec->tree);
    rec->items = items;
  }
  zitem* items = rec->items;
  rec->items = nullptr;
  return items;
}

// The copy has items of its own, numbered from 100, and no tree, so it can be consumed while the
// source record stays as it was.
zholesec* copyrecord(const zholesec* rec) {
  zholesec* out = nullptr;
  newloop(&out);
  zitem* src = rec->items;
  zitem* list = nullptr;
  if (rec->tree != nullptr) {
    zitem* items = nullptr;
    gettreeitems(rec->tree, &items);
    src = items;
  }
  zitem* tail = nullptr;
  list = icopyitemlist_impl(src, &tail);
  int n = 100;
  for (zitem* it = list; it != nullptr; it = it->next) ashdr(it)->itemnum = static_cast<uint16_t>(n++);
  out->items = list;
  return out;
}

}  // namespace

// Cuts the chain wherever an item's end comes back to the start of the current record's first
// item, so one self-closing item makes a record by itself. Gaps between neighbours are not
// checked, and a tail that never closes stays as the last, open record.
zholesec* splitclosedloops(zitem* list) {
  zholesec* head = nullptr;
  zholesec** tail = &head;
  zholesec* cur = nullptr;
  zitem* last = nullptr;
  while (list != nullptr) {
    zitem* it = list;
    list = list->next;
    it->next = nullptr;
    if (cur == nullptr) {
      newloop(&cur);
      cur->items = it;
      *tail = cur;
      tail = &cur->next;
    } else {
      last->next = it;
    }
    last = it;
    if (samexy(endof(it), startof(cur->items))) cur = nullptr;
  }
  return head;
}

zholesec* appendloops(zholesec* a, zholesec* b) {
  if (a == nullptr) return b;
  zholesec* r = a;
  while (r->next != nullptr) r = r->next;
  r->next = b;
  return a;
}

// Consumes the records but keeps their items. The successor is read first because freeloop hands
// the record back for reuse.
zitem* loopsjoinitems(zholesec* loops) {
  zitem* out = nullptr;
  while (loops != nullptr) {
    zholesec* next = loops->next;
    zitem* items = takeitems(loops);
    iappitemlist_impl(items, &out);
    freeloop(&loops);
    loops = next;
  }
  return out;
}

// Takes over the loop and returns new records, possibly several, or null when the offset leaves
// nothing. The successor link is not followed, so a caller must save it first.
zholesec* offsetoneloop(zholesec* loop, int flag, float distance) {
  if (loop == nullptr) return nullptr;
  zitem* items = takeitems(loop);
  freeloop(&loop);
  zitem* result = nullptr;
  offsetloops(flag, 0, distance, items, &result);
  idelitemlist_impl(&items);
  if (result == nullptr) return nullptr;
  // The sign of the area of the whole result decides the direction, so the reversal comes before
  // the split into records.
  if (calcchainarea(result) < 0) reverseitemlist(&result);
  return splitclosedloops(result);
}

zholesec* offsetlooplist(zholesec* loops, int flag, float distance) {
  zholesec* out = nullptr;
  while (loops != nullptr) {
    zholesec* next = loops->next;
    loops->next = nullptr;
    // A loop that vanishes in the offset yields null, which leaves the collected list as it is.
    out = appendloops(out, offsetoneloop(loops, flag, distance));
    loops = next;
  }
  return out;
}

// Consumes both loops in every case, even when one is null and there is nothing to combine.
zholesec* mergetwoloops(zholesec* a, zholesec* b) {
  zholesec* result = nullptr;
  if (a == nullptr || b == nullptr) {
    deleteloop(&a);
    deleteloop(&b);
    return nullptr;
  }
  zitem* bitems = b->items;
  zitemtree* btree = b->tree;
  if (btree != nullptr) gettreeitems(btree, &bitems);
  combineloops(a->items, a->tree, bitems, btree, 3, &result);
  // The combination used up the second loop.
  if (bitems != nullptr) {
    // Cleared so that the deleteloop below recycles only the record and does not delete items that
    // were handed over.
    b->items = nullptr;
    b->tree = nullptr;
  }
  deleteloop(&a);
  deleteloop(&b);
  return result;
}

zholesec* mergeoverlaploops(zholesec* loops) {
  zholesec** rslot = &loops;
  while (*rslot != nullptr) {
    zholesec* r = *rslot;
    bool merged = false;
    for (zholesec** sslot = &r->next; *sslot != nullptr;) {
      zholesec* s = *sslot;
      // mergetwoloops destroys its arguments, so the trial runs on copies. Only a result of
      // exactly one loop counts as a merge; otherwise it is thrown away and both originals stay in
      // the list.
      zholesec* m = mergetwoloops(copyrecord(r), copyrecord(s));
      if (m != nullptr && m->next == nullptr) {
        *sslot = s->next;
        deleteloop(&s);
        // Read only after s is unlinked: when s directly follows r, r->next is the very slot just
        // rewritten, and an earlier read would link the result to a freed record.
        m->next = r->next;
        *rslot = m;
        deleteloop(&r);
        r = m;
        merged = true;
        // The outer slot stays put. If A misses B but merges with C, the result is tried against B
        // again, since it may now reach it.
        break;
      }
      CleanUpHoleSecStruct_impl(&m);
      sslot = &s->next;
    }
    // After a merge the later records are scanned again against the result.
    if (!merged) rslot = &r->next;
  }
  return loops;
}

zholesec* offsetandmergeloops(zholesec* loops, float distance, int flag) {
  return mergeoverlaploops(offsetlooplist(loops, flag, distance));
}

zitem* dropmarkeritems(zitem* list) {
  zitem* out = nullptr;
  zitem** tail = &out;
  while (list != nullptr) {
    zitem* it = list;
    list = list->next;
    it->next = nullptr;
    if (it->type == ITEM_SECEND || it->type == ITEM_SECTION) {
      ideleteitem_impl(&it);
      continue;
    }
    *tail = it;
    tail = &it->next;
  }
  return out;
}

// Returns 1 for a straight line parallel to the reference angle in either direction, and 2 for
// everything else, arcs included.
int linealongangle(float reference, float tolerance, const zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return 2;
  const zgeomline& g = asline(item)->geom;
  if (g.radius > 0) return 2;
  const double dx = g.endx - g.startx, dy = g.endy - g.starty;
  // A line too short to have a direction counts as vertical.
  double a = std::sqrt(dx * dx + dy * dy) < 1e-6 ? M_PI / 2 : std::atan2(dy, dx);
  if (a < 0) a += 2 * M_PI;
  double d = a - reference;
  while (d > M_PI) d -= 2 * M_PI;
  while (d <= -M_PI) d += 2 * M_PI;
  double b = std::fabs(d);
  // Folds opposite directions together. With reference 0.1 and a line at 3.2, d is 3.1 and b
  // becomes about 0.04, so a tolerance of 0.05 accepts it.
  if (b > M_PI / 2) b = M_PI - b;
  return b < tolerance ? 1 : 2;
}

int refreshviewwaste(zdoc_tag* doc, zview_tag* view) {
  if (view == nullptr) return 0;
  // The old regions go before the document is checked, so a view without a layout document loses
  // them and gets no new ones.
  freepathlist(&view->wasteregions);
  if (doc == nullptr || !islayoutdoc(doc)) return 0;
  view->wasteregions = getwasteregions(doc, 0, 0.0f);
  return 1;
}
