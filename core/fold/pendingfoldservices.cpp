// Fold-model services whose parts are not built yet answer "NOTIMP".
#include "core/fold/foldservices.h"

#include "core/lang/message.h"

void startanimplay(zdoc_tag*, zview_tag*, int, int, int, int, int, int) {
  setmsg("NOTIMP");
}





int iSetFoldToMeet_impl(int, int, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}

void idragfoldinit_impl() {
  setmsg("NOTIMP");
}

int iSelectBendPanel_impl(zdoc_tag*, zview_tag*, zwnddata_tag*, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}



void iSetBendRadius_impl(zdoc_tag*, zbendrec*, float) {
  setmsg("NOTIMP");
}



zitem* iGetCurveFoldErrorLines_impl(zdoc_tag*, zdoc_tag*) {
  setmsg("NOTIMP");
  return nullptr;
}





int iShuffleFrame_impl(zdoc_tag*, int) {
  setmsg("NOTIMP");
  return 0;
}


void iupdateFrame_impl() {
  setmsg("NOTIMP");
}

void iUpdateFrameRange_impl(int, int) {
  setmsg("NOTIMP");
}


int iSetFrameTitle_impl(zdoc_tag*, int, const char*) {
  setmsg("NOTIMP");
  return 0;
}


int isetFrameScaleToFit_impl(zdoc_tag*, zview_tag*, int, int) {
  setmsg("NOTIMP");
  return 0;
}

int isetAnimationContext_impl(void*) {
  setmsg("NOTIMP");
  return 0;
}

