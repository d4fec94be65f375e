/*
 * Wraps an installed callback that places separators: doubled split lines are taken out of each
 * group before the call and put back after it, and without a callback or params the groups just
 * make the round trip.
 */
#include "core/mfg/rubberpieceprep.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/rubberedits.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zrubberseparatorplacer gplacer = nullptr;

}  // namespace

void setrubberseparatorplacer(zrubberseparatorplacer placer) { gplacer = placer; }

void prepareautorubberpieces(zdoc_tag* doc, const zRubberParams* params, const zitem* extraedges,
                             const zRubberTypeSelect* sels, int count, const zRubberType* types, int typecount,
                             int splitlines, int mode, zitemgroup* pieces) {
  (void)mode;
  if (pieces == nullptr) return;
  std::vector<zitem*> splits;
  std::vector<int16_t> saved;
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    splits.push_back(splitlines != 0 ? extractdoublesplits(&g->items) : nullptr);
    saved.push_back(g->uservals[0]);
    // The type code is lent to uservals[0] for the call. Saved values and splits are matched to
    // groups by position afterwards, so the placer must keep the list's length and order.
    g->uservals[0] = g->typeCode;
  }
  if (gplacer != nullptr && params != nullptr) gplacer(doc, params, extraedges, sels, count, types, typecount, pieces);
  clearmsg();
  std::size_t k = 0;
  for (zitemgroup* g = pieces; g != nullptr; g = g->next, ++k) {
    g->uservals[0] = saved[k];
    if (splits[k] == nullptr) continue;
    restoresplitlines(&splits[k], &g->items);
    idelitemlist_impl(&splits[k]);
  }
}
