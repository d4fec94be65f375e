// Tidying steps the rebuild of a design's fold order runs before it walks
// the folds: faces without area dropped with the folds naming them, fold
// lines that no longer run straight dropped, and face outlines that carry
// curves again cut into straight segments.
#include <cmath>
#include <vector>

#include "core/fold/conversion3d.h"
#include "core/fold/deletecreases.h"
#include "core/fold/faceholes.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/segmentarcs.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

bool curved(const zitem* list) {
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type == ITEM_BEZIER) return true;
    if (i->type == ITEM_LINE && asline(i)->geom.radius > 0) return true;
  }
  return false;
}

}  // namespace

void dropdegeneratefaces(zdoc_tag* doc, zfolddesign* design) {
  dropdegeneratefaces(doc, design, nullptr, nullptr, false);
}

bool dropdegeneratefaces(zdoc_tag*, zfolddesign* design, std::vector<zfoldface*>* curvedfaces,
                         std::vector<zfoldroster>* roster, bool clearreached) {
  if (curvedfaces != nullptr) curvedfaces->clear();
  if (roster != nullptr) roster->clear();
  if (design == nullptr) return false;
  std::vector<zfoldface*> gone;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (clearreached) f->reached = 0;
    // The face being made the base face stays whatever its outline.
    bool drop = false;
    // A face without outline items keeps its outline elsewhere (a copy's
    // master, a placed model, a design built from records): only an outline
    // that encloses next to nothing marks a face as degenerate.
    if (f != design->basefacep && f->outlineitems != nullptr)
      drop = !(std::fabs(calcchainarea(f->outlineitems)) >= 0.005f * listlength(f->outlineitems));
    if (drop) gone.push_back(f);
    else if (curvedfaces != nullptr && curved(f->outlineitems)) curvedfaces->push_back(f);
  }
  if (roster != nullptr && !gone.empty()) *roster = takefoldroster(design);
  for (zfoldface* face : gone) {
    std::vector<zfold*> folds;
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      if (f->firstface == face || f->secondface == face) folds.push_back(f);
    for (zfold* f : folds) removefoldfromdesign(design, f);
    removefacefromdesign(design, face);
  }
  return !gone.empty();
}

void dropfolds(zfolddesign* design, int code) {
  if (design == nullptr) return;
  dropbadfolds(design, code);
}

void segmentfaceoutlines(zfolddesign* design, int) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (!curved(f->outlineitems)) continue;
    zitem* seg = segmentcopy(f->outlineitems, design->nofolds != 0 ? -1.0f : 0.0f, 0.5f);
    if (seg == nullptr) continue;
    idelitemlist_impl(&f->outlineitems);
    f->outlineitems = seg;
  }
}

void segmentfaceoutlines(zfolddesign* design, int, const std::vector<zfoldface*>& curvedfaces) {
  if (design == nullptr) return;
  for (zfoldface* f : curvedfaces) {
    zitem* seg = segmentcopy(f->outlineitems, design->nofolds != 0 ? -1.0f : 0.0f, 0.5f);
    if (seg == nullptr) continue;
    idelitemlist_impl(&f->outlineitems);
    f->outlineitems = seg;
  }
}
