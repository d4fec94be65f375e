// Clipping items by closed loops: each item is cut where it crosses the
// loops and each piece is kept or dropped by where its middle lies.
#include <algorithm>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemintersect.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

void clipitemsbyloops(const zitem* loops, int options, zitem** list) {
  if (list == nullptr || *list == nullptr || loops == nullptr) return;
  const int keep = options == 1 ? 1 : 2;
  zitem* copy = icopyitemlist_impl(loops, nullptr);
  zitemtree* tree = treefromnumbered(getcurdoc(), copy);
  if (tree == nullptr) return;
  zitem* source = *list;
  *list = nullptr;
  zitem* tail = nullptr;
  while (source != nullptr) {
    zitem* item = source;
    source = source->next;
    item->next = nullptr;
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) {
      ideleteitem_impl(&item);
      continue;
    }
    std::vector<float> cuts{0.0f, 1.0f};
    zitem* headtail[2] = {nullptr, nullptr};
    flattentree(tree, headtail);
    if (headtail[1] != nullptr) headtail[1]->next = nullptr;
    for (const zitem* l = headtail[0]; l != nullptr; l = l->next) {
      int16_t count = 0;
      intentry entries[kMaxIntEntries];
      intitems(item, l, 0.005f, &count, entries);
      for (int i = 0; i < count; ++i)
        if (entries[i].t1 > 1e-6f && entries[i].t1 < 1.0f - 1e-6f) cuts.push_back(entries[i].t1);
    }
    std::sort(cuts.begin(), cuts.end());
    zcurveseg seg{};
    itemgeom(item, &seg);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      if (cuts[i + 1] - cuts[i] < 1e-6f) continue;
      zcoord_tag mid{};
      curvepoint(&seg, 0.5f * (cuts[i] + cuts[i + 1]), &mid);
      const int cls = pointinlooptest(mid, tree, 0.005f);
      if (cls != keep) continue;
      zitem* piece = icopyitem_impl(item);
      piece->next = nullptr;
      curvetoitem(&seg, piece, cuts[i], cuts[i + 1]);
      appenditemtail(piece, list, &tail);
    }
    ideleteitem_impl(&item);
  }
  ideletetree_impl(&tree);
}
