// The zooms of a 3D document's view. While the background picture is
// edited as a picture the camera is left alone.
#include "3d/render/viewturn.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"
#include "iface/frame.h"
#include "iface/geometry.h"

namespace {

bool editingpicture(const zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->backgroundmode == 2;
}

}  // namespace

void iZoom3D(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, float factor) {
  if (editingpicture(doc)) return;
  frbracket(doc, view, [&] { zoomview3d(doc, view, factor); });
}

void iZoom3DRect(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x1, int y1, int x2, int y2) {
  if (editingpicture(doc)) return;
  frbracket(doc, view, [&] { zoomrect3d(doc, view, x1, y1, x2, y2); });
}
