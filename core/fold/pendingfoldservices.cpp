// Fold-model services whose parts are not built yet answer "NOTIMP".
#include "core/fold/foldservices.h"

#include "core/lang/message.h"






int iSetFoldToMeet_impl(int, int, int, int, float) {
  setmsg("NOTIMP");
  return 0;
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














