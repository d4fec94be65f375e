#include "core/fold/cutfitting.h"

#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kAgree = 0.005f;

bool agree(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) < kAgree && std::fabs(a.y - b.y) < kAgree;
}

zcoord_tag projection(const zitem* parts, zcoord_tag p) {
  zcoord_tag q = p;
  nearestitem(const_cast<zitem*>(parts), p, &q, nullptr);
  return q;
}

bool onparts(const zitem* parts, zcoord_tag p) { return agree(projection(parts, p), p); }

zcoord_tag itemend(const zitem* item) {
  zitem* next = item->next;
  const_cast<zitem*>(item)->next = nullptr;
  zcoord_tag s{}, e{};
  chainends(item, &s, &e);
  const_cast<zitem*>(item)->next = next;
  return e;
}

zitem* cutline(zcoord_tag p, zcoord_tag q) {
  zlineitem* l = newlineitem(&p, &q);
  l->typecode = 1;
  return l;
}

}  // namespace

void fitcutsinface(const zitem* parts, const zitem* reference, zitem** chain) {
  if (*chain == nullptr) return;
  clipitemsbyloops(parts, 1, chain);
  if (*chain == nullptr || reference == nullptr) return;
  zcoord_tag ts{}, te{};
  {
    zitem* next = reference->next;
    const_cast<zitem*>(reference)->next = nullptr;
    chainends(reference, &ts, &te);
    const_cast<zitem*>(reference)->next = next;
  }
  if (!onparts(parts, ts) || !onparts(parts, te)) return;
  const float length = listlength(*chain);
  std::vector<zitem*> items;
  for (zitem* i = *chain; i != nullptr; i = i->next) items.push_back(i);
  zcoord_tag start{}, unused{};
  chainends(*chain, &start, &unused);
  float e = idistfromlines_impl(start, parts);
  int startat = -1, endat = -1;
  float enddist = 1e10f;
  zcoord_tag endpoint{};
  float position = 0.0f;
  for (size_t k = 0; k < items.size(); ++k) {
    position += itemlength(items[k]);
    zcoord_tag x = itemend(items[k]);
    float d = idistfromlines_impl(x, parts);
    if (position < length * 0.5f) {
      if (d < e) {
        e = d;
        start = x;
        startat = static_cast<int>(k);
      }
    } else if (d < enddist) {
      enddist = d;
      endpoint = x;
      endat = static_cast<int>(k);
    }
  }
  // Keep the items after the start candidate and up to the end candidate.
  zitem* kept = nullptr;
  zitem* tail = nullptr;
  const int last = endat >= 0 ? endat : static_cast<int>(items.size()) - 1;
  for (size_t k = 0; k < items.size(); ++k) items[k]->next = nullptr;
  for (int k = 0; k < static_cast<int>(items.size()); ++k) {
    if (k > startat && k <= last) appenditemtail(items[k], &kept, &tail);
    else idelitemlist_impl(&items[k]);
  }
  *chain = kept;
  if (kept == nullptr) return;
  if (!onparts(parts, start)) {
    zitem* lead = cutline(projection(parts, start), start);
    lead->next = *chain;
    *chain = lead;
  }
  if (endat >= 0 && !onparts(parts, endpoint)) iappitemlist_impl(cutline(endpoint, projection(parts, endpoint)), chain);
}

void fitcutsinfaces(const zfolddesign* design, zitem* reference, zitem** chain) {
  if (reference == nullptr || design == nullptr) return;
  zcoord_tag x{};
  {
    zitem* next = reference->next;
    reference->next = nullptr;
    pointalongchain(reference, listlength(reference) * 0.5f, &x);
    reference->next = next;
  }
  std::vector<zfoldface*> faces;
  for (zfoldface* f = design->facelist; f != nullptr && faces.size() < kMaxFacesAtPoint; f = f->next)
    if (f->outlineitems != nullptr && onparts(f->outlineitems, x)) faces.push_back(f);
  if (faces.empty()) {
    for (zfoldface* f = design->facelist; f != nullptr && faces.size() < kMaxFacesAtPoint; f = f->next) {
      if (f->outlineitems == nullptr || f->outlinesection == nullptr) continue;
      const zsize_tag& b = f->outlinesection->extent;
      if (!(b.xmin - kAgree <= x.x && x.x <= b.xmax + kAgree && b.ymin - kAgree <= x.y && x.y <= b.ymax + kAgree))
        continue;
      zitem* t = nullptr;
      zitemtree* tree = nullptr;
      treeadditems(nullptr, icopyitemlist_impl(f->outlineitems, &t), 1, &tree);
      if (tree != nullptr && pointinlooptest(x, tree, kAgree) == 1) faces.push_back(f);
      ideletetree_impl(&tree);
    }
  }
  if (faces.empty()) return;
  zitem* t = nullptr;
  zitem* outline = icopyitemlist_impl(faces[0]->outlineitems, &t);
  if (faces.size() > 1) {
    zitemtree* target = nullptr;
    treeadditems(nullptr, outline, 1, &target);
    for (size_t k = 1; k < faces.size(); ++k) {
      zitemtree* source = nullptr;
      treeadditems(nullptr, icopyitemlist_impl(faces[k]->outlineitems, &t), 1, &source);
      if (source != nullptr && target != nullptr) mergeitemtrees(kAgree, source, target);
      else ideletetree_impl(&source);
    }
    zitem* merged = nullptr;
    if (target != nullptr) gettreeitems(target, &merged);
    outline = icopyitemlist_impl(merged, &t);
    ideletetree_impl(&target);
  }
  fitcutsinface(outline, reference, chain);
  idelitemlist_impl(&outline);
}
