/*
 * Trims cut-outs of a stretched design that have come to overlap each other. For each design it
 * gathers the loops of its faces and folds, measures them against the boxes of the stretched
 * faces, then goes through the pairs and has one loop of an overlapping pair trimmed by the other.
 * It works on the geometry as stretched, so stretchsolve runs it after applystretchgeometry and
 * before the face sections are refilled.
 */
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "3d/edit/stretchsolve.h"
#include "core/fold/foldscene.h"
#include "core/fold/overlaptrim.h"
#include "core/fold/stretchrecord.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"

namespace {

constexpr float kTol = 0.005f;

// The measurements are copies taken from the loop's items and go stale once the loop is trimmed.
struct zcutout {
  zholesec* loop;
  zsize_tag box;
  int faces;   // the stretch's faces of the design it reaches into
  float area;
};

bool boxesoverlap(const zsize_tag& a, const zsize_tag& b) {
  // Boxes must overlap by more than kTol both ways, so cut-outs that merely touch are left alone.
  return a.xmin < b.xmax - kTol && b.xmin < a.xmax - kTol && a.ymin < b.ymax - kTol && b.ymin < a.ymax - kTol;
}

void measure(zcutout* c, const std::vector<zsize_tag>& faceboxes) {
  itemlistextent(c->loop->items, &c->box);
  c->faces = 0;
  for (const zsize_tag& f : faceboxes)
    if (boxesoverlap(c->box, f)) ++c->faces;
  c->area = std::fabs(calcchainarea(c->loop->items));
}

// The record keeps the unstretched geometry of every loop item it maps; a
// trimmed loop's items are gone, so their entries go too.
void dropsaved(zstretchset* s, const std::unordered_set<const zitem*>& gone) {
  // The pointers serve as keys and are not followed, so this works after the items are deleted. An
  // entry left behind would make the next applystretchgeometry write into a deleted item.
  auto drop = [&](std::vector<zstretchset::saveditem>& v) {
    v.erase(std::remove_if(v.begin(), v.end(), [&](const zstretchset::saveditem& si) { return gone.count(si.item) != 0; }),
            v.end());
  };
  for (auto& face : s->holes)
    for (auto& loop : face) drop(loop);
  for (zstretchset::savedfold& f : s->folds) {
    drop(f.items);
    for (auto& side : f.sides) drop(side);
  }
}

}  // namespace

int stretchoverlaps(zdoc_tag* doc, zstretchset* s) {
  if (s == nullptr) return 0;
  int trimmed = 0;
  for (const zstrdesign& d : s->designs) {
    std::vector<zsize_tag> faceboxes;
    for (const zstrface& f : s->faces)
      if (f.design == d.design && f.face != nullptr && f.face->outlineitems != nullptr) {
        zsize_tag b{};
        itemlistextent(f.face->outlineitems, &b);
        faceboxes.push_back(b);
      }
    std::vector<zcutout> loops;
    for (zfoldface* f = d.design->facelist; f != nullptr; f = f->next)
      for (zholesec* h = f->loops; h != nullptr; h = h->next)
        if (h->items != nullptr) loops.push_back({h, {}, 0, 0.0f});
    for (zfold* fd = d.design->foldlist; fd != nullptr; fd = fd->masterlink)
      for (zholesec* side : fd->sideloops)
        for (zholesec* h = side; h != nullptr; h = h->next)
          if (h->items != nullptr) loops.push_back({h, {}, 0, 0.0f});
    for (zcutout& c : loops) measure(&c, faceboxes);
    for (size_t i = 0; i < loops.size(); ++i)
      for (size_t j = i + 1; j < loops.size(); ++j) {
        // An earlier trim may have left a loop without items.
        if (loops[i].loop->items == nullptr || loops[j].loop->items == nullptr) continue;
        if (!boxesoverlap(loops[i].box, loops[j].box)) continue;
        // The loop reaching into more faces is cut; with equal counts the smaller one is, so areas
        // 30 and 50 cut the 30, and a tie cuts the earlier.
        const bool first = loops[i].faces != loops[j].faces ? loops[i].faces > loops[j].faces
                                                            : loops[i].area <= loops[j].area;
        zcutout& cut = first ? loops[i] : loops[j];
        const zcutout& by = first ? loops[j] : loops[i];
        std::unordered_set<const zitem*> was;
        // Collected before the trim, because afterwards the old items can no longer be reached
        // from the loop.
        for (const zitem* it = cut.loop->items; it != nullptr; it = it->next) was.insert(it);
        if (!trimoverlapbyloop(doc, cut.loop, by.loop)) continue;
        dropsaved(s, was);
        measure(&cut, faceboxes);
        ++trimmed;
      }
  }
  return trimmed;
}
