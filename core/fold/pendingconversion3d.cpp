// The conversion to 3D is not built yet: its services answer "NOTIMP".
#include "core/fold/conversion3d.h"

#include "core/lang/message.h"

void dropdegeneratefaces(zdoc_tag*, zfolddesign*) { setmsg("NOTIMP"); }

void dropfolds(zfolddesign*, int) { setmsg("NOTIMP"); }

void segmentfaceoutlines(zfolddesign*, int) { setmsg("NOTIMP"); }

void reclasscurvedfolds(zfolddesign*) { setmsg("NOTIMP"); }

bool paircurvedpanelfolds(zfolddesign*) {
  setmsg("NOTIMP");
  return false;
}

void splitgroupsatchains(zfolddesign*, zitemlistnode*, zholesec*, zitemlistnode**) { setmsg("NOTIMP"); }

zholesec* makeslitchains(zfolddesign*, zitemlistnode**, zitemlistnode** second) {
  if (second != nullptr) *second = nullptr;
  setmsg("NOTIMP");
  return nullptr;
}

void smoothcutnotches(zitem**, float) { setmsg("NOTIMP"); }

void splitwallgroups(zitemlistnode*, zitem**) { setmsg("NOTIMP"); }
