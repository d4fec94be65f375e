/*
 * Filters and cleans the item lists and chains from which tear regions are made, and manages the
 * memory of the regions themselves. Most filters judge an item by its midpoint, or a chain by
 * points at fractions of its length, and measure from there to a reference list. Items that fail
 * are unlinked and freed in place, so callers must hold no pointers to them across a call. Regions
 * come from one pool shared by the whole program and own their items, flap edges and folds. Walks
 * over linked lists are mostly capped, so that a list linked into a ring cannot hang them.
 */
#include "core/fold/tearregions.h"

#include <cmath>
#include <vector>

#include "core/fold/extralines.h"
#include "core/fold/foldpool.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/groupcells.h"
#include "core/geom/mergechains.h"
#include "core/mfg/overlaps.h"
#include "core/model/itemextent.h"
#include "core/model/doc.h"
#include "core/model/search.h"
#include "korvid/context.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kAgree = 0.005f;
constexpr int kMaxWalk = 1000000;

zcoord_tag midofitem(const zitem* item) {
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  return m;
}

// An empty list counts as very far away (1e11), so tests for nearness fail on it and tests for
// distance succeed.
float distto(const zitem* list, zcoord_tag p) {
  zcoord_tag q{};
  if (list == nullptr || nearestitem(const_cast<zitem*>(list), p, &q, nullptr) == nullptr) return 1e11f;
  return std::hypot(q.x - p.x, q.y - p.y);
}

// The tolerance applies to each axis separately: a point off by 0.004 in both x and y is accepted,
// although it lies about 0.0057 away. An empty list holds no point.
bool onlist(const zitem* list, zcoord_tag p) {
  zcoord_tag q{};
  if (list == nullptr || nearestitem(const_cast<zitem*>(list), p, &q, nullptr) == nullptr) return false;
  return std::fabs(q.x - p.x) < kAgree && std::fabs(q.y - p.y) < kAgree;
}

// The point at the distance along the items; past the end, the last end.
zcoord_tag pointat(const zitem* items, float d) {
  zcoord_tag p{};
  float walked = 0;
  int n = 0;
  for (const zitem* i = items; i != nullptr && n < kMaxWalk; i = i->next, ++n) {
    const float l = itemlength(i);
    if (walked + l >= d && i->type == ITEM_LINE) {
      zitem* next = i->next;
      // The item is unlinked for a moment so that the call sees it alone, and is linked again
      // before returning. On lines of length 2 and 3, the distance 3.5 lands 1.5 along the second.
      // The list is briefly changed despite the const, so nothing else may walk it meanwhile.
      const_cast<zitem*>(i)->next = nullptr;
      pointalongchain(const_cast<zitem*>(i), d - walked, &p);
      const_cast<zitem*>(i)->next = next;
      return p;
    }
    walked += l;
  }
  zcoord_tag s{};
  if (items != nullptr) chainends(items, &s, &p);
  return p;
}

bool insideoutline(const zitem* outline, zcoord_tag p) {
  if (outline == nullptr) return false;
  zitem* t = nullptr;
  zitemtree* tree = nullptr;
  // The tree is built from a copy, so the caller's outline keeps its items when the tree is
  // deleted.
  treeadditems(nullptr, icopyitemlist_impl(outline, &t), 1, &tree);
  const bool in = tree != nullptr && pointinlooptest(p, tree, kAgree) == 1;
  ideletetree_impl(&tree);
  return in;
}

// Removes the items the test picks, freeing them.
template <class Test>
void dropitems(zitem** list, Test test) {
  zitem** link = list;
  int n = 0;
  while (*link != nullptr && n++ < kMaxWalk) {
    zitem* i = *link;
    // The test may alter the item's next link only if it restores it, because the link is read
    // right after the test.
    if (test(i)) {
      *link = i->next;
      // Cutting the link first limits the freeing to this one item; otherwise the rest of the list
      // would go with it.
      i->next = nullptr;
      idelitemlist_impl(&i);
    } else {
      link = &i->next;
    }
  }
}

}  // namespace

// A chain is dropped if it passes within 0.25 of a curved fold's midpoint, or if its own middle
// lies inside a face on either side of such a fold. The distance test runs over all the curved
// folds first, since the second test builds a tree for each face.
void droptearsatfolds(const zfolddesign* design, zitemgroup** chains) {
  if (design == nullptr || chains == nullptr) return;
  // Only curved folds count: a design has few of them and many chains.
  std::vector<const zfold*> curved;
  int walked = 0;
  for (const zfold* f = design->foldlist; f != nullptr && walked++ < kMaxWalk; f = f->masterlink)
    if (f->foldkind == 2) curved.push_back(f);
  zitemgroup** link = chains;
  int n = 0;
  while (*link != nullptr && n++ < kMaxWalk) {
    zitemgroup* q = *link;
    bool drop = false;
    for (size_t k = 0; k < curved.size() && !drop; ++k)
      if (distto(q->items, {curved[k]->mid[0], curved[k]->mid[1]}) <= 0.25f) drop = true;
    if (!drop && q->items != nullptr) {
      const zcoord_tag m = pointat(q->items, listlength(q->items) * 0.5f);
      for (size_t k = 0; k < curved.size() && !drop; ++k) {
        const zfold* f = curved[k];
        for (const zfoldface* face : {f->firstface, f->secondface})
          if (face != nullptr && insideoutline(face->outlineitems, m)) drop = true;
      }
    }
    if (drop) {
      *link = q->next;
      // Unlinked first, so that only this group is freed and not the chains behind it.
      q->next = nullptr;
      freeitemgroups(q);
    } else {
      link = &q->next;
    }
  }
}

// When cells are given, the candidates come from them and the groups argument is not read, so both
// must describe the same groups.
void dropitemsonextras(const zitemgroup* groups, zitem** list, const zgroupcells* cells) {
  std::vector<const zitemgroup*> near;
  dropitems(list, [&](const zitem* i) {
    const zcoord_tag m = midofitem(i);
    auto lies = [&](const zitemgroup* g) {
      // Groups that are empty or whose first item has a code of 0 or less never cause a drop.
      if (g->items == nullptr || ashdr(g->items)->typecode <= 0) return false;
      const zsize_tag& b = g->extent;
      if (m.x < b.xmin - kAgree || m.x > b.xmax + kAgree || m.y < b.ymin - kAgree || m.y > b.ymax + kAgree) return false;
      return distto(g->items, m) <= 0.04f;
    };
    if (cells != nullptr) {
      // The query reaches 0.01, twice the slack of the box test above, so the cells do not leave
      // out a group that test would accept.
      cells->meeting({m.x, m.x, m.y, m.y}, 2.0f * kAgree, &near);
      for (const zitemgroup* g : near)
        if (lies(g)) return true;
      return false;
    }
    for (const zitemgroup* g = groups; g != nullptr; g = g->next)
      if (lies(g)) return true;
    return false;
  });
}

// Both ends and the midpoint must lie on the reference; with the midpoint alone, a short item that
// merely crosses it would be dropped. An item of exactly the given length stays, and an empty
// reference drops nothing.
void dropshortalong(const zitem* reference, zitem** list, float length) {
  dropitems(list, [&](const zitem* i) {
    if (!(itemlength(i) < length)) return false;
    zcoord_tag s{}, e{};
    zitem* next = i->next;
    const_cast<zitem*>(i)->next = nullptr;
    chainends(i, &s, &e);
    const_cast<zitem*>(i)->next = next;
    return onlist(reference, midofitem(i)) && onlist(reference, s) && onlist(reference, e);
  });
}

// Measured at a quarter and three quarters of the chain, so contact at its ends does not matter.
// An empty reference gives true, an empty chain false.
bool awayfrom(const zitem* reference, const zitem* chain) {
  if (chain == nullptr) return false;
  const float l = listlength(chain);
  return distto(reference, pointat(chain, l * 0.25f)) > 0.1f && distto(reference, pointat(chain, l * 0.75f)) > 0.1f;
}

// Each item counts with its full length or not at all, depending on its midpoint. With lengths 5,
// 3 and 2 and only the last one off the reference, the share is 8 of 10, which is not more than
// 0.8, so the result is false.
bool mostlyalong(const zitem* chain, const zitem* reference, float distance) {
  float along = 0;
  int n = 0;
  for (const zitem* i = chain; i != nullptr && n < kMaxWalk; i = i->next, ++n)
    if (distto(reference, midofitem(i)) <= distance) along += itemlength(i);
  return along > 0.8f * listlength(chain);
}

// Only lines and Bezier items are compared; items of other types stay whatever the class.
void deleteitemsofclass(int cls, zitem** list) {
  dropitems(list, [&](const zitem* i) {
    if (i->type == ITEM_LINE) return extraclass(i) == cls;
    if (i->type == ITEM_BEZIER) return extraclass(i) == cls;
    return false;
  });
}

namespace {
zpool3d<zregion, &zregion::next> gregions;
}  // namespace

zregion* newregion() { return gregions.take(); }

// Everything the region owns is freed before the region goes back to the pool. Its folds are
// chained through masterlink, which is cleared on each one before it is freed.
void freeregion(zregion* region) {
  if (region == nullptr) return;
  idelitemlist_impl(&region->items);
  idelitemlist_impl(&region->flapedges);
  int n = 0;
  while (region->folds != nullptr && n++ < kMaxWalk) {
    zfold* f = region->folds;
    region->folds = f->masterlink;
    f->masterlink = nullptr;
    freefold(f);
  }
  region->next = nullptr;
  gregions.give(region);
}

void freeregionlist(zregion** list) {
  if (list == nullptr) return;
  int n = 0;
  while (*list != nullptr && n++ < kMaxWalk) {
    // The head moves on before the region is freed, because freeregion clears the next link.
    zregion* r = *list;
    *list = r->next;
    freeregion(r);
  }
  *list = nullptr;
}

int32_t liveregions() { return gregions.live; }

void setregionextent(zregion* region) {
  // A region without items gets an inverted box, its minimum above its maximum, so it overlaps
  // nothing.
  zsize_tag b{1e11f, -1e11f, 1e11f, -1e11f};
  if (region->items != nullptr) itemlistextent(region->items, &b);
  region->extent = b;
}

// Returns new copies, owned by the caller, of the outline's cuts whose midpoint lies on no line of
// the other three lists within 0.005. If those lists are all empty the result is null, so null
// does not prove that the cuts are covered.
zitem* uncoveredcuts(zdoc_tag* doc, const zitem* outline, const zitem* outlinecopy, const zitem* inside,
                     const zitem* holes) {
  zitem* all = nullptr;
  for (const zitem* l : {outlinecopy, inside, holes}) {
    zitem* t = nullptr;
    iappitemlist_impl(icopyitemlist_impl(l, &t), &all);
  }
  if (all == nullptr) return nullptr;
  zitemtree* tree = treefromnumbered(doc, all);
  if (tree == nullptr) {
    idelitemlist_impl(&all);
    return nullptr;
  }
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zitem* result = nullptr;
  int n = 0;
  for (const zitem* o = outline; o != nullptr && n < kMaxWalk; o = o->next, ++n) {
    if (o->type != ITEM_LINE || asline(o)->typecode != 1) continue;
    const zcoord_tag m = midofitem(o);
    bool covered = false;
    zsearch* s = nullptr;
    startnearsearchin(doc, tree, o, kAgree, &identity, &s);
    int k = 0;
    while (s != nullptr && !covered && k++ < kMaxWalk) {
      zitem* i = nullptr;
      nextnearitem(&s, &i);
      if (i == nullptr) break;
      if (i->type != ITEM_LINE) continue;
      zcoord_tag q{};
      float pos = 0, dist = 0;
      if (projpointitem(m, i, &q, &pos, &dist) && std::hypot(q.x - m.x, q.y - m.y) <= kAgree) covered = true;
    }
    // Leaving the loop early, once a cover is found, can leave the search open, so it is ended
    // here.
    if (s != nullptr) endsearch(&s);
    if (!covered) {
      zitem* c = icopyitem_impl(o);
      c->next = nullptr;
      iappitemlist_impl(c, &result);
    }
  }
  ideletetree_impl(&tree);
  return result;
}

void dropshortoverlaps(const zitem* reference, zitem** list, float tolerance, float length) {
  if (list == nullptr || *list == nullptr) return;
  if (reference != nullptr) {
    zitem* t = nullptr;
    zitem* ref = icopyitemlist_impl(reference, &t);
    zitemtree* rtree = nullptr;
    zitemtree* ltree = nullptr;
    // The reference goes in as a copy that is deleted with its tree, while the list's own items
    // are moved into the other tree. They are collected again before that tree is released.
    treeadditems(getcurdoc(), ref, 0, &rtree);
    treeadditems(getcurdoc(), *list, 0, &ltree);
    *list = nullptr;
    if (ltree != nullptr && rtree != nullptr) checkoverlapdefault(ltree, rtree, tolerance);
    gettreeitems(ltree, list);
    releasetree(&ltree);
    ideletetree_impl(&rtree);
  }
  dropshortalong(reference, list, length);
}

void cleanfollowedpath(zitem** p) {
  if (p == nullptr) return;
  mergeandclose(p, 0.01f, 0);
  if (*p == nullptr || (*p)->next == nullptr) return;
  zitem* last = *p;
  int n = 0;
  while (last->next != nullptr && n++ < kMaxWalk) last = last->next;
  // The last and first items are neighbours across the start of a closed path. If one runs back
  // over the other, both are removed; a path of just two such items ends up empty.
  if (itemsretrace(last, *p)) {
    zitem* first = *p;
    *p = first->next;
    first->next = nullptr;
    ideleteitem_impl(&first);
    zitem** link = p;
    n = 0;
    while (*link != nullptr && (*link)->next != nullptr && n++ < kMaxWalk) link = &(*link)->next;
    if (*link != nullptr) ideleteitem_impl(link);
    if (*p == nullptr) {
      mergeandclose(p, 0.01f, 0);
      return;
    }
  }
  // Removing retraces can leave new gaps or pieces that join up, so the path is merged and closed
  // once more afterwards.
  removeretraces(p);
  mergeandclose(p, 0.01f, 0);
}
