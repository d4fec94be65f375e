#include "core/fold/tearregions.h"

#include <cmath>

#include "core/fold/extralines.h"
#include "core/fold/foldscene.h"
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

float distto(const zitem* list, zcoord_tag p) {
  zcoord_tag q{};
  if (list == nullptr || nearestitem(const_cast<zitem*>(list), p, &q, nullptr) == nullptr) return 1e11f;
  return std::hypot(q.x - p.x, q.y - p.y);
}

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
    if (test(i)) {
      *link = i->next;
      i->next = nullptr;
      idelitemlist_impl(&i);
    } else {
      link = &i->next;
    }
  }
}

}  // namespace

void droptearsatfolds(const zfolddesign* design, zitemgroup** chains) {
  if (design == nullptr || chains == nullptr) return;
  zitemgroup** link = chains;
  int n = 0;
  while (*link != nullptr && n++ < kMaxWalk) {
    zitemgroup* q = *link;
    bool drop = false;
    for (const zfold* f = design->foldlist; f != nullptr && !drop; f = f->masterlink)
      if (f->foldkind == 2 && distto(q->items, {f->mid[0], f->mid[1]}) <= 0.25f) drop = true;
    if (!drop && q->items != nullptr) {
      const zcoord_tag m = pointat(q->items, listlength(q->items) * 0.5f);
      for (const zfold* f = design->foldlist; f != nullptr && !drop; f = f->masterlink) {
        if (f->foldkind != 2) continue;
        for (const zfoldface* face : {f->firstface, f->secondface})
          if (face != nullptr && insideoutline(face->outlineitems, m)) drop = true;
      }
    }
    if (drop) {
      *link = q->next;
      q->next = nullptr;
      freeitemgroups(q);
    } else {
      link = &q->next;
    }
  }
}

void dropitemsonextras(const zitemgroup* groups, zitem** list) {
  dropitems(list, [&](const zitem* i) {
    const zcoord_tag m = midofitem(i);
    for (const zitemgroup* g = groups; g != nullptr; g = g->next) {
      if (g->items == nullptr || ashdr(g->items)->typecode <= 0) continue;
      const zsize_tag& b = g->extent;
      if (m.x < b.xmin - kAgree || m.x > b.xmax + kAgree || m.y < b.ymin - kAgree || m.y > b.ymax + kAgree) continue;
      if (distto(g->items, m) <= 0.04f) return true;
    }
    return false;
  });
}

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

bool awayfrom(const zitem* reference, const zitem* chain) {
  if (chain == nullptr) return false;
  const float l = listlength(chain);
  return distto(reference, pointat(chain, l * 0.25f)) > 0.1f && distto(reference, pointat(chain, l * 0.75f)) > 0.1f;
}

bool mostlyalong(const zitem* chain, const zitem* reference, float distance) {
  float along = 0;
  int n = 0;
  for (const zitem* i = chain; i != nullptr && n < kMaxWalk; i = i->next, ++n)
    if (distto(reference, midofitem(i)) <= distance) along += itemlength(i);
  return along > 0.8f * listlength(chain);
}

void deleteitemsofclass(int cls, zitem** list) {
  dropitems(list, [&](const zitem* i) {
    if (i->type == ITEM_LINE) return extraclass(i) == cls;
    if (i->type == ITEM_BEZIER) return extraclass(i) == cls;
    return false;
  });
}
