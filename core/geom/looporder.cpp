/*
 * Sends a chain through a temporary tree and the loop search, and puts the items of the loops
 * found in place of the chain.
 */
#include "core/geom/looporder.h"

#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

void looporderlist(zitem** chain, float tolerance) {
  if (chain == nullptr || *chain == nullptr || (*chain)->next == nullptr) return;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, *chain, 0, &tree);
  *chain = nullptr;
  if (tree == nullptr) return;
  zitem* gaps = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, tolerance, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gaps);
  // The message is cleared, so a search that fails leaves its caller just an empty or shorter
  // chain to notice.
  clearmsg();
  zitem* ordered = loops != nullptr ? loopstoitems(loops) : nullptr;
  if (tree != nullptr) ideletetree_impl(&tree);
  *chain = ordered;
}
