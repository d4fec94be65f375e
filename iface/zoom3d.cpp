// The zooms of a 3D document's view. While the background picture is
// edited as a picture the camera is left alone.
#include <cmath>

#include "3d/render/viewturn.h"
#include "core/geom/transform.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"
#include "iface/frame.h"
#include "iface/geometry.h"
#include "korvid/screendraw.h"

namespace {

constexpr float kPlotPerPixel = 0.29f;

bool editingpicture(const zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->backgroundmode == 2;
}

}  // namespace

void iZoom3D(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, float factor) {
  if (editingpicture(doc)) {
    // The picture zooms flat about the window's centre.
    if (wnd != nullptr && factor > 0.0f && std::isfinite(factor)) izoominout(doc, view, wnd, factor, nullptr);
    return;
  }
  frbracket(doc, view, [&] { zoomview3d(doc, view, factor); });
}

void iZoom3DRect(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x1, int y1, int x2, int y2) {
  if (editingpicture(doc)) {
    if (wnd == nullptr) return;
    // The corners in the picture's own units fill the window.
    zcoord_tag a{}, b{};
    untranspoint(x1 * kPlotPerPixel, (wnd->height - y1) * kPlotPerPixel, &wnd->transform, &a);
    untranspoint(x2 * kPlotPerPixel, (wnd->height - y2) * kPlotPerPixel, &wnd->transform, &b);
    iscaletofitrect(wnd, std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.y, b.y));
    return;
  }
  frbracket(doc, view, [&] { zoomrect3d(doc, view, x1, y1, x2, y2, wnd); });
}
