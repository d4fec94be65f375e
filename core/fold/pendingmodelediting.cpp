// The 3D model editing is not built yet: its services answer "NOTIMP".
#include "core/fold/editservices.h"
#include "core/fold/modelediting.h"

#include "core/lang/message.h"



zfolddesign* iGetCompareFaces_impl(zdoc_tag*, zcomparerec*) {
  setmsg("NOTIMP");
  return nullptr;
}












void iSetPanelGeomTool_impl(zdoc_tag*, zview_tag*, zdoc_tag*) {
  setmsg("NOTIMP");
}

void iSetPanelWidthVars_impl(zdoc_tag*, const char*, const char*) {
  setmsg("NOTIMP");
}

void iSetPanelAngle_impl(zdoc_tag*, int, float) {
  setmsg("NOTIMP");
}

float iDragPanelLength_impl(zdoc_tag*, zview_tag*, zwnddata_tag*, zpaneltoolstate, int, int, float, float) {
  setmsg("NOTIMP");
  return 0.0f;
}

int iSetPanelLength_impl(zdoc_tag*, zview_tag*, float, zpaneltoolstate, int) {
  setmsg("NOTIMP");
  return 0;
}

int iSetPanelPriority_impl(zdoc_tag*, zview_tag*, zwnddata_tag*, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}


int iSetCopyPanel_impl(zdoc_tag*, zview_tag*, zwnddata_tag*, int, int, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}

int iSetCopyPanelOptions_impl(zdoc_tag*, int, int, int) {
  setmsg("NOTIMP");
  return 0;
}


















int iSetTabSlot_impl(zdoc_tag*, zview_tag*, zwnddata_tag*, float, int, int) {
  setmsg("NOTIMP");
  return 0;
}

void iSet3dConLine_impl(zdoc_tag*, zview_tag*, zwnddata_tag*, float, int) {
  setmsg("NOTIMP");
}

void iSet3dLine_impl(zdoc_tag*, zview_tag*, zwnddata_tag*, float, float, int, int) {
  setmsg("NOTIMP");
}









int iScale3Ddesigns_impl(zdoc_tag*, zview_tag*, zscalerec*) {
  setmsg("NOTIMP");
  return 0;
}

bool faceoverlaphandling(zdoc_tag*, zfoldface*, zfoldface*) {
  setmsg("NOTIMP");
  return false;
}
