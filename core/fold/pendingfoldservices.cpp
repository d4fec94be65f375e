// Fold-model services whose parts are not built yet answer "NOTIMP".
#include "core/fold/foldservices.h"

#include "core/lang/message.h"

void startanimplay(zdoc_tag*, zview_tag*, int, int, int, int, int, int) {
  setmsg("NOTIMP");
}

int iGetNearestFoldAngle_impl(zwnddata_tag*, int, int, int, float, float*) {
  setmsg("NOTIMP");
  return 0;
}

int iSelectFold_impl(zwnddata_tag*, int, int, float, int) {
  setmsg("NOTIMP");
  return 0;
}

int iSelectWindowFold_impl(zwnddata_tag*, int, int, int, int, zselwindow3d*) {
  setmsg("NOTIMP");
  return 0;
}

int iFoldToMeet_impl() {
  setmsg("NOTIMP");
  return 0;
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

int iHasCurveFolds_impl(zdoc_tag*) {
  setmsg("NOTIMP");
  return 0;
}

int iHasAnimatedCurveFolds_impl(zdoc_tag*) {
  setmsg("NOTIMP");
  return 0;
}

zitem* iGetCurveFoldErrorLines_impl(zdoc_tag*, zdoc_tag*) {
  setmsg("NOTIMP");
  return nullptr;
}

float iNextPlayAnimation_impl(zdoc_tag*, zplayrec*) {
  setmsg("NOTIMP");
  return 0.0f;
}

void iGotoAnimationTime_impl(zdoc_tag*, zplayrec*, float) {
  setmsg("NOTIMP");
}

float iGetAnimationDuration_impl(zdoc_tag*) {
  setmsg("NOTIMP");
  return 0.0f;
}

int iReverseAnimation_impl(zdoc_tag*) {
  setmsg("NOTIMP");
  return 0;
}

int iShuffleFrame_impl(zdoc_tag*, int) {
  setmsg("NOTIMP");
  return 0;
}

void iaddFrame_impl() {
  setmsg("NOTIMP");
}

void iupdateFrame_impl() {
  setmsg("NOTIMP");
}

void iUpdateFrameRange_impl(int, int) {
  setmsg("NOTIMP");
}

int iGetFrameTitle_impl(zdoc_tag*, int, char*) {
  setmsg("NOTIMP");
  return 0;
}

int iSetFrameTitle_impl(zdoc_tag*, int, const char*) {
  setmsg("NOTIMP");
  return 0;
}

int igetFrameScaleToFit_impl(zdoc_tag*, int) {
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

int iremoveAnimationContext_impl(void*) {
  setmsg("NOTIMP");
  return 0;
}
