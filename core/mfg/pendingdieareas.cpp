// The die output's areas and blanking grid are not built yet: they answer
// "NOTIMP" and give nothing.
#include "core/lang/message.h"
#include "core/mfg/dieareas.h"

int diesareas(zdoc_tag*, zholesec** areas) {
  if (areas != nullptr) *areas = nullptr;
  setmsg("NOTIMP");
  return 0;
}

void drawblankinggrid(zdoc_tag*, zview_tag*, zoutdevice*, const ztransform_tag*, int, const zplotoptions*, int,
                      int) {
  setmsg("NOTIMP");
}
