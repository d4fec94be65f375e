// The 3D model editing is not built yet: its services answer "NOTIMP".
#include "core/fold/editservices.h"
#include "core/fold/modelediting.h"

#include "core/lang/message.h"

zfolddesign* iGetCompareFaces_impl(zdoc_tag*, zcomparerec*) {
  setmsg("NOTIMP");
  return nullptr;
}


void iSet3dConLine_impl(zdoc_tag*, zview_tag*, zwnddata_tag*, float, int) {
  setmsg("NOTIMP");
}

void iSet3dLine_impl(zdoc_tag*, zview_tag*, zwnddata_tag*, float, float, int, int) {
  setmsg("NOTIMP");
}
