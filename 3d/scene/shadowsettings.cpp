// The floor shadow's settings; a change drops the shadow grid so that it is
// built again from the new settings.
#include <cmath>

#include "3d/render/boundingbox.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"

int iSetShadow_impl(zdoc_tag* doc, int mode, float intensity, float sharpness) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  const bool changed = s->shadowmode != mode || std::fabs(s->shadowintensity - intensity) > 0.1f ||
                       std::fabs(s->shadowsharpness - sharpness) > 0.1f;
  s->shadowmode = static_cast<int16_t>(mode);
  if (std::isfinite(intensity)) s->shadowintensity = intensity;
  if (std::isfinite(sharpness)) s->shadowsharpness = sharpness;
  if (changed) iClearShadow_impl(doc);
  return 1;
}

int iClearShadow_impl(zdoc_tag* doc) {
  const bool had = doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->shadowgrid != nullptr;
  clearshadowgrid(doc);
  return had ? 1 : 0;
}
