// Services of the strip tooling that are not built yet: the rubber fill
// geometry, the outlines of the rubber elements, the stripping regions and
// the pictures of the rubber layers. They
// answer "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/striplayers.h"
#include "core/mfg/tempoutput.h"

zitem* rubberfillgeometry(int, float) {
  setmsg("NOTIMP");
  return nullptr;
}

zitem* rubberelementoutlines(int, int, int) {
  setmsg("NOTIMP");
  return nullptr;
}

bool buildstripregions(zdoc_tag*, zview_tag*) {
  setmsg("NOTIMP");
  return false;
}

void drawrubberlayer(zdoc_tag*, zview_tag*, zoutdevice*, const ztransform_tag*, const zplotoptions*, int) {
  setmsg("NOTIMP");
}

void drawrubberlayer2(zdoc_tag*, zview_tag*, zoutdevice*, const ztransform_tag*, int, const zplotoptions*, int, int,
                      int) {
  setmsg("NOTIMP");
}
