// Transforms from world coordinates to window millimetres of document plots:
// fitting, previews, zooming and scrolling; the ZOOm command's transform.
// Window pixels are 0.29 mm; pixel rows count down, millimetres count up.
#include <algorithm>
#include <cmath>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/docplots.h"
#include "korvid/outdevices.h"
#include "korvid/plotcore.h"

namespace {

// A point goes through first and then through second, so a zoom given in window millimetres must
// come second.
ztransform_tag compose(const ztransform_tag& first, const ztransform_tag& second) {
  ztransform_tag out;
  iaddtrans_impl(first, second, &out);
  return out;
}

zsize_tag mapextent(const zsize_tag& e, const ztransform_tag& t) {
  zsize_tag out;
  itransextent_impl(&t, &e, &out);
  return out;
}

}  // namespace

ztransform_tag fitextent(const zsize_tag& extent, const zsize_tag& window, bool mirrored, float ratio) {
  const float ew = extent.xmax - extent.xmin, eh = extent.ymax - extent.ymin;
  const float ww = window.xmax - window.xmin, wh = window.ymax - window.ymin;
  const float r = std::fabs(ratio) > 1e-6f ? ratio : 1.0f;
  // A side of 0.005 or less sets no limit; with both that small the scale is 1. An extent of 100
  // by 50 in a window of 290 by 200 gives 2.9 and 4, so 2.9 is taken and the plot fits both ways.
  const float sx = ew > 0.005f ? ww / ew : 1e10f;
  const float sy = eh * std::fabs(r) > 0.005f ? wh / (eh * std::fabs(r)) : 1e10f;
  float s = std::min(sx, sy);
  if (s >= 1e10f) s = 1.0f;
  ztransform_tag t{0, 0, mirrored ? -s : s, 0, 0, s * r};
  const float cx = (extent.xmin + extent.xmax) / 2, cy = (extent.ymin + extent.ymax) / 2;
  t.tx = (window.xmin + window.xmax) / 2 - t.m11 * cx;
  t.ty = (window.ymin + window.ymax) / 2 - t.m22 * cy;
  return t;
}

zsize_tag windowextent(const zwnddata_tag* window) {
  if (window == nullptr) return zsize_tag{0, 0, 0, 0};
  return zsize_tag{0.0f, window->width * kPixelMm, 0.0f, window->height * kPixelMm};
}

ztransform_tag docplottransform(zdocplot* record, const zwnddata_tag* window) {
  // A transform left by a preview, zoom or scroll is kept; otherwise the fit is worked out anew at
  // each call and so follows a resized window.
  if (record->owntransform != 0) return record->transform;
  record->transform = fitextent(record->extent, windowextent(window), record->mirrored != 0,
                                record->ratioflag != 0 ? record->ratio : 1.0f);
  return record->transform;
}

void isetpreviewtrans_impl(const zsize_tag* extent, int quarterturn, const ztransform_tag* transform,
                           const zwnddata_tag* window, zdocplot* record) {
  const ztransform_tag q = quarterturn != 0 ? ztransform_tag{0, 0, 0, 1, -1, 0} : ztransform_tag{0, 0, 1, 0, 0, 1};
  // The extent takes just the quarter turn, so it must be given as it lies after transform, while
  // points go through transform, turn and fit in that order.
  const zsize_tag e = mapextent(*extent, q);
  const ztransform_tag g = compose(transform != nullptr ? *transform : ztransform_tag{0, 0, 1, 0, 0, 1}, q);
  const ztransform_tag f = fitextent(e, windowextent(window), false, 1.0f);
  record->owntransform = 1;
  record->mirrored = 0;
  record->ratioflag = 0;
  record->ratio = 1.0f;
  record->transform = compose(g, f);
}

void isetscaletofit_impl(zdocplot* record) {
  const ztransform_tag& t = record->transform;
  // Mirroring and the y to x ratio are read back before owntransform is cleared, because
  // docplottransform then rebuilds the fit from them. Factors of 2 in x and 3 in y give a ratio of
  // 1.5.
  record->mirrored = t.m11 * t.m22 - t.m12 * t.m21 < 0.0f;
  const float sx = std::sqrt(t.m11 * t.m11 + t.m21 * t.m21);
  const float sy = std::sqrt(t.m12 * t.m12 + t.m22 * t.m22);
  if (std::fabs(sx - sy) > 1e-5f * std::max(sx, sy)) {
    record->ratioflag = 1;
    // After a quarter turn the factors sit in m12 and m21, so the larger of m11 and m21 tells
    // which pair to divide.
    record->ratio = std::fabs(t.m21) > std::fabs(t.m11) ? std::fabs(t.m12) / std::fabs(t.m21)
                                                         : std::fabs(t.m22) / std::fabs(t.m11);
  } else {
    record->ratioflag = 0;
    record->ratio = 1.0f;
  }
  record->owntransform = 0;
}

int isetscrollpos_impl(const zwnddata_tag* window, int axis, int position, int range, zdocplot* record) {
  const zsize_tag e = mapextent(record->extent, record->transform);
  record->owntransform = 1;
  const float f = range != 0 ? static_cast<float>(position) / static_cast<float>(range) : 0.0f;
  if (axis == 1) {
    // Position 0 puts the left edge 1 mm inside the window, and position equal to range does the
    // same for the right edge. A plot 200 mm wide in a 100 mm window has 102 mm of travel.
    record->transform.tx += 1.0f - (f * ((e.xmax - e.xmin) - (window->width * kPixelMm - 2.0f)) + e.xmin);
    return window->width;
  }
  record->transform.ty +=
      (window->height * kPixelMm - 1.0f) - (e.ymax - f * ((e.ymax - e.ymin) - (window->height * kPixelMm - 2.0f)));
  return window->height;
}

void isetzoomrect_impl(const zwnddata_tag* window, zdocplot* record, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t height) {
  // The lower pixel row y2 becomes ymin. The corners must come as upper left and lower right,
  // since fitextent treats a reversed side as one without size.
  const zsize_tag r{x1 * kPixelMm, x2 * kPixelMm, (height - y2) * kPixelMm, (height - y1) * kPixelMm};
  const ztransform_tag z = fitextent(r, windowextent(window), false, 1.0f);
  record->transform = compose(record->transform, z);
  record->owntransform = 1;
}

void zoomatpoint(int32_t x, int32_t y, float factor, const zwnddata_tag* window, zdocplot* record) {
  const float px = x * kPixelMm, py = (window->height - y) * kPixelMm;
  const ztransform_tag s{px - factor * px, py - factor * py, factor, 0, 0, factor};
  record->transform = compose(record->transform, s);
  record->owntransform = 1;
}

void isetzoomout_impl(const zwnddata_tag* window, zdocplot* record, float factor) {
  zoomatpoint(window->width / 2, window->height / 2, factor, window, record);
}

int docplotscrollpos(const zwnddata_tag* window, int axis, int range, zdocplot* record) {
  const zsize_tag area = mapextent(record->extent, record->transform);
  float span, offset;
  if (axis == 1) {
    span = (area.xmax - area.xmin) - (window->width * kPixelMm - 2.0f);
    // This undoes isetscrollpos_impl: with xmin at -50 and 102 mm of travel the offset is 51, half
    // the range.
    offset = 1.0f - area.xmin;
  } else {
    span = (area.ymax - area.ymin) - (window->height * kPixelMm - 2.0f);
    offset = area.ymin + span - 1.0f;
  }
  if (span < 0.005f) return 0;
  const long p = std::lround(static_cast<double>(range) * offset / span);
  return static_cast<int>(std::clamp<long>(p, 0, std::max(range, 0)));
}

void zoomtransform(zzoomrecord* zoom) {
  const float a = zoom->window.xmin, b = zoom->window.xmax, c = zoom->window.ymin, d = zoom->window.ymax;
  zcoord_tag m = zoom->p1;
  if (zoom->twopoints != 0) m = zcoord_tag{(zoom->p1.x + zoom->p2.x) / 2, (zoom->p1.y + zoom->p2.y) / 2};
  float s = zoom->scale;
  // The 0.1 keeps coinciding points from dividing by zero. Points 49.9 apart in x and 19.9 in y,
  // in a window of 200 by 100, give 4 and 5, so the scale is 4.
  if (zoom->scalegiven == 0)
    s = std::min((d - c) / (std::fabs(zoom->p1.y - zoom->p2.y) + 0.1f), (b - a) / (std::fabs(zoom->p1.x - zoom->p2.x) + 0.1f));
  // The negated range test refuses a NaN scale too; result and resultscale then keep their former
  // values.
  if (!(s >= 1e-4f && s <= 10000.0f)) {
    setmsg("UIPSCA");
    return;
  }
  const float viewscale = iscalefact_impl(&zoom->windowtransform);
  if (s * viewscale > 10000.0f && viewscale > 0.0f) s = 10000.0f / viewscale;
  const ztransform_tag z{(a + b) / 2 - s * m.x, (c + d) / 2 - s * m.y, s, 0, 0, s};
  zoom->result = compose(zoom->windowtransform, z);
  zoom->resultscale = iscalefact_impl(&zoom->result);
}

void replotwithextent(const zsize_tag* extent, zoutdevice* device) {
  zview_tag* view = getcurview();
  if (view == nullptr || device == nullptr || extent == nullptr) return;
  // The old items are taken off the view before painting, so they do not mix with what is painted,
  // and are deleted at the end; pointers to them are invalid after this call.
  zitem* detached = view->itemlist;
  view->itemlist = nullptr;
  const zsize_tag old = device->extent;
  device->extent = *extent;
  paintsection(&view->workenv, &view->viewfilter, &view->disptrans1);
  // Flushed before the old extent returns, so that a pending polyline still goes out under the
  // temporary one.
  flushpolyline();
  device->extent = old;
  device->extent2 = old;
  idelitemlist_impl(&detached);
}
