/*
 * Turns pixels into plot units by scaling from the view's pixel height, and measures a horizontal
 * pixel run in world units by taking its two ends back through the inverted display transform.
 */
#include "core/mfg/pixelconv.h"

#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/viewdraw.h"

namespace {

float viewheight(const zview_tag* view) {
  return static_cast<float>(viewpixelheight(view != nullptr ? view : getcurview()));
}

}  // namespace

void pixeltoplot(const zview_tag* view, int16_t x, int16_t y, zcoord_tag* out) {
  out->x = static_cast<float>(x) * kPlotPerPixel;
  // For a view 100 pixels high, y 40 gives 60 * 0.29 = 17.4.
  out->y = (viewheight(view) - static_cast<float>(y)) * kPlotPerPixel;
}

float pixelrunlength(const ztransform_tag* display, int pixels) {
  const float h = viewheight(nullptr) * kPlotPerPixel;
  ztransform_tag back;
  inverttrans(display->tx, display->ty, display->m11, display->m12, display->m21, display->m22, &back);
  zcoord_tag a, b;
  transpoint(0.0f, h, &back, &a);
  transpoint(static_cast<float>(pixels) * kPlotPerPixel, h, &back, &b);
  return pointdistance(a, b);
}
