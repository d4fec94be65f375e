// The 3D surfaces is not built yet: its services answer "NOTIMP".
#include "core/fold/surfaces3d.h"

#include "core/lang/message.h"

bool layercreaseprofile(const zfolddesign*, float, zcreaseprofile*) {
  setmsg("NOTIMP");
  return false;
}

bool plaincreaseprofile(const zfolddesign*, float, zcreaseprofile*) {
  setmsg("NOTIMP");
  return false;
}

bool specialcreaseprofile(const zfolddesign*, float, zcreaseprofile*) {
  setmsg("NOTIMP");
  return false;
}

void saveboardvars(zdoc_tag*, zdoc_tag*, zfolddesign*) {
  setmsg("NOTIMP");
}

void refreshboardlook(zdoc_tag*) {
  setmsg("NOTIMP");
}

int selecteddesign(zdoc_tag*, zfolddesign** design, zselnode3d** entry) {
  if (design != nullptr) *design = nullptr;
  if (entry != nullptr) *entry = nullptr;
  setmsg("NOTIMP");
  return 0;
}

bool thickedgeprofile(const zfolddesign*, int, float*) {
  setmsg("NOTIMP");
  return false;
}

zitem* slitholepoints(const zholesec*, const zholesec*) {
  setmsg("NOTIMP");
  return nullptr;
}

void splitgroupsatpoints(const zitem*, zitemlistnode*) { setmsg("NOTIMP"); }

zitem* loadwindowdesign(zdoc_tag*, int, int32_t* colour) {
  if (colour != nullptr) *colour = 0;
  setmsg("NOTIMP");
  return nullptr;
}

void guidepass(zitem*) { setmsg("NOTIMP"); }

void applyguides(zdoc_tag*, const zitem*, zfolddesign*) { setmsg("NOTIMP"); }
