/*
 * Restores a design's links between folds and faces, then orders the folds outward from the base
 * face. relinkfolds matches folds to faces by the fold items in the outlines; choosebaseface
 * follows the resulting firstface and secondface pointers, so relinking has to come first. Both
 * walk the fold list through masterlink, in list order.
 */
#include "3d/render/intersectfaces.h"

#include <cmath>

#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/primitives.h"
#include "core/mfg/chainutils.h"
#include "core/model/item.h"

namespace {

constexpr float kEndTolerance = 0.005f;

bool near(zcoord_tag p, const float q[2]) {
  return std::fabs(p.x - q[0]) <= kEndTolerance && std::fabs(p.y - q[1]) <= kEndTolerance;
}

// 1 when the face's outline holds a fold item from a to b, 2 from b to a.
int foldsideof(zdoc_tag* doc, const zfoldface* face, const zfold* f) {
  int found = 0;
  // Both bits can be set by one outline that runs along the fold in both directions; at 3 nothing
  // more can be learnt and the loop stops.
  for (const zitem* i = face->outlineitems; i != nullptr && found != 3; i = i->next) {
    if (!isfolditem(doc, i)) continue;
    zcoord_tag s = itemstartpoint(i), e{};
    itemendpt(i, &e);
    if (near(s, f->start) && near(e, f->end)) found |= 1;
    if (near(s, f->end) && near(e, f->start)) found |= 2;
  }
  return found;
}

}  // namespace

int relinkfolds(zdoc_tag* doc, zfolddesign* d) {
  if (d == nullptr) return 0;
  int relinked = 0;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    zfoldface* first = nullptr;
    zfoldface* second = nullptr;
    for (zfoldface* face = d->facelist; face != nullptr; face = face->next) {
      const int side = foldsideof(doc, face, f);
      // While the first face is still open, a face holding both directions takes that place, and
      // the second has to come from a later face.
      if ((side & 1) != 0 && first == nullptr) first = face;
      else if ((side & 2) != 0 && second == nullptr) second = face;
    }
    if (first == nullptr || second == nullptr) continue;
    f->firstface = first;
    f->secondface = second;
    f->face1 = static_cast<int16_t>(getfacenumber(d, first));
    f->face2 = static_cast<int16_t>(getfacenumber(d, second));
    ++relinked;
  }
  return relinked;
}

void choosebaseface(zfolddesign* d) {
  if (d == nullptr) return;
  for (zfoldface* face = d->facelist; face != nullptr; face = face->next) face->reached = 0;
  if (d->basefacep != nullptr) d->basefacep->reached = 1;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface == nullptr || f->secondface == nullptr) continue;
    const bool a = f->firstface->reached != 0, b = f->secondface->reached != 0;
    if (!b) {
      f->secondface->reached = 1;
    } else if (a) {
      // With base A and folds A-B, B-C, C-A, the first two mark B and C; the third then joins two
      // marked faces and would close a ring.
      f->excluded = 1;
    } else {
      // Only the first face is unmarked here; after the reversal it is secondface, which is why
      // the mark below goes there.
      reversefold(f);
      // The second angle value turns with the fold.
      f->angle2 = -f->angle2;
      f->secondface->reached = 1;
    }
  }
}
