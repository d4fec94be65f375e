#include "core/fold/foldmechanisms.h"

#include <algorithm>

#include "core/fold/conversion3d.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"

int findmechanism(const zfolddesign*, const zfold*, zfoldmechanism**) { return -1; }

int mechanismfoldrole(const zfolddesign*, int, const zfold*) { return 0; }

void resetmechanisms(zfolddesign*) {}

bool mechanismforfold(zdoc_tag*, zfolddesign*, zfold*, zfold*) { return false; }

int mechanismfoldangles(zdoc_tag*, float) { return 0; }

int mechanismposeall(zdoc_tag*, zfolddesign*, zfold*) { return 0; }

int mechanismdimplesetup(zfolddesign*, int) { return 0; }

int mechanismdimpleface(const zfolddesign*, const zfoldface*) { return 0; }

// Without a mechanism there is no dimple: the point and normal stay as given.
void mechanismdimplepoint(const zfolddesign*, const zfoldface*, const float*, zpt3*, zpt3*) {}

void iSetDimplePercent_impl(zdoc_tag* doc, int percent) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  const auto value = static_cast<int16_t>(std::clamp(percent, 0, 100));
  for (zselnode3d* n = doc->foldmodel->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr && n->design->model == 0) n->design->dimple = value;
}

// Only a design with an active mechanism of kind 1 reports its percentage,
// and no design has a mechanism.
int iGetDimplePercent_impl(zdoc_tag*) { return -1; }
