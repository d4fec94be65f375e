/*
 * Computes the largest scale at which an extent fits a window inside its margins, disregarding a
 * nearly flat axis.
 */
#include "core/geom/fitscale.h"

float calcfitscale(float width, float height, const zsize_tag* extent, float margin) {
  const float w = extent->xmax - extent->xmin;
  const float h = extent->ymax - extent->ymin;
  const float sx = w > 0.005f ? (width - 2.0f * margin) / w : 1e11f;
  const float sy = h > 0.005f ? (height - 2.0f * margin) / h : 1e11f;
  return sx < sy ? sx : sy;
}
