#include "mfg/rubber/rubberlongpieces.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubberselect.h"

using laserpath::codeof;
using laserpath::copychain;
using laserpath::freechain;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;
constexpr int kOutlineEdge = 220;
constexpr int kSplitEdge = 221;

zitem* copycode(const zitem* items, int code) {
  zitem* out = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (codeof(it) == code) {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      appenditem(&out, c);
    }
  return out;
}

float lengthof(const zitem* items) {
  float l = 0;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) l += asline(it)->geom.length;
  return l;
}

}  // namespace

bool dropThinSplitLoops(zitemgroup* piece) {
  if (piece == nullptr || piece->items == nullptr) return false;
  zitem* splits = copycode(piece->items, kSplitEdge);
  zitem* outline = copycode(piece->items, kOutlineEdge);
  float r = 7;
  if (splits != nullptr && outline != nullptr) r = std::min(r, idistfromlines_impl(startof(splits), outline));
  laserpath::append(&splits, outline);
  if (splits == nullptr) return false;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, splits, 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  std::vector<zitem*> kept;
  bool dropped = false;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    bool allsplit = true;
    for (const zitem* it = l->items; it != nullptr && allsplit; it = it->next) allsplit = codeof(it) == kSplitEdge;
    if (allsplit && lengthof(l->items) * 0.18f * r > std::fabs(calcchainarea(l->items))) {
      dropped = true;
      continue;
    }
    kept.push_back(copychain(l->items));
  }
  CleanUpHoleSecStruct_impl(&loops);
  const bool several = kept.size() > 1;
  if (dropped && !kept.empty()) {
    freechain(&piece->items);
    for (zitem* k : kept) laserpath::append(&piece->items, k);
    refreshedgegroup(piece);
  } else {
    for (zitem*& k : kept) freechain(&k);
  }
  return several;
}

void cleanMarkedPieces(zitemgroup* pieces) {
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    bool marked = false;
    for (const zitem* it = g->items; it != nullptr && !marked; it = it->next) marked = codeof(it) == 99;
    if (marked) dropThinSplitLoops(g);
  }
}
