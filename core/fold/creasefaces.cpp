/*
 * Cuts crease groups into the parts that lie on each face. A group is copied once for each plain
 * face whose extent meets its own; the copy is trimmed to that outline, then at the holes, and the
 * parts are sorted along the uncut group before they join the new list. The old list must live
 * until then, and the junction trim comes last, on whichever list stands. A plain item list takes
 * a shorter course against one outline: clip, drop what lies along it, chain, trim, merge.
 */
#include "core/fold/creasefaces.h"

#include <vector>

#include "core/fold/creasetrim.h"
#include "core/fold/itemgroups.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

// The comparison is strict: ranges 0..10 and 10..20 do not overlap at margin 0, but do at 0.005.
bool overlaps(const zsize_tag& a, const zsize_tag& b, float margin) {
  return a.xmin < b.xmax + margin && b.xmin < a.xmax + margin && a.ymin < b.ymax + margin &&
         b.ymin < a.ymax + margin;
}

zitemgroup* copygroup(const zitemgroup* g) {
  zitemgroup* n = allocitemgroup();
  zitem* t = nullptr;
  n->items = icopyitemlist_impl(g->items, &t);
  n->extent = g->extent;
  return n;
}

}  // namespace

void splitcreasesbyfaces(const zfolddesign* design, zitemgroup* faces, zholesec* holes, zitemgroup** creases) {
  bool changed = false;
  zitemgroup* result = nullptr;
  for (zitemgroup* r = *creases; r != nullptr; r = r->next) {
    zitemgroup* parts = nullptr;
    for (zitemgroup* f = faces; f != nullptr; f = f->next) {
      // The group kind lives in the first user value; only plain faces count.
      if (f->uservals[0] != 0 || !overlaps(f->extent, r->extent, 0.0f)) continue;
      zitemgroup* piece = copygroup(r);
      trimcreasegroups(design, f->items, true, &piece);
      appenditemgroup(piece, &parts);
      changed = true;
    }
    // A group that met no face adds nothing to the result and goes with the old list; if no group
    // met one, the old list stays.
    if (parts != nullptr) {
      for (zholesec* h = holes; h != nullptr; h = h->next) {
        // Built on first need from copies of the hole's items and kept on the hole, so later
        // crease groups reuse it.
        if (h->tree == nullptr && h->items != nullptr) {
          zitem* t = nullptr;
          treeadditems(nullptr, icopyitemlist_impl(h->items, &t), 1, &h->tree);
        }
        zitemgroup* next = nullptr;
        while (parts != nullptr) {
          zitemgroup* g = parts;
          parts = g->next;
          // Detached first, so that the trim and the append handle this one part and not the rest
          // of the queue.
          g->next = nullptr;
          if (h->tree != nullptr && overlaps(g->extent, h->tree->extent, 0.005f))
            trimcreasegroups(design, h->items, false, &g);
          appenditemgroup(g, &next);
        }
        parts = next;
      }
      sortgroupsalong(r->items, &parts);
      appenditemgroup(parts, &result);
    }
  }
  if (changed) {
    freeitemgroups(*creases);
    *creases = result;
  } else {
    freeitemgroups(result);
  }
  trimcreasejunctions(design, creases);
}

void sortgroupsalong(zitem* chain, zitemgroup** groups) {
  if (*groups == nullptr || (*groups)->next == nullptr) return;
  struct zkeyed {
    zitemgroup* group;
    float key;
  };
  // Each key is the position along the chain nearest the group's halfway point; keys 5, 2, 2 give
  // the order second, third, first.
  std::vector<zkeyed> table;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    zcoord_tag mid{};
    pointalongchain(g->items, listlength(g->items) * 0.5f, &mid);
    float key = 0.0f;
    nearestitem(chain, mid, nullptr, &key);
    table.push_back({g, key});
  }
  // Neighbour swaps: equal keys keep their order.
  for (size_t i = 1; i < table.size(); ++i)
    for (size_t j = i; j > 0 && table[j].key < table[j - 1].key; --j) std::swap(table[j], table[j - 1]);
  zitemgroup** link = groups;
  for (zkeyed& k : table) {
    *link = k.group;
    link = &k.group->next;
  }
  *link = nullptr;
}

void dropitemsalong(const zitem* reference, zitem** list) {
  for (zitem** link = list; *link != nullptr;) {
    zitem* i = *link;
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    if (idistfromlines_impl(mid, reference) < 0.02f) {
      *link = i->next;
      // Cut off from its successors, since the call below frees a whole list.
      i->next = nullptr;
      idelitemlist_impl(&i);
    } else {
      link = &i->next;
    }
  }
}

void fitcreasestoface(const zitem* outline, const zfolddesign* design, zitem** list) {
  if (*list == nullptr) return;
  clipitemsbyloops(outline, 1, list);
  if (*list == nullptr) return;
  dropitemsalong(outline, list);
  if (*list == nullptr) return;
  zitemgroup* groups = groupitemchains(nullptr, list, 0, 0.0f, 0.005f);
  idelitemlist_impl(list);
  trimcreasegroups(design, outline, true, &groups);
  *list = mergeitemgroups(&groups);
}
