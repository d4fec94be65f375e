// The prompt's pick of the nearest item for the drawing tools.
#include "core/geom/toolgeom.h"
#include "core/lang/message.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/model/view.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"

void iprompt_select_impl(zcoord_tag point, int option1, int option2, int option3, zpickresult* result,
                         float tolerance) {
  if (result == nullptr) return;
  clearpickresult(result);
  zview_tag* view = getcurview();
  if (view == nullptr) {
    setmsg("UIPNOC");
    return;
  }
  // The aperture is a screen distance: it shrinks as the view zooms in.
  const float scale = view->scale > 0.0f ? view->scale : 1.0f;
  finditemnear(&view->workenv, &view->viewfilter, point, option2, option3, option1,
               tolerance > 0.0f ? tolerance : gcmdoptions.cursortolerance / scale, result);
}
