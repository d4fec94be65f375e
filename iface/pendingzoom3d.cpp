// The zooms of a 3D document's view wait for the 3D display they drive.
#include "core/lang/message.h"
#include "iface/geometry.h"

namespace {

void notimp() {
  clearmsg();
  setmsg("NOTIMP");
}

}  // namespace

void iZoom3D(zdoc_tag*, zview_tag*, zwnddata_tag*, float) { notimp(); }

void iZoom3DRect(zdoc_tag*, zview_tag*, zwnddata_tag*, int, int, int, int) { notimp(); }
