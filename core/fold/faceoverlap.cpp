// Two faces of one design that cover the same flat area. The faces of a
// design part the flat blank between them, so a shared area is always a
// fault of the outlines that made them: the larger face gives it up and the
// smaller keeps its whole outline. That way the edge between them becomes the
// smaller face's own edge, which is where a fold between the two lies.
#include <cmath>
#include <vector>

#include "core/fold/editservices.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinerepair.h"
#include "core/lang/message.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "korvid/context.h"

namespace {

// Below this area two faces only touch.
constexpr float kLeastOverlap = 0.005f;

// Copies of the outline's closed rings, the ring of greatest area first.
std::vector<zitem*> ringsof(const zitem* outline) {
  std::vector<zitem*> rings;
  zitem* t = nullptr;
  zitem* copy = icopyitemlist_impl(outline, &t);
  if (copy == nullptr) return rings;
  zholesec* loops = splitclosedloops(copy);
  while (loops != nullptr) {
    zholesec* next = loops->next;
    if (loops->items != nullptr) rings.push_back(loops->items);
    loops->items = nullptr;
    freeloop(&loops);
    loops = next;
  }
  size_t outer = 0;
  for (size_t k = 1; k < rings.size(); ++k)
    if (std::fabs(calcchainarea(rings[k])) > std::fabs(calcchainarea(rings[outer]))) outer = k;
  if (outer != 0) std::swap(rings[0], rings[outer]);
  return rings;
}

void freerings(std::vector<zitem*>& rings) {
  for (zitem*& r : rings) idelitemlist_impl(&r);
  rings.clear();
}

}  // namespace

bool faceoverlaphandling(zdoc_tag* doc, zfoldface* smaller, zfoldface* larger) {
  if (smaller == nullptr || larger == nullptr || smaller == larger) return false;
  if (smaller->outlineitems == nullptr || larger->outlineitems == nullptr) return false;
  if (doc == nullptr) doc = getcurdoc();
  std::vector<zitem*> cutter = ringsof(smaller->outlineitems);
  std::vector<zitem*> kept = ringsof(larger->outlineitems);
  bool changed = false;
  // Outlines without a finite area have no region to share.
  const auto usable = [](const std::vector<zitem*>& rings) {
    return !rings.empty() && std::isfinite(calcchainarea(rings[0]));
  };
  if (usable(cutter) && usable(kept)) {
    const float shared = sharedarea(cutter[0], kept[0], nullptr);
    if (shared >= kLeastOverlap) {
      const float before = std::fabs(calcchainarea(kept[0]));
      zholesec* rest = nullptr;
      // The larger face's outer ring less the smaller face's region; the
      // combination uses up its second ring.
      combineloops(cutter[0], nullptr, kept[0], nullptr, 2, &rest);
      kept[0] = nullptr;
      // Slivers the cut leaves along the smaller face are no part of the face.
      zitem* outline = nullptr;
      float left = 0.0f;
      for (zholesec* l = rest; l != nullptr; l = l->next) {
        const float a = std::fabs(calcchainarea(l->items));
        if (!(a >= kLeastOverlap)) continue;
        zitem* t = nullptr;
        iappitemlist_impl(icopyitemlist_impl(l->items, &t), &outline);
        left += a;
      }
      CleanUpHoleSecStruct_impl(&rest);
      // A face is never emptied by another (two copies of one face), nor
      // changed when the cut took nothing.
      if (outline != nullptr && left < before - kLeastOverlap) {
        for (size_t k = 1; k < kept.size(); ++k) {
          iappitemlist_impl(kept[k], &outline);
          kept[k] = nullptr;
        }
        replacefaceoutline(doc, larger, &outline, nullptr);
        changed = true;
      }
      idelitemlist_impl(&outline);
    }
  }
  freerings(cutter);
  freerings(kept);
  clearmsg();
  return changed;
}
