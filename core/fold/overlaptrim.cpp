#include "core/fold/overlaptrim.h"

#include <cmath>

#include "core/fold/extralines.h"
#include "core/fold/facemeshbuild.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

bool trimoverlapbyloop(zdoc_tag* doc, zholesec* loop, const zholesec* other) {
  if (loop == nullptr || other == nullptr || loop->items == nullptr || other->items == nullptr) return false;
  const float length = chainlengthof(loop->items);
  const float area = std::fabs(calcchainarea(loop->items));
  zitem* left = subtractloops(loop->items, other->items);
  if (left == nullptr) return false;
  // A cut that barely bites, or one that eats most of the loop away, is
  // not taken: the loop stays whole rather than turning into a sliver.
  const float leftarea = std::fabs(calcchainarea(left));
  const float leftlength = chainlengthof(left);
  if (!(area - leftarea > 0.005f * length) || !(leftlength >= 0.8f * length)) {
    idelitemlist_impl(&left);
    return false;
  }
  if (loop->tree != nullptr) {
    ideletetree_impl(&loop->tree);
    loop->items = nullptr;
    // The tree takes the items over; the loop's list is the tree's.
    treeadditems(doc, left, 0, &loop->tree);
    loop->items = loop->tree != nullptr ? gettreeitems(loop->tree, nullptr) : nullptr;
  } else {
    idelitemlist_impl(&loop->items);
    loop->items = left;
  }
  return true;
}
