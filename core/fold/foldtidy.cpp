// The fold record passes of a 3D design: dropping folds that join nothing
// or hold no line, orienting a fold from its line, settling folds that join
// the same two faces, and bringing a panel line's fold up to date after its
// panel was re-formed.
#include <cmath>
#include <vector>

#include "core/fold/baseface.h"
#include "core/fold/foldlines.h"
#include "core/fold/foldmerge.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/sidepieces.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kNear = 0.005f;
// A fold the solver gave a bend sign of its own stays even with one face.
constexpr float kSignKept = 1e-5f;
// A panel line's fold runs along a face outline when its middle lies this
// close to it.
constexpr float kAlongOutline = 0.1f;

// One pass over the master list, unlinking and releasing every record the
// test rejects; the kept records keep their order.
template <typename Reject>
void dropfolds(zfolddesign* design, Reject reject) {
  for (zfold** at = &design->foldlist; *at != nullptr;) {
    zfold* f = *at;
    if (!reject(f)) {
      at = &f->masterlink;
      continue;
    }
    *at = f->masterlink;
    f->masterlink = nullptr;
    freefold(f);
  }
  linkfolds(design);
}

float chainlength(const zitem* items) {
  float total = 0.0f;
  for (const zitem* i = items; i != nullptr; i = i->next) total += itemlength(i);
  return total;
}

bool inlist(const zfold* list, const zfold* f) {
  for (const zfold* g = list; g != nullptr; g = g->masterlink)
    if (g == f) return true;
  return false;
}

bool inlist(const zfoldface* list, const zfoldface* f) {
  for (const zfoldface* g = list; g != nullptr; g = g->next)
    if (g == f) return true;
  return false;
}

}  // namespace

void dropunattachedfolds(zfolddesign* design) {
  if (design == nullptr) return;
  dropfolds(design, [](const zfold* f) {
    return (f->firstface == nullptr || f->secondface == nullptr) && !(std::fabs(f->cutangle) > kSignKept);
  });
}

void dropemptyfolds(zfolddesign* design) {
  if (design == nullptr) return;
  dropfolds(design, [](const zfold* f) { return f->items == nullptr; });
}

void orientfold(zfold* fold) {
  if (fold == nullptr || fold->items == nullptr) return;
  zcoord_tag s{}, e{};
  chainends(fold->items, &s, &e);
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  // A record that has a direction keeps it; a fresh one takes the chain's.
  if (l >= kNear && (e.x - s.x) / l * fold->direction[0] + (e.y - s.y) / l * fold->direction[1] < 0.0f)
    std::swap(s, e);
  fold->start[0] = s.x;
  fold->start[1] = s.y;
  fold->end[0] = e.x;
  fold->end[1] = e.y;
  fold->direction[0] = l >= kNear ? (e.x - s.x) / l : 0.0f;
  fold->direction[1] = l >= kNear ? (e.y - s.y) / l : 0.0f;
}

void settlesharedfolds(zdoc_tag* doc, zfolddesign* design) {
  // The folds of an edited design may be named elsewhere (undo steps,
  // selections, links, mates): a fold merged away hands them to the fold
  // that takes it in. Folds that hold only their ends have no line to be
  // merged by and are only settled.
  bool lines = design != nullptr;
  for (const zfold* f = lines ? design->foldlist : nullptr; f != nullptr && lines; f = f->masterlink)
    lines = f->items != nullptr;
  mergecollinearfolds(doc, design, lines);
}

void updatepanelfold(zdoc_tag* doc, zfolddesign* design, zfold* fold) {
  // The re-forming may have released the fold: only a fold still in the
  // design is touched.
  if (design == nullptr || fold == nullptr || !inlist(design->foldlist, fold)) return;
  orientfold(fold);
  zcoord_tag mid{fold->start[0], fold->start[1]};
  if (fold->items != nullptr) pointalongchain(fold->items, 0.5f * chainlength(fold->items), &mid);
  fold->mid[0] = mid.x;
  fold->mid[1] = mid.y;
  // A face the re-forming replaced is found again: the one whose outline
  // runs along the fold's middle, other than the fold's other face.
  zfoldface** ends[2] = {&fold->firstface, &fold->secondface};
  for (int k = 0; k < 2; ++k) {
    if (*ends[k] != nullptr && inlist(design->facelist, *ends[k])) continue;
    zfoldface* other = *ends[1 - k];
    zfoldface* best = nullptr;
    float bestd = kAlongOutline;
    for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
      if (f == other || f->outlineitems == nullptr) continue;
      const float d = idistfromlines_impl(mid, f->outlineitems);
      if (d < bestd) {
        bestd = d;
        best = f;
      }
    }
    *ends[k] = best;
  }
  for (int k = 0; k < 2; ++k)
    if (fold->sideface[k] != nullptr && !inlist(design->facelist, fold->sideface[k])) fold->sideface[k] = nullptr;
  // The line follows the re-formed faces.
  if (fold->items != nullptr && fold->firstface != nullptr && fold->secondface != nullptr)
    buildfoldline(doc, design, fold);
}
