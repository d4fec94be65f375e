// The conversion to 3D is not built yet: its services answer "NOTIMP".
#include "core/fold/conversion3d.h"

#include "core/lang/message.h"

void iSetDimplePercent_impl(zdoc_tag*, int) {
  setmsg("NOTIMP");
}

int iGetDimplePercent_impl(zdoc_tag*) {
  setmsg("NOTIMP");
  return 0;
}

void dropdegeneratefaces(zdoc_tag*, zfolddesign*) { setmsg("NOTIMP"); }

void dropfolds(zfolddesign*, int) { setmsg("NOTIMP"); }

void segmentfaceoutlines(zfolddesign*, int) { setmsg("NOTIMP"); }

void groupcurvedfolds(zfolddesign*) { setmsg("NOTIMP"); }

void markmixedrulefolds(zfolddesign*) { setmsg("NOTIMP"); }

void reclasscurvedfolds(zfolddesign*) { setmsg("NOTIMP"); }

bool paircurvedpanelfolds(zfolddesign*) {
  setmsg("NOTIMP");
  return false;
}

// Dimples come with the conversion's surface features.
int dimpledface(const zfolddesign*, const zfoldface*) {
  setmsg("NOTIMP");
  return 0;
}

void dimplepoint(const zfolddesign*, const zfoldface*, const float*, zpt3*, zpt3*) { setmsg("NOTIMP"); }
