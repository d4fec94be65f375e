#include "iface/followtool.h"

#include "core/geom/follow.h"

int idofollowpath(zcoord_tag start, zcoord_tag end, float startangle, int mode, float offset, int offsetmode,
                  zitem** current, zitem** path, float* endangle) {
  return idofollowpath_impl(start, end, startangle, mode, offset, offsetmode, current, path, endangle);
}

int idofollowdirect(zcoord_tag start, zcoord_tag end, float length, float offset, int offsetmode, zitem** current,
                    zitem** path, float* endangle) {
  return idofollowdirect_impl(start, end, length, offset, offsetmode, current, path, endangle);
}

int idofollowarc(zcoord_tag start, zcoord_tag end, zcoord_tag middle, float offset, int offsetmode,
                 zitem** current, zitem** path, float* endangle) {
  return idofollowarc_impl(start, end, middle, offset, offsetmode, current, path, endangle);
}

int ireplothints(zplothints* hints, float offset, int offsetmode, zitem** current, const zitem* base) {
  return ireplothints_impl(hints, offset, offsetmode, current, base);
}
