// The board weight of the folded designs of a 3D document: the board area
// of each master design, taken once for every design that shows it.
#include <vector>

#include "core/fold/docqueries3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"

namespace {

zfolddesign* masterof(zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// The flat board area of a design: its faces' outlines, each signed as it
// runs, so that a face drawn the other way round takes its area back out.
double boardarea(const zfolddesign* d) {
  double sum = 0.0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (f->outlineitems != nullptr) sum += calcchainarea(f->outlineitems);
  return sum;
}

}  // namespace

void igetdesignweights_impl(zdoc_tag* doc, bool* solid, bool* noweight, float* weight) {
  if (solid != nullptr) *solid = false;
  if (noweight != nullptr) *noweight = false;
  if (weight != nullptr) *weight = 0.0f;
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  // Masters in the order their first user comes, with their use counts.
  std::vector<zfolddesign*> masters;
  std::vector<int> uses;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    // A placed model is a solid as much as a turned or pushed one: it has
    // no board to weigh.
    if (d->vertexdata != nullptr || designsolid(doc, d) != nullptr) {
      if (solid != nullptr) *solid = true;
      continue;
    }
    zfolddesign* m = masterof(d);
    size_t k = 0;
    while (k < masters.size() && masters[k] != m) ++k;
    if (k == masters.size()) {
      masters.push_back(m);
      uses.push_back(0);
    }
    ++uses[k];
  }
  double total = 0.0;
  for (size_t k = 0; k < masters.size(); ++k) {
    const float perarea = masters[k]->board.weight;
    if (perarea == 0.0f && noweight != nullptr) *noweight = true;
    const double w = boardarea(masters[k]) * 1e-9 * static_cast<double>(perarea);
    total += static_cast<double>(uses[k]) * w;
  }
  if (weight != nullptr) *weight = static_cast<float>(total);
}
