/*
 * Runs the core's follow path, follow arc and hint redraw routines with the caller's document and
 * view current, then clears that context even when an exception leaves the body. Results come back
 * through the caller's pointers, which go to the core unchanged. In an outermost call, a fold
 * limit fault sets FOLDLM and returns 0.
 */
#include "iface/followtool.h"

#include "core/geom/follow.h"
#include "iface/frame.h"

int idofollowpath(zdoc_tag* doc, zview_tag* view, zcoord_tag start, zcoord_tag end, float startangle, int mode,
                  float offset, int offsetmode, zitem** current, zitem** path, float* endangle) {
  return frbracket(doc, view, [&] {
    return idofollowpath_impl(start, end, startangle, mode, offset, offsetmode, current, path, endangle);
  });
}

int idofollowarc(zdoc_tag* doc, zview_tag* view, zcoord_tag start, zcoord_tag end, zcoord_tag middle, float offset,
                 int offsetmode, zitem** current, zitem** path, float* endangle) {
  return frbracket(doc, view, [&] {
    return idofollowarc_impl(start, end, middle, offset, offsetmode, current, path, endangle);
  });
}

int ireplothints(zdoc_tag* doc, zview_tag* view, zplothints* hints, float offset, int offsetmode, zitem** current,
                 const zitem* base) {
  return frbracket(doc, view, [&] { return ireplothints_impl(hints, offset, offsetmode, current, base); });
}
