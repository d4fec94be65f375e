// The floor shadow's settings. The renderer draws no shadow of its own, so
// no shadow data is ever kept: clearing finds none.
#include <cmath>

#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"

int iSetShadow_impl(zdoc_tag* doc, int mode, float intensity, float sharpness) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  const bool changed = (s->shadowmode != 0) != (mode != 0) || std::fabs(s->shadowintensity - intensity) > 0.1f ||
                       std::fabs(s->shadowsharpness - sharpness) > 0.1f;
  s->shadowmode = static_cast<int16_t>(mode);
  if (std::isfinite(intensity)) s->shadowintensity = intensity;
  if (std::isfinite(sharpness)) s->shadowsharpness = sharpness;
  if (changed) iClearShadow_impl(doc);
  return 1;
}

int iClearShadow_impl(zdoc_tag* doc) {
  (void)doc;
  return 0;
}
