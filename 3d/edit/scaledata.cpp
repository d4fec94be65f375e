// The scale dialog's record kept consistent: typing one factor or one size
// carries the others along unless the axes scale independently.
#include <cmath>

#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"

namespace {

// A size counts as changed beyond what the dialog shows.
constexpr float kSizeTolerance = 0.005f;

}  // namespace

zscalerec* iUpdate3dScaleData_impl(zscalerec* data) {
  if (data == nullptr) return nullptr;
  float* scale = &data->factors[1];
  float* newsize = data->sizes[1];
  const float* oldsize = data->sizes[2];
  const int edited = data->edited;
  if (edited >= 0 && edited <= 2) {
    const float f = data->factors[0];
    // A factor that is no number would spread into every size.
    if (!std::isfinite(f)) return data;
    for (int i = 0; i < 3; ++i)
      if (data->independent == 0 || i == edited) {
        scale[i] = f;
        newsize[i] = oldsize[i] * f;
      }
  } else if (edited >= 3 && edited <= 5) {
    const int axis = edited - 3;
    // An axis without extent has no ratio to take: nothing follows from it.
    if (!(std::fabs(oldsize[axis]) > 0.0f) || !std::isfinite(newsize[axis])) return data;
    const float s = newsize[axis] / oldsize[axis];
    if (!std::isfinite(s)) return data;
    scale[axis] = s;
    if (data->independent == 0)
      for (int i = 0; i < 3; ++i)
        if (i != axis) {
          scale[i] = s;
          newsize[i] = oldsize[i] * s;
        }
  }
  for (int i = 0; i < 3; ++i)
    if (std::fabs(newsize[i] - oldsize[i]) > kSizeTolerance) data->changed = 1;
  return data;
}
